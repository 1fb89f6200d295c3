// Scroll bars driven end to end through the root viewport: clicks in the
// track, grabber drags, the wheel and direction actions, and smooth page
// jumps run by physics steps of the tree.
#include "scene/gui/gui_test_util.h"

#include "core/engine.h"
#include "core/input_map.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "scene/gui/scroll_bar.h"
#include "scene/main/viewport.h"

using namespace tandu_test;

namespace {

class ScrollBarTest : public GuiTreeTest {
protected:
	Engine engine;
	InputMap input_map;

	void SetUp() override {
		GuiTreeTest::SetUp();
		input_map.load_default();
		root()->set_attach_to_screen_rect(Rect2(Point2(), root()->get_size()));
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
	void mouse(int p_index, bool p_pressed, float p_x) {
		Ref<InputEventMouseButton> mb;
		mb.instance();
		mb->set_button_index(p_index);
		mb->set_pressed(p_pressed);
		mb->set_position(Point2(p_x, 5));
		mb->set_global_position(Point2(p_x, 5));
		tree->input_event(mb);
	}
	void motion(float p_x) {
		Ref<InputEventMouseMotion> mm;
		mm.instance();
		mm->set_position(Point2(p_x, 5));
		mm->set_global_position(Point2(p_x, 5));
		tree->input_event(mm);
	}
	void click(float p_x) {
		mouse(BUTTON_LEFT, true, p_x);
		mouse(BUTTON_LEFT, false, p_x);
	}
	void key(uint32_t p_scancode) {
		Ref<InputEventKey> k;
		k.instance();
		k->set_scancode(p_scancode);
		k->set_pressed(true);
		tree->input_event(k);
	}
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
		click(s.x);
		EXPECT_EQ(bar->get_value(), s.value) << s.x;
	}
	// A drag past the track's end gives max - page.
	mouse(BUTTON_LEFT, true, 70);
	motion(60);
	EXPECT_NEAR(bar->get_value(), 50, 1e-4); // The ratio goes through 32-bit floats.
	motion(200);
	EXPECT_EQ(bar->get_value(), 80);
	mouse(BUTTON_LEFT, false, 200);

	bar->set_value(0);
	mouse(BUTTON_WHEEL_DOWN, true, 50);
	EXPECT_EQ(bar->get_value(), 5);
	mouse(BUTTON_WHEEL_UP, true, 50);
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
	click(50);
	EXPECT_EQ(bar->get_value(), 0);
	tree->iteration(0.01f); // 500 units a second.
	EXPECT_NEAR(bar->get_value(), 5, 1e-5);
	// A second click moves the target on from the first target.
	click(90);
	for (int i = 0; i < 20; i++) {
		tree->iteration(0.01f);
	}
	EXPECT_DOUBLE_EQ(bar->get_value(), 40);
	EXPECT_FALSE(bar->is_physics_processing_internal());

	// A step that swallows every increment: the jump ends at once instead
	// of running for ever.
	bar->set_value(0);
	bar->set_step(100);
	click(50);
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
	mouse(BUTTON_LEFT, true, 5);
	motion(8);
	motion(1);
	mouse(BUTTON_LEFT, false, 1);
	EXPECT_EQ(bar->get_value(), 30);
	EXPECT_EQ(bar->get_minimum_size(), Size2(10, 0));
}

} // namespace
