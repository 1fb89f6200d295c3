#include "core/math/geometry.h"

#include "core/list.h"
#include "core/math/math_funcs.h"
#include "core/math/triangulate.h"
#include "core/math/triangulator.h"

#include <cmath>
#include <limits>

bool Geometry::segment_intersects_segment_2d(const Vector2 &p_from_a, const Vector2 &p_to_a, const Vector2 &p_from_b, const Vector2 &p_to_b, Vector2 *r_result) {
	Vector2 B = p_to_a - p_from_a;
	Vector2 C = p_from_b - p_from_a;
	Vector2 D = p_to_b - p_from_a;

	real_t ABlen = B.dot(B);
	if (ABlen <= 0) {
		return false;
	}
	Vector2 Bn = B / ABlen;
	C = Vector2(C.x * Bn.x + C.y * Bn.y, C.y * Bn.x - C.x * Bn.y);
	D = Vector2(D.x * Bn.x + D.y * Bn.y, D.y * Bn.x - D.x * Bn.y);

	if ((C.y < 0 && D.y < 0) || (C.y >= 0 && D.y >= 0)) {
		return false;
	}

	real_t ABpos = D.x + (C.x - D.x) * D.y / (D.y - C.y);
	// Written so that NaN (a coordinate that is no number, or an infinite
	// first segment) misses.
	if (!(ABpos >= 0 && ABpos <= 1)) {
		return false;
	}
	if (r_result) {
		*r_result = p_from_a + B * ABpos;
	}
	return true;
}

bool Geometry::line_intersects_line_2d(const Vector2 &p_from_a, const Vector2 &p_dir_a, const Vector2 &p_from_b, const Vector2 &p_dir_b, Vector2 &r_result) {
	// from_a + t dir_a = from_b + s dir_b, crossed with dir_b.
	real_t denom = p_dir_a.cross(p_dir_b);
	if (!(Math::abs(denom) >= (real_t)CMP_EPSILON)) {
		return false; // Parallel, or no number.
	}
	real_t t = (p_from_b - p_from_a).cross(p_dir_b) / denom;
	r_result = p_from_a + p_dir_a * t;
	return true;
}

Vector3 Geometry::get_closest_point_to_segment(const Vector3 &p_point, const Vector3 *p_segment) {
	Vector3 p = p_point - p_segment[0];
	Vector3 n = p_segment[1] - p_segment[0];
	real_t l = n.length();
	if (l < 1e-10) {
		return p_segment[0];
	}
	n /= l;
	real_t d = n.dot(p);
	if (d <= 0.0) {
		return p_segment[0];
	} else if (d >= l) {
		return p_segment[1];
	}
	return p_segment[0] + n * d;
}

Vector2 Geometry::get_closest_point_to_segment_2d(const Vector2 &p_point, const Vector2 *p_segment) {
	Vector2 p = p_point - p_segment[0];
	Vector2 n = p_segment[1] - p_segment[0];
	real_t l = n.length();
	if (l < 1e-10) {
		return p_segment[0];
	}
	n /= l;
	real_t d = n.dot(p);
	if (d <= 0.0) {
		return p_segment[0];
	} else if (d >= l) {
		return p_segment[1];
	}
	return p_segment[0] + n * d;
}

Vector3 Geometry::get_closest_point_to_segment_uncapped(const Vector3 &p_point, const Vector3 *p_segment) {
	Vector3 p = p_point - p_segment[0];
	Vector3 n = p_segment[1] - p_segment[0];
	real_t l = n.length();
	if (l < 1e-10) {
		return p_segment[0];
	}
	n /= l;
	return p_segment[0] + n * n.dot(p);
}

Vector2 Geometry::get_closest_point_to_segment_uncapped_2d(const Vector2 &p_point, const Vector2 *p_segment) {
	Vector2 p = p_point - p_segment[0];
	Vector2 n = p_segment[1] - p_segment[0];
	real_t l = n.length();
	if (l < 1e-10) {
		return p_segment[0];
	}
	n /= l;
	return p_segment[0] + n * n.dot(p);
}

