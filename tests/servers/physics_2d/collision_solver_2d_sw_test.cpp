/*
 * Checks which shape pairs CollisionSolver2DSW::solve reports as colliding, which contact points
 * it emits and what it does to the separating axis. Each test builds shapes with the solver_* and
 * physics_* helpers, passes them through solver_run, and compares the returned SolverResult with
 * worked-out points. Several tests loop over a local Row table that holds raw shape pointers, so
 * the owning smart pointers are declared first and must outlive the loop. Contacts are compared in
 * emission order, so a change in the solver's ordering fails here even if the set of points is the
 * same.
 */
#include "servers/physics_2d/collision_solver_2d_sw.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "servers/physics_2d/physics_2d_test_util.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace tandu_test;

namespace {

// In each pair the first point lies on shape A and the second on shape B, in the order the shapes
// were given to solve.
typedef std::vector<std::pair<Vector2, Vector2>> SolverContacts;

struct SolverResult {
	bool collided = false;
	SolverContacts contacts;
	Vector2 axis;
};

// The axis is passed in and may be overwritten by solve. Its default (7, 7) is a marker that no
// pair here produces, so finding it afterwards shows that the axis was left alone. With p_callback
// false a null callback is passed, the recorder receives nothing, and the collided flag is the
// result to look at.
SolverResult solver_run(const Shape2DSW *p_A, const Transform2D &p_xform_A, const Shape2DSW *p_B, const Transform2D &p_xform_B, Vector2 p_motion_A = Vector2(), Vector2 p_motion_B = Vector2(), real_t p_margin_A = 0, real_t p_margin_B = 0, bool p_callback = true, Vector2 p_axis = Vector2(7, 7)) {
	ContactRecorder recorder;
	SolverResult result;
	result.axis = p_axis;
	result.collided = CollisionSolver2DSW::solve(p_A, p_xform_A, p_motion_A, p_B, p_xform_B, p_motion_B, p_callback ? ContactRecorder::callback : nullptr, &recorder, &result.axis, p_margin_A, p_margin_B);
	result.contacts = recorder.contacts;
	return result;
}

void solver_expect_contacts(const SolverContacts &p_actual, const SolverContacts &p_expected) {
	// A size mismatch returns from this helper before the loop can index past the shorter list. It
	// does not stop the calling test, which goes on to its next check.
	ASSERT_EQ(p_actual.size(), p_expected.size());
	for (size_t i = 0; i < p_actual.size(); i++) {
		for (int side = 0; side < 2; side++) {
			const Vector2 &a = side ? p_actual[i].second : p_actual[i].first;
			const Vector2 &e = side ? p_expected[i].second : p_expected[i].first;
			// The tolerance absorbs rounding from rotations and square roots, and suits expected
			// values written to four decimals.
			EXPECT_NEAR(a.x, e.x, 1e-4) << "contact " << i << " side " << side;
			EXPECT_NEAR(a.y, e.y, 1e-4) << "contact " << i << " side " << side;
		}
	}
}

// The array order matters: normal first, then distance. With normal (0, 1) and distance 0, points
// with negative y are inside the half-plane.
std::unique_ptr<Shape2DSW> solver_line(Vector2 p_normal, real_t p_d) {
	Array data;
	data.push_back(p_normal);
	data.push_back(p_d);
	return physics_shape<LineShape2DSW>(data);
}

std::unique_ptr<Shape2DSW> solver_ray(real_t p_length, bool p_slips = false) {
	Dictionary data;
	data["length"] = p_length;
	data["slips_on_slope"] = p_slips;
	return physics_shape<RayShape2DSW>(data);
}

// Points are taken two at a time, each pair being a separate segment, so four points give two
// segments that need not touch.
std::unique_ptr<Shape2DSW> solver_concave(std::initializer_list<Vector2> p_points) {
	return physics_shape<ConcavePolygonShape2DSW>(physics_points(p_points));
}

} // namespace

