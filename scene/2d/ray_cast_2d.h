#pragma once

#include "scene/2d/node_2d.h"
#include "scene/main/ray_cast_filter.h"

class CollisionObject2D;

// Casts one ray into its world's physics space every physics frame while
// enabled and keeps the nearest hit. The ray runs from the node's position
// to cast_to through the node's transform; the parent collision object is
// excluded unless told otherwise.
class RayCast2D : public Node2D {
	TDCLASS(RayCast2D, Node2D);
	TD_MOVED_IN_PARENT_HEED(RayCast2D, Object::MOVED_HEED_NONE);

	bool enabled = false;
	bool collided = false;
	ObjectID against = 0;
	int against_shape = 0;
	Vector2 collision_point;
	Vector2 collision_normal;
	RayCastFilter<CollisionObject2D> filter;
	Vector2 cast_to = Vector2(0, 50);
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
	void set_cast_to(const Vector2 &p_point) { cast_to = p_point; }
	Vector2 get_cast_to() const { return cast_to; }

	void set_collision_mask(uint32_t p_mask) { filter.collision_mask = p_mask; }
	uint32_t get_collision_mask() const { return filter.collision_mask; }
	// Bit numbers outside 0-31 are reported and change nothing; they read
	// false.
	void set_collision_mask_bit(int p_bit, bool p_value) { filter.set_collision_mask_bit(p_bit, p_value); }
	bool get_collision_mask_bit(int p_bit) const { return filter.get_collision_mask_bit(p_bit); }

	void set_exclude_parent_body(bool p_exclude_parent_body);
	bool get_exclude_parent_body() const { return filter.exclude_parent_body; }

	void force_raycast_update();
	bool is_colliding() const { return collided; }
	Object *get_collider() const;
	int get_collider_shape() const { return against_shape; }
	Vector2 get_collision_point() const { return collision_point; }
	Vector2 get_collision_normal() const { return collision_normal; }

	void add_exception_rid(const RID &p_rid) { filter.exclude.insert(p_rid); }
	void add_exception(const Object *p_object);
	void remove_exception_rid(const RID &p_rid) { filter.exclude.erase(p_rid); }
	void remove_exception(const Object *p_object);
	void clear_exceptions() { filter.exclude.clear(); }
};
