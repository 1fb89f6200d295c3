/*
 * Drives a scene tree by hand, one physics step (iteration) or idle frame (idle) at a time, and
 * compares what happened with an expected list. LoopNode turns notifications, named calls, input
 * and signals into lines of the shared trace(), so one list shows the order across nodes, signals
 * and callbacks. The fixture supplies an initialised tree and a window size the test can change.
 * Both step calls return true once the loop should end. A test that destroys the fixture's tree
 * must replace it or set the pointer to null, and one that sets things up noisily clears the trace
 * before the step it measures.
 */
#include "scene/main/scene_tree.h"

#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/os/thread.h"
#include "core/script_debugger.h"
#include "scene/2d/node_2d.h"
#include "scene/main/scene_tree_timer.h"
#include "scene/main/viewport.h"
#include "servers/physics/physics_server_sw.h"
#include "servers/physics_2d/physics_2d_server_sw.h"

#include "../scene_test_util.h"
#include "support/test_os.h"
#include "support/test_script.h"
#include "support/wait_deadline.h"

#include <functional>
#include <unistd.h>

using namespace tandu_test;

namespace {

// Traces the steps of the main loop it takes part in as "<name>:<what>".
class LoopNode : public Node {
	TDCLASS(LoopNode, Node);

public:
	// Runs after the trace line is added, and for untraced notifications too. A handler that
	// captures a test's locals must be reset before they go out of scope, because the node still
	// gets notifications when TearDown frees it.
	std::function<void(LoopNode *, int)> on_notification;

	void _notification(int p_what) {
		const char *l = nullptr;
		switch (p_what) {
			case NOTIFICATION_PHYSICS_PROCESS:
				l = "PHYSICS";
				break;
			case NOTIFICATION_INTERNAL_PHYSICS_PROCESS:
				l = "INTERNAL_PHYSICS";
				break;
			case NOTIFICATION_PROCESS:
				l = "PROCESS";
				break;
			case NOTIFICATION_INTERNAL_PROCESS:
				l = "INTERNAL_PROCESS";
				break;
			case NOTIFICATION_PAUSED:
				l = "PAUSED";
				break;
			case NOTIFICATION_UNPAUSED:
				l = "UNPAUSED";
				break;
			case NOTIFICATION_PREDELETE:
				l = "PREDELETE";
				break;
			case NOTIFICATION_TRANSLATION_CHANGED:
				l = "TRANSLATION";
				break;
			case MainLoop::NOTIFICATION_WM_QUIT_REQUEST:
				l = "QUIT_REQUEST";
				break;
			case MainLoop::NOTIFICATION_WM_UNFOCUS_REQUEST:
				l = "UNFOCUS";
				break;
			case 29:
				l = "TRANSFORM";
				break;
		}
		// Notifications without a label, such as entering the tree, leave no line, so the expected
		// lists need not mention them.
		if (l) {
			trace().push_back(utf8(String(get_name())) + ":" + l);
		}
		if (on_notification) {
			on_notification(this, p_what);
		}
	}

	void ugc() { trace().push_back(utf8(String(get_name())) + ":ugc"); }
	void deferred() { trace().push_back(utf8(String(get_name())) + ":deferred"); }
	bool handles_input = false;
	void _input(const Ref<InputEvent> &p_event) {
		trace().push_back(utf8(String(get_name())) + ":_input");
		if (handles_input) {
			// Stops the dispatch: nodes later in the order and the unhandled phases do not get the
			// event.
			get_tree()->set_input_as_handled();
		}
	}
	void on_files(const PoolStringArray &p_files, int p_screen) {
		std::string line = "files:";
		for (int i = 0; i < p_files.size(); i++) {
			line += utf8(p_files[i]) + ",";
		}
		trace().push_back(line + std::to_string(p_screen));
	}
	void _unhandled_input(const Ref<InputEvent> &p_event) { trace().push_back(utf8(String(get_name())) + ":_unhandled_input"); }
	void _unhandled_key_input(const Ref<InputEvent> &p_event) { trace().push_back(utf8(String(get_name())) + ":_unhandled_key_input"); }
	void on_tree_signal(const String &p_signal) { trace().push_back("tree:" + utf8(p_signal)); }

	static void _bind_methods() {
		// The tests reach these methods by name, through group calls, deferred calls, signals and
		// the input dispatch, so each has to be bound.
		ClassDB::bind_method("ugc", &LoopNode::ugc);
		ClassDB::bind_method("deferred", &LoopNode::deferred);
		ClassDB::bind_method("_input", &LoopNode::_input);
		ClassDB::bind_method("_unhandled_input", &LoopNode::_unhandled_input);
		ClassDB::bind_method("_unhandled_key_input", &LoopNode::_unhandled_key_input);
		ClassDB::bind_method("on_tree_signal", &LoopNode::on_tree_signal);
		ClassDB::bind_method("on_files", &LoopNode::on_files);
	}
};

// The table of idle callbacks lasts as long as the process, so the one this
// file adds traces only while one of its tests runs.
bool idle_callback_traces = false;

void idle_callback() {
	if (idle_callback_traces) {
		trace().push_back("idle_callback");
	}
}

// A platform whose window the test resizes.
class ResizableOS : public TestOS {
public:
	Size2 window_size = Size2(1024, 600);
	Size2 get_window_size() const override { return window_size; }
};

// A debugger attached remotely that records what the tree asks of it.
class RecordingDebugger : public tandu_test::StubScriptDebugger {
public:
	int quit_requests = 0;
	String last_message;
	Array last_data;
	// The hook as a tree hands it over, kept with its argument so that a test can see which tree
	// owns it and whether it was taken back.
	RequestSceneTreeMessageFunc request_func = nullptr;
	void *request_udata = nullptr;

