/*
 * Runs one physics ray per internal physics step for a scene node and keeps the outcome for later
 * reading. Entering the tree or calling set_enabled switches the step notification, the
 * notification leads to _update_raycast_state, and the getters return what that cast stored.
 * force_raycast_update runs the same cast without asking whether the node is enabled. The layer
 * mask and the exclusions sit in the filter, which is handed over at each cast, so a change to
 * them shows at the next one.
 */
#include "scene/3d/ray_cast.h"

#include "core/class_db.h"
#include "core/math/finite.h"
#include "core/object_db.h"
#include "scene/3d/collision_object.h"
#include "scene/resources/world.h"
#include "servers/physics_direct_space_state.h"
#include "servers/physics_server.h"

void RayCast::set_enabled(bool p_enabled) {
	enabled = p_enabled;
	// Outside the tree only the flag is kept; NOTIFICATION_ENTER_TREE reads it and starts the
	// processing then.
	if (is_inside_tree()) {
		set_physics_process_internal(p_enabled);
	}
	// No step runs after this to clear the flag, so is_colliding would go on reporting the last
	// hit.
	if (!p_enabled) {
		collided = false;
	}
}

Object *RayCast::get_collider() const {
	// An id of 0 means no hit. The lookup by id gives null for a collider freed since the cast,
	// where a kept pointer would dangle.
	return against ? ObjectDB::get_instance(against) : nullptr;
}

void RayCast::set_cast_to(const Vector3 &p_point) {
	FAIL_IF(!is_finite(p_point));
	cast_to = p_point;
}

void RayCast::set_exclude_parent_body(bool p_exclude_parent_body) {
	// Outside the tree there is no parent to exclude yet, so null goes in and entering the tree
	// applies the exclusion.
	filter.set_exclude_parent_body(p_exclude_parent_body, is_inside_tree() ? get_parent() : nullptr);
}

void RayCast::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			set_physics_process_internal(enabled);
			filter.apply_parent_exclusion(get_parent());
		} break;
		case NOTIFICATION_EXIT_TREE: {
			if (enabled) {
				set_physics_process_internal(false);
			}
		} break;
		case NOTIFICATION_INTERNAL_PHYSICS_PROCESS: {
			if (enabled) {
				_update_raycast_state();
			}
		} break;
	}
}

void RayCast::_update_raycast_state() {
	Ref<World> w3d = get_world();
	// A failed check leaves the result of the previous cast as it was.
	FAIL_IF(w3d.is_null());
	PhysicsServer *ps = PhysicsServer::get_singleton();
	PhysicsDirectSpaceState *dss = ps ? ps->space_get_direct_state(w3d->get_space()) : nullptr;
	FAIL_IF(!dss);

	const Transform gt = get_global_transform();
	// A ray of no length would hit nothing; a tiny one still finds overlaps.
	const Vector3 to = cast_to == Vector3() ? Vector3(0, 0.01, 0) : cast_to;
	PhysicsDirectSpaceState::RayResult rr;
	// The end point is local to the node: at (2, 5, 0), unrotated and unscaled, a cast_to of (0,
	// -1, 0) gives a ray from (2, 5, 0) to (2, 4, 0).
	if (dss->intersect_ray(gt.get_origin(), gt.xform(to), rr, filter.exclude, filter.collision_mask, collide_with_bodies, collide_with_areas, false)) {
		collided = true;
		against = rr.collider_id;
		collision_point = rr.position;
		collision_normal = rr.normal;
		against_shape = rr.shape;
	} else {
		collided = false;
		against = 0;
		against_shape = 0;
	}
}

void RayCast::force_raycast_update() {
	_update_raycast_state();
}

void RayCast::add_exception(const Object *p_object) {
	filter.add_exception(p_object);
}

void RayCast::remove_exception(const Object *p_object) {
	filter.remove_exception(p_object);
}

void RayCast::_bind_methods() {
	ClassDB::bind_method("set_enabled", &RayCast::set_enabled);
	ClassDB::bind_method("is_enabled", &RayCast::is_enabled);
	ClassDB::bind_method("set_cast_to", &RayCast::set_cast_to);
	ClassDB::bind_method("get_cast_to", &RayCast::get_cast_to);
	ClassDB::bind_method("is_colliding", &RayCast::is_colliding);
	ClassDB::bind_method("force_raycast_update", &RayCast::force_raycast_update);
	ClassDB::bind_method("get_collider", &RayCast::get_collider);
	ClassDB::bind_method("get_collider_shape", &RayCast::get_collider_shape);
	ClassDB::bind_method("get_collision_point", &RayCast::get_collision_point);
	ClassDB::bind_method("get_collision_normal", &RayCast::get_collision_normal);
	ClassDB::bind_method("add_exception_rid", &RayCast::add_exception_rid);
	ClassDB::bind_method("add_exception", &RayCast::add_exception);
	ClassDB::bind_method("remove_exception_rid", &RayCast::remove_exception_rid);
	ClassDB::bind_method("remove_exception", &RayCast::remove_exception);
	ClassDB::bind_method("clear_exceptions", &RayCast::clear_exceptions);
	ClassDB::bind_method("set_collision_mask", &RayCast::set_collision_mask);
	ClassDB::bind_method("get_collision_mask", &RayCast::get_collision_mask);
	ClassDB::bind_method("set_collision_mask_bit", &RayCast::set_collision_mask_bit);
	ClassDB::bind_method("get_collision_mask_bit", &RayCast::get_collision_mask_bit);
	ClassDB::bind_method("set_exclude_parent_body", &RayCast::set_exclude_parent_body);
	ClassDB::bind_method("get_exclude_parent_body", &RayCast::get_exclude_parent_body);
	ClassDB::bind_method("set_collide_with_areas", &RayCast::set_collide_with_areas);
	ClassDB::bind_method("is_collide_with_areas_enabled", &RayCast::is_collide_with_areas_enabled);
	ClassDB::bind_method("set_collide_with_bodies", &RayCast::set_collide_with_bodies);
	ClassDB::bind_method("is_collide_with_bodies_enabled", &RayCast::is_collide_with_bodies_enabled);

	// The accessor strings must match the names bound above. A property name may differ from its
	// setter's, as exclude_parent does.
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "enabled"), "set_enabled", "is_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "exclude_parent"), "set_exclude_parent_body", "get_exclude_parent_body");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "cast_to"), "set_cast_to", "get_cast_to");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_mask", PROPERTY_HINT_LAYERS_3D_PHYSICS), "set_collision_mask", "get_collision_mask");
	ADD_GROUP("Collide With", "collide_with");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "collide_with_areas"), "set_collide_with_areas", "is_collide_with_areas_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "collide_with_bodies"), "set_collide_with_bodies", "is_collide_with_bodies_enabled");
}
