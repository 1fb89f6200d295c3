#pragma once

#include "core/checked_rid_owner.h"
#include "core/self_list.h"
#include "core/set.h"
#include "servers/physics_server.h"
#include "servers/server_method_list.h"

class AreaSW;
class BodySW;
class JointSW;
class CollisionObjectSW;
class PhysicsDirectBodyStateSW;
class ShapeSW;
class SpaceSW;
class StepSW;

// Orders spaces by their handles, which order as they were made, so the
// spaces step and flush in an order that never depends on addresses.
struct SpaceSWHandleOrder {
	bool operator()(const SpaceSW *p_a, const SpaceSW *p_b) const;
};

// The built-in software 3D physics server, registered as "TanduPhysics": owns
// every object behind a 3D physics RID (one handle table per kind, so a
// handle of the wrong kind or a freed one resolves to nothing), steps the
// active spaces once per physics tick and delivers their callbacks between
// steps. Main thread only; it takes no lock.
class PhysicsServerSW : public PhysicsServer {
	TDCLASS(PhysicsServerSW, PhysicsServer);

	bool active = true;
	bool sync_access = false;
	// Read by the nodes of any thread deciding whether a change must wait for
	// the flush to end.
	std::atomic<bool> flushing_queries{ false };
	// Spaces freed by a callback while their queries are delivered: the
	// space's own delivery loop is still running, so they go after it.
	Vector<SpaceSW *> spaces_freed_in_flush;
	// Height maps are accepted but collide with nothing here: the first
	// one given to a body or an area is reported, once a server.
	bool height_map_warned = false;
	// Written once at the end of each step; read by any thread (the
	// profiler, a game asking from the main thread while the step runs on
	// the physics thread), which sees the last whole step's figures.
	std::atomic<int> island_count{ 0 };
	std::atomic<int> active_objects{ 0 };
	std::atomic<int> collision_pairs{ 0 };

	int iterations = 0;
	StepSW *stepper = nullptr;
	PhysicsDirectBodyStateSW *direct_state = nullptr;

	Set<SpaceSW *, SpaceSWHandleOrder> active_spaces;

	mutable CheckedRIDOwner<ShapeSW> shape_owner;
	mutable CheckedRIDOwner<SpaceSW> space_owner;
	mutable CheckedRIDOwner<AreaSW> area_owner;
	mutable CheckedRIDOwner<BodySW> body_owner;
	mutable CheckedRIDOwner<JointSW> joint_owner;

	// A new joint's handle; the body checks are the caller's.
	RID _make_joint(JointSW *p_joint);
	// Body B of a new joint: the given one, or A's space's static body.
	BodySW *_joint_body_b(BodySW *p_body_a, RID p_body_b) const;

	SelfList<CollisionObjectSW>::List pending_shape_update_list;

	void _warn_if_height_map(const ShapeSW *p_shape);
	void _free_shape(RID p_rid);
	void _free_space(RID p_rid);
	void _free_area(RID p_rid);
	void _free_body(RID p_rid);

	// A space's RID names its default area where an area is asked for.
	AreaSW *_area_or_default(RID p_area) const;
	// The flush guard of a few settings: no change to an object in a space
	// while its space's callbacks run.
	bool _is_flushing_in(const CollisionObjectSW *p_object) const;
	void _send_profiling_data(uint64_t p_flush_start_usec);

public:
	static PhysicsServerSW *singleton;

	// What _shape_col_cbk gathers: point pairs of the caller's shapes, point
	// on the first shape then on the second, in storage the caller owns. A
	// full collector keeps the pairs farthest apart, the deepest contacts.
	struct CollCbkData {
		int max = 0; // capacity in pairs; 0 collects nothing
		int amount = 0;
		Vector3 *ptr = nullptr; // 2 * max points
	};

	// The collision solver's result callback for CollCbkData.
	static void _shape_col_cbk(const Vector3 &p_point_A, const Vector3 &p_point_B, void *p_userdata);

	// Solver rounds per step.
	static const int DEFAULT_ITERATIONS = 8;

	// Collision objects whose shapes changed wait here for the next drain.
	void _queue_shape_update(SelfList<CollisionObjectSW> *p_entry) { pending_shape_update_list.add(p_entry); }
	void _update_shapes();

	void free(RID p_rid) override;
	void init() override;
	void step(real_t p_step) override;
	void sync() override;
	void flush_queries() override;
	void finish() override;

	// The rest as the method list says.
#define SERVER_METHOD_LIST "servers/physics_server_methods.inc"
#include "servers/server_method_overrides.inc"

#include <atomic>

	bool is_active() const {
		return active;
	}

	// For tests and the engine's own parts.
	ShapeSW *get_shape(RID p_shape) const {
		return shape_owner.getornull(p_shape);
	}
	SpaceSW *get_space(RID p_space) const {
		return space_owner.getornull(p_space);
	}
	AreaSW *get_area(RID p_area) const { return area_owner.getornull(p_area); }
	BodySW *get_body(RID p_body) const { return body_owner.getornull(p_body); }
	JointSW *get_joint(RID p_joint) const { return joint_owner.getornull(p_joint); }
	const StepSW *get_stepper() const { return stepper; }

	PhysicsServerSW();
	~PhysicsServerSW();
};
