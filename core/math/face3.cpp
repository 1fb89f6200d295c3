#include "core/math/face3.h"

#include "core/error_macros.h"
#include "core/math/aabb.h"
#include "core/math/math_funcs.h"
#include "core/math/plane.h"
#include "core/math/transform.h"
#include "core/ustring.h"

// Below this squared length of (A - B) x (A - C) a triangle has no usable plane.
static const double DEGENERATE_LIMIT = CMP_EPSILON * CMP_EPSILON;
// Box-overlap axes shorter than this (squared) come from parallel edges and
// separate nothing.
static const real_t AXIS_LENGTH_LIMIT = 0.0001;
// get_support: how closely the normal must follow the face normal to return the
// whole face, and how nearly perpendicular to an edge it must be to return it.
static const real_t SUPPORT_FACE_DOT = 0.98;
static const real_t SUPPORT_EDGE_DOT = 0.05;

Plane Face3::get_plane(ClockDirection p_dir) const {
	Vector3 normal;
	if (p_dir == CLOCKWISE) {
		normal = (vertex[0] - vertex[2]).cross(vertex[0] - vertex[1]);
	} else {
		normal = (vertex[0] - vertex[1]).cross(vertex[0] - vertex[2]);
	}
	normal.normalize();
	return Plane(normal, normal.dot(vertex[0]));
}

bool Face3::is_degenerate() const {
	Vector3 normal = vec3_cross(vertex[0] - vertex[1], vertex[0] - vertex[2]);
	return normal.length_squared() < DEGENERATE_LIMIT;
}

real_t Face3::get_area() const {
	return vec3_cross(vertex[0] - vertex[1], vertex[0] - vertex[2]).length();
}

Vector3 Face3::get_median_point() const {
	return (vertex[0] + vertex[1] + vertex[2]) * (real_t)(1.0 / 3.0);
}

ClockDirection Face3::get_clock_dir() const {
	Vector3 normal = vec3_cross(vertex[0] - vertex[1], vertex[0] - vertex[2]);
	return normal.dot(vertex[0]) >= 0 ? CLOCKWISE : COUNTER_CLOCKWISE;
}

Vector3 Face3::get_random_point_inside() const {
	real_t a = Math::random((real_t)0, (real_t)1);
	real_t b = Math::random((real_t)0, (real_t)1);
	if (a > b) {
		real_t swap = a;
		a = b;
		b = swap;
	}
	return vertex[0] * a + vertex[1] * (b - a) + vertex[2] * (1.0 - b);
}

// Moller-Trumbore: answers the hit parameter t along p_dir, or false when the
// direction is parallel to the triangle or misses it.
static bool _ray_parameter(const Face3 &p_face, const Vector3 &p_from, const Vector3 &p_dir, real_t &r_t) {
	Vector3 e1 = p_face.vertex[1] - p_face.vertex[0];
	Vector3 e2 = p_face.vertex[2] - p_face.vertex[0];
	Vector3 h = p_dir.cross(e2);
	real_t a = e1.dot(h);
	if (a > -CMP_EPSILON && a < CMP_EPSILON) {
		return false;
	}
	real_t f = 1.0 / a;
	Vector3 s = p_from - p_face.vertex[0];
	real_t u = f * s.dot(h);
	if (u < 0.0 || u > 1.0) {
		return false;
	}
	Vector3 q = s.cross(e1);
	real_t v = f * p_dir.dot(q);
	if (v < 0.0 || u + v > 1.0) {
		return false;
	}
	r_t = f * e2.dot(q);
	return true;
}

bool Face3::intersects_ray(const Vector3 &p_from, const Vector3 &p_dir, Vector3 *p_intersection) const {
	real_t t;
	if (!_ray_parameter(*this, p_from, p_dir, t) || !(t > CMP_EPSILON)) {
		return false;
	}
	if (p_intersection) {
		*p_intersection = p_from + p_dir * t;
	}
	return true;
}

bool Face3::intersects_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 *p_intersection) const {
	Vector3 dir = p_to - p_from;
	real_t t;
	if (!_ray_parameter(*this, p_from, dir, t) || !(t > CMP_EPSILON && t <= 1.0)) {
		return false;
	}
	if (p_intersection) {
		*p_intersection = p_from + dir * t;
	}
	return true;
}

