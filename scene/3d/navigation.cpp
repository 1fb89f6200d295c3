/*
 * Finds paths and nearest points on navigation meshes registered by id. _navmesh_link() turns a
 * mesh into polygons whose corners are grid cells packed into keys, and edge_links connects
 * polygons along the edges they share. get_simple_path() takes the polygons nearest both ends,
 * lets _search() leave a trail of prev_edge values, and follows it from the end back to the start,
 * through edge middles or through _funnel(). That trail is stored in the polygons themselves, so
 * path queries share state and must not overlap. The closest-point queries scan every linked
 * polygon.
 */
#include "scene/3d/navigation.h"

#include "core/class_db.h"
#include "core/math/face3.h"
#include "core/math/geometry.h"
#include "core/object_db.h"
#include "scene/resources/navigation_search.h"

// The field widths of a point key: 21 bits for x and z, 22 for y.
static const int NAVIGATION_KEY_XZ_BITS = 21;
// 21 + 22 + 21 bits fill the 64-bit key exactly: a wider field has to be paid for by another.
static const int NAVIGATION_KEY_Y_BITS = 22;

// Where the queries start: farther than anything in a level.
static const float NAVIGATION_FAR = 1e20;

// Points closer than this are one point of a path.
static const real_t NAVIGATION_CLOSE = 0.00001;

// The funnel walks back to an earlier polygon each time its apex moves, so a
// polygon of the chain can be passed more than once; on sound meshes a few
// times at most. A walk this many times longer than the chain is going round
// in circles on degenerate portals.
static const int NAVIGATION_FUNNEL_STEPS_PER_POLYGON = 8;

// Gives the cell of one coordinate, or false when it has none. With 21 bits the cells run from
// -1048576 to 1048575, so a cell size of 0.01 covers -10485.76 up to, but not including, 10485.76.
// Rounding down rather than towards zero keeps all cells equally wide: -0.5 cells falls into cell
// -1, not 0.
static bool navigation_key_field(real_t p_value, real_t p_cell_size, int p_bits, int64_t &r_cell) {
	const real_t scaled = p_value / p_cell_size;
	// Only a NaN differs from itself. It has to be caught here, because both range comparisons
	// below are false for it and would let it through.
	if (!(scaled == scaled)) {
		return false;
	}
	const double f = Math::floor((double)scaled);
	const double limit = double(int64_t(1) << (p_bits - 1));
	// Tested while still a double, since converting a value too large for int64_t is undefined.
	// Infinities end here too.
	if (f < -limit || f >= limit) {
		return false;
	}
	r_cell = int64_t(f);
	return true;
}

static int64_t navigation_key_unpack(uint64_t p_key, int p_shift, int p_bits) {
	const uint64_t mask = (uint64_t(1) << p_bits) - 1;
	int64_t v = int64_t((p_key >> p_shift) & mask);
	// Restores the sign: a 21-bit field of 2097151 has its top bit set and becomes 2097151 -
	// 2097152 = -1.
	if (v & (int64_t(1) << (p_bits - 1))) {
		v -= int64_t(1) << p_bits;
	}
	return v;
}

// The side of c against the line a-b, seen along the up vector.
static real_t navigation_side(const Vector3 &p_a, const Vector3 &p_b, const Vector3 &p_c, const Vector3 &p_up) {
	// For a = (0, 0, 0), b = (1, 0, 0), c = (0, 0, 1) and up = (0, 1, 0) the result is 1; with c
	// on the other side it is -1. It is 0 when c lies on the line, and also when a and b are the
	// same point, which the funnel relies on after each new apex.
	return ((p_a - p_c).cross(p_a - p_b)).dot(p_up);
}

