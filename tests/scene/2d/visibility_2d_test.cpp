/*
 * Checks how the place of a 2D notifier on screen turns into signals, hook calls and switched
 * nodes. A test moves, resizes or removes a node, calls step() for the world update, then compares
 * the shared trace() list with the exact sequence it expects. Tests with an enabler build a small
 * level scene instead and compare a string with one letter per node. Since trace() is shared, it
 * is cleared in SetUp and again before each new phase of a test.
 */
#include "scene/2d/canvas_test_util.h"

#include "scene/2d/animated_sprite.h"
#include "scene/2d/particles_2d.h"
#include "scene/2d/rigid_body_2d.h"
#include "scene/2d/visibility_enabler_2d.h"
#include "scene/2d/visibility_notifier_2d.h"
#include "scene/animation/animation_player.h"
#include "servers/physics_2d/physics_2d_server_sw.h"

#include <map>

using namespace tandu_test;

namespace {

// Traces its signals and hooks by name.
class TracedNotifier : public VisibilityNotifier2D {
	TDCLASS(TracedNotifier, VisibilityNotifier2D);

protected:
	void _screen_enter() override { trace().push_back("hook_enter"); }
	void _screen_exit() override { trace().push_back("hook_exit"); }

public:
	// The suffix is is_on_screen() at the moment of the signal, so "screen_entered+" also proves
	// that the state had changed before the signal went out.
	void on_signal(const String &p_signal) { trace().push_back(utf8(p_signal) + (is_on_screen() ? "+" : "-")); }
	void on_viewport_signal(Object *p_viewport, const String &p_signal) { trace().push_back(utf8(p_signal) + ":" + utf8(String(Object::cast_to<Node>(p_viewport)->get_name()))); }
	void trace_signals() {
		// The bound name arrives as the last argument, which lets one handler serve two signals.
		// The viewport signals pass their viewport ahead of it.
		connect("screen_entered", this, "on_signal", make_binds(String("screen_entered")));
		connect("screen_exited", this, "on_signal", make_binds(String("screen_exited")));
		connect("viewport_entered", this, "on_viewport_signal", make_binds(String("viewport_entered")));
		connect("viewport_exited", this, "on_viewport_signal", make_binds(String("viewport_exited")));
	}
	static void _bind_methods() {
		ClassDB::bind_method("on_signal", &TracedNotifier::on_signal);
		ClassDB::bind_method("on_viewport_signal", &TracedNotifier::on_viewport_signal);
	}
};

// Answers whether each server particle system emits, as it was last told.
class EmittingRecordingServer : public CanvasRecordingServer {
public:
	// Keyed by the RID from particles_create. Reading through operator[] adds a missing key as
	// false, so a system that was told nothing reads as not emitting.
	std::map<RID, bool> emitting;
	void particles_set_emitting(RID p_particles, bool p_enable) override { emitting[p_particles] = p_enable; }
	bool particles_get_emitting(RID p_particles) override { return emitting[p_particles]; }
	RID particles_create() override { return canvas_item_create(); }
};

class Visibility2DTest : public CanvasTreeTest {
protected:
	// The rigid bodies' server; made before the tree, so the world has a space.
	Physics2DServerSW *physics = nullptr;

	void SetUp() override {
		// Goes to SceneTest directly, because the tree has to be built here on the emitting server
		// and after the physics server.
		SceneTest::SetUp();
		physics = memnew(Physics2DServerSW);
		physics->init();
		ensure_canvas_test_types();
		server = memnew(EmittingRecordingServer);
		tree = memnew(SceneTree);
		tree->init();
		// Flush first, then clear: whatever tree->init() queued has run before the trace starts
		// empty.
		MessageQueue::get_singleton()->flush();
		trace().clear();
		// The class registration outlives the fixture, which is rebuilt for each test, hence a
		// static flag.
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<TracedNotifier>();
			registered = true;
		}
	}

	void TearDown() override {
		// The base class tears down first, so the physics server is still there while it does.
		CanvasTreeTest::TearDown();
		physics->finish();
		memdelete(physics);
	}