// The closest points of segments p1-q1 and p2-q2 by clamped parameters, in
// 2D or 3D: a segment shorter than the point length is its start point, and
// for parallel ones the first's parameter starts at 0.
template <class V>
static void _clamped_closest_points(const V &p1, const V &q1, const V &p2, const V &q2, V &c1, V &c2) {
	// Segments shorter than this (squared) are taken as points.
	const real_t point_length_squared = 0.00001f;
	const V d1 = q1 - p1;
	const V d2 = q2 - p2;
	const V r = p1 - p2;
	const real_t a = d1.dot(d1);
	const real_t e = d2.dot(d2);
	const real_t f = d2.dot(r);
	real_t s = 0, t = 0;
	if (a <= point_length_squared && e > point_length_squared) {
		t = CLAMP(f / e, 0, 1);
	} else if (a > point_length_squared) {
		const real_t c = d1.dot(r);
		if (e <= point_length_squared) {
			s = CLAMP(-c / a, 0, 1);
		} else {
			const real_t b = d1.dot(d2);
			const real_t denom = a * e - b * b;
			s = denom != 0 ? CLAMP((b * f - c * e) / denom, 0, 1) : 0;
			t = (b * s + f) / e;
			if (t < 0) {
				t = 0;
				s = CLAMP(-c / a, 0, 1);
			} else if (t > 1) {
				t = 1;
				s = CLAMP((b - c) / a, 0, 1);
			}
		}
	}
	c1 = p1 + d1 * s;
	c2 = p2 + d2 * t;
}

real_t Geometry::get_closest_points_between_segments(const Vector2 &p1, const Vector2 &q1, const Vector2 &p2, const Vector2 &q2, Vector2 &c1, Vector2 &c2) {
	_clamped_closest_points(p1, q1, p2, q2, c1, c2);
	return Math::sqrt((c1 - c2).dot(c1 - c2));
}

void Geometry::get_closest_points_between_segments(const Vector3 &p1, const Vector3 &p2, const Vector3 &q1, const Vector3 &q2, Vector3 &c1, Vector3 &c2) {
	// (m - n) . (o - p)
	auto d = [](const Vector3 &m, const Vector3 &n, const Vector3 &o, const Vector3 &p) {
		return (m - n).dot(o - p);
	};
	real_t mua = (d(p1, q1, q2, q1) * d(q2, q1, p2, p1) - d(p1, q1, p2, p1) * d(q2, q1, q2, q1)) / (d(p2, p1, p2, p1) * d(q2, q1, q2, q1) - d(q2, q1, p2, p1) * d(q2, q1, p2, p1));
	real_t mub = (d(p1, q1, q2, q1) + mua * d(q2, q1, p2, p1)) / d(q2, q1, q2, q1);
	if (!std::isfinite(mua) || !std::isfinite(mub)) {
		// Parallel segments, or one of no length: the lines' formula divides
		// by 0. Clamp the parameters one after the other instead.
		_clamped_closest_points(p1, p2, q1, q2, c1, c2);
		return;
	}
	if (mua < 0) {
		mua = 0;
	}
	if (mub < 0) {
		mub = 0;
	}
	if (mua > 1) {
		mua = 1;
	}
	if (mub > 1) {
		mub = 1;
	}
	c1 = p1.linear_interpolate(p2, mua);
	c2 = q1.linear_interpolate(q2, mub);
}

