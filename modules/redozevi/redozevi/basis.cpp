// Bases through the C tables. Row and axis indices outside 0 to 2 are
// reported and change nothing.
// Forwarding of the C entries, one line each: every entry converts its blocks
// and calls the engine operation of the same name.
#include "core/math/basis.h"
#include "core/math/quat.h"
#include "core/ustring.h"
#include "modules/redozevi/redozevi_api.h"

extern "C" void tandu_basis_new_with_rows(tandu_basis *r_dest, const tandu_vector3 *p_x_axis, const tandu_vector3 *p_y_axis, const tandu_vector3 *p_z_axis) {
	FAIL_IF(r_dest == nullptr || p_x_axis == nullptr || p_y_axis == nullptr || p_z_axis == nullptr);
	memnew_placement(r_dest, Basis(redozevi_value<Vector3>(p_x_axis), redozevi_value<Vector3>(p_y_axis), redozevi_value<Vector3>(p_z_axis)));
}

extern "C" void tandu_basis_new_with_axis_and_angle(tandu_basis *r_dest, const tandu_vector3 *p_axis, const tandu_real p_phi) {
	FAIL_IF(r_dest == nullptr || p_axis == nullptr);
	Basis b;
	b.set_axis_angle(redozevi_value<Vector3>(p_axis), p_phi);
	memnew_placement(r_dest, Basis(b));
}

extern "C" void tandu_basis_new_with_euler(tandu_basis *r_dest, const tandu_vector3 *p_euler) {
	FAIL_IF(r_dest == nullptr || p_euler == nullptr);
	Basis b;
	b.set_euler_yxz(redozevi_value<Vector3>(p_euler));
	memnew_placement(r_dest, Basis(b));
}

extern "C" tandu_string tandu_basis_as_string(const tandu_basis *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(String(redozevi_value<Basis>(p_self)));
}

extern "C" tandu_basis tandu_basis_inverse(const tandu_basis *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_basis>(Basis()));
	return redozevi_result<tandu_basis>(redozevi_value<Basis>(p_self).inverse());
}

extern "C" tandu_basis tandu_basis_transposed(const tandu_basis *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_basis>(Basis()));
	return redozevi_result<tandu_basis>(redozevi_value<Basis>(p_self).transposed());
}

extern "C" tandu_basis tandu_basis_orthonormalized(const tandu_basis *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_basis>(Basis()));
	return redozevi_result<tandu_basis>(redozevi_value<Basis>(p_self).orthonormalized());
}

extern "C" tandu_real tandu_basis_determinant(const tandu_basis *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<Basis>(p_self).determinant();
}

extern "C" tandu_basis tandu_basis_rotated(const tandu_basis *p_self, const tandu_vector3 *p_axis, const tandu_real p_phi) {
	FAIL_IF_V(p_self == nullptr || p_axis == nullptr, redozevi_result<tandu_basis>(Basis()));
	return redozevi_result<tandu_basis>(redozevi_value<Basis>(p_self).rotated(redozevi_value<Vector3>(p_axis), p_phi));
}

extern "C" tandu_basis tandu_basis_scaled(const tandu_basis *p_self, const tandu_vector3 *p_scale) {
	FAIL_IF_V(p_self == nullptr || p_scale == nullptr, redozevi_result<tandu_basis>(Basis()));
	return redozevi_result<tandu_basis>(redozevi_value<Basis>(p_self).scaled(redozevi_value<Vector3>(p_scale)));
}

extern "C" tandu_vector3 tandu_basis_get_scale(const tandu_basis *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	return redozevi_result<tandu_vector3>(redozevi_value<Basis>(p_self).get_scale());
}

extern "C" tandu_vector3 tandu_basis_get_euler(const tandu_basis *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	return redozevi_result<tandu_vector3>(redozevi_value<Basis>(p_self).get_euler_yxz());
}

