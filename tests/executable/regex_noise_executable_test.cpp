// A game that parses "key=value" lines with a regular expression into a
// dictionary it writes to user://, and shows a sprite with a noise texture:
// the dictionary holds exactly the well-formed lines, and the frame on screen
// is the noise's own image of the same settings, pixel for pixel.

#include "support/gl_test_context.h"
#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace regex_noise_executable_test {

TEST(RegexNoiseExecutableTest, SettingsParseAndTheNoiseTextureShowsTheNoiseImage) {
	tandu_test::TempDir dir;
	const std::string data_home = dir.file("data");
	mkdir(data_home.c_str(), 0700);
	const std::string frame = dir.file("frame.png");
	const std::string command = "cd '" + dir.path() + "' && XDG_DATA_HOME='" + data_home + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy TANDU_CAPTURE_FRAME='" + frame + "' timeout 60 '" + TANDU_EXECUTABLE + "' --path '" + tandu_test::data_path("projects/regex_noise") + "' -q 2>&1";
	std::string output;
	ASSERT_TRUE(tandu_test::run_command(command, &output)) << output;
	EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
	EXPECT_NE(output.find("noise 256x256 same True"), std::string::npos) << output;

	const std::string user = data_home + "/tandu/app_userdata/Regex Noise/";
	EXPECT_EQ(tandu_test::read_file(user + "settings.json"), "{\"name\":\"noise demo\",\"seed\":\"7\",\"width\":\"256\"}");

	tandu_test::Pixels shown, noise;
	ASSERT_TRUE(tandu_test::read_png_file(frame, shown)) << output;
	ASSERT_TRUE(tandu_test::read_png_file(user + "noise.png", noise)) << output;
	// The sprite sits at the window's top left, drawn one texel per pixel.
	ASSERT_GE(shown.width, 256);
	ASSERT_GE(shown.height, 256);
	ASSERT_EQ(noise.width, 256);
	ASSERT_EQ(noise.height, 256);
	int differing = 0;
	for (int y = 0; y < 256; y++) {
		for (int x = 0; x < 256; x++) {
			for (int c = 0; c < 3; c++) {
				differing += shown.at(x, y)[c] != noise.at(x, y)[c];
			}
		}
	}
	EXPECT_EQ(differing, 0);
}

} // namespace regex_noise_executable_test
