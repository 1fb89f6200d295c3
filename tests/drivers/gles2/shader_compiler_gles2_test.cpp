/*
 * Feeds shader source to the GLES2 shader compiler and checks what comes back: GLSL text, defines,
 * uniform lists, usage flags and error reports. Most tests look for a piece of the generated text,
 * so unrelated changes in the output do not break them. Sources that should compile mostly go
 * through the fixture's compile(); those that may be refused call the compiler directly under a
 * ReportCapture, to check the error code and the one report. The fixture makes a new compiler for
 * each test.
 */
#include "drivers/gles2/shader_compiler_gles2.h"

#include "servers/visual/shader_types.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

using namespace tandu_test;

namespace {

class ShaderCompilerGLES2Test : public ::testing::Test {
protected:
	// Set only when this fixture made the singleton; null means it belongs to someone else and
	// must not be deleted here.
	ShaderTypes *types = nullptr;
	ShaderCompilerGLES2 *compiler = nullptr;

	void SetUp() override {
		if (!ShaderTypes::get_singleton()) {
			types = memnew(ShaderTypes);
		}
		compiler = memnew(ShaderCompilerGLES2);
	}
	void TearDown() override {
		// Reverse of the order in SetUp, so the compiler is gone before the shader types.
		memdelete(compiler);
		if (types) {
			memdelete(types);
		}
	}

