/*
 * Sends a rendering server's mesh and multimesh calls to one RasterizerStorageGLES2 and leaves
 * what is not overridden to Base. Handles made by the two create calls come from the storage, so
 * later calls on them have to reach it as well. The adapter keeps no mesh state of its own, only
 * the pointer to that storage. When a handle is freed, the storage is asked first whether it knows
 * it, and Base gets the handle otherwise.
 */
#pragma once

// A rendering server whose meshes live in a GLES2 storage, so encoded
// buffers meet the storage's own checks and read back through the server's
// decoder, and what the resources build can be drawn by the GLES2 renderer.
// Everything else is the base server's (a recording server, or one of the
// scene tests' servers built on it).

#include "drivers/gles2/rasterizer_storage_gles2.h"
#include "support/recording_visual_server.h"

namespace tandu_test {

// Base must declare the functions overridden here as virtual with the same signatures, and it must
// be default constructible, since the constructor passes it nothing. As Base is a template
// parameter, a mismatch shows up only where the template is instantiated, not at the alias below.
template <class Base>
class StorageMeshServerOn : public Base {
	// Not owned, so nothing here deletes it. It is set once by the constructor and used without a
	// null check, so it must point to a live storage before the first mesh call or free.
	RasterizerStorageGLES2 *storage = nullptr;

public:
	// The handle is issued by the storage and Base is not told of it. A mesh function of Base that
	// is not overridden here would therefore receive a handle Base did not make.
	RID mesh_create() override { return storage->mesh_create(); }
	// Base's version is not called, so whatever Base does for a new surface, such as recording it,
	// does not happen for these meshes. The arguments pass through unchanged, and the format and
	// counts have to describe the same bytes.
	void mesh_add_surface(RID p_mesh, uint32_t p_format, DodazoRuzudu::PrimitiveType p_primitive, const PoolVector<uint8_t> &p_array, int p_vertex_count, const PoolVector<uint8_t> &p_index_array, int p_index_count, const AABB &p_aabb, const Vector<PoolVector<uint8_t>> &p_blend_shapes, const Vector<AABB> &p_bone_aabbs) override {
		storage->mesh_add_surface(p_mesh, p_format, p_primitive, p_array, p_vertex_count, p_index_array, p_index_count, p_aabb, p_blend_shapes, p_bone_aabbs);
	}
	void mesh_set_blend_shape_count(RID p_mesh, int p_count) override { storage->mesh_set_blend_shape_count(p_mesh, p_count); }
	// The const getters can call the storage freely, because const covers the pointer held here
	// and not the object it points to.
	int mesh_get_blend_shape_count(RID p_mesh) const override { return storage->mesh_get_blend_shape_count(p_mesh); }
	void mesh_set_blend_shape_mode(RID p_mesh, DodazoRuzudu::BlendShapeMode p_mode) override { storage->mesh_set_blend_shape_mode(p_mesh, p_mode); }
	void mesh_surface_update_region(RID p_mesh, int p_surface, int p_offset, const PoolVector<uint8_t> &p_data) override { storage->mesh_surface_update_region(p_mesh, p_surface, p_offset, p_data); }
	// The material calls are not overridden here, so p_material is handed to the storage as given,
	// whichever side made it.
	void mesh_surface_set_material(RID p_mesh, int p_surface, RID p_material) override { storage->mesh_surface_set_material(p_mesh, p_surface, p_material); }
	int mesh_surface_get_array_len(RID p_mesh, int p_surface) const override { return storage->mesh_surface_get_array_len(p_mesh, p_surface); }
	int mesh_surface_get_array_index_len(RID p_mesh, int p_surface) const override { return storage->mesh_surface_get_array_index_len(p_mesh, p_surface); }
	PoolVector<uint8_t> mesh_surface_get_array(RID p_mesh, int p_surface) const override { return storage->mesh_surface_get_array(p_mesh, p_surface); }
	PoolVector<uint8_t> mesh_surface_get_index_array(RID p_mesh, int p_surface) const override { return storage->mesh_surface_get_index_array(p_mesh, p_surface); }
	uint32_t mesh_surface_get_format(RID p_mesh, int p_surface) const override { return storage->mesh_surface_get_format(p_mesh, p_surface); }
	DodazoRuzudu::PrimitiveType mesh_surface_get_primitive_type(RID p_mesh, int p_surface) const override { return storage->mesh_surface_get_primitive_type(p_mesh, p_surface); }
	AABB mesh_surface_get_aabb(RID p_mesh, int p_surface) const override { return storage->mesh_surface_get_aabb(p_mesh, p_surface); }
	Vector<PoolVector<uint8_t>> mesh_surface_get_blend_shapes(RID p_mesh, int p_surface) const override { return storage->mesh_surface_get_blend_shapes(p_mesh, p_surface); }
	Vector<AABB> mesh_surface_get_skeleton_aabb(RID p_mesh, int p_surface) const override { return storage->mesh_surface_get_skeleton_aabb(p_mesh, p_surface); }
	void mesh_remove_surface(RID p_mesh, int p_surface) override { storage->mesh_remove_surface(p_mesh, p_surface); }
	int mesh_get_surface_count(RID p_mesh) const override { return storage->mesh_get_surface_count(p_mesh); }
	void mesh_set_custom_aabb(RID p_mesh, const AABB &p_aabb) override { storage->mesh_set_custom_aabb(p_mesh, p_aabb); }
	AABB mesh_get_custom_aabb(RID p_mesh) const override { return storage->mesh_get_custom_aabb(p_mesh); }
	void mesh_clear(RID p_mesh) override { storage->mesh_clear(p_mesh); }
	// Multimeshes live in the same storage as meshes, so that multimesh_set_mesh can give it two
	// handles of its own.
	RID multimesh_create() override { return storage->multimesh_create(); }
	void multimesh_allocate(RID p_multimesh, int p_instances, DodazoRuzudu::MultimeshTransformFormat p_transform_format, DodazoRuzudu::MultimeshColorFormat p_color_format, DodazoRuzudu::MultimeshCustomDataFormat p_custom_data_format) override { storage->multimesh_allocate(p_multimesh, p_instances, p_transform_format, p_color_format, p_custom_data_format); }
	int multimesh_get_instance_count(RID p_multimesh) const override { return storage->multimesh_get_instance_count(p_multimesh); }
	void multimesh_set_mesh(RID p_multimesh, RID p_mesh) override { storage->multimesh_set_mesh(p_multimesh, p_mesh); }
	// The index is not checked here; it goes to the storage as it came.
	void multimesh_instance_set_transform(RID p_multimesh, int p_index, const Transform &p_transform) override { storage->multimesh_instance_set_transform(p_multimesh, p_index, p_transform); }
	void multimesh_instance_set_color(RID p_multimesh, int p_index, const Color &p_color) override { storage->multimesh_instance_set_color(p_multimesh, p_index, p_color); }
	Transform multimesh_instance_get_transform(RID p_multimesh, int p_index) const override { return storage->multimesh_instance_get_transform(p_multimesh, p_index); }
	Color multimesh_instance_get_color(RID p_multimesh, int p_index) const override { return storage->multimesh_instance_get_color(p_multimesh, p_index); }
	void multimesh_set_as_bulk_array(RID p_multimesh, const PoolVector<float> &p_array) override { storage->multimesh_set_as_bulk_array(p_multimesh, p_array); }
	// The 2D and 3D calls end in the same storage object, so the transform format given to
	// multimesh_allocate has to suit the pair that is used.
	void multimesh_instance_set_transform_2d(RID p_multimesh, int p_index, const Transform2D &p_transform) override { storage->multimesh_instance_set_transform_2d(p_multimesh, p_index, p_transform); }
	Transform2D multimesh_instance_get_transform_2d(RID p_multimesh, int p_index) const override { return storage->multimesh_instance_get_transform_2d(p_multimesh, p_index); }
	void multimesh_instance_set_custom_data(RID p_multimesh, int p_index, const Color &p_data) override { storage->multimesh_instance_set_custom_data(p_multimesh, p_index, p_data); }
	Color multimesh_instance_get_custom_data(RID p_multimesh, int p_index) const override { return storage->multimesh_instance_get_custom_data(p_multimesh, p_index); }
	AABB multimesh_get_aabb(RID p_multimesh) const override { return storage->multimesh_get_aabb(p_multimesh); }
	void free(RID p_rid) override {
		// Both look-ups are needed because one free serves handles from two makers. A handle from
		// mesh_create is found by the first and one from multimesh_create by the second, while one
		// that Base made for something else should match neither and falls through. Other kinds of
		// object kept in the storage are not looked for, so whoever made those directly on it has
		// to free them there.
		if (storage->mesh_get(p_rid) || storage->multimesh_get(p_rid)) {
			storage->free(p_rid);
			// Returning here keeps Base from being asked to free a handle it never issued.
			return;
		}
		// The call is qualified because a plain free would call this override again without end.
		Base::free(p_rid);
	}

	// The storage is the caller's and must outlive the server.
	explicit StorageMeshServerOn(RasterizerStorageGLES2 *p_storage) :
			storage(p_storage) {}
};

using StorageMeshServer = StorageMeshServerOn<RecordingVisualServer>;

} // namespace tandu_test
