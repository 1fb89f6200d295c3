// Joints through the Bullet server: the checks of the creators and of the
// joint families, each kind's parameters as Bullet holds them, and scenes
// (a pendulum, a hinged door, a slider, a 6-DOF lock) stepped beside a
// plain-Bullet twin made of the same bodies and constraints, stepped the
// same way (world gravity zero, each body's gravity from its second step
// on, as the server sets it at the start of the first).
#include "modules/bullet/bullet_physics_server.h"
#include "modules/bullet/bullet_types_converter.h"
#include "modules/bullet/cone_twist_joint_bullet.h"
#include "modules/bullet/generic_6dof_joint_bullet.h"
#include "modules/bullet/hinge_joint_bullet.h"
#include "modules/bullet/rigid_body_bullet.h"
#include "modules/bullet/slider_joint_bullet.h"
#include "modules/bullet/space_bullet.h"

#include "core/math/math_funcs.h"
#include "core/os/memory.h"
#include "support/test_os.h"

#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bullet_joints_test {

// Checks the joints of a BulletPhysicsServer in two ways: by reading parameters and reports back
// through the server or the Bullet constraint behind a joint, and by stepping a scene next to a
// JointTwinWorld, a bare Bullet world with the same bodies and constraints. The fixture owns the
// server, one active space and a list of handles, freed newest first so that joints go before
// their bodies. A scene test builds both sides completely, applies the same impulses to both
// before the first step, then steps them in pairs and compares positions. The twin turns gravity
// on after its first step, so its bodies have to exist by then.
typedef PhysicsServer PS;

// Used by the server and the twin alike; they can be compared step by step only while both advance
// by the same time.
const real_t STEP = 1.0 / 60.0;
// Applied to the twin's bodies and used in the pendulum's period. It must equal the gravity the
// server gives a body in a new space, or the twins drift apart.
const real_t GRAVITY = 10;

// Owns what it is given. The world comes before the vectors, so it is destroyed after the bodies
// and constraints, and within the vectors constraints go before bodies and bodies before their
// motion states and shapes.
struct JointTwinWorld {
	btSoftBodyRigidBodyCollisionConfiguration configuration;
	btCollisionDispatcher dispatcher{ &configuration };
	btDbvtBroadphase broadphase;
	btSequentialImpulseConstraintSolver solver;
	btSoftRigidDynamicsWorld world{ &dispatcher, &broadphase, &solver, &configuration };
	// Unique pointers keep the objects at fixed addresses while the vectors grow, which matters
	// because Bullet and the tests hold raw pointers to them.
	std::vector<std::unique_ptr<btCollisionShape>> shapes;
	std::vector<std::unique_ptr<btMotionState>> states;
	std::vector<std::unique_ptr<btRigidBody>> bodies;
	std::vector<std::unique_ptr<btTypedConstraint>> constraints;
	int steps = 0;

	// A body takes the world's gravity when it is added, so with zero here it stays weightless
	// until step() sets its own.
	JointTwinWorld() { world.setGravity(btVector3(0, 0, 0)); }
	// The constraints are taken out before the bodies they refer to. The objects themselves are
	// freed after this body has run, when the world no longer points at them.
	~JointTwinWorld() {
		for (auto &c : constraints) {
			world.removeConstraint(c.get());
		}
		for (auto &b : bodies) {
			world.removeRigidBody(b.get());
		}
	}
	// Takes ownership of p_shape and returns a body that this world keeps owning. Call it before
	// the first step(), as later bodies would never be given gravity.
	btRigidBody *add(btCollisionShape *p_shape, btScalar p_mass, const btVector3 &p_origin) {
		shapes.emplace_back(p_shape);
		p_shape->setMargin(0.04);
		btVector3 inertia(0, 0, 0);
		// Mass 0 makes a static body in Bullet, which needs no inertia; its inverse mass is 0, and
		// step() uses that to leave it without gravity.
		if (p_mass) {
			p_shape->calculateLocalInertia(p_mass, inertia);
		}
		states.emplace_back(new btDefaultMotionState);
		btRigidBody::btRigidBodyConstructionInfo info(p_mass, states.back().get(), p_shape, inertia);
		bodies.emplace_back(new btRigidBody(info));
		btRigidBody *body = bodies.back().get();
		// The constructor takes the start transform from the motion state, which is the identity,
		// so the real place is set afterwards and before the body enters the world.
		body->setWorldTransform(btTransform(btQuaternion::getIdentity(), p_origin));
		// A sleeping body stops moving, so these speeds decide whether the twin could freeze while
		// the server's body goes on.
		body->setSleepingThresholds(0.2, 0.2);
		world.addRigidBody(body);
		return body;
	}
	// Takes ownership. The flag switches off collisions between the linked bodies, which is also
	// how the server's joints start out.
	void constrain(btTypedConstraint *p_constraint) {
		constraints.emplace_back(p_constraint);
		world.addConstraint(p_constraint, true);
	}
	void step() {
		// Zero substeps means a single step of exactly STEP, with no interpolation of the result.
		world.stepSimulation(STEP, 0, 0);
		// The counter makes this happen once. The first step passes without gravity, and from the
		// second on the bodies accelerate as the server's do.
		if (++steps == 1) {
			for (auto &b : bodies) {
				if (b->getInvMass()) {
					b->setGravity(btVector3(0, -GRAVITY, 0));
				}
			}
		}
	}
};

// Sets up a server with one active space for each test. Positions and parameters are read back
// through the server, or from the Bullet constraint when the server's interface does not show
// them.
class BulletJoints : public ::testing::Test {
protected:
	BulletPhysicsServer *server = nullptr;
	// The server again as its base class, so that default arguments and overloads come from
	// PhysicsServer's declarations.
	PhysicsServer *ps = nullptr;
	RID space;
	std::vector<RID> made;

	void SetUp() override {
		server = memnew(BulletPhysicsServer);
		ps = server;
		server->init();
		space = server->space_create();
		server->space_set_active(space, true);
	}
	void TearDown() override {
		// Newest first: a joint is made after its bodies and a body after its shape. Freeing a
		// body that still has a joint would raise a report.
		for (auto it = made.rbegin(); it != made.rend(); ++it) {
			server->free(*it);
		}
		if (space.is_valid()) {
			server->free(space);
		}
		server->finish();
		memdelete(server);
	}
	RID own(RID p_rid) {
		made.push_back(p_rid);
		return p_rid;
	}
	RID shape(PS::ShapeType p_type, const Variant &p_data) {
		const RID s = own(server->shape_create(p_type));
		server->shape_set_data(s, p_data);
		return s;
	}
	// Shape and transform come before the space, so the body enters it complete. An empty p_space
	// leaves the body outside any space, which the creator checks need.
	RID body(PS::BodyMode p_mode, RID p_shape, const Transform &p_transform, RID p_space) {
		const RID b = own(ps->body_create(p_mode));
		ps->body_add_shape(b, p_shape);
		server->body_set_state(b, PS::BODY_STATE_TRANSFORM, p_transform);
		if (p_space.is_valid()) {
			server->body_set_space(b, p_space);
		}
		return b;
	}
	// Makes a separate shape for each ball. The twins use mass 1, so the comparisons rely on a new
	// body having that mass too.
	RID ball(const Vector3 &p_at, RID p_space) {
		return body(PS::BODY_MODE_RIGID, shape(PS::SHAPE_SPHERE, 0.2), Transform(Basis(), p_at), p_space);
	}
	Vector3 origin(RID p_body) const { return Transform(server->body_get_state(p_body, PS::BODY_STATE_TRANSFORM)).origin; }
	void step(int p_count = 1) {
		for (int i = 0; i < p_count; i++) {
			server->step(STEP);
		}
	}
};

