/*
 * Solves planes against rays, segments and other planes through dot products with the normal. Each
 * intersection test computes its denominator first and returns false when that is within
 * CMP_EPSILON of zero, before dividing. The methods use the normal and d as they stand, so
 * normalize() has to be called first where a unit normal matters.
 */
#include "core/math/plane.h"

#include "core/ustring.h"

void Plane::set_normal(const Vector3 &p_normal) {
	normal = p_normal;
}

void Plane::normalize() {
	real_t l = normal.length();
	if (l == 0) {
		*this = Plane(0, 0, 0, 0);
		return;
	}
	// Scaling both by the same factor keeps the same set of points: normal (0, 0, 2) with d 4
	// becomes (0, 0, 1) with d 2.
	normal /= l;
	d /= l;
}

Plane Plane::normalized() const {
	Plane p = *this;
	p.normalize();
	return p;
}

Vector3 Plane::get_any_point() const {
	return get_normal() * d;
}

Vector3 Plane::get_any_perpendicular_normal() const {
	const Vector3 p1 = Vector3(1, 0, 0);
	const Vector3 p2 = Vector3(0, 1, 0);
	Vector3 p;

	// Start from whichever axis is not nearly parallel to the normal.
	if (Math::abs(normal.dot(p1)) > 0.99f) {
		p = p2;
	} else {
		p = p1;
	}

	// Removes the part of p along the normal, leaving the part that lies in the plane.
	p -= normal * normal.dot(p);
	p.normalize();
	return p;
}

bool Plane::intersect_3(const Plane &p_plane1, const Plane &p_plane2, Vector3 *r_result) const {
	const Plane &p_plane0 = *this;
	Vector3 normal0 = p_plane0.normal;
	Vector3 normal1 = p_plane1.normal;
	Vector3 normal2 = p_plane2.normal;

	// The triple product of the normals, near zero when two are parallel or all three lie in one
	// plane.
	real_t denom = vec3_cross(normal0, normal1).dot(normal2);

	if (Math::abs(denom) <= (real_t)CMP_EPSILON) {
		return false;
	}

	if (r_result) {
		*r_result = ((vec3_cross(normal1, normal2) * p_plane0.d) +
							(vec3_cross(normal2, normal0) * p_plane1.d) +
							(vec3_cross(normal0, normal1) * p_plane2.d)) /
				denom;
	}
	return true;
}

bool Plane::intersects_ray(const Vector3 &p_from, const Vector3 &p_dir, Vector3 *p_intersection) const {
	Vector3 segment = p_dir;
	real_t den = normal.dot(segment);

	if (Math::abs(den) <= (real_t)CMP_EPSILON) {
		return false;
	}

	real_t dist = (normal.dot(p_from) - d) / den;

	if (dist > (real_t)CMP_EPSILON) {
		// The plane lies behind the ray's start.
		return false;
	}

	// dist was the negated ray parameter. Normal (0, 1, 0), d 2, start (0, 5, 0), direction (0,
	// -1, 0): dist is -3, flipped to 3, hit (0, 2, 0).
	dist = -dist;
	*p_intersection = p_from + segment * dist;
	return true;
}

bool Plane::intersects_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 *p_intersection) const {
	// Runs from end to begin, so dist comes out as the fraction travelled from p_begin, 0 to 1.
	Vector3 segment = p_begin - p_end;
	real_t den = normal.dot(segment);

	if (Math::abs(den) <= (real_t)CMP_EPSILON) {
		return false;
	}

	real_t dist = (normal.dot(p_begin) - d) / den;

	if (dist < (real_t)-CMP_EPSILON || dist > (1.0f + (real_t)CMP_EPSILON)) {
		return false;
	}

	dist = -dist;
	*p_intersection = p_begin + segment * dist;
	return true;
}

bool Plane::is_almost_like(const Plane &p_plane) const {
	return normal.dot(p_plane.normal) > 0.999f && Math::abs(d - p_plane.d) < 0.0001f;
}

Plane::operator String() const {
	return String(normal) + ", " + rtos(d);
}
