// Bodies dropped onto a floor by the built-in 3D server and by Bullet from
// one scene description with matched settings (gravity, the engine's sleep
// thresholds and time to sleep given to Bullet): after four seconds every
// body rests at the same height in both (within 0.02), neither world lets a
// body sink deeper than its allowed penetration, and as many bodies sleep
// in each. Outcomes are compared, not trajectories. Bullet is a test peer
// only.
#include "servers/physics/physics_server_sw.h"

#include "core/os/memory.h"

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace physics_bullet_rest_test {

typedef PhysicsServer PS;

constexpr float REST_DT = 1.0f / 60;
constexpr int REST_STEPS = 240;
constexpr real_t REST_HEIGHT_TOLERANCE = 0.02;
// The deepest a resting body may sink into the floor in either world.
constexpr real_t REST_PENETRATION_BOUND = 0.05;

// One body of the scene: a box (half extents) or a sphere (radius in x),
// where it starts and where it comes to rest.
struct RestBody {
	bool sphere;
	Vector3 size;
	Vector3 start;
	real_t rest_height; // of its centre, on the floor
};

std::vector<RestBody> rest_scene() {
	std::vector<RestBody> scene;
	for (int i = 0; i < 4; i++) {
		const real_t half = 0.3f + 0.15f * i;
		scene.push_back({ false, Vector3(half, half, half), Vector3(i * 3.0f, 1.5f + i, 0), half });
	}
	for (int i = 0; i < 3; i++) {
		const real_t r = 0.25f + 0.2f * i;
		scene.push_back({ true, Vector3(r, r, r), Vector3(i * 3.0f, 2, 5), r });
	}
	// A flat slab dropped face down.
	scene.push_back({ false, Vector3(1, 0.2, 0.6), Vector3(-5, 3, 3), 0.2 });
	return scene;
}

TEST(PhysicsBulletRest, BodiesRestAtTheSameHeightsAndSleepAlike) {
	const std::vector<RestBody> scene = rest_scene();

	PhysicsServerSW *server = memnew(PhysicsServerSW);
	PhysicsServer *ps = server;
	ps->init();
	const RID space = ps->space_create();
	ps->space_set_active(space, true);
	const real_t linear_sleep = ps->space_get_param(space, PS::SPACE_PARAM_BODY_LINEAR_VELOCITY_SLEEP_THRESHOLD);
	const real_t angular_sleep = ps->space_get_param(space, PS::SPACE_PARAM_BODY_ANGULAR_VELOCITY_SLEEP_THRESHOLD);
	const real_t time_to_sleep = ps->space_get_param(space, PS::SPACE_PARAM_BODY_TIME_TO_SLEEP);
	const real_t gravity = ps->area_get_param(space, PS::AREA_PARAM_GRAVITY);
	const RID floor_shape = ps->shape_create(PS::SHAPE_BOX);
	ps->shape_set_data(floor_shape, Vector3(20, 1, 20));
	const RID floor = ps->body_create(PS::BODY_MODE_STATIC);
	ps->body_add_shape(floor, floor_shape);
	ps->body_set_state(floor, PS::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(0, -1, 0)));
	ps->body_set_space(floor, space);
	std::vector<RID> bodies;
	for (const RestBody &b : scene) {
		const RID shape = ps->shape_create(b.sphere ? PS::SHAPE_SPHERE : PS::SHAPE_BOX);
		ps->shape_set_data(shape, b.sphere ? Variant(b.size.x) : Variant(b.size));
		const RID body = ps->body_create(PS::BODY_MODE_RIGID);
		ps->body_add_shape(body, shape);
		ps->body_set_state(body, PS::BODY_STATE_TRANSFORM, Transform(Basis(), b.start));
		ps->body_set_state(body, PS::BODY_STATE_CAN_SLEEP, true);
		ps->body_set_space(body, space);
		bodies.push_back(body);
	}

	btDefaultCollisionConfiguration configuration;
	btCollisionDispatcher dispatcher(&configuration);
	btDbvtBroadphase broadphase;
	btSequentialImpulseConstraintSolver solver;
	btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
	world.setGravity(btVector3(0, -gravity, 0));
	// A global of Bullet's: put back at the end for other users.
	const btScalar saved_deactivation_time = gDeactivationTime;
	gDeactivationTime = time_to_sleep;
	std::vector<std::unique_ptr<btCollisionShape>> shapes;
	std::vector<std::unique_ptr<btDefaultMotionState>> states;
	std::vector<std::unique_ptr<btRigidBody>> bt_bodies;
	auto add = [&](btCollisionShape *p_shape, const Vector3 &p_origin, btScalar p_mass) {
		btVector3 inertia(0, 0, 0);
		if (p_mass > 0) {
			p_shape->calculateLocalInertia(p_mass, inertia);
		}
		btTransform t;
		t.setIdentity();
		t.setOrigin(btVector3(p_origin.x, p_origin.y, p_origin.z));
		states.emplace_back(new btDefaultMotionState(t));
		bt_bodies.emplace_back(new btRigidBody(btRigidBody::btRigidBodyConstructionInfo(p_mass, states.back().get(), p_shape, inertia)));
		bt_bodies.back()->setSleepingThresholds(linear_sleep, angular_sleep);
		world.addRigidBody(bt_bodies.back().get());
	};
	shapes.emplace_back(new btBoxShape(btVector3(20, 1, 20)));
	add(shapes.back().get(), Vector3(0, -1, 0), 0);
	for (const RestBody &b : scene) {
		if (b.sphere) {
			shapes.emplace_back(new btSphereShape(b.size.x));
		} else {
			shapes.emplace_back(new btBoxShape(btVector3(b.size.x, b.size.y, b.size.z)));
		}
		add(shapes.back().get(), b.start, 1);
	}

	for (int i = 0; i < REST_STEPS; i++) {
		ps->flush_queries();
		ps->step(REST_DT);
		world.stepSimulation(REST_DT, 0, REST_DT);
	}

	int engine_sleeping = 0;
	int bullet_sleeping = 0;
	real_t engine_deepest = 0;
	real_t bullet_deepest = 0;
	for (size_t i = 0; i < scene.size(); i++) {
		SCOPED_TRACE(i);
		const real_t engine_y = Transform(ps->body_get_state(bodies[i], PS::BODY_STATE_TRANSFORM)).origin.y;
		const real_t bullet_y = bt_bodies[i + 1]->getWorldTransform().getOrigin().y();
		EXPECT_NEAR(engine_y, bullet_y, REST_HEIGHT_TOLERANCE);
		EXPECT_NEAR(engine_y, scene[i].rest_height, REST_PENETRATION_BOUND);
		engine_deepest = MAX(engine_deepest, scene[i].rest_height - engine_y);
		bullet_deepest = MAX(bullet_deepest, real_t(scene[i].rest_height - bullet_y));
		engine_sleeping += bool(ps->body_get_state(bodies[i], PS::BODY_STATE_SLEEPING));
		bullet_sleeping += bt_bodies[i + 1]->getActivationState() == ISLAND_SLEEPING;
	}
	EXPECT_LE(engine_deepest, REST_PENETRATION_BOUND);
	EXPECT_LE(bullet_deepest, REST_PENETRATION_BOUND);
	EXPECT_EQ(engine_sleeping, int(scene.size()));
	EXPECT_EQ(engine_sleeping, bullet_sleeping);

	for (auto &b : bt_bodies) {
		world.removeRigidBody(b.get());
	}
	gDeactivationTime = saved_deactivation_time;
	ps->finish();
	memdelete(server);
}

} // namespace physics_bullet_rest_test
