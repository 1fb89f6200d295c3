// Scroll bars driven end to end through the root viewport: clicks in the
// track, grabber drags, the wheel and direction actions, and smooth page
// jumps run by physics steps of the tree.
#include "scene/gui/gui_input_test_util.h"

#include "scene/gui/scroll_bar.h"

using namespace tandu_test;

namespace {

class ScrollBarTest : public GuiInputTest {
protected:
	void SetUp() override {
		GuiInputTest::SetUp();
		theme->set_stylebox("scroll", "HScrollBar", make_margin_box(0, 0, 0, 0));
		theme->set_stylebox("grabber", "HScrollBar", make_margin_box(0, 0, 0, 0));
	}

	// A bar 100 wide at the origin over 0..100 with a page of 20, so the
	// grabber is 20 long and sits at the value.
	HScrollBar *make_bar() {
		HScrollBar *bar = add(memnew(HScrollBar));
		bar->set_size(Size2(100, 10));
		bar->set_page(20);
		return bar;
	}
	// Along the bar's middle line.
	void bar_mouse(int p_index, bool p_pressed, float p_x) { mouse(p_index, p_pressed, Point2(p_x, 5)); }
	void bar_motion(float p_x) { motion(Point2(p_x, 5)); }
	void bar_click(float p_x) { click(Point2(p_x, 5)); }
};

TEST_F(ScrollBarTest, ClicksPageDragsFollowAndKeysStep) {
	HScrollBar *bar = make_bar();
	EXPECT_EQ(bar->get_step(), 0);
	EXPECT_EQ(bar->get_custom_step(), -1);
	EXPECT_EQ(bar->get_focus_mode(), Control::FOCUS_NONE);
	EXPECT_FLOAT_EQ(bar->get_grabber_size(), 20);

	// Behind the grabber pages forward, before it pages back; the end
	// holds at max - page.
	struct Step {
		float x;
		double value;
	};
	const Step steps[] = { { 50, 20 }, { 90, 40 }, { 90, 60 }, { 90, 80 }, { 95, 80 }, { 5, 60 } };
	for (const Step &s : steps) {
		bar_click(s.x);
		EXPECT_EQ(bar->get_value(), s.value) << s.x;
	}
	// A drag past the track's end gives max - page.
	bar_mouse(BUTTON_LEFT, true, 70);
	bar_motion(60);
	EXPECT_NEAR(bar->get_value(), 50, 1e-4); // The ratio goes through 32-bit floats.
	bar_motion(200);
	EXPECT_EQ(bar->get_value(), 80);
	bar_mouse(BUTTON_LEFT, false, 200);

	bar->set_value(0);
	bar_mouse(BUTTON_WHEEL_DOWN, true, 50);
	EXPECT_EQ(bar->get_value(), 5);
	bar_mouse(BUTTON_WHEEL_UP, true, 50);
	EXPECT_EQ(bar->get_value(), 0);

	bar->set_focus_mode(Control::FOCUS_ALL);
	bar->grab_focus();
	struct Key {
		float custom_step;
		uint32_t scancode;
		double value;
	};
	const Key keys[] = {
		{ -1, KEY_RIGHT, 0 }, // The range's step is 0.
		{ 0, KEY_RIGHT, 0 },
		{ 7, KEY_RIGHT, 7 },
		{ 7, KEY_UP, 7 }, // Not this bar's axis.
		{ 7, KEY_END, 80 },
		{ 7, KEY_LEFT, 73 },
		{ 7, KEY_HOME, 0 },
	};
	for (const Key &k : keys) {
		bar->set_custom_step(k.custom_step);
		key(k.scancode);
		EXPECT_EQ(bar->get_value(), k.value) << k.scancode;
	}
}

TEST_F(ScrollBarTest, SmoothPageJumpsRunOnPhysicsStepsAndAlwaysEnd) {
	HScrollBar *bar = make_bar();
	bar->set_smooth_scroll_enabled(true);
	bar_click(50);
	EXPECT_EQ(bar->get_value(), 0);
	tree->iteration(0.01f); // 500 units a second.
	EXPECT_NEAR(bar->get_value(), 5, 1e-5);
	// A second click moves the target on from the first target.
	bar_click(90);
	for (int i = 0; i < 20; i++) {
		tree->iteration(0.01f);
	}
	EXPECT_DOUBLE_EQ(bar->get_value(), 40);
	EXPECT_FALSE(bar->is_physics_processing_internal());

	// A step that swallows every increment: the jump ends at once instead
	// of running for ever.
	bar->set_value(0);
	bar->set_step(100);
	bar_click(50);
	tree->iteration(0.01f);
	tree->iteration(0.01f);
	EXPECT_FALSE(bar->is_physics_processing_internal());
}

TEST_F(ScrollBarTest, ATrackWithNoRoomForTheGrabberTakesNoDrag) {
	// The grabber's own 10 pixels fill the bar: the drag length is 0.
	theme->set_stylebox("grabber", "HScrollBar", make_margin_box(5, 0, 5, 0));
	HScrollBar *bar = make_bar();
	bar->set_size(Size2(10, 10));
	bar->set_value(30);
	EXPECT_EQ(bar->get_area_size(), 0);
	bar_mouse(BUTTON_LEFT, true, 5);
	bar_motion(8);
	bar_motion(1);
	bar_mouse(BUTTON_LEFT, false, 1);
	EXPECT_EQ(bar->get_value(), 30);
	EXPECT_EQ(bar->get_minimum_size(), Size2(10, 0));
}

} // namespace

