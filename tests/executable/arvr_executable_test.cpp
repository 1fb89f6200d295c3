// A game through the mobile VR interface: its script initialises the
// interface and turns the root viewport to AR/VR; an origin's camera looks
// at a box. The frame is two lens-distorted eyes side by side, each showing
// the box, seen from eyes a distance apart.

#include "support/gl_test_context.h"
#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace arvr_executable_test {

TEST(ARVRExecutableTest, TheMobileInterfaceDrawsTwoLensDistortedEyes) {
	tandu_test::TempDir dir;
	const std::string data_home = dir.file("data");
	mkdir(data_home.c_str(), 0700);
	const std::string frame = dir.file("frame.png");
	const std::string command = "cd '" + dir.path() + "' && XDG_DATA_HOME='" + data_home + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy TANDU_CAPTURE_FRAME='" + frame + "' timeout 60 '" + TANDU_EXECUTABLE + "' --path '" + tandu_test::data_path("projects/arvr_stereo") + "' 2>&1";
	std::string output;
	ASSERT_TRUE(tandu_test::run_command(command, &output)) << output;
	EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
	EXPECT_NE(output.find("primary: Native mobile\nstereo: True\n"), std::string::npos) << output;
	EXPECT_NE(output.find("camera at 1.85\n"), std::string::npos) << output;

	tandu_test::Pixels pixels;
	ASSERT_TRUE(tandu_test::read_png_file(frame, pixels)) << output;
	auto at = [&](double p_x, double p_y) { return pixels.at(int(p_x * (pixels.width - 1)), int(p_y * (pixels.height - 1))); };
	auto is_black = [](const uint8_t *p) { return p[0] < 8 && p[1] < 8 && p[2] < 8; };
	auto is_clear = [](const uint8_t *p) { return p[0] < 16 && p[1] < 16 && p[2] > 240; };
	auto is_box = [](const uint8_t *p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; };

	// The barrel leaves the corners and the gap between the eyes' tops black.
	EXPECT_TRUE(is_black(at(0.01, 0.01)));
	EXPECT_TRUE(is_black(at(0.99, 0.99)));
	EXPECT_TRUE(is_black(at(0.5, 0.05)));
	// Each half holds the clear colour around the box.
	EXPECT_TRUE(is_clear(at(0.1, 0.5)));
	EXPECT_TRUE(is_clear(at(0.9, 0.5)));

	// The box's middle along the centre row of each half: both eyes see it,
	// not at the same place in their halves.
	const int y = pixels.height / 2;
	double centre[2] = { -1, -1 };
	for (int eye = 0; eye < 2; eye++) {
		int first = -1, last = -1;
		for (int x = eye * pixels.width / 2; x < (eye + 1) * pixels.width / 2; x++) {
			if (is_box(pixels.at(x, y))) {
				first = first < 0 ? x : first;
				last = x;
			}
		}
		ASSERT_GE(first, 0) << "eye " << eye;
		centre[eye] = (first + last) / 2.0 - eye * pixels.width / 2;
	}
	EXPECT_GT(centre[0] - centre[1], pixels.width * 0.02) << centre[0] << " " << centre[1];
}

} // namespace arvr_executable_test
