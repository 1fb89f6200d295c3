/*
 * Keeps a graph of convex-style polygon fans joined at shared edges and answers path and
 * closest-point queries on it. A registration is stored in navpoly_map, then _navpoly_link turns
 * its resource into polygons with vertices snapped to the grid and hands them to edge_links. A
 * path query finds the polygons of its two points, runs the search, follows prev_edge back from
 * the end and shapes that chain into points, either by the funnel or by edge midpoints. Polygons
 * must leave edge_links before they are destroyed, because the links hold their addresses.
 */
#include "scene/2d/navigation_2d.h"

#include "core/class_db.h"
#include "core/math/finite.h"
#include "core/object_db.h"
#include "core/math/geometry.h"
#include "scene/resources/navigation_search.h"

// The fewest vertices that enclose any area.
static const int NAVIGATION_POLYGON_MIN_VERTICES = 3;

// The distance the queries start from: larger than any distance in a level.
static const float NAVIGATION_FAR = 1e20;

// Points closer than this (squared) are one point of a path.
static const double NAVIGATION_CLOSE = 0.00001;

// The funnel steps back to an earlier polygon when a corner turns; each
// polygon of the chain is passed a few times at most. A walk this many times
// longer than the chain is going round in circles.
static const int NAVIGATION_FUNNEL_STEPS_PER_POLYGON = 4;

static bool navigation_point_finite(const Vector2 &p_point) {
	return is_finite(p_point);
}

static bool navigation_transform_finite(const Transform2D &p_xform) {
	return is_finite(p_xform);
}

// floor(p_value) as an int32, saturating: vertices far off the grid still
// get a key of their own side instead of an undefined conversion.
static int32_t navigation_cell(real_t p_value) {
	// Floor comes before the conversion so that cells stay the same size on both sides of zero:
	// -0.5 goes to cell -1, while truncation alone would put it in cell 0 together with 0.5.
	return Math::truncate_to_int(Math::floor((double)p_value));
}

// The locating pass's inside test: the three crosses compared as "above 0",
// so a point on an edge of a triangle that winds one way fails it and one
// on an edge of a triangle that winds the other way passes. A point on the
// diagonal of a square's fan is then found by the nearest-edge pass instead.
static bool navigation_in_triangle(const Vector2 &p_s, const Vector2 &p_a, const Vector2 &p_b, const Vector2 &p_c) {
	// Without area every cross below is 0 for any point on the triangle's
	// line (or anywhere, for one point): such a triangle holds nothing.
	if ((p_b - p_a).cross(p_c - p_a) == 0) {
		return false;
	}
	const Vector2 u = p_a - p_s;
	const Vector2 v = p_b - p_s;
	const Vector2 w = p_c - p_s;
	const bool uv = u.cross(v) > 0;
	const bool vw = v.cross(w) > 0;
	const bool wu = w.cross(u) > 0;
	// Equal signs mean the point is on the same side of all three edges, whichever way the
	// triangle winds.
	return uv == vw && vw == wu;
}

// Twice the signed area of the triangle a, b, c; the sign tells on which side of the line a-b the
// point c lies, and 0 means all three are in line. For a (0, 0), b (1, 0), c (0, 1) it gives 0 *
// -1 - 1 * -1 = 1; swapping a and b gives -1.
static real_t navigation_side(const Vector2 &p_a, const Vector2 &p_b, const Vector2 &p_c) {
	return (p_a.x - p_c.x) * (p_b.y - p_c.y) - (p_b.x - p_c.x) * (p_a.y - p_c.y);
}

// The struct and the key share storage, so x and y together make up the key that operator<
// compares. With a cell size of 1, (2.7, -0.3) becomes the cell (2, -1).
Navigation2D::PointKey Navigation2D::_get_point(const Vector2 &p_pos) const {
	PointKey p;
	p.key = 0;
	p.x = navigation_cell(p_pos.x / cell_size);
	p.y = navigation_cell(p_pos.y / cell_size);
	return p;
}

