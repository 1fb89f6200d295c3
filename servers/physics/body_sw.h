#pragma once

#include "core/map.h"
#include "core/math/basis.h"
#include "core/self_list.h"
#include "core/set.h"
#include "core/string_name.h"
#include "core/variant.h"
#include "core/vector.h"
#include "servers/physics/collision_object_sw.h"
#include "servers/physics/constraint_sw.h"
#include "servers/physics_server.h"

class AreaSW;

// A body of the software engine: a collision object with a mode, mass
// properties computed from its shapes, velocities, accumulated forces,
// gravity and damping from its space and the areas it is in, a sleep state,
// the constraints that involve it and a bounded buffer of reported contacts.
//
// Everything that reaches it from outside (server calls, scripts through the
// direct state) is finite: the server refuses NaN and infinities, which would
// spread through its pairs and islands. A body without shapes, or whose
// shapes all have no volume, is a point mass: it keeps its mass and has no
// rotational inertia (zero inverse inertia).
class BodySW : public CollisionObjectSW {
	friend class PhysicsDirectBodyStateSW;

	// Bodies destroyed so far in the process: a step that kept body
	// addresses from an earlier one reads through them only while it holds.
	static std::atomic<uint64_t> destroyed_count;

public:
	struct AreaCMP {
		AreaSW *area;
		int refCount;
	};

	struct Contact {
		Vector3 local_pos;
		Vector3 local_normal;
		real_t depth = 0;
		int local_shape = 0;
		Vector3 collider_pos;
		int collider_shape = 0;
		ObjectID collider_instance_id = 0;
		RID collider;
		Vector3 collider_velocity_at_pos;
	};

	// One constraint of the body, the body's position in its body array,
	// and the constraint's creation id, which orders the array. A removed
	// constraint leaves its entry with no constraint until the gaps close.
	struct ConstraintEntry {
		ConstraintSW *constraint = nullptr;
		uint64_t creation_id = 0;
		int position = 0;
	};
	// The body's constraints in creation order (islands are gathered in it,
	// so that a scene built twice steps alike). An array, not a tree: every
	// step walks each moving body's few constraints to build the islands.
	// A constraint is found by its creation id in a binary search, and one
	// that goes leaves a gap that the next read closes (or the next removal,
	// once the gaps are half the array): a floor freed under N bodies loses
	// N pairs one after another, which closing each gap at once made cost N
	// squared.
	typedef Vector<ConstraintEntry> ConstraintMap;

private:
	// What the island walk and the sleep test read of every body each step,
	// in one cache line beside the velocities the solver reads next.
	PhysicsServer::BodyMode mode = PhysicsServer::BODY_MODE_RIGID;
	bool active = true;
	bool can_sleep = false;
	uint64_t island_step = 0;
	BodySW *island_next = nullptr;
	BodySW *island_list_next = nullptr;
	// Compacted by the const reads too: a gap is never seen outside.
	mutable ConstraintMap constraint_map;
	mutable int constraint_gaps = 0;

	Vector3 linear_velocity;
	Vector3 angular_velocity;
	Vector3 biased_linear_velocity;
	Vector3 biased_angular_velocity;

	real_t mass = 1;
	real_t bounce = 0;
	real_t friction = 1;
	real_t linear_damp = -1;
	real_t angular_damp = -1;
	real_t gravity_scale = 1;
	uint16_t locked_axis = 0;
	real_t kinematic_safe_margin = 0.01;

	real_t _inv_mass = 1;
	Vector3 _inv_inertia;
	Basis principal_inertia_axes_local;
	Vector3 center_of_mass_local;
	// Zero until the first inertia update, like the inverse inertia: a
	// torque before the body's first step turns nothing.
	Basis _inv_inertia_tensor = Basis(Vector3(), Vector3(), Vector3());
	Basis principal_inertia_axes;
	Vector3 center_of_mass;

	Vector3 gravity;
	real_t still_time = 0;
	Vector3 applied_force;
	Vector3 applied_torque;
	real_t area_angular_damp = 0;
	real_t area_linear_damp = 0;

	SelfList<BodySW> active_list;
	SelfList<BodySW> inertia_update_list;
	SelfList<BodySW> direct_state_query_list;
	// In the space's list of bodies that report contacts while it does.
	SelfList<BodySW> contact_report_list;

