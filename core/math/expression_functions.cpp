// The expression language's 64 built-in functions.
#include "core/math/expression.h"

#include "core/math/builtin_function_table.h"

#include "core/io/marshalls.h"
#include "core/math/math_funcs.h"

#include <array>

// Maps the built-in functions between name, enum value and argument count, and runs them. Both
// tables are indexed by BuiltinFunc, so an entry added to or moved in the enum needs the same
// change in each. exec_func first looks for a row that BuiltinFunctionTable holds under the
// function's name, and only a function without one reaches the switch with this language's own
// versions. Failures come back in r_error, in some cases with a text in r_error_str.
const char *Expression::func_name[Expression::FUNC_MAX] = {
	"sin",
	"cos",
	"tan",
	"sinh",
	"cosh",
	"tanh",
	"asin",
	"acos",
	"atan",
	"atan2",
	"sqrt",
	"fmod",
	"fposmod",
	"floor",
	"ceil",
	"round",
	"abs",
	"sign",
	"pow",
	"log",
	"exp",
	"is_nan",
	"is_inf",
	"ease",
	"decimals",
	"stepify",
	"lerp",
	"inverse_lerp",
	"range_lerp",
	"smoothstep",
	"dectime",
	"randomize",
	"randi",
	"randf",
	"rand_range",
	"seed",
	"rand_seed",
	"deg2rad",
	"rad2deg",
	"linear2db",
	"db2linear",
	"polar2cartesian",
	"cartesian2polar",
	"wrapi",
	"wrapf",
	"max",
	"min",
	"clamp",
	"nearest_po2",
	"weakref",
	"funcref",
	"convert",
	"typeof",
	"type_exists",
	"char",
	"str",
	"print",
	"printerr",
	"printraw",
	"var2str",
	"str2var",
	"var2bytes",
	"bytes2var",
	"color_named",
};

namespace {

// Ten counts to a line: MATH_RANGE_LERP has the value 28, so its 5 is the ninth on the third line.
// A list that is too short still compiles and leaves zeros at its end.
const int func_argument_count[Expression::FUNC_MAX] = {
	1, 1, 1, 1, 1, 1, 1, 1, 1, 2, // sin .. atan2
	1, 2, 2, 1, 1, 1, 1, 1, 2, 1, // sqrt .. log
	1, 1, 1, 2, 1, 2, 3, 3, 5, 3, // exp .. smoothstep
	3, 0, 0, 0, 2, 1, 1, 1, 1, 1, // dectime .. linear2db
	1, 2, 2, 3, 3, 2, 2, 3, 1, 1, // db2linear .. weakref
	2, 2, 1, 1, 1, 1, 1, 1, 1, 1, // funcref .. var2str
	1, 2, 2, 2, // str2var .. color_named
};

// The shared row of each function; null where this language has its own.
const BuiltinFunctionTable::Row *expression_shared_row(Expression::BuiltinFunc p_func) {
	// Filled on the first call and kept, so the lookup by name runs once per function and later
	// calls only index the array.
	static const std::array<const BuiltinFunctionTable::Row *, Expression::FUNC_MAX> rows = [] {
		std::array<const BuiltinFunctionTable::Row *, Expression::FUNC_MAX> found;
		for (int i = 0; i < Expression::FUNC_MAX; i++) {
			found[i] = BuiltinFunctionTable::find(Expression::get_func_name(Expression::BuiltinFunc(i)).utf8().get_data());
		}
		return found;
	}();
	return p_func >= 0 && p_func < Expression::FUNC_MAX ? rows[p_func] : nullptr;
}

} // namespace

// No match gives FUNC_MAX, not a negative number. The tokenizer takes a result of 0 or more from
// its dialect's find_function as a match, so this value can't be passed on to it unchanged.
Expression::BuiltinFunc Expression::find_function(const String &p_string) {
	for (int i = 0; i < FUNC_MAX; i++) {
		if (p_string == func_name[i]) {
			return BuiltinFunc(i);
		}
	}
	return FUNC_MAX;
}

String Expression::get_func_name(BuiltinFunc p_func) {
	FAIL_INDEX_V(p_func, FUNC_MAX, String());
	return func_name[p_func];
}

int Expression::get_func_argument_count(BuiltinFunc p_func) {
	if (p_func < 0 || p_func >= FUNC_MAX) {
		return 0;
	}
	return func_argument_count[p_func];
}

// Returns from the enclosing function on a mismatch, leaving r_return as it was.
#define VALIDATE_ARG_NUM(m_arg)                                          \
	if (!p_inputs[m_arg]->is_num()) {                                    \
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT; \
		r_error.argument = m_arg;                                        \
		r_error.expected = Variant::REAL;                                \
		return;                                                          \
	}