// Gives the corner of the cell, not the position that was quantised: (2.7, -0.3) comes back as (2,
// -1). The queries work on these snapped vertices, so neighbours meet exactly at a shared edge.
Vector2 Navigation2D::_get_vertex(const PointKey &p_point) const {
	return Vector2(p_point.x, p_point.y) * cell_size;
}

// Builds the polygons of a registration from its resource and links them. The registration must
// exist and not be linked yet. A resource without vertices leaves it registered but unlinked, and
// the queries pass over it.
void Navigation2D::_navpoly_link(int p_id) {
	FAIL_IF(!navpoly_map.has(p_id));
	NavMesh &nm = navpoly_map[p_id];
	FAIL_IF(nm.linked);

	const PoolVector<Vector2> vertices = nm.navigation_polygon->get_vertices();
	const int len = vertices.size();
	if (len == 0) {
		return;
	}
	PoolVector<Vector2>::Read r = vertices.read();

	for (int i = 0; i < nm.navigation_polygon->get_polygon_count(); i++) {
		const Vector<int> poly = nm.navigation_polygon->get_polygon(i);
		const int plen = poly.size();
		// A stored polygon of fewer vertices encloses nothing a path could
		// cross; its edges would only link things that do not touch.
		CONTINUE_IF(plen < NAVIGATION_POLYGON_MIN_VERTICES);

		Polygon p;
		p.owner = &nm;
		FAIL_IF(p.edges.resize(plen) != OK);

		bool valid = true;
		real_t sum = 0;
		for (int j = 0; j < plen; j++) {
			const int idx = poly[j];
			const int next_idx = poly[(j + 1) % plen];
			// One bad index or one vertex that is not finite drops the whole polygon; the others
			// of the resource are still linked.
			if (idx < 0 || idx >= len || next_idx < 0 || next_idx >= len) {
				valid = false;
				break;
			}
			const Vector2 ep = nm.transform.xform(r[idx]);
			const Vector2 epn = nm.transform.xform(r[next_idx]);
			if (!is_finite(ep)) {
				valid = false;
				break;
			}
			Polygon::Edge e;
			e.point = _get_point(ep);
			p.edges.write_proxy[j] = e;
			// Shoelace sum over the transformed vertices before snapping; its sign gives the
			// winding. The square (0, 0), (1, 0), (1, 1), (0, 1) sums to 0 + 0 - 2 + 0 = -2 and is
			// not clockwise here; in reverse order it sums to 2. The funnel needs this to tell
			// left from right.
			sum += (epn.x - ep.x) * (epn.y + ep.y);
		}
		CONTINUE_IF(!valid);

		p.clockwise = sum > 0;
		// The index is the place in this list, not in the resource: a skipped polygon takes no
		// number.
		p.index = nm.polygons.size();
		nm.polygons.push_back(p);
		// Link the element in the list, not the local p: edge_links keeps the address, and p is
		// gone after this pass.
		edge_links.link(&nm.polygons.back()->get());
	}

	nm.linked = true;
}

void Navigation2D::_navpoly_unlink(int p_id) {
	FAIL_IF(!navpoly_map.has(p_id));
	NavMesh &nm = navpoly_map[p_id];
	FAIL_IF(!nm.linked);

	// Each polygon is taken out of the links while it still exists; clearing the list first would
	// leave links to destroyed elements.
	for (List<Polygon>::Element *E = nm.polygons.front(); E; E = E->next()) {
		edge_links.unlink(&E->get());
	}

	nm.polygons.clear();
	nm.linked = false;
}

int Navigation2D::navpoly_add(const Ref<NavigationPolygon> &p_mesh, const Transform2D &p_xform, Object *p_owner) {
	FAIL_IF_V(p_mesh.is_null(), -1);
	FAIL_IF_V(!navigation_transform_finite(p_xform), -1);

	NavMesh nm;
	nm.linked = false;
	nm.navigation_polygon = p_mesh;
	nm.transform = p_xform;
	nm.owner_id = p_owner ? p_owner->get_instance_id() : 0;

	// Ids count up from 1 and a removed id is not given out again, so -1 is free to mean a
	// refusal.
	const int id = next_id++;
	nm.id = id;
	// Stored before linking, because _navpoly_link looks the registration up by id and its
	// polygons keep a pointer to the entry in the map.
	navpoly_map[id] = nm;
	_navpoly_link(id);
	return id;
}

