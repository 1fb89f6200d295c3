/*
 * Turns mouse, "ui_accept" and shortcut input into presses, and works out from the same flags how
 * the button should look. Mouse and accept events come in through _gui_input and meet in
 * _activate, which runs the hooks and signals; a shortcut comes through _unhandled_input and emits
 * its signals itself. Script methods and signal handlers can free the button, so a CallOutScope is
 * asked after a call-out before any member is touched again. Buttons of one group find each other
 * through the group's set of plain pointers, which a button has to leave before it goes away.
 */
#include "scene/gui/base_button.h"

#include "core/class_db.h"
#include "core/os/input_event.h"
#include "core/script_language.h"
#include "scene/gui/button_group.h"
#include "scene/gui/shortcut.h"
#include "scene/main/viewport.h"

// _activate runs this ahead of the "pressed" signal. An override that does not call this base
// version also keeps the script's "pressed" method from being called here.
void BaseButton::pressed() {
	if (get_script_instance()) {
		get_script_instance()->call("pressed");
	}
}

// Runs after the "pressed" signal and gets the state the group has settled, not merely the flipped
// one.
void BaseButton::toggled(bool p_pressed) {
	if (get_script_instance()) {
		get_script_instance()->call("toggled", p_pressed);
	}
}

// Both the mouse and the accept paths end here; a handler may free the
// button on the way (a script method or signal handler: each is asked
// after).
Went BaseButton::_activate() {
	// FREED tells the caller to return at once, without so much as an update().
	const CallOutScope scope(this);
	if (!toggle_mode) {
		pressed();
		if (scope.freed()) {
			return Went::FREED;
		}
		// A second script hook, apart from the "pressed" method called by pressed(); it still
		// comes before the signal.
		if (get_script_instance()) {
			get_script_instance()->call("_pressed");
			if (scope.freed()) {
				return Went::FREED;
			}
		}
		// Without toggle mode this button's own flag is left alone; only toggled members of its
		// group are released.
		_unpress_group();
		emit_signal("pressed");
		return scope.went();
	}
	// Flipped before any handler runs, so is_pressed() gives them the new state. In a group a
	// click on the member already pressed goes true, false, then true again in _unpress_group, so
	// "toggled" is emitted with true.
	status.pressed = !status.pressed;
	pressed();
	if (scope.freed()) {
		return Went::FREED;
	}
	// The group may set this button pressed again.
	_unpress_group();
	emit_signal("pressed");
	if (scope.freed()) {
		return Went::FREED;
	}
	toggled(status.pressed);
	if (scope.freed()) {
		return Went::FREED;
	}
	if (get_script_instance()) {
		get_script_instance()->call("_toggled", status.pressed);
		if (scope.freed()) {
			return Went::FREED;
		}
	}
	emit_signal("toggled", status.pressed);
	return scope.went();
}