bool Geometry::ray_intersects_triangle(const Vector3 &p_from, const Vector3 &p_dir, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2, Vector3 *r_res) {
	Vector3 e1 = p_v1 - p_v0;
	Vector3 e2 = p_v2 - p_v0;
	Vector3 h = p_dir.cross(e2);
	real_t a = e1.dot(h);
	if (Math::abs(a) < (real_t)CMP_EPSILON) {
		return false; // Parallel to the triangle's plane.
	}
	real_t f = 1.0f / a;
	Vector3 s = p_from - p_v0;
	real_t u = f * s.dot(h);
	if (u < 0.0f || u > 1.0f) {
		return false;
	}
	Vector3 q = s.cross(e1);
	real_t v = f * p_dir.dot(q);
	if (v < 0.0f || u + v > 1.0f) {
		return false;
	}
	real_t t = f * e2.dot(q);
	if (t > (real_t)CMP_EPSILON) {
		if (r_res) {
			*r_res = p_from + p_dir * t;
		}
		return true;
	}
	return false;
}

bool Geometry::segment_intersects_triangle(const Vector3 &p_from, const Vector3 &p_to, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2, Vector3 *r_res) {
	Vector3 rel = p_to - p_from;
	Vector3 e1 = p_v1 - p_v0;
	Vector3 e2 = p_v2 - p_v0;
	Vector3 h = rel.cross(e2);
	real_t a = e1.dot(h);
	if (Math::abs(a) < (real_t)CMP_EPSILON) {
		return false;
	}
	real_t f = 1.0f / a;
	Vector3 s = p_from - p_v0;
	real_t u = f * s.dot(h);
	if (u < 0.0f || u > 1.0f) {
		return false;
	}
	Vector3 q = s.cross(e1);
	real_t v = f * rel.dot(q);
	if (v < 0.0f || u + v > 1.0f) {
		return false;
	}
	real_t t = f * e2.dot(q);
	if (t > (real_t)CMP_EPSILON && t <= 1.0f) {
		if (r_res) {
			*r_res = p_from + rel * t;
		}
		return true;
	}
	return false;
}

bool Geometry::segment_intersects_sphere(const Vector3 &p_from, const Vector3 &p_to, const Vector3 &p_sphere_pos, real_t p_sphere_radius, Vector3 *r_res, Vector3 *r_norm) {
	Vector3 sphere_pos = p_sphere_pos - p_from;
	Vector3 rel = p_to - p_from;
	real_t rel_l = rel.length();
	if (rel_l < (real_t)CMP_EPSILON) {
		return false;
	}
	Vector3 normal = rel / rel_l;
	real_t sphere_d = normal.dot(sphere_pos);
	real_t ray_distance = sphere_pos.distance_to(normal * sphere_d);
	if (!(ray_distance < p_sphere_radius)) {
		return false; // Also a radius that is no number.
	}
	real_t inters_d2 = p_sphere_radius * p_sphere_radius - ray_distance * ray_distance;
	real_t inters_d = sphere_d;
	if (inters_d2 >= (real_t)CMP_EPSILON) {
		inters_d -= Math::sqrt(inters_d2);
	}
	// A segment that starts inside the sphere, or ends before it, misses.
	if (inters_d < 0 || inters_d > rel_l) {
		return false;
	}
	Vector3 result = p_from + normal * inters_d;
	if (r_res) {
		*r_res = result;
	}
	if (r_norm) {
		*r_norm = (result - p_sphere_pos).normalized();
	}
	return true;
}