	bool is_remote() const override { return true; }
	void request_quit() override { quit_requests++; }
	void send_message(const String &p_message, const Array &p_args) override {
		last_message = p_message;
		last_data = p_args;
	}
	void set_request_scene_tree_message_func(RequestSceneTreeMessageFunc p_func, void *p_udata) override {
		request_func = p_func;
		request_udata = p_udata;
	}
};

class SceneTreeLoopTest : public SceneTest {
protected:
	ScopedOS<ResizableOS> os;
	SceneTree *tree = nullptr;

	// The class and the callback table belong to the process, while SetUp runs for each test.
	// Without the guard a second test would add the callback again and every step would trace
	// "idle_callback" twice.
	static void register_once() {
		static bool done = false;
		if (!done) {
			ClassDB::register_class<LoopNode>();
			SceneTree::add_idle_callback(idle_callback);
			done = true;
		}
	}

	void SetUp() override {
		SceneTest::SetUp();
		register_once();
		tree = memnew(SceneTree);
		tree->init();
		// Cleared and switched on after init, so a test starts from an empty trace.
		trace().clear();
		idle_callback_traces = true;
	}
	void TearDown() override {
		idle_callback_traces = false;
		// Null when the test has already destroyed the tree itself.
		if (tree) {
			tree->finish();
			memdelete(tree);
		}
		SceneTest::TearDown();
	}

	LoopNode *add(const char *p_name, Node *p_parent = nullptr) {
		LoopNode *n = memnew(LoopNode);
		n->set_name(p_name);
		(p_parent ? p_parent : (Node *)tree->get_root())->add_child(n);
		return n;
	}

