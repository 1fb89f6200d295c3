#pragma once

// A scene tree on a real 2D physics server, stepped at fixed physics frames
// as the frame loop does, for the tests of the 2D physics nodes.

#include "core/engine.h"
#include "scene/2d/canvas_test_util.h"
#include "scene/2d/collision_shape_2d.h"
#include "scene/resources/circle_shape_2d.h"
#include "scene/resources/rectangle_shape_2d.h"
#include "servers/physics_2d/area_2d_sw.h"
#include "servers/physics_2d/body_2d_sw.h"
#include "servers/physics_2d/physics_2d_server_sw.h"
#include "support/engine_frame_stepper.h"

namespace tandu_test {

class PhysicsTreeTest : public SceneTest {
protected:
	// Tells the nodes whether they run inside a physics frame.
	Engine engine;
	Physics2DServerSW *physics = nullptr;
	CanvasRecordingServer *server = nullptr;
	SceneTree *tree = nullptr;
	uint64_t physics_frames = 0;

	Node *root() { return (Node *)tree->get_root(); }

	void SetUp() override {
		SceneTest::SetUp();
		server = memnew(CanvasRecordingServer);
		physics = memnew(Physics2DServerSW);
		physics->init();
		// Space defaults that do not depend on project settings.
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
		physics->end_sync();
		physics->step(p_delta);
		MessageQueue::get_singleton()->flush();
	}
	// Runs p_call as a node's physics processing would: inside the frame.
	template <class F>
	void in_physics_frame(F p_call) {
		EngineFrameStepper::set(engine, physics_frames, physics_frames, true);
		p_call();
		EngineFrameStepper::set(engine, physics_frames, physics_frames, false);
	}
	void steps(int p_count) {
		for (int i = 0; i < p_count; i++) {
			step();
		}
	}

	template <class T>
	T *add(Node *p_parent, const Vector2 &p_position = Vector2()) {
		T *node = memnew(T);
		node->set_position(p_position);
		p_parent->add_child(node);
		return node;
	}
	static CollisionShape2D *add_rect(Node *p_body, const Vector2 &p_extents, const Vector2 &p_offset = Vector2()) {
		Ref<RectangleShape2D> rect = memnew(RectangleShape2D);
		rect->set_extents(p_extents);
		CollisionShape2D *cs = memnew(CollisionShape2D);
		cs->set_shape(rect);
		cs->set_position(p_offset);
		p_body->add_child(cs);
		return cs;
	}
	static CollisionShape2D *add_circle(Node *p_body, real_t p_radius, const Vector2 &p_offset = Vector2()) {
		Ref<CircleShape2D> circle = memnew(CircleShape2D);
		circle->set_radius(p_radius);
		CollisionShape2D *cs = memnew(CollisionShape2D);
		cs->set_shape(circle);
		cs->set_position(p_offset);
		p_body->add_child(cs);
		return cs;
	}
};

} // namespace tandu_test
