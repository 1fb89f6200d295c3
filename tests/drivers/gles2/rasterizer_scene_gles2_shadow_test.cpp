// Shadow passes of the GLES2 3D renderer: where each pass draws, and the
// test cube's shadow on a floor under each light kind, shadow mode and filter.

#include "gles2_test_fixture.h"

#include "drivers/gles2/rasterizer_scene_gles2.h"

using namespace tandu_test;

namespace scene_shadow_test {

// Rectangles, without GL.

TEST(SceneShadowLayout, DirectionalRectangles) {
	struct Case {
		int size, light_count, light;
		DodazoRuzudu::LightDirectionalShadowMode mode;
		int split;
		Rect2i rect;
	} cases[] = {
		{ 4096, 1, 0, DodazoRuzudu::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL, 0, Rect2i(0, 0, 4096, 4096) },
		{ 4096, 1, 0, DodazoRuzudu::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS, 0, Rect2i(0, 0, 2048, 2048) },
		{ 4096, 1, 0, DodazoRuzudu::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS, 1, Rect2i(2048, 0, 2048, 2048) },
		{ 4096, 1, 0, DodazoRuzudu::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS, 2, Rect2i(0, 2048, 2048, 2048) },
		{ 4096, 1, 0, DodazoRuzudu::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS, 3, Rect2i(2048, 2048, 2048, 2048) },
		// Two lights of two splits each share the map in four bands.
		{ 4096, 2, 0, DodazoRuzudu::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS, 0, Rect2i(0, 0, 4096, 1024) },
		{ 4096, 2, 0, DodazoRuzudu::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS, 1, Rect2i(0, 1024, 4096, 1024) },
		{ 4096, 2, 1, DodazoRuzudu::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS, 0, Rect2i(0, 2048, 4096, 1024) },
		{ 4096, 2, 1, DodazoRuzudu::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS, 1, Rect2i(0, 3072, 4096, 1024) },
		{ 4096, 2, 1, DodazoRuzudu::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL, 0, Rect2i(0, 2048, 4096, 2048) },
		// Three or four lights take quarters.
		{ 4096, 3, 1, DodazoRuzudu::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL, 0, Rect2i(2048, 0, 2048, 2048) },
		{ 4096, 4, 2, DodazoRuzudu::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL, 0, Rect2i(0, 2048, 2048, 2048) },
		{ 4096, 4, 3, DodazoRuzudu::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS, 3, Rect2i(3072, 3072, 1024, 1024) },
	};
	for (const Case &c : cases) {
		const Rect2i light_rect = RasterizerSceneGLES2::directional_light_rect(c.size, c.light_count, c.light);
		const Rect2i rect = RasterizerSceneGLES2::directional_split_rect(light_rect, c.mode, c.split);
		EXPECT_EQ(rect.position, c.rect.position) << c.light_count << " lights, light " << c.light << ", split " << c.split;
		EXPECT_EQ(rect.size, c.rect.size) << c.light_count << " lights, light " << c.light << ", split " << c.split;
	}
}

TEST(SceneShadowLayout, AtlasSlotsAndParaboloidHalves) {
	// Slot 3 of a 2 x 2 quadrant 1 in a 4096 atlas.
	Rect2i slot = RasterizerSceneGLES2::atlas_slot_rect(4096, 1, 2, 3);
	EXPECT_EQ(slot.position, Vector2i(3072, 1024));
	EXPECT_EQ(slot.size, Vector2i(1024, 1024));
	// Slot 3 of quadrant 2.
	slot = RasterizerSceneGLES2::atlas_slot_rect(4096, 2, 2, 3);
	EXPECT_EQ(slot.position, Vector2i(1024, 3072));

	struct Case {
		DodazoRuzudu::LightOmniShadowDetail detail;
		int half;
		Rect2i rect;
	} cases[] = {
		{ DodazoRuzudu::LIGHT_OMNI_SHADOW_DETAIL_VERTICAL, 0, Rect2i(0, 0, 512, 1024) },
		{ DodazoRuzudu::LIGHT_OMNI_SHADOW_DETAIL_VERTICAL, 1, Rect2i(512, 0, 512, 1024) },
		{ DodazoRuzudu::LIGHT_OMNI_SHADOW_DETAIL_HORIZONTAL, 0, Rect2i(0, 0, 1024, 512) },
		{ DodazoRuzudu::LIGHT_OMNI_SHADOW_DETAIL_HORIZONTAL, 1, Rect2i(0, 512, 1024, 512) },
	};
	for (const Case &c : cases) {
		const Rect2i rect = RasterizerSceneGLES2::paraboloid_half_rect(Rect2i(0, 0, 1024, 1024), c.detail, c.half);
		EXPECT_EQ(rect.position, c.rect.position) << c.detail << " " << c.half;
		EXPECT_EQ(rect.size, c.rect.size) << c.detail << " " << c.half;
	}
}

// Drawing.

struct ShadowTestInstance : RasterizerScene::InstanceBase {
	void base_removed() override {}
	void base_changed(bool, bool) override {}
};

// A unit cube of 36 vertices with a normal per face, wound clockwise seen
// from outside.
RID make_shadow_test_cube(RasterizerStorageGLES2 *p_storage) {
	std::vector<float> data;
	const Vector3 normals[6] = { Vector3(1, 0, 0), Vector3(-1, 0, 0), Vector3(0, 1, 0), Vector3(0, -1, 0), Vector3(0, 0, 1), Vector3(0, 0, -1) };
	for (const Vector3 &n : normals) {
		Vector3 u = n.x != 0 ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
		Vector3 v = n.cross(u);
		const Vector3 corners[4] = { n - u - v, n + u - v, n + u + v, n - u + v };
		const int order[6] = { 0, 2, 1, 0, 3, 2 };
		for (int i : order) {
			const Vector3 &p = corners[i];
			data.insert(data.end(), { p.x * 0.5f, p.y * 0.5f, p.z * 0.5f, n.x, n.y, n.z });
		}
	}
	PoolVector<uint8_t> array;
	EXPECT_EQ(array.resize(data.size() * sizeof(float)), OK);
	memcpy(array.write().ptr(), data.data(), data.size() * sizeof(float));
	RID mesh = p_storage->mesh_create();
	p_storage->mesh_add_surface(mesh, DodazoRuzudu::ARRAY_FORMAT_VERTEX | DodazoRuzudu::ARRAY_FORMAT_NORMAL, DodazoRuzudu::PRIMITIVE_TRIANGLES, array, 36, PoolVector<uint8_t>(), 0, AABB(Vector3(-0.5, -0.5, -0.5), Vector3(1, 1, 1)), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
	return mesh;
}

// The test cube over a wide floor slab, seen from above and in front, lit by
// one light over a dim ambient light.
class SceneShadowTest : public GLES2Test {
protected:
	RasterizerSceneGLES2 *scene = nullptr;
	RID mesh;
	RID env;
	RID target;
	ShadowTestInstance floor;
	ShadowTestInstance cube;
	RasterizerScene::InstanceBase *instances[2] = { &floor, &cube };
	RID light;
	RID light_instance;
	RID atlas;

	void SetUp() override {
		GLES2Test::SetUp();
		if (IsSkipped()) {
			return;
		}
		scene = static_cast<RasterizerSceneGLES2 *>(rasterizer->get_scene());
		// A coarse shared map, a texel about a pixel of the view, so that
		// the filters show.
		scene->directional_shadow.size = 256;
		rasterizer->begin_frame(0.016); // Compiles the default materials.
		mesh = make_shadow_test_cube(storage);
		env = scene->environment_create();
		scene->environment_set_background(env, DodazoRuzudu::ENV_BG_COLOR);
		scene->environment_set_bg_color(env, Color(0.2, 0.2, 0.3));
		scene->environment_set_ambient_light(env, Color(0.15, 0.15, 0.15), 1.0, 0.0);
		target = storage->render_target_create();
		storage->render_target_set_size(target, 64, 64);

		floor.base_type = cube.base_type = DodazoRuzudu::INSTANCE_MESH;
		floor.base = cube.base = mesh;
		floor.transform = Transform(Basis().scaled(Vector3(6, 0.2, 6)), Vector3(0, -0.8, 0));
		cube.transform = Transform(Basis(Vector3(0, 1, 0), 0.5), Vector3(0, 0.1, 0));
	}

	void TearDown() override {
		if (scene) {
			rasterizer->set_current_render_target(RID());
			if (light_instance.is_valid()) {
				scene->free(light_instance);
			}
			if (atlas.is_valid()) {
				scene->free(atlas);
			}
			if (light.is_valid()) {
				storage->free(light);
			}
			storage->free(target);
			storage->free(mesh);
		}
		GLES2Test::TearDown();
	}

	// The shadow filter, in place of the project setting each frame reads.
	int filter = 1;
	void set_filter(int p_mode) {
		filter = p_mode;
	}

	void make_light(DodazoRuzudu::LightType p_type, const Transform &p_transform) {
		light = storage->light_create(p_type);
		storage->light_set_shadow(light, true);
		storage->light_set_param(light, DodazoRuzudu::LIGHT_PARAM_RANGE, 8);
		if (p_type == DodazoRuzudu::LIGHT_DIRECTIONAL) {
			// The floor below full white.
			storage->light_set_param(light, DodazoRuzudu::LIGHT_PARAM_ENERGY, 0.6);
		}
		light_instance = scene->light_instance_create(light);
		scene->light_instance_set_transform(light_instance, p_transform);
		if (p_type != DodazoRuzudu::LIGHT_DIRECTIONAL) {
			floor.light_instances.push_back(light_instance);
			cube.light_instances.push_back(light_instance);
			atlas = scene->shadow_atlas_create();
			scene->shadow_atlas_set_size(atlas, 1024);
			scene->shadow_atlas_set_quadrant_subdivision(atlas, 0, 1);
			ASSERT_TRUE(scene->shadow_atlas_update_light(atlas, light_instance, 1.0, 1));
		}
	}

	// The shadow passes the rendering server would make for the light.
	void draw_shadow() {
		const Transform &xform = scene->light_instance_get(light_instance)->transform;
		const RasterizerStorageGLES2::Light *l = storage->light_get(light);
		const float range = l->param[DodazoRuzudu::LIGHT_PARAM_RANGE];
		if (l->type == DodazoRuzudu::LIGHT_DIRECTIONAL) {
			scene->set_directional_shadow_count(1);
			const int splits = l->directional_shadow_mode == DodazoRuzudu::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS ? 4 : l->directional_shadow_mode == DodazoRuzudu::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS ? 2 : 1;
			// Every split sees the shadow from ten units back, each wider than
			// the one before; the view changes split across the shadow.
			const float two_splits[2] = { 4.3, 100 };
			const float four_splits[4] = { 3.9, 4.4, 5.0, 100 };
			const float *split_at = splits == 2 ? two_splits : four_splits;
			Transform view = xform;
			view.origin = xform.basis.get_axis(2) * 10;
			for (int i = 0; i < splits; i++) {
				CameraMatrix projection;
				projection.set_orthogonal(-3 - i, 3 + i, -3 - i, 3 + i, 0.1, 20);
				scene->light_instance_set_shadow_transform(light_instance, projection, view, 20, splits == 1 ? 100 : split_at[i], i, 1.0);
				scene->render_shadow(light_instance, RID(), i, instances, 2);
			}
		} else if (l->type == DodazoRuzudu::LIGHT_SPOT) {
			CameraMatrix projection;
			projection.set_perspective(l->param[DodazoRuzudu::LIGHT_PARAM_SPOT_ANGLE] * 2, 1, 0.01, range);
			scene->light_instance_set_shadow_transform(light_instance, projection, xform, range, 0, 0, 1.0);
			scene->render_shadow(light_instance, atlas, 0, instances, 2);
		} else if (l->omni_shadow_mode == DodazoRuzudu::LIGHT_OMNI_SHADOW_CUBE) {
			static const Vector3 normals[6] = { Vector3(-1, 0, 0), Vector3(1, 0, 0), Vector3(0, -1, 0), Vector3(0, 1, 0), Vector3(0, 0, -1), Vector3(0, 0, 1) };
			static const Vector3 ups[6] = { Vector3(0, -1, 0), Vector3(0, -1, 0), Vector3(0, 0, -1), Vector3(0, 0, 1), Vector3(0, -1, 0), Vector3(0, -1, 0) };
			CameraMatrix projection;
			projection.set_perspective(90, 1, 0.01, range);
			for (int face = 0; face < 6; face++) {
				scene->light_instance_set_shadow_transform(light_instance, projection, xform * Transform().looking_at(normals[face], ups[face]), range, 0, face, 1.0);
				scene->render_shadow(light_instance, atlas, face, instances, 2);
			}
			scene->light_instance_set_shadow_transform(light_instance, CameraMatrix(), xform, range, 0, 0, 1.0);
		} else {
			for (int pass = 0; pass < 2; pass++) {
				scene->light_instance_set_shadow_transform(light_instance, CameraMatrix(), xform, range, 0, pass, 1.0);
				scene->render_shadow(light_instance, atlas, pass, instances, 2);
			}
		}
	}

	// The view with its shadow passes, or without them (the light's shadow
	// off) when p_shadow is false; p_passes false leaves the passes out.
	Pixels draw(bool p_shadow, bool p_passes = true) {
		storage->light_set_shadow(light, p_shadow);
		rasterizer->begin_frame(0.016);
		scene->shadow_filter_mode = filter;
		rasterizer->set_current_render_target(target);
		if (p_shadow && p_passes) {
			draw_shadow();
		}
		CameraMatrix projection;
		projection.set_perspective(60, 1, 0.1, 100);
		const Transform camera = Transform(Basis(), Vector3(0, 2.4, 3.4)).looking_at(Vector3(0, -0.5, 0), Vector3(0, 1, 0));
		scene->render_scene(camera, projection, false, instances, 2, &light_instance, 1, nullptr, 0, env, atlas, RID(), RID(), 0);
		glBindFramebuffer(GL_FRAMEBUFFER, storage->render_target_get(target)->fbo.get());
		Pixels pixels = GLTestContext::read_pixels(0, 0, 64, 64);
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		return pixels;
	}

	// The shadow darkens some pixels by a clear step and brightens none.
	void expect_shadow(const Pixels &p_shadowed, const Pixels &p_lit, int p_min_pixels) {
		int darker = 0;
		int brighter = 0;
		for (int y = 0; y < 64; y++) {
			for (int x = 0; x < 64; x++) {
				const int a = p_shadowed.at(x, y)[1];
				const int b = p_lit.at(x, y)[1];
				darker += a + 20 < b;
				brighter += a > b + 2;
			}
		}
		EXPECT_GE(darker, p_min_pixels);
		EXPECT_EQ(brighter, 0);
	}
};

TEST_F(SceneShadowTest, DirectionalLightWithEachFilter) {
	// Down, towards the camera and its left.
	make_light(DodazoRuzudu::LIGHT_DIRECTIONAL, Transform(Basis(Vector3(0, 1, 0), 2.2) * Basis(Vector3(1, 0, 0), -1.1), Vector3()));
	const Pixels lit = draw(false);
	const char *goldens[3] = { "shadow_directional_hard", "shadow_directional_pcf5", "shadow_directional_pcf13" };
	Pixels previous;
	for (int filter = 0; filter < 3; filter++) {
		set_filter(filter);
		const Pixels shadowed = draw(true);
		EXPECT_TRUE(matches_golden("scene", goldens[filter], shadowed)) << filter;
		expect_shadow(shadowed, lit, 60);
		if (filter > 0) {
			// Each filter softens the edge its own way.
			int changed = 0;
			for (int y = 0; y < 64; y++) {
				for (int x = 0; x < 64; x++) {
					changed += std::abs(int(shadowed.at(x, y)[1]) - int(previous.at(x, y)[1])) > 4;
				}
			}
			EXPECT_GE(changed, 10) << filter;
		}
		previous = shadowed;
	}
	EXPECT_EQ(scene->light_instance_get(light_instance)->directional_rect, Rect2(0, 0, 256, 256));
}

// The same shadow through two and four splits of the map: the splits change
// at depths inside the view, so each one draws part of the shadow.
TEST_F(SceneShadowTest, DirectionalSplits) {
	make_light(DodazoRuzudu::LIGHT_DIRECTIONAL, Transform(Basis(Vector3(0, 1, 0), 2.2) * Basis(Vector3(1, 0, 0), -1.1), Vector3()));
	set_filter(1);
	const Pixels lit = draw(false);
	struct Case {
		DodazoRuzudu::LightDirectionalShadowMode mode;
		bool blend;
		const char *golden;
	} cases[] = {
		{ DodazoRuzudu::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS, false, "shadow_directional_2_splits" },
		{ DodazoRuzudu::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS, false, "shadow_directional_4_splits" },
		{ DodazoRuzudu::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS, true, "shadow_directional_4_splits_blend" },
	};
	for (const Case &c : cases) {
		storage->light_directional_set_shadow_mode(light, c.mode);
		storage->light_directional_set_blend_splits(light, c.blend);
		const Pixels shadowed = draw(true);
		EXPECT_TRUE(matches_golden("scene", c.golden, shadowed)) << c.golden;
		expect_shadow(shadowed, lit, 60);
	}
}

// Two shadowed suns share the map, one half each: each view pass reads its
// own light's half, so both shadows fall, each away from its sun.
TEST_F(SceneShadowTest, TwoDirectionalLightsShareTheMap) {
	const Transform suns[2] = {
		Transform(Basis(Vector3(0, 1, 0), 2.2) * Basis(Vector3(1, 0, 0), -1.1), Vector3()),
		Transform(Basis(Vector3(0, 1, 0), -2.2) * Basis(Vector3(1, 0, 0), -1.1), Vector3()),
	};
	RID lights[2];
	RID light_instances[2];
	for (int i = 0; i < 2; i++) {
		lights[i] = storage->light_create(DodazoRuzudu::LIGHT_DIRECTIONAL);
		storage->light_set_param(lights[i], DodazoRuzudu::LIGHT_PARAM_ENERGY, 0.35);
		light_instances[i] = scene->light_instance_create(lights[i]);
		scene->light_instance_set_transform(light_instances[i], suns[i]);
	}
	auto frame = [&](bool p_shadow) {
		rasterizer->begin_frame(0.016);
		scene->shadow_filter_mode = 0;
		rasterizer->set_current_render_target(target);
		if (p_shadow) {
			scene->set_directional_shadow_count(2);
			for (int i = 0; i < 2; i++) {
				storage->light_set_shadow(lights[i], true);
				CameraMatrix projection;
				projection.set_orthogonal(-3, 3, -3, 3, 0.1, 20);
				Transform view = suns[i];
				view.origin = suns[i].basis.get_axis(2) * 10;
				scene->light_instance_set_shadow_transform(light_instances[i], projection, view, 20, 100, 0, 1.0);
				scene->render_shadow(light_instances[i], RID(), 0, instances, 2);
			}
		} else {
			storage->light_set_shadow(lights[0], false);
			storage->light_set_shadow(lights[1], false);
		}
		CameraMatrix projection;
		projection.set_perspective(60, 1, 0.1, 100);
		const Transform camera = Transform(Basis(), Vector3(0, 2.4, 3.4)).looking_at(Vector3(0, -0.5, 0), Vector3(0, 1, 0));
		scene->render_scene(camera, projection, false, instances, 2, light_instances, 2, nullptr, 0, env, RID(), RID(), RID(), 0);
		glBindFramebuffer(GL_FRAMEBUFFER, storage->render_target_get(target)->fbo.get());
		Pixels pixels = GLTestContext::read_pixels(0, 0, 64, 64);
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		return pixels;
	};
	const Pixels lit = frame(false);
	const Pixels shadowed = frame(true);
	EXPECT_TRUE(matches_golden("scene", "shadow_two_directional", shadowed));
	expect_shadow(shadowed, lit, 60);
	EXPECT_EQ(scene->light_instance_get(light_instances[0])->directional_rect, Rect2(0, 0, 256, 128));
	EXPECT_EQ(scene->light_instance_get(light_instances[1])->directional_rect, Rect2(0, 128, 256, 128));
	// One shadow falls to the left of the cube, the other to its right.
	int left = 0;
	int right = 0;
	for (int y = 0; y < 64; y++) {
		for (int x = 0; x < 64; x++) {
			const bool darker = shadowed.at(x, y)[1] + 20 < lit.at(x, y)[1];
			left += darker && x < 24;
			right += darker && x > 40;
		}
	}
	EXPECT_GT(left, 10);
	EXPECT_GT(right, 10);

	for (int i = 0; i < 2; i++) {
		scene->free(light_instances[i]);
		storage->free(lights[i]);
	}
}

TEST_F(SceneShadowTest, SpotLight) {
	// Above the cube, a little to its right, pointing down.
	make_light(DodazoRuzudu::LIGHT_SPOT, Transform(Basis(Vector3(1, 0, 0), -Math_PI / 2), Vector3(0.6, 2.2, 0.2)));
	storage->light_set_param(light, DodazoRuzudu::LIGHT_PARAM_SPOT_ANGLE, 60);
	set_filter(1);
	const Pixels lit = draw(false);
	const Pixels shadowed = draw(true);
	EXPECT_TRUE(matches_golden("scene", "shadow_spot", shadowed));
	expect_shadow(shadowed, lit, 40);
}

// An omni light whose two paraboloid halves meet under the cube, stored side
// by side or one above the other, and through the six faces of a cube map
// folded into the same halves: the four shadows agree. Half 1, the light's
// +Z side, falls towards the camera, so both halves are read.
TEST_F(SceneShadowTest, OmniLightInEachMode) {
	make_light(DodazoRuzudu::LIGHT_OMNI, Transform(Basis(), Vector3(0.5, 2.0, 0.1)));
	set_filter(0); // Hard edges compare cleanly.
	const Pixels lit = draw(false);
	struct Case {
		DodazoRuzudu::LightOmniShadowMode mode;
		DodazoRuzudu::LightOmniShadowDetail detail;
		const char *golden;
	} cases[] = {
		{ DodazoRuzudu::LIGHT_OMNI_SHADOW_DUAL_PARABOLOID, DodazoRuzudu::LIGHT_OMNI_SHADOW_DETAIL_VERTICAL, "shadow_omni_paraboloid_vertical" },
		{ DodazoRuzudu::LIGHT_OMNI_SHADOW_DUAL_PARABOLOID, DodazoRuzudu::LIGHT_OMNI_SHADOW_DETAIL_HORIZONTAL, "shadow_omni_paraboloid_horizontal" },
		{ DodazoRuzudu::LIGHT_OMNI_SHADOW_CUBE, DodazoRuzudu::LIGHT_OMNI_SHADOW_DETAIL_VERTICAL, "shadow_omni_cube_vertical" },
		{ DodazoRuzudu::LIGHT_OMNI_SHADOW_CUBE, DodazoRuzudu::LIGHT_OMNI_SHADOW_DETAIL_HORIZONTAL, "shadow_omni_cube_horizontal" },
	};
	ASSERT_TRUE(scene->light_instances_can_render_shadow_cube());
	Pixels first;
	for (const Case &c : cases) {
		storage->light_omni_set_shadow_mode(light, c.mode);
		storage->light_omni_set_shadow_detail(light, c.detail);
		const Pixels shadowed = draw(true);
		EXPECT_TRUE(matches_golden("scene", c.golden, shadowed)) << c.golden;
		expect_shadow(shadowed, lit, 40);
		if (first.width == 0) {
			first = shadowed;
			continue;
		}
		// The same shadow to two pixels: each pixel has its like within two
		// pixels of it in the first mode's picture. (Paraboloid passes draw
		// the cube's edges straight where they curve, and the halves differ
		// in resolution, so edges move a little.)
		int differ = 0;
		for (int y = 0; y < 64; y++) {
			for (int x = 0; x < 64; x++) {
				bool near = false;
				for (int dy = -2; dy <= 2 && !near; dy++) {
					for (int dx = -2; dx <= 2 && !near; dx++) {
						const int nx = CLAMP(x + dx, 0, 63);
						const int ny = CLAMP(y + dy, 0, 63);
						near = std::abs(int(shadowed.at(x, y)[1]) - int(first.at(nx, ny)[1])) <= 24;
					}
				}
				differ += !near;
			}
		}
		EXPECT_EQ(differ, 0) << c.golden;
	}
}

// Without depth textures the depth is packed into RGBA colour: the same
// shadows as the depth textures give.
TEST_F(SceneShadowTest, PackedDepthMatchesDepthTextures) {
	storage->config.rgba_scene_shadows = true;
	scene->state.scene_shader.set_conditional(SceneShaderGLES2::USE_RGBA_SHADOWS, true);
	make_light(DodazoRuzudu::LIGHT_SPOT, Transform(Basis(Vector3(1, 0, 0), -Math_PI / 2), Vector3(0.6, 2.2, 0.2)));
	storage->light_set_param(light, DodazoRuzudu::LIGHT_PARAM_SPOT_ANGLE, 60);
	set_filter(1);
	EXPECT_TRUE(matches_golden("scene", "shadow_spot", draw(true)));

	// The directional map is made packed too.
	scene->free(light_instance);
	storage->free(light);
	floor.light_instances.clear();
	cube.light_instances.clear();
	light_instance = RID();
	scene->free(atlas);
	atlas = RID();
	make_light(DodazoRuzudu::LIGHT_DIRECTIONAL, Transform(Basis(Vector3(0, 1, 0), 2.2) * Basis(Vector3(1, 0, 0), -1.1), Vector3()));
	EXPECT_TRUE(matches_golden("scene", "shadow_directional_pcf5", draw(true)));
	EXPECT_NE(scene->directional_shadow.color.get(), 0u);
}

// Every shadow variant the renderer sets compiles under the strict GLSL ES
// 1.00 compiler, with shadows as depth textures and packed into RGBA.
TEST_F(SceneShadowTest, ShadowVariantsCompile) {
	typedef SceneShaderGLES2 S;
	struct Case {
		std::vector<S::Conditionals> on;
	} cases[] = {
		{ { S::RENDER_DEPTH } },
		{ { S::RENDER_DEPTH, S::RENDER_DEPTH_DUAL_PARABOLOID } },
		{ { S::RENDER_DEPTH, S::USE_SKELETON } },
		{ { S::USE_LIGHTING, S::USE_SHADOW, S::LIGHT_MODE_OMNI } },
		{ { S::USE_LIGHTING, S::USE_SHADOW, S::LIGHT_MODE_SPOT, S::SHADOW_MODE_PCF_5 } },
		{ { S::USE_LIGHTING, S::USE_SHADOW, S::LIGHT_MODE_OMNI, S::SHADOW_MODE_PCF_13, S::BASE_PASS } },
		{ { S::USE_LIGHTING, S::USE_SHADOW, S::LIGHT_MODE_DIRECTIONAL } },
		{ { S::USE_LIGHTING, S::USE_SHADOW, S::LIGHT_MODE_DIRECTIONAL, S::LIGHT_USE_PSSM2, S::SHADOW_MODE_PCF_5 } },
		{ { S::USE_LIGHTING, S::USE_SHADOW, S::LIGHT_MODE_DIRECTIONAL, S::LIGHT_USE_PSSM2, S::LIGHT_USE_PSSM_BLEND } },
		{ { S::USE_LIGHTING, S::USE_SHADOW, S::LIGHT_MODE_DIRECTIONAL, S::LIGHT_USE_PSSM4, S::SHADOW_MODE_PCF_13 } },
		{ { S::USE_LIGHTING, S::USE_SHADOW, S::LIGHT_MODE_DIRECTIONAL, S::LIGHT_USE_PSSM4, S::LIGHT_USE_PSSM_BLEND, S::FOG_DEPTH_ENABLED } },
		// The map of a light that casts no shadow is not read.
		{ { S::USE_SHADOW, S::LIGHT_MODE_SPOT } },
	};
	S &shader = scene->state.scene_shader;
	scene->make_default_materials();
	for (int rgba = 0; rgba < 2; rgba++) {
		for (const Case &c : cases) {
			shader.set_conditional(S::USE_RGBA_SHADOWS, rgba);
			for (S::Conditionals on : c.on) {
				shader.set_conditional(on, true);
			}
			shader.set_custom_shader(storage->material_get(scene->default_material)->shader->custom_code_id);
			shader.bind();
			EXPECT_TRUE(shader.is_version_bound()) << "case " << (&c - cases) << (rgba ? ", RGBA" : "");
			for (S::Conditionals on : c.on) {
				shader.set_conditional(on, false);
			}
		}
	}
	shader.set_conditional(S::USE_RGBA_SHADOWS, storage->config.rgba_scene_shadows);

	CubeToDpShaderGLES2 &fold = scene->state.cube_to_dp_shader;
	fold.bind();
	EXPECT_TRUE(fold.is_version_bound());
}

// An atlas asked for past the GL's largest texture is that texture's size,
// a power of two, with a report; smaller sizes round up to a power of two.
TEST_F(SceneShadowTest, AtlasSizesRoundUpAndStopAtTheLargestTexture) {
	const int largest = int(previous_power_of_2(uint32_t(storage->config.max_texture_size)));
	ASSERT_GT(largest, 0);
	RID sized = scene->shadow_atlas_create();
	struct Case {
		int asked;
		int size;
		bool reported;
	};
	const Case cases[] = {
		{ 1000, 1024, false },
		{ 2147483647, largest, true },
		{ largest + 1, largest, true },
		{ 0, 0, false },
		{ largest, largest, false },
	};
	for (const Case &c : cases) {
		ReportCapture capture;
		scene->shadow_atlas_set_size(sized, c.asked);
		EXPECT_EQ(scene->shadow_atlas_get(sized)->size, c.size) << c.asked;
		EXPECT_EQ(capture.messages(), c.reported ? std::vector<std::string>{ "Condition ' size > largest ' is true." } : std::vector<std::string>()) << c.asked;
	}
	scene->free(sized);
}

// A light that holds no slot of the atlas reports and draws nothing.
TEST_F(SceneShadowTest, PassWithoutSlot) {
	make_light(DodazoRuzudu::LIGHT_SPOT, Transform(Basis(Vector3(1, 0, 0), -Math_PI / 2), Vector3(0, 2, 0)));
	RID other = scene->shadow_atlas_create();
	EXPECT_REPORTS(scene->render_shadow(light_instance, other, 0, instances, 2), "Condition ' !shadow_atlas->shadow_owners.has(p_light) ' is true.");
	EXPECT_REPORTS(scene->render_shadow(light_instance, RID(), 0, instances, 2), "Condition ' !shadow_atlas ' is true.");
	EXPECT_REPORTS(scene->render_shadow(RID(), atlas, 0, instances, 2), "Condition ' !light_instance ' is true.");

	// Drawn over an atlas without its slot, the light casts no shadow; the
	// atlas's texels (cleared to depth 0) are not read as one.
	const Pixels lit = draw(false);
	scene->shadow_atlas_set_size(other, 1024);
	scene->shadow_atlas_set_quadrant_subdivision(other, 0, 1);
	std::swap(atlas, other);
	const Pixels without_slot = draw(true, false);
	std::swap(atlas, other);
	EXPECT_TRUE(without_slot.rgba == lit.rgba);
	scene->free(other);
}

} // namespace scene_shadow_test
