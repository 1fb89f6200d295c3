// 2D transforms through the C tables.
// Forwarding of the C entries, one line each: every entry converts its blocks
// and calls the engine operation of the same name.
#include "core/math/transform_2d.h"
#include "core/ustring.h"
#include "modules/redozevi/redozevi_api.h"

// Exposes the engine's 2D Transform2D, two axis vectors plus an origin, to C callers. Constructors
// build into raw storage at r_dest and leave it unbuilt when an input pointer is null. The
// remaining entries do not change p_self: they read it in place and return a new value, so
// operations chain by passing one result's address to the next. On a null pointer they return a
// default, zero or false, which the result alone does not tell apart from a real answer.
extern "C" void tandu_transform2d_new(tandu_transform2d *r_dest, const tandu_real p_rot, const tandu_vector2 *p_pos) {
	FAIL_IF(r_dest == nullptr || p_pos == nullptr);
	// The angle is in radians. With p_rot of pi/2 and p_pos (3,4), the x axis becomes (0,1), so
	// the point (1,0) maps to (3,5).
	memnew_placement(r_dest, Transform2D(p_rot, redozevi_value<Vector2>(p_pos)));
}

extern "C" void tandu_transform2d_new_axis_origin(tandu_transform2d *r_dest, const tandu_vector2 *p_x_axis, const tandu_vector2 *p_y_axis, const tandu_vector2 *p_origin) {
	FAIL_IF(r_dest == nullptr || p_x_axis == nullptr || p_y_axis == nullptr || p_origin == nullptr);
	// The six numbers go in by axis, x axis first, not by matrix row. Axes (2,0) and (0,3) with
	// origin (5,7) pass 2, 0, 0, 3, 5, 7, and the point (1,1) maps to (7,10).
	memnew_placement(r_dest, Transform2D(redozevi_value<Vector2>(p_x_axis).x, redozevi_value<Vector2>(p_x_axis).y, redozevi_value<Vector2>(p_y_axis).x, redozevi_value<Vector2>(p_y_axis).y, redozevi_value<Vector2>(p_origin).x, redozevi_value<Vector2>(p_origin).y));
}

extern "C" tandu_string tandu_transform2d_as_string(const tandu_transform2d *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(String(redozevi_value<Transform2D>(p_self)));
}

// Holds for rotation and translation only, as the axes are transposed instead of inverted; a
// scaled transform needs tandu_transform2d_affine_inverse.
extern "C" tandu_transform2d tandu_transform2d_inverse(const tandu_transform2d *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_transform2d>(Transform2D()));
	return redozevi_result<tandu_transform2d>(redozevi_value<Transform2D>(p_self).inverse());
}

// Divides by the determinant, so the two axes must not be parallel or zero.
extern "C" tandu_transform2d tandu_transform2d_affine_inverse(const tandu_transform2d *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_transform2d>(Transform2D()));
	return redozevi_result<tandu_transform2d>(redozevi_value<Transform2D>(p_self).affine_inverse());
}

extern "C" tandu_real tandu_transform2d_get_rotation(const tandu_transform2d *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<Transform2D>(p_self).get_rotation();
}

extern "C" tandu_vector2 tandu_transform2d_get_origin(const tandu_transform2d *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_vector2>(Vector2()));
	return redozevi_result<tandu_vector2>(redozevi_value<Transform2D>(p_self).get_origin());
}

// A null p_self gives (0,0), whereas an identity transform gives (1,1).
extern "C" tandu_vector2 tandu_transform2d_get_scale(const tandu_transform2d *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_vector2>(Vector2()));
	return redozevi_result<tandu_vector2>(redozevi_value<Transform2D>(p_self).get_scale());
}

extern "C" tandu_transform2d tandu_transform2d_orthonormalized(const tandu_transform2d *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_transform2d>(Transform2D()));
	return redozevi_result<tandu_transform2d>(redozevi_value<Transform2D>(p_self).orthonormalized());
}

extern "C" tandu_transform2d tandu_transform2d_rotated(const tandu_transform2d *p_self, const tandu_real p_phi) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_transform2d>(Transform2D()));
	return redozevi_result<tandu_transform2d>(redozevi_value<Transform2D>(p_self).rotated(p_phi));
}

extern "C" tandu_transform2d tandu_transform2d_scaled(const tandu_transform2d *p_self, const tandu_vector2 *p_scale) {
	FAIL_IF_V(p_self == nullptr || p_scale == nullptr, redozevi_result<tandu_transform2d>(Transform2D()));
	return redozevi_result<tandu_transform2d>(redozevi_value<Transform2D>(p_self).scaled(redozevi_value<Vector2>(p_scale)));
}

extern "C" tandu_transform2d tandu_transform2d_translated(const tandu_transform2d *p_self, const tandu_vector2 *p_offset) {
	FAIL_IF_V(p_self == nullptr || p_offset == nullptr, redozevi_result<tandu_transform2d>(Transform2D()));
	return redozevi_result<tandu_transform2d>(redozevi_value<Transform2D>(p_self).translated(redozevi_value<Vector2>(p_offset)));
}

