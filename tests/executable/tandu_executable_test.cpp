// The engine executable as a user starts it: the help and version texts,
// finding and opening a project (directory, upwards, packs beside the
// executable, appended to a file and named on the command line), one frame
// and a clean shutdown on SDL's offscreen driver, the user data directory,
// and the exit status of each way start-up can end.

#include "core/math/rect2i.h"
#include "support/child_process.h"
#include "support/debugger_host.h"
#include "support/gl_test_context.h"
#include "support/pulse_server.h"
#include "support/shell_command.h"
#include "support/small_screen.h"
#include "support/test_support.h"
#include "support/wait_deadline.h"
#include "support/poll_deadline.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct RunResult {
	// The exit status, or -1 when the run was killed or ended by a signal.
	int status = -1;
	bool timed_out = false;
	std::string out;
	std::string err;
};

// Every run gets at most this long; a hung engine fails its test.
const int RUN_TIMEOUT_SEC = 60;

// Starts p_program with p_args in p_cwd, with p_env added to the
// environment, its standard output and error on the given descriptors (which
// stay open here) and its input on /dev/null. Returns the child's id.
pid_t start(const std::string &p_program, const std::vector<std::string> &p_args, const std::string &p_cwd, const std::vector<std::string> &p_env, int p_out_fd, int p_err_fd) {
	return tandu_test::start_child_process(p_program, p_args, p_cwd, p_env, p_out_fd, p_err_fd);
}

// Runs p_program with p_args in p_cwd, with p_env added to the environment.
RunResult run(const std::string &p_program, const std::vector<std::string> &p_args, const std::string &p_cwd, const std::vector<std::string> &p_env = {}) {
	const tandu_test::ChildRun child = tandu_test::run_child_process(p_program, p_args, p_cwd, p_env, RUN_TIMEOUT_SEC);
	RunResult result;
	result.status = child.status;
	result.timed_out = child.timed_out;
	result.out = child.out;
	result.err = child.err;
	return result;
}

std::string read_file(const std::string &p_path) {
	std::ifstream in(p_path, std::ios::binary);
	std::stringstream bytes;
	bytes << in.rdbuf();
	return bytes.str();
}

