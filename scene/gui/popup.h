#pragma once

#include "scene/gui/control.h"

// The base of every transient, window-like control (menus, dialogs, panels).
// A popup is a top-level control that starts hidden, opens as a modal control
// of its viewport, keeps itself inside the viewport's visible rectangle and
// closes when hidden by code or, unless it is exclusive, by an outside press
// or "ui_cancel" (the viewport applies those two). Opening emits
// "about_to_show" first and sends NOTIFICATION_POST_POPUP last; closing sends
// NOTIFICATION_POPUP_HIDE and then emits "popup_hide".
class Popup : public Control {
	TDCLASS(Popup, Control);

	bool exclusive = false;
	// True from the end of popup() until the popup is next seen hidden, so a
	// popup hidden without having been opened reports nothing.
	bool popped_up = false;

protected:
	void _notification(int p_what);
	static void _bind_methods();

	virtual void _post_popup() {}
	// Pulls the popup back inside the viewport; never resizes it.
	virtual void _fix_size();

public:
	enum {
		NOTIFICATION_POST_POPUP = 80,
		NOTIFICATION_POPUP_HIDE = 81,
	};

	// A bounds rectangle with no area keeps the current position and size.
	virtual void popup(const Rect2 &p_bounds = Rect2());
	void popup_centered(const Size2 &p_size = Size2());
	void popup_centered_ratio(float p_ratio = 0.75);
	void popup_centered_minsize(const Size2 &p_minsize = Size2());

	void set_exclusive(bool p_exclusive) { exclusive = p_exclusive; }
	bool is_exclusive() const { return exclusive; }

	// Resizes the popup to fit its visible child controls.
	void set_as_minsize();

	String get_configuration_warning() const override { return String(); }

	Popup();
};
