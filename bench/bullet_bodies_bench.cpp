// What a game pays around the Bullet server's step when it makes, places and
// frees many bodies at once (a level loaded, reset or pooled), for 1,000,
// 4,000 and 8,000 boxes sharing one shape, set out apart on a grid in the air
// (no pairs: Bullet's removal walks the whole pair cache; it still searches
// its list of moving bodies from the start, which both sides pay):
// - making: each body made, given its shape and place and put in the space
//   through the server, then one step, against Bullet used directly making,
//   adding and stepping the same boxes. Aim: within 3x, and linear.
// - freeing: the boxes above, stepped once, freed through the server one by
//   one, against Bullet removing and deleting them in the same order. Aim:
//   within 3x, and linear.
// - freeing soon after placing: the boxes put in the space first (so they
//   enter it at the origin, as a node added before it is placed does) and
//   placed after, stepped once and freed. Bullet's side adds them where they
//   go, as a Bullet user would. Aim: within 3x, and linear.
// - spawning in the tree: RigidBody nodes with one CollisionShape each added
//   to a parent in the tree and then placed by global_transform, against the
//   same nodes placed first and then added (two engine paths); one physics
//   frame and one step finish both. Aim: within 3x, and linear.
// - freeing crates on a floor: the boxes resting on one static floor box
//   (each paired with it in the broad phase), stepped once, freed through
//   the server one by one and stepped once more, against Bullet removing
//   and deleting them in the same order and stepping. Aim: within 3x, and
//   linear.
// - freeing in the tree: those crates freed with their parent a frame after
//   they were placed, against the same tree of plain Spatial nodes (a
//   floor: the nodes' own cost). Aim: linear.
// Each side prints the bodies it left in the world as its quality.
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/engine.h"
#include "core/message_queue.h"
#include "core/os/memory.h"
#include "modules/bullet/bullet_physics_server.h"
#include "modules/bullet/space_bullet.h"
#include "scene/3d/collision_shape.h"
#include "scene/3d/rigid_body.h"
#include "scene/3d/spatial.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/world.h"
#include "scene/resources/box_shape.h"
#include "tests/support/canvas_recording_server.h"
#include "tests/support/engine_frame_stepper.h"

#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

namespace {

constexpr real_t BODIES_STEP = 1.0 / 60.0;
// Two units from centre to centre: unit boxes that never touch.
constexpr real_t BODIES_SPACING = 2;
// High enough that one step's fall meets nothing.
constexpr real_t BODIES_HEIGHT = 10;
// A crate's centre when it rests on the floor, whose top is at zero.
constexpr real_t BODIES_RESTING = 0.5;
// Each timed round makes or frees the whole set: a few rounds are enough.
constexpr int BODIES_ITERATIONS = 3;

Vector3 bodies_place(int p_index, int p_count) {
	int side = 1;
	while (side * side < p_count) {
		side++;
	}
	return Vector3((p_index % side - side / 2) * BODIES_SPACING, BODIES_HEIGHT, (p_index / side - side / 2) * BODIES_SPACING);
}

// Half the size of a floor under every place bodies_place gives, one unit thick.
Vector3 bodies_floor_extents(int p_count) {
	const real_t half = bodies_place(0, p_count).length() + BODIES_SPACING;
	return Vector3(half, 0.5, half);
}

// The server of one round: a space, one box shape.
struct EngineBodies {
	PhysicsServer *server = nullptr;
	RID space;
	RID box;
	RID floor_shape;
	RID floor;
	std::vector<RID> bodies;

	EngineBodies() {
		bench_ensure_core();
		server = memnew(BulletPhysicsServer);
		server->init();
		space = server->space_create();
		server->space_set_active(space, true);
		box = server->shape_create(PhysicsServer::SHAPE_BOX);
		server->shape_set_data(box, Vector3(0.5, 0.5, 0.5));
	}
	~EngineBodies() {
		free_bodies();
		if (floor.is_valid()) {
			server->free(floor);
			server->free(floor_shape);
		}
		server->free(box);
		server->free(space);
		server->finish();
		memdelete(static_cast<BulletPhysicsServer *>(server));
	}
	// Placed before entering the space, or after (entering at the origin).
	void make(int p_count, bool p_place_first) {
		bodies.reserve(p_count);
		for (int i = 0; i < p_count; i++) {
			const RID body = server->body_create(PhysicsServer::BODY_MODE_RIGID);
			server->body_add_shape(body, box);
			const Transform place(Basis(), bodies_place(i, p_count));
			if (p_place_first) {
				server->body_set_state(body, PhysicsServer::BODY_STATE_TRANSFORM, place);
			}
			server->body_set_space(body, space);
			if (!p_place_first) {
				server->body_set_state(body, PhysicsServer::BODY_STATE_TRANSFORM, place);
			}
			bodies.push_back(body);
		}
	}
	// A static floor box under the grid, and the bodies made resting on it.
	void make_on_floor(int p_count) {
		floor_shape = server->shape_create(PhysicsServer::SHAPE_BOX);
		server->shape_set_data(floor_shape, bodies_floor_extents(p_count));
		floor = server->body_create(PhysicsServer::BODY_MODE_STATIC);
		server->body_add_shape(floor, floor_shape);
		server->body_set_state(floor, PhysicsServer::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(0, -0.5, 0)));
		server->body_set_space(floor, space);
		make(p_count, true);
		for (int i = 0; i < p_count; i++) {
			Vector3 at = bodies_place(i, p_count);
			at.y = BODIES_RESTING;
			server->body_set_state(bodies[i], PhysicsServer::BODY_STATE_TRANSFORM, Transform(Basis(), at));
		}
	}
	void free_bodies() {
		for (const RID &body : bodies) {
			server->free(body);
		}
		bodies.clear();
	}
	void step() { server->step(BODIES_STEP); }
	int in_world() {
		int count = 0;
		for (const RID &body : bodies) {
			count += server->body_get_space(body) == space;
		}
		return count;
	}
};