bool is_dir(const std::string &p_path) {
	struct stat st;
	return stat(p_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A project file whose game is the plain main loop, so that it starts
// whatever scene support exists.
std::string project_file(const std::string &p_name = "E2E", const std::string &p_main_loop = "MainLoop", bool p_main_scene = true) {
	std::string text = "config_version=4\n\n[application]\n\nconfig/name=\"" + p_name + "\"\n";
	if (p_main_scene) {
		text += "run/main_scene=\"res://main.tscn\"\n";
	}
	text += "run/main_loop_type=\"" + p_main_loop + "\"\n";
	return text;
}

void put_le(std::string &r_bytes, uint64_t p_value, int p_size) {
	for (int i = 0; i < p_size; i++) {
		r_bytes.push_back((char)((p_value >> (8 * i)) & 0xff));
	}
}

// A resource pack holding one file, placed p_base bytes into its container
// (its offsets count from the container's start).
std::string make_pack(const std::string &p_path, const std::string &p_data, uint64_t p_base = 0) {
	std::string pack = "TUPC";
	put_le(pack, 1, 4); // Format version.
	put_le(pack, 3, 4);
	put_le(pack, 1, 4);
	put_le(pack, 0, 4);
	for (int i = 0; i < 16; i++) {
		put_le(pack, 0, 4);
	}
	put_le(pack, 1, 4); // File count.
	put_le(pack, p_path.size(), 4);
	pack += p_path;
	const uint64_t data_offset = pack.size() + 8 + 8 + 16;
	put_le(pack, p_base + data_offset, 8);
	put_le(pack, p_data.size(), 8);
	pack += std::string(16, '\0');
	pack += p_data;
	return pack;
}

// Another file with the pack appended: its length and the magic end it.
std::string append_pack(const std::string &p_head, const std::string &p_path, const std::string &p_data) {
	std::string bytes = p_head;
	const std::string pack = make_pack(p_path, p_data, p_head.size());
	bytes += pack;
	put_le(bytes, pack.size(), 8);
	bytes += "TUPC";
	return bytes;
}

class TanduExecutableTest : public ::testing::Test {
protected:
	tandu_test::TempDir dir;
	std::string data_home = dir.file("data");
	std::string project_dir = dir.file("project");

	void SetUp() override {
		mkdir(data_home.c_str(), 0700);
		mkdir(project_dir.c_str(), 0700);
	}

	// The engine's environment: the offscreen driver of the test
	// environment, and user data kept inside the test's directory.
	std::vector<std::string> env() const {
		return { "XDG_DATA_HOME=" + data_home, "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy" };
	}

	// Starts the project of p_script (a MainLoop script) on its own thread,
	// its remote debugger connected to p_host; the caller joins it.
	std::thread run_debugged(const std::string &p_script, const tandu_test::DebuggerHost &p_host, RunResult &r_result) {
		dir.write("project/project.tandu", "config_version=4\n\n[application]\n\nconfig/name=\"Debugged\"\n");
		dir.write("project/game.tu", p_script);
		const std::string address = "127.0.0.1:" + std::to_string(p_host.port);
		return std::thread([this, address, &r_result]() {
			r_result = tandu({ "--path", project_dir, "--remote-debug", address, "-s", "res://game.tu" });
		});
	}
	RunResult tandu(const std::vector<std::string> &p_args, const std::string &p_cwd = "") {
		return run(TANDU_EXECUTABLE, p_args, p_cwd.empty() ? dir.path() : p_cwd, env());
	}
};

TEST_F(TanduExecutableTest, VersionAndHelpPrintTheirTextAndExitWith255) {
	RunResult version = tandu({ "--version" });
	EXPECT_EQ(version.status, 255);
	EXPECT_TRUE(version.out.rfind("3.1.0.stable.", 0) == 0) << version.out;
	EXPECT_EQ(version.out.find('\n'), version.out.size() - 1) << version.out;

	for (const char *help : { "--help", "-h", "/?" }) {
		RunResult result = tandu({ help });
		EXPECT_EQ(result.status, 255) << help;
		EXPECT_TRUE(result.out.rfind("Tandu Engine v3.1.0.stable.", 0) == 0) << result.out;
		EXPECT_NE(result.out.find("Usage: " TANDU_EXECUTABLE " [options] [path to scene or 'project.tandu' file]\n"), std::string::npos) << result.out;
		EXPECT_NE(result.out.find("  --fixed-fps <fps>                Force a fixed number of frames per second. This setting disables real-time synchronization.\n"), std::string::npos);
		EXPECT_NE(result.out.find("  --check-only                     Only parse for errors and quit (use with --script).\n"), std::string::npos);
		EXPECT_NE(result.out.find("(use %20 instead)"), std::string::npos);
	}
}

TEST_F(TanduExecutableTest, AMalformedOptionPrintsItsMessageAndExitsWith255) {
	RunResult result = tandu({ "--resolution", "1280x" });
	EXPECT_EQ(result.status, 255);
	EXPECT_EQ(result.out, "Invalid resolution '1280x', width and height must be above 0.\n");
}

TEST_F(TanduExecutableTest, TheDemoStartsRunsOneFrameAndShutsDown) {
	RunResult result = tandu({ "--path", TANDU_DEMO_DIR, "-q", "-v" });
	EXPECT_FALSE(result.timed_out);
	EXPECT_EQ(result.status, 0) << result.out << result.err;
	EXPECT_NE(result.out.find("Begin MainLoop.\n"), std::string::npos) << result.out;
}

// The demo's scene and script load and run a frame without a single report.
TEST_F(TanduExecutableTest, TheDemoRunsWithoutErrors) {
	RunResult result = tandu({ "--path", TANDU_DEMO_DIR, "-q" });
	EXPECT_EQ(result.status, 0) << result.err;
	EXPECT_NE(result.out.find("Tandu demo: scripts run. 'Main' has 8 child node(s)."), std::string::npos) << result.out;
	EXPECT_NE(result.out.find("Tandu demo: 'Backdrop' drew itself."), std::string::npos) << result.out;
	EXPECT_EQ(result.err.find("ERROR"), std::string::npos) << result.err;
	EXPECT_EQ(result.out.find("ERROR"), std::string::npos) << result.out;
}

// A 2D project stretched by "2d" with "keep" (240x160 shown 3.2 times larger):
// nodes on the world canvas, a canvas layer moved by its offset and a nested
// viewport shown through its texture. The project's script saves its third
// frame; it must match the golden picture.
TEST_F(TanduExecutableTest, ATwoDimensionalProjectDrawsItsCanvasesLayersAndNestedViewports) {
	RunResult result = tandu({ "--path", tandu_test::data_path("projects/frame_2d") });
	ASSERT_FALSE(result.timed_out);
	EXPECT_EQ(result.status, 0) << result.err;
	EXPECT_NE(result.out.find("frame (768, 512) saved: 0"), std::string::npos) << result.out << result.err;
	EXPECT_EQ(result.err.find("ERROR"), std::string::npos) << result.err;

	tandu_test::Pixels frame;
	ASSERT_TRUE(tandu_test::read_png_file(data_home + "/tandu/app_userdata/Frame 2D/frame.png", frame));
	EXPECT_TRUE(tandu_test::matches_golden("executable", "frame_2d", frame));
}

// One cell per case: sprites (sheet, frame with flip, region, offset with
// flip), an AnimatedSprite at a fixed frame, polygons (plain, textured,
// inverted, a sub-polygon), lines (joints, caps, gradient), a tinted layer,
// parallax, y-sorting, z order in a transformed group and a script's _draw.
TEST_F(TanduExecutableTest, ATwoDimensionalProjectDrawsEachDrawingNodeInItsCell) {
	RunResult result = tandu({ "--path", tandu_test::data_path("projects/nodes_2d") });
	ASSERT_FALSE(result.timed_out);
	EXPECT_EQ(result.status, 0) << result.err;
	EXPECT_EQ(result.err.find("ERROR"), std::string::npos) << result.err;
	const char *expected =
			" \u2516\u2574Main\n"
			"    \u2520\u2574Sheet\n"
			"    \u2520\u2574Frame5Flipped\n"
			"    \u2520\u2574Region\n"
			"    \u2520\u2574OffsetFlippedV\n"
			"    \u2520\u2574Animated\n"
			"    \u2520\u2574Star\n"
			"    \u2520\u2574Textured\n"
			"    \u2520\u2574Inverted\n"
			"    \u2520\u2574SubPolygon\n"
			"    \u2520\u2574SharpBox\n"
			"    \u2520\u2574Bevel\n"
			"    \u2520\u2574RoundRound\n"
			"    \u2520\u2574Gradient\n"
			"    \u2520\u2574Tinted\n"
			"    \u2503  \u2520\u2574Modulate\n"
			"    \u2503  \u2516\u2574White\n"
			"    \u2520\u2574Parallax\n"
			"    \u2503  \u2516\u2574Layer\n"
			"    \u2503     \u2516\u2574Square\n"
			"    \u2520\u2574Sorted\n"
			"    \u2503  \u2520\u2574Lowest\n"
			"    \u2503  \u2520\u2574Middle\n"
			"    \u2503  \u2516\u2574Highest\n"
			"    \u2520\u2574Group\n"
			"    \u2503  \u2520\u2574Front\n"
			"    \u2503  \u2516\u2574Back\n"
			"    \u2516\u2574Drawing\n"
			"Group in shapes at (360, 200) z 0\n"
			"Front in shapes at (0, 0) z 1\n"
			"Animated shows frame 2 of 4\n"
			"frame (480, 240) saved: 0\n";
	EXPECT_NE(result.out.find(expected), std::string::npos) << result.out;

	const std::string user = data_home + "/tandu/app_userdata/Nodes 2D/";
	tandu_test::Pixels frame;
	ASSERT_TRUE(tandu_test::read_png_file(user + "frame.png", frame));
	EXPECT_TRUE(tandu_test::matches_golden("executable", "nodes_2d", frame));

	// Frame 5 of the 4x2 sheet, flipped across and drawn three times the
	// size, is the sheet's cell mirrored and scaled without filtering.
	std::string cell;
	tandu_test::run_command("convert '" + user + "sheet.png' -crop 16x16+16+16 +repage -flop -scale 300% png:- | compare -metric AE -fuzz 3% - '" + user + "frame.png[48x48+96+16]' null: 2>&1", &cell);
	ASSERT_FALSE(cell.empty()) << "no comparison was made";
	EXPECT_EQ(std::stol(cell), 0L) << "differing pixels: " << cell;
}

// The raw 8-bit bytes ImageMagick makes of p_source ("rgb" or "gray"
// channels), empty when it fails.
std::string magick_bytes(const std::string &p_source, const char *p_channels) {
	std::string bytes;
	if (!tandu_test::run_command("convert " + p_source + " -depth 8 " + p_channels + ":-", &bytes)) {
		return std::string();
	}
	return bytes;
}

// Pixels of a p_size x p_size mask (non-zero inside) whose whole square
// neighbourhood of radius p_depth is inside p_inner but that p_outer leaves
// out.
int interior_pixels_missing(const std::string &p_inner, const std::string &p_outer, int p_size, int p_depth) {
	int missing = 0;
	for (int y = p_depth; y < p_size - p_depth; y++) {
		for (int x = p_depth; x < p_size - p_depth; x++) {
			bool interior = true;
			for (int dy = -p_depth; dy <= p_depth && interior; dy++) {
				for (int dx = -p_depth; dx <= p_depth; dx++) {
					interior = interior && p_inner[(y + dy) * p_size + x + dx] != 0;
				}
			}
			if (interior && p_outer[y * p_size + x] == 0) {
				missing++;
			}
		}
	}
	return missing;
}

// The drawing nodes the first 2D project leaves out, one 80x80 cell each: a
// MeshInstance2D with an ArrayMesh made by the script, a screen-inverting
// item after a back-buffer copy and one with only its own screen copy, a
// Polygon2D bent by two bones, a tiled Line2D, a plain polygon, an
// AnimatedSprite playing over fixed steps, and below a parallax strip
// mirrored every 160 pixels. The frame matches its golden; where ImageMagick
// can draw the same, it must agree.
TEST_F(TanduExecutableTest, ATwoDimensionalProjectDrawsMeshesScreenCopiesSkinsTilesAndMirrors) {
	// Steps of 0.2 s: the sprite's ten frames a second advance two a step.
	RunResult result = tandu({ "--path", tandu_test::data_path("projects/nodes_2d_more"), "--fixed-fps", "5" });
	ASSERT_FALSE(result.timed_out);
	EXPECT_EQ(result.status, 0) << result.err;
	EXPECT_EQ(result.err.find("ERROR"), std::string::npos) << result.err;
	EXPECT_NE(result.out.find("mesh surfaces 1 primitive 4\n"), std::string::npos) << result.out;
	EXPECT_NE(result.out.find("playing shows frame 5\nframe (480, 160) saved: 0\n"), std::string::npos) << result.out;

	const std::string user = data_home + "/tandu/app_userdata/Nodes 2D More/";
	const std::string frame = "'" + user + "frame.png";
	tandu_test::Pixels pixels;
	ASSERT_TRUE(tandu_test::read_png_file(user + "frame.png", pixels));
	EXPECT_TRUE(tandu_test::matches_golden("executable", "nodes_2d_more", pixels));

	// Texel for pixel without filtering: the mesh shows the sheet, the line
	// its cell four times, the mirrored strip its picture from 60 on.
	struct Exact {
		const char *what;
		std::string ours;
		std::string magick;
	};
	const Exact exact[] = {
		{ "mesh", frame + "[64x32+8+24]'", "'" + user + "sheet.png'" },
		{ "tiled line", frame + "[64x16+248+32]'", "-size 64x16 'tile:" + user + "cell.png'" },
		{ "mirrored strip", frame + "[240x32+0+104]'", "-size 320x32 'tile:" + user + "strip.png' -crop 240x32+60+0 +repage" },
		// The picture read in a step is the one drawn a step before: frame 3.
		{ "playing sprite", frame + "[48x48+376+96]'", "'" + user + "sheet.png' -crop 16x16+48+0 +repage -scale 300%" },
	};
	for (const Exact &e : exact) {
		const std::string ours = magick_bytes(e.ours, "rgb");
		const std::string theirs = magick_bytes(e.magick, "rgb");
		ASSERT_FALSE(ours.empty()) << e.what;
		EXPECT_TRUE(ours == theirs) << e.what;
	}

	// The polygon against ImageMagick's without antialiasing: edge pixels
	// may go either way, but a pixel inside our mask with all its neighbours
	// must be inside ImageMagick's. Its fill also takes most pixels an edge
	// crosses (about half a pixel fatter: 2016 pixels against our 1898), so
	// at the inner corner its interior is taken two pixels deep.
	const std::string polygon = magick_bytes(frame + "[80x80+320+0]' -fill black +opaque white -colorspace gray", "gray");
	const std::string drawn = magick_bytes("-size 80x80 xc:black -fill white +antialias -draw 'polygon 6.5,8.25 70.3,20.6 38.7,33.1 73.2,71.4 10.9,60.2 27.4,39.8'", "gray");
	ASSERT_EQ(polygon.size(), 80u * 80);
	ASSERT_EQ(drawn.size(), 80u * 80);
	EXPECT_EQ(interior_pixels_missing(drawn, polygon, 80, 2), 0);
	EXPECT_EQ(interior_pixels_missing(polygon, drawn, 80, 1), 0);
	EXPECT_GT(std::count_if(polygon.begin(), polygon.end(), [](char c) { return c != 0; }), 1500);

	// Screen reads invert what is behind: after the back-buffer copy the
	// green bar drawn later is not in the copy (blue turns yellow); with the
	// item's own copy it is (green turns magenta).
	struct Probe {
		int x, y;
		std::string rgb;
	};
	const Probe probes[] = {
		{ 140, 40, std::string("\xff\xff\x00", 3) },
		{ 140, 20, std::string("\xff\xff\x00", 3) },
		{ 100, 40, std::string("\x00\xff\x00", 3) },
		{ 460, 40, std::string("\xff\x00\xff", 3) },
		{ 460, 20, std::string("\xff\xff\x00", 3) },
	};
	for (const Probe &p : probes) {
		const std::string pixel = magick_bytes(frame + "[1x1+" + std::to_string(p.x) + "+" + std::to_string(p.y) + "]'", "rgb");
		EXPECT_TRUE(pixel == p.rgb) << "at " << p.x << ", " << p.y;
	}
}

TEST_F(TanduExecutableTest, QuietSilencesPrintsAndAnUnknownAudioDriverFallsBackToTheFirst) {
	RunResult result = tandu({ "--path", TANDU_DEMO_DIR, "-q", "-v", "--quiet", "--audio-driver", "Nope" });
	EXPECT_EQ(result.status, 0) << result.out << result.err;
	EXPECT_EQ(result.out.find("Begin MainLoop."), std::string::npos) << result.out;
	EXPECT_NE((result.out + result.err).find("Invalid Audio Driver: Nope"), std::string::npos) << result.out << result.err;
}

TEST_F(TanduExecutableTest, QuitEndsAfterTheFirstFrameWithAForcedFrameRate) {
	RunResult result = tandu({ "--path", TANDU_DEMO_DIR, "-q", "--fixed-fps", "30" });
	EXPECT_FALSE(result.timed_out);
	EXPECT_EQ(result.status, 0) << result.err;
}

// When no project loads, the message names the path used (".", the folder
// --path entered, or the folder as given where it could not be entered),
// then what was tried and why.
TEST_F(TanduExecutableTest, AMissingProjectCannotBeLoaded) {
	const std::string pack = make_pack("res://project.tandu", project_file());
	std::string bad_trailer = append_pack(std::string(100, 'x'), "res://project.tandu", project_file());
	bad_trailer[bad_trailer.size() - 12] ^= 0x40; // The pack's length.
	dir.write("bad_trailer.bin", bad_trailer);
	dir.write("empty.pck", make_pack("res://other.txt", "x"));
	dir.write("not_a_pack.pck", "plain text");
	mkdir(dir.file("locked").c_str(), 0);
	struct Case {
		std::vector<std::string> args;
		std::string message;
	};
	// The line games and tools know, then what was tried and why.
	auto at = [](const std::string &p_path) { return "Error: Could not load game data at path '" + p_path + "'. Is the .pck file missing?\n"; };
	const Case cases[] = {
		{ { "--path", project_dir }, at(".") + "No project.tandu or project.binary there, and no .pck file beside the executable.\n" },
		{ { "--path", "project" }, at(".") + "No project.tandu or project.binary there, and no .pck file beside the executable.\n" },
		{ { "--path", dir.file("nowhere") }, at(dir.file("nowhere")) + "The directory can't be opened.\n" },
		{ { "--main-pack", dir.file("missing.pck") }, at(".") + "The pack '" + dir.file("missing.pck") + "': the file does not exist.\n" },
		{ { "--main-pack", dir.file("bad_trailer.bin") }, at(".") + "The pack '" + dir.file("bad_trailer.bin") + "': it is not a pack this engine reads.\n" },
		{ { "--main-pack", dir.file("not_a_pack.pck") }, at(".") + "The pack '" + dir.file("not_a_pack.pck") + "': it is not a pack this engine reads.\n" },
		{ { "--main-pack", dir.file("empty.pck") }, at(".") + "The pack '" + dir.file("empty.pck") + "': it holds no project.tandu or project.binary.\n" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.args.back());
		std::vector<std::string> args = c.args;
		args.push_back("-q");
		RunResult result = tandu(args);
		EXPECT_EQ(result.status, 255);
		EXPECT_NE(result.out.find(c.message), std::string::npos) << result.out;
	}
	// A pack named after the engine beside it, which start-up takes up
	// without arguments: the message names it rather than saying there is
	// none. The engine is linked under those names (copied where it cannot be).
	struct Beside {
		const char *engine;
		std::string pack;
		std::string cause;
	};
	const Beside besides[] = {
		{ "runner", "plain text", "No project.tandu or project.binary there, and the pack '" + dir.file("runner.pck") + "' beside the executable is not one this engine reads" },
		{ "holder", make_pack("res://other.txt", "x"), "The pack '" + dir.file("holder.pck") + "' beside the executable holds no project.tandu or project.binary" },
	};
	for (const Beside &b : besides) {
		SCOPED_TRACE(b.engine);
		const std::string engine = dir.file(b.engine);
		if (link(TANDU_EXECUTABLE, engine.c_str()) != 0) {
			dir.write(b.engine, read_file(TANDU_EXECUTABLE));
			chmod(engine.c_str(), 0755);
		}
		dir.write(std::string(b.engine) + ".pck", b.pack);
		RunResult result = run(engine, { "-q" }, dir.path(), env());
		EXPECT_EQ(result.status, 255);
		EXPECT_NE(result.out.find(at(".") + b.cause + ".\n"), std::string::npos) << result.out;
	}
	// An unreadable directory (root reads every directory: not checked then).
	if (geteuid() != 0) {
		RunResult result = tandu({ "--path", dir.file("locked"), "-q" });
		EXPECT_EQ(result.status, 255);
		EXPECT_NE(result.out.find(at(dir.file("locked")) + "The directory can't be opened.\n"), std::string::npos) << result.out;
	}
	chmod(dir.file("locked").c_str(), 0700);
}

TEST_F(TanduExecutableTest, AProjectWithoutAMainSceneNeedsASceneArgument) {
	dir.write("project/project.tandu", project_file("E2E", "MainLoop", false));
	RunResult result = tandu({ "--path", project_dir, "-q" });
	EXPECT_EQ(result.status, 255);
	EXPECT_EQ(result.out, "Error: Can't run project: no main scene defined.\nSet application/run/main_scene in " + project_dir + "/project.tandu to the scene to run.\n");

	result = tandu({ "--path", project_dir, "-q", "res://level.tscn" });
	EXPECT_EQ(result.status, 0) << result.out << result.err;
}

TEST_F(TanduExecutableTest, AProjectFileArgumentNamesTheProjectDirectory) {
	dir.write("project/project.tandu", project_file());
	RunResult result = tandu({ "project/project.tandu", "-q" });
	EXPECT_EQ(result.status, 0) << result.out << result.err;
}

TEST_F(TanduExecutableTest, UpwardsFindsTheProjectAboveTheWorkingDirectory) {
	dir.write("project/project.tandu", project_file());
	const std::string deeper = project_dir + "/levels/one";
	mkdir((project_dir + "/levels").c_str(), 0700);
	mkdir(deeper.c_str(), 0700);

	RunResult result = tandu({ "-q" }, deeper);
	EXPECT_EQ(result.status, 255);
	result = tandu({ "-u", "-q" }, deeper);
	EXPECT_EQ(result.status, 0) << result.out << result.err;
}

TEST_F(TanduExecutableTest, MainPackPlainOrAppendedToAnotherFile) {
	dir.write("game.pck", make_pack("res://project.tandu", project_file()));
	RunResult result = tandu({ "--main-pack", dir.file("game.pck"), "-q" });
	EXPECT_EQ(result.status, 0) << result.out << result.err;

	dir.write("game.bin", append_pack(std::string(1000, 'x'), "res://project.tandu", project_file()));
	result = tandu({ "--main-pack", dir.file("game.bin"), "-q" });
	EXPECT_EQ(result.status, 0) << result.out << result.err;
}

TEST_F(TanduExecutableTest, APackNamedAfterTheExecutableIsFoundBesideIt) {
	const std::string game = dir.file("game");
	// A link keeps the executable's path as the one it was started by.
	if (link(TANDU_EXECUTABLE, game.c_str()) != 0) {
		dir.write("game", read_file(TANDU_EXECUTABLE));
		chmod(game.c_str(), 0755);
	}
	dir.write("game.pck", make_pack("res://project.tandu", project_file()));
	// Started from an empty directory: only the pack can be the project.
	RunResult result = run(game, { "-q" }, project_dir, env());
	EXPECT_EQ(result.status, 0) << result.out << result.err;
}

TEST_F(TanduExecutableTest, TheUserDataDirectoryIsMadeUnderTheDataHome) {
	dir.write("project/project.tandu", project_file("E2E Name"));
	RunResult result = tandu({ "--path", project_dir, "-q" });
	EXPECT_EQ(result.status, 0) << result.out << result.err;
	EXPECT_TRUE(is_dir(data_home + "/tandu/app_userdata/E2E Name"));
}

// A relative XDG_DATA_HOME or HOME is taken from the folder the engine was
// started in, not from the game's folder that --path enters: the user folder
// is made there, the game's saves are written and read back there, and
// nothing is made in the game's folder.
TEST_F(TanduExecutableTest, ARelativeDataHomeIsTakenFromTheFolderTheEngineStartedIn) {
	dir.write("project/project.tandu", "config_version=4\n\n[application]\n\nconfig/name=\"Rel\"\nrun/main_scene=\"res://main.tscn\"\n");
	dir.write("project/main.tscn", "[tu_scene load_steps=2 format=2]\n\n[ext_resource path=\"res://main.tu\" type=\"Script\" id=1]\n\n"
								   "[node name=\"Main\" type=\"Node\"]\nscript = ExtResource( 1 )\n");
	dir.write("project/main.tu", "extends Node\n\nfunc _ready():\n\tvar cfg = ConfigFile.new()\n\tcfg.set_value(\"game\", \"level\", 7)\n"
								 "\tvar saved = cfg.save(\"user://save.cfg\")\n\tvar back = ConfigFile.new()\n\tvar loaded = back.load(\"user://save.cfg\")\n"
								 "\tprint(\"saved \", saved, \" loaded \", loaded, \" level \", back.get_value(\"game\", \"level\", -1))\n");
	const std::string start = dir.file("start");
	mkdir(start.c_str(), 0700);
	struct Case {
		std::vector<std::string> env;
		// Where the save is, from the test's folder.
		std::string save;
	};
	const std::string folder = "tandu/app_userdata/Rel/save.cfg";
	const Case cases[] = {
		{ { "XDG_DATA_HOME=../up" }, "up/" + folder },
		{ { "XDG_DATA_HOME=./../dot_up" }, "dot_up/" + folder },
		{ { "XDG_DATA_HOME=here" }, "start/here/" + folder },
		{ { "XDG_DATA_HOME=", "HOME=../home" }, "home/.local/share/" + folder },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.env.back());
		std::vector<std::string> environment = { "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy" };
		environment.insert(environment.end(), c.env.begin(), c.env.end());
		RunResult result = run(TANDU_EXECUTABLE, { "--path", "../project", "-q" }, start, environment);
		EXPECT_EQ(result.status, 0) << result.out << result.err;
		EXPECT_NE(result.out.find("saved 0 loaded 0 level 7\n"), std::string::npos) << result.out << result.err;
		EXPECT_NE(read_file(dir.file(c.save)).find("level=7"), std::string::npos) << c.save;
		// The game's folder holds its own three files, and its hidden ones.
		std::vector<std::string> names;
		for (const std::string &name : tandu_test::folder_names(project_dir)) {
			if (name[0] != '.') {
				names.push_back(name);
			}
		}
		std::sort(names.begin(), names.end());
		EXPECT_EQ(names, (std::vector<std::string>{ "main.tscn", "main.tu", "project.tandu" }));
	}
}

TEST_F(TanduExecutableTest, AMissingBootSplashIsReportedAndTheGameStillStarts) {
	dir.write("project/project.tandu", project_file() + "boot_splash/image=\"res://nope.png\"\n");
	RunResult result = tandu({ "--path", project_dir, "-q" });
	EXPECT_EQ(result.status, 0) << result.out << result.err;
	EXPECT_NE(result.err.find("Non-existing or invalid boot splash at: res://nope.png. Loading default splash."), std::string::npos) << result.err;
}

TEST_F(TanduExecutableTest, TheSceneTreeRunsAndAMainSceneThatDoesNotLoadEndsTheStart) {
	// The scene tree is the default main loop; --test runs it without a scene.
	dir.write("project/project.tandu", "config_version=4\n\n[application]\n\nconfig/name=\"Tree\"\n");
	RunResult result = tandu({ "--path", project_dir, "--test", "x", "-q" });
	EXPECT_EQ(result.status, 0) << result.out << result.err;

}

// A main scene that does not run gives one report naming it and the cause.
TEST_F(TanduExecutableTest, AMainSceneThatDoesNotRunIsNamedWithItsCause) {
	dir.write("project/resource.tres", "[tu_resource type=\"Resource\" format=2]\n\n[resource]\n");
	dir.write("project/empty.tscn", "");
	dir.write("project/zero.tscn", std::string(1, '\0') + "[tu_scene format=2]\n");
	dir.write("project/broken.tscn", "[tu_scene format=2]\n\n[node name=\"A\" type=\"Node\"]\n[bogus]\n");
	struct Case {
		std::string scene;
		std::vector<std::string> errors;
	};
	const Case cases[] = {
		{ "res://missing.tscn", { "Can't run the main scene 'res://missing.tscn': not found." } },
		{ "res://resource.tres", { "Can't run the main scene 'res://resource.tres': not a scene but a Resource." } },
		{ "res://empty.tscn", { "res://empty.tscn:1 - Parse Error: The file is empty: it holds no 'tu_scene' or 'tu_resource' tag", "Can't run the main scene 'res://empty.tscn': it could not be loaded (see the errors above)." } },
		{ "res://zero.tscn", { "res://zero.tscn:1 - Parse Error: Unexpected zero byte: text holds none", "Can't run the main scene 'res://zero.tscn': it could not be loaded (see the errors above)." } },
		{ "res://broken.tscn", { "res://broken.tscn:4 - Parse Error: Unknown tag in file: bogus", "Can't run the main scene 'res://broken.tscn': it could not be loaded (see the errors above)." } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.scene);
		dir.write("project/project.tandu", "config_version=4\n\n[application]\n\nconfig/name=\"Tree\"\nrun/main_scene=\"" + c.scene + "\"\n");
		RunResult result = tandu({ "--path", project_dir, "-q" });
		EXPECT_EQ(result.status, 1);
		for (const std::string &error : c.errors) {
			EXPECT_NE(result.err.find(error), std::string::npos) << result.err;
		}
		EXPECT_EQ(result.err.find("Condition ' !scene '"), std::string::npos) << result.err;
	}

	// A missing scene is the one report.
	dir.write("project/project.tandu", "config_version=4\n\n[application]\n\nconfig/name=\"Tree\"\nrun/main_scene=\"res://missing.tscn\"\n");
	RunResult missing = tandu({ "--path", project_dir, "-q" });
	EXPECT_EQ(missing.status, 1);
	EXPECT_EQ(missing.err.find("Condition"), std::string::npos) << missing.err;
	EXPECT_EQ(missing.err.find("Method/Function Failed"), std::string::npos) << missing.err;

	// A zero byte in the project file is named with its line, not taken for
	// the end of the file.
	dir.write("project/project.tandu", "config_version=4\n\n[application]\n\n" + std::string(1, '\0') + "config/name=\"Tree\"\nrun/main_scene=\"res://missing.tscn\"\n");
	RunResult result = tandu({ "--path", project_dir, "-q" });
	EXPECT_EQ(result.status, 255);
	EXPECT_NE(result.err.find("Error parsing " + project_dir + "/project.tandu at line 5: Unexpected zero byte: text holds none"), std::string::npos) << result.err;
	EXPECT_EQ(result.out.find("no main scene defined"), std::string::npos) << result.out;
}

TEST_F(TanduExecutableTest, SceneArgumentsAndAutoloadsLoadThroughTheProject) {
	const std::string scene = "[tu_scene format=2]\n\n[node name=\"Level\" type=\"Node\"]\n";
	dir.write("project/project.tandu", "config_version=4\n\n[application]\n\nconfig/name=\"Tree\"\n\n[autoload]\n\nHud=\"*res://hud.tscn\"\n");
	mkdir((project_dir + "/levels").c_str(), 0700);
	dir.write("project/levels/one.tscn", scene);
	dir.write("project/hud.tscn", scene);

	// A relative scene path with a directory part is found from the
	// project directory and becomes its res:// path.
	RunResult result = tandu({ "--path", project_dir, "levels/one.tscn", "-q" });
	EXPECT_EQ(result.status, 0) << result.out << result.err;
	EXPECT_EQ(result.err.find("Condition"), std::string::npos) << result.err;

	// An autoload that does not load is skipped; the game still starts.
	dir.write("project/project.tandu", "config_version=4\n\n[application]\n\nconfig/name=\"Tree\"\n\n[autoload]\n\nGone=\"res://gone.tscn\"\n");
	result = tandu({ "--path", project_dir, "levels/one.tscn", "-q" });
	EXPECT_EQ(result.status, 0) << result.out << result.err;
	EXPECT_NE(result.err.find("Condition ' res.is_null() ' is true. Continuing..:"), std::string::npos) << result.err;
}

// The root viewport reads its shadow atlas, usage and control snapping from
// the project as the game starts: the defaults when the project names none.
// The platform has the "mobile" feature, so the ".mobile" forms of the atlas
// size and usage are the ones that count.
TEST_F(TanduExecutableTest, TheRootViewportTakesTheProjectsRenderingSettings) {
	dir.write("project/report.tu",
			"extends SceneTree\n"
			"var frames = 0\n"
			"func _idle(delta):\n"
			"\tframes += 1\n"
			"\tif frames == 2:\n"
			"\t\tvar r = get_root()\n"
			"\t\tprint(\"root atlas \", r.shadow_atlas_size, \" quadrants \", r.shadow_atlas_quad_0, r.shadow_atlas_quad_1, r.shadow_atlas_quad_2, r.shadow_atlas_quad_3, \" usage \", r.usage, \" snap \", r.gui_snap_controls_to_pixels)\n"
			"\t\tquit()\n");
	struct Case {
		const char *settings;
		const char *expected;
	};
	const Case cases[] = {
		{ "", "root atlas 2048 quadrants 1234 usage 3 snap True\n" },
		{ "\n[gui]\n\ncommon/snap_controls_to_pixels=false\n"
		  "\n[rendering]\n\nquality/shadow_atlas/size=1024\nquality/shadow_atlas/size.mobile=1024\nquality/shadow_atlas/quadrant_0_subdiv=3\nquality/shadow_atlas/quadrant_1_subdiv=0\n"
		  "quality/shadow_atlas/quadrant_2_subdiv=6\nquality/shadow_atlas/quadrant_3_subdiv=2\nquality/intended_usage/framebuffer_allocation=0\nquality/intended_usage/framebuffer_allocation.mobile=0\n",
				"root atlas 1024 quadrants 3062 usage 0 snap False\n" },
	};
	for (const Case &c : cases) {
		dir.write("project/project.tandu", std::string("config_version=4\n\n[application]\n\nconfig/name=\"Viewport\"\n") + c.settings);
		RunResult result = tandu({ "--path", project_dir, "-s", "res://report.tu" });
		EXPECT_FALSE(result.timed_out);
		EXPECT_EQ(result.status, 0) << result.out << result.err;
		EXPECT_NE(result.out.find(c.expected), std::string::npos) << c.settings << result.out << result.err;
	}
}

TEST_F(TanduExecutableTest, AGameThatCannotStartExitsWith1) {
	dir.write("project/project.tandu", project_file("E2E", "NoSuchLoop"));
	RunResult result = tandu({ "--path", project_dir, "-q" });
	EXPECT_FALSE(result.timed_out);
	EXPECT_EQ(result.status, 1);
	EXPECT_NE((result.out + result.err).find("Error: MainLoop type doesn't exist: NoSuchLoop"), std::string::npos) << result.out << result.err;

	dir.write("project/project.tandu", project_file());
	result = tandu({ "--path", project_dir, "-s", "res://missing.gd", "-q" });
	EXPECT_EQ(result.status, 1);
	result = tandu({ "--path", project_dir, "--check-only", "-s", "res://missing.gd" });
	EXPECT_EQ(result.status, 1);
}

TEST_F(TanduExecutableTest, TheCLocalesStartWithoutAnError) {
	dir.write("project/project.tandu", project_file());
	for (const char *lang : { "LANG=C", "LANG=POSIX", "LANG=C.UTF-8" }) {
		SCOPED_TRACE(lang);
		std::vector<std::string> environment = env();
		environment.push_back(lang);
		RunResult result = run(TANDU_EXECUTABLE, { "--path", project_dir, "-q" }, dir.path(), environment);
		EXPECT_EQ(result.status, 0) << result.err;
		EXPECT_EQ(result.err.find("ERROR"), std::string::npos) << result.err;
	}
}

TEST_F(TanduExecutableTest, TheProjectFileLeadsOnlyIntoTheProject) {
	const std::string scene = "[tu_scene format=2]\n\n[node name=\"Out\" type=\"Node\"]\n";
	dir.write("outside.tscn", scene);
	dir.write("project/main.tscn", scene);
	const std::string outside = dir.file("outside.tscn");
	const std::string head = "config_version=4\n\n[application]\n\nconfig/name=\"Away\"\n";
	struct Case {
		std::string settings;
		int status;
		std::string error;
	};
	const Case cases[] = {
		{ "run/main_scene=\"" + outside + "\"\n", 1, "Main scene '" + outside + "' is outside res:// and user://." },
		{ "run/main_scene=\"file://" + outside + "\"\n", 1, "Main scene 'file://" + outside + "' is outside res:// and user://." },
		{ "run/main_scene=\"res://main.tscn\"\n[x]\ny=Resource(\"" + outside + "\")\n", 255, "Resource path '" + outside + "' leads outside res:// and user://." },
		// A relative main scene is one of the project's files.
		{ "run/main_scene=\"main.tscn\"\n", 0, "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.settings);
		dir.write("project/project.tandu", head + c.settings);
		RunResult result = tandu({ "--path", project_dir, "-q" });
		EXPECT_EQ(result.status, c.status) << result.out << result.err;
		if (!c.error.empty()) {
			EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
		}
	}
}

} // namespace

TEST_F(TanduExecutableTest, ATextMainSceneRunsItsReadyConnection) {
	// The scene tree is the main loop; the main scene's root prints its tree
	// when its "ready" signal, connected in the scene file, is emitted.
	dir.write("project/project.tandu", "config_version=4\n\n[application]\n\nconfig/name=\"Text\"\nrun/main_scene=\"res://main.tscn\"\n");
	dir.write("project/main.tscn",
			"[tu_scene load_steps=1 format=2]\n"
			"\n"
			"[node name=\"Main\" type=\"Node\"]\n"
			"\n"
			"[node name=\"Child\" type=\"Node\" parent=\".\"]\n"
			"\n"
			"[connection signal=\"ready\" from=\".\" to=\".\" method=\"print_tree_pretty\"]\n");
	RunResult result = tandu({ "--path", project_dir, "-q" });
	EXPECT_EQ(result.status, 0) << result.out << result.err;
	EXPECT_NE(result.out.find(" \u2516\u2574Main\n    \u2516\u2574Child\n"), std::string::npos) << result.out << result.err;
}

TEST_F(TanduExecutableTest, ScriptsOnSceneNodesRunTheirCallbacksInTreeOrder) {
	dir.write("project/project.tandu", "config_version=4\n\n[application]\n\nconfig/name=\"Scripts\"\nrun/main_scene=\"res://main.tscn\"\n");
	dir.write("project/parent.tu", "extends Node\nfunc _ready():\n\tprint(\"parent ready with \", get_child_count(), \" child\")\n\t$Child.connect(\"pinged\", self, \"_on_pinged\")\n\t$Child.ping()\nfunc _on_pinged(v):\n\tprint(\"parent got \", v)\nfunc _process(delta):\n\tprint(\"parent process\")\n");
	dir.write("project/child.tu", "extends Node\nsignal pinged(value)\nfunc _ready():\n\tprint(\"child ready\")\nfunc ping():\n\temit_signal(\"pinged\", 7)\nfunc _process(delta):\n\tprint(\"child process\")\n");
	dir.write("project/main.tscn",
			"[tu_scene load_steps=3 format=2]\n"
			"\n"
			"[ext_resource path=\"res://parent.tu\" type=\"Script\" id=1]\n"
			"[ext_resource path=\"res://child.tu\" type=\"Script\" id=2]\n"
			"\n"
			"[node name=\"Main\" type=\"Node\"]\n"
			"script = ExtResource( 1 )\n"
			"\n"
			"[node name=\"Child\" type=\"Node\" parent=\".\"]\n"
			"script = ExtResource( 2 )\n");
	RunResult result = tandu({ "--path", project_dir, "-q" });
	EXPECT_EQ(result.status, 0) << result.out << result.err;
	EXPECT_NE(result.out.find("child ready\nparent ready with 1 child\nparent got 7\nparent process\nchild process\n"), std::string::npos) << result.out << result.err;
}

// A click and a key sent through the tree by a script reach "_input", the
// GUI and the unhandled passes in that order.
TEST_F(TanduExecutableTest, ScriptedInputReachesTheCallbacksInOrder) {
	dir.write("project/project.tandu", "config_version=4\n\n[application]\n\nconfig/name=\"Input\"\nrun/main_scene=\"res://main.tscn\"\n");
	dir.write("project/main.tu",
			"extends Node\n"
			"func _ready():\n"
			"\tvar click = InputEventMouseButton.new()\n"
			"\tclick.set_button_index(1)\n"
			"\tclick.set_pressed(true)\n"
			"\tclick.set_position(Vector2(10, 10))\n"
			"\tget_tree().input_event(click)\n"
			"\tvar key = InputEventKey.new()\n"
			"\tkey.set_scancode(65)\n"
			"\tkey.set_pressed(true)\n"
			"\tget_tree().input_event(key)\n");
	dir.write("project/listener.tu",
			"extends Node\n"
			"func _ready():\n"
			"\tset_process_input(true)\n"
			"\tset_process_unhandled_input(true)\n"
			"\tset_process_unhandled_key_input(true)\n"
			"func _kind(ev):\n"
			"\treturn \"key\" if ev is InputEventKey else \"click\"\n"
			"func _input(ev):\n"
			"\tprint(\"input \", _kind(ev))\n"
			"func _unhandled_input(ev):\n"
			"\tprint(\"unhandled \", _kind(ev))\n"
			"func _unhandled_key_input(ev):\n"
			"\tprint(\"unhandled_key \", _kind(ev))\n");
	dir.write("project/button.tu",
			"extends Control\n"
			"func _ready():\n"
			"\tset_size(Vector2(100, 100))\n"
			"func _gui_input(ev):\n"
			"\tprint(\"gui click\")\n");
	dir.write("project/main.tscn",
			"[tu_scene load_steps=4 format=2]\n"
			"\n"
			"[ext_resource path=\"res://main.tu\" type=\"Script\" id=1]\n"
			"[ext_resource path=\"res://listener.tu\" type=\"Script\" id=2]\n"
			"[ext_resource path=\"res://button.tu\" type=\"Script\" id=3]\n"
			"\n"
			"[node name=\"Main\" type=\"Node\"]\n"
			"script = ExtResource( 1 )\n"
			"\n"
			"[node name=\"Listener\" type=\"Node\" parent=\".\"]\n"
			"script = ExtResource( 2 )\n"
			"\n"
			"[node name=\"Button\" type=\"Control\" parent=\".\"]\n"
			"script = ExtResource( 3 )\n");
	RunResult result = tandu({ "--path", project_dir, "-q" });
	EXPECT_EQ(result.status, 0) << result.out << result.err;
	EXPECT_NE(result.out.find("input click\ngui click\ninput key\nunhandled key\nunhandled_key key\n"), std::string::npos) << result.out << result.err;
}

TEST_F(TanduExecutableTest, AMainLoopScriptRunsItsCallbacksAndQuits) {
	dir.write("project/project.tandu", "config_version=4\n\n[application]\n\nconfig/name=\"Loop\"\n");
	dir.write("project/loop.tu", "extends MainLoop\nvar n = 0\nfunc _initialize():\n\tprint(\"init\")\nfunc _iteration(delta):\n\tn += 1\n\tprint(\"iteration \", n)\n\treturn n >= 2\nfunc _idle(delta):\n\tprint(\"idle\")\nfunc _finalize():\n\tprint(\"finalize after \", n)\n");
	RunResult result = tandu({ "--path", project_dir, "-s", "res://loop.tu" });
	EXPECT_FALSE(result.timed_out);
	EXPECT_EQ(result.status, 0) << result.out << result.err;
	EXPECT_NE(result.out.find("init\n"), std::string::npos) << result.out;
	EXPECT_NE(result.out.find("iteration 2\n"), std::string::npos) << result.out;
	EXPECT_NE(result.out.find("finalize after 2\n"), std::string::npos) << result.out;
}

TEST_F(TanduExecutableTest, AScriptThatFailsToLoadEndsTheRunWithStatus1) {
	dir.write("project/project.tandu", "config_version=4\n\n[application]\n\nconfig/name=\"Broken\"\n");
	dir.write("project/broken.tu", "extends MainLoop\nfunc _initialize(:\n\tpass\n");
	RunResult result = tandu({ "--path", project_dir, "-s", "res://broken.tu" });
	EXPECT_FALSE(result.timed_out);
	EXPECT_EQ(result.status, 1) << result.out << result.err;
	EXPECT_NE((result.out + result.err).find("Parse Error: Expected identifier for argument."), std::string::npos) << result.out << result.err;
}

TEST_F(TanduExecutableTest, CheckOnlyExitsWith1OnlyForAScriptThatDoesNotCompile) {
	dir.write("project/project.tandu", "config_version=4\n\n[application]\n\nconfig/name=\"Check\"\n");
	struct Case {
		const char *source;
		int status;
		const char *report; // in the output, or empty
	};
	const Case cases[] = {
		{ "extends MainLoop\nfunc _initialize():\n\tprint(\"ran\")\n", 0, "" },
		// Only compiled, so a base the run would refuse is no fault here.
		{ "extends Node\nvar x = 1\n", 0, "" },
		{ "extends MainLoop\nfunc _initialize(:\n\tpass\n", 1, "Parse Error: Expected identifier for argument." },
		{ "extends MainLoop\nfunc _initialize():\n\tvar a = \n", 1, "Parse Error" },
		{ "extends NoSuchClass\n", 1, "NoSuchClass" },
		// A preloaded script is compiled with the one that holds it.
		{ "extends MainLoop\nconst Good = preload(\"res://good.tu\")\n", 0, "" },
		{ "extends MainLoop\nconst Bad = preload(\"res://bad.tu\")\n", 1, "Could not fully preload the script, possible cyclic reference or compilation error. Use 'load()' instead if a cyclic reference is intended." },
		{ "extends MainLoop\nfunc _initialize():\n\tvar bad = preload(\"bad.tu\")\n", 1, "Could not fully preload the script" },
	};
	dir.write("project/good.tu", "extends Reference\nfunc f():\n\treturn 1\n");
	dir.write("project/bad.tu", "extends Reference\nfunc f(:\n\treturn 1\n");
	for (const Case &c : cases) {
		SCOPED_TRACE(c.source);
		dir.write("project/checked.tu", c.source);
		RunResult result = tandu({ "--path", project_dir, "--check-only", "-s", "res://checked.tu" });
		EXPECT_FALSE(result.timed_out);
		EXPECT_EQ(result.status, c.status) << result.out << result.err;
		EXPECT_EQ(result.out.find("ran"), std::string::npos) << result.out;
		if (*c.report) {
			EXPECT_NE((result.out + result.err).find(c.report), std::string::npos) << result.out << result.err;
		}
	}
}

TEST_F(TanduExecutableTest, AScenesScriptThatPreloadsABrokenScriptDoesNotRun) {
	dir.write("project/project.tandu", "config_version=4\n\n[application]\n\nconfig/name=\"Preload\"\nrun/main_scene=\"res://main.tscn\"\n");
	dir.write("project/main.tscn", "[tu_scene load_steps=2 format=2]\n\n[ext_resource path=\"res://main.tu\" type=\"Script\" id=1]\n\n[node name=\"Main\" type=\"Node\"]\nscript = ExtResource( 1 )\n");
	dir.write("project/bad.tu", "extends Reference\nfunc f(:\n\treturn 1\n");
	dir.write("project/main.tu", "extends Node\nconst Bad = preload(\"res://bad.tu\")\nfunc _ready():\n\tprint(\"ready ran with \", Bad)\n");
	RunResult result = tandu({ "--path", project_dir, "--quit" });
	EXPECT_FALSE(result.timed_out);
	EXPECT_EQ(result.out.find("ready ran"), std::string::npos) << result.out;
	EXPECT_NE((result.out + result.err).find("Could not fully preload the script"), std::string::npos) << result.out << result.err;
}

TEST_F(TanduExecutableTest, AMissingNodeIsReportedWithItsPathAndTheScriptLineThatAsked) {
	dir.write("project/project.tandu", "config_version=4\n\n[application]\n\nconfig/name=\"Lookup\"\nrun/main_scene=\"res://main.tscn\"\n");
	dir.write("project/main.tscn", "[tu_scene load_steps=2 format=2]\n\n[ext_resource path=\"res://main.tu\" type=\"Script\" id=1]\n\n[node name=\"Main\" type=\"Node\"]\nscript = ExtResource( 1 )\n");
	dir.write("project/main.tu",
			"extends Node\n"
			"func _ready():\n"
			"\tvar a = 1\n"
			"\tget_node(\"Missing/Child\")\n"
			"\tlook()\n"
			"func look():\n"
			"\tvar b = $Gone\n");
	RunResult result = tandu({ "--path", project_dir, "-q" });
	EXPECT_EQ(result.status, 0) << result.err;
	const std::string head = "Condition ' !node ' is true. returned: __null Node not found: ";
	EXPECT_NE(result.err.find(head + "\"Missing/Child\" (relative to \"/root/Main\"), asked at res://main.tu:4.\n"), std::string::npos) << result.err;
	EXPECT_NE(result.err.find(head + "\"Gone\" (relative to \"/root/Main\"), asked at res://main.tu:7.\n"), std::string::npos) << result.err;
}

TEST_F(TanduExecutableTest, PrintedLinesReachAPipeOrAFileWhileTheGameRuns) {
	dir.write("project/project.tandu", "config_version=4\n\n[application]\n\nconfig/name=\"Log\"\n");
	// The game prints, then runs until the test has read that line.
	dir.write("project/waits.tu",
			"extends MainLoop\n"
			"func _initialize():\n\tprint(\"first line\")\n"
			"func _iteration(delta):\n\treturn File.new().file_exists(\"res://go\")\n"
			"func _finalize():\n\tprint(\"last line\")\n");
	const std::string go = project_dir + "/go";
	const std::string log = dir.file("log.txt");
	for (bool to_pipe : { true, false }) {
		SCOPED_TRACE(to_pipe ? "pipe" : "file");
		unlink(go.c_str());
		int out_pipe[2] = { -1, -1 };
		int out_fd = -1;
		if (to_pipe) {
			ASSERT_EQ(pipe(out_pipe), 0);
			out_fd = out_pipe[1];
		} else {
			out_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
			ASSERT_GE(out_fd, 0);
		}
		const int null_fd = open("/dev/null", O_WRONLY);
		const pid_t pid = start(TANDU_EXECUTABLE, { "--path", project_dir, "-s", "res://waits.tu" }, dir.path(), env(), out_fd, null_fd);
		close(out_fd);
		close(null_fd);

		// Read what the running game wrote until the line is there; a game
		// that keeps it in its buffer never gets its go and is killed.
		std::string out;
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(RUN_TIMEOUT_SEC);
		while (out.find("first line\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
			if (to_pipe) {
				pollfd fd = { out_pipe[0], POLLIN, 0 };
				if (poll(&fd, 1, 100) > 0) {
					char buffer[4096];
					const ssize_t n = read(out_pipe[0], buffer, sizeof(buffer));
					if (n <= 0) {
						break; // the game ended
					}
					out.append(buffer, n);
				}
			} else {
				std::this_thread::sleep_for(std::chrono::milliseconds(20));
				out = read_file(log);
			}
		}
		const bool seen_while_running = out.find("first line\n") != std::string::npos;
		EXPECT_TRUE(seen_while_running) << out;
		if (!seen_while_running) {
			kill(pid, SIGKILL);
		}
		dir.write("project/go", "");
		int wait_status = 0;
		WITHIN_DEADLINE_SEC(::tandu_test::GAME_RUN_DEADLINE_SEC, waitpid(pid, &wait_status, 0));
		if (seen_while_running) {
			EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0) << wait_status;
		}
		if (to_pipe) {
			char buffer[4096];
			ssize_t n;
			while ((n = read(out_pipe[0], buffer, sizeof(buffer))) > 0) {
				out.append(buffer, n);
			}
			close(out_pipe[0]);
		} else {
			out = read_file(log);
		}
		if (seen_while_running) {
			EXPECT_NE(out.find("first line\n"), std::string::npos) << out;
			EXPECT_NE(out.find("last line\n"), std::string::npos) << out;
		}
	}
}

namespace {

// The lines of p_text without its empty ones.
std::vector<std::string> non_empty_lines(const std::string &p_text) {
	std::vector<std::string> lines;
	std::istringstream in(p_text);
	std::string line;
	while (std::getline(in, line)) {
		if (!line.empty()) {
			lines.push_back(line);
		}
	}
	return lines;
}

// Whether p_block stands in p_lines as consecutive lines.
bool has_block(const std::vector<std::string> &p_lines, const std::vector<std::string> &p_block) {
	if (p_block.empty()) {
		return true;
	}
	for (size_t start = 0; start + p_block.size() <= p_lines.size(); start++) {
		if (std::equal(p_block.begin(), p_block.end(), p_lines.begin() + start)) {
			return true;
		}
	}
	return false;
}

TEST_F(TanduExecutableTest, ScriptsUseTheCoreObjectsAndSingletons) {
	// One script per group of script-facing core objects, with the lines it
	// must print beside it (tests/data/scripts/bindings).
	dir.write("project/project.tandu", project_file("Bindings", "MainLoop", false));
	for (const char *name : { "os", "files", "threads", "registry", "geometry" }) {
		SCOPED_TRACE(name);
		const std::string script = tandu_test::read_file(tandu_test::data_path(std::string("scripts/bindings/") + name + ".tu"));
		const std::string expected = tandu_test::read_file(tandu_test::data_path(std::string("scripts/bindings/") + name + ".out"));
		ASSERT_FALSE(script.empty());
		ASSERT_FALSE(expected.empty());
		dir.write(std::string("project/") + name + ".tu", script);
		RunResult result = tandu({ "--path", project_dir, "-s", std::string("res://") + name + ".tu" });
		EXPECT_FALSE(result.timed_out);
		EXPECT_EQ(result.status, 0) << result.err;
		EXPECT_TRUE(has_block(non_empty_lines(result.out), non_empty_lines(expected))) << result.out;
	}
}

// Runs a shell command and answers what it printed.
std::string command_output(const std::string &p_command) {
	std::string out;
	FILE *pipe = popen(p_command.c_str(), "r");
	if (!pipe) {
		return out;
	}
	char buffer[4096];
	size_t n;
	while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
		out.append(buffer, n);
	}
	pclose(pipe);
	return out;
}

TEST_F(TanduExecutableTest, AScriptLoadsEveryImageFormatAndSavesAPng) {
	dir.write("project/project.tandu", "config_version=4\n\n[application]\n\nconfig/name=\"Images\"\n");
	// One 4 × 4 picture of the same colour in every format, made by ImageMagick
	// (WebP without loss, DDS uncompressed); the engine's own image file and a
	// PVR file are put together here.
	const std::string colour = "xc:'#c86432'";
	const struct {
		const char *file;
		const char *options;
	} made[] = { { "a.png", "" }, { "a.jpg", "" }, { "a.webp", "-define webp:lossless=true" }, { "a.bmp", "" }, { "a.tga", "" }, { "a.hdr", "" }, { "a.dds", "-define dds:compression=none -define dds:mipmaps=0" } };
	for (const auto &m : made) {
		command_output("convert -size 4x4 " + colour + " " + m.options + " '" + project_dir + "/" + m.file + "'");
	}
	dir.write("project/a.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'><rect width='4' height='4' fill='#c86432'/></svg>");
	std::string image_file = "TUIM";
	put_le(image_file, 3, 4);
	dir.write("project/a.image", image_file + "png" + read_file(project_dir + "/a.png"));
	std::string pvr;
	for (uint32_t word : { 52u, 4u, 4u, 0u, 0x12u, 64u, 0u, 0u, 0u, 0u, 0u }) {
		put_le(pvr, word, 4);
	}
	pvr += "PVR!";
	put_le(pvr, 1, 4);
	for (int i = 0; i < 16; i++) {
		pvr += std::string("\xc8\x64\x32\xff", 4);
	}
	dir.write("project/a.pvr", pvr);

	dir.write("project/convert.tu",
			"extends SceneTree\n"
			"\n"
			"# Writes the first pixel of each picture, in order, into one row.\n"
			"# 5 is the RGBA8 format.\n"
			"func _init():\n"
			"\tvar files = [\"res://a.png\", \"res://a.jpg\", \"res://a.webp\", \"res://a.bmp\", \"res://a.tga\", \"res://a.hdr\", \"res://a.svg\"]\n"
			"\tvar resources = [\"res://a.image\", \"res://a.dds\", \"res://a.pvr\"]\n"
			"\tvar out = Image.new()\n"
			"\tout.create(files.size() + resources.size(), 1, false, 5)\n"
			"\tout.lock()\n"
			"\tvar x = 0\n"
			"\tfor f in files:\n"
			"\t\tvar img = Image.new()\n"
			"\t\tif img.load(f) == OK:\n"
			"\t\t\timg.convert(5)\n"
			"\t\t\timg.lock()\n"
			"\t\t\tout.set_pixel(x, 0, img.get_pixel(0, 0))\n"
			"\t\t\timg.unlock()\n"
			"\t\tx += 1\n"
			"\tfor f in resources:\n"
			"\t\tvar res = load(f)\n"
			"\t\tif res != null:\n"
			"\t\t\tvar img = res if res is Image else res.get_data()\n"
			"\t\t\timg.convert(5)\n"
			"\t\t\timg.lock()\n"
			"\t\t\tout.set_pixel(x, 0, img.get_pixel(0, 0))\n"
			"\t\t\timg.unlock()\n"
			"\t\tx += 1\n"
			"\tout.unlock()\n"
			"\tout.save_png(\"user://out.png\")\n"
			"\tquit()\n");

	RunResult result = tandu({ "--path", project_dir, "-s", "res://convert.tu", "-q" });
	EXPECT_EQ(result.status, 0) << result.out << result.err;
	const std::string out_png = data_home + "/tandu/app_userdata/Images/out.png";
	const std::string pixels = command_output("convert '" + out_png + "' -depth 8 rgba:-");
	ASSERT_EQ(pixels.size(), 40u) << result.err;
	const uint8_t expected[4] = { 200, 100, 50, 255 };
	for (int i = 0; i < 10; i++) {
		for (int c = 0; c < 4; c++) {
			// JPEG within its rounding; HDR through its shared exponent.
			EXPECT_NEAR((uint8_t)pixels[i * 4 + c], expected[c], 2) << "picture " << i << " channel " << c;
		}
	}
}

// A 441 Hz tone at a quarter of full scale, 100 frames a period, as 16-bit
// little-endian samples.
int16_t tone_sample(int p_frame) {
	return int16_t(std::lround(0.25 * 32767 * std::sin(2 * M_PI * (p_frame % 100) / 100.0)));
}

// What a 16-bit sink holds for a stored sample mixed at 0 dB: the float the
// sample reads as, 20 bits shifted up, then the upper 16 bits.
int16_t tone_heard(int p_frame) {
	float x = tone_sample(p_frame) * (1.0f / 32767.0f);
	return int16_t((int32_t(x * 1048575.0f) * 2048) >> 16);
}

TEST_F(TanduExecutableTest, AGameThatAutoplaysASavedSampleIsHeardOnTheServer) {
	tandu_test::PulseServer pulse;
	ASSERT_TRUE(pulse.running()) << pulse.error();

	std::string data;
	for (int i = 0; i < 4400; i++) {
		if (i) {
			data += ", ";
		}
		uint16_t v = uint16_t(tone_sample(i));
		data += std::to_string(v & 0xFF) + ", " + std::to_string(v >> 8);
	}
	// The game runs three seconds and shows nothing the test looks at: at
	// the frame rate of a phone's display, on a small screen.
	dir.write("project/project.tandu", "config_version=4\n\n[application]\n\nconfig/name=\"Tone\"\nrun/main_scene=\"res://main.tscn\"\n\n[debug]\n\nsettings/fps/force_fps=60\n");
	dir.write("project/tone.tres",
			"[tu_resource type=\"AudioStreamSample\" format=2]\n"
			"\n"
			"[resource]\n"
			"format = 1\n"
			"loop_mode = 1\n"
			"loop_begin = 0\n"
			"loop_end = 4400\n"
			"mix_rate = 44100\n"
			"data = PoolByteArray( " +
					data + " )\n");
	dir.write("project/quit.tu", "extends Node\nfunc _on_timeout():\n\tget_tree().quit()\n");
	dir.write("project/main.tscn",
			"[tu_scene load_steps=3 format=2]\n"
			"\n"
			"[ext_resource path=\"res://tone.tres\" type=\"AudioStreamSample\" id=1]\n"
			"[ext_resource path=\"res://quit.tu\" type=\"Script\" id=2]\n"
			"\n"
			"[node name=\"Main\" type=\"Node\"]\n"
			"script = ExtResource( 2 )\n"
			"\n"
			"[node name=\"Player\" type=\"AudioStreamPlayer\" parent=\".\"]\n"
			"stream = ExtResource( 1 )\n"
			"autoplay = true\n"
			"\n"
			"[node name=\"Timer\" type=\"Timer\" parent=\".\"]\n"
			"wait_time = 3.0\n"
			"autostart = true\n"
			"\n"
			"[connection signal=\"timeout\" from=\"Timer\" to=\".\" method=\"_on_timeout\"]\n");

	// The monitor is recorded once the game's stream plays on the sink (a
	// recording begun on an idle sink can miss what a new stream plays).
	RunResult result;
	std::vector<std::string> game_env = env();
	for (const std::string &entry : tandu_test::small_screen_env(160, 120)) {
		game_env.push_back(entry);
	}
	std::atomic<bool> game_ended{ false };
	std::thread game([&] {
		result = run(TANDU_EXECUTABLE, { "--path", project_dir }, dir.path(), game_env);
		game_ended = true;
	});
	const bool playing = pulse.wait_for_stream(30000);
	std::vector<int16_t> samples = pulse.record_until("stereo_sink.monitor", 2, [&] { return game_ended.load(); }, 60 * 44100);
	WITHIN_DEADLINE_SEC(::tandu_test::GAME_RUN_DEADLINE_SEC, game.join());
	EXPECT_TRUE(playing);
	EXPECT_FALSE(result.timed_out);
	EXPECT_EQ(result.status, 0) << result.out << result.err;

	// The frames that follow the tone from some phase on, both sides alike,
	// within one step, counted in stretches of at least 100 frames.
	const int frames = int(samples.size() / 2);
	auto left = [&](int p_frame) { return samples[p_frame * 2]; };
	int heard = 0;
	int longest = 0;
	int run = 0;
	int offset = -1;
	for (int g = 0; g < frames; g++) {
		bool fits = offset >= 0 && std::abs(left(g) - tone_heard(g + offset)) <= 1 && samples[g * 2 + 1] == left(g);
		if (fits) {
			longest = std::max(longest, ++run);
			heard++;
			continue;
		}
		run = 0;
		offset = -1;
		if (left(g) == 0 || g + 100 > frames) {
			continue;
		}
		for (int p = 0; p < 100 && offset < 0; p++) {
			bool all = true;
			for (int k = 0; k < 100 && all; k++) {
				all = std::abs(left(g + k) - tone_heard(p + k)) <= 1;
			}
			if (all) {
				offset = ((p - g) % 100 + 100) % 100;
				run = 1;
				heard++;
			}
		}
	}
	// The stream opens before the main scene loads, which may take a second
	// on a busy machine; of the two seconds recorded from then, at least half
	// a second holds the tone. A busy machine may also starve the stream for
	// a moment, so the sound is asked for in total and in a long stretch.
	EXPECT_GT(heard, 22050) << longest << result.out << result.err;
	EXPECT_GT(longest, 11025) << heard;
}

// A 1 kHz tone in a 44.1 kHz recording (interleaved stereo, left channel),
// found in 10 ms windows by its DFT bin (ten whole periods a window): its
// amplitude in each window, and whether the window is that tone alone (the
// bin holds nine tenths of the window's energy).
struct ToneWindows {
	static const int WINDOW = 441;
	std::vector<double> amplitude;
	std::vector<bool> tone;

	ToneWindows(const std::vector<int16_t> &p_samples, double p_min_amplitude) {
		const int frames = int(p_samples.size() / 2);
		for (int w = 0; (w + 1) * WINDOW <= frames; w++) {
			double re = 0, im = 0, energy = 0;
			for (int i = 0; i < WINDOW; i++) {
				const double x = p_samples[(w * WINDOW + i) * 2] / 32768.0;
				const double phase = 2 * M_PI * 10 * i / WINDOW;
				re += x * std::cos(phase);
				im += x * std::sin(phase);
				energy += x * x;
			}
			const double a = 2 * std::sqrt(re * re + im * im) / WINDOW;
			amplitude.push_back(a);
			tone.push_back(a >= p_min_amplitude && a * a / 2 * WINDOW >= 0.9 * energy);
		}
	}
	// The first window of the tone alone, or -1.
	int onset() const {
		for (size_t w = 0; w < tone.size(); w++) {
			if (tone[w]) {
				return int(w);
			}
		}
		return -1;
	}
	// How long the tone of amplitude p_full lasts in all, in windows: a
	// window it fills counts 1, one it fills in part about that part.
	double windows_of(double p_full) const {
		double sum = 0;
		for (double a : amplitude) {
			sum += std::min(a, p_full) / p_full;
		}
		return sum;
	}
};

TEST_F(TanduExecutableTest, AGeneratorsToneIsHeardAsSoonAsItPlaysEveryTime) {
	tandu_test::PulseServer pulse;
	ASSERT_TRUE(pulse.running()) << pulse.error();

	dir.write("project/project.tandu", "config_version=4\n\n[application]\n\nconfig/name=\"Generator\"\nrun/main_scene=\"res://main.tscn\"\n\n[debug]\n\nsettings/fps/force_fps=60\n");
	// The tone is heard within 100 ms of play() (as many times that as the
	// build runs slower), in 10 ms windows; the game quits once the second
	// it lasts has been heard from that bound, with half a second to spare.
	const int onset_windows = 10 * TANDU_SANITIZER_SLOWDOWN;
	const double quit_seconds = 1.0 + onset_windows * 0.01 + 0.5;
	// One second of 1 kHz at half scale into the generator's ring right after
	// play(); when the game quits the playback has run dry, which it counts
	// as skips.
	dir.write("project/tone.tu",
			"extends Node\n"
			"func _ready():\n"
			"\tvar frames = PoolVector2Array()\n"
			"\tfor i in range(44100):\n"
			"\t\tvar v = 0.5 * sin(TAU * 1000.0 * i / 44100.0)\n"
			"\t\tframes.append(Vector2(v, v))\n"
			"\t$Player.play()\n"
			"\t$Player.get_stream_playback().push_buffer(frames)\n"
			"\tprint(\"playing\")\n"
			"\t$Timer.start()\n"
			"func _on_timeout():\n"
			"\tprint(\"skips \", $Player.get_stream_playback().get_skips())\n"
			"\tget_tree().quit()\n");
	dir.write("project/main.tscn",
			"[tu_scene load_steps=3 format=2]\n"
			"\n"
			"[ext_resource path=\"res://tone.tu\" type=\"Script\" id=1]\n"
			"\n"
			"[sub_resource type=\"AudioStreamGenerator\" id=1]\n"
			"mix_rate = 44100.0\n"
			"buffer_length = 1.5\n"
			"\n"
			"[node name=\"Main\" type=\"Node\"]\n"
			"script = ExtResource( 1 )\n"
			"\n"
			"[node name=\"Player\" type=\"AudioStreamPlayer\" parent=\".\"]\n"
			"stream = SubResource( 1 )\n"
			"\n"
			"[node name=\"Timer\" type=\"Timer\" parent=\".\"]\n"
			"wait_time = " +
					std::to_string(quit_seconds) + "\n"
			"one_shot = true\n"
			"\n"
			"[connection signal=\"timeout\" from=\"Timer\" to=\".\" method=\"_on_timeout\"]\n");

	// A run whose recording began inside the tone (its first window already
	// holds it) cannot tell when the tone began or how much of it came: the
	// recorder connected late, as on a loaded machine. Such a run is made
	// again, a few times at most, so a tone that always comes early fails.
	const int LATE_RECORDINGS_REDONE = 5;
	int late_recordings = 0;
	for (int run = 0; run < 20; run++) {
		SCOPED_TRACE("run " + std::to_string(run) + ", late recordings " + std::to_string(late_recordings));
		int out_pipe[2];
		ASSERT_EQ(pipe(out_pipe), 0);
		// The error output goes to a file, read once the game ended, so a
		// failure shows what the engine (or a sanitizer) said.
		const std::string err_path = dir.file("stderr.txt");
		const int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
		ASSERT_GE(err_fd, 0);
		// Nothing is looked at on the screen: a small one spares the
		// software rasteriser most of the frames' pixels.
		std::vector<std::string> game_env = env();
		for (const std::string &entry : tandu_test::small_screen_env(160, 120)) {
			game_env.push_back(entry);
		}
		const pid_t pid = start(TANDU_EXECUTABLE, { "--path", project_dir }, dir.path(), game_env, out_pipe[1], err_fd);
		close(out_pipe[1]);
		close(err_fd);

		// The recording starts when the game says it called play().
		std::string out;
		const bool playing = tandu_test::read_child_output_until_line(out_pipe[0], out, "playing", RUN_TIMEOUT_SEC * 1000);
		std::vector<int16_t> samples;
		// How long a loaded machine kept one of the game's threads waiting for
		// a processor while the tone was due (from play() to the bound, moved
		// on by what was held): the bound on the onset grows by that much, so
		// the row weighs what the engine does with the processor time it got.
		double machine_held_msec = 0;
		if (playing) {
			const std::map<long, double> waits_at_play = tandu_test::processor_waits_msec(pid);
			const auto played = std::chrono::steady_clock::now();
			std::atomic<bool> recorded{ false };
			std::thread sampler([&] {
				while (!recorded.load() && std::chrono::steady_clock::now() - played < std::chrono::duration<double, std::milli>(onset_windows * 10 + machine_held_msec)) {
					machine_held_msec = std::max(machine_held_msec, tandu_test::longest_processor_wait_between(waits_at_play, tandu_test::processor_waits_msec(pid)));
					std::this_thread::sleep_for(std::chrono::milliseconds(10));
				}
			});
			// Until the game quits (quit_seconds after play()), so a tone that a
			// loaded machine stalls for a moment is still heard whole.
			samples = pulse.record("stereo_sink.monitor", 2, int(44100 * quit_seconds));
			recorded = true;
			WITHIN_DEADLINE_SEC(::tandu_test::GAME_RUN_DEADLINE_SEC, sampler.join());
		} else {
			kill(pid, SIGKILL);
		}
		char buffer[4096];
		ssize_t n;
		while ((n = read(out_pipe[0], buffer, sizeof(buffer))) > 0) {
			out.append(buffer, n);
		}
		close(out_pipe[0]);
		int wait_status = 0;
		WITHIN_DEADLINE_SEC(::tandu_test::GAME_RUN_DEADLINE_SEC, waitpid(pid, &wait_status, 0));
		const std::string err = read_file(err_path);
		ASSERT_TRUE(playing) << out << err;
		EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0) << wait_status << "\n" << err;

		// Heard within the bound, for the second it lasts. A machine under
		// heavy load may starve the stream for a moment, which delays the
		// rest of the tone but loses none of it, so the second is summed.
		const ToneWindows heard(samples, 0.4);
		std::string map;
		for (bool t : heard.tone) {
			map += t ? '1' : '.';
		}
		const int onset = heard.onset();
		ASSERT_GE(onset, 0) << out << err;
		if (onset == 0 && late_recordings < LATE_RECORDINGS_REDONE) {
			late_recordings++;
			run--;
			continue;
		}
		EXPECT_LE(onset, onset_windows + int(std::ceil(machine_held_msec / 10))) << "tone from " << onset * 10 << " ms, the machine held the game back " << machine_held_msec << " ms: " << map;
		EXPECT_NEAR(heard.windows_of(0.5), 100, 6) << map;
		// The playback drained its ring in real time and then ran dry.
		const size_t skips_at = out.find("skips ");
		ASSERT_NE(skips_at, std::string::npos) << out << err;
		EXPECT_GT(std::atoi(out.c_str() + skips_at + 6), 0) << out << err;
	}
}

} // namespace

