#pragma once

#include "core/map.h"
#include "core/self_list.h"
#include "core/string_name.h"
#include "core/vset.h"
#include "servers/physics_2d/area_2d_sw.h"
#include "servers/physics_2d/collision_object_2d_sw.h"
#include "servers/physics_2d/constraint_2d_sw.h"
#include "servers/physics_2d_server.h"

class Space2DSW;

// The simulated body: a collision object that moves. It holds its mode, mass
// and inertia, velocities, the constant force and torque applied to it, the
// areas it is in, the contacts it reports, its sleeping state and an
// optional script callback run after each step.
//
// It neither detects nor solves collisions: the step of its space calls it at
// fixed points (inertia update, force integration, velocity integration,
// sleep test), and the body pairs and joints change its velocities through
// impulses in between. Runs on the thread that steps the server.
//
// Every value a caller hands in (parameters, states, forces, impulses) must
// be finite: a NaN or infinity would spread through its pairs and islands to
// every body it touches, so such a call is reported and changes nothing.
class Body2DSW : public CollisionObject2DSW {
	friend class Physics2DDirectBodyStateSW;

public:
	// One contact reported to the callback, both points in world space.
	struct Contact {
		Vector2 local_position;
		Vector2 local_normal;
		real_t depth = 0;
		int local_shape = 0;
		Vector2 collider_position;
		int collider_shape = 0;
		ObjectID collider_instance_id = 0;
		RID collider;
		Vector2 collider_velocity_at_position;
	};

	// An area the body is inside, counted once per overlapping shape pair.
	struct AreaCMP {
		Area2DSW *area = nullptr;
		int ref_count = 0;

		bool operator==(const AreaCMP &p_cmp) const { return area->get_self() == p_cmp.area->get_self(); }
		bool operator<(const AreaCMP &p_cmp) const { return area->get_priority() < p_cmp.area->get_priority(); }

		AreaCMP() {}
		explicit AreaCMP(Area2DSW *p_area) :
				area(p_area),
				ref_count(1) {}
	};

	typedef Map<Constraint2DSW *, int, Constraint2DSWCreationOrder> ConstraintMap;

	// A constraint and the body's place in its body array.
	struct ConstraintLink {
		Constraint2DSW *constraint = nullptr;
		// The constraint's creation id, kept here so that finding a link
		// reads no constraint.
		uint64_t creation_id = 0;
		int own = 0;
	};

private:
	Physics2DServer::BodyMode mode = Physics2DServer::BODY_MODE_RIGID;

	Vector2 biased_linear_velocity;
	real_t biased_angular_velocity = 0;

	Vector2 linear_velocity;
	real_t angular_velocity = 0;

	real_t linear_damp = -1;
	real_t angular_damp = -1;
	real_t gravity_scale = 1;

	real_t mass = 1;
	real_t bounce = 0;
	real_t friction = 1;

	real_t inverse_mass = 1;
	real_t inverse_inertia = 0;
	bool custom_inertia = false;

	uint64_t solver_stamp = 0;
	int solver_slot = 0;

	Vector2 total_gravity;
	real_t total_linear_damp = 0;
	real_t total_angular_damp = 0;

	real_t still_time = 0;

	Vector2 applied_force;
	real_t applied_torque = 0;

	SelfList<Body2DSW> active_link;
	SelfList<Body2DSW> inertia_update_link;
	SelfList<Body2DSW> state_query_link;
	// In the space's list of bodies that report contacts while it does.
	SelfList<Body2DSW> contact_report_link;

	VSet<RID> exceptions;
	Physics2DServer::CCDMode continuous_cd_mode = Physics2DServer::CCD_MODE_DISABLED;
	bool omit_force_integration = false;
	bool active = true;
	bool can_sleep = false;
	bool first_kinematic_transform = false;
	// The space's count of steps begun when the body came into it: a
	// kinematic body told where to be before its first step there is placed.
	uint64_t entered_at_step = 0;
	// A kinematic body placed in its space before its first step there:
	// where it was, for that step's velocity.
	bool placed_before_step = false;
	Transform2D placed_from;
	Transform2D pending_transform;

	ConstraintMap constraint_map;
	Vector<ConstraintLink> constraint_links;
	// Where the constraint is or would go in constraint_links.
	int _find_link(const Constraint2DSW *p_constraint, bool &r_found) const;
	void _rebuild_links();

	Vector<AreaCMP> areas;

	Vector<Contact> contacts;
	int contact_count = 0;

	// Held in the body, not allocated apart: every rigid body node sets
	// one, and a level freed at once paid a cold block for each. An id of 0
	// is no callback.
	struct ForceIntegrationCallback {
		ObjectID id = 0;
		StringName method;
		Variant udata;
	};
	ForceIntegrationCallback fi_callback;

	uint64_t island_step = 0;
	Body2DSW *island_next = nullptr;
	Body2DSW *island_list_next = nullptr;

