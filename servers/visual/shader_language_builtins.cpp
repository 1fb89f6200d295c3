// The built-in functions and type constructors of the shading language, the
// overload resolution of every call, the typing of every operator, and the
// conversions of constants.
#include "servers/visual/shader_language.h"

#include "core/color.h"
#include "core/error_macros.h"
#include "core/math/basis.h"
#include "core/math/plane.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/math/vector2.h"
#include "core/math/vector3.h"

// Rows are written through families of types that advance together: F is
// float, vec2, vec3, vec4; V the vectors alone; I, IV, U, UV, B and BV the
// same for int, uint and bool; the lower-case f, i, u and b stand for one
// fixed scalar in every row of a pattern.
#define T(m_type) T_(m_type)
// The second step lets an argument such as F_0 expand to FLOAT before it is pasted. Pasting
// directly in T would produce TYPE_F_0, which names nothing.
#define T_(m_type) ShaderLanguage::TYPE_##m_type

// The number after the underscore is the row of a pattern, and the patterns paste it on. All
// families named in one pattern have to describe the same shape at the same number, since nothing
// but this numbering keeps the columns of a row in step.
#define F_0 FLOAT
#define F_1 VEC2
#define F_2 VEC3
#define F_3 VEC4
// V starts at the two-component type, so V_0 matches F_1 in shape and not F_0. Mixing F and V in
// one pattern would pair float with vec2. V therefore goes with BV, IV, UV or a lower-case scalar
// in the three-row patterns.
#define V_0 VEC2
#define V_1 VEC3
#define V_2 VEC4
#define I_0 INT
#define I_1 IVEC2
#define I_2 IVEC3
#define I_3 IVEC4
#define IV_0 IVEC2
#define IV_1 IVEC3
#define IV_2 IVEC4
#define U_0 UINT
#define U_1 UVEC2
#define U_2 UVEC3
#define U_3 UVEC4
#define UV_0 UVEC2
#define UV_1 UVEC3
#define UV_2 UVEC4
#define B_0 BOOL
#define B_1 BVEC2
#define B_2 BVEC3
#define B_3 BVEC4
#define BV_0 BVEC2
#define BV_1 BVEC3
#define BV_2 BVEC4
// A fixed scalar repeats the same type under each number, which gives overloads such as
// clamp(vec3, float, float). Only f reaches number 3. Using i, u or b in a four-row pattern would
// leave a name like TYPE_i_3 and stop the build.
#define f_0 FLOAT
#define f_1 FLOAT
#define f_2 FLOAT
#define f_3 FLOAT
#define i_0 INT
#define i_1 INT
#define i_2 INT
#define b_0 BOOL
#define b_1 BOOL
#define b_2 BOOL
#define u_0 UINT
#define u_1 UINT
#define u_2 UINT

// A row fills only the argument slots it needs and the language sets the rest to zero. The readers
// of the table take TYPE_VOID as the end of the arguments, so TYPE_VOID must stay the zero value
// of the enum.
#define ROW1(m_name, m_ret, m_a) { m_name, T(m_ret), { T(m_a) } }
#define ROW2(m_name, m_ret, m_a, m_b) { m_name, T(m_ret), { T(m_a), T(m_b) } }
#define ROW3(m_name, m_ret, m_a, m_b, m_c) { m_name, T(m_ret), { T(m_a), T(m_b), T(m_c) } }
#define ROW4(m_name, m_ret, m_a, m_b, m_c, m_d) { m_name, T(m_ret), { T(m_a), T(m_b), T(m_c), T(m_d) } }

// Four rows over a four-member family, three over a three-member one.
#define P4_1(m_name, R, A) ROW1(m_name, R##_0, A##_0), ROW1(m_name, R##_1, A##_1), ROW1(m_name, R##_2, A##_2), ROW1(m_name, R##_3, A##_3)
// The return type and both arguments advance together. P4_2("pow", F, F, F) becomes pow(float,
// float), pow(vec2, vec2), pow(vec3, vec3) and pow(vec4, vec4), and no row mixes sizes.
#define P4_2(m_name, R, A, B) ROW2(m_name, R##_0, A##_0, B##_0), ROW2(m_name, R##_1, A##_1, B##_1), ROW2(m_name, R##_2, A##_2, B##_2), ROW2(m_name, R##_3, A##_3, B##_3)
#define P4_3(m_name, R, A, B, C) ROW3(m_name, R##_0, A##_0, B##_0, C##_0), ROW3(m_name, R##_1, A##_1, B##_1, C##_1), ROW3(m_name, R##_2, A##_2, B##_2, C##_2), ROW3(m_name, R##_3, A##_3, B##_3, C##_3)
#define P3_1(m_name, R, A) ROW1(m_name, R##_0, A##_0), ROW1(m_name, R##_1, A##_1), ROW1(m_name, R##_2, A##_2)
// With a fixed scalar the pattern gives the mixed forms: P3_2("step", V, f, V) becomes step(float,
// vec2), step(float, vec3) and step(float, vec4), each returning the vector type.
#define P3_2(m_name, R, A, B) ROW2(m_name, R##_0, A##_0, B##_0), ROW2(m_name, R##_1, A##_1, B##_1), ROW2(m_name, R##_2, A##_2, B##_2)
#define P3_3(m_name, R, A, B, C) ROW3(m_name, R##_0, A##_0, B##_0, C##_0), ROW3(m_name, R##_1, A##_1, B##_1, C##_1), ROW3(m_name, R##_2, A##_2, B##_2, C##_2)

// The own constructors of a vector family: from one scalar, from as many
// scalars as components, and from every split into smaller vectors.
#define OWN_VECTORS(m_s, m_v2, m_v3, m_v4, s, v2, v3, v4)                                                                                                         \
	ROW1(m_v2, v2, s), ROW2(m_v2, v2, s, s),                                                                                                                      \
			ROW1(m_v3, v3, s), ROW3(m_v3, v3, s, s, s), ROW2(m_v3, v3, v2, s), ROW2(m_v3, v3, s, v2),                                                             \
			ROW1(m_v4, v4, s), ROW4(m_v4, v4, s, s, s, s), ROW3(m_v4, v4, s, v2, s), ROW3(m_v4, v4, v2, s, s), ROW3(m_v4, v4, s, s, v2), ROW2(m_v4, v4, s, v3), \
			ROW2(m_v4, v4, v3, s), ROW2(m_v4, v4, v2, v2)

