#include "servers/physics/physics_server_sw.h"

#include "core/os/memory.h"
#include "core/project_settings.h"
#include "servers/physics/body_sw.h"
#include "servers/physics/finite_sw.h"
#include "servers/physics/joints/cone_twist_joint_sw.h"
#include "servers/physics/joints/generic_6dof_joint_sw.h"
#include "servers/physics/joints/hinge_joint_sw.h"
#include "servers/physics/joints/pin_joint_sw.h"
#include "servers/physics/joints/slider_joint_sw.h"
#include "servers/physics/space_sw.h"
#include "servers/physics/step_sw.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace joints_sw_test {

typedef PhysicsServer PS;

// A server with one active space of gravity 9.8 down and no damping.
class Joints : public ::testing::Test {
protected:
	ProjectSettings *own_settings = nullptr;
	PhysicsServerSW *server = nullptr;
	PS *ps = nullptr;
	RID space;
	RID ball;

	void SetUp() override {
		own_settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
		server = memnew(PhysicsServerSW);
		ps = server;
		server->init();
		space = ps->space_create();
		ps->space_set_active(space, true);
		ps->area_set_param(space, PS::AREA_PARAM_GRAVITY, 9.8);
		ps->area_set_param(space, PS::AREA_PARAM_LINEAR_DAMP, 0);
		ps->area_set_param(space, PS::AREA_PARAM_ANGULAR_DAMP, 0);
		ball = ps->shape_create(PS::SHAPE_SPHERE);
		ps->shape_set_data(ball, 0.1);
	}
	void TearDown() override {
		for (const RID &rod : rods) {
			ps->free(rod);
		}
		server->finish();
		memdelete(server);
		if (own_settings) {
			memdelete(own_settings);
		}
	}

	RID make_body(const Vector3 &p_at) {
		const RID body = ps->body_create();
		ps->body_add_shape(body, ball);
		ps->body_set_state(body, PS::BODY_STATE_TRANSFORM, Transform(Basis(), p_at));
		ps->body_set_space(body, space);
		return body;
	}

	// A rod along X from the origin to (2, 0, 0), its origin at its middle:
	// a hinge at its end meets a well-conditioned body, where a small ball
	// on a long arm would make the rotation the stiff part of every row.
	RID make_rod() {
		const RID rod_shape = ps->shape_create(PS::SHAPE_BOX);
		ps->shape_set_data(rod_shape, Vector3(1, 0.1, 0.1));
		const RID body = ps->body_create();
		ps->body_add_shape(body, rod_shape);
		ps->body_set_state(body, PS::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(1, 0, 0)));
		ps->body_set_space(body, space);
		rods.push_back(rod_shape);
		return body;
	}
	std::vector<RID> rods;

	Vector3 origin(RID p_body) { return Transform(ps->body_get_state(p_body, PS::BODY_STATE_TRANSFORM)).origin; }

	void tick(real_t p_delta) {
		ps->flush_queries();
		ps->step(p_delta);
	}
};

TEST_F(Joints, APinJointKeepsItsParametersAndRefusesOtherKinds) {
	const RID body = make_body(Vector3(0, -1, 0));
	const RID pin = ps->joint_create_pin(body, Vector3(0, 1, 0), RID(), Vector3());
	ASSERT_TRUE(pin.is_valid());
	EXPECT_EQ(ps->joint_get_type(pin), PS::JOINT_PIN);
	EXPECT_EQ(ps->joint_get_solver_priority(pin), 1);
	EXPECT_TRUE(ps->joint_is_disabled_collisions_between_bodies(pin));
	struct Case {
		PS::PinJointParam param;
		real_t initial;
	};
	const Case cases[] = { { PS::PIN_JOINT_BIAS, 0.3 }, { PS::PIN_JOINT_DAMPING, 1.0 }, { PS::PIN_JOINT_IMPULSE_CLAMP, 0.0 } };
	for (const Case &c : cases) {
		EXPECT_FLOAT_EQ(ps->pin_joint_get_param(pin, c.param), c.initial);
		ps->pin_joint_set_param(pin, c.param, 2.5);
		EXPECT_EQ(ps->pin_joint_get_param(pin, c.param), 2.5f);
	}
	EXPECT_EQ(ps->pin_joint_get_param(pin, PS::PinJointParam(9)), 0);
	EXPECT_EQ(ps->pin_joint_get_local_a(pin), Vector3(0, 1, 0));
	ps->pin_joint_set_local_b(pin, Vector3(0, 0, 2));
	EXPECT_EQ(ps->pin_joint_get_local_b(pin), Vector3(0, 0, 2));

	EXPECT_REPORT(ps->hinge_joint_set_param(pin, PS::HINGE_JOINT_BIAS, 1), "Condition ' joint->get_type() != JOINT_HINGE ' is true.");
	EXPECT_REPORT(EXPECT_EQ(ps->slider_joint_get_param(pin, PS::SLIDER_JOINT_LINEAR_LIMIT_UPPER), 0), "Condition ' joint->get_type() != JOINT_SLIDER ' is true. returned: 0");
	EXPECT_REPORT(ps->pin_joint_set_param(body, PS::PIN_JOINT_BIAS, 1), "Condition ' !joint ' is true.");

	// Without a body B a body in no space has nothing to hold on to; a body
	// cannot be pinned to itself.
	const RID loose = ps->body_create();
	EXPECT_REPORT(EXPECT_EQ(ps->joint_create_pin(loose, Vector3(), RID(), Vector3()), RID()), "Condition ' !body_A->get_space() ' is true. returned: RID()");
	EXPECT_REPORT(EXPECT_EQ(ps->joint_create_pin(body, Vector3(), body, Vector3()), RID()), "Condition ' body_A == body_B ' is true. returned: RID()");
	ps->free(loose);
}

