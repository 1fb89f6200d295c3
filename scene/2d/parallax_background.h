#pragma once

#include "scene/main/canvas_layer.h"

// A canvas layer that follows its viewport's current 2D camera and moves its
// ParallaxLayer children by their own amounts, so distant layers scroll more
// slowly. The camera reaches it through the viewport's camera group.
class ParallaxBackground : public CanvasLayer {
	TDCLASS(ParallaxBackground, CanvasLayer);

	Point2 offset;
	float scale = 1.0;
	Point2 base_offset;
	Point2 base_scale = Vector2(1, 1);
	Point2 screen_offset;
	String group_name;
	Point2 limit_begin;
	Point2 limit_end;
	Point2 final_offset;
	bool ignore_camera_zoom = false;

	void _update_scroll();

protected:
	void _camera_moved(const Transform2D &p_transform, const Point2 &p_screen_offset);
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_scroll_offset(const Point2 &p_ofs);
	Point2 get_scroll_offset() const { return offset; }
	void set_scroll_scale(float p_scale) { scale = p_scale; }
	float get_scroll_scale() const { return scale; }
	void set_scroll_base_offset(const Point2 &p_ofs);
	Point2 get_scroll_base_offset() const { return base_offset; }
	void set_scroll_base_scale(const Point2 &p_ofs);
	Point2 get_scroll_base_scale() const { return base_scale; }
	void set_limit_begin(const Point2 &p_ofs);
	Point2 get_limit_begin() const { return limit_begin; }
	void set_limit_end(const Point2 &p_ofs);
	Point2 get_limit_end() const { return limit_end; }
	void set_ignore_camera_zoom(bool p_ignore) { ignore_camera_zoom = p_ignore; }
	bool is_ignore_camera_zoom() const { return ignore_camera_zoom; }

	Vector2 get_final_offset() const { return final_offset; }

	ParallaxBackground();
};
