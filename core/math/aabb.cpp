/*
 * Computes with axis-aligned boxes stored as a position and a size: combining them, testing them
 * against planes, segments and rays, and reading off axes, edges and corners. Most methods first
 * derive the far corner as position plus size and then treat the three axes separately, which
 * relies on sizes not being negative. The segment and ray tests share one scheme: each axis gives
 * an interval in which the line is between two faces, and the box is hit when the three intervals
 * overlap.
 */
#include "core/math/aabb.h"

#include "core/error_macros.h"
#include "core/math/plane.h"
#include "core/ustring.h"

void AABB::merge_with(const AABB &p_aabb) {
	Vector3 beg_1 = position;
	Vector3 end_1 = position + size;
	Vector3 beg_2 = p_aabb.position;
	Vector3 end_2 = p_aabb.position + p_aabb.size;

	Vector3 min, max;
	for (int i = 0; i < 3; i++) {
		min[i] = beg_1[i] < beg_2[i] ? beg_1[i] : beg_2[i];
		max[i] = end_1[i] > end_2[i] ? end_1[i] : end_2[i];
	}
	position = min;
	// The result also covers any gap between the boxes: on one axis, 0 to 2 merged with 5 to 6
	// gives position 0 and size 6.
	size = max - min;
}

AABB AABB::merge(const AABB &p_with) const {
	AABB aabb = *this;
	aabb.merge_with(p_with);
	return aabb;
}

AABB AABB::intersection(const AABB &p_aabb) const {
	Vector3 src_min = position;
	Vector3 src_max = position + size;
	Vector3 dst_min = p_aabb.position;
	Vector3 dst_max = p_aabb.position + p_aabb.size;

	Vector3 min, max;
	for (int i = 0; i < 3; i++) {
		// Boxes that only touch are not rejected: 0 to 2 and 2 to 3 meet in a box at 2 with size 0
		// on that axis.
		if (src_min[i] > dst_max[i] || src_max[i] < dst_min[i]) {
			return AABB();
		}
		min[i] = src_min[i] > dst_min[i] ? src_min[i] : dst_min[i];
		max[i] = src_max[i] < dst_max[i] ? src_max[i] : dst_max[i];
	}
	return AABB(min, max - min);
}

bool AABB::intersects_plane(const Plane &p_plane) const {
	bool over = false;
	bool under = false;
	for (int i = 0; i < 8; i++) {
		// A corner exactly on the plane counts as under. A box resting on the plane from above
		// therefore intersects it, while one touching it from below does not.
		if (p_plane.distance_to(get_endpoint(i)) > 0) {
			over = true;
		} else {
			under = true;
		}
	}
	return over && under;
}

bool AABB::intersects_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 *r_clip, Vector3 *r_normal) const {
	// The part of the segment inside the box so far, as fractions of its length: 0 is p_from and 1
	// is p_to.
	real_t min = 0, max = 1;
	int axis = 0;
	real_t sign = 0;

	for (int i = 0; i < 3; i++) {
		real_t seg_from = p_from[i];
		real_t seg_to = p_to[i];
		real_t box_begin = position[i];
		real_t box_end = box_begin + size[i];
		real_t cmin, cmax;
		real_t csign;

		// The divisions below only run when the segment moves on this axis.
		if (seg_from < seg_to) {
			if (seg_from > box_end || seg_to < box_begin) {
				return false;
			}
			real_t length = seg_to - seg_from;
			// From -1 to 3 through a box from 0 to 2, the length is 4, the entry 1/4 and the exit
			// 3/4.
			cmin = (seg_from < box_begin) ? ((box_begin - seg_from) / length) : 0;
			cmax = (seg_to > box_end) ? ((box_end - seg_from) / length) : 1;
			// Moving up the axis, the segment enters through the lower face, whose normal points
			// down the axis.
			csign = -1.0;
		} else {
			if (seg_to > box_end || seg_from < box_begin) {
				return false;
			}
			real_t length = seg_to - seg_from;
			// Here the length is negative and so are the differences, so the fractions come out
			// positive: from 3 to -1 through 0 to 2, the entry is -1/-4, or 0.25.
			cmin = (seg_from > box_end) ? (box_end - seg_from) / length : 0;
			cmax = (seg_to < box_begin) ? (box_begin - seg_from) / length : 1;
			csign = 1.0;
		}

		// The latest entry decides the face that was hit; on a tie the earlier axis keeps it. For
		// a segment starting inside, nothing exceeds 0 and the sign stays 0, so no face is named.
		if (cmin > min) {
			min = cmin;
			axis = i;
			sign = csign;
		}
		if (cmax < max) {
			max = cmax;
		}
		// Leaving one axis before entering another is a miss, as with an exit at 0.5 on x and an
		// entry at 0.6 on y. Equal values pass, so grazing an edge is a hit.
		if (max < min) {
			return false;
		}
	}

	// Both outputs are optional and are written only on a hit.
	if (r_normal) {
		Vector3 normal;
		normal[axis] = sign;
		*r_normal = normal;
	}
	if (r_clip) {
		*r_clip = p_from + (p_to - p_from) * min;
	}
	return true;
}