TEST_F(Joints, APinPendulumSwingsWithThePeriodOfItsLength) {
	// The ball turns with the rod; a long rod on a small ball makes that
	// turning the stiff part of the row, which the sequential solver meets
	// slowly, so the longer rod carries a larger ball.
	struct Case {
		real_t length, radius;
	};
	const Case cases[] = { { 1, 0.1 }, { 2.5, 0.5 } };
	for (const Case &c : cases) {
		const real_t angle = 0.1;
		const Vector3 start(c.length * std::sin(angle), -c.length * std::cos(angle), 0);
		ps->shape_set_data(ball, c.radius);
		const RID body = make_body(start);
		// The anchor at the world origin, in the body's frame and the static
		// body's.
		const RID pin = ps->joint_create_pin(body, -start, RID(), Vector3());
		ASSERT_TRUE(pin.is_valid());
		const real_t dt = 1.0 / 120;
		std::vector<real_t> crossings;
		real_t previous_x = start.x;
		for (int i = 1; i < 120 * 30 && crossings.size() < 7; i++) {
			tick(dt);
			const real_t x = origin(body).x;
			if (previous_x > 0 && x <= 0) {
				// Linear interpolation of the crossing time.
				crossings.push_back((i - 1 + previous_x / (previous_x - x)) * dt);
			}
			previous_x = x;
			// The rod keeps its length.
			EXPECT_NEAR(origin(body).length(), c.length, 0.02 * c.length);
		}
		ASSERT_GE(crossings.size(), 3u);
		const real_t period = (crossings.back() - crossings.front()) / (crossings.size() - 1);
		// A sphere of radius r on a rod: L + 2r^2 / (5L) of equivalent length.
		const real_t expected = 2 * Math_PI * std::sqrt((c.length + 2 * c.radius * c.radius / (5 * c.length)) / 9.8);
		EXPECT_NEAR(period, expected, 0.02 * expected) << c.length;
		ps->free(pin);
		ps->free(body);
	}
}

TEST_F(Joints, FreeingABodyLeavesItsJointInertAndFreeingThatJointIsHarmless) {
	const RID a = make_body(Vector3(0, -1, 0));
	const RID b = make_body(Vector3(0, -2, 0));
	const RID pin = ps->joint_create_pin(a, Vector3(0, -0.5, 0), b, Vector3(0, 0.5, 0));
	BodySW *body_b = server->get_body(b);
	ASSERT_EQ(body_b->get_constraint_map().size(), 1);
	tick(0.1);
	tick(0.1);
	EXPECT_EQ(ps->get_process_info(PS::INFO_ISLAND_COUNT), 1);
	ps->free(a);
	// The other body no longer reaches the joint, and steps on alone.
	EXPECT_EQ(body_b->get_constraint_map().size(), 0);
	tick(0.1);
	EXPECT_EQ(ps->get_process_info(PS::INFO_ISLAND_COUNT), 0);
	EXPECT_EQ(ps->joint_get_type(pin), PS::JOINT_PIN);
	EXPECT_NO_REPORT(ps->free(pin));
	EXPECT_EQ(server->get_joint(pin), nullptr);
	ps->free(b);
}

TEST_F(Joints, MovingABodyToAnotherSpaceLeavesItsJointInert) {
	const RID a = make_body(Vector3(0, -1, 0));
	const RID b = make_body(Vector3(0, -2, 0));
	const RID pin = ps->joint_create_pin(a, Vector3(0, -0.5, 0), b, Vector3(0, 0.5, 0));
	const RID other = ps->space_create();
	ps->body_set_space(a, other);
	EXPECT_EQ(server->get_body(b)->get_constraint_map().size(), 0);
	// Freeing the moved body and stepping the other one reaches no freed
	// memory; freeing the inert joint touches nothing.
	ps->free(a);
	tick(0.1);
	tick(0.1);
	EXPECT_NO_REPORT(ps->free(pin));
	ps->free(b);
	ps->free(other);
}

