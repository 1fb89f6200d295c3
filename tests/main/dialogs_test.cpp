// Window, accept and confirmation dialogs through the root viewport: title
// bar hit tests and drags, keeping inside the viewport, the button row, and
// the outcome each way of closing reports. Events go through the input
// singleton first, as on a device, so the dialogs read the pointer's global
// position from it.

#include "device_input_test_util.h"

#include "scene/gui/accept_dialog.h"
#include "scene/gui/box_container.h"
#include "scene/gui/button.h"
#include "scene/gui/confirmation_dialog.h"
#include "scene/gui/label.h"
#include "scene/gui/texture_button.h"
#include "scene/gui/window_dialog.h"
#include "scene/resources/style_box.h"

namespace dialogs_test {

using namespace tandu_test;

// Logs the three hooks a native subclass reacts through.
class HookedDialog : public ConfirmationDialog {
	TDCLASS(HookedDialog, ConfirmationDialog);

public:
	SignalLog *log = nullptr;

protected:
	void ok_pressed() override { log->entries.push_back("ok_pressed"); }
	void cancel_pressed() override { log->entries.push_back("cancel_pressed"); }
	void custom_action(const String &p_action) override { log->entries.push_back("custom_action " + utf8(p_action)); }
	static void _bind_methods() {}
};

class DialogsTest : public DeviceInputTest {
protected:
	void SetUp() override {
		DeviceInputTest::SetUp();
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<HookedDialog>();
			registered = true;
		}
		theme->set_constant("title_height", "WindowDialog", 20);
		theme->set_constant("scaleborder_size", "WindowDialog", 4);
		// Expand margins keep the frame and title bar on the viewport.
		Ref<StyleBoxFlat> panel;
		panel.instance();
		panel->set_expand_margin_size(MARGIN_LEFT, 4);
		panel->set_expand_margin_size(MARGIN_TOP, 24);
		panel->set_expand_margin_size(MARGIN_RIGHT, 4);
		panel->set_expand_margin_size(MARGIN_BOTTOM, 4);
		theme->set_stylebox("panel", "WindowDialog", panel);
	}
	WindowDialog *make_window(const Rect2 &p_rect, bool p_resizable) {
		WindowDialog *w = add(memnew(WindowDialog));
		w->set_resizable(p_resizable);
		w->set_position(p_rect.position);
		w->set_size(p_rect.size);
		return w;
	}
	std::vector<std::string> row(AcceptDialog *p_dialog) {
		std::vector<std::string> names;
		HBoxContainer *box = p_dialog->get_button_box();
		for (int i = 0; i < box->get_child_count(); i++) {
			Button *b = Object::cast_to<Button>(box->get_child(i));
			names.push_back(b ? utf8(b->get_text()) : "spacer");
		}
		return names;
	}
};

TEST_F(DialogsTest, TheTitleBarMovesAndTheBorderResizes) {
	struct Case {
		const char *what;
		bool resizable;
		Point2 press; // In the dialog's coordinates.
		Vector2 drag;
		Rect2 expected;
	};
	// The dialog is at (100, 100), 200 by 100. With the default 16-pixel
	// close icon and no title its minimum width is 2 * (16 + 8) = 48.
	const Case cases[] = {
		{ "title bar", false, Point2(100, -10), Vector2(30, 20), Rect2(130, 120, 200, 100) },
		{ "top of the bar, not resizable", false, Point2(100, -18), Vector2(30, 20), Rect2(130, 120, 200, 100) },
		{ "top of the bar, resizable", true, Point2(100, -18), Vector2(0, -20), Rect2(100, 80, 200, 120) },
		{ "right edge", true, Point2(198, 50), Vector2(15, 40), Rect2(100, 100, 215, 100) },
		{ "bottom right corner", true, Point2(199, 99), Vector2(-50, 10), Rect2(100, 100, 150, 110) },
		{ "left edge, past the minimum", true, Point2(1, 50), Vector2(500, 0), Rect2(252, 100, 48, 100) },
		{ "content", true, Point2(100, 50), Vector2(30, 20), Rect2(100, 100, 200, 100) },
		{ "the grabbed point stays on the viewport", false, Point2(100, -10), Vector2(0, -500), Rect2(100, 10, 200, 100) },
	};
	for (const Case &c : cases) {
		WindowDialog *w = make_window(Rect2(100, 100, 200, 100), c.resizable);
		w->popup();
		const Point2 from = w->get_position() + c.press;
		motion(from);
		mouse(BUTTON_LEFT, true, from);
		motion(from + c.drag);
		mouse(BUTTON_LEFT, false, from + c.drag);
		EXPECT_EQ(rect_text(w->get_rect()), rect_text(c.expected)) << c.what;
		EXPECT_TRUE(w->is_visible()) << c.what;
		memdelete(w);
	}
}

TEST_F(DialogsTest, PressesOnTheBarAndBorderBelongToTheDialog) {
	for (bool resizable : { false, true }) {
		WindowDialog *w = make_window(Rect2(100, 100, 200, 100), resizable);
		w->popup();
		next_frame();
		// On the title bar and, when resizable, on the outer border.
		click(Point2(150, 85));
		EXPECT_TRUE(w->is_visible());
		click(Point2(98, 150));
		EXPECT_EQ(w->is_visible(), resizable);
		w->popup();
		next_frame();
		click(Point2(90, 150));
		EXPECT_FALSE(w->is_visible());
		memdelete(w);
	}
}

TEST_F(DialogsTest, AWindowLargerThanTheViewportStaysOnIt) {
	for (bool resizable : { false, true }) {
		WindowDialog *w = make_window(Rect2(500, 500, 2000, 50), resizable);
		w->popup();
		// At the left expand margin; shrunk to fit only when resizable.
		EXPECT_EQ(w->get_position(), Point2(4, 500));
		EXPECT_EQ(w->get_size().x, resizable ? 1024 - 8 : 2000);
		memdelete(w);
	}
}

