// Games whose threads share what the Thread reference lets a thread make
// with the main thread and with each other, the way a loading thread's level
// shares its textures and meshes with what is on screen:
//   - each kind a thread may make, holding one shared resource, made and
//     freed on a thread while the main thread shows and frees its own with
//     the same resource every frame, and on eight threads at once;
//   - a text scene whose sprites' textures are its sub-resources, loaded
//     anew on one thread and on eight while the main thread frees the
//     copies before them, and one file loaded by the main thread and a
//     thread at once;
//   - deferred calls from a thread to nodes the main thread frees.
// Each run must end by itself with exit status 0 and no report.

#include "support/child_process.h"
#include "support/script_game.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// A hung game fails its row instead of the whole binary.
const int SHARING_RUN_TIMEOUT_SEC = 180;

// A queue room for the calls eight threads hand over between two frames.
const char *SHARING_SETTINGS = "\n[memory]\n\nlimits/message_queue/max_size_kb=16384\n";

// A scene of SCENE_SPRITES sprites, each showing one of two textures that
// are the file's own sub-resources.
const int SCENE_SPRITES = 50;

std::string sprites_scene() {
	std::string text = "[tu_scene load_steps=3 format=2]\n\n"
					   "[sub_resource type=\"GradientTexture\" id=1]\nwidth = 8\n\n"
					   "[sub_resource type=\"GradientTexture\" id=2]\nwidth = 16\n\n"
					   "[node name=\"Level\" type=\"Node2D\"]\n\n";
	for (int i = 0; i < SCENE_SPRITES; i++) {
		text += "[node name=\"S" + std::to_string(i) + "\" type=\"Sprite\" parent=\".\"]\ntexture = SubResource( " + std::to_string(1 + i % 2) + " )\n\n";
	}
	return text;
}

struct SharingRun {
	std::string out;
	std::string err;
	int status = -1;
	bool timed_out = false;
};

SharingRun run_sharing_game(const std::string &p_script) {
	const tandu_test::ChildRun child = tandu_test::run_script_game("Sharing", p_script, { { "level.tscn", sprites_scene() } }, SHARING_RUN_TIMEOUT_SEC, SHARING_SETTINGS);
	SharingRun run;
	run.out = child.out;
	run.err = tandu_test::without_colour_codes(child.err);
	run.status = child.status;
	run.timed_out = child.timed_out;
	return run;
}

int count_of(const std::string &p_text, const std::string &p_part) {
	int count = 0;
	for (size_t at = p_text.find(p_part); at != std::string::npos; at = p_text.find(p_part, at + p_part.size())) {
		count++;
	}
	return count;
}

bool has_output_line(const std::string &p_text, const std::string &p_line) {
	return ("\n" + p_text).find("\n" + p_line + "\n") != std::string::npos;
}

void expect_sharing_game_runs(const std::string &p_script, const std::string &p_line) {
	const SharingRun run = run_sharing_game(p_script);
	EXPECT_FALSE(run.timed_out);
	EXPECT_EQ(run.status, 0) << run.out << run.err.substr(0, 4000);
	EXPECT_TRUE(has_output_line(run.out, p_line)) << p_line << "\n"
										   << run.out << run.err.substr(0, 4000);
	EXPECT_EQ(run.err.find("ERROR"), std::string::npos) << run.err.substr(0, 4000);
	EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err.substr(0, 4000);
	EXPECT_EQ(run.err.find("runtime error:"), std::string::npos) << run.err.substr(0, 4000);
}

// One kind of what the Thread reference says a thread may make, holding the
// resource all threads share.
struct SharedKind {
	const char *name;
	// Lines of _ready that set `shared`.
	std::string make_shared;
	// The body of make(), which gives one new object holding `shared`.
	std::string make;
	// Made and freed by each thread.
	int each;
};

const std::string SHARED_TEXTURE = "\tvar img = Image.new()\n\timg.create(8, 8, false, Image.FORMAT_RGBA8)\n"
								   "\tshared = ImageTexture.new()\n\tshared.create_from_image(img)\n";

std::string with_shape(const char *p_object) {
	return std::string("\tvar n = ") + p_object + ".new()\n\tvar c = CollisionShape2D.new()\n\tc.shape = shared\n\tn.add_child(c)\n\treturn n\n";
}

