// The example projects of docs/first-game.md, run as the guide tells a user:
// copied to a folder of their own, brought in with tools/import-assets when
// they hold pictures or sounds, then started. Each must start clean and print
// what the guide says it prints, so an engine change that breaks a step of the
// guide fails here; the examples that save something have it checked too.

#include "support/child_process.h"
#include "support/free_port.h"
#include "support/gl_test_context.h"
#include "support/pulse_server.h"
#include "support/shell_command.h"
#include "support/test_support.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every run gets at most this long; a hung program fails its test.
const int GUIDE_RUN_TIMEOUT_SEC = 60;

std::string guide_parent_dir(const std::string &p_path) {
	return p_path.substr(0, p_path.find_last_of('/'));
}

// The source tree and the build, found from the demo and the executable the
// executable tests already know.
const std::string GUIDE_SOURCE_DIR = guide_parent_dir(TANDU_DEMO_DIR);
const std::string GUIDE_BUILD_DIR = guide_parent_dir(guide_parent_dir(TANDU_EXECUTABLE));

// The lines of p_out that begin with p_prefix, each with its newline: what an
// example's scripts print, apart from the engine's own lines.
std::string guide_lines_with_prefix(const std::string &p_out, const std::string &p_prefix) {
	std::istringstream lines(p_out);
	std::string line;
	std::string kept;
	while (std::getline(lines, line)) {
		if (line.rfind(p_prefix, 0) == 0) {
			kept += line + "\n";
		}
	}
	return kept;
}

// A copy of one example in a folder of its own, with a user data folder of
// its own (XDG_DATA_HOME) and a sound server as a user's desktop has, so a
// run has nothing to report about falling back to silence.
class GuideGame {
public:
	explicit GuideGame(const std::string &p_folder) :
			data_home(dir.file("data")), game(dir.file("game")) {
		mkdir(data_home.c_str(), 0700);
		copied = tandu_test::run_command("cp -R '" + GUIDE_SOURCE_DIR + "/docs/examples/" + p_folder + "' '" + game + "'");
	}

	tandu_test::ChildRun import_assets() const {
		return tandu_test::run_child_process(GUIDE_SOURCE_DIR + "/tools/import-assets", { game }, dir.path(), { "TANDU_BUILD_DIR=" + GUIDE_BUILD_DIR }, GUIDE_RUN_TIMEOUT_SEC);
	}

	// One frame under -q, or until the game quits on its own.
	tandu_test::ChildRun run(bool p_quits_itself) const {
		std::vector<std::string> args = { "--path", game };
		if (!p_quits_itself) {
			args.push_back("-q");
		}
		return tandu_test::run_child_process(TANDU_EXECUTABLE, args, dir.path(), { "XDG_DATA_HOME=" + data_home, "SDL_VIDEODRIVER=offscreen" }, GUIDE_RUN_TIMEOUT_SEC);
	}

	// Where user:// is for the game named p_name, as the guide says.
	std::string user_dir(const std::string &p_name) const {
		return data_home + "/tandu/app_userdata/" + p_name;
	}

	tandu_test::TempDir dir;
	const std::string data_home;
	const std::string game;
	bool copied = false;
	tandu_test::PulseServer pulse;
};

// A run that ended well and reported nothing.
void expect_clean_run(const tandu_test::ChildRun &p_result) {
	ASSERT_FALSE(p_result.timed_out) << p_result.out << p_result.err;
	EXPECT_EQ(p_result.status, 0) << p_result.out << p_result.err;
	for (const char *report : { "ERROR", "WARNING" }) {
		EXPECT_EQ(p_result.out.find(report), std::string::npos) << p_result.out;
		EXPECT_EQ(p_result.err.find(report), std::string::npos) << p_result.err;
	}
}

struct GuideExample {
	const char *folder; // Under docs/examples/.
	bool imports; // Holds pictures or sounds the guide brings in first.
	const char *import_out; // What the import prints.
	bool quits_itself; // Runs several frames and quits, rather than one under -q.
	const char *prefix; // What the example's own lines begin with.
	const char *printed; // Those lines, in order.
};

