/*
 * Finds paths inside a region bounded by segments by searching a graph of corners that see each
 * other. setup builds the point table, the boundary edges and the graph from raw points; _set_data
 * restores the same state from a saved dictionary. The table ends in two extra slots, which
 * find_path fills with the start and end of a query, links to the visible corners, and empties
 * again before it returns. Since a query writes to this shared table, one finder can run only one
 * search at a time.
 */
#include "scene/resources/polygon_path_finder.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/math/finite.h"
#include "core/math/geometry.h"
#include "core/math/math_funcs.h"

#include <cstdio>

// The nearest-boundary search and the least-cost pick start above any
// distance a region has.
static const float PATH_FINDER_FAR = 1e20;
static const float PATH_FINDER_NO_COST = 1e30;

// How far beyond the region's largest corner the inside test's far point
// lies: a fixed margin plus a random share, so the test ray rarely grazes a
// vertex the same way twice.
static const Vector2 PATH_FINDER_OUTSIDE_MARGIN(20.451, 21.193);
static const Vector2 PATH_FINDER_OUTSIDE_SPREAD(10.2039, 12.5412);

static bool path_finder_finite(real_t p_value) {
	return is_finite(p_value);
}

// Scales a 32-bit random number by 2^-32, giving a share between 0 and 1.
static real_t path_finder_random_share() {
	return Math::rand() * (1.0 / 4294967296.0);
}

// Even-odd rule: counts the boundary segments crossed on the way to the far point, and an odd
// count means inside. For a square from (0, 0) to (10, 10), the line from (5, 5) leaves through
// one side, while the line from (-5, -5) enters and leaves, which makes two. Without edges no
// point is inside.
bool PolygonPathFinder::_is_point_inside(const Vector2 &p_point) const {
	int crosses = 0;
	for (Set<Edge>::Element *E = edges.front(); E; E = E->next()) {
		const Edge &e = E->get();
		const Vector2 a = points[e.points[0]].pos;
		const Vector2 b = points[e.points[1]].pos;
		if (Geometry::segment_intersects_segment_2d(a, b, p_point, outside_point, nullptr)) {
			crosses++;
		}
	}
	return crosses & 1;
}

