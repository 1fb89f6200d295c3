#include "servers/physics/collision_solver_sat.h"

#include "core/math/geometry.h"
#include "servers/physics/shape_sw.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The most support points a shape is asked for: a box face has 4, a hull
// face more, and 16 bounds the stack arrays of one pair test.
static const int MAX_SUPPORTS = 16;
// The face clipper's buffers: a polygon of 16 points clipped by 16 planes
// stays well within 32 unless the input is degenerate.
static const int max_clip = 32;
// A point this close to a side plane of the face it is clipped by, as a
// share of that side's length, lies on the plane. Without it two faces
// whose edges lie along each other (a box resting square on another) cut
// each such edge at whatever place rounding gives, and contacts wander
// along the edge from one step to the next.
static const real_t CLIP_TOLERANCE = 0.0001;
// A resting face is held by four points; the clipped face of two boxes
// turned a little against each other has up to eight.
static const int MAX_FACE_CONTACTS = 4;
// Below this every component of an axis counts as zero.
static const real_t AXIS_EPSILON = 0.00001;
// Edges whose cross product's squared length is below this are parallel,
static const real_t PARALLEL_EPSILON = 0.00001;
// unless their angle's squared sine is above this (about 1.8 degrees): short
// edges have a small cross product at any angle.
static const real_t PARALLEL_SINE_SQUARED = 0.001;
// The starting depth: deeper than any overlap of real shapes.
static const real_t START_DEPTH = 1e15;

namespace {

struct _CollectorCallback {
	CollisionSolverSW::CallbackResult callback;
	void *userdata;
	bool swap;
	bool collided;
	Vector3 normal;
	Vector3 *prev_axis;

