// Flat style boxes: the tessellation counts, fitted borders and radii, ring
// geometry, setter clamps and side indices.

#include "scene/resources/style_box.h"

#include "support/recording_visual_server.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tandu_test;

namespace {

class TriangleRecorder : public RecordingVisualServer {
public:
	Vector<int> indices;
	Vector<Vector2> points;
	Vector<Color> colors;
	int calls = 0;
	void canvas_item_add_triangle_array(RID p_item, const Vector<int> &p_indices, const Vector<Vector2> &p_points, const Vector<Color> &p_colors, const Vector<Vector2> &p_uvs, const Vector<int> &p_bones, const Vector<float> &p_weights, RID p_texture, int p_count, RID p_normal_map) override {
		indices = p_indices;
		points = p_points;
		colors = p_colors;
		calls++;
	}
};

class StyleBoxFlatTest : public ::testing::Test {
protected:
	TriangleRecorder server;
	Ref<StyleBoxFlat> box = memnew(StyleBoxFlat);
};

TEST_F(StyleBoxFlatTest, TheDefaultBoxIsTwoSquareRings) {
	box->draw(RID(), Rect2(0, 0, 100, 50));
	EXPECT_EQ(server.calls, 1);
	EXPECT_EQ(server.points.size(), 32);
	EXPECT_EQ(server.indices.size(), 222);
	int border = 0, background = 0;
	for (int i = 0; i < server.colors.size(); i++) {
		border += server.colors[i] == Color(0.8, 0.8, 0.8);
		background += server.colors[i] == Color(0.6, 0.6, 0.6);
	}
	EXPECT_EQ(border, 16);
	EXPECT_EQ(background, 16);
	for (int i = 0; i < server.indices.size(); i++) {
		ASSERT_LT(server.indices[i], server.points.size());
	}
}

TEST_F(StyleBoxFlatTest, EveryRingInOneCommand) {
	box->set_corner_radius_all(10);
	box->set_border_width_all(2);
	box->set_shadow_size(4);
	box->draw(RID(), Rect2(0, 0, 200, 100));
	EXPECT_EQ(server.points.size(), 360);
	EXPECT_EQ(server.colors.size(), 360);
	EXPECT_EQ(server.indices.size(), 2274);
}

// A shadow as wide as an int is refused (its ring reached past the int
// range around the box); the widest reaches far out, and every point stays a
// number.
TEST_F(StyleBoxFlatTest, ShadowAsWideAsAnInt) {
	box->set_corner_radius_all(10);
	box->set_border_width_all(2);
	EXPECT_REPORT(box->set_shadow_size(INT32_MAX), "StyleBoxFlat: 2147483647 for shadow_size is refused; it takes -1048576 to 1048576.");
	EXPECT_EQ(box->get_shadow_size(), 0);
	box->set_shadow_size(StyleBox::MAX_EXTENT);
	box->draw(RID(), Rect2(0, 0, 200, 100));
	EXPECT_EQ(server.points.size(), 360);
	EXPECT_EQ(server.indices.size(), 2274);
	for (int i = 0; i < server.points.size(); i++) {
		ASSERT_TRUE(std::isfinite(server.points[i].x) && std::isfinite(server.points[i].y)) << i;
	}
	// The shadow's outer ring (its odd points) lies the shadow's width out.
	float min_x = 0;
	for (int i = 1; i < 72; i += 2) {
		min_x = std::min(min_x, server.points[i].x);
	}
	EXPECT_LT(min_x, -0.99f * StyleBox::MAX_EXTENT);
}

TEST_F(StyleBoxFlatTest, BordersAndRadiiFitTheBox) {
	// Border widths top 30 and bottom 30 in a box 50 high become 25 each:
	// the centre ring starts 25 below the top.
	box->set_anti_aliased(false);
	box->set_border_width(MARGIN_TOP, 30);
	box->set_border_width(MARGIN_BOTTOM, 30);
	box->set_border_width(MARGIN_LEFT, 10);
	box->set_border_width(MARGIN_RIGHT, 10);
	box->draw(RID(), Rect2(0, 0, 100, 50));
	// Centre ring vertices come after the 16 of the border ring.
	float min_y = 1e9, max_y = -1e9, min_x = 1e9;
	for (int i = 16; i < 32; i++) {
		min_y = std::min(min_y, server.points[i].y);
		max_y = std::max(max_y, server.points[i].y);
		min_x = std::min(min_x, server.points[i].x);
	}
	EXPECT_FLOAT_EQ(min_y, 25);
	EXPECT_FLOAT_EQ(max_y, 25);
	EXPECT_FLOAT_EQ(min_x, 10);
	// The stored widths keep what was set.
	EXPECT_EQ(box->get_border_width(MARGIN_TOP), 30);

	// Radius 40 on a 100 × 50 box without border becomes a pill of 25.
	Ref<StyleBoxFlat> pill = memnew(StyleBoxFlat);
	pill->set_anti_aliased(false);
	pill->set_corner_radius_all(40);
	pill->set_corner_detail(2);
	pill->draw(RID(), Rect2(0, 0, 100, 50));
	// The outer vertex of the top-left corner at angle pi: (0, 25).
	EXPECT_NEAR(server.points[1].x, 0, 1e-4);
	EXPECT_NEAR(server.points[1].y, 25, 1e-4);
	// Its middle step lies at 5 pi / 4 around (25, 25).
	EXPECT_NEAR(server.points[3].x, 25 - 25 * std::sqrt(0.5), 1e-3);
	EXPECT_NEAR(server.points[3].y, 25 - 25 * std::sqrt(0.5), 1e-3);
}

TEST_F(StyleBoxFlatTest, AntiAliasingShrinksRoundedBoxesOnly) {
	box->set_corner_radius_all(5);
	box->set_draw_center(false);
	box->draw(RID(), Rect2(0, 0, 100, 50));
	// No border, no centre: only the border ring (of zero width) at (1, 1).
	EXPECT_EQ(server.points.size(), 72);
	float min_x = 1e9;
	for (int i = 0; i < server.points.size(); i++) {
		min_x = std::min(min_x, server.points[i].x);
	}
	EXPECT_NEAR(min_x, 1, 1e-4);
}

TEST_F(StyleBoxFlatTest, SettersClampAndSidesAreChecked) {
	box->set_aa_size(0);
	EXPECT_EQ(box->get_aa_size(), 1);
	box->set_aa_size(9);
	EXPECT_EQ(box->get_aa_size(), 5);
	box->set_corner_detail(-3);
	EXPECT_EQ(box->get_corner_detail(), 1);
	box->set_corner_detail(500);
	EXPECT_EQ(box->get_corner_detail(), 128);
	box->set_expand_margin_size(MARGIN_LEFT, 2.7);
	EXPECT_EQ(box->get_expand_margin_size(MARGIN_LEFT), 2.0);
	box->set_expand_margin_size(MARGIN_LEFT, -1.5);
	EXPECT_EQ(box->get_expand_margin_size(MARGIN_LEFT), -1.0);
	box->set_border_color(MARGIN_TOP, Color(1, 0, 0));
	EXPECT_EQ(box->get_border_color_all(), Color(1, 0, 0));
	EXPECT_REPORT(EXPECT_EQ(box->get_corner_radius(Corner(4)), 0), "Index (int)p_corner=4 out of size (4=4)");
	EXPECT_REPORT(box->set_border_width(Margin(-1), 3), "Index (int)p_margin=-1 out of size (4=4)");
}

} // namespace