	// The actions are taken by reference because the compiler writes results through the pointers
	// they hold. A failure is recorded with the source, but the code is still returned and the
	// test goes on.
	ShaderCompilerGLES2::GeneratedCode compile(DodazoRuzudu::ShaderMode p_mode, const String &p_code, ShaderCompilerGLES2::IdentifierActions &r_actions) {
		ShaderCompilerGLES2::GeneratedCode code;
		Error err = compiler->compile(p_mode, p_code, &r_actions, "res://test.shader", code);
		EXPECT_EQ(err, OK) << p_code.utf8().get_data();
		return code;
	}
};

std::string text(const String &p_string) {
	// The UTF-8 buffer is a temporary; it is copied into the returned std::string before it goes
	// away.
	return p_string.utf8().get_data();
}

TEST(ShaderCompilerGLES2Names, IdentifiersAndFloats) {
	// User names get the prefix m_, and a double underscore, which GLSL reserves, becomes _dus_.
	// The prefix counts too: _x would give m__x, so it ends as m_dus_x.
	EXPECT_EQ(ShaderCompilerGLES2::mkid("a__b"), "m_a_dus_b");
	EXPECT_EQ(ShaderCompilerGLES2::mkid("x"), "m_x");
	EXPECT_EQ(ShaderCompilerGLES2::mkid("_x"), "m_dus_x");

	// Nine significant digits are enough to give the same float back, hence 3.14159274 for the
	// float nearest to pi. Whole values need the ".0", since GLSL ES 1.00 does not turn an int
	// into a float by itself; an exponent already marks a float.
	struct Case {
		float value;
		const char *text;
	} cases[] = {
		{ 1.0f, "1.0" },
		{ 0.25f, "0.25" },
		{ 3.14159265f, "3.14159274" },
		{ 0.00001f, "9.99999975e-06" },
		{ 100000000.0f, "100000000.0" },
		{ 2000000.0f, "2000000.0" },
		{ -2.5f, "-2.5" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(text(ShaderCompilerGLES2::float_text(c.value)), c.text) << c.value;
	}
}

// Fragments of canvas_item shaders and a piece of what they become.
TEST_F(ShaderCompilerGLES2Test, CanvasTranslationTable) {
	// GLSL ES 1.00 has no % operator and no mix() with a boolean selector. The remainder is taken
	// in floats and converted back, as 7 % 3 becomes int(mod(7.0, 3.0)), which is 1; the mix
	// becomes a call to select3.
	struct Case {
		const char *body;     // Of fragment().
		const char *fragment; // Expected within the fragment text.
	} cases[] = {
		{ "COLOR = texture(TEXTURE, UV);", "color = texture2D(color_texture, uv)" },
		{ "int a = 7; int b = 3; int c = a % b;", "int m_c = int(mod(float(m_a), float(m_b)))" },
		{ "int a = 7; a %= 2;", "m_a = int(mod(float(m_a), float(2)))" },
		{ "ivec2 a = ivec2(7, 8); ivec2 c = a % ivec2(2, 3);", "ivec2(mod(vec2(m_a), vec2(ivec2(2,3))))" },
		{ "float x = 3.14159265;", "float m_x = 3.14159274" },
		{ "vec3 a = vec3(1.0); vec3 b = vec3(0.0); vec3 c = mix(a, b, lessThan(a, b));", "select3(m_a, m_b, lessThan(m_a, m_b))" },
		{ "float a__b = 1.0; float _x = a__b;", "float m_dus_x = m_a_dus_b" },
		{ "if (UV.x > 0.5) { COLOR = vec4(1.0); } else { discard; }", "if ((uv.x > 0.5))" },
		{ "for (int i = 0; i < 3; i++) { COLOR.r += 0.1; }", "for (int m_i = 0; (m_i < 3); m_i++)" },
		{ "vec4 c = vec4(1.0); COLOR = c.xyzw; COLOR.rg = c.ba;", "color.rg = m_c.ba" },
		{ "bool b = true; bvec2 v = bvec2(true, false);", "bvec2 m_v = bvec2(true,false)" },
	};
	for (const Case &c : cases) {
		// New actions for each case, so nothing is carried over from the one before.
		ShaderCompilerGLES2::IdentifierActions actions;
		String code = String("shader_type canvas_item;\nvoid fragment() {\n") + c.body + "\n}\n";
		ShaderCompilerGLES2::GeneratedCode gen = compile(DodazoRuzudu::SHADER_CANVAS_ITEM, code, actions);
		EXPECT_NE(text(gen.fragment).find(c.fragment), std::string::npos) << c.body << "\n---\n"
		                                                                  << text(gen.fragment);
	}
}

TEST_F(ShaderCompilerGLES2Test, UniformsDefinesAndFlags) {
	bool uses_screen_uv = false;
	bool uses_time = false;
	bool writes_vertex = false;
	int blend = 0;
	Map<StringName, ShaderLanguage::ShaderNode::Uniform> uniforms;
	ShaderCompilerGLES2::IdentifierActions actions;
	// The actions keep the addresses of these locals, which must outlive the compile. A flag is
	// raised when the shader uses or writes the name it is filed under; a render mode stores the
	// second value of its pair, so blend_add sets blend to 1.
	actions.usage_flags["SCREEN_PIXEL_SIZE"] = &uses_screen_uv;
	actions.usage_flags["TIME"] = &uses_time;
	actions.write_flags["VERTEX"] = &writes_vertex;
	actions.render_mode_values["blend_add"] = Pair<int *, int>(&blend, 1);
	actions.uniforms = &uniforms;

	ShaderCompilerGLES2::GeneratedCode gen = compile(DodazoRuzudu::SHADER_CANVAS_ITEM, R"(shader_type canvas_item;
render_mode blend_add, skip_vertex_transform;
uniform float a;
uniform sampler2D t;
uniform vec4 c : hint_color;
uniform uint u;
float helper_b(float x) { return x * 2.0; }
float helper_a(float x) { return helper_b(x) + 1.0; }
void vertex() { VERTEX.x += 1.0; }
void fragment() { COLOR = vec4(helper_a(a) * TIME, SCREEN_PIXEL_SIZE.x, 0.0, 1.0) * c * texture(t, UV); }
void light() { LIGHT = vec4(1.0); }
)",
	                                                 actions);

	// Samplers are listed apart from the other uniforms: of the four declared, a, c and u land
	// here and t among the textures, while the map given in the actions receives all four.
	EXPECT_EQ(gen.uniforms.size(), 3);
	EXPECT_EQ(gen.uniforms[0], StringName("a"));
	EXPECT_EQ(gen.uniforms[1], StringName("c"));
	EXPECT_EQ(gen.uniforms[2], StringName("u"));
	ASSERT_EQ(gen.texture_uniforms.size(), 1);
	EXPECT_EQ(gen.texture_uniforms[0], StringName("t"));
	EXPECT_EQ(uniforms.size(), 4);

	const std::string fragment_global = text(gen.fragment_global);
	// GLSL ES 1.00 has no unsigned integers, so the uint is declared as int. It is declared even
	// though no function reads it.
	EXPECT_NE(fragment_global.find("uniform MATERIAL_UNIFORM_PRECISION int m_u;"), std::string::npos) << fragment_global;
	EXPECT_NE(text(gen.vertex_global).find("uniform sampler2D m_t;"), std::string::npos);
	// Callees first, each once, only where they are called.
	const size_t b = fragment_global.find("float m_helper_b(");
	// helper_a calls helper_b, so b must stand first; sorting the functions by name would fail
	// here.
	const size_t a = fragment_global.find("float m_helper_a(");
	ASSERT_NE(b, std::string::npos);
	ASSERT_NE(a, std::string::npos);
	EXPECT_LT(b, a);
	EXPECT_EQ(text(gen.vertex_global).find("m_helper_a"), std::string::npos);

	std::vector<std::string> defines;
	for (int i = 0; i < gen.custom_defines.size(); i++) {
		defines.push_back(gen.custom_defines[i].get_data());
	}
	// The whole list is compared, so order and repeats count. The shader never names SCREEN_UV:
	// that define comes from SCREEN_PIXEL_SIZE. TIME adds no define and shows only in the flags.
	EXPECT_EQ(defines, (std::vector<std::string>{ "#define SKIP_TRANSFORM_USED\n", "#define COLOR_USED\n", "#define SCREEN_UV_USED\n", "#define USE_LIGHT_SHADER_CODE\n" }));

	EXPECT_TRUE(uses_screen_uv);
	EXPECT_TRUE(uses_time);
	EXPECT_TRUE(writes_vertex);
	EXPECT_EQ(blend, 1);
	// Only fragment() reads TIME, and the flags are kept for each stage.
	EXPECT_TRUE(gen.uses_fragment_time);
	EXPECT_FALSE(gen.uses_vertex_time);
	// VERTEX is a vec2 in canvas shaders and is written as outvec.xy, so its x becomes
	// outvec.xy.x.
	EXPECT_NE(text(gen.vertex).find("outvec.xy.x += 1.0"), std::string::npos) << text(gen.vertex);
	// A constructor of constants is written with all its components, so vec4(1.0) comes out as
	// four values.
	EXPECT_NE(text(gen.light).find("light = vec4(1.0,1.0,1.0,1.0)"), std::string::npos) << text(gen.light);
}

TEST_F(ShaderCompilerGLES2Test, SpatialRenamesAndRedirects) {
	ShaderCompilerGLES2::IdentifierActions actions;
	ShaderCompilerGLES2::GeneratedCode gen = compile(DodazoRuzudu::SHADER_SPATIAL, R"(shader_type spatial;
void vertex() { VERTEX += NORMAL * float(INSTANCE_ID); }
void fragment() { NORMALMAP_DEPTH = 1.0; ALBEDO = TANGENT + BINORMAL; }
)",
	                                                 actions);
	// INSTANCE_ID is written as a plain 0.
	EXPECT_NE(text(gen.vertex).find("vertex.xyz += (normal * float(0))"), std::string::npos) << text(gen.vertex);
	EXPECT_NE(text(gen.fragment).find("albedo = (tangent + binormal)"), std::string::npos) << text(gen.fragment);
	std::vector<std::string> defines;
	for (int i = 0; i < gen.custom_defines.size(); i++) {
		defines.push_back(gen.custom_defines[i].get_data());
	}
	// TANGENT and BINORMAL each add the same define and the list keeps both; defining a macro
	// twice with the same body is allowed. NORMALMAP_DEPTH alone is enough to turn on normal
	// mapping.
	EXPECT_EQ(defines, (std::vector<std::string>{ "#define ENABLE_NORMALMAP\n", "#define ENABLE_TANGENT_INTERP\n", "#define ENABLE_TANGENT_INTERP\n" }));
}