bool Face3::intersects_aabb(const AABB &p_aabb) const {
	// Separating axes: the triangle's plane, the box's three axes, then the
	// cross products of box edges and triangle edges.
	if (!p_aabb.intersects_plane(get_plane())) {
		return false;
	}

	for (int axis = 0; axis < 3; axis++) {
		real_t min = vertex[0][axis];
		real_t max = vertex[0][axis];
		for (int i = 1; i < 3; i++) {
			if (vertex[i][axis] < min) {
				min = vertex[i][axis];
			}
			if (vertex[i][axis] > max) {
				max = vertex[i][axis];
			}
		}
		if (max < p_aabb.position[axis] || min > p_aabb.position[axis] + p_aabb.size[axis]) {
			return false;
		}
	}

	const Vector3 edge_norms[3] = {
		vertex[0] - vertex[1],
		vertex[1] - vertex[2],
		vertex[2] - vertex[0],
	};
	for (int i = 0; i < 12; i++) {
		Vector3 from, to;
		p_aabb.get_edge(i, from, to);
		Vector3 e1 = from - to;
		for (int j = 0; j < 3; j++) {
			Vector3 axis = vec3_cross(e1, edge_norms[j]);
			if (axis.length_squared() < AXIS_LENGTH_LIMIT) {
				continue;
			}
			axis.normalize();

			real_t minA, maxA, minB, maxB;
			p_aabb.get_plane_distance_range(Plane(axis, 0), minA, maxA);
			project_range(axis, Transform(), minB, maxB);
			if (maxA < minB || maxB < minA) {
				return false;
			}
		}
	}
	return true;
}

int Face3::split_by_plane(const Plane &p_plane, Face3 p_res[3], bool p_is_point_over[3]) const {
	FAIL_IF_V(is_degenerate(), 0);

	Vector3 above[4];
	int above_count = 0;
	Vector3 below[4];
	int below_count = 0;

	for (int i = 0; i < 3; i++) {
		if (p_plane.has_point(vertex[i], CMP_EPSILON)) {
			// A vertex on the plane belongs to both sides, and its edge cannot cross.
			FAIL_IF_V(above_count >= 4, 0);
			above[above_count++] = vertex[i];
			FAIL_IF_V(below_count >= 4, 0);
			below[below_count++] = vertex[i];
			continue;
		}

		if (p_plane.is_point_over(vertex[i])) {
			FAIL_IF_V(above_count >= 4, 0);
			above[above_count++] = vertex[i];
		} else {
			FAIL_IF_V(below_count >= 4, 0);
			below[below_count++] = vertex[i];
		}

		// An edge that ends on the plane crosses it at that vertex, which its
		// own step adds: adding the crossing too would give each side a fourth
		// point and fail the split of a valid triangle.
		int next = (i + 1) % 3;
		if (p_plane.has_point(vertex[next], CMP_EPSILON)) {
			continue;
		}
		Vector3 inters;
		if (p_plane.intersects_segment(vertex[i], vertex[next], &inters)) {
			FAIL_IF_V(above_count >= 4, 0);
			above[above_count++] = inters;
			FAIL_IF_V(below_count >= 4, 0);
			below[below_count++] = inters;
		}
	}

	FAIL_IF_V(above_count >= 4 && below_count >= 4, 0);

	int polygons_created = 0;
	if (above_count >= 3) {
		p_res[polygons_created] = Face3(above[0], above[1], above[2]);
		p_is_point_over[polygons_created] = true;
		polygons_created++;
		if (above_count == 4) {
			p_res[polygons_created] = Face3(above[2], above[3], above[0]);
			p_is_point_over[polygons_created] = true;
			polygons_created++;
		}
	}
	if (below_count >= 3) {
		p_res[polygons_created] = Face3(below[0], below[1], below[2]);
		p_is_point_over[polygons_created] = false;
		polygons_created++;
		if (below_count == 4) {
			p_res[polygons_created] = Face3(below[2], below[3], below[0]);
			p_is_point_over[polygons_created] = false;
			polygons_created++;
		}
	}
	return polygons_created;
}

Face3::PlaneSide Face3::get_side_of(const Face3 &p_face, ClockDirection p_clock_dir) const {
	int over = 0, under = 0;
	Plane plane = get_plane(p_clock_dir);
	for (int i = 0; i < 3; i++) {
		const Vector3 &v = p_face.vertex[i];
		if (plane.has_point(v, CMP_EPSILON)) {
			continue;
		}
		if (plane.is_point_over(v)) {
			over++;
		} else {
			under++;
		}
	}

	if (over > 0 && under == 0) {
		return PLANE_SIDE_OVER;
	} else if (under > 0 && over == 0) {
		return PLANE_SIDE_UNDER;
	} else if (under == 0 && over == 0) {
		return PLANE_SIDE_COPLANAR;
	}
	return PLANE_SIDE_SPANNING;
}

