/*
 * Describes the built-in functions that graph nodes and expressions can call, runs them, and
 * supplies the graph node that wraps one of them. A constant table, in the order of the
 * BuiltinFunc enum, holds their names, ports and catalogue paths; the static lookups read it, and
 * the node answers questions about its ports by passing its own func to them. When a script runs,
 * the node instance's step hands its inputs to exec_func, which tries the table shared with other
 * callers first and falls back to its own switch. Registration gives the language one factory for
 * each table entry, so the language singleton has to exist by then.
 */
#include "modules/visual_script/visual_script_builtin_funcs.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/color.h"
#include "core/func_ref.h"
#include "core/hash_map.h"
#include "core/io/marshalls.h"
#include "core/math/builtin_function_table.h"
#include "core/math/math_funcs.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "core/reference.h"
#include "core/variant_parser.h"
#include "modules/visual_script/visual_script_language.h"

#include <array>
#include <utility>

namespace {

// One value port of a function. Ports a table row leaves out are zero-filled, so their name is
// null, while an unnamed output that does exist has the name "".
struct PortDesc {
	const char *name;
	Variant::Type type;
};

// No function takes more than range_lerp's five inputs or gives more than
// rand_seed's two outputs.
constexpr int MAX_FUNC_INPUTS = 5;
constexpr int MAX_FUNC_OUTPUTS = 2;

// One row of the table. Nothing ties the counts to the port lists, so a change to one must be made
// in the other by hand.
struct FuncDesc {
	const char *name; // The caption, and the name expressions call.
	// Often the same as the name but not always: "is_nan" is listed under "isnan" and "rand_range"
	// under "random". The two can't be swapped in lookups.
	const char *path; // Catalogue entry after "functions/built_in/".
	// How many entries of inputs are real; exec_func reads that many pointers from its caller.
	int8_t argument_count;
	int8_t output_count;
	bool sequenced; // Runs in the flow (one sequence input and output).
	PortDesc inputs[MAX_FUNC_INPUTS];
	PortDesc outputs[MAX_FUNC_OUTPUTS];
};

// Indexed by BuiltinFunc. Two output types differ from what the functions
// give and stay as declared: round gives a whole float, color_named a text.
const FuncDesc func_table[VisualScriptBuiltinFunc::FUNC_MAX] = {
	{ "sin", "sin", 1, 1, false, { { "s", Variant::REAL } }, { { "", Variant::REAL } } }, // 0
	{ "cos", "cos", 1, 1, false, { { "s", Variant::REAL } }, { { "", Variant::REAL } } }, // 1
	{ "tan", "tan", 1, 1, false, { { "s", Variant::REAL } }, { { "", Variant::REAL } } }, // 2
	{ "sinh", "sinh", 1, 1, false, { { "s", Variant::REAL } }, { { "", Variant::REAL } } }, // 3
	{ "cosh", "cosh", 1, 1, false, { { "s", Variant::REAL } }, { { "", Variant::REAL } } }, // 4
	{ "tanh", "tanh", 1, 1, false, { { "s", Variant::REAL } }, { { "", Variant::REAL } } }, // 5
	{ "asin", "asin", 1, 1, false, { { "s", Variant::REAL } }, { { "", Variant::REAL } } }, // 6
	{ "acos", "acos", 1, 1, false, { { "s", Variant::REAL } }, { { "", Variant::REAL } } }, // 7
	{ "atan", "atan", 1, 1, false, { { "s", Variant::REAL } }, { { "", Variant::REAL } } }, // 8
	{ "atan2", "atan2", 2, 1, false, { { "y", Variant::REAL }, { "x", Variant::REAL } }, { { "", Variant::REAL } } }, // 9
	{ "sqrt", "sqrt", 1, 1, false, { { "s", Variant::REAL } }, { { "", Variant::REAL } } }, // 10
	{ "fmod", "fmod", 2, 1, false, { { "x", Variant::REAL }, { "y", Variant::REAL } }, { { "", Variant::REAL } } }, // 11
	{ "fposmod", "fposmod", 2, 1, false, { { "x", Variant::REAL }, { "y", Variant::REAL } }, { { "", Variant::REAL } } }, // 12
	{ "floor", "floor", 1, 1, false, { { "s", Variant::REAL } }, { { "", Variant::REAL } } }, // 13
	{ "ceil", "ceil", 1, 1, false, { { "s", Variant::REAL } }, { { "", Variant::REAL } } }, // 14
	{ "round", "round", 1, 1, false, { { "s", Variant::REAL } }, { { "", Variant::INT } } }, // 15
	{ "abs", "abs", 1, 1, false, { { "s", Variant::REAL } }, { { "", Variant::NIL } } }, // 16
	{ "sign", "sign", 1, 1, false, { { "s", Variant::REAL } }, { { "", Variant::NIL } } }, // 17
	{ "pow", "pow", 2, 1, false, { { "x", Variant::REAL }, { "y", Variant::REAL } }, { { "", Variant::REAL } } }, // 18
	{ "log", "log", 1, 1, false, { { "s", Variant::REAL } }, { { "", Variant::REAL } } }, // 19
	{ "exp", "exp", 1, 1, false, { { "s", Variant::REAL } }, { { "", Variant::REAL } } }, // 20
	{ "is_nan", "isnan", 1, 1, false, { { "s", Variant::REAL } }, { { "", Variant::BOOL } } }, // 21
	{ "is_inf", "isinf", 1, 1, false, { { "s", Variant::REAL } }, { { "", Variant::BOOL } } }, // 22
	{ "ease", "ease", 2, 1, false, { { "s", Variant::REAL }, { "curve", Variant::REAL } }, { { "", Variant::REAL } } }, // 23
	{ "decimals", "decimals", 1, 1, false, { { "step", Variant::REAL } }, { { "", Variant::INT } } }, // 24
	{ "stepify", "stepify", 2, 1, false, { { "s", Variant::REAL }, { "steps", Variant::REAL } }, { { "", Variant::REAL } } }, // 25
	{ "lerp", "lerp", 3, 1, false, { { "from", Variant::REAL }, { "to", Variant::REAL }, { "weight", Variant::REAL } }, { { "", Variant::REAL } } }, // 26
	{ "inverse_lerp", "inverse_lerp", 3, 1, false, { { "from", Variant::REAL }, { "to", Variant::REAL }, { "weight", Variant::REAL } }, { { "", Variant::REAL } } }, // 27
	{ "range_lerp", "range_lerp", 5, 1, false, { { "value", Variant::REAL }, { "istart", Variant::REAL }, { "istop", Variant::REAL }, { "ostart", Variant::REAL }, { "ostop", Variant::REAL } }, { { "", Variant::REAL } } }, // 28
	{ "dectime", "dectime", 3, 1, false, { { "value", Variant::REAL }, { "amount", Variant::REAL }, { "step", Variant::REAL } }, { { "", Variant::REAL } } }, // 29
	{ "randomize", "randomize", 0, 0, true, {  }, {  } }, // 30
	{ "randi", "rand", 0, 1, false, {  }, { { "", Variant::INT } } }, // 31
	{ "randf", "randf", 0, 1, false, {  }, { { "", Variant::REAL } } }, // 32
	{ "rand_range", "random", 2, 1, false, { { "from", Variant::REAL }, { "to", Variant::REAL } }, { { "", Variant::REAL } } }, // 33
	{ "seed", "seed", 1, 0, false, { { "seed", Variant::INT } }, {  } }, // 34
	{ "rand_seed", "randseed", 1, 2, false, { { "seed", Variant::INT } }, { { "rnd", Variant::INT }, { "seed", Variant::INT } } }, // 35
	{ "deg2rad", "deg2rad", 1, 1, false, { { "deg", Variant::REAL } }, { { "", Variant::REAL } } }, // 36
	{ "rad2deg", "rad2deg", 1, 1, false, { { "rad", Variant::REAL } }, { { "", Variant::REAL } } }, // 37
	{ "linear2db", "linear2db", 1, 1, false, { { "nrg", Variant::REAL } }, { { "", Variant::REAL } } }, // 38
	{ "db2linear", "db2linear", 1, 1, false, { { "db", Variant::REAL } }, { { "", Variant::REAL } } }, // 39
	{ "polar2cartesian", "polar2cartesian", 2, 1, false, { { "r", Variant::REAL }, { "th", Variant::REAL } }, { { "", Variant::VECTOR2 } } }, // 40
	{ "cartesian2polar", "cartesian2polar", 2, 1, false, { { "x", Variant::REAL }, { "y", Variant::REAL } }, { { "", Variant::VECTOR2 } } }, // 41
	{ "wrapi", "wrapi", 3, 1, false, { { "value", Variant::INT }, { "min", Variant::INT }, { "max", Variant::INT } }, { { "", Variant::INT } } }, // 42
	{ "wrapf", "wrapf", 3, 1, false, { { "value", Variant::REAL }, { "min", Variant::REAL }, { "max", Variant::REAL } }, { { "", Variant::REAL } } }, // 43
	{ "max", "max", 2, 1, false, { { "a", Variant::REAL }, { "b", Variant::REAL } }, { { "", Variant::NIL } } }, // 44
	{ "min", "min", 2, 1, false, { { "a", Variant::REAL }, { "b", Variant::REAL } }, { { "", Variant::NIL } } }, // 45
	{ "clamp", "clamp", 3, 1, false, { { "value", Variant::REAL }, { "min", Variant::REAL }, { "max", Variant::REAL } }, { { "", Variant::NIL } } }, // 46
	{ "nearest_po2", "nearest_po2", 1, 1, false, { { "value", Variant::INT } }, { { "", Variant::NIL } } }, // 47
	{ "weakref", "weakref", 1, 1, false, { { "source", Variant::OBJECT } }, { { "", Variant::OBJECT } } }, // 48
	{ "funcref", "funcref", 2, 1, false, { { "instance", Variant::OBJECT }, { "funcname", Variant::STRING } }, { { "", Variant::OBJECT } } }, // 49
	{ "convert", "convert", 2, 1, false, { { "what", Variant::NIL }, { "type", Variant::INT } }, { { "", Variant::NIL } } }, // 50
	{ "typeof", "typeof", 1, 1, false, { { "what", Variant::NIL } }, { { "", Variant::INT } } }, // 51
	{ "type_exists", "type_exists", 1, 1, false, { { "type", Variant::STRING } }, { { "", Variant::BOOL } } }, // 52
	{ "char", "char", 1, 1, false, { { "ascii", Variant::INT } }, { { "", Variant::STRING } } }, // 53
	{ "str", "str", 1, 1, false, { { "value", Variant::NIL } }, { { "", Variant::STRING } } }, // 54
	{ "print", "print", 1, 0, true, { { "value", Variant::NIL } }, {  } }, // 55
	{ "printerr", "printerr", 1, 0, true, { { "value", Variant::NIL } }, {  } }, // 56
	{ "printraw", "printraw", 1, 0, true, { { "value", Variant::NIL } }, {  } }, // 57
	{ "var2str", "var2str", 1, 1, false, { { "var", Variant::NIL } }, { { "", Variant::STRING } } }, // 58
	{ "str2var", "str2var", 1, 1, false, { { "string", Variant::STRING } }, { { "", Variant::NIL } } }, // 59
	{ "var2bytes", "var2bytes", 2, 1, false, { { "var", Variant::NIL }, { "full_objects", Variant::BOOL } }, { { "", Variant::POOL_BYTE_ARRAY } } }, // 60
	{ "bytes2var", "bytes2var", 2, 1, false, { { "bytes", Variant::POOL_BYTE_ARRAY }, { "allow_objects", Variant::BOOL } }, { { "", Variant::NIL } } }, // 61
	{ "color_named", "color_named", 2, 1, false, { { "name", Variant::STRING }, { "alpha", Variant::REAL } }, { { "", Variant::COLOR } } }, // 62
	{ "smoothstep", "smoothstep", 3, 1, false, { { "from", Variant::REAL }, { "to", Variant::REAL }, { "weight", Variant::REAL } }, { { "", Variant::REAL } } }, // 63
};

// The unsigned casts let one comparison refuse both ends: -1 turns into 4294967295, which is not
// below FUNC_MAX.
bool func_in_catalogue(VisualScriptBuiltinFunc::BuiltinFunc p_func) {
	return uint32_t(p_func) < uint32_t(VisualScriptBuiltinFunc::FUNC_MAX);
}

// The shared row of each function; null where visual scripts have their own.
const BuiltinFunctionTable::Row *visual_script_shared_row(VisualScriptBuiltinFunc::BuiltinFunc p_func) {
	// Filled on the first call and kept, so the search by name happens once per function and not
	// on each execution.
	static const std::array<const BuiltinFunctionTable::Row *, VisualScriptBuiltinFunc::FUNC_MAX> rows = [] {
		std::array<const BuiltinFunctionTable::Row *, VisualScriptBuiltinFunc::FUNC_MAX> found;
		for (int i = 0; i < VisualScriptBuiltinFunc::FUNC_MAX; i++) {
			// The match is by the expression name, not by the path, so renaming a row here can cut
			// it off from its shared implementation.
			found[i] = BuiltinFunctionTable::find(func_table[i].name);
		}
		return found;
	}();
	// There is no range check here: p_func must have passed func_in_catalogue first, as exec_func
	// makes sure.
	return rows[p_func];
}

} // namespace