	_FORCE_INLINE_ void call(const Vector3 &p_point_A, const Vector3 &p_point_B) {
		if (swap) {
			callback(p_point_B, p_point_A, userdata);
		} else {
			callback(p_point_A, p_point_B, userdata);
		}
	}
};

typedef void (*GenerateContactsFunc)(const Vector3 *, int, const Vector3 *, int, _CollectorCallback *);

Vector3 _closest_on_line(const Vector3 &p_point, const Vector3 &p_0, const Vector3 &p_1) {
	const Vector3 s[2] = { p_0, p_1 };
	return Geometry::get_closest_point_to_segment_uncapped(p_point, s);
}

// The plane through a support face's first three corners, as Plane(a, b, c)
// winds it, worked out in double precision: the edges of a long thin face
// are nearly parallel, and their cross product in single precision turns
// the plane enough to miss the far corners by a hundredth or more.
Plane _support_face_plane(const Vector3 *p_points) {
	const double ux = double(p_points[0].x) - p_points[2].x;
	const double uy = double(p_points[0].y) - p_points[2].y;
	const double uz = double(p_points[0].z) - p_points[2].z;
	const double vx = double(p_points[0].x) - p_points[1].x;
	const double vy = double(p_points[0].y) - p_points[1].y;
	const double vz = double(p_points[0].z) - p_points[1].z;
	double nx = uy * vz - uz * vy;
	double ny = uz * vx - ux * vz;
	double nz = ux * vy - uy * vx;
	const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
	if (!(length > 0)) {
		return Plane(p_points[0], p_points[1], p_points[2]);
	}
	nx /= length;
	ny /= length;
	nz /= length;
	const double d = nx * p_points[0].x + ny * p_points[0].y + nz * p_points[0].z;
	return Plane(Vector3(nx, ny, nz), d);
}

void _generate_contacts_point_point(const Vector3 *p_points_A, int p_point_count_A, const Vector3 *p_points_B, int p_point_count_B, _CollectorCallback *p_callback) {
	p_callback->call(p_points_A[0], p_points_B[0]);
}

void _generate_contacts_point_edge(const Vector3 *p_points_A, int p_point_count_A, const Vector3 *p_points_B, int p_point_count_B, _CollectorCallback *p_callback) {
	p_callback->call(p_points_A[0], _closest_on_line(p_points_A[0], p_points_B[0], p_points_B[1]));
}

void _generate_contacts_point_face(const Vector3 *p_points_A, int p_point_count_A, const Vector3 *p_points_B, int p_point_count_B, _CollectorCallback *p_callback) {
	const Plane plane = _support_face_plane(p_points_B);
	p_callback->call(p_points_A[0], plane.project(p_points_A[0]));
}

void _generate_contacts_edge_edge(const Vector3 *p_points_A, int p_point_count_A, const Vector3 *p_points_B, int p_point_count_B, _CollectorCallback *p_callback) {
	const Vector3 rel_A = p_points_A[1] - p_points_A[0];
	const Vector3 rel_B = p_points_B[1] - p_points_B[0];
	const Vector3 c = rel_A.cross(rel_B).cross(rel_B);

	// den is minus the squared length of the edges' cross product, their
	// squared lengths times the squared sine of their angle: the fixed bound
	// alone took short edges at any angle for parallel.
	const real_t den = c.dot(rel_A);
	const real_t lengths = rel_A.length_squared() * rel_B.length_squared();
	if ((Math::abs(den) < PARALLEL_EPSILON && Math::abs(den) < PARALLEL_SINE_SQUARED * lengths) || den == 0) {
		// Parallel: two contacts bounding the edges' common stretch.
		const Vector3 axis = rel_A.normalized();
		const Vector3 base_A = p_points_A[0] - axis * axis.dot(p_points_A[0]);
		const Vector3 base_B = p_points_B[0] - axis * axis.dot(p_points_B[0]);
		real_t dvec[4] = { axis.dot(p_points_A[0]), axis.dot(p_points_A[1]), axis.dot(p_points_B[0]), axis.dot(p_points_B[1]) };
		// Four values: an insertion sort, no allocation.
		for (int i = 1; i < 4; i++) {
			const real_t v = dvec[i];
			int j = i - 1;
			while (j >= 0 && dvec[j] > v) {
				dvec[j + 1] = dvec[j];
				j--;
			}
			dvec[j + 1] = v;
		}
		for (int i = 1; i < 3; i++) {
			p_callback->call(base_A + axis * dvec[i], base_B + axis * dvec[i]);
		}
		return;
	}

	real_t d = (c.dot(p_points_B[0]) - p_points_A[0].dot(c)) / den;
	if (d > 1.0) {
		d = 1.0;
	}
	if (d < 0.0) {
		d = 0.0;
	}
	const Vector3 closest_A = p_points_A[0] + rel_A * d;
	p_callback->call(closest_A, _closest_on_line(closest_A, p_points_B[0], p_points_B[1]));
}

Vector3 _face_contact_centre(const Vector3 *p_points, int p_count) {
	Vector3 sum;
	for (int i = 0; i < p_count; i++) {
		sum += p_points[i];
	}
	return sum / real_t(p_count);
}

// The first of the points farthest from p_from.
int _face_contact_farthest(const Vector3 *p_points, int p_count, const Vector3 &p_from) {
	int farthest = 0;
	real_t distance = -1;
	for (int i = 0; i < p_count; i++) {
		const real_t d = p_points[i].distance_squared_to(p_from);
		if (d > distance) {
			distance = d;
			farthest = i;
		}
	}
	return farthest;
}

void _generate_contacts_face_face(const Vector3 *p_points_A, int p_point_count_A, const Vector3 *p_points_B, int p_point_count_B, _CollectorCallback *p_callback) {
	Vector3 clipbuf_A[max_clip];
	Vector3 clipbuf_B[max_clip];
	Vector3 *clipbuf_src = clipbuf_A;
	Vector3 *clipbuf_dst = clipbuf_B;
	int clipbuf_len = p_point_count_A;

	for (int i = 0; i < p_point_count_A; i++) {
		clipbuf_src[i] = p_points_A[i];
	}

	const Plane plane_B = _support_face_plane(p_points_B);

	// Wrapping indices by comparison, not by division: a pair's contact
	// generation runs this loop every step.
	for (int i = 0; i < p_point_count_B; i++) {
		const Vector3 &edge0_B = p_points_B[i];
		const Vector3 &edge1_B = p_points_B[i + 1 == p_point_count_B ? 0 : i + 1];
		const Vector3 side = (edge0_B - edge1_B).cross(plane_B.normal);
		const Vector3 clip_normal = side.normalized();
		const Plane clip(clip_normal, clip_normal.dot(edge0_B));
		const real_t tolerance = side.length() * CLIP_TOLERANCE;

		int dst_idx = 0;
		bool edge = clipbuf_len == 2;
		// Each point's distance is worked out once: it is the end of one
		// segment and the start of the next.
		real_t d1 = clipbuf_len > 0 ? clip.normal.dot(clipbuf_src[0]) - clip.d : 0;
		const real_t first_d = d1;
		for (int j = 0; j < clipbuf_len; j++) {
			const int next = j + 1 == clipbuf_len ? 0 : j + 1;
			const Vector3 &p0 = clipbuf_src[j];
			const Vector3 &p1 = clipbuf_src[next];
			const real_t d0 = d1;
			d1 = next == 0 ? first_d : clip.normal.dot(p1) - clip.d;

			if (d0 <= tolerance) {
				FAIL_IF(dst_idx >= max_clip);
				clipbuf_dst[dst_idx++] = p0;
			}
			// A crossing only between points clearly on either side: one
			// within the tolerance is kept itself.
			if (((d0 < -tolerance && d1 > tolerance) || (d0 > tolerance && d1 < -tolerance)) && !(edge && j)) {
				FAIL_IF(dst_idx >= max_clip);
				// The crossing from the two distances already worked out:
				// of opposite signs, their difference is never 0 and the
				// share stays within the segment. The segment's length
				// along the normal, worked out again, can round to 0 for a
				// segment lying in the plane.
				clipbuf_dst[dst_idx++] = p0 + (p1 - p0) * (d0 / (d0 - d1));
			}
		}

		SWAP(clipbuf_src, clipbuf_dst);
		clipbuf_len = dst_idx;
	}

	Vector3 *points = clipbuf_dst;
	Vector3 projected[max_clip];
	int count = 0;
	for (int i = 0; i < clipbuf_len; i++) {
		const Vector3 &point = clipbuf_src[i];
		const Vector3 on_B = plane_B.project(point);
		// A point on or beyond B's plane along the normal is no contact.
		if (p_callback->normal.dot(point) >= p_callback->normal.dot(on_B)) {
			continue;
		}
		points[count] = point;
		projected[count] = on_B;
		count++;
	}

	if (count <= MAX_FACE_CONTACTS) {
		for (int i = 0; i < count; i++) {
			p_callback->call(points[i], projected[i]);
		}
		return;
	}

	// More points than a pair keeps: the four that span the most of the
	// face, so that the same corners are reported step after step and keep
	// their impulses (the pair would otherwise trade a held corner for each
	// newcomer, losing its impulse).
	int chosen[MAX_FACE_CONTACTS];
	chosen[0] = _face_contact_farthest(points, count, _face_contact_centre(points, count));
	chosen[1] = _face_contact_farthest(points, count, points[chosen[0]]);
	const Vector3 normal = plane_B.normal;
	const Vector3 base = points[chosen[0]];
	const Vector3 along = points[chosen[1]] - base;
	real_t most = 0, least = 0;
	int most_at = -1, least_at = -1;
	for (int i = 0; i < count; i++) {
		const real_t area = (points[i] - base).cross(along).dot(normal);
		if (area > most) {
			most = area;
			most_at = i;
		}
		if (area < least) {
			least = area;
			least_at = i;
		}
	}
	int chosen_count = 2;
	if (most_at >= 0) {
		chosen[chosen_count++] = most_at;
	}
	if (least_at >= 0) {
		chosen[chosen_count++] = least_at;
	}
	// In the clipped polygon's order, as the pair would have seen them.
	for (int i = 0; i < count; i++) {
		for (int c = 0; c < chosen_count; c++) {
			if (chosen[c] == i) {
				p_callback->call(points[i], projected[i]);
				break;
			}
		}
	}
}

void _generate_contacts_from_supports(const Vector3 *p_points_A, int p_point_count_A, const Vector3 *p_points_B, int p_point_count_B, _CollectorCallback *p_callback) {
	// A shape with no support feature (an empty hull, an unconfigured
	// shape) gives no contacts: the generator table has no row for it.
	if (p_point_count_A <= 0 || p_point_count_B <= 0) {
		return;
	}
	// A support edge of no length (a capsule of height 0 seen side on) is
	// a point: as an edge it has no direction to measure along, and its
	// contact went to an end of the other side's feature.
	if (p_point_count_A == 2 && p_points_A[0] == p_points_A[1]) {
		p_point_count_A = 1;
	}
	if (p_point_count_B == 2 && p_points_B[0] == p_points_B[1]) {
		p_point_count_B = 1;
	}
	if (p_point_count_A > p_point_count_B) {
		// The side with fewer points goes first.
		p_callback->swap = !p_callback->swap;
		p_callback->normal = -p_callback->normal;
		SWAP(p_point_count_A, p_point_count_B);
		SWAP(p_points_A, p_points_B);
	}

	static const GenerateContactsFunc generate_contacts_func_table[3][3] = {
		{ _generate_contacts_point_point, _generate_contacts_point_edge, _generate_contacts_point_face },
		{ nullptr, _generate_contacts_edge_edge, _generate_contacts_face_face },
		{ nullptr, nullptr, _generate_contacts_face_face },
	};

	const int pointcount_A = MIN(p_point_count_A, 3) - 1;
	const int pointcount_B = MIN(p_point_count_B, 3) - 1;
	generate_contacts_func_table[pointcount_A][pointcount_B](p_points_A, p_point_count_A, p_points_B, p_point_count_B, p_callback);
}

// The local direction of the box face (of a box placed by p_basis) whose
// outward normal lies nearest to the world direction p_direction: a unit
// axis of the box, signed.
Vector3 _box_face_direction(const Basis &p_basis, const Vector3 &p_direction) {
	const Vector3 local = p_basis.xform_inv(p_direction);
	int axis = 0;
	for (int i = 1; i < 3; i++) {
		if (Math::abs(local[i]) > Math::abs(local[axis])) {
			axis = i;
		}
	}
	Vector3 face;
	face[axis] = local[axis] < 0 ? -1 : 1;
	return face;
}

// How nearly p_direction lies along a face normal of a box placed by
// p_basis: the cosine of the angle to the nearest one.
real_t _box_face_alignment(const Basis &p_basis, const Vector3 &p_direction) {
	const Vector3 local = p_basis.xform_inv(p_direction).normalized();
	return MAX(Math::abs(local.x), MAX(Math::abs(local.y), Math::abs(local.z)));
}

template <class ShapeA, class ShapeB, bool withMargin = false>
class SeparatorAxisTest {
public:
	static const bool WITH_MARGIN = withMargin;

private:
	const ShapeA *shape_A;
	const ShapeB *shape_B;
	const Transform *transform_A;
	const Transform *transform_B;
	real_t best_depth;
	Vector3 best_axis;
	_CollectorCallback *callback;
	real_t margin_A;
	real_t margin_B;

public:
	// The caller's axis is normalised first: the margins are lengths, so a
	// longer axis would scale the projections but not the margins and find
	// a separation that is not there. One that is not finite is skipped.
	_FORCE_INLINE_ bool test_previous_axis() {
		if (callback && callback->prev_axis && *callback->prev_axis != Vector3()) {
			const Vector3 &prev = *callback->prev_axis;
			if (Math::abs(prev.x) < AXIS_EPSILON && Math::abs(prev.y) < AXIS_EPSILON && Math::abs(prev.z) < AXIS_EPSILON) {
				return test_axis(prev); // Tested as the vertical.
			}
			const real_t length = prev.length();
			if (!std::isfinite(length)) {
				return true;
			}
			return test_axis(prev / length);
		}
		return true;
	}

	_FORCE_INLINE_ bool test_axis(const Vector3 &p_axis) {
		Vector3 axis = p_axis;
		if (Math::abs(axis.x) < AXIS_EPSILON && Math::abs(axis.y) < AXIS_EPSILON && Math::abs(axis.z) < AXIS_EPSILON) {
			// A degenerate candidate: test the vertical in its place.
			axis = Vector3(0.0, 1.0, 0.0);
		}

		real_t min_A, max_A, min_B, max_B;
		shape_A->project_range(axis, *transform_A, min_A, max_A);
		shape_B->project_range(axis, *transform_B, min_B, max_B);

		if (withMargin) {
			// Only the sum of the margins parts the shapes, and it all goes
			// on A's range: a concave pair given the other way round keeps
			// the caller's margins, which then swap between the shapes, and
			// widening each range by its own would round differently.
			const real_t margin = margin_A + margin_B;
			min_A -= margin;
			max_A += margin;
		}

		min_B -= (max_A - min_A) * 0.5f;
		max_B += (max_A - min_A) * 0.5f;

		const real_t dmin = min_B - (min_A + max_A) * 0.5f;
		const real_t dmax = max_B - (min_A + max_A) * 0.5f;
		return take_axis(axis, dmin, dmax);
	}

