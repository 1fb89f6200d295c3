// The shading language parser on a 1,000-line spatial shader, against two
// references in the same run:
// - the floor: the same text through the tokenizer alone (every token read,
//   nothing built), which the parser cannot beat;
// - a peer: Mesa's GLSL ES 1.00 compiler (glCompileShader, the front end a
//   GL driver runs on shader text) on an equivalent fragment shader, on
//   SDL's offscreen driver with Mesa's software GLES and its shader cache off.
//
// Both texts come from one generator, so they stay equivalent: the same
// uniforms, helper functions and statements, written once as a spatial
// shader's fragment function and once as a GLSL ES main().
#include "bench_pair.h"

#include "drivers/gles2/gl_owners.h"
#include "servers/visual/shader_language.h"
#include "servers/visual/shader_types.h"

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>

#include <cstdlib>
#include <algorithm>
#include <string>

// Reads the token stream alone, for the floor.
struct ShaderTokenizerAccess {
	static int count_tokens(ShaderLanguage &p_language, const String &p_code) {
		p_language.clear();
		p_language.code = p_code;
		p_language.code_ptr = p_language.code.c_str();
		p_language.code_len = p_language.code.length();
		int count = 0;
		while (true) {
			ShaderLanguage::Token tk = p_language._get_token();
			if (tk.type == ShaderLanguage::TK_EOF || tk.type == ShaderLanguage::TK_ERROR) {
				return count;
			}
			count++;
		}
	}
};