// The conversions into one type from the same shape of each family.
#define CONVERSIONS(m_name, R, b, i, u, f) ROW1(m_name, R, b), ROW1(m_name, R, i), ROW1(m_name, R, u), ROW1(m_name, R, f)

// Nine rows for a name, each returning the bool vector with the size of its operands. Scalars have
// no row here, because the operators compare those, and bool vectors have none either, which is
// why equal and notEqual add their own BV rows.
#define COMPARE(m_name) P3_2(m_name, BV, V, V), P3_2(m_name, BV, IV, IV), P3_2(m_name, BV, UV, UV)

// Resolution tries the rows of a name in this order, so it is part of the
// language: abs(1) is abs(float) because that row comes first.
const ShaderLanguage::BuiltinFuncDef ShaderLanguage::builtin_func_defs[] = {
	// Own constructors of the scalars and vectors, family by family, then
	// the matrices.
	ROW1("bool", BOOL, BOOL),
	OWN_VECTORS("bool", "bvec2", "bvec3", "bvec4", BOOL, BVEC2, BVEC3, BVEC4),
	ROW1("float", FLOAT, FLOAT),
	OWN_VECTORS("float", "vec2", "vec3", "vec4", FLOAT, VEC2, VEC3, VEC4),
	ROW1("int", INT, INT),
	OWN_VECTORS("int", "ivec2", "ivec3", "ivec4", INT, IVEC2, IVEC3, IVEC4),
	ROW1("uint", UINT, UINT),
	OWN_VECTORS("uint", "uvec2", "uvec3", "uvec4", UINT, UVEC2, UVEC3, UVEC4),
	ROW2("mat2", MAT2, VEC2, VEC2),
	ROW3("mat3", MAT3, VEC3, VEC3, VEC3),
	ROW4("mat4", MAT4, VEC4, VEC4, VEC4, VEC4),
	ROW1("mat2", MAT2, FLOAT),
	ROW1("mat3", MAT3, FLOAT),
	ROW1("mat4", MAT4, FLOAT),

	// Conversions between families.
	CONVERSIONS("int", INT, BOOL, INT, UINT, FLOAT),
	CONVERSIONS("float", FLOAT, BOOL, INT, UINT, FLOAT),
	CONVERSIONS("uint", UINT, BOOL, INT, UINT, FLOAT),
	CONVERSIONS("bool", BOOL, BOOL, INT, UINT, FLOAT),
	CONVERSIONS("ivec2", IVEC2, BVEC2, IVEC2, UVEC2, VEC2),
	CONVERSIONS("vec2", VEC2, BVEC2, IVEC2, UVEC2, VEC2),
	CONVERSIONS("uvec2", UVEC2, BVEC2, IVEC2, UVEC2, VEC2),
	CONVERSIONS("bvec2", BVEC2, BVEC2, IVEC2, UVEC2, VEC2),
	CONVERSIONS("ivec3", IVEC3, BVEC3, IVEC3, UVEC3, VEC3),
	CONVERSIONS("vec3", VEC3, BVEC3, IVEC3, UVEC3, VEC3),
	CONVERSIONS("uvec3", UVEC3, BVEC3, IVEC3, UVEC3, VEC3),
	CONVERSIONS("bvec3", BVEC3, BVEC3, IVEC3, UVEC3, VEC3),
	CONVERSIONS("ivec4", IVEC4, BVEC4, IVEC4, UVEC4, VEC4),
	CONVERSIONS("vec4", VEC4, BVEC4, IVEC4, UVEC4, VEC4),
	CONVERSIONS("uvec4", UVEC4, BVEC4, IVEC4, UVEC4, VEC4),
	CONVERSIONS("bvec4", BVEC4, BVEC4, IVEC4, UVEC4, VEC4),

	// Matrices from matrices.
	ROW1("mat2", MAT2, MAT3),
	ROW1("mat2", MAT2, MAT4),
	ROW1("mat3", MAT3, MAT2),
	ROW1("mat3", MAT3, MAT4),
	ROW1("mat4", MAT4, MAT2),
	ROW1("mat4", MAT4, MAT3),

	// Angles and trigonometry.
	P4_1("radians", F, F),
	P4_1("degrees", F, F),
	P4_1("sin", F, F),
	P4_1("cos", F, F),
	P4_1("tan", F, F),
	P4_1("asin", F, F),
	P4_1("acos", F, F),
	P4_1("atan", F, F),
	P4_2("atan", F, F, F),
	P4_1("sinh", F, F),
	P4_1("cosh", F, F),
	P4_1("tanh", F, F),
	P4_1("asinh", F, F),
	P4_1("acosh", F, F),
	P4_1("atanh", F, F),

	// Exponentials.
	P4_2("pow", F, F, F),
	P4_1("exp", F, F),
	P4_1("log", F, F),
	P4_1("exp2", F, F),
	P4_1("log2", F, F),
	P4_1("sqrt", F, F),
	P4_1("inversesqrt", F, F),

	// Common functions.
	P4_1("abs", F, F),
	P4_1("abs", I, I),
	P4_1("sign", F, F),
	P4_1("sign", I, I),
	P4_1("floor", F, F),
	P4_1("trunc", F, F),
	P4_1("round", F, F),
	P4_1("roundEven", F, F),
	P4_1("ceil", F, F),
	P4_1("fract", F, F),

	ROW2("mod", FLOAT, FLOAT, FLOAT),
	ROW2("mod", VEC2, VEC2, VEC2),
	ROW2("mod", VEC2, VEC2, FLOAT),
	ROW2("mod", VEC3, VEC3, VEC3),
	ROW2("mod", VEC3, VEC3, FLOAT),
	ROW2("mod", VEC4, VEC4, VEC4),
	ROW2("mod", VEC4, VEC4, FLOAT),

	P4_2("modf", F, F, F),

	ROW2("min", FLOAT, FLOAT, FLOAT),
	ROW2("min", VEC2, VEC2, VEC2),
	ROW2("min", VEC2, VEC2, FLOAT),
	ROW2("min", VEC3, VEC3, VEC3),
	ROW2("min", VEC3, VEC3, FLOAT),
	ROW2("min", VEC4, VEC4, VEC4),
	ROW2("min", VEC4, VEC4, FLOAT),
	ROW2("min", INT, INT, INT),
	ROW2("min", IVEC2, IVEC2, IVEC2),
	ROW2("min", IVEC2, IVEC2, INT),
	ROW2("min", IVEC3, IVEC3, IVEC3),
	ROW2("min", IVEC3, IVEC3, INT),
	ROW2("min", IVEC4, IVEC4, IVEC4),
	ROW2("min", IVEC4, IVEC4, INT),
	ROW2("min", UINT, UINT, UINT),
	ROW2("min", UVEC2, UVEC2, UVEC2),
	ROW2("min", UVEC2, UVEC2, UINT),
	ROW2("min", UVEC3, UVEC3, UVEC3),
	ROW2("min", UVEC3, UVEC3, UINT),
	ROW2("min", UVEC4, UVEC4, UVEC4),
	ROW2("min", UVEC4, UVEC4, UINT),

	ROW2("max", FLOAT, FLOAT, FLOAT),
	ROW2("max", VEC2, VEC2, VEC2),
	ROW2("max", VEC2, VEC2, FLOAT),
	ROW2("max", VEC3, VEC3, VEC3),
	ROW2("max", VEC3, VEC3, FLOAT),
	ROW2("max", VEC4, VEC4, VEC4),
	ROW2("max", VEC4, VEC4, FLOAT),
	ROW2("max", INT, INT, INT),
	ROW2("max", IVEC2, IVEC2, IVEC2),
	ROW2("max", IVEC2, IVEC2, INT),
	ROW2("max", IVEC3, IVEC3, IVEC3),
	ROW2("max", IVEC3, IVEC3, INT),
	ROW2("max", IVEC4, IVEC4, IVEC4),
	ROW2("max", IVEC4, IVEC4, INT),
	ROW2("max", UINT, UINT, UINT),
	ROW2("max", UVEC2, UVEC2, UVEC2),
	ROW2("max", UVEC2, UVEC2, UINT),
	ROW2("max", UVEC3, UVEC3, UVEC3),
	ROW2("max", UVEC3, UVEC3, UINT),
	ROW2("max", UVEC4, UVEC4, UVEC4),
	ROW2("max", UVEC4, UVEC4, UINT),

	P4_3("clamp", F, F, F, F),
	P3_3("clamp", V, V, f, f),
	P4_3("clamp", I, I, I, I),
	P3_3("clamp", IV, IV, i, i),
	P4_3("clamp", U, U, U, U),
	P3_3("clamp", UV, UV, u, u),

	ROW3("mix", FLOAT, FLOAT, FLOAT, FLOAT),
	ROW3("mix", FLOAT, FLOAT, FLOAT, BOOL),
	ROW3("mix", VEC2, VEC2, VEC2, FLOAT),
	ROW3("mix", VEC2, VEC2, VEC2, BOOL),
	ROW3("mix", VEC2, VEC2, VEC2, BVEC2),
	ROW3("mix", VEC2, VEC2, VEC2, VEC2),
	ROW3("mix", VEC3, VEC3, VEC3, FLOAT),
	ROW3("mix", VEC3, VEC3, VEC3, BOOL),
	ROW3("mix", VEC3, VEC3, VEC3, BVEC3),
	ROW3("mix", VEC3, VEC3, VEC3, VEC3),
	ROW3("mix", VEC4, VEC4, VEC4, FLOAT),
	ROW3("mix", VEC4, VEC4, VEC4, BOOL),
	ROW3("mix", VEC4, VEC4, VEC4, BVEC4),
	ROW3("mix", VEC4, VEC4, VEC4, VEC4),

	P4_2("step", F, F, F),
	P3_2("step", V, f, V),
	P4_3("smoothstep", F, F, F, F),
	P3_3("smoothstep", V, f, f, V),

	P4_1("isnan", B, F),
	P4_1("isinf", B, F),
	P4_1("floatBitsToInt", I, F),
	P4_1("floatBitsToUint", U, F),
	P4_1("intBitsToFloat", F, I),
	P4_1("uintBitsToFloat", F, U),

	// Geometry.
	P3_1("length", f, V),
	P3_2("distance", f, V, V),
	P3_2("dot", f, V, V),
	ROW2("cross", VEC3, VEC3, VEC3),
	P3_1("normalize", V, V),
	ROW2("reflect", VEC3, VEC3, VEC3),
	ROW3("refract", VEC3, VEC3, VEC3, FLOAT),
	P3_3("faceforward", V, V, V, V),

	// Matrices.
	ROW2("matrixCompMult", MAT2, MAT2, MAT2),
	ROW2("matrixCompMult", MAT3, MAT3, MAT3),
	ROW2("matrixCompMult", MAT4, MAT4, MAT4),
	ROW2("outerProduct", MAT2, VEC2, VEC2),
	ROW2("outerProduct", MAT3, VEC3, VEC3),
	ROW2("outerProduct", MAT4, VEC4, VEC4),
	ROW1("transpose", MAT2, MAT2),
	ROW1("transpose", MAT3, MAT3),
	ROW1("transpose", MAT4, MAT4),
	ROW1("determinant", FLOAT, MAT2),
	ROW1("determinant", FLOAT, MAT3),
	ROW1("determinant", FLOAT, MAT4),
	ROW1("inverse", MAT2, MAT2),
	ROW1("inverse", MAT3, MAT3),
	ROW1("inverse", MAT4, MAT4),

	// Vector relations.
	COMPARE("lessThan"),
	COMPARE("greaterThan"),
	COMPARE("lessThanEqual"),
	COMPARE("greaterThanEqual"),
	COMPARE("equal"),
	P3_2("equal", BV, BV, BV),
	COMPARE("notEqual"),
	P3_2("notEqual", BV, BV, BV),
	P3_1("any", b, BV),
	P3_1("all", b, BV),
	P3_1("not", BV, BV),

	// Textures.
	ROW2("textureSize", IVEC2, SAMPLER2D, INT),
	ROW2("textureSize", IVEC2, ISAMPLER2D, INT),
	ROW2("textureSize", IVEC2, USAMPLER2D, INT),
	ROW2("textureSize", IVEC3, SAMPLER2DARRAY, INT),
	ROW2("textureSize", IVEC3, ISAMPLER2DARRAY, INT),
	ROW2("textureSize", IVEC3, USAMPLER2DARRAY, INT),
	ROW2("textureSize", IVEC3, SAMPLER3D, INT),
	ROW2("textureSize", IVEC3, ISAMPLER3D, INT),
	ROW2("textureSize", IVEC3, USAMPLER3D, INT),
	ROW2("textureSize", IVEC2, SAMPLERCUBE, INT),

	ROW2("texture", VEC4, SAMPLER2D, VEC2),
	ROW3("texture", VEC4, SAMPLER2D, VEC2, FLOAT),
	ROW2("texture", UVEC4, USAMPLER2D, VEC2),
	ROW3("texture", UVEC4, USAMPLER2D, VEC2, FLOAT),
	ROW2("texture", IVEC4, ISAMPLER2D, VEC2),
	ROW3("texture", IVEC4, ISAMPLER2D, VEC2, FLOAT),
	ROW2("texture", VEC4, SAMPLER2DARRAY, VEC3),
	ROW3("texture", VEC4, SAMPLER2DARRAY, VEC3, FLOAT),
	ROW2("texture", UVEC4, USAMPLER2DARRAY, VEC3),
	ROW3("texture", UVEC4, USAMPLER2DARRAY, VEC3, FLOAT),
	ROW2("texture", IVEC4, ISAMPLER2DARRAY, VEC3),
	ROW3("texture", IVEC4, ISAMPLER2DARRAY, VEC3, FLOAT),
	ROW2("texture", VEC4, SAMPLER3D, VEC3),
	ROW3("texture", VEC4, SAMPLER3D, VEC3, FLOAT),
	ROW2("texture", UVEC4, USAMPLER3D, VEC3),
	ROW3("texture", UVEC4, USAMPLER3D, VEC3, FLOAT),
	ROW2("texture", IVEC4, ISAMPLER3D, VEC3),
	ROW3("texture", IVEC4, ISAMPLER3D, VEC3, FLOAT),
	ROW2("texture", VEC4, SAMPLERCUBE, VEC3),
	ROW3("texture", VEC4, SAMPLERCUBE, VEC3, FLOAT),

	ROW2("textureProj", VEC4, SAMPLER2D, VEC3),
	ROW2("textureProj", VEC4, SAMPLER2D, VEC4),
	ROW3("textureProj", VEC4, SAMPLER2D, VEC3, FLOAT),
	ROW3("textureProj", VEC4, SAMPLER2D, VEC4, FLOAT),
	ROW2("textureProj", IVEC4, ISAMPLER2D, VEC3),
	ROW2("textureProj", IVEC4, ISAMPLER2D, VEC4),
	ROW3("textureProj", IVEC4, ISAMPLER2D, VEC3, FLOAT),
	ROW3("textureProj", IVEC4, ISAMPLER2D, VEC4, FLOAT),
	ROW2("textureProj", UVEC4, USAMPLER2D, VEC3),
	ROW2("textureProj", UVEC4, USAMPLER2D, VEC4),
	ROW3("textureProj", UVEC4, USAMPLER2D, VEC3, FLOAT),
	ROW3("textureProj", UVEC4, USAMPLER2D, VEC4, FLOAT),
	ROW2("textureProj", VEC4, SAMPLER3D, VEC4),
	ROW3("textureProj", VEC4, SAMPLER3D, VEC4, FLOAT),
	ROW2("textureProj", IVEC4, ISAMPLER3D, VEC4),
	ROW3("textureProj", IVEC4, ISAMPLER3D, VEC4, FLOAT),
	ROW2("textureProj", UVEC4, USAMPLER3D, VEC4),
	ROW3("textureProj", UVEC4, USAMPLER3D, VEC4, FLOAT),

	ROW3("textureLod", VEC4, SAMPLER2D, VEC2, FLOAT),
	ROW3("textureLod", IVEC4, ISAMPLER2D, VEC2, FLOAT),
	ROW3("textureLod", UVEC4, USAMPLER2D, VEC2, FLOAT),
	ROW3("textureLod", VEC4, SAMPLER2DARRAY, VEC3, FLOAT),
	ROW3("textureLod", IVEC4, ISAMPLER2DARRAY, VEC3, FLOAT),
	ROW3("textureLod", UVEC4, USAMPLER2DARRAY, VEC3, FLOAT),
	ROW3("textureLod", VEC4, SAMPLER3D, VEC3, FLOAT),
	ROW3("textureLod", IVEC4, ISAMPLER3D, VEC3, FLOAT),
	ROW3("textureLod", UVEC4, USAMPLER3D, VEC3, FLOAT),
	ROW3("textureLod", VEC4, SAMPLERCUBE, VEC3, FLOAT),

	ROW3("texelFetch", VEC4, SAMPLER2D, IVEC2, INT),
	ROW3("texelFetch", IVEC4, ISAMPLER2D, IVEC2, INT),
	ROW3("texelFetch", UVEC4, USAMPLER2D, IVEC2, INT),
	ROW3("texelFetch", VEC4, SAMPLER2DARRAY, IVEC3, INT),
	ROW3("texelFetch", IVEC4, ISAMPLER2DARRAY, IVEC3, INT),
	ROW3("texelFetch", UVEC4, USAMPLER2DARRAY, IVEC3, INT),
	ROW3("texelFetch", VEC4, SAMPLER3D, IVEC3, INT),
	ROW3("texelFetch", IVEC4, ISAMPLER3D, IVEC3, INT),
	ROW3("texelFetch", UVEC4, USAMPLER3D, IVEC3, INT),

	ROW3("textureProjLod", VEC4, SAMPLER2D, VEC3, FLOAT),
	ROW3("textureProjLod", VEC4, SAMPLER2D, VEC4, FLOAT),
	ROW3("textureProjLod", IVEC4, ISAMPLER2D, VEC3, FLOAT),
	ROW3("textureProjLod", IVEC4, ISAMPLER2D, VEC4, FLOAT),
	ROW3("textureProjLod", UVEC4, USAMPLER2D, VEC3, FLOAT),
	ROW3("textureProjLod", UVEC4, USAMPLER2D, VEC4, FLOAT),

	ROW4("textureGrad", VEC4, SAMPLER2D, VEC2, VEC2, VEC2),
	ROW4("textureGrad", IVEC4, ISAMPLER2D, VEC2, VEC2, VEC2),
	ROW4("textureGrad", UVEC4, USAMPLER2D, VEC2, VEC2, VEC2),
	ROW4("textureGrad", VEC4, SAMPLER2DARRAY, VEC3, VEC2, VEC2),
	ROW4("textureGrad", IVEC4, ISAMPLER2DARRAY, VEC3, VEC2, VEC2),
	ROW4("textureGrad", UVEC4, USAMPLER2DARRAY, VEC3, VEC2, VEC2),
	ROW4("textureGrad", VEC4, SAMPLER3D, VEC3, VEC3, VEC3),
	ROW4("textureGrad", IVEC4, ISAMPLER3D, VEC3, VEC3, VEC3),
	ROW4("textureGrad", UVEC4, USAMPLER3D, VEC3, VEC3, VEC3),
	ROW4("textureGrad", VEC4, SAMPLERCUBE, VEC3, VEC3, VEC3),

	// Derivatives.
	P4_1("dFdx", F, F),
	P4_1("dFdy", F, F),
	P4_1("fwidth", F, F),

	{ nullptr, T(VOID), { T(VOID) } }
};