TEST_F(Joints, AJointOfHigherPriorityIsSolvedInMoreLevels) {
	// Counts the solves of a joint through a pin joint whose clamp makes
	// every solve add a fixed impulse.
	const RID a = make_body(Vector3(0, -1, 0));
	ps->area_set_param(space, PS::AREA_PARAM_GRAVITY, 0.0);
	tick(0.1); // the first integration after entering the space
	struct Case {
		int priority;
		real_t expected_speed; // one 0.01 impulse per solve, 8 solves per level
	};
	// Priorities past the level bound get the bound's levels, and the
	// largest int neither overflows the level count nor holds the step.
	const real_t most = StepSW::MAX_PRIORITY_LEVELS * 0.08;
	const Case cases[] = { { 1, 0.08 }, { 3, 0.24 }, { 0, 0.08 }, { -2, 0.08 }, { StepSW::MAX_PRIORITY_LEVELS, most },
		{ StepSW::MAX_PRIORITY_LEVELS + 1, most }, { INT_MAX, most } };
	for (const Case &c : cases) {
		ps->body_set_state(a, PS::BODY_STATE_LINEAR_VELOCITY, Vector3());
		// Anchors far apart along X with no bias: each solve pushes at most
		// the clamp along X.
		const RID pin = ps->joint_create_pin(a, Vector3(), RID(), Vector3(0, -1, 0));
		ps->pin_joint_set_param(pin, PS::PIN_JOINT_BIAS, 0);
		ps->pin_joint_set_param(pin, PS::PIN_JOINT_IMPULSE_CLAMP, 0.01);
		ps->joint_set_solver_priority(pin, c.priority);
		ps->body_set_state(a, PS::BODY_STATE_LINEAR_VELOCITY, Vector3(-100, 0, 0));
		tick(0.1);
		const Vector3 v = ps->body_get_state(a, PS::BODY_STATE_LINEAR_VELOCITY);
		EXPECT_NEAR(v.x + 100, c.expected_speed, 1e-3 * MAX(1, c.expected_speed)) << c.priority;
		ps->free(pin);
	}
}

TEST_F(Joints, ABodyWhoseSolveRunsAwayStopsWhereItWasInsteadOfTurningNonFinite) {
	// A pin's damping far past 2 reverses and grows the relative velocity
	// at every sweep: within a few steps it passes every finite number. The
	// runaway body stops; a static partner, whose zero inverse mass would
	// turn the infinite impulse into NaN, keeps its velocity; a rigid
	// partner in no space, which the solve pushes but no space integrates,
	// stops as well.
	ps->area_set_param(space, PS::AREA_PARAM_GRAVITY, 0.0);
	enum Partner {
		PARTNER_WORLD,
		PARTNER_STATIC,
		PARTNER_OUTSIDE_THE_SPACE,
	};
	for (Partner kind : { PARTNER_WORLD, PARTNER_STATIC, PARTNER_OUTSIDE_THE_SPACE }) {
		static const char *names[] = { "pinned to the world", "pinned to a static body", "pinned to a body in no space" };
		SCOPED_TRACE(names[kind]);
		const RID a = make_body(Vector3(0, -1, 0));
		RID partner;
		if (kind != PARTNER_WORLD) {
			partner = make_body(Vector3(0, -1, 0));
		}
		if (kind == PARTNER_STATIC) {
			ps->body_set_mode(partner, PS::BODY_MODE_STATIC);
		}
		if (kind == PARTNER_OUTSIDE_THE_SPACE) {
			ps->body_set_space(partner, RID());
		}
		const RID pin = ps->joint_create_pin(a, Vector3(), partner, Vector3(0, -1, 0));
		ps->pin_joint_set_param(pin, PS::PIN_JOINT_DAMPING, 256);
		ps->body_set_state(a, PS::BODY_STATE_LINEAR_VELOCITY, Vector3(1, 0, 0));
		bool stopped = false;
		for (int i = 0; i < 20; i++) {
			tandu_test::ReportCapture capture;
			tick(1.0 / 60);
			for (const RID &body : { a, partner }) {
				if (!body.is_valid()) {
					continue;
				}
				const Transform t = ps->body_get_state(body, PS::BODY_STATE_TRANSFORM);
				const Vector3 v = ps->body_get_state(body, PS::BODY_STATE_LINEAR_VELOCITY);
				const Vector3 w = ps->body_get_state(body, PS::BODY_STATE_ANGULAR_VELOCITY);
				ASSERT_TRUE(is_finite_sw(t) && is_finite_sw(v) && is_finite_sw(w)) << "step " << i;
			}
			if (kind == PARTNER_STATIC) {
				EXPECT_EQ(Vector3(ps->body_get_state(partner, PS::BODY_STATE_LINEAR_VELOCITY)), Vector3());
			}
			// On its way out the body also meets the broad phase's own
			// limits, which report apart.
			for (const std::string &m : capture.messages()) {
				if (m != "A body's velocity ran past every finite value in a step; it is stopped where it was.") {
					continue;
				}
				EXPECT_EQ(Vector3(ps->body_get_state(a, PS::BODY_STATE_LINEAR_VELOCITY)), Vector3());
				EXPECT_EQ(Vector3(ps->body_get_state(a, PS::BODY_STATE_ANGULAR_VELOCITY)), Vector3());
				stopped = true;
			}
		}
		EXPECT_TRUE(stopped);
		ps->free(pin);
		ps->free(a);
		if (partner.is_valid()) {
			ps->free(partner);
		}
	}
}

