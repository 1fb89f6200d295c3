// A game with a SoftBody cloth on the default 3D physics server, drawn by the
// GLES2 back end: a horizontal square held by the two corners of one edge
// swings down and hangs, so the camera in front sees a square hanging under
// the held edge where the flat cloth showed only a thin strip above the middle.

#include "support/gl_test_context.h"
#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace soft_body_executable_test {

TEST(SoftBodyExecutableTest, AClothHeldByOneEdgeHangsUnderItOnBullet) {
	tandu_test::TempDir dir;
	const std::string data_home = dir.file("data");
	mkdir(data_home.c_str(), 0700);
	const std::string frame = dir.file("frame.png");
	const std::string command = "cd '" + dir.path() + "' && XDG_DATA_HOME='" + data_home + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy TANDU_CAPTURE_FRAME='" + frame + "' timeout 60 '" + TANDU_EXECUTABLE + "' --path '" + tandu_test::data_path("projects/soft_cloth") + "' --fixed-fps 60 2>&1";
	std::string output;
	ASSERT_TRUE(tandu_test::run_command(command, &output)) << output;
	EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
	EXPECT_NE(output.find("server BulletPhysicsServer\n"), std::string::npos) << output;

	tandu_test::Pixels pixels;
	ASSERT_TRUE(tandu_test::read_png_file(frame, pixels)) << output;
	// The cloth is unshaded white on a pure blue clear colour.
	auto is_clear = [&](double p_x, double p_y) {
		const uint8_t *p = pixels.at(int(p_x * pixels.width), int(p_y * pixels.height));
		return p[0] < 16 && p[1] < 16 && p[2] > 240;
	};
	auto is_cloth = [&](double p_x, double p_y) {
		const uint8_t *p = pixels.at(int(p_x * pixels.width), int(p_y * pixels.height));
		return p[0] > 240 && p[1] > 240 && p[2] > 240;
	};
	// Flat, the cloth would cover only rows 0.28-0.35 of the frame.
	EXPECT_TRUE(is_cloth(0.5, 0.5)) << "the middle of the hanging cloth";
	EXPECT_TRUE(is_cloth(0.5, 0.7)) << "its lower part";
	EXPECT_TRUE(is_cloth(0.35, 0.6)) << "its left side";
	EXPECT_TRUE(is_cloth(0.65, 0.6)) << "its right side";
	EXPECT_TRUE(is_clear(0.5, 0.08)) << "above the held edge";
	EXPECT_TRUE(is_clear(0.5, 0.92)) << "below the cloth";
	EXPECT_TRUE(is_clear(0.1, 0.5)) << "beside it";
}

} // namespace soft_body_executable_test
