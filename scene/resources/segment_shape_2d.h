/*
 * Keeps the two end points of a line segment as the data of a 2D collision shape.
 */
#pragma once

#include "scene/resources/shape_2d.h"

// A line segment between two points.
class SegmentShape2D : public Shape2D {
	TDCLASS(SegmentShape2D, Shape2D);

	Vector2 a;
	// With a at the origin, a new segment is 10 units long along Y.
	Vector2 b = Vector2(0, 10);

	void _update_shape();

protected:
	static void _bind_methods();

public:
	void set_a(const Vector2 &p_a);
	Vector2 get_a() const { return a; }
	void set_b(const Vector2 &p_b);
	Vector2 get_b() const { return b; }

	bool _edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const override;
	void draw(const RID &p_to_rid, const Color &p_color) override;
	Rect2 get_rect() const override;

	SegmentShape2D();
};