bool Navigation::_get_point(const Vector3 &p_pos, PointKey &r_key) const {
	int64_t x, y, z;
	if (!navigation_key_field(p_pos.x, cell_size, NAVIGATION_KEY_XZ_BITS, x) ||
			!navigation_key_field(p_pos.y, cell_size, NAVIGATION_KEY_Y_BITS, y) ||
			!navigation_key_field(p_pos.z, cell_size, NAVIGATION_KEY_XZ_BITS, z)) {
		return false;
	}
	const uint64_t xz_mask = (uint64_t(1) << NAVIGATION_KEY_XZ_BITS) - 1;
	const uint64_t y_mask = (uint64_t(1) << NAVIGATION_KEY_Y_BITS) - 1;
	// x takes bits 0 to 20, y bits 21 to 42 and z bits 43 to 63. The masks cut off the sign bits
	// of negative cells, which would otherwise overwrite the fields above: -1 is stored as 2097151
	// in x.
	r_key.key = (uint64_t(x) & xz_mask) | ((uint64_t(y) & y_mask) << NAVIGATION_KEY_XZ_BITS) | ((uint64_t(z) & xz_mask) << (NAVIGATION_KEY_XZ_BITS + NAVIGATION_KEY_Y_BITS));
	return true;
}

Vector3 Navigation::_get_vertex(const PointKey &p_point) const {
	const int64_t x = navigation_key_unpack(p_point.key, 0, NAVIGATION_KEY_XZ_BITS);
	const int64_t y = navigation_key_unpack(p_point.key, NAVIGATION_KEY_XZ_BITS, NAVIGATION_KEY_Y_BITS);
	const int64_t z = navigation_key_unpack(p_point.key, NAVIGATION_KEY_XZ_BITS + NAVIGATION_KEY_Y_BITS, NAVIGATION_KEY_XZ_BITS);
	// This is the cell's lower corner, not the vertex as the mesh gave it: with a cell size of
	// 0.01, 1.239 lies in cell 123 and comes back as 1.23. The queries all measure on these
	// snapped corners.
	return Vector3(x, y, z) * cell_size;
}

// Builds the polygons of a registered mesh and joins them to those already there. The mesh must
// not be linked yet, or its polygons would be added a second time.
void Navigation::_navmesh_link(int p_id) {
	FAIL_IF(!navmesh_map.has(p_id));
	NavMesh &nm = navmesh_map[p_id];
	FAIL_IF(nm.linked);
	FAIL_IF(nm.navmesh.is_null());

	const PoolVector<Vector3> vertices = nm.navmesh->get_vertices();
	const int len = vertices.size();
	if (len == 0) {
		return;
	}
	PoolVector<Vector3>::Read r = vertices.read();

	// Every vertex must have a cell of its own before any polygon is linked:
	// a value that is not a number, or one whose cell does not fit the key,
	// would link polygons that do not touch. The mesh is refused whole and
	// stays registered, unlinked, like a mesh without vertices.
	Vector<Vector3> placed;
	Vector<PointKey> keys;
	FAIL_IF(placed.resize(len) != OK);
	FAIL_IF(keys.resize(len) != OK);
	for (int i = 0; i < len; i++) {
		const Vector3 w = nm.xform.xform(r[i]);
		PointKey k;
		if (!_get_point(w, k)) {
			REPORT_ERROR("Navigation mesh of registration " + itos(p_id) + " refused: vertex " + itos(i) + " is not a number or lies beyond 10485.76 (20971.52 upwards) of the navigation's origin.");
			return;
		}
		placed.write_proxy[i] = w;
		keys.write_proxy[i] = k;
	}

	const int polygon_count = nm.navmesh->get_polygon_count();
	for (int i = 0; i < polygon_count; i++) {
		const Vector<int> poly = nm.navmesh->get_polygon(i);
		const int plen = poly.size();

		Polygon p;
		p.owner = &nm;
		FAIL_IF(p.edges.resize(plen) != OK);

		bool valid = true;
		Vector3 center;
		real_t winding = 0;
		for (int j = 0; j < plen; j++) {
			const int idx = poly[j];
			// An index outside the vertices drops this one polygon; the mesh's other polygons are
			// still linked.
			if (idx < 0 || idx >= len) {
				valid = false;
				break;
			}
			const Vector3 &w = placed[idx];
			center += w;
			p.edges.write_proxy[j].point = keys[idx];
			if (j >= 2) {
				const Vector3 &w0 = placed[poly[j - 2]];
				const Vector3 &w1 = placed[poly[j - 1]];
				// Sums the cross products of every three corners in a row, so a straight run of
				// corners, which adds 0, does not hide the winding. The corners (0, 0, 0), (0, 0,
				// 1), (1, 0, 0) with up = (0, 1, 0) add 1 and count as clockwise. _funnel() needs
				// the flag to tell left from right.
				winding += up.dot((w1 - w0).cross(w - w0));
			}
		}
		CONTINUE_IF(!valid);

		p.clockwise = winding > 0;
		if (plen > 0) {
			p.center = center / plen;
		}
		p.index = nm.polygons.size();
		nm.polygons.push_back(p);
		// The address must be that of the copy in the list, not of the local p, because links keep
		// pointing to it. List elements stay in place when others are added.
		edge_links.link(&nm.polygons.back()->get());
	}

	nm.linked = true;
}

