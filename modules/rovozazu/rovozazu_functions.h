#pragma once

#include "core/method_info.h"
#include "core/variant.h"

// The language's built-in functions: the names a script calls without an
// object (sin, range, print, load ...). The ids are stored in byte code and in
// compiled-token files, so their order never changes.
class ROVozazuFunctions {
public:
	enum Function : int32_t {
		BUILTIN_SIN,
		BUILTIN_COS,
		BUILTIN_TAN,
		BUILTIN_SINH,
		BUILTIN_COSH,
		BUILTIN_TANH,
		BUILTIN_ASIN,
		BUILTIN_ACOS,
		BUILTIN_ATAN,
		BUILTIN_ATAN2,
		BUILTIN_SQRT,
		BUILTIN_FMOD,
		BUILTIN_FPOSMOD,
		BUILTIN_FLOOR,
		BUILTIN_CEIL,
		BUILTIN_ROUND,
		BUILTIN_ABS,
		BUILTIN_SIGN,
		BUILTIN_POW,
		BUILTIN_LOG,
		BUILTIN_EXP,
		BUILTIN_IS_NAN,
		BUILTIN_IS_INF,
		BUILTIN_EASE,
		BUILTIN_DECIMALS,
		BUILTIN_STEPIFY,
		BUILTIN_LERP,
		BUILTIN_INVERSE_LERP,
		BUILTIN_RANGE_LERP,
		BUILTIN_SMOOTHSTEP,
		BUILTIN_DECTIME,
		BUILTIN_RANDOMIZE,
		BUILTIN_RANDI,
		BUILTIN_RANDF,
		BUILTIN_RAND_RANGE,
		BUILTIN_SEED,
		BUILTIN_RAND_SEED,
		BUILTIN_DEG2RAD,
		BUILTIN_RAD2DEG,
		BUILTIN_LINEAR2DB,
		BUILTIN_DB2LINEAR,
		BUILTIN_POLAR2CARTESIAN,
		BUILTIN_CARTESIAN2POLAR,
		BUILTIN_WRAPI,
		BUILTIN_WRAPF,
		BUILTIN_MAX,
		BUILTIN_MIN,
		BUILTIN_CLAMP,
		BUILTIN_NEAREST_PO2,
		BUILTIN_WEAKREF,
		BUILTIN_FUNCREF,
		BUILTIN_CONVERT,
		BUILTIN_TYPEOF,
		BUILTIN_TYPE_EXISTS,
		BUILTIN_CHAR,
		BUILTIN_STR,
		BUILTIN_PRINT,
		BUILTIN_PRINTT,
		BUILTIN_PRINTS,
		BUILTIN_PRINTERR,
		BUILTIN_PRINTRAW,
		BUILTIN_PRINT_DEBUG,
		BUILTIN_PUSH_ERROR,
		BUILTIN_PUSH_WARNING,
		BUILTIN_VAR2STR,
		BUILTIN_STR2VAR,
		BUILTIN_VAR2BYTES,
		BUILTIN_BYTES2VAR,
		BUILTIN_RANGE,
		BUILTIN_LOAD,
		BUILTIN_INST2DICT,
		BUILTIN_DICT2INST,
		BUILTIN_VALIDATE_JSON,
		BUILTIN_PARSE_JSON,
		BUILTIN_TO_JSON,
		BUILTIN_HASH,
		BUILTIN_COLOR8,
		BUILTIN_COLORN,
		BUILTIN_PRINT_STACK,
		BUILTIN_GET_STACK,
		BUILTIN_INSTANCE_FROM_ID,
		BUILTIN_LEN,
		BUILTIN_IS_INSTANCE_VALID,
		FUNC_MAX
	};

	// The script name of a built-in; empty (after an index report) outside 0..82.
	static const char *get_func_name(Function p_func);
	// Same arguments, same result, no side effect: the parser may run it on
	// constant arguments.
	static bool is_deterministic(Function p_func);
	// The description of a built-in; empty for every one in this run-time.
	static MethodInfo get_info(Function p_func);
	// Runs a built-in. Wrong counts and types go to r_error; r_ret always
	// receives a defined value (nil or the failure text) except for
	// print_stack.
	static void call(Function p_func, const Variant **p_args, int p_arg_count, Variant &r_ret, Variant::CallError &r_error);

private:
	// The language's own built-ins, one family each (numbers, the random
	// generator, references, conversions, output, ranges and loads,
	// instances): each runs the ones it knows and says whether p_func was one.
	static bool _call_math(Function p_func, const Variant **p_args, int p_arg_count, Variant &r_ret, Variant::CallError &r_error);
	static bool _call_random(Function p_func, const Variant **p_args, int p_arg_count, Variant &r_ret, Variant::CallError &r_error);
	static bool _call_references(Function p_func, const Variant **p_args, int p_arg_count, Variant &r_ret, Variant::CallError &r_error);
	static bool _call_conversions(Function p_func, const Variant **p_args, int p_arg_count, Variant &r_ret, Variant::CallError &r_error);
	static bool _call_output(Function p_func, const Variant **p_args, int p_arg_count, Variant &r_ret, Variant::CallError &r_error);
	static bool _call_ranges_and_loads(Function p_func, const Variant **p_args, int p_arg_count, Variant &r_ret, Variant::CallError &r_error);
	static bool _call_instances(Function p_func, const Variant **p_args, int p_arg_count, Variant &r_ret, Variant::CallError &r_error);

};
