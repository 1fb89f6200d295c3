#include "core/math/math_funcs.h"
#include "servers/physics_2d/joints_2d_sw.h"
#include "servers/physics_2d/physics_2d_world.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using tandu_test::PhysicsWorld;
using tandu_test::physics_at;

bool finite_motion(const Body2DSW *p_body) {
	const Vector2 v = p_body->get_linear_velocity();
	return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(p_body->get_angular_velocity());
}

// A small swing of a pin pendulum of length L has the period 2 pi sqrt(L / g).
TEST(Joints2DSW, APinPendulumSwingsWithItsPeriod) {
	for (real_t length : { 50.0f, 100.0f, 200.0f }) {
		PhysicsWorld world;
		world.iterations = 16;
		const real_t angle = 0.08;
		Body2DSW *bob = world.body(world.shape(tandu_test::physics_circle(2)), physics_at(length * Math::sin(angle), length * Math::cos(angle)));
		PinJoint2DSW pin(Vector2(), bob);
		// Times of the upward zero crossings of x.
		std::vector<double> crossings;
		real_t last_x = bob->get_transform().get_origin().x;
		for (int i = 1; i < 60 * 30 && crossings.size() < 3; i++) {
			world.run(1);
			const real_t x = bob->get_transform().get_origin().x;
			if (last_x < 0 && x >= 0) {
				crossings.push_back((i - x / (x - last_x)) * world.dt);
			}
			last_x = x;
		}
		ASSERT_EQ(crossings.size(), 3u) << length;
		const double period = (crossings[2] - crossings[0]) / 2;
		const double expected = 2 * Math_PI * std::sqrt(length / 98.0);
		EXPECT_NEAR(period, expected, 0.02 * expected) << length;
		EXPECT_NEAR(bob->get_transform().get_origin().length(), length, 0.02 * length);
	}
}

TEST(Joints2DSW, APinBetweenTwoBodiesHoldsThemTogether) {
	PhysicsWorld world;
	Shape2DSW *square = world.shape(tandu_test::physics_rectangle(Vector2(5, 5)));
	Body2DSW *ceiling = world.body(nullptr, Transform2D(), Physics2DServer::BODY_MODE_STATIC);
	Body2DSW *a = world.body(square, physics_at(0, 30));
	Body2DSW *b = world.body(square, physics_at(30, 30));
	a->add_exception(b->get_self());
	PinJoint2DSW top(Vector2(0, 0), ceiling, a);
	PinJoint2DSW link(Vector2(15, 30), a, b);
	EXPECT_EQ(top.get_body_count(), 2);
	world.run(180);
	const Vector2 pa = a->get_transform().xform(Vector2(15, 0));
	const Vector2 pb = b->get_transform().xform(Vector2(-15, 0));
	EXPECT_LT(pa.distance_to(pb), 1.0f);
	EXPECT_NEAR(a->get_transform().get_origin().length(), 30, 1.0f);
}

TEST(Joints2DSW, AGrooveLetsItsAnchorSlideOnlyWithinTheGroove) {
	PhysicsWorld world;
	Body2DSW *rail = world.body(nullptr, Transform2D(), Physics2DServer::BODY_MODE_STATIC);
	// A slanted groove from (0, 0) to (100, 100); the anchor starts at its start.
	Body2DSW *bead = world.body(world.shape(tandu_test::physics_circle(3)), physics_at(0, 0));
	GrooveJoint2DSW groove(Vector2(0, 0), Vector2(100, 100), Vector2(0, 0), rail, bead);
	world.run(240);
	const Vector2 at = bead->get_transform().get_origin();
	EXPECT_NEAR(at.x, at.y, 1.0f); // on the groove
	EXPECT_NEAR(at.x, 100, 1.5f); // held at its end
}

// A groove whose two ends are one point, to another body or to the body
// itself, holds like a pin there and never makes a motion that is not finite.
TEST(Joints2DSW, AGrooveOfNoLengthHoldsItsAnchorAtItsPoint) {
	PhysicsWorld world;
	Body2DSW *rail = world.body(nullptr, Transform2D(), Physics2DServer::BODY_MODE_STATIC);
	Body2DSW *bead = world.body(world.shape(tandu_test::physics_circle(3)), physics_at(40, 0));
	Body2DSW *lone = world.body(nullptr, physics_at(16, -50));
	GrooveJoint2DSW groove(Vector2(40, 0), Vector2(40, 0), Vector2(40, 0), rail, bead);
	GrooveJoint2DSW itself(Vector2(208, 208), Vector2(208, 208), Vector2(), lone, lone);
	world.run(120);
	EXPECT_TRUE(finite_motion(bead));
	EXPECT_TRUE(finite_motion(lone));
	EXPECT_LT(bead->get_transform().get_origin().distance_to(Vector2(40, 0)), 1.0f);
	const Vector2 at = lone->get_transform().get_origin();
	EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y));
}

