#pragma once

#include "core/rid.h"
#include "core/self_list.h"
#include "core/variant.h"
#include "servers/physics_server.h"

class AreaSW;
class BroadPhaseSW;
class BodySW;
class CollisionObjectSW;
class PhysicsDirectSpaceStateSW;

// Orders collision objects by their handles, which order as they were made,
// so walks over a space's objects never depend on addresses.
struct CollisionObjectSWHandleOrder {
	bool operator()(const CollisionObjectSW *p_a, const CollisionObjectSW *p_b) const;
};

// One independent 3D physics world: its objects, solver and sleep
// parameters, the work lists the step and the server drain, the lock flag its
// step holds, its default area (its gravity and damping) and a static body
// that joints to "the world" hold on to.
class SpaceSW : public RID_Data {
public:
	// The most object-shape candidates one query looks at, as the broad
	// phase's culls return them.
	static const int INTERSECTION_QUERY_MAX = 2048;

	enum ElapsedTime {
		ELAPSED_TIME_INTEGRATE_FORCES,
		ELAPSED_TIME_GENERATE_ISLANDS,
		ELAPSED_TIME_SETUP_CONSTRAINT,
		ELAPSED_TIME_SOLVE_CONSTRAINTS,
		ELAPSED_TIME_INTEGRATE_VELOCITIES,
		ELAPSED_TIME_MAX
	};

private:
	uint64_t elapsed_time[ELAPSED_TIME_MAX] = {};
	PhysicsDirectSpaceStateSW *direct_access = nullptr;
	RID self;
	BroadPhaseSW *broadphase = nullptr;

	// Overlapping shapes of two bodies make a contact pair, of a body and an
	// area an area pair, of two areas an area-area pair; the broad phase
	// keeps the pair as its pair data and hands it back to unpair.
	static void *_broadphase_pair(CollisionObjectSW *p_a, int p_sub_a, CollisionObjectSW *p_b, int p_sub_b, void *p_self);
	static void _broadphase_unpair(CollisionObjectSW *p_a, int p_sub_a, CollisionObjectSW *p_b, int p_sub_b, void *p_data, void *p_self);

	SelfList<BodySW>::List active_list;
	SelfList<BodySW>::List inertia_update_list;
	SelfList<BodySW>::List state_query_list;
	SelfList<AreaSW>::List monitor_query_list;
	SelfList<AreaSW>::List area_moved_list;
	// The bodies that report contacts, the only ones whose contacts can
	// name a body leaving the space.
	SelfList<BodySW>::List contact_report_list;
	// Objects that entered the space and have no shapes in its broad phase
	// yet (CollisionObjectSW::place_pending_shapes).
	SelfList<CollisionObjectSW>::List pending_placement_list;

	// Every object in the space, linked through the objects themselves: a
	// level's worth of bodies entering and leaving one by one made and
	// rebalanced a tree node each. Walks that must not depend on the order
	// objects came in sort them by handle (get_objects_in_handle_order).
	SelfList<CollisionObjectSW>::List objects;

	AreaSW *area = nullptr;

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
	// Steps begun so far: an object that came in since the last one has
	// not been stepped here yet.
	uint64_t steps_begun = 0;

	int island_count = 0;
	int active_objects = 0;
	int collision_pairs = 0;

	RID static_global_body;

	Vector<Vector3> debug_contacts;
	int debug_contact_count = 0;

public:
	// The project's sleep settings, with their defaults where the project
	// leaves them out.
	static void define_settings();

	// The buffers every query and motion test of the space culls into.
	CollisionObjectSW *intersection_query_results[INTERSECTION_QUERY_MAX];
	int intersection_query_subindex_results[INTERSECTION_QUERY_MAX];

	void set_self(const RID &p_self) { self = p_self; }
	RID get_self() const { return self; }

	BroadPhaseSW *get_broadphase() { return broadphase; }

	void set_default_area(AreaSW *p_area) { area = p_area; }
	AreaSW *get_default_area() const { return area; }

