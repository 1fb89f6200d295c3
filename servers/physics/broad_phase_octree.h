#pragma once

#include "core/math/octree.h"
#include "servers/physics/broad_phase_sw.h"

// The broad phase over the engine's octree with pair tracking. A static
// element pairs only with non-static ones; elements of one object never
// pair; pairs are reported while elements are created, moved, made static
// or removed.
class BroadPhaseOctree : public BroadPhaseSW {
	Octree<CollisionObjectSW, true> octree;

	static void *_pair_callback(void *p_self, OctreeElementID p_a, CollisionObjectSW *p_object_a, int p_subindex_a, OctreeElementID p_b, CollisionObjectSW *p_object_b, int p_subindex_b);
	static void _unpair_callback(void *p_self, OctreeElementID p_a, CollisionObjectSW *p_object_a, int p_subindex_a, OctreeElementID p_b, CollisionObjectSW *p_object_b, int p_subindex_b, void *p_pair_data);

	PairCallback pair_callback = nullptr;
	void *pair_userdata = nullptr;
	UnpairCallback unpair_callback = nullptr;
	void *unpair_userdata = nullptr;

public:
	ID create(CollisionObjectSW *p_object, int p_subindex = 0) override;
	void move(ID p_id, const AABB &p_aabb) override;
	void set_static(ID p_id, bool p_static) override;
	void remove(ID p_id) override;

	CollisionObjectSW *get_object(ID p_id) const override;
	bool is_static(ID p_id) const override;
	int get_subindex(ID p_id) const override;

	int cull_point(const Vector3 &p_point, CollisionObjectSW **p_results, int p_max_results, int *p_result_indices = nullptr) override;
	int cull_segment(const Vector3 &p_from, const Vector3 &p_to, CollisionObjectSW **p_results, int p_max_results, int *p_result_indices = nullptr) override;
	int cull_aabb(const AABB &p_aabb, CollisionObjectSW **p_results, int p_max_results, int *p_result_indices = nullptr) override;

	void set_pair_callback(PairCallback p_pair_callback, void *p_userdata) override;
	void set_unpair_callback(UnpairCallback p_unpair_callback, void *p_userdata) override;

	void update() override {}

	static BroadPhaseSW *_create();
	BroadPhaseOctree();
};