	// The signal's name is bound as an extra argument, so one recorder method can tell several
	// signals apart. It suits signals without arguments of their own, since on_tree_signal takes
	// just one.
	void trace_tree_signal(LoopNode *p_recorder, const char *p_signal) {
		tree->connect(p_signal, p_recorder, "on_tree_signal", Node::make_binds(String(p_signal)));
	}

};

TEST_F(SceneTreeLoopTest, PhysicsStepAndIdleFrameRunTheirServicesInOrder) {
	LoopNode *a = add("A");
	a->set_physics_process(true);
	a->set_physics_process_internal(true);
	a->set_process(true);
	a->set_process_internal(true);
	a->add_to_group("g");
	trace_tree_signal(a, "physics_frame");
	trace_tree_signal(a, "idle_frame");
	trace_tree_signal(a, "screen_resized");
	// A wait of 0 would be over at once, yet the timer outlives the physics case that runs first:
	// timers move on in idle frames.
	Ref<SceneTreeTimer> timer = tree->create_timer(0);
	timer->connect("timeout", a, "on_tree_signal", Node::make_binds(String("timeout")));

	struct StepCase {
		bool physics;
		std::vector<std::string> expected;
	};
	// The two kinds of step differ in order. A physics step delivers deferred calls after the
	// process notifications, an idle frame before them. In both, unique group calls come after
	// processing, then queued deletions, with idle callbacks last.
	const StepCase cases[] = {
		{ true, { "tree:physics_frame", "A:INTERNAL_PHYSICS", "A:PHYSICS", "A:ugc", "A:deferred", "D:PREDELETE", "idle_callback" } },
		{ false, { "tree:idle_frame", "A:deferred", "A:INTERNAL_PROCESS", "A:PROCESS", "tree:screen_resized", "A:ugc", "D:PREDELETE", "tree:timeout", "idle_callback" } },
	};
	for (const StepCase &c : cases) {
		// A new node for each case, as the step frees it.
		LoopNode *doomed = add("D");
		tree->queue_delete(doomed);
		tree->call_group_flags(SceneTree::GROUP_CALL_UNIQUE, "g", "ugc");
		a->call_deferred("deferred");
		// Set before the physics case too, whose list has no "screen_resized": the idle frame is
		// what notices the new size.
		os.os.window_size = Size2(800, 480);
		// Drops the lines left by the setup and the previous case, so the list holds this step
		// alone.
		trace().clear();
		if (c.physics) {
			EXPECT_FALSE(tree->iteration(0.25));
			// 0.25 and 0.5 have exact float values, so plain equality holds.
			EXPECT_EQ(tree->get_physics_process_time(), 0.25f);
		} else {
			EXPECT_FALSE(tree->idle(0.5));
			EXPECT_EQ(tree->get_idle_process_time(), 0.5f);
		}
		EXPECT_EQ(trace(), c.expected) << (c.physics ? "physics step" : "idle frame");
	}
}

TEST_F(SceneTreeLoopTest, NodeLeavingDuringADispatchGetsNoMore) {
	LoopNode *a = add("A");
	LoopNode *b = add("B");
	LoopNode *c = add("C");
	for (LoopNode *n : { a, b, c }) {
		n->set_physics_process(true);
	}
	a->on_notification = [this, b](LoopNode *, int p_what) {
		// The parent check keeps this to one removal, although the handler also sees later
		// notifications.
		if (p_what == Node::NOTIFICATION_PHYSICS_PROCESS && b->get_parent()) {
			// Queued before the removal but run by the flush after the dispatch. B is therefore
			// out of the tree when its turn comes, misses this step's notification, and is back
			// when the step ends.
			tree->get_root()->call_deferred("add_child", b);
			tree->get_root()->remove_child(b);
		}
	};
	tree->iteration(0.1);
	EXPECT_EQ(trace(), std::vector<std::string>({ "A:PHYSICS", "C:PHYSICS", "idle_callback" }));
	a->on_notification = nullptr;
	EXPECT_TRUE(b->is_inside_tree()); // added back by the flush of the same step
}

TEST_F(SceneTreeLoopTest, FrameCountsPhysicsStepsOnly) {
	EXPECT_EQ(tree->get_frame(), 0);
	tree->iteration(0.1);
	tree->iteration(0.1);
	tree->idle(0.1);
	// Three steps ran, but the idle frame does not count.
	EXPECT_EQ(tree->get_frame(), 2);
}

TEST_F(SceneTreeLoopTest, ScreenResizedOnlyWhenTheWindowChanges) {
	LoopNode *a = add("A");
	trace_tree_signal(a, "screen_resized");
	// The window still has the size the tree started with, so the first frame must not signal.
	tree->idle(0.1);
	EXPECT_EQ(trace(), std::vector<std::string>({ "idle_callback" }));

	trace().clear();
	os.os.window_size = Size2(640, 600);
	// Two frames after one resize: the first signals, the second finds nothing new. A change of
	// width alone, 1024 to 640, is enough.
	tree->idle(0.1);
	tree->idle(0.1);
	EXPECT_EQ(trace(), std::vector<std::string>({ "tree:screen_resized", "idle_callback", "idle_callback" }));
	EXPECT_EQ(tree->get_root()->get_size(), Size2(640, 600));
}

TEST_F(SceneTreeLoopTest, UniqueGroupCallsRunOncePerStep) {
	LoopNode *a = add("A");
	LoopNode *b = add("B");
	a->add_to_group("g");
	b->add_to_group("g");
	for (int i = 0; i < 3; i++) {
		// Three equal requests before the step collapse into one call for each member of the
		// group.
		tree->call_group_flags(SceneTree::GROUP_CALL_UNIQUE, "g", "ugc");
	}
	tree->idle(0.1);
	EXPECT_EQ(trace(), std::vector<std::string>({ "A:ugc", "B:ugc", "idle_callback" }));

	trace().clear();
	// The step before emptied the queue, so nothing runs again.
	tree->idle(0.1);
	EXPECT_EQ(trace(), std::vector<std::string>({ "idle_callback" }));
}

TEST_F(SceneTreeLoopTest, PauseModesDecideWhoProcesses) {
	LoopNode *inherit = add("I");
	LoopNode *stop = add("S");
	LoopNode *process = add("P");
	// Left on inherit under a node that processes while paused, so it should run where "I", which
	// inherits from the root, stops.
	LoopNode *under_process = add("U", process);
	stop->set_pause_mode(Node::PAUSE_MODE_STOP);
	process->set_pause_mode(Node::PAUSE_MODE_PROCESS);
	for (LoopNode *n : { inherit, stop, process, under_process }) {
		n->set_process(true);
	}

	// Made before the pause, since set_pause switches the physics servers that exist off and on.
	PhysicsServerSW physics;
	Physics2DServerSW physics_2d;

	tree->set_pause(true);
	// Repeating the current state does nothing: each node gets PAUSED once.
	tree->set_pause(true);
	EXPECT_FALSE(physics.is_active());
	EXPECT_FALSE(physics_2d.is_active());
	// PAUSED goes to every node whatever its mode; the mode decides who processes afterwards.
	EXPECT_EQ(trace(), std::vector<std::string>({ "I:PAUSED", "S:PAUSED", "P:PAUSED", "U:PAUSED" }));

	trace().clear();
	tree->idle(0.1);
	EXPECT_EQ(trace(), std::vector<std::string>({ "P:PROCESS", "U:PROCESS", "idle_callback" }));

	trace().clear();
	tree->set_pause(false);
	EXPECT_TRUE(physics.is_active());
	EXPECT_TRUE(physics_2d.is_active());
	tree->idle(0.1);
	EXPECT_EQ(trace(), std::vector<std::string>({ "I:UNPAUSED", "S:UNPAUSED", "P:UNPAUSED", "U:UNPAUSED", "I:PROCESS", "S:PROCESS", "P:PROCESS", "U:PROCESS", "idle_callback" }));
}

TEST_F(SceneTreeLoopTest, QuitRequestsAndQuit) {
	LoopNode *a = add("A");
	// With automatic acceptance off, the request still reaches the nodes, but the loop goes on
	// until someone calls quit().
	tree->set_auto_accept_quit(false);
	tree->notification(MainLoop::NOTIFICATION_WM_QUIT_REQUEST);
	EXPECT_EQ(trace(), std::vector<std::string>({ "A:QUIT_REQUEST" }));
	EXPECT_FALSE(tree->idle(0.1));

	// A node that agrees to the request quits itself.
	a->on_notification = [this](LoopNode *, int p_what) {
		if (p_what == MainLoop::NOTIFICATION_WM_QUIT_REQUEST) {
			tree->quit();
		}
	};
	tree->notification(MainLoop::NOTIFICATION_WM_QUIT_REQUEST);
	EXPECT_TRUE(tree->iteration(0.1));
	// The wish to end stays set after the first step that reports it, in both kinds of step.
	EXPECT_TRUE(tree->idle(0.1));
}

TEST_F(SceneTreeLoopTest, AcceptedCloseAndGoBackRequestsEndTheLoop) {
	tree->notification(MainLoop::NOTIFICATION_WM_GO_BACK_REQUEST);
	EXPECT_TRUE(tree->idle(0.1));

	// A tree that was told to quit keeps reporting the end, so the next half needs a new one. The
	// fixture's pointer is replaced too, so TearDown frees the right tree.
	SceneTree *other = tree;
	other->finish();
	memdelete(other);
	tree = memnew(SceneTree);
	tree->init();
	tree->set_quit_on_go_back(false);
	tree->notification(MainLoop::NOTIFICATION_WM_GO_BACK_REQUEST);
	EXPECT_FALSE(tree->idle(0.1));
	tree->notification(MainLoop::NOTIFICATION_WM_QUIT_REQUEST);
	EXPECT_TRUE(tree->idle(0.1));
}

TEST_F(SceneTreeLoopTest, WindowNotificationsReachTheNodes) {
	LoopNode *a = add("A");
	LoopNode *b = add("B");
	// The translation change goes to every node, the unfocus request just to the members of
	// "input"; A is there to show the difference.
	b->add_to_group("input");
	tree->notification(MainLoop::NOTIFICATION_TRANSLATION_CHANGED);
	tree->notification(MainLoop::NOTIFICATION_WM_UNFOCUS_REQUEST);
	EXPECT_EQ(trace(), std::vector<std::string>({ "A:TRANSLATION", "B:TRANSLATION", "B:UNFOCUS" }));
	(void)a;
}

TEST_F(SceneTreeLoopTest, DeferredDeletion) {
	LoopNode *a = add("A");
	LoopNode *b = add("B");
	ObjectID b_id = b->get_instance_id();

	tree->queue_delete(a);
	// Queued twice but freed once: the flush must not touch it again after the first free.
	tree->queue_delete(a);
	EXPECT_TRUE(a->is_queued_for_deletion());
	tree->queue_delete(b);
	// Freed by hand while still queued. The flush has to notice that the object is gone and pass
	// over it.
	memdelete(b);
	EXPECT_EQ(ObjectDB::get_instance(b_id), nullptr);
	// Removes B's own PREDELETE line, so the list shows what the flush itself freed.
	trace().clear();

	tree->iteration(0.1);
	EXPECT_EQ(trace(), std::vector<std::string>({ "A:PREDELETE", "idle_callback" }));
	EXPECT_EQ(tree->get_root()->get_child_count(), 0);

	EXPECT_REPORT(tree->queue_delete(nullptr), "Parameter ' p_object ' is null.");

	// A counted object stays with its references.
	Ref<Reference> counted;
	counted.instance();
	EXPECT_REPORT(tree->queue_delete(counted.ptr()), "Condition ' Object::cast_to<Reference>(p_object) ' is true.");
	tree->idle(0.1);
	EXPECT_FALSE(counted->is_queued_for_deletion());
	// The refused call neither marks the object nor takes a reference from it.
	EXPECT_EQ(counted->reference_get_count(), 1);

	// The root stays until finish.
	Viewport *root = tree->get_root();
	EXPECT_REPORT(root->queue_delete(), "Condition ' p_object == root ' is true.");
	tree->idle(0.1);
	EXPECT_FALSE(root->is_queued_for_deletion());
	EXPECT_EQ(ObjectDB::get_instance(root->get_instance_id()), root);
}

TEST_F(SceneTreeLoopTest, ObjectsFreedDuringTheFlushMayQueueMore) {
	LoopNode *a = add("A");
	LoopNode *b = add("B");
	a->on_notification = [this, b](LoopNode *, int p_what) {
		if (p_what == Object::NOTIFICATION_PREDELETE) {
			// Queued while the flush is already freeing A. B goes in the same flush, as its line
			// stands before "idle_callback", so the flush runs until the queue is empty.
			tree->queue_delete(b);
		}
	};
	tree->queue_delete(a);
	tree->idle(0.1);
	EXPECT_EQ(trace(), std::vector<std::string>({ "A:PREDELETE", "B:PREDELETE", "idle_callback" }));
}

TEST_F(SceneTreeLoopTest, QueueDeleteFromOtherThreads) {
	// An even count shared by two threads: one takes 0, 2, up to 62, the other 1, 3, up to 63.
	// They only read the vector, so the tree's queue is what they compete for.
	const int count = 64;
	std::vector<LoopNode *> nodes;
	for (int i = 0; i < count; i++) {
		nodes.push_back(add("N"));
	}
	struct Work {
		SceneTree *tree;
		std::vector<LoopNode *> *nodes;
		int from;
	};
	auto run = [](void *p_ud) {
		Work *w = (Work *)p_ud;
		for (int i = w->from; i < (int)w->nodes->size(); i += 2) {
			w->tree->queue_delete((*w->nodes)[i]);
		}
	};
	Work w0 = { tree, &nodes, 0 };
	Work w1 = { tree, &nodes, 1 };
	Thread *t0 = Thread::create(run, &w0);
	Thread *t1 = Thread::create(run, &w1);
	// The work records and the vector live on this stack, so both threads must end before the test
	// goes on.
	WITHIN_DEADLINE(Thread::wait_to_finish(t0));
	WITHIN_DEADLINE(Thread::wait_to_finish(t1));
	memdelete(t0);
	memdelete(t1);

	// The threads only queue. The nodes are still children here and are freed by the next idle
	// frame on this thread.
	EXPECT_EQ(tree->get_root()->get_child_count(), count);
	tree->idle(0.1);
	EXPECT_EQ(tree->get_root()->get_child_count(), 0);
}

TEST_F(SceneTreeLoopTest, InputPhases) {
	LoopNode *a = add("A");
	LoopNode *b = add("B");
	a->set_process_input(true);
	a->set_process_unhandled_input(true);
	a->set_process_unhandled_key_input(true);
	// B takes no unhandled key input, so that phase shows A alone.
	b->set_process_input(true);
	b->set_process_unhandled_input(true);

	Ref<InputEventKey> key;
	key.instance();
	key->set_pressed(true);
	key->set_scancode(KEY_A);
	tree->input_event(key);
	// The last node sees input first.
	EXPECT_EQ(trace(), std::vector<std::string>({ "B:_input", "A:_input", "B:_unhandled_input", "A:_unhandled_input", "A:_unhandled_key_input", "idle_callback" }));
	EXPECT_EQ(tree->get_event_count(), 1);

	// A node that handles the event in the first phase ends the dispatch.
	trace().clear();
	b->handles_input = true;
	tree->input_event(key);
	EXPECT_EQ(trace(), std::vector<std::string>({ "B:_input", "idle_callback" }));
	EXPECT_EQ(tree->get_event_count(), 2);

	// Every event starts unhandled.
	trace().clear();
	b->handles_input = false;
	// A mark left over from before must not silence the next event: dispatch clears it first, and
	// all six lines come again.
	tree->set_input_as_handled();
	tree->input_event(key);
	EXPECT_FALSE(tree->is_input_handled());
	EXPECT_EQ(trace().size(), 6u);
}

// A null event (a script's input_event(null)) is refused where it enters,
// before any node or viewport sees it: the viewports mapped it into their
// coordinates through the null reference.
TEST_F(SceneTreeLoopTest, ANullEventIsRefusedWhereItEnters) {
	LoopNode *a = add("A");
	a->set_process_input(true);
	a->set_process_unhandled_input(true);
	// Gives the table a canvas item, whose make_input_local is an entry point of its own.
	Node2D *item = memnew(Node2D);
	tree->get_root()->add_child(item);
	const Ref<InputEvent> none;
	// The bound methods as a script calls them, with one nil argument.
	auto call_with_nil = [&](const char *p_method) {
		const Variant nil;
		const Variant *args[1] = { &nil };
		Variant::CallError ce;
		tree->get_root()->call(p_method, args, 1, ce);
		// The call itself must succeed. That shows nil was accepted as the argument and refused
		// inside the method, not by the argument check.
		EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	};
	const struct {
		const char *entry;
		std::function<void()> call;
		const char *report;
	} entries[] = {
		{ "tree", [&] { tree->input_event(none); }, "Condition ' p_event.is_null() ' is true." },
		{ "viewport input", [&] { call_with_nil("_vp_input"); }, "Condition ' p_event.is_null() ' is true." },
		{ "viewport unhandled input", [&] { call_with_nil("_vp_unhandled_input"); }, "Condition ' p_event.is_null() ' is true." },
		{ "canvas item", [&] { EXPECT_TRUE(item->make_input_local(none).is_null()); }, "Condition ' p_event.is_null() ' is true. returned: p_event" },
	};
	for (const auto &e : entries) {
		SCOPED_TRACE(e.entry);
		EXPECT_REPORT(e.call(), e.report);
	}
	// Refused before it is counted, and no node saw it.
	EXPECT_EQ(tree->get_event_count(), 0);
	EXPECT_TRUE(trace().empty());
}

TEST_F(SceneTreeLoopTest, RemoteDebuggerQuitKeyAndTreeDump) {
	LoopNode *a = add("A");
	add("A1", a);
	add("B");

	RecordingDebugger debugger;
	// The fixture's tree was made before this debugger existed, so a second one is needed to see
	// the hook. It is set by construction, before any init().
	SceneTree *second = memnew(SceneTree);
	EXPECT_EQ(debugger.request_func, &SceneTree::_debugger_request_tree);
	EXPECT_EQ(debugger.request_udata, second);
	second->finish();
	memdelete(second);

	struct KeyCase {
		bool pressed;
		bool echo;
		uint32_t scancode;
		int quits;
	};
	// Just a fresh press of F8 asks to quit: not its echo, its release or another key.
	const KeyCase cases[] = {
		{ true, false, KEY_F8, 1 },
		{ true, true, KEY_F8, 0 },
		{ false, false, KEY_F8, 0 },
		{ true, false, KEY_F7, 0 },
	};
	for (const KeyCase &c : cases) {
		debugger.quit_requests = 0;
		Ref<InputEventKey> key;
		key.instance();
		key->set_pressed(c.pressed);
		key->set_echo(c.echo);
		key->set_scancode(c.scancode);
		// The debugger's key must work even if an earlier event was marked as handled.
		tree->set_input_as_handled();
		tree->input_event(key);
		EXPECT_EQ(debugger.quit_requests, c.quits) << c.pressed << c.echo << c.scancode;
	}

	// Asked of the fixture's tree directly, since the hook went with the second tree.
	SceneTree::_debugger_request_tree(tree);
	EXPECT_EQ(utf8(debugger.last_message), "scene_tree");
	Array d = debugger.last_data;
	// Four nodes of four items each, parents before their children: root, A, A1, B at levels 0, 1,
	// 2, 1.
	ASSERT_EQ(d.size(), 16);
	const int levels[] = { 0, 1, 2, 1 };
	const char *names[] = { "root", "A", "A1", "B" };
	const char *classes[] = { "Viewport", "LoopNode", "LoopNode", "LoopNode" };
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(int(d[i * 4]), levels[i]);
		EXPECT_EQ(utf8(d[i * 4 + 1]), names[i]);
		EXPECT_EQ(utf8(d[i * 4 + 2]), classes[i]);
	}
	// Item 7, the last of A's four, is its id.
	EXPECT_EQ(uint64_t(d[4 * 1 + 3]), a->get_instance_id());
}

