// A game whose main scene autoplays an animation that moves a sprite and
// fades a rectangle, while a tween eases a second sprite, run at a fixed 60
// frames a second until its script quits after 30 frames: the signals arrive
// in order with the values the nodes end at, and the last frame matches its
// golden picture.

#include "support/gl_test_context.h"
#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

namespace animation_executable_test {

TEST(AnimationExecutableTest, AnAnimationAndATweenMoveFadeAndEaseInOrder) {
	tandu_test::TempDir dir;
	const std::string data_home = dir.file("data");
	mkdir(data_home.c_str(), 0700);
	const std::string frame = dir.file("frame.png");
	const std::string command = "cd '" + dir.path() + "' && XDG_DATA_HOME='" + data_home + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy TANDU_CAPTURE_FRAME='" + frame + "' timeout 60 '" + TANDU_EXECUTABLE + "' --path '" + tandu_test::data_path("projects/animation_tween") + "' --fixed-fps 60 2>&1";
	std::string output;
	ASSERT_TRUE(tandu_test::run_command(command, &output)) << output;
	EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;

	// The script's lines, in the order they were printed.
	std::vector<std::string> printed;
	std::istringstream lines(output);
	std::string line;
	while (std::getline(lines, line)) {
		if (line.rfind("animation_", 0) == 0 || line.rfind("tween_", 0) == 0) {
			printed.push_back(line);
		}
	}
	EXPECT_EQ(printed, (std::vector<std::string>{
							   "animation_started move",
							   "tween_started Eased :position",
							   "animation_finished move at (120, 24)",
							   "tween_completed Eased :position at (136, 96)",
							   "tween_all_completed",
					   }))
			<< output;

	tandu_test::Pixels pixels;
	ASSERT_TRUE(tandu_test::read_png_file(frame, pixels)) << output;
	EXPECT_TRUE(tandu_test::matches_golden("executable", "animation_tween", pixels));
	// The moved sprite at its end, the eased one at its end, and the
	// rectangle half faded over the grey clear colour.
	const uint8_t *mover = pixels.at(120, 24);
	EXPECT_EQ(mover[2], 255);
	const uint8_t *eased = pixels.at(136, 96);
	EXPECT_EQ(eased[1], 255);
	const uint8_t *fade = pixels.at(80, 60);
	EXPECT_NEAR(fade[0], (255 + 77) / 2, 3);
	EXPECT_NEAR(fade[1], 77 / 2, 3);
}

} // namespace animation_executable_test
