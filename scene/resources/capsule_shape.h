#pragma once

#include "scene/resources/shape.h"

// A capsule along the local z axis: height is the distance between the
// centres of its end caps, so it spans height + 2 * radius.
class CapsuleShape : public Shape {
	TDCLASS(CapsuleShape, Shape);

	real_t radius = 1;
	real_t height = 1;

protected:
	static void _bind_methods();
	virtual void _update_shape();

public:
	void set_radius(real_t p_radius);
	real_t get_radius() const { return radius; }
	void set_height(real_t p_height);
	real_t get_height() const { return height; }

	Vector<Vector3> _gen_debug_mesh_lines() override;

	CapsuleShape();
};
