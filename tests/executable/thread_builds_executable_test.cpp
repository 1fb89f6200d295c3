// Objects a thread builds queue deferred work of their own (a container's
// tab update, a graph's layer raise, a gradient's bake, a blend space's
// triangulation) or are reached from the main thread meanwhile (a
// translation's notice to the tree, an animated texture's step each frame),
// while the main thread's frames flush the message queue beside the thread.
// The work must wait for the handover, the notice must go to the main
// thread and the step must share the object's lock with the setters: each
// row builds and lets go of its objects until both it has built its rounds
// and the main thread has drawn its frames meanwhile, then must end by
// itself with exit status 0, its row printed, no sanitizer report and no
// crash. First the classes and the loaded file whose work ran mid-build,
// then every class a script can make, with every property of its list set,
// handed over each way and freed.

#include "support/child_process.h"
#include "support/script_game.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace thread_builds_executable_test {

// A hung or crashed game fails its row instead of the whole binary; the
// sweep over the class registry takes longest (minutes on the sanitizer
// builds).
const int BUILDS_RUN_TIMEOUT_SEC = 900;

struct BuildsGame {
	std::string name;
	std::string script;
	std::vector<std::pair<std::string, std::string>> files;
	// Each must be a whole line of the game's output.
	std::vector<std::string> lines;
	// The sweep sets every property of every class, some to values a class
	// refuses with a report: only crashes and the queue's reports fail it.
	bool class_reports_allowed = false;
};

// What a report says when deferred work ran on an object torn down or
// changed under it: an index past the end that ends the game, a call after
// the free. (The sweep's refused values are reported "out of size" too, as
// errors that go on: only the fatal kind counts.)
const char *const BUILD_FAULTS[] = { "FATAL", "Error calling deferred method", "Object was deleted", "Sanitizer", "runtime error:" };

std::string run_builds_game(const BuildsGame &p_game) {
	SCOPED_TRACE(p_game.name);
	const tandu_test::ChildRun run = tandu_test::run_script_game("Thread builds", p_game.script, p_game.files, BUILDS_RUN_TIMEOUT_SEC);
	const std::string err = tandu_test::without_colour_codes(run.err);
	EXPECT_FALSE(run.timed_out);
	EXPECT_EQ(run.status, 0) << run.out << err;
	for (const std::string &line : p_game.lines) {
		EXPECT_TRUE(tandu_test::has_line(run.out, line)) << line << "\n"
											 << run.out << err;
	}
	if (!p_game.class_reports_allowed) {
		EXPECT_EQ(err.find("ERROR"), std::string::npos) << err;
	}
	for (const char *fault : BUILD_FAULTS) {
		EXPECT_EQ(err.find(fault), std::string::npos) << fault << "\n"
													 << err;
	}
	return run.out;
}

std::string with(std::string p_text, const std::string &p_mark, const std::string &p_value) {
	for (size_t at = p_text.find(p_mark); at != std::string::npos; at = p_text.find(p_mark, at + p_value.size())) {
		p_text.replace(at, p_mark.size(), p_value);
	}
	return p_text;
}

// A thread runs build() over and over; the main thread counts its frames.
// The thread stops once it built %ROUNDS% times and the main thread drew
// %FRAMES% frames meanwhile: every row's build ran beside flushes. Rows
// whose work emits a signal also hold their object, work pending, across
// a flush now and then, and connect that signal to ran_mid_build().
const char *BUILDER_SCRIPT = R"(extends Node

var quitting = false
var state = Mutex.new()
var frames = 0
var built = -1
var thread = Thread.new()

# Connected to what an object's deferred work emits: the thread's objects
# are its own until it lets go of them, so this must never run.
func ran_mid_build():
	print("ran mid-build")

# Set by the thread, under state, across a setter whose notice reaches the
# tree: the tree is the main thread's, so a notice that finds it set was
# delivered on the thread, inside the setter.
var in_setter = false
var notices = 0

func _notification(what):
	if what == NOTIFICATION_TRANSLATION_CHANGED and state != null:
		state.lock()
		if in_setter:
			ran_mid_build()
		else:
			notices += 1
		state.unlock()

# Returns once the main thread has flushed its queue at least once since
# the call: a frame's count goes up before its flush, so two of them.
func wait_flush():
	state.lock()
	var start = frames
	state.unlock()
	var now = start
	while now < start + 2:
		state.lock()
		now = frames
		state.unlock()

func build(_i):
%BUILD%

func work(_u):
	var n = 0
	while true:
		build(n)
		n += 1
		state.lock()
		var seen = frames
		state.unlock()
		if n >= %ROUNDS% and seen >= %FRAMES%:
			break
	state.lock()
	built = n
	state.unlock()

func _ready():
%READY%
	thread.start(self, "work")

func _process(_d):
	if quitting:
		return
	state.lock()
	frames += 1
	var done = built
	var told = notices
	state.unlock()
	if done >= 0:
		thread.wait_to_finish()
		print("row %ROW%: built")
		if told > 0:
			print("row %ROW%: the tree was told")
		quitting = true
		get_tree().quit()
)";