// An index outside the table gives an empty string, through the failing check macro; the other
// lookups below use a plain test instead.
String VisualScriptBuiltinFunc::get_func_name(BuiltinFunc p_func) {
	FAIL_INDEX_V(p_func, FUNC_MAX, String());
	return func_table[p_func].name;
}

// A function outside the table counts as having no arguments, so a loop over its ports does
// nothing.
int VisualScriptBuiltinFunc::get_func_argument_count(BuiltinFunc p_func) {
	return func_in_catalogue(p_func) ? func_table[p_func].argument_count : 0;
}

// Looks up the expression name, so "rand_range" is found but its path "random" is not. An unknown
// name gives FUNC_MAX, which the caller must test for before using the result as an index.
VisualScriptBuiltinFunc::BuiltinFunc VisualScriptBuiltinFunc::find_function(const String &p_string) {
	// The names are distinct, so a map answers as a scan in order would; the
	// expression tokenizer asks once for every name it reads. Made once.
	static const HashMap<String, int> by_name = [] {
		HashMap<String, int> map;
		for (int i = 0; i < FUNC_MAX; i++) {
			// If two rows had the same name, the later index would replace the earlier one, so the
			// names must stay distinct.
			map[String(func_table[i].name)] = i;
		}
		return map;
	}();
	// Asking for a pointer leaves the shared map unchanged when the name is missing, which
	// indexing with brackets would not.
	const int *found = by_name.getptr(p_string);
	return found ? BuiltinFunc(*found) : FUNC_MAX;
}

