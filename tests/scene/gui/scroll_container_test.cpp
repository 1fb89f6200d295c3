/*
 * Feeds hand-made button, motion and pan events straight into a ScrollContainer and checks its bar
 * values, the content's rectangle and the scroll signals. The fixture sets the theme before it
 * makes the container, and each test that scrolls adds its content and runs frame() before sending
 * input, because the bars take their range and page from a finished layout. Bar values can be read
 * right after an event, but the content's position needs another frame(). The touch tests also
 * step the tree by hand, since drag speed and coasting run in physics steps.
 */
#include "scene/gui/gui_test_util.h"

#include "core/os/input_event.h"
#include "scene/gui/scroll_bar.h"
#include "scene/gui/scroll_container.h"

#include <cmath>

using namespace tandu_test;

namespace {

// A platform that says it has a touch screen, so left-button drags scroll.
class ScrollTouchOS : public TestOS {
public:
	bool has_touchscreen_ui_hint() const override { return true; }
};

// The factor scales a wheel step: with a page of 86, a factor of 1 moves 86 / 8 = 10.75 and a
// factor of 2 moves 21.5.
Ref<InputEventMouseButton> scroll_test_button(int p_index, bool p_pressed, float p_factor = 1) {
	Ref<InputEventMouseButton> mb;
	mb.instance();
	mb->set_button_index(p_index);
	mb->set_pressed(p_pressed);
	mb->set_factor(p_factor);
	return mb;
}

// The drag is given by the relative move alone. Content follows the finger, so a negative y raises
// the vertical scroll: (0, -20) takes the bar from 6 to 26.
Ref<InputEventMouseMotion> scroll_test_motion(const Vector2 &p_relative) {
	Ref<InputEventMouseMotion> mm;
	mm.instance();
	mm->set_relative(p_relative);
	return mm;
}

class ScrollContainerTest : public GuiTreeTest {
protected:
	// googletest builds a new fixture object for each test, so neither pointer carries over. SetUp
	// fills sc, while content stays null until the test adds one.
	ScrollContainer *sc = nullptr;
	Control *content = nullptr;

	// A 100 x 100 container with bars 10 thick and a "bg" of 2 on each side.
	void SetUp() override {
		GuiTreeTest::SetUp();
		// The two 5s lie across each bar's axis and add up to its thickness of 10, which the page
		// and rectangle numbers below depend on.
		theme->set_stylebox("scroll", "HScrollBar", make_margin_box(0, 5, 0, 5));
		theme->set_stylebox("scroll", "VScrollBar", make_margin_box(5, 0, 5, 0));
		theme->set_stylebox("bg", "ScrollContainer", make_margin_box(2, 2, 2, 2));
		sc = add(memnew(ScrollContainer));
		sc->set_size(Size2(100, 100));
	}

	// Sorts and draws until the bars and the layout agree.
	void frame() {
		// A bar that appears takes room from the content, which can change the layout that made it
		// appear. Three rounds is a fixed count, with no check that things have settled.
		for (int i = 0; i < 3; i++) {
			settle();
			step();
		}
	}

