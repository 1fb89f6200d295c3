/*
 * Hands a triangle list to the physics server and reads it back whenever the faces are wanted,
 * with no copy kept here. The debug outline is built from that read-back list: each triangle gives
 * three edges, an ordered set drops the repeats, and the remaining edges are written out as pairs
 * of points.
 */
#include "scene/resources/concave_polygon_shape.h"

#include "core/class_db.h"
#include "core/set.h"
#include "servers/physics_server.h"

namespace {

// An edge with its greater end first, ordered by its ends: x, then y, then z.
struct ConcaveDebugEdge {
	Vector3 a;
	Vector3 b;

	bool operator<(const ConcaveDebugEdge &p_other) const {
		if (a == p_other.a) {
			return b < p_other.b;
		}
		return a < p_other.a;
	}

	ConcaveDebugEdge(const Vector3 &p_a, const Vector3 &p_b) :
			a(p_a), b(p_b) {
		// Neighbouring triangles often walk their common edge in opposite directions; sorting the
		// ends makes (p, q) and (q, p) the same entry in the set.
		if (a < b) {
			SWAP(a, b);
		}
	}
	ConcaveDebugEdge() {}
};

} // namespace

static RID _new_concave_polygon_shape_3d() {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	return ps ? ps->shape_create(PhysicsServer::SHAPE_CONCAVE_POLYGON) : RID();
}

// The server shape holds no data until the first set_faces.
ConcavePolygonShape::ConcavePolygonShape() :
		Shape(_new_concave_polygon_shape_3d()) {
}

void ConcavePolygonShape::set_faces(const PoolVector<Vector3> &p_faces) {
	_push_data(p_faces);
	notify_change_to_owners();
}

PoolVector<Vector3> ConcavePolygonShape::get_faces() const {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	// No server or no shape reads as an empty list, which then gives an empty outline.
	if (!ps || !get_rid().is_valid()) {
		return PoolVector<Vector3>();
	}
	return ps->shape_get_data(get_rid());
}

Vector<Vector3> ConcavePolygonShape::_gen_debug_mesh_lines() {
	const PoolVector<Vector3> faces = get_faces();
	const int datalen = faces.size();
	FAIL_IF_V((datalen % 3) != 0, Vector<Vector3>());
	Set<ConcaveDebugEdge> edges;
	PoolVector<Vector3>::Read r = faces.read();
	for (int t = 0; t < datalen; t += 3) {
		for (int j = 0; j < 3; j++) {
			// The modulo closes the triangle from corner 2 back to corner 0. Triangles pqr and rqs
			// insert six edges, of which five stay, so ten points come out.
			edges.insert(ConcaveDebugEdge(r[t + j], r[t + (j + 1) % 3]));
		}
	}
	Vector<Vector3> lines;
	FAIL_IF_V(lines.resize(edges.size() * 2) != OK, Vector<Vector3>());
	int at = 0;
	for (Set<ConcaveDebugEdge>::Element *E = edges.front(); E; E = E->next()) {
		lines.set(at++, E->get().a);
		lines.set(at++, E->get().b);
	}
	return lines;
}

void ConcavePolygonShape::_bind_methods() {
	ClassDB::bind_method("set_faces", &ConcavePolygonShape::set_faces);
	ClassDB::bind_method("get_faces", &ConcavePolygonShape::get_faces);
	ADD_PROPERTY(PropertyInfo(Variant::POOL_VECTOR3_ARRAY, "data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "set_faces", "get_faces");
}
