/*
 * Checks how two containers place their children and work out their minimum size, one from four
 * margin constants and the other from a style box. A typical test adds a container, gives it
 * children with known minimum sizes, sets its size and calls settle() before reading the fitted
 * rectangles. Margins and boxes come either from the fixture's theme or from an override on the
 * container itself. The last test also reads the draw commands that the server recorded.
 */
#include "scene/gui/gui_test_util.h"

#include "scene/gui/margin_container.h"
#include "scene/gui/panel_container.h"

using namespace tandu_test;

namespace {

class MarginPanelTest : public GuiTreeTest {};

TEST_F(MarginPanelTest, MarginContainerInsetsEveryChildByItsConstants) {
	struct Case {
		const char *what;
		int left, top, right, bottom;
		Size2 size;
		// Expected for both children: the position is (left, top) and the margins come off the
		// size. In the first case the width is 100.5 - 10 - 10 = 80.5, cut to 80.
		Rect2 fitted;
		// Largest child width and height, taken from different children, plus the margins.
		// Negative margins lower it: 30 - 5 - 5 = 20.
		Size2 minimum;
	};
	// The children's largest minimum is 30 x 20.
	const Case cases[] = {
		{ "a fractional width is cut after the margins", 10, 5, 10, 5, Size2(100.5f, 50), Rect2(10, 5, 80, 40), Size2(50, 30) },
		{ "negative margins reach past every edge", -5, -5, -5, -5, Size2(100, 50), Rect2(-5, -5, 110, 60), Size2(20, 10) },
		{ "no margins", 0, 0, 0, 0, Size2(64, 32), Rect2(0, 0, 64, 32), Size2(30, 20) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		MarginContainer *mc = add(memnew(MarginContainer));
		mc->add_constant_override("margin_left", c.left);
		mc->add_constant_override("margin_top", c.top);
		mc->add_constant_override("margin_right", c.right);
		mc->add_constant_override("margin_bottom", c.bottom);
		// Read before a child exists, so this is the margins alone. The second case expects -10 x
		// -10: a negative sum is not raised to zero.
		EXPECT_EQ(mc->get_minimum_size(), Size2(c.left + c.right, c.top + c.bottom)) << "no children";
		Control *a = add_child_control(mc, Size2(30, 10));
		Control *b = add_child_control(mc, Size2(10, 20));
		mc->set_size(c.size);
		settle();
		EXPECT_EQ(rect_text(a->get_rect()), rect_text(c.fitted));
		EXPECT_EQ(rect_text(b->get_rect()), rect_text(c.fitted));
		EXPECT_EQ(mc->get_minimum_size(), c.minimum);
		EXPECT_EQ(mc->get_mouse_filter(), Control::MOUSE_FILTER_STOP);
		memdelete(mc);
	}
}

// Theme constants from a file at the ends of the int range: the minimum size
// adds them as reals, where two of them together would overflow an int.
TEST_F(MarginPanelTest, MarginContainerMarginsAtTheIntEnds) {
	MarginContainer *mc = add(memnew(MarginContainer));
	mc->add_constant_override("margin_left", INT32_MAX);
	mc->add_constant_override("margin_right", INT32_MAX);
	mc->add_constant_override("margin_top", INT32_MIN);
	mc->add_constant_override("margin_bottom", INT32_MIN);
	add_child_control(mc, Size2(30, 10));
	const Size2 minimum = mc->get_minimum_size();
	EXPECT_EQ(minimum.x, real_t(30) + real_t(INT32_MAX) + real_t(INT32_MAX));
	EXPECT_EQ(minimum.y, real_t(10) + real_t(INT32_MIN) + real_t(INT32_MIN));
	memdelete(mc);
}

TEST_F(MarginPanelTest, MarginContainerFitsHiddenChildrenButDoesNotMeasureThem) {
	theme->set_constant("margin_left", "MarginContainer", 3);
	MarginContainer *mc = add(memnew(MarginContainer));
	Control *hidden = add_child_control(mc, Size2(40, 40));
	hidden->hide();
	Control *top = add_child_control(mc, Size2(60, 60));
	top->set_as_toplevel(true);
	// Neither the hidden 40 x 40 child nor the top-level 60 x 60 one counts, which leaves the
	// theme's left margin of 3.
	EXPECT_EQ(mc->get_minimum_size(), Size2(3, 0));
	mc->set_size(Size2(100, 50));
	settle();
	EXPECT_EQ(hidden->get_rect(), Rect2(3, 0, 97, 50)) << "hidden children are fitted";
	EXPECT_EQ(top->get_rect().position, Point2()) << "top-level children are left alone";

	// Hidden only through its parent: it still counts.
	hidden->show();
	mc->hide();
	// The child gives 40 + 3 = 43. The top-level child is still left out, or the width would be
	// 63.
	EXPECT_EQ(mc->get_minimum_size(), Size2(43, 40));
	mc->show();

	// A theme change of a margin is reported as a new minimum size.
	mc->add_constant_override("margin_left", 7);
	settle();
	EXPECT_EQ(mc->get_combined_minimum_size(), Size2(47, 40));
	// The container keeps its width of 100, so the child is refitted to 100 - 7 = 93 without
	// another set_size().
	EXPECT_EQ(hidden->get_rect(), Rect2(7, 0, 93, 50));
}

TEST_F(MarginPanelTest, PanelContainerInsetsByItsStyleBox) {
	theme->set_stylebox("panel", "PanelContainer", make_margin_box(4, 6, 8, 10));
	PanelContainer *pc = add(memnew(PanelContainer));
	Control *a = add_child_control(pc, Size2(30, 10));
	Control *b = add_child_control(pc, Size2(20, 40));
	Control *hidden = add_child_control(pc, Size2(90, 90));
	hidden->hide();
	pc->set_size(Size2(100, 60));
	settle();
	// The box takes 4 + 8 from the width and 6 + 10 from the height: 100 - 12 = 88 and 60 - 16 =
	// 44.
	EXPECT_EQ(a->get_rect(), Rect2(4, 6, 88, 44));
	EXPECT_EQ(b->get_rect(), Rect2(4, 6, 88, 44));
	// The width comes from a and the height from b. Counting the hidden child would give 102 x
	// 106.
	EXPECT_EQ(pc->get_minimum_size(), Size2(30 + 12, 40 + 16));
	EXPECT_EQ(hidden->get_rect().size, Size2(90, 90)) << "hidden children are not fitted";

	// An override replaces the theme's box for size and layout alike.
	pc->add_style_override("panel", make_margin_box(1, 1, 1, 1));
	settle();
	EXPECT_EQ(pc->get_minimum_size(), Size2(32, 42));
	EXPECT_EQ(a->get_rect(), Rect2(1, 1, 98, 58));
}

// A class derived from PanelContainer with no "panel" of its own uses the
// one given for PanelContainer.
class DerivedPanelContainer : public PanelContainer {
	TDCLASS(DerivedPanelContainer, PanelContainer);

protected:
	static void _bind_methods() {}
};

TEST_F(MarginPanelTest, PanelContainerDrawsItsPanelAndDerivedOnesFallBack) {
	ClassDB::register_class<DerivedPanelContainer>();
	Ref<Image> image;
	image.instance();
	image->create(8, 8, false, Image::FORMAT_RGBA8);
	Ref<ImageTexture> texture;
	texture.instance();
	texture->create_from_image(image, 0);
	Ref<StyleBoxTexture> box;
	box.instance();
	box->set_texture(texture);
	// Just the left margin is set, and the other sides are expected to take nothing: the child
	// starts at x = 2 and is 40 - 2 = 38 wide at full height.
	box->set_margin_size(MARGIN_LEFT, 2);
	theme->set_stylebox("panel", "PanelContainer", box);

	DerivedPanelContainer *pc = add(memnew(DerivedPanelContainer));
	Control *a = add_child_control(pc, Size2(5, 5));
	pc->set_size(Size2(40, 30));
	settle();
	step();
	EXPECT_EQ(a->get_rect(), Rect2(2, 0, 38, 30));
	const std::vector<std::string> &drawn = server->commands[pc->get_canvas_item()];
	// Must stop the test on a mismatch, because drawn[0] is read below.
	ASSERT_EQ(drawn.size(), 1u);
	const std::string prefix = "nine_patch " + rect_text(Rect2(0, 0, 40, 30));
	// Compares the command's name and the container's full 40 x 30 rectangle, not the child's
	// inset one. Whatever text follows is left open.
	EXPECT_EQ(drawn[0].substr(0, prefix.size()), prefix);

	// The viewport's default tooltip is such a panel.
	EXPECT_TRUE(ClassDB::is_parent_class("TooltipPanel", "PanelContainer"));
}

} // namespace
