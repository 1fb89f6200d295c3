#include "scene/gui/spin_box.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"
#include "core/object_db.h"
#include "core/os/input.h"
#include "core/os/input_event.h"
#include "scene/main/timer.h"
#include "scene/resources/texture.h"

#include <cfloat>
#include <cmath>

namespace {

// Repeat timing of a held arrow: the first repeat waits longer so that a
// single click gives a single step.
constexpr float SPIN_BOX_FIRST_REPEAT_SEC = 0.6;
constexpr float SPIN_BOX_REPEAT_SEC = 0.075;
// Pixels the pointer moves with the button down before a press on the
// arrows becomes a drag.
constexpr float SPIN_BOX_DRAG_THRESHOLD = 2;

} // namespace

LineEdit *SpinBox::_field() const {
	return ObjectDB::get_instance(line_edit_id) == line_edit ? line_edit : nullptr;
}

Timer *SpinBox::_click_timer() const {
	return ObjectDB::get_instance(range_click_timer_id) == range_click_timer ? range_click_timer : nullptr;
}

LineEdit *SpinBox::get_line_edit() const {
	return _field();
}

// The box keeps no copy of what lives in its field: once a script freed
// the field, setting it reports and does nothing, and reading it (as saving
// does) gives the default.
void SpinBox::set_align(LineEdit::Align p_align) {
	LineEdit *field = _field();
	FAIL_NULL(field);
	field->set_align(p_align);
}

LineEdit::Align SpinBox::get_align() const {
	const LineEdit *field = _field();
	return field ? field->get_align() : LineEdit::ALIGN_LEFT;
}

void SpinBox::set_editable(bool p_editable) {
	LineEdit *field = _field();
	FAIL_NULL(field);
	field->set_editable(p_editable);
}

// Without its field the box takes no input.
bool SpinBox::is_editable() const {
	const LineEdit *field = _field();
	return field && field->is_editable();
}

void SpinBox::_value_changed(double p_value) {
	String text = String::num(get_value(), Math::step_decimals(get_step()));
	if (!prefix.empty()) {
		text = prefix + " " + text;
	}
	if (!suffix.empty()) {
		text += " " + suffix;
	}
	if (LineEdit *field = _field()) {
		field->set_text(text);
	}
}

void SpinBox::_text_entered(const String &p_string) {
	String number = p_string;
	if (!prefix.empty() && p_string.begins_with(prefix)) {
		number = p_string.substr(prefix.length(), p_string.length() - prefix.length());
	}
	// Text without a number reads as 0, which the range then clamps. A
	// number past the float range (10,000 digits, "1e999") stands for the
	// end on its side, as an infinite value would be clamped: the range
	// refuses infinities, and the typed text was dropped for the old value.
	double value = number.to_double();
	if (std::isinf(value)) {
		value = value > 0 ? DBL_MAX : -DBL_MAX;
	}
	// A "value_changed" handler may free the box.
	const CallOutScope scope(this);
	set_value(value);
	if (!scope.freed()) {
		_value_changed(0);
	}
}

void SpinBox::_line_edit_focus_exit() {
	// Deferred: the field may have been freed since it lost focus.
	if (LineEdit *field = _field()) {
		_text_entered(field->get_text());
	}
}

void SpinBox::_range_click_timeout() {
	Input *input = Input::get_singleton();
	if (!drag.enabled && input && input->is_mouse_button_pressed(BUTTON_LEFT)) {
		const bool up = get_local_mouse_position().y < get_size().y / 2;
		const CallOutScope scope(this);
		set_value(get_value() + (up ? get_step() : -get_step()));
		if (scope.freed()) {
			return;
		}
		Timer *timer = _click_timer();
		if (timer && timer->is_one_shot()) {
			timer->set_wait_time(SPIN_BOX_REPEAT_SEC);
			timer->set_one_shot(false);
			timer->start();
		}
	} else if (Timer *timer = _click_timer()) {
		timer->stop();
	}
}

