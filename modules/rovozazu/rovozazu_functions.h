#pragma once

#include "core/method_info.h"
#include "core/variant.h"

// The language's built-in functions: the names a script calls without an
// object (sin, range, print, load ...). The ids are stored in byte code and in
// compiled-token files, so their order never changes.
class ROVozazuFunctions {
public:
	enum Function : int32_t {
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
		MATH_SMOOTHSTEP,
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
		TEXT_PRINT_TABBED,
		TEXT_PRINT_SPACED,
		TEXT_PRINTERR,
		TEXT_PRINTRAW,
		TEXT_PRINT_DEBUG,
		PUSH_ERROR,
		PUSH_WARNING,
		VAR_TO_STR,
		STR_TO_VAR,
		VAR_TO_BYTES,
		BYTES_TO_VAR,
		GEN_RANGE,
		RESOURCE_LOAD,
		INST2DICT,
		DICT2INST,
		VALIDATE_JSON,
		PARSE_JSON,
		TO_JSON,
		HASH,
		COLOR8,
		COLORN,
		PRINT_STACK,
		GET_STACK,
		INSTANCE_FROM_ID,
		LEN,
		IS_INSTANCE_VALID,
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

	// The language's call stack as print_debug, print_stack and get_stack
	// read it (level 0 is the running function); unset, the stack is empty.
	struct StackHooks {
		int (*get_level_count)() = nullptr;
		String (*get_source)(int p_level) = nullptr;
		int (*get_line)(int p_level) = nullptr;
		String (*get_function)(int p_level) = nullptr;
	};
	static StackHooks stack_hooks;
};