TEST(Joints2DSW, ASpringSettlesAtItsRestLengthPlusTheLoad) {
	PhysicsWorld world;
	Body2DSW *hook = world.body(nullptr, Transform2D(), Physics2DServer::BODY_MODE_STATIC);
	Body2DSW *weight = world.body(world.shape(tandu_test::physics_circle(3)), physics_at(0, 50));
	DampedSpringJoint2DSW spring(Vector2(), Vector2(0, 50), hook, weight);
	EXPECT_EQ(spring.get_param(Physics2DServer::DAMPED_STRING_REST_LENGTH), 50);
	EXPECT_EQ(spring.get_param(Physics2DServer::DAMPED_STRING_STIFFNESS), 20);
	EXPECT_EQ(spring.get_param(Physics2DServer::DAMPED_STRING_DAMPING), 1.5f);
	world.run(60 * 20);
	// m g = k x: 98 = 20 x.
	EXPECT_NEAR(weight->get_transform().get_origin().y, 50 + 98 / 20.0f, 0.2f);
	EXPECT_REPORT(spring.get_param(Physics2DServer::DampedStringParam(7)), "Method/Function Failed, returning: 0");
}

TEST(Joints2DSW, ParametersAndBias) {
	PhysicsWorld world(0);
	Body2DSW *a = world.body(nullptr, physics_at(0, 0));
	PinJoint2DSW pin(Vector2(10, 0), a);
	EXPECT_EQ(pin.get_type(), Physics2DServer::JOINT_PIN);
	EXPECT_EQ(pin.get_body_count(), 1);
	EXPECT_EQ(pin.get_bias(), 0);
	EXPECT_EQ(pin.get_max_force(), 3.40282e+38f);
	pin.set_param(Physics2DServer::PIN_JOINT_SOFTNESS, 0.5);
	EXPECT_EQ(pin.get_param(Physics2DServer::PIN_JOINT_SOFTNESS), 0.5f);
	EXPECT_REPORT(pin.get_param(Physics2DServer::PinJointParam(1)), "Method/Function Failed, returning: 0");
	pin.set_param(Physics2DServer::PIN_JOINT_SOFTNESS, 0);

	// The pin sits 10 off the body's origin: the first step's correction
	// is bias x 10 / step, at the space's 0.2 or the joint's own.
	for (real_t bias : { 0.0f, 0.5f }) {
		a->set_state(Physics2DServer::BODY_STATE_TRANSFORM, physics_at(0, 0));
		a->set_state(Physics2DServer::BODY_STATE_LINEAR_VELOCITY, Vector2());
		pin.set_bias(bias);
		world.stepper.step(&world.space, world.dt, 1);
		const real_t factor = bias ? bias : 0.2f;
		EXPECT_NEAR(a->get_linear_velocity().x, 0, 1e-3) << bias;
		a->set_state(Physics2DServer::BODY_STATE_TRANSFORM, physics_at(-10, 0));
		world.stepper.step(&world.space, world.dt, 1);
		EXPECT_NEAR(a->get_linear_velocity().x, factor * 10 / world.dt, 0.01f * factor * 10 / world.dt) << bias;
	}
}

// Joints through a kinematic body to a static one have nothing to move: no
// impulse, never an infinite one.
TEST(Joints2DSW, JointsBetweenImmovableBodiesExertNothing) {
	PhysicsWorld world;
	Body2DSW *wall = world.body(nullptr, Transform2D(), Physics2DServer::BODY_MODE_STATIC);
	Body2DSW *mover = world.body(nullptr, physics_at(20, 0), Physics2DServer::BODY_MODE_KINEMATIC);
	PinJoint2DSW pin(Vector2(10, 0), wall, mover);
	GrooveJoint2DSW groove(Vector2(0, 0), Vector2(0, 50), Vector2(20, 0), wall, mover);
	DampedSpringJoint2DSW spring(Vector2(0, 0), Vector2(20, 0), wall, mover);
	for (int i = 1; i <= 3; i++) {
		mover->set_state(Physics2DServer::BODY_STATE_TRANSFORM, physics_at(20 + i, 0));
		EXPECT_REPORT(world.run(1), "Condition ' determinant == 0.0 ' is true.");
		EXPECT_TRUE(finite_motion(mover));
		EXPECT_EQ(mover->get_transform().get_origin(), Vector2(20 + i, 0));
	}
}

