#pragma once

#include "scene/resources/shape.h"

// A cylinder along the local y axis, from -height / 2 to height / 2.
class CylinderShape : public Shape {
	TDCLASS(CylinderShape, Shape);

	real_t radius = 1;
	real_t height = 2;

protected:
	static void _bind_methods();
	virtual void _update_shape();

public:
	void set_radius(real_t p_radius);
	real_t get_radius() const { return radius; }
	void set_height(real_t p_height);
	real_t get_height() const { return height; }

	Vector<Vector3> _gen_debug_mesh_lines() override;

	CylinderShape();
};