extern "C" tandu_real tandu_basis_tdotx(const tandu_basis *p_self, const tandu_vector3 *p_with) {
	FAIL_IF_V(p_self == nullptr || p_with == nullptr, 0);
	return redozevi_value<Basis>(p_self).tdotx(redozevi_value<Vector3>(p_with));
}

extern "C" tandu_real tandu_basis_tdoty(const tandu_basis *p_self, const tandu_vector3 *p_with) {
	FAIL_IF_V(p_self == nullptr || p_with == nullptr, 0);
	return redozevi_value<Basis>(p_self).tdoty(redozevi_value<Vector3>(p_with));
}

extern "C" tandu_real tandu_basis_tdotz(const tandu_basis *p_self, const tandu_vector3 *p_with) {
	FAIL_IF_V(p_self == nullptr || p_with == nullptr, 0);
	return redozevi_value<Basis>(p_self).tdotz(redozevi_value<Vector3>(p_with));
}

extern "C" tandu_vector3 tandu_basis_xform(const tandu_basis *p_self, const tandu_vector3 *p_v) {
	FAIL_IF_V(p_self == nullptr || p_v == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	return redozevi_result<tandu_vector3>(redozevi_value<Basis>(p_self).xform(redozevi_value<Vector3>(p_v)));
}

extern "C" tandu_vector3 tandu_basis_xform_inv(const tandu_basis *p_self, const tandu_vector3 *p_v) {
	FAIL_IF_V(p_self == nullptr || p_v == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	return redozevi_result<tandu_vector3>(redozevi_value<Basis>(p_self).xform_inv(redozevi_value<Vector3>(p_v)));
}

extern "C" tandu_int tandu_basis_get_orthogonal_index(const tandu_basis *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<Basis>(p_self).get_orthogonal_index();
}

extern "C" void tandu_basis_new(tandu_basis *r_dest) {
	FAIL_IF(r_dest == nullptr);
	memnew_placement(r_dest, Basis());
}

extern "C" void tandu_basis_new_with_euler_quat(tandu_basis *r_dest, const tandu_quat *p_euler) {
	FAIL_IF(r_dest == nullptr || p_euler == nullptr);
	Basis b;
	b.set_quat(redozevi_value<Quat>(p_euler));
	memnew_placement(r_dest, Basis(b));
}

extern "C" void tandu_basis_get_elements(const tandu_basis *p_self, tandu_vector3 *r_elements) {
	FAIL_IF(p_self == nullptr || r_elements == nullptr);
	redozevi_value<Vector3>(&r_elements[0]) = redozevi_value<Basis>(p_self).get_row(0);
	redozevi_value<Vector3>(&r_elements[1]) = redozevi_value<Basis>(p_self).get_row(1);
	redozevi_value<Vector3>(&r_elements[2]) = redozevi_value<Basis>(p_self).get_row(2);
}

extern "C" tandu_vector3 tandu_basis_get_axis(const tandu_basis *p_self, const tandu_int p_axis) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	FAIL_INDEX_V(p_axis, 3, redozevi_result<tandu_vector3>(Vector3()));
	return redozevi_result<tandu_vector3>(redozevi_value<Basis>(p_self).get_axis(p_axis));
}

extern "C" void tandu_basis_set_axis(tandu_basis *p_self, const tandu_int p_axis, const tandu_vector3 *p_value) {
	FAIL_IF(p_self == nullptr || p_value == nullptr);
	FAIL_INDEX(p_axis, 3);
	redozevi_value<Basis>(p_self).set_axis(p_axis, redozevi_value<Vector3>(p_value));
}

extern "C" tandu_vector3 tandu_basis_get_row(const tandu_basis *p_self, const tandu_int p_row) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	FAIL_INDEX_V(p_row, 3, redozevi_result<tandu_vector3>(Vector3()));
	return redozevi_result<tandu_vector3>(redozevi_value<Basis>(p_self).get_row(p_row));
}

