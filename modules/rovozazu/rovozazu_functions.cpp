/*
 * Runs the script language's built-in functions, chosen by number. The entry, call, first checks
 * the argument count against a table, then uses the row shared with the other languages if there
 * is one, and otherwise asks the family functions in turn until one answers true. Results and
 * error texts both travel through r_ret, so r_error must be looked at before r_ret is taken for a
 * result. The tables of names, argument ranges and shared rows are indexed by the Function value
 * and must keep its order.
 */
#include "modules/rovozazu/rovozazu_functions.h"

#include "core/class_db.h"
#include "core/color.h"
#include "core/func_ref.h"
#include "core/io/json.h"
#include "core/io/marshalls.h"
#include "core/io/resource_loader.h"
#include "core/math/builtin_function_table.h"
#include "core/math/math_funcs.h"
#include "core/object_db.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "core/reference.h"
#include "core/variant_parser.h"
#include "modules/rovozazu/rovozazu.h"
#include "modules/rovozazu/rovozazu_language.h"

#include <array>
#include <cmath>

// Besides being the names that get_func_name returns, these are the keys _shared_row looks up, so
// changing a text can change which code runs. A missing entry would not fail the build but leave a
// null pointer at the end.
static const char *_names[ROVozazuFunctions::FUNC_MAX] = {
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
	"printt",
	"prints",
	"printerr",
	"printraw",
	"print_debug",
	"push_error",
	"push_warning",
	"var2str",
	"str2var",
	"var2bytes",
	"bytes2var",
	"range",
	"load",
	"inst2dict",
	"dict2inst",
	"validate_json",
	"parse_json",
	"to_json",
	"hash",
	"Color8",
	"ColorN",
	"print_stack",
	"get_stack",
	"instance_from_id",
	"len",
	"is_instance_valid",
};

// Argument count range of each built-in; -1 as maximum: no upper bound (the
// built-in reads what it needs and ignores the rest, or takes any number).
struct ArgRange {
	int8_t min;
	int8_t max;
};

// Since call checks these before anything else, the families read their required arguments without
// a test of their own and compare p_arg_count just for optional ones. Lowering a minimum here
// would let them read past the arguments. Example: max takes { 2, -1 }, so max(1, 2, 9) is
// accepted, reads the first two and gives 2.
static const ArgRange _arg_ranges[ROVozazuFunctions::FUNC_MAX] = {
	{ 1, -1 }, { 1, -1 }, { 1, -1 }, { 1, -1 }, { 1, -1 }, { 1, -1 }, { 1, -1 }, { 1, -1 }, { 1, -1 }, // sin .. atan
	{ 2, -1 }, // atan2
	{ 1, -1 }, // sqrt
	{ 2, -1 }, { 2, -1 }, // fmod, fposmod
	{ 1, -1 }, { 1, -1 }, { 1, -1 }, { 1, -1 }, { 1, -1 }, // floor, ceil, round, abs, sign
	{ 2, -1 }, // pow
	{ 1, -1 }, { 1, -1 }, { 1, -1 }, { 1, -1 }, // log, exp, is_nan, is_inf
	{ 2, -1 }, // ease
	{ 1, -1 }, // decimals
	{ 2, -1 }, // stepify
	{ 3, -1 }, { 3, -1 }, // lerp, inverse_lerp
	{ 5, -1 }, // range_lerp
	{ 3, -1 }, { 3, -1 }, // smoothstep, dectime
	{ 0, -1 }, { 0, -1 }, { 0, -1 }, // randomize, randi, randf
	{ 2, -1 }, // rand_range
	{ 1, -1 }, { 1, -1 }, // seed, rand_seed
	{ 1, -1 }, { 1, -1 }, { 1, -1 }, { 1, -1 }, // deg2rad .. db2linear
	{ 2, -1 }, { 2, -1 }, // polar2cartesian, cartesian2polar
	{ 3, -1 }, { 3, -1 }, // wrapi, wrapf
	{ 2, -1 }, { 2, -1 }, // max, min
	{ 3, -1 }, // clamp
	{ 1, -1 }, // nearest_po2
	{ 1, -1 }, // weakref
	{ 2, -1 }, // funcref
	{ 2, -1 }, // convert
	{ 1, -1 }, { 1, -1 }, { 1, -1 }, // typeof, type_exists, char
	{ 1, -1 }, // str
	{ 0, -1 }, { 0, -1 }, { 0, -1 }, { 0, -1 }, { 0, -1 }, { 0, -1 }, // print .. print_debug
	{ 1, -1 }, { 1, -1 }, // push_error, push_warning
	{ 1, -1 }, { 1, -1 }, // var2str, str2var
	{ 1, 2 }, { 1, 2 }, // var2bytes, bytes2var
	{ 1, 3 }, // range
	{ 1, -1 }, { 1, -1 }, { 1, -1 }, // load, inst2dict, dict2inst
	{ 1, -1 }, { 1, -1 }, { 1, -1 }, { 1, -1 }, // validate_json, parse_json, to_json, hash
	{ 3, 4 }, { 1, 2 }, // Color8, ColorN
	{ 0, -1 }, { 0, -1 }, // print_stack, get_stack
	{ 1, -1 }, { 1, -1 }, { 1, -1 }, // instance_from_id, len, is_instance_valid
};

