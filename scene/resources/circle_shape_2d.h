/*
 * Declares a shape whose own state is one radius: the overrides read it directly, and
 * _update_shape carries it to the server after a change.
 */
#pragma once

#include "scene/resources/shape_2d.h"

// A circle about the shape's origin.
class CircleShape2D : public Shape2D {
	TDCLASS(CircleShape2D, Shape2D);

	real_t radius = 10;

	void _update_shape();

protected:
	static void _bind_methods();

public:
	void set_radius(real_t p_radius);
	real_t get_radius() const { return radius; }

	bool _edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const override;
	void draw(const RID &p_to_rid, const Color &p_color) override;
	Rect2 get_rect() const override;

	CircleShape2D();
};
