/*
 * Checks the numbers behind a texture-based progress control and a plain bar: how angles and fill
 * degrees are normalised, where a radial fill meets the border, which polygon is drawn and how
 * small each control may get. Most tests run a table of rows against one control, so a row has to
 * set everything it depends on. Border points and centres are compared in texture fractions from 0
 * to 1, drawn polygons in pixels. The polygon test sets properties, clears the recorded drawing,
 * runs a step and then reads what the server was given.
 */
#include "scene/gui/gui_test_util.h"

#include "scene/gui/progress_bar.h"
#include "scene/gui/texture_progress.h"
#include "scene/resources/texture.h"

#include <cmath>
#include <limits>

using namespace tandu_test;

namespace {

class ProgressTest : public GuiTreeTest {
protected:
	// The pixels are never filled in; the tests use only the size.
	static Ref<ImageTexture> blank_texture(int p_width, int p_height) {
		Ref<Image> image;
		image.instance();
		image->create(p_width, p_height, false, Image::FORMAT_RGBA8);
		Ref<ImageTexture> t;
		t.instance();
		t->create_from_image(image);
		return t;
	}
};

TEST_F(ProgressTest, RadialAnglesWrapAndHugeOnesEndAtOnce) {
	const float inf = std::numeric_limits<float>::infinity();
	const float nan = std::numeric_limits<float>::quiet_NaN();
	struct Case {
		float set, stored;
	};
	// Angles wrap into 0 to 360 with both ends allowed, and the sign decides which end a full turn
	// gets: 720 is stored as 360, but -1080 as 0. Others land in between: 370 - 360 = 10 and -450
	// + 720 = 270. Infinities and NaN become 0.
	const Case cases[] = {
		{ 0, 0 },
		{ 90, 90 },
		{ 360, 360 },
		{ 720, 360 },
		{ 370, 10 },
		{ -90, 270 },
		{ -450, 270 },
		{ -360, 0 },
		{ -1080, 0 },
		// Repeated subtraction of 360 would never end on these.
		{ 1e30f, std::fmod(1e30f, 360.0f) },
		{ -1e30f, std::fmod(-1e30f, 360.0f) + 360 },
		{ inf, 0 },
		{ -inf, 0 },
		{ nan, 0 },
	};
	TextureProgress *tp = add(memnew(TextureProgress));
	for (const Case &c : cases) {
		tp->set_radial_initial_angle(c.set);
		EXPECT_FLOAT_EQ(tp->get_radial_initial_angle(), c.stored) << c.set;
		EXPECT_GE(tp->get_radial_initial_angle(), 0) << c.set;
		EXPECT_LE(tp->get_radial_initial_angle(), 360) << c.set;
	}
	// Fill degrees are clamped, not wrapped: 400 becomes 360 and not 40. Infinity therefore ends
	// at 360 here, whereas as an angle it gives 0.
	const Case degrees[] = { { 400, 360 }, { -5, 0 }, { 180, 180 }, { nan, 0 }, { inf, 360 } };
	for (const Case &c : degrees) {
		tp->set_fill_degrees(c.set);
		EXPECT_EQ(tp->get_fill_degrees(), c.stored) << c.set;
	}
	// 9 is the first value past the valid fill modes, and 4 the first past the four margins.
	EXPECT_REPORT(tp->set_fill_mode(9), "Index p_fill=9 out of size (9=9)");
	EXPECT_REPORT(tp->set_stretch_margin(Margin(4), 3), "Index (int)p_margin=4 out of size (4=4)");
	// A bad index is reported and the getter still returns 0.
	EXPECT_REPORTS(EXPECT_EQ(tp->get_stretch_margin(Margin(-1)), 0), "Index (int)p_margin=-1 out of size (4=4)");
}

TEST_F(ProgressTest, BorderPointsOfTheRadialFillLieOnTheBorder) {
	TextureProgress *tp = add(memnew(TextureProgress));
	// Without a progress texture there is no border to find, and the result is the zero point.
	EXPECT_EQ(tp->unit_val_to_uv(0.3f), Point2());
	tp->set_progress_texture(blank_texture(40, 20));
	struct Case {
		Point2 offset;
		// A fraction of a full turn, clockwise from the middle of the top edge: 0.25 is the right
		// side, 0.5 the bottom. Negative values go the other way, so -0.125 meets the same corner
		// as 0.875.
		float value;
		Point2 expected;
	};
	// Eighths of a turn belong to corners and not to true 45 degree lines. With the centre moved
	// by (-10, 5) to (0.25, 0.75), such a line to the upper left would leave at (0, 0.5), yet
	// 0.875 must give (0, 0).
	const Case cases[] = {
		{ Point2(), 0, Point2(0.5, 0) },
		{ Point2(), 0.25f, Point2(1, 0.5) },
		{ Point2(), 0.5f, Point2(0.5, 1) },
		{ Point2(), 0.125f, Point2(1, 0) },
		{ Point2(), 0.375f, Point2(1, 1) },
		{ Point2(), 0.625f, Point2(0, 1) },
		{ Point2(), -0.125f, Point2(0, 0) },
		// Diagonals land on the corners whatever the centre.
		{ Point2(-10, 5), 0.125f, Point2(1, 0) },
		{ Point2(-10, 5), 0.875f, Point2(0, 0) },
		// A centre pushed off the texture is held on its edge.
		{ Point2(-100, 0), 0.25f, Point2(1, 0.5) },
	};
	for (const Case &c : cases) {
		tp->set_radial_center_offset(c.offset);
		const Point2 uv = tp->unit_val_to_uv(c.value);
		EXPECT_NEAR(uv.x, c.expected.x, 1e-5) << c.value << " " << utf8(String(c.offset));
		EXPECT_NEAR(uv.y, c.expected.y, 1e-5) << c.value << " " << utf8(String(c.offset));
	}
}

// A radial fill is the polygon from the centre through the start, every
// corner passed and the end, in angle order whichever way it fills.
TEST_F(ProgressTest, RadialFillsAreTheCentreAndTheBorderPointsInAngleOrder) {
	TextureProgress *tp = add(memnew(TextureProgress));
	tp->set_progress_texture(blank_texture(40, 20));
	// With a maximum of 100, a value of 25 is a quarter turn.
	tp->set_max(100);
	struct Case {
		int mode;
		float initial_angle;
		double value;
		std::vector<Vector2> points;
	};
	// The second row fills a quarter turn backwards from the top, yet its points run from the end
	// (0, 10) over the corner (0, 0) to the start (20, 0). The row that fills both ways splits its
	// half turn into a quarter on each side of the start.
	const Case cases[] = {
		{ TextureProgress::FILL_CLOCKWISE, 0, 25, { Vector2(20, 10), Vector2(20, 0), Vector2(40, 0), Vector2(40, 10) } },
		{ TextureProgress::FILL_COUNTER_CLOCKWISE, 0, 25, { Vector2(20, 10), Vector2(0, 10), Vector2(0, 0), Vector2(20, 0) } },
		{ TextureProgress::FILL_CLOCKWISE_AND_COUNTER_CLOCKWISE, 0, 50, { Vector2(20, 10), Vector2(0, 10), Vector2(0, 0), Vector2(40, 0), Vector2(40, 10) } },
		{ TextureProgress::FILL_CLOCKWISE, 90, 50, { Vector2(20, 10), Vector2(40, 10), Vector2(40, 20), Vector2(0, 20), Vector2(0, 10) } },
		{ TextureProgress::FILL_COUNTER_CLOCKWISE, 180, 75, { Vector2(20, 10), Vector2(0, 10), Vector2(0, 0), Vector2(40, 0), Vector2(40, 20), Vector2(20, 20) } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.mode << " from " << c.initial_angle << " at " << c.value);
		tp->set_fill_mode(c.mode);
		tp->set_radial_initial_angle(c.initial_angle);
		tp->set_value(c.value);
		// Only this row's drawing may count. If the control did not redraw, the lookup below
		// yields an empty list and the size check fails.
		server->polygon_points.clear();
		step();
		const std::vector<Vector2> &points = server->polygon_points[tp->get_canvas_item()];
		// Stops the test here, because the loop below indexes both lists by the same position.
		ASSERT_EQ(points.size(), c.points.size());
		for (size_t i = 0; i < points.size(); i++) {
			EXPECT_NEAR(points[i].x, c.points[i].x, 1e-4) << i;
			EXPECT_NEAR(points[i].y, c.points[i].y, 1e-4) << i;
		}
	}
}

TEST_F(ProgressTest, AnEmptyTextureOrAnOffsetThatIsNotANumberKeepsTheCentreOnTheTexture) {
	const float nan = std::numeric_limits<float>::quiet_NaN();
	struct Case {
		Size2 texture;
		Point2 offset;
		Point2 centre;
	};
	// NaN on one axis sends only that axis to 0; the other keeps its middle, 0.5.
	const Case cases[] = {
		{ Size2(0, 0), Point2(), Point2(0, 0) },
		{ Size2(40, 20), Point2(nan, 0), Point2(0, 0.5) },
		{ Size2(40, 20), Point2(0, nan), Point2(0.5, 0) },
	};
	TextureProgress *tp = add(memnew(TextureProgress));
	for (const Case &c : cases) {
		SCOPED_TRACE(utf8(String(c.texture)));
		// The zero size marks the row whose texture object exists but has no image, so that
		// dividing by its size would not give a usable centre.
		if (c.texture == Size2()) {
			Ref<ImageTexture> empty;
			empty.instance(); // Holds no image.
			tp->set_progress_texture(empty);
		} else {
			tp->set_progress_texture(blank_texture(int(c.texture.x), int(c.texture.y)));
		}
		tp->set_radial_center_offset(c.offset);
		const Point2 centre = tp->get_relative_center();
		EXPECT_EQ(centre, c.centre) << utf8(String(centre));
		// The start, a point along an edge and a corner. Only finiteness is checked, since the
		// centre was compared exactly above.
		for (float value : { 0.0f, 0.3f, 0.875f }) {
			const Point2 uv = tp->unit_val_to_uv(value);
			EXPECT_TRUE(std::isfinite(uv.x) && std::isfinite(uv.y)) << value << " " << utf8(String(uv));
		}
	}
}

TEST_F(ProgressTest, MinimumSizesComeFromTexturesMarginsOrTheTheme) {
	TextureProgress *tp = add(memnew(TextureProgress));
	EXPECT_EQ(tp->get_minimum_size(), Size2(1, 1));
	tp->set_progress_texture(blank_texture(7, 3));
	EXPECT_EQ(tp->get_minimum_size(), Size2(7, 3));
	// The over texture is the largest but does not count, and the under texture wins over the
	// progress texture's 7 by 3.
	tp->set_over_texture(blank_texture(50, 50));
	tp->set_under_texture(blank_texture(20, 10));
	EXPECT_EQ(tp->get_minimum_size(), Size2(20, 10));
	// With stretching on, the margins replace the texture sizes: left plus right is 4 + 0, top
	// plus bottom 0 + 6.
	tp->set_nine_patch_stretch(true);
	tp->set_stretch_margin(MARGIN_LEFT, 4);
	tp->set_stretch_margin(MARGIN_BOTTOM, 6);
	EXPECT_EQ(tp->get_minimum_size(), Size2(4, 6));
	// Margins whose sum passes the int range add up all the same.
	tp->set_stretch_margin(MARGIN_LEFT, 2000000000);
	// Together 4000000000, above the 2147483647 that a 32-bit int can hold, so the sum must not be
	// formed in int.
	tp->set_stretch_margin(MARGIN_RIGHT, 2000000000);
	EXPECT_EQ(tp->get_minimum_size(), Size2(4e9, 6));
	tp->set_stretch_margin(MARGIN_LEFT, 4);
	tp->set_stretch_margin(MARGIN_RIGHT, 0);
	EXPECT_EQ(tp->get_mouse_filter(), Control::MOUSE_FILTER_PASS);

	ProgressBar *bar = add(memnew(ProgressBar));
	EXPECT_EQ(bar->get_step(), 0.01);
	EXPECT_EQ(bar->get_v_size_flags(), 0);
	// Boxes without margins leave nothing to add up, which exposes the lower limit of 1 by 1.
	theme->set_stylebox("bg", "ProgressBar", make_margin_box(0, 0, 0, 0));
	theme->set_stylebox("fg", "ProgressBar", make_margin_box(0, 0, 0, 0));
	// Keeps the percentage text out of the minimum size, so only the style boxes matter.
	bar->set_percent_visible(false);
	EXPECT_EQ(bar->get_minimum_size(), Size2(1, 1));
	// The background box alone now decides: 3 + 5 = 8 and 4 + 6 = 10.
	theme->set_stylebox("bg", "ProgressBar", make_margin_box(3, 4, 5, 6));
	EXPECT_EQ(bar->get_minimum_size(), Size2(8, 10));
}

} // namespace