void Navigation2D::navpoly_set_transform(int p_id, const Transform2D &p_xform) {
	FAIL_IF(!navpoly_map.has(p_id));
	FAIL_IF(!navigation_transform_finite(p_xform));
	NavMesh &nm = navpoly_map[p_id];
	if (nm.transform == p_xform) {
		return;
	}
	// Shared edges are matched by snapped positions, which depend on the transform, so a move
	// drops all the polygons and builds them again. The early return above spares that work when
	// nothing moved.
	_navpoly_unlink(p_id);
	nm.transform = p_xform;
	_navpoly_link(p_id);
}

void Navigation2D::navpoly_remove(int p_id) {
	FAIL_IF(!navpoly_map.has(p_id));
	// Before the erase, which destroys the polygons that the links point to.
	_navpoly_unlink(p_id);
	navpoly_map.erase(p_id);
}

Navigation2D::Polygon *Navigation2D::_locate(const Vector2 &p_point, Vector2 &r_point) const {
	for (const Map<int, NavMesh>::Element *E = navpoly_map.front(); E; E = E->next()) {
		if (!E->get().linked) {
			continue;
		}
		for (const List<Polygon>::Element *F = E->get().polygons.front(); F; F = F->next()) {
			const Polygon &p = F->get();
			// A fan around vertex 0: four vertices give the triangles 0-1-2 and 0-2-3.
			for (int i = 2; i < p.edges.size(); i++) {
				if (navigation_in_triangle(p_point, _get_vertex(p.edges[0].point), _get_vertex(p.edges[i - 1].point), _get_vertex(p.edges[i].point))) {
					r_point = p_point;
					return const_cast<Polygon *>(&p);
				}
			}
		}
	}

	// Reached only when no triangle holds the point. Squared distances are enough to rank the
	// edges, and the strict comparison keeps the first of equally near ones. With nothing linked,
	// r_point is left as the caller set it.
	Polygon *found = nullptr;
	float closest = NAVIGATION_FAR;
	for (const Map<int, NavMesh>::Element *E = navpoly_map.front(); E; E = E->next()) {
		if (!E->get().linked) {
			continue;
		}
		for (const List<Polygon>::Element *F = E->get().polygons.front(); F; F = F->next()) {
			const Polygon &p = F->get();
			const int es = p.edges.size();
			for (int i = 0; i < es; i++) {
				Vector2 edge[2] = { _get_vertex(p.edges[i].point), _get_vertex(p.edges[(i + 1) % es].point) };
				const Vector2 spoint = Geometry::get_closest_point_to_segment_2d(p_point, edge);
				const float d = spoint.distance_squared_to(p_point);
				if (d < closest) {
					r_point = spoint;
					closest = d;
					found = const_cast<Polygon *>(&p);
				}
			}
		}
	}
	return found;
}