// A scene's _draw puts text in a TrueType font on a flat style box; the
// third frame, read back from the viewport, shows both.
TEST_F(TanduExecutableTest, ASceneDrawsDynamicFontTextOnAFlatStyleBox) {
	dir.write("project/project.tandu", "config_version=4\n\n[application]\n\nconfig/name=\"Text\"\nrun/main_scene=\"res://main.tscn\"\n");
	dir.write("project/DejaVuSans.ttf", read_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
	dir.write("project/main.tscn",
			"[tu_scene load_steps=2 format=2]\n"
			"\n"
			"[ext_resource path=\"res://main.tu\" type=\"Script\" id=1]\n"
			"\n"
			"[node name=\"Main\" type=\"Node2D\"]\n"
			"script = ExtResource( 1 )\n");
	dir.write("project/main.tu",
			"extends Node2D\n"
			"var frames = 0\n"
			"var font\n"
			"var box\n"
			"func _ready():\n"
			"\tfont = DynamicFont.new()\n"
			"\tfont.font_data = load(\"res://DejaVuSans.ttf\")\n"
			"\tfont.size = 40\n"
			"\tbox = StyleBoxFlat.new()\n"
			"\tbox.bg_color = Color(0, 0, 1)\n"
			"\tupdate()\n"
			"func _draw():\n"
			"\tbox.draw(get_canvas_item(), Rect2(10, 10, 300, 100))\n"
			"\tfont.draw(get_canvas_item(), Vector2(30, 75), \"Tandu\", Color(1, 1, 0))\n"
			"func _process(delta):\n"
			"\tframes += 1\n"
			"\tif frames == 3:\n"
			"\t\tvar img = get_viewport().get_texture().get_data()\n"
			"\t\timg.flip_y()\n"
			"\t\timg.get_rect(Rect2(0, 0, 320, 120)).save_png(\"user://frame.png\")\n"
			"\t\tget_tree().quit()\n");

	RunResult result = tandu({ "--path", project_dir });
	EXPECT_EQ(result.status, 0) << result.out << result.err;
	const std::string frame = data_home + "/tandu/app_userdata/Text/frame.png";
	const std::string pixels = command_output("convert '" + frame + "' -depth 8 rgba:-");
	ASSERT_EQ(pixels.size(), 320u * 120 * 4) << result.err;
	auto pixel = [&](int x, int y) {
		const uint8_t *p = (const uint8_t *)pixels.data() + (y * 320 + x) * 4;
		return std::vector<int>{ p[0], p[1], p[2] };
	};
	EXPECT_EQ(pixel(15, 15), (std::vector<int>{ 0, 0, 255 })) << "the box";
	EXPECT_EQ(pixel(300, 100), (std::vector<int>{ 0, 0, 255 })) << "the box";
	EXPECT_NE(pixel(5, 5), (std::vector<int>{ 0, 0, 255 })) << "outside the box";
	int yellow = 0;
	for (int y = 10; y < 110; y++) {
		for (int x = 10; x < 310; x++) {
			const std::vector<int> p = pixel(x, y);
			yellow += p[0] > 200 && p[1] > 200 && p[2] < 60;
		}
	}
	// Five glyphs of 40 px: about 860 fully covered pixels.
	EXPECT_GT(yellow, 500) << "the text";
	EXPECT_LT(yellow, 300 * 100 / 2) << "the text, not a filled box";
}

// A main scene of one node running res://main.tu.
static const char *const SCRIPTED_MAIN_TSCN =
		"[tu_scene load_steps=2 format=2]\n"
		"\n"
		"[ext_resource path=\"res://main.tu\" type=\"Script\" id=1]\n"
		"\n"
		"[node name=\"Main\" type=\"Node\"]\n"
		"script = ExtResource( 1 )\n";

TEST_F(TanduExecutableTest, AnAutoloadedScriptRunsAndIsReachedByName) {
	dir.write("project/project.tandu", "config_version=4\n\n[application]\n\nconfig/name=\"Autoload\"\nrun/main_scene=\"res://main.tscn\"\n\n[autoload]\n\nGame=\"*res://game.tu\"\n");
	dir.write("project/game.tu", "extends Node\nvar score = 41\nfunc _ready():\n\tprint(\"autoload ready\")\nfunc bump():\n\tscore += 1\n\treturn score\n");
	dir.write("project/main.tu", "extends Node\nfunc _ready():\n\tprint(\"main sees \", Game.bump())\n");
	dir.write("project/main.tscn", SCRIPTED_MAIN_TSCN);
	RunResult result = tandu({ "--path", project_dir, "-q" });
	EXPECT_EQ(result.status, 0) << result.out << result.err;
	EXPECT_NE(result.out.find("autoload ready\nmain sees 42\n"), std::string::npos) << result.out << result.err;
}

// A script autoload whose _init frees its node is left out with a report,
// and the game starts without it.
TEST_F(TanduExecutableTest, AnAutoloadFreedByItsScriptAsItIsMadeIsLeftOut) {
	dir.write("project/project.tandu", "config_version=4\n\n[application]\n\nconfig/name=\"Autoload\"\nrun/main_scene=\"res://main.tscn\"\n\n[autoload]\n\nGone=\"*res://gone.tu\"\n");
	dir.write("project/gone.tu", "extends Node\nfunc _init():\n\tfree()\n");
	dir.write("project/main.tu", "extends Node\nfunc _ready():\n\tprint(\"main sees \", get_node(\"/root\").get_child_count(), \" \", Gone)\n");
	dir.write("project/main.tscn", SCRIPTED_MAIN_TSCN);
	RunResult result = tandu({ "--path", project_dir, "-q" });
	EXPECT_EQ(result.status, 0) << result.out << result.err;
	EXPECT_NE(result.err.find("The autoload \"Gone\" (res://gone.tu) was freed by its script as it was made; it is left out."), std::string::npos) << result.err;
	EXPECT_NE(result.out.find("main sees 1 Null\n"), std::string::npos) << result.out << result.err;
}

TEST_F(TanduExecutableTest, AScriptSetsTheExitStatus) {
	dir.write("project/project.tandu", "config_version=4\n\n[application]\n\nconfig/name=\"Exit\"\n");
	dir.write("project/exit.tu", "extends MainLoop\nfunc _initialize():\n\tOS.exit_code = 7\n\tprint(\"arguments seen: \", OS.get_cmdline_args().size() > 0)\nfunc _iteration(delta):\n\treturn true\n");
	RunResult result = tandu({ "--path", project_dir, "-s", "res://exit.tu" });
	EXPECT_FALSE(result.timed_out);
	EXPECT_EQ(result.status, 7) << result.out << result.err;
	EXPECT_NE(result.out.find("arguments seen: True\n"), std::string::npos) << result.out;
}

// A game that logs to a file has its log from its first run on, when its
// user data directory does not exist yet.
TEST_F(TanduExecutableTest, AGameLogsToItsFileFromItsFirstRun) {
	dir.write("project/project.tandu", "config_version=4\n\n[application]\n\nconfig/name=\"First\"\n\n[logging]\n\nfile_logging/enable_file_logging=true\n");
	dir.write("project/first.tu", "extends MainLoop\nfunc _initialize():\n\tprint(\"first run\")\nfunc _iteration(delta):\n\treturn true\n");
	RunResult result = tandu({ "--path", project_dir, "-s", "res://first.tu" });
	EXPECT_EQ(result.status, 0) << result.out << result.err;
	EXPECT_EQ(result.err.find("ERROR"), std::string::npos) << result.err;
	const std::string log = read_file(data_home + "/tandu/app_userdata/First/logs/log.txt");
	EXPECT_NE(log.find("first run\n"), std::string::npos) << log;
}

// What a game writes as it quits is whole once its process has ended, in a
// plain run and a verbose one: the file it saves, the log file under its own
// name with the last lines, what it printed last (the end of a line not yet
// written) and the status it set.
TEST_F(TanduExecutableTest, WhatAGameWritesAsItQuitsIsWholeOnceItsProcessHasEnded) {
	dir.write("project/project.tandu", "config_version=4\n\n[application]\n\nconfig/name=\"Quits\"\n\n[logging]\n\nfile_logging/enable_file_logging=true\n");
	dir.write("project/quits.tu",
			"extends MainLoop\n"
			"func _initialize():\n\tOS.exit_code = 3\n"
			"func _iteration(delta):\n\treturn true\n"
			"func _finalize():\n"
			"\tvar f = File.new()\n"
			"\tf.open(\"user://saved.txt\", File.WRITE)\n"
			"\tfor i in range(3000):\n\t\tf.store_line(\"line %d\" % i)\n"
			"\tprint(\"last line\")\n"
			"\tprintraw(\"and no end\")\n");
	const std::string user_dir = data_home + "/tandu/app_userdata/Quits";
	// The log's folder exists, as after the game's first run.
	for (const std::string &folder : { data_home + "/tandu", data_home + "/tandu/app_userdata", user_dir, user_dir + "/logs" }) {
		mkdir(folder.c_str(), 0700);
	}
	for (bool verbose : { false, true }) {
		SCOPED_TRACE(verbose ? "verbose" : "plain");
		unlink((user_dir + "/saved.txt").c_str());
		unlink((user_dir + "/logs/log.txt").c_str());
		std::vector<std::string> args = { "--path", project_dir, "-s", "res://quits.tu" };
		if (verbose) {
			args.push_back("--verbose");
		}
		RunResult result = tandu(args);
		EXPECT_FALSE(result.timed_out);
		EXPECT_EQ(result.status, 3) << result.out << result.err;
		const size_t printed = result.out.rfind("last line\nand no end");
		EXPECT_NE(printed, std::string::npos) << result.out;
		if (!verbose) {
			EXPECT_EQ(printed + strlen("last line\nand no end"), result.out.size()) << result.out;
		}

		const std::string saved = read_file(user_dir + "/saved.txt");
		EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 3000);
		EXPECT_EQ(saved.substr(0, 7), "line 0\n");
		EXPECT_GE(saved.size(), 10u);
		EXPECT_EQ(saved.substr(saved.size() - 10), "line 2999\n");
		EXPECT_FALSE(std::ifstream(user_dir + "/saved.txt.tmp").good());

		const std::string log = read_file(user_dir + "/logs/log.txt");
		EXPECT_NE(log.find("last line\nand no end"), std::string::npos) << log;
		EXPECT_FALSE(std::ifstream(user_dir + "/logs/log.txt.tmp").good());
	}
}

