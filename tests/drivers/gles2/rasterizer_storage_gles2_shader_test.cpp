/*
 * Feeds shader source to the GLES2 storage and checks what comes out at each stage: the shader
 * record, the captured reports, the uniforms of the linked program and the pixels drawn. Most
 * tests run a table of cases through one path: set the code, call update_dirty_resources, select
 * the record's custom_code_id on the program, bind, call use_material, then free what the case
 * made. The record's valid flag is read after the update, and uniforms are read after the bind.
 * The canvas and scene programs are shared by the cases, so a test that selected a custom id on
 * one puts it back to 0 when done.
 */
#include "gles2_test_fixture.h"

#include "drivers/gles2/rasterizer_scene_gles2.h"
#include "servers/visual/shader_types.h"

#include <GLES2/gl2.h>

using namespace tandu_test;

namespace {

// Fixture that makes sure a ShaderTypes singleton exists while a test runs. It creates one just
// when there is none yet, so types stays null if another owner already holds the singleton, and
// TearDown then deletes nothing.
class StorageGLES2Shaders : public GLES2Test {
protected:
	ShaderTypes *types = nullptr;

	void SetUp() override {
		if (!ShaderTypes::get_singleton()) {
			types = memnew(ShaderTypes);
		}
		// The base set-up runs after the shader types exist, and TearDown undoes the two in
		// reverse: base first, types last. Code run by the base on either side can therefore still
		// reach the singleton.
		GLES2Test::SetUp();
	}
	void TearDown() override {
		GLES2Test::TearDown();
		if (types) {
			memdelete(types);
		}
	}
};

// Canvas shaders translated, linked and drawn, each into its own cell of
// one strip: what the program cache builds is what reaches the pixels.
TEST_F(StorageGLES2Shaders, CanvasSnippetsDrawn) {
	// One snippet per cell of the strip. A null param means the material is left without
	// parameters, so uniforms keep the default in the shader, as f = 0.75 does.
	struct Case {
		const char *code;
		const char *param;
		Variant value;
	} cases[] = {
		{ "shader_type canvas_item; void fragment() { COLOR = vec4(1.0, 0.0, 0.0, 1.0); }", nullptr, Variant() },
		{ "shader_type canvas_item; void fragment() { COLOR = vec4(UV, 0.0, 1.0); }", nullptr, Variant() },
		{ "shader_type canvas_item; uniform vec4 tint : hint_color; void fragment() { COLOR = tint; }", "tint", Color(0.2, 0.6, 0.4, 1) },
		{ "shader_type canvas_item; uniform float f = 0.75; void fragment() { COLOR = vec4(f, f, 0.0, 1.0); }", nullptr, Variant() },
		{ "shader_type canvas_item; void fragment() { int a = 7; int b = 4; COLOR = vec4(float(a % b) / 4.0, 0.0, 1.0, 1.0); }", nullptr, Variant() },
		{ "shader_type canvas_item; void fragment() { vec4 c = vec4(0.1, 0.5, 0.9, 1.0); COLOR = vec4(c.xg, c.b, 1.0); }", nullptr, Variant() },
		{ "shader_type canvas_item; void fragment() { vec3 a = vec3(1.0, 0.0, 0.0); vec3 b = vec3(0.0, 0.0, 1.0); COLOR = vec4(mix(a, b, greaterThan(vec3(UV.x), vec3(0.5))), 1.0); }", nullptr, Variant() },
		{ "shader_type canvas_item; uniform mat4 m; void fragment() { COLOR = m * vec4(1.0, 0.0, 0.0, 1.0); }", "m", Transform(Basis(), Vector3(0, 0.5, 0.25)) },
		{ "shader_type canvas_item; void vertex() { VERTEX.x += 2.0; } void fragment() { COLOR = vec4(0.0, 1.0, 1.0, 1.0); }", nullptr, Variant() },
	};
	// The quads are inset by 2 pixels, 12 of 16 wide, which leaves a border in the clear colour.
	// The case that adds 2.0 to VERTEX.x uses that margin: its quad moves from columns 2-13 of its
	// cell to 4-15 and still doesn't touch the next cell.
	const int cell = 16;
	const int count = sizeof(cases) / sizeof(cases[0]);

	RID rt = storage->render_target_create();
	storage->render_target_set_size(rt, cell * count, cell);
	rasterizer->begin_frame(0.016);
	rasterizer->set_current_render_target(rt);
	rasterizer->clear_render_target(Color(0, 0, 0, 1));

	for (int i = 0; i < count; i++) {
		SCOPED_TRACE(cases[i].code);
		RID shader = storage->shader_create();
		storage->shader_set_code(shader, cases[i].code);
		RID material = storage->material_create();
		storage->material_set_shader(material, shader);
		if (cases[i].param) {
			storage->material_set_param(material, cases[i].param, cases[i].value);
		}
		// Translation happens here, not in shader_set_code, so valid means nothing for the new
		// code until this call has returned.
		storage->update_dirty_resources();
		RasterizerStorageGLES2::Shader *record = storage->shader_get(shader);
		ASSERT_TRUE(record->valid);

		// The id is selected before bind_begin_program, because binding picks the program by the
		// id in force at that moment. use_material follows the bind, since uniforms in GLES2 are
		// written to the current program.
		canvas->canvas_program.set_custom_shader(record->custom_code_id);
		canvas->canvas_begin();
		canvas->bind_begin_program();
		canvas->canvas_program.use_material(storage->material_get(material));
		glActiveTexture(GL_TEXTURE0 + storage->config.max_texture_units - 1);
		glBindTexture(GL_TEXTURE_2D, storage->resources.white_texture.get());
		canvas->draw_generic_textured_rect(Rect2(i * cell + 2, 2, cell - 4, cell - 4), Rect2(0, 0, 1, 1));
		canvas->canvas_end();

		storage->free(material);
		storage->free(shader);
	}
	// The id still selected belongs to the last shader of the loop, which is already freed. Going
	// back to 0 keeps later drawing from asking for it.
	canvas->canvas_program.set_custom_shader(0);

	glBindFramebuffer(GL_FRAMEBUFFER, storage->render_target_get(rt)->fbo.get());
	// Reads the whole strip, 16 * 9 by 16 pixels, from the target's own framebuffer, which is why
	// that one is bound just before and the default one restored after.
	Pixels pixels = GLTestContext::read_pixels(0, 0, cell * count, cell);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	EXPECT_TRUE(matches_golden("gles2", "canvas_shader_snippets", pixels));

	// Spot checks of what the goldens hold (rows are bottom-up in the target).
	EXPECT_EQ(pixels.at(8, 8)[0], 255);
	// The tint's green: 0.6 * 255 = 153.
	EXPECT_NEAR(pixels.at(2 * cell + 8, 8)[1], 153, 2);
	// The uniform's default, never set on the material: 0.75 * 255 = 191.25.
	EXPECT_NEAR(pixels.at(3 * cell + 8, 8)[0], 191, 2);
	EXPECT_NEAR(pixels.at(4 * cell + 8, 8)[0], 191, 2); // 7 % 4 = 3, over 4.
	EXPECT_NEAR(pixels.at(7 * cell + 8, 8)[1], 128, 2); // The transform's own translation.

	storage->free(rt);
}

// One shader is given new code again and again, and the same record pointer is read throughout:
// setting code changes the record in place. The steps follow which program the record points to
// and whether its custom code id is kept, replaced or dropped as the shader type changes.
TEST_F(StorageGLES2Shaders, ShaderModesAndCustomCode) {
	RID shader = storage->shader_create();
	RasterizerStorageGLES2::Shader *record = storage->shader_get(shader);
	storage->shader_set_code(shader, "shader_type spatial; void fragment() { ALBEDO = vec3(1.0); }");
	const uint32_t spatial_id = record->custom_code_id;
	// 0 stands for no custom code, so a shader whose type has a program must get another id.
	EXPECT_NE(spatial_id, 0u);
	EXPECT_EQ(record->shader, &static_cast<RasterizerSceneGLES2 *>(rasterizer->get_scene())->state.scene_shader);
	storage->update_dirty_resources();
	EXPECT_TRUE(record->valid);
	EXPECT_EQ(record->version, 2u);

	storage->shader_set_code(shader, "shader_type spatial; void fragment() { ALBEDO = vec3(0.5); }");
	// New code of the same type keeps its id. Whoever holds the id goes on using it and gets the
	// new code under it.
	EXPECT_EQ(record->custom_code_id, spatial_id);

	storage->shader_set_code(shader, "shader_type canvas_item; void fragment() { COLOR = vec4(1.0); }");
	// A change of type moves the record to the other program, here from the scene's to the
	// canvas's. An id is therefore to be used with record->shader and not with a program
	// remembered from before.
	EXPECT_EQ(record->shader, &canvas->canvas_program);
	storage->update_dirty_resources();
	EXPECT_TRUE(record->valid);

	// No program takes particle shaders here: the id falls back to 0 as soon as the code is set,
	// and the update leaves the record invalid without a crash.
	storage->shader_set_code(shader, "shader_type particles; void vertex() {}");
	EXPECT_EQ(record->custom_code_id, 0u);
	storage->update_dirty_resources();
	EXPECT_FALSE(record->valid);

	storage->shader_set_code(shader, "");
	storage->update_dirty_resources();
	EXPECT_FALSE(record->valid);
	EXPECT_EQ(record->uniforms.size(), 0);

	storage->shader_set_code(shader, "shader_type canvas_item; void fragment() { COLOR = nope; }");
	{
		// The name nope is undeclared. The capture opens after shader_set_code and covers the
		// update alone, so the error has to be reported there. The last report is the one
		// compared; any compile error reported ahead of it doesn't matter.
		ReportCapture capture;
		storage->update_dirty_resources();
		ASSERT_FALSE(capture.reports.empty());
		EXPECT_EQ(capture.reports.back().message, "Condition ' err != OK ' is true.");
	}
	EXPECT_FALSE(record->valid);
	storage->free(shader);
}

// Updating a shader translates it and links nothing: the program of a set
// is linked by the first bind that asks for it, and the GL state the caller
// left (the current program) is untouched by the update.
TEST_F(StorageGLES2Shaders, UpdateLinksNoProgramUntilTheFirstBind) {
	// The program is the one the shader type belongs to, so that links can be counted on the scene
	// and the canvas program separately.
	struct Case {
		const char *code;
		ShaderGLES2 *program;
	} cases[] = {
		{ "shader_type spatial; void fragment() { ALBEDO = vec3(0.25); }", &static_cast<RasterizerSceneGLES2 *>(rasterizer->get_scene())->state.scene_shader },
		{ "shader_type canvas_item; void fragment() { COLOR = vec4(0.25); }", &canvas->canvas_program },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.code);
		// Makes a known program current, the canvas one without custom code. If the update bound
		// something of its own, the current program read afterwards would differ from this one.
		canvas->canvas_program.set_custom_shader(0);
		canvas->canvas_program.bind();
		GLint before = 0;
		glGetIntegerv(GL_CURRENT_PROGRAM, &before);
		// The count is taken after the bind above, which may itself link the plain canvas program
		// and would otherwise be counted against the update.
		const int versions = c.program->get_cached_version_count();

		RID shader = storage->shader_create();
		storage->shader_set_code(shader, c.code);
		storage->update_dirty_resources();
		RasterizerStorageGLES2::Shader *record = storage->shader_get(shader);
		ASSERT_TRUE(record->valid);
		EXPECT_EQ(c.program->get_cached_version_count(), versions);
		GLint after = 0;
		glGetIntegerv(GL_CURRENT_PROGRAM, &after);
		EXPECT_EQ(after, before);

		c.program->set_custom_shader(record->custom_code_id);
		EXPECT_TRUE(c.program->bind());
		EXPECT_TRUE(c.program->is_version_bound());
		// Exactly one more version: the first bind linked the program for this id and nothing
		// else.
		EXPECT_EQ(c.program->get_cached_version_count(), versions + 1);
		// The program is let go and the id deselected before the shader is freed, so the freed id
		// is neither bound nor selected when the next case starts.
		c.program->unbind();
		c.program->set_custom_shader(0);
		storage->free(shader);
		EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
	}
}

