#pragma once

#include "scene/resources/shape_2d.h"

// An axis-aligned rectangle about the shape's origin, given by half its size.
class RectangleShape2D : public Shape2D {
	TDCLASS(RectangleShape2D, Shape2D);

	Vector2 extents = Vector2(10, 10);

	void _update_shape();

protected:
	static void _bind_methods();

public:
	void set_extents(const Vector2 &p_extents);
	Vector2 get_extents() const { return extents; }

	void draw(const RID &p_to_rid, const Color &p_color) override;
	Rect2 get_rect() const override;

	RectangleShape2D();
};
