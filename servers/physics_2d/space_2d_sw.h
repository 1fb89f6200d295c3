#pragma once

#include "core/math/vector2.h"
#include "core/rid.h"
#include "core/self_list.h"
#include "core/vector.h"
#include "servers/physics_2d/broad_phase_2d_sw.h"
#include "core/pointer_table.h"
#include "servers/physics_2d_server.h"

class Area2DSW;
class Body2DSW;
class CollisionObject2DSW;

// Orders objects by their handles, which order as they were made, so walking
// a space's objects never depends on where they were allocated.
struct CollisionObject2DSWHandleOrder {
	bool operator()(const CollisionObject2DSW *p_a, const CollisionObject2DSW *p_b) const;
};

// One independent 2D physics world: its broad phase and its objects, the
// tunables its pairs, bodies and tests read, and the counters of its last
// step. Runs on the thread that owns the server; `locked` only tells that a
// step is running, it excludes nothing.
//
// Bodies and areas ask for work at the next step through five intrusive
// lists (each element embeds its own link, so queueing never allocates);
// lists add at the head. When two shape boxes start to overlap, the broad
// phase asks the space for the pair object that watches them: a body pair,
// an area-body pair or an area-area pair, by the two objects' kinds.
// The query view of a space (Physics2DDirectSpaceStateSW) and the motion
// tests (BodyMotionTests2DSW) sit beside it; the server keeps one view per space.
class Space2DSW : public RID_Data {
public:
	enum ElapsedTime {
		ELAPSED_TIME_INTEGRATE_FORCES,
		ELAPSED_TIME_GENERATE_ISLANDS,
		ELAPSED_TIME_SETUP_CONSTRAINTS,
		ELAPSED_TIME_SOLVE_CONSTRAINTS,
		ELAPSED_TIME_INTEGRATE_VELOCITIES,
		ELAPSED_TIME_MAX
	};

	// Every cull of the queries and tests lands in the space's own two
	// buffers of this many entries, so no query allocates; 2048 candidates
	// are far more than one query meets in a game's scene.
	static const int INTERSECTION_QUERY_MAX = 2048;

private:
	uint64_t elapsed_time[ELAPSED_TIME_MAX] = {};
	RID self;
	BroadPhase2DSW *broadphase = nullptr;
	SelfList<Body2DSW>::List active_list;
	SelfList<Body2DSW>::List inertia_update_list;
	SelfList<Body2DSW>::List state_query_list;
	SelfList<Area2DSW>::List monitor_query_list;
	SelfList<Area2DSW>::List area_moved_list;
	// Objects whose shapes wait to be placed in the broad phase after a
	// removal (CollisionObject2DSW::place_pending_shapes).
	SelfList<CollisionObject2DSW>::List pending_placement_list;
	// The bodies that report contacts, the only ones whose contacts can
	// name a body leaving the space.
	SelfList<Body2DSW>::List contact_report_list;

	// A level's bodies enter and leave by the thousand, each on its own.
	PointerTable<CollisionObject2DSW, bool, CollisionObject2DSWHandleOrder> objects;

	Area2DSW *default_area = nullptr;

	real_t contact_recycle_radius = 1.0;
	real_t contact_max_separation = 1.5;
	real_t contact_max_allowed_penetration = 0.3;
	real_t constraint_bias = 0.2;
	real_t test_motion_min_contact_depth = 0.005;

	real_t body_linear_velocity_sleep_threshold = 0;
	real_t body_angular_velocity_sleep_threshold = 0;
	real_t body_time_to_sleep = 0;

	bool locked = false;
	uint64_t steps_begun = 0;
	int island_count = 0;
	int active_objects = 0;
	int collision_pairs = 0;

	Vector<Vector2> contact_debug;
	int contact_debug_count = 0;

	static void *_broadphase_pair(CollisionObject2DSW *p_object_A, int p_subindex_A, CollisionObject2DSW *p_object_B, int p_subindex_B, void *p_self);
	static void _broadphase_unpair(CollisionObject2DSW *p_object_A, int p_subindex_A, CollisionObject2DSW *p_object_B, int p_subindex_B, void *p_data, void *p_self);

public:
	CollisionObject2DSW *intersection_query_results[INTERSECTION_QUERY_MAX];
	int intersection_query_subindex_results[INTERSECTION_QUERY_MAX];

	void set_self(const RID &p_self) { self = p_self; }
	RID get_self() const { return self; }

	BroadPhase2DSW *get_broadphase() { return broadphase; }

	void set_default_area(Area2DSW *p_area) { default_area = p_area; }
	Area2DSW *get_default_area() const { return default_area; }

