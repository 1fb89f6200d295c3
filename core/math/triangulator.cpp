#include "core/math/triangulator.h"

#include "core/hash_map.h"
#include "core/hashfuncs.h"
#include "core/math/finite.h"
#include "core/math/math_funcs.h"

namespace {

// Positions are compared exactly: bridged contours repeat the bridge's two
// end points, and those copies are the same values, not merely close ones.
inline real_t cross3(const Vector2 &p_a, const Vector2 &p_b, const Vector2 &p_c) {
	return (p_b - p_a).cross(p_c - p_a);
}

// A strict left turn at p_b.
inline bool is_convex(const Vector2 &p_a, const Vector2 &p_b, const Vector2 &p_c) {
	return cross3(p_a, p_b, p_c) > 0;
}

// A corner that keeps a piece convex: a left turn, or a straight run on
// (a fold back onto itself, as at a bridge, is not one).
inline bool is_not_reflex(const Vector2 &p_a, const Vector2 &p_b, const Vector2 &p_c) {
	real_t c = cross3(p_a, p_b, p_c);
	if (c > 0) {
		return true;
	}
	return c == 0 && (p_b - p_a).dot(p_c - p_b) > 0;
}

// Whether p lies inside the corner p1-p2-p3 (the interior is on the left).
bool in_cone(const Vector2 &p1, const Vector2 &p2, const Vector2 &p3, const Vector2 &p) {
	if (is_convex(p1, p2, p3)) {
		return is_convex(p1, p2, p) && is_convex(p2, p3, p);
	}
	return is_convex(p1, p2, p) || is_convex(p2, p3, p);
}

// Segments that share an end point do not count as crossing; touching does.
bool segments_cross(const Vector2 &p11, const Vector2 &p12, const Vector2 &p21, const Vector2 &p22) {
	if (p11 == p21 || p11 == p22 || p12 == p21 || p12 == p22) {
		return false;
	}
	Vector2 v1 = p12 - p11;
	Vector2 v2 = p22 - p21;
	Vector2 v1ort(v1.y, -v1.x);
	Vector2 v2ort(v2.y, -v2.x);
	real_t dot21 = (p21 - p11).dot(v1ort);
	real_t dot22 = (p22 - p11).dot(v1ort);
	real_t dot11 = (p11 - p21).dot(v2ort);
	real_t dot12 = (p12 - p21).dot(v2ort);
	if (dot11 * dot12 > 0 || dot21 * dot22 > 0) {
		return false;
	}
	// NaN products compare false above; they must not count as crossings
	// either, or a polygon with a NaN point would refuse every bridge.
	return !(Math::is_nan(dot11 * dot12) || Math::is_nan(dot21 * dot22));
}

// Strictly inside or on an edge, for a counter-clockwise triangle.
bool in_triangle(const Vector2 &p_a, const Vector2 &p_b, const Vector2 &p_c, const Vector2 &p) {
	return cross3(p_a, p_b, p) >= 0 && cross3(p_b, p_c, p) >= 0 && cross3(p_c, p_a, p) >= 0;
}

struct EarVertex {
	Vector2 p;
	int prev = 0;
	int next = 0;
	bool active = true;
	bool convex = false;
	bool ear = false;
};

void update_vertex(EarVertex *r_v, int p_i, int p_count) {
	EarVertex &v = r_v[p_i];
	const Vector2 &a = r_v[v.prev].p;
	const Vector2 &c = r_v[v.next].p;
	v.convex = is_convex(a, v.p, c);
	v.ear = false;
	if (!v.convex) {
		return;
	}
	v.ear = true;
	for (int j = 0; j < p_count; j++) {
		const EarVertex &o = r_v[j];
		if (!o.active || j == p_i || j == v.prev || j == v.next) {
			continue;
		}
		if (o.p == a || o.p == v.p || o.p == c) {
			continue;
		}
		if (in_triangle(a, v.p, c, o.p)) {
			v.ear = false;
			return;
		}
	}
}

// A directed edge of a triangle: the key by which the merge finds the piece
// on the other side of a diagonal (that piece runs the edge the other way).
struct DirectedEdge {
	Vector2 from;
	Vector2 to;
	bool operator==(const DirectedEdge &p_other) const { return from == p_other.from && to == p_other.to; }
};

struct DirectedEdgeHasher {
	static uint32_t hash(const DirectedEdge &p_edge) {
		// Adding 0 writes -0 as 0: the two are equal as keys.
		const real_t values[4] = { p_edge.from.x + real_t(0), p_edge.from.y + real_t(0), p_edge.to.x + real_t(0), p_edge.to.y + real_t(0) };
		return hash_djb2_buffer((const uint8_t *)values, sizeof(values));
	}
};

TriangulatorPoly make_triangle(const Vector2 &p_a, const Vector2 &p_b, const Vector2 &p_c) {
	TriangulatorPoly t;
	t.Init(3);
	t[0] = p_a;
	t[1] = p_b;
	t[2] = p_c;
	return t;
}

} // namespace