// The index is checked against the size of the array, not the function's own count. Port 3 of
// "sin" passes as 3 < 5 and reads a zero-filled entry, giving an unnamed port; only an index of 5
// or more, or a negative one, stops at the check.
PropertyInfo VisualScriptBuiltinFunc::get_func_input_port_info(BuiltinFunc p_func, int p_idx) {
	if (!func_in_catalogue(p_func) || uint32_t(p_idx) >= uint32_t(MAX_FUNC_INPUTS)) {
		return PropertyInfo();
	}
	const PortDesc &port = func_table[p_func].inputs[p_idx];
	// Entries that the row left out have a null name, which is replaced by an empty one.
	return PropertyInfo(port.type, port.name ? port.name : "");
}

// Works as for the inputs, with a limit of two: port 1 of "sin" gives an unnamed entry, and port 1
// of "rand_seed" gives "seed".
PropertyInfo VisualScriptBuiltinFunc::get_func_output_port_info(BuiltinFunc p_func, int p_idx) {
	if (!func_in_catalogue(p_func) || uint32_t(p_idx) >= uint32_t(MAX_FUNC_OUTPUTS)) {
		return PropertyInfo();
	}
	const PortDesc &port = func_table[p_func].outputs[p_idx];
	return PropertyInfo(port.type, port.name ? port.name : "");
}

