#pragma once

// What the default theme's tests share: the pictures' decoder and a server to
// upload into, with the process-wide theme, icon, style and font put back
// after each test, which may replace them.

#include "drivers/png/image_loader_png.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"
#include "scene/resources/theme.h"
#include "support/recording_visual_server.h"

#include <gtest/gtest.h>

class DefaultThemeFixture : public ::testing::Test {
protected:
	ImageLoaderPNG png; // The pictures' decoder, in place at start-up.
	tandu_test::RecordingVisualServer server;
	Ref<Theme> saved_theme = Theme::get_default();
	Ref<Texture> saved_icon = Theme::get_default_icon();
	Ref<StyleBox> saved_style = Theme::get_default_style();
	Ref<Font> saved_font = Theme::get_process_default_font();

	void TearDown() override {
		Theme::set_default(saved_theme);
		Theme::set_default_icon(saved_icon);
		Theme::set_default_style(saved_style);
		Theme::set_default_font(saved_font);
	}
};