namespace {

// A platform that says it has a touch screen, so drag nodes take drags.
class ScrollBarTouchOS : public TestOS {
public:
	bool has_touchscreen_ui_hint() const override { return true; }
};

// Motions past the float range dragged over a drag node: the bar goes to
// its end and the fling after the release ends, where the drag's total
// became infinite, its sampled speed no number, and the bar coasted on
// without moving, processing every physics step for good.
TEST_F(ScrollBarTest, ADragNodeFlungPastTheFloatRangeStopsAtTheEnd) {
	ScopedOS<ScrollBarTouchOS> touch;
	HScrollBar *bar = make_bar();
	Control *pad = add(memnew(Control));
	pad->set_position(Point2(0, 50));
	pad->set_size(Size2(100, 100));
	bar->set_drag_node(bar->get_path_to(pad));
	auto drag = [this](const Vector2 &p_relative) {
		Ref<InputEventMouseMotion> mm;
		mm.instance();
		mm->set_position(Point2(50, 100));
		mm->set_global_position(Point2(50, 100));
		mm->set_button_mask(BUTTON_MASK_LEFT);
		mm->set_relative(p_relative);
		tree->input_event(mm);
	};
	mouse(BUTTON_LEFT, true, Point2(50, 100));
	drag(Vector2(-3e38, 0));
	EXPECT_EQ(bar->get_value(), 80);
	drag(Vector2(-3e38, 0));
	for (int i = 0; i < 5; i++) {
		tree->iteration(0.05f);
	}
	mouse(BUTTON_LEFT, false, Point2(50, 100));
	for (int i = 0; i < 20; i++) {
		tree->iteration(0.05f);
	}
	EXPECT_EQ(bar->get_value(), 80);
	EXPECT_FALSE(bar->is_physics_processing_internal());

	// The next drag starts afresh and moves the bar back.
	mouse(BUTTON_LEFT, true, Point2(50, 100));
	drag(Vector2(30, 0));
	EXPECT_EQ(bar->get_value(), 50);
	mouse(BUTTON_LEFT, false, Point2(50, 100));
}

} // namespace

namespace {

// Pages and spans past the float range: the grabber takes their share, where
// inf / inf made it NaN, drawn as such, and every click in the track paged.
TEST_F(ScrollBarTest, APageOrSpanPastTheFloatRangeGivesTheGrabberItsShare) {
	struct Case {
		double max, page;
		float grabber;
	};
	const Case cases[] = {
		{ 100, 20, 20 },
		{ 1e300, 1e299, 10 },
		{ 1e300, 5e299, 50 },
		// A page far wider than the range fills the track.
		{ 100, 1e300, 100 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.max << " page " << c.page);
		HScrollBar *bar = make_bar();
		bar->set_max(c.max);
		bar->set_page(c.page);
		EXPECT_FLOAT_EQ(bar->get_grabber_size(), c.grabber);
		memdelete(bar);
	}
	HScrollBar *bar = make_bar();
	bar->set_max(1e300);
	bar->set_page(1e299);
	// A press on the grabber takes it, not a page.
	bar_mouse(BUTTON_LEFT, true, 5);
	EXPECT_EQ(bar->get_value(), 0);
	bar_motion(50);
	EXPECT_DOUBLE_EQ(bar->get_value(), 4.5e299);
	bar_mouse(BUTTON_LEFT, false, 50);
}

} // namespace
