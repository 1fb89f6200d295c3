#include "servers/physics/physics_direct_space_state_sw.h"

#include "core/object_db.h"
#include "servers/physics/area_sw.h"
#include "servers/physics/body_sw.h"
#include "servers/physics/broad_phase_sw.h"
#include "servers/physics/collision_object_sw.h"
#include "servers/physics/physics_server_sw.h"
#include "servers/physics/shape_sw.h"
#include "servers/physics/space_sw.h"

#include <functional>

// Whether a query with these filters looks at p_object at all.
static bool _can_collide_with(const CollisionObjectSW *p_object, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) {
	if (!(p_object->get_collision_layer() & p_collision_mask)) {
		return false;
	}
	if (p_object->get_type() == CollisionObjectSW::TYPE_AREA && !p_collide_with_areas) {
		return false;
	}
	if (p_object->get_type() == CollisionObjectSW::TYPE_BODY && !p_collide_with_bodies) {
		return false;
	}
	return true;
}

// Calls p_visit with every (object, shape) the cull returned, in its order.
static void _visit(SpaceSW *p_space, int p_amount, const std::function<void(CollisionObjectSW *, int)> &p_visit) {
	for (int i = 0; i < p_amount; i++) {
		p_visit(p_space->intersection_query_results[i], p_space->intersection_query_subindex_results[i]);
	}
}

int PhysicsDirectSpaceStateSW::intersect_point(const Vector3 &p_point, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) {
	FAIL_IF_V(space->is_locked(), 0);
	if (p_result_max <= 0) {
		return 0;
	}
	int count = 0;
	const int amount = space->get_broadphase()->cull_point(p_point, space->intersection_query_results, SpaceSW::INTERSECTION_QUERY_MAX, space->intersection_query_subindex_results);
	_visit(
			space, amount,
			[&](CollisionObjectSW *p_object, int p_shape) {
				if (count >= p_result_max || !_can_collide_with(p_object, p_collision_mask, p_collide_with_bodies, p_collide_with_areas) || p_exclude.has(p_object->get_self())) {
					return;
				}
				const Transform inv_xform = (p_object->get_transform() * p_object->get_shape_transform(p_shape)).affine_inverse();
				if (!p_object->get_shape(p_shape)->intersect_point(inv_xform.xform(p_point))) {
					return;
				}
				ShapeResult &r = r_results[count++];
				r.rid = p_object->get_self();
				r.collider_id = p_object->get_instance_id();
				r.collider = r.collider_id ? ObjectDB::get_instance(r.collider_id) : nullptr;
				r.shape = p_shape;
			});
	return count;
}

bool PhysicsDirectSpaceStateSW::intersect_ray(const Vector3 &p_from, const Vector3 &p_to, RayResult &r_result, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas, bool p_pick_ray) {
	FAIL_IF_V(space->is_locked(), false);
	const Vector3 direction = (p_to - p_from).normalized();

	bool collided = false;
	real_t min_d = 1e10;
	Vector3 res_point, res_normal;
	int res_shape = 0;
	const CollisionObjectSW *res_obj = nullptr;

	const int amount = space->get_broadphase()->cull_segment(p_from, p_to, space->intersection_query_results, SpaceSW::INTERSECTION_QUERY_MAX, space->intersection_query_subindex_results);
	_visit(
			space, amount,
			[&](CollisionObjectSW *p_object, int p_shape) {
				if (!_can_collide_with(p_object, p_collision_mask, p_collide_with_bodies, p_collide_with_areas)) {
					return;
				}
				if (p_pick_ray && !p_object->is_ray_pickable()) {
					return;
				}
				if (p_exclude.has(p_object->get_self())) {
					return;
				}
				const Transform inv_xform = p_object->get_shape_inv_transform(p_shape) * p_object->get_inv_transform();
				const Vector3 local_from = inv_xform.xform(p_from);
				const Vector3 local_to = inv_xform.xform(p_to);
				Vector3 shape_point, shape_normal;
				if (!p_object->get_shape(p_shape)->intersect_segment(local_from, local_to, shape_point, shape_normal)) {
					return;
				}
				const Transform xform = p_object->get_transform() * p_object->get_shape_transform(p_shape);
				shape_point = xform.xform(shape_point);
				const real_t ld = direction.dot(shape_point);
				if (ld < min_d) {
					min_d = ld;
					res_point = shape_point;
					res_normal = inv_xform.basis.xform_inv(shape_normal).normalized();
					res_shape = p_shape;
					res_obj = p_object;
					collided = true;
				}
			});

	if (!collided) {
		return false;
	}
	r_result.collider_id = res_obj->get_instance_id();
	r_result.collider = r_result.collider_id ? ObjectDB::get_instance(r_result.collider_id) : nullptr;
	r_result.normal = res_normal;
	r_result.position = res_point;
	r_result.rid = res_obj->get_self();
	r_result.shape = res_shape;
	return true;
}

Vector3 PhysicsDirectSpaceStateSW::get_closest_point_to_object_volume(RID p_object, const Vector3 p_point) const {
	const PhysicsServerSW *server = PhysicsServerSW::singleton;
	const CollisionObjectSW *obj = nullptr;
	if (server) {
		obj = server->get_area(p_object);
		if (!obj) {
			obj = server->get_body(p_object);
		}
	}
	FAIL_IF_V(!obj, Vector3());
	FAIL_IF_V(obj->get_space() != space, Vector3());

	real_t min_distance = 1e20;
	Vector3 min_point;
	bool shapes_found = false;
	for (int i = 0; i < obj->get_shape_count(); i++) {
		if (obj->is_shape_disabled(i)) {
			continue;
		}
		const Transform shape_xform = obj->get_transform() * obj->get_shape_transform(i);
		const Vector3 local = shape_xform.affine_inverse().xform(p_point);
		const Vector3 point = shape_xform.xform(obj->get_shape(i)->get_closest_point_to(local));
		const real_t dist = point.distance_to(p_point);
		if (dist < min_distance) {
			min_distance = dist;
			min_point = point;
		}
		shapes_found = true;
	}
	if (!shapes_found) {
		return obj->get_transform().origin;
	}
	return min_point;
}