bool Geometry::segment_intersects_cylinder(const Vector3 &p_from, const Vector3 &p_to, real_t p_height, real_t p_radius, Vector3 *r_res, Vector3 *r_norm) {
	Vector3 rel = p_to - p_from;
	real_t rel_l = rel.length();
	if (rel_l < (real_t)CMP_EPSILON) {
		return false;
	}
	// A cylinder of negative radius or height is none, as a sphere of negative
	// radius is none (the squares below would take it as positive).
	if (!(p_radius >= 0 && p_height >= 0)) {
		return false;
	}
	Vector3 dir = rel / rel_l;
	real_t half = p_height * 0.5f;

	// Entry and exit along the segment for the side (a circle in XY) and for
	// the slab between the caps; the hit is where both have been entered.
	real_t side_in, side_out;
	real_t a = dir.x * dir.x + dir.y * dir.y;
	real_t b = p_from.x * dir.x + p_from.y * dir.y;
	real_t c = p_from.x * p_from.x + p_from.y * p_from.y - p_radius * p_radius;
	if (a < (real_t)CMP_EPSILON) {
		if (!(c <= 0)) {
			return false;
		}
		side_in = -1e20;
		side_out = 1e20;
	} else {
		real_t disc = b * b - a * c;
		if (!(disc >= 0)) {
			return false; // Also a radius that is no number.
		}
		real_t root = Math::sqrt(disc);
		side_in = (-b - root) / a;
		side_out = (-b + root) / a;
	}

	real_t cap_in, cap_out;
	if (Math::abs(dir.z) < (real_t)CMP_EPSILON) {
		if (!(p_from.z >= -half && p_from.z <= half)) {
			return false; // Also a height that is no number.
		}
		cap_in = -1e20;
		cap_out = 1e20;
	} else {
		real_t t0 = (-half - p_from.z) / dir.z;
		real_t t1 = (half - p_from.z) / dir.z;
		cap_in = MIN(t0, t1);
		cap_out = MAX(t0, t1);
	}

	real_t enter = MAX(side_in, cap_in);
	real_t leave = MIN(side_out, cap_out);
	if (!(enter <= leave) || leave < 0 || enter > rel_l) {
		return false;
	}

	Vector3 point, normal;
	if (enter < 0) {
		// Starts inside: the start point, with an axial normal.
		point = p_from;
		normal = Vector3(0, 0, point.z);
	} else {
		point = p_from + dir * enter;
		if (side_in >= cap_in) {
			normal = Vector3(point.x, point.y, 0);
		} else {
			normal = Vector3(0, 0, point.z);
		}
	}
	if (r_res) {
		*r_res = point;
	}
	if (r_norm) {
		*r_norm = normal.normalized();
	}
	return true;
}

bool Geometry::segment_intersects_convex(const Vector3 &p_from, const Vector3 &p_to, const Plane *p_planes, int p_plane_count, Vector3 *r_res, Vector3 *r_norm) {
	real_t min = -1e20, max = 1e20;
	Vector3 rel = p_to - p_from;
	real_t rel_l = rel.length();
	if (rel_l < (real_t)CMP_EPSILON) {
		return false;
	}
	Vector3 dir = rel / rel_l;
	int min_index = -1;

	for (int i = 0; i < p_plane_count; i++) {
		const Plane &p = p_planes[i];
		real_t den = p.normal.dot(dir);
		if (Math::abs(den) <= (real_t)CMP_EPSILON) {
			continue; // Parallel to this plane.
		}
		real_t dist = -p.distance_to(p_from) / den;
		if (den > 0) {
			// Leaving through this plane.
			if (dist < max) {
				max = dist;
			}
		} else {
			// Entering through it; ties keep the earlier plane.
			if (dist > min) {
				min = dist;
				min_index = i;
			}
		}
	}

	if (max <= min || min < 0 || min > rel_l || min_index == -1) {
		return false;
	}
	if (r_res) {
		*r_res = p_from + dir * min;
	}
	if (r_norm) {
		*r_norm = p_planes[min_index].normal;
	}
	return true;
}