	void _update_inertia();
	void _stop_runaway();
	// Leaving the space: no body there keeps a contact naming this one, nor
	// does it keep its own.
	void _leave_contacts();
	void _update_contact_report_entry();
	void _compute_area_gravity_and_damping(const Area2DSW *p_area);

	void _apply_mode(Physics2DServer::BodyMode p_mode);
	// The forces and velocities the body moves by, as change_motion compares
	// them.
	struct Motion {
		Vector2 applied_force;
		real_t applied_torque;
		Vector2 linear_velocity;
		real_t angular_velocity;
		bool operator==(const Motion &p_other) const {
			return applied_force == p_other.applied_force && applied_torque == p_other.applied_torque && linear_velocity == p_other.linear_velocity && angular_velocity == p_other.angular_velocity;
		}
	};
	Motion _motion() const { return Motion{ applied_force, applied_torque, linear_velocity, angular_velocity }; }
	template <class T>
	void _change_velocity(T &r_velocity, const T &p_value);

protected:
	void _shapes_changed() override;
	void _wake_concerned() override;
	void _entered_space() override;

public:
	void set_force_integration_callback(ObjectID p_id, const StringName &p_method, const Variant &p_udata = Variant());

	void add_area(Area2DSW *p_area);
	void remove_area(Area2DSW *p_area);
	int get_area_count() const { return areas.size(); }
	const AreaCMP &get_area(int p_index) const { return areas[p_index]; }

	// Slots for the contacts reported to the callback; recording one later
	// never allocates.
	void set_max_contacts_reported(int p_size);
	int get_max_contacts_reported() const { return contacts.size(); }
	bool can_report_contacts() const { return !contacts.empty(); }
	// Keeps the deepest contacts of the step when the slots are full.
	void add_contact(const Vector2 &p_local_pos, const Vector2 &p_local_normal, real_t p_depth, int p_local_shape, const Vector2 &p_collider_pos, int p_collider_shape, ObjectID p_collider_instance_id, const RID &p_collider, const Vector2 &p_collider_velocity_at_pos);
	// Forgets the contacts with p_collider, which is freed or leaving the
	// space: a callback would read them before the next step records anew.
	void drop_contacts_with(const RID &p_collider);
	int get_contact_count() const { return contact_count; }
	const Contact &get_contact(int p_index) const { return contacts[p_index]; }

	void add_exception(const RID &p_exception) { exceptions.insert(p_exception); }
	void remove_exception(const RID &p_exception) { exceptions.erase(p_exception); }
	bool has_exception(const RID &p_exception) const { return exceptions.has(p_exception); }
	const VSet<RID> &get_exceptions() const { return exceptions; }

	uint64_t get_island_step() const { return island_step; }
	void set_island_step(uint64_t p_step) { island_step = p_step; }
	Body2DSW *get_island_next() const { return island_next; }
	void set_island_next(Body2DSW *p_next) { island_next = p_next; }
	Body2DSW *get_island_list_next() const { return island_list_next; }
	void set_island_list_next(Body2DSW *p_next) { island_list_next = p_next; }

	// Where the velocities the solver reads and writes begin, for asking the
	// memory ahead.
	const void *get_solver_state_address() const { return &biased_linear_velocity; }

	void add_constraint(Constraint2DSW *p_constraint, int p_pos);
	void remove_constraint(Constraint2DSW *p_constraint);
	const ConstraintMap &get_constraint_map() const { return constraint_map; }
	// The same constraints in the same order as a flat array, for the island
	// walk of every step.
	const Vector<ConstraintLink> &get_constraint_links() const { return constraint_links; }
	// Before the body moves to another space: its pairs go with the move.
	// Joints stay listed, so that a joint still reaches the body and lets go
	// of it when the body is freed.
	void clear_constraint_map();

	void set_omit_force_integration(bool p_omit) { omit_force_integration = p_omit; }
	bool get_omit_force_integration() const { return omit_force_integration; }

	void set_linear_velocity(const Vector2 &p_velocity) { linear_velocity = p_velocity; }
	Vector2 get_linear_velocity() const { return linear_velocity; }
	void set_angular_velocity(real_t p_velocity) { angular_velocity = p_velocity; }
	real_t get_angular_velocity() const { return angular_velocity; }

	Vector2 get_biased_linear_velocity() const { return biased_linear_velocity; }
	real_t get_biased_angular_velocity() const { return biased_angular_velocity; }

	// Impulses and forces; offsets from the origin in world orientation.
	// None of them wakes the body.
	void apply_central_impulse(const Vector2 &p_impulse);
	void apply_impulse(const Vector2 &p_offset, const Vector2 &p_impulse);
	void apply_torque_impulse(real_t p_torque);
	void apply_bias_impulse(const Vector2 &p_pos, const Vector2 &p_j);