const std::vector<SharedKind> &shared_kinds() {
	static const std::vector<SharedKind> kinds = {
		{ "Sprites sharing an ImageTexture", SHARED_TEXTURE, "\tvar n = Sprite.new()\n\tn.texture = shared\n\treturn n\n", 4000 },
		{ "TextureRects sharing an ImageTexture", SHARED_TEXTURE, "\tvar n = TextureRect.new()\n\tn.texture = shared\n\treturn n\n", 4000 },
		{ "MeshInstances sharing a CubeMesh", "\tshared = CubeMesh.new()\n", "\tvar n = MeshInstance.new()\n\tn.mesh = shared\n\treturn n\n", 4000 },
		{ "StaticBody2Ds sharing a shape", "\tshared = RectangleShape2D.new()\n", with_shape("StaticBody2D"), 2000 },
		{ "Area2Ds sharing a shape", "\tshared = CircleShape2D.new()\n", with_shape("Area2D"), 2000 },
		{ "instances of one cached PackedScene", "\tshared = load(\"res://level.tscn\")\n", "\treturn shared.instance()\n", 40 },
	};
	return kinds;
}

// How the threads share: one thread beside the main thread, which shows
// and frees per_frame objects of its own each frame, or eight threads.
struct Sharing {
	const char *name;
	int threads;
	int per_frame;
};

const Sharing SHARINGS[] = {
	{ "shared with the main thread", 1, 200 },
	{ "shared by 8 threads", 8, 0 },
};

// Threads make and free their objects; the main thread shows its own and
// frees them the next frame, until every thread is done; then it prints
// how many the threads made.
std::string sharing_script(const SharedKind &p_kind, const Sharing &p_sharing, int p_per_frame) {
	return "extends Node\n\nvar threads_wanted = " + std::to_string(p_sharing.threads) + "\nvar each = " + std::to_string(p_kind.each) +
		   "\nvar per_frame = " + std::to_string(p_per_frame) +
		   "\nvar shared\nvar lock = Mutex.new()\nvar finished = 0\nvar threads = []\nvar shown = []\nvar quitting = false\n\n"
		   "func make():\n" +
		   p_kind.make +
		   "\nfunc work(_u):\n\tvar count = 0\n\tfor i in range(each):\n\t\tvar n = make()\n\t\tn.free()\n\t\tcount += 1\n"
		   "\tlock.lock()\n\tfinished += 1\n\tlock.unlock()\n\treturn count\n\n"
		   "func _ready():\n" +
		   p_kind.make_shared +
		   "\tfor i in range(threads_wanted):\n\t\tvar t = Thread.new()\n\t\tt.start(self, \"work\")\n\t\tthreads.append(t)\n\n"
		   "func _process(_delta):\n\tif quitting:\n\t\treturn\n\tfor n in shown:\n\t\tn.free()\n\tshown = []\n"
		   "\tfor i in range(per_frame):\n\t\tvar n = make()\n\t\tadd_child(n)\n\t\tshown.append(n)\n"
		   "\tlock.lock()\n\tvar all_done = finished == threads_wanted\n\tlock.unlock()\n\tif not all_done:\n\t\treturn\n"
		   "\tvar made = 0\n\tfor t in threads:\n\t\tmade += t.wait_to_finish()\n"
		   "\tfor n in shown:\n\t\tn.free()\n\tshown = []\n\tshared = null\n\tprint(\"made \", made)\n\tquitting = true\n\tget_tree().quit()\n";
}

TEST(ThreadSharingExecutableTest, WhatAThreadMayMakeSharesItsResourceWithTheMainThreadAndOtherThreads) {
	for (const SharedKind &kind : shared_kinds()) {
		for (const Sharing &sharing : SHARINGS) {
			SCOPED_TRACE(std::string(kind.name) + ", " + sharing.name);
			// The main thread shows fewer scenes a frame than single objects.
			const int per_frame = kind.each < 100 ? sharing.per_frame / SCENE_SPRITES : sharing.per_frame;
			expect_sharing_game_runs(sharing_script(kind, sharing, per_frame), "made " + std::to_string(kind.each * sharing.threads));
		}
	}
}