real_t Geometry::segment_intersects_circle(const Vector2 &p_from, const Vector2 &p_to, const Vector2 &p_circle_pos, real_t p_circle_radius) {
	Vector2 line_vec = p_to - p_from;
	Vector2 vec_to_line = p_from - p_circle_pos;

	// |from + t * line_vec - centre| = radius as a t^2 + b t + c = 0.
	real_t a = line_vec.dot(line_vec);
	real_t b = 2 * vec_to_line.dot(line_vec);
	real_t c = vec_to_line.dot(vec_to_line) - p_circle_radius * p_circle_radius;
	real_t sqrtterm = b * b - 4 * a * c;
	if (sqrtterm < 0) {
		return -1;
	}
	sqrtterm = Math::sqrt(sqrtterm);
	real_t res = (-b - sqrtterm) / (2 * a);
	// A segment of no length divides by 0 here: NaN, like any input that
	// is no number, is no crossing.
	if (!(res >= 0 && res <= 1)) {
		return -1;
	}
	return res;
}

bool Geometry::is_point_in_triangle(const Vector2 &s, const Vector2 &a, const Vector2 &b, const Vector2 &c) {
	Vector2 an = a - s;
	Vector2 bn = b - s;
	Vector2 cn = c - s;
	const real_t ab = an.cross(bn);
	const real_t bc = bn.cross(cn);
	const real_t ca = cn.cross(an);
	// NaN compares false everywhere, which the sign test below would take
	// for "all not positive": inside.
	if (Math::is_nan(ab) || Math::is_nan(bc) || Math::is_nan(ca)) {
		return false;
	}
	if (ab == 0 && bc == 0 && ca == 0) {
		// A triangle of no area, and the point on its line: "all not
		// positive" held for every point of the line, or of the plane when
		// the corners are one point. Inside only on the triangle itself.
		return s.x >= MIN(a.x, MIN(b.x, c.x)) && s.x <= MAX(a.x, MAX(b.x, c.x)) && s.y >= MIN(a.y, MIN(b.y, c.y)) && s.y <= MAX(a.y, MAX(b.y, c.y));
	}
	bool orientation = ab > 0;
	if ((bc > 0) != orientation) {
		return false;
	}
	return (ca > 0) == orientation;
}

bool Geometry::is_point_in_polygon(const Vector2 &p_point, const Vector<Vector2> &p_polygon) {
	int c = p_polygon.size();
	if (c < 3) {
		return false;
	}
	const Vector2 *p = p_polygon.ptr();
	Vector2 further_away(-1e20, -1e20);
	Vector2 further_away_opposite(1e20, 1e20);
	for (int i = 0; i < c; i++) {
		further_away.x = MAX(p[i].x, further_away.x);
		further_away.y = MAX(p[i].y, further_away.y);
		further_away_opposite.x = MIN(p[i].x, further_away_opposite.x);
		further_away_opposite.y = MIN(p[i].y, further_away_opposite.y);
	}
	// Odd factors make it unlikely that the ray runs exactly through a vertex.
	further_away += (further_away - further_away_opposite) * Vector2(1.221313, 1.512312);

	int intersections = 0;
	for (int i = 0; i < c; i++) {
		const Vector2 &v1 = p[i];
		const Vector2 &v2 = p[(i + 1) % c];
		if (segment_intersects_segment_2d(v1, v2, p_point, further_away, nullptr)) {
			intersections++;
		}
	}
	return (intersections & 1);
}

Vector<int> Geometry::triangulate_polygon(const Vector<Vector2> &p_polygon) {
	Vector<int> triangles;
	if (!Triangulate::triangulate(p_polygon, triangles)) {
		return Vector<int>(); // All or nothing.
	}
	return triangles;
}