// The table lasts as long as the process, so it is filled in a child process.
TEST_F(SceneTreeLoopTest, IdleCallbacksStopAtTheLimit) {
	// Static, so that the lambda needs no capture and converts to the plain function pointer the
	// table takes.
	static int calls = 0;
	static void (*counting)() = []() { calls++; };
	// The fixture's own callback already holds a slot, so filling up to the limit must be refused
	// at least once. Each refusal gives one report, so limit minus reports is the number added.
	// One physics step, one idle frame and one input event then make three calls of each. The
	// child leaves through _exit, which skips the usual cleanup, hence the flush before it.
	EXPECT_EXIT(
			{
				ReportCapture capture;
				for (int i = 0; i < SceneTree::MAX_IDLE_CALLBACKS; i++) {
					SceneTree::add_idle_callback(counting);
				}
				std::vector<std::string> reports = capture.messages();
				int added = SceneTree::MAX_IDLE_CALLBACKS - (int)reports.size();
				bool ok = !reports.empty() && reports.back() == "Condition ' idle_callback_count >= MAX_IDLE_CALLBACKS ' is true.";
				calls = 0;
				tree->iteration(0.1);
				ok = ok && calls == added;
				tree->idle(0.1);
				Ref<InputEventKey> key;
				key.instance();
				tree->input_event(key);
				ok = ok && calls == 3 * added;
				fflush(stdout);
				_exit(ok ? 0 : 1);
			},
			::testing::ExitedWithCode(0), "");
}

