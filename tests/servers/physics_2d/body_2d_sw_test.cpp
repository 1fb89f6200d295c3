/*
 * Drives Body2DSW through its setters, then compares what its getters return with values worked
 * out by hand. Some tests use a lone body on the stack, which is enough for setters, contacts and
 * the area list. The others take bodies, shapes and areas from a PhysicsWorld and read results
 * after `run(n)` has stepped it, or after `space.setup()`, which brings the inertia up to date
 * without a step. A default world pulls with gravity (0, 98) and steps by 1/60 s;
 * `PhysicsWorld(0)` has no gravity. Callback objects are created and freed by the tests
 * themselves, so freeing one early can be part of a test.
 */
#include "core/math/math_funcs.h"
#include "servers/physics_2d/physics_2d_world.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using tandu_test::PhysicsWorld;

// The setters must refuse NaN as well as both infinities. NaN compares false with everything, so a
// plain range check would let it through.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Inertia reads 0 both as a parameter and as an inverse, because no shape has supplied one yet. A
// parameter index at the end of the range reads as 0, and a state index out of range as a NIL
// Variant.
TEST(Body2DSW, NewBodyIsRigidAwakeWithUnitMassAndNoInertia) {
	Body2DSW body;
	EXPECT_EQ(body.get_mode(), Physics2DServer::BODY_MODE_RIGID);
	EXPECT_TRUE(body.is_active());
	EXPECT_FALSE(body.is_static());
	EXPECT_EQ(body.get_param(Physics2DServer::BODY_PARAM_MASS), 1);
	EXPECT_EQ(body.get_inv_mass(), 1);
	EXPECT_EQ(body.get_inv_inertia(), 0);
	EXPECT_EQ(body.get_param(Physics2DServer::BODY_PARAM_INERTIA), 0);
	EXPECT_EQ(body.get_param(Physics2DServer::BODY_PARAM_FRICTION), 1);
	EXPECT_EQ(body.get_param(Physics2DServer::BODY_PARAM_LINEAR_DAMP), -1);
	EXPECT_EQ(body.get_param(Physics2DServer::BODY_PARAM_MAX), 0);
	EXPECT_EQ(bool(body.get_state(Physics2DServer::BODY_STATE_CAN_SLEEP)), false);
	EXPECT_EQ(body.get_state(Physics2DServer::BodyState(9)).get_type(), Variant::NIL);
}

// y_n = y0 + g dt^2 n(n+1)/2 and v_n = n g dt: gravity is added to the
// velocity before the velocity moves the body. With damping c = damp dt,
// v_n = g dt (1 - (1 - c)^n) / c.
TEST(Body2DSW, FallsAndDampsAsTheStepIntegratesThem) {
	// Worked by hand without damping: 60 steps give v = 98 and y = 20 + 98 / 3600 * 1830, about
	// 69.82. In the last case, damp 30 gives k = 0.5, so the velocity settles near 2 g dt, about
	// 3.27.
	struct Case {
		float damp;
		int steps;
	} cases[] = { { 0, 1 }, { 0, 60 }, { 0, 240 }, { 0.5f, 60 }, { 2, 120 }, { 30, 30 } };
	for (const Case &c : cases) {
		PhysicsWorld world;
		Shape2DSW *circle = world.shape(tandu_test::physics_circle(4));
		Body2DSW *body = world.body(circle, tandu_test::physics_at(10, 20));
		// Set even when it is 0: the default of -1 would leave the damping to the areas, and the
		// undamped formula would not fit.
		body->set_param(Physics2DServer::BODY_PARAM_LINEAR_DAMP, c.damp);
		world.run(c.steps);
		const double g = 98, dt = world.dt, n = c.steps;
		double v = n * g * dt, y = 20 + g * dt * dt * n * (n + 1) / 2;
		// The velocity has a closed form under damping, but the position is summed step by step in
		// the order the body uses: damp the old velocity, add gravity, then move. Moving before
		// adding gravity would leave y short by g dt * dt on the first step.
		if (c.damp > 0) {
			const double k = c.damp * dt;
			v = g * dt * (1 - std::pow(1 - k, n)) / k;
			y = 20;
			double vi = 0;
			for (int i = 0; i < c.steps; i++) {
				vi = vi * (1 - k) + g * dt;
				y += vi * dt;
			}
		}
		const Vector2 velocity = body->get_state(Physics2DServer::BODY_STATE_LINEAR_VELOCITY);
		const Transform2D xform = body->get_state(Physics2DServer::BODY_STATE_TRANSFORM);
		// The tolerances grow with the expected value because the body rounds at each step. The x
		// checks can be exact, since nothing acts along that axis.
		EXPECT_NEAR(velocity.y, v, 1e-4 * v + 1e-4) << c.damp << " " << c.steps;
		EXPECT_NEAR(xform.get_origin().y, y, 1e-4 * y) << c.damp << " " << c.steps;
		EXPECT_EQ(velocity.x, 0);
		EXPECT_EQ(xform.get_origin().x, 10);
		EXPECT_EQ(body->get_total_gravity(), Vector2(0, 98));
	}
}