// The functions whose behaviour here differs from the row of the same name
// that the other languages share: they take any number of arguments, convert
// through another precision, or always assign a result.
static const ROVozazuFunctions::Function _own_versions[] = {
	ROVozazuFunctions::BUILTIN_ABS,
	ROVozazuFunctions::BUILTIN_LERP,
	ROVozazuFunctions::BUILTIN_RANDOMIZE,
	ROVozazuFunctions::BUILTIN_RANDF,
	ROVozazuFunctions::BUILTIN_SEED,
	ROVozazuFunctions::BUILTIN_RAND_SEED,
	ROVozazuFunctions::BUILTIN_MAX,
	ROVozazuFunctions::BUILTIN_MIN,
	ROVozazuFunctions::BUILTIN_NEAREST_PO2,
	ROVozazuFunctions::BUILTIN_WEAKREF,
	ROVozazuFunctions::BUILTIN_FUNCREF,
	ROVozazuFunctions::BUILTIN_CHAR,
	ROVozazuFunctions::BUILTIN_STR,
	ROVozazuFunctions::BUILTIN_PRINT,
	ROVozazuFunctions::BUILTIN_PRINTERR,
	ROVozazuFunctions::BUILTIN_PRINTRAW,
	ROVozazuFunctions::BUILTIN_STR2VAR,
};

// The shared row of each built-in; null where this language has its own. The
// shared functions convert their arguments, as this language's do: no kind
// check before the call.
static const BuiltinFunctionTable::Row *_shared_row(ROVozazuFunctions::Function p_func) {
	// Filled once, at the first call, and only read afterwards, so the search by name is not
	// repeated for each call of a built-in.
	static const std::array<const BuiltinFunctionTable::Row *, ROVozazuFunctions::FUNC_MAX> rows = [] {
		std::array<const BuiltinFunctionTable::Row *, ROVozazuFunctions::FUNC_MAX> found;
		for (int i = 0; i < ROVozazuFunctions::FUNC_MAX; i++) {
			found[i] = BuiltinFunctionTable::find(_names[i]);
		}
		// Must come after the lookup: call prefers a shared row to the families, so a row left
		// here would hide this language's own version.
		for (ROVozazuFunctions::Function own : _own_versions) {
			found[own] = nullptr;
		}
		return found;
	}();
	return rows[p_func];
}

const char *ROVozazuFunctions::get_func_name(Function p_func) {
	FAIL_INDEX_V(p_func, FUNC_MAX, "");
	return _names[p_func];
}

// True for functions whose result depends on their arguments alone. The test uses ranges of
// Function values, so a function added inside a range counts as deterministic at once. The random
// functions fall between the first two ranges, weakref and funcref between the second and the
// third.
bool ROVozazuFunctions::is_deterministic(Function p_func) {
	return (p_func >= BUILTIN_SIN && p_func <= BUILTIN_DECTIME) || (p_func >= BUILTIN_DEG2RAD && p_func <= BUILTIN_NEAREST_PO2) || (p_func >= BUILTIN_CONVERT && p_func <= BUILTIN_STR) || p_func == BUILTIN_COLOR8 || p_func == BUILTIN_LEN;
}

MethodInfo ROVozazuFunctions::get_info(Function p_func) {
	return MethodInfo();
}

static String _join(const Variant **p_args, int p_arg_count, const String &p_sep) {
	if (p_arg_count == 1) {
		// One value (str(x), the common call): its text, without appending
		// it to an empty string first.
		return String(*p_args[0]);
	}
	// With no arguments the result is the empty text, so print() prints an empty line. The
	// separator goes between values, not after the last: prints(1, "a") gives "1 a".
	String s;
	for (int i = 0; i < p_arg_count; i++) {
		if (i > 0) {
			s += p_sep;
		}
		s += String(*p_args[i]);
	}
	return s;
}

// Fills in the error and clears r_ret, so a caller with a text of its own must set it after this
// call. The callers in the families do not return its false: from a family, false means that the
// function is not one of its own, and call would go on to the next.
static bool _fail_arg(Variant::CallError &r_error, Variant &r_ret, int p_arg, Variant::Type p_expected) {
	r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
	r_error.argument = p_arg;
	r_error.expected = p_expected;
	r_ret = Variant();
	return false;
}

// One Variant per element, 24 bytes each: the limit keeps a range under
// about 6 GB, and a script that asks for more is told so rather than left to
// the allocator.
static const int64_t RANGE_MAX_ELEMENTS = int64_t(1) << 28;

