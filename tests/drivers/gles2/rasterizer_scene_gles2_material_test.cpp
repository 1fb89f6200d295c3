#include "scene_view_fixture.h"

#include <algorithm>

using namespace tandu_test;

namespace scene_material_test {

using SceneMaterialTest = GLES2Test;
using namespace scene_view;

struct Disc {
	ViewInstance instance;
	RID shader;
	RID material;
};

// Flat discs facing the camera, unshaded so that colours are exact: a
// transparent disc drawn in the alpha-prepass depth mode hides what comes
// after it only where it is solid; textures left unset read as their
// hint's value; a material reading the screen sees the opaque pass.
TEST_F(SceneMaterialTest, DepthPrepassHintsAndScreenTexture) {
	RID sphere = make_sphere(storage);
	RID env = scene_renderer_of(rasterizer)->environment_create();
	scene_renderer_of(rasterizer)->environment_set_background(env, DodazoRuzudu::ENV_BG_COLOR);
	scene_renderer_of(rasterizer)->environment_set_bg_color(env, Color(0.2, 0.4, 0.6));

	struct Case {
		const char *code;
		Vector3 at;
		float size;
		float sort_depth;
	} cases[] = {
		// Red, solid on its left half, half transparent on its right.
		{ "shader_type spatial; render_mode unshaded, depth_draw_alpha_prepass; void fragment() { ALBEDO = vec3(1.0, 0.0, 0.0); ALPHA = VERTEX.x < -0.45 ? 1.0 : 0.5; }", Vector3(-0.45, 0.4, 0.5), 0.8f, 2.0f },
		// Blue, half transparent, behind the red one and drawn after it.
		{ "shader_type spatial; render_mode unshaded; void fragment() { ALBEDO = vec3(0.0, 0.0, 1.0); ALPHA = 0.5; }", Vector3(-0.45, 0.4, -0.5), 1.2f, 3.0f },
		{ "shader_type spatial; render_mode unshaded; uniform sampler2D t : hint_black; void fragment() { ALBEDO = texture(t, vec2(0.5)).rgb + vec3(0.1); }", Vector3(0.35, 0.55, 0), 0.3f, 0.0f },
		{ "shader_type spatial; render_mode unshaded; uniform sampler2D t : hint_normal; void fragment() { ALBEDO = texture(t, vec2(0.5)).rgb; }", Vector3(0.75, 0.55, 0), 0.3f, 0.0f },
		{ "shader_type spatial; render_mode unshaded; uniform sampler2D t; void fragment() { ALBEDO = texture(t, vec2(0.5)).rgb * 0.5; }", Vector3(0.55, 0.2, 0), 0.3f, 0.0f },
		// An opaque green disc, and a screen-reading disc over it that
		// swaps red and blue.
		{ "shader_type spatial; render_mode unshaded; void fragment() { ALBEDO = vec3(0.0, 0.8, 0.0); }", Vector3(0.1, -0.55, -0.2), 0.6f, 0.0f },
		{ "shader_type spatial; render_mode unshaded; void fragment() { ALBEDO = texture(SCREEN_TEXTURE, SCREEN_UV).bgr; }", Vector3(0.4, -0.55, 0.2), 0.6f, 1.0f },
	};
	const int count = sizeof(cases) / sizeof(cases[0]);
	Disc discs[count];
	RasterizerScene::InstanceBase *list[count];
	for (int i = 0; i < count; i++) {
		discs[i].material = make_view_material(storage, cases[i].code, discs[i].shader);
		discs[i].instance.base_type = DodazoRuzudu::INSTANCE_MESH;
		discs[i].instance.base = sphere;
		discs[i].instance.material_override = discs[i].material;
		discs[i].instance.transform = Transform(Basis().scaled(Vector3(cases[i].size, cases[i].size, 0.01)), cases[i].at);
		discs[i].instance.sort_depth = cases[i].sort_depth;
		list[i] = &discs[i].instance;
	}

	SceneView view;
	view.projection.set_orthogonal(-1, 1, -1, 1, 0.1, 10);
	Pixels pixels = render_scene_view(rasterizer, storage, list, count, env, view);
	EXPECT_TRUE(matches_golden("scene", "material_state", pixels));

	struct Expected {
		int x, y;
		int r, g, b;
		const char *what;
	} expected[] = {
		{ 12, 19, 255, 0, 0, "solid red hides the blue disc behind it" },
		{ 21, 19, 76, 25, 166, "half red over the background, then half blue over that" },
		{ 43, 14, 26, 26, 26, "black hint" },
		{ 56, 14, 128, 128, 255, "normal hint" },
		{ 49, 26, 128, 128, 128, "white without a hint" },
		{ 36, 49, 0, 204, 0, "screen copy of the green disc" },
		{ 47, 49, 153, 102, 51, "screen copy of the background, red and blue swapped" },
	};
	for (const Expected &x : expected) {
		const uint8_t *p = pixels.at(x.x, x.y);
		EXPECT_NEAR(p[0], x.r, 3) << x.what;
		EXPECT_NEAR(p[1], x.g, 3) << x.what;
		EXPECT_NEAR(p[2], x.b, 3) << x.what;
	}

	for (Disc &disc : discs) {
		storage->free(disc.material);
		storage->free(disc.shader);
	}
	storage->free(sphere);
}

// A material whose program the driver refuses, though the shading language
// took it, draws as the default material does, side by side with a disc
// that has none, with the driver's log reported once and no GL error.
TEST_F(SceneMaterialTest, AMaterialTheDriverRefusesDrawsAsTheDefault) {
	RID sphere = make_sphere(storage);
	RID env = scene_renderer_of(rasterizer)->environment_create();
	scene_renderer_of(rasterizer)->environment_set_background(env, DodazoRuzudu::ENV_BG_COLOR);
	scene_renderer_of(rasterizer)->environment_set_bg_color(env, Color(0.2, 0.4, 0.6));

	RID shader;
	// Bool vectors have arithmetic in the shading language, none in GLSL ES.
	RID material = make_view_material(storage, "shader_type spatial; void fragment() { bvec2 a = bvec2(true); bvec2 b = a + a; ALBEDO = vec3(1.0, 0.0, 0.0); }", shader);
	ViewInstance refused;
	refused.base_type = DodazoRuzudu::INSTANCE_MESH;
	refused.base = sphere;
	refused.material_override = material;
	refused.transform = Transform(Basis().scaled(Vector3(0.4, 0.4, 0.01)), Vector3(-0.5, 0, 0));
	ViewInstance plain;
	plain.base_type = DodazoRuzudu::INSTANCE_MESH;
	plain.base = sphere;
	plain.transform = Transform(Basis().scaled(Vector3(0.4, 0.4, 0.01)), Vector3(0.5, 0, 0));
	RasterizerScene::InstanceBase *list[2] = { &refused, &plain };

	SceneView view;
	view.projection.set_orthogonal(-1, 1, -1, 1, 0.1, 10);
	for (int pass = 0; pass < 2; pass++) {
		SCOPED_TRACE(pass);
		ReportCapture capture;
		Pixels pixels = render_scene_view(rasterizer, storage, list, 2, env, view);
		EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
		const uint8_t *left = pixels.at(view.size / 4, view.size / 2);
		const uint8_t *right = pixels.at(view.size * 3 / 4, view.size / 2);
		for (int c = 0; c < 3; c++) {
			EXPECT_NEAR(left[c], right[c], 2) << c;
		}
		EXPECT_NE(left[2], 153); // Not the background.
		std::vector<std::string> messages = capture.messages();
		const size_t failed = std::count_if(messages.begin(), messages.end(), [](const std::string &p_message) {
			return p_message.find("SceneShaderGLES2: Fragment shader compilation failed:") == 0;
		});
		EXPECT_EQ(failed, pass == 0 ? 1u : 0u);
	}
	// The driver's own notice of the failed compile, and nothing else.
	for (const std::string &error : GLTestContext::take_errors()) {
		EXPECT_NE(error.find("operands to arithmetic operators must be numeric"), std::string::npos) << error;
	}

	storage->free(material);
	storage->free(shader);
	storage->free(sphere);
}

// Multimesh instances take their colour and custom data per instance: a
// row of three spheres in 8-bit colours scaled by their custom data, and a
// row of two in float colours without custom data; a visible count of 2
// leaves the third of the first row out.
TEST_F(SceneMaterialTest, MultimeshColoursAndCustomData) {
	RID sphere = make_sphere(storage);
	RID shader;
	RID material = make_view_material(storage, "shader_type spatial; render_mode unshaded; void vertex() { VERTEX *= INSTANCE_CUSTOM.x > 0.0 ? INSTANCE_CUSTOM.x : 1.0; } void fragment() { ALBEDO = COLOR.rgb; }", shader);

	struct Row {
		DodazoRuzudu::MultimeshColorFormat colours;
		DodazoRuzudu::MultimeshCustomDataFormat custom;
		float y;
		int count;
	} rows[] = {
		{ DodazoRuzudu::MULTIMESH_COLOR_8BIT, DodazoRuzudu::MULTIMESH_CUSTOM_DATA_FLOAT, 0.5f, 3 },
		{ DodazoRuzudu::MULTIMESH_COLOR_FLOAT, DodazoRuzudu::MULTIMESH_CUSTOM_DATA_NONE, -0.5f, 2 },
	};
	const Color colours[3] = { Color(1, 0, 0), Color(0, 1, 0), Color(0, 0, 1) };
	RID multimeshes[2];
	ViewInstance instances[2];
	RasterizerScene::InstanceBase *list[2];
	for (int r = 0; r < 2; r++) {
		multimeshes[r] = storage->multimesh_create();
		storage->multimesh_allocate(multimeshes[r], rows[r].count, DodazoRuzudu::MULTIMESH_TRANSFORM_3D, rows[r].colours, rows[r].custom);
		storage->multimesh_set_mesh(multimeshes[r], sphere);
		for (int i = 0; i < rows[r].count; i++) {
			storage->multimesh_instance_set_transform(multimeshes[r], i, Transform(Basis().scaled(Vector3(0.4, 0.4, 0.4)), Vector3(-0.6 + 0.6 * i, rows[r].y, 0)));
			storage->multimesh_instance_set_color(multimeshes[r], i, colours[i]);
			if (rows[r].custom != DodazoRuzudu::MULTIMESH_CUSTOM_DATA_NONE) {
				storage->multimesh_instance_set_custom_data(multimeshes[r], i, Color(0.5 + 0.5 * i, 0, 0, 0));
			}
		}
		storage->update_dirty_multimeshes();
		instances[r].base_type = DodazoRuzudu::INSTANCE_MULTIMESH;
		instances[r].base = multimeshes[r];
		instances[r].material_override = material;
		list[r] = &instances[r];
	}
	storage->multimesh_set_visible_instances(multimeshes[0], 2);

	SceneView view;
	view.projection.set_orthogonal(-1, 1, -1, 1, 0.1, 10);
	Pixels pixels = render_scene_view(rasterizer, storage, list, 2, RID(), view);
	EXPECT_TRUE(matches_golden("scene", "multimesh_instances", pixels));

	struct Expected {
		int x, y;
		int r, g, b;
	} expected[] = {
		{ 13, 16, 255, 0, 0 }, // First row: half size, red.
		{ 17, 16, 0, 0, 0 }, // Past the half-size sphere's edge.
		{ 32, 16, 0, 255, 0 }, // Full size, green.
		{ 51, 16, 0, 0, 0 }, // Not visible.
		{ 13, 48, 255, 0, 0 }, // Second row: float colours, no custom data.
		{ 32, 48, 0, 255, 0 },
	};
	for (const Expected &x : expected) {
		const uint8_t *p = pixels.at(x.x, x.y);
		EXPECT_NEAR(p[0], x.r, 2) << x.x << ", " << x.y;
		EXPECT_NEAR(p[1], x.g, 2) << x.x << ", " << x.y;
		EXPECT_NEAR(p[2], x.b, 2) << x.x << ", " << x.y;
	}

	for (int r = 0; r < 2; r++) {
		storage->free(multimeshes[r]);
	}
	storage->free(material);
	storage->free(shader);
	storage->free(sphere);
}

// Without float textures bones are weighted on the processor: the quad of
// the hardware skinning test, its upper vertices on a bone moved right,
// draws the same picture; a 2D skeleton is refused there.
TEST_F(SceneMaterialTest, SoftwareSkinning) {
	std::vector<uint8_t> bytes;
	auto put = [&](const void *p_data, size_t p_size) {
		const uint8_t *b = (const uint8_t *)p_data;
		bytes.insert(bytes.end(), b, b + p_size);
	};
	const Vector3 corners[4] = { Vector3(-0.5, -0.5, 0), Vector3(0.5, -0.5, 0), Vector3(0.5, 0.5, 0), Vector3(-0.5, 0.5, 0) };
	const int order[6] = { 0, 2, 1, 0, 3, 2 };
	for (int i : order) {
		const float position[3] = { corners[i].x, corners[i].y, corners[i].z };
		// Bone 5 does not exist: it adds nothing.
		const uint8_t bones[4] = { uint8_t(corners[i].y > 0 ? 1 : 0), 5, 0, 0 };
		const float weights[4] = { 1, 0.5, 0, 0 };
		put(position, sizeof(position));
		put(bones, sizeof(bones));
		put(weights, sizeof(weights));
	}
	const bool float_textures = storage->config.has_float_textures;
	storage->config.has_float_textures = false;
	PoolVector<uint8_t> array;
	EXPECT_EQ(array.resize(bytes.size()), OK);
	memcpy(array.write().ptr(), bytes.data(), bytes.size());
	RID mesh = storage->mesh_create();
	storage->mesh_add_surface(mesh, DodazoRuzudu::ARRAY_FORMAT_VERTEX | DodazoRuzudu::ARRAY_FORMAT_BONES | DodazoRuzudu::ARRAY_FORMAT_WEIGHTS, DodazoRuzudu::PRIMITIVE_TRIANGLES, array, 6, PoolVector<uint8_t>(), 0, AABB(Vector3(-0.5, -0.5, 0), Vector3(1, 1, 0)), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
	RID shader;
	RID material = make_view_material(storage, "shader_type spatial; render_mode unshaded, cull_disabled;", shader);

	RID skeleton = storage->skeleton_create();
	storage->skeleton_allocate(skeleton, 2, false);
	storage->skeleton_bone_set_transform(skeleton, 0, Transform());
	storage->skeleton_bone_set_transform(skeleton, 1, Transform(Basis(), Vector3(0.5, 0, 0)));

	ViewInstance instance;
	instance.base_type = DodazoRuzudu::INSTANCE_MESH;
	instance.base = mesh;
	instance.material_override = material;
	instance.skeleton = skeleton;
	RasterizerScene::InstanceBase *list[1] = { &instance };
	SceneView view;
	view.projection.set_perspective(60, 1, 0.1, 100);
	Pixels pixels = render_scene_view(rasterizer, storage, list, 1, RID(), view);
	EXPECT_TRUE(matches_golden("scene", "skinning", pixels)) << "the hardware skinning test's picture";
	EXPECT_GT(pixels.at(50, 24)[0], 200);
	EXPECT_LT(pixels.at(24, 24)[0], 50);

	RID skeleton_2d = storage->skeleton_create();
	storage->skeleton_allocate(skeleton_2d, 2, true);
	instance.skeleton = skeleton_2d;
	EXPECT_REPORTS(render_scene_view(rasterizer, storage, list, 1, RID(), view), "Condition ' p_skeleton->use_2d ' is true.");
	storage->config.has_float_textures = float_textures;

	storage->free(skeleton_2d);
	storage->free(skeleton);
	storage->free(material);
	storage->free(shader);
	storage->free(mesh);
}

// The vertex function may write the world, projection and inverse
// projection matrices: the program links, and a written projection moves
// what is drawn (a quarter of the view to the right here).
TEST_F(SceneMaterialTest, VertexFunctionWritesItsMatrices) {
	RID sphere = make_sphere(storage);
	RID env = scene_renderer_of(rasterizer)->environment_create();
	scene_renderer_of(rasterizer)->environment_set_background(env, DodazoRuzudu::ENV_BG_COLOR);
	scene_renderer_of(rasterizer)->environment_set_bg_color(env, Color(0, 0, 0));

	struct Case {
		const char *vertex; // Body of vertex().
		int green_x; // Where the disc's middle lands; 32 is the view's.
		int black_x;
	} cases[] = {
		{ "", 32, 48 },
		{ "PROJECTION_MATRIX[3][0] += 0.5;", 48, 32 },
		{ "WORLD_MATRIX = WORLD_MATRIX; INV_PROJECTION_MATRIX = INV_PROJECTION_MATRIX;", 32, 48 },
		{ "MODELVIEW_MATRIX = INV_CAMERA_MATRIX * WORLD_MATRIX; PROJECTION_MATRIX = PROJECTION_MATRIX * 1.0;", 32, 48 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.vertex);
		Disc disc;
		disc.material = make_view_material(storage, (String("shader_type spatial; render_mode unshaded; void vertex() { ") + c.vertex + " } void fragment() { ALBEDO = vec3(0.0, 1.0, 0.0); }").utf8().get_data(), disc.shader);
		ASSERT_TRUE(storage->shader_get(disc.shader)->valid);
		disc.instance.base_type = DodazoRuzudu::INSTANCE_MESH;
		disc.instance.base = sphere;
		disc.instance.material_override = disc.material;
		disc.instance.transform = Transform(Basis().scaled(Vector3(0.4, 0.4, 0.01)), Vector3());
		RasterizerScene::InstanceBase *list[1] = { &disc.instance };

		SceneView view;
		view.projection.set_orthogonal(-1, 1, -1, 1, 0.1, 10);
		Pixels pixels = render_scene_view(rasterizer, storage, list, 1, env, view);
		EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
		// Tolerance: 3 of 255, unshaded colours are exact but for rounding.
		EXPECT_NEAR(pixels.at(c.green_x, 32)[1], 255, 3);
		EXPECT_NEAR(pixels.at(c.black_x, 32)[1], 0, 3);
		storage->free(disc.material);
		storage->free(disc.shader);
	}
	scene_renderer_of(rasterizer)->free(env);
	storage->free(sphere);
}

} // namespace scene_material_test
