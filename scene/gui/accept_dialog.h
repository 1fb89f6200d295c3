#pragma once

#include "scene/gui/window_dialog.h"

class Button;
class HBoxContainer;
class Label;

// The message and decision dialog: a window dialog with a label at the top,
// an optional content control in the middle and a row of buttons at the
// bottom, starting with OK. OK (or Enter in a registered line edit)
// confirms; the close button, a cancel button, an outside click or
// "ui_cancel" cancel; extra buttons report named custom actions.
class AcceptDialog : public WindowDialog {
	TDCLASS(AcceptDialog, WindowDialog);

	// Parts a script may free (the getters hand them out): each is used only
	// while its id still names it.
	HBoxContainer *hbc = nullptr;
	Label *label = nullptr;
	Button *ok = nullptr;
	ObjectID hbc_id = 0;
	ObjectID label_id = 0;
	ObjectID ok_id = 0;
	bool hide_on_ok = true;

	// Which side of OK a cancel button goes to; set once at start-up.
	static bool swap_ok_cancel;

	void _custom_action(const String &p_action);
	void _ok_pressed();
	void _close_pressed() override;
	void _builtin_text_entered(const String &p_text);
	void _update_child_rects();

protected:
	void _post_popup() override;
	virtual void ok_pressed() {}
	virtual void cancel_pressed() {}
	virtual void custom_action(const String &p_action) {}
	void _notification(int p_what);
	static void _bind_methods();

public:
	Size2 get_minimum_size() const override;

	// Null once freed.
	Label *get_label() const;
	Button *get_ok() const;
	static void set_swap_ok_cancel(bool p_swap) { swap_ok_cancel = p_swap; }

	void set_hide_on_ok(bool p_hide) { hide_on_ok = p_hide; }
	bool get_hide_on_ok() const { return hide_on_ok; }

	Button *add_button(const String &p_text, bool p_right = false, const String &p_action = "");
	Button *add_cancel(const String &p_cancel = "");
	void register_text_enter(Node *p_line_edit);

	void set_text(String p_text);
	String get_text() const;

	// The row of buttons, for tests and subclasses that add to it.
	// Null once freed.
	HBoxContainer *get_button_box() const;

	AcceptDialog();
};
