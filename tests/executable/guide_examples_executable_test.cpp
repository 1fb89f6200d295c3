// The example projects of docs/first-game.md, run as the guide tells a user:
// copied to a folder of their own, brought in with tools/import-assets when
// they hold pictures or sounds, then started. Each must start clean, so an
// engine change that breaks a step of the guide fails here.

#include "support/child_process.h"
#include "support/pulse_server.h"
#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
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

struct GuideExample {
	const char *folder; // Under docs/examples/.
	bool imports; // Holds pictures or sounds the guide brings in first.
	const char *import_out; // What the import prints.
	const char *ready_line; // What the example's script prints once it runs.
};

class GuideExamplesExecutableTest : public ::testing::TestWithParam<GuideExample> {};

TEST_P(GuideExamplesExecutableTest, TheExampleStartsCleanAfterTheGuidesSteps) {
	const GuideExample &example = GetParam();
	tandu_test::TempDir dir;
	const std::string data_home = dir.file("data");
	const std::string game = dir.file("game");
	mkdir(data_home.c_str(), 0700);
	ASSERT_TRUE(tandu_test::run_command("cp -R '" + GUIDE_SOURCE_DIR + "/docs/examples/" + example.folder + "' '" + game + "'"));

	if (example.imports) {
		const tandu_test::ChildRun imported = tandu_test::run_child_process(GUIDE_SOURCE_DIR + "/tools/import-assets", { game }, dir.path(), { "TANDU_BUILD_DIR=" + GUIDE_BUILD_DIR }, GUIDE_RUN_TIMEOUT_SEC);
		ASSERT_EQ(imported.status, 0) << imported.out << imported.err;
		EXPECT_EQ(imported.out, example.import_out);
		EXPECT_EQ(imported.err, "");
	}

	// A sound server as a user's desktop has, so the run has nothing to
	// report about falling back to silence.
	tandu_test::PulseServer pulse;
	ASSERT_TRUE(pulse.running()) << pulse.error();
	const tandu_test::ChildRun result = tandu_test::run_child_process(TANDU_EXECUTABLE, { "--path", game, "-q" }, dir.path(), { "XDG_DATA_HOME=" + data_home, "SDL_VIDEODRIVER=offscreen" }, GUIDE_RUN_TIMEOUT_SEC);
	ASSERT_FALSE(result.timed_out);
	EXPECT_EQ(result.status, 0) << result.out << result.err;
	EXPECT_NE(result.out.find(example.ready_line), std::string::npos) << result.out << result.err;
	for (const char *report : { "ERROR", "WARNING" }) {
		EXPECT_EQ(result.out.find(report), std::string::npos) << result.out;
		EXPECT_EQ(result.err.find(report), std::string::npos) << result.err;
	}
}

const GuideExample GUIDE_EXAMPLES[] = {
	{ "first-2d", true, "imported res://art/player.png\nimported res://sfx/jump.wav\nimport-assets: 2 imported, 0 up to date, 0 failed\n", "First 2D: the player is at (135, 300)\n" },
	{ "first-3d", false, "", "First 3D: the ball drops from (0, 2, 0)\n" },
	{ "tiles", true, "imported res://art/tiles.png\nimport-assets: 1 imported, 0 up to date, 0 failed\n", "Tiles: 28 walls and 22 floor cells; the cell under (56, 40) is 1\n" },
};

// The guide's "Ship it" steps: the imported game made into a pack and into
// one file with the engine inside, each run from an empty folder with
// nothing of the game folder beside it.
TEST(GuideShippingExecutableTest, ThePackAndTheSingleFileRunTheGameFromAnEmptyFolder) {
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
	const std::string single = dir.file("first-2d");
	const tandu_test::ChildRun packed = tandu_test::run_child_process(GUIDE_SOURCE_DIR + "/tools/make-pack", { game, pack }, dir.path(), build_env, GUIDE_RUN_TIMEOUT_SEC);
	ASSERT_EQ(packed.status, 0) << packed.out << packed.err;
	EXPECT_EQ(packed.out, "make-pack: 9 files into " + pack + "\n");
	const tandu_test::ChildRun made = tandu_test::run_child_process(GUIDE_SOURCE_DIR + "/tools/make-pack", { "--executable", game, single }, dir.path(), build_env, GUIDE_RUN_TIMEOUT_SEC);
	ASSERT_EQ(made.status, 0) << made.out << made.err;
	ASSERT_TRUE(tandu_test::run_command("rm -rf '" + game + "'"));

	tandu_test::PulseServer pulse;
	ASSERT_TRUE(pulse.running()) << pulse.error();
	const std::vector<std::string> run_env = { "XDG_DATA_HOME=" + data_home, "SDL_VIDEODRIVER=offscreen" };
	const struct {
		const char *what;
		std::string program;
		std::vector<std::string> args;
	} runs[] = {
		{ "the pack", TANDU_EXECUTABLE, { "--main-pack", pack, "-q" } },
		{ "the single file", single, { "--main-pack", single, "-q" } },
	};
	for (const auto &run : runs) {
		SCOPED_TRACE(run.what);
		const tandu_test::ChildRun result = tandu_test::run_child_process(run.program, run.args, empty, run_env, GUIDE_RUN_TIMEOUT_SEC);
		ASSERT_FALSE(result.timed_out);
		EXPECT_EQ(result.status, 0) << result.out << result.err;
		EXPECT_NE(result.out.find("First 2D: the player is at (135, 300)\n"), std::string::npos) << result.out << result.err;
		EXPECT_EQ(result.err.find("ERROR"), std::string::npos) << result.err;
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
