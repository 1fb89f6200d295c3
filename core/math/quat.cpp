/*
 * Builds, composes and interpolates rotations held as quaternions. The Euler setters write out the
 * product of three half-angle rotations directly, while the getters convert to a Basis and read
 * the angles there. slerp and slerpni weight their two ends by sines, and cubic_slerp combines
 * both. Products and blends are not rescaled afterwards, so rounding error can build up until
 * normalize() is called.
 */
#include "core/math/quat.h"

#include "core/math/basis.h"
#include "core/ustring.h"

Quat::Quat(const Basis &p_basis) {
	*this = p_basis.get_quat();
}

void Quat::set_euler_xyz(const Vector3 &p_euler) {
	// The rotation X(e.x) * Y(e.y) * Z(e.z), from the half angles.
	real_t half_a1 = p_euler.x * 0.5f;
	real_t half_a2 = p_euler.y * 0.5f;
	real_t half_a3 = p_euler.z * 0.5f;

	real_t cos_a1 = Math::cos(half_a1);
	real_t sin_a1 = Math::sin(half_a1);
	real_t cos_a2 = Math::cos(half_a2);
	real_t sin_a2 = Math::sin(half_a2);
	real_t cos_a3 = Math::cos(half_a3);
	real_t sin_a3 = Math::sin(half_a3);

	set(sin_a1 * cos_a2 * cos_a3 + sin_a2 * sin_a3 * cos_a1,
			-sin_a1 * sin_a3 * cos_a2 + sin_a2 * cos_a1 * cos_a3,
			sin_a1 * sin_a2 * cos_a3 + sin_a3 * cos_a1 * cos_a2,
			-sin_a1 * sin_a2 * sin_a3 + cos_a1 * cos_a2 * cos_a3);
}

Vector3 Quat::get_euler_xyz() const {
	Basis m(*this);
	return m.get_euler_xyz();
}

void Quat::set_euler_yxz(const Vector3 &p_euler) {
	// The rotation Y(e.y) * X(e.x) * Z(e.z), from the half angles.
	real_t half_a1 = p_euler.y * 0.5f;
	// Here a1 belongs to Y and a2 to X, the reverse of set_euler_xyz, so that a1 is the outermost
	// rotation in both.
	real_t half_a2 = p_euler.x * 0.5f;
	real_t half_a3 = p_euler.z * 0.5f;

	real_t cos_a1 = Math::cos(half_a1);
	real_t sin_a1 = Math::sin(half_a1);
	real_t cos_a2 = Math::cos(half_a2);
	real_t sin_a2 = Math::sin(half_a2);
	real_t cos_a3 = Math::cos(half_a3);
	real_t sin_a3 = Math::sin(half_a3);

	set(sin_a1 * cos_a2 * sin_a3 + cos_a1 * sin_a2 * cos_a3,
			sin_a1 * cos_a2 * cos_a3 - cos_a1 * sin_a2 * sin_a3,
			-sin_a1 * sin_a2 * cos_a3 + cos_a1 * cos_a2 * sin_a3,
			sin_a1 * sin_a2 * sin_a3 + cos_a1 * cos_a2 * cos_a3);
}

Vector3 Quat::get_euler_yxz() const {
	Basis m(*this);
	return m.get_euler_yxz();
}

// All four arguments are computed before set() stores any of them, so the old components are read
// throughout, even when p_q is this same object.
void Quat::operator*=(const Quat &p_q) {
	set(w * p_q.x + x * p_q.w + y * p_q.z - z * p_q.y,
			w * p_q.y + y * p_q.w + z * p_q.x - x * p_q.z,
			w * p_q.z + z * p_q.w + x * p_q.y - y * p_q.x,
			w * p_q.w - x * p_q.x - y * p_q.y - z * p_q.z);
}

Quat Quat::operator*(const Quat &p_q) const {
	Quat r = *this;
	r *= p_q;
	return r;
}

real_t Quat::length() const {
	return Math::sqrt(length_squared());
}