TEST_F(SceneTreeLoopTest, TransformNotificationsAreDeliveredOnceAndMayRequeue) {
	LoopNode *a = add("A");
	SelfList<Node> entry(a);
	int rounds = 0;
	a->on_notification = [&](LoopNode *, int p_what) {
		// The first delivery queues the entry again from inside the flush. It must wait for the
		// next flush, or a node that keeps requeuing would hold the loop forever.
		if (p_what == 29 && rounds++ == 0) {
			tree->add_transform_change(&entry);
		}
	};
	tree->add_transform_change(&entry);
	tree->flush_transform_notifications();
	EXPECT_EQ(trace(), std::vector<std::string>({ "A:TRANSFORM" }));
	tree->flush_transform_notifications();
	EXPECT_EQ(trace(), std::vector<std::string>({ "A:TRANSFORM", "A:TRANSFORM" }));
	// The second delivery queued nothing, so the third flush adds no line.
	tree->flush_transform_notifications();
	EXPECT_EQ(trace().size(), 2u);
	// The handler refers to locals of this test, and the node lives on until TearDown.
	a->on_notification = nullptr;
}

TEST_F(SceneTreeLoopTest, TransformReceiverMayUnlinkTheNextPendingEntry) {
	// A is delivered first and does something to B's pending entry; B then
	// gets one delivery at most and nothing is reported.
	enum Action {
		UNLINK,
		FREE,
		NESTED_FLUSH,
	};
	const struct {
		Action action;
		std::vector<std::string> expected;
	} cases[] = {
		{ UNLINK, { "A:TRANSFORM" } },
		{ FREE, { "A:TRANSFORM" } },
		{ NESTED_FLUSH, { "A:TRANSFORM", "B:TRANSFORM" } },
	};
	for (const auto &c : cases) {
		LoopNode *a = add("A");
		LoopNode *b = add("B");
		SelfList<Node> entry_a(a);
		// On the heap, because the FREE case destroys the entry while it is pending.
		SelfList<Node> *entry_b = memnew(SelfList<Node>(b));
		a->on_notification = [&](LoopNode *, int p_what) {
			if (p_what != 29) {
				return;
			}
			switch (c.action) {
				case UNLINK:
					// A flush that had remembered B's entry as the next one before calling A would
					// go on to an entry no longer in the list.
					tree->remove_transform_change(entry_b);
					break;
				case FREE:
					memdelete(entry_b);
					entry_b = nullptr;
					break;
				case NESTED_FLUSH:
					// The inner flush delivers B, and the outer one must then find the list empty:
					// two lines, not three.
					tree->flush_transform_notifications();
					break;
			}
		};
		// B is added first because the newest entry is delivered first, which puts A ahead of it.
		tree->add_transform_change(entry_b);
		tree->add_transform_change(&entry_a);
		trace().clear();
		EXPECT_NO_REPORT(tree->flush_transform_notifications());
		EXPECT_EQ(trace(), c.expected) << c.action;
		EXPECT_FALSE(entry_a.in_list()) << c.action;
		// Null after the FREE case, where the handler has already destroyed it.
		if (entry_b) {
			EXPECT_FALSE(entry_b->in_list()) << c.action;
			memdelete(entry_b);
		}
		a->on_notification = nullptr;
		memdelete(a);
		memdelete(b);
	}
}

