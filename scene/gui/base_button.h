#pragma once

#include "scene/gui/control.h"

class ButtonGroup;
class InputEvent;
class ShortCut;

// The base of every button: turns mouse buttons, the "ui_accept" action and
// an optional shortcut into one press state machine, keeps the hover state,
// emits "button_down", "button_up", "pressed" and "toggled" in a fixed order,
// answers the draw mode its subclasses paint and takes part in a radio
// group. It draws nothing itself.
class BaseButton : public Control {
	TDCLASS(BaseButton, Control);

public:
	enum DrawMode {
		DRAW_NORMAL,
		DRAW_PRESSED,
		DRAW_HOVER,
		DRAW_DISABLED,
		DRAW_HOVER_PRESSED,
	};

	enum ActionMode : uint32_t {
		ACTION_MODE_BUTTON_PRESS,
		ACTION_MODE_BUTTON_RELEASE,
	};

private:
	int button_mask = 1; // Bit n - 1: mouse button n acts.
	bool toggle_mode = false;
	bool shortcut_in_tooltip = true;
	FocusMode enabled_focus_mode = FOCUS_ALL;
	Ref<ShortCut> shortcut;
	ActionMode action_mode = ACTION_MODE_BUTTON_RELEASE;

	// The press state; only the operations of this class change it.
	struct Status {
		bool pressed = false;
		bool hovered = false;
		bool pressing = false;
		bool pointer_inside = false;
		bool disabled = false;
		// "ui_accept" presses held that began on this button.
		int accept_hold_count = 0;
	} status;

	Ref<ButtonGroup> button_group;

	// A handler may free the button: FREED then.
	Went _activate();
	void _cancel_press();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	// What an activation does before "pressed" is emitted; the viewport also
	// runs it when a menu bar switches to this button's menu. The base calls
	// the script's "pressed" when there is one.
	virtual void pressed();
	virtual void toggled(bool p_pressed);
	virtual void _gui_input(const Ref<InputEvent> &p_event);
	virtual void _unhandled_input(const Ref<InputEvent> &p_event);

	String get_tooltip(const Point2 &p_pos = Point2()) const override;

	void set_pressed(bool p_pressed);
	bool is_pressed() const { return toggle_mode ? status.pressed : status.pressing; }
	bool is_pressing() const { return status.pressing; }
	bool is_hovered() const { return status.hovered; }
	void set_toggle_mode(bool p_on) { toggle_mode = p_on; }
	bool is_toggle_mode() const { return toggle_mode; }
	void set_shortcut_in_tooltip(bool p_on) { shortcut_in_tooltip = p_on; }
	bool is_shortcut_in_tooltip_enabled() const { return shortcut_in_tooltip; }
	void set_disabled(bool p_disabled);
	bool is_disabled() const { return status.disabled; }
	void set_action_mode(ActionMode p_mode) { action_mode = p_mode; }
	ActionMode get_action_mode() const { return action_mode; }
	void set_button_mask(int p_mask) { button_mask = p_mask; }
	int get_button_mask() const { return button_mask; }
	DrawMode get_draw_mode() const;
	void set_enabled_focus_mode(FocusMode p_mode);
	FocusMode get_enabled_focus_mode() const { return enabled_focus_mode; }
	void set_shortcut(const Ref<ShortCut> &p_shortcut);
	Ref<ShortCut> get_shortcut() const;
	void set_button_group(const Ref<ButtonGroup> &p_group);
	Ref<ButtonGroup> get_button_group() const;

	// Releases the other toggled members of the group (and keeps this one
	// pressed in toggle mode), without signals for them.
	void _unpress_group();

	BaseButton();
	~BaseButton();
};
