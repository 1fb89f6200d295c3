// A game that builds a visual script of an expression node (a * 2 + sin(b)),
// a wrapi node, an expression node over both and "self", a print node and a
// return node, runs it twice and compares the results with its own: every
// comparison holds, the print node's lines are on the output, and wrapping
// the most negative int into a range of -1 returns 0 instead of trapping.

#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace visual_script_expression_executable_test {

TEST(VisualScriptExpressionExecutableTest, ExpressionAndWrapiNodesAgreeWithTheScriptsOwnResults) {
	tandu_test::TempDir dir;
	const std::string command = "cd '" + dir.path() + "' && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 60 '" + TANDU_EXECUTABLE + "' --path '" + tandu_test::data_path("projects/visual_script_expression") + "' -q 2>&1";
	std::string output;
	ASSERT_TRUE(tandu_test::run_command(command, &output)) << output;
	EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
	EXPECT_EQ(output.find("same False"), std::string::npos) << output;
	const char *const lines[] = {
		"[6.479426, 2, Reference]\n",
		"expression 6.479426 same True\n",
		"wrapi 2 same True\n",
		"self Reference same True\n",
		"[3, 0, Reference]\n",
		"wrapi 0 same True\n",
	};
	size_t from = 0;
	for (const char *line : lines) {
		const size_t at = output.find(line, from);
		ASSERT_NE(at, std::string::npos) << line << " in\n" << output;
		from = at;
	}
}

} // namespace visual_script_expression_executable_test
