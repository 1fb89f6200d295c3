#include "core/math/quick_hull.h"

#include "core/list.h"
#include "core/map.h"
#include "core/math/aabb.h"
#include "core/set.h"

uint32_t QuickHull::debug_stop_after = 0xFFFFFFFF;

namespace {

struct Edge {
	union {
		uint32_t vertices[2];
		uint64_t id;
	};

	bool operator<(const Edge &p_edge) const { return id < p_edge.id; }

	Edge(int p_vtx_a = 0, int p_vtx_b = 0) {
		if (p_vtx_a > p_vtx_b) {
			SWAP(p_vtx_a, p_vtx_b);
		}
		vertices[0] = p_vtx_a;
		vertices[1] = p_vtx_b;
	}
};

struct Face {
	Plane plane;
	uint32_t vertices[3];
	Vector<int> points_over;

	bool operator<(const Face &p_face) const { return points_over.size() < p_face.points_over.size(); }
};

struct FaceConnect {
	List<Face>::Element *left = nullptr;
	List<Face>::Element *right = nullptr;
};

struct RetFaceConnect {
	List<Geometry::MeshData::Face>::Element *left = nullptr;
	List<Geometry::MeshData::Face>::Element *right = nullptr;
};

// The three-point plane in the default (clockwise) winding, turned to face
// away from the centroid.
void make_face_plane(Face &r_face, const Vector3 *p_points, const Vector3 &p_centroid) {
	r_face.plane = Plane(p_points[r_face.vertices[0]], p_points[r_face.vertices[1]], p_points[r_face.vertices[2]]);
	if (r_face.plane.is_point_over(p_centroid)) {
		r_face.plane = -r_face.plane;
		SWAP(r_face.vertices[0], r_face.vertices[1]);
	}
}

} // namespace