	// An axis whose overlap the caller worked out: dmin and dmax are the
	// ends of B's range, widened by A's, less A's centre. False when it
	// separates the shapes.
	_FORCE_INLINE_ bool take_axis(const Vector3 &p_axis, real_t p_dmin, real_t p_dmax) {
		if (p_dmin > 0.0f || p_dmax < 0.0f) {
			return false; // a separating axis
		}

		// Orient the candidate from B towards A.
		const real_t min_abs = Math::abs(p_dmin);
		real_t depth;
		Vector3 axis = p_axis;
		if (p_dmax < min_abs) {
			depth = p_dmax;
		} else {
			depth = min_abs;
			axis = -axis;
		}

		if (depth < best_depth) {
			best_depth = depth;
			best_axis = axis;
		}
		return true;
	}

	const Vector3 &get_best_axis() const { return best_axis; }

	// Two boxes meeting on a face of one (the reference: the box with a face
	// across the best axis): the face of the other box that faces it most
	// is clipped by it, whatever its tilt. The supports of generate_contacts
	// take a face only within about a degree of the axis and otherwise a
	// corner, so a box resting a little askew on another touched it at one
	// corner a step, and its other corners sank in unheld.
	void generate_box_face_contacts(bool p_reference_A) {
		Vector3 face_A[MAX_SUPPORTS];
		Vector3 face_B[MAX_SUPPORTS];
		int count_A = 0;
		int count_B = 0;
		shape_A->get_supports(_box_face_direction(transform_A->basis, -best_axis), MAX_SUPPORTS, face_A, count_A);
		shape_B->get_supports(_box_face_direction(transform_B->basis, best_axis), MAX_SUPPORTS, face_B, count_B);
		for (int i = 0; i < count_A; i++) {
			face_A[i] = transform_A->xform(face_A[i]);
		}
		for (int i = 0; i < count_B; i++) {
			face_B[i] = transform_B->xform(face_B[i]);
		}
		callback->normal = best_axis;
		if (callback->prev_axis) {
			*callback->prev_axis = best_axis;
		}
		if (count_A > 0 && count_B > 0) {
			// The clipper clips its first face by its second's sides.
			if (p_reference_A) {
				callback->swap = !callback->swap;
				callback->normal = -callback->normal;
				_generate_contacts_face_face(face_B, count_B, face_A, count_A, callback);
			} else {
				_generate_contacts_face_face(face_A, count_A, face_B, count_B, callback);
			}
		}
		callback->collided = true;
	}

	_FORCE_INLINE_ void generate_contacts() {
		if (best_axis == Vector3()) {
			return; // no axis was tested
		}

		if (!callback->callback) {
			// Only whether they touch.
			callback->collided = true;
			if (callback->prev_axis) {
				*callback->prev_axis = best_axis;
			}
			return;
		}

		Vector3 supports_A[MAX_SUPPORTS];
		int support_count_A = 0;
		shape_A->get_supports(transform_A->basis.xform_inv(-best_axis).normalized(), MAX_SUPPORTS, supports_A, support_count_A);
		for (int i = 0; i < support_count_A; i++) {
			supports_A[i] = transform_A->xform(supports_A[i]);
		}
		if (withMargin) {
			for (int i = 0; i < support_count_A; i++) {
				supports_A[i] += -best_axis * margin_A;
			}
		}

		Vector3 supports_B[MAX_SUPPORTS];
		int support_count_B = 0;
		shape_B->get_supports(transform_B->basis.xform_inv(best_axis).normalized(), MAX_SUPPORTS, supports_B, support_count_B);
		for (int i = 0; i < support_count_B; i++) {
			supports_B[i] = transform_B->xform(supports_B[i]);
		}
		if (withMargin) {
			for (int i = 0; i < support_count_B; i++) {
				supports_B[i] += best_axis * margin_B;
			}
		}

		callback->normal = best_axis;
		if (callback->prev_axis) {
			*callback->prev_axis = best_axis;
		}
		_generate_contacts_from_supports(supports_A, support_count_A, supports_B, support_count_B, callback);

		callback->collided = true;
	}

	_FORCE_INLINE_ SeparatorAxisTest(const ShapeA *p_shape_A, const Transform &p_transform_A, const ShapeB *p_shape_B, const Transform &p_transform_B, _CollectorCallback *p_callback, real_t p_margin_A = 0, real_t p_margin_B = 0) {
		best_depth = START_DEPTH;
		shape_A = p_shape_A;
		shape_B = p_shape_B;
		transform_A = &p_transform_A;
		transform_B = &p_transform_B;
		callback = p_callback;
		margin_A = p_margin_A;
		margin_B = p_margin_B;
	}
};

typedef void (*SatPairFunc)(const ShapeSW *, const Transform &, const ShapeSW *, const Transform &, _CollectorCallback *p_callback, real_t, real_t);

// The corner of a box (half extents p_half, placed by p_transform) facing
// the world point p_point.
Vector3 _facing_corner(const Vector3 &p_half, const Transform &p_transform, const Vector3 &p_point) {
	const Vector3 local = p_transform.basis.xform_inv(p_point - p_transform.origin);
	const Vector3 corner(
	    (local.x < 0) ? -p_half.x : p_half.x,
	    (local.y < 0) ? -p_half.y : p_half.y,
	    (local.z < 0) ? -p_half.z : p_half.z);
	return p_transform.xform(corner);
}

// Sphere pairs.

template <bool withMargin>
void _collision_sphere_sphere(const ShapeSW *p_a, const Transform &p_transform_a, const ShapeSW *p_b, const Transform &p_transform_b, _CollectorCallback *p_collector, real_t p_margin_a, real_t p_margin_b) {
	const SphereShapeSW *sphere_A = static_cast<const SphereShapeSW *>(p_a);
	const SphereShapeSW *sphere_B = static_cast<const SphereShapeSW *>(p_b);
	SeparatorAxisTest<SphereShapeSW, SphereShapeSW, withMargin> separator(sphere_A, p_transform_a, sphere_B, p_transform_b, p_collector, p_margin_a, p_margin_b);

	if (!separator.test_previous_axis()) {
		return;
	}
	if (!separator.test_axis((p_transform_a.origin - p_transform_b.origin).normalized())) {
		return;
	}
	separator.generate_contacts();
}

template <bool withMargin>
void _collision_sphere_box(const ShapeSW *p_a, const Transform &p_transform_a, const ShapeSW *p_b, const Transform &p_transform_b, _CollectorCallback *p_collector, real_t p_margin_a, real_t p_margin_b) {
	const SphereShapeSW *sphere_A = static_cast<const SphereShapeSW *>(p_a);
	const BoxShapeSW *box_B = static_cast<const BoxShapeSW *>(p_b);
	SeparatorAxisTest<SphereShapeSW, BoxShapeSW, withMargin> separator(sphere_A, p_transform_a, box_B, p_transform_b, p_collector, p_margin_a, p_margin_b);

	if (!separator.test_previous_axis()) {
		return;
	}

	for (int i = 0; i < 3; i++) {
		if (!separator.test_axis(p_transform_b.basis.get_axis(i).normalized())) {
			return;
		}
	}

	// The box corner on the sphere's side, then its edges.
	const Vector3 cnormal = p_transform_a.origin - p_transform_b.origin;
	const Vector3 half = box_B->get_half_extents();
	const Vector3 local_corner(
	    (cnormal.dot(p_transform_b.basis.get_axis(0)) < 0) ? -half.x : half.x,
	    (cnormal.dot(p_transform_b.basis.get_axis(1)) < 0) ? -half.y : half.y,
	    (cnormal.dot(p_transform_b.basis.get_axis(2)) < 0) ? -half.z : half.z);
	const Vector3 box_point = p_transform_b.xform(local_corner);
	const Vector3 axis = (p_transform_a.origin - box_point).normalized();
	if (!separator.test_axis(axis)) {
		return;
	}

	for (int i = 0; i < 3; i++) {
		const Vector3 col = p_transform_b.basis.get_axis(i);
		if (!separator.test_axis(axis.cross(col).cross(col).normalized())) {
			return;
		}
	}

	separator.generate_contacts();
}

template <bool withMargin>
void _collision_sphere_capsule(const ShapeSW *p_a, const Transform &p_transform_a, const ShapeSW *p_b, const Transform &p_transform_b, _CollectorCallback *p_collector, real_t p_margin_a, real_t p_margin_b) {
	const SphereShapeSW *sphere_A = static_cast<const SphereShapeSW *>(p_a);
	const CapsuleShapeSW *capsule_B = static_cast<const CapsuleShapeSW *>(p_b);
	SeparatorAxisTest<SphereShapeSW, CapsuleShapeSW, withMargin> separator(sphere_A, p_transform_a, capsule_B, p_transform_b, p_collector, p_margin_a, p_margin_b);

	if (!separator.test_previous_axis()) {
		return;
	}

	const Vector3 capsule_axis = p_transform_b.basis.get_axis(2) * (capsule_B->get_height() * 0.5);
	const Vector3 capsule_ball_1 = p_transform_b.origin + capsule_axis;
	if (!separator.test_axis((capsule_ball_1 - p_transform_a.origin).normalized())) {
		return;
	}
	const Vector3 capsule_ball_2 = p_transform_b.origin - capsule_axis;
	if (!separator.test_axis((capsule_ball_2 - p_transform_a.origin).normalized())) {
		return;
	}
	if (!separator.test_axis((p_transform_a.origin - p_transform_b.origin).cross(capsule_axis).cross(capsule_axis).normalized())) {
		return;
	}

	separator.generate_contacts();
}

template <bool withMargin>
void _collision_sphere_convex_polygon(const ShapeSW *p_a, const Transform &p_transform_a, const ShapeSW *p_b, const Transform &p_transform_b, _CollectorCallback *p_collector, real_t p_margin_a, real_t p_margin_b) {
	const SphereShapeSW *sphere_A = static_cast<const SphereShapeSW *>(p_a);
	const ConvexPolygonShapeSW *convex_polygon_B = static_cast<const ConvexPolygonShapeSW *>(p_b);
	SeparatorAxisTest<SphereShapeSW, ConvexPolygonShapeSW, withMargin> separator(sphere_A, p_transform_a, convex_polygon_B, p_transform_b, p_collector, p_margin_a, p_margin_b);

	if (!separator.test_previous_axis()) {
		return;
	}

	const Geometry::MeshData &mesh = convex_polygon_B->get_mesh();
	const Geometry::MeshData::Face *faces = mesh.faces.ptr();
	const int face_count = mesh.faces.size();
	const Geometry::MeshData::Edge *edges = mesh.edges.ptr();
	const int edge_count = mesh.edges.size();
	const Vector3 *vertices = mesh.vertices.ptr();
	const int vertex_count = mesh.vertices.size();

	for (int i = 0; i < face_count; i++) {
		if (!separator.test_axis(p_transform_b.xform(faces[i].plane).normal)) {
			return;
		}
	}

	for (int i = 0; i < edge_count; i++) {
		const Vector3 v1 = p_transform_b.xform(vertices[edges[i].a]);
		const Vector3 v2 = p_transform_b.xform(vertices[edges[i].b]);
		const Vector3 v3 = p_transform_a.origin;
		const Vector3 n1 = v2 - v1;
		const Vector3 n2 = v2 - v3;
		if (!separator.test_axis(n2.cross(n1).cross(n1).normalized())) {
			return;
		}
	}

	for (int i = 0; i < vertex_count; i++) {
		const Vector3 v1 = p_transform_b.xform(vertices[i]);
		const Vector3 v2 = p_transform_a.origin;
		if (!separator.test_axis((v2 - v1).normalized())) {
			return;
		}
	}

	separator.generate_contacts();
}

template <bool withMargin>
void _collision_sphere_face(const ShapeSW *p_a, const Transform &p_transform_a, const ShapeSW *p_b, const Transform &p_transform_b, _CollectorCallback *p_collector, real_t p_margin_a, real_t p_margin_b) {
	const SphereShapeSW *sphere_A = static_cast<const SphereShapeSW *>(p_a);
	const FaceShapeSW *face_B = static_cast<const FaceShapeSW *>(p_b);
	SeparatorAxisTest<SphereShapeSW, FaceShapeSW, withMargin> separator(sphere_A, p_transform_a, face_B, p_transform_b, p_collector, p_margin_a, p_margin_b);

	const Vector3 vertex[3] = {
		p_transform_b.xform(face_B->vertex[0]),
		p_transform_b.xform(face_B->vertex[1]),
		p_transform_b.xform(face_B->vertex[2]),
	};

	if (!separator.test_axis((vertex[0] - vertex[2]).cross(vertex[0] - vertex[1]).normalized())) {
		return;
	}

	for (int i = 0; i < 3; i++) {
		const Vector3 n1 = vertex[i] - p_transform_a.origin;
		if (!separator.test_axis(n1.normalized())) {
			return;
		}
		const Vector3 n2 = vertex[(i + 1) % 3] - vertex[i];
		if (!separator.test_axis(n1.cross(n2).cross(n2).normalized())) {
			return;
		}
	}

	separator.generate_contacts();
}

// Box pairs.

#if defined(__SSE2__)
// The box pair's fifteen candidate axes (three faces of each box, nine edge
// crosses less the parallel ones) worked out four at a time, one axis a
// lane, then taken in their order: every lane does the scalar test's
// operations in the scalar test's order (normalising, the degenerate
// vertical, both projections, the widened range), so the axes, depths and
// the first separating axis are the same bits. A resting pile tests all
// fifteen for every touching pair every step.
struct _BoxBoxAxes {
	// The most candidates: 3 + 3 + 9, rounded up to whole lanes.
	static const int MAX_AXES = 16;
	alignas(16) real_t x[MAX_AXES];
	alignas(16) real_t y[MAX_AXES];
	alignas(16) real_t z[MAX_AXES];
	alignas(16) real_t dmin[MAX_AXES];
	alignas(16) real_t dmax[MAX_AXES];
	int count = 0;

