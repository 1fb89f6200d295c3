/*
 * Compares the geometry routines with small results worked out by hand, mostly as tables of rows
 * run through one loop. The first half covers crossings, closest points and containment, including
 * segments of no length, triangles of no area and NaN input. The second half covers generated
 * data, where steps build on each other: plane sets go into convex meshes, and a convex mesh is
 * cut into triangles for the wrapping test. Output arguments are preset where a miss must leave
 * them alone, and refused input is checked by both its result and its reported text.
 */
#include "core/math/geometry.h"
#include "math_test_util.h"
#include "support/outline_test_util.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using math_test::Near;

namespace {

// The field `at` is read only when `hit` is true; on a miss the loop expects the output point to
// keep its preset value, so those rows leave it empty.
struct SegmentCase {
	Vector2 a0, a1, b0, b1;
	bool hit;
	Vector2 at;
};

TEST(Geometry, SegmentCrossing2D) {
	const SegmentCase cases[] = {
		{ { 0, 0 }, { 2, 0 }, { 1, -1 }, { 1, 1 }, true, { 1, 0 } },
		// An end on A's line counts as the left side.
		{ { 0, 0 }, { 2, 0 }, { 1, 0 }, { 1, -1 }, true, { 1, 0 } },
		{ { 0, 0 }, { 2, 0 }, { 1, 0 }, { 1, 1 }, false, {} },
		{ { 0, 0 }, { 2, 0 }, { 0, 0 }, { 2, 0 }, false, {} }, // collinear
		{ { 1, 1 }, { 1, 1 }, { 0, 0 }, { 2, 2 }, false, {} }, // no length
		{ { 0, 0 }, { 2, 0 }, { 3, -1 }, { 3, 1 }, false, {} }, // past A's end
		{ { 0, 0 }, { 2, 0 }, { 2, -1 }, { 2, 1 }, true, { 2, 0 } }, // A's end counts
	};
	for (const SegmentCase &c : cases) {
		// The preset (-7, -7) lies on none of the segments, so it can't be mistaken for a
		// crossing.
		Vector2 r(-7, -7);
		EXPECT_EQ(Geometry::segment_intersects_segment_2d(c.a0, c.a1, c.b0, c.b1, &r), c.hit);
		EXPECT_EQ(r, c.hit ? c.at : Vector2(-7, -7));
		// The output point is optional: with a null pointer the answer must stay the same.
		EXPECT_EQ(Geometry::segment_intersects_segment_2d(c.a0, c.a1, c.b0, c.b1, nullptr), c.hit);
	}

	Vector2 r;
	// Each line is a point and a direction, not two points. The meeting point (-5, 0) lies behind
	// the first line's starting point, which shows that lines extend both ways.
	EXPECT_TRUE(Geometry::line_intersects_line_2d(Vector2(0, 0), Vector2(1, 0), Vector2(-5, -5), Vector2(0, 1), r));
	EXPECT_TRUE(Near(r, Vector2(-5, 0)));
	// The directions (1, 0) and (2, 0) differ in length only, so the lines are parallel and there
	// is no crossing.
	EXPECT_FALSE(Geometry::line_intersects_line_2d(Vector2(0, 0), Vector2(1, 0), Vector2(0, 1), Vector2(2, 0), r));
}

TEST(Geometry, ClosestPoints) {
	const Vector2 seg[2] = { Vector2(0, 0), Vector2(2, 0) };
	// The capped form clamps the position along the segment to its ends and the uncapped one does
	// not. For (5, 5) that position is 10 / 4 = 2.5 segment lengths, giving (2, 0) capped and (5,
	// 0) uncapped.
	const struct {
		Vector2 p, capped, uncapped;
	} cases[] = {
		{ { 5, 5 }, { 2, 0 }, { 5, 0 } },
		{ { -1, 1 }, { 0, 0 }, { -1, 0 } },
		{ { 1, 3 }, { 1, 0 }, { 1, 0 } },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(Geometry::get_closest_point_to_segment_2d(c.p, seg), c.capped);
		EXPECT_EQ(Geometry::get_closest_point_to_segment_uncapped_2d(c.p, seg), c.uncapped);
		// The 3D versions get the same rows with the point lifted to z = 1; the segment stays at z
		// = 0, so the lift must not change the answer.
		const Vector3 seg3[2] = { Vector3(0, 0, 0), Vector3(2, 0, 0) };
		EXPECT_EQ(Geometry::get_closest_point_to_segment(Vector3(c.p.x, c.p.y, 1), seg3), Vector3(c.capped.x, c.capped.y, 0));
		EXPECT_EQ(Geometry::get_closest_point_to_segment_uncapped(Vector3(c.p.x, c.p.y, 1), seg3), Vector3(c.uncapped.x, c.uncapped.y, 0));
	}
	// In float arithmetic 3 + 1e-11 rounds to 3, so both ends are the same point. The projection
	// would divide by a squared length of 0; the end itself is expected.
	const Vector2 tiny[2] = { Vector2(3, 3), Vector2(3, 3 + 1e-11f) };
	EXPECT_EQ(Geometry::get_closest_point_to_segment_2d(Vector2(9, 9), tiny), Vector2(3, 3));

	// Two crossing segments meet at the crossing; parallel ones keep a valid pair.
	Vector2 c1, c2;
	EXPECT_NEAR(Geometry::get_closest_points_between_segments(Vector2(0, 0), Vector2(2, 2), Vector2(0, 2), Vector2(2, 0), c1, c2), 0, 1e-6);
	EXPECT_TRUE(Near(c1, Vector2(1, 1)));
	EXPECT_TRUE(Near(c2, Vector2(1, 1)));
	// The segments overlap for x from 1 to 2, where every pair straight across is 1 apart. Many
	// pairs are right, so only the distance between the returned points is checked, not the
	// points.
	EXPECT_NEAR(Geometry::get_closest_points_between_segments(Vector2(0, 0), Vector2(2, 0), Vector2(1, 1), Vector2(3, 1), c1, c2), 1, 1e-6);
	EXPECT_NEAR(c1.distance_to(c2), 1, 1e-6);
	// Both segments are single points, and the distance is that of the 3-4-5 triangle.
	EXPECT_NEAR(Geometry::get_closest_points_between_segments(Vector2(0, 0), Vector2(0, 0), Vector2(3, 4), Vector2(3, 4), c1, c2), 5, 1e-6);

	Vector3 d1, d2;
	// The segments pass each other without meeting: one runs along X at z = 0, the other along Y
	// at z = 1, and they are nearest at x = 1.
	Geometry::get_closest_points_between_segments(Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(1, -1, 1), Vector3(1, 1, 1), d1, d2);
	EXPECT_TRUE(Near(d1, Vector3(1, 0, 0)));
	EXPECT_TRUE(Near(d2, Vector3(1, 0, 1)));
	// Clamped on its own: the first beyond its end.
	Geometry::get_closest_points_between_segments(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(3, -1, 0), Vector3(3, 1, 0), d1, d2);
	// The lines would meet at (3, 0, 0), three lengths along the first segment. That position is
	// clamped to the end at 1, while the second segment keeps its own.
	EXPECT_TRUE(Near(d1, Vector3(1, 0, 0)));
	EXPECT_TRUE(Near(d2, Vector3(3, 0, 0)));
}

// The lines' formula divides by 0 for parallel segments and for a segment
// of no length (every point came out NaN); those get the closest points of
// the segments themselves.
TEST(Geometry, ClosestPointsOfParallelOrPointSegments3D) {
	// Where several pairs are equally close, the row fixes which one is given. The collinear
	// segments share everything from x = 1 to x = 2, and the expected point is the start of that
	// stretch, (1, 0, 0).
	const struct {
		const char *name;
		Vector3 p1, p2, q1, q2, c1, c2;
	} cases[] = {
		{ "parallel", { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 1, 1, 0 }, { 0, 0, 0 }, { 0, 1, 0 } },
		{ "parallel, apart along them", { 0, 0, 0 }, { 1, 0, 0 }, { 3, 1, 0 }, { 4, 1, 0 }, { 1, 0, 0 }, { 3, 1, 0 } },
		{ "collinear, overlapping", { 0, 0, 0 }, { 2, 0, 0 }, { 1, 0, 0 }, { 3, 0, 0 }, { 1, 0, 0 }, { 1, 0, 0 } },
		{ "first of no length", { 0, 0, 0 }, { 0, 0, 0 }, { -1, 1, 0 }, { 1, 1, 0 }, { 0, 0, 0 }, { 0, 1, 0 } },
		{ "second of no length", { 0, 0, 0 }, { 2, 0, 0 }, { 1, 1, 0 }, { 1, 1, 0 }, { 1, 0, 0 }, { 1, 1, 0 } },
		{ "both of no length", { 0, 0, 0 }, { 0, 0, 0 }, { 3, 0, 0 }, { 3, 0, 0 }, { 0, 0, 0 }, { 3, 0, 0 } },
	};
	for (const auto &c : cases) {
		Vector3 c1, c2;
		Geometry::get_closest_points_between_segments(c.p1, c.p2, c.q1, c.q2, c1, c2);
		EXPECT_TRUE(Near(c1, c.c1)) << c.name << " " << c1.x << " " << c1.y << " " << c1.z;
		EXPECT_TRUE(Near(c2, c.c2)) << c.name << " " << c2.x << " " << c2.y << " " << c2.z;
	}
}

TEST(Geometry, PointInTriangleAndPolygon) {
	EXPECT_TRUE(Geometry::is_point_in_triangle(Vector2(0.2, 0.2), Vector2(0, 0), Vector2(1, 0), Vector2(0, 1)));
	EXPECT_FALSE(Geometry::is_point_in_triangle(Vector2(2, 2), Vector2(0, 0), Vector2(1, 0), Vector2(0, 1)));
	// A point on an edge: outside for a positive (b - a) x (c - a), inside for a negative one.
	EXPECT_FALSE(Geometry::is_point_in_triangle(Vector2(0.5, 0), Vector2(0, 0), Vector2(1, 0), Vector2(0, 1)));
	EXPECT_TRUE(Geometry::is_point_in_triangle(Vector2(0.5, 0), Vector2(0, 0), Vector2(0, 1), Vector2(1, 0)));

	// A point that is no number is in no triangle, and a triangle of no area
	// holds only the points on it ("all not positive" held for its whole line,
	// or for every point when its corners are one).
	const struct {
		// The corners need not be in order along their line: one row runs from x = 2 down to 0.
		// The flat triangles span x from 0 to 2, so 5 and -3 are outside, 1.5 is inside, and (0.5,
		// 1) is off the line.
		Vector2 s, a, b, c;
		bool inside;
	} degenerate[] = {
		{ { NAN, 0.2f }, { 0, 0 }, { 1, 0 }, { 0, 1 }, false },
		{ { NAN, NAN }, { 0, 0 }, { 0, 1 }, { 1, 0 }, false },
		{ { 5, 5 }, { 1, 1 }, { 1, 1 }, { 1, 1 }, false },
		{ { 1, 1 }, { 1, 1 }, { 1, 1 }, { 1, 1 }, true },
		{ { 5, 0 }, { 0, 0 }, { 1, 0 }, { 2, 0 }, false },
		{ { -3, 0 }, { 2, 0 }, { 1, 0 }, { 0, 0 }, false },
		{ { 1.5f, 0 }, { 0, 0 }, { 1, 0 }, { 2, 0 }, true },
		{ { 0.5f, 1 }, { 0, 0 }, { 1, 0 }, { 2, 0 }, false },
	};
	for (const auto &d : degenerate) {
		EXPECT_EQ(Geometry::is_point_in_triangle(d.s, d.a, d.b, d.c), d.inside) << d.s.x << " " << d.s.y << " in " << d.a.x << " " << d.b.x << " " << d.c.x;
	}

	// A 2 by 2 square without its upper right quarter. The point (1.5, 1.5) is in that notch, so a
	// test against the bounding box or the convex hull would wrongly accept it.
	Vector<Vector2> l_shape;
	for (Vector2 p : { Vector2(0, 0), Vector2(2, 0), Vector2(2, 1), Vector2(1, 1), Vector2(1, 2), Vector2(0, 2) }) {
		l_shape.push_back(p);
	}
	EXPECT_TRUE(Geometry::is_point_in_polygon(Vector2(0.5, 0.5), l_shape));
	EXPECT_TRUE(Geometry::is_point_in_polygon(Vector2(0.5, 1.5), l_shape));
	EXPECT_FALSE(Geometry::is_point_in_polygon(Vector2(1.5, 1.5), l_shape));
	EXPECT_FALSE(Geometry::is_point_in_polygon(Vector2(5, 5), l_shape));
	// Shrinking to two points leaves just the segment from (0, 0) to (2, 0). The point tested next
	// lies on it, yet fewer than three points have no inside.
	ASSERT_EQ(l_shape.resize(2), OK);
	EXPECT_FALSE(Geometry::is_point_in_polygon(Vector2(0.5, 0), l_shape));
}

TEST(Geometry, RaysAndSegmentsAgainstSolids) {
	Vector3 r, n;
	const Vector3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
	// The ray starts above the triangle and points down; the hit point is an optional output, left
	// out in the misses below.
	EXPECT_TRUE(Geometry::ray_intersects_triangle(Vector3(0.2, 0.2, 1), Vector3(0, 0, -1), a, b, c, &r));
	EXPECT_TRUE(Near(r, Vector3(0.2, 0.2, 0)));
	EXPECT_FALSE(Geometry::ray_intersects_triangle(Vector3(0.2, 0.2, 1), Vector3(0, 0, 1), a, b, c)); // away
	EXPECT_FALSE(Geometry::ray_intersects_triangle(Vector3(0.2, 0.2, 1), Vector3(1, 0, 0), a, b, c)); // parallel
	EXPECT_TRUE(Geometry::segment_intersects_triangle(Vector3(0.2, 0.2, 1), Vector3(0.2, 0.2, -1), a, b, c, &r));
	EXPECT_TRUE(Near(r, Vector3(0.2, 0.2, 0)));
	EXPECT_FALSE(Geometry::segment_intersects_triangle(Vector3(0.2, 0.2, 1), Vector3(0.2, 0.2, 0.5), a, b, c)); // ends before

	// The first crossing along the segment is the one reported, at x = -1 and not x = 1, with the
	// normal pointing out of the sphere.
	EXPECT_TRUE(Geometry::segment_intersects_sphere(Vector3(-5, 0, 0), Vector3(5, 0, 0), Vector3(), 1, &r, &n));
	EXPECT_TRUE(Near(r, Vector3(-1, 0, 0)));
	EXPECT_TRUE(Near(n, Vector3(-1, 0, 0)));
	EXPECT_FALSE(Geometry::segment_intersects_sphere(Vector3(0, 0, 0), Vector3(5, 0, 0), Vector3(), 1)); // starts inside
	EXPECT_FALSE(Geometry::segment_intersects_sphere(Vector3(-5, 2, 0), Vector3(5, 2, 0), Vector3(), 1));
	EXPECT_FALSE(Geometry::segment_intersects_sphere(Vector3(-5, 0, 0), Vector3(-5, 0, 0), Vector3(), 1));

	// Cylinder of height 2 and radius 1 on Z: through the side, through a
	// cap, from inside, and a miss.
	EXPECT_TRUE(Geometry::segment_intersects_cylinder(Vector3(-5, 0, 0.5), Vector3(5, 0, 0.5), 2, 1, &r, &n));
	EXPECT_TRUE(Near(r, Vector3(-1, 0, 0.5)));
	EXPECT_TRUE(Near(n, Vector3(-1, 0, 0)));
	EXPECT_TRUE(Geometry::segment_intersects_cylinder(Vector3(0.5, 0, 5), Vector3(0.5, 0, -5), 2, 1, &r, &n));
	EXPECT_TRUE(Near(r, Vector3(0.5, 0, 1)));
	EXPECT_TRUE(Near(n, Vector3(0, 0, 1)));
	// Starting inside counts as a hit at the start itself, here with the normal of the lower cap.
	// The sphere and convex tests differ: they miss in that case, so the three can't be swapped
	// freely.
	EXPECT_TRUE(Geometry::segment_intersects_cylinder(Vector3(0, 0, -0.5), Vector3(5, 0, -0.5), 2, 1, &r, &n));
	EXPECT_TRUE(Near(r, Vector3(0, 0, -0.5)));
	EXPECT_TRUE(Near(n, Vector3(0, 0, -1)));
	EXPECT_FALSE(Geometry::segment_intersects_cylinder(Vector3(-5, 2, 0), Vector3(5, 2, 0), 2, 1));
	// A height of 2 is centred on the origin, so the caps are at z = 1 and z = -1, and z = 3
	// passes above.
	EXPECT_FALSE(Geometry::segment_intersects_cylinder(Vector3(-5, 0, 3), Vector3(5, 0, 3), 2, 1));

	// The argument holds half sizes, so the box reaches from -1 to 1 on each axis. Its planes are
	// handed on as a raw pointer with a count that must match the set, 6 here.
	PoolVector<Plane> box = Geometry::build_box_planes(Vector3(1, 1, 1));
	PoolVector<Plane>::Read rd = box.read();
	EXPECT_TRUE(Geometry::segment_intersects_convex(Vector3(-5, 0, 0), Vector3(5, 0, 0), rd.ptr(), 6, &r, &n));
	EXPECT_TRUE(Near(r, Vector3(-1, 0, 0)));
	EXPECT_EQ(n, Vector3(-1, 0, 0));
	EXPECT_FALSE(Geometry::segment_intersects_convex(Vector3(0, 0, 0), Vector3(5, 0, 0), rd.ptr(), 6, &r, &n)); // starts inside
	// With a count of 0 there is no solid, so the answer is a miss even though the pointer is
	// valid.
	EXPECT_FALSE(Geometry::segment_intersects_convex(Vector3(-5, 0, 0), Vector3(5, 0, 0), rd.ptr(), 0, &r, &n));

	// The result is the fraction of the segment covered at the first crossing: from x = -2 to x =
	// -1 is 1 of 4 units, so 0.25. A miss gives -1, which no fraction can be.
	EXPECT_FLOAT_EQ(Geometry::segment_intersects_circle(Vector2(-2, 0), Vector2(2, 0), Vector2(), 1), 0.25f);
	// The segment does leave the circle at half its length, but only an entry counts.
	EXPECT_EQ(Geometry::segment_intersects_circle(Vector2(0, 0), Vector2(2, 0), Vector2(), 1), -1); // starts inside
	EXPECT_EQ(Geometry::segment_intersects_circle(Vector2(-2, 2), Vector2(2, 2), Vector2(), 1), -1);
	EXPECT_EQ(Geometry::segment_intersects_circle(Vector2(-3, 0), Vector2(-2, 0), Vector2(), 1), -1); // ends before
}

// A coordinate, radius or height that is no number (or a length that is
// infinite) makes every comparison false: the tests are written so that a
// false comparison misses, instead of reaching a hit at a NaN point. A
// negative radius or height is no solid either.
TEST(Geometry, NoNumberOrNegativeSizeNeverHits) {
	const real_t nan = NAN;
	const real_t inf = INFINITY;
	Vector2 r2(-7, -7);
	Vector3 r3, n3;
	// The calls run while this array is being filled, before the loop starts. The 2D rows share
	// `r2`, so the single check after the loop covers them together: a write by one of them would
	// show there.
	const struct {
		const char *name;
		bool hit;
	} cases[] = {
		{ "segment to infinity", Geometry::segment_intersects_segment_2d(Vector2(0, 0), Vector2(inf, 0), Vector2(1, -1), Vector2(1, 1), &r2) },
		{ "segment crossed from NaN", Geometry::segment_intersects_segment_2d(Vector2(0, 0), Vector2(2, 0), Vector2(nan, -1), Vector2(1, 1), &r2) },
		{ "line of NaN direction", Geometry::line_intersects_line_2d(Vector2(0, 0), Vector2(nan, 0), Vector2(0, 1), Vector2(1, 1), r2) },
		{ "sphere of NaN radius", Geometry::segment_intersects_sphere(Vector3(-3, 0, 0), Vector3(3, 0, 0), Vector3(), nan, &r3, &n3) },
		{ "cylinder of NaN height", Geometry::segment_intersects_cylinder(Vector3(-3, 0, 0), Vector3(3, 0, 0), nan, 1, &r3, &n3) },
		{ "cylinder of NaN radius", Geometry::segment_intersects_cylinder(Vector3(-3, 0, 0), Vector3(3, 0, 0), 2, nan, &r3, &n3) },
		{ "cylinder of NaN radius along its axis", Geometry::segment_intersects_cylinder(Vector3(0, 0, -3), Vector3(0, 0, 3), 2, nan, &r3, &n3) },
		{ "cylinder of negative radius", Geometry::segment_intersects_cylinder(Vector3(-3, 0, 0), Vector3(3, 0, 0), 2, -1, &r3, &n3) },
		{ "cylinder of negative height", Geometry::segment_intersects_cylinder(Vector3(0, 0, -3), Vector3(0, 0, 3), -2, 1, &r3, &n3) },
		{ "sphere of negative radius", Geometry::segment_intersects_sphere(Vector3(-3, 0, 0), Vector3(3, 0, 0), Vector3(), -1, &r3, &n3) },
	};
	for (const auto &c : cases) {
		EXPECT_FALSE(c.hit) << c.name;
	}
	EXPECT_EQ(r2, Vector2(-7, -7));

	// A segment of no length has no first crossing with a circle, and a NaN
	// anywhere gives none either (both gave NaN).
	const struct {
		// The points of no length lie outside, at the centre and on the circle itself. In each
		// case the quadratic for the crossing has a leading coefficient of 0, so dividing by it
		// must be avoided.
		Vector2 from, to, centre;
		real_t radius;
	} circles[] = {
		{ { 5, 5 }, { 5, 5 }, { 0, 0 }, 1 },
		{ { 0, 0 }, { 0, 0 }, { 0, 0 }, 1 },
		{ { 1, 0 }, { 1, 0 }, { 0, 0 }, 1 },
		{ { nan, 0 }, { 2, 0 }, { 0, 0 }, 1 },
		{ { -2, 0 }, { 2, 0 }, { 0, 0 }, nan },
	};
	for (const auto &c : circles) {
		EXPECT_EQ(Geometry::segment_intersects_circle(c.from, c.to, c.centre, c.radius), -1) << c.from.x << " " << c.radius;
	}
}

TEST(Geometry, Uv84NormalBit) {
	// Among the horizontal normals a quarter turn from +Z to +X moves the bit by 2, from 12 to 14,
	// and a half turn to -Z moves it by 4, to 8. The last row has a length slightly above 1, as
	// rounding can leave after normalizing, and must still count as up.
	const struct {
		Vector3 n;
		int bit;
	} cases[] = {
		{ { 0, 1, 0 }, 24 },
		{ { 0, -1, 0 }, 25 },
		{ { 1, 0, 0 }, 14 },
		{ { 0, 0, 1 }, 12 },
		{ { 0, 0, -1 }, 8 },
		{ { 0, 1.0001f, 0 }, 24 },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(Geometry::get_uv84_normal_bit(c.n), c.bit);
	}
	// A normal that is no number has no bit; it is refused with the bit of
	// "up" (a NaN latitude gave -8, outside the 26 bits).
	const Vector3 no_numbers[] = { { NAN, NAN, NAN }, { 0, NAN, 0 }, { NAN, 0.5f, 0 }, { 0, 0.5f, NAN } };
	for (const Vector3 &n : no_numbers) {
		// Both the fallback value and the report are checked, as a caller can't tell 24 from a
		// real "up" by the value alone.
		EXPECT_REPORT(EXPECT_EQ(Geometry::get_uv84_normal_bit(n), 24), "A normal that is no number has no UV84 bit; 24 (up) is given.");
	}
}

// The points keep the order in which they are listed, and that order is the outline's winding.
Vector<Vector3> poly3(std::initializer_list<Vector3> p_points) {
	Vector<Vector3> v;
	for (const Vector3 &p : p_points) {
		v.push_back(p);
	}
	return v;
}

TEST(Geometry, ClipPolygon) {
	Vector<Vector3> square = poly3({ { -1, -1, 0 }, { 1, -1, 0 }, { 1, 1, 0 }, { -1, 1, 0 } });
	// The part behind the plane is kept, here x <= 0. The two edges that cross x = 0 each gain a
	// new corner, (0, -1) and (0, 1), and the walk round the outline keeps its order.
	Vector<Vector3> clipped = Geometry::clip_polygon(square, Plane(Vector3(1, 0, 0), 0));
	Vector<Vector3> expected = poly3({ { -1, -1, 0 }, { 0, -1, 0 }, { 0, 1, 0 }, { -1, 1, 0 } });
	ASSERT_EQ(clipped.size(), 4);
	for (int i = 0; i < 4; i++) {
		EXPECT_TRUE(Near(clipped[i], expected[i])) << i;
	}
	// In the plane: unchanged; wholly in front: empty; empty stays empty.
	EXPECT_EQ(Geometry::clip_polygon(square, Plane(Vector3(0, 0, 1), 0)).size(), 4);
	// The plane is z = -1 with its normal up, so the square at z = 0 is 1 in front of it and
	// nothing remains.
	EXPECT_EQ(Geometry::clip_polygon(square, Plane(Vector3(0, 0, 1), -1)).size(), 0);
	EXPECT_EQ(Geometry::clip_polygon(Vector<Vector3>(), Plane(Vector3(0, 0, 1), 0)).size(), 0);
}

Vector<Vector2> pts(std::initializer_list<Vector2> p_points) {
	Vector<Vector2> v;
	for (const Vector2 &p : p_points) {
		v.push_back(p);
	}
	return v;
}

TEST(Geometry, ConvexHull2D) {
	// A hull starts at the point with the least x, then the least y, and repeats it at the end to
	// close the loop. Points inside or along an edge and duplicates are dropped. A single point is
	// not repeated, while two points give three entries.
	const struct {
		Vector<Vector2> in, hull;
	} cases[] = {
		{ pts({ { 0, 0 }, { 1, 0 }, { 2, 0 }, { 1, 1 } }), pts({ { 0, 0 }, { 2, 0 }, { 1, 1 }, { 0, 0 } }) },
		{ pts({ { 3, 3 } }), pts({ { 3, 3 } }) },
		{ pts({ { 2, 0 }, { 1, 0 } }), pts({ { 1, 0 }, { 2, 0 }, { 1, 0 } }) },
		{ pts({}), pts({}) },
		{ pts({ { 1, 1 }, { 0, 0 }, { 1, 1 }, { 0, 1 }, { 1, 0 }, { 0.5, 0.5 } }), pts({ { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 }, { 0, 0 } }) },
	};
	for (const auto &c : cases) {
		Vector<Vector2> h = Geometry::convex_hull_2d(c.in);
		// The size is asserted before the loop because the loop indexes the expected hull with the
		// same counter.
		ASSERT_EQ(h.size(), c.hull.size());
		for (int i = 0; i < h.size(); i++) {
			EXPECT_EQ(h[i], c.hull[i]);
		}
	}
}

TEST(Geometry, AnOutlineIsConvexWhenItGoesRoundOnceTurningOneWay) {
	// Going round in 30,000 steps turns each corner by 360 / 30,000 = 0.012 degrees, so small that
	// rounded coordinates can disturb single turns. The outline must still count as convex.
	const Vector<Vector2> fine_circle = tandu_test::round_outline(30000, 100);
	Vector<Vector2> reversed_circle = fine_circle;
	reversed_circle.invert();
	// The star is the row that a check of turning direction alone would pass: its five corners
	// turn the same way, but by 144 degrees each, 720 in total, which is twice round. Outlines of
	// fewer than three points count as convex.
	const struct {
		const char *name;
		Vector<Vector2> outline;
		bool convex;
	} cases[] = {
		{ "square", pts({ { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } }), true },
		{ "square the other way", pts({ { 0, 1 }, { 1, 1 }, { 1, 0 }, { 0, 0 } }), true },
		{ "square with a point on an edge", pts({ { 0, 0 }, { 0.5, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } }), true },
		{ "square with a repeated point", pts({ { 0, 0 }, { 1, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 }, { 0, 0 } }), true },
		{ "30,000 points round a circle", fine_circle, true },
		{ "the same the other way", reversed_circle, true },
		{ "triangle", pts({ { 0, 0 }, { 1, 0 }, { 0, 1 } }), true },
		{ "two points", pts({ { 0, 0 }, { 1, 0 } }), true },
		{ "nothing", pts({}), true },
		{ "a dent", pts({ { 0, 0 }, { 2, 0 }, { 1, 1 }, { 2, 2 }, { 0, 2 } }), false },
		{ "the square's corners crossed", pts({ { 0, 0 }, { 1, 1 }, { 1, 0 }, { 0, 1 } }), false },
		{ "a star in one stroke", pts({ { 0, 3 }, { 2, -3 }, { -3, 1 }, { 3, 1 }, { -2, -3 } }), false },
		{ "a spike back along an edge", pts({ { 0, 0 }, { 2, 0 }, { 1, 0 }, { 1, 1 } }), false },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(Geometry::is_polygon_convex(c.outline), c.convex) << c.name;
	}
}

// A NaN coordinate makes the points' order no strict weak ordering; the
// sort under the hull stays inside the array, so the hull is still made of
// the given points (63 of them, as a fuzz input had).
TEST(Geometry, ConvexHull2DWithANaNPointStaysInside) {
	const int count = 63;
	// Each of the 63 points is spoiled in turn, first in x and then in y, because where the sort
	// meets the NaN depends on its position in the input.
	for (int at = 0; at < count; at++) {
		for (int axis = 0; axis < 2; axis++) {
			Vector<Vector2> points;
			for (int i = 0; i < count; i++) {
				const real_t angle = real_t(i) * 2.399963f; // golden-angle spiral
				const real_t radius = 1 + real_t(i % 7);
				points.push_back(Vector2(Math::cos(angle), Math::sin(angle)) * radius);
			}
			// The NaN is written only after the points are complete, so each round differs from a
			// clean spiral in exactly one coordinate.
			points.write_proxy[at][axis] = NAN;
			Vector<Vector2> hull = Geometry::convex_hull_2d(points);
			// At most each point once plus the repeat of the first one that closes the hull.
			ASSERT_LE(hull.size(), count + 1) << at;
			for (int i = 0; i < hull.size(); i++) {
				bool given = false;
				for (int j = 0; j < count && !given; j++) {
					// A NaN is unequal even to itself, so the spoiled point can't be found by
					// comparing. A hull point with a NaN in it is therefore matched to index `at`
					// instead.
					given = hull[i] == points[j] || (j == at && (Math::is_nan(hull[i].x) || Math::is_nan(hull[i].y)));
				}
				EXPECT_TRUE(given) << at << " " << i;
			}
		}
	}
}

// Copies the set into a standard vector, so that it can be compared as a whole and indexed freely.
// The read access stays open until the copy has been made from its pointer.
std::vector<Plane> to_std(const PoolVector<Plane> &p) {
	PoolVector<Plane>::Read r = p.read();
	return std::vector<Plane>(r.ptr(), r.ptr() + p.size());
}

TEST(Geometry, PlaneSets) {
	std::vector<Plane> box = to_std(Geometry::build_box_planes(Vector3(1, 2, 3)));
	// The order is fixed as well: plus before minus on X, then Y, then Z, each plane at the half
	// size of its axis.
	std::vector<Plane> expected = { Plane(Vector3(1, 0, 0), 1), Plane(Vector3(-1, 0, 0), 1), Plane(Vector3(0, 1, 0), 2), Plane(Vector3(0, -1, 0), 2), Plane(Vector3(0, 0, 1), 3), Plane(Vector3(0, 0, -1), 3) };
	EXPECT_EQ(box, expected);

	// With no sides only the two caps remain, at half the height of 4. With sides, as below, the
	// walls come first and the caps last.
	std::vector<Plane> caps = to_std(Geometry::build_cylinder_planes(1, 4, 0, Vector3::AXIS_Y));
	ASSERT_EQ(caps.size(), 2u);
	EXPECT_EQ(caps[0], Plane(Vector3(0, 1, 0), 2));
	EXPECT_EQ(caps[1], Plane(Vector3(0, -1, 0), 2));
	std::vector<Plane> cyl = to_std(Geometry::build_cylinder_planes(1, 4, 4, Vector3::AXIS_Y));
	ASSERT_EQ(cyl.size(), 6u);
	// The walls start at +Z and go round the Y axis in quarter turns, each at the radius as its
	// distance.
	const Vector3 walls[4] = { Vector3(0, 0, 1), Vector3(1, 0, 0), Vector3(0, 0, -1), Vector3(-1, 0, 0) };
	for (int i = 0; i < 4; i++) {
		EXPECT_TRUE(Near(cyl[i].normal, walls[i])) << i;
		EXPECT_EQ(cyl[i].d, 1);
	}

	EXPECT_EQ(Geometry::build_sphere_planes(1, 3, 0).size(), 0);
	// Each longitude gives one plane on the equator and two for each latitude, so lons * (1 + 2 *
	// lats) in total: 5 * 1 = 5 here, and 4 * 5 = 20 for the sphere below.
	EXPECT_EQ(Geometry::build_sphere_planes(1, 0, 5).size(), 5);
	std::vector<Plane> sphere = to_std(Geometry::build_sphere_planes(2, 2, 4, Vector3::AXIS_Z));
	ASSERT_EQ(sphere.size(), 4u * 5);
	// The last latitude is the pole pair, once per longitude.
	EXPECT_TRUE(Near(sphere[3].normal, Vector3(0, 0, 1)));
	EXPECT_NEAR(sphere[3].d, 2, 1e-5);
	EXPECT_TRUE(Near(sphere[4].normal, Vector3(0, 0, -1)));
	EXPECT_NEAR(sphere[4].d, 2, 1e-5);

	std::vector<Plane> capsule = to_std(Geometry::build_capsule_planes(1, 4, 3, 1, Vector3::AXIS_Z));
	// Capsules count like spheres: 3 sides * (1 + 2 * 1 latitude) = 9 planes, with the wall first
	// in each group of three.
	ASSERT_EQ(capsule.size(), 3u * 3);
	EXPECT_EQ(capsule[0].d, 1); // the wall, without the half height
	EXPECT_NEAR(capsule[1].d, 3, 1e-5); // the pole: radius + half height
	EXPECT_NEAR(capsule[2].d, 3, 1e-5);
	EXPECT_EQ(Geometry::build_capsule_planes(1, 4, 0, 2).size(), 0);
}

// Sides and latitudes come from scripts; their product is the size of the
// set, and a million of each asked for tens of gigabytes.
TEST(Geometry, PlaneSetsPastAMillionPlanesAreRefused) {
	const struct {
		const char *name;
		// Each build is stored as a function and not as its result, so that it runs inside the
		// loop, while that row's report capture is active.
		std::function<PoolVector<Plane>()> build;
		// For a cylinder the count is sides + 2, so 1048574 sides land exactly on the limit. The
		// largest capsule multiplies 2147483647 by 4294967295, which needs 64-bit arithmetic for
		// the number in its report. Negative latitudes count as 0.
		int64_t count; // 0: refused
		const char *report;
	} cases[] = {
		{ "cylinder at the limit", [] { return Geometry::build_cylinder_planes(1, 2, 1048574); }, 1048576, nullptr },
		{ "cylinder past it", [] { return Geometry::build_cylinder_planes(1, 2, 1048575); }, 0, "A set of 1048577 planes is refused: at most 1048576 are made." },
		{ "sphere past it", [] { return Geometry::build_sphere_planes(1, 524288, 1); }, 0, "A set of 1048577 planes is refused: at most 1048576 are made." },
		{ "capsule past it", [] { return Geometry::build_capsule_planes(1, 2, 1024, 512); }, 0, "A set of 1049600 planes is refused: at most 1048576 are made." },
		{ "capsule with negative latitudes", [] { return Geometry::build_capsule_planes(1, 2, 1048576, -5); }, 1048576, nullptr },
		{ "capsule past the int range", [] { return Geometry::build_capsule_planes(1, 2, 2147483647, 2147483647); }, 0, "A set of 9223372030412324865 planes is refused: at most 1048576 are made." },
	};
	for (const auto &c : cases) {
		tandu_test::ReportCapture capture;
		EXPECT_EQ(c.build().size(), c.count) << c.name;
		// The whole list of messages is compared, so a refused row must report exactly once and an
		// accepted one not at all.
		EXPECT_EQ(capture.messages(), c.report ? std::vector<std::string>{ c.report } : std::vector<std::string>{}) << c.name;
	}
}

TEST(Geometry, ConvexMeshFromPlanes) {
	// The six faces have 24 corners between them, but shared ones are merged into 8 vertices and
	// 12 edges, which satisfies 8 - 12 + 6 = 2 for a closed solid.
	Geometry::MeshData cube = Geometry::build_convex_mesh(Geometry::build_box_planes(Vector3(1, 1, 1)));
	EXPECT_EQ(cube.faces.size(), 6);
	EXPECT_EQ(cube.vertices.size(), 8);
	EXPECT_EQ(cube.edges.size(), 12);
	for (int i = 0; i < cube.faces.size(); i++) {
		EXPECT_EQ(cube.faces[i].indices.size(), 4);
		// Clockwise seen from outside: the winding's normal points in.
		const Vector<int> &ix = cube.faces[i].indices;
		// The first three corners are enough to find the winding, because a face is flat and
		// convex.
		Vector3 wind = (cube.vertices[ix[1]] - cube.vertices[ix[0]]).cross(cube.vertices[ix[2]] - cube.vertices[ix[0]]);
		EXPECT_LT(wind.dot(cube.faces[i].plane.normal), 0);
	}
	for (int i = 0; i < cube.vertices.size(); i++) {
		EXPECT_TRUE(Near(cube.vertices[i].abs(), Vector3(1, 1, 1)));
	}

	PoolVector<Plane> one;
	one.push_back(Plane(Vector3(0, 0, 1), 2));
	// A single plane bounds nothing, so its face is a finite square reaching 1024 each way from
	// the centre. A set of planes that does not close gives such a cut-off shape rather than an
	// error.
	Geometry::MeshData square = Geometry::build_convex_mesh(one);
	ASSERT_EQ(square.faces.size(), 1);
	EXPECT_EQ(square.vertices.size(), 4);
	EXPECT_EQ(square.edges.size(), 4);
	EXPECT_TRUE(Near(square.vertices[0].abs(), Vector3(1024, 1024, 2)));

	// Two identical planes: two faces over one set of vertices and edges.
	one.push_back(Plane(Vector3(0, 0, 1), 2));
	Geometry::MeshData twice = Geometry::build_convex_mesh(one);
	EXPECT_EQ(twice.faces.size(), 2);
	EXPECT_EQ(twice.vertices.size(), 4);
	EXPECT_EQ(twice.edges.size(), 4);

	// A plane outside the box of the others yields no face.
	PoolVector<Plane> extra = Geometry::build_box_planes(Vector3(1, 1, 1));
	// The cube's farthest corner in this direction is at sqrt(2), about 1.41, well short of the
	// plane's distance of 5.
	extra.push_back(Plane(Vector3(1, 1, 0).normalized(), 5));
	Geometry::MeshData same = Geometry::build_convex_mesh(extra);
	EXPECT_EQ(same.faces.size(), 6);
	EXPECT_EQ(same.vertices.size(), 8);

	EXPECT_EQ(Geometry::build_convex_mesh(PoolVector<Plane>()).faces.size(), 0);
}

TEST(Geometry, OptimizeVertices) {
	Geometry::MeshData m;
	for (int i = 0; i < 10; i++) {
		// The x of each vertex is its old index, which makes it possible to see below where a kept
		// vertex came from.
		m.vertices.push_back(Vector3(i, 0, 0));
	}
	Geometry::MeshData::Face f;
	f.indices.push_back(5);
	f.indices.push_back(2);
	f.indices.push_back(8);
	m.faces.push_back(f);
	Geometry::MeshData::Edge e;
	e.a = 7;
	e.b = 5;
	m.edges.push_back(e);
	// Vertices are renumbered in order of first use, faces before edges: 5, 2, 8 become 0, 1, 2,
	// then the edge adds 7 as 3 and reuses 0 for 5. The six unused vertices are dropped.
	m.optimize_vertices();
	ASSERT_EQ(m.vertices.size(), 4);
	EXPECT_EQ(m.faces[0].indices[0], 0);
	EXPECT_EQ(m.faces[0].indices[1], 1);
	EXPECT_EQ(m.faces[0].indices[2], 2);
	EXPECT_EQ(m.edges[0].a, 3);
	EXPECT_EQ(m.edges[0].b, 0);
	EXPECT_EQ(m.vertices[0], Vector3(5, 0, 0));
	EXPECT_EQ(m.vertices[3], Vector3(7, 0, 0));
}

} // namespace

