#pragma once

#include <string>
#include <vector>

namespace tandu_test {

// What a game's environment adds for it to run on a screen of p_width x
// p_height under SDL's offscreen driver (tests/support/screen_size_preload.cpp),
// for a test that looks at none of the pixels of the driver's large screen.
// TANDU_SCREEN_PRELOAD is the preload list the build made (the sanitizer's
// runtime first where the engine needs it first).
inline std::vector<std::string> small_screen_env(int p_width, int p_height) {
	return { "LD_PRELOAD=" TANDU_SCREEN_PRELOAD, "TANDU_TEST_SCREEN=" + std::to_string(p_width) + "x" + std::to_string(p_height) };
}

} // namespace tandu_test
