// A project of stored meshes: a pyramid array mesh (in the older stored
// layout, encoded on loading), a sphere mesh and a multimesh row of six
// cubes with stored transforms and colours under a directional light, and a
// floor fan its script builds with the surface tool. The captured frame
// matches its golden picture.

#include "support/gl_test_context.h"
#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace meshes_3d_executable_test {

TEST(Meshes3DExecutableTest, StoredMeshesAndAToolMadeFloorDrawTheScene) {
	tandu_test::TempDir dir;
	const std::string data_home = dir.file("data");
	mkdir(data_home.c_str(), 0700);
	const std::string frame = dir.file("frame.png");
	const std::string command = "cd '" + dir.path() + "' && XDG_DATA_HOME='" + data_home + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy TANDU_CAPTURE_FRAME='" + frame + "' timeout 60 '" + TANDU_EXECUTABLE + "' --path '" + tandu_test::data_path("projects/meshes_3d") + "' -q 2>&1";
	std::string output;
	ASSERT_TRUE(tandu_test::run_command(command, &output)) << output;
	EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;

	tandu_test::Pixels pixels;
	ASSERT_TRUE(tandu_test::read_png_file(frame, pixels)) << output;
	EXPECT_TRUE(tandu_test::matches_golden("executable", "meshes_3d", pixels));
	// The lit pyramid and sphere stand out from the background.
	const uint8_t *background = pixels.at(pixels.width / 10, pixels.height / 10);
	const uint8_t *pyramid = pixels.at(pixels.width * 31 / 100, pixels.height * 45 / 100);
	const uint8_t *sphere = pixels.at(pixels.width * 68 / 100, pixels.height * 45 / 100);
	EXPECT_GT(pyramid[1], background[1] + 60);
	EXPECT_GT(sphere[1], background[1] + 60);
}

} // namespace meshes_3d_executable_test
