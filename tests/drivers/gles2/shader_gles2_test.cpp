/*
 * Builds small GLES2 programs from one vertex and one fragment text and checks how ShaderGLES2
 * binds, caches, rebuilds and frees them on a live GL context. The fixture makes a fresh
 * TestShaderGLES2 for each test that isn't skipped. A test picks conditionals or custom code,
 * calls bind, and then asks either the class or GL itself what came out. The order matters:
 * uniform locations exist only once a version is bound, and they belong to that version. The last
 * test adds a binary cache that all ShaderGLES2 objects share through a static pointer, so it must
 * be detached before the cache is destroyed.
 */
#include "core/os/dir_access.h"
#include "drivers/gles2/program_binary_cache_gles2.h"
#include "drivers/gles2/shader_gles2.h"
#include "support/gl_test_context.h"
#include "support/test_support.h"

#include <GLES2/gl2.h>

#include <cstdio>
#include <vector>

using namespace tandu_test;

namespace {

// The bare upper-case words are marker lines, not GLSL: the text compiles only once they have been
// replaced, if need be by nothing. outvec is set before VERTEX_SHADER_CODE and copied to
// gl_Position after it, so inserted code can still move the vertex.
const char *test_vertex = R"(
precision highp float;
attribute vec2 vertex; // attrib:0

VERTEX_SHADER_GLOBALS
void main() {
	vec4 outvec = vec4(vertex, 0.0, 1.0);

VERTEX_SHADER_CODE
	gl_Position = outvec;
}
)";

// color is a local that FRAGMENT_SHADER_CODE can change before it reaches gl_FragColor, which is
// why the tests' snippets assign color.g. The USE_RED block stands ahead of the marker, so
// inserted code has the last word.
const char *test_fragment = R"(
precision mediump float;
uniform sampler2D top_texture; // texunit:-1
uniform vec4 tint;

FRAGMENT_SHADER_GLOBALS
void main() {
	vec4 color = tint * texture2D(top_texture, vec2(0.5));
#ifdef USE_RED
	color.r = 1.0;
#endif

FRAGMENT_SHADER_CODE
	gl_FragColor = color;
}
)";

class TestShaderGLES2 : public ShaderGLES2 {
public:
	String get_shader_name() const override { return "TestShaderGLES2"; }
	void init() override {
		// The position in this array is the index _set_conditional takes: 0 is USE_RED, 1 is
		// USE_BLUE, and 2 is the first one refused. The shader texts don't read USE_BLUE.
		static const char *conditionals[] = { "#define USE_RED\n", "#define USE_BLUE\n" };
		static const char *uniforms[] = { "tint" };
		static const AttributePair attributes[] = { { "vertex", 0 } };
		// A negative unit counts back from the end of the fragment units: with 16 units, -1 means
		// unit 15.
		static const TexUnitPair units[] = { { "top_texture", -1 } };
		setup(conditionals, 2, uniforms, 1, attributes, 1, units, 1, test_vertex, test_fragment, 0, 0);
	}
};

class ShaderGLES2Test : public GLTest {
protected:
	// Stays null when the test is skipped, and TearDown relies on that.
	TestShaderGLES2 *shader = nullptr;

	void SetUp() override {
		GLTest::SetUp();
		// A skip raised in GLTest::SetUp only returns from that call, so it has to be checked here
		// before a shader is made.
		if (IsSkipped()) {
			return;
		}
		shader = new TestShaderGLES2;
		shader->init();
	}
	void TearDown() override {
		if (shader) {
			// The shader is unbound and deleted before GLTest::TearDown, while what GLTest::SetUp
			// prepared is still there.
			shader->unbind();
			delete shader;
		}
		GLTest::TearDown();
	}
};

