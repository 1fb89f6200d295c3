/*
 * Checks the float and integer rectangles against results worked out by hand: overlap, clipping,
 * merging, point tests, growing, segment hits and overlap under a transform. Each test builds its
 * own rectangles, so the tests share no state and can run in any order. The two types treat
 * borders differently, and much of the data sits exactly on an edge to pin that down. Most
 * expected values are compared exactly, so a change in rounding shows up too.
 */
#include "math_test_util.h"

using math_test::Near;

namespace {

TEST(Rect2, IntersectionIsExclusiveAndRect2iInclusive) {
	const Rect2 a(0, 0, 2, 2);
	EXPECT_FALSE(a.intersects(Rect2(2, 0, 2, 2))); // shared edge
	EXPECT_FALSE(a.intersects(Rect2(0, 2, 2, 2)));
	EXPECT_TRUE(a.intersects(Rect2(1.9f, 1.9f, 2, 2)));
	EXPECT_FALSE(a.intersects(Rect2(-3, 0, 2, 2)));
	// With integers a common border is enough: x = 2 ends the first rectangle and starts the
	// second, and they meet. A gap of one, as at x = 3, separates them.
	EXPECT_TRUE(Rect2i(0, 0, 2, 2).intersects(Rect2i(2, 0, 2, 2)));
	EXPECT_TRUE(Rect2i(0, 0, 2, 2).intersects(Rect2i(0, 2, 2, 2)));
	EXPECT_FALSE(Rect2i(0, 0, 2, 2).intersects(Rect2i(3, 0, 2, 2)));
	EXPECT_FALSE(Rect2i(0, 0, 2, 2).intersects(Rect2i(0, -3, 2, 2)));
}

TEST(Rect2, ClipAndMerge) {
	EXPECT_EQ(Rect2(0, 0, 2, 2).clip(Rect2(5, 5, 1, 1)), Rect2());
	EXPECT_EQ(Rect2(0, 0, 4, 4).clip(Rect2(1, 2, 10, 1)), Rect2(1, 2, 3, 1));
	EXPECT_EQ(Rect2i(0, 0, 2, 2).clip(Rect2i(5, 5, 1, 1)), Rect2i());
	EXPECT_EQ(Rect2i(0, 0, 4, 4).clip(Rect2i(1, 2, 10, 1)), Rect2i(1, 2, 3, 1));
	// Touching integer rectangles clip to a strip of zero width at x = 2, which is not the same
	// result as the default rectangle returned when they are apart.
	EXPECT_EQ(Rect2i(0, 0, 2, 2).clip(Rect2i(2, 0, 2, 2)), Rect2i(2, 0, 0, 2));
	// The corners run from the smaller starts (0, -2) to the larger ends (4, 1), which gives the
	// size (4, 3).
	EXPECT_EQ(Rect2(0, 0, 1, 1).merge(Rect2(3, -2, 1, 1)), Rect2(0, -2, 4, 3));
}

// Positions and sizes at the ends of the int range: ends past it are exact.
TEST(Rect2, Rect2iEndsPastTheIntRange) {
	const int32_t big = INT32_MAX;
	const int32_t least = INT32_MIN;
	// An end is position plus size. INT32_MIN + INT32_MAX is -1, so a rectangle from the lowest
	// position just reaches -1 and overlaps one starting at -2 by a width of 1. For big - 1 plus
	// big the sum no longer fits in 32 bits, and a wrapped negative end would turn that meeting
	// pair into a miss.
	const struct {
		Rect2i a, b;
		bool meet;
		Rect2i overlap;
	} cases[] = {
		{ Rect2i(big, big, big, big), Rect2i(0, 0, 1, 1), false, Rect2i() },
		{ Rect2i(0, 0, 1, 1), Rect2i(big, 0, big, 1), false, Rect2i() },
		{ Rect2i(big - 1, 0, big, 1), Rect2i(big, 0, 1, 1), true, Rect2i(big, 0, 1, 1) },
		{ Rect2i(least, least, big, big), Rect2i(0, 0, 4, 4), false, Rect2i() },
		{ Rect2i(least, 0, big, 1), Rect2i(-2, 0, 4, 1), true, Rect2i(-2, 0, 1, 1) },
		{ Rect2i(least, least, big, big), Rect2i(-1, -1, big, big), true, Rect2i(-1, -1, 0, 0) },
		{ Rect2i(least, 0, big, 1), Rect2i(-1, 0, big, 1), true, Rect2i(-1, 0, 0, 1) },
		{ Rect2i(-big, 0, big, 1), Rect2i(-big, 0, big, 1), true, Rect2i(-big, 0, big, 1) },
		{ Rect2i(least, 0, big, 1), Rect2i(least, 0, big, 1), true, Rect2i(least, 0, big, 1) },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(c.a.intersects(c.b), c.meet) << ::testing::PrintToString(c.a) << " " << ::testing::PrintToString(c.b);
		// Overlap has to give the same answer with the operands swapped.
		EXPECT_EQ(c.b.intersects(c.a), c.meet) << ::testing::PrintToString(c.a) << " " << ::testing::PrintToString(c.b);
		EXPECT_EQ(c.a.clip(c.b), c.overlap) << ::testing::PrintToString(c.a) << " " << ::testing::PrintToString(c.b);
	}
}

TEST(Rect2, PointsAndEnclosure) {
	const Rect2 r(1, 1, 2, 2);
	EXPECT_TRUE(r.has_point(Vector2(1, 1)));
	EXPECT_TRUE(r.has_point(Vector2(2.5f, 1)));
	EXPECT_FALSE(r.has_point(Vector2(3, 2)));
	EXPECT_FALSE(r.has_point(Vector2(2, 3)));
	EXPECT_FALSE(r.has_point(Vector2(0.99f, 2)));
	// The near edges may coincide but the far ones may not, so a rectangle does not enclose
	// itself. The next one shares the corner (1, 1) and passes because it ends at 2.5, before 3.
	EXPECT_FALSE(r.encloses(r));
	EXPECT_TRUE(r.encloses(Rect2(1, 1, 1.5f, 1.5f)));
	EXPECT_FALSE(r.encloses(Rect2(0.5f, 1, 1, 1)));
	EXPECT_EQ(r.get_area(), 4);
	EXPECT_FALSE(r.has_no_area());
	EXPECT_TRUE(Rect2(0, 0, 0, 3).has_no_area());
	// A negative size counts as no area, just like a zero one.
	EXPECT_TRUE(Rect2(0, 0, 3, -1).has_no_area());
}

TEST(Rect2, Growing) {
	const Rect2 r(10, 10, 4, 2);
	EXPECT_EQ(r.grow(1), Rect2(9, 9, 6, 4));
	// The amounts go left, top, right, bottom: the position moves by (-1, -2) and the size gains 1
	// + 3 and 2 + 4.
	EXPECT_EQ(r.grow_individual(1, 2, 3, 4), Rect2(9, 8, 8, 8));
	EXPECT_EQ(r.grow_margin(MARGIN_LEFT, 1), Rect2(9, 10, 5, 2));
	EXPECT_EQ(r.grow_margin(MARGIN_TOP, 1), Rect2(10, 9, 4, 3));
	EXPECT_EQ(r.grow_margin(MARGIN_RIGHT, 1), Rect2(10, 10, 5, 2));
	EXPECT_EQ(r.grow_margin(MARGIN_BOTTOM, 1), Rect2(10, 10, 4, 3));
	// A value that is none of the four sides leaves the rectangle unchanged.
	EXPECT_EQ(r.grow_margin((Margin)7, 1), r);
	// Making the size positive moves the position to the other corner: 10 - 4 = 6 and 10 - 2 = 8.
	EXPECT_EQ(Rect2(10, 10, -4, -2).abs(), Rect2(6, 8, 4, 2));
	EXPECT_EQ(r.abs(), r);
	EXPECT_EQ(r.expand(Vector2(0, 20)), Rect2(0, 10, 14, 10));
	EXPECT_EQ(r.expand(Vector2(11, 11)), r);
}

TEST(Rect2, SegmentIntersection) {
	const Rect2 r(0, 0, 2, 2);
	Vector2 pos, normal;

	// From the left through the left edge.
	ASSERT_TRUE(r.intersects_segment(Vector2(-1, 1), Vector2(1, 1), &pos, &normal));
	EXPECT_EQ(pos, Vector2(0, 1));
	EXPECT_EQ(normal, Vector2(-1, 0));
	// From above (smaller y) through the top edge.
	ASSERT_TRUE(r.intersects_segment(Vector2(1, -2), Vector2(1, 1), &pos, &normal));
	EXPECT_EQ(pos, Vector2(1, 0));
	EXPECT_EQ(normal, Vector2(0, -1));
	// From the right, going left.
	ASSERT_TRUE(r.intersects_segment(Vector2(3, 1), Vector2(1, 1), &pos, &normal));
	EXPECT_EQ(pos, Vector2(2, 1));
	EXPECT_EQ(normal, Vector2(1, 0));
	// Starting inside: the start point and no normal.
	ASSERT_TRUE(r.intersects_segment(Vector2(1, 1), Vector2(5, 5), &pos, &normal));
	EXPECT_EQ(pos, Vector2(1, 1));
	EXPECT_EQ(normal, Vector2());
	// Touching only the outline.
	EXPECT_TRUE(r.intersects_segment(Vector2(-1, 2), Vector2(3, 2)));
	// Missing, stopping short, and passing beside.
	EXPECT_FALSE(r.intersects_segment(Vector2(-2, 1), Vector2(-1, 1)));
	EXPECT_FALSE(r.intersects_segment(Vector2(-1, 3), Vector2(3, 3)));
	// The bounding boxes overlap here, but the segment reaches x = 0 at y = 2.5, already past the
	// edge at y = 2.
	EXPECT_FALSE(r.intersects_segment(Vector2(-1, 1.5f), Vector2(1.5f, 4)));
}

TEST(Rect2, TransformedIntersection) {
	const Rect2 r(0, 0, 2, 2);
	EXPECT_TRUE(r.intersects_transformed(Transform2D(), Rect2(1, 1, 2, 2)));
	EXPECT_FALSE(r.intersects_transformed(Transform2D(), Rect2(3, 0, 1, 1)));
	EXPECT_TRUE(r.intersects_transformed(Transform2D(0, Vector2(1.5f, 1.5f)), Rect2(0, 0, 1, 1)));
	EXPECT_FALSE(r.intersects_transformed(Transform2D(0, Vector2(-5, 0)), Rect2(0, 0, 1, 1)));
	// A diamond off the corner (2, 2) whose bounding box overlaps the
	// rectangle: only the transform's own (diagonal) axes separate them.
	const Rect2 unit(-1, -1, 2, 2);
	Transform2D apart((real_t)(Math_PI / 4), Vector2(3.2f, 3.2f));
	EXPECT_TRUE(r.intersects(apart.xform(unit)));
	// The diamond's centre is 1.2 * sqrt(2), about 1.70, from the corner along the diagonal, more
	// than its half size of 1. With the centre at 2.5 the distance is about 0.71, and they meet.
	EXPECT_FALSE(r.intersects_transformed(apart, unit));
	EXPECT_TRUE(r.intersects_transformed(Transform2D((real_t)(Math_PI / 4), Vector2(2.5f, 2.5f)), unit));
}

} // namespace
