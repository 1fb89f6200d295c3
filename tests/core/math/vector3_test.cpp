/*
 * Pins down Vector3 with hand-computed values: lengths, axis selection, rounding, ordering,
 * products, projections, interpolation and rotation. Whole-number results are compared exactly and
 * those from roots or trigonometry through Near or a float comparison. Besides plain arithmetic,
 * the cases fix the choices a caller may depend on, such as ties between axes, the sign of zero
 * and the response to a bad axis index.
 */
#include "math_test_util.h"

#include "support/test_os.h"

using math_test::Near;

namespace {

TEST(Vector3, Normalization) {
	EXPECT_EQ(Vector3().normalized(), Vector3());
	EXPECT_TRUE(Near(Vector3(3, 0, 4).normalized(), Vector3(0.6f, 0, 0.8f)));
	EXPECT_TRUE(Vector3(0.6f, 0, 0.8f).is_normalized());
	EXPECT_FALSE(Vector3(1.001f, 0, 0).is_normalized());
	// The squares 4 + 9 + 36 add up to 49, so the root is exact. The distances below use the same
	// differences of 2, 3 and 6.
	EXPECT_EQ(Vector3(2, 3, 6).length(), 7);
	EXPECT_EQ(Vector3(2, 3, 6).length_squared(), 49);
	EXPECT_EQ(Vector3(1, 1, 1).distance_to(Vector3(3, 4, 7)), 7);
	EXPECT_EQ(Vector3(1, 1, 1).distance_squared_to(Vector3(3, 4, 7)), 49);
	// Two equal points have no direction between them, and the result is zero, as for normalizing
	// a zero vector.
	EXPECT_EQ(Vector3(1, 1, 1).direction_to(Vector3(1, 1, 1)), Vector3());
	EXPECT_TRUE(Near(Vector3(1, 1, 1).direction_to(Vector3(1, 1, 3)), Vector3(0, 0, 1)));
	// The inverse is the reciprocal of each component, so -8 becomes -0.125.
	EXPECT_EQ(Vector3(2, 4, -8).inverse(), Vector3(0.5f, 0.25f, -0.125f));
}

TEST(Vector3, AxesWithTies) {
	struct Case {
		Vector3 v;
		int min_axis;
		int max_axis;
	};
	// On a tie min_axis takes the later axis and max_axis the earlier one. For (1,1,1) that gives
	// 2 and 0, so the two differ even when all components are equal.
	const Case cases[] = {
		{ Vector3(1, 1, 1), 2, 0 },
		{ Vector3(1, 1, 2), 1, 2 },
		{ Vector3(2, 2, 1), 2, 0 },
		{ Vector3(1, 2, 2), 0, 1 },
		{ Vector3(3, -1, 2), 1, 0 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.v.min_axis(), c.min_axis) << math_test::to_text(c.v);
		EXPECT_EQ(c.v.max_axis(), c.max_axis) << math_test::to_text(c.v);
	}
}

TEST(Vector3, AxisAccessChecksTheIndex) {
	Vector3 v(1, 2, 3);
	EXPECT_EQ(v.get_axis(2), 3);
	v.set_axis(Vector3::AXIS_Y, 5);
	EXPECT_EQ(v, Vector3(1, 5, 3));
	EXPECT_EQ(v[Vector3::AXIS_Z], 3);
	// A bad index is reported and reads as 0. The write below is reported too and must leave the
	// vector unchanged, which the last line confirms.
	EXPECT_REPORT(EXPECT_EQ(v.get_axis(-1), 0), "Index p_axis=-1 out of size (3=3)");
	EXPECT_REPORT(v.set_axis(3, 9), "Index p_axis=3 out of size (3=3)");
	EXPECT_EQ(v, Vector3(1, 5, 3));
}

TEST(Vector3, ComponentWise) {
	// Zero counts as positive here: its sign is 1, not 0.
	EXPECT_EQ(Vector3(0, -0.5f, 2).sign(), Vector3(1, -1, 1));
	EXPECT_EQ(Vector3(-1, 2, -3).abs(), Vector3(1, 2, 3));
	EXPECT_EQ(Vector3(1.5f, -1.5f, 2.5f).floor(), Vector3(1, -2, 2));
	EXPECT_EQ(Vector3(1.5f, -1.5f, 2.5f).ceil(), Vector3(2, -1, 3));
	EXPECT_EQ(Vector3(0.5f, -0.5f, 2.5f).round(), Vector3(1, -1, 3));
	// The step of 0 on z switches snapping off for that component, while 1.3 goes to 1.5, the
	// nearest multiple of 0.5.
	EXPECT_EQ(Vector3(1.3f, -1.3f, 7).snapped(Vector3(0.5f, 0.5f, 0)), Vector3(1.5f, -1.5f, 7));
	Vector3 z(1, 2, 3);
	z.zero();
	EXPECT_EQ(z, Vector3());
}

TEST(Vector3, Ordering) {
	EXPECT_TRUE(Vector3(1, 2, 3) < Vector3(1, 2, 4));
	EXPECT_TRUE(Vector3(1, 2, 3) <= Vector3(1, 2, 3));
	EXPECT_FALSE(Vector3(1, 2, 3) < Vector3(1, 2, 3));
	// The first differing component decides, so y settles this and the larger z on the left is
	// ignored.
	EXPECT_TRUE(Vector3(1, 2, 9) < Vector3(1, 3, 0));
	EXPECT_TRUE(Vector3(1, 2, 9) <= Vector3(1, 3, 0));
	// The order on x must hold for <= as well: later components being smaller does not make up for
	// a larger x.
	EXPECT_FALSE(Vector3(2, 0, 0) <= Vector3(1, 9, 9));
	EXPECT_NE(Vector3(1, 2, 3), Vector3(1, 2, 4));
}

TEST(Vector3, Products) {
	const Vector3 a(1, 2, 3), b(4, 5, 6);
	// 4 + 10 + 18 = 32; the free function in the next line must agree with the method.
	EXPECT_EQ(a.dot(b), 32);
	EXPECT_EQ(vec3_dot(a, b), 32);
	// By component: 2 * 6 - 3 * 5 = -3, 3 * 4 - 1 * 6 = 6 and 1 * 5 - 2 * 4 = -3.
	EXPECT_EQ(a.cross(b), Vector3(-3, 6, -3));
	EXPECT_EQ(vec3_cross(a, b), Vector3(-3, 6, -3));
	// Each group of three is one component of a times the whole of b: 1, 2 and 3 times (4,5,6).
	// Swapping a and b would give the transposed matrix.
	EXPECT_EQ(a.outer(b), Basis(4, 5, 6, 8, 10, 12, 12, 15, 18));
	EXPECT_EQ(a.to_diagonal_matrix(), Basis(1, 0, 0, 0, 2, 0, 0, 0, 3));
	EXPECT_EQ(a + b, Vector3(5, 7, 9));
	EXPECT_EQ(a - b, Vector3(-3, -3, -3));
	EXPECT_EQ(a * b, Vector3(4, 10, 18));
	EXPECT_EQ(b / a, Vector3(4, 2.5f, 2));
	EXPECT_EQ(a * 2, Vector3(2, 4, 6));
	EXPECT_EQ(2 * a, Vector3(2, 4, 6));
	EXPECT_EQ(a / 2, Vector3(0.5f, 1, 1.5f));
	EXPECT_EQ(-a, Vector3(-1, -2, -3));
}

TEST(Vector3, ProjectionsAndAngles) {
	const Vector3 v(3, -4, 2), n(0, 1, 0);
	// n is a unit vector and the part of v along it is -4. slide removes that part, bounce
	// reverses it, and reflect is the negative of bounce: it keeps the part along n and reverses
	// the rest.
	EXPECT_EQ(v.slide(n), Vector3(3, 0, 2));
	EXPECT_EQ(v.bounce(n), Vector3(3, 4, 2));
	EXPECT_EQ(v.reflect(n), Vector3(-3, -4, -2));
	// The dot product 10 over the squared length 25, times 5, gives 2, so the length of the target
	// does not matter.
	EXPECT_EQ(v.project(Vector3(0, 0, 5)), Vector3(0, 0, 2));
	EXPECT_FLOAT_EQ(Vector3(1, 0, 0).angle_to(Vector3(0, 3, 0)), (float)(Math_PI / 2));
	// Exactly opposite vectors are the limit of the angle's range and must give pi, not NaN. The
	// second vector has length 2, so the inputs need not be normalized.
	EXPECT_FLOAT_EQ(Vector3(1, 0, 0).angle_to(Vector3(-2, 0, 0)), (float)Math_PI);
}

TEST(Vector3, Interpolation) {
	const Vector3 a(1, 2, 3), b(5, -3, 0), pre(0, 0, 0), post(9, 9, 9);
	// Both forms must pass through a at weight 0 and through b at weight 1, however unevenly the
	// outer points are spaced.
	EXPECT_TRUE(Near(a.cubic_interpolate(b, pre, post, 0), a));
	EXPECT_TRUE(Near(a.cubic_interpolate(b, pre, post, 1), b));
	EXPECT_TRUE(Near(a.cubic_interpolaten(b, pre, post, 0), a));
	EXPECT_TRUE(Near(a.cubic_interpolaten(b, pre, post, 1), b));
	EXPECT_EQ(a.linear_interpolate(b, 0.5f), Vector3(3, -0.5f, 1.5f));

	// Re-spacing: with evenly spaced points both forms agree; with a far
	// control point, only the plain one feels its distance.
	const Vector3 p0(0, 0, 0), p1(1, 0, 0), p2(2, 0, 0), p3(3, 0, 0);
	EXPECT_TRUE(Near(p1.cubic_interpolaten(p2, p0, p3, 0.3f), p1.cubic_interpolate(p2, p0, p3, 0.3f)));
	const Vector3 far(100, 0, 0);
	// The inner points are one unit apart and the far one is 98 units beyond p2. The re-spaced
	// form still gives the midpoint 1.5, and the plain form is pulled away from it.
	EXPECT_TRUE(Near(p1.cubic_interpolaten(p2, p0, far, 0.5f), Vector3(1.5f, 0, 0)));
	EXPECT_FALSE(Near(p1.cubic_interpolate(p2, p0, far, 0.5f), Vector3(1.5f, 0, 0)));
	// Coincident outer points are left where they are.
	EXPECT_TRUE(Near(p1.cubic_interpolaten(p2, p1, p2, 0.5f), p1.cubic_interpolate(p2, p1, p2, 0.5f)));
}

TEST(Vector3, Rotations) {
	const Vector3 x(1, 0, 0);
	// Positive angles follow the right-hand rule: a quarter turn about z takes x to y, and about y
	// it takes x to -z.
	EXPECT_TRUE(Near(x.rotated(Vector3(0, 0, 1), (real_t)(Math_PI / 2)), Vector3(0, 1, 0)));
	EXPECT_TRUE(Near(x.rotated(Vector3(0, 1, 0), (real_t)(Math_PI / 2)), Vector3(0, 0, -1)));
	Vector3 v = x;
	// rotate changes the vector in place, where rotated returns a new one; v is a copy so that x
	// stays usable below.
	v.rotate(Vector3(0, 0, 1), (real_t)Math_PI);
	EXPECT_TRUE(Near(v, Vector3(-1, 0, 0)));
	const real_t h = (real_t)Math_SQRT12;
	// Halfway along the quarter circle is 45 degrees, where both components are the root of one
	// half and the length is still 1. A straight interpolation would give (0.5, 0.5, 0).
	EXPECT_TRUE(Near(x.slerp(Vector3(0, 1, 0), 0.5f), Vector3(h, h, 0)));
	EXPECT_TRUE(Near(x.slerp(Vector3(0, 1, 0), 1), Vector3(0, 1, 0)));
}

} // namespace
