#include "gles2_test_fixture.h"

#include "core/project_settings.h"
#include "drivers/gles2/rasterizer_scene_gles2.h"
#include "support/test_os.h"
#include "support/wait_deadline.h"

#include <atomic>
#include <cmath>
#include <thread>

using namespace tandu_test;

namespace {

typedef RasterizerSceneGLES2::RenderList RenderList;

// Keys and orders, without GL.

TEST(RasterizerSceneGLES2Layout, SortKeyFields) {
	struct Case {
		std::function<void(RenderList::Element &)> set;
		uint64_t key;
	} cases[] = {
		{ [](RenderList::Element &e) { e.set_geometry_index(16384 + 5); }, 5 },
		{ [](RenderList::Element &e) { e.set_material_index(1024 + 3); }, uint64_t(3) << 26 },
		{ [](RenderList::Element &e) { e.set_light_index(255); }, uint64_t(255) << 36 },
		{ [](RenderList::Element &e) { e.set_light_type(true, true); }, (uint64_t(1) << 61) | (uint64_t(1) << 44) },
		{ [](RenderList::Element &e) { e.set_refprobe_index(0, 7); }, uint64_t(7) << 53 },
		{ [](RenderList::Element &e) { e.set_refprobe_index(1, 7); }, uint64_t(7) << 45 },
		{ [](RenderList::Element &e) { e.set_light_mode(RenderList::LIGHT_MODE_LIGHTMAP_CAPTURE); }, uint64_t(3) << 62 },
	};
	for (const Case &c : cases) {
		RenderList::Element e;
		c.set(e);
		EXPECT_EQ(e.sort_key, c.key);
	}
	RenderList::Element e;
	e.set_depth_key(-1, 3);
	EXPECT_EQ(e.depth_key, 0xFFFF0003u);
}

struct TestInstance : RasterizerScene::InstanceBase {
	void base_removed() override {}
	void base_changed(bool, bool) override {}
};

TEST(RasterizerSceneGLES2Layout, Orders) {
	// Priority 127 before -1; then depth layer; then the sort key.
	RenderList::Element a, b, c, d;
	a.set_depth_key(-1, 0);
	b.set_depth_key(127, 0);
	c.set_depth_key(0, 2);
	d.set_depth_key(0, 2);
	d.sort_key = 1;
	RenderList::SortByKey by_key;
	EXPECT_TRUE(by_key(&b, &a));
	EXPECT_TRUE(by_key(&c, &b));
	EXPECT_TRUE(by_key(&c, &d));
	EXPECT_FALSE(by_key(&d, &c));

	// Nearest first, a depth that is not a number last.
	TestInstance near_instance, far_instance, nan_instance;
	near_instance.sort_depth = 1;
	far_instance.sort_depth = 5;
	nan_instance.sort_depth = NAN;
	RenderList::Element n, f, x;
	n.instance = &near_instance;
	f.instance = &far_instance;
	x.instance = &nan_instance;
	RenderList::SortByDepth by_depth;
	EXPECT_TRUE(by_depth(&n, &f));
	EXPECT_TRUE(by_depth(&f, &x));
	EXPECT_FALSE(by_depth(&x, &n));
	EXPECT_FALSE(by_depth(&x, &x));
}

// A 65,536-element list sorted by key matches std::sort of the same keys.
TEST(RasterizerSceneGLES2Layout, FullListSortsLikeStdSort) {
	RenderList list;
	ASSERT_TRUE(list.allocate());
	uint64_t seed = 7;
	std::vector<std::pair<uint32_t, uint64_t>> keys;
	while (RenderList::Element *e = list.add_element()) {
		seed = seed * 6364136223846793005ull + 1442695040888963407ull;
		e->depth_key = uint32_t(seed >> 60);
		e->sort_key = seed >> 3;
		keys.emplace_back(e->depth_key, e->sort_key);
	}
	EXPECT_EQ(list.element_count, RasterizerSceneGLES2::MAX_ELEMENTS);
	EXPECT_EQ(list.add_alpha_element(), nullptr) << "full";
	list.sort_by_key(false);
	std::sort(keys.begin(), keys.end());
	for (int i = 0; i < list.element_count; i++) {
		ASSERT_EQ(list.elements[i]->depth_key, keys[i].first) << i;
		ASSERT_EQ(list.elements[i]->sort_key, keys[i].second) << i;
	}
}

// Slots are reused from pass to pass: each one added is a fresh element,
// whatever the pass before left in it; opaque slots fill from the front,
// alpha slots from the back, and the two share the capacity.
TEST(RasterizerSceneGLES2Layout, AddedElementsAreFreshInEitherEnd) {
	RenderList list;
	EXPECT_EQ(list.add_element(), nullptr) << "before allocate";
	ASSERT_TRUE(list.allocate());
	ASSERT_TRUE(list.allocate()) << "a second allocate keeps the arrays";
	bool drawn = true;
	for (int pass = 0; pass < 2; pass++) {
		list.clear();
		RenderList::Element *items[] = { list.add_element(), list.add_alpha_element(), list.add_element() };
		EXPECT_EQ(items[0], &list.base_elements[0]);
		EXPECT_EQ(items[1], &list.base_elements[list.max_elements - 1]);
		EXPECT_EQ(items[2], &list.base_elements[1]);
		EXPECT_EQ(list.elements[1], items[2]);
		EXPECT_EQ(list.elements[list.max_elements - 1], items[1]);
		for (RenderList::Element *e : items) {
			ASSERT_NE(e, nullptr);
			EXPECT_EQ(e->instance, nullptr) << pass;
			EXPECT_EQ(e->material, nullptr) << pass;
			EXPECT_EQ(e->base_drawn_ptr, nullptr) << pass;
			EXPECT_FALSE(e->base_drawn) << pass;
			EXPECT_EQ(e->sort_key, 0u) << pass;
			EXPECT_EQ(e->depth_key, 0u) << pass;
			// What a pass leaves behind.
			e->sort_key = ~uint64_t(0);
			e->depth_key = 9;
			e->base_drawn = true;
			e->base_drawn_ptr = &drawn;
		}
	}
	list.clear();
	list.max_elements = 3;
	EXPECT_NE(list.add_element(), nullptr);
	EXPECT_NE(list.add_alpha_element(), nullptr);
	EXPECT_NE(list.add_alpha_element(), nullptr);
	EXPECT_EQ(list.add_element(), nullptr) << "full";
	EXPECT_EQ(list.add_alpha_element(), nullptr) << "full";
	list.max_elements = RasterizerSceneGLES2::MAX_ELEMENTS;
}

using RasterizerSceneGles2SceneTest = GLES2Test;

RasterizerSceneGLES2 *scene_of(RasterizerGLES2 *p_rasterizer) {
	return static_cast<RasterizerSceneGLES2 *>(p_rasterizer->get_scene());
}

// A frame takes the shadow filter from the settings, reading them again
// only after one changed: the frame may run on the render thread while the
// main thread reads and stores settings (a race checker's build watches the
// two at once here).
TEST_F(RasterizerSceneGles2SceneTest, FramesFollowTheShadowFilterSettingFromAnotherThread) {
	// This area's tests run without the settings a game has.
	struct SettingsScope {
		ProjectSettings *own = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
		~SettingsScope() {
			if (own) {
				memdelete(own);
			}
		}
	} settings_scope;
	RasterizerSceneGLES2 *scene = scene_of(rasterizer);
	ProjectSettings *settings = ProjectSettings::get_singleton();
	ASSERT_NE(settings, nullptr);
	const char *name = "rendering/quality/shadows/filter_mode";
	const Variant before = settings->has_setting(name) ? settings->get(name) : Variant();

	settings->set(name, 2);
	scene->iteration();
	EXPECT_EQ(scene->shadow_filter_mode, 2);
	scene->shadow_filter_mode = -1;
	scene->iteration();
	EXPECT_EQ(scene->shadow_filter_mode, -1) << "read again with no setting changed";
	settings->set(name, "PCF13");
	scene->iteration();
	EXPECT_EQ(scene->shadow_filter_mode, 1) << "a text where a number belongs gives the default";

	std::atomic<bool> done{ false };
	std::thread frames([&]() {
		while (!done.load()) {
			scene->iteration();
		}
	});
	for (int i = 0; i < 2000; i++) {
		settings->set(name, i % 3);
		EXPECT_EQ(int(settings->get(name)), i % 3);
		settings->set("application/config/name", String::num_int64(i));
	}
	done = true;
	WITHIN_DEADLINE(frames.join());
	scene->iteration();
	EXPECT_EQ(scene->shadow_filter_mode, 1999 % 3);

	settings->set(name, before);
}

TEST_F(RasterizerSceneGles2SceneTest, Environments) {
	RasterizerSceneGLES2 *scene = scene_of(rasterizer);
	RID env = scene->environment_create();
	EXPECT_TRUE(scene->is_environment(env));
	EXPECT_EQ(scene->environment_get_background(env), DodazoRuzudu::ENV_BG_CLEAR_COLOR);
	EXPECT_EQ(scene->environment_get_canvas_max_layer(env), 0);

	scene->environment_set_fog_depth(env, true, 1, 2, 3, false, 4);
	scene->environment_set_fog(env, true, Color(1, 0, 0), Color(0, 1, 0), 0.5);
	const RasterizerSceneGLES2::Environment *e = scene->environment_get(env);
	EXPECT_EQ(e->fog_depth_begin, 1);
	EXPECT_FALSE(e->fog_transmit_enabled);
	EXPECT_EQ(e->fog_transmit_curve, 4);
	EXPECT_EQ(e->fog_sun_amount, 0.5);
	scene->environment_set_background(env, DodazoRuzudu::ENV_BG_COLOR);
	scene->environment_set_canvas_max_layer(env, 3);
	EXPECT_EQ(scene->environment_get_background(env), DodazoRuzudu::ENV_BG_COLOR);
	EXPECT_EQ(scene->environment_get_canvas_max_layer(env), 3);

	EXPECT_REPORTS(EXPECT_EQ(scene->environment_get_background(RID()), DodazoRuzudu::ENV_BG_MAX), "Condition ' !env ' is true. returned: DodazoRuzudu::ENV_BG_MAX");
	EXPECT_REPORTS(EXPECT_EQ(scene->environment_get_canvas_max_layer(RID()), -1), "Condition ' !env ' is true. returned: -1");
	EXPECT_REPORTS(scene->environment_set_glow(RID(), true, 0, 0, 0, 0, DodazoRuzudu::GLOW_BLEND_MODE_ADDITIVE, 0, 0, 0, false), "Condition ' !env ' is true.");
	EXPECT_NO_REPORT(EXPECT_FALSE(scene->is_environment(RID())));

	// Environments stay until the renderer goes.
	EXPECT_FALSE(scene->free(env));
	EXPECT_TRUE(scene->is_environment(env));
}

// Values that are no number, given to the server directly, are refused and
// the record keeps what it had: each went into the view's uniforms as it
// was (a NaN in the fog colour zeroed that channel of every fogged pixel).
TEST_F(RasterizerSceneGles2SceneTest, EnvironmentValuesThatAreNoNumberAreRefused) {
	RasterizerSceneGLES2 *scene = scene_of(rasterizer);
	RID env = scene->environment_create();
	const RasterizerSceneGLES2::Environment *e = scene->environment_get(env);
	auto drawn = [&]() {
		const Basis &o = e->sky_orientation;
		return std::vector<float>{ e->sky_custom_fov, o[0][0], o[1][1], o[2][2], o[0][1], e->bg_color.r, e->bg_color.a, e->bg_energy, e->ambient_color.g, e->ambient_energy, e->ambient_sky_contribution, e->fog_color.r, e->fog_sun_color.b, e->fog_sun_amount, e->fog_depth_begin, e->fog_depth_end, e->fog_depth_curve, e->fog_transmit_curve, e->fog_height_min, e->fog_height_max, e->fog_height_curve };
	};
	const float n = NAN, inf = INFINITY;
	const std::function<void()> calls[] = {
		[&] { scene->environment_set_sky_custom_fov(env, n); },
		[&] { scene->environment_set_sky_orientation(env, Basis(Vector3(n, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1))); },
		[&] { scene->environment_set_bg_color(env, Color(0, 0, 0, inf)); },
		[&] { scene->environment_set_bg_energy(env, -inf); },
		[&] { scene->environment_set_ambient_light(env, Color(0, n, 0), 1, 0); },
		[&] { scene->environment_set_ambient_light(env, Color(), n, 0); },
		[&] { scene->environment_set_ambient_light(env, Color(), 1, inf); },
		[&] { scene->environment_set_fog(env, true, Color(n, 0, 1), Color(), 0); },
		[&] { scene->environment_set_fog(env, true, Color(), Color(0, 0, inf), 0); },
		[&] { scene->environment_set_fog(env, true, Color(), Color(), n); },
		[&] { scene->environment_set_fog_depth(env, true, n, 2, 1, true, 1); },
		[&] { scene->environment_set_fog_depth(env, true, 1, inf, 1, true, 1); },
		[&] { scene->environment_set_fog_depth(env, true, 1, 2, n, true, 1); },
		[&] { scene->environment_set_fog_depth(env, true, 1, 2, 1, true, -inf); },
		[&] { scene->environment_set_fog_height(env, true, n, 5, 1); },
		[&] { scene->environment_set_fog_height(env, true, 0, inf, 1); },
		[&] { scene->environment_set_fog_height(env, true, 0, 5, n); },
	};
	// Nothing of a refused call is kept, its enabling flag neither.
	expect_refused_as_not_finite(calls, [&]() {
		std::vector<float> held = drawn();
		held.push_back(float(e->fog_enabled));
		return held;
	});
	// Finite values, however odd, are still stored as given.
	EXPECT_NO_REPORT(scene->environment_set_fog_depth(env, true, 12, 2, -1, false, 0));
	EXPECT_EQ(e->fog_depth_begin, 12);
}

TEST_F(RasterizerSceneGles2SceneTest, LightInstances) {
	RasterizerSceneGLES2 *scene = scene_of(rasterizer);
	EXPECT_REPORTS(EXPECT_EQ(scene->light_instance_create(RID()), RID()), "Condition ' !light_instance->light_ptr ' is true. returned: RID()");

	RID spot = storage->light_create(DodazoRuzudu::LIGHT_SPOT);
	RID directional = storage->light_create(DodazoRuzudu::LIGHT_DIRECTIONAL);
	RID spot_instance = scene->light_instance_create(spot);
	RID directional_instance = scene->light_instance_create(directional);
	EXPECT_FALSE(scene->is_environment(spot_instance));
	RasterizerSceneGLES2::LightInstance *li = scene->light_instance_get(spot_instance);
	EXPECT_EQ(li->light_index, RasterizerSceneGLES2::LIGHT_INDEX_NONE);
	EXPECT_TRUE(li->shadow_atlases.empty());

	scene->light_instance_set_shadow_transform(spot_instance, CameraMatrix(), Transform(), 9, 1, 3, 2);
	EXPECT_EQ(li->shadow_transform[0].farplane, 9);
	EXPECT_REPORTS(scene->light_instance_set_shadow_transform(directional_instance, CameraMatrix(), Transform(), 9, 1, 4, 2), "Index p_pass=4 out of size (4=4)");
	scene->set_scene_pass(17);
	scene->light_instance_mark_visible(spot_instance);
	EXPECT_EQ(li->last_scene_pass, 17u);
	EXPECT_REPORTS(scene->light_instance_mark_visible(RID()), "Condition ' !light_instance ' is true.");

	EXPECT_TRUE(scene->free(spot_instance));
	EXPECT_TRUE(scene->free(directional_instance));
	storage->free(spot);
	storage->free(directional);
}

// A cube of 36 vertices with a normal per face.
RID make_cube(RasterizerStorageGLES2 *p_storage) {
	std::vector<float> data;
	const Vector3 normals[6] = { Vector3(1, 0, 0), Vector3(-1, 0, 0), Vector3(0, 1, 0), Vector3(0, -1, 0), Vector3(0, 0, 1), Vector3(0, 0, -1) };
	for (const Vector3 &n : normals) {
		// Two axes across the face, wound clockwise seen from outside.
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

RID make_spatial_material(RasterizerStorageGLES2 *p_storage, const char *p_code, RID &r_shader) {
	r_shader = p_storage->shader_create();
	p_storage->shader_set_code(r_shader, p_code);
	RID material = p_storage->material_create();
	p_storage->material_set_shader(material, r_shader);
	p_storage->update_dirty_shaders();
	p_storage->update_dirty_materials();
	return material;
}

// Two directional lights and an omni light give a chain of three elements
// sharing one base flag; an unshaded material gives one element; a
// next-pass chain that loops back adds each pass once.
TEST_F(RasterizerSceneGles2SceneTest, RenderListCollection) {
	RasterizerSceneGLES2 *scene = scene_of(rasterizer);
	rasterizer->begin_frame(0.016);
	// Each default material waits for the first render list that needs it
	// and is made compiled: a project without 3D never builds their programs.
	scene->_fill_render_list(nullptr, 0, true, true);
	const RID *const defaults[4] = { &scene->default_material, &scene->default_material_twosided, &scene->default_worldcoord_material, &scene->default_worldcoord_material_twosided };
	for (const RID *material : defaults) {
		EXPECT_FALSE(material->is_valid()) << "an empty list needs none";
	}
	for (int i = 0; i < 4; i++) {
		RasterizerStorageGLES2::Material *record = scene->default_material_get(i >= 2, i % 2);
		ASSERT_NE(record, nullptr);
		EXPECT_EQ(record, storage->material_get(*defaults[i]));
		ASSERT_NE(record->shader, nullptr);
		EXPECT_TRUE(record->shader->valid) << "ready to draw in the frame that made it";
		EXPECT_FALSE(record->dirty_list.in_list());
		EXPECT_EQ(record->shader->spatial.cull_mode, i % 2 ? int(RasterizerStorageGLES2::Shader::Spatial::CULL_MODE_DISABLED) : int(RasterizerStorageGLES2::Shader::Spatial::CULL_MODE_BACK));
		EXPECT_EQ(record->shader->spatial.uses_world_coordinates, i >= 2);
		for (int j = i + 1; j < 4; j++) {
			EXPECT_FALSE(defaults[j]->is_valid()) << "each is made on its own";
		}
	}
	EXPECT_EQ(scene->default_material_get(false, false), storage->material_get(scene->default_material)) << "made once";
	RID mesh = make_cube(storage);
	RID shaded_shader, unshaded_shader;
	RID shaded = make_spatial_material(storage, "shader_type spatial;", shaded_shader);
	RID unshaded = make_spatial_material(storage, "shader_type spatial; render_mode unshaded;", unshaded_shader);

	RID lights[3] = { storage->light_create(DodazoRuzudu::LIGHT_DIRECTIONAL), storage->light_create(DodazoRuzudu::LIGHT_DIRECTIONAL), storage->light_create(DodazoRuzudu::LIGHT_OMNI) };
	RID instances[3];
	for (int i = 0; i < 3; i++) {
		instances[i] = scene->light_instance_create(lights[i]);
	}
	// The server lists omni and spot lights first, directional last.
	RasterizerSceneGLES2::LightInstance *omni = scene->light_instance_get(instances[2]);
	omni->light_index = 2;
	scene->render_directional_lights = 2;
	scene->render_light_instance_count = 3;

	TestInstance instance;
	instance.base_type = DodazoRuzudu::INSTANCE_MESH;
	instance.base = mesh;
	instance.material_override = shaded;
	instance.light_instances.push_back(instances[2]);
	RasterizerScene::InstanceBase *list[1] = { &instance };

	scene->render_list.clear();
	scene->_fill_render_list(list, 1, false, false);
	ASSERT_EQ(scene->render_list.element_count, 3);
	RenderList::Element **e = scene->render_list.elements;
	EXPECT_EQ(e[0]->base_drawn_ptr, e[1]->base_drawn_ptr);
	EXPECT_EQ(e[0]->base_drawn_ptr, e[2]->base_drawn_ptr);
	EXPECT_EQ(e[0]->get_light_index(), 0u);
	EXPECT_EQ(e[1]->get_light_index(), 1u);
	EXPECT_EQ(e[2]->get_light_index(), 2u);
	EXPECT_EQ(e[2]->sort_key >> 61, 1u) << "omni: type high bit, normal mode";

	instance.material_override = unshaded;
	scene->render_list.clear();
	scene->_fill_render_list(list, 1, false, false);
	ASSERT_EQ(scene->render_list.element_count, 1);
	EXPECT_EQ(e[0]->get_light_mode(), RenderList::LIGHT_MODE_UNSHADED);
	EXPECT_EQ(e[0]->get_light_index(), 255u);

	// A next pass adds its own element; the storage refuses a loop back.
	storage->material_set_next_pass(shaded, unshaded);
	EXPECT_REPORTS(storage->material_set_next_pass(unshaded, shaded), "Condition ' pass == p_material ' is true.");
	instance.material_override = shaded;
	instance.light_instances.clear();
	scene->render_directional_lights = 0;
	scene->render_list.clear();
	scene->_fill_render_list(list, 1, false, false);
	EXPECT_EQ(scene->render_list.element_count, 2);
	storage->material_set_next_pass(unshaded, RID());
	storage->material_set_next_pass(shaded, RID());

	// The depth pass replaces a plain material with the default one.
	scene->render_list.clear();
	scene->_fill_render_list(list, 1, true, true);
	ASSERT_EQ(scene->render_list.element_count, 1);
	EXPECT_EQ(e[0]->material, storage->material_get(scene->default_material));

	for (int i = 0; i < 3; i++) {
		scene->free(instances[i]);
		storage->free(lights[i]);
	}
	storage->free(shaded);
	storage->free(unshaded);
	storage->free(shaded_shader);
	storage->free(unshaded_shader);
	storage->free(mesh);
}

// The test cube, seen from above and aside, against an environment's
// background colour, its faces coloured by their normals.
TEST_F(RasterizerSceneGles2SceneTest, CubeOverBackgroundColour) {
	RasterizerSceneGLES2 *scene = scene_of(rasterizer);
	RID target = storage->render_target_create();
	storage->render_target_set_size(target, 64, 64);
	RID mesh = make_cube(storage);
	RID shader;
	RID material = make_spatial_material(storage, "shader_type spatial; render_mode unshaded; void fragment() { ALBEDO = abs(NORMAL); }", shader);
	RID env = scene->environment_create();
	scene->environment_set_background(env, DodazoRuzudu::ENV_BG_COLOR);
	scene->environment_set_bg_color(env, Color(0.2, 0.2, 0.3));

	TestInstance instance;
	instance.base_type = DodazoRuzudu::INSTANCE_MESH;
	instance.base = mesh;
	instance.material_override = material;
	instance.transform.basis = Basis(Vector3(0, 1, 0), 0.6) * Basis(Vector3(1, 0, 0), 0.4);
	RasterizerScene::InstanceBase *list[1] = { &instance };

	CameraMatrix projection;
	projection.set_perspective(60, 1, 0.1, 100);
	Transform camera;
	camera.origin = Vector3(0, 0, 2.5);

	rasterizer->begin_frame(0.016);
	rasterizer->set_current_render_target(target);
	// The render list and the target's depth buffer are made by the first
	// 3D pass, not at start-up.
	EXPECT_EQ(scene->render_list.base_elements, nullptr);
	RasterizerStorageGLES2::RenderTarget *made = storage->render_target_get(target);
	EXPECT_FALSE(made->depth_texture || made->depth_buffer);
	scene->render_scene(camera, projection, false, list, 1, nullptr, 0, nullptr, 0, env, RID(), RID(), RID(), 0);
	EXPECT_NE(scene->render_list.base_elements, nullptr);
	EXPECT_TRUE(made->depth_texture || made->depth_buffer);
	glBindFramebuffer(GL_FRAMEBUFFER, storage->render_target_get(target)->fbo.get());
	Pixels pixels = GLTestContext::read_pixels(0, 0, 64, 64);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	EXPECT_TRUE(matches_golden("scene", "cube_bg_color", pixels));
	const uint8_t *corner = pixels.at(1, 1);
	EXPECT_NEAR(corner[0], 51, 2);
	EXPECT_NEAR(corner[2], 77, 2);
	const uint8_t *centre = pixels.at(32, 32);
	EXPECT_GT(centre[0] + centre[1] + centre[2], 200) << "the cube covers the centre";

	rasterizer->set_current_render_target(RID());
	storage->free(material);
	storage->free(shader);
	storage->free(mesh);
	storage->free(target);
}

// The test cube with the default material under a directional light from
// above and a red omni light at its right, over ambient light.
TEST_F(RasterizerSceneGles2SceneTest, CubeUnderDirectionalAndOmniLights) {
	RasterizerSceneGLES2 *scene = scene_of(rasterizer);
	RID target = storage->render_target_create();
	storage->render_target_set_size(target, 64, 64);
	RID mesh = make_cube(storage);
	RID env = scene->environment_create();
	scene->environment_set_background(env, DodazoRuzudu::ENV_BG_COLOR);
	scene->environment_set_ambient_light(env, Color(0.1, 0.1, 0.2), 1.0, 0.0);

	RID sun = storage->light_create(DodazoRuzudu::LIGHT_DIRECTIONAL);
	RID omni = storage->light_create(DodazoRuzudu::LIGHT_OMNI);
	storage->light_set_color(omni, Color(1, 0, 0));
	storage->light_set_param(omni, DodazoRuzudu::LIGHT_PARAM_RANGE, 3);
	RID sun_instance = scene->light_instance_create(sun);
	RID omni_instance = scene->light_instance_create(omni);
	// Pointing down, a little towards the camera.
	scene->light_instance_set_transform(sun_instance, Transform(Basis(Vector3(1, 0, 0), -1.2), Vector3()));
	scene->light_instance_set_transform(omni_instance, Transform(Basis(), Vector3(1.2, 0, 0.8)));

	TestInstance instance;
	instance.base_type = DodazoRuzudu::INSTANCE_MESH;
	instance.base = mesh;
	instance.transform.basis = Basis(Vector3(0, 1, 0), 0.6) * Basis(Vector3(1, 0, 0), 0.4);
	instance.light_instances.push_back(omni_instance);
	RasterizerScene::InstanceBase *list[1] = { &instance };
	// Omni and spot lights first, directional lights last.
	RID lights[2] = { omni_instance, sun_instance };

	CameraMatrix projection;
	projection.set_perspective(60, 1, 0.1, 100);
	Transform camera;
	camera.origin = Vector3(0, 0, 2.5);

	rasterizer->begin_frame(0.016);
	rasterizer->set_current_render_target(target);
	scene->render_scene(camera, projection, false, list, 1, lights, 2, nullptr, 0, env, RID(), RID(), RID(), 0);
	glBindFramebuffer(GL_FRAMEBUFFER, storage->render_target_get(target)->fbo.get());
	Pixels pixels = GLTestContext::read_pixels(0, 0, 64, 64);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	EXPECT_TRUE(matches_golden("scene", "cube_lit", pixels));
	EXPECT_EQ(scene->render_directional_lights, 1);
	EXPECT_EQ(scene->light_instance_get(sun_instance)->light_index, 0);
	EXPECT_EQ(scene->light_instance_get(omni_instance)->light_index, 1);
	// The top face takes the sun, brighter than the front one.
	const uint8_t *top = pixels.at(32, 20);
	const uint8_t *front = pixels.at(36, 44);
	EXPECT_GT(top[1], front[1]);

	rasterizer->set_current_render_target(RID());
	scene->free(sun_instance);
	scene->free(omni_instance);
	storage->free(sun);
	storage->free(omni);
	storage->free(mesh);
	storage->free(target);
}

// Renders the instances with a camera 2.5 units back into a 64 x 64 target,
// transparent if asked, lit by the light instances given.
Pixels render_view(RasterizerGLES2 *p_rasterizer, RasterizerStorageGLES2 *p_storage, RasterizerScene::InstanceBase **p_list, int p_count, RID p_env, bool p_transparent = false, RID *p_lights = nullptr, int p_light_count = 0) {
	RasterizerSceneGLES2 *scene = scene_of(p_rasterizer);
	RID target = p_storage->render_target_create();
	if (p_transparent) {
		p_storage->render_target_set_flag(target, RasterizerStorage::RENDER_TARGET_TRANSPARENT, true);
	}
	p_storage->render_target_set_size(target, 64, 64);
	CameraMatrix projection;
	projection.set_perspective(60, 1, 0.1, 100);
	Transform camera;
	camera.origin = Vector3(0, 0, 2.5);
	p_rasterizer->begin_frame(0.016);
	p_rasterizer->set_current_render_target(target);
	scene->render_scene(camera, projection, false, p_list, p_count, p_lights, p_light_count, nullptr, 0, p_env, RID(), RID(), RID(), 0);
	glBindFramebuffer(GL_FRAMEBUFFER, p_storage->render_target_get(target)->fbo.get());
	Pixels pixels = GLTestContext::read_pixels(0, 0, 64, 64);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	p_rasterizer->set_current_render_target(RID());
	p_storage->free(target);
	return pixels;
}

// A transparent red cube in front of an opaque white one: the transparent
// pass blends over the opaque result, nearest last.
TEST_F(RasterizerSceneGles2SceneTest, TransparentOverOpaque) {
	RID mesh = make_cube(storage);
	RID opaque_shader, glass_shader;
	RID opaque = make_spatial_material(storage, "shader_type spatial; render_mode unshaded;", opaque_shader);
	RID glass = make_spatial_material(storage, "shader_type spatial; render_mode unshaded; void fragment() { ALBEDO = vec3(1.0, 0.0, 0.0); ALPHA = 0.5; }", glass_shader);

	TestInstance back, front;
	back.base_type = front.base_type = DodazoRuzudu::INSTANCE_MESH;
	back.base = front.base = mesh;
	back.material_override = opaque;
	front.material_override = glass;
	back.transform.origin = Vector3(0.4, 0, -1);
	front.transform.origin = Vector3(0, 0, 0.5);
	front.transform.basis.scale(Vector3(0.8, 0.8, 0.8));
	back.sort_depth = 3.5;
	front.sort_depth = 2;
	RasterizerScene::InstanceBase *list[2] = { &front, &back };
	Pixels pixels = render_view(rasterizer, storage, list, 2, RID());
	EXPECT_TRUE(matches_golden("scene", "transparent", pixels));
	// Over the white cube: half red, half white; over the black clear: half red.
	const uint8_t *over_white = pixels.at(38, 32);
	EXPECT_NEAR(over_white[0], 255, 3);
	EXPECT_NEAR(over_white[1], 128, 3);
	const uint8_t *over_clear = pixels.at(24, 32);
	EXPECT_NEAR(over_clear[0], 128, 3);
	EXPECT_NEAR(over_clear[1], 0, 3);

	storage->free(opaque);
	storage->free(glass);
	storage->free(opaque_shader);
	storage->free(glass_shader);
	storage->free(mesh);
}

// A small transparent view under one directional light, without an
// environment (a sub-viewport of its own world): each opaque object is one
// draw in its base pass with one program version of its material, the
// default material's for the one without; no depth, shadow, sky or second
// light pass.
TEST_F(RasterizerSceneGles2SceneTest, ALitTransparentViewDrawsEachObjectOnceWithOneVersionItsMaterial) {
	RasterizerSceneGLES2 *scene = scene_of(rasterizer);
	RID mesh = make_cube(storage);
	RID shader;
	RID orange = make_spatial_material(storage, "shader_type spatial; void fragment() { ALBEDO = vec3(1.0, 0.75, 0.3); }", shader);
	RID sun = storage->light_create(DodazoRuzudu::LIGHT_DIRECTIONAL);
	RID sun_instance = scene->light_instance_create(sun);
	// From above and in front, so both cubes' front faces are lit.
	scene->light_instance_set_transform(sun_instance, Transform(Basis(Vector3(1, 0, 0), -0.6), Vector3()));

	TestInstance left, right;
	left.base_type = right.base_type = DodazoRuzudu::INSTANCE_MESH;
	left.base = right.base = mesh;
	left.materials.push_back(orange);
	left.transform.origin = Vector3(-0.6, 0, 0);
	right.transform.origin = Vector3(0.6, 0, 0);
	RasterizerScene::InstanceBase *list[2] = { &left, &right };

	SceneShaderGLES2 &programs = scene->state.scene_shader;
	const int versions = programs.get_cached_version_count();
	Pixels pixels = render_view(rasterizer, storage, list, 2, RID(), true, &sun_instance, 1);
	// The frame's counts stay until the next frame begins.
	EXPECT_EQ(storage->info.counts[RasterizerStorageGLES2::INFO_COUNTER_DRAW_CALLS], 2);
	EXPECT_EQ(programs.get_cached_version_count() - versions, 2);
	EXPECT_EQ(GLuint(glGetError()), GLuint(GL_NO_ERROR));

	// Each cube in its colour, lit; the rest stays see-through.
	const uint8_t *orange_cube = pixels.at(18, 32);
	const uint8_t *white_cube = pixels.at(46, 32);
	EXPECT_EQ(orange_cube[3], 255);
	EXPECT_GT(orange_cube[0], orange_cube[2] + 40);
	EXPECT_EQ(white_cube[3], 255);
	EXPECT_NEAR(white_cube[0], white_cube[2], 3);
	EXPECT_GT(white_cube[0], 40);
	EXPECT_EQ(pixels.at(32, 4)[3], 0);

	scene->free(sun_instance);
	storage->free(sun);
	storage->free(orange);
	storage->free(shader);
	storage->free(mesh);
}

// Depth fog thickens with distance: a near cube keeps its colour, a far one
// fades into the fog colour.
TEST_F(RasterizerSceneGles2SceneTest, DepthFog) {
	RasterizerSceneGLES2 *scene = scene_of(rasterizer);
	RID mesh = make_cube(storage);
	RID shader;
	RID material = make_spatial_material(storage, "shader_type spatial; void fragment() { ALBEDO = vec3(0.0); EMISSION = vec3(1.0, 1.0, 0.0); }", shader);
	RID env = scene->environment_create();
	scene->environment_set_background(env, DodazoRuzudu::ENV_BG_COLOR);
	scene->environment_set_bg_color(env, Color(0, 0, 1));
	scene->environment_set_fog(env, true, Color(0, 0, 1, 1), Color(1, 1, 1), 0);
	scene->environment_set_fog_depth(env, true, 2, 12, 1, false, 1);

	TestInstance near_cube, far_cube;
	near_cube.base_type = far_cube.base_type = DodazoRuzudu::INSTANCE_MESH;
	near_cube.base = far_cube.base = mesh;
	near_cube.material_override = far_cube.material_override = material;
	near_cube.transform.origin = Vector3(-0.6, 0, 1);
	far_cube.transform.origin = Vector3(3, 0, -6);
	RasterizerScene::InstanceBase *list[2] = { &near_cube, &far_cube };
	Pixels pixels = render_view(rasterizer, storage, list, 2, env);
	EXPECT_TRUE(matches_golden("scene", "depth_fog", pixels));
	const uint8_t *near_pixel = pixels.at(20, 32);
	EXPECT_GT(near_pixel[0], 200) << "near: the cube's own colour";
	const uint8_t *far_pixel = pixels.at(44, 32);
	EXPECT_LT(far_pixel[0], 150) << "far: fading into the fog";
	EXPECT_GT(far_pixel[2], 60);

	storage->free(material);
	storage->free(shader);
	storage->free(mesh);
}

// A two-triangle quad skinned to two bones: the upper vertices follow bone 1,
// moved right; the lower ones stay with bone 0.
TEST_F(RasterizerSceneGles2SceneTest, Skinning) {
	std::vector<uint8_t> bytes;
	auto put = [&](const void *p_data, size_t p_size) {
		const uint8_t *b = (const uint8_t *)p_data;
		bytes.insert(bytes.end(), b, b + p_size);
	};
	const Vector3 corners[4] = { Vector3(-0.5, -0.5, 0), Vector3(0.5, -0.5, 0), Vector3(0.5, 0.5, 0), Vector3(-0.5, 0.5, 0) };
	const int order[6] = { 0, 2, 1, 0, 3, 2 };
	for (int i : order) {
		const float position[3] = { corners[i].x, corners[i].y, corners[i].z };
		const uint8_t bones[4] = { uint8_t(corners[i].y > 0 ? 1 : 0), 0, 0, 0 };
		const float weights[4] = { 1, 0, 0, 0 };
		put(position, sizeof(position));
		put(bones, sizeof(bones));
		put(weights, sizeof(weights));
	}
	PoolVector<uint8_t> array;
	EXPECT_EQ(array.resize(bytes.size()), OK);
	memcpy(array.write().ptr(), bytes.data(), bytes.size());
	RID mesh = storage->mesh_create();
	storage->mesh_add_surface(mesh, DodazoRuzudu::ARRAY_FORMAT_VERTEX | DodazoRuzudu::ARRAY_FORMAT_BONES | DodazoRuzudu::ARRAY_FORMAT_WEIGHTS, DodazoRuzudu::PRIMITIVE_TRIANGLES, array, 6, PoolVector<uint8_t>(), 0, AABB(Vector3(-0.5, -0.5, 0), Vector3(1, 1, 0)), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
	RID shader;
	RID material = make_spatial_material(storage, "shader_type spatial; render_mode unshaded, cull_disabled;", shader);
	RID skeleton = storage->skeleton_create();
	storage->skeleton_allocate(skeleton, 2, false);
	storage->skeleton_bone_set_transform(skeleton, 0, Transform());
	storage->skeleton_bone_set_transform(skeleton, 1, Transform(Basis(), Vector3(0.5, 0, 0)));

	TestInstance instance;
	instance.base_type = DodazoRuzudu::INSTANCE_MESH;
	instance.base = mesh;
	instance.material_override = material;
	instance.skeleton = skeleton;
	RasterizerScene::InstanceBase *list[1] = { &instance };
	Pixels pixels = render_view(rasterizer, storage, list, 1, RID());
	EXPECT_TRUE(matches_golden("scene", "skinning", pixels));
	// Top right: the moved upper edge reaches past the quad's right side.
	EXPECT_GT(pixels.at(50, 24)[0], 200);
	EXPECT_LT(pixels.at(24, 24)[0], 50) << "the upper left corner moved away";
	EXPECT_GT(pixels.at(24, 40)[0], 200) << "the lower left corner stays";

	storage->free(skeleton);
	storage->free(material);
	storage->free(shader);
	storage->free(mesh);
}

// A spot light on a wall: a lit disc in its cone, dark outside; with an angle
// of 0 no fragment passes the cone test.
TEST_F(RasterizerSceneGles2SceneTest, SpotLightCone) {
	RasterizerSceneGLES2 *scene = scene_of(rasterizer);
	RID mesh = make_cube(storage);
	RID spot = storage->light_create(DodazoRuzudu::LIGHT_SPOT);
	storage->light_set_param(spot, DodazoRuzudu::LIGHT_PARAM_RANGE, 10);
	storage->light_set_param(spot, DodazoRuzudu::LIGHT_PARAM_SPOT_ANGLE, 15);
	RID spot_instance = scene->light_instance_create(spot);
	// Looking down -Z from in front of the wall.
	scene->light_instance_set_transform(spot_instance, Transform(Basis(), Vector3(0, 0, 2)));

	TestInstance wall;
	wall.base_type = DodazoRuzudu::INSTANCE_MESH;
	wall.base = mesh;
	wall.transform.basis.scale(Vector3(4, 4, 0.1));
	wall.light_instances.push_back(spot_instance);
	RasterizerScene::InstanceBase *list[1] = { &wall };
	RID lights[1] = { spot_instance };

	auto render = [&]() {
		RID target = storage->render_target_create();
		storage->render_target_set_size(target, 64, 64);
		CameraMatrix projection;
		projection.set_perspective(60, 1, 0.1, 100);
		Transform camera;
		camera.origin = Vector3(0, 0, 2.5);
		rasterizer->begin_frame(0.016);
		rasterizer->set_current_render_target(target);
		scene->render_scene(camera, projection, false, list, 1, lights, 1, nullptr, 0, RID(), RID(), RID(), RID(), 0);
		glBindFramebuffer(GL_FRAMEBUFFER, storage->render_target_get(target)->fbo.get());
		Pixels pixels = GLTestContext::read_pixels(0, 0, 64, 64);
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		rasterizer->set_current_render_target(RID());
		storage->free(target);
		return pixels;
	};

	Pixels pixels = render();
	EXPECT_TRUE(matches_golden("scene", "spot_light", pixels));
	EXPECT_GT(pixels.at(32, 32)[0], 100) << "inside the cone";
	EXPECT_LT(pixels.at(4, 4)[0], 10) << "outside the cone";

	storage->light_set_param(spot, DodazoRuzudu::LIGHT_PARAM_SPOT_ANGLE, 0);
	pixels = render();
	EXPECT_LT(pixels.at(32, 32)[0], 10) << "an angle of 0 lights nothing";

	scene->free(spot_instance);
	storage->free(spot);
	storage->free(mesh);
}

TEST(RasterizerSceneGLES2Layout, QuadrantSubdivisions) {
	const int wanted[] = { 0, 1, 2, 3, 4, 5, 16, 17, 64, 256, 1024, 16383 };
	const uint32_t sides[] = { 0, 1, 2, 2, 2, 4, 4, 8, 8, 16, 32, 128 };
	for (int i = 0; i < int(sizeof(wanted) / sizeof(wanted[0])); i++) {
		EXPECT_EQ(RasterizerSceneGLES2::quadrant_subdivision(wanted[i]), sides[i]) << wanted[i];
	}
}

// Slots handed out by fit, kept by visible lights, taken from lights unseen
// for long enough, and the directional map's division.
TEST_F(RasterizerSceneGles2SceneTest, ShadowAtlas) {
	RasterizerSceneGLES2 *scene = scene_of(rasterizer);
	typedef RasterizerSceneGLES2::ShadowAtlas ShadowAtlas;
	RID atlas = scene->shadow_atlas_create();
	ShadowAtlas *a = scene->shadow_atlas_get(atlas);
	scene->shadow_atlas_set_size(atlas, 300);
	EXPECT_EQ(a->size, 512);
	EXPECT_EQ(a->fbo.get(), 0u) << "the texture waits for the first shadow drawn";
	GLint framebuffer_before = -1;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer_before);
	scene->_shadow_atlas_allocate(a);
	ASSERT_NE(a->fbo.get(), 0u);
	EXPECT_NE(storage->config.rgba_scene_shadows ? a->color.get() : a->depth_texture.get(), 0u);
	GLint framebuffer_after = -1;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer_after);
	EXPECT_EQ(framebuffer_after, framebuffer_before) << "the caller's framebuffer stays bound";
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
	const GLuint fbo = a->fbo.get();
	scene->_shadow_atlas_allocate(a);
	EXPECT_EQ(a->fbo.get(), fbo) << "made once";
	scene->shadow_atlas_set_size(atlas, 400);
	EXPECT_EQ(a->fbo.get(), fbo) << "the same power of two changes nothing";
	EXPECT_REPORTS(scene->shadow_atlas_set_size(atlas, -1), "Condition ' p_size < 0 ' is true.");

	const int subdivisions[4] = { 1, 4, 16, 64 };
	for (int q = 0; q < 4; q++) {
		scene->shadow_atlas_set_quadrant_subdivision(atlas, q, subdivisions[q]);
	}
	EXPECT_EQ(a->size_order[0], 3);
	EXPECT_EQ(a->size_order[3], 0);
	EXPECT_EQ(a->smallest_subdiv, 1u);

	RID omni = storage->light_create(DodazoRuzudu::LIGHT_OMNI);
	RID first = scene->light_instance_create(omni);
	RID second = scene->light_instance_create(omni);
	scene->set_scene_pass(5);
	scene->light_instance_mark_visible(first);
	scene->light_instance_mark_visible(second);

	// Coverage 1 wants the whole quadrant: quadrant 0's single slot.
	EXPECT_TRUE(scene->shadow_atlas_update_light(atlas, first, 1.0, 1));
	EXPECT_EQ(a->shadow_owners[first], 0u);
	EXPECT_FALSE(scene->shadow_atlas_update_light(atlas, first, 1.0, 1)) << "same version: no redraw";
	EXPECT_TRUE(scene->shadow_atlas_update_light(atlas, first, 1.0, 2)) << "new version: redraw in place";
	EXPECT_EQ(a->shadow_owners[first], 0u);

	// With smaller cells free a second light falls back to them.
	EXPECT_TRUE(scene->shadow_atlas_update_light(atlas, second, 1.0, 1));
	EXPECT_EQ(a->shadow_owners[second] >> ShadowAtlas::QUADRANT_SHIFT, 1u);
	// With quadrant 0 alone, its single slot is held by a light seen this
	// pass.
	for (int q = 1; q < 4; q++) {
		scene->shadow_atlas_set_quadrant_subdivision(atlas, q, 0);
	}
	EXPECT_FALSE(a->shadow_owners.has(second)) << "its quadrant was disabled";
	EXPECT_FALSE(scene->shadow_atlas_update_light(atlas, second, 1.0, 1));
	// Unseen since an earlier pass and taken 400 ms ago: kept; 600 ms: taken.
	scene->set_scene_pass(6);
	scene->light_instance_mark_visible(second);
	{
		// On a clock that stands still the ages are 400 and 600 ms however
		// long the calls take.
		HeldClockScope held;
		const uint64_t now = uint32_t(OS::get_singleton()->get_ticks_msec());
		a->quadrants[0].shadows.write_proxy[0].alloc_tick = now - 400;
		EXPECT_FALSE(scene->shadow_atlas_update_light(atlas, second, 1.0, 1));
		a->quadrants[0].shadows.write_proxy[0].alloc_tick = now - 600;
		EXPECT_TRUE(scene->shadow_atlas_update_light(atlas, second, 1.0, 1));
	}
	EXPECT_FALSE(a->shadow_owners.has(first));
	EXPECT_TRUE(scene->light_instance_get(first)->shadow_atlases.empty());

	// A small light takes a small slot.
	scene->shadow_atlas_set_quadrant_subdivision(atlas, 3, 64);
	EXPECT_TRUE(scene->shadow_atlas_update_light(atlas, first, 0.05, 1));
	EXPECT_EQ(a->shadow_owners[first] >> ShadowAtlas::QUADRANT_SHIFT, 3u);

	// Freeing a light frees its slot; resizing to 0 forgets every light.
	EXPECT_TRUE(scene->free(first));
	EXPECT_EQ(a->shadow_owners.size(), 1);
	scene->shadow_atlas_set_size(atlas, 0);
	EXPECT_EQ(a->fbo.get(), 0u);
	EXPECT_TRUE(a->shadow_owners.empty());
	EXPECT_TRUE(scene->light_instance_get(second)->shadow_atlases.empty());

	// The directional map: two lights share it in halves.
	RID sun = storage->light_create(DodazoRuzudu::LIGHT_DIRECTIONAL);
	RID sun_instance = scene->light_instance_create(sun);
	EXPECT_REPORTS(EXPECT_EQ(scene->get_directional_light_shadow_size(sun_instance), 0), "Condition ' directional_shadow.light_count == 0 ' is true. returned: 0");
	scene->set_directional_shadow_count(2);
	EXPECT_EQ(scene->get_directional_light_shadow_size(sun_instance), scene->directional_shadow.size / 2);
	storage->light_directional_set_shadow_mode(sun, DodazoRuzudu::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS);
	EXPECT_EQ(scene->get_directional_light_shadow_size(sun_instance), scene->directional_shadow.size / 4);

	EXPECT_TRUE(scene->free(atlas));
	scene->free(second);
	scene->free(sun_instance);
	storage->free(omni);
	storage->free(sun);
}

} // namespace
