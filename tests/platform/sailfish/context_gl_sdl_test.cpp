/*
 * Checks the two static lookups that turn a screen orientation, alone or with an output transform,
 * into a content orientation value. No window or context is created.
 */
#include "platform/sailfish/context_gl_sdl.h"

#include <gtest/gtest.h>

namespace {

TEST(ContextGLSDL, ContentOrientationTables) {
	EXPECT_EQ(ContextGL_SDL::content_orientation_for(OS::SCREEN_ORIENTATION_PORTRAIT), 1);
	EXPECT_EQ(ContextGL_SDL::content_orientation_for(OS::SCREEN_ORIENTATION_LANDSCAPE), 2);
	EXPECT_EQ(ContextGL_SDL::content_orientation_for(OS::SCREEN_ORIENTATION_REVERSE_PORTRAIT), 4);
	EXPECT_EQ(ContextGL_SDL::content_orientation_for(OS::SCREEN_ORIENTATION_REVERSE_LANDSCAPE), 8);
	EXPECT_EQ(ContextGL_SDL::content_orientation_for(OS::SCREEN_ORIENTATION_SENSOR), 0);

	// Rows: orientation; columns: output transforms 0 to 7.
	struct Row {
		OS::ScreenOrientation orientation;
		// Sensor portrait lets through only 1 and 4, sensor landscape only 2 and 8, and plain
		// sensor both: transform 3 expects 0, 8 and 8 in turn. Fixed orientations expect 0 for
		// every transform.
		int sent[8];
	};
	const Row rows[] = {
		{ OS::SCREEN_ORIENTATION_SENSOR, { 1, 2, 4, 8, 4, 8, 0, 2 } },
		{ OS::SCREEN_ORIENTATION_SENSOR_PORTRAIT, { 1, 0, 4, 0, 4, 0, 0, 0 } },
		{ OS::SCREEN_ORIENTATION_SENSOR_LANDSCAPE, { 0, 2, 0, 8, 0, 8, 0, 2 } },
		{ OS::SCREEN_ORIENTATION_REVERSE_PORTRAIT, { 0, 0, 0, 0, 0, 0, 0, 0 } },
		{ OS::SCREEN_ORIENTATION_LANDSCAPE, { 0, 0, 0, 0, 0, 0, 0, 0 } },
	};
	for (const Row &row : rows) {
		for (int transform = 0; transform < 8; transform++) {
			// The orientation and transform are printed on failure, as the loops share this line.
			EXPECT_EQ(ContextGL_SDL::content_orientation_for_transform(row.orientation, transform), row.sent[transform]) << row.orientation << " " << transform;
		}
	}
}

} // namespace