// Damp 120 over 1/60 s gives a factor of 1 - 2 = -1, which unclamped would turn 50 into -50. The
// factor stops at 0, so what remains is this step's force: 6 * dt = 0.1 at unit mass.
TEST(Body2DSW, DampingBeyondOneStepStopsTheOldVelocityWithoutReversingIt) {
	PhysicsWorld world(0);
	Body2DSW *body = world.body(nullptr, Transform2D());
	body->set_param(Physics2DServer::BODY_PARAM_LINEAR_DAMP, 120);
	body->set_state(Physics2DServer::BODY_STATE_LINEAR_VELOCITY, Vector2(50, 0));
	body->set_applied_force(Vector2(6, 0));
	world.run(1);
	EXPECT_FLOAT_EQ(body->get_linear_velocity().x, 6 * world.dt);
}

TEST(Body2DSW, SettersRefuseValuesThatAreNotFinite) {
	Body2DSW body;
	const float bad[] = { kNaN, kInf, -kInf };
	for (float v : bad) {
		// Runs over every body parameter, so a newly added one is covered too. The value is read
		// back each time to show that the refusal left the old one in place.
		for (int p = 0; p < int(Physics2DServer::BODY_PARAM_MAX); p++) {
			const float before = body.get_param(Physics2DServer::BodyParameter(p));
			EXPECT_REPORT(body.set_param(Physics2DServer::BodyParameter(p), v), "Condition ' !_body_finite(p_value) ' is true.");
			EXPECT_EQ(body.get_param(Physics2DServer::BodyParameter(p)), before) << p;
		}
		EXPECT_REPORT(body.set_state(Physics2DServer::BODY_STATE_TRANSFORM, Transform2D(1, 0, 0, 1, v, 0)), "Condition ' !_body_finite(value) ' is true.");
		EXPECT_REPORT(body.set_state(Physics2DServer::BODY_STATE_LINEAR_VELOCITY, Vector2(0, v)), "Condition ' !_body_finite(value) ' is true.");
		EXPECT_REPORT(body.set_state(Physics2DServer::BODY_STATE_ANGULAR_VELOCITY, v), "Condition ' !_body_finite(value) ' is true.");
		EXPECT_REPORT(body.set_applied_force(Vector2(v, 0)), "Condition ' !_body_finite(p_force) ' is true.");
		EXPECT_REPORT(body.add_central_force(Vector2(v, 0)), "Condition ' !_body_finite(p_force) ' is true.");
		EXPECT_REPORT(body.set_applied_torque(v), "Condition ' !_body_finite(p_torque) ' is true.");
		EXPECT_REPORT(body.add_torque(v), "Condition ' !_body_finite(p_torque) ' is true.");
		// Here the offset is bad and the force good; `apply_impulse` below has it the other way
		// round. Each half of the two-part condition is thus seen to refuse on its own.
		EXPECT_REPORT(body.add_force(Vector2(v, 0), Vector2(1, 0)), "Condition ' !_body_finite(p_offset) || !_body_finite(p_force) ' is true.");
		EXPECT_REPORT(body.apply_central_impulse(Vector2(0, v)), "Condition ' !_body_finite(p_impulse) ' is true.");
		EXPECT_REPORT(body.apply_impulse(Vector2(), Vector2(0, v)), "Condition ' !_body_finite(p_offset) || !_body_finite(p_impulse) ' is true.");
		EXPECT_REPORT(body.apply_torque_impulse(v), "Condition ' !_body_finite(p_torque) ' is true.");
	}
	// Many refused calls later, the body must still be at its starting values: one NaN added to a
	// sum such as the applied force would stay there for good.
	EXPECT_EQ(body.get_transform(), Transform2D());
	EXPECT_EQ(body.get_linear_velocity(), Vector2());
	EXPECT_EQ(body.get_angular_velocity(), 0);
	EXPECT_EQ(body.get_applied_force(), Vector2());
	EXPECT_EQ(body.get_applied_torque(), 0);
	// Zero is finite, so it passes the first check and needs one of its own: the inverse mass
	// would otherwise be a division by zero.
	EXPECT_REPORT(body.set_param(Physics2DServer::BODY_PARAM_MASS, 0), "Condition ' p_value <= 0 ' is true.");
	EXPECT_EQ(body.get_param(Physics2DServer::BODY_PARAM_MASS), 1);
}

