#pragma once

#include "core/resource.h"
#include "core/set.h"
#include "core/vector.h"

// A 2D region bounded by outlines of numbered points joined by boundary
// segments. `setup` also works out which points see each other through the
// inside of the region; `find_path` searches that visibility graph. The
// quadratic work is done once, in `setup`.
//
// The point table holds two slots beyond the real points, which a search
// borrows for its start and end and gives back as it found them: one search
// at a time, and no other call alongside it.
class PolygonPathFinder : public Resource {
	TDCLASS(PolygonPathFinder, Resource);

	struct Point {
		Vector2 pos;
		Set<int> connections;
		float distance = 0;
		float penalty = 0;
		int prev = -1;
	};

	struct Edge {
		int points[2];

		bool operator<(const Edge &p_edge) const {
			if (points[0] == p_edge.points[0]) {
				return points[1] < p_edge.points[1];
			}
			return points[0] < p_edge.points[0];
		}

		Edge(int a = 0, int b = 0) {
			if (a > b) {
				SWAP(a, b);
			}
			points[0] = a;
			points[1] = b;
		}
	};

	Vector2 outside_point;
	Rect2 bounds;

	Vector<Point> points;
	Set<Edge> edges;

	bool _is_point_inside(const Vector2 &p_point) const;

	// The boundary position nearest to a point outside, and the edge it lies
	// on ((-1, -1) for a point inside).
	Vector2 _move_inside(const Vector2 &p_point, Edge &r_ignore) const;

	void _set_data(const Dictionary &p_data);
	Dictionary _get_data() const;

protected:
	static void _bind_methods();

public:
	void setup(const Vector<Vector2> &p_points, const Vector<int> &p_connections);
	Vector<Vector2> find_path(const Vector2 &p_from, const Vector2 &p_to);

	void set_point_penalty(int p_point, float p_penalty);
	float get_point_penalty(int p_point) const;

	bool is_point_inside(const Vector2 &p_point) const;
	Vector2 get_closest_point(const Vector2 &p_point) const;
	Vector<Vector2> get_intersections(const Vector2 &p_from, const Vector2 &p_to) const;
	Rect2 get_bounds() const;

	PolygonPathFinder() {}
};
