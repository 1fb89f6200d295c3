#pragma once

#include "bench_engine.h"

#include "core/engine.h"
#include "core/message_queue.h"
#include "scene/main/scene_tree.h"
#include "scene/resources/packed_scene.h"
#include "servers/physics_2d_server.h"
#include "servers/physics_server.h"
#include "tests/support/canvas_recording_server.h"
#include "tests/support/engine_frame_stepper.h"

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>
#include <btBulletDynamicsCommon.h>

#include <vector>

// What the benchmarks of many bodies at once (made, placed, freed: a level
// spawned, a pool emptied, a level torn down) share: the boxes' grid, the
// frame loop around a physics server and a tree of the benchmark's own, and
// the peers making and destroying the same boxes.

constexpr float BODIES_DT = 1.0f / 60;
// Boxes on a grid this many a row, this far apart: none touches another.
constexpr int BODIES_COLUMNS = 100;
constexpr real_t BODIES_SPACING_2D = 20; // px, boxes of 16 px
constexpr real_t BODIES_HALF_2D = 8;
// Box2D's units: 32 px a metre, as the 2D step benchmarks give it.
constexpr float BODIES_PX = 32;
constexpr real_t BODIES_SPACING_3D = 1.5; // m, boxes of 1 m
constexpr real_t BODIES_HALF_3D = 0.5;

inline Vector2 bodies_position_2d(int p_index) {
	return Vector2((p_index % BODIES_COLUMNS) * BODIES_SPACING_2D, -(p_index / BODIES_COLUMNS) * BODIES_SPACING_2D);
}

inline Vector3 bodies_position_3d(int p_index) {
	return Vector3((p_index % BODIES_COLUMNS) * BODIES_SPACING_3D, 10 + (p_index / BODIES_COLUMNS) * BODIES_SPACING_3D, 0);
}

inline Engine &bodies_engine() {
	if (!Engine::get_singleton()) {
		memnew(Engine);
	}
	return *Engine::get_singleton();
}

// Only the 2D server marks the end of its sync window.
inline void bodies_end_sync(Physics2DServer *p_server) { p_server->end_sync(); }
inline void bodies_end_sync(PhysicsServer *) {}

// The frame loop, in the platform's order, around a physics server and (with
// p_with_tree) a scene tree of the benchmark's own.
template <class Server>
struct BodiesFrame {
	tandu_test::CanvasRecordingServer *canvas = nullptr;
	Server *physics = nullptr;
	SceneTree *tree = nullptr;
	uint64_t frames = 0;

	explicit BodiesFrame(bool p_with_tree) {
		bench_ensure_core();
		bench_ensure_os(Size2(64, 64), false);
		bench_ensure_scene_types();
		canvas = memnew(tandu_test::CanvasRecordingServer);
		physics = memnew(Server);
		physics->init();
		if (p_with_tree) {
			tree = memnew(SceneTree);
			tree->init();
		}
	}
	~BodiesFrame() {
		bench_finish_physics_tree(tree, physics, canvas);
		EngineFrameStepper::set(bodies_engine(), 0, 0, false);
	}
	BodiesFrame(const BodiesFrame &) = delete;
	BodiesFrame &operator=(const BodiesFrame &) = delete;

	void step() {
		physics->sync();
		physics->flush_queries();
		frames++;
		if (tree) {
			EngineFrameStepper::set(bodies_engine(), frames, frames, true);
			tree->iteration(BODIES_DT);
			EngineFrameStepper::set(bodies_engine(), frames, frames, false);
		}
		bodies_end_sync(physics);
		physics->step(BODIES_DT);
		MessageQueue::get_singleton()->flush();
	}
	// Makes p_scene the current scene (or none) at the frame that follows.
	void change_to(const Ref<PackedScene> &p_scene) {
		tree->change_scene_to(p_scene);
		step();
	}
	Node *level() { return tree->get_current_scene(); }
};

// Box2D's world with the same boxes: dynamic, one box fixture, placed.
struct Box2DBodies {
	b2World world{ b2Vec2(0, -9.8f) };
	b2PolygonShape box;
	std::vector<b2Body *> bodies;

	Box2DBodies() { box.SetAsBox(BODIES_HALF_2D / BODIES_PX, BODIES_HALF_2D / BODIES_PX); }
	void make(int p_count) {
		for (int i = 0; i < p_count; i++) {
			b2BodyDef def;
			def.type = b2_dynamicBody;
			const Vector2 at = bodies_position_2d(i);
			def.position.Set(at.x / BODIES_PX, at.y / BODIES_PX);
			b2Body *body = world.CreateBody(&def);
			body->CreateFixture(&box, 1);
			bodies.push_back(body);
		}
	}
	void step() { world.Step(BODIES_DT, 8, 3); }
	void free_all() {
		for (b2Body *body : bodies) {
			world.DestroyBody(body);
		}
		bodies.clear();
	}
};

// Bullet's dynamics world with the same boxes: a box shape shared, a motion
// state each, mass 1, added to the world.
struct BulletBodies {
	btDefaultCollisionConfiguration configuration;
	btCollisionDispatcher dispatcher{ &configuration };
	btDbvtBroadphase broadphase;
	btSequentialImpulseConstraintSolver solver;
	btDiscreteDynamicsWorld world{ &dispatcher, &broadphase, &solver, &configuration };
	btBoxShape box{ btVector3(BODIES_HALF_3D, BODIES_HALF_3D, BODIES_HALF_3D) };
	std::vector<btRigidBody *> bodies;
	std::vector<btDefaultMotionState *> states;

	~BulletBodies() { free_all(); }
	void make(int p_count) {
		btVector3 inertia;
		box.calculateLocalInertia(1, inertia);
		for (int i = 0; i < p_count; i++) {
			const Vector3 at = bodies_position_3d(i);
			btDefaultMotionState *state = new btDefaultMotionState(btTransform(btQuaternion::getIdentity(), btVector3(at.x, at.y, at.z)));
			btRigidBody *body = new btRigidBody(btRigidBody::btRigidBodyConstructionInfo(1, state, &box, inertia));
			world.addRigidBody(body);
			bodies.push_back(body);
			states.push_back(state);
		}
	}
	void step() { world.stepSimulation(BODIES_DT, 0); }
	void free_all() {
		for (size_t i = 0; i < bodies.size(); i++) {
			world.removeRigidBody(bodies[i]);
			delete bodies[i];
			delete states[i];
		}
		bodies.clear();
		states.clear();
	}
};
