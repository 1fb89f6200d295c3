#pragma once

#include "scene/gui/range.h"

class InputEvent;

// A range drawn as a bar: a decrement button at its start, an increment
// button at its end and a grabber in the track between them, whose length
// shows the page and whose place shows the value. Owners may give the
// arrows a step of their own, animate page jumps, and name a drag node
// whose touch drags scroll the bar with inertia.
class ScrollBar : public Range {
	TDCLASS(ScrollBar, Range);

	enum HighlightStatus {
		HIGHLIGHT_NONE,
		HIGHLIGHT_DECREMENT,
		HIGHLIGHT_RANGE,
		HIGHLIGHT_INCREMENT,
	};

	static bool focus_by_default;

	Orientation orientation;
	float custom_step = -1;
	HighlightStatus highlight = HIGHLIGHT_NONE;

	struct Drag {
		bool active = false;
		float pos_at_click = 0;
		float value_at_click = 0;
	} drag;

	NodePath drag_node_path;
	Control *drag_node = nullptr;
	Vector2 drag_node_speed;
	Vector2 drag_node_accum;
	Vector2 drag_node_from;
	Vector2 last_drag_node_accum;
	float time_since_motion = 0;
	bool drag_node_touching = false;
	bool drag_node_touching_deaccel = false;

	bool scrolling = false;
	double target_scroll = 0;
	bool smooth_scroll_enabled = false;

	float _axis(const Vector2 &p_v) const { return orientation == HORIZONTAL ? p_v.x : p_v.y; }
	float _arrow_step() const { return custom_step >= 0 ? custom_step : get_step(); }
	void _page(float p_direction);
	void _connect_drag_node();
	void _disconnect_drag_node();
	void _drag_node_exit();
	void _drag_node_input(const Ref<InputEvent> &p_event);
	void _physics_step(float p_delta);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	virtual void _gui_input(const Ref<InputEvent> &p_event);
	Size2 get_minimum_size() const override;

	double get_grabber_min_size() const;
	double get_area_size() const;
	double get_grabber_size() const;
	double get_grabber_offset() const;

	void set_custom_step(float p_step);
	float get_custom_step() const { return custom_step; }
	void set_smooth_scroll_enabled(bool p_enable) { smooth_scroll_enabled = p_enable; }
	bool is_smooth_scroll_enabled() const { return smooth_scroll_enabled; }
	void set_drag_node(const NodePath &p_path);
	NodePath get_drag_node() const { return drag_node_path; }
	static void set_can_focus_by_default(bool p_can_focus) { focus_by_default = p_can_focus; }

	explicit ScrollBar(Orientation p_orientation = VERTICAL);
	~ScrollBar();
};

class HScrollBar : public ScrollBar {
	TDCLASS(HScrollBar, ScrollBar);

protected:
	static void _bind_methods() {}

public:
	HScrollBar();
	~HScrollBar();
};

class VScrollBar : public ScrollBar {
	TDCLASS(VScrollBar, ScrollBar);

protected:
	static void _bind_methods() {}

public:
	VScrollBar();
	~VScrollBar();
};
