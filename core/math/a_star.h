#pragma once

#include "core/map.h"
#include "core/math/vector3.h"
#include "core/reference.h"
#include "core/self_list.h"
#include "core/set.h"

// A* path finding over a graph of weighted points in 3D, for scripts: points
// with integer ids, positions and weight scales, connected one way or both
// ways, switched off and on. Step costs and the goal estimate are straight-
// line distances unless an attached script defines _compute_cost and
// _estimate_cost. No locks: one thread at a time.
class AStar : public Reference {
	TDCLASS(AStar, Reference);

	struct Point {
		SelfList<Point> open_link;
		int64_t id = 0;
		Vector3 pos;
		real_t weight_scale = 1;
		uint64_t last_pass = 0;
		bool enabled = true;

		Set<Point *> neighbours;
		// The points that have this one among their neighbours, so that
		// removing it need not look at every point.
		Set<Point *> leading_in;

		// Search state.
		Point *prev_point = nullptr;
		real_t distance = 0;

		Point() :
				open_link(this) {}
	};

	// One record per connected pair, whatever the direction; ordered by the
	// larger id, then the smaller.
	struct Segment {
		int64_t from = 0;
		int64_t to = 0;
		Point *from_point = nullptr;
		Point *to_point = nullptr;

		bool operator<(const Segment &p_s) const { return to != p_s.to ? to < p_s.to : from < p_s.from; }
		Segment() {}
		Segment(int64_t p_from, int64_t p_to) {
			if (p_from > p_to) {
				SWAP(p_from, p_to);
			}
			from = p_from;
			to = p_to;
		}
	};

	uint64_t pass = 1;
	// Keyed by the script's whole integer, so that an id past the int range
	// is not cut into another point's (only ids of 0 to INT32_MAX are added).
	Map<int64_t, Point *> points;
	Set<Segment> segments;
	// True while a search runs. The cost hooks of a script run inside it:
	// a hook that frees points, changes connections or starts another search
	// would pull the points and sets out from under the search, so those
	// calls are refused until it ends.
	bool in_search = false;

	bool _solve(Point *begin_point, Point *end_point);
	// The points from p_end back to p_begin along the links of the last
	// search, begin first; empty when the links do not lead back to p_begin.
	Vector<Point *> _walk_path(Point *p_begin, Point *p_end) const;

protected:
	static void _bind_methods();

	virtual float _estimate_cost(int p_from_id, int p_to_id);
	virtual float _compute_cost(int p_from_id, int p_to_id);

public:
	int get_available_point_id() const;

	void add_point(int64_t p_id, const Vector3 &p_pos, real_t p_weight_scale = 1);
	Vector3 get_point_position(int64_t p_id) const;
	void set_point_position(int64_t p_id, const Vector3 &p_pos);
	real_t get_point_weight_scale(int64_t p_id) const;
	void set_point_weight_scale(int64_t p_id, real_t p_weight_scale);
	void remove_point(int64_t p_id);
	bool has_point(int64_t p_id) const;
	PoolVector<int> get_point_connections(int64_t p_id);
	Array get_points();

	void set_point_disabled(int64_t p_id, bool p_disabled = true);
	bool is_point_disabled(int64_t p_id) const;

	void connect_points(int64_t p_id, int64_t p_with_id, bool bidirectional = true);
	void disconnect_points(int64_t p_id, int64_t p_with_id);
	bool are_points_connected(int64_t p_id, int64_t p_with_id) const;

	void clear();

	int get_closest_point(const Vector3 &p_point) const;
	Vector3 get_closest_position_in_segment(const Vector3 &p_point) const;

	PoolVector<Vector3> get_point_path(int64_t p_from_id, int64_t p_to_id);
	PoolVector<int> get_id_path(int64_t p_from_id, int64_t p_to_id);

	AStar() {}
	~AStar();
};
