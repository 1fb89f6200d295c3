// A game whose main scene's node carries a native script: the library is
// built from C here, its _ready reaches back into the engine through the C
// tables, and its line is printed; the game exits cleanly.

#include "support/child_process.h"
#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace native_script_executable_test {

// Copies the project, builds its library from C into it and runs the game
// for one frame; true when the game exits with 0.
bool run_native_project(const tandu_test::TempDir &p_dir, const char *p_project, const char *p_source, const char *p_library, std::string *r_output) {
	const std::string project = p_dir.file("project");
	if (!tandu_test::run_command("cp -r '" + tandu_test::data_path(std::string("projects/") + p_project) + "' '" + project + "'")) {
		return false;
	}
	const std::string build = "gcc -shared -fPIC -std=c99 -O1 -Wall -Werror -I'" + tandu_test::data_path("../../modules/redozevi/include") + "' '" + tandu_test::data_path(std::string("redozevi/") + p_source) + "' -o '" + project + "/" + p_library + "'";
	if (!tandu_test::run_command(build + " 2>&1", r_output)) {
		return false;
	}
	const std::string command = "cd '" + p_dir.path() + "' && XDG_DATA_HOME='" + p_dir.path() + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 60 '" + TANDU_EXECUTABLE + "' --path '" + project + "' -q 2>&1";
	return tandu_test::run_command(command, r_output);
}

TEST(NativeScriptExecutableTest, ReadyInCPrintsThroughTheEngine) {
	tandu_test::TempDir dir;
	std::string output;
	ASSERT_TRUE(run_native_project(dir, "native_script", "game_library.c", "libgame.so", &output)) << output;
	EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
	EXPECT_NE(output.find("native ready in Main\n"), std::string::npos) << output;
}

// The library builds a dictionary of engine values through the C tables and
// hands it to a ROVozazu method of its parent, which prints it as JSON.
TEST(NativeScriptExecutableTest, ValuesBuiltInCReachAScriptIntact) {
	tandu_test::TempDir dir;
	std::string output;
	ASSERT_TRUE(run_native_project(dir, "native_values", "builder_library.c", "libbuilder.so", &output)) << output;
	EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
	EXPECT_NE(output.find("json: {\"bytes\":\"[PoolByteArray]\",\"name\":\"native \xc3\xa9t\xc3\xa9\",\"position\":\"(1, 2.5, -3)\",\"tint\":\"1,0.5,0,1\"}\n"), std::string::npos) << output;
}

// The C tables' index checks, met from a native script in a game: each
// index outside what it indexes is reported with the engine's own index
// text and changes nothing, and a value that is no rectangle side grows
// none without a report.
TEST(NativeScriptExecutableTest, IndexesOutsideTheirValuesAreReportedAsTheEngineReportsThem) {
	tandu_test::TempDir dir;
	std::string output;
	ASSERT_TRUE(run_native_project(dir, "native_index_reports", "index_reports_library.c", "libchecker.so", &output)) << output;
	// The run's lines without colours and without the "At:" line after each
	// report.
	const std::string plain = tandu_test::without_colour_codes(output);
	std::string lines;
	for (size_t start = 0; start < plain.size();) {
		size_t end = plain.find('\n', start);
		end = end == std::string::npos ? plain.size() : end;
		if (plain.compare(start, 7, "   At: ") != 0) {
			lines += plain.substr(start, end - start) + "\n";
		}
		start = end + 1;
	}
	const std::string index_text = "ERROR: set: Condition ' p_index < 0 || p_index >= size() ' is true.\n";
	const std::string corner_text = "ERROR: get_endpoint: Method/Function Failed, returning: Vector3()\n";
	EXPECT_NE(lines.find(index_text + index_text + "bytes [1, 2, 3]\n" + index_text + index_text + "ints [10, 20]\n" +
							  "corner 7 (2, 1, 1)\n" + corner_text + "corner 8 (0, 0, 0)\n" + corner_text + "corner -1 (0, 0, 0)\n" +
							  "operator 6 +\n" + "ERROR: get_operator_name: Index p_op=25 out of size (OP_MAX=25)\n" + "operator 25 \n" +
							  "grown top (0, -3, 4, 5)\n" + "grown 7 (0, 0, 4, 2)\n"),
			std::string::npos)
			<< output;
}

} // namespace native_script_executable_test