// modf writes the whole part into its second argument.
const ShaderLanguage::BuiltinFuncOutArgs ShaderLanguage::builtin_func_out_args[] = {
	{ "modf", 1 },
	{ nullptr, 0 }
};

/*************************************************************************/
/*  Constants                                                            */
/*************************************************************************/

bool ShaderLanguage::convert_constant(ConstantNode *p_constant, DataType p_to_type, ConstantNode::Value *p_value) {
	// With equal types the whole list is copied, so p_value needs room for as many values as the
	// constant holds. The conversions further down write exactly one value. A null p_value makes
	// the call a pure test of whether the conversion is possible.
	if (p_constant->datatype == p_to_type) {
		if (p_value) {
			for (int i = 0; i < p_constant->values.size(); i++) {
				p_value[i] = p_constant->values[i];
			}
		}
		return true;
	}
	// The conversions below read the first value, so a constant without values has to be turned
	// away before them. With equal types an empty constant has already succeeded above, copying
	// nothing.
	if (p_constant->values.empty()) {
		return false;
	}
	// Whole numbers beyond 24 bits may be rounded here: 16777217 becomes 16777216.0. The
	// conversion still succeeds.
	if (p_constant->datatype == TYPE_INT && p_to_type == TYPE_FLOAT) {
		if (p_value) {
			p_value->real = float(p_constant->values[0].sint);
		}
		return true;
	}
	if (p_constant->datatype == TYPE_INT && p_to_type == TYPE_UINT) {
		// A negative literal is refused instead of wrapping around to a large unsigned number.
		// This makes uint(-1), given -1 as an int constant, pass over the uint(uint) row and
		// settle on the uint(int) conversion row.
		if (p_constant->values[0].sint < 0) {
			return false;
		}
		if (p_value) {
			p_value->uint = uint32_t(p_constant->values[0].sint);
		}
		return true;
	}
	if (p_constant->datatype == TYPE_UINT && p_to_type == TYPE_FLOAT) {
		if (p_value) {
			p_value->real = float(p_constant->values[0].uint);
		}
		return true;
	}
	if (p_constant->datatype == TYPE_UINT && p_to_type == TYPE_INT) {
		// 0x80000000 is 2147483648, one more than the largest int, so 2147483647u converts and
		// 2147483648u does not. The check must come before the cast, which would otherwise give a
		// negative number.
		if (p_constant->values[0].uint >= 0x80000000u) {
			return false;
		}
		if (p_value) {
			p_value->sint = int32_t(p_constant->values[0].uint);
		}
		return true;
	}
	// Nothing converts from float, and nothing converts to or from bool. For example int(1.5) does
	// not match the int(int) row and goes on to the int(float) conversion row.
	return false;
}