// The force sums to (1, 2) + (0, 3) = (1, 5). The torque is offset cross force, 2 * 3 - 0 * 0 = 6,
// plus the direct 1, which makes 7.
TEST(Body2DSW, ForcesAndImpulsesAddUp) {
	Body2DSW body;
	body.set_param(Physics2DServer::BODY_PARAM_INERTIA, 4);
	body.add_central_force(Vector2(1, 2));
	body.add_force(Vector2(2, 0), Vector2(0, 3));
	body.add_torque(1);
	EXPECT_EQ(body.get_applied_force(), Vector2(1, 5));
	EXPECT_EQ(body.get_applied_torque(), 7);
	// Impulses change velocity at once, without a step. At mass 2 they add (1, 0) and (2, 0). The
	// off-centre one turns by 0 * 0 - 1 * 4 = -4, divided by inertia 4 is -1, and the torque
	// impulse adds 2 / 4. The given inertia of 4 is not rescaled by the new mass.
	body.set_param(Physics2DServer::BODY_PARAM_MASS, 2);
	body.apply_central_impulse(Vector2(2, 0));
	body.apply_impulse(Vector2(0, 1), Vector2(4, 0));
	body.apply_torque_impulse(2);
	EXPECT_EQ(body.get_linear_velocity(), Vector2(3, 0));
	EXPECT_FLOAT_EQ(body.get_angular_velocity(), -1 + 0.5f);
	EXPECT_FLOAT_EQ(body.get_param(Physics2DServer::BODY_PARAM_INERTIA), 4);
}

