// A game of a menu button, a tab container and a rich text label, whose
// script opens the menu by a click, picks an item with the keys, clicks the
// second tab and appends markup on each signal, all through the window's
// input: the signals arrive in order, the text holds what was appended, and
// the last frame matches its golden picture.

#include "support/gl_test_context.h"
#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

namespace gui_rich_menus_executable_test {

TEST(GuiRichMenusExecutableTest, AMenuPickATabClickAndMarkupReachTheControls) {
	tandu_test::TempDir dir;
	const std::string data_home = dir.file("data");
	mkdir(data_home.c_str(), 0700);
	const std::string frame = dir.file("frame.png");
	const std::string command = "cd '" + dir.path() + "' && XDG_DATA_HOME='" + data_home + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy TANDU_CAPTURE_FRAME='" + frame + "' timeout 60 '" + TANDU_EXECUTABLE + "' --path '" + tandu_test::data_path("projects/gui_rich_menus") + "' --fixed-fps 60 2>&1";
	std::string output;
	ASSERT_TRUE(tandu_test::run_command(command, &output)) << output;
	EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;

	std::vector<std::string> printed;
	std::istringstream lines(output);
	std::string line;
	while (std::getline(lines, line)) {
		for (const char *prefix : { "menu ", "tab ", "text ", "popup " }) {
			if (line.rfind(prefix, 0) == 0) {
				printed.push_back(line);
			}
		}
	}
	EXPECT_EQ(printed, (std::vector<std::string>{
							   "menu 20",
							   "tab 1",
							   "text Start menu 20|tab 1",
							   "popup False tab 1",
					   }))
			<< output;

	tandu_test::Pixels pixels;
	ASSERT_TRUE(tandu_test::read_png_file(frame, pixels)) << output;
	EXPECT_TRUE(tandu_test::matches_golden("executable", "gui_rich_menus", pixels));
}

} // namespace gui_rich_menus_executable_test