	Set<RID> exceptions;
	bool omit_force_integration = false;
	bool first_integration = false;
	// The space's step count when the body came in: a kinematic body's
	// first step there places it (see integrate_forces).
	uint64_t entered_at_step = 0;
	bool continuous_cd = false;
	bool first_time_kinematic = false;
	// A kinematic body placed in its space before its first step there:
	// where it was, for that step's velocity.
	bool placed_before_step = false;
	Transform placed_from;
	Transform new_transform;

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

	void _update_inertia();
	void _update_transform_dependant();
	// Leaving the space: no body there keeps a contact naming this one, nor
	// does it keep its own.
	void _leave_contacts();
	void _update_contact_report_entry();
	void _compute_area_gravity_and_damping(const AreaSW *p_area);
	// Where an entry of the creation id is, or would go.
	int _find_constraint(uint64_t p_creation_id) const;
	void _close_constraint_gaps() const;

	// Entries the constraint maps' edits have read or moved, in the
	// process: the tests bound it by the edits made.
	static uint64_t constraint_map_work;

protected:
	void _shapes_changed() override;
	// A changed shape may end the body's own contacts and those of the
	// bodies resting on it.
	void _shapes_changing() override { wake_for_change(); }
	void _entered_space() override;

public:
	void set_force_integration_callback(ObjectID p_id, const StringName &p_method, const Variant &p_udata = Variant());

	void add_area(AreaSW *p_area);
	void remove_area(AreaSW *p_area);
	int get_area_count() const { return areas.size(); }

	void set_max_contacts_reported(int p_size);
	int get_max_contacts_reported() const { return contacts.size(); }
	bool can_report_contacts() const { return !contacts.empty(); }
	int get_contact_count() const { return contact_count; }
	const Contact &get_contact(int p_index) const { return contacts[p_index]; }
	// Keeps the deepest contacts when the buffer is full.
	void add_contact(const Vector3 &p_local_pos, const Vector3 &p_local_normal, real_t p_depth, int p_local_shape, const Vector3 &p_collider_pos, int p_collider_shape, ObjectID p_collider_instance_id, const RID &p_collider, const Vector3 &p_collider_velocity_at_pos);
	// Forgets the contacts with p_collider, which is freed or leaving the
	// space: a callback would read them before the next step records anew.
	void drop_contacts_with(const RID &p_collider);

	// An exception taken or given up ends or allows a contact: both wake.
	void add_exception(const RID &p_exception) {
		wake_if_changed(has_exception(p_exception), true);
		exceptions.insert(p_exception);
	}
	void remove_exception(const RID &p_exception) {
		wake_if_changed(has_exception(p_exception), false);
		exceptions.erase(p_exception);
	}
	bool has_exception(const RID &p_exception) const { return exceptions.has(p_exception); }
	const Set<RID> &get_exceptions() const { return exceptions; }

	// Where the velocities the solver reads and writes begin, for asking the
	// memory ahead; the mass properties follow within two cache lines.
	const void *get_solver_state_address() const { return &linear_velocity; }
	// Where the fields the island walk reads begin (mode, island fields and
	// constraint map).
	const void *get_island_fields_address() const { return &mode; }
	// Where the body's entry in its space's active list lies.
	const void *get_active_list_entry_address() const { return &active_list; }

	uint64_t get_island_step() const { return island_step; }
	void set_island_step(uint64_t p_step) { island_step = p_step; }
	BodySW *get_island_next() const { return island_next; }
	void set_island_next(BodySW *p_next) { island_next = p_next; }
	BodySW *get_island_list_next() const { return island_list_next; }
	void set_island_list_next(BodySW *p_next) { island_list_next = p_next; }

	// A constraint already there only takes the new position.
	void add_constraint(ConstraintSW *p_constraint, int p_pos);
	void remove_constraint(ConstraintSW *p_constraint);
	const ConstraintMap &get_constraint_map() const {
		if (constraint_gaps) {
			_close_constraint_gaps();
		}
		return constraint_map;
	}
	void clear_constraint_map() {
		constraint_map.clear();
		constraint_gaps = 0;
	}
	static uint64_t get_constraint_map_work() { return constraint_map_work; }

	void set_omit_force_integration(bool p_omit) { omit_force_integration = p_omit; }
	bool get_omit_force_integration() const { return omit_force_integration; }