	const SelfList<BodySW>::List &get_active_body_list() const { return active_list; }
	void body_add_to_active_list(SelfList<BodySW> *p_body) { active_list.add(p_body); }
	void body_remove_from_active_list(SelfList<BodySW> *p_body) { active_list.remove(p_body); }
	void body_add_to_inertia_update_list(SelfList<BodySW> *p_body) { inertia_update_list.add(p_body); }
	void body_remove_from_inertia_update_list(SelfList<BodySW> *p_body) { inertia_update_list.remove(p_body); }
	void body_add_to_state_query_list(SelfList<BodySW> *p_body);
	void body_remove_from_state_query_list(SelfList<BodySW> *p_body) { state_query_list.remove(p_body); }
	void area_add_to_monitor_query_list(SelfList<AreaSW> *p_area) { monitor_query_list.add(p_area); }
	void area_remove_from_monitor_query_list(SelfList<AreaSW> *p_area) { monitor_query_list.remove(p_area); }
	void area_add_to_moved_list(SelfList<AreaSW> *p_area) { area_moved_list.add(p_area); }
	void area_remove_from_moved_list(SelfList<AreaSW> *p_area) { area_moved_list.remove(p_area); }
	const SelfList<AreaSW>::List &get_moved_area_list() const { return area_moved_list; }
	SelfList<BodySW>::List &get_contact_report_list() { return contact_report_list; }
	void body_add_to_contact_report_list(SelfList<BodySW> *p_body) { contact_report_list.add(p_body); }
	void body_remove_from_contact_report_list(SelfList<BodySW> *p_body) { contact_report_list.remove(p_body); }

	// At the tail: objects are placed in the order they entered the space,
	// so their pairs are made in that order.
	void object_add_to_pending_placement(SelfList<CollisionObjectSW> *p_object) { pending_placement_list.add_last(p_object); }
	void object_remove_from_pending_placement(SelfList<CollisionObjectSW> *p_object) { pending_placement_list.remove(p_object); }
	// Places the shapes of every object waiting to enter the broad phase:
	// the step, the queries and the motion tests call it before they read
	// the broad phase, so each sees the objects where they were put.
	void place_pending_shapes();

	// An object joins and leaves through its own entry; an entry already in
	// a space, or in none when it leaves, is refused with a report.
	void add_object(SelfList<CollisionObjectSW> *p_entry);
	void remove_object(SelfList<CollisionObjectSW> *p_entry);
	// The objects ordered by handle, as they were made.
	Vector<CollisionObjectSW *> get_objects_in_handle_order() const;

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
	void begin_step() { steps_begun++; }
	uint64_t get_steps_begun() const { return steps_begun; }
	void unlock() { locked = false; }
	bool is_locked() const { return locked; }

	// Before a step: clears the debug contact count and refreshes the mass
	// properties of the bodies queued for it.
	void setup();
	// After a step.
	void update() {}

	// Delivers the force-integration callbacks of the bodies the step queued,
	// then the monitor reports of the areas. Each entry is taken off its list
	// before its call, so a callback that queues it again is served at the
	// next flush, not in this one; an area's reports are taken out of it
	// before any of its calls, so a receiver that frees the area ends nothing
	// but its own remaining reports.
	void call_queries();

	void set_island_count(int p_count) { island_count = p_count; }
	int get_island_count() const { return island_count; }
	void set_active_objects(int p_count) { active_objects = p_count; }
	int get_active_objects() const { return active_objects; }
	int get_collision_pairs() const { return collision_pairs; }

	void set_static_global_body(const RID &p_body) { static_global_body = p_body; }
	RID get_static_global_body() const { return static_global_body; }

	// Refuses a negative size and keeps the old buffer.
	void set_debug_contacts(int p_amount);
	const Vector<Vector3> &get_debug_contacts() const { return debug_contacts; }
	int get_debug_contact_count() const { return debug_contact_count; }

	void set_elapsed_time(ElapsedTime p_which, uint64_t p_time) { elapsed_time[p_which] = p_time; }
	uint64_t get_elapsed_time(ElapsedTime p_which) const { return elapsed_time[p_which]; }

	PhysicsDirectSpaceState *get_direct_state();

	// Leaves in the query buffers the candidates of p_aabb that can block
	// p_body: no areas, not the body itself, no excepted or disabled ones,
	// layers and masks meeting one way at least. Returns their count.
	int _cull_aabb_for_body(BodySW *p_body, const AABB &p_aabb);
	// Whether p_body moved by p_motion from p_from would collide; what it
	// could travel and what it would hit go to r_result. A body starting
	// inside something is first pushed out (a few steps, at most).
	bool test_body_motion(BodySW *p_body, const Transform &p_from, const Vector3 &p_motion, bool p_infinite_inertia, real_t p_margin, PhysicsServer::MotionResult *r_result, bool p_exclude_raycast_shapes);
	// How far p_body's ray shapes push it out of what they touch at
	// p_transform: one result per ray, the deepest contact of each.
	int test_body_ray_separation(BodySW *p_body, const Transform &p_transform, bool p_infinite_inertia, Vector3 &r_recover_motion, PhysicsServer::SeparationResult *r_results, int p_result_max, real_t p_margin);

	SpaceSW();
	~SpaceSW() override;
};
