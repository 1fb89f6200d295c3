#pragma once

#include <string>
#include <vector>

namespace tandu_test {

// What a game's environment adds for it to run on a screen of p_width x
// p_height under SDL's offscreen driver (tests/support/screen_size_preload.cpp),
// for a test that looks at none of the pixels of the driver's large screen.
// TANDU_SCREEN_PRELOAD is the preload the build made, empty in the
// sanitizer builds, whose games keep the driver's screen.
inline bool small_screen_available() {
	return TANDU_SCREEN_PRELOAD[0] != '\0';
}

inline std::vector<std::string> small_screen_env(int p_width, int p_height) {
	if (!small_screen_available()) {
		return {};
	}
	return { "LD_PRELOAD=" TANDU_SCREEN_PRELOAD, "TANDU_TEST_SCREEN=" + std::to_string(p_width) + "x" + std::to_string(p_height) };
}

// The same as assignments for a shell command line, each with a space before.
inline std::string small_screen_shell(int p_width, int p_height) {
	std::string assignments;
	for (const std::string &entry : small_screen_env(p_width, p_height)) {
		const size_t equals = entry.find('=');
		assignments += " " + entry.substr(0, equals + 1) + "'" + entry.substr(equals + 1) + "'";
	}
	return assignments;
}

} // namespace tandu_test
