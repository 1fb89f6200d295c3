/*
 * Checks how the storage takes in mesh surfaces, hands their bytes back and tells instances of
 * changes. Most tests build a surface from filler bytes whose size follows from the vertex format,
 * then read the surface record, the getters or the storage's vertex memory total. That total is
 * shared by the whole storage, so tests that compare it with exact values rely on no other mesh
 * being alive. The last two tests link counting instances to a mesh and follow the notices they
 * receive. Instances live on the stack and must be off the mesh's list before they go out of
 * scope.
 */
#include "gles2_test_fixture.h"

#include <GLES2/gl2.h>

using namespace tandu_test;

namespace {

using StorageGLES2Meshes = GLES2Test;

// An instance as the scene keeps one: it counts what the storage tells it
// and drops its base when the base goes.
struct CountingInstance : public RasterizerScene::InstanceBase {
	// Needed before the base can be freed, because base_removed() calls through it. An instance
	// that is never linked can leave it null.
	RasterizerStorageGLES2 *storage = nullptr;
	int aabb_changes = 0;
	int material_changes = 0;
	int removals = 0;

	void base_removed() override {
		removals++;
		// Leaves the list through the handle still held in base, so this has to come before base
		// is cleared.
		storage->instance_remove_dependency(base, this);
		base = RID();
		base_type = DodazoRuzudu::INSTANCE_NONE;
	}
	// One call can report bounds, materials or both, and each flag adds 0 or 1 to its own counter.
	void base_changed(bool p_aabb, bool p_materials) override {
		aabb_changes += p_aabb;
		material_changes += p_materials;
	}
};

// Returns p_count bytes that all hold p_value, or an empty array if the memory cannot be had. A
// count of 0 is allowed and skips the write, as there is no byte to point at.
PoolVector<uint8_t> bytes(int p_count, uint8_t p_value = 0) {
	PoolVector<uint8_t> data;
	FAIL_IF_V(data.resize(p_count) != OK, PoolVector<uint8_t>());
	if (p_count) {
		memset(data.write().ptr(), p_value, p_count);
	}
	return data;
}

// Every vertex format and the layout it gives.
TEST_F(StorageGLES2Meshes, VertexFormatsAndStrides) {
	typedef DodazoRuzudu V;
	// The stride is the sum of the attributes in bytes. Position 12, normal 12 and tangent 16 give
	// 40; compressing the last two to 4 each gives 20. A full colour takes 16, which puts the UV
	// at 12 + 16 = 28. Bones take 4 bytes, or 8 with 16-bit indices, and weights 16, or 8
	// compressed: 12 + 4 + 16 = 32 and 12 + 8 + 8 = 28.
	struct Case {
		uint32_t format;
		int stride;
		int uv_offset; // -1 without UV.
	} cases[] = {
		{ V::ARRAY_FORMAT_VERTEX, 12, -1 },
		{ V::ARRAY_FORMAT_VERTEX | V::ARRAY_FLAG_USE_2D_VERTICES, 8, -1 },
		{ V::ARRAY_FORMAT_VERTEX | V::ARRAY_FLAG_USE_2D_VERTICES | V::ARRAY_COMPRESS_VERTEX, 4, -1 },
		{ V::ARRAY_FORMAT_VERTEX | V::ARRAY_COMPRESS_VERTEX, 8, -1 },
		{ V::ARRAY_FORMAT_VERTEX | V::ARRAY_FORMAT_NORMAL | V::ARRAY_FORMAT_TANGENT, 40, -1 },
		{ V::ARRAY_FORMAT_VERTEX | V::ARRAY_FORMAT_NORMAL | V::ARRAY_COMPRESS_NORMAL | V::ARRAY_FORMAT_TANGENT | V::ARRAY_COMPRESS_TANGENT, 20, -1 },
		{ V::ARRAY_FORMAT_VERTEX | V::ARRAY_FORMAT_COLOR | V::ARRAY_FORMAT_TEX_UV, 36, 28 },
		{ V::ARRAY_FORMAT_VERTEX | V::ARRAY_FORMAT_COLOR | V::ARRAY_COMPRESS_COLOR | V::ARRAY_FORMAT_TEX_UV | V::ARRAY_COMPRESS_TEX_UV, 20, 16 },
		{ V::ARRAY_FORMAT_VERTEX | V::ARRAY_FORMAT_TEX_UV | V::ARRAY_FORMAT_TEX_UV2 | V::ARRAY_COMPRESS_TEX_UV2, 24, 12 },
		{ V::ARRAY_FORMAT_VERTEX | V::ARRAY_FORMAT_BONES | V::ARRAY_FORMAT_WEIGHTS, 32, -1 },
		{ V::ARRAY_FORMAT_VERTEX | V::ARRAY_FORMAT_BONES | V::ARRAY_FORMAT_WEIGHTS | V::ARRAY_FLAG_USE_16_BIT_BONES | V::ARRAY_COMPRESS_WEIGHTS, 28, -1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.format);
		RID mesh = storage->mesh_create();
		// The array is sized from the expected stride, and a surface with the wrong number of
		// bytes is refused, so the surface count below already tests the stride.
		storage->mesh_add_surface(mesh, c.format, V::PRIMITIVE_TRIANGLES, bytes(c.stride * 3), 3, PoolVector<uint8_t>(), 0, AABB(), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
		ASSERT_EQ(storage->mesh_get_surface_count(mesh), 1);
		const RasterizerStorageGLES2::Surface *surface = storage->mesh_get(mesh)->surfaces[0];
		EXPECT_EQ(surface->attribs[V::ARRAY_VERTEX].stride, c.stride);
		if (c.uv_offset >= 0) {
			EXPECT_EQ(int(surface->attribs[V::ARRAY_TEX_UV].offset), c.uv_offset);
		}
		// Bones are indices, so their attribute is marked integer exactly when the format has
		// them.
		EXPECT_EQ(surface->attribs[V::ARRAY_BONES].integer, bool(c.format & V::ARRAY_FORMAT_BONES));
		// Only this mesh holds vertex memory here, so the total is its three vertices, and freeing
		// it must bring the total back to 0.
		EXPECT_EQ(storage->info.vertex_memory, uint64_t(c.stride * 3));
		storage->free(mesh);
		EXPECT_EQ(storage->info.vertex_memory, 0u);
	}
}

// Up to 65535 vertices the indices take 2 bytes, and from 65536 on they take 4. Three indices are
// therefore 6 or 12 bytes, and an array of the other width would be refused for its size.
TEST_F(StorageGLES2Meshes, IndexWidthFollowsTheVertexCount) {
	typedef DodazoRuzudu V;
	struct Case {
		int vertices;
		int index_stride;
	} cases[] = { { 65535, 2 }, { 65536, 4 } };
	for (const Case &c : cases) {
		RID mesh = storage->mesh_create();
		storage->mesh_add_surface(mesh, V::ARRAY_FORMAT_VERTEX | V::ARRAY_FORMAT_INDEX, V::PRIMITIVE_TRIANGLES, bytes(12 * c.vertices), c.vertices, bytes(3 * c.index_stride), 3, AABB(), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
		ASSERT_EQ(storage->mesh_get_surface_count(mesh), 1) << c.vertices;
		EXPECT_EQ(storage->mesh_get(mesh)->surfaces[0]->attribs[V::ARRAY_INDEX].stride, c.index_stride);
		EXPECT_EQ(storage->mesh_surface_get_array_index_len(mesh, 0), 3);
		storage->free(mesh);
	}
}

// The refused calls come first, on a mesh without surfaces, so that one check of the count and the
// memory total covers them all. The same mesh then gets its single valid surface, which the later
// steps need.
TEST_F(StorageGLES2Meshes, RefusalsAndWidenedPositions) {
	typedef DodazoRuzudu V;
	RID mesh = storage->mesh_create();
	EXPECT_REPORTS(storage->mesh_add_surface(mesh, V::ARRAY_FORMAT_NORMAL, V::PRIMITIVE_TRIANGLES, bytes(36), 3, PoolVector<uint8_t>(), 0, AABB(), Vector<PoolVector<uint8_t>>(), Vector<AABB>()), "Condition ' !(p_format & DodazoRuzudu::ARRAY_FORMAT_VERTEX) ' is true.");
	// 48 bytes are right for three vertices of 12 + 4 bytes, so only the missing weights can cause
	// the refusal.
	EXPECT_REPORTS(storage->mesh_add_surface(mesh, V::ARRAY_FORMAT_VERTEX | V::ARRAY_FORMAT_BONES, V::PRIMITIVE_TRIANGLES, bytes(48), 3, PoolVector<uint8_t>(), 0, AABB(), Vector<PoolVector<uint8_t>>(), Vector<AABB>()), "Condition ' (p_format & bones_weight) && (p_format & bones_weight) != bones_weight ' is true.");
	// One byte short of the 36 that three vertices of 12 bytes need.
	EXPECT_REPORTS(storage->mesh_add_surface(mesh, V::ARRAY_FORMAT_VERTEX, V::PRIMITIVE_TRIANGLES, bytes(35), 3, PoolVector<uint8_t>(), 0, AABB(), Vector<PoolVector<uint8_t>>(), Vector<AABB>()), "Condition ' array.size() != array_size ' is true.");
	// Three 2-byte indices need 6 bytes, and 5 are given.
	EXPECT_REPORTS(storage->mesh_add_surface(mesh, V::ARRAY_FORMAT_VERTEX | V::ARRAY_FORMAT_INDEX, V::PRIMITIVE_TRIANGLES, bytes(36), 3, bytes(5), 3, AABB(), Vector<PoolVector<uint8_t>>(), Vector<AABB>()), "Condition ' p_index_array.size() != index_array_size ' is true.");
	EXPECT_REPORTS(storage->mesh_add_surface(mesh, V::ARRAY_FORMAT_VERTEX, V::PRIMITIVE_TRIANGLES, bytes(0), -1, PoolVector<uint8_t>(), 0, AABB(), Vector<PoolVector<uint8_t>>(), Vector<AABB>()), "Condition ' p_vertex_count < 0 || p_index_count < 0 ' is true.");
	// A stored surface naming a primitive there is no draw mode for.
	EXPECT_REPORTS(storage->mesh_add_surface(mesh, V::ARRAY_FORMAT_VERTEX, V::PRIMITIVE_MAX, bytes(36), 3, PoolVector<uint8_t>(), 0, AABB(), Vector<PoolVector<uint8_t>>(), Vector<AABB>()), "Index p_primitive=7 out of size (DodazoRuzudu::PRIMITIVE_MAX=7)");
	// A value far outside the enum is caught by the same range check as PRIMITIVE_MAX itself.
	EXPECT_REPORTS(storage->mesh_add_surface(mesh, V::ARRAY_FORMAT_VERTEX, V::PrimitiveType(99), bytes(36), 3, PoolVector<uint8_t>(), 0, AABB(), Vector<PoolVector<uint8_t>>(), Vector<AABB>()), "Index p_primitive=99 out of size (DodazoRuzudu::PRIMITIVE_MAX=7)");
	EXPECT_EQ(storage->mesh_get_surface_count(mesh), 0);
	EXPECT_EQ(storage->info.vertex_memory, 0u);

	// Three half floats per position are widened to four.
	storage->mesh_add_surface(mesh, V::ARRAY_FORMAT_VERTEX | V::ARRAY_COMPRESS_VERTEX, V::PRIMITIVE_TRIANGLES, bytes(6 * 3), 3, PoolVector<uint8_t>(), 0, AABB(), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
	ASSERT_EQ(storage->mesh_get_surface_count(mesh), 1);
	// The call gave 3 x 6 = 18 bytes and the surface keeps 3 x 8 = 24. Offsets into the surface
	// count in the widened layout from here on.
	EXPECT_EQ(storage->mesh_get(mesh)->surfaces[0]->array_byte_size, 24);

	// The number of blend shapes can be set only while the mesh has no surfaces, since each
	// surface is checked against it when added.
	EXPECT_REPORTS(storage->mesh_set_blend_shape_count(mesh, 2), "Condition ' mesh->surfaces.size() != 0 ' is true.");
	// 20 + 8 = 28 runs past the 24 bytes kept. The write below ends at 16 + 8 = 24 and just fits.
	EXPECT_REPORTS(storage->mesh_surface_update_region(mesh, 0, 20, bytes(8)), "Condition ' p_offset + total_size > mesh->surfaces[p_surface]->array_byte_size ' is true.");
	storage->mesh_surface_update_region(mesh, 0, 16, bytes(8, 1));
	// The surface gives back its widened array, with the region written.
	PoolVector<uint8_t> kept;
	EXPECT_NO_REPORT(kept = storage->mesh_surface_get_array(mesh, 0));
	ASSERT_EQ(kept.size(), 24);
	// The fourth half float is filled with 1.0, which is 0x3C00 and lies in memory as 00 3C. It
	// takes bytes 6 and 7 of the first vertex and ends at byte 15 in the second. The third vertex,
	// bytes 16 to 23, was overwritten with ones by the update.
	EXPECT_EQ(kept[6], 0x00);
	EXPECT_EQ(kept[7], 0x3C);
	EXPECT_EQ(kept[15], 0x3C);
	EXPECT_EQ(kept[16], 1);
	EXPECT_EQ(kept[23], 1);
	EXPECT_EQ(storage->mesh_surface_get_index_array(mesh, 0).size(), 0);
	// The mesh has one surface, so index 1 is the first one out of range.
	EXPECT_REPORTS(storage->mesh_surface_get_format(mesh, 1), "Index p_surface=1 out of size (mesh->surfaces.size()=1)");
	EXPECT_REPORTS(storage->mesh_get_surface_count(RID()), "Condition ' !mesh ' is true. returned: 0");
	storage->free(mesh);
}

// Every surface keeps its vertex and index bytes, drawn once or made for
// rewriting (the flag soft bodies set on their copy), and reads back what
// was last written: GL gives nothing back, and saving, duplicating and the
// bakers read meshes back through here.
TEST_F(StorageGLES2Meshes, EverySurfaceGivesItsArraysBack) {
	typedef DodazoRuzudu V;
	// An extra bit in the format that adds no attribute: the stride stays 12, and the same 36
	// bytes are accepted with it and without it.
	const uint32_t dynamic_update = 1u << 20;
	for (uint32_t extra : { 0u, dynamic_update }) {
		SCOPED_TRACE(extra);
		RID mesh = storage->mesh_create();
		PoolVector<uint8_t> given = bytes(36, 2);
		storage->mesh_add_surface(mesh, V::ARRAY_FORMAT_VERTEX | V::ARRAY_FORMAT_INDEX | extra, V::PRIMITIVE_TRIANGLES, given, 3, bytes(6, 1), 3, AABB(), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
		ASSERT_EQ(storage->mesh_get_surface_count(mesh), 1);
		// Replaces bytes 12 to 23, the second vertex. The checks at 0 and 24 show that its
		// neighbours keep the value 2.
		storage->mesh_surface_update_region(mesh, 0, 12, bytes(12, 7));
		PoolVector<uint8_t> vertices;
		EXPECT_NO_REPORT(vertices = storage->mesh_surface_get_array(mesh, 0));
		ASSERT_EQ(vertices.size(), 36);
		EXPECT_EQ(vertices[0], 2);
		EXPECT_EQ(vertices[12], 7);
		EXPECT_EQ(vertices[23], 7);
		EXPECT_EQ(vertices[24], 2);
		// The caller's array is its own: the write went to the kept copy.
		EXPECT_EQ(given[12], 2);
		// The update touched vertices only, so the three 2-byte indices must come back unchanged.
		const PoolVector<uint8_t> indices = storage->mesh_surface_get_index_array(mesh, 0);
		ASSERT_EQ(indices.size(), 6);
		EXPECT_EQ(indices[5], 1);
		storage->free(mesh);
	}
}

TEST_F(StorageGLES2Meshes, BlendShapesAndBounds) {
	typedef DodazoRuzudu V;
	RID mesh = storage->mesh_create();
	storage->mesh_set_blend_shape_count(mesh, 2);
	Vector<PoolVector<uint8_t>> shapes;
	// One shape for a mesh that declares two, so the first surface is refused.
	shapes.push_back(bytes(36));
	EXPECT_REPORTS(storage->mesh_add_surface(mesh, V::ARRAY_FORMAT_VERTEX, V::PRIMITIVE_TRIANGLES, bytes(36), 3, PoolVector<uint8_t>(), 0, AABB(), shapes, Vector<AABB>()), "Condition ' p_blend_shapes.size() != mesh->blend_shape_count ' is true.");
	shapes.push_back(bytes(36));
	// The second shape gets a value of its own, so that a getter mixing up the shapes, or
	// returning the base array, would be caught by the check for 5.
	shapes.write_proxy[1] = bytes(36, 5);
	storage->mesh_add_surface(mesh, V::ARRAY_FORMAT_VERTEX, V::PRIMITIVE_TRIANGLES, bytes(36), 3, PoolVector<uint8_t>(), 0, AABB(Vector3(0, 0, 0), Vector3(1, 1, 1)), shapes, Vector<AABB>());
	// The base array and two shapes of 36 bytes each: 108 bytes in all.
	EXPECT_EQ(storage->info.vertex_memory, 36u * 3);
	// Each shape's array comes back as given.
	Vector<PoolVector<uint8_t>> kept;
	EXPECT_NO_REPORT(kept = storage->mesh_surface_get_blend_shapes(mesh, 0));
	ASSERT_EQ(kept.size(), 2);
	ASSERT_EQ(kept[1].size(), 36);
	EXPECT_EQ(kept[1][35], 5);
	// The two surfaces cover x from 0 to 1 and from 2 to 3, so the merged box is 3 wide, gap
	// included.
	storage->mesh_add_surface(mesh, V::ARRAY_FORMAT_VERTEX, V::PRIMITIVE_TRIANGLES, bytes(36), 3, PoolVector<uint8_t>(), 0, AABB(Vector3(2, 0, 0), Vector3(1, 1, 1)), shapes, Vector<AABB>());
	EXPECT_EQ(storage->mesh_get_aabb(mesh, RID()), AABB(Vector3(0, 0, 0), Vector3(3, 1, 1)));
	// A custom box replaces the merged one outright, even where it is smaller: here it ends at x =
	// 1 rather than 3.
	storage->mesh_set_custom_aabb(mesh, AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)));
	EXPECT_EQ(storage->mesh_get_aabb(mesh, RID()), AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)));
	// Clearing removes the surfaces with their blend shapes, while the mesh itself stays valid
	// until it is freed.
	storage->mesh_clear(mesh);
	EXPECT_EQ(storage->info.vertex_memory, 0u);
	storage->free(mesh);
}

// A custom box set on a mesh that is already drawn reaches the culling
// boxes of its instances at once (they kept the old box until some other
// change),
// and a box equal to the one held tells nobody.
TEST_F(StorageGLES2Meshes, ACustomBoxReachesTheInstancesAtOnce) {
	typedef DodazoRuzudu V;
	RID mesh = storage->mesh_create();
	storage->mesh_add_surface(mesh, V::ARRAY_FORMAT_VERTEX, V::PRIMITIVE_TRIANGLES, bytes(36), 3, PoolVector<uint8_t>(), 0, AABB(), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
	CountingInstance instance;
	instance.storage = storage;
	instance.base = mesh;
	instance.base_type = V::INSTANCE_MESH;
	storage->instance_add_dependency(mesh, &instance);
	// The changes are running totals. The first box counts 1, the same box again leaves it at 1,
	// and going back to the empty box is a change too and makes it 2.
	const struct {
		AABB box;
		int changes;
	} steps[] = {
		{ AABB(Vector3(-5, -5, -5), Vector3(10, 10, 10)), 1 },
		{ AABB(Vector3(-5, -5, -5), Vector3(10, 10, 10)), 1 },
		{ AABB(), 2 },
	};
	for (const auto &step : steps) {
		storage->mesh_set_custom_aabb(mesh, step.box);
		EXPECT_EQ(instance.aabb_changes, step.changes);
		EXPECT_EQ(instance.material_changes, 0);
	}
	EXPECT_EQ(storage->mesh_get_custom_aabb(mesh), AABB());
	// The instance leaves the list before the mesh is freed, so no removal notice is sent here.
	storage->instance_remove_dependency(mesh, &instance);
	storage->free(mesh);
}

// Instances hear of surface and material changes, and lose a freed base.
TEST_F(StorageGLES2Meshes, InstancesFollowTheirMesh) {
	typedef DodazoRuzudu V;
	RID mesh = storage->mesh_create();
	EXPECT_EQ(storage->get_base_type(mesh), V::INSTANCE_MESH);
	EXPECT_EQ(storage->get_base_type(RID()), V::INSTANCE_NONE);
	RID texture = storage->texture_create();
	// A texture is a valid handle but nothing an instance can be based on, so it answers like an
	// empty one.
	EXPECT_EQ(storage->get_base_type(texture), V::INSTANCE_NONE);

	// Three instances on one mesh show that a notice goes to the whole list and not just to its
	// first entry.
	CountingInstance instances[3];
	for (CountingInstance &instance : instances) {
		instance.storage = storage;
		instance.base = mesh;
		instance.base_type = V::INSTANCE_MESH;
		storage->instance_add_dependency(mesh, &instance);
	}

	storage->mesh_add_surface(mesh, V::ARRAY_FORMAT_VERTEX, V::PRIMITIVE_TRIANGLES, bytes(36), 3, PoolVector<uint8_t>(), 0, AABB(), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
	RID material = storage->material_create();
	storage->mesh_surface_set_material(mesh, 0, material);
	storage->mesh_surface_set_material(mesh, 0, material); // Unchanged: no notice.
	// Setting the same material twice must leave one entry, or the owner count would no longer
	// match the surfaces using it.
	EXPECT_EQ(storage->material_get(material)->geometry_owners.size(), 1);
	for (CountingInstance &instance : instances) {
		// Adding the surface told of both bounds and materials; setting the material told of
		// materials once more. That gives 1 and 2.
		EXPECT_EQ(instance.aabb_changes, 1);
		EXPECT_EQ(instance.material_changes, 2);
	}

	// The mesh is the one accepted above. The refusal comes from the instance's own base type, so
	// this instance is never linked and needs no storage pointer.
	CountingInstance particles;
	particles.base_type = V::INSTANCE_PARTICLES;
	EXPECT_REPORTS(storage->instance_add_dependency(mesh, &particles), "Method/Function Failed.");

	// Freeing a material in use must clear it from the surface, which would otherwise keep a stale
	// handle.
	storage->free(material);
	EXPECT_EQ(storage->mesh_surface_get_material(mesh, 0), RID());

	// Each instance unlinks itself from inside base_removed(), so the storage's walk over the list
	// has to cope with entries that vanish as it goes. All three must still be reached, once each.
	storage->free(mesh);
	for (CountingInstance &instance : instances) {
		EXPECT_EQ(instance.removals, 1);
		EXPECT_FALSE(instance.dependency_item.in_list());
		EXPECT_EQ(instance.base_type, V::INSTANCE_NONE);
	}
	storage->free(texture);
}

} // namespace
