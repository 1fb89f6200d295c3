#pragma once

#include "core/rid.h"

#include <atomic>

class Shape2DSW;

// What a shape sees of the bodies and areas that use it: each counts its uses
// with Shape2DSW::add_owner and remove_owner, and the shape tells every owner
// when its geometry changed and asks each to drop it before it is freed.
// The collision objects (bodies and areas) implement it.
class ShapeOwner2DSW : public RID_Data {
	// A shape tells its owners in the order they were made, never by their
	// addresses, so what a geometry change sets off is the same every run.
	static std::atomic<uint64_t> creation_counter;
	uint64_t creation_id = ++creation_counter;

public:
	uint64_t get_owner_creation_id() const { return creation_id; }

	// The shape's geometry or bounds changed (after every accepted set_data).
	virtual void _shape_changed() = 0;
	// The shape is about to be freed: drop every use of it, calling its
	// remove_owner once per use.
	virtual void remove_shape(Shape2DSW *p_shape) = 0;

	virtual ~ShapeOwner2DSW() {}
};

struct ShapeOwner2DSWCreationOrder {
	bool operator()(const ShapeOwner2DSW *p_a, const ShapeOwner2DSW *p_b) const {
		return p_a->get_owner_creation_id() < p_b->get_owner_creation_id();
	}
};
