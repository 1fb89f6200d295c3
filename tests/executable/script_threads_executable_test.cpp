// Games that run script methods on threads the way the Thread reference
// shows them: targets a thread alone holds, quitting while a thread still
// runs, two threads loading one file, threads asking the input and the
// engine what the main thread changes, and owners freed under the nodes
// that name them. Each game prints what it saw; a run must end by itself
// with exit status 0, no sanitizer report and no engine error.

#include "support/child_process.h"
#include "support/script_game.h"
#include "support/test_support.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

// A hung game fails its row instead of the whole binary.
const int THREADS_RUN_TIMEOUT_SEC = 120;

struct ThreadGame {
	const char *name;
	// main.tu, the scene root's script.
	std::string script;
	// Other files of the project, by path.
	std::vector<std::pair<std::string, std::string>> files;
	// Each must be a whole line of the game's output.
	std::vector<std::string> lines;
	// Each must be in the game's error output ("" for none).
	std::string report = "";
};

tandu_test::ChildRun run_thread_game(const ThreadGame &p_game, tandu_test::ProcessorHold *r_hold = nullptr) {
	return tandu_test::run_script_game("Threads", p_game.script, p_game.files, THREADS_RUN_TIMEOUT_SEC, "", r_hold);
}

void expect_game_runs(const ThreadGame &p_game) {
	SCOPED_TRACE(p_game.name);
	const tandu_test::ChildRun run = run_thread_game(p_game);
	const std::string err = tandu_test::without_colour_codes(run.err);
	EXPECT_FALSE(run.timed_out);
	EXPECT_EQ(run.status, 0) << run.out << err;
	for (const std::string &line : p_game.lines) {
		EXPECT_TRUE(tandu_test::has_line(run.out, line)) << line << "\n"
											 << run.out << err;
	}
	if (p_game.report.empty()) {
		EXPECT_EQ(err.find("ERROR"), std::string::npos) << err;
	} else {
		EXPECT_NE(err.find(p_game.report), std::string::npos) << err;
	}
	EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
	EXPECT_EQ(err.find("runtime error:"), std::string::npos) << err;
}

// A Reference of an inner class and one of a script file, each made in
// the call that starts the thread and held by nothing else.
const char *WORKER_SCRIPT = "extends Reference\n\nfunc work(i):\n\treturn i * 2\n";

std::string temporary_target_script(const std::string &p_make) {
	return "extends Node\n\nclass Worker:\n\textends Reference\n\tfunc work(i):\n\t\treturn i * 2\n\n"
		   "func _ready():\n\tvar threads = []\n\tfor i in range(1000):\n\t\tvar t = Thread.new()\n"
		   "\t\tt.start(" +
		   p_make + ", \"work\", i)\n\t\tthreads.append(t)\n"
					"\tvar sum = 0\n\tvar missed = 0\n\tfor t in threads:\n\t\tvar r = t.wait_to_finish()\n"
					"\t\tif r == null:\n\t\t\tmissed += 1\n\t\telse:\n\t\t\tsum += r\n"
					"\tprint(\"sum \", sum, \" missed \", missed)\n\tget_tree().quit()\n";
}

TEST(ScriptThreadsExecutableTest, AThreadStartedOnATemporaryReferenceRunsItsMethod) {
	const std::vector<ThreadGame> games = {
		{ "an inner class's Reference", temporary_target_script("Worker.new()"), {}, { "sum 999000 missed 0" } },
		{ "a script file's Reference", temporary_target_script("load(\"res://worker.tu\").new()"), { { "worker.tu", WORKER_SCRIPT } }, { "sum 999000 missed 0" } },
	};
	for (const ThreadGame &game : games) {
		expect_game_runs(game);
	}
}

// A game that starts one Thread on p_target (a Worker the node holds, or
// one made for the call) running p_method, never waits for it and quits in
// its first frame.
std::string quitting_script(const std::string &p_target, const std::string &p_method_body) {
	return "extends Node\n\nclass Worker:\n\textends Reference\n\tvar sem = Semaphore.new()\n\tfunc work(_u):\n" + p_method_body +
		   "\nvar thread\nvar worker = Worker.new()\n\n"
		   "func _ready():\n\tthread = Thread.new()\n\tthread.start(" +
		   p_target + ", \"work\")\n\tget_tree().quit()\n";
}

const char *SLEEPS_THEN_COUNTS = "\t\tvar count = 0\n\t\tfor i in range(50):\n\t\t\tOS.delay_msec(10)\n\t\t\tcount += 1\n\t\tprint(\"thread done \", count)\n";