// Compares the origins alone, to within 1e-5 m; the rotation is not looked at. The step number
// shows where two runs first part.
void expect_joint_twin(const Vector3 &p_engine, const btRigidBody *p_plain, const char *p_what, int p_step) {
	const btVector3 &o = p_plain->getWorldTransform().getOrigin();
	EXPECT_NEAR(p_engine.x, o.x(), 1e-5) << p_what << " step " << p_step;
	EXPECT_NEAR(p_engine.y, o.y(), 1e-5) << p_what << " step " << p_step;
	EXPECT_NEAR(p_engine.z, o.z(), 1e-5) << p_what << " step " << p_step;
}

// Runs the same refusals and acceptances through the six creators, then counts the constraints to
// prove that a refused joint left nothing in the space.
TEST_F(BulletJoints, CreatorsCheckTheirBodiesInOrder) {
	const RID other_space = own(server->space_create());
	const RID a = ball(Vector3(0, 0, 0), space);
	const RID b = ball(Vector3(1, 0, 0), space);
	const RID loose = ball(Vector3(2, 0, 0), RID());
	const RID elsewhere = ball(Vector3(3, 0, 0), other_space);
	const std::string same_space = "In order to create a joint the Body_A and Body_B must be in the same space!";
	const std::string a_loose = "Before create a joint the BodyA must be added to a space!";
	const std::string b_loose = "Before create a joint the BodyB must be added to a space!";
	const std::string same_body = "Condition ' body_A == body_B ' is true. returned: RID()";
	const std::string no_a = "Condition ' !body_A ' is true. returned: RID()";
	// Reduces the creators, whose frames and pivots differ, to one call on two bodies, so that a
	// single loop can drive them.
	typedef std::function<RID(RID, RID)> Creator;
	const struct {
		const char *kind;
		Creator create;
		PS::JointType type;
		// True for the cone twist alone, which accepts the same body at both ends where the others
		// report and return an empty handle.
		bool accepts_same_body;
	} kinds[] = {
		{ "pin", [&](RID p_a, RID p_b) { return ps->joint_create_pin(p_a, Vector3(), p_b, Vector3()); }, PS::JOINT_PIN, false },
		{ "hinge", [&](RID p_a, RID p_b) { return ps->joint_create_hinge(p_a, Transform(), p_b, Transform()); }, PS::JOINT_HINGE, false },
		{ "hinge simple", [&](RID p_a, RID p_b) { return ps->joint_create_hinge_simple(p_a, Vector3(), Vector3(0, 0, 1), p_b, Vector3(), Vector3(0, 0, 1)); }, PS::JOINT_HINGE, false },
		{ "slider", [&](RID p_a, RID p_b) { return ps->joint_create_slider(p_a, Transform(), p_b, Transform()); }, PS::JOINT_SLIDER, false },
		{ "cone twist", [&](RID p_a, RID p_b) { return ps->joint_create_cone_twist(p_a, Transform(), p_b, Transform()); }, PS::JOINT_CONE_TWIST, true },
		{ "6dof", [&](RID p_a, RID p_b) { return ps->joint_create_generic_6dof(p_a, Transform(), p_b, Transform()); }, PS::JOINT_6DOF, false },
	};
	for (const auto &k : kinds) {
		SCOPED_TRACE(k.kind);
		// A pair of bodies and the one report it must raise. A missing body A is refused first,
		// then a body without a space, then two different spaces, tried in both orders.
		const struct {
			RID a, b;
			std::string message;
		} refusals[] = {
			{ RID(), b, no_a },
			{ loose, b, a_loose },
			{ a, loose, b_loose },
			{ a, elsewhere, same_space },
			{ elsewhere, a, same_space },
		};
		for (const auto &r : refusals) {
			RID made_joint;
			EXPECT_REPORT(made_joint = k.create(r.a, r.b), r.message);
			EXPECT_EQ(made_joint, RID());
		}
		if (k.accepts_same_body) {
			// Adds one constraint beyond the three that each kind makes below, which the final
			// count has to include.
			const RID j = own(k.create(a, a));
			EXPECT_NE(j, RID());
		} else {
			RID made_joint;
			EXPECT_REPORT(made_joint = k.create(a, a), same_body);
			EXPECT_EQ(made_joint, RID());
		}
		// Body B may be the world: an empty or unknown handle.
		for (RID world : { RID(), shape(PS::SHAPE_SPHERE, 0.1) }) {
			// The shape's handle is valid but names no body, so as body B it resolves to nothing
			// and the joint is tied to the world, just as with an empty handle.
			RID j;
			EXPECT_NO_REPORT(j = own(k.create(a, world)));
			ASSERT_NE(j, RID());
			EXPECT_EQ(server->joint_get_type(j), k.type);
		}
		RID j;
		EXPECT_NO_REPORT(j = own(k.create(a, b)));
		EXPECT_EQ(server->joint_get_type(j), k.type);
		EXPECT_TRUE(server->joint_is_disabled_collisions_between_bodies(j));
	}
	// Six kinds with three joints each, two to the world and one to b, plus the cone twist from a
	// to itself: 19.
	EXPECT_EQ(server->get_space(space)->get_constraint_count(), 6 * 3 + 1);
}

// The getters of a family still return a value after a refusal, so the value and the report are
// checked together.
TEST_F(BulletJoints, FamilyOperationsCheckTheHandleAndTheKind) {
	const RID a = ball(Vector3(0, 0, 0), space);
	const RID pin = own(ps->joint_create_pin(a, Vector3(), RID(), Vector3()));
	const RID hinge = own(ps->joint_create_hinge(a, Transform(), RID(), Transform()));
	EXPECT_REPORT(server->hinge_joint_set_param(pin, PS::HINGE_JOINT_LIMIT_UPPER, 1), "Condition ' joint->get_type() != JOINT_HINGE ' is true.");
	EXPECT_REPORT(EXPECT_EQ(server->hinge_joint_get_param(pin, PS::HINGE_JOINT_LIMIT_UPPER), 0), "Condition ' joint->get_type() != JOINT_HINGE ' is true. returned: 0");
	EXPECT_REPORT(EXPECT_FALSE(server->hinge_joint_get_flag(pin, PS::HINGE_JOINT_FLAG_ENABLE_MOTOR)), "Condition ' joint->get_type() != JOINT_HINGE ' is true. returned: false");
	EXPECT_REPORT(EXPECT_EQ(server->pin_joint_get_local_a(hinge), Vector3()), "Condition ' joint->get_type() != JOINT_PIN ' is true. returned: Vector3()");
	// The report quotes the returned expression as it is written, so this one ends in "0." where
	// the hinge getter has "0".
	EXPECT_REPORT(EXPECT_EQ(server->cone_twist_joint_get_param(hinge, PS::CONE_TWIST_JOINT_BIAS), 0), "Condition ' joint->get_type() != JOINT_CONE_TWIST ' is true. returned: 0.");
	EXPECT_REPORT(server->slider_joint_set_param(pin, PS::SLIDER_JOINT_LINEAR_LIMIT_UPPER, 1), "Condition ' joint->get_type() != JOINT_SLIDER ' is true.");
	EXPECT_REPORT(EXPECT_EQ(server->generic_6dof_joint_get_precision(pin), 0), "Condition ' joint->get_type() != JOINT_6DOF ' is true. returned: 0");
	// Freed, foreign and empty handles resolve to nothing.
	const RID gone = ps->joint_create_pin(a, Vector3(), RID(), Vector3());
	// Freed on purpose and never added to the list, so TearDown does not free it a second time.
	server->free(gone);
	for (RID missing : { gone, a, RID() }) {
		// The fallback is JOINT_PIN, a real kind, so the returned type alone does not tell a
		// caller that a joint exists.
		EXPECT_REPORT(EXPECT_EQ(server->joint_get_type(missing), PS::JOINT_PIN), "Condition ' !joint ' is true. returned: JOINT_PIN");
		EXPECT_REPORT(server->joint_disable_collisions_between_bodies(missing, false), "Condition ' !joint ' is true.");
		EXPECT_REPORT(EXPECT_EQ(server->pin_joint_get_param(missing, PS::PIN_JOINT_BIAS), 0), "Condition ' !joint ' is true. returned: 0");
		EXPECT_REPORT(EXPECT_EQ(server->cone_twist_joint_get_param(missing, PS::CONE_TWIST_JOINT_BIAS), 0), "Condition ' !joint ' is true. returned: 0.");
	}
	// The priority is accepted without effect: 5 goes in and 0 comes out.
	server->joint_set_solver_priority(pin, 5);
	EXPECT_EQ(server->joint_get_solver_priority(pin), 0);
	// Non-finite values from a scene file keep the old value.
	server->hinge_joint_set_param(hinge, PS::HINGE_JOINT_MOTOR_TARGET_VELOCITY, 2);
	// The NaN is refused before it reaches the constraint, and the earlier 2 remains.
	EXPECT_REPORT(server->hinge_joint_set_param(hinge, PS::HINGE_JOINT_MOTOR_TARGET_VELOCITY, NAN), "Condition ' !is_finite_bt(p_value) ' is true.");
	EXPECT_EQ(server->hinge_joint_get_param(hinge, PS::HINGE_JOINT_MOTOR_TARGET_VELOCITY), 2);
	RID bad;
	// At creation there is no old value to keep, so an infinite pivot refuses the whole joint.
	EXPECT_REPORT(bad = ps->joint_create_pin(a, Vector3(INFINITY, 0, 0), RID(), Vector3()), "Condition ' !is_finite_bt(p_local_A) || !is_finite_bt(p_local_B) ' is true. returned: RID()");
	EXPECT_EQ(bad, RID());
}

