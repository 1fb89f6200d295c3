// A new user's mistakes in a project, each run through the engine as the
// user meets it: every one gives one message that names what it is about and
// where.

#include "support/child_process.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Builds small projects in temporary folders, runs the real engine executable on them as a child
// process, and compares what it prints with the message expected. The scene, script and theme
// texts come first and are shared; table rows combine them, and each runner writes them to disk
// before it starts the engine. expect_named serves the big table of single mistakes,
// run_mistake_game serves the repeated and near-callback tests, and the last test lays out its own
// mistake-free project. Expected messages carry line numbers that are counted in these texts, so
// the texts and the tables change together. This limit, in seconds, bounds each child run,
// make-pack included.
const int MISTAKE_RUN_TIMEOUT_SEC = 60;

const char *MISTAKE_PROJECT = "config_version=4\n\n[application]\n\nconfig/name=\"Mistakes\"\nrun/main_scene=\"res://main.tscn\"\n";

const char *MISTAKE_SCRIPTED_SCENE = "[tu_scene load_steps=2 format=2]\n\n"
									 "[ext_resource path=\"res://main.tu\" type=\"Script\" id=1]\n\n"
									 "[node name=\"Main\" type=\"Node2D\"]\nscript = ExtResource( 1 )\n\n"
									 "[node name=\"Area\" type=\"Area2D\" parent=\".\"]\n";

// A scripted root with a player (whose script, when there is one, is
// player.tu) and a tween.
const char *MISTAKE_PLAYER_SCENE = "[tu_scene load_steps=3 format=2]\n\n"
								   "[ext_resource path=\"res://main.tu\" type=\"Script\" id=1]\n\n"
								   "[ext_resource path=\"res://player.tu\" type=\"Script\" id=2]\n\n"
								   "[node name=\"Main\" type=\"Node2D\"]\nscript = ExtResource( 1 )\n\n"
								   "[node name=\"Player\" type=\"Node2D\" parent=\".\"]\nscript = ExtResource( 2 )\n\n"
								   "[node name=\"Tween\" type=\"Tween\" parent=\".\"]\n";

// Replaces every occurrence of p_what, working on its own copy of the text because p_text is taken
// by value. p_what must not be empty: an empty string is found at every position, so the loop
// would not end.
std::string mistake_replace(std::string p_text, const std::string &p_what, const std::string &p_with) {
	// The search goes on after the inserted text, not at its start. That matters when p_with
	// contains p_what, as when the animation tree scene puts a sub-resource before "[node
	// name=\"Main\"" and repeats that text at the end of the replacement: searching from the old
	// position would find the same spot again without end.
	for (size_t at = p_text.find(p_what); at != std::string::npos; at = p_text.find(p_what, at + p_with.size())) {
		// The length replaced is that of p_what, while the loop steps on by the length of p_with,
		// so the two may differ: "func _ready" becomes the shorter "func _redy" without skipping
		// or rereading any text.
		p_text.replace(at, p_what.size(), p_with);
	}
	// A text without p_what comes back unchanged and with no sign of it, so a fixture whose
	// wording changes can leave a replacement doing nothing; the expected message then no longer
	// fits the scene.
	return p_text;
}

// A scripted root with a node, a tween and an animation player that plays
// "move" on start: one value track, on p_track_path.
std::string mistake_animated_scene(const std::string &p_track_path) {
	return "[tu_scene load_steps=3 format=2]\n\n"
		   "[ext_resource path=\"res://main.tu\" type=\"Script\" id=1]\n\n"
		   "[sub_resource type=\"Animation\" id=1]\nlength = 0.5\n"
		   "tracks/0/type = \"value\"\ntracks/0/path = NodePath(\"" +
		   p_track_path + "\")\ntracks/0/interp = 1\n"
						  "tracks/0/keys = {\n\"times\": PoolRealArray( 0, 0.5 ),\n\"transitions\": PoolRealArray( 1, 1 ),\n\"update\": 0,\n"
						  "\"values\": [ Vector2( 0, 0 ), Vector2( 10, 0 ) ]\n}\n\n"
						  "[node name=\"Main\" type=\"Node2D\"]\nscript = ExtResource( 1 )\n\n"
						  "[node name=\"Player\" type=\"Node2D\" parent=\".\"]\n\n"
						  "[node name=\"Tween\" type=\"Tween\" parent=\".\"]\n\n"
						  "[node name=\"Anim\" type=\"AnimationPlayer\" parent=\".\"]\nautoplay = \"move\"\nanims/move = SubResource( 1 )\n";
}

// The animated scene with the animation played by an animation tree rather
// than by the player itself.
std::string mistake_animation_tree_scene(const std::string &p_track_path) {
	// Takes the autoplay line out together with its line break, so that the player does not start
	// "move" by itself and any report comes from the tree. The "anims/move" line stays, because
	// the tree finds the animation in that player.
	std::string scene = mistake_replace(mistake_animated_scene(p_track_path), "autoplay = \"move\"\n", "");
	// The node that plays "move" goes in ahead of the first scene node, since a scene file lists
	// its sub-resources before the nodes that use them. It takes id 2 because the animation
	// already has id 1.
	scene = mistake_replace(scene, "[node name=\"Main\"", "[sub_resource type=\"AnimationNodeAnimation\" id=2]\nanimation = \"move\"\n\n[node name=\"Main\"");
	// The tree is added last, as a child of the root beside the player, so its path to the player
	// goes up one step and down again: "../Anim". It has to be set active here, since no script in
	// these cases turns it on. "SubResource( 2 )" is the animation node inserted just above.
	return scene + "\n[node name=\"Tree\" type=\"AnimationTree\" parent=\".\"]\ntree_root = SubResource( 2 )\nanim_player = NodePath(\"../Anim\")\nactive = true\n";
}

// A script that quits after ten physics steps, with p_ready as its _ready.
std::string mistake_ten_steps_script(const std::string &p_ready) {
	// p_ready is pasted straight under "func _ready():", so it must be indented by a tab and end
	// in a line break, as "\tpass\n" is. The counter is raised before it is tested, so calls 1 to
	// 10 pass by and the eleventh, with steps at 11, asks to quit. Cases using this script leave
	// "-q" out of their arguments and rely on this quit to end the run, which gives the animation
	// several steps in which a report could repeat.
	return "extends Node2D\n\nvar steps = 0\n\nfunc _ready():\n" + p_ready +
		   "\nfunc _physics_process(_delta):\n\tsteps += 1\n\tif steps > 10:\n\t\tget_tree().quit()\n";
}

// Two global script classes, Enemy (enemy.tu) and Enemy2 (boss.tu), for the
// project file.
const char *MISTAKE_GLOBAL_CLASSES = "_global_script_classes=[ { \"base\": \"Node2D\", \"class\": \"Enemy\", \"language\": \"ROVozazu\", \"path\": \"res://enemy.tu\" }, "
									 "{ \"base\": \"Node2D\", \"class\": \"Enemy2\", \"language\": \"ROVozazu\", \"path\": \"res://boss.tu\" } ]\n";

// The source tree and the build, found from the demo and the executable the
// executable tests already know: make-pack runs from them.
std::string mistake_parent_dir(const std::string &p_path) {
	// Cuts the path before its last slash: "/a/b/c" gives "/a/b". A path without a slash comes
	// back whole, because find_last_of then gives npos and substr takes everything. A path ending
	// in a slash loses only that slash, so the paths passed in must not end in one.
	return p_path.substr(0, p_path.find_last_of('/'));
}

// The demo folder lies directly in the source tree, so one step up is enough. make-pack and the
// guide that a later test reads are both found from here.
const std::string MISTAKE_SOURCE_DIR = mistake_parent_dir(TANDU_DEMO_DIR);
// Two steps up from the executable: the first drops the file name, the second the folder it is in,
// so "/b/bin/engine" gives "/b". This is handed to make-pack as TANDU_BUILD_DIR. Both paths are
// set before the tests run, in the order they are written here.
const std::string MISTAKE_BUILD_DIR = mistake_parent_dir(mistake_parent_dir(TANDU_EXECUTABLE));

// A control scene (two labels and a button) for the project theme, and a
// theme that has the labels' colour only.
const char *MISTAKE_CONTROLS_SCENE = "[tu_scene format=2]\n\n[node name=\"Main\" type=\"Control\"]\n\n"
									 "[node name=\"Title\" type=\"Label\" parent=\".\"]\ntext = \"Breakout\"\n\n"
									 "[node name=\"Score\" type=\"Label\" parent=\".\"]\ntext = \"0\"\n\n"
									 "[node name=\"Play\" type=\"Button\" parent=\".\"]\ntext = \"Play\"\n";
// With this one item present, the expected message leaves out "font_color" for Label yet still
// lists "font_color" for Button. An item added here has to be taken out of the list in that
// message.
const char *MISTAKE_THEME = "[tu_resource type=\"Theme\" format=2]\n\n[resource]\nLabel/colors/font_color = Color( 1, 1, 1, 1 )\n";

// Two labels in one font whose file is misspelt ("tittle" for "title").
const char *MISTAKE_FONT_SCENE = "[tu_scene load_steps=3 format=2]\n\n"
								 "[sub_resource type=\"DynamicFontData\" id=1]\nfont_path = \"res://fonts/tittle.ttf\"\n\n"
								 "[sub_resource type=\"DynamicFont\" id=2]\nsize = 24\nfont_data = SubResource( 1 )\n\n"
								 "[node name=\"Main\" type=\"Control\"]\n\n"
								 "[node name=\"Title\" type=\"Label\" parent=\".\"]\ncustom_fonts/font = SubResource( 2 )\ntext = \"Breakout\"\n\n"
								 "[node name=\"Score\" type=\"Label\" parent=\".\"]\ncustom_fonts/font = SubResource( 2 )\ntext = \"0\"\n";

// A script of one misspelt callback, p_function, among functions that are
// meant as named (one called, one a callback).
std::string mistake_callback_script(const std::string &p_function) {
	return "extends Node2D\n\nfunc _ready():\n\t_set_score(1)\n\nfunc " + p_function + ":\n\tpass\n\nfunc _set_score(_v):\n\tpass\n";
}

// A control scene whose root runs main.tu.
const char *MISTAKE_CONTROL_SCENE = "[tu_scene load_steps=2 format=2]\n\n"
									"[ext_resource path=\"res://main.tu\" type=\"Script\" id=1]\n\n"
									"[node name=\"Main\" type=\"Control\"]\nscript = ExtResource( 1 )\n";

