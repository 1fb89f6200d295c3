// A click a script hands to Input.parse_input_event is in window
// coordinates: on a root the size of the window it reaches the nodes where
// it was given, whatever the orientation turns the picture to, without a
// display and under an X server alike.

#include "support/child_process.h"
#include "support/test_support.h"
#include "support/x_server.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace window_clicks_executable_test {

const int CLICK_RUN_TIMEOUT_SEC = 60;

// The game clicks at (200, 200) once it is running and prints what its
// _input got, beside the window's and the root's sizes; it quits after the
// click, so a click lost or sent elsewhere ends the run without the line.
const char *const CLICK_SCRIPT =
		"extends Node2D\n"
		"func _ready():\n"
		"\tcall_deferred(\"_click\")\n"
		"func _click():\n"
		"\tvar click = InputEventMouseButton.new()\n"
		"\tclick.button_index = BUTTON_LEFT\n"
		"\tclick.pressed = true\n"
		"\tclick.position = Vector2(200, 200)\n"
		"\tclick.global_position = Vector2(200, 200)\n"
		"\tInput.parse_input_event(click)\n"
		"\tget_tree().quit()\n"
		"func _input(ev):\n"
		"\tif ev is InputEventMouseButton:\n"
		"\t\tprint(\"sizes \", OS.window_size == get_viewport().size)\n"
		"\t\tprint(\"click \", ev.position.round(), \" \", ev.global_position.round())\n"
		"\t\tprint(\"pointer \", get_viewport().get_mouse_position().round())\n";

const char *const CLICK_SCENE =
		"[tu_scene load_steps=2 format=2]\n\n"
		"[ext_resource path=\"res://main.tu\" type=\"Script\" id=1]\n\n"
		"[node name=\"Main\" type=\"Node2D\"]\n"
		"script = ExtResource( 1 )\n";

// Each orientation a project can ask for, in the setting's own list.
const char *const ORIENTATIONS[] = { "landscape", "portrait", "reverse_landscape", "reverse_portrait", "sensor_landscape", "sensor_portrait", "sensor" };

// Runs the clicking game with p_orientation (and a window size of its own
// when p_window is set) under p_env; its output.
std::string run_click(const tandu_test::TempDir &p_dir, const std::string &p_orientation, const std::string &p_window, const std::vector<std::string> &p_env) {
	const std::string name = "game-" + p_orientation + (p_window.empty() ? "" : "-sized");
	const std::string game = p_dir.file(name);
	mkdir(game.c_str(), 0700);
	p_dir.write(name + "/project.tandu",
			"config_version=4\n\n[application]\n\nconfig/name=\"Clicks\"\nrun/main_scene=\"res://main.tscn\"\n\n"
			"[display]\n\n" +
					p_window + "window/handheld/orientation=\"" + p_orientation + "\"\n");
	p_dir.write(name + "/main.tu", CLICK_SCRIPT);
	p_dir.write(name + "/main.tscn", CLICK_SCENE);
	std::vector<std::string> env = p_env;
	env.push_back("XDG_DATA_HOME=" + p_dir.file("data"));
	env.push_back("SDL_AUDIODRIVER=dummy");
	const tandu_test::ChildRun run = tandu_test::run_child_process(TANDU_EXECUTABLE, { "--path", game }, p_dir.path(), env, CLICK_RUN_TIMEOUT_SEC);
	EXPECT_EQ(run.status, 0) << p_orientation << "\n"
							 << run.out << run.err;
	return run.out + run.err;
}

void expect_click_unchanged(const std::string &p_out, const std::string &p_row) {
	EXPECT_TRUE(tandu_test::has_line(p_out, "sizes True")) << p_row << "\n"
														   << p_out;
	EXPECT_TRUE(tandu_test::has_line(p_out, "click (200, 200) (200, 200)")) << p_row << "\n"
																		   << p_out;
	EXPECT_TRUE(tandu_test::has_line(p_out, "pointer (200, 200)")) << p_row << "\n"
																   << p_out;
}

TEST(WindowClicksExecutableTest, AClickInWindowPixelsReachesTheRootWhereItWasGiven) {
	tandu_test::TempDir dir;
	mkdir(dir.file("data").c_str(), 0700);
	for (const char *orientation : ORIENTATIONS) {
		expect_click_unchanged(run_click(dir, orientation, "", { "SDL_VIDEODRIVER=offscreen" }), std::string("no display, ") + orientation);
	}
	// The project's own window size changes nothing.
	expect_click_unchanged(run_click(dir, "landscape", "window/size/width=640\nwindow/size/height=480\n", { "SDL_VIDEODRIVER=offscreen" }), "no display, a window of the project's size");
}

TEST(WindowClicksExecutableTest, UnderAnXServerAClickReachesTheRootWhereItWasGiven) {
	tandu_test::TempDir dir;
	mkdir(dir.file("data").c_str(), 0700);
	tandu_test::XServer server(1280, 1024);
	ASSERT_TRUE(server.running()) << server.error();
	std::vector<std::string> env = server.client_env();
	env.push_back("SDL_VIDEODRIVER=x11");
	for (const char *orientation : { "landscape", "portrait", "reverse_landscape" }) {
		expect_click_unchanged(run_click(dir, orientation, "", env), std::string("X server, ") + orientation);
	}
}

} // namespace window_clicks_executable_test
