#pragma once

#include "scene/2d/collision_object_2d.h"
#include "scene/resources/physics_material.h"
#include "servers/physics_2d_server.h"

// The base of the 2D nodes that stand for a body of the 2D physics server:
// a collision layer and mask, and collision exceptions, which the server
// keeps on the body (the node only forwards them).
class PhysicsBody2D : public CollisionObject2D {
	TDCLASS(PhysicsBody2D, CollisionObject2D);

	uint32_t collision_layer = 1;
	uint32_t collision_mask = 1;

	void _set_layers(uint32_t p_mask);
	uint32_t _get_layers() const;

protected:
	explicit PhysicsBody2D(Physics2DServer::BodyMode p_mode);
	static void _bind_methods();

	// The material handling that static and rigid bodies share: hold the
	// new material, listening to its "changed" (once however often it is
	// given), and push its computed bounce, then friction.
	void _install_material(Ref<PhysicsMaterial> &r_held, const Ref<PhysicsMaterial> &p_material);
	void _push_material(const Ref<PhysicsMaterial> &p_material);

public:
	void set_collision_layer(uint32_t p_layer);
	uint32_t get_collision_layer() const { return collision_layer; }
	void set_collision_mask(uint32_t p_mask);
	uint32_t get_collision_mask() const { return collision_mask; }

	// Bit numbers outside 0-31 are reported and change nothing; they read
	// false.
	void set_collision_mask_bit(int p_bit, bool p_value);
	bool get_collision_mask_bit(int p_bit) const;
	void set_collision_layer_bit(int p_bit, bool p_value);
	bool get_collision_layer_bit(int p_bit) const;

	Array get_collision_exceptions();
	void add_collision_exception_with(Node *p_node);
	void remove_collision_exception_with(Node *p_node);
};

// A body the simulation never moves. It tells the server constant
// velocities (a conveyor belt, a turntable) and carries a material.
class StaticBody2D : public PhysicsBody2D {
	TDCLASS(StaticBody2D, PhysicsBody2D);

	Vector2 constant_linear_velocity;
	real_t constant_angular_velocity = 0;
	Ref<PhysicsMaterial> physics_material_override;

	void _reload_physics_characteristics();

protected:
	static void _bind_methods();

public:
	// Deprecated: they go through the material override.
	void set_friction(real_t p_friction);
	real_t get_friction() const;
	void set_bounce(real_t p_bounce);
	real_t get_bounce() const;

	void set_physics_material_override(const Ref<PhysicsMaterial> &p_physics_material_override);
	Ref<PhysicsMaterial> get_physics_material_override() const { return physics_material_override; }

	void set_constant_linear_velocity(const Vector2 &p_vel);
	void set_constant_angular_velocity(real_t p_vel);
	Vector2 get_constant_linear_velocity() const { return constant_linear_velocity; }
	real_t get_constant_angular_velocity() const { return constant_angular_velocity; }

	StaticBody2D();
};