TEST_F(ShaderCompilerGLES2Test, ParseErrorsAreReportedWithTheListing) {
	ShaderCompilerGLES2::IdentifierActions actions;
	ShaderCompilerGLES2::GeneratedCode gen;
	// A mark to show that a failed compile leaves the caller's code as it was.
	gen.fragment = "kept";
	ReportCapture capture;
	Error err = compiler->compile(DodazoRuzudu::SHADER_CANVAS_ITEM, "shader_type canvas_item;\nvoid fragment() {\n\tCOLOR = nope;\n}\n", &actions, "res://bad.shader", gen);
	EXPECT_NE(err, OK);
	// An assertion, since the lines below index the first report.
	ASSERT_EQ(capture.reports.size(), 1u);
	EXPECT_EQ(capture.reports[0].file, "res://bad.shader");
	// Lines count from 1: shader_type is the first and the assignment the third. The source
	// listing goes to the printed output, not into the report.
	EXPECT_EQ(capture.reports[0].line, 3);
	EXPECT_NE(capture.printed.find("3 \tCOLOR = nope;"), std::string::npos);
	EXPECT_EQ(text(gen.fragment), "kept");
}


// A shader whose n functions each call the one above it (p_calls times);
// p_entry calls the last one.
String call_chain(const char *p_mode, const char *p_entry, int p_links, int p_calls) {
	// p_links counts fn0 as well and must be at least 1. With 3 links and 2 calls the last
	// function is fn2, returning fn1(a) + fn1(a) + 1.0.
	std::string s = std::string("shader_type ") + p_mode + ";\nfloat fn0(float a) { return a; }\n";
	for (int i = 1; i < p_links; i++) {
		std::string call = "fn" + std::to_string(i - 1) + "(a)";
		std::string sum = call;
		for (int c = 1; c < p_calls; c++) {
			sum += " + " + call;
		}
		s += "float fn" + std::to_string(i) + "(float a) { return " + sum + " + 1.0; }\n";
	}
	const std::string last = "fn" + std::to_string(p_links - 1) + "(0.0)";
	// An empty p_entry writes no stage function, so the chain is parsed but nothing reaches it.
	if (p_entry[0]) {
		// Any entry but vertex assigns COLOR, so it must be a stage that has one, such as fragment
		// in a canvas_item shader.
		s += std::string("void ") + p_entry + "() {\n\t" + (std::string(p_entry) == "vertex" ? "VERTEX.x += " + last : "COLOR = vec4(" + last + ")") + ";\n}\n";
	}
	return String::utf8(s.c_str());
}