Variant ShaderLanguage::constant_value_to_variant(const Vector<ConstantNode::Value> &p_value, DataType p_type, ShaderNode::Uniform::Hint p_hint) {
	// An empty list gives nil before the size check below, so having no value is kept apart from
	// having too few values.
	if (p_value.size() == 0) {
		return Variant();
	}
	// Too few values for the type (the parser always gives the full count)
	// would read past the end; such a list gives nil.
	FAIL_IF_V(p_value.size() < get_cardinality(p_type), Variant());

	// The type decides which member of each value is read, so p_type has to be the type the values
	// were stored under. Extra values past the cardinality of the type are ignored.
	const ConstantNode::Value *v = p_value.ptr();
	switch (p_type) {
		case TYPE_BOOL:
			return Variant(v[0].boolean);
		case TYPE_BVEC2:
		case TYPE_BVEC3:
		case TYPE_BVEC4:
		case TYPE_INT:
			return Variant(v[0].sint);
		case TYPE_IVEC2:
			return Variant(Vector2(v[0].sint, v[1].sint));
		case TYPE_IVEC3:
			return Variant(Vector3(v[0].sint, v[1].sint, v[2].sint));
		case TYPE_IVEC4:
			// Four components travel in a Plane, in the order x, y, z, w. The same carrier serves
			// uvec4 and a vec4 without the colour hint, so whoever reads the Variant back must
			// expect a Plane for them.
			return Variant(Plane(v[0].sint, v[1].sint, v[2].sint, v[3].sint));
		case TYPE_UINT:
			return Variant(v[0].uint);
		case TYPE_UVEC2:
			return Variant(Vector2(v[0].uint, v[1].uint));
		case TYPE_UVEC3:
			return Variant(Vector3(v[0].uint, v[1].uint, v[2].uint));
		case TYPE_UVEC4:
			return Variant(Plane(v[0].uint, v[1].uint, v[2].uint, v[3].uint));
		case TYPE_FLOAT:
			return Variant(v[0].real);
		case TYPE_VEC2:
			return Variant(Vector2(v[0].real, v[1].real));
		case TYPE_VEC3:
			return Variant(Vector3(v[0].real, v[1].real, v[2].real));
		case TYPE_VEC4:
			// The hint matters for vec4 alone: the same four numbers become a Color with it and a
			// Plane without it. Every other type ignores p_hint.
			if (p_hint == ShaderNode::Uniform::HINT_COLOR) {
				return Variant(Color(v[0].real, v[1].real, v[2].real, v[3].real));
			}
			return Variant(Plane(v[0].real, v[1].real, v[2].real, v[3].real));
		// The values are the matrix column after column, and the engine
		// values are read back the way a material uploads them: a matrix's
		// columns are the axes (and for mat4 the origin).
		case TYPE_MAT2:
			// The first two values are the first axis and the next two the second. A mat2 has no
			// translation, so the origin is zero.
			return Variant(Transform2D(v[0].real, v[1].real, v[2].real, v[3].real, 0.0, 0.0));
		case TYPE_MAT3:
			// The Basis constructor takes its numbers row by row, so the column-ordered values are
			// picked in steps of three. With the values 1 to 9 the rows become 1 4 7, 2 5 8 and 3
			// 6 9, and the first column 1 2 3 is the first axis.
			return Variant(Basis(v[0].real, v[3].real, v[6].real, v[1].real, v[4].real, v[7].real, v[2].real, v[5].real, v[8].real));
		case TYPE_MAT4: {
			// Columns are four values long here, so a row is picked in steps of four. The values
			// at 3, 7, 11 and 15 form the bottom row of the matrix, for which a Transform has no
			// place, and they are not carried over.
			Basis basis(v[0].real, v[4].real, v[8].real, v[1].real, v[5].real, v[9].real, v[2].real, v[6].real, v[10].real);
			return Variant(Transform(basis, Vector3(v[12].real, v[13].real, v[14].real)));
		}
		// Types without an engine value, samplers among them, give nil.
		default:
			return Variant();
	}
}

