#pragma once

#include "core/checked_rid_owner.h"
#include "core/set.h"
#include "servers/physics_server.h"
#include "servers/server_method_list.h"

class ShapeSW;
class SpaceSW;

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
	bool flushing_queries = false;
	int island_count = 0;
	int active_objects = 0;
	int collision_pairs = 0;

	Set<SpaceSW *, SpaceSWHandleOrder> active_spaces;

	mutable CheckedRIDOwner<ShapeSW> shape_owner;
	mutable CheckedRIDOwner<SpaceSW> space_owner;

	void _free_shape(RID p_rid);
	void _free_space(RID p_rid);

public:
	static PhysicsServerSW *singleton;

	void free(RID p_rid) override;
	void init() override;
	void step(real_t p_step) override;
	void sync() override;
	void flush_queries() override;
	void finish() override;

	// The rest as the method list says.
#define SERVER_METHOD_LIST "servers/physics_server_methods.inc"
#include "servers/server_method_overrides.inc"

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

	PhysicsServerSW();
	~PhysicsServerSW();
};
