/*
 * Implements the longer Vector3 operations: component access by index, snapping, rotation, curves
 * and matrix building. snap() and rotate() change the vector in place, and snapped() and rotated()
 * apply them to a copy. Rotation goes through a Basis made from axis and angle, and slerp() builds
 * on rotated().
 */
#include "core/math/vector3.h"

#include "core/error_macros.h"
#include "core/math/basis.h"
#include "core/ustring.h"

void Vector3::set_axis(int p_axis, real_t p_value) {
	FAIL_INDEX(p_axis, 3);
	coord[p_axis] = p_value;
}

real_t Vector3::get_axis(int p_axis) const {
	FAIL_INDEX_V(p_axis, 3, 0);
	return operator[](p_axis);
}

int Vector3::min_axis() const {
	// Ties go to the later axis: (1, 1, 1) gives 2, while max_axis() gives the earlier one, 0.
	return x < y ? (x < z ? 0 : 2) : (y < z ? 1 : 2);
}

int Vector3::max_axis() const {
	return x < y ? (y < z ? 2 : 1) : (x < z ? 2 : 0);
}

void Vector3::snap(const Vector3 &p_val) {
	x = (real_t)Math::stepify(x, p_val.x);
	y = (real_t)Math::stepify(y, p_val.y);
	z = (real_t)Math::stepify(z, p_val.z);
}

Vector3 Vector3::snapped(const Vector3 &p_val) const {
	Vector3 v = *this;
	v.snap(p_val);
	return v;
}

void Vector3::rotate(const Vector3 &p_axis, real_t p_phi) {
	*this = Basis(p_axis, p_phi).xform(*this);
}

Vector3 Vector3::rotated(const Vector3 &p_axis, real_t p_phi) const {
	Vector3 r = *this;
	r.rotate(p_axis, p_phi);
	return r;
}

Vector3 Vector3::slerp(const Vector3 &p_b, real_t p_t) const {
	// Turns this vector towards p_b by the fraction p_t of the angle between them, about the axis
	// perpendicular to both. Vectors 90 degrees apart with p_t 0.5 turn by 45. The length of p_b
	// is not blended in.
	real_t theta = angle_to(p_b);
	return rotated(cross(p_b).normalized(), theta * p_t);
}

Vector3 Vector3::cubic_interpolate(const Vector3 &p_b, const Vector3 &p_pre_a, const Vector3 &p_post_b, real_t p_t) const {
	Vector3 p0 = p_pre_a;
	Vector3 p1 = *this;
	Vector3 p2 = p_b;
	Vector3 p3 = p_post_b;

	real_t t = p_t;
	real_t t2 = t * t;
	real_t t3 = t2 * t;

	// At t 0 this reduces to p1 and at t 1 to p2; the outer points only shape the slope between.
	return 0.5f * ((p1 * 2.0f) + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 + (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

Vector3 Vector3::cubic_interpolaten(const Vector3 &p_b, const Vector3 &p_pre_a, const Vector3 &p_post_b, real_t p_t) const {
	Vector3 p0 = p_pre_a;
	Vector3 p1 = *this;
	Vector3 p2 = p_b;
	Vector3 p3 = p_post_b;

	// Respace the outer points to the middle span's length, so an uneven
	// spacing of the control points doesn't make the curve overshoot.
	real_t ab = p0.distance_to(p1);
	real_t bc = p1.distance_to(p2);
	real_t cd = p2.distance_to(p3);

	// An outer point that coincides with its neighbour has no direction to rescale, and skipping
	// it avoids dividing by zero. With ab 4 and bc 2, p0 moves to half its distance from p1.
	if (ab > 0) {
		p0 = p1 + (p0 - p1) * (bc / ab);
	}
	if (cd > 0) {
		p3 = p2 + (p3 - p2) * (bc / cd);
	}

	real_t t = p_t;
	real_t t2 = t * t;
	real_t t3 = t2 * t;

	return 0.5f * ((p1 * 2.0f) + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 + (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

Basis Vector3::outer(const Vector3 &p_b) const {
	// Each row is p_b scaled by one component of this vector, so swapping the operands transposes
	// the result.
	Vector3 row0(x * p_b.x, x * p_b.y, x * p_b.z);
	Vector3 row1(y * p_b.x, y * p_b.y, y * p_b.z);
	Vector3 row2(z * p_b.x, z * p_b.y, z * p_b.z);
	return Basis(row0, row1, row2);
}

Basis Vector3::to_diagonal_matrix() const {
	return Basis(x, 0, 0,
			0, y, 0,
			0, 0, z);
}

Vector3::operator String() const {
	return rtos(x) + ", " + rtos(y) + ", " + rtos(z);
}