// Checks the pendulum twice: against the twin at every step, and against the textbook period
// through the times at which the ball passes its lowest point.
TEST_F(BulletJoints, PinPendulumKeepsItsPeriodBesideItsTwin) {
	// A ball hung 1 m below a world point, let go 0.1 rad out: the period
	// of small swings is 2 pi sqrt(L / g).
	const real_t L = 1;
	const real_t theta = 0.1;
	// About (0.0998, -0.995, 0), exactly 1 m from the origin.
	const Vector3 start(L * std::sin(theta), -L * std::cos(theta), 0);
	const RID bob = ball(start, space);
	// The pivot is given in the ball's own frame. The ball is not rotated, so -start from its
	// centre is the world origin, where the other pivot sits.
	const RID pin = own(ps->joint_create_pin(bob, -start, RID(), Vector3()));
	ASSERT_NE(pin, RID());

	JointTwinWorld twin;
	btRigidBody *plain = twin.add(new btSphereShape(0.2), 1, btVector3(start.x, start.y, start.z));
	// This constructor works out the world pivot from where the body is at that moment, so the
	// body has to be placed first.
	twin.constrain(new btPoint2PointConstraint(*plain, btVector3(-start.x, -start.y, -start.z)));

	std::vector<double> crossings;
	real_t last_x = start.x;
	for (int i = 1; i <= 300; i++) {
		step();
		twin.step();
		const Vector3 at = origin(bob);
		expect_joint_twin(at, plain, "bob", i);
		EXPECT_NEAR(at.length(), L, 0.01) << "step " << i;
		// A change in the sign of x between two steps means the ball has just passed straight
		// below the pivot.
		if ((last_x > 0) != (at.x > 0)) {
			// The end of the step is recorded, so a crossing can be noted up to 1/60 s late.
			crossings.push_back(i * STEP);
		}
		last_x = at.x;
	}
	ASSERT_GE(crossings.size(), 3u);
	// Two neighbouring crossings lie half a period apart. The expected period is about 1.99 s, or
	// some 119 steps, so 300 steps give more than the three crossings needed. Rounding to whole
	// steps can shift the doubled gap by about 0.033 s, which the tolerance of 0.05 allows.
	const double period = 2 * (crossings[2] - crossings[1]);
	EXPECT_NEAR(period, 2 * Math_PI * std::sqrt(L / GRAVITY), 0.05);
}

// The creator multiplies the pivot by the body's scale, so (1, 0, 0) on a body scaled by 2 reads
// back as (2, 0, 0). The setter stores what it is given, and the same vector stays (1, 0, 0).
TEST_F(BulletJoints, PinPivotsTakeTheBodyScaleOnlyWhenMade) {
	const RID a = body(PS::BODY_MODE_RIGID, shape(PS::SHAPE_SPHERE, 0.2), Transform(Basis().scaled(Vector3(2, 2, 2)), Vector3()), space);
	const RID pin = own(ps->joint_create_pin(a, Vector3(1, 0, 0), RID(), Vector3()));
	EXPECT_EQ(server->pin_joint_get_local_a(pin), Vector3(2, 0, 0));
	server->pin_joint_set_local_a(pin, Vector3(1, 0, 0));
	EXPECT_EQ(server->pin_joint_get_local_a(pin), Vector3(1, 0, 0));
	server->pin_joint_set_param(pin, PS::PIN_JOINT_DAMPING, 0.5);
	server->pin_joint_set_param(pin, PS::PIN_JOINT_IMPULSE_CLAMP, 3);
	server->pin_joint_set_param(pin, PS::PIN_JOINT_BIAS, 0.4);
	EXPECT_FLOAT_EQ(server->pin_joint_get_param(pin, PS::PIN_JOINT_DAMPING), 0.5);
	EXPECT_FLOAT_EQ(server->pin_joint_get_param(pin, PS::PIN_JOINT_IMPULSE_CLAMP), 3);
	EXPECT_FLOAT_EQ(server->pin_joint_get_param(pin, PS::PIN_JOINT_BIAS), 0.4);
	// Unknown numbers: the setter ignores them silently, the getter warns
	// once per run.
	EXPECT_NO_REPORT(server->pin_joint_set_param(pin, PS::PinJointParam(9), 1));
	{
		tandu_test::ReportCapture capture;
		EXPECT_EQ(server->pin_joint_get_param(pin, PS::PinJointParam(9)), 0);
		EXPECT_EQ(server->pin_joint_get_param(pin, PS::PinJointParam(9)), 0);
		// At most one and not exactly one: the warning comes once per run of the program, so an
		// earlier caller may already have used it up.
		EXPECT_LE(capture.messages().size(), 1u);
	}
}

