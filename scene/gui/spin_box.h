#pragma once

#include "scene/gui/line_edit.h"
#include "scene/gui/range.h"

class Timer;

// A number in a text field with up and down arrows at its right edge. The
// field shows the range's value (with an optional prefix and suffix) and
// takes typed numbers on Enter or when it loses focus; a click on an arrow
// steps the value and repeats while held; pressing on the arrows and moving
// the mouse turns into a vertical drag that changes the value faster the
// further it goes; the wheel steps while the field has focus.
class SpinBox : public Range {
	TDCLASS(SpinBox, Range);

	// The field get_line_edit() hands out: a script may free it, so it is
	// used only while its id still names it.
	LineEdit *line_edit = nullptr;
	ObjectID line_edit_id = 0;
	// The repeat timer is a child a script may free too (through
	// get_children): it is used only while its id still names it.
	Timer *range_click_timer = nullptr;
	ObjectID range_click_timer_id = 0;
	int last_w = 0;
	String prefix;
	String suffix;

	struct Drag {
		// A double: a value past the float range held as a float became
		// infinite, and the first motion of a drag gave the maximum.
		double base_val = 0;
		bool allowed = false;
		bool enabled = false;
		Vector2 capture_pos;
		float diff_y = 0;
	} drag;

	// Null once freed.
	LineEdit *_field() const;
	// Null once freed: a held arrow then steps once per press.
	Timer *_click_timer() const;
	// Makes room in the line edit for the arrows' icon.
	void _adjust_width_for_icon(const Ref<Texture> &p_icon);
	void _line_edit_input(const Ref<InputEvent> &p_event) {}
	void _line_edit_focus_exit();
	void _range_click_timeout();

protected:
	void _value_changed(double p_value) override;
	void _notification(int p_what);
	static void _bind_methods();

public:
	void _gui_input(const Ref<InputEvent> &p_event);
	// Reads a typed number; text without one reads as 0 (then clamped).
	void _text_entered(const String &p_string);

	Size2 get_minimum_size() const override;
	// Null once freed.
	LineEdit *get_line_edit() const;

	void set_align(LineEdit::Align p_align);
	LineEdit::Align get_align() const;
	void set_editable(bool p_editable);
	bool is_editable() const;
	void set_prefix(const String &p_prefix);
	String get_prefix() const { return prefix; }
	void set_suffix(const String &p_suffix);
	String get_suffix() const { return suffix; }

	SpinBox();
};
