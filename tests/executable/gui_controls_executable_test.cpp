// A game of a label, a slider bound to a progress bar and a check button,
// whose script drags the slider's grabber a quarter of its travel and clicks
// the check button through the window's input: the values arrive through
// the signals, and the last frame matches its golden picture.

#include "support/gl_test_context.h"
#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

namespace gui_controls_executable_test {

TEST(GuiControlsExecutableTest, ADragAndAClickReachTheControlsThroughTheWindow) {
	tandu_test::TempDir dir;
	const std::string data_home = dir.file("data");
	mkdir(data_home.c_str(), 0700);
	const std::string frame = dir.file("frame.png");
	const std::string command = "cd '" + dir.path() + "' && XDG_DATA_HOME='" + data_home + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy TANDU_CAPTURE_FRAME='" + frame + "' timeout 60 '" + TANDU_EXECUTABLE + "' --path '" + tandu_test::data_path("projects/gui_controls") + "' --fixed-fps 60 2>&1";
	std::string output;
	ASSERT_TRUE(tandu_test::run_command(command, &output)) << output;
	EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;

	std::vector<std::string> printed;
	std::istringstream lines(output);
	std::string line;
	while (std::getline(lines, line)) {
		if (line.rfind("slider ", 0) == 0 || line.rfind("check ", 0) == 0 || line.rfind("values ", 0) == 0) {
			printed.push_back(line);
		}
	}
	EXPECT_EQ(printed, (std::vector<std::string>{
							   "slider 25",
							   "check True",
							   "values 25 25 True",
					   }))
			<< output;

	tandu_test::Pixels pixels;
	ASSERT_TRUE(tandu_test::read_png_file(frame, pixels)) << output;
	EXPECT_TRUE(tandu_test::matches_golden("executable", "gui_controls", pixels));
}

} // namespace gui_controls_executable_test