// The remote debugger end to end: the game connects to the host named on
// the command line and forwards what its script prints.
TEST_F(TanduExecutableTest, TheRemoteDebuggerForwardsWhatTheGamePrints) {
	tandu_test::DebuggerHost host;
	RunResult result;
	// The game runs beside the host, which reads while it plays.
	std::thread game = run_debugged("extends MainLoop\nfunc _initialize():\n\tvar answer = 42\n\tprint(\"answer is \", answer)\nfunc _iteration(delta):\n\treturn true\n", host, result);
	ASSERT_TRUE(host.accept_debugger());
	std::vector<tandu_test::DebuggerHost::Message> got = host.read_to_end();
	WITHIN_DEADLINE_SEC(::tandu_test::GAME_RUN_DEADLINE_SEC, game.join());

	EXPECT_FALSE(result.timed_out);
	EXPECT_EQ(result.status, 0) << result.out << result.err;
	EXPECT_EQ(result.err.find("Remote Debugger: Unable to connect"), std::string::npos) << result.err;
	bool printed = false;
	for (const auto &m : got) {
		for (const Variant &v : m.items) {
			printed = printed || (m.name == "output" && tandu_test::host_utf8(v) == "answer is 42");
		}
	}
	EXPECT_TRUE(printed);
}

// A host that stops a game and asks its script language for the variables
// of a stack level gets its answer whatever the level: the language keeps
// no levels of its own, so each is outside its stack, told as an index
// error, and the reply lists no locals or members, only the globals.
TEST_F(TanduExecutableTest, TheRemoteDebuggerAnswersEveryStackLevelAsked) {
	tandu_test::DebuggerHost host;
	RunResult result;
	// Runs until the host has stopped it once and let it go, or 20 s.
	std::thread game = run_debugged("extends MainLoop\nvar start = 0\nfunc _initialize():\n\tstart = OS.get_ticks_msec()\n\tprint(\"running\")\nfunc _iteration(delta):\n\treturn File.new().file_exists(\"res://go\") or OS.get_ticks_msec() - start > 20000\n", host, result);
	ASSERT_TRUE(host.accept_debugger());
	host.command({ "break" });
	std::vector<tandu_test::DebuggerHost::Message> got = host.read_until("debug_enter");
	ASSERT_FALSE(got.empty());
	EXPECT_EQ(got.back().name, "debug_enter");
	for (const int level : { 0, -1, 1000 }) {
		host.command({ "get_stack_frame_vars", level });
	}
	host.command({ "continue" });
	std::vector<tandu_test::DebuggerHost::Message> after = host.read_until("debug_exit");
	got.insert(got.end(), after.begin(), after.end());
	// Then the game ends itself.
	dir.write("project/go", "");
	after = host.read_to_end();
	got.insert(got.end(), after.begin(), after.end());
	WITHIN_DEADLINE_SEC(::tandu_test::GAME_RUN_DEADLINE_SEC, game.join());

	EXPECT_FALSE(result.timed_out);
	EXPECT_EQ(result.status, 0) << result.out << result.err;
	int replies = 0;
	std::vector<std::string> index_errors;
	for (const auto &m : got) {
		if (m.name == "stack_frame_vars") {
			replies++;
			// No locals, no members, then the globals: none in this project.
			ASSERT_EQ(m.items.size(), 3u);
			EXPECT_EQ(int(m.items[0]), 0);
			EXPECT_EQ(int(m.items[1]), 0);
			EXPECT_EQ(int(m.items[2]), 0);
		}
		for (const Variant &v : m.items) {
			const std::string text = tandu_test::host_utf8(v);
			if (m.name == "error" && text.find("out of size (_debug_call_stack_pos=0)") != std::string::npos) {
				index_errors.push_back(text);
			}
		}
	}
	EXPECT_EQ(replies, 3);
	// The instance, the members and the locals of each level asked.
	EXPECT_EQ(index_errors.size(), 9u);
	EXPECT_EQ(std::count_if(index_errors.begin(), index_errors.end(), [](const std::string &p_text) { return p_text.find("Index p_level=1000 out of size (_debug_call_stack_pos=0)") != std::string::npos; }), 3) << ::testing::PrintToString(index_errors);
}