	void add(const Vector3 &p_axis) {
		x[count] = p_axis.x;
		y[count] = p_axis.y;
		z[count] = p_axis.z;
		count++;
	}
};

static _FORCE_INLINE_ __m128 _sat_select(__m128 p_mask, __m128 p_if, __m128 p_else) {
	return _mm_or_ps(_mm_and_ps(p_mask, p_if), _mm_andnot_ps(p_mask, p_else));
}

// One box's range along four axes: as BoxShapeSW::project_range.
static _FORCE_INLINE_ void _sat_box_ranges(const Transform &p_transform, const Vector3 &p_half, __m128 p_x, __m128 p_y, __m128 p_z, __m128 &r_min, __m128 &r_max) {
	const Basis &b = p_transform.basis;
	const __m128 abs_mask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
	const __m128 lx = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(b[0][0]), p_x), _mm_mul_ps(_mm_set1_ps(b[1][0]), p_y)), _mm_mul_ps(_mm_set1_ps(b[2][0]), p_z));
	const __m128 ly = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(b[0][1]), p_x), _mm_mul_ps(_mm_set1_ps(b[1][1]), p_y)), _mm_mul_ps(_mm_set1_ps(b[2][1]), p_z));
	const __m128 lz = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(b[0][2]), p_x), _mm_mul_ps(_mm_set1_ps(b[1][2]), p_y)), _mm_mul_ps(_mm_set1_ps(b[2][2]), p_z));
	const __m128 length = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_and_ps(lx, abs_mask), _mm_set1_ps(p_half.x)), _mm_mul_ps(_mm_and_ps(ly, abs_mask), _mm_set1_ps(p_half.y))), _mm_mul_ps(_mm_and_ps(lz, abs_mask), _mm_set1_ps(p_half.z)));
	const Vector3 &o = p_transform.origin;
	const __m128 distance = _mm_add_ps(_mm_add_ps(_mm_mul_ps(p_x, _mm_set1_ps(o.x)), _mm_mul_ps(p_y, _mm_set1_ps(o.y))), _mm_mul_ps(p_z, _mm_set1_ps(o.z)));
	r_min = _mm_sub_ps(distance, length);
	r_max = _mm_add_ps(distance, length);
}

// Normalises the axes (the zero axis stays zero, as Vector3::normalize
// leaves it), puts the vertical in place of a degenerate one (as the test
// does) and works out each axis's overlap.
static void _sat_box_box_overlaps(_BoxBoxAxes &r_axes, const Transform &p_transform_a, const Vector3 &p_half_a, const Transform &p_transform_b, const Vector3 &p_half_b) {
	const __m128 zero = _mm_setzero_ps();
	const __m128 half = _mm_set1_ps(0.5f);
	const __m128 abs_mask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
	const __m128 epsilon = _mm_set1_ps(AXIS_EPSILON);
	for (int i = r_axes.count; i < _BoxBoxAxes::MAX_AXES; i++) {
		r_axes.x[i] = 0;
		r_axes.y[i] = 0;
		r_axes.z[i] = 0;
	}
	for (int i = 0; i < r_axes.count; i += 4) {
		__m128 x = _mm_load_ps(r_axes.x + i);
		__m128 y = _mm_load_ps(r_axes.y + i);
		__m128 z = _mm_load_ps(r_axes.z + i);
		const __m128 l = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)));
		const __m128 is_zero = _mm_cmpeq_ps(l, zero);
		x = _mm_andnot_ps(is_zero, _mm_div_ps(x, l));
		y = _mm_andnot_ps(is_zero, _mm_div_ps(y, l));
		z = _mm_andnot_ps(is_zero, _mm_div_ps(z, l));
		const __m128 degenerate = _mm_and_ps(_mm_and_ps(_mm_cmplt_ps(_mm_and_ps(x, abs_mask), epsilon), _mm_cmplt_ps(_mm_and_ps(y, abs_mask), epsilon)), _mm_cmplt_ps(_mm_and_ps(z, abs_mask), epsilon));
		x = _mm_andnot_ps(degenerate, x);
		y = _sat_select(degenerate, _mm_set1_ps(1.0f), y);
		z = _mm_andnot_ps(degenerate, z);

		__m128 min_a, max_a, min_b, max_b;
		_sat_box_ranges(p_transform_a, p_half_a, x, y, z, min_a, max_a);
		_sat_box_ranges(p_transform_b, p_half_b, x, y, z, min_b, max_b);
		const __m128 widen = _mm_mul_ps(_mm_sub_ps(max_a, min_a), half);
		min_b = _mm_sub_ps(min_b, widen);
		max_b = _mm_add_ps(max_b, widen);
		const __m128 centre = _mm_mul_ps(_mm_add_ps(min_a, max_a), half);
		_mm_store_ps(r_axes.x + i, x);
		_mm_store_ps(r_axes.y + i, y);
		_mm_store_ps(r_axes.z + i, z);
		_mm_store_ps(r_axes.dmin + i, _mm_sub_ps(min_b, centre));
		_mm_store_ps(r_axes.dmax + i, _mm_sub_ps(max_b, centre));
	}
}
#endif

