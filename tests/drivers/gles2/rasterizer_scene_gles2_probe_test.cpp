/*
 * Draws a scene into the faces of a reflection probe, then checks what other objects reflect from
 * it. A probe is a storage resource; an instance made from it in the scene renderer holds the cube
 * map and the face framebuffers. The order is begin_render to size those, render_scene once per
 * face with the instance and face number, then postprocess_step. A later render_scene uses the
 * result for objects that name the instance, provided the frame's own probe list has it too.
 * Results are judged by pixels read back from framebuffers and by the exact text of error reports.
 */
#include "scene_view_fixture.h"

using namespace tandu_test;

namespace scene_probe_test {

using SceneProbeTest = GLES2Test;
using namespace scene_view;

// The probe instance's answers and GL objects through its life: redraw
// questions by update mode, sizing by resolution, post-processing refused
// before any set-up, and a free that takes its handle.
TEST_F(SceneProbeTest, InstanceLifecycle) {
	RasterizerSceneGLES2 *scene = scene_renderer_of(rasterizer);
	RID probe = storage->reflection_probe_create();
	storage->reflection_probe_set_resolution(probe, 16);

	// The expected text quotes the renderer's own condition, variable names and spacing included,
	// so renaming a variable there changes what must be written here.
	EXPECT_REPORTS(EXPECT_EQ(scene->reflection_probe_instance_create(RID()), RID()), "Condition ' !probe ' is true. returned: RID()");
	RID instance = scene->reflection_probe_instance_create(probe);
	// A raw pointer into the instance, good only until scene->free(instance) below.
	RasterizerSceneGLES2::ReflectionProbeInstance *rpi = scene->reflection_probe_instance_get(instance);
	ASSERT_NE(rpi, nullptr);
	EXPECT_EQ(rpi->cubemap.get(), 0u);

	// Asked twice because asking must not use up the answer: nothing has been sized yet, so the
	// second call has to say yes as well.
	EXPECT_TRUE(scene->reflection_probe_instance_needs_redraw(instance)) << "new";
	EXPECT_TRUE(scene->reflection_probe_instance_needs_redraw(instance)) << "never sized";

	// With current_resolution still 0 there is no cube map to filter, so the step refuses instead
	// of working on GL name 0.
	EXPECT_REPORTS(EXPECT_FALSE(scene->reflection_probe_instance_postprocess_step(instance)), "Condition ' rpi->current_resolution == 0 ' is true. returned: false");

	// Every face framebuffer is complete: the depth renderbuffer takes the
	// sized format.
	EXPECT_NO_REPORT(EXPECT_TRUE(scene->reflection_probe_instance_begin_render(instance, RID())));
	// Kept to tell reuse from remaking: a second begin_render at 16 must leave the same GL name in
	// place.
	const GLuint cubemap = rpi->cubemap.get();
	EXPECT_NE(cubemap, 0u);
	EXPECT_EQ(rpi->current_resolution, 16);
	EXPECT_TRUE(scene->reflection_probe_instance_begin_render(instance, RID()));
	EXPECT_EQ(rpi->cubemap.get(), cubemap) << "same resolution: nothing remade";
	// begin_render alone settles the question. The instance now holds 16, the probe asks for 16,
	// and the mode is to update once.
	EXPECT_FALSE(scene->reflection_probe_instance_needs_redraw(instance)) << "once, drawn";
	storage->reflection_probe_set_update_mode(probe, DodazoRuzudu::REFLECTION_PROBE_UPDATE_ALWAYS);
	EXPECT_TRUE(scene->reflection_probe_instance_needs_redraw(instance)) << "always";
	// Back to once, so that the next yes can come only from the changed resolution.
	storage->reflection_probe_set_update_mode(probe, DodazoRuzudu::REFLECTION_PROBE_UPDATE_ONCE);

	storage->reflection_probe_set_resolution(probe, 1);
	EXPECT_TRUE(scene->reflection_probe_instance_needs_redraw(instance)) << "resolution changed";
	EXPECT_TRUE(scene->reflection_probe_instance_begin_render(instance, RID()));
	EXPECT_EQ(rpi->current_resolution, 1);
	// Resolution 1: level 0 alone, no rough levels.
	EXPECT_TRUE(scene->reflection_probe_instance_postprocess_step(instance));

	// Resolutions no cube map can have are refused, and the instance keeps
	// what it had.
	for (int resolution : { 0, -4, 1 << 20 }) {
		// The setter takes the value without a report; begin_render is what refuses it. 0 and -4
		// fail size < 1, and 1 << 20, which is 1048576, fails size > max_size. The instance stays
		// at 1 each time.
		storage->reflection_probe_set_resolution(probe, resolution);
		EXPECT_REPORTS(EXPECT_FALSE(scene->reflection_probe_instance_begin_render(instance, RID())), "Condition ' size < 1 || size > max_size ' is true. returned: false");
		EXPECT_EQ(rpi->current_resolution, 1) << resolution;
	}

	// A null handle still answers yes here without a report, unlike the two calls that follow.
	EXPECT_TRUE(scene->reflection_probe_instance_has_reflection(RID()));
	EXPECT_REPORTS(scene->reflection_probe_instance_set_transform(RID(), Transform()), "Condition ' !rpi ' is true.");
	EXPECT_REPORTS(EXPECT_FALSE(scene->reflection_probe_instance_needs_redraw(RID())), "Condition ' !rpi ' is true. returned: false");

	// The instance goes before the probe it was made from. From here rpi dangles, so the check
	// looks the handle up again instead of reading through it.
	EXPECT_TRUE(scene->free(instance));
	EXPECT_EQ(scene->reflection_probe_instance_get(instance), nullptr);
	storage->free(probe);
}

// A probe at the origin inside a box of six coloured walls renders its six
// faces; a mirror sphere inside the probe's box then reflects the walls
// (per pixel and per vertex), a rough one takes their blurred light as
// ambient, and a sphere outside the box is left to the environment.
TEST_F(SceneProbeTest, ProbeReflectsItsSurroundings) {
	RasterizerSceneGLES2 *scene = scene_renderer_of(rasterizer);
	RID probe = storage->reflection_probe_create();
	storage->reflection_probe_set_resolution(probe, 32);
	storage->reflection_probe_set_extents(probe, Vector3(2, 2, 2));
	RID probe_instance = scene->reflection_probe_instance_create(probe);
	RID env = scene->environment_create();
	scene->environment_set_background(env, DodazoRuzudu::ENV_BG_COLOR);
	scene->environment_set_bg_color(env, Color(0.05, 0.05, 0.05));
	scene->environment_set_ambient_light(env, Color(0.1, 0.1, 0.1), 1.0, 1.0);

	// Walls: big unshaded spheres around the probe, one colour per axis.
	RID sphere = make_sphere(storage);
	// A wall's centre and the GLSL expression for its colour. The six colours all differ, so a
	// swapped or mirrored face shows up as a wrong colour. Entry i lies in the direction of
	// normals[i] below.
	struct Wall {
		Vector3 at;
		const char *colour;
	} walls[6] = {
		{ Vector3(-6, 0, 0), "vec3(0.0, 0.8, 0.0)" },
		{ Vector3(6, 0, 0), "vec3(0.8, 0.0, 0.0)" },
		{ Vector3(0, -6, 0), "vec3(0.8, 0.8, 0.0)" },
		{ Vector3(0, 6, 0), "vec3(0.0, 0.0, 0.8)" },
		{ Vector3(0, 0, -6), "vec3(0.8, 0.0, 0.8)" },
		{ Vector3(0, 0, 6), "vec3(0.0, 0.8, 0.8)" },
	};
	ViewInstance wall_instances[6];
	RID wall_shaders[6], wall_materials[6];
	// Holds pointers into wall_instances, which must therefore stay in place until the faces are
	// drawn.
	RasterizerScene::InstanceBase *wall_list[6];
	for (int i = 0; i < 6; i++) {
		// Unshaded keeps the colour independent of lights and ambient; cull_disabled draws a wall
		// whichever side of its surface the probe sees.
		const String code = String("shader_type spatial; render_mode unshaded, cull_disabled; void fragment() { ALBEDO = ") + walls[i].colour + "; }";
		wall_materials[i] = make_view_material(storage, code.utf8().get_data(), wall_shaders[i]);
		wall_instances[i].base_type = DodazoRuzudu::INSTANCE_MESH;
		wall_instances[i].base = sphere;
		wall_instances[i].material_override = wall_materials[i];
		wall_instances[i].transform = Transform(Basis().scaled(Vector3(9, 9, 9)), walls[i].at);
		wall_list[i] = &wall_instances[i];
	}

	// The index is the face number given to render_scene, with the negative side of each axis
	// first. The two Y faces need an up vector along Z, since one along Y would be parallel to the
	// view direction and leave the view undefined.
	static const Vector3 normals[6] = { Vector3(-1, 0, 0), Vector3(1, 0, 0), Vector3(0, -1, 0), Vector3(0, 1, 0), Vector3(0, 0, -1), Vector3(0, 0, 1) };
	static const Vector3 ups[6] = { Vector3(0, -1, 0), Vector3(0, -1, 0), Vector3(0, 0, -1), Vector3(0, 0, 1), Vector3(0, -1, 0), Vector3(0, -1, 0) };
	ASSERT_TRUE(scene->reflection_probe_instance_needs_redraw(probe_instance));
	// Must come before the faces, as it makes the framebuffers they draw into; the assert stops
	// the test if there are none.
	ASSERT_TRUE(scene->reflection_probe_instance_begin_render(probe_instance, RID()));
	rasterizer->begin_frame(0.016);
	for (int face = 0; face < 6; face++) {
		CameraMatrix projection;
		// Ninety degrees at aspect 1 makes six square views that meet edge to edge and cover every
		// direction. The far plane at 20 lies well beyond the wall centres at 6.
		projection.set_perspective(90, 1, 0.01, 20);
		Transform view;
		view.set_look_at(Vector3(), normals[face], ups[face]);
		// The last two arguments send the picture to one face of the probe. The probe list is
		// empty, so the probe is not read while it is being drawn.
		scene->render_scene(view, projection, false, wall_list, 6, nullptr, 0, nullptr, 0, env, RID(), RID(), probe_instance, face);
	}
	// Follows all six faces because the rough levels are filtered from them.
	EXPECT_TRUE(scene->reflection_probe_instance_postprocess_step(probe_instance));

	RID mirror_shader, rough_shader;
	// Full metal with white albedo and no roughness returns the reflection untinted, so wall
	// colours can be compared directly.
	RID mirror = make_view_material(storage, "shader_type spatial; void fragment() { ALBEDO = vec3(1.0); METALLIC = 1.0; ROUGHNESS = 0.0; }", mirror_shader);
	RID rough = make_view_material(storage, "shader_type spatial; void fragment() { ALBEDO = vec3(1.0); ROUGHNESS = 1.0; }", rough_shader);
	RID vertex_lit_shader;
	RID vertex_lit = make_view_material(storage, "shader_type spatial; render_mode vertex_lighting; void fragment() { ALBEDO = vec3(1.0); METALLIC = 1.0; ROUGHNESS = 0.0; }", vertex_lit_shader);
	ViewInstance inside, rough_inside, outside, vertex_inside;
	inside.base_type = rough_inside.base_type = outside.base_type = vertex_inside.base_type = DodazoRuzudu::INSTANCE_MESH;
	inside.base = rough_inside.base = outside.base = vertex_inside.base = sphere;
	inside.material_override = outside.material_override = mirror;
	rough_inside.material_override = rough;
	vertex_inside.material_override = vertex_lit;
	// Where a centre lands follows from the camera at z = 1.6 with a 70 degree view. Half the view
	// is 1.6 * tan(35), about 1.12, at z = 0, so x = -0.6 falls near 32 - 32 * 0.6 / 1.12, or
	// pixel column 15. Moving a sphere means moving the pixels sampled below.
	inside.transform.origin = Vector3(-0.6, 0.5, 0);
	rough_inside.transform.origin = Vector3(0.6, 0.5, 0);
	// The extents of 2 end the probe's box at z = -2, so a centre at -2.6 is beyond it.
	outside.transform.origin = Vector3(0, -0.6, -2.6);
	vertex_inside.transform.origin = Vector3(-0.6, -0.5, 0);
	inside.reflection_probe_instances.push_back(probe_instance);
	rough_inside.reflection_probe_instances.push_back(probe_instance);
	// The outside sphere names the probe as well, so only the box can keep the reflection off it.
	outside.reflection_probe_instances.push_back(probe_instance);
	vertex_inside.reflection_probe_instances.push_back(probe_instance);
	RasterizerScene::InstanceBase *list[4] = { &inside, &rough_inside, &outside, &vertex_inside };
	// A light without energy: the vertex-lit material is lit per vertex,
	// its probe too.
	RID dark = storage->light_create(DodazoRuzudu::LIGHT_DIRECTIONAL);
	storage->light_set_param(dark, DodazoRuzudu::LIGHT_PARAM_ENERGY, 0);
	RID dark_instance = scene->light_instance_create(dark);
	RID lights[1] = { dark_instance };

	RID target = storage->render_target_create();
	storage->render_target_set_size(target, 64, 64);
	CameraMatrix projection;
	projection.set_perspective(70, 1, 0.1, 100);
	Transform camera;
	camera.origin = Vector3(0, 0, 1.6);
	RID probes[1] = { probe_instance };
	rasterizer->begin_frame(0.016);
	rasterizer->set_current_render_target(target);
	// Places the probe's box for this frame: the identity centres it on the origin, from -2 to 2
	// on each axis.
	scene->reflection_probe_instance_set_transform(probe_instance, Transform());
	scene->render_scene(camera, projection, false, list, 4, lights, 1, probes, 1, env, RID(), RID(), RID(), 0);
	glBindFramebuffer(GL_FRAMEBUFFER, storage->render_target_get(target)->fbo.get());
	Pixels pixels = GLTestContext::read_pixels(0, 0, 64, 64);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	EXPECT_TRUE(matches_golden("scene", "reflection_probe", pixels));
	// The mirror shows the wall each way it faces: cyan (+Z) where it faces
	// the camera, blue above, yellow below.
	struct Expected {
		// Rows count downwards in the view: y = 3 is near the top of the upper left sphere and y =
		// 28 near its bottom.
		int x, y;
		uint8_t r, g, b;
	} expected[] = {
		{ 12, 15, 0, 178, 178 },
		{ 16, 3, 13, 9, 163 },
		{ 16, 28, 189, 186, 30 },
	};
	for (const Expected &x : expected) {
		const uint8_t *p = pixels.at(x.x, x.y);
		EXPECT_NEAR(p[0], x.r, 30) << x.x << ", " << x.y;
		EXPECT_NEAR(p[1], x.g, 30) << x.x << ", " << x.y;
		EXPECT_NEAR(p[2], x.b, 30) << x.x << ", " << x.y;
	}
	// Lit per vertex, the mirror shows the same walls: blue above, yellow
	// below.
	const uint8_t *vertex_top = pixels.at(16, 35);
	// Only the leading channel is compared, since values interpolated between vertices are too
	// coarse for exact colours.
	EXPECT_GT(vertex_top[2], vertex_top[0] + 60);
	const uint8_t *vertex_bottom = pixels.at(16, 60);
	EXPECT_GT(vertex_bottom[0], vertex_bottom[2] + 60);
	const uint8_t *outside_pixel = pixels.at(32, 38);
	// The limit is on the sum of the three channels. A background of 0.05 stored as it is would
	// give about 13 each, 39 in all, so a pixel that misses the sphere fails too.
	EXPECT_LT(outside_pixel[0] + outside_pixel[1] + outside_pixel[2], 30) << "outside the box: no reflection, no sky";

	// An index past the frame's probe list ends the drawing with a report.
	RasterizerSceneGLES2::RenderList::Element element;
	// The element is built by hand to reach _render_render_list with an index that render_scene
	// would not have given it.
	RasterizerSceneGLES2::RenderList::Element *elements[1] = { &element };
	element.instance = &inside;
	element.geometry = storage->mesh_get(sphere)->surfaces[0];
	element.material = storage->material_get(mirror);
	// Points into the element itself, so a copy of the element would still refer to this one.
	element.base_drawn_ptr = &element.base_drawn;
	element.set_light_index(0xFF);
	element.set_refprobe_index(0, 3);
	element.set_refprobe_index(1, 0xFF);
	// With a count of 1 the only valid index is 0, which puts 3 out of range.
	scene->reflection_probe_count = 1;
	EXPECT_REPORTS(scene->_render_render_list(elements, 1, camera, projection, RID(), 0, 0, false, false, false), "Index e->refprobe_0_index=3 out of size (reflection_probe_count=1)");
	// The count is renderer state that outlasts the call, so it is cleared by hand.
	scene->reflection_probe_count = 0;

	// The target is unset before it is freed, so the renderer is not left with a freed one as
	// current.
	rasterizer->set_current_render_target(RID());
	storage->free(target);
	for (int i = 0; i < 6; i++) {
		storage->free(wall_materials[i]);
		storage->free(wall_shaders[i]);
	}
	scene->free(dark_instance);
	storage->free(dark);
	storage->free(vertex_lit);
	storage->free(vertex_lit_shader);
	storage->free(mirror);
	storage->free(rough);
	storage->free(mirror_shader);
	storage->free(rough_shader);
	storage->free(sphere);
	scene->free(probe_instance);
	storage->free(probe);
}

// A face of an interior probe is drawn without the environment: no
// background colour, no ambient light; an exterior probe's face has both.
// A probe list naming a freed instance is reported and drawn around.
TEST_F(SceneProbeTest, InteriorFacesDropTheEnvironment) {
	RasterizerSceneGLES2 *scene = scene_renderer_of(rasterizer);
	RID env = scene->environment_create();
	scene->environment_set_background(env, DodazoRuzudu::ENV_BG_COLOR);
	scene->environment_set_bg_color(env, Color(0, 0, 1));
	// Pure green ambient and a pure blue background land in separate channels, so each can be
	// checked alone.
	scene->environment_set_ambient_light(env, Color(0, 1, 0), 1.0, 0.0);
	RID sphere = make_sphere(storage);
	RID shader;
	RID material = make_view_material(storage, "shader_type spatial; void fragment() { ALBEDO = vec3(1.0); }", shader);
	ViewInstance ball;
	ball.base_type = DodazoRuzudu::INSTANCE_MESH;
	ball.base = sphere;
	ball.material_override = material;
	ball.transform.origin = Vector3(0, 0, -2);
	RasterizerScene::InstanceBase *list[1] = { &ball };

	// The expected blue of an empty corner and green of the ball. With no lights passed, ambient
	// is all that lights the white ball: 1.0 gives 255 for the exterior probe, and none gives 0
	// for the interior one.
	struct Case {
		bool interior;
		uint8_t background_blue;
		uint8_t ball_green;
	} cases[] = { { false, 255, 255 }, { true, 0, 0 } };
	for (const Case &c : cases) {
		RID probe = storage->reflection_probe_create();
		storage->reflection_probe_set_resolution(probe, 16);
		// Set before the face is drawn, because the choice shows in the drawing itself. Each case
		// gets a new probe and instance, so nothing carries over.
		storage->reflection_probe_set_as_interior(probe, c.interior);
		RID instance = scene->reflection_probe_instance_create(probe);
		ASSERT_TRUE(scene->reflection_probe_instance_begin_render(instance, RID()));
		CameraMatrix projection;
		projection.set_perspective(90, 1, 0.01, 20);
		// Face 4 looks along -Z at the ball.
		Transform view;
		view.set_look_at(Vector3(), Vector3(0, 0, -1), Vector3(0, -1, 0));
		rasterizer->begin_frame(0.016);
		scene->render_scene(view, projection, false, list, 1, nullptr, 0, nullptr, 0, env, RID(), RID(), instance, 4);
		// Read straight from the face's framebuffer, so no post-processing is needed.
		glBindFramebuffer(GL_FRAMEBUFFER, scene->reflection_probe_instance_get(instance)->fbo[4].get());
		Pixels face = GLTestContext::read_pixels(0, 0, 16, 16);
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		// The ball sits on the view axis, so it covers the middle pixel (8, 8) of the 16 by 16
		// face and leaves the corner to the background.
		EXPECT_EQ(face.at(0, 0)[2], c.background_blue) << (c.interior ? "interior" : "exterior");
		EXPECT_NEAR(face.at(8, 8)[1], c.ball_green, 2) << (c.interior ? "interior" : "exterior");
		scene->free(instance);
		storage->free(probe);
	}

	RID probe = storage->reflection_probe_create();
	RID freed = scene->reflection_probe_instance_create(probe);
	// Leaves a handle that is not null but no longer names an instance, a different case from
	// passing RID().
	scene->free(freed);
	RID probes[1] = { freed };
	// No probe instance is given to this render_scene, so it needs a render target to draw into.
	RID target = storage->render_target_create();
	storage->render_target_set_size(target, 16, 16);
	rasterizer->set_current_render_target(target);
	// The report ends in "Continuing", so the bad entry is skipped and the frame goes on.
	EXPECT_REPORTS(scene->render_scene(Transform(), CameraMatrix(), false, list, 1, nullptr, 0, probes, 1, env, RID(), RID(), RID(), 0), "Condition ' !rpi ' is true. Continuing..:");
	rasterizer->set_current_render_target(RID());
	storage->free(target);
	storage->free(probe);
	// The material goes before the shader it uses, and the mesh only after the last draw that
	// names it.
	storage->free(material);
	storage->free(shader);
	storage->free(sphere);
}

} // namespace scene_probe_test