// Threads load the sprites' scene anew (no cache) 40 times each and hand
// each copy's instance to the main thread, which frees the one before: an
// older copy's textures go while the next copy is read. Prints how many
// loads gave nothing.
std::string scene_loads_script(int p_threads) {
	return "extends Node\n\nvar threads_wanted = " + std::to_string(p_threads) +
		   "\nvar lock = Mutex.new()\nvar finished = 0\nvar threads = []\nvar shown = null\nvar quitting = false\n\n"
		   "func load_copies(_u):\n\tvar missed = 0\n\tfor i in range(40):\n"
		   "\t\tvar scene = ResourceLoader.load(\"res://level.tscn\", \"\", true)\n"
		   "\t\tif scene == null:\n\t\t\tmissed += 1\n\t\telse:\n\t\t\tcall_deferred(\"show_copy\", scene.instance())\n"
		   "\tlock.lock()\n\tfinished += 1\n\tlock.unlock()\n\treturn missed\n\n"
		   "func show_copy(n):\n\tif shown != null:\n\t\tshown.free()\n\tshown = n\n\tadd_child(n)\n\n"
		   "func _ready():\n\tfor i in range(threads_wanted):\n\t\tvar t = Thread.new()\n\t\tt.start(self, \"load_copies\")\n\t\tthreads.append(t)\n\n"
		   "func _process(_delta):\n\tif quitting:\n\t\treturn\n"
		   "\tlock.lock()\n\tvar all_done = finished == threads_wanted\n\tlock.unlock()\n\tif not all_done:\n\t\treturn\n"
		   "\tvar missed = 0\n\tfor t in threads:\n\t\tmissed += t.wait_to_finish()\n"
		   "\tquitting = true\n\tcall_deferred(\"finish\", missed)\n\n"
		   // After the last copies handed over have been shown.
		   "func finish(missed):\n\tif shown != null:\n\t\tshown.free()\n\tprint(\"missed \", missed)\n\tget_tree().quit()\n";
}

TEST(ThreadSharingExecutableTest, ATextSceneLoadedOnThreadsWhileItsOlderCopiesGoLoadsWhole) {
	for (const int threads : { 1, 8 }) {
		SCOPED_TRACE(std::to_string(threads) + " thread(s)");
		expect_sharing_game_runs(scene_loads_script(threads), "missed 0");
	}
}

// The main thread and one thread load one file, with the cache, 200
// rounds; each round's two results are compared, then let go of so that
// the next round reads the file anew. p_save makes p_file.
std::string main_and_thread_load_script(const std::string &p_file, const std::string &p_save) {
	return "extends Node\n\nvar start = Semaphore.new()\nvar lock = Mutex.new()\nvar theirs = null\nvar done = false\n"
		   "var mine = null\nvar running = true\nvar thread\nvar rounds = 0\nvar same = 0\nvar loading = false\n\n"
		   "func loader(_u):\n\twhile true:\n\t\tstart.wait()\n\t\tif not running:\n\t\t\treturn\n"
		   "\t\tvar res = ResourceLoader.load(\"" +
		   p_file + "\")\n"
					"\t\tlock.lock()\n\t\ttheirs = res\n\t\tdone = true\n\t\tlock.unlock()\n\n"
					"func _ready():\n" +
		   p_save +
		   "\tthread = Thread.new()\n\tthread.start(self, \"loader\")\n\n"
		   "func _process(_delta):\n\tif not running:\n\t\treturn\n"
		   "\tif not loading:\n\t\tloading = true\n\t\tstart.post()\n\t\tmine = ResourceLoader.load(\"" +
		   p_file + "\")\n\t\treturn\n"
					"\tlock.lock()\n\tvar finished = done\n\tlock.unlock()\n\tif not finished:\n\t\treturn\n"
					"\tif mine != null and mine == theirs:\n\t\tsame += 1\n\tmine = null\n\ttheirs = null\n\tdone = false\n\tloading = false\n\trounds += 1\n"
					"\tif rounds < 200:\n\t\treturn\n"
					"\trunning = false\n\tstart.post()\n\tthread.wait_to_finish()\n\tprint(\"same \", same)\n\tget_tree().quit()\n";
}

// One kind of file a loader reads, made by the game in _ready.
struct LoadedFile {
	const char *name;
	const char *path;
	// Lines of _ready that write the file.
	std::string save;
};

// A sound whose samples sit in a sub-resource of the file.
const std::string SHARED_SOUND = "\tvar sample = AudioStreamSample.new()\n\tvar data = PoolByteArray()\n\tdata.resize(1 << 16)\n"
								 "\tsample.data = data\n\tvar sound = AudioStreamRandomPitch.new()\n\tsound.audio_stream = sample\n";