bool AABB::intersects_ray(const Vector3 &p_from, const Vector3 &p_dir, Vector3 *r_clip, Vector3 *r_normal) const {
	Vector3 end = position + size;
	// Distances along the ray are in multiples of p_dir, which need not have length 1.
	real_t near = -1e20;
	real_t far = 1e20;
	int axis = 0;

	for (int i = 0; i < 3; i++) {
		// A ray that does not move on this axis can't be divided by its direction; it stays
		// between the two faces or misses.
		if (p_dir[i] == 0) {
			if (p_from[i] < position[i] || p_from[i] > end[i]) {
				return false;
			}
		} else {
			real_t c1 = (position[i] - p_from[i]) / p_dir[i];
			real_t c2 = (end[i] - p_from[i]) / p_dir[i];
			// A negative direction meets the far face first: from 5 with direction -1 and a box
			// from 0 to 2, the values 5 and 3 become 3 and 5.
			if (c1 > c2) {
				real_t swap = c1;
				c1 = c2;
				c2 = swap;
			}
			if (c1 > near) {
				near = c1;
				axis = i;
			}
			if (c2 < far) {
				far = c2;
			}
			// A negative far value means the whole box lies behind the start.
			if (near > far || far < 0) {
				return false;
			}
		}
	}

	// A ray that starts inside enters nowhere: it reports its start and no face.
	bool inside = near < 0;
	if (r_clip) {
		*r_clip = inside ? p_from : p_from + p_dir * near;
	}
	if (r_normal) {
		Vector3 normal;
		if (!inside) {
			// The face entered looks against the ray's direction.
			normal[axis] = p_dir[axis] > 0 ? -1 : 1;
		}
		*r_normal = normal;
	}
	return true;
}

bool AABB::intersects_convex_planes(const Plane *p_planes, int p_plane_count) const {
	for (int i = 0; i < p_plane_count; i++) {
		const Plane &p = p_planes[i];
		Vector3 point = get_support(p.normal);
		// A single plane with the tested corner above it is enough to reject the box; a corner on
		// the plane is not. With no planes the answer is true.
		if (p.distance_to(point) > 0) {
			return false;
		}
	}
	return true;
}

void AABB::get_plane_distance_range(const Plane &p_plane, real_t &r_min, real_t &r_max) const {
	Vector3 half_extents = size * 0.5;
	Vector3 center = position + half_extents;
	// The half extents projected on the normal give the box's reach to either side of its centre,
	// which saves visiting eight corners. With half extents (1, 2, 3) and the normal (0, 1, 0) the
	// reach is 2, so a centre at distance 5 gives the range 3 to 7.
	real_t length = p_plane.normal.abs().dot(half_extents);
	real_t distance = p_plane.distance_to(center);
	r_min = distance - length;
	r_max = distance + length;
}

Vector3 AABB::get_longest_axis() const {
	Vector3 axis(1, 0, 0);
	real_t max_size = size.x;
	// Strict comparisons let the earlier axis win a tie, and get_longest_axis_index decides alike:
	// the size (2, 3, 3) gives y in both.
	if (size.y > max_size) {
		axis = Vector3(0, 1, 0);
		max_size = size.y;
	}
	if (size.z > max_size) {
		axis = Vector3(0, 0, 1);
	}
	return axis;
}

int AABB::get_longest_axis_index() const {
	if (size.y > size.x) {
		return size.z > size.y ? 2 : 1;
	}
	return size.z > size.x ? 2 : 0;
}

real_t AABB::get_longest_axis_size() const {
	real_t max_size = size.x;
	if (size.y > max_size) {
		max_size = size.y;
	}
	if (size.z > max_size) {
		max_size = size.z;
	}
	return max_size;
}

Vector3 AABB::get_shortest_axis() const {
	Vector3 axis(1, 0, 0);
	real_t min_size = size.x;
	if (size.y < min_size) {
		axis = Vector3(0, 1, 0);
		min_size = size.y;
	}
	if (size.z < min_size) {
		axis = Vector3(0, 0, 1);
	}
	return axis;
}