extern "C" void tandu_basis_set_row(tandu_basis *p_self, const tandu_int p_row, const tandu_vector3 *p_value) {
	FAIL_IF(p_self == nullptr || p_value == nullptr);
	FAIL_INDEX(p_row, 3);
	redozevi_value<Basis>(p_self).set_row(p_row, redozevi_value<Vector3>(p_value));
}

extern "C" tandu_bool tandu_basis_operator_equal(const tandu_basis *p_self, const tandu_basis *p_b) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, false);
	return redozevi_value<Basis>(p_self) == redozevi_value<Basis>(p_b);
}

extern "C" tandu_basis tandu_basis_operator_add(const tandu_basis *p_self, const tandu_basis *p_b) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, redozevi_result<tandu_basis>(Basis()));
	return redozevi_result<tandu_basis>(redozevi_value<Basis>(p_self) + redozevi_value<Basis>(p_b));
}

extern "C" tandu_basis tandu_basis_operator_subtract(const tandu_basis *p_self, const tandu_basis *p_b) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, redozevi_result<tandu_basis>(Basis()));
	return redozevi_result<tandu_basis>(redozevi_value<Basis>(p_self) - redozevi_value<Basis>(p_b));
}

extern "C" tandu_basis tandu_basis_operator_multiply_vector(const tandu_basis *p_self, const tandu_basis *p_b) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, redozevi_result<tandu_basis>(Basis()));
	return redozevi_result<tandu_basis>(redozevi_value<Basis>(p_self) * redozevi_value<Basis>(p_b));
}

extern "C" tandu_basis tandu_basis_operator_multiply_scalar(const tandu_basis *p_self, const tandu_real p_b) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_basis>(Basis()));
	return redozevi_result<tandu_basis>(redozevi_value<Basis>(p_self) * p_b);
}

extern "C" tandu_basis tandu_basis_slerp(const tandu_basis *p_self, const tandu_basis *p_b, const tandu_real p_t) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, redozevi_result<tandu_basis>(Basis()));
	return redozevi_result<tandu_basis>(redozevi_value<Basis>(p_self).slerp(redozevi_value<Basis>(p_b), p_t));
}

extern "C" tandu_quat tandu_basis_get_quat(const tandu_basis *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_quat>(Quat()));
	return redozevi_result<tandu_quat>(redozevi_value<Basis>(p_self).get_quat());
}

extern "C" void tandu_basis_set_quat(tandu_basis *p_self, const tandu_quat *p_quat) {
	FAIL_IF(p_self == nullptr || p_quat == nullptr);
	redozevi_value<Basis>(p_self).set_quat(redozevi_value<Quat>(p_quat));
}

extern "C" void tandu_basis_set_axis_angle_scale(tandu_basis *p_self, const tandu_vector3 *p_axis, tandu_real p_phi, const tandu_vector3 *p_scale) {
	FAIL_IF(p_self == nullptr || p_axis == nullptr || p_scale == nullptr);
	redozevi_value<Basis>(p_self).set_axis_angle_scale(redozevi_value<Vector3>(p_axis), p_phi, redozevi_value<Vector3>(p_scale));
}

extern "C" void tandu_basis_set_euler_scale(tandu_basis *p_self, const tandu_vector3 *p_euler, const tandu_vector3 *p_scale) {
	FAIL_IF(p_self == nullptr || p_euler == nullptr || p_scale == nullptr);
	redozevi_value<Basis>(p_self).set_euler_scale(redozevi_value<Vector3>(p_euler), redozevi_value<Vector3>(p_scale));
}

extern "C" void tandu_basis_set_quat_scale(tandu_basis *p_self, const tandu_quat *p_quat, const tandu_vector3 *p_scale) {
	FAIL_IF(p_self == nullptr || p_quat == nullptr || p_scale == nullptr);
	redozevi_value<Basis>(p_self).set_quat_scale(redozevi_value<Quat>(p_quat), redozevi_value<Vector3>(p_scale));
}
