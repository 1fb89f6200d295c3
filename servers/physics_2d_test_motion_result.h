#pragma once

#include "core/reference.h"
#include "servers/physics_2d_server.h"

// What the script motion test ("body_test_motion") found, as read-only
// properties. Scripts make it and pass it in; the server writes the record
// directly, while the caller's reference keeps it alive.
class Physics2DTestMotionResult : public Reference {
	TDCLASS(Physics2DTestMotionResult, Reference);

	Physics2DServer::MotionResult result;
	friend class Physics2DServer;

protected:
	static void _bind_methods();

public:
	Physics2DServer::MotionResult *get_result_ptr() const { return const_cast<Physics2DServer::MotionResult *>(&result); }

	Vector2 get_motion() const { return result.motion; }
	Vector2 get_motion_remainder() const { return result.remainder; }
	Vector2 get_collision_point() const { return result.collision_point; }
	Vector2 get_collision_normal() const { return result.collision_normal; }
	Vector2 get_collider_velocity() const { return result.collider_velocity; }
	ObjectID get_collider_id() const { return result.collider_id; }
	RID get_collider_rid() const { return result.collider; }
	// The live object, null when it is gone.
	Object *get_collider() const;
	int get_collider_shape() const { return result.collider_shape; }
};