// Sizes past the int range are whole pixels that saturate, so the window
// still lands at the expand margins and a resizable one fits the viewport
// (the pixel sums wrapped the int).
TEST_F(DialogsTest, AWindowPastTheIntRangeStaysOnTheViewportToo) {
	for (float side : { 3e9f, 1e10f, 1e30f }) {
		for (bool resizable : { false, true }) {
			WindowDialog *w = make_window(Rect2(500, 500, 100, 50), resizable);
			w->popup_centered(Size2(side, side));
			EXPECT_EQ(w->get_position(), Point2(4, 24)) << side;
			EXPECT_EQ(w->get_size(), resizable ? Size2(1024 - 8, 600 - 28) : Size2(side, side)) << side;
			memdelete(w);
		}
	}
}

TEST_F(DialogsTest, ButtonRowsFollowTheSwapFlag) {
	AcceptDialog *accept = add(memnew(AcceptDialog));
	EXPECT_EQ(accept->get_title(), "Alert!");
	EXPECT_EQ(row(accept), (std::vector<std::string>{ "spacer", "OK", "spacer" }));
	accept->add_button("Left");
	accept->add_button("Right", true);
	EXPECT_EQ(row(accept), (std::vector<std::string>{ "spacer", "Left", "spacer", "OK", "spacer", "Right", "spacer" }));

	for (bool swap : { false, true }) {
		AcceptDialog::set_swap_ok_cancel(swap);
		ConfirmationDialog *confirm = add(memnew(ConfirmationDialog));
		EXPECT_EQ(confirm->get_title(), "Please Confirm...");
		EXPECT_EQ(row(confirm), swap ? (std::vector<std::string>{ "spacer", "OK", "spacer", "Cancel", "spacer" }) : (std::vector<std::string>{ "spacer", "Cancel", "spacer", "OK", "spacer" }));
	}
	AcceptDialog::set_swap_ok_cancel(false);
}

TEST_F(DialogsTest, EachWayOfClosingReportsItsOutcome) {
	struct Case {
		const char *what;
		std::function<void(HookedDialog *)> act;
		bool stays_open;
		std::vector<std::string> reports;
	};
	const Case cases[] = {
		{ "OK", [](HookedDialog *d) { d->get_ok()->emit_signal("pressed"); }, false, { "popup_hide", "ok_pressed", "confirmed" } },
		{ "OK, kept open", [](HookedDialog *d) { d->set_hide_on_ok(false); d->get_ok()->emit_signal("pressed"); }, true, { "ok_pressed", "confirmed" } },
		{ "Cancel", [](HookedDialog *d) { d->get_cancel()->emit_signal("pressed"); }, false, { "cancel_pressed", "popup_hide" } },
		{ "the close button", [](HookedDialog *d) { d->get_close_button()->emit_signal("pressed"); }, false, { "cancel_pressed", "popup_hide" } },
		{ "a custom action", [](HookedDialog *d) { d->add_button("Retry", true, "retry")->emit_signal("pressed"); }, true, { "custom_action(retry)", "custom_action retry" } },
	};
	for (const Case &c : cases) {
		HookedDialog *d = add(memnew(HookedDialog));
		d->log = log;
		log->watch(d, { "confirmed", "popup_hide" }, { "custom_action" });
		d->popup_centered(Size2(200, 100));
		EXPECT_TRUE(d->get_ok()->has_focus()) << c.what;
		c.act(d);
		EXPECT_EQ(d->is_visible(), c.stays_open) << c.what;
		EXPECT_EQ(log->take(), c.reports) << c.what;
		memdelete(d);
	}

	// Through the viewport: an outside click and "ui_cancel".
	for (bool cancel_key : { false, true }) {
		HookedDialog *d = add(memnew(HookedDialog));
		d->log = log;
		log->watch(d, { "confirmed", "popup_hide" });
		d->popup_centered(Size2(200, 100));
		next_frame();
		if (cancel_key) {
			key(KEY_ESCAPE);
		} else {
			click(Point2(5, 5));
		}
		EXPECT_FALSE(d->is_visible());
		EXPECT_EQ(log->take(), (std::vector<std::string>{ "cancel_pressed", "popup_hide" })) << cancel_key;
		memdelete(d);
	}
	EXPECT_REPORT(add(memnew(AcceptDialog))->register_text_enter(nullptr), "Parameter ' p_line_edit ' is null.");
}

TEST_F(DialogsTest, ContentFillsTheSpaceBetweenTextAndButtons) {
	theme->set_constant("margin", "Dialogs", 8);
	AcceptDialog *d = add(memnew(AcceptDialog));
	Control *content = add_child_control(d, Size2(50, 30));
	Control *top = add_child_control(d, Size2(900, 900));
	top->set_as_toplevel(true);
	d->set_size(Size2(300, 200));
	const Size2 box = d->get_button_box()->get_combined_minimum_size();
	// No text: the label takes no height in the layout.
	EXPECT_EQ(content->get_position(), Point2(8, 8));
	EXPECT_EQ(content->get_size(), Size2(300 - 16, 200 - 24 - box.y));
	EXPECT_EQ(d->get_button_box()->get_position(), Point2(8, 8 + content->get_size().y + 8));
	// The minimum counts the content, not the top-level child.
	const Size2 minsize = d->get_minimum_size();
	EXPECT_EQ(minsize.y, MAX(30.0f, d->get_label()->get_combined_minimum_size().y) + box.y + 24);
	EXPECT_LT(minsize.x, 900);
}

} // namespace dialogs_test
