#pragma once

#include "scene/2d/node_2d.h"

class Curve2D;

// Holds a Curve2D in its local coordinates for PathFollow2D children to ride
// along. Draws nothing.
class Path2D : public Node2D {
	TDCLASS(Path2D, Node2D);

	Ref<Curve2D> curve;

	void _curve_changed() {}

protected:
	static void _bind_methods();

public:
	Rect2 _edit_get_rect() const override;
	bool _edit_use_rect() const override { return true; }
	bool _edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const override;

	void set_curve(const Ref<Curve2D> &p_curve);
	Ref<Curve2D> get_curve() const;

	Path2D();
};

// Places itself on its parent Path2D's curve at a distance along it,
// optionally facing along the curve and shifted sideways. It moves only when
// one of its setters runs (or it enters the tree): changing the curve does
// not move it.
class PathFollow2D : public Node2D {
	TDCLASS(PathFollow2D, Node2D);
	TD_MOVED_IN_PARENT_HEED(PathFollow2D, Object::MOVED_HEED_NONE);

	// Set while inside the tree under a Path2D parent; the parent outlives
	// the time it is kept.
	Path2D *path = nullptr;
	real_t offset = 0;
	real_t h_offset = 0;
	real_t v_offset = 0;
	real_t lookahead = 4;
	bool cubic = true;
	bool loop = true;
	bool rotate = true;

	void _update_transform();

protected:
	void _validate_property(PropertyInfo &r_property) const override;
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_offset(float p_offset);
	float get_offset() const { return offset; }
	void set_h_offset(float p_h_offset);
	float get_h_offset() const { return h_offset; }
	void set_v_offset(float p_v_offset);
	float get_v_offset() const { return v_offset; }
	// Does nothing without a path whose curve has a length.
	void set_unit_offset(float p_unit_offset);
	float get_unit_offset() const;

	void set_lookahead(float p_lookahead) { lookahead = p_lookahead; }
	float get_lookahead() const { return lookahead; }
	void set_loop(bool p_loop) { loop = p_loop; }
	bool has_loop() const { return loop; }
	void set_rotate(bool p_rotate);
	bool is_rotating() const { return rotate; }
	void set_cubic_interpolation(bool p_enable) { cubic = p_enable; }
	bool get_cubic_interpolation() const { return cubic; }

	String get_configuration_warning() const override { return String(); }

	PathFollow2D() {}
};