int AABB::get_shortest_axis_index() const {
	// Ties go to the earlier axis here too, in agreement with get_shortest_axis.
	if (size.x > size.y) {
		return size.y > size.z ? 2 : 1;
	}
	return size.x > size.z ? 2 : 0;
}

real_t AABB::get_shortest_axis_size() const {
	real_t min_size = size.x;
	if (size.y < min_size) {
		min_size = size.y;
	}
	if (size.z < min_size) {
		min_size = size.z;
	}
	return min_size;
}

AABB AABB::expand(const Vector3 &p_vector) const {
	AABB aabb = *this;
	aabb.expand_to(p_vector);
	return aabb;
}

AABB AABB::grow(real_t p_amount) const {
	AABB aabb = *this;
	aabb.position.x -= p_amount;
	aabb.position.y -= p_amount;
	aabb.position.z -= p_amount;
	// The size grows by twice the amount because the position moved back by it once: 0 to 4 grown
	// by 1 is position -1, size 6. A negative amount shrinks the box, and one beyond half a side
	// makes that size negative.
	aabb.size.x += 2.0 * p_amount;
	aabb.size.y += 2.0 * p_amount;
	aabb.size.z += 2.0 * p_amount;
	return aabb;
}

void AABB::get_edge(int p_edge, Vector3 &r_from, Vector3 &r_to) const {
	// A bad index returns here and leaves both outputs as they were.
	FAIL_INDEX(p_edge, 12);
	const Vector3 &p = position;
	Vector3 e = position + size;
	// Edges 0 to 3 go round the face at the lower y, 4 to 7 round the one at the upper y, and 8 to
	// 11 join the two, running upwards.
	switch (p_edge) {
		case 0:
			r_from = Vector3(e.x, p.y, p.z);
			r_to = Vector3(p.x, p.y, p.z);
			break;
		case 1:
			r_from = Vector3(e.x, p.y, e.z);
			r_to = Vector3(e.x, p.y, p.z);
			break;
		case 2:
			r_from = Vector3(p.x, p.y, e.z);
			r_to = Vector3(e.x, p.y, e.z);
			break;
		case 3:
			r_from = Vector3(p.x, p.y, p.z);
			r_to = Vector3(p.x, p.y, e.z);
			break;
		case 4:
			r_from = Vector3(p.x, e.y, p.z);
			r_to = Vector3(e.x, e.y, p.z);
			break;
		case 5:
			r_from = Vector3(e.x, e.y, p.z);
			r_to = Vector3(e.x, e.y, e.z);
			break;
		case 6:
			r_from = Vector3(e.x, e.y, e.z);
			r_to = Vector3(p.x, e.y, e.z);
			break;
		case 7:
			r_from = Vector3(p.x, e.y, e.z);
			r_to = Vector3(p.x, e.y, p.z);
			break;
		case 8:
			r_from = Vector3(p.x, p.y, e.z);
			r_to = Vector3(p.x, e.y, e.z);
			break;
		case 9:
			r_from = Vector3(p.x, p.y, p.z);
			r_to = Vector3(p.x, e.y, p.z);
			break;
		case 10:
			r_from = Vector3(e.x, p.y, p.z);
			r_to = Vector3(e.x, e.y, p.z);
			break;
		case 11:
			r_from = Vector3(e.x, p.y, e.z);
			r_to = Vector3(e.x, e.y, e.z);
			break;
	}
}

Vector3 AABB::get_endpoint(int p_point) const {
	Vector3 e = position + size;
	// The index works as three bits that pick the far side: 4 for x, 2 for y, 1 for z. Corner 5 is
	// thus far on x and z and near on y.
	switch (p_point) {
		case 0:
			return Vector3(position.x, position.y, position.z);
		case 1:
			return Vector3(position.x, position.y, e.z);
		case 2:
			return Vector3(position.x, e.y, position.z);
		case 3:
			return Vector3(position.x, e.y, e.z);
		case 4:
			return Vector3(e.x, position.y, position.z);
		case 5:
			return Vector3(e.x, position.y, e.z);
		case 6:
			return Vector3(e.x, e.y, position.z);
		case 7:
			return Vector3(e.x, e.y, e.z);
	}
	FAIL_NOW_V(Vector3());
}

AABB::operator String() const {
	// The second part is the size, not the far corner.
	return String(position) + " - " + String(size);
}
