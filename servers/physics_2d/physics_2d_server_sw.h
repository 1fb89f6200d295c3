#pragma once

#include "core/checked_rid_owner.h"
#include "core/map.h"
#include "core/set.h"
#include "servers/physics_2d_server.h"

class CollisionObject2DSW;
#include "servers/server_method_list.h"

class Area2DSW;
class Body2DSW;
class Joint2DSW;
class Physics2DDirectBodyStateSW;
class Physics2DDirectSpaceStateSW;
class Shape2DSW;
class Space2DSW;
class Step2DSW;

// Orders spaces by their handles, which order as they were made, so the
// spaces step and flush in an order that never depends on addresses.
struct Space2DSWHandleOrder {
	bool operator()(const Space2DSW *p_a, const Space2DSW *p_b) const;
};

// The built-in software 2D physics server: owns every object behind a 2D
// physics RID (one handle table per kind), steps the active spaces once per
// physics frame, runs the queued callbacks of bodies and areas between steps,
// publishes step statistics and feeds the script profiler ("physics_2d").
//
// It takes no lock and is called from one thread at a time; the thread
// wrapper serialises the rest. With "physics/2d/thread_model" 2 it hands out
// direct state only between sync and end_sync.
//
// Freeing: a body lets go of its joints first (they stay, detached, until
// freed); a space or area freed by a callback while flush_queries walks them
// goes once the flush ends; finish frees every object still alive.
class Physics2DServerSW : public Physics2DServer {
	TDCLASS(Physics2DServerSW, Physics2DServer);

public:
	// What _shape_col_cbk gathers: point pairs of the caller's shapes,
	// optionally only those within a cone about valid_dir and no farther
	// apart than valid_depth. A full array keeps the pairs farthest apart,
	// the deepest contacts.
	struct CollCbkData {
		Vector2 valid_dir;
		real_t valid_depth = 0;
		int max = 0;
		int amount = 0;
		int passed = 0;
		int invalid_by_dir = 0;
		Vector2 *ptr = nullptr; // 2 * max points: A at 2i, B at 2i + 1.
	};

	// The cosine of the cone a directed collector accepts, as written (not
	// 1/sqrt(2) to full precision): pairs tests tuned against it.
	static constexpr real_t VALID_DIR_COSINE = 0.7071;
	// Solver rounds per step.
	static const int DEFAULT_ITERATIONS = 8;

	static void _shape_col_cbk(const Vector2 &p_point_A, const Vector2 &p_point_B, void *p_userdata);

private:
	bool active = true;
	int iterations = 0;
	bool doing_sync = false;
	// Written once at the end of each step; read by any thread (the
	// profiler, a game asking from the main thread while the step runs on
	// the physics thread), which sees the last whole step's figures.
	std::atomic<int> island_count{ 0 };
	std::atomic<int> active_objects{ 0 };
	std::atomic<int> collision_pairs{ 0 };
	bool using_threads = false;
	// Read by the nodes of any thread deciding whether a change must wait for
	// the flush to end.
	std::atomic<bool> flushing_queries{ false };

	Step2DSW *stepper = nullptr;
	Physics2DDirectBodyStateSW *direct_state = nullptr;
	Set<Space2DSW *, Space2DSWHandleOrder> active_spaces;
	// Each space's query view, made and freed with the space. Kept here
	// beside the spaces, which the server owns too.
	Map<RID, Physics2DDirectSpaceStateSW *> space_states;
	// Frees asked for inside flush_queries' callbacks of the kinds the flush
	// walks (spaces and areas), run once it ends.
	Vector<RID> deferred_frees;

	mutable CheckedRIDOwner<Shape2DSW> shape_owner;
	mutable CheckedRIDOwner<Space2DSW> space_owner;
	mutable CheckedRIDOwner<Area2DSW> area_owner;
	mutable CheckedRIDOwner<Body2DSW> body_owner;
	mutable CheckedRIDOwner<Joint2DSW> joint_owner;

	RID _shape_create(ShapeType p_shape);
	void _free_shape(RID p_rid);
	void _free_space(RID p_rid);
	void _free_area(RID p_rid);
	void _free_body(RID p_rid);
	void _free_joint(RID p_rid);
	// A space's RID names its default area where an area is asked for.
	Area2DSW *_area_or_default(RID p_area) const;
	// The flush guard: no change to an object of a space while its
	// callbacks run.
	bool _is_flushing_in(const CollisionObject2DSW *p_object) const;
	RID _make_joint(Joint2DSW *p_joint);
	// The other side of a new or dropped collision exception, when it is a
	// body: resting against this one, it may now fall through or be pushed.
	void _wake_body(RID p_body);
	static Body2DSW *_resolve_body(const RID &p_body);
	static Physics2DDirectSpaceState *_space_state_of(const RID &p_space);
	void _send_profiling_data(uint64_t p_flush_start_usec);

public:
	static Physics2DServerSW *singletonsw;

	void free(RID p_rid) override;
	void init() override;
	void step(float p_step) override;
	void sync() override;
	void flush_queries() override;
	void end_sync() override;
	void finish() override;

	// The rest as the method list says.
#define SERVER_METHOD_LIST "servers/physics_2d_server_methods.inc"
#include "servers/server_method_overrides.inc"

#include <atomic>

	// For tests and the space's queries.
	Shape2DSW *get_shape(RID p_shape) const { return shape_owner.getornull(p_shape); }
	Space2DSW *get_space(RID p_space) const { return space_owner.getornull(p_space); }
	Area2DSW *get_area(RID p_area) const { return area_owner.getornull(p_area); }
	Body2DSW *get_body(RID p_body) const { return body_owner.getornull(p_body); }
	Joint2DSW *get_joint(RID p_joint) const { return joint_owner.getornull(p_joint); }
	bool is_doing_sync() const { return doing_sync; }
	bool is_active() const { return active; }

	Physics2DServerSW();
	~Physics2DServerSW();
};
