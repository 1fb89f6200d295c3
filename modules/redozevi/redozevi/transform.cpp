// 3D transforms through the C tables.
// Forwarding of the C entries, one line each: every entry converts its blocks
// and calls the engine operation of the same name.
#include "core/math/transform.h"
#include "core/ustring.h"
#include "modules/redozevi/redozevi_api.h"

// Exposes the engine's 3D Transform, a Basis plus an origin, to C callers. Constructors build into
// raw storage given as r_dest; the other entries read blocks in place and return results by value,
// apart from the two setters, which change p_self. Null input ends an entry early: a constructor
// then leaves r_dest unbuilt, and a getter or operation returns a default value that looks like an
// ordinary result. A block must hold a constructed value before it is passed as p_self.
extern "C" void tandu_transform_new_with_axis_origin(tandu_transform *r_dest, const tandu_vector3 *p_x_axis, const tandu_vector3 *p_y_axis, const tandu_vector3 *p_z_axis, const tandu_vector3 *p_origin) {
	FAIL_IF(r_dest == nullptr || p_x_axis == nullptr || p_y_axis == nullptr || p_z_axis == nullptr || p_origin == nullptr);
	Basis basis;
	// set_axis fills a column, so each vector is where the matching unit axis lands. With axes
	// (2,0,0), (0,1,0), (0,0,1) and origin (5,0,0), the point (1,2,3) maps to (7,2,3).
	basis.set_axis(0, redozevi_value<Vector3>(p_x_axis));
	basis.set_axis(1, redozevi_value<Vector3>(p_y_axis));
	basis.set_axis(2, redozevi_value<Vector3>(p_z_axis));
	memnew_placement(r_dest, Transform(basis, redozevi_value<Vector3>(p_origin)));
}

extern "C" void tandu_transform_new(tandu_transform *r_dest, const tandu_basis *p_basis, const tandu_vector3 *p_origin) {
	FAIL_IF(r_dest == nullptr || p_basis == nullptr || p_origin == nullptr);
	memnew_placement(r_dest, Transform(redozevi_value<Basis>(p_basis), redozevi_value<Vector3>(p_origin)));
}

// The basis comes back as a copy; changing it has no effect on p_self until it is passed to
// tandu_transform_set_basis.
extern "C" tandu_basis tandu_transform_get_basis(const tandu_transform *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_basis>(Basis()));
	return redozevi_result<tandu_basis>(redozevi_value<Transform>(p_self).basis);
}

extern "C" void tandu_transform_set_basis(tandu_transform *p_self, const tandu_basis *p_v) {
	FAIL_IF(p_self == nullptr || p_v == nullptr);
	redozevi_value<Transform>(p_self).basis = redozevi_value<Basis>(p_v);
}

extern "C" tandu_vector3 tandu_transform_get_origin(const tandu_transform *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	return redozevi_result<tandu_vector3>(redozevi_value<Transform>(p_self).origin);
}

extern "C" void tandu_transform_set_origin(tandu_transform *p_self, const tandu_vector3 *p_v) {
	FAIL_IF(p_self == nullptr || p_v == nullptr);
	redozevi_value<Transform>(p_self).origin = redozevi_value<Vector3>(p_v);
}

extern "C" tandu_string tandu_transform_as_string(const tandu_transform *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(String(redozevi_value<Transform>(p_self)));
}

// inverse() transposes the basis, which undoes rotation but not scale: for a basis scaled by 2 the
// transpose still scales by 2, where undoing it takes 0.5. Use tandu_transform_affine_inverse for
// scaled or skewed transforms.
extern "C" tandu_transform tandu_transform_inverse(const tandu_transform *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_transform>(Transform()));
	return redozevi_result<tandu_transform>(redozevi_value<Transform>(p_self).inverse());
}

// Inverts the basis in full, so its determinant must not be zero; a basis scaled by 0 on one axis
// has no inverse.
extern "C" tandu_transform tandu_transform_affine_inverse(const tandu_transform *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_transform>(Transform()));
	return redozevi_result<tandu_transform>(redozevi_value<Transform>(p_self).affine_inverse());
}

extern "C" tandu_transform tandu_transform_orthonormalized(const tandu_transform *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_transform>(Transform()));
	return redozevi_result<tandu_transform>(redozevi_value<Transform>(p_self).orthonormalized());
}

// p_axis is expected to have length 1, and p_phi is in radians.
extern "C" tandu_transform tandu_transform_rotated(const tandu_transform *p_self, const tandu_vector3 *p_axis, const tandu_real p_phi) {
	FAIL_IF_V(p_self == nullptr || p_axis == nullptr, redozevi_result<tandu_transform>(Transform()));
	return redozevi_result<tandu_transform>(redozevi_value<Transform>(p_self).rotated(redozevi_value<Vector3>(p_axis), p_phi));
}

extern "C" tandu_transform tandu_transform_scaled(const tandu_transform *p_self, const tandu_vector3 *p_scale) {
	FAIL_IF_V(p_self == nullptr || p_scale == nullptr, redozevi_result<tandu_transform>(Transform()));
	return redozevi_result<tandu_transform>(redozevi_value<Transform>(p_self).scaled(redozevi_value<Vector3>(p_scale)));
}

