#pragma once

#include "core/rid.h"
#include "core/variant.h"
#include "servers/physics_server.h"

// One independent 3D physics world: its solver and sleep parameters, the
// lock flag its step holds, and the gravity and damping of its default area.
class SpaceSW : public RID_Data {
	RID self;

	real_t contact_recycle_radius = 0.01;
	real_t contact_max_separation = 0.05;
	real_t contact_max_allowed_penetration = 0.01;
	real_t constraint_bias = 0.01;
	real_t test_motion_min_contact_depth = 0.00001;
	real_t body_linear_velocity_sleep_threshold;
	real_t body_angular_velocity_sleep_threshold;
	real_t body_time_to_sleep;
	real_t body_angular_velocity_damp_ratio = 10;

	bool locked = false;

	Vector<Vector3> debug_contacts;
	int debug_contact_count = 0;

	// Least form: the default area's parameters, held by the space until
	// areas exist.
	Variant default_area_params[PhysicsServer::AREA_PARAM_PRIORITY + 1];

public:
	void set_self(const RID &p_self) { self = p_self; }
	RID get_self() const { return self; }

	// Unknown parameters are ignored and read as 0.
	void set_param(PhysicsServer::SpaceParameter p_param, real_t p_value);
	real_t get_param(PhysicsServer::SpaceParameter p_param) const;

	real_t get_contact_recycle_radius() const { return contact_recycle_radius; }
	real_t get_contact_max_separation() const { return contact_max_separation; }
	real_t get_contact_max_allowed_penetration() const { return contact_max_allowed_penetration; }
	real_t get_constraint_bias() const { return constraint_bias; }
	real_t get_test_motion_min_contact_depth() const { return test_motion_min_contact_depth; }
	real_t get_body_linear_velocity_sleep_threshold() const { return body_linear_velocity_sleep_threshold; }
	real_t get_body_angular_velocity_sleep_threshold() const { return body_angular_velocity_sleep_threshold; }
	real_t get_body_time_to_sleep() const { return body_time_to_sleep; }

	void lock() { locked = true; }
	void unlock() { locked = false; }
	bool is_locked() const { return locked; }

	// Refuses a negative size and keeps the old buffer.
	void set_debug_contacts(int p_amount);
	const Vector<Vector3> &get_debug_contacts() const { return debug_contacts; }
	int get_debug_contact_count() const { return debug_contact_count; }

	void set_default_area_param(PhysicsServer::AreaParameter p_param, const Variant &p_value);
	Variant get_default_area_param(PhysicsServer::AreaParameter p_param) const;

	SpaceSW();
};
