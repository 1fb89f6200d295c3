// The geometry routines against CGAL as the reference: the 2D hull, the
// Hertel-Mehlhorn convex partition and the Delaunay triangulation. CGAL
// compiles slowly, so every comparison with it lives in this one file.
#include "core/math/delaunay.h"
#include "core/math/geometry.h"
#include "polygon_test_util.h"

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Partition_traits_2.h>
#include <CGAL/convex_hull_2.h>
#include <CGAL/partition_2.h>

#include <gtest/gtest.h>

#include <iterator>
#include <algorithm>
#include <array>
#include <list>
#include <set>
#include <random>
#include <vector>

namespace {

typedef CGAL::Exact_predicates_inexact_constructions_kernel K;
typedef K::Point_2 Point;

// The engine's hull is CGAL's Graham-Andrew hull plus the closing repeat of
// its first point; both start at the least point and run counter-clockwise.
TEST(GeometryOracle, ConvexHullMatchesCgal) {
	std::mt19937 rng(7);
	for (int round = 0; round < 200; round++) {
		int n = 1 + round % 80;
		// A small grid makes duplicates and collinear runs common.
		std::uniform_int_distribution<int> coord(0, round % 2 ? 20 : 100000);
		Vector<Vector2> points;
		std::vector<Point> cgal_points;
		for (int i = 0; i < n; i++) {
			Vector2 p(coord(rng), coord(rng));
			points.push_back(p);
			cgal_points.push_back(Point(p.x, p.y));
		}
		std::vector<Point> cgal_hull;
		CGAL::ch_graham_andrew(cgal_points.begin(), cgal_points.end(), std::back_inserter(cgal_hull));
		Vector<Vector2> hull = Geometry::convex_hull_2d(points);
		if (cgal_hull.size() == 1) {
			// All points equal: the monotone chain gives the point and its repeat.
			ASSERT_GE(hull.size(), 1);
			EXPECT_EQ(hull[0], Vector2(cgal_hull[0].x(), cgal_hull[0].y()));
			continue;
		}
		ASSERT_EQ(hull.size(), int(cgal_hull.size()) + 1) << "round " << round;
		for (size_t i = 0; i < cgal_hull.size(); i++) {
			EXPECT_EQ(hull[i], Vector2(cgal_hull[i].x(), cgal_hull[i].y())) << "round " << round << " point " << i;
		}
		EXPECT_EQ(hull[hull.size() - 1], hull[0]);
	}
}

// Hertel-Mehlhorn pieces number at least the optimum and at most four times it.
TEST(GeometryOracle, ConvexPartitionWithinHertelMehlhornBound) {
	typedef CGAL::Partition_traits_2<K> Traits;
	std::mt19937 rng(11);
	int compared = 0;
	for (int round = 0; round < 60; round++) {
		int n = 4 + round % 16;
		Vector<Vector2> polygon = polygon_test::random_simple_polygon(rng, n, 200);
		if (!polygon_test::is_simple(polygon)) {
			continue;
		}
		if (polygon_test::signed_area(polygon) < 0) {
			polygon.invert();
		}
		std::vector<Traits::Point_2> cgal_polygon;
		for (int i = 0; i < polygon.size(); i++) {
			cgal_polygon.push_back(Traits::Point_2(polygon[i].x, polygon[i].y));
		}
		std::list<Traits::Polygon_2> optimal, approx;
		CGAL::optimal_convex_partition_2(cgal_polygon.begin(), cgal_polygon.end(), std::back_inserter(optimal));
		CGAL::approx_convex_partition_2(cgal_polygon.begin(), cgal_polygon.end(), std::back_inserter(approx));

		Vector<Vector<Vector2>> pieces = Geometry::decompose_polygon_in_convex(polygon);
		ASSERT_GT(pieces.size(), 0);
		EXPECT_GE(pieces.size(), int(optimal.size())) << "round " << round;
		EXPECT_LE(pieces.size(), 4 * int(optimal.size())) << "round " << round;
		// CGAL's own Hertel-Mehlhorn partition obeys the same bound; the two
		// differ only through the triangulations they start from.
		EXPECT_LE(int(approx.size()), 4 * int(optimal.size()));
		compared++;
	}
	EXPECT_GT(compared, 40);
}

// Points in general position: every triangle is one of CGAL's Delaunay
// triangles, wound clockwise; the enclosing triangle may cost a few
// triangles along the hull, never an inner one.
TEST(GeometryOracle, DelaunayMatchesCgal) {
	typedef CGAL::Delaunay_triangulation_2<K> DT;
	std::mt19937 rng(31);
	std::uniform_real_distribution<float> coord(0, 100);
	for (int round = 0; round < 30; round++) {
		int n = 3 + round * 3;
		Vector<Vector2> points;
		std::vector<std::pair<Point, int>> cgal_points;
		for (int i = 0; i < n; i++) {
			Vector2 p(coord(rng), coord(rng));
			points.push_back(p);
			cgal_points.push_back(std::make_pair(Point(p.x, p.y), i));
		}
		DT dt;
		std::map<std::pair<double, double>, int> index;
		for (const auto &cp : cgal_points) {
			dt.insert(cp.first);
			index[std::make_pair(cp.first.x(), cp.first.y())] = cp.second;
		}
		std::set<std::array<int, 3>> expected;
		for (auto f = dt.finite_faces_begin(); f != dt.finite_faces_end(); ++f) {
			std::array<int, 3> t;
			for (int k = 0; k < 3; k++) {
				t[k] = index[std::make_pair(f->vertex(k)->point().x(), f->vertex(k)->point().y())];
			}
			std::sort(t.begin(), t.end());
			expected.insert(t);
		}
		Vector<Delaunay2D::Triangle> tris = Delaunay2D::triangulate(points);
		EXPECT_GE(tris.size(), int(expected.size()) * 9 / 10) << "round " << round;
		for (int i = 0; i < tris.size(); i++) {
			const int *ix = tris[i].points;
			EXPECT_LT(polygon_test::cross(points[ix[0]], points[ix[1]], points[ix[2]]), 0) << "clockwise";
			std::array<int, 3> t = { ix[0], ix[1], ix[2] };
			std::sort(t.begin(), t.end());
			EXPECT_TRUE(expected.count(t)) << "round " << round << " triangle " << i;
		}
	}
}

} // namespace
