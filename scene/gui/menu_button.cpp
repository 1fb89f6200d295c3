#include "scene/gui/menu_button.h"

#include "core/class_db.h"
#include "core/object_db.h"
#include "core/os/input_event.h"
#include "scene/gui/popup_menu.h"
#include "scene/main/viewport.h"

bool MenuButton::_popup_freed() const {
	return ObjectDB::get_instance(popup_id) != popup;
}

PopupMenu *MenuButton::get_popup() const {
	return _popup_freed() ? nullptr : popup;
}

void MenuButton::pressed() {
	// An "about_to_show" handler may free the button, and its menu with it.
	const CallOutScope scope(this);
	emit_signal("about_to_show");
	if (scope.freed()) {
		return;
	}
	FAIL_IF(_popup_freed());
	const Size2 size = get_size();
	const Point2 global = get_global_position();
	popup->set_global_position(global + Vector2(0, size.y));
	popup->set_size(Size2(size.x, 0));
	popup->set_parent_rect(Rect2(global - popup->get_global_position(), size));
	popup->popup();
}

void MenuButton::_unhandled_key_input(const Ref<InputEvent> &p_event) {
	if (disable_shortcuts || p_event.is_null() || !p_event->is_pressed() || p_event->is_echo()) {
		return;
	}
	if (!Object::cast_to<InputEventKey>(*p_event) && !Object::cast_to<InputEventJoypadButton>(*p_event) && !Object::cast_to<InputEventAction>(*p_event)) {
		return;
	}
	// Without its menu the button has no shortcuts; every key passing by is
	// no fault to report.
	if (!get_parent() || !is_visible_in_tree() || is_disabled() || _popup_freed()) {
		return;
	}
	// A modal popup that does not hold this button lets only global
	// shortcuts through.
	Control *modal = get_viewport() ? get_viewport()->get_modal_stack_top() : nullptr;
	const bool global_only = modal && !modal->is_a_parent_of(this);
	// The item's handler may free the button.
	const CallOutScope scope(this);
	if (popup->activate_item_by_event(p_event, global_only) && !scope.freed()) {
		accept_event();
	}
}

Array MenuButton::_get_items() const {
	// Saving a button whose menu a script freed keeps no items, and is no fault.
	if (_popup_freed()) {
		return Array();
	}
	return popup->get("items");
}

void MenuButton::_set_items(const Array &p_items) {
	FAIL_IF(_popup_freed());
	popup->set("items", p_items);
}

void MenuButton::_bind_methods() {
	ClassDB::bind_method("get_popup", &MenuButton::get_popup);
	ClassDB::bind_method("_unhandled_key_input", &MenuButton::_unhandled_key_input);
	ClassDB::bind_method("_set_items", &MenuButton::_set_items);
	ClassDB::bind_method("_get_items", &MenuButton::_get_items);
	ClassDB::bind_method("set_switch_on_hover", &MenuButton::set_switch_on_hover);
	ClassDB::bind_method("is_switch_on_hover", &MenuButton::is_switch_on_hover);
	ClassDB::bind_method("set_disable_shortcuts", &MenuButton::set_disable_shortcuts);

	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "items", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "_set_items", "_get_items");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "switch_on_hover"), "set_switch_on_hover", "is_switch_on_hover");

	ADD_SIGNAL(MethodInfo("about_to_show"));
}

MenuButton::MenuButton() {
	set_flat(true);
	set_enabled_focus_mode(FOCUS_NONE);
	popup = memnew(PopupMenu);
	popup->hide();
	popup_id = popup->get_instance_id();
	add_child(popup);
	popup->set_as_toplevel(true);
	popup->set_pass_on_modal_close_click(false);
	set_process_unhandled_key_input(true);
	set_action_mode(ACTION_MODE_BUTTON_PRESS);
}
