// A project of the other 3D drawing nodes: a shadowed blue spot light over a
// floor, a column bent by its skeleton's upper bone, a multimesh row of five
// cubes, an immediate sphere and a reflection probe around them. The
// captured frame matches its golden picture.

#include "support/gl_test_context.h"
#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace nodes_3d_more_executable_test {

TEST(Nodes3DMoreExecutableTest, SpotSkinMultimeshImmediateAndProbeDrawTheScene) {
	tandu_test::TempDir dir;
	const std::string data_home = dir.file("data");
	mkdir(data_home.c_str(), 0700);
	const std::string frame = dir.file("frame.png");
	const std::string command = "cd '" + dir.path() + "' && XDG_DATA_HOME='" + data_home + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy TANDU_CAPTURE_FRAME='" + frame + "' timeout 60 '" + TANDU_EXECUTABLE + "' --path '" + tandu_test::data_path("projects/nodes_3d_more") + "' -q 2>&1";
	std::string output;
	ASSERT_TRUE(tandu_test::run_command(command, &output)) << output;
	EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;

	tandu_test::Pixels pixels;
	ASSERT_TRUE(tandu_test::read_png_file(frame, pixels)) << output;
	EXPECT_TRUE(tandu_test::matches_golden("executable", "nodes_3d_more", pixels));
	// The spot light's colour: blue above red in the middle of the floor.
	const uint8_t *lit = pixels.at(pixels.width / 2, pixels.height * 3 / 4);
	EXPECT_GT(lit[2], lit[0] + 30);
}

} // namespace nodes_3d_more_executable_test
