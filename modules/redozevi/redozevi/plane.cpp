// Planes through the C tables.
// Forwarding of the C entries, one line each: every entry converts its blocks
// and calls the engine operation of the same name.
#include "core/math/plane.h"
#include "core/ustring.h"
#include "modules/redozevi/redozevi_api.h"

// Gives C callers planes to build, query and intersect in their own blocks. The makers construct a
// Plane in place, and the queries read it through a const view and return numbers, flags or new
// blocks. The three intersection entries return whether there was a hit and write the point
// through r_dest on a hit alone. The normal and d can also be read and replaced one at a time.
extern "C" void tandu_plane_new_with_reals(tandu_plane *r_dest, const tandu_real p_a, const tandu_real p_b, const tandu_real p_c, const tandu_real p_d) {
	FAIL_IF(r_dest == nullptr);
	memnew_placement(r_dest, Plane(p_a, p_b, p_c, p_d));
}

extern "C" void tandu_plane_new_with_vectors(tandu_plane *r_dest, const tandu_vector3 *p_v1, const tandu_vector3 *p_v2, const tandu_vector3 *p_v3) {
	// A null vector leaves r_dest untouched: no default plane is made, so the block must not be
	// used as one afterwards.
	FAIL_IF(r_dest == nullptr || p_v1 == nullptr || p_v2 == nullptr || p_v3 == nullptr);
	// The order of the points matters, because swapping two of them turns the normal round.
	memnew_placement(r_dest, Plane(redozevi_value<Vector3>(p_v1), redozevi_value<Vector3>(p_v2), redozevi_value<Vector3>(p_v3)));
}

extern "C" void tandu_plane_new_with_normal(tandu_plane *r_dest, const tandu_vector3 *p_normal, const tandu_real p_d) {
	FAIL_IF(r_dest == nullptr || p_normal == nullptr);
	// The normal is handed on as given, without being brought to unit length here.
	memnew_placement(r_dest, Plane(redozevi_value<Vector3>(p_normal), p_d));
}

extern "C" tandu_string tandu_plane_as_string(const tandu_plane *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(String(redozevi_value<Plane>(p_self)));
}

extern "C" tandu_plane tandu_plane_normalized(const tandu_plane *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_plane>(Plane()));
	// Returns a new plane and leaves p_self as it was. To keep the result, the caller stores it.
	return redozevi_result<tandu_plane>(redozevi_value<Plane>(p_self).normalized());
}

extern "C" tandu_vector3 tandu_plane_center(const tandu_plane *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	return redozevi_result<tandu_vector3>(redozevi_value<Plane>(p_self).center());
}

extern "C" tandu_vector3 tandu_plane_get_any_point(const tandu_plane *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	return redozevi_result<tandu_vector3>(redozevi_value<Plane>(p_self).get_any_point());
}

extern "C" tandu_bool tandu_plane_is_point_over(const tandu_plane *p_self, const tandu_vector3 *p_point) {
	// False for null reads the same as a point that is not over the plane.
	FAIL_IF_V(p_self == nullptr || p_point == nullptr, false);
	return redozevi_value<Plane>(p_self).is_point_over(redozevi_value<Vector3>(p_point));
}

extern "C" tandu_real tandu_plane_distance_to(const tandu_plane *p_self, const tandu_vector3 *p_point) {
	// The 0 returned for null is also the distance of a point lying on the plane.
	FAIL_IF_V(p_self == nullptr || p_point == nullptr, 0);
	return redozevi_value<Plane>(p_self).distance_to(redozevi_value<Vector3>(p_point));
}

extern "C" tandu_bool tandu_plane_has_point(const tandu_plane *p_self, const tandu_vector3 *p_point, const tandu_real p_epsilon) {
	FAIL_IF_V(p_self == nullptr || p_point == nullptr, false);
	// p_epsilon is the tolerance for counting a point as on the plane, and the caller chooses it.
	return redozevi_value<Plane>(p_self).has_point(redozevi_value<Vector3>(p_point), p_epsilon);
}

