// A game whose camera follows a sprite that runs past the camera's right
// limit, with a light casting an occluder's shadow and sparks flying from a
// fixed seed, run at a fixed 60 frames a second until its script quits after
// 30 frames: the camera ends held by its limits and the last frame matches
// its golden picture.

#include "support/gl_test_context.h"
#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace screen_nodes_2d_executable_test {

TEST(ScreenNodes2DExecutableTest, CameraLightShadowAndParticlesMatchTheirGolden) {
	tandu_test::TempDir dir;
	const std::string data_home = dir.file("data");
	mkdir(data_home.c_str(), 0700);
	const std::string frame = dir.file("frame.png");
	const std::string command = "cd '" + dir.path() + "' && XDG_DATA_HOME='" + data_home + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy TANDU_CAPTURE_FRAME='" + frame + "' timeout 60 '" + TANDU_EXECUTABLE + "' --path '" + tandu_test::data_path("projects/screen_nodes_2d") + "' --fixed-fps 60 2>&1";
	std::string output;
	ASSERT_TRUE(tandu_test::run_command(command, &output)) << output;
	EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
	// The right limit (2048) holds the 1024-wide view at 1024..2048.
	EXPECT_NE(output.find("camera at (1536, 800)"), std::string::npos) << output;

	tandu_test::Pixels pixels;
	ASSERT_TRUE(tandu_test::read_png_file(frame, pixels)) << output;
	EXPECT_TRUE(tandu_test::matches_golden("executable", "screen_nodes_2d", pixels));
}

} // namespace screen_nodes_2d_executable_test
