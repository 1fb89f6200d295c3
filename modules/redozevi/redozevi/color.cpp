// Colours through the C tables.
// Forwarding of the C entries, one line each: every entry converts its blocks
// and calls the engine operation of the same name.
#include "core/color.h"
#include "core/ustring.h"
#include "modules/redozevi/redozevi_api.h"

// Lets C callers build colours, read and change their channels, and derive new values from them.
// An entry first tests its pointers, then views the caller's block as an engine Color and works on
// that same memory. The two makers construct a Color in the caller's block, and the channel
// setters write into it. The other operations leave their operands alone and return a number, a
// flag, or a new block. A null operand ends the call early with a zero, false, an empty string or
// a default Color, depending on the return type.
extern "C" void tandu_color_new_rgba(tandu_color *r_dest, const tandu_real p_r, const tandu_real p_g, const tandu_real p_b, const tandu_real p_a) {
	FAIL_IF(r_dest == nullptr);
	memnew_placement(r_dest, Color(p_r, p_g, p_b, p_a));
}

// Takes no alpha, so the value comes from Color's three-number constructor. Use
// tandu_color_new_rgba when the alpha matters.
extern "C" void tandu_color_new_rgb(tandu_color *r_dest, const tandu_real p_r, const tandu_real p_g, const tandu_real p_b) {
	FAIL_IF(r_dest == nullptr);
	memnew_placement(r_dest, Color(p_r, p_g, p_b));
}

extern "C" tandu_real tandu_color_get_r(const tandu_color *p_self) {
	// The 0 given for null is also an ordinary channel value, so a caller can't tell the two apart
	// from the result.
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<Color>(p_self).r;
}

extern "C" void tandu_color_set_r(tandu_color *p_self, const tandu_real p_r) {
	FAIL_IF(p_self == nullptr);
	// Assigns through a reference into the caller's block. Nothing is clamped here: 2.5 is stored
	// as 2.5.
	redozevi_value<Color>(p_self).r = p_r;
}

extern "C" tandu_real tandu_color_get_g(const tandu_color *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<Color>(p_self).g;
}

extern "C" void tandu_color_set_g(tandu_color *p_self, const tandu_real p_g) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<Color>(p_self).g = p_g;
}

extern "C" tandu_real tandu_color_get_b(const tandu_color *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<Color>(p_self).b;
}

extern "C" void tandu_color_set_b(tandu_color *p_self, const tandu_real p_b) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<Color>(p_self).b = p_b;
}

extern "C" tandu_real tandu_color_get_a(const tandu_color *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<Color>(p_self).a;
}

extern "C" void tandu_color_set_a(tandu_color *p_self, const tandu_real p_a) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<Color>(p_self).a = p_a;
}

extern "C" tandu_real tandu_color_get_h(const tandu_color *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	// Hue, saturation and value come from methods, not from fields as r, g, b and a do. They have
	// no setters here; a colour is made from them with tandu_color_from_hsv.
	return redozevi_value<Color>(p_self).get_h();
}

extern "C" tandu_real tandu_color_get_s(const tandu_color *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<Color>(p_self).get_s();
}

extern "C" tandu_real tandu_color_get_v(const tandu_color *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<Color>(p_self).get_v();
}

extern "C" tandu_string tandu_color_as_string(const tandu_color *p_self) {
	// The null case still hands back a constructed String, so the caller can treat both results
	// alike.
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(String(redozevi_value<Color>(p_self)));
}

extern "C" uint32_t tandu_color_to_rgba32(const tandu_color *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	// Four channels in a 32-bit result leave 8 bits for each. The 64-bit forms further down leave
	// 16.
	return redozevi_value<Color>(p_self).to_rgba32();
}

extern "C" uint32_t tandu_color_to_argb32(const tandu_color *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<Color>(p_self).to_argb32();
}

extern "C" tandu_real tandu_color_gray(const tandu_color *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<Color>(p_self).gray();
}

extern "C" tandu_color tandu_color_inverted(const tandu_color *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_color>(Color()));
	return redozevi_result<tandu_color>(redozevi_value<Color>(p_self).inverted());
}

extern "C" tandu_color tandu_color_contrasted(const tandu_color *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_color>(Color()));
	return redozevi_result<tandu_color>(redozevi_value<Color>(p_self).contrasted());
}

extern "C" tandu_color tandu_color_linear_interpolate(const tandu_color *p_self, const tandu_color *p_b, const tandu_real p_t) {
	// Both pointers are tested before either is turned into a reference.
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, redozevi_result<tandu_color>(Color()));
	// p_t is passed on as given, with no range check at this level.
	return redozevi_result<tandu_color>(redozevi_value<Color>(p_self).linear_interpolate(redozevi_value<Color>(p_b), p_t));
}

extern "C" tandu_color tandu_color_blend(const tandu_color *p_self, const tandu_color *p_over) {
	FAIL_IF_V(p_self == nullptr || p_over == nullptr, redozevi_result<tandu_color>(Color()));
	// The operands are not interchangeable: p_self is the colour blended onto and p_over is the
	// argument.
	return redozevi_result<tandu_color>(redozevi_value<Color>(p_self).blend(redozevi_value<Color>(p_over)));
}

extern "C" tandu_string tandu_color_to_html(const tandu_color *p_self, const tandu_bool p_with_alpha) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<Color>(p_self).to_html(p_with_alpha));
}

extern "C" tandu_bool tandu_color_operator_equal(const tandu_color *p_self, const tandu_color *p_b) {
	// Null is not equal to anything here, not even to another null.
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, false);
	return redozevi_value<Color>(p_self) == redozevi_value<Color>(p_b);
}

extern "C" tandu_bool tandu_color_operator_less(const tandu_color *p_self, const tandu_color *p_b) {
	// With a null on either side the answer is false in both directions, so a sort that sees nulls
	// can't order them.
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, false);
	return redozevi_value<Color>(p_self) < redozevi_value<Color>(p_b);
}

extern "C" uint32_t tandu_color_to_abgr32(const tandu_color *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<Color>(p_self).to_abgr32();
}

extern "C" uint64_t tandu_color_to_abgr64(const tandu_color *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<Color>(p_self).to_abgr64();
}

extern "C" uint64_t tandu_color_to_argb64(const tandu_color *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<Color>(p_self).to_argb64();
}

extern "C" uint64_t tandu_color_to_rgba64(const tandu_color *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<Color>(p_self).to_rgba64();
}

extern "C" tandu_color tandu_color_darkened(const tandu_color *p_self, const tandu_real p_amount) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_color>(Color()));
	// Returns a new block. The colour behind p_self is const and keeps its channels.
	return redozevi_result<tandu_color>(redozevi_value<Color>(p_self).darkened(p_amount));
}

extern "C" tandu_color tandu_color_from_hsv(const tandu_color *p_self, const tandu_real p_h, const tandu_real p_s, const tandu_real p_v, const tandu_real p_a) {
	// The call is made on an instance, so a null p_self gives a default Color whatever the four
	// numbers are.
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_color>(Color()));
	return redozevi_result<tandu_color>(redozevi_value<Color>(p_self).from_hsv(p_h, p_s, p_v, p_a));
}

extern "C" tandu_color tandu_color_lightened(const tandu_color *p_self, const tandu_real p_amount) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_color>(Color()));
	return redozevi_result<tandu_color>(redozevi_value<Color>(p_self).lightened(p_amount));
}
