#pragma once

#include "scene/gui/button.h"

class PopupMenu;

// A button that opens its popup menu below itself. In a menu bar, moving the
// pointer from an open menu onto another button that switches on hover opens
// that button's menu instead (the viewport applies the rule).
// Least form: the popup, the switch-on-hover flag and the press that opens
// the menu; the shortcuts it passes to its popup, the toggle-mode opening
// and its stored items join with the popup menus.
class MenuButton : public Button {
	TDCLASS(MenuButton, Button);

	PopupMenu *popup = nullptr;
	bool switch_on_hover = false;

protected:
	static void _bind_methods();

public:
	// Emits "about_to_show", places the popup below the button and opens it.
	void pressed() override;

	PopupMenu *get_popup() const { return popup; }
	void set_switch_on_hover(bool p_enabled) { switch_on_hover = p_enabled; }
	bool is_switch_on_hover() const { return switch_on_hover; }

	MenuButton();
};
