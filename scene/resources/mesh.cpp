#include "scene/resources/mesh.h"

#include "core/class_db.h"
#include "scene/resources/material.h"
#include "servers/visual_server.h"

void Mesh::_bind_methods() {
	BIND_ENUM_CONSTANT(PRIMITIVE_POINTS);
	BIND_ENUM_CONSTANT(PRIMITIVE_LINES);
	BIND_ENUM_CONSTANT(PRIMITIVE_LINE_STRIP);
	BIND_ENUM_CONSTANT(PRIMITIVE_LINE_LOOP);
	BIND_ENUM_CONSTANT(PRIMITIVE_TRIANGLES);
	BIND_ENUM_CONSTANT(PRIMITIVE_TRIANGLE_STRIP);
	BIND_ENUM_CONSTANT(PRIMITIVE_TRIANGLE_FAN);
	BIND_ENUM_CONSTANT(ARRAY_VERTEX);
	BIND_ENUM_CONSTANT(ARRAY_NORMAL);
	BIND_ENUM_CONSTANT(ARRAY_TANGENT);
	BIND_ENUM_CONSTANT(ARRAY_COLOR);
	BIND_ENUM_CONSTANT(ARRAY_TEX_UV);
	BIND_ENUM_CONSTANT(ARRAY_TEX_UV2);
	BIND_ENUM_CONSTANT(ARRAY_BONES);
	BIND_ENUM_CONSTANT(ARRAY_WEIGHTS);
	BIND_ENUM_CONSTANT(ARRAY_INDEX);
	BIND_ENUM_CONSTANT(ARRAY_MAX);
}

PoolVector<Face3> Mesh::get_faces() const {
	PoolVector<Face3> faces;
	for (int i = 0; i < get_surface_count(); i++) {
		if (surface_get_primitive_type(i) != PRIMITIVE_TRIANGLES) {
			continue;
		}
		const Array arrays = surface_get_arrays(i);
		if (arrays.size() != ARRAY_MAX) {
			continue;
		}
		const PoolVector<Vector3> vertices = arrays[ARRAY_VERTEX];
		const PoolVector<int> indices = arrays[ARRAY_INDEX];
		const int vertex_count = vertices.size();
		const int corner_count = indices.size() ? indices.size() : vertex_count;
		PoolVector<Vector3>::Read v = vertices.read();
		PoolVector<int>::Read ix = indices.read();
		for (int c = 0; c + 2 < corner_count; c += 3) {
			Face3 f;
			bool inside = true;
			for (int k = 0; k < 3; k++) {
				const int at = indices.size() ? ix[c + k] : c + k;
				if (at < 0 || at >= vertex_count) {
					inside = false;
					break;
				}
				f.vertex[k] = v[at];
			}
			if (inside) {
				faces.push_back(f);
			}
		}
	}
	return faces;
}

void ArrayMesh::_recompute_aabb() {
	aabb = AABB();
	for (int i = 0; i < surfaces.size(); i++) {
		if (i == 0) {
			aabb = surfaces[i].aabb;
		} else {
			aabb.merge_with(surfaces[i].aabb);
		}
	}
}

void ArrayMesh::add_surface_from_arrays(PrimitiveType p_primitive, const Array &p_arrays, const Array &p_blend_shapes, uint32_t p_compress_flags) {
	FAIL_IF(p_arrays.size() != ARRAY_MAX);
	if (mesh.is_valid()) {
		// The server checks, encodes and keeps the surface.
		DodazoRuzudu::get_singleton()->mesh_add_surface_from_arrays(mesh, (DodazoRuzudu::PrimitiveType)p_primitive, p_arrays, p_blend_shapes, p_compress_flags);
	}

	// 2D positions count as (x, y, 0).
	const Variant &positions = p_arrays[ARRAY_VERTEX];
	PoolVector<Vector3> vertices;
	if (positions.get_type() == Variant::POOL_VECTOR2_ARRAY) {
		PoolVector<Vector2> flat = positions;
		for (int i = 0; i < flat.size(); i++) {
			vertices.push_back(Vector3(flat[i].x, flat[i].y, 0));
		}
	} else {
		vertices = positions;
	}
	const int len = vertices.size();
	FAIL_IF(len == 0);

	Surface s;
	s.primitive = p_primitive;
	s.arrays = p_arrays;
	s.blend_shapes = p_blend_shapes;
	s.compress_format = p_compress_flags;
	s.is_2d = positions.get_type() == Variant::POOL_VECTOR2_ARRAY;
	{
		PoolVector<Vector3>::Read r = vertices.read();
		s.aabb.position = r[0];
		for (int i = 1; i < len; i++) {
			s.aabb.expand_to(r[i]);
		}
	}
	surfaces.push_back(s);
	_recompute_aabb();
	emit_changed();
}