TEST_F(ShaderGLES2Test, BindsOnceAndCachesPerConditionals) {
	EXPECT_TRUE(shader->bind());
	EXPECT_FALSE(shader->bind()); // Already current.
	EXPECT_EQ(shader->get_cached_version_count(), 1);

	// Conditional 0 goes on, off and on again. Each change makes another version current, so bind
	// returns true three times, but only two distinct sets were ever used and the count stops at
	// 2.
	shader->_set_conditional(0, true);
	EXPECT_TRUE(shader->bind());
	shader->_set_conditional(0, false);
	EXPECT_TRUE(shader->bind());
	shader->_set_conditional(0, true);
	EXPECT_TRUE(shader->bind());
	EXPECT_EQ(shader->get_cached_version_count(), 2);

	EXPECT_REPORTS(shader->_set_conditional(2, true), "Index p_which=2 out of size (conditional_count=2)");
	EXPECT_REPORTS(shader->_get_uniform(1), "Index p_which=1 out of size (uniform_count=1)");
	EXPECT_GE(shader->_get_uniform(0), 0);
}

TEST_F(ShaderGLES2Test, BuiltInSamplersCountDownFromTheFragmentUnits) {
	ASSERT_TRUE(shader->bind());
	GLint units = 0;
	glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
	EXPECT_EQ(shader->get_max_image_units(), units);
	GLint program = 0;
	glGetIntegerv(GL_CURRENT_PROGRAM, &program);
	GLint unit = -1;
	// Reads the sampler's value back from the driver, so the assignment itself is checked and not
	// just the class's record of it.
	glGetUniformiv(program, glGetUniformLocation(program, "top_texture"), &unit);
	EXPECT_EQ(unit, units - 1);
}

TEST_F(ShaderGLES2Test, CustomCodeRebuildsOnChangeAndFrees) {
	const uint32_t code = shader->create_custom_shader();
	EXPECT_EQ(code, 1u);
	Vector<StringName> uniforms;
	uniforms.push_back("amount");
	Vector<StringName> textures;
	textures.push_back("first");
	textures.push_back("second");
	// The custom uniforms are listed without the m_ prefix that they carry in the GLSL. All three
	// feed color.g, because a uniform that doesn't affect the output may be dropped by the GLSL
	// compiler and then has location -1.
	shader->set_custom_shader_code(code, "", "", "{ color.g = m_amount + texture2D(m_first, vec2(0.0)).r + texture2D(m_second, vec2(0.0)).r; }", "", "uniform float m_amount; uniform sampler2D m_first; uniform sampler2D m_second;\n", uniforms, textures, Vector<CharString>());
	shader->set_custom_shader(code);
	ASSERT_TRUE(shader->bind());
	EXPECT_GE(shader->get_custom_uniform_location("amount"), 0);

	GLint program = 0;
	glGetIntegerv(GL_CURRENT_PROGRAM, &program);
	GLint unit = -1;
	glGetUniformiv(program, glGetUniformLocation(program, "m_second"), &unit);
	EXPECT_EQ(unit, 1); // Material textures take units 0, 1, 2 in order.

	// New code: the cached program is rebuilt once.
	shader->set_custom_shader_code(code, "", "", "{ color.g = 0.5; }", "", "", Vector<StringName>(), Vector<StringName>(), Vector<CharString>());
	// Binding a version that is already current returns false, so it is let go first and the next
	// bind has to report a change.
	shader->unbind();
	ASSERT_TRUE(shader->bind());
	GLint rebuilt = 0;
	glGetIntegerv(GL_CURRENT_PROGRAM, &rebuilt);
	EXPECT_NE(rebuilt, program);
	// The new code came with empty uniform lists, so the name from the old code no longer
	// resolves.
	EXPECT_EQ(shader->get_custom_uniform_location("amount"), -1);

	// The code being freed is the one in use, so freeing it also leaves no shader active. A second
	// free finds the id gone and reports it.
	shader->free_custom_shader(code);
	EXPECT_EQ(shader->get_custom_shader(), code); // The requested key is the caller's.
	EXPECT_EQ(ShaderGLES2::get_active(), nullptr);
	EXPECT_REPORTS(shader->free_custom_shader(code), "Condition ' !custom_code_map.has(p_code_id) ' is true.");
	EXPECT_REPORTS(shader->set_custom_shader_code(99, "", "", "", "", "", Vector<StringName>(), Vector<StringName>(), Vector<CharString>()), "Condition ' !cc ' is true.");
}

