/*
 * Checks the triangle class against results worked out by hand: planes, ray and box hits, closest
 * points, splitting, support points and projection. The cases share one constant triangle and keep
 * no other common state, so the tests can run in any order. Calls that fill caller-owned buffers
 * are given values the right answer would have to overwrite, or must leave alone on a miss. The
 * two helpers compare component by component and corner by corner, so the order of the corners is
 * part of what is expected.
 */
#include "core/math/face3.h"

#include "core/math/aabb.h"
#include "core/math/plane.h"
#include "core/math/transform.h"
#include "core/ustring.h"
#include "math_test_util.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

namespace {

// The right triangle in the plane z = 0 that most cases below use.
const Face3 tri(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0));

// The tolerance is absolute and applies to each component on its own. A NaN component fails, since
// no comparison with it holds.
void face3_expect_vec_near(const Vector3 &p_actual, const Vector3 &p_expected, real_t p_tolerance = 1e-5) {
	EXPECT_NEAR(p_actual.x, p_expected.x, p_tolerance);
	EXPECT_NEAR(p_actual.y, p_expected.y, p_tolerance);
	EXPECT_NEAR(p_actual.z, p_expected.z, p_tolerance);
}

// Corner i is compared with corner i, so the same triangle starting from another corner, or wound
// the other way, does not pass.
void expect_face_eq(const Face3 &p_actual, const Face3 &p_expected) {
	for (int i = 0; i < 3; i++) {
		face3_expect_vec_near(p_actual.vertex[i], p_expected.vertex[i]);
	}
}

} // namespace

TEST(Face3, PlaneAndMeasures) {
	Plane cw = tri.get_plane(CLOCKWISE);
	// The edges (1, 0, 0) and (0, 1, 0) have the cross product (0, 0, 1); the clockwise plane,
	// which is also the default, takes the opposite direction.
	EXPECT_EQ(cw.normal, Vector3(0, 0, -1));
	EXPECT_EQ(cw.d, 0);
	EXPECT_EQ(tri.get_plane().normal, Vector3(0, 0, -1));
	EXPECT_EQ(tri.get_plane(COUNTER_CLOCKWISE).normal, Vector3(0, 0, 1));
	EXPECT_EQ(tri.get_clock_dir(), CLOCKWISE);
	// The winding is the same as in the line above and only z moved from 0 to -1, so the answer
	// depends on where the triangle lies relative to the origin.
	EXPECT_EQ(Face3(Vector3(0, 0, -1), Vector3(1, 0, -1), Vector3(0, 1, -1)).get_clock_dir(), COUNTER_CLOCKWISE);
	// Twice the area, not halved.
	EXPECT_FLOAT_EQ(tri.get_area(), 1);
	face3_expect_vec_near(tri.get_median_point(), Vector3(1.0 / 3.0, 1.0 / 3.0, 0));

	// The last two corners are swapped compared with the shared triangle, so the clockwise normal
	// points to +Z, and d = normal . corner = 2.
	Plane shifted = Face3(Vector3(0, 0, 2), Vector3(0, 1, 2), Vector3(1, 0, 2)).get_plane();
	EXPECT_EQ(shifted.normal, Vector3(0, 0, 1));
	EXPECT_EQ(shifted.d, 2);
}

TEST(Face3, DegenerateTriangles) {
	Face3 collinear(Vector3(0, 0, 0), Vector3(1, 1, 1), Vector3(2, 2, 2));
	EXPECT_TRUE(collinear.is_degenerate());
	EXPECT_TRUE(Face3().is_degenerate());
	EXPECT_FALSE(tri.is_degenerate());
	EXPECT_EQ(collinear.get_plane().normal, Vector3());
	// No plane: every face is coplanar to it, and the tests answer false.
	EXPECT_EQ(collinear.get_side_of(tri), Face3::PLANE_SIDE_COPLANAR);
	EXPECT_FALSE(collinear.intersects_ray(Vector3(1, 0, 0), Vector3(0, 1, 0)));
	// The box runs from -1 to 3 on each axis and so holds all three corners; the answer is still
	// false.
	EXPECT_FALSE(collinear.intersects_aabb(AABB(Vector3(-1, -1, -1), Vector3(4, 4, 4))));

	Face3 res[3];
	bool over[3] = { false, false, false };
	// The plane x = 0.5 does cut the line of the corners, so the 0 comes from the degeneracy check
	// and not from a miss. The report's text is compared too, so rewording that condition breaks
	// this line.
	EXPECT_REPORT(EXPECT_EQ(collinear.split_by_plane(Plane(Vector3(1, 0, 0), 0.5), res, over), 0),
			"Condition ' is_degenerate() ' is true. returned: 0");
}