// No argument count is passed or checked: p_inputs must hold at least
// get_func_argument_count(p_func) valid pointers.
void Expression::exec_func(BuiltinFunc p_func, const Variant **p_inputs, Variant *r_return, Variant::CallError &r_error, String &r_error_str) {
	r_error.error = Variant::CallError::CALL_OK;
	// Only fills in r_error; unlike VALIDATE_ARG_NUM it doesn't leave the function, so the caller
	// must return or break.
	auto fail = [&](int p_argument, Variant::Type p_expected) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
		r_error.argument = p_argument;
		r_error.expected = p_expected;
	};

	// A function with a shared row never gets to the switch, so a case added there for it would
	// have no effect.
	if (const BuiltinFunctionTable::Row *row = expression_shared_row(p_func)) {
		if (BuiltinFunctionTable::check_numbers(*row, p_inputs, r_error)) {
			row->call(p_inputs, *r_return, r_error);
		}
		return;
	}
	switch (p_func) {
		// The result keeps the type of the argument: -3 gives the int -1, -0.5 gives -1.0. A NaN
		// fails both comparisons and gives 0.0.
		case MATH_SIGN: {
			if (p_inputs[0]->get_type() == Variant::INT) {
				int64_t i = *p_inputs[0];
				*r_return = i < 0 ? -1 : (i > 0 ? +1 : 0);
			} else if (p_inputs[0]->get_type() == Variant::REAL) {
				// In double precision: a tiny value keeps its sign.
				double r = *p_inputs[0];
				*r_return = r < 0.0 ? -1.0 : (r > 0.0 ? +1.0 : 0.0);
			} else {
				fail(0, Variant::REAL);
			}
		} break;
		case MATH_SMOOTHSTEP: {
			VALIDATE_ARG_NUM(0);
			VALIDATE_ARG_NUM(1);
			VALIDATE_ARG_NUM(2);
			double from = *p_inputs[0], to = *p_inputs[1], weight = *p_inputs[2];
			// Edges that nearly coincide would make the division below blow up.
			if (Math::abs(float(from) - float(to)) < float(CMP_EPSILON)) {
				*r_return = from;
			} else {
				// With edges 0 and 10, a weight of 2.5 gives s = 0.25 and the result 0.15625.
				double s = CLAMP((weight - from) / (to - from), 0.0, 1.0);
				*r_return = s * s * (3.0 - 2.0 * s);
			}
		} break;
		case LOGIC_CLAMP: {
			// Three ints stay in 64-bit integers; one real among them turns the whole call into
			// real_t. The lower bound is tested first, so it wins when the bounds are swapped: 3
			// with bounds 5 and 1 gives 5.
			if (p_inputs[0]->get_type() == Variant::INT && p_inputs[1]->get_type() == Variant::INT && p_inputs[2]->get_type() == Variant::INT) {
				int64_t a = *p_inputs[0];
				int64_t b = *p_inputs[1];
				int64_t c = *p_inputs[2];
				*r_return = a < b ? b : (!(a < c) ? c : a);
			} else {
				VALIDATE_ARG_NUM(0);
				VALIDATE_ARG_NUM(1);
				VALIDATE_ARG_NUM(2);
				real_t a = *p_inputs[0];
				real_t b = *p_inputs[1];
				real_t c = *p_inputs[2];
				// "Not below max" rather than "above max": a NaN value gives max.
				*r_return = a < b ? b : (!(a < c) ? c : a);
			}
		} break;
		case TYPE_CONVERT: {
			VALIDATE_ARG_NUM(1);
			int type = *p_inputs[1];
			// Must come before the cast, as construct takes the number as a Variant::Type.
			if (type < 0 || type >= Variant::VARIANT_MAX) {
				r_error_str = RTR("Invalid type argument to convert(), use TYPE_* constants.");
				fail(0, Variant::INT);
				return;
			}
			*r_return = Variant::construct(Variant::Type(type), p_inputs, 1, r_error);
		} break;
		case VAR_TO_BYTES: {
			PoolByteArray barr;
			bool full_objects = *p_inputs[1];
			int len;
			// With a null buffer this pass only measures, setting len. The pass that writes must
			// get the same value and full_objects, or the size may not fit.
			Error err = encode_variant(*p_inputs[0], nullptr, len, full_objects);
			if (err) {
				fail(0, Variant::NIL);
				r_error_str = "Unexpected error encoding variable to bytes, likely unserializable type found (Object or RID).";
				return;
			}
			if (barr.resize(len) != OK) {
				r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
				r_error_str = "There is no memory for the bytes.";
				return;
			}
			{
				PoolByteArray::Write w = barr.write();
				encode_variant(*p_inputs[0], w.ptr(), len, full_objects);
			}
			*r_return = barr;
		} break;
		case BYTES_TO_VAR: {
			if (p_inputs[0]->get_type() != Variant::POOL_BYTE_ARRAY) {
				fail(0, Variant::POOL_BYTE_ARRAY);
				return;
			}
			PoolByteArray varr = *p_inputs[0];
			bool allow_objects = *p_inputs[1];
			// Decoded into a local, so a failure leaves r_return untouched.
			Variant ret;
			{
				PoolByteArray::Read r = varr.read();
				Error err = decode_variant(ret, r.ptr(), varr.size(), nullptr, allow_objects);
				if (err != OK) {
					r_error_str = RTR("Not enough bytes for decoding bytes, or invalid format.");
					fail(0, Variant::POOL_BYTE_ARRAY);
					return;
				}
			}
			*r_return = ret;
		} break;
		default: {
		}
	}
}
