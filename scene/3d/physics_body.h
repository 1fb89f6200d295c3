#pragma once

#include "scene/3d/collision_object.h"
#include "scene/resources/physics_material.h"
#include "servers/physics_server.h"

// The base of the 3D nodes that stand for a body of the 3D physics server:
// a collision layer and mask, and collision exceptions, which the server
// keeps on the body (the node only forwards them). Static, kinematic and
// rigid bodies and physical bones answer the three velocity and mass
// queries; here they are those of a body that does not move.
class PhysicsBody : public CollisionObject {
	TDCLASS(PhysicsBody, CollisionObject);

	uint32_t collision_layer = 1;
	uint32_t collision_mask = 1;

	void _set_layers(uint32_t p_layers);
	uint32_t _get_layers() const;

protected:
	explicit PhysicsBody(PhysicsServer::BodyMode p_mode);
	static void _bind_methods();

	// The material handling that static and rigid bodies share: hold the
	// new material, listening to its "changed" (once however often it is
	// given), and push its computed bounce, then friction.
	void _install_material(Ref<PhysicsMaterial> &r_held, const Ref<PhysicsMaterial> &p_material);
	void _push_material(const Ref<PhysicsMaterial> &p_material);

	// The project's gravity for weights, read anew at every conversion; a
	// gravity that is 0 or not finite gives 0, which the callers refuse.
	static real_t _default_gravity();

public:
	virtual Vector3 get_linear_velocity() const { return Vector3(); }
	virtual Vector3 get_angular_velocity() const { return Vector3(); }
	virtual real_t get_inverse_mass() const { return 0; }

	void set_collision_layer(uint32_t p_layer);
	uint32_t get_collision_layer() const { return collision_layer; }
	void set_collision_mask(uint32_t p_mask);
	uint32_t get_collision_mask() const { return collision_mask; }

	// Bit numbers are taken modulo 32.
	void set_collision_layer_bit(int p_bit, bool p_value);
	bool get_collision_layer_bit(int p_bit) const;
	void set_collision_mask_bit(int p_bit, bool p_value);
	bool get_collision_mask_bit(int p_bit) const;

	// One entry per server exception: the body node, or null where the
	// exception is not a body node.
	Array get_collision_exceptions();
	void add_collision_exception_with(Node *p_node);
	void remove_collision_exception_with(Node *p_node);
};

// A body the simulation never moves. It tells the server constant
// velocities (a conveyor belt, a turntable) and carries a material.
class StaticBody : public PhysicsBody {
	TDCLASS(StaticBody, PhysicsBody);

	Vector3 constant_linear_velocity;
	Vector3 constant_angular_velocity;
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

	void set_constant_linear_velocity(const Vector3 &p_vel);
	void set_constant_angular_velocity(const Vector3 &p_vel);
	Vector3 get_constant_linear_velocity() const { return constant_linear_velocity; }
	Vector3 get_constant_angular_velocity() const { return constant_angular_velocity; }

	StaticBody();
};