Vector<Vector2> Navigation2D::get_simple_path(const Vector2 &p_start, const Vector2 &p_end, bool p_optimize) {
	FAIL_IF_V(!navigation_point_finite(p_start) || !navigation_point_finite(p_end), Vector<Vector2>());
	Polygon *begin_poly = nullptr;
	Polygon *end_poly = nullptr;
	Vector2 begin_point;
	Vector2 end_point;
	float begin_d = NAVIGATION_FAR;
	float end_d = NAVIGATION_FAR;

	// 1. Polygons holding the two points; every polygon's scratch reset.
	for (Map<int, NavMesh>::Element *E = navpoly_map.front(); E; E = E->next()) {
		if (!E->get().linked) {
			continue;
		}
		for (List<Polygon>::Element *F = E->get().polygons.front(); F; F = F->next()) {
			Polygon &p = F->get();
			// A distance of 0 marks a point as placed. Once both are placed the triangle tests
			// stop, but the walk goes on, because the scratch below has to be reset in every
			// linked polygon.
			if (begin_d || end_d) {
				for (int i = 2; i < p.edges.size(); i++) {
					const Vector2 a = _get_vertex(p.edges[0].point);
					const Vector2 b = _get_vertex(p.edges[i - 1].point);
					const Vector2 c = _get_vertex(p.edges[i].point);
					if (begin_d > 0 && navigation_in_triangle(p_start, a, b, c)) {
						begin_poly = &p;
						begin_point = p_start;
						begin_d = 0;
						if (end_d == 0) {
							break;
						}
					}
					if (end_d > 0 && navigation_in_triangle(p_end, a, b, c)) {
						end_poly = &p;
						end_point = p_end;
						end_d = 0;
						if (begin_d == 0) {
							break;
						}
					}
				}
			}
			// A prev_edge of -1 means not reached by the search; a value left from an earlier
			// query would be followed as part of this path.
			p.prev_edge = -1;
			p.entry = Vector2();
			p.distance = 0;
			p.open_seq = -1;
			p.open_extra = false;
		}
	}

	// 2. Else the polygons with the nearest edges.
	if (begin_d || end_d) {
		for (Map<int, NavMesh>::Element *E = navpoly_map.front(); E; E = E->next()) {
			if (!E->get().linked) {
				continue;
			}
			for (List<Polygon>::Element *F = E->get().polygons.front(); F; F = F->next()) {
				Polygon &p = F->get();
				const int es = p.edges.size();
				for (int i = 0; i < es; i++) {
					Vector2 edge[2] = { _get_vertex(p.edges[i].point), _get_vertex(p.edges[(i + 1) % es].point) };
					// Start and end are handled apart: a point already placed inside a triangle
					// keeps its polygon, and only the other one is moved to the nearest edge.
					if (begin_d > 0) {
						const Vector2 spoint = Geometry::get_closest_point_to_segment_2d(p_start, edge);
						const float d = spoint.distance_to(p_start);
						if (d < begin_d) {
							begin_poly = &p;
							begin_point = spoint;
							begin_d = d;
						}
					}
					if (end_d > 0) {
						const Vector2 spoint = Geometry::get_closest_point_to_segment_2d(p_end, edge);
						const float d = spoint.distance_to(p_end);
						if (d < end_d) {
							end_poly = &p;
							end_point = spoint;
							end_d = d;
						}
					}
				}
			}
		}
	}

	if (!begin_poly || !end_poly) {
		return Vector<Vector2>();
	}
	// Both points in one polygon need no search: the path is the straight line between them.
	if (begin_poly == end_poly) {
		Vector<Vector2> path;
		path.push_back(begin_point);
		path.push_back(end_point);
		return path;
	}

	// 3. The search: from the start polygon across shared edges until the
	// end polygon is first reached.
	NavigationSearch<Polygon, Vector2, false> search;
	const auto corner = [this](const Polygon *p_poly, int p_edge) { return _get_vertex(p_poly->edges[p_edge].point); };
	const auto closest = [](const Vector2 &p_point, const Vector2 &p_a, const Vector2 &p_b) {
		const Vector2 edge[2] = { p_a, p_b };
		return Geometry::get_closest_point_to_segment_2d(p_point, edge);
	};
	if (!search.run(begin_poly, end_poly, p_start, corner, closest)) {
		return Vector<Vector2>();
	}

	// 4. The chain back from the end; a chain longer than the polygons there
	// are has run into a loop.
	int polygon_total = 0;
	for (const Map<int, NavMesh>::Element *E = navpoly_map.front(); E; E = E->next()) {
		polygon_total += E->get().polygons.size();
	}
	int chain_length = 1;
	for (Polygon *p = end_poly; p != begin_poly;) {
		// Tested before the link is followed. The funnel and the midpoint loop below walk the same
		// chain without these tests, so they rely on this pass having reached the start polygon.
		if (p->prev_edge < 0 || !p->edges[p->prev_edge].link || chain_length > polygon_total) {
			REPORT_ERROR("Navigation path chain does not lead back to its start polygon; no path.");
			return Vector<Vector2>();
		}
		p = p->edges[p->prev_edge].link;
		chain_length++;
	}

	Vector<Vector2> path;
	if (p_optimize) {
		if (!_funnel(begin_poly, end_poly, begin_point, end_point, path)) {
			return Vector<Vector2>();
		}
	} else {
		for (Polygon *p = end_poly; p != begin_poly;) {
			const int prev = p->prev_edge;
			const int prev_n = (prev + 1) % p->edges.size();
			// Without the funnel the path goes through the middle of each crossed edge: one from
			// (2, 0) to (2, 4) adds (2, 2). The points are collected from the end towards the
			// start.
			const Vector2 point = (_get_vertex(p->edges[prev].point) + _get_vertex(p->edges[prev_n].point)) * 0.5;
			path.push_back(point);
			p = p->edges[prev].link;
		}
	}

	// 5. Start and end points close the path; close points merge.
	if (!path.empty() && path[path.size() - 1].distance_squared_to(begin_point) <= NAVIGATION_CLOSE) {
		path.write_proxy[path.size() - 1] = begin_point;
	} else {
		path.push_back(begin_point);
	}
	path.invert();
	// With only the start point in the path the end is added even when the two are close, so a
	// path that is found has at least two points.
	if (path.size() <= 1 || path[path.size() - 1].distance_squared_to(end_point) > NAVIGATION_CLOSE) {
		path.push_back(end_point);
	} else {
		path.write_proxy[path.size() - 1] = end_point;
	}
	return path;
}

