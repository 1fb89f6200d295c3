#pragma once

#include "core/color.h"
#include "core/math/rect2.h"
#include "core/vector.h"
#include "scene/2d/line_2d.h"

class Gradient;

// Turns a polyline with a width into an indexed triangle list: one quad per
// segment, sharp, bevelled or round joints, box or round caps, colours from a
// gradient along the length and texture coordinates along it. The caller
// sets the inputs, calls build once and reads the outputs.
class LineBuilder {
public:
	// Inputs.
	Vector<Vector2> points;
	Line2D::LineJointMode joint_mode = Line2D::LINE_JOINT_SHARP;
	Line2D::LineCapMode begin_cap_mode = Line2D::LINE_CAP_NONE;
	Line2D::LineCapMode end_cap_mode = Line2D::LINE_CAP_NONE;
	float width = 10.0;
	Color default_color = Color(0.4, 0.5, 1.0, 1.0);
	// Not owned.
	Gradient *gradient = nullptr;
	Line2D::LineTextureMode texture_mode = Line2D::LINE_TEXTURE_NONE;
	float sharp_limit = 2.0;
	// Arc steps per half turn; the caller keeps it at least 1.
	int round_precision = 8;
	// Texture width divided by its height.
	float tile_aspect = 1.0;

	// Outputs.
	Vector<Vector2> vertices;
	Vector<Color> colors;
	Vector<Vector2> uvs;
	Vector<int> indices;

	void build();
	void clear_output();

private:
	enum Orientation {
		UP = 0,
		DOWN = 1,
	};

	bool color_per_vertex = false;
	int strip_end[2] = { 0, 0 };

	void strip_begin(const Vector2 &p_up, const Vector2 &p_down, const Color &p_color, float p_uvx);
	void strip_add_quad(const Vector2 &p_up, const Vector2 &p_down, const Color &p_color, float p_uvx);
	void strip_add_tri(const Vector2 &p_point, Orientation p_orientation);
	void strip_add_arc(const Vector2 &p_center, float p_angle_delta, Orientation p_orientation);
	void new_arc(const Vector2 &p_center, const Vector2 &p_vbegin, float p_angle_delta, const Color &p_color, const Rect2 &p_uv_rect);
	void _arc_steps(float p_angle_delta, float &r_step, float &r_count) const;
};
