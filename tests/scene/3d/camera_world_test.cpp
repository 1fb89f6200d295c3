/*
 * Tests how cameras, listeners and visibility notifiers behave as they enter, leave and change
 * viewports and worlds. The helper nodes and the signal receiver append short strings to one
 * shared trace, and a test takes and empties it after each action, so the order of events is
 * checked along with the events themselves. Calls to the servers are recorded separately and
 * either counted or compared as lists. Visibility changes through movement appear only after a
 * world update, which needs pending moves flushed first and a frame number it has not just
 * handled.
 */
#include "scene/2d/canvas_test_util.h"

#include "core/checked_rid_owner.h"
#include "core/math/octree.h"
#include "core/math/random_pcg.h"
#include "scene/3d/camera.h"
#include "scene/3d/listener.h"
#include "scene/3d/visibility_notifier.h"
#include "scene/resources/environment.h"
#include "scene/resources/world.h"
#include "servers/physics_server.h"
#include "support/recording_physics_server.h"

#include <cmath>
#include <functional>

namespace camera_world_test {

using namespace tandu_test;

// Turns the four notifications under test into trace labels. Anything else gives null, which the
// callers take as a sign to record nothing.
const char *world_notification_label(int p_what) {
	switch (p_what) {
		case Camera::NOTIFICATION_BECAME_CURRENT:
			return "CURRENT";
		case Camera::NOTIFICATION_LOST_CURRENT:
			return "LOST";
		case Spatial::NOTIFICATION_ENTER_WORLD:
			return "ENTER_WORLD";
		case Spatial::NOTIFICATION_EXIT_WORLD:
			return "EXIT_WORLD";
	}
	return nullptr;
}

// A camera that writes down its own changes as name and label, such as "C1:CURRENT". The name must
// be set before the camera enters the tree, or the first entries carry another one.
class TraceCamera : public Camera {
	TDCLASS(TraceCamera, Camera);

public:
	void _notification(int p_what) {
		if (const char *l = world_notification_label(p_what)) {
			trace().push_back(utf8(String(get_name())) + ":" + l);
		}
	}
};

// The same for a plain spatial, which shows how world changes reach a node that is not a camera.
class TraceSpatial : public Spatial {
	TDCLASS(TraceSpatial, Spatial);

public:
	void _notification(int p_what) {
		if (const char *l = world_notification_label(p_what)) {
			trace().push_back(utf8(String(get_name())) + ":" + l);
		}
	}
};

// Traces the signals of visibility notifiers as "<notifier>:<what>[:<camera>]".
class VisibilityTracer : public Object {
	TDCLASS(VisibilityTracer, Object);

public:
	// The camera comes from the signal; the other two arguments are bound when the connection is
	// made in make_notifier.
	void on_camera(Object *p_camera, const String &p_notifier, const String &p_what) {
		Node *n = Object::cast_to<Node>(p_camera);
		// An object that is not a node is written as "?", so a wrong argument shows up in the
		// trace instead of being dereferenced.
		trace().push_back(utf8(p_notifier) + ":" + utf8(p_what) + ":" + (n ? utf8(String(n->get_name())) : std::string("?")));
	}
	void on_screen(const String &p_notifier, const String &p_what) {
		trace().push_back(utf8(p_notifier) + ":" + utf8(p_what));
	}
	static void _bind_methods() {
		// Connections are made by method name, so the receivers have to be registered under these
		// exact strings.
		ClassDB::bind_method("on_camera", &VisibilityTracer::on_camera);
		ClassDB::bind_method("on_screen", &VisibilityTracer::on_screen);
	}
};

// Runs a test's action once, from a signal with or without its argument.
class ActionHook : public Object {
	TDCLASS(ActionHook, Object);

public:
	std::function<void()> action;

