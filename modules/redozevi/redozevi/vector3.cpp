// Three-dimensional vectors through the C tables. Axis indices outside 0 to 2
// are reported and change nothing.
// Forwarding of the C entries, one line each: every entry converts its blocks
// and calls the engine operation of the same name.
#include "core/math/basis.h"
#include "core/math/vector3.h"
#include "core/ustring.h"
#include "modules/redozevi/redozevi_api.h"

// Lets C code build, measure and combine the engine's Vector3, and obtain a Basis from the two
// entries that make a matrix. Operands are read in place through redozevi_value, and vector,
// matrix and string results travel back as new blocks from redozevi_result, so an operand may be
// passed twice in one call. Pointers are tested before they are read, and the axis entries then
// test the index as well. After a refused call the caller gets a default-constructed value, 0 or
// false, or, from the constructor and the axis setter, an untouched block.
extern "C" void tandu_vector3_new(tandu_vector3 *r_dest, const tandu_real p_x, const tandu_real p_y, const tandu_real p_z) {
	FAIL_IF(r_dest == nullptr);
	// Runs the constructor on the caller's storage and allocates nothing, so the block's lifetime
	// stays with the caller. The earlier contents are overwritten unread.
	memnew_placement(r_dest, Vector3(p_x, p_y, p_z));
}

extern "C" tandu_string tandu_vector3_as_string(const tandu_vector3 *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	// The block receives a copy made before the temporary String is destroyed, so the text
	// outlives this call for as long as the caller keeps the block.
	return redozevi_result<tandu_string>(String(redozevi_value<Vector3>(p_self)));
}

extern "C" tandu_int tandu_vector3_min_axis(const tandu_vector3 *p_self) {
	// 0 is also the index of the x axis, so the answer for a null pointer looks like a valid one.
	// The same holds for max_axis.
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<Vector3>(p_self).min_axis();
}

extern "C" tandu_int tandu_vector3_max_axis(const tandu_vector3 *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<Vector3>(p_self).max_axis();
}

extern "C" tandu_real tandu_vector3_length(const tandu_vector3 *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<Vector3>(p_self).length();
}

// Sums the squares without a root: (1, 2, 2) gives 9, where length gives 3.
extern "C" tandu_real tandu_vector3_length_squared(const tandu_vector3 *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<Vector3>(p_self).length_squared();
}

extern "C" tandu_bool tandu_vector3_is_normalized(const tandu_vector3 *p_self) {
	// False here can mean either a missing vector or one whose length isn't 1.
	FAIL_IF_V(p_self == nullptr, false);
	return redozevi_value<Vector3>(p_self).is_normalized();
}

extern "C" tandu_vector3 tandu_vector3_normalized(const tandu_vector3 *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	return redozevi_result<tandu_vector3>(redozevi_value<Vector3>(p_self).normalized());
}

// Takes the reciprocal of each component, so (2, 4, 5) gives (0.5, 0.25, 0.2). The vector pointing
// the opposite way comes from operator_neg.
extern "C" tandu_vector3 tandu_vector3_inverse(const tandu_vector3 *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	return redozevi_result<tandu_vector3>(redozevi_value<Vector3>(p_self).inverse());
}

// The step may differ per axis, since p_by is a vector: (7, 12, 9) snapped by (5, 10, 2) gives (5,
// 10, 10).
extern "C" tandu_vector3 tandu_vector3_snapped(const tandu_vector3 *p_self, const tandu_vector3 *p_by) {
	FAIL_IF_V(p_self == nullptr || p_by == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	return redozevi_result<tandu_vector3>(redozevi_value<Vector3>(p_self).snapped(redozevi_value<Vector3>(p_by)));
}

// Unlike the two-dimensional rotation, this one needs an axis to turn about. p_axis is passed on
// without normalizing it here; p_phi is in radians.
extern "C" tandu_vector3 tandu_vector3_rotated(const tandu_vector3 *p_self, const tandu_vector3 *p_axis, const tandu_real p_phi) {
	FAIL_IF_V(p_self == nullptr || p_axis == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	return redozevi_result<tandu_vector3>(redozevi_value<Vector3>(p_self).rotated(redozevi_value<Vector3>(p_axis), p_phi));
}

extern "C" tandu_vector3 tandu_vector3_linear_interpolate(const tandu_vector3 *p_self, const tandu_vector3 *p_b, const tandu_real p_t) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	// A p_t of 0 gives p_self and 1 gives p_b; from (0, 0, 0) to (4, 8, 12), 0.5 gives (2, 4, 6).
	// Values outside that range aren't stopped here.
	return redozevi_result<tandu_vector3>(redozevi_value<Vector3>(p_self).linear_interpolate(redozevi_value<Vector3>(p_b), p_t));
}

extern "C" tandu_vector3 tandu_vector3_cubic_interpolate(const tandu_vector3 *p_self, const tandu_vector3 *p_b, const tandu_vector3 *p_pre_a, const tandu_vector3 *p_post_b, const tandu_real p_t) {
	// All four points are required, even for a p_t at either end of the curve: one null among them
	// gives the default vector.
	FAIL_IF_V(p_self == nullptr || p_b == nullptr || p_pre_a == nullptr || p_post_b == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	return redozevi_result<tandu_vector3>(redozevi_value<Vector3>(p_self).cubic_interpolate(redozevi_value<Vector3>(p_b), redozevi_value<Vector3>(p_pre_a), redozevi_value<Vector3>(p_post_b), p_t));
}

// The order of the operands doesn't change the result: (1, 2, 3) and (4, 5, 6) give 4 + 10 + 18 =
// 32 either way.
extern "C" tandu_real tandu_vector3_dot(const tandu_vector3 *p_self, const tandu_vector3 *p_b) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, 0);
	return redozevi_value<Vector3>(p_self).dot(redozevi_value<Vector3>(p_b));
}

