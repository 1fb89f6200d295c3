// Two-dimensional vectors through the C tables.
// Forwarding of the C entries, one line each: every entry converts its blocks
// and calls the engine operation of the same name.
#include "core/math/vector2.h"
#include "core/ustring.h"
#include "modules/redozevi/redozevi_api.h"

// Gives C callers the engine's Vector2 as plain functions over a C block. Each call tests its
// pointers first; then redozevi_value views the caller's block as a Vector2 without copying it,
// and a vector or string result is copied by redozevi_result into a new block returned by value. A
// null pointer is reported and answered with a default-constructed value, 0 or false, which the
// caller can't tell from a genuine result of that value. Only the constructor and the two
// component setters write to a block the caller passed, and no state is kept between calls.
extern "C" void tandu_vector2_new(tandu_vector2 *r_dest, const tandu_real p_x, const tandu_real p_y) {
	FAIL_IF(r_dest == nullptr);
	// Constructs in the caller's memory without reading what was there, so r_dest may be
	// uninitialised storage. It must have room for a whole Vector2; the size assertions in
	// redozevi_value and redozevi_result, compiled for the entries below, hold the C type to that
	// size.
	memnew_placement(r_dest, Vector2(p_x, p_y));
}

extern "C" tandu_string tandu_vector2_as_string(const tandu_vector2 *p_self) {
	// Even the null case hands back a constructed String, because a caller that destroys the block
	// it received needs a real String in it, not raw bytes.
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	// The conversion makes a temporary String that dies at the end of this statement.
	// redozevi_result copy-constructs from it, so the returned block holds a String of its own,
	// which is left to the caller to destroy.
	return redozevi_result<tandu_string>(String(redozevi_value<Vector2>(p_self)));
}

// A const block selects the const overload of redozevi_value, so the caller's vector keeps its
// value and the unit vector comes back in a separate block.
extern "C" tandu_vector2 tandu_vector2_normalized(const tandu_vector2 *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_vector2>(Vector2()));
	return redozevi_result<tandu_vector2>(redozevi_value<Vector2>(p_self).normalized());
}

extern "C" tandu_real tandu_vector2_length(const tandu_vector2 *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<Vector2>(p_self).length();
}

extern "C" tandu_real tandu_vector2_angle(const tandu_vector2 *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<Vector2>(p_self).angle();
}

// Leaves out the square root that length takes: (3, 4) gives 25 here and 5 there. Comparing
// squared lengths orders vectors the same way as comparing lengths.
extern "C" tandu_real tandu_vector2_length_squared(const tandu_vector2 *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<Vector2>(p_self).length_squared();
}

extern "C" tandu_bool tandu_vector2_is_normalized(const tandu_vector2 *p_self) {
	FAIL_IF_V(p_self == nullptr, false);
	return redozevi_value<Vector2>(p_self).is_normalized();
}

extern "C" tandu_real tandu_vector2_distance_to(const tandu_vector2 *p_self, const tandu_vector2 *p_to) {
	// Both pointers are tested before either is read, as redozevi_value dereferences without a
	// test of its own. The 0 returned here is also the distance between two equal points.
	FAIL_IF_V(p_self == nullptr || p_to == nullptr, 0);
	return redozevi_value<Vector2>(p_self).distance_to(redozevi_value<Vector2>(p_to));
}

extern "C" tandu_real tandu_vector2_distance_squared_to(const tandu_vector2 *p_self, const tandu_vector2 *p_to) {
	FAIL_IF_V(p_self == nullptr || p_to == nullptr, 0);
	return redozevi_value<Vector2>(p_self).distance_squared_to(redozevi_value<Vector2>(p_to));
}

extern "C" tandu_real tandu_vector2_angle_to(const tandu_vector2 *p_self, const tandu_vector2 *p_to) {
	FAIL_IF_V(p_self == nullptr || p_to == nullptr, 0);
	return redozevi_value<Vector2>(p_self).angle_to(redozevi_value<Vector2>(p_to));
}

// Has the same signature as angle_to, so the compiler can't tell the two apart if one is put in
// place of the other. Here p_to stands for a position, there for a direction.
extern "C" tandu_real tandu_vector2_angle_to_point(const tandu_vector2 *p_self, const tandu_vector2 *p_to) {
	FAIL_IF_V(p_self == nullptr || p_to == nullptr, 0);
	return redozevi_value<Vector2>(p_self).angle_to_point(redozevi_value<Vector2>(p_to));
}

