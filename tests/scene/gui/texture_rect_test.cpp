#include "scene/gui/gui_test_util.h"

#include "scene/gui/nine_patch_rect.h"
#include "scene/gui/texture_rect.h"

using namespace tandu_test;

namespace {

Ref<ImageTexture> texture_rect_test_texture(int p_width, int p_height) {
	Ref<Image> image;
	image.instance();
	image->create(p_width, p_height, false, Image::FORMAT_RGBA8);
	Ref<ImageTexture> texture;
	texture.instance();
	texture->create_from_image(image, 0);
	return texture;
}

class TextureRectTest : public GuiTreeTest {
protected:
	std::vector<std::string> drawn(CanvasItem *p_item) {
		step();
		return server->commands[p_item->get_canvas_item()];
	}
};

TEST_F(TextureRectTest, EachModeDrawsOneRectangle) {
	struct Case {
		TextureRect::StretchMode mode;
		bool expand;
		std::string command;
	};
	// A 64 x 32 texture in a 100 x 100 control.
	const Case cases[] = {
		{ TextureRect::STRETCH_SCALE_ON_EXPAND, false, "texture_rect " + rect_text(Rect2(0, 0, 64, 32)) },
		{ TextureRect::STRETCH_SCALE_ON_EXPAND, true, "texture_rect " + rect_text(Rect2(0, 0, 100, 100)) },
		{ TextureRect::STRETCH_SCALE, false, "texture_rect " + rect_text(Rect2(0, 0, 100, 100)) },
		{ TextureRect::STRETCH_TILE, false, "texture_rect " + rect_text(Rect2(0, 0, 100, 100)) + " tile" },
		{ TextureRect::STRETCH_KEEP, false, "texture_rect " + rect_text(Rect2(0, 0, 64, 32)) },
		{ TextureRect::STRETCH_KEEP_CENTERED, false, "texture_rect " + rect_text(Rect2(18, 34, 64, 32)) },
		{ TextureRect::STRETCH_KEEP_ASPECT, false, "texture_rect " + rect_text(Rect2(0, 0, 100, 50)) },
		{ TextureRect::STRETCH_KEEP_ASPECT_CENTERED, false, "texture_rect " + rect_text(Rect2(0, 25, 100, 50)) },
		{ TextureRect::STRETCH_KEEP_ASPECT_COVERED, false, "texture_rect_region " + rect_text(Rect2(0, 0, 100, 100)) + " " + rect_text(Rect2(16, 0, 32, 32)) },
	};
	TextureRect *tr = add(memnew(TextureRect));
	EXPECT_EQ(tr->get_mouse_filter(), Control::MOUSE_FILTER_PASS);
	EXPECT_TRUE(drawn(tr).empty()) << "nothing without a texture";
	tr->set_texture(texture_rect_test_texture(64, 32));
	for (const Case &c : cases) {
		SCOPED_TRACE(c.command);
		tr->set_expand(c.expand);
		tr->set_stretch_mode(c.mode);
		tr->set_size(Size2(100, 100));
		EXPECT_EQ(drawn(tr), std::vector<std::string>{ c.command });
	}
	// Centred keeps fractions; keep-aspect centred whole pixels.
	tr->set_expand(true);
	tr->set_size(Size2(101, 101));
	tr->set_stretch_mode(TextureRect::STRETCH_KEEP_CENTERED);
	EXPECT_EQ(drawn(tr), std::vector<std::string>{ "texture_rect " + rect_text(Rect2(18.5, 34.5, 64, 32)) });
	tr->set_stretch_mode(TextureRect::STRETCH_KEEP_ASPECT_CENTERED);
	EXPECT_EQ(drawn(tr), std::vector<std::string>{ "texture_rect " + rect_text(Rect2(0, 25, 101, 50)) });
}

TEST_F(TextureRectTest, MinimumSizeIsTheTextureUntilExpanded) {
	TextureRect *tr = add(memnew(TextureRect));
	EXPECT_EQ(tr->get_minimum_size(), Size2());
	tr->set_texture(texture_rect_test_texture(64, 32));
	EXPECT_EQ(tr->get_minimum_size(), Size2(64, 32));
	tr->set_size(Size2(10, 10));
	settle();
	EXPECT_EQ(tr->get_size(), Size2(64, 32)) << "the control cannot be smaller than the texture";
	tr->set_expand(true);
	EXPECT_EQ(tr->get_minimum_size(), Size2());
	tr->set_size(Size2(10, 10));
	settle();
	EXPECT_EQ(tr->get_size(), Size2(10, 10));
}

TEST_F(TextureRectTest, AnEmptyTextureKeepsNoAspect) {
	Ref<ImageTexture> empty;
	empty.instance();
	TextureRect *tr = add(memnew(TextureRect));
	tr->set_texture(empty);
	tr->set_expand(true);
	tr->set_size(Size2(50, 50));
	const TextureRect::StretchMode modes[] = { TextureRect::STRETCH_KEEP_ASPECT, TextureRect::STRETCH_KEEP_ASPECT_CENTERED, TextureRect::STRETCH_KEEP_ASPECT_COVERED };
	for (TextureRect::StretchMode mode : modes) {
		tr->set_stretch_mode(mode);
		EXPECT_NO_REPORT(EXPECT_TRUE(drawn(tr).empty()) << mode);
	}
	// Nor does an empty control cover anything.
	tr->set_texture(texture_rect_test_texture(8, 8));
	tr->set_size(Size2());
	EXPECT_TRUE(drawn(tr).empty());
}

TEST_F(TextureRectTest, NinePatchPassesItsMarginsModesAndRegion) {
	NinePatchRect *np = add(memnew(NinePatchRect));
	EXPECT_EQ(np->get_mouse_filter(), Control::MOUSE_FILTER_IGNORE);
	np->set_size(Size2(40, 30));
	EXPECT_TRUE(drawn(np).empty()) << "nothing without a texture";

	Ref<ImageTexture> texture = texture_rect_test_texture(16, 16);
	np->set_texture(texture);
	for (int m = 0; m < 4; m++) {
		np->set_patch_margin(Margin(m), 8);
	}
	EXPECT_EQ(np->get_minimum_size(), Size2(16, 16));
	np->set_h_axis_stretch_mode(NinePatchRect::AXIS_STRETCH_MODE_TILE);
	np->set_v_axis_stretch_mode(NinePatchRect::AXIS_STRETCH_MODE_TILE_FIT);
	np->set_draw_center(false);
	EXPECT_EQ(drawn(np), std::vector<std::string>{ "nine_patch " + rect_text(Rect2(0, 0, 40, 30)) + " " + rect_text(Rect2()) + " 8, 8 8, 8 axes 1 2" });

	np->set_patch_margin(MARGIN_LEFT, 3);
	np->set_region_rect(Rect2(1, 2, 12, 10));
	np->set_draw_center(true);
	EXPECT_EQ(drawn(np), std::vector<std::string>{ "nine_patch " + rect_text(Rect2(0, 0, 40, 30)) + " " + rect_text(Rect2(1, 2, 12, 10)) + " 3, 8 8, 8 axes 1 2 center" });

	EXPECT_REPORT(np->set_patch_margin(Margin(4), 1), "Index (int)p_margin=4 out of size (4=4)");
	EXPECT_REPORT(EXPECT_EQ(np->get_patch_margin(Margin(-1)), 0), "Index (int)p_margin=-1 out of size (4=4)");
	EXPECT_EQ(np->get_minimum_size(), Size2(11, 16));
	EXPECT_EQ(np->get("patch_margin_left"), Variant(3));
}

TEST_F(TextureRectTest, NinePatchSignalsOnlyANewTexture) {
	NinePatchRect *np = add(memnew(NinePatchRect));
	TraceNode *listener = make_node("L");
	root()->add_child(listener);
	np->connect("texture_changed", listener, "on_plain");
	Ref<ImageTexture> texture = texture_rect_test_texture(4, 4);
	trace().clear();
	np->set_texture(texture);
	np->set_texture(texture);
	np->set_texture(Ref<Texture>());
	EXPECT_EQ(trace(), (std::vector<std::string>{ "L:on_plain", "L:on_plain" }));
}

} // namespace