TEST_F(SceneTreeLoopTest, DestroyingATreeWithPendingTransformsUnlinksThem) {
	// Never added to the tree, so finish() does not free it and its entry is still pending when
	// the tree goes.
	LoopNode *outside = memnew(LoopNode);
	SelfList<Node> entry(outside);
	tree->add_transform_change(&entry);
	tree->finish();
	// The list of pending entries reports that it is not empty, yet unlinks them. An entry left
	// linked would later reach into the freed list.
	EXPECT_REPORT(memdelete(tree), "Condition ' _first != __null ' is true.");
	tree = nullptr;
	EXPECT_EQ(entry.in_list(), false);
	memdelete(outside);
}

TEST_F(SceneTreeLoopTest, FinishFreesTheWholeTree) {
	LoopNode *a = add("A");
	add("A1", a);
	LoopNode *queued = add("Q");
	tree->queue_delete(queued);
	tree->finish();
	EXPECT_EQ(tree->get_root(), nullptr);
	// The deletion queue is flushed before the rest is torn down, so Q comes first although it was
	// added last. A parent gets its notification before its children.
	EXPECT_EQ(trace(), std::vector<std::string>({ "Q:PREDELETE", "A:PREDELETE", "A1:PREDELETE" }));
	memdelete(tree);
	tree = nullptr;
}