// This is the declared number of ports, 2 for "rand_seed" and 0 for "print"; how many of them get
// a value is up to the node instance's step.
int VisualScriptBuiltinFunc::get_func_output_port_count(BuiltinFunc p_func) {
	return func_in_catalogue(p_func) ? func_table[p_func].output_count : 0;
}

// One flag stands for both the sequence input and the sequence output, so a function has both or
// neither.
bool VisualScriptBuiltinFunc::func_has_sequence_ports(BuiltinFunc p_func) {
	return func_in_catalogue(p_func) && func_table[p_func].sequenced;
}

// The text is a string literal that lives as long as the program, so the caller must not free it.
const char *VisualScriptBuiltinFunc::get_func_path(BuiltinFunc p_func) {
	return func_in_catalogue(p_func) ? func_table[p_func].path : "";
}

// Joins the names with commas for an enum property hint. The hint gives the first name the value
// 0, the next 1 and so on, so the order of the table has to be that of the enum.
String VisualScriptBuiltinFunc::get_func_hint_text() {
	String text;
	for (int i = 0; i < FUNC_MAX; i++) {
		if (i > 0) {
			text += ",";
		}
		text += func_table[i].name;
	}
	return text;
}

namespace {

// Below this (as a 32-bit float) a range or a distance counts as empty.
const float EMPTY_RANGE = float(CMP_EPSILON);

} // namespace