void Face3::project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const {
	for (int i = 0; i < 3; i++) {
		real_t d = p_normal.dot(p_transform.xform(vertex[i]));
		if (i == 0 || d > r_max) {
			r_max = d;
		}
		if (i == 0 || d < r_min) {
			r_min = d;
		}
	}
}

void Face3::get_support(const Vector3 &p_normal, const Transform &p_transform, Vector3 *p_vertices, int *p_count, int p_max) const {
	if (p_max <= 0) {
		return;
	}

	Vector3 n = p_transform.basis.xform_inv(p_normal);

	// The whole face when the normal is close to the face normal.
	Vector3 face_normal = get_plane().normal;
	if (face_normal.length_squared() > 0 && face_normal.dot(n) > SUPPORT_FACE_DOT) {
		*p_count = MIN(3, p_max);
		for (int i = 0; i < *p_count; i++) {
			p_vertices[i] = p_transform.xform(vertex[i]);
		}
		return;
	}

	int vert_support_idx = -1;
	real_t support_max = 0;
	for (int i = 0; i < 3; i++) {
		real_t d = n.dot(vertex[i]);
		if (i == 0 || d > support_max) {
			support_max = d;
			vert_support_idx = i;
		}
	}

	// An edge through the support vertex when the normal is almost
	// perpendicular to it.
	for (int i = 0; i < 3; i++) {
		int next = (i + 1) % 3;
		if (i != vert_support_idx && next != vert_support_idx) {
			continue;
		}
		real_t dot = (vertex[i] - vertex[next]).normalized().dot(n);
		if (Math::abs(dot) < SUPPORT_EDGE_DOT) {
			*p_count = MIN(2, p_max);
			for (int j = 0; j < *p_count; j++) {
				p_vertices[j] = p_transform.xform(vertex[(i + j) % 3]);
			}
			return;
		}
	}

	*p_count = 1;
	p_vertices[0] = p_transform.xform(vertex[vert_support_idx]);
}

static inline real_t _clamp_unit(real_t p_value) {
	if (p_value > 1) {
		p_value = 1;
	}
	if (p_value < 0) {
		p_value = 0;
	}
	return p_value;
}

Vector3 Face3::get_closest_point_to(const Vector3 &p_point) const {
	Vector3 edge0 = vertex[1] - vertex[0];
	Vector3 edge1 = vertex[2] - vertex[0];
	Vector3 v0 = vertex[0] - p_point;

	real_t a = edge0.dot(edge0);
	real_t b = edge0.dot(edge1);
	real_t c = edge1.dot(edge1);
	real_t d = edge0.dot(v0);
	real_t e = edge1.dot(v0);

	real_t det = a * c - b * b;
	real_t s = b * e - c * d;
	real_t t = b * d - a * e;

	// The regions of the triangle's parameter plane: inside, or nearest to an
	// edge or a vertex.
	if (s + t < det) {
		if (s < 0.0) {
			if (t < 0.0) {
				if (d < 0.0) {
					s = _clamp_unit(-d / a);
					t = 0.0;
				} else {
					s = 0.0;
					t = _clamp_unit(-e / c);
				}
			} else {
				s = 0.0;
				t = _clamp_unit(-e / c);
			}
		} else if (t < 0.0) {
			s = _clamp_unit(-d / a);
			t = 0.0;
		} else {
			real_t inv_det = 1.0 / det;
			s *= inv_det;
			t *= inv_det;
		}
	} else {
		if (s < 0.0) {
			real_t tmp0 = b + d;
			real_t tmp1 = c + e;
			if (tmp1 > tmp0) {
				real_t numer = tmp1 - tmp0;
				real_t denom = a - 2 * b + c;
				s = _clamp_unit(numer / denom);
				t = 1 - s;
			} else {
				t = _clamp_unit(-e / c);
				s = 0.0;
			}
		} else if (t < 0.0) {
			if (a + d > b + e) {
				real_t numer = c + e - b - d;
				real_t denom = a - 2 * b + c;
				s = _clamp_unit(numer / denom);
				t = 1 - s;
			} else {
				s = _clamp_unit(-d / a);
				t = 0.0;
			}
		} else {
			real_t numer = c + e - b - d;
			real_t denom = a - 2 * b + c;
			s = _clamp_unit(numer / denom);
			t = 1.0 - s;
		}
	}

	return vertex[0] + edge0 * s + edge1 * t;
}

Face3::operator String() const {
	return String(vertex[0]) + ", " + String(vertex[1]) + ", " + String(vertex[2]);
}
