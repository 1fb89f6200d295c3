// Objects a thread makes beside the main thread's, each connecting what it
// connects by itself: sound players (to the audio server's bus layout),
// animated textures (to the rendering server's frame), receivers of the
// frame signals and of a resource used as an event bus, let go while the
// signal is emitted on another thread. Then rows drawn from the engine's own
// lists: every class a script can make, made, held and freed on four threads
// while the main thread does the same, and every signal of every engine
// singleton, emitted on a thread while others connect, disconnect and free
// its receivers. A run must end by itself with exit status 0, every row's
// count, no sanitizer report and no engine error.

#include "support/child_process.h"
#include "support/script_game.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// A hung game fails its row instead of the whole binary; the sweeps over the
// class registry take longest (about a minute on the sanitizer builds).
const int OBJECTS_RUN_TIMEOUT_SEC = 600;

// Drawing on a thread of its own: the frame signals are emitted there.
const char *RENDER_THREAD_OVERRIDE = "[rendering]\n\nthreads/thread_model=2\n";

struct ObjectsGame {
	std::string name;
	// main.tu, the scene root's script.
	std::string script;
	// Other files of the project, by path.
	std::vector<std::pair<std::string, std::string>> files;
	// Each must be a whole line of the game's output.
	std::vector<std::string> lines;
	// The sweeps make every class, some of which report what they lack
	// here (an AR interface, a device): only the connection machinery's
	// reports fail them.
	bool class_reports_allowed = false;
};

// What a report of the connection machinery says: a table two threads
// corrupted, a receiver called after its free.
const char *const CONNECTION_FAULTS[] = { "At: core/object", "Method not found", "Error calling method from signal", "_disconnect" };

std::string run_objects_game(const ObjectsGame &p_game) {
	SCOPED_TRACE(p_game.name);
	const tandu_test::ChildRun run = tandu_test::run_script_game("Thread objects", p_game.script, p_game.files, OBJECTS_RUN_TIMEOUT_SEC);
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
	for (const char *fault : CONNECTION_FAULTS) {
		EXPECT_EQ(err.find(fault), std::string::npos) << fault << "\n"
													 << err;
	}
	EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
	EXPECT_EQ(err.find("runtime error:"), std::string::npos) << err;
	return run.out;
}

std::string with(std::string p_text, const std::string &p_mark, const std::string &p_value) {
	for (size_t at = p_text.find(p_mark); at != std::string::npos; at = p_text.find(p_mark, at + p_value.size())) {
		p_text.replace(at, p_mark.size(), p_value);
	}
	return p_text;
}

// A thread makes and frees players (or instances a level of them) while the
// main thread makes 40 a frame in the tree and frees them the next frame.
// Each player connects itself to the audio server's bus_layout_changed.
const char *PLAYERS_SCRIPT = R"(extends Node

var quitting = false
var state = Mutex.new()
var thread_made = -1
var thread = Thread.new()
var held = []

func work(_u):
	var n = 0
	if "%LEVEL%" != "":
		var level = load("%LEVEL%")
		for i in range(%COUNT%):
			var l = level.instance()
			l.free()
			n += 1
	else:
		for i in range(%COUNT%):
			var p = %KIND%.new()
			p.free()
			n += 1
	state.lock()
	thread_made = n
	state.unlock()

func _ready():
	thread.start(self, "work")

func _process(_d):
	if quitting:
		return
	for p in held:
		p.free()
	held = []
	state.lock()
	var made = thread_made
	state.unlock()
	if made >= 0:
		thread.wait_to_finish()
		print("row %ROW%: ", made)
		quitting = true
		get_tree().quit()
		return
	for i in range(40):
		var p = %KIND%.new()
		add_child(p)
		held.append(p)
)";

std::string level_of_players() {
	std::string scene = "[tu_scene format=2]\n\n[node name=\"Level\" type=\"Node\"]\n";
	const char *kinds[] = { "AudioStreamPlayer", "AudioStreamPlayer2D", "AudioStreamPlayer3D" };
	for (int i = 0; i < 10; i++) {
		scene += "\n[node name=\"Sound" + std::to_string(i) + "\" type=\"" + kinds[i % 3] + "\" parent=\".\"]\n";
	}
	return scene;
}

