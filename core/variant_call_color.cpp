/*
 * Makes the methods of Color callable by name on a Variant. Each thunk reads the colour through
 * _color, converts its arguments with variant_as and assigns the result to r_ret, and
 * register_color_methods passes the table of these thunks to register_rows. As with the
 * collections, p_args must already hold the defaults when a thunk runs.
 */
#include "core/variant_call.h"

#include "core/color.h"
#include "core/variant_internal.h"

// The methods of Color. All read the colour and return a new value; none
// changes it. The packed 32-bit forms are stored as non-negative ints, the
// 64-bit forms as the same 64 bits (so they may read as negative).

namespace {

// Returns a const reference although the thunks receive p_self as non-const, so a thunk can't
// change the colour by accident. The reference is into p_self, and the thunks use it only within
// one expression.
_FORCE_INLINE_ const Color &_color(const Variant &p_self) {
	return VariantInternal::get<Color>(p_self);
}

// The letters name the bytes from the top down. Opaque red is 0xFFFF0000 here, which is stored as
// 4294901760 and not as a negative number.
void _call_Color_to_argb32(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _color(p_self).to_argb32();
}

void _call_Color_to_abgr32(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _color(p_self).to_abgr32();
}

// This is the byte order that Variant::construct reads when it makes a Color from a number, so a
// colour goes back that way from this form and not, in general, from the other two.
void _call_Color_to_rgba32(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _color(p_self).to_rgba32();
}

// Sixteen bits for each channel. Opaque white sets all 64 bits and so reads as -1.
void _call_Color_to_argb64(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _color(p_self).to_argb64();
}

void _call_Color_to_abgr64(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _color(p_self).to_abgr64();
}

void _call_Color_to_rgba64(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _color(p_self).to_rgba64();
}

void _call_Color_gray(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _color(p_self).gray();
}

void _call_Color_inverted(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _color(p_self).inverted();
}

void _call_Color_contrasted(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _color(p_self).contrasted();
}

// The thunk does not limit t. At 0 the result is the called colour and at 1 it is b; a channel
// going from 0.2 to 0.6 is about 0.4 at 0.5.
void _call_Color_linear_interpolate(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _color(p_self).linear_interpolate(variant_as<Color>(*p_args[0]), variant_as<float>(*p_args[1]));
}

// The argument lies on top of the called colour, so swapping the two changes the result. An opaque
// argument hides the called colour completely.
void _call_Color_blend(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _color(p_self).blend(variant_as<Color>(*p_args[0]));
}

void _call_Color_lightened(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _color(p_self).lightened(variant_as<float>(*p_args[0]));
}

void _call_Color_darkened(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _color(p_self).darkened(variant_as<float>(*p_args[0]));
}

// Gives eight hex digits by default, or six when with_alpha is false.
void _call_Color_to_html(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _color(p_self).to_html(variant_as<bool>(*p_args[0]));
}

// Built from the arguments alone: the called colour is not read.
void _call_Color_from_hsv(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// Only alpha may be left out, and the row then supplies 1.0. A hue of 0 with s and v at 1
	// gives opaque red.
	r_ret = _color(p_self).from_hsv(variant_as<float>(*p_args[0]), variant_as<float>(*p_args[1]), variant_as<float>(*p_args[2]), variant_as<float>(*p_args[3]));
}

} // namespace

// In registration order. Every row is const and returns a value.
static const _VariantCall::MethodRow color_rows[] = {
	// name, thunk, result, returns a value, const, arguments, defaults of the last arguments
	{ "to_argb32", _call_Color_to_argb32, Variant::INT, true, true, {}, {} },
	{ "to_abgr32", _call_Color_to_abgr32, Variant::INT, true, true, {}, {} },
	{ "to_rgba32", _call_Color_to_rgba32, Variant::INT, true, true, {}, {} },
	{ "to_argb64", _call_Color_to_argb64, Variant::INT, true, true, {}, {} },
	{ "to_abgr64", _call_Color_to_abgr64, Variant::INT, true, true, {}, {} },
	{ "to_rgba64", _call_Color_to_rgba64, Variant::INT, true, true, {}, {} },
	{ "gray", _call_Color_gray, Variant::REAL, true, true, {}, {} },
	{ "inverted", _call_Color_inverted, Variant::COLOR, true, true, {}, {} },
	{ "contrasted", _call_Color_contrasted, Variant::COLOR, true, true, {}, {} },
	{ "linear_interpolate", _call_Color_linear_interpolate, Variant::COLOR, true, true, { { "b", Variant::COLOR }, { "t", Variant::REAL } }, {} },
	{ "blend", _call_Color_blend, Variant::COLOR, true, true, { { "over", Variant::COLOR } }, {} },
	{ "lightened", _call_Color_lightened, Variant::COLOR, true, true, { { "amount", Variant::REAL } }, {} },
	{ "darkened", _call_Color_darkened, Variant::COLOR, true, true, { { "amount", Variant::REAL } }, {} },
	{ "to_html", _call_Color_to_html, Variant::STRING, true, true, { { "with_alpha", Variant::BOOL } }, { _VariantCall::default_bool(true) } },
	{ "from_hsv", _call_Color_from_hsv, Variant::COLOR, true, true, { { "h", Variant::REAL }, { "s", Variant::REAL }, { "v", Variant::REAL }, { "a", Variant::REAL } }, { _VariantCall::default_real(1.0) } },
};

// The rows must go under Variant::COLOR, because _color reads p_self as a Color without asking for
// its type.
void _VariantCall::register_color_methods() {
	register_rows(Variant::COLOR, color_rows, sizeof(color_rows) / sizeof(color_rows[0]));
}