TEST_F(SceneTreeLoopTest, DroppedFilesAreSignalled) {
	LoopNode *a = add("A");
	tree->connect("files_dropped", a, "on_files");
	Vector<String> files;
	files.push_back("/a.png");
	files.push_back("/b.png");
	tree->drop_files(files, 1);
	// The signal carries the whole list and the screen number, so two files make one call.
	EXPECT_EQ(trace(), std::vector<std::string>({ "files:/a.png,/b.png,1" }));
}

TEST_F(SceneTreeLoopTest, AFreedTreeLeavesTheDebuggerNoDumpHook) {
	// The remote debugger dumps the newest tree through the hook that tree
	// gave it: a freed tree left the hook on freed memory for the next
	// request.
	RecordingDebugger debugger;
	SceneTree *second = memnew(SceneTree);
	ASSERT_EQ(debugger.request_udata, second);
	second->finish();
	memdelete(second);
	EXPECT_EQ(debugger.request_func, nullptr);
	// EXPECT_EQ does not stop the test, so a hook left behind would be called here with the freed
	// tree.
	if (debugger.request_func) {
		debugger.request_func(debugger.request_udata);
	}
	EXPECT_EQ(debugger.last_message, String());
	// A newer tree hooks itself in again.
	SceneTree *third = memnew(SceneTree);
	EXPECT_EQ(debugger.request_func, &SceneTree::_debugger_request_tree);
	EXPECT_EQ(debugger.request_udata, third);
	third->finish();
	memdelete(third);
}