// On failure r_ok is false, r_ret holds the reason as text and the returned array must not be
// used. An empty range is no failure: r_ok stays true and r_ret is left alone.
static Array _range(const Variant **p_args, int p_arg_count, Variant &r_ret, Variant::CallError &r_error, bool &r_ok) {
	Array arr;
	r_ok = true;
	int64_t from = 0;
	int64_t to = 0;
	int64_t step = 1;
	// Bounds are exact 64-bit integers.
	if (p_arg_count == 1) {
		to = int64_t(*p_args[0]);
	} else {
		from = int64_t(*p_args[0]);
		to = int64_t(*p_args[1]);
		if (p_arg_count == 3) {
			step = int64_t(*p_args[2]);
		}
	}
	// Refused before the division below, which needs a stride above 0.
	if (step == 0) {
		r_ret = RTR("Step argument is zero!");
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		r_ok = false;
		return arr;
	}
	// A step that leads away from the end gives an empty array, as equal bounds do: range(5, 0) is
	// empty. Past this point the distance is at least 1, so distance - 1 cannot wrap.
	if ((step > 0 && from >= to) || (step < 0 && from <= to)) {
		return arr;
	}
	// The distance and the stride in unsigned 64 bits: both bounds may sit at
	// the ends of the integer range, where the signed difference overflows.
	const uint64_t distance = step > 0 ? uint64_t(to) - uint64_t(from) : uint64_t(from) - uint64_t(to);
	// Negating in unsigned arithmetic gives the right size even for the smallest 64-bit integer,
	// whose positive value does not fit in int64_t.
	const uint64_t stride = step > 0 ? uint64_t(step) : uint64_t(0) - uint64_t(step);
	// Division rounded up, as the end itself is left out. range(0, 10, 3): (10 - 1) / 3 + 1 = 4
	// elements, 0, 3, 6, 9. range(5, 0, -2): (5 - 1) / 2 + 1 = 3 elements, 5, 3, 1.
	const uint64_t count = (distance - 1) / stride + 1;
	// Tested before memory is asked for; it also ensures that count fits the int used for the size
	// and the index below.
	if (count > uint64_t(RANGE_MAX_ELEMENTS)) {
		r_ret = "The range has " + String::num_uint64(count) + " elements, more than the limit of " + itos(RANGE_MAX_ELEMENTS) + ".";
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		r_ok = false;
		return Array();
	}
	if (arr.resize(int(count)) != OK) {
		r_ret = "Out of memory for a range of " + String::num_uint64(count) + " elements.";
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		r_ok = false;
		return Array();
	}
	// Every element lies between the bounds, so the wrapped sum is exact.
	for (uint64_t k = 0; k < count; k++) {
		// A negative step works through the wrap: from 5 with step -2, k = 2 adds 2 * (2^64 - 2),
		// which wraps to 5 - 4 = 1.
		arr[int(k)] = int64_t(uint64_t(from) + k * uint64_t(step));
	}
	return arr;
}

// The language's own built-ins, one family a function. Their reports name
// call(), the entry a script reaches them by.
#undef FUNCTION_STR
#define FUNCTION_STR "call"

// var2bytes' encoding, p_len bytes long, into r_ret (left as it was where
// the bytes cannot be had).
static void _encode_bytes(const Variant &p_value, int p_len, bool p_full_objects, Variant &r_ret) {
	// Named as call() named it: the report's text is the check's.
	int len = p_len;
	PoolVector<uint8_t> barr;
	FAIL_IF(barr.resize(len) != OK);
	{
		// Write access ends with this block, before the vector is handed to r_ret.
		PoolVector<uint8_t>::Write w = barr.write();
		// p_len must have been measured for the same value with the same p_full_objects, as the
		// buffer is exactly that long.
		encode_variant(p_value, w.ptr(), len, p_full_objects);
	}
	r_ret = barr;
}