	void run() {
		// The action is moved to a local and the member emptied before the call. If the action
		// sets off the same signal again, the nested run finds nothing to do, and the function
		// being executed stays alive.
		std::function<void()> a = action;
		action = nullptr;
		if (a) {
			a();
		}
	}
	// For signals that pass one argument, such as node_removed; the argument itself is not needed.
	void run_with(const Variant &) { run(); }
	static void _bind_methods() {
		ClassDB::bind_method("run", &ActionHook::run);
		ClassDB::bind_method("run_with", &ActionHook::run_with);
	}
};

// Records what a world asks of the 3D physics server.
class WorldPhysicsServer : public tandu_test::LoggingPhysicsServer {
	TDCLASS(WorldPhysicsServer, tandu_test::LoggingPhysicsServer);

	// Hands out a real RID for the space, so the world holds one that counts as valid.
	CheckedRIDOwner<RID_Data> owner;
	RID_Data space_data;
	RID space;

	// RIDs differ between runs, so the log names them by role. Anything but the space made here is
	// "other".
	std::string label(RID p_rid) const { return p_rid == space ? "space" : "other"; }

public:
	std::vector<std::string> calls;

	// These steps do nothing, so the log holds only what a world asks for.
	void init() override {}
	void step(float p_step) override {}
	void sync() override {}
	void flush_queries() override {}
	void finish() override {}
	int get_process_info(ProcessInfo p_info) override { return 0; }

	RID space_create() override {
		calls.push_back("space_create");
		space = owner.make_rid(&space_data);
		return space;
	}
	void space_set_active(RID p_space, bool p_active) override { calls.push_back("space_set_active:" + label(p_space) + ":" + (p_active ? "on" : "off")); }
	void area_set_param(RID p_area, AreaParameter p_param, const Variant &p_value) override {
		// The parameter is written as its enum number and the value as text, as in
		// "area_set_param:space:0:9.8".
		calls.push_back("area_set_param:" + label(p_area) + ":" + std::to_string(int(p_param)) + ":" + utf8(String(p_value)));
	}
	void free(RID p_rid) override { calls.push_back("free:" + label(p_rid)); }
};

// SetUp calls this for each test, but the class registry outlives them all, so the static flag
// lets the registration happen once per process.
void ensure_camera_world_types() {
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<TraceCamera>();
		ClassDB::register_class<TraceSpatial>();
		ClassDB::register_class<VisibilityTracer>();
		ClassDB::register_class<ActionHook>();
		registered = true;
	}
}

// Adds the signal receiver and builders for named cameras and notifiers to the canvas fixture. A
// node made here belongs to the test until it is added to the tree, and again once it is removed.
class CameraWorldTest : public CanvasTreeTest {
protected:
	VisibilityTracer *tracer = nullptr;

	void SetUp() override {
		CanvasTreeTest::SetUp();
		ensure_camera_world_types();
		tracer = memnew(VisibilityTracer);
	}
	void TearDown() override {
		memdelete(tracer);
		CanvasTreeTest::TearDown();
	}

	// As a frame does: moves reach the indexer at the flush before the worlds update.
	void update_world(Ref<World> p_world, uint64_t p_frame) {
		// Without this flush the update would judge the nodes by the positions they had before the
		// move.
		tree->flush_transform_notifications();
		p_world->_update(p_frame);
	}

	// Returned outside the tree, so a test can still mark it current before it enters.
	TraceCamera *make_camera(const char *p_name, const Vector3 &p_at = Vector3()) {
		TraceCamera *c = memnew(TraceCamera);
		c->set_name(p_name);
		c->set_translation(p_at);
		return c;
	}

	VisibilityNotifier *make_notifier(const char *p_name, const Vector3 &p_at) {
		VisibilityNotifier *n = memnew(VisibilityNotifier);
		n->set_name(p_name);
		n->set_translation(p_at);
		// Bound values follow the signal's own arguments: camera_entered from C1 on notifier N1
		// arrives as (C1, "N1", "entered") and is traced as "N1:entered:C1". The screen signals
		// carry no camera, so they go to the shorter receiver.
		n->connect("camera_entered", tracer, "on_camera", Node::make_binds(String(p_name), String("entered")));
		n->connect("camera_exited", tracer, "on_camera", Node::make_binds(String(p_name), String("exited")));
		n->connect("screen_entered", tracer, "on_screen", Node::make_binds(String(p_name), String("screen_entered")));
		n->connect("screen_exited", tracer, "on_screen", Node::make_binds(String(p_name), String("screen_exited")));
		return n;
	}

