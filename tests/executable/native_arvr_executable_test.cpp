// A game whose project lists a native library as a singleton: the library
// registers a stereo headset at start-up, the game initialises it and draws
// through it. The library's eyes, 5 units apart at the game's world scale,
// are shown through the AR/VR blit entry, each in its half of the window:
// only the left eye sees the box. Its controller's scripted pose, button
// and axis reach the game as a tracked controller and joypad events.

#include "support/gl_test_context.h"
#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace native_arvr_executable_test {

TEST(NativeArvrExecutableTest, ALibrarysHeadsetShowsItsEyeAndItsControllerIsAJoypad) {
	tandu_test::TempDir dir;
	const std::string project = dir.file("project");
	ASSERT_TRUE(tandu_test::run_command("cp -r '" + tandu_test::data_path("projects/native_arvr") + "' '" + project + "'"));
	std::string output;
	const std::string build = "gcc -shared -fPIC -std=c99 -O1 -Wall -Werror -I'" + tandu_test::data_path("../../modules/redozevi/include") + "' '" + tandu_test::data_path("redozevi/arvr_library.c") + "' -o '" + project + "/libheadset.so' 2>&1";
	ASSERT_TRUE(tandu_test::run_command(build, &output)) << output;
	const std::string data_home = dir.file("data");
	mkdir(data_home.c_str(), 0700);
	const std::string frame = dir.file("frame.png");
	const std::string command = "cd '" + dir.path() + "' && XDG_DATA_HOME='" + data_home + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy TANDU_CAPTURE_FRAME='" + frame + "' timeout 60 '" + TANDU_EXECUTABLE + "' --path '" + project + "' 2>&1";
	ASSERT_TRUE(tandu_test::run_command(command, &output)) << output;
	EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
	EXPECT_NE(output.find("Construct tunative interface\n"), std::string::npos) << output;
	EXPECT_NE(output.find("primary: Scripted headset\npads: [0] named Scripted wand\n"), std::string::npos) << output;
	EXPECT_NE(output.find("eye texture: named\n"), std::string::npos) << output;
	EXPECT_NE(output.find("pad 0 button 1 pressed True\n"), std::string::npos) << output;
	EXPECT_NE(output.find("pad 0 axis 2 at -0.5\n"), std::string::npos) << output;
	EXPECT_NE(output.find("pad 0 button 1 pressed False\n"), std::string::npos) << output;
	EXPECT_NE(output.find("wand at (25, 150, -50)\n"), std::string::npos) << output;
	EXPECT_NE(output.find("Destruct tunative interface\n"), std::string::npos) << output;

	tandu_test::Pixels pixels;
	ASSERT_TRUE(tandu_test::read_png_file(frame, pixels)) << output;
	EXPECT_TRUE(tandu_test::matches_golden("executable", "native_arvr_eyes", pixels));
	auto at = [&](double p_x, double p_y) { return pixels.at(int(p_x * (pixels.width - 1)), int(p_y * (pixels.height - 1))); };
	auto is_clear = [](const uint8_t *p) { return p[0] < 16 && p[1] < 16 && p[2] > 240; };
	auto is_box = [](const uint8_t *p) { return p[0] > 128 && p[1] > 128 && p[2] > 128; };
	// The left eye's box in the middle of the left half, clear colour
	// around it; the right half all clear colour.
	EXPECT_TRUE(is_box(at(0.225, 0.5)));
	for (double y : { 0.02, 0.5, 0.98 }) {
		EXPECT_TRUE(is_clear(at(0.02, y))) << y;
		EXPECT_TRUE(is_clear(at(0.48, y))) << y;
		for (double x : { 0.52, 0.75, 0.98 }) {
			EXPECT_TRUE(is_clear(at(x, y))) << x << "," << y;
		}
	}
}

} // namespace native_arvr_executable_test
