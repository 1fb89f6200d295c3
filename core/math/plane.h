#pragma once

#include "core/math/vector3.h"

class String;

// The oriented plane of points p with normal . p == d. With a unit normal,
// d is the signed distance from the origin along the normal, and the normal
// points to the "over" side. Nothing enforces a unit normal; the operations
// that need one say so.
struct Plane {
	Vector3 normal;
	real_t d = 0;

	Plane() {}
	Plane(real_t p_a, real_t p_b, real_t p_c, real_t p_d) :
			normal(p_a, p_b, p_c), d(p_d) {}
	Plane(const Vector3 &p_normal, real_t p_d) :
			normal(p_normal), d(p_d) {}
	// Through `p_point`, with the normal unchanged.
	Plane(const Vector3 &p_point, const Vector3 &p_normal) :
			normal(p_normal), d(p_normal.dot(p_point)) {}
	// Through three points, the normal facing the side from which they turn
	// the way `p_dir` says; a degenerate triangle gives the zero normal.
	Plane(const Vector3 &p_point1, const Vector3 &p_point2, const Vector3 &p_point3, ClockDirection p_dir = CLOCKWISE) {
		if (p_dir == CLOCKWISE) {
			normal = (p_point1 - p_point3).cross(p_point1 - p_point2);
		} else {
			normal = (p_point1 - p_point2).cross(p_point1 - p_point3);
		}
		normal.normalize();
		d = normal.dot(p_point1);
	}

	void set_normal(const Vector3 &p_normal);
	_FORCE_INLINE_ Vector3 get_normal() const { return normal; }

	// A zero normal makes the whole plane zero.
	void normalize();
	Plane normalized() const;

	_FORCE_INLINE_ Vector3 center() const { return normal * d; }
	Vector3 get_any_point() const;
	// Perpendicular only for a unit normal.
	Vector3 get_any_perpendicular_normal() const;

	_FORCE_INLINE_ bool is_point_over(const Vector3 &p_point) const { return normal.dot(p_point) > d; }
	_FORCE_INLINE_ real_t distance_to(const Vector3 &p_point) const { return normal.dot(p_point) - d; }
	_FORCE_INLINE_ bool has_point(const Vector3 &p_point, real_t p_epsilon = (real_t)CMP_EPSILON) const {
		real_t dist = normal.dot(p_point) - d;
		dist = Math::abs(dist);
		return dist <= p_epsilon;
	}

	// The common point of three planes; false (leaving `r_result` alone) when
	// there is no single one. `r_result` may be null.
	bool intersect_3(const Plane &p_plane1, const Plane &p_plane2, Vector3 *r_result = nullptr) const;
	// Where the ray meets the plane; false when it is parallel or points away.
	bool intersects_ray(const Vector3 &p_from, const Vector3 &p_dir, Vector3 *p_intersection) const;
	bool intersects_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 *p_intersection) const;

	_FORCE_INLINE_ Vector3 project(const Vector3 &p_point) const { return p_point - normal * distance_to(p_point); }

	bool is_almost_like(const Plane &p_plane) const;

	_FORCE_INLINE_ Plane operator-() const { return Plane(-normal, -d); }
	_FORCE_INLINE_ bool operator==(const Plane &p_plane) const { return normal == p_plane.normal && d == p_plane.d; }
	_FORCE_INLINE_ bool operator!=(const Plane &p_plane) const { return normal != p_plane.normal || d != p_plane.d; }

	operator String() const;
};