TEST(HingeJointSW, FastAnglesAndPlaneSpaces) {
	struct Case {
		real_t y, x, expected;
	};
	const Case cases[] = {
		{ 0, 1, 0 },
		{ 1, 0, Math_PI / 2 },
		{ -1, 0, -Math_PI / 2 },
		{ 0, -1, Math_PI },
		{ 1, 1, Math_PI / 4 },
		{ 0, 0, 0 }, // no direction: 0, not NaN
	};
	for (const Case &c : cases) {
		EXPECT_NEAR(atan2fast(c.y, c.x), c.expected, 1e-5) << c.y << ", " << c.x;
	}
	for (const Vector3 &n : { Vector3(0, 0, 1), Vector3(1, 0, 0), Vector3(0.6, 0, 0.8), Vector3(0, -1, 0) }) {
		Vector3 p, q;
		plane_space(n, p, q);
		EXPECT_NEAR(p.length(), 1, 1e-5);
		EXPECT_NEAR(q.length(), 1, 1e-5);
		EXPECT_NEAR(p.dot(n), 0, 1e-5);
		EXPECT_NEAR(q.dot(n), 0, 1e-5);
		EXPECT_NEAR(p.dot(q), 0, 1e-5);
	}
}

TEST_F(Joints, AHingeStartsWithItsDefaultsAndNoLimit) {
	const RID body = make_body(Vector3(1, 0, 0));
	const RID hinge = ps->joint_create_hinge(body, Transform(Basis(), Vector3(-1, 0, 0)), RID(), Transform());
	ASSERT_TRUE(hinge.is_valid());
	EXPECT_EQ(ps->joint_get_type(hinge), PS::JOINT_HINGE);
	struct Case {
		PS::HingeJointParam param;
		real_t initial;
	};
	const Case cases[] = {
		{ PS::HINGE_JOINT_BIAS, 0.3 },
		{ PS::HINGE_JOINT_LIMIT_BIAS, 0.3 },
		{ PS::HINGE_JOINT_LIMIT_SOFTNESS, 0.9 },
		{ PS::HINGE_JOINT_LIMIT_RELAXATION, 1.0 },
		{ PS::HINGE_JOINT_LIMIT_LOWER, Math_PI },
		{ PS::HINGE_JOINT_LIMIT_UPPER, -Math_PI },
		// Left open by the design; a motor switched on holds still.
		{ PS::HINGE_JOINT_MOTOR_TARGET_VELOCITY, 0 },
		{ PS::HINGE_JOINT_MOTOR_MAX_IMPULSE, 1 },
	};
	for (const Case &c : cases) {
		EXPECT_FLOAT_EQ(ps->hinge_joint_get_param(hinge, c.param), c.initial) << int(c.param);
	}
	EXPECT_FALSE(ps->hinge_joint_get_flag(hinge, PS::HINGE_JOINT_FLAG_USE_LIMIT));
	EXPECT_FALSE(ps->hinge_joint_get_flag(hinge, PS::HINGE_JOINT_FLAG_ENABLE_MOTOR));
	// The default limits have lower above upper: no limit even when used.
	ps->hinge_joint_set_flag(hinge, PS::HINGE_JOINT_FLAG_USE_LIMIT, true);
	tick(0.1);
	tick(0.1);
	EXPECT_FALSE(static_cast<HingeJointSW *>(server->get_joint(hinge))->is_at_limit());
	EXPECT_REPORT(ps->pin_joint_set_param(hinge, PS::PIN_JOINT_BIAS, 1), "Condition ' joint->get_type() != JOINT_PIN ' is true.");
}

TEST_F(Joints, AHingeLeavesOnlyTheTurnAboutItsAxis) {
	// A horizontal arm on a vertical axis: gravity can neither drop it nor
	// turn it; an arm on a horizontal axis swings in its plane.
	struct Case {
		Vector3 axis;
		bool swings;
	};
	const Case cases[] = { { Vector3(0, 1, 0), false }, { Vector3(0, 0, 1), true } };
	for (const Case &c : cases) {
		const RID body = make_rod();
		const RID hinge = ps->joint_create_hinge_simple(body, Vector3(-1, 0, 0), c.axis, RID(), Vector3(), c.axis);
		ASSERT_TRUE(hinge.is_valid());
		real_t lowest = 0;
		for (int i = 0; i < 120; i++) {
			tick(1.0 / 60);
			const Vector3 at = origin(body);
			lowest = MIN(lowest, at.y);

			// The anchor stays at the world origin, the arm in its plane.
			EXPECT_NEAR(at.length(), 1, 0.03);
			EXPECT_NEAR(at.dot(c.axis), 0, 0.03);
		}
		if (c.swings) {
			EXPECT_LT(lowest, -0.9);
		} else {
			EXPECT_GT(lowest, -0.05);
		}
		ps->free(hinge);
		ps->free(body);
	}
}

