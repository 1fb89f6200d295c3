#pragma once

#include "scene/gui/control.h"

// A menu shown as a modal popup; menu buttons open theirs below themselves,
// and a submenu is a popup menu inside another.
// Least form: a top-level control that starts hidden and opens modal; the
// items, their drawing, keyboard navigation and submenus by name join with
// the GUI popups.
class PopupMenu : public Control {
	TDCLASS(PopupMenu, Control);

protected:
	static void _bind_methods() {}

public:
	PopupMenu();
};