void TriangulatorPoly::Init(int p_num_points) {
	FAIL_IF(points.resize(MAX(p_num_points, 0)) != OK);
	Vector2 *w = points.ptrw();
	for (int i = 0; i < points.size(); i++) {
		w[i] = Vector2();
	}
	hole = false;
}

int TriangulatorPoly::GetOrientation() const {
	int n = points.size();
	const Vector2 *p = points.ptr();
	real_t area = 0;
	for (int i1 = 0; i1 < n; i1++) {
		int i2 = i1 + 1 == n ? 0 : i1 + 1;
		area += p[i1].x * p[i2].y - p[i1].y * p[i2].x;
	}
	if (area > 0) {
		return TRIANGULATOR_CCW;
	}
	if (area < 0) {
		return TRIANGULATOR_CW;
	}
	return 0;
}

void TriangulatorPoly::SetOrientation(int p_orientation) {
	int o = GetOrientation();
	if (o && o != p_orientation) {
		Invert();
	}
}

void TriangulatorPoly::Invert() {
	points.invert();
}

int TriangulatorPartition::RemoveHoles(List<TriangulatorPoly> *p_in, List<TriangulatorPoly> *r_out) {
	List<TriangulatorPoly> polys = *p_in;
	// Solids run counter-clockwise and holes clockwise, whatever the caller
	// gave: the bridge below splices them in opposite directions.
	for (List<TriangulatorPoly>::Element *E = polys.front(); E; E = E->next()) {
		E->get().SetOrientation(E->get().IsHole() ? TRIANGULATOR_CW : TRIANGULATOR_CCW);
	}

	while (true) {
		// The hole with the rightmost point is bridged first, to a visible
		// point of a solid polygon to its right.
		List<TriangulatorPoly>::Element *hole = nullptr;
		int hole_index = 0;
		for (List<TriangulatorPoly>::Element *E = polys.front(); E; E = E->next()) {
			const TriangulatorPoly &p = E->get();
			if (!p.IsHole()) {
				continue;
			}
			for (int i = 0; i < p.GetNumPoints(); i++) {
				if (!hole || p.GetPoint(i).x > hole->get().GetPoint(hole_index).x) {
					hole = E;
					hole_index = i;
				}
			}
		}
		if (!hole) {
			break;
		}
		if (hole->get().GetNumPoints() < 3) {
			return 0;
		}
		const Vector2 hole_point = hole->get().GetPoint(hole_index);

		List<TriangulatorPoly>::Element *best = nullptr;
		int best_index = 0;
		for (List<TriangulatorPoly>::Element *E = polys.front(); E; E = E->next()) {
			const TriangulatorPoly &p = E->get();
			if (p.IsHole()) {
				continue;
			}
			int n = p.GetNumPoints();
			for (int i = 0; i < n; i++) {
				const Vector2 &cand = p.GetPoint(i);
				if (!(cand.x > hole_point.x)) {
					continue;
				}
				if (!in_cone(p.GetPoint((i + n - 1) % n), cand, p.GetPoint((i + 1) % n), hole_point)) {
					continue;
				}
				if (best) {
					Vector2 v1 = (cand - hole_point).normalized();
					Vector2 v2 = (best->get().GetPoint(best_index) - hole_point).normalized();
					if (v2.x > v1.x) {
						continue;
					}
				}
				// The bridge must cross no edge of any contour.
				bool visible = true;
				for (List<TriangulatorPoly>::Element *F = polys.front(); F && visible; F = F->next()) {
					const TriangulatorPoly &q = F->get();
					int m = q.GetNumPoints();
					for (int k = 0; k < m; k++) {
						if (segments_cross(hole_point, cand, q.GetPoint(k), q.GetPoint((k + 1) % m))) {
							visible = false;
							break;
						}
					}
				}
				if (visible) {
					best = E;
					best_index = i;
				}
			}
		}
		if (!best) {
			return 0;
		}

		const TriangulatorPoly &solid = best->get();
		const TriangulatorPoly &h = hole->get();
		int ns = solid.GetNumPoints();
		int nh = h.GetNumPoints();
		TriangulatorPoly merged;
		merged.Init(ns + nh + 2);
		int k = 0;
		for (int i = 0; i <= best_index; i++) {
			merged[k++] = solid.GetPoint(i);
		}
		for (int i = 0; i <= nh; i++) {
			merged[k++] = h.GetPoint((i + hole_index) % nh);
		}
		for (int i = best_index; i < ns; i++) {
			merged[k++] = solid.GetPoint(i);
		}
		polys.erase(hole);
		best->get() = merged;
	}

	for (List<TriangulatorPoly>::Element *E = polys.front(); E; E = E->next()) {
		r_out->push_back(E->get());
	}
	return 1;
}