	// Empties the trace as well as returning it, so each comparison covers only what happened
	// since the last one.
	std::vector<std::string> take_trace() {
		std::vector<std::string> t = trace();
		trace().clear();
		return t;
	}
};

TEST_F(CameraWorldTest, TheFirstCameraBecomesCurrentAndLeavingHandsOver) {
	TraceCamera *c1 = make_camera("C1");
	root()->add_child(c1);
	// The viewport takes the first camera before the camera hears that it entered the world.
	EXPECT_EQ(take_trace(), (std::vector<std::string>{ "C1:CURRENT", "C1:ENTER_WORLD" }));
	EXPECT_EQ(root()->get_camera(), c1);
	EXPECT_TRUE(c1->is_current());

	// A second one does not take over unless it was marked current.
	TraceCamera *c2 = make_camera("C2");
	root()->add_child(c2);
	EXPECT_EQ(root()->get_camera(), c1);
	TraceCamera *c3 = make_camera("C3");
	// Outside the tree this only marks the camera. The mark takes effect when it enters, three
	// lines on.
	c3->make_current();
	take_trace();
	root()->add_child(c3);
	// The old camera is told first, then the new one, and entering the world comes last.
	EXPECT_EQ(take_trace(), (std::vector<std::string>{ "C1:LOST", "C3:CURRENT", "C3:ENTER_WORLD" }));

	// The same camera again: one server attachment, no notification.
	server->clear_calls();
	c3->make_current();
	EXPECT_EQ(server->count_calls("viewport_attach_camera"), 0u);
	EXPECT_TRUE(take_trace().empty());

	// The current one leaving hands over to another registered camera and
	// stays marked current for its return.
	root()->remove_child(c3);
	// Either remaining camera may take over; the test does not fix which one.
	EXPECT_TRUE(root()->get_camera() == c1 || root()->get_camera() == c2);
	EXPECT_TRUE(c3->is_current());
	root()->add_child(c3);
	EXPECT_EQ(root()->get_camera(), c3);

	// Clearing with no other camera in the tree leaves none current.
	root()->remove_child(c1);
	// Neither of these is current, so taking them out adds nothing to the attachment count below.
	root()->remove_child(c2);
	c3->clear_current();
	EXPECT_EQ(root()->get_camera(), nullptr);
	// Leaving, the hand-over, the return and the clearing.
	EXPECT_EQ(server->count_calls("viewport_attach_camera"), 4u);
	// These two are outside the tree and belong to the test. C3 is still a child of the root and
	// must not be deleted here.
	memdelete(c1);
	memdelete(c2);
}

TEST_F(CameraWorldTest, SettingACameraWithoutAWorldOnlyAttachesIt) {
	// Never added to the tree, so there is no world whose cameras could be told about the change.
	Viewport *vp = memnew(Viewport);
	TraceCamera *c = make_camera("C");
	server->clear_calls();
	vp->_camera_set(c);
	EXPECT_EQ(vp->get_camera(), c);
	EXPECT_EQ(server->count_calls("viewport_attach_camera"), 1u);
	EXPECT_TRUE(trace().empty());
	// Lets go of the camera before it is deleted, so the viewport does not keep a pointer to freed
	// memory.
	vp->_camera_set(nullptr);
	memdelete(c);
	memdelete(vp);
}

TEST_F(CameraWorldTest, ListenersFollowTheCameraRules) {
	// None registered: picking the next one does nothing.
	root()->_listener_make_next_current(nullptr);
	EXPECT_EQ(root()->get_listener(), nullptr);

	Listener *l1 = memnew(Listener);
	Listener *l2 = memnew(Listener);
	root()->add_child(l1);
	root()->add_child(l2);
	EXPECT_EQ(root()->get_listener(), l1);
	l2->make_current();
	EXPECT_TRUE(l2->is_current());
	EXPECT_FALSE(l1->is_current());
	// Clearing hands over to another registered listener; there is none left only after both have
	// been removed below.
	l2->clear_current();
	EXPECT_EQ(root()->get_listener(), l1);
	root()->remove_child(l1);
	EXPECT_EQ(root()->get_listener(), l2);
	root()->remove_child(l2);
	EXPECT_EQ(root()->get_listener(), nullptr);
	memdelete(l1);
	memdelete(l2);
}