void SpinBox::_gui_input(const Ref<InputEvent> &p_event) {
	if (!is_editable() || p_event.is_null()) {
		return;
	}
	// A "value_changed" handler may free the box: each press asks after
	// setting the value whether it was freed.
	const CallOutScope scope(this);
	const Ref<InputEventMouseButton> mb = p_event;
	if (mb.is_valid() && mb->is_pressed()) {
		const bool up = mb->get_position().y < get_size().y / 2;
		switch (mb->get_button_index()) {
			case BUTTON_LEFT:
				set_value(get_value() + (up ? get_step() : -get_step()));
				if (scope.freed()) {
					return;
				}
				if (Timer *timer = _click_timer()) {
					timer->set_wait_time(SPIN_BOX_FIRST_REPEAT_SEC);
					timer->set_one_shot(true);
					timer->start();
				}
				if (LineEdit *field = _field()) {
					field->grab_focus();
				}
				drag.allowed = true;
				drag.capture_pos = mb->get_position();
				break;
			case BUTTON_RIGHT:
				set_value(up ? get_max() : get_min());
				if (!scope.freed() && _field()) {
					_field()->grab_focus();
				}
				break;
			case BUTTON_WHEEL_UP:
			case BUTTON_WHEEL_DOWN:
				if (_field() && _field()->has_focus()) {
					const double delta = get_step() * mb->get_factor();
					set_value(get_value() + (mb->get_button_index() == BUTTON_WHEEL_UP ? delta : -delta));
					if (!scope.freed()) {
						accept_event();
					}
				}
				break;
			default:
				break;
		}
		return;
	}
	if (mb.is_valid() && mb->get_button_index() == BUTTON_LEFT) {
		if (Timer *timer = _click_timer()) {
			timer->stop();
		}
		if (drag.enabled) {
			drag.enabled = false;
			if (Input::get_singleton()) {
				Input::get_singleton()->set_mouse_mode(Input::MOUSE_MODE_VISIBLE);
			}
			warp_mouse(drag.capture_pos);
		}
		drag.allowed = false;
		return;
	}
	const Ref<InputEventMouseMotion> mm = p_event;
	if (mm.is_valid() && (mm->get_button_mask() & BUTTON_MASK_LEFT)) {
		if (drag.enabled) {
			drag.diff_y += mm->get_relative().y;
			const float sign = drag.diff_y < 0 ? -1.0f : 1.0f;
			const float diff = -0.01f * std::pow(std::fabs(drag.diff_y), 1.8f) * sign;
			set_value(CLAMP(drag.base_val + get_step() * diff, get_min(), get_max()));
		} else if (drag.allowed && drag.capture_pos.distance_to(mm->get_position()) > SPIN_BOX_DRAG_THRESHOLD) {
			if (Input::get_singleton()) {
				Input::get_singleton()->set_mouse_mode(Input::MOUSE_MODE_CAPTURED);
			}
			drag.enabled = true;
			drag.base_val = get_value();
			drag.diff_y = 0;
		}
	}
}

void SpinBox::_adjust_width_for_icon(const Ref<Texture> &p_icon) {
	const int w = p_icon.is_valid() ? p_icon->get_width() : 0;
	if (w == last_w) {
		return;
	}
	last_w = w;
	LineEdit *field = _field();
	if (field) {
		field->set_margin(MARGIN_RIGHT, -w);
	}
}

void SpinBox::_notification(int p_what) {
	// The line edit's handlers (its script, "resized") may free this box as
	// its width is adjusted: the free waits for the notification to end.
	const CallOutScope call_out(this);
	if (p_what == NOTIFICATION_DRAW) {
		const Ref<Texture> updown = get_icon("updown");
		_adjust_width_for_icon(updown);
		if (updown.is_valid()) {
			updown->draw(get_canvas_item(), Point2(int(get_size().x) - updown->get_width(), (int(get_size().y) - updown->get_height()) / 2));
		}
	} else if (p_what == NOTIFICATION_ENTER_TREE) {
		_adjust_width_for_icon(get_icon("updown"));
		_value_changed(0);
	}
}

Size2 SpinBox::get_minimum_size() const {
	const LineEdit *field = _field();
	Size2 size = field ? field->get_combined_minimum_size() : Size2();
	size.x += last_w;
	return size;
}

void SpinBox::set_prefix(const String &p_prefix) {
	prefix = p_prefix;
	_value_changed(0);
}

void SpinBox::set_suffix(const String &p_suffix) {
	suffix = p_suffix;
	_value_changed(0);
}

void SpinBox::_bind_methods() {
	ClassDB::bind_method("_gui_input", &SpinBox::_gui_input);
	ClassDB::bind_method("_text_entered", &SpinBox::_text_entered);
	ClassDB::bind_method("set_align", &SpinBox::set_align);
	ClassDB::bind_method("get_align", &SpinBox::get_align);
	ClassDB::bind_method("set_suffix", &SpinBox::set_suffix);
	ClassDB::bind_method("get_suffix", &SpinBox::get_suffix);
	ClassDB::bind_method("set_prefix", &SpinBox::set_prefix);
	ClassDB::bind_method("get_prefix", &SpinBox::get_prefix);
	ClassDB::bind_method("set_editable", &SpinBox::set_editable);
	ClassDB::bind_method("is_editable", &SpinBox::is_editable);
	ClassDB::bind_method("_line_edit_focus_exit", &SpinBox::_line_edit_focus_exit);
	ClassDB::bind_method("get_line_edit", &SpinBox::get_line_edit);
	ClassDB::bind_method("_line_edit_input", &SpinBox::_line_edit_input);
	ClassDB::bind_method("_range_click_timeout", &SpinBox::_range_click_timeout);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "align", PROPERTY_HINT_ENUM, "Left,Center,Right,Fill"), "set_align", "get_align");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "editable"), "set_editable", "is_editable");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "prefix"), "set_prefix", "get_prefix");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "suffix"), "set_suffix", "get_suffix");
}

SpinBox::SpinBox() {
	line_edit = memnew(LineEdit);
	line_edit_id = line_edit->get_instance_id();
	add_child(line_edit);
	line_edit->set_anchors_and_margins_preset(Control::PRESET_WIDE, Control::PRESET_MODE_MINSIZE, 0);
	line_edit->connect("text_entered", this, "_text_entered", Vector<Variant>(), CONNECT_DEFERRED);
	line_edit->connect("focus_exited", this, "_line_edit_focus_exit", Vector<Variant>(), CONNECT_DEFERRED);
	line_edit->connect("gui_input", this, "_line_edit_input");

	range_click_timer = memnew(Timer);
	range_click_timer_id = range_click_timer->get_instance_id();
	range_click_timer->connect("timeout", this, "_range_click_timeout");
	add_child(range_click_timer);
}