TEST_F(TanduExecutableTest, ARemoteDebugPortPastItsRangeIsRefusedNotWrapped) {
	dir.write("project/project.tandu", "config_version=4\n\n[application]\n\nconfig/name=\"Debugged\"\n");
	dir.write("project/game.tu", "extends MainLoop\nfunc _iteration(delta):\n\treturn true\n");
	tandu_test::DebuggerHost host;
	// 2^32 more than the host's port: its low 32 bits name the host.
	const std::string address = "127.0.0.1:" + std::to_string((uint64_t(1) << 32) + host.port);
	RunResult result = tandu({ "--path", project_dir, "--remote-debug", address, "-s", "res://game.tu" });
	EXPECT_FALSE(result.timed_out);
	EXPECT_EQ(result.status, 0) << result.out << result.err;
	EXPECT_NE(result.err.find("Condition ' p_port < 1 || p_port > 65535 ' is true. returned: ERR_INVALID_PARAMETER"), std::string::npos) << result.err;
}

// A breakpoint line past the int range is refused with a report, where it
// was cut to its low 32 bits (line 4294967306 was set on line 10); the
// others are set as before.
TEST_F(TanduExecutableTest, ABreakpointLinePastTheIntRangeIsRefused) {
	dir.write("project/project.tandu", "config_version=4\n\n[application]\n\nconfig/name=\"Debugged\"\n");
	dir.write("project/game.tu", "extends MainLoop\nfunc _iteration(delta):\n\treturn true\n");
	RunResult result = tandu({ "--path", project_dir, "-d", "-b", "res://game.tu:4294967306,res://game.tu:3", "-s", "res://game.tu" });
	EXPECT_FALSE(result.timed_out);
	EXPECT_EQ(result.status, 0) << result.out << result.err;
	EXPECT_NE(result.err.find("Breakpoint \"res://game.tu:4294967306\" is refused: its line is outside -2147483648 to 2147483647."), std::string::npos) << result.err;
	EXPECT_EQ(result.err.find("res://game.tu:3\""), std::string::npos) << result.err;
}

