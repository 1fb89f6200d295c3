#pragma once

#include "scene/resources/shape.h"

// A triangle soup. The triangles live only in the server shape: the
// resource reads them back when asked.
class ConcavePolygonShape : public Shape {
	TDCLASS(ConcavePolygonShape, Shape);

protected:
	static void _bind_methods();
	virtual void _update_shape() {}

public:
	// Entries 3t, 3t + 1 and 3t + 2 are the corners of triangle t.
	void set_faces(const PoolVector<Vector3> &p_faces);
	PoolVector<Vector3> get_faces() const;

	// The outline of every triangle, each shared edge once, in the order of
	// the edges' ends.
	Vector<Vector3> _gen_debug_mesh_lines() override;

	ConcavePolygonShape();
};