// Bullet used directly: the same world kind as the server's (soft and rigid),
// the same sleeping thresholds.
struct PeerBodies {
	btSoftBodyRigidBodyCollisionConfiguration configuration;
	btCollisionDispatcher dispatcher;
	btDbvtBroadphase broadphase;
	btSequentialImpulseConstraintSolver solver;
	btSoftRigidDynamicsWorld world;
	btBoxShape box;
	std::unique_ptr<btBoxShape> floor_shape;
	std::unique_ptr<btRigidBody> floor;
	std::vector<btRigidBody *> bodies;
	std::vector<btMotionState *> states;

	PeerBodies() :
			dispatcher(&configuration),
			world(&dispatcher, &broadphase, &solver, &configuration),
			box(btVector3(0.5, 0.5, 0.5)) {
		world.setGravity(btVector3(0, -10, 0));
	}
	~PeerBodies() {
		free_bodies();
		if (floor) {
			world.removeRigidBody(floor.get());
		}
	}
	void make_on_floor(int p_count) {
		const Vector3 extents = bodies_floor_extents(p_count);
		floor_shape.reset(new btBoxShape(btVector3(extents.x, extents.y, extents.z)));
		btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, floor_shape.get());
		info.m_startWorldTransform.setOrigin(btVector3(0, -0.5, 0));
		floor.reset(new btRigidBody(info));
		world.addRigidBody(floor.get());
		make(p_count, BODIES_RESTING);
	}
	void make(int p_count) { make(p_count, BODIES_HEIGHT); }
	void make(int p_count, real_t p_height) {
		btVector3 inertia;
		box.calculateLocalInertia(1, inertia);
		bodies.reserve(p_count);
		states.reserve(p_count);
		for (int i = 0; i < p_count; i++) {
			Vector3 at = bodies_place(i, p_count);
			at.y = p_height;
			states.push_back(new btDefaultMotionState(btTransform(btQuaternion::getIdentity(), btVector3(at.x, at.y, at.z))));
			btRigidBody::btRigidBodyConstructionInfo info(1, states.back(), &box, inertia);
			bodies.push_back(new btRigidBody(info));
			bodies.back()->setSleepingThresholds(0.2, 0.2);
			world.addRigidBody(bodies.back());
		}
	}
	void free_bodies() {
		for (size_t i = 0; i < bodies.size(); i++) {
			world.removeRigidBody(bodies[i]);
			delete bodies[i];
			delete states[i];
		}
		bodies.clear();
		states.clear();
	}
	void step() { world.stepSimulation(BODIES_STEP, 0, 0); }
	int in_world() { return world.getNumCollisionObjects(); }
};

void bodies_quality(benchmark::State &p_state, int p_in_world, int p_count) {
	tandu_bench_quality(p_state, "bodies_in_world", p_in_world, 0.5);
	p_state.counters["bodies"] = p_count;
	p_state.SetItemsProcessed(p_state.iterations() * p_count);
}

void BM_BulletBodiesMake_Engine(benchmark::State &state) {
	const int n = int(state.range(0));
	int in_world = 0;
	for (auto _ : state) {
		state.PauseTiming();
		std::unique_ptr<EngineBodies> e(new EngineBodies);
		state.ResumeTiming();
		e->make(n, true);
		e->step();
		state.PauseTiming();
		in_world = e->in_world();
		e.reset();
		state.ResumeTiming();
	}
	bodies_quality(state, in_world, n);
}