// A button whose style box override is a shape and whose font override is
// a resource file, look.tres, when the case gives one.
const char *MISTAKE_OVERRIDE_SCENE = "[tu_scene load_steps=3 format=2]\n\n"
									 "[ext_resource path=\"res://look.tres\" type=\"Font\" id=1]\n\n"
									 "[sub_resource type=\"RectangleShape2D\" id=1]\n\n"
									 "[node name=\"Main\" type=\"Control\"]\n\n"
									 "[node name=\"Play\" type=\"Button\" parent=\".\"]\ncustom_styles/normal = SubResource( 1 )\ncustom_fonts/font = ExtResource( 1 )\ntext = \"Play\"\n";

const char *MISTAKE_STYLE_FILE = "[tu_resource type=\"StyleBoxFlat\" format=2]\n\n[resource]\n";

// A control script of one misspelt drag-and-drop or hit-test callback,
// p_function, beside a callback spelt right.
std::string mistake_control_callback_script(const std::string &p_function) {
	return "extends Control\n\nfunc _ready():\n\tpass\n\nfunc " + p_function + ":\n\treturn null\n";
}

// A themed panel whose theme defines a Label color named "font_colour", and
// a Label in it that overrides that color, set by the scene file before the
// Label is in the tree.
const char *THEMED_OVERRIDE_SCENE = "[tu_scene load_steps=3 format=2]\n\n"
									"[ext_resource path=\"res://main.tu\" type=\"Script\" id=1]\n\n"
									"[sub_resource type=\"Theme\" id=2]\nLabel/colors/font_colour = Color( 0, 1, 0, 1 )\n\n"
									"[node name=\"Main\" type=\"Node\"]\nscript = ExtResource( 1 )\n\n"
									"[node name=\"Panel\" type=\"Control\" parent=\".\"]\ntheme = SubResource( 2 )\n\n"
									"[node name=\"Title\" type=\"Label\" parent=\"Panel\"]\ncustom_colors/font_colour = Color( 1, 0, 0, 1 )\n";

// One row of the big table. Rows are filled by position, so the order of the fields is part of how
// each row reads, and a new field goes at the end with a default, or the rows before it change
// meaning. To reach a late field a row has to spell out those before it: the case that sets
// "absent" writes "1, {}, false, \"\", false" first.
struct MistakeCase {
	// Shown with each failure of the row. It takes no part in the run itself.
	const char *name;
	// The project's files besides project.tandu, by path, and their text.
	std::vector<std::pair<std::string, std::string>> files;
	// Appended to the project file.
	const char *project_extra;
	// The message, whole, and how many times it is given. "%GAME%" stands
	// for the project's folder; a script error's place is its next line,
	// "   At: FILE:LINE.", and its end is where a line break follows.
	const char *message;
	// Zero is a real expectation: the row then demands silence, and its message is best kept to a
	// short fragment such as "scord", so that any report mentioning the name is caught. With 1, a
	// message that is missing and one that is given twice both fail.
	int times;
	// The arguments, in the folder that holds the project's folder "game";
	// none for "--path game -q".
	std::vector<std::string> args = {};
	// Whether the message goes to standard output rather than to errors; it
	// never goes to both.
	bool on_stdout = false;
	// Settings put before the project file's first section.
	const char *project_top = "";
	// Whether the game is made into one file with the engine inside
	// (tools/make-pack --executable), named "my-game" beside the game's
	// folder, and that file is run with the arguments instead.
	bool as_one_file = false;
	// A text neither output may hold: a report this mistake must not add.
	const char *absent = nullptr;
};

// The output as a terminal shows it, without its colour codes, so that a
// report's text and its "At:" line below it read as one.
size_t mistake_count(const std::string &p_text, const std::string &p_part) {
	// Counts whole matches that do not overlap, so "aa" occurs twice in "aaaa". A report that says
	// the same text with anything different inside it, such as another line number or an added
	// suggestion, is not counted.
	size_t count = 0;
	// Each search starts behind the previous match. p_part must not be empty, since an empty text
	// matches without moving on and the loop would never finish.
	for (size_t at = p_text.find(p_part); at != std::string::npos; at = p_text.find(p_part, at + p_part.size())) {
		count++;
	}
	// The count and not just a yes or no is what lets the tests tell a message said once from one
	// repeated.
	return count;
}

// Runs the case's game and checks that it names the mistake as often as
// the case says, on the stream it says, and nothing it must not.
void expect_named(const MistakeCase &p_case) {
	// Each case gets a folder of its own, so files of one project cannot be found by the next.
	// That matters for suggestions too: a file with a similar name left over from another case
	// could change the "did you mean" part of a message.
	tandu_test::TempDir dir;
	// A place for the engine's user data inside the temporary folder, passed to the run as
	// XDG_DATA_HOME, so that a run neither reads nor fills the data folder of the person running
	// the tests.
	const std::string data_home = dir.file("data");
	mkdir(data_home.c_str(), 0700);
	// The project gets a folder below the temporary one, not the folder itself. The data folder,
	// and the single executable when there is one, then lie beside the game, and the case that
	// passes the bare argument "game" has a folder of that name to point at.
	mkdir(dir.file("game").c_str(), 0700);
	// The order is what the case fields promise: project_top goes before the first section, where
	// the global script class list belongs, and project_extra comes after the last line. The case
	// without a main scene uses this by adding a second, empty "run/main_scene" to the still open
	// [application] section. The first part is turned into a std::string because two character
	// pointers cannot be added.
	dir.write("game/project.tandu", std::string(p_case.project_top) + MISTAKE_PROJECT + p_case.project_extra);
	for (const auto &file : p_case.files) {
		// Looks for a folder in the file's path: "fonts/title.ttf" has its slash at 5, which gives
		// "fonts", while "main.tu" has none and needs no folder.
		const size_t slash = file.first.rfind('/');
		if (slash != std::string::npos) {
			// Makes one folder level only, so a case's files may lie at most one folder deep: for
			// "a/b/c.tu" the call would fail because "a" is not there yet. Two files in the same
			// folder are fine, as the second call merely finds the folder present and its result
			// is not looked at.
			mkdir(dir.file("game/" + file.first.substr(0, slash)).c_str(), 0700);
		}
		dir.write("game/" + file.first, file.second);
	}
	// An empty list means the usual run, with the project's full path and "-q" to end it, as most
	// scripts in the table never quit by themselves. A row that gives arguments replaces the whole
	// list, "-q" included, so it has to bring either that option or a script that quits. Such rows
	// can use plain relative names, because the child is run in the temporary folder.
	const std::vector<std::string> args = p_case.args.empty() ? std::vector<std::string>{ "--path", dir.file("game"), "-q" } : p_case.args;
	// The engine as built, unless the case asks for a single file that carries the game; the
	// program is then swapped and everything after it stays the same.
	std::string program = TANDU_EXECUTABLE;
	if (p_case.as_one_file) {
		// Placed beside the "game" folder and named without a path in the make-pack arguments, so
		// the file has the name the expected message repeats: "./my-game --main-pack my-game".
		program = dir.file("my-game");
		// Runs after all project files are written, since the game is packed as it lies on disk at
		// this moment. The names are relative to the temporary folder, which is the working
		// folder, and the build folder is passed in the environment so the script knows which
		// engine to put in the file.
		const tandu_test::ChildRun made = tandu_test::run_child_process(MISTAKE_SOURCE_DIR + "/tools/make-pack", { "--executable", "game", "my-game" }, dir.path(), { "TANDU_BUILD_DIR=" + MISTAKE_BUILD_DIR }, MISTAKE_RUN_TIMEOUT_SEC);
		// Stops this case with make-pack's own output, as there would be no program to run. An
		// ASSERT leaves only this function, and works only in one that returns nothing; the loop
		// over the cases goes on with the next row.
		ASSERT_EQ(made.status, 0) << made.out << made.err;
	}
	// The SDL drivers let the engine run on a machine with no screen or sound device. The working
	// folder counts in two messages that say "path '.'": the engine is started there without a
	// project path and looks in that folder. The exit status is not compared here, so a case is
	// judged by its texts and by whether it ended in time.
	const tandu_test::ChildRun run = tandu_test::run_child_process(program, args, dir.path(), { "XDG_DATA_HOME=" + data_home, "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy" }, MISTAKE_RUN_TIMEOUT_SEC);
	// A run that was cut off may have printed only part of its output, so no count is made from
	// it.
	ASSERT_FALSE(run.timed_out);
	// The folder's name is known only once the case runs, so the table writes "%GAME%" and the
	// real path is put in here, just before comparing. Messages without the mark pass through
	// unchanged.
	const std::string message = mistake_replace(p_case.message, "%GAME%", dir.file("game"));
	// Colour codes would otherwise stand in the middle of a report, for instance between its text
	// and the "At:" line, and a message spanning both would not be found.
	const std::string out = tandu_test::without_colour_codes(run.out);
	const std::string err = tandu_test::without_colour_codes(run.err);
	// Looks at the stream the case names, errors by default. Both outputs are printed when it
	// fails, since a message with one word changed is easiest to find by reading what was said
	// instead.
	EXPECT_EQ(mistake_count(p_case.on_stdout ? out : err, message), size_t(p_case.times)) << out << err;
	// Said once in all: not repeated on the other stream.
	EXPECT_EQ(mistake_count(p_case.on_stdout ? err : out, message), size_t(0)) << out << err;
	// Most rows leave this null, and a null pointer must not be turned into a std::string, so the
	// check is made before the call.
	if (p_case.absent) {
		// Searches both streams at once, as the unwanted report is wrong wherever it appears. In
		// the shader case, "names no uniform" would mean that a parameter was judged against a
		// shader that failed to compile.
		EXPECT_EQ(mistake_count(out + err, p_case.absent), size_t(0)) << out << err;
	}
}

