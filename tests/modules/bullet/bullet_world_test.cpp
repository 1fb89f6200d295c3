// Scenes stepped through the Bullet server, each beside a plain-Bullet twin
// built from the same shapes and stepped the same way (world gravity zero,
// each body's own gravity set by hand as the server sets it: from its
// second step on, since the server sets it at the start of the first).
// Where no engine callback acts, positions agree within 1e-5; physical
// expectations are checked against their analytic values with the
// tolerance that one-step lag and the integrator leave.
#include "modules/bullet/bullet_physics_direct_body_state.h"
#include "modules/bullet/bullet_physics_server.h"
#include "modules/bullet/rigid_body_bullet.h"
#include "modules/bullet/space_bullet.h"

#include "core/math/random_pcg.h"
#include "core/object.h"
#include "core/os/memory.h"
#include "support/test_os.h"

#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

typedef PhysicsServer PS;

const real_t STEP = 1.0 / 60.0;
const real_t GRAVITY = 10; // the space's default

// Plain Bullet with the server's settings for the same scene.
struct PlainWorld {
	btSoftBodyRigidBodyCollisionConfiguration configuration;
	btCollisionDispatcher dispatcher{ &configuration };
	btDbvtBroadphase broadphase;
	btSequentialImpulseConstraintSolver solver;
	btSoftRigidDynamicsWorld world{ &dispatcher, &broadphase, &solver, &configuration };
	std::vector<std::unique_ptr<btCollisionShape>> shapes;
	std::vector<std::unique_ptr<btMotionState>> states;
	std::vector<std::unique_ptr<btRigidBody>> bodies;
	int steps = 0;

	PlainWorld() { world.setGravity(btVector3(0, 0, 0)); }
	~PlainWorld() {
		for (auto &b : bodies) {
			world.removeRigidBody(b.get());
		}
	}

	btRigidBody *add(btCollisionShape *p_shape, btScalar p_mass, const btVector3 &p_origin, const btQuaternion &p_rotation = btQuaternion::getIdentity()) {
		shapes.emplace_back(p_shape);
		p_shape->setMargin(0.04); // the server's margin for every shape
		btVector3 inertia(0, 0, 0);
		if (p_mass) {
			p_shape->calculateLocalInertia(p_mass, inertia);
		}
		states.emplace_back(new btDefaultMotionState);
		btRigidBody::btRigidBodyConstructionInfo info(p_mass, states.back().get(), p_shape, inertia);
		bodies.emplace_back(new btRigidBody(info));
		btRigidBody *body = bodies.back().get();
		body->setWorldTransform(btTransform(p_rotation, p_origin));
		body->setSleepingThresholds(0.2, 0.2);
		world.addRigidBody(body);
		return body;
	}

	void step() {
		world.stepSimulation(STEP, 0, 0);
		if (++steps == 1) {
			for (auto &b : bodies) {
				if (b->getInvMass()) {
					b->setGravity(btVector3(0, -GRAVITY, 0));
				}
			}
		}
	}
};

class BulletWorld : public ::testing::Test {
protected:
	BulletPhysicsServer *server = nullptr;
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
		for (auto it = made.rbegin(); it != made.rend(); ++it) {
			server->free(*it);
		}
		server->free(space);
		server->finish();
		memdelete(server);
	}

	RID shape(PS::ShapeType p_type, const Variant &p_data) {
		const RID s = server->shape_create(p_type);
		server->shape_set_data(s, p_data);
		made.push_back(s);
		return s;
	}
	RID body(PS::BodyMode p_mode, RID p_shape, const Transform &p_transform) {
		const RID b = ps->body_create(p_mode);
		ps->body_add_shape(b, p_shape);
		server->body_set_state(b, PS::BODY_STATE_TRANSFORM, p_transform);
		server->body_set_space(b, space);
		made.push_back(b);
		return b;
	}
	Vector3 origin(RID p_body) const { return Transform(server->body_get_state(p_body, PS::BODY_STATE_TRANSFORM)).origin; }
	bool sleeping(RID p_body) const { return server->body_get_state(p_body, PS::BODY_STATE_SLEEPING); }
	void step(int p_count = 1) {
		for (int i = 0; i < p_count; i++) {
			server->step(STEP);
		}
	}
};

