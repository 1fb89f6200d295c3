/*
 * Provides the 2D value type, with its arithmetic, products, angles and comparisons mostly inline.
 * Two public components are the whole state, so no call order matters. The named operations return
 * new vectors, apart from normalize(), which like the compound assignments changes the vector in
 * place. Lengths, angles and projections are built on dot, cross and the squared length, while
 * comparisons are exact and have no tolerance.
 */
#pragma once

#include "core/math/math_funcs.h"

class String;

// A 2D point or direction.
struct Vector2 {
	real_t x = 0;
	real_t y = 0;

	Vector2() {}
	Vector2(real_t p_x, real_t p_y) :
			x(p_x), y(p_y) {}

	// Index 0 selects x and any other value selects y, with no range check.
	_FORCE_INLINE_ real_t &operator[](int p_idx) { return p_idx ? y : x; }
	_FORCE_INLINE_ const real_t &operator[](int p_idx) const { return p_idx ? y : x; }

	real_t angle() const { return Math::atan2(y, x); }
	real_t length() const { return Math::sqrt(x * x + y * y); }
	real_t length_squared() const { return x * x + y * y; }

	// The zero vector stays zero.
	void normalize() {
		real_t l = x * x + y * y;
		if (l != 0) {
			l = Math::sqrt(l);
			x /= l;
			y /= l;
		}
	}
	Vector2 normalized() const {
		Vector2 v = *this;
		v.normalize();
		return v;
	}
	// Compares the squared length, which avoids a square root. Near 1 the square deviates about
	// twice as far as the length: a length of 1.001 is tested as roughly 0.002 off.
	bool is_normalized() const { return Math::abs(length_squared() - 1) < (real_t)UNIT_EPSILON; }

	real_t distance_to(const Vector2 &p_b) const { return Math::sqrt((x - p_b.x) * (x - p_b.x) + (y - p_b.y) * (y - p_b.y)); }
	// Orders distances the same way as distance_to() without the square root, which is enough for
	// comparisons.
	real_t distance_squared_to(const Vector2 &p_b) const { return (x - p_b.x) * (x - p_b.x) + (y - p_b.y) * (y - p_b.y); }
	// The signed angle from this vector to `p_b`.
	real_t angle_to(const Vector2 &p_b) const { return Math::atan2(cross(p_b), dot(p_b)); }
	// The angle of the direction from `p_b` to this point.
	real_t angle_to_point(const Vector2 &p_b) const { return Math::atan2(y - p_b.y, x - p_b.x); }

	real_t dot(const Vector2 &p_b) const { return x * p_b.x + y * p_b.y; }
	// Positive when p_b lies counter-clockwise of this vector with y up: (1, 0) cross (0, 1) is 1.
	// Swapping the operands flips the sign, and parallel vectors give 0.
	real_t cross(const Vector2 &p_b) const { return x * p_b.y - y * p_b.x; }

	Vector2 floor() const { return Vector2(Math::floor(x), Math::floor(y)); }
	Vector2 ceil() const { return Vector2(Math::ceil(x), Math::ceil(y)); }
	Vector2 round() const { return Vector2(Math::round(x), Math::round(y)); }
	Vector2 abs() const { return Vector2(Math::abs(x), Math::abs(y)); }

	Vector2 rotated(real_t p_by) const;
	// `p_b` must not be the zero vector.
	Vector2 project(const Vector2 &p_b) const { return p_b * (dot(p_b) / p_b.length_squared()); }
	Vector2 snapped(const Vector2 &p_by) const;
	// Shortened to `p_len` when longer.
	Vector2 clamped(real_t p_len) const;
	// Catmull-Rom through `p_pre_a`, this, `p_b` and `p_post_b`.
	Vector2 cubic_interpolate(const Vector2 &p_b, const Vector2 &p_pre_a, const Vector2 &p_post_b, real_t p_t) const;
	// p_t is not limited to 0..1; a value of 2 lands as far beyond p_b as p_b is from this point.
	Vector2 linear_interpolate(const Vector2 &p_b, real_t p_t) const {
		return Vector2(x + (p_b.x - x) * p_t, y + (p_b.y - y) * p_t);
	}

	// These three expect a unit normal and do not check it.
	Vector2 slide(const Vector2 &p_normal) const { return *this - p_normal * dot(p_normal); }
	// Flips the part along the normal and keeps the rest: (1, -1) on normal (0, 1) gives (1, 1).
	// reflect() returns the exact opposite, (-1, -1).
	Vector2 bounce(const Vector2 &p_normal) const { return *this - p_normal * 2.0f * dot(p_normal); }
	Vector2 reflect(const Vector2 &p_normal) const { return p_normal * 2.0f * dot(p_normal) - *this; }

	// A quarter turn, clockwise with y up: (1, 0) becomes (0, -1). The length is kept.
	Vector2 tangent() const { return Vector2(y, -x); }
	real_t aspect() const { return x / y; }

	Vector2 operator+(const Vector2 &p_v) const { return Vector2(x + p_v.x, y + p_v.y); }
	void operator+=(const Vector2 &p_v) {
		x += p_v.x;
		y += p_v.y;
	}
	Vector2 operator-(const Vector2 &p_v) const { return Vector2(x - p_v.x, y - p_v.y); }
	void operator-=(const Vector2 &p_v) {
		x -= p_v.x;
		y -= p_v.y;
	}
	Vector2 operator*(const Vector2 &p_v) const { return Vector2(x * p_v.x, y * p_v.y); }
	void operator*=(const Vector2 &p_v) {
		x *= p_v.x;
		y *= p_v.y;
	}
	Vector2 operator/(const Vector2 &p_v) const { return Vector2(x / p_v.x, y / p_v.y); }
	void operator/=(const Vector2 &p_v) {
		x /= p_v.x;
		y /= p_v.y;
	}
	Vector2 operator*(real_t p_s) const { return Vector2(x * p_s, y * p_s); }
	void operator*=(real_t p_s) {
		x *= p_s;
		y *= p_s;
	}
	Vector2 operator/(real_t p_s) const { return Vector2(x / p_s, y / p_s); }
	void operator/=(real_t p_s) {
		x /= p_s;
		y /= p_s;
	}
	Vector2 operator-() const { return Vector2(-x, -y); }

	// Exact comparison: 0 equals -0, and a vector holding NaN is not equal even to itself.
	bool operator==(const Vector2 &p_v) const { return x == p_v.x && y == p_v.y; }
	bool operator!=(const Vector2 &p_v) const { return x != p_v.x || y != p_v.y; }
	// Orders by x, then by y when the x values are equal, so (1, 5) comes before (2, 0).
	bool operator<(const Vector2 &p_v) const { return x == p_v.x ? (y < p_v.y) : (x < p_v.x); }

	operator String() const;
};

// Lets the scalar stand on the left, as the curve formula in cubic_interpolate() writes it.
_FORCE_INLINE_ Vector2 operator*(real_t p_s, const Vector2 &p_v) {
	return p_v * p_s;
}

// The names 2D code uses where a vector means a size or a position.
typedef Vector2 Size2;
typedef Vector2 Point2;
