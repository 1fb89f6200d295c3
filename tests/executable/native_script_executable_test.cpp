// A game whose main scene's node carries a native script: the library is
// built from C here, its _ready reaches back into the engine through the C
// tables, and its line is printed; the game exits cleanly.

#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace native_script_executable_test {

TEST(NativeScriptExecutableTest, ReadyInCPrintsThroughTheEngine) {
	tandu_test::TempDir dir;
	const std::string project = dir.file("project");
	ASSERT_TRUE(tandu_test::run_command("cp -r '" + tandu_test::data_path("projects/native_script") + "' '" + project + "'"));
	const std::string build = "gcc -shared -fPIC -std=c99 -O1 -Wall -Werror -I'" + tandu_test::data_path("../../modules/redozevi/include") + "' '" + tandu_test::data_path("redozevi/game_library.c") + "' -o '" + project + "/libgame.so'";
	std::string output;
	ASSERT_TRUE(tandu_test::run_command(build + " 2>&1", &output)) << output;

	const std::string command = "cd '" + dir.path() + "' && XDG_DATA_HOME='" + dir.path() + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 60 '" + TANDU_EXECUTABLE + "' --path '" + project + "' -q 2>&1";
	ASSERT_TRUE(tandu_test::run_command(command, &output)) << output;
	EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
	EXPECT_NE(output.find("native ready in Main\n"), std::string::npos) << output;
}

} // namespace native_script_executable_test