void Quat::normalize() {
	real_t l = length();
	x /= l;
	y /= l;
	z /= l;
	w /= l;
}

Quat Quat::normalized() const {
	Quat q = *this;
	q.normalize();
	return q;
}

bool Quat::is_normalized() const {
	// Tests the squared length, which saves a root; for small errors it deviates from 1 about
	// twice as much as the length does.
	return Math::abs(length_squared() - 1) < (real_t)UNIT_EPSILON;
}

Quat Quat::inverse() const {
	return Quat(-x, -y, -z, w);
}

Quat Quat::slerp(const Quat &p_q, real_t p_t) const {
	Quat to1;
	real_t omega, cosom, sinom, scale0, scale1;

	cosom = dot(p_q);

	// The shorter of the two arcs between the same two rotations.
	if (cosom < 0) {
		cosom = -cosom;
		to1 = -p_q;
	} else {
		to1 = p_q;
	}

	// A dot product rounded slightly above 1 also fails this test, which keeps acos within its
	// domain.
	if ((1.0f - cosom) > (real_t)CMP_EPSILON) {
		omega = Math::acos(cosom);
		sinom = Math::sin(omega);
		// The weights keep unit inputs at unit length: with a dot of 0, omega is pi/2 and p_t 0.5
		// gives both about 0.707.
		scale0 = Math::sin((1.0f - p_t) * omega) / sinom;
		scale1 = Math::sin(p_t * omega) / sinom;
	} else {
		// Nearly equal rotations: the sine would vanish, blend linearly.
		scale0 = 1.0f - p_t;
		scale1 = p_t;
	}

	return Quat(scale0 * x + scale1 * to1.x,
			scale0 * y + scale1 * to1.y,
			scale0 * z + scale1 * to1.z,
			scale0 * w + scale1 * to1.w);
}

Quat Quat::slerpni(const Quat &p_q, real_t p_t) const {
	const Quat &from = *this;

	real_t dot = from.dot(p_q);

	// Covers both nearly equal and nearly opposite quaternions, where sin(theta) approaches zero;
	// the result is then the start, whatever p_t is.
	if (Math::abs(dot) > 0.9999f) {
		return from;
	}

	real_t theta = Math::acos(dot);
	real_t sin_t = 1.0f / Math::sin(theta);
	real_t new_factor = Math::sin(p_t * theta) * sin_t;
	real_t inv_factor = Math::sin((1.0f - p_t) * theta) * sin_t;

	return Quat(inv_factor * from.x + new_factor * p_q.x,
			inv_factor * from.y + new_factor * p_q.y,
			inv_factor * from.z + new_factor * p_q.z,
			inv_factor * from.w + new_factor * p_q.w);
}

Quat Quat::cubic_slerp(const Quat &p_q, const Quat &p_prep, const Quat &p_postq, real_t p_t) const {
	// Zero at both ends and 0.5 in the middle, so the curve starts at this rotation and ends at
	// p_q, while p_prep and p_postq only bend it in between.
	real_t t2 = (1.0f - p_t) * p_t * 2;
	Quat sp = this->slerp(p_q, p_t);
	Quat sq = p_prep.slerpni(p_postq, p_t);
	return sp.slerpni(sq, t2);
}

void Quat::set_axis_angle(const Vector3 &p_axis, real_t p_angle) {
	real_t d = p_axis.length();
	if (d == 0) {
		set(0, 0, 0, 0);
	} else {
		real_t sin_angle = Math::sin(p_angle * 0.5f);
		real_t cos_angle = Math::cos(p_angle * 0.5f);
		// Dividing by the axis length here normalizes the axis in the same step. Axis (0, 2, 0)
		// with angle pi gives s = 0.5, so y is 1 and w about 0.
		real_t s = sin_angle / d;
		set(p_axis.x * s, p_axis.y * s, p_axis.z * s, cos_angle);
	}
}

Quat::operator String() const {
	return String::num(x) + ", " + String::num(y) + ", " + String::num(z) + ", " + String::num(w);
}