TEST(CollisionSolver2DSW, PairsWithoutASolverNeverCollide) {
	auto line = solver_line(Vector2(0, 1), 0);
	auto ray = solver_ray(5);
	auto concave = solver_concave({ Vector2(-1, 0), Vector2(1, 0) });
	// Both shapes of a pair sit at the same origin, so a false result comes from the combination
	// of kinds and not from distance.
	struct Row {
		const Shape2DSW *A, *B;
	} rows[] = {
		{ line.get(), line.get() },
		{ line.get(), ray.get() },
		{ ray.get(), line.get() },
		{ ray.get(), ray.get() },
		{ concave.get(), concave.get() },
	};
	for (const Row &row : rows) {
		SolverResult r = solver_run(row.A, Transform2D(), row.B, Transform2D());
		EXPECT_FALSE(r.collided);
		EXPECT_TRUE(r.contacts.empty());
		EXPECT_EQ(r.axis, Vector2(7, 7));
	}
}

TEST(CollisionSolver2DSW, HalfPlane) {
	auto floor = solver_line(Vector2(0, 1), 0);
	auto box = physics_rectangle(Vector2(1, 1));
	auto circle = physics_circle(1);
	Transform2D turned(Math_PI / 2, Vector2());
	// A quarter turn takes the normal (0, 1) to (-1, 0), so positive x is inside. A unit
	// half-extent box turned by 45 degrees has its corner sqrt(2) from its centre, which puts the
	// deepest one at x = 0.5 + sqrt(2), projected to (0, 0).
	Transform2D turned_box(Math_PI / 4, Vector2(0.5, 0));
	struct Row {
		const char *name;
		const Shape2DSW *A;
		Transform2D xform_A;
		const Shape2DSW *B;
		Transform2D xform_B;
		Vector2 motion;
		real_t margin;
		SolverContacts contacts;
	} rows[] = {
		{ "a face below the line: the projection first", floor.get(), Transform2D(), box.get(), physics_at(0, 0.5), Vector2(), 0, { { Vector2(1, 0), Vector2(1, -0.5) }, { Vector2(-1, 0), Vector2(-1, -0.5) } } },
		{ "the line as shape B: the support first", box.get(), physics_at(0, 0.5), floor.get(), Transform2D(), Vector2(), 0, { { Vector2(1, -0.5), Vector2(1, 0) }, { Vector2(-1, -0.5), Vector2(-1, 0) } } },
		{ "a face exactly on the line: none", floor.get(), Transform2D(), box.get(), physics_at(0, 1), Vector2(), 0, {} },
		{ "a turned box on a turned line: its deepest corner", floor.get(), turned, box.get(), turned_box, Vector2(), 0, { { Vector2(0, 0), Vector2(0.5 + Math_SQRT2, 0) } } },
		{ "a circle dipping below", floor.get(), Transform2D(), circle.get(), physics_at(0, 0.5), Vector2(), 0, { { Vector2(0, 0), Vector2(0, -0.5) } } },
		{ "motion and margins are not looked at", floor.get(), Transform2D(), circle.get(), physics_at(0, 1.5), Vector2(0, -5), 1, {} },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		// The same motion and margin go to both sides. In the last row the circle's bottom is at y
		// = 0.5, so either the motion of -5 or the margin of 1 would make it touch if it counted.
		SolverResult r = solver_run(row.A, row.xform_A, row.B, row.xform_B, row.motion, row.motion, row.margin, row.margin);
		// An empty contact list in a row also means no collision is expected.
		EXPECT_EQ(r.collided, !row.contacts.empty());
		solver_expect_contacts(r.contacts, row.contacts);
		EXPECT_EQ(r.axis, Vector2(7, 7));
	}
}