TEST(Face3, RayAndSegment) {
	Vector3 hit(9, 9, 9);
	EXPECT_TRUE(tri.intersects_ray(Vector3(0.25, 0.25, 1), Vector3(0, 0, -1), &hit));
	face3_expect_vec_near(hit, Vector3(0.25, 0.25, 0));
	// A ray arriving from the other side hits as well: there is no culling by winding.
	EXPECT_TRUE(tri.intersects_ray(Vector3(0.25, 0.25, -1), Vector3(0, 0, 1)));
	EXPECT_FALSE(tri.intersects_ray(Vector3(0.25, 0.25, 1), Vector3(0, 0, 1)));
	// Here x + y = 1.5 is past the hypotenuse x + y = 1, although the ray does reach the plane.
	EXPECT_FALSE(tri.intersects_ray(Vector3(0.75, 0.75, 1), Vector3(0, 0, -1)));
	// Parallel to the triangle.
	EXPECT_FALSE(tri.intersects_ray(Vector3(-1, 0.25, 0), Vector3(1, 0, 0)));

	hit = Vector3(9, 9, 9);
	EXPECT_TRUE(tri.intersects_segment(Vector3(0.25, 0.25, 1), Vector3(0.25, 0.25, -1), &hit));
	face3_expect_vec_near(hit, Vector3(0.25, 0.25, 0));
	// A segment that stops at z = 0.5 misses, and the output point must then keep the value set
	// here.
	hit = Vector3(9, 9, 9);
	EXPECT_FALSE(tri.intersects_segment(Vector3(0.25, 0.25, 1), Vector3(0.25, 0.25, 0.5), &hit));
	EXPECT_EQ(hit, Vector3(9, 9, 9));
}

TEST(Face3, ClosestPoint) {
	struct Case {
		Vector3 point, closest;
	};
	// The rows reach the inside, edges and corners. For (3, -1, 0) the projection on the
	// hypotenuse falls before its start, at t = -1.5, so it clamps to the corner (1, 0, 0).
	const Case cases[] = {
		{ Vector3(2, 2, 0), Vector3(0.5, 0.5, 0) },
		{ Vector3(3, -1, 0), Vector3(1, 0, 0) },
		{ Vector3(0.2, 0.2, 5), Vector3(0.2, 0.2, 0) },
		{ Vector3(-1, -1, 0), Vector3(0, 0, 0) },
		{ Vector3(-1, 0.5, 1), Vector3(0, 0.5, 0) },
		{ Vector3(0.5, -2, 0), Vector3(0.5, 0, 0) },
		{ Vector3(-0.5, 3, 0), Vector3(0, 1, 0) },
	};
	for (const Case &c : cases) {
		face3_expect_vec_near(tri.get_closest_point_to(c.point), c.closest);
	}
}

