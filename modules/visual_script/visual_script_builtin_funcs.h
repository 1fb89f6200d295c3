#pragma once

#include "core/property_info.h"
#include "core/variant.h"
#include "modules/visual_script/visual_script_node.h"

// The node that calls one of 64 built-in functions of visual scripts, and
// their catalogue (names, argument counts, port descriptions) and evaluator.
// The selected function alone decides the node's ports, caption and step.
// The catalogue is static so that expressions call the same functions by
// name.
//
// Contract of exec_func, shared by every function: the inputs are exactly
// get_func_argument_count(p_func) values and are only read; on success the
// result is assigned (functions without a result leave it alone) and the call
// error is not touched (convert's construction sets it to CALL_OK); on
// failure the call error gets invalid argument, the index of the first
// offending input and the expected type, and the result keeps its value. The
// call error is never reset: callers set CALL_OK before the call.
class VisualScriptBuiltinFunc : public VisualScriptNode {
	TDCLASS(VisualScriptBuiltinFunc, VisualScriptNode);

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

private:
	BuiltinFunc func = MATH_SIN;

protected:
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override;
	bool has_input_sequence_port() const override;
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override;
	int get_output_value_port_count() const override;
	PropertyInfo get_input_value_port_info(int p_idx) const override;
	PropertyInfo get_output_value_port_info(int p_idx) const override;
	String get_caption() const override;
	String get_category() const override { return "functions"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	// A value outside the catalogue (a stored script's too) is reported and
	// changes nothing; any other, even the same one, notifies the ports.
	void set_func(BuiltinFunc p_which);
	BuiltinFunc get_func() const { return func; }

	VisualScriptBuiltinFunc() {}
	// Stores the function unchecked: for the catalogue's factories.
	explicit VisualScriptBuiltinFunc(BuiltinFunc p_func) :
			func(p_func) {}
};

// Adds one catalogue entry per function, "functions/built_in/" and its path.
void register_visual_script_builtin_func_node();