Array ArrayMesh::surface_get_arrays(int p_surface) const {
	FAIL_INDEX_V(p_surface, surfaces.size(), Array());
	return surfaces[p_surface].arrays;
}

Mesh::PrimitiveType ArrayMesh::surface_get_primitive_type(int p_idx) const {
	FAIL_INDEX_V(p_idx, surfaces.size(), PRIMITIVE_LINES);
	return surfaces[p_idx].primitive;
}

uint32_t ArrayMesh::surface_get_format(int p_idx) const {
	FAIL_INDEX_V(p_idx, surfaces.size(), 0);
	const Array &arrays = surfaces[p_idx].arrays;
	uint32_t format = 0;
	for (int i = 0; i < arrays.size() && i < ARRAY_MAX; i++) {
		// An empty or missing array is one the surface does not have.
		if (!arrays[i].is_zero()) {
			format |= 1u << i;
		}
	}
	return format;
}

void ArrayMesh::surface_set_material(int p_idx, const Ref<Material> &p_material) {
	FAIL_INDEX(p_idx, surfaces.size());
	if (surfaces[p_idx].material == p_material) {
		return;
	}
	surfaces.write_proxy[p_idx].material = p_material;
	if (mesh.is_valid()) {
		DodazoRuzudu::get_singleton()->mesh_surface_set_material(mesh, p_idx, p_material.is_null() ? RID() : p_material->get_rid());
	}
	emit_changed();
}

Ref<Material> ArrayMesh::surface_get_material(int p_idx) const {
	FAIL_INDEX_V(p_idx, surfaces.size(), Ref<Material>());
	return surfaces[p_idx].material;
}

void ArrayMesh::_bind_methods() {
	ClassDB::bind_method("add_surface_from_arrays", &ArrayMesh::add_surface_from_arrays, Array(), int(ARRAY_COMPRESS_DEFAULT));
	ClassDB::bind_method("surface_get_primitive_type", &ArrayMesh::surface_get_primitive_type);
	ClassDB::bind_method("surface_set_material", &ArrayMesh::surface_set_material);
	// Least form: the mesh interface registers these three for every mesh
	// once it exists; until then the array mesh, the one concrete mesh, does.
	ClassDB::bind_method("get_surface_count", &ArrayMesh::get_surface_count);
	ClassDB::bind_method("surface_get_arrays", &ArrayMesh::surface_get_arrays);
	ClassDB::bind_method("surface_get_material", &ArrayMesh::surface_get_material);

	BIND_CONSTANT(NO_INDEX_ARRAY);
	BIND_CONSTANT(ARRAY_WEIGHTS_SIZE);
	BIND_ENUM_CONSTANT(ARRAY_VERTEX);
	BIND_ENUM_CONSTANT(ARRAY_NORMAL);
	BIND_ENUM_CONSTANT(ARRAY_TANGENT);
	BIND_ENUM_CONSTANT(ARRAY_COLOR);
	BIND_ENUM_CONSTANT(ARRAY_TEX_UV);
	BIND_ENUM_CONSTANT(ARRAY_TEX_UV2);
	BIND_ENUM_CONSTANT(ARRAY_BONES);
	BIND_ENUM_CONSTANT(ARRAY_WEIGHTS);
	BIND_ENUM_CONSTANT(ARRAY_INDEX);
	BIND_ENUM_CONSTANT(ARRAY_MAX);
}

ArrayMesh::ArrayMesh() {
	if (DodazoRuzudu::get_singleton()) {
		mesh = DodazoRuzudu::get_singleton()->mesh_create();
	}
}

ArrayMesh::~ArrayMesh() {
	if (mesh.is_valid() && DodazoRuzudu::get_singleton()) {
		DodazoRuzudu::get_singleton()->free(mesh);
	}
}
