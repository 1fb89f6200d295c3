#include "scene/2d/canvas_test_util.h"

#include "core/os/input_event.h"
#include "scene/2d/area_2d.h"
#include "scene/3d/camera.h"
#include "scene/3d/area.h"
#include "servers/physics_2d_server.h"
#include "support/recording_physics_2d_server.h"
#include "servers/physics_server.h"
#include "support/recording_physics_server.h"

#include <map>

namespace viewport_picking_test {

using namespace tandu_test;

// A 2D space whose objects are rectangles on canvases, chosen by the test.
class PickSpace2D : public tandu_test::EmptyPhysics2DDirectSpaceState {
	TDCLASS(PickSpace2D, tandu_test::EmptyPhysics2DDirectSpaceState);

public:
	struct Shape {
		// Instance id of the canvas layer the rectangle lies on, or 0 for an object placed
		// directly under the root viewport.
		ObjectID canvas;
		Rect2 rect;
		ObjectID object;
		int shape;
	};
	// Searched from front to back, so this order is also the order of the results. Steps edit it
	// while the test runs.
	std::vector<Shape> shapes;

	// A rectangle counts when both the canvas id and the point match. The exclusion set, mask and
	// body or area flags are ignored, and at most p_result_max results are written.
	int intersect_point_on_canvas(const Vector2 &p_point, ObjectID p_canvas_instance_id, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas, bool p_pick_point) override {
		int count = 0;
		for (const Shape &s : shapes) {
			if (s.canvas == p_canvas_instance_id && s.rect.has_point(p_point) && count < p_result_max) {
				r_results[count].collider_id = s.object;
				// This is null once the object has been freed, while collider_id still carries the
				// old id, so a caller can meet a result without a live object.
				r_results[count].collider = ObjectDB::get_instance(s.object);
				r_results[count].shape = s.shape;
				count++;
			}
		}
		return count;
	}
};

class PickServer2D : public tandu_test::LoggingPhysics2DServer {
	TDCLASS(PickServer2D, tandu_test::LoggingPhysics2DServer);

public:
	PickSpace2D space;

	void init() override {}
	void step(float p_step) override {}
	void sync() override {}
	void flush_queries() override {}
	void end_sync() override {}
	void finish() override {}
	int get_process_info(ProcessInfo p_info) override { return 0; }
	// Hands out the one member space for any RID, so a test sets the answers through it without
	// knowing the world's real space. The pointer is good for as long as the server lives.
	Physics2DDirectSpaceState *space_get_direct_state(RID p_space) override { return &space; }
};

// A 3D space whose every ray hits the object the test chose, or nothing.
class PickSpace3D : public PhysicsDirectSpaceState {
	TDCLASS(PickSpace3D, PhysicsDirectSpaceState);

public:
	// Instance id of the object that rays meet; 0 makes them miss.
	ObjectID hit = 0;
	// Counts misses too, since it goes up before the hit is looked at.
	int rays = 0;

	bool intersect_ray(const Vector3 &p_from, const Vector3 &p_to, RayResult &r_result, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas, bool p_pick_ray) override {
		rays++;
		if (!hit) {
			return false;
		}
		r_result.collider_id = hit;
		r_result.collider = ObjectDB::get_instance(hit);
		// Deliberately not the zero vector: the tracer marks zero positions, and that is how a
		// ray's hit is told from an event delivered through a capture.
		r_result.position = Vector3(1, 2, 3);
		r_result.normal = Vector3(0, 0, 1);
		r_result.shape = 4;
		return true;
	}
};

class PickServer3D : public tandu_test::LoggingPhysicsServer {
	TDCLASS(PickServer3D, tandu_test::LoggingPhysicsServer);

public:
	PickSpace3D space;