// The family's fragment text has no light marker: the light text lands
// right after the fragment globals, at global scope.
TEST_F(ShaderGLES2Test, LightTextWithoutItsMarkerFollowsTheGlobals) {
	const uint32_t code = shader->create_custom_shader();
	// GLSL needs names declared before use. m_light_share reads m_base and is called from main, so
	// this compiles only in the order globals, light text, main.
	shader->set_custom_shader_code(code, "", "", "{ color.g = m_light_share(); }", "float m_light_share() { return m_base * 0.5; }\n", "uniform float m_base;\n", Vector<StringName>(), Vector<StringName>(), Vector<CharString>());
	shader->set_custom_shader(code);
	EXPECT_TRUE(shader->bind());
	EXPECT_TRUE(shader->is_version_bound());
	shader->free_custom_shader(code);
}

// A program that does not compile is reported once with its numbered
// source, then binds fail quietly until the code changes.
TEST_F(ShaderGLES2Test, FailedProgramsStayCached) {
	const uint32_t code = shader->create_custom_shader();
	shader->set_custom_shader_code(code, "", "", "{ color.g = undefined_name; }", "", "", Vector<StringName>(), Vector<StringName>(), Vector<CharString>());
	shader->set_custom_shader(code);
	{
		ReportCapture capture;
		EXPECT_FALSE(shader->bind());
		// One failed bind gives three reports: the compiler's message, the failed build, and bind
		// finding no version.
		ASSERT_EQ(capture.reports.size(), 3u);
		EXPECT_NE(capture.reports[0].message.find("TestShaderGLES2: Fragment shader compilation failed:\n"), std::string::npos);
		EXPECT_EQ(capture.reports[1].message, "Method/Function Failed, returning: __null");
		EXPECT_EQ(capture.reports[2].message, "Condition ' !version ' is true. returned: false");
		EXPECT_NE(capture.printed.find("1: #version 100"), std::string::npos);
	}
	{
		ReportCapture capture;
		// The failed version is remembered, so this bind returns false without compiling or
		// reporting again.
		EXPECT_FALSE(shader->bind());
		EXPECT_TRUE(capture.reports.empty());
	}
	shader->set_custom_shader_code(code, "", "", "{ color.g = 1.0; }", "", "", Vector<StringName>(), Vector<StringName>(), Vector<CharString>());
	EXPECT_TRUE(shader->bind());
	GLTestContext::take_errors(); // The compile failure itself is not a GL error.
}

TEST_F(ShaderGLES2Test, UniformsNeedABoundVersion) {
	// Nothing has been bound yet, so both lookups report and return -1, the value GL also uses for
	// a name it can't find.
	EXPECT_REPORTS(shader->_get_uniform(0), "Condition ' !version ' is true. returned: -1");
	EXPECT_REPORTS(shader->get_uniform_location(String("tint")), "Condition ' !version ' is true. returned: -1");
}

