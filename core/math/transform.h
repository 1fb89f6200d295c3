#pragma once

#include "core/math/aabb.h"
#include "core/math/basis.h"
#include "core/math/plane.h"

class String;

// A 3D affine transform: a point p maps to basis.xform(p) + origin. The
// product a * b applies b first, then a.
struct Transform {
	Basis basis;
	Vector3 origin;

	Transform() {}
	Transform(const Basis &p_basis, const Vector3 &p_origin = Vector3()) :
			basis(p_basis), origin(p_origin) {}

	const Basis &get_basis() const { return basis; }
	void set_basis(const Basis &p_basis) { basis = p_basis; }
	const Vector3 &get_origin() const { return origin; }
	void set_origin(const Vector3 &p_origin) { origin = p_origin; }

	// The nine basis elements row by row, then the origin.
	void set(real_t xx, real_t xy, real_t xz, real_t yx, real_t yy, real_t yz, real_t zx, real_t zy, real_t zz, real_t tx, real_t ty, real_t tz) {
		basis.set(xx, xy, xz, yx, yy, yz, zx, zy, zz);
		origin.x = tx;
		origin.y = ty;
		origin.z = tz;
	}

	_FORCE_INLINE_ Vector3 xform(const Vector3 &p_vector) const {
		return Vector3(
				basis[0].dot(p_vector) + origin.x,
				basis[1].dot(p_vector) + origin.y,
				basis[2].dot(p_vector) + origin.z);
	}
	// The exact inverse only for an orthonormal basis.
	_FORCE_INLINE_ Vector3 xform_inv(const Vector3 &p_vector) const {
		Vector3 v = p_vector - origin;
		return Vector3(
				(basis.rows[0][0] * v.x) + (basis.rows[1][0] * v.y) + (basis.rows[2][0] * v.z),
				(basis.rows[0][1] * v.x) + (basis.rows[1][1] * v.y) + (basis.rows[2][1] * v.z),
				(basis.rows[0][2] * v.x) + (basis.rows[1][2] * v.y) + (basis.rows[2][2] * v.z));
	}

	// Maps a point of the plane and the tip of its normal. Exact for a rigid
	// transform; under non-uniform scale the normal is the image of the old
	// one, not the true normal of the image plane.
	_FORCE_INLINE_ Plane xform(const Plane &p_plane) const {
		Vector3 point = p_plane.normal * p_plane.d;
		Vector3 point_dir = point + p_plane.normal;
		point = xform(point);
		point_dir = xform(point_dir);

		Vector3 normal = point_dir - point;
		normal.normalize();
		real_t d = normal.dot(point);

		return Plane(normal, d);
	}
	_FORCE_INLINE_ Plane xform_inv(const Plane &p_plane) const {
		Vector3 point = p_plane.normal * p_plane.d;
		Vector3 point_dir = point + p_plane.normal;
		point = xform_inv(point);
		point_dir = xform_inv(point_dir);

		Vector3 normal = point_dir - point;
		normal.normalize();
		real_t d = normal.dot(point);

		return Plane(normal, d);
	}

	// The axis-aligned box enclosing the mapped one: the image of the
	// position grown by the mapped size along each column.
	_FORCE_INLINE_ AABB xform(const AABB &p_aabb) const {
		Vector3 x = basis.get_axis(0) * p_aabb.size.x;
		Vector3 y = basis.get_axis(1) * p_aabb.size.y;
		Vector3 z = basis.get_axis(2) * p_aabb.size.z;
		Vector3 pos = xform(p_aabb.position);

		AABB new_aabb;
		new_aabb.position = pos;
		new_aabb.expand_to(pos + x);
		new_aabb.expand_to(pos + y);
		new_aabb.expand_to(pos + z);
		new_aabb.expand_to(pos + x + y);
		new_aabb.expand_to(pos + x + z);
		new_aabb.expand_to(pos + y + z);
		new_aabb.expand_to(pos + x + y + z);
		return new_aabb;
	}
	// The box enclosing the eight corners mapped through xform_inv.
	_FORCE_INLINE_ AABB xform_inv(const AABB &p_aabb) const {
		const Vector3 &p = p_aabb.position;
		const Vector3 &s = p_aabb.size;
		const Vector3 vertices[8] = {
			Vector3(p.x + s.x, p.y + s.y, p.z + s.z),
			Vector3(p.x + s.x, p.y + s.y, p.z),
			Vector3(p.x + s.x, p.y, p.z + s.z),
			Vector3(p.x + s.x, p.y, p.z),
			Vector3(p.x, p.y + s.y, p.z + s.z),
			Vector3(p.x, p.y + s.y, p.z),
			Vector3(p.x, p.y, p.z + s.z),
			Vector3(p.x, p.y, p.z)
		};

		AABB ret;
		ret.position = xform_inv(vertices[0]);
		for (int i = 1; i < 8; i++) {
			ret.expand_to(xform_inv(vertices[i]));
		}
		return ret;
	}

	// The full inverse; a singular basis gives non-finite values.
	void affine_invert();
	Transform affine_inverse() const;
	// The inverse of a rotation and translation; wrong under scale or shear.
	void invert();
	Transform inverse() const;

	// Turns basis and origin about the parent's origin; `p_axis` must be unit.
	void rotate(const Vector3 &p_axis, real_t p_phi);
	Transform rotated(const Vector3 &p_axis, real_t p_phi) const;
	// Turns the basis alone.
	void rotate_basis(const Vector3 &p_axis, real_t p_phi);

	// -Z towards the target, +Y towards `p_up`; inputs are not tested.
	void set_look_at(const Vector3 &p_eye, const Vector3 &p_target, const Vector3 &p_up);
	Transform looking_at(const Vector3 &p_target, const Vector3 &p_up) const;

	// Rows of the basis scaled, and the origin with them.
	void scale(const Vector3 &p_scale);
	Transform scaled(const Vector3 &p_scale) const;
	void scale_basis(const Vector3 &p_scale);
	// Moves along the transform's own axes.
	void translate(real_t p_tx, real_t p_ty, real_t p_tz);
	void translate(const Vector3 &p_translation);
	Transform translated(const Vector3 &p_translation) const;

	void orthonormalize();
	Transform orthonormalized() const;

	bool operator==(const Transform &p_transform) const;
	bool operator!=(const Transform &p_transform) const;

	void operator*=(const Transform &p_transform);
	Transform operator*(const Transform &p_transform) const;

	// Scale, rotation and origin interpolated apart; shear is lost.
	Transform interpolate_with(const Transform &p_transform, real_t p_c) const;

	operator String() const;
};