void expect_twin(const Vector3 &p_engine, const btRigidBody *p_plain, const char *p_what, int p_step) {
	const btVector3 &o = p_plain->getWorldTransform().getOrigin();
	EXPECT_NEAR(p_engine.x, o.x(), 1e-5) << p_what << " step " << p_step;
	EXPECT_NEAR(p_engine.y, o.y(), 1e-5) << p_what << " step " << p_step;
	EXPECT_NEAR(p_engine.z, o.z(), 1e-5) << p_what << " step " << p_step;
}

// Records the force-integration calls and acts through the direct state.
class Integrator : public Object {
public:
	std::function<void(PhysicsDirectBodyState *)> act;
	int calls = 0;
	int last_argc = 0;
	Variant last_udata;
	// The data argument as it reads once act has run.
	Variant udata_after_act;

	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		r_error.error = Variant::CallError::CALL_OK;
		if (p_method != StringName("_integrate")) {
			return Variant();
		}
		calls++;
		last_argc = p_argcount;
		last_udata = p_argcount > 1 ? *p_args[1] : Variant();
		PhysicsDirectBodyState *state = Object::cast_to<PhysicsDirectBodyState>(p_args[0]->operator Object *());
		if (act && state) {
			act(state);
		}
		udata_after_act = p_argcount > 1 ? *p_args[1] : Variant();
		return Variant();
	}
};

} // namespace

TEST_F(BulletWorld, FreeFallFollowsTheTableAndItsTwin) {
	const RID sphere = shape(PS::SHAPE_SPHERE, 0.5);
	const RID ball = body(PS::BODY_MODE_RIGID, sphere, Transform(Basis(), Vector3(0, 100, 0)));
	PlainWorld plain;
	btRigidBody *twin = plain.add(new btSphereShape(0.5), 1, btVector3(0, 100, 0));

	// Gravity acts from the second step: after n steps the ball has fallen
	// g dt^2 (n - 1) n / 2 (semi-implicit Euler), within g dt t of the
	// analytic g t^2 / 2.
	const int checkpoints[] = { 1, 2, 10, 30, 60, 120 };
	int done = 0;
	for (int n : checkpoints) {
		for (; done < n; done++) {
			step();
			plain.step();
			expect_twin(origin(ball), twin, "ball", done + 1);
		}
		const real_t discrete = GRAVITY * STEP * STEP * (n - 1) * n / 2;
		const real_t t = n * STEP;
		EXPECT_NEAR(origin(ball).y, 100 - discrete, 1e-3 * (1 + discrete)) << n;
		EXPECT_NEAR(origin(ball).y, 100 - GRAVITY * t * t / 2, GRAVITY * STEP * t + 1e-4) << n;
	}
	EXPECT_NEAR(Vector3(server->body_get_state(ball, PS::BODY_STATE_LINEAR_VELOCITY)).y, -GRAVITY * (120 - 1) * STEP, 1e-3);
}

TEST_F(BulletWorld, BoxComesToRestOnAPlaneAndSleeps) {
	const RID plane = shape(PS::SHAPE_PLANE, Plane(Vector3(0, 1, 0), 0));
	const RID box = shape(PS::SHAPE_BOX, Vector3(0.5, 0.5, 0.5));
	body(PS::BODY_MODE_STATIC, plane, Transform());
	const RID crate = body(PS::BODY_MODE_RIGID, box, Transform(Basis(), Vector3(0, 2, 0)));
	PlainWorld plain;
	plain.add(new btStaticPlaneShape(btVector3(0, 1, 0), 0), 0, btVector3(0, 0, 0));
	btRigidBody *twin = plain.add(new btBoxShape(btVector3(0.5, 0.5, 0.5)), 1, btVector3(0, 2, 0));

	for (int i = 0; i < 240; i++) {
		step();
		plain.step();
		expect_twin(origin(crate), twin, "box", i + 1);
	}
	// Resting on its face, within the contact's small allowed penetration.
	EXPECT_NEAR(origin(crate).y, 0.5, 0.02);
	EXPECT_NEAR(origin(crate).x, 0, 0.05);
	EXPECT_TRUE(sleeping(crate));
	EXPECT_EQ(sleeping(crate), !twin->isActive());
}

