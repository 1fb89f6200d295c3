/*
 * Declares a physics shape whose one setting is its radius, 1 at the start and changed through
 * set_radius.
 */
#pragma once

#include "scene/resources/shape.h"

// A sphere centred on the origin.
class SphereShape : public Shape {
	TDCLASS(SphereShape, Shape);

	real_t radius = 1;

protected:
	static void _bind_methods();
	virtual void _update_shape();

public:
	void set_radius(real_t p_radius);
	real_t get_radius() const { return radius; }

	Vector<Vector3> _gen_debug_mesh_lines() override;

	SphereShape();
};
