// Visual shaders through the whole GLES2 path on Mesa: every node kind with
// every setting, in every graph of the spatial and canvas-item modes, is
// written, translated to GLSL ES, compiled and linked (with and without the
// lighting pass), with no report and no GL error; the program's own sources
// are compiled once more by glslangValidator. The functions GLSL ES 1.00
// lacks are checked for their values through a draw.

#include "scene/resources/visual_shader.h"

#include "drivers/gles2/rasterizer_scene_gles2.h"
#include "drivers/gles2/shader_compiler_gles2.h"
#include "visual_shader_cases.h"
#include "../../drivers/gles2/gles2_test_fixture.h"
#include "../scene_test_util.h"
#include "support/recording_visual_server.h"
#include "support/shell_command.h"
#include "support/test_support.h"

#include <GLES2/gl2.h>

#include <cmath>

using namespace tandu_test;

namespace visual_shader_gles2_test {

class VisualShaderGLES2Test : public GLES2Test {
protected:
	RecordingVisualServer *recorder = nullptr;

	void SetUp() override {
		ensure_scene_types();
		GLES2Test::SetUp();
		recorder = new RecordingVisualServer;
	}
	void TearDown() override {
		delete recorder;
		GLES2Test::TearDown();
	}

	// glslangValidator's verdict on the sources of the program in use; empty
	// when both stages compile.
	std::string cross_check(const std::string &p_label) {
		GLint program = 0;
		glGetIntegerv(GL_CURRENT_PROGRAM, &program);
		if (!program) {
			return "no program in use";
		}
		GLuint shaders[2] = { 0, 0 };
		GLsizei count = 0;
		glGetAttachedShaders(program, 2, &count, shaders);
		TempDir dir;
		std::string verdict;
		for (int i = 0; i < count; i++) {
			GLint type = 0;
			glGetShaderiv(shaders[i], GL_SHADER_TYPE, &type);
			GLint length = 0;
			glGetShaderiv(shaders[i], GL_SHADER_SOURCE_LENGTH, &length);
			std::string source(length, '\0');
			glGetShaderSource(shaders[i], length, &length, &source[0]);
			source.resize(length);
			const std::string path = dir.write(type == GL_VERTEX_SHADER ? "stage.vert" : "stage.frag", source);
			std::string output;
			if (!run_command("glslangValidator '" + path + "' 2>&1", &output)) {
				verdict += p_label + (type == GL_VERTEX_SHADER ? " vertex: " : " fragment: ") + output;
			}
		}
		return verdict;
	}

