/*
 * Builds a graph of points and answers path queries on it with A*. Three records have to agree
 * after each edit: the map that owns the points, the neighbour sets kept at both ends of a
 * connection, and the set of segments. A path query checks its ids, lets _solve leave prev_point
 * links in the points, and has _walk_path turn those links into a list before another search
 * overwrites them. Because the search state lives in the points themselves, only one search can
 * run at a time, and in_search guards the calls that would break it.
 */
#include "core/math/a_star.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/math/geometry.h"
#include "core/math/math_funcs.h"
#include "core/script_language.h"

#include <limits>

int AStar::get_available_point_id() const {
	// An empty map has no last element to read, so numbering starts at 1 here, although 0 is also
	// a valid id.
	if (points.empty()) {
		return 1;
	}
	// The largest id plus one; past the largest int there is none to give.
	int64_t last = points.back()->key();
	FAIL_IF_V(last == INT32_MAX, -1);
	// Gaps are not filled: with the ids 0 and 5 the answer is 6.
	return int(last + 1);
}

void AStar::add_point(int64_t p_id, const Vector3 &p_pos, real_t p_weight_scale) {
	FAIL_IF(p_id < 0);
	if (p_id > INT32_MAX) {
		// The paths and connections give ids as ints, and the cost hooks take them.
		REPORT_ERROR("The point id " + itos(p_id) + " is refused: ids run from 0 to 2147483647.");
		return;
	}
	// With the default costs, a scale of at least 1 means no path is cheaper than the straight
	// line to its end. The estimate therefore never exceeds the true remaining cost, which A*
	// needs to find the cheapest path.
	FAIL_IF(p_weight_scale < 1);
	// Not below 1 and yet no scale: a NaN would make every cost through the
	// point NaN, and the search's choices among them arbitrary.
	FAIL_IF(Math::is_nan(p_weight_scale));

	Map<int64_t, Point *>::Element *E = points.find(p_id);
	if (!E) {
		Point *pt = memnew(Point);
		pt->id = p_id;
		pt->pos = p_pos;
		pt->weight_scale = p_weight_scale;
		points[p_id] = pt;
	} else {
		// An existing id is updated in place, so its connections and its enabled flag survive.
		E->get()->pos = p_pos;
		E->get()->weight_scale = p_weight_scale;
	}
}

Vector3 AStar::get_point_position(int64_t p_id) const {
	// The const lookup in the map is fatal for an absent key; this check turns a bad id into a
	// reported error and a default result.
	FAIL_IF_V(!points.has(p_id), Vector3());
	return points[p_id]->pos;
}

void AStar::set_point_position(int64_t p_id, const Vector3 &p_pos) {
	// The non-const lookup would insert a null pointer for an unknown id, and the next walk over
	// the points would follow it.
	FAIL_IF(!points.has(p_id));
	points[p_id]->pos = p_pos;
}

real_t AStar::get_point_weight_scale(int64_t p_id) const {
	FAIL_IF_V(!points.has(p_id), 0);
	return points[p_id]->weight_scale;
}

void AStar::set_point_weight_scale(int64_t p_id, real_t p_weight_scale) {
	FAIL_IF(!points.has(p_id));
	FAIL_IF(p_weight_scale < 1);
	FAIL_IF(Math::is_nan(p_weight_scale));
	points[p_id]->weight_scale = p_weight_scale;
}

void AStar::remove_point(int64_t p_id) {
	FAIL_IF(in_search);
	FAIL_IF(!points.has(p_id));
	Point *p = points[p_id];

	// Every point that leads to this one, also one way, forgets it, and so
	// does every point it leads to; each pair's segment goes.
	for (Set<Point *>::Element *E = p->neighbours.front(); E; E = E->next()) {
		E->get()->leading_in.erase(p);
		// Segments compare by their two ids alone, so one built without point pointers finds the
		// stored record, in whichever order the ids are given.
		segments.erase(Segment(p_id, E->get()->id));
	}
	for (Set<Point *>::Element *E = p->leading_in.front(); E; E = E->next()) {
		E->get()->neighbours.erase(p);
		// For a two-way pair the loop above has already erased this segment; here it matters for
		// points that only lead in.
		segments.erase(Segment(p_id, E->get()->id));
	}
	// The point may go only now: both loops walk sets that live inside it.
	memdelete(p);
	points.erase(p_id);
}

