#pragma once

#include "core/vset.h"
#include "scene/3d/physics_body.h"

class PhysicsDirectBodyState;

// A body the physics server simulates. The node does not move itself: once
// per physics step the server hands it the body's new state through
// _direct_state_changed, which copies transform, velocities and sleep state,
// runs the script's _integrate_forces and, with contact monitoring on, turns
// the reported contacts into the body_* signals. Touching bodies are held by
// instance id, never by pointer, and a record whose object has gone is
// dropped at the next pass.
class RigidBody : public PhysicsBody {
	TDCLASS(RigidBody, PhysicsBody);

public:
	enum Mode : int {
		MODE_RIGID,
		MODE_STATIC,
		MODE_CHARACTER,
		MODE_KINEMATIC,
	};

private:
	bool can_sleep = true;
	// Set only while the state callback runs: the velocity setters then act
	// on the state the server is integrating.
	PhysicsDirectBodyState *state = nullptr;
	Mode mode = MODE_RIGID;
	real_t mass = 1;
	Ref<PhysicsMaterial> physics_material_override;
	Vector3 linear_velocity;
	Vector3 angular_velocity;
	real_t gravity_scale = 1;
	real_t linear_damp = -1;
	real_t angular_damp = -1;
	bool sleeping = false;
	bool ccd = false;
	int max_contacts_reported = 0;
	bool custom_integrator = false;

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
		bool in_tree = false;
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
	void _update_contacts(PhysicsDirectBodyState *p_state);
	void _reload_physics_characteristics();

protected:
	static void _bind_methods();

public:
	// The server's state callback, once per step.
	virtual void _direct_state_changed(Object *p_state);

	Vector3 get_linear_velocity() const override { return linear_velocity; }
	Vector3 get_angular_velocity() const override { return angular_velocity; }
	real_t get_inverse_mass() const override { return 1.0f / mass; }

	// A value outside the four modes is stored and nothing is sent.
	void set_mode(Mode p_mode);
	Mode get_mode() const { return mode; }

	// Refused when 0 or less or not finite.
	void set_mass(real_t p_mass);
	real_t get_mass() const { return mass; }
	// Through the "physics/3d/default_gravity" setting.
	void set_weight(real_t p_weight);
	real_t get_weight() const;

	// Deprecated: they go through the material override.
	void set_friction(real_t p_friction);
	real_t get_friction() const;
	void set_bounce(real_t p_bounce);
	real_t get_bounce() const;

	void set_physics_material_override(const Ref<PhysicsMaterial> &p_physics_material_override);
	Ref<PhysicsMaterial> get_physics_material_override() const { return physics_material_override; }

	void set_linear_velocity(const Vector3 &p_velocity);
	void set_angular_velocity(const Vector3 &p_velocity);
	void set_axis_velocity(const Vector3 &p_axis);

	void set_gravity_scale(real_t p_gravity_scale);
	real_t get_gravity_scale() const { return gravity_scale; }
	// -1 leaves the damping to the areas and the space; below is refused.
	void set_linear_damp(real_t p_linear_damp);
	real_t get_linear_damp() const { return linear_damp; }
	void set_angular_damp(real_t p_angular_damp);
	real_t get_angular_damp() const { return angular_damp; }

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

	void set_use_continuous_collision_detection(bool p_enable);
	bool is_using_continuous_collision_detection() const { return ccd; }

	void set_axis_lock(PhysicsServer::BodyAxis p_axis, bool p_lock);
	bool get_axis_lock(PhysicsServer::BodyAxis p_axis) const;

	void add_central_force(const Vector3 &p_force);
	void add_force(const Vector3 &p_force, const Vector3 &p_pos);
	void add_torque(const Vector3 &p_torque);
	void apply_central_impulse(const Vector3 &p_impulse);
	void apply_impulse(const Vector3 &p_pos, const Vector3 &p_impulse);
	void apply_torque_impulse(const Vector3 &p_impulse);

	// Recorded bodies that still exist, in instance id order.
	Array get_colliding_bodies() const;

	String get_configuration_warning() const override;

	RigidBody();
	~RigidBody();
};
