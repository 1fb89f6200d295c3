// One character sliding through a field of boxes on a floor: the 3D
// kinematic body's move_and_slide (up to four slides, the body's motion
// tests on the built-in server) against Bullet's kinematic character
// controller taking the same step on the same scene (its ghost object's
// sweeps and recovery). Aim: within 2x. The character walks in a circle so
// that it keeps meeting the boxes; both report the steps that went short of the walk, held up by a box.
// Both take the same steps and print as their quality where the character
// ended and those steps.
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/engine.h"
#include "core/message_queue.h"
#include "scene/3d/collision_shape.h"
#include "scene/3d/kinematic_body.h"
#include "scene/3d/physics_body.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/box_shape.h"
#include "servers/physics/physics_server_sw.h"
#include "tests/support/canvas_recording_server.h"
#include "tests/support/engine_frame_stepper.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletDynamics/Character/btKinematicCharacterController.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr float SLIDE_DT = 1.0f / 60;
constexpr int SLIDE_FIELD = 8; // boxes a side
constexpr real_t SLIDE_SPACING = 4;
constexpr real_t SLIDE_SPEED = 6;

Engine &slide_engine() {
	if (!Engine::get_singleton()) {
		memnew(Engine);
	}
	return *Engine::get_singleton();
}

Vector3 slide_box_position(int p_x, int p_z) {
	return Vector3((p_x - SLIDE_FIELD / 2) * SLIDE_SPACING, 0.5f, (p_z - SLIDE_FIELD / 2) * SLIDE_SPACING);
}

// Walks a circle of radius 6 about the origin, one revolution in 6 s.
Vector3 slide_velocity(uint64_t p_step) {
	const real_t a = real_t(p_step) * SLIDE_DT;
	return Vector3(std::cos(a), 0, std::sin(a)) * SLIDE_SPEED;
}

// The timed steps, the same on both sides: one walk round the circle.
constexpr int SLIDE_STEPS = 377;

void slide_quality(benchmark::State &p_state, const Vector3 &p_at, int p_touching) {
	tandu_bench_quality(p_state, "final_x_m", p_at.x, 0.25);
	tandu_bench_quality(p_state, "final_z_m", p_at.z, 0.25);
	tandu_bench_quality(p_state, "touching_steps", p_touching, 0.1 * SLIDE_STEPS);
}

void BM_Physics3DSlide_Engine(benchmark::State &state) {
	bench_ensure_core();
	bench_ensure_os(Size2(64, 64), false);
	bench_ensure_scene_types();
	tandu_test::CanvasRecordingServer *canvas = memnew(tandu_test::CanvasRecordingServer);
	PhysicsServerSW *physics = memnew(PhysicsServerSW);
	physics->init();
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	Node *root = tree->get_root();

	StaticBody *floor = memnew(StaticBody);
	Ref<BoxShape> floor_shape = memnew(BoxShape);
	floor_shape->set_extents(Vector3(50, 1, 50));
	CollisionShape *floor_node = memnew(CollisionShape);
	floor_node->set_shape(floor_shape);
	floor->add_child(floor_node);
	floor->set_translation(Vector3(0, -1, 0));
	root->add_child(floor);
	Ref<BoxShape> block = memnew(BoxShape);
	block->set_extents(Vector3(0.5, 0.5, 0.5));
	for (int x = 0; x < SLIDE_FIELD; x++) {
		for (int z = 0; z < SLIDE_FIELD; z++) {
			StaticBody *b = memnew(StaticBody);
			CollisionShape *cs = memnew(CollisionShape);
			cs->set_shape(block);
			b->add_child(cs);
			b->set_translation(slide_box_position(x, z));
			root->add_child(b);
		}
	}
	KinematicBody *character = memnew(KinematicBody);
	Ref<BoxShape> body_shape = memnew(BoxShape);
	body_shape->set_extents(Vector3(0.4, 0.9, 0.4));
	CollisionShape *body_node = memnew(CollisionShape);
	body_node->set_shape(body_shape);
	character->add_child(body_node);
	character->set_translation(Vector3(6, 0.91, 0));
	root->add_child(character);
	Engine &engine = slide_engine();
	// One frame through the tree sets the physics step the slide reads;
	// then the bodies are in the broad phase and the query window is open.
	EngineFrameStepper::set(engine, 1, 1, true);
	tree->iteration(SLIDE_DT);
	EngineFrameStepper::set(engine, 1, 1, false);
	physics->step(SLIDE_DT);
	physics->flush_queries();

	uint64_t step = 0;
	int touching = 0;
	for (auto _ : state) {
		const Vector3 walk = slide_velocity(step) * SLIDE_DT;
		const Vector3 before = character->get_translation();
		EngineFrameStepper::set(engine, step, step, true);
		character->move_and_slide(slide_velocity(step) + Vector3(0, -9.8f, 0), Vector3(0, 1, 0));
		EngineFrameStepper::set(engine, step, step, false);
		const Vector3 moved = character->get_translation() - before;
		// A box in the way: the step went short of the walk.
		touching += Vector3(moved.x - walk.x, 0, moved.z - walk.z).length() > 1e-4f;
		step++;
	}
	state.counters["touching_steps"] = touching;
	slide_quality(state, character->get_translation(), touching);

	bench_finish_physics_tree(tree, physics, canvas);
	EngineFrameStepper::set(engine, 0, 0, false);
}

