#pragma once

// Pixel tests on a real GL ES 2 context: SDL's offscreen video driver over
// Mesa's software rasteriser, one window and context per test binary (made
// on first use, kept to the end). GL errors arrive through the KHR_debug
// callback (Mesa delivers it without a debug context) and fail the test
// they happen in. Goldens live in tests/data/golden/<area>/<case>.png; set
// TANDU_UPDATE_GOLDENS=1 to rewrite them (the GL renderer and version are
// recorded beside them).

#include "core/os/os.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace tandu_test {

// RGBA8 pixels, rows top-down.
struct Pixels {
	int width = 0;
	int height = 0;
	std::vector<uint8_t> rgba;

	const uint8_t *at(int p_x, int p_y) const { return &rgba[(size_t(p_y) * width + p_x) * 4]; }
};

// The GL objects alive in the context, by kind: what a test compares before
// and after a call to show that the call released everything it made.
struct GLObjectCounts {
	int textures = 0;
	int buffers = 0;
	int framebuffers = 0;
	int renderbuffers = 0;
	int shaders = 0;
	int programs = 0;

	bool operator==(const GLObjectCounts &p_other) const;
	bool operator!=(const GLObjectCounts &p_other) const { return !(*this == p_other); }
};

// Printed by gtest when two counts differ.
std::ostream &operator<<(std::ostream &p_out, const GLObjectCounts &p_counts);

class GLTestContext {
public:
	// The window's size in pixels.
	static const int WINDOW_WIDTH = 160;
	static const int WINDOW_HEIGHT = 120;

	// Makes the context on first use; false (with the reason in r_error)
	// where no context can be made.
	static bool ensure(std::string *r_error = nullptr);
	static void swap_buffers();

	// The GL errors reported since the last call, emptied.
	static std::vector<std::string> take_errors();

	// Counts the live objects of each kind. GL keeps no list of them, so
	// every name up to a bound is asked about (glIsTexture and the like);
	// the bound covers a driver that hands out the lowest free name and one
	// that hands out one past the highest.
	static GLObjectCounts count_objects();

	// Reads the bound framebuffer (rows come bottom-up from GL and are turned).
	static Pixels read_pixels(int p_x, int p_y, int p_width, int p_height);
};

// A platform object whose window is the test context's window.
class GLTestOS : public TestOS {
public:
	Size2 window_size = Size2(GLTestContext::WINDOW_WIDTH, GLTestContext::WINDOW_HEIGHT);
	bool per_pixel_transparency = false;

	// Frames presented, and the window as it was at the last swap (read
	// before it, as the back buffer is undefined after).
	int swap_count = 0;
	Pixels presented;

	Size2 get_window_size() const override { return window_size; }
	bool can_draw() const override { return true; }
	void swap_buffers() override {
		swap_count++;
		presented = GLTestContext::read_pixels(0, 0, GLTestContext::WINDOW_WIDTH, GLTestContext::WINDOW_HEIGHT);
		GLTestContext::swap_buffers();
	}
	bool get_window_per_pixel_transparency_enabled() const override { return per_pixel_transparency; }
};

// Base of GL tests: skips without a context, fails on any GL error, and
// gives the test a platform object of the context's window (portrait, so
// the window is not turned).
class GLTest : public ::testing::Test {
protected:
	ScopedOS<GLTestOS> scoped_os;

	GLTestOS &os() { return scoped_os.os; }
	void SetUp() override;
	void TearDown() override;
};

// Reads a PNG file as RGBA8 rows top-down; false when it cannot be read.
bool read_png_file(const std::string &p_path, Pixels &r_pixels);

// Compares with tests/data/golden/<p_area>/<p_case>.png: every channel
// within 2/255, and at most 0.1% of the pixels beyond. On a mismatch the
// image and a difference image are written under the build tree.
::testing::AssertionResult matches_golden(const std::string &p_area, const std::string &p_case, const Pixels &p_pixels);

} // namespace tandu_test
