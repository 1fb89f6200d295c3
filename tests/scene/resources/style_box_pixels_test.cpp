// Style boxes drawn through the GLES2 canvas on the offscreen context and
// read back: a square flat box and a nine-patch exactly (nearest filtering),
// a rounded anti-aliased box against ImageMagick's rounded rectangle by a
// PSNR floor. Any GL error fails the test.

#include "scene/resources/style_box.h"

#include "drivers/gles2/canvas_test_fixture.h"
#include "support/recording_visual_server.h"
#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace tandu_test;

namespace {

// Hands the style boxes' commands to a canvas item of the rasterizer and
// their textures to the GLES2 storage, so the boxes draw as a game's do.
class ForwardingServer : public RecordingVisualServer {
public:
	RasterizerStorageGLES2 *storage = nullptr;
	Item *item = nullptr;

	RID texture_create() override { return storage->texture_create(); }
	void texture_allocate(RID p_texture, int p_width, int p_height, int p_depth, Image::Format p_format, TextureType p_type, uint32_t p_flags) override {
		storage->texture_allocate(p_texture, p_width, p_height, p_depth, p_format, p_type, p_flags);
	}
	void texture_set_data(RID p_texture, const Ref<Image> &p_image, int p_layer) override { storage->texture_set_data(p_texture, p_image, p_layer); }
	void texture_set_flags(RID p_texture, uint32_t p_flags) override { storage->texture_set_flags(p_texture, p_flags); }
	void free(RID p_rid) override { storage->free(p_rid); }

	void canvas_item_add_rect(RID p_item, const Rect2 &p_rect, const Color &p_color) override {
		Item::CommandRect *rect = add_command<Item::CommandRect>(*item);
		rect->rect = p_rect;
		rect->modulate = p_color;
	}
	void canvas_item_add_nine_patch(RID p_item, const Rect2 &p_rect, const Rect2 &p_source, RID p_texture, const Vector2 &p_topleft, const Vector2 &p_bottomright, NinePatchAxisMode p_x_axis_mode, NinePatchAxisMode p_y_axis_mode, bool p_draw_center, const Color &p_modulate, RID p_normal_map) override {
		Item::CommandNinePatch *patch = add_command<Item::CommandNinePatch>(*item);
		patch->rect = p_rect;
		patch->source = p_source;
		patch->texture = p_texture;
		patch->margin[MARGIN_LEFT] = p_topleft.x;
		patch->margin[MARGIN_TOP] = p_topleft.y;
		patch->margin[MARGIN_RIGHT] = p_bottomright.x;
		patch->margin[MARGIN_BOTTOM] = p_bottomright.y;
		patch->draw_center = p_draw_center;
		patch->color = p_modulate;
		patch->axis_x = p_x_axis_mode;
		patch->axis_y = p_y_axis_mode;
	}
	void canvas_item_add_triangle_array(RID p_item, const Vector<int> &p_indices, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, const Vector<int> &p_bones, const Vector<float> &p_weights, RID p_texture, int p_count, RID p_normal_map) override {
		Item::CommandPolygon *polygon = add_command<Item::CommandPolygon>(*item);
		polygon->indices = p_indices;
		polygon->points = p_points;
		polygon->colors = p_colors;
		polygon->uvs = p_uvs;
		polygon->texture = p_texture;
		polygon->count = p_count < 0 ? p_indices.size() : p_count;
	}
};

class StyleBoxPixels : public CanvasRenderTest {
protected:
	ForwardingServer *server = nullptr;
	TempDir dir;

	void SetUp() override {
		CanvasRenderTest::SetUp();
		if (IsSkipped()) {
			return;
		}
		server = new ForwardingServer;
		server->storage = storage;
	}
	void TearDown() override {
		delete server;
		CanvasRenderTest::TearDown();
	}

	// Draws the box into rect on a black 64 x 64 target.
	Pixels draw_box(const Ref<StyleBox> &p_box, const Rect2 &p_rect) {
		Item item;
		server->item = &item;
		p_box->draw(RID(), p_rect);
		server->item = nullptr;
		return draw(make_target(), { &item });
	}

