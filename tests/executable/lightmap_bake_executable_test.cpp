// A game that bakes its own lightmaps: a script builds a black floor and a
// black box on it under a sun shining straight down, bakes them with a
// BakedLightmap and quits. The lightmap files appear beside the scene, load
// back, and the floor's texels hold the sun's direct light (nothing bounces
// off black) where it reaches the floor and none under the box.

#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace lightmap_bake_executable_test {

// Colour x energy of the project's sun, which lights the floor directly.
const float SUN[3] = { 0.8f, 0.6f, 0.4f };
// The bake stores half floats and the texels come back through an 8-bit
// read of the texture: a 2% margin covers both.
const float TEXEL_TOLERANCE = 0.02f;

bool file_exists(const std::string &p_path) {
	struct stat st;
	return stat(p_path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

TEST(LightmapBakeExecutableTest, AScriptBakesLightmapsBesideTheSceneThatHoldTheSunlight) {
	tandu_test::TempDir dir;
	const std::string data_home = dir.file("data");
	mkdir(data_home.c_str(), 0700);
	const std::string project = dir.file("project");
	tandu_test::run_command("cp -r '" + tandu_test::data_path("projects/lightmap_bake") + "' '" + project + "'", nullptr);
	const std::string command = "cd '" + dir.path() + "' && XDG_DATA_HOME='" + data_home + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 120 '" + TANDU_EXECUTABLE + "' --path '" + project + "' --fixed-fps 60 2>&1";
	std::string output;
	ASSERT_TRUE(tandu_test::run_command(command, &output)) << output;
	EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
	EXPECT_NE(output.find("bake: 0\n"), std::string::npos) << output;
	EXPECT_NE(output.find("users: 2\nuser ../Floor: res://Floor.tex\nuser ../Box: res://Box.tex\n"), std::string::npos) << output;
	EXPECT_NE(output.find("reloaded: ImageTexture 16x16\n"), std::string::npos) << output;
	EXPECT_TRUE(file_exists(project + "/Floor.tex"));
	EXPECT_TRUE(file_exists(project + "/Box.tex"));

	struct Texel {
		int x, y;
		bool lit;
	};
	// Texel i lies at -3.5 + i x 7/16 along its axis; the box covers -1 ... 1.
	const Texel texels[] = { { 1, 1, true }, { 14, 2, true }, { 2, 13, true }, { 12, 12, true }, { 8, 8, false }, { 7, 7, false } };
	std::istringstream lines(output);
	std::string line;
	int seen = 0;
	while (std::getline(lines, line)) {
		int x, y;
		float rgb[3];
		if (sscanf(line.c_str(), "texel %d,%d: %f %f %f", &x, &y, &rgb[0], &rgb[1], &rgb[2]) != 5) {
			continue;
		}
		for (const Texel &t : texels) {
			if (t.x != x || t.y != y) {
				continue;
			}
			seen++;
			for (int c = 0; c < 3; c++) {
				EXPECT_NEAR(rgb[c], t.lit ? SUN[c] : 0.0f, TEXEL_TOLERANCE * SUN[c]) << line;
			}
		}
	}
	EXPECT_EQ(seen, 6) << output;
}

} // namespace lightmap_bake_executable_test