TEST(ScriptThreadsExecutableTest, QuittingWhileAThreadRunsAScriptMethodEndsCleanly) {
	// A wrapper let go of while its thread runs is destroyed by the thread,
	// with the report the wrapper gives for that.
	const std::string dropped = "Condition ' active ' is true.";
	const std::vector<ThreadGame> games = {
		{ "a Worker the node holds", quitting_script("worker", SLEEPS_THEN_COUNTS), {}, { "thread done 50" }, dropped },
		{ "a Worker made for the call", quitting_script("Worker.new()", SLEEPS_THEN_COUNTS), {}, { "thread done 50" }, dropped },
		{ "a Thread the game let go of", quitting_script("worker", SLEEPS_THEN_COUNTS) + "\tthread = null\n", {}, { "thread done 50" }, dropped },
		// Blocked for good: the quit waits a while, then says so and ends.
		{ "a thread waiting on a Semaphore nobody posts", quitting_script("worker", "\t\tsem.wait()\n\t\tprint(\"never\")\n"), {}, {},
				"The game quit with 1 Thread(s) still running 'work' after 5 s: the engine ends without shutting down. Call wait_to_finish() on each Thread before quitting." },
	};
	for (const ThreadGame &game : games) {
		expect_game_runs(game);
	}
}

// Two threads load one file at the same time, 40 rounds, each round's
// results let go of before the next so that every round reads the file
// anew; the main thread compares each round's two results. p_save makes
// user://shared.res; p_whole tells whether a result "s" is all there.
std::string two_loaders_script(bool p_no_cache, const std::string &p_save, const std::string &p_whole) {
	return std::string("extends Node\n\nvar no_cache = ") + (p_no_cache ? "true" : "false") +
		   "\nvar starts = [Semaphore.new(), Semaphore.new()]\nvar lock = Mutex.new()\nvar done = 0\n"
		   "var slot0 = null\nvar slot1 = null\nvar running = true\nvar threads = []\nvar rounds = 0\nvar whole = 0\nvar same = 0\n\n"
		   "func loader(i):\n\twhile true:\n\t\tstarts[i].wait()\n\t\tif not running:\n\t\t\treturn\n"
		   "\t\tvar res = ResourceLoader.load(\"user://shared.res\", \"\", no_cache)\n"
		   "\t\tlock.lock()\n\t\tif i == 0:\n\t\t\tslot0 = res\n\t\telse:\n\t\t\tslot1 = res\n\t\tdone += 1\n\t\tlock.unlock()\n\n"
		   "func is_whole(s):\n\treturn " +
		   p_whole + "\n\n"
					 "func _ready():\n" +
		   p_save +
		   "\tfor i in range(2):\n\t\tthreads.append(Thread.new())\n\t\tthreads[i].start(self, \"loader\", i)\n\t\tstarts[i].post()\n\n"
		   // The main thread never blocks on the loaders: a thread may wait
		   // for its next frame.
		   "func _process(_delta):\n\tlock.lock()\n\tvar finished = done == 2\n\tlock.unlock()\n\tif not finished:\n\t\treturn\n"
		   "\tfor s in [slot0, slot1]:\n\t\tif s != null and is_whole(s):\n\t\t\twhole += 1\n"
		   "\tif slot0 == slot1:\n\t\tsame += 1\n\tslot0 = null\n\tslot1 = null\n\tdone = 0\n\trounds += 1\n"
		   "\tif rounds < 40:\n\t\tfor s in starts:\n\t\t\ts.post()\n\t\treturn\n"
		   "\trunning = false\n\tfor i in range(2):\n\t\tstarts[i].post()\n\t\tthreads[i].wait_to_finish()\n"
		   "\tprint(\"whole \", whole, \" same \", same)\n\tget_tree().quit()\n";
}

// A sound whose samples sit in a sub-resource of the file.
const char *SAVE_SOUND = "\tvar sample = AudioStreamSample.new()\n\tvar data = PoolByteArray()\n\tdata.resize(1 << 20)\n\tdata.set((1 << 20) - 1, 7)\n"
						 "\tsample.data = data\n\tvar sound = AudioStreamRandomPitch.new()\n\tsound.audio_stream = sample\n"
						 "\tResourceSaver.save(\"user://shared.res\", sound)\n";
const char *SOUND_IS_WHOLE = "s.audio_stream != null and s.audio_stream.data.size() == (1 << 20) and s.audio_stream.data[(1 << 20) - 1] == 7";

