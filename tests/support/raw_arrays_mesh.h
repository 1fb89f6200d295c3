#pragma once

// A one-surface mesh that hands out its arrays exactly as given, unchecked
// and without going through the rendering server, so a baker or reader sees
// whatever a test, fuzz input or benchmark built.

#include "scene/resources/material.h"
#include "scene/resources/mesh.h"

namespace tandu_test {

class RawArraysMesh : public Mesh {
public:
	Array arrays;
	PrimitiveType primitive = PRIMITIVE_TRIANGLES;
	uint32_t format = ARRAY_FORMAT_VERTEX;

	int get_surface_count() const override { return 1; }
	int surface_get_array_len(int) const override { return 0; }
	int surface_get_array_index_len(int) const override { return 0; }
	Array surface_get_arrays(int) const override { return arrays; }
	Array surface_get_blend_shape_arrays(int) const override { return Array(); }
	uint32_t surface_get_format(int) const override { return format; }
	PrimitiveType surface_get_primitive_type(int) const override { return primitive; }
	Ref<Material> surface_get_material(int) const override { return Ref<Material>(); }
	int get_blend_shape_count() const override { return 0; }
	StringName get_blend_shape_name(int) const override { return StringName(); }
	AABB get_aabb() const override { return AABB(); }
};

} // namespace tandu_test
