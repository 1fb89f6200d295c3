// The multi-line editor's look over time: the caret's blink and when it
// shows, the smooth scroll's steps, and the first visible row kept valid
// while wrapping changes.
#include "scene/gui/text_edit_test_util.h"

#include "core/os/main_loop.h"
#include "scene/gui/scroll_bar.h"

#include <cmath>
#include <functional>

using namespace tandu_test;

namespace {

class TextEditViewTest : public TextEditTest {
protected:
	// A document of p_lines short lines, taller than the view.
	void fill(int p_lines) {
		String text;
		for (int i = 0; i < p_lines; i++) {
			text += (i ? "\n" : "") + itos(i);
		}
		edit->set_text(text);
		edit->_update_scrollbars();
	}
};

// A scene file sets "caret_blink" before the editor enters the tree: the
// blink starts all the same.
TEST_F(TextEditViewTest, BlinkingTurnedOnOutsideTheTreeBlinksOnceInside) {
	TextEdit *fresh = memnew(TextEdit);
	fresh->cursor_set_blink_speed(0.5f);
	fresh->cursor_set_blink_enabled(true);
	add(fresh);
	fresh->grab_focus();
	step();
	EXPECT_TRUE(fresh->is_caret_drawn());
	tree->idle(0.55f);
	EXPECT_FALSE(fresh->is_caret_drawn());
	tree->idle(0.55f);
	EXPECT_TRUE(fresh->is_caret_drawn());
}

TEST_F(TextEditViewTest, BlinkSpeedsThatAreNoNumberAreRefused) {
	edit->cursor_set_blink_speed(0.5f);
	for (float bad : { NAN, INFINITY }) {
		EXPECT_REPORT(edit->cursor_set_blink_speed(bad), "Condition ' !std::isfinite(p_speed) ' is true.");
		EXPECT_FLOAT_EQ(edit->cursor_get_blink_speed(), 0.5f) << bad;
	}
	EXPECT_REPORT(edit->cursor_set_blink_speed(-1), "Condition ' p_speed <= 0 ' is true.");
	EXPECT_FLOAT_EQ(edit->cursor_get_blink_speed(), 0.5f);
}

// Read-only hides the caret; editable again, the focused editor shows it
// without waiting for a focus change, blinking or not.
TEST_F(TextEditViewTest, TheCaretComesBackWhenTheEditorIsEditableAgain) {
	for (bool blink : { false, true }) {
		SCOPED_TRACE(blink ? "blinking" : "steady");
		edit->cursor_set_blink_enabled(blink);
		edit->grab_focus();
		step();
		ASSERT_TRUE(edit->is_caret_drawn());
		edit->set_readonly(true);
		step();
		EXPECT_FALSE(edit->is_caret_drawn());
		edit->set_readonly(false);
		step();
		EXPECT_TRUE(edit->is_caret_drawn());
		press(KEY_A, 0, 'a');
		step();
		EXPECT_TRUE(edit->is_caret_drawn()) << "typing shows it too";
	}
}

TEST_F(TextEditViewTest, WindowFocusHidesAndShowsTheCaretAtOnce) {
	edit->grab_focus();
	step();
	edit->notification(MainLoop::NOTIFICATION_WM_FOCUS_OUT);
	EXPECT_FALSE(edit->is_caret_drawn());
	step();
	EXPECT_FALSE(edit->is_caret_drawn());
	edit->notification(MainLoop::NOTIFICATION_WM_FOCUS_IN);
	EXPECT_TRUE(edit->is_caret_drawn());
	step();
	EXPECT_TRUE(edit->is_caret_drawn());
}

// Smooth scrolling needs a speed that gets somewhere: none, no number and
// the wrong way round are refused.
TEST_F(TextEditViewTest, ScrollSpeedsThatGetNowhereAreRefused) {
	edit->set_v_scroll_speed(40);
	struct Case {
		float speed;
		const char *report;
	} cases[] = {
		{ NAN, "Condition ' !std::isfinite(p_speed) ' is true." },
		{ INFINITY, "Condition ' !std::isfinite(p_speed) ' is true." },
		{ 0, "Condition ' p_speed <= 0 ' is true." },
		{ -80, "Condition ' p_speed <= 0 ' is true." },
	};
	for (const Case &c : cases) {
		EXPECT_REPORT(edit->set_v_scroll_speed(c.speed), c.report);
		EXPECT_FLOAT_EQ(edit->get_v_scroll_speed(), 40) << c.speed;
	}
}

// The bar moves in quarter rows while smooth scrolling; a tick's step may be
// smaller than that, and the steps still add up to the target.
TEST_F(TextEditViewTest, ASlowSmoothScrollStillArrives) {
	fill(60);
	edit->set_smooth_scroll_enabled(true);
	edit->_update_scrollbars();
	struct Case {
		float speed;
		int max_ticks;
	} cases[] = { { 6, 31 }, { 3, 61 }, { 80, 3 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.speed);
		edit->set_v_scroll_speed(c.speed);
		const double from = edit->get_v_scroll();
		edit->_scroll_down(3);
		ASSERT_TRUE(edit->is_scrolling());
		int ticks = 0;
		double last = from;
		while (edit->is_scrolling() && ticks < 200) {
			tree->iteration(1.0f / 60);
			ticks++;
			EXPECT_GE(edit->get_v_scroll(), last) << "never backwards";
			last = edit->get_v_scroll();
		}
		EXPECT_FALSE(edit->is_scrolling());
		EXPECT_DOUBLE_EQ(edit->get_v_scroll(), from + 3);
		// A row a tenth of a second at 6 rows a second: 30 steps and the landing.
		EXPECT_LE(ticks, c.max_ticks);
	}
}

// A first line that wraps into eight rows at 10-pixel characters in a view
// 60 pixels wide, then 40 short lines.
class TextEditWrapViewTest : public TextEditViewTest {
protected:
	void SetUp() override {
		TextEditViewTest::SetUp();
		use_advance(10);
		String text = "aaaa bbbb cccc dddd eeee ffff gggg hhhh";
		for (int i = 0; i < 40; i++) {
			text += "\nx";
		}
		edit->set_text(text);
		edit->set_wrap_enabled(true);
		resize(71);
	}
	void resize(float p_width) {
		edit->set_size(Size2(p_width, 160));
		MessageQueue::get_singleton()->flush();
		edit->_update_scrollbars();
	}
	// The first row shown is a row of the first visible line, and the bar's
	// value names that row.
	void expect_first_row_valid() {
		const TextEdit::Cursor &c = edit->get_cursor();
		EXPECT_GE(c.first_wrap, 0);
		EXPECT_LE(c.first_wrap, edit->times_line_wraps(c.first_line));
		EXPECT_DOUBLE_EQ(edit->get_v_scroll(), edit->get_scroll_pos_for_line(c.first_line, c.first_wrap));
	}
};

TEST_F(TextEditWrapViewTest, AWiderViewKeepsTheFirstRowInsideItsLine) {
	ASSERT_EQ(edit->times_line_wraps(0), 7);
	edit->set_line_as_first_visible(0, 6);
	ASSERT_EQ(edit->get_cursor().first_wrap, 6);
	resize(221);
	ASSERT_EQ(edit->times_line_wraps(0), 1);
	EXPECT_EQ(edit->get_cursor().first_line, 0);
	EXPECT_EQ(edit->get_cursor().first_wrap, 1) << "the line's last row";
	expect_first_row_valid();
	EXPECT_EQ(edit->get_last_visible_line(), 10) << "row 1 of line 0, then lines 1 to 10 down to the bottom";
}

// Turning wrapping off or on takes effect at the next flush, as a resize
// does, so the view and its bar agree on the rows.
TEST_F(TextEditWrapViewTest, TurningWrappingOffOrOnKeepsTheFirstVisibleLine) {
	edit->set_line_as_first_visible(0, 3);
	edit->set_wrap_enabled(false);
	MessageQueue::get_singleton()->flush();
	edit->_update_scrollbars();
	EXPECT_EQ(edit->get_cursor().first_line, 0);
	EXPECT_EQ(edit->get_cursor().first_wrap, 0);
	expect_first_row_valid();

	edit->set_line_as_first_visible(10);
	ASSERT_EQ(edit->get_cursor().first_line, 10);
	edit->set_wrap_enabled(true);
	MessageQueue::get_singleton()->flush();
	edit->_update_scrollbars();
	EXPECT_EQ(edit->get_cursor().first_line, 10);
	EXPECT_EQ(edit->get_cursor().first_wrap, 0);
	expect_first_row_valid();
	EXPECT_DOUBLE_EQ(edit->get_v_scroll(), 17) << "eight rows for line 0, one for each of lines 1 to 9";

	// Near the end, past where the bar reached while counting lines.
	edit->set_wrap_enabled(false);
	MessageQueue::get_singleton()->flush();
	edit->set_line_as_first_visible(30);
	ASSERT_EQ(edit->get_cursor().first_line, 30);
	edit->set_wrap_enabled(true);
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(edit->get_cursor().first_line, 30);
	expect_first_row_valid();
}

// Widths that are whole numbers of pixels only once multiplied out: the
// number column, the guideline and a wrapped row's indent are truncated
// after the multiplication, not per character.
TEST_F(TextEditViewTest, FractionalAdvancesAreTruncatedOnceMultipliedOut) {
	use_advance(7.5);
	String text;
	for (int i = 0; i < 120; i++) {
		text += "x\n";
	}
	edit->set_text(text);
	edit->set_show_line_numbers(true);
	edit->set_show_line_length_guideline(true);
	edit->set_line_length_guideline_column(10);
	step();
	EXPECT_EQ(edit->get_cache().line_number_w, 30) << "four widths of 7.5 for three digits and a gap";
	std::vector<std::string> lines;
	for (const std::string &c : server->commands[edit->get_canvas_item()]) {
		if (c.rfind("line ", 0) == 0) {
			lines.push_back(c);
		}
	}
	ASSERT_EQ(lines.size(), 1u);
	EXPECT_EQ(lines[0].substr(0, 12), "line 105, 0 ") << "30 for the numbers, then ten widths of 7.5";
	edit->set_line_length_guideline_column(2147483647);
	step();
	for (const std::string &c : server->commands[edit->get_canvas_item()]) {
		EXPECT_NE(c.rfind("line ", 0), 0u) << "far right of the view: " << c;
	}

	// A line indented by one tab (four spaces of indent) wraps; its
	// continuation rows start 30 pixels in.
	edit->set_show_line_numbers(false);
	edit->set_show_line_length_guideline(false);
	step();
	edit->set_text("\taaaa bbbb cccc dddd eeee ffff");
	edit->set_wrap_enabled(true);
	edit->set_size(Size2(110, 160));
	MessageQueue::get_singleton()->flush();
	ASSERT_GT(edit->times_line_wraps(0), 0);
	const int row1 = edit->get_wrap_rows_text(0)[0].length();
	EXPECT_EQ(edit->get_column_x_offset_for_line(row1, 0), 30);
}

// An editor in a hidden tab: the caret moves there, and the view shown
// later stands where the caret and the bar are.
TEST_F(TextEditViewTest, AHiddenEditorsViewFollowsTheCaret) {
	String text;
	for (int i = 0; i < 100; i++) {
		text += String(i ? "\n" : "") + "a line longer than the view is wide, so that the horizontal bar shows " + itos(i);
	}
	edit->set_text(text);
	step();
	ASSERT_TRUE(edit->get_h_scroll_bar()->is_visible());
	edit->hide();
	edit->cursor_set_line(80);
	const int hidden_first = edit->get_first_visible_line();
	const double hidden_value = edit->get_v_scroll();
	edit->show();
	step();
	EXPECT_EQ(edit->get_first_visible_line(), hidden_first);
	EXPECT_DOUBLE_EQ(edit->get_v_scroll(), hidden_value);
	EXPECT_DOUBLE_EQ(edit->get_v_scroll(), edit->get_scroll_pos_for_line(edit->get_first_visible_line()));
	EXPECT_LT(edit->get_first_visible_line(), 80);
	EXPECT_GE(edit->get_last_visible_line(), 80) << "the caret's line is shown";
}

// Frees its victim from the signal of one of the victim's own scroll bars,
// which a script reaches through get_child.
class TextEditBarFreer : public Node {
	TDCLASS(TextEditBarFreer, Node);

public:
	ObjectID victim = 0;
	int calls = 0;

