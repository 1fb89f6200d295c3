// Axis-aligned boxes through the C tables. Corner indices outside 0 to 7 are
// reported.
// Forwarding of the C entries, one line each: every entry converts its blocks
// and calls the engine operation of the same name.
#include "core/math/aabb.h"
#include "core/math/plane.h"
#include "core/ustring.h"
#include "modules/redozevi/redozevi_api.h"

extern "C" void tandu_aabb_new(tandu_aabb *r_dest, const tandu_vector3 *p_pos, const tandu_vector3 *p_size) {
	FAIL_IF(r_dest == nullptr || p_pos == nullptr || p_size == nullptr);
	memnew_placement(r_dest, AABB(redozevi_value<Vector3>(p_pos), redozevi_value<Vector3>(p_size)));
}

extern "C" tandu_vector3 tandu_aabb_get_position(const tandu_aabb *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	return redozevi_result<tandu_vector3>(redozevi_value<AABB>(p_self).position);
}

extern "C" void tandu_aabb_set_position(tandu_aabb *p_self, const tandu_vector3 *p_v) {
	FAIL_IF(p_self == nullptr || p_v == nullptr);
	redozevi_value<AABB>(p_self).position = redozevi_value<Vector3>(p_v);
}

extern "C" tandu_vector3 tandu_aabb_get_size(const tandu_aabb *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	return redozevi_result<tandu_vector3>(redozevi_value<AABB>(p_self).size);
}

extern "C" void tandu_aabb_set_size(tandu_aabb *p_self, const tandu_vector3 *p_v) {
	FAIL_IF(p_self == nullptr || p_v == nullptr);
	redozevi_value<AABB>(p_self).size = redozevi_value<Vector3>(p_v);
}

extern "C" tandu_string tandu_aabb_as_string(const tandu_aabb *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(String(redozevi_value<AABB>(p_self)));
}

extern "C" tandu_real tandu_aabb_get_area(const tandu_aabb *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<AABB>(p_self).get_area();
}

extern "C" tandu_bool tandu_aabb_has_no_area(const tandu_aabb *p_self) {
	FAIL_IF_V(p_self == nullptr, false);
	return redozevi_value<AABB>(p_self).has_no_area();
}

extern "C" tandu_bool tandu_aabb_has_no_surface(const tandu_aabb *p_self) {
	FAIL_IF_V(p_self == nullptr, false);
	return redozevi_value<AABB>(p_self).has_no_surface();
}

extern "C" tandu_bool tandu_aabb_intersects(const tandu_aabb *p_self, const tandu_aabb *p_with) {
	FAIL_IF_V(p_self == nullptr || p_with == nullptr, false);
	return redozevi_value<AABB>(p_self).intersects(redozevi_value<AABB>(p_with));
}

extern "C" tandu_bool tandu_aabb_encloses(const tandu_aabb *p_self, const tandu_aabb *p_with) {
	FAIL_IF_V(p_self == nullptr || p_with == nullptr, false);
	return redozevi_value<AABB>(p_self).encloses(redozevi_value<AABB>(p_with));
}

extern "C" tandu_aabb tandu_aabb_merge(const tandu_aabb *p_self, const tandu_aabb *p_with) {
	FAIL_IF_V(p_self == nullptr || p_with == nullptr, redozevi_result<tandu_aabb>(AABB()));
	return redozevi_result<tandu_aabb>(redozevi_value<AABB>(p_self).merge(redozevi_value<AABB>(p_with)));
}

extern "C" tandu_aabb tandu_aabb_intersection(const tandu_aabb *p_self, const tandu_aabb *p_with) {
	FAIL_IF_V(p_self == nullptr || p_with == nullptr, redozevi_result<tandu_aabb>(AABB()));
	return redozevi_result<tandu_aabb>(redozevi_value<AABB>(p_self).intersection(redozevi_value<AABB>(p_with)));
}

extern "C" tandu_bool tandu_aabb_intersects_plane(const tandu_aabb *p_self, const tandu_plane *p_plane) {
	FAIL_IF_V(p_self == nullptr || p_plane == nullptr, false);
	return redozevi_value<AABB>(p_self).intersects_plane(redozevi_value<Plane>(p_plane));
}

extern "C" tandu_bool tandu_aabb_intersects_segment(const tandu_aabb *p_self, const tandu_vector3 *p_from, const tandu_vector3 *p_to) {
	FAIL_IF_V(p_self == nullptr || p_from == nullptr || p_to == nullptr, false);
	return redozevi_value<AABB>(p_self).intersects_segment(redozevi_value<Vector3>(p_from), redozevi_value<Vector3>(p_to));
}

extern "C" tandu_bool tandu_aabb_has_point(const tandu_aabb *p_self, const tandu_vector3 *p_point) {
	FAIL_IF_V(p_self == nullptr || p_point == nullptr, false);
	return redozevi_value<AABB>(p_self).has_point(redozevi_value<Vector3>(p_point));
}

extern "C" tandu_vector3 tandu_aabb_get_support(const tandu_aabb *p_self, const tandu_vector3 *p_dir) {
	FAIL_IF_V(p_self == nullptr || p_dir == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	return redozevi_result<tandu_vector3>(redozevi_value<AABB>(p_self).get_support(redozevi_value<Vector3>(p_dir)));
}

extern "C" tandu_vector3 tandu_aabb_get_longest_axis(const tandu_aabb *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	return redozevi_result<tandu_vector3>(redozevi_value<AABB>(p_self).get_longest_axis());
}

extern "C" tandu_int tandu_aabb_get_longest_axis_index(const tandu_aabb *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<AABB>(p_self).get_longest_axis_index();
}

extern "C" tandu_real tandu_aabb_get_longest_axis_size(const tandu_aabb *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<AABB>(p_self).get_longest_axis_size();
}

extern "C" tandu_vector3 tandu_aabb_get_shortest_axis(const tandu_aabb *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	return redozevi_result<tandu_vector3>(redozevi_value<AABB>(p_self).get_shortest_axis());
}

extern "C" tandu_int tandu_aabb_get_shortest_axis_index(const tandu_aabb *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<AABB>(p_self).get_shortest_axis_index();
}

extern "C" tandu_real tandu_aabb_get_shortest_axis_size(const tandu_aabb *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<AABB>(p_self).get_shortest_axis_size();
}

extern "C" tandu_aabb tandu_aabb_expand(const tandu_aabb *p_self, const tandu_vector3 *p_to_point) {
	FAIL_IF_V(p_self == nullptr || p_to_point == nullptr, redozevi_result<tandu_aabb>(AABB()));
	return redozevi_result<tandu_aabb>(redozevi_value<AABB>(p_self).expand(redozevi_value<Vector3>(p_to_point)));
}

extern "C" tandu_aabb tandu_aabb_grow(const tandu_aabb *p_self, const tandu_real p_by) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_aabb>(AABB()));
	return redozevi_result<tandu_aabb>(redozevi_value<AABB>(p_self).grow(p_by));
}

extern "C" tandu_vector3 tandu_aabb_get_endpoint(const tandu_aabb *p_self, const tandu_int p_idx) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	// A corner outside 0 to 7 is the box's own failure to report.
	return redozevi_result<tandu_vector3>(redozevi_value<AABB>(p_self).get_endpoint(p_idx));
}

extern "C" tandu_bool tandu_aabb_operator_equal(const tandu_aabb *p_self, const tandu_aabb *p_b) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, false);
	return redozevi_value<AABB>(p_self) == redozevi_value<AABB>(p_b);
}
