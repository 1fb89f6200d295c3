// A project whose main scene is built of 3D nodes: a current camera, a
// directional light with shadows, an orange omni light and two mesh
// instances sharing a cube mesh stored in the scene. The captured frame
// matches its golden picture, and the lights show where they should.

#include "support/gl_test_context.h"
#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace nodes_3d_executable_test {

TEST(Nodes3DExecutableTest, CameraLightsAndMeshInstancesDrawTheScene) {
	tandu_test::TempDir dir;
	const std::string data_home = dir.file("data");
	mkdir(data_home.c_str(), 0700);
	const std::string frame = dir.file("frame.png");
	const std::string command = "cd '" + dir.path() + "' && XDG_DATA_HOME='" + data_home + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy TANDU_CAPTURE_FRAME='" + frame + "' timeout 60 '" + TANDU_EXECUTABLE + "' --path '" + tandu_test::data_path("projects/nodes_3d") + "' -q 2>&1";
	std::string output;
	ASSERT_TRUE(tandu_test::run_command(command, &output)) << output;
	EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;

	tandu_test::Pixels pixels;
	ASSERT_TRUE(tandu_test::read_png_file(frame, pixels)) << output;
	EXPECT_TRUE(tandu_test::matches_golden("executable", "nodes_3d", pixels));
	// Something is lit: the slab and cube are brighter than the clear
	// colour somewhere, and the omni light leaves an orange cast (red well
	// above blue) on the slab near it.
	int orange = 0;
	int lit = 0;
	for (int y = 0; y < pixels.height; y++) {
		for (int x = 0; x < pixels.width; x++) {
			const uint8_t *p = pixels.at(x, y);
			orange += p[0] > p[2] + 40;
			lit += p[0] + p[1] + p[2] > 300;
		}
	}
	EXPECT_GT(orange, 50);
	EXPECT_GT(lit, 50);
}

} // namespace nodes_3d_executable_test