TEST_F(CameraWorldTest, ACameraOrListenerMadeCurrentInTheLastStepsOfLeavingIsNotKept) {
	// The handlers of the last steps of a node's exit (the tree's
	// node_removed and tree_changed signals) find it still inside: made
	// current there, it stayed the viewport's current one after it left and
	// was freed. It keeps the wish instead, and is current when it is back.
	struct Kind {
		// Used in the failure message, followed by the signal's name.
		const char *name;
		std::function<Spatial *()> make;
		std::function<void(Spatial *)> make_current;
		std::function<Spatial *(Viewport *)> current_of;
	};
	// Camera and Listener are handled through Spatial pointers and small functions, so one loop
	// can put both through the same steps.
	const Kind kinds[] = {
		{ "a camera", [this] { return (Spatial *)make_camera("C"); },
				[](Spatial *p_node) { Object::cast_to<Camera>(p_node)->make_current(); },
				[](Viewport *p_vp) { return (Spatial *)p_vp->get_camera(); } },
		{ "a listener", [] { return (Spatial *)memnew(Listener); },
				[](Spatial *p_node) { Object::cast_to<Listener>(p_node)->make_current(); },
				[](Viewport *p_vp) { return (Spatial *)p_vp->get_listener(); } },
	};
	// Each signal is paired with the hook method that takes the number of arguments it sends.
	const struct {
		const char *signal;
		const char *method;
	} signals[] = {
		{ "node_removed", "run_with" },
		{ "tree_changed", "run" },
	};
	ActionHook *hook = memnew(ActionHook);
	for (const Kind &k : kinds) {
		for (const auto &sig : signals) {
			SCOPED_TRACE(std::string(k.name) + " from " + sig.signal);
			Spatial *node = k.make();
			root()->add_child(node);
			// Checks the starting point: if the node were not current now, finding none after the
			// removal would prove nothing.
			ASSERT_EQ(k.current_of(root()), node);
			// The hook drops the action after one run, so it is set again for each round.
			hook->action = [&k, node] { k.make_current(node); };
			tree->connect(sig.signal, hook, sig.method);
			// The signal fires inside this call, and the hook makes the node current while it is
			// on its way out.
			root()->remove_child(node);
			tree->disconnect(sig.signal, hook, sig.method);
			EXPECT_EQ(k.current_of(root()), nullptr);
			root()->add_child(node);
			EXPECT_EQ(k.current_of(root()), node);
			// Deleted while still in the tree, so the viewport has to forget it through the
			// destructor's path as well.
			memdelete(node);
			EXPECT_EQ(k.current_of(root()), nullptr);
		}
	}
	memdelete(hook);
	trace().clear();
}

TEST_F(CameraWorldTest, SwitchingToAPrivateWorldMovesSpatialsAndTheCamera) {
	Viewport *sub = memnew(Viewport);
	sub->set_size(Size2(100, 100));
	root()->add_child(sub);
	TraceSpatial *s = memnew(TraceSpatial);
	s->set_name("S");
	sub->add_child(s);
	TraceCamera *c = make_camera("C");
	sub->add_child(c);
	Ref<World> shared = root()->find_world();
	// A viewport without a world of its own uses the one of the viewport above it.
	EXPECT_EQ(sub->find_world(), shared);
	take_trace();

	sub->set_use_own_world(true);
	// All nodes leave the old world before the first one enters the new world, in tree order both
	// times. The camera loses its current state before it leaves and has it back before it hears
	// of entering.
	EXPECT_EQ(take_trace(), (std::vector<std::string>{ "S:EXIT_WORLD", "C:LOST", "C:EXIT_WORLD", "S:ENTER_WORLD", "C:CURRENT", "C:ENTER_WORLD" }));
	Ref<World> own = sub->find_world();
	EXPECT_TRUE(own.is_valid());
	EXPECT_NE(own, shared);
	// The camera registered once, with the new world only.
	List<Camera *> cameras;
	own->get_camera_list(&cameras);
	EXPECT_EQ(cameras.size(), 1);
	// Emptied so that the next count covers the shared world alone.
	cameras.clear();
	shared->get_camera_list(&cameras);
	EXPECT_EQ(cameras.size(), 0);

	// Twice: one world.
	sub->set_use_own_world(true);
	EXPECT_EQ(sub->find_world(), own);
	EXPECT_TRUE(trace().empty());
	root()->remove_child(sub);
	memdelete(sub);
}