/*************************************************************************/
/*  Operator typing                                                      */
/*************************************************************************/

bool ShaderLanguage::_validate_operator(OperatorNode *p_op, DataType *r_ret_type) {
	// Decides from the operand types alone whether an operator applies, and which type it yields.
	// Operands are neither converted nor changed, not even literals: an int literal times a vec3
	// is refused, while a float literal times a vec3 is accepted. No message is set here, so the
	// caller has to report a refusal.
	bool valid = false;
	DataType ret_type = TYPE_VOID;

	// Every operator but the ones refused at the end has one to three operands.
	const int argcount = p_op->arguments.size();
	// Missing operands count as void. The cases do not check the number of operands themselves,
	// but a void operand matches none of the arithmetic or logical tests.
	DataType a = argcount > 0 ? p_op->arguments[0]->get_datatype() : TYPE_VOID;
	DataType b = argcount > 1 ? p_op->arguments[1]->get_datatype() : TYPE_VOID;
	DataType c = argcount > 2 ? p_op->arguments[2]->get_datatype() : TYPE_VOID;

	switch (p_op->op) {
		case OP_EQUAL:
		case OP_NOT_EQUAL: {
			// GLSL compares no samplers and no void values.
			valid = a == b && a != TYPE_VOID && !is_sampler_type(a);
			// The result is a single bool for vectors and matrices too. A comparison component by
			// component is what the built-ins equal and notEqual are for.
			ret_type = TYPE_BOOL;
		} break;
		case OP_LESS:
		case OP_LESS_EQUAL:
		case OP_GREATER:
		case OP_GREATER_EQUAL: {
			// Ordering exists for scalars of one type only. Vectors have to go through lessThan
			// and its relatives, and an int is not compared with a float.
			valid = a == b && (a == TYPE_UINT || a == TYPE_INT || a == TYPE_FLOAT);
			ret_type = TYPE_BOOL;
		} break;
		case OP_AND:
		case OP_OR: {
			valid = a == TYPE_BOOL && b == TYPE_BOOL;
			ret_type = TYPE_BOOL;
		} break;
		case OP_NOT: {
			valid = a == TYPE_BOOL;
			ret_type = TYPE_BOOL;
		} break;
		case OP_INCREMENT:
		case OP_DECREMENT:
		case OP_POST_INCREMENT:
		case OP_POST_DECREMENT:
		case OP_NEGATE: {
			valid = a > TYPE_BOOL && a < TYPE_MAT2;
			ret_type = a;
		} break;
		case OP_BIT_INVERT: {
			// The range covers the int and uint families as one run, so the enum has to keep those
			// types next to each other. The other range tests in this function rest on the enum
			// order in the same way.
			valid = a >= TYPE_INT && a <= TYPE_UVEC4;
			ret_type = a;
		} break;
		case OP_ADD:
		case OP_SUB:
		case OP_MUL:
		case OP_DIV: {
			// Sorting the pair by enum value leaves fewer combinations to test: a scalar comes
			// before its vectors, and the float vectors come before the matrices. Only the local
			// copies are swapped and the operands of the node keep their order, so a - b is still
			// generated as written.
			if (a > b) {
				SWAP(a, b);
			}
			if (a == b) {
				valid = a > TYPE_BOOL && a <= TYPE_MAT4;
				ret_type = a;
			} else if (a == TYPE_INT && b >= TYPE_IVEC2 && b <= TYPE_IVEC4) {
				// The vector type is the result, whichever side the scalar stood on. The scalar
				// has to belong to the same family: ivec2 + int is typed ivec2, but ivec2 + uint
				// reaches no branch and stays invalid.
				valid = true;
				ret_type = b;
			} else if (a == TYPE_UINT && b >= TYPE_UVEC2 && b <= TYPE_UVEC4) {
				valid = true;
				ret_type = b;
			} else if (a == TYPE_FLOAT && b >= TYPE_VEC2 && b <= TYPE_VEC4) {
				valid = true;
				ret_type = b;
			} else if (p_op->op == OP_MUL && a == TYPE_FLOAT && b >= TYPE_MAT2 && b <= TYPE_MAT4) {
				// A matrix combines with a scalar through multiplication only. With any of the
				// other three operators the pair falls through and valid stays false.
				valid = true;
				ret_type = b;
			} else if (p_op->op == OP_MUL && ((a == TYPE_VEC2 && b == TYPE_MAT2) || (a == TYPE_VEC3 && b == TYPE_MAT3) || (a == TYPE_VEC4 && b == TYPE_MAT4))) {
				// The product of a vector and a matrix is a vector in either order. For mat3 *
				// vec3 the swap above makes a the vec3 and b the mat3, so the result is vec3.
				// Sizes must agree, and mat3 * vec4 is refused.
				valid = true;
				ret_type = a;
			}
		} break;
		case OP_MOD:
		case OP_SHIFT_LEFT:
		case OP_SHIFT_RIGHT:
		case OP_ASSIGN_MOD:
		case OP_ASSIGN_SHIFT_LEFT:
		case OP_ASSIGN_SHIFT_RIGHT:
		case OP_ASSIGN_BIT_AND:
		case OP_ASSIGN_BIT_OR:
		case OP_ASSIGN_BIT_XOR:
		case OP_BIT_AND:
		case OP_BIT_OR:
		case OP_BIT_XOR: {
			// Only the plain bit operators commute: the vector goes first, so
			// that 2 & v is typed as v & 2.
			if ((p_op->op == OP_BIT_AND || p_op->op == OP_BIT_OR || p_op->op == OP_BIT_XOR) && a < b) {
				SWAP(a, b);
			}
			// After the possible swap a decides the result. Shifts, the modulo and the assigning
			// forms keep their written order, so ivec2 << int is valid while int << ivec2 is not.
			switch (a) {
				case TYPE_INT:
					valid = b == TYPE_INT;
					ret_type = TYPE_INT;
					break;
				case TYPE_IVEC2:
				case TYPE_IVEC3:
				case TYPE_IVEC4:
					// A vector accepts a scalar of its own signedness or a vector of exactly its
					// own type. Signed and unsigned never mix, even as a shift count: a uint
					// shifted by the literal 1 is refused, and 1u is needed.
					valid = b == TYPE_INT || b == a;
					ret_type = a;
					break;
				case TYPE_UINT:
					valid = b == TYPE_UINT;
					ret_type = TYPE_UINT;
					break;
				case TYPE_UVEC2:
				case TYPE_UVEC3:
				case TYPE_UVEC4:
					valid = b == TYPE_UINT || b == a;
					ret_type = a;
					break;
				// Floats, bools, matrices and samplers have no bit operations, shifts or modulo.
				// The built-in mod covers floats.
				default:
					valid = false;
			}
		} break;
		case OP_ASSIGN: {
			// The types must be identical. A literal is not adapted to its target at this point,
			// so an int constant does not pass as the value of a float.
			valid = a == b;
			ret_type = a;
		} break;
		case OP_ASSIGN_ADD:
		case OP_ASSIGN_SUB:
		case OP_ASSIGN_MUL:
		case OP_ASSIGN_DIV: {
			// The target is the first operand: no reordering.
			if (a == b) {
				// For two matrices of one type only the multiplying assignment is accepted. This
				// is narrower than the plain operators, where mat3 + mat3 is valid.
				valid = (a > TYPE_BOOL && a < TYPE_MAT2) || (p_op->op == OP_ASSIGN_MUL && a >= TYPE_MAT2 && a <= TYPE_MAT4);
			} else if (a >= TYPE_IVEC2 && a <= TYPE_IVEC4 && b == TYPE_INT) {
				// A scalar on the right applies to a vector target. The reverse has no branch,
				// since the target could not hold the result: float += vec2 stays invalid,
				// although float + vec2 is typed as vec2.
				valid = true;
			} else if (a >= TYPE_UVEC2 && a <= TYPE_UVEC4 && b == TYPE_UINT) {
				valid = true;
			} else if (a >= TYPE_VEC2 && a <= TYPE_VEC4 && b == TYPE_FLOAT) {
				valid = true;
			} else if (p_op->op == OP_ASSIGN_MUL) {
				valid = (a == TYPE_VEC2 && b == TYPE_MAT2) || (a == TYPE_MAT2 && b == TYPE_VEC2) ||
						(a == TYPE_VEC3 && b == TYPE_MAT3) || (a == TYPE_MAT3 && b == TYPE_VEC3) ||
						(a == TYPE_VEC4 && b == TYPE_MAT4) || (a == TYPE_MAT4 && b == TYPE_VEC4);
			}
			ret_type = a;
		} break;
		// The condition must be a single bool, and both choices must already share one type, which
		// becomes the type of the whole expression. A literal int beside a float is not converted.
		case OP_SELECT_IF: {
			// GLSL selects no samplers.
			valid = a == TYPE_BOOL && b == c && !is_sampler_type(b);
			ret_type = b;
		} break;
		default: {
			// Operators that are not typed by operand rules end here, such as OP_CALL and
			// OP_CONSTRUCT, which _validate_function_call resolves. This path leaves r_ret_type
			// unwritten.
			FAIL_NOW_V(false);
		}
	}

	// The type is stored for a refused operator as well, so the caller must look at the returned
	// bool before using it. A null pointer asks for the check alone.
	if (r_ret_type) {
		*r_ret_type = ret_type;
	}
	return valid;
}