TEST(CollisionSolver2DSW, Ray) {
	auto ray = solver_ray(2);
	auto slipping = solver_ray(2, true);
	auto box = physics_rectangle(Vector2(1, 0.5));
	auto small = physics_rectangle(Vector2(0.5, 0.5));
	// The slope crosses the ray at (0, 1), leaving 1 unit of the length-2 ray beyond it. Slipping
	// keeps that depth but lays it along the surface normal (0.4472, 0.8944): (0, 2) minus the
	// normal gives (-0.4472, 1.1056), which is not the nearest point on the slope.
	auto slope = physics_segment(Vector2(-2, 2), Vector2(2, 0));
	auto ground = solver_concave({ Vector2(-5, 1), Vector2(5, 1) });
	struct Row {
		const char *name;
		const Shape2DSW *ray;
		const Shape2DSW *other;
		Transform2D xform_other;
		Vector2 motion;
		SolverContacts contacts;
	} rows[] = {
		{ "hits a box: the ray's end and the entry point", ray.get(), box.get(), physics_at(0, 1.5), Vector2(), { { Vector2(0, 2), Vector2(0, 1) } } },
		{ "out of reach", ray.get(), small.get(), physics_at(0, 2.8), Vector2(), {} },
		{ "moving along itself reaches further", ray.get(), small.get(), physics_at(0, 2.8), Vector2(0, 1), { { Vector2(0, 3), Vector2(0, 2.3) } } },
		{ "moving backwards keeps its length", ray.get(), small.get(), physics_at(0, 2.8), Vector2(0, -1), {} },
		{ "moving sideways keeps its length", ray.get(), small.get(), physics_at(0, 2.8), Vector2(1, 0), {} },
		{ "slips on a slope: along the surface normal", slipping.get(), slope.get(), Transform2D(), Vector2(), { { Vector2(0, 2), Vector2(-0.4472, 1.1056) } } },
		{ "hits a concave shape through its own segment test", ray.get(), ground.get(), Transform2D(), Vector2(), { { Vector2(0, 2), Vector2(0, 1) } } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		// The ray stays at the origin pointing along +y. The small box starts at y = 2.3, beyond
		// length 2; motion (0, 1) stretches the ray to 3, so its reported end moves to (0, 3).
		SolverResult r = solver_run(row.ray, Transform2D(), row.other, row.xform_other, row.motion);
		EXPECT_EQ(r.collided, !row.contacts.empty());
		solver_expect_contacts(r.contacts, row.contacts);
		// A miss leaves the ray's direction as the separating axis; a hit
		// leaves the axis alone.
		EXPECT_EQ(r.axis, row.contacts.empty() ? Vector2(0, 1) : Vector2(7, 7));
	}
	// As shape B the points come the other way round.
	SolverResult swapped = solver_run(box.get(), physics_at(0, 1.5), ray.get(), Transform2D());
	solver_expect_contacts(swapped.contacts, { { Vector2(0, 1), Vector2(0, 2) } });
}

TEST(CollisionSolver2DSW, ConcaveSplit) {
	// The two segments leave a gap from x = 5 to x = 10, used below to place a circle over no
	// ground.
	auto ground = solver_concave({ Vector2(-5, 0), Vector2(5, 0), Vector2(10, 0), Vector2(20, 0) });
	// The same segment three times, so one box overlaps three pieces at once.
	auto stacked = solver_concave({ Vector2(-5, 0), Vector2(5, 0), Vector2(-5, 0), Vector2(5, 0), Vector2(-5, 0), Vector2(5, 0) });
	auto circle = physics_circle(1);
	auto box = physics_rectangle(Vector2(1, 1));

	SolverResult near = solver_run(circle.get(), physics_at(0, 0.5), ground.get(), Transform2D());
	EXPECT_TRUE(near.collided);
	solver_expect_contacts(near.contacts, { { Vector2(0, -0.5), Vector2(0, 0) } });

	// The concave shape first: the pair is ordered, the points are not.
	SolverResult swapped = solver_run(ground.get(), Transform2D(), circle.get(), physics_at(15, 0.5));
	solver_expect_contacts(swapped.contacts, { { Vector2(15, 0), Vector2(15, -0.5) } });

	// Only the segments near the shape where it stands are tested: a motion
	// that would reach the ground, or a margin, does not widen the search.
	EXPECT_FALSE(solver_run(circle.get(), physics_at(0, 5), ground.get(), Transform2D(), Vector2(0, -10)).collided);
	// The circle's bottom is 0.5 above the ground, within either margin of 1, yet no collision is
	// reported.
	EXPECT_FALSE(solver_run(circle.get(), physics_at(0, 1.5), ground.get(), Transform2D(), Vector2(), Vector2(), 1, 1).collided);
	// The circle spans x from 6.5 to 8.5, inside the gap, so it misses although its height would
	// overlap.
	EXPECT_FALSE(solver_run(circle.get(), physics_at(7.5, 0.5), ground.get(), Transform2D()).collided);
	// The concave shape's own motion is not looked at.
	EXPECT_FALSE(solver_run(circle.get(), physics_at(0, 5), ground.get(), Transform2D(), Vector2(), Vector2(0, 10)).collided);

	// Every colliding piece makes its contacts; without a callback the
	// answer is the same.
	SolverResult all = solver_run(box.get(), physics_at(0, 0.5), stacked.get(), Transform2D());
	EXPECT_TRUE(all.collided);
	// Three identical pieces with two contacts each; duplicates are not merged.
	EXPECT_EQ(all.contacts.size(), 6u);
	EXPECT_TRUE(solver_run(box.get(), physics_at(0, 0.5), stacked.get(), Transform2D(), Vector2(), Vector2(), 0, 0, false).collided);
}

// Margins and motions travel with their shapes when the pair is ordered.
TEST(CollisionSolver2DSW, OrderDoesNotChangeTheAnswer) {
	auto capsule = physics_capsule(0.5, 2);
	auto box = physics_rectangle(Vector2(1, 1));
	// The capsule's near side is at x = 1.4 and the box's at x = 1, a gap of 0.4. A margin of 0.5
	// bridges it and 0.3 does not.
	Transform2D at = physics_at(1.9, 0);
	SolverResult forward = solver_run(capsule.get(), at, box.get(), Transform2D(), Vector2(), Vector2(), 0.5, 0);
	SolverResult backward = solver_run(box.get(), Transform2D(), capsule.get(), at, Vector2(), Vector2(), 0, 0.5);
	ASSERT_TRUE(forward.collided);
	ASSERT_EQ(forward.contacts.size(), backward.contacts.size());
	for (size_t i = 0; i < forward.contacts.size(); i++) {
		// Exact equality, with no tolerance: swapping the arguments must swap the two points and
		// change nothing else.
		EXPECT_EQ(forward.contacts[i].first, backward.contacts[i].second);
		EXPECT_EQ(forward.contacts[i].second, backward.contacts[i].first);
	}
	// The margin belongs to the capsule: on the box alone it is too small.
	EXPECT_FALSE(solver_run(capsule.get(), at, box.get(), Transform2D(), Vector2(), Vector2(), 0, 0.3).collided);
}

// A shape placed by a singular or non-finite transform collides with
// nothing, whichever solver its pair would reach.
TEST(CollisionSolver2DSW, UnusableTransformsCollideWithNothing) {
	const real_t nan = std::numeric_limits<real_t>::quiet_NaN();
	const real_t inf = std::numeric_limits<real_t>::infinity();
	auto line = solver_line(Vector2(0, 1), 0);
	auto ray = solver_ray(2);
	auto ground = solver_concave({ Vector2(-5, 0), Vector2(5, 0) });
	auto box = physics_rectangle(Vector2(1, 1));
	auto circle = physics_circle(1);
	const Shape2DSW *others[] = { line.get(), ray.get(), ground.get(), circle.get() };
	// In order: a zero basis, two parallel axes (determinant 0), a NaN origin, an infinite axis,
	// and a scale so small that its determinant, 1e-60, underflows to zero in single precision
	// although no axis is zero.
	Transform2D unusable[] = {
		Transform2D(0, 0, 0, 0, 0, 0),
		Transform2D(1, 0, 2, 0, 0, 0),
		Transform2D(1, 0, 0, 1, nan, 0),
		Transform2D(inf, 0, 0, 1, 0, 0),
		Transform2D(1e-30, 0, 0, 1e-30, 0, 0),
	};
	for (const Shape2DSW *other : others) {
		for (const Transform2D &xform : unusable) {
			SolverResult r = solver_run(box.get(), xform, other, Transform2D());
			EXPECT_FALSE(r.collided) << "kind " << other->get_type();
			EXPECT_TRUE(r.contacts.empty());
			EXPECT_EQ(r.axis, Vector2(7, 7));
			// The bad transform is tried on the second shape too, since the check must hold for
			// both arguments.
			EXPECT_FALSE(solver_run(other, Transform2D(), box.get(), xform).collided);
		}
		// The same pair placed sensibly does collide.
		EXPECT_TRUE(solver_run(box.get(), physics_at(0, 0.5), other, Transform2D()).collided) << "kind " << other->get_type();
	}
}
