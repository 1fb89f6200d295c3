/*
 * Implements how events are compared with action bindings, moved into other coordinates, merged
 * and printed. The is_action family on the base class asks the input map, while action_match runs
 * on a bound event and judges the incoming one, writing the pressed state and strength through
 * optional pointers. Button-like types share _write_press for that, and joypad motion works out
 * its own strength from the deadzone. The positional types build a new event in xformed_by, so the
 * source stays unchanged for its other holders.
 */
#include "core/os/input_event.h"

#include "core/input_map.h"
#include "core/math/transform_2d.h"
#include "core/os/keyboard.h"

static String _bool_text(bool p_value) {
	return p_value ? "true" : "false";
}

static String _vector_text(const Vector2 &p_vec) {
	return rtos(p_vec.x) + ", " + rtos(p_vec.y);
}

// Strength of a plain button-like press.
static void _write_press(bool p_pressed, bool *r_pressed, float *r_strength) {
	// Either pointer may be null: is_action_pressed, for one, asks for the state without the
	// strength.
	if (r_pressed) {
		*r_pressed = p_pressed;
	}
	if (r_strength) {
		*r_strength = p_pressed ? 1.0f : 0.0f;
	}
}

bool InputEvent::is_action(const StringName &p_action) const {
	// Without an input map no event can belong to an action, so the answer is no.
	FAIL_NULL_V(InputMap::get_singleton(), false);
	return InputMap::get_singleton()->event_is_action(Ref<InputEvent>(const_cast<InputEvent *>(this)), p_action);
}

bool InputEvent::is_action_pressed(const StringName &p_action) const {
	FAIL_NULL_V(InputMap::get_singleton(), false);
	bool pressed = false;
	const bool valid = InputMap::get_singleton()->event_get_action_status(Ref<InputEvent>(const_cast<InputEvent *>(this)), p_action, &pressed);
	// A held key repeats as pressed events with the echo flag. Leaving those out makes this true
	// for the first press and not for each repeat.
	return valid && pressed && !is_echo();
}

bool InputEvent::is_action_released(const StringName &p_action) const {
	FAIL_NULL_V(InputMap::get_singleton(), false);
	bool pressed = false;
	const bool valid = InputMap::get_singleton()->event_get_action_status(Ref<InputEvent>(const_cast<InputEvent *>(this)), p_action, &pressed);
	// This is not the plain opposite of is_action_pressed: an event outside the action answers
	// false to both, and so does an echo of a held key.
	return valid && !pressed;
}

float InputEvent::get_action_strength(const StringName &p_action) const {
	FAIL_NULL_V(InputMap::get_singleton(), 0.0f);
	bool pressed = false;
	float strength = 0.0f;
	const bool valid = InputMap::get_singleton()->event_get_action_status(Ref<InputEvent>(const_cast<InputEvent *>(this)), p_action, &pressed, &strength);
	// An event that is not part of the action has strength 0, whatever the map may have written.
	return valid ? strength : 0.0f;
}

String InputEvent::as_text() const {
	return String();
}

Ref<InputEvent> InputEvent::xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs) const {
	// The very same object is returned, with constness cast away. A caller that means to change
	// the result must first compare pointers, as Input::_parse_input_event_in_window does.
	return Ref<InputEvent>(const_cast<InputEvent *>(this));
}

void InputEventWithModifiers::set_modifiers_from_event(const InputEventWithModifiers *p_event) {
	FAIL_NULL(p_event);
	shift = p_event->shift;
	alt = p_event->alt;
	control = p_event->control;
	meta = p_event->meta;
}

uint32_t InputEventKey::get_scancode_with_modifiers() const {
	// The modifiers are set as mask bits on top of the key code, so that one number can be
	// compared for key and modifiers together.
	uint32_t sc = scancode;
	if (get_control()) {
		sc |= KEY_MASK_CTRL;
	}
	if (get_alt()) {
		sc |= KEY_MASK_ALT;
	}
	if (get_shift()) {
		sc |= KEY_MASK_SHIFT;
	}
	if (get_metakey()) {
		sc |= KEY_MASK_META;
	}
	return sc;
}

String InputEventKey::as_text() const {
	String kc = keycode_get_string(scancode);
	// A key without a name gives an empty text, not a text of bare modifiers.
	if (kc.empty()) {
		return kc;
	}
	// Each prefix goes in front of the last, so the text reads
	// Control+Shift+Alt+Meta+key.
	if (get_metakey()) {
		kc = String(find_keycode_name(KEY_META)) + "+" + kc;
	}
	if (get_alt()) {
		kc = String(find_keycode_name(KEY_ALT)) + "+" + kc;
	}
	if (get_shift()) {
		kc = String(find_keycode_name(KEY_SHIFT)) + "+" + kc;
	}
	if (get_control()) {
		kc = String(find_keycode_name(KEY_CONTROL)) + "+" + kc;
	}
	return kc;
}