// Swapping the operands flips the sign: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), and the other
// way round (0, 0, -1).
extern "C" tandu_vector3 tandu_vector3_cross(const tandu_vector3 *p_self, const tandu_vector3 *p_b) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	return redozevi_result<tandu_vector3>(redozevi_value<Vector3>(p_self).cross(redozevi_value<Vector3>(p_b)));
}

extern "C" tandu_basis tandu_vector3_outer(const tandu_vector3 *p_self, const tandu_vector3 *p_b) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, redozevi_result<tandu_basis>(Basis()));
	// redozevi_result takes the size of Basis and copy-constructs one, so the full class must be
	// visible; that is what the include of basis.h provides. Swapping the operands gives the
	// transposed matrix.
	return redozevi_result<tandu_basis>(redozevi_value<Vector3>(p_self).outer(redozevi_value<Vector3>(p_b)));
}

extern "C" tandu_basis tandu_vector3_to_diagonal_matrix(const tandu_vector3 *p_self) {
	// The value for a null pointer is whatever Basis() constructs, so don't read it as a matrix
	// built from a zero vector.
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_basis>(Basis()));
	return redozevi_result<tandu_basis>(redozevi_value<Vector3>(p_self).to_diagonal_matrix());
}

extern "C" tandu_vector3 tandu_vector3_abs(const tandu_vector3 *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	return redozevi_result<tandu_vector3>(redozevi_value<Vector3>(p_self).abs());
}

extern "C" tandu_vector3 tandu_vector3_floor(const tandu_vector3 *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	return redozevi_result<tandu_vector3>(redozevi_value<Vector3>(p_self).floor());
}

// Rounds each component up, where floor rounds it down: (1.2, -1.2, 3) gives (2, -1, 3) here and
// (1, -2, 3) there.
extern "C" tandu_vector3 tandu_vector3_ceil(const tandu_vector3 *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	return redozevi_result<tandu_vector3>(redozevi_value<Vector3>(p_self).ceil());
}

extern "C" tandu_real tandu_vector3_distance_to(const tandu_vector3 *p_self, const tandu_vector3 *p_b) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, 0);
	return redozevi_value<Vector3>(p_self).distance_to(redozevi_value<Vector3>(p_b));
}

// Enough for finding the nearest of several points, as the order is the same as with distance_to:
// (0, 0, 0) to (2, 3, 6) gives 49 here and 7 there.
extern "C" tandu_real tandu_vector3_distance_squared_to(const tandu_vector3 *p_self, const tandu_vector3 *p_b) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, 0);
	return redozevi_value<Vector3>(p_self).distance_squared_to(redozevi_value<Vector3>(p_b));
}

extern "C" tandu_real tandu_vector3_angle_to(const tandu_vector3 *p_self, const tandu_vector3 *p_to) {
	FAIL_IF_V(p_self == nullptr || p_to == nullptr, 0);
	return redozevi_value<Vector3>(p_self).angle_to(redozevi_value<Vector3>(p_to));
}