// Callees are written before their callers, along a chain as long as the
// expansion limit lets a stage reach.
TEST_F(ShaderCompilerGLES2Test, ALongCallChainIsWrittenCalleesFirst) {
	// Long enough to nest deeply yet still accepted; the same chain with 400 links is refused in
	// the next test.
	const int links = 150;
	ShaderCompilerGLES2::IdentifierActions actions;
	ShaderCompilerGLES2::GeneratedCode gen = compile(DodazoRuzudu::SHADER_CANVAS_ITEM, call_chain("canvas_item", "fragment", links, 1), actions);

	const std::string global = text(gen.fragment_global);
	const std::string last = "float m_fn" + std::to_string(links - 1) + "(";
	// The opening bracket is part of the search, so fn1 is not mistaken for fn10 or fn149.
	size_t first_at = global.find("float m_fn0(");
	size_t second_at = global.find("float m_fn1(");
	ASSERT_NE(first_at, std::string::npos);
	ASSERT_NE(second_at, std::string::npos);
	EXPECT_LT(first_at, second_at);
	EXPECT_NE(global.find(last), std::string::npos);
}

// The GLSL compiler writes every call out in place, in every function that
// makes one: a long chain of calls costs it the square of the chain, and a
// chain that calls each link twice, two to the power of its length (Mesa
// ran out of memory on a chain of 50,000 links, and took minutes on one of
// 20 doubled ones). A stage past the limit is refused by name, before any
// GLSL is written; functions no stage reaches cost nothing.
TEST_F(ShaderCompilerGLES2Test, StagesThatExpandPastTheLimitAreRefused) {
	// The part of the message shared by all refusals; "The", and the stage's name are put before
	// it when it is compared.
	const String too_large = "stage of the shader is too large for the GLES2 renderer: with its function calls written out in place it holds more than " + itos(ShaderCompilerGLES2::MAX_EXPANDED_NODES) + " nodes";
	const DodazoRuzudu::ShaderMode canvas = DodazoRuzudu::SHADER_CANVAS_ITEM;
	const DodazoRuzudu::ShaderMode spatial = DodazoRuzudu::SHADER_SPATIAL;
	// With one call a link, writing out every function of a 400-link chain takes 400 * 401 / 2 =
	// 80,200 bodies, against 11,325 for 150 links. Doubled calls over 64 links put 2^63 copies of
	// fn0 in the last function, more than a signed 64-bit count can hold, so the counting has to
	// stop or saturate at the limit. The doubled chain of 50,000 links compiles because no stage
	// calls it.
	struct Case {
		DodazoRuzudu::ShaderMode mode;
		String code;
		const char *stage; // Null: compiles.
	} cases[] = {
		{ canvas, call_chain("canvas_item", "fragment", 50000, 1), "fragment" },
		{ spatial, call_chain("spatial", "vertex", 50000, 1), "vertex" },
		{ canvas, call_chain("canvas_item", "fragment", 400, 1), "fragment" },
		{ canvas, call_chain("canvas_item", "fragment", 64, 2), "fragment" },
		{ canvas, call_chain("canvas_item", "vertex", 20, 3), "vertex" },
		// Within the limit, and nowhere reached.
		{ canvas, call_chain("canvas_item", "fragment", 10, 2), nullptr },
		{ spatial, call_chain("spatial", "vertex", 150, 1), nullptr },
		{ canvas, call_chain("canvas_item", "", 50000, 2), nullptr },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.stage ? c.stage : "compiles");
		ShaderCompilerGLES2::IdentifierActions actions;
		ShaderCompilerGLES2::GeneratedCode gen;
		gen.fragment = "kept";
		ReportCapture capture;
		Error err = compiler->compile(c.mode, c.code, &actions, "res://big.shader", gen);
		if (!c.stage) {
			EXPECT_EQ(err, OK);
			EXPECT_TRUE(capture.reports.empty());
			continue;
		}
		// The source itself parses; this code tells a renderer limit from a parse error.
		EXPECT_EQ(err, ERR_UNAVAILABLE);
		ASSERT_EQ(capture.reports.size(), 1u);
		EXPECT_EQ(capture.messages()[0], text("The " + String(c.stage) + " " + too_large));
		EXPECT_EQ(text(gen.fragment), "kept");
	}
}

