/*
 * Carries script queries to the virtual queries of a space and packs their answers into arrays and
 * dictionaries. A wrapper unpacks its arguments, or the fields of a query parameters object, makes
 * room for the results in a local vector where there can be several, and calls the virtual query
 * with that room as its limit. Only the entries the query reports as filled are copied out.
 * Scripts get an empty container both when nothing was found and when the arguments were refused.
 */
#include "servers/physics_2d_direct_space_state.h"

#include "core/class_db.h"
#include "core/error_macros.h"
#include "core/method_bind.h"
#include "servers/direct_state_query_bind.h"
#include "servers/physics_2d_shape_query_parameters.h"

#include <cstdint>

// The most point pairs "collide_shape" makes room for: two points a pair
// must still count as an int.
static const int COLLIDE_SHAPE_MAX_PAIRS = INT32_MAX / 2;

// Scripts pass the exclusions as a list, while the queries take a set. Duplicates collapse into
// one entry, and an empty list excludes nothing.
static Set<RID> _exclude_set(const Vector<RID> &p_exclude) {
	Set<RID> set;
	for (int i = 0; i < p_exclude.size(); i++) {
		set.insert(p_exclude[i]);
	}
	return set;
}

// p_count is the number the query wrote and must not exceed the size of p_results, whose remaining
// entries are left out.
static Array _shape_results_to_array(const Vector<Physics2DDirectSpaceState::ShapeResult> &p_results, int p_count) {
	Array ret;
	FAIL_IF_V(ret.resize(p_count) != OK, Array());
	for (int i = 0; i < p_count; i++) {
		const Physics2DDirectSpaceState::ShapeResult &r = p_results[i];
		Dictionary d;
		d["rid"] = r.rid;
		d["collider_id"] = r.collider_id;
		d["collider"] = r.collider;
		d["shape"] = r.shape;
		d["metadata"] = r.metadata;
		ret[i] = d;
	}
	return ret;
}

// A miss gives an empty dictionary, so a script tests for emptiness before it reads a key.
Dictionary Physics2DDirectSpaceState::_intersect_ray(const Vector2 &p_from, const Vector2 &p_to, const Vector<RID> &p_exclude, uint32_t p_layers, bool p_collide_with_bodies, bool p_collide_with_areas) {
	RayResult result;
	if (!intersect_ray(p_from, p_to, result, _exclude_set(p_exclude), p_layers, p_collide_with_bodies, p_collide_with_areas)) {
		return Dictionary();
	}
	Dictionary d;
	d["position"] = result.position;
	d["normal"] = result.normal;
	d["collider_id"] = result.collider_id;
	d["collider"] = result.collider;
	d["shape"] = result.shape;
	d["rid"] = result.rid;
	d["metadata"] = result.metadata;
	return d;
}

Array Physics2DDirectSpaceState::_intersect_point(const Vector2 &p_point, int p_max_results, const Vector<RID> &p_exclude, uint32_t p_layers, bool p_collide_with_bodies, bool p_collide_with_areas) {
	// With the canvas filter off, the id passed here is not used.
	return _intersect_point_impl(p_point, p_max_results, p_exclude, p_layers, p_collide_with_bodies, p_collide_with_areas, false, 0);
}

Array Physics2DDirectSpaceState::_intersect_point_on_canvas(const Vector2 &p_point, ObjectID p_canvas_instance_id, int p_max_results, const Vector<RID> &p_exclude, uint32_t p_layers, bool p_collide_with_bodies, bool p_collide_with_areas) {
	return _intersect_point_impl(p_point, p_max_results, p_exclude, p_layers, p_collide_with_bodies, p_collide_with_areas, true, p_canvas_instance_id);
}

// The flag chooses the query because the id cannot: 0 is a valid canvas id, that of the viewport's
// own canvas.
Array Physics2DDirectSpaceState::_intersect_point_impl(const Vector2 &p_point, int p_max_results, const Vector<RID> &p_exclude, uint32_t p_layers, bool p_collide_with_bodies, bool p_collide_with_areas, bool p_filter_by_canvas, ObjectID p_canvas_instance_id) {
	const Set<RID> exclude = _exclude_set(p_exclude);
	Vector<ShapeResult> results;
	// A negative or impossible size is reported by the resize and leaves no
	// room, so the query writes nothing; one report is enough.
	if (results.resize(p_max_results) != OK) {
		return Array();
	}
	// Both calls leave the pick point argument at its default of false, so objects that do not
	// accept picking are found too.
	int count;
	if (p_filter_by_canvas) {
		count = intersect_point_on_canvas(p_point, p_canvas_instance_id, results.ptrw(), results.size(), exclude, p_layers, p_collide_with_bodies, p_collide_with_areas);
	} else {
		count = intersect_point(p_point, results.ptrw(), results.size(), exclude, p_layers, p_collide_with_bodies, p_collide_with_areas);
	}
	return _shape_results_to_array(results, count);
}

