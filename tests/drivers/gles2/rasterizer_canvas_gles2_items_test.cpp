#include "canvas_test_fixture.h"

#include <algorithm>

using namespace tandu_test;

namespace {

using CanvasItems = CanvasRenderTest;

// Five strips over a grey background, one per blend mode, on an opaque and
// a transparent target. The source is (1, 0.5, 0) at alpha 0.5.
TEST_F(CanvasItems, BlendModesOnOpaqueAndTransparentTargets) {
	const char *modes[5] = { "blend_mix", "blend_add", "blend_sub", "blend_mul", "blend_premul_alpha" };
	// Expected colour and, on the transparent target, alpha of each strip.
	const int expected[5][4] = {
		{ 191, 128, 64, 255 },
		{ 255, 191, 128, 255 },
		{ 0, 64, 128, 191 },
		{ 128, 64, 0, 128 },
		{ 255, 191, 64, 255 },
	};

	for (int transparent = 0; transparent < 2; transparent++) {
		SCOPED_TRACE(transparent ? "transparent" : "opaque");
		RID target = make_target(SIZE, SIZE, transparent);
		Item background;
		rect_item(background, Rect2(0, 0, SIZE, SIZE), Color(0.5, 0.5, 0.5, 1));
		Item strips[5];
		std::vector<Item *> items = { &background };
		for (int i = 0; i < 5; i++) {
			rect_item(strips[i], Rect2(i * 12 + 2, 0, 12, SIZE), Color(1, 0.5, 0, 0.5));
			strips[i].material = make_material((std::string("shader_type canvas_item; render_mode ") + modes[i] + ";").c_str());
			items.push_back(&strips[i]);
		}
		Pixels pixels = draw(target, items, Color(0, 0, 0, transparent ? 0 : 1));
		EXPECT_TRUE(matches_golden("canvas", transparent ? "blend_modes_transparent" : "blend_modes_opaque", pixels));
		for (int i = 0; i < 5; i++) {
			SCOPED_TRACE(modes[i]);
			const int x = i * 12 + 8;
			EXPECT_TRUE(pixel_is(pixels, x, 32, expected[i][0], expected[i][1], expected[i][2], 2));
			EXPECT_NEAR(pixels.at(x, 32)[3], transparent ? expected[i][3] : 255, 2);
		}
	}
}

// A clip rectangle cuts the same canvas area out of a flipped and an
// unflipped target; a flipped target stores its rows the other way up.
TEST_F(CanvasItems, ClipOnFlippedAndUnflippedTargets) {
	for (int flipped = 0; flipped < 2; flipped++) {
		SCOPED_TRACE(flipped ? "flipped" : "unflipped");
		RID target = make_target(SIZE, SIZE, false, flipped);
		Item item;
		rect_item(item, Rect2(0, 0, SIZE, SIZE), Color(0, 1, 0));
		item.final_clip_owner = &item;
		item.final_clip_rect = Rect2(8.5, 4.2, 16.9, 40.7);
		Item after;
		rect_item(after, Rect2(48, 48, 16, 16), Color(1, 0, 0));
		Pixels pixels = draw(target, { &item, &after });
		auto canvas_pixel = [&](int x, int y) { return flipped ? std::make_pair(x, SIZE - 1 - y) : std::make_pair(x, y); };
		const std::pair<int, int> inside = canvas_pixel(10, 10);
		const std::pair<int, int> left = canvas_pixel(6, 10);
		const std::pair<int, int> below = canvas_pixel(10, 50);
		const std::pair<int, int> unclipped = canvas_pixel(56, 56);
		EXPECT_TRUE(pixel_is(pixels, inside.first, inside.second, 0, 255, 0));
		EXPECT_TRUE(pixel_is(pixels, left.first, left.second, 0, 0, 0));
		EXPECT_TRUE(pixel_is(pixels, below.first, below.second, 0, 0, 0));
		EXPECT_TRUE(pixel_is(pixels, unclipped.first, unclipped.second, 255, 0, 0)) << "an item without a clip turns the scissor off";
		if (flipped) {
			EXPECT_TRUE(matches_golden("canvas", "clip_flipped", pixels));
		}
	}
}

// Canvas modulate, unshaded materials and the near-invisible base pass.
TEST_F(CanvasItems, ModulateAndUnshadedMaterials) {
	RID target = make_target();
	Item plain;
	rect_item(plain, Rect2(0, 0, 32, 64), Color(1, 1, 1));
	Item unshaded;
	rect_item(unshaded, Rect2(32, 0, 32, 64), Color(1, 1, 1));
	unshaded.material = make_material("shader_type canvas_item; render_mode unshaded;");
	Pixels pixels = draw(target, { &plain, &unshaded }, Color(0, 0, 0, 1), nullptr, 0, Color(0.5, 0.25, 1));
	EXPECT_TRUE(pixel_is(pixels, 16, 32, 128, 64, 255));
	EXPECT_TRUE(pixel_is(pixels, 48, 32, 255, 255, 255));

	// A freed material draws as none.
	RID material = make_material("shader_type canvas_item; void fragment() { COLOR = vec4(1.0, 0.0, 0.0, 1.0); }");
	Item custom;
	rect_item(custom, Rect2(0, 0, 64, 64), Color(0, 0, 1));
	custom.material = material;
	pixels = draw(target, { &custom });
	EXPECT_TRUE(pixel_is(pixels, 32, 32, 255, 0, 0));
	storage->free(material);
	pixels = draw(target, { &custom });
	EXPECT_TRUE(pixel_is(pixels, 32, 32, 0, 0, 255));
}

// A material whose program the driver refuses, though the shading language
// took it, draws as none, with the driver's log reported once and no GL
// error left behind.
TEST_F(CanvasItems, AMaterialTheDriverRefusesDrawsAsNone) {
	RID target = make_target();
	// Bool vectors have arithmetic in the shading language, none in GLSL ES.
	RID material = make_material("shader_type canvas_item; void fragment() { bvec2 a = bvec2(true); bvec2 b = a + a; COLOR = vec4(1.0, 0.0, 0.0, 1.0); }");
	Item custom;
	rect_item(custom, Rect2(0, 0, 64, 64), Color(0, 0, 1));
	custom.material = material;
	for (int pass = 0; pass < 2; pass++) {
		SCOPED_TRACE(pass);
		ReportCapture capture;
		Pixels pixels = draw(target, { &custom });
		EXPECT_TRUE(pixel_is(pixels, 32, 32, 0, 0, 255));
		EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
		std::vector<std::string> messages = capture.messages();
		const size_t failed = std::count_if(messages.begin(), messages.end(), [](const std::string &p_message) {
			return p_message.find("CanvasShaderGLES2: Fragment shader compilation failed:") == 0;
		});
		EXPECT_EQ(failed, pass == 0 ? 1u : 0u);
	}
	// The driver's own notice of the failed compile, and nothing else.
	for (const std::string &error : GLTestContext::take_errors()) {
		EXPECT_NE(error.find("operands to arithmetic operators must be numeric"), std::string::npos) << error;
	}
}

// Sampler uniforms take the units of their order, used or not: a shader with
// more than the GPU's units is refused, where the units past them were
// assigned and bound with GL errors at every draw; up to them it draws.
TEST_F(CanvasItems, SamplersPastTheGPUUnitsAreRefused) {
	GLint units = 0;
	glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
	ASSERT_GT(units, 0);
	for (int samplers : { 20, int(units), int(units) + 1 }) {
		SCOPED_TRACE(samplers);
		std::string s = "shader_type canvas_item;\n";
		for (int i = 0; i < samplers; i++) {
			s += "uniform sampler2D t" + std::to_string(i) + " : hint_black;\n";
		}
		s += "void fragment() { COLOR = texture(t0, UV) + vec4(0.0, 0.0, 1.0, 1.0); }\n";
		RID target = make_target();
		ReportCapture capture;
		RID material = make_material(s.c_str());
		Item custom;
		rect_item(custom, Rect2(0, 0, 64, 64), Color(1, 0, 0));
		custom.material = material;
		Pixels pixels = draw(target, { &custom });
		const bool refused = samplers > units;
		EXPECT_EQ(storage->material_get(material)->shader->valid, !refused);
		// Refused, the item draws as one without a material.
		EXPECT_TRUE(refused ? pixel_is(pixels, 32, 32, 255, 0, 0) : pixel_is(pixels, 32, 32, 0, 0, 255));
		std::vector<std::string> messages = capture.messages();
		const std::string message = "The shader has " + std::to_string(samplers) + " sampler uniforms, more than the " + std::to_string(units) + " texture units of this GPU";
		EXPECT_EQ(std::count(messages.begin(), messages.end(), message), refused ? 1 : 0);
		EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
	}
}

// A back-buffer copy lets a later item read what was drawn before it.
TEST_F(CanvasItems, BackBufferCopyFeedsTheScreenTexture) {
	RID target = make_target();
	Item left;
	rect_item(left, Rect2(0, 0, 32, 64), Color(1, 0, 0));
	Item reader;
	rect_item(reader, Rect2(0, 0, 64, 64), Color(1, 1, 1));
	reader.copy_back_buffer = memnew(Item::CopyBackBuffer);
	reader.copy_back_buffer->full = true;
	reader.material = make_material("shader_type canvas_item; void fragment() { COLOR = vec4(texture(SCREEN_TEXTURE, SCREEN_UV).gbr, 1.0); }");
	Pixels pixels = draw(target, { &left, &reader }, Color(0, 0.5, 0, 1));
	EXPECT_TRUE(matches_golden("canvas", "back_buffer_copy", pixels));
	EXPECT_TRUE(pixel_is(pixels, 16, 32, 0, 0, 255));
	EXPECT_TRUE(pixel_is(pixels, 48, 32, 128, 0, 0));
}

// A section copy takes the rectangle the canvas walk placed in render-target
// pixels (not the item's own one), on plain and upside-down targets: the
// reader sees the red top half it asked for and, below, what an earlier full
// copy held (green), not the blue drawn since.
TEST_F(CanvasItems, BackBufferSectionCopiesTheRequestsScreenRectangle) {
	RID material = make_material("shader_type canvas_item; void fragment() { COLOR = vec4(texture(SCREEN_TEXTURE, SCREEN_UV).rgb, 1.0); }");
	for (bool vflip : { false, true }) {
		SCOPED_TRACE(vflip ? "upside down" : "plain");
		RID target = make_target(SIZE, SIZE, false, vflip);
		Item green;
		rect_item(green, Rect2(0, 0, SIZE, SIZE), Color(0, 1, 0));
		// A full copy happens before its item draws: this one copies green.
		Item full_copy;
		rect_item(full_copy, Rect2(0, 0, SIZE, SIZE), Color(0, 1, 0));
		full_copy.copy_back_buffer = memnew(Item::CopyBackBuffer);
		full_copy.copy_back_buffer->full = true;
		Item top;
		rect_item(top, Rect2(0, 0, SIZE, SIZE / 2), Color(1, 0, 0));
		Item bottom;
		rect_item(bottom, Rect2(0, SIZE / 2, SIZE, SIZE / 2), Color(0, 0, 1));
		Item reader;
		rect_item(reader, Rect2(0, 0, SIZE, SIZE), Color(1, 1, 1));
		reader.copy_back_buffer = memnew(Item::CopyBackBuffer);
		reader.copy_back_buffer->rect = Rect2(100, 100, 5, 5);
		reader.copy_back_buffer->screen_rect = Rect2(0, 0, SIZE, SIZE / 2);
		reader.material = material;
		Pixels pixels = draw(target, { &green, &full_copy, &top, &bottom, &reader });
		// Read back rows run from the top of the image, which an
		// upside-down target fills from the canvas's bottom.
		const int top_row = vflip ? SIZE * 3 / 4 : SIZE / 4;
		const int bottom_row = SIZE - 1 - top_row;
		EXPECT_TRUE(pixel_is(pixels, SIZE / 2, top_row, 255, 0, 0));
		EXPECT_TRUE(pixel_is(pixels, SIZE / 2, bottom_row, 0, 255, 0));
	}
}

// A target made without copy buffers reports each copy and still draws.
TEST_F(CanvasItems, CopyWithoutCopyBuffersIsReported) {
	RID target = keep(storage->render_target_create());
	storage->render_target_set_flag(target, RasterizerStorage::RENDER_TARGET_NO_SAMPLING, true);
	storage->render_target_set_size(target, SIZE, SIZE);
	Item item;
	rect_item(item, Rect2(0, 0, SIZE, SIZE), Color(0, 0, 1));
	item.copy_back_buffer = memnew(Item::CopyBackBuffer);
	item.copy_back_buffer->full = true;
	Pixels pixels;
	EXPECT_REPORTS(pixels = draw(target, { &item }), "Method/Function Failed.");
	EXPECT_TRUE(pixel_is(pixels, 32, 32, 0, 0, 255));
}


TEST_F(CanvasItems, LightModes) {
	struct Case {
		DodazoRuzudu::CanvasLightMode mode;
		int inside[3];
		int outside[3];
	} cases[] = {
		{ DodazoRuzudu::CANVAS_LIGHT_MODE_ADD, { 255, 128, 128 }, { 128, 128, 128 } },
		{ DodazoRuzudu::CANVAS_LIGHT_MODE_SUB, { 0, 128, 128 }, { 128, 128, 128 } },
		{ DodazoRuzudu::CANVAS_LIGHT_MODE_MIX, { 128, 0, 0 }, { 128, 128, 128 } },
		{ DodazoRuzudu::CANVAS_LIGHT_MODE_MASK, { 128, 0, 0 }, { 128, 128, 128 } },
	};
	RID target = make_target();
	RID light_texture = make_solid_texture(16, 16, Color(1, 1, 1, 1));
	for (const Case &c : cases) {
		SCOPED_TRACE(c.mode);
		CanvasTestLight light;
		light.texture = light_texture;
		light.color = Color(1, 0, 0);
		light.mode = c.mode;
		light.scale = 2;
		light.place(storage, Transform2D(0, Vector2(16, 16)));
		Item item;
		rect_item(item, Rect2(0, 0, SIZE, SIZE), Color(0.5, 0.5, 0.5));
		Pixels pixels = draw(target, { &item }, Color(0, 0, 0, 1), &light);
		EXPECT_TRUE(pixel_is(pixels, 16, 16, c.inside[0], c.inside[1], c.inside[2]));
		EXPECT_TRUE(pixel_is(pixels, 48, 48, c.outside[0], c.outside[1], c.outside[2]));
	}

	// Masks and z ranges keep a light away; an item at the top of the range
	// is lit, one above it is not.
	CanvasTestLight light;
	light.texture = light_texture;
	light.color = Color(1, 0, 0);
	light.z_min = -10;
	light.z_max = 10;
	light.place(storage, Transform2D(0, Vector2(32, 32)));
	Item item;
	rect_item(item, Rect2(0, 0, SIZE, SIZE), Color(0.5, 0.5, 0.5));
	Pixels pixels = draw(target, { &item }, Color(0, 0, 0, 1), &light, 10);
	EXPECT_TRUE(pixel_is(pixels, 32, 32, 255, 128, 128));
	pixels = draw(target, { &item }, Color(0, 0, 0, 1), &light, 11);
	EXPECT_TRUE(pixel_is(pixels, 32, 32, 128, 128, 128));
	item.light_mask = 2;
	pixels = draw(target, { &item }, Color(0, 0, 0, 1), &light, 0);
	EXPECT_TRUE(pixel_is(pixels, 32, 32, 128, 128, 128));
}

// An occluder bar right of the light's centre shadows what lies beyond it,
// with each shadow filter.
TEST_F(CanvasItems, ShadowsWithEachFilter) {
	RID target = make_target();
	RID light_texture = make_solid_texture(64, 64, Color(1, 1, 1, 1));
	RID buffer = keep(storage->canvas_light_shadow_buffer_create(256));
	RID occluder = keep(storage->canvas_light_occluder_create());
	PoolVector<Vector2> lines;
	const Vector2 bar[4] = { Vector2(40, 20), Vector2(44, 20), Vector2(44, 44), Vector2(40, 44) };
	for (int i = 0; i < 4; i++) {
		lines.push_back(bar[i]);
		lines.push_back(bar[(i + 1) % 4]);
	}
	storage->canvas_light_occluder_set_polylines(occluder, lines);

	const DodazoRuzudu::CanvasLightShadowFilter filters[] = {
		DodazoRuzudu::CANVAS_LIGHT_FILTER_NONE,
		DodazoRuzudu::CANVAS_LIGHT_FILTER_PCF3,
		DodazoRuzudu::CANVAS_LIGHT_FILTER_PCF5,
		DodazoRuzudu::CANVAS_LIGHT_FILTER_PCF7,
		DodazoRuzudu::CANVAS_LIGHT_FILTER_PCF9,
		DodazoRuzudu::CANVAS_LIGHT_FILTER_PCF13,
	};
	for (DodazoRuzudu::CanvasLightShadowFilter filter : filters) {
		SCOPED_TRACE(filter);
		CanvasTestLight light;
		light.texture = light_texture;
		light.color = Color(1, 1, 1);
		light.mode = DodazoRuzudu::CANVAS_LIGHT_MODE_MIX;
		light.shadow_buffer = buffer;
		light.shadow_buffer_size = 256;
		light.shadow_filter = filter;
		light.shadow_color = Color(0, 0, 0.5, 1);
		light.place(storage, Transform2D(0, Vector2(24, 32)));

		RasterizerCanvas::LightOccluderInstance instance;
		instance.polygon_buffer = occluder;
		instance.xform_cache = Transform2D();

		rasterizer->begin_frame(0.016);
		canvas->canvas_light_shadow_buffer_update(buffer, light.xform_cache.affine_inverse(), light.item_shadow_mask, light.radius_cache / 1000.0, light.radius_cache * 1.1, &instance, &light.shadow_matrix_cache);

		Item item;
		rect_item(item, Rect2(0, 0, SIZE, SIZE), Color(0.5, 0.5, 0.5));
		Pixels pixels = draw(target, { &item }, Color(0, 0, 0, 1), &light);
		const std::string name = "shadow_filter_" + std::to_string(int(filter));
		EXPECT_TRUE(matches_golden("canvas", name, pixels));
		EXPECT_TRUE(pixel_is(pixels, 24, 32, 128, 128, 128)) << "lit";
		EXPECT_TRUE(pixel_is(pixels, 52, 32, 0, 0, 128)) << "behind the bar";
		EXPECT_TRUE(pixel_is(pixels, 12, 32, 128, 128, 128)) << "on the other side";
	}
}

// With no occluders the buffer holds the farthest depth and the projection
// of the first direction is still handed back.
TEST_F(CanvasItems, EmptyShadowBufferUpdate) {
	RID buffer = keep(storage->canvas_light_shadow_buffer_create(64));
	CameraMatrix projection;
	projection.matrix[0][0] = 0;
	canvas->canvas_light_shadow_buffer_update(buffer, Transform2D(), 1, 0.1, 100, nullptr, &projection);
	EXPECT_NE(projection.matrix[0][0], 0);
	RasterizerStorageGLES2::CanvasLightShadow *cls = storage->canvas_light_shadow_owner.get(buffer);
	glBindFramebuffer(GL_FRAMEBUFFER, cls->fbo.get());
	if (storage->config.rgba_canvas_shadows) {
		Pixels pixels = GLTestContext::read_pixels(0, 0, 4, 4);
		EXPECT_EQ(pixels.at(1, 1)[0], 255);
	} else {
		float depth[4 * 4 * 4];
		glReadPixels(0, 0, 4, 4, GL_RGBA, GL_FLOAT, depth);
		EXPECT_EQ(depth[5 * 4], 1.0f);
	}
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	EXPECT_REPORTS(canvas->canvas_light_shadow_buffer_update(RID(), Transform2D(), 1, 0.1, 100, nullptr, &projection), "Condition ' !cls ' is true.");
}

// Window margins: black bars, or images stretched over them.
TEST_F(CanvasItems, WindowMarginsAndLensDistortion) {
	rasterizer->begin_frame(0.016);
	rasterizer->set_current_render_target(RID());
	glClearColor(1, 1, 1, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	int margins[4] = { 20, 10, 30, 0 };
	RID images[4];
	images[MARGIN_RIGHT] = make_solid_texture(4, 4, Color(0, 1, 0));
	canvas->draw_window_margins(margins, images);
	Pixels window = GLTestContext::read_pixels(0, 0, GLTestContext::WINDOW_WIDTH, GLTestContext::WINDOW_HEIGHT);
	EXPECT_TRUE(pixel_is(window, 5, 60, 0, 0, 0));
	EXPECT_TRUE(pixel_is(window, 80, 5, 0, 0, 0));
	EXPECT_TRUE(pixel_is(window, 150, 60, 0, 255, 0));
	EXPECT_TRUE(pixel_is(window, 80, 60, 255, 255, 255));
	EXPECT_TRUE(pixel_is(window, 80, 118, 255, 255, 255));

	// A lens without distortion copies the eye's image.
	RID target = make_target(GLTestContext::WINDOW_WIDTH, GLTestContext::WINDOW_HEIGHT);
	Item item;
	rect_item(item, Rect2(0, 0, 80, 120), Color(1, 0, 0));
	draw(target, { &item }, Color(0, 0, 1, 1));
	rasterizer->set_current_render_target(RID());
	rasterizer->output_lens_distorted_to_screen(target, Rect2(0, 0, GLTestContext::WINDOW_WIDTH, GLTestContext::WINDOW_HEIGHT), 0, 0, Vector2(), 1);
	window = GLTestContext::read_pixels(0, 0, GLTestContext::WINDOW_WIDTH, GLTestContext::WINDOW_HEIGHT);
	EXPECT_TRUE(pixel_is(window, 40, 60, 255, 0, 0));
	EXPECT_TRUE(pixel_is(window, 120, 60, 0, 0, 255));
	// Distorted, the edges fall outside the image and turn black.
	rasterizer->output_lens_distorted_to_screen(target, Rect2(0, 0, GLTestContext::WINDOW_WIDTH, GLTestContext::WINDOW_HEIGHT), 0.5, 0.5, Vector2(), 1);
	window = GLTestContext::read_pixels(0, 0, GLTestContext::WINDOW_WIDTH, GLTestContext::WINDOW_HEIGHT);
	EXPECT_TRUE(matches_golden("canvas", "lens_distortion", window));
	EXPECT_TRUE(pixel_is(window, 1, 1, 0, 0, 0));
	EXPECT_TRUE(pixel_is(window, 40, 60, 255, 0, 0));
}

} // namespace

namespace {

// A mesh of one triangle (0, 0), (w, 0), (0, h), in 3D vertices.
RID make_triangle_mesh(RasterizerStorageGLES2 *p_storage, float p_width, float p_height) {
	const float vertices[9] = { 0, 0, 0, p_width, 0, 0, 0, p_height, 0 };
	PoolVector<uint8_t> array;
	EXPECT_EQ(array.resize(sizeof(vertices)), OK);
	memcpy(array.write().ptr(), vertices, sizeof(vertices));
	RID mesh = p_storage->mesh_create();
	p_storage->mesh_add_surface(mesh, DodazoRuzudu::ARRAY_FORMAT_VERTEX, DodazoRuzudu::PRIMITIVE_TRIANGLES, array, 3, PoolVector<uint8_t>(), 0, AABB(), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
	return mesh;
}

// Meshes, multimesh instances with colours and the visible count, and a
// polygon bent by a 2D skeleton.
TEST_F(CanvasItems, MeshesMultimeshesAndSkeletons) {
	RID target = make_target();
	RID mesh = keep(make_triangle_mesh(storage, 16, 16));
	RID multimesh = storage->multimesh_create();
	owned.insert(owned.begin(), multimesh);
	storage->multimesh_allocate(multimesh, 3, DodazoRuzudu::MULTIMESH_TRANSFORM_2D, DodazoRuzudu::MULTIMESH_COLOR_FLOAT, DodazoRuzudu::MULTIMESH_CUSTOM_DATA_NONE);
	storage->multimesh_set_mesh(multimesh, mesh);
	const Color colors[3] = { Color(1, 0, 0), Color(0, 1, 0), Color(0, 0, 1) };
	for (int i = 0; i < 3; i++) {
		storage->multimesh_instance_set_transform_2d(multimesh, i, Transform2D(0, Vector2(i * 20, 32)));
		storage->multimesh_instance_set_color(multimesh, i, colors[i]);
	}
	storage->multimesh_set_visible_instances(multimesh, 2);
	storage->update_dirty_multimeshes();

	RID skeleton = keep(storage->skeleton_create());
	storage->skeleton_allocate(skeleton, 1, true);
	storage->skeleton_bone_set_transform_2d(skeleton, 0, Transform2D(0, Vector2(0, 8)));
	storage->update_dirty_skeletons();

	Item meshes;
	meshes.global_rect_cache = Rect2(0, 0, SIZE, SIZE);
	Item::CommandMesh *mesh_command = add_command<Item::CommandMesh>(meshes);
	mesh_command->mesh = mesh;
	Item::CommandMultiMesh *multimesh_command = add_command<Item::CommandMultiMesh>(meshes);
	multimesh_command->multimesh = multimesh;

	Item skinned;
	skinned.skeleton = skeleton;
	Item::CommandPolygon *polygon = add_command<Item::CommandPolygon>(skinned);
	polygon->points = vec<Vector2>({ Vector2(40, 0), Vector2(60, 0), Vector2(60, 16), Vector2(40, 16) });
	polygon->indices = vec<int>({ 0, 1, 2, 2, 3, 0 });
	polygon->count = 6;
	polygon->colors = vec<Color>({ Color(1, 1, 0) });
	polygon->bones = vec<int>({ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 });
	polygon->weights = vec<float>({ 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0 });

	Pixels pixels = draw(target, { &meshes, &skinned });
	EXPECT_TRUE(matches_golden("canvas", "meshes_and_skeleton", pixels));
	EXPECT_TRUE(pixel_is(pixels, 3, 3, 255, 255, 255)) << "the mesh";
	EXPECT_TRUE(pixel_is(pixels, 3, 35, 255, 0, 0)) << "first instance";
	EXPECT_TRUE(pixel_is(pixels, 23, 35, 0, 255, 0)) << "second instance";
	EXPECT_TRUE(pixel_is(pixels, 43, 35, 0, 0, 0)) << "third instance, not visible";
	EXPECT_TRUE(pixel_is(pixels, 50, 20, 255, 255, 0)) << "moved down by its bone";
	EXPECT_TRUE(pixel_is(pixels, 50, 4, 0, 0, 0)) << "not where it was drawn";
}

} // namespace