TEST_F(BulletWorld, FrictionHoldsOrSlidesASphereOnAnIncline) {
	// A box on a 20 degree slope: friction 0.5 holds it (tan 20 = 0.36),
	// friction 0.1 lets it slide down the slope.
	struct Case {
		real_t friction;
		bool slides;
	};
	const Case cases[] = { { 0.5, false }, { 0.1, true } };
	const real_t angle = Math_PI * 20 / 180;
	for (const Case &c : cases) {
		const RID plane = shape(PS::SHAPE_PLANE, Plane(Vector3(-std::sin(angle), std::cos(angle), 0), 0));
		const RID box = shape(PS::SHAPE_BOX, Vector3(0.5, 0.5, 0.5));
		const RID ground = body(PS::BODY_MODE_STATIC, plane, Transform());
		const Basis tilt(Vector3(0, 0, 1), angle);
		const Vector3 start = tilt.xform(Vector3(0, 0.5, 0));
		const RID block = body(PS::BODY_MODE_RIGID, box, Transform(tilt, start));
		server->body_set_param(block, PS::BODY_PARAM_FRICTION, c.friction);
		server->body_set_param(ground, PS::BODY_PARAM_FRICTION, 1);
		step(120);
		const real_t travelled = (origin(block) - start).length();
		if (c.slides) {
			// Down the slope: a = g (sin - mu cos) for about 2 s less a step.
			const real_t a = GRAVITY * (std::sin(angle) - c.friction * std::cos(angle));
			const real_t t = 119 * STEP;
			EXPECT_NEAR(travelled, a * t * t / 2, 0.15 * a * t * t / 2) << c.friction;
			EXPECT_LT(origin(block).x, start.x) << c.friction;
		} else {
			EXPECT_LT(travelled, 0.02) << c.friction;
		}
		server->free(block);
		server->free(ground);
		made.clear();
		server->free(box);
		server->free(plane);
	}
}

TEST_F(BulletWorld, AStackOfTenBoxesFallsAsleep) {
	const RID plane = shape(PS::SHAPE_PLANE, Plane(Vector3(0, 1, 0), 0));
	const RID box = shape(PS::SHAPE_BOX, Vector3(0.5, 0.5, 0.5));
	body(PS::BODY_MODE_STATIC, plane, Transform());
	std::vector<RID> stack;
	for (int i = 0; i < 10; i++) {
		stack.push_back(body(PS::BODY_MODE_RIGID, box, Transform(Basis(), Vector3(0, 0.5 + i * 1.0, 0))));
	}
	// Bullet puts a body to sleep after 2 s below its thresholds; 5 s is
	// the bound for a stack that settles at once.
	step(300);
	for (int i = 0; i < 10; i++) {
		EXPECT_TRUE(sleeping(stack[i])) << i;
		EXPECT_NEAR(origin(stack[i]).y, 0.5 + i, 0.05 + 0.01 * i) << i;
		EXPECT_NEAR(origin(stack[i]).x, 0, 0.1) << i; // stacks lean a little as they settle
	}
}

TEST_F(BulletWorld, AxisLocksHoldAgainstGravityAndContacts) {
	const RID sphere = shape(PS::SHAPE_SPHERE, 0.5);
	const RID ball = body(PS::BODY_MODE_RIGID, sphere, Transform(Basis(), Vector3(0, 10, 0)));
	server->body_set_axis_lock(ball, PS::BODY_AXIS_LINEAR_Y, true);
	EXPECT_TRUE(server->body_is_axis_locked(ball, PS::BODY_AXIS_LINEAR_Y));
	EXPECT_FALSE(server->body_is_axis_locked(ball, PS::BODY_AXIS_LINEAR_X));
	server->body_set_state(ball, PS::BODY_STATE_LINEAR_VELOCITY, Vector3(1, 5, 0));
	step(30);
	EXPECT_NEAR(origin(ball).y, 10, 1e-5);
	EXPECT_NEAR(origin(ball).x, 30 * STEP, 1e-4);
	server->body_set_axis_lock(ball, PS::BODY_AXIS_LINEAR_Y, false);
	step(30);
	EXPECT_LT(origin(ball).y, 9.5);
}