	// The solver's own impulses: no finiteness check on its hot path.
	// A body that cannot move (static, kinematic: zero inverse mass) takes
	// nothing, also from an impulse that is no longer finite (0 x inf is NaN).
	_FORCE_INLINE_ void solver_impulse(const Vector2 &p_offset, const Vector2 &p_impulse) {
		if (inverse_mass == 0) {
			return;
		}
		linear_velocity += p_impulse * inverse_mass;
		angular_velocity += inverse_inertia * p_offset.cross(p_impulse);
	}
	_FORCE_INLINE_ void solver_bias_impulse(const Vector2 &p_offset, const Vector2 &p_impulse) {
		if (inverse_mass == 0) {
			return;
		}
		biased_linear_velocity += p_impulse * inverse_mass;
		biased_angular_velocity += inverse_inertia * p_offset.cross(p_impulse);
	}
	// The flat contact solver's copy of the body (ContactSolver2DSW): its
	// slot in the island being solved, valid while the stamp is the solver's.
	uint64_t get_solver_stamp() const { return solver_stamp; }
	int get_solver_slot() const { return solver_slot; }
	void set_solver_slot(uint64_t p_stamp, int p_slot) {
		solver_stamp = p_stamp;
		solver_slot = p_slot;
	}
	void set_solver_velocities(const Vector2 &p_linear, real_t p_angular, const Vector2 &p_biased_linear, real_t p_biased_angular) {
		linear_velocity = p_linear;
		angular_velocity = p_angular;
		biased_linear_velocity = p_biased_linear;
		biased_angular_velocity = p_biased_angular;
	}
	// The contacts' push-out: it moves the body without turning it.
	_FORCE_INLINE_ void solver_bias_push(const Vector2 &p_impulse) {
		biased_linear_velocity += p_impulse * inverse_mass;
	}
	// Velocity of the point at p_arm from the origin.
	_FORCE_INLINE_ Vector2 velocity_at(const Vector2 &p_arm) const {
		return linear_velocity + Vector2(-angular_velocity * p_arm.y, angular_velocity * p_arm.x);
	}
	_FORCE_INLINE_ Vector2 biased_velocity_at(const Vector2 &p_arm) const {
		return biased_linear_velocity + Vector2(-biased_angular_velocity * p_arm.y, biased_angular_velocity * p_arm.x);
	}

	// What the server's force and impulse operations run p_apply through:
	// the body wakes when it changed the forces or velocities the body moves
	// by. Adding nothing (a zero force or impulse, the applied force it has)
	// wakes nothing, by the same test as WakeRule2DSW's.
	template <class F>
	void change_motion(F p_apply) {
		const Motion before = _motion();
		p_apply();
		if (!(_motion() == before)) {
			wakeup();
		}
	}

	void set_applied_force(const Vector2 &p_force);
	Vector2 get_applied_force() const { return applied_force; }
	void set_applied_torque(real_t p_torque);
	real_t get_applied_torque() const { return applied_torque; }
	void add_central_force(const Vector2 &p_force);
	void add_force(const Vector2 &p_offset, const Vector2 &p_force);
	void add_torque(real_t p_torque);

	void set_active(bool p_active);
	bool is_active() const { return active; }
	// Rigid and character bodies in a space only.
	void wakeup();
	// Wakes the rigid bodies this one shares a constraint with. Those awake
	// count their still time afresh too: it runs on a change only (the wake
	// rule, a kinematic body that moves), after which what held them is no
	// reason to sleep as they were.
	void wakeup_neighbours();

	void set_param(Physics2DServer::BodyParameter p_param, real_t p_value);
	real_t get_param(Physics2DServer::BodyParameter p_param) const;

	void set_mode(Physics2DServer::BodyMode p_mode);
	Physics2DServer::BodyMode get_mode() const { return mode; }

	void set_state(Physics2DServer::BodyState p_state, const Variant &p_variant);
	Variant get_state(Physics2DServer::BodyState p_state) const;

	void set_space(Space2DSW *p_space) override;

	void update_inertias();

	real_t get_inv_mass() const { return inverse_mass; }
	real_t get_inv_inertia() const { return inverse_inertia; }
	real_t get_friction() const { return friction; }
	real_t get_bounce() const { return bounce; }
	Vector2 get_total_gravity() const { return total_gravity; }
	real_t get_total_linear_damp() const { return total_linear_damp; }
	real_t get_total_angular_damp() const { return total_angular_damp; }
	real_t get_still_time() const { return still_time; }

	void set_continuous_collision_detection_mode(Physics2DServer::CCDMode p_mode) { continuous_cd_mode = p_mode; }
	Physics2DServer::CCDMode get_continuous_collision_detection_mode() const { return continuous_cd_mode; }

	void integrate_forces(real_t p_step);
	void integrate_velocities(real_t p_step);
	// Stops the body with a report when a solve took its velocity past every
	// finite value; true if it did. The step also calls it for a body that a
	// joint reached but no space integrates (a partner in no space).
	bool stop_if_ran_away();

	// For body pairs: how far the body moves this step.
	Vector2 get_motion() const;

	// Runs the force-integration callback through the direct body state.
	void call_queries();

	bool sleep_test(real_t p_step);

	Body2DSW();
	~Body2DSW() override;
};
