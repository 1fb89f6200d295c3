#pragma once

#include "core/math/vector3.h"

class AABB;
class Plane;
class String;
class Transform;

// A triangle in 3D: the unit of triangle meshes, navigation meshes, concave
// shapes and light baking. Vertices A, B, C are vertex[0], [1], [2].
class Face3 {
public:
	enum PlaneSide {
		PLANE_SIDE_OVER,
		PLANE_SIDE_UNDER,
		PLANE_SIDE_SPANNING,
		PLANE_SIDE_COPLANAR
	};

	Vector3 vertex[3];

	Face3() {}
	Face3(const Vector3 &p_v1, const Vector3 &p_v2, const Vector3 &p_v3) {
		vertex[0] = p_v1;
		vertex[1] = p_v2;
		vertex[2] = p_v3;
	}

	Plane get_plane(ClockDirection p_dir = CLOCKWISE) const;
	// True when the triangle has (almost) no area.
	bool is_degenerate() const;
	// Twice the triangle's area: the length of (A - B) x (A - C).
	real_t get_area() const;
	Vector3 get_median_point() const;
	// The winding as seen from the origin.
	ClockDirection get_clock_dir() const;
	// Draws twice from the engine-wide generator.
	Vector3 get_random_point_inside() const;

	bool intersects_ray(const Vector3 &p_from, const Vector3 &p_dir, Vector3 *p_intersection = nullptr) const;
	bool intersects_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 *p_intersection = nullptr) const;
	bool intersects_aabb(const AABB &p_aabb) const;

	// Cuts the triangle into up to three: the pieces over the plane first,
	// then those under it, with p_is_point_over telling which is which.
	// Returns how many were written; a degenerate triangle reports and gives 0.
	int split_by_plane(const Plane &p_plane, Face3 *p_res, bool *p_is_point_over) const;
	PlaneSide get_side_of(const Face3 &p_face, ClockDirection p_clock_dir = CLOCKWISE) const;

	void project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const;
	// The supporting face (3 points), edge (2) or vertex (1) along p_normal, in
	// the space of p_transform; writes at most p_max points and nothing at all
	// when p_max is not positive.
	void get_support(const Vector3 &p_normal, const Transform &p_transform, Vector3 *p_vertices, int *p_count, int p_max) const;
	Vector3 get_closest_point_to(const Vector3 &p_point) const;

	operator String() const;
};