// p_connections is a flat list of index pairs, one per boundary segment: a triangle is 0, 1, 1, 2,
// 2, 0. An odd count is refused before the old region is cleared.
void PolygonPathFinder::setup(const Vector<Vector2> &p_points, const Vector<int> &p_connections) {
	FAIL_IF(p_connections.size() & 1);

	points.clear();
	edges.clear();

	const int point_count = p_points.size();
	// The two extra slots come after the caller's points, so the caller's indices stay valid as
	// table indices.
	FAIL_IF(points.resize(point_count + 2) != OK);
	bounds = Rect2();

	for (int i = 0; i < p_points.size(); i++) {
		Point &p = points.write_proxy[i];
		p.pos = p_points[i];
		p.penalty = 0;

		// Collects the largest x and y separately; the first point starts the maximum afresh, so
		// nothing remains of an earlier region.
		outside_point.x = i == 0 ? p_points[0].x : MAX(p_points[i].x, outside_point.x);
		outside_point.y = i == 0 ? p_points[0].y : MAX(p_points[i].y, outside_point.y);

		if (i == 0) {
			bounds.position = p_points[i];
		} else {
			// Grows the box to the union with the new point: a box holding only (2, 3) that meets
			// (5, 1) gets the position (2, 1) and the size (3, 2).
			const Vector2 begin(MIN(bounds.position.x, p_points[i].x), MIN(bounds.position.y, p_points[i].y));
			const Vector2 end = bounds.position + bounds.size;
			const Vector2 grown(MAX(end.x, p_points[i].x), MAX(end.y, p_points[i].y));
			bounds = Rect2(begin, grown - begin);
		}
	}

	// This has to come before the visibility pass below, whose inside tests aim at this point. A
	// largest corner of (100, 50) puts x between 120.451 and about 130.65, and y between 71.193
	// and about 83.73.
	outside_point.x += PATH_FINDER_OUTSIDE_MARGIN.x + path_finder_random_share() * PATH_FINDER_OUTSIDE_SPREAD.x;
	outside_point.y += PATH_FINDER_OUTSIDE_MARGIN.y + path_finder_random_share() * PATH_FINDER_OUTSIDE_SPREAD.y;

	for (int i = 0; i < p_connections.size(); i += 2) {
		const Edge e(p_connections[i], p_connections[i + 1]);
		// Checked against the caller's count and not the table size, so a segment can't name one
		// of the two borrowed slots.
		FAIL_INDEX(e.points[0], point_count);
		FAIL_INDEX(e.points[1], point_count);
		points.write_proxy[p_connections[i]].connections.insert(p_connections[i + 1]);
		points.write_proxy[p_connections[i + 1]].connections.insert(p_connections[i]);
		edges.insert(e);
	}

	// Every pair that sees each other through the inside joins the graph.
	for (int i = 0; i < point_count; i++) {
		// Starting at i + 1 tests each pair once; the link is then entered on both sides.
		for (int j = i + 1; j < point_count; j++) {
			// Boundary neighbours were linked above. Their midpoint lies on the boundary itself,
			// where the inside test gives no dependable answer.
			if (edges.has(Edge(i, j))) {
				continue;
			}
			const Vector2 from = points[i].pos;
			const Vector2 to = points[j].pos;
			// An unblocked line may still run outside the region, as between the two tips of a U,
			// so the midpoint has to be inside as well.
			if (!_is_point_inside(from * 0.5 + to * 0.5)) {
				continue;
			}
			bool valid = true;
			for (Set<Edge>::Element *E = edges.front(); E; E = E->next()) {
				const Edge &e = E->get();
				// These edges meet the tested line at one of its own ends, and that touch must not
				// count as blocking.
				if (e.points[0] == i || e.points[1] == i || e.points[0] == j || e.points[1] == j) {
					continue;
				}
				if (Geometry::segment_intersects_segment_2d(points[e.points[0]].pos, points[e.points[1]].pos, from, to, nullptr)) {
					valid = false;
					break;
				}
			}
			if (valid) {
				points.write_proxy[i].connections.insert(j);
				points.write_proxy[j].connections.insert(i);
			}
		}
	}
}

// Gives back a point that is already inside, with r_ignore set to a pair of -1 that matches no
// stored edge. Otherwise it gives the nearest boundary point and puts the edge it lies on in
// r_ignore, so that find_path doesn't take that edge for an obstacle.
Vector2 PolygonPathFinder::_move_inside(const Vector2 &p_point, Edge &r_ignore) const {
	r_ignore = Edge(-1, -1);
	if (_is_point_inside(p_point)) {
		return p_point;
	}
	float closest_dist = PATH_FINDER_FAR;
	Vector2 closest_point;
	for (Set<Edge>::Element *E = edges.front(); E; E = E->next()) {
		const Edge &e = E->get();
		const Vector2 seg[2] = { points[e.points[0]].pos, points[e.points[1]].pos };
		const Vector2 closest = Geometry::get_closest_point_to_segment_2d(p_point, seg);
		// Squared distances are enough to find the nearest edge, so the starting limit of 1e20
		// stands for 1e10 units.
		const float d = p_point.distance_squared_to(closest);
		if (d < closest_dist) {
			r_ignore = e;
			closest_dist = d;
			closest_point = closest;
		}
	}
	return closest_point;
}