	TracedNotifier *notifier(const Vector2 &p_position) {
		TracedNotifier *n = memnew(TracedNotifier);
		n->set_position(p_position);
		n->trace_signals();
		return n;
	}
};

TEST_F(Visibility2DTest, SignalsFollowTheIndexAndRemoval) {
	TracedNotifier *n = notifier(Vector2(100, 100));
	EXPECT_EQ(n->get_rect(), Rect2(-10, -10, 20, 20));
	root()->set_name("root");
	root()->add_child(n);
	// Registration waits for the next world update.
	EXPECT_TRUE(trace().empty());
	EXPECT_FALSE(n->is_on_screen());
	step();
	// On entry the screen signal and its hook come before the viewport signal; on exit the
	// viewport signal comes first. The comparison is exact, so a change of order fails.
	EXPECT_EQ(trace(), (std::vector<std::string>{ "screen_entered+", "hook_enter", "viewport_entered:root" }));
	EXPECT_TRUE(n->is_on_screen());

	trace().clear();
	n->set_position(Vector2(5000, 100));
	step();
	EXPECT_EQ(trace(), (std::vector<std::string>{ "viewport_exited:root", "screen_exited-", "hook_exit" }));

	// A new rectangle follows through set_rect, in local coordinates.
	trace().clear();
	// The node stays at x = 5000, but its rectangle now starts at 5000 - 4950 = 50 and covers 50
	// to 60, which is on screen.
	n->set_rect(Rect2(-4950, 0, 10, 10));
	step();
	EXPECT_EQ(trace(), (std::vector<std::string>{ "screen_entered+", "hook_enter", "viewport_entered:root" }));

	// Removal tells at once.
	trace().clear();
	root()->remove_child(n);
	EXPECT_EQ(trace(), (std::vector<std::string>{ "viewport_exited:root", "screen_exited-", "hook_exit" }));
	EXPECT_FALSE(n->is_on_screen());

	// Outside the tree a rectangle is only kept.
	trace().clear();
	EXPECT_NO_REPORT(n->set_rect(Rect2(0, 0, 1, 1)));
	EXPECT_EQ(n->get_rect(), Rect2(0, 0, 1, 1));
	EXPECT_TRUE(trace().empty());
	memdelete(n);
}

TEST_F(Visibility2DTest, TwoViewportsTable) {
	Viewport *a = memnew(Viewport);
	Viewport *b = memnew(Viewport);
	a->set_name("a");
	b->set_name("b");
	// Stays outside the tree: the rows call the enter and exit methods directly, so no step() is
	// needed.
	TracedNotifier *n = notifier(Vector2());
	struct Case {
		bool enter;
		Viewport *viewport;
		std::vector<std::string> expected;
		const char *report;
	};
	// The rows share one notifier and must run in this order. Screen signals belong to the first
	// viewport in and the last one out: a leaves while b still sees the node, so that row has a
	// viewport signal alone.
	const Case cases[] = {
		{ true, a, { "screen_entered+", "hook_enter", "viewport_entered:a" }, nullptr },
		{ true, b, { "viewport_entered:b" }, nullptr },
		{ true, b, {}, "Condition ' viewports.has(p_viewport) ' is true." },
		{ false, a, { "viewport_exited:a" }, nullptr },
		{ false, a, {}, "Condition ' !viewports.has(p_viewport) ' is true." },
		{ false, b, { "viewport_exited:b", "screen_exited-", "hook_exit" }, nullptr },
	};
	int row = 0;
	for (const Case &c : cases) {
		trace().clear();
		// A refused call must report and also leave the trace empty, so a repeated enter or exit
		// sends no second signal.
		if (c.report) {
			EXPECT_REPORT(c.enter ? n->_enter_viewport(c.viewport) : n->_exit_viewport(c.viewport), c.report);
		} else {
			c.enter ? n->_enter_viewport(c.viewport) : n->_exit_viewport(c.viewport);
		}
		EXPECT_EQ(trace(), c.expected) << "row " << row;
		row++;
	}
	memdelete(n);
	memdelete(a);
	memdelete(b);
}