// Runs each row as its own project and engine process. A suggestion is part of the message
// compared, and so is its absence: "Enemy1" is one letter away from both "Enemy" and "Enemy2", and
// the expected text goes from the class name straight to the "At:" line, so a guess at either
// would fail the row. Likewise the bare "Condition" and "Index" texts hold the engine's wording
// exactly, so rewording a check or renaming its variable in the engine means changing the row
// here.
TEST(MistakeMessagesExecutableTest, EachMistakeIsNamedWhereItIs) {
	const std::vector<MistakeCase> cases = {
		{ "a misspelt signal in connect",
				{ { "main.tscn", MISTAKE_SCRIPTED_SCENE },
						{ "main.tu", "extends Node2D\n\nfunc _ready():\n\t$Area.connect(\"body_enterd\", self, \"_on_body\")\n\nfunc _on_body(_body):\n\tpass\n" } },
				"", "Condition ' !signal_is_valid ' is true. returned: ERR_INVALID_PARAMETER Signal \"body_enterd\" does not exist in Area2D, connected at res://main.tu:4. (did you mean \"body_entered\"?)", 1 },
		{ "a misspelt property in a sub-resource",
				{ { "main.tscn", "[tu_scene load_steps=2 format=2]\n\n[sub_resource type=\"Environment\" id=1]\nbackground_mode = 1\nbackground_mod = 2\n\n"
								 "[node name=\"Main\" type=\"Node\"]\n\n[node name=\"World\" type=\"WorldEnvironment\" parent=\".\"]\nenvironment = SubResource( 1 )\n" } },
				"", "Sub-resource 1 of type Environment has no property \"background_mod\" (res://main.tscn:5); its value is dropped. (did you mean \"background_mode\"?)", 1 },
		{ "a misspelt property in a resource file",
				{ { "main.tscn", "[tu_scene load_steps=2 format=2]\n\n[ext_resource path=\"res://sky.tres\" type=\"Environment\" id=1]\n\n"
								 "[node name=\"Main\" type=\"Node\"]\n\n[node name=\"World\" type=\"WorldEnvironment\" parent=\".\"]\nenvironment = ExtResource( 1 )\n" },
						{ "sky.tres", "[tu_resource type=\"Environment\" format=2]\n\n[resource]\nambient_light_colr = Color( 1, 0, 0, 1 )\n" } },
				"", "Resource of type Environment has no property \"ambient_light_colr\" (res://sky.tres:4); its value is dropped. (did you mean \"ambient_light_color\"?)", 1 },
		{ "a misspelt shader parameter in a sub-resource",
				{ { "main.tscn", "[tu_scene load_steps=3 format=2]\n\n[sub_resource type=\"Shader\" id=1]\n"
								 "code = \"shader_type canvas_item;\\nuniform vec4 flash_color;\\nvoid fragment() { COLOR = flash_color; }\\n\"\n\n"
								 "[sub_resource type=\"ShaderMaterial\" id=2]\nshader = SubResource( 1 )\nshader_param/flash_colour = Color( 1, 1, 1, 1 )\n\n"
								 "[node name=\"Main\" type=\"Node2D\"]\n\n[node name=\"Hero\" type=\"Sprite\" parent=\".\"]\nmaterial = SubResource( 2 )\n" } },
				"", "Sub-resource 2 of type ShaderMaterial: property \"shader_param/flash_colour\" names no uniform of its shader (did you mean \"shader_param/flash_color\"?); nothing reads the value (res://main.tscn:8).", 1 },
		{ "a misspelt shader parameter in a material file",
				{ { "main.tscn", "[tu_scene load_steps=2 format=2]\n\n[ext_resource path=\"res://flash.tres\" type=\"ShaderMaterial\" id=1]\n\n"
								 "[node name=\"Main\" type=\"Node2D\"]\n\n[node name=\"Hero\" type=\"Sprite\" parent=\".\"]\nmaterial = ExtResource( 1 )\n" },
						{ "flash.shader", "shader_type canvas_item;\nuniform float flash_amount;\nvoid fragment() { COLOR = vec4(flash_amount); }\n" },
						{ "flash.tres", "[tu_resource type=\"ShaderMaterial\" load_steps=2 format=2]\n\n[ext_resource path=\"res://flash.shader\" type=\"Shader\" id=1]\n\n"
										"[resource]\nshader = ExtResource( 1 )\nshader_param/flash_amout = 0.5\n" } },
				"", "Resource of type ShaderMaterial: property \"shader_param/flash_amout\" names no uniform of its shader \"res://flash.shader\" (did you mean \"shader_param/flash_amount\"?); nothing reads the value (res://flash.tres:7).", 1 },
		{ "a shader that does not compile",
				{ { "main.tscn", "[tu_scene load_steps=3 format=2]\n\n[ext_resource path=\"res://flash.shader\" type=\"Shader\" id=1]\n\n"
								 "[sub_resource type=\"ShaderMaterial\" id=1]\nshader = ExtResource( 1 )\n\n"
								 "[node name=\"Main\" type=\"Node2D\"]\n\n[node name=\"Box\" type=\"ColorRect\" parent=\".\"]\nmaterial = SubResource( 1 )\nmargin_right = 40.0\nmargin_bottom = 40.0\n" },
						{ "flash.shader", "shader_type canvas_item;\nuniform float flash;\nvoid fragment() { COLOR = vec4(flsh); }\n" } },
				"", "Unknown identifier in expression: flsh\n   At: res://flash.shader:3.", 1 },
		// Its parameters, right or misspelt, cannot be told apart without
		// the uniforms it failed to declare: the compile error is the one
		// report, not one more for every parameter.
		{ "a shader that does not compile, with its parameters set",
				{ { "main.tscn", "[tu_scene load_steps=3 format=2]\n\n[ext_resource path=\"res://flash.shader\" type=\"Shader\" id=1]\n\n"
								 "[sub_resource type=\"ShaderMaterial\" id=1]\nshader = ExtResource( 1 )\nshader_param/flash = 1.0\nshader_param/flsh = 0.5\n\n"
								 "[node name=\"Main\" type=\"Node2D\"]\n\n[node name=\"Box\" type=\"ColorRect\" parent=\".\"]\nmaterial = SubResource( 1 )\nmargin_right = 40.0\nmargin_bottom = 40.0\n" },
						{ "flash.shader", "shader_type canvas_item;\nuniform float flash;\nvoid fragment() { COLOR = vec4(flsh); }\n" } },
				"", "Unknown identifier in expression: flsh\n   At: res://flash.shader:3.", 1, {}, false, "", false, "names no uniform" },
		{ "an audio bus the bus layout lacks",
				{ { "main.tscn", "[tu_scene format=2]\n\n[node name=\"Main\" type=\"Node2D\"]\n\n[node name=\"Player\" type=\"Node2D\" parent=\".\"]\n\n"
								 "[node name=\"Jump\" type=\"AudioStreamPlayer2D\" parent=\"Player\"]\nbus = \"Mastr\"\n" } },
				"", "Node \"Player/Jump\" of type AudioStreamPlayer2D: property \"bus\" names no bus of the bus layout (its buses: \"Master\") (did you mean \"Master\"?); the sound plays on \"Master\" (res://main.tscn:8).", 1 },
		{ "an audio bus the bus layout lacks, on a video player",
				{ { "main.tscn", "[tu_scene format=2]\n\n[node name=\"Main\" type=\"Control\"]\n\n"
								 "[node name=\"Intro\" type=\"VideoPlayer\" parent=\".\"]\nbus = \"Mastr\"\n" } },
				"", "Node \"Intro\" of type VideoPlayer: property \"bus\" names no bus of the bus layout (its buses: \"Master\") (did you mean \"Master\"?); the sound plays on \"Master\" (res://main.tscn:6).", 1 },
		{ "an autoload path typo",
				{ { "main.tscn", "[tu_scene format=2]\n\n[node name=\"Main\" type=\"Node\"]\n" } },
				"\n[autoload]\n\nGame=\"*res://gmae.tu\"\n", "Condition ' res.is_null() ' is true. Continuing..: the autoload \"Game\" (res://gmae.tu) does not load.", 1 },
		{ "a resource header without its ']'",
				{ { "main.tscn", "[tu_scene load_steps=2 format=2\n\n[node name=\"Main\" type=\"Node\"]\n" } },
				"", "res://main.tscn:1 - Parse Error: Expected Identifier (the tag \"tu_scene\" lacks its closing ']')", 1 },
		{ "a 2D collision shape without a shape",
				{ { "main.tscn", "[tu_scene format=2]\n\n[node name=\"Main\" type=\"Node2D\"]\n\n[node name=\"Area\" type=\"Area2D\" parent=\".\"]\n\n[node name=\"Shape\" type=\"CollisionShape2D\" parent=\"Area\"]\n" } },
				"", "CollisionShape2D \"Area/Shape\" in res://main.tscn has no shape: it collides with nothing.", 1 },
		{ "a 3D collision shape without a shape, in a scene instanced twice",
				{ { "box.tscn", "[tu_scene format=2]\n\n[node name=\"Box\" type=\"StaticBody\"]\n\n[node name=\"Shape\" type=\"CollisionShape\" parent=\".\"]\n" },
						{ "main.tscn", "[tu_scene load_steps=2 format=2]\n\n[ext_resource path=\"res://box.tscn\" type=\"PackedScene\" id=1]\n\n"
									   "[node name=\"Main\" type=\"Spatial\"]\n\n[node name=\"A\" parent=\".\" instance=ExtResource( 1 )]\n\n[node name=\"B\" parent=\".\" instance=ExtResource( 1 )]\n" } },
				"", "CollisionShape \"Shape\" in res://box.tscn has no shape: it collides with nothing.", 1 },
		{ "an input action the map lacks, asked three ways",
				{ { "main.tscn", MISTAKE_SCRIPTED_SCENE },
						{ "main.tu", "extends Node2D\n\nfunc _ready():\n\tprint(Input.is_action_pressed(\"jmup\"), Input.is_action_pressed(\"ui_accept\"))\n"
									 "\tprint(Input.is_action_just_pressed(\"jmup\"), Input.get_action_strength(\"jmup\"))\n" } },
				"", "Input action \"jmup\" is not in the input map (first asked at res://main.tu:4); it never counts as pressed.", 1 },
		{ "a misspelt input action pressed and released by a script",
				{ { "main.tscn", MISTAKE_SCRIPTED_SCENE },
						{ "main.tu", "extends Node2D\n\nfunc _ready():\n\tInput.action_press(\"move_rigth\")\n"
									 "\tprint(Input.is_action_pressed(\"move_rigth\"), Input.is_action_pressed(\"move_right\"))\n\tInput.action_release(\"move_rigth\")\n" } },
				"\n[input]\n\nmove_right={ \"deadzone\": 0.5, \"events\": [  ] }\n",
				"Input action \"move_rigth\" is not in the input map (first asked at res://main.tu:4); Input keeps its state under that name alone, which no key or event of the map changes. (did you mean \"move_right\"?)", 1 },
		{ "a misspelt input action in an event a script parses twice",
				{ { "main.tscn", MISTAKE_SCRIPTED_SCENE },
						{ "main.tu", "extends Node2D\n\nfunc _ready():\n\tvar event = InputEventAction.new()\n\tevent.action = \"move_rigth\"\n"
									 "\tevent.pressed = true\n\tInput.parse_input_event(event)\n\tInput.parse_input_event(event)\n" } },
				"\n[input]\n\nmove_right={ \"deadzone\": 0.5, \"events\": [  ] }\n",
				"Input action \"move_rigth\" is not in the input map (first asked at res://main.tu:7); the event changes no action. (did you mean \"move_right\"?)", 1 },
		{ "a resource file of the wrong type on a node",
				{ { "main.tscn", "[tu_scene load_steps=2 format=2]\n\n[ext_resource path=\"res://sky.tres\" type=\"Environment\" id=1]\n\n"
								 "[node name=\"Main\" type=\"Node\"]\n\n[node name=\"Player\" type=\"Node2D\" parent=\".\"]\n\n"
								 "[node name=\"Jump\" type=\"AudioStreamPlayer\" parent=\"Player\"]\nstream = ExtResource( 1 )\n" },
						{ "sky.tres", "[tu_resource type=\"Environment\" format=2]\n\n[resource]\nbackground_mode = 1\n" } },
				"", "Node \"Player/Jump\" of type AudioStreamPlayer: property \"stream\" takes a resource of type AudioStream, not Environment \"res://sky.tres\" (res://main.tscn:10); its value is dropped.", 1 },
		{ "a sub-resource of the wrong type on the scene's root",
				{ { "main.tscn", "[tu_scene load_steps=2 format=2]\n\n[sub_resource type=\"RectangleShape2D\" id=1]\n\n"
								 "[node name=\"Main\" type=\"Sprite\"]\ntexture = SubResource( 1 )\n" } },
				"", "Node \"Main\" of type Sprite: property \"texture\" takes a resource of type Texture, not RectangleShape2D (res://main.tscn:6); its value is dropped.", 1 },
		{ "a sub-resource of the wrong type in a sub-resource",
				{ { "main.tscn", "[tu_scene load_steps=3 format=2]\n\n[sub_resource type=\"RectangleShape2D\" id=1]\n\n"
								 "[sub_resource type=\"Environment\" id=2]\nbackground_sky = SubResource( 1 )\n\n"
								 "[node name=\"Main\" type=\"Node\"]\n\n[node name=\"World\" type=\"WorldEnvironment\" parent=\".\"]\nenvironment = SubResource( 2 )\n" } },
				"", "Sub-resource 2 of type Environment: property \"background_sky\" takes a resource of type Sky, not RectangleShape2D (res://main.tscn:6); its value is dropped.", 1 },
		{ "a section header in the project file without its ']'",
				{ { "main.tscn", "[tu_scene format=2]\n\n[node name=\"Main\" type=\"Node\"]\n" } },
				"\n[display\n\nwindow/size/width=270\n\n[input]\n", "/game/project.tandu at line 8: Expected ']' before the end of the line in the section header \"[display\". File might be corrupted.", 1 },
		{ "a script connecting a signal to a method its target lacks",
				{ { "main.tscn", MISTAKE_SCRIPTED_SCENE },
						{ "main.tu", "extends Node2D\n\nfunc _ready():\n\t$Area.connect(\"body_entered\", self, \"_on_bdy\")\n\nfunc _on_body(_body):\n\tpass\n" } },
				"", "Method \"_on_bdy\" does not exist in Node2D (res://main.tu), connected to the signal \"body_entered\" of Area2D at res://main.tu:4; the signal will not reach it. (did you mean \"_on_body\"?)", 1 },
		{ "a scene connecting a signal to a method its target lacks",
				{ { "main.tscn", std::string(MISTAKE_SCRIPTED_SCENE) + "\n[connection signal=\"body_entered\" from=\"Area\" to=\".\" method=\"_on_bdy\"]\n" },
						{ "main.tu", "extends Node2D\n\nfunc _on_body(_body):\n\tpass\n" } },
				"", "Method \"_on_bdy\" does not exist in Node2D (res://main.tu), connected to the signal \"body_entered\" of Area2D at res://main.tscn:10 (node \"Area\"); the signal will not reach it. (did you mean \"_on_body\"?)", 1 },
		{ "a scene connecting a misspelt signal",
				{ { "main.tscn", "[tu_scene format=2]\n\n[node name=\"Main\" type=\"Node2D\"]\n\n[node name=\"Level\" type=\"Node2D\" parent=\".\"]\n\n"
								 "[node name=\"Tick\" type=\"Timer\" parent=\"Level\"]\n\n[connection signal=\"timeuot\" from=\"Level/Tick\" to=\".\" method=\"_on_tick\"]\n" } },
				"", "Signal \"timeuot\" does not exist in Timer, connected at res://main.tscn:9 (node \"Level/Tick\"). (did you mean \"timeout\"?)", 1 },
		{ "a node tag without its ']' and with a property after it",
				{ { "main.tscn", "[tu_scene format=2]\n\n[node name=\"Main\" type=\"Node2D\"]\n\n[node name=\"Player\" type=\"Node2D\" parent=\".\"\nposition = Vector2( 1, 2 )\n\n[node name=\"Tick\" type=\"Timer\" parent=\".\"]\n" } },
				"", "res://main.tscn:5 - Parse Error: Expected Identifier (the tag \"node\" lacks its closing ']')", 1 },
		{ "a project without a main scene",
				{ { "level.tscn", "[tu_scene format=2]\n\n[node name=\"Main\" type=\"Node\"]\n" } },
				"run/main_scene=\"\"\n", "Error: Can't run project: no main scene defined.\nSet application/run/main_scene in %GAME%/project.tandu to the scene to run.\n", 1, {}, true },
		{ "a project folder given without --path",
				{ { "main.tscn", "[tu_scene format=2]\n\n[node name=\"Main\" type=\"Node\"]\n" } },
				"", "Error: Could not load game data at path '.'. Is the .pck file missing?\nNo project.tandu or project.binary there, and no .pck file beside the executable. To run the project in 'game', give --path game.", 1, { "game", "-q" }, true },
		{ "an integer division by zero",
				{ { "main.tscn", MISTAKE_SCRIPTED_SCENE },
						{ "main.tu", "extends Node2D\n\nfunc _ready():\n\tvar none = 0\n\tprint(7 / none)\n" } },
				"", "Invalid operands 'int' and 'int' in operator '/'. It is a division by zero.\n   At: res://main.tu:5.", 1 },
		{ "an integer modulo by zero",
				{ { "main.tscn", MISTAKE_SCRIPTED_SCENE },
						{ "main.tu", "extends Node2D\n\nfunc _ready():\n\tvar none = 0\n\tprint(7 % none)\n" } },
				"", "Invalid operands 'int' and 'int' in operator '%'. It is a division by zero.\n   At: res://main.tu:5.", 1 },
		{ "a main scene that is not there",
				{ { "level.tscn", "[tu_scene format=2]\n\n[node name=\"Main\" type=\"Node\"]\n" } },
				"", "Can't run the main scene 'res://main.tscn': not found. Set application/run/main_scene in the project file to a scene that exists.", 1 },
		{ "a setting of the wrong type",
				{ { "main.tscn", "[tu_scene format=2]\n\n[node name=\"Main\" type=\"Node\"]\n" } },
				"\n[display]\n\nwindow/size/width=\"wide\"\n", "Setting \"display/window/size/width\" has a value of type String (\"wide\") where the engine takes int (default 1024); correct it in project.tandu.", 1 },
		{ "an input action written as a bare key name",
				{ { "main.tscn", "[tu_scene format=2]\n\n[node name=\"Main\" type=\"Node\"]\n" } },
				"\n[input]\n\njump=\"space\"\n", "Input action setting \"input/jump\": the value is String (\"space\"), not a Dictionary with \"deadzone\" and \"events\"; the action has no events.", 1 },
		{ "an engine call a script makes with a null argument",
				{ { "main.tscn", MISTAKE_SCRIPTED_SCENE },
						{ "main.tu", "extends Node2D\n\nfunc _ready():\n\tadd_child(null)\n" } },
				"", "Parameter ' p_child ' is null. (called from res://main.tu:4)", 1 },
		{ "a script loading a file that is not there",
				{ { "main.tscn", MISTAKE_SCRIPTED_SCENE },
						{ "main.tu", "extends Node2D\n\nfunc _ready():\n\tvar t = load(\"res://nothere.png\")\n" } },
				"", "Cannot load resource \"res://nothere.png\": the file does not exist. (called from res://main.tu:4)", 1 },
		{ "a property value of the wrong type in a scene",
				{ { "main.tscn", "[tu_scene format=2]\n\n[node name=\"Main\" type=\"Node\"]\n\n[node name=\"Tick\" type=\"Timer\" parent=\".\"]\nwait_time = \"fast\"\n" } },
				"", "Property \"wait_time\" of Timer takes float, not String \"fast\", set at res://main.tscn:6 (node \"Tick\"); it gets the value converted to float.", 1 },
		{ "a property value of the wrong type from a script",
				{ { "main.tscn", "[tu_scene load_steps=2 format=2]\n\n[ext_resource path=\"res://main.tu\" type=\"Script\" id=1]\n\n[node name=\"Main\" type=\"Node2D\"]\nscript = ExtResource( 1 )\n\n[node name=\"Tick\" type=\"Timer\" parent=\".\"]\n" },
						{ "main.tu", "extends Node2D\n\nfunc _ready():\n\t$Tick.wait_time = \"fast\"\n" } },
				"", "Property \"wait_time\" of Timer \"/root/Main/Tick\" takes float, not String \"fast\", set at res://main.tu:4; it gets the value converted to float.", 1 },
		{ "an enumerated property given a value its setter refuses in a scene",
				{ { "main.tscn", "[tu_scene format=2]\n\n[node name=\"Main\" type=\"Node2D\"]\n\n[node name=\"Box\" type=\"Control\" parent=\".\"]\nmouse_filter = 3\n" } },
				"", "Index p_filter=3 out of size (3=3)", 1 },
		{ "an enumerated property given a value its setter refuses from a script",
				{ { "main.tscn", MISTAKE_SCRIPTED_SCENE },
						{ "main.tu", "extends Node2D\n\nfunc _ready():\n\tvar box = Control.new()\n\tbox.mouse_filter = 3\n\tbox.free()\n" } },
				"", "set_mouse_filter: Index p_filter=3 out of size (3=3) (called from res://main.tu:5)", 1 },
		{ "a misspelt theme item overridden by a script",
				{ { "main.tscn", "[tu_scene load_steps=2 format=2]\n\n[ext_resource path=\"res://main.tu\" type=\"Script\" id=1]\n\n[node name=\"Main\" type=\"Label\"]\nscript = ExtResource( 1 )\n" },
						{ "main.tu", "extends Label\n\nfunc _ready():\n\tadd_color_override(\"font_colour\", Color(1, 0, 0))\n" } },
				"", "Label \"/root/Main\" overrides the color \"font_colour\", which neither Label nor its theme has, at res://main.tu:4; nothing reads the override. (did you mean \"font_color\"?)", 1 },
		{ "a misspelt theme item overridden in a scene",
				{ { "main.tscn", "[tu_scene format=2]\n\n[node name=\"Main\" type=\"Control\"]\n\n[node name=\"Title\" type=\"Label\" parent=\".\"]\ncustom_colors/font_colour = Color( 1, 0, 0, 1 )\ntext = \"Breakout\"\n" } },
				"", "Label \"/root/Main/Title\" overrides the color \"font_colour\", which neither Label nor its theme has, at res://main.tscn:6 (node \"Title\"); nothing reads the override. (did you mean \"font_color\"?)", 1 },
		// The themes above know the name: a scene file's override of it is
		// the game's own, as a script's is; the same name misspelt where no
		// theme has it is still told.
		{ "a scene file's override of a name a theme above defines",
				{ { "main.tscn", THEMED_OVERRIDE_SCENE }, { "main.tu", "extends Node\n" } },
				"", "overrides the color \"font_colour\"", 0 },
		{ "a misspelling after a scene file's override of a name a theme above defines",
				{ { "main.tscn", THEMED_OVERRIDE_SCENE },
						{ "main.tu", "extends Node\n\nfunc _ready():\n\tvar other = Label.new()\n\tother.name = \"Other\"\n\tadd_child(other)\n\tother.add_color_override(\"font_colour\", Color(1, 0, 0))\n" } },
				"", "Label \"/root/Main/Other\" overrides the color \"font_colour\", which neither Label nor its theme has, at res://main.tu:7; nothing reads the override. (did you mean \"font_color\"?)", 1 },
		{ "a misspelt override removed before its control enters the tree",
				{ { "main.tscn", MISTAKE_SCRIPTED_SCENE },
						{ "main.tu", "extends Node2D\n\nfunc _ready():\n\tvar label = Label.new()\n\tlabel.add_color_override(\"font_colour\", Color(1, 0, 0))\n\tlabel.set(\"custom_colors/font_colour\", null)\n\tadd_child(label)\n\tprint(label.has_color_override(\"font_colour\"))\n" } },
				"", "overrides the color \"font_colour\"", 0 },
		{ "a misspelt theme item asked for by a script three times",
				{ { "main.tscn", "[tu_scene load_steps=2 format=2]\n\n[ext_resource path=\"res://main.tu\" type=\"Script\" id=1]\n\n[node name=\"Main\" type=\"Label\"]\nscript = ExtResource( 1 )\n" },
						{ "main.tu", "extends Label\n\nfunc _ready():\n\tfor i in 3:\n\t\tprint(get_color(\"fnt_color\"))\n" } },
				"", "Label \"/root/Main\" asks for the color \"fnt_color\", which neither Label nor its theme has, at res://main.tu:5; it gets the fallback. (did you mean \"font_color\"?)", 1 },
		{ "a tween call naming a property its object lacks",
				{ { "main.tscn", MISTAKE_PLAYER_SCENE }, { "player.tu", "extends Node2D\n" },
						{ "main.tu", "extends Node2D\n\nfunc _ready():\n\t$Tween.interpolate_property($Player, \"positon\", Vector2(), Vector2(1, 1), 1.0, Tween.TRANS_LINEAR, Tween.EASE_IN_OUT)\n" } },
				"", "Property \"positon\" does not exist in Node2D \"/root/Main/Player\". (did you mean \"position\"?) (called from res://main.tu:4)", 1 },
		{ "a script whose extends does not fit its node",
				{ { "main.tscn", MISTAKE_PLAYER_SCENE },
						{ "player.tu", "extends Spatial\n" },
						{ "main.tu", "extends Node2D\n" } },
				"", "Script inherits from native type 'Spatial', so it can't be instanced in object of type: 'Node2D' (script res://player.tu) (called from res://main.tscn:11 (node \"Player\"))", 1 },
		{ "a misspelt node path",
				{ { "main.tscn", MISTAKE_PLAYER_SCENE }, { "player.tu", "extends Node2D\n" },
						{ "main.tu", "extends Node2D\n\nfunc _ready():\n\tprint($Playr.position)\n" } },
				"", "Node not found: \"Playr\" (relative to \"/root/Main\"), asked at res://main.tu:4. (did you mean \"Player\"?)", 1 },
		{ "a misspelt input action",
				{ { "main.tscn", MISTAKE_PLAYER_SCENE }, { "player.tu", "extends Node2D\n" },
						{ "main.tu", "extends Node2D\n\nfunc _ready():\n\tprint(Input.is_action_pressed(\"jupm\"))\n" } },
				"\n[input]\n\njump={ \"deadzone\": 0.5, \"events\": [  ] }\n", "Input action \"jupm\" is not in the input map (first asked at res://main.tu:4); it never counts as pressed. (did you mean \"jump\"?)", 1 },
		{ "a node type in the wrong case",
				{ { "main.tscn", "[tu_scene format=2]\n\n[node name=\"Main\" type=\"Node2D\"]\n\n[node name=\"Player\" type=\"Node2d\" parent=\".\"]\n" } },
				"", "Node type \"Node2d\" does not exist (node \"Player\" in res://main.tscn:5); the node and its children are left out. (did you mean \"Node2D\"?)", 1 },
		{ "a misspelt resource path",
				{ { "main.tscn", MISTAKE_SCRIPTED_SCENE },
						{ "player.tscn", "[tu_scene format=2]\n\n[node name=\"Player\" type=\"Node2D\"]\n" },
						{ "main.tu", "extends Node2D\n\nfunc _ready():\n\tvar scene = load(\"res://playr.tscn\")\n" } },
				"", "Cannot load resource \"res://playr.tscn\": the file does not exist. (did you mean \"res://player.tscn\"?) (called from res://main.tu:4)", 1 },
		{ "an animation track whose node is misspelt",
				{ { "main.tscn", mistake_animated_scene("Playr:position") }, { "main.tu", mistake_ten_steps_script("\tpass\n") } },
				"", "Condition ' !child ' is true. Continuing..: Animation \"move\" of AnimationPlayer \"/root/Main/Anim\", track 0 (\"Playr:position\") finds no node \"Playr\" from Node2D \"/root/Main\"; the track is not applied. (did you mean \"Player:position\"?)", 1, { "--path", "game", "--fixed-fps", "60" } },
		{ "an animation track whose property is misspelt, played for ten steps",
				{ { "main.tscn", mistake_animated_scene("Player:positon") }, { "main.tu", mistake_ten_steps_script("\tpass\n") } },
				"", "Animation \"move\" of AnimationPlayer \"/root/Main/Anim\", track 0 (\"Player:positon\"): Node2D \"/root/Main/Player\" has no property \"positon\" that takes Vector2; the track changes nothing. (did you mean \"position\"?)", 1, { "--path", "game", "--fixed-fps", "60" } },
		{ "an animation track naming no property",
				{ { "main.tscn", mistake_animated_scene("Player") }, { "main.tu", mistake_ten_steps_script("\tpass\n") } },
				"", "Animation \"move\" of AnimationPlayer \"/root/Main/Anim\", track 0 (\"Player\"): the path names no property of Node2D \"/root/Main/Player\"; the track changes nothing.", 1, { "--path", "game", "--fixed-fps", "60" } },
		{ "playing an animation the player lacks",
				{ { "main.tscn", mistake_animated_scene("Player:position") }, { "main.tu", "extends Node2D\n\nfunc _ready():\n\t$Anim.play(\"mvoe\")\n" } },
				"", "Method/Function Failed. Animation \"mvoe\" does not exist in AnimationPlayer \"/root/Main/Anim\". (did you mean \"move\"?) (called from res://main.tu:4)", 1 },
		{ "asking for an animation the player lacks",
				{ { "main.tscn", mistake_animated_scene("Player:position") }, { "main.tu", "extends Node2D\n\nfunc _ready():\n\tprint($Anim.get_animation(\"Move\"))\n" } },
				"", "Condition ' !animation_set.has(p_name) ' is true. returned: Ref<Animation>() Animation \"Move\" does not exist in AnimationPlayer \"/root/Main/Anim\". (did you mean \"move\"?) (called from res://main.tu:4)", 1 },
		{ "a tween call naming a method its object lacks",
				{ { "main.tscn", mistake_animated_scene("Player:position") },
						{ "main.tu", "extends Node2D\n\nfunc _ready():\n\t$Tween.interpolate_method($Player, \"set_positon\", Vector2(), Vector2(1, 1), 1.0, Tween.TRANS_LINEAR, Tween.EASE_IN_OUT)\n" } },
				"", "Condition ' !p_object->has_method(p_method) ' is true. returned: false Method \"set_positon\" does not exist in Node2D \"/root/Main/Player\". (did you mean \"set_position\"?) (called from res://main.tu:4)", 1 },
		{ "a misspelt engine class in extends",
				{ { "main.tscn", MISTAKE_SCRIPTED_SCENE }, { "main.tu", "extends KinematicBody2d\n" } },
				"", "Parse Error: Unknown class: 'KinematicBody2d' (did you mean \"KinematicBody2D\"?)\n   At: res://main.tu:1.", 1 },
		{ "a misspelt global script class in extends",
				{ { "main.tscn", MISTAKE_SCRIPTED_SCENE }, { "enemy.tu", "extends Node2D\nclass_name Enemy\n" }, { "main.tu", "extends Enmy\n" } },
				"", "Parse Error: Unknown class: 'Enmy' (did you mean \"Enemy\"?)\n   At: res://main.tu:1.", 1, {}, false, MISTAKE_GLOBAL_CLASSES },
		{ "a class in extends with two names equally near",
				{ { "main.tscn", MISTAKE_SCRIPTED_SCENE }, { "enemy.tu", "extends Node2D\nclass_name Enemy\n" }, { "boss.tu", "extends Node2D\nclass_name Enemy2\n" }, { "main.tu", "extends Enemy1\n" } },
				"", "Parse Error: Unknown class: 'Enemy1'\n   At: res://main.tu:1.", 1, {}, false, MISTAKE_GLOBAL_CLASSES },
		{ "a misspelt class as a variable's type",
				{ { "main.tscn", MISTAKE_SCRIPTED_SCENE }, { "main.tu", "extends Node2D\n\nvar shot: Sprit\n" } },
				"", "Parse Error: Identifier 'Sprit' is not a valid type (not a script or class), or could not be found on base 'self'. (did you mean \"Sprite\"?)\n   At: res://main.tu:3.", 1 },
		{ "a call of a method the node's script lacks",
				{ { "main.tscn", MISTAKE_PLAYER_SCENE }, { "player.tu", "extends Node2D\n\nfunc jump():\n\tpass\n" }, { "main.tu", "extends Node2D\n\nfunc _ready():\n\t$Player.jmup()\n" } },
				"", "Invalid call. Nonexistent function 'jmup' in base 'Node2D'. (did you mean \"jump\"?)\n   At: res://main.tu:4.", 1 },
		{ "a set of a misspelt property",
				{ { "main.tscn", MISTAKE_PLAYER_SCENE }, { "player.tu", "extends Node2D\n" }, { "main.tu", "extends Node2D\n\nfunc _ready():\n\t$Player.positon = Vector2(1, 1)\n" } },
				"", "Invalid set index 'positon' (on base: 'Node2D') with value of type 'Vector2'. (did you mean \"position\"?)\n   At: res://main.tu:4.", 1 },
		{ "a get of a misspelt script member",
				{ { "main.tscn", MISTAKE_PLAYER_SCENE }, { "player.tu", "extends Node2D\n\nvar health = 3\n" }, { "main.tu", "extends Node2D\n\nfunc _ready():\n\tprint($Player.helth)\n" } },
				"", "Invalid get index 'helth' (on base: 'Node2D'). (did you mean \"health\"?)\n   At: res://main.tu:4.", 1 },
		{ "a misspelt method of a built-in type",
				{ { "main.tscn", MISTAKE_SCRIPTED_SCENE }, { "main.tu", "extends Node2D\n\nfunc _ready():\n\tprint(Vector2(1, 0).normalised())\n" } },
				"", "Invalid call. Nonexistent function 'normalised' in base 'Vector2'. (did you mean \"normalized\"?)\n   At: res://main.tu:4.", 1 },
		{ "a misspelt member in a function",
				{ { "main.tscn", MISTAKE_SCRIPTED_SCENE }, { "main.tu", "extends Node2D\n\nvar speed = 1\n\nfunc _ready():\n\tprint(speeed)\n" } },
				"", "Compile Error: Identifier not found: speeed (did you mean \"speed\"?)\n   At: res://main.tu:6.", 1 },
		{ "a misspelt local and an engine property",
				{ { "main.tscn", MISTAKE_SCRIPTED_SCENE }, { "main.tu", "extends Node2D\n\nfunc _ready():\n\tvar score = 1\n\tprint(scroe, positon)\n" } },
				"", "Compile Error: Identifier not found: scroe (did you mean \"score\"?)\n   At: res://main.tu:5.", 1 },
		{ "a misspelt engine property in a function",
				{ { "main.tscn", MISTAKE_SCRIPTED_SCENE }, { "main.tu", "extends Node2D\n\nfunc _ready():\n\tprint(rotaton)\n" } },
				"", "Compile Error: Identifier not found: rotaton (did you mean \"rotation\"?)\n   At: res://main.tu:4.", 1 },
		{ "an animation tree track whose property is misspelt, played for ten steps",
				{ { "main.tscn", mistake_animation_tree_scene("Player:positon") }, { "main.tu", mistake_ten_steps_script("\tpass\n") } },
				"", "Animation \"move\" of AnimationTree \"/root/Main/Tree\", track 0 (\"Player:positon\"): Node2D \"/root/Main/Player\" has no property \"positon\" that takes Vector2; the track changes nothing. (did you mean \"position\"?)", 1, { "--path", "game", "--fixed-fps", "60" } },
		{ "an input action with a deadzone past the float range",
				{ { "main.tscn", "[tu_scene format=2]\n\n[node name=\"Main\" type=\"Node\"]\n" } },
				"\n[input]\n\njump={ \"deadzone\": 1e999, \"events\": [  ] }\n", "Input action setting \"input/jump\": \"deadzone\" is float (inf), not a finite number; the action takes 0.5.", 1 },
		// An emission that reaches no connection is no mistake the engine
		// names, whether its signal is declared or not.
		{ "emitting a signal the object never declared, three times, is silent",
				{ { "main.tscn", MISTAKE_SCRIPTED_SCENE }, { "main.tu", "extends Node2D\n\nsignal scored\n\nfunc _ready():\n\tfor i in 3:\n\t\temit_signal(\"scord\")\n\temit_signal(\"scored\")\n" } },
				"", "scord", 0 },
		{ "an engine node emitting a signal its class lacks is silent",
				{ { "main.tscn", MISTAKE_SCRIPTED_SCENE }, { "main.tu", "extends Node2D\n\nfunc _ready():\n\t$Area.emit_signal(\"body_enterd\", self)\n" } },
				"", "body_enterd", 0 },
		{ "an input event asked about a misspelt action, three times",
				{ { "main.tscn", MISTAKE_SCRIPTED_SCENE },
						{ "main.tu", "extends Node2D\n\nfunc _ready():\n\tvar event = InputEventKey.new()\n\tfor i in 3:\n\t\tprint(event.is_action_pressed(\"jupm\"), event.is_action(\"jupm\"))\n" } },
				"\n[input]\n\njump={ \"deadzone\": 0.5, \"events\": [  ] }\n", "Input action \"jupm\" is not in the input map (first asked at res://main.tu:6); no event is that action. (did you mean \"jump\"?)", 1 },
		{ "an autoplay naming an animation the player lacks",
				{ { "main.tscn", mistake_replace(mistake_animated_scene("Player:position"), "autoplay = \"move\"", "autoplay = \"mvoe\"") }, { "main.tu", "extends Node2D\n" } },
				"", "AnimationPlayer \"Anim\" in res://main.tscn:25 has no animation \"mvoe\", which its autoplay names: nothing plays at start. (did you mean \"move\"?)", 1 },
		{ "a misspelt _ready",
				{ { "main.tscn", MISTAKE_SCRIPTED_SCENE }, { "main.tu", mistake_replace(mistake_callback_script("_process(_delta)"), "func _ready", "func _redy") } },
				"", "Function \"_redy\" at res://main.tu:3 is not a callback of Node2D, so the engine never calls it. (did you mean \"_ready\"?)", 1 },
		{ "a misspelt _physics_process",
				{ { "main.tscn", MISTAKE_SCRIPTED_SCENE }, { "main.tu", mistake_callback_script("_physics_proces(_delta)") } },
				"", "Function \"_physics_proces\" at res://main.tu:6 is not a callback of Node2D, so the engine never calls it. (did you mean \"_physics_process\"?)", 1 },
		{ "a misspelt _process",
				{ { "main.tscn", MISTAKE_SCRIPTED_SCENE }, { "main.tu", mistake_callback_script("_proces(_delta)") } },
				"", "Function \"_proces\" at res://main.tu:6 is not a callback of Node2D, so the engine never calls it. (did you mean \"_process\"?)", 1 },
		{ "a misspelt _unhandled_input",
				{ { "main.tscn", MISTAKE_SCRIPTED_SCENE }, { "main.tu", mistake_callback_script("_unhandled_inpt(_event)") } },
				"", "Function \"_unhandled_inpt\" at res://main.tu:6 is not a callback of Node2D, so the engine never calls it. (did you mean \"_unhandled_input\"?)", 1 },
		{ "a misspelt get_drag_data",
				{ { "main.tscn", MISTAKE_CONTROL_SCENE }, { "main.tu", mistake_control_callback_script("get_drag_dat(_position)") } },
				"", "Function \"get_drag_dat\" at res://main.tu:6 is not a callback of Control, so the engine never calls it. (did you mean \"get_drag_data\"?)", 1 },
		{ "a misspelt can_drop_data",
				{ { "main.tscn", MISTAKE_CONTROL_SCENE }, { "main.tu", mistake_control_callback_script("can_drop_dat(_position, _data)") } },
				"", "Function \"can_drop_dat\" at res://main.tu:6 is not a callback of Control, so the engine never calls it. (did you mean \"can_drop_data\"?)", 1 },
		{ "a misspelt drop_data",
				{ { "main.tscn", MISTAKE_CONTROL_SCENE }, { "main.tu", mistake_control_callback_script("drop_dta(_position, _data)") } },
				"", "Function \"drop_dta\" at res://main.tu:6 is not a callback of Control, so the engine never calls it. (did you mean \"drop_data\"?)", 1 },
		{ "a misspelt has_point",
				{ { "main.tscn", MISTAKE_CONTROL_SCENE }, { "main.tu", mistake_control_callback_script("has_piont(_point)") } },
				"", "Function \"has_piont\" at res://main.tu:6 is not a callback of Control, so the engine never calls it. (did you mean \"has_point\"?)", 1 },
		{ "a misspelt forwarded drop_data_fw",
				{ { "main.tscn", MISTAKE_CONTROL_SCENE }, { "main.tu", mistake_control_callback_script("drop_data_wf(_position, _data, _from)") } },
				"", "Function \"drop_data_wf\" at res://main.tu:6 is not a callback of Control, so the engine never calls it. (did you mean \"drop_data_fw\"?)", 1 },
		{ "a style box override given a shape in a scene",
				{ { "main.tscn", MISTAKE_OVERRIDE_SCENE }, { "look.tres", MISTAKE_STYLE_FILE } },
				"", "Condition ' p_style.is_null() ' is true. (called from res://main.tscn:10 (node \"Play\"))", 1 },
		{ "a font override given a resource file of another type in a scene",
				{ { "main.tscn", MISTAKE_OVERRIDE_SCENE }, { "look.tres", MISTAKE_STYLE_FILE } },
				"", "Condition ' p_font.is_null() ' is true. (called from res://main.tscn:11 (node \"Play\"))", 1 },
		{ "a style box override given a shape by a script",
				{ { "main.tscn", MISTAKE_CONTROL_SCENE },
						{ "main.tu", "extends Control\n\nfunc _ready():\n\tvar play = Button.new()\n\tplay.name = \"Play\"\n\tadd_child(play)\n\tplay.set(\"custom_styles/hover\", RectangleShape2D.new())\n" } },
				"", "Condition ' p_style.is_null() ' is true. (called from res://main.tu:7)", 1 },
		{ "a key event in the project file with a misspelt field",
				{ { "main.tscn", "[tu_scene format=2]\n\n[node name=\"Main\" type=\"Node\"]\n" } },
				"\n[input]\n\njump={ \"deadzone\": 0.5, \"events\": [ Object(InputEventKey,\"pressed\":false,\"scancod\":32) ] }\n",
				"Setting \"input/jump\" in %GAME%/project.tandu at line 10: InputEventKey has no property \"scancod\"; its value is dropped. (did you mean \"scancode\"?)", 1 },
		{ "a setting given a value none of its listed ones",
				{ { "main.tscn", "[tu_scene format=2]\n\n[node name=\"Main\" type=\"Node\"]\n" } },
				"\n[display]\n\nwindow/handheld/orientation=\"upright\"\n",
				"Setting \"display/window/handheld/orientation\" is \"upright\", which is none of its values (landscape, portrait, reverse_landscape, reverse_portrait, sensor_landscape, sensor_portrait, sensor); correct it in project.tandu.", 1 },
		{ "a font whose file is misspelt, on two labels",
				{ { "main.tscn", MISTAKE_FONT_SCENE }, { "fonts/title.ttf", "not a font, never opened" } },
				"", "Condition ' !f ' is true. returned: ERR_CANT_OPEN Font file \"res://fonts/tittle.ttf\" does not exist; text in this font is not drawn. (did you mean \"res://fonts/title.ttf\"?)", 1 },
		{ "a signal a script connects that its scene already connected",
				{ { "main.tscn", std::string(MISTAKE_SCRIPTED_SCENE) + "\n[connection signal=\"body_entered\" from=\"Area\" to=\".\" method=\"_on_body\"]\n" },
						{ "main.tu", "extends Node2D\n\nfunc _ready():\n\t$Area.connect(\"body_entered\", self, \"_on_body\")\n\nfunc _on_body(_body):\n\tpass\n" } },
				"", "Condition ' s->slot_map.has(target) ' is true. returned: ERR_INVALID_PARAMETER Signal \"body_entered\" of Area2D \"/root/Main/Area\" is already connected to the method \"_on_body\" of Node2D \"/root/Main\" (res://main.tu); connected again at res://main.tu:4.", 1 },
		{ "a tween given a freed object",
				{ { "main.tscn", MISTAKE_PLAYER_SCENE }, { "player.tu", "extends Node2D\n" },
						{ "main.tu", "extends Node2D\n\nfunc _ready():\n\tvar player = $Player\n\tplayer.free()\n\t$Tween.interpolate_property(player, \"position\", Vector2(), Vector2(1, 1), 1.0, Tween.TRANS_LINEAR, Tween.EASE_IN_OUT)\n" } },
				"", "Condition ' !ObjectDB::instance_validate(p_object) ' is true. returned: false Tween.interpolate_property was given a freed object for \"position\"; nothing is added. (called from res://main.tu:6)", 1 },
		{ "a tween following a null target",
				{ { "main.tscn", MISTAKE_PLAYER_SCENE }, { "player.tu", "extends Node2D\n" },
						{ "main.tu", "extends Node2D\n\nfunc _ready():\n\t$Tween.follow_property($Player, \"position\", Vector2(), null, \"position\", 1.0, Tween.TRANS_LINEAR, Tween.EASE_IN_OUT)\n" } },
				"", "Condition ' p_target == __null ' is true. returned: false Tween.follow_property was given a null target for \"position\"; nothing is added. (called from res://main.tu:4)", 1 },
		{ "a game made into one file, run without --main-pack",
				{ { "main.tscn", "[tu_scene format=2]\n\n[node name=\"Main\" type=\"Node\"]\n" } },
				"", "Error: Could not load game data at path '.'. Is the .pck file missing?\nNo project.tandu or project.binary there, and no .pck file beside the executable. The executable my-game carries its game: run it from its folder as './my-game --main-pack my-game'.\n", 1, { "-q" }, true, "", true },
		{ "a project theme lacking the items two labels and a button ask for, told in one line",
				{ { "main.tscn", MISTAKE_CONTROLS_SCENE }, { "theme.tres", MISTAKE_THEME } },
				"\n[gui]\n\ntheme/custom=\"res://theme.tres\"\n", "Project theme res://theme.tres has no font \"font\" for Label, style box \"normal\" for Label, constant \"line_spacing\" for Label, "
																  "font \"font\" for Button, style box \"normal\" for Button, color \"font_color_shadow\" for Label, constant \"shadow_as_outline\" for Label, "
																  "constant \"shadow_offset_x\" for Label, constant \"shadow_offset_y\" for Label, color \"font_outline_modulate\" for Label, "
																  "color \"font_color\" for Button, constant \"hseparation\" for Button; it replaced the default theme whole, so placeholders are used.",
				1 },
		{ "a resource file of another type than its tag declares",
				{ { "main.tscn", "[tu_scene load_steps=2 format=2]\n\n[ext_resource path=\"res://shape.tres\" type=\"Texture\" id=1]\n\n"
								 "[node name=\"Main\" type=\"Node2D\"]\n\n[node name=\"Area\" type=\"Area2D\" parent=\".\"]\n\n"
								 "[node name=\"Shape\" type=\"CollisionShape2D\" parent=\"Area\"]\nshape = ExtResource( 1 )\n" },
						{ "shape.tres", "[tu_resource type=\"RectangleShape2D\" format=2]\n\n[resource]\nextents = Vector2( 4, 4 )\n" } },
				"", "External resource \"res://shape.tres\" is declared as Texture but holds RectangleShape2D (res://main.tscn:3); it is loaded as RectangleShape2D.", 1 },
		{ "a translation with a message context",
				{ { "main.tscn", "[tu_scene format=2]\n\n[node name=\"Main\" type=\"Node\"]\n" },
						{ "fr.po", "msgid \"\"\nmsgstr \"\"\n\"Language: fr\\n\"\n\nmsgctxt \"menu\"\nmsgid \"Open\"\nmsgstr \"Ouvrir\"\n" } },
				"\n[locale]\n\ntranslations=PoolStringArray( \"res://fr.po\" )\n",
				"Method/Function Failed, returning: RES() res://fr.po:5 has a message context (msgctxt), which translations do not support; the file is not loaded.", 1 },
		{ "a child asked for in _init",
				{ { "main.tscn", MISTAKE_PLAYER_SCENE }, { "player.tu", "extends Node2D\n" }, { "main.tu", "extends Node2D\n\nfunc _init():\n\tprint($Player)\n" } },
				"", "Node not found: \"Player\" (relative to a node being made), asked at res://main.tu:4; a node being made is not in the scene tree and has no children yet "
					"(as in its _init, which runs before the scene adds them): ask for the node in _ready.",
				1 },
	};
	// Rows share nothing on disk, so their order does not matter and one can be added or removed
	// anywhere. Rows that expect zero messages mostly sit next to one showing the same name being
	// reported: the theme override allowed under a themed panel is followed by the same
	// misspelling on a label outside it, which has to be told.
	for (const MistakeCase &c : cases) {
		// Every check fails inside expect_named at the same few places, so this name is what tells
		// which row a failure belongs to.
		SCOPED_TRACE(c.name);
		// A fatal failure ends only the call for this row; the rows after it still run and report.
		expect_named(c);
	}
}

