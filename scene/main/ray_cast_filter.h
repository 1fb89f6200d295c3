#pragma once

#include "core/error_macros.h"
#include "core/object.h"
#include "core/rid.h"
#include "core/set.h"

// What a 2D or 3D ray cast node hands its space with every cast besides the
// ray: the layers of its mask and the objects it excludes, among them its
// parent while that is a collision object (TCollisionObject) and
// `exclude_parent_body` is on.
template <class TCollisionObject>
class RayCastFilter {
	// The mask is a 32-bit word: bit numbers run from 0 to 31.
	static constexpr int RAY_CAST_MASK_BITS = 32;

public:
	Set<RID> exclude;
	uint32_t collision_mask = 1;
	bool exclude_parent_body = true;

	// Bit numbers outside 0-31 are reported and change nothing; they read
	// false.
	void set_collision_mask_bit(int p_bit, bool p_value) {
		FAIL_INDEX(p_bit, RAY_CAST_MASK_BITS);
		const uint32_t bit = uint32_t(1) << p_bit;
		collision_mask = p_value ? (collision_mask | bit) : (collision_mask & ~bit);
	}

	bool get_collision_mask_bit(int p_bit) const {
		FAIL_INDEX_V(p_bit, RAY_CAST_MASK_BITS, false);
		return collision_mask & (uint32_t(1) << p_bit);
	}

	// Puts the parent among the exclusions or takes it out, as
	// exclude_parent_body says; a parent that is no collision object, or
	// none (the node is out of the tree), changes nothing.
	void apply_parent_exclusion(Object *p_parent) {
		if (TCollisionObject *parent = Object::cast_to<TCollisionObject>(p_parent)) {
			if (exclude_parent_body) {
				exclude.insert(parent->get_rid());
			} else {
				exclude.erase(parent->get_rid());
			}
		}
	}

	// Only collision objects can be hit, so only they are excluded.
	void add_exception(const Object *p_object) {
		FAIL_NULL(p_object);
		if (const TCollisionObject *co = Object::cast_to<TCollisionObject>(p_object)) {
			exclude.insert(co->get_rid());
		}
	}

	void remove_exception(const Object *p_object) {
		FAIL_NULL(p_object);
		if (const TCollisionObject *co = Object::cast_to<TCollisionObject>(p_object)) {
			exclude.erase(co->get_rid());
		}
	}

	// p_parent as for apply_parent_exclusion.
	void set_exclude_parent_body(bool p_exclude_parent_body, Object *p_parent) {
		if (exclude_parent_body == p_exclude_parent_body) {
			return;
		}
		exclude_parent_body = p_exclude_parent_body;
		apply_parent_exclusion(p_parent);
	}
};
