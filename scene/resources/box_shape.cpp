/*
 * Creates a box shape on the physics server and pushes the half sizes to it, once at construction
 * and again after each change, before the owners are notified.
 */
#include "scene/resources/box_shape.h"

#include "core/class_db.h"
#include "servers/physics_server.h"

// Without a physics server the shape gets an empty RID.
static RID _new_box_shape_3d() {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	return ps ? ps->shape_create(PhysicsServer::SHAPE_BOX) : RID();
}

BoxShape::BoxShape() :
		Shape(_new_box_shape_3d()) {
	BoxShape::_update_shape();
}

void BoxShape::_update_shape() {
	_push_data(extents);
}

void BoxShape::set_extents(const Vector3 &p_extents) {
	extents = p_extents;
	_update_shape();
	notify_change_to_owners();
}

Vector<Vector3> BoxShape::_gen_debug_mesh_lines() {
	// Extents (1, 2, 3) span (-1, -2, -3) to (1, 2, 3).
	const AABB box(-extents, extents * 2);
	Vector<Vector3> lines;
	for (int i = 0; i < 12; i++) {
		Vector3 a, b;
		box.get_edge(i, a, b);
		lines.push_back(a);
		lines.push_back(b);
	}
	return lines;
}

void BoxShape::_bind_methods() {
	ClassDB::bind_method("set_extents", &BoxShape::set_extents);
	ClassDB::bind_method("get_extents", &BoxShape::get_extents);
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "extents"), "set_extents", "get_extents");
}
