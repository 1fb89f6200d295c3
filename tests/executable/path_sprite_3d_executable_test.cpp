// A project whose camera rides a path follower and looks at an animated 3D
// sprite, quitting from its script after 30 physics frames at a fixed 60
// per second: the sprite shows the frame its animation has reached and the
// captured frame matches its golden picture.

#include "support/gl_test_context.h"
#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace path_sprite_3d_executable_test {

TEST(PathSprite3DExecutableTest, ACameraOnAPathSeesTheAnimatedSpriteFrame) {
	tandu_test::TempDir dir;
	const std::string data_home = dir.file("data");
	mkdir(data_home.c_str(), 0700);
	const std::string frame = dir.file("frame.png");
	const std::string command = "cd '" + dir.path() + "' && XDG_DATA_HOME='" + data_home + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy TANDU_CAPTURE_FRAME='" + frame + "' timeout 60 '" + TANDU_EXECUTABLE + "' --path '" + tandu_test::data_path("projects/path_sprite_3d") + "' --fixed-fps 60 2>&1";
	std::string output;
	ASSERT_TRUE(tandu_test::run_command(command, &output)) << output;
	EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;

	tandu_test::Pixels pixels;
	ASSERT_TRUE(tandu_test::read_png_file(frame, pixels)) << output;
	EXPECT_TRUE(tandu_test::matches_golden("executable", "path_sprite_3d", pixels));
	// Half a second at four frames a second: the second frame, green, in
	// the middle of the view the camera turned to.
	const uint8_t *centre = pixels.at(pixels.width / 2, pixels.height / 2);
	EXPECT_LT(centre[0], 40);
	EXPECT_GT(centre[1], 200);
	EXPECT_LT(centre[2], 40);
}

} // namespace path_sprite_3d_executable_test
