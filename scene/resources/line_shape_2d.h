#pragma once

#include "scene/resources/shape_2d.h"

// An infinite line (a half plane's border): the points p with
// normal . p = d. The normal is kept as given, not normalised.
class LineShape2D : public Shape2D {
	TDCLASS(LineShape2D, Shape2D);

	Vector2 normal = Vector2(0, -1);
	real_t d = 0;

	void _update_shape();
	// The two drawn segments: the line's stretch about the foot point, then
	// the normal's marker.
	void _get_segments(Vector2 r_points[4]) const;

protected:
	static void _bind_methods();

public:
	void set_normal(const Vector2 &p_normal);
	Vector2 get_normal() const { return normal; }
	void set_d(real_t p_d);
	real_t get_d() const { return d; }

	bool _edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const override;
	void draw(const RID &p_to_rid, const Color &p_color) override;
	Rect2 get_rect() const override;

	LineShape2D();
};