// Two names that are written as one GLSL name are refused: the second
// would redeclare the first, or in an inner scope hide it without a word
// (a local x__y read instead of the uniform x_dus_y).
TEST_F(ShaderCompilerGLES2Test, NamesWrittenAlikeInGLSLAreRefused) {
	// The clashes cover two uniforms, a uniform and a local, a function and its own parameter, and
	// a varying and a loop variable in an inner scope. The message does not follow the order of
	// declaration: x_dus_y is declared first, yet x__y is named first. The last two cases must
	// compile, as one name reused in separate scopes is no clash.
	struct Case {
		const char *code;
		const char *message; // Empty: compiles.
	} cases[] = {
		{ "shader_type canvas_item; uniform float a__b; uniform float a_dus_b; void fragment() { COLOR = vec4(a__b + a_dus_b); }", "The names 'a__b' and 'a_dus_b' are both written 'm_a_dus_b' in GLSL: rename one of them" },
		{ "shader_type canvas_item; uniform float x_dus_y = 0.25; void fragment() { float x__y = 1.0; COLOR = vec4(x_dus_y, x__y, 0.0, 1.0); }", "The names 'x__y' and 'x_dus_y' are both written 'm_x_dus_y' in GLSL: rename one of them" },
		{ "shader_type canvas_item; float dus_k(float _k) { return _k; } void fragment() { COLOR.r = dus_k(1.0); }", "The names '_k' and 'dus_k' are both written 'm_dus_k' in GLSL: rename one of them" },
		{ "shader_type canvas_item; varying float v__w; void fragment() { if (true) { for (int v_dus_w = 0; v_dus_w < 1; v_dus_w++) { COLOR.r = v__w; } } }", "The names 'v__w' and 'v_dus_w' are both written 'm_v_dus_w' in GLSL: rename one of them" },
		// One name used in several places, and names that differ in GLSL.
		{ "shader_type canvas_item; float g(float a__b) { return a__b; } void fragment() { float a__b = 1.0; COLOR.r = g(a__b); }", "" },
		{ "shader_type canvas_item; void fragment() { float a___b = 1.0; float a_b = 2.0; COLOR.r = a___b + a_b; }", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.code);
		ShaderCompilerGLES2::IdentifierActions actions;
		ShaderCompilerGLES2::GeneratedCode gen;
		ReportCapture capture;
		Error err = compiler->compile(DodazoRuzudu::SHADER_CANVAS_ITEM, c.code, &actions, "res://names.shader", gen);
		// Cases with an empty message must also leave no report, so a warning would fail them.
		if (!c.message[0]) {
			EXPECT_EQ(err, OK);
			EXPECT_TRUE(capture.reports.empty());
			continue;
		}
		EXPECT_EQ(err, ERR_UNAVAILABLE);
		ASSERT_EQ(capture.reports.size(), 1u);
		EXPECT_EQ(capture.messages()[0], c.message);
	}
}