bool sat_box_box_wide = true;

// A best axis this near a face normal of a box makes that face the
// reference of a face contact (about 2.6 degrees): the previous step's axis,
// tried first, lags a turning box by its turn in a step.
static const real_t BOX_FACE_AXIS_ALIGNMENT = 0.999;

template <class Separator>
void _box_box_contacts(Separator &r_separator, const Transform &p_transform_a, const Transform &p_transform_b, _CollectorCallback *p_collector) {
	const Vector3 &axis = r_separator.get_best_axis();
	if (axis == Vector3() || !p_collector->callback || Separator::WITH_MARGIN) {
		r_separator.generate_contacts();
		return;
	}
	const real_t alignment_A = _box_face_alignment(p_transform_a.basis, axis);
	const real_t alignment_B = _box_face_alignment(p_transform_b.basis, axis);
	if (MAX(alignment_A, alignment_B) < BOX_FACE_AXIS_ALIGNMENT) {
		r_separator.generate_contacts(); // edge against edge
		return;
	}
	r_separator.generate_box_face_contacts(alignment_A > alignment_B);
}

template <bool withMargin>
void _collision_box_box(const ShapeSW *p_a, const Transform &p_transform_a, const ShapeSW *p_b, const Transform &p_transform_b, _CollectorCallback *p_collector, real_t p_margin_a, real_t p_margin_b) {
	const BoxShapeSW *box_A = static_cast<const BoxShapeSW *>(p_a);
	const BoxShapeSW *box_B = static_cast<const BoxShapeSW *>(p_b);
	SeparatorAxisTest<BoxShapeSW, BoxShapeSW, withMargin> separator(box_A, p_transform_a, box_B, p_transform_b, p_collector, p_margin_a, p_margin_b);

	if (!separator.test_previous_axis()) {
		return;
	}

#if defined(__SSE2__)
	if (!withMargin && sat_box_box_wide) {
		_BoxBoxAxes axes;
		for (int i = 0; i < 3; i++) {
			axes.add(p_transform_a.basis.get_axis(i));
		}
		for (int i = 0; i < 3; i++) {
			axes.add(p_transform_b.basis.get_axis(i));
		}
		for (int i = 0; i < 3; i++) {
			for (int j = 0; j < 3; j++) {
				const Vector3 axis = p_transform_a.basis.get_axis(i).cross(p_transform_b.basis.get_axis(j));
				if (axis.length_squared() < PARALLEL_EPSILON) {
					continue;
				}
				axes.add(axis);
			}
		}
		_sat_box_box_overlaps(axes, p_transform_a, box_A->get_half_extents(), p_transform_b, box_B->get_half_extents());
		for (int i = 0; i < axes.count; i++) {
			if (!separator.take_axis(Vector3(axes.x[i], axes.y[i], axes.z[i]), axes.dmin[i], axes.dmax[i])) {
				return;
			}
		}
		_box_box_contacts(separator, p_transform_a, p_transform_b, p_collector);
		return;
	}
#endif

	for (int i = 0; i < 3; i++) {
		if (!separator.test_axis(p_transform_a.basis.get_axis(i).normalized())) {
			return;
		}
	}
	for (int i = 0; i < 3; i++) {
		if (!separator.test_axis(p_transform_b.basis.get_axis(i).normalized())) {
			return;
		}
	}

	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			const Vector3 axis = p_transform_a.basis.get_axis(i).cross(p_transform_b.basis.get_axis(j));
			if (axis.length_squared() < PARALLEL_EPSILON) {
				continue;
			}
			if (!separator.test_axis(axis.normalized())) {
				return;
			}
		}
	}

	if (withMargin) {
		// The facing corners and the lines through them and each box edge.
		const Vector3 support_a = _facing_corner(box_A->get_half_extents(), p_transform_a, p_transform_b.origin);
		const Vector3 support_b = _facing_corner(box_B->get_half_extents(), p_transform_b, p_transform_a.origin);
		const Vector3 axis_ab = support_a - support_b;
		if (!separator.test_axis(axis_ab.normalized())) {
			return;
		}
		for (int i = 0; i < 3; i++) {
			const Vector3 axis_a = p_transform_a.basis.get_axis(i);
			if (!separator.test_axis(axis_ab.cross(axis_a).cross(axis_a).normalized())) {
				return;
			}
			const Vector3 axis_b = p_transform_b.basis.get_axis(i);
			if (!separator.test_axis(axis_ab.cross(axis_b).cross(axis_b).normalized())) {
				return;
			}
		}
	}

	_box_box_contacts(separator, p_transform_a, p_transform_b, p_collector);
}

template <bool withMargin>
void _collision_box_capsule(const ShapeSW *p_a, const Transform &p_transform_a, const ShapeSW *p_b, const Transform &p_transform_b, _CollectorCallback *p_collector, real_t p_margin_a, real_t p_margin_b) {
	const BoxShapeSW *box_A = static_cast<const BoxShapeSW *>(p_a);
	const CapsuleShapeSW *capsule_B = static_cast<const CapsuleShapeSW *>(p_b);
	SeparatorAxisTest<BoxShapeSW, CapsuleShapeSW, withMargin> separator(box_A, p_transform_a, capsule_B, p_transform_b, p_collector, p_margin_a, p_margin_b);

	if (!separator.test_previous_axis()) {
		return;
	}

	// The box's own columns as they are: with a scaled box the depths on
	// these axes are in units of the column's length.
	for (int i = 0; i < 3; i++) {
		if (!separator.test_axis(p_transform_a.basis.get_axis(i))) {
			return;
		}
	}

	const Vector3 cyl_axis = p_transform_b.basis.get_axis(2).normalized();
	for (int i = 0; i < 3; i++) {
		const Vector3 axis = p_transform_a.basis.get_axis(i).cross(cyl_axis);
		if (axis.length_squared() < PARALLEL_EPSILON) {
			continue;
		}
		if (!separator.test_axis(axis.normalized())) {
			return;
		}
	}

	// Box corners against the capsule's axis line.
	const Vector3 he = box_A->get_half_extents();
	for (int i = -1; i < 2; i += 2) {
		for (int j = -1; j < 2; j += 2) {
			for (int k = -1; k < 2; k += 2) {
				const Vector3 he2(he.x * i, he.y * j, he.z * k);
				Vector3 point = p_transform_a.origin;
				for (int l = 0; l < 3; l++) {
					point += p_transform_a.basis.get_axis(l) * he2[l];
				}
				const Vector3 u = point - p_transform_b.origin;
				if (!separator.test_axis((u - cyl_axis * cyl_axis.dot(u)).normalized())) {
					return;
				}
			}
		}
	}

	// The capsule's balls against the box.
	const Vector3 cyl_half = p_transform_b.basis.get_axis(2) * (capsule_B->get_height() * 0.5);
	for (int i = 0; i < 2; i++) {
		const Vector3 ball = (i == 0) ? p_transform_b.origin + cyl_half : p_transform_b.origin - cyl_half;
		const Vector3 axis = (ball - _facing_corner(he, p_transform_a, ball)).normalized();
		if (!separator.test_axis(axis)) {
			return;
		}
		for (int j = 0; j < 3; j++) {
			const Vector3 col = p_transform_a.basis.get_axis(j);
			if (!separator.test_axis(axis.cross(col).cross(col).normalized())) {
				return;
			}
		}
	}

	separator.generate_contacts();
}

