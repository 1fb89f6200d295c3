#pragma once

#include "core/math/vector3.h"

class String;
struct Basis;

// A rotation as a quaternion: (x, y, z) the vector part, w the scalar part.
// Most operations expect unit length and none enforce it; q and -q are the
// same rotation. Euler angles default to the YXZ order, as for Basis.
struct Quat {
	real_t x = 0;
	real_t y = 0;
	real_t z = 0;
	real_t w = 1;

	_FORCE_INLINE_ Quat() {}
	_FORCE_INLINE_ Quat(real_t p_x, real_t p_y, real_t p_z, real_t p_w) :
			x(p_x), y(p_y), z(p_z), w(p_w) {}
	Quat(const Vector3 &p_axis, real_t p_angle) { set_axis_angle(p_axis, p_angle); }
	Quat(const Vector3 &p_euler) { set_euler(p_euler); }
	Quat(const Basis &p_basis);
	// The shortest arc that turns the unit vector `p_v0` onto `p_v1`; opposite
	// vectors give a half turn about Y.
	Quat(const Vector3 &p_v0, const Vector3 &p_v1) {
		Vector3 c = p_v0.cross(p_v1);
		real_t d = p_v0.dot(p_v1);

		if (d < -0.99999f) {
			x = 0;
			y = 1;
			z = 0;
			w = 0;
		} else {
			real_t s = Math::sqrt((1.0f + d) * 2.0f);
			x = c.x / s;
			y = c.y / s;
			z = c.z / s;
			w = s / 2.0f;
		}
	}

	_FORCE_INLINE_ void set(real_t p_x, real_t p_y, real_t p_z, real_t p_w) {
		x = p_x;
		y = p_y;
		z = p_z;
		w = p_w;
	}

	real_t length() const;
	_FORCE_INLINE_ real_t length_squared() const { return dot(*this); }
	// No guard: the zero quaternion gives non-finite components.
	void normalize();
	Quat normalized() const;
	bool is_normalized() const;
	// The conjugate: the inverse of a unit quaternion only.
	Quat inverse() const;
	_FORCE_INLINE_ real_t dot(const Quat &p_q) const { return x * p_q.x + y * p_q.y + z * p_q.z + w * p_q.w; }

	void set_euler_xyz(const Vector3 &p_euler);
	Vector3 get_euler_xyz() const;
	void set_euler_yxz(const Vector3 &p_euler);
	Vector3 get_euler_yxz() const;
	void set_euler(const Vector3 &p_euler) { set_euler_yxz(p_euler); }
	Vector3 get_euler() const { return get_euler_yxz(); }

	// Along the shorter arc of the unit sphere.
	Quat slerp(const Quat &p_q, real_t p_t) const;
	// Along the arc without choosing the shorter way.
	Quat slerpni(const Quat &p_q, real_t p_t) const;
	Quat cubic_slerp(const Quat &p_q, const Quat &p_prep, const Quat &p_postq, real_t p_t) const;

	// A zero axis gives the zero quaternion; the axis need not be unit length.
	void set_axis_angle(const Vector3 &p_axis, real_t p_angle);
	// Unguarded: the identity (w = +-1) gives a non-finite axis.
	_FORCE_INLINE_ void get_axis_angle(Vector3 &r_axis, real_t &r_angle) const {
		r_angle = 2 * Math::acos(w);
		real_t r = 1.0f / Math::sqrt(1 - w * w);
		r_axis.x = x * r;
		r_axis.y = y * r;
		r_axis.z = z * r;
	}

	// This * p_q rotates by p_q first, then by this.
	void operator*=(const Quat &p_q);
	Quat operator*(const Quat &p_q) const;

	// Rotates `p_v`; exact for unit quaternions.
	_FORCE_INLINE_ Vector3 xform(const Vector3 &p_v) const {
		Vector3 u(x, y, z);
		Vector3 uv = u.cross(p_v);
		return p_v + ((uv * w) + u.cross(uv)) * 2.0f;
	}

	_FORCE_INLINE_ void operator+=(const Quat &p_q) {
		x += p_q.x;
		y += p_q.y;
		z += p_q.z;
		w += p_q.w;
	}
	_FORCE_INLINE_ void operator-=(const Quat &p_q) {
		x -= p_q.x;
		y -= p_q.y;
		z -= p_q.z;
		w -= p_q.w;
	}
	_FORCE_INLINE_ void operator*=(real_t p_s) {
		x *= p_s;
		y *= p_s;
		z *= p_s;
		w *= p_s;
	}
	_FORCE_INLINE_ void operator/=(real_t p_s) { *this *= 1.0f / p_s; }
	_FORCE_INLINE_ Quat operator+(const Quat &p_q) const { return Quat(x + p_q.x, y + p_q.y, z + p_q.z, w + p_q.w); }
	_FORCE_INLINE_ Quat operator-(const Quat &p_q) const { return Quat(x - p_q.x, y - p_q.y, z - p_q.z, w - p_q.w); }
	_FORCE_INLINE_ Quat operator-() const { return Quat(-x, -y, -z, -w); }
	_FORCE_INLINE_ Quat operator*(real_t p_s) const { return Quat(x * p_s, y * p_s, z * p_s, w * p_s); }
	_FORCE_INLINE_ Quat operator/(real_t p_s) const { return *this * (1.0f / p_s); }

	_FORCE_INLINE_ bool operator==(const Quat &p_q) const { return x == p_q.x && y == p_q.y && z == p_q.z && w == p_q.w; }
	_FORCE_INLINE_ bool operator!=(const Quat &p_q) const { return x != p_q.x || y != p_q.y || z != p_q.z || w != p_q.w; }

	operator String() const;
};