TEST(Face3, SplitByPlane) {
	Face3 res[3];
	// The flags start as the opposite of the expected ones, so an entry that is not written shows
	// up.
	bool over[3] = { false, true, true };
	// The plane x = 0.5 leaves one corner over it and two under it: a triangle above and a quad
	// below, which is cut in two. Doubled areas add up: 0.25 + 0.25 + 0.5 = 1. The count is
	// asserted first because it says how many entries were filled.
	ASSERT_EQ(tri.split_by_plane(Plane(Vector3(1, 0, 0), 0.5), res, over), 3);
	expect_face_eq(res[0], Face3(Vector3(0.5, 0, 0), Vector3(1, 0, 0), Vector3(0.5, 0.5, 0)));
	EXPECT_TRUE(over[0]);
	expect_face_eq(res[1], Face3(Vector3(0, 0, 0), Vector3(0.5, 0, 0), Vector3(0.5, 0.5, 0)));
	EXPECT_FALSE(over[1]);
	expect_face_eq(res[2], Face3(Vector3(0.5, 0.5, 0), Vector3(0, 1, 0), Vector3(0, 0, 0)));
	EXPECT_FALSE(over[2]);

	// Through a vertex: one triangle on each side, the vertex in both.
	{
		tandu_test::ReportCapture capture;
		// The plane x = y passes through the corner at the origin and cuts the hypotenuse at (0.5,
		// 0.5, 0). The split must also raise no report.
		ASSERT_EQ(tri.split_by_plane(Plane(Vector3(1, -1, 0).normalized(), 0), res, over), 2);
		EXPECT_TRUE(capture.reports.empty());
	}
	expect_face_eq(res[0], Face3(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0.5, 0.5, 0)));
	EXPECT_TRUE(over[0]);
	expect_face_eq(res[1], Face3(Vector3(0, 0, 0), Vector3(0.5, 0.5, 0), Vector3(0, 1, 0)));
	EXPECT_FALSE(over[1]);
	// Through two vertices: the triangle stays whole on its side.
	ASSERT_EQ(tri.split_by_plane(Plane(Vector3(1, 0, 0), 0), res, over), 1);
	// Two corners lie on x = 0, so (1, 0, 0) alone decides the side.
	expect_face_eq(res[0], tri);
	EXPECT_TRUE(over[0]);

	// Wholly on one side.
	ASSERT_EQ(tri.split_by_plane(Plane(Vector3(0, 0, 1), -1), res, over), 1);
	expect_face_eq(res[0], tri);
	EXPECT_TRUE(over[0]);
}

TEST(Face3, SideOf) {
	// The default plane has normal (0, 0, -1), so a triangle at z = -1 is at distance +1 and
	// counts as over.
	EXPECT_EQ(tri.get_side_of(Face3(Vector3(0, 0, -1), Vector3(1, 0, -1), Vector3(0, 1, -1))), Face3::PLANE_SIDE_OVER);
	EXPECT_EQ(tri.get_side_of(Face3(Vector3(0, 0, 1), Vector3(1, 0, 1), Vector3(0, 1, 1))), Face3::PLANE_SIDE_UNDER);
	EXPECT_EQ(tri.get_side_of(tri), Face3::PLANE_SIDE_COPLANAR);
	// Corner distances of 1, -1 and 0 have both signs, hence spanning.
	EXPECT_EQ(tri.get_side_of(Face3(Vector3(0, 0, -1), Vector3(1, 0, 1), Vector3(0, 1, 0))), Face3::PLANE_SIDE_SPANNING);
	EXPECT_EQ(tri.get_side_of(Face3(Vector3(0, 0, -1), Vector3(1, 0, -1), Vector3(0, 1, -1)), COUNTER_CLOCKWISE), Face3::PLANE_SIDE_UNDER);
}