extern "C" tandu_vector3 tandu_plane_project(const tandu_plane *p_self, const tandu_vector3 *p_point) {
	FAIL_IF_V(p_self == nullptr || p_point == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	return redozevi_result<tandu_vector3>(redozevi_value<Plane>(p_self).project(redozevi_value<Vector3>(p_point)));
}

extern "C" tandu_bool tandu_plane_intersect_3(const tandu_plane *p_self, tandu_vector3 *r_dest, const tandu_plane *p_b, const tandu_plane *p_c) {
	// r_dest is required even by a caller who wants just the yes or no.
	FAIL_IF_V(p_self == nullptr || r_dest == nullptr || p_b == nullptr || p_c == nullptr, false);
	// The engine writes to a local first, so the caller's vector is not touched while the outcome
	// is open.
	Vector3 result;
	bool found = redozevi_value<Plane>(p_self).intersect_3(redozevi_value<Plane>(p_b), redozevi_value<Plane>(p_c), &result);
	// On a miss r_dest keeps its earlier contents. Check the returned flag before reading it.
	if (found) {
		redozevi_value<Vector3>(r_dest) = result;
	}
	return found;
}

extern "C" tandu_bool tandu_plane_intersects_ray(const tandu_plane *p_self, tandu_vector3 *r_dest, const tandu_vector3 *p_from, const tandu_vector3 *p_dir) {
	FAIL_IF_V(p_self == nullptr || r_dest == nullptr || p_from == nullptr || p_dir == nullptr, false);
	Vector3 result;
	// p_dir is a direction, not a second point; the segment entry below takes two points instead.
	bool found = redozevi_value<Plane>(p_self).intersects_ray(redozevi_value<Vector3>(p_from), redozevi_value<Vector3>(p_dir), &result);
	if (found) {
		redozevi_value<Vector3>(r_dest) = result;
	}
	return found;
}

extern "C" tandu_bool tandu_plane_intersects_segment(const tandu_plane *p_self, tandu_vector3 *r_dest, const tandu_vector3 *p_begin, const tandu_vector3 *p_end) {
	FAIL_IF_V(p_self == nullptr || r_dest == nullptr || p_begin == nullptr || p_end == nullptr, false);
	Vector3 result;
	bool found = redozevi_value<Plane>(p_self).intersects_segment(redozevi_value<Vector3>(p_begin), redozevi_value<Vector3>(p_end), &result);
	// A segment that stops short of the plane leaves r_dest unchanged, as the other two
	// intersections do on a miss.
	if (found) {
		redozevi_value<Vector3>(r_dest) = result;
	}
	return found;
}

extern "C" tandu_plane tandu_plane_operator_neg(const tandu_plane *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_plane>(Plane()));
	return redozevi_result<tandu_plane>(-redozevi_value<Plane>(p_self));
}

extern "C" tandu_bool tandu_plane_operator_equal(const tandu_plane *p_self, const tandu_plane *p_b) {
	// Two null planes compare as unequal.
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, false);
	return redozevi_value<Plane>(p_self) == redozevi_value<Plane>(p_b);
}

extern "C" void tandu_plane_set_normal(tandu_plane *p_self, const tandu_vector3 *p_normal) {
	FAIL_IF(p_self == nullptr || p_normal == nullptr);
	// Goes through the engine's setter, while d below is assigned as a plain field.
	redozevi_value<Plane>(p_self).set_normal(redozevi_value<Vector3>(p_normal));
}

extern "C" tandu_vector3 tandu_plane_get_normal(const tandu_plane *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	return redozevi_result<tandu_vector3>(redozevi_value<Plane>(p_self).normal);
}

extern "C" tandu_real tandu_plane_get_d(const tandu_plane *p_self) {
	// The 0 given for null is also the d of any plane through the origin.
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<Plane>(p_self).d;
}

extern "C" void tandu_plane_set_d(tandu_plane *p_self, const tandu_real p_d) {
	FAIL_IF(p_self == nullptr);
	// Replaces d alone. The normal stays, so the plane shifts along it: with a unit normal, going
	// from 2 to 5 moves it by 3.
	redozevi_value<Plane>(p_self).d = p_d;
}