	// An ImageMagick picture of the same size as RGBA bytes.
	std::vector<uint8_t> magick(const std::string &p_draw) {
		std::string out;
		EXPECT_TRUE(run_command("convert -size 64x64 xc:black " + p_draw + " -depth 8 rgba:-", &out)) << p_draw;
		return std::vector<uint8_t>(out.begin(), out.end());
	}
};

TEST_F(StyleBoxPixels, SquareFlatBoxIsExact) {
	Ref<StyleBoxFlat> box = memnew(StyleBoxFlat);
	box->set_bg_color(Color(0, 0, 1));
	box->set_border_color_all(Color(1, 0, 0));
	box->set_border_width_all(4);
	const Pixels pixels = draw_box(box, Rect2(8, 8, 48, 40));
	const std::vector<uint8_t> expected = magick("-fill red -draw 'rectangle 8,8 55,47' -fill blue -draw 'rectangle 12,12 51,43'");
	ASSERT_EQ(pixels.rgba.size(), expected.size());
	EXPECT_TRUE(pixels.rgba == expected);
	EXPECT_TRUE(pixel_is(pixels, 8, 8, 255, 0, 0));
	EXPECT_TRUE(pixel_is(pixels, 12, 12, 0, 0, 255));
	EXPECT_TRUE(pixel_is(pixels, 7, 7, 0, 0, 0));
	EXPECT_TRUE(GLTestContext::take_errors().empty());
}

TEST_F(StyleBoxPixels, NinePatchStretchesItsPiecesAsImageMagickResizes) {
	// A 16 x 16 picture of 4-pixel margins: every texel its own colour.
	std::vector<uint8_t> bytes;
	for (int y = 0; y < 16; y++) {
		for (int x = 0; x < 16; x++) {
			const uint8_t c[4] = { uint8_t(x * 16), uint8_t(y * 16), uint8_t(128 + (x ^ y) * 8), 255 };
			bytes.insert(bytes.end(), c, c + 4);
		}
	}
	const std::string raw = dir.write("source.rgba", std::string(bytes.begin(), bytes.end()));
	const std::string source = dir.path() + "/source.png";
	ASSERT_TRUE(run_command("convert -size 16x16 -depth 8 'rgba:" + raw + "' '" + source + "'"));

	Ref<ImageTexture> texture = memnew(ImageTexture);
	texture->create_from_image(make_image(16, 16, Image::FORMAT_RGBA8, bytes), 0);
	Ref<StyleBoxTexture> box = memnew(StyleBoxTexture);
	box->set_texture(texture);
	for (int m = 0; m < 4; m++) {
		box->set_margin_size(Margin(m), 4);
	}
	// Centre 8 -> 32 and edges likewise: whole multiples, so nearest
	// sampling repeats each texel as a point resize does.
	const Pixels pixels = draw_box(box, Rect2(8, 8, 40, 40));

	// The nine pieces cut and resized by ImageMagick, laid on black.
	const std::string s = "'" + source + "'";
	const std::string pieces =
			"\\( " + s + " -crop 4x4+0+0 +repage \\) -geometry +8+8 -composite "
			"\\( " + s + " -crop 8x4+4+0 +repage -filter point -resize 32x4! \\) -geometry +12+8 -composite "
			"\\( " + s + " -crop 4x4+12+0 +repage \\) -geometry +44+8 -composite "
			"\\( " + s + " -crop 4x8+0+4 +repage -filter point -resize 4x32! \\) -geometry +8+12 -composite "
			"\\( " + s + " -crop 8x8+4+4 +repage -filter point -resize 32x32! \\) -geometry +12+12 -composite "
			"\\( " + s + " -crop 4x8+12+4 +repage -filter point -resize 4x32! \\) -geometry +44+12 -composite "
			"\\( " + s + " -crop 4x4+0+12 +repage \\) -geometry +8+44 -composite "
			"\\( " + s + " -crop 8x4+4+12 +repage -filter point -resize 32x4! \\) -geometry +12+44 -composite "
			"\\( " + s + " -crop 4x4+12+12 +repage \\) -geometry +44+44 -composite";
	const std::vector<uint8_t> expected = magick(pieces);
	ASSERT_EQ(pixels.rgba.size(), expected.size());
	int differing = 0;
	for (size_t i = 0; i < expected.size(); i++) {
		differing += pixels.rgba[i] != expected[i];
	}
	EXPECT_EQ(differing, 0);
	EXPECT_TRUE(GLTestContext::take_errors().empty());
}

TEST_F(StyleBoxPixels, RoundedAntiAliasedBoxFollowsImageMagicksOutline) {
	Ref<StyleBoxFlat> box = memnew(StyleBoxFlat);
	box->set_bg_color(Color(1, 1, 1));
	box->set_corner_radius_all(12);
	box->set_corner_detail(16);
	box->set_anti_aliased(true);
	const Pixels pixels = draw_box(box, Rect2(8, 8, 48, 48));
	const std::vector<uint8_t> expected = magick("-fill white -draw 'roundrectangle 8,8 55,55 12,12'");
	ASSERT_EQ(pixels.rgba.size(), expected.size());
	// Measured 25.8 dB: the fringes are drawn half a pixel in, as the box
	// shrinks itself for its anti-aliasing ring.
	EXPECT_GT(psnr(pixels.rgba, expected), 22.0);
	EXPECT_TRUE(pixel_is(pixels, 32, 32, 255, 255, 255));
	EXPECT_TRUE(pixel_is(pixels, 9, 9, 0, 0, 0)) << "the corner is cut";
	EXPECT_TRUE(GLTestContext::take_errors().empty());
}

} // namespace
