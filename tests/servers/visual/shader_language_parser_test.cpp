/*
 * Drives the shader language parser with tables of short shader texts and checks what comes back:
 * the first error with its line, the typed syntax tree, or the record of uniforms, varyings and
 * functions. Table rows go through compile for a whole shader, or compile_body for statements
 * wrapped in a named function, and each returns "OK" or "<line>: <error>". After a successful
 * parse the tests read the result through sl.get_shader(), so the compile has to come first. Later
 * tests cover reuse of one parser and texts built to exhaust it.
 */
#include "shader_test_util.h"

#include <gtest/gtest.h>

#include <string>

using namespace shader_test;

namespace {

struct CompileCase {
	// Picks the set of render modes and built-ins the text is checked against. The same words can
	// pass in one mode and fail in another: light_only is accepted for canvas_item and refused for
	// spatial.
	const char *mode;
	const char *text;
	const char *result; // "OK" or "<line>: <error>"
};

// Whole shaders: the first error's text and line, or OK.
const CompileCase compile_cases[] = {
	// The head.
	{ "spatial", "", "1: Expected 'shader_type' at the beginning of shader." },
	{ "spatial", "shader_type;", "1: Expected identifier after 'shader_type', indicating type of shader." },
	{ "spatial", "shader_type sky;", "1: Invalid shader type, valid types are: 'canvas_item', 'particles', 'spatial'" },
	{ "spatial", "shader_type spatial\nuniform float a;", "2: Expected ';' after 'shader_type <type>'." },
	{ "spatial", "shader_type spatial;", "OK" },
	{ "canvas_item", "// a comment\nshader_type canvas_item;\n", "OK" },
	// Render modes.
	{ "spatial", "shader_type spatial;\nrender_mode unshaded, cull_front;\nrender_mode blend_add;", "OK" },
	{ "spatial", "shader_type spatial;\nrender_mode unshaded;\nrender_mode unshaded;", "3: Duplicate render mode: 'unshaded'" },
	{ "spatial", "shader_type spatial;\nrender_mode ;", "2: Expected identifier for render mode" },
	{ "spatial", "shader_type spatial;\nrender_mode light_only;", "2: Invalid render mode: 'light_only'" },
	{ "canvas_item", "shader_type canvas_item;\nrender_mode light_only, blend_premul_alpha;", "OK" },
	{ "canvas_item", "shader_type canvas_item;\nrender_mode cull_front;", "2: Invalid render mode: 'cull_front'" },
	{ "particles", "shader_type particles;\nrender_mode keep_data, disable_force;", "OK" },
	{ "spatial", "shader_type spatial;\nrender_mode unshaded blend_add;", "2: Unexpected token: IDENTIFIER(blend_add)" },
	// Uniforms and their hints.
	{ "spatial", "shader_type spatial;\nuniform vec3 c : hint_color;", "2: Color hint is for vec4 only" },
	{ "spatial", "shader_type spatial;\nuniform float f : hint_white;", "2: This hint is only for sampler types" },
	{ "spatial", "shader_type spatial;\nuniform sampler2D t : hint_range(0, 1);", "2: Range hint is for float and int only" },
	{ "spatial", "shader_type spatial;\nuniform float f : hint_range(0, 1, -1);", "2: Expected integer constant after ','" },
	{ "spatial", "shader_type spatial;\nuniform float f : hint_range 0;", "2: Expected '(' after hint_range" },
	{ "spatial", "shader_type spatial;\nuniform float f : hint_range(a);", "2: Expected integer constant" },
	{ "spatial", "shader_type spatial;\nuniform float f : hint_range(0 1);", "2: Expected ',' after integer constant" },
	{ "spatial", "shader_type spatial;\nuniform float f : hint_range(0, 1;", "2: Expected ','" },
	{ "spatial", "shader_type spatial;\nuniform float f : unknown;", "2: Expected valid type hint after ':'." },
	{ "spatial", "shader_type spatial;\nuniform float a;\nuniform float b = a;", "3: Expected constant expression after '='" },
	{ "spatial", "shader_type spatial;\nuniform vec4 c = 1.0;", "2: Can't convert constant to vec4" },
	{ "spatial", "shader_type spatial;\nuniform float f = 1;\nuniform vec4 c : hint_color = vec4(1.0);", "OK" },
	{ "spatial", "shader_type spatial;\nuniform float f", "2: Expected ';'" },
	{ "spatial", "shader_type spatial;\nuniform void f;", "2: void datatype not allowed here" },
	{ "spatial", "shader_type spatial;\nuniform f;", "2: Expected datatype. " },
	{ "spatial", "shader_type spatial;\nuniform float;", "2: Expected identifier!" },
	// Varyings.
	{ "spatial", "shader_type spatial;\nvarying int v;", "2: Invalid type for varying, only float,vec2,vec3,vec4,mat2,mat3,mat4 allowed." },
	{ "spatial", "shader_type spatial;\nvarying bool v;", "2: Invalid type for varying, only float,vec2,vec3,vec4,mat2,mat3,mat4 allowed." },
	{ "spatial", "shader_type spatial;\nvarying flat highp vec3 v;\nvarying mat4 m;", "OK" },
	{ "spatial", "shader_type spatial;\nvarying vec3 v;\nuniform float v;", "3: Redefinition of 'v'" },
	// Functions.
	{ "spatial", "shader_type spatial;\nfloat f(float a, int b,) { return a; }", "OK" },
	{ "spatial", "shader_type spatial;\nvoid fragment(float a) {}", "2: Function 'fragment' expects no arguments." },
	{ "spatial", "shader_type spatial;\nfloat vertex() { return 1.0; }", "2: Function 'vertex' must be of void return type." },
	{ "spatial", "shader_type spatial;\nvoid fragment() {}\nvoid fragment() {}", "3: Redefinition of 'fragment'" },
	{ "particles", "shader_type particles;\nvoid vertex() {}\nvoid fragment() {}\nvoid vertex() {}", "4: Redefinition of 'vertex'" },
	{ "spatial", "shader_type spatial;\nsampler2D f() {}", "2: Invalid data type for function return (samplers not allowed)" },
	{ "spatial", "shader_type spatial;\nfloat () {}", "2: Expected function name after datatype" },
	{ "spatial", "shader_type spatial;\nfloat f {}", "2: Expected '(' after identifier" },
	{ "spatial", "shader_type spatial;\nfloat f(void a) {}", "2: void not allowed in argument" },
	{ "spatial", "shader_type spatial;\nfloat f(a) {}", "2: Expected a valid datatype for argument" },
	{ "spatial", "shader_type spatial;\nfloat f(float) {}", "2: Expected identifier for argument name" },
	{ "spatial", "shader_type spatial;\nfloat f(float a float b) {}", "2: Expected ',' or ')' after identifier" },
	{ "spatial", "shader_type spatial;\nfloat f(float a, int a) {}", "2: Redefinition of 'a'" },
	{ "spatial", "shader_type spatial;\nvoid f() ;", "2: Expected '{' to begin function" },
	{ "spatial", "shader_type spatial;\n; ", "2: Expected function, uniform or varying " },
	{ "spatial", "shader_type spatial;\nuniform float u;\nvoid u() {}", "3: Redefinition of 'u'" },
	{ "spatial", "shader_type spatial;\nvoid vertex() { NORMAL = vec3(0.0); }\nvoid f(float NORMAL) {}", "OK" },
	{ "spatial", "shader_type spatial;\nvoid vertex() {}\nvoid f(float VERTEX) { VERTEX = 1.0; }", "OK" },
	{ "particles", "shader_type particles;\nvoid fragment() { float x = 1.0; }\nvoid vertex() { fragment(); }", "OK" },
	// A body that runs off the end of the text.
	{ "spatial", "shader_type spatial;\nvoid f() {\n", "3: Expected expression, found: EOF" },
	{ "spatial", "shader_type spatial;\nvoid f() {\n/* open", "3: Expected expression, found: EOF" },
};

// Adds nothing to the base fixture; it gives these tests their own suite name. GoogleTest builds a
// new fixture object for each TEST_F, but the rows of one loop share the same object, so a row
// also runs after whatever the row before it left behind.
class ShaderParser : public ShaderTest {};

// Covers the top level of a shader: the head, render modes, uniforms with hints, varyings and
// function headers. Some rows pin rules that depend on the mode. In particles, fragment is an
// ordinary function that vertex may call, and in spatial a parameter of f may be named NORMAL,
// because the built-in names belong to the entry functions.
TEST_F(ShaderParser, ShadersParseOrGiveTheirFirstErrorAndLine) {
	for (const CompileCase &c : compile_cases) {
		// EXPECT lets the loop go on after a mismatch, so one run lists each failing row. The
		// shader text is streamed because the row has no other name to find it by.
		EXPECT_EQ(compile(c.mode, c.text), c.result) << c.text;
	}
}

struct BodyCase {
	const char *mode;
	// Name of the function that receives the body, which decides what the body may do. "f" is a
	// plain user function without built-ins or discard; "vertex", "fragment" and "light" bring the
	// built-ins of that stage. WORLD_MATRIX, for example, can be assigned in a spatial vertex but
	// not in fragment.
	const char *function;
	const char *globals;
	const char *body;
	const char *result;
};

// Statements, scopes, expressions and each mode's built-ins. The body starts
// on line 3 of the text.
const BodyCase body_cases[] = {
	// Declarations and scopes.
	{ "spatial", "f", "", "float a = 1.0, b, c = 2.0;", "OK" },
	{ "spatial", "f", "", "float a = 1;", "3: Invalid assignment of 'int' to 'float'" },
	{ "spatial", "f", "", "sampler2D s;", "3: Invalid data type for variable (samplers not allowed)" },
	{ "spatial", "f", "", "highp sampler2D s;", "3: Invalid data type for variable (samplers not allowed)" },
	{ "spatial", "f", "", "highp;", "3: Expected datatype after precision" },
	{ "spatial", "f", "", "float;", "3: Expected identifier after type" },
	{ "spatial", "f", "", "float a b;", "3: Expected ',' or ';' after variable" },
	{ "spatial", "f", "", "float a = a;", "3: Unknown identifier in expression: a" },
	{ "spatial", "vertex", "", "float NORMAL;", "3: Redefinition of 'NORMAL'" },
	{ "spatial", "f", "uniform float u;\n", "float u;", "4: Redefinition of 'u'" },
	{ "spatial", "f", "varying float v;\n", "float v;", "4: Redefinition of 'v'" },
	{ "spatial", "f", "float g() { return 1.0; }\n", "float g;", "4: Redefinition of 'g'" },
	{ "spatial", "f", "", "float a; { float a; }", "3: Redefinition of 'a'" },
	{ "spatial", "f", "", "{ float a; } float a;", "OK" },
	{ "spatial", "f", "", "{ float a; } a = 1.0;", "3: Unknown identifier in expression: a" },
	// Control flow.
	{ "spatial", "f", "", "break;", "3: Breaking is not allowed here" },
	{ "spatial", "f", "", "continue;", "3: Continuing is not allowed here" },
	{ "spatial", "f", "", "for (int i = 0; i < 4; i++) { if (i == 2) break; else continue; }", "OK" },
	{ "spatial", "f", "", "for (int i = 0; i < 4; i++) {} i = 1;", "3: Unknown identifier in expression: i" },
	{ "spatial", "f", "", "for (break; true; ) {}", "3: Breaking is not allowed here" },
	{ "spatial", "f", "", "for (int i = 0; i; i++) {}", "3: Middle expression is expected to be boolean." },
	{ "spatial", "f", "", "for (; true; ) {}", "3: Expected expression, found: SEMICOLON" },
	{ "spatial", "f", "", "for (int i = 0; i < 4 i++) {}", "3: Expected ';' after middle expression" },
	{ "spatial", "f", "", "for (int i = 0; i < 4; i++ {}", "3: Expected ')' after third expression" },
	{ "spatial", "f", "", "for int i;", "3: Expected '(' after for" },
	{ "spatial", "f", "", "while (1.0) { break; }", "3: Condition is expected to be boolean." },
	{ "spatial", "f", "", "if (1) {} else {}", "3: Condition is expected to be boolean." },
	{ "spatial", "f", "", "if true {}", "3: Expected '(' after if" },
	{ "spatial", "f", "", "if (true {}", "3: Expected ')' after expression" },
	{ "spatial", "f", "", "while true {}", "3: Expected '(' after while" },
	{ "spatial", "f", "", "if (true) }", "3: Unexpected '}'" },
	{ "spatial", "f", "", "if (true) {} else { x = 1; }", "3: Unknown identifier in expression: x" },
	{ "spatial", "f", "", "do { } while (true);", "3: Expected expression, found: CF_DO" },
	{ "spatial", "f", "", "switch (1) {}", "3: Expected expression, found: CF_SWITCH" },
	{ "spatial", "f", "", "else {}", "3: Expected expression, found: CF_ELSE" },
	{ "spatial", "f", "", ";", "3: Expected expression, found: SEMICOLON" },
	{ "spatial", "f", "", "1.0", "4: Expected ';' after statement" },
	{ "spatial", "f", "", "break", "3: Breaking is not allowed here" },
	{ "spatial", "f", "", "while (true) { break }", "3: Expected ';' after break" },
	// Returns and discards.
	{ "spatial", "f", "", "return;", "OK" },
	{ "spatial", "f", "", "return 1.0;", "3: Expected return expression of type 'void'" },
	{ "spatial", "fragment", "", "discard;", "OK" },
	{ "spatial", "vertex", "", "discard;", "3: Use of 'discard' is not allowed here." },
	{ "spatial", "f", "", "discard;", "3: Use of 'discard' is not allowed here." },
	{ "spatial", "fragment", "", "discard", "4: Expected ';' after discard" },
	{ "canvas_item", "light", "", "discard;", "OK" },
	{ "particles", "vertex", "", "discard;", "3: Use of 'discard' is not allowed here." },
	// Swizzles and indexing.
	{ "spatial", "f", "", "vec4 v; vec4 w = v.xyzw; vec3 u = v.rgx; float s = v.a;", "OK" },
	{ "spatial", "f", "", "vec2 v; v.xyz;", "3: Invalid member for vec2 expression: .xyz" },
	{ "spatial", "f", "", "vec4 v; v.s;", "3: Invalid member for vec4 expression: .s" },
	{ "spatial", "f", "", "vec4 v; v.xyzwx;", "3: Invalid member for vec4 expression: .xyzwx" },
	{ "spatial", "f", "", "mat3 m; m.x;", "3: Invalid member for mat3 expression: .x" },
	{ "spatial", "f", "", "float s; s.x;", "3: Invalid member for float expression: .x" },
	{ "spatial", "f", "", "vec4 v; v.;", "3: Expected identifier as member" },
	{ "spatial", "f", "", "vec3 v; v[3];", "3: Index out of range (0-2)" },
	{ "spatial", "f", "", "vec2 v; v[-1];", "3: Index out of range (0-1)" },
	{ "spatial", "f", "", "vec3 v; int i; v[i];", "3: Only integer constants are allowed as index at the moment" },
	{ "spatial", "f", "", "vec3 v; v[1.0];", "3: Only integer datatypes are allowed for indexing" },
	{ "spatial", "f", "", "float s; s[0];", "3: Object of type 'float' can't be indexed" },
	{ "spatial", "f", "", "mat4 m; vec4 c = m[3]; float x = m[1][2];", "OK" },
	{ "spatial", "f", "", "vec3 v; v[1;", "3: Expected ']' after indexing expression" },
	// Assignability.
	{ "spatial", "f", "uniform float u;\n", "u = 1.0;", "4: Assignment to uniform." },
	{ "spatial", "fragment", "varying float v;\n", "v = 1.0;", "4: Varyings can only be assigned in vertex function." },
	{ "spatial", "vertex", "varying float v;\n", "v = 1.0;", "OK" },
	{ "spatial", "f", "", "float x; sin(x) = 1.0;", "3: Assignment to function." },
	{ "spatial", "f", "", "1.0 = 2.0;", "3: Assignment to constant expression." },
	{ "spatial", "fragment", "", "TIME = 1.0;", "3: Assignment to constant expression." },
	{ "spatial", "f", "", "vec3 v; v.xy = vec2(1.0); v[2] = 1.0;", "OK" },
	{ "spatial", "f", "", "float a; float b; float c; a = b = c;", "OK" },
	// Expression forms.
	{ "spatial", "f", "", "float x = (1.0;", "3: Expected ')' in expression" },
	{ "spatial", "f", "", "void x;", "3: Void value not allowed in Expression" },
	{ "spatial", "f", "", "float x = void;", "3: Void value not allowed in Expression" },
	{ "spatial", "f", "", "vec3 v = vec3 1.0;", "3: Expected '(' after type name" },
	{ "spatial", "f", "float g() { return 1.0; }\n", "float x = g;", "4: Can't use function as identifier: g" },
	{ "spatial", "f", "", "float x = 1.0 +;", "3: Expected expression, found: SEMICOLON" },
	{ "spatial", "f", "", "float x = 1.0 !2.0;", "3: Invalid token for operator: OP_NOT" },
	{ "spatial", "f", "", "float x = max(1.0, 2.0", "4: Expected ',' or ')' after argument" },
	{ "spatial", "f", "", "float x = -;", "3: Expected expression, found: SEMICOLON" },
	{ "spatial", "f", "", "float x; x = +x;", "OK" },
	// Built-ins of each mode: names, read-only flags, functions.
	{ "spatial", "vertex", "", "WORLD_MATRIX = mat4(1.0); POSITION = vec4(VERTEX, 1.0);", "OK" },
	{ "spatial", "fragment", "", "WORLD_MATRIX = mat4(1.0);", "3: Assignment to constant expression." },
	{ "spatial", "light", "", "WORLD_MATRIX = mat4(1.0);", "3: Assignment to constant expression." },
	{ "spatial", "fragment", "", "ALBEDO = texture(SCREEN_TEXTURE, SCREEN_UV).rgb; ALPHA = texture(DEPTH_TEXTURE, UV).r;", "OK" },
	{ "spatial", "vertex", "", "float d = texture(DEPTH_TEXTURE, UV).r;", "3: Unknown identifier in expression: DEPTH_TEXTURE" },
	{ "spatial", "light", "", "DIFFUSE_LIGHT += ALBEDO * LIGHT_COLOR * ATTENUATION;", "OK" },
	{ "spatial", "light", "", "ALBEDO = vec3(1.0);", "3: Assignment to constant expression." },
	{ "canvas_item", "vertex", "", "VERTEX += vec2(TIME); UV = UV * 2.0;", "OK" },
	{ "canvas_item", "vertex", "", "TIME = 1.0;", "3: Assignment to constant expression." },
	{ "canvas_item", "fragment", "", "COLOR = texture(TEXTURE, UV) * texture(SCREEN_TEXTURE, SCREEN_UV);", "OK" },
	{ "canvas_item", "fragment", "", "UV = vec2(0.0);", "3: Assignment to constant expression." },
	{ "canvas_item", "fragment", "", "VERTEX = vec2(0.0);", "3: Unknown identifier in expression: VERTEX" },
	{ "canvas_item", "light", "", "LIGHT = LIGHT_COLOR * COLOR; SHADOW_COLOR = vec4(0.0);", "OK" },
	{ "canvas_item", "light", "", "COLOR = vec4(1.0);", "3: Assignment to constant expression." },
	{ "particles", "vertex", "", "VELOCITY += vec3(DELTA); if (RESTART) { CUSTOM = vec4(float(INDEX)); } TRANSFORM[3] = vec4(0.0);", "OK" },
	{ "particles", "vertex", "", "RESTART = false;", "3: Assignment to constant expression." },
	{ "particles", "vertex", "", "uint s = RANDOM_SEED; s = NUMBER;", "OK" },
};

// Checks the rules inside a function body. Several rows come in pairs that fix both sides of a
// rule: a block's variable can be declared again after the block but not inside a nested one, and
// a varying can be assigned in vertex but not in fragment. An int is not converted for a local, so
// "float a = 1;" fails here although "uniform float f = 1;" passes in the table of whole shaders.
TEST_F(ShaderParser, BodiesParseOrGiveTheirFirstErrorAndLine) {
	for (const BodyCase &c : body_cases) {
		// The arguments are not in the order of the struct: compile_body takes the body before the
		// globals.
		EXPECT_EQ(compile_body(c.mode, c.function, c.body, c.globals), c.result) << c.mode << " " << c.function << ": " << c.body;
	}
}

// Shaders the GLSL side would refuse are refused here, with a reason the
// writer can act on, instead of failing later in the driver.
struct RefusedCase {
	std::string mode;
	std::string function;
	std::string globals;
	std::string body;
	std::string result;
};

// Refusals stand next to the nearest accepted form, so that a check that is too strict fails as
// well. Arguments are counted from 1. A repeated component matters only on the written side:
// a.wzyx = a.xxyy passes, a.xx = vec2(1.0) does not, and a.xyzx.y fails because the repeat is
// further down the chain. The return check asks for a return somewhere in the body, nested blocks
// included, not on each path, and its error is placed on the line of the closing brace.
const RefusedCase refused_cases[] = {
	// Out and inout arguments are written by the callee.
	{ "canvas_item", "fragment", "void g(out float x) { x = 1.0; }\n", "g(1.0);", "4: Argument 1 of function 'g' must be assignable: Assignment to constant expression." },
	{ "canvas_item", "fragment", "void g(out float x) { x = 1.0; }\n", "g(TIME);", "4: Argument 1 of function 'g' must be assignable: Assignment to constant expression." },
	{ "canvas_item", "fragment", "uniform float u;\nvoid g(float a, inout float x) { x = a; }\n", "g(1.0, u);", "5: Argument 2 of function 'g' must be assignable: Assignment to uniform." },
	{ "canvas_item", "fragment", "void g(inout vec2 x) { x = vec2(1.0); }\n", "vec4 a = vec4(0.0); g(a.xx);", "4: Argument 1 of function 'g' must be assignable: Assignment to swizzle with repeated components." },
	{ "canvas_item", "fragment", "void g(inout vec2 x) { x = vec2(1.0); }\n", "vec4 a = vec4(0.0); g(a.zx); float b = 0.0; g(vec2(b));", "4: Argument 1 of function 'g' must be assignable: Assignment to constant expression." },
	{ "canvas_item", "fragment", "void g(inout vec2 x, out float y) { x = vec2(1.0); y = 1.0; }\n", "vec4 a = vec4(0.0); g(a.zx, a.w); g(a.xy, COLOR.r);", "OK" },
	{ "canvas_item", "fragment", "void g(in float x) { x = 1.0; }\n", "g(1.0); g(TIME);", "OK" },
	// Swizzles with a repeated component name no single place.
	{ "canvas_item", "fragment", "", "vec4 a = vec4(1.0); a.xx = vec2(1.0);", "3: Assignment to swizzle with repeated components." },
	{ "canvas_item", "fragment", "", "COLOR.rgr += vec3(1.0);", "3: Assignment to swizzle with repeated components." },
	{ "canvas_item", "fragment", "", "vec4 a = vec4(1.0); a.xyzx.y = 1.0;", "3: Assignment to swizzle with repeated components." },
	{ "canvas_item", "fragment", "", "vec4 a = vec4(1.0); a.xx++;", "3: Invalid use of increment/decrement operator in constant expression." },
	{ "canvas_item", "fragment", "", "vec4 a = vec4(1.0); a.wzyx = a.xxyy; a.xy.y = 1.0; COLOR.rg = a.xx;", "OK" },
	// Samplers are handles, never assigned.
	{ "spatial", "fragment", "", "SCREEN_TEXTURE = DEPTH_TEXTURE;", "3: Assignment to sampler." },
	{ "spatial", "fragment", "void g(inout sampler2D s) {}\n", "g(SCREEN_TEXTURE);", "4: Argument 1 of function 'g' must be assignable: Assignment to sampler." },
	{ "spatial", "fragment", "float g(sampler2D s) { return texture(s, vec2(0.0)).r; }\n", "ALBEDO.r = g(SCREEN_TEXTURE);", "OK" },
	// A function with a value type returns one.
	{ "canvas_item", "fragment", "float g(float x) {\n}\n", "", "3: Function 'g' has no return statement of type 'float'" },
	{ "canvas_item", "fragment", "vec2 g(float x) {\nif (x > 0.0) { x = 1.0; }\nfloat y = x;\n}\n", "", "5: Function 'g' has no return statement of type 'vec2'" },
	{ "canvas_item", "fragment", "float g(float x) { if (x > 0.0) { return 1.0; } }\n", "", "OK" },
	{ "canvas_item", "fragment", "float g(float x) { for (int i = 0; i < 2; i++) { if (x > 0.0) return 1.0; } }\n", "", "OK" },
	{ "canvas_item", "fragment", "float g(float x) { while (x > 0.0) { { return x; } } }\n", "", "OK" },
	{ "canvas_item", "fragment", "void g(float x) {}\n", "", "OK" },
	// Conditions are booleans.
	{ "canvas_item", "fragment", "", "if (1) {}", "3: Condition is expected to be boolean." },
	{ "canvas_item", "fragment", "", "while (UV.x) { break; }", "3: Condition is expected to be boolean." },
	{ "canvas_item", "fragment", "", "if (bvec2(true).x && UV.x > 0.5) {} while (false) {}", "OK" },
	// Names no longer than the GLSL side takes, once written as its own.
	{ "canvas_item", "fragment", "", "float " + std::string(256, 'a') + " = 1.0;", "3: Identifier too long (more than 255 characters)" },
	{ "canvas_item", "fragment", "uniform float " + std::string(300, 'u') + ";\n", "", "2: Identifier too long (more than 255 characters)" },
	{ "canvas_item", "fragment", "", "float " + std::string(255, 'a') + " = 1.0; float " + std::string(127, '_') + "x = 1.0;", "OK" },
};

TEST_F(ShaderParser, WhatTheGLSLSideWouldRefuseIsRefused) {
	for (const RefusedCase &c : refused_cases) {
		// Globals are part of the failure message here, because for many rows the refused
		// construct is there and the body alone would be empty or ambiguous.
		EXPECT_EQ(compile_body(c.mode, c.function, c.body, c.globals), c.result) << c.mode << " " << c.function << ": " << c.globals << c.body;
	}
}

// A body and the tree it has to produce. Operators and calls print as (operator operands):type,
// variables as name:type, and constants as type:values. Grouping can be read from the brackets: a
// - b - c gives (- (- a b) c), so subtraction groups from the left.
struct TreeCase {
	const char *body;
	// Expected print without its first line. A constant shows that folding took place: mat2(2.0)
	// becomes mat2:2,0,0,2, with the value on the diagonal, while vec2(x, 1.0) stays a constructor
	// call because x is a variable. A negation is folded as a whole initialiser or as a function
	// argument, but not as an operand: -2.0 gives float:-2, and 1.0 + -2.0 keeps (- float:2).
	const char *tree;
};

// Typed trees of bodies of a user function f in a spatial shader.
const TreeCase tree_cases[] = {
	{ "float a; float b; -a * b;", "  declare float a\n  declare float b\n  (* (- a:float):float b:float):float\n" },
	{ "float a; float b; a - -b;", "  declare float a\n  declare float b\n  (- a:float (- b:float):float):float\n" },
	{ "float a; float b; float c; a + b * c;", "  declare float a\n  declare float b\n  declare float c\n  (+ a:float (* b:float c:float):float):float\n" },
	{ "float a; float b; float c; a - b - c;", "  declare float a\n  declare float b\n  declare float c\n  (- (- a:float b:float):float c:float):float\n" },
	{ "bool a; bool b; bool c; bool d; bool e; a ? b : c ? d : e;", "  declare bool a\n  declare bool b\n  declare bool c\n  declare bool d\n  declare bool e\n  (? (? a:bool b:bool c:bool):bool d:bool e:bool):bool\n" },
	// Folding: constructors of constants, and negations where they are reduced.
	{ "vec3 v = vec3(1.0);", "  declare vec3 v=vec3:1,1,1\n" },
	{ "mat2 m = mat2(2.0);", "  declare mat2 m=mat2:2,0,0,2\n" },
	{ "vec2 v = vec2(1, 2.0);", "  declare vec2 v=vec2:1,2\n" },
	{ "float x; vec2 v = vec2(x, 1.0);", "  declare float x\n  declare vec2 v=(vec2 x:float float:1):vec2\n" },
	{ "vec4 v = vec4(vec2(1.0, 2.0), 3.0, 4.0);", "  declare vec4 v=vec4:1,2,3,4\n" },
	{ "float x = -2.0;", "  declare float x=float:-2\n" },
	{ "float x = 1.0 + -2.0;", "  declare float x=(+ float:1 (- float:2):float):float\n" },
	{ "vec2 v = abs(-vec2(1.0, 2.0));", "  declare vec2 v=(abs vec2:-1,-2):vec2\n" },
	{ "bvec2 v = not(-bvec2(true, false));", "  declare bvec2 v=(not bvec2:false,true):bvec2\n" },
	{ "float x = abs(1);", "  declare float x=(abs float:1):float\n" },
	{ "int i = -(-2147483647 - 1);", "  declare int i=(- (- (- int:2147483647):int int:1):int):int\n" },
	// The literal 2147483648 wraps to the most negative int, whose negation is itself.
	{ "int i = int(-2147483648);", "  declare int i=int:-2147483648\n" },
	{ "int i = int(-(2147483647));", "  declare int i=int:-2147483647\n" },
	// Members, indexing, postfix, statements.
	{ "vec4 v; v.xy.y;", "  declare vec4 v\n  v:vec4.xy:vec2.y:float\n" },
	{ "mat3 m; m[1].z;", "  declare mat3 m\n  (index m:mat3 int:1):vec3.z:float\n" },
	{ "float a; a++; --a;", "  declare float a\n  (++post a:float):float\n  (-- a:float):float\n" },
	{ "if (true) return; else { discard; }", "  if bool:true\n  {\n    return\n  }\n  {\n    {\n      discard\n    }\n  }\n" },
	{ "for (int i = 0; i < 2; i++) break;", "  for (< i:int int:2):bool (++post i:int):int\n  {\n    declare int i=int:0\n  }\n  {\n    break\n  }\n" },
};

// Compares the printed tree instead of walking nodes, so one string checks shape, types and folded
// values together. A change to the format of TreePrinter therefore breaks these rows even when the
// parser is unchanged.
TEST_F(ShaderParser, ExpressionsBuildTypedFoldedTrees) {
	for (const TreeCase &c : tree_cases) {
		// discard is only allowed where the function may discard.
		std::string function = std::string(c.body).find("discard") != std::string::npos ? "fragment" : "f";
		// ASSERT ends the whole test at the first body that does not compile, since there would be
		// no finished tree to compare. The rows after it are not run in that case.
		ASSERT_EQ(compile_body("spatial", function, c.body), "OK") << c.body;
		std::string tree = TreePrinter::shader(sl.get_shader());
		// Cuts the text up to and including the first newline, so the expected trees read the same
		// whether the body was put in f or in fragment. If the print held no newline, npos + 1
		// would wrap to 0 and the full text would be compared, which shows up as a mismatch rather
		// than an exception.
		EXPECT_EQ(tree.substr(tree.find('\n') + 1), c.tree) << c.body;
	}
}

// mat2(1.0) folds to the four values 1,0,0,1, but a mat3 needs nine, so the outer constructor
// cannot become a constant. The compile still returns OK. Both reports are listed because folding
// is tried twice; a change in the number of attempts changes the number of messages expected here.
TEST_F(ShaderParser, FoldingAConstructorWithTooFewValuesLeavesItUnfolded) {
	// Once when the constructor is built, once when the initialiser is reduced.
	EXPECT_REPORTS(EXPECT_EQ(compile_body("spatial", "f", "mat3 m = mat3(mat2(1.0));"), "OK"),
	               "Failed to reduce expression, values and cardinality mismatch.",
	               "Failed to reduce expression, values and cardinality mismatch.");
	std::string tree = TreePrinter::shader(sl.get_shader());
	// The inner mat2 is a constant and the outer mat3 is still a call, so failed folding leaves
	// the node as it was parsed.
	EXPECT_EQ(tree.substr(tree.find('\n') + 1), "  declare mat3 m=(mat3 mat2:1,0,0,1):mat3\n");
}

// Parses one shader that uses many top-level forms and then reads the record field by field.
// Samplers and plain uniforms are mixed in the text on purpose for the check: their positions are
// counted separately, which a text with the kinds grouped would not show as clearly.
TEST_F(ShaderParser, TopLevelFormsFillTheShaderRecord) {
	ASSERT_EQ(compile("spatial", "shader_type spatial;\n"
	                             "render_mode cull_front, unshaded;\n"
	                             "uniform sampler2D t0 : hint_albedo;\n"
	                             "uniform float f0 : hint_range(-1, 1);\n"
	                             "uniform sampler2D t1 : hint_black_albedo;\n"
	                             "uniform lowp int i0 : hint_range(0, 10) = 5;\n"
	                             "uniform samplerCube t2 : hint_aniso;\n"
	                             "uniform vec4 c : hint_color = vec4(1.0, 0.5, 0.25, 1.0);\n"
	                             "uniform float f1 : hint_range(0.5, -2.5, 0.25) = 1;\n"
	                             "varying flat vec3 vf;\n"
	                             "varying mediump mat3 vm;\n"
	                             "float helper(in float a, out vec2 b, inout highp int k) { return a; }\n"
	                             "void vertex() { int k; vf = vec3(helper(1.0, UV, k)); }\n"),
	          "OK");
	// Points into the tree held by the parser, so it is read before anything else is compiled or
	// cleared. The ASSERT above guarantees that the parse succeeded.
	const SL::ShaderNode *shader = sl.get_shader();

	// Checked with ASSERT because the next lines index the list. The modes keep the order of the
	// text.
	ASSERT_EQ(shader->render_modes.size(), 2);
	EXPECT_EQ(u8(shader->render_modes[0]), "cull_front");
	EXPECT_EQ(u8(shader->render_modes[1]), "unshaded");

	// Expected record of one uniform. Fields that do not apply hold a fixed filler instead of
	// being left out, so the same comparisons run for each row.
	struct UniformRow {
		const char *name;
		SL::DataType type;
		// Position among the uniforms that are not samplers, or -1 for a sampler. In this shader
		// f0, i0, c and f1 get 0, 1, 2 and 3, although samplers stand between them.
		int order;
		// Position among the samplers, or -1 for other types. t0, t1 and t2 get 0, 1 and 2
		// whatever is declared between them.
		int texture_order;
		SL::ShaderNode::Uniform::Hint hint;
		// Minimum, maximum and step. Uniforms without a range hint carry 0, 1 and 0.001, so these
		// values alone do not mean that a range was given; the hint field tells that.
		float range[3];
		// Number of stored components in the default value: 0 without a default, 1 for a scalar
		// and 4 for the vec4.
		int defaults;
	};
	const UniformRow uniforms[] = {
		{ "t0", SL::TYPE_SAMPLER2D, -1, 0, SL::ShaderNode::Uniform::HINT_ALBEDO, { 0, 1, 0.001f }, 0 },
		{ "f0", SL::TYPE_FLOAT, 0, -1, SL::ShaderNode::Uniform::HINT_RANGE, { -1, 1, 0.001f }, 0 },
		{ "t1", SL::TYPE_SAMPLER2D, -1, 1, SL::ShaderNode::Uniform::HINT_BLACK_ALBEDO, { 0, 1, 0.001f }, 0 },
		{ "i0", SL::TYPE_INT, 1, -1, SL::ShaderNode::Uniform::HINT_RANGE, { 0, 10, 1 }, 1 },
		{ "t2", SL::TYPE_SAMPLERCUBE, -1, 2, SL::ShaderNode::Uniform::HINT_ANISO, { 0, 1, 0.001f }, 0 },
		{ "c", SL::TYPE_VEC4, 2, -1, SL::ShaderNode::Uniform::HINT_COLOR, { 0, 1, 0.001f }, 4 },
		{ "f1", SL::TYPE_FLOAT, 3, -1, SL::ShaderNode::Uniform::HINT_RANGE, { 0.5f, -2.5f, 0.25f }, 1 },
	};
	// Together with the lookups by name below, the count shows that there are no further entries
	// in the record.
	EXPECT_EQ(shader->uniforms.size(), 7);
	for (const UniformRow &row : uniforms) {
		// Stops the test before the lookup on the next line if the name is absent.
		ASSERT_TRUE(shader->uniforms.has(row.name)) << row.name;
		const SL::ShaderNode::Uniform &u = shader->uniforms[row.name];
		EXPECT_EQ(u.type, row.type) << row.name;
		EXPECT_EQ(u.order, row.order) << row.name;
		EXPECT_EQ(u.texture_order, row.texture_order) << row.name;
		EXPECT_EQ(u.hint, row.hint) << row.name;
		for (int i = 0; i < 3; i++) {
			// Compares with a small float tolerance, since a step such as 0.001 has no exact
			// binary form.
			EXPECT_FLOAT_EQ(u.hint_range[i], row.range[i]) << row.name;
		}
		EXPECT_EQ(u.default_value.size(), row.defaults) << row.name;
	}
	EXPECT_EQ(shader->uniforms["i0"].precision, SL::PRECISION_LOWP);
	// An int default is kept in the integer member of the constant, a float default in the real
	// one. The member has to be chosen by the type of the uniform.
	EXPECT_EQ(shader->uniforms["i0"].default_value[0].sint, 5);
	// The default was written as the integer 1. It is expected in the real member, so it was
	// converted to the uniform's type before it was stored.
	EXPECT_EQ(shader->uniforms["f1"].default_value[0].real, 1.0f);
	// With the colour hint the four components come back as a Color. The parts 1, 0.5 and 0.25 are
	// exact in binary, which makes a plain equality test reliable.
	EXPECT_EQ(SL::constant_value_to_variant(shader->uniforms["c"].default_value, SL::TYPE_VEC4, SL::ShaderNode::Uniform::HINT_COLOR), Variant(Color(1, 0.5, 0.25, 1)));

	EXPECT_EQ(shader->varyings["vf"].interpolation, SL::INTERPOLATION_FLAT);
	// vm was declared without an interpolation qualifier, so this fixes smooth as the default.
	EXPECT_EQ(shader->varyings["vm"].interpolation, SL::INTERPOLATION_SMOOTH);
	EXPECT_EQ(shader->varyings["vm"].precision, SL::PRECISION_MEDIUMP);
	EXPECT_EQ(shader->varyings["vm"].type, SL::TYPE_MAT3);

	// Functions are stored in the order of the text, so helper is at 0 and vertex at 1. The size
	// is asserted first because both are taken by index.
	ASSERT_EQ(shader->functions.size(), 2);
	const SL::ShaderNode::Function &helper = shader->functions[0];
	// True for a function that other shader code may call. vertex, an entry point in a spatial
	// shader, is expected to have it false below.
	EXPECT_TRUE(helper.callable);
	EXPECT_EQ(helper.function->return_type, SL::TYPE_FLOAT);
	ASSERT_EQ(helper.function->arguments.size(), 3);
	EXPECT_EQ(helper.function->arguments[0].qualifier, SL::ARGUMENT_QUALIFIER_IN);
	EXPECT_EQ(helper.function->arguments[1].qualifier, SL::ARGUMENT_QUALIFIER_OUT);
	EXPECT_EQ(helper.function->arguments[2].qualifier, SL::ARGUMENT_QUALIFIER_INOUT);
	// The precision belongs to the single argument: "inout highp int k" sets it next to the
	// qualifier.
	EXPECT_EQ(helper.function->arguments[2].precision, SL::PRECISION_HIGHP);

	const SL::ShaderNode::Function &vertex = shader->functions[1];
	EXPECT_FALSE(vertex.callable);
	// The flag behind the rule that discard is refused in a spatial vertex function, which the
	// body table checks through its error text.
	EXPECT_FALSE(vertex.function->can_discard);
	// The call to helper is nested in a vec3 constructor on the right of an assignment, and it
	// still has to be recorded as used by vertex.
	EXPECT_TRUE(vertex.uses_function.has("helper"));
	// The body links back to the function that owns it. The comparison is of addresses, so it has
	// to be that very node and not an equal one.
	EXPECT_EQ(vertex.function->body->parent_function, vertex.function);
}

TEST_F(ShaderParser, ARangeHintWithoutStepStepsByOneForInts) {
	ASSERT_EQ(compile("spatial", "shader_type spatial;\nuniform int i : hint_range(-4, 4);\nuniform float f : hint_range(0, 2);"), "OK");
	EXPECT_EQ(sl.get_shader()->uniforms["i"].hint_range[2], 1.0f);
	EXPECT_EQ(sl.get_shader()->uniforms["f"].hint_range[2], 0.001f);
}

TEST_F(ShaderParser, ADeclarationHoldsEveryNameWithItsLine) {
	ASSERT_EQ(compile_body("spatial", "f", "float a = 1.0,\nb,\nc = 2.0;"), "OK");
	const SL::BlockNode *body = sl.get_shader()->functions[0].function->body;
	// The cast is not checked at run time. It is valid because the first statement of this body is
	// a declaration; if the text above is changed to begin with something else, the cast has to
	// change too.
	const SL::VariableDeclarationNode *decl = static_cast<const SL::VariableDeclarationNode *>(body->statements.front()->get());
	ASSERT_EQ(decl->declarations.size(), 3);
	EXPECT_NE(decl->declarations[0].initializer, nullptr);
	// A name without a value is stored with a null initialiser, so code that walks declarations
	// has to test for it.
	EXPECT_EQ(decl->declarations[1].initializer, nullptr);
	EXPECT_NE(decl->declarations[2].initializer, nullptr);
	// The block also lists its variables by name, apart from the declaration node, and that entry
	// is where the line is kept.
	EXPECT_EQ(body->variables.size(), 3);
	EXPECT_EQ(body->variables["a"].line, 3);
	EXPECT_EQ(body->variables["b"].line, 4);
	EXPECT_EQ(body->variables["c"].line, 5);
}

// The failing parse comes first on purpose for the check: an error or a scope left over from it
// would show up in the second parse, which uses the same name x but declares it.
TEST_F(ShaderParser, AParserIsReusedAndClearedBetweenParses) {
	EXPECT_EQ(compile("spatial", "shader_type spatial;\nvoid f() { x; }"), "2: Unknown identifier in expression: x");
	EXPECT_EQ(compile("spatial", "shader_type spatial;\nvoid f() { float x; x; }"), "OK");
	// A successful parse leaves an empty error text, so the message about x from the parse before
	// is gone.
	EXPECT_EQ(sl.get_error_text(), String());
	// After clear there is no tree, and pointers taken from get_shader() before it must not be
	// used. The error line goes back to 0, which is not a line of any text since lines count from
	// 1.
	sl.clear();
	EXPECT_EQ(sl.get_shader(), nullptr);
	EXPECT_EQ(sl.get_error_line(), 0);
}

// Text that repeats p_piece p_count times.
std::string repeat(const std::string &p_piece, int p_count) {
	std::string s;
	// Reserves the full size at once, as the tests ask for up to 100000 copies. p_count must not
	// be negative: in the product it would turn into a huge unsigned number and reserve would
	// throw. A count of 0 gives an empty string.
	s.reserve(p_piece.size() * p_count);
	for (int i = 0; i < p_count; i++) {
		s += p_piece;
	}
	return s;
}

// Feeds texts that would exhaust the stack of a parser, or of code walking its tree, if depth had
// no limit. Most of the deep ones are never closed, and the depth error is still expected, so the
// limit has to act on the way in and not after the end of the text is reached.
TEST_F(ShaderParser, HostileTextsGiveAnErrorNeverACrash) {
	const std::string head = "shader_type spatial;\nvoid f() {\n";
	const std::string too_deep = "3: Expressions and blocks nest too deeply (more than 256 levels)";
	// Owns its strings, because the texts are assembled at run time by repeat.
	struct Hostile {
		std::string text;
		std::string result;
	};
	// Depth is counted in the tree, not only in brackets: 1.0 + 1.0 + ... has no nesting in the
	// text but grows one level per operator. The row with 130 bracketed additions followed by 130
	// plain ones stays under 256 in each part, but the two together make 260 levels and must fail.
	// The rows with 200 levels keep the limit from being set too low.
	const Hostile cases[] = {
		{ head + "float x = " + repeat("(", 100000) + "1.0", too_deep },
		{ head + repeat("{", 100000), too_deep },
		{ head + repeat("if (true) ", 100000) + "{}", too_deep },
		{ head + "float x = " + repeat("sin(", 100000), too_deep },
		{ head + "float x = " + repeat("vec2(", 100000), too_deep },
		{ head + "float x = " + repeat("-", 100000) + "1.0;", too_deep },
		{ head + "bool x = " + repeat("!", 100000) + "true;", too_deep },
		{ head + "float x = 1.0" + repeat(" + 1.0", 100000) + ";", too_deep },
		{ head + "float x; x" + repeat(" = x", 100000) + ";", too_deep },
		{ head + "float x = " + repeat("(1.0 + ", 300) + "1.0" + repeat(")", 300) + ";", too_deep },
		{ head + "float x = " + repeat("(1.0 + ", 130) + "1.0" + repeat(")", 130) + repeat(" + 1.0", 130) + ";", too_deep },
		{ head + "for (int i = 0; i < 2; i++) " + repeat("while (true) ", 100000) + "{}", too_deep },
		// Just inside the limit.
		{ head + "float x = " + repeat("(", 200) + "1.0" + repeat(")", 200) + ";}", "OK" },
		{ head + "float x = 1.0" + repeat(" + 1.0", 200) + ";}", "OK" },
		{ head + repeat("{", 200) + repeat("}", 200) + "}", "OK" },
		// Unterminated forms, a 0 character, huge numbers.
		{ head + "/* never closed", "3: Expected expression, found: EOF" },
		{ head + "float x = (1.0", "3: Expected ')' in expression" },
		{ "shader_type spatial;\nvoid f() { float x = 1.0; ", "2: Expected expression, found: EOF" },
		{ "shader_type spatial;\nuniform float f : hint_range(", "2: Expected integer constant" },
		{ "shader_type spatial;\nvoid f() { int i = " + repeat("9", 400) + "; float x = 1" + repeat("0", 400) + ".0; float y = 1e99999; }", "OK" },
		{ "shader_type spatial;\nvoid f() { float x = 1e-99999; int y = 4294967297; }", "OK" },
	};
	for (const Hostile &c : cases) {
		// Numbers beyond a double are reported by the number reader itself.
		tandu_test::ReportCapture capture;
		// Only the first 80 characters are printed on failure, since the longest text has more
		// than a million. substr accepts a shorter text and returns what is there.
		EXPECT_EQ(compile("spatial", c.text), c.result) << c.text.substr(0, 80);
	}

	// A character 0 ends the text where it stands.
	String text = String("shader_type spatial;\nvoid f() { float x = 1.0; }\n") + String::chr('?') + "garbage";
	// "garbage" has seven letters, so the eighth character from the end is the '?', which is
	// replaced by 0. The offset has to follow if the word after it changes.
	text[text.length() - 8] = 0;
	// Calls the parser directly, so the result is the OK error code and not the string "OK" of the
	// helper. The tables for functions, render modes and types must all be those of the spatial
	// mode. Had the trailing word been read, it would have stood at the top level, where a
	// function, uniform or varying is expected.
	ASSERT_EQ(sl.compile(text, types->get_functions(DodazoRuzudu::SHADER_SPATIAL), types->get_modes(DodazoRuzudu::SHADER_SPATIAL), types->get_types()), OK);
}

} // namespace