template <bool withMargin>
void _collision_box_convex_polygon(const ShapeSW *p_a, const Transform &p_transform_a, const ShapeSW *p_b, const Transform &p_transform_b, _CollectorCallback *p_collector, real_t p_margin_a, real_t p_margin_b) {
	const BoxShapeSW *box_A = static_cast<const BoxShapeSW *>(p_a);
	const ConvexPolygonShapeSW *convex_polygon_B = static_cast<const ConvexPolygonShapeSW *>(p_b);
	SeparatorAxisTest<BoxShapeSW, ConvexPolygonShapeSW, withMargin> separator(box_A, p_transform_a, convex_polygon_B, p_transform_b, p_collector, p_margin_a, p_margin_b);

	if (!separator.test_previous_axis()) {
		return;
	}

	const Geometry::MeshData &mesh = convex_polygon_B->get_mesh();
	const Geometry::MeshData::Face *faces = mesh.faces.ptr();
	const int face_count = mesh.faces.size();
	const Geometry::MeshData::Edge *edges = mesh.edges.ptr();
	const int edge_count = mesh.edges.size();
	const Vector3 *vertices = mesh.vertices.ptr();
	const int vertex_count = mesh.vertices.size();

	for (int i = 0; i < 3; i++) {
		if (!separator.test_axis(p_transform_a.basis.get_axis(i).normalized())) {
			return;
		}
	}

	for (int i = 0; i < face_count; i++) {
		if (!separator.test_axis(p_transform_b.xform(faces[i].plane).normal)) {
			return;
		}
	}

	for (int i = 0; i < 3; i++) {
		const Vector3 e1 = p_transform_a.basis.get_axis(i);
		for (int j = 0; j < edge_count; j++) {
			const Vector3 e2 = p_transform_b.basis.xform(vertices[edges[j].a]) - p_transform_b.basis.xform(vertices[edges[j].b]);
			if (!separator.test_axis(e1.cross(e2).normalized())) {
				return;
			}
		}
	}

	if (withMargin) {
		const Vector3 he = box_A->get_half_extents();
		for (int v = 0; v < vertex_count; v++) {
			const Vector3 vtxb = p_transform_b.xform(vertices[v]);
			const Vector3 axis_ab = _facing_corner(he, p_transform_a, vtxb) - vtxb;
			if (!separator.test_axis(axis_ab.normalized())) {
				return;
			}
			for (int i = 0; i < 3; i++) {
				const Vector3 axis = p_transform_a.basis.get_axis(i);
				if (!separator.test_axis(axis_ab.cross(axis).cross(axis).normalized())) {
					return;
				}
			}
		}

		for (int i = -1; i < 2; i += 2) {
			for (int j = -1; j < 2; j += 2) {
				for (int k = -1; k < 2; k += 2) {
					const Vector3 he2(he.x * i, he.y * j, he.z * k);
					const Vector3 point = p_transform_a.xform(he2);
					for (int e = 0; e < edge_count; e++) {
						const Vector3 p1 = p_transform_b.xform(vertices[edges[e].a]);
						const Vector3 p2 = p_transform_b.xform(vertices[edges[e].b]);
						const Vector3 n = p2 - p1;
						if (!separator.test_axis((point - p2).cross(n).cross(n).normalized())) {
							return;
						}
					}
				}
			}
		}
	}

	separator.generate_contacts();
}

template <bool withMargin>
void _collision_box_face(const ShapeSW *p_a, const Transform &p_transform_a, const ShapeSW *p_b, const Transform &p_transform_b, _CollectorCallback *p_collector, real_t p_margin_a, real_t p_margin_b) {
	const BoxShapeSW *box_A = static_cast<const BoxShapeSW *>(p_a);
	const FaceShapeSW *face_B = static_cast<const FaceShapeSW *>(p_b);
	SeparatorAxisTest<BoxShapeSW, FaceShapeSW, withMargin> separator(box_A, p_transform_a, face_B, p_transform_b, p_collector, p_margin_a, p_margin_b);

	const Vector3 vertex[3] = {
		p_transform_b.xform(face_B->vertex[0]),
		p_transform_b.xform(face_B->vertex[1]),
		p_transform_b.xform(face_B->vertex[2]),
	};

	if (!separator.test_axis((vertex[0] - vertex[2]).cross(vertex[0] - vertex[1]).normalized())) {
		return;
	}

	for (int i = 0; i < 3; i++) {
		if (!separator.test_axis(p_transform_a.basis.get_axis(i).normalized())) {
			return;
		}
	}

	for (int i = 0; i < 3; i++) {
		const Vector3 e = vertex[i] - vertex[(i + 1) % 3];
		for (int j = 0; j < 3; j++) {
			if (!separator.test_axis(e.cross(p_transform_a.basis.get_axis(j)).normalized())) {
				return;
			}
		}
	}

	if (withMargin) {
		const Vector3 he = box_A->get_half_extents();
		for (int v = 0; v < 3; v++) {
			const Vector3 axis_ab = _facing_corner(he, p_transform_a, vertex[v]) - vertex[v];
			if (!separator.test_axis(axis_ab.normalized())) {
				return;
			}
			for (int i = 0; i < 3; i++) {
				const Vector3 axis = p_transform_a.basis.get_axis(i);
				if (!separator.test_axis(axis_ab.cross(axis).cross(axis).normalized())) {
					return;
				}
			}
		}

		for (int i = -1; i < 2; i += 2) {
			for (int j = -1; j < 2; j += 2) {
				for (int k = -1; k < 2; k += 2) {
					const Vector3 he2(he.x * i, he.y * j, he.z * k);
					const Vector3 point = p_transform_a.xform(he2);
					for (int e = 0; e < 3; e++) {
						const Vector3 p1 = vertex[e];
						const Vector3 p2 = vertex[(e + 1) % 3];
						const Vector3 n = p2 - p1;
						if (!separator.test_axis((point - p2).cross(n).cross(n).normalized())) {
							return;
						}
					}
				}
			}
		}
	}

	separator.generate_contacts();
}

// Capsule pairs.

template <bool withMargin>
void _collision_capsule_capsule(const ShapeSW *p_a, const Transform &p_transform_a, const ShapeSW *p_b, const Transform &p_transform_b, _CollectorCallback *p_collector, real_t p_margin_a, real_t p_margin_b) {
	const CapsuleShapeSW *capsule_A = static_cast<const CapsuleShapeSW *>(p_a);
	const CapsuleShapeSW *capsule_B = static_cast<const CapsuleShapeSW *>(p_b);
	SeparatorAxisTest<CapsuleShapeSW, CapsuleShapeSW, withMargin> separator(capsule_A, p_transform_a, capsule_B, p_transform_b, p_collector, p_margin_a, p_margin_b);

	if (!separator.test_previous_axis()) {
		return;
	}

	const Vector3 capsule_A_axis = p_transform_a.basis.get_axis(2) * (capsule_A->get_height() * 0.5);
	const Vector3 capsule_A_ball_1 = p_transform_a.origin + capsule_A_axis;
	const Vector3 capsule_A_ball_2 = p_transform_a.origin - capsule_A_axis;
	const Vector3 capsule_B_axis = p_transform_b.basis.get_axis(2) * (capsule_B->get_height() * 0.5);
	const Vector3 capsule_B_ball_1 = p_transform_b.origin + capsule_B_axis;
	const Vector3 capsule_B_ball_2 = p_transform_b.origin - capsule_B_axis;

	if (!separator.test_axis((capsule_A_ball_1 - capsule_B_ball_1).normalized())) {
		return;
	}
	if (!separator.test_axis((capsule_A_ball_1 - capsule_B_ball_2).normalized())) {
		return;
	}
	if (!separator.test_axis((capsule_A_ball_2 - capsule_B_ball_1).normalized())) {
		return;
	}
	if (!separator.test_axis((capsule_A_ball_2 - capsule_B_ball_2).normalized())) {
		return;
	}

	if (!separator.test_axis((capsule_A_ball_1 - capsule_B_ball_1).cross(capsule_A_axis).cross(capsule_A_axis).normalized())) {
		return;
	}
	if (!separator.test_axis((capsule_A_ball_1 - capsule_B_ball_2).cross(capsule_A_axis).cross(capsule_A_axis).normalized())) {
		return;
	}

	if (!separator.test_axis((capsule_B_ball_1 - capsule_A_ball_1).cross(capsule_B_axis).cross(capsule_B_axis).normalized())) {
		return;
	}
	if (!separator.test_axis((capsule_B_ball_1 - capsule_A_ball_2).cross(capsule_B_axis).cross(capsule_B_axis).normalized())) {
		return;
	}

	if (!separator.test_axis(capsule_A_axis.cross(capsule_B_axis).normalized())) {
		return;
	}

	separator.generate_contacts();
}

