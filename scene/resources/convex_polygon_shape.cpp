/*
 * Stores a point cloud, pushes it to the physics server and builds a hull of its own for the debug
 * outline. set_points is the way in: it stores the points, _update_shape pushes them and signals
 * the change, and the owners are told last, when the push has been made.
 */
#include "scene/resources/convex_polygon_shape.h"

#include "core/class_db.h"
#include "core/math/quick_hull.h"
#include "servers/physics_server.h"

static RID _new_convex_polygon_shape_3d() {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	return ps ? ps->shape_create(PhysicsServer::SHAPE_CONVEX_POLYGON) : RID();
}

// The server shape holds no data until the first set_points.
ConvexPolygonShape::ConvexPolygonShape() :
		Shape(_new_convex_polygon_shape_3d()) {
}

void ConvexPolygonShape::_update_shape() {
	_push_data(points);
	emit_changed();
}

void ConvexPolygonShape::set_points(const PoolVector<Vector3> &p_points) {
	points = p_points;
	_update_shape();
	notify_change_to_owners();
}

Vector<Vector3> ConvexPolygonShape::_gen_debug_mesh_lines() {
	// Fewer than four points cannot enclose a volume.
	if (points.size() < 4) {
		return Vector<Vector3>();
	}
	Vector<Vector3> cloud;
	FAIL_IF_V(cloud.resize(points.size()) != OK, Vector<Vector3>());
	{
		// The inner scope ends the read access before the hull is built.
		PoolVector<Vector3>::Read r = points.read();
		for (int i = 0; i < points.size(); i++) {
			cloud.set(i, r[i]);
		}
	}
	Geometry::MeshData hull;
	if (QuickHull::build(cloud, hull) != OK) {
		return Vector<Vector3>();
	}
	Vector<Vector3> lines;
	FAIL_IF_V(lines.resize(hull.edges.size() * 2) != OK, Vector<Vector3>());
	for (int i = 0; i < hull.edges.size(); i++) {
		// Edges hold indices into hull.vertices, not into the cloud. A tetrahedron has 6 edges,
		// hence 12 points.
		lines.set(i * 2 + 0, hull.vertices[hull.edges[i].a]);
		lines.set(i * 2 + 1, hull.vertices[hull.edges[i].b]);
	}
	return lines;
}

void ConvexPolygonShape::_bind_methods() {
	ClassDB::bind_method("set_points", &ConvexPolygonShape::set_points);
	ClassDB::bind_method("get_points", &ConvexPolygonShape::get_points);
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "points"), "set_points", "get_points");
}
