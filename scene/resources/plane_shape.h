#pragma once

#include "core/math/plane.h"
#include "scene/resources/shape.h"

// An infinite plane: the points p with normal . p = d.
class PlaneShape : public Shape {
	TDCLASS(PlaneShape, Shape);

	Plane plane = Plane(0, 1, 0, 0);

protected:
	static void _bind_methods();
	virtual void _update_shape();

public:
	void set_plane(const Plane &p_plane);
	Plane get_plane() const { return plane; }

	Vector<Vector3> _gen_debug_mesh_lines() override;

	PlaneShape();
};