TEST_F(CameraWorldTest, ANewWorldSetsUpItsSpaceAndEnvironment) {
	// Declared outside the inner block, so it is still there to record the call made when the last
	// reference to the world goes.
	WorldPhysicsServer physics;
	{
		Ref<World> w;
		w.instance();
		// The space's own RID is passed as the area, which is how its default parameters are set.
		// The parameters appear by number, so reordering that enum would change these strings.
		EXPECT_EQ(physics.calls, (std::vector<std::string>{ "space_create", "space_set_active:space:on", "area_set_param:space:0:9.8", "area_set_param:space:1:(0, -1, 0)", "area_set_param:space:5:0.1", "area_set_param:space:6:0.1" }));
		EXPECT_TRUE(w->get_space().is_valid());
		EXPECT_TRUE(w->get_environment().is_null());
		List<Camera *> cameras;
		w->get_camera_list(&cameras);
		EXPECT_EQ(cameras.size(), 0);
		EXPECT_EQ(w->get_base_extension(), "world");

		// The scenario hears every assignment, the same one again too.
		Ref<Environment> env;
		env.instance();
		server->clear_calls();
		w->set_environment(env);
		w->set_environment(env);
		w->set_fallback_environment(env);
		EXPECT_EQ(server->count_calls("scenario_set_environment"), 2u);
		EXPECT_EQ(server->count_calls("scenario_set_fallback_environment"), 1u);
		// Drops what was recorded while the world was alive, leaving only the calls its end causes
		// for the comparison after the block.
		physics.calls.clear();
	}
	EXPECT_EQ(physics.calls, (std::vector<std::string>{ "free:space" }));
}

TEST_F(CameraWorldTest, ProjectedRaysFollowTheProjection) {
	TraceCamera *c = make_camera("C", Vector3(1, 2, 3));
	root()->add_child(c);
	const Size2 vs = root()->get_camera_rect_size();
	ASSERT_GT(vs.x, 0);
	// Half of the 70 degree angle, at the near distance: tan(35°) * 0.05 is about 0.035. The width
	// follows from the aspect ratio because the height is the kept side.
	const real_t half_h = std::tan(Math::deg2rad(35.0)) * 0.05;
	const real_t half_w = half_h * vs.x / vs.y;
	struct Case {
		const char *what;
		bool ortho;
		Vector2 point;
		Vector3 origin;
		Vector3 normal;
	};
	// A perspective ray starts at the camera and an orthogonal one on the near plane, at z = 3 -
	// 0.05 = 2.95. Screen point (0, 0) is the top left, so x is negative and y positive there:
	// with size 10 the orthogonal ray starts 5 above the camera, at y = 7.
	const Case cases[] = {
		{ "perspective centre", false, vs / 2, Vector3(1, 2, 3), Vector3(0, 0, -1) },
		{ "perspective corner", false, Vector2(), Vector3(1, 2, 3), Vector3(-half_w, half_h, -0.05).normalized() },
		{ "orthogonal centre", true, vs / 2, Vector3(1, 2, 3 - 0.05), Vector3(0, 0, -1) },
		{ "orthogonal corner", true, Vector2(), Vector3(1 - 5 * vs.x / vs.y, 2 + 5, 3 - 0.05), Vector3(0, 0, -1) },
	};
	for (const Case &k : cases) {
		if (k.ortho) {
			c->set_orthogonal(10, 0.05, 100);
		} else {
			c->set_perspective(70, 0.05, 100);
		}
		EXPECT_LT((c->project_ray_origin(k.point) - k.origin).length(), 1e-3) << k.what;
		EXPECT_LT((c->project_ray_normal(k.point) - k.normal).length(), 1e-3) << k.what;
	}
	root()->remove_child(c);
	// The frustum needs a world, so outside one it reports and returns an empty list.
	EXPECT_REPORT(c->get_frustum(), "Condition ' !is_inside_world() ' is true. returned: Vector<Plane>()");
	memdelete(c);
}