// Shadows and animation follow from what the code does to depth and outline. Additive blending or
// a written ALPHA stops shadows, unless the alpha prepass mode brings them back. TIME counts as
// animation when it can change the shape, by moving vertices or by deciding a discard; a TIME that
// just feeds ALBEDO changes colour alone and leaves the flag false.
TEST_F(StorageGLES2Shaders, SpatialFlagsDecideShadowsAndAnimation) {
	struct Case {
		const char *code;
		bool casts_shadows;
		bool animated;
	} cases[] = {
		{ "shader_type spatial; void fragment() { ALBEDO = vec3(1.0); }", true, false },
		{ "shader_type spatial; render_mode blend_add; void fragment() { ALBEDO = vec3(1.0); }", false, false },
		{ "shader_type spatial; void fragment() { ALPHA = 0.5; }", false, false },
		{ "shader_type spatial; render_mode depth_draw_alpha_prepass; void fragment() { ALPHA = 0.5; }", true, false },
		{ "shader_type spatial; void fragment() { ALBEDO = vec3(sin(TIME)); }", true, false },
		{ "shader_type spatial; void fragment() { if (sin(TIME) > 0.0) { discard; } }", true, true },
		{ "shader_type spatial; void vertex() { VERTEX.y += sin(TIME); }", true, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.code);
		RID shader = storage->shader_create();
		storage->shader_set_code(shader, c.code);
		RID material = storage->material_create();
		storage->material_set_shader(material, shader);
		// Both questions are asked with no update_dirty_resources in between, so the answers have
		// to be right straight after the code and the material's shader are set.
		EXPECT_EQ(storage->material_casts_shadows(material), c.casts_shadows);
		EXPECT_EQ(storage->material_is_animated(material), c.animated);
		storage->free(material);
		storage->free(shader);
	}
}