TEST_F(Joints, AHingeLimitStopsTheSwingWithinTheSlop) {
	struct Case {
		real_t lower, upper;
	};
	const Case cases[] = { { -0.3, 0.3 }, { -1.0, 0.5 }, { -0.1, 0.0 } };
	for (const Case &c : cases) {
		const RID body = make_rod();
		const RID hinge = ps->joint_create_hinge_simple(body, Vector3(-1, 0, 0), Vector3(0, 0, 1), RID(), Vector3(), Vector3(0, 0, 1));
		ps->hinge_joint_set_param(hinge, PS::HINGE_JOINT_LIMIT_LOWER, c.lower);
		ps->hinge_joint_set_param(hinge, PS::HINGE_JOINT_LIMIT_UPPER, c.upper);
		ps->hinge_joint_set_flag(hinge, PS::HINGE_JOINT_FLAG_USE_LIMIT, true);
		HingeJointSW *joint = static_cast<HingeJointSW *>(server->get_joint(hinge));
		real_t lowest_angle = 10, highest_angle = -10;
		for (int i = 0; i < 240; i++) {
			tick(1.0 / 60);
			const real_t angle = joint->get_hinge_angle();
			lowest_angle = MIN(lowest_angle, angle);
			highest_angle = MAX(highest_angle, angle);
		}
		// Gravity pulls the arm down, towards one end of the range; the arm
		// rests there, never more than the slop beyond it.
		const real_t slop = 0.1;
		EXPECT_GT(lowest_angle, c.lower - slop) << c.lower;
		EXPECT_LT(highest_angle, c.upper + slop) << c.upper;
		const real_t rest = joint->get_hinge_angle();
		EXPECT_TRUE(std::abs(rest - c.lower) < slop || std::abs(rest - c.upper) < slop) << rest;
		ps->free(hinge);
		ps->free(body);
	}
}

TEST_F(Joints, AHingeMotorDrivesTheTurnUpToItsImpulse) {
	ps->area_set_param(space, PS::AREA_PARAM_GRAVITY, 0.0);
	struct Case {
		real_t target, max_impulse, expected;
	};
	const Case cases[] = {
		{ 2, 100, 2 },
		{ -1, 100, -1 },
		{ 5, 0, 0 }, // no impulse allowed: no turn
	};
	for (const Case &c : cases) {
		const RID body = make_rod();
		const RID hinge = ps->joint_create_hinge_simple(body, Vector3(-1, 0, 0), Vector3(0, 0, 1), RID(), Vector3(), Vector3(0, 0, 1));
		ps->hinge_joint_set_flag(hinge, PS::HINGE_JOINT_FLAG_ENABLE_MOTOR, true);
		ps->hinge_joint_set_param(hinge, PS::HINGE_JOINT_MOTOR_TARGET_VELOCITY, c.target);
		ps->hinge_joint_set_param(hinge, PS::HINGE_JOINT_MOTOR_MAX_IMPULSE, c.max_impulse);
		for (int i = 0; i < 30; i++) {
			tick(1.0 / 60);
		}
		const Vector3 w = ps->body_get_state(body, PS::BODY_STATE_ANGULAR_VELOCITY);
		EXPECT_NEAR(w.z, c.expected, 0.05 * MAX(std::abs(c.expected), real_t(1))) << c.target;
		ps->free(hinge);
		ps->free(body);
	}
}

TEST_F(Joints, AMotorKeepsItsBodiesAwake) {
	// A rod turned slower than the sleep threshold by a hinge motor about
	// its centre: a motor that is on keeps pushing, so the island never
	// sleeps while it runs; with the motor off the rod sleeps as before.
	ps->area_set_param(space, PS::AREA_PARAM_GRAVITY, 0.0);
	const real_t slow = 0.1; // below the 8 degrees a second of the threshold
	for (bool motor : { true, false }) {
		SCOPED_TRACE(motor ? "motor on" : "motor off");
		const RID body = make_rod();
		const RID hinge = ps->joint_create_hinge_simple(body, Vector3(), Vector3(0, 0, 1), RID(), Vector3(1, 0, 0), Vector3(0, 0, 1));
		ps->hinge_joint_set_flag(hinge, PS::HINGE_JOINT_FLAG_ENABLE_MOTOR, motor);
		ps->hinge_joint_set_param(hinge, PS::HINGE_JOINT_MOTOR_TARGET_VELOCITY, slow);
		ps->hinge_joint_set_param(hinge, PS::HINGE_JOINT_MOTOR_MAX_IMPULSE, 50);
		ps->body_set_state(body, PS::BODY_STATE_CAN_SLEEP, true); // as a RigidBody node's
		ps->body_set_state(body, PS::BODY_STATE_ANGULAR_VELOCITY, Vector3(0, 0, slow));
		for (int i = 0; i < 180; i++) { // 3 s, past the 0.5 s to sleep
			tick(1.0 / 60);
		}
		EXPECT_EQ(bool(ps->body_get_state(body, PS::BODY_STATE_SLEEPING)), !motor);
		if (motor) {
			const Vector3 w = ps->body_get_state(body, PS::BODY_STATE_ANGULAR_VELOCITY);
			EXPECT_NEAR(w.z, slow, 0.05 * slow);
		}
		ps->free(hinge);
		ps->free(body);
	}
}