// A script that repeats a mistake every physics step, for twenty steps, then
// quits: each mistake is still named once, not once a frame.
const char *REPEAT_SCENE = "[tu_scene load_steps=2 format=2]\n\n"
						   "[ext_resource path=\"res://main.tu\" type=\"Script\" id=1]\n\n"
						   "[node name=\"Main\" type=\"Node2D\"]\nscript = ExtResource( 1 )\n\n"
						   "[node name=\"Player\" type=\"Node2D\" parent=\".\"]\n\n"
						   "[node name=\"Tick\" type=\"Timer\" parent=\".\"]\nwait_time = 0.01\nautostart = true\n\n"
						   "[connection signal=\"timeout\" from=\"Tick\" to=\".\" method=\"_on_tick_typo\"]\n";

// One mistake to be made over and over in the shared repeat scene. The rows are filled by
// position, like those of the big table.
struct RepeatCase {
	// Appears in the failure trace, followed by whether the game ran from a pack or from its
	// folder.
	const char *name;
	// The lines run each physics step.
	const char *step;
	const char *message;
};

// Runs a game of the mistake project with one scene and its script, in a
// folder of its own, with the engine's arguments after --path; or, from a
// pack, the game packed as it is shipped (tools/make-pack) and the arguments
// after --main-pack.
tandu_test::ChildRun run_mistake_game(const char *p_scene, const std::string &p_script, const std::vector<std::string> &p_args, bool p_from_pack = false) {
	// The folder belongs to this call. The result carries the exit status and the output texts, so
	// a caller needs nothing from the folder once the run is over.
	tandu_test::TempDir dir;
	const std::string data_home = dir.file("data");
	mkdir(data_home.c_str(), 0700);
	mkdir(dir.file("game").c_str(), 0700);
	// The plain project file with nothing added, so games run through here have no autoloads,
	// input actions or themes of their own.
	dir.write("game/project.tandu", MISTAKE_PROJECT);
	dir.write("game/main.tscn", p_scene);
	dir.write("game/main.tu", p_script);
	// Arguments for a run from the folder. They are replaced as a whole below when the game is
	// packed, since a run takes its game from one place or the other.
	std::vector<std::string> args = { "--path", dir.file("game") };
	if (p_from_pack) {
		// Packs the three files just written, so it has to come after them. Without "--executable"
		// the result is a separate pack, which the ordinary engine executable then opens.
		const tandu_test::ChildRun made = tandu_test::run_child_process(MISTAKE_SOURCE_DIR + "/tools/make-pack", { "game", "game.pck" }, dir.path(), { "TANDU_BUILD_DIR=" + MISTAKE_BUILD_DIR }, MISTAKE_RUN_TIMEOUT_SEC);
		if (made.status != 0) {
			// This function returns a value, so it cannot use an ASSERT as expect_named does. It
			// hands back the failed make-pack run instead, and a caller who checks for status 0
			// sees the failure along with make-pack's output.
			return made;
		}
		// "--path" is dropped here, so the game is read from the pack and not from the folder that
		// still lies beside it.
		args = { "--main-pack", dir.file("game.pck") };
	}
	// The caller's arguments go after the choice of game, which makes them the same for both ways
	// of running.
	args.insert(args.end(), p_args.begin(), p_args.end());
	// Same environment as in expect_named: its own data folder, and no need for a screen or sound
	// device.
	return tandu_test::run_child_process(TANDU_EXECUTABLE, args, dir.path(), { "XDG_DATA_HOME=" + data_home, "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy" }, MISTAKE_RUN_TIMEOUT_SEC);
}

