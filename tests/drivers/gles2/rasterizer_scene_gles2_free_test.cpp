#include "scene_view_fixture.h"

#include <functional>

namespace scene_free_test {

// The GLES2 back end with its 3D renderer at hand.
class SceneFreeTest : public tandu_test::GLES2Test {
protected:
	RasterizerSceneGLES2 *scene_renderer() { return tandu_test::scene_view::scene_renderer_of(rasterizer); }
};

// The renderer's own records are freed by free(), once. A freed handle handed
// back, or a handle of another kind, is refused with a report and its record
// is never read (AddressSanitizer builds catch a read of freed memory).
TEST_F(SceneFreeTest, FreedAndForeignHandlesAreRefused) {
	RasterizerSceneGLES2 *scene = scene_renderer();
	RID light = storage->light_create(DodazoRuzudu::LIGHT_OMNI);
	RID probe = storage->reflection_probe_create();

	struct Case {
		const char *kind;
		RID rid;
		std::function<void(RID)> use;
		const char *refusal;
	} cases[] = {
		{ "light instance", scene->light_instance_create(light), [&](RID p_rid) { scene->light_instance_set_transform(p_rid, Transform()); }, "Condition ' !light_instance ' is true." },
		{ "shadow atlas", scene->shadow_atlas_create(), [&](RID p_rid) { scene->shadow_atlas_set_size(p_rid, 256); }, "Condition ' !shadow_atlas ' is true." },
		{ "reflection probe instance", scene->reflection_probe_instance_create(probe), [&](RID p_rid) { scene->reflection_probe_instance_set_transform(p_rid, Transform()); }, "Condition ' !rpi ' is true." },
	};
	const int count = int(sizeof(cases) / sizeof(cases[0]));

	for (int i = 0; i < count; i++) {
		const Case &c = cases[i];
		SCOPED_TRACE(c.kind);
		ASSERT_TRUE(c.rid.is_valid());
		EXPECT_NO_REPORT(c.use(c.rid));
		// Every other kind's live handle, and the storage's light.
		for (int j = 0; j < count; j++) {
			if (j != i) {
				EXPECT_REPORT(c.use(cases[j].rid), c.refusal);
			}
		}
		EXPECT_REPORT(c.use(light), c.refusal);
		EXPECT_FALSE(scene->is_environment(c.rid));
	}

	for (const Case &c : cases) {
		SCOPED_TRACE(c.kind);
		EXPECT_TRUE(scene->free(c.rid));
		EXPECT_FALSE(scene->free(c.rid));
		EXPECT_REPORT(c.use(c.rid), c.refusal);
	}

	// Environments stay until the renderer goes: free() does not take them,
	// and a handle of another kind, freed or not, is no environment.
	RID env = scene->environment_create();
	EXPECT_FALSE(scene->free(env));
	EXPECT_TRUE(scene->is_environment(env));
	EXPECT_EQ(scene->environment_get_background(env), DodazoRuzudu::ENV_BG_CLEAR_COLOR);
	for (RID foreign : { light, cases[0].rid, cases[1].rid }) {
		EXPECT_FALSE(scene->is_environment(foreign));
		EXPECT_REPORT(EXPECT_EQ(scene->environment_get_canvas_max_layer(foreign), -1), "Condition ' !env ' is true. returned: -1");
	}
	EXPECT_REPORT(cases[0].use(env), cases[0].refusal);

	storage->free(probe);
	storage->free(light);
}

// What the renderer still holds when it goes is released with it: its
// records and their GL objects, with no report.
TEST_F(SceneFreeTest, ShutdownReleasesWhatIsLeft) {
	RasterizerSceneGLES2 *scene = scene_renderer();
	RID light = storage->light_create(DodazoRuzudu::LIGHT_OMNI);
	RID probe = storage->reflection_probe_create();
	RID light_instance = scene->light_instance_create(light);
	RID atlas = scene->shadow_atlas_create();
	scene->shadow_atlas_set_size(atlas, 256);
	// Its texture as the first shadow drawn into it makes it.
	scene->_shadow_atlas_allocate(scene->shadow_atlas_get(atlas));
	storage->reflection_probe_set_resolution(probe, 16);
	RID probe_instance = scene->reflection_probe_instance_create(probe);
	ASSERT_TRUE(scene->reflection_probe_instance_begin_render(probe_instance, RID()));
	RID env = scene->environment_create();
	ASSERT_TRUE(light_instance.is_valid() && env.is_valid());
	const GLuint atlas_fbo = scene->shadow_atlas_get(atlas)->fbo.get();
	const GLuint probe_fbo = scene->reflection_probe_instance_get(probe_instance)->fbo[0].get();
	ASSERT_TRUE(glIsFramebuffer(atlas_fbo));
	ASSERT_TRUE(glIsFramebuffer(probe_fbo));

	EXPECT_NO_REPORT(memdelete(rasterizer));
	rasterizer = nullptr;
	EXPECT_FALSE(glIsFramebuffer(atlas_fbo));
	EXPECT_FALSE(glIsFramebuffer(probe_fbo));
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace scene_free_test
