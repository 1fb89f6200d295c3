/*
 * Pins down the axis-aligned box, which is stored as a position and a size, by comparing its
 * queries with values worked out by hand. Many of the tests query one shared constant unit box, so
 * their expected values can be read as coordinates inside a cube from 0 to 1. Results picked or
 * added from box coordinates are compared exactly, while clip points on a face go through a
 * tolerance helper. Boundary behaviour differs between the queries, and much of the code here
 * exists to fix which side each one takes.
 */
#include "core/math/aabb.h"

#include "core/math/plane.h"
#include "core/ustring.h"
#include "math_test_util.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

namespace {

// With the position at the origin, the size equals the far corner, so this box cannot show whether
// a result mixes the two up. Tests that care use a box placed elsewhere.
const AABB unit_box(Vector3(0, 0, 0), Vector3(1, 1, 1));

void aabb_expect_vec_near(const Vector3 &p_actual, const Vector3 &p_expected, real_t p_tolerance = 1e-5) {
	EXPECT_NEAR(p_actual.x, p_expected.x, p_tolerance);
	EXPECT_NEAR(p_actual.y, p_expected.y, p_tolerance);
	EXPECT_NEAR(p_actual.z, p_expected.z, p_tolerance);
}

} // namespace

TEST(AABB, OverlapIsStrictAndIntersectionKeepsTouchingFaces) {
	EXPECT_TRUE(unit_box.intersects(AABB(Vector3(0.5, 0.5, 0.5), Vector3(1, 1, 1))));
	// The boxes share only the plane x = 1. The overlap is asked both ways round because the
	// strict comparison has to hold whichever box is the receiver.
	AABB touching(Vector3(1, 0, 0), Vector3(1, 1, 1));
	EXPECT_FALSE(unit_box.intersects(touching));
	EXPECT_FALSE(touching.intersects(unit_box));

	// In x the common range is 1 to 1, giving size 0, while y and z keep 0 to 1. A zero size can
	// therefore mean real contact, even though intersects() said false for the same pair.
	EXPECT_EQ(unit_box.intersection(touching), AABB(Vector3(1, 0, 0), Vector3(0, 1, 1)));
	EXPECT_EQ(unit_box.intersection(AABB(Vector3(2, 0, 0), Vector3(1, 1, 1))), AABB());
	// x runs 0.5 to 1.5 and is cut at 1, y runs -1 to 2 and is cut to 0 to 1, and z runs 0.25 to
	// 0.75 and stays whole.
	EXPECT_EQ(unit_box.intersection(AABB(Vector3(0.5, -1, 0.25), Vector3(1, 3, 0.5))),
			AABB(Vector3(0.5, 0, 0.25), Vector3(0.5, 1, 0.5)));
}

TEST(AABB, EnclosesIsInclusiveBelowAndStrictAbove) {
	EXPECT_FALSE(unit_box.encloses(unit_box));
	EXPECT_TRUE(unit_box.encloses(AABB(Vector3(0, 0, 0), Vector3(0.5, 0.5, 0.5))));
	// This box ends at exactly 1 in each axis, which is enough to refuse it. The one above shares
	// the near corner and passes.
	EXPECT_FALSE(unit_box.encloses(AABB(Vector3(0.5, 0.5, 0.5), Vector3(0.5, 0.5, 0.5))));
	EXPECT_FALSE(unit_box.encloses(AABB(Vector3(-0.1, 0.2, 0.2), Vector3(0.5, 0.5, 0.5))));
}

TEST(AABB, HasPointIncludesTheFaces) {
	EXPECT_TRUE(unit_box.has_point(Vector3(1, 1, 1)));
	EXPECT_TRUE(unit_box.has_point(Vector3(0, 0.5, 0)));
	EXPECT_FALSE(unit_box.has_point(Vector3(1.0001, 0, 0)));
	EXPECT_FALSE(unit_box.has_point(Vector3(0.5, -0.0001, 0.5)));
}