TEST_F(BulletWorld, KinematicBodiesTakeTheirMoveAsVelocityAndPushBoxes) {
	const RID box = shape(PS::SHAPE_BOX, Vector3(0.5, 0.5, 0.5));
	const RID plane = shape(PS::SHAPE_PLANE, Plane(Vector3(0, 1, 0), 0));
	body(PS::BODY_MODE_STATIC, plane, Transform());
	const RID pusher = body(PS::BODY_MODE_KINEMATIC, box, Transform(Basis(), Vector3(-2, 0.5, 0)));
	const RID crate = body(PS::BODY_MODE_RIGID, box, Transform(Basis(), Vector3(0, 0.5, 0)));
	// Before any step there is no time to divide a move by: no velocity,
	// and no report, since every kinematic body of a loading scene is placed so.
	EXPECT_NO_REPORT(server->body_set_state(pusher, PS::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(-2, 0.5, 0))));
	EXPECT_EQ(Vector3(server->body_get_state(pusher, PS::BODY_STATE_LINEAR_VELOCITY)), Vector3());
	step();
	Vector3 at(-2, 0.5, 0);
	for (int i = 0; i < 90; i++) {
		at.x += 2 * STEP;
		server->body_set_state(pusher, PS::BODY_STATE_TRANSFORM, Transform(Basis(), at));
		EXPECT_NEAR(Vector3(server->body_get_state(pusher, PS::BODY_STATE_LINEAR_VELOCITY)).x, 2, 1e-3);
		step();
	}
	// The pusher went 3 m; the crate, 1 m ahead of its face, moved on.
	EXPECT_NEAR(origin(pusher).x, 1, 1e-4);
	EXPECT_GT(origin(crate).x, 1.5);
	EXPECT_EQ(server->body_get_param(pusher, PS::BODY_PARAM_MASS), 0);
}

TEST_F(BulletWorld, ContinuousCollisionStopsAFastSphereAtAThinWall) {
	struct Case {
		bool ccd;
		bool passes;
	};
	const Case cases[] = { { false, true }, { true, false } };
	for (const Case &c : cases) {
		const RID wall_shape = shape(PS::SHAPE_BOX, Vector3(0.05, 5, 5));
		const RID sphere = shape(PS::SHAPE_SPHERE, 0.2);
		const RID wall = body(PS::BODY_MODE_STATIC, wall_shape, Transform(Basis(), Vector3(5, 0, 0)));
		const RID bullet = body(PS::BODY_MODE_RIGID, sphere, Transform(Basis(), Vector3(0, 0, 0)));
		server->body_set_param(bullet, PS::BODY_PARAM_GRAVITY_SCALE, 0);
		server->body_set_enable_continuous_collision_detection(bullet, c.ccd);
		EXPECT_EQ(server->body_is_continuous_collision_detection_enabled(bullet), c.ccd);
		// 1.5 m per step: far more than the wall is thick.
		server->body_set_state(bullet, PS::BODY_STATE_LINEAR_VELOCITY, Vector3(90, 0, 0));
		step(10);
		EXPECT_EQ(origin(bullet).x > 5, c.passes) << c.ccd << " at " << origin(bullet).x;
		server->free(bullet);
		server->free(wall);
		server->free(sphere);
		server->free(wall_shape);
		made.clear();
	}
}

TEST_F(BulletWorld, LayersCollideWhenEitherSideMatches) {
	struct Case {
		uint32_t layer_a, mask_a, layer_b, mask_b;
		bool collide;
	};
	const Case cases[] = {
		{ 1, 0, 2, 1, true }, // A's layer in B's mask
		{ 2, 1, 1, 0, true },
		{ 1, 1, 1, 1, true },
		{ 1, 4, 2, 8, false },
	};
	for (const Case &c : cases) {
		const RID box = shape(PS::SHAPE_BOX, Vector3(0.5, 0.5, 0.5));
		const RID floor = body(PS::BODY_MODE_STATIC, box, Transform(Basis().scaled(Vector3(10, 1, 10)), Vector3(0, -0.5, 0)));
		const RID crate = body(PS::BODY_MODE_RIGID, box, Transform(Basis(), Vector3(0, 1, 0)));
		server->body_set_collision_layer(floor, c.layer_a);
		server->body_set_collision_mask(floor, c.mask_a);
		server->body_set_collision_layer(crate, c.layer_b);
		server->body_set_collision_mask(crate, c.mask_b);
		step(90);
		EXPECT_EQ(origin(crate).y > 0, c.collide) << c.layer_a << c.mask_a << c.layer_b << c.mask_b;
		server->free(crate);
		server->free(floor);
		server->free(box);
		made.clear();
	}
}

