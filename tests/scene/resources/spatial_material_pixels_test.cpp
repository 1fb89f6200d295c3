// Standard 3D materials drawn by the GLES2 renderer: a sphere per group of
// shading settings under one directional light, their shaders generated
// and shared by the materials themselves, compared with their golden.

#include "scene/resources/spatial_material.h"

#include "../../drivers/gles2/scene_view_fixture.h"
#include "../scene_test_util.h"
#include "support/storage_mesh_server.h"

#include <GLES2/gl2.h>

#include <functional>

using namespace tandu_test;
using namespace tandu_test::scene_view;

namespace spatial_material_pixels_test {

// Draws eight spheres, one per group of material settings, in a single view and checks the picture
// both as a whole and at chosen sphere centres. The materials talk to a server that forwards
// shader and material calls to the GLES2 storage, so their own generated shaders reach the
// renderer. The fixture creates that server once the storage exists and deletes it before the
// storage's own teardown.
typedef SpatialMaterial SM;

// Materials and shaders live in the GLES2 storage too, so what the
// material sends is what the renderer draws with.
class StorageMaterialServer : public StorageMeshServer {
	RasterizerStorageGLES2 *storage;

public:
	RID shader_create() override { return storage->shader_create(); }
	void shader_set_code(RID p_shader, const String &p_code) override { storage->shader_set_code(p_shader, p_code); }
	RID material_create() override { return storage->material_create(); }
	void material_set_shader(RID p_material, RID p_shader) override { storage->material_set_shader(p_material, p_shader); }
	void material_set_param(RID p_material, const StringName &p_name, const Variant &p_value) override { storage->material_set_param(p_material, p_name, p_value); }
	void material_set_line_width(RID p_material, float p_width) override { storage->material_set_line_width(p_material, p_width); }
	void material_set_render_priority(RID p_material, int p_priority) override { storage->material_set_render_priority(p_material, p_priority); }
	void material_set_next_pass(RID p_material, RID p_next) override { storage->material_set_next_pass(p_material, p_next); }
	bool is_low_end() const override { return true; }
	// Shaders and materials were created directly in the storage, so they are freed there; any
	// other RID goes to the mesh server. The RID itself does not tell its kind, hence the two
	// lookups.
	void free(RID p_rid) override {
		if (storage->shader_get(p_rid) || storage->material_get(p_rid)) {
			storage->free(p_rid);
			return;
		}
		StorageMeshServer::free(p_rid);
	}

	explicit StorageMaterialServer(RasterizerStorageGLES2 *p_storage) :
			StorageMeshServer(p_storage), storage(p_storage) {}
};

class SpatialMaterialPixelsTest : public GLES2Test {
protected:
	StorageMaterialServer *server = nullptr;