// A texture whose image sits in a sub-resource of the file.
const char *SAVE_TEXTURE = "\tvar img = Image.new()\n\timg.create(256, 256, false, Image.FORMAT_RGBA8)\n\timg.fill(Color(1, 0, 0))\n"
						   "\tvar tex = ImageTexture.new()\n\ttex.create_from_image(img)\n\tResourceSaver.save(\"user://shared.res\", tex)\n";

TEST(ScriptThreadsExecutableTest, TwoThreadsLoadingOneFileEachGetItWhole) {
	const std::vector<ThreadGame> games = {
		{ "a sound, uncached", two_loaders_script(true, SAVE_SOUND, SOUND_IS_WHOLE), {}, { "whole 80 same 0" } },
		// Cached loads give the one copy.
		{ "a sound, cached", two_loaders_script(false, SAVE_SOUND, SOUND_IS_WHOLE), {}, { "whole 80 same 40" } },
	};
	for (const ThreadGame &game : games) {
		expect_game_runs(game);
	}
}

// The texture's image is read back through the rendering server, which
// textures made on a thread reach late (their own reports); what the loads
// must give is told by the loader's reports: none.
TEST(ScriptThreadsExecutableTest, TwoThreadsLoadingOneTextureFindEveryPartOfIt) {
	const char *const loader_reports[] = { "Couldn't load resource", "does not exist", "p_image.is_null()", "Condition ' exists ' is true." };
	for (const bool no_cache : { true, false }) {
		SCOPED_TRACE(no_cache ? "uncached" : "cached");
		ThreadGame game = { "a texture", two_loaders_script(no_cache, SAVE_TEXTURE, "true"), {}, {} };
		const tandu_test::ChildRun run = run_thread_game(game);
		EXPECT_EQ(run.status, 0);
		EXPECT_TRUE(tandu_test::has_line(run.out, no_cache ? "whole 80 same 0" : "whole 80 same 40")) << run.out;
		for (const char *report : loader_reports) {
			EXPECT_EQ(run.err.find(report), std::string::npos) << report << "\n"
															   << run.err;
		}
	}
}

// Owners named to a collision object's shape owners and to a navigation
// mesh, freed, then 3,000 objects made: the owners read as gone, not as
// whatever was made where they were.
const char *FREED_OWNERS_SCRIPT = "extends Node\n\nvar made = []\n\n"
								  "func _ready():\n\tvar body2 = StaticBody2D.new()\n\tadd_child(body2)\n\tvar area2 = Area2D.new()\n\tadd_child(area2)\n"
								  "\tvar body3 = StaticBody.new()\n\tadd_child(body3)\n\tvar area3 = Area.new()\n\tadd_child(area3)\n"
								  "\tvar nav = Navigation.new()\n\tadd_child(nav)\n\tvar mesh = NavigationMesh.new()\n"
								  "\tmesh.set_vertices(PoolVector3Array([Vector3(-1, 0, -1), Vector3(1, 0, -1), Vector3(0, 0, 1)]))\n"
								  "\tmesh.add_polygon(PoolIntArray([0, 1, 2]))\n"
								  "\tvar owners = []\n\tfor i in range(5):\n\t\towners.append(Node.new())\n"
								  "\tvar objects = [body2, area2, body3, area3]\n\tvar ids = []\n"
								  "\tfor i in range(4):\n\t\tids.append(objects[i].create_shape_owner(owners[i]))\n"
								  "\tnav.navmesh_add(mesh, Transform(), owners[4])\n"
								  "\tvar held = []\n\tfor i in range(4):\n\t\theld.append(objects[i].shape_owner_get_owner(ids[i]) == owners[i])\n"
								  "\theld.append(nav.get_closest_point_owner(Vector3()) == owners[4])\n\tprint(\"held \", held)\n"
								  "\tfor o in owners:\n\t\to.free()\n"
								  "\tfor i in range(3000):\n\t\tmade.append(Node.new())\n"
								  "\tvar gone = []\n\tfor i in range(4):\n\t\tgone.append(objects[i].shape_owner_get_owner(ids[i]) == null)\n"
								  "\tgone.append(nav.get_closest_point_owner(Vector3()) == null)\n\tprint(\"gone \", gone)\n"
								  "\tprint(\"owners \", body2.get_shape_owners(), area2.get_shape_owners(), body3.get_shape_owners(), area3.get_shape_owners())\n"
								  "\tfor n in made:\n\t\tn.free()\n\tget_tree().quit()\n";

