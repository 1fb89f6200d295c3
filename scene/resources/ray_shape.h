#pragma once

#include "scene/resources/shape.h"

// A ray from the origin along the local z axis; bodies stand on its tip.
class RayShape : public Shape {
	TDCLASS(RayShape, Shape);

	real_t length = 1;
	bool slips_on_slope = false;

protected:
	static void _bind_methods();
	virtual void _update_shape();

public:
	void set_length(real_t p_length);
	real_t get_length() const { return length; }
	void set_slips_on_slope(bool p_active);
	bool get_slips_on_slope() const { return slips_on_slope; }

	Vector<Vector3> _gen_debug_mesh_lines() override;

	RayShape();
};
