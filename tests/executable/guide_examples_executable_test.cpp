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
};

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
