#pragma once

#include "core/set.h"
#include "core/vector.h"
#include "scene/3d/rigid_body.h"

class PhysicsDirectBodyState;
class VehicleBody;

// One wheel of a VehicleBody, placed as its direct child. Its placement
// when it enters the tree gives the suspension's top (the origin), the way
// it extends (minus local Y) and the axle (local X); the body casts a ray
// along the suspension each physics step and moves the node to show travel,
// steering and spin. The wheel itself does no physics.
class VehicleWheel : public Spatial {
	TDCLASS(VehicleWheel, Spatial);

	friend class VehicleBody;

	Transform world_transform;
	bool use_as_traction = false;
	bool use_as_steering = false;

	Vector3 chassis_connection_point;
	Vector3 wheel_direction;
	Vector3 wheel_axle;

	real_t suspension_rest_length = 0.15;
	real_t suspension_travel_cm = 500;
	real_t radius = 0.5;
	real_t suspension_stiffness = 5.88;
	real_t damping_compression = 0.83;
	real_t damping_relaxation = 0.88;
	real_t friction_slip = 10.5;
	real_t suspension_max_force = 6000;

	real_t rotation = 0;
	real_t delta_rotation = 0;
	real_t roll_influence = 0.1;
	real_t clipped_inv_contact_dot = 1;
	real_t suspension_relative_velocity = 0;
	real_t suspension_force = 0;
	// A wheel grips until a step says otherwise.
	real_t skidinfo = 1;

	struct ContactRecord {
		Vector3 contact_normal;
		Vector3 contact_point;
		// At rest until the first ray says otherwise.
		real_t suspension_length = 0.15;
		Vector3 hard_point;
		Vector3 world_direction;
		Vector3 world_axle;
		bool in_contact = false;
		// The body under the wheel, by id: it may be freed between steps.
		ObjectID ground_id = 0;
	} contact;

	VehicleBody *body = nullptr;
	// Until the first ray, the suspension follows the rest length.
	bool cast_yet = false;

	void _update(PhysicsDirectBodyState *p_state);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	String get_configuration_warning() const override;

	// A radius of 0 or less divides the spin by nothing: refused.
	void set_radius(real_t p_radius);
	real_t get_radius() const { return radius; }
	void set_suspension_rest_length(real_t p_length);
	real_t get_suspension_rest_length() const { return suspension_rest_length; }
	void set_suspension_travel(real_t p_length);
	real_t get_suspension_travel() const { return suspension_travel_cm * real_t(0.01); }
	void set_suspension_stiffness(real_t p_value);
	real_t get_suspension_stiffness() const { return suspension_stiffness; }
	void set_suspension_max_force(real_t p_value);
	real_t get_suspension_max_force() const { return suspension_max_force; }
	void set_damping_compression(real_t p_value);
	real_t get_damping_compression() const { return damping_compression; }
	void set_damping_relaxation(real_t p_value);
	real_t get_damping_relaxation() const { return damping_relaxation; }
	// A negative slip would flip the friction limit: refused.
	void set_friction_slip(real_t p_value);
	real_t get_friction_slip() const { return friction_slip; }
	void set_roll_influence(real_t p_value);
	real_t get_roll_influence() const { return roll_influence; }

	void set_use_as_traction(bool p_enable) { use_as_traction = p_enable; }
	bool is_used_as_traction() const { return use_as_traction; }
	void set_use_as_steering(bool p_enabled) { use_as_steering = p_enabled; }
	bool is_used_as_steering() const { return use_as_steering; }

	bool is_in_contact() const { return contact.in_contact; }
	real_t get_skidinfo() const { return skidinfo; }
	// The suspension length of the last step (not bound: for the engine's
	// own checks).
	real_t get_suspension_length() const { return contact.suspension_length; }
};

// A rigid body driven on ray-cast wheels: after the rigid body's own state
// callback, each step casts one ray per wheel, applies spring and damper
// forces, sideways and rolling friction, engine force and brake as impulses
// to its own state and places the wheel nodes.
class VehicleBody : public RigidBody {
	TDCLASS(VehicleBody, RigidBody);

	real_t engine_force = 0;
	real_t brake = 0;
	real_t steering = 0;

	Set<RID> exclude;

	Vector<Vector3> forward_ws;
	Vector<Vector3> axle_ws;
	Vector<real_t> forward_impulse;
	Vector<real_t> side_impulse;

	Vector<VehicleWheel *> wheels;

	struct btVehicleWheelContactPoint {
		PhysicsDirectBodyState *chassis_state;
		PhysicsBody *ground_body;
		Vector3 friction_position;
		Vector3 friction_direction;
		real_t effective_mass;
		real_t max_impulse;

		btVehicleWheelContactPoint(PhysicsDirectBodyState *p_state, PhysicsBody *p_ground, const Vector3 &p_position, const Vector3 &p_direction, real_t p_max_impulse);
	};

	void _update_wheel_transform(VehicleWheel &p_wheel, PhysicsDirectBodyState *p_state);
	void _update_wheel(int p_idx, PhysicsDirectBodyState *p_state);
	real_t _ray_cast(int p_idx, PhysicsDirectBodyState *p_state);
	void _update_suspension(PhysicsDirectBodyState *p_state);
	void _resolve_single_bilateral(PhysicsDirectBodyState *p_state, const Vector3 &p_pos1, PhysicsBody *p_body2, const Vector3 &p_pos2, const Vector3 &p_normal, real_t &r_impulse, real_t p_roll_influence);
	real_t _calc_rolling_friction(btVehicleWheelContactPoint &p_contact);
	void _update_friction(PhysicsDirectBodyState *p_state);

	friend class VehicleWheel;

protected:
	static void _bind_methods();

public:
	void _direct_state_changed(Object *p_state) override;

	void set_engine_force(real_t p_engine_force);
	real_t get_engine_force() const { return engine_force; }
	void set_brake(real_t p_brake);
	real_t get_brake() const { return brake; }
	void set_steering(real_t p_steering);
	real_t get_steering() const { return steering; }

	int get_wheel_count() const { return wheels.size(); }

	VehicleBody();
};