namespace {

// A 2D project stretched with its aspect kept: the frame the engine captures
// before its swap shows the clear colour between black bars, and the line a
// Line2D draws on the canvas.
TEST_F(TanduExecutableTest, AStretched2DProjectDrawsItsCanvasBetweenBlackBars) {
	dir.write("project/project.tandu",
			"config_version=4\n\n[application]\n\nconfig/name=\"Stretch\"\nrun/main_scene=\"res://main.tscn\"\n\n"
			"[display]\n\nwindow/size/width=100\nwindow/size/height=100\nwindow/stretch/mode=\"2d\"\nwindow/stretch/aspect=\"keep\"\nwindow/handheld/orientation=\"portrait\"\n\n"
			"[rendering]\n\nenvironment/default_clear_color=Color( 0.2, 0.4, 0.6, 1 )\n");
	dir.write("project/main.tscn",
			"[tu_scene format=2]\n\n[node name=\"Main\" type=\"Node2D\"]\n\n"
			"[node name=\"Line\" type=\"Line2D\" parent=\".\"]\n"
			"points = PoolVector2Array( 10, 20, 90, 20, 50, 90 )\nwidth = 8.0\ndefault_color = Color( 1, 0.8, 0.2, 1 )\n");
	const std::string frame = dir.file("frame.png");
	std::vector<std::string> environment = env();
	environment.push_back("TANDU_CAPTURE_FRAME=" + frame);
	RunResult result = run(TANDU_EXECUTABLE, { "--path", project_dir, "-q" }, dir.path(), environment);
	ASSERT_EQ(result.status, 0) << result.out << result.err;

	tandu_test::Pixels pixels;
	ASSERT_TRUE(tandu_test::read_png_file(frame, pixels)) << result.err;
	EXPECT_TRUE(tandu_test::matches_golden("executable", "stretch_2d_keep", pixels));
	// The window is wider than the project: bars left and right.
	const uint8_t *bar = pixels.at(4, pixels.height / 2);
	EXPECT_EQ(bar[0] + bar[1] + bar[2], 0);
	const uint8_t *clear = pixels.at(pixels.width / 2, pixels.height - 4);
	EXPECT_NEAR(clear[0], 51, 2);
	EXPECT_NEAR(clear[1], 102, 2);
	EXPECT_NEAR(clear[2], 153, 2);
}


// A display setting of the wrong kind is taken at its default everywhere
// start-up reads it: the frame is the one the project draws without that
// setting (and not black).
TEST_F(TanduExecutableTest, AWrongTypedDisplaySettingDrawsWhatItsDefaultDraws) {
	struct Case {
		const char *setting;
		const char *wrong;
	};
	const Case cases[] = {
		{ "window/size/width", "\"wide\"" },
		{ "window/size/height", "\"tall\"" },
		{ "window/size/test_width", "\"wide\"" },
		{ "window/stretch/mode", "1" },
		{ "window/stretch/aspect", "true" },
		{ "window/stretch/shrink", "\"big\"" },
	};
	// A small 2D project stretched with its aspect kept; a test size whose
	// width is the one read as a number.
	const std::vector<std::pair<std::string, std::string>> display = {
		{ "window/size/width", "160" },
		{ "window/size/height", "120" },
		{ "window/size/test_width", "200" },
		{ "window/size/test_height", "100" },
		{ "window/stretch/mode", "\"2d\"" },
		{ "window/stretch/aspect", "\"keep\"" },
		{ "window/stretch/shrink", "2.0" },
	};
	dir.write("project/main.tscn",
			"[tu_scene format=2]\n\n[node name=\"Main\" type=\"Node2D\"]\n\n"
			"[node name=\"Line\" type=\"Line2D\" parent=\".\"]\n"
			"points = PoolVector2Array( 10, 20, 90, 20, 50, 90 )\nwidth = 8.0\ndefault_color = Color( 1, 0.8, 0.2, 1 )\n");
	// The frame of the project whose p_setting is p_value, or left out when
	// p_value is null.
	auto frame_with = [&](const std::string &p_setting, const char *p_value, tandu_test::Pixels &r_pixels) {
		std::string text = "config_version=4\n\n[application]\n\nconfig/name=\"Stretch\"\nrun/main_scene=\"res://main.tscn\"\n\n[display]\n\n";
		for (const auto &line : display) {
			if (line.first != p_setting) {
				text += line.first + "=" + line.second + "\n";
			} else if (p_value) {
				text += line.first + "=" + p_value + "\n";
			}
		}
		text += "\n[rendering]\n\nenvironment/default_clear_color=Color( 0.2, 0.4, 0.6, 1 )\n";
		dir.write("project/project.tandu", text);
		const std::string frame = dir.file("frame.png");
		unlink(frame.c_str());
		std::vector<std::string> environment = env();
		environment.push_back("TANDU_CAPTURE_FRAME=" + frame);
		RunResult result = run(TANDU_EXECUTABLE, { "--path", project_dir, "-q" }, dir.path(), environment);
		EXPECT_EQ(result.status, 0) << result.out << result.err;
		return tandu_test::read_png_file(frame, r_pixels);
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.setting);
		tandu_test::Pixels wrong;
		tandu_test::Pixels by_default;
		ASSERT_TRUE(frame_with(c.setting, c.wrong, wrong));
		ASSERT_TRUE(frame_with(c.setting, nullptr, by_default));
		EXPECT_EQ(wrong.width, by_default.width);
		EXPECT_EQ(wrong.height, by_default.height);
		EXPECT_TRUE(wrong.rgba == by_default.rgba);
		// The clear colour shows: the root viewport has a size.
		size_t cleared = 0;
		for (size_t i = 0; i + 3 < wrong.rgba.size(); i += 4) {
			cleared += std::abs(wrong.rgba[i + 2] - 153) <= 2 ? 1 : 0;
		}
		EXPECT_GT(cleared, size_t(wrong.width) * wrong.height / 20);
	}
}


