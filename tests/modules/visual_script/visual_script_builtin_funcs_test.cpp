/*
 * Checks the built-in functions of visual scripting at three levels: the static table of names,
 * paths and ports, the evaluation of single functions, and the graph node with its runtime
 * instance. Evaluation tests pass their arguments through builtin_call into exec_func and judge
 * the BuiltinOutcome it returns, with same_value comparing type as well as value. Expected values
 * come from tables of literals, the C math library, or oracles that do the same work another way.
 * The random tests share the engine's one global generator, so each seeds it before relying on a
 * draw. Tests of the node run in a fixture that registers the visual script types first, because
 * nodes and the language singleton depend on them.
 */
#include "modules/visual_script/visual_script_builtin_funcs.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/color.h"
#include "core/dictionary.h"
#include "core/func_ref.h"
#include "core/io/marshalls.h"
#include "core/math/math_funcs.h"
#include "core/reference.h"

#include "modules/visual_script/register_types.h"
#include "modules/visual_script/visual_script_language.h"

#include "support/string_test_util.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using tandu_test::u8;

namespace {

// Node instances are made with memnew: they go with memdelete.
struct BuiltinNodeInstanceDeleter {
	// unique_ptr calls this only for a non-null pointer, so a node that returned no instance needs
	// no check here.
	void operator()(VisualScriptNodeInstance *p_instance) const { memdelete(p_instance); }
};
typedef std::unique_ptr<VisualScriptNodeInstance, BuiltinNodeInstanceDeleter> BuiltinNodeInstancePtr;

typedef VisualScriptBuiltinFunc VSBF;

// What one evaluation left: the result slot (preset to a marker so that an
// untouched slot shows), the call error and the error text.
struct BuiltinOutcome {
	// The marker is an ordinary String, so a function that returned the text "untouched" could not
	// be told from one that wrote nothing; no row below produces that text. The error is a fresh
	// CallError. A plain success such as sin does not write it, so the CALL_OK read after such a
	// call is its starting value.
	Variant result;
	Variant::CallError error;
	String text;
};

const char *const UNTOUCHED = "untouched";

// Runs one function on a list of values. exec_func gets a bare array of pointers and no count, so
// p_args must hold at least as many values as the function has input ports; a shorter list would
// let it read past the end.
BuiltinOutcome builtin_call(VSBF::BuiltinFunc p_func, const std::vector<Variant> &p_args) {
	// The pointers refer to the elements of p_args itself. That list outlives the call even when
	// it is a braced temporary, because a temporary lasts to the end of the caller's full
	// expression. For an empty list data() may be null, which suits only functions without
	// arguments, such as randi.
	std::vector<const Variant *> ptrs;
	for (const Variant &v : p_args) {
		ptrs.push_back(&v);
	}
	BuiltinOutcome out;
	out.result = UNTOUCHED;
	VSBF::exec_func(p_func, ptrs.data(), &out.result, out.error, out.text);
	return out;
}

// The type name goes first because the text alone can hide the difference that made a test fail,
// such as the integer 3 against the String "3".
std::string builtin_describe(const Variant &p_value) {
	return u8(Variant::get_type_name(p_value.get_type())) + " " + u8(String(p_value));
}

// Equal in type and value; floats within a few units in the last place.
::testing::AssertionResult same_value(const Variant &p_got, const Variant &p_want) {
	// Types must match before values are looked at, so an integer 3 does not pass for a wanted
	// 3.0. The tables rely on this to check whether a function kept its integers or turned them
	// into floats.
	if (p_got.get_type() != p_want.get_type()) {
		return ::testing::AssertionFailure() << "got " << builtin_describe(p_got) << ", want " << builtin_describe(p_want);
	}
	if (p_want.get_type() == Variant::REAL) {
		const double g = p_got, w = p_want;
		// The tolerance is relative: for a wanted 150.0 it is 4 * 2.2e-16 * 150, about 1.3e-13,
		// and for a wanted 0.0 it is 0, so only a zero passes. NaN needs its own test because it
		// is not equal even to itself.
		if ((std::isnan(g) && std::isnan(w)) || g == w || std::fabs(g - w) <= 4 * std::numeric_limits<double>::epsilon() * std::fabs(w)) {
			// Zeros must also agree in sign. With 0.0 got and -0.0 wanted, g == w holds, but the
			// sign bits differ and g is 0, so control falls through to the failure below. A NaN of
			// either sign passes, since NaN != 0 is true.
			if (std::signbit(g) == std::signbit(w) || g != 0) {
				return ::testing::AssertionSuccess();
			}
		}
		return ::testing::AssertionFailure() << "got " << g << ", want " << w;
	}
	if (p_want.get_type() == Variant::DICTIONARY) {
		// Entries in the same order, values equal as above.
		const Dictionary g = p_got, w = p_want;
		// Keys and values are compared as two lists, so the same entries in another order count as
		// different. The round trip through bytes below depends on this to show that the order
		// survives.
		if (Variant(g.keys()).hash_compare(w.keys()) && Variant(g.values()).hash_compare(w.values())) {
			return ::testing::AssertionSuccess();
		}
	} else if (p_got.hash_compare(p_want)) {
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure() << "got " << builtin_describe(p_got) << ", want " << builtin_describe(p_want);
}

// The catalogue row of a function as one line: name, path, inputs, outputs,
// sequence ports.
std::string catalogue_row(VSBF::BuiltinFunc p_func) {
	// A port that takes or gives a value of no fixed type carries NIL, which is shown as "any" to
	// keep it apart from a real type name.
	auto type = [](Variant::Type p_type) { return p_type == Variant::NIL ? std::string("any") : u8(Variant::get_type_name(p_type)); };
	std::string row = u8(VSBF::get_func_name(p_func)) + " " + VSBF::get_func_path(p_func) + " (";
	for (int i = 0; i < VSBF::get_func_argument_count(p_func); i++) {
		const PropertyInfo pi = VSBF::get_func_input_port_info(p_func, i);
		row += (i ? ", " : "") + u8(pi.name) + ": " + type(pi.type);
	}
	row += ") ->";
	for (int i = 0; i < VSBF::get_func_output_port_count(p_func); i++) {
		const PropertyInfo pi = VSBF::get_func_output_port_info(p_func, i);
		// The separator comes before each port, a space for the first and a comma for later ones,
		// so a function without outputs ends in "->" with nothing after it, as seed does. An
		// output without a name shows its type alone; rand_seed, with two named ones, gives "->
		// rnd: int, seed: int".
		row += std::string(i ? ", " : " ") + (pi.name.empty() ? "" : u8(pi.name) + ": ") + type(pi.type);
	}
	if (VSBF::func_has_sequence_ports(p_func)) {
		row += " seq";
	}
	return row;
}

TEST(VisualScriptBuiltinCatalogue, EveryFunctionHasItsNamePathAndPorts) {
	// The index of a string is the number of its function, so the rows must stay in the order of
	// the enum. One string too many does not compile, but one too few leaves a null pointer in the
	// last place. The types are those the ports declare; what a call really returns is the
	// business of the evaluation tests.
	const char *const rows[VSBF::FUNC_MAX] = {
		"sin sin (s: float) -> float",
		"cos cos (s: float) -> float",
		"tan tan (s: float) -> float",
		"sinh sinh (s: float) -> float",
		"cosh cosh (s: float) -> float",
		"tanh tanh (s: float) -> float",
		"asin asin (s: float) -> float",
		"acos acos (s: float) -> float",
		"atan atan (s: float) -> float",
		"atan2 atan2 (y: float, x: float) -> float",
		"sqrt sqrt (s: float) -> float",
		"fmod fmod (x: float, y: float) -> float",
		"fposmod fposmod (x: float, y: float) -> float",
		"floor floor (s: float) -> float",
		"ceil ceil (s: float) -> float",
		"round round (s: float) -> int",
		"abs abs (s: float) -> any",
		"sign sign (s: float) -> any",
		"pow pow (x: float, y: float) -> float",
		"log log (s: float) -> float",
		"exp exp (s: float) -> float",
		"is_nan isnan (s: float) -> bool",
		"is_inf isinf (s: float) -> bool",
		"ease ease (s: float, curve: float) -> float",
		"decimals decimals (step: float) -> int",
		"stepify stepify (s: float, steps: float) -> float",
		"lerp lerp (from: float, to: float, weight: float) -> float",
		"inverse_lerp inverse_lerp (from: float, to: float, weight: float) -> float",
		"range_lerp range_lerp (value: float, istart: float, istop: float, ostart: float, ostop: float) -> float",
		"dectime dectime (value: float, amount: float, step: float) -> float",
		"randomize randomize () -> seq",
		"randi rand () -> int",
		"randf randf () -> float",
		"rand_range random (from: float, to: float) -> float",
		"seed seed (seed: int) ->",
		"rand_seed randseed (seed: int) -> rnd: int, seed: int",
		"deg2rad deg2rad (deg: float) -> float",
		"rad2deg rad2deg (rad: float) -> float",
		"linear2db linear2db (nrg: float) -> float",
		"db2linear db2linear (db: float) -> float",
		"polar2cartesian polar2cartesian (r: float, th: float) -> Vector2",
		"cartesian2polar cartesian2polar (x: float, y: float) -> Vector2",
		"wrapi wrapi (value: int, min: int, max: int) -> int",
		"wrapf wrapf (value: float, min: float, max: float) -> float",
		"max max (a: float, b: float) -> any",
		"min min (a: float, b: float) -> any",
		"clamp clamp (value: float, min: float, max: float) -> any",
		"nearest_po2 nearest_po2 (value: int) -> any",
		"weakref weakref (source: Object) -> Object",
		"funcref funcref (instance: Object, funcname: String) -> Object",
		"convert convert (what: any, type: int) -> any",
		"typeof typeof (what: any) -> int",
		"type_exists type_exists (type: String) -> bool",
		"char char (ascii: int) -> String",
		"str str (value: any) -> String",
		"print print (value: any) -> seq",
		"printerr printerr (value: any) -> seq",
		"printraw printraw (value: any) -> seq",
		"var2str var2str (var: any) -> String",
		"str2var str2var (string: String) -> any",
		"var2bytes var2bytes (var: any, full_objects: bool) -> PoolByteArray",
		"bytes2var bytes2var (bytes: PoolByteArray, allow_objects: bool) -> any",
		"color_named color_named (name: String, alpha: float) -> Color",
		"smoothstep smoothstep (from: float, to: float, weight: float) -> float",
	};
	for (int i = 0; i < VSBF::FUNC_MAX; i++) {
		// The name and the path are separate columns: function 21 is named is_nan and has the path
		// isnan. A row that mixes them up fails here.
		EXPECT_EQ(catalogue_row(VSBF::BuiltinFunc(i)), rows[i]) << "function " << i;
		// Every name is found back as its own function.
		EXPECT_EQ(VSBF::find_function(VSBF::get_func_name(VSBF::BuiltinFunc(i))), i);
	}
}

TEST(VisualScriptBuiltinCatalogue, LookUpsAndBounds) {
	// Look-up goes by the exact name, with case, and answers FUNC_MAX when nothing matches.
	// Callers must compare with FUNC_MAX and not with a negative number.
	EXPECT_EQ(VSBF::find_function("is_nan"), VSBF::MATH_ISNAN);
	EXPECT_EQ(VSBF::find_function("isnan"), VSBF::FUNC_MAX); // A path, not a name.
	EXPECT_EQ(VSBF::find_function("randseed"), VSBF::FUNC_MAX);
	EXPECT_EQ(VSBF::find_function("Sin"), VSBF::FUNC_MAX);
	EXPECT_EQ(VSBF::find_function(""), VSBF::FUNC_MAX);
	EXPECT_EQ(VSBF::get_func_argument_count(VSBF::MATH_RANGE_LERP), 5);
	EXPECT_EQ(VSBF::get_func_argument_count(VSBF::MATH_RANDOMIZE), 0);
	EXPECT_EQ(VSBF::get_func_argument_count(VSBF::MATH_RAND), 0);
	EXPECT_EQ(VSBF::get_func_argument_count(VSBF::MATH_RANDF), 0);
	EXPECT_EQ(VSBF::get_func_argument_count(VSBF::FUNC_MAX), 0);
	EXPECT_EQ(VSBF::get_func_argument_count(VSBF::BuiltinFunc(-1)), 0);
	// The two accessors treat an index outside the table differently in what they hand back: the
	// argument count is 0, so a loop over the ports does not run, while the name is an empty
	// String and comes with a report of the index.
	EXPECT_REPORT(EXPECT_EQ(VSBF::get_func_name(VSBF::FUNC_MAX), String()), "Index p_func=64 out of size (FUNC_MAX=64)");
	EXPECT_REPORT(EXPECT_EQ(VSBF::get_func_name(VSBF::BuiltinFunc(-1)), String()), "Index p_func=-1 out of size (FUNC_MAX=64)");

	const String hint = VSBF::get_func_hint_text();
	// 64 slices mean 63 commas, so each function adds one name and no name contains a comma. In an
	// enum hint the position of a name is its value, so a stray comma would shift all the
	// functions after it.
	EXPECT_EQ(hint.get_slice_count(","), 64);
	EXPECT_TRUE(hint.begins_with("sin,cos,"));
	EXPECT_TRUE(hint.ends_with(",color_named,smoothstep"));

	// A value outside the catalogue evaluates nothing.
	BuiltinOutcome out = builtin_call(VSBF::FUNC_MAX, { 1, 2, 3, 4, 5 });
	// Five arguments were passed because range_lerp, the widest function, takes five; the pointers
	// would be valid whichever function ran.
	EXPECT_EQ(out.result, Variant(UNTOUCHED));
	EXPECT_EQ(out.error.error, Variant::CallError::CALL_OK);
}

// The C++ type of each literal chooses the Variant type, and same_value checks it: 5 stands for an
// integer and 5.0 for a float. Changing one into the other in a row changes what the row tests,
// both for the arguments and for the wanted value.
struct ValueRow {
	VSBF::BuiltinFunc func;
	std::vector<Variant> args;
	Variant want;
};

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// Integer arguments stay integers in abs, sign, max, min and clamp, but a single float among them
// makes the result a float: max(3, 7) is 7, while max(3, 2.5) is 3.0. The rows that want
// (double)0.1f pin that abs and max pass floats through single precision. A plain 0.1 would be off
// by about 1.5e-9, far more than same_value allows.
TEST(VisualScriptBuiltinEval, MathFunctionsGiveTheirValues) {
	// Some rows pin an order of steps or a guard. clamp(5, 10, 0) wants 10 because the lower bound
	// is tested first; testing the upper one first would give 0. dectime(1, 2, 3) would step 2 * 3
	// down from 1 and stops at 0.0 instead of changing sign. smoothstep(1, 1, 5) returns its start
	// where the formula would divide by zero, and wrapf returns its minimum for a range as narrow
	// as 0.000001. nearest_po2 works in 32 bits: after 2^31 + 1 the next power, 2^32, does not
	// fit, and 0 is wanted.
	const ValueRow rows[] = {
		{ VSBF::MATH_SIN, { 0 }, 0.0 },
		{ VSBF::MATH_SIN, { 1.0 }, std::sin(1.0) },
		{ VSBF::MATH_COS, { 0 }, 1.0 },
		{ VSBF::MATH_TAN, { 0.5 }, std::tan(0.5) },
		{ VSBF::MATH_SINH, { 0.5 }, std::sinh(0.5) },
		{ VSBF::MATH_COSH, { 0.5 }, std::cosh(0.5) },
		{ VSBF::MATH_TANH, { 0.5 }, std::tanh(0.5) },
		{ VSBF::MATH_ASIN, { 2 }, NaN },
		{ VSBF::MATH_ACOS, { 1 }, 0.0 },
		{ VSBF::MATH_ATAN, { 1 }, Math_PI / 4 },
		{ VSBF::MATH_ATAN2, { 1, 0 }, Math_PI / 2 },
		{ VSBF::MATH_ATAN2, { 0, -1 }, Math_PI },
		{ VSBF::MATH_SQRT, { 9 }, 3.0 },
		{ VSBF::MATH_SQRT, { -1 }, NaN },
		{ VSBF::MATH_FMOD, { -1, 3 }, -1.0 },
		{ VSBF::MATH_FMOD, { 1, 0 }, NaN },
		{ VSBF::MATH_FPOSMOD, { -1, 3 }, 2.0 },
		{ VSBF::MATH_FPOSMOD, { 1, -3 }, -2.0 },
		{ VSBF::MATH_FPOSMOD, { 4, 3 }, 1.0 },
		{ VSBF::MATH_FLOOR, { -1.5 }, -2.0 },
		{ VSBF::MATH_CEIL, { -1.5 }, -1.0 },
		{ VSBF::MATH_ROUND, { 2.5 }, 3.0 },
		{ VSBF::MATH_ROUND, { -2.5 }, -3.0 },
		{ VSBF::MATH_ROUND, { -0.4 }, -0.0 },
		{ VSBF::MATH_ROUND, { 7 }, 7.0 },
		{ VSBF::MATH_ABS, { -5 }, 5 },
		{ VSBF::MATH_ABS, { INT64_MIN }, INT64_MIN },
		{ VSBF::MATH_ABS, { -0.1 }, (double)0.1f },
		{ VSBF::MATH_SIGN, { 0.0 }, 0.0 },
		{ VSBF::MATH_SIGN, { -7 }, -1 },
		{ VSBF::MATH_SIGN, { 9 }, 1 },
		{ VSBF::MATH_SIGN, { 0 }, 0 },
		{ VSBF::MATH_SIGN, { 2.5 }, 1.0 },
		{ VSBF::MATH_SIGN, { NaN }, -1.0 },
		{ VSBF::MATH_POW, { 2, 10 }, 1024.0 },
		{ VSBF::MATH_LOG, { 0 }, -Inf },
		{ VSBF::MATH_LOG, { -1 }, NaN },
		{ VSBF::MATH_EXP, { 1 }, std::exp(1.0) },
		{ VSBF::MATH_ISNAN, { NaN }, true },
		{ VSBF::MATH_ISNAN, { 5 }, false },
		{ VSBF::MATH_ISINF, { 5 }, false },
		{ VSBF::MATH_ISINF, { -Inf }, true },
		{ VSBF::MATH_EASE, { 0.5, 2.0 }, 0.25 },
		{ VSBF::MATH_EASE, { 0.5, 0.0 }, 0.0 },
		{ VSBF::MATH_EASE, { 2.0, 1.0 }, 1.0 },
		{ VSBF::MATH_DECIMALS, { 0.01 }, 2 },
		{ VSBF::MATH_DECIMALS, { 1.0 }, 0 },
		{ VSBF::MATH_DECIMALS, { 0.5 }, 1 },
		{ VSBF::MATH_STEPIFY, { 7.3, 0 }, 7.3 },
		{ VSBF::MATH_STEPIFY, { 7.3, 0.5 }, 7.5 },
		{ VSBF::MATH_LERP, { 0, 10, 1.5 }, 15.0 },
		{ VSBF::MATH_INVERSE_LERP, { 10, 20, 15 }, 0.5 },
		{ VSBF::MATH_INVERSE_LERP, { 1, 1, 2 }, Inf },
		{ VSBF::MATH_RANGE_LERP, { 5, 0, 10, 100, 200 }, 150.0 },
		{ VSBF::MATH_DECTIME, { 10, 2, 3 }, 4.0 },
		{ VSBF::MATH_DECTIME, { -10, 2, 3 }, -4.0 },
		{ VSBF::MATH_DECTIME, { 1, 2, 3 }, 0.0 },
		{ VSBF::MATH_DEG2RAD, { 180 }, 180 * 0.017453292519943295 },
		{ VSBF::MATH_RAD2DEG, { 1 }, 57.29577951308232 },
		{ VSBF::MATH_LINEAR2DB, { 0 }, -Inf },
		{ VSBF::MATH_LINEAR2DB, { 2 }, std::log(2.0) * 8.685889638065037 },
		{ VSBF::MATH_DB2LINEAR, { 6 }, std::exp(6 * 0.11512925464970228) },
		{ VSBF::MATH_POLAR2CARTESIAN, { 2, 0 }, Vector2(2, 0) },
		{ VSBF::MATH_CARTESIAN2POLAR, { 0, 3 }, Vector2(3, Math_PI / 2) },
		{ VSBF::MATH_WRAP, { -1, 0, 3 }, 2 },
		{ VSBF::MATH_WRAP, { 5, 2, 2 }, 2 },
		{ VSBF::MATH_WRAP, { 7, 0, -3 }, -2 },
		{ VSBF::MATH_WRAP, { 10, 0, 10 }, 0 },
		{ VSBF::MATH_WRAP, { 2.9, 0, 10 }, 2 },
		{ VSBF::MATH_WRAPF, { 370, 0, 360 }, 10.0 },
		{ VSBF::MATH_WRAPF, { 5, 1, 1.000001 }, 1.0 },
		{ VSBF::MATH_WRAPF, { -30, 0, 360 }, 330.0 },
		{ VSBF::LOGIC_MAX, { 3, 7 }, 7 },
		{ VSBF::LOGIC_MAX, { 3, 2.5 }, 3.0 },
		{ VSBF::LOGIC_MAX, { 0.1, 0 }, (double)0.1f },
		{ VSBF::LOGIC_MIN, { 3, 7 }, 3 },
		{ VSBF::LOGIC_MIN, { 3, 2.5 }, 2.5 },
		{ VSBF::LOGIC_CLAMP, { 5, 10, 0 }, 10 },
		{ VSBF::LOGIC_CLAMP, { 15, 10, 0 }, 0 },
		{ VSBF::LOGIC_CLAMP, { 5, 0, 10.0 }, 5.0 },
		{ VSBF::LOGIC_CLAMP, { -5, 0, 10 }, 0 },
		{ VSBF::LOGIC_NEAREST_PO2, { 0 }, 0 },
		{ VSBF::LOGIC_NEAREST_PO2, { 1 }, 1 },
		{ VSBF::LOGIC_NEAREST_PO2, { 3 }, 4 },
		{ VSBF::LOGIC_NEAREST_PO2, { 1024 }, 1024 },
		{ VSBF::LOGIC_NEAREST_PO2, { 1025 }, 2048 },
		{ VSBF::LOGIC_NEAREST_PO2, { -3 }, 0 },
		{ VSBF::LOGIC_NEAREST_PO2, { (int64_t(1) << 31) + 1 }, 0 },
		{ VSBF::MATH_SMOOTHSTEP, { 1, 1, 5 }, 1.0 },
		{ VSBF::MATH_SMOOTHSTEP, { 0, 1, 2 }, 1.0 },
		{ VSBF::MATH_SMOOTHSTEP, { 0, 1, 0.5 }, 0.5 },
		{ VSBF::MATH_SMOOTHSTEP, { 0, 1, -1 }, 0.0 },
	};
	// Traces for the less obvious values: range_lerp(5, 0, 10, 100, 200) is halfway through the
	// input range, so 100 + 0.5 * 100 = 150. stepify(7.3, 0.5) takes 7.3 / 0.5 = 14.6 to the
	// nearest whole number, 15, and gives 7.5, while a step of 0 returns the value as it is.
	// smoothstep(0, 1, 0.5) is 0.5 * 0.5 * (3 - 2 * 0.5) = 0.5.
	for (const ValueRow &row : rows) {
		const BuiltinOutcome out = builtin_call(row.func, row.args);
		EXPECT_TRUE(same_value(out.result, row.want)) << u8(VSBF::get_func_name(row.func));
		EXPECT_EQ(out.error.error, Variant::CallError::CALL_OK) << u8(VSBF::get_func_name(row.func));
		EXPECT_TRUE(out.text.empty());
	}
}

// argument is the zero-based index of the value that was refused, and expected the type reported
// for it. Numeric inputs report REAL even where the port declares an int, as in wrapi, because
// integers and floats are both accepted there. A bool is not a number: sign(true) is refused.
struct FailureRow {
	VSBF::BuiltinFunc func;
	std::vector<Variant> args;
	int argument;
	Variant::Type expected;
	const char *text; // The error text the call leaves.
};

// Arguments are checked from the left and the first bad one ends the call: range_lerp with a bad
// first and fourth argument reports index 0. A wrong type leaves the text empty. An empty byte
// array has the right type, passes that check and fails only in the decoder, which is why its row
// has a message.
TEST(VisualScriptBuiltinEval, WrongArgumentsFailWithTheirIndexAndType) {
	const FailureRow rows[] = {
		{ VSBF::MATH_SIN, { "1" }, 0, Variant::REAL, "" },
		{ VSBF::MATH_ATAN2, { 1, "x" }, 1, Variant::REAL, "" },
		{ VSBF::MATH_ABS, { Vector2() }, 0, Variant::REAL, "" },
		{ VSBF::MATH_SIGN, { true }, 0, Variant::REAL, "" },
		{ VSBF::MATH_RANGE_LERP, { 1, 2, 3, "four", 5 }, 3, Variant::REAL, "" },
		{ VSBF::MATH_RANGE_LERP, { Variant(), 2, 3, "four", 5 }, 0, Variant::REAL, "" },
		{ VSBF::MATH_SEED, { "7" }, 0, Variant::REAL, "" },
		{ VSBF::MATH_RANDSEED, { Array() }, 0, Variant::REAL, "" },
		{ VSBF::MATH_WRAP, { 1, 2, "3" }, 2, Variant::REAL, "" },
		{ VSBF::LOGIC_MAX, { "a", 1 }, 0, Variant::REAL, "" },
		{ VSBF::LOGIC_MIN, { 1, "b" }, 1, Variant::REAL, "" },
		{ VSBF::LOGIC_CLAMP, { 1, 2, "c" }, 2, Variant::REAL, "" },
		{ VSBF::LOGIC_NEAREST_PO2, { "8" }, 0, Variant::REAL, "" },
		{ VSBF::OBJ_WEAKREF, { 5 }, 0, Variant::OBJECT, "" },
		{ VSBF::FUNC_FUNCREF, { 5, "f" }, 0, Variant::OBJECT, "" },
		{ VSBF::FUNC_FUNCREF, { Variant((Object *)nullptr), 5 }, 1, Variant::STRING, "" },
		{ VSBF::TYPE_CONVERT, { 5, "2" }, 1, Variant::REAL, "" },
		{ VSBF::TYPE_CONVERT, { 5, 27 }, 0, Variant::INT, "Invalid type argument to convert(), use TYPE_* constants." },
		{ VSBF::TYPE_CONVERT, { 5, -1 }, 0, Variant::INT, "Invalid type argument to convert(), use TYPE_* constants." },
		{ VSBF::STR_TO_VAR, { 5 }, 0, Variant::STRING, "" },
		{ VSBF::VAR_TO_BYTES, { 1, "true" }, 1, Variant::BOOL, "" },
		{ VSBF::BYTES_TO_VAR, { "bytes", false }, 0, Variant::POOL_BYTE_ARRAY, "" },
		{ VSBF::BYTES_TO_VAR, { PoolByteArray(), 0 }, 1, Variant::BOOL, "" },
		{ VSBF::BYTES_TO_VAR, { PoolByteArray(), false }, 0, Variant::POOL_BYTE_ARRAY, "Not enough bytes for decoding bytes, or invalid format." },
		{ VSBF::COLORN, { "red", "half" }, 1, Variant::REAL, "" },
	};
	// The decoder reports what it refuses; the outcome is what counts here.
	tandu_test::ReportCapture capture;
	for (const FailureRow &row : rows) {
		const std::string name = u8(VSBF::get_func_name(row.func));
		BuiltinOutcome out = builtin_call(row.func, row.args);
		EXPECT_EQ(out.error.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT) << name;
		EXPECT_EQ(out.error.argument, row.argument) << name;
		EXPECT_EQ(out.error.expected, row.expected) << name;
		EXPECT_EQ(u8(out.text), row.text) << name;
		// The refusals listed here leave the result slot as it was, so a caller would still see
		// its old value there. This is no general rule: a text that cannot be parsed and a
		// conversion that cannot be made, tested further down, do write to the slot.
		EXPECT_EQ(out.result, Variant(UNTOUCHED)) << name;
	}
}

TEST(VisualScriptBuiltinEval, FailuresNeverResetTheCallError) {
	// A caller that did not reset the error finds the earlier failure kept.
	const Variant arg = 1.0;
	const Variant *args[] = { &arg };
	Variant result;
	Variant::CallError error;
	error.error = Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS;
	String text;
	// sin writes its result and leaves the error alone, so the old failure stands next to a good
	// value. Whoever calls exec_func has to reset the error first if it is to say anything about
	// this call.
	VSBF::exec_func(VSBF::MATH_SIN, args, &result, error, text);
	EXPECT_EQ(error.error, Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS);
	EXPECT_TRUE(same_value(result, std::sin(1.0)));
}

#ifdef __SIZEOF_INT128__
// Wrapping in exact arithmetic, the oracle of the 64-bit version (on hosts
// with a 128-bit integer; the hand-worked table of the core math tests runs
// everywhere).
int64_t wrap_oracle(int64_t p_value, int64_t p_min, int64_t p_max) {
	// The distance between the bounds can reach 2^64 - 1, from INT64_MIN to INT64_MAX, which
	// overflows 64 bits; 128 bits hold it exactly.
	const __int128 range = (__int128)p_max - p_min;
	// An empty range has only its start to return, and the remainder below would divide by zero.
	if (range == 0) {
		return p_min;
	}
	__int128 r = ((__int128)p_value - p_min) % range;
	// The C++ remainder takes the sign of the dividend, while a wrapped offset needs the sign of
	// the range. For -1 in 0..3 the remainder is -1, and adding 3 gives 2. For 7 in 0..-3 it is 1,
	// and adding -3 gives -2.
	if ((r != 0) && ((r < 0) != (range < 0))) {
		r += range;
	}
	// The offset is smaller in size than the range and points from p_min towards p_max, so the sum
	// lies between the bounds and fits into 64 bits again.
	return (int64_t)(p_min + r);
}
#endif

TEST(VisualScriptBuiltinEval, WrapiAtTheEndsOfTheIntegersReturnsAValue) {
	// INT64_MIN rem -1 traps on x86 when done in 64 bits.
	const BuiltinOutcome trap = builtin_call(VSBF::MATH_WRAP, { INT64_MIN, 0, -1 });
	// A range of -1 starting at 0 contains the single value 0, so no other answer is possible.
	EXPECT_TRUE(same_value(trap.result, 0));
#ifdef __SIZEOF_INT128__
	// All 1000 combinations run, which includes equal bounds and bounds in reversed order. ASSERT
	// stops at the first mismatch, so a broken wrap does not print hundreds of lines.
	const int64_t edges[] = { INT64_MIN, INT64_MIN + 1, -3, -1, 0, 1, 2, 7, INT64_MAX - 1, INT64_MAX };
	for (int64_t value : edges) {
		for (int64_t min : edges) {
			for (int64_t max : edges) {
				const BuiltinOutcome out = builtin_call(VSBF::MATH_WRAP, { value, min, max });
				ASSERT_TRUE(same_value(out.result, wrap_oracle(value, min, max))) << value << " " << min << " " << max;
			}
		}
	}
#endif
	// Floats beyond the integers, and NaN, are read through the checked
	// conversion (saturated; NaN reads as 0): INT64_MAX and INT64_MIN
	// wrapped into 0..10.
	EXPECT_TRUE(same_value(builtin_call(VSBF::MATH_WRAP, { 1e300, 0, 10 }).result, 7));
	// INT64_MIN ends in the digit 8, so its remainder by 10 is -8, and adding 10 gives 2.
	// INT64_MAX ends in 7, which is the answer for 1e300 above.
	EXPECT_TRUE(same_value(builtin_call(VSBF::MATH_WRAP, { -Inf, 0, 10 }).result, 2));
	// NaN read as 0 lies 3 below the start of a range of 7: the remainder is -3, adding 7 gives 4,
	// and 3 + 4 = 7.
	EXPECT_TRUE(same_value(builtin_call(VSBF::MATH_WRAP, { NaN, 3, 10 }).result, 7));
	EXPECT_TRUE(same_value(builtin_call(VSBF::LOGIC_NEAREST_PO2, { NaN }).result, 0));
	EXPECT_TRUE(same_value(builtin_call(VSBF::TYPE_CONVERT, { NaN, Variant::INT }).result, 0));
	EXPECT_TRUE(same_value(builtin_call(VSBF::TYPE_CONVERT, { 1e300, Variant::INT }).result, INT64_MAX));
}

// Works by replay: the wanted numbers are drawn first, then the same seed is set through the
// script function and the same draws are made through script calls. Any extra draw in between
// would shift the sequence and fail the comparison.
TEST(VisualScriptBuiltinEval, RandomFunctionsDrawFromTheEngineGenerator) {
	const uint64_t seeds[] = { 0, 1, 12345, uint64_t(1) << 63 };
	for (uint64_t seed : seeds) {
		// The oracle: the same draws made directly on the engine's generator.
		Math::seed(seed);
		std::vector<uint32_t> want;
		for (int i = 0; i < 8; i++) {
			// Eight draws: the first four are compared with randi and the last four with randf.
			// This also pins that each call of either function consumes exactly one draw.
			want.push_back(Math::rand());
		}
		// The seed travels as a signed integer, so 2^63 becomes INT64_MIN on the way and has to
		// arrive with the same bits.
		builtin_call(VSBF::MATH_SEED, { (int64_t)seed });
		for (int i = 0; i < 4; i++) {
			const BuiltinOutcome out = builtin_call(VSBF::MATH_RAND, {});
			// The draw is unsigned and is widened, so values of 2^31 and above stay positive.
			ASSERT_TRUE(same_value(out.result, (int64_t)want[i]));
		}
		for (int i = 4; i < 8; i++) {
			const BuiltinOutcome out = builtin_call(VSBF::MATH_RANDF, {});
			// Scales the draw by 2^-32 in single precision: 2^31 gives 0.5. The largest draws
			// round up to 2^32 when they become a float, so exactly 1.0 can occur.
			ASSERT_TRUE(same_value(out.result, (double)(float(want[i]) * (1.0f / 4294967296.0f))));
		}

		// rand_seed leaves the global generator alone.
		uint64_t s = seed;
		// rand_from_seed moves s on to the next state, so s must be read only after this call. The
		// number is narrowed to a signed 32-bit value, so unlike a randi result it can be
		// negative.
		const int32_t drawn = (int32_t)Math::rand_from_seed(&s);
		// A known seed is set before the call, so that the draw after it can be compared with the
		// first draw after seeding with 99 again. If rand_seed touched the global generator, the
		// two would differ.
		Math::seed(99);
		const BuiltinOutcome pair = builtin_call(VSBF::MATH_RANDSEED, { (int64_t)seed });
		Array expected;
		expected.push_back(drawn);
		expected.push_back((int64_t)s);
		EXPECT_TRUE(same_value(pair.result, expected));
		// The second element is the state after the draw. A script that feeds it back as the next
		// seed moves along the sequence instead of getting the same number again.
		EXPECT_NE((int64_t)pair.result.operator Array()[1], (int64_t)seed);
		const uint32_t next = Math::rand();
		Math::seed(99);
		EXPECT_EQ(next, Math::rand());
	}

	// A set seed makes the 100 draws the same in each run. The upper bound is inclusive because
	// the underlying fraction can reach 1.0.
	Math::seed(7);
	for (int i = 0; i < 100; i++) {
		const double r = builtin_call(VSBF::MATH_RANDOM, { -2, 3 }).result;
		ASSERT_GE(r, -2.0);
		ASSERT_LE(r, 3.0);
		ASSERT_GE((int64_t)builtin_call(VSBF::MATH_RAND, {}).result, 0);
	}
	// randomize has no result.
	EXPECT_EQ(builtin_call(VSBF::MATH_RANDOMIZE, {}).result, Variant(UNTOUCHED));
	EXPECT_EQ(builtin_call(VSBF::MATH_SEED, { 5 }).result, Variant(UNTOUCHED));
}

TEST(VisualScriptBuiltinEval, TypeTextAndValueFunctions) {
	Array list;
	list.push_back(1);
	Dictionary dict;
	// The type numbers of typeof are written as plain integers (0, 2, 18) and not as enum names,
	// so that a reordered enum shows up here. convert also accepts its type number as a float and
	// cuts 1.9 down to 1. str gives bare text, while var2str quotes and escapes it, so a"b comes
	// back with quotes around it and a backslash inside.
	const ValueRow rows[] = {
		{ VSBF::TYPE_CONVERT, { "12", Variant::INT }, 12 },
		{ VSBF::TYPE_CONVERT, { 1.9, Variant::INT }, 1 },
		{ VSBF::TYPE_CONVERT, { 1.9, (double)Variant::INT }, 1 },
		{ VSBF::TYPE_CONVERT, { 3, Variant::STRING }, "3" },
		{ VSBF::TYPE_OF, { Variant() }, 0 },
		{ VSBF::TYPE_OF, { 4 }, 2 },
		{ VSBF::TYPE_OF, { dict }, 18 },
		{ VSBF::TYPE_EXISTS, { "Reference" }, true },
		{ VSBF::TYPE_EXISTS, { "reference" }, false },
		{ VSBF::TEXT_CHAR, { 65 }, "A" },
		{ VSBF::TEXT_CHAR, { 0 }, "" },
		{ VSBF::TEXT_STR, { 1.5 }, "1.5" },
		{ VSBF::TEXT_STR, { list }, "[1]" },
		{ VSBF::VAR_TO_STR, { Vector2(1, 2) }, "Vector2( 1, 2 )" },
		{ VSBF::VAR_TO_STR, { "a\"b" }, "\"a\\\"b\"" },
		{ VSBF::STR_TO_VAR, { "Vector2(1, 2)" }, Vector2(1, 2) },
		{ VSBF::STR_TO_VAR, { "[1, \"x\"]" }, [] { Array a; a.push_back(1); a.push_back("x"); return Variant(a); }() },
		{ VSBF::COLORN, { "red", 0.5 }, String(Color(1, 0, 0, 0.5)) },
	};
	for (const ValueRow &row : rows) {
		const BuiltinOutcome out = builtin_call(row.func, row.args);
		EXPECT_TRUE(same_value(out.result, row.want)) << u8(VSBF::get_func_name(row.func));
		EXPECT_TRUE(out.text.empty());
	}
	// A successful conversion sets CALL_OK even over an earlier error.
	{
		const Variant what = 3, type = (int)Variant::REAL;
		const Variant *args[] = { &what, &type };
		Variant result;
		Variant::CallError error;
		error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		String text;
		VSBF::exec_func(VSBF::TYPE_CONVERT, args, &result, error, text);
		EXPECT_EQ(error.error, Variant::CallError::CALL_OK);
		EXPECT_TRUE(same_value(result, 3.0));
	}
	// A value the type cannot be made from: invalid method and Nil.
	const BuiltinOutcome bad = builtin_call(VSBF::TYPE_CONVERT, { list, Variant::REAL });
	EXPECT_EQ(bad.error.error, Variant::CallError::CALL_ERROR_INVALID_METHOD);
	// The target type is valid but cannot be built from an Array, so the error is about the method
	// and not about an argument. The slot is overwritten with Nil here.
	EXPECT_EQ(bad.result.get_type(), Variant::NIL);

	// An unterminated text: the failure and the message in the result.
	const BuiltinOutcome unterminated = builtin_call(VSBF::STR_TO_VAR, { "\"abc" });
	EXPECT_EQ(unterminated.error.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(unterminated.error.expected, Variant::STRING);
	EXPECT_EQ(unterminated.result.get_type(), Variant::STRING);
	// rfind with position 0 looks only at the start of the text, so this is a prefix test that
	// leaves the rest of the message open.
	EXPECT_EQ(u8(unterminated.result).rfind("Parse error at line 1: ", 0), 0u) << u8(unterminated.result);
	const BuiltinOutcome third_line = builtin_call(VSBF::STR_TO_VAR, { "[1,\n2,\n@]" });
	// Two line breaks come before the stray character, so the count, which starts at 1, stands at
	// 3.
	EXPECT_EQ(u8(third_line.result).rfind("Parse error at line 3: ", 0), 0u) << u8(third_line.result);
	// str2var puts its message in the result, unlike the byte functions, which use the error text.
	// A caller that shows only the text would show nothing for a parse error.
	EXPECT_TRUE(unterminated.text.empty());

	// Text notation and bytes read back what they wrote.
	Dictionary nested;
	nested["k"] = list;
	nested[3] = Color(0.5, 0.25, 1);
	const Variant values[] = { Variant(), true, 7, -2.5, "text", Vector2(1, 2), Transform(), nested, list, PoolByteArray(), NodePath("a/b") };
	for (const Variant &v : values) {
		const BuiltinOutcome text = builtin_call(VSBF::VAR_TO_STR, { v });
		const BuiltinOutcome back = builtin_call(VSBF::STR_TO_VAR, { text.result });
		EXPECT_EQ(back.error.error, Variant::CallError::CALL_OK) << u8(text.result);
		// The writer sorts dictionary keys: compare the texts written again.
		EXPECT_EQ(back.result.get_type(), v.get_type());
		EXPECT_EQ(u8(builtin_call(VSBF::VAR_TO_STR, { back.result }).result), u8(text.result));

		const BuiltinOutcome bytes = builtin_call(VSBF::VAR_TO_BYTES, { v, false });
		ASSERT_EQ(bytes.result.get_type(), Variant::POOL_BYTE_ARRAY);
		const BuiltinOutcome decoded = builtin_call(VSBF::BYTES_TO_VAR, { bytes.result, false });
		EXPECT_EQ(decoded.error.error, Variant::CallError::CALL_OK);
		// The byte form keeps dictionary entries in the order they were added, so values can be
		// compared directly here, with the order check of same_value included.
		EXPECT_TRUE(same_value(decoded.result, v)) << builtin_describe(v);
	}
	// A value the encoder refuses (nested deeper than it writes).
	Array deep;
	for (int i = 0; i < 300; i++) {
		// Each pass needs a new array. Arrays are shared by reference, so pushing into one array
		// reused across the passes would make it contain itself. After 300 passes the nesting is
		// 301 deep, counting the empty array at the core.
		Array outer;
		outer.push_back(deep);
		deep = outer;
	}
	BuiltinOutcome too_deep;
	{
		// The block ends the capture right after the call. The outcome is therefore declared
		// before the block, so that it can still be checked afterwards.
		tandu_test::ReportCapture capture;
		too_deep = builtin_call(VSBF::VAR_TO_BYTES, { deep, false });
	}
	EXPECT_EQ(too_deep.error.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(too_deep.error.argument, 0);
	// NIL is reported because no particular type was expected of the value; only its nesting was
	// too deep.
	EXPECT_EQ(too_deep.error.expected, Variant::NIL);
	EXPECT_EQ(u8(too_deep.text), "Unexpected error encoding variable to bytes, likely unserializable type found (Object or RID).");
	EXPECT_EQ(too_deep.result, Variant(UNTOUCHED));
	// Text nested deeper than the text notation reads is a parse error.
	std::string brackets(400, '[');
	const BuiltinOutcome deep_text = builtin_call(VSBF::STR_TO_VAR, { String(brackets.c_str()) });
	EXPECT_EQ(deep_text.error.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);

	// Bytes cut short are refused with the decoding message.
	PoolByteArray cut = builtin_call(VSBF::VAR_TO_BYTES, { "a longer text", false }).result;
	// Only the end is cut, so the type at the start is still readable and decoding begins normally
	// before it runs out of bytes.
	cut.resize_shrink(cut.size() - 3);
	BuiltinOutcome short_bytes;
	{
		tandu_test::ReportCapture capture;
		short_bytes = builtin_call(VSBF::BYTES_TO_VAR, { cut, false });
	}
	EXPECT_EQ(short_bytes.error.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(u8(short_bytes.text), "Not enough bytes for decoding bytes, or invalid format.");
}

TEST(VisualScriptBuiltinEval, ObjectReferences) {
	Ref<Reference> ref;
	ref.instance();
	const BuiltinOutcome weak = builtin_call(VSBF::OBJ_WEAKREF, { ref });
	Ref<WeakRef> w = weak.result;
	ASSERT_TRUE(w.is_valid());
	EXPECT_EQ(w->get_ref(), Variant(ref));

	// A plain Object has no reference count, so this test owns it and must free it with memdelete.
	// The check that the weak reference finds it has to come before that.
	Object *plain = memnew(Object);
	const BuiltinOutcome weak_plain = builtin_call(VSBF::OBJ_WEAKREF, { plain });
	Ref<WeakRef> wp = weak_plain.result;
	ASSERT_TRUE(wp.is_valid());
	EXPECT_EQ(wp->get_ref().operator Object *(), plain);
	memdelete(plain);
	EXPECT_EQ(wp->get_ref().get_type(), Variant::NIL); // It does not keep the object.

	// Null objects give no result and no failure.
	const BuiltinOutcome null_weak = builtin_call(VSBF::OBJ_WEAKREF, { Variant((Object *)nullptr) });
	// The slot is left alone and not set to null, so a caller that reuses a slot would find its
	// old value there with no error to warn it.
	EXPECT_EQ(null_weak.result, Variant(UNTOUCHED));
	EXPECT_EQ(null_weak.error.error, Variant::CallError::CALL_OK);
	const BuiltinOutcome null_ref = builtin_call(VSBF::OBJ_WEAKREF, { Ref<Reference>() });
	EXPECT_EQ(null_ref.result, Variant(UNTOUCHED));

	// funcref: a String or a NodePath names the method.
	Ref<Reference> target;
	target.instance();
	const BuiltinOutcome by_path = builtin_call(VSBF::FUNC_FUNCREF, { target, NodePath("get_class") });
	Ref<FuncRef> fr = by_path.result;
	ASSERT_TRUE(fr.is_valid());
	Variant::CallError call_error;
	// Getting the class name back shows that both the object and the method name were stored.
	// target still holds the object while the call runs.
	EXPECT_EQ(fr->call_func(nullptr, 0, call_error), Variant("Reference"));
	EXPECT_EQ(call_error.error, Variant::CallError::CALL_OK);
	BuiltinOutcome null_target;
	EXPECT_REPORT(null_target = builtin_call(VSBF::FUNC_FUNCREF, { Variant((Object *)nullptr), "f" }), "Parameter ' p_obj ' is null.");
	// A null instance is handled differently from weakref: the report names the null parameter,
	// yet a FuncRef is still returned, so a valid result does not mean that it has something to
	// call.
	EXPECT_TRUE(Ref<FuncRef>(null_target.result).is_valid());
}

TEST(VisualScriptBuiltinEval, BytesWithAnObjectAreRefusedUnlessObjectsAreAllowed) {
	Ref<Reference> ref;
	ref.instance();
	// The second argument allows whole objects to be written. Writing and reading each have their
	// own flag, and the object comes back only if both are true.
	const BuiltinOutcome bytes = builtin_call(VSBF::VAR_TO_BYTES, { ref, true });
	ASSERT_EQ(bytes.error.error, Variant::CallError::CALL_OK);
	ASSERT_EQ(bytes.result.get_type(), Variant::POOL_BYTE_ARRAY);

	BuiltinOutcome refused;
	{
		tandu_test::ReportCapture capture;
		refused = builtin_call(VSBF::BYTES_TO_VAR, { bytes.result, false });
	}
	EXPECT_EQ(refused.error.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(refused.error.expected, Variant::POOL_BYTE_ARRAY);
	// A refused object gives the same message as bytes that were cut short, so the text alone does
	// not tell a caller which of the two happened.
	EXPECT_EQ(u8(refused.text), "Not enough bytes for decoding bytes, or invalid format.");
	EXPECT_EQ(refused.result, Variant(UNTOUCHED));

	const BuiltinOutcome allowed = builtin_call(VSBF::BYTES_TO_VAR, { bytes.result, true });
	EXPECT_EQ(allowed.error.error, Variant::CallError::CALL_OK);
	ASSERT_EQ(allowed.result.get_type(), Variant::OBJECT);
	EXPECT_EQ(allowed.result.operator Object *()->get_class(), "Reference");
}

TEST(VisualScriptBuiltinEval, PrintFunctionsWriteTheirText) {
	tandu_test::ReportCapture capture;
	builtin_call(VSBF::TEXT_PRINTRAW, { "a" });
	builtin_call(VSBF::TEXT_PRINTRAW, { "b" });
	builtin_call(VSBF::TEXT_PRINT, { 12 });
	const BuiltinOutcome err = builtin_call(VSBF::TEXT_PRINTERR, { Vector2(1, 2) });
	// printraw adds no line break and print adds one, so the three calls run together into a
	// single line. printerr goes to its own stream and must not appear here.
	EXPECT_EQ(capture.printed, "ab12\n");
	EXPECT_EQ(capture.printed_errors, "(1, 2)\n");
	EXPECT_EQ(err.result, Variant(UNTOUCHED));
}


// Counts "ports_changed" emissions of the node it listens to.
class BuiltinPortsListener : public Object {
	TDCLASS(BuiltinPortsListener, Object);

public:
	int changes = 0;
	void on_ports_changed() { changes++; }
	// connect finds its target by name, so the method has to be bound under the same string that
	// the test passes to connect and disconnect.
	static void _bind_methods() { ClassDB::bind_method("on_ports_changed", &BuiltinPortsListener::on_ports_changed); }
};

// The types are registered once for the whole suite and not for each test. Tests that use nodes or
// the language singleton belong in this fixture; those that call only the static functions manage
// without it.
class VisualScriptBuiltinNode : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		register_visual_script_types();
		// The teardown does not remove the listener class, so when the suite is set up again in
		// the same process, as with repeated runs, it is still known and must not be registered
		// twice.
		if (!ClassDB::class_exists("BuiltinPortsListener")) {
			ClassDB::register_class<BuiltinPortsListener>();
		}
	}
	static void TearDownTestSuite() { unregister_visual_script_types(); }
};

TEST_F(VisualScriptBuiltinNode, PortsFollowTheSelectedFunction) {
	Ref<VSBF> node;
	node.instance();
	EXPECT_EQ(node->get_func(), VSBF::MATH_SIN);
	EXPECT_EQ(node->get_caption(), "sin");
	EXPECT_EQ(node->get_category(), "functions");

	struct PortRow {
		VSBF::BuiltinFunc func;
		bool sequenced;
		int inputs;
		int outputs;
	};
	const PortRow rows[] = {
		{ VSBF::MATH_RANDOMIZE, true, 0, 0 },
		{ VSBF::TEXT_PRINT, true, 1, 0 },
		{ VSBF::TEXT_PRINTERR, true, 1, 0 },
		{ VSBF::TEXT_PRINTRAW, true, 1, 0 },
		{ VSBF::MATH_SEED, false, 1, 0 },
		{ VSBF::MATH_RANDSEED, false, 1, 2 },
		{ VSBF::MATH_RANGE_LERP, false, 5, 1 },
		{ VSBF::MATH_RAND, false, 0, 1 },
	};
	for (const PortRow &row : rows) {
		// One node goes through all the rows, so ports left over from the previous function would
		// show up as a wrong count.
		node->set_func(row.func);
		const std::string name = u8(node->get_caption());
		EXPECT_EQ(node->has_input_sequence_port(), row.sequenced) << name;
		EXPECT_EQ(node->get_output_sequence_port_count(), row.sequenced ? 1 : 0) << name;
		EXPECT_EQ(node->get_output_sequence_port_text(0), "") << name;
		EXPECT_EQ(node->get_input_value_port_count(), row.inputs) << name;
		EXPECT_EQ(node->get_output_value_port_count(), row.outputs) << name;
	}
	node->set_func(VSBF::MATH_RANDSEED);
	EXPECT_EQ(node->get_output_value_port_info(0).name, "rnd");
	EXPECT_EQ(node->get_output_value_port_info(1).name, "seed");
	EXPECT_EQ(node->get_output_value_port_info(1).usage, (uint32_t)PROPERTY_USAGE_DEFAULT);
	node->set_func(VSBF::TEXT_PRINT);
	EXPECT_EQ(node->get_input_value_port_info(0).name, "value");
	EXPECT_EQ(node->get_input_value_port_info(0).type, Variant::NIL);
	EXPECT_EQ(node->get_caption(), "print");

	// Values outside the catalogue are refused and change nothing.
	EXPECT_REPORT(node->set_func(VSBF::FUNC_MAX), "Index p_which=64 out of size (FUNC_MAX=64)");
	EXPECT_REPORT(node->set_func(VSBF::BuiltinFunc(-1)), "Index p_which=-1 out of size (FUNC_MAX=64)");
	// Stored scripts reach the setter through the property.
	EXPECT_REPORT(node->set("function", 1000), "Index p_which=1000 out of size (FUNC_MAX=64)");
	// The refused values came after print was selected, so the function, its single input and the
	// caption must all still be those of print.
	EXPECT_EQ(node->get_func(), VSBF::TEXT_PRINT);
	EXPECT_EQ(node->get_input_value_port_count(), 1);
	EXPECT_EQ(node->get_caption(), "print");
	node->set("function", (int)VSBF::MATH_WRAP);
	EXPECT_EQ(node->get("function"), Variant(VSBF::MATH_WRAP));
}

TEST_F(VisualScriptBuiltinNode, ScriptFacingNamesAndChangeNotices) {
	Ref<VSBF> node;
	node.instance();
	List<PropertyInfo> props;
	node->get_property_list(&props);
	bool found = false;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "function") {
			found = true;
			EXPECT_EQ(E->get().type, Variant::INT);
			EXPECT_EQ(E->get().hint, PROPERTY_HINT_ENUM);
			EXPECT_EQ(E->get().hint_string, VSBF::get_func_hint_text());
		}
	}
	EXPECT_TRUE(found);
	// The numbers are literals on purpose. A stored script holds the number of its function, so an
	// entry inserted in the middle of the enum would make old scripts call something else. These
	// lines fail when that happens.
	EXPECT_EQ(ClassDB::get_integer_constant("VisualScriptBuiltinFunc", "MATH_WRAP"), 42);
	EXPECT_EQ(ClassDB::get_integer_constant("VisualScriptBuiltinFunc", "MATH_SMOOTHSTEP"), 63);
	EXPECT_EQ(ClassDB::get_integer_constant("VisualScriptBuiltinFunc", "FUNC_MAX"), 64);
	List<String> constants;
	ClassDB::get_integer_constant_list("VisualScriptBuiltinFunc", &constants, true);
	// 64 functions plus FUNC_MAX itself. The last argument leaves out inherited constants, which
	// would otherwise raise the count.
	EXPECT_EQ(constants.size(), 65);

	// Setting a function, even the same one twice, notifies each time.
	BuiltinPortsListener listener;
	node->connect("ports_changed", &listener, "on_ports_changed");
	node->set_func(VSBF::MATH_COS);
	node->set_func(VSBF::MATH_COS);
	EXPECT_EQ(listener.changes, 2);
	EXPECT_REPORT(node->set_func(VSBF::FUNC_MAX), "Index p_which=64 out of size (FUNC_MAX=64)");
	// A refused function sends no notice, so listeners rebuild their ports only after a change
	// that was accepted.
	EXPECT_EQ(listener.changes, 2);
	// The listener lives on the stack and is destroyed before the node, so the connection is taken
	// down while both still exist.
	node->disconnect("ports_changed", &listener, "on_ports_changed");
}

TEST_F(VisualScriptBuiltinNode, InstancesKeepTheFunctionTheyWereBuiltWith) {
	Ref<VSBF> node;
	node.instance();
	node->set_func(VSBF::MATH_WRAP);
	BuiltinNodeInstancePtr instance(node->instance(nullptr));
	// The node changes after the instance was made. If the instance asked the node at run time,
	// the step below would compute sin(-1), about -0.84, and not wrap -1 into 0..3, which is 2.
	node->set_func(VSBF::MATH_SIN);

	const Variant value = -1, min = 0, max = 3;
	const Variant *inputs[] = { &value, &min, &max };
	Variant result, unused = "unused";
	Variant *outputs[] = { &result, &unused };
	Variant::CallError error;
	String text;
	EXPECT_EQ(instance->step(inputs, outputs, VisualScriptNodeInstance::START_MODE_BEGIN_SEQUENCE, nullptr, error, text), 0);
	EXPECT_EQ(result, Variant(2));
	EXPECT_EQ(instance->get_working_memory_size(), 0);

	// Failures come back through the call error only.
	const Variant bad = "x";
	const Variant *bad_inputs[] = { &bad, &min, &max };
	// step returns 0 for a failure just as for a success, so the caller has to look at the error
	// to tell them apart.
	EXPECT_EQ(instance->step(bad_inputs, outputs, VisualScriptNodeInstance::START_MODE_BEGIN_SEQUENCE, nullptr, error, text), 0);
	EXPECT_EQ(error.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(error.argument, 0);
	// This 2 is still the result of the first step; the failed one did not write to its output.
	EXPECT_EQ(result, Variant(2));

	// rand_seed writes its pair to the first output only.
	Ref<VSBF> pair_node = memnew(VSBF(VSBF::MATH_RANDSEED));
	BuiltinNodeInstancePtr pair_instance(pair_node->instance(nullptr));
	const Variant seed = 5;
	const Variant *seed_inputs[] = { &seed };
	Variant::CallError ok;
	pair_instance->step(seed_inputs, outputs, VisualScriptNodeInstance::START_MODE_BEGIN_SEQUENCE, nullptr, ok, text);
	EXPECT_EQ(result.get_type(), Variant::ARRAY);
	EXPECT_EQ(unused, Variant("unused"));
}

TEST_F(VisualScriptBuiltinNode, CatalogueHasOneEntryPerFunctionAndTheExpression) {
	VisualScriptLanguage *language = VisualScriptLanguage::get_singleton();
	ASSERT_NE(language, nullptr);
	for (int i = 0; i < VSBF::FUNC_MAX; i++) {
		// Nodes are listed under the path of the function and not its name, so is_nan is found at
		// functions/built_in/isnan.
		const String path = String("functions/built_in/") + VSBF::get_func_path(VSBF::BuiltinFunc(i));
		Ref<VSBF> made = language->create_node_from_name(path);
		// The typed Ref is valid only if the node made is a built-in function node, so a path
		// leading to another kind of node stops the test here. The next line then checks that it
		// is preset to the right function.
		ASSERT_TRUE(made.is_valid()) << u8(path);
		EXPECT_EQ(made->get_func(), i) << u8(path);
	}
	Ref<VisualScriptNode> expression = language->create_node_from_name("operators/expression");
	ASSERT_TRUE(expression.is_valid());
	EXPECT_EQ(expression->get_class(), "VisualScriptExpression");
	EXPECT_TRUE(ClassDB::can_instance("VisualScriptBuiltinFunc"));
}

} // namespace
