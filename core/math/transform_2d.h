#pragma once

#include "core/math/rect2.h"

class String;

// A 2D affine transform: `columns[0]` is the X axis, `columns[1]` the Y axis
// and `columns[2]` the origin; a point v maps to X * v.x + Y * v.y + origin.
// The product a * b applies b first, then a.
//
// A reflection is carried as a negative Y scale: `get_scale` negates its Y
// value when the determinant is negative, and `get_rotation` reports the
// rotation that remains after it.
struct Transform2D {
	Vector2 columns[3];

	Transform2D() {
		columns[0].x = 1;
		columns[1].y = 1;
	}
	Transform2D(real_t p_xx, real_t p_xy, real_t p_yx, real_t p_yy, real_t p_ox, real_t p_oy) {
		columns[0] = Vector2(p_xx, p_xy);
		columns[1] = Vector2(p_yx, p_yy);
		columns[2] = Vector2(p_ox, p_oy);
	}
	Transform2D(real_t p_rot, const Vector2 &p_pos);

	// `p_idx` must be 0 to 2.
	_FORCE_INLINE_ const Vector2 &operator[](int p_idx) const { return columns[p_idx]; }
	_FORCE_INLINE_ Vector2 &operator[](int p_idx) { return columns[p_idx]; }
	_FORCE_INLINE_ Vector2 get_axis(int p_axis) const { return columns[p_axis]; }
	_FORCE_INLINE_ void set_axis(int p_axis, const Vector2 &p_vec) { columns[p_axis] = p_vec; }

	_FORCE_INLINE_ const Vector2 &get_origin() const { return columns[2]; }
	_FORCE_INLINE_ void set_origin(const Vector2 &p_origin) { columns[2] = p_origin; }

	_FORCE_INLINE_ real_t tdotx(const Vector2 &v) const { return columns[0].x * v.x + columns[1].x * v.y; }
	_FORCE_INLINE_ real_t tdoty(const Vector2 &v) const { return columns[0].y * v.x + columns[1].y * v.y; }

	// Through the 2x2 part only.
	_FORCE_INLINE_ Vector2 basis_xform(const Vector2 &p_vec) const { return Vector2(tdotx(p_vec), tdoty(p_vec)); }
	// Through the transposed 2x2 part: the inverse of a pure rotation.
	_FORCE_INLINE_ Vector2 basis_xform_inv(const Vector2 &p_vec) const { return Vector2(columns[0].dot(p_vec), columns[1].dot(p_vec)); }
	_FORCE_INLINE_ Vector2 xform(const Vector2 &p_vec) const { return Vector2(tdotx(p_vec), tdoty(p_vec)) + columns[2]; }
	// The exact inverse only for an orthonormal basis.
	_FORCE_INLINE_ Vector2 xform_inv(const Vector2 &p_vec) const {
		Vector2 v = p_vec - columns[2];
		return Vector2(columns[0].dot(v), columns[1].dot(v));
	}
	// The axis-aligned rectangle enclosing the mapped one.
	_FORCE_INLINE_ Rect2 xform(const Rect2 &p_rect) const {
		Vector2 x = columns[0] * p_rect.size.x;
		Vector2 y = columns[1] * p_rect.size.y;
		Vector2 pos = xform(p_rect.position);

		Rect2 new_rect;
		new_rect.position = pos;
		new_rect.expand_to(pos + x);
		new_rect.expand_to(pos + y);
		new_rect.expand_to(pos + x + y);
		return new_rect;
	}
	_FORCE_INLINE_ Rect2 xform_inv(const Rect2 &p_rect) const {
		Vector2 ends[4] = {
			xform_inv(p_rect.position),
			xform_inv(Vector2(p_rect.position.x, p_rect.position.y + p_rect.size.y)),
			xform_inv(Vector2(p_rect.position.x + p_rect.size.x, p_rect.position.y + p_rect.size.y)),
			xform_inv(Vector2(p_rect.position.x + p_rect.size.x, p_rect.position.y))
		};

		Rect2 new_rect;
		new_rect.position = ends[0];
		new_rect.expand_to(ends[1]);
		new_rect.expand_to(ends[2]);
		new_rect.expand_to(ends[3]);
		return new_rect;
	}

	_FORCE_INLINE_ void set_rotation_and_scale(real_t p_rot, const Vector2 &p_scale) {
		columns[0].x = Math::cos(p_rot) * p_scale.x;
		columns[1].y = Math::cos(p_rot) * p_scale.y;
		columns[1].x = -Math::sin(p_rot) * p_scale.y;
		columns[0].y = Math::sin(p_rot) * p_scale.x;
	}

	// The inverse of a rotation and translation; wrong for a scaled basis.
	void invert();
	Transform2D inverse() const;
	// The full inverse; a singular basis gives non-finite values.
	void affine_invert();
	Transform2D affine_inverse() const;

	// Rotates all three columns, so the origin turns about the parent's origin.
	void rotate(real_t p_phi);
	Transform2D rotated(real_t p_phi) const;
	real_t get_rotation() const;
	// Replaces the rotation, keeping `get_scale()`.
	void set_rotation(real_t p_rot);

	Size2 get_scale() const;
	void set_scale(const Size2 &p_scale);
	// `scale_basis` plus the origin scaled the same way.
	void scale(const Size2 &p_scale);
	Transform2D scaled(const Size2 &p_scale) const;
	// diag(scale) applied after the basis, in the parent's frame.
	void scale_basis(const Size2 &p_scale);
	Transform2D basis_scaled(const Size2 &p_scale) const;

	// Moves along the transform's own axes.
	void translate(real_t p_tx, real_t p_ty);
	void translate(const Vector2 &p_translation);
	Transform2D translated(const Vector2 &p_offset) const;
	Transform2D untranslated() const;

	void orthonormalize();
	Transform2D orthonormalized() const;

	real_t basis_determinant() const;

	void operator*=(const Transform2D &p_transform);
	Transform2D operator*(const Transform2D &p_transform) const;
	bool operator==(const Transform2D &p_transform) const;
	bool operator!=(const Transform2D &p_transform) const;

	// Origin, rotation and scale interpolated apart.
	Transform2D interpolate_with(const Transform2D &p_transform, real_t p_c) const;

	operator String() const;
};
