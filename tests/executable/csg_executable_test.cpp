// A game of CSG shapes: a slab with a sphere subtracted from its middle and
// a post joined at a corner, seen from above. The frame shows the clear
// colour through the hole and the lit slab around it, and rays cast by the
// script through the slab's collision body miss in the hole and hit beside it.

#include "support/gl_test_context.h"
#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace csg_executable_test {

TEST(CSGExecutableTest, ASlabWithAHoleShowsItAndRaysPassThroughIt) {
	tandu_test::TempDir dir;
	const std::string data_home = dir.file("data");
	mkdir(data_home.c_str(), 0700);
	const std::string frame = dir.file("frame.png");
	const std::string command = "cd '" + dir.path() + "' && XDG_DATA_HOME='" + data_home + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy TANDU_CAPTURE_FRAME='" + frame + "' timeout 60 '" + TANDU_EXECUTABLE + "' --path '" + tandu_test::data_path("projects/csg_hole") + "' --fixed-fps 60 2>&1";
	std::string output;
	ASSERT_TRUE(tandu_test::run_command(command, &output)) << output;
	EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
	EXPECT_NE(output.find("through the hole: nothing\n"), std::string::npos) << output;
	EXPECT_NE(output.find("beside it: hit at 0.25 by Slab\n"), std::string::npos) << output;

	tandu_test::Pixels pixels;
	ASSERT_TRUE(tandu_test::read_png_file(frame, pixels)) << output;
	// The camera looks straight down at the slab's centre; the clear colour
	// is pure blue and the sun shines straight down on the slab's top.
	auto is_clear = [&](double p_x, double p_y) {
		const uint8_t *p = pixels.at(int(p_x * pixels.width), int(p_y * pixels.height));
		return p[0] < 16 && p[1] < 16 && p[2] > 240;
	};
	auto is_lit = [&](double p_x, double p_y) {
		const uint8_t *p = pixels.at(int(p_x * pixels.width), int(p_y * pixels.height));
		return p[0] > 200 && p[1] > 200 && p[2] > 200;
	};
	EXPECT_TRUE(is_clear(0.5, 0.5)) << "through the hole";
	EXPECT_TRUE(is_lit(0.62, 0.5)) << "the slab beside it";
	EXPECT_TRUE(is_lit(0.5, 0.3)) << "the slab above it";
	EXPECT_TRUE(is_clear(0.1, 0.5)) << "past the slab's edge";
}

} // namespace csg_executable_test