TEST(AABB, MergeExpandAndGrow) {
	// The all-zero box is not empty: merging takes in the origin.
	AABB far_box(Vector3(2, 2, 2), Vector3(1, 1, 1));
	EXPECT_EQ(far_box.merge(AABB()), AABB(Vector3(0, 0, 0), Vector3(3, 3, 3)));
	AABB merged = far_box;
	// In x the union runs from -1 to 3, size 4; in y from 2 to 3.5, size 1.5; in z from 2 to 6,
	// size 4.
	merged.merge_with(AABB(Vector3(-1, 2.5, 2), Vector3(1, 1, 4)));
	EXPECT_EQ(merged, AABB(Vector3(-1, 2, 2), Vector3(4, 1.5, 4)));

	// Bounds are seeded with a zero-size box at the first point, so the origin is not pulled in.
	// The points then span x -1 to 1, y 0 to 5 and z 3 to 4.
	AABB bounds(Vector3(1, 2, 3), Vector3());
	bounds.expand_to(Vector3(-1, 5, 3));
	bounds.expand_to(Vector3(0, 0, 4));
	EXPECT_EQ(bounds, AABB(Vector3(-1, 0, 3), Vector3(2, 5, 1)));
	EXPECT_EQ(unit_box.expand(Vector3(2, 0.5, 0.5)), AABB(Vector3(0, 0, 0), Vector3(2, 1, 1)));

	// Both faces of an axis move by the amount, so the size changes by twice as much: 1 - 2 * 0.5
	// = 0 here, and 1 + 2 * 1 = 3 below.
	EXPECT_EQ(unit_box.grow(-0.5), AABB(Vector3(0.5, 0.5, 0.5), Vector3(0, 0, 0)));
	EXPECT_EQ(unit_box.grow(1), AABB(Vector3(-1, -1, -1), Vector3(3, 3, 3)));
}

TEST(AABB, AreaAndExtent) {
	AABB flat(Vector3(), Vector3(2, 0, 3));
	// get_area() multiplies the three sizes, so it is a volume: one zero size makes it 0, and 2 *
	// 3 * 4 gives 24. A flat box still counts as having a surface.
	EXPECT_EQ(flat.get_area(), 0);
	EXPECT_TRUE(flat.has_no_area());
	EXPECT_FALSE(flat.has_no_surface());
	EXPECT_TRUE(AABB().has_no_surface());
	EXPECT_FALSE(unit_box.has_no_area());
	EXPECT_EQ(AABB(Vector3(), Vector3(2, 3, 4)).get_area(), 24);
}

