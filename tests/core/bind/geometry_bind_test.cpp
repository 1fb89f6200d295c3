/*
 * Calls the script-facing _Geometry singleton with small shapes whose answers can be worked out by
 * hand. Its queries report a miss in the form of their return type: Nil where a point is returned
 * as a Variant, -1 for the circle fraction, and an empty array where points or planes are listed.
 * The later tests give values a script could pass by mistake, such as NaN, infinity, negative
 * sizes and axes out of range, and expect one exact report with an empty result.
 */
#include "core/bind/geometry_bind.h"

#include "core/dictionary.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tandu_test;

namespace {

TEST(GeometryBind, PointsOrNilAndHitPairs) {
	_Geometry *g = _Geometry::get_singleton();
	// Stops the test here, since everything below goes through this pointer.
	ASSERT_NE(g, nullptr);

	Variant cross = g->segment_intersects_segment_2d(Vector2(-1, 0), Vector2(1, 0), Vector2(0, -1), Vector2(0, 1));
	ASSERT_EQ(cross.get_type(), Variant::VECTOR2);
	EXPECT_EQ(Vector2(cross), Vector2(0, 0));
	// Parallel segments never meet, which gives Nil. A segment of zero length gives Nil as well,
	// in the next line, even though its point lies on the other segment.
	EXPECT_EQ(g->segment_intersects_segment_2d(Vector2(0, 0), Vector2(1, 0), Vector2(0, 1), Vector2(1, 1)).get_type(), Variant::NIL);
	EXPECT_EQ(g->segment_intersects_segment_2d(Vector2(0, 0), Vector2(0, 0), Vector2(0, -1), Vector2(0, 1)).get_type(), Variant::NIL);

	// Unbounded lines meet behind both start points.
	Variant behind = g->line_intersects_line_2d(Vector2(1, 0), Vector2(1, 0), Vector2(0, 1), Vector2(0, 1));
	// The arguments are a point and a direction, not two points. Starting from (1, 0) and (0, 1),
	// each line goes back by one of its directions to reach the origin.
	ASSERT_EQ(behind.get_type(), Variant::VECTOR2);
	EXPECT_EQ(Vector2(behind), Vector2(0, 0));
	EXPECT_EQ(g->line_intersects_line_2d(Vector2(), Vector2(1, 0), Vector2(0, 1), Vector2(2, 0)).get_type(), Variant::NIL);

	// The result is the fraction of the segment at the entry point: from x = -2 to 2 the circle is
	// entered at -1, so (-1 + 2) / 4 = 0.25.
	EXPECT_FLOAT_EQ(g->segment_intersects_circle(Vector2(-2, 0), Vector2(2, 0), Vector2(), 1), 0.25f);
	// A start inside the circle is no hit, although the segment leaves the circle halfway along.
	EXPECT_FLOAT_EQ(g->segment_intersects_circle(Vector2(0, 0), Vector2(2, 0), Vector2(), 1), -1);

	PoolVector<Vector3> sphere = g->segment_intersects_sphere(Vector3(-3, 0, 0), Vector3(3, 0, 0), Vector3(), 1);
	// A hit gives two vectors, the point and then the surface normal. They are equal here only
	// because the sphere has radius 1 and sits at the origin.
	ASSERT_EQ(sphere.size(), 2);
	EXPECT_EQ(sphere[0], Vector3(-1, 0, 0));
	EXPECT_EQ(sphere[1], Vector3(-1, 0, 0));
	EXPECT_EQ(g->segment_intersects_sphere(Vector3(), Vector3(3, 0, 0), Vector3(), 1).size(), 0);
	// Without planes there is no solid to enter, so the list is empty.
	EXPECT_EQ(g->segment_intersects_convex(Vector3(), Vector3(1, 0, 0), Vector<Plane>()).size(), 0);

	// The triangle lies behind this ray. Only the direction changes in the next call, and it hits.
	EXPECT_EQ(g->ray_intersects_triangle(Vector3(0.2, 0.2, 1), Vector3(0, 0, 1), Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)).get_type(), Variant::NIL);
	Variant hit = g->ray_intersects_triangle(Vector3(0.2, 0.2, 1), Vector3(0, 0, -1), Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0));
	ASSERT_EQ(hit.get_type(), Variant::VECTOR3);
	// The segment points at the triangle but stops at z = 0.5, short of its plane at z = 0.
	EXPECT_EQ(g->segment_intersects_triangle(Vector3(0.2, 0.2, 1), Vector3(0.2, 0.2, 0.5), Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)).get_type(), Variant::NIL);
}

