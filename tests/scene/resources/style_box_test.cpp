// Style boxes: content margins, the texture nine-patch and the line bar, and
// side indices from scripts.

#include "scene/resources/style_box.h"

#include "support/recording_visual_server.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

using namespace tandu_test;

namespace {

// These tests check style box margins and what drawing sends to the visual server. The recorder
// overrides the two canvas calls and keeps only their rectangles, in call order, dropping item,
// colour and margins. A test sets up a box, calls draw with an empty RID, then compares the
// recorded geometry with exact values.
class StyleBoxRecorder : public RecordingVisualServer {
public:
	std::vector<Rect2> rects;
	std::vector<Rect2> patches;
	std::vector<Rect2> patch_sources;
	void canvas_item_add_rect(RID p_item, const Rect2 &p_rect, const Color &p_color) override { rects.push_back(p_rect); }
	void canvas_item_add_nine_patch(RID p_item, const Rect2 &p_rect, const Rect2 &p_source_rect, RID p_texture, const Vector2 &p_top_left_margin, const Vector2 &p_bottom_right_margin, NinePatchAxisMode p_x_axis_mode, NinePatchAxisMode p_y_axis_mode, bool p_draw_center, const Color &p_modulate, RID p_normal_map) override {
		patches.push_back(p_rect);
		patch_sources.push_back(p_source_rect);
	}
};

class StyleBoxTest : public ::testing::Test {
protected:
	// Built anew for each test, so the recorded lists start empty.
	StyleBoxRecorder server;
};

TEST_F(StyleBoxTest, ContentMarginsFallBackToTheStyle) {
	Ref<StyleBoxEmpty> empty = memnew(StyleBoxEmpty);
	Ref<StyleBoxTexture> texture = memnew(StyleBoxTexture);
	Ref<StyleBoxLine> line = memnew(StyleBoxLine);
	EXPECT_EQ(empty->get_margin(MARGIN_LEFT), 0);
	EXPECT_EQ(texture->get_margin(MARGIN_TOP), 0);
	// One pixel of margin on each side: 1 + 1 gives the size, while the offset counts only left
	// and top.
	EXPECT_EQ(line->get_minimum_size(), Size2(2, 2));
	EXPECT_EQ(line->get_offset(), Point2(1, 1));

	// Zero is a real margin and is kept; a negative value, even -0.5, brings back the line's own
	// margin of 1.
	line->set_default_margin(MARGIN_LEFT, 0);
	EXPECT_EQ(line->get_margin(MARGIN_LEFT), 0);
	line->set_default_margin(MARGIN_LEFT, -0.5);
	EXPECT_EQ(line->get_margin(MARGIN_LEFT), 1);

	// Side indices from scripts are checked.
	EXPECT_REPORT(EXPECT_EQ(line->get_margin(Margin(4)), 0), "Index (int)p_margin=4 out of size (4=4)");
	EXPECT_REPORT(line->set_default_margin(Margin(-1), 3), "Index (int)p_margin=-1 out of size (4=4)");
	EXPECT_REPORT(EXPECT_EQ(texture->get_expand_margin_size(Margin(7)), 0), "Index (int)p_expand_margin=7 out of size (4=4)");
	EXPECT_REPORT(texture->set_margin_size(Margin(4), 3), "Index (int)p_margin=4 out of size (4=4)");
}

TEST_F(StyleBoxTest, TextureNinePatches) {
	Ref<StyleBoxTexture> box = memnew(StyleBoxTexture);
	EXPECT_EQ(box->get_center_size(), Size2());
	Ref<ImageTexture> texture = memnew(ImageTexture);
	texture->create(64, 32, Image::FORMAT_RGBA8);

	box->set_texture(texture);
	EXPECT_EQ(box->get_region_rect(), Rect2(0, 0, 64, 32));
	for (Margin m : { MARGIN_LEFT, MARGIN_TOP, MARGIN_RIGHT, MARGIN_BOTTOM }) {
		box->set_margin_size(m, 8);
	}
	// The margins come off both sides: 64 - 8 - 8 = 48 and 32 - 8 - 8 = 16.
	EXPECT_EQ(box->get_center_size(), Size2(48, 16));

	box->set_expand_margin_size_individual(2, 3, 4, 5);
	box->draw(RID(), Rect2(10, 10, 100, 50));
	ASSERT_EQ(server.patches.size(), 1u);
	// Order is left, top, right, bottom: the origin moves to 10 - 2, 10 - 3 and the size grows to
	// 100 + 2 + 4, 50 + 3 + 5.
	EXPECT_EQ(server.patches[0], Rect2(8, 7, 106, 58));
	EXPECT_EQ(server.patch_sources[0], Rect2(0, 0, 64, 32));

	box->set_texture(Ref<Texture>());
	EXPECT_EQ(box->get_region_rect(), Rect2());
	// The earlier patch is still recorded, so it must go before an empty list can show that
	// nothing was drawn.
	server.patches.clear();
	box->draw(RID(), Rect2(0, 0, 10, 10));
	EXPECT_TRUE(server.patches.empty());
}

TEST_F(StyleBoxTest, LineBarsTruncateToWholePixels) {
	Ref<StyleBoxLine> line = memnew(StyleBoxLine);
	line->draw(RID(), Rect2(10.7, 5.2, 100.9, 20));
	line->set_vertical(true);
	line->draw(RID(), Rect2(10.7, 5.2, 100.9, 20));
	line->set_vertical(false);
	line->set_grow_begin(0);
	line->set_grow_end(0);
	line->draw(RID(), Rect2(3, 4, 7.9, 2));
	ASSERT_EQ(server.rects.size(), 3u);
	// Growing by 1 at each end gives x 9.7 and length 102.9, cut to 9 and 102.
	EXPECT_EQ(server.rects[0], Rect2(9, 5, 102, 1));
	// Vertical growth moves to y: 5.2 - 1 is cut to 4 and 20 + 2 is 22, while x 10.7 becomes 10.
	EXPECT_EQ(server.rects[1], Rect2(10, 4, 1, 22));
	EXPECT_EQ(server.rects[2], Rect2(3, 4, 7, 1));
}

} // namespace
