#pragma once

#include "core/property_info.h"
#include "core/variant.h"

// The 64 built-in functions of visual scripts: their catalogue (names,
// argument counts, port descriptions) and their evaluator. The catalogue is
// static so that expressions call the same functions by name.
//
// Contract of exec_func, shared by every function: the inputs are exactly
// get_func_argument_count(p_func) values and are only read; on success the
// result is assigned (functions without a result leave it alone) and the call
// error is not touched (convert's construction sets it to CALL_OK); on
// failure the call error gets invalid argument, the index of the first
// offending input and the expected type, and the result keeps its value. The
// call error is never reset: callers set CALL_OK before the call.
class VisualScriptBuiltinFunc {
public:
	// The values are the stored "function" property of visual scripts: never
	// reorder.
	enum BuiltinFunc : int32_t {
		MATH_SIN,
		MATH_COS,
		MATH_TAN,
		MATH_SINH,
		MATH_COSH,
		MATH_TANH,
		MATH_ASIN,
		MATH_ACOS,
		MATH_ATAN,
		MATH_ATAN2,
		MATH_SQRT,
		MATH_FMOD,
		MATH_FPOSMOD,
		MATH_FLOOR,
		MATH_CEIL,
		MATH_ROUND,
		MATH_ABS,
		MATH_SIGN,
		MATH_POW,
		MATH_LOG,
		MATH_EXP,
		MATH_ISNAN,
		MATH_ISINF,
		MATH_EASE,
		MATH_DECIMALS,
		MATH_STEPIFY,
		MATH_LERP,
		MATH_INVERSE_LERP,
		MATH_RANGE_LERP,
		MATH_DECTIME,
		MATH_RANDOMIZE,
		MATH_RAND,
		MATH_RANDF,
		MATH_RANDOM,
		MATH_SEED,
		MATH_RANDSEED,
		MATH_DEG2RAD,
		MATH_RAD2DEG,
		MATH_LINEAR2DB,
		MATH_DB2LINEAR,
		MATH_POLAR2CARTESIAN,
		MATH_CARTESIAN2POLAR,
		MATH_WRAP,
		MATH_WRAPF,
		LOGIC_MAX,
		LOGIC_MIN,
		LOGIC_CLAMP,
		LOGIC_NEAREST_PO2,
		OBJ_WEAKREF,
		FUNC_FUNCREF,
		TYPE_CONVERT,
		TYPE_OF,
		TYPE_EXISTS,
		TEXT_CHAR,
		TEXT_STR,
		TEXT_PRINT,
		TEXT_PRINTERR,
		TEXT_PRINTRAW,
		VAR_TO_STR,
		STR_TO_VAR,
		VAR_TO_BYTES,
		BYTES_TO_VAR,
		COLORN,
		MATH_SMOOTHSTEP,
		FUNC_MAX
	};

	static String get_func_name(BuiltinFunc p_func);
	// 0 for a value outside the catalogue, with no report.
	static int get_func_argument_count(BuiltinFunc p_func);
	// Exact, case-sensitive match against the names; FUNC_MAX when none.
	static BuiltinFunc find_function(const String &p_string);
	// bytes2var with allow_objects true builds objects from the bytes: it is
	// unsafe on untrusted data, which is why the port defaults to false.
	static void exec_func(BuiltinFunc p_func, const Variant **p_inputs, Variant *r_return, Variant::CallError &r_error, String &r_error_str);

	// The port descriptions of a function; the index is not validated beyond
	// the catalogue's bounds (an empty description outside them).
	static PropertyInfo get_func_input_port_info(BuiltinFunc p_func, int p_idx);
	static PropertyInfo get_func_output_port_info(BuiltinFunc p_func, int p_idx);
	static int get_func_output_port_count(BuiltinFunc p_func);
	static bool func_has_sequence_ports(BuiltinFunc p_func);
	// The catalogue path after "functions/built_in/".
	static const char *get_func_path(BuiltinFunc p_func);
	// The 64 names joined by ",": the hint text of the "function" property.
	static String get_func_hint_text();
};