void Navigation::_navmesh_unlink(int p_id) {
	FAIL_IF(!navmesh_map.has(p_id));
	NavMesh &nm = navmesh_map[p_id];
	FAIL_IF(!nm.linked);

	for (List<Polygon>::Element *E = nm.polygons.front(); E; E = E->next()) {
		// Links of neighbouring polygons point into this list, so each polygon is unlinked before
		// clear() frees them all.
		edge_links.unlink(&E->get());
	}

	nm.polygons.clear();
	nm.linked = false;
}

int Navigation::navmesh_add(const Ref<NavigationMesh> &p_mesh, const Transform &p_xform, Object *p_owner) {
	const int id = last_id++;
	NavMesh &nm = navmesh_map[id];
	nm.id = id;
	// Kept as an id, not as a pointer, so that an owner freed later can be noticed; 0 stands for
	// no owner.
	nm.owner_id = p_owner ? p_owner->get_instance_id() : 0;
	nm.xform = p_xform;
	nm.navmesh = p_mesh;
	_navmesh_link(id);
	// The id is returned also when the mesh was refused; is_linked() tells the two cases apart.
	// Ids count up and are not given out again after a removal.
	return id;
}

void Navigation::navmesh_set_transform(int p_id, const Transform &p_xform) {
	FAIL_IF(!navmesh_map.has(p_id));
	NavMesh &nm = navmesh_map[p_id];
	if (nm.xform == p_xform) {
		return;
	}
	// The corner keys are made from transformed vertices, so a moved mesh has to be taken apart
	// and built anew.
	_navmesh_unlink(p_id);
	nm.xform = p_xform;
	_navmesh_link(p_id);
}

void Navigation::navmesh_remove(int p_id) {
	FAIL_IF(!navmesh_map.has(p_id));
	_navmesh_unlink(p_id);
	navmesh_map.erase(p_id);
}

// Serves as the bound for walks along the search's trail: one without a loop cannot take more
// steps than there are polygons.
int Navigation::_polygon_total() const {
	int total = 0;
	for (const Map<int, NavMesh>::Element *E = navmesh_map.front(); E; E = E->next()) {
		total += E->get().polygons.size();
	}
	return total;
}

bool Navigation::_search(Polygon *p_begin_poly, Polygon *p_end_poly, const Vector3 &p_start) {
	NavigationSearch<Polygon, Vector3, true> search;
	// The search gets corner positions and nearest points through these two callbacks, and so
	// needs to know nothing of keys.
	const auto corner = [this](const Polygon *p_poly, int p_edge) { return _get_vertex(p_poly->edges[p_edge].point); };
	const auto closest = [](const Vector3 &p_point, const Vector3 &p_a, const Vector3 &p_b) {
		const Vector3 edge[2] = { p_a, p_b };
		return Geometry::get_closest_point_to_segment(p_point, edge);
	};
	return search.run(p_begin_poly, p_end_poly, p_start, corner, closest);
}

