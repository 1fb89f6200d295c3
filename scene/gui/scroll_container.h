#pragma once

#include "scene/gui/container.h"

class HScrollBar;
class InputEvent;
class VScrollBar;

// Shows content larger than itself through a window moved by two owned
// scroll bars, shown only while the content does not fit. It scrolls on the
// wheel, pan gestures and, on touch screens, finger drags with inertia.
//
// The scroll offset always follows the bars' values; the bars are the only
// source of truth.
class ScrollContainer : public Container {
	TDCLASS(ScrollContainer, Container);

	// The bars the getters hand out: a script may free them, so each is used
	// only while its id still names it.
	HScrollBar *h_scroll = nullptr;
	VScrollBar *v_scroll = nullptr;
	ObjectID h_scroll_id = 0;
	ObjectID v_scroll_id = 0;

	Size2 child_max_size;
	Vector2 scroll;

	Vector2 drag_speed;
	Vector2 drag_accum;
	Vector2 drag_from;
	Vector2 last_drag_accum;
	float time_since_motion = 0;
	bool drag_touching = false;
	bool drag_touching_deaccel = false;
	bool beyond_deadzone = false;

	bool scroll_h = true;
	bool scroll_v = true;
	int deadzone = 0;

	// Content children: controls that are not top-level and not the bars.
	bool _is_content(Control *p_child) const;
	// Null once freed.
	HScrollBar *_h_bar() const;
	VScrollBar *_v_bar() const;
	void _update_scrollbars();
	void _cancel_drag();

protected:
	void _gui_input(const Ref<InputEvent> &p_event);
	void _notification(int p_what);
	void _scroll_moved(float p_value);
	void _update_scrollbar_position();
	static void _bind_methods();

public:
	void set_h_scroll(int p_pos);
	int get_h_scroll() const;
	void set_v_scroll(int p_pos);
	int get_v_scroll() const;

	void set_enable_h_scroll(bool p_enable);
	bool is_h_scroll_enabled() const { return scroll_h; }
	void set_enable_v_scroll(bool p_enable);
	bool is_v_scroll_enabled() const { return scroll_v; }

	void set_deadzone(int p_deadzone) { deadzone = p_deadzone; }
	int get_deadzone() const { return deadzone; }

	// Null once freed.
	HScrollBar *get_h_scrollbar() const;
	VScrollBar *get_v_scrollbar() const;

	Size2 get_minimum_size() const override;
	bool clips_input() const override { return true; }
	String get_configuration_warning() const override;

	ScrollContainer();
	~ScrollContainer();
};
