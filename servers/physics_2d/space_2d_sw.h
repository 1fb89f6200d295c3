#pragma once

#include "core/rid.h"
#include "core/set.h"
#include "servers/physics_2d/broad_phase_2d_sw.h"

class CollisionObject2DSW;

// Orders objects by their handles, which order as they were made, so walking
// a space's objects never depends on where they were allocated.
struct CollisionObject2DSWHandleOrder {
	bool operator()(const CollisionObject2DSW *p_a, const CollisionObject2DSW *p_b) const;
};

// One independent 2D physics world: its broad phase and its objects.
// Least form: the broad phase and the object set that collision objects
// join and leave; parameters, work lists, queries and the step come with the
// rest of the space.
class Space2DSW : public RID_Data {
	RID self;
	BroadPhase2DSW *broadphase = nullptr;
	Set<CollisionObject2DSW *, CollisionObject2DSWHandleOrder> objects;

public:
	void set_self(const RID &p_self) { self = p_self; }
	RID get_self() const { return self; }

	BroadPhase2DSW *get_broadphase() { return broadphase; }

	// Only the set: an object enters and leaves the broad phase by itself.
	void add_object(CollisionObject2DSW *p_object);
	void remove_object(CollisionObject2DSW *p_object);
	const Set<CollisionObject2DSW *, CollisionObject2DSWHandleOrder> &get_objects() const { return objects; }

	// Makes its broad phase through BroadPhase2DSW::create_func.
	Space2DSW();
	~Space2DSW();
};