// Pulls the path tight, from the end polygon back to the start. The apex is the last fixed corner,
// and portal_left and portal_right bound the directions still open from it. Each crossed edge
// narrows them; when one side passes over the other, the corner in the way becomes the new apex.
// Only corners are added to r_path, in reverse order; the caller adds both end points.
bool Navigation2D::_funnel(Polygon *p_begin_poly, Polygon *p_end_poly, const Vector2 &p_begin_point, const Vector2 &p_end_point, Vector<Vector2> &r_path) const {
	int chain_length = 1;
	for (Polygon *p = p_end_poly; p != p_begin_poly; p = p->edges[p->prev_edge].link) {
		chain_length++;
	}
	// Computed in 64 bits so that a long chain cannot overflow the product.
	const int64_t step_limit = int64_t(chain_length) * NAVIGATION_FUNNEL_STEPS_PER_POLYGON;
	int64_t steps = 0;

	Vector2 apex_point = p_end_point;
	Vector2 portal_left = apex_point;
	Vector2 portal_right = apex_point;
	Polygon *left_poly = p_end_poly;
	Polygon *right_poly = p_end_poly;
	Polygon *p = p_end_poly;

	while (p) {
		if (++steps > step_limit) {
			REPORT_ERROR("Navigation path funnel went past " + itos(NAVIGATION_FUNNEL_STEPS_PER_POLYGON) + " times its polygon chain; no path.");
			return false;
		}
		Vector2 left;
		Vector2 right;
		if (p == p_begin_poly) {
			// In the start polygon the portal shrinks to the start point, which makes the last
			// step test the straight line to it.
			left = p_begin_point;
			right = p_begin_point;
		} else {
			const int prev = p->prev_edge;
			const int prev_n = (prev + 1) % p->edges.size();
			left = _get_vertex(p->edges[prev].point);
			right = _get_vertex(p->edges[prev_n].point);
			// The ends of an edge follow the winding, so a clockwise polygon lists them the other
			// way round; swapped, left and right mean the same along the whole chain.
			if (p->clockwise) {
				SWAP(left, right);
			}
		}

		bool skip = false;
		if (navigation_side(apex_point, portal_left, left) >= 0) {
			// The side may move in while it still lies on the apex, where the funnel has no width
			// yet, or while the new left point does not pass the right side.
			if (portal_left.distance_squared_to(apex_point) < NAVIGATION_CLOSE || navigation_side(apex_point, left, portal_right) > 0) {
				left_poly = p;
				portal_left = left;
			} else {
				// The left side has crossed the right one, so the path must bend at the right
				// corner. The walk goes back to the polygon that set this corner and opens a new
				// funnel there, with both sides on the apex.
				apex_point = portal_right;
				p = right_poly;
				left_poly = p;
				portal_left = apex_point;
				if (r_path.empty() || r_path[r_path.size() - 1].distance_to(apex_point) > NAVIGATION_CLOSE) {
					r_path.push_back(apex_point);
				}
				// The right point of this step belongs to the polygon the walk has just left, so
				// it must not be tested against the new apex.
				skip = true;
			}
		}

		// The mirror of the left side, with the signs turned round; here the path bends at the
		// left corner.
		if (!skip && navigation_side(apex_point, portal_right, right) <= 0) {
			if (portal_right.distance_squared_to(apex_point) < NAVIGATION_CLOSE || navigation_side(apex_point, right, portal_left) < 0) {
				right_poly = p;
				portal_right = right;
			} else {
				apex_point = portal_left;
				p = left_poly;
				right_poly = p;
				portal_right = apex_point;
				if (r_path.empty() || r_path[r_path.size() - 1].distance_to(apex_point) > NAVIGATION_CLOSE) {
					r_path.push_back(apex_point);
				}
			}
		}

		if (p == p_begin_poly) {
			break;
		}
		// After a bend p is the polygon that set the corner, so the walk resumes with the one
		// after it.
		p = p->prev_edge >= 0 ? p->edges[p->prev_edge].link : nullptr;
	}
	return true;
}

