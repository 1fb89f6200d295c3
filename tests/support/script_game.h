#pragma once

// The game the executable tests of scripts run: one scene whose root Node
// runs main.tu, with any other files beside it, written to a folder of its
// own and run by the engine's executable with a data folder (user://) of
// its own on a small screen. For the executable area only: its build names
// the executable (TANDU_EXECUTABLE) and the small screen's preload.

#include "support/child_process.h"
#include "support/small_screen.h"
#include "support/test_support.h"

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

namespace tandu_test {

// The main scene: a Node running main.tu.
const char *const SCRIPT_GAME_SCENE = "[tu_scene load_steps=2 format=2]\n\n[ext_resource path=\"res://main.tu\" type=\"Script\" id=1]\n\n[node name=\"Main\" type=\"Node\"]\nscript = ExtResource( 1 )\n";

// The files of a game, by their path in it.
typedef std::vector<std::pair<std::string, std::string>> ScriptGameFiles;

// Runs the game named p_title (its project's config/name) whose root runs
// p_script, with p_files beside it and p_settings (sections of its own)
// after the project's application section; a run past p_timeout_sec is
// killed and says so (timed_out). With r_hold, weighs how long the machine
// held the game back (run_child_process).
inline ChildRun run_script_game(const std::string &p_title, const std::string &p_script, const ScriptGameFiles &p_files, int p_timeout_sec, const std::string &p_settings = "", ProcessorHold *r_hold = nullptr) {
	TempDir dir;
	mkdir(dir.file("game").c_str(), 0755);
	mkdir(dir.file("data").c_str(), 0755);
	dir.write("game/project.tandu", "config_version=4\n\n[application]\n\nconfig/name=\"" + p_title + "\"\nrun/main_scene=\"res://main.tscn\"\n" + p_settings);
	dir.write("game/main.tscn", SCRIPT_GAME_SCENE);
	dir.write("game/main.tu", p_script);
	for (const std::pair<std::string, std::string> &file : p_files) {
		dir.write("game/" + file.first, file.second);
	}
	std::vector<std::string> env = { "XDG_DATA_HOME=" + dir.file("data"), "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy" };
	for (const std::string &entry : small_screen_env(64, 48)) {
		env.push_back(entry);
	}
	return run_child_process(TANDU_EXECUTABLE, { "--path", dir.file("game") }, dir.path(), env, p_timeout_sec, r_hold);
}

} // namespace tandu_test
