/*
 * Turns script calls into the virtual space queries and packs what those write into dictionaries
 * and arrays. Each wrapper taking a query object checks the reference before dereferencing it,
 * then passes its fields on to the matching virtual. A miss and a refused argument both come back
 * as an empty container, so a script cannot tell them apart by the result alone. No state is kept
 * between calls.
 */
#include "servers/physics_direct_space_state.h"

#include "core/class_db.h"
#include "core/error_macros.h"
#include "core/method_bind.h"
#include "servers/direct_state_query_bind.h"
#include "servers/physics_shape_query_parameters.h"

// Builds the set the virtual queries expect; a RID listed twice ends up in it once.
static Set<RID> _space_exclude_set(const Vector<RID> &p_exclude) {
	Set<RID> set;
	for (int i = 0; i < p_exclude.size(); i++) {
		set.insert(p_exclude[i]);
	}
	return set;
}

Dictionary PhysicsDirectSpaceState::_intersect_ray(const Vector3 &p_from, const Vector3 &p_to, const Vector<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) {
	RayResult result;
	// The last argument turns pick filtering off, so objects that do not take picking can be hit
	// too.
	if (!intersect_ray(p_from, p_to, result, _space_exclude_set(p_exclude), p_collision_mask, p_collide_with_bodies, p_collide_with_areas, false)) {
		return Dictionary();
	}
	Dictionary d;
	d["position"] = result.position;
	d["normal"] = result.normal;
	d["collider_id"] = result.collider_id;
	d["collider"] = result.collider;
	d["shape"] = result.shape;
	d["rid"] = result.rid;
	return d;
}

Array PhysicsDirectSpaceState::_intersect_shape(const Ref<PhysicsShapeQueryParameters> &p_shape_query, int p_max_results) {
	FAIL_IF_V(!p_shape_query.is_valid(), Array());
	// A script's count is bounded before a buffer is sized from it.
	FAIL_IF_V(p_max_results < 0 || p_max_results > MAX_QUERY_RESULTS, Array());
	const PhysicsShapeQueryParameters &q = **p_shape_query;
	Vector<ShapeResult> results;
	// The buffer gets its full size before the query, which writes through a raw pointer and is
	// told that size as its limit.
	FAIL_IF_V(results.resize(p_max_results) != OK, Array());
	const int count = intersect_shape(q.shape, q.transform, q.margin, results.ptrw(), results.size(), q.exclude, q.collision_mask, q.collide_with_bodies, q.collide_with_areas);
	Array ret;
	// Bounding by the buffer as well as the count keeps the read inside it even if an override
	// reports more than it was given room for.
	for (int i = 0; i < count && i < results.size(); i++) {
		const ShapeResult &r = results[i];
		Dictionary d;
		d["rid"] = r.rid;
		d["collider_id"] = r.collider_id;
		d["collider"] = r.collider;
		d["shape"] = r.shape;
		ret.push_back(d);
	}
	return ret;
}

Array PhysicsDirectSpaceState::_cast_motion(const Ref<PhysicsShapeQueryParameters> &p_shape_query, const Vector3 &p_motion) {
	FAIL_IF_V(!p_shape_query.is_valid(), Array());
	const PhysicsShapeQueryParameters &q = **p_shape_query;
	// Fractions of the motion: 1 is all of it, so an override that succeeds without writing them
	// yields [1, 1].
	float closest_safe = 1, closest_unsafe = 1;
	if (!cast_motion(q.shape, q.transform, p_motion, q.margin, closest_safe, closest_unsafe, q.exclude, q.collision_mask, q.collide_with_bodies, q.collide_with_areas)) {
		return Array();
	}
	Array ret;
	ret.push_back(closest_safe);
	ret.push_back(closest_unsafe);
	return ret;
}

Array PhysicsDirectSpaceState::_collide_shape(const Ref<PhysicsShapeQueryParameters> &p_shape_query, int p_max_results) {
	FAIL_IF_V(!p_shape_query.is_valid(), Array());
	FAIL_IF_V(p_max_results < 0 || p_max_results > MAX_QUERY_RESULTS, Array());
	const PhysicsShapeQueryParameters &q = **p_shape_query;
	Vector<Vector3> points;
	// Two points per contact: a limit of 3 makes room for 6 points, and the query is told 3 pairs.
	FAIL_IF_V(points.resize(p_max_results * 2) != OK, Array());
	int count = 0;
	if (!collide_shape(q.shape, q.transform, q.margin, points.ptrw(), points.size() / 2, count, q.exclude, q.collision_mask, q.collide_with_bodies, q.collide_with_areas)) {
		return Array();
	}
	Array ret;
	// The pairs are flattened: a count of 2 gives 4 entries, with contact i at 2i and 2i + 1.
	for (int i = 0; i < count * 2 && i < points.size(); i++) {
		ret.push_back(points[i]);
	}
	return ret;
}

Dictionary PhysicsDirectSpaceState::_get_rest_info(const Ref<PhysicsShapeQueryParameters> &p_shape_query) {
	FAIL_IF_V(!p_shape_query.is_valid(), Dictionary());
	const PhysicsShapeQueryParameters &q = **p_shape_query;
	ShapeRestInfo info;
	if (!rest_info(q.shape, q.transform, q.margin, &info, q.exclude, q.collision_mask, q.collide_with_bodies, q.collide_with_areas)) {
		return Dictionary();
	}
	// ShapeRestInfo holds no object pointer, so unlike the ray and shape results this one
	// identifies the collider only by rid and id.
	Dictionary d;
	d["point"] = info.point;
	d["normal"] = info.normal;
	d["rid"] = info.rid;
	d["collider_id"] = info.collider_id;
	d["shape"] = info.shape;
	d["linear_velocity"] = info.linear_velocity;
	return d;
}

void PhysicsDirectSpaceState::_bind_methods() {
	// The four defaults line up with the last four parameters, from the exclusions on. This mask
	// leaves out the top bit, which the C++ default of intersect_ray includes.
	DirectStateQueryBind::bind_query("intersect_ray", &PhysicsDirectSpaceState::_intersect_ray, Vector<RID>(), 0x7FFFFFFF, true, false);
	DirectStateQueryBind::bind_query("intersect_shape", &PhysicsDirectSpaceState::_intersect_shape, 32);
	DirectStateQueryBind::bind_query("cast_motion", &PhysicsDirectSpaceState::_cast_motion);
	DirectStateQueryBind::bind_query("collide_shape", &PhysicsDirectSpaceState::_collide_shape, 32);
	DirectStateQueryBind::bind_query("get_rest_info", &PhysicsDirectSpaceState::_get_rest_info);
}