TEST(GeometryBind, SegmentsPolygonsAndPlaneSets) {
	_Geometry *g = _Geometry::get_singleton();
	EXPECT_EQ(g->get_closest_point_to_segment(Vector3(5, 1, 0), Vector3(0, 0, 0), Vector3(1, 0, 0)), Vector3(1, 0, 0));
	// Both ends are the same point, so there is no direction to project on; the point itself is
	// the answer.
	EXPECT_EQ(g->get_closest_point_to_segment(Vector3(5, 1, 0), Vector3(2, 2, 2), Vector3(2, 2, 2)), Vector3(2, 2, 2));
	// The uncapped form treats the segment as an endless line, so x = 5 is kept where the capped
	// one stops at the end, x = 1.
	EXPECT_EQ(g->get_closest_point_to_segment_uncapped(Vector3(5, 1, 0), Vector3(0, 0, 0), Vector3(1, 0, 0)), Vector3(5, 0, 0));
	PoolVector<Vector2> pair = g->get_closest_points_between_segments_2d(Vector2(-1, 0), Vector2(1, 0), Vector2(0, -1), Vector2(0, 1));
	ASSERT_EQ(pair.size(), 2);
	EXPECT_EQ(pair[0], Vector2(0, 0));
	EXPECT_EQ(pair[1], Vector2(0, 0));

	const std::pair<Vector3, int> uv84[] = { { Vector3(0, 1, 0), 24 }, { Vector3(0, -1, 0), 25 }, { Vector3(1, 0, 0), 14 }, { Vector3(0, 0, 1), 12 }, { Vector3(0, 0, -1), 8 } };
	for (const auto &c : uv84) {
		// Pins the number for each axis direction listed, so a change to the mapping is noticed.
		EXPECT_EQ(g->get_uv84_normal_bit(c.first), c.second);
	}

	Vector<Vector2> square;
	square.push_back(Vector2(0, 0));
	square.push_back(Vector2(1, 0));
	square.push_back(Vector2(1, 1));
	square.push_back(Vector2(0, 1));
	// Three indices per triangle: four corners make two triangles, so 6.
	EXPECT_EQ(g->triangulate_polygon(square).size(), 6);
	Vector<Vector2> two;
	two.push_back(Vector2());
	two.push_back(Vector2(1, 1));
	EXPECT_EQ(g->triangulate_polygon(two).size(), 0);
	Vector<Vector2> hull = g->convex_hull_2d(square);
	// The hull is closed by repeating its first point, so four corners give 5 entries. Code that
	// walks the corners must not count the last one again.
	ASSERT_EQ(hull.size(), 5);
	EXPECT_EQ(hull[0], hull[4]);

	EXPECT_EQ(g->build_box_planes(Vector3(1, 2, 3)).size(), 6);
	// With no sides only the two end caps are left; with 8 sides the count is 8 + 2 = 10. A
	// capsule with no sides has no planes at all.
	EXPECT_EQ(g->build_cylinder_planes(1, 2, 0).size(), 2);
	EXPECT_EQ(g->build_cylinder_planes(1, 2, 8).size(), 10);
	EXPECT_EQ(g->build_capsule_planes(1, 2, 0, 2).size(), 0);
	// An axis past Z would index past a vector's three components.
	EXPECT_REPORT(EXPECT_EQ(g->build_cylinder_planes(1, 2, 8, (Vector3::Axis)3).size(), 0), "Condition ' !_axis_is_valid(p_axis) ' is true. returned: PoolVector<Plane>()");
	EXPECT_REPORT(EXPECT_EQ(g->build_capsule_planes(1, 2, 8, 2, (Vector3::Axis)-1).size(), 0), "Condition ' !_axis_is_valid(p_axis) ' is true. returned: PoolVector<Plane>()");
}

// A polygon or point set with a coordinate that is no number is refused:
// a hull of four such points had seven, one of infinite points one more
// than given, and triangles were made of them.
TEST(GeometryBind, PolygonsWithPointsThatAreNoNumberAreRefused) {
	_Geometry *g = _Geometry::get_singleton();
	const Vector2 bad_points[] = { Vector2(NAN, 0), Vector2(0, NAN), Vector2(INFINITY, 0), Vector2(0, -INFINITY) };
	for (const Vector2 &bad : bad_points) {
		SCOPED_TRACE(String(Variant(bad)).utf8().get_data());
		// The bad point is tried in each place, so a check of only the first or last point would
		// not pass.
		for (int at = 0; at < 4; at++) {
			Vector<Vector2> square;
			square.push_back(Vector2(0, 0));
			square.push_back(Vector2(1, 0));
			square.push_back(Vector2(1, 1));
			square.push_back(Vector2(0, 1));
			square.write_proxy[at] = bad;
			EXPECT_REPORT(EXPECT_EQ(g->triangulate_polygon(square).size(), 0), "Condition ' !is_finite(p_polygon) ' is true. returned: Vector<int>()");
			EXPECT_REPORT(EXPECT_EQ(g->convex_hull_2d(square).size(), 0), "Condition ' !is_finite(p_points) ' is true. returned: Vector<Point2>()");
		}
	}
	// An empty or one-point set is no error.
	EXPECT_NO_REPORT(EXPECT_EQ(g->convex_hull_2d(Vector<Vector2>()).size(), 0));
	Vector<Vector2> one;
	one.push_back(Vector2(2, 3));
	// A single point is its own hull and is not repeated, unlike the square's closed outline.
	EXPECT_NO_REPORT(EXPECT_EQ(g->convex_hull_2d(one).size(), 1));
	EXPECT_NO_REPORT(EXPECT_EQ(g->triangulate_polygon(one).size(), 0));
}