TEST_F(BulletWorld, ForceIntegrationReadsAndWritesThroughTheDirectState) {
	const RID plane = shape(PS::SHAPE_PLANE, Plane(Vector3(0, 1, 0), 0));
	const RID sphere = shape(PS::SHAPE_SPHERE, 0.5);
	const RID ground = body(PS::BODY_MODE_STATIC, plane, Transform());
	const RID ball = body(PS::BODY_MODE_RIGID, sphere, Transform(Basis(), Vector3(0, 0.5, 0)));
	server->body_attach_object_instance_id(ground, 4242);
	server->body_set_max_contacts_reported(ball, 4);
	server->body_set_max_contacts_reported(ground, 4);
	Integrator integrator;
	int pushes = 0;
	std::vector<int> contact_counts;
	integrator.act = [&](PhysicsDirectBodyState *p_state) {
		EXPECT_FLOAT_EQ(p_state->get_step(), STEP);
		EXPECT_FLOAT_EQ(p_state->get_inverse_mass(), 1);
		EXPECT_EQ(p_state->get_principal_inertia_axes(), Basis());
		contact_counts.push_back(p_state->get_contact_count());
		if (p_state->get_contact_count() > 0) {
			EXPECT_EQ(p_state->get_contact_collider(0), ground);
			EXPECT_EQ(p_state->get_contact_collider_id(0), 4242u);
			EXPECT_NEAR(p_state->get_contact_local_normal(0).y, 1, 1e-3);
			EXPECT_EQ(p_state->get_contact_collider_velocity_at_position(0), Vector3());
		}
		if (pushes++ == 20) {
			p_state->set_linear_velocity(Vector3(3, 0, 0));
		}
	};
	server->body_set_force_integration_callback(ball, &integrator, "_integrate", Variant());
	step(40);
	EXPECT_GE(integrator.calls, 39);
	EXPECT_EQ(integrator.last_argc, 1);
	EXPECT_GT(contact_counts.back(), 0);
	EXPECT_GT(origin(ball).x, 0.5);
	EXPECT_GT(Vector3(server->body_get_state(ball, PS::BODY_STATE_ANGULAR_VELOCITY)).length(), 0.1);

	server->body_set_force_integration_callback(ball, &integrator, "_integrate", 7);
	step();
	EXPECT_EQ(integrator.last_argc, 2);
	EXPECT_EQ(integrator.last_udata, Variant(7));

	// Out-of-range contacts are refused; a freed body leaves the state blank.
	PhysicsDirectBodyState *state = server->body_get_direct_state(ball);
	EXPECT_REPORT(EXPECT_EQ(state->get_contact_local_position(4), Vector3()), "Index p_contact_idx=4 out of size (body->get_max_collisions_detection()=4)");
	server->free(ball);
	made.erase(std::find(made.begin(), made.end(), ball));
	EXPECT_REPORT(EXPECT_EQ(state->get_transform(), Transform()), "Parameter ' body ' is null.");
}