// Returns the positions from start to end, or an empty list when no route is found. An end outside
// the region is first moved to the boundary, so the path may begin or finish elsewhere than asked.
// A direct line is tried before the graph search.
Vector<Vector2> PolygonPathFinder::find_path(const Vector2 &p_from, const Vector2 &p_to) {
	Vector<Vector2> path;

	Edge ignore_from;
	Edge ignore_to;
	const Vector2 from = _move_inside(p_from, ignore_from);
	const Vector2 to = _move_inside(p_to, ignore_to);

	// A clear straight segment is the answer.
	bool can_see_eachother = true;
	for (Set<Edge>::Element *E = edges.front(); E; E = E->next()) {
		const Edge &e = E->get();
		// The edge an end was moved onto touches the line there and would otherwise block it. For
		// an end that was inside already, the -1 pair skips nothing.
		if (e.points[0] == ignore_from.points[0] && e.points[1] == ignore_from.points[1]) {
			continue;
		}
		if (e.points[0] == ignore_to.points[0] && e.points[1] == ignore_to.points[1]) {
			continue;
		}
		if (Geometry::segment_intersects_segment_2d(points[e.points[0]].pos, points[e.points[1]].pos, from, to, nullptr)) {
			can_see_eachother = false;
			break;
		}
	}
	if (can_see_eachother) {
		path.push_back(from);
		path.push_back(to);
		return path;
	}

	// The two positions join the graph in the borrowed slots.
	const int aidx = points.size() - 2;
	const int bidx = points.size() - 1;
	points.write_proxy[aidx].pos = from;
	points.write_proxy[bidx].pos = to;
	points.write_proxy[aidx].distance = 0;
	points.write_proxy[bidx].distance = 0;
	// A prev of -1 means "not reached yet"; the search relies on it to tell new points from known
	// ones.
	points.write_proxy[aidx].prev = -1;
	points.write_proxy[bidx].prev = -1;
	points.write_proxy[aidx].penalty = 0;
	points.write_proxy[bidx].penalty = 0;

	// The links between corners don't depend on the query, so only the lines of sight to the start
	// and the end are worked out here.
	for (int i = 0; i < points.size() - 2; i++) {
		bool valid_a = true;
		bool valid_b = true;
		points.write_proxy[i].prev = -1;
		points.write_proxy[i].distance = 0;

		if (!_is_point_inside(from * 0.5 + points[i].pos * 0.5)) {
			valid_a = false;
		}
		if (!_is_point_inside(to * 0.5 + points[i].pos * 0.5)) {
			valid_b = false;
		}

		for (Set<Edge>::Element *E = edges.front(); E; E = E->next()) {
			const Edge &e = E->get();
			if (e.points[0] == i || e.points[1] == i) {
				continue;
			}
			const Vector2 a = points[e.points[0]].pos;
			const Vector2 b = points[e.points[1]].pos;
			if (valid_a) {
				// Wider than the test for the direct line: every edge sharing a corner with the
				// ignored one is skipped too. If the start was moved onto edge (2, 3), then (1, 2)
				// and (3, 4) don't block it either.
				if (e.points[0] != ignore_from.points[1] && e.points[1] != ignore_from.points[1] && e.points[1] != ignore_from.points[0] && e.points[0] != ignore_from.points[0]) {
					if (Geometry::segment_intersects_segment_2d(a, b, from, points[i].pos, nullptr)) {
						valid_a = false;
					}
				}
			}
			if (valid_b) {
				if (e.points[0] != ignore_to.points[1] && e.points[1] != ignore_to.points[1] && e.points[1] != ignore_to.points[0] && e.points[0] != ignore_to.points[0]) {
					if (Geometry::segment_intersects_segment_2d(a, b, to, points[i].pos, nullptr)) {
						valid_b = false;
					}
				}
			}
			// Once both lines are blocked, the remaining edges can't change the result.
			if (!valid_a && !valid_b) {
				break;
			}
		}

		if (valid_a) {
			points.write_proxy[i].connections.insert(aidx);
			points.write_proxy[aidx].connections.insert(i);
		}
		if (valid_b) {
			points.write_proxy[i].connections.insert(bidx);
			points.write_proxy[bidx].connections.insert(i);
		}
	}

	// The search: least cost first, ended when the end slot is first reached.
	Set<int> open_list;
	points.write_proxy[aidx].distance = 0;
	// The start is its own predecessor, which marks it as reached and gives the walk back a place
	// to stop. Its distance of 0 can't be undercut.
	points.write_proxy[aidx].prev = aidx;
	// Only corners are linked to the start, so the end slot is always reached through at least one
	// corner.
	for (Set<int>::Element *E = points[aidx].connections.front(); E; E = E->next()) {
		open_list.insert(E->get());
		points.write_proxy[E->get()].distance = from.distance_to(points[E->get()].pos);
		points.write_proxy[E->get()].prev = aidx;
	}

	bool found_route = false;
	while (true) {
		if (open_list.size() == 0) {
			// Straight to the process's output, past the engine's printing.
			fputs("open list empty\n", stdout);
			break;
		}

		float least_cost = PATH_FINDER_NO_COST;
		int least_cost_point = -1;
		for (Set<int>::Element *E = open_list.front(); E; E = E->next()) {
			const Point &p = points[E->get()];
			// The cost is the way travelled, plus the straight line to the end, plus the point's
			// penalty. The penalty affects only the order of expansion and isn't added to the
			// stored distance: with costs of 10 and 11, a penalty of 3 on the first makes it 13,
			// and the second is expanded first.
			float cost = p.distance;
			cost += p.pos.distance_to(to);
			cost += p.penalty;
			if (cost < least_cost) {
				least_cost_point = E->get();
				least_cost = cost;
			}
		}
		// Costs that are not numbers or overflow leave nothing to expand:
		// no route, as with an empty open set.
		if (least_cost_point == -1) {
			break;
		}

		const Point &np = points[least_cost_point];
		// np refers into the table that the loop below writes to, so its values are copied out
		// before the first write.
		const Set<int> connections = np.connections;
		const float np_distance = np.distance;
		const Vector2 np_pos = np.pos;
		for (Set<int>::Element *E = connections.front(); E; E = E->next()) {
			Point &p = points.write_proxy[E->get()];
			const float distance = np_pos.distance_to(p.pos) + np_distance;
			// A known point only takes over a shorter way and isn't put back in the open set. From
			// a point at distance 5, a step of 3 gives 8, which replaces 9 but leaves 7.
			if (p.prev != -1) {
				if (p.distance > distance) {
					p.prev = least_cost_point;
					p.distance = distance;
				}
			} else {
				p.prev = least_cost_point;
				p.distance = distance;
				open_list.insert(E->get());
				if (E->get() == bidx) {
					found_route = true;
					break;
				}
			}
		}
		if (found_route) {
			break;
		}
		// The expanded point keeps its prev, so it can't be inserted again. Each point thus enters
		// the open set at most once, and the loop must end.
		open_list.erase(least_cost_point);
	}

	if (found_route) {
		// The chain of previous points ends at the start slot; a chain
		// longer than the table has met a loop and gives no path.
		int at = bidx;
		path.push_back(points[at].pos);
		int guard = points.size();
		do {
			at = points[at].prev;
			path.push_back(points[at].pos);
		} while (at != aidx && --guard > 0);
		if (at != aidx) {
			path.clear();
		} else {
			// The walk ran from the end to the start. With four corners the slots are 4 and 5, and
			// a route over corner 2 is collected as 5, 2, 4 and returned as 4, 2, 5.
			path.invert();
		}
	}

	// Runs with or without a route. Links left to the borrowed slots would give the next query
	// false lines of sight, and _get_data would save indices that _set_data refuses.
	for (int i = 0; i < points.size() - 2; i++) {
		points.write_proxy[i].connections.erase(aidx);
		points.write_proxy[i].connections.erase(bidx);
		points.write_proxy[i].prev = -1;
		points.write_proxy[i].distance = 0;
	}
	points.write_proxy[aidx].connections.clear();
	points.write_proxy[aidx].prev = -1;
	points.write_proxy[aidx].distance = 0;
	points.write_proxy[bidx].connections.clear();
	points.write_proxy[bidx].prev = -1;
	points.write_proxy[bidx].distance = 0;

	return path;
}