int TriangulatorPartition::Triangulate_EC(const TriangulatorPoly &p_poly, List<TriangulatorPoly> *r_triangles) {
	int n = p_poly.GetNumPoints();
	if (n < 3) {
		return 0;
	}
	// A point repeated right after itself adds nothing but would never be a
	// convex corner, so it is dropped before clipping.
	Vector<EarVertex> store;
	FAIL_IF_V(store.resize(n) != OK, 0);
	EarVertex *v = store.ptrw();
	int kept = 0;
	for (int i = 0; i < n; i++) {
		const Vector2 &p = p_poly.GetPoint(i);
		if (kept > 0 && v[kept - 1].p == p) {
			continue;
		}
		v[kept++].p = p;
	}
	while (kept > 1 && v[kept - 1].p == v[0].p) {
		kept--;
	}
	if (kept < 3) {
		return 0;
	}
	n = kept;
	for (int i = 0; i < n; i++) {
		v[i].prev = i == 0 ? n - 1 : i - 1;
		v[i].next = i == n - 1 ? 0 : i + 1;
		v[i].active = true;
	}
	for (int i = 0; i < n; i++) {
		update_vertex(v, i, n);
	}

	// Clipping always at the ear with the widest corner keeps the triangles
	// from degenerating into slivers along long runs.
	for (int left = n; left > 3; left--) {
		int ear = -1;
		real_t best_angle = 0;
		for (int i = 0; i < n; i++) {
			if (!v[i].active || !v[i].ear) {
				continue;
			}
			Vector2 d1 = (v[v[i].prev].p - v[i].p).normalized();
			Vector2 d2 = (v[v[i].next].p - v[i].p).normalized();
			real_t angle = d1.dot(d2);
			if (ear < 0 || angle > best_angle) {
				ear = i;
				best_angle = angle;
			}
		}
		if (ear < 0) {
			return 0;
		}
		EarVertex &e = v[ear];
		r_triangles->push_back(make_triangle(v[e.prev].p, e.p, v[e.next].p));
		e.active = false;
		v[e.prev].next = e.next;
		v[e.next].prev = e.prev;
		update_vertex(v, e.prev, n);
		update_vertex(v, e.next, n);
	}
	for (int i = 0; i < n; i++) {
		if (v[i].active) {
			r_triangles->push_back(make_triangle(v[v[i].prev].p, v[i].p, v[v[i].next].p));
			break;
		}
	}
	return 1;
}