std::string save_sound(const char *p_path) {
	return SHARED_SOUND + "\tResourceSaver.save(\"" + p_path + "\", sound)\n";
}

// A packed scene of a node and a child showing a texture of its own.
std::string save_scene(const char *p_path) {
	return std::string("\tvar root = Node2D.new()\n\tvar s = Sprite.new()\n\ts.texture = GradientTexture.new()\n\troot.add_child(s)\n\ts.owner = root\n"
					   "\tvar scene = PackedScene.new()\n\tscene.pack(root)\n\troot.free()\n\tResourceSaver.save(\"") +
		   p_path + "\", scene)\n";
}

std::string save_script(const char *p_path) {
	return std::string("\tvar f = File.new()\n\tf.open(\"") + p_path + "\", File.WRITE)\n"
																  "\tf.store_string(\"extends Node\\nclass Inner:\\n\\tvar v = 1\\nfunc f():\\n\\treturn Inner.new().v\\n\")\n\tf.close()\n";
}

// Every loader that gives a resource its path.
const std::vector<LoadedFile> &loaded_files() {
	static const std::vector<LoadedFile> files = {
		{ "a binary resource with a sub-resource", "user://shared.res", save_sound("user://shared.res") },
		{ "a text resource with a sub-resource", "user://shared.tres", save_sound("user://shared.tres") },
		{ "a binary scene", "user://shared.scn", save_scene("user://shared.scn") },
		{ "a text scene", "user://shared.tscn", save_scene("user://shared.tscn") },
		{ "a script", "user://shared.tu", save_script("user://shared.tu") },
	};
	return files;
}

TEST(ThreadSharingExecutableTest, TheMainThreadAndAThreadLoadingOneFileGetOneCopy) {
	for (const LoadedFile &file : loaded_files()) {
		SCOPED_TRACE(file.name);
		expect_sharing_game_runs(main_and_thread_load_script(file.path, file.save), "same 200");
	}
}

// The main thread and three threads load one scene with the cache, check
// what they got and let go of it at once, so that the next load may read
// the file anew while another's copy is still going: every load must come
// back whole (the scene, its 30 sprites, each with a texture that has its
// pixels, the mix's material too). Each does its share of loads, or stops
// at a deadline a slow build reaches first; then it prints how many loads
// there were and how many came back broken.
const int CHURN_SPRITES = 30;

// Lines of _ready that write the rows' files: the level with a texture of
// its own for each sprite, as text and binary, and the mix, whose sprites
// show one binary texture through a text material.
const char *CHURN_FILES = R"(
	var level = Node2D.new()
	for i in range(SPRITES):
		var img = Image.new()
		img.create(4 + i % 3, 4, false, Image.FORMAT_RGBA8)
		var tex = ImageTexture.new()
		tex.create_from_image(img)
		var s = Sprite.new()
		s.texture = tex
		level.add_child(s)
		s.owner = level
	var packed = PackedScene.new()
	packed.pack(level)
	ResourceSaver.save("user://level.tscn", packed)
	ResourceSaver.save("user://level.scn", packed)
	level.free()
	var img = Image.new()
	img.create(8, 8, false, Image.FORMAT_RGBA8)
	var tex = ImageTexture.new()
	tex.create_from_image(img)
	ResourceSaver.save("user://tex.res", tex)
	var shader = Shader.new()
	shader.code = "shader_type canvas_item;\nuniform sampler2D t;\n"
	var mat = ShaderMaterial.new()
	mat.shader = shader
	mat.set_shader_param("t", load("user://tex.res"))
	ResourceSaver.save("user://mat.tres", mat)
	var mix = Node2D.new()
	for i in range(SPRITES):
		var s = Sprite.new()
		s.texture = load("user://tex.res")
		s.material = load("user://mat.tres")
		mix.add_child(s)
		s.owner = mix
	packed = PackedScene.new()
	packed.pack(mix)
	ResourceSaver.save("user://mix.tscn", packed)
	mix.free()
)";

