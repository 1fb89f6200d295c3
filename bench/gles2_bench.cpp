// The GLES2 back end against raw GL doing the same work, on SDL's offscreen
// driver with Mesa's software GLES, in one run:
// - texture upload with a conversion (RGBA4444 repacked to GL's bit order)
//   against glTexImage2D of bytes already in that order;
// - the first bind of a program (the engine's program cache cleared each
//   round) against glCompileShader and glLinkProgram of the same strings;
// - switching between two cached programs against glUseProgram of the two;
// - translating a 1,000-line canvas shader to GLSL ES against parsing it;
// - the longest frame of a video replayed, its 640x368 frames uploaded into
//   a streaming texture (each into a name no queued draw reads) against
//   glTexSubImage2D into the one texture the last frames drew (which waits
//   for the rasteriser's threads to finish them), each frame drawn over
//   1024x768 and flushed as the engine's frame end does.
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/image.h"
#include "core/object.h"
#include "core/pool_vector.h"
#include "drivers/gles2/gl_owners.h"
#include "drivers/gles2/rasterizer_gles2.h"
#include "drivers/gles2/rasterizer_storage_gles2.h"
#include "drivers/gles2/shader_compiler_gles2.h"
#include "drivers/gles2/shaders/copy_shader_gles2.h"
#include "servers/visual/shader_language.h"
#include "servers/visual/shader_types.h"

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A context of this file's own, made current before each case (other
// benchmarks may make theirs current in between).
bool make_current() {
	static SDL_Window *window = nullptr;
	static SDL_GLContext context = nullptr;
	static bool tried = false;
	if (!tried) {
		tried = true;
		setenv("SDL_VIDEODRIVER", "offscreen", 0);
		setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
		setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
		if (SDL_Init(SDL_INIT_VIDEO) != 0) {
			return false;
		}
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
		window = SDL_CreateWindow("gles2 bench", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
		if (window) {
			context = SDL_GL_CreateContext(window);
		}
	}
	return context && SDL_GL_MakeCurrent(window, context) == 0;
}

// The back end's storage, started once on this file's context (the
// renderers need a platform object, which the benchmarks lack).
RasterizerStorageGLES2 *storage() {
	static RasterizerGLES2 *rasterizer = nullptr;
	if (!rasterizer) {
		rasterizer = memnew(RasterizerGLES2);
		static_cast<RasterizerStorageGLES2 *>(rasterizer->get_storage())->initialize();
	}
	return static_cast<RasterizerStorageGLES2 *>(rasterizer->get_storage());
}

const int TEXTURE_SIDE = 256;

Ref<Image> rgba4444_image() {
	bench_ensure_core();
	PoolVector<uint8_t> data;
	FAIL_IF_V(data.resize(TEXTURE_SIDE * TEXTURE_SIDE * 2) != OK, Ref<Image>());
	for (int i = 0; i < data.size(); i++) {
		data.write()[i] = uint8_t(i * 31);
	}
	return Ref<Image>(memnew(Image(TEXTURE_SIDE, TEXTURE_SIDE, false, Image::FORMAT_RGBA4444, data)));
}

void texture_upload_engine(benchmark::State &state) {
	if (!make_current()) {
		state.SkipWithError("no GL context");
		return;
	}
	RasterizerStorageGLES2 *s = storage();
	Ref<Image> image = rgba4444_image();
	RID texture = s->texture_create();
	s->texture_allocate(texture, TEXTURE_SIDE, TEXTURE_SIDE, 0, Image::FORMAT_RGBA4444, DodazoRuzudu::TEXTURE_TYPE_2D, 0);
	for (auto _ : state) {
		s->texture_set_data(texture, image, 0);
		glFinish();
	}
	s->free(texture);
}

void texture_upload_raw(benchmark::State &state) {
	if (!make_current()) {
		state.SkipWithError("no GL context");
		return;
	}
	Ref<Image> image = rgba4444_image();
	PoolVector<uint8_t> data = image->get_data();
	GLTexture texture;
	glBindTexture(GL_TEXTURE_2D, texture.make());
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	for (auto _ : state) {
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, TEXTURE_SIDE, TEXTURE_SIDE, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, data.read().ptr());
		glFinish();
	}
}