// The same from a pack, as an exported game runs: its player's log is not
// flooded either.
TEST(MistakeMessagesExecutableTest, AMistakeMadeEveryFrameIsNamedOnce) {
	// The step texts are indented by a tab because they become the end of the physics function.
	// The third row's step does nothing: its mistake is in the scene, where a timer of 0.01
	// seconds is connected to a method the script lacks. At 60 frames a second a step lasts about
	// 0.017 seconds, longer than the timer's wait, so the signal comes again and again. That
	// connection is in every row's run, but each row counts only its own message.
	const std::vector<RepeatCase> cases = {
		{ "a misspelt node path", "\tif $Playr:\n\t\tpass\n",
				"Node not found: \"Playr\" (relative to \"/root/Main\"), asked at res://main.tu:9." },
		{ "a call on a node that is not there", "\tvar p = get_node_or_null(\"Playr\")\n\tp.show()\n",
				"Attempt to call function 'show' on a null instance." },
		{ "a signal connected to a method the target lacks", "\tpass\n",
				"Error calling method from signal 'timeout': 'Node2D(main.tu)::_on_tick_typo': Method not found." },
		{ "a property set to a value of the wrong type", "\t$Tick.wait_time = \"fast\"\n",
				"Property \"wait_time\" of Timer \"/root/Main/Tick\" takes float, not String \"fast\", set at res://main.tu:9; it gets the value converted to float." },
	};
	for (const bool from_pack : { false, true }) {
		for (const RepeatCase &c : cases) {
			// The row name alone would not tell which of its two runs failed, so the way of
			// running is added.
			SCOPED_TRACE(std::string(c.name) + (from_pack ? ", from a pack" : ", from its folder"));
			const tandu_test::ChildRun run = run_mistake_game(REPEAT_SCENE, std::string("extends Node2D\n\nvar steps = 0\n\nfunc _physics_process(_delta):\n\tsteps += 1\n") + "\tif steps > 20:\n\t\tget_tree().quit()\n" + c.step, { "--fixed-fps", "60" }, from_pack);
			// A script that never reached its quit would end here, before its half-finished output
			// is counted.
			ASSERT_FALSE(run.timed_out);
			// Also covers the packed runs' first half, since a failed make-pack comes back through
			// the same result with its own status.
			EXPECT_EQ(run.status, 0) << run.out << run.err;
			// Exactly one: none would mean the mistake went untold, and more would mean it was
			// told again on later steps.
			EXPECT_EQ(mistake_count(tandu_test::without_colour_codes(run.err), c.message), size_t(1)) << run.err;
		}
	}
}