// Numbers: signs, blends, bounds.
bool ROVozazuFunctions::_call_math(Function p_func, const Variant **p_args, int p_arg_count, Variant &r_ret, Variant::CallError &r_error) {
	const Variant **a = p_args;
	switch (p_func) {
		case BUILTIN_ABS:
			if (a[0]->get_type() == Variant::INT) {
				int64_t i = *a[0];
				// The smallest 64-bit integer is returned unchanged, because its positive value
				// does not fit. Integers stay integers: abs(-5) is 5, abs(-2.5) is 2.5.
				r_ret = i < 0 && i != INT64_MIN ? -i : i;
			} else if (a[0]->get_type() == Variant::REAL) {
				r_ret = std::fabs(double(*a[0]));
			} else {
				// Integers are accepted too, but the error has room for one expected type.
				_fail_arg(r_error, r_ret, 0, Variant::REAL);
			}
			break;
		case BUILTIN_SIGN:
			if (a[0]->get_type() == Variant::INT) {
				int64_t i = *a[0];
				r_ret = int64_t(i < 0 ? -1 : (i > 0 ? 1 : 0));
			} else if (a[0]->get_type() == Variant::REAL) {
				// Narrowed to float first, so a value too small for a float, such as 1e-50, counts
				// as 0.0 here. NaN fails both comparisons and gives 0.0 as well.
				float f = float(double(*a[0]));
				r_ret = f < 0 ? -1.0 : (f > 0 ? 1.0 : 0.0);
			} else {
				_fail_arg(r_error, r_ret, 0, Variant::REAL);
			}
			break;
		case BUILTIN_LERP: {
			double t = double(*a[2]);
			// Vectors and colours are blended with the float weight, plain numbers with the
			// double. The weight is not clamped, so values outside 0 to 1 go beyond the ends.
			float tf = float(t);
			Variant::Type type = a[0]->get_type();
			if (type == a[1]->get_type() && type == Variant::VECTOR2) {
				Vector2 f = *a[0], to = *a[1];
				r_ret = Vector2(f.x + (to.x - f.x) * tf, f.y + (to.y - f.y) * tf);
			} else if (type == a[1]->get_type() && type == Variant::VECTOR3) {
				Vector3 f = *a[0], to = *a[1];
				r_ret = Vector3(f.x + (to.x - f.x) * tf, f.y + (to.y - f.y) * tf, f.z + (to.z - f.z) * tf);
			} else if (type == a[1]->get_type() && type == Variant::COLOR) {
				Color f = *a[0], to = *a[1];
				r_ret = Color(f.r + (to.r - f.r) * tf, f.g + (to.g - f.g) * tf, f.b + (to.b - f.b) * tf, f.a + (to.a - f.a) * tf);
			} else {
				// Also taken when the two types differ; both are then converted to double. The
				// result is a real even for integers: lerp(2, 4, 0.5) gives 3.0, and a weight of 2
				// gives 6.0.
				double f = *a[0], to = *a[1];
				r_ret = f + (to - f) * t;
			}
		} break;
		case BUILTIN_SMOOTHSTEP: {
			double from = *a[0], to = *a[1], x = *a[2];
			// Ends that nearly coincide would make the division below blow up, so the start is
			// returned instead.
			if (std::fabs(float(from - to)) < 0.00001f) {
				r_ret = from;
				break;
			}
			double s = (x - from) / (to - from);
			// Clamping keeps the curve flat outside the ends. Example: from 0, to 10, x 2.5 gives
			// s = 0.25 and a result of 0.0625 * 2.5 = 0.15625.
			s = s < 0 ? 0 : (s > 1 ? 1 : s);
			r_ret = s * s * (3.0 - 2.0 * s);
		} break;
		case BUILTIN_MAX:
		case BUILTIN_MIN:
			// Two integers are compared exactly and give an integer. Any other pair goes through
			// float and gives a real: max(3, 2.5) is 3.0, and 16777217 next to a real is rounded
			// to 16777216.0.
			if (a[0]->get_type() == Variant::INT && a[1]->get_type() == Variant::INT) {
				int64_t x = *a[0], y = *a[1];
				r_ret = p_func == BUILTIN_MAX ? (x > y ? x : y) : (x < y ? x : y);
			} else {
				float x = float(double(*a[0])), y = float(double(*a[1]));
				r_ret = double(p_func == BUILTIN_MAX ? (x > y ? x : y) : (x < y ? x : y));
			}
			break;
		case BUILTIN_CLAMP:
			if (a[0]->get_type() == Variant::INT && a[1]->get_type() == Variant::INT && a[2]->get_type() == Variant::INT) {
				int64_t v = *a[0], mn = *a[1], mx = *a[2];
				// The lower bound is tested first, so it wins when the bounds are swapped:
				// clamp(5, 8, 2) gives 8.
				r_ret = v < mn ? mn : (v > mx ? mx : v);
			} else {
				float v = float(double(*a[0])), mn = float(double(*a[1])), mx = float(double(*a[2]));
				r_ret = double(v < mn ? mn : (v > mx ? mx : v));
			}
			break;
		case BUILTIN_NEAREST_PO2: {
			uint32_t x = uint32_t(int64_t(*a[0]));
			// Taking 1 off first keeps an exact power of two as it is. The shifts then fill every
			// bit below the highest set one: 8 becomes 7, stays 7 and ends as 8; 9 becomes 8,
			// fills to 15 and ends as 16.
			x--;
			x |= x >> 1;
			x |= x >> 2;
			x |= x >> 4;
			x |= x >> 8;
			x |= x >> 16;
			x++;
			int64_t r = int64_t(x);
			int64_t in = *a[0];
			// The work above is in 32 bits, so inputs above 2^31, whose next power does not fit,
			// give 0, as do zero and negative inputs.
			r_ret = (in <= 0 || in > (int64_t(1) << 31)) ? int64_t(0) : r;
		} break;
		default:
			return false;
	}
	// True says that the function belongs to this family, not that it succeeded; a failure is told
	// through r_error. This holds for the other families too.
	return true;
}

// The random generator and its seeds.
bool ROVozazuFunctions::_call_random(Function p_func, const Variant **p_args, int p_arg_count, Variant &r_ret, Variant::CallError &r_error) {
	const Variant **a = p_args;
	switch (p_func) {
		case BUILTIN_RANDOMIZE:
			Math::randomize();
			r_ret = Variant();
			break;
		case BUILTIN_RANDF:
			// Narrowed to float before it goes out as a double, so the result has float precision.
			r_ret = double(float(Math::rand() * 2.3283064365386963e-10));
			break;
		case BUILTIN_SEED:
			Math::seed(uint64_t(int64_t(*a[0])));
			r_ret = Variant();
			break;
		case BUILTIN_RAND_SEED: {
			uint64_t seed = uint64_t(int64_t(*a[0]));
			// The seed is passed by pointer, so it must be pushed to the array after this call:
			// the second element is whatever the call left in it. The number itself is cut to a
			// signed 32-bit integer and can be negative.
			int32_t ret = int32_t(Math::rand_from_seed(&seed));
			Array reta;
			reta.push_back(int64_t(ret));
			reta.push_back(int64_t(seed));
			r_ret = reta;
		} break;
		default:
			return false;
	}
	return true;
}

