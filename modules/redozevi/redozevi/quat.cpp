// Quaternions through the C tables.
// Forwarding of the C entries, one line each: every entry converts its blocks
// and calls the engine operation of the same name.
#include "core/math/basis.h"
#include "core/math/quat.h"
#include "core/ustring.h"
#include "modules/redozevi/redozevi_api.h"

// Entries treat their first pointer in one of two ways. An r_dest block is raw storage: a Quat is
// constructed in it and whatever it held before is neither read nor destroyed, so it must be large
// enough and aligned for one. A p_self block must already hold a Quat, which redozevi_value views
// in place and the setters change there. Null pointers are turned away before any block is
// converted, and the entries with a result then answer 0, false, an empty string or a
// default-constructed value. Nothing is remembered between calls.
extern "C" void tandu_quat_new(tandu_quat *r_dest, const tandu_real p_x, const tandu_real p_y, const tandu_real p_z, const tandu_real p_w) {
	FAIL_IF(r_dest == nullptr);
	memnew_placement(r_dest, Quat(p_x, p_y, p_z, p_w));
}

// The angle goes to the engine as given, with no unit conversion or range check here.
extern "C" void tandu_quat_new_with_axis_angle(tandu_quat *r_dest, const tandu_vector3 *p_axis, const tandu_real p_angle) {
	FAIL_IF(r_dest == nullptr || p_axis == nullptr);
	// The rotation is finished in a local before r_dest is touched, since set_axis_angle needs a
	// Quat that already exists and r_dest may hold none yet.
	Quat q;
	q.set_axis_angle(redozevi_value<Vector3>(p_axis), p_angle);
	memnew_placement(r_dest, Quat(q));
}

// The 0 returned for a null block looks the same as a stored 0, so a caller that must tell them
// apart has to test the pointer itself.
extern "C" tandu_real tandu_quat_get_x(const tandu_quat *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<Quat>(p_self).x;
}

// Only this component changes. Nothing here rescales the other three, so a unit quaternion may
// stop being one: setting x to 1 on (0, 0, 0, 1) leaves (1, 0, 0, 1), whose squared length is 2.
extern "C" void tandu_quat_set_x(tandu_quat *p_self, const tandu_real p_value) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<Quat>(p_self).x = p_value;
}

extern "C" tandu_real tandu_quat_get_y(const tandu_quat *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<Quat>(p_self).y;
}

extern "C" void tandu_quat_set_y(tandu_quat *p_self, const tandu_real p_value) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<Quat>(p_self).y = p_value;
}

extern "C" tandu_real tandu_quat_get_z(const tandu_quat *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<Quat>(p_self).z;
}

extern "C" void tandu_quat_set_z(tandu_quat *p_self, const tandu_real p_value) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<Quat>(p_self).z = p_value;
}

extern "C" tandu_real tandu_quat_get_w(const tandu_quat *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<Quat>(p_self).w;
}

extern "C" void tandu_quat_set_w(tandu_quat *p_self, const tandu_real p_value) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<Quat>(p_self).w = p_value;
}

extern "C" tandu_string tandu_quat_as_string(const tandu_quat *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(String(redozevi_value<Quat>(p_self)));
}

extern "C" tandu_real tandu_quat_length(const tandu_quat *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<Quat>(p_self).length();
}

// This is the sum of the squared components, without the square root that tandu_quat_length takes:
// (1, 2, 2, 4) gives 25 here and 5 there.
extern "C" tandu_real tandu_quat_length_squared(const tandu_quat *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<Quat>(p_self).length_squared();
}

// The source block is const and keeps its value; the unit quaternion comes back as a separate
// block.
extern "C" tandu_quat tandu_quat_normalized(const tandu_quat *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_quat>(Quat()));
	return redozevi_result<tandu_quat>(redozevi_value<Quat>(p_self).normalized());
}

// A null block also answers false, so false alone does not prove that a quaternion of the wrong
// length was passed.
extern "C" tandu_bool tandu_quat_is_normalized(const tandu_quat *p_self) {
	FAIL_IF_V(p_self == nullptr, false);
	return redozevi_value<Quat>(p_self).is_normalized();
}

extern "C" tandu_quat tandu_quat_inverse(const tandu_quat *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_quat>(Quat()));
	return redozevi_result<tandu_quat>(redozevi_value<Quat>(p_self).inverse());
}

// Either pointer being null gives 0, which is also the true result for two perpendicular
// quaternions.
extern "C" tandu_real tandu_quat_dot(const tandu_quat *p_self, const tandu_quat *p_b) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, 0);
	return redozevi_value<Quat>(p_self).dot(redozevi_value<Quat>(p_b));
}