// Needs as many valid input pointers as the function has arguments. Most cases of the switch leave
// r_error alone on success, so the caller has to pass it in already cleared. When one of those
// cases refuses an input, *r_return is not written by that case's own code.
void VisualScriptBuiltinFunc::exec_func(BuiltinFunc p_func, const Variant **p_inputs, Variant *r_return, Variant::CallError &r_error, String &r_error_str) {
	// Only records the error; it doesn't leave exec_func, so a case with more work to do must
	// return after calling it.
	auto fail = [&](int p_argument, Variant::Type p_expected) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
		r_error.argument = p_argument;
		r_error.expected = p_expected;
	};
	// The number check on the first p_count inputs, in input order.
	auto numbers = [&](int p_count) {
		// Stops at the first input that is not a number, so the error names the lowest such index.
		for (int i = 0; i < p_count; i++) {
			if (!p_inputs[i]->is_num()) {
				fail(i, Variant::REAL);
				return false;
			}
		}
		return true;
	};
	// Neither d nor f checks the type, so the input must be known to be a number before they are
	// used. The second one narrows to 32 bits: 16777217 becomes 16777216.
	auto d = [&](int p_idx) { return (double)*p_inputs[p_idx]; };
	auto f = [&](int p_idx) { return (float)*p_inputs[p_idx]; };
	// True for the integer type alone; a real that holds a whole value, such as 2.0, doesn't
	// count.
	auto is_int = [&](int p_idx) { return p_inputs[p_idx]->get_type() == Variant::INT; };

	// Leaves the result and the error as they came in.
	if (!func_in_catalogue(p_func)) {
		return;
	}
	// A shared row takes precedence, so a case in the switch below runs only for a function whose
	// name has no such row. The row isn't given r_error_str, so it can report only through
	// r_error.
	if (const BuiltinFunctionTable::Row *row = visual_script_shared_row(p_func)) {
		if (BuiltinFunctionTable::check_numbers(*row, p_inputs, r_error)) {
			row->call(p_inputs, *r_return, r_error);
		}
		// Reached also when the number check failed, so a refused call is not tried again in the
		// switch.
		return;
	}
	switch (p_func) {
		case MATH_SIGN: {
			// The result keeps the type of the input: -7 gives the integer -1, and -7.0 gives the
			// real -1.0.
			if (is_int(0)) {
				// All 64 bits are needed: cut to 32 bits, 4294967296 would be 0 and lose its sign
				// of 1.
				const int64_t i = *p_inputs[0];
				*r_return = i < 0 ? -1 : (i > 0 ? 1 : 0);
			} else if (p_inputs[0]->get_type() == Variant::REAL) {
				// The sign is taken after narrowing to 32 bits, so a real too tiny for that, such
				// as 1e-50, counts as 0.
				const float r = f(0);
				*r_return = r > 0 ? 1.0 : (r == 0 ? 0.0 : -1.0); // NaN gives -1.
			} else {
				fail(0, Variant::REAL);
			}
		} break;
		case LOGIC_CLAMP: {
			// The result is an integer only if all three inputs are. With 5, 1 and 3 it is the
			// integer 3; with 5, 1 and 3.0 it is the real 3.0.
			if (is_int(0) && is_int(1) && is_int(2)) {
				// The minimum is tested first, so it wins for low values when the bounds are
				// crossed: value 4 with minimum 5 and maximum 3 gives 5, while value 6 gives 3.
				const int64_t v = *p_inputs[0], min = *p_inputs[1], max = *p_inputs[2];
				*r_return = v < min ? min : (v >= max ? max : v);
			} else if (numbers(3)) {
				// One real among the inputs moves the whole comparison to 32-bit floats, so large
				// integers are rounded too.
				const float v = f(0), min = f(1), max = f(2);
				*r_return = v < min ? min : (v >= max ? max : v);
			}
		} break;
		case TYPE_CONVERT: {
			// A real is accepted as the type number as well, and loses its fraction in the
			// conversion to int below.
			if (!p_inputs[1]->is_num()) {
				fail(1, Variant::REAL);
				return;
			}
			const int type = *p_inputs[1];
			// The unsigned comparison refuses negative numbers along with those past the last
			// type, so the cast to Variant::Type only sees values in range.
			if (uint32_t(type) >= uint32_t(Variant::VARIANT_MAX)) {
				r_error_str = RTR("Invalid type argument to convert(), use TYPE_* constants.");
				fail(0, Variant::INT);
				return;
			}
			*r_return = Variant::construct(Variant::Type(type), p_inputs, 1, r_error, true);
		} break;
		case VAR_TO_BYTES: {
			// The flag has to be a real boolean; the integer 1 is refused.
			if (p_inputs[1]->get_type() != Variant::BOOL) {
				fail(1, Variant::BOOL);
				return;
			}
			const bool full_objects = *p_inputs[1];
			int len = 0;
			// With a null buffer the encoder only measures, storing the size in len. This pass
			// also finds values that can't be encoded, before memory is taken for them.
			if (encode_variant(*p_inputs[0], nullptr, len, full_objects) != OK) {
				r_error_str = "Unexpected error encoding variable to bytes, likely unserializable type found (Object or RID).";
				fail(0, Variant::NIL);
				return;
			}
			PoolByteArray bytes;
			// Running out of memory is no fault of an input, so it is reported without naming an
			// argument.
			if (bytes.resize(len) != OK) {
				r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
				r_error_str = "There is no memory for the bytes.";
				return;
			}
			{
				// The inner block ends the write access before the array is handed over as the
				// result.
				PoolByteArray::Write w = bytes.write();
				// Must use the same full_objects as the measuring pass: the buffer holds exactly
				// the len bytes found with it, and another setting could need a different number.
				encode_variant(*p_inputs[0], w.ptr(), len, full_objects);
			}
			*r_return = bytes;
		} break;
		case BYTES_TO_VAR: {
			if (p_inputs[0]->get_type() != Variant::POOL_BYTE_ARRAY) {
				fail(0, Variant::POOL_BYTE_ARRAY);
				return;
			}
			// Checked after the bytes, so when both inputs have the wrong type the error names
			// argument 0.
			if (p_inputs[1]->get_type() != Variant::BOOL) {
				fail(1, Variant::BOOL);
				return;
			}
			const PoolByteArray bytes = *p_inputs[0];
			const bool allow_objects = *p_inputs[1];
			// Decoding goes into a local, so *r_return stays unwritten if the data turns out to be
			// malformed.
			Variant value;
			Error err;
			{
				// The read access keeps the pointer usable while decoding and ends with the block,
				// before the error is looked at.
				PoolByteArray::Read r = bytes.read();
				err = decode_variant(value, r.ptr(), bytes.size(), nullptr, allow_objects);
			}
			if (err != OK) {
				r_error_str = RTR("Not enough bytes for decoding bytes, or invalid format.");
				fail(0, Variant::POOL_BYTE_ARRAY);
				return;
			}
			*r_return = value;
		} break;
		case MATH_SMOOTHSTEP: {
			if (numbers(3)) {
				const double from = d(0), to = d(1);
				// Ends this close together would make the division below blow up, so the start
				// value itself is returned, and not a weight between 0 and 1.
				if (float(std::fabs(from - to)) < EMPTY_RANGE) {
					*r_return = from;
				} else {
					// Clamping holds weights outside the range at 0 or 1. From 0 to 10 with weight
					// 2.5, t is 0.25 and the result 0.0625 * 2.5 = 0.15625. A descending range
					// works too, as both differences change sign: from 10 to 0 with weight 5 gives
					// 0.5.
					const double t = CLAMP((d(2) - from) / (to - from), 0.0, 1.0);
					*r_return = t * t * (3.0 - 2.0 * t);
				}
			}
		} break;
		// A function with neither a shared row nor a case ends here, with no result written and no
		// error set.
		default: {
		}
	}
}

