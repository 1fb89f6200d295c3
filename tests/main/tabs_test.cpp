// Tab bars with a fixed-advance font: natural widths and the minimum size,
// the layout pass with shrinking and the arrows' reserved room, selecting,
// removing, moving, and input through the root viewport: clicks, close
// buttons, the wheel, arrows, and dragging tabs within a bar and between
// bars of one group. Events go through the input singleton, where the bar
// reads the pointer for its hover state.

#include "device_input_test_util.h"

#include "core/image.h"
#include "scene/gui/tabs.h"
#include "scene/resources/font.h"
#include "scene/resources/texture.h"

namespace tabs_test {

using namespace tandu_test;

// A fixed-advance font that counts the characters it is asked to measure.
class CountingFont : public BitmapFont {
	TDCLASS(CountingFont, BitmapFont);

public:
	mutable int64_t chars_measured = 0;
	Size2 get_char_size(CharType p_char, CharType p_next = 0) const override {
		chars_measured++;
		return BitmapFont::get_char_size(p_char, p_next);
	}

protected:
	static void _bind_methods() {}
};

// Every character advances 8 pixels; tab boxes have 4-pixel sides and
// 2-pixel tops and bottoms; the arrows are 12 wide, the close icon 10.
class TabsTest : public DeviceInputTest {
protected:
	void SetUp() override {
		DeviceInputTest::SetUp();
		Ref<BitmapFont> font = make_fixed_advance_font(14, 11, 8);
		theme->set_font("font", "Tabs", font);
		for (const char *box : { "tab_bg", "tab_fg", "tab_disabled" }) {
			theme->set_stylebox(box, "Tabs", make_margin_box(4, 2, 4, 2));
		}
		for (const char *box : { "button", "button_pressed" }) {
			theme->set_stylebox(box, "Tabs", make_margin_box(1, 1, 1, 1));
		}
		theme->set_icon("close", "Tabs", make_blank_icon(10, 10));
		for (const char *icon : { "increment", "decrement", "increment_highlight", "decrement_highlight" }) {
			theme->set_icon(icon, "Tabs", make_blank_icon(12, 12));
		}
		theme->set_constant("hseparation", "Tabs", 2);
	}