// Entries past the contact count, left from earlier steps, stay readable;
// one that named a body freed since names nothing, also when the body that
// kept it moved to another space first.
TEST_F(BulletWorld, ContactsLeftFromEarlierStepsForgetABodyThatIsGone) {
	const RID box = shape(PS::SHAPE_BOX, Vector3(0.5, 0.5, 0.5));
	const RID sphere = shape(PS::SHAPE_SPHERE, 0.5);
	const RID elsewhere = server->space_create();
	server->space_set_active(elsewhere, true);
	for (bool moved : { false, true }) {
		SCOPED_TRACE(moved ? "moved to another space" : "in the same space");
		const RID ground = body(PS::BODY_MODE_STATIC, box, Transform(Basis().scaled(Vector3(10, 1, 10)), Vector3(0, -0.5, 0)));
		const RID ball = body(PS::BODY_MODE_RIGID, sphere, Transform(Basis(), Vector3(0, 0.5, 0)));
		server->body_attach_object_instance_id(ground, 4242);
		server->body_set_max_contacts_reported(ball, 4);
		step(5);
		PhysicsDirectBodyState *state = server->body_get_direct_state(ball);
		ASSERT_GT(state->get_contact_count(), 0);
		ASSERT_EQ(state->get_contact_collider_id(0), 4242u);
		// Off the ground: no contact this step, the old one left in its entry.
		server->body_set_state(ball, PS::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(0, 20, 0)));
		step();
		ASSERT_EQ(state->get_contact_count(), 0);
		ASSERT_EQ(state->get_contact_collider_id(0), 4242u);
		if (moved) {
			server->body_set_space(ball, elsewhere);
		}
		server->free(ground);
		made.erase(std::find(made.begin(), made.end(), ground));
		state = server->body_get_direct_state(ball);
		EXPECT_EQ(state->get_contact_collider_id(0), 0u);
		EXPECT_EQ(state->get_contact_collider(0), RID());
		EXPECT_EQ(state->get_contact_collider_velocity_at_position(0), Vector3());
		server->free(ball);
		made.erase(std::find(made.begin(), made.end(), ball));
	}
	server->free(elsewhere);
}

// Only the bodies that keep contact lists can name a body that goes: lists
// switched on and off, bodies moved to another space and back, freed and
// made again, at random a few hundred times in a heap of touching boxes,
// never leave an entry (the ones past the count too) naming a body that is
// gone.
TEST_F(BulletWorld, ContactListsNeverNameABodyThatIsGoneWhateverComesAndGoes) {
	const RID box = shape(PS::SHAPE_BOX, Vector3(0.5, 0.5, 0.5));
	const RID elsewhere = server->space_create();
	server->space_set_active(elsewhere, true);
	const RID ground = body(PS::BODY_MODE_STATIC, box, Transform(Basis().scaled(Vector3(10, 1, 10)), Vector3(0, -0.5, 0)));
	const int count = 6;
	auto place = [](int p_index) { return Transform(Basis(), Vector3((p_index % 3) * 0.9f - 0.9f, 0.5f + (p_index / 3) * 1.05f, 0)); };
	std::vector<RID> boxes;
	for (int i = 0; i < count; i++) {
		boxes.push_back(body(PS::BODY_MODE_RIGID, box, place(i)));
		server->body_set_max_contacts_reported(boxes[i], i % 2 ? 4 : 0);
	}
	step(3);
	RandomPCG rng(160);
	int checked = 0;
	// Checked before anything new is made, which could take a freed body's
	// memory and answer in its name.
	auto check = [&](int p_round) {
		for (const RID &reporter : boxes) {
			if (!reporter.is_valid()) {
				continue;
			}
			PhysicsDirectBodyState *state = server->body_get_direct_state(reporter);
			for (int i = 0; i < server->body_get_max_contacts_reported(reporter); i++) {
				const RID named = state->get_contact_collider(i);
				checked += named.is_valid();
				EXPECT_TRUE(!named.is_valid() || named == ground || std::find(boxes.begin(), boxes.end(), named) != boxes.end()) << "round " << p_round;
			}
		}
	};
	for (int round = 0; round < 300; round++) {
		const int which = int(rng.rand() % count);
		const RID b = boxes[which];
		switch (rng.rand() % 5) {
			case 0:
				server->body_set_max_contacts_reported(b, server->body_get_max_contacts_reported(b) ? 0 : 4);
				break;
			case 1:
				server->body_set_space(b, server->body_get_space(b) == space ? elsewhere : space);
				break;
			case 2:
				server->free(b);
				made.erase(std::find(made.begin(), made.end(), b));
				boxes[which] = RID();
				check(round);
				boxes[which] = body(PS::BODY_MODE_RIGID, box, place(which));
				server->body_set_max_contacts_reported(boxes[which], 4);
				break;
			default:
				step();
				break;
		}
		check(round);
	}
	EXPECT_GT(checked, 100);
	for (const RID &b : boxes) {
		server->body_set_space(b, space);
	}
	server->free(elsewhere);
}