TEST(Body2DSW, InertiaComesFromTheShapesUnlessGiven) {
	PhysicsWorld world;
	Shape2DSW *square = world.shape(tandu_test::physics_rectangle(Vector2(10, 10)));
	Body2DSW *body = world.body(nullptr, Transform2D());
	body->add_shape(square, tandu_test::physics_at(20, 0));
	body->add_shape(square, tandu_test::physics_at(-20, 0));
	body->set_shape_as_disabled(1, true);
	body->set_param(Physics2DServer::BODY_PARAM_MASS, 4);
	// Changes to shapes or mass reach a computed inertia here, so it has to run before the inverse
	// is read. Each box gets 2 of the mass 4, and its offset of 20 adds 2 * 20 * 20 by the
	// parallel axis rule.
	world.space.setup();
	// Equal boxes: the enabled one holds half the mass, the disabled half is lost.
	const real_t half = square->get_moment_of_inertia(2, Vector2(1, 1)) + 2 * 400;
	EXPECT_FLOAT_EQ(body->get_inv_inertia(), 1 / half);
	// The disabled shape drops out of the inertia but not out of the mass, so the inverse is still
	// 1 / 4.
	EXPECT_FLOAT_EQ(body->get_inv_mass(), 0.25f);

	// A custom inertia survives a trip to static and back, and a mass change.
	body->set_param(Physics2DServer::BODY_PARAM_INERTIA, 5);
	body->set_mode(Physics2DServer::BODY_MODE_STATIC);
	world.space.setup();
	EXPECT_EQ(body->get_inv_inertia(), 0.2f);
	// A static body has inverse mass 0, so no force or impulse can move it, while the custom
	// inertia is kept for the way back.
	EXPECT_EQ(body->get_inv_mass(), 0);
	body->set_mode(Physics2DServer::BODY_MODE_RIGID);
	body->set_param(Physics2DServer::BODY_PARAM_MASS, 2);
	EXPECT_EQ(body->get_inv_mass(), 0.5f);
	world.space.setup();
	EXPECT_EQ(body->get_inv_inertia(), 0.2f);
	// Back to computed inertia at the next step.
	body->set_param(Physics2DServer::BODY_PARAM_INERTIA, 0);
	world.space.setup();
	// With mass 2 the enabled box holds 1, hence its own moment for mass 1 plus 1 * 400.
	EXPECT_FLOAT_EQ(body->get_inv_inertia(), 1 / (square->get_moment_of_inertia(1, Vector2(1, 1)) + 400));
}

// Mass is normally shared by box area. With a total area of 0 each of the two shapes takes 1 of
// the mass 2, and only the offsets count: 1 * 10 * 10 + 1 * 30 * 30 = 1000.
TEST(Body2DSW, ShapesWithoutAreaShareTheMassEqually) {
	PhysicsWorld world;
	Shape2DSW *square = world.shape(tandu_test::physics_rectangle(Vector2(10, 10)));
	Body2DSW *body = world.body(nullptr, Transform2D());
	// Scaled to nothing, the shapes' boxes have no area: 0/0 before.
	body->add_shape(square, Transform2D(0, 0, 0, 0, 10, 0));
	body->add_shape(square, Transform2D(0, 0, 0, 0, -30, 0));
	body->set_param(Physics2DServer::BODY_PARAM_MASS, 2);
	world.space.setup();
	// Confirms that the set-up really yields an empty box; otherwise the sharing by area would be
	// tested instead.
	EXPECT_EQ(body->get_shape_aabb(0).get_area(), 0);
	EXPECT_FLOAT_EQ(body->get_inv_inertia(), 1 / (1 * 100.0f + 1 * 900.0f));
}

TEST(Body2DSW, KinematicBodyJumpsFirstThenMovesWithVelocity) {
	PhysicsWorld world;
	Body2DSW *body = world.body(nullptr, Transform2D(), Physics2DServer::BODY_MODE_KINEMATIC);
	// Entering kinematic mode afresh makes the next transform a jump: it applies at once, before
	// any step, and the step after it must not read the distance as velocity.
	body->set_mode(Physics2DServer::BODY_MODE_RIGID);
	body->set_mode(Physics2DServer::BODY_MODE_KINEMATIC);
	body->set_state(Physics2DServer::BODY_STATE_TRANSFORM, tandu_test::physics_at(5, 5));
	EXPECT_EQ(body->get_transform().get_origin(), Vector2(5, 5));
	world.run(1);
	EXPECT_EQ(body->get_transform().get_origin(), Vector2(5, 5));
	EXPECT_EQ(body->get_linear_velocity(), Vector2());

	// From now on a transform is a target for the next step. Moving 1 unit in 1/60 s gives a
	// velocity of 60, which contacts can then make use of.
	body->set_state(Physics2DServer::BODY_STATE_TRANSFORM, tandu_test::physics_at(6, 5));
	EXPECT_TRUE(body->is_active());
	world.run(1);
	EXPECT_EQ(body->get_transform().get_origin(), Vector2(6, 5));
	EXPECT_FLOAT_EQ(body->get_linear_velocity().x, 60);
	// With no new target, the body stands still for one step: its velocity returns to zero and it
	// goes inactive until the next transform wakes it.
	world.run(1);
	EXPECT_EQ(body->get_linear_velocity(), Vector2());
	EXPECT_FALSE(body->is_active());
}