// References to objects and functions, and objects by id.
bool ROVozazuFunctions::_call_references(Function p_func, const Variant **p_args, int p_arg_count, Variant &r_ret, Variant::CallError &r_error) {
	const Variant **a = p_args;
	switch (p_func) {
		case BUILTIN_WEAKREF: {
			if (a[0]->get_type() != Variant::OBJECT) {
				_fail_arg(r_error, r_ret, 0, Variant::OBJECT);
				break;
			}
			// Reference-counted objects and plain ones are set on the WeakRef through different
			// methods. A null of either sort gives nil without an error.
			if (a[0]->is_ref()) {
				REF r = *a[0];
				if (r.is_valid()) {
					Ref<WeakRef> wref = memnew(WeakRef);
					wref->set_ref(r);
					r_ret = wref;
				} else {
					r_ret = Variant();
				}
			} else {
				Object *obj = *a[0];
				if (obj) {
					Ref<WeakRef> wref = memnew(WeakRef);
					wref->set_obj(obj);
					r_ret = wref;
				} else {
					r_ret = Variant();
				}
			}
		} break;
		case BUILTIN_FUNCREF: {
			if (a[0]->get_type() != Variant::OBJECT) {
				_fail_arg(r_error, r_ret, 0, Variant::OBJECT);
				break;
			}
			// A node path is accepted as the function's name as well, though the error names
			// String alone.
			if (a[1]->get_type() != Variant::STRING && a[1]->get_type() != Variant::NODE_PATH) {
				_fail_arg(r_error, r_ret, 1, Variant::STRING);
				break;
			}
			Ref<FuncRef> fr = memnew(FuncRef);
			fr->set_instance(*a[0]);
			fr->set_function(*a[1]);
			r_ret = fr;
		} break;
		case BUILTIN_INSTANCE_FROM_ID: {
			// A real is accepted too; its fraction is dropped by the conversion to an integer.
			if (a[0]->get_type() != Variant::INT && a[0]->get_type() != Variant::REAL) {
				_fail_arg(r_error, r_ret, 0, Variant::INT);
				break;
			}
			uint32_t id = uint32_t(uint64_t(int64_t(*a[0])));
			r_ret = ObjectDB::get_instance(ObjectID(id));
		} break;
		case BUILTIN_IS_INSTANCE_VALID:
			// Asking about something that is no object is a fair question here: the answer is
			// false, not an argument error.
			if (a[0]->get_type() != Variant::OBJECT) {
				r_ret = false;
			} else {
				r_ret = ObjectDB::instance_validate(*a[0]);
			}
			break;
		default:
			return false;
	}
	return true;
}