bool InputEventKey::action_match(const Ref<InputEvent> &p_event, bool *p_pressed, float *p_strength, float p_deadzone) const {
	const InputEventKey *key = Object::cast_to<InputEventKey>(p_event.ptr());
	if (!key) {
		return false;
	}
	// A release ends the action even when the modifiers were let go first;
	// a press needs every modifier of the binding (extra ones are fine).
	const uint32_t code = get_scancode_with_modifiers();
	const uint32_t event_code = key->get_scancode_with_modifiers();
	// With Ctrl+S bound, a press of Ctrl+Shift+S matches, since the Ctrl bit is among the event's
	// bits, while a press of S alone does not. The release of S matches even if Ctrl went up
	// before it; otherwise the action would stay pressed.
	const bool match = get_scancode() == key->get_scancode() && (!key->is_pressed() || (code & event_code) == code);
	if (match) {
		_write_press(key->is_pressed(), p_pressed, p_strength);
	}
	return match;
}

bool InputEventKey::shortcut_match(const Ref<InputEvent> &p_event) const {
	const InputEventKey *key = Object::cast_to<InputEventKey>(p_event.ptr());
	if (!key) {
		return false;
	}
	// Stricter than action_match: the modifiers must be the same, so Ctrl+Shift+S does not set off
	// a Ctrl+S shortcut. Whether the key went down or up is not looked at, which leaves that test
	// to the caller.
	return get_scancode_with_modifiers() == key->get_scancode_with_modifiers();
}

// The copy is built field by field from a fresh event, so a field added to the class has to be
// carried over here too or it falls back to its default.
Ref<InputEvent> InputEventMouseButton::xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs) const {
	Ref<InputEventMouseButton> mb;
	mb.instance();
	mb->set_device(get_device());
	mb->set_modifiers_from_event(this);
	// The offset is added before the transform and to the local position alone. With a scale of 2,
	// position (10, 0) and offset (5, 0), the result is (30, 0), while the global position is
	// scaled without the offset.
	mb->set_position(p_xform.xform(get_position() + p_local_ofs));
	mb->set_global_position(p_xform.xform(get_global_position()));
	mb->set_button_mask(get_button_mask());
	mb->set_pressed(pressed);
	mb->set_doubleclick(doubleclick);
	mb->set_factor(factor);
	mb->set_button_index(button_index);
	return mb;
}

bool InputEventMouseButton::action_match(const Ref<InputEvent> &p_event, bool *p_pressed, float *p_strength, float p_deadzone) const {
	const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(p_event.ptr());
	if (!mb) {
		return false;
	}
	// The index alone decides: modifiers, double click and position of the binding play no part.
	const bool match = mb->button_index == button_index;
	if (match) {
		_write_press(mb->is_pressed(), p_pressed, p_strength);
	}
	return match;
}

String InputEventMouseButton::as_text() const {
	static const char *const names[] = {
		"BUTTON_LEFT", "BUTTON_RIGHT", "BUTTON_MIDDLE", "BUTTON_WHEEL_UP", "BUTTON_WHEEL_DOWN",
		"BUTTON_WHEEL_LEFT", "BUTTON_WHEEL_RIGHT", "BUTTON_XBUTTON1", "BUTTON_XBUTTON2"
	};
	// Button indices start at 1 and the table at 0, so index 4 reads names[3], BUTTON_WHEEL_UP. An
	// index outside the table, such as 0 or 12, is printed as a number.
	const String button = (button_index >= 1 && button_index <= 9) ? String(names[button_index - 1]) : itos(button_index);
	return "InputEventMouseButton : button_index=" + button + ", pressed=" + _bool_text(pressed) +
			", position=(" + _vector_text(get_position()) + "), button_mask=" + itos(get_button_mask()) +
			", doubleclick=" + _bool_text(doubleclick);
}

Ref<InputEvent> InputEventMouseMotion::xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs) const {
	Ref<InputEventMouseMotion> mm;
	mm.instance();
	mm->set_device(get_device());
	mm->set_modifiers_from_event(this);
	mm->set_position(p_xform.xform(get_position() + p_local_ofs));
	mm->set_global_position(p_xform.xform(get_global_position()));
	mm->set_button_mask(get_button_mask());
	// Relative motion and speed are directions, not points, so they take the rotation and scale
	// but not the translation. Under a pure shift by (100, 50) a motion of (3, 0) stays (3, 0).
	mm->set_relative(p_xform.basis_xform(relative));
	mm->set_speed(p_xform.basis_xform(speed));
	return mm;
}