TEST(ThreadObjectsExecutableTest, SoundPlayersMadeAndFreedOnAThreadBesideTheMainThreads) {
	struct PlayersRow {
		const char *row;
		const char *kind;
		const char *level;
		int count;
	};
	const PlayersRow rows[] = {
		{ "AudioStreamPlayer", "AudioStreamPlayer", "", 3000 },
		{ "AudioStreamPlayer2D", "AudioStreamPlayer2D", "", 3000 },
		{ "AudioStreamPlayer3D", "AudioStreamPlayer3D", "", 3000 },
		{ "a level of 10 players", "AudioStreamPlayer", "res://level.tscn", 150 },
	};
	for (const PlayersRow &row : rows) {
		std::string script = with(with(with(with(PLAYERS_SCRIPT, "%KIND%", row.kind), "%LEVEL%", row.level), "%COUNT%", std::to_string(row.count)), "%ROW%", row.row);
		run_objects_game({ row.row, script, { { "level.tscn", level_of_players() } }, { std::string("row ") + row.row + ": " + std::to_string(row.count) } });
	}
}

// A thread makes animated textures and lets them go (a level with an
// animated tile loaded and dropped) while the main thread draws: each one
// is a receiver of the rendering server's frame_pre_draw.
const char *ANIMATED_TEXTURES_SCRIPT = R"(extends Node

var quitting = false
var state = Mutex.new()
var thread_made = -1
var thread = Thread.new()
var frames = 0

func work(_u):
	var n = 0
	for i in range(%COUNT%):
		var t = AnimatedTexture.new()
		t.frames = 2
		n += 1
	state.lock()
	thread_made = n
	state.unlock()

func _ready():
	var sprite = Sprite.new()
	var img = Image.new()
	img.create(4, 4, false, Image.FORMAT_RGBA8)
	var tex = ImageTexture.new()
	tex.create_from_image(img)
	sprite.texture = tex
	add_child(sprite)
	thread.start(self, "work")

func _process(_d):
	if quitting:
		return
	frames += 1
	state.lock()
	var made = thread_made
	state.unlock()
	if made >= 0:
		thread.wait_to_finish()
		print("row animated textures: ", made)
		quitting = true
		get_tree().quit()
)";

// The main thread connects 20 nodes and 20 references a frame to each frame
// signal and lets them go 3 frames later (disconnected first or not), while
// the signals are emitted by the drawing, on its own thread.
const char *FRAME_RECEIVERS_SCRIPT = R"(extends Node

var quitting = false
class NodeReceiver:
	extends Node
	func on_frame():
		pass

class RefReceiver:
	extends Reference
	func on_frame():
		pass

var batches = []
var frames = 0
var let_go = 0

func _process(_d):
	if quitting:
		return
	frames += 1
	var batch = []
	for i in range(20):
		var n = NodeReceiver.new()
		var r = RefReceiver.new()
		for s in ["frame_pre_draw", "frame_post_draw"]:
			DodazoRuzudu.connect(s, n, "on_frame")
			DodazoRuzudu.connect(s, r, "on_frame")
		batch.append(n)
		batch.append(r)
	batches.append(batch)
	if batches.size() > 3:
		var old = batches.pop_front()
		for o in old:
			if %DISCONNECT%:
				for s in ["frame_pre_draw", "frame_post_draw"]:
					DodazoRuzudu.disconnect(s, o, "on_frame")
			if o is Node:
				o.free()
			let_go += 1
		old.clear()
	if frames == %FRAMES%:
		for b in batches:
			for o in b:
				if o is Node:
					o.free()
				let_go += 1
		batches.clear()
		print("row frame receivers: ", let_go)
		quitting = true
		get_tree().quit()
)";

TEST(ThreadObjectsExecutableTest, FrameSignalReceiversLetGoWhileTheFrameIsDrawnElsewhere) {
	run_objects_game({ "animated textures made and dropped on a thread while the main thread draws",
			with(ANIMATED_TEXTURES_SCRIPT, "%COUNT%", "20000"), {}, { "row animated textures: 20000" } });
	const int frames = 200;
	const std::string let_go = "row frame receivers: " + std::to_string(frames * 40);
	for (const char *disconnect : { "false", "true" }) {
		run_objects_game({ std::string("frame-signal receivers on the main thread, drawing on its own thread, disconnected first: ") + disconnect,
				with(with(FRAME_RECEIVERS_SCRIPT, "%DISCONNECT%", disconnect), "%FRAMES%", std::to_string(frames)),
				{ { "override.cfg", RENDER_THREAD_OVERRIDE } }, { let_go } });
	}
}

