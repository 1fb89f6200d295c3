#pragma once

#include "core/math/vector3.h"

class Plane;
class String;

// Axis-aligned box in 3D: the bounds of meshes, instances, shapes and octree
// cells. `size` is meant to be zero or positive; nothing sorts a negative size,
// and the tests use it as it stands.
//
// Corners are numbered by three bits: 4 selects the far x, 2 the far y, 1 the
// far z (see get_endpoint).
class AABB {
public:
	Vector3 position;
	Vector3 size;

	AABB() {}
	AABB(const Vector3 &p_pos, const Vector3 &p_size) :
			position(p_pos),
			size(p_size) {}

	// The volume.
	real_t get_area() const { return size.x * size.y * size.z; }
	// True when any side has no extent.
	bool has_no_area() const { return size.x <= 0 || size.y <= 0 || size.z <= 0; }
	// True only when no side has extent.
	bool has_no_surface() const { return size.x <= 0 && size.y <= 0 && size.z <= 0; }

	bool operator==(const AABB &p_rval) const { return position == p_rval.position && size == p_rval.size; }
	bool operator!=(const AABB &p_rval) const { return position != p_rval.position || size != p_rval.size; }

	// Neither box counts as empty: merging with the all-zero box takes in the origin.
	void merge_with(const AABB &p_aabb);
	AABB merge(const AABB &p_with) const;
	// The overlap, or the all-zero box when there is none. Touching boxes give
	// a box of zero thickness.
	AABB intersection(const AABB &p_aabb) const;

	// Strict: touching boxes do not intersect.
	inline bool intersects(const AABB &p_aabb) const;
	// Lower faces inclusive, upper faces strict: a box does not enclose itself.
	inline bool encloses(const AABB &p_aabb) const;
	// Inclusive: points on the faces are inside.
	inline bool has_point(const Vector3 &p_point) const;

	// True only when some corner lies strictly over the plane and some other
	// lies on or under it.
	bool intersects_plane(const Plane &p_plane) const;
	// On a hit, r_clip receives the entry point and r_normal the normal of the
	// entry face (zero when the segment starts inside). Touching counts.
	bool intersects_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 *r_clip = nullptr, Vector3 *r_normal = nullptr) const;
	// A ray that starts inside hits. On a hit, r_clip receives the entry point
	// and r_normal the normal of the entry face; both are the start point and
	// the zero vector when the ray starts inside.
	bool intersects_ray(const Vector3 &p_from, const Vector3 &p_dir, Vector3 *r_clip = nullptr, Vector3 *r_normal = nullptr) const;
	// Conservative test against a convex volume bounded by outward-facing
	// planes: false only when the box lies wholly outside one plane, so a box
	// near an edge of the volume may be accepted though it is outside.
	bool intersects_convex_planes(const Plane *p_planes, int p_plane_count) const;

	// The corner least far along p_normal.
	inline Vector3 get_support(const Vector3 &p_normal) const;
	// The interval of signed plane distances that the box covers.
	void get_plane_distance_range(const Plane &p_plane, real_t &r_min, real_t &r_max) const;

	// Ties keep the lower axis.
	Vector3 get_longest_axis() const;
	int get_longest_axis_index() const;
	real_t get_longest_axis_size() const;
	Vector3 get_shortest_axis() const;
	int get_shortest_axis_index() const;
	real_t get_shortest_axis_size() const;

	inline void expand_to(const Vector3 &p_vector);
	AABB expand(const Vector3 &p_vector) const;
	// Enlarged by p_amount on every side.
	AABB grow(real_t p_amount) const;

	// One of the 12 edges: 0-3 around the low-y face, 4-7 around the high-y
	// face, 8-11 the upright edges. A bad index reports and leaves the outputs.
	void get_edge(int p_edge, Vector3 &r_from, Vector3 &r_to) const;
	// One of the 8 corners; a bad index reports and gives the zero vector.
	Vector3 get_endpoint(int p_point) const;

	operator String() const;
};

bool AABB::intersects(const AABB &p_aabb) const {
	for (int i = 0; i < 3; i++) {
		if (position[i] >= p_aabb.position[i] + p_aabb.size[i]) {
			return false;
		}
		if (p_aabb.position[i] >= position[i] + size[i]) {
			return false;
		}
	}
	return true;
}

bool AABB::encloses(const AABB &p_aabb) const {
	for (int i = 0; i < 3; i++) {
		if (position[i] > p_aabb.position[i]) {
			return false;
		}
		if (position[i] + size[i] <= p_aabb.position[i] + p_aabb.size[i]) {
			return false;
		}
	}
	return true;
}

bool AABB::has_point(const Vector3 &p_point) const {
	for (int i = 0; i < 3; i++) {
		if (p_point[i] < position[i] || p_point[i] > position[i] + size[i]) {
			return false;
		}
	}
	return true;
}

Vector3 AABB::get_support(const Vector3 &p_normal) const {
	Vector3 end = position + size;
	return Vector3(
			p_normal.x > 0 ? position.x : end.x,
			p_normal.y > 0 ? position.y : end.y,
			p_normal.z > 0 ? position.z : end.z);
}

void AABB::expand_to(const Vector3 &p_vector) {
	Vector3 begin = position;
	Vector3 end = position + size;
	for (int i = 0; i < 3; i++) {
		if (p_vector[i] < begin[i]) {
			begin[i] = p_vector[i];
		}
		if (p_vector[i] > end[i]) {
			end[i] = p_vector[i];
		}
	}
	position = begin;
	size = end - begin;
}
