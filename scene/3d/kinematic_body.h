#pragma once

#include "scene/3d/physics_body.h"
#include "scene/main/floor_carry.h"

class KinematicCollision;

// A body that scripts move themselves: the simulation never pushes it, but
// it collides. move_and_collide sweeps to the first contact; move_and_slide
// moves one frame with a velocity, sliding along what it hits and sorting
// each contact into floor, wall or ceiling against a floor normal; the snap
// variant keeps a body that stood on a floor glued to it. The locked linear
// axes (move_lock_x, _y, _z) take no part in any of these motions. The
// script-facing collision records are cached: one for move_and_collide and
// one per slide index, refreshed in place, so a character allocates nothing
// per frame.
class KinematicBody : public PhysicsBody {
	TDCLASS(KinematicBody, PhysicsBody);
	TD_MOVED_IN_PARENT_HEED(KinematicBody, Object::MOVED_HEED_NONE);

public:
	// One contact, all vectors in global space.
	struct Collision {
		Vector3 collision_point;
		Vector3 normal;
		Vector3 collider_velocity;
		ObjectID collider_id = 0;
		RID collider_rid;
		int collider_shape = 0;
		Variant collider_metadata;
		Vector3 remainder;
		Vector3 travel;
		int local_shape = 0;
	};

private:
	uint16_t locked_axis = 0;
	real_t margin = 0.001;
	Vector3 floor_velocity;
	// What the floor of the last slide does to the body in the next one.
	FloorCarry<Vector3, Vector3> carry;
	// The body stood on at the last slide, for its speed at the next (by
	// its object, whose being there says the body is too).
	RID on_floor_body;
	ObjectID on_floor_id = 0;
	bool on_floor = false;
	bool on_ceiling = false;
	bool on_wall = false;
	Vector<Collision> colliders;
	Vector<Ref<KinematicCollision>> slide_colliders;
	Ref<KinematicCollision> motion_cache;

	Vector3 _locked(const Vector3 &p_vector) const;
	Ref<KinematicCollision> _move(const Vector3 &p_motion, bool p_infinite_inertia = true, bool p_exclude_raycast_shapes = true, bool p_test_only = false);
	Ref<KinematicCollision> _get_slide_collision(int p_index);
	// Records one slide contact: floor, wall or ceiling. True when the
	// body stopped on a slope, the slide then ending at once.
	void _stand_on(const Collision &p_collision);
	bool _slide_contact(const Collision &p_collision, const Vector3 &p_floor_normal, bool p_stop_on_slope, float p_floor_limit, const Vector3 &p_direction, Vector3 &r_motion, Vector3 &r_carried, Vector3 &r_velocity);

	// Records that scripts keep outlive the body: they forget it as soon
	// as it is freed, though its memory may go only later.
	void _forget_records();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	bool move_and_collide(const Vector3 &p_motion, bool p_infinite_inertia, Collision &r_collision, bool p_exclude_raycast_shapes = true, bool p_test_only = false);
	bool test_move(const Transform &p_from, const Vector3 &p_motion, bool p_infinite_inertia = true);
	bool separate_raycast_shapes(bool p_infinite_inertia, Collision &r_collision);

	void set_axis_lock(PhysicsServer::BodyAxis p_axis, bool p_lock);
	bool get_axis_lock(PhysicsServer::BodyAxis p_axis) const;

	void set_safe_margin(real_t p_margin);
	real_t get_safe_margin() const { return margin; }

	// A maximum of slides of 0 or less moves nothing.
	Vector3 move_and_slide(const Vector3 &p_linear_velocity, const Vector3 &p_floor_normal = Vector3(0, 0, 0), bool p_stop_on_slope = false, int p_max_slides = 4, float p_floor_max_angle = 0.785398f, bool p_infinite_inertia = true);
	Vector3 move_and_slide_with_snap(const Vector3 &p_linear_velocity, const Vector3 &p_snap, const Vector3 &p_floor_normal = Vector3(0, 0, 0), bool p_stop_on_slope = false, int p_max_slides = 4, float p_floor_max_angle = 0.785398f, bool p_infinite_inertia = true);
	bool is_on_floor() const { return on_floor; }
	bool is_on_wall() const { return on_wall; }
	bool is_on_ceiling() const { return on_ceiling; }
	Vector3 get_floor_velocity() const { return floor_velocity; }

	int get_slide_count() const { return colliders.size(); }
	Collision get_slide_collision(int p_index) const;

	KinematicBody();
	~KinematicBody();
};

// One contact of a kinematic body as scripts see it. The body makes and
// refills these; the owner pointer is cleared when the body goes, so a
// record a script keeps stays readable.
class KinematicCollision : public Reference {
	TDCLASS(KinematicCollision, Reference);

	KinematicBody *owner = nullptr;
	friend class KinematicBody;
	KinematicBody::Collision collision;

protected:
	static void _bind_methods();

public:
	Vector3 get_position() const { return collision.collision_point; }
	Vector3 get_normal() const { return collision.normal; }
	Vector3 get_travel() const { return collision.travel; }
	Vector3 get_remainder() const { return collision.remainder; }
	Object *get_local_shape() const;
	Object *get_collider() const;
	ObjectID get_collider_id() const { return collision.collider_id; }
	Object *get_collider_shape() const;
	int get_collider_shape_index() const { return collision.collider_shape; }
	Vector3 get_collider_velocity() const { return collision.collider_velocity; }
	// Always empty: the metadata the server reports is not handed out.
	Variant get_collider_metadata() const { return Variant(); }
};
