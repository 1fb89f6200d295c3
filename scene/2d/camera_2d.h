#pragma once

#include "core/object_db.h"
#include "scene/2d/node_2d.h"

class Viewport;

// The 2D eye of a viewport. While it is current it writes its viewport's
// canvas transform so the canvas is seen from the node's global position,
// after drag margins, limits, smoothing, offset, zoom and rotation, and tells
// the viewport's camera group ("__cameras_<viewport rid>", which parallax
// backgrounds join) where it looks. Several cameras of one viewport may be
// current at once; the one that updates last in a frame decides the view.
// Main thread only.
class Camera2D : public Node2D {
	TDCLASS(Camera2D, Node2D);

public:
	enum AnchorMode : uint32_t {
		ANCHOR_MODE_FIXED_TOP_LEFT,
		ANCHOR_MODE_DRAG_CENTER
	};

	enum Camera2DProcessMode : uint32_t {
		CAMERA2D_PROCESS_PHYSICS,
		CAMERA2D_PROCESS_IDLE
	};

private:
	Point2 camera_pos;
	Point2 smoothed_camera_pos;
	bool first = true;

	// The custom viewport is not owned: its id tells whether it still lives.
	ObjectID custom_viewport_id = 0;
	Viewport *custom_viewport = nullptr;
	Viewport *viewport = nullptr;

	StringName group_name;
	StringName canvas_group_name;
	RID canvas;
	Vector2 offset;
	Vector2 zoom = Vector2(1, 1);
	AnchorMode anchor_mode = ANCHOR_MODE_DRAG_CENTER;
	bool rotating = false;
	bool current = false;
	float smoothing = 5.0;
	bool smoothing_enabled = false;
	int limit[4] = { -10000000, -10000000, 10000000, 10000000 };
	bool limit_smoothing_enabled = false;
	float drag_margin[4] = { 0.2, 0.2, 0.2, 0.2 };
	bool h_drag_enabled = true;
	bool v_drag_enabled = true;
	float h_ofs = 0;
	float v_ofs = 0;
	Point2 camera_screen_center;

	bool screen_drawing_enabled = true;
	bool limit_drawing_enabled = false;
	bool margin_drawing_enabled = false;

	Camera2DProcessMode process_mode = CAMERA2D_PROCESS_IDLE;

	void _update_process_mode();
	void _join_groups();
	void _leave_groups();
	bool _custom_viewport_gone() const;
	void _update_scroll();
	void _make_current(Object *p_which);
	void _set_current(bool p_current);
	void _set_old_smoothing(float p_speed);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_offset(const Vector2 &p_offset);
	Vector2 get_offset() const { return offset; }

	void set_anchor_mode(AnchorMode p_anchor_mode);
	AnchorMode get_anchor_mode() const { return anchor_mode; }

	void set_rotating(bool p_rotating);
	bool is_rotating() const { return rotating; }

	void set_limit(Margin p_margin, int p_limit);
	int get_limit(Margin p_margin) const;

	void set_limit_smoothing_enabled(bool p_enabled);
	bool is_limit_smoothing_enabled() const { return limit_smoothing_enabled; }

	void set_h_drag_enabled(bool p_enabled) { h_drag_enabled = p_enabled; }
	bool is_h_drag_enabled() const { return h_drag_enabled; }
	void set_v_drag_enabled(bool p_enabled) { v_drag_enabled = p_enabled; }
	bool is_v_drag_enabled() const { return v_drag_enabled; }

	void set_drag_margin(Margin p_margin, float p_drag_margin);
	float get_drag_margin(Margin p_margin) const;

	void set_h_offset(float p_offset);
	float get_h_offset() const { return h_ofs; }
	void set_v_offset(float p_offset);
	float get_v_offset() const { return v_ofs; }

	void set_enable_follow_smoothing(bool p_enabled) { smoothing_enabled = p_enabled; }
	bool is_follow_smoothing_enabled() const { return smoothing_enabled; }
	void set_follow_smoothing(float p_speed);
	float get_follow_smoothing() const { return smoothing; }

	void set_process_mode(Camera2DProcessMode p_mode);
	Camera2DProcessMode get_process_mode() const { return process_mode; }

	void make_current();
	void clear_current();
	bool is_current() const { return current; }

	void set_zoom(const Vector2 &p_zoom);
	Vector2 get_zoom() const { return zoom; }

	Point2 get_camera_screen_center() const { return camera_screen_center; }

	void set_custom_viewport(Node *p_viewport);
	Node *get_custom_viewport() const;

	Vector2 get_camera_position() const { return camera_pos; }
	void force_update_scroll();
	void reset_smoothing();
	void align();

	void set_screen_drawing_enabled(bool p_enabled);
	bool is_screen_drawing_enabled() const { return screen_drawing_enabled; }
	void set_limit_drawing_enabled(bool p_enabled);
	bool is_limit_drawing_enabled() const { return limit_drawing_enabled; }
	void set_margin_drawing_enabled(bool p_enabled);
	bool is_margin_drawing_enabled() const { return margin_drawing_enabled; }

	// The canvas transform of the view; advances dragging and smoothing by
	// one step.
	virtual Transform2D get_camera_transform();

	Camera2D();
};
