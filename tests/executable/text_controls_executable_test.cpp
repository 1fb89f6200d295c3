// A game of a line field, a text editor and a tree, whose script types,
// presses Enter, double-clicks a word, drag-selects and clicks a row through
// the window's input: the texts and the selected row are printed, and the
// last frame matches its golden picture.

#include "support/gl_test_context.h"
#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

namespace text_controls_executable_test {

TEST(TextControlsExecutableTest, TypingClicksAndDragsReachTheTextControlsThroughTheWindow) {
	tandu_test::TempDir dir;
	const std::string data_home = dir.file("data");
	mkdir(data_home.c_str(), 0700);
	const std::string frame = dir.file("frame.png");
	const std::string command = "cd '" + dir.path() + "' && XDG_DATA_HOME='" + data_home + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy TANDU_CAPTURE_FRAME='" + frame + "' timeout 60 '" + TANDU_EXECUTABLE + "' --path '" + tandu_test::data_path("projects/text_controls") + "' --fixed-fps 60 2>&1";
	std::string output;
	ASSERT_TRUE(tandu_test::run_command(command, &output)) << output;
	EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;

	std::vector<std::string> printed;
	std::istringstream lines(output);
	std::string line;
	const char *prefixes[] = { "entered ", "selected ", "word ", "drag ", "field ", "editor ", "tree " };
	while (std::getline(lines, line)) {
		for (const char *prefix : prefixes) {
			if (line.rfind(prefix, 0) == 0) {
				printed.push_back(line);
			}
		}
	}
	EXPECT_EQ(printed, (std::vector<std::string>{
							   "entered hello",
							   "word two",
							   "drag three",
							   "selected beta",
							   "field hello",
							   "editor one two|three",
							   "tree beta",
					   }))
			<< output;

	tandu_test::Pixels pixels;
	ASSERT_TRUE(tandu_test::read_png_file(frame, pixels)) << output;
	EXPECT_TRUE(tandu_test::matches_golden("executable", "text_controls", pixels));
}

} // namespace text_controls_executable_test
