// A game whose main scene's node carries a native script: the library is
// built from C here, its _ready reaches back into the engine through the C
// tables, and its line is printed; the game exits cleanly.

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

} // namespace native_script_executable_test