template <bool withMargin>
void _collision_capsule_convex_polygon(const ShapeSW *p_a, const Transform &p_transform_a, const ShapeSW *p_b, const Transform &p_transform_b, _CollectorCallback *p_collector, real_t p_margin_a, real_t p_margin_b) {
	const CapsuleShapeSW *capsule_A = static_cast<const CapsuleShapeSW *>(p_a);
	const ConvexPolygonShapeSW *convex_polygon_B = static_cast<const ConvexPolygonShapeSW *>(p_b);
	SeparatorAxisTest<CapsuleShapeSW, ConvexPolygonShapeSW, withMargin> separator(capsule_A, p_transform_a, convex_polygon_B, p_transform_b, p_collector, p_margin_a, p_margin_b);

	if (!separator.test_previous_axis()) {
		return;
	}

	const Geometry::MeshData &mesh = convex_polygon_B->get_mesh();
	const Geometry::MeshData::Face *faces = mesh.faces.ptr();
	const int face_count = mesh.faces.size();
	const Geometry::MeshData::Edge *edges = mesh.edges.ptr();
	const int edge_count = mesh.edges.size();
	const Vector3 *vertices = mesh.vertices.ptr();

	for (int i = 0; i < face_count; i++) {
		if (!separator.test_axis(p_transform_b.xform(faces[i].plane).normal)) {
			return;
		}
	}

	const Vector3 z_A = p_transform_a.basis.get_axis(2);
	for (int i = 0; i < edge_count; i++) {
		const Vector3 edge_axis = p_transform_b.basis.xform(vertices[edges[i].a]) - p_transform_b.basis.xform(vertices[edges[i].b]);
		if (!separator.test_axis(edge_axis.cross(z_A).normalized())) {
			return;
		}
	}

	const Vector3 half = z_A * (capsule_A->get_height() * 0.5);
	for (int i = 0; i < 2; i++) {
		const Vector3 sphere_pos = p_transform_a.origin + ((i == 0) ? half : -half);
		for (int j = 0; j < edge_count; j++) {
			const Vector3 n1 = sphere_pos - p_transform_b.xform(vertices[edges[j].a]);
			const Vector3 n2 = p_transform_b.basis.xform(vertices[edges[j].a]) - p_transform_b.basis.xform(vertices[edges[j].b]);
			if (!separator.test_axis(n1.cross(n2).cross(n2).normalized())) {
				return;
			}
		}
	}

	separator.generate_contacts();
}

template <bool withMargin>
void _collision_capsule_face(const ShapeSW *p_a, const Transform &p_transform_a, const ShapeSW *p_b, const Transform &p_transform_b, _CollectorCallback *p_collector, real_t p_margin_a, real_t p_margin_b) {
	const CapsuleShapeSW *capsule_A = static_cast<const CapsuleShapeSW *>(p_a);
	const FaceShapeSW *face_B = static_cast<const FaceShapeSW *>(p_b);
	SeparatorAxisTest<CapsuleShapeSW, FaceShapeSW, withMargin> separator(capsule_A, p_transform_a, face_B, p_transform_b, p_collector, p_margin_a, p_margin_b);

	const Vector3 vertex[3] = {
		p_transform_b.xform(face_B->vertex[0]),
		p_transform_b.xform(face_B->vertex[1]),
		p_transform_b.xform(face_B->vertex[2]),
	};

	if (!separator.test_axis((vertex[0] - vertex[2]).cross(vertex[0] - vertex[1]).normalized())) {
		return;
	}

	const Vector3 axis = p_transform_a.basis.get_axis(2) * (capsule_A->get_height() * 0.5);
	for (int i = 0; i < 3; i++) {
		const Vector3 edge_axis = vertex[i] - vertex[(i + 1) % 3];
		if (!separator.test_axis(edge_axis.cross(axis).normalized())) {
			return;
		}
		if (!separator.test_axis((p_transform_a.origin - vertex[i]).cross(axis).cross(axis).normalized())) {
			return;
		}
		for (int j = 0; j < 2; j++) {
			const Vector3 sphere_pos = p_transform_a.origin + ((j == 0) ? axis : -axis);
			const Vector3 n1 = sphere_pos - vertex[i];
			if (!separator.test_axis(n1.normalized())) {
				return;
			}
			if (!separator.test_axis(n1.cross(edge_axis).cross(edge_axis).normalized())) {
				return;
			}
		}
	}

	separator.generate_contacts();
}

// Convex polygon pairs.

template <bool withMargin>
void _collision_convex_polygon_convex_polygon(const ShapeSW *p_a, const Transform &p_transform_a, const ShapeSW *p_b, const Transform &p_transform_b, _CollectorCallback *p_collector, real_t p_margin_a, real_t p_margin_b) {
	const ConvexPolygonShapeSW *convex_polygon_A = static_cast<const ConvexPolygonShapeSW *>(p_a);
	const ConvexPolygonShapeSW *convex_polygon_B = static_cast<const ConvexPolygonShapeSW *>(p_b);
	SeparatorAxisTest<ConvexPolygonShapeSW, ConvexPolygonShapeSW, withMargin> separator(convex_polygon_A, p_transform_a, convex_polygon_B, p_transform_b, p_collector, p_margin_a, p_margin_b);

	if (!separator.test_previous_axis()) {
		return;
	}

	const Geometry::MeshData &mesh_A = convex_polygon_A->get_mesh();
	const Geometry::MeshData::Face *faces_A = mesh_A.faces.ptr();
	const int face_count_A = mesh_A.faces.size();
	const Geometry::MeshData::Edge *edges_A = mesh_A.edges.ptr();
	const int edge_count_A = mesh_A.edges.size();
	const Vector3 *vertices_A = mesh_A.vertices.ptr();
	const int vertex_count_A = mesh_A.vertices.size();

	const Geometry::MeshData &mesh_B = convex_polygon_B->get_mesh();
	const Geometry::MeshData::Face *faces_B = mesh_B.faces.ptr();
	const int face_count_B = mesh_B.faces.size();
	const Geometry::MeshData::Edge *edges_B = mesh_B.edges.ptr();
	const int edge_count_B = mesh_B.edges.size();
	const Vector3 *vertices_B = mesh_B.vertices.ptr();
	const int vertex_count_B = mesh_B.vertices.size();

	for (int i = 0; i < face_count_A; i++) {
		if (!separator.test_axis(p_transform_a.xform(faces_A[i].plane).normal)) {
			return;
		}
	}
	for (int i = 0; i < face_count_B; i++) {
		if (!separator.test_axis(p_transform_b.xform(faces_B[i].plane).normal)) {
			return;
		}
	}

	for (int i = 0; i < edge_count_A; i++) {
		const Vector3 e1 = p_transform_a.basis.xform(vertices_A[edges_A[i].a]) - p_transform_a.basis.xform(vertices_A[edges_A[i].b]);
		for (int j = 0; j < edge_count_B; j++) {
			const Vector3 e2 = p_transform_b.basis.xform(vertices_B[edges_B[j].a]) - p_transform_b.basis.xform(vertices_B[edges_B[j].b]);
			if (!separator.test_axis(e1.cross(e2).normalized())) {
				return;
			}
		}
	}

	if (withMargin) {
		for (int i = 0; i < vertex_count_A; i++) {
			const Vector3 va = p_transform_a.xform(vertices_A[i]);
			for (int j = 0; j < vertex_count_B; j++) {
				const Vector3 vb = p_transform_b.xform(vertices_B[j]);
				if (!separator.test_axis((va - vb).normalized())) {
					return;
				}
			}
		}
		for (int e = 0; e < edge_count_A; e++) {
			const Vector3 e1 = p_transform_a.xform(vertices_A[edges_A[e].a]);
			const Vector3 e2 = p_transform_a.basis.xform(vertices_A[edges_A[e].b]) - p_transform_a.basis.xform(vertices_A[edges_A[e].a]);
			for (int i = 0; i < vertex_count_B; i++) {
				const Vector3 e3 = p_transform_b.xform(vertices_B[i]);
				if (!separator.test_axis((e1 - e3).cross(e2).cross(e2).normalized())) {
					return;
				}
			}
		}
		for (int e = 0; e < edge_count_B; e++) {
			const Vector3 e1 = p_transform_b.xform(vertices_B[edges_B[e].a]);
			const Vector3 e2 = p_transform_b.basis.xform(vertices_B[edges_B[e].b]) - p_transform_b.basis.xform(vertices_B[edges_B[e].a]);
			for (int i = 0; i < vertex_count_A; i++) {
				const Vector3 e3 = p_transform_a.xform(vertices_A[i]);
				if (!separator.test_axis((e1 - e3).cross(e2).cross(e2).normalized())) {
					return;
				}
			}
		}
	}

	separator.generate_contacts();
}

