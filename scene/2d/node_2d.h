#pragma once

#include "scene/2d/canvas_item.h"

// The base of every positioned 2D node: a canvas item whose local transform
// is composed from a position, a rotation and a scale, with a z index.
//
// The transform is kept whole and as its three parts; assigning the whole
// transform leaves the parts stale until one of them is needed, so a skew
// survives until the next change of a part.
class Node2D : public CanvasItem {
	TDCLASS(Node2D, CanvasItem);

	Point2 position;
	real_t rotation = 0;
	Size2 scale = Size2(1, 1);
	int z_index = 0;
	bool z_as_relative = true;

	Transform2D transform;
	mutable bool decomposition_pending = false;
	// Whether the transform's basis is what the rotation and scale as they
	// are compose to: a move then writes only the origin, since composing
	// again would give the same bits (a frame moves thousands of sprites).
	bool basis_composed = false;

	void _update_transform();
	// The transform to the rendering server and the transform listeners.
	void _transform_changed();
	void _update_xform_values() const;
	void _decompose_if_pending() const {
		if (decomposition_pending) {
			_update_xform_values();
		}
	}

protected:
	static void _bind_methods();

public:
	Dictionary _edit_get_state() const override;
	void _edit_set_state(const Dictionary &p_state) override;
	void _edit_set_position(const Point2 &p_position) override;
	Point2 _edit_get_position() const override;
	void _edit_set_scale(const Size2 &p_scale) override;
	Size2 _edit_get_scale() const override;
	bool _edit_use_rotation() const override { return true; }
	void _edit_set_rotation(float p_rotation) override;
	float _edit_get_rotation() const override;
	void _edit_set_rect(const Rect2 &p_edit_rect) override;

	void set_position(const Point2 &p_position);
	Point2 get_position() const;
	void set_rotation(real_t p_radians);
	real_t get_rotation() const;
	void set_rotation_degrees(real_t p_degrees);
	real_t get_rotation_degrees() const;
	// A zero or NaN component is stored as 0.00001, keeping the transform
	// invertible.
	void set_scale(const Size2 &p_scale);
	Size2 get_scale() const;

	void rotate(real_t p_radians);
	void move_x(real_t p_delta, bool p_scaled = false);
	void move_y(real_t p_delta, bool p_scaled = false);
	void translate(const Vector2 &p_amount);
	void global_translate(const Vector2 &p_amount);
	void apply_scale(const Size2 &p_amount);

	void set_global_position(const Point2 &p_position);
	Point2 get_global_position() const;
	void set_global_rotation(real_t p_radians);
	real_t get_global_rotation() const;
	void set_global_rotation_degrees(real_t p_degrees);
	real_t get_global_rotation_degrees() const;
	void set_global_scale(const Size2 &p_scale);
	Size2 get_global_scale() const;

	void set_transform(const Transform2D &p_transform);
	void set_global_transform(const Transform2D &p_transform);
	Transform2D get_transform() const override { return transform; }

	void look_at(const Vector2 &p_pos);
	real_t get_angle_to(const Vector2 &p_pos) const;
	Point2 to_local(Point2 p_global) const;
	Point2 to_global(Point2 p_local) const;

	// Within -4096..4096; sent to the server even when unchanged.
	void set_z_index(int p_z);
	int get_z_index() const { return z_index; }
	void set_z_as_relative(bool p_enabled);
	bool is_z_relative() const { return z_as_relative; }

	Transform2D get_relative_transform_to_parent(const Node *p_parent) const;

	Node2D() {}
};