// The twin covers the free swing only. The limits are then set on the server's joint alone, and
// the result is checked against the angle they allow.
TEST_F(BulletJoints, HingeDoorSwingsToItsLimitBesideItsTwin) {
	// A door board hinged on a vertical edge turned to lie along X: gravity
	// swings it down about Z until the limit of 0.5 rad holds it.
	const Vector3 half(0.5, 0.05, 0.2);
	// The board is 1 m long and centred at x = 0.5, so its near edge lies on the world origin.
	const RID board = body(PS::BODY_MODE_RIGID, shape(PS::SHAPE_BOX, half), Transform(Basis(), Vector3(0.5, 0, 0)), space);
	// The hinge frame in the board's space, at that near edge. Hinges turn about the frame's Z
	// axis, and with no rotation this is the world's Z.
	const Transform frame(Basis(), Vector3(-0.5, 0, 0));
	const RID hinge = own(ps->joint_create_hinge(board, frame, RID(), Transform()));
	ASSERT_NE(hinge, RID());
	// The angle is read from the joint object. The cast holds because the handle came from the
	// hinge creator.
	HingeJointBullet *joint = static_cast<HingeJointBullet *>(server->get_joint(hinge));

	JointTwinWorld twin;
	btRigidBody *plain = twin.add(new btBoxShape(btVector3(half.x, half.y, half.z)), 1, btVector3(0.5, 0, 0));
	btTransform plain_frame(btQuaternion::getIdentity(), btVector3(-0.5, 0, 0));
	// The frame is given in the body's space, and Bullet derives the world side from the body's
	// current place, so the board must be positioned before this.
	twin.constrain(new btHingeConstraint(*plain, plain_frame, false));
	for (int i = 1; i <= 30; i++) {
		step();
		twin.step();
		expect_joint_twin(origin(board), plain, "board", i);
	}
	// Swinging freely, the board's far end has gone down.
	EXPECT_LT(joint->get_hinge_angle(), -0.3);

	// Half a second of free fall has already carried the board past 0.5 rad, so the limit has to
	// bring it back up as well as hold it.
	server->hinge_joint_set_param(hinge, PS::HINGE_JOINT_LIMIT_LOWER, -0.5);
	server->hinge_joint_set_param(hinge, PS::HINGE_JOINT_LIMIT_UPPER, 0.5);
	step(240);
	EXPECT_NEAR(joint->get_hinge_angle(), -0.5, 0.05);
	// The edge stays on the hinge line.
	const Transform t = server->body_get_state(board, PS::BODY_STATE_TRANSFORM);
	// The board's edge, taken to world space, must still be at the origin where the hinge is.
	EXPECT_NEAR(t.xform(Vector3(-0.5, 0, 0)).length(), 0, 0.01);
}

// Bullet takes a hinge's two limits, softness, bias and relaxation in one call, so setting one
// parameter means passing the others back unchanged. The upper limit is written last and then all
// five are read, to show that none was reset.
TEST_F(BulletJoints, HingeParametersKeepEachOther) {
	const RID a = ball(Vector3(), space);
	const RID hinge = own(ps->joint_create_hinge(a, Transform(), RID(), Transform()));
	server->hinge_joint_set_param(hinge, PS::HINGE_JOINT_LIMIT_LOWER, -0.4);
	server->hinge_joint_set_param(hinge, PS::HINGE_JOINT_LIMIT_SOFTNESS, 0.7);
	server->hinge_joint_set_param(hinge, PS::HINGE_JOINT_LIMIT_BIAS, 0.2);
	server->hinge_joint_set_param(hinge, PS::HINGE_JOINT_LIMIT_RELAXATION, 0.8);
	server->hinge_joint_set_param(hinge, PS::HINGE_JOINT_LIMIT_UPPER, 0.6);
	EXPECT_NEAR(server->hinge_joint_get_param(hinge, PS::HINGE_JOINT_LIMIT_LOWER), -0.4, 1e-6);
	EXPECT_NEAR(server->hinge_joint_get_param(hinge, PS::HINGE_JOINT_LIMIT_UPPER), 0.6, 1e-6);
	EXPECT_FLOAT_EQ(server->hinge_joint_get_param(hinge, PS::HINGE_JOINT_LIMIT_SOFTNESS), 0.7);
	EXPECT_FLOAT_EQ(server->hinge_joint_get_param(hinge, PS::HINGE_JOINT_LIMIT_BIAS), 0.2);
	EXPECT_FLOAT_EQ(server->hinge_joint_get_param(hinge, PS::HINGE_JOINT_LIMIT_RELAXATION), 0.8);
	server->hinge_joint_set_param(hinge, PS::HINGE_JOINT_MOTOR_TARGET_VELOCITY, 3);
	server->hinge_joint_set_param(hinge, PS::HINGE_JOINT_MOTOR_MAX_IMPULSE, 4);
	EXPECT_FLOAT_EQ(server->hinge_joint_get_param(hinge, PS::HINGE_JOINT_MOTOR_TARGET_VELOCITY), 3);
	EXPECT_FLOAT_EQ(server->hinge_joint_get_param(hinge, PS::HINGE_JOINT_MOTOR_MAX_IMPULSE), 4);
	server->hinge_joint_set_flag(hinge, PS::HINGE_JOINT_FLAG_ENABLE_MOTOR, true);
	EXPECT_TRUE(server->hinge_joint_get_flag(hinge, PS::HINGE_JOINT_FLAG_ENABLE_MOTOR));
	// The limit switched off is -pi..pi; on again, it stays so.
	for (bool on : { false, true }) {
		server->hinge_joint_set_flag(hinge, PS::HINGE_JOINT_FLAG_USE_LIMIT, on);
		// The flag reads true after either setting, so it does not tell whether a limit is in
		// force; the bounds do. The earlier -0.4 and 0.6 are not brought back by switching it on.
		EXPECT_TRUE(server->hinge_joint_get_flag(hinge, PS::HINGE_JOINT_FLAG_USE_LIMIT));
		EXPECT_NEAR(server->hinge_joint_get_param(hinge, PS::HINGE_JOINT_LIMIT_LOWER), -Math_PI, 1e-5);
		EXPECT_NEAR(server->hinge_joint_get_param(hinge, PS::HINGE_JOINT_LIMIT_UPPER), Math_PI, 1e-5);
	}
	// The bias the constraint does not have: read as 0 silently, set with
	// one warning per run.
	EXPECT_NO_REPORT(EXPECT_EQ(server->hinge_joint_get_param(hinge, PS::HINGE_JOINT_BIAS), 0));
	tandu_test::ReportCapture capture;
	server->hinge_joint_set_param(hinge, PS::HINGE_JOINT_BIAS, 1);
	server->hinge_joint_set_param(hinge, PS::HINGE_JOINT_BIAS, 1);
	// The warning may already have been given earlier in the run, so none is accepted as well as
	// one; if one came, the loop below checks its text.
	EXPECT_LE(capture.messages().size(), 1u);
	for (const std::string &m : capture.messages()) {
		EXPECT_EQ(m, "This method has been deprecated and will be removed in the future");
	}
}

// Bullet's frames must be pure rotations. The frame goes in turned by 0.5 rad about Y and scaled
// by 3, and has to come out with the same turn and no scale.
TEST_F(BulletJoints, HingeFramesDropTheirScale) {
	const RID a = ball(Vector3(), space);
	const Transform scaled_frame(Basis(Vector3(0, 1, 0), 0.5).scaled(Vector3(3, 3, 3)), Vector3(0.1, 0.2, 0.3));
	const RID hinge = own(ps->joint_create_hinge(a, scaled_frame, RID(), Transform()));
	HingeJointBullet *joint = static_cast<HingeJointBullet *>(server->get_joint(hinge));
	// The frame on the body's side, read from the constraint itself, because the server has no
	// getter for it.
	const btTransform &frame = static_cast<btHingeConstraint *>(joint->get_bt_constraint())->getAFrame();
	const Basis rotation(Vector3(0, 1, 0), 0.5);
	for (int r = 0; r < 3; r++) {
		for (int c = 0; c < 3; c++) {
			EXPECT_NEAR(frame.getBasis()[r][c], rotation[r][c], 1e-5) << r << "," << c;
		}
	}
	// Only the basis loses the scale; the origin is kept as given and not divided by 3.
	EXPECT_NEAR(frame.getOrigin().x(), 0.1, 1e-6);
	EXPECT_NEAR(frame.getOrigin().y(), 0.2, 1e-6);
	EXPECT_NEAR(frame.getOrigin().z(), 0.3, 1e-6);
}

