#pragma once

#include "core/math/rect2.h"
#include "core/typedefs.h"

class CollisionObject2DSW;

// The broad phase of one space: an element per enabled shape of each
// collision object in it, with the shape's world box. It tells the space when
// the boxes of two elements begin and cease to overlap, and answers box and
// segment culls for queries and motion tests. It never calls the objects it
// stores, only hands them back.
//
// Threads: every call comes from the space, on the thread that steps the
// physics; the culls stamp the elements, so no two calls may run at once.
class BroadPhase2DSW {
public:
	typedef BroadPhase2DSW *(*CreateFunction)();
	// Set by the software server when it is made; each space makes its broad
	// phase through it.
	static CreateFunction create_func;

	// Handed out from 1 up and never reused; 0 names no element.
	typedef uint32_t ID;

	// Returns the pair's data, handed back to the unpair callback.
	typedef void *(*PairCallback)(CollisionObject2DSW *p_object_A, int p_subindex_A, CollisionObject2DSW *p_object_B, int p_subindex_B, void *p_userdata);
	typedef void (*UnpairCallback)(CollisionObject2DSW *p_object_A, int p_subindex_A, CollisionObject2DSW *p_object_B, int p_subindex_B, void *p_data, void *p_userdata);

	// A new element, in no cell until its first move().
	virtual ID create(CollisionObject2DSW *p_object, int p_subindex = 0) = 0;
	// Reports of pairs that begin or end happen inside move, set_static and
	// remove, with the element given first.
	virtual void move(ID p_id, const Rect2 &p_aabb) = 0;
	virtual void set_static(ID p_id, bool p_static) = 0;
	virtual void remove(ID p_id) = 0;

	virtual CollisionObject2DSW *get_object(ID p_id) const = 0;
	virtual bool is_static(ID p_id) const = 0;
	virtual int get_subindex(ID p_id) const = 0;

	// Both arrays are the caller's and hold p_max_results entries; each
	// element is given at most once.
	virtual int cull_segment(const Vector2 &p_from, const Vector2 &p_to, CollisionObject2DSW **r_results, int p_max_results, int *r_result_indices) = 0;
	virtual int cull_aabb(const Rect2 &p_aabb, CollisionObject2DSW **r_results, int p_max_results, int *r_result_indices) = 0;

	virtual void set_pair_callback(PairCallback p_pair_callback, void *p_userdata) = 0;
	virtual void set_unpair_callback(UnpairCallback p_unpair_callback, void *p_userdata) = 0;

	virtual void update() = 0;

	virtual ~BroadPhase2DSW() {}
};