TEST(GeometryBind, AtlasesPackTruncatedSizes) {
	_Geometry *g = _Geometry::get_singleton();
	Vector<Size2> sizes;
	sizes.push_back(Size2(10.9, 5.2));
	sizes.push_back(Size2(3, 3));
	Dictionary atlas = g->make_atlas(sizes);
	PoolVector<Vector2> points = atlas["points"];
	ASSERT_EQ(points.size(), 2);
	Size2 size = atlas["size"];
	EXPECT_EQ(size.x, Math::floor(size.x));
	// The sides are cut to whole pixels before packing, so 10.9 by 5.2 counts as 10 by 5. The
	// atlas must hold at least 50 + 9 = 59 pixels.
	EXPECT_GE(size.x * size.y, 10 * 5 + 3 * 3);
	for (int i = 0; i < 2; i++) {
		EXPECT_EQ(points[i].x, Math::floor(points[i].x));
	}

	Dictionary empty;
	EXPECT_REPORT(empty = g->make_atlas(Vector<Size2>()), "Condition ' p_rects.size() == 0 ' is true.");
	// Even after the report the caller can read both keys and gets an empty list and a zero size.
	EXPECT_EQ(PoolVector<Vector2>(empty["points"]).size(), 0);
	EXPECT_EQ(Size2(empty["size"]), Size2());
}

// Sizes a script may give: no number, past the int range (truncating either
// is undefined), negative, or heights whose stack passes the int range (the
// sums overflowed). Each is refused like an empty list.
TEST(GeometryBind, AtlasSizesOutsideTheIntRangeOrNegativeAreRefused) {
	_Geometry *g = _Geometry::get_singleton();
	// The range is checked before the sign: -3e9 is below the int range and gets the first kind of
	// report, while -5 fits and gets the negative one. In the last row each height of 2e9 fits
	// alone, but the three add up to 6e9, past 2147483647.
	const struct {
		std::vector<Size2> sizes;
		const char *report;
	} cases[] = {
		{ { Size2(3, 3), Size2(NAN, 4) }, "Atlas size 1 (nan, 4) is refused: each side must be a number of pixels in the int range." },
		{ { Size2(1e30, 1e30) }, "Atlas size 0 (1000000015047466219876688855040, 1000000015047466219876688855040) is refused: each side must be a number of pixels in the int range." },
		{ { Size2(4, -3e9) }, "Atlas size 0 (4, -3000000000) is refused: each side must be a number of pixels in the int range." },
		{ { Size2(3, 3), Size2(-5, -5) }, "Atlas rectangle 1 of size (-5, -5) is refused: a side is negative." },
		{ { Size2(5, -1) }, "Atlas rectangle 0 of size (5, -1) is refused: a side is negative." },
		{ { Size2(1, 2e9), Size2(1, 2e9), Size2(1, 2e9) }, "Atlas rectangles 6000000000 pixels high together are refused: at most 2147483647." },
	};
	for (const auto &c : cases) {
		Vector<Size2> sizes;
		for (const Size2 &s : c.sizes) {
			sizes.push_back(s);
		}
		Dictionary atlas;
		// The assignment sits inside the macro so that the call is made once and its result can
		// still be checked below.
		EXPECT_REPORT(atlas = g->make_atlas(sizes), c.report);
		EXPECT_EQ(PoolVector<Vector2>(atlas["points"]).size(), 0) << c.report;
		EXPECT_EQ(Size2(atlas["size"]), Size2()) << c.report;
	}
	// Tall rectangles within the int range still pack.
	Vector<Size2> tall;
	// Two heights of 1e9 add up to 2e9, just under the limit of 2147483647, so the sum check must
	// let them through.
	tall.push_back(Size2(1, 1e9));
	tall.push_back(Size2(1, 1e9));
	Dictionary atlas = g->make_atlas(tall);
	EXPECT_EQ(PoolVector<Vector2>(atlas["points"]).size(), 2);
}

} // namespace