TEST(ScriptThreadsExecutableTest, AFreedShapeOrNavigationOwnerReadsAsNull) {
	ThreadGame game = { "freed owners", FREED_OWNERS_SCRIPT, {}, { "held [True, True, True, True, True]", "gone [True, True, True, True, True]", "owners [0][0][0][0]" } };
	expect_game_runs(game);
}

// A thread asks the input about actions, and the engine about its frames,
// while the main thread presses, releases and makes actions every frame.
// The answers are not compared (they race by nature); what matters is that
// asking is safe, which the thread checker states.
const char *ASKING_THREAD_SCRIPT = "extends Node\n\nvar lock = Mutex.new()\nvar running = true\nvar asked = 0\nvar thread\nvar frames = 0\n\n"
								   "func ask(_u):\n\twhile true:\n\t\tlock.lock()\n\t\tvar go = running\n\t\tasked += 1\n\t\tlock.unlock()\n\t\tif not go:\n\t\t\tbreak\n"
								   "\t\tfor i in range(20):\n\t\t\tvar a = \"a%d\" % i\n"
								   "\t\t\tInput.is_action_pressed(a)\n\t\t\tInput.is_action_just_pressed(a)\n\t\t\tInput.is_action_just_released(a)\n\t\t\tInput.get_action_strength(a)\n"
								   "\t\tEngine.get_frames_drawn()\n\t\tEngine.get_frames_per_second()\n\t\tEngine.is_in_physics_frame()\n"
								   "\treturn true\n\n"
								   "func _ready():\n\tfor i in range(20):\n\t\tInputMap.add_action(\"a%d\" % i)\n\tthread = Thread.new()\n\tthread.start(self, \"ask\")\n\n"
								   "func _process(_delta):\n\tif not thread.is_active():\n\t\treturn\n\tframes += 1\n\tInput.action_press(\"a%d\" % (frames % 20))\n\tInput.action_release(\"a%d\" % ((frames + 10) % 20))\n"
								   "\tInput.action_press(\"new%d\" % frames)\n"
								   // Sixty frames, and however many more the thread takes to ask 100 times.
								   "\tlock.lock()\n\tvar enough = frames >= 60 and asked >= 100\n\tif enough:\n\t\trunning = false\n\tlock.unlock()\n"
								   "\tif enough:\n\t\tprint(\"asked \", thread.wait_to_finish())\n\t\tget_tree().quit()\n";

TEST(ScriptThreadsExecutableTest, AThreadMayAskTheInputWhileTheMainThreadChangesIt) {
	ThreadGame game = { "asking thread", ASKING_THREAD_SCRIPT, {}, { "asked True" } };
	expect_game_runs(game);
}

// Every wait a script can make, in every place a wait can sit while the
// engine runs (its frame signals and the frame-drawn callbacks inside the
// draw, an area's handler inside a physics step on each server and thread
// model, the plain frame), for a thread that makes what the Thread reference
// says a thread may make. The rows come from the three lists below, crossed;
// a wait that hangs leaves its row and every later one unprinted.
const char *WAITS[] = { "wait_to_finish", "Semaphore.wait", "Mutex.lock" };
const char *SCOPES_2D[] = { "_process", "_physics_process", "frame_pre_draw", "frame_post_draw", "frame drawn callback", "Area2D body_entered" };
const char *SCOPES_3D[] = { "Area body_entered" };
const char *MADE_2D[] = { "Node2D", "ImageTexture", "RigidBody2D", "Physics2DServer.body_create" };
const char *MADE_3D[] = { "RigidBody", "PhysicsServer.body_create" };

const char *WAITS_SCRIPT = R"(extends Node

var rows = []
var row = -1
var armed = ""
var sem = Semaphore.new()
var taken = Semaphore.new()
var lock = Mutex.new()
# The row and its scope are handed between the main thread and the thread
# that runs a handler (the render thread's, a physics thread's): under state.
var state = Mutex.new()
var scene_objects = []

func make(kind):
	var made = 0
	for i in range(100):
		if kind == "Node2D":
			var n = Node2D.new()
			n.free()
		elif kind == "ImageTexture":
			var img = Image.new()
			img.create(4, 4, false, Image.FORMAT_RGBA8)
			var t = ImageTexture.new()
			t.create_from_image(img)
		elif kind == "RigidBody2D":
			var b = RigidBody2D.new()
			b.free()
		elif kind == "Physics2DServer.body_create":
			Physics2DServer.free_rid(Physics2DServer.body_create())
		elif kind == "RigidBody":
			var b = RigidBody.new()
			b.free()
		elif kind == "PhysicsServer.body_create":
			PhysicsServer.free_rid(PhysicsServer.body_create())
		made += 1
	return made