TEST_F(Joints, ASliderStartsWithItsDefaults) {
	const RID rod = make_rod();
	EXPECT_REPORT(EXPECT_EQ(ps->joint_create_slider(RID(), Transform(), rod, Transform()), RID()), "Condition ' !body_A ' is true. returned: RID()");
	const RID joint = ps->joint_create_slider(rod, Transform(), RID(), Transform(Basis(), Vector3(1, 0, 0)));
	ASSERT_TRUE(joint.is_valid());
	EXPECT_EQ(ps->joint_get_type(joint), PS::JOINT_SLIDER);
	for (int p = 0; p < int(PS::SLIDER_JOINT_MAX); p++) {
		const PS::SliderJointParam param = PS::SliderJointParam(p);
		real_t expected = 1.0; // softness and most dampings
		if (p == PS::SLIDER_JOINT_LINEAR_LIMIT_UPPER) {
			expected = -1.0;
		} else if (p == PS::SLIDER_JOINT_ANGULAR_LIMIT_UPPER || p == PS::SLIDER_JOINT_ANGULAR_LIMIT_LOWER || p == PS::SLIDER_JOINT_LINEAR_MOTION_DAMPING || p == PS::SLIDER_JOINT_ANGULAR_MOTION_DAMPING) {
			expected = 0.0;
		} else if (p == PS::SLIDER_JOINT_LINEAR_LIMIT_RESTITUTION || p == PS::SLIDER_JOINT_LINEAR_MOTION_RESTITUTION || p == PS::SLIDER_JOINT_LINEAR_ORTHOGONAL_RESTITUTION || p == PS::SLIDER_JOINT_ANGULAR_LIMIT_RESTITUTION || p == PS::SLIDER_JOINT_ANGULAR_MOTION_RESTITUTION || p == PS::SLIDER_JOINT_ANGULAR_ORTHOGONAL_RESTITUTION) {
			expected = 0.7;
		}
		EXPECT_FLOAT_EQ(ps->slider_joint_get_param(joint, param), expected) << p;
	}
	EXPECT_EQ(ps->slider_joint_get_param(joint, PS::SLIDER_JOINT_MAX), 0);
}

TEST_F(Joints, ASliderLetsItsBodySlideAlongTheAxisUpToItsLimits) {
	// The rod hangs on the space's static body by a slider along world X;
	// gravity pulls along the axis and across it.
	struct Case {
		Vector3 gravity;
		real_t lower, upper; // lower > upper: no limit
		real_t expected_x; // where the rod's pivot ends after 2 s; NAN: free fall
	};
	const Case cases[] = {
		{ Vector3(1, 0, 0), 1, -1, NAN },
		{ Vector3(1, 0, 0), -0.5, 0.5, 0.5 },
		{ Vector3(-1, 0, 0), -0.5, 0.5, -0.5 },
		{ Vector3(0, -1, 0), -0.5, 0.5, 0 },
	};
	for (const Case &c : cases) {
		ps->area_set_param(space, PS::AREA_PARAM_GRAVITY_VECTOR, c.gravity);
		const RID rod = make_rod();
		// The static body's frame at the world origin; the rod's pivot at its
		// middle, which starts at (1, 0, 0).
		const RID sgb = server->get_space(space)->get_static_global_body();
		const RID slider = ps->joint_create_slider(sgb, Transform(Basis(), Vector3(1, 0, 0)), rod, Transform());
		ASSERT_TRUE(slider.is_valid());
		ps->slider_joint_set_param(slider, PS::SLIDER_JOINT_LINEAR_LIMIT_LOWER, c.lower);
		ps->slider_joint_set_param(slider, PS::SLIDER_JOINT_LINEAR_LIMIT_UPPER, c.upper);
		SliderJointSW *joint_sw = static_cast<SliderJointSW *>(server->get_joint(slider));
		const real_t slop = 0.05;
		for (int i = 0; i < 120; i++) {
			tick(1.0 / 60);
			const Vector3 at = origin(rod);
			// Never off the axis, never turned about it.
			EXPECT_NEAR(at.y, 0, slop);
			EXPECT_NEAR(at.z, 0, slop);
			EXPECT_NEAR(joint_sw->get_angular_position(), 0, slop);
			if (!std::isnan(c.expected_x)) {
				EXPECT_GT(joint_sw->get_linear_position(), c.lower - slop);
				EXPECT_LT(joint_sw->get_linear_position(), c.upper + slop);
			}
		}
		if (std::isnan(c.expected_x)) {
			// Free along the axis: about g t^2 / 2 less the first step.
			EXPECT_GT(joint_sw->get_linear_position() * c.gravity.x, 15);
		} else {
			EXPECT_NEAR(joint_sw->get_linear_position(), c.expected_x, slop) << c.lower << " " << c.upper;
		}
		ps->free(slider);
		ps->free(rod);
	}
}