TEST_F(Visibility2DTest, TurnedNotifierRegistersItsBoundingBox) {
	// 20 wide, turned 45 degrees: the box reaches 14.1 from the centre.
	TracedNotifier *n = notifier(Vector2(-112, 100));
	n->set_rotation(Math_PI / 4);
	root()->add_child(n);
	step();
	EXPECT_TRUE(n->is_on_screen());
	// Straight again, the right edge moves from -112 + 14.1 = -97.9 to -112 + 10 = -102. The first
	// still counts as on screen and the second does not, so the limit lies between them, left of x
	// = 0.
	n->set_rotation(0);
	step();
	EXPECT_FALSE(n->is_on_screen());
}

// A level scene: the enabler, what it collects and what it must not touch.
class EnablerTest : public Visibility2DTest {
protected:
	Node *level = nullptr;
	VisibilityEnabler2D *enabler = nullptr;
	AnimationPlayer *player = nullptr;
	AnimatedSprite *sprite = nullptr;
	RigidBody2D *rigid = nullptr;
	RigidBody2D *character = nullptr;
	RigidBody2D *kinematic = nullptr;
	Particles2D *particles = nullptr;
	AnimationPlayer *nested_player = nullptr;

	// The parent owns the new node, so freeing the level frees it too.
	template <class T>
	T *add(Node *p_parent) {
		T *node = memnew(T);
		p_parent->add_child(node);
		return node;
	}

	void SetUp() override {
		Visibility2DTest::SetUp();
		level = memnew(Node2D);
		level->set_filename("res://level.tscn");
		player = add<AnimationPlayer>(level);
		Node *group = add<Node2D>(level);
		sprite = add<AnimatedSprite>(group);
		rigid = add<RigidBody2D>(group);
		character = add<RigidBody2D>(group);
		character->set_mode(RigidBody2D::MODE_CHARACTER);
		kinematic = add<RigidBody2D>(group);
		kinematic->set_mode(RigidBody2D::MODE_KINEMATIC);
		particles = add<Particles2D>(level);
		Node *nested = add<Node2D>(level);
		// A filename of its own makes this node the root of another scene. The enabler leaves the
		// player below it alone, which is why the last letter stays N throughout.
		nested->set_filename("res://nested.tscn");
		nested_player = add<AnimationPlayer>(nested);
		enabler = memnew(VisibilityEnabler2D);
		enabler->set_position(Vector2(5000, 5000));
		group->add_child(enabler);
		// Started here so that there is something to pause.
		sprite->play();
	}

	// Whether every collected node is switched on, as a string per node.
	std::string states() {
		// A capital means on, and for bodies that means awake. "psrcKeN" reads: player, sprite,
		// rigid and character bodies and particles off; kinematic body and nested player on.
		std::string s;
		s += player->is_active() ? "P" : "p";
		s += sprite->is_playing() ? "S" : "s";
		s += rigid->is_sleeping() ? "r" : "R";
		s += character->is_sleeping() ? "c" : "C";
		s += kinematic->is_sleeping() ? "k" : "K";
		s += particles->is_emitting() ? "E" : "e";
		s += nested_player->is_active() ? "N" : "n";
		return s;
	}
};

TEST_F(EnablerTest, SwitchesItsSceneWithTheScreen) {
	root()->add_child(level);
	// Off screen on entry: collected nodes off, the rest untouched.
	EXPECT_EQ(states(), "psrcKeN");
	step();
	EXPECT_EQ(states(), "psrcKeN");

	// Only the enabler moves. The collected nodes follow its visibility, not their own.
	enabler->set_position(Vector2(100, 100));
	step();
	EXPECT_EQ(states(), "PSRCKEN");
	enabler->set_position(Vector2(5000, 100));
	step();
	EXPECT_EQ(states(), "psrcKeN");

	// Removing an unseen enabler switches everything back on.
	enabler->get_parent()->remove_child(enabler);
	EXPECT_EQ(states(), "PSRCKEN");
	memdelete(enabler);
}

