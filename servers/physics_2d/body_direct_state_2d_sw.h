#pragma once

#include "servers/physics_2d_server.h"

class Body2DSW;

// The view through which a force-integration callback, or a caller of the
// server's direct body state, reads and changes one body without handles.
// There is one per server; it views whichever body was last handed out, so
// a caller may use it only until the next callback or request. Nothing here
// wakes the body, except set_transform (the body's own transform rules).
// A freed body clears the view; every operation on a state that views no
// body (never handed out, or its body freed) reports and gives a neutral
// value, so a kept state or a debugger reading it cannot reach freed memory.
class Physics2DDirectBodyStateSW : public Physics2DDirectBodyState {
	TDCLASS(Physics2DDirectBodyStateSW, Physics2DDirectBodyState);

public:
	static Physics2DDirectBodyStateSW *singleton;

	// Set by the server from its body table: the body a handle names, or
	// null. Without it no contact's collider shape metadata can be read.
	static Body2DSW *(*resolve_body)(const RID &p_body);
	// The query view of a space, from the server that owns the spaces.
	static Physics2DDirectSpaceState *(*space_state_of)(const RID &p_space);

	Body2DSW *body = nullptr;
	real_t step = 0;

	Vector2 get_total_gravity() const;
	real_t get_total_angular_damp() const;
	real_t get_total_linear_damp() const;

	real_t get_inverse_mass() const;
	real_t get_inverse_inertia() const;

	void set_linear_velocity(const Vector2 &p_velocity);
	Vector2 get_linear_velocity() const;

	void set_angular_velocity(real_t p_velocity);
	real_t get_angular_velocity() const;

	void set_transform(const Transform2D &p_transform);
	Transform2D get_transform() const;

	void add_central_force(const Vector2 &p_force);
	void add_force(const Vector2 &p_offset, const Vector2 &p_force);
	void add_torque(real_t p_torque);
	void apply_central_impulse(const Vector2 &p_impulse);
	void apply_torque_impulse(real_t p_torque);
	void apply_impulse(const Vector2 &p_offset, const Vector2 &p_force);

	// Joins or leaves the active list at once; the velocities stay.
	void set_sleep_state(bool p_sleep);
	bool is_sleeping() const;

	// The contacts of the last step; an index outside them is reported and
	// gives a neutral value.
	int get_contact_count() const;
	Vector2 get_contact_local_position(int p_contact_idx) const;
	Vector2 get_contact_local_normal(int p_contact_idx) const;
	int get_contact_local_shape(int p_contact_idx) const;
	RID get_contact_collider(int p_contact_idx) const;
	Vector2 get_contact_collider_position(int p_contact_idx) const;
	ObjectID get_contact_collider_id(int p_contact_idx) const;
	int get_contact_collider_shape(int p_contact_idx) const;
	Variant get_contact_collider_shape_metadata(int p_contact_idx) const;
	Vector2 get_contact_collider_velocity_at_position(int p_contact_idx) const;

	real_t get_step() const;
	Physics2DDirectSpaceState *get_space_state() override;

	Physics2DDirectBodyStateSW();
	~Physics2DDirectBodyStateSW() override;
};
