// A game whose main scene calls two visual scripts from its _ready: one sums
// 1..100 in a while loop into a member and returns the sum, the other calls
// itself without end. The first prints 5050, the second ends with the
// call-depth error instead of crashing; a third suspends itself and goes on
// when the game's script resumes it; and the process exits 0.

#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace visual_script_executable_test {

TEST(VisualScriptExecutableTest, SumPrintsAndEndlessRecursionStopsAtTheDepthLimit) {
	tandu_test::TempDir dir;
	const std::string command = "cd '" + dir.path() + "' && XDG_DATA_HOME='" + dir.path() + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 60 '" + TANDU_EXECUTABLE + "' --path '" + tandu_test::data_path("projects/visual_script_sum") + "' -q 2>&1; echo \"exit $?\"";
	std::string output;
	ASSERT_TRUE(tandu_test::run_command(command, &output)) << output;
	EXPECT_NE(output.find("\n5050\n"), std::string::npos) << output;
	EXPECT_NE(output.find("member 5050"), std::string::npos) << output;
	EXPECT_NE(output.find("Call depth limit reached: more than 1024 nested visual script calls"), std::string::npos) << output;
	EXPECT_NE(output.find("recursion ended"), std::string::npos) << output;
	// A function that yields to its caller goes on when the caller resumes it.
	EXPECT_NE(output.find("suspended True woke False"), std::string::npos) << output;
	EXPECT_NE(output.find("resumed False woke True"), std::string::npos) << output;
	EXPECT_NE(output.find("exit 0"), std::string::npos) << output;
	// One report for the whole unwinding, not one per level.
	size_t first = output.find("Call depth limit reached");
	EXPECT_EQ(output.find("Call depth limit reached", first + 1), std::string::npos) << output;
}

// A visual script that finds a sibling by path, calls its method, adds to
// its property, emits a signal the game's script handles, waits 0.1 s, and
// builds a Vector3 and takes it apart: the handlers print in that order.
TEST(VisualScriptExecutableTest, NodeLibraryReachesNodesSignalsTimersAndValues) {
	tandu_test::TempDir dir;
	const std::string command = "cd '" + dir.path() + "' && XDG_DATA_HOME='" + dir.path() + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 60 '" + TANDU_EXECUTABLE + "' --path '" + tandu_test::data_path("projects/visual_script_nodes") + "' -q 2>&1; echo \"exit $?\"";
	std::string output;
	ASSERT_TRUE(tandu_test::run_command(command, &output)) << output;
	EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
	const size_t pinged = output.find("pinged\n");
	const size_t done = output.find("done 15\n");
	const size_t waiting = output.find("waiting True\n");
	const size_t parts = output.find("parts 1 2 3\n");
	ASSERT_NE(pinged, std::string::npos) << output;
	ASSERT_NE(done, std::string::npos) << output;
	ASSERT_NE(waiting, std::string::npos) << output;
	ASSERT_NE(parts, std::string::npos) << output;
	EXPECT_LT(pinged, done);
	EXPECT_LT(done, waiting);
	EXPECT_LT(waiting, parts);
	EXPECT_NE(output.find("exit 0"), std::string::npos) << output;
}

} // namespace visual_script_executable_test
