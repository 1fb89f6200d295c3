#include "scene_view_fixture.h"

#include "support/image_test_util.h"

using namespace tandu_test;

namespace scene_sky_test {

using SceneSkyTest = GLES2Test;
using namespace scene_view;

// A panorama 64 x 32: the upper half a sky blue that brightens towards the
// horizon with a red band in the middle quarter (u from 0.375 to 0.625, seen
// looking along +Z), the lower half brown ground.
RID make_panorama(RasterizerStorageGLES2 *p_storage) {
	const int width = 64, height = 32;
	std::vector<uint8_t> rgb;
	for (int y = 0; y < height; y++) {
		for (int x = 0; x < width; x++) {
			const float u = (x + 0.5f) / width;
			if (y < height / 2) {
				const uint8_t lift = uint8_t(y * 8);
				const bool band = u > 0.375f && u < 0.625f && y > 8;
				rgb.insert(rgb.end(), { uint8_t(band ? 230 : 40 + lift), uint8_t(band ? 30 : 90 + lift), uint8_t(band ? 30 : 200) });
			} else {
				rgb.insert(rgb.end(), { 110, 70, 30 });
			}
		}
	}
	RID texture = p_storage->texture_create();
	p_storage->texture_allocate(texture, width, height, 0, Image::FORMAT_RGB8, DodazoRuzudu::TEXTURE_TYPE_2D, DodazoRuzudu::TEXTURE_FLAG_FILTER);
	p_storage->texture_set_data(texture, make_image(width, height, Image::FORMAT_RGB8, rgb), 0);
	return texture;
}

// The sky behind an unshaded cube, seen level and then turned towards the
// red band, through the view's projection, through a narrower custom field
// of view and at half the energy.
TEST_F(SceneSkyTest, SkyBehindTheView) {
	RasterizerSceneGLES2 *scene = scene_renderer_of(rasterizer);
	RID panorama = make_panorama(storage);
	RID sky = storage->sky_create();
	storage->sky_set_texture(sky, panorama, 64);
	RID env = scene->environment_create();
	scene->environment_set_background(env, DodazoRuzudu::ENV_BG_SKY);
	scene->environment_set_sky(env, sky);

	RID cube = make_sphere(storage, 2, 4);
	RID shader;
	RID material = make_view_material(storage, "shader_type spatial; render_mode unshaded; void fragment() { ALBEDO = vec3(0.9); }", shader);
	ViewInstance instance;
	instance.base_type = DodazoRuzudu::INSTANCE_MESH;
	instance.base = cube;
	instance.material_override = material;
	instance.transform.origin = Vector3(0, 0, 1);
	RasterizerScene::InstanceBase *list[1] = { &instance };

	struct Case {
		const char *golden;
		float yaw;
		float custom_fov;
		float energy;
		bool band; // The red band fills the top.
	} cases[] = {
		{ "sky_level", 0.0f, 0.0f, 1.0f, false },
		{ "sky_turned", 2.6f, 0.0f, 1.0f, true },
		{ "sky_custom_fov", 2.6f, 30.0f, 1.0f, true },
		{ "sky_energy", 0.0f, 0.0f, 0.5f, false },
	};
	for (const Case &c : cases) {
		scene->environment_set_sky_custom_fov(env, c.custom_fov);
		scene->environment_set_bg_energy(env, c.energy);
		SceneView view;
		view.camera.basis = Basis(Vector3(0, 1, 0), c.yaw);
		Pixels pixels = render_scene_view(rasterizer, storage, list, 1, env, view);
		EXPECT_TRUE(matches_golden("scene", c.golden, pixels)) << c.golden;
		// Above the horizon the sky, below it the ground.
		const uint8_t *up = pixels.at(32, 2);
		const uint8_t *down = pixels.at(32, 61);
		if (c.band) {
			EXPECT_NEAR(up[0], 230 * c.energy, 4) << c.golden;
		} else {
			EXPECT_GT(up[2], up[0]) << c.golden;
		}
		EXPECT_NEAR(down[0], 110 * c.energy, 4) << c.golden;
		EXPECT_NEAR(down[2], 30 * c.energy, 4) << c.golden;
	}

	// An off-centre projection: the program rebuilds each pixel's ray. The
	// view looks up and to the right of the centre, so the horizon sits low
	// and the cube in the lower left.
	SceneView off_centre;
	off_centre.projection.set_frustum(-0.02, 0.12, -0.02, 0.12, 0.1, 100);
	scene->environment_set_sky_custom_fov(env, 0);
	scene->environment_set_bg_energy(env, 1);
	Pixels asymmetric = render_scene_view(rasterizer, storage, list, 1, env, off_centre);
	EXPECT_TRUE(matches_golden("scene", "sky_asymmetric", asymmetric));
	EXPECT_GT(asymmetric.at(32, 2)[2], asymmetric.at(32, 2)[0]) << "sky";
	EXPECT_NEAR(asymmetric.at(60, 62)[0], 110, 4) << "ground";

	// A transparent target keeps its clear and draws no sky.
	SceneView transparent;
	transparent.transparent = true;
	Pixels clear = render_scene_view(rasterizer, storage, list, 0, env, transparent);
	EXPECT_EQ(clear.at(32, 2)[3], 0);
	EXPECT_EQ(clear.at(32, 2)[2], 0);

	EXPECT_REPORTS(scene->_draw_sky(nullptr, SceneView().projection, Transform(), false, 0, 1, Basis()), "Condition ' !p_sky ' is true.");
	RID bare = storage->sky_create();
	EXPECT_REPORTS(scene->_draw_sky(storage->sky_get(bare), SceneView().projection, Transform(), false, 0, 1, Basis()), "Condition ' !tex ' is true.");

	storage->free(bare);
	storage->free(material);
	storage->free(shader);
	storage->free(cube);
	storage->free(sky);
	storage->free(panorama);
}

// The sky's radiance on spheres: a mirror reflects the red band and the
// ground, a rough one is lit by the blurred sky, and a sky contribution of
// 0 leaves the ambient colour alone.
TEST_F(SceneSkyTest, RadianceLightsTheView) {
	RasterizerSceneGLES2 *scene = scene_renderer_of(rasterizer);
	RID panorama = make_panorama(storage);
	RID sky = storage->sky_create();
	storage->sky_set_texture(sky, panorama, 128);
	RID env = scene->environment_create();
	scene->environment_set_background(env, DodazoRuzudu::ENV_BG_COLOR_SKY);
	scene->environment_set_bg_color(env, Color(0.1, 0.1, 0.1));
	scene->environment_set_sky(env, sky);
	scene->environment_set_ambient_light(env, Color(0, 0.3, 0), 1.0, 1.0);

	RID sphere = make_sphere(storage);
	RID mirror_shader, rough_shader;
	RID mirror = make_view_material(storage, "shader_type spatial; void fragment() { ALBEDO = vec3(1.0); METALLIC = 1.0; ROUGHNESS = 0.0; }", mirror_shader);
	RID rough = make_view_material(storage, "shader_type spatial; void fragment() { ALBEDO = vec3(1.0); ROUGHNESS = 1.0; }", rough_shader);
	ViewInstance left, right;
	left.base_type = right.base_type = DodazoRuzudu::INSTANCE_MESH;
	left.base = right.base = sphere;
	left.material_override = mirror;
	right.material_override = rough;
	left.transform.origin = Vector3(-0.6, 0, 0);
	right.transform.origin = Vector3(0.6, 0, 0);
	RasterizerScene::InstanceBase *list[2] = { &left, &right };

	SceneView view;
	view.camera.origin = Vector3(0, 0, 1.8);
	Pixels lit = render_scene_view(rasterizer, storage, list, 2, env, view);
	EXPECT_TRUE(matches_golden("scene", "sky_radiance", lit));
	// The mirror's middle reflects what is behind the camera (+Z, the blue
	// sky at the horizon), its bottom the ground.
	const uint8_t *mirror_bottom = lit.at(15, 40);
	EXPECT_GT(mirror_bottom[0], mirror_bottom[2]);
	const uint8_t *rough_centre = lit.at(49, 32);
	EXPECT_GT(rough_centre[2], 20) << "lit by the blurred sky, not only the green ambient";

	scene->environment_set_ambient_light(env, Color(0, 0.3, 0), 1.0, 0.0);
	Pixels ambient = render_scene_view(rasterizer, storage, list, 2, env, view);
	const uint8_t *rough_ambient = ambient.at(49, 32);
	EXPECT_LT(rough_ambient[2], rough_centre[2]);
	EXPECT_GT(rough_ambient[1], rough_ambient[2]) << "the green ambient colour";

	storage->free(mirror);
	storage->free(rough);
	storage->free(mirror_shader);
	storage->free(rough_shader);
	storage->free(sphere);
	storage->free(sky);
	storage->free(panorama);
}

// A panorama texture that was never given an image (an empty ImageTexture's)
// and a radiance size whose cube map the GL cannot have are refused before
// anything changes: the first bound no texture at every set and draw, the
// second raised GL errors or, at the largest sizes, crashed inside the
// driver. A negative size builds no level, as any size below 2.
TEST_F(SceneSkyTest, PanoramasWithoutAnImageAndSizesNoCubeMapHoldsAreRefused) {
	RasterizerSceneGLES2 *scene = scene_renderer_of(rasterizer);
	RID red = storage->texture_create();
	storage->texture_allocate(red, 1, 1, 0, Image::FORMAT_RGB8, DodazoRuzudu::TEXTURE_TYPE_2D, DodazoRuzudu::TEXTURE_FLAG_FILTER);
	storage->texture_set_data(red, make_image(1, 1, Image::FORMAT_RGB8, { 200, 10, 10 }), 0);
	RID bare = storage->texture_create();
	RID sky = storage->sky_create();
	storage->sky_set_texture(sky, red, 64);
	const GLuint radiance = storage->sky_get(sky)->radiance.get();
	ASSERT_NE(radiance, 0u);
	RID env = scene->environment_create();
	scene->environment_set_background(env, DodazoRuzudu::ENV_BG_SKY);
	scene->environment_set_sky(env, sky);
	GLint max_side = 0;
	glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &max_side);