// A resource used as an event bus: a thread emits its signal while the main
// thread connects receivers and lets them go, disconnected first or not.
const char *EVENT_BUS_SCRIPT = R"(extends Node

var quitting = false
class NodeReceiver:
	extends Node
	func on_event(_what):
		pass

class RefReceiver:
	extends Reference
	func on_event(_what):
		pass

var bus = Resource.new()
var state = Mutex.new()
var emitted = -1
var thread = Thread.new()
var frames = 0
var let_go = 0

func work(_u):
	var n = 0
	for i in range(%EMITS%):
		bus.emit_signal("event", i)
		n += 1
	state.lock()
	emitted = n
	state.unlock()

func _ready():
	bus.add_user_signal("event")
	thread.start(self, "work")

func _process(_d):
	if quitting:
		return
	frames += 1
	for i in range(50):
		var n = NodeReceiver.new()
		var r = RefReceiver.new()
		bus.connect("event", n, "on_event")
		bus.connect("event", r, "on_event")
		if %DISCONNECT%:
			bus.disconnect("event", n, "on_event")
			bus.disconnect("event", r, "on_event")
		n.free()
		let_go += 2
	state.lock()
	var done = emitted
	state.unlock()
	if done >= 0:
		thread.wait_to_finish()
		print("row event bus: ", done, " emitted")
		quitting = true
		get_tree().quit()
)";

TEST(ThreadObjectsExecutableTest, AResourceEventBusEmittedOnAThreadWhileItsReceiversGo) {
	for (const char *disconnect : { "false", "true" }) {
		run_objects_game({ std::string("event bus, disconnected first: ") + disconnect,
				with(with(EVENT_BUS_SCRIPT, "%DISCONNECT%", disconnect), "%EMITS%", "100000"), {}, { "row event bus: 100000 emitted" } });
	}
}

// Every class a script can make but the main loops, in turn: four threads
// make a batch, hold it, free it, again, while the main thread makes and
// frees the same class. Each class prints its row once the threads are done.
const char *CLASS_SWEEP_SCRIPT = R"(extends Node

var quitting = false
var classes = []
var current = 0
var state = Mutex.new()
var finished = 0

func let_go(objects):
	for o in objects:
		if o != null and not (o is Reference):
			o.free()
	objects.clear()

func work(name):
	for pass_count in range(%ROUNDS%):
		var batch = []
		for i in range(%BATCH%):
			batch.append(ClassDB.instance(name))
		let_go(batch)
	state.lock()
	finished += 1
	state.unlock()

func sweep(name):
	state.lock()
	finished = 0
	state.unlock()
	var threads = []
	for i in range(4):
		var t = Thread.new()
		t.start(self, "work", name)
		threads.append(t)
	var held = []
	var done = 0
	while done < threads.size():
		let_go(held)
		for i in range(%BATCH%):
			held.append(ClassDB.instance(name))
		state.lock()
		done = finished
		state.unlock()
	let_go(held)
	for t in threads:
		t.wait_to_finish()
	print("class ", name, ": swept")

func _ready():
	# A main loop is made as the game's own (a tree made beside it takes
	# over the running tree's place): every other class a script can make.
	for c in ClassDB.get_class_list():
		if ClassDB.can_instance(c) and not ClassDB.is_parent_class(c, "MainLoop"):
			classes.append(c)
	classes.sort()
	print("classes to sweep: ", classes.size())

# Classes in turn, a frame's worth at a time, so the engine draws between.
func _process(_d):
	if quitting:
		return
	var began = OS.get_ticks_msec()
	while current < classes.size() and OS.get_ticks_msec() - began < 100:
		sweep(classes[current])
		current += 1
	if current == classes.size():
		print("classes swept: ", current, " of ", classes.size())
		quitting = true
		get_tree().quit()
)";