// Values to and from other types, texts, bytes and JSON, and their sizes.
bool ROVozazuFunctions::_call_conversions(Function p_func, const Variant **p_args, int p_arg_count, Variant &r_ret, Variant::CallError &r_error) {
	const Variant **a = p_args;
	switch (p_func) {
		case BUILTIN_CONVERT: {
			int type = *a[1];
			// Checked before the cast below, so a number outside the enum is never used as a type.
			if (type < 0 || type >= Variant::VARIANT_MAX) {
				r_ret = RTR("Invalid type argument to convert(), use TYPE_* constants.");
				r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
				r_error.argument = 1;
				r_error.expected = Variant::INT;
				break;
			}
			// construct gets this call's r_error directly, so an error it sets reaches the script
			// as an error of convert.
			r_ret = Variant::construct(Variant::Type(type), a, 1, r_error);
		} break;
		case BUILTIN_CHAR: {
			// The second element ends the text, as String reads up to a zero. char(65) gives "A";
			// char(0) gives an empty text.
			CharType result[2] = { CharType(int64_t(*a[0])), 0 };
			r_ret = String(result);
		} break;
		case BUILTIN_STR:
			r_ret = _join(a, p_arg_count, "");
			break;
		case BUILTIN_STR2VAR: {
			if (a[0]->get_type() != Variant::STRING) {
				_fail_arg(r_error, r_ret, 0, Variant::STRING);
				break;
			}
			// Starts as the text itself, so a parse that stores no value hands the text back. The
			// parser's error, message and line are not passed on.
			r_ret = *a[0];
			VariantParser::StreamString ss;
			ss.text = *a[0];
			String errs;
			int line = 0;
			VariantParser::parse(&ss, r_ret, errs, line);
		} break;
		case BUILTIN_VAR2BYTES: {
			bool full_objects = false;
			if (p_arg_count == 2) {
				// The flag must be a real boolean; a 1 is refused instead of being converted.
				if (a[1]->get_type() != Variant::BOOL) {
					_fail_arg(r_error, r_ret, 1, Variant::BOOL);
					break;
				}
				full_objects = *a[1];
			}
			int len = 0;
			// With no buffer this pass just measures the length into len, and finds out whether
			// the value can be encoded at all. _encode_bytes then does the writing.
			Error err = encode_variant(*a[0], nullptr, len, full_objects);
			if (err) {
				// Must come before the text is set, as it clears r_ret.
				_fail_arg(r_error, r_ret, 0, Variant::NIL);
				r_ret = "Unexpected error encoding variable to bytes, likely unserializable type found (Object or RID).";
				break;
			}
			_encode_bytes(*a[0], len, full_objects, r_ret);
		} break;
		case BUILTIN_BYTES2VAR: {
			bool allow_objects = false;
			if (p_arg_count == 2) {
				if (a[1]->get_type() != Variant::BOOL) {
					_fail_arg(r_error, r_ret, 1, Variant::BOOL);
					break;
				}
				allow_objects = *a[1];
			}
			if (a[0]->get_type() != Variant::POOL_BYTE_ARRAY) {
				_fail_arg(r_error, r_ret, 0, Variant::POOL_BYTE_ARRAY);
				break;
			}
			PoolVector<uint8_t> varr = *a[0];
			Variant ret;
			{
				PoolVector<uint8_t>::Read r = varr.read();
				// Decoded into a local variable, so a value half read when the bytes run out does
				// not reach r_ret, which then gets the message instead.
				Error err = decode_variant(ret, r.ptr(), varr.size(), nullptr, allow_objects);
				if (err != OK) {
					_fail_arg(r_error, r_ret, 0, Variant::POOL_BYTE_ARRAY);
					r_ret = RTR("Not enough bytes for decoding bytes, or invalid format.");
					break;
				}
			}
			r_ret = ret;
		} break;
		case BUILTIN_VALIDATE_JSON:
		case BUILTIN_PARSE_JSON: {
			if (a[0]->get_type() != Variant::STRING) {
				_fail_arg(r_error, r_ret, 0, Variant::STRING);
				break;
			}
			String errs;
			int errl = 0;
			Variant value;
			Error err = JSON::parse(*a[0], value, errs, errl);
			// Both functions parse the text and differ in what they return. validate_json gives an
			// empty text for valid JSON and otherwise the line and message, joined as in
			// "3:message". parse_json gives nil on failure, which is also the value of the valid
			// text "null", so a script that must tell these apart needs validate_json.
			if (p_func == BUILTIN_VALIDATE_JSON) {
				r_ret = err == OK ? String() : itos(errl) + ":" + errs;
			} else {
				r_ret = err == OK ? value : Variant();
			}
		} break;
		case BUILTIN_TO_JSON:
			r_ret = JSON::print(*a[0], "", true);
			break;
		case BUILTIN_HASH:
			r_ret = int64_t(a[0]->hash());
			break;
		case BUILTIN_COLOR8: {
			const float scale = 0.003921569f;
			// 255 comes out as about 1.0. The channels are not clamped here, and alpha stays 1.0
			// unless a fourth argument is given.
			Color color(float(double(*a[0])) * scale, float(double(*a[1])) * scale, float(double(*a[2])) * scale, 1.0f);
			if (p_arg_count == 4) {
				color.a = float(double(*a[3])) * scale;
			}
			r_ret = color;
		} break;
		case BUILTIN_COLORN: {
			if (a[0]->get_type() != Variant::STRING) {
				_fail_arg(r_error, r_ret, 0, Variant::STRING);
				break;
			}
			Color color = Color::named(*a[0]);
			if (p_arg_count == 2) {
				// Taken as given, with no scaling: 0.5 is half here, while Color8 expects its
				// alpha on the same scale as its other channels.
				color.a = float(double(*a[1]));
			}
			r_ret = color;
		} break;
		case BUILTIN_LEN:
			switch (a[0]->get_type()) {
				case Variant::STRING:
					r_ret = int64_t(String(*a[0]).length());
					break;
				case Variant::DICTIONARY:
					r_ret = int64_t(Dictionary(*a[0]).size());
					break;
				case Variant::ARRAY:
					r_ret = int64_t(Array(*a[0]).size());
					break;
				case Variant::POOL_BYTE_ARRAY:
				case Variant::POOL_INT_ARRAY:
				case Variant::POOL_REAL_ARRAY:
				case Variant::POOL_STRING_ARRAY:
				case Variant::POOL_VECTOR2_ARRAY:
				case Variant::POOL_VECTOR3_ARRAY:
				case Variant::POOL_COLOR_ARRAY: {
					Variant array = *a[0];
					// One path serves all the pool arrays by asking for size by name. It goes
					// through a local Variant because the argument is const.
					r_ret = int64_t(array.call("size"));
				} break;
				default:
					// Records the argument error first; the clearer text then replaces the nil
					// that this leaves in r_ret.
					_fail_arg(r_error, r_ret, 0, Variant::OBJECT);
					r_ret = RTR("Object can't provide a length.");
			}
			break;
		default:
			return false;
	}
	return true;
}