TEST_F(CameraWorldTest, IndexerTellsNotifiersWhoSeesThem) {
	TraceCamera *c1 = make_camera("C1");
	root()->add_child(c1);
	Ref<World> w = root()->find_world();
	VisibilityNotifier *n1 = make_notifier("N1", Vector3(0, 0, -10));
	struct Step {
		const char *what;
		std::function<void()> action;
		std::vector<std::string> expected;
	};
	// Entering tells the screen signal first and then the camera; leaving goes the other way
	// round.
	const std::vector<std::string> enter = { "N1:screen_entered", "N1:entered:C1" };
	const std::vector<std::string> exit = { "N1:exited:C1", "N1:screen_exited" };
	// The steps depend on each other and on rising frame numbers. The third repeats frame 1 on
	// purpose: the notifier has moved behind the camera, but the exit comes only with frame 2.
	// Later the camera goes to z = -20, which puts the notifier at -10 behind it, until half a
	// turn about Y brings it back into view. Clearing the camera and removing the notifier are
	// told at once, with no update.
	const Step steps[] = {
		{ "registering tells nothing before the pass", [&] { root()->add_child(n1); }, {} },
		{ "the pass enters it", [&] { update_world(w, 1); }, enter },
		{ "the same frame again does nothing", [&] { n1->set_translation(Vector3(0, 0, 10)); update_world(w, 1); }, {} },
		{ "the next frame sees the move", [&] { update_world(w, 2); }, exit },
		{ "a frame without changes calls nothing", [&] { update_world(w, 3); }, {} },
		{ "back in view", [&] { n1->set_translation(Vector3(0, 0, -10)); update_world(w, 4); }, enter },
		{ "an unchanged box", [&] { n1->set_translation(Vector3(0, 0, -10)); update_world(w, 5); }, {} },
		{ "a camera that stops being current is told at once", [&] { c1->clear_current(); }, { "N1:exited:C1", "N1:screen_exited", "C1:LOST" } },
		{ "no camera, no calls", [&] { update_world(w, 6); }, {} },
		{ "current again, seen at the next pass", [&] { c1->make_current(); update_world(w, 7); }, { "C1:CURRENT", "N1:screen_entered", "N1:entered:C1" } },
		{ "a moving camera is followed", [&] { c1->set_translation(Vector3(0, 0, -20)); update_world(w, 8); }, exit },
		{ "turned round", [&] { c1->set_transform(Transform(Basis(Vector3(0, 1, 0), Math_PI), Vector3(0, 0, -20))); update_world(w, 9); }, enter },
		{ "a box grown into view stays seen", [&] { n1->set_aabb(AABB(Vector3(-5, -5, -5), Vector3(10, 10, 10))); update_world(w, 10); }, {} },
		{ "a notifier removed is told at once", [&] { root()->remove_child(n1); }, exit },
		{ "and not again", [&] { update_world(w, 11); }, {} },
	};
	// Drops the camera's own entry, so the first step starts from an empty trace.
	take_trace();
	for (const Step &s : steps) {
		s.action();
		EXPECT_EQ(take_trace(), s.expected) << s.what;
	}
	// One of the steps has already taken it out of the tree.
	memdelete(n1);
}