// Both ends are first moved onto the nearest polygon, so the path may start and end beside the
// given points. The result is empty when there is no polygon or no way between the two, and a
// straight line of two points when both lie on the same polygon.
Vector<Vector3> Navigation::get_simple_path(const Vector3 &p_start, const Vector3 &p_end, bool p_optimize) {
	Polygon *begin_poly = nullptr;
	Polygon *end_poly = nullptr;
	Vector3 begin_point;
	Vector3 end_point;
	float begin_d = NAVIGATION_FAR;
	float end_d = NAVIGATION_FAR;

	// The polygons nearest the two points; every polygon's scratch reset.
	for (Map<int, NavMesh>::Element *E = navmesh_map.front(); E; E = E->next()) {
		if (!E->get().linked) {
			continue;
		}
		for (List<Polygon>::Element *F = E->get().polygons.front(); F; F = F->next()) {
			Polygon &p = F->get();
			const int es = p.edges.size();
			if (es >= 3) {
				const Vector3 v0 = _get_vertex(p.edges[0].point);
				Vector3 prev = _get_vertex(p.edges[1].point);
				// The polygon is measured as a fan of triangles around corner 0: four corners give
				// the triangles 0, 1, 2 and 0, 2, 3.
				for (int i = 2; i < es; i++) {
					const Vector3 cur = _get_vertex(p.edges[i].point);
					const Face3 f(v0, prev, cur);
					prev = cur;
					const Vector3 spoint = f.get_closest_point_to(p_start);
					const float d = spoint.distance_to(p_start);
					// Strictly nearer, so for a point on a shared edge the polygon met first is
					// kept.
					if (d < begin_d) {
						begin_poly = &p;
						begin_point = spoint;
						begin_d = d;
					}
					const Vector3 epoint = f.get_closest_point_to(p_end);
					const float de = epoint.distance_to(p_end);
					if (de < end_d) {
						end_poly = &p;
						end_point = epoint;
						end_d = de;
					}
				}
			}
			// -1 means no way back. A value left from an earlier query would send the walks below
			// along an old path.
			p.prev_edge = -1;
			p.entry = Vector3();
			p.distance = 0;
			p.open_seq = -1;
			p.open_extra = false;
		}
	}

	if (!begin_poly || !end_poly) {
		return Vector<Vector3>();
	}
	if (begin_poly == end_poly) {
		Vector<Vector3> path;
		path.push_back(begin_point);
		path.push_back(end_point);
		return path;
	}

	if (!_search(begin_poly, end_poly, p_start)) {
		return Vector<Vector3>();
	}

	Vector<Vector3> path;
	if (p_optimize) {
		_funnel(begin_poly, end_poly, begin_point, end_point, path);
		return path;
	}

	// Through the middle of every crossed edge. The walk back is bounded by
	// the polygons there are: every step follows a link set by the search.
	path.push_back(end_point);
	const int limit = _polygon_total();
	int steps = 0;
	for (Polygon *p = end_poly; p && p != begin_poly; steps++) {
		if (steps > limit || p->prev_edge < 0) {
			REPORT_ERROR("Navigation path does not lead back to its start polygon; the path ends at the last polygon reached.");
			break;
		}
		const int prev = p->prev_edge;
		// Edge n joins corner n to the next one and the last edge closes the ring: with four
		// corners, edge 3 joins corners 3 and 0.
		const int prev_n = (prev + 1) % p->edges.size();
		path.push_back((_get_vertex(p->edges[prev].point) + _get_vertex(p->edges[prev_n].point)) * 0.5);
		p = p->edges[prev].link;
	}
	path.push_back(begin_point);
	// The points were gathered from the end to the start.
	path.invert();
	return path;
}