// Printing, errors and warnings pushed, and the call stack.
bool ROVozazuFunctions::_call_output(Function p_func, const Variant **p_args, int p_arg_count, Variant &r_ret, Variant::CallError &r_error) {
	const Variant **a = p_args;
	switch (p_func) {
		case BUILTIN_PRINT:
			print_line(_join(a, p_arg_count, ""));
			r_ret = Variant();
			break;
		case BUILTIN_PRINTT:
			print_line(_join(a, p_arg_count, "\t"));
			r_ret = Variant();
			break;
		case BUILTIN_PRINTS:
			print_line(_join(a, p_arg_count, " "));
			r_ret = Variant();
			break;
		case BUILTIN_PRINTERR:
			print_error(_join(a, p_arg_count, ""));
			r_ret = Variant();
			break;
		case BUILTIN_PRINTRAW:
			// The text is passed as an argument to "%s", so percent signs in it are printed and
			// not read as a format. No line break is added here.
			OS::get_singleton()->print("%s", _join(a, p_arg_count, "").utf8().get_data());
			r_ret = Variant();
			break;
		case BUILTIN_PRINT_DEBUG: {
			String s = _join(a, p_arg_count, "");
			ROVozazuLanguage *language = ROVozazuLanguage::get_singleton();
			// Without a language or a recorded call level there is no place to name, and the text
			// is printed without the extra line.
			if (language && language->debug_get_stack_level_count() > 0) {
				s += "\n   At: " + language->debug_get_stack_level_source(0) + ":" + itos(language->debug_get_stack_level_line(0)) + ":" + language->debug_get_stack_level_function(0) + "()";
			}
			print_line(s);
			r_ret = Variant();
		} break;
		case BUILTIN_PUSH_ERROR:
		case BUILTIN_PUSH_WARNING:
			// Unlike the print functions, these do not turn other types into text: push_error(5)
			// is an argument error.
			if (a[0]->get_type() != Variant::STRING) {
				_fail_arg(r_error, r_ret, 0, Variant::STRING);
				break;
			}
			_err_print_error("call", "modules/rovozazu/rovozazu_functions", p_func == BUILTIN_PUSH_ERROR ? 737 : 751, String(*a[0]).utf8().get_data(), p_func == BUILTIN_PUSH_ERROR ? ERR_HANDLER_ERROR : ERR_HANDLER_WARNING);
			r_ret = Variant();
			break;
		case BUILTIN_PRINT_STACK:
			if (ROVozazuLanguage *language = ROVozazuLanguage::get_singleton()) {
				int count = language->debug_get_stack_level_count();
				for (int i = 0; i < count; i++) {
					print_line("Frame " + itos(i) + " - " + language->debug_get_stack_level_source(i) + ":" + itos(language->debug_get_stack_level_line(i)) + " in function '" + language->debug_get_stack_level_function(i) + "'");
				}
			}
			break;
		case BUILTIN_GET_STACK: {
			Array ret;
			ROVozazuLanguage *language = ROVozazuLanguage::get_singleton();
			// With no language the count is 0, so the script gets an empty array and can loop over
			// the result without testing for nil.
			int count = language ? language->debug_get_stack_level_count() : 0;
			for (int i = 0; i < count; i++) {
				Dictionary d;
				d["source"] = language->debug_get_stack_level_source(i);
				d["function"] = language->debug_get_stack_level_function(i);
				d["line"] = int64_t(language->debug_get_stack_level_line(i));
				ret.push_back(d);
			}
			r_ret = ret;
		} break;
		default:
			return false;
	}
	return true;
}

// Ranges of integers, and resources loaded.
bool ROVozazuFunctions::_call_ranges_and_loads(Function p_func, const Variant **p_args, int p_arg_count, Variant &r_ret, Variant::CallError &r_error) {
	const Variant **a = p_args;
	switch (p_func) {
		case BUILTIN_RANGE: {
			bool ok = true;
			Array arr = _range(a, p_arg_count, r_ret, r_error, ok);
			// On failure _range has already put its message into r_ret, and the empty array must
			// not overwrite it.
			if (ok) {
				r_ret = arr;
			}
		} break;
		case BUILTIN_LOAD:
			if (a[0]->get_type() != Variant::STRING) {
				_fail_arg(r_error, r_ret, 0, Variant::STRING);
				break;
			}
			r_ret = ResourceLoader::load(*a[0]);
			break;
		default:
			return false;
	}
	return true;
}

