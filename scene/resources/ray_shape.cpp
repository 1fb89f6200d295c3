/*
 * Keeps a ray's length and slope flag matched to a shape made in the 3D physics server. A setter
 * stores its value, pushes both settings in one dictionary, and only then notifies the owners.
 */
#include "scene/resources/ray_shape.h"

#include "core/class_db.h"
#include "core/dictionary.h"
#include "servers/physics_server.h"

static RID _new_ray_shape_3d() {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	return ps ? ps->shape_create(PhysicsServer::SHAPE_RAY) : RID();
}

RayShape::RayShape() :
		Shape(_new_ray_shape_3d()) {
	// Sends the defaults, as the new server shape has had no data from here yet. Qualified, since
	// virtual dispatch in a constructor stops at this class.
	RayShape::_update_shape();
}

void RayShape::_update_shape() {
	Dictionary d;
	d["length"] = length;
	d["slips_on_slope"] = slips_on_slope;
	_push_data(d);
	emit_changed();
}

void RayShape::set_length(real_t p_length) {
	length = p_length;
	_update_shape();
	notify_change_to_owners();
}

void RayShape::set_slips_on_slope(bool p_active) {
	slips_on_slope = p_active;
	_update_shape();
	notify_change_to_owners();
}

Vector<Vector3> RayShape::_gen_debug_mesh_lines() {
	Vector<Vector3> lines;
	lines.push_back(Vector3());
	// Two points, one segment: length 1 gives (0, 0, 0) to (0, 0, 1).
	lines.push_back(Vector3(0, 0, length));
	return lines;
}

void RayShape::_bind_methods() {
	ClassDB::bind_method("set_length", &RayShape::set_length);
	ClassDB::bind_method("get_length", &RayShape::get_length);
	ClassDB::bind_method("set_slips_on_slope", &RayShape::set_slips_on_slope);
	ClassDB::bind_method("get_slips_on_slope", &RayShape::get_slips_on_slope);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "length", PROPERTY_HINT_RANGE, "0,4096,0.01"), "set_length", "get_length");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "slips_on_slope"), "set_slips_on_slope", "get_slips_on_slope");
}
