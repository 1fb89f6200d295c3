#pragma once

#include "core/rid.h"

class ShapeSW;

// What uses shapes: the collision objects (bodies and areas). A shape tells
// each owner when its bounds were set again, and the server asks owners to
// drop a shape that is being freed.
class ShapeOwnerSW : public RID_Data {
public:
	virtual void _shape_changed() = 0;
	// Drops every slot of the owner that uses p_shape.
	virtual void remove_shape(ShapeSW *p_shape) = 0;

	~ShapeOwnerSW() override {}
};
