#pragma once

#include "scene/gui/control.h"

class InputEvent;

// The base of the controls that act when clicked: a press runs the pressed
// handler, which subclasses give their meaning, and emits "pressed".
// Least form: the disabled state and a left-button press; toggling, action
// modes, shortcuts, button groups and the drawing states join with the GUI
// buttons.
class BaseButton : public Control {
	TDCLASS(BaseButton, Control);

	bool disabled = false;

protected:
	void _gui_input(const Ref<InputEvent> &p_event);
	static void _bind_methods();

public:
	// What a press does; the viewport also runs it when a menu bar switches
	// to this button's menu.
	virtual void pressed() {}

	void set_disabled(bool p_disabled) { disabled = p_disabled; }
	bool is_disabled() const { return disabled; }
};
