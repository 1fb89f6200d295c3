/*
 * Gives scripts the engine's geometry functions by passing each call on to the static functions of
 * Geometry and turning the answers into types a script can hold. Intersection tests that write
 * through an out-parameter come back as a Variant that is nil for a miss, or as an array that is
 * empty for a miss. A few inputs are tested first: the axis of the plane builders, the coordinates
 * given to the triangulation and the hull, and the sizes given to the atlas packer. The one thing
 * kept between calls is the singleton pointer, which the constructor sets and the destructor
 * clears.
 */
#include "core/bind/geometry_bind.h"

#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/math/finite.h"
#include "core/math/fits_int.h"
#include "core/math/geometry.h"
#include "core/method_bind.h"

// Null until the first constructor has run, and null again once that instance is destroyed, so
// get_singleton() gives a usable pointer only in between.
_Geometry *_Geometry::singleton = nullptr;

// The plane builders index a vector by the axis: anything but 0, 1 or 2
// would read past its three components.
static bool _axis_is_valid(Vector3::Axis p_axis) {
	// The casts make the comparison signed whatever type the enum is stored in: -1 fails the first
	// half and 3 fails the second, while 0, 1 and 2 pass both.
	return (int)p_axis >= 0 && (int)p_axis <= 2;
}

PoolVector<Plane> _Geometry::build_box_planes(const Vector3 &p_extents) {
	return Geometry::build_box_planes(p_extents);
}

PoolVector<Plane> _Geometry::build_cylinder_planes(float p_radius, float p_height, int p_sides, Vector3::Axis p_axis) {
	// The axis is tested before anything is built, so an axis of 3 gives an empty array and
	// Geometry is not called. The radius, height and side count go on as they were given.
	FAIL_IF_V(!_axis_is_valid(p_axis), PoolVector<Plane>());
	return Geometry::build_cylinder_planes(p_radius, p_height, p_sides, p_axis);
}

PoolVector<Plane> _Geometry::build_capsule_planes(float p_radius, float p_height, int p_sides, int p_lats, Vector3::Axis p_axis) {
	FAIL_IF_V(!_axis_is_valid(p_axis), PoolVector<Plane>());
	return Geometry::build_capsule_planes(p_radius, p_height, p_sides, p_lats, p_axis);
}

// A miss is told by the type of the answer and not by a special point. Two segments that cross at
// the origin return Vector2(0, 0), which is a real hit, while segments that do not meet return
// nil. A caller therefore has to test for nil before using the point.
Variant _Geometry::segment_intersects_segment_2d(const Vector2 &p_from_a, const Vector2 &p_to_a, const Vector2 &p_from_b, const Vector2 &p_to_b) {
	Vector2 result;
	if (Geometry::segment_intersects_segment_2d(p_from_a, p_to_a, p_from_b, p_to_b, &result)) {
		return result;
	}
	return Variant();
}

Variant _Geometry::line_intersects_line_2d(const Vector2 &p_from_a, const Vector2 &p_dir_a, const Vector2 &p_from_b, const Vector2 &p_dir_b) {
	Vector2 result;
	// This overload takes the result by reference, where the segment test above takes a pointer;
	// in both, the point is used only after the call has returned true.
	if (Geometry::line_intersects_line_2d(p_from_a, p_dir_a, p_from_b, p_dir_b, result)) {
		return result;
	}
	return Variant();
}

// The parameters are named p1, q1, p2, q2 here but p1, p2, q1, q2 in the 3D method below. Both
// pass them on by position, so the order must not be "aligned" between the two.
PoolVector<Vector2> _Geometry::get_closest_points_between_segments_2d(const Vector2 &p1, const Vector2 &q1, const Vector2 &p2, const Vector2 &q2) {
	Vector2 r1, r2;
	Geometry::get_closest_points_between_segments(p1, q1, p2, q2, r1, r2);
	PoolVector<Vector2> r;
	// set() needs the element to exist, so the array gets its two places first. If they can't be
	// had, an empty array is returned instead of one that is half filled.
	FAIL_IF_V(r.resize(2) != OK, PoolVector<Vector2>());
	r.set(0, r1);
	r.set(1, r2);
	return r;
}

PoolVector<Vector3> _Geometry::get_closest_points_between_segments(const Vector3 &p1, const Vector3 &p2, const Vector3 &q1, const Vector3 &q2) {
	Vector3 r1, r2;
	Geometry::get_closest_points_between_segments(p1, p2, q1, q2, r1, r2);
	PoolVector<Vector3> r;
	FAIL_IF_V(r.resize(2) != OK, PoolVector<Vector3>());
	r.set(0, r1);
	r.set(1, r2);
	return r;
}

Vector2 _Geometry::get_closest_point_to_segment_2d(const Vector2 &p_point, const Vector2 &p_a, const Vector2 &p_b) {
	// Geometry takes a segment as an array of two points, so the separate script arguments are
	// packed in order, p_a first. The three methods after this one do the same.
	Vector2 s[2] = { p_a, p_b };
	return Geometry::get_closest_point_to_segment_2d(p_point, s);
}