	// Each takes the element's own link; adding one already on a list or
	// removing one that is not is reported by the list.
	const SelfList<Body2DSW>::List &get_active_body_list() const { return active_list; }
	void body_add_to_active_list(SelfList<Body2DSW> *p_body) { active_list.add(p_body); }
	void body_remove_from_active_list(SelfList<Body2DSW> *p_body) { active_list.remove(p_body); }
	void body_add_to_inertia_update_list(SelfList<Body2DSW> *p_body) { inertia_update_list.add(p_body); }
	void body_remove_from_inertia_update_list(SelfList<Body2DSW> *p_body) { inertia_update_list.remove(p_body); }
	void body_add_to_state_query_list(SelfList<Body2DSW> *p_body) { state_query_list.add(p_body); }
	void body_remove_from_state_query_list(SelfList<Body2DSW> *p_body) { state_query_list.remove(p_body); }
	void area_add_to_monitor_query_list(SelfList<Area2DSW> *p_area) { monitor_query_list.add(p_area); }
	void area_remove_from_monitor_query_list(SelfList<Area2DSW> *p_area) { monitor_query_list.remove(p_area); }
	void area_add_to_moved_list(SelfList<Area2DSW> *p_area) { area_moved_list.add(p_area); }
	void area_remove_from_moved_list(SelfList<Area2DSW> *p_area) { area_moved_list.remove(p_area); }
	const SelfList<Area2DSW>::List &get_moved_area_list() const { return area_moved_list; }
	// At the tail: objects are placed in the order they asked, the order
	// they entered the space, so their pairs are made in that order.
	void object_add_to_pending_placement(SelfList<CollisionObject2DSW> *p_object) { pending_placement_list.add_last(p_object); }
	void object_remove_from_pending_placement(SelfList<CollisionObject2DSW> *p_object) { pending_placement_list.remove(p_object); }
	// Places every waiting shape: the step, the queries and the motion tests
	// call it before they read the broad phase.
	void place_pending_shapes();
	SelfList<Body2DSW>::List &get_contact_report_list() { return contact_report_list; }
	void body_add_to_contact_report_list(SelfList<Body2DSW> *p_body) { contact_report_list.add(p_body); }
	void body_remove_from_contact_report_list(SelfList<Body2DSW> *p_body) { contact_report_list.remove(p_body); }

	// Before a step: clears the debug contact count and recomputes the mass
	// and inertia of every body queued for it.
	void setup();
	// After a step: the force-integration callbacks of the queued bodies,
	// then the monitor callbacks of the queued areas. Each element leaves
	// its list before its callback runs, so a callback may queue it again.
	void call_queries();

	// Only the set: an object enters and leaves the broad phase by itself.
	void add_object(CollisionObject2DSW *p_object);
	// Whatever pushes every body changed (the default gravity).
	void wake_all_bodies();
	void remove_object(CollisionObject2DSW *p_object);
	int get_object_count() const { return objects.size(); }
	// In the order of their handles.
	Vector<CollisionObject2DSW *> get_objects() const { return objects.get_keys(); }

	// Values outside the enumeration are ignored and read as 0.
	void set_param(Physics2DServer::SpaceParameter p_param, real_t p_value);
	real_t get_param(Physics2DServer::SpaceParameter p_param) const;

	real_t get_contact_recycle_radius() const { return contact_recycle_radius; }
	real_t get_contact_max_separation() const { return contact_max_separation; }
	real_t get_contact_max_allowed_penetration() const { return contact_max_allowed_penetration; }
	real_t get_constraint_bias() const { return constraint_bias; }
	real_t get_test_motion_min_contact_depth() const { return test_motion_min_contact_depth; }
	real_t get_body_linear_velocity_sleep_threshold() const { return body_linear_velocity_sleep_threshold; }
	real_t get_body_angular_velocity_sleep_threshold() const { return body_angular_velocity_sleep_threshold; }
	real_t get_body_time_to_sleep() const { return body_time_to_sleep; }

	// Counted as each step starts: what a body did before its first step in
	// the space is told apart by it.
	void begin_step() { steps_begun++; }
	uint64_t get_steps_begun() const { return steps_begun; }

	void lock() { locked = true; }
	void unlock() { locked = false; }
	bool is_locked() const { return locked; }

	// Passes the step's end to the broad phase.
	void update() { broadphase->update(); }

	void set_island_count(int p_count) { island_count = p_count; }
	int get_island_count() const { return island_count; }
	void set_active_objects(int p_count) { active_objects = p_count; }
	int get_active_objects() const { return active_objects; }
	// Pairs of overlapping shape boxes alive in the space.
	int get_collision_pairs() const { return collision_pairs; }

	void set_elapsed_time(ElapsedTime p_stage, uint64_t p_usec) { elapsed_time[p_stage] = p_usec; }
	uint64_t get_elapsed_time(ElapsedTime p_stage) const { return elapsed_time[p_stage]; }

	// The buffer's size is its capacity, not the count of contacts in it.
	void set_debug_contacts(int p_capacity);
	const Vector<Vector2> &get_debug_contacts() const { return contact_debug; }
	int get_debug_contact_count() const { return contact_debug_count; }

	// Reads the sleep settings and makes its broad phase through
	// BroadPhase2DSW::create_func.
	Space2DSW();
	~Space2DSW();
};