// The node.

void VisualScriptBuiltinFunc::set_func(BuiltinFunc p_which) {
	// An index outside the table is refused and the node keeps its current function.
	FAIL_INDEX(p_which, FUNC_MAX);
	func = p_which;
	// Has to come after the assignment, because the port counts and types that listeners ask for
	// are derived from func.
	ports_changed_notify();
}

bool VisualScriptBuiltinFunc::has_input_sequence_port() const {
	return func_has_sequence_ports(func);
}

// Follows the input, so a node is either part of the flow at both ends or evaluated only for its
// data.
int VisualScriptBuiltinFunc::get_output_sequence_port_count() const {
	return has_input_sequence_port() ? 1 : 0;
}

// Comes from the same table row that exec_func's inputs follow, so port n of the node is
// p_inputs[n] at run time.
int VisualScriptBuiltinFunc::get_input_value_port_count() const {
	return get_func_argument_count(func);
}

int VisualScriptBuiltinFunc::get_output_value_port_count() const {
	return get_func_output_port_count(func);
}

PropertyInfo VisualScriptBuiltinFunc::get_input_value_port_info(int p_idx) const {
	return get_func_input_port_info(func, p_idx);
}

PropertyInfo VisualScriptBuiltinFunc::get_output_value_port_info(int p_idx) const {
	return get_func_output_port_info(func, p_idx);
}