Vector3 _Geometry::get_closest_point_to_segment(const Vector3 &p_point, const Vector3 &p_a, const Vector3 &p_b) {
	Vector3 s[2] = { p_a, p_b };
	return Geometry::get_closest_point_to_segment(p_point, s);
}

Vector2 _Geometry::get_closest_point_to_segment_uncapped_2d(const Vector2 &p_point, const Vector2 &p_a, const Vector2 &p_b) {
	Vector2 s[2] = { p_a, p_b };
	return Geometry::get_closest_point_to_segment_uncapped_2d(p_point, s);
}

Vector3 _Geometry::get_closest_point_to_segment_uncapped(const Vector3 &p_point, const Vector3 &p_a, const Vector3 &p_b) {
	Vector3 s[2] = { p_a, p_b };
	return Geometry::get_closest_point_to_segment_uncapped(p_point, s);
}

int _Geometry::get_uv84_normal_bit(const Vector3 &p_vector) {
	return Geometry::get_uv84_normal_bit(p_vector);
}

Variant _Geometry::ray_intersects_triangle(const Vector3 &p_from, const Vector3 &p_dir, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2) {
	Vector3 res;
	if (Geometry::ray_intersects_triangle(p_from, p_dir, p_v0, p_v1, p_v2, &res)) {
		return res;
	}
	return Variant();
}

Variant _Geometry::segment_intersects_triangle(const Vector3 &p_from, const Vector3 &p_to, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2) {
	Vector3 res;
	if (Geometry::segment_intersects_triangle(p_from, p_to, p_v0, p_v1, p_v2, &res)) {
		return res;
	}
	return Variant();
}

// A hit point and the normal there, or no elements for a miss.
static PoolVector<Vector3> _hit_pair(bool p_hit, const Vector3 &p_point, const Vector3 &p_normal) {
	PoolVector<Vector3> r;
	// The point and normal are looked at only on a hit, so callers may pass their variables as
	// they stand after a miss. An array from here has either no elements or exactly two, the point
	// at 0 and the normal at 1; testing the size is enough to tell the cases apart.
	if (p_hit) {
		FAIL_IF_V(r.resize(2) != OK, PoolVector<Vector3>());
		r.set(0, p_point);
		r.set(1, p_normal);
	}
	return r;
}

PoolVector<Vector3> _Geometry::segment_intersects_sphere(const Vector3 &p_from, const Vector3 &p_to, const Vector3 &p_sphere_pos, real_t p_sphere_radius) {
	Vector3 res, norm;
	const bool hit = Geometry::segment_intersects_sphere(p_from, p_to, p_sphere_pos, p_sphere_radius, &res, &norm);
	return _hit_pair(hit, res, norm);
}

PoolVector<Vector3> _Geometry::segment_intersects_cylinder(const Vector3 &p_from, const Vector3 &p_to, float p_height, float p_radius) {
	Vector3 res, norm;
	const bool hit = Geometry::segment_intersects_cylinder(p_from, p_to, p_height, p_radius, &res, &norm);
	return _hit_pair(hit, res, norm);
}

PoolVector<Vector3> _Geometry::segment_intersects_convex(const Vector3 &p_from, const Vector3 &p_to, const Vector<Plane> &p_planes) {
	Vector3 res, norm;
	// The planes go over as a pointer and a count, so an empty list arrives as a count of 0 and it
	// is Geometry that decides what that means.
	const bool hit = Geometry::segment_intersects_convex(p_from, p_to, p_planes.ptr(), p_planes.size(), &res, &norm);
	return _hit_pair(hit, res, norm);
}

bool _Geometry::point_is_inside_triangle(const Vector2 &p_point, const Vector2 &p_a, const Vector2 &p_b, const Vector2 &p_c) const {
	return Geometry::is_point_in_triangle(p_point, p_a, p_b, p_c);
}

// The answer is a plain number from Geometry and not a Variant, so unlike the other segment tests
// this one has no nil for a miss.
real_t _Geometry::segment_intersects_circle(const Vector2 &p_from, const Vector2 &p_to, const Vector2 &p_circle_pos, real_t p_circle_radius) {
	return Geometry::segment_intersects_circle(p_from, p_to, p_circle_pos, p_circle_radius);
}

// A point that is no number fails every side test, so the triangles and
// hulls made with it are none of the input's (four points with a NaN gave a
// hull of seven, infinite ones a hull of one point more than given).
Vector<int> _Geometry::triangulate_polygon(const Vector<Vector2> &p_polygon) {
	// One NaN or infinite coordinate refuses the whole polygon; the bad point is not skipped, and
	// the answer is an empty list.
	FAIL_IF_V(!is_finite(p_polygon), Vector<int>());
	return Geometry::triangulate_polygon(p_polygon);
}

Vector<Point2> _Geometry::convex_hull_2d(const Vector<Point2> &p_points) {
	FAIL_IF_V(!is_finite(p_points), Vector<Point2>());
	return Geometry::convex_hull_2d(p_points);
}

