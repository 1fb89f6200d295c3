#pragma once

#include "core/math/rect2.h"
#include "core/math/vector2.h"
#include "core/vector.h"

// Delaunay triangulation of 2D points by incremental insertion into a large
// enclosing triangle (Bowyer-Watson). The 2D blend spaces rebuild their
// triangles with it. Stateless.
class Delaunay2D {
public:
	struct Triangle {
		int points[3];
		bool bad = false;
		Triangle() {}
		Triangle(int p_a, int p_b, int p_c) {
			points[0] = p_a;
			points[1] = p_b;
			points[2] = p_c;
		}
	};

	struct Edge {
		int edge[2];
		bool bad = false;
		Edge() {}
		Edge(int p_a, int p_b) {
			edge[0] = p_a;
			edge[1] = p_b;
		}
	};

	// Positions closer than this are one point.
	static constexpr real_t MERGE_DISTANCE = 0.00001f;

	// Whether the two edges join the same two positions.
	static bool edge_compare(const Vector<Vector2> &p_vertices, const Edge &p_a, const Edge &p_b);

	// Triangles indexing the input, clockwise in the y-up convention, in the
	// order they were made. Points repeated within MERGE_DISTANCE of an
	// earlier one are left out (their circumcircles would divide by zero).
	static Vector<Triangle> triangulate(const Vector<Vector2> &p_points);

private:
	static bool circum_circle_contains(const Vector<Vector2> &p_vertices, const Triangle &p_triangle, int p_vertex);
};