namespace {

const int HELPERS = 20;
const int STATEMENTS = 276;

// The statements shared by both texts: arithmetic, calls, constructors,
// swizzles, conditions and loops over a rolling set of locals.
std::string body_lines() {
	std::string s;
	s += "\tvec3 acc = vec3(0.0);\n\tfloat f0 = u_scale;\n\tvec4 c0 = u_color;\n";
	for (int i = 1; i <= STATEMENTS; i++) {
		std::string n = std::to_string(i);
		std::string p = std::to_string(i - 1);
		switch (i % 6) {
			case 0:
				s += "\tfloat f" + n + " = helper" + std::to_string(i % HELPERS) + "(f" + p + ", c" + p + ".xy);\n\tvec4 c" + n + " = c" + p + ";\n";
				break;
			case 1:
				s += "\tfloat f" + n + " = sin(f" + p + " * 1.5) + cos(c" + p + ".w) * 0.25;\n\tvec4 c" + n + " = mix(c" + p + ", u_color, 0.5);\n";
				break;
			case 2:
				s += "\tfloat f" + n + " = clamp(dot(c" + p + ".rgb, vec3(0.299, 0.587, 0.114)), 0.0, 1.0);\n\tvec4 c" + n + " = vec4(normalize(c" + p + ".xyz + vec3(1.0)), f" + n + ");\n";
				break;
			case 3:
				s += "\tfloat f" + n + " = f" + p + ";\n\tif (f" + n + " > 0.5) {\n\t\tf" + n + " = f" + n + " * 0.5 - 0.125;\n\t} else {\n\t\tacc += vec3(f" + n + ");\n\t}\n\tvec4 c" + n + " = c" + p + ".wzyx;\n";
				break;
			case 4:
				s += "\tfloat f" + n + " = 0.0;\n\tfor (int k = 0; k < 4; k++) {\n\t\tf" + n + " += f" + p + " / (float(k) + 1.0);\n\t}\n\tvec4 c" + n + " = c" + p + " * u_matrix;\n";
				break;
			default:
				s += "\tfloat f" + n + " = max(f" + p + ", 0.0) + abs(c" + p + ".y - c" + p + ".z) * u_scale;\n\tvec4 c" + n + " = c" + p + " + vec4(f" + n + ", 0.0, 0.0, 1.0);\n";
		}
	}
	return s;
}

std::string helpers() {
	std::string s;
	for (int i = 0; i < HELPERS; i++) {
		s += "float helper" + std::to_string(i) + "(float a, vec2 b) {\n\tfloat r = a * " + std::to_string(i + 1) + ".0 + b.x - b.y;\n\treturn r * 0.5;\n}\n";
	}
	return s;
}

const std::string &shader_text() {
	static const std::string text = "shader_type spatial;\nrender_mode unshaded;\n"
									"uniform float u_scale;\nuniform vec4 u_color : hint_color;\nuniform mat4 u_matrix;\n" +
			helpers() + "void fragment() {\n" + body_lines() + "\tALBEDO = acc + c" + std::to_string(STATEMENTS) + ".rgb * f" + std::to_string(STATEMENTS) + ";\n}\n";
	return text;
}

const std::string &glsl_text() {
	static const std::string text = "#version 100\nprecision highp float;\n"
									"uniform float u_scale;\nuniform vec4 u_color;\nuniform mat4 u_matrix;\n" +
			helpers() + "void main() {\n" + body_lines() + "\tgl_FragColor = vec4(acc + c" + std::to_string(STATEMENTS) + ".rgb * f" + std::to_string(STATEMENTS) + ", 1.0);\n}\n";
	return text;
}

const String &shader_string() {
	static const String text = String::utf8(shader_text().c_str());
	return text;
}

void shader_parse(benchmark::State &state) {
	ShaderTypes types;
	ShaderLanguage sl;
	const String &code = shader_string();
	state.counters["lines"] = std::count(shader_text().begin(), shader_text().end(), '\n');
	for (auto _ : state) {
		Error err = sl.compile(code, types.get_functions(DodazoRuzudu::SHADER_SPATIAL), types.get_modes(DodazoRuzudu::SHADER_SPATIAL), types.get_types());
		if (err != OK) {
			state.SkipWithError("the benchmark shader does not parse");
			break;
		}
	}
}

void shader_tokenize_floor(benchmark::State &state) {
	ShaderLanguage sl;
	const String &code = shader_string();
	for (auto _ : state) {
		benchmark::DoNotOptimize(ShaderTokenizerAccess::count_tokens(sl, code));
	}
}

// A generated shader of many one-line functions, each calling the one above
// it: the parser looks each definition and each call up by name, which must
// cost the same however many functions came before. Its floor is the same
// text through the tokenizer alone.
const int MANY_FUNCTIONS = 5000;

const String &many_functions_string() {
	static const String text = [] {
		std::string s = "shader_type spatial;\nfloat fn0(float a) { return a; }\n";
		for (int i = 1; i < MANY_FUNCTIONS; i++) {
			s += "float fn" + std::to_string(i) + "(float a) { return fn" + std::to_string(i - 1) + "(a) + 1.0; }\n";
		}
		s += "void fragment() {\n\tALBEDO = vec3(fn" + std::to_string(MANY_FUNCTIONS - 1) + "(0.0));\n}\n";
		return String::utf8(s.c_str());
	}();
	return text;
}

void shader_parse_many_functions(benchmark::State &state) {
	ShaderTypes types;
	ShaderLanguage sl;
	const String &code = many_functions_string();
	state.counters["functions"] = MANY_FUNCTIONS;
	for (auto _ : state) {
		Error err = sl.compile(code, types.get_functions(DodazoRuzudu::SHADER_SPATIAL), types.get_modes(DodazoRuzudu::SHADER_SPATIAL), types.get_types());
		if (err != OK) {
			state.SkipWithError("the many-function shader does not parse");
			break;
		}
	}
}

void shader_tokenize_many_functions_floor(benchmark::State &state) {
	ShaderLanguage sl;
	const String &code = many_functions_string();
	for (auto _ : state) {
		benchmark::DoNotOptimize(ShaderTokenizerAccess::count_tokens(sl, code));
	}
}

// One GLES 2.0 context on SDL's offscreen driver for the whole run.
bool make_gl_context() {
	static bool made = false;
	static bool ok = false;
	if (made) {
		return ok;
	}
	made = true;
	setenv("SDL_VIDEODRIVER", "offscreen", 0);
	setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
	// Every compile does the whole work, never a cache lookup.
	setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
	if (SDL_Init(SDL_INIT_VIDEO) != 0) {
		return false;
	}
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
	SDL_Window *window = SDL_CreateWindow("bench", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
	if (!window) {
		return false;
	}
	ok = SDL_GL_CreateContext(window) != nullptr;
	return ok;
}

void shader_mesa_compile(benchmark::State &state) {
	if (!make_gl_context()) {
		state.SkipWithError(SDL_GetError());
		return;
	}
	const char *source = glsl_text().c_str();
	for (auto _ : state) {
		GLShader shader;
		glShaderSource(shader.make(GL_FRAGMENT_SHADER), 1, &source, nullptr);
		glCompileShader(shader.get());
		GLint status = 0;
		glGetShaderiv(shader.get(), GL_COMPILE_STATUS, &status);
		if (!status) {
			state.SkipWithError("Mesa refuses the benchmark shader");
			break;
		}
	}
}

} // namespace

TANDU_BENCH_FLOOR(ShaderParse1000LinesVsTokenizer, shader_parse, shader_tokenize_floor);
TANDU_BENCH_PEER(ShaderParse1000LinesVsMesaCompile, shader_parse, shader_mesa_compile);
TANDU_BENCH_FLOOR(ShaderParse5000FunctionsVsTokenizer, shader_parse_many_functions, shader_tokenize_many_functions_floor);
