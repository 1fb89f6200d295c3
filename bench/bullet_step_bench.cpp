// The Bullet server's space step (the world step with the server's pre- and
// post-step hooks: callbacks, gravity, area and contact checks) against
// plain Bullet stepping the same scene in the same run: a pyramid of boxes
// on a plane, one step of 1/60 s per iteration, one thread. Both sides run
// the same fixed number of steps from the same start, so they meet the same
// contacts and the same sleeping bodies, whose count is printed beside the
// times, and each side's quality after its steps (greatest overlap, top box
// height, bench_quality.h): a row whose pyramids ended apart by more than a
// quality's bound fails instead of printing a ratio. Aim: within 1.15x of
// plain Bullet for these rigid-only scenes.
#include "bench_engine.h"
#include "bench_pair.h"
#include "physics_quality_3d.h"

#include "core/os/memory.h"
#include "servers/physics/shape_sw.h"
#include "modules/bullet/bullet_physics_server.h"

#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <btBulletDynamicsCommon.h>

#include <initializer_list>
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

// How far the two sides' pyramids may end apart and still be the same work:
// 2 cm of overlap, a quarter of a box in the top box's height.
constexpr double BULLET_BENCH_OVERLAP_BOUND = 0.02;
constexpr double BULLET_BENCH_TOP_BOUND = 0.25;

// The pyramid's quality, the same for both sides: worked out from the boxes'
// final places with the engine's shapes, the plane as a thick floor under it.
void pyramid_quality(benchmark::State &state, const std::vector<Transform> &p_places) {
	BoxShapeSW floor;
	floor.set_data(Vector3(1000, 1, 1000));
	BoxShapeSW box;
	box.set_data(Vector3(0.5, 0.5, 0.5));
	const std::vector<const ShapeSW *> shapes(p_places.size(), &box);
	tandu_bench_quality(state, "greatest_overlap_m", bench_greatest_overlap(shapes, p_places, &floor, Transform(Basis(), Vector3(0, -1, 0))), BULLET_BENCH_OVERLAP_BOUND);
	tandu_bench_quality(state, "top_body_m", bench_top_height(p_places), BULLET_BENCH_TOP_BOUND);
}

// Counts the bodies asleep at the end of an engine case, then frees the
// scene and the server.
static void _count_sleeping_and_free(benchmark::State &state, BulletPhysicsServer *server, const std::vector<RID> &bodies, std::initializer_list<RID> rest) {
	PhysicsServer *ps = server;
	int sleeping = 0;
	for (const RID &body : bodies) {
		sleeping += bool(ps->body_get_state(body, PhysicsServer::BODY_STATE_SLEEPING));
	}
	state.counters["bodies"] = double(bodies.size());
	state.counters["sleeping"] = sleeping;
	for (const RID &body : bodies) {
		ps->free(body);
	}
	for (const RID &rid : rest) {
		ps->free(rid);
	}
	ps->finish();
	memdelete(server);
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
	std::vector<Transform> places;
	for (const RID &body : bodies) {
		places.push_back(ps->body_get_state(body, PhysicsServer::BODY_STATE_TRANSFORM));
	}
	pyramid_quality(state, places);
	_count_sleeping_and_free(state, server, bodies, { ground, cube, plane, space });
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
	std::vector<Transform> places;
	for (size_t i = 0; i < boxes.size(); i++) {
		const btTransform &t = bodies[i]->getWorldTransform();
		const btMatrix3x3 &m = t.getBasis();
		places.push_back(Transform(Basis(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]), Vector3(t.getOrigin().x(), t.getOrigin().y(), t.getOrigin().z())));
	}
	pyramid_quality(state, places);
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

// A space of resting bodies: boxes side by side on a plane, apart from each
// other, left to fall asleep before the steps are timed. What the timed steps
// cost is what a sleeping body costs a step.
constexpr int BULLET_RESTING_BOXES = 2000;
constexpr int BULLET_RESTING_ROW = 50;
// 3 s: every box lands and sleeps after Bullet's 2 s of stillness.
constexpr int BULLET_RESTING_SETTLE_STEPS = 180;

Vector3 resting_box(int p_index) {
	return Vector3((p_index % BULLET_RESTING_ROW) * 1.5, 0.5, (p_index / BULLET_RESTING_ROW) * 1.5);
}

void BM_BulletResting_Engine(benchmark::State &state) {
	bench_ensure_core();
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
	for (int i = 0; i < BULLET_RESTING_BOXES; i++) {
		const RID body = ps->body_create(PhysicsServer::BODY_MODE_RIGID);
		ps->body_add_shape(body, cube);
		ps->body_set_state(body, PhysicsServer::BODY_STATE_TRANSFORM, Transform(Basis(), resting_box(i)));
		ps->body_set_space(body, space);
		bodies.push_back(body);
	}
	for (int i = 0; i < BULLET_RESTING_SETTLE_STEPS; i++) {
		ps->step(BULLET_BENCH_STEP);
	}
	for (auto _ : state) {
		ps->step(BULLET_BENCH_STEP);
	}
	_count_sleeping_and_free(state, server, bodies, { ground, cube, plane, space });
}

void BM_BulletResting_Peer(benchmark::State &state) {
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
	for (int i = 0; i <= BULLET_RESTING_BOXES; i++) {
		const bool ground = i == BULLET_RESTING_BOXES;
		const Vector3 at = ground ? Vector3() : resting_box(i);
		states.emplace_back(new btDefaultMotionState(btTransform(btQuaternion::getIdentity(), btVector3(at.x, at.y, at.z))));
		btRigidBody::btRigidBodyConstructionInfo info(ground ? 0 : 1, states.back().get(), ground ? plane.get() : cube.get(), ground ? btVector3(0, 0, 0) : inertia);
		bodies.emplace_back(new btRigidBody(info));
		bodies.back()->setSleepingThresholds(0.2, 0.2);
		world.addRigidBody(bodies.back().get());
	}
	for (int i = 0; i < BULLET_RESTING_SETTLE_STEPS; i++) {
		world.stepSimulation(BULLET_BENCH_STEP, 0, 0);
	}
	for (auto _ : state) {
		world.stepSimulation(BULLET_BENCH_STEP, 0, 0);
	}
	int sleeping = 0;
	for (int i = 0; i < BULLET_RESTING_BOXES; i++) {
		sleeping += !bodies[i]->isActive();
	}
	state.counters["bodies"] = double(BULLET_RESTING_BOXES);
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
BENCHMARK(BM_BulletResting_Engine)->Name("bullet_space_step_resting_2000/engine")->Iterations(BULLET_BENCH_STEPS)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulletResting_Peer)->Name("bullet_space_step_resting_2000/peer")->Iterations(BULLET_BENCH_STEPS)->Unit(benchmark::kMillisecond);
