#pragma once

#include "core/math/geometry.h"

// The convex hull of a 3D point cloud by quickhull: a start tetrahedron of
// extreme points, each remaining point given to the first face it lies
// beyond, then repeatedly the farthest point of the face at the back of the
// list added and the faces it sees replaced by a fan over their horizon;
// finally neighbouring triangles in almost one plane merge into polygons.
// The convex polygon shapes build their hulls with it.
class QuickHull {
public:
	// Bounds the expansion steps of one build; all bits set by default.
	static uint32_t debug_stop_after;

	// OK, ERR_CANT_CREATE when the points span no box (r_mesh untouched), or
	// ERR_BUG when a face's outside points are not beyond it. On success the
	// mesh's vertices are the input points, so indices keep their numbering.
	static Error build(const Vector<Vector3> &p_points, Geometry::MeshData &r_mesh);
};