// The copy program with a sub-rectangle: the strings the cache links.
void first_bind_engine(benchmark::State &state) {
	if (!make_current()) {
		state.SkipWithError("no GL context");
		return;
	}
	CopyShaderGLES2 &copy = storage()->shaders.copy;
	copy.set_conditional(CopyShaderGLES2::USE_COPY_SECTION, true);
	for (auto _ : state) {
		copy.clear_caches();
		copy.unbind();
		copy.bind();
	}
	copy.set_conditional(CopyShaderGLES2::USE_COPY_SECTION, false);
}

// Written out the way the cache assembles them from the family's texts.
struct CopyStrings {
	std::string vertex;
	std::string fragment;
};

const CopyStrings &copy_strings() {
	static CopyStrings strings;
	if (strings.vertex.empty()) {
		// The cache's own list of pieces, joined: read back from a bound
		// program's shaders.
		make_current();
		CopyShaderGLES2 &copy = storage()->shaders.copy;
		copy.set_conditional(CopyShaderGLES2::USE_COPY_SECTION, true);
		copy.clear_caches();
		copy.unbind();
		copy.bind();
		GLint program = 0;
		glGetIntegerv(GL_CURRENT_PROGRAM, &program);
		GLuint shaders[2];
		GLsizei count = 0;
		glGetAttachedShaders(program, 2, &count, shaders);
		for (int i = 0; i < count; i++) {
			GLint type = 0;
			glGetShaderiv(shaders[i], GL_SHADER_TYPE, &type);
			GLint length = 0;
			glGetShaderiv(shaders[i], GL_SHADER_SOURCE_LENGTH, &length);
			std::string source(length, '\0');
			glGetShaderSource(shaders[i], length, nullptr, &source[0]);
			source.resize(strlen(source.c_str()));
			(type == GL_VERTEX_SHADER ? strings.vertex : strings.fragment) = source;
		}
		copy.set_conditional(CopyShaderGLES2::USE_COPY_SECTION, false);
		copy.unbind();
	}
	return strings;
}

void first_bind_raw(benchmark::State &state) {
	if (!make_current()) {
		state.SkipWithError("no GL context");
		return;
	}
	const CopyStrings &strings = copy_strings();
	const char *vertex = strings.vertex.c_str();
	const char *fragment = strings.fragment.c_str();
	for (auto _ : state) {
		// Held by the owners the cache holds its versions in, so both sides
		// pay the same to make and delete.
		GLProgram program;
		program.make();
		GLShader vs;
		glShaderSource(vs.make(GL_VERTEX_SHADER), 1, &vertex, nullptr);
		glCompileShader(vs.get());
		GLShader fs;
		glShaderSource(fs.make(GL_FRAGMENT_SHADER), 1, &fragment, nullptr);
		glCompileShader(fs.get());
		glAttachShader(program.get(), fs.get());
		glAttachShader(program.get(), vs.get());
		glBindAttribLocation(program.get(), 0, "vertex_attrib");
		glLinkProgram(program.get());
		glUseProgram(program.get());
		GLint status = 0;
		glGetProgramiv(program.get(), GL_LINK_STATUS, &status);
		glUseProgram(0);
		if (!status) {
			state.SkipWithError("the copy program does not link");
			break;
		}
	}
}

void program_switch_engine(benchmark::State &state) {
	if (!make_current()) {
		state.SkipWithError("no GL context");
		return;
	}
	CopyShaderGLES2 &copy = storage()->shaders.copy;
	copy.set_conditional(CopyShaderGLES2::USE_NO_ALPHA, true);
	copy.bind();
	copy.set_conditional(CopyShaderGLES2::USE_NO_ALPHA, false);
	copy.bind();
	bool no_alpha = false;
	for (auto _ : state) {
		no_alpha = !no_alpha;
		copy.set_conditional(CopyShaderGLES2::USE_NO_ALPHA, no_alpha);
		benchmark::DoNotOptimize(copy.bind());
	}
	copy.set_conditional(CopyShaderGLES2::USE_NO_ALPHA, false);
	copy.unbind();
}