	void init() override {}
	void step(float p_step) override {}
	void sync() override {}
	void flush_queries() override {}
	void finish() override {}
	int get_process_info(ProcessInfo p_info) override { return 0; }
	PhysicsDirectSpaceState *space_get_direct_state(RID p_space) override { return &space; }
};

std::string pick_event_label(const Ref<InputEvent> &p_event) {
	if (const InputEventMouseMotion *mm = Object::cast_to<InputEventMouseMotion>(p_event.ptr())) {
		// Device -2 marks a motion that no step queued: it shows up when an object moves under a
		// resting pointer. Motions from pick_motion get no device set and read as "motion".
		return mm->get_device() == -2 ? "still" : "motion";
	}
	if (const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(p_event.ptr())) {
		return mb->is_pressed() ? "press" : "release";
	}
	if (Object::cast_to<InputEventScreenTouch>(p_event.ptr())) {
		return "touch";
	}
	return "other";
}

// Traces picking as "<object>:<event>:<shape>" in 2D, "<object>:<event>" or
// "<object>:<event>:zero" (the capture's zero position) in 3D, and
// "<object>:mouse_entered" / "<object>:mouse_exited".
class PickTracer : public Object {
	TDCLASS(PickTracer, Object);

public:
	// The name is bound at connect time and arrives after the signal's own arguments, which is why
	// it is the last parameter here and in on_input_3d.
	void on_input_2d(Object *p_viewport, const Ref<InputEvent> &p_event, int p_shape, const String &p_name) {
		trace().push_back(utf8(p_name) + ":" + pick_event_label(p_event) + ":" + std::to_string(p_shape));
	}
	void on_input_3d(Node *p_camera, const Ref<InputEvent> &p_event, const Vector3 &p_pos, const Vector3 &p_normal, int p_shape, const String &p_name) {
		trace().push_back(utf8(p_name) + ":" + pick_event_label(p_event) + (p_pos == Vector3() ? ":zero" : ""));
	}
	void on_hover(const String &p_name, const String &p_what) {
		trace().push_back(utf8(p_name) + ":" + utf8(p_what));
	}
	static void _bind_methods() {
		ClassDB::bind_method("on_input_2d", &PickTracer::on_input_2d);
		ClassDB::bind_method("on_input_3d", &PickTracer::on_input_3d);
		ClassDB::bind_method("on_hover", &PickTracer::on_hover);
	}
};

void ensure_picking_types() {
	// The static flag outlives the fixture, so the class is registered once per process however
	// many tests run.
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<PickTracer>();
		registered = true;
	}
}

Ref<InputEvent> pick_motion(const Vector2 &p_at) {
	Ref<InputEventMouseMotion> mm;
	mm.instance();
	mm->set_position(p_at);
	mm->set_global_position(p_at);
	return mm;
}

// The device tells a real button from one made out of a touch; passing DEVICE_ID_TOUCH_MOUSE gives
// the latter.
Ref<InputEvent> pick_button(const Vector2 &p_at, bool p_pressed, int p_device = 0) {
	Ref<InputEventMouseButton> mb;
	mb.instance();
	mb->set_position(p_at);
	mb->set_global_position(p_at);
	mb->set_button_index(1);
	mb->set_pressed(p_pressed);
	mb->set_device(p_device);
	return mb;
}

Ref<InputEvent> pick_touch(const Vector2 &p_at) {
	Ref<InputEventScreenTouch> st;
	st.instance();
	st->set_position(p_at);
	st->set_pressed(true);
	return st;
}

class ViewportPickingTest : public CanvasTreeTest {
protected:
	PickTracer *tracer = nullptr;

	void SetUp() override {
		CanvasTreeTest::SetUp();
		ensure_picking_types();
		// A plain Object and no node, so the tree does not free it; TearDown has to.
		tracer = memnew(PickTracer);
		root()->set_physics_object_picking(true);
	}
	void TearDown() override {
		memdelete(tracer);
		CanvasTreeTest::TearDown();
	}

	// Both signals share one handler; the second bound string tells it which of them fired.
	void hover_signals(Object *p_object, const char *p_name) {
		p_object->connect("mouse_entered", tracer, "on_hover", Node::make_binds(String(p_name), String("mouse_entered")));
		p_object->connect("mouse_exited", tracer, "on_hover", Node::make_binds(String(p_name), String("mouse_exited")));
	}

	CollisionObject2D *make_2d(const char *p_name) {
		CollisionObject2D *o = memnew(Area2D);
		o->set_name(p_name);
		o->connect("input_event", tracer, "on_input_2d", Node::make_binds(String(p_name)));
		hover_signals(o, p_name);
		root()->add_child(o);
		return o;
	}

	CollisionObject *make_3d(const char *p_name) {
		CollisionObject *o = memnew(Area);
		o->set_name(p_name);
		o->connect("input_event", tracer, "on_input_3d", Node::make_binds(String(p_name)));
		hover_signals(o, p_name);
		root()->add_child(o);
		return o;
	}

