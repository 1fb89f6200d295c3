/*
 * Runs short shader snippets through the parser and compares the type of their final statement, or
 * the parse error, with tables of expected strings. The fixture's helper wraps a body in a
 * function named f, and the table-driven tests for calls, operators and ternaries rest on it. Two
 * tests read the built-in function table directly: one counts its rows, the other generates a call
 * for each row. The ShaderConstants tests need no parsing; they hand raw constant values to the
 * conversion functions and check the results bit by bit or as engine values.
 */
#include "shader_test_util.h"

#include "core/math/basis.h"
#include "core/math/plane.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace shader_test;

namespace {

class ShaderBuiltins : public ShaderTest {
protected:
	// The type of the expression statement that ends a function body, or
	// the parse error.
	std::string last_statement_type(const std::string &p_body, const std::string &p_globals = "") {
		// The globals land above f in the shader text, so a body can use functions and uniforms
		// declared there.
		std::string result = compile_body("spatial", "f", p_body, p_globals);
		if (result != "OK") {
			// Cuts the text up to the first ": " only, because messages may hold another one, as
			// "Invalid argument to ternary ?: operator: bool and int and float" does.
			return result.substr(result.find(": ") + 2);
		}
		const SL::ShaderNode *shader = sl.get_shader();
		// f comes after the globals, so it is the last function even when they declare others such
		// as g.
		const SL::FunctionNode *fn = shader->functions[shader->functions.size() - 1].function;
		// The body must end in the expression under test, since declarations before it are
		// statements too. An empty body suits only a case that expects an error, as there would be
		// no last element to read.
		const SL::Node *last = fn->body->statements.back()->get();
		return u8(SL::get_datatype_name(last->get_datatype()));
	}
};

// The rows of each name, as the language defines them.
const std::map<std::string, int> rows_per_name = {
	{ "bool", 5 },
	{ "bvec2", 6 },
	{ "bvec3", 8 },
	{ "bvec4", 12 },
	{ "float", 5 },
	{ "vec2", 6 },
	{ "vec3", 8 },
	{ "vec4", 12 },
	{ "int", 5 },
	{ "ivec2", 6 },
	{ "ivec3", 8 },
	{ "ivec4", 12 },
	{ "uint", 5 },
	{ "uvec2", 6 },
	{ "uvec3", 8 },
	{ "uvec4", 12 },
	{ "mat2", 4 },
	{ "mat3", 4 },
	{ "mat4", 4 },
	{ "radians", 4 },
	{ "degrees", 4 },
	{ "sin", 4 },
	{ "cos", 4 },
	{ "tan", 4 },
	{ "asin", 4 },
	{ "acos", 4 },
	{ "atan", 8 },
	{ "sinh", 4 },
	{ "cosh", 4 },
	{ "tanh", 4 },
	{ "asinh", 4 },
	{ "acosh", 4 },
	{ "atanh", 4 },
	{ "pow", 4 },
	{ "exp", 4 },
	{ "log", 4 },
	{ "exp2", 4 },
	{ "log2", 4 },
	{ "sqrt", 4 },
	{ "inversesqrt", 4 },
	{ "abs", 8 },
	{ "sign", 8 },
	{ "floor", 4 },
	{ "trunc", 4 },
	{ "round", 4 },
	{ "roundEven", 4 },
	{ "ceil", 4 },
	{ "fract", 4 },
	{ "mod", 7 },
	{ "modf", 4 },
	{ "min", 21 },
	{ "max", 21 },
	{ "clamp", 21 },
	{ "mix", 14 },
	{ "step", 7 },
	{ "smoothstep", 7 },
	{ "isnan", 4 },
	{ "isinf", 4 },
	{ "floatBitsToInt", 4 },
	{ "floatBitsToUint", 4 },
	{ "intBitsToFloat", 4 },
	{ "uintBitsToFloat", 4 },
	{ "length", 3 },
	{ "distance", 3 },
	{ "dot", 3 },
	{ "cross", 1 },
	{ "normalize", 3 },
	{ "reflect", 1 },
	{ "refract", 1 },
	{ "faceforward", 3 },
	{ "matrixCompMult", 3 },
	{ "outerProduct", 3 },
	{ "transpose", 3 },
	{ "determinant", 3 },
	{ "inverse", 3 },
	{ "lessThan", 9 },
	{ "greaterThan", 9 },
	{ "lessThanEqual", 9 },
	{ "greaterThanEqual", 9 },
	{ "equal", 12 },
	{ "notEqual", 12 },
	{ "any", 3 },
	{ "all", 3 },
	{ "not", 3 },
	{ "textureSize", 10 },
	{ "texture", 20 },
	{ "textureProj", 18 },
	{ "textureLod", 10 },
	{ "texelFetch", 9 },
	{ "textureProjLod", 6 },
	{ "textureGrad", 10 },
	{ "dFdx", 4 },
	{ "dFdy", 4 },
	{ "fwidth", 4 },
};

TEST_F(ShaderBuiltins, TheTableHoldsEveryRowOfEveryName) {
	// operator[] starts a new name at zero, so the first row of a name brings its count to 1.
	std::map<std::string, int> counted;
	int rows = 0;
	// The table has no stored length; a row with a null name ends it.
	for (int i = 0; SL::builtin_func_defs[i].name; i++) {
		counted[SL::builtin_func_defs[i].name]++;
		rows++;
	}
	// This is the sum of the counts in rows_per_name, so a new overload changes both this number
	// and its entry there.
	EXPECT_EQ(rows, 587);
	// Comparing whole maps catches a missing name, an extra name, and a row moved from one name to
	// another, which the total alone would miss.
	EXPECT_EQ(counted, rows_per_name);

	List<String> names;
	SL::get_builtin_funcs(&names);
	// One entry per name and not per row: 587 rows share 94 names, the number of keys in
	// rows_per_name.
	EXPECT_EQ(names.size(), 94);
	// "abs" comes first alphabetically among the names, so this also checks that the list starts
	// in sorted order.
	EXPECT_EQ(u8(names.front()->get()), "abs");
}

TEST_F(ShaderBuiltins, EveryRowIsTypedFromItsArguments) {
	// Each row called with variables of exactly its argument types gives its
	// return type: samplers as parameters, the rest as locals (modf writes
	// into one).
	for (int i = 0; SL::builtin_func_defs[i].name; i++) {
		const SL::BuiltinFuncDef &def = SL::builtin_func_defs[i];
		std::string params;
		std::string locals;
		std::string args;
		// TYPE_VOID ends a shorter argument list. The bound is tested first, so a row with four
		// arguments is not read beyond its fourth.
		for (int j = 0; j < 4 && def.args[j] != SL::TYPE_VOID; j++) {
			std::string type = u8(SL::get_datatype_name(def.args[j]));
			std::string name = "a" + std::to_string(j);
			// GLSL does not allow a sampler as a local variable, so it has to come in as a
			// parameter of f.
			if (SL::is_sampler_type(def.args[j])) {
				// The separator depends on params being empty and not on j, because a sampler may
				// follow arguments that went to the locals.
				params += (params.empty() ? "" : ", ") + type + " " + name;
			} else {
				locals += type + " " + name + "; ";
			}
			args += (j ? ", " : "") + name;
		}
		std::string ret = u8(SL::get_datatype_name(def.rettype));
		// For the row mix(float, float, float) the function reads "void f() { float a0; float a1;
		// float a2; float r = mix(a0, a1, a2); }". Storing the result in a variable of the return
		// type is the check: an assignment converts no variable types, so a wrong return type
		// fails to compile.
		std::string text = "shader_type spatial;\nvoid f(" + params + ") { " + locals + ret + " r = " + def.name + "(" + args + "); }\n";
		EXPECT_EQ(compile("spatial", text), "OK") << text;
	}
}

// One body for last_statement_type, with the declarations it needs above f.
struct CallCase {
	const char *globals;
	const char *body;
	const char *result; // the type of the last statement, or the error
};

// Variables keep their type where literals may convert: pow(2, 3) is float, but pow(a, b) with two
// int variables is refused. A negative literal does not convert to uint, so clamp(u, -1, 5) fails
// and clamp(u, 1, 5) passes. Among the built-ins here, calls with more than four arguments report
// "No matching", while shorter ones that fit no row report "Invalid arguments" with the types.
// Parentheses around constructors keep a statement from starting with a type name, as a
// declaration does.
const CallCase call_cases[] = {
	// Literal scalars convert to the first row that takes them.
	{ "", "abs(1);", "float" },
	{ "", "int i; abs(i);", "int" },
	{ "", "vec3 v; max(v, 1);", "vec3" },
	{ "", "pow(2, 3);", "float" },
	{ "", "int a; int b; pow(a, b);", "Invalid arguments for built-in function: pow(int,int)" },
	{ "", "uint u; clamp(u, -1, 5);", "Invalid arguments for built-in function: clamp(uint,-int,int)" },
	{ "", "uint u; clamp(u, 1, 5);", "uint" },
	{ "", "not(bvec3(true));", "bvec3" },
	{ "", "(bvec3(true));", "bvec3" },
	{ "", "(vec4(1, 2, 3, 4));", "vec4" },
	{ "", "int i; (vec4(i, 2.0, 3.0, 4.0));", "Invalid arguments for built-in function: vec4(int,float,float,float)" },
	{ "", "(mat4(1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0));", "No matching constructor found for: 'mat4'" },
	{ "", "vec3 a; vec3 b; vec3 c; (mat3(a, b, c));", "mat3" },
	{ "", "sin(1.0, 2.0, 3.0, 4.0, 5.0);", "No matching function found for: 'sin'" },
	// A call of a void function is no argument of a shorter row.
	{ "void g() {}\n", "sin(1.0, g());", "Invalid arguments for built-in function: sin(float,void)" },
	{ "void g() {}\n", "(vec2(1.0, g()));", "Invalid arguments for built-in function: vec2(float,void)" },
	{ "void g() {}\n", "mix(1.0, 2.0, 0.5, g());", "Invalid arguments for built-in function: mix(float,float,float,void)" },
	{ "", "float x; float y; modf(x, y);", "float" },
	{ "uniform float y;\n", "float x; modf(x, y);", "Argument 2 of function 'modf' can only take a local variable" },
	{ "", "float x; vec2 v; modf(x, v.x);", "Argument 2 of function 'modf' is not a variable" },
	{ "", "float x; { float y; { modf(x, y); } } modf(x, x);", "float" },
	{ "", "float x; float y; (vec2(x, y).yx);", "vec2" },
	{ "", "texture(SCREEN_TEXTURE, vec2(0.5));", "Unknown identifier in expression: SCREEN_TEXTURE" },
	// User functions: defined above, exact types or converting literals.
	{ "float g(float a, int b) { return a; }\n", "g(1, 2);", "float" },
	{ "float g(float a, int b) { return a; }\n", "g(1.0, 2.0);", "No matching function found for: 'g'" },
	{ "float g(float a) { return a; }\nint g(int a) { return a; }\n", "", "Redefinition of 'g'" },
	{ "", "h();", "No matching function found for: 'h'" },
	{ "", "f();", "Recursion is not allowed" },
	{ "", "vertex();", "Function 'vertex can't be called from source code." },
};

TEST_F(ShaderBuiltins, CallsResolveToTheirRowsOrGiveTheirErrors) {
	for (const CallCase &c : call_cases) {
		std::string body = c.body;
		// "vertex" must exist above f for the entry-function case.
		std::string globals = c.globals;
		// The match is on the exact text of the row, so the two must change together. It replaces
		// whatever globals the row holds.
		if (body == "vertex();") {
			globals = "void vertex() {}\n";
		}
		// The table lists globals before body, but the helper takes the body first. Both are
		// strings, so the compiler would not notice a swap.
		EXPECT_EQ(last_statement_type(body, globals), c.result) << c.body;
	}
}

// The operands are type names, not values; the test declares a variable of each type.
struct OperatorCase {
	const char *a;
	const char *op;
	const char *b; // "" for a unary operator
	const char *result;
};

// Order matters in these pairs: int & ivec3 gives ivec3, but int % ivec3 is refused although ivec3
// % int passes. An assignment must also fit its target, so int |= ivec2 fails where a plain
// operator could return the vector.
const OperatorCase operator_cases[] = {
	{ "vec2", "*", "mat2", "vec2" },
	{ "mat2", "*", "vec2", "vec2" },
	{ "mat3", "*", "mat3", "mat3" },
	{ "float", "*", "mat4", "mat4" },
	{ "mat2", "+", "float", "Invalid arguments to operator '+' :mat2 and float" },
	{ "bvec2", "+", "bvec2", "bvec2" },
	{ "bool", "+", "bool", "Invalid arguments to operator '+' :bool and bool" },
	{ "float", "+", "int", "Invalid arguments to operator '+' :float and int" },
	{ "int", "-", "ivec3", "ivec3" },
	{ "uvec2", "/", "uint", "uvec2" },
	{ "vec3", "-", "float", "vec3" },
	{ "vec3", "+", "vec4", "Invalid arguments to operator '+' :vec3 and vec4" },
	{ "ivec3", "%", "int", "ivec3" },
	{ "int", "%", "ivec3", "Invalid arguments to operator '%' :int and ivec3" },
	{ "int", "&", "ivec3", "ivec3" },
	{ "float", "%", "float", "Invalid arguments to operator '%' :float and float" },
	{ "uint", "<<", "uint", "uint" },
	{ "uvec4", ">>", "uvec4", "uvec4" },
	{ "int", "^", "int", "int" },
	{ "int", "|", "uint", "Invalid arguments to operator '|' :int and uint" },
	{ "float", "==", "float", "bool" },
	{ "mat3", "!=", "mat3", "bool" },
	{ "vec2", "==", "vec3", "Invalid arguments to operator '==' :vec2 and vec3" },
	{ "uint", "<", "uint", "bool" },
	{ "vec2", "<", "vec2", "Invalid arguments to operator '<' :vec2 and vec2" },
	{ "bool", "&&", "bool", "bool" },
	{ "bool", "||", "int", "Invalid arguments to operator '||' :bool and int" },
	// Assignments: the target decides and is never reordered.
	{ "vec3", "=", "vec3", "vec3" },
	{ "float", "=", "int", "Invalid arguments to operator '=' :float and int" },
	{ "vec3", "*=", "mat3", "vec3" },
	{ "mat2", "*=", "float", "Invalid arguments to operator '*=' :mat2 and float" },
	{ "mat2", "*=", "mat2", "mat2" },
	{ "mat2", "+=", "mat2", "Invalid arguments to operator '+=' :mat2 and mat2" },
	{ "ivec2", "+=", "int", "ivec2" },
	{ "float", "+=", "int", "Invalid arguments to operator '+=' :float and int" },
	{ "ivec2", "%=", "int", "ivec2" },
	{ "uvec3", "&=", "uvec3", "uvec3" },
	{ "int", "|=", "ivec2", "Invalid arguments to operator '|=' :int and ivec2" },
	// Unary operators.
	{ "vec2", "-", "", "vec2" },
	{ "bool", "-", "", "Invalid arguments to unary operator '-' :bool" },
	{ "mat2", "-", "", "Invalid arguments to unary operator '-' :mat2" },
	{ "bvec2", "-", "", "bvec2" },
	{ "bool", "!", "", "bool" },
	{ "int", "!", "", "Invalid arguments to unary operator '!' :int" },
	{ "uvec2", "~", "", "uvec2" },
	{ "float", "~", "", "Invalid arguments to unary operator '~' :float" },
	{ "ivec3", "++", "", "ivec3" },
	{ "bool", "--", "", "Invalid arguments to unary operator '--' :bool" },
};

TEST_F(ShaderBuiltins, OperatorsAreTypedByTheirOperandPairs) {
	for (const OperatorCase &c : operator_cases) {
		// The row vec2, *, mat2 becomes "vec2 a; mat2 b; a * b;", and the row ivec3, ++ becomes
		// "ivec3 a; ++a;". Using variables keeps literal conversion out of the result.
		std::string body = std::string(c.a) + " a; ";
		// Reads the first character, so a unary row must give an empty string and not a null
		// pointer.
		if (*c.b) {
			body += std::string(c.b) + " b; a " + c.op + " b;";
		} else {
			// Puts the operator in front, so ++ and -- are tested here as prefix operators only.
			body += std::string(c.op) + "a;";
		}
		EXPECT_EQ(last_statement_type(body), c.result) << body;
	}
}

TEST_F(ShaderBuiltins, PostfixAndTernaryTyping) {
	EXPECT_EQ(last_statement_type("float a; a++;"), "float");
	EXPECT_EQ(last_statement_type("bool a; a++;"), "Invalid base type for increment/decrement operator");
	// The postfix and prefix forms on a literal are refused with different messages, so both are
	// checked.
	EXPECT_EQ(last_statement_type("5++;"), "Invalid use of increment/decrement operator in constant expression.");
	EXPECT_EQ(last_statement_type("++5;"), "Can't use increment/decrement operator in constant expression.");
	EXPECT_EQ(last_statement_type("bool c; c ? 1.0 : 2.0;"), "float");
	// Literals do not convert between the branches of a ternary, unlike in the arguments of a
	// built-in call.
	EXPECT_EQ(last_statement_type("true ? 1 : 2.0;"), "Invalid argument to ternary ?: operator: bool and int and float");
	EXPECT_EQ(last_statement_type("true ? 1;"), "Missing matching ':' for select operator");
	EXPECT_EQ(last_statement_type("-true;"), "Invalid arguments to unary operator '-' :bool");
}

// What GLSL refuses to compare or select is refused here, not by the
// GLSL compiler with a message about generated code ("opaque type
// comparisons forbidden").
TEST_F(ShaderBuiltins, SamplersAndVoidAreNeitherComparedNorSelected) {
	// t and u have the same type, so a refusal comes from the type being a sampler and not from a
	// mismatch.
	const std::string samplers = "uniform sampler2D t;\nuniform sampler2D u;\nuniform samplerCube c;\n";
	const std::string voids = "void g() {}\n";
	struct Case {
		std::string globals, body, result;
	} cases[] = {
		{ samplers, "t == u;", "Invalid arguments to operator '==' :sampler2D and sampler2D" },
		{ samplers, "c != c;", "Invalid arguments to operator '!=' :samplerCube and samplerCube" },
		{ samplers, "bool b = true; b ? t : u;", "Invalid argument to ternary ?: operator: bool and sampler2D and sampler2D" },
		{ voids, "g() == g();", "Invalid arguments to operator '==' :void and void" },
		{ voids, "g() != g();", "Invalid arguments to operator '!=' :void and void" },
		// What GLSL takes stays.
		{ samplers, "texture(t, vec2(0.5)) == texture(u, vec2(0.5));", "bool" },
		{ voids, "bool b = true; b ? g() : g();", "void" },
		{ "", "bvec2 a; bvec2 b; a == b;", "bool" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(last_statement_type(c.body, c.globals), c.result) << c.body;
	}
}

// Describes one scalar conversion as raw 32-bit patterns, so a single field can hold int, uint,
// bool and float inputs. result_bits counts only when ok is true.
struct ConvertCase {
	SL::DataType from;
	uint32_t bits;
	SL::DataType to;
	bool ok;
	uint32_t result_bits;
};

// Relies on real and uint sharing storage: 7.0f comes back as 0x40E00000, not as 7.
static uint32_t float_bits(float p_value) {
	SL::ConstantNode::Value v;
	v.real = p_value;
	return v.uint;
}

// 3000000000 is above the int maximum of 2147483647, so uint to int is refused, while uint to
// float must give 3000000000.0f and not the negative number those bits mean as an int. A float
// does not become an int even when it is whole, as 2.0 shows.
TEST(ShaderConstants, ScalarConstantsConvertOnlyWhereValuesFit) {
	const ConvertCase cases[] = {
		{ SL::TYPE_INT, 7, SL::TYPE_FLOAT, true, float_bits(7.0f) },
		{ SL::TYPE_INT, uint32_t(-1), SL::TYPE_UINT, false, 0 },
		{ SL::TYPE_INT, 5, SL::TYPE_UINT, true, 5 },
		{ SL::TYPE_UINT, 3000000000u, SL::TYPE_INT, false, 0 },
		{ SL::TYPE_UINT, 12, SL::TYPE_INT, true, 12 },
		{ SL::TYPE_UINT, 3000000000u, SL::TYPE_FLOAT, true, float_bits(3000000000.0f) },
		{ SL::TYPE_FLOAT, float_bits(2.0f), SL::TYPE_INT, false, 0 },
		{ SL::TYPE_BOOL, 1, SL::TYPE_INT, false, 0 },
		{ SL::TYPE_FLOAT, float_bits(2.5f), SL::TYPE_FLOAT, true, float_bits(2.5f) },
	};
	for (const ConvertCase &c : cases) {
		SL::ConstantNode constant;
		constant.datatype = c.from;
		SL::ConstantNode::Value v;
		v.uint = c.bits;
		constant.values.push_back(v);
		SL::ConstantNode::Value out;
		// Gives out a known value, so a conversion that reports success without writing is
		// compared with 0 and not with leftover memory.
		out.uint = 0;
		EXPECT_EQ(SL::convert_constant(&constant, c.to, &out), c.ok) << c.bits;
		// After a refused conversion the content of out is not part of the check.
		if (c.ok) {
			EXPECT_EQ(out.uint, c.result_bits) << c.bits;
		}
	}
}

TEST(ShaderConstants, UniformDefaultsBecomeEngineValues) {
	auto reals = [](std::initializer_list<float> p_values) {
		Vector<SL::ConstantNode::Value> values;
		for (float f : p_values) {
			SL::ConstantNode::Value v;
			v.real = f;
			values.push_back(v);
		}
		return values;
	};
	// The values are columns: (1, 2) is the x axis and (3, 4) the y axis. A mat2 has no
	// translation, so the origin is zero.
	EXPECT_EQ(SL::constant_value_to_variant(reals({ 1, 2, 3, 4 }), SL::TYPE_MAT2), Variant(Transform2D(1, 2, 3, 4, 0, 0)));
	// The same four values give a Color with the colour hint and a Plane without it, so the hint
	// alone picks the engine type.
	EXPECT_EQ(SL::constant_value_to_variant(reals({ 1, 2, 3, 4 }), SL::TYPE_VEC4, SL::ShaderNode::Uniform::HINT_COLOR), Variant(Color(1, 2, 3, 4)));
	EXPECT_EQ(SL::constant_value_to_variant(reals({ 1, 2, 3, 4 }), SL::TYPE_VEC4), Variant(Plane(1, 2, 3, 4)));
	// Shader matrices list columns while the Basis constructor takes rows, so 1, 2, 3 must end up
	// in the first column and the arguments read 1, 4, 7 first.
	EXPECT_EQ(SL::constant_value_to_variant(reals({ 1, 2, 3, 4, 5, 6, 7, 8, 9 }), SL::TYPE_MAT3), Variant(Basis(1, 4, 7, 2, 5, 8, 3, 6, 9)));
	// Of the four columns of four, the last entry of each (4, 8, 12, 16) has no place in a
	// Transform and is dropped; 13, 14, 15 become the origin.
	EXPECT_EQ(SL::constant_value_to_variant(reals({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 }), SL::TYPE_MAT4),
	          Variant(Transform(Basis(1, 5, 9, 2, 6, 10, 3, 7, 11), Vector3(13, 14, 15))));
	EXPECT_EQ(SL::constant_value_to_variant(Vector<SL::ConstantNode::Value>(), SL::TYPE_FLOAT).get_type(), Variant::NIL);
	// A sampler has no constant form, so the result is nil even though a value is supplied.
	EXPECT_EQ(SL::constant_value_to_variant(reals({ 1 }), SL::TYPE_SAMPLER2D).get_type(), Variant::NIL);

	Vector<SL::ConstantNode::Value> ints;
	for (int i : { -1, 2, 3 }) {
		SL::ConstantNode::Value v;
		// Written through sint so that -1 keeps its sign when the integer types read it back.
		v.sint = i;
		ints.push_back(v);
	}
	EXPECT_EQ(SL::constant_value_to_variant(ints, SL::TYPE_IVEC3), Variant(Vector3(-1, 2, 3)));
	// More values than the type needs are accepted, and the first one is used.
	EXPECT_EQ(SL::constant_value_to_variant(ints, SL::TYPE_INT), Variant(-1));
	// Too few values for the type are refused, never read past.
	EXPECT_REPORT(EXPECT_EQ(SL::constant_value_to_variant(ints, SL::TYPE_VEC4).get_type(), Variant::NIL),
	              "Condition ' p_value.size() < get_cardinality(p_type) ' is true. returned: Variant()");
}

} // namespace