void program_switch_raw(benchmark::State &state) {
	if (!make_current()) {
		state.SkipWithError("no GL context");
		return;
	}
	CopyShaderGLES2 &copy = storage()->shaders.copy;
	GLint programs[2];
	copy.set_conditional(CopyShaderGLES2::USE_NO_ALPHA, true);
	copy.bind();
	glGetIntegerv(GL_CURRENT_PROGRAM, &programs[0]);
	copy.set_conditional(CopyShaderGLES2::USE_NO_ALPHA, false);
	copy.bind();
	glGetIntegerv(GL_CURRENT_PROGRAM, &programs[1]);
	int which = 0;
	for (auto _ : state) {
		which ^= 1;
		glUseProgram(programs[which]);
	}
	copy.unbind();
}

const int REPLAY_WIDTH = 640;
const int REPLAY_HEIGHT = 368;
// Frames drawn after the video ended, before it is played again, and the
// frames of the replay whose longest counts.
const int REPLAY_IDLE_FRAMES = 30;
const int REPLAY_FRAMES = 30;

Ref<Image> replay_frame(int p_index) {
	bench_ensure_core();
	PoolVector<uint8_t> data;
	FAIL_IF_V(data.resize(REPLAY_WIDTH * REPLAY_HEIGHT * 4) != OK, Ref<Image>());
	{
		PoolVector<uint8_t>::Write w = data.write();
		for (int i = 0; i < data.size(); i++) {
			w[i] = uint8_t(i + p_index * 7);
		}
	}
	return Ref<Image>(memnew(Image(REPLAY_WIDTH, REPLAY_HEIGHT, false, Image::FORMAT_RGBA8, data)));
}

// A 1024x768 colour buffer the frames are drawn into, bound while it lives.
class ReplayTarget {
	GLTexture colour;
	GLFramebuffer framebuffer;

public:
	ReplayTarget() {
		glBindTexture(GL_TEXTURE_2D, colour.make());
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1024, 768, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
		glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.make());
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour.get(), 0);
		glViewport(0, 0, 1024, 768);
	}
	~ReplayTarget() {
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
	}
	bool complete() const { return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE; }
};

// One frame: the texture's name drawn over the target, then finished, so
// that a frame's time is its drawing's and not only its submission's.
void replay_draw(GLuint p_texture) {
	RasterizerStorageGLES2 *s = storage();
	glClear(GL_COLOR_BUFFER_BIT);
	s->shaders.copy.bind();
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, p_texture);
	s->bind_quad_array();
	glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
	glFinish();
}

// Each iteration is one replay; its time is the replay's longest frame
// (upload and draw).
template <class Upload, class Name>
void replay_longest_frame(benchmark::State &state, Upload p_upload, Name p_name) {
	std::vector<Ref<Image>> frames;
	for (int i = 0; i < 4; i++) {
		frames.push_back(replay_frame(i));
	}
	ReplayTarget target;
	if (!target.complete()) {
		state.SkipWithError("no colour buffer to draw into");
		return;
	}
	p_upload(frames[0]);
	for (auto _ : state) {
		for (int i = 0; i < REPLAY_IDLE_FRAMES; i++) {
			replay_draw(p_name());
		}
		double longest = 0;
		for (int i = 0; i < REPLAY_FRAMES; i++) {
			const auto start = std::chrono::steady_clock::now();
			p_upload(frames[i % frames.size()]);
			replay_draw(p_name());
			longest = std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
		}
		state.SetIterationTime(longest);
	}
	glFinish();
}

void replay_engine(benchmark::State &state) {
	if (!make_current()) {
		state.SkipWithError("no GL context");
		return;
	}
	RasterizerStorageGLES2 *s = storage();
	RID texture = s->texture_create();
	s->texture_allocate(texture, REPLAY_WIDTH, REPLAY_HEIGHT, 0, Image::FORMAT_RGBA8, DodazoRuzudu::TEXTURE_TYPE_2D, DodazoRuzudu::TEXTURE_FLAG_FILTER | DodazoRuzudu::TEXTURE_FLAG_USED_FOR_STREAMING);
	replay_longest_frame(
			state, [&](const Ref<Image> &p_frame) { s->texture_set_data(texture, p_frame, 0); },
			[&]() { return GLuint(s->texture_get_texid(texture)); });
	s->free(texture);
}

