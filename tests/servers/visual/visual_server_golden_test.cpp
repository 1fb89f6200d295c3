/*
 * Sends one textured rectangle through the whole rendering server into a real GL window, then
 * reads the window back. The fixture brings up settings, GL context and server in that order and
 * takes them down in reverse. The test builds the chain a 2D picture needs, viewport, canvas and
 * item, draws a single frame, and checks three pixels by value before comparing the whole window
 * with a stored image.
 */
#include "servers/visual/visual_server_raster.h"

#include "core/project_settings.h"
#include "drivers/gles2/rasterizer_gles2.h"
#include "support/gl_test_context.h"
#include "support/image_test_util.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using tandu_test::GLTestContext;
using tandu_test::Pixels;
typedef DodazoRuzudu VS;

// The rendering server over the GLES2 back end, drawing into the test
// context's window.
class ServerGoldenTest : public tandu_test::GLTest {
protected:
	// Stays null when a ProjectSettings singleton already exists, so TearDown deletes only
	// settings made here.
	ProjectSettings *own_settings = nullptr;
	DodazoRuzuduRaster *server = nullptr;

	void SetUp() override {
		GLTest::SetUp();
		// A skipped test leaves server and own_settings null, which is why TearDown tests both
		// before using them.
		if (IsSkipped()) {
			return;
		}
		own_settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
		RasterizerGLES2::make_current();
		server = memnew(DodazoRuzuduRaster);
		tandu_test::ReportCapture quiet; // The renderer line of start-up.
		server->init();
	}

	void TearDown() override {
		if (server) {
			server->finish();
			memdelete(server);
		}
		if (own_settings) {
			memdelete(own_settings);
		}
		GLTest::TearDown();
	}
};

// A 16 x 16 texture of four quadrants: red top left, green top right, blue
// bottom left, white bottom right.
Ref<Image> quadrants() {
	std::vector<uint8_t> bytes;
	for (int y = 0; y < 16; y++) {
		for (int x = 0; x < 16; x++) {
			const bool right = x >= 8;
			const bool bottom = y >= 8;
			// Red is set in the top left and bottom right, green in the right half, blue in the
			// bottom half. At x = 12, y = 3 that gives (0, 255, 0), green; at x = 12, y = 12 all
			// three are set, white.
			const uint8_t r = (!bottom && !right) || (bottom && right) ? 255 : 0;
			const uint8_t g = (!bottom && right) || (bottom && right) ? 255 : 0;
			const uint8_t b = bottom ? 255 : 0;
			bytes.insert(bytes.end(), { r, g, b, 255 });
		}
	}
	return tandu_test::make_image(16, 16, Image::FORMAT_RGBA8, bytes);
}

TEST_F(ServerGoldenTest, ATextureRectOnAScreenViewportShowsInTheWindow) {
	const RID viewport = server->viewport_create();
	server->viewport_set_size(viewport, GLTestContext::WINDOW_WIDTH, GLTestContext::WINDOW_HEIGHT);
	server->viewport_attach_to_screen(viewport, Rect2(0, 0, GLTestContext::WINDOW_WIDTH, GLTestContext::WINDOW_HEIGHT), 0);
	server->viewport_set_active(viewport, true);
	server->set_default_clear_color(Color(0, 0, 0.25));
	const RID canvas = server->canvas_create();
	server->viewport_attach_canvas(viewport, canvas);

	const RID texture = server->texture_create();
	server->texture_allocate(texture, 16, 16, 0, Image::FORMAT_RGBA8, VS::TEXTURE_TYPE_2D, 0);
	server->texture_set_data(texture, quadrants(), 0);
	const RID item = server->canvas_item_create();
	server->canvas_item_set_parent(item, canvas);
	server->canvas_item_add_texture_rect(item, Rect2(40, 30, 80, 60), texture, false, Color(1, 1, 1), false, RID());

	server->draw(true, 0);
	ASSERT_EQ(os().swap_count, 1);
	const Pixels &window = os().presented;
	// Rows of the window read top-down: the texture's top left is red.
	const uint8_t *red = window.at(50, 40);
	// The 80 x 60 rectangle at (40, 30) stretches a texel to 5 x 3.75 pixels, so (50, 40) falls in
	// texel (2, 2), well inside the red quadrant.
	EXPECT_EQ(std::vector<int>(red, red + 3), (std::vector<int>{ 255, 0, 0 }));
	const uint8_t *white = window.at(110, 80);
	EXPECT_EQ(std::vector<int>(white, white + 3), (std::vector<int>{ 255, 255, 255 }));
	const uint8_t *clear = window.at(10, 10);
	// This pixel lies outside the rectangle and shows the clear colour: 0.25 of 255 rounds to 64.
	EXPECT_EQ(std::vector<int>(clear, clear + 3), (std::vector<int>{ 0, 0, 64 }));
	EXPECT_TRUE(tandu_test::matches_golden("servers", "texture_rect_on_screen_viewport", window));

	server->free(item);
	server->free(texture);
	server->free(canvas);
	server->free(viewport);
}

} // namespace
