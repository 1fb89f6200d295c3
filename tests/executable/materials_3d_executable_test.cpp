// A project of three spheres with saved materials (a standard one with a
// gradient albedo texture, a metallic and rough one, and a material over a
// user shader) under a directional light, in a world with a procedural sky,
// fog and glow. The captured frame matches its golden picture.

#include "support/gl_test_context.h"
#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace materials_3d_executable_test {

TEST(Materials3DExecutableTest, SavedMaterialsUnderASkyWithFogAndGlow) {
	tandu_test::TempDir dir;
	const std::string data_home = dir.file("data");
	mkdir(data_home.c_str(), 0700);
	const std::string frame = dir.file("frame.png");
	const std::string command = "cd '" + dir.path() + "' && XDG_DATA_HOME='" + data_home + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy TANDU_CAPTURE_FRAME='" + frame + "' timeout 60 '" + TANDU_EXECUTABLE + "' --path '" + tandu_test::data_path("projects/materials_3d") + "' -q 2>&1";
	std::string output;
	ASSERT_TRUE(tandu_test::run_command(command, &output)) << output;
	EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;

	tandu_test::Pixels pixels;
	ASSERT_TRUE(tandu_test::read_png_file(frame, pixels)) << output;
	EXPECT_TRUE(tandu_test::matches_golden("executable", "materials_3d", pixels));
	// The sky is bluer at the top than at the horizon; the textured
	// sphere is warm on its red-to-yellow side, the shader's sphere green.
	const uint8_t *sky = pixels.at(pixels.width / 2, pixels.height / 20);
	EXPECT_GT(sky[2], sky[0] + 40);
	const uint8_t *custom = pixels.at(pixels.width * 70 / 100, pixels.height * 45 / 100);
	EXPECT_GT(custom[1], custom[0] + 30);
	const uint8_t *textured = pixels.at(pixels.width * 33 / 100, pixels.height * 45 / 100);
	EXPECT_GT(textured[0], textured[2] + 60);
}

} // namespace materials_3d_executable_test