void BM_BulletBodiesMake_Peer(benchmark::State &state) {
	const int n = int(state.range(0));
	int in_world = 0;
	for (auto _ : state) {
		state.PauseTiming();
		std::unique_ptr<PeerBodies> p(new PeerBodies);
		state.ResumeTiming();
		p->make(n);
		p->step();
		state.PauseTiming();
		in_world = p->in_world();
		p.reset();
		state.ResumeTiming();
	}
	bodies_quality(state, in_world, n);
}

template <bool PLACE_FIRST>
void BM_BulletBodiesFree_Engine(benchmark::State &state) {
	const int n = int(state.range(0));
	int in_world = 0;
	for (auto _ : state) {
		state.PauseTiming();
		std::unique_ptr<EngineBodies> e(new EngineBodies);
		e->make(n, PLACE_FIRST);
		e->step();
		in_world = e->in_world();
		state.ResumeTiming();
		e->free_bodies();
		state.PauseTiming();
		e.reset();
		state.ResumeTiming();
	}
	bodies_quality(state, in_world, n);
}

void BM_BulletBodiesFree_Peer(benchmark::State &state) {
	const int n = int(state.range(0));
	int in_world = 0;
	for (auto _ : state) {
		state.PauseTiming();
		std::unique_ptr<PeerBodies> p(new PeerBodies);
		p->make(n);
		p->step();
		in_world = p->in_world();
		state.ResumeTiming();
		p->free_bodies();
		state.PauseTiming();
		p.reset();
		state.ResumeTiming();
	}
	bodies_quality(state, in_world, n);
}

void BM_BulletBodiesFreeOnFloor_Engine(benchmark::State &state) {
	const int n = int(state.range(0));
	int in_world = 0;
	for (auto _ : state) {
		state.PauseTiming();
		std::unique_ptr<EngineBodies> e(new EngineBodies);
		e->make_on_floor(n);
		e->step();
		in_world = e->in_world();
		state.ResumeTiming();
		e->free_bodies();
		e->step();
		state.PauseTiming();
		e.reset();
		state.ResumeTiming();
	}
	bodies_quality(state, in_world, n);
}

void BM_BulletBodiesFreeOnFloor_Peer(benchmark::State &state) {
	const int n = int(state.range(0));
	int in_world = 0;
	for (auto _ : state) {
		state.PauseTiming();
		std::unique_ptr<PeerBodies> p(new PeerBodies);
		p->make_on_floor(n);
		p->step();
		in_world = p->in_world() - 1;
		state.ResumeTiming();
		p->free_bodies();
		p->step();
		state.PauseTiming();
		p.reset();
		state.ResumeTiming();
	}
	bodies_quality(state, in_world, n);
}

// The engine's frame counters, which the nodes read.
Engine &bodies_engine() {
	if (!Engine::get_singleton()) {
		memnew(Engine);
	}
	return *Engine::get_singleton();
}

template <bool PLACE_FIRST>
void BM_BulletBodiesSpawn(benchmark::State &state) {
	const int n = int(state.range(0));
	bench_ensure_core();
	bench_ensure_os(Size2(64, 64), false);
	bench_ensure_scene_types();
	tandu_test::CanvasRecordingServer *canvas = memnew(tandu_test::CanvasRecordingServer);
	BulletPhysicsServer *physics = memnew(BulletPhysicsServer);
	physics->init();
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	Engine &engine = bodies_engine();
	Ref<BoxShape> crate = memnew(BoxShape);
	crate->set_extents(Vector3(0.5, 0.5, 0.5));
	uint64_t frame = 0;
	int in_world = 0;
	for (auto _ : state) {
		Spatial *parent = memnew(Spatial);
		tree->get_root()->add_child(parent);
		std::vector<RigidBody *> bodies;
		bodies.reserve(n);
		for (int i = 0; i < n; i++) {
			RigidBody *body = memnew(RigidBody);
			CollisionShape *shape = memnew(CollisionShape);
			shape->set_shape(crate);
			body->add_child(shape);
			const Transform place(Basis(), bodies_place(i, n));
			if (PLACE_FIRST) {
				body->set_transform(place);
				parent->add_child(body);
			} else {
				parent->add_child(body);
				body->set_global_transform(place);
			}
			bodies.push_back(body);
		}
		// The frame that spawned them ends, and the space steps.
		frame++;
		EngineFrameStepper::set(engine, frame, frame, true);
		tree->iteration(BODIES_STEP);
		EngineFrameStepper::set(engine, frame, frame, false);
		physics->step(BODIES_STEP);
		state.PauseTiming();
		in_world = 0;
		for (RigidBody *body : bodies) {
			in_world += physics->body_get_space(body->get_rid()).is_valid() && body->get_global_transform().origin.y > BODIES_HEIGHT - 1;
		}
		memdelete(parent);
		MessageQueue::get_singleton()->flush();
		state.ResumeTiming();
	}
	bodies_quality(state, in_world, n);
	crate.unref();
	bench_finish_physics_tree(tree, physics, canvas);
	EngineFrameStepper::set(engine, 0, 0, false);
}