// Follows one material through its life: parameters listed and defaulted, textures resolved,
// values set and taken back, bad arguments refused, and finally its shader freed from under it.
TEST_F(StorageGLES2Shaders, MaterialsParamsTexturesAndPasses) {
	RID shader = storage->shader_create();
	storage->shader_set_code(shader, "shader_type canvas_item; uniform float a = 2.0; uniform sampler2D t; uniform sampler2D u; uniform vec4 c : hint_color; void fragment() { COLOR = texture(t, UV) * texture(u, UV) * c * a; }");
	RID fallback = storage->texture_create();
	// Only u gets a default texture. The sampler t has none and has to get its texture from the
	// material, which lets the check on record->textures tell the two sources apart.
	storage->shader_set_default_texture_param(shader, "u", fallback);
	EXPECT_EQ(storage->shader_get_default_texture_param(shader, "u"), fallback);

	List<PropertyInfo> params;
	storage->shader_get_param_list(shader, &params);
	std::vector<std::string> names;
	for (List<PropertyInfo>::Element *e = params.front(); e; e = e->next()) {
		names.push_back(String(e->get().name).utf8().get_data());
	}
	// The uniforms are declared as a, t, u, c but listed with both samplers last. The two checks
	// that follow rely on this order: back() is the sampler u and front()->next() is the colour c.
	EXPECT_EQ(names, (std::vector<std::string>{ "a", "c", "t", "u" }));
	EXPECT_EQ(params.back()->get().hint_string, "Texture");
	EXPECT_EQ(params.front()->next()->get().type, Variant::COLOR);

	RID material = storage->material_create();
	storage->material_set_shader(material, shader);
	RID texture = storage->texture_create();
	storage->material_set_param(material, "t", texture);
	storage->update_dirty_resources();
	RasterizerStorageGLES2::Material *record = storage->material_get(material);
	// One entry per sampler, t before u. For t the material's own parameter is used; u has no
	// parameter on the material and falls back to the shader's default texture.
	ASSERT_EQ(record->textures.size(), 2);
	EXPECT_EQ(record->textures[0].second, texture);
	EXPECT_EQ(record->textures[1].second, fallback);
	EXPECT_EQ(float(storage->material_get_param(material, "a")), 2.0f);
	storage->material_set_param(material, "a", 5.0);
	EXPECT_EQ(float(storage->material_get_param(material, "a")), 5.0f);
	// Setting a nil value takes the parameter away instead of storing nil, so reading it gives the
	// shader's default 2.0 again and not the 5.0 set before.
	storage->material_set_param(material, "a", Variant());
	EXPECT_EQ(float(storage->material_get_param(material, "a")), 2.0f);

	storage->material_set_render_priority(material, 127);
	EXPECT_EQ(record->render_priority, 127);
	// 127 is the highest priority accepted, and 128 is the first value past it.
	EXPECT_REPORTS(storage->material_set_render_priority(material, 128), "Condition ' priority > DodazoRuzudu::MATERIAL_RENDER_PRIORITY_MAX ' is true.");
	// A material's RID is valid but not owned as a texture, so it is refused. By the same
	// condition an empty RID would pass, since it is not valid to begin with.
	EXPECT_REPORTS(storage->shader_set_default_texture_param(shader, "u", material), "Condition ' p_texture.is_valid() && !texture_owner.owns(p_texture) ' is true.");

	// Passes that lead back are refused.
	RID second = storage->material_create();
	// The first link, material to second, is legal. The two refused ones would close a loop,
	// either through the other material or onto itself, and a walk along the next passes would
	// then have no end.
	storage->material_set_next_pass(material, second);
	EXPECT_REPORTS(storage->material_set_next_pass(second, material), "Condition ' pass == p_material ' is true.");
	EXPECT_REPORTS(storage->material_set_next_pass(second, second), "Condition ' pass == p_material ' is true.");

	// A freed shader leaves its materials without one.
	storage->free(shader);
	EXPECT_EQ(storage->material_get_shader(material), RID());
	storage->update_dirty_resources();
	// The record outlives the shader, and the update after the free is what empties its texture
	// list. Without it the list would not be expected to match the missing shader yet.
	EXPECT_EQ(record->textures.size(), 0);

	storage->free(second);
	storage->free(material);
	storage->free(texture);
	storage->free(fallback);
}