	struct Case {
		RID panorama;
		int size;
		const char *report;
	};
	const Case cases[] = {
		{ bare, 64, "A panorama without an image is refused." },
		{ red, 1 << 20, "Condition ' p_radiance_size / 2 > max_side ' is true." },
		{ red, 0x7fffffff, "Condition ' p_radiance_size / 2 > max_side ' is true." },
		{ red, (max_side + 1) * 2, "Condition ' p_radiance_size / 2 > max_side ' is true." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.size);
		while (glGetError() != GL_NO_ERROR) {
		}
		EXPECT_REPORT(storage->sky_set_texture(sky, c.panorama, c.size), c.report);
		EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
		EXPECT_EQ(storage->sky_get(sky)->panorama, red) << "the sky keeps what it had";
		EXPECT_EQ(storage->sky_get(sky)->radiance.get(), radiance);
		Pixels pixels = render_scene_view(rasterizer, storage, nullptr, 0, env);
		EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
		EXPECT_NEAR(pixels.at(32, 32)[0], 200, 2);
	}

	for (int size : { -64, -1 }) {
		SCOPED_TRACE(size);
		EXPECT_NO_REPORT(storage->sky_set_texture(sky, red, size));
		EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
		Pixels pixels = render_scene_view(rasterizer, storage, nullptr, 0, env);
		EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
		EXPECT_NEAR(pixels.at(32, 32)[0], 200, 2) << "drawn without a radiance level";
	}

	storage->free(sky);
	storage->free(bare);
	storage->free(red);
}

} // namespace scene_sky_test
