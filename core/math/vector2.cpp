/*
 * Computes the longer Vector2 operations: turning through angle and length, grid snapping,
 * limiting length and a cubic curve. Each returns a new value and leaves this vector unchanged.
 */
#include "core/math/vector2.h"

#include "core/ustring.h"

Vector2 Vector2::rotated(real_t p_by) const {
	real_t a = angle() + p_by;
	real_t l = length();
	return Vector2(Math::cos(a) * l, Math::sin(a) * l);
}

Vector2 Vector2::snapped(const Vector2 &p_by) const {
	return Vector2((real_t)Math::stepify(x, p_by.x), (real_t)Math::stepify(y, p_by.y));
}

Vector2 Vector2::clamped(real_t p_len) const {
	real_t l = length();
	Vector2 v = *this;
	// Testing l > 0 keeps the zero vector out of the division. (3, 4) clamped to 2 becomes (1.2,
	// 1.6).
	if (l > 0 && p_len < l) {
		v /= l;
		v *= p_len;
	}
	return v;
}

Vector2 Vector2::cubic_interpolate(const Vector2 &p_b, const Vector2 &p_pre_a, const Vector2 &p_post_b, real_t p_t) const {
	Vector2 p0 = p_pre_a;
	Vector2 p1 = *this;
	Vector2 p2 = p_b;
	Vector2 p3 = p_post_b;

	real_t t = p_t;
	real_t t2 = t * t;
	real_t t3 = t2 * t;

	return 0.5f * ((p1 * 2.0f) + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 + (3.0f * p1 - 3.0f * p2 + p3 - p0) * t3);
}

Vector2::operator String() const {
	return String::num(x) + ", " + String::num(y);
}