String InputEventMouseMotion::as_text() const {
	String mask;
	// Names are given to a mask with a single button. Left and right held together make 1 | 2 = 3,
	// which falls to the default and prints as 3.
	switch (get_button_mask()) {
		case BUTTON_MASK_LEFT:
			mask = "BUTTON_MASK_LEFT";
			break;
		case BUTTON_MASK_RIGHT:
			mask = "BUTTON_MASK_RIGHT";
			break;
		case BUTTON_MASK_MIDDLE:
			mask = "BUTTON_MASK_MIDDLE";
			break;
		case BUTTON_MASK_XBUTTON1:
			mask = "BUTTON_MASK_XBUTTON1";
			break;
		case BUTTON_MASK_XBUTTON2:
			mask = "BUTTON_MASK_XBUTTON2";
			break;
		default:
			mask = itos(get_button_mask());
			break;
	}
	return "InputEventMouseMotion : button_mask=" + mask + ", position=(" + _vector_text(get_position()) +
			"), relative=(" + _vector_text(relative) + "), speed=(" + _vector_text(speed) + ")";
}

bool InputEventMouseMotion::accumulate(const Ref<InputEvent> &p_event) {
	const InputEventMouseMotion *motion = Object::cast_to<InputEventMouseMotion>(p_event.ptr());
	if (!motion) {
		return false;
	}
	// Two motions merge when their coordinate space, buttons and modifiers agree. Merging across a
	// change would hide from receivers that part of the movement was made with another button or
	// key held.
	if (is_in_window_coordinates() != motion->is_in_window_coordinates() || is_pressed() != motion->is_pressed() || get_button_mask() != motion->get_button_mask() ||
			get_shift() != motion->get_shift() || get_control() != motion->get_control() ||
			get_alt() != motion->get_alt() || get_metakey() != motion->get_metakey()) {
		return false;
	}
	// The position and speed of the later event replace the old ones, so events must be passed in
	// the order they happened.
	set_position(motion->get_position());
	set_global_position(motion->get_global_position());
	set_speed(motion->get_speed());
	// Relative motion is summed so that no travel is lost: (3, 0) followed by (2, 1) becomes (5,
	// 1).
	relative += motion->get_relative();
	return true;
}

bool InputEventJoypadMotion::is_pressed() const {
	// A fixed threshold at half the travel, in either direction. It is independent of the deadzone
	// that action_match is given, so the two can disagree: at 0.3 with a deadzone of 0.2 the
	// action is pressed but this is false.
	return Math::abs(axis_value) >= 0.5f;
}

bool InputEventJoypadMotion::action_match(const Ref<InputEvent> &p_event, bool *p_pressed, float *p_strength, float p_deadzone) const {
	const InputEventJoypadMotion *jm = Object::cast_to<InputEventJoypadMotion>(p_event.ptr());
	if (!jm) {
		return false;
	}
	const bool match = axis == jm->axis;
	if (match) {
		// This event's sign gives the direction of the action; a value on
		// the other side belongs to the action but does not press it.
		const float v = jm->get_axis_value();
		// For a binding with axis_value -1, a reading of 0.7 lies on the other side: it matches,
		// with pressed false and strength 0. That lets a stick thrown straight across release the
		// action it leaves. A binding value of 0 counts as positive.
		const bool other_side = (axis_value >= 0.0f && v < 0.0f) || (axis_value < 0.0f && v > 0.0f);
		const bool pressed = !other_side && Math::abs(v) >= p_deadzone;
		if (p_pressed) {
			*p_pressed = pressed;
		}
		if (p_strength) {
			float strength = 0.0f;
			if (pressed) {
				const float over = Math::abs(v) - p_deadzone;
				// The travel beyond the deadzone is stretched over 0 to 1, so strength starts from
				// 0 at its edge with no jump. With a deadzone of 0.2 a reading of 0.6 gives 0.4 /
				// 0.8 = 0.5.
				const float range = 1.0f - p_deadzone;
				// Avoids dividing 0 by 0, which would give a NaN.
				if (over == 0.0f && range == 0.0f) {
					strength = 1.0f; // A full press on a deadzone of 1.
				} else {
					// A deadzone past 1 gives a negative range, so the
					// strength is held at 0.
					strength = over / range;
					strength = MAX(MIN(strength, 1.0f), 0.0f);
				}
			}
			*p_strength = strength;
		}
	}
	return match;
}

String InputEventJoypadMotion::as_text() const {
	return "InputEventJoypadMotion : axis=" + itos(axis) + ", axis_value=" + rtos(axis_value);
}

