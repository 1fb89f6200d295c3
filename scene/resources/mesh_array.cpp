// ArrayMesh: surfaces kept in the rendering server, records kept here.

#include "core/class_db.h"
#include "scene/resources/material.h"
#include "scene/resources/mesh.h"
#include "servers/visual_server.h"

static AABB _box_of(const PoolVector<Vector3> &p_points) {
	AABB box;
	PoolVector<Vector3>::Read r = p_points.read();
	for (int i = 0; i < p_points.size(); i++) {
		if (i == 0) {
			box.position = r[0];
		} else {
			box.expand_to(r[i]);
		}
	}
	return box;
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

bool ArrayMesh::_append_if_held(int p_server_count_before, const Surface &p_surface) {
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	if (!vs || !mesh.is_valid() || vs->mesh_get_surface_count(mesh) != p_server_count_before + 1) {
		// The server has said why (or there is none); a record now would
		// name a surface it does not hold.
		return false;
	}
	surfaces.push_back(p_surface);
	return true;
}

static int _server_surface_count(RID p_mesh) {
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	return (vs && p_mesh.is_valid()) ? vs->mesh_get_surface_count(p_mesh) : 0;
}

void ArrayMesh::add_surface_from_arrays(PrimitiveType p_primitive, const Array &p_arrays, const Array &p_blend_shapes, uint32_t p_compress_flags) {
	FAIL_IF(p_arrays.size() != ARRAY_MAX);
	const int before = _server_surface_count(mesh);
	if (mesh.is_valid()) {
		DodazoRuzudu::get_singleton()->mesh_add_surface_from_arrays(mesh, (DodazoRuzudu::PrimitiveType)p_primitive, p_arrays, p_blend_shapes, p_compress_flags);
	}

	// 2D positions count as (x, y, 0).
	const Variant &positions = p_arrays[ARRAY_VERTEX];
	const PoolVector<Vector3> vertices = positions;
	const int len = vertices.size();
	FAIL_IF(len == 0);

	Surface s;
	s.aabb = _box_of(vertices);
	s.is_2d = positions.get_type() == Variant::POOL_VECTOR2_ARRAY;
	if (!_append_if_held(before, s)) {
		return;
	}
	_recompute_aabb();
	clear_cache();
	emit_changed();
}

void ArrayMesh::add_surface(uint32_t p_format, PrimitiveType p_primitive, const PoolVector<uint8_t> &p_array, int p_vertex_count, const PoolVector<uint8_t> &p_index_array, int p_index_count, const AABB &p_aabb, const Vector<PoolVector<uint8_t>> &p_blend_shapes, const Vector<AABB> &p_bone_aabbs) {
	const int before = _server_surface_count(mesh);
	if (mesh.is_valid()) {
		DodazoRuzudu::get_singleton()->mesh_add_surface(mesh, p_format, (DodazoRuzudu::PrimitiveType)p_primitive, p_array, p_vertex_count, p_index_array, p_index_count, p_aabb, p_blend_shapes, p_bone_aabbs);
	}
	Surface s;
	s.aabb = p_aabb;
	s.is_2d = p_format & ARRAY_FLAG_USE_2D_VERTICES;
	if (!_append_if_held(before, s)) {
		return;
	}
	_recompute_aabb();
}

void ArrayMesh::add_surface_from_mesh_data(const Geometry::MeshData &p_mesh_data) {
	const int before = _server_surface_count(mesh);
	if (mesh.is_valid()) {
		DodazoRuzudu::get_singleton()->mesh_add_surface_from_mesh_data(mesh, p_mesh_data);
	}
	AABB box;
	for (int i = 0; i < p_mesh_data.vertices.size(); i++) {
		if (i == 0) {
			box.position = p_mesh_data.vertices[i];
		} else {
			box.expand_to(p_mesh_data.vertices[i]);
		}
	}
	Surface s;
	s.aabb = box;
	const bool first = surfaces.size() == 0;
	if (!_append_if_held(before, s)) {
		return;
	}
	if (first) {
		aabb = box;
	} else {
		aabb.merge_with(box);
	}
	clear_cache();
	emit_changed();
}

int ArrayMesh::surface_get_array_len(int p_idx) const {
	FAIL_INDEX_V(p_idx, surfaces.size(), -1);
	return DodazoRuzudu::get_singleton()->mesh_surface_get_array_len(mesh, p_idx);
}

int ArrayMesh::surface_get_array_index_len(int p_idx) const {
	FAIL_INDEX_V(p_idx, surfaces.size(), -1);
	return DodazoRuzudu::get_singleton()->mesh_surface_get_array_index_len(mesh, p_idx);
}

Array ArrayMesh::surface_get_arrays(int p_surface) const {
	FAIL_INDEX_V(p_surface, surfaces.size(), Array());
	return DodazoRuzudu::get_singleton()->mesh_surface_get_arrays(mesh, p_surface);
}

Array ArrayMesh::surface_get_blend_shape_arrays(int p_surface) const {
	FAIL_INDEX_V(p_surface, surfaces.size(), Array());
	return DodazoRuzudu::get_singleton()->mesh_surface_get_blend_shape_arrays(mesh, p_surface);
}

uint32_t ArrayMesh::surface_get_format(int p_idx) const {
	FAIL_INDEX_V(p_idx, surfaces.size(), 0);
	return DodazoRuzudu::get_singleton()->mesh_surface_get_format(mesh, p_idx);
}

Mesh::PrimitiveType ArrayMesh::surface_get_primitive_type(int p_idx) const {
	FAIL_INDEX_V(p_idx, surfaces.size(), PRIMITIVE_LINES);
	return (PrimitiveType)DodazoRuzudu::get_singleton()->mesh_surface_get_primitive_type(mesh, p_idx);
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

void ArrayMesh::surface_remove(int p_idx) {
	FAIL_INDEX(p_idx, surfaces.size());
	if (mesh.is_valid()) {
		DodazoRuzudu::get_singleton()->mesh_remove_surface(mesh, p_idx);
	}
	surfaces.remove(p_idx);
	clear_cache();
	_recompute_aabb();
	emit_changed();
}

void ArrayMesh::surface_update_region(int p_surface, int p_offset, const PoolVector<uint8_t> &p_data) {
	FAIL_INDEX(p_surface, surfaces.size());
	if (mesh.is_valid()) {
		DodazoRuzudu::get_singleton()->mesh_surface_update_region(mesh, p_surface, p_offset, p_data);
	}
	emit_changed();
}

void ArrayMesh::surface_set_custom_aabb(int p_idx, const AABB &p_aabb) {
	FAIL_INDEX(p_idx, surfaces.size());
	surfaces.write_proxy[p_idx].aabb = p_aabb;
	emit_changed();
}

int ArrayMesh::surface_find_by_name(const String &p_name) const {
	for (int i = 0; i < surfaces.size(); i++) {
		if (surfaces[i].name == p_name) {
			return i;
		}
	}
	return -1;
}

void ArrayMesh::surface_set_name(int p_idx, const String &p_name) {
	FAIL_INDEX(p_idx, surfaces.size());
	surfaces.write_proxy[p_idx].name = p_name;
	emit_changed();
}

String ArrayMesh::surface_get_name(int p_idx) const {
	FAIL_INDEX_V(p_idx, surfaces.size(), String());
	return surfaces[p_idx].name;
}

void ArrayMesh::add_blend_shape(const StringName &p_name) {
	FAIL_IF(surfaces.size());
	StringName name = p_name;
	for (int k = 2; blend_shapes.find(name) != -1; k++) {
		name = String(p_name) + " " + itos(k);
	}
	blend_shapes.push_back(name);
	if (mesh.is_valid()) {
		DodazoRuzudu::get_singleton()->mesh_set_blend_shape_count(mesh, blend_shapes.size());
	}
}

StringName ArrayMesh::get_blend_shape_name(int p_index) const {
	FAIL_INDEX_V(p_index, blend_shapes.size(), StringName());
	return blend_shapes[p_index];
}

void ArrayMesh::clear_blend_shapes() {
	FAIL_IF(surfaces.size());
	blend_shapes.clear();
	if (mesh.is_valid()) {
		DodazoRuzudu::get_singleton()->mesh_set_blend_shape_count(mesh, 0);
	}
}

void ArrayMesh::set_blend_shape_mode(BlendShapeMode p_mode) {
	blend_shape_mode = p_mode;
	if (mesh.is_valid()) {
		DodazoRuzudu::get_singleton()->mesh_set_blend_shape_mode(mesh, (DodazoRuzudu::BlendShapeMode)p_mode);
	}
}

void ArrayMesh::set_custom_aabb(const AABB &p_custom) {
	custom_aabb = p_custom;
	if (mesh.is_valid()) {
		DodazoRuzudu::get_singleton()->mesh_set_custom_aabb(mesh, custom_aabb);
	}
	emit_changed();
}

void ArrayMesh::reload_from_file() {
	if (mesh.is_valid()) {
		DodazoRuzudu::get_singleton()->mesh_clear(mesh);
	}
	surfaces.clear();
	clear_blend_shapes();
	clear_cache();
	Resource::reload_from_file();
}

void ArrayMesh::_bind_methods() {
	ClassDB::bind_method("add_blend_shape", &ArrayMesh::add_blend_shape);
	ClassDB::bind_method("get_blend_shape_count", &ArrayMesh::get_blend_shape_count);
	ClassDB::bind_method("get_blend_shape_name", &ArrayMesh::get_blend_shape_name);
	ClassDB::bind_method("clear_blend_shapes", &ArrayMesh::clear_blend_shapes);
	ClassDB::bind_method("set_blend_shape_mode", &ArrayMesh::set_blend_shape_mode);
	ClassDB::bind_method("get_blend_shape_mode", &ArrayMesh::get_blend_shape_mode);

	ClassDB::bind_method("add_surface_from_arrays", &ArrayMesh::add_surface_from_arrays, Array(), int(ARRAY_COMPRESS_DEFAULT));
	ClassDB::bind_method("surface_remove", &ArrayMesh::surface_remove);
	ClassDB::bind_method("surface_update_region", &ArrayMesh::surface_update_region);
	ClassDB::bind_method("surface_get_array_len", &ArrayMesh::surface_get_array_len);
	ClassDB::bind_method("surface_get_array_index_len", &ArrayMesh::surface_get_array_index_len);
	ClassDB::bind_method("surface_get_format", &ArrayMesh::surface_get_format);
	ClassDB::bind_method("surface_get_primitive_type", &ArrayMesh::surface_get_primitive_type);
	ClassDB::bind_method("surface_set_material", &ArrayMesh::surface_set_material);
	ClassDB::bind_method("surface_find_by_name", &ArrayMesh::surface_find_by_name);
	ClassDB::bind_method("surface_set_name", &ArrayMesh::surface_set_name);
	ClassDB::bind_method("surface_get_name", &ArrayMesh::surface_get_name);
	ClassDB::bind_method("create_trimesh_shape", &ArrayMesh::create_trimesh_shape);
	ClassDB::bind_method("create_convex_shape", &ArrayMesh::create_convex_shape);
	ClassDB::bind_method("create_outline", &ArrayMesh::create_outline);
	ClassDB::bind_method("regen_normalmaps", &ArrayMesh::regen_normalmaps)->set_hint_flags(METHOD_FLAG_NORMAL | METHOD_FLAG_EDITOR);
	ClassDB::bind_method("lightmap_unwrap", &ArrayMesh::lightmap_unwrap)->set_hint_flags(METHOD_FLAG_NORMAL | METHOD_FLAG_EDITOR);
	ClassDB::bind_method("get_faces", &ArrayMesh::get_faces);
	ClassDB::bind_method("generate_triangle_mesh", &ArrayMesh::generate_triangle_mesh);
	ClassDB::bind_method("set_custom_aabb", &ArrayMesh::set_custom_aabb);
	ClassDB::bind_method("get_custom_aabb", &ArrayMesh::get_custom_aabb);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "blend_shape_mode", PROPERTY_HINT_ENUM, "Normalized,Relative", PROPERTY_USAGE_NOEDITOR), "set_blend_shape_mode", "get_blend_shape_mode");
	ADD_PROPERTY(PropertyInfo(Variant::AABB, "custom_aabb"), "set_custom_aabb", "get_custom_aabb");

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

	BIND_ENUM_CONSTANT(ARRAY_FORMAT_VERTEX);
	BIND_ENUM_CONSTANT(ARRAY_FORMAT_NORMAL);
	BIND_ENUM_CONSTANT(ARRAY_FORMAT_TANGENT);
	BIND_ENUM_CONSTANT(ARRAY_FORMAT_COLOR);
	BIND_ENUM_CONSTANT(ARRAY_FORMAT_TEX_UV);
	BIND_ENUM_CONSTANT(ARRAY_FORMAT_TEX_UV2);
	BIND_ENUM_CONSTANT(ARRAY_FORMAT_BONES);
	BIND_ENUM_CONSTANT(ARRAY_FORMAT_WEIGHTS);
	BIND_ENUM_CONSTANT(ARRAY_FORMAT_INDEX);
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