// Pulls the path tight. It walks the crossed edges from the end polygon to the start and narrows a
// funnel that opens from the apex towards a left and a right point. When one side would cross the
// other, the crossed side's point becomes a corner of the path and the new apex, and the walk
// resumes at the polygon where that point was set.
void Navigation::_funnel(Polygon *p_begin_poly, Polygon *p_end_poly, const Vector3 &p_begin_point, const Vector3 &p_end_point, Vector<Vector3> &r_path) {
	// 100 polygons allow 800 steps. The 64-bit product cannot overflow, whatever the int count is.
	const int64_t step_limit = int64_t(MAX(_polygon_total(), 1)) * NAVIGATION_FUNNEL_STEPS_PER_POLYGON;
	int64_t steps = 0;

	Vector3 apex_point = p_end_point;
	Vector3 portal_left = apex_point;
	Vector3 portal_right = apex_point;
	Polygon *left_poly = p_end_poly;
	Polygon *right_poly = p_end_poly;
	Polygon *apex_poly = p_end_poly;
	Polygon *p = p_end_poly;
	r_path.push_back(apex_point);

	while (p) {
		if (++steps > step_limit) {
			REPORT_ERROR("Navigation path funnel went past " + itos(NAVIGATION_FUNNEL_STEPS_PER_POLYGON) + " steps per polygon on degenerate edges; the path keeps the points found so far.");
			break;
		}
		Vector3 left;
		Vector3 right;
		if (p == p_begin_poly) {
			left = p_begin_point;
			right = p_begin_point;
		} else {
			const int prev = p->prev_edge;
			const int prev_n = (prev + 1) % p->edges.size();
			left = _get_vertex(p->edges[prev].point);
			right = _get_vertex(p->edges[prev_n].point);
			// Which end of the edge is on the left depends on the winding; without the swap the
			// two sides would change places between polygons of different winding.
			if (p->clockwise) {
				SWAP(left, right);
			}
		}

		bool skip = false;
		if (navigation_side(apex_point, portal_left, left, up) >= 0) {
			// The new left point is taken when the funnel has no left side yet, or when it still
			// lies on its own side of the right one. Otherwise the path has to bend around the
			// right point.
			if (portal_left == apex_point || navigation_side(apex_point, left, portal_right, up) > 0) {
				left_poly = p;
				portal_left = left;
			} else {
				_clip_path(r_path, apex_poly, portal_right, right_poly);
				apex_point = portal_right;
				p = right_poly;
				left_poly = p;
				apex_poly = p;
				// Both sides fall back onto the apex. navigation_side() then gives 0 for any
				// point, so the next edge opens the funnel afresh.
				portal_left = apex_point;
				portal_right = apex_point;
				r_path.push_back(apex_point);
				// p is now another polygon, so the right point read for the old one must not be
				// tested any more.
				skip = true;
			}
		}

		// At the start polygon both sides are the start point; once the left
		// side has taken it, the right side meets the same point, which lies
		// inside the funnel rather than across it: a straight last leg needs
		// no new apex, and the start point closes the path below.
		if (!skip && navigation_side(apex_point, portal_right, right, up) <= 0) {
			if (portal_right == apex_point || (p == p_begin_poly && right == portal_left) || navigation_side(apex_point, right, portal_left, up) < 0) {
				right_poly = p;
				portal_right = right;
			} else {
				_clip_path(r_path, apex_poly, portal_left, left_poly);
				apex_point = portal_left;
				p = left_poly;
				right_poly = p;
				apex_poly = p;
				portal_right = apex_point;
				portal_left = apex_point;
				r_path.push_back(apex_point);
			}
		}

		if (p == p_begin_poly) {
			break;
		}
		p = p->prev_edge >= 0 ? p->edges[p->prev_edge].link : nullptr;
	}

	// A path always has its two ends, also when they meet at one point (on
	// the edge or corner that the start and end polygons share).
	if (r_path.size() == 1 || r_path[r_path.size() - 1] != p_begin_point) {
		r_path.push_back(p_begin_point);
	}
	r_path.invert();
}