int TriangulatorPartition::ConvexPartition_HM(const TriangulatorPoly &p_poly, List<TriangulatorPoly> *r_parts) {
	// A point that is not finite makes every corner test false and the
	// pieces meaningless: refused as a failure.
	for (int i = 0; i < p_poly.GetNumPoints(); i++) {
		const Vector2 &p = p_poly.GetPoint(i);
		if (!is_finite(p)) {
			return 0;
		}
	}

	// A triangle is convex as it is; so are one point and two (a point and a
	// segment), which come back as a single piece of themselves.
	if (p_poly.GetNumPoints() <= 3) {
		if (p_poly.GetNumPoints() == 0) {
			return 0;
		}
		r_parts->push_back(p_poly);
		return 1;
	}

	List<TriangulatorPoly> triangles;
	if (!Triangulate_EC(p_poly, &triangles)) {
		return 0;
	}

	// Hertel-Mehlhorn: for each diagonal shared by two pieces, merge them when
	// both corners at its ends stay convex. Only the piece being grown ever
	// changes, and only pieces after it are searched: those are still the
	// ear clipping's triangles, in order, so each directed edge finds them
	// through a table, where a walk over every later piece for every edge
	// made the merge cubic in the point count (8,000 points took 29 s).
	Vector<List<TriangulatorPoly>::Element *> pieces;
	for (List<TriangulatorPoly>::Element *E = triangles.front(); E; E = E->next()) {
		pieces.push_back(E);
	}
	const int piece_count = pieces.size();
	struct EdgeEntry {
		int piece;
		int next; // The next entry of the same edge, in a later piece; -1 ends.
	};
	Vector<EdgeEntry> entries;
	typedef HashMap<DirectedEdge, int, DirectedEdgeHasher> EdgeMap;
	EdgeMap first_entry;
	// Pushed from the last piece back, so each edge's chain runs in list order.
	for (int t = piece_count - 1; t >= 0; t--) {
		const TriangulatorPoly &q = pieces[t]->get();
		const int m = q.GetNumPoints();
		for (int j = m - 1; j >= 0; j--) {
			const DirectedEdge key = { q.GetPoint(j), q.GetPoint((j + 1) % m) };
			int *head = first_entry.getptr(key);
			entries.push_back({ t, head ? *head : -1 });
			if (head) {
				*head = entries.size() - 1;
			} else {
				first_entry.set(EdgeMap::Pair(key, entries.size() - 1));
			}
		}
	}
	Vector<uint8_t> erased_flags;
	FAIL_IF_V(erased_flags.resize(piece_count) != OK, 0);
	uint8_t *erased = erased_flags.ptrw();
	for (int t = 0; t < piece_count; t++) {
		erased[t] = 0;
	}
	const EdgeEntry *entry = entries.ptr();

	for (int c = 0; c < piece_count; c++) {
		if (erased[c]) {
			continue;
		}
		List<TriangulatorPoly>::Element *E1 = pieces[c];
		for (int i11 = 0; i11 < E1->get().GetNumPoints(); i11++) {
			TriangulatorPoly &poly1 = E1->get();
			int n1 = poly1.GetNumPoints();
			const Vector2 d1 = poly1.GetPoint(i11);
			int i12 = (i11 + 1) % n1;
			const Vector2 d2 = poly1.GetPoint(i12);

			// The first later piece running the edge from d2 to d1.
			int found = -1;
			const int *head = first_entry.getptr({ d2, d1 });
			for (int e = head ? *head : -1; e != -1 && found == -1; e = entry[e].next) {
				const int t = entry[e].piece;
				if (t > c && !erased[t]) {
					found = t;
				}
			}
			if (found == -1) {
				continue;
			}
			List<TriangulatorPoly>::Element *E2 = pieces[found];
			const TriangulatorPoly &poly2 = E2->get();
			int n2 = poly2.GetNumPoints();
			int i21 = 0, i22 = 0;
			for (int j = 0; j < n2; j++) {
				if (poly2.GetPoint(j) == d2 && poly2.GetPoint((j + 1) % n2) == d1) {
					i21 = j;
					i22 = (j + 1) % n2;
					break;
				}
			}

			// The corner at d1: poly1's point before it, then poly2's point after it.
			if (!is_not_reflex(poly1.GetPoint((i11 + n1 - 1) % n1), d1, poly2.GetPoint((i22 + 1) % n2))) {
				continue;
			}
			// The corner at d2: poly2's point before it, then poly1's point after it.
			if (!is_not_reflex(poly2.GetPoint((i21 + n2 - 1) % n2), d2, poly1.GetPoint((i12 + 1) % n1))) {
				continue;
			}

			TriangulatorPoly merged;
			merged.Init(n1 + n2 - 2);
			int k = 0;
			for (int j = i12; j != i11; j = (j + 1) % n1) {
				merged[k++] = poly1.GetPoint(j);
			}
			for (int j = i22; j != i21; j = (j + 1) % n2) {
				merged[k++] = poly2.GetPoint(j);
			}
			triangles.erase(E2);
			erased[found] = 1;
			E1->get() = merged;
			i11 = -1;
		}
	}

	for (List<TriangulatorPoly>::Element *E = triangles.front(); E; E = E->next()) {
		r_parts->push_back(E->get());
	}
	return 1;
}

int TriangulatorPartition::ConvexPartition_HM(List<TriangulatorPoly> *p_in, List<TriangulatorPoly> *r_parts) {
	List<TriangulatorPoly> outlines;
	if (!RemoveHoles(p_in, &outlines)) {
		return 0;
	}
	for (List<TriangulatorPoly>::Element *E = outlines.front(); E; E = E->next()) {
		if (!ConvexPartition_HM(E->get(), r_parts)) {
			return 0;
		}
	}
	return 1;
}
