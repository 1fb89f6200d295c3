/*
 * Checks how separators, panels and reference rectangles measure and draw themselves, by reading
 * back the text commands the server recorded for a control's canvas item. The drawing tests give
 * the control a style and a size, run step() so that it draws, and then compare the recorded
 * commands. The command's name shows which kind of style box drew: "rect" for a line box,
 * "nine_patch" for a textured one. Minimum sizes are asked of the controls directly, with no frame
 * in between.
 */
#include "scene/gui/gui_test_util.h"

#include "scene/gui/panel.h"
#include "scene/gui/reference_rect.h"
#include "scene/gui/separator.h"

using namespace tandu_test;

namespace {

// A line box of the given thickness that draws exactly its rectangle's
// start and the thickness across, reporting that much as its minimum.
Ref<StyleBoxLine> make_line_box(int p_thickness, bool p_vertical) {
	Ref<StyleBoxLine> line;
	line.instance();
	line->set_thickness(p_thickness);
	line->set_vertical(p_vertical);
	line->set_grow_begin(0);
	line->set_grow_end(0);
	// The whole thickness goes on one far margin and the other three are zero: a vertical line of
	// 6 has 0 on the left and 6 on the right.
	line->set_default_margin(p_vertical ? MARGIN_LEFT : MARGIN_TOP, 0);
	line->set_default_margin(p_vertical ? MARGIN_RIGHT : MARGIN_BOTTOM, p_thickness);
	line->set_default_margin(p_vertical ? MARGIN_TOP : MARGIN_LEFT, 0);
	line->set_default_margin(p_vertical ? MARGIN_BOTTOM : MARGIN_RIGHT, 0);
	return line;
}

class PanelSeparatorTest : public GuiTreeTest {};

TEST_F(PanelSeparatorTest, SeparatorsCentreTheirLine) {
	struct Case {
		const char *what;
		bool vertical;
		Size2 size;
		int thickness;
		Rect2 line;
	};
	// The line starts at half the space left over, cut to a whole number: (20 - 2) / 2 = 9, (7 -
	// 2) / 2 = 2, and (2 - 6) / 2 = -2 when the line is the thicker.
	const Case cases[] = {
		{ "horizontal, 200 x 20, line 2", false, Size2(200, 20), 2, Rect2(0, 9, 200, 2) },
		{ "vertical, 7 wide, line 2", true, Size2(7, 30), 2, Rect2(2, 0, 2, 30) },
		{ "fractional size cut to 10 x 5", false, Size2(10.9f, 5.9f), 1, Rect2(0, 2, 10, 1) },
		{ "a line thicker than the separator reaches past it", true, Size2(2, 10), 6, Rect2(-2, 0, 6, 10) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// Both arms are cast to the base because the two pointer types have no common type for the
		// conditional operator.
		Separator *sep = c.vertical ? (Separator *)memnew(VSeparator) : (Separator *)memnew(HSeparator);
		sep->add_style_override("separator", make_line_box(c.thickness, c.vertical));
		// No minimum across, so the separator keeps the size given.
		sep->add_constant_override("separation", 0);
		add(sep);
		sep->set_size(c.size);
		step();
		const std::vector<std::string> &drawn = server->commands[sep->get_canvas_item()];
		// Stops the test here, since drawn[0] below must not be read from an empty list.
		ASSERT_EQ(drawn.size(), 1u);
		// The line box draws its rectangle's start, its length and the thickness.
		EXPECT_EQ(drawn[0], "rect " + rect_text(c.line) + " " + utf8(String(Color(0, 0, 0))));
		memdelete(sep);
	}
}

TEST_F(PanelSeparatorTest, SeparatorMinimumSizeTakesTheSeparationAcross) {
	theme->set_constant("separation", "HSeparator", 4);
	theme->set_constant("separation", "VSeparator", 4);
	HSeparator *h = add(memnew(HSeparator));
	VSeparator *v = add(memnew(VSeparator));
	// The constant sets the height of a horizontal separator and the width of a vertical one; the
	// length along the line stays at 3.
	EXPECT_EQ(h->get_minimum_size(), Size2(3, 4));
	EXPECT_EQ(v->get_minimum_size(), Size2(4, 3));
	// Without a theme of its own the default theme's 4 serves.
	VSeparator *bare = memnew(VSeparator);
	root()->add_child(bare);
	EXPECT_EQ(bare->get_minimum_size(), Size2(4, 3));
	// A theme of its own that lacks the constant still reaches the default.
	Ref<Theme> empty;
	empty.instance();
	bare->set_theme(empty);
	EXPECT_EQ(bare->get_minimum_size(), Size2(4, 3));
	EXPECT_FALSE(ClassDB::can_instance("Separator"));
	EXPECT_TRUE(ClassDB::can_instance("HSeparator"));
}

TEST_F(PanelSeparatorTest, PanelDrawsItsStyleBoxOverItsRectangle) {
	Ref<Image> image;
	image.instance();
	image->create(4, 4, false, Image::FORMAT_RGBA8);
	Ref<ImageTexture> texture;
	texture.instance();
	texture->create_from_image(image, 0);
	Ref<StyleBoxTexture> box;
	box.instance();
	box->set_texture(texture);
	theme->set_stylebox("panel", "Panel", box);

	Panel *panel = add(memnew(Panel));
	EXPECT_EQ(panel->get_mouse_filter(), Control::MOUSE_FILTER_STOP);
	panel->set_size(Size2(30, 20));
	Control *child = add_child_control(panel, Size2(5, 5));
	child->set_position(Point2(7, 8));
	step();
	// A copy, because it is assigned again below; assigning through a reference would write into
	// the server's own list.
	std::vector<std::string> drawn = server->commands[panel->get_canvas_item()];
	ASSERT_EQ(drawn.size(), 1u);
	// "nine_patch " is 11 characters long, so only the name and the rectangle are compared and the
	// rest of the command is left open.
	EXPECT_EQ(drawn[0].substr(0, 11 + rect_text(Rect2(0, 0, 30, 20)).size()), "nine_patch " + rect_text(Rect2(0, 0, 30, 20)));
	EXPECT_EQ(child->get_position(), Point2(7, 8)) << "a panel does not place its children";

	// An override takes the theme's place.
	panel->add_style_override("panel", make_line_box(3, false));
	step();
	drawn = server->commands[panel->get_canvas_item()];
	// Still one command after the second drawing: the new one replaces the nine patch instead of
	// joining it.
	ASSERT_EQ(drawn.size(), 1u);
	EXPECT_EQ(drawn[0], "rect " + rect_text(Rect2(0, 0, 30, 3)) + " " + utf8(String(Color(0, 0, 0))));
}

TEST_F(PanelSeparatorTest, ReferenceRectKeepsItsColourAndDrawsNothing) {
	ReferenceRect *r = add(memnew(ReferenceRect));
	EXPECT_EQ(r->get_border_color(), Color(1, 0, 0, 1));
	r->set_size(Size2(20, 20));
	r->set("border_color", Color(0, 1, 0, 0.5));
	EXPECT_EQ(r->get_border_color(), Color(0, 1, 0, 0.5));
	step();
	// The control has a size and a frame has passed, so the empty list is not for want of an area
	// or a chance to draw.
	EXPECT_TRUE(server->commands[r->get_canvas_item()].empty());
}

} // namespace