	void set_linear_velocity(const Vector3 &p_velocity) { linear_velocity = p_velocity; }
	Vector3 get_linear_velocity() const { return linear_velocity; }
	void set_angular_velocity(const Vector3 &p_velocity) { angular_velocity = p_velocity; }
	Vector3 get_angular_velocity() const { return angular_velocity; }
	const Vector3 &get_biased_linear_velocity() const { return biased_linear_velocity; }
	const Vector3 &get_biased_angular_velocity() const { return biased_angular_velocity; }

	// The contact solver holds the four velocities in registers for a pair's
	// whole solve and loads and stores them in place: through copies, each
	// hand-over from one pair to the next went through memory twice more on
	// the solve's chain of dependent arithmetic.
	Vector3 &solver_linear_velocity() { return linear_velocity; }
	Vector3 &solver_angular_velocity() { return angular_velocity; }
	Vector3 &solver_biased_linear_velocity() { return biased_linear_velocity; }
	Vector3 &solver_biased_angular_velocity() { return biased_angular_velocity; }

	// A body of no inverse mass (static, kinematic) takes no impulse: its
	// zeros would turn an impulse that ran to infinity into NaN velocities.
	void apply_central_impulse(const Vector3 &p_j) {
		if (_inv_mass != 0) {
			linear_velocity += p_j * _inv_mass;
		}
	}
	void apply_impulse(const Vector3 &p_pos, const Vector3 &p_j) {
		if (_inv_mass != 0) {
			linear_velocity += p_j * _inv_mass;
			angular_velocity += _inv_inertia_tensor.xform((p_pos - center_of_mass).cross(p_j));
		}
	}
	void apply_torque_impulse(const Vector3 &p_j) {
		if (_inv_mass != 0) {
			angular_velocity += _inv_inertia_tensor.xform(p_j);
		}
	}
	void apply_bias_impulse(const Vector3 &p_pos, const Vector3 &p_j, real_t p_max_delta_av = -1.0);
	// The contact solver's forms of the two above, for an impulse whose
	// turning effect the caller has already worked out: p_angular is the
	// inverse inertia tensor applied to (lever arm x impulse). A contact
	// keeps that product per unit of normal impulse for the whole step, so
	// each of its solver passes saves a cross product and a tensor product.
	void apply_impulse_effect(const Vector3 &p_j, const Vector3 &p_angular) {
		if (_inv_mass != 0) {
			linear_velocity += p_j * _inv_mass;
			angular_velocity += p_angular;
		}
	}
	void apply_bias_impulse_effect(const Vector3 &p_j, const Vector3 &p_angular, real_t p_max_delta_av) {
		if (_inv_mass != 0) {
			biased_linear_velocity += p_j * _inv_mass;
			const real_t length_squared = p_angular.length_squared();
			if (length_squared > p_max_delta_av * p_max_delta_av) {
				biased_angular_velocity += p_angular * (p_max_delta_av / Math::sqrt(length_squared));
			} else {
				biased_angular_velocity += p_angular;
			}
		}
	}

	void add_central_force(const Vector3 &p_force) { applied_force += p_force; }
	void add_force(const Vector3 &p_force, const Vector3 &p_pos) {
		applied_force += p_force;
		applied_torque += p_pos.cross(p_force);
	}
	void add_torque(const Vector3 &p_torque) { applied_torque += p_torque; }

	void set_active(bool p_active);
	bool is_active() const { return active; }
	// Activates a rigid or character body in a space; others stay as they are.
	void wakeup() {
		if (get_space() && (mode == PhysicsServer::BODY_MODE_RIGID || mode == PhysicsServer::BODY_MODE_CHARACTER)) {
			set_active(true);
		}
	}

	// A mass that is not above 0 (or NaN) is refused.
	void set_param(PhysicsServer::BodyParameter p_param, real_t p_value);
	real_t get_param(PhysicsServer::BodyParameter p_param) const;

	void set_mode(PhysicsServer::BodyMode p_mode);
	PhysicsServer::BodyMode get_mode() const { return mode; }

	void set_state(PhysicsServer::BodyState p_state, const Variant &p_variant);
	Variant get_state(PhysicsServer::BodyState p_state) const;