// A function near a callback is named only where the guide says it is: in a
// script that lacks the callback and never names the function again.
TEST(MistakeMessagesExecutableTest, ANearCallbackIsNamedWhereTheGuideSaysAndOnlyThere) {
	const std::string warning = "Function \"_redy\" at res://main.tu:3 is not a callback of Node2D, so the engine never calls it. (did you mean \"_ready\"?)";
	// The first row is the plain mistake and expects the warning; the others add one thing each to
	// the same script that makes it go away: the real callback beside it, a call to the function,
	// or its name given to connect.
	const struct {
		const char *name;
		// The whole of main.tu. The scene it runs in has an Area child, which the connecting
		// script needs for "$Area".
		const char *script;
		// How often the warning is expected, 1 or 0. Its type matches what mistake_count returns,
		// so the two compare without a cast.
		size_t times;
	} cases[] = {
		{ "alone", "extends Node2D\n\nfunc _redy():\n\tpass\n", 1 },
		{ "beside _ready", "extends Node2D\n\nfunc _redy():\n\tpass\n\nfunc _ready():\n\tpass\n", 0 },
		{ "called", "extends Node2D\n\nfunc _redy():\n\tpass\n\nfunc _process(_delta):\n\t_redy()\n", 0 },
		{ "connected", "extends Node2D\n\nfunc _redy():\n\tpass\n\nfunc _enter_tree():\n\t$Area.connect(\"body_entered\", self, \"_redy\")\n", 0 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		// Runs from the folder with "-q", since none of these scripts quits by itself and the
		// warning belongs to loading the script, not to running for some time.
		const tandu_test::ChildRun run = run_mistake_game(MISTAKE_SCRIPTED_SCENE, c.script, { "-q" });
		ASSERT_FALSE(run.timed_out);
		// Only the errors are searched, after the colour codes are taken out, because that is
		// where the warning is expected.
		EXPECT_EQ(mistake_count(tandu_test::without_colour_codes(run.err), warning), c.times) << run.err;
	}
	// The guide describes this same rule to users, so it is read from the source tree and compared
	// with what the rows have just shown.
	const std::string guide = tandu_test::read_file(MISTAKE_SOURCE_DIR + "/docs/first-game.md");
	// Holds the guide to its sentence on when the warning comes. A change to the rule in the
	// engine means changing the rows, this text and the guide together.
	EXPECT_NE(guide.find("callback that its script lacks (`_redy` in a script without `_ready`, `_proces`) is named when the script loads"), std::string::npos);
	// The text contains a line break where the guide breaks its line, so even rewrapping that
	// paragraph without changing a word makes this fail until the break is moved here too.
	EXPECT_NE(guide.find("beside the callback itself, or called or connected by name in the script, it is taken\nfor a function of its own and not named"), std::string::npos);
}

// A project with none of those mistakes (the same nodes, each complete) is
// run without any of their messages.
TEST(MistakeMessagesExecutableTest, AProjectWithoutThoseMistakesGetsNoneOfTheirMessages) {
	// Sets up its own folder and does not go through run_mistake_game, because this project needs
	// settings and a second script that the helper does not write.
	tandu_test::TempDir dir;
	const std::string data_home = dir.file("data");
	mkdir(data_home.c_str(), 0700);
	mkdir(dir.file("game").c_str(), 0700);
	// Each setting is the correct twin of a mistake in the big table: an autoload whose file
	// exists, an orientation out of the listed values, and a key event with "scancode" spelt
	// right. The sections are appended to the same base project file, after its [application]
	// part.
	dir.write("game/project.tandu", std::string(MISTAKE_PROJECT) + "\n[autoload]\n\nGame=\"*res://game.tu\"\n\n[display]\n\nwindow/handheld/orientation=\"portrait\"\n\n"
															  "[input]\n\njump={ \"deadzone\": 0.5, \"events\": [ Object(InputEventKey,\"pressed\":false,\"scancode\":32) ] }\n");
	// The file the autoload names. Without it the run would bring the "does not load" report that
	// this test forbids.
	dir.write("game/game.tu", "extends Node\n");
	// The nodes here match mistakes in the table, made complete: the collision shape has a shape,
	// the environment sets a property that exists, and the autoplay names an animation the player
	// holds. The animation has a length but no tracks, so there is nothing in it that could fail
	// to find its target.
	dir.write("game/main.tscn", "[tu_scene load_steps=5 format=2]\n\n"
								"[ext_resource path=\"res://main.tu\" type=\"Script\" id=1]\n\n"
								"[sub_resource type=\"Environment\" id=1]\nbackground_mode = 1\n\n"
								"[sub_resource type=\"RectangleShape2D\" id=2]\n\n"
								"[sub_resource type=\"Animation\" id=3]\nlength = 0.5\n\n"
								"[node name=\"Main\" type=\"Node2D\"]\nscript = ExtResource( 1 )\n\n"
								"[node name=\"World\" type=\"WorldEnvironment\" parent=\".\"]\nenvironment = SubResource( 1 )\n\n"
								"[node name=\"Area\" type=\"Area2D\" parent=\".\"]\n\n"
								"[node name=\"Shape\" type=\"CollisionShape2D\" parent=\"Area\"]\nshape = SubResource( 2 )\n\n"
								"[node name=\"Anim\" type=\"AnimationPlayer\" parent=\".\"]\nautoplay = \"move\"\nanims/move = SubResource( 3 )\n");
	// Each line does correctly, or harmlessly, what a table row gets wrong. "scored" is declared
	// but has no listener, so emitting it has to stay silent. The underscored names probe the
	// callback check: "_process" is a real callback, "_set_x" is called by the script, and
	// "_get_x" is neither, yet none of them may be reported. Input is asked about "ui_accept",
	// which this project file does not define and which still has to be known.
	dir.write("game/main.tu", "extends Node2D\n\nsignal scored\n\nfunc _ready():\n\t$Area.connect(\"body_entered\", self, \"_on_body\")\n\tprint(Input.is_action_pressed(\"ui_accept\"), InputEventKey.new().is_action(\"ui_accept\"))\n"
							  "\temit_signal(\"scored\")\n\t$Area.emit_signal(\"body_entered\", self)\n\t_set_x(1)\n\nfunc _on_body(_body):\n\tpass\n\nfunc _set_x(_v):\n\tpass\n\nfunc _get_x():\n\treturn 0\n\nfunc _process(_delta):\n\tpass\n");
	const tandu_test::ChildRun run = tandu_test::run_child_process(TANDU_EXECUTABLE, { "--path", dir.file("game"), "-q" }, dir.path(), { "XDG_DATA_HOME=" + data_home, "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy" }, MISTAKE_RUN_TIMEOUT_SEC);
	// A project without mistakes also has to end with status 0, so a run that stops early and
	// prints little does not count as a pass.
	EXPECT_EQ(run.status, 0) << run.err;
	// These are fragments, not whole messages, so a report is caught whichever node, property or
	// file it names. "ERROR" is the widest of them and catches engine errors with no fragment of
	// their own. When the big table gains a new kind of message, its fixed wording can be added
	// here, with the correct form of the same thing in the project above.
	for (const char *part : { "has no property", "does not exist", "does not load", "Parse Error", "has no shape", "is not in the input map", "is not declared", "is not a callback", "which its autoplay names", "none of its values", "already connected", "ERROR" }) {
		// Names the fragment that was found and then prints all the errors, so that the report
		// around it can be read. The search goes on through the remaining fragments after a
		// failure.
		EXPECT_EQ(run.err.find(part), std::string::npos) << part << "\n"
														  << run.err;
	}
}

} // namespace