// Lets a straight leg follow the ground. It cuts the edges between the two polygons with the plane
// that holds the leg and the up vector, and adds each crossing, so a leg over a ridge gets a point
// on the ridge. The corner itself is left to the caller, which adds it after this call.
void Navigation::_clip_path(Vector<Vector3> &r_path, Polygon *p_from_poly, const Vector3 &p_to_point, Polygon *p_to_poly) {
	Vector3 from = r_path[r_path.size() - 1];
	if (from.distance_to(p_to_point) < NAVIGATION_CLOSE) {
		return;
	}
	Plane cut_plane;
	cut_plane.normal = (from - p_to_point).cross(up);
	// A leg parallel to the up vector spans no such plane.
	if (cut_plane.normal == Vector3()) {
		return;
	}
	cut_plane.normal.normalize();
	cut_plane.d = cut_plane.normal.dot(from);

	// Each step goes one polygon back along the search's links; more steps
	// than there are polygons means the links loop.
	const int limit = _polygon_total();
	int steps = 0;
	while (p_from_poly != p_to_poly) {
		if (steps++ > limit || p_from_poly->prev_edge < 0) {
			REPORT_ERROR("Navigation path clipping left the search's chain of polygons; the path keeps the points found so far.");
			return;
		}
		const int pe = p_from_poly->prev_edge;
		const Vector3 a = _get_vertex(p_from_poly->edges[pe].point);
		const Vector3 b = _get_vertex(p_from_poly->edges[(pe + 1) % p_from_poly->edges.size()].point);

		Polygon *from_poly = p_from_poly->edges[pe].link;
		p_from_poly = from_poly;
		FAIL_IF(!from_poly);

		Vector3 inters;
		if (a.distance_to(b) > NAVIGATION_CLOSE && cut_plane.intersects_segment(a, b, &inters)) {
			// Crossings at either end of the leg would only repeat a point: the last one is in the
			// path already and p_to_point follows.
			if (inters.distance_to(p_to_point) > NAVIGATION_CLOSE && inters.distance_to(r_path[r_path.size() - 1]) > NAVIGATION_CLOSE) {
				r_path.push_back(inters);
			}
		}
	}
}

// Gives the hit nearest to p_from when the segment meets a polygon. Without a hit it gives the
// point on a polygon edge that is nearest to the segment, unless p_use_collision asks for hits
// alone. With nothing found the result is the zero vector.
Vector3 Navigation::get_closest_point_to_segment(const Vector3 &p_from, const Vector3 &p_to, bool p_use_collision) {
	bool use_collision = p_use_collision;
	Vector3 closest_point;
	float closest_point_d = NAVIGATION_FAR;

	for (Map<int, NavMesh>::Element *E = navmesh_map.front(); E; E = E->next()) {
		if (!E->get().linked) {
			continue;
		}
		for (List<Polygon>::Element *F = E->get().polygons.front(); F; F = F->next()) {
			const Polygon &p = F->get();
			const int es = p.edges.size();
			for (int i = 2; i < es; i++) {
				const Face3 f(_get_vertex(p.edges[0].point), _get_vertex(p.edges[i - 1].point), _get_vertex(p.edges[i].point));
				Vector3 inters;
				if (f.intersects_segment(p_from, p_to, &inters)) {
					const float d = inters.distance_to(p_from);
					// The first hit replaces an edge point even if its distance is larger, since
					// the two are measured differently: from p_from for a hit, from the segment
					// for an edge. From then on edges are no longer looked at.
					if (!use_collision) {
						closest_point = inters;
						use_collision = true;
						closest_point_d = d;
					} else if (d < closest_point_d) {
						closest_point = inters;
						closest_point_d = d;
					}
				}
			}
			if (!use_collision) {
				for (int i = 0; i < es; i++) {
					Vector3 a, b;
					Geometry::get_closest_points_between_segments(p_from, p_to, _get_vertex(p.edges[i].point), _get_vertex(p.edges[(i + 1) % es].point), a, b);
					const float d = a.distance_to(b);
					if (d < closest_point_d) {
						closest_point_d = d;
						closest_point = b;
					}
				}
			}
		}
	}
	return closest_point;
}

// Shared by the three closest-point queries. The output values are written only when a polygon was
// found; on equal distances the first one met stays.
bool Navigation::_find_nearest(const Vector3 &p_point, Face3 &r_face, Vector3 &r_point, ObjectID &r_owner_id) const {
	bool found = false;
	float best = NAVIGATION_FAR;
	for (const Map<int, NavMesh>::Element *E = navmesh_map.front(); E; E = E->next()) {
		if (!E->get().linked) {
			continue;
		}
		for (const List<Polygon>::Element *F = E->get().polygons.front(); F; F = F->next()) {
			const Polygon &p = F->get();
			for (int i = 2; i < p.edges.size(); i++) {
				const Face3 f(_get_vertex(p.edges[0].point), _get_vertex(p.edges[i - 1].point), _get_vertex(p.edges[i].point));
				const Vector3 c = f.get_closest_point_to(p_point);
				const float d = c.distance_to(p_point);
				if (d < best) {
					best = d;
					r_face = f;
					r_point = c;
					r_owner_id = E->get().owner_id;
					found = true;
				}
			}
		}
	}
	return found;
}

