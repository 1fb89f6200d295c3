// A project whose quad's standard material its script replaces by a shader
// material over a visual shader loaded from its own file: a colour uniform
// times a texture the script makes, unshaded, drawn for one frame (-q).
// Every pixel of the game's rectangle is the product of the two within one
// step; with TANDU_RETINT set the script changes the uniform and the pixels
// follow.

#include "support/gl_test_context.h"
#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace visual_shader_executable_test {

struct VisualShaderRun {
	std::string output;
	tandu_test::Pixels pixels;
};

void run_visual_shader_project(const char *p_environment, VisualShaderRun &r_run) {
	tandu_test::TempDir dir;
	const std::string data_home = dir.file("data");
	mkdir(data_home.c_str(), 0700);
	const std::string frame = dir.file("frame.png");
	const std::string command = "cd '" + dir.path() + "' && " + p_environment + " XDG_DATA_HOME='" + data_home + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy TANDU_CAPTURE_FRAME='" + frame + "' timeout 60 '" + TANDU_EXECUTABLE + "' --path '" + tandu_test::data_path("projects/visual_shader") + "' -q 2>&1";
	ASSERT_TRUE(tandu_test::run_command(command, &r_run.output)) << r_run.output;
	EXPECT_EQ(r_run.output.find("ERROR"), std::string::npos) << r_run.output;
	ASSERT_TRUE(tandu_test::read_png_file(frame, r_run.pixels)) << r_run.output;
}

// Every pixel that is not the black around the game's rectangle is the
// expected colour within one step; they are most of the frame's middle.
void expect_product(const tandu_test::Pixels &p_pixels, const int p_rgb[3]) {
	ASSERT_GT(p_pixels.width, 0) << "no frame was captured";
	int drawn = 0;
	int off = 0;
	for (int y = 0; y < p_pixels.height; y++) {
		for (int x = 0; x < p_pixels.width; x++) {
			const uint8_t *px = p_pixels.at(x, y);
			if (px[0] == 0 && px[1] == 0 && px[2] == 0) {
				continue;
			}
			drawn++;
			if (std::abs(px[0] - p_rgb[0]) > 1 || std::abs(px[1] - p_rgb[1]) > 1 || std::abs(px[2] - p_rgb[2]) > 1) {
				if (off++ < 5) {
					ADD_FAILURE() << "pixel (" << x << ", " << y << ") is (" << int(px[0]) << ", " << int(px[1]) << ", " << int(px[2]) << "), expected (" << p_rgb[0] << ", " << p_rgb[1] << ", " << p_rgb[2] << ")";
				}
			}
		}
	}
	EXPECT_EQ(off, 0);
	EXPECT_GT(drawn, p_pixels.height * p_pixels.height / 2);
	const uint8_t *middle = p_pixels.at(p_pixels.width / 2, p_pixels.height / 2);
	EXPECT_NEAR(middle[1], p_rgb[1], 1);
}

TEST(VisualShaderExecutableTest, UniformTimesTextureAndAScriptChangesTheUniform) {
	VisualShaderRun stored;
	ASSERT_NO_FATAL_FAILURE(run_visual_shader_project("", stored));
	// (0.5, 0.8, 0.25) times (0.8, 0.4, 1.0) is (0.4, 0.32, 0.25).
	const int product[3] = { 102, 82, 64 };
	ASSERT_NO_FATAL_FAILURE(expect_product(stored.pixels, product));
	// The script printed the text the graph wrote.
	EXPECT_NE(stored.output.find("n_out5p0 = n_out2p0 * n_out3p0;"), std::string::npos) << stored.output;

	VisualShaderRun changed;
	ASSERT_NO_FATAL_FAILURE(run_visual_shader_project("TANDU_RETINT=1", changed));
	// (0.25, 1.0, 0.5) times (0.8, 0.4, 1.0) is (0.2, 0.4, 0.5).
	const int retinted[3] = { 51, 102, 128 };
	expect_product(changed.pixels, retinted);
}

} // namespace visual_shader_executable_test
