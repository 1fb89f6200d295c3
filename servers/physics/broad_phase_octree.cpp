/*
 * Forwards the broad phase interface to an octree and relays the octree's pair events. The
 * constructor gives the octree two static functions with this object as their user data, and they
 * look up the registered callback at each event, so callbacks can be set or replaced later. An
 * element starts unpairable with an empty box; set_static then gives it its pairing and move its
 * real box.
 */
#include "servers/physics/broad_phase_octree.h"

#include "servers/physics/collision_object_sw.h"

BroadPhaseSW::CreateFunction BroadPhaseSW::create_func = nullptr;

// Every type bit a non-static element pairs with.
static const uint32_t BROAD_PHASE_PAIR_MASK = 0xFFFFF;

// The type bit is 1 << type: 1 for an area, 2 for a body.
BroadPhaseSW::ID BroadPhaseOctree::create(CollisionObjectSW *p_object, int p_subindex) {
	return octree.create(p_object, AABB(), p_subindex, false, 1 << p_object->get_type(), 0);
}

void BroadPhaseOctree::move(ID p_id, const AABB &p_aabb) {
	octree.move(p_id, p_aabb);
}

void BroadPhaseOctree::set_static(ID p_id, bool p_static) {
	CollisionObjectSW *object = octree.get(p_id);
	FAIL_NULL(object);
	// With mask 0 a static element seeks no partner itself; 0xFFFFF covers type bits 0 to 19.
	octree.set_pairable(p_id, !p_static, 1 << object->get_type(), p_static ? 0 : BROAD_PHASE_PAIR_MASK);
}

void BroadPhaseOctree::remove(ID p_id) {
	octree.erase(p_id);
}

CollisionObjectSW *BroadPhaseOctree::get_object(ID p_id) const {
	CollisionObjectSW *it = octree.get(p_id);
	FAIL_IF_V(!it, NULL);
	return it;
}

bool BroadPhaseOctree::is_static(ID p_id) const {
	return !octree.is_pairable(p_id);
}

int BroadPhaseOctree::get_subindex(ID p_id) const {
	return octree.get_subindex(p_id);
}

int BroadPhaseOctree::cull_point(const Vector3 &p_point, CollisionObjectSW **p_results, int p_max_results, int *p_result_indices) {
	return octree.cull_point(p_point, p_results, p_max_results, p_result_indices);
}

int BroadPhaseOctree::cull_segment(const Vector3 &p_from, const Vector3 &p_to, CollisionObjectSW **p_results, int p_max_results, int *p_result_indices) {
	return octree.cull_segment(p_from, p_to, p_results, p_max_results, p_result_indices);
}

int BroadPhaseOctree::cull_aabb(const AABB &p_aabb, CollisionObjectSW **p_results, int p_max_results, int *p_result_indices) {
	return octree.cull_aabb(p_aabb, p_results, p_max_results, p_result_indices);
}

// The returned pointer is the pair's data; it is null for a pair found while no callback is set.
void *BroadPhaseOctree::_pair_callback(void *p_self, OctreeElementID p_a, CollisionObjectSW *p_object_a, int p_subindex_a, OctreeElementID p_b, CollisionObjectSW *p_object_b, int p_subindex_b) {
	BroadPhaseOctree *self = static_cast<BroadPhaseOctree *>(p_self);
	if (!self->pair_callback) {
		return nullptr;
	}
	return self->pair_callback(p_object_a, p_subindex_a, p_object_b, p_subindex_b, self->pair_userdata);
}

void BroadPhaseOctree::_unpair_callback(void *p_self, OctreeElementID p_a, CollisionObjectSW *p_object_a, int p_subindex_a, OctreeElementID p_b, CollisionObjectSW *p_object_b, int p_subindex_b, void *p_pair_data) {
	BroadPhaseOctree *self = static_cast<BroadPhaseOctree *>(p_self);
	if (!self->unpair_callback) {
		return;
	}
	self->unpair_callback(p_object_a, p_subindex_a, p_object_b, p_subindex_b, p_pair_data, self->unpair_userdata);
}

// Only stores the callback: overlaps found earlier are not reported again to a new one, and null
// turns the reports off.
void BroadPhaseOctree::set_pair_callback(PairCallback p_pair_callback, void *p_userdata) {
	pair_callback = p_pair_callback;
	pair_userdata = p_userdata;
}

void BroadPhaseOctree::set_unpair_callback(UnpairCallback p_unpair_callback, void *p_userdata) {
	unpair_callback = p_unpair_callback;
	unpair_userdata = p_userdata;
}

BroadPhaseSW *BroadPhaseOctree::_create() {
	return memnew(BroadPhaseOctree);
}

BroadPhaseOctree::BroadPhaseOctree() {
	// The octree is handed this pointer, so the object must stay at its address.
	octree.set_pair_callback(_pair_callback, this);
	octree.set_unpair_callback(_unpair_callback, this);
}
