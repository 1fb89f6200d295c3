/*
 * Renders spheres through the GLES2 scene renderer and judges the pixels twice, against a stored
 * golden picture and by numeric comparison between views of the same run. The light model test
 * builds a shader and material per table row, renders each into its own small view, then joins the
 * views into one strip. Row order carries meaning there: the first row is the reference for the
 * others, and a later check picks a row by index. The fog test instead puts both materials into
 * one view and compares mirrored pixels.
 */
#include "scene_view_fixture.h"

using namespace tandu_test;

namespace scene_light_models_test {

using SceneLightModelsTest = GLES2Test;
using namespace scene_view;

// Each light model on a sphere lit by one omni light from the upper right
// of the camera, side by side in one picture, 32 pixels a model.
TEST_F(SceneLightModelsTest, DiffuseAndSpecularModels) {
	RasterizerSceneGLES2 *scene = scene_renderer_of(rasterizer);
	RID sphere = make_sphere(storage, 24, 32);
	RID light = storage->light_create(DodazoRuzudu::LIGHT_OMNI);
	storage->light_set_param(light, DodazoRuzudu::LIGHT_PARAM_RANGE, 10);
	storage->light_set_param(light, DodazoRuzudu::LIGHT_PARAM_ATTENUATION, 0.5);
	storage->light_set_param(light, DodazoRuzudu::LIGHT_PARAM_ENERGY, 1.5);
	RID light_instance = scene->light_instance_create(light);
	scene->light_instance_set_transform(light_instance, Transform(Basis(), Vector3(1.5, 1.5, 2.5)));
	RID env = scene->environment_create();
	scene->environment_set_background(env, DodazoRuzudu::ENV_BG_COLOR);
	// The background is the same in each view, so pixels off the sphere cancel out in the
	// comparisons below.
	scene->environment_set_bg_color(env, Color(0, 0, 0));
	scene->environment_set_ambient_light(env, Color(0.05, 0.05, 0.05), 1.0, 0.0);

	struct Case {
		const char *name;
		const char *modes;
		// Appended at the end of fragment(), after the shared assignments, so a row can add
		// outputs or override those values.
		const char *body;
		// Against the plain Lambert sphere without specular: the highlight
		// is brighter, and the lit side differs.
		bool highlight;
		// False means the property is not checked, not that the picture must match the plain
		// sphere.
		bool diffuse_differs;
	} cases[] = {
		{ "lambert", "specular_disabled", "", false, false },
		{ "lambert_wrap", "diffuse_lambert_wrap, specular_disabled", "", false, true },
		{ "oren_nayar", "diffuse_oren_nayar, specular_disabled", "", false, true },
		{ "burley", "diffuse_burley, specular_disabled", "", false, true },
		{ "toon", "diffuse_toon, specular_disabled", "", false, true },
		{ "blinn", "specular_blinn", "", true, false },
		{ "phong", "specular_phong", "", true, false },
		{ "toon_specular", "specular_toon", "", true, false },
		{ "schlick_ggx", "specular_schlick_ggx", "", true, false },
		{ "anisotropy", "specular_schlick_ggx", "ANISOTROPY = 0.8;", true, false },
		{ "clearcoat", "specular_disabled", "CLEARCOAT = 1.0; CLEARCOAT_GLOSS = 0.8;", true, false },
		{ "rim", "specular_disabled", "RIM = 1.0; RIM_TINT = 0.0;", false, true },
		{ "vertex_lit", "vertex_lighting, specular_blinn", "", true, false },
	};
	const int count = sizeof(cases) / sizeof(cases[0]);
	Pixels strip;
	// 13 rows give a strip 416 pixels wide, 53248 bytes in RGBA.
	strip.width = 32 * count;
	strip.height = 32;
	strip.rgba.resize(strip.width * strip.height * 4);
	std::vector<Pixels> views;
	for (const Case &c : cases) {
		RID shader;
		const String code = String("shader_type spatial; render_mode ") + c.modes + "; void fragment() { ALBEDO = vec3(0.8, 0.6, 0.4); ROUGHNESS = 0.5; SPECULAR = 1.0; " + c.body + " }";
		RID material = make_view_material(storage, code.utf8().get_data(), shader);
		ViewInstance instance;
		instance.base_type = DodazoRuzudu::INSTANCE_MESH;
		instance.base = sphere;
		instance.material_override = material;
		// The light is named twice: here for the instance, and below in the list handed to the
		// render call.
		instance.light_instances.push_back(light_instance);
		RasterizerScene::InstanceBase *list[1] = { &instance };
		SceneView view;
		view.size = 32;
		view.camera.origin = Vector3(0, 0, 1.4);
		RID lights[1] = { light_instance };
		views.push_back(render_scene_view(rasterizer, storage, list, 1, env, view, lights, 1));
		storage->free(material);
		storage->free(shader);
	}
	for (int i = 0; i < count; i++) {
		for (int y = 0; y < 32; y++) {
			// Copies one 128-byte row of a view. For view 5 and row 1 the target offset is (416 +
			// 160) * 4 = 2304.
			memcpy(&strip.rgba[(y * strip.width + i * 32) * 4], views[i].at(0, y), 32 * 4);
		}
	}
	EXPECT_TRUE(matches_golden("scene", "light_models", strip));

	// Against the plain Lambert sphere: the largest gain over the sphere
	// (a highlight), and whether the lit side changed at all.
	const Pixels &plain = views[0];
	// Sum of red, green and blue, from 0 to 765; alpha is ignored.
	auto brightness = [](const uint8_t *p) { return int(p[0]) + int(p[1]) + int(p[2]); };
	for (int i = 1; i < count; i++) {
		const Case &c = cases[i];
		// Starts at 0, so a model that is darker everywhere reports no gain rather than a negative
		// one.
		int gain = 0;
		int changed = 0;
		for (int y = 0; y < 32; y++) {
			for (int x = 0; x < 32; x++) {
				const int d = brightness(views[i].at(x, y)) - brightness(plain.at(x, y));
				gain = MAX(gain, d);
				// Counts pixels whose sum differs; a shift between channels that leaves the sum
				// equal goes uncounted.
				changed += d != 0;
			}
		}
		if (c.highlight) {
			EXPECT_GT(gain, 20) << c.name;
		}
		if (c.diffuse_differs) {
			EXPECT_GT(changed, 20) << c.name;
		}
	}
	// The specular models keep the diffuse light: outside the highlight the
	// sphere is the plain one.
	EXPECT_NEAR(brightness(views[5].at(10, 20)), brightness(plain.at(10, 20)), 3) << "blinn";

	// The instance belongs to the scene renderer and the light to the storage, so each is freed
	// through its owner, the instance first. The environment is left to the renderer, whose free()
	// does not take environments.
	scene->free(light_instance);
	storage->free(light);
	storage->free(sphere);
}

// Fog on a vertex-lit material comes from its vertices: without a light the
// material still takes the fog, close to what the per-pixel fog of a plain
// material gives beside it.
TEST_F(SceneLightModelsTest, VertexLitFog) {
	RasterizerSceneGLES2 *scene = scene_renderer_of(rasterizer);
	RID sphere = make_sphere(storage);
	RID env = scene->environment_create();
	scene->environment_set_background(env, DodazoRuzudu::ENV_BG_COLOR);
	scene->environment_set_bg_color(env, Color(0, 0, 0.5));
	scene->environment_set_fog(env, true, Color(0, 0, 1, 1), Color(1, 1, 1), 0);
	scene->environment_set_fog_depth(env, true, 1, 9, 1, false, 1);

	RID vertex_shader, pixel_shader;
	// Black albedo with yellow emission leaves the material no blue of its own, so on the sphere
	// the fog shows as a drop in red and a rise in blue.
	RID vertex_lit = make_view_material(storage, "shader_type spatial; render_mode vertex_lighting; void fragment() { ALBEDO = vec3(0.0); EMISSION = vec3(1.0, 1.0, 0.0); }", vertex_shader);
	RID pixel_lit = make_view_material(storage, "shader_type spatial; void fragment() { ALBEDO = vec3(0.0); EMISSION = vec3(1.0, 1.0, 0.0); }", pixel_shader);
	ViewInstance left, right;
	left.base_type = right.base_type = DodazoRuzudu::INSTANCE_MESH;
	left.base = right.base = sphere;
	left.material_override = vertex_lit;
	right.material_override = pixel_lit;
	// Both spheres have the same size and depth and mirrored x, so matching points on them lie
	// equally deep in the fog.
	left.transform = Transform(Basis().scaled(Vector3(2, 2, 2)), Vector3(-1.1, 0, -3));
	right.transform = Transform(Basis().scaled(Vector3(2, 2, 2)), Vector3(1.1, 0, -3));
	RasterizerScene::InstanceBase *list[2] = { &left, &right };
	Pixels pixels = render_scene_view(rasterizer, storage, list, 2, env);
	EXPECT_TRUE(matches_golden("scene", "vertex_lit_fog", pixels));

	// Columns 20 and 44 lie 12 pixels either side of column 32, which makes them mirrored points
	// on the two spheres.
	const uint8_t *vertex_pixel = pixels.at(20, 32);
	const uint8_t *pixel_pixel = pixels.at(44, 32);
	EXPECT_LT(vertex_pixel[0], 200) << "fogged";
	EXPECT_GT(vertex_pixel[2], 50) << "towards the fog's blue";
	for (int c = 0; c < 3; c++) {
		// The tolerance leaves room for fog interpolated between vertices, which only approximates
		// fog computed at the pixel.
		EXPECT_NEAR(vertex_pixel[c], pixel_pixel[c], 12) << c;
	}

	storage->free(vertex_lit);
	storage->free(pixel_lit);
	storage->free(vertex_shader);
	storage->free(pixel_shader);
	storage->free(sphere);
}

} // namespace scene_light_models_test