// A body that came into the space before it was placed (as a node added and
// then placed does) is where it was placed for the queries made before the
// next step, and nowhere else, for rays and shapes alike; also when a body
// already in the world is given an exception in between.
TEST_F(BulletWorld, ABodyPlacedAfterComingInIsWhereItWasPlacedBeforeAnyStep) {
	const RID box = shape(PS::SHAPE_BOX, Vector3(0.5, 0.5, 0.5));
	for (bool exception_between : { false, true }) {
		SCOPED_TRACE(exception_between ? "an exception given in between" : "nothing in between");
		const RID settled = body(PS::BODY_MODE_RIGID, box, Transform(Basis(), Vector3(0, 50, 30)));
		step();
		const RID far = body(PS::BODY_MODE_RIGID, box, Transform());
		const RID near = body(PS::BODY_MODE_STATIC, box, Transform());
		if (exception_between) {
			server->body_add_collision_exception(settled, far);
		}
		server->body_set_state(far, PS::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(10, 20, 0)));
		server->body_set_state(near, PS::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(-10, 20, 0)));
		PhysicsDirectSpaceState *query = server->space_get_direct_state(space);
		PhysicsDirectSpaceState::RayResult hit;
		EXPECT_TRUE(query->intersect_ray(Vector3(10, 25, 0), Vector3(10, 15, 0), hit));
		EXPECT_EQ(hit.rid, far);
		EXPECT_TRUE(query->intersect_ray(Vector3(-10, 25, 0), Vector3(-10, 15, 0), hit));
		EXPECT_EQ(hit.rid, near);
		EXPECT_FALSE(query->intersect_ray(Vector3(0, 5, 0), Vector3(0, -5, 0), hit));
		PhysicsDirectSpaceState::ShapeResult found[4];
		EXPECT_EQ(query->intersect_shape(box, Transform(Basis(), Vector3(10, 20.5, 0)), 0, found, 4), 1);
		EXPECT_EQ(query->intersect_shape(box, Transform(), 0, found, 4), 0);
		EXPECT_EQ(server->get_space(space)->get_num_collision_objects(), 3);
		for (const RID &b : { settled, far, near }) {
			server->free(b);
			made.erase(std::find(made.begin(), made.end(), b));
		}
	}
}

// A callback may replace or drop itself while it runs: the arguments it was
// called with stay as they were for the rest of its call.
TEST_F(BulletWorld, ForceIntegrationThatReplacesItselfKeepsItsArguments) {
	const RID sphere = shape(PS::SHAPE_SPHERE, 0.5);
	for (bool drop : { false, true }) {
		SCOPED_TRACE(drop ? "dropped" : "replaced");
		const RID ball = body(PS::BODY_MODE_RIGID, sphere, Transform(Basis(), Vector3(0, 10, 0)));
		Integrator integrator;
		integrator.act = [&](PhysicsDirectBodyState *) {
			if (integrator.calls == 1) {
				server->body_set_force_integration_callback(ball, drop ? nullptr : &integrator, "_integrate", drop ? Variant() : Variant("second"));
			}
		};
		server->body_set_force_integration_callback(ball, &integrator, "_integrate", "first");
		step();
		EXPECT_EQ(integrator.calls, 1);
		EXPECT_EQ(integrator.udata_after_act, Variant("first"));
		step();
		EXPECT_EQ(integrator.calls, drop ? 1 : 2);
		EXPECT_EQ(integrator.last_udata, Variant(drop ? "first" : "second"));
		EXPECT_EQ(server->get_rigid_body(ball)->has_force_integration_callback(), !drop);
		server->free(ball);
		made.erase(std::find(made.begin(), made.end(), ball));
	}
}

TEST_F(BulletWorld, ForceIntegrationTargetThatIsGoneIsDropped) {
	const RID sphere = shape(PS::SHAPE_SPHERE, 0.5);
	const RID ball = body(PS::BODY_MODE_RIGID, sphere, Transform(Basis(), Vector3(0, 10, 0)));
	Integrator *integrator = memnew(Integrator);
	server->body_set_force_integration_callback(ball, integrator, "_integrate", Variant());
	step(2);
	EXPECT_TRUE(server->get_rigid_body(ball)->has_force_integration_callback());
	memdelete(integrator);
	EXPECT_NO_REPORT(step(2));
	EXPECT_FALSE(server->get_rigid_body(ball)->has_force_integration_callback());
}