TEST_F(SceneTreeLoopTest, AHandlerCannotFreeTheTreeThatRunsIt) {
	// A node's handler frees the tree from inside the step that called it
	// (a script's get_tree().free()): the tree would go on through its own
	// freed memory. The free is refused, the step ends, the tree runs on,
	// and it is freed once it is not running.
	struct Case {
		const char *name;
		// The notification at which the handler tries the free; step is the call that makes the
		// tree send it.
		int on;
		std::function<void(SceneTree *)> step;
	};
	Ref<InputEventKey> key;
	key.instance();
	key->set_scancode(KEY_A);
	key->set_pressed(true);
	const Case cases[] = {
		{ "a process notice", Node::NOTIFICATION_PROCESS, [](SceneTree *t) { t->idle(0.1); } },
		{ "a physics notice", Node::NOTIFICATION_PHYSICS_PROCESS, [](SceneTree *t) { t->iteration(0.1); } },
		{ "a window notice", MainLoop::NOTIFICATION_WM_FOCUS_OUT, [](SceneTree *t) { t->notification(MainLoop::NOTIFICATION_WM_FOCUS_OUT); } },
		{ "a quit request", MainLoop::NOTIFICATION_WM_QUIT_REQUEST, [](SceneTree *t) { t->notification(MainLoop::NOTIFICATION_WM_QUIT_REQUEST); } },
		{ "the pre-delete notice at finish", Node::NOTIFICATION_PREDELETE, [](SceneTree *t) { t->finish(); } },
	};
	const std::string refused = "Can't free the scene tree from the handlers it runs: it is the main loop, and quit() ends it.";
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		LoopNode *a = add("A");
		a->set_process(true);
		a->set_physics_process(true);
		// Kept as an id, so that the handler and the checks can ask whether the tree still exists
		// without touching it.
		const ObjectID tree_id = tree->get_instance_id();
		const int on = c.on;
		bool freed_once = false;
		a->on_notification = [tree_id, on, &freed_once](LoopNode *, int p_what) {
			Object *t = ObjectDB::get_instance(tree_id);
			// One attempt for each case. The steps that follow send the same notification again
			// and must pass without a report.
			if (p_what == on && t && !freed_once) {
				freed_once = true;
				Variant::CallError err;
				t->call("free", nullptr, 0, err);
			}
		};
		EXPECT_REPORT(c.step(tree), refused);
		ASSERT_EQ(ObjectDB::get_instance(tree_id), tree);
		// Still a working tree.
		EXPECT_NO_REPORT(tree->iteration(0.1));
		EXPECT_NO_REPORT(tree->idle(0.1));
		tree->finish();
		EXPECT_NO_REPORT(memdelete(tree));
		EXPECT_EQ(ObjectDB::get_instance(tree_id), nullptr);
		// The next case, and TearDown after the last one, need a live tree.
		tree = memnew(SceneTree);
		tree->init();
	}
}

TEST_F(SceneTreeLoopTest, TheTreeTheOSRunsCannotBeFreedUntilTheOSLetsGo) {
	// The OS holds the tree as its main loop and steps it every frame: a
	// free between the steps (a deferred free that the frame loop flushes,
	// a script's or a caller's free) would leave the next frame stepping
	// freed memory, and so would one from a handler inside a step. The
	// free is refused, the tree runs on, and it is freed once the OS has
	// let go of it.
	struct Case {
		const char *name;
		std::function<void(SceneTree *)> free;
	};
	const Case cases[] = {
		{ "a deferred free flushed between frames", [](SceneTree *t) {
			 // The call only queues; the flush then frees the tree with no step running, so a
			 // check for a running step alone would not catch it.
			 t->call_deferred("free");
			 MessageQueue::get_singleton()->flush();
		 } },
		{ "a script's free", [](SceneTree *t) {
			 Variant::CallError err;
			 t->call("free", nullptr, 0, err);
		 } },
		{ "a caller's memdelete", [](SceneTree *t) { memdelete(t); } },
		{ "a process handler's free", [](SceneTree *t) {
			 LoopNode *n = memnew(LoopNode);
			 t->get_root()->add_child(n);
			 n->set_process(true);
			 const ObjectID tree_id = t->get_instance_id();
			 n->on_notification = [tree_id](LoopNode *p_node, int p_what) {
				 Object *held = ObjectDB::get_instance(tree_id);
				 if (p_what == Node::NOTIFICATION_PROCESS && held) {
					 // Stops further tries: the idle frame run later to show a working tree must
					 // stay silent.
					 p_node->set_process(false);
					 Variant::CallError err;
					 held->call("free", nullptr, 0, err);
				 }
			 };
			 t->idle(0.1);
		 } },
	};
	// The handler case expects this text too: being held by the OS is what gets reported, even
	// when the free comes from inside a step.
	const std::string refused = "Can't free the main loop while the OS runs it: the OS frees it when the game ends (a scene tree ends it with quit()).";
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		os.os.set_test_main_loop(tree);
		const ObjectID tree_id = tree->get_instance_id();
		// All four ways must be stopped before destruction begins, memdelete included, and the
		// tree must still be the same object under the same id.
		EXPECT_REPORT(c.free(tree), refused);
		ASSERT_EQ(ObjectDB::get_instance(tree_id), tree);
		ASSERT_EQ(os.os.get_main_loop(), tree);
		// Still a working tree.
		EXPECT_NO_REPORT(tree->iteration(0.1));
		EXPECT_NO_REPORT(tree->idle(0.1));
		tree->finish();
		// The tree is let go before the free, as memdelete would be refused again while the OS
		// holds it.
		os.os.set_test_main_loop(nullptr);
		EXPECT_NO_REPORT(memdelete(tree));
		EXPECT_EQ(ObjectDB::get_instance(tree_id), nullptr);
		tree = memnew(SceneTree);
		tree->init();
	}
}

} // namespace
