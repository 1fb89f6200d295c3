// Projects of two cubes on a floor: one under an omni light and a spot
// light, both casting shadows through the viewport's shadow atlas, each
// shadow darker than the lit floor just in front of it; one under a
// directional light without shadows, its floor evenly lit. Each captured
// frame matches its golden picture.

#include "support/gl_test_context.h"
#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace lights_3d_executable_test {

TEST(Lights3DExecutableTest, OmniAndSpotLightsCastTheirShadowsOnTheFloor) {
	tandu_test::TempDir dir;
	const std::string data_home = dir.file("data");
	mkdir(data_home.c_str(), 0700);
	const std::string frame = dir.file("frame.png");
	const std::string command = "cd '" + dir.path() + "' && XDG_DATA_HOME='" + data_home + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy TANDU_CAPTURE_FRAME='" + frame + "' timeout 60 '" + TANDU_EXECUTABLE + "' --path '" + tandu_test::data_path("projects/lights_3d") + "' -q 2>&1";
	std::string output;
	ASSERT_TRUE(tandu_test::run_command(command, &output)) << output;
	EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;

	tandu_test::Pixels pixels;
	ASSERT_TRUE(tandu_test::read_png_file(frame, pixels)) << output;
	EXPECT_TRUE(tandu_test::matches_golden("executable", "lights_3d", pixels));

	// Where each shadow falls, in fractions of the frame, and a lit floor
	// point below it.
	struct Probe {
		const char *light;
		float x, shadow_y, lit_y;
	};
	const Probe probes[] = {
		{ "omni", 0.371f, 0.50f, 0.61f },
		{ "spot", 0.649f, 0.508f, 0.61f },
	};
	for (const Probe &p : probes) {
		SCOPED_TRACE(p.light);
		const int x = int(p.x * pixels.width);
		const uint8_t *shadow = pixels.at(x, int(p.shadow_y * pixels.height));
		const uint8_t *lit = pixels.at(x, int(p.lit_y * pixels.height));
		EXPECT_LT(shadow[0] + shadow[1] + shadow[2] + 60, lit[0] + lit[1] + lit[2]);
	}
}

TEST(Lights3DExecutableTest, ADirectionalLightWithoutShadowsLightsTheFloorEvenly) {
	tandu_test::TempDir dir;
	const std::string data_home = dir.file("data");
	mkdir(data_home.c_str(), 0700);
	const std::string frame = dir.file("frame.png");
	const std::string command = "cd '" + dir.path() + "' && XDG_DATA_HOME='" + data_home + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy TANDU_CAPTURE_FRAME='" + frame + "' timeout 60 '" + TANDU_EXECUTABLE + "' --path '" + tandu_test::data_path("projects/sun_3d") + "' -q 2>&1";
	std::string output;
	ASSERT_TRUE(tandu_test::run_command(command, &output)) << output;
	EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;

	tandu_test::Pixels pixels;
	ASSERT_TRUE(tandu_test::read_png_file(frame, pixels)) << output;
	EXPECT_TRUE(tandu_test::matches_golden("executable", "sun_3d", pixels));
	// Beside each cube, where a shadow would fall, the floor is as bright
	// as in the middle of the frame.
	const uint8_t *middle = pixels.at(pixels.width / 2, int(0.65f * pixels.height));
	for (float x : { 0.371f, 0.649f }) {
		SCOPED_TRACE(x);
		const uint8_t *beside = pixels.at(int(x * pixels.width), int(0.50f * pixels.height));
		for (int c = 0; c < 3; c++) {
			EXPECT_NEAR(beside[c], middle[c], 8);
		}
	}
}

} // namespace lights_3d_executable_test