// Material parameters reach the program by type; a Transform is its own
// 4 x 4 matrix.
TEST_F(StorageGLES2Shaders, ParametersUploadByType) {
	// Two arrays for the ivec3 cases: one of the right length, and one too short that must not be
	// uploaded in part.
	Array three;
	three.push_back(1);
	three.push_back(2);
	three.push_back(3);
	Array two;
	two.push_back(4);
	two.push_back(5);
	// A null name leaves the parameter unset, so the expected values are the declared default, or
	// zeros where none is declared. Matrices are listed column by column: Transform2D(1, 2, 3, 4,
	// 5, 6) gives a mat2 of 1, 2, 3, 4 without its origin, while in a mat4 the origin 5, 6 opens
	// the last column.
	struct Case {
		const char *declaration;
		const char *name;
		Variant value;
		std::vector<float> expected;
	} cases[] = {
		{ "uniform float v;", "v", 0.5, { 0.5f } },
		{ "uniform vec2 v;", "v", Vector2(1, 2), { 1, 2 } },
		{ "uniform vec3 v;", "v", Vector3(1, 2, 3), { 1, 2, 3 } },
		{ "uniform vec4 v;", "v", Color(0.1, 0.2, 0.3, 0.4), { 0.1f, 0.2f, 0.3f, 0.4f } },
		{ "uniform vec4 v;", "v", Plane(1, 2, 3, 4), { 1, 2, 3, 4 } },
		{ "uniform float v = 3.0;", nullptr, Variant(), { 3.0f } },
		{ "uniform vec2 v;", nullptr, Variant(), { 0, 0 } },
		{ "uniform ivec3 v;", "v", three, { 1, 2, 3 } },
		// An array of the wrong length uploads nothing.
		{ "uniform ivec3 v;", "v", two, { 0, 0, 0 } },
		{ "uniform mat2 v;", "v", Transform2D(1, 2, 3, 4, 5, 6), { 1, 2, 3, 4 } },
		{ "uniform mat4 v;", "v", Transform(Basis(), Vector3(7, 8, 9)), { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1 } },
		{ "uniform mat4 v;", "v", Transform2D(1, 0, 0, 1, 5, 6), { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.declaration);
		RID shader = storage->shader_create();
		// The fragment function has to read v, because a linker may drop an unused uniform and its
		// location would then be -1. The suffix turns each type into one scalar: [0][0] for a
		// matrix, nothing for a float and .x for the vectors, so "uniform ivec3 v;" is read as
		// float(v.x).
		String code = String("shader_type canvas_item; ") + c.declaration + " void fragment() { COLOR = vec4(float(v" + (String(c.declaration).find("mat") >= 0 ? "[0][0]" : (String(c.declaration).find("float") >= 0 ? "" : ".x")) + ")); }";
		storage->shader_set_code(shader, code);
		RID material = storage->material_create();
		storage->material_set_shader(material, shader);
		if (c.name) {
			storage->material_set_param(material, c.name, c.value);
		}
		storage->update_dirty_resources();
		canvas->canvas_program.set_custom_shader(storage->shader_get(shader)->custom_code_id);
		canvas->canvas_program.bind();
		canvas->canvas_program.use_material(storage->material_get(material));

		GLint program = 0;
		glGetIntegerv(GL_CURRENT_PROGRAM, &program);
		// The translated GLSL carries the shader's uniform v under the name m_v, so that is the
		// name to ask the driver for.
		GLint location = glGetUniformLocation(program, "m_v");
		ASSERT_GE(location, 0);
		GLfloat values[16] = {};
		// Also used for the ivec3 cases, whose integers come back as floats. The 16 zeroed slots
		// have room for the largest type, a mat4, and just the expected components are compared.
		glGetUniformfv(program, location, values);
		for (size_t i = 0; i < c.expected.size(); i++) {
			EXPECT_NEAR(values[i], c.expected[i], 1e-6) << i;
		}
		storage->free(material);
		storage->free(shader);
	}
	canvas->canvas_program.set_custom_shader(0);
}

// Negations of negative operands and constants beyond the float range: the
// GLSL written for them means what the shader says (a doubled minus is no
// decrement, an infinite constant no bad token).
TEST_F(StorageGLES2Shaders, NegationsAndHugeConstantsDrawWhatTheyMean) {
	// Each body writes two results to red and green and 0 to blue. Tracing the third: a is 0.5,
	// -(-a) is 0.5, and the four minuses of - - -(-a) cancel out to 0.5 as well, so both are 128.
	// 1e39 lies above the largest 32-bit float, about 3.4e38, so min(1e39, 0.5) must still give
	// 0.5.
	struct Case {
		const char *body; // Of fragment().
		int red, green;   // Expected, out of 255.
	} cases[] = {
		{ "float a = 0.75; float b = - -a; COLOR = vec4(a, b, 0.0, 1.0);", 191, 191 },
		{ "int i = 3; int j = - -i; COLOR = vec4(float(i) / 4.0, float(j) / 4.0, 0.0, 1.0);", 191, 191 },
		{ "float a = 0.5; COLOR = vec4(-(-a), - - -(-a), 0.0, 1.0);", 128, 128 },
		{ "COLOR = vec4(min(1e39, 0.5), max(-1e39, 0.25), 0.0, 1.0);", 128, 64 },
		{ "float big = -(-1e39); COLOR = vec4(min(big, 0.75), 0.0, 0.0, 1.0);", 191, 0 },
	};
	const int cell = 8;
	const int count = sizeof(cases) / sizeof(cases[0]);

	RID rt = storage->render_target_create();
	storage->render_target_set_size(rt, cell * count, cell);
	rasterizer->begin_frame(0.016);
	rasterizer->set_current_render_target(rt);
	// The clear colour is blue while all bodies write 0 to blue. The blue check at the end thus
	// proves that the quad was really drawn, which red and green alone would not show for a value
	// near 0.
	rasterizer->clear_render_target(Color(0, 0, 1, 1));

	for (int i = 0; i < count; i++) {
		SCOPED_TRACE(cases[i].body);
		RID shader = storage->shader_create();
		storage->shader_set_code(shader, String("shader_type canvas_item; void fragment() { ") + cases[i].body + " }");
		RID material = storage->material_create();
		storage->material_set_shader(material, shader);
		storage->update_dirty_resources();
		RasterizerStorageGLES2::Shader *record = storage->shader_get(shader);
		ASSERT_TRUE(record->valid);

		canvas->canvas_program.set_custom_shader(record->custom_code_id);
		canvas->canvas_begin();
		canvas->bind_begin_program();
		canvas->canvas_program.use_material(storage->material_get(material));
		glActiveTexture(GL_TEXTURE0 + storage->config.max_texture_units - 1);
		glBindTexture(GL_TEXTURE_2D, storage->resources.white_texture.get());
		// These quads fill their cells without a margin; sampling at the middle, 4 pixels in,
		// stays clear of the neighbours.
		canvas->draw_generic_textured_rect(Rect2(i * cell, 0, cell, cell), Rect2(0, 0, 1, 1));
		canvas->canvas_end();

		storage->free(material);
		storage->free(shader);
	}
	canvas->canvas_program.set_custom_shader(0);

	glBindFramebuffer(GL_FRAMEBUFFER, storage->render_target_get(rt)->fbo.get());
	Pixels pixels = GLTestContext::read_pixels(0, 0, cell * count, cell);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
	// Tolerance: 2 of 255 for the software rasterizer's rounding.
	for (int i = 0; i < count; i++) {
		SCOPED_TRACE(cases[i].body);
		EXPECT_NEAR(pixels.at(i * cell + cell / 2, cell / 2)[0], cases[i].red, 2);
		EXPECT_NEAR(pixels.at(i * cell + cell / 2, cell / 2)[1], cases[i].green, 2);
		EXPECT_NEAR(pixels.at(i * cell + cell / 2, cell / 2)[2], 0, 2);
	}
	storage->free(rt);
}

// What GLSL ES 1.00 can't express is refused by name, with the function it
// stands in: the shader stays invalid and no GLSL the driver refuses is
// handed to it. What it can express through helpers still links.
TEST_F(StorageGLES2Shaders, WhatGLSLES2LacksIsRefusedByName) {
	// The function named in a message is the one that holds the construct, not the stage that
	// reaches it: with vertex calling g and g calling h, the bias is reported in h. What counts
	// for the bias is the stage that gets there, so the same call in a function used by fragment
	// alone is accepted, and so is textureLod in vertex.
	struct Case {
		const char *code;
		const char *message; // Empty: the shader is valid and links.
	} cases[] = {
		{ "shader_type canvas_item; void fragment() { COLOR.r = trunc(UV.x); }", "Function 'trunc' is not supported by the GLES2 renderer (in function 'fragment')" },
		{ "shader_type canvas_item; float g(vec2 v) { return dFdx(v).x; } void fragment() { COLOR.r = g(UV); }", "Function 'dFdx' is not supported by the GLES2 renderer (in function 'g')" },
		{ "shader_type canvas_item; void fragment() { COLOR = texelFetch(TEXTURE, ivec2(0), 0); }", "Function 'texelFetch' is not supported by the GLES2 renderer (in function 'fragment')" },
		{ "shader_type canvas_item; void fragment() { if (UV.x > 0.5) { COLOR.r = float(textureSize(TEXTURE, 0).x); } }", "Function 'textureSize' is not supported by the GLES2 renderer (in function 'fragment')" },
		{ "shader_type canvas_item; void vertex() { mat2 m = inverse(mat2(1.0)); VERTEX = m * VERTEX; }", "Function 'inverse' is not supported by the GLES2 renderer (in function 'vertex')" },
		{ "shader_type canvas_item; void fragment() { bool n = isnan(UV.x); }", "Function 'isnan' is not supported by the GLES2 renderer (in function 'fragment')" },
		{ "shader_type canvas_item; void fragment() { COLOR.r = mix(0.0, 1.0, UV.x > 0.5); }", "Function 'mix' with a bool weight is not supported by the GLES2 renderer (in function 'fragment')" },
		{ "shader_type canvas_item; void fragment() { int a = 1; a = a << 2; }", "Operator '<<' is not supported by the GLES2 renderer (in function 'fragment')" },
		{ "shader_type canvas_item; void fragment() { int a = 1; a |= 2; }", "Operator '|=' is not supported by the GLES2 renderer (in function 'fragment')" },
		{ "shader_type canvas_item; void fragment() { int a = 1; for (int i = 0; i < 2; i++) { a = ~a; } }", "Operator '~' is not supported by the GLES2 renderer (in function 'fragment')" },
		{ "shader_type canvas_item; uniform sampler3D t; void fragment() {}", "Type 'sampler3D' of uniform 't' is not supported by the GLES2 renderer" },
		{ "shader_type canvas_item; uniform isampler2D t; void fragment() {}", "Type 'isampler2D' of uniform 't' is not supported by the GLES2 renderer" },
		{ "shader_type canvas_item; float g(sampler2DArray s) { return 1.0; } void fragment() {}", "Type 'sampler2DArray' of argument 's' is not supported by the GLES2 renderer" },
		{ "shader_type spatial; void fragment() { DEPTH = 0.5; }", "Built-in 'DEPTH' is not supported by the GLES2 renderer (in function 'fragment')" },
		{ "shader_type canvas_item; uniform sampler2D t; void vertex() { VERTEX += texture(t, UV, 1.0).rg; }", "Function 'texture' with a bias is not supported in the vertex stage by the GLES2 renderer (in function 'vertex')" },
		{ "shader_type spatial; uniform sampler2D t; vec3 h(vec2 uv) { return texture(t, uv, 2.0).rgb; } vec3 g(vec2 uv) { return h(uv); } void vertex() { VERTEX += g(UV); }", "Function 'texture' with a bias is not supported in the vertex stage by the GLES2 renderer (in function 'h')" },
		{ "shader_type canvas_item; uniform sampler2D t; vec4 g(vec2 uv) { return texture(t, uv, 1.0); } void fragment() { COLOR = g(UV) + texture(t, UV, 0.5); } void vertex() { VERTEX += texture(t, UV).rg + textureLod(t, UV, 1.0).rg; }", "" },
		// Expressible: helpers, renamed functions, a local that happens to
		// be named like a built-in elsewhere.
		{ "shader_type spatial; float g() { float DEPTH = 0.5; return DEPTH; } void fragment() { ALBEDO.r = g(); }", "" },
		{ "shader_type canvas_item; void fragment() { COLOR.r = sinh(UV.x) + round(UV.y) + tanh(0.5); }", "" },
		// A precision written for a bool type, which GLSL ES refuses, is left out.
		{ "shader_type canvas_item; uniform highp bool b; uniform lowp bvec2 v; bool g(mediump bvec3 a) { highp bool w = a.x; return w; } void fragment() { if (b && g(bvec3(v, true))) { COLOR.r = 1.0; } }", "" },
		{ "shader_type canvas_item; uniform samplerCube c; void fragment() { COLOR = textureLod(TEXTURE, UV, 0.0) + texture(c, vec3(UV, 1.0)); COLOR.rg = mix(UV, vec2(1.0), bvec2(true, false)); }", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.code);
		RID shader = storage->shader_create();
		storage->shader_set_code(shader, c.code);
		RasterizerStorageGLES2::Shader *record = storage->shader_get(shader);
		// Opened between setting the code and the update, since the update is where the
		// translation and its reports happen.
		ReportCapture capture;
		storage->update_dirty_resources();
		if (c.message[0]) {
			EXPECT_FALSE(record->valid);
			std::vector<std::string> messages = capture.messages();
			// The message may stand anywhere among the reports, as a refusal can be followed by
			// others such as a failed condition. On a mismatch the first report is printed to
			// help.
			EXPECT_NE(std::find(messages.begin(), messages.end(), c.message), messages.end()) << (messages.empty() ? std::string() : messages.front());
		} else {
			EXPECT_TRUE(record->valid);
			EXPECT_TRUE(capture.reports.empty());
			// Being valid means the translation went through, not that the driver took the GLSL.
			// The bind links the program and so proves the second half; record->shader is the
			// canvas or the scene program, depending on the case.
			record->shader->set_custom_shader(record->custom_code_id);
			EXPECT_TRUE(record->shader->bind());
			record->shader->unbind();
			record->shader->set_custom_shader(0);
		}
		storage->free(shader);
		// Checked after refused cases too: the refusal must leave no GL error behind.
		EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
	}
}

// Varyings beyond what the GPU passes between the stages are refused before
// the driver sees them (Mesa crashed linking a thousand); up to the limit
// they are handed on, and the driver's own link report covers the rest.
TEST_F(StorageGLES2Shaders, VaryingsPastTheGPULimitAreRefused) {
	GLint vectors = 0;
	// The limit is counted in vectors of 4 floats, so the number of components is 4 times this
	// value, and the cases are built from what the running GPU reports.
	glGetIntegerv(GL_MAX_VARYING_VECTORS, &vectors);
	ASSERT_GT(vectors, 0);
	// Builds a canvas shader with p_floats float varyings and one mat4, which adds 16 components.
	// All of them are written in vertex, and fragment reads each float and one element of the
	// matrix, so that they are really in use between the stages.
	auto shader_with = [](int p_floats) {
		std::string s = "shader_type canvas_item;\n";
		std::string writes, reads;
		for (int i = 0; i < p_floats; i++) {
			const std::string name = "v" + std::to_string(i);
			s += "varying float " + name + ";\n";
			writes += name + " = UV.x;\n";
			reads += "x += " + name + ";\n";
		}
		s += "varying mat4 m;\nvoid vertex() {\n" + writes + "m = mat4(1.0);\n}\nvoid fragment() {\nfloat x = m[0][0];\n" + reads + "COLOR = vec4(x);\n}\n";
		return String::utf8(s.c_str());
	};
	// With 8 vectors, for example, the limit is 32 components: 16 floats and the mat4 make exactly
	// 32 and pass, 17 make 33 and are refused, and the last case asks for 256 floats.
	struct Case {
		int floats;
		bool valid;
	} cases[] = {
		{ 8, true },
		{ vectors * 4 - 16, true }, // With the mat4's 16, the limit exactly: handed on.
		{ vectors * 4 - 15, false },
		{ vectors * 4 * 8, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.floats);
		RID shader = storage->shader_create();
		storage->shader_set_code(shader, shader_with(c.floats));
		RasterizerStorageGLES2::Shader *record = storage->shader_get(shader);
		ReportCapture capture;
		storage->update_dirty_resources();
		EXPECT_EQ(record->valid, c.valid);
		if (!c.valid) {
			const int components = c.floats + 16;
			// Stops the test function here if nothing was reported, because indexing an empty list
			// on the next line would be undefined. The limit's message has to be the first report,
			// not merely one of them.
			ASSERT_FALSE(capture.reports.empty());
			EXPECT_EQ(capture.messages()[0], "The varyings of the shader hold " + std::to_string(components) + " components, more than the " + std::to_string(vectors * 4) + " (" + std::to_string(vectors) + " vectors of 4) this GPU passes from the vertex to the fragment stage");
		} else if (c.floats == 8) {
			record->shader->set_custom_shader(record->custom_code_id);
			EXPECT_TRUE(record->shader->bind());
			record->shader->unbind();
			record->shader->set_custom_shader(0);
		}
		storage->free(shader);
		EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
	}
}

// A matrix uniform's default, read back as an engine value and set as the
// material's parameter, uploads the matrix the shader declared: what the
// inspector shows and reverts to is what is drawn.
TEST_F(StorageGLES2Shaders, MatrixDefaultsRoundTripThroughParameters) {
	// The matrices are not symmetric, so a transposed upload would show: the mat2 would read 1, 3,
	// 2, 4. The mat4 has 0, 0, 0, 1 as its bottom row, the form of an affine transform, so nothing
	// is lost in an engine value that holds just a basis and an origin.
	struct Case {
		const char *declaration;
		std::vector<float> columns; // The declared matrix, column after column.
	} cases[] = {
		{ "uniform mat2 v = mat2(vec2(1.0, 2.0), vec2(3.0, 4.0));", { 1, 2, 3, 4 } },
		{ "uniform mat3 v = mat3(vec3(1.0, 2.0, 3.0), vec3(4.0, 5.0, 6.0), vec3(7.0, 8.0, 9.0));", { 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
		{ "uniform mat4 v = mat4(vec4(1.0, 2.0, 3.0, 0.0), vec4(4.0, 5.0, 6.0, 0.0), vec4(7.0, 8.0, 9.0, 0.0), vec4(10.0, 11.0, 12.0, 1.0));", { 1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.declaration);
		RID shader = storage->shader_create();
		// v[0][0] + v[1][1] exists in all three matrix sizes and keeps the uniform in use, so the
		// linker has no reason to drop it.
		storage->shader_set_code(shader, String("shader_type canvas_item; ") + c.declaration + " void fragment() { COLOR = vec4(v[0][0] + v[1][1]); }");
		RID material = storage->material_create();
		storage->material_set_shader(material, shader);
		storage->update_dirty_resources();
		canvas->canvas_program.set_custom_shader(storage->shader_get(shader)->custom_code_id);
		canvas->canvas_program.bind();
		GLint program = 0;
		glGetIntegerv(GL_CURRENT_PROGRAM, &program);
		const GLint location = glGetUniformLocation(program, "m_v");
		ASSERT_GE(location, 0);

		// Both passes must give the same numbers from the same bound program: first with no
		// parameter, so the declared default is uploaded, then with that default fetched as an
		// engine value and set on the material. The second pass needs its own update for the
		// changed material.
		for (int pass = 0; pass < 2; pass++) {
			SCOPED_TRACE(pass ? "default set as the parameter" : "no parameter");
			if (pass == 1) {
				storage->material_set_param(material, "v", storage->material_get_param_default(material, "v"));
				storage->update_dirty_resources();
			}
			canvas->canvas_program.use_material(storage->material_get(material));
			GLfloat values[16] = {};
			glGetUniformfv(program, location, values);
			for (size_t i = 0; i < c.columns.size(); i++) {
				EXPECT_FLOAT_EQ(values[i], c.columns[i]) << i;
			}
		}
		storage->free(material);
		storage->free(shader);
	}
	canvas->canvas_program.set_custom_shader(0);
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Integer vector parameters: the engine value of their default (a vector)
// uploads like an array of the same size, and a value of the wrong shape
// uploads the default, never what another material left in the program.
TEST_F(StorageGLES2Shaders, IntegerVectorParametersNeverKeepAnotherMaterialsValue) {
	Array three;
	three.push_back(7);
	three.push_back(8);
	three.push_back(9);
	Array two;
	two.push_back(4);
	two.push_back(5);
	// The expected size is also the size of the vector, which the loop uses to build a matching
	// array for the other material. A wrong shape, such as two numbers or a text for an ivec3,
	// expects the default, or zeros if none is declared.
	struct Case {
		const char *declaration;
		Variant value; // Nil: the default read back as an engine value.
		std::vector<int> expected;
	} cases[] = {
		{ "uniform ivec3 v = ivec3(1, 2, 3);", Variant(), { 1, 2, 3 } },
		{ "uniform ivec2 v = ivec2(-1, 2);", Variant(), { -1, 2 } },
		{ "uniform ivec4 v = ivec4(1, 2, 3, 4);", Variant(), { 1, 2, 3, 4 } },
		{ "uniform ivec3 v = ivec3(1, 2, 3);", two, { 1, 2, 3 } },
		{ "uniform ivec3 v;", two, { 0, 0, 0 } },
		{ "uniform ivec3 v;", String("text"), { 0, 0, 0 } },
		{ "uniform ivec3 v;", three, { 7, 8, 9 } },
		{ "uniform ivec3 v;", Vector3(4, 5, 6), { 4, 5, 6 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.declaration);
		RID shader = storage->shader_create();
		storage->shader_set_code(shader, String("shader_type canvas_item; ") + c.declaration + " void fragment() { COLOR = vec4(float(v.x)); }");
		RID first = storage->material_create();
		RID second = storage->material_create();
		storage->material_set_shader(first, shader);
		storage->material_set_shader(second, shader);
		Array other;
		for (size_t i = 0; i < c.expected.size(); i++) {
			// Fills 100, 101, 102 and so on, values that no case expects, so anything left over
			// from the first material is recognised at once.
			other.push_back(100 + int(i));
		}
		storage->material_set_param(first, "v", other);
		storage->material_set_param(second, "v", c.value.get_type() == Variant::NIL ? storage->material_get_param_default(second, "v") : c.value);
		storage->update_dirty_resources();
		// For the nil cases the default is read and set a second time now that the shader has been
		// updated; no further update comes before use_material.
		if (c.value.get_type() == Variant::NIL) {
			storage->material_set_param(second, "v", storage->material_get_param_default(second, "v"));
		}
		canvas->canvas_program.set_custom_shader(storage->shader_get(shader)->custom_code_id);
		canvas->canvas_program.bind();
		GLint program = 0;
		glGetIntegerv(GL_CURRENT_PROGRAM, &program);
		const GLint location = glGetUniformLocation(program, "m_v");
		ASSERT_GE(location, 0);
		// Both materials share the shader and so the program. The first leaves its 100, 101, ...
		// in the uniform, and the second is applied without a new bind; if it skipped the upload
		// because its value doesn't fit, those numbers would still be there.
		canvas->canvas_program.use_material(storage->material_get(first));
		canvas->canvas_program.use_material(storage->material_get(second));
		// Four slots, enough for the ivec4 case, read back as integers so that the comparison is
		// exact.
		GLint values[4] = {};
		glGetUniformiv(program, location, values);
		for (size_t i = 0; i < c.expected.size(); i++) {
			EXPECT_EQ(values[i], c.expected[i]) << i;
		}
		storage->free(first);
		storage->free(second);
		storage->free(shader);
	}
	canvas->canvas_program.set_custom_shader(0);
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