	void free_victim() {
		calls++;
		Object *object = ObjectDB::get_instance(victim);
		if (object) {
			victim = 0;
			memdelete(object);
		}
	}
	void on_value(double) { free_victim(); }

protected:
	static void _bind_methods() {
		ClassDB::bind_method("free_victim", &TextEditBarFreer::free_victim);
		ClassDB::bind_method("on_value", &TextEditBarFreer::on_value);
	}
};

// The editor moves its bars from inside its own operations; a handler of
// a bar's signal that frees the editor ends the operation there, with
// nothing of the editor touched after it (the address checker sees any
// read).
TEST_F(TextEditViewTest, AHandlerOfABarsSignalMayFreeTheEditor) {
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<TextEditBarFreer>();
		registered = true;
	}
	String text;
	for (int i = 0; i < 100; i++) {
		text += String(i ? "\n" : "") + "a line longer than the view is wide, so that the horizontal bar shows " + itos(i);
	}
	struct Case {
		const char *what;
		bool vertical;
		const char *signal;
		std::function<void(TextEdit *)> run;
		int scrolled_to = 0; // Where the view stands before the handler is connected.
	} cases[] = {
		{ "caret to a far line", true, "value_changed", [](TextEdit *e) { e->cursor_set_line(80); } },
		{ "caret to a far column", false, "value_changed", [](TextEdit *e) { e->cursor_set_column(70); } },
		{ "caret into view, centred", true, "value_changed", [](TextEdit *e) { e->cursor_set_line(80, false); e->center_viewport_to_cursor(); } },
		{ "a new text", true, "value_changed", [](TextEdit *e) { e->set_text("short"); }, 50 },
		{ "typing far down", true, "value_changed", [](TextEdit *e) { e->insert_text_at_cursor("\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n"); } },
		{ "lines scrolled", true, "value_changed", [](TextEdit *e) { e->_scroll_lines_down(); } },
		{ "a smooth scroll's landing", true, "value_changed", [](TextEdit *e) { e->set_smooth_scroll_enabled(true); e->_scroll_down(0.5); } },
		{ "the bar shown on a new text", true, "visibility_changed", [](TextEdit *e) { e->_update_scrollbars(); } },
		{ "the bar's range set on a new text", true, "changed", [](TextEdit *e) { e->_update_scrollbars(); } },
		{ "a resize", true, "changed", [](TextEdit *e) { e->set_size(Size2(300, 100)); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		TextEdit *victim = add(memnew(TextEdit));
		victim->set_size(Size2(400, 160));
		victim->set_text(c.signal == std::string("visibility_changed") ? String("short") : text);
		step();
		if (c.signal == std::string("visibility_changed")) {
			victim->set_text(text);
		}
		victim->set_line_as_first_visible(c.scrolled_to);
		TextEditBarFreer *freer = memnew(TextEditBarFreer);
		root()->add_child(freer);
		freer->victim = victim->get_instance_id();
		const ObjectID id = victim->get_instance_id();
		ScrollBar *bar = c.vertical ? (ScrollBar *)victim->get_v_scroll_bar() : (ScrollBar *)victim->get_h_scroll_bar();
		bar->connect(c.signal, freer, c.signal == std::string("value_changed") ? "on_value" : (c.signal == std::string("changed") ? "on_value" : "free_victim"));
		c.run(victim);
		step();
		MessageQueue::get_singleton()->flush();
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
		EXPECT_EQ(freer->calls, 1);
		memdelete(freer);
	}
}

} // namespace