func work(kind):
	return make(kind)

func work_then_post(kind):
	var r = make(kind)
	sem.post()
	return r

func work_holding(kind):
	lock.lock()
	taken.post()
	var r = make(kind)
	lock.unlock()
	return r

func set_armed(scope):
	state.lock()
	armed = scope
	state.unlock()

func get_armed():
	state.lock()
	var a = armed
	state.unlock()
	return a

func run_row():
	state.lock()
	var r = rows[row]
	state.unlock()
	var t = Thread.new()
	var got
	if r[0] == "wait_to_finish":
		t.start(self, "work", r[2])
		got = t.wait_to_finish()
	elif r[0] == "Semaphore.wait":
		t.start(self, "work_then_post", r[2])
		sem.wait()
		got = t.wait_to_finish()
	else:
		t.start(self, "work_holding", r[2])
		taken.wait()
		lock.lock()
		lock.unlock()
		got = t.wait_to_finish()
	print("row ", r[0], " in ", r[1], " making ", r[2], ": ", got)
	set_armed("")

func on_scope():
	run_row()

func on_drawn(_u):
	run_row()

func on_body(_b):
	run_row()

func _physics_process(_d):
	if get_armed() == "_physics_process":
		run_row()

func arm(scope):
	for o in scene_objects:
		o.queue_free()
	scene_objects = []
	if scope == "_process":
		run_row()
	elif scope == "_physics_process":
		set_armed(scope)
	elif scope == "frame_pre_draw" or scope == "frame_post_draw":
		set_armed(scope)
		DodazoRuzudu.connect(scope, self, "on_scope", [], CONNECT_ONESHOT)
	elif scope == "frame drawn callback":
		set_armed(scope)
		DodazoRuzudu.request_frame_drawn_callback(self, "on_drawn", null)
	elif scope == "Area2D body_entered":
		set_armed(scope)
		var area = Area2D.new()
		var shape = CollisionShape2D.new()
		shape.shape = CircleShape2D.new()
		area.add_child(shape)
		var body = RigidBody2D.new()
		body.gravity_scale = 0
		var body_shape = CollisionShape2D.new()
		body_shape.shape = CircleShape2D.new()
		body.add_child(body_shape)
		add_child(area)
		add_child(body)
		scene_objects = [area, body]
		area.connect("body_entered", self, "on_body", [], CONNECT_ONESHOT)
	elif scope == "Area body_entered":
		set_armed(scope)
		var area = Area.new()
		var shape = CollisionShape.new()
		shape.shape = SphereShape.new()
		area.add_child(shape)
		var body = RigidBody.new()
		body.gravity_scale = 0
		var body_shape = CollisionShape.new()
		body_shape.shape = SphereShape.new()
		body.add_child(body_shape)
		add_child(area)
		add_child(body)
		scene_objects = [area, body]
		area.connect("body_entered", self, "on_body", [], CONNECT_ONESHOT)

func _process(_d):
	if get_armed() != "":
		return
	# A frame handler's one-shot connection goes once its emission has ended,
	# which with a render thread may still be under way there.
	for s in ["frame_pre_draw", "frame_post_draw"]:
		if DodazoRuzudu.is_connected(s, self, "on_scope"):
			return
	state.lock()
	row += 1
	var next = row
	state.unlock()
	if next == rows.size():
		print("rows done")
		set_armed("quitting")
		get_tree().quit()
		return
	arm(rows[next][1])

func _ready():
	print("models ", ProjectSettings.get_setting("rendering/threads/thread_model"), " ", ProjectSettings.get_setting("physics/2d/thread_model"))
)";

struct WaitsConfig {
	const char *name;
	// override.cfg: the servers and their thread models.
	const char *overrides;
	// The line the game prints of the two thread models.
	const char *models;
};