TEST_F(EnablerTest, SwitchesAreReadWhenCollecting) {
	enabler->set_enabler(VisibilityEnabler2D::ENABLER_PAUSE_PARTICLES, false);
	enabler->set_enabler(VisibilityEnabler2D::ENABLER_FREEZE_BODIES, false);
	// Set by property name, so this also covers the path that a scene or script takes to the same
	// switch.
	enabler->set("pause_animated_sprites", false);
	EXPECT_FALSE(enabler->is_enabler_enabled(VisibilityEnabler2D::ENABLER_PAUSE_PARTICLES));
	root()->add_child(level);
	EXPECT_EQ(states(), "pSRCKEN");
	// Turned on after collecting: the particles stay free.
	enabler->set_enabler(VisibilityEnabler2D::ENABLER_PAUSE_PARTICLES, true);
	enabler->set_position(Vector2(100, 100));
	step();
	particles->set_emitting(false);
	enabler->set_position(Vector2(5000, 100));
	step();
	EXPECT_EQ(states(), "pSRCKeN");

	// 6 equals ENABLER_MAX and is the first value out of range. The getter below must also answer
	// false after its report.
	EXPECT_REPORT(enabler->set_enabler(VisibilityEnabler2D::Enabler(6), true), "Index p_enabler=6 out of size (ENABLER_MAX=6)");
	EXPECT_REPORT(EXPECT_FALSE(enabler->is_enabler_enabled(VisibilityEnabler2D::Enabler(7))), "Index p_enabler=7 out of size (ENABLER_MAX=6)");
}

TEST_F(EnablerTest, ParentProcessingFollowsTheScreen) {
	enabler->set("process_parent", true);
	enabler->set("physics_process_parent", true);
	Node *parent = enabler->get_parent();
	// Processing is on before the level enters, so finding it off afterwards is the enabler's
	// doing.
	parent->set_process(true);
	parent->set_physics_process(true);
	root()->add_child(level);
	EXPECT_FALSE(parent->is_processing());
	EXPECT_FALSE(parent->is_physics_processing());
	enabler->set_position(Vector2(100, 100));
	step();
	EXPECT_TRUE(parent->is_processing());
	EXPECT_TRUE(parent->is_physics_processing());
	// A seen enabler removed ends with a screen exit.
	parent->remove_child(enabler);
	// The two groups end differently: the exit leaves the parent's processing off, while the
	// collected nodes stay switched on.
	EXPECT_FALSE(parent->is_processing());
	EXPECT_EQ(states(), "PSRCKEN");
	memdelete(enabler);
}

TEST_F(EnablerTest, RemovedAndFreedNodesAreLetGo) {
	root()->add_child(level);
	// Leaving the tree while unseen switches the node on first.
	rigid->get_parent()->remove_child(rigid);
	EXPECT_FALSE(rigid->is_sleeping());
	// A full round trip on and off the screen would put the body to sleep again if the enabler
	// still held it.
	enabler->set_position(Vector2(100, 100));
	step();
	enabler->set_position(Vector2(5000, 100));
	step();
	EXPECT_FALSE(rigid->is_sleeping());
	memdelete(rigid);
	// From here on states() must not be called, as it reads through this pointer and, further
	// down, the particles pointer.
	rigid = nullptr;

	// A node freed without its exit reaching the enabler is skipped, not
	// touched through a stale pointer.
	particles->disconnect("tree_exiting", enabler, "_node_removed");
	memdelete(particles);
	particles = nullptr;
	enabler->set_position(Vector2(100, 100));
	EXPECT_NO_REPORT(step());
	// The player coming back on shows that the enabler still switches its remaining nodes.
	EXPECT_TRUE(player->is_active());
	enabler->get_parent()->remove_child(enabler);
	memdelete(enabler);
}

} // namespace
