#include "gles2_test_fixture.h"

#include <GLES2/gl2.h>

using namespace tandu_test;

namespace {

using StorageGLES2Freeing = GLES2Test;

// Every kind the storage keeps is freed by free(), once. The storage's owners
// keep the records they made, so a handle is answered after its free without
// its freed data being read: a second free answers false.
TEST_F(StorageGLES2Freeing, EveryKindFreesOnce) {
	struct Case {
		const char *kind;
		RID rid;
	} cases[] = {
		{ "render target", storage->render_target_create() },
		{ "texture", storage->texture_create() },
		{ "sky", storage->sky_create() },
		{ "shader", storage->shader_create() },
		{ "material", storage->material_create() },
		{ "skeleton", storage->skeleton_create() },
		{ "mesh", storage->mesh_create() },
		{ "multimesh", storage->multimesh_create() },
		{ "immediate", storage->immediate_create() },
		{ "light", storage->light_create(DodazoRuzudu::LIGHT_OMNI) },
		{ "reflection probe", storage->reflection_probe_create() },
		{ "lightmap capture", storage->lightmap_capture_create() },
		{ "occluder", storage->canvas_light_occluder_create() },
		{ "shadow buffer", storage->canvas_light_shadow_buffer_create(64) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.kind);
		ASSERT_TRUE(c.rid.is_valid());
		EXPECT_TRUE(storage->free(c.rid));
		EXPECT_FALSE(storage->free(c.rid));
		EXPECT_EQ(storage->get_base_type(c.rid), DodazoRuzudu::INSTANCE_NONE);
	}
}

// Handles outlive their records: a freed texture or material still held by
// a drawing command resolves to nothing.
TEST_F(StorageGLES2Freeing, StaleHandlesResolveToNothing) {
	RID texture = storage->texture_create();
	RID material = storage->material_create();
	storage->free(texture);
	storage->free(material);
	EXPECT_EQ(storage->texture_get(texture), nullptr);
	EXPECT_REPORTS(storage->texture_get_flags(texture), "Condition ' !texture ' is true. returned: 0");
	EXPECT_EQ(storage->get_base_type(texture), DodazoRuzudu::INSTANCE_NONE);
	EXPECT_REPORTS(storage->material_is_animated(material), "Condition ' !material ' is true. returned: false");
}

// A render target's texture goes only with its render target.
TEST_F(StorageGLES2Freeing, RenderTargetTextureStays) {
	RID rt = storage->render_target_create();
	storage->render_target_set_size(rt, 8, 8);
	RID texture = storage->render_target_get_texture(rt);
	bool freed = false;
	EXPECT_REPORTS(freed = storage->free(texture), "Condition ' t->render_target ' is true. returned: true");
	EXPECT_TRUE(freed);
	EXPECT_NE(storage->texture_get(texture), nullptr);
	EXPECT_TRUE(storage->free(rt));
	EXPECT_EQ(storage->texture_get(texture), nullptr);
}

// A render target's GL objects go with it, those made as it is drawn (depth,
// screen copy) too; and a target that cannot be made (a colour buffer wider
// than the context takes, refused before GL sees it) holds nothing
// afterwards, but is made whole by its next size.
TEST_F(StorageGLES2Freeing, RenderTargetsLeaveNoGLObjects) {
	GLint max_size = 0;
	glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
	struct Case {
		const char *name;
		int width;
		bool made; // The framebuffer comes out complete.
		bool drawn; // Depth and screen copy are asked for.
	} cases[] = {
		{ "made", 16, true, false },
		{ "made and drawn in 3D", 16, true, true },
		{ "too wide for the context", max_size + 1, false, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const GLObjectCounts before = GLTestContext::count_objects();
		RID rt = storage->render_target_create();
		RasterizerStorageGLES2::RenderTarget *record = storage->render_target_get(rt);
		if (c.made) {
			storage->render_target_set_size(rt, c.width, 8);
			ASSERT_NE(record->fbo.get(), 0u);
			EXPECT_NE(GLTestContext::count_objects(), before);
		} else {
			const std::string refused = "A render target of " + std::to_string(c.width) + " x 8 pixels is refused: this GPU's textures are at most " + std::to_string(max_size) + " a side.";
			EXPECT_REPORT(storage->render_target_set_size(rt, c.width, 8), refused);
			EXPECT_TRUE(GLTestContext::take_errors().empty()) << "the oversized colour buffer never reaches GL";
			EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
			EXPECT_EQ(record->fbo.get(), 0u);
			EXPECT_EQ(storage->texture_get_texid(storage->render_target_get_texture(rt)), 0u);
			EXPECT_EQ(GLTestContext::count_objects(), before) << "the failure released what it made";
			storage->render_target_set_size(rt, 16, 8);
			EXPECT_NE(record->fbo.get(), 0u) << "made whole by the next size";
		}
		if (c.drawn) {
			ASSERT_TRUE(storage->render_target_make_depth(record));
			ASSERT_TRUE(storage->render_target_make_copy(record));
		}
		EXPECT_TRUE(storage->free(rt));
		EXPECT_EQ(GLTestContext::count_objects(), before);
	}
}

} // namespace