	Tabs *make_tabs(const Rect2 &p_rect, std::initializer_list<const char *> p_titles) {
		Tabs *t = add(memnew(Tabs));
		t->set_position(p_rect.position);
		t->set_size(p_rect.size);
		for (const char *title : p_titles) {
			t->add_tab(title);
		}
		log->watch(t, {}, { "tab_changed", "tab_close", "tab_clicked", "right_button_pressed", "reposition_active_tab_request" });
		step();
		return t;
	}
	std::vector<std::string> titles(Tabs *p_tabs) {
		std::vector<std::string> result;
		for (int i = 0; i < p_tabs->get_tab_count(); i++) {
			result.push_back(utf8(p_tabs->get_tab_title(i)));
		}
		return result;
	}
};

TEST_F(TabsTest, NaturalWidthsAndTheMinimumSize) {
	Tabs *t = make_tabs(Rect2(0, 0, 400, 30), { "abc", "" });
	EXPECT_EQ(t->get_minimum_size(), Size2(0, 4 + 14));
	struct Case {
		const char *what;
		std::function<void()> setup;
		int tab;
		int width;
	};
	const Case cases[] = {
		{ "text", [] {}, 0, 24 + 8 },
		{ "icon, no text: no separation", [&] { t->set_tab_icon(1, make_blank_icon(6, 20)); }, 1, 6 + 8 },
		{ "icon and text", [&] { t->set_tab_icon(0, make_blank_icon(6, 6)); }, 0, 6 + 2 + 24 + 8 },
		{ "a right button", [&] { t->set_tab_right_button(1, make_blank_icon(5, 5)); }, 1, 6 + 8 + 5 + 2 },
		{ "close on the current tab only", [&] { t->set_tab_close_display_policy(Tabs::CLOSE_BUTTON_SHOW_ACTIVE_ONLY); }, 1, 6 + 8 + 5 + 2 },
		{ "close always", [&] { t->set_tab_close_display_policy(Tabs::CLOSE_BUTTON_SHOW_ALWAYS); }, 1, 6 + 8 + 5 + 2 + 10 + 2 },
	};
	for (const Case &c : cases) {
		c.setup();
		EXPECT_EQ(t->get_tab_width(c.tab), c.width) << c.what;
	}
	// Raised by the 20-pixel icon; the close icon needs only 10 + 4.
	EXPECT_EQ(t->get_minimum_size(), Size2(0, 20));
	EXPECT_REPORT(t->get_tab_width(2), "Index p_idx=2 out of size (tabs.size()=2)");
	EXPECT_REPORT(t->set_tab_align(Tabs::ALIGN_MAX), "Index p_align=3 out of size (ALIGN_MAX=3)");
}

TEST_F(TabsTest, TheRowStopsBeforeTheArrowsAndShrinksWhenAsked) {
	// Four tabs of 40 in 172: they would fit the width, not the limit 148.
	Tabs *t = make_tabs(Rect2(0, 0, 172, 30), { "aaaa", "bbbb", "cccc", "dddd" });
	t->set_tab_align(Tabs::ALIGN_LEFT);
	step();
	EXPECT_TRUE(t->get_offset_buttons_visible());
	EXPECT_EQ(rect_text(t->get_tab_rect(2)), rect_text(Rect2(80, 0, 40, 30)));

	// Shrinking: the three other tabs share 148 - 40.
	t->set_min_width(20);
	t->update();
	step();
	EXPECT_FALSE(t->get_offset_buttons_visible());
	for (int i = 1; i < 4; i++) {
		EXPECT_EQ(t->get_tab_rect(i).size.x, 36) << i;
	}
	EXPECT_EQ(t->get_tab_rect(0).size.x, 40); // The current tab keeps its width.

	// Centred by the natural widths.
	Tabs *centred = make_tabs(Rect2(0, 40, 200, 30), { "ab" });
	EXPECT_EQ(centred->get_tab_rect(0).position.x, (200 - 24) / 2);
}

TEST_F(TabsTest, SelectingRemovingAndMovingKeepTheCurrentIndexSane) {
	Tabs *t = make_tabs(Rect2(0, 0, 400, 30), { "A", "B", "C", "D" });
	EXPECT_EQ(t->get_current_tab(), 0);
	EXPECT_TRUE(log->take().empty());
	t->set_current_tab(2);
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "tab_changed(2)" }));
	EXPECT_REPORT(t->set_current_tab(4), "Index p_current=4 out of size (get_tab_count()=4)");

	t->move_tab(0, 2);
	EXPECT_EQ(titles(t), (std::vector<std::string>{ "B", "C", "A", "D" }));
	EXPECT_EQ(t->get_current_tab(), 2);
	t->remove_tab(2);
	EXPECT_EQ(t->get_current_tab(), 1);
	t->remove_tab(0);
	EXPECT_EQ(t->get_current_tab(), 0);
	t->remove_tab(0);
	t->remove_tab(0);
	EXPECT_EQ(t->get_current_tab(), -1);
	EXPECT_TRUE(log->take().empty());
	t->add_tab("E");
	EXPECT_EQ(t->get_current_tab(), -1);
	t->clear_tabs();
	EXPECT_EQ(t->get_current_tab(), 0);
	t->set_current_tab(0); // The current index: silent even on an empty bar.
}

TEST_F(TabsTest, ClicksSelectAndCloseButtonsFireOnRelease) {
	Tabs *t = make_tabs(Rect2(0, 0, 400, 30), { "aaaa", "bbbb", "cccc" });
	t->set_tab_align(Tabs::ALIGN_LEFT);
	t->set_tab_disabled(2, true);
	t->set_tab_close_display_policy(Tabs::CLOSE_BUTTON_SHOW_ALWAYS);
	step();
	const Rect2 second = t->get_tab_rect(1);
	click(second.position + Point2(6, 15));
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "tab_changed(1)", "tab_clicked(1)" }));
	click(t->get_tab_rect(2).position + Point2(6, 15));
	EXPECT_TRUE(log->take().empty()); // Disabled.

	// The close button of tab 0: 4 + 32 + 2 from its left, centred.
	step();
	const Point2 close_at = t->get_tab_rect(0).position + Point2(4 + 32 + 2 + 5, 15);
	motion(close_at);
	click(close_at);
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "tab_close(0)" }));
	EXPECT_EQ(t->get_tab_count(), 3); // The bar leaves removal to its user.
	// A disabled tab's close button arms but never fires.
	const Point2 disabled_close = t->get_tab_rect(2).position + Point2(4 + 32 + 2 + 5, 15);
	motion(disabled_close);
	click(disabled_close);
	EXPECT_TRUE(log->take().empty());
}

