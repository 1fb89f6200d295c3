// The Bullet server's space step (the world step with the server's pre- and
// post-step hooks: callbacks, gravity, area and contact checks) against
// plain Bullet stepping the same scene in the same run: a pyramid of boxes
// on a plane, one step of 1/60 s per iteration, one thread. Both sides run
// the same fixed number of steps from the same start, so they meet the same
// contacts and the same sleeping bodies, whose count is printed beside the
// times. Aim: within 1.15x of plain Bullet for these rigid-only scenes.
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/os/memory.h"
#include "modules/bullet/bullet_physics_server.h"

#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

namespace {

// Steps per run: 2 s, long enough for the pyramid to settle partly.
constexpr int BULLET_BENCH_STEPS = 120;
constexpr real_t BULLET_BENCH_STEP = 1.0 / 60.0;

// Where each box of a pyramid with the given base starts.
std::vector<Vector3> pyramid(int p_base) {
	std::vector<Vector3> at;
	for (int row = 0; row < p_base; row++) {
		for (int i = 0; i < p_base - row; i++) {
			at.push_back(Vector3(-p_base / 2.0 + i + row * 0.5, 0.5 + row, 0));
		}
	}
	return at;
}

template <int BASE>
void BM_BulletStep_Engine(benchmark::State &state) {
	bench_ensure_core();
	const std::vector<Vector3> boxes = pyramid(BASE);
	BulletPhysicsServer *server = memnew(BulletPhysicsServer);
	PhysicsServer *ps = server;
	ps->init();
	const RID space = ps->space_create();
	ps->space_set_active(space, true);
	const RID plane = ps->shape_create(PhysicsServer::SHAPE_PLANE);
	ps->shape_set_data(plane, Plane(Vector3(0, 1, 0), 0));
	const RID ground = ps->body_create(PhysicsServer::BODY_MODE_STATIC);
	ps->body_add_shape(ground, plane);
	ps->body_set_space(ground, space);
	const RID cube = ps->shape_create(PhysicsServer::SHAPE_BOX);
	ps->shape_set_data(cube, Vector3(0.5, 0.5, 0.5));
	std::vector<RID> bodies;
	for (const Vector3 &at : boxes) {
		const RID body = ps->body_create(PhysicsServer::BODY_MODE_RIGID);
		ps->body_add_shape(body, cube);
		ps->body_set_state(body, PhysicsServer::BODY_STATE_TRANSFORM, Transform(Basis(), at));
		ps->body_set_space(body, space);
		bodies.push_back(body);
	}
	for (auto _ : state) {
		ps->step(BULLET_BENCH_STEP);
	}
	int sleeping = 0;
	for (const RID &body : bodies) {
		sleeping += bool(ps->body_get_state(body, PhysicsServer::BODY_STATE_SLEEPING));
	}
	state.counters["bodies"] = double(bodies.size());
	state.counters["sleeping"] = sleeping;
	for (const RID &body : bodies) {
		ps->free(body);
	}
	ps->free(ground);
	ps->free(cube);
	ps->free(plane);
	ps->free(space);
	ps->finish();
	memdelete(server);
}

template <int BASE>
void BM_BulletStep_Peer(benchmark::State &state) {
	const std::vector<Vector3> boxes = pyramid(BASE);
	btSoftBodyRigidBodyCollisionConfiguration configuration;
	btCollisionDispatcher dispatcher(&configuration);
	btDbvtBroadphase broadphase;
	btSequentialImpulseConstraintSolver solver;
	btSoftRigidDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
	world.setGravity(btVector3(0, -10, 0));
	std::unique_ptr<btCollisionShape> plane(new btStaticPlaneShape(btVector3(0, 1, 0), 0));
	std::unique_ptr<btCollisionShape> cube(new btBoxShape(btVector3(0.5, 0.5, 0.5)));
	plane->setMargin(0.04);
	std::vector<std::unique_ptr<btRigidBody>> bodies;
	std::vector<std::unique_ptr<btMotionState>> states;
	btVector3 inertia;
	cube->calculateLocalInertia(1, inertia);
	for (size_t i = 0; i <= boxes.size(); i++) {
		const bool ground = i == boxes.size();
		states.emplace_back(new btDefaultMotionState(btTransform(btQuaternion::getIdentity(), ground ? btVector3(0, 0, 0) : btVector3(boxes[i].x, boxes[i].y, boxes[i].z))));
		btRigidBody::btRigidBodyConstructionInfo info(ground ? 0 : 1, states.back().get(), ground ? plane.get() : cube.get(), ground ? btVector3(0, 0, 0) : inertia);
		bodies.emplace_back(new btRigidBody(info));
		bodies.back()->setSleepingThresholds(0.2, 0.2);
		world.addRigidBody(bodies.back().get());
	}
	for (auto _ : state) {
		world.stepSimulation(BULLET_BENCH_STEP, 0, 0);
	}
	int sleeping = 0;
	for (size_t i = 0; i < boxes.size(); i++) {
		sleeping += !bodies[i]->isActive();
	}
	state.counters["bodies"] = double(boxes.size());
	state.counters["sleeping"] = sleeping;
	for (auto &body : bodies) {
		world.removeRigidBody(body.get());
	}
}

} // namespace

// Bases 20 and 50: 210 and 1,275 boxes.
BENCHMARK(BM_BulletStep_Engine<20>)->Name("bullet_space_step_210/engine")->Iterations(BULLET_BENCH_STEPS)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulletStep_Peer<20>)->Name("bullet_space_step_210/peer")->Iterations(BULLET_BENCH_STEPS)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulletStep_Engine<50>)->Name("bullet_space_step_1275/engine")->Iterations(BULLET_BENCH_STEPS)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulletStep_Peer<50>)->Name("bullet_space_step_1275/peer")->Iterations(BULLET_BENCH_STEPS)->Unit(benchmark::kMillisecond);