Vector<Vector3> _Geometry::clip_polygon(const Vector<Vector3> &p_points, const Plane &p_plane) {
	return Geometry::clip_polygon(p_points, p_plane);
}

// Takes sizes as floating vectors, packs them as whole pixels and returns a dictionary with the
// keys "points" and "size". Fractions are cut off on the way in, so a size of (10.7, 20) is packed
// as (10, 20); a caller that needs the full area has to round up first.
Dictionary _Geometry::make_atlas(const Vector<Size2> &p_rects) {
	Vector<Vector2i> rects;
	Vector<Vector2i> result;
	Vector2i size;
	bool sizes_fit = true;
	// The flag in the loop condition ends the loop after the first refused entry, so a call
	// reports at most one bad size.
	for (int i = 0; i < p_rects.size() && sizes_fit; i++) {
		// Truncating a NaN or a side past the int range is undefined.
		sizes_fit = fits_int32(p_rects[i].x) && fits_int32(p_rects[i].y);
		if (!sizes_fit) {
			// The index in the message counts from 0: a bad third entry is reported as "Atlas size
			// 2".
			REPORT_ERROR("Atlas size " + itos(i) + " " + String(Variant(p_rects[i])) + " is refused: each side must be a number of pixels in the int range.");
		}
		rects.push_back(Vector2i(p_rects[i].x, p_rects[i].y));
	}
	// One refused size means that nothing is packed, not even the sizes before it.
	if (sizes_fit) {
		Geometry::make_atlas(rects, result, size);
	}

	PoolVector<Vector2> points;
	// The loop runs over the packer's result and not over p_rects, so after a refusal "points" is
	// there but empty, and a script can read both keys without testing for them.
	for (int i = 0; i < result.size(); i++) {
		points.push_back(Vector2(result[i].x, result[i].y));
	}

	Dictionary ret;
	ret["points"] = points;
	ret["size"] = Size2(size.x, size.y);
	return ret;
}

// Values after the method pointer are the defaults for the last parameters in script calls. The
// C++ defaults in the header do not reach scripts, so AXIS_Z stands in both places and has to be
// changed in both.
void _Geometry::_bind_methods() {
	ClassDB::bind_method("build_box_planes", &_Geometry::build_box_planes);
	ClassDB::bind_method("build_cylinder_planes", &_Geometry::build_cylinder_planes, Vector3::AXIS_Z);
	ClassDB::bind_method("build_capsule_planes", &_Geometry::build_capsule_planes, Vector3::AXIS_Z);
	ClassDB::bind_method("segment_intersects_circle", &_Geometry::segment_intersects_circle);
	ClassDB::bind_method("segment_intersects_segment_2d", &_Geometry::segment_intersects_segment_2d);
	ClassDB::bind_method("line_intersects_line_2d", &_Geometry::line_intersects_line_2d);

	ClassDB::bind_method("get_closest_points_between_segments_2d", &_Geometry::get_closest_points_between_segments_2d);
	ClassDB::bind_method("get_closest_points_between_segments", &_Geometry::get_closest_points_between_segments);

	ClassDB::bind_method("get_closest_point_to_segment_2d", &_Geometry::get_closest_point_to_segment_2d);
	ClassDB::bind_method("get_closest_point_to_segment", &_Geometry::get_closest_point_to_segment);

	ClassDB::bind_method("get_closest_point_to_segment_uncapped_2d", &_Geometry::get_closest_point_to_segment_uncapped_2d);
	ClassDB::bind_method("get_closest_point_to_segment_uncapped", &_Geometry::get_closest_point_to_segment_uncapped);

	ClassDB::bind_method("get_uv84_normal_bit", &_Geometry::get_uv84_normal_bit);

	ClassDB::bind_method("ray_intersects_triangle", &_Geometry::ray_intersects_triangle);
	ClassDB::bind_method("segment_intersects_triangle", &_Geometry::segment_intersects_triangle);
	ClassDB::bind_method("segment_intersects_sphere", &_Geometry::segment_intersects_sphere);
	ClassDB::bind_method("segment_intersects_cylinder", &_Geometry::segment_intersects_cylinder);
	ClassDB::bind_method("segment_intersects_convex", &_Geometry::segment_intersects_convex);
	ClassDB::bind_method("point_is_inside_triangle", &_Geometry::point_is_inside_triangle);

	ClassDB::bind_method("triangulate_polygon", &_Geometry::triangulate_polygon);
	ClassDB::bind_method("convex_hull_2d", &_Geometry::convex_hull_2d);
	ClassDB::bind_method("clip_polygon", &_Geometry::clip_polygon);

	ClassDB::bind_method("make_atlas", &_Geometry::make_atlas);
}

// Only an empty slot is filled, so a second instance works but is not the one that get_singleton()
// returns.
_Geometry::_Geometry() {
	if (!singleton) {
		singleton = this;
	}
}

_Geometry::~_Geometry() {
	// Without this test, destroying a second instance would clear the pointer while the published
	// one is still in use.
	if (singleton == this) {
		singleton = nullptr;
	}
}