/*************************************************************************/
/*  Calls                                                                */
/*************************************************************************/

// Whether the argument of type p_type in node p_arg may stand for p_want:
// the same type, or a literal scalar that converts. A void slot is past the
// row's last argument, and a call of a void function does not fill it: else
// sin(1.0, g()) with a void g would pass as sin(float) and only the GPU
// driver would refuse the shader.
static bool _argument_fits(ShaderLanguage::Node *p_arg, ShaderLanguage::DataType p_type, ShaderLanguage::DataType p_want) {
	if (p_want == ShaderLanguage::TYPE_VOID) {
		return false;
	}
	if (p_type == p_want) {
		return true;
	}
	// Only a literal adapts to the wanted type. An int variable never stands for a float
	// parameter, whereas the literal 1 does. Checking the node type also makes the cast below
	// valid.
	if (!ShaderLanguage::is_scalar_type(p_type) || p_arg->type != ShaderLanguage::Node::TYPE_CONSTANT) {
		return false;
	}
	// Called without a place for the value, this only asks whether the conversion works. The node
	// must stay untouched here because the same argument may be tried against many rows before one
	// fits.
	return ShaderLanguage::convert_constant(static_cast<ShaderLanguage::ConstantNode *>(p_arg), p_want);
}

// Resolves a call in place: the built-in table first, then the functions of the shader. Slot 0 of
// the arguments holds the name as a variable node, so argument i sits at i + 1. A match rewrites
// converted literals in p_func and stores the return type. A false result does not always come
// with a message: an unknown name, a wrong argument count or an unfitting argument of a user
// function returns without one.
bool ShaderLanguage::_validate_function_call(BlockNode *p_block, OperatorNode *p_func, DataType *r_ret_type) {
	FAIL_IF_V(p_func->op != OP_CALL && p_func->op != OP_CONSTRUCT, false);
	FAIL_IF_V(p_func->arguments.size() == 0 || p_func->arguments[0]->type != Node::TYPE_VARIABLE, false);

	const StringName name = static_cast<VariableNode *>(p_func->arguments[0])->name;
	const String name_text = name;

	const int argcount = p_func->arguments.size() - 1;
	Vector<DataType> args;
	FAIL_IF_V(args.resize(argcount) != OK, false);
	for (int i = 0; i < argcount; i++) {
		// The types are taken once, before any literal is replaced. Matching, conversion and the
		// error text all work from these original types.
		args.write_proxy[i] = p_func->arguments[i + 1]->get_datatype();
	}

	// Replaces every literal scalar argument that had to convert by a new
	// constant of the type it converts to.
	auto convert_arguments = [&](const DataType *p_wanted) {
		for (int i = 0; i < argcount; i++) {
			Node *arg = p_func->arguments[i + 1];
			// Arguments that already fit are left alone, as is anything that is not a literal
			// scalar. After a successful match, the arguments that get past this test are exactly
			// those _argument_fits accepted through a conversion.
			if (args[i] == p_wanted[i] || !is_scalar_type(args[i]) || arg->type != Node::TYPE_CONSTANT) {
				continue;
			}
			ConstantNode *constant = static_cast<ConstantNode *>(arg);
			ConstantNode::Value value;
			// The result needs no check, because _argument_fits has already found this conversion
			// possible. The types differ, so exactly one value is written and a single Value is
			// enough room.
			convert_constant(constant, p_wanted[i], &value);
			// A new node takes the place in the call and the original literal keeps its type and
			// value. For sin(1) the argument becomes a float constant holding 1.0.
			ConstantNode *converted = alloc_node<ConstantNode>();
			converted->datatype = p_wanted[i];
			converted->values.push_back(value);
			p_func->arguments.write_proxy[i + 1] = converted;
		}
	};

	// Remembers that the name belongs to a built-in although no row fitted. It tells a wrong use
	// of a built-in from a name the table does not know.
	bool failed_builtin = false;

	// A row has four argument slots, and the loop below would read past them with a longer call.
	// Calls with five or more arguments go straight to the user functions.
	if (argcount <= 4) {
		const CharType first = name_text[0];
		for (int idx = 0; builtin_func_defs[idx].name; idx++) {
			const BuiltinFuncDef &def = builtin_func_defs[idx];
			// The first letter rules out most rows before the whole name is compared.
			if (CharType(def.name[0]) != first || name_text != def.name) {
				continue;
			}

			bool fail = false;
			for (int i = 0; i < argcount && !fail; i++) {
				// For min(n, 2) with an int variable n, the float row fails on n and the vector
				// rows fail too, until min(int, int) fits. For min(1, 2) both literals convert, so
				// the first row wins and the result is float.
				fail = !_argument_fits(p_func->arguments[i + 1], args[i], def.args[i]);
			}
			// Without this, clamp(x, 0.0) would match the first two slots of the three-argument
			// row. The test on argcount comes first because a call with four arguments has no slot
			// after its last one.
			if (!fail && argcount < 4 && def.args[argcount] != TYPE_VOID) {
				fail = true; // The row takes more arguments.
			}
			if (fail) {
				// One unfitting row is not yet an error, since a later overload of the same name
				// may still fit.
				failed_builtin = true;
				continue;
			}

			// Out arguments must name a local variable of this or an
			// enclosing block.
			for (int j = 0; builtin_func_out_args[j].name; j++) {
				if (name_text != builtin_func_out_args[j].name) {
					continue;
				}
				// The table counts arguments from zero and the messages from one. For modf the
				// entry 1 means the second argument, found in slot 2 of the call.
				int arg_idx = builtin_func_out_args[j].argument;
				if (arg_idx >= argcount) {
					continue;
				}
				Node *arg = p_func->arguments[arg_idx + 1];
				// The function writes through this argument, so a literal or a computed expression
				// cannot take it. The call is refused at once, without trying further rows.
				if (arg->type != Node::TYPE_VARIABLE) {
					_set_error("Argument " + itos(arg_idx + 1) + " of function '" + name_text + "' is not a variable");
					return false;
				}
				StringName var_name = static_cast<VariableNode *>(arg)->name;
				bool found = false;
				// The search goes outwards from the block of the call. Uniforms and varyings are
				// stored on the shader node and not in a block, so they are not found and cannot
				// receive the result.
				for (const BlockNode *b = p_block; b && !found; b = b->parent_block) {
					found = b->variables.has(var_name);
				}
				if (!found) {
					_set_error("Argument " + itos(arg_idx + 1) + " of function '" + name_text + "' can only take a local variable");
					return false;
				}
			}

			// Runs only after the row and its out arguments have been accepted, so a refused call
			// keeps the arguments it was given.
			convert_arguments(def.args);
			if (r_ret_type) {
				*r_ret_type = def.rettype;
			}
			return true;
		}
	}

	// A name in the table whose rows all failed ends here and is not looked up among the user
	// functions. The message lists the argument types as written, before any conversion.
	if (failed_builtin) {
		String arglist;
		for (int i = 0; i < argcount; i++) {
			if (i > 0) {
				arglist += ",";
			}
			Node *arg = p_func->arguments[i + 1];
			if (arg->type == Node::TYPE_CONSTANT && arg->get_datatype() == TYPE_INT) {
				const ConstantNode *constant = static_cast<ConstantNode *>(arg);
				// The sign is shown because it can be the reason for the refusal: a negative int
				// literal does not convert to uint. A call clamp(-1, true), with -1 as one
				// constant, is reported as clamp(-int,bool).
				if (constant->values.size() && constant->values[0].sint < 0) {
					arglist += "-";
				}
			}
			arglist += get_datatype_name(args[i]);
		}
		_set_error("Invalid arguments for built-in function: " + name_text + "(" + arglist + ")");
		return false;
	}

	// User functions: never the one being parsed.
	const FunctionNode *enclosing = nullptr;
	// A nested block may carry no function, so the walk continues to the outermost block and keeps
	// the last function it meets. Without a block there is no enclosing function, and the
	// recursion check is passed over.
	for (const BlockNode *b = p_block; b; b = b->parent_block) {
		if (b->parent_function) {
			enclosing = b->parent_function;
		}
	}
	// This stands before the lookup, so a function calling itself gets this message whatever its
	// arguments are.
	if (enclosing && enclosing->name == name) {
		_set_error("Recursion is not allowed");
		return false;
	}

	if (!shader) {
		return false;
	}
	// A callable name has a single record (a second definition is refused),
	// so there is no overload to choose among.
	const ShaderNode::Function *user_function = shader->find_function(name);
	if (!user_function) {
		return false;
	}
	// A function can be on record and still be closed to calls from shader code. That gets its own
	// message, unlike an unknown name, which returns false silently.
	if (!user_function->callable) {
		_set_error("Function '" + name_text + " can't be called from source code.");
		return false;
	}

	const FunctionNode *pfunc = user_function->function;
	// There are no default arguments, so the count has to match exactly. This also keeps the loop
	// below within the parameters of the function.
	if (pfunc->arguments.size() != argcount) {
		return false;
	}

	// Collects the parameter types into a plain array, the form in which a table row holds its
	// arguments, so that convert_arguments serves both kinds of call.
	Vector<DataType> wanted;
	FAIL_IF_V(wanted.resize(argcount) != OK, false);
	for (int j = 0; j < argcount; j++) {
		wanted.write_proxy[j] = pfunc->arguments[j].type;
		// Literals adapt to user functions by the same rule as to built-ins. All arguments are
		// tested before the first one is replaced, so a late mismatch leaves the call unchanged.
		if (!_argument_fits(p_func->arguments[j + 1], args[j], wanted[j])) {
			return false;
		}
	}

	convert_arguments(wanted.ptr());
	if (r_ret_type) {
		*r_ret_type = pfunc->return_type;
	}
	return true;
}