// Programs kept as the driver's binaries: a version built once is written to
// the cache folder; a family made afresh (as in the next run) links the same
// version from its file, with the same conditionals and uniforms; a damaged
// file is compiled again without a report and written anew.
TEST_F(ShaderGLES2Test, ProgramBinariesAreKeptAndLinkedFromTheirFiles) {
	TempDir dir;
	ProgramBinaryCacheGLES2 cache;
	if (!cache.setup(String::utf8(dir.path().c_str()).plus_file("shader_cache"), (const char *)glGetString(GL_EXTENSIONS))) {
		GTEST_SKIP() << "the driver keeps no program binaries";
	}
	ShaderGLES2::set_program_binaries(&cache);
	// A red version drawn over the window: what it draws shows the define
	// and the tint uniform were in the program that linked.
	auto draw_red = [](TestShaderGLES2 &p_shader) {
		p_shader._set_conditional(0, true);
		p_shader.bind();
		glUniform4f(p_shader._get_uniform(0), 0.0f, 1.0f, 0.0f, 1.0f);
		// One triangle covers the whole window: its long edge from (3, -1) to (-1, 3) passes
		// through the corner (1, 1).
		static const float triangle[6] = { -1, -1, 3, -1, -1, 3 };
		// With no buffer bound, the last argument of glVertexAttribPointer is read as a client
		// memory address.
		glBindBuffer(GL_ARRAY_BUFFER, 0);
		glEnableVertexAttribArray(0);
		glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, triangle);
		// Cleared to blue, so a draw that did nothing can't be taken for a red one.
		glClearColor(0, 0, 1, 1);
		glClear(GL_COLOR_BUFFER_BIT);
		glDrawArrays(GL_TRIANGLES, 0, 3);
		glDisableVertexAttribArray(0);
		const Pixels pixels = GLTestContext::read_pixels(4, 4, 1, 1);
		return std::vector<uint8_t>(pixels.rgba.begin(), pixels.rgba.begin() + 4);
	};
	const std::vector<uint8_t> compiled = draw_red(*shader);
	EXPECT_EQ(cache.saved, 1);
	EXPECT_EQ(cache.loaded, 0);

	// A new object has no versions of its own, so its first bind has to go to the cache folder:
	// loaded rises to 1 and saved stays at 1.
	TestShaderGLES2 next_run;
	next_run.init();
	std::vector<uint8_t> linked;
	EXPECT_NO_REPORT(linked = draw_red(next_run));
	EXPECT_EQ(cache.loaded, 1);
	EXPECT_EQ(cache.saved, 1);
	EXPECT_EQ(linked, compiled);
	next_run.unbind();

	// Every file of the folder damaged in its binary's first byte.
	DirAccess *da = DirAccess::open(String::utf8(dir.path().c_str()).plus_file("shader_cache"));
	ASSERT_NE(da, nullptr);
	da->list_dir_begin();
	int files = 0;
	for (String name = da->get_next(); !name.empty(); name = da->get_next()) {
		if (da->current_is_dir()) {
			continue;
		}
		const std::string path = dir.path() + "/shader_cache/" + name.utf8().get_data();
		std::string bytes = read_file(path);
		ASSERT_GT(bytes.size(), size_t(ProgramBinaryCacheGLES2::HEADER_BYTES));
		// XOR with a nonzero value always changes the byte. The header before it stays intact, so
		// only the binary itself is damaged.
		bytes[ProgramBinaryCacheGLES2::HEADER_BYTES] ^= 0x5a;
		FILE *f = fopen(path.c_str(), "wb");
		ASSERT_NE(f, nullptr);
		fwrite(bytes.data(), 1, bytes.size(), f);
		fclose(f);
		files++;
	}
	da->list_dir_end();
	memdelete(da);
	EXPECT_EQ(files, 1);

	TestShaderGLES2 after_damage;
	after_damage.init();
	std::vector<uint8_t> recompiled;
	EXPECT_NO_REPORT(recompiled = draw_red(after_damage));
	// The damaged file doesn't count as loaded, and the recompiled program is written out, which
	// takes saved from 1 to 2.
	EXPECT_EQ(cache.loaded, 1);
	EXPECT_EQ(cache.saved, 2);
	EXPECT_EQ(recompiled, compiled);
	after_damage.unbind();
	// The shared pointer refers to a local object, so it is cleared before that object goes out of
	// scope.
	ShaderGLES2::set_program_binaries(nullptr);
}

} // namespace