// Three colour rectangles in a row inside a margin container over the whole
// 320 x 60 project: the row is 300 wide with a separation of 4, the first
// keeps its 50, the other two expand by ratios 1 and 2 (cells at x 0, 54 and
// 138, widths 50, 80 and 162, the last reaching the row's end). The project
// is stretched with its aspect kept into whatever window the driver gives;
// the frame shows the cells there, and a click fed at the second reaches its
// script's _gui_input.
TEST_F(TanduExecutableTest, ARowOfColourRectanglesIsLaidOutAndTakesAClick) {
	dir.write("project/project.tandu",
			"config_version=4\n\n[application]\n\nconfig/name=\"Row\"\nrun/main_scene=\"res://main.tscn\"\n\n"
			"[display]\n\nwindow/size/width=320\nwindow/size/height=60\nwindow/stretch/mode=\"2d\"\nwindow/stretch/aspect=\"keep\"\nwindow/handheld/orientation=\"portrait\"\n\n"
			"[rendering]\n\nenvironment/default_clear_color=Color( 0, 0, 0, 1 )\n");
	dir.write("project/main.tu",
			"extends MarginContainer\n"
			"var clicked = false\n"
			"func _ready():\n"
			"\tset_process(true)\n"
			"func _process(delta):\n"
			"\tif clicked:\n"
			"\t\treturn\n"
			"\tclicked = true\n"
			"\tfor n in [\"A\", \"B\", \"C\"]:\n"
			"\t\tvar c = get_node(\"Row/\" + n)\n"
			"\t\tprint(n, \" \", c.rect_position, \" \", c.rect_size)\n"
			// The click comes in window pixels: the project's point scaled
			// and moved past the bars.
			"\tvar window = OS.get_window_size()\n"
			"\tvar scale = min(window.x / 320.0, window.y / 60.0)\n"
			"\tvar click = InputEventMouseButton.new()\n"
			"\tclick.set_button_index(1)\n"
			"\tclick.set_pressed(true)\n"
			"\tclick.set_position((window - Vector2(320, 60) * scale) / 2 + Vector2(100, 30) * scale)\n"
			"\tget_tree().input_event(click)\n");
	dir.write("project/cell.tu",
			"extends ColorRect\n"
			"func _gui_input(ev):\n"
			"\tif ev is InputEventMouseButton and ev.is_pressed():\n"
			"\t\tprint(\"gui \", get_name(), \" at \", ev.get_position().round())\n");
	dir.write("project/main.tscn",
			"[tu_scene load_steps=3 format=2]\n\n"
			"[ext_resource path=\"res://main.tu\" type=\"Script\" id=1]\n"
			"[ext_resource path=\"res://cell.tu\" type=\"Script\" id=2]\n\n"
			"[node name=\"Margin\" type=\"MarginContainer\"]\n"
			"anchor_right = 1.0\nanchor_bottom = 1.0\n"
			"custom_constants/margin_left = 10\ncustom_constants/margin_top = 10\n"
			"custom_constants/margin_right = 10\ncustom_constants/margin_bottom = 10\n"
			"script = ExtResource( 1 )\n\n"
			"[node name=\"Row\" type=\"HBoxContainer\" parent=\".\"]\n"
			"custom_constants/separation = 4\n\n"
			"[node name=\"A\" type=\"ColorRect\" parent=\"Row\"]\n"
			"rect_min_size = Vector2( 50, 0 )\ncolor = Color( 1, 0, 0, 1 )\nscript = ExtResource( 2 )\n\n"
			"[node name=\"B\" type=\"ColorRect\" parent=\"Row\"]\n"
			"rect_min_size = Vector2( 60, 0 )\nsize_flags_horizontal = 3\ncolor = Color( 0, 1, 0, 1 )\nscript = ExtResource( 2 )\n\n"
			"[node name=\"C\" type=\"ColorRect\" parent=\"Row\"]\n"
			"rect_min_size = Vector2( 70, 0 )\nsize_flags_horizontal = 3\nsize_flags_stretch_ratio = 2.0\ncolor = Color( 0, 0, 1, 1 )\nscript = ExtResource( 2 )\n");
	const std::string frame = dir.file("frame.png");
	std::vector<std::string> environment = env();
	environment.push_back("TANDU_CAPTURE_FRAME=" + frame);
	RunResult result = run(TANDU_EXECUTABLE, { "--path", project_dir, "-q" }, dir.path(), environment);
	ASSERT_EQ(result.status, 0) << result.out << result.err;
	EXPECT_EQ(result.err.find("ERROR"), std::string::npos) << result.err;
	EXPECT_NE(result.out.find("A (0, 0) (50, 40)\nB (54, 0) (80, 40)\nC (138, 0) (162, 40)\ngui B at (36, 20)\n"), std::string::npos) << result.out << result.err;

	tandu_test::Pixels pixels;
	ASSERT_TRUE(tandu_test::read_png_file(frame, pixels)) << result.err;
	// The project's points in the window: scaled to fit and centred.
	const float scale = MIN(pixels.width / 320.0f, pixels.height / 60.0f);
	const float ox = (pixels.width - 320 * scale) / 2;
	const float oy = (pixels.height - 60 * scale) / 2;
	struct Spot {
		float x, y;
		int r, g, b;
	};
	// Cell middles, the two gaps, the margins around the row (at x 10).
	const Spot spots[] = {
		{ 35, 30, 255, 0, 0 }, { 12, 30, 255, 0, 0 }, { 58, 30, 255, 0, 0 }, { 62, 30, 0, 0, 0 },
		{ 66, 30, 0, 255, 0 }, { 104, 30, 0, 255, 0 }, { 142, 30, 0, 255, 0 }, { 146, 30, 0, 0, 0 },
		{ 150, 30, 0, 0, 255 }, { 229, 30, 0, 0, 255 }, { 308, 30, 0, 0, 255 }, { 315, 30, 0, 0, 0 },
		{ 5, 30, 0, 0, 0 }, { 100, 5, 0, 0, 0 }, { 100, 12, 0, 255, 0 }, { 100, 55, 0, 0, 0 },
	};
	for (const Spot &s : spots) {
		const uint8_t *p = pixels.at(int(ox + s.x * scale), int(oy + s.y * scale));
		EXPECT_EQ((std::vector<int>{ p[0], p[1], p[2] }), (std::vector<int>{ s.r, s.g, s.b })) << "at (" << s.x << ", " << s.y << ")";
	}
}

} // namespace