TEST(ScriptThreadsExecutableTest, EveryWaitInEveryScopeEndsWithTheThreadsWorkWhole) {
	const WaitsConfig configs[] = {
		{ "drawing and 2D physics on the main thread, Bullet", "[physics]\n\n2d/thread_model=1\n3d/physics_engine=\"Bullet\"\n", "models 1 1" },
		{ "2D physics on its own thread, the built-in 3D server", "[physics]\n\n2d/thread_model=2\n3d/physics_engine=\"TanduPhysics\"\n", "models 1 2" },
		{ "drawing on its own thread, the built-in 3D server", "[rendering]\n\nthreads/thread_model=2\n\n[physics]\n\n2d/thread_model=1\n3d/physics_engine=\"TanduPhysics\"\n", "models 2 1" },
		{ "drawing and 2D physics on threads of their own, Bullet", "[rendering]\n\nthreads/thread_model=2\n\n[physics]\n\n2d/thread_model=2\n3d/physics_engine=\"Bullet\"\n", "models 2 2" },
	};
	for (const WaitsConfig &config : configs) {
		SCOPED_TRACE(config.name);
		std::string script = WAITS_SCRIPT;
		std::vector<std::string> expected;
		const auto add_rows = [&](const char *const *p_scopes, size_t p_scope_count, const char *const *p_made, size_t p_made_count) {
			for (const char *wait : WAITS) {
				for (size_t s = 0; s < p_scope_count; s++) {
					for (size_t m = 0; m < p_made_count; m++) {
						script += std::string("\trows.append([\"") + wait + "\", \"" + p_scopes[s] + "\", \"" + p_made[m] + "\"])\n";
						expected.push_back(std::string("row ") + wait + " in " + p_scopes[s] + " making " + p_made[m] + ": 100");
					}
				}
			}
		};
		add_rows(SCOPES_2D, std::size(SCOPES_2D), MADE_2D, std::size(MADE_2D));
		add_rows(SCOPES_3D, std::size(SCOPES_3D), MADE_3D, std::size(MADE_3D));
		expected.push_back(config.models);
		expected.push_back("rows done");
		ThreadGame game = { config.name, script, { { "override.cfg", config.overrides } }, expected };
		expect_game_runs(game);
	}
}

// With drawing on a thread of its own the frame handlers run on the render
// thread: one that makes there, frame after frame, what a thread may make
// asks the servers the main thread runs while the main thread may be
// waiting for the render thread's sync, and each ends all the same.
const char *RENDER_THREAD_MAKING_SCRIPT = R"(extends Node

var rows = []
# The row, and how far its handlers on the render thread got: under state.
var state = Mutex.new()
var row = -1
var handled = 0
var made = 0

func make(kind):
	var n = 0
	for i in range(30):
		if kind == "Node2D":
			Node2D.new().free()
		elif kind == "ImageTexture":
			var img = Image.new()
			img.create(4, 4, false, Image.FORMAT_RGBA8)
			ImageTexture.new().create_from_image(img)
		elif kind == "RigidBody2D":
			RigidBody2D.new().free()
		elif kind == "Physics2DServer.body_create":
			Physics2DServer.free_rid(Physics2DServer.body_create())
		elif kind == "RigidBody":
			RigidBody.new().free()
		elif kind == "PhysicsServer.body_create":
			PhysicsServer.free_rid(PhysicsServer.body_create())
		n += 1
	return n

# Each handler is given its row: one still under way on the render thread
# as the main thread moves on finds its row done or gone, and leaves.
func on_frame(for_row):
	state.lock()
	var go = handled < 10 and for_row == row
	state.unlock()
	if not go:
		return
	var r = rows[for_row]
	var n = make(r[1])
	state.lock()
	made += n
	handled += 1
	var again = r[0] == "frame drawn callback" and handled < 10
	state.unlock()
	if again:
		DodazoRuzudu.request_frame_drawn_callback(self, "on_frame", for_row)

func _process(_d):
	state.lock()
	var current = row
	var done = handled
	var count = made
	state.unlock()
	if current >= 0:
		if done < 10:
			return
		var r = rows[current]
		if r[0] != "frame drawn callback":
			DodazoRuzudu.disconnect(r[0], self, "on_frame")
		print("row ", r[0], " making ", r[1], ": ", count)
	if current + 1 == rows.size():
		print("rows done")
		get_tree().quit()
		return
	var next = current + 1
	state.lock()
	row = next
	made = 0
	handled = 0
	state.unlock()
	if rows[next][0] == "frame drawn callback":
		DodazoRuzudu.request_frame_drawn_callback(self, "on_frame", next)
	else:
		DodazoRuzudu.connect(rows[next][0], self, "on_frame", [next])

func _ready():
	print("models ", ProjectSettings.get_setting("rendering/threads/thread_model"), " ", ProjectSettings.get_setting("physics/2d/thread_model"))
)";