// Turning from 3.1 to -3.1 rad is a turn of 2 pi - 6.2 rad, not -6.2.
TEST(Body2DSW, KinematicTurnIsTakenTheShortWayRound) {
	// The difference is brought into the range from -pi to pi. From -2 to 2 it is 4, more than pi,
	// so the body turns 4 - 2 pi, about -2.28, the other way; from 0 to 3 stays as it is.
	const struct {
		float from, to, expected;
	} cases[] = {
		{ 3.1f, -3.1f, float(2 * Math_PI - 6.2) },
		{ -3.1f, 3.1f, float(6.2 - 2 * Math_PI) },
		{ 0.5f, 1.0f, 0.5f },
		{ -1.0f, 1.0f, 2.0f },
		{ 0.0f, 3.0f, 3.0f },
		{ -2.0f, 2.0f, float(4 - 2 * Math_PI) },
	};
	for (const auto &c : cases) {
		PhysicsWorld world;
		Body2DSW *body = world.body(nullptr, Transform2D(c.from, Vector2()), Physics2DServer::BODY_MODE_KINEMATIC);
		// Makes sure the jump is used up, so that the next transform is a target the step has to
		// turn towards.
		body->set_state(Physics2DServer::BODY_STATE_TRANSFORM, Transform2D(c.from, Vector2()));
		body->set_state(Physics2DServer::BODY_STATE_TRANSFORM, Transform2D(c.to, Vector2()));
		world.run(1);
		// Angular velocity times dt is the angle turned in the step, which makes the cases
		// comparable with plain differences.
		EXPECT_NEAR(body->get_angular_velocity() * world.dt, c.expected, 2e-6) << c.from << " -> " << c.to;
	}
}

TEST(Body2DSW, SleepingAndWakingFollowTheModes) {
	PhysicsWorld world;
	Body2DSW *rigid = world.body(nullptr, Transform2D());
	Body2DSW *character = world.body(nullptr, Transform2D(), Physics2DServer::BODY_MODE_CHARACTER);
	Body2DSW *kinematic = world.body(nullptr, Transform2D(), Physics2DServer::BODY_MODE_KINEMATIC);
	rigid->set_state(Physics2DServer::BODY_STATE_LINEAR_VELOCITY, Vector2(3, 0));
	// Putting a body to sleep clears its velocity, so it does not shoot off with the old 3 when
	// woken.
	rigid->set_state(Physics2DServer::BODY_STATE_SLEEPING, true);
	EXPECT_FALSE(rigid->is_active());
	EXPECT_EQ(rigid->get_linear_velocity(), Vector2());
	// Forbidding sleep wakes a rigid body that is already asleep, whereas the character below
	// stays asleep.
	rigid->set_state(Physics2DServer::BODY_STATE_CAN_SLEEP, false);
	EXPECT_TRUE(rigid->is_active());

	character->set_state(Physics2DServer::BODY_STATE_SLEEPING, true);
	character->set_state(Physics2DServer::BODY_STATE_CAN_SLEEP, false);
	EXPECT_FALSE(character->is_active());

	kinematic->set_state(Physics2DServer::BODY_STATE_TRANSFORM, Transform2D());
	// A kinematic body ignores the request to sleep; it stays active until a step finds it without
	// a new target.
	kinematic->set_state(Physics2DServer::BODY_STATE_SLEEPING, true);
	EXPECT_TRUE(kinematic->is_active());

	// The same transform again does not wake a sleeping rigid body.
	rigid->set_state(Physics2DServer::BODY_STATE_SLEEPING, true);
	rigid->set_state(Physics2DServer::BODY_STATE_TRANSFORM, Transform2D());
	EXPECT_FALSE(rigid->is_active());
	rigid->set_state(Physics2DServer::BODY_STATE_TRANSFORM, tandu_test::physics_at(1, 0));
	EXPECT_TRUE(rigid->is_active());
}

