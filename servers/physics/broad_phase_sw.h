#pragma once

#include "core/math/aabb.h"
#include "core/math/vector3.h"

class CollisionObjectSW;

// A space's broad phase: one box per shape of every collision object,
// reports of boxes of different objects that start and stop overlapping, and
// box, segment and point culls for the space's queries.
class BroadPhaseSW {
public:
	typedef BroadPhaseSW *(*CreateFunction)();

	// The broad phase every new space makes.
	static CreateFunction create_func;

	// 0 is never an element.
	typedef uint32_t ID;

	typedef void *(*PairCallback)(CollisionObjectSW *p_a, int p_sub_a, CollisionObjectSW *p_b, int p_sub_b, void *p_userdata);
	typedef void (*UnpairCallback)(CollisionObjectSW *p_a, int p_sub_a, CollisionObjectSW *p_b, int p_sub_b, void *p_data, void *p_userdata);

	virtual ID create(CollisionObjectSW *p_object, int p_subindex = 0) = 0;
	virtual void move(ID p_id, const AABB &p_aabb) = 0;
	virtual void set_static(ID p_id, bool p_static) = 0;
	virtual void remove(ID p_id) = 0;

	virtual CollisionObjectSW *get_object(ID p_id) const = 0;
	virtual bool is_static(ID p_id) const = 0;
	virtual int get_subindex(ID p_id) const = 0;

	// Each writes at most p_max_results objects (and their subindices when
	// the array is given) and returns how many.
	virtual int cull_point(const Vector3 &p_point, CollisionObjectSW **p_results, int p_max_results, int *p_result_indices = nullptr) = 0;
	virtual int cull_segment(const Vector3 &p_from, const Vector3 &p_to, CollisionObjectSW **p_results, int p_max_results, int *p_result_indices = nullptr) = 0;
	virtual int cull_aabb(const AABB &p_aabb, CollisionObjectSW **p_results, int p_max_results, int *p_result_indices = nullptr) = 0;

	virtual void set_pair_callback(PairCallback p_pair_callback, void *p_userdata) = 0;
	virtual void set_unpair_callback(UnpairCallback p_unpair_callback, void *p_userdata) = 0;

	virtual void update() = 0;

	virtual ~BroadPhaseSW() {}
};