// RigidBody crates, each with its CollisionShape, added to a parent and
// placed, one physics frame and a step, then the parent freed with
// queue_delete and the frame that frees it run: against the same tree of
// plain Spatial nodes freed the same way (a floor: what the nodes
// themselves cost to free).
template <bool BODIES>
void BM_BulletBodiesFreeWithParent(benchmark::State &state) {
	const int n = int(state.range(0));
	bench_ensure_core();
	bench_ensure_os(Size2(64, 64), false);
	bench_ensure_scene_types();
	tandu_test::CanvasRecordingServer *canvas = memnew(tandu_test::CanvasRecordingServer);
	BulletPhysicsServer *physics = memnew(BulletPhysicsServer);
	physics->init();
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	Engine &engine = bodies_engine();
	Ref<BoxShape> crate = memnew(BoxShape);
	crate->set_extents(Vector3(0.5, 0.5, 0.5));
	uint64_t frame = 0;
	int in_world = 0;
	for (auto _ : state) {
		state.PauseTiming();
		Spatial *parent = memnew(Spatial);
		tree->get_root()->add_child(parent);
		for (int i = 0; i < n; i++) {
			Spatial *body = BODIES ? static_cast<Spatial *>(memnew(RigidBody)) : memnew(Spatial);
			Spatial *shape = BODIES ? static_cast<Spatial *>(memnew(CollisionShape)) : memnew(Spatial);
			if (BODIES) {
				static_cast<CollisionShape *>(shape)->set_shape(crate);
			}
			body->add_child(shape);
			parent->add_child(body);
			body->set_global_transform(Transform(Basis(), bodies_place(i, n)));
		}
		frame++;
		EngineFrameStepper::set(engine, frame, frame, true);
		tree->iteration(BODIES_STEP);
		EngineFrameStepper::set(engine, frame, frame, false);
		physics->step(BODIES_STEP);
		state.ResumeTiming();
		parent->queue_delete();
		tree->idle(BODIES_STEP);
		state.PauseTiming();
		in_world = physics->get_space(tree->get_root()->get_world()->get_space())->get_num_collision_objects();
		state.ResumeTiming();
	}
	tandu_bench_quality(state, "bodies_left", in_world, 0.5);
	state.counters["bodies"] = n;
	state.SetItemsProcessed(state.iterations() * n);
	crate.unref();
	bench_finish_physics_tree(tree, physics, canvas);
	EngineFrameStepper::set(engine, 0, 0, false);
}

} // namespace

#define BULLET_BODIES_COUNTS ->Arg(1000)->Arg(4000)->Arg(8000)->Iterations(BODIES_ITERATIONS)->Unit(benchmark::kMillisecond)

BENCHMARK(BM_BulletBodiesMake_Engine)->Name("bullet_bodies_make/engine") BULLET_BODIES_COUNTS;
BENCHMARK(BM_BulletBodiesMake_Peer)->Name("bullet_bodies_make/peer") BULLET_BODIES_COUNTS;
BENCHMARK(BM_BulletBodiesFree_Engine<true>)->Name("bullet_bodies_free/engine") BULLET_BODIES_COUNTS;
BENCHMARK(BM_BulletBodiesFree_Peer)->Name("bullet_bodies_free/peer") BULLET_BODIES_COUNTS;
BENCHMARK(BM_BulletBodiesFree_Engine<false>)->Name("bullet_bodies_free_soon_after_placing/engine") BULLET_BODIES_COUNTS;
BENCHMARK(BM_BulletBodiesFree_Peer)->Name("bullet_bodies_free_soon_after_placing/peer") BULLET_BODIES_COUNTS;
BENCHMARK(BM_BulletBodiesFreeOnFloor_Engine)->Name("bullet_bodies_free_on_floor/engine") BULLET_BODIES_COUNTS;
BENCHMARK(BM_BulletBodiesFreeOnFloor_Peer)->Name("bullet_bodies_free_on_floor/peer") BULLET_BODIES_COUNTS;
BENCHMARK(BM_BulletBodiesSpawn<false>)->Name("bullet_bodies_spawn_add_then_place/path_a") BULLET_BODIES_COUNTS;
BENCHMARK(BM_BulletBodiesSpawn<true>)->Name("bullet_bodies_spawn_add_then_place/path_b") BULLET_BODIES_COUNTS;
BENCHMARK(BM_BulletBodiesFreeWithParent<true>)->Name("bullet_bodies_free_with_parent/engine") BULLET_BODIES_COUNTS;
BENCHMARK(BM_BulletBodiesFreeWithParent<false>)->Name("bullet_bodies_free_with_parent/floor") BULLET_BODIES_COUNTS;
