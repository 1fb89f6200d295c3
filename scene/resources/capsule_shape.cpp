/*
 * Mirrors a radius and a height into a capsule on the physics server and builds its debug
 * wireframe. Both setters store the value, push the pair through _update_shape and then notify the
 * owners.
 */
#include "scene/resources/capsule_shape.h"

#include "core/class_db.h"
#include "core/dictionary.h"
#include "servers/physics_server.h"

static RID _new_capsule_shape_3d() {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	return ps ? ps->shape_create(PhysicsServer::SHAPE_CAPSULE) : RID();
}

CapsuleShape::CapsuleShape() :
		Shape(_new_capsule_shape_3d()) {
	// Sends the default sizes, so the server's shape agrees with the fields before any setter
	// runs.
	CapsuleShape::_update_shape();
}

void CapsuleShape::_update_shape() {
	Dictionary d;
	d["radius"] = radius;
	d["height"] = height;
	_push_data(d);
}

void CapsuleShape::set_radius(real_t p_radius) {
	radius = p_radius;
	_update_shape();
	notify_change_to_owners();
}

void CapsuleShape::set_height(real_t p_height) {
	height = p_height;
	_update_shape();
	notify_change_to_owners();
}

// Point pairs, one per line, in one-degree steps: two rims at z = ±height / 2, four straight sides
// and two half circles on each cap. That makes 360 × 8 + 8 = 2888 points.
Vector<Vector3> CapsuleShape::_gen_debug_mesh_lines() {
	const real_t r = radius;
	const real_t h = height;
	Vector<Vector3> lines;
	const Vector3 half(0, 0, h * 0.5);
	for (int i = 0; i < 360; i++) {
		const real_t ra = Math::deg2rad((real_t)i);
		const real_t rb = Math::deg2rad((real_t)i + 1);
		const Point2 a = Vector2(Math::sin(ra), Math::cos(ra)) * r;
		const Point2 b = Vector2(Math::sin(rb), Math::cos(rb)) * r;
		lines.push_back(Vector3(a.x, a.y, 0) + half);
		lines.push_back(Vector3(b.x, b.y, 0) + half);
		lines.push_back(Vector3(a.x, a.y, 0) - half);
		lines.push_back(Vector3(b.x, b.y, 0) - half);
		// Sides are drawn at 0, 90, 180 and 270 degrees only.
		if (i % 90 == 0) {
			lines.push_back(Vector3(a.x, a.y, 0) + half);
			lines.push_back(Vector3(a.x, a.y, 0) - half);
		}
		// The caps' half circles: the +z cap first, then the -z one.
		const Vector3 cap = i < 180 ? half : -half;
		// a.x, the sine, serves as z here. It is not negative for the first 180 steps, so those
		// arcs bulge towards +z and the rest towards -z, matching the cap chosen above.
		lines.push_back(Vector3(0, a.y, a.x) + cap);
		lines.push_back(Vector3(0, b.y, b.x) + cap);
		lines.push_back(Vector3(a.y, 0, a.x) + cap);
		lines.push_back(Vector3(b.y, 0, b.x) + cap);
	}
	return lines;
}

void CapsuleShape::_bind_methods() {
	ClassDB::bind_method("set_radius", &CapsuleShape::set_radius);
	ClassDB::bind_method("get_radius", &CapsuleShape::get_radius);
	ClassDB::bind_method("set_height", &CapsuleShape::set_height);
	ClassDB::bind_method("get_height", &CapsuleShape::get_height);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "radius", PROPERTY_HINT_RANGE, "0.01,4096,0.01"), "set_radius", "get_radius");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "height", PROPERTY_HINT_RANGE, "0.01,4096,0.01"), "set_height", "get_height");
}