TEST_F(BulletJoints, SliderHoldsItsBodyOnTheAxisBesideItsTwin) {
	// A ball on a world slider along X turned to point down 45 degrees:
	// gravity pulls it along the axis and nowhere else.
	const Basis along(Vector3(0, 0, 1), -Math_PI / 4);
	const RID bead = ball(Vector3(), space);
	// The frame is turned so that its X axis, along which a slider moves, points to (0.71, -0.71,
	// 0).
	const RID slider = own(ps->joint_create_slider(bead, Transform(along, Vector3()), RID(), Transform()));
	SliderJointBullet *joint = static_cast<SliderJointBullet *>(server->get_joint(slider));
	// With no second body the slider holds the bead as body B and leaves A empty. Code that goes
	// through a slider's bodies has to allow for a null A.
	EXPECT_EQ(joint->getRigidBodyA(), nullptr);
	EXPECT_EQ(joint->getRigidBodyB(), server->get_rigid_body(bead));

	JointTwinWorld twin;
	btRigidBody *plain = twin.add(new btSphereShape(0.2), 1, btVector3(0, 0, 0));
	btTransform frame;
	// Converts the engine's transform into Bullet's, so that both sides start from the same frame.
	T_TO_B(Transform(along, Vector3()), frame);
	// The constructor with one body likewise treats it as body B and takes the frame in that
	// body's space.
	twin.constrain(new btSliderConstraint(*plain, frame, true));
	for (int i = 1; i <= 60; i++) {
		step();
		twin.step();
		expect_joint_twin(origin(bead), plain, "bead", i);
	}
	const Vector3 at = origin(bead);
	EXPECT_LT(at.y, -0.5);
	// On an axis pointing 45 degrees down, a move to the right equals the drop, so x must be -y.
	EXPECT_NEAR(at.x, -at.y, 0.01);
	EXPECT_NEAR(at.z, 0, 1e-4);

	// Every parameter reads back as set; angles are normalised into -pi..pi.
	for (int p = 0; p < int(PS::SLIDER_JOINT_MAX); p++) {
		const bool angle = p == PS::SLIDER_JOINT_ANGULAR_LIMIT_UPPER || p == PS::SLIDER_JOINT_ANGULAR_LIMIT_LOWER;
		// The value differs by 0.01 from one parameter to the next, so two that were swapped would
		// show. The angles get 4, outside -pi..pi, and must read back as 4 - 2 pi, about -2.28.
		const real_t value = angle ? 4 : 0.25 + p * 0.01;
		server->slider_joint_set_param(slider, PS::SliderJointParam(p), value);
		EXPECT_NEAR(server->slider_joint_get_param(slider, PS::SliderJointParam(p)), angle ? 4 - 2 * Math_PI : value, 1e-5) << p;
	}
	// SLIDER_JOINT_MAX is the count and not a parameter; reading it gives 0 without a report.
	EXPECT_NO_REPORT(EXPECT_EQ(server->slider_joint_get_param(slider, PS::SLIDER_JOINT_MAX), 0));
}

// Sets the five parameters one after another and reads them at the end, so a setter that reset its
// neighbours would be caught.
TEST_F(BulletJoints, ConeTwistSpansAreCircular) {
	const RID a = ball(Vector3(), space);
	const RID cone = own(ps->joint_create_cone_twist(a, Transform(), RID(), Transform()));
	server->cone_twist_joint_set_param(cone, PS::CONE_TWIST_JOINT_SWING_SPAN, 0.5);
	server->cone_twist_joint_set_param(cone, PS::CONE_TWIST_JOINT_TWIST_SPAN, 0.3);
	server->cone_twist_joint_set_param(cone, PS::CONE_TWIST_JOINT_BIAS, 0.4);
	server->cone_twist_joint_set_param(cone, PS::CONE_TWIST_JOINT_SOFTNESS, 0.6);
	server->cone_twist_joint_set_param(cone, PS::CONE_TWIST_JOINT_RELAXATION, 0.9);
	const btConeTwistConstraint *c = static_cast<btConeTwistConstraint *>(server->get_joint(cone)->get_bt_constraint());
	// Bullet has a separate swing span for each of two axes, while the server has one; it must
	// reach both, or the cone would be an ellipse.
	EXPECT_FLOAT_EQ(c->getSwingSpan1(), 0.5);
	EXPECT_FLOAT_EQ(c->getSwingSpan2(), 0.5);
	const struct {
		PS::ConeTwistJointParam param;
		real_t value;
	} expected[] = { { PS::CONE_TWIST_JOINT_SWING_SPAN, 0.5 }, { PS::CONE_TWIST_JOINT_TWIST_SPAN, 0.3 }, { PS::CONE_TWIST_JOINT_BIAS, 0.4 }, { PS::CONE_TWIST_JOINT_SOFTNESS, 0.6 }, { PS::CONE_TWIST_JOINT_RELAXATION, 0.9 } };
	for (const auto &e : expected) {
		EXPECT_FLOAT_EQ(server->cone_twist_joint_get_param(cone, e.param), e.value) << e.param;
	}
}