class GuideExamplesExecutableTest : public ::testing::TestWithParam<GuideExample> {};

TEST_P(GuideExamplesExecutableTest, TheExampleStartsCleanAfterTheGuidesSteps) {
	const GuideExample &example = GetParam();
	GuideGame game(example.folder);
	ASSERT_TRUE(game.copied);
	ASSERT_TRUE(game.pulse.running()) << game.pulse.error();

	if (example.imports) {
		const tandu_test::ChildRun imported = game.import_assets();
		ASSERT_EQ(imported.status, 0) << imported.out << imported.err;
		EXPECT_EQ(imported.out, example.import_out);
		EXPECT_EQ(imported.err, "");
	}

	const tandu_test::ChildRun result = game.run(example.quits_itself);
	expect_clean_run(result);
	EXPECT_EQ(guide_lines_with_prefix(result.out, example.prefix), example.printed) << result.out << result.err;
}

const GuideExample GUIDE_EXAMPLES[] = {
	{ "first-2d", true, "imported res://art/player.png\nimported res://sfx/jump.wav\nimport-assets: 2 imported, 0 up to date, 0 failed\n", false, "First 2D: ",
			"First 2D: the player is at (135, 300)\n" },
	{ "first-3d", false, "", false, "First 3D: ",
			"First 3D: the ball drops from (0, 2, 0)\n" },
	{ "tiles", true, "imported res://art/tiles.png\nimport-assets: 1 imported, 0 up to date, 0 failed\n", false, "Tiles: ",
			"Tiles: 28 walls and 22 floor cells; the cell under (56, 40) is 1\n" },
	{ "fonts", false, "", false, "Fonts: ",
			"Fonts: the title is 40 px, the hint 18 px, the button 18 px\n"
			"Fonts: the hint and the button share the project font: True\n" },
	{ "pause", false, "", true, "Pause: ",
			"Pause: paused is True at step 10\n"
			"Pause: paused is False at step 30\n"
			"Pause: in 40 steps the ball moved in 20, to x = 60\n" },
	{ "scenes", false, "", true, "Scenes: ",
			"Scenes: the title is the current scene: True\n"
			"Scenes: change_scene asked; the title is still current: True\n"
			"Scenes: the title leaves the tree and is freed\n"
			"Scenes: the game made 18 bricks, the last named Brick18\n"
			"Scenes: the game leaves the tree and is freed\n"
			"Scenes: the end screen; the root holds [Progress, End]; bricks broken: 18\n" },
	{ "animation", false, "", true, "Animation: ",
			"Animation: the path has 3 points and is 200 px long\n"
			"Animation: \"patrol\" lasts 2 s and has 2 tracks\n"
			"Animation: halfway the guard is at (120, 100)\n"
			"Animation: at the end the guard is at (160, 40), coloured 1,0.3,0.2,1\n" },
	{ "input-map", false, "", false, "Input map: ",
			"Input map: Space presses jump: True\n"
			"Input map: the second pad's bottom button presses jump: True\n"
			"Input map: the stick at 0.1 gives steer_right 0\n"
			"Input map: the stick at 0.6 gives steer_right 0.5\n"
			"Input map: the stick at 1 gives steer_right 1\n"
			"Input map: the stick at -1 gives steer_left 1 and steer_right 0\n"
			"Input map: S alone presses save: False; Ctrl+S: True\n"
			"Input map: a left click is fire: True\n"
			"Input map: jump now has 1 event, Enter (16777221)\n" },
	{ "navigation", true, "imported res://art/tiles.png\nimport-assets: 1 imported, 0 up to date, 0 failed\n", true, "Navigation: ",
			"Navigation: from cell (1, 1) to cell (6, 3): [(24, 24), (32, 32), (48, 48), (104, 56)]\n"
			"Navigation: the walkable point nearest (60, 36), inside the pillar: (60, 32)\n"
			"Navigation: with the square clockwise: [(24, 16), (80, 32), (104, 48)]\n" },
	{ "platforms", false, "", true, "Platforms: ",
			"Platforms: off the lift's floor at 0 of 37 steps\n"
			"Platforms: the feet sit 1 step of the lift's rise into it\n"
			"Platforms: after the jump's first step its velocity is 7.84 up, the lift's 3 not in it\n"
			"Platforms: the coin was collected 1 time\n" },
	{ "pause-change", false, "", true, "Pause change: ",
			"Pause change: paused, then on to the next scene\n"
			"Pause change: the next scene starts with paused True\n" },
	{ "viewport-quad", false, "", true, "Viewport quad: ",
			"Viewport quad: the quad shows the screen's colour: True\n" },
	{ "platformer", true, "imported res://art/tiles.png\nimport-assets: 1 imported, 0 up to date, 0 failed\n", true, "Platformer: ",
			"Platformer: up through the ledge from below: True; down onto it from above: True\n"
			"Platformer: the ray down from the player meets Level at y 160\n"
			"Platformer: with the player at (72, 140) the camera's centre is held at (160, 120)\n"
			"Platformer: the far layer, motion_scale (0, 0), is drawn from (160, 120)\n"
			"Platformer: with motion_offset (-160, -120) it is drawn from (0, 0)\n"
			"Platformer: the near layer is drawn from x -240 and once more 320 to the right\n"
			"Platformer: a hit sets the flash of res://flash.shader to 1\n"
			"Platformer: the jump sound plays on SFX, bus 1 of 2, at -6 dB\n"
			"Platformer: in French: Saute ! Pi\u00e8ces : 3\n"
			"Platformer: in English: Jump! Coins: 3\n"
			"Platformer: the burst has ended by itself: True\n"
			"Platformer: restart() alone leaves emitting False\n"
			"Platformer: emitting = true fires it again: True\n"
			"Platformer: half-way from idle to run the sprite is lifted to (0, -2)\n" },
	{ "drag", false, "", true, "Drag: ",
			"Drag: the card is on the pile: True\n"
			"Drag: undone, the card is back at (40, 40)\n"
			"Drag: redone, the card is on the pile: True\n"
			"Drag: motions without relative drag nothing, the card stays at (40, 40)\n"
			"Drag: a click outside the dialog closes it: True\n" },
};

