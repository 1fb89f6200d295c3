#pragma once

#include "core/rid.h"

class Shape2DSW;

// What a shape sees of the bodies and areas that use it: each counts its uses
// with Shape2DSW::add_owner and remove_owner, and the shape tells every owner
// when its geometry changed and asks each to drop it before it is freed.
// The collision objects (bodies and areas) implement it.
class ShapeOwner2DSW : public RID_Data {
public:
	// The shape's geometry or bounds changed (after every accepted set_data).
	virtual void _shape_changed() = 0;
	// The shape is about to be freed: drop every use of it, calling its
	// remove_owner once per use.
	virtual void remove_shape(Shape2DSW *p_shape) = 0;

	virtual ~ShapeOwner2DSW() {}
};
