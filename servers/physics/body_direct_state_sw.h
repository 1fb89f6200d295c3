#pragma once

#include "servers/physics/body_sw.h"
#include "servers/physics_direct_body_state.h"

// The one direct body state of the software server, pointed at one body at a
// time: the body whose callback runs, or the last one body_get_direct_state
// asked for. Contact indices outside the body's reported contacts are
// refused with a report and a neutral answer. A freed body clears the view;
// every operation on a state that views no body reports and gives a neutral
// value, so a kept state or a debugger reading it cannot reach freed memory.
class PhysicsDirectBodyStateSW : public PhysicsDirectBodyState {
	TDCLASS(PhysicsDirectBodyStateSW, PhysicsDirectBodyState);

public:
	static PhysicsDirectBodyStateSW *singleton;
	BodySW *body = nullptr;
	real_t step = 0;

	Vector3 get_total_gravity() const override;
	real_t get_total_angular_damp() const override;
	real_t get_total_linear_damp() const override;

	Vector3 get_center_of_mass() const override;
	Basis get_principal_inertia_axes() const override;
	real_t get_inverse_mass() const override;
	Vector3 get_inverse_inertia() const override;
	Basis get_inverse_inertia_tensor() const override;

	// Values that are not finite are refused with a report.
	void set_linear_velocity(const Vector3 &p_velocity) override;
	Vector3 get_linear_velocity() const override;
	void set_angular_velocity(const Vector3 &p_velocity) override;
	Vector3 get_angular_velocity() const override;
	void set_transform(const Transform &p_transform) override;
	Transform get_transform() const override;

	void add_central_force(const Vector3 &p_force) override;
	void add_force(const Vector3 &p_force, const Vector3 &p_pos) override;
	void add_torque(const Vector3 &p_torque) override;
	void apply_central_impulse(const Vector3 &p_impulse) override;
	void apply_impulse(const Vector3 &p_pos, const Vector3 &p_impulse) override;
	void apply_torque_impulse(const Vector3 &p_impulse) override;

	void set_sleep_state(bool p_sleep) override;
	bool is_sleeping() const override;

	int get_contact_count() const override;
	Vector3 get_contact_local_position(int p_contact_idx) const override;
	Vector3 get_contact_local_normal(int p_contact_idx) const override;
	real_t get_contact_impulse(int p_contact_idx) const override;
	int get_contact_local_shape(int p_contact_idx) const override;
	RID get_contact_collider(int p_contact_idx) const override;
	Vector3 get_contact_collider_position(int p_contact_idx) const override;
	ObjectID get_contact_collider_id(int p_contact_idx) const override;
	int get_contact_collider_shape(int p_contact_idx) const override;
	Vector3 get_contact_collider_velocity_at_position(int p_contact_idx) const override;

	real_t get_step() const override { return step; }
	PhysicsDirectSpaceState *get_space_state() override;

	PhysicsDirectBodyStateSW();
	~PhysicsDirectBodyStateSW();
};
