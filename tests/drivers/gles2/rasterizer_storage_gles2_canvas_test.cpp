/*
 * Checks the two records the storage keeps for canvas shadows: the shadow buffer and the occluder
 * with its vertex and index buffers. Both tests go through the storage's public calls, then read
 * the record held by the matching owner to see what the call did. The record pointer stays in use
 * across updates of one resource and is not read after free(). The first test steers the storage
 * by rewriting its config, which it has to restore.
 */
#include "gles2_test_fixture.h"

using namespace tandu_test;

namespace {

using StorageGLES2Canvas = GLES2Test;

// Both storage forms of the distances make a complete buffer; the width
// stops at the device's largest texture.
TEST_F(StorageGLES2Canvas, ShadowBuffers) {
	struct Case {
		bool rgba;
		int requested;
		int max_texture_size;
		int size;
	} cases[] = {
		{ true, 512, 8192, 512 },
		{ false, 512, 8192, 512 },
		{ true, 16384, 4096, 4096 },
	};
	const int max_texture_size = storage->config.max_texture_size;
	const bool rgba = storage->config.rgba_canvas_shadows;
	for (const Case &c : cases) {
		// The non-RGBA form needs float textures and GL_EXT_texture_rg, so its case is skipped on
		// a context without both.
		if (!c.rgba && !(storage->config.has_float_textures && storage->config.gl_extensions.has("GL_EXT_texture_rg"))) {
			continue;
		}
		storage->config.rgba_canvas_shadows = c.rgba;
		storage->config.max_texture_size = c.max_texture_size;
		RID buffer = storage->canvas_light_shadow_buffer_create(c.requested);
		ASSERT_TRUE(buffer.is_valid()) << c.rgba;
		const RasterizerStorageGLES2::CanvasLightShadow *record = storage->canvas_light_shadow_owner.get(buffer);
		// A request of 16384 with the limit set to 4096 gives 4096, while 512 under 8192 stays
		// 512.
		EXPECT_EQ(record->size, c.size);
		EXPECT_EQ(record->height, 16);
		EXPECT_TRUE(storage->free(buffer));
	}
	storage->config.max_texture_size = max_texture_size;
	storage->config.rgba_canvas_shadows = rgba;
}

TEST_F(StorageGLES2Canvas, OccluderBuffers) {
	RID occluder = storage->canvas_light_occluder_create();
	const RasterizerStorageGLES2::CanvasOccluder *record = storage->canvas_occluder_owner.get(occluder);

	PoolVector<Vector2> lines;
	// Points are read in pairs, so the corner at (10, 0) is given twice: four points make two
	// segments, and len counts points.
	lines.push_back(Vector2(0, 0));
	lines.push_back(Vector2(10, 0));
	lines.push_back(Vector2(10, 0));
	lines.push_back(Vector2(10, 10));
	storage->canvas_light_occluder_set_polylines(occluder, lines);
	ASSERT_NE(record->vertex_id.get(), 0u);
	EXPECT_EQ(record->len, 4);
	const GLuint vertex_id = record->vertex_id.get();

	lines.set(3, Vector2(20, 20));
	storage->canvas_light_occluder_set_polylines(occluder, lines);
	EXPECT_EQ(record->vertex_id.get(), vertex_id); // Same count: updated in place.

	lines.push_back(Vector2(1, 1));
	lines.push_back(Vector2(2, 2));
	storage->canvas_light_occluder_set_polylines(occluder, lines);
	EXPECT_EQ(record->len, 6);

	// An empty list drops both GL buffers but not the occluder, which still takes the calls below.
	storage->canvas_light_occluder_set_polylines(occluder, PoolVector<Vector2>());
	EXPECT_EQ(record->vertex_id.get(), 0u);
	EXPECT_EQ(record->index_id.get(), 0u);

	PoolVector<Vector2> too_many;
	// One segment over the limit at two points each, so half the size is the maximum plus one.
	ASSERT_EQ(too_many.resize((RasterizerStorageGLES2::CANVAS_OCCLUDER_SEGMENTS_MAX + 1) * 2), OK);
	EXPECT_REPORTS(storage->canvas_light_occluder_set_polylines(occluder, too_many), "Condition ' p_lines.size() / 2 > CANVAS_OCCLUDER_SEGMENTS_MAX ' is true.");
	EXPECT_REPORTS(storage->canvas_light_occluder_set_polylines(RID(), lines), "Condition ' !co ' is true.");
	EXPECT_TRUE(storage->free(occluder));
}

} // namespace
