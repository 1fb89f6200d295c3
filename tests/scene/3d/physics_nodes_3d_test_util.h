#pragma once

// A scene tree on the built-in 3D physics server, stepped at fixed physics
// frames as the frame loop does, for the tests of the 3D physics nodes.

#include "core/engine.h"
#include "scene/2d/canvas_test_util.h"
#include "scene/3d/collision_shape.h"
#include "scene/resources/box_shape.h"
#include "scene/resources/sphere_shape.h"
#include "servers/physics/physics_server_sw.h"
#include "support/engine_frame_stepper.h"

namespace tandu_test {

class PhysicsTree3DTest : public SceneTest {
protected:
	// Tells the nodes whether they run inside a physics frame.
	Engine engine;
	PhysicsServer *physics = nullptr;
	CanvasRecordingServer *server = nullptr;
	SceneTree *tree = nullptr;
	uint64_t physics_frames = 0;

	Node *root() { return (Node *)tree->get_root(); }

	// The server the tree steps: the built-in one unless a test picks another.
	virtual PhysicsServer *make_physics_server() { return memnew(PhysicsServerSW); }

	void SetUp() override {
		SceneTest::SetUp();
		server = memnew(CanvasRecordingServer);
		physics = make_physics_server();
		physics->init();
		tree = memnew(SceneTree);
		tree->init();
		MessageQueue::get_singleton()->flush();
		trace().clear();
	}
	void TearDown() override {
		MessageQueue::get_singleton()->flush();
		tree->finish();
		memdelete(tree);
		MessageQueue::get_singleton()->flush();
		physics->finish();
		memdelete(physics);
		memdelete(server);
		SceneTest::TearDown();
	}

	// One physics frame of p_delta seconds, in the frame loop's order.
	void step(float p_delta = 1.0 / 60) {
		physics->sync();
		physics->flush_queries();
		physics_frames++;
		EngineFrameStepper::set(engine, physics_frames, physics_frames, true);
		tree->iteration(p_delta);
		EngineFrameStepper::set(engine, physics_frames, physics_frames, false);
		MessageQueue::get_singleton()->flush();
		physics->step(p_delta);
		MessageQueue::get_singleton()->flush();
	}
	void steps(int p_count) {
		for (int i = 0; i < p_count; i++) {
			step();
		}
	}
	// Runs p_call as a node's physics processing would: inside the frame,
	// after the flush, where the space may be queried.
	template <class F>
	void in_physics_frame(F p_call) {
		physics->sync();
		physics->flush_queries();
		EngineFrameStepper::set(engine, physics_frames, physics_frames, true);
		p_call();
		EngineFrameStepper::set(engine, physics_frames, physics_frames, false);
	}

	template <class T>
	T *add(Node *p_parent, const char *p_name, const Vector3 &p_position = Vector3()) {
		T *node = memnew(T);
		node->set_name(p_name);
		node->set_translation(p_position);
		p_parent->add_child(node);
		return node;
	}
	static CollisionShape *add_box(Node *p_body, const Vector3 &p_extents, const Vector3 &p_offset = Vector3()) {
		Ref<BoxShape> box = memnew(BoxShape);
		box->set_extents(p_extents);
		CollisionShape *cs = memnew(CollisionShape);
		cs->set_shape(box);
		cs->set_translation(p_offset);
		p_body->add_child(cs);
		return cs;
	}
	static CollisionShape *add_sphere(Node *p_body, real_t p_radius, const Vector3 &p_offset = Vector3()) {
		Ref<SphereShape> sphere = memnew(SphereShape);
		sphere->set_radius(p_radius);
		CollisionShape *cs = memnew(CollisionShape);
		cs->set_shape(sphere);
		cs->set_translation(p_offset);
		p_body->add_child(cs);
		return cs;
	}
};

} // namespace tandu_test
