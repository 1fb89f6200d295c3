#pragma once

#include "scene/gui/button.h"

class PopupMenu;

// A flat button that opens its popup menu below itself when pressed, as the
// entries of a menu bar do, and lets the menu's accelerators and shortcuts
// work while the menu is closed. In a menu bar, moving the pointer from an
// open menu onto another button that switches on hover opens that button's
// menu instead (the viewport applies the rule).
class MenuButton : public Button {
	TDCLASS(MenuButton, Button);

	// The menu get_popup() hands out: a script may free it, so it is used
	// only while its id still names it.
	PopupMenu *popup = nullptr;
	ObjectID popup_id = 0;
	bool switch_on_hover = false;
	bool disable_shortcuts = false;

	bool _popup_freed() const;
	Array _get_items() const;
	void _set_items(const Array &p_items);

protected:
	static void _bind_methods();

public:
	// Emits "about_to_show", places the popup below the button, at least as
	// wide, and opens it.
	void pressed() override;
	void _unhandled_key_input(const Ref<InputEvent> &p_event);

	// Null once the menu was freed.
	PopupMenu *get_popup() const;
	void set_switch_on_hover(bool p_enabled) { switch_on_hover = p_enabled; }
	bool is_switch_on_hover() const { return switch_on_hover; }
	void set_disable_shortcuts(bool p_disabled) { disable_shortcuts = p_disabled; }

	MenuButton();
};
