#pragma once

#include "scene/resources/shape_2d.h"

// A capsule along the shape's y axis: a straight middle part of the given
// height between two half circles of the given radius.
class CapsuleShape2D : public Shape2D {
	TDCLASS(CapsuleShape2D, Shape2D);

	real_t height = 20;
	real_t radius = 10;

	void _update_shape();
	// The 26-point outline that draw and the hit test use.
	Vector<Vector2> _get_points() const;

protected:
	static void _bind_methods();

public:
	void set_radius(real_t p_radius);
	real_t get_radius() const { return radius; }
	void set_height(real_t p_height);
	real_t get_height() const { return height; }

	bool _edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const override;
	void draw(const RID &p_to_rid, const Color &p_color) override;
	Rect2 get_rect() const override;

	CapsuleShape2D();
};
