#include "servers/physics/physics_server_sw.h"

#include "core/os/memory.h"
#include "core/project_settings.h"
#include "servers/physics/body_sw.h"
#include "servers/physics/joints/pin_joint_sw.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cmath>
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
	EXPECT_REPORT(EXPECT_EQ(ps->joint_create_pin(loose, Vector3(), RID(), Vector3()), RID()), "Condition ' !p_body_B.is_valid() && !body_A->get_space() ' is true. returned: RID()");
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
	const Case cases[] = { { 1, 0.08 }, { 3, 0.24 }, { 0, 0.08 }, { -2, 0.08 } };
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
		EXPECT_NEAR(v.x + 100, c.expected_speed, 1e-3) << c.priority;
		ps->free(pin);
	}
}

} // namespace joints_sw_test
