// 2D navigation polygons from outlines, checked against CGAL: every polygon
// convex and together covering the outlined area.

#include "scene/2d/navigation_2d_test_util.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_2_algorithms.h>

#include <cmath>
#include <vector>

using namespace tandu_test;

namespace {

// Builds navigation polygons from sets of outlines and judges the result with CGAL. Each table row
// goes through add_outline and make_polygons_from_outlines on a new mesh, and the polygons that
// come back are resolved from indices to points. CGAL then tests each one for convexity, and the
// summed areas must equal an area worked out by hand.
typedef CGAL::Exact_predicates_inexact_constructions_kernel NavKernel;

// CGAL's area is signed: positive for counter-clockwise points, negative for clockwise ones, so
// the caller takes the absolute value before summing.
double cgal_area(const Vector<Vector2> &p_points) {
	std::vector<NavKernel::Point_2> points;
	for (int i = 0; i < p_points.size(); i++) {
		points.emplace_back(p_points[i].x, p_points[i].y);
	}
	return CGAL::to_double(CGAL::polygon_area_2(points.begin(), points.end(), NavKernel()));
}

bool cgal_convex(const Vector<Vector2> &p_points) {
	std::vector<NavKernel::Point_2> points;
	for (int i = 0; i < p_points.size(); i++) {
		points.emplace_back(p_points[i].x, p_points[i].y);
	}
	return CGAL::is_convex_2(points.begin(), points.end(), NavKernel());
}

// Outlines to polygons.
TEST_F(NavigationTest, OutlinesWithHolesBecomeConvexPolygonsCoveringTheArea) {
	struct Case {
		const char *name;
		std::vector<PoolVector<Vector2>> outlines;
		double area;
	};
	const PoolVector<Vector2> outer = nav_points({ Vector2(0, 0), Vector2(100, 0), Vector2(100, 100), Vector2(0, 100) });
	// The same square wound the other way, to show that the winding of an outline does not decide
	// whether it is solid.
	const PoolVector<Vector2> outer_cw = nav_points({ Vector2(0, 0), Vector2(0, 100), Vector2(100, 100), Vector2(100, 0) });
	const PoolVector<Vector2> hole = nav_points({ Vector2(20, 20), Vector2(60, 20), Vector2(60, 60), Vector2(20, 60) });
	// Base 20 and height 20 give an area of 200, added back because the island is solid ground
	// inside the hole.
	const PoolVector<Vector2> island = nav_points({ Vector2(30, 30), Vector2(50, 30), Vector2(40, 50) });
	const PoolVector<Vector2> second_hole = nav_points({ Vector2(70, 70), Vector2(90, 70), Vector2(90, 90) });
	// A 30 by 10 bar plus a 10 by 20 upright: 300 + 200 = 500. The inner corner at (10, 10) makes
	// it concave, so one polygon cannot cover it and stay convex.
	const PoolVector<Vector2> ell = nav_points({ Vector2(0, 0), Vector2(30, 0), Vector2(30, 10), Vector2(10, 10), Vector2(10, 30), Vector2(0, 30) });
	const PoolVector<Vector2> two_points = nav_points({ Vector2(0, 0), Vector2(5, 5) });
	const Case cases[] = {
		{ "square", { outer }, 10000 },
		{ "clockwise square", { outer_cw }, 10000 },
		{ "L", { ell }, 500 },
		{ "square with hole", { outer, hole }, 10000 - 1600 },
		{ "hole given first", { hole, outer_cw }, 10000 - 1600 },
		{ "island in the hole", { outer, hole, island }, 10000 - 1600 + 200 },
		{ "two holes", { outer, hole, second_hole }, 10000 - 1600 - 200 },
		{ "two-point outline ignored", { outer, two_points }, 10000 },
	};
	for (const Case &c : cases) {
		Ref<NavigationPolygon> mesh = memnew(NavigationPolygon);
		for (const PoolVector<Vector2> &o : c.outlines) {
			mesh->add_outline(o);
		}
		mesh->make_polygons_from_outlines();
		const PoolVector<Vector2> vertices = mesh->get_vertices();
		ASSERT_GT(mesh->get_polygon_count(), 0) << c.name;
		double area = 0;
		for (int i = 0; i < mesh->get_polygon_count(); i++) {
			const Vector<int> indices = mesh->get_polygon(i);
			Vector<Vector2> points;
			for (int j = 0; j < indices.size(); j++) {
				// The bounds are asserted before the index is used on the next lines.
				ASSERT_GE(indices[j], 0);
				ASSERT_LT(indices[j], vertices.size());
				points.push_back(vertices[indices[j]]);
			}
			EXPECT_TRUE(cgal_convex(points)) << c.name << " polygon " << i;
			area += std::abs(cgal_area(points));
		}
		EXPECT_NEAR(area, c.area, 1e-3) << c.name;
		// Each distinct point is one vertex.
		for (int i = 0; i < vertices.size(); i++) {
			for (int j = i + 1; j < vertices.size(); j++) {
				EXPECT_NE(vertices[i], vertices[j]) << c.name;
			}
		}
	}
}

} // namespace