extern "C" tandu_transform tandu_transform_translated(const tandu_transform *p_self, const tandu_vector3 *p_ofs) {
	FAIL_IF_V(p_self == nullptr || p_ofs == nullptr, redozevi_result<tandu_transform>(Transform()));
	return redozevi_result<tandu_transform>(redozevi_value<Transform>(p_self).translated(redozevi_value<Vector3>(p_ofs)));
}

// The target must differ from the transform's origin and p_up must not be parallel to the line
// between them, since the new axes come from cross products that would otherwise be zero.
extern "C" tandu_transform tandu_transform_looking_at(const tandu_transform *p_self, const tandu_vector3 *p_target, const tandu_vector3 *p_up) {
	FAIL_IF_V(p_self == nullptr || p_target == nullptr || p_up == nullptr, redozevi_result<tandu_transform>(Transform()));
	return redozevi_result<tandu_transform>(redozevi_value<Transform>(p_self).looking_at(redozevi_value<Vector3>(p_target), redozevi_value<Vector3>(p_up)));
}

extern "C" tandu_plane tandu_transform_xform_plane(const tandu_transform *p_self, const tandu_plane *p_v) {
	FAIL_IF_V(p_self == nullptr || p_v == nullptr, redozevi_result<tandu_plane>(Plane()));
	return redozevi_result<tandu_plane>(redozevi_value<Transform>(p_self).xform(redozevi_value<Plane>(p_v)));
}

extern "C" tandu_plane tandu_transform_xform_inv_plane(const tandu_transform *p_self, const tandu_plane *p_v) {
	FAIL_IF_V(p_self == nullptr || p_v == nullptr, redozevi_result<tandu_plane>(Plane()));
	return redozevi_result<tandu_plane>(redozevi_value<Transform>(p_self).xform_inv(redozevi_value<Plane>(p_v)));
}

extern "C" void tandu_transform_new_identity(tandu_transform *r_dest) {
	FAIL_IF(r_dest == nullptr);
	memnew_placement(r_dest, Transform());
}

// A null operand compares as not equal, even when both are null.
extern "C" tandu_bool tandu_transform_operator_equal(const tandu_transform *p_self, const tandu_transform *p_b) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, false);
	return redozevi_value<Transform>(p_self) == redozevi_value<Transform>(p_b);
}

extern "C" tandu_transform tandu_transform_operator_multiply(const tandu_transform *p_self, const tandu_transform *p_b) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, redozevi_result<tandu_transform>(Transform()));
	// The right operand acts first. With p_self moving by (5,0,0) and p_b scaling by 2, the point
	// (1,0,0) goes to (2,0,0) and then (7,0,0); swapped, it would end at (12,0,0).
	return redozevi_result<tandu_transform>(redozevi_value<Transform>(p_self) * redozevi_value<Transform>(p_b));
}

extern "C" tandu_vector3 tandu_transform_xform_vector3(const tandu_transform *p_self, const tandu_vector3 *p_v) {
	FAIL_IF_V(p_self == nullptr || p_v == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	return redozevi_result<tandu_vector3>(redozevi_value<Transform>(p_self).xform(redozevi_value<Vector3>(p_v)));
}

extern "C" tandu_vector3 tandu_transform_xform_inv_vector3(const tandu_transform *p_self, const tandu_vector3 *p_v) {
	FAIL_IF_V(p_self == nullptr || p_v == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	// Like inverse(), this relies on the transposed basis, so it undoes
	// tandu_transform_xform_vector3 only when the basis has no scale or skew.
	return redozevi_result<tandu_vector3>(redozevi_value<Transform>(p_self).xform_inv(redozevi_value<Vector3>(p_v)));
}

extern "C" tandu_aabb tandu_transform_xform_aabb(const tandu_transform *p_self, const tandu_aabb *p_v) {
	FAIL_IF_V(p_self == nullptr || p_v == nullptr, redozevi_result<tandu_aabb>(AABB()));
	// The result is an axis-aligned box around the transformed one, so rotation can enlarge it: a
	// unit cube turned 45 degrees about Y becomes about 1.41 wide in X and Z.
	return redozevi_result<tandu_aabb>(redozevi_value<Transform>(p_self).xform(redozevi_value<AABB>(p_v)));
}

extern "C" tandu_aabb tandu_transform_xform_inv_aabb(const tandu_transform *p_self, const tandu_aabb *p_v) {
	FAIL_IF_V(p_self == nullptr || p_v == nullptr, redozevi_result<tandu_aabb>(AABB()));
	return redozevi_result<tandu_aabb>(redozevi_value<Transform>(p_self).xform_inv(redozevi_value<AABB>(p_v)));
}

extern "C" void tandu_transform_new_with_quat(tandu_transform *r_dest, const tandu_quat *p_quat) {
	FAIL_IF(r_dest == nullptr || p_quat == nullptr);
	Basis basis;
	// The quaternion supplies only the rotation; the zero Vector3 below means the new transform
	// moves nothing.
	basis.set_quat(redozevi_value<Quat>(p_quat));
	memnew_placement(r_dest, Transform(basis, Vector3()));
}
