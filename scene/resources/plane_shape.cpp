/*
 * Keeps a plane shape on the physics server in step with the stored plane and draws a finite patch
 * of it for debugging. The constructor sends the default plane; later changes go through
 * set_plane, which sends the data before it tells the owners.
 */
#include "scene/resources/plane_shape.h"

#include "core/class_db.h"
#include "servers/physics_server.h"

// Without a physics server the shape starts with an empty RID.
static RID _new_plane_shape_3d() {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	return ps ? ps->shape_create(PhysicsServer::SHAPE_PLANE) : RID();
}

PlaneShape::PlaneShape() :
		Shape(_new_plane_shape_3d()) {
	PlaneShape::_update_shape();
}

void PlaneShape::_update_shape() {
	_push_data(plane);
}

void PlaneShape::set_plane(const Plane &p_plane) {
	plane = p_plane;
	_update_shape();
	notify_change_to_owners();
}

Vector<Vector3> PlaneShape::_gen_debug_mesh_lines() {
	const Plane p = plane;
	// A square of 20 units a side around the plane's point nearest the
	// origin, and a marker of 3 units along the normal.
	const Vector3 n = p.normal;
	const Vector3 u = p.get_any_perpendicular_normal();
	const Vector3 w = n.cross(u).normalized();
	// Normal (0, 1, 0) with d = 2 gives the centre (0, 2, 0) and the marker's tip (0, 5, 0).
	const Vector3 c = n * p.d;
	const Vector3 corners[4] = { c + u * 10 + w * 10, c + u * 10 - w * 10, c - u * 10 - w * 10, c - u * 10 + w * 10 };
	Vector<Vector3> lines;
	for (int i = 0; i < 4; i++) {
		lines.push_back(corners[i]);
		lines.push_back(corners[(i + 1) % 4]);
	}
	lines.push_back(c);
	lines.push_back(n * (p.d + 3));
	return lines;
}

void PlaneShape::_bind_methods() {
	ClassDB::bind_method("set_plane", &PlaneShape::set_plane);
	ClassDB::bind_method("get_plane", &PlaneShape::get_plane);
	ADD_PROPERTY(PropertyInfo(Variant::PLANE, "plane"), "set_plane", "get_plane");
}
