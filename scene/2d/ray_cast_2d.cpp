/*
 * Casts a ray through the world's 2D physics space and stores the outcome for scripts to read
 * later. While enabled and in the tree, the node takes the internal physics notification, which
 * runs _update_raycast_state; force_raycast_update runs the same query on demand. The getters do
 * no casting, so they answer from the last query. The exclusions and the mask live in the filter,
 * which is handed to each query.
 */
#include "scene/2d/ray_cast_2d.h"

#include "core/class_db.h"
#include "core/object_db.h"
#include "scene/2d/collision_object_2d.h"
#include "scene/resources/world_2d.h"
#include "servers/physics_2d_server.h"

// Outside the tree only the flag is stored, and entering the tree turns processing on from it.
// Disabling also drops the hit flag, since no later frame would refresh it.
void RayCast2D::set_enabled(bool p_enabled) {
	enabled = p_enabled;
	if (is_inside_tree()) {
		set_physics_process_internal(p_enabled);
	}
	if (!p_enabled) {
		collided = false;
	}
}

// The collider is kept as an instance id and looked up on each call, so one freed since the last
// cast gives null instead of a dangling pointer. Id 0 means the last cast hit nothing.
Object *RayCast2D::get_collider() const {
	return against ? ObjectDB::get_instance(against) : nullptr;
}

void RayCast2D::set_exclude_parent_body(bool p_exclude_parent_body) {
	// Outside the tree there is no parent to pass, so null goes in and NOTIFICATION_ENTER_TREE
	// applies the exclusion once the parent is known.
	filter.set_exclude_parent_body(p_exclude_parent_body, is_inside_tree() ? get_parent() : nullptr);
}

void RayCast2D::_notification(int p_what) {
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
		case NOTIFICATION_DRAW: {
			// Drawn only under the debug-collisions hint, never set here.
		} break;
	}
}

void RayCast2D::_update_raycast_state() {
	Ref<World2D> w2d = get_world_2d();
	// Both checks leave before any field is written, so the previous result stays in place when
	// there is no world or no space state.
	FAIL_IF(w2d.is_null());
	Physics2DDirectSpaceState *dss = Physics2DServer::get_singleton()->space_get_direct_state(w2d->get_space());
	FAIL_IF(!dss);

	// The end point is local to the node, so rotation and scale act on it. With the node at (100,
	// 20), unrotated and scaled by 2, a cast_to of (0, 50) casts from (100, 20) to (100, 120).
	const Transform2D gt = get_global_transform();
	// A ray of no length would hit nothing; a tiny one still finds overlaps.
	const Vector2 to = cast_to == Vector2() ? Vector2(0, 0.01) : cast_to;
	Physics2DDirectSpaceState::RayResult rr;
	if (dss->intersect_ray(gt.get_origin(), gt.xform(to), rr, filter.exclude, filter.collision_mask, collide_with_bodies, collide_with_areas)) {
		collided = true;
		against = rr.collider_id;
		collision_point = rr.position;
		collision_normal = rr.normal;
		against_shape = rr.shape;
	} else {
		// The point and normal keep the values of the last hit, so they describe the current cast
		// only while is_colliding() is true.
		collided = false;
		against = 0;
		against_shape = 0;
	}
}

// Does not look at the enabled flag, so a disabled ray can be cast by hand; useful too after
// moving the node, when the stored result is from an earlier position.
void RayCast2D::force_raycast_update() {
	_update_raycast_state();
}

void RayCast2D::add_exception(const Object *p_object) {
	filter.add_exception(p_object);
}

void RayCast2D::remove_exception(const Object *p_object) {
	filter.remove_exception(p_object);
}

void RayCast2D::_bind_methods() {
	ClassDB::bind_method("set_enabled", &RayCast2D::set_enabled);
	ClassDB::bind_method("is_enabled", &RayCast2D::is_enabled);
	ClassDB::bind_method("set_cast_to", &RayCast2D::set_cast_to);
	ClassDB::bind_method("get_cast_to", &RayCast2D::get_cast_to);
	ClassDB::bind_method("is_colliding", &RayCast2D::is_colliding);
	ClassDB::bind_method("force_raycast_update", &RayCast2D::force_raycast_update);
	ClassDB::bind_method("get_collider", &RayCast2D::get_collider);
	ClassDB::bind_method("get_collider_shape", &RayCast2D::get_collider_shape);
	ClassDB::bind_method("get_collision_point", &RayCast2D::get_collision_point);
	ClassDB::bind_method("get_collision_normal", &RayCast2D::get_collision_normal);
	ClassDB::bind_method("add_exception_rid", &RayCast2D::add_exception_rid);
	ClassDB::bind_method("add_exception", &RayCast2D::add_exception);
	ClassDB::bind_method("remove_exception_rid", &RayCast2D::remove_exception_rid);
	ClassDB::bind_method("remove_exception", &RayCast2D::remove_exception);
	ClassDB::bind_method("clear_exceptions", &RayCast2D::clear_exceptions);
	ClassDB::bind_method("set_collision_mask", &RayCast2D::set_collision_mask);
	ClassDB::bind_method("get_collision_mask", &RayCast2D::get_collision_mask);
	ClassDB::bind_method("set_collision_mask_bit", &RayCast2D::set_collision_mask_bit);
	ClassDB::bind_method("get_collision_mask_bit", &RayCast2D::get_collision_mask_bit);
	ClassDB::bind_method("set_exclude_parent_body", &RayCast2D::set_exclude_parent_body);
	ClassDB::bind_method("get_exclude_parent_body", &RayCast2D::get_exclude_parent_body);
	ClassDB::bind_method("set_collide_with_areas", &RayCast2D::set_collide_with_areas);
	ClassDB::bind_method("is_collide_with_areas_enabled", &RayCast2D::is_collide_with_areas_enabled);
	ClassDB::bind_method("set_collide_with_bodies", &RayCast2D::set_collide_with_bodies);
	ClassDB::bind_method("is_collide_with_bodies_enabled", &RayCast2D::is_collide_with_bodies_enabled);

	// Properties find their accessors by the bound names above, so renaming one means changing
	// both places.
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "enabled"), "set_enabled", "is_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "exclude_parent"), "set_exclude_parent_body", "get_exclude_parent_body");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "cast_to"), "set_cast_to", "get_cast_to");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_mask", PROPERTY_HINT_LAYERS_2D_PHYSICS), "set_collision_mask", "get_collision_mask");
	ADD_GROUP("Collide With", "collide_with");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "collide_with_areas"), "set_collide_with_areas", "is_collide_with_areas_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "collide_with_bodies"), "set_collide_with_bodies", "is_collide_with_bodies_enabled");
}