void BM_Physics3DSlide_Bullet(benchmark::State &state) {
	btDefaultCollisionConfiguration configuration;
	btCollisionDispatcher dispatcher(&configuration);
	btDbvtBroadphase broadphase;
	btGhostPairCallback ghost_pairs;
	broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghost_pairs);
	btSequentialImpulseConstraintSolver solver;
	btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
	world.setGravity(btVector3(0, -9.8f, 0));

	std::vector<std::unique_ptr<btCollisionShape>> shapes;
	std::vector<std::unique_ptr<btCollisionObject>> objects;
	auto add_static = [&](btCollisionShape *p_shape, const Vector3 &p_origin) {
		objects.emplace_back(new btCollisionObject);
		btTransform t;
		t.setIdentity();
		t.setOrigin(btVector3(p_origin.x, p_origin.y, p_origin.z));
		objects.back()->setWorldTransform(t);
		objects.back()->setCollisionShape(p_shape);
		world.addCollisionObject(objects.back().get(), btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
	};
	shapes.emplace_back(new btBoxShape(btVector3(50, 1, 50)));
	add_static(shapes.back().get(), Vector3(0, -1, 0));
	shapes.emplace_back(new btBoxShape(btVector3(0.5, 0.5, 0.5)));
	for (int x = 0; x < SLIDE_FIELD; x++) {
		for (int z = 0; z < SLIDE_FIELD; z++) {
			add_static(shapes.back().get(), slide_box_position(x, z));
		}
	}
	btBoxShape body_shape(btVector3(0.4, 0.9, 0.4));
	btPairCachingGhostObject ghost;
	btTransform start;
	start.setIdentity();
	start.setOrigin(btVector3(6, 0.91, 0));
	ghost.setWorldTransform(start);
	ghost.setCollisionShape(&body_shape);
	ghost.setCollisionFlags(btCollisionObject::CF_CHARACTER_OBJECT);
	world.addCollisionObject(&ghost, btBroadphaseProxy::CharacterFilter, btBroadphaseProxy::StaticFilter | btBroadphaseProxy::DefaultFilter);
	btKinematicCharacterController controller(&ghost, &body_shape, 0.35f, btVector3(0, 1, 0));
	controller.setGravity(btVector3(0, -9.8f, 0));
	world.updateAabbs();
	world.computeOverlappingPairs();

	uint64_t step = 0;
	int touching = 0;
	for (auto _ : state) {
		const Vector3 v = slide_velocity(step) * SLIDE_DT;
		controller.setWalkDirection(btVector3(v.x, v.y, v.z));
		const btVector3 before = ghost.getWorldTransform().getOrigin();
		controller.updateAction(&world, SLIDE_DT);
		world.updateAabbs();
		world.computeOverlappingPairs();
		const btVector3 moved = ghost.getWorldTransform().getOrigin() - before;
		touching += (moved - btVector3(v.x, moved.y(), v.z)).length() > 1e-4f;
		step++;
	}
	state.counters["touching_steps"] = touching;
	const btVector3 &at = ghost.getWorldTransform().getOrigin();
	slide_quality(state, Vector3(at.x(), at.y(), at.z()), touching);
	world.removeCollisionObject(&ghost);
	for (auto &o : objects) {
		world.removeCollisionObject(o.get());
	}
}

} // namespace

BENCHMARK(BM_Physics3DSlide_Engine)->Name("physics_3d_move_and_slide_character/engine")->Iterations(SLIDE_STEPS);
BENCHMARK(BM_Physics3DSlide_Bullet)->Name("physics_3d_move_and_slide_character/peer")->Iterations(SLIDE_STEPS);