void AStar::connect_points(int64_t p_id, int64_t p_with_id, bool bidirectional) {
	FAIL_IF(in_search);
	FAIL_IF(!points.has(p_id));
	FAIL_IF(!points.has(p_with_id));
	// A point is never its own neighbour, which lets remove_point edit the neighbours' sets while
	// it walks the point's own.
	FAIL_IF(p_id == p_with_id);

	Point *a = points[p_id];
	Point *b = points[p_with_id];
	a->neighbours.insert(b);
	b->leading_in.insert(a);
	// A one-way call adds its direction and leaves an existing opposite one alone, so two one-way
	// calls make a two-way connection with a single segment.
	if (bidirectional) {
		b->neighbours.insert(a);
		a->leading_in.insert(b);
	}

	Segment s(p_id, p_with_id);
	// The constructor put the smaller id in from, so the pointers must follow it: connecting 7
	// with 3 gives from 3 and to 7, and from_point is then b.
	if (s.from == p_id) {
		s.from_point = a;
		s.to_point = b;
	} else {
		s.from_point = b;
		s.to_point = a;
	}
	segments.insert(s);
}

void AStar::disconnect_points(int64_t p_id, int64_t p_with_id) {
	FAIL_IF(in_search);
	Segment s(p_id, p_with_id);
	// A stored segment also proves that both points exist, since remove_point erases the segments
	// of the point it frees. The lookups below therefore need no check of their own.
	FAIL_IF(!segments.has(s));
	segments.erase(s);

	Point *a = points[p_id];
	Point *b = points[p_with_id];
	// Both directions go, whichever way the pair was connected; erasing a direction that was never
	// there changes nothing.
	a->neighbours.erase(b);
	b->leading_in.erase(a);
	b->neighbours.erase(a);
	a->leading_in.erase(b);
}

bool AStar::has_point(int64_t p_id) const {
	return points.has(p_id);
}

Array AStar::get_points() {
	Array point_list;
	for (const Map<int64_t, Point *>::Element *E = points.front(); E; E = E->next()) {
		point_list.push_back(E->key());
	}
	return point_list;
}

PoolVector<int> AStar::get_point_connections(int64_t p_id) {
	FAIL_IF_V(!points.has(p_id), PoolVector<int>());
	PoolVector<int> point_list;
	Point *p = points[p_id];
	// Only outgoing connections are listed: a point that leads here one way is left out.
	for (Set<Point *>::Element *E = p->neighbours.front(); E; E = E->next()) {
		point_list.push_back(int(E->get()->id));
	}
	return point_list;
}

bool AStar::are_points_connected(int64_t p_id, int64_t p_with_id) const {
	Segment s(p_id, p_with_id);
	// Direction is not considered: after a one-way connection from 1 to 2, asking for 2 and 1 is
	// also true.
	return segments.has(s);
}

void AStar::clear() {
	FAIL_IF(in_search);
	for (const Map<int64_t, Point *>::Element *E = points.front(); E; E = E->next()) {
		// The map holds bare pointers, so the points must be freed before it is emptied. The
		// neighbour sets and segments own nothing.
		memdelete(E->get());
	}
	segments.clear();
	points.clear();
}

int AStar::get_closest_point(const Vector3 &p_point) const {
	int closest_id = -1;
	real_t closest_dist = 1e20;
	for (const Map<int64_t, Point *>::Element *E = points.front(); E; E = E->next()) {
		real_t d = p_point.distance_squared_to(E->get()->pos);
		// The first point is taken whatever its distance, so -1 means an empty graph. On a tie the
		// smaller id stays, as the map is walked in ascending order. Disabled points count too.
		if (closest_id < 0 || d < closest_dist) {
			closest_dist = d;
			closest_id = int(E->key());
		}
	}
	return closest_id;
}

Vector3 AStar::get_closest_position_in_segment(const Vector3 &p_point) const {
	real_t closest_dist = 1e20;
	bool found = false;
	Vector3 closest_point;
	for (const Set<Segment>::Element *E = segments.front(); E; E = E->next()) {
		Vector3 segment[2] = {
			E->get().from_point->pos,
			E->get().to_point->pos,
		};
		Vector3 p = Geometry::get_closest_point_to_segment(p_point, segment);
		real_t d = p_point.distance_squared_to(p);
		if (!found || d < closest_dist) {
			closest_point = p;
			closest_dist = d;
			found = true;
		}
	}
	// Without segments this is a default-constructed vector, which the caller can't tell from a
	// real position.
	return closest_point;
}