// Restores a region without repeating the visibility pass, because the saved connections already
// hold the whole graph. Penalties are optional; the other four entries are required.
void PolygonPathFinder::_set_data(const Dictionary &p_data) {
	FAIL_IF(!p_data.has("points"));
	FAIL_IF(!p_data.has("connections"));
	FAIL_IF(!p_data.has("segments"));
	FAIL_IF(!p_data.has("bounds"));

	const PoolVector<Vector2> p = p_data["points"];
	const Array c = p_data["connections"];
	FAIL_IF(c.size() != p.size());
	const int pc = p.size();

	// Everything read is checked before anything changes: indices outside
	// the table would send the queries and the search out of it.
	Vector<PoolVector<int>> connections;
	FAIL_IF(connections.resize(pc) != OK);
	for (int i = 0; i < pc; i++) {
		const PoolVector<int> cons = c[i];
		for (int j = 0; j < cons.size(); j++) {
			FAIL_INDEX(cons[j], pc);
		}
		connections.write_proxy[i] = cons;
	}
	PoolVector<float> penalties;
	if (p_data.has("penalties")) {
		penalties = p_data["penalties"];
		for (int i = 0; i < penalties.size(); i++) {
			FAIL_IF(!path_finder_finite(penalties[i]));
		}
	}
	const PoolVector<int> segs = p_data["segments"];
	const int sc = segs.size();
	FAIL_IF(sc & 1);
	for (int i = 0; i < sc; i++) {
		FAIL_INDEX(segs[i], pc);
	}

	points.clear();
	edges.clear();
	FAIL_IF(points.resize(pc + 2) != OK);
	PoolVector<Vector2>::Read pr = p.read();
	for (int i = 0; i < pc; i++) {
		Point &point = points.write_proxy[i];
		point.pos = pr[i];
		// A penalty list whose length differs from the point count is ignored as a whole, and each
		// point gets 0.
		point.penalty = penalties.size() == pc ? penalties[i] : 0;
		for (int j = 0; j < connections[i].size(); j++) {
			point.connections.insert(connections[i][j]);
		}
		outside_point.x = i == 0 ? pr[0].x : MAX(pr[i].x, outside_point.x);
		outside_point.y = i == 0 ? pr[0].y : MAX(pr[i].y, outside_point.y);
	}
	// The far point of the inside test is placed as setup places it.
	outside_point.x += PATH_FINDER_OUTSIDE_MARGIN.x + path_finder_random_share() * PATH_FINDER_OUTSIDE_SPREAD.x;
	outside_point.y += PATH_FINDER_OUTSIDE_MARGIN.y + path_finder_random_share() * PATH_FINDER_OUTSIDE_SPREAD.y;

	for (int i = 0; i < sc; i += 2) {
		edges.insert(Edge(segs[i], segs[i + 1]));
	}
	// The box is taken as saved and not recomputed from the points.
	bounds = p_data["bounds"];
}