namespace {

// Colour rectangles placed by anchors and margins in a panel, one in a
// centre container, one half transparent: the frame holds exactly their
// colours where the layout puts them, and a click fed at one reaches its
// script's _gui_input.
TEST_F(TanduExecutableTest, ColorRectsDrawExactlyWhereTheLayoutPutsThemAndTakeClicks) {
	dir.write("project/project.tandu",
			"config_version=4\n\n[application]\n\nconfig/name=\"Rects\"\nrun/main_scene=\"res://main.tscn\"\n\n"
			"[rendering]\n\nenvironment/default_clear_color=Color( 0, 0, 0, 1 )\n");
	dir.write("project/main.tu",
			"extends Control\n"
			"var frames = 0\n"
			"func _process(delta):\n"
			"\tframes += 1\n"
			"\tif frames == 2:\n"
			"\t\tvar click = InputEventMouseButton.new()\n"
			"\t\tclick.set_button_index(1)\n"
			"\t\tclick.set_pressed(true)\n"
			"\t\tclick.set_position(Vector2(30, 20))\n"
			"\t\tget_tree().input_event(click)\n"
			"\tif frames == 3:\n"
			"\t\tvar img = get_viewport().get_texture().get_data()\n"
			"\t\timg.flip_y()\n"
			"\t\timg.get_rect(Rect2(0, 0, 200, 120)).save_png(\"user://frame.png\")\n"
			"\t\tget_tree().quit()\n");
	dir.write("project/red.tu",
			"extends ColorRect\n"
			"func _gui_input(ev):\n"
			"\tif ev is InputEventMouseButton:\n"
			"\t\tprint(\"red clicked\")\n");
	dir.write("project/main.tscn",
			"[tu_scene load_steps=3 format=2]\n\n"
			"[ext_resource path=\"res://main.tu\" type=\"Script\" id=1]\n"
			"[ext_resource path=\"res://red.tu\" type=\"Script\" id=2]\n\n"
			"[node name=\"Main\" type=\"Control\"]\n"
			"anchor_right = 1.0\nanchor_bottom = 1.0\nmouse_filter = 2\nscript = ExtResource( 1 )\n\n"
			"[node name=\"Panel\" type=\"Control\" parent=\".\"]\n"
			"margin_right = 200.0\nmargin_bottom = 120.0\nmouse_filter = 2\n\n"
			"[node name=\"Red\" type=\"ColorRect\" parent=\"Panel\"]\n"
			"margin_left = 10.0\nmargin_top = 10.0\nmargin_right = 60.0\nmargin_bottom = 40.0\n"
			"color = Color( 1, 0, 0, 1 )\nscript = ExtResource( 2 )\n\n"
			"[node name=\"Green\" type=\"ColorRect\" parent=\"Panel\"]\n"
			"anchor_left = 1.0\nanchor_top = 1.0\nanchor_right = 1.0\nanchor_bottom = 1.0\n"
			"margin_left = -50.0\nmargin_top = -30.0\nmargin_right = -10.0\nmargin_bottom = -10.0\n"
			"color = Color( 0, 1, 0, 1 )\n\n"
			"[node name=\"Center\" type=\"CenterContainer\" parent=\"Panel\"]\n"
			"anchor_right = 1.0\nanchor_bottom = 1.0\nmouse_filter = 2\n\n"
			"[node name=\"Blue\" type=\"ColorRect\" parent=\"Panel/Center\"]\n"
			"rect_min_size = Vector2( 40, 30 )\ncolor = Color( 0, 0, 1, 1 )\n\n"
			"[node name=\"Veil\" type=\"ColorRect\" parent=\"Panel\"]\n"
			"margin_left = 100.0\nmargin_top = 50.0\nmargin_right = 140.0\nmargin_bottom = 80.0\n"
			"color = Color( 1, 1, 1, 0.5 )\n");

	RunResult result = tandu({ "--path", project_dir });
	ASSERT_EQ(result.status, 0) << result.out << result.err;
	// The containers have sorted by the second frame; the click (mapped from
	// the window to the viewport) lands inside Red only.
	EXPECT_NE(result.out.find("red clicked"), std::string::npos) << result.out << result.err;

	const std::string frame = data_home + "/tandu/app_userdata/Rects/frame.png";
	const std::string pixels = command_output("convert '" + frame + "' -depth 8 rgba:-");
	ASSERT_EQ(pixels.size(), 200u * 120 * 4) << result.err;
	struct Fill {
		Rect2 rect;
		int rgb[3];
	};
	// In drawing order; the veil is checked apart.
	const Fill fills[] = {
		{ Rect2(10, 10, 50, 30), { 255, 0, 0 } },
		{ Rect2(150, 90, 40, 20), { 0, 255, 0 } },
		{ Rect2(80, 45, 40, 30), { 0, 0, 255 } },
	};
	const Rect2 veil(100, 50, 40, 30);
	int wrong = 0;
	for (int y = 0; y < 120; y++) {
		for (int x = 0; x < 200; x++) {
			const uint8_t *p = (const uint8_t *)pixels.data() + (y * 200 + x) * 4;
			const Point2 centre(x + 0.5, y + 0.5);
			int expected[3] = { 0, 0, 0 };
			for (const Fill &f : fills) {
				if (f.rect.has_point(centre)) {
					std::copy(f.rgb, f.rgb + 3, expected);
				}
			}
			if (veil.has_point(centre)) {
				// Half white over what is below: one step of rounding either way.
				for (int i = 0; i < 3; i++) {
					const int blended = (expected[i] + 255) / 2;
					wrong += std::abs(p[i] - blended) > 1;
				}
				continue;
			}
			wrong += p[0] != expected[0] || p[1] != expected[1] || p[2] != expected[2];
		}
	}
	EXPECT_EQ(wrong, 0);
}

} // namespace

namespace {

// Three colour rectangles in a row inside a full-rect margin container, the
// second and third expanding by ratios 1 and 2, run for one frame: the row is
// 300 wide (a 320 x 240 frame less margins of 10) and the captured frame
// shows the cells exactly where the box arithmetic puts them (x 0, 54, 138,
// widths 50, 80, 162, offset by the margin); a click fed over the third, once
// the containers have sorted, reaches its script.
TEST_F(TanduExecutableTest, ColorRectsInARowInsideAMarginContainerFillTheirCells) {
	dir.write("project/project.tandu",
			"config_version=4\n"
			"\n"
			"[application]\n"
			"\n"
			"config/name=\"Boxes\"\n"
			"run/main_scene=\"res://main.tscn\"\n"
			"\n"
			"[rendering]\n"
			"\n"
			"environment/default_clear_color=Color( 0, 0, 0, 1 )\n");
	dir.write("project/main.tu",
			"extends Control\n"
			"func _ready():\n"
			"\tcall_deferred(\"_click\")\n"
			"func _click():\n"
			"\tvar click = InputEventMouseButton.new()\n"
			"\tclick.set_button_index(1)\n"
			"\tclick.set_pressed(true)\n"
			"\tclick.set_position(Vector2(220, 120) * OS.get_window_size() / get_viewport().get_size())\n"
			"\tget_tree().input_event(click)\n");
	dir.write("project/cell.tu",
			"extends ColorRect\n"
			"func _gui_input(ev):\n"
			"\tif ev is InputEventMouseButton:\n"
			"\t\tvar f = File.new()\n"
			"\t\tf.open(\"user://clicked.txt\", File.WRITE)\n"
			"\t\tf.store_string(name)\n"
			"\t\tf.close()\n");
	dir.write("project/main.tscn",
			"[tu_scene load_steps=3 format=2]\n"
			"\n"
			"[ext_resource path=\"res://main.tu\" type=\"Script\" id=1]\n"
			"[ext_resource path=\"res://cell.tu\" type=\"Script\" id=2]\n"
			"\n"
			"[node name=\"Main\" type=\"Control\"]\n"
			"margin_right = 320.0\n"
			"margin_bottom = 240.0\n"
			"mouse_filter = 2\n"
			"script = ExtResource( 1 )\n"
			"\n"
			"[node name=\"Margins\" type=\"MarginContainer\" parent=\".\"]\n"
			"anchor_right = 1.0\n"
			"anchor_bottom = 1.0\n"
			"custom_constants/margin_left = 10\n"
			"custom_constants/margin_top = 10\n"
			"custom_constants/margin_right = 10\n"
			"custom_constants/margin_bottom = 10\n"
			"\n"
			"[node name=\"Row\" type=\"HBoxContainer\" parent=\"Margins\"]\n"
			"custom_constants/separation = 4\n"
			"\n"
			"[node name=\"First\" type=\"ColorRect\" parent=\"Margins/Row\"]\n"
			"rect_min_size = Vector2( 50, 0 )\n"
			"color = Color( 1, 0, 0, 1 )\n"
			"script = ExtResource( 2 )\n"
			"\n"
			"[node name=\"Second\" type=\"ColorRect\" parent=\"Margins/Row\"]\n"
			"rect_min_size = Vector2( 60, 0 )\n"
			"size_flags_horizontal = 3\n"
			"color = Color( 0, 1, 0, 1 )\n"
			"script = ExtResource( 2 )\n"
			"\n"
			"[node name=\"Third\" type=\"ColorRect\" parent=\"Margins/Row\"]\n"
			"rect_min_size = Vector2( 70, 0 )\n"
			"size_flags_horizontal = 3\n"
			"size_flags_stretch_ratio = 2.0\n"
			"color = Color( 0, 0, 1, 1 )\n"
			"script = ExtResource( 2 )\n");

	const std::string frame = dir.file("frame.png");
	std::vector<std::string> environment = env();
	environment.push_back("TANDU_CAPTURE_FRAME=" + frame);
	RunResult result = run(TANDU_EXECUTABLE, { "--path", project_dir, "-q" }, dir.path(), environment);
	ASSERT_EQ(result.status, 0) << result.out << result.err;
	// Quiet about prints or not, the cell that took the click writes its name.
	EXPECT_EQ(read_file(data_home + "/tandu/app_userdata/Boxes/clicked.txt"), "Third");

	// The window is landscape and the project portrait: the frame shows the
	// viewport turned a quarter, at one pixel per pixel.
	const std::string size = command_output("identify -format '%w %h' '" + frame + "'");
	int width = 0, height = 0;
	ASSERT_EQ(sscanf(size.c_str(), "%d %d", &width, &height), 2) << size << result.err;
	const std::string turn = width > height ? " -rotate -90 +repage" : "";
	const std::string pixels = command_output("convert '" + frame + "'" + turn + " -crop 320x240+0+0 +repage -depth 8 rgba:-");
	ASSERT_EQ(pixels.size(), 320u * 240 * 4);
	struct Cell {
		int x, width;
		int rgb[3];
	};
	const Cell cells[] = {
		{ 10 + 0, 50, { 255, 0, 0 } },
		{ 10 + 54, 80, { 0, 255, 0 } },
		{ 10 + 138, 162, { 0, 0, 255 } },
	};
	int wrong = 0;
	for (int y = 0; y < 240; y++) {
		for (int x = 0; x < 320; x++) {
			const uint8_t *p = (const uint8_t *)pixels.data() + (y * 320 + x) * 4;
			int expected[3] = { 0, 0, 0 };
			for (const Cell &c : cells) {
				if (x >= c.x && x < c.x + c.width && y >= 10 && y < 230) {
					std::copy(c.rgb, c.rgb + 3, expected);
				}
			}
			wrong += p[0] != expected[0] || p[1] != expected[1] || p[2] != expected[2];
		}
	}
	EXPECT_EQ(wrong, 0);
}


// A project without a theme of its own: a panel, a label and a separator
// drawn with the default theme, and a line in the label's font and colour
// (drawn by the scene's script). The third frame, read back, matches its
// golden at scale 1 and, with "gui/theme/use_hidpi", at scale 2; a custom
// theme whose label colour is red turns the line red; a custom font that is
// missing is reported and the built-in font draws the same frame.
TEST_F(TanduExecutableTest, AProjectWithoutAThemeDrawsWithTheDefaultTheme) {
	dir.write("project/main.tscn",
			"[tu_scene load_steps=2 format=2]\n"
			"\n"
			"[ext_resource path=\"res://main.tu\" type=\"Script\" id=1]\n"
			"\n"
			"[node name=\"Main\" type=\"Control\"]\n"
			"margin_right = 160.0\n"
			"margin_bottom = 120.0\n"
			"script = ExtResource( 1 )\n"
			"\n"
			"[node name=\"Panel\" type=\"Panel\" parent=\".\"]\n"
			"margin_left = 4.0\n"
			"margin_top = 4.0\n"
			"margin_right = 76.0\n"
			"margin_bottom = 44.0\n"
			"\n"
			"[node name=\"Label\" type=\"Label\" parent=\".\"]\n"
			"margin_left = 84.0\n"
			"margin_top = 4.0\n"
			"margin_right = 150.0\n"
			"margin_bottom = 30.0\n"
			"text = \"Hello\"\n"
			"\n"
			"[node name=\"HSeparator\" type=\"HSeparator\" parent=\".\"]\n"
			"margin_left = 4.0\n"
			"margin_top = 50.0\n"
			"margin_right = 150.0\n"
			"margin_bottom = 58.0\n");
	dir.write("project/main.tu",
			"extends Control\n"
			"var frames = 0\n"
			"func _draw():\n"
			"\tvar font = get_font(\"font\", \"Label\")\n"
			"\tdraw_string(font, Vector2(4, 64 + font.get_ascent()), \"Hello\", get_color(\"font_color\", \"Label\"))\n"
			"func _process(delta):\n"
			"\tframes += 1\n"
			"\tif frames == 3:\n"
			"\t\tvar img = get_viewport().get_texture().get_data()\n"
			"\t\timg.flip_y()\n"
			"\t\timg.get_rect(Rect2(0, 0, 160, 120)).save_png(\"user://frame.png\")\n"
			"\t\tget_tree().quit()\n");
	// A custom theme replaces the default one: what it lacks draws with the
	// fallback style box, so the Label gets an empty one of its own.
	dir.write("project/red.tres",
			"[tu_resource type=\"Theme\" load_steps=2 format=2]\n"
			"\n"
			"[sub_resource type=\"StyleBoxEmpty\" id=1]\n"
			"\n"
			"[resource]\n"
			"Label/colors/font_color = Color( 1, 0, 0, 1 )\n"
			"Label/styles/normal = SubResource( 1 )\n");
	const std::string head = "config_version=4\n\n[application]\n\nconfig/name=\"Themed\"\nrun/main_scene=\"res://main.tscn\"\n\n[gui]\n\n";
	const std::string frame = data_home + "/tandu/app_userdata/Themed/frame.png";

	struct Case {
		const char *settings;
		const char *golden; // or none: the line is red
		const char *report;
	};
	const Case cases[] = {
		{ "", "default_theme_project", nullptr },
		{ "theme/use_hidpi=true\n", "default_theme_project_hidpi", nullptr },
		{ "theme/custom=\"res://red.tres\"\n", nullptr, nullptr },
		{ "theme/custom_font=\"res://missing.font\"\n", "default_theme_project", "Error loading custom font 'res://missing.font'" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.settings);
		dir.write("project/project.tandu", head + c.settings);
		unlink(frame.c_str());
		RunResult result = tandu({ "--path", project_dir });
		ASSERT_FALSE(result.timed_out);
		EXPECT_EQ(result.status, 0) << result.out << result.err;
		if (c.report) {
			EXPECT_NE(result.err.find(c.report), std::string::npos) << result.err;
		} else {
			EXPECT_EQ(result.err.find("ERROR"), std::string::npos) << result.err;
		}
		tandu_test::Pixels pixels;
		ASSERT_TRUE(tandu_test::read_png_file(frame, pixels)) << result.err;
		ASSERT_EQ(pixels.width, 160);
		ASSERT_EQ(pixels.height, 120);
		if (c.golden) {
			EXPECT_TRUE(tandu_test::matches_golden("executable", c.golden, pixels));
			continue;
		}
		// The Label's text and the script's line are red, none of their
		// pixels white.
		const Rect2i regions[] = { Rect2i(84, 4, 66, 26), Rect2i(4, 64, 56, 26) };
		for (const Rect2i &region : regions) {
			SCOPED_TRACE(region.position.x);
			int red = 0, white = 0;
			for (int y = region.position.y; y < region.position.y + region.size.y; y++) {
				for (int x = region.position.x; x < region.position.x + region.size.x; x++) {
					const uint8_t *p = pixels.at(x, y);
					red += p[0] > 128 && p[1] < 40 && p[2] < 40;
					white += p[0] > 128 && p[1] > 128 && p[2] > 128;
				}
			}
			EXPECT_GT(red, 20);
			EXPECT_EQ(white, 0);
		}
	}
}

} // namespace