// Shows the name used in expressions, so the node listed under "random" is captioned "rand_range".
String VisualScriptBuiltinFunc::get_caption() const {
	return get_func_name(func);
}

namespace {

// Keeps the function chosen when the script instance was built.
class VisualScriptNodeInstanceBuiltinFunc : public VisualScriptNodeInstance {
public:
	VisualScriptBuiltinFunc *node = nullptr; // Not owned.
	VisualScriptInstance *instance = nullptr; // Not owned.
	// The initial value only fills the field until instance() copies in the node's function.
	VisualScriptBuiltinFunc::BuiltinFunc func = VisualScriptBuiltinFunc::MATH_SIN;

	// Only the first output is written: rand_seed's pair arrives whole in
	// "rnd", as an expression's rand_seed call returns it.
	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		VisualScriptBuiltinFunc::exec_func(func, p_inputs, p_outputs[0], r_error, r_error_str);
		// Selects the first sequence output, the only one a sequenced function has. It is returned
		// after a failed call too; the failure travels in r_error.
		return 0;
	}
	~VisualScriptNodeInstanceBuiltinFunc() override {}
};

// Factories are stored as plain function pointers that receive just a name, so each function needs
// its own instantiation with the enum value built in. The name itself is not used.
template <VisualScriptBuiltinFunc::BuiltinFunc FUNC>
Ref<VisualScriptNode> create_builtin_func_node(const String &p_name) {
	Ref<VisualScriptBuiltinFunc> node = memnew(VisualScriptBuiltinFunc(FUNC));
	return node;
}

// Expands the sequence into an array of factories. It must run from 0 to FUNC_MAX - 1 in order,
// since the loop pairs factories[i] with the path of function i and reads FUNC_MAX entries.
template <int... FUNCS>
void register_builtin_factories(std::integer_sequence<int, FUNCS...>) {
	typedef VisualScriptBuiltinFunc VSBF;
	// Used without a null check, so the language has to be created before registration.
	VisualScriptLanguage *language = VisualScriptLanguage::singleton;
	const VisualScriptLanguage::VisualScriptNodeRegisterFunc factories[] = { create_builtin_func_node<VSBF::BuiltinFunc(FUNCS)>... };
	for (int i = 0; i < VSBF::FUNC_MAX; i++) {
		// For example, index 33 is registered as "functions/built_in/random" and its factory makes
		// a node that runs "rand_range".
		language->add_register_func(String("functions/built_in/") + VSBF::get_func_path(VSBF::BuiltinFunc(i)), factories[i]);
	}
}

} // namespace

// Nothing here keeps the new object, so it belongs to the caller. It holds plain pointers to the
// node and the script instance, and both must outlive their use through it.
VisualScriptNodeInstance *VisualScriptBuiltinFunc::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceBuiltinFunc *instance = memnew(VisualScriptNodeInstanceBuiltinFunc);
	instance->node = this;
	instance->instance = p_instance;
	// Copied, not looked up at each step: a later set_func on the node doesn't reach instances
	// that already exist.
	instance->func = func;
	return instance;
}