	// Queues the events as the unhandled-input pass does, then runs one
	// physics step, and returns what the objects heard.
	std::vector<std::string> pick(const std::vector<Ref<InputEvent>> &p_events) {
		for (const Ref<InputEvent> &e : p_events) {
			root()->unhandled_input(e);
		}
		// Clearing after the queueing leaves only the lines that come from the tree's iteration.
		trace().clear();
		tree->iteration(1.0 / 60);
		// Copied before the trace is cleared, so a pick made inside a step's setup leaves no lines
		// behind for the step itself.
		std::vector<std::string> t = trace();
		trace().clear();
		return t;
	}
};

// One row of a table. An empty before is skipped, and an empty events list still runs a physics
// step, which is how a resting pointer is tested.
struct PickStep {
	const char *what;
	std::function<void()> before;
	std::vector<Ref<InputEvent>> events;
	std::vector<std::string> expected;
};

TEST_F(ViewportPickingTest, ObjectsOnEveryCanvasHearThePointer) {
	PickServer2D physics;
	CanvasLayer *layer = memnew(CanvasLayer);
	// The offset keeps the two canvases apart: viewport point (1050, 50) is (50, 50) on the layer
	// and hits B, yet lies outside A's rectangle on the root canvas.
	layer->set_offset(Vector2(1000, 0));
	root()->add_child(layer);
	const ObjectID layer_id = layer->get_instance_id();
	CollisionObject2D *a = make_2d("A");
	CollisionObject2D *b = make_2d("B");
	CollisionObject2D *c = make_2d("C");
	// Taken while the object lives, because the shapes go on holding this id after a step deletes
	// it. That step moves the pointer to (500, 500), where no rectangle matches, so the hover left
	// on the freed object must end without a line.
	const ObjectID c_id = c->get_instance_id();
	// A reference to the server's own list, so what a step's lambda changes is what the next query
	// sees. Index 1 is B's rectangle.
	auto &shapes = physics.space.shapes;
	shapes = {
		{ 0, Rect2(0, 0, 100, 100), a->get_instance_id(), 0 },
		{ layer_id, Rect2(0, 0, 100, 100), b->get_instance_id(), 1 },
	};
	// In 2D an object hears mouse_entered before the event itself, and the object left behind
	// hears mouse_exited last. Moving from A to B therefore gives B's enter, B's motion and then
	// A's exit.
	const PickStep steps[] = {
		{ "a motion enters and reaches the object", nullptr, { pick_motion(Vector2(50, 50)) }, { "A:mouse_entered", "A:motion:0" } },
		{ "a still pointer re-picks without telling", nullptr, {}, {} },
		{ "a layer's canvas is searched in its own space", nullptr, { pick_motion(Vector2(1050, 50)) }, { "B:mouse_entered", "B:motion:1", "A:mouse_exited" } },
		{ "an object moving away from a still pointer exits", [&] { shapes[1].rect = Rect2(500, 500, 10, 10); }, {}, { "B:mouse_exited" } },
		{ "a touch is delivered without hover", nullptr, { pick_touch(Vector2(50, 50)) }, { "A:touch:0" } },
		{ "a touch-made release hovers and clears the pointer", nullptr, { pick_button(Vector2(50, 50), false, InputEvent::DEVICE_ID_TOUCH_MOUSE) }, { "A:mouse_entered", "A:release:0" } },
		{ "without a pointer nothing is re-picked", nullptr, {}, {} },
		{ "one object on two canvases enters once and hears twice", [&] {
			 // With both rectangles the point (1050, 50) meets C once on the root canvas and once
			 // on the layer, giving two motions but one enter. B no longer answers, as an earlier
			 // step moved its rectangle away.
			 shapes.push_back({ 0, Rect2(1000, 0, 100, 100), c_id, 0 });
			 shapes.push_back({ layer_id, Rect2(0, 0, 100, 100), c_id, 0 });
		 },
				{ pick_motion(Vector2(1050, 50)) }, { "C:mouse_entered", "C:motion:0", "C:motion:0", "A:mouse_exited" } },
		{ "a freed object is skipped", [&] { memdelete(c); }, { pick_motion(Vector2(500, 500)) }, {} },
		{ "switching picking off drops the queue", [&] {
			 // Queued over A before picking is switched off and on again. Had the event survived,
			 // A would be entered and hear a motion.
			 root()->unhandled_input(pick_motion(Vector2(50, 50)));
			 root()->set_physics_object_picking(false);
			 root()->set_physics_object_picking(true);
		 },
				{}, {} },
	};
	for (const PickStep &s : steps) {
		if (s.before) {
			s.before();
		}
		EXPECT_EQ(pick(s.events), s.expected) << s.what;
	}
}