TEST_F(CameraWorldTest, TwoCamerasAreToldApartInKeyOrder) {
	TraceCamera *c1 = make_camera("C1");
	root()->add_child(c1);
	Ref<World> w = root()->find_world();
	Viewport *sub = memnew(Viewport);
	sub->set_size(Size2(100, 100));
	// Gives the second viewport the root's world outright, so one world has two current cameras
	// looking at the same notifier.
	sub->set_world(w);
	root()->add_child(sub);
	TraceCamera *c2 = make_camera("C2");
	sub->add_child(c2);
	VisibilityNotifier *n = make_notifier("N", Vector3(0, 0, -10));
	root()->add_child(n);
	// The index is ordered by camera address, which changes from run to run, so the expected order
	// has to be worked out here.
	const bool c1_first = c1 < c2;
	const std::string first = c1_first ? "C1" : "C2";
	const std::string second = c1_first ? "C2" : "C1";
	take_trace();

	update_world(w, 1);
	// The screen signal comes once, however many cameras see the notifier.
	EXPECT_EQ(take_trace(), (std::vector<std::string>{ "N:screen_entered", "N:entered:" + first, "N:entered:" + second }));
	// One camera turns away: one exit, still on screen.
	c2->set_transform(Transform(Basis(Vector3(0, 1, 0), Math_PI), Vector3()));
	// Half a turn about Y makes C2 look along +Z, away from the notifier at z = -10, while C1
	// still sees it.
	update_world(w, 2);
	EXPECT_EQ(take_trace(), (std::vector<std::string>{ "N:exited:C2" }));
	EXPECT_TRUE(n->is_on_screen());
	c2->set_transform(Transform());
	update_world(w, 3);
	take_trace();
	// Removed while both see it: an exit per camera in key order, after it
	// left the index.
	root()->remove_child(n);
	// The screen exit waits until the last camera has let go.
	EXPECT_EQ(take_trace(), (std::vector<std::string>{ "N:exited:" + first, "N:exited:" + second, "N:screen_exited" }));
	memdelete(n);
	root()->remove_child(sub);
	memdelete(sub);
}

TEST_F(CameraWorldTest, AnEmptyFrustumSeesNothing) {
	TraceCamera *c = make_camera("C");
	root()->add_child(c);
	Ref<World> w = root()->find_world();
	VisibilityNotifier *n = make_notifier("N", Vector3(0, 0, -10));
	root()->add_child(n);
	update_world(w, 1);
	take_trace();
	root()->set_size_override(true, Size2(0, 0));
	EXPECT_TRUE(c->get_frustum().empty());
	// The move gives the update a changed camera to look at. From z = 0.5 the notifier at -10
	// would still be straight ahead, so the exit can only come from the empty frustum.
	c->set_translation(Vector3(0, 0, 0.5));
	EXPECT_NO_REPORT(update_world(w, 2));
	EXPECT_EQ(take_trace(), (std::vector<std::string>{ "N:exited:C", "N:screen_exited" }));
	root()->set_size_override(false);
	root()->remove_child(n);
	memdelete(n);
}

// A box that is no number cannot be placed in the index: it is refused where
// it is given, once, and the notifier keeps its box and what sees it.
TEST_F(CameraWorldTest, ABoxThatIsNoNumberIsRefusedAndTheNotifierStaysSeen) {
	TraceCamera *c = make_camera("C");
	root()->add_child(c);
	Ref<World> w = root()->find_world();
	VisibilityNotifier *n = make_notifier("N", Vector3(0, 0, -10));
	root()->add_child(n);
	update_world(w, 1);
	take_trace();
	// Every refused box is compared with this one, to show that nothing of it was stored.
	const AABB kept = n->get_aabb();
	const float nan = NAN, inf = INFINITY;
	// One bad component is enough, in the position or in the size, and infinity is refused just
	// like NaN.
	const AABB boxes[] = {
		AABB(Vector3(nan, 0, 0), Vector3(1, 1, 1)),
		AABB(Vector3(), Vector3(1, inf, 1)),
		AABB(Vector3(0, 0, -inf), Vector3(1, 1, 1)),
		AABB(Vector3(), Vector3(nan, nan, nan)),
	};
	// Frame 1 was used above. The number also sets the depth: frame 2 puts the notifier at z =
	// -9.7 and frame 5 at -10, always in view but moved each time, so the index has to place it
	// again.
	uint64_t frame = 2;
	for (const AABB &box : boxes) {
		SCOPED_TRACE(utf8(String(box)));
		EXPECT_REPORT(n->set_aabb(box), "Condition ' !is_finite(p_aabb) ' is true.");
		EXPECT_EQ(n->get_aabb(), kept);
		// Moving it later reports nothing more.
		EXPECT_NO_REPORT(n->set_translation(Vector3(0, 0, -9.5f - 0.1f * frame)));
		EXPECT_NO_REPORT(update_world(w, frame++));
		EXPECT_TRUE(n->is_on_screen());
		// No exit and no new entry either: the notifier was seen throughout.
		EXPECT_EQ(take_trace(), std::vector<std::string>{});
	}
	root()->remove_child(n);
	memdelete(n);
}

