// The demo plays as a game: a copy of it is driven through its own input
// actions by a node added first in the scene (so its presses land before the
// hero reads them), and what the hero, a crate and the coin count did is
// printed and checked. A level the hero falls through, a coin that cannot be
// taken or a crate that does not give way fails here.

#include "support/child_process.h"
#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace {

// Every run gets at most this long; a hung program fails its test.
const int DEMO_GAME_RUN_TIMEOUT_SEC = 60;

// Runs right from the start for 1.6 s (past the first coin on the ground and
// into the first crate), then jumps and quits after 3 s; prints where things
// are at the run's end and at the top of the jump.
const char *DEMO_GAME_DRIVER =
		"extends Node\n\n"
		"var t = 0.0\n"
		"var top = 1000.0\n\n"
		"func _physics_process(delta):\n"
		"\tt += delta\n"
		"\tvar hero = get_parent().get_node(\"Hero\")\n"
		"\tif t < 1.6:\n"
		"\t\tInput.action_press(\"move_right\")\n"
		"\telse:\n"
		"\t\tInput.action_release(\"move_right\")\n"
		"\tif t > 2.0 and t < 2.3:\n"
		"\t\tInput.action_press(\"jump\")\n"
		"\telse:\n"
		"\t\tInput.action_release(\"jump\")\n"
		"\tif t > 2.0:\n"
		"\t\ttop = min(top, hero.position.y)\n"
		"\tif t > 3.0:\n"
		"\t\tvar crate = get_parent().get_node(\"Crates/Crate1\")\n"
		"\t\tprint(\"hero %d %d floor %s crate %d %d jump top %d\" % [hero.position.x, hero.position.y, hero.is_on_floor(), crate.position.x, crate.position.y, top])\n"
		"\t\tprint(get_parent().get_node(\"Hud/Bar/Row/Count\").text)\n"
		"\t\tget_tree().quit()\n";

// The rendering thread models a game may choose: frames drawn on the main
// thread, or on a render thread of their own while scripts run (which the
// race checker's build then watches for data shared without a guard).
struct ThreadModel {
	const char *name;
	int value;
};

class DemoGameExecutableTest : public ::testing::TestWithParam<ThreadModel> {};

TEST_P(DemoGameExecutableTest, TheHeroRunsCollectsACoinPushesACrateAndJumps) {
	tandu_test::TempDir dir;
	const std::string data_home = dir.file("data");
	const std::string game = dir.file("game");
	mkdir(data_home.c_str(), 0700);
	ASSERT_TRUE(tandu_test::run_command("cp -R '" TANDU_DEMO_DIR "' '" + game + "'"));
	dir.write("game/driver.tu", DEMO_GAME_DRIVER);
	std::string scene = tandu_test::read_file(game + "/main.tscn");
	const std::string first_ext = "[ext_resource ";
	const std::string first_child = "[node name=\"Backdrop\"";
	const size_t ext_at = scene.find(first_ext);
	ASSERT_NE(ext_at, std::string::npos);
	scene.insert(ext_at, "[ext_resource path=\"res://driver.tu\" type=\"Script\" id=99]\n");
	const size_t child_at = scene.find(first_child);
	ASSERT_NE(child_at, std::string::npos) << "the demo's first child moved: name it here";
	scene.insert(child_at, "[node name=\"Driver\" type=\"Node\" parent=\".\"]\nscript = ExtResource( 99 )\n\n");
	dir.write("game/main.tscn", scene);
	std::string project = tandu_test::read_file(game + "/project.tandu");
	const std::string display = "\n[display]\n";
	const size_t display_at = project.find(display);
	ASSERT_NE(display_at, std::string::npos) << "the demo's settings lost their display section: put the thread model elsewhere";
	project.insert(display_at, "\n[rendering]\n\nthreads/thread_model=" + std::to_string(GetParam().value) + "\n");
	dir.write("game/project.tandu", project);

	const tandu_test::ChildRun result = tandu_test::run_child_process(TANDU_EXECUTABLE, { "--path", game, "--fixed-fps", "60" }, dir.path(),
			{ "XDG_DATA_HOME=" + data_home, "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy" }, DEMO_GAME_RUN_TIMEOUT_SEC);
	ASSERT_FALSE(result.timed_out);
	ASSERT_EQ(result.status, 0) << result.out << result.err;
	EXPECT_EQ(result.err.find("ERROR"), std::string::npos) << result.err;
	EXPECT_NE(result.out.find("Coin 1 of 7\n"), std::string::npos) << result.out;
	EXPECT_NE(result.out.find("Coins: 1 / 7\n"), std::string::npos) << result.out;

	const size_t line_at = result.out.find("hero ");
	ASSERT_NE(line_at, std::string::npos) << result.out;
	int hero_x = 0, hero_y = 0, crate_x = 0, crate_y = 0, top = 0;
	char on_floor[8] = {};
	ASSERT_EQ(std::sscanf(result.out.c_str() + line_at, "hero %d %d floor %7s crate %d %d jump top %d", &hero_x, &hero_y, on_floor, &crate_x, &crate_y, &top), 6) << result.out;
	// The hero starts at (64, 816) on the ground row, whose top is at 832,
	// beside the crate at (368, 816); the lowest platform's top is at 704.
	EXPECT_GT(hero_x, 300);
	EXPECT_NEAR(hero_y, 816, 2);
	EXPECT_STREQ(on_floor, "True");
	EXPECT_GT(crate_x, 390);
	EXPECT_NEAR(crate_y, 816, 2);
	EXPECT_LT(top, 704 - 16);
}

INSTANTIATE_TEST_SUITE_P(ThreadModels, DemoGameExecutableTest,
		::testing::Values(ThreadModel{ "SingleSafe", 1 }, ThreadModel{ "RenderThread", 2 }),
		[](const ::testing::TestParamInfo<ThreadModel> &p_info) { return std::string(p_info.param.name); });

} // namespace
