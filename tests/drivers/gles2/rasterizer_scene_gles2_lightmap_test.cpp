#include "scene_view_fixture.h"

#include "support/image_test_util.h"

using namespace tandu_test;

namespace scene_lightmap_test {

using SceneLightmapTest = GLES2Test;
using namespace scene_view;

// A unit quad facing +Z whose second UVs span the lightmap.
RID make_lightmapped_quad(RasterizerStorageGLES2 *p_storage) {
	const float corners[4][2] = { { -0.5f, -0.5f }, { 0.5f, -0.5f }, { 0.5f, 0.5f }, { -0.5f, 0.5f } };
	const int order[6] = { 0, 2, 1, 0, 3, 2 };
	std::vector<float> data;
	for (int i : order) {
		const float x = corners[i][0], y = corners[i][1];
		data.insert(data.end(), { x, y, 0.0f, 0.0f, 0.0f, 1.0f, x + 0.5f, 0.5f - y });
	}
	PoolVector<uint8_t> array;
	EXPECT_EQ(array.resize(data.size() * sizeof(float)), OK);
	memcpy(array.write().ptr(), data.data(), data.size() * sizeof(float));
	RID mesh = p_storage->mesh_create();
	p_storage->mesh_add_surface(mesh, DodazoRuzudu::ARRAY_FORMAT_VERTEX | DodazoRuzudu::ARRAY_FORMAT_NORMAL | DodazoRuzudu::ARRAY_FORMAT_TEX_UV2, DodazoRuzudu::PRIMITIVE_TRIANGLES, array, 6, PoolVector<uint8_t>(), 0, AABB(Vector3(-0.5, -0.5, 0), Vector3(1, 1, 0)), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
	return mesh;
}

RID make_texture(RasterizerStorageGLES2 *p_storage, int p_width, int p_height, const std::vector<uint8_t> &p_rgb) {
	RID texture = p_storage->texture_create();
	p_storage->texture_allocate(texture, p_width, p_height, 0, Image::FORMAT_RGB8, DodazoRuzudu::TEXTURE_TYPE_2D, 0);
	p_storage->texture_set_data(texture, make_image(p_width, p_height, Image::FORMAT_RGB8, p_rgb), 0);
	return texture;
}

// Baked light as ambient: two quads under a 2 x 2 lightmap (the right one
// through a capture of energy 2), and a sphere lit by twelve captured
// colours, red towards +X, green towards -X, blue along Z. No light and no
// ambient colour reach them otherwise.
TEST_F(SceneLightmapTest, LightmapsAndCaptures) {
	RasterizerSceneGLES2 *scene = scene_renderer_of(rasterizer);
	RID quad = make_lightmapped_quad(storage);
	RID sphere = make_sphere(storage);
	RID lightmap = make_texture(storage, 2, 2, { 200, 40, 40, 40, 200, 40, 40, 40, 200, 100, 100, 100 });
	RID shader;
	RID material = make_view_material(storage, "shader_type spatial; void fragment() { ALBEDO = vec3(1.0); }", shader);
	RID capture = storage->lightmap_capture_create();
	storage->lightmap_capture_set_energy(capture, 2.0);

	ViewInstance capture_instance;
	capture_instance.base_type = DodazoRuzudu::INSTANCE_LIGHTMAP_CAPTURE;
	capture_instance.base = capture;

	ViewInstance left, right, ball;
	left.base_type = right.base_type = ball.base_type = DodazoRuzudu::INSTANCE_MESH;
	left.base = right.base = quad;
	ball.base = sphere;
	left.material_override = right.material_override = ball.material_override = material;
	left.lightmap = right.lightmap = lightmap;
	right.lightmap_capture_instance = &capture_instance;
	left.transform.origin = Vector3(-0.6, 0.45, 0);
	right.transform.origin = Vector3(0.6, 0.45, 0);
	ball.transform.origin = Vector3(0, -0.55, 0);
	ASSERT_EQ(ball.lightmap_capture_colors.resize(12), OK);
	static const float cone_x[6] = { 0.0f, 0.866025f, 0.267617f, -0.700629f, -0.700629f, 0.267617f };
	for (int i = 0; i < 12; i++) {
		const float x = cone_x[i % 6];
		ball.lightmap_capture_colors.write_proxy[i] = x > 0.1f ? Color(0.8, 0, 0) : (x < -0.1f ? Color(0, 0.8, 0) : Color(0, 0, 0.8));
	}
	RasterizerScene::InstanceBase *list[3] = { &left, &right, &ball };

	RID env = scene->environment_create();
	scene->environment_set_background(env, DodazoRuzudu::ENV_BG_COLOR);
	scene->environment_set_bg_color(env, Color(0, 0, 0));
	Pixels pixels = render_scene_view(rasterizer, storage, list, 3, env);
	EXPECT_TRUE(matches_golden("scene", "lightmaps", pixels));

	struct Probe {
		int x, y;
		int channel; // The brightest channel.
		int value;
	} probes[] = {
		{ 16, 18, 0, 200 }, // Left quad, top left texel: red.
		{ 16, 28, 2, 200 }, // Left quad, bottom left texel: blue.
		{ 38, 18, 0, 255 }, // Right quad, through the capture's energy 2.
		{ 47, 18, 1, 255 },
	};
	for (const Probe &p : probes) {
		const uint8_t *pixel = pixels.at(p.x, p.y);
		EXPECT_NEAR(pixel[p.channel], p.value, 3) << p.x << ", " << p.y;
		for (int c = 0; c < 3; c++) {
			if (c != p.channel) {
				EXPECT_LT(pixel[c], pixel[p.channel]) << p.x << ", " << p.y;
			}
		}
	}
	// The sphere: red on its right, green on its left.
	const uint8_t *ball_right = pixels.at(37, 42);
	const uint8_t *ball_left = pixels.at(26, 42);
	EXPECT_GT(ball_right[0], ball_right[1]);
	EXPECT_GT(ball_left[1], ball_left[0]);

	storage->free(material);
	storage->free(shader);
	storage->free(capture);
	storage->free(lightmap);
	storage->free(sphere);
	storage->free(quad);
}

// An immediate of three chunks: a triangle with a colour per vertex, a
// quad under its own texture, and a triangle whose colour was set after its
// first vertex (too few colours: drawn without them). An immediate still
// being built draws nothing.
TEST_F(SceneLightmapTest, Immediates) {
	RasterizerSceneGLES2 *scene = scene_renderer_of(rasterizer);
	RID shader;
	RID material = make_view_material(storage, "shader_type spatial; render_mode unshaded, cull_disabled; uniform sampler2D tex; void fragment() { ALBEDO = COLOR.rgb * texture(tex, UV).rgb; }", shader);
	RID checker = make_texture(storage, 2, 2, { 255, 255, 0, 0, 255, 255, 0, 255, 255, 255, 255, 0 });

	RID im = storage->immediate_create();
	storage->immediate_set_material(im, material);
	storage->immediate_begin(im, DodazoRuzudu::PRIMITIVE_TRIANGLES, RID());
	const Color colours[3] = { Color(1, 0, 0), Color(0, 1, 0), Color(0, 0, 1) };
	const Vector3 triangle[3] = { Vector3(-1, 0.1, 0), Vector3(-0.1, 0.1, 0), Vector3(-0.55, 0.9, 0) };
	for (int i = 0; i < 3; i++) {
		storage->immediate_color(im, colours[i]);
		storage->immediate_vertex(im, triangle[i]);
	}
	storage->immediate_end(im);
	storage->immediate_begin(im, DodazoRuzudu::PRIMITIVE_TRIANGLE_FAN, checker);
	const Vector3 quad[4] = { Vector3(0.1, 0.1, 0), Vector3(0.9, 0.1, 0), Vector3(0.9, 0.9, 0), Vector3(0.1, 0.9, 0) };
	const Vector2 uvs[4] = { Vector2(0, 1), Vector2(1, 1), Vector2(1, 0), Vector2(0, 0) };
	for (int i = 0; i < 4; i++) {
		storage->immediate_uv(im, uvs[i]);
		storage->immediate_vertex(im, quad[i]);
	}
	storage->immediate_end(im);
	storage->immediate_begin(im, DodazoRuzudu::PRIMITIVE_TRIANGLES, RID());
	storage->immediate_vertex(im, Vector3(-0.5, -0.9, 0));
	storage->immediate_color(im, Color(1, 0, 1));
	storage->immediate_vertex(im, Vector3(0.5, -0.9, 0));
	storage->immediate_vertex(im, Vector3(0, -0.1, 0));
	storage->immediate_end(im);

	ViewInstance instance;
	instance.base_type = DodazoRuzudu::INSTANCE_IMMEDIATE;
	instance.base = im;
	RasterizerScene::InstanceBase *list[1] = { &instance };
	// The buffer gets its storage from the first immediate drawn, not at
	// start-up; then the setting's size.
	EXPECT_EQ(scene->state.immediate_buffer_storage, 0);
	Pixels pixels = render_scene_view(rasterizer, storage, list, 1, RID());
	EXPECT_TRUE(matches_golden("scene", "immediate", pixels));
	EXPECT_EQ(scene->state.immediate_buffer_storage, scene->state.immediate_buffer_size);
	EXPECT_GT(scene->state.immediate_buffer_storage, 0);

	struct Expected {
		int x, y;
		uint8_t r, g, b;
	} expected[] = {
		{ 37, 18, 255, 255, 0 }, // The chunk's texture, top left texel.
		{ 46, 18, 0, 255, 255 }, // Top right texel.
		{ 32, 42, 255, 255, 255 }, // Too few colours: none, and the material's white texture again.
	};
	for (const Expected &x : expected) {
		const uint8_t *p = pixels.at(x.x, x.y);
		EXPECT_NEAR(p[0], x.r, 2) << x.x << ", " << x.y;
		EXPECT_NEAR(p[1], x.g, 2) << x.x << ", " << x.y;
		EXPECT_NEAR(p[2], x.b, 2) << x.x << ", " << x.y;
	}
	const uint8_t *blend = pixels.at(22, 25);
	EXPECT_GT(blend[0], 40) << "the vertex colours blend";
	EXPECT_GT(blend[1], 40);
	EXPECT_GT(blend[2], 40);

	// A chunk larger than the immediate buffer grows it and draws the same.
	scene->state.immediate_buffer_size = 16;
	Pixels grown = render_scene_view(rasterizer, storage, list, 1, RID());
	EXPECT_TRUE(matches_golden("scene", "immediate", grown));
	EXPECT_GE(scene->state.immediate_buffer_size, 3 * (12 + 16));

	// While building, the immediate is left out.
	storage->immediate_begin(im, DodazoRuzudu::PRIMITIVE_TRIANGLES, RID());
	Pixels building = render_scene_view(rasterizer, storage, list, 1, RID());
	const uint8_t *empty = building.at(32, 42);
	EXPECT_EQ(empty[0] + empty[1] + empty[2], 0);
	storage->immediate_end(im);

	storage->free(im);
	storage->free(checker);
	storage->free(material);
	storage->free(shader);
}

} // namespace scene_lightmap_test
