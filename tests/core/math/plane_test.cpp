/*
 * Exercises Plane, whose points x satisfy normal.dot(x) == d, from construction through point
 * queries to intersections and approximate comparison. Each test builds its own planes, so the
 * tests share no state and run in any order. The intersection tests assert the boolean result
 * before reading the point written through the pointer.
 */
#include "math_test_util.h"

using math_test::Near;

namespace {

TEST(Plane, Construction) {
	const Plane p(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0));
	EXPECT_EQ(p.normal, Vector3(0, 0, -1));
	EXPECT_EQ(p.d, 0);
	const Plane ccw(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), COUNTER_CLOCKWISE);
	EXPECT_EQ(ccw.normal, Vector3(0, 0, 1));
	// Three points on one line span no plane, so the result equals the default Plane.
	const Plane degenerate(Vector3(1, 1, 1), Vector3(2, 2, 2), Vector3(3, 3, 3));
	EXPECT_EQ(degenerate, Plane());

	// A point and a normal give d as their dot product, 5 * 2 = 10; the normal keeps its length of
	// 2.
	EXPECT_EQ(Plane(Vector3(0, 0, 5), Vector3(0, 0, 2)), Plane(0, 0, 2, 10));
	EXPECT_EQ(Plane(Vector3(1, 0, 0), 3).d, 3);
	EXPECT_EQ(Plane(Vector3(5, 1, 2), Vector3(0, 0, 1)).center(), Vector3(0, 0, 2));
}

TEST(Plane, Normalization) {
	// A zero normal cannot be scaled to unit length, so d is cleared too instead of being divided
	// by zero.
	EXPECT_EQ(Plane(0, 0, 0, 5).normalized(), Plane(0, 0, 0, 0));
	EXPECT_EQ(Plane(0, 0, 2, 4).normalized(), Plane(0, 0, 1, 2));
	Plane p(3, 0, 4, 10);
	// The normal (3, 0, 4) has length 5, and d is divided by it as well: 10 / 5 = 2.
	p.normalize();
	EXPECT_TRUE(Near(p, Plane(0.6f, 0, 0.8f, 2)));
	p.set_normal(Vector3(1, 0, 0));
	EXPECT_EQ(p.get_normal(), Vector3(1, 0, 0));
	EXPECT_TRUE(Near(p, Plane(1, 0, 0, 2)));
}

TEST(Plane, PointQueries) {
	const Plane p(0, 1, 0, 2);
	EXPECT_EQ(p.distance_to(Vector3(5, 5, 5)), 3);
	EXPECT_EQ(p.distance_to(Vector3(5, -1, 5)), -3);
	EXPECT_TRUE(p.is_point_over(Vector3(0, 3, 0)));
	// Strictly over: a point on the plane does not count.
	EXPECT_FALSE(p.is_point_over(Vector3(0, 2, 0)));
	EXPECT_TRUE(p.has_point(Vector3(7, 2, 7)));
	// The tolerance is inclusive, as the distance here is exactly 0.5.
	EXPECT_TRUE(p.has_point(Vector3(7, 2.5f, 7), 0.5f));
	EXPECT_FALSE(p.has_point(Vector3(7, 2.1f, 7)));
	EXPECT_EQ(p.project(Vector3(3, 9, 4)), Vector3(3, 2, 4));
	EXPECT_EQ(p.get_any_point(), Vector3(0, 2, 0));
	EXPECT_EQ(-p, Plane(0, -1, 0, -2));
}

TEST(Plane, PerpendicularNormal) {
	EXPECT_EQ(Plane(1, 0, 0, 0).get_any_perpendicular_normal(), Vector3(0, 1, 0));
	EXPECT_EQ(Plane(0, 0, 1, 0).get_any_perpendicular_normal(), Vector3(1, 0, 0));
	const Plane tilted = Plane(1, 1, 1, 0).normalized();
	const Vector3 perp = tilted.get_any_perpendicular_normal();
	EXPECT_NEAR(perp.dot(tilted.normal), 0, 1e-6);
	EXPECT_TRUE(perp.is_normalized());
}

TEST(Plane, ThreePlanes) {
	const Plane x(1, 0, 0, 1), y(0, 1, 0, 2), z(0, 0, 1, 3);
	Vector3 result(9, 9, 9);
	ASSERT_TRUE(x.intersect_3(y, z, &result));
	EXPECT_TRUE(Near(result, Vector3(1, 2, 3)));
	EXPECT_TRUE(x.intersect_3(y, z));

	// Parallel planes share no single point; the reset values show that a failed call leaves the
	// output alone.
	result = Vector3(9, 9, 9);
	EXPECT_FALSE(x.intersect_3(Plane(1, 0, 0, 5), z, &result));
	EXPECT_EQ(result, Vector3(9, 9, 9));
}

TEST(Plane, Ray) {
	const Plane ground(0, 0, 1, 0);
	Vector3 hit(9, 9, 9);
	ASSERT_TRUE(ground.intersects_ray(Vector3(0, 0, 5), Vector3(0, 0, -1), &hit));
	EXPECT_EQ(hit, Vector3(0, 0, 0));
	EXPECT_FALSE(ground.intersects_ray(Vector3(0, 0, 5), Vector3(0, 0, 1), &hit));
	EXPECT_FALSE(ground.intersects_ray(Vector3(0, 0, 5), Vector3(1, 0, 0), &hit));
	// Starting on the plane and pointing away: the start point.
	ASSERT_TRUE(ground.intersects_ray(Vector3(2, 3, 0), Vector3(0, 0, 1), &hit));
	EXPECT_EQ(hit, Vector3(2, 3, 0));
}

TEST(Plane, Segment) {
	const Plane ground(0, 0, 1, 0);
	Vector3 hit;
	// z runs from 1 to -3, so the crossing lies a quarter of the way along.
	ASSERT_TRUE(ground.intersects_segment(Vector3(1, 1, 1), Vector3(1, 1, -3), &hit));
	EXPECT_TRUE(Near(hit, Vector3(1, 1, 0)));
	// The crossing may lie up to 0.00001 of the length outside the segment.
	EXPECT_TRUE(ground.intersects_segment(Vector3(0, 0, -0.000005f), Vector3(0, 0, -1), &hit));
	EXPECT_FALSE(ground.intersects_segment(Vector3(0, 0, -0.0001f), Vector3(0, 0, -1), &hit));
	EXPECT_TRUE(ground.intersects_segment(Vector3(0, 0, 1), Vector3(0, 0, 0.000005f), &hit));
	EXPECT_FALSE(ground.intersects_segment(Vector3(0, 0, 1), Vector3(0, 0, 0.0001f), &hit));
	EXPECT_FALSE(ground.intersects_segment(Vector3(0, 0, 1), Vector3(5, 0, 1), &hit));
}

TEST(Plane, AlmostLike) {
	const Plane a(0, 0, 1, 1);
	const Vector3 tilted = Vector3(0, 0, 1).rotated(Vector3(1, 0, 0), (real_t)Math::deg2rad(0.1));
	EXPECT_TRUE(a.is_almost_like(Plane(tilted, 1.00005f)));
	EXPECT_FALSE(a.is_almost_like(Plane(tilted, 1.0002f)));
	// An equal d is not enough when the normals are opposite.
	EXPECT_FALSE(a.is_almost_like(Plane(0, 0, -1, 1)));
}

} // namespace