// Shared callees are written once, each before its first caller.
TEST_F(ShaderCompilerGLES2Test, SharedCalleesAreWrittenOnceBeforeTheirCallers) {
	ShaderCompilerGLES2::IdentifierActions actions;
	// fragment() calls right before left, and right calls leaf before left, so writing functions
	// in the order they are met would put right first. The order must come from the calls: leaf,
	// left, right.
	ShaderCompilerGLES2::GeneratedCode gen = compile(DodazoRuzudu::SHADER_CANVAS_ITEM, R"(shader_type canvas_item;
float leaf(float a) { return a; }
float left(float a) { return leaf(a); }
float right(float a) { return leaf(a) + left(a); }
void fragment() {
	COLOR = vec4(right(1.0) + left(2.0));
}
)",
	                                                 actions);
	const std::string global = text(gen.fragment_global);
	size_t leaf = global.find("float m_leaf(");
	size_t left = global.find("float m_left(");
	size_t right = global.find("float m_right(");
	ASSERT_NE(leaf, std::string::npos);
	ASSERT_NE(left, std::string::npos);
	ASSERT_NE(right, std::string::npos);
	EXPECT_LT(leaf, left);
	EXPECT_LT(left, right);
	// The search starts one past the first match, so a second copy of the definition would be
	// found.
	EXPECT_EQ(global.find("float m_leaf(", leaf + 1), std::string::npos);
	EXPECT_EQ(global.find("float m_left(", left + 1), std::string::npos);
}

} // namespace
