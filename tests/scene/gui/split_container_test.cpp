/*
 * Builds a small tree around one split container and checks where its two children, its grabber
 * and its drag band end up. Most tests call make_split, which writes the theme constants, adds the
 * split with its children and settles the layout; they then change a property, settle again and
 * compare rectangles. Drags are made by handing press and motion events straight to the split's
 * input handler, so their positions are in the split's own coordinates. What is painted is read
 * from the commands the server recorded for the split's canvas item, which needs a step() after
 * the change.
 */
#include "scene/gui/gui_test_util.h"

#include "core/os/input_event.h"
#include "scene/gui/split_container.h"

using namespace tandu_test;

namespace {

Ref<InputEventMouseButton> split_test_press(float p_x, float p_y, bool p_pressed) {
	Ref<InputEventMouseButton> mb;
	mb.instance();
	mb->set_button_index(BUTTON_LEFT);
	mb->set_pressed(p_pressed);
	mb->set_position(Vector2(p_x, p_y));
	return mb;
}

// Carries no button mask: whether a motion drags depends on the press sent before it.
Ref<InputEventMouseMotion> split_test_motion(float p_x, float p_y) {
	Ref<InputEventMouseMotion> mm;
	mm.instance();
	mm->set_position(Vector2(p_x, p_y));
	return mm;
}

class SplitContainerTest : public GuiTreeTest {
protected:
	SplitContainer *split = nullptr;
	Control *first = nullptr;
	Control *second = nullptr;

	// A split of 400 x 100 (or 100 x 400) with separation 12 and two
	// children of these minimums along the axis. The grabber always shows
	// (the default theme hides it until the pointer is over the band).
	void make_split(bool p_vertical, float p_min_first, float p_min_second, bool p_expand_first, bool p_expand_second) {
		theme->set_constant("separation", p_vertical ? "VSplitContainer" : "HSplitContainer", 12);
		theme->set_constant("autohide", p_vertical ? "VSplitContainer" : "HSplitContainer", 0);
		split = add(p_vertical ? (SplitContainer *)memnew(VSplitContainer) : (SplitContainer *)memnew(HSplitContainer));
		// The expand flag goes on the split's axis alone; across it the children just fill, which
		// is why the expected rectangles are 100 wide or high on that side.
		const int e1 = Control::SIZE_FILL | (p_expand_first ? Control::SIZE_EXPAND : 0);
		const int e2 = Control::SIZE_FILL | (p_expand_second ? Control::SIZE_EXPAND : 0);
		if (p_vertical) {
			first = add_child_control(split, Size2(10, p_min_first), Control::SIZE_FILL, e1);
			second = add_child_control(split, Size2(10, p_min_second), Control::SIZE_FILL, e2);
			split->set_size(Size2(100, 400));
		} else {
			first = add_child_control(split, Size2(p_min_first, 10), e1);
			second = add_child_control(split, Size2(p_min_second, 10), e2);
			split->set_size(Size2(400, 100));
		}
		settle();
	}

