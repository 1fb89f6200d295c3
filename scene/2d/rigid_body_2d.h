#pragma once

#include "core/vset.h"
#include "scene/2d/physics_body_2d.h"

class Physics2DDirectBodyState;
class Physics2DTestMotionResult;

// A body the physics server simulates. The node does not move itself: once
// per physics step the server hands it the body's new state through
// _direct_state_changed, which copies transform, velocities and sleep state,
// runs the script's _integrate_forces and, with contact monitoring on, turns
// the reported contacts into the body_* signals.
class RigidBody2D : public PhysicsBody2D {
	TDCLASS(RigidBody2D, PhysicsBody2D);

public:
	enum Mode : int {
		MODE_RIGID,
		MODE_STATIC,
		MODE_CHARACTER,
		MODE_KINEMATIC,
	};

	enum CCDMode : uint32_t {
		CCD_MODE_DISABLED,
		CCD_MODE_CAST_RAY,
		CCD_MODE_CAST_SHAPE,
	};

private:
	Mode mode = MODE_RIGID;
	real_t mass = 1;
	Ref<PhysicsMaterial> physics_material_override;
	real_t gravity_scale = 1;
	real_t linear_damp = -1;
	real_t angular_damp = -1;
	Vector2 linear_velocity;
	real_t angular_velocity = 0;
	bool sleeping = false;
	bool can_sleep = true;
	int max_contacts_reported = 0;
	bool custom_integrator = false;
	CCDMode ccd_mode = CCD_MODE_DISABLED;

	// Set only while the state callback runs: the velocity setters then act
	// on the state the server is integrating.
	Physics2DDirectBodyState *state = nullptr;

	struct ShapePair {
		int body_shape = 0;
		int local_shape = 0;
		bool tagged = false; // Scratch mark of one step's comparison.
		bool operator<(const ShapePair &p_sp) const {
			return body_shape == p_sp.body_shape ? local_shape < p_sp.local_shape : body_shape < p_sp.body_shape;
		}
		ShapePair() {}
		ShapePair(int p_bs, int p_ls) :
				body_shape(p_bs), local_shape(p_ls) {}
	};
	struct BodyState {
		bool in_scene = false;
		VSet<ShapePair> shapes;
	};
	struct ContactMonitor {
		bool locked = false;
		Map<ObjectID, BodyState> body_map;
	};
	ContactMonitor *contact_monitor = nullptr;

	void _body_enter_tree(ObjectID p_id);
	void _body_exit_tree(ObjectID p_id);
	void _body_inout(int p_status, ObjectID p_instance, int p_body_shape, int p_local_shape);
	void _update_contacts(Physics2DDirectBodyState *p_state);
	void _direct_state_changed(Object *p_state);
	void _reload_physics_characteristics();
	bool _test_motion(const Vector2 &p_motion, bool p_infinite_inertia, float p_margin, const Ref<Physics2DTestMotionResult> &p_result);

protected:
	static void _bind_methods();

public:
	void set_mode(Mode p_mode);
	Mode get_mode() const { return mode; }

	void set_mass(real_t p_mass);
	real_t get_mass() const { return mass; }
	void set_inertia(real_t p_inertia);
	real_t get_inertia() const;
	// Through the "physics/2d/default_gravity" setting, in tenths.
	void set_weight(real_t p_weight);
	real_t get_weight() const;

	// Deprecated: they go through the material override.
	void set_friction(real_t p_friction);
	real_t get_friction() const;
	void set_bounce(real_t p_bounce);
	real_t get_bounce() const;

	void set_physics_material_override(const Ref<PhysicsMaterial> &p_physics_material_override);
	Ref<PhysicsMaterial> get_physics_material_override() const { return physics_material_override; }

	void set_gravity_scale(real_t p_gravity_scale);
	real_t get_gravity_scale() const { return gravity_scale; }
	void set_linear_damp(real_t p_linear_damp);
	real_t get_linear_damp() const { return linear_damp; }
	void set_angular_damp(real_t p_angular_damp);
	real_t get_angular_damp() const { return angular_damp; }

	void set_linear_velocity(const Vector2 &p_velocity);
	Vector2 get_linear_velocity() const { return linear_velocity; }
	void set_axis_velocity(const Vector2 &p_axis);
	void set_angular_velocity(real_t p_velocity);
	real_t get_angular_velocity() const { return angular_velocity; }

	void set_use_custom_integrator(bool p_enable);
	bool is_using_custom_integrator() const { return custom_integrator; }

	void set_sleeping(bool p_sleeping);
	bool is_sleeping() const { return sleeping; }
	void set_can_sleep(bool p_active);
	bool is_able_to_sleep() const { return can_sleep; }

	void set_contact_monitor(bool p_enabled);
	bool is_contact_monitor_enabled() const { return contact_monitor != nullptr; }
	void set_max_contacts_reported(int p_amount);
	int get_max_contacts_reported() const { return max_contacts_reported; }

	void set_continuous_collision_detection_mode(CCDMode p_mode);
	CCDMode get_continuous_collision_detection_mode() const { return ccd_mode; }

	void apply_central_impulse(const Vector2 &p_impulse);
	void apply_impulse(const Vector2 &p_offset, const Vector2 &p_impulse);
	void apply_torque_impulse(float p_torque);
	void set_applied_force(const Vector2 &p_force);
	Vector2 get_applied_force() const;
	void set_applied_torque(const float p_torque);
	float get_applied_torque() const;
	void add_central_force(const Vector2 &p_force);
	void add_force(const Vector2 &p_offset, const Vector2 &p_force);
	void add_torque(float p_torque);

	// Recorded bodies that still exist, in instance id order.
	Array get_colliding_bodies() const;

	String get_configuration_warning() const override;

	RigidBody2D();
	~RigidBody2D();
};