bool InputEventJoypadButton::action_match(const Ref<InputEvent> &p_event, bool *p_pressed, float *p_strength, float p_deadzone) const {
	const InputEventJoypadButton *jb = Object::cast_to<InputEventJoypadButton>(p_event.ptr());
	if (!jb) {
		return false;
	}
	const bool match = button_index == jb->button_index;
	if (match) {
		// Strength is 1 or 0 by the pressed flag; the event's analog pressure is not used.
		_write_press(jb->is_pressed(), p_pressed, p_strength);
	}
	return match;
}

bool InputEventJoypadButton::shortcut_match(const Ref<InputEvent> &p_event) const {
	const InputEventJoypadButton *jb = Object::cast_to<InputEventJoypadButton>(p_event.ptr());
	if (!jb) {
		return false;
	}
	return button_index == jb->button_index;
}

String InputEventJoypadButton::as_text() const {
	return "InputEventJoypadButton : button_index=" + itos(button_index) + ", pressed=" + _bool_text(pressed) +
			", pressure=" + rtos(pressure);
}

Ref<InputEvent> InputEventScreenTouch::xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs) const {
	Ref<InputEventScreenTouch> st;
	st.instance();
	st->set_device(get_device());
	st->set_index(index);
	// A touch has one position and no global one, so the offset and transform act on it alone.
	st->set_position(p_xform.xform(pos + p_local_ofs));
	st->set_pressed(pressed);
	return st;
}

String InputEventScreenTouch::as_text() const {
	return "InputEventScreenTouch : index=" + itos(index) + ", pressed=" + _bool_text(pressed) + ", position=(" +
			_vector_text(pos) + ")";
}

Ref<InputEvent> InputEventScreenDrag::xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs) const {
	Ref<InputEventScreenDrag> sd;
	sd.instance();
	sd->set_device(get_device());
	sd->set_index(index);
	sd->set_position(p_xform.xform(pos + p_local_ofs));
	sd->set_relative(p_xform.basis_xform(relative));
	sd->set_speed(p_xform.basis_xform(speed));
	return sd;
}

String InputEventScreenDrag::as_text() const {
	return "InputEventScreenDrag : index=" + itos(index) + ", position=(" + _vector_text(pos) + "), relative=(" +
			_vector_text(relative) + "), speed=(" + _vector_text(speed) + ")";
}

bool InputEventAction::action_match(const Ref<InputEvent> &p_event, bool *p_pressed, float *p_strength, float p_deadzone) const {
	const InputEventAction *act = Object::cast_to<InputEventAction>(p_event.ptr());
	if (!act) {
		return false;
	}
	const bool match = action == act->action;
	if (match) {
		// The event being matched supplies the state. The pressed flag of the bound event has no
		// influence.
		_write_press(act->is_pressed(), p_pressed, p_strength);
	}
	return match;
}

bool InputEventAction::shortcut_match(const Ref<InputEvent> &p_event) const {
	// Checking the map here gives a quiet no for a shortcut when there is none, ahead of the check
	// that is_action makes itself.
	if (p_event.is_null() || !InputMap::get_singleton()) {
		return false;
	}
	return p_event->is_action(action);
}

String InputEventAction::as_text() const {
	return "InputEventAction : action=" + String(action) + ", pressed=(" + _bool_text(pressed) + ")";
}

Ref<InputEvent> InputEventMagnifyGesture::xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs) const {
	Ref<InputEventMagnifyGesture> ev;
	ev.instance();
	ev->set_device(get_device());
	ev->set_modifiers_from_event(this);
	ev->set_position(p_xform.xform(get_position() + p_local_ofs));
	// The magnification is a ratio and does not depend on the coordinate space, so it is copied as
	// it is.
	ev->set_factor(factor);
	return ev;
}

String InputEventMagnifyGesture::as_text() const {
	return "InputEventMagnifyGesture : factor=" + rtos(factor) + ", position=(" + _vector_text(get_position()) + ")";
}

Ref<InputEvent> InputEventPanGesture::xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs) const {
	Ref<InputEventPanGesture> ev;
	ev.instance();
	ev->set_device(get_device());
	ev->set_modifiers_from_event(this);
	ev->set_position(p_xform.xform(get_position() + p_local_ofs));
	// The delta goes over unchanged; the transform acts on the position alone.
	ev->set_delta(delta);
	return ev;
}

String InputEventPanGesture::as_text() const {
	return "InputEventPanGesture : delta=(" + _vector_text(delta) + "), position=(" + _vector_text(get_position()) + ")";
}

String InputEventMIDI::as_text() const {
	// Prints the message as a decimal number, so a note on (0x9) reads message=(9). Pitch,
	// velocity and the remaining fields are not in the text.
	return "InputEventMIDI : channel=(" + itos(channel) + "), message=(" + itos(message) + ")";
}