void VisualScriptBuiltinFunc::_bind_methods() {
	ClassDB::bind_method("set_func", &VisualScriptBuiltinFunc::set_func);
	ClassDB::bind_method("get_func", &VisualScriptBuiltinFunc::get_func);
	// The property's value is the function's number, not its name, so reordering the enum and the
	// table would give stored numbers another meaning.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "function", PROPERTY_HINT_ENUM, get_func_hint_text()), "set_func", "get_func");

	// The constants are bound by hand, separately from the table, so a new function needs a line
	// here as well as a table row.
	BIND_ENUM_CONSTANT(MATH_SIN);
	BIND_ENUM_CONSTANT(MATH_COS);
	BIND_ENUM_CONSTANT(MATH_TAN);
	BIND_ENUM_CONSTANT(MATH_SINH);
	BIND_ENUM_CONSTANT(MATH_COSH);
	BIND_ENUM_CONSTANT(MATH_TANH);
	BIND_ENUM_CONSTANT(MATH_ASIN);
	BIND_ENUM_CONSTANT(MATH_ACOS);
	BIND_ENUM_CONSTANT(MATH_ATAN);
	BIND_ENUM_CONSTANT(MATH_ATAN2);
	BIND_ENUM_CONSTANT(MATH_SQRT);
	BIND_ENUM_CONSTANT(MATH_FMOD);
	BIND_ENUM_CONSTANT(MATH_FPOSMOD);
	BIND_ENUM_CONSTANT(MATH_FLOOR);
	BIND_ENUM_CONSTANT(MATH_CEIL);
	BIND_ENUM_CONSTANT(MATH_ROUND);
	BIND_ENUM_CONSTANT(MATH_ABS);
	BIND_ENUM_CONSTANT(MATH_SIGN);
	BIND_ENUM_CONSTANT(MATH_POW);
	BIND_ENUM_CONSTANT(MATH_LOG);
	BIND_ENUM_CONSTANT(MATH_EXP);
	BIND_ENUM_CONSTANT(MATH_ISNAN);
	BIND_ENUM_CONSTANT(MATH_ISINF);
	BIND_ENUM_CONSTANT(MATH_EASE);
	BIND_ENUM_CONSTANT(MATH_DECIMALS);
	BIND_ENUM_CONSTANT(MATH_STEPIFY);
	BIND_ENUM_CONSTANT(MATH_LERP);
	BIND_ENUM_CONSTANT(MATH_INVERSE_LERP);
	BIND_ENUM_CONSTANT(MATH_RANGE_LERP);
	BIND_ENUM_CONSTANT(MATH_DECTIME);
	BIND_ENUM_CONSTANT(MATH_RANDOMIZE);
	BIND_ENUM_CONSTANT(MATH_RAND);
	BIND_ENUM_CONSTANT(MATH_RANDF);
	BIND_ENUM_CONSTANT(MATH_RANDOM);
	BIND_ENUM_CONSTANT(MATH_SEED);
	BIND_ENUM_CONSTANT(MATH_RANDSEED);
	BIND_ENUM_CONSTANT(MATH_DEG2RAD);
	BIND_ENUM_CONSTANT(MATH_RAD2DEG);
	BIND_ENUM_CONSTANT(MATH_LINEAR2DB);
	BIND_ENUM_CONSTANT(MATH_DB2LINEAR);
	BIND_ENUM_CONSTANT(MATH_POLAR2CARTESIAN);
	BIND_ENUM_CONSTANT(MATH_CARTESIAN2POLAR);
	BIND_ENUM_CONSTANT(MATH_WRAP);
	BIND_ENUM_CONSTANT(MATH_WRAPF);
	BIND_ENUM_CONSTANT(LOGIC_MAX);
	BIND_ENUM_CONSTANT(LOGIC_MIN);
	BIND_ENUM_CONSTANT(LOGIC_CLAMP);
	BIND_ENUM_CONSTANT(LOGIC_NEAREST_PO2);
	BIND_ENUM_CONSTANT(OBJ_WEAKREF);
	BIND_ENUM_CONSTANT(FUNC_FUNCREF);
	BIND_ENUM_CONSTANT(TYPE_CONVERT);
	BIND_ENUM_CONSTANT(TYPE_OF);
	BIND_ENUM_CONSTANT(TYPE_EXISTS);
	BIND_ENUM_CONSTANT(TEXT_CHAR);
	BIND_ENUM_CONSTANT(TEXT_STR);
	BIND_ENUM_CONSTANT(TEXT_PRINT);
	BIND_ENUM_CONSTANT(TEXT_PRINTERR);
	BIND_ENUM_CONSTANT(TEXT_PRINTRAW);
	BIND_ENUM_CONSTANT(VAR_TO_STR);
	BIND_ENUM_CONSTANT(STR_TO_VAR);
	BIND_ENUM_CONSTANT(VAR_TO_BYTES);
	BIND_ENUM_CONSTANT(BYTES_TO_VAR);
	BIND_ENUM_CONSTANT(COLORN);
	BIND_ENUM_CONSTANT(MATH_SMOOTHSTEP);
	BIND_ENUM_CONSTANT(FUNC_MAX);
}

// The sequence is built from FUNC_MAX at compile time, so a function added to the enum gets its
// factory without a change here.
void register_visual_script_builtin_func_node() {
	register_builtin_factories(std::make_integer_sequence<int, VisualScriptBuiltinFunc::FUNC_MAX>());
}