// Depths 0.1 and 0.3 fill the two slots. The first 0.2 replaces the shallowest, 0.1, in slot 0.
// The second 0.2 is no deeper than the shallowest then held, so it is dropped, and slot 0 still
// names local shape 2.
TEST(Body2DSW, AFullContactListKeepsTheDeepest) {
	Body2DSW body;
	body.set_max_contacts_reported(2);
	const float depths[] = { 0.1f, 0.3f, 0.2f, 0.2f };
	for (int i = 0; i < 4; i++) {
		body.add_contact(Vector2(i, 0), Vector2(0, 1), depths[i], i, Vector2(), 0, 0, RID(), Vector2());
	}
	ASSERT_EQ(body.get_contact_count(), 2);
	EXPECT_EQ(body.get_contact(0).depth, 0.2f);
	EXPECT_EQ(body.get_contact(0).local_shape, 2);
	EXPECT_EQ(body.get_contact(1).depth, 0.3f);
	// A new body has room for no contacts, so adding one must be ignored rather than written to an
	// empty list.
	Body2DSW none;
	none.add_contact(Vector2(), Vector2(), 1, 0, Vector2(), 0, 0, RID(), Vector2());
	EXPECT_EQ(none.get_contact_count(), 0);
}

// Areas walked from the highest priority down; a replacing area stops the
// walk, and the default area adds only when nothing stopped it.
TEST(Body2DSW, AreasOverrideGravityByPriorityAndMode) {
	using P = Physics2DServer;
	// b has the higher priority and is met first. In the first case it adds (0, 20), then a
	// replaces the sum with (10, 0) and stops. COMBINE_REPLACE adds and then stops,
	// REPLACE_COMBINE discards the sum and goes on: in the sixth case b's 20 is lost, and a's (10,
	// 0) and the default 98 remain.
	const struct {
		P::AreaSpaceOverrideMode mode_a; // Gravity (10, 0), priority 1.
		P::AreaSpaceOverrideMode mode_b; // Gravity (0, 20), priority 2.
		Vector2 expected;
	} cases[] = {
		{ P::AREA_SPACE_OVERRIDE_REPLACE, P::AREA_SPACE_OVERRIDE_COMBINE, Vector2(10, 0) },
		{ P::AREA_SPACE_OVERRIDE_COMBINE, P::AREA_SPACE_OVERRIDE_COMBINE, Vector2(10, 20 + 98) },
		{ P::AREA_SPACE_OVERRIDE_COMBINE, P::AREA_SPACE_OVERRIDE_REPLACE, Vector2(0, 20) },
		{ P::AREA_SPACE_OVERRIDE_COMBINE, P::AREA_SPACE_OVERRIDE_COMBINE_REPLACE, Vector2(0, 20) },
		{ P::AREA_SPACE_OVERRIDE_COMBINE, P::AREA_SPACE_OVERRIDE_REPLACE_COMBINE, Vector2(10, 20 + 98) },
		{ P::AREA_SPACE_OVERRIDE_REPLACE_COMBINE, P::AREA_SPACE_OVERRIDE_COMBINE, Vector2(10, 98) },
		{ P::AREA_SPACE_OVERRIDE_DISABLED, P::AREA_SPACE_OVERRIDE_COMBINE, Vector2(0, 20 + 98) },
	};
	for (const auto &c : cases) {
		PhysicsWorld world;
		Area2DSW *a = world.area(nullptr, Transform2D());
		Area2DSW *b = world.area(nullptr, Transform2D());
		a->set_param(P::AREA_PARAM_GRAVITY, 10);
		a->set_param(P::AREA_PARAM_GRAVITY_VECTOR, Vector2(1, 0));
		a->set_param(P::AREA_PARAM_PRIORITY, 1);
		a->set_space_override_mode(c.mode_a);
		b->set_param(P::AREA_PARAM_GRAVITY, 20);
		b->set_param(P::AREA_PARAM_GRAVITY_VECTOR, Vector2(0, 1));
		b->set_param(P::AREA_PARAM_PRIORITY, 2);
		b->set_space_override_mode(c.mode_b);
		Body2DSW *body = world.body(nullptr, Transform2D());
		// The areas have no shapes, so they are entered by hand instead of through an overlap. b
		// goes in first to show that priority, not the order of the calls, decides.
		body->add_area(b);
		body->add_area(a);
		world.run(1);
		EXPECT_NEAR(body->get_total_gravity().x, c.expected.x, 1e-4) << c.mode_a << " " << c.mode_b;
		EXPECT_NEAR(body->get_total_gravity().y, c.expected.y, 1e-4) << c.mode_a << " " << c.mode_b;
	}
}

