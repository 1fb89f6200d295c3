// Game code that a server runs inside its own work calls the server and
// waits for a thread that calls the server too, in every thread model and on
// both 3D physics servers. The game's rows come from the engine's lists:
// every signal of every server (emitted in the draw) and every receiver
// callback a server takes (the frame-drawn callback, the area monitors, the
// force integration of 2D and 3D bodies). Each row must end with its wait
// answered; a row whose wait is refused, that never runs, or that hangs the
// game fails by its name.

#include "support/child_process.h"
#include "support/script_game.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace game_code_executable_test {

// A game whose row hangs is killed after this long; the whole game ends in
// a few seconds on the sanitizer builds.
const int GAME_CODE_TIMEOUT_SEC = 120;

struct GameSettings {
	const char *name;
	// Appended to the project's settings.
	const char *settings;
};

const GameSettings THREAD_MODELS[] = {
	{ "servers on the main thread", "" },
	{ "rendering and 2D physics on threads of their own", "\n[rendering]\n\nthreads/thread_model=2\n\n[physics]\n\n2d/thread_model=2\n" },
};

const GameSettings PHYSICS_ENGINES[] = {
	{ "Bullet", "" },
	{ "built-in", "\n[physics]\n\n3d/physics_engine=\"TanduPhysics\"\n" },
};

// The rows the game armed, by name, in order.
std::vector<std::string> armed_rows(const std::string &p_out) {
	std::vector<std::string> rows;
	std::istringstream lines(p_out);
	const std::string prefix = "row ";
	const std::string suffix = ": armed";
	for (std::string line; std::getline(lines, line);) {
		if (line.compare(0, prefix.size(), prefix) == 0 && line.size() > prefix.size() + suffix.size() && line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0) {
			rows.push_back(line.substr(prefix.size(), line.size() - prefix.size() - suffix.size()));
		}
	}
	return rows;
}

TEST(GameCodeExecutableTest, GameCodeInAServersWorkWaitsForAThreadCallingTheServer) {
	for (const GameSettings &models : THREAD_MODELS) {
		for (const GameSettings &engine : PHYSICS_ENGINES) {
			SCOPED_TRACE(std::string(models.name) + ", 3D physics " + engine.name);
			const std::string script = tandu_test::read_file(tandu_test::data_path("scripts/games/game_code_in_server_work.tu"));
			ASSERT_FALSE(script.empty());
			const tandu_test::ChildRun run = tandu_test::run_script_game("Game code in server work", script, {}, GAME_CODE_TIMEOUT_SEC, std::string(models.settings) + engine.settings);
			const std::string err = tandu_test::without_colour_codes(run.err);
			const std::vector<std::string> rows = armed_rows(run.out);
			// The servers' seven signals and seven callbacks when this was
			// written; the game lists them itself.
			EXPECT_GE(rows.size(), 14u) << run.out;
			for (const std::string &row : rows) {
				EXPECT_TRUE(tandu_test::has_line(run.out, "row " + row + ": done")) << "row " << row << " did not end with its wait answered\n"
																				   << run.out << err;
			}
			EXPECT_FALSE(run.timed_out) << "the game hung in row " << (rows.empty() ? std::string("(none)") : rows.back());
			EXPECT_EQ(run.status, 0) << run.out << err;
			EXPECT_TRUE(tandu_test::has_line(run.out, "rows ended: " + std::to_string(rows.size()))) << run.out;
			EXPECT_EQ(err.find("ERROR"), std::string::npos) << err;
			EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
		}
	}
}

} // namespace game_code_executable_test