struct BuildRow {
	const char *row;
	// The body of build(), indented one tab.
	const char *build;
	// The body of _ready() before the thread starts, indented one tab.
	const char *ready;
	// Whether the build's setters tell the tree of a change, which must
	// still reach it, on the main thread.
	bool tells_tree = false;
};

// Each queues its own deferred work from the setters and child changes the
// build makes, and lets go of the object while that work is pending.
const BuildRow BUILD_ROWS[] = {
	{ "TabContainer", R"(	var tabs = TabContainer.new()
	var pages = []
	for k in range(4):
		var page = Control.new()
		tabs.add_child(page)
		pages.append(page)
	tabs.current_tab = 2
	tabs.connect("tab_selected", self, "ran_mid_build")
	for page in pages:
		tabs.remove_child(page)
		page.free()
		if _i % 20 == 0:
			wait_flush()
	tabs.free()
)",
			"	pass\n" },
	{ "GraphEdit", R"(	var graph = GraphEdit.new()
	for k in range(4):
		var node = GraphNode.new()
		graph.add_child(node)
		node.offset = Vector2(k * 10, k)
	graph.zoom = 1.5
	graph.scroll_offset = Vector2(5, 5)
	for node in graph.get_children():
		if node is GraphNode:
			graph.remove_child(node)
			node.free()
	graph.free()
)",
			"	pass\n" },
	{ "GradientTexture", R"(	var texture = GradientTexture.new()
	texture.gradient = Gradient.new()
	texture.connect("changed", self, "ran_mid_build")
	for w in range(1, 40):
		texture.width = w * 24
	if _i % 20 == 0:
		wait_flush()
)",
			"	pass\n" },
	{ "AnimationNodeBlendSpace2D", R"(	var space = AnimationNodeBlendSpace2D.new()
	space.connect("triangles_updated", self, "ran_mid_build")
	for k in range(12):
		space.add_blend_point(AnimationNodeAnimation.new(), Vector2(randf() * 2 - 1, randf() * 2 - 1))
	if _i % 20 == 0:
		wait_flush()
	while space.get_blend_point_count() > 0:
		space.remove_blend_point(0)
)",
			"	pass\n" },
	// The setter tells the main loop that translations changed, and the
	// loop walks the tree (a label translates its text again).
	{ "Translation", R"(	var translation = Translation.new()
	translation.add_message("hello", "bonjour")
	state.lock()
	in_setter = true
	if _i % 2 == 0:
		translation.locale = "fr"
	else:
		translation.locale = "de"
	in_setter = false
	state.unlock()
)",
			R"(	var label = Label.new()
	label.text = "hello"
	add_child(label)
)",
			true },
	// Each frame's pre-draw signal steps the animation on the main thread,
	// reading what the setters write: the thread sets it again right after
	// a frame, while the next one is drawn.
	{ "AnimatedTexture", R"(	var texture = AnimatedTexture.new()
	texture.frames = 4
	for k in range(4):
		texture.set_frame_delay(k, k * 0.01)
	texture.fps = 10
	if _i % 20 == 0:
		wait_flush()
		for k in range(40):
			texture.fps = 1 + k
			texture.set_frame_delay(k % 4, k * 0.02)
)",
			"	pass\n" },
	// Only a load: the loader's sets of the saved points queue the work.
	{ "a saved AnimationNodeBlendSpace2D loaded", R"(	var space = ResourceLoader.load("user://space.tres", "", true)
	if space == null or space.get_blend_point_count() != 24:
		print("load failed")
	else:
		space.connect("triangles_updated", self, "ran_mid_build")
		space.set_blend_point_position(0, Vector2(0.5, 0.5))
		if _i % 20 == 0:
			wait_flush()
)",
			R"(	var space = AnimationNodeBlendSpace2D.new()
	for k in range(24):
		space.add_blend_point(AnimationNodeAnimation.new(), Vector2(cos(k) * (k % 5) / 4.0, sin(k) * (k % 3) / 2.0))
	ResourceSaver.save("user://space.tres", space)
)" },
};

TEST(ThreadBuildsExecutableTest, ObjectsWhoseBuildQueuesDeferredWorkAreBuiltOnAThreadBesideTheMainThreadsFrames) {
	for (const BuildRow &row : BUILD_ROWS) {
		SCOPED_TRACE(row.row);
		const std::string script = with(with(with(with(with(BUILDER_SCRIPT, "%BUILD%", row.build), "%READY%", row.ready), "%ROUNDS%", "400"), "%FRAMES%", "60"), "%ROW%", row.row);
		std::vector<std::string> lines = { std::string("row ") + row.row + ": built" };
		if (row.tells_tree) {
			lines.push_back(std::string("row ") + row.row + ": the tree was told");
		}
		const std::string out = run_builds_game({ row.row, script, {}, lines });
		EXPECT_EQ(out.find("load failed"), std::string::npos) << out;
		EXPECT_EQ(out.find("ran mid-build"), std::string::npos) << out;
	}
}