// Script instances to dictionaries and back.
bool ROVozazuFunctions::_call_instances(Function p_func, const Variant **p_args, int p_arg_count, Variant &r_ret, Variant::CallError &r_error) {
	const Variant **a = p_args;
	switch (p_func) {
		case BUILTIN_INST2DICT: {
			// Nil gives nil without an error, as does a null object below; other types that are no
			// objects are refused.
			if (a[0]->get_type() == Variant::NIL) {
				r_ret = Variant();
				break;
			}
			if (a[0]->get_type() != Variant::OBJECT) {
				_fail_arg(r_error, r_ret, 0, Variant::OBJECT);
				break;
			}
			Object *obj = *a[0];
			if (!obj) {
				r_ret = Variant();
				break;
			}
			// This check is what makes the static_cast below valid: an instance of another script
			// language has a different class.
			if (!obj->get_script_instance() || obj->get_script_instance()->get_language() != ROVozazuLanguage::get_singleton()) {
				_fail_arg(r_error, r_ret, 0, Variant::DICTIONARY);
				r_ret = RTR("Not a script with an instance");
				break;
			}
			ROVozazuInstance *ins = static_cast<ROVozazuInstance *>(obj->get_script_instance());
			Ref<ROVozazu> base = ins->get_script();
			if (base.is_null()) {
				_fail_arg(r_error, r_ret, 0, Variant::DICTIONARY);
				r_ret = RTR("Not based on a script");
				break;
			}
			ROVozazu *p = base.ptr();
			Vector<StringName> sname;
			// Climbs from the instance's class to the script of the whole file, collecting names
			// from the inside out. For a class B inside A the list is B, A, and invert turns it
			// into A, B, the order in which dict2inst walks down. Afterwards p is the outermost
			// script, whose path is stored.
			while (p->get_owner_script()) {
				sname.push_back(p->get_script_class_name());
				p = p->get_owner_script();
			}
			sname.invert();
			// dict2inst loads the script again from this path, so a script without a file of its
			// own, built in memory for instance, cannot be described by a dictionary.
			if (!p->get_path().is_resource_file()) {
				_fail_arg(r_error, r_ret, 0, Variant::DICTIONARY);
				r_ret = RTR("Not based on a resource file");
				break;
			}
			// For the file's outermost class the list is empty, and dict2inst then takes no step
			// down.
			NodePath cp(sname, Vector<StringName>(), false);
			Dictionary d;
			d["@subpath"] = cp;
			d["@path"] = p->get_path();
			// Goes from the instance's own class up through its bases, so inherited members are
			// stored too.
			for (ROVozazu *s = base.ptr(); s; s = s->get_base().ptr()) {
				Set<StringName> members;
				s->get_members(&members);
				for (Set<StringName>::Element *E = members.front(); E; E = E->next()) {
					Variant value;
					// A name already stored by a more derived class is kept. Names the instance
					// gives no value for are left out.
					if (ins->get(E->get(), value) && !d.has(String(E->get()))) {
						d[String(E->get())] = value;
					}
				}
			}
			r_ret = d;
		} break;
		case BUILTIN_DICT2INST: {
			if (a[0]->get_type() != Variant::DICTIONARY) {
				_fail_arg(r_error, r_ret, 0, Variant::DICTIONARY);
				break;
			}
			Dictionary d = *a[0];
			if (!d.has("@path")) {
				_fail_arg(r_error, r_ret, 0, Variant::OBJECT);
				r_ret = RTR("Invalid instance dictionary format (missing @path)");
				break;
			}
			Ref<Script> scr = ResourceLoader::load(d["@path"]);
			if (scr.is_null()) {
				_fail_arg(r_error, r_ret, 0, Variant::OBJECT);
				r_ret = RTR("Invalid instance dictionary format (can't load script at @path)");
				break;
			}
			// Comes out null when the loaded script belongs to another language, hence the second
			// test.
			Ref<ROVozazu> instance_script = scr;
			if (instance_script.is_null()) {
				_fail_arg(r_error, r_ret, 0, Variant::OBJECT);
				r_ret = RTR("Invalid instance dictionary format (invalid script at @path)");
				break;
			}
			NodePath sub;
			if (d.has("@subpath")) {
				sub = d["@subpath"];
			}
			bool subclasses_ok = true;
			// Walks down one inner class per name: for A, B it looks for A in the file's script,
			// then for B in A. Without "@subpath" the path has no names and the file's script
			// itself is used.
			for (int i = 0; i < sub.get_name_count(); i++) {
				const Map<StringName, Ref<ROVozazu>>::Element *E = instance_script->get_subclasses().find(sub.get_name(i));
				if (!E) {
					subclasses_ok = false;
					break;
				}
				instance_script = E->get();
			}
			// The break in the loop leaves just the loop, so the flag carries the failure out to
			// where the case can be left.
			if (!subclasses_ok) {
				_fail_arg(r_error, r_ret, 0, Variant::OBJECT);
				r_ret = RTR("Invalid instance dictionary (invalid subclasses)");
				break;
			}
			// Creates the object without arguments and with this call's r_error, so an error that
			// creation stores there is what the script sees.
			r_ret = instance_script->_new(nullptr, 0, r_error);
			Object *obj = r_ret;
			if (!obj || !obj->get_script_instance()) {
				r_ret = Variant();
				break;
			}
			ScriptInstance *ins = obj->get_script_instance();
			List<PropertyInfo> props;
			instance_script->get_script_property_list(&props);
			for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
				// Set after creation, so the stored values replace those the new object started
				// with. A property missing from the dictionary keeps its starting value, and a key
				// that names no property is ignored.
				if (d.has(E->get().name)) {
					ins->set(E->get().name, d[E->get().name]);
				}
			}
		} break;
		default:
			return false;
	}
	return true;
}

#undef FUNCTION_STR
#define FUNCTION_STR __func__

// Each path that fails does so through r_error, with no exception. The checks stand in a needed
// order: the function number before the range table is indexed, the argument count before any
// argument is read.
void ROVozazuFunctions::call(Function p_func, const Variant **p_args, int p_arg_count, Variant &r_ret, Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_OK;
	if (p_func < 0 || p_func >= FUNC_MAX) {
		FAIL_NOW();
	}
	const ArgRange &range = _arg_ranges[p_func];
	if (p_arg_count < range.min) {
		r_error.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
		// Holds the required count, not a position: lerp with 2 arguments reports 3. The upper
		// limit is reported the same way below.
		r_error.argument = range.min;
		r_ret = Variant();
		return;
	}
	if (range.max >= 0 && p_arg_count > range.max) {
		r_error.error = Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS;
		r_error.argument = range.max;
		r_ret = Variant();
		return;
	}
	const Variant **a = p_args;
	if (const BuiltinFunctionTable::Row *row = _shared_row(p_func)) {
		// A shared row is not told how many arguments there are, so it depends on the minimum
		// checked above.
		row->call(a, r_ret, r_error);
		return;
	}
	typedef bool (*Family)(Function p_func, const Variant **p_args, int p_arg_count, Variant &r_ret, Variant::CallError &r_error);
	// Each function has its case in one family alone, so the order affects how many are asked, not
	// the result. A new built-in needs either a shared row or a case in one of these; if none
	// answers true, r_ret is left as it came in and r_error says OK.
	static const Family families[] = { _call_math, _call_random, _call_references, _call_conversions, _call_output, _call_ranges_and_loads, _call_instances };
	for (Family family : families) {
		if (family(p_func, a, p_arg_count, r_ret, r_error)) {
			return;
		}
	}
}