void BaseButton::_gui_input(const Ref<InputEvent> &p_event) {
	if (status.disabled || p_event.is_null()) {
		return;
	}

	const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(p_event.ptr());
	if (mb) {
		const int index = mb->get_button_index();
		// Mouse button n is tested against bit n - 1: with the default mask 1, button 1 gives 1 <<
		// 0 and passes, while button 2 gives 2 and is ignored. A held accept key also shuts the
		// mouse out, so the two cannot drive one press together.
		if (index < 1 || index > 32 || !(button_mask & (1 << (index - 1))) || status.accept_hold_count) {
			return;
		}
		const CallOutScope scope(this);
		if (action_mode == ACTION_MODE_BUTTON_PRESS) {
			if (mb->is_pressed()) {
				emit_signal("button_down");
				if (scope.freed()) {
					return;
				}
				// A toggle button has no pressing phase here because it changes state at once.
				// With pressing and pointer_inside set after the flip, get_draw_mode would compare
				// true with true and paint the new state as normal.
				if (!toggle_mode) {
					status.pressing = true;
					status.pointer_inside = true;
				}
				if (_activate() == Went::FREED) {
					return;
				}
			} else {
				emit_signal("button_up");
				if (scope.freed()) {
					return;
				}
				status.pressing = false;
			}
		} else {
			if (mb->is_pressed()) {
				status.pressing = true;
				status.pointer_inside = true;
				emit_signal("button_down");
				if (scope.freed()) {
					return;
				}
			} else {
				// The press flags are read after this signal. A handler that disables the button
				// runs _cancel_press, which clears pressing, and then no activation follows.
				emit_signal("button_up");
				if (scope.freed()) {
					return;
				}
				// Still pressing while the handlers run, so is_pressed holds.
				if (status.pressing && status.pointer_inside && _activate() == Went::FREED) {
					return;
				}
				status.pressing = false;
			}
		}
		update();
		return;
	}

	const InputEventMouseMotion *mm = Object::cast_to<InputEventMouseMotion>(p_event.ptr());
	if (mm) {
		// Only a mouse press follows the pointer. Leaving the button keeps the press alive but
		// stops the release from activating; coming back in restores it. A redraw is asked for
		// only on a crossing.
		if (status.pressing && status.accept_hold_count == 0) {
			const bool inside = has_point(mm->get_position());
			if (inside != status.pointer_inside) {
				status.pointer_inside = inside;
				update();
			}
		}
		return;
	}

	// Key repeat must not raise the hold count, and a mouse press in progress keeps the accept
	// action out.
	if (p_event->is_echo() || (status.pressing && status.accept_hold_count == 0)) {
		return;
	}
	if (!p_event->is_action("ui_accept")) {
		return;
	}
	const CallOutScope scope(this);
	if (p_event->is_pressed()) {
		// Counts held accept inputs. Two keys down give 2; the first release leaves 1 and returns,
		// the second reaches 0 and activates. The action mode is not consulted, so this path
		// activates on release in both modes.
		status.accept_hold_count++;
		status.pressing = true;
		status.pointer_inside = true;
		emit_signal("button_down");
	} else if (status.pressing) {
		if (status.accept_hold_count > 0) {
			status.accept_hold_count--;
		}
		if (status.accept_hold_count > 0) {
			return; // Another accept key still holds the press.
		}
		// Cleared before the signals, so on a button without toggle mode is_pressed() is already
		// false in these handlers; the mouse release path clears it after them.
		status.pressing = false;
		status.pointer_inside = false;
		emit_signal("button_up");
		if (!scope.freed() && _activate() == Went::FREED) {
			return;
		}
	}
	// Catches a free in either "button_down" or "button_up"; in the second case _activate was
	// skipped.
	if (scope.freed()) {
		return;
	}
	accept_event();
	update();
}

// Acts on the key going down and does not touch the pressing flags. It bypasses _activate, so the
// pressed() and toggled() hooks do not run, and "toggled" is emitted before "pressed".
void BaseButton::_unhandled_input(const Ref<InputEvent> &p_event) {
	if (status.disabled || !is_visible_in_tree() || p_event.is_null() || !p_event->is_pressed() || p_event->is_echo()) {
		return;
	}
	if (shortcut.is_null() || !shortcut->is_shortcut(p_event)) {
		return;
	}
	// A modal control on top takes the keys unless it holds this button.
	Control *modal = get_viewport() ? get_viewport()->get_modal_stack_top() : nullptr;
	if (modal && !modal->is_a_parent_of(this)) {
		return;
	}
	// A handler may free the button.
	const CallOutScope scope(this);
	if (toggle_mode) {
		set_pressed(!is_pressed());
		if (scope.freed()) {
			return;
		}
		emit_signal("toggled", is_pressed());
		if (scope.freed()) {
			return;
		}
	}
	emit_signal("pressed");
}

// Drops a press without emitting "button_up" or activating. A toggle button keeps its pressed
// state, since that is its value and not part of the press under way.
void BaseButton::_cancel_press() {
	if (!toggle_mode) {
		status.pressed = false;
	}
	status.pressing = false;
	status.pointer_inside = false;
	status.accept_hold_count = 0;
}

void BaseButton::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_PREDELETE:
			// A free inside a handler keeps the memory until the step ends:
			// the group must not hand the button out meanwhile.
			if (button_group.is_valid()) {
				button_group->buttons.erase(this);
			}
			break;
		// Focus and mouse share one hover flag, so a button focused by keyboard is painted as
		// hovered, and the mouse leaving clears the flag even if focus stays.
		case NOTIFICATION_MOUSE_ENTER:
		case NOTIFICATION_FOCUS_ENTER:
			status.hovered = true;
			update();
			break;
		case NOTIFICATION_MOUSE_EXIT:
			status.hovered = false;
			update();
			break;
		// An accept press ends with the focus. A release that still arrives finds pressing false
		// and activates nothing. A mouse press is left alone and only the hover goes.
		case NOTIFICATION_FOCUS_EXIT:
			if (status.accept_hold_count != 0 && status.pressing) {
				status.pressing = false;
				status.accept_hold_count = 0;
				status.hovered = false;
				update();
			} else if (status.hovered) {
				status.hovered = false;
				update();
			}
			break;
		// The gesture has become a drag or a scroll: with pressing cleared, the mouse release
		// still emits "button_up" but does not activate.
		case NOTIFICATION_DRAG_BEGIN:
		case NOTIFICATION_SCROLL_BEGIN:
			if (status.pressing) {
				status.pressing = false;
				status.accept_hold_count = 0;
				update();
			}
			break;
		// Resets the flags so that the button does not reappear pressed or hovered.
		case NOTIFICATION_VISIBILITY_CHANGED:
			if (!is_visible_in_tree()) {
				_cancel_press();
				status.hovered = false;
			}
			break;
	}
}