TEST_F(TabsTest, TheWheelAndArrowsScrollByWholeTabs) {
	Tabs *t = make_tabs(Rect2(0, 0, 124, 30), { "aaaa", "bbbb", "cccc", "dddd" });
	t->set_tab_align(Tabs::ALIGN_LEFT);
	step();
	ASSERT_TRUE(t->get_offset_buttons_visible());
	const int limit = 124 - 24;
	struct Step {
		const char *what;
		int button;
		Point2 at;
		int offset;
	};
	const Step steps[] = {
		{ "wheel down", BUTTON_WHEEL_DOWN, Point2(10, 10), 1 },
		{ "wheel up", BUTTON_WHEEL_UP, Point2(10, 10), 0 },
		{ "wheel up at the start", BUTTON_WHEEL_UP, Point2(10, 10), 0 },
		{ "increment arrow", BUTTON_LEFT, Point2(limit + 12 + 3, 10), 1 },
		{ "decrement arrow", BUTTON_LEFT, Point2(limit + 3, 10), 0 },
		{ "decrement at the start selects nothing", BUTTON_LEFT, Point2(limit + 3, 10), 0 },
	};
	for (const Step &s : steps) {
		mouse(s.button, true, s.at);
		mouse(s.button, false, s.at);
		step();
		EXPECT_EQ(t->get_tab_offset(), s.offset) << s.what;
	}
	EXPECT_EQ(t->get_current_tab(), 0);
	t->set_scrolling_enabled(false);
	mouse(BUTTON_WHEEL_DOWN, true, Point2(10, 10));
	EXPECT_EQ(t->get_tab_offset(), 0);
	// Showing the last tab scrolls until it fits before the arrows.
	t->set_current_tab(3);
	t->ensure_tab_visible(3);
	EXPECT_EQ(t->get_tab_offset(), 2);
}

TEST_F(TabsTest, DraggingRearrangesWithinABarAndBetweenBarsOfAGroup) {
	Tabs *a = make_tabs(Rect2(0, 0, 400, 30), { "A", "B", "C" });
	Tabs *b = make_tabs(Rect2(0, 100, 400, 30), { "X" });
	for (Tabs *t : { a, b }) {
		t->set_tab_align(Tabs::ALIGN_LEFT);
		t->set_drag_to_rearrange_enabled(true);
	}
	step();
	auto drag = [&](const Point2 &p_from, const Point2 &p_to) {
		mouse(BUTTON_LEFT, true, p_from);
		motion(p_from + Vector2(20, 0));
		motion(p_to);
		mouse(BUTTON_LEFT, false, p_to);
		MessageQueue::get_singleton()->flush();
		step();
	};
	// Onto empty space of the same bar: to the end.
	drag(a->get_tab_rect(0).position + Point2(5, 10), Point2(300, 10));
	EXPECT_EQ(titles(a), (std::vector<std::string>{ "B", "C", "A" }));
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "tab_clicked(0)", "reposition_active_tab_request(2)", "tab_changed(2)" }));

	// Groups -1: no exchange.
	drag(a->get_tab_rect(0).position + Point2(5, 10), Point2(300, 110));
	EXPECT_EQ(titles(b), (std::vector<std::string>{ "X" }));
	log->take();

	a->set_tabs_rearrange_group(7);
	b->set_tabs_rearrange_group(7);
	drag(a->get_tab_rect(0).position + Point2(5, 10), Point2(300, 110));
	EXPECT_EQ(titles(a), (std::vector<std::string>{ "C", "A" }));
	EXPECT_EQ(titles(b), (std::vector<std::string>{ "X", "B" }));
	EXPECT_EQ(b->get_current_tab(), 1);
}

// Adding tabs one by one leaves the layout to be worked out once, when it is
// next read: each title is measured a few times, where every add measured
// every tab again (2,000 tabs: some 12,000,000 characters; 10,000 took over
// a minute). What is read afterwards is the layout of a whole pass.
TEST_F(TabsTest, AddingManyTabsMeasuresEachTitleAFewTimes) {
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<CountingFont>();
		registered = true;
	}
	Ref<CountingFont> font;
	font.instance();
	font->set_height(14);
	font->set_ascent(11);
	for (CharType c = ' '; c < 127; c++) {
		font->add_char(c, -1, Rect2(0, 0, 0, 14), Size2(), 8);
	}
	theme->set_font("font", "Tabs", font);
	Tabs *t = make_tabs(Rect2(0, 0, 300, 30), {});
	const int count = 2000;
	const int title_length = 3;
	font->chars_measured = 0;
	for (int i = 0; i < count; i++) {
		t->add_tab("tab");
	}
	// 3 characters of 8 pixels and the box's 4-pixel sides.
	EXPECT_EQ(t->get_tab_rect(count - 1), Rect2((count - 1) * 32, 0, 32, 30));
	EXPECT_EQ(t->get_tab_idx_at_point(Point2(40, 5)), 1);
	step();
	EXPECT_TRUE(t->get_offset_buttons_visible());
	EXPECT_LT(font->chars_measured, int64_t(10) * count * title_length);
}

} // namespace tabs_test
