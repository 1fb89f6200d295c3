// A game whose main scene is a tile map of floors and walls, saved over a
// saved tile set whose walls are one autotile, under a Navigation2D: the
// floor tiles' navigation squares link across the map, the game prints the
// path between two floor cells, and its last frame matches its golden.

#include "support/gl_test_context.h"
#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace tile_navigation_executable_test {

TEST(TileNavigationExecutableTest, PathAroundTheWallsAndTheMapsFrame) {
	tandu_test::TempDir dir;
	const std::string data_home = dir.file("data");
	mkdir(data_home.c_str(), 0700);
	const std::string frame = dir.file("frame.png");
	const std::string command = "cd '" + dir.path() + "' && XDG_DATA_HOME='" + data_home + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy TANDU_CAPTURE_FRAME='" + frame + "' timeout 60 '" + TANDU_EXECUTABLE + "' --path '" + tandu_test::data_path("projects/tile_navigation") + "' --fixed-fps 60 2>&1";
	std::string output;
	ASSERT_TRUE(tandu_test::run_command(command, &output)) << output;
	EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
	// From cell (2, 1) past the pillar's bottom-left corner to cell (6, 4);
	// through the edge middles the path has 9 points.
	EXPECT_NE(output.find("path [(37, 23), (48, 36), (64, 68), (107, 74)]"), std::string::npos) << output;
	EXPECT_NE(output.find("straight 9"), std::string::npos) << output;

	tandu_test::Pixels pixels;
	ASSERT_TRUE(tandu_test::read_png_file(frame, pixels)) << output;
	EXPECT_TRUE(tandu_test::matches_golden("executable", "tile_navigation", pixels));
}

} // namespace tile_navigation_executable_test
