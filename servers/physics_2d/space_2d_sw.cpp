#include "servers/physics_2d/space_2d_sw.h"

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "servers/physics_2d/broad_phase_2d_hash_grid.h"
#include "servers/physics_2d/collision_object_2d_sw.h"

bool CollisionObject2DSWHandleOrder::operator()(const CollisionObject2DSW *p_a, const CollisionObject2DSW *p_b) const {
	return p_a->get_self() < p_b->get_self();
}

void Space2DSW::add_object(CollisionObject2DSW *p_object) {
	FAIL_IF(objects.has(p_object));
	objects.insert(p_object);
}

void Space2DSW::remove_object(CollisionObject2DSW *p_object) {
	FAIL_IF(!objects.has(p_object));
	objects.erase(p_object);
}

Space2DSW::Space2DSW() {
	// The server picks the broad phase when it is made; a space made without
	// one (the engine's own tests) gets the hash grid.
	broadphase = BroadPhase2DSW::create_func ? BroadPhase2DSW::create_func() : BroadPhase2DHashGrid::_create();
}

Space2DSW::~Space2DSW() {
	memdelete(broadphase);
}