Error QuickHull::build(const Vector<Vector3> &p_points, Geometry::MeshData &r_mesh) {
	// Points snapping to one point of this grid count once.
	const real_t duplicate_grid = 0.0001f;
	// Points beyond a face by less than this share of the box's sides are inside.
	const real_t over_tolerance_factor = 0.003f;
	// Neighbouring faces merge only if each corner of one is this close to
	// the other's plane. The planes' own likeness is not enough: two planes
	// through the origin a fraction of a degree apart look alike, yet a corner
	// 300 away lies far off the other, and a merged face must stay flat for
	// the contacts and separating axes taken from its plane.
	const real_t merge_tolerance = 0.0001f;

	int n = p_points.size();
	const Vector3 *pts = p_points.ptr();

	// A point that is not finite would poison every plane and distance.
	bool finite = true;
	for (int i = 0; i < n && finite; i++) {
		for (int k = 0; k < 3; k++) {
			finite = finite && !Math::is_nan(pts[i][k]) && !Math::is_inf(pts[i][k]);
		}
	}
	FAIL_IF_V(!finite, ERR_INVALID_PARAMETER);

	AABB aabb;
	for (int i = 0; i < n; i++) {
		if (i == 0) {
			aabb.position = pts[i];
		} else {
			aabb.expand_to(pts[i]);
		}
	}
	if (aabb.size == Vector3()) {
		return ERR_CANT_CREATE;
	}

	Vector<bool> valid_points;
	FAIL_IF_V(valid_points.resize(n) != OK, ERR_OUT_OF_MEMORY);
	Set<Vector3> valid_cache;
	for (int i = 0; i < n; i++) {
		Vector3 sp = pts[i].snapped(Vector3(duplicate_grid, duplicate_grid, duplicate_grid));
		if (valid_cache.has(sp)) {
			valid_points.write_proxy[i] = false;
		} else {
			valid_points.write_proxy[i] = true;
			valid_cache.insert(sp);
		}
	}
	const bool *valid = valid_points.ptr();

	// The start tetrahedron.
	int simplex[4];
	{
		real_t max = 0, min = 0;
		int longest_axis = aabb.get_longest_axis_index();
		for (int i = 0; i < n; i++) {
			if (!valid[i]) {
				continue;
			}
			real_t d = pts[i][longest_axis];
			if (i == 0 || d < min) {
				simplex[0] = i;
				min = d;
			}
			if (i == 0 || d > max) {
				simplex[1] = i;
				max = d;
			}
		}
	}
	{
		real_t maxd = 0;
		Vector3 rel12 = pts[simplex[0]] - pts[simplex[1]];
		for (int i = 0; i < n; i++) {
			if (!valid[i]) {
				continue;
			}
			Vector3 n = rel12.cross(pts[simplex[0]] - pts[i]).cross(rel12).normalized();
			real_t d = Math::abs(n.dot(pts[simplex[0]]) - n.dot(pts[i]));
			if (i == 0 || d > maxd) {
				maxd = d;
				simplex[2] = i;
			}
		}
	}
	{
		real_t maxd = 0;
		Plane p(pts[simplex[0]], pts[simplex[1]], pts[simplex[2]]);
		for (int i = 0; i < n; i++) {
			if (!valid[i]) {
				continue;
			}
			real_t d = Math::abs(p.distance_to(pts[i]));
			if (i == 0 || d > maxd) {
				maxd = d;
				simplex[3] = i;
			}
		}
	}

	Vector3 centroid;
	for (int i = 0; i < 4; i++) {
		centroid += pts[simplex[i]];
	}
	centroid /= 4;

	List<Face> faces;
	static const int start_faces[4][3] = { { 0, 1, 2 }, { 0, 1, 3 }, { 0, 2, 3 }, { 1, 2, 3 } };
	for (int i = 0; i < 4; i++) {
		Face f;
		for (int j = 0; j < 3; j++) {
			f.vertices[j] = simplex[start_faces[i][j]];
		}
		make_face_plane(f, pts, centroid);
		faces.push_back(f);
	}

	real_t over_tolerance = over_tolerance_factor * (aabb.size.x + aabb.size.y + aabb.size.z);

	for (int i = 0; i < n; i++) {
		if (!valid[i] || i == simplex[0] || i == simplex[1] || i == simplex[2] || i == simplex[3]) {
			continue;
		}
		for (List<Face>::Element *E = faces.front(); E; E = E->next()) {
			if (E->get().plane.distance_to(pts[i]) > over_tolerance) {
				E->get().points_over.push_back(i);
				break;
			}
		}
	}

	faces.sort(); // Faces with the most outside points go last.

	uint32_t debug_stop = debug_stop_after;
	while (debug_stop > 0 && faces.size() && faces.back()->get().points_over.size()) {
		debug_stop--;
		Face &f = faces.back()->get();

		// The farthest outside point; the first of equals wins.
		int next = -1;
		real_t next_d = 0;
		for (int i = 0; i < f.points_over.size(); i++) {
			real_t d = f.plane.distance_to(pts[f.points_over[i]]);
			if (d > next_d) {
				next_d = d;
				next = i;
			}
		}
		FAIL_IF_V(next == -1, ERR_BUG);

		Vector3 v = pts[f.points_over[next]];

		// The faces it sees, and their edges.
		Map<Edge, FaceConnect> lit_edges;
		List<List<Face>::Element *> lit_faces;
		for (List<Face>::Element *E = faces.front(); E; E = E->next()) {
			if (E->get().plane.distance_to(v) > 0) {
				lit_faces.push_back(E);
				for (int i = 0; i < 3; i++) {
					uint32_t a = E->get().vertices[i];
					uint32_t b = E->get().vertices[(i + 1) % 3];
					Edge e(a, b);
					Map<Edge, FaceConnect>::Element *F = lit_edges.find(e);
					if (!F) {
						F = lit_edges.insert(e, FaceConnect());
					}
					if (e.vertices[0] == a) {
						F->get().left = E;
					} else {
						F->get().right = E;
					}
				}
			}
		}

		// A fan over the horizon: the edges with a lit face on one side only.
		List<List<Face>::Element *> new_faces;
		for (Map<Edge, FaceConnect>::Element *E = lit_edges.front(); E; E = E->next()) {
			FaceConnect &fc = E->get();
			if (fc.left && fc.right) {
				continue;
			}
			Face face;
			face.vertices[0] = f.points_over[next];
			face.vertices[1] = E->key().vertices[0];
			face.vertices[2] = E->key().vertices[1];
			make_face_plane(face, pts, centroid);
			new_faces.push_back(faces.push_back(face));
		}

		// Hand the outside points of the lit faces to the new ones.
		for (List<List<Face>::Element *>::Element *E = lit_faces.front(); E; E = E->next()) {
			Face &lf = E->get()->get();
			for (int i = 0; i < lf.points_over.size(); i++) {
				if (lf.points_over[i] == f.points_over[next]) {
					continue; // The apex itself.
				}
				Vector3 p = pts[lf.points_over[i]];
				for (List<List<Face>::Element *>::Element *F = new_faces.front(); F; F = F->next()) {
					Face &nf = F->get()->get();
					if (nf.plane.distance_to(p) > over_tolerance) {
						nf.points_over.push_back(lf.points_over[i]);
						break;
					}
				}
			}
		}

		for (List<List<Face>::Element *>::Element *E = lit_faces.front(); E; E = E->next()) {
			faces.erase(E->get());
		}

		// Finished faces to the front, faces with work stay at the back.
		for (List<List<Face>::Element *>::Element *E = new_faces.front(); E; E = E->next()) {
			if (E->get()->get().points_over.size() == 0) {
				faces.move_to_front(E->get());
			}
		}
	}

	// Output faces and their edges.
	List<Geometry::MeshData::Face> ret_faces;
	Map<Edge, RetFaceConnect> ret_edges;
	for (List<Face>::Element *E = faces.front(); E; E = E->next()) {
		Geometry::MeshData::Face f;
		f.plane = E->get().plane;
		for (int i = 0; i < 3; i++) {
			f.indices.push_back(E->get().vertices[i]);
		}
		List<Geometry::MeshData::Face>::Element *F = ret_faces.push_back(f);
		for (int i = 0; i < 3; i++) {
			uint32_t a = E->get().vertices[i];
			uint32_t b = E->get().vertices[(i + 1) % 3];
			Edge e(a, b);
			Map<Edge, RetFaceConnect>::Element *G = ret_edges.find(e);
			if (!G) {
				G = ret_edges.insert(e, RetFaceConnect());
			}
			if (e.vertices[0] == a) {
				G->get().left = F;
			} else {
				G->get().right = F;
			}
		}
	}

	// Merge neighbours in almost one plane.
	for (List<Geometry::MeshData::Face>::Element *E = ret_faces.front(); E; E = E->next()) {
		Geometry::MeshData::Face &f = E->get();
		for (int i = 0; i < f.indices.size(); i++) {
			int a = E->get().indices[i];
			int b = E->get().indices[(i + 1) % f.indices.size()];
			Edge e(a, b);

			Map<Edge, RetFaceConnect>::Element *F = ret_edges.find(e);
			CONTINUE_IF(!F);
			List<Geometry::MeshData::Face>::Element *O = F->get().left == E ? F->get().right : F->get().left;
			CONTINUE_IF(O == E);
			CONTINUE_IF(O == NULL);

			if (!O->get().plane.is_almost_like(f.plane)) {
				continue;
			}
			bool flat = true;
			for (int j = 0; j < O->get().indices.size() && flat; j++) {
				flat = Math::abs(f.plane.distance_to(pts[O->get().indices[j]])) < merge_tolerance;
			}
			if (!flat) {
				continue;
			}
			// Walk O's indices from a, taking them into this face after i.
			int ois = O->get().indices.size();
			for (int j = 0; j < ois; j++) {
				if (O->get().indices[j] != a) {
					continue;
				}
				for (int k = 0; k < ois; k++) {
					int idx = O->get().indices[(j + k) % ois];
					int idxn = O->get().indices[(j + k + 1) % ois];
					if (idx == b && idxn == a) {
						break; // Back at the shared edge.
					}
					if (idx != a) {
						f.indices.insert(i + 1, idx);
						i++;
					}
					Edge e2(idx, idxn);
					Map<Edge, RetFaceConnect>::Element *F2 = ret_edges.find(e2);
					CONTINUE_IF(!F2);
					if (F2->get().left == O) {
						F2->get().left = E;
					} else if (F2->get().right == O) {
						F2->get().right = E;
					}
				}
				break;
			}

			// O is gone: no edge may still name it.
			for (Map<Edge, RetFaceConnect>::Element *G = ret_edges.front(); G; G = G->next()) {
				if (G->get().left == O) {
					G->get().left = nullptr;
				}
				if (G->get().right == O) {
					G->get().right = nullptr;
				}
			}
			ret_edges.erase(F);
			ret_faces.erase(O);
		}
	}

	r_mesh.faces.clear();
	FAIL_IF_V(r_mesh.faces.resize(ret_faces.size()) != OK, ERR_OUT_OF_MEMORY);
	int idx = 0;
	for (List<Geometry::MeshData::Face>::Element *E = ret_faces.front(); E; E = E->next()) {
		r_mesh.faces.write_proxy[idx++] = E->get();
	}
	FAIL_IF_V(r_mesh.edges.resize(ret_edges.size()) != OK, ERR_OUT_OF_MEMORY);
	idx = 0;
	for (Map<Edge, RetFaceConnect>::Element *E = ret_edges.front(); E; E = E->next()) {
		Geometry::MeshData::Edge e;
		e.a = E->key().vertices[0];
		e.b = E->key().vertices[1];
		r_mesh.edges.write_proxy[idx++] = e;
	}
	r_mesh.vertices = p_points;
	return OK;
}