Vector<Vector3> Geometry::clip_polygon(const Vector<Vector3> &p_polygon, const Plane &p_plane) {
	enum LocationCache {
		LOC_INSIDE = 1,
		LOC_BOUNDARY = 0,
		LOC_OUTSIDE = -1
	};

	if (p_polygon.size() == 0) {
		return p_polygon;
	}

	// Points this close to the plane count as on it and make no crossing.
	const real_t boundary_epsilon = 0.00001f;
	int n = p_polygon.size();
	Vector<int> location_cache;
	FAIL_IF_V(location_cache.resize(n) != OK, Vector<Vector3>());
	int *loc = location_cache.ptrw();
	const Vector3 *pts = p_polygon.ptr();
	int inside_count = 0;
	int outside_count = 0;

	for (int a = 0; a < n; a++) {
		real_t dist = p_plane.distance_to(pts[a]);
		if (dist < -boundary_epsilon) {
			loc[a] = LOC_INSIDE;
			inside_count++;
		} else if (dist > boundary_epsilon) {
			loc[a] = LOC_OUTSIDE;
			outside_count++;
		} else {
			loc[a] = LOC_BOUNDARY;
		}
	}

	if (outside_count == 0) {
		return p_polygon; // No changes.
	} else if (inside_count == 0) {
		return Vector<Vector3>(); // Empty.
	}

	int previous = n - 1;
	Vector<Vector3> clipped;
	for (int index = 0; index < n; index++) {
		int loc_now = loc[index];
		if (loc_now == LOC_OUTSIDE) {
			if (loc[previous] == LOC_INSIDE) {
				const Vector3 &v1 = pts[previous];
				const Vector3 &v2 = pts[index];
				Vector3 segment = v1 - v2;
				real_t den = p_plane.normal.dot(segment);
				real_t dist = p_plane.distance_to(v1) / den;
				dist = -dist;
				clipped.push_back(v1 + segment * dist);
			}
		} else {
			const Vector3 &v1 = pts[index];
			if (loc_now == LOC_INSIDE && loc[previous] == LOC_OUTSIDE) {
				const Vector3 &v2 = pts[previous];
				Vector3 segment = v1 - v2;
				real_t den = p_plane.normal.dot(segment);
				real_t dist = p_plane.distance_to(v1) / den;
				dist = -dist;
				clipped.push_back(v1 + segment * dist);
			}
			clipped.push_back(v1);
		}
		previous = index;
	}
	return clipped;
}

bool Geometry::is_polygon_convex(const Vector<Vector2> &p_polygon) {
	const int n = p_polygon.size();
	const Vector2 *p = p_polygon.ptr();
	// The edges in order, repeated points dropped.
	Vector<Vector2> edge_list;
	FAIL_IF_V(edge_list.resize(n) != OK, false);
	Vector2 *edges = edge_list.ptrw();
	int count = 0;
	for (int i = 0; i < n; i++) {
		const Vector2 edge = p[i + 1 == n ? 0 : i + 1] - p[i];
		if (edge != Vector2()) {
			edges[count++] = edge;
		}
	}
	if (count < 3) {
		return true;
	}
	// What rounding the coordinates can make of a product or a difference:
	// a fine outline (thousands of points round a circle) turns less at
	// each corner than its stored points are exact, so turns and signs that
	// small count as none.
	real_t scale = 0;
	for (int i = 0; i < n; i++) {
		scale = MAX(scale, MAX(Math::abs(p[i].x), Math::abs(p[i].y)));
	}
	const real_t noise = scale * 8 * std::numeric_limits<real_t>::epsilon();
	// Every corner turns the same way (a straight one either way, but not
	// back on itself), and the edge directions go round once: their x and
	// y each change sign at most twice. An outline that turns one way but
	// goes round twice (a star drawn in one stroke) flips them more often.
	int turn = 0;
	int x_flips = 0;
	int y_flips = 0;
	real_t last_x = 0;
	real_t last_y = 0;
	for (int i = 0; i <= count; i++) {
		const Vector2 &a = edges[i == 0 ? count - 1 : i - 1];
		const Vector2 &b = edges[i == count ? 0 : i];
		if (i < count) {
			const real_t cross = a.cross(b);
			if (Math::abs(cross) <= noise * (a.length() + b.length()) + CMP_EPSILON * a.length() * b.length()) {
				if (a.dot(b) < 0) {
					return false;
				}
			} else {
				const int side = cross > 0 ? 1 : -1;
				if (turn != 0 && side != turn) {
					return false;
				}
				turn = side;
			}
		}
		// Sign changes along the cycle: the first edge is met again at the
		// end to close it.
		if (Math::abs(b.x) > noise) {
			x_flips += (last_x != 0 && (last_x > 0) != (b.x > 0)) ? 1 : 0;
			last_x = b.x;
		}
		if (Math::abs(b.y) > noise) {
			y_flips += (last_y != 0 && (last_y > 0) != (b.y > 0)) ? 1 : 0;
			last_y = b.y;
		}
	}
	return x_flips <= 2 && y_flips <= 2;
}