Array Physics2DDirectSpaceState::_intersect_shape(const Ref<Physics2DShapeQueryParameters> &p_shape_query, int p_max_results) {
	FAIL_IF_V(!p_shape_query.is_valid(), Array());
	const Physics2DShapeQueryParameters &q = **p_shape_query;
	Vector<ShapeResult> results;
	// The resize reports a count it refuses; one report is enough.
	if (results.resize(p_max_results) != OK) {
		return Array();
	}
	// The room passed is the vector's actual size, which keeps the query's writes inside it. The
	// exclusions come from the parameters object, so no set is built here.
	const int count = intersect_shape(q.shape, q.transform, q.motion, q.margin, results.ptrw(), results.size(), q.exclude, q.collision_mask, q.collide_with_bodies, q.collide_with_areas);
	return _shape_results_to_array(results, count);
}

Array Physics2DDirectSpaceState::_cast_motion(const Ref<Physics2DShapeQueryParameters> &p_shape_query) {
	FAIL_IF_V(!p_shape_query.is_valid(), Array());
	const Physics2DShapeQueryParameters &q = **p_shape_query;
	// Neither has a starting value: both are read only after the query returns true, so an
	// implementation must set them before it does.
	real_t closest_safe, closest_unsafe;
	if (!cast_motion(q.shape, q.transform, q.motion, q.margin, closest_safe, closest_unsafe, q.exclude, q.collision_mask, q.collide_with_bodies, q.collide_with_areas)) {
		return Array();
	}
	Array ret;
	FAIL_IF_V(ret.resize(2) != OK, Array());
	ret[0] = closest_safe;
	ret[1] = closest_unsafe;
	return ret;
}

// Limits and counts are in pairs, the returned array in single points. A limit of 32 makes room
// for 64 points, and a count of 3 returns 6 entries, with the first pair at indices 0 and 1.
Array Physics2DDirectSpaceState::_collide_shape(const Ref<Physics2DShapeQueryParameters> &p_shape_query, int p_max_results) {
	FAIL_IF_V(!p_shape_query.is_valid(), Array());
	// Rather no room at all than room the vector does not have.
	FAIL_IF_V(p_max_results > COLLIDE_SHAPE_MAX_PAIRS, Array());
	const Physics2DShapeQueryParameters &q = **p_shape_query;
	Vector<Vector2> points;
	// A negative count is refused by the resize's own report; it is held at
	// -1 first so that doubling it cannot overflow.
	if (points.resize(MAX(p_max_results, -1) * 2) != OK) {
		return Array();
	}
	// Starts at 0, so a query that returns true without reporting any pairs gives an empty array.
	int count = 0;
	if (!collide_shape(q.shape, q.transform, q.motion, q.margin, points.ptrw(), points.size() / 2, count, q.exclude, q.collision_mask, q.collide_with_bodies, q.collide_with_areas)) {
		return Array();
	}
	Array ret;
	FAIL_IF_V(ret.resize(count * 2) != OK, Array());
	for (int i = 0; i < count * 2; i++) {
		ret[i] = points[i];
	}
	return ret;
}

// Reports one contact at most, so it needs no limit. Unlike the ray and shape results, the record
// has the collider's id but no object pointer, hence no "collider" key.
Dictionary Physics2DDirectSpaceState::_get_rest_info(const Ref<Physics2DShapeQueryParameters> &p_shape_query) {
	FAIL_IF_V(!p_shape_query.is_valid(), Dictionary());
	const Physics2DShapeQueryParameters &q = **p_shape_query;
	ShapeRestInfo info;
	if (!rest_info(q.shape, q.transform, q.motion, q.margin, &info, q.exclude, q.collision_mask, q.collide_with_bodies, q.collide_with_areas)) {
		return Dictionary();
	}
	Dictionary d;
	d["point"] = info.point;
	d["normal"] = info.normal;
	d["rid"] = info.rid;
	d["collider_id"] = info.collider_id;
	d["shape"] = info.shape;
	d["linear_velocity"] = info.linear_velocity;
	d["metadata"] = info.metadata;
	return d;
}

// The trailing values are defaults for the last parameters of each method and repeat those in its
// declaration, so the two must be changed together.
void Physics2DDirectSpaceState::_bind_methods() {
	// The default mask leaves out the highest bit, while the C++ queries default to all 32. An
	// object whose only layer is that bit is found by a script only when it passes a mask of its
	// own.
	DirectStateQueryBind::bind_query("intersect_point", &Physics2DDirectSpaceState::_intersect_point, 32, Vector<RID>(), 0x7FFFFFFF, true, false);
	DirectStateQueryBind::bind_query("intersect_point_on_canvas", &Physics2DDirectSpaceState::_intersect_point_on_canvas, 32, Vector<RID>(), 0x7FFFFFFF, true, false);
	DirectStateQueryBind::bind_query("intersect_ray", &Physics2DDirectSpaceState::_intersect_ray, Vector<RID>(), 0x7FFFFFFF, true, false);
	// The shape queries take their mask, exclusions and flags from the parameters object, which
	// leaves at most the result limit to default.
	DirectStateQueryBind::bind_query("intersect_shape", &Physics2DDirectSpaceState::_intersect_shape, 32);
	DirectStateQueryBind::bind_query("cast_motion", &Physics2DDirectSpaceState::_cast_motion);
	DirectStateQueryBind::bind_query("collide_shape", &Physics2DDirectSpaceState::_collide_shape, 32);
	DirectStateQueryBind::bind_query("get_rest_info", &Physics2DDirectSpaceState::_get_rest_info);
}