bool AStar::_solve(Point *begin_point, Point *end_point) {
	// A new number makes the last_pass of each point stale at once, so nothing has to be reset
	// between searches.
	pass++;
	// Only the end is tested: a disabled begin point can still start a path.
	if (!end_point->enabled) {
		return false;
	}

	bool found_route = false;
	SelfList<Point>::List open_list;
	in_search = true;

	for (Set<Point *>::Element *E = begin_point->neighbours.front(); E; E = E->next()) {
		Point *n = E->get();
		if (!n->enabled) {
			continue;
		}
		n->prev_point = begin_point;
		// The step is scaled by the weight of the point being entered: a distance of 3 into a
		// point of weight 2 costs 6. The begin point's own weight is not part of a path's cost.
		n->distance = _compute_cost(int(begin_point->id), int(n->id)) * n->weight_scale;
		n->last_pass = pass;
		open_list.add(&n->open_link);
	}

	while (true) {
		if (!open_list.first()) {
			// No path found.
			break;
		}
		// Check open list.
		SelfList<Point> *least_cost_point = open_list.first();
		// If no total is below infinity, the first open point stays chosen, so each round still
		// removes one and the loop ends.
		real_t least_cost = std::numeric_limits<real_t>::infinity();

		// TODO: Cache previous results.
		for (SelfList<Point> *E = open_list.first(); E; E = E->next()) {
			Point *p = E->self();
			real_t cost = p->distance;
			cost += _estimate_cost(int(p->id), int(end_point->id));
			if (cost < least_cost) {
				least_cost_point = E;
				least_cost = cost;
			}
		}

		Point *p = least_cost_point->self();
		// The end is accepted when it is the cheapest open point, not when first reached. Say a
		// script prices the direct step at 10 and a detour at 3 plus 4, with an estimate of 4 from
		// the detour point: that point totals 7 and is expanded first, which lowers the end from
		// 10 to 7.
		if (p == end_point) {
			found_route = true;
			break;
		}

		for (Set<Point *>::Element *E = p->neighbours.front(); E; E = E->next()) {
			Point *e = E->get();
			if (!e->enabled) {
				continue;
			}
			real_t distance = _compute_cost(int(p->id), int(e->id)) * e->weight_scale + p->distance;
			// The mark covers points still open and points already expanded. An expanded one can
			// get a cheaper link here, but it is not queued again.
			if (e->last_pass == pass) {
				// Already visited, is this cheaper?
				if (e->distance > distance) {
					e->prev_point = p;
					e->distance = distance;
				}
			} else {
				// Add to open neighbours.
				e->prev_point = p;
				e->distance = distance;
				e->last_pass = pass; // Mark as used.
				open_list.add(&e->open_link);
			}
		}
		// The point keeps its pass mark after leaving the list, so no later neighbour adds it a
		// second time.
		open_list.remove(least_cost_point);
	}

	// Clear the open list.
	while (open_list.first()) {
		// The list is local while the links belong to points that outlive it, so no link may stay
		// in it on return.
		open_list.remove(open_list.first());
	}
	in_search = false;
	return found_route;
}

Vector<AStar::Point *> AStar::_walk_path(Point *p_begin, Point *p_end) const {
	// Costs from a script may be negative, and then the links can form a
	// cycle that never reaches the begin point: a walk longer than the
	// number of points is one.
	Vector<Point *> path;
	Point *p = p_end;
	int steps = 0;
	while (p != p_begin) {
		// A path without repeats takes fewer steps than there are points: with 4 points, at most 3
		// lead back to the begin.
		if (!p || ++steps > points.size()) {
			REPORT_ERROR("The path's links form a cycle (negative costs?); no path is given.");
			return Vector<Point *>();
		}
		path.push_back(p);
		p = p->prev_point;
	}
	path.push_back(p_begin);
	// The links lead from the end backwards, so the points were collected in reverse.
	path.invert();
	return path;
}

float AStar::_estimate_cost(int p_from_id, int p_to_id) {
	// A script's method replaces the straight-line distance. An estimate above the true remaining
	// cost can make the search settle for a dearer path.
	if (get_script_instance() && get_script_instance()->has_method("_estimate_cost")) {
		return get_script_instance()->call("_estimate_cost", p_from_id, p_to_id);
	}
	return points[p_from_id]->pos.distance_to(points[p_to_id]->pos);
}

float AStar::_compute_cost(int p_from_id, int p_to_id) {
	if (get_script_instance() && get_script_instance()->has_method("_compute_cost")) {
		return get_script_instance()->call("_compute_cost", p_from_id, p_to_id);
	}
	return points[p_from_id]->pos.distance_to(points[p_to_id]->pos);
}

