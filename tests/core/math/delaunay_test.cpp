/*
 * Checks the 2D triangulation on small fixed inputs and on grids with repeated points. Triangles
 * are compared as flat lists of point indices, so their order and the order of their corners count
 * as well.
 */
#include "core/math/delaunay.h"
#include "math_test_util.h"

#include <gtest/gtest.h>

#include <random>

namespace {

Vector<Vector2> delaunay_pts(std::initializer_list<Vector2> p_points) {
	Vector<Vector2> v;
	for (const Vector2 &p : p_points) {
		v.push_back(p);
	}
	return v;
}

std::vector<int> flat(const Vector<Delaunay2D::Triangle> &p_tris) {
	std::vector<int> out;
	for (int i = 0; i < p_tris.size(); i++) {
		for (int k = 0; k < 3; k++) {
			out.push_back(p_tris[i].points[k]);
		}
	}
	return out;
}

TEST(Delaunay2D, Table) {
	// Fewer than three points give no triangles. In the last case point 4 lies inside the other
	// four, and all four triangles meet there.
	const struct {
		Vector<Vector2> in;
		std::vector<int> triples;
	} cases[] = {
		{ delaunay_pts({}), {} },
		{ delaunay_pts({ { 1, 1 } }), {} },
		{ delaunay_pts({ { 1, 1 }, { 2, 2 } }), {} },
		{ delaunay_pts({ { 0, 0 }, { 2, 1 }, { 1, 3 } }), { 1, 0, 2 } },
		{ delaunay_pts({ { 0, 0 }, { 2, 0.5 }, { 3, 2 }, { 0.5, 3 }, { 1.2, 1.4 } }), { 1, 0, 4, 0, 3, 4, 2, 1, 4, 3, 2, 4 } },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(flat(Delaunay2D::triangulate(c.in)), c.triples);
	}
	// Edges compare by position.
	Vector<Vector2> close = delaunay_pts({ { 0, 0 }, { 1, 1 }, { 0.000001f, 0 }, { 1, 1 } });
	// Points 1 and 3 coincide and points 0 and 2 nearly do, so the edges match although the second
	// runs the other way.
	EXPECT_TRUE(Delaunay2D::edge_compare(close, Delaunay2D::Edge(0, 1), Delaunay2D::Edge(3, 2)));
	EXPECT_FALSE(Delaunay2D::edge_compare(close, Delaunay2D::Edge(0, 1), Delaunay2D::Edge(0, 0)));
}

// Grids with repeated points triangulate like the grid without repeats:
// a repeat would otherwise meet a triangle cornered at its own position.
TEST(Delaunay2D, RepeatedPointsAreMerged) {
	std::mt19937 rng(4);
	for (int round = 0; round < 50; round++) {
		Vector<Vector2> unique, repeated;
		for (int i = 0; i < 4; i++) {
			for (int j = 0; j < 3; j++) {
				// The small offsets skew the grid cells, so the four corners of a cell don't share
				// a circle and its diagonal isn't a tie.
				unique.push_back(Vector2(i + 0.01f * j, j + 0.013f * i));
			}
		}
		repeated = unique;
		for (int k = 0; k < 5; k++) {
			// Repeats go at the end, so the first 12 indices mean the same points in both lists.
			repeated.push_back(unique[rng() % unique.size()]);
		}
		Vector<Delaunay2D::Triangle> a = Delaunay2D::triangulate(unique);
		Vector<Delaunay2D::Triangle> b = Delaunay2D::triangulate(repeated);
		EXPECT_EQ(flat(a), flat(b));
		EXPECT_GT(a.size(), 0);
	}
}

} // namespace
