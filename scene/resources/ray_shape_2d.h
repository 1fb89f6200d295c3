#pragma once

#include "scene/resources/shape_2d.h"

// A ray from the shape's origin along its y axis: bodies stand on its tip,
// which separates them from what it touches instead of colliding.
class RayShape2D : public Shape2D {
	TDCLASS(RayShape2D, Shape2D);

	real_t length = 20;
	bool slips_on_slope = false;

	void _update_shape();

protected:
	static void _bind_methods();

public:
	void set_length(real_t p_length);
	real_t get_length() const { return length; }
	void set_slips_on_slope(bool p_active);
	bool get_slips_on_slope() const { return slips_on_slope; }

	void draw(const RID &p_to_rid, const Color &p_color) override;
	Rect2 get_rect() const override;

	RayShape2D();
};