std::string churn_script(const std::string &p_path) {
	return "extends Node\n\nconst SPRITES = " + std::to_string(CHURN_SPRITES) + "\nconst PATH = \"" + p_path + "\"\n" +
		   R"(const THREADS = 3
const EACH = 1500
const PER_FRAME = 25
var lock = Mutex.new()
var loads = 0
var bad = 0
var finished = 0
var threads = []
var mine = 0
var until = 0
var quitting = false

# One load, checked and let go of at once; true when it came back whole.
func whole():
	var scene = ResourceLoader.load(PATH)
	if scene == null:
		return false
	var n = scene.instance()
	if n == null:
		return false
	var ok = n.get_child_count() == SPRITES
	for s in n.get_children():
		var t = s.texture
		if t == null or t.get_width() == 0 or t.get_height() == 0:
			ok = false
		if PATH == "user://mix.tscn":
			var m = s.material
			if m == null or m.get_shader_param("t") == null or m.get_shader_param("t").get_width() == 0:
				ok = false
	n.free()
	return ok

func count(ok):
	lock.lock()
	loads += 1
	if not ok:
		bad += 1
	lock.unlock()

func churn(_u):
	for i in range(EACH):
		if OS.get_ticks_msec() > until:
			break
		count(whole())
	lock.lock()
	finished += 1
	lock.unlock()

func _ready():
)" + CHURN_FILES +
		   R"(	until = OS.get_ticks_msec() + 20000
	for i in range(THREADS):
		var t = Thread.new()
		t.start(self, "churn")
		threads.append(t)

func _process(_d):
	if quitting:
		return
	for i in range(PER_FRAME):
		if mine < EACH and OS.get_ticks_msec() <= until:
			mine += 1
			count(whole())
	lock.lock()
	var all_done = finished == THREADS
	lock.unlock()
	if not all_done or (mine < EACH and OS.get_ticks_msec() <= until):
		return
	for t in threads:
		t.wait_to_finish()
	quitting = true
	print("loads ", loads, " bad ", bad)
	get_tree().quit()
)";
}

TEST(ThreadSharingExecutableTest, CachedLoadsOfOneSceneOnTheMainThreadAndThreadsWhileCopiesGoComeBackWhole) {
	const struct {
		const char *name;
		const char *path;
	} rows[] = {
		{ "a text scene whose sprites' textures are its sub-resources", "user://level.tscn" },
		{ "the same scene binary", "user://level.scn" },
		{ "a text scene of a binary texture and a text material", "user://mix.tscn" },
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.name);
		const SharingRun run = run_sharing_game(churn_script(row.path));
		EXPECT_FALSE(run.timed_out);
		EXPECT_EQ(run.status, 0) << run.out << run.err.substr(0, 4000);
		const size_t at = run.out.find("loads ");
		ASSERT_NE(at, std::string::npos) << run.out << run.err.substr(0, 4000);
		int loads = 0;
		int bad = -1;
		ASSERT_EQ(sscanf(run.out.c_str() + at, "loads %d bad %d", &loads, &bad), 2) << run.out;
		EXPECT_EQ(bad, 0) << run.out << run.err.substr(0, 4000);
		// Enough loads that copies went while others were read.
		EXPECT_GE(loads, 100) << run.out;
		EXPECT_EQ(run.err.find("ERROR"), std::string::npos) << run.err.substr(0, 4000);
		EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err.substr(0, 4000);
	}
}

// A load without the cache while the file is cached gives a copy of its
// own, quietly, and leaves the cached one where it was.
TEST(ThreadSharingExecutableTest, ALoadWithoutTheCacheBesideACachedCopyIsQuietAndLeavesIt) {
	for (const LoadedFile &file : loaded_files()) {
		SCOPED_TRACE(file.name);
		const std::string path = file.path;
		const std::string script = "extends Node\n\nfunc _ready():\n" + file.save +
								   "\tvar cached = ResourceLoader.load(\"" + path + "\")\n"
								   "\tvar fresh = ResourceLoader.load(\"" + path + "\", \"\", true)\n"
								   "\tvar again = ResourceLoader.load(\"" + path + "\")\n"
								   "\tprint(\"apart \", fresh != null and fresh != cached, \" kept \", again == cached and cached.resource_path == \"" + path + "\")\n"
								   "\tget_tree().quit()\n";
		expect_sharing_game_runs(script, "apart True kept True");
	}
}