	void SetUp() override {
		// The materials' shared state starts with the scene classes.
		ensure_scene_types();
		GLES2Test::SetUp();
		// With no storage there is nothing to forward to; server stays null, which TearDown allows
		// for.
		if (!storage) {
			return;
		}
		server = memnew(StorageMaterialServer(storage));
	}
	void TearDown() override {
		// Goes before the base TearDown because the server keeps a plain pointer to the fixture's
		// storage.
		if (server) {
			memdelete(server);
		}
		GLES2Test::TearDown();
	}
};

TEST_F(SpatialMaterialPixelsTest, ASpherePerShadingGroup) {
	// Each setter runs on a fresh material, so a group differs from the default only by what its
	// lambda sets. The position in this table also fixes the sphere's place in the grid and the
	// index the centre checks use.
	const struct {
		const char *what;
		std::function<void(SM *)> set;
	} groups[] = {
		{ "default white", [](SM *) {} },
		{ "glossy red", [](SM *m) { m->set_albedo(Color(0.9, 0.15, 0.1)); m->set_metallic(0.1); m->set_roughness(0.3); } },
		{ "unshaded green", [](SM *m) { m->set_flag(SM::FLAG_UNSHADED, true); m->set_albedo(Color(0.1, 0.8, 0.2)); } },
		{ "blue emission", [](SM *m) { m->set_albedo(Color(0, 0, 0)); m->set_feature(SM::FEATURE_EMISSION, true); m->set_emission(Color(0.2, 0.3, 1.0)); m->set_emission_energy(0.8); } },
		{ "rim", [](SM *m) { m->set_albedo(Color(0.3, 0.3, 0.6)); m->set_feature(SM::FEATURE_RIM, true); m->set_rim(1.0); m->set_rim_tint(0.2); m->set_roughness(0.6); } },
		{ "half transparent", [](SM *m) { m->set_feature(SM::FEATURE_TRANSPARENT, true); m->set_albedo(Color(1, 0.8, 0.2, 0.5)); } },
		{ "toon", [](SM *m) { m->set_albedo(Color(0.8, 0.5, 0.9)); m->set_diffuse_mode(SM::DIFFUSE_TOON); m->set_specular_mode(SM::SPECULAR_TOON); m->set_roughness(0.4); } },
		{ "grown, front faces culled", [](SM *m) { m->set_albedo(Color(0.9, 0.9, 0.4)); m->set_grow_enabled(true); m->set_grow(0.1); m->set_cull_mode(SM::CULL_FRONT); } },
	};
	const int count = sizeof(groups) / sizeof(groups[0]);

	RasterizerSceneGLES2 *scene = scene_renderer_of(rasterizer);
	RID env = scene->environment_create();
	scene->environment_set_background(env, DodazoRuzudu::ENV_BG_COLOR);
	scene->environment_set_bg_color(env, Color(0.1, 0.1, 0.15));
	scene->environment_set_ambient_light(env, Color(0.15, 0.15, 0.2), 1.0, 0.0);
	RID sun = storage->light_create(DodazoRuzudu::LIGHT_DIRECTIONAL);
	RID sun_instance = scene->light_instance_create(sun);
	// The right-hand rotation applies first: -0.9 radians about X tips the -Z axis downwards, then
	// 0.5 radians about Y turns it sideways.
	scene->light_instance_set_transform(sun_instance, Transform(Basis(Vector3(0, 1, 0), 0.5) * Basis(Vector3(1, 0, 0), -0.9), Vector3()));
	RID sphere = make_sphere(storage);

	Ref<SM> materials[count];
	ViewInstance instances[count];
	// Holds pointers into instances, so that array has to stay in place until the view is
	// rendered.
	RasterizerScene::InstanceBase *list[count];
	for (int i = 0; i < count; i++) {
		materials[i].instance();
		groups[i].set(materials[i].ptr());
	}
	// Order matters: the materials' pending changes must reach the storage before it updates its
	// dirty resources, and a shader's valid flag is read only after both.
	SM::flush_changes();
	storage->update_dirty_resources();
	for (int i = 0; i < count; i++) {
		RasterizerStorageGLES2::Shader *shader = storage->shader_get(materials[i]->get_shader_rid());
		ASSERT_TRUE(shader && shader->valid) << groups[i].what;
		instances[i].base_type = DodazoRuzudu::INSTANCE_MESH;
		instances[i].base = sphere;
		// All groups share one sphere mesh; the override is what gives each instance its own
		// material.
		instances[i].material_override = materials[i]->get_rid();
		// Four columns one unit apart and two rows: index 5 gives x = -1.5 + 1 = -0.5 and y =
		// -0.6.
		const Vector3 at(-1.5 + (i % 4), i < 4 ? 0.6 : -0.6, 0);
		instances[i].transform = Transform(Basis().scaled(Vector3(0.8, 0.8, 0.8)), at);
		list[i] = &instances[i];
	}

	SceneView view;
	view.size = 128;
	// Four units across 128 pixels make 32 pixels per unit, the factor the centre lookup relies
	// on.
	view.projection.set_orthogonal(-2, 2, -2, 2, 0.1, 10);
	RID lights[1] = { sun_instance };
	Pixels pixels = render_scene_view(rasterizer, storage, list, count, env, view, lights, 1);
	EXPECT_TRUE(matches_golden("scene", "spatial_material_groups", pixels));
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

	// The sphere centres, read against what each group must give.
	auto centre = [&](int i) {
		// Maps the grid position to a pixel, with y subtracted because rows count downwards. Index
		// 2 gives x = 64 + 16 = 80 and y = 64 - 19 = 45. Change this together with the placement,
		// the view size or the projection.
		const int x = 64 + int((-1.5 + (i % 4)) * 32);
		const int y = 64 - int((i < 4 ? 0.6 : -0.6) * 32);
		return pixels.at(x, y);
	};
	// Unshaded: exactly its albedo, whatever the light.
	EXPECT_NEAR(centre(2)[0], 26, 3);
	// The expected bytes are the albedo times 255: 0.1 gives 25.5, 0.8 gives 204 and 0.2 gives 51,
	// with 3 steps allowed for rounding.
	EXPECT_NEAR(centre(2)[1], 204, 3);
	EXPECT_NEAR(centre(2)[2], 51, 3);
	// Emission: blue over a black albedo.
	EXPECT_GT(int(centre(3)[2]), int(centre(3)[0]) + 60);
	// Glossy red: red dominates.
	EXPECT_GT(int(centre(1)[0]), int(centre(1)[1]) + 40);
	// Half transparent over the dark background: darker than the opaque
	// white sphere beside it.
	EXPECT_LT(int(centre(5)[1]), int(centre(0)[1]));

	// Released while the server and storage still exist, as the materials' RIDs live there.
	for (Ref<SM> &m : materials) {
		m.unref();
	}
	// The instance was made from the light, so it goes first.
	scene->free(sun_instance);
	storage->free(sun);
	storage->free(sphere);
}

} // namespace spatial_material_pixels_test
