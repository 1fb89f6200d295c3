#pragma once

#include "scene/2d/node_2d.h"

class Gradient;

// A thick polyline through points in local space, tessellated on every
// redraw by LineBuilder and submitted as one triangle array.
class Line2D : public Node2D {
	TDCLASS(Line2D, Node2D);

public:
	enum LineJointMode : uint32_t {
		LINE_JOINT_SHARP = 0,
		LINE_JOINT_BEVEL,
		LINE_JOINT_ROUND,
	};

	enum LineCapMode : uint32_t {
		LINE_CAP_NONE = 0,
		LINE_CAP_BOX,
		LINE_CAP_ROUND,
	};

	enum LineTextureMode : uint32_t {
		LINE_TEXTURE_NONE = 0,
		LINE_TEXTURE_TILE,
		LINE_TEXTURE_STRETCH,
	};

	// Arc steps per half turn that a drawing takes at most: a saved huge value
	// would ask for billions of points per joint, and past this many the arc
	// looks no rounder. The setting itself keeps the value it was given.
	static constexpr int MAX_ROUND_PRECISION = 1024;

private:
	PoolVector<Vector2> points;
	LineJointMode joint_mode = LINE_JOINT_SHARP;
	LineCapMode begin_cap_mode = LINE_CAP_NONE;
	LineCapMode end_cap_mode = LINE_CAP_NONE;
	float width = 10.0;
	Color default_color = Color(0.4, 0.5, 1.0, 1.0);
	Ref<Gradient> gradient;
	Ref<Texture> texture;
	LineTextureMode texture_mode = LINE_TEXTURE_NONE;
	float sharp_limit = 2.0;
	int round_precision = 8;

	void _draw();
	void _gradient_changed();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	Rect2 _edit_get_rect() const override;
	bool _edit_use_rect() const override { return true; }
	bool _edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const override;

	void set_points(const PoolVector<Vector2> &p_points);
	PoolVector<Vector2> get_points() const { return points; }
	void set_point_position(int p_i, const Vector2 &p_pos);
	// (0, 0) after the report for an index outside the points.
	Vector2 get_point_position(int p_i) const;
	int get_point_count() const { return points.size(); }
	void add_point(const Vector2 &p_pos);
	void remove_point(int p_i);
	void clear_points();

	// Negative widths and limits are stored as 0; values that are not finite
	// are refused.
	void set_width(float p_width);
	float get_width() const { return width; }
	void set_default_color(const Color &p_color);
	Color get_default_color() const { return default_color; }
	void set_gradient(const Ref<Gradient> &p_gradient);
	Ref<Gradient> get_gradient() const;
	void set_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_texture() const { return texture; }
	void set_texture_mode(LineTextureMode p_mode);
	LineTextureMode get_texture_mode() const { return texture_mode; }
	void set_joint_mode(LineJointMode p_mode);
	LineJointMode get_joint_mode() const { return joint_mode; }
	void set_begin_cap_mode(LineCapMode p_mode);
	LineCapMode get_begin_cap_mode() const { return begin_cap_mode; }
	void set_end_cap_mode(LineCapMode p_mode);
	LineCapMode get_end_cap_mode() const { return end_cap_mode; }
	void set_sharp_limit(float p_limit);
	float get_sharp_limit() const { return sharp_limit; }
	// At least 1; drawing uses at most MAX_ROUND_PRECISION of it.
	void set_round_precision(int p_precision);
	int get_round_precision() const { return round_precision; }

	Line2D();
	~Line2D();
};