// The quaternion is the rotation and p_v the vector it turns: a quarter turn about z takes (1, 0,
// 0) to (0, 1, 0), within rounding.
extern "C" tandu_vector3 tandu_quat_xform(const tandu_quat *p_self, const tandu_vector3 *p_v) {
	FAIL_IF_V(p_self == nullptr || p_v == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	return redozevi_result<tandu_vector3>(redozevi_value<Quat>(p_self).xform(redozevi_value<Vector3>(p_v)));
}

// p_self is the start, reached at p_t 0, and p_b the end, reached at p_t 1. The weight is not
// clamped here.
extern "C" tandu_quat tandu_quat_slerp(const tandu_quat *p_self, const tandu_quat *p_b, const tandu_real p_t) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, redozevi_result<tandu_quat>(Quat()));
	return redozevi_result<tandu_quat>(redozevi_value<Quat>(p_self).slerp(redozevi_value<Quat>(p_b), p_t));
}

// The checks and argument order match tandu_quat_slerp; only the engine operation differs, so the
// two must not be swapped for each other.
extern "C" tandu_quat tandu_quat_slerpni(const tandu_quat *p_self, const tandu_quat *p_b, const tandu_real p_t) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, redozevi_result<tandu_quat>(Quat()));
	return redozevi_result<tandu_quat>(redozevi_value<Quat>(p_self).slerpni(redozevi_value<Quat>(p_b), p_t));
}

extern "C" tandu_quat tandu_quat_cubic_slerp(const tandu_quat *p_self, const tandu_quat *p_b, const tandu_quat *p_pre_a, const tandu_quat *p_post_b, const tandu_real p_t) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr || p_pre_a == nullptr || p_post_b == nullptr, redozevi_result<tandu_quat>(Quat()));
	// The engine call takes the end point first, then the neighbour before the start, then the one
	// after the end. All are of one type, so the compiler would not notice a swapped pair.
	return redozevi_result<tandu_quat>(redozevi_value<Quat>(p_self).cubic_slerp(redozevi_value<Quat>(p_b), redozevi_value<Quat>(p_pre_a), redozevi_value<Quat>(p_post_b), p_t));
}

// p_b is a plain number, so this picks the scaling operator and not the product of two rotations:
// (1, 2, 3, 4) times 2 is (2, 4, 6, 8).
extern "C" tandu_quat tandu_quat_operator_multiply(const tandu_quat *p_self, const tandu_real p_b) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_quat>(Quat()));
	return redozevi_result<tandu_quat>(redozevi_value<Quat>(p_self) * p_b);
}

extern "C" tandu_quat tandu_quat_operator_add(const tandu_quat *p_self, const tandu_quat *p_b) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, redozevi_result<tandu_quat>(Quat()));
	return redozevi_result<tandu_quat>(redozevi_value<Quat>(p_self) + redozevi_value<Quat>(p_b));
}

extern "C" tandu_quat tandu_quat_operator_subtract(const tandu_quat *p_self, const tandu_quat *p_b) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, redozevi_result<tandu_quat>(Quat()));
	return redozevi_result<tandu_quat>(redozevi_value<Quat>(p_self) - redozevi_value<Quat>(p_b));
}

// The divisor is handed on without a test for zero, so the caller has to rule that out.
extern "C" tandu_quat tandu_quat_operator_divide(const tandu_quat *p_self, const tandu_real p_b) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_quat>(Quat()));
	return redozevi_result<tandu_quat>(redozevi_value<Quat>(p_self) / p_b);
}

// Null on either side gives false, even when both pointers are null.
extern "C" tandu_bool tandu_quat_operator_equal(const tandu_quat *p_self, const tandu_quat *p_b) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, false);
	return redozevi_value<Quat>(p_self) == redozevi_value<Quat>(p_b);
}

// The sign of all four components flips. The result stands for the same rotation, yet
// tandu_quat_operator_equal compares values and not rotations.
extern "C" tandu_quat tandu_quat_operator_neg(const tandu_quat *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_quat>(Quat()));
	return redozevi_result<tandu_quat>(-redozevi_value<Quat>(p_self));
}

// Unlike tandu_quat_new_with_axis_angle, this assigns to a Quat that already lives in p_self and
// constructs nothing, so it must not be given raw storage.
extern "C" void tandu_quat_set_axis_angle(tandu_quat *p_self, const tandu_vector3 *p_axis, const tandu_real p_angle) {
	FAIL_IF(p_self == nullptr || p_axis == nullptr);
	redozevi_value<Quat>(p_self).set_axis_angle(redozevi_value<Vector3>(p_axis), p_angle);
}

extern "C" void tandu_quat_new_with_basis(tandu_quat *r_dest, const tandu_basis *p_basis) {
	FAIL_IF(r_dest == nullptr || p_basis == nullptr);
	memnew_placement(r_dest, Quat(redozevi_value<Basis>(p_basis).get_quat()));
}

extern "C" void tandu_quat_new_with_euler(tandu_quat *r_dest, const tandu_vector3 *p_euler) {
	FAIL_IF(r_dest == nullptr || p_euler == nullptr);
	Quat q;
	// The order of the three turns is fixed to the engine's yxz variant. Another order would give
	// a different rotation from the same angles, so callers must supply angles meant for this one.
	q.set_euler_yxz(redozevi_value<Vector3>(p_euler));
	memnew_placement(r_dest, Quat(q));
}