// The list ascends by priority, and areas of equal priority keep the order in which they came.
// Adding an area again raises its `ref_count`, as happens when several shapes of one body overlap
// it.
TEST(Body2DSW, AreaListHoldsEachAreaOnceInPriorityOrder) {
	PhysicsWorld world;
	Area2DSW *low = world.area(nullptr, Transform2D());
	Area2DSW *high = world.area(nullptr, Transform2D());
	Area2DSW *also_low = world.area(nullptr, Transform2D());
	high->set_param(Physics2DServer::AREA_PARAM_PRIORITY, 5);
	Body2DSW body;
	body.add_area(high);
	body.add_area(low);
	body.add_area(also_low);
	body.add_area(low);
	ASSERT_EQ(body.get_area_count(), 3);
	EXPECT_EQ(body.get_area(0).area, low);
	EXPECT_EQ(body.get_area(0).ref_count, 2);
	EXPECT_EQ(body.get_area(1).area, also_low);
	EXPECT_EQ(body.get_area(2).area, high);
	// The first removal takes `low` from 2 references to 1, so it stays. The second drops the
	// entry, and the third finds nothing and must leave the others alone.
	body.remove_area(low);
	EXPECT_EQ(body.get_area_count(), 3);
	body.remove_area(low);
	body.remove_area(low);
	EXPECT_EQ(body.get_area_count(), 2);
}

TEST(Body2DSW, PointGravityPullsTowardsThePointAndFallsOff) {
	PhysicsWorld world;
	Area2DSW *well = world.area(nullptr, tandu_test::physics_at(100, 0));
	well->set_space_override_mode(Physics2DServer::AREA_SPACE_OVERRIDE_REPLACE);
	well->set_param(Physics2DServer::AREA_PARAM_GRAVITY_IS_POINT, true);
	// For a point area this vector is the point itself, relative to the area, so the pull is
	// towards (100, 0).
	well->set_param(Physics2DServer::AREA_PARAM_GRAVITY_VECTOR, Vector2(0, 0));
	well->set_param(Physics2DServer::AREA_PARAM_GRAVITY, 50);
	Body2DSW *near = world.body(nullptr, tandu_test::physics_at(90, 0));
	Body2DSW *on_point = world.body(nullptr, tandu_test::physics_at(100, 0));
	near->add_area(well);
	on_point->add_area(well);
	world.run(1);
	// With no distance scale the pull has full strength at any distance: 50 here, 10 units away.
	EXPECT_FLOAT_EQ(near->get_total_gravity().x, 50);
	// On the point itself there is no direction to pull in, and the result must be zero rather
	// than NaN.
	EXPECT_EQ(on_point->get_total_gravity(), Vector2());
	EXPECT_FLOAT_EQ(on_point->get_total_linear_damp(), 0.1f);
	// The pull now divides by (distance * scale + 1) squared: (10 * 0.1 + 1) squared is 4, so 50
	// becomes 12.5. The body is first put back at 90, because the earlier step moved it.
	well->set_param(Physics2DServer::AREA_PARAM_GRAVITY_DISTANCE_SCALE, 0.1);
	near->set_state(Physics2DServer::BODY_STATE_TRANSFORM, tandu_test::physics_at(90, 0));
	world.run(1);
	EXPECT_FLOAT_EQ(near->get_total_gravity().x, 50 / 4.0f);
}