// The joint remembers limits apart from what Bullet currently holds. The test changes flags and
// values in turn and looks at both places, then goes on to the motors, springs, axis checks and
// precision.
TEST_F(BulletJoints, SixDofLimitsSurviveTheirFlags) {
	const RID a = ball(Vector3(), space);
	const RID six = own(ps->joint_create_generic_6dof(a, Transform(), RID(), Transform()));
	// Points into the joint, which owns it, so it may be used only while the joint is alive; the
	// table of pointers below depends on that too.
	btGeneric6DofSpring2Constraint *c = static_cast<btGeneric6DofSpring2Constraint *>(server->get_joint(six)->get_bt_constraint());
	// The lower and upper linear limit as Bullet holds them at this moment, which need not be the
	// values the server gives back.
	auto lin_limits = [&](int p_axis) {
		return std::make_pair(c->getTranslationalLimitMotor()->m_lowerLimit[p_axis], c->getTranslationalLimitMotor()->m_upperLimit[p_axis]);
	};
	server->generic_6dof_joint_set_param(six, Vector3::AXIS_X, PS::G6DOF_JOINT_LINEAR_LOWER_LIMIT, -1);
	server->generic_6dof_joint_set_param(six, Vector3::AXIS_X, PS::G6DOF_JOINT_LINEAR_UPPER_LIMIT, 1);
	// Bullet treats an axis whose lower limit is above its upper one as free. The pair 0, -1
	// therefore stands for no limit, though -1 and 1 have been set.
	EXPECT_EQ(lin_limits(0), std::make_pair(btScalar(0), btScalar(-1))); // free
	// Two rounds, because a flag that overwrote the remembered limits would pass the first and
	// fail the second.
	for (int round = 0; round < 2; round++) {
		server->generic_6dof_joint_set_flag(six, Vector3::AXIS_X, PS::G6DOF_JOINT_FLAG_ENABLE_LINEAR_LIMIT, true);
		EXPECT_EQ(lin_limits(0), std::make_pair(btScalar(-1), btScalar(1)));
		server->generic_6dof_joint_set_flag(six, Vector3::AXIS_X, PS::G6DOF_JOINT_FLAG_ENABLE_LINEAR_LIMIT, false);
		EXPECT_EQ(lin_limits(0), std::make_pair(btScalar(0), btScalar(-1)));
	}
	// The getter answers with the remembered -1 although Bullet holds 0 while the flag is off.
	EXPECT_EQ(server->generic_6dof_joint_get_param(six, Vector3::AXIS_X, PS::G6DOF_JOINT_LINEAR_LOWER_LIMIT), -1);
	// Angular limits read back as given; Bullet holds them normalised.
	server->generic_6dof_joint_set_flag(six, Vector3::AXIS_Y, PS::G6DOF_JOINT_FLAG_ENABLE_ANGULAR_LIMIT, true);
	server->generic_6dof_joint_set_param(six, Vector3::AXIS_Y, PS::G6DOF_JOINT_ANGULAR_UPPER_LIMIT, 4);
	EXPECT_EQ(server->generic_6dof_joint_get_param(six, Vector3::AXIS_Y, PS::G6DOF_JOINT_ANGULAR_UPPER_LIMIT), 4);
	// Bullet's copy is wrapped into -pi..pi, so 4 becomes about -2.28, while the getter above
	// still says 4.
	EXPECT_NEAR(c->getRotationalLimitMotor(1)->m_hiLimit, 4 - 2 * Math_PI, 1e-5);
	// Motors and springs of both kinds reach their Bullet values.
	const struct {
		PS::G6DOFJointAxisParam param;
		// The field inside the constraint that the parameter has to reach, for axis Z, which is
		// index 2.
		const btScalar *bullet;
	} values[] = {
		{ PS::G6DOF_JOINT_LINEAR_MOTOR_TARGET_VELOCITY, &c->getTranslationalLimitMotor()->m_targetVelocity[2] },
		{ PS::G6DOF_JOINT_LINEAR_MOTOR_FORCE_LIMIT, &c->getTranslationalLimitMotor()->m_maxMotorForce[2] },
		{ PS::G6DOF_JOINT_LINEAR_SPRING_STIFFNESS, &c->getTranslationalLimitMotor()->m_springStiffness[2] },
		{ PS::G6DOF_JOINT_LINEAR_SPRING_DAMPING, &c->getTranslationalLimitMotor()->m_springDamping[2] },
		{ PS::G6DOF_JOINT_LINEAR_SPRING_EQUILIBRIUM_POINT, &c->getTranslationalLimitMotor()->m_equilibriumPoint[2] },
		{ PS::G6DOF_JOINT_ANGULAR_RESTITUTION, &c->getRotationalLimitMotor(2)->m_bounce },
		{ PS::G6DOF_JOINT_ANGULAR_ERP, &c->getRotationalLimitMotor(2)->m_stopERP },
		{ PS::G6DOF_JOINT_ANGULAR_MOTOR_TARGET_VELOCITY, &c->getRotationalLimitMotor(2)->m_targetVelocity },
		{ PS::G6DOF_JOINT_ANGULAR_MOTOR_FORCE_LIMIT, &c->getRotationalLimitMotor(2)->m_maxMotorForce },
		{ PS::G6DOF_JOINT_ANGULAR_SPRING_STIFFNESS, &c->getRotationalLimitMotor(2)->m_springStiffness },
		{ PS::G6DOF_JOINT_ANGULAR_SPRING_DAMPING, &c->getRotationalLimitMotor(2)->m_springDamping },
		{ PS::G6DOF_JOINT_ANGULAR_SPRING_EQUILIBRIUM_POINT, &c->getRotationalLimitMotor(2)->m_equilibriumPoint },
	};
	for (const auto &v : values) {
		// Different for each parameter, so a value written to the wrong field is noticed.
		// Multiples of 0.125 are exact in binary, so no rounding comes in.
		const real_t value = 0.5 + v.param * 0.125;
		server->generic_6dof_joint_set_param(six, Vector3::AXIS_Z, v.param, value);
		EXPECT_FLOAT_EQ(*v.bullet, value) << v.param;
		EXPECT_FLOAT_EQ(server->generic_6dof_joint_get_param(six, Vector3::AXIS_Z, v.param), value) << v.param;
	}
	// Walks the enumerators from the angular spring to the linear motor as integers, so it relies
	// on their being consecutive. The four checks after it confirm that the springs and motors
	// were among them.
	for (int flag = PS::G6DOF_JOINT_FLAG_ENABLE_ANGULAR_SPRING; flag <= int(PS::G6DOF_JOINT_FLAG_ENABLE_LINEAR_MOTOR); flag++) {
		server->generic_6dof_joint_set_flag(six, Vector3::AXIS_Z, PS::G6DOFJointAxisFlag(flag), true);
		EXPECT_TRUE(server->generic_6dof_joint_get_flag(six, Vector3::AXIS_Z, PS::G6DOFJointAxisFlag(flag))) << flag;
	}
	EXPECT_TRUE(c->getRotationalLimitMotor(2)->m_enableSpring);
	EXPECT_TRUE(c->getTranslationalLimitMotor()->m_enableSpring[2]);
	EXPECT_TRUE(c->getRotationalLimitMotor(2)->m_enableMotor);
	EXPECT_TRUE(c->getTranslationalLimitMotor()->m_enableMotor[2]);
	// Axis 3 does not exist.
	EXPECT_REPORT(server->generic_6dof_joint_set_param(six, Vector3::Axis(3), PS::G6DOF_JOINT_LINEAR_LOWER_LIMIT, 1), "Index p_axis=3 out of size (3=3)");
	// The getter refuses the same axis and falls back to false.
	EXPECT_REPORT(EXPECT_FALSE(server->generic_6dof_joint_get_flag(six, Vector3::Axis(3), PS::G6DOF_JOINT_FLAG_ENABLE_MOTOR)), "Index p_axis=3 out of size (3=3)");
	// Zero and negative counts are raised to 1 without a report, so the joint always gets at least
	// one iteration.
	for (int precision : { 0, -5 }) {
		server->generic_6dof_joint_set_precision(six, precision);
		EXPECT_EQ(server->generic_6dof_joint_get_precision(six), 1);
	}
	server->generic_6dof_joint_set_precision(six, 12);
	EXPECT_EQ(server->generic_6dof_joint_get_precision(six), 12);
	// The precision is the island's iteration count: past the node's range
	// it stops at the bound, so a loaded number cannot hold every step.
	const struct {
		int precision;
		const char *report;
	} bounded[] = {
		{ 100000, "6DOF joint precision 100000 is above 99999; 99999 is used." },
		{ 2147483647, "6DOF joint precision 2147483647 is above 99999; 99999 is used." },
	};
	for (const auto &b : bounded) {
		EXPECT_REPORT(server->generic_6dof_joint_set_precision(six, b.precision), b.report);
		// The report tells the user, and the value is cut to the bound rather than refused, so the
		// earlier 12 is not kept.
		EXPECT_EQ(server->generic_6dof_joint_get_precision(six), Generic6DOFJointBullet::MAX_PRECISION);
	}
	// The bound itself is allowed and raises no report.
	EXPECT_NO_REPORT(server->generic_6dof_joint_set_precision(six, 99999));
	EXPECT_EQ(server->generic_6dof_joint_get_precision(six), 99999);
}