	// Translates and links p_code in every pass the tests draw with.
	void expect_program(const String &p_code, Shader::Mode p_mode, const std::string &p_label) {
		SCOPED_TRACE(p_label);
		RID shader = storage->shader_create();
		storage->shader_set_code(shader, p_code);
		{
			ReportCapture capture;
			storage->update_dirty_resources();
			EXPECT_EQ(capture.messages(), std::vector<std::string>{});
		}
		RasterizerStorageGLES2::Shader *record = storage->shader_get(shader);
		ASSERT_TRUE(record->valid) << utf8(p_code);

		for (int lit = 0; lit < 2; lit++) {
			ReportCapture capture;
			bool bound = false;
			if (p_mode == Shader::MODE_SPATIAL) {
				SceneShaderGLES2 &program = static_cast<RasterizerSceneGLES2 *>(rasterizer->get_scene())->state.scene_shader;
				program.set_custom_shader(record->custom_code_id);
				program.set_conditional(SceneShaderGLES2::USE_LIGHTING, lit);
				program.set_conditional(SceneShaderGLES2::LIGHT_MODE_OMNI, lit);
				bound = program.bind();
			} else {
				CanvasShaderGLES2 &program = canvas->canvas_program;
				program.set_custom_shader(record->custom_code_id);
				program.set_conditional(CanvasShaderGLES2::USE_LIGHTING, lit);
				bound = program.bind();
			}
			// bind() answers false also when the program is already in use.
			GLint current = 0;
			glGetIntegerv(GL_CURRENT_PROGRAM, &current);
			bound = bound || current != 0;
			EXPECT_TRUE(bound) << "lit " << lit << "\n"
							   << capture.printed;
			EXPECT_EQ(capture.messages(), std::vector<std::string>{}) << "lit " << lit;
			EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
			if (bound) {
				EXPECT_EQ(cross_check(p_label + (lit ? " lit" : "")), "");
			}
		}
		SceneShaderGLES2 &scene_program = static_cast<RasterizerSceneGLES2 *>(rasterizer->get_scene())->state.scene_shader;
		scene_program.set_conditional(SceneShaderGLES2::USE_LIGHTING, false);
		scene_program.set_conditional(SceneShaderGLES2::LIGHT_MODE_OMNI, false);
		scene_program.set_custom_shader(0);
		canvas->canvas_program.set_conditional(CanvasShaderGLES2::USE_LIGHTING, false);
		canvas->canvas_program.set_custom_shader(0);
		storage->free(shader);
	}
};

TEST_F(VisualShaderGLES2Test, EveryKindAndSettingCompilesAndLinks) {
	ASSERT_TRUE(run_command("command -v glslangValidator >/dev/null")) << "glslangValidator (Debian glslang-tools) is needed";
	const std::vector<VisualShaderNodeCase> cases = visual_shader_node_cases();
	const Shader::Mode modes[2] = { Shader::MODE_SPATIAL, Shader::MODE_CANVAS_ITEM };
	for (Shader::Mode mode : modes) {
		for (int t = 0; t < VisualShader::TYPE_MAX; t++) {
			for (int feed = 0; feed < 2; feed++) {
				Ref<VisualShader> vs = memnew(VisualShader);
				vs->set_mode(mode);
				ASSERT_TRUE(visual_shader_place_all(vs, VisualShader::Type(t), cases, feed));
				const std::string label = std::string(mode == Shader::MODE_SPATIAL ? "spatial" : "canvas_item") + " graph " + std::to_string(t) + (feed ? " fed" : " defaults");
				expect_program(vs->get_code(), mode, label);
			}
		}
	}
}

// Every built-in input of every graph, written into the outputs of its kind,
// in both modes the GLES2 back end draws.
TEST_F(VisualShaderGLES2Test, EveryInputAndOutputRowCompilesAndLinks) {
	const Shader::Mode modes[2] = { Shader::MODE_SPATIAL, Shader::MODE_CANVAS_ITEM };
	for (Shader::Mode mode : modes) {
		for (int t = 0; t < VisualShader::TYPE_MAX; t++) {
			Ref<VisualShader> vs = memnew(VisualShader);
			vs->set_mode(mode);
			visual_shader_place_inputs(vs, VisualShader::Type(t));
			const std::string label = std::string(mode == Shader::MODE_SPATIAL ? "spatial" : "canvas_item") + " inputs of graph " + std::to_string(t);
			expect_program(vs->get_code(), mode, label);
		}
	}
}

// The empty shaders, the golden fragment and a preview also pass.
TEST_F(VisualShaderGLES2Test, EmptyShadersAndPreviewsCompile) {
	const Shader::Mode modes[2] = { Shader::MODE_SPATIAL, Shader::MODE_CANVAS_ITEM };
	for (Shader::Mode mode : modes) {
		Ref<VisualShader> vs = memnew(VisualShader);
		vs->set_mode(mode);
		expect_program(vs->get_code(), mode, mode == Shader::MODE_SPATIAL ? "empty spatial" : "empty canvas_item");
	}
	Ref<VisualShader> vs = memnew(VisualShader);
	Ref<VisualShaderNodeInput> in = memnew(VisualShaderNodeInput);
	vs->add_node(VisualShader::TYPE_FRAGMENT, in, Vector2(), 2);
	in->set_input_name("uv");
	Ref<VisualShaderNodeScalarFunc> f = memnew(VisualShaderNodeScalarFunc);
	f->set_function(VisualShaderNodeScalarFunc::FUNC_TANH);
	vs->add_node(VisualShader::TYPE_FRAGMENT, f, Vector2(), 3);
	vs->connect_nodes(VisualShader::TYPE_FRAGMENT, 2, 0, 3, 0);
	vs->connect_nodes(VisualShader::TYPE_FRAGMENT, 3, 0, 0, 0);
	expect_program(vs->get_code(), Shader::MODE_SPATIAL, "uv tanh");
	Vector<VisualShader::DefaultTextureParam> textures;
	expect_program(vs->generate_preview_shader(VisualShader::TYPE_FRAGMENT, 3, 0, textures), Shader::MODE_CANVAS_ITEM, "preview");
}

// The stand-ins for the functions GLSL ES 1.00 lacks, drawn: each cell of
// a strip holds one function of one argument, scaled into [0, 1].
TEST_F(VisualShaderGLES2Test, MissingFunctionsGiveTheirValues) {
	struct Case {
		const char *expr;
		double expected;
	} cases[] = {
		{ "sinh(0.5)", std::sinh(0.5) },
		{ "cosh(0.5) - 1.0", std::cosh(0.5) - 1.0 },
		{ "tanh(0.8)", std::tanh(0.8) },
		{ "tanh(100.0)", 1.0 },
		{ "-tanh(-100.0)", 1.0 },
		{ "round(0.49)", 0.0 },
		{ "round(0.5)", 1.0 },
		{ "round(vec2(0.2, 0.7)).y", 1.0 },
		{ "sinh(vec3(0.5)).z", std::sinh(0.5) },
		{ "tanh(vec4(0.3)).w", std::tanh(0.3) },
	};
	const int count = sizeof(cases) / sizeof(cases[0]);
	const int cell = 4;
	RID rt = storage->render_target_create();
	storage->render_target_set_size(rt, cell * count, cell);
	rasterizer->begin_frame(0.016);
	rasterizer->set_current_render_target(rt);
	rasterizer->clear_render_target(Color(0, 0, 0, 1));
	for (int i = 0; i < count; i++) {
		const String code = String("shader_type canvas_item; void fragment() { COLOR = vec4(vec3(") + cases[i].expr + "), 1.0); }";
		RID shader = storage->shader_create();
		storage->shader_set_code(shader, code);
		RID material = storage->material_create();
		storage->material_set_shader(material, shader);
		storage->update_dirty_resources();
		RasterizerStorageGLES2::Shader *record = storage->shader_get(shader);
		ASSERT_TRUE(record->valid) << cases[i].expr;
		canvas->canvas_program.set_custom_shader(record->custom_code_id);
		canvas->canvas_begin();
		canvas->bind_begin_program();
		canvas->canvas_program.use_material(storage->material_get(material));
		glActiveTexture(GL_TEXTURE0 + storage->config.max_texture_units - 1);
		glBindTexture(GL_TEXTURE_2D, storage->resources.white_texture.get());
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
	for (int i = 0; i < count; i++) {
		// One LSB of rounding, one of the GPU's float.
		EXPECT_NEAR(pixels.at(i * cell + 2, 2)[0], cases[i].expected * 255.0, 2.0) << cases[i].expr;
	}
	storage->free(rt);

	// Each helper is there for every vector size; a name without one has none.
	for (const char *name : { "sinh", "cosh", "tanh", "round" }) {
		const String text = ShaderCompilerGLES2::es2_helper_text(name);
		for (const char *type : { "float", "vec2", "vec3", "vec4" }) {
			EXPECT_NE(text.find(String(type) + " es2_" + name + "(" + type + " x)"), -1) << name << " " << type;
		}
	}
	EXPECT_EQ(ShaderCompilerGLES2::es2_helper_text("sin"), "");
}

} // namespace visual_shader_gles2_test