TEST_F(ViewportPickingTest, RaysFromTheCameraPickAndCapture) {
	PickServer3D physics;
	Camera *camera = memnew(Camera);
	root()->add_child(camera);
	CollisionObject *p = make_3d("P");
	CollisionObject *q = make_3d("Q");
	// Only Q captures. A press on it therefore keeps later events going to Q, even after the ray
	// has begun to hit P.
	q->set_capture_input_on_drag(true);
	const ObjectID p_id = p->get_instance_id();
	const ObjectID q_id = q->get_instance_id();
	PickSpace3D &space = physics.space;
	// Set in the first step's setup rather than here, so the difference covers that step alone.
	int rays_before = 0;
	// In 3D the order differs from 2D: the event comes first, then the exit of the old object,
	// then the enter of the new one. With Q hovered and the ray on P, a motion gives P's motion,
	// Q's exit and P's enter. While Q holds the capture, its lines end in ":zero" because no ray
	// supplied a position.
	const PickStep steps[] = {
		{ "two motions at one place cast one ray", [&] { space.hit = p_id; rays_before = space.rays; }, { pick_motion(Vector2(10, 10)), pick_motion(Vector2(10, 10)) }, { "P:motion", "P:mouse_entered", "P:motion" } },
		{ "a still pointer over a still object is dropped", nullptr, {}, {} },
		{ "a moved object hears the still pointer", [&] { p->set_translation(Vector3(0, 0, -1)); }, {}, { "P:still" } },
		{ "a miss exits", [&] { space.hit = 0; }, { pick_motion(Vector2(20, 20)) }, { "P:mouse_exited" } },
		{ "a miss is not repeated at its position", nullptr, { pick_motion(Vector2(30, 30)), pick_motion(Vector2(30, 30)) }, {} },
		{ "a left press captures", [&] { space.hit = q_id; }, { pick_button(Vector2(40, 40), true) }, { "Q:press", "Q:mouse_entered" } },
		{ "the capture takes motion over another object", [&] { space.hit = p_id; }, { pick_motion(Vector2(50, 50)) }, { "Q:motion:zero" } },
		{ "the release ends it", nullptr, { pick_button(Vector2(50, 50), false) }, { "Q:release:zero" } },
		{ "picking goes on after it", nullptr, { pick_motion(Vector2(60, 60)) }, { "P:motion", "Q:mouse_exited", "P:mouse_entered" } },
		{ "a capture without a camera is dropped", [&] {
			 // Starts a new capture inside the setup; its lines are thrown away by the inner pick.
			 // It also moves the hover from P to Q, which is why Q's exit appears once the camera
			 // is back.
			 space.hit = q_id;
			 pick({ pick_button(Vector2(70, 70), true) });
			 camera->clear_current();
		 },
				{ pick_motion(Vector2(80, 80)) }, {} },
		{ "with a camera again the ray decides", [&] { camera->make_current(); space.hit = p_id; }, { pick_motion(Vector2(90, 90)) }, { "P:motion", "Q:mouse_exited", "P:mouse_entered" } },
		{ "a touch goes by the ray and leaves the hover alone", [&] {
			 // A touch-made release lifts the pointer, so no made-up motion
			 // re-picks under it.
			 pick({ pick_button(Vector2(90, 90), false, InputEvent::DEVICE_ID_TOUCH_MOUSE) });
			 // Changed only after the inner pick, so the release still hits P and the hover stays
			 // there. The touch then reaches Q without an enter or exit.
			 space.hit = q_id;
		 },
				{ pick_touch(Vector2(95, 95)) }, { "Q:touch" } },
		{ "the next pointer move ends the hover that stayed", nullptr, { pick_motion(Vector2(97, 97)) }, { "Q:motion", "P:mouse_exited", "Q:mouse_entered" } },
	};
	for (const PickStep &s : steps) {
		if (s.before) {
			s.before();
		}
		EXPECT_EQ(pick(s.events), s.expected) << s.what;
		// Compares addresses, which works because the loop variable is a reference into the table.
		// Two motions at (10, 10) must cost a single ray, the second reusing the first one's
		// result.
		if (&s == &steps[0]) {
			EXPECT_EQ(space.rays - rays_before, 1);
		}
	}
}

} // namespace viewport_picking_test