// Writes the form that _set_data reads, with the edges flattened to index pairs: (0, 1) and (1, 2)
// become 0, 1, 1, 2. The far point is left out, since loading places a new one.
Dictionary PolygonPathFinder::_get_data() const {
	Dictionary d;
	// A never set-up finder has no slots either: it stores empty arrays.
	const int count = MAX(points.size() - 2, 0);
	PoolVector<Vector2> p;
	PoolVector<int> ind;
	Array connections;
	PoolVector<float> penalties;
	// On a failed allocation the result is an empty dictionary, which _set_data turns down at its
	// first check.
	FAIL_IF_V(p.resize(count) != OK || connections.resize(count) != OK || penalties.resize(count) != OK || ind.resize(edges.size() * 2) != OK, Dictionary());
	{
		// The enclosing block ends the write accesses before the arrays go into the dictionary.
		PoolVector<Vector2>::Write wp = p.write();
		PoolVector<float>::Write pw = penalties.write();
		for (int i = 0; i < count; i++) {
			wp[i] = points[i].pos;
			pw[i] = points[i].penalty;
			PoolVector<int> c;
			FAIL_IF_V(c.resize(points[i].connections.size()) != OK, Dictionary());
			{
				PoolVector<int>::Write cw = c.write();
				int idx = 0;
				for (Set<int>::Element *E = points[i].connections.front(); E; E = E->next()) {
					cw[idx++] = E->get();
				}
			}
			connections[i] = c;
		}
	}
	{
		PoolVector<int>::Write iw = ind.write();
		int idx = 0;
		for (Set<Edge>::Element *E = edges.front(); E; E = E->next()) {
			iw[idx++] = E->get().points[0];
			iw[idx++] = E->get().points[1];
		}
	}

	d["bounds"] = bounds;
	d["points"] = p;
	d["penalties"] = penalties;
	d["connections"] = connections;
	d["segments"] = ind;
	return d;
}