// A sideways push tries the X and Z locks while gravity tries the limit in Y, next to a twin with
// the same three limits.
TEST_F(BulletJoints, SixDofLocksHoldAgainstGravity) {
	// Linear X and Z locked at 0, Y limited to -0.5..0: the ball drops half
	// a metre and stays there, straight below where it started.
	const RID a = ball(Vector3(0, 2, 0), space);
	const RID six = own(ps->joint_create_generic_6dof(a, Transform(), RID(), Transform()));
	for (int axis = 0; axis < 3; axis++) {
		// Only the lower limits are written. The upper ones stay at their initial value, which has
		// to be 0 to match the twin.
		server->generic_6dof_joint_set_param(six, Vector3::Axis(axis), PS::G6DOF_JOINT_LINEAR_LOWER_LIMIT, axis == 1 ? -0.5 : 0);
		// Without the flag the axis would stay free whatever its limits are, as the test above
		// shows.
		server->generic_6dof_joint_set_flag(six, Vector3::Axis(axis), PS::G6DOF_JOINT_FLAG_ENABLE_LINEAR_LIMIT, true);
	}
	server->body_apply_central_impulse(a, Vector3(0.5, 0, 0.5));

	JointTwinWorld twin;
	btRigidBody *plain = twin.add(new btSphereShape(0.2), 1, btVector3(0, 2, 0));
	// The world side of the joint is taken from where the ball is when the joint is made, so the
	// limits count from (0, 2, 0) and not from the origin.
	btGeneric6DofSpring2Constraint *lock = new btGeneric6DofSpring2Constraint(*plain, btTransform::getIdentity(), RO_XYZ);
	lock->setLimit(0, 0, 0);
	lock->setLimit(1, -0.5, 0);
	lock->setLimit(2, 0, 0);
	twin.constrain(lock);
	// Given before the first step, as on the server, so both balls set off with the same velocity.
	plain->applyCentralImpulse(btVector3(0.5, 0, 0.5));
	for (int i = 1; i <= 120; i++) {
		step();
		twin.step();
		expect_joint_twin(origin(a), plain, "ball", i);
	}
	const Vector3 at = origin(a);
	EXPECT_NEAR(at.x, 0, 0.01);
	// The start height of 2 less the 0.5 that the limit allows.
	EXPECT_NEAR(at.y, 1.5, 0.02);
	EXPECT_NEAR(at.z, 0, 0.01);
}

// Compares the swing with the twin's at each step and keeps the widest angle, which has to end up
// near the cone's edge.
TEST_F(BulletJoints, ConeTwistHoldsASwingInsideItsConeBesideItsTwin) {
	// A ball hung 1 m below a world point on a cone of 0.3 rad, started
	// swinging sideways: the swing stays near the cone.
	const RID bob = ball(Vector3(0, -1, 0), space);
	// The joint's X axis points down the rope, as the cone's axis.
	const Basis down(Vector3(0, 0, 1), -Math_PI / 2);
	// A quarter turn about Z takes the frame's X axis to -Y. Its origin is 1 m above the ball's
	// centre, which is the world origin.
	const RID cone = own(ps->joint_create_cone_twist(bob, Transform(down, Vector3(0, 1, 0)), RID(), Transform()));
	server->cone_twist_joint_set_param(cone, PS::CONE_TWIST_JOINT_SWING_SPAN, 0.3);
	server->cone_twist_joint_set_param(cone, PS::CONE_TWIST_JOINT_TWIST_SPAN, 0.3);
	server->body_apply_central_impulse(bob, Vector3(3, 0, 0));

	JointTwinWorld twin;
	btRigidBody *plain = twin.add(new btSphereShape(0.2), 1, btVector3(0, -1, 0));
	btTransform frame;
	T_TO_B(Transform(down, Vector3(0, 1, 0)), frame);
	btConeTwistConstraint *plain_cone = new btConeTwistConstraint(*plain, frame);
	// Bullet sets the spans together with the softness, bias and relaxation, so the constraint's
	// own values are passed back for these and only the spans change.
	plain_cone->setLimit(0.3, 0.3, 0.3, plain_cone->getLimitSoftness(), plain_cone->getBiasFactor(), plain_cone->getRelaxationFactor());
	twin.constrain(plain_cone);
	plain->applyCentralImpulse(btVector3(3, 0, 0));
	real_t widest = 0;
	for (int i = 1; i <= 120; i++) {
		step();
		twin.step();
		const Vector3 at = origin(bob);
		expect_joint_twin(at, plain, "bob", i);
		// The angle away from straight down: 0 at (0, -1), and 0.3 at about (0.296, -0.955).
		widest = MAX(widest, std::atan2(std::abs(at.x), -at.y));
	}
	// Free, the impulse would swing it past 1 rad; the cone (soft at its
	// edge) keeps it close to 0.3.
	EXPECT_LT(widest, 0.45);
	// A lower bound as well, since a ball that never swung would also stay inside the cone.
	EXPECT_GT(widest, 0.2);
}

TEST_F(BulletJoints, CollisionsBetweenJoinedBodiesFollowTheFlag) {
	// Two boxes overlapping by 0.2 and pinned together: while collisions
	// between them are disabled nothing pushes them apart.
	const RID box = shape(PS::SHAPE_BOX, Vector3(0.5, 0.5, 0.5));
	const RID a = body(PS::BODY_MODE_RIGID, box, Transform(Basis(), Vector3(0, 0, 0)), space);
	const RID b = body(PS::BODY_MODE_RIGID, box, Transform(Basis(), Vector3(0.8, 0, 0)), space);
	// With no gravity on either box, the contact and the pin are the only things that could move
	// them.
	server->body_set_param(a, PS::BODY_PARAM_GRAVITY_SCALE, 0);
	server->body_set_param(b, PS::BODY_PARAM_GRAVITY_SCALE, 0);
	// Both pivots lie at x = 0.4 in the world (0 + 0.4 and 0.8 - 0.4), so the pin is satisfied
	// from the start and pulls on nothing.
	const RID pin = own(ps->joint_create_pin(a, Vector3(0.4, 0, 0), b, Vector3(-0.4, 0, 0)));
	step(30);
	EXPECT_NEAR(origin(b).x - origin(a).x, 0.8, 1e-3);
	server->joint_disable_collisions_between_bodies(pin, false);
	EXPECT_FALSE(server->joint_is_disabled_collisions_between_bodies(pin));
	// Bullet takes the collision setting when a constraint is added, so a change means adding it
	// anew; the count shows that it is still there just once.
	EXPECT_EQ(server->get_space(space)->get_constraint_count(), 1);
	step(30);
	// The contact now fights the pin: the bodies move.
	EXPECT_GT(std::abs(origin(b).x - origin(a).x - 0.8) + server->body_get_state(a, PS::BODY_STATE_LINEAR_VELOCITY).operator Vector3().length(), 1e-3);
}

TEST_F(BulletJoints, JointsOutliveTheirBodiesAndSpace) {
	// A body freed first: its joints leave the world with it (warned), and
	// freeing them later reaches nothing freed.
	const RID a = ps->body_create(PS::BODY_MODE_RIGID);
	// The body itself is not in the list of owned handles, because this test frees it; its shape
	// is, and goes in TearDown.
	ps->body_add_shape(a, shape(PS::SHAPE_SPHERE, 0.2));
	server->body_set_space(a, space);
	const RID b = ball(Vector3(1, 0, 0), space);
	const RID pin = ps->joint_create_pin(a, Vector3(), b, Vector3());
	const RID hinge = ps->joint_create_hinge(b, Transform(), RID(), Transform());
	EXPECT_REPORT(server->free(a), "A body with a joints is destroyed. Please check the implementation in order to destroy the joint before the body.");
	// The pin has left the space with a, while the hinge, which holds b to the world, is still
	// there.
	EXPECT_EQ(server->get_space(space)->get_constraint_count(), 1);
	step(5);
	// The pin's handle outlives its constraint's place in the world and must still be freed, here
	// without a report.
	EXPECT_NO_REPORT(server->free(pin));
	// The space freed first: the joint is detached and freed without it.
	const RID other = server->space_create();
	server->space_set_active(other, true);
	// This ball is freed in TearDown, after its space is gone, so the server also has to cope with
	// that order.
	const RID c = ball(Vector3(), other);
	const RID slider = ps->joint_create_slider(c, Transform(), RID(), Transform());
	ASSERT_NE(slider, RID());
	EXPECT_REPORT(server->free(other), "A body with a joints is destroyed. Please check the implementation in order to destroy the joint before the body.");
	// The joint still exists but no longer points to the freed space, so freeing it next does not
	// go through that space.
	EXPECT_EQ(server->get_joint(slider)->get_space(), nullptr);
	EXPECT_NO_REPORT(server->free(slider));
	EXPECT_NO_REPORT(server->free(hinge));
	// Steps the remaining space, which would fail here if it still held one of the freed
	// constraints.
	step(2);
}

} // namespace bullet_joints_test