template <bool withMargin>
void _collision_convex_polygon_face(const ShapeSW *p_a, const Transform &p_transform_a, const ShapeSW *p_b, const Transform &p_transform_b, _CollectorCallback *p_collector, real_t p_margin_a, real_t p_margin_b) {
	const ConvexPolygonShapeSW *convex_polygon_A = static_cast<const ConvexPolygonShapeSW *>(p_a);
	const FaceShapeSW *face_B = static_cast<const FaceShapeSW *>(p_b);
	SeparatorAxisTest<ConvexPolygonShapeSW, FaceShapeSW, withMargin> separator(convex_polygon_A, p_transform_a, face_B, p_transform_b, p_collector, p_margin_a, p_margin_b);

	const Geometry::MeshData &mesh = convex_polygon_A->get_mesh();
	const Geometry::MeshData::Face *faces = mesh.faces.ptr();
	const int face_count = mesh.faces.size();
	const Geometry::MeshData::Edge *edges = mesh.edges.ptr();
	const int edge_count = mesh.edges.size();
	const Vector3 *vertices = mesh.vertices.ptr();
	const int vertex_count = mesh.vertices.size();

	const Vector3 vertex[3] = {
		p_transform_b.xform(face_B->vertex[0]),
		p_transform_b.xform(face_B->vertex[1]),
		p_transform_b.xform(face_B->vertex[2]),
	};

	if (!separator.test_axis((vertex[0] - vertex[2]).cross(vertex[0] - vertex[1]).normalized())) {
		return;
	}

	for (int i = 0; i < face_count; i++) {
		if (!separator.test_axis(p_transform_a.basis.xform(faces[i].plane.normal).normalized())) {
			return;
		}
	}

	for (int i = 0; i < edge_count; i++) {
		const Vector3 e1 = p_transform_a.basis.xform(vertices[edges[i].a]) - p_transform_a.basis.xform(vertices[edges[i].b]);
		for (int j = 0; j < 3; j++) {
			const Vector3 e2 = vertex[j] - vertex[(j + 1) % 3];
			if (!separator.test_axis(e1.cross(e2).normalized())) {
				return;
			}
		}
	}

	if (withMargin) {
		for (int i = 0; i < vertex_count; i++) {
			const Vector3 va = p_transform_a.xform(vertices[i]);
			for (int j = 0; j < 3; j++) {
				if (!separator.test_axis((va - vertex[j]).normalized())) {
					return;
				}
			}
		}
		for (int e = 0; e < edge_count; e++) {
			const Vector3 e1 = p_transform_a.xform(vertices[edges[e].a]);
			const Vector3 e2 = p_transform_a.basis.xform(vertices[edges[e].b]) - p_transform_a.basis.xform(vertices[edges[e].a]);
			for (int i = 0; i < 3; i++) {
				if (!separator.test_axis((e1 - vertex[i]).cross(e2).cross(e2).normalized())) {
					return;
				}
			}
		}
		for (int e = 0; e < 3; e++) {
			const Vector3 e1 = vertex[e];
			const Vector3 e2 = vertex[(e + 1) % 3] - vertex[e];
			for (int i = 0; i < vertex_count; i++) {
				const Vector3 e3 = p_transform_a.xform(vertices[i]);
				if (!separator.test_axis((e1 - e3).cross(e2).cross(e2).normalized())) {
					return;
				}
			}
		}
	}

	separator.generate_contacts();
}

// The built-in server has no cylinder shape: its pairs never collide.
template <bool withMargin>
void _collision_cylinder_any(const ShapeSW *p_a, const Transform &p_transform_a, const ShapeSW *p_b, const Transform &p_transform_b, _CollectorCallback *p_collector, real_t p_margin_a, real_t p_margin_b) {
}

bool sat_shape_is_empty(const ShapeSW *p_shape) {
	return p_shape->get_type() == PhysicsServer::SHAPE_CONVEX_POLYGON && static_cast<const ConvexPolygonShapeSW *>(p_shape)->get_mesh().vertices.size() == 0;
}

} // namespace

void sat_set_box_box_wide(bool p_enabled) {
	sat_box_box_wide = p_enabled;
}

bool sat_is_box_box_wide() {
	return sat_box_box_wide;
}

bool sat_calculate_penetration(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, CollisionSolverSW::CallbackResult p_result_callback, void *p_userdata, bool p_swap, Vector3 *r_prev_axis, real_t p_margin_A, real_t p_margin_B) {
	PhysicsServer::ShapeType type_A = p_shape_A->get_type();
	FAIL_IF_V(type_A == PhysicsServer::SHAPE_PLANE, false);
	FAIL_IF_V(type_A == PhysicsServer::SHAPE_RAY, false);
	FAIL_IF_V(p_shape_A->is_concave(), false);

	PhysicsServer::ShapeType type_B = p_shape_B->get_type();
	FAIL_IF_V(type_B == PhysicsServer::SHAPE_PLANE, false);
	FAIL_IF_V(type_B == PhysicsServer::SHAPE_RAY, false);
	FAIL_IF_V(p_shape_B->is_concave(), false);

	// Kinds past the face have no row: nothing to test them with.
	if (type_A < PhysicsServer::SHAPE_SPHERE || type_A > PhysicsServer::SHAPE_CONCAVE_POLYGON || type_B < PhysicsServer::SHAPE_SPHERE || type_B > PhysicsServer::SHAPE_CONCAVE_POLYGON) {
		return false;
	}
	// A convex polygon without points (none given, or refused) has nothing to
	// touch; tested, it would collide or not by the axis the caller hinted.
	if (sat_shape_is_empty(p_shape_A) || sat_shape_is_empty(p_shape_B)) {
		return false;
	}

	static const SatPairFunc collision_table[6][6] = {
		{ _collision_sphere_sphere<false>, _collision_sphere_box<false>, _collision_sphere_capsule<false>, _collision_cylinder_any<false>, _collision_sphere_convex_polygon<false>, _collision_sphere_face<false> },
		{ nullptr, _collision_box_box<false>, _collision_box_capsule<false>, _collision_cylinder_any<false>, _collision_box_convex_polygon<false>, _collision_box_face<false> },
		{ nullptr, nullptr, _collision_capsule_capsule<false>, _collision_cylinder_any<false>, _collision_capsule_convex_polygon<false>, _collision_capsule_face<false> },
		{ nullptr, nullptr, nullptr, _collision_cylinder_any<false>, _collision_cylinder_any<false>, _collision_cylinder_any<false> },
		{ nullptr, nullptr, nullptr, nullptr, _collision_convex_polygon_convex_polygon<false>, _collision_convex_polygon_face<false> },
		{ nullptr, nullptr, nullptr, nullptr, nullptr, nullptr },
	};
	static const SatPairFunc collision_table_margin[6][6] = {
		{ _collision_sphere_sphere<true>, _collision_sphere_box<true>, _collision_sphere_capsule<true>, _collision_cylinder_any<true>, _collision_sphere_convex_polygon<true>, _collision_sphere_face<true> },
		{ nullptr, _collision_box_box<true>, _collision_box_capsule<true>, _collision_cylinder_any<true>, _collision_box_convex_polygon<true>, _collision_box_face<true> },
		{ nullptr, nullptr, _collision_capsule_capsule<true>, _collision_cylinder_any<true>, _collision_capsule_convex_polygon<true>, _collision_capsule_face<true> },
		{ nullptr, nullptr, nullptr, _collision_cylinder_any<true>, _collision_cylinder_any<true>, _collision_cylinder_any<true> },
		{ nullptr, nullptr, nullptr, nullptr, _collision_convex_polygon_convex_polygon<true>, _collision_convex_polygon_face<true> },
		{ nullptr, nullptr, nullptr, nullptr, nullptr, nullptr },
	};

	_CollectorCallback callback;
	callback.callback = p_result_callback;
	callback.swap = p_swap;
	callback.userdata = p_userdata;
	callback.collided = false;
	callback.prev_axis = r_prev_axis;

	const ShapeSW *A = p_shape_A;
	const ShapeSW *B = p_shape_B;
	const Transform *transform_A = &p_transform_A;
	const Transform *transform_B = &p_transform_B;
	real_t margin_A = p_margin_A;
	real_t margin_B = p_margin_B;

	if (type_A > type_B) {
		SWAP(A, B);
		SWAP(transform_A, transform_B);
		SWAP(type_A, type_B);
		SWAP(margin_A, margin_B);
		callback.swap = !callback.swap;
	}

	SatPairFunc collision_func;
	if (margin_A != 0.0 || margin_B != 0.0) {
		collision_func = collision_table_margin[type_A - 2][type_B - 2];
	} else {
		collision_func = collision_table[type_A - 2][type_B - 2];
	}
	FAIL_IF_V(!collision_func, false);

	collision_func(A, *transform_A, B, *transform_B, &callback, margin_A, margin_B);

	return callback.collided;
}