TEST(ScriptThreadsExecutableTest, FrameHandlersOnTheRenderThreadMakeWhatAThreadMay) {
	const WaitsConfig configs[] = {
		{ "drawing on its own thread, the built-in 3D server", "[rendering]\n\nthreads/thread_model=2\n\n[physics]\n\n2d/thread_model=1\n3d/physics_engine=\"TanduPhysics\"\n", "models 2 1" },
		{ "drawing and 2D physics on threads of their own, Bullet", "[rendering]\n\nthreads/thread_model=2\n\n[physics]\n\n2d/thread_model=2\n3d/physics_engine=\"Bullet\"\n", "models 2 2" },
	};
	const char *frame_scopes[] = { "frame_pre_draw", "frame_post_draw", "frame drawn callback" };
	std::vector<const char *> made(std::begin(MADE_2D), std::end(MADE_2D));
	made.insert(made.end(), std::begin(MADE_3D), std::end(MADE_3D));
	for (const WaitsConfig &config : configs) {
		SCOPED_TRACE(config.name);
		std::string script = RENDER_THREAD_MAKING_SCRIPT;
		std::vector<std::string> expected;
		for (const char *scope : frame_scopes) {
			for (const char *kind : made) {
				script += std::string("\trows.append([\"") + scope + "\", \"" + kind + "\"])\n";
				expected.push_back(std::string("row ") + scope + " making " + kind + ": 300");
			}
		}
		expected.push_back(config.models);
		expected.push_back("rows done");
		ThreadGame game = { config.name, script, { { "override.cfg", config.overrides } }, expected };
		expect_game_runs(game);
	}
}

// Quit while a thread still makes nodes: the shutdown's wait serves the
// calls the thread waits for, so its work ends whole and the engine shuts
// down as usual, without the warning of a thread it had to leave running.
const char *QUIT_WHILE_MAKING_SCRIPT = R"(extends Node

var thread

func make(_u):
	var made = 0
	for i in range(20000):
		var n = Node2D.new()
		n.free()
		made += 1
	print("made ", made)

func _ready():
	thread = Thread.new()
	thread.start(self, "make")
	get_tree().quit()
)";

TEST(ScriptThreadsExecutableTest, QuittingWhileAThreadMakesNodesEndsItsWorkAndShutsDown) {
	ThreadGame game = { "quit while a thread makes 20,000 nodes", QUIT_WHILE_MAKING_SCRIPT, {}, { "made 20000" }, "Condition ' active ' is true." };
	const tandu_test::ChildRun run = run_thread_game(game);
	EXPECT_FALSE(run.timed_out);
	EXPECT_EQ(run.status, 0) << run.out << run.err;
	EXPECT_TRUE(tandu_test::has_line(run.out, "made 20000")) << run.out << run.err;
	EXPECT_EQ(run.err.find("ends without shutting down"), std::string::npos) << run.err;
	EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
}

// Groups are the main thread's: each group operation a thread makes while
// the main thread changes the group is refused with a report, never run.
const char *GROUP_OPERATIONS[] = { "get_nodes_in_group", "has_group", "call_group", "notify_group", "set_group" };

const char *GROUPS_ON_A_THREAD_SCRIPT = R"(extends Node

var thread
var lock = Mutex.new()
var asked = false
var frames = 0

func ask(_u):
	for i in range(300):
		get_tree().get_nodes_in_group("g")
		get_tree().has_group("g")
		get_tree().call_group("g", "get_name")
		get_tree().notify_group("g", 9999)
		get_tree().set_group("g", "editor_description", "x")
	lock.lock()
	asked = true
	lock.unlock()

func _ready():
	thread = Thread.new()
	thread.start(self, "ask")

func _process(_d):
	frames += 1
	for i in range(20):
		var n = Node.new()
		add_child(n)
		n.add_to_group("g")
	for c in get_children():
		if frames % 2 == 0:
			c.queue_free()
	lock.lock()
	var done = asked
	lock.unlock()
	if done:
		thread.wait_to_finish()
		print("groups asked")
		get_tree().quit()
)";

TEST(ScriptThreadsExecutableTest, AGroupOperationOnAThreadIsRefusedWithAReport) {
	ThreadGame game = { "groups on a thread", GROUPS_ON_A_THREAD_SCRIPT, {}, { "groups asked" }, "groups belong to the main thread" };
	const tandu_test::ChildRun run = run_thread_game(game);
	EXPECT_EQ(run.status, 0) << run.err;
	EXPECT_TRUE(tandu_test::has_line(run.out, "groups asked")) << run.out << run.err;
	for (const char *operation : GROUP_OPERATIONS) {
		EXPECT_NE(run.err.find(std::string("SceneTree.") + operation + "() on a thread other than the main thread is refused"), std::string::npos) << operation << "\n"
																																	  << run.err;
	}
	EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
}