extern "C" tandu_vector2 tandu_transform2d_xform_vector2(const tandu_transform2d *p_self, const tandu_vector2 *p_v) {
	FAIL_IF_V(p_self == nullptr || p_v == nullptr, redozevi_result<tandu_vector2>(Vector2()));
	return redozevi_result<tandu_vector2>(redozevi_value<Transform2D>(p_self).xform(redozevi_value<Vector2>(p_v)));
}

extern "C" tandu_vector2 tandu_transform2d_xform_inv_vector2(const tandu_transform2d *p_self, const tandu_vector2 *p_v) {
	FAIL_IF_V(p_self == nullptr || p_v == nullptr, redozevi_result<tandu_vector2>(Vector2()));
	return redozevi_result<tandu_vector2>(redozevi_value<Transform2D>(p_self).xform_inv(redozevi_value<Vector2>(p_v)));
}

// Only the axes are applied and the origin is left out, which suits directions and sizes. With
// axes (2,0), (0,3) and origin (5,7), (1,1) gives (2,3) here but (7,10) from
// tandu_transform2d_xform_vector2.
extern "C" tandu_vector2 tandu_transform2d_basis_xform_vector2(const tandu_transform2d *p_self, const tandu_vector2 *p_v) {
	FAIL_IF_V(p_self == nullptr || p_v == nullptr, redozevi_result<tandu_vector2>(Vector2()));
	return redozevi_result<tandu_vector2>(redozevi_value<Transform2D>(p_self).basis_xform(redozevi_value<Vector2>(p_v)));
}

// Uses the transposed axes, so it reverses tandu_transform2d_basis_xform_vector2 only for axes of
// length 1 at right angles.
extern "C" tandu_vector2 tandu_transform2d_basis_xform_inv_vector2(const tandu_transform2d *p_self, const tandu_vector2 *p_v) {
	FAIL_IF_V(p_self == nullptr || p_v == nullptr, redozevi_result<tandu_vector2>(Vector2()));
	return redozevi_result<tandu_vector2>(redozevi_value<Transform2D>(p_self).basis_xform_inv(redozevi_value<Vector2>(p_v)));
}

// p_c is the weight of p_m: 0 gives p_self and 1 gives p_m. Between origins (0,0) and (10,0), a
// weight of 0.25 puts the origin at (2.5,0).
extern "C" tandu_transform2d tandu_transform2d_interpolate_with(const tandu_transform2d *p_self, const tandu_transform2d *p_m, const tandu_real p_c) {
	FAIL_IF_V(p_self == nullptr || p_m == nullptr, redozevi_result<tandu_transform2d>(Transform2D()));
	return redozevi_result<tandu_transform2d>(redozevi_value<Transform2D>(p_self).interpolate_with(redozevi_value<Transform2D>(p_m), p_c));
}

extern "C" tandu_bool tandu_transform2d_operator_equal(const tandu_transform2d *p_self, const tandu_transform2d *p_b) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, false);
	return redozevi_value<Transform2D>(p_self) == redozevi_value<Transform2D>(p_b);
}

extern "C" tandu_transform2d tandu_transform2d_operator_multiply(const tandu_transform2d *p_self, const tandu_transform2d *p_b) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, redozevi_result<tandu_transform2d>(Transform2D()));
	// p_b is applied to a point before p_self, so swapping the operands generally changes the
	// result.
	return redozevi_result<tandu_transform2d>(redozevi_value<Transform2D>(p_self) * redozevi_value<Transform2D>(p_b));
}

extern "C" void tandu_transform2d_new_identity(tandu_transform2d *r_dest) {
	FAIL_IF(r_dest == nullptr);
	memnew_placement(r_dest, Transform2D());
}

// A rotated rectangle is returned as the axis-aligned one that encloses it, so a unit square
// turned 45 degrees comes back about 1.41 on each side.
extern "C" tandu_rect2 tandu_transform2d_xform_rect2(const tandu_transform2d *p_self, const tandu_rect2 *p_v) {
	FAIL_IF_V(p_self == nullptr || p_v == nullptr, redozevi_result<tandu_rect2>(Rect2()));
	return redozevi_result<tandu_rect2>(redozevi_value<Transform2D>(p_self).xform(redozevi_value<Rect2>(p_v)));
}

// Running a rectangle through xform and then through this entry may return a larger one, because
// each step takes a new enclosure.
extern "C" tandu_rect2 tandu_transform2d_xform_inv_rect2(const tandu_transform2d *p_self, const tandu_rect2 *p_v) {
	FAIL_IF_V(p_self == nullptr || p_v == nullptr, redozevi_result<tandu_rect2>(Rect2()));
	return redozevi_result<tandu_rect2>(redozevi_value<Transform2D>(p_self).xform_inv(redozevi_value<Rect2>(p_v)));
}
