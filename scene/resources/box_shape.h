#pragma once

#include "scene/resources/shape.h"

// A box centred on the origin; the extents are its half sizes.
class BoxShape : public Shape {
	TDCLASS(BoxShape, Shape);

	Vector3 extents = Vector3(1, 1, 1);

protected:
	static void _bind_methods();
	virtual void _update_shape();

public:
	void set_extents(const Vector3 &p_extents);
	Vector3 get_extents() const { return extents; }

	Vector<Vector3> _gen_debug_mesh_lines() override;

	BoxShape();
};
