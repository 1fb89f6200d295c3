// The seven primitive meshes, as generated and uploaded by the resources,
// drawn by the GLES2 renderer under one directional light; and a multimesh
// grid of cubes with a colour per instance. Compared with their goldens.

#include "scene/resources/primitive_meshes.h"

#include "scene/resources/material.h"
#include "scene/resources/multimesh.h"
#include "../../drivers/gles2/scene_view_fixture.h"
#include "support/storage_mesh_server.h"

using namespace tandu_test;
using namespace tandu_test::scene_view;

namespace primitive_meshes_pixels_test {

// Sets a StorageMeshServer over the storage of the GLES2 test base, so that meshes made in a test
// body are uploaded to the storage the renderer draws from. It is made after the base's SetUp and
// deleted before the base's TearDown.
class PrimitivePixelsTest : public GLES2Test {
protected:
	StorageMeshServer *server = nullptr;

	void SetUp() override {
		GLES2Test::SetUp();
		// The base may finish without a storage; the server pointer then stays null, which
		// TearDown checks for.
		if (!storage) {
			return;
		}
		server = memnew(StorageMeshServer(storage));
	}
	void TearDown() override {
		if (server) {
			memdelete(server);
		}
		GLES2Test::TearDown();
	}
};

TEST_F(PrimitivePixelsTest, EachPrimitiveUnderOneLight) {
	RasterizerSceneGLES2 *scene = scene_renderer_of(rasterizer);
	RID env = scene->environment_create();
	scene->environment_set_background(env, DodazoRuzudu::ENV_BG_COLOR);
	scene->environment_set_bg_color(env, Color(0.1, 0.1, 0.15));
	scene->environment_set_ambient_light(env, Color(0.15, 0.15, 0.2), 1.0, 0.0);
	RID shader;
	RID material = make_view_material(storage, "shader_type spatial; void fragment() { ALBEDO = vec3(0.9, 0.8, 0.6); }", shader);
	RID sun = storage->light_create(DodazoRuzudu::LIGHT_DIRECTIONAL);
	RID sun_instance = scene->light_instance_create(sun);
	scene->light_instance_set_transform(sun_instance, Transform(Basis(Vector3(0, 1, 0), 0.5) * Basis(Vector3(1, 0, 0), -0.9), Vector3()));

	Ref<PrimitiveMesh> meshes[7] = { memnew(CubeMesh), memnew(PrismMesh), memnew(PlaneMesh), memnew(QuadMesh), memnew(SphereMesh), memnew(CylinderMesh), memnew(CapsuleMesh) };
	ViewInstance instances[7];
	RasterizerScene::InstanceBase *list[7];
	for (int i = 0; i < 7; i++) {
		instances[i].base_type = DodazoRuzudu::INSTANCE_MESH;
		instances[i].base = meshes[i]->get_rid();
		instances[i].material_override = material;
		// Four columns one unit apart and two rows: the first four meshes at y = 0.6, the other
		// three at y = -0.6. For i = 5 the centre is (-0.5, -0.6).
		const Vector3 at(-1.5 + (i % 4), i < 4 ? 0.6 : -0.6, 0);
		instances[i].transform = Transform(Basis(Vector3(0, 1, 0), 0.5) * Basis(Vector3(1, 0, 0), 0.5).scaled(Vector3(0.3, 0.3, 0.3)), at);
		list[i] = &instances[i];
	}
	// Asked of the storage, not of the resource: the sphere's surface must be there although the
	// test has called nothing on the mesh but get_rid.
	ASSERT_EQ(storage->mesh_get_surface_count(meshes[4]->get_rid()), 1);

	SceneView view;
	view.size = 128;
	view.projection.set_orthogonal(-2, 2, -2, 2, 0.1, 10);
	RID lights[1] = { sun_instance };
	Pixels pixels = render_scene_view(rasterizer, storage, list, 7, env, view, lights, 1);
	EXPECT_TRUE(matches_golden("scene", "primitive_meshes", pixels));
	// Every primitive covers the middle of its cell, lit brighter than the
	// background.
	for (int i = 0; i < 7; i++) {
		// Four world units over 128 pixels make 32 pixels a unit, and pixel rows count downwards.
		// For i = 0 this gives x = 64 - 48 = 16 and y = 64 - 19 = 45; for i = 4, y = 83.
		const int x = 64 + int((-1.5 + (i % 4)) * 32);
		const int y = 64 - int((i < 4 ? 0.6 : -0.6) * 32);
		const uint8_t *p = pixels.at(x, y);
		// The background's red of 0.1 is about 26 as a byte, so a value over 60 has to come from a
		// mesh.
		EXPECT_GT(int(p[0]), 60) << i;
	}

	// The instance refers to the light, so it goes first.
	scene->free(sun_instance);
	storage->free(sun);
	storage->free(material);
	storage->free(shader);
}

TEST_F(PrimitivePixelsTest, MultimeshGridWithColours) {
	RasterizerSceneGLES2 *scene = scene_renderer_of(rasterizer);
	RID env = scene->environment_create();
	scene->environment_set_background(env, DodazoRuzudu::ENV_BG_COLOR);
	scene->environment_set_bg_color(env, Color(0, 0, 0));
	RID shader;
	// Unshaded, with the albedo taken from COLOR: the instance colours reach the pixels without a
	// light in the view.
	RID material = make_view_material(storage, "shader_type spatial; render_mode unshaded; void fragment() { ALBEDO = COLOR.rgb; }", shader);

	Ref<CubeMesh> cube = memnew(CubeMesh);
	cube->set_size(Vector3(0.5, 0.5, 0.5));
	Ref<MultiMesh> grid = memnew(MultiMesh);
	// The formats come before the count, since a multimesh that has instances refuses a change of
	// format.
	grid->set_transform_format(MultiMesh::TRANSFORM_3D);
	grid->set_color_format(MultiMesh::COLOR_8BIT);
	grid->set_instance_count(9);
	grid->set_mesh(cube);
	for (int i = 0; i < 9; i++) {
		// The column sets x, red and blue, the row sets y and green. Instance 5 is column 2, row
		// 1: it stands at (1, 0, 0) with colour (1, 0.5, 0).
		grid->set_instance_transform(i, Transform(Basis(), Vector3(-1 + (i % 3), -1 + (i / 3), 0)));
		grid->set_instance_color(i, Color((i % 3) / 2.0, (i / 3) / 2.0, 1 - (i % 3) / 2.0));
	}
	ViewInstance instance;
	instance.base_type = DodazoRuzudu::INSTANCE_MULTIMESH;
	instance.base = grid->get_rid();
	instance.material_override = material;
	RasterizerScene::InstanceBase *list[1] = { &instance };

	SceneView view;
	view.projection.set_orthogonal(-1.6, 1.6, -1.6, 1.6, 0.1, 10);
	Pixels pixels = render_scene_view(rasterizer, storage, list, 1, env, view);
	EXPECT_TRUE(matches_golden("scene", "multimesh_grid", pixels));
	// The middle instance: half red, half green, half blue.
	const uint8_t *p = pixels.at(32, 32);
	// Instance 4 stands at the origin with 0.5 in each channel, which is 127.5 as a byte; the
	// margin of 3 takes in the rounding.
	EXPECT_NEAR(p[0], 128, 3);
	EXPECT_NEAR(p[1], 128, 3);
	EXPECT_NEAR(p[2], 128, 3);

	storage->free(material);
	storage->free(shader);
}

} // namespace primitive_meshes_pixels_test