	// Calls the handler by name, past the viewport, so the events need no position and no hit test
	// decides who gets them.
	void input(const Ref<InputEvent> &p_event) { sc->call("_gui_input", p_event); }
};

TEST_F(ScrollContainerTest, SmallContentHidesBothBars) {
	content = add_child_control(sc, Size2(50, 40));
	frame();
	EXPECT_FALSE(sc->get_h_scrollbar()->is_visible());
	EXPECT_FALSE(sc->get_v_scrollbar()->is_visible());
	// A hidden bar's range is emptied, not left at the content's height of 40.
	EXPECT_EQ(sc->get_v_scrollbar()->get_max(), 0);
	EXPECT_EQ(content->get_rect(), Rect2(2, 2, 50, 40)) << "placed at its minimum past the background's margins";
	EXPECT_EQ(sc->get_minimum_size(), Size2(4, 4)) << "enabled axes take nothing from the content";
	EXPECT_TRUE(sc->is_clipping_contents());
	EXPECT_TRUE(sc->clips_input());
	EXPECT_EQ(sc->get_h_scrollbar()->get_name(), "_h_scroll");
	EXPECT_EQ(sc->get_v_scrollbar()->get_v_size_flags(), Control::SIZE_FILL);
	EXPECT_EQ(sc->get_v_scrollbar()->get_h_size_flags(), 0);
	EXPECT_TRUE(sc->get_configuration_warning().empty());
}

TEST_F(ScrollContainerTest, LargeContentShowsBarsAndMovesByThem) {
	content = add_child_control(sc, Size2(300, 250));
	frame();
	VScrollBar *v = sc->get_v_scrollbar();
	HScrollBar *h = sc->get_h_scrollbar();
	ASSERT_TRUE(v->is_visible());
	ASSERT_TRUE(h->is_visible());
	// Inner 96 x 96, less the other bar's thickness.
	EXPECT_EQ(v->get_max(), 250);
	EXPECT_EQ(v->get_page(), 86);
	EXPECT_EQ(h->get_max(), 300);
	EXPECT_EQ(h->get_page(), 86);
	// The bars sit on the right and bottom edges, drawn over the content.
	EXPECT_EQ(v->get_rect(), Rect2(90, 0, 10, 100));
	// Each bar runs the whole length of its side, over the background's margins, so the two
	// overlap in the 10 x 10 corner.
	EXPECT_EQ(h->get_rect(), Rect2(0, 90, 100, 10));
	// Later children draw over earlier ones, so content added by a test must not end up last.
	EXPECT_EQ(sc->get_child(sc->get_child_count() - 1), v);

	sc->set_v_scroll(40);
	sc->set_h_scroll(1000);
	frame();
	EXPECT_EQ(sc->get_v_scroll(), 40);
	EXPECT_EQ(sc->get_h_scroll(), 300 - 86) << "clamped to the range less its page";
	// Position is the margin less the scroll: x is 2 - 214 = -212 and y is 2 - 40 = -38.
	EXPECT_EQ(content->get_position(), Point2(2 - 214, 2 - 40));
	EXPECT_EQ(sc->get_minimum_size(), Size2(14, 14)) << "the shown bars and the background";
}

TEST_F(ScrollContainerTest, ExpandingContentStretchesWhileItsBarIsHidden) {
	content = add_child_control(sc, Size2(50, 300), Control::SIZE_EXPAND_FILL, Control::SIZE_EXPAND_FILL);
	frame();
	ASSERT_TRUE(sc->get_v_scrollbar()->is_visible());
	ASSERT_FALSE(sc->get_h_scrollbar()->is_visible());
	// Width: 96 less the vertical bar; height keeps its minimum.
	EXPECT_EQ(content->get_rect(), Rect2(2, 2, 86, 300));

	// Horizontal scrolling off: laid out at x 0 of the available width, and
	// the minimum width includes the content's.
	sc->set_enable_h_scroll(false);
	// Without the expand flag the content falls back to its minimum width of 50 instead of filling
	// the 86 available.
	content->set_h_size_flags(Control::SIZE_FILL);
	frame();
	EXPECT_EQ(content->get_rect(), Rect2(2, 2, 50, 300));
	// Width adds the content's 50, the shown vertical bar's 10 and the margins' 4. Height still
	// scrolls, so it needs the margins only.
	EXPECT_EQ(sc->get_minimum_size(), Size2(50 + 10 + 4, 4));
}

TEST_F(ScrollContainerTest, WheelAndPanMoveAnEighthOfThePage) {
	content = add_child_control(sc, Size2(300, 250));
	frame();
	VScrollBar *v = sc->get_v_scrollbar();
	HScrollBar *h = sc->get_h_scrollbar();
	input(scroll_test_button(BUTTON_WHEEL_DOWN, true, 2));
	EXPECT_EQ(v->get_value(), 21.5) << "86 / 8 x 2; scroll bars do not snap";
	input(scroll_test_button(BUTTON_WHEEL_DOWN, false));
	EXPECT_EQ(v->get_value(), 21.5) << "releases do not scroll";
	input(scroll_test_button(BUTTON_WHEEL_RIGHT, true));
	EXPECT_EQ(h->get_value(), 10.75);
	input(scroll_test_button(BUTTON_WHEEL_LEFT, true));
	EXPECT_EQ(h->get_value(), 0);
	input(scroll_test_button(BUTTON_WHEEL_UP, true));
	EXPECT_EQ(v->get_value(), 10.75);

	Ref<InputEventPanGesture> pan;
	pan.instance();
	pan->set_delta(Vector2(2, -1));
	input(pan);
	// A pan delta counts in the same steps as the wheel: 2 x 10.75 to the right, and one step up
	// from 10.75 to 0.
	EXPECT_EQ(h->get_value(), 21.5);
	EXPECT_EQ(v->get_value(), 0);

	// Only horizontal content: the vertical wheel scrolls it.
	memdelete(content);
	content = add_child_control(sc, Size2(300, 20));
	frame();
	ASSERT_FALSE(v->is_visible());
	// The pan left this bar at 21.5; from 0, the next value is exactly one wheel step.
	h->set_value(0);
	input(scroll_test_button(BUTTON_WHEEL_DOWN, true));
	// A page of 96 would give 12 here, so 10.75 shows that the page is still 86.
	EXPECT_EQ(h->get_value(), 10.75) << "the page keeps the other bar's room while its axis is enabled";
	frame();
	EXPECT_EQ(content->get_position().x, 2 - 10.75);
}

TEST_F(ScrollContainerTest, TouchDragsScrollPastTheDeadZoneAndCoast) {
	ScopedOS<ScrollTouchOS> touch;
	content = add_child_control(sc, Size2(300, 2000));
	frame();
	VScrollBar *v = sc->get_v_scrollbar();
	TraceNode *listener = make_node("L");
	root()->add_child(listener);
	sc->connect("scroll_started", listener, "on_plain");
	// Both signals write to one trace, and the bound string tells the end from the start.
	sc->connect("scroll_ended", listener, "on_signal", Node::make_binds(String("ended")));
	sc->set_deadzone(10);
	// The trace must hold nothing but the two signals, because its size ends the loop below.
	trace().clear();

	input(scroll_test_button(BUTTON_LEFT, true));
	input(scroll_test_motion(Vector2(0, -6)));
	EXPECT_EQ(v->get_value(), 0) << "inside the dead zone";
	// The two motions add up to 12, past the dead zone of 10.
	input(scroll_test_motion(Vector2(0, -6)));
	EXPECT_EQ(trace(), std::vector<std::string>{ "L:on_plain" });
	EXPECT_EQ(v->get_value(), 6) << "moved by this motion only, not the dead zone";
	input(scroll_test_motion(Vector2(0, -20)));
	EXPECT_EQ(v->get_value(), 26);

	// The speed sampled in the physics step carries the content on after
	// the release, slowing by 1000 px/s^2, until it stops.
	tree->iteration(0.1f);
	input(scroll_test_button(BUTTON_LEFT, false));
	double last = v->get_value();
	int steps = 0;
	// The cap of 200 steps makes a coast that never ends fail the check after the loop instead of
	// hanging the run.
	while (trace().size() < 2 && steps < 200) {
		tree->iteration(0.1f);
		EXPECT_GE(v->get_value(), last);
		last = v->get_value();
		steps++;
	}
	EXPECT_EQ(trace(), (std::vector<std::string>{ "L:on_plain", "L:ended" }));
	EXPECT_GT(v->get_value(), 26);

	// A new drag stopped by setting the scroll: ended at once.
	trace().clear();
	input(scroll_test_button(BUTTON_LEFT, true));
	input(scroll_test_motion(Vector2(0, -30)));
	// The end signal comes from within this call, with no release and no physics step.
	sc->set_v_scroll(0);
	EXPECT_EQ(trace(), (std::vector<std::string>{ "L:on_plain", "L:ended" }));
}

TEST_F(ScrollContainerTest, WithoutATouchScreenLeftDragsDoNothing) {
	content = add_child_control(sc, Size2(300, 2000));
	frame();
	// With no dead zone to swallow the motion, the missing touch screen is the only thing that can
	// keep the scroll at 0.
	sc->set_deadzone(0);
	input(scroll_test_button(BUTTON_LEFT, true));
	input(scroll_test_motion(Vector2(0, -30)));
	EXPECT_EQ(sc->get_v_scroll(), 0);
	EXPECT_FALSE(sc->is_physics_processing_internal());
}


TEST_F(ScrollContainerTest, NewContainersTakeTheDeadZoneSetting) {
	EXPECT_EQ(sc->get_deadzone(), 0);
	EXPECT_TRUE(ProjectSettings::get_singleton()->has_setting("gui/common/default_scroll_deadzone"));
	// Project settings are shared by the whole process, so the old value is put back at the end.
	// The checks between are EXPECTs, which let a failing test still reach that line.
	const Variant before = ProjectSettings::get_singleton()->get("gui/common/default_scroll_deadzone");
	ProjectSettings::get_singleton()->set("gui/common/default_scroll_deadzone", 7);
	ScrollContainer *other = memnew(ScrollContainer);
	EXPECT_EQ(other->get_deadzone(), 7);
	EXPECT_EQ(sc->get_deadzone(), 0) << "read once, when a container is made";
	memdelete(other);
	ProjectSettings::get_singleton()->set("gui/common/default_scroll_deadzone", before);
}

TEST_F(ScrollContainerTest, AFlingStopsAtTheEndOfTheContent) {
	ScopedOS<ScrollTouchOS> touch;
	content = add_child_control(sc, Size2(50, 200));
	frame();
	VScrollBar *v = sc->get_v_scrollbar();
	ASSERT_TRUE(v->is_visible());
	input(scroll_test_button(BUTTON_LEFT, true));
	input(scroll_test_motion(Vector2(0, -40)));
	tree->iteration(0.01f); // 4,000 px/s: far past the end.
	input(scroll_test_button(BUTTON_LEFT, false));
	// At 4,000 px/s a step covers about 40 px, so a few steps cross the content. Slowing by 1000
	// px/s^2 alone would take some 400 steps, so stopping within ten proves that the end of the
	// range stops the fling.
	for (int i = 0; i < 10 && sc->is_physics_processing_internal(); i++) {
		tree->iteration(0.01f);
	}
	EXPECT_FALSE(sc->is_physics_processing_internal()) << "both axes stopped";
	EXPECT_EQ(v->get_value(), v->get_max() - v->get_page());
}

// Content past the int range: the bar's value saturates the integer scroll
// positions (the properties a scene keeps) instead of wrapping.
TEST_F(ScrollContainerTest, ContentPastTheIntRangeSaturatesTheScrollPositions) {
	content = add_child_control(sc, Size2(1e30, 1e30));
	frame();
	VScrollBar *v = sc->get_v_scrollbar();
	HScrollBar *h = sc->get_h_scrollbar();
	ASSERT_TRUE(v->is_visible());
	// Compared with the float constant because the size passed through 32-bit floats, and the
	// nearest float to 1e30 is not the double 1e30.
	EXPECT_EQ(v->get_max(), 1e30f);
	v->set_value(v->get_max());
	// 3e9 is inside the bar's range but just past INT32_MAX, 2147483647, so a modest overflow is
	// checked beside the huge one.
	h->set_value(3e9);
	frame();
	EXPECT_EQ(sc->get_v_scroll(), INT32_MAX);
	EXPECT_EQ(sc->get_h_scroll(), INT32_MAX);
	EXPECT_EQ(int(sc->get("scroll_vertical")), INT32_MAX);
	EXPECT_TRUE(std::isfinite(content->get_position().y));
	EXPECT_LT(content->get_position().y, 0);
}

} // namespace