// A level of 400 bodies, each with a shape of its own, loaded and made on
// a loading thread while the main thread goes on drawing frames.
const int LEVEL_BODIES = 400;

std::string level_scene() {
	std::string text = "[tu_scene load_steps=" + std::to_string(LEVEL_BODIES + 1) + " format=2]\n\n";
	for (int i = 1; i <= LEVEL_BODIES; i++) {
		text += "[sub_resource type=\"BoxShape\" id=" + std::to_string(i) + "]\n\n";
	}
	text += "[node name=\"Level\" type=\"Spatial\"]\n\n";
	for (int i = 1; i <= LEVEL_BODIES; i++) {
		const std::string name = "B" + std::to_string(i);
		text += "[node name=\"" + name + "\" type=\"RigidBody\" parent=\".\"]\ntransform = Transform( 1, 0, 0, 0, 1, 0, 0, 0, 1, " + std::to_string(i * 3) + ", 0, 0 )\n\n";
		text += "[node name=\"S\" type=\"CollisionShape\" parent=\"" + name + "\"]\nshape = SubResource( " + std::to_string(i) + " )\n\n";
	}
	return text;
}

const char *LOADING_THREAD_SCRIPT = R"(extends Node

var thread
var lock = Mutex.new()
var level = null
var ticks = 0

func load_level(_u):
	var made = ResourceLoader.load("res://level.tscn", "", true).instance()
	lock.lock()
	level = made
	lock.unlock()

func _ready():
	# Frames at a game's pace: the main thread idles between them.
	Engine.target_fps = 60
	var here = ResourceLoader.load("res://level.tscn", "", true).instance()
	print("on the main thread: ", here.get_child_count(), " bodies")
	here.free()
	thread = Thread.new()
	thread.start(self, "load_level")

func _physics_process(_d):
	if thread != null:
		ticks += 1

func _process(_d):
	if thread == null:
		return
	lock.lock()
	var made = level
	lock.unlock()
	if made == null:
		return
	thread.wait_to_finish()
	thread = null
	add_child(made)
	print("on a thread: ", made.get_child_count(), " bodies")
	print("physics ticks waited: ", ticks)
	get_tree().quit()
)";

// The main thread makes the level within its first frame. The thread's
// bodies and shapes are made ahead in growing batches, a few waits for the
// whole level, each served at the main thread's next physics tick (ticks
// keep the clock's pace however fast frames are drawn), where each body
// once waited two ticks. A machine that kept the game's threads waiting
// for a processor meanwhile adds the ticks that passed while it did.
const int LEVEL_TICKS_AT_MOST = 15;
const double PHYSICS_TICK_MSEC = 1000.0 / 60;

TEST(ScriptThreadsExecutableTest, ALevelLoadedOnAThreadIsReadyWithinAFewFrames) {
	ThreadGame game = { "a level of 400 bodies on a loading thread", LOADING_THREAD_SCRIPT, { { "level.tscn", level_scene() } }, {} };
	tandu_test::ProcessorHold hold;
	hold.from = "on the main thread: ";
	const tandu_test::ChildRun run = run_thread_game(game, &hold);
	EXPECT_EQ(run.status, 0) << run.out << run.err;
	EXPECT_TRUE(tandu_test::has_line(run.out, "on the main thread: 400 bodies")) << run.out << run.err;
	EXPECT_TRUE(tandu_test::has_line(run.out, "on a thread: 400 bodies")) << run.out << run.err;
	const char *ticks_line = "physics ticks waited: ";
	const size_t at = run.out.find(ticks_line);
	ASSERT_NE(at, std::string::npos) << run.out << run.err;
	// Ticks keep the clock's pace, so a sanitizer build's slower thread waits
	// more of them for the same work.
	const int held_ticks = int(std::ceil(hold.longest_msec / PHYSICS_TICK_MSEC));
	const int ticks = std::stoi(run.out.substr(at + strlen(ticks_line)));
	printf("the level came after %d physics ticks; the machine held a thread of the game %.0f ms meanwhile\n", ticks, hold.longest_msec);
	EXPECT_LE(ticks, tandu_test::deadline_sec(LEVEL_TICKS_AT_MOST) + held_ticks) << "a thread of the game held " << hold.longest_msec << " ms\n"
																				 << run.out << run.err;
	EXPECT_EQ(tandu_test::without_colour_codes(run.err).find("ERROR"), std::string::npos) << run.err;
}

} // namespace