TEST(AABB, SegmentGivesEntryPointAndFace) {
	struct Case {
		Vector3 from, to;
		bool hit;
		Vector3 clip, normal;
	};
	// In the corner case y passes 1 a third of the way along, but x reaches 0 only at two thirds,
	// where y is already 1.5. The ranges never meet, so it misses.
	const Case cases[] = {
		{ Vector3(-1, 0.5, 0.5), Vector3(2, 0.5, 0.5), true, Vector3(0, 0.5, 0.5), Vector3(-1, 0, 0) },
		{ Vector3(2, 0.5, 0.5), Vector3(-1, 0.5, 0.5), true, Vector3(1, 0.5, 0.5), Vector3(1, 0, 0) },
		// Starting inside: no entry face.
		{ Vector3(0.5, 0.5, 0.5), Vector3(3, 0.5, 0.5), true, Vector3(0.5, 0.5, 0.5), Vector3(0, 0, 0) },
		{ Vector3(0.5, 3, 0.5), Vector3(0.5, 0.5, 0.5), true, Vector3(0.5, 1, 0.5), Vector3(0, 1, 0) },
		// Zero length inside.
		{ Vector3(0.25, 0.5, 0.75), Vector3(0.25, 0.5, 0.75), true, Vector3(0.25, 0.5, 0.75), Vector3(0, 0, 0) },
		// Touching a face counts.
		{ Vector3(-1, 1, 0.5), Vector3(2, 1, 0.5), true, Vector3(0, 1, 0.5), Vector3(-1, 0, 0) },
		{ Vector3(-1, 0.5, 0.5), Vector3(-0.5, 0.5, 0.5), false, Vector3(), Vector3() },
		{ Vector3(-1, 2, 0.5), Vector3(2, 2, 0.5), false, Vector3(), Vector3() },
		// Passes by a corner.
		{ Vector3(-1, 0.5, 0.5), Vector3(0.5, 2, 0.5), false, Vector3(), Vector3() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(math_test::to_text(c.from) + " -> " + math_test::to_text(c.to));
		// The nines are a marker no case expects, so a miss can be shown to leave both outputs
		// unwritten.
		Vector3 clip(9, 9, 9), normal(9, 9, 9);
		ASSERT_EQ(unit_box.intersects_segment(c.from, c.to, &clip, &normal), c.hit);
		EXPECT_EQ(unit_box.intersects_segment(c.from, c.to), c.hit);
		if (c.hit) {
			aabb_expect_vec_near(clip, c.clip);
			EXPECT_EQ(normal, c.normal);
		} else {
			EXPECT_EQ(clip, Vector3(9, 9, 9));
			EXPECT_EQ(normal, Vector3(9, 9, 9));
		}
	}
}

TEST(AABB, Ray) {
	EXPECT_TRUE(unit_box.intersects_ray(Vector3(-1, 0.5, 0.5), Vector3(1, 0, 0)));
	EXPECT_FALSE(unit_box.intersects_ray(Vector3(-1, 0.5, 0.5), Vector3(-1, 0, 0)));
	EXPECT_FALSE(unit_box.intersects_ray(Vector3(-1, 2, 0.5), Vector3(1, 0, 0)));
	// The ray reaches x = 0 only after one full step, when y is already 2.5.
	EXPECT_FALSE(unit_box.intersects_ray(Vector3(-1, 0.5, 0.5), Vector3(1, 2, 0)));
	const Vector3 directions[] = { Vector3(1, 0, 0), Vector3(0, -1, 0), Vector3(0.3, -0.2, 0.9), Vector3(-1, -1, -1) };
	for (const Vector3 &dir : directions) {
		EXPECT_TRUE(unit_box.intersects_ray(Vector3(0.5, 0.5, 0.5), dir));
	}

	Vector3 clip, normal;
	ASSERT_TRUE(unit_box.intersects_ray(Vector3(0.5, 3, 0.5), Vector3(0, -2, 0), &clip, &normal));
	aabb_expect_vec_near(clip, Vector3(0.5, 1, 0.5));
	EXPECT_EQ(normal, Vector3(0, 1, 0));
	// The outputs are reused on purpose: normal still holds (0, 1, 0), so a start inside the box
	// must actively write zero.
	ASSERT_TRUE(unit_box.intersects_ray(Vector3(0.5, 0.5, 0.5), Vector3(0, -2, 0), &clip, &normal));
	EXPECT_EQ(clip, Vector3(0.5, 0.5, 0.5));
	EXPECT_EQ(normal, Vector3());
}

TEST(AABB, PlaneTests) {
	// All corners at or under x = 1: on the plane counts as under.
	EXPECT_FALSE(unit_box.intersects_plane(Plane(Vector3(1, 0, 0), 1)));
	EXPECT_TRUE(unit_box.intersects_plane(Plane(Vector3(1, 0, 0), 0.5)));
	// The corners at x = 0 lie on the plane and count as under, and those at x = 1 are over, so
	// touching this side does intersect.
	EXPECT_TRUE(unit_box.intersects_plane(Plane(Vector3(1, 0, 0), 0)));
	EXPECT_FALSE(unit_box.intersects_plane(Plane(Vector3(0, 1, 0), -0.5)));

	// The support is the corner with the smallest dot product, here -1. A zero component leaves a
	// tie, which goes to the far side, hence z = 1.
	EXPECT_EQ(unit_box.get_support(Vector3(1, -1, 0)), Vector3(0, 1, 1));
	EXPECT_EQ(unit_box.get_support(Vector3(0.1, 0.1, 0.1)), Vector3(0, 0, 0));

	real_t min = 0, max = 0;
	AABB box(Vector3(1, 2, 3), Vector3(2, 2, 2));
	// y spans 2 to 4, so the distances from y = 1 are 1 and 3. Below, the reversed normal maps x 1
	// to 3 onto -3 to -1, with min still the lower.
	box.get_plane_distance_range(Plane(Vector3(0, 1, 0), 1), min, max);
	EXPECT_FLOAT_EQ(min, 1);
	EXPECT_FLOAT_EQ(max, 3);
	box.get_plane_distance_range(Plane(Vector3(-1, 0, 0), 0), min, max);
	EXPECT_FLOAT_EQ(min, -3);
	EXPECT_FLOAT_EQ(max, -1);
}

TEST(AABB, ConvexPlanesRejectOnlyWhatOnePlaneExcludes) {
	// The unit cube around the origin, planes facing out.
	const Plane cube[6] = {
		Plane(Vector3(1, 0, 0), 0.5), Plane(Vector3(-1, 0, 0), 0.5),
		Plane(Vector3(0, 1, 0), 0.5), Plane(Vector3(0, -1, 0), 0.5),
		Plane(Vector3(0, 0, 1), 0.5), Plane(Vector3(0, 0, -1), 0.5)
	};
	EXPECT_TRUE(AABB(Vector3(0, 0, 0), Vector3(0.1, 0.1, 0.1)).intersects_convex_planes(cube, 6));
	EXPECT_TRUE(AABB(Vector3(0.4, 0.4, 0.4), Vector3(1, 1, 1)).intersects_convex_planes(cube, 6));
	EXPECT_FALSE(AABB(Vector3(0.6, 0, 0), Vector3(1, 1, 1)).intersects_convex_planes(cube, 6));
	// With no planes there is nothing to reject the box, so the answer is true.
	EXPECT_TRUE(unit_box.intersects_convex_planes(cube, 0));
}

TEST(AABB, AxesTieToTheLowerIndex) {
	struct Case {
		Vector3 size;
		int longest, shortest;
	};
	const Case cases[] = {
		{ Vector3(2, 2, 1), 0, 2 },
		{ Vector3(1, 2, 2), 1, 0 },
		{ Vector3(1, 1, 2), 2, 0 },
		{ Vector3(3, 1, 2), 0, 1 },
		{ Vector3(1, 1, 1), 0, 0 },
	};
	const Vector3 axes[3] = { Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) };
	for (const Case &c : cases) {
		AABB box(Vector3(), c.size);
		EXPECT_EQ(box.get_longest_axis_index(), c.longest);
		EXPECT_EQ(box.get_longest_axis(), axes[c.longest]);
		EXPECT_EQ(box.get_longest_axis_size(), c.size[c.longest]);
		EXPECT_EQ(box.get_shortest_axis_index(), c.shortest);
		EXPECT_EQ(box.get_shortest_axis(), axes[c.shortest]);
		EXPECT_EQ(box.get_shortest_axis_size(), c.size[c.shortest]);
	}
}

