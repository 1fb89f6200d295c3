// A game built on two native libraries listed as its singletons: one
// supplies a script language ("Toy", compiled from `var name = value` lines)
// and the other a video decoder of numbered solid-colour frames. The main
// scene's VideoPlayer carries a Toy script that sets its own properties when
// it is ready and answers a property and a method to the scene's ROVozazu
// script; the frame shown after half a second of video is read back from the
// GLES2 viewport, and the game exits cleanly.

#include "support/gl_test_context.h"
#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace pluginscript_video_executable_test {

bool build_into(const std::string &p_project, const char *p_source, const char *p_library, std::string *r_output) {
	const std::string build = "gcc -shared -fPIC -std=c99 -O1 -Wall -Werror -I'" + tandu_test::data_path("../../modules/redozevi/include") + "' '" + tandu_test::data_path(std::string("redozevi/") + p_source) + "' -o '" + p_project + "/" + p_library + "' -lm";
	return tandu_test::run_command(build + " 2>&1", r_output);
}

// The number printed after the label, -1 when the line is missing.
int printed_number(const std::string &p_output, const std::string &p_label) {
	size_t at = p_output.find(p_label);
	return at == std::string::npos ? -1 : std::stoi(p_output.substr(at + p_label.size()));
}

TEST(PluginScriptVideoExecutableTest, AToyScriptSetsUpAVideoPlayerWhoseFrameShowsOnScreen) {
	tandu_test::TempDir dir;
	const std::string project = dir.file("project");
	const std::string data_home = dir.file("data");
	std::string output;
	ASSERT_TRUE(tandu_test::run_command("cp -r '" + tandu_test::data_path("projects/pluginscript_video") + "' '" + project + "' && mkdir '" + data_home + "'", &output)) << output;
	ASSERT_TRUE(build_into(project, "toy_language_library.c", "libtoy.so", &output)) << output;
	ASSERT_TRUE(build_into(project, "video_library.c", "libvideo.so", &output)) << output;

	const std::string command = "cd '" + dir.path() + "' && XDG_DATA_HOME='" + data_home + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 60 '" + TANDU_EXECUTABLE + "' --path '" + project + "' 2>&1";
	std::string game_output;
	ASSERT_TRUE(tandu_test::run_command(command, &game_output)) << game_output;
	EXPECT_EQ(game_output.find("ERROR"), std::string::npos) << game_output;
	// The Toy script's own property and method, and the player's properties
	// its "set" lines gave it when it was ready.
	EXPECT_NE(game_output.find("toy label: from toy\n"), std::string::npos) << game_output;
	EXPECT_NE(game_output.find("toy method: 5\n"), std::string::npos) << game_output;
	EXPECT_NE(game_output.find("expand set: True volume: -6\n"), std::string::npos) << game_output;

	// Frame n is red n*20 (a byte: it wraps), green 100, blue 200; the player
	// paused once the decoder had handed over `shown` frames, the last of
	// them on screen. Half a second is frame 5; a slow frame (0.7 s, ten
	// times that in a sanitizer's build) carries the clock further, up to the
	// clip's last frame.
	const int clip_frames = 20;
	const int shown = printed_number(game_output, "paused at frame: ");
	ASSERT_GE(shown, 5) << game_output;
	ASSERT_LE(shown, std::min(clip_frames, 5 + 7 * TANDU_SANITIZER_SLOWDOWN)) << game_output;
	tandu_test::Pixels frame;
	ASSERT_TRUE(tandu_test::read_png_file(data_home + "/tandu/app_userdata/Plugin Video/frame.png", frame)) << game_output;
	ASSERT_GE(frame.width, 100);
	ASSERT_GE(frame.height, 100);
	// Expanded to the player's 64x48 rectangle (the frame itself is 4x2).
	const struct {
		int x, y;
	} inside[] = { { 32, 24 }, { 1, 1 }, { 62, 46 } };
	for (const auto &point : inside) {
		const uint8_t *pixel = frame.at(point.x, point.y);
		EXPECT_NEAR(pixel[0], uint8_t((shown - 1) * 20), 3) << point.x << "," << point.y;
		EXPECT_NEAR(pixel[1], 100, 3) << point.x << "," << point.y;
		EXPECT_NEAR(pixel[2], 200, 3) << point.x << "," << point.y;
	}
	// Outside it, the clear colour.
	const uint8_t *outside = frame.at(80, 80);
	EXPECT_NE(outside[2], 200);
}

} // namespace pluginscript_video_executable_test