extern "C" tandu_vector2 tandu_vector2_linear_interpolate(const tandu_vector2 *p_self, const tandu_vector2 *p_b, const tandu_real p_t) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, redozevi_result<tandu_vector2>(Vector2()));
	// p_t is handed on as given, with no limit to the range 0 to 1 applied here. From (0, 0) to
	// (10, 20), a p_t of 0.25 gives (2.5, 5).
	return redozevi_result<tandu_vector2>(redozevi_value<Vector2>(p_self).linear_interpolate(redozevi_value<Vector2>(p_b), p_t));
}

extern "C" tandu_vector2 tandu_vector2_cubic_interpolate(const tandu_vector2 *p_self, const tandu_vector2 *p_b, const tandu_vector2 *p_pre_a, const tandu_vector2 *p_post_b, const tandu_real p_t) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr || p_pre_a == nullptr || p_post_b == nullptr, redozevi_result<tandu_vector2>(Vector2()));
	// The engine call takes the end point first, then the neighbour before the start, then the one
	// after the end. All three have one type, so a swapped pair would still compile and only bend
	// the curve wrongly.
	return redozevi_result<tandu_vector2>(redozevi_value<Vector2>(p_self).cubic_interpolate(redozevi_value<Vector2>(p_b), redozevi_value<Vector2>(p_pre_a), redozevi_value<Vector2>(p_post_b), p_t));
}

// The angle is in radians: (1, 0) turned by half of pi gives (0, 1), up to rounding.
extern "C" tandu_vector2 tandu_vector2_rotated(const tandu_vector2 *p_self, const tandu_real p_phi) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_vector2>(Vector2()));
	return redozevi_result<tandu_vector2>(redozevi_value<Vector2>(p_self).rotated(p_phi));
}

extern "C" tandu_vector2 tandu_vector2_tangent(const tandu_vector2 *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_vector2>(Vector2()));
	return redozevi_result<tandu_vector2>(redozevi_value<Vector2>(p_self).tangent());
}

extern "C" tandu_vector2 tandu_vector2_floor(const tandu_vector2 *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_vector2>(Vector2()));
	return redozevi_result<tandu_vector2>(redozevi_value<Vector2>(p_self).floor());
}

// p_by holds a separate step for each component: (7, 12) snapped by (5, 5) gives (5, 10).
extern "C" tandu_vector2 tandu_vector2_snapped(const tandu_vector2 *p_self, const tandu_vector2 *p_by) {
	FAIL_IF_V(p_self == nullptr || p_by == nullptr, redozevi_result<tandu_vector2>(Vector2()));
	return redozevi_result<tandu_vector2>(redozevi_value<Vector2>(p_self).snapped(redozevi_value<Vector2>(p_by)));
}

extern "C" tandu_real tandu_vector2_aspect(const tandu_vector2 *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<Vector2>(p_self).aspect();
}

extern "C" tandu_real tandu_vector2_dot(const tandu_vector2 *p_self, const tandu_vector2 *p_with) {
	FAIL_IF_V(p_self == nullptr || p_with == nullptr, 0);
	return redozevi_value<Vector2>(p_self).dot(redozevi_value<Vector2>(p_with));
}

// The length of p_n is neither checked nor adjusted in this entry, and the same goes for bounce
// and reflect; a caller that has an arbitrary direction should pass it through normalized first.
extern "C" tandu_vector2 tandu_vector2_slide(const tandu_vector2 *p_self, const tandu_vector2 *p_n) {
	FAIL_IF_V(p_self == nullptr || p_n == nullptr, redozevi_result<tandu_vector2>(Vector2()));
	return redozevi_result<tandu_vector2>(redozevi_value<Vector2>(p_self).slide(redozevi_value<Vector2>(p_n)));
}

extern "C" tandu_vector2 tandu_vector2_bounce(const tandu_vector2 *p_self, const tandu_vector2 *p_n) {
	FAIL_IF_V(p_self == nullptr || p_n == nullptr, redozevi_result<tandu_vector2>(Vector2()));
	return redozevi_result<tandu_vector2>(redozevi_value<Vector2>(p_self).bounce(redozevi_value<Vector2>(p_n)));
}

extern "C" tandu_vector2 tandu_vector2_reflect(const tandu_vector2 *p_self, const tandu_vector2 *p_n) {
	FAIL_IF_V(p_self == nullptr || p_n == nullptr, redozevi_result<tandu_vector2>(Vector2()));
	return redozevi_result<tandu_vector2>(redozevi_value<Vector2>(p_self).reflect(redozevi_value<Vector2>(p_n)));
}

extern "C" tandu_vector2 tandu_vector2_abs(const tandu_vector2 *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_vector2>(Vector2()));
	return redozevi_result<tandu_vector2>(redozevi_value<Vector2>(p_self).abs());
}