TEST_F(Joints, AConeTwistJointKeepsItsBodyInsideTheCone) {
	const RID rod = make_rod();
	const RID joint = ps->joint_create_cone_twist(rod, Transform(Basis(), Vector3(-1, 0, 0)), RID(), Transform());
	ASSERT_TRUE(joint.is_valid());
	EXPECT_EQ(ps->joint_get_type(joint), PS::JOINT_CONE_TWIST);
	struct Param {
		PS::ConeTwistJointParam param;
		real_t initial;
	};
	const Param params[] = {
		{ PS::CONE_TWIST_JOINT_SWING_SPAN, Math_PI / 4 },
		{ PS::CONE_TWIST_JOINT_TWIST_SPAN, Math_PI * 2 },
		{ PS::CONE_TWIST_JOINT_BIAS, 0.3 },
		{ PS::CONE_TWIST_JOINT_SOFTNESS, 1.0 }, // left open by the design
		{ PS::CONE_TWIST_JOINT_RELAXATION, 1.0 },
	};
	for (const Param &p : params) {
		EXPECT_FLOAT_EQ(ps->cone_twist_joint_get_param(joint, p.param), p.initial) << int(p.param);
	}
	ps->free(joint);

	// The rod starts along the cone's axis (world X) and gravity swings it
	// down until the cone stops it.
	struct Case {
		real_t span;
	};
	const Case cases[] = { { 0.3 }, { 0.6 } };
	for (const Case &c : cases) {
		ps->body_set_state(rod, PS::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(1, 0, 0)));
		ps->body_set_state(rod, PS::BODY_STATE_LINEAR_VELOCITY, Vector3());
		ps->body_set_state(rod, PS::BODY_STATE_ANGULAR_VELOCITY, Vector3());
		EXPECT_REPORT(EXPECT_EQ(ps->joint_create_cone_twist(RID(), Transform(), rod, Transform()), RID()), "Condition ' !body_A ' is true. returned: RID()");
		const RID sgb = server->get_space(space)->get_static_global_body();
		const RID limited = ps->joint_create_cone_twist(sgb, Transform(), rod, Transform(Basis(), Vector3(-1, 0, 0)));
		ps->cone_twist_joint_set_param(limited, PS::CONE_TWIST_JOINT_SWING_SPAN, c.span);
		real_t widest = 0;
		for (int i = 0; i < 180; i++) {
			tick(1.0 / 60);
			const Vector3 at = origin(rod);
			EXPECT_NEAR(at.length(), 1, 0.05);
			widest = MAX(widest, std::acos(CLAMP(at.normalized().x, real_t(-1), real_t(1))));
		}
		const real_t slop = 0.1;
		EXPECT_LT(widest, c.span + slop) << c.span;
		EXPECT_GT(widest, c.span - slop) << c.span;
		ps->free(limited);
	}
}

TEST_F(Joints, ASixDegreeJointStartsAsABallJointAndIgnoresWhatItDoesNotSupport) {
	const RID rod = make_rod();
	const RID joint = ps->joint_create_generic_6dof(rod, Transform(Basis(), Vector3(-1, 0, 0)), RID(), Transform());
	ASSERT_TRUE(joint.is_valid());
	EXPECT_EQ(ps->joint_get_type(joint), PS::JOINT_6DOF);
	struct Param {
		PS::G6DOFJointAxisParam param;
		real_t initial;
	};
	const Param params[] = {
		{ PS::G6DOF_JOINT_LINEAR_LOWER_LIMIT, 0 },
		{ PS::G6DOF_JOINT_LINEAR_UPPER_LIMIT, 0 },
		{ PS::G6DOF_JOINT_LINEAR_LIMIT_SOFTNESS, 0.7 },
		{ PS::G6DOF_JOINT_LINEAR_RESTITUTION, 0.5 },
		{ PS::G6DOF_JOINT_LINEAR_DAMPING, 1.0 },
		{ PS::G6DOF_JOINT_ANGULAR_LOWER_LIMIT, -1e30 },
		{ PS::G6DOF_JOINT_ANGULAR_UPPER_LIMIT, 1e30 },
		{ PS::G6DOF_JOINT_ANGULAR_LIMIT_SOFTNESS, 0.5 },
		{ PS::G6DOF_JOINT_ANGULAR_DAMPING, 1.0 },
		{ PS::G6DOF_JOINT_ANGULAR_RESTITUTION, 0 },
		{ PS::G6DOF_JOINT_ANGULAR_FORCE_LIMIT, 300 },
		{ PS::G6DOF_JOINT_ANGULAR_ERP, 0.5 },
		{ PS::G6DOF_JOINT_ANGULAR_MOTOR_TARGET_VELOCITY, 0 },
		{ PS::G6DOF_JOINT_ANGULAR_MOTOR_FORCE_LIMIT, 0.1 },
		// Not supported: accepted, ignored, read 0.
		{ PS::G6DOF_JOINT_LINEAR_MOTOR_TARGET_VELOCITY, 0 },
		{ PS::G6DOF_JOINT_LINEAR_SPRING_STIFFNESS, 0 },
		{ PS::G6DOF_JOINT_ANGULAR_SPRING_EQUILIBRIUM_POINT, 0 },
	};
	for (int axis = 0; axis < 3; axis++) {
		for (const Param &p : params) {
			EXPECT_FLOAT_EQ(ps->generic_6dof_joint_get_param(joint, Vector3::Axis(axis), p.param), p.initial) << axis << " " << int(p.param);
		}
		EXPECT_TRUE(ps->generic_6dof_joint_get_flag(joint, Vector3::Axis(axis), PS::G6DOF_JOINT_FLAG_ENABLE_LINEAR_LIMIT));
		EXPECT_FALSE(ps->generic_6dof_joint_get_flag(joint, Vector3::Axis(axis), PS::G6DOF_JOINT_FLAG_ENABLE_ANGULAR_LIMIT));
		EXPECT_FALSE(ps->generic_6dof_joint_get_flag(joint, Vector3::Axis(axis), PS::G6DOF_JOINT_FLAG_ENABLE_MOTOR));
	}
	ps->generic_6dof_joint_set_param(joint, Vector3::AXIS_Y, PS::G6DOF_JOINT_ANGULAR_MOTOR_FORCE_LIMIT, 7);
	EXPECT_EQ(ps->generic_6dof_joint_get_param(joint, Vector3::AXIS_Y, PS::G6DOF_JOINT_ANGULAR_MOTOR_FORCE_LIMIT), 7.0f);
	EXPECT_EQ(ps->generic_6dof_joint_get_param(joint, Vector3::AXIS_Y, PS::G6DOF_JOINT_ANGULAR_FORCE_LIMIT), 300.0f);
	ps->generic_6dof_joint_set_param(joint, Vector3::AXIS_X, PS::G6DOF_JOINT_LINEAR_SPRING_STIFFNESS, 5);
	EXPECT_EQ(ps->generic_6dof_joint_get_param(joint, Vector3::AXIS_X, PS::G6DOF_JOINT_LINEAR_SPRING_STIFFNESS), 0);
	ps->generic_6dof_joint_set_flag(joint, Vector3::AXIS_X, PS::G6DOF_JOINT_FLAG_ENABLE_LINEAR_SPRING, true);
	EXPECT_FALSE(ps->generic_6dof_joint_get_flag(joint, Vector3::AXIS_X, PS::G6DOF_JOINT_FLAG_ENABLE_LINEAR_SPRING));
	EXPECT_REPORT(ps->generic_6dof_joint_set_param(joint, Vector3::Axis(3), PS::G6DOF_JOINT_ANGULAR_ERP, 1), "Index p_axis=3 out of size (3=3)");
	EXPECT_REPORT(EXPECT_FALSE(ps->generic_6dof_joint_get_flag(joint, Vector3::Axis(-1), PS::G6DOF_JOINT_FLAG_ENABLE_MOTOR)), "Index p_axis=-1 out of size (3=3)");
}

