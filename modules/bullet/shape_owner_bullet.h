#pragma once

class ShapeBullet;

// What a shape tells its users: its data changed (rebuild what depends on
// the slot that holds it) or it is going away (drop every use of it).
class ShapeOwnerBullet {
public:
	virtual int find_shape(ShapeBullet *p_shape) const = 0;
	// The next slot after p_after that holds the shape, or -1.
	virtual int find_shape_after(ShapeBullet *p_shape, int p_after) const = 0;
	virtual void shape_changed(int p_slot) = 0;
	virtual void reload_shapes() = 0;
	virtual void remove_shape_full(ShapeBullet *p_shape) = 0;
	virtual ~ShapeOwnerBullet() {}
};
