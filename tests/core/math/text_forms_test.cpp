/*
 * Pins the exact text that the math types print, by comparing the output of the shared text_of
 * helper with literal strings.
 */
#include "math_test_util.h"

using math_test::text_of;

namespace {

// Components written by the shared number formatter (at most six
// decimals, trailing zeros and a bare point dropped), joined by ", ".
TEST(MathText, TwoDimensionalValues) {
	EXPECT_EQ(text_of(Vector2(1, 2.5f)), "1, 2.5");
	EXPECT_EQ(text_of(Vector2(-0.25f, 1.0f / 3.0f)), "-0.25, 0.333333");
	EXPECT_EQ(text_of(Rect2(1, 2, 3.5f, -4)), "1, 2, 3.5, -4");
	EXPECT_EQ(text_of(Rect2i(1, -2, 3, 40000)), "1, -2, 3, 40000");
	// The two basis columns come first and the origin last, in the order the six-number
	// constructor takes them.
	EXPECT_EQ(text_of(Transform2D()), "1, 0, 0, 1, 0, 0");
	EXPECT_EQ(text_of(Transform2D(2, 0.5f, -1, 3, 10, -20)), "2, 0.5, -1, 3, 10, -20");
}

TEST(MathText, ThreeDimensionalValues) {
	EXPECT_EQ(text_of(Vector3(1, 0.1f, -3)), "1, 0.1, -3");
	EXPECT_EQ(text_of(Plane(0, 0, 1, 2.5f)), "0, 0, 1, 2.5");
	EXPECT_EQ(text_of(Quat()), "0, 0, 0, 1");
	EXPECT_EQ(text_of(Quat(0.5f, -0.5f, 0.5f, -0.5f)), "0.5, -0.5, 0.5, -0.5");
	EXPECT_EQ(text_of(Basis()), "1, 0, 0, 0, 1, 0, 0, 0, 1");
	EXPECT_EQ(text_of(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9.5f)), "1, 2, 3, 4, 5, 6, 7, 8, 9.5");
	// A 3D transform sets its origin apart with " - " instead of a comma, after the nine basis
	// numbers.
	EXPECT_EQ(text_of(Transform()), "1, 0, 0, 0, 1, 0, 0, 0, 1 - 0, 0, 0");
	EXPECT_EQ(text_of(Transform(Basis(), Vector3(1, 2, 3))), "1, 0, 0, 0, 1, 0, 0, 0, 1 - 1, 2, 3");
}

} // namespace