bool PolygonPathFinder::is_point_inside(const Vector2 &p_point) const {
	return _is_point_inside(p_point);
}

// Unlike _move_inside, this gives a boundary point even when p_point lies inside the region.
Vector2 PolygonPathFinder::get_closest_point(const Vector2 &p_point) const {
	// Kept as a double so that "nothing found" compares equal to its start.
	double closest_dist = 1e20;
	Vector2 closest_point;
	for (Set<Edge>::Element *E = edges.front(); E; E = E->next()) {
		const Edge &e = E->get();
		const Vector2 seg[2] = { points[e.points[0]].pos, points[e.points[1]].pos };
		const Vector2 closest = Geometry::get_closest_point_to_segment_2d(p_point, seg);
		const float d = p_point.distance_squared_to(closest);
		if (d < closest_dist) {
			closest_dist = d;
			closest_point = closest;
		}
	}
	// Reached with the starting value when there are no segments; the result is then the zero
	// vector.
	FAIL_IF_V(closest_dist == 1e20, Vector2());
	return closest_point;
}

// The crossings come in the order of the edge set, not sorted by distance from p_from.
Vector<Vector2> PolygonPathFinder::get_intersections(const Vector2 &p_from, const Vector2 &p_to) const {
	Vector<Vector2> inters;
	for (Set<Edge>::Element *E = edges.front(); E; E = E->next()) {
		const Vector2 a = points[E->get().points[0]].pos;
		const Vector2 b = points[E->get().points[1]].pos;
		Vector2 res;
		if (Geometry::segment_intersects_segment_2d(a, b, p_from, p_to, &res)) {
			inters.push_back(res);
		}
	}
	return inters;
}

Rect2 PolygonPathFinder::get_bounds() const {
	return bounds;
}

void PolygonPathFinder::set_point_penalty(int p_point, float p_penalty) {
	// Leaves out the two borrowed slots. On a finder never set up the limit is -2, so every index
	// is refused.
	FAIL_INDEX(p_point, points.size() - 2);
	// A penalty that is not a number would make every cost through the
	// point unusable.
	FAIL_IF(!path_finder_finite(p_penalty));
	points.write_proxy[p_point].penalty = p_penalty;
}

float PolygonPathFinder::get_point_penalty(int p_point) const {
	FAIL_INDEX_V(p_point, points.size() - 2, 0);
	return points[p_point].penalty;
}

void PolygonPathFinder::_bind_methods() {
	ClassDB::bind_method("setup", &PolygonPathFinder::setup);
	ClassDB::bind_method("find_path", &PolygonPathFinder::find_path);
	ClassDB::bind_method("get_intersections", &PolygonPathFinder::get_intersections);
	ClassDB::bind_method("get_closest_point", &PolygonPathFinder::get_closest_point);
	ClassDB::bind_method("is_point_inside", &PolygonPathFinder::is_point_inside);
	ClassDB::bind_method("set_point_penalty", &PolygonPathFinder::set_point_penalty);
	ClassDB::bind_method("get_point_penalty", &PolygonPathFinder::get_point_penalty);

	ClassDB::bind_method("get_bounds", &PolygonPathFinder::get_bounds);
	ClassDB::bind_method("_set_data", &PolygonPathFinder::_set_data);
	ClassDB::bind_method("_get_data", &PolygonPathFinder::_get_data);

	// The whole region is stored through this one property, which stays out of the editor's
	// inspector.
	ADD_PROPERTY(PropertyInfo(Variant::DICTIONARY, "data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "_set_data", "_get_data");
}