Vector3 Navigation::get_closest_point(const Vector3 &p_point) {
	Face3 face;
	Vector3 point;
	ObjectID owner_id = 0;
	return _find_nearest(p_point, face, point, owner_id) ? point : Vector3();
}

Vector3 Navigation::get_closest_point_normal(const Vector3 &p_point) {
	Face3 face;
	Vector3 point;
	ObjectID owner_id = 0;
	// The normal of the clockwise winding, as the polygon's face gives it.
	return _find_nearest(p_point, face, point, owner_id) ? face.get_plane(CLOCKWISE).normal : Vector3();
}

Object *Navigation::get_closest_point_owner(const Vector3 &p_point) {
	Face3 face;
	Vector3 point;
	ObjectID owner_id = 0;
	// A freed owner reads as none.
	return _find_nearest(p_point, face, point, owner_id) && owner_id ? ObjectDB::get_instance(owner_id) : nullptr;
}

int Navigation::get_polygon_count(int p_id) const {
	FAIL_IF_V(!navmesh_map.has(p_id), 0);
	return navmesh_map[p_id].polygons.size();
}

bool Navigation::is_linked(int p_id) const {
	FAIL_IF_V(!navmesh_map.has(p_id), false);
	return navmesh_map[p_id].linked;
}

Vector<bool> Navigation::get_clockwise_flags(int p_id) const {
	Vector<bool> flags;
	FAIL_IF_V(!navmesh_map.has(p_id), flags);
	// Polygons are appended in the order of their index, so flag n belongs to polygon n.
	for (const List<Polygon>::Element *E = navmesh_map[p_id].polygons.front(); E; E = E->next()) {
		flags.push_back(E->get().clockwise);
	}
	return flags;
}

Vector<Navigation::LinkInfo> Navigation::get_links(int p_id) const {
	Vector<LinkInfo> links;
	FAIL_IF_V(!navmesh_map.has(p_id), links);
	for (const List<Polygon>::Element *E = navmesh_map[p_id].polygons.front(); E; E = E->next()) {
		const Polygon &p = E->get();
		for (int i = 0; i < p.edges.size(); i++) {
			const Polygon::Edge &e = p.edges[i];
			// An edge with no neighbour has no link and is left out. The entries hold ids and
			// indices, not pointers into the polygons.
			if (e.link) {
				links.push_back({ p.index, i, e.link->owner->id, e.link->index, e.link_edge });
			}
		}
	}
	return links;
}

void Navigation::_bind_methods() {
	// The trailing arguments are defaults for the last parameters: no owner here, and below an
	// optimized path and a segment query that may fall back to edges.
	ClassDB::bind_method("navmesh_add", &Navigation::navmesh_add, (Object *)nullptr);
	ClassDB::bind_method("navmesh_set_transform", &Navigation::navmesh_set_transform);
	ClassDB::bind_method("navmesh_remove", &Navigation::navmesh_remove);

	ClassDB::bind_method("get_simple_path", &Navigation::get_simple_path, true);
	ClassDB::bind_method("get_closest_point_to_segment", &Navigation::get_closest_point_to_segment, false);
	ClassDB::bind_method("get_closest_point", &Navigation::get_closest_point);
	ClassDB::bind_method("get_closest_point_normal", &Navigation::get_closest_point_normal);
	ClassDB::bind_method("get_closest_point_owner", &Navigation::get_closest_point_owner);

	ClassDB::bind_method("set_up_vector", &Navigation::set_up_vector);
	ClassDB::bind_method("get_up_vector", &Navigation::get_up_vector);

	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "up_vector"), "set_up_vector", "get_up_vector");
}

Navigation::~Navigation() {
	// Links point into the polygons: drop them first.
	edge_links.clear();
	navmesh_map.clear();
}