TEST(AABB, CornersAndEdges) {
	AABB box(Vector3(1, 2, 3), Vector3(10, 20, 30));
	// The corner number is a bit pattern: 4 picks the far x, 2 the far y and 1 the far z. Corner 5
	// is thus (11, 2, 33). The three sizes differ, so swapped axes would show.
	const Vector3 corners[8] = {
		Vector3(1, 2, 3), Vector3(1, 2, 33), Vector3(1, 22, 3), Vector3(1, 22, 33),
		Vector3(11, 2, 3), Vector3(11, 2, 33), Vector3(11, 22, 3), Vector3(11, 22, 33)
	};
	for (int i = 0; i < 8; i++) {
		EXPECT_EQ(box.get_endpoint(i), corners[i]);
	}

	// Edges as corner numbers, from and to.
	const int edges[12][2] = {
		{ 4, 0 }, { 5, 4 }, { 1, 5 }, { 0, 1 },
		{ 2, 6 }, { 6, 7 }, { 7, 3 }, { 3, 2 },
		{ 1, 3 }, { 0, 2 }, { 4, 6 }, { 5, 7 }
	};
	// Each edge joins two corners whose numbers differ in a single bit, four edges per axis. The
	// direction matters too, as from and to are compared separately.
	for (int i = 0; i < 12; i++) {
		Vector3 from, to;
		box.get_edge(i, from, to);
		EXPECT_EQ(from, corners[edges[i][0]]) << "edge " << i;
		EXPECT_EQ(to, corners[edges[i][1]]) << "edge " << i;
	}
}

TEST(AABB, BadCornerAndEdgeIndicesReport) {
	Vector3 from(7, 7, 7), to(8, 8, 8);
	EXPECT_REPORT(unit_box.get_edge(12, from, to), "Index p_edge=12 out of size (12=12)");
	EXPECT_REPORT(unit_box.get_edge(-1, from, to), "Index p_edge=-1 out of size (12=12)");
	EXPECT_EQ(from, Vector3(7, 7, 7));
	EXPECT_EQ(to, Vector3(8, 8, 8));

	tandu_test::ReportCapture capture;
	// The box sits away from the origin, so none of its corners equals the zero vector returned
	// for a bad index.
	EXPECT_EQ(AABB(Vector3(1, 1, 1), Vector3(1, 1, 1)).get_endpoint(8), Vector3());
	ASSERT_EQ(capture.reports.size(), 1u);
	EXPECT_EQ(capture.reports[0].message, "Method/Function Failed, returning: Vector3()");
	EXPECT_EQ(capture.reports[0].function, "get_endpoint");
	EXPECT_EQ(capture.reports[0].file, "core/math/aabb.cpp");
}

TEST(AABB, Text) {
	// The second triple is the size, not the far corner.
	EXPECT_EQ(String(AABB(Vector3(1, 2.5, -3), Vector3(0.5, 1, 2))), String("1, 2.5, -3 - 0.5, 1, 2"));
}