PoolVector<Vector3> AStar::get_point_path(int64_t p_from_id, int64_t p_to_id) {
	// A query from inside a cost hook would overwrite the links, distances and marks of the
	// running search.
	FAIL_IF_V(in_search, PoolVector<Vector3>());
	FAIL_IF_V(!points.has(p_from_id), PoolVector<Vector3>());
	FAIL_IF_V(!points.has(p_to_id), PoolVector<Vector3>());

	pass++;
	Point *a = points[p_from_id];
	Point *b = points[p_to_id];
	// _solve starts from the neighbours of the begin point, so it would not find a path of no
	// steps; the single point is answered here.
	if (a == b) {
		PoolVector<Vector3> ret;
		ret.push_back(a->pos);
		return ret;
	}
	if (!_solve(a, b)) {
		return PoolVector<Vector3>();
	}
	Vector<Point *> path = _walk_path(a, b);
	PoolVector<Vector3> ret;
	FAIL_IF_V(ret.resize(path.size()) != OK, PoolVector<Vector3>());
	PoolVector<Vector3>::Write w = ret.write();
	for (int i = 0; i < path.size(); i++) {
		w[i] = path[i]->pos;
	}
	return ret;
}

PoolVector<int> AStar::get_id_path(int64_t p_from_id, int64_t p_to_id) {
	FAIL_IF_V(in_search, PoolVector<int>());
	FAIL_IF_V(!points.has(p_from_id), PoolVector<int>());
	FAIL_IF_V(!points.has(p_to_id), PoolVector<int>());

	pass++;
	Point *a = points[p_from_id];
	Point *b = points[p_to_id];
	if (a == b) {
		PoolVector<int> ret;
		ret.push_back(int(a->id));
		return ret;
	}
	if (!_solve(a, b)) {
		return PoolVector<int>();
	}
	// This must follow the successful _solve directly, as it reads the links that search left
	// behind.
	Vector<Point *> path = _walk_path(a, b);
	PoolVector<int> ret;
	FAIL_IF_V(ret.resize(path.size()) != OK, PoolVector<int>());
	PoolVector<int>::Write w = ret.write();
	for (int i = 0; i < path.size(); i++) {
		w[i] = int(path[i]->id);
	}
	return ret;
}

void AStar::set_point_disabled(int64_t p_id, bool p_disabled) {
	// A missing id is refused like the other per-point operations.
	FAIL_IF(!points.has(p_id));
	// Connections are kept, so enabling the point again restores its routes.
	points[p_id]->enabled = !p_disabled;
}

bool AStar::is_point_disabled(int64_t p_id) const {
	FAIL_IF_V(!points.has(p_id), false);
	return !points[p_id]->enabled;
}

void AStar::_bind_methods() {
	ClassDB::bind_method("get_available_point_id", &AStar::get_available_point_id);
	// The trailing value is the default for scripts and repeats the one in the header; the two
	// must change together.
	ClassDB::bind_method("add_point", &AStar::add_point, 1.0);
	ClassDB::bind_method("get_point_position", &AStar::get_point_position);
	ClassDB::bind_method("set_point_position", &AStar::set_point_position);
	ClassDB::bind_method("get_point_weight_scale", &AStar::get_point_weight_scale);
	ClassDB::bind_method("set_point_weight_scale", &AStar::set_point_weight_scale);
	ClassDB::bind_method("remove_point", &AStar::remove_point);
	ClassDB::bind_method("has_point", &AStar::has_point);
	ClassDB::bind_method("get_points", &AStar::get_points);
	ClassDB::bind_method("set_point_disabled", &AStar::set_point_disabled, true);
	ClassDB::bind_method("is_point_disabled", &AStar::is_point_disabled);
	ClassDB::bind_method("get_point_connections", &AStar::get_point_connections);
	ClassDB::bind_method("connect_points", &AStar::connect_points, true);
	ClassDB::bind_method("disconnect_points", &AStar::disconnect_points);
	ClassDB::bind_method("are_points_connected", &AStar::are_points_connected);
	ClassDB::bind_method("clear", &AStar::clear);
	ClassDB::bind_method("get_closest_point", &AStar::get_closest_point);
	ClassDB::bind_method("get_closest_position_in_segment", &AStar::get_closest_position_in_segment);
	ClassDB::bind_method("get_point_path", &AStar::get_point_path);
	ClassDB::bind_method("get_id_path", &AStar::get_id_path);
}

AStar::~AStar() {
	pass = 1;
	clear();
}