// Slide, bounce and reflect share one signature, so the declarations generated from the API list
// can't catch a body that calls the wrong one of the three. None of these entries checks the
// length of p_n.
extern "C" tandu_vector3 tandu_vector3_slide(const tandu_vector3 *p_self, const tandu_vector3 *p_n) {
	FAIL_IF_V(p_self == nullptr || p_n == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	return redozevi_result<tandu_vector3>(redozevi_value<Vector3>(p_self).slide(redozevi_value<Vector3>(p_n)));
}

extern "C" tandu_vector3 tandu_vector3_bounce(const tandu_vector3 *p_self, const tandu_vector3 *p_n) {
	FAIL_IF_V(p_self == nullptr || p_n == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	return redozevi_result<tandu_vector3>(redozevi_value<Vector3>(p_self).bounce(redozevi_value<Vector3>(p_n)));
}

extern "C" tandu_vector3 tandu_vector3_reflect(const tandu_vector3 *p_self, const tandu_vector3 *p_n) {
	FAIL_IF_V(p_self == nullptr || p_n == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	return redozevi_result<tandu_vector3>(redozevi_value<Vector3>(p_self).reflect(redozevi_value<Vector3>(p_n)));
}

extern "C" tandu_vector3 tandu_vector3_operator_add(const tandu_vector3 *p_self, const tandu_vector3 *p_b) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	return redozevi_result<tandu_vector3>(redozevi_value<Vector3>(p_self) + redozevi_value<Vector3>(p_b));
}

extern "C" tandu_vector3 tandu_vector3_operator_subtract(const tandu_vector3 *p_self, const tandu_vector3 *p_b) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	return redozevi_result<tandu_vector3>(redozevi_value<Vector3>(p_self) - redozevi_value<Vector3>(p_b));
}

// Works per component: (1, 2, 3) and (4, 5, 6) give (4, 10, 18), whose sum is what dot returns.
extern "C" tandu_vector3 tandu_vector3_operator_multiply_vector(const tandu_vector3 *p_self, const tandu_vector3 *p_b) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	return redozevi_result<tandu_vector3>(redozevi_value<Vector3>(p_self) * redozevi_value<Vector3>(p_b));
}

extern "C" tandu_vector3 tandu_vector3_operator_multiply_scalar(const tandu_vector3 *p_self, const tandu_real p_b) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	return redozevi_result<tandu_vector3>(redozevi_value<Vector3>(p_self) * p_b);
}

extern "C" tandu_vector3 tandu_vector3_operator_divide_vector(const tandu_vector3 *p_self, const tandu_vector3 *p_b) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	return redozevi_result<tandu_vector3>(redozevi_value<Vector3>(p_self) / redozevi_value<Vector3>(p_b));
}

// The scalar arrives by value, so there is no second pointer to test, and its value isn't checked
// before the division.
extern "C" tandu_vector3 tandu_vector3_operator_divide_scalar(const tandu_vector3 *p_self, const tandu_real p_b) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	return redozevi_result<tandu_vector3>(redozevi_value<Vector3>(p_self) / p_b);
}

// A null operand makes this false, even when both are null, so the result says nothing about
// whether two pointers are the same.
extern "C" tandu_bool tandu_vector3_operator_equal(const tandu_vector3 *p_self, const tandu_vector3 *p_b) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, false);
	return redozevi_value<Vector3>(p_self) == redozevi_value<Vector3>(p_b);
}

extern "C" tandu_bool tandu_vector3_operator_less(const tandu_vector3 *p_self, const tandu_vector3 *p_b) {
	// Sorting through this entry needs valid pointers: a null operand is less than nothing and
	// nothing is less than it, which would make it equivalent to every vector.
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, false);
	return redozevi_value<Vector3>(p_self) < redozevi_value<Vector3>(p_b);
}

extern "C" tandu_vector3 tandu_vector3_operator_neg(const tandu_vector3 *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	return redozevi_result<tandu_vector3>(-redozevi_value<Vector3>(p_self));
}

extern "C" void tandu_vector3_set_axis(tandu_vector3 *p_self, const tandu_int p_axis, const tandu_real p_val) {
	FAIL_IF(p_self == nullptr);
	// The index is tested before the vector is touched: 2 passes and sets z, while 3 or -1 returns
	// with the three components as they were.
	FAIL_INDEX(p_axis, 3);
	redozevi_value<Vector3>(p_self).set_axis(p_axis, p_val);
}

extern "C" tandu_real tandu_vector3_get_axis(const tandu_vector3 *p_self, const tandu_int p_axis) {
	FAIL_IF_V(p_self == nullptr, 0);
	// The last argument is the value returned for a refused index, so reading axis 3 gives 0, the
	// same as a component that is 0. Callers should keep to 0, 1 and 2 and not rely on the result
	// to detect a bad index.
	FAIL_INDEX_V(p_axis, 3, 0);
	return redozevi_value<Vector3>(p_self).get_axis(p_axis);
}