TEST(Joints2DSW, AFreedBodyLetsGoOfItsJoints) {
	PhysicsWorld world;
	Body2DSW *kept = world.body(world.shape(tandu_test::physics_circle(3)), physics_at(0, 0));
	Body2DSW *gone = new Body2DSW;
	gone->set_self(world.handles.make_rid(gone));
	gone->set_state(Physics2DServer::BODY_STATE_TRANSFORM, physics_at(0, 20));
	gone->set_space(&world.space);
	PinJoint2DSW *pin = new PinJoint2DSW(Vector2(0, 10), kept, gone);
	DampedSpringJoint2DSW *spring = new DampedSpringJoint2DSW(Vector2(), Vector2(0, 20), gone, kept);
	world.run(1);
	EXPECT_EQ(kept->get_constraint_map().size(), 2);

	// Moved out of the space as the server moves a body: its pairs go, its
	// joints stay listed.
	gone->clear_constraint_map();
	EXPECT_EQ(gone->get_constraint_map().size(), 2);
	gone->set_space(nullptr);
	world.handles.free(gone->get_self());
	delete gone;
	EXPECT_TRUE(pin->is_detached());
	EXPECT_TRUE(spring->is_detached());
	EXPECT_TRUE(kept->get_constraint_map().empty());
	EXPECT_FALSE(pin->setup(world.dt));
	world.run(10);
	EXPECT_TRUE(finite_motion(kept));
	delete pin;
	delete spring;
	world.run(1);
}

// A joint whose settings make each solve overshoot more than the last (a
// pin's negative softness, a spring's negative damping) takes the velocity
// past every finite value within a few steps. The runaway body stops where
// it was with a report; a static partner keeps its velocity; a partner in
// no space, which the solve pushes but no space integrates, stops as well.
TEST(Joints2DSW, ABodyWhoseSolveRunsAwayStopsWhereItWasInsteadOfTurningNonFinite) {
	enum Kind {
		PIN,
		SPRING,
	};
	enum Partner {
		PARTNER_WORLD,
		PARTNER_STATIC,
		PARTNER_OUTSIDE_THE_SPACE,
	};
	struct Case {
		const char *name;
		Kind kind;
		Partner partner;
	};
	const Case cases[] = {
		{ "pin to the world", PIN, PARTNER_WORLD },
		{ "pin to a static body", PIN, PARTNER_STATIC },
		{ "pin to a body in no space", PIN, PARTNER_OUTSIDE_THE_SPACE },
		{ "spring to a static body", SPRING, PARTNER_STATIC },
		{ "spring to a body in no space", SPRING, PARTNER_OUTSIDE_THE_SPACE },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		PhysicsWorld world(0);
		Body2DSW *a = world.body(nullptr, physics_at(0, 0));
		Body2DSW *partner = nullptr;
		if (c.partner != PARTNER_WORLD) {
			partner = world.body(nullptr, physics_at(c.kind == SPRING ? 10 : 0, 0), c.partner == PARTNER_STATIC ? Physics2DServer::BODY_MODE_STATIC : Physics2DServer::BODY_MODE_RIGID);
		}
		if (c.partner == PARTNER_OUTSIDE_THE_SPACE) {
			partner->set_space(nullptr);
		}
		std::unique_ptr<Joint2DSW> joint;
		if (c.kind == PIN) {
			// All but a thousandth of K taken off its diagonal: each step
			// turns the relative velocity into 999 times its opposite.
			auto pin = std::make_unique<PinJoint2DSW>(Vector2(), a, partner);
			const real_t inverse_masses = a->get_inv_mass() + (partner ? partner->get_inv_mass() : 0);
			pin->set_param(Physics2DServer::PIN_JOINT_SOFTNESS, -0.999 * inverse_masses);
			joint = std::move(pin);
		} else {
			auto spring = std::make_unique<DampedSpringJoint2DSW>(Vector2(), Vector2(10, 0), a, partner);
			spring->set_param(Physics2DServer::DAMPED_STRING_DAMPING, -1000);
			joint = std::move(spring);
		}
		a->set_state(Physics2DServer::BODY_STATE_LINEAR_VELOCITY, Vector2(1, 0));
		bool stopped = false;
		bool finite = true;
		for (int i = 0; i < 30 && finite; i++) {
			tandu_test::ReportCapture capture;
			world.run(1);
			for (const Body2DSW *body : { a, partner }) {
				if (!body) {
					continue;
				}
				const Vector2 at = body->get_transform().get_origin();
				finite = finite && finite_motion(body) && std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(body->get_transform().get_rotation());
			}
			EXPECT_TRUE(finite) << "step " << i;
			if (c.partner == PARTNER_STATIC) {
				EXPECT_EQ(partner->get_linear_velocity(), Vector2());
			}
			for (const std::string &m : capture.messages()) {
				if (m != "A body's velocity ran past every finite value in a step; it is stopped where it was.") {
					continue;
				}
				stopped = true;
			}
		}
		EXPECT_TRUE(stopped);
		joint.reset();
	}
}

} // namespace
