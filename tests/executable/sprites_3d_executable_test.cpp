// A project of 3D sprites of one four-quarter picture: plain, flipped each
// way, a region, a frame of a grid, half opaque, lying on the Y axis and
// standing double-sided on the X axis. The captured frame matches its
// golden picture, and the quarters land where each setting puts them.

#include "support/gl_test_context.h"
#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace sprites_3d_executable_test {

TEST(Sprites3DExecutableTest, FlipsRegionsFramesAndAxesPlaceTheQuarters) {
	tandu_test::TempDir dir;
	const std::string data_home = dir.file("data");
	mkdir(data_home.c_str(), 0700);
	const std::string frame = dir.file("frame.png");
	const std::string command = "cd '" + dir.path() + "' && XDG_DATA_HOME='" + data_home + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy TANDU_CAPTURE_FRAME='" + frame + "' timeout 60 '" + TANDU_EXECUTABLE + "' --path '" + tandu_test::data_path("projects/sprites_3d") + "' -q 2>&1";
	std::string output;
	ASSERT_TRUE(tandu_test::run_command(command, &output)) << output;
	EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;

	tandu_test::Pixels pixels;
	ASSERT_TRUE(tandu_test::read_png_file(frame, pixels)) << output;
	EXPECT_TRUE(tandu_test::matches_golden("executable", "sprites_3d", pixels));

	// The colour seen at a point of each upright sprite, in fractions of
	// the frame: the top-left quarter, or the middle of a one-quarter one.
	struct Probe {
		const char *sprite;
		float x, y;
		bool r, g, b;
	};
	const Probe probes[] = {
		{ "plain, top left red", 0.137f, 0.358f, true, false, false },
		{ "flip_h, top left green", 0.269f, 0.358f, false, true, false },
		{ "flip_v, top left blue", 0.405f, 0.358f, false, false, true },
		{ "region of the green quarter", 0.566f, 0.397f, false, true, false },
		{ "frame 3, yellow", 0.699f, 0.397f, true, true, false },
	};
	for (const Probe &p : probes) {
		SCOPED_TRACE(p.sprite);
		const uint8_t *px = pixels.at(int(p.x * pixels.width), int(p.y * pixels.height));
		EXPECT_EQ(px[0] > 200, p.r);
		EXPECT_EQ(px[1] > 200, p.g);
		EXPECT_EQ(px[2] > 200, p.b);
	}
	// Half opaque: the red quarter mixed with the grey clear colour.
	const uint8_t *half = pixels.at(int(0.805f * pixels.width), int(0.358f * pixels.height));
	EXPECT_GT(half[0], 120);
	EXPECT_LT(half[0], 200);
	EXPECT_GT(half[1], 30);
}

} // namespace sprites_3d_executable_test
