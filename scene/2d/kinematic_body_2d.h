#pragma once

#include "scene/2d/physics_body_2d.h"
#include "scene/main/floor_carry.h"

class KinematicCollision2D;

// A body that scripts move themselves: the simulation never pushes it, but
// it collides. move_and_collide sweeps to the first contact;
// move_and_slide moves one frame with a velocity, sliding along what it
// hits and sorting each contact into floor, wall or ceiling against a floor
// direction; the snap variant keeps a body that stood on a floor glued to
// it. With sync to physics on, the node follows the server body after each
// step and a transform set on the node becomes the body's next target.
class KinematicBody2D : public PhysicsBody2D {
	TDCLASS(KinematicBody2D, PhysicsBody2D);
	TD_MOVED_IN_PARENT_HEED(KinematicBody2D, Object::MOVED_HEED_NONE);

public:
	struct Collision {
		Vector2 collision;
		Vector2 normal;
		Vector2 collider_vel;
		ObjectID collider = 0;
		RID collider_rid;
		int collider_shape = 0;
		Variant collider_metadata;
		Vector2 remainder;
		Vector2 travel;
		int local_shape = 0;
	};

private:
	real_t margin = 0.08;
	Vector2 floor_velocity;
	RID on_floor_body;
	// What the floor of the last slide does to the body in the next one.
	FloorCarry<Vector2, real_t> carry;
	bool on_floor = false;
	bool on_ceiling = false;
	bool on_wall = false;
	bool sync_to_physics = false;

	Vector<Collision> colliders;
	Vector<Ref<KinematicCollision2D>> slide_colliders;
	Ref<KinematicCollision2D> motion_cache;
	Transform2D last_valid_transform;

	Ref<KinematicCollision2D> _move(const Vector2 &p_motion, bool p_infinite_inertia = true, bool p_exclude_raycast_shapes = true, bool p_test_only = false);
	Ref<KinematicCollision2D> _get_slide_collision(int p_index);
	void _direct_state_changed(Object *p_state);
	void _stand_on(const Collision &p_collision);
	void _forget_records();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	bool move_and_collide(const Vector2 &p_motion, bool p_infinite_inertia, Collision &r_collision, bool p_exclude_raycast_shapes = true, bool p_test_only = false);
	bool test_move(const Transform2D &p_from, const Vector2 &p_motion, bool p_infinite_inertia = true);
	bool separate_raycast_shapes(bool p_infinite_inertia, Collision &r_collision);

	void set_safe_margin(float p_margin) { margin = p_margin; }
	float get_safe_margin() const { return margin; }

	// A negative p_max_slides is refused as 0 (nothing moves).
	Vector2 move_and_slide(const Vector2 &p_linear_velocity, const Vector2 &p_floor_direction = Vector2(0, 0), bool p_stop_on_slope = false, int p_max_slides = 4, float p_floor_max_angle = Math::deg2rad((float)45), bool p_infinite_inertia = true);
	Vector2 move_and_slide_with_snap(const Vector2 &p_linear_velocity, const Vector2 &p_snap, const Vector2 &p_floor_direction = Vector2(0, 0), bool p_stop_on_slope = false, int p_max_slides = 4, float p_floor_max_angle = Math::deg2rad((float)45), bool p_infinite_inertia = true);
	bool is_on_floor() const { return on_floor; }
	bool is_on_wall() const { return on_wall; }
	bool is_on_ceiling() const { return on_ceiling; }
	Vector2 get_floor_velocity() const { return floor_velocity; }

	int get_slide_count() const { return colliders.size(); }
	Collision get_slide_collision(int p_index) const;

	void set_sync_to_physics(bool p_enable);
	bool is_sync_to_physics_enabled() const { return sync_to_physics; }

	KinematicBody2D();
	~KinematicBody2D();
};

// One contact of a kinematic body as scripts see it. The body makes and
// refills these; the owner pointer is cleared when the body goes, so a
// record a script keeps stays readable.
class KinematicCollision2D : public Reference {
	TDCLASS(KinematicCollision2D, Reference);

	KinematicBody2D *owner = nullptr;
	friend class KinematicBody2D;
	KinematicBody2D::Collision collision;

protected:
	static void _bind_methods();

public:
	Vector2 get_position() const { return collision.collision; }
	Vector2 get_normal() const { return collision.normal; }
	Vector2 get_travel() const { return collision.travel; }
	Vector2 get_remainder() const { return collision.remainder; }
	Object *get_local_shape() const;
	Object *get_collider() const;
	ObjectID get_collider_id() const { return collision.collider; }
	Object *get_collider_shape() const;
	int get_collider_shape_index() const { return collision.collider_shape; }
	Vector2 get_collider_velocity() const { return collision.collider_vel; }
	Variant get_collider_metadata() const { return collision.collider_metadata; }
};