// Changes the state without a signal; a caller that wants "toggled" emits it, as _unhandled_input
// does. Setting false does not involve the group, so a group can end up with no member pressed.
void BaseButton::set_pressed(bool p_pressed) {
	if (!toggle_mode || status.pressed == p_pressed) {
		return;
	}
	status.pressed = p_pressed;
	if (p_pressed) {
		_unpress_group();
	}
	update();
}

void BaseButton::set_disabled(bool p_disabled) {
	if (status.disabled == p_disabled) {
		return;
	}
	status.disabled = p_disabled;
	// _gui_input ignores events while disabled, so the release of a press under way would go
	// unseen; the press has to end here.
	if (p_disabled) {
		_cancel_press();
	}
	update();
}

BaseButton::DrawMode BaseButton::get_draw_mode() const {
	if (status.disabled) {
		return DRAW_DISABLED;
	}
	// With the toggle on and the pointer inside, true != true is false and gives DRAW_NORMAL, the
	// state a release would bring. With the pointer outside, false != true gives DRAW_PRESSED, the
	// state that stays.
	if (status.pressing) {
		// Over the button a press previews the toggle.
		return status.pointer_inside != status.pressed ? DRAW_PRESSED : DRAW_NORMAL;
	}
	if (status.hovered) {
		return status.pressed ? DRAW_HOVER_PRESSED : DRAW_HOVER;
	}
	return status.pressed ? DRAW_PRESSED : DRAW_NORMAL;
}

void BaseButton::set_enabled_focus_mode(FocusMode p_mode) {
	enabled_focus_mode = p_mode;
	if (!status.disabled) {
		set_focus_mode(p_mode);
	}
}

void BaseButton::set_shortcut(const Ref<ShortCut> &p_shortcut) {
	// Replacing one shortcut by another takes effect too.
	shortcut = p_shortcut;
	// Unhandled input is requested only while a shortcut is set; a null one switches it off.
	set_process_unhandled_input(shortcut.is_valid());
}

Ref<ShortCut> BaseButton::get_shortcut() const {
	return shortcut;
}

void BaseButton::set_button_group(const Ref<ButtonGroup> &p_group) {
	// Leave the old group while the reference still keeps it alive. Joining releases nobody, so
	// two pressed members can coexist until one of them is pressed again.
	if (button_group.is_valid()) {
		button_group->buttons.erase(this);
	}
	button_group = p_group;
	if (button_group.is_valid()) {
		button_group->buttons.insert(this);
	}
	update();
}

Ref<ButtonGroup> BaseButton::get_button_group() const {
	return button_group;
}

void BaseButton::_unpress_group() {
	if (button_group.is_null()) {
		return;
	}
	// This makes the group behave as radio buttons: a pressed member cannot be clicked off.
	// Without a group the early return above lets the toggle go off.
	if (toggle_mode) {
		status.pressed = true;
	}
	for (Set<BaseButton *>::Element *E = button_group->buttons.front(); E; E = E->next()) {
		BaseButton *other = E->get();
		if (other != this && other->toggle_mode && other->status.pressed) {
			other->status.pressed = false;
			other->update();
		}
	}
}

String BaseButton::get_tooltip(const Point2 &p_pos) const {
	String tooltip = Control::get_tooltip(p_pos);
	if (shortcut_in_tooltip && shortcut.is_valid() && shortcut->is_valid()) {
		String text = shortcut->get_name() + " (" + shortcut->get_as_text() + ")";
		// With the name "Save" and the key text "Ctrl+S", a tooltip "save" becomes just "Save
		// (Ctrl+S)", because case is ignored; any other tooltip follows on its own line.
		if (shortcut->get_name().nocasecmp_to(tooltip) != 0) {
			text += "\n" + tooltip;
		}
		tooltip = text;
	}
	return tooltip;
}

