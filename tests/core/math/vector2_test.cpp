/*
 * Pins down the arithmetic of Vector2 and Vector2i with small hand-computed values. Exact
 * comparison is used where the result is representable, Near or a float comparison where roots,
 * trigonometry or decimal fractions round. The integer tests also fix what division does when a
 * component has no quotient or one that does not fit.
 */
#include "math_test_util.h"

#include <climits>

using math_test::Near;

namespace {

TEST(Vector2, Normalization) {
	// A zero vector has no direction; it stays zero instead of turning into NaN through a division
	// by its length.
	EXPECT_EQ(Vector2().normalized(), Vector2());
	EXPECT_TRUE(Near(Vector2(3, 4).normalized(), Vector2(0.6f, 0.8f)));
	EXPECT_TRUE(Vector2(0.6f, 0.8f).is_normalized());
	EXPECT_FALSE(Vector2(1.001f, 0).is_normalized());
	EXPECT_EQ(Vector2(3, 4).length(), 5);
	EXPECT_EQ(Vector2(3, 4).length_squared(), 25);
	EXPECT_EQ(Vector2(1, 1).distance_to(Vector2(4, 5)), 5);
	EXPECT_EQ(Vector2(1, 1).distance_squared_to(Vector2(4, 5)), 25);
}

TEST(Vector2, Angles) {
	// The angle is that of this point minus the argument: (0,0) - (1,0) = (-1,0), hence pi and not
	// 0.
	EXPECT_FLOAT_EQ(Vector2().angle_to_point(Vector2(1, 0)), (float)Math_PI);
	// The angle is signed, positive from the x axis towards the y axis, so swapping the operands
	// in the next line flips it.
	EXPECT_FLOAT_EQ(Vector2(1, 0).angle_to(Vector2(0, 1)), (float)(Math_PI / 2));
	EXPECT_FLOAT_EQ(Vector2(0, 1).angle_to(Vector2(1, 0)), (float)(-Math_PI / 2));
	EXPECT_FLOAT_EQ(Vector2(0, 2).angle(), (float)(Math_PI / 2));
	EXPECT_TRUE(Near(Vector2(2, 0).rotated((real_t)(Math_PI / 2)), Vector2(0, 2)));
}

TEST(Vector2, ClampSnapRound) {
	// A length exactly at the limit is left alone, while (6,8) has length 10 and is halved.
	EXPECT_EQ(Vector2(3, 4).clamped(5), Vector2(3, 4));
	EXPECT_TRUE(Near(Vector2(6, 8).clamped(5), Vector2(3, 4)));
	EXPECT_EQ(Vector2().clamped(5), Vector2());

	EXPECT_EQ(Vector2(0.5f, -0.5f).round(), Vector2(1, -1));
	// Halves round away from zero, so 2.5 gives 3 and not the even 2.
	EXPECT_EQ(Vector2(2.5f, -2.5f).round(), Vector2(3, -3));
	EXPECT_EQ(Vector2(1.5f, -1.5f).floor(), Vector2(1, -2));
	EXPECT_EQ(Vector2(1.5f, -1.5f).ceil(), Vector2(2, -1));
	EXPECT_EQ(Vector2(-1, 2).abs(), Vector2(1, 2));

	EXPECT_EQ(Vector2(1.3f, -1.3f).snapped(Vector2(0.5f, 0.5f)), Vector2(1.5f, -1.5f));
	// A step of 0 leaves its component as it is, so x stays 1.3 while y goes to the nearest whole
	// number.
	EXPECT_EQ(Vector2(1.3f, -1.3f).snapped(Vector2(0, 1)), Vector2(1.3f, -1));
}

TEST(Vector2, Interpolation) {
	const Vector2 a(1, 2), b(5, -3), pre(0, 0), post(9, 9);
	// At weights 0 and 1 the curve passes through its end points, whatever the outer control
	// points are.
	EXPECT_TRUE(Near(a.cubic_interpolate(b, pre, post, 0), a));
	EXPECT_TRUE(Near(a.cubic_interpolate(b, pre, post, 1), b));
	EXPECT_EQ(a.linear_interpolate(b, 0.5f), Vector2(3, -0.5f));
}

TEST(Vector2, Reflections) {
	const Vector2 v(3, -4), n(0, 1);
	// The part of v along n is -4. slide takes it away once, giving (3,0), and bounce takes it
	// away twice, giving (3,4). reflect is the negative of bounce.
	EXPECT_EQ(v.slide(n), Vector2(3, 0));
	EXPECT_EQ(v.bounce(n), Vector2(3, 4));
	EXPECT_EQ(v.reflect(n), Vector2(-3, -4));
	EXPECT_EQ(v.tangent(), Vector2(-4, -3));
	EXPECT_EQ(Vector2(3, 2).aspect(), 1.5f);
	// The target need not have unit length: 6 / 9 times (3,0) is (2,0).
	EXPECT_EQ(Vector2(2, 2).project(Vector2(3, 0)), Vector2(2, 0));
	EXPECT_EQ(Vector2(1, 2).dot(Vector2(3, 4)), 11);
	EXPECT_EQ(Vector2(1, 2).cross(Vector2(3, 4)), -2);
}

TEST(Vector2, OperatorsAndOrder) {
	EXPECT_EQ(Vector2(1, 2) + Vector2(3, 4), Vector2(4, 6));
	EXPECT_EQ(Vector2(1, 2) - Vector2(3, 4), Vector2(-2, -2));
	EXPECT_EQ(Vector2(1, 2) * Vector2(3, 4), Vector2(3, 8));
	EXPECT_EQ(Vector2(3, 8) / Vector2(3, 4), Vector2(1, 2));
	EXPECT_EQ(Vector2(1, 2) * 2, Vector2(2, 4));
	EXPECT_EQ(2 * Vector2(1, 2), Vector2(2, 4));
	EXPECT_EQ(Vector2(1, 2) / 2, Vector2(0.5f, 1));
	EXPECT_EQ(-Vector2(1, -2), Vector2(-1, 2));
	// x decides first and y only breaks ties, so a large y does not outweigh a smaller x.
	EXPECT_TRUE(Vector2(1, 5) < Vector2(2, 0));
	EXPECT_TRUE(Vector2(1, 0) < Vector2(1, 5));
	EXPECT_FALSE(Vector2(1, 5) < Vector2(1, 5));
	EXPECT_NE(Vector2(1, 5), Vector2(1, 6));
}

TEST(Vector2i, Arithmetic) {
	Vector2i v(7, -7);
	EXPECT_EQ(v + Vector2i(1, 1), Vector2i(8, -6));
	EXPECT_EQ(v - Vector2i(1, 1), Vector2i(6, -8));
	EXPECT_EQ(v * Vector2i(2, 3), Vector2i(14, -21));
	EXPECT_EQ(v * 2, Vector2i(14, -14));
	EXPECT_EQ(v / 2, Vector2i(3, -3)); // truncates toward zero
	EXPECT_EQ(v / Vector2i(2, -2), Vector2i(3, 3));
	EXPECT_EQ(-v, Vector2i(-7, 7));
	// The steps run (8,-5), (6,-6), (18,-18); dividing by 4 then gives 4.5 and -4.5, cut to 4 and
	// -4.
	v += Vector2i(1, 2);
	v -= Vector2i(2, 1);
	v *= 3;
	EXPECT_EQ(v, Vector2i(18, -18));
	v /= 4;
	EXPECT_EQ(v, Vector2i(4, -4));
	EXPECT_NE(v, Vector2i(4, 4));
}

TEST(Vector2i, ZeroAndOverflowingDivisorsDoNotTrap) {
	// No quotient exists: the default value, instead of a division fault.
	EXPECT_EQ(Vector2i(7, 3) / 0, Vector2i());
	// A single zero divisor clears both components: the result is (0,0), not (0,3).
	EXPECT_EQ(Vector2i(7, 3) / Vector2i(0, 1), Vector2i());
	EXPECT_EQ(Vector2i(7, 3) / Vector2i(1, 0), Vector2i());
	Vector2i v(5, 5);
	v /= 0;
	EXPECT_EQ(v, Vector2i());
	// The one quotient that doesn't fit wraps instead of trapping.
	EXPECT_EQ(Vector2i(INT_MIN, 6) / -1, Vector2i(INT_MIN, -6));
	// Only x overflows here, as the negated INT_MIN is one more than INT_MAX; y must still be
	// divided normally.
	EXPECT_EQ(Vector2i(INT_MIN, INT_MIN) / Vector2i(-1, 2), Vector2i(INT_MIN, INT_MIN / 2));
}

} // namespace