Vector<Vector2> Geometry::convex_hull_2d(Vector<Vector2> P) {
	int n = P.size(), k = 0;
	Vector<Vector2> H;
	FAIL_IF_V(H.resize(2 * n) != OK, Vector<Vector2>());
	P.sort();
	const Vector2 *p = P.ptr();
	Vector2 *h = H.ptrw();

	auto cross = [](const Vector2 &O, const Vector2 &A, const Vector2 &B) {
		return (A.x - O.x) * (B.y - O.y) - (A.y - O.y) * (B.x - O.x);
	};

	// Lower hull.
	for (int i = 0; i < n; ++i) {
		while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) {
			k--;
		}
		h[k++] = p[i];
	}
	// Upper hull.
	for (int i = n - 2, t = k + 1; i >= 0; i--) {
		while (k >= t && cross(h[k - 2], h[k - 1], p[i]) <= 0) {
			k--;
		}
		h[k++] = p[i];
	}
	H.resize_shrink(k);
	return H;
}

Vector<Vector<Vector2>> Geometry::decompose_polygon_in_convex(Vector<Vector2> p_polygon) {
	Vector<Vector<Vector2>> decomp;
	if (p_polygon.size() > MAX_DECOMPOSE_POINTS) {
		REPORT_ERROR("An outline of " + itos(p_polygon.size()) + " points is not decomposed into convex pieces: more than " + itos(MAX_DECOMPOSE_POINTS) + ".");
		return decomp;
	}
	List<TriangulatorPoly> in_poly, out_poly;

	TriangulatorPoly inp;
	inp.Init(p_polygon.size());
	for (int i = 0; i < p_polygon.size(); i++) {
		inp[i] = p_polygon[i];
	}
	inp.SetOrientation(TRIANGULATOR_CCW);
	in_poly.push_back(inp);
	if (TriangulatorPartition::ConvexPartition_HM(&in_poly, &out_poly) == 0) {
		REPORT_ERROR("Convex decomposing failed!");
		return decomp;
	}

	FAIL_IF_V(decomp.resize(out_poly.size()) != OK, Vector<Vector<Vector2>>());
	int idx = 0;
	for (List<TriangulatorPoly>::Element *I = out_poly.front(); I; I = I->next()) {
		decomp.write_proxy[idx++] = I->get().get_points();
	}
	return decomp;
}

int Geometry::get_uv84_normal_bit(const Vector3 &p_vector) {
	// A NaN latitude or longitude would become an undefined int.
	if (Math::is_nan(p_vector.x) || Math::is_nan(p_vector.y) || Math::is_nan(p_vector.z)) {
		REPORT_ERROR("A normal that is no number has no UV84 bit; 24 (up) is given.");
		return 24;
	}
	// Clamped: a normal a little longer than 1 must not make acos fail.
	double y = CLAMP((double)p_vector.y, -1.0, 1.0);
	int lat = int(Math::floor(Math::acos(y) * 4.0 / Math_PI + 0.5));
	if (lat == 0) {
		return 24;
	} else if (lat == 4) {
		return 25;
	}
	int lon = int(Math::floor((Math_PI + Math::atan2(p_vector.x, p_vector.z)) * 8.0 / (Math_PI * 2.0) + 0.5)) % 8;
	return lon + (lat - 1) * 8;
}