void BaseButton::_bind_methods() {
	ClassDB::bind_method("_gui_input", &BaseButton::_gui_input);
	ClassDB::bind_method("_unhandled_input", &BaseButton::_unhandled_input);
	ClassDB::bind_method("set_pressed", &BaseButton::set_pressed);
	ClassDB::bind_method("is_pressed", &BaseButton::is_pressed);
	ClassDB::bind_method("is_hovered", &BaseButton::is_hovered);
	ClassDB::bind_method("set_toggle_mode", &BaseButton::set_toggle_mode);
	ClassDB::bind_method("is_toggle_mode", &BaseButton::is_toggle_mode);
	ClassDB::bind_method("set_shortcut_in_tooltip", &BaseButton::set_shortcut_in_tooltip);
	ClassDB::bind_method("is_shortcut_in_tooltip_enabled", &BaseButton::is_shortcut_in_tooltip_enabled);
	ClassDB::bind_method("set_disabled", &BaseButton::set_disabled);
	ClassDB::bind_method("is_disabled", &BaseButton::is_disabled);
	ClassDB::bind_method("set_action_mode", &BaseButton::set_action_mode);
	ClassDB::bind_method("get_action_mode", &BaseButton::get_action_mode);
	ClassDB::bind_method("set_button_mask", &BaseButton::set_button_mask);
	ClassDB::bind_method("get_button_mask", &BaseButton::get_button_mask);
	ClassDB::bind_method("get_draw_mode", &BaseButton::get_draw_mode);
	ClassDB::bind_method("set_enabled_focus_mode", &BaseButton::set_enabled_focus_mode);
	ClassDB::bind_method("get_enabled_focus_mode", &BaseButton::get_enabled_focus_mode);
	ClassDB::bind_method("set_shortcut", &BaseButton::set_shortcut);
	ClassDB::bind_method("get_shortcut", &BaseButton::get_shortcut);
	ClassDB::bind_method("set_button_group", &BaseButton::set_button_group);
	ClassDB::bind_method("get_button_group", &BaseButton::get_button_group);

	ADD_SIGNAL(MethodInfo("pressed"));
	ADD_SIGNAL(MethodInfo("button_up"));
	ADD_SIGNAL(MethodInfo("button_down"));
	ADD_SIGNAL(MethodInfo("toggled", PropertyInfo(Variant::BOOL, "button_pressed")));

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "disabled"), "set_disabled", "is_disabled");
	// set_pressed does nothing while toggle_mode is off, so code that applies properties in this
	// order needs toggle_mode ahead of pressed.
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "toggle_mode"), "set_toggle_mode", "is_toggle_mode");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "shortcut_in_tooltip"), "set_shortcut_in_tooltip", "is_shortcut_in_tooltip_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "pressed"), "set_pressed", "is_pressed");
	// The hint names are matched by position and must keep the order of ActionMode. In the flags
	// hint below, the first name is bit 0, which is the default mask.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "action_mode", PROPERTY_HINT_ENUM, "Button Press,Button Release"), "set_action_mode", "get_action_mode");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "button_mask", PROPERTY_HINT_FLAGS, "Mouse Left, Mouse Right, Mouse Middle"), "set_button_mask", "get_button_mask");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "enabled_focus_mode", PROPERTY_HINT_ENUM, "None,Click,All"), "set_enabled_focus_mode", "get_enabled_focus_mode");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "shortcut", PROPERTY_HINT_RESOURCE_TYPE, "ShortCut"), "set_shortcut", "get_shortcut");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "group", PROPERTY_HINT_RESOURCE_TYPE, "ButtonGroup"), "set_button_group", "get_button_group");

	BIND_ENUM_CONSTANT(DRAW_NORMAL);
	BIND_ENUM_CONSTANT(DRAW_PRESSED);
	BIND_ENUM_CONSTANT(DRAW_HOVER);
	BIND_ENUM_CONSTANT(DRAW_DISABLED);
	BIND_ENUM_CONSTANT(DRAW_HOVER_PRESSED);
	BIND_ENUM_CONSTANT(ACTION_MODE_BUTTON_PRESS);
	BIND_ENUM_CONSTANT(ACTION_MODE_BUTTON_RELEASE);
}

BaseButton::BaseButton() {
	// Matches the initial enabled_focus_mode, so both start out the same.
	set_focus_mode(FOCUS_ALL);
}

// The group may outlive the button and holds a plain pointer to it, so the entry must be gone by
// now.
BaseButton::~BaseButton() {
	if (button_group.is_valid()) {
		button_group->buttons.erase(this);
	}
}
