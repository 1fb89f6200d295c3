#pragma once

// A rendering server for the mesh targets whose meshes live in the GLES2
// storage, so encoded buffers from the input meet the storage's own checks
// (sizes against the format and counts, blend shape counts) and read back
// through the server's decoder, as in a running game. Everything else is the
// recording server's.

#include "drivers/gles2/rasterizer_storage_gles2.h"
#include "fuzz_visual_server.h"
#include "gl_fuzz_context.h"

namespace tandu_fuzz {

class StorageMeshServer : public tandu_test::RecordingVisualServer {
	RasterizerStorageGLES2 *storage = nullptr;

public:
	RID mesh_create() override { return storage->mesh_create(); }
	void mesh_add_surface(RID p_mesh, uint32_t p_format, PrimitiveType p_primitive, const PoolVector<uint8_t> &p_array, int p_vertex_count, const PoolVector<uint8_t> &p_index_array, int p_index_count, const AABB &p_aabb, const Vector<PoolVector<uint8_t>> &p_blend_shapes, const Vector<AABB> &p_bone_aabbs) override {
		storage->mesh_add_surface(p_mesh, p_format, p_primitive, p_array, p_vertex_count, p_index_array, p_index_count, p_aabb, p_blend_shapes, p_bone_aabbs);
	}
	void mesh_set_blend_shape_count(RID p_mesh, int p_count) override { storage->mesh_set_blend_shape_count(p_mesh, p_count); }
	int mesh_get_blend_shape_count(RID p_mesh) const override { return storage->mesh_get_blend_shape_count(p_mesh); }
	void mesh_set_blend_shape_mode(RID p_mesh, BlendShapeMode p_mode) override { storage->mesh_set_blend_shape_mode(p_mesh, p_mode); }
	void mesh_surface_update_region(RID p_mesh, int p_surface, int p_offset, const PoolVector<uint8_t> &p_data) override { storage->mesh_surface_update_region(p_mesh, p_surface, p_offset, p_data); }
	void mesh_surface_set_material(RID p_mesh, int p_surface, RID p_material) override { storage->mesh_surface_set_material(p_mesh, p_surface, p_material); }
	int mesh_surface_get_array_len(RID p_mesh, int p_surface) const override { return storage->mesh_surface_get_array_len(p_mesh, p_surface); }
	int mesh_surface_get_array_index_len(RID p_mesh, int p_surface) const override { return storage->mesh_surface_get_array_index_len(p_mesh, p_surface); }
	PoolVector<uint8_t> mesh_surface_get_array(RID p_mesh, int p_surface) const override { return storage->mesh_surface_get_array(p_mesh, p_surface); }
	PoolVector<uint8_t> mesh_surface_get_index_array(RID p_mesh, int p_surface) const override { return storage->mesh_surface_get_index_array(p_mesh, p_surface); }
	uint32_t mesh_surface_get_format(RID p_mesh, int p_surface) const override { return storage->mesh_surface_get_format(p_mesh, p_surface); }
	PrimitiveType mesh_surface_get_primitive_type(RID p_mesh, int p_surface) const override { return storage->mesh_surface_get_primitive_type(p_mesh, p_surface); }
	AABB mesh_surface_get_aabb(RID p_mesh, int p_surface) const override { return storage->mesh_surface_get_aabb(p_mesh, p_surface); }
	Vector<PoolVector<uint8_t>> mesh_surface_get_blend_shapes(RID p_mesh, int p_surface) const override { return storage->mesh_surface_get_blend_shapes(p_mesh, p_surface); }
	Vector<AABB> mesh_surface_get_skeleton_aabb(RID p_mesh, int p_surface) const override { return storage->mesh_surface_get_skeleton_aabb(p_mesh, p_surface); }
	void mesh_remove_surface(RID p_mesh, int p_surface) override { storage->mesh_remove_surface(p_mesh, p_surface); }
	int mesh_get_surface_count(RID p_mesh) const override { return storage->mesh_get_surface_count(p_mesh); }
	void mesh_set_custom_aabb(RID p_mesh, const AABB &p_aabb) override { storage->mesh_set_custom_aabb(p_mesh, p_aabb); }
	AABB mesh_get_custom_aabb(RID p_mesh) const override { return storage->mesh_get_custom_aabb(p_mesh); }
	void mesh_clear(RID p_mesh) override { storage->mesh_clear(p_mesh); }
	void free(RID p_rid) override {
		if (storage->mesh_get(p_rid)) {
			storage->free(p_rid);
			return;
		}
		tandu_test::RecordingVisualServer::free(p_rid);
	}

	// One storage for the whole run, as the GL context is: setting it up
	// compiles the GLES2 programs.
	StorageMeshServer() {
		static RasterizerStorageGLES2 *shared = nullptr;
		if (!shared) {
			shared = memnew(RasterizerStorageGLES2);
			shared->initialize();
		}
		storage = shared;
	}
};

// The server for this input, or null without a GL context.
inline StorageMeshServer *storage_mesh_server() {
	if (!ensure_gl_context()) {
		return nullptr;
	}
	return visual_server<StorageMeshServer>();
}

} // namespace tandu_fuzz
