/*
 * Ties one radius to a sphere shape created on the physics server. The constructor and set_radius
 * both hand the radius on through _update_shape, and the debug lines are computed from the same
 * field.
 */
#include "scene/resources/sphere_shape.h"

#include "core/class_db.h"
#include "servers/physics_server.h"

// Without a physics server the shape starts with an empty RID instead of calling through a null
// pointer.
static RID _new_sphere_shape_3d() {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	return ps ? ps->shape_create(PhysicsServer::SHAPE_SPHERE) : RID();
}

SphereShape::SphereShape() :
		Shape(_new_sphere_shape_3d()) {
	SphereShape::_update_shape();
}

void SphereShape::_update_shape() {
	_push_data(radius);
}

void SphereShape::set_radius(real_t p_radius) {
	radius = p_radius;
	// Pushed before the owners are told, so an owner that reacts finds the shape already updated.
	_update_shape();
	notify_change_to_owners();
}

Vector<Vector3> SphereShape::_gen_debug_mesh_lines() {
	const real_t r = radius;
	Vector<Vector3> lines;
	// Three great circles in one-degree steps; the last step repeats the first.
	for (int i = 0; i <= 360; i++) {
		const real_t ra = Math::deg2rad((real_t)i);
		const real_t rb = Math::deg2rad((real_t)i + 1);
		// Angle 0 gives (0, r) and 90 degrees gives (r, 0); a and b bound a one-degree chord.
		const Point2 a = Vector2(Math::sin(ra), Math::cos(ra)) * r;
		const Point2 b = Vector2(Math::sin(rb), Math::cos(rb)) * r;
		lines.push_back(Vector3(a.x, 0, a.y));
		lines.push_back(Vector3(b.x, 0, b.y));
		lines.push_back(Vector3(0, a.x, a.y));
		lines.push_back(Vector3(0, b.x, b.y));
		lines.push_back(Vector3(a.x, a.y, 0));
		lines.push_back(Vector3(b.x, b.y, 0));
	}
	return lines;
}

void SphereShape::_bind_methods() {
	ClassDB::bind_method("set_radius", &SphereShape::set_radius);
	ClassDB::bind_method("get_radius", &SphereShape::get_radius);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "radius", PROPERTY_HINT_RANGE, "0,4096,0.01"), "set_radius", "get_radius");
}