TEST(Body2DSW, CallbackSeesTheBodyAfterEachStepAndIsDroppedWithItsObject) {
	PhysicsWorld world;
	Body2DSW *body = world.body(nullptr, Transform2D());
	tandu_test::CallRecorder *recorder = memnew(tandu_test::CallRecorder);
	// The last argument is passed on as the second argument of each call; registered without it,
	// as further down, the method gets the body state alone.
	body->set_force_integration_callback(recorder->get_instance_id(), "_integrate", 7);
	world.run(2);
	ASSERT_EQ(recorder->calls.size(), 2u);
	EXPECT_EQ(recorder->calls[0].method, "_integrate");
	ASSERT_EQ(recorder->calls[0].args.size(), 2u);
	EXPECT_EQ(Object::cast_to<Physics2DDirectBodyStateSW>(recorder->calls[0].args[0])->body, body);
	EXPECT_EQ(int(recorder->calls[0].args[1]), 7);
	body->set_force_integration_callback(recorder->get_instance_id(), "_integrate");
	world.run(1);
	EXPECT_EQ(recorder->calls.back().args.size(), 1u);
	memdelete(recorder);
	// The body holds the object's id, so a step after the object is freed must find it gone and
	// pass without a report.
	EXPECT_NO_REPORT(world.run(2));
	world.run(1);
}

// Replaces or drops its body's callback from inside the call, and keeps the
// data argument as it reads before and after.
class SelfReplacingCallback : public Object {
public:
	// Not owned, and has to be set before the first step, since `call` uses it unchecked.
	Body2DSW *body = nullptr;
	bool drop = false;
	std::vector<Variant> before, after;

	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		r_error.error = Variant::CallError::CALL_OK;
		before.push_back(p_argcount > 1 ? *p_args[1] : Variant());
		if (drop) {
			body->set_force_integration_callback(0, StringName());
		} else {
			// The copy just stored makes `size()` 1 in the first call, so the next step is handed
			// 2, and the one after that 3.
			body->set_force_integration_callback(get_instance_id(), "_integrate", int(before.size()) + 1);
		}
		// Reads through the same argument pointer after the callback was changed. Had it pointed
		// into the data the setter overwrites, this value would differ from the one in `before`.
		after.push_back(p_argcount > 1 ? *p_args[1] : Variant());
		return Variant();
	}
};

// The arguments of a call stay as they were for the whole call, however the
// callback changes itself; the next step calls what it left.
TEST(Body2DSW, CallbackThatReplacesOrDropsItselfKeepsItsArguments) {
	for (bool drop : { false, true }) {
		SCOPED_TRACE(drop ? "dropped" : "replaced");
		PhysicsWorld world;
		Body2DSW *body = world.body(nullptr, Transform2D());
		SelfReplacingCallback *callback = memnew(SelfReplacingCallback);
		callback->body = body;
		callback->drop = drop;
		body->set_force_integration_callback(callback->get_instance_id(), "_integrate", 1);
		world.run(3);
		// Dropped in the first step, the callback is called once and sees 1; replacing itself, it
		// runs in all three steps.
		const std::vector<Variant> expected = drop ? std::vector<Variant>{ 1 } : std::vector<Variant>{ 1, 2, 3 };
		EXPECT_EQ(callback->before, expected);
		EXPECT_EQ(callback->after, expected);
		memdelete(callback);
	}
}

// The default area supplies the gravity and damping that the integration starts from. Without it
// the step reports the fault and leaves the velocity at exactly (1, 0), neither damped nor pulled
// down.
TEST(Body2DSW, WithoutADefaultAreaForcesAreNotIntegrated) {
	PhysicsWorld world;
	Body2DSW *body = world.body(nullptr, Transform2D());
	body->set_state(Physics2DServer::BODY_STATE_LINEAR_VELOCITY, Vector2(1, 0));
	world.space.set_default_area(nullptr);
	EXPECT_REPORT(world.run(1), "Condition ' !def_area ' is true.");
	EXPECT_EQ(body->get_linear_velocity(), Vector2(1, 0));
}

} // namespace