TEST(Face3, Support) {
	Vector3 out[3];
	int count = -1;
	tri.get_support(Vector3(0, 0, -1), Transform(), out, &count, 3);
	ASSERT_EQ(count, 3);
	EXPECT_EQ(out[0], tri.vertex[0]);
	EXPECT_EQ(out[1], tri.vertex[1]);
	EXPECT_EQ(out[2], tri.vertex[2]);
	// Three corners tie, but the last argument caps how many are given.
	tri.get_support(Vector3(0, 0, -1), Transform(), out, &count, 2);
	EXPECT_EQ(count, 2);

	tri.get_support(Vector3(1, 0, 0), Transform(), out, &count, 3);
	ASSERT_EQ(count, 1);
	EXPECT_EQ(out[0], tri.vertex[1]);

	tri.get_support(Vector3(1, 1, 0).normalized(), Transform(), out, &count, 3);
	ASSERT_EQ(count, 2);
	EXPECT_EQ(out[0], tri.vertex[1]);
	EXPECT_EQ(out[1], tri.vertex[2]);

	// The dot products are 0, -1 and 0, so the edge between the last and the first corner is
	// farthest. It comes out in the direction the triangle is walked, with vertex 2 before vertex
	// 0.
	tri.get_support(Vector3(-1, 0, 0), Transform(), out, &count, 3);
	ASSERT_EQ(count, 2);
	EXPECT_EQ(out[0], tri.vertex[2]);
	EXPECT_EQ(out[1], tri.vertex[0]);

	// Results come out in the transform's space.
	Transform moved;
	moved.origin = Vector3(10, 0, 0);
	tri.get_support(Vector3(1, 0, 0), moved, out, &count, 3);
	ASSERT_EQ(count, 1);
	EXPECT_EQ(out[0], Vector3(11, 0, 0));

	// With room for no points, neither the count nor the buffer is written, so a caller must set
	// the count beforehand.
	count = -1;
	out[0] = Vector3(7, 7, 7);
	tri.get_support(Vector3(1, 0, 0), Transform(), out, &count, 0);
	EXPECT_EQ(count, -1);
	EXPECT_EQ(out[0], Vector3(7, 7, 7));
}

TEST(Face3, ProjectRange) {
	real_t min = 0, max = 0;
	// The corners' dot products with (1, 1, 0) are 0, 1 and 1; the axis is not normalized.
	tri.project_range(Vector3(1, 1, 0), Transform(), min, max);
	EXPECT_EQ(min, 0);
	EXPECT_EQ(max, 1);
	Transform moved;
	moved.origin = Vector3(0, 0, 3);
	tri.project_range(Vector3(0, 0, 1), moved, min, max);
	EXPECT_EQ(min, 3);
	EXPECT_EQ(max, 3);
}

TEST(Face3, BoxOverlap) {
	EXPECT_TRUE(tri.intersects_aabb(AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2))));
	EXPECT_FALSE(tri.intersects_aabb(AABB(Vector3(2, 2, 2), Vector3(1, 1, 1))));
	// Straddles the plane and overlaps on every axis, but lies beyond the
	// hypotenuse: only an edge axis separates it.
	EXPECT_FALSE(tri.intersects_aabb(AABB(Vector3(0.6, 0.6, -0.5), Vector3(1, 1, 1))));
	// The box corner nearest the origin has x + y = 0.8, inside the hypotenuse, against 1.2 for
	// the box that misses.
	EXPECT_TRUE(tri.intersects_aabb(AABB(Vector3(0.4, 0.4, -0.5), Vector3(1, 1, 1))));
	// Beside the triangle's plane.
	EXPECT_FALSE(tri.intersects_aabb(AABB(Vector3(0, 0, 0.5), Vector3(1, 1, 1))));
}

// Only the bounds are checked, not how evenly the points spread. The slack of 1e-6 covers rounding
// in the weights, while z is exact because each corner has z = 0.
TEST(Face3, RandomPointsLieInside) {
	for (int i = 0; i < 100; i++) {
		Vector3 p = tri.get_random_point_inside();
		EXPECT_GE(p.x, -1e-6);
		EXPECT_GE(p.y, -1e-6);
		EXPECT_LE(p.x + p.y, 1 + 1e-6);
		EXPECT_EQ(p.z, 0);
	}
}

TEST(Face3, Text) {
	// The nine numbers follow corner by corner, and whole numbers print without a decimal point.
	EXPECT_EQ(String(Face3(Vector3(1, 2, 3), Vector3(0.5, 0, 0), Vector3(-1, 0, 2))), String("1, 2, 3, 0.5, 0, 0, -1, 0, 2"));
}