// Eight threads hand a call to each of 200 nodes, 20 times a frame each,
// while the main thread frees 20 of them a frame, makes decoys where their memory
// was and replaces them: a call to a node freed meanwhile is reported or
// dropped, never made on whatever took its place. Prints how many decoys
// had a call.
const char *DEFERRED_TO_FREED_SCRIPT =
		"extends Node\n"
		"\n"
		"class Target:\n"
		"\textends Node\n"
		"\tvar bumps = 0\n"
		"\tfunc bump():\n"
		"\t\tbumps += 1\n"
		"\n"
		"var targets = []\n"
		"var decoys = []\n"
		"var lock = Mutex.new()\n"
		"var running = true\n"
		"var workers = []\n"
		"var frames = 0\n"
		"var rounds = 400\n"
		"var quitting = false\n"
		"\n"
		"func hand(t):\n"
		"\tif is_instance_valid(t):\n"
		"\t\tt.call_deferred(\"bump\")\n"
		"\n"
		"func hand_over(_u):\n"
		"\tvar passes = 0\n"
		"\tvar seen = -1\n"
		"\twhile true:\n"
		"\t\tlock.lock()\n"
		"\t\tvar go = running\n"
		"\t\tvar now = targets.duplicate()\n"
		"\t\tvar frame = frames\n"
		"\t\tlock.unlock()\n"
		"\t\tif not go:\n"
		"\t\t\treturn\n"
		"\t\tif frame != seen:\n"
		"\t\t\tseen = frame\n"
		"\t\t\tpasses = 0\n"
		"\t\tif passes >= 20:\n"
		"\t\t\tOS.delay_usec(100)\n"
		"\t\t\tcontinue\n"
		"\t\tpasses += 1\n"
		"\t\tfor t in now:\n"
		"\t\t\thand(t)\n"
		"\t\tOS.delay_usec(20)\n"
		"\n"
		"func _ready():\n"
		"\tfor i in range(200):\n"
		"\t\tvar t = Target.new()\n"
		"\t\tadd_child(t)\n"
		"\t\ttargets.append(t)\n"
		"\tfor i in range(8):\n"
		"\t\tvar w = Thread.new()\n"
		"\t\tw.start(self, \"hand_over\")\n"
		"\t\tworkers.append(w)\n"
		"\n"
		"func _process(_delta):\n"
		"\tif quitting:\n"
		"\t\treturn\n"
		"\tlock.lock()\n"
		"\tframes += 1\n"
		"\tlock.unlock()\n"
		"\tif frames <= rounds:\n"
		"\t\tfor k in range(20):\n"
		"\t\t\tlock.lock()\n"
		"\t\t\tvar gone = targets[k * 9]\n"
		"\t\t\tlock.unlock()\n"
		"\t\t\tgone.free()\n"
		"\t\t\tfor i in range(2):\n"
		"\t\t\t\tvar d = Target.new()\n"
		"\t\t\t\tadd_child(d)\n"
		"\t\t\t\tdecoys.append(d)\n"
		"\t\t\tvar t = Target.new()\n"
		"\t\t\tadd_child(t)\n"
		"\t\t\tlock.lock()\n"
		"\t\t\ttargets[k * 9] = t\n"
		"\t\t\tlock.unlock()\n"
		"\t\treturn\n"
		"\tif not workers.empty():\n"
		"\t\tlock.lock()\n"
		"\t\trunning = false\n"
		"\t\tlock.unlock()\n"
		"\t\tfor w in workers:\n"
		"\t\t\tw.wait_to_finish()\n"
		"\t\tworkers = []\n"
		"\t\treturn\n"
		"\tvar stray = 0\n"
		"\tfor d in decoys:\n"
		"\t\tif d.bumps > 0:\n"
		"\t\t\tstray += 1\n"
		"\tprint(\"stray \", stray)\n"
		"\tquitting = true\n"
		"\tget_tree().quit()\n";

TEST(ThreadSharingExecutableTest, AThreadsDeferredCallToANodeTheMainThreadFreesIsNeverMade) {
	const SharingRun run = run_sharing_game(DEFERRED_TO_FREED_SCRIPT);
	EXPECT_FALSE(run.timed_out);
	EXPECT_EQ(run.status, 0) << run.out << run.err.substr(0, 4000);
	EXPECT_TRUE(has_output_line(run.out, "stray 0")) << run.out << run.err.substr(0, 4000);
	EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err.substr(0, 4000);
	// The one report a game may see: the node went between its check and
	// the call.
	const std::string gone = "Attempt to call function 'call_deferred' on a null instance.";
	EXPECT_EQ(count_of(run.err, "ERROR"), count_of(run.err, gone)) << run.err.substr(0, 4000);
}

} // namespace