	void set_applied_force(const Vector3 &p_force) { applied_force = p_force; }
	Vector3 get_applied_force() const { return applied_force; }
	void set_applied_torque(const Vector3 &p_torque) { applied_torque = p_torque; }
	Vector3 get_applied_torque() const { return applied_torque; }
	// The server's forms of the force calls: a push wakes the body, a push
	// of nothing (or a force set to what it is) wakes nothing.
	void push_applied_force(const Vector3 &p_force) {
		wake_if_changed(applied_force, p_force);
		applied_force = p_force;
	}
	void push_applied_torque(const Vector3 &p_torque) {
		wake_if_changed(applied_torque, p_torque);
		applied_torque = p_torque;
	}
	void push_central_force(const Vector3 &p_force) {
		wake_if_changed(Vector3(), p_force);
		add_central_force(p_force);
	}
	void push_force(const Vector3 &p_force, const Vector3 &p_pos) {
		wake_if_changed(Vector3(), p_force);
		add_force(p_force, p_pos);
	}
	void push_torque(const Vector3 &p_torque) {
		wake_if_changed(Vector3(), p_torque);
		add_torque(p_torque);
	}

	void set_continuous_collision_detection(bool p_enable) { continuous_cd = p_enable; }
	bool is_continuous_collision_detection_enabled() const { return continuous_cd; }

	void set_space(SpaceSW *p_space) override;

	void update_inertias();

	real_t get_inv_mass() const { return _inv_mass; }
	const Vector3 &get_inv_inertia() const { return _inv_inertia; }
	const Basis &get_inv_inertia_tensor() const { return _inv_inertia_tensor; }
	real_t get_friction() const { return friction; }
	Vector3 get_gravity() const { return gravity; }
	real_t get_bounce() const { return bounce; }
	real_t get_area_linear_damp() const { return area_linear_damp; }
	real_t get_area_angular_damp() const { return area_angular_damp; }
	const Vector3 &get_center_of_mass() const { return center_of_mass; }
	const Basis &get_principal_inertia_axes() const { return principal_inertia_axes; }

	void set_axis_lock(PhysicsServer::BodyAxis p_axis, bool p_lock);
	bool is_axis_locked(PhysicsServer::BodyAxis p_axis) const { return locked_axis & p_axis; }

	void set_kinematic_margin(real_t p_margin) { kinematic_safe_margin = p_margin; }
	real_t get_kinematic_margin() const { return kinematic_safe_margin; }

	void integrate_forces(real_t p_step);
	void integrate_velocities(real_t p_step);
	// Stops the body with a report when a solve took its velocity past every
	// finite value; true if it did. The step calls it for each body a joint
	// reached, integrated by a space or not.
	bool stop_if_ran_away();

	Vector3 get_velocity_in_local_point(const Vector3 &p_rel) const { return linear_velocity + angular_velocity.cross(p_rel - center_of_mass); }
	real_t compute_angular_impulse_denominator(const Vector3 &p_axis) const { return p_axis.dot(_inv_inertia_tensor.xform_inv(p_axis)); }

	bool sleep_test(real_t p_step);
	// Counts the body's still time from nothing: something moves it.
	void restart_still_time() { still_time = 0; }
	// Wakes every sleeping rigid body that shares a constraint with this
	// one; those already awake keep the still time they have counted.
	void wakeup_neighbours();

	// The server's wake rule, the one place every setter goes through when
	// what holds or pulls a body, or what rests on it, may change: the body
	// itself wakes (when rigid or character, in a space) and so does every
	// sleeping rigid body it shares a constraint with. Called before the
	// change lands, while the pairs it may end still name their bodies.
	void wake_for_change() {
		wakeup();
		wakeup_neighbours();
	}
	// The rule's one test: wakes only when p_new differs from p_old, so a
	// value set each frame to what it already is wakes nothing and a body
	// resting under such a setting goes on sleeping. True when it differs.
	template <class T>
	bool wake_if_changed(const T &p_old, const T &p_new) {
		if (p_old == p_new) {
			return false;
		}
		wake_for_change();
		return true;
	}
	// Layer and mask through the rule: another one may end or allow a
	// contact.
	void change_collision_layer(uint32_t p_layer) {
		wake_if_changed(get_collision_layer(), p_layer);
		set_collision_layer(p_layer);
	}
	void change_collision_mask(uint32_t p_mask) {
		wake_if_changed(get_collision_mask(), p_mask);
		set_collision_mask(p_mask);
	}

	// Calls the force integration callback with the shared direct state;
	// drops a callback whose receiver is gone.
	void call_queries();

	static uint64_t get_destroyed_count() { return destroyed_count.load(std::memory_order_relaxed); }

	BodySW();
	~BodySW() override;
};