// The platforms of the 3D chapter print the same on the built-in engine as
// on Bullet, the default the table above runs.
TEST(GuidePlatformsExecutableTest, TheLiftTheJumpAndTheCoinReadTheSameOnTanduPhysics) {
	GuideGame game("platforms");
	ASSERT_TRUE(game.copied);
	ASSERT_TRUE(game.pulse.running()) << game.pulse.error();
	const std::string project = game.game + "/project.tandu";
	const std::string shipped = tandu_test::read_file(project);
	const std::string setting = "3d/physics_engine=\"DEFAULT\"";
	const size_t at = shipped.find(setting);
	ASSERT_NE(at, std::string::npos) << shipped;
	std::string built_in = shipped;
	built_in.replace(at, setting.size(), "3d/physics_engine=\"TanduPhysics\"");
	game.dir.write("game/project.tandu", built_in);
	const tandu_test::ChildRun result = game.run(true);
	expect_clean_run(result);
	EXPECT_EQ(guide_lines_with_prefix(result.out, "Platforms: "),
			"Platforms: off the lift's floor at 0 of 37 steps\n"
			"Platforms: the feet sit 1 step of the lift's rise into it\n"
			"Platforms: after the jump's first step its velocity is 7.84 up, the lift's 3 not in it\n"
			"Platforms: the coin was collected 1 time\n")
			<< result.out << result.err;
}