// p_length limits the length of the whole vector, not each component: (6, 8) has length 10, so a
// limit of 5 gives (3, 4).
extern "C" tandu_vector2 tandu_vector2_clamped(const tandu_vector2 *p_self, const tandu_real p_length) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_vector2>(Vector2()));
	return redozevi_result<tandu_vector2>(redozevi_value<Vector2>(p_self).clamped(p_length));
}

extern "C" tandu_vector2 tandu_vector2_operator_add(const tandu_vector2 *p_self, const tandu_vector2 *p_b) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, redozevi_result<tandu_vector2>(Vector2()));
	return redozevi_result<tandu_vector2>(redozevi_value<Vector2>(p_self) + redozevi_value<Vector2>(p_b));
}

// Operand order matters: p_b is taken from p_self, so (5, 7) and (2, 3) give (3, 4). Passing one
// block as both operands is fine, as the result goes to a new block.
extern "C" tandu_vector2 tandu_vector2_operator_subtract(const tandu_vector2 *p_self, const tandu_vector2 *p_b) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, redozevi_result<tandu_vector2>(Vector2()));
	return redozevi_result<tandu_vector2>(redozevi_value<Vector2>(p_self) - redozevi_value<Vector2>(p_b));
}

// Multiplies component by component: (2, 3) and (4, 5) give (8, 15). The single number 23 comes
// from dot instead.
extern "C" tandu_vector2 tandu_vector2_operator_multiply_vector(const tandu_vector2 *p_self, const tandu_vector2 *p_b) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, redozevi_result<tandu_vector2>(Vector2()));
	return redozevi_result<tandu_vector2>(redozevi_value<Vector2>(p_self) * redozevi_value<Vector2>(p_b));
}

extern "C" tandu_vector2 tandu_vector2_operator_multiply_scalar(const tandu_vector2 *p_self, const tandu_real p_b) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_vector2>(Vector2()));
	return redozevi_result<tandu_vector2>(redozevi_value<Vector2>(p_self) * p_b);
}

extern "C" tandu_vector2 tandu_vector2_operator_divide_vector(const tandu_vector2 *p_self, const tandu_vector2 *p_b) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, redozevi_result<tandu_vector2>(Vector2()));
	return redozevi_result<tandu_vector2>(redozevi_value<Vector2>(p_self) / redozevi_value<Vector2>(p_b));
}

// Only the pointer is tested; the divisor, zero included, goes to the engine operator as it is.
extern "C" tandu_vector2 tandu_vector2_operator_divide_scalar(const tandu_vector2 *p_self, const tandu_real p_b) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_vector2>(Vector2()));
	return redozevi_result<tandu_vector2>(redozevi_value<Vector2>(p_self) / p_b);
}

extern "C" tandu_bool tandu_vector2_operator_equal(const tandu_vector2 *p_self, const tandu_vector2 *p_b) {
	// Two null pointers don't count as equal: the test fails before any comparison, and the answer
	// is false.
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, false);
	return redozevi_value<Vector2>(p_self) == redozevi_value<Vector2>(p_b);
}

// With a null operand the answer is false in both directions, so two false answers show that the
// vectors are equivalent only if both pointers were valid.
extern "C" tandu_bool tandu_vector2_operator_less(const tandu_vector2 *p_self, const tandu_vector2 *p_b) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, false);
	return redozevi_value<Vector2>(p_self) < redozevi_value<Vector2>(p_b);
}

extern "C" tandu_vector2 tandu_vector2_operator_neg(const tandu_vector2 *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_vector2>(Vector2()));
	return redozevi_result<tandu_vector2>(-redozevi_value<Vector2>(p_self));
}

extern "C" void tandu_vector2_set_x(tandu_vector2 *p_self, const tandu_real p_x) {
	FAIL_IF(p_self == nullptr);
	// The non-const overload returns a reference into the caller's block, so this assignment lands
	// there and y keeps its value. Taking the vector by value first would change only a copy.
	redozevi_value<Vector2>(p_self).x = p_x;
}

extern "C" void tandu_vector2_set_y(tandu_vector2 *p_self, const tandu_real p_y) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<Vector2>(p_self).y = p_y;
}

extern "C" tandu_real tandu_vector2_get_x(const tandu_vector2 *p_self) {
	// A caller that must tell a missing vector from one whose x is 0 has to test the pointer
	// itself.
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<Vector2>(p_self).x;
}

extern "C" tandu_real tandu_vector2_get_y(const tandu_vector2 *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<Vector2>(p_self).y;
}