	// Calls the handler by name, past the viewport's search for the control under the pointer, so
	// a motion to x -100 still arrives.
	void input(const Ref<InputEvent> &p_event) { split->call("_gui_input", p_event); }
};

TEST_F(SplitContainerTest, BasePositionFromFlagsAndRatiosThenClampedOffset) {
	struct Case {
		const char *what;
		bool vertical;
		float min_first, min_second;
		bool expand_first, expand_second;
		int offset;
		int first_extent; // The first child's length; the second starts 12 later.
	};
	const Case cases[] = {
		{ "both expanded, equal ratios: 200 - 6", false, 50, 50, true, true, 0, 194 },
		{ "only the first expanded: 400 - 60 - 12", false, 50, 60, true, false, 0, 328 },
		{ "neither: the first's minimum", false, 50, 60, false, false, 0, 50 },
		{ "neither, offset 30", false, 50, 60, false, false, 30, 80 },
		{ "an offset below the first's minimum is clamped", false, 50, 60, true, true, -500, 50 },
		{ "an offset past the second's minimum is clamped", false, 50, 60, true, true, 500, 328 },
		{ "minimums larger than the split: the lower bound wins", false, 300, 300, true, true, 0, 300 },
		{ "vertical, both expanded", true, 50, 50, true, true, 0, 194 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		make_split(c.vertical, c.min_first, c.min_second, c.expand_first, c.expand_second);
		split->set_split_offset(c.offset);
		settle();
		// For "only the first expanded" the first child is 328 long, so the second starts at 328 +
		// 12 = 340 and keeps its 60.
		const int s = c.first_extent + 12;
		if (c.vertical) {
			EXPECT_EQ(first->get_rect(), Rect2(0, 0, 100, c.first_extent));
			EXPECT_EQ(second->get_rect(), Rect2(0, s, 100, 400 - s));
		} else {
			EXPECT_EQ(first->get_rect(), Rect2(0, 0, c.first_extent, 100));
			// With minimums of 300 the second child starts at 312 and has 88 pixels left, but it
			// keeps its 300 and runs past the split's end. Hence the larger of the two lengths.
			EXPECT_EQ(rect_text(second->get_rect()), rect_text(Rect2(s, 0, MAX(400 - s, c.min_second), 100)));
		}
		EXPECT_EQ(split->get_split_offset(), c.offset) << "the stored offset is not clamped";
		memdelete(split);
	}
}

TEST_F(SplitContainerTest, TwoRatiosOfZeroShareEvenly) {
	make_split(false, 50, 50, true, true);
	// The ratios add up to 0, so a share cannot be ratio over sum. The expected layout is that of
	// equal ratios: 200 - 6 = 194, then the second child from 206.
	first->set_stretch_ratio(0);
	second->set_stretch_ratio(0);
	settle();
	EXPECT_EQ(first->get_rect(), Rect2(0, 0, 194, 100));
	EXPECT_EQ(second->get_rect(), Rect2(206, 0, 194, 100));
}

TEST_F(SplitContainerTest, OneChildFillsAndAThirdIsNeverPlaced) {
	theme->set_constant("separation", "HSplitContainer", 12);
	split = add(memnew(HSplitContainer));
	Control *only = add_child_control(split, Size2(10, 10));
	split->set_size(Size2(200, 50));
	// With one child the offset moves nothing, yet it is kept: once b is there it counts again and
	// puts b at 10 + 40 + 12 = 62.
	split->set_split_offset(40);
	settle();
	EXPECT_EQ(only->get_rect(), Rect2(0, 0, 200, 50));

	Control *b = add_child_control(split, Size2(10, 10));
	Control *third = add_child_control(split, Size2(10, 10));
	third->set_position(Point2(3, 4));
	settle();
	EXPECT_EQ(third->get_rect(), Rect2(3, 4, 10, 10));
	EXPECT_EQ(b->get_position().x, 10 + 40 + 12);
	// 10 + 12 + 10: the third child adds nothing to the minimum either.
	EXPECT_EQ(split->get_minimum_size(), Size2(32, 10));
}

TEST_F(SplitContainerTest, DraggerVisibilityAndGrabberSetTheLayoutSeparation) {
	make_split(false, 50, 60, false, false);
	// 50 + 12 + 60 along the axis, and the larger child minimum across it.
	EXPECT_EQ(split->get_minimum_size(), Size2(122, 10));

	split->set_dragger_visibility(SplitContainer::DRAGGER_HIDDEN);
	settle();
	EXPECT_EQ(second->get_position().x, 62) << "hidden keeps the separation";

	split->set_dragger_visibility(SplitContainer::DRAGGER_HIDDEN_COLLAPSED);
	settle();
	EXPECT_EQ(second->get_position().x, 50);
	EXPECT_EQ(split->get_minimum_size(), Size2(110, 10));

	// A grabber wider than the constant widens the layout gap only.
	split->set_dragger_visibility(SplitContainer::DRAGGER_VISIBLE);
	Ref<Image> image;
	image.instance();
	image->create(20, 6, false, Image::FORMAT_RGBA8);
	Ref<ImageTexture> grabber;
	grabber.instance();
	grabber->create_from_image(image, 0);
	theme->set_icon("grabber", "HSplitContainer", grabber);
	settle();
	EXPECT_EQ(second->get_position().x, 70);
	EXPECT_EQ(split->get_minimum_size(), Size2(130, 10));
	// The gap now runs from 50 to 70 but the band from 50 to 62, so 55 is on the band while 65 is
	// in the gap and off it.
	EXPECT_EQ(split->get_cursor_shape(Point2(55, 5)), Control::CURSOR_HSIZE);
	EXPECT_EQ(split->get_cursor_shape(Point2(65, 5)), Control::CURSOR_ARROW) << "the band is the constant's width";

	// The grabber is drawn centred in the plain band: x 50 + (12 - 20) / 2.
	step();
	const std::vector<std::string> &drawn = server->commands[split->get_canvas_item()];
	ASSERT_EQ(drawn.size(), 1u);
	EXPECT_EQ(drawn[0], "texture_rect " + rect_text(Rect2(46, 47, 20, 6)));
}

TEST_F(SplitContainerTest, DraggingFollowsThePointerAndStoresTheClampedOffset) {
	make_split(false, 50, 60, false, false);
	TraceNode *listener = make_node("L");
	root()->add_child(listener);
	split->connect("dragged", listener, "on_method");
	trace().clear();

	input(split_test_press(30, 5, true));
	input(split_test_motion(80, 5));
	EXPECT_TRUE(trace().empty()) << "a press outside the band starts nothing";

	// The press at 55 starts from offset 0, and each motion is measured from it: 85 gives 30, and
	// -100 gives -155.
	input(split_test_press(55, 5, true));
	EXPECT_EQ(split->get_cursor_shape(Point2(0, 0)), Control::CURSOR_HSIZE) << "anywhere while dragging";
	input(split_test_motion(85, 5));
	settle();
	EXPECT_EQ(first->get_size().x, 80);
	input(split_test_motion(-100, 5));
	// This sort has to run before the offset is read below. The first child already stands at its
	// minimum of 50 with offset 0, so -155 is clamped to 0, and after a drag that value is stored,
	// unlike one given to set_split_offset().
	settle();
	input(split_test_press(0, 5, false));
	EXPECT_EQ(trace(), (std::vector<std::string>{ "L:on_method(30)", "L:on_method(-155)" })) << "the signal carries the unclamped offset";
	EXPECT_EQ(split->get_split_offset(), 0) << "the next sort writes the clamped one back";
	EXPECT_EQ(first->get_size().x, 50);

	// Collapsed: no dragging, and the offset is ignored but kept.
	split->set_split_offset(20);
	split->set_collapsed(true);
	settle();
	EXPECT_EQ(first->get_size().x, 50);
	input(split_test_press(55, 5, true));
	input(split_test_motion(90, 5));
	EXPECT_EQ(split->get_split_offset(), 20);
	EXPECT_EQ(split->get_cursor_shape(Point2(55, 5)), Control::CURSOR_ARROW);
}

TEST_F(SplitContainerTest, AutohideDrawsTheGrabberOnlyNearTheBand) {
	make_split(true, 50, 50, false, false);
	Ref<Image> image;
	image.instance();
	image->create(8, 4, false, Image::FORMAT_RGBA8);
	Ref<ImageTexture> grabber;
	grabber.instance();
	grabber->create_from_image(image, 0);
	theme->set_icon("grabber", "VSplitContainer", grabber);
	theme->set_constant("autohide", "VSplitContainer", 1);
	settle();
	step();
	EXPECT_TRUE(server->commands[split->get_canvas_item()].empty());
	input(split_test_motion(20, 55));
	step();
	// x (100 - 8) / 2, y 50 + (12 - 4) / 2.
	EXPECT_EQ(server->commands[split->get_canvas_item()], std::vector<std::string>{ "texture_rect " + rect_text(Rect2(46, 54, 8, 4)) });
	// The pointer leaving hides the grabber again without another motion event.
	split->notification(Control::NOTIFICATION_MOUSE_EXIT);
	step();
	EXPECT_TRUE(server->commands[split->get_canvas_item()].empty());
	// The base class cannot be created by name; the tests make the horizontal or vertical one.
	EXPECT_FALSE(ClassDB::can_instance("SplitContainer"));
}

// Minimum sizes past the int range saturate the layout's whole pixels: with
// the offset at or below the lower bound the second child starts at the
// largest int, where the wrapped sum put it at a large negative position.
TEST_F(SplitContainerTest, MinimumsPastTheIntRangeSaturate) {
	const float huge = 3e9;
	// INT32_MAX has no exact float, so this is rounded up to 2147483648, the value the positions
	// are compared with.
	const float largest = float(INT32_MAX);
	for (bool vertical : { false, true }) {
		SCOPED_TRACE(vertical ? "vertical" : "horizontal");
		// INT32_MIN pulls as far back as an offset can, and the clamp to the first child's minimum
		// must still hold.
		for (int offset : { 0, INT32_MIN }) {
			make_split(vertical, huge, huge, false, false);
			split->set_split_offset(offset);
			settle();
			const int axis = vertical ? 1 : 0;
			EXPECT_EQ(split->get_minimum_size()[axis], largest);
			EXPECT_EQ(first->get_position()[axis], 0);
			EXPECT_EQ(second->get_position()[axis], largest) << offset;
			// The dragger's band starts at the largest int: the pointer just
			// past it is on the band, and pressing there drags.
			const Point2 on_band = vertical ? Point2(5, largest + 2) : Point2(largest + 2, 5);
			EXPECT_EQ(split->get_cursor_shape(on_band), vertical ? Control::CURSOR_VSIZE : Control::CURSOR_HSIZE);
			input(split_test_press(on_band.x, on_band.y, true));
			input(split_test_motion(on_band.x, on_band.y));
			EXPECT_EQ(split->get_cursor_shape(Point2()), vertical ? Control::CURSOR_VSIZE : Control::CURSOR_HSIZE) << "dragging";
			input(split_test_press(on_band.x, on_band.y, false));
			memdelete(split);
		}
	}
}

} // namespace