// Section 5's headless command where no sound server answers: the one
// report is the audio warning the guide calls harmless, and the game runs.
TEST(GuideHeadlessExecutableTest, TheHeadlessRunReportsOnlyTheAudioFallback) {
	tandu_test::TempDir dir;
	const std::string data_home = dir.file("data");
	const std::string game = dir.file("game");
	mkdir(data_home.c_str(), 0700);
	ASSERT_TRUE(tandu_test::run_command("cp -R '" + GUIDE_SOURCE_DIR + "/docs/examples/first-3d' '" + game + "'"));
	const tandu_test::ChildRun result = tandu_test::run_child_process(TANDU_EXECUTABLE, { "--path", game, "--fixed-fps", "60", "-q" }, dir.path(),
			{ "XDG_DATA_HOME=" + data_home, "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "PULSE_SERVER=unix:" + dir.file("no-sound-server") }, GUIDE_RUN_TIMEOUT_SEC);
	ASSERT_FALSE(result.timed_out) << result.out << result.err;
	EXPECT_EQ(result.status, 0) << result.out << result.err;
	EXPECT_EQ(guide_lines_with_prefix(result.out, "First 3D: "), "First 3D: the ball drops from (0, 2, 0)\n") << result.out << result.err;
	const std::string all = result.out + result.err;
	const std::string warning = "All audio drivers failed, falling back to the dummy driver.";
	EXPECT_NE(all.find(warning), std::string::npos) << all;
	// That warning, once, and no other report.
	size_t reports = 0;
	for (size_t at = all.find("WARNING"); at != std::string::npos; at = all.find("WARNING", at + 1)) {
		reports++;
	}
	EXPECT_EQ(reports, 1u) << all;
	EXPECT_EQ(all.find("ERROR"), std::string::npos) << all;
}

// The fonts-and-themes chapter's project theme: the example saves what the
// screen shows, and the panel, the button and the bare background have the
// colours the theme and the engine give them.
TEST(GuideThemeExecutableTest, TheProjectThemeDrawsThePanelAndTheButton) {
	GuideGame game("theme");
	ASSERT_TRUE(game.copied);
	ASSERT_TRUE(game.pulse.running()) << game.pulse.error();
	const tandu_test::ChildRun result = game.run(true);
	expect_clean_run(result);
	EXPECT_EQ(guide_lines_with_prefix(result.out, "Theme: "),
			"Theme: the Play button's face is 0.9,0.5,0.1,1\n"
			"Theme: saved the screen: True\n")
			<< result.out << result.err;

	tandu_test::Pixels shot;
	ASSERT_TRUE(tandu_test::read_png_file(game.user_dir("Theme") + "/screenshot.png", shot));
	const struct {
		const char *what;
		int x, y;
		uint8_t r, g, b;
	} points[] = {
		{ "the panel", 280, 180, 26, 38, 77 },
		{ "the button", 45, 165, 230, 128, 26 },
		{ "the background", 500, 400, 77, 77, 77 },
	};
	for (const auto &point : points) {
		SCOPED_TRACE(point.what);
		ASSERT_LT(point.x, shot.width);
		ASSERT_LT(point.y, shot.height);
		const uint8_t *p = shot.at(point.x, point.y);
		EXPECT_NEAR(p[0], point.r, 2);
		EXPECT_NEAR(p[1], point.g, 2);
		EXPECT_NEAR(p[2], point.b, 2);
	}
}

// The input chapter's clicks from a script: the window point the example
// works out for a game point arrives there, and presses the button under
// it, in the orientation it ships with and turned.
TEST(GuideClickExecutableTest, TheClickArrivesAtTheGamePointInBothOrientations) {
	for (const char *orientation : { "portrait", "landscape" }) {
		SCOPED_TRACE(orientation);
		GuideGame game("click");
		ASSERT_TRUE(game.copied);
		ASSERT_TRUE(game.pulse.running()) << game.pulse.error();
		const std::string project = game.game + "/project.tandu";
		const std::string shipped = tandu_test::read_file(project);
		const std::string setting = "window/handheld/orientation=\"portrait\"";
		const size_t at = shipped.find(setting);
		ASSERT_NE(at, std::string::npos) << shipped;
		std::string turned = shipped;
		turned.replace(at, setting.size(), std::string("window/handheld/orientation=\"") + orientation + "\"");
		game.dir.write("game/project.tandu", turned);
		const tandu_test::ChildRun result = game.run(false);
		expect_clean_run(result);
		EXPECT_EQ(guide_lines_with_prefix(result.out, "Click: "),
				"Click: the click arrives at (160, 165)\n"
				"Click: Play is pressed\n")
				<< result.out << result.err;
	}
}

// The saving chapter: the first run finds no save and writes one in the
// folder the guide names; the second reads it back and counts on.
TEST(GuideSaveDataExecutableTest, TheSecondRunReadsWhatTheFirstSaved) {
	GuideGame game("save-data");
	ASSERT_TRUE(game.copied);
	ASSERT_TRUE(game.pulse.running()) << game.pulse.error();
	const std::string user_dir = game.user_dir("High Score");
	const std::string printed[] = {
		"Save data: user:// is " + user_dir + "\n"
				"Save data: no save yet\n"
				"Save data: play 1, best so far 0\n",
		"Save data: user:// is " + user_dir + "\n"
				"Save data: play 2, best so far 120\n",
	};
	for (const std::string &lines : printed) {
		const tandu_test::ChildRun result = game.run(false);
		expect_clean_run(result);
		EXPECT_EQ(guide_lines_with_prefix(result.out, "Save data: "), lines) << result.out << result.err;
	}
	EXPECT_EQ(tandu_test::read_file(user_dir + "/save.cfg"),
			"[scores]\n\nbest=120\nbest_play=1\n\n"
			"[stats]\n\nplays=2\nlast_spawn=Vector2( 48, 120 )\nlevels_done=[ 1, 2 ]\n");
}

// The file-format chapter: the headers and sections the engine writes are
// the ones the guide shows, and the saved scene loads back.
TEST(GuideFormatsExecutableTest, TheSavedSceneAndResourceReadAsTheGuideShows) {
	GuideGame game("formats");
	ASSERT_TRUE(game.copied);
	ASSERT_TRUE(game.pulse.running()) << game.pulse.error();
	const tandu_test::ChildRun result = game.run(false);
	expect_clean_run(result);
	EXPECT_EQ(guide_lines_with_prefix(result.out, "Formats: "),
			"Formats: the paddle's shape is res://paddle_shape.tres, the ball's is built into the scene: res://main.tscn::1\n"
			"Formats: the saved brick loads back with its RectangleShape2D of (15, 6)\n")
			<< result.out << result.err;
	const std::string user_dir = game.user_dir("Formats");
	EXPECT_EQ(tandu_test::read_file(user_dir + "/brick.tscn"),
			"[tu_scene load_steps=3 format=2]\n\n"
			"[ext_resource path=\"res://brick.tu\" type=\"Script\" id=1]\n\n"
			"[sub_resource type=\"RectangleShape2D\" id=1]\n"
			"extents = Vector2( 15, 6 )\n\n"
			"[node name=\"Brick\" type=\"StaticBody2D\"]\n"
			"script = ExtResource( 1 )\n\n"
			"[node name=\"Shape\" type=\"CollisionShape2D\" parent=\".\"]\n"
			"shape = SubResource( 1 )\n");
	EXPECT_EQ(tandu_test::read_file(user_dir + "/brick_look.tres"),
			"[tu_resource type=\"StyleBoxFlat\" format=2]\n\n"
			"[resource]\n"
			"bg_color = Color( 0.8, 0.4, 0.2, 1 )\n");
}

// The guide's "Ship it" steps: the imported game made into a pack, into
// one file with the engine inside, and into a pack beside a stripped engine
// of the same name, each run with nothing of the game folder beside it; and
// the single file started without --main-pack says what the guide says.
TEST(GuideShippingExecutableTest, ThePackAndTheSingleFileRunAsTheGuideSays) {
	tandu_test::TempDir dir;
	const std::string data_home = dir.file("data");
	const std::string game = dir.file("game");
	const std::string empty = dir.file("empty");
	mkdir(data_home.c_str(), 0700);
	mkdir(empty.c_str(), 0700);
	ASSERT_TRUE(tandu_test::run_command("cp -R '" + GUIDE_SOURCE_DIR + "/docs/examples/first-2d' '" + game + "'"));
	const std::vector<std::string> build_env = { "TANDU_BUILD_DIR=" + GUIDE_BUILD_DIR };
	const tandu_test::ChildRun imported = tandu_test::run_child_process(GUIDE_SOURCE_DIR + "/tools/import-assets", { game }, dir.path(), build_env, GUIDE_RUN_TIMEOUT_SEC);
	ASSERT_EQ(imported.status, 0) << imported.out << imported.err;

	const std::string pack = dir.file("first-2d.pck");
	// The single file in a folder of its own, as the guide makes it.
	const std::string dist = dir.file("dist");
	mkdir(dist.c_str(), 0700);
	const std::string single = dist + "/first-2d";
	const tandu_test::ChildRun packed = tandu_test::run_child_process(GUIDE_SOURCE_DIR + "/tools/make-pack", { game, pack }, dir.path(), build_env, GUIDE_RUN_TIMEOUT_SEC);
	ASSERT_EQ(packed.status, 0) << packed.out << packed.err;
	// project.tandu, the scene and the script, the picture and the sound with
	// their .import side files and imported forms, and the README.
	EXPECT_EQ(packed.out, "make-pack: 10 files into " + pack + "\n");
	const tandu_test::ChildRun made = tandu_test::run_child_process(GUIDE_SOURCE_DIR + "/tools/make-pack", { "--executable", game, single }, dir.path(), build_env, GUIDE_RUN_TIMEOUT_SEC);
	ASSERT_EQ(made.status, 0) << made.out << made.err;
	// The two-file way: the engine and a pack named after it, side by side.
	const std::string two = dir.file("two");
	mkdir(two.c_str(), 0700);
	const std::string beside = two + "/first-2d";
	const tandu_test::ChildRun packed_beside = tandu_test::run_child_process(GUIDE_SOURCE_DIR + "/tools/make-pack", { game, beside + ".pck" }, dir.path(), build_env, GUIDE_RUN_TIMEOUT_SEC);
	ASSERT_EQ(packed_beside.status, 0) << packed_beside.out << packed_beside.err;
	ASSERT_TRUE(tandu_test::run_command("strip -o '" + beside + "' '" + TANDU_EXECUTABLE + "'"));
	ASSERT_TRUE(tandu_test::run_command("rm -rf '" + game + "'"));

	tandu_test::PulseServer pulse;
	ASSERT_TRUE(pulse.running()) << pulse.error();
	const std::vector<std::string> run_env = { "XDG_DATA_HOME=" + data_home, "SDL_VIDEODRIVER=offscreen" };
	const struct {
		const char *what;
		std::string program;
		std::vector<std::string> args;
		std::string cwd;
	} runs[] = {
		{ "the pack", TANDU_EXECUTABLE, { "--main-pack", pack, "-q" }, empty },
		{ "the single file from another folder", single, { "--main-pack", single, "-q" }, empty },
		{ "the single file from its folder", "./first-2d", { "--main-pack", "first-2d", "-q" }, dist },
		{ "the engine with the pack beside it", beside, { "-q" }, empty },
	};
	for (const auto &run : runs) {
		SCOPED_TRACE(run.what);
		const tandu_test::ChildRun result = tandu_test::run_child_process(run.program, run.args, run.cwd, run_env, GUIDE_RUN_TIMEOUT_SEC);
		ASSERT_FALSE(result.timed_out);
		EXPECT_EQ(result.status, 0) << result.out << result.err;
		EXPECT_NE(result.out.find("First 2D: the player is at (135, 300)\n"), std::string::npos) << result.out << result.err;
		EXPECT_EQ(result.err.find("ERROR"), std::string::npos) << result.err;
	}

	// Started without --main-pack, the single file finds no game and says
	// how to start it, as the guide does.
	const tandu_test::ChildRun alone = tandu_test::run_child_process("./first-2d", { "-q" }, dist, run_env, GUIDE_RUN_TIMEOUT_SEC);
	ASSERT_FALSE(alone.timed_out);
	EXPECT_EQ(alone.status, 255);
	EXPECT_NE(alone.out.find("run it from its folder as './first-2d --main-pack first-2d'."), std::string::npos) << alone.out << alone.err;
	EXPECT_NE(tandu_test::read_file(GUIDE_SOURCE_DIR + "/docs/first-game.md").find("run it from its folder as './my-game --main-pack my-game'."), std::string::npos);
}

// The guide's "Run it" step: a quick run (-q) of a game whose script does
// not compile still exits 0, as the guide warns, and the check it gives in
// its place fails on that script and passes on the script as it was.
TEST(GuideCheckExecutableTest, AScriptThatDoesNotCompilePassesAQuickRunButNotTheGuidesCheck) {
	const std::string check = "build/bin/tandu --path my-game -s res://player.tu --check-only\n";
	const std::string guide = tandu_test::read_file(GUIDE_SOURCE_DIR + "/docs/first-game.md");
	ASSERT_NE(guide.find(check), std::string::npos);
	EXPECT_NE(guide.find("so a scene whose script does not compile still exits 0"), std::string::npos);
	GuideGame game("first-2d");
	ASSERT_TRUE(game.copied);
	const tandu_test::ChildRun imported = game.import_assets();
	ASSERT_EQ(imported.status, 0) << imported.out << imported.err;
	const std::string script = game.game + "/player.tu";
	const std::string source = tandu_test::read_file(script);
	const std::vector<std::string> env = { "XDG_DATA_HOME=" + game.data_home, "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy" };
	const std::vector<std::string> check_args = { "--path", game.game, "-s", "res://player.tu", "--check-only" };
	const struct {
		const char *what;
		std::string source;
		std::vector<std::string> args;
		int status;
		bool parse_error;
	} runs[] = {
		{ "a quick run of a script that does not compile", source + "\nfunc broken(:\n\tpass\n", { "--path", game.game, "-q" }, 0, true },
		{ "the check of that script", source + "\nfunc broken(:\n\tpass\n", check_args, 1, true },
		{ "the check of the script as it was", source, check_args, 0, false },
	};
	for (const auto &run : runs) {
		SCOPED_TRACE(run.what);
		game.dir.write("game/player.tu", run.source);
		const tandu_test::ChildRun result = tandu_test::run_child_process(TANDU_EXECUTABLE, run.args, game.dir.path(), env, GUIDE_RUN_TIMEOUT_SEC);
		ASSERT_FALSE(result.timed_out);
		EXPECT_EQ(result.status, run.status) << result.out << result.err;
		EXPECT_EQ(result.err.find("Parse Error") != std::string::npos, run.parse_error) << result.err;
	}
}

// The networked chapter: the example started twice, as the guide says, one
// run hosting and one joining; each prints what the guide shows, the client
// ends when the server leaves, and neither reports anything.
TEST(GuideNetworkExecutableTest, TheHostAndTheClientSeeEachOtherAsTheGuideShows) {
	GuideGame game("network");
	ASSERT_TRUE(game.copied);
	ASSERT_TRUE(game.pulse.running()) << game.pulse.error();
	const std::string port = "--port=" + std::to_string(tandu_test::free_udp_port());
	const std::vector<std::string> env = { "XDG_DATA_HOME=" + game.data_home, "SDL_VIDEODRIVER=offscreen" };
	tandu_test::ChildRun host, client;
	std::thread hosting([&] { host = tandu_test::run_child_process(TANDU_EXECUTABLE, { "--path", game.game, "--host", port }, game.dir.path(), env, GUIDE_RUN_TIMEOUT_SEC); });
	// The client tries for seconds to join, so it need not wait for the host.
	std::thread joining([&] { client = tandu_test::run_child_process(TANDU_EXECUTABLE, { "--path", game.game, port }, game.dir.path(), env, GUIDE_RUN_TIMEOUT_SEC); });
	WITHIN_DEADLINE_SEC(::tandu_test::GAME_RUN_DEADLINE_SEC, hosting.join());
	WITHIN_DEADLINE_SEC(::tandu_test::GAME_RUN_DEADLINE_SEC, joining.join());
	expect_clean_run(host);
	expect_clean_run(client);
	EXPECT_EQ(guide_lines_with_prefix(host.out, "Network: "),
			"Network: hosting; this peer is the server, id 1\n"
			"Network: the server heard \"hello from a client\" from the peer that joined: True\n"
			"Network: the client's player moved here too, to x > 30: True\n")
			<< host.out << host.err;
	EXPECT_EQ(guide_lines_with_prefix(client.out, "Network: "),
			"Network: joined; this peer is the server: False\n"
			"Network: the client heard \"welcome\" from the server: True\n"
			"Network: the server left\n")
			<< client.out << client.err;
	const std::string guide = tandu_test::read_file(GUIDE_SOURCE_DIR + "/docs/first-game.md");
	EXPECT_NE(guide.find("    Network: the server heard \"hello from a client\" from the peer that joined: True\n"), std::string::npos);
	EXPECT_NE(guide.find("    Network: the server left\n"), std::string::npos);
}

// The guide's check of a script starts none of the game's autoloads, as the
// guide and the README say: the scenes example's end screen, which names
// its autoload, fails the check and runs in its game; reached as a node,
// the same autoload passes it.
TEST(GuideCheckExecutableTest, AScriptNamingAnAutoloadFailsTheCheckAsTheGuideSays) {
	const std::string guide = tandu_test::read_file(GUIDE_SOURCE_DIR + "/docs/first-game.md");
	EXPECT_NE(guide.find("but its check says \"Identifier not found: Progress\" and exits 1"), std::string::npos);
	EXPECT_NE(guide.find("`get_node(\"/root/Progress\").bricks_broken`, which the\ncheck takes"), std::string::npos);
	EXPECT_NE(tandu_test::read_file(GUIDE_SOURCE_DIR + "/README.md").find("The check starts no autoloads: a script that names one fails it"), std::string::npos);
	GuideGame game("scenes");
	ASSERT_TRUE(game.copied);
	const std::vector<std::string> env = { "XDG_DATA_HOME=" + game.data_home, "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy" };
	const std::string script = game.game + "/end.tu";
	const std::string source = tandu_test::read_file(script);
	const std::string named = "Progress.bricks_broken";
	ASSERT_NE(source.find(named), std::string::npos) << source;
	std::string as_node = source;
	as_node.replace(as_node.find(named), named.size(), "get_node(\"/root/Progress\").bricks_broken");
	const struct {
		const char *what;
		std::string source;
		int status;
		bool not_found;
	} runs[] = {
		{ "the end screen as it is", source, 1, true },
		{ "the end screen reaching the autoload as a node", as_node, 0, false },
	};
	for (const auto &run : runs) {
		SCOPED_TRACE(run.what);
		game.dir.write("game/end.tu", run.source);
		const tandu_test::ChildRun result = tandu_test::run_child_process(TANDU_EXECUTABLE, { "--path", game.game, "-s", "res://end.tu", "--check-only" }, game.dir.path(), env, GUIDE_RUN_TIMEOUT_SEC);
		ASSERT_FALSE(result.timed_out);
		EXPECT_EQ(result.status, run.status) << result.out << result.err;
		EXPECT_EQ(result.err.find("Identifier not found: Progress") != std::string::npos, run.not_found) << result.err;
	}
}

INSTANTIATE_TEST_SUITE_P(Guide, GuideExamplesExecutableTest, ::testing::ValuesIn(GUIDE_EXAMPLES),
		[](const ::testing::TestParamInfo<GuideExample> &p_info) {
			std::string name = p_info.param.folder;
			for (char &c : name) {
				if (c == '-') {
					c = '_';
				}
			}
			return name;
		});

} // namespace