TEST_F(Joints, ASixDegreeJointHoldsEachAxisWithinItsLimits) {
	// The rod hangs by its middle from the space's static body; gravity pulls
	// it down along Y, which may move between the case's limits. X and Z
	// stay held at 0 and all three rotations locked.
	struct Case {
		real_t lower, upper, expected_y;
	};
	const Case cases[] = { { -0.5, 0.5, -0.5 }, { -0.2, 1.0, -0.2 }, { 0, 0, 0 } };
	const RID sgb = server->get_space(space)->get_static_global_body();
	for (const Case &c : cases) {
		const RID rod = make_rod();
		const RID joint = ps->joint_create_generic_6dof(sgb, Transform(Basis(), Vector3(1, 0, 0)), rod, Transform());
		ASSERT_TRUE(joint.is_valid());
		ps->generic_6dof_joint_set_param(joint, Vector3::AXIS_Y, PS::G6DOF_JOINT_LINEAR_LOWER_LIMIT, c.lower);
		ps->generic_6dof_joint_set_param(joint, Vector3::AXIS_Y, PS::G6DOF_JOINT_LINEAR_UPPER_LIMIT, c.upper);
		for (int axis = 0; axis < 3; axis++) {
			ps->generic_6dof_joint_set_flag(joint, Vector3::Axis(axis), PS::G6DOF_JOINT_FLAG_ENABLE_ANGULAR_LIMIT, true);
			ps->generic_6dof_joint_set_param(joint, Vector3::Axis(axis), PS::G6DOF_JOINT_ANGULAR_LOWER_LIMIT, 0);
			ps->generic_6dof_joint_set_param(joint, Vector3::Axis(axis), PS::G6DOF_JOINT_ANGULAR_UPPER_LIMIT, 0);
		}
		const real_t slop = 0.05;
		for (int i = 0; i < 180; i++) {
			tick(1.0 / 60);
			const Transform t = ps->body_get_state(rod, PS::BODY_STATE_TRANSFORM);
			EXPECT_NEAR(t.origin.x, 1, slop);
			EXPECT_NEAR(t.origin.z, 0, slop);
			EXPECT_GT(t.origin.y, c.lower - slop);
			EXPECT_LT(t.origin.y, c.upper + slop);
			EXPECT_NEAR(t.basis.get_axis(0).x, 1, slop);
		}
		EXPECT_NEAR(origin(rod).y, c.expected_y, slop) << c.lower << " " << c.upper;
		ps->free(joint);
		ps->free(rod);
	}
}

} // namespace joints_sw_test