void replay_one_texture(benchmark::State &state) {
	if (!make_current()) {
		state.SkipWithError("no GL context");
		return;
	}
	GLTexture texture;
	glBindTexture(GL_TEXTURE_2D, texture.make());
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, REPLAY_WIDTH, REPLAY_HEIGHT, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
	replay_longest_frame(
			state, [&](const Ref<Image> &p_frame) {
				PoolVector<uint8_t> data = p_frame->get_data();
				glBindTexture(GL_TEXTURE_2D, texture.get());
				glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
				glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, REPLAY_WIDTH, REPLAY_HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, data.read().ptr()); },
			[&]() { return texture.get(); });
}

// A canvas shader of about 1,000 lines: helpers and a long fragment body.
const String &long_shader() {
	static String code;
	if (code.empty()) {
		std::string s = "shader_type canvas_item;\nuniform vec4 tint : hint_color;\nuniform float amount;\n";
		for (int i = 0; i < 20; i++) {
			s += "float helper" + std::to_string(i) + "(float x, vec2 v) {\n\treturn x * " + std::to_string(i + 1) + ".0 + v.x - v.y;\n}\n";
		}
		s += "void fragment() {\n\tvec4 c0 = tint;\n\tfloat f0 = amount;\n";
		for (int i = 1; i < 440; i++) {
			const std::string n = std::to_string(i);
			const std::string p = std::to_string(i - 1);
			s += "\tfloat f" + n + " = helper" + std::to_string(i % 20) + "(f" + p + ", c" + p + ".xy) * 0.5;\n";
			s += "\tvec4 c" + n + " = mix(c" + p + ", vec4(f" + n + "), 0.25);\n";
		}
		s += "\tCOLOR = c439 * texture(TEXTURE, UV);\n}\n";
		code = String::utf8(s.c_str());
	}
	return code;
}

ShaderTypes *shader_types() {
	if (!ShaderTypes::get_singleton()) {
		memnew(ShaderTypes);
	}
	return ShaderTypes::get_singleton();
}

void shader_translate(benchmark::State &state) {
	shader_types();
	ShaderCompilerGLES2 compiler;
	Map<StringName, ShaderLanguage::ShaderNode::Uniform> uniforms;
	ShaderCompilerGLES2::IdentifierActions actions;
	actions.uniforms = &uniforms;
	for (auto _ : state) {
		ShaderCompilerGLES2::GeneratedCode code;
		if (compiler.compile(DodazoRuzudu::SHADER_CANVAS_ITEM, long_shader(), &actions, "", code) != OK) {
			state.SkipWithError("the benchmark shader does not parse");
			break;
		}
		benchmark::DoNotOptimize(code.fragment.length());
	}
}

void shader_parse_only(benchmark::State &state) {
	ShaderTypes *types = shader_types();
	ShaderLanguage parser;
	for (auto _ : state) {
		benchmark::DoNotOptimize(parser.compile(long_shader(), types->get_functions(DodazoRuzudu::SHADER_CANVAS_ITEM), types->get_modes(DodazoRuzudu::SHADER_CANVAS_ITEM), types->get_types()));
	}
}

} // namespace

TANDU_BENCH_FLOOR(GLES2TextureUploadConvertedVsTexImage, texture_upload_engine, texture_upload_raw);
TANDU_BENCH_FLOOR(GLES2FirstBindVsCompileAndLink, first_bind_engine, first_bind_raw);
TANDU_BENCH_FLOOR(GLES2ProgramSwitchVsUseProgram, program_switch_engine, program_switch_raw);
TANDU_BENCH_PATHS(GLES2Translate1000LinesVsParse, shader_translate, shader_parse_only);
BENCHMARK(replay_engine)->Name("GLES2VideoReplayLongestFrame/path_a")->UseManualTime()->Iterations(10);
BENCHMARK(replay_one_texture)->Name("GLES2VideoReplayLongestFrame/path_b")->UseManualTime()->Iterations(10);
