#include "core/math/builtin_function_table.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/color.h"
#include "core/func_ref.h"
#include "core/math/math_funcs.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "core/reference.h"
#include "core/variant_parser.h"

#include <cmath>

// Named inside: the build joins several files into one unit.
namespace {
namespace builtin_rows {

typedef BuiltinFunctionTable::Row Row;
typedef const Variant **Args;
typedef Variant::CallError CallError;

void fail(CallError &r_error, int p_argument, Variant::Type p_expected) {
	r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
	r_error.argument = p_argument;
	r_error.expected = p_expected;
}

double d(Args a, int p_index) {
	return double(*a[p_index]);
}

// Masks of the leading arguments that must be numbers.
const uint8_t N0 = 0;
const uint8_t N1 = 0x1;
const uint8_t N2 = 0x3;
const uint8_t N3 = 0x7;
const uint8_t N5 = 0x1f;

// Below this (as a 32-bit float) a range counts as empty.
const float EMPTY_RANGE = float(CMP_EPSILON);

const Row rows[] = {
	{ "sin", 1, N1, [](Args a, Variant &r, CallError &) { r = std::sin(d(a, 0)); } },
	{ "cos", 1, N1, [](Args a, Variant &r, CallError &) { r = std::cos(d(a, 0)); } },
	{ "tan", 1, N1, [](Args a, Variant &r, CallError &) { r = std::tan(d(a, 0)); } },
	{ "sinh", 1, N1, [](Args a, Variant &r, CallError &) { r = std::sinh(d(a, 0)); } },
	{ "cosh", 1, N1, [](Args a, Variant &r, CallError &) { r = std::cosh(d(a, 0)); } },
	{ "tanh", 1, N1, [](Args a, Variant &r, CallError &) { r = std::tanh(d(a, 0)); } },
	{ "asin", 1, N1, [](Args a, Variant &r, CallError &) { r = std::asin(d(a, 0)); } },
	{ "acos", 1, N1, [](Args a, Variant &r, CallError &) { r = std::acos(d(a, 0)); } },
	{ "atan", 1, N1, [](Args a, Variant &r, CallError &) { r = std::atan(d(a, 0)); } },
	{ "atan2", 2, N2, [](Args a, Variant &r, CallError &) { r = std::atan2(d(a, 0), d(a, 1)); } },
	{ "sqrt", 1, N1, [](Args a, Variant &r, CallError &) { r = std::sqrt(d(a, 0)); } },
	{ "fmod", 2, N2, [](Args a, Variant &r, CallError &) { r = std::fmod(d(a, 0), d(a, 1)); } },
	{ "fposmod", 2, N2, [](Args a, Variant &r, CallError &) { r = Math::fposmod(d(a, 0), d(a, 1)); } },
	{ "floor", 1, N1, [](Args a, Variant &r, CallError &) { r = std::floor(d(a, 0)); } },
	{ "ceil", 1, N1, [](Args a, Variant &r, CallError &) { r = std::ceil(d(a, 0)); } },
	// Halves away from zero.
	{ "round", 1, N1, [](Args a, Variant &r, CallError &) { r = Math::round(d(a, 0)); } },
	{ "abs", 1, N0, [](Args a, Variant &r, CallError &r_error) {
		 if (a[0]->get_type() == Variant::INT) {
			 // The absolute value of the most negative int does not exist;
			 // it stays as it is rather than overflowing.
			 const int64_t i = *a[0];
			 r = i < 0 && i != INT64_MIN ? -i : i;
		 } else if (a[0]->get_type() == Variant::REAL) {
			 r = std::fabs(float(*a[0]));
		 } else {
			 fail(r_error, 0, Variant::REAL);
		 }
	 } },
	{ "pow", 2, N2, [](Args a, Variant &r, CallError &) { r = std::pow(d(a, 0), d(a, 1)); } },
	{ "log", 1, N1, [](Args a, Variant &r, CallError &) { r = std::log(d(a, 0)); } },
	{ "exp", 1, N1, [](Args a, Variant &r, CallError &) { r = std::exp(d(a, 0)); } },
	{ "is_nan", 1, N1, [](Args a, Variant &r, CallError &) { r = Math::is_nan(d(a, 0)); } },
	{ "is_inf", 1, N1, [](Args a, Variant &r, CallError &) { r = Math::is_inf(d(a, 0)); } },
	{ "ease", 2, N2, [](Args a, Variant &r, CallError &) { r = Math::ease(d(a, 0), d(a, 1)); } },
	{ "decimals", 1, N1, [](Args a, Variant &r, CallError &) { r = int64_t(Math::step_decimals(d(a, 0))); } },
	{ "stepify", 2, N2, [](Args a, Variant &r, CallError &) { r = Math::stepify(d(a, 0), d(a, 1)); } },
	{ "lerp", 3, N3, [](Args a, Variant &r, CallError &) {
		 const double from = d(a, 0), to = d(a, 1), weight = d(a, 2);
		 r = from + (to - from) * weight;
	 } },
	{ "inverse_lerp", 3, N3, [](Args a, Variant &r, CallError &) {
		 const double from = d(a, 0), to = d(a, 1);
		 r = (d(a, 2) - from) / (to - from);
	 } },
	{ "range_lerp", 5, N5, [](Args a, Variant &r, CallError &) {
		 const double istart = d(a, 1), istop = d(a, 2), ostart = d(a, 3), ostop = d(a, 4);
		 r = ostart + (ostop - ostart) * ((d(a, 0) - istart) / (istop - istart));
	 } },
	{ "dectime", 3, N3, [](Args a, Variant &r, CallError &) { r = Math::dectime(d(a, 0), d(a, 1), d(a, 2)); } },
	{ "randomize", 0, N0, [](Args, Variant &, CallError &) { Math::randomize(); } },
	{ "randi", 0, N0, [](Args, Variant &r, CallError &) { r = int64_t(Math::rand()); } },
	{ "randf", 0, N0, [](Args, Variant &r, CallError &) { r = Math::randf(); } },
	{ "rand_range", 2, N2, [](Args a, Variant &r, CallError &) { r = Math::random(d(a, 0), d(a, 1)); } },
	{ "seed", 1, N1, [](Args a, Variant &, CallError &) { Math::seed(uint64_t(*a[0])); } },
	{ "rand_seed", 1, N1, [](Args a, Variant &r, CallError &) {
		 uint64_t seed = *a[0];
		 const int32_t drawn = int32_t(Math::rand_from_seed(&seed));
		 Array pair;
		 pair.push_back(drawn);
		 pair.push_back(int64_t(seed));
		 r = pair;
	 } },
	{ "deg2rad", 1, N1, [](Args a, Variant &r, CallError &) { r = d(a, 0) * 0.017453292519943295; } },
	{ "rad2deg", 1, N1, [](Args a, Variant &r, CallError &) { r = d(a, 0) * 57.29577951308232; } },
	{ "linear2db", 1, N1, [](Args a, Variant &r, CallError &) { r = std::log(d(a, 0)) * 8.685889638065037; } },
	{ "db2linear", 1, N1, [](Args a, Variant &r, CallError &) { r = std::exp(d(a, 0) * 0.11512925464970228); } },
	{ "polar2cartesian", 2, N2, [](Args a, Variant &r, CallError &) {
		 const double radius = d(a, 0), th = d(a, 1);
		 r = Vector2(radius * std::cos(th), radius * std::sin(th));
	 } },
	{ "cartesian2polar", 2, N2, [](Args a, Variant &r, CallError &) {
		 const double x = d(a, 0), y = d(a, 1);
		 r = Vector2(std::sqrt(x * x + y * y), std::atan2(y, x));
	 } },
	{ "wrapi", 3, N3, [](Args a, Variant &r, CallError &) { r = Math::wrapi(int64_t(*a[0]), int64_t(*a[1]), int64_t(*a[2])); } },
	{ "wrapf", 3, N3, [](Args a, Variant &r, CallError &) {
		 const double value = d(a, 0), min = d(a, 1), range = d(a, 2) - min;
		 r = std::fabs(float(range)) < EMPTY_RANGE ? min : value - range * std::floor((value - min) / range);
	 } },
	// Two ints compare as ints, anything else as 32-bit floats.
	{ "max", 2, N2, [](Args a, Variant &r, CallError &) {
		 if (a[0]->get_type() == Variant::INT && a[1]->get_type() == Variant::INT) {
			 const int64_t x = *a[0], y = *a[1];
			 r = MAX(x, y);
		 } else {
			 const float x = *a[0], y = *a[1];
			 r = MAX(x, y);
		 }
	 } },
	{ "min", 2, N2, [](Args a, Variant &r, CallError &) {
		 if (a[0]->get_type() == Variant::INT && a[1]->get_type() == Variant::INT) {
			 const int64_t x = *a[0], y = *a[1];
			 r = MIN(x, y);
		 } else {
			 const float x = *a[0], y = *a[1];
			 r = MIN(x, y);
		 }
	 } },
	// 32-bit arithmetic: 0 and values above 2^31 give 0.
	{ "nearest_po2", 1, N1, [](Args a, Variant &r, CallError &) { r = int64_t(next_power_of_2(uint32_t(int64_t(*a[0])))); } },
	// A null object ends the call with no result and no failure.
	{ "weakref", 1, N0, [](Args a, Variant &r, CallError &r_error) {
		 if (a[0]->get_type() != Variant::OBJECT) {
			 fail(r_error, 0, Variant::OBJECT);
			 return;
		 }
		 Ref<WeakRef> weak;
		 if (a[0]->is_ref()) {
			 REF ref = *a[0];
			 if (ref.is_null()) {
				 return;
			 }
			 weak = Ref<WeakRef>(memnew(WeakRef));
			 weak->set_ref(ref);
		 } else {
			 Object *obj = *a[0];
			 if (!obj) {
				 return;
			 }
			 weak = Ref<WeakRef>(memnew(WeakRef));
			 weak->set_obj(obj);
		 }
		 r = weak;
	 } },
	{ "funcref", 2, N0, [](Args a, Variant &r, CallError &r_error) {
		 if (a[0]->get_type() != Variant::OBJECT) {
			 fail(r_error, 0, Variant::OBJECT);
			 return;
		 }
		 const Variant::Type name_type = a[1]->get_type();
		 if (name_type != Variant::STRING && name_type != Variant::NODE_PATH) {
			 fail(r_error, 1, Variant::STRING);
			 return;
		 }
		 Ref<FuncRef> ref = memnew(FuncRef);
		 ref->set_instance(a[0]->operator Object *());
		 ref->set_function(a[1]->operator StringName());
		 r = ref;
	 } },
	{ "typeof", 1, N0, [](Args a, Variant &r, CallError &) { r = int64_t(a[0]->get_type()); } },
	{ "type_exists", 1, N0, [](Args a, Variant &r, CallError &) { r = ClassDB::class_exists(a[0]->operator StringName()); } },
	{ "char", 1, N0, [](Args a, Variant &r, CallError &) {
		 const CharType text[2] = { CharType(*a[0]), 0 };
		 r = String(text);
	 } },
	{ "str", 1, N0, [](Args a, Variant &r, CallError &) { r = String(*a[0]); } },
	{ "print", 1, N0, [](Args a, Variant &, CallError &) { print_line(String(*a[0])); } },
	{ "printerr", 1, N0, [](Args a, Variant &, CallError &) { print_error(String(*a[0])); } },
	{ "printraw", 1, N0, [](Args a, Variant &, CallError &) { OS::get_singleton()->print("%s", String(*a[0]).utf8().get_data()); } },
	{ "var2str", 1, N0, [](Args a, Variant &r, CallError &) {
		 String text;
		 VariantWriter::write_to_string(*a[0], text);
		 r = text;
	 } },
	{ "str2var", 1, N0, [](Args a, Variant &r, CallError &r_error) {
		 if (a[0]->get_type() != Variant::STRING) {
			 fail(r_error, 0, Variant::STRING);
			 return;
		 }
		 VariantParser::StreamString stream;
		 stream.text = *a[0];
		 String parse_error;
		 // The parser counts line breaks onto this; lines count from 1.
		 int line = 1;
		 if (VariantParser::parse(&stream, r, parse_error, line) != OK) {
			 fail(r_error, 0, Variant::STRING);
			 r = "Parse error at line " + itos(line) + ": " + parse_error;
		 }
	 } },
	// The colour's text, not the colour.
	{ "color_named", 2, 0x2, [](Args a, Variant &r, CallError &) {
		 Color color = Color::named(*a[0]);
		 color.a = float(*a[1]);
		 r = String(color);
	 } },
};

const int ROW_COUNT = int(sizeof(rows) / sizeof(rows[0]));

} // namespace builtin_rows
} // namespace

const BuiltinFunctionTable::Row *BuiltinFunctionTable::find(const char *p_name) {
	for (int i = 0; i < builtin_rows::ROW_COUNT; i++) {
		if (strcmp(builtin_rows::rows[i].name, p_name) == 0) {
			return &builtin_rows::rows[i];
		}
	}
	return nullptr;
}

int BuiltinFunctionTable::get_row_count() {
	return builtin_rows::ROW_COUNT;
}

const BuiltinFunctionTable::Row &BuiltinFunctionTable::get_row(int p_index) {
	FAIL_INDEX_V(p_index, builtin_rows::ROW_COUNT, builtin_rows::rows[0]);
	return builtin_rows::rows[p_index];
}

bool BuiltinFunctionTable::check_numbers(const Row &p_row, const Variant **p_args, Variant::CallError &r_error) {
	for (int i = 0; i < p_row.argument_count; i++) {
		if ((p_row.number_arguments & (1 << i)) && !p_args[i]->is_num()) {
			builtin_rows::fail(r_error, i, Variant::REAL);
			return false;
		}
	}
	return true;
}
