#pragma once

#include "scene/3d/spatial.h"
#include "scene/main/ray_cast_filter.h"

class CollisionObject;

// Casts one ray into its world's physics space every physics step while
// enabled and keeps the nearest hit, the object as an instance id. The ray
// runs from the node's origin to cast_to through the node's transform; the
// parent collision object is excluded unless told otherwise. The point and
// normal of the last hit stay until the next hit.
class RayCast : public Spatial {
	TDCLASS(RayCast, Spatial);
	TD_MOVED_IN_PARENT_HEED(RayCast, Object::MOVED_HEED_NONE);

	bool enabled = false;
	bool collided = false;
	ObjectID against = 0;
	int against_shape = 0;
	Vector3 collision_point;
	Vector3 collision_normal;
	Vector3 cast_to = Vector3(0, -1, 0);
	RayCastFilter<CollisionObject> filter;
	bool collide_with_areas = false;
	bool collide_with_bodies = true;

	void _update_raycast_state();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_collide_with_areas(bool p_clip) { collide_with_areas = p_clip; }
	bool is_collide_with_areas_enabled() const { return collide_with_areas; }
	void set_collide_with_bodies(bool p_clip) { collide_with_bodies = p_clip; }
	bool is_collide_with_bodies_enabled() const { return collide_with_bodies; }

	void set_enabled(bool p_enabled);
	bool is_enabled() const { return enabled; }
	// An end point that is no number is refused: the space would refuse the
	// ray at every physics step.
	void set_cast_to(const Vector3 &p_point);
	Vector3 get_cast_to() const { return cast_to; }

	void set_collision_mask(uint32_t p_mask) { filter.collision_mask = p_mask; }
	uint32_t get_collision_mask() const { return filter.collision_mask; }
	// Bit numbers outside 0-31 are reported and change nothing; they read
	// false.
	void set_collision_mask_bit(int p_bit, bool p_value) { filter.set_collision_mask_bit(p_bit, p_value); }
	bool get_collision_mask_bit(int p_bit) const { return filter.get_collision_mask_bit(p_bit); }

	void set_exclude_parent_body(bool p_exclude_parent_body);
	bool get_exclude_parent_body() const { return filter.exclude_parent_body; }

	// Casts now, enabled or not; it needs the space's direct state, which
	// the built-in server grants only during the physics step.
	void force_raycast_update();
	bool is_colliding() const { return collided; }
	Object *get_collider() const;
	int get_collider_shape() const { return against_shape; }
	Vector3 get_collision_point() const { return collision_point; }
	Vector3 get_collision_normal() const { return collision_normal; }

	void add_exception_rid(const RID &p_rid) { filter.exclude.insert(p_rid); }
	void add_exception(const Object *p_object);
	void remove_exception_rid(const RID &p_rid) { filter.exclude.erase(p_rid); }
	void remove_exception(const Object *p_object);
	void clear_exceptions() { filter.exclude.clear(); }
};
