#pragma once

#include "scene/resources/shape.h"

// The convex hull of a point cloud; the server builds the hull.
class ConvexPolygonShape : public Shape {
	TDCLASS(ConvexPolygonShape, Shape);

	PoolVector<Vector3> points;

protected:
	static void _bind_methods();
	virtual void _update_shape();

public:
	void set_points(const PoolVector<Vector3> &p_points);
	PoolVector<Vector3> get_points() const { return points; }

	// Each hull edge once; nothing for fewer than four points or a cloud
	// without a hull.
	Vector<Vector3> _gen_debug_mesh_lines() override;

	ConvexPolygonShape();
};