// Every class a script can make but the main loops, in turn: a thread makes
// one, sets every property of its list (to a changed value of its type, a
// new resource of the hinted class for an object), gives a node two
// children and takes one back, then lets go of it, each round another way:
// freed on the thread or passed to the main thread by a deferred call (which
// puts a node in the tree and frees it the next frame). The last one made is
// set again and again while the main thread draws its frames, then returned
// through wait_to_finish and freed.
const char *CLASS_BUILDS_SCRIPT = R"(extends Node

var quitting = false
var classes = []
var current = -1
var state = Mutex.new()
var frames = 0
var built = -1
var thread = null
var in_tree = []
var taken = 0
# Taken nodes go under a node of their own: some change their parent's
# processing (a visibility enabler stops it off screen), and the frames
# are counted in this node's _process.
var holder = Node.new()

func changed_value(o, p):
	var v = o.get(p["name"])
	var t = p["type"]
	if t == TYPE_OBJECT:
		if p["hint"] == PROPERTY_HINT_RESOURCE_TYPE:
			for c in p["hint_string"].split(","):
				if ClassDB.class_exists(c) and ClassDB.can_instance(c):
					return ClassDB.instance(c)
		return v
	if v == null:
		return v
	if t == TYPE_BOOL:
		return not v
	if t == TYPE_INT:
		return v + 1
	if t == TYPE_REAL:
		return v + 0.5
	if t == TYPE_STRING:
		return v + "x"
	if t == TYPE_VECTOR2:
		return v + Vector2(1, 1)
	if t == TYPE_VECTOR3:
		return v + Vector3(1, 1, 1)
	if t == TYPE_COLOR:
		return Color(0.5, 0.25, 0.75, 1)
	return v

func set_all(o):
	for p in o.get_property_list():
		if p["type"] == TYPE_NIL or p["name"] == "script":
			continue
		if (p["usage"] & (PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_EDITOR)) == 0:
			continue
		o.set(p["name"], changed_value(o, p))

func make(name):
	var o = ClassDB.instance(name)
	if o == null:
		return null
	set_all(o)
	if o is Node:
		var a = Control.new()
		var b = Node2D.new()
		o.add_child(a)
		o.add_child(b)
		o.remove_child(a)
		a.free()
	return o

func let_go(o):
	if o != null and not (o is Reference):
		o.free()

func take(o):
	taken += 1
	if o is Node and o.get_parent() == null:
		holder.add_child(o)
		in_tree.append(o)
	else:
		let_go(o)

# The last one made is kept and set again and again until the main thread
# drew its frames: its work is queued while the thread still changes it.
func work(name):
	for n in range(%ROUNDS%):
		var o = make(name)
		if n % 2 == 0:
			let_go(o)
		else:
			call_deferred("take", o)
	var kept = make(name)
	var seen = 0
	while seen < %FRAMES%:
		if kept != null:
			set_all(kept)
		state.lock()
		seen = frames
		state.unlock()
	state.lock()
	built = %ROUNDS%
	state.unlock()
	return kept

func next_class():
	current += 1
	if current == classes.size():
		print("classes built: ", current, " of ", classes.size(), ", taken ", taken)
		quitting = true
		get_tree().quit()
		return
	state.lock()
	frames = 0
	built = -1
	state.unlock()
	thread = Thread.new()
	thread.start(self, "work", classes[current])

func _ready():
	add_child(holder)
	for c in ClassDB.get_class_list():
		if ClassDB.can_instance(c) and not ClassDB.is_parent_class(c, "MainLoop"):
			classes.append(c)
	classes.sort()
	print("classes to build: ", classes.size())
	next_class()

func _process(_d):
	if quitting:
		return
	for o in in_tree:
		if is_instance_valid(o):
			o.free()
	in_tree.clear()
	state.lock()
	frames += 1
	var done = built
	state.unlock()
	if done >= 0:
		var returned = thread.wait_to_finish()
		if returned != null:
			take(returned)
		print("class ", classes[current], ": built")
		next_class()
)";

TEST(ThreadBuildsExecutableTest, EveryClassAScriptCanMakeIsBuiltOnAThreadWithEveryPropertySetAndHandedOver) {
	const std::string out = run_builds_game({ "the class registry", with(with(CLASS_BUILDS_SCRIPT, "%ROUNDS%", "4"), "%FRAMES%", "2"), {}, {}, true });
	const size_t at = out.find("classes to build: ");
	ASSERT_NE(at, std::string::npos) << out;
	const int count = std::stoi(out.substr(at + 18));
	EXPECT_GT(count, 300) << out;
	EXPECT_NE(out.find("classes built: " + std::to_string(count) + " of " + std::to_string(count)), std::string::npos) << out;
}

} // namespace thread_builds_executable_test