namespace {

// Builds a closed solid of four faces at the given corner. Its six edges are each shared by two
// faces, which walk them in opposite directions, and this is what lets the separation link a face
// to its neighbours.
PoolVector<Face3> tetrahedron(const Vector3 &p_at) {
	// Wound alike, so every edge is walked both ways.
	Vector3 a = p_at, b = p_at + Vector3(1, 0, 0), c = p_at + Vector3(0, 1, 0), d = p_at + Vector3(0, 0, 1);
	PoolVector<Face3> f;
	f.push_back(Face3(a, c, b));
	f.push_back(Face3(a, b, d));
	f.push_back(Face3(a, d, c));
	f.push_back(Face3(b, c, d));
	return f;
}

TEST(Geometry, SeparateObjects) {
	PoolVector<Face3> two = tetrahedron(Vector3());
	two.append_array(tetrahedron(Vector3(5, 0, 0)));
	PoolVector<PoolVector<Face3>> objects = Geometry::separate_objects(two);
	// The two solids touch nowhere, so no link leads from one to the other. The second object
	// starts with the first face of the second solid, so input order is kept.
	ASSERT_EQ(objects.size(), 2);
	EXPECT_EQ(objects[0].size(), 4);
	EXPECT_EQ(objects[1].size(), 4);
	EXPECT_EQ(objects[1][0].vertex[0], Vector3(5, 0, 0));

	PoolVector<Face3> lone;
	lone.push_back(Face3(Vector3(), Vector3(1, 0, 0), Vector3(0, 1, 0)));
	// A triangle whose edges have no neighbour is not part of a closed surface, and it is left out
	// of the result instead of becoming an object of its own.
	EXPECT_EQ(Geometry::separate_objects(lone).size(), 0);

	// The same solid twice puts four faces on each edge, where only two can be linked. The whole
	// call is then given up with an empty result, not just the faces concerned.
	PoolVector<Face3> twice = tetrahedron(Vector3());
	twice.append_array(tetrahedron(Vector3()));
	EXPECT_REPORTS(EXPECT_EQ(Geometry::separate_objects(twice).size(), 0), "already linked\n", "Condition ' error ' is true. returned: PoolVector<PoolVector<Face3> >()");
}

TEST(Geometry, WrapGeometry) {
	real_t err = 0;
	EXPECT_EQ(Geometry::wrap_geometry(PoolVector<Face3>(), &err).size(), 0);
	// The error is written even for empty input. It is the diagonal of a cell 0.02 wide, about
	// 0.035, which matches a box of no size grown by 0.01 on each side.
	EXPECT_FLOAT_EQ(err, Vector3(0.02, 0.02, 0.02).length());

	// One small triangle: the 12 triangles of its grown bounding box.
	PoolVector<Face3> one;
	one.push_back(Face3(Vector3(0, 0, 0), Vector3(0.5, 0, 0), Vector3(0, 0.5, 0.2)));
	PoolVector<Face3> shell = Geometry::wrap_geometry(one);
	ASSERT_EQ(shell.size(), 12);
	// The box starts at a real corner of the shell; starting from a default one would always
	// include the origin.
	AABB box(shell[0].vertex[0], Vector3());
	for (int i = 0; i < shell.size(); i++) {
		for (int k = 0; k < 3; k++) {
			box.expand_to(shell[i].vertex[k]);
		}
	}
	// Growing by 0.01 on each side moves the low corner from 0 to -0.01 and adds 0.02 to each
	// size: 0.5 becomes 0.52 and 0.2 becomes 0.22.
	EXPECT_TRUE(Near(box.position, Vector3(-0.01, -0.01, -0.01)));
	EXPECT_TRUE(Near(box.size, Vector3(0.52, 0.52, 0.22)));

	// A closed hollow box 10 wide: only the outer surface, 11 voxels a side.
	PoolVector<Face3> hollow;
	Geometry::MeshData cube = Geometry::build_convex_mesh(Geometry::build_box_planes(Vector3(5, 5, 5)));
	for (int f = 0; f < cube.faces.size(); f++) {
		const Vector<int> &ix = cube.faces[f].indices;
		// Cuts each face into a fan from its first corner: a quad gives (0, 1, 2) and (0, 2, 3),
		// so the cube becomes 12 triangles.
		for (int k = 1; k + 1 < ix.size(); k++) {
			hollow.push_back(Face3(cube.vertices[ix[0]], cube.vertices[ix[k]], cube.vertices[ix[k + 1]]));
		}
	}
	shell = Geometry::wrap_geometry(hollow, &err);
	// Six sides of 11 * 11 cells with two triangles each make 1452. Wrapping the hollow's inner
	// surface as well would give more.
	EXPECT_EQ(shell.size(), 6 * 11 * 11 * 2);
	// 50 units wide: 20 voxels on that axis.
	PoolVector<Face3> wide;
	wide.push_back(Face3(Vector3(0, 0, 0), Vector3(50, 0, 0), Vector3(0, 0.5, 0)));
	Geometry::wrap_geometry(wide, &err);
	// With the axis divided into 20, a cell is a little over 50 / 20 = 2.5 long, and its diagonal
	// is longer still. The error thus grows with the size of the input.
	EXPECT_GT(err, 2.5);
}

TEST(Geometry, MakeAtlas) {
	// Positions are listed in the order of the input rectangles, whatever order they were placed
	// in. The size is the extent actually used and is not rounded up: a 100 wide square with rows
	// below it ending at 120 + 20 gives 100 by 140.
	const struct {
		std::vector<Vector2i> rects;
		std::vector<Vector2i> positions;
		Vector2i size;
	} cases[] = {
		{ { { 100, 50 } }, { { 0, 0 } }, { 100, 50 } },
		{ { { 64, 64 }, { 64, 64 } }, { { 0, 0 }, { 0, 64 } }, { 64, 128 } },
		{ std::vector<Vector2i>(8, Vector2i(10, 10)), { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 20, 0 }, { 20, 10 }, { 0, 10 }, { 10, 20 }, { 20, 20 } }, { 30, 30 } },
		{ { { 100, 100 }, { 30, 20 }, { 30, 20 }, { 30, 20 } }, { { 0, 0 }, { 0, 100 }, { 30, 100 }, { 30, 120 } }, { 100, 140 } },
	};
	for (const auto &c : cases) {
		Vector<Vector2i> rects, result;
		for (const Vector2i &r : c.rects) {
			rects.push_back(r);
		}
		Vector2i size;
		Geometry::make_atlas(rects, result, size);
		ASSERT_EQ(result.size(), int(c.positions.size()));
		for (int i = 0; i < result.size(); i++) {
			EXPECT_EQ(result[i], c.positions[i]) << i;
		}
		EXPECT_EQ(size, c.size);
	}
	Vector<Vector2i> none, result;
	Vector2i size(-1, -1);
	// Both refused calls must leave the size as it was, so a caller who reads it after a failure
	// sees its own earlier value.
	EXPECT_REPORT(Geometry::make_atlas(none, result, size), "Condition ' p_rects.size() == 0 ' is true.");
	EXPECT_EQ(size, Vector2i(-1, -1));
	Vector<Vector2i> too_wide;
	// A rectangle 5000 wide fits no layout that is tried, so none is chosen and the call ends with
	// a report.
	too_wide.push_back(Vector2i(5000, 1));
	EXPECT_REPORT(Geometry::make_atlas(too_wide, result, size), "Condition ' best == -1 ' is true.");
	EXPECT_EQ(size, Vector2i(-1, -1));
}

} // namespace