namespace bullet_joints_test {

TEST_F(BulletJoints, AMotorKeepsItsBodiesAwake) {
	// A wheel turned by a hinge motor about an axis through its centre, or
	// by a 6DOF joint's angular motor about Z: a motor that is on keeps
	// pushing, so the body never sleeps while it runs, even slower than the
	// sleep threshold; with the motor off the wheel sleeps as before.
	const struct {
		const char *name;
		bool six_dof;
		real_t target;
		// Whether the joint's other end is a static body or the world itself; a motor has to keep
		// the wheel awake with either.
		bool to_static;
		// Also the expected outcome: awake with the motor on, asleep with it off.
		bool motor;
	} cases[] = {
		{ "hinge, fast", false, 2, false, true },
		{ "hinge, fast, to a static body", false, 2, true, true },
		{ "hinge, slower than the sleep threshold", false, 0.1, false, true },
		{ "hinge, slow, to a static body", false, 0.1, true, true },
		{ "6DOF, slower than the sleep threshold", true, 0.1, false, true },
		{ "hinge, motor off", false, 0.1, false, false },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		const RID wheel = body(PS::BODY_MODE_RIGID, shape(PS::SHAPE_BOX, Vector3(0.5, 0.5, 0.5)), Transform(), space);
		const RID frame = c.to_static ? body(PS::BODY_MODE_STATIC, shape(PS::SHAPE_SPHERE, 0.1), Transform(), space) : RID();
		RID joint;
		if (c.six_dof) {
			joint = own(ps->joint_create_generic_6dof(wheel, Transform(), frame, Transform()));
			// Only the axis given here is driven: the flag, the target speed and the force limit
			// are all set for Z.
			ps->generic_6dof_joint_set_flag(joint, Vector3::AXIS_Z, PS::G6DOF_JOINT_FLAG_ENABLE_MOTOR, c.motor);
			ps->generic_6dof_joint_set_param(joint, Vector3::AXIS_Z, PS::G6DOF_JOINT_ANGULAR_MOTOR_TARGET_VELOCITY, c.target);
			ps->generic_6dof_joint_set_param(joint, Vector3::AXIS_Z, PS::G6DOF_JOINT_ANGULAR_MOTOR_FORCE_LIMIT, 50);
		} else {
			joint = own(ps->joint_create_hinge(wheel, Transform(), frame, Transform()));
			ps->hinge_joint_set_flag(joint, PS::HINGE_JOINT_FLAG_ENABLE_MOTOR, c.motor);
			ps->hinge_joint_set_param(joint, PS::HINGE_JOINT_MOTOR_TARGET_VELOCITY, c.target);
			ps->hinge_joint_set_param(joint, PS::HINGE_JOINT_MOTOR_MAX_IMPULSE, 50);
		}
		// The wheel starts turning at the target, so the motor has nothing
		// to add and only the sleep decision can stop it.
		server->body_set_state(wheel, PS::BODY_STATE_ANGULAR_VELOCITY, Vector3(0, 0, c.target));
		step(300); // 5 s, past Bullet's 2 s to sleep
		// The last row is the control: it shows that 300 steps are enough for this wheel to fall
		// asleep when nothing drives it.
		EXPECT_EQ(bool(server->body_get_state(wheel, PS::BODY_STATE_SLEEPING)), !c.motor);
		if (c.motor) {
			const Vector3 w = server->body_get_state(wheel, PS::BODY_STATE_ANGULAR_VELOCITY);
			// The size is compared without its sign, and within 5 percent of the target: 0.1 for a
			// speed of 2, but 0.005 for 0.1.
			EXPECT_NEAR(std::abs(w.z), c.target, 0.05 * c.target);
		}
		// The next row puts its wheel in the same place, so this one has to leave the space or the
		// two would collide. The handles stay in the list for TearDown.
		server->body_set_space(wheel, RID());
		if (frame.is_valid()) {
			server->body_set_space(frame, RID());
		}
	}
}

// At 2 rad/s the wheel reaches half a turn after about 1.57 s and has turned 10 rad after 5 s, so
// it passes the wrap at pi and again at 3 pi.
TEST_F(BulletJoints, AHingeWithoutLimitKeepsTurningPastHalfATurn) {
	// The limit off reads as -pi..pi, as the joint node sends it at
	// creation; a motor must still turn the wheel on through the wrap.
	// Bullet fades a motor near a limit, so at -pi..pi the wheel braked to
	// a stop at half a turn, 2 s in, and then slept.
	const RID wheel = body(PS::BODY_MODE_RIGID, shape(PS::SHAPE_BOX, Vector3(0.5, 0.5, 0.5)), Transform(), space);
	const RID hinge = own(ps->joint_create_hinge(wheel, Transform(), RID(), Transform()));
	ps->hinge_joint_set_flag(hinge, PS::HINGE_JOINT_FLAG_USE_LIMIT, false);
	ps->hinge_joint_set_flag(hinge, PS::HINGE_JOINT_FLAG_ENABLE_MOTOR, true);
	ps->hinge_joint_set_param(hinge, PS::HINGE_JOINT_MOTOR_TARGET_VELOCITY, 2);
	ps->hinge_joint_set_param(hinge, PS::HINGE_JOINT_MOTOR_MAX_IMPULSE, 50);
	// The open range is still what the getters show, so the joint must keep the motor from fading
	// there without giving up these readings.
	EXPECT_NEAR(ps->hinge_joint_get_param(hinge, PS::HINGE_JOINT_LIMIT_LOWER), -Math_PI, 1e-5);
	EXPECT_NEAR(ps->hinge_joint_get_param(hinge, PS::HINGE_JOINT_LIMIT_UPPER), Math_PI, 1e-5);
	for (int second = 1; second <= 5; second++) {
		step(60);
		const Vector3 w = server->body_get_state(wheel, PS::BODY_STATE_ANGULAR_VELOCITY);
		// Checked once a second, so a failure shows when the wheel slowed down and not just that
		// it did.
		EXPECT_NEAR(w.z, 2, 0.05) << "after " << second << " s";
	}
	EXPECT_FALSE(bool(server->body_get_state(wheel, PS::BODY_STATE_SLEEPING)));
	// A limit set again holds: the wheel stops at it.
	ps->hinge_joint_set_param(hinge, PS::HINGE_JOINT_LIMIT_LOWER, -0.5);
	// The limits are set one at a time, so between the two calls the range is -0.5..pi.
	ps->hinge_joint_set_param(hinge, PS::HINGE_JOINT_LIMIT_UPPER, 0.5);
	EXPECT_NEAR(ps->hinge_joint_get_param(hinge, PS::HINGE_JOINT_LIMIT_UPPER), 0.5, 1e-5);
	step(120);
	const Vector3 w = server->body_get_state(wheel, PS::BODY_STATE_ANGULAR_VELOCITY);
	// The motor is still on and still aims at 2 rad/s, so it is the limit that holds the wheel.
	EXPECT_NEAR(w.z, 0, 0.05);
}

} // namespace bullet_joints_test
