#include "scene/resources/mesh.h"

#include "scene/resources/material.h"

void ArrayMesh::add_surface_from_arrays(PrimitiveType p_primitive, const Array &p_arrays, const Array &p_blend_shapes, uint32_t p_compress_flags) {
	FAIL_IF(p_arrays.size() != ARRAY_MAX);
	Surface s;
	s.primitive = p_primitive;
	s.arrays = p_arrays;
	s.blend_shapes = p_blend_shapes;
	s.compress_format = p_compress_flags;
	surfaces.push_back(s);
}

Array ArrayMesh::surface_get_arrays(int p_surface) const {
	FAIL_INDEX_V(p_surface, surfaces.size(), Array());
	return surfaces[p_surface].arrays;
}

Mesh::PrimitiveType ArrayMesh::surface_get_primitive_type(int p_surface) const {
	FAIL_INDEX_V(p_surface, surfaces.size(), PRIMITIVE_POINTS);
	return surfaces[p_surface].primitive;
}

void ArrayMesh::surface_set_material(int p_surface, const Ref<Material> &p_material) {
	FAIL_INDEX(p_surface, surfaces.size());
	surfaces.write_proxy[p_surface].material = p_material;
}

Ref<Material> ArrayMesh::surface_get_material(int p_surface) const {
	FAIL_INDEX_V(p_surface, surfaces.size(), Ref<Material>());
	return surfaces[p_surface].material;
}

ArrayMesh::ArrayMesh() {
}

ArrayMesh::~ArrayMesh() {
}