// The octree's answer for many boxes against the camera's frustum equals a
// check of every box against the six planes.
TEST_F(CameraWorldTest, IndexerAgreesWithCheckingEveryBox) {
	TraceCamera *c = make_camera("C");
	root()->add_child(c);
	Ref<World> w = root()->find_world();
	// A fixed seed, so a failure comes back with the same boxes and cameras.
	RandomPCG rng(7);
	auto rnd = [&](float p_from, float p_to) { return p_from + (p_to - p_from) * rng.randf(); };
	std::vector<VisibilityNotifier *> notifiers;
	for (int i = 0; i < 400; i++) {
		// Made without make_notifier, so nothing is connected; the result is read from
		// is_on_screen instead.
		VisibilityNotifier *n = memnew(VisibilityNotifier);
		n->set_translation(Vector3(rnd(-60, 60), rnd(-60, 60), rnd(-60, 60)));
		// Boxes start at -1 and are 0.1 to 8 long, so with a length of 0.5 the box spans -1 to
		// -0.5 and does not contain its own node. An index that tested positions instead of boxes
		// would be caught.
		n->set_aabb(AABB(Vector3(-1, -1, -1), Vector3(rnd(0.1, 8), rnd(0.1, 8), rnd(0.1, 8))));
		root()->add_child(n);
		notifiers.push_back(n);
	}
	for (int pass = 0; pass < 12; pass++) {
		// The axis is normalized because a rotation about an axis needs one of unit length.
		c->set_transform(Transform(Basis(Vector3(rnd(-1, 1), rnd(-1, 1), rnd(-1, 1)).normalized(), rnd(0, Math_TAU)), Vector3(rnd(-20, 20), rnd(-20, 20), rnd(-20, 20))));
		// In passes 1, 4, 7 and 10 a notifier moves together with the camera, so both kinds of
		// change meet in one update.
		if (pass % 3 == 1) {
			notifiers[pass]->set_translation(Vector3(rnd(-60, 60), rnd(-60, 60), rnd(-60, 60)));
		}
		update_world(w, pass + 1);
		const Vector<Plane> planes = c->get_frustum();
		ASSERT_EQ(planes.size(), 6);
		int seen = 0;
		for (VisibilityNotifier *n : notifiers) {
			// The index works in world space, so the local box is taken there before it meets the
			// planes.
			const AABB box = n->get_global_transform().xform(n->get_aabb());
			bool inside = true;
			for (int p = 0; p < planes.size(); p++) {
				const Plane &pl = planes[p];
				// The planes face outwards, so this picks the corner lying furthest inwards: for a
				// normal along +X, the smallest x. If even that corner is over the plane, the
				// whole box is outside.
				const Vector3 corner(pl.normal.x > 0 ? box.position.x : box.position.x + box.size.x,
						pl.normal.y > 0 ? box.position.y : box.position.y + box.size.y,
						pl.normal.z > 0 ? box.position.z : box.position.z + box.size.z);
				if (pl.is_point_over(corner)) {
					inside = false;
				}
			}
			// Passing all six planes is a little generous: a large box near an edge of the frustum
			// can pass and still miss it. The index has to give this same answer, not a stricter
			// one.
			EXPECT_EQ(n->is_on_screen(), inside) << "pass " << pass;
			seen += inside;
		}
		// Guards against a pass where nothing is in view, in which an index that never reports
		// anything would agree with the check.
		EXPECT_GT(seen, 0) << "pass " << pass;
	}
	for (VisibilityNotifier *n : notifiers) {
		root()->remove_child(n);
		memdelete(n);
	}
}

} // namespace camera_world_test
