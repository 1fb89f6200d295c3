#pragma once

// A one-surface triangle mesh for lightmap baking, built through the
// rendering server from the arrays given; an empty normal, UV2 or index
// array is left out of the surface, as a mesh without them has none.

#include "scene/resources/mesh.h"

namespace tandu_test {

inline Ref<ArrayMesh> uv2_triangle_mesh(const PoolVector<Vector3> &p_vertices, const PoolVector<Vector3> &p_normals, const PoolVector<Vector2> &p_uv2, const PoolVector<int> &p_indices, const Vector2 &p_hint) {
	Array a;
	FAIL_IF_V(a.resize(Mesh::ARRAY_MAX) != OK, Ref<ArrayMesh>());
	a[Mesh::ARRAY_VERTEX] = p_vertices;
	if (p_normals.size()) {
		a[Mesh::ARRAY_NORMAL] = p_normals;
	}
	if (p_uv2.size()) {
		a[Mesh::ARRAY_TEX_UV2] = p_uv2;
	}
	if (p_indices.size()) {
		a[Mesh::ARRAY_INDEX] = p_indices;
	}
	Ref<ArrayMesh> mesh;
	mesh.instance();
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, a);
	mesh->set_lightmap_size_hint(p_hint);
	return mesh;
}

} // namespace tandu_test
