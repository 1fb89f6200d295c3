// A game of a grid map and 3D navigation: 100 blocks of a saved mesh library
// in two bands with a gap, seen from above, and a Navigation of two linked
// square meshes. The script's file in user:// holds the straight path across
// both squares, a ray's hit on a block's top and a miss down the gap; the
// frame shows the blocks where their cells put them and matches its golden.
// The game quits itself after its second physics frame: a ray meets the
// blocks' bodies only after a physics step, which a run of one frame (-q)
// ends before.

#include "support/gl_test_context.h"
#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace grid_navigation_executable_test {

TEST(GridNavigationExecutableTest, BlocksStandInTheirCellsAndPathsAndRaysAreWritten) {
	tandu_test::TempDir dir;
	const std::string data_home = dir.file("data");
	mkdir(data_home.c_str(), 0700);
	const std::string frame = dir.file("frame.png");
	const std::string command = "cd '" + dir.path() + "' && XDG_DATA_HOME='" + data_home + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy TANDU_CAPTURE_FRAME='" + frame + "' timeout 60 '" + TANDU_EXECUTABLE + "' --path '" + tandu_test::data_path("projects/grid_navigation") + "' --fixed-fps 60 2>&1";
	std::string output;
	ASSERT_TRUE(tandu_test::run_command(command, &output)) << output;
	EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;

	const std::string user = data_home + "/tandu/app_userdata/Grid Navigation/";
	EXPECT_EQ(tandu_test::read_file(user + "out.txt"), "path (0.50, 0.00, 1.00) (3.50, 0.00, 1.00)\ncells 100\nhit 1.00 by Grid\ngap 0\n") << output;

	tandu_test::Pixels pixels;
	ASSERT_TRUE(tandu_test::read_png_file(frame, pixels)) << output;
	EXPECT_TRUE(tandu_test::matches_golden("executable", "grid_navigation", pixels));
	// The camera 11 above the blocks' tops sees x from -8.47 to 8.47 and z
	// from -6.35 to 6.35 (60 degrees high, 4:3): the bands x -7..-2 and
	// 2..7 by z -5..5 fall at 0.087-0.382 and 0.618-0.913 across and
	// 0.106-0.894 down. The clear colour is pure blue, the lit tops white.
	auto is_clear = [&](double p_x, double p_y) {
		const uint8_t *p = pixels.at(int(p_x * pixels.width), int(p_y * pixels.height));
		return p[0] < 16 && p[1] < 16 && p[2] > 240;
	};
	auto is_lit = [&](double p_x, double p_y) {
		const uint8_t *p = pixels.at(int(p_x * pixels.width), int(p_y * pixels.height));
		return p[0] > 200 && p[1] > 200 && p[2] > 200;
	};
	struct Probe {
		double x, y;
		bool lit;
	};
	const Probe probes[] = {
		{ 0.5, 0.5, false }, { 0.37, 0.5, true }, { 0.395, 0.5, false }, { 0.1, 0.5, true }, { 0.075, 0.5, false },
		{ 0.63, 0.5, true }, { 0.605, 0.5, false }, { 0.9, 0.5, true }, { 0.925, 0.5, false },
		{ 0.25, 0.12, true }, { 0.25, 0.09, false }, { 0.75, 0.88, true }, { 0.75, 0.91, false },
	};
	for (const Probe &p : probes) {
		EXPECT_EQ(p.lit ? is_lit(p.x, p.y) : is_clear(p.x, p.y), true) << p.x << ", " << p.y;
	}
}

} // namespace grid_navigation_executable_test