Vector2 Navigation2D::get_closest_point(const Vector2 &p_point) {
	FAIL_IF_V(!navigation_point_finite(p_point), Vector2());
	// With nothing linked _locate leaves this untouched, and the caller gets a default Vector2.
	Vector2 point;
	_locate(p_point, point);
	return point;
}

Object *Navigation2D::get_closest_point_owner(const Vector2 &p_point) {
	FAIL_IF_V(!navigation_point_finite(p_point), nullptr);
	Vector2 point;
	const Polygon *p = _locate(p_point, point);
	// An owner id of 0 stands for a registration made without an owner and gives null, as does an
	// empty space.
	return p && p->owner->owner_id ? ObjectDB::get_instance(p->owner->owner_id) : nullptr;
}

int Navigation2D::get_polygon_count(int p_id) const {
	FAIL_IF_V(!navpoly_map.has(p_id), 0);
	return navpoly_map[p_id].polygons.size();
}

Vector<Navigation2D::LinkInfo> Navigation2D::get_links(int p_id) const {
	Vector<LinkInfo> links;
	FAIL_IF_V(!navpoly_map.has(p_id), links);
	for (const List<Polygon>::Element *E = navpoly_map[p_id].polygons.front(); E; E = E->next()) {
		const Polygon &p = E->get();
		for (int i = 0; i < p.edges.size(); i++) {
			const Polygon::Edge &e = p.edges[i];
			// Edges without a neighbour are left out, so the result can be empty even for a
			// registration that has polygons.
			if (e.link) {
				links.push_back({ p.index, i, e.link->owner->id, e.link->index, e.link_edge });
			}
		}
	}
	return links;
}

void Navigation2D::_bind_methods() {
	// The trailing value is the default of the last argument for script calls, matching the
	// default in the declaration.
	ClassDB::bind_method("navpoly_add", &Navigation2D::navpoly_add, (Object *)nullptr);
	ClassDB::bind_method("navpoly_set_transform", &Navigation2D::navpoly_set_transform);
	ClassDB::bind_method("navpoly_remove", &Navigation2D::navpoly_remove);

	ClassDB::bind_method("get_simple_path", &Navigation2D::get_simple_path, true);
	ClassDB::bind_method("get_closest_point", &Navigation2D::get_closest_point);
	ClassDB::bind_method("get_closest_point_owner", &Navigation2D::get_closest_point_owner);
}

Navigation2D::~Navigation2D() {
	// Links point into the polygons: drop them first.
	edge_links.clear();
	navpoly_map.clear();
}