TEST(ThreadObjectsExecutableTest, EveryClassAScriptCanMakeIsMadeHeldAndFreedOnFourThreads) {
	const std::string out = run_objects_game({ "the class registry", with(with(CLASS_SWEEP_SCRIPT, "%ROUNDS%", "3"), "%BATCH%", "8"), {}, {}, true });
	// The sweep printed its class count, then one row per class.
	const size_t at = out.find("classes to sweep: ");
	ASSERT_NE(at, std::string::npos) << out;
	const int count = std::stoi(out.substr(at + 18));
	EXPECT_GT(count, 300) << out;
	EXPECT_TRUE(tandu_test::has_line(out, "classes swept: " + std::to_string(count) + " of " + std::to_string(count))) << out;
}

// Every signal of every engine singleton (found as the registry's classes
// name them, the bound ones without their leading underscore): a thread
// emits it over and over, with values of its arguments' types, while two
// threads connect receivers, disconnect some and free them all.
const char *SINGLETON_SIGNALS_SCRIPT = R"(extends Node

class NodeReceiver:
	extends Node
	func on_signal(_a = null, _b = null, _c = null, _d = null, _e = null, _f = null):
		pass

class RefReceiver:
	extends Reference
	func on_signal(_a = null, _b = null, _c = null, _d = null, _e = null, _f = null):
		pass

var quitting = false
var rows = []
var current = 0

func emit(row):
	var singleton = Engine.get_singleton(row[0])
	var args = [row[1]]
	var values = { TYPE_BOOL: false, TYPE_INT: 0, TYPE_REAL: 0.0, TYPE_STRING: "", TYPE_VECTOR2: Vector2(), TYPE_VECTOR3: Vector3(), TYPE_TRANSFORM: Transform(), TYPE_DICTIONARY: {}, TYPE_ARRAY: [] }
	for a in row[2]:
		args.append(values.get(a["type"]))
	for i in range(%EMITS%):
		singleton.callv("emit_signal", args)

func receive(row):
	var singleton = Engine.get_singleton(row[0])
	for pass_count in range(%ROUNDS%):
		var batch = []
		for i in range(10):
			var n = NodeReceiver.new()
			var r = RefReceiver.new()
			singleton.connect(row[1], n, "on_signal")
			singleton.connect(row[1], r, "on_signal")
			batch.append(n)
			batch.append(r)
		for i in range(batch.size()):
			if i % 4 < 2:
				singleton.disconnect(row[1], batch[i], "on_signal")
			if batch[i] is Node:
				batch[i].free()
		batch.clear()

func sweep(row):
	var threads = []
	for method in ["emit", "receive", "receive"]:
		var t = Thread.new()
		t.start(self, method, row)
		threads.append(t)
	for t in threads:
		t.wait_to_finish()
	print("signal ", row[0], ".", row[1], ": swept")

func _ready():
	var names = []
	for c in ClassDB.get_class_list():
		for n in [c, c.substr(1, c.length() - 1)]:
			if Engine.has_singleton(n) and not n in names:
				names.append(n)
	names.sort()
	var singletons = 0
	for n in names:
		var object = Engine.get_singleton(n)
		if object == null:
			continue
		singletons += 1
		for s in ClassDB.class_get_signal_list(object.get_class()):
			rows.append([n, s["name"], s["args"]])
	print("singletons: ", singletons, " signals: ", rows.size())

# Signals in turn, a frame's worth at a time, so the engine draws between.
func _process(_d):
	if quitting:
		return
	var began = OS.get_ticks_msec()
	while current < rows.size() and OS.get_ticks_msec() - began < 100:
		sweep(rows[current])
		current += 1
	if current == rows.size():
		print("singleton signals swept: ", rows.size())
		quitting = true
		get_tree().quit()
)";

TEST(ThreadObjectsExecutableTest, EverySingletonSignalIsEmittedOnAThreadWhileOthersLetItsReceiversGo) {
	const std::string out = run_objects_game({ "the singletons' signals", with(with(SINGLETON_SIGNALS_SCRIPT, "%EMITS%", "3000"), "%ROUNDS%", "50"), {}, {}, true });
	const size_t at = out.find("singletons: ");
	ASSERT_NE(at, std::string::npos) << out;
	const size_t signals_at = out.find("signals: ", at);
	ASSERT_NE(signals_at, std::string::npos) << out;
	const int count = std::stoi(out.substr(signals_at + 9));
	EXPECT_GT(std::stoi(out.substr(at + 12)), 10) << out;
	EXPECT_GT(count, 10) << out;
	EXPECT_TRUE(tandu_test::has_line(out, "singleton signals swept: " + std::to_string(count))) << out;
}

} // namespace
