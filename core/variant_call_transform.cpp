/*
 * Bridges script calls on Quat, Transform2D, Basis and Transform values to the matching C++ math
 * methods. A thunk receives the called value in p_self and its arguments as an array of pointers,
 * unpacks them, calls the math type and stores any result through r_ret. The static tables pair
 * script names with these thunks and state their result and argument types, and
 * register_transform_methods hands one table per type to register_rows. Thunks index p_args
 * without checking a count, so the caller must supply as many arguments as the row lists, defaults
 * filled in. The thunks keep no state of their own.
 */
#include "core/variant_call.h"

#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/variant_internal.h"

// The methods of Quat, Transform2D, Basis and Transform. All return a new
// value computed from the held one, except Quat's set_euler and
// set_axis_angle, which replace the quaternion held by the called value and
// return nothing. Transform2D, Basis and Transform are read in place through
// the value's box.

namespace {

// ---- Quat ----

_FORCE_INLINE_ Quat &_quat(Variant &p_self) {
	// The reference is mutable and points into the Variant itself. set_euler and set_axis_angle
	// depend on this: with a copy their change would be lost on return. The type is not tested
	// here, so p_self must already hold a QUAT.
	return VariantInternal::get<Quat>(p_self);
}

void _call_Quat_length(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _quat(p_self).length();
}

// Saves the square root when lengths are only compared: (1, 2, 3, 4) gives 30.
void _call_Quat_length_squared(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _quat(p_self).length_squared();
}

void _call_Quat_normalized(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _quat(p_self).normalized();
}

// Compares with a tolerance, so a quaternion with slight rounding drift still counts as
// normalized.
void _call_Quat_is_normalized(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _quat(p_self).is_normalized();
}

// Computed as the conjugate, which undoes the rotation only when the quaternion has unit length;
// normalize first if that is not certain.
void _call_Quat_inverse(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _quat(p_self).inverse();
}

// For unit quaternions 1 means equal and -1 means opposite signs, which is still the same
// rotation, so test the absolute value when comparing rotations.
void _call_Quat_dot(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _quat(p_self).dot(variant_as<Quat>(*p_args[0]));
}

// Rotates the vector. The quaternion must have unit length for the result to be a pure rotation.
void _call_Quat_xform(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _quat(p_self).xform(variant_as<Vector3>(*p_args[0]));
}

// Takes the shorter way round: when the dot product of the two is negative, one end is negated
// before interpolating. Both must have unit length.
void _call_Quat_slerp(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _quat(p_self).slerp(variant_as<Quat>(*p_args[0]), variant_as<real_t>(*p_args[1]));
}

// Same arguments as slerp but without the sign test, so the path may go the long way round when
// the two quaternions have a negative dot product.
void _call_Quat_slerpni(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _quat(p_self).slerpni(variant_as<Quat>(*p_args[0]), variant_as<real_t>(*p_args[1]));
}

// The argument order is b, pre_a, post_b, t, as in the row. The called value and b are the ends of
// the segment, while pre_a and post_b are the neighbouring keys that shape the curve.
void _call_Quat_cubic_slerp(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _quat(p_self).cubic_slerp(variant_as<Quat>(*p_args[0]), variant_as<Quat>(*p_args[1]), variant_as<Quat>(*p_args[2]), variant_as<real_t>(*p_args[3]));
}

// Script Euler angles are those of the Y, X, Z order.
void _call_Quat_get_euler(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _quat(p_self).get_euler_yxz();
}

// Takes the angles in the same Y, X, Z order that get_euler returns, so the two round-trip. r_ret
// is left untouched, in step with the false in the row's "returns a value" column.
void _call_Quat_set_euler(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	_quat(p_self).set_euler_yxz(variant_as<Vector3>(*p_args[0]));
}

// The angle is in radians and the axis should have length 1. A quarter turn about (0, 1, 0) stores
// roughly (0, 0.707, 0, 0.707), since the half angle is used. r_ret is left untouched.
void _call_Quat_set_axis_angle(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	_quat(p_self).set_axis_angle(variant_as<Vector3>(*p_args[0]), variant_as<real_t>(*p_args[1]));
}

// ---- Transform2D ----

_FORCE_INLINE_ const Transform2D &_transform2d(const Variant &p_self) {
	// Const, unlike _quat: no thunk for this type changes the called value. Callers must pass a
	// TRANSFORM2D, as the type is not tested here.
	return VariantInternal::transform2d(p_self);
}

// Quick form that transposes the axes, right only for rotation and translation. With scale or skew
// use affine_inverse.
void _call_Transform2D_inverse(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _transform2d(p_self).inverse();
}

// Divides by the determinant, so it handles scale and skew but needs a determinant other than
// zero. A scale of 2 comes back as 0.5, where inverse would keep 2.
void _call_Transform2D_affine_inverse(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _transform2d(p_self).affine_inverse();
}

// In radians, the unit that rotated takes.
void _call_Transform2D_get_rotation(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _transform2d(p_self).get_rotation();
}

void _call_Transform2D_get_origin(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _transform2d(p_self).get_origin();
}

void _call_Transform2D_get_scale(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _transform2d(p_self).get_scale();
}

// Drops scale and skew from the axes and keeps the origin, which makes the result fit for inverse
// and xform_inv.
void _call_Transform2D_orthonormalized(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _transform2d(p_self).orthonormalized();
}

// The rotation is applied after the held transform, so the origin turns about (0, 0) along with
// the axes.
void _call_Transform2D_rotated(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _transform2d(p_self).rotated(variant_as<real_t>(*p_args[0]));
}

// Scales the origin as well as the axes: an origin of (3, 1) scaled by (2, 2) becomes (6, 2).
void _call_Transform2D_scaled(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _transform2d(p_self).scaled(variant_as<Vector2>(*p_args[0]));
}

// The offset is measured along the transform's own axes, unlike rotated and scaled, which work in
// the parent space. With axes scaled by 2, an offset of (1, 0) moves the origin by (2, 0).
void _call_Transform2D_translated(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _transform2d(p_self).translated(variant_as<Vector2>(*p_args[0]));
}

// xform and xform_inv take any value and answer by its own type: points and
// rectangles are transformed, anything else gives Nil.
void _call_Transform2D_xform(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const Transform2D &self = _transform2d(p_self);
	const Variant &v = *p_args[0];
	// The exact type decides, with no conversion. The default branch must assign too, or r_ret
	// would keep whatever it held before the call.
	switch (v.get_type()) {
		case Variant::VECTOR2:
			r_ret = self.xform(VariantInternal::get<Vector2>(v));
			break;
		case Variant::RECT2:
			// A Rect2 cannot be tilted, so the result is the upright rectangle around the mapped
			// corners. A quarter turn takes position (0, 0), size (2, 1) to position (-1, 0), size
			// (1, 2); at other angles the rectangle grows.
			r_ret = self.xform(VariantInternal::get<Rect2>(v));
			break;
		default:
			r_ret = Variant();
			break;
	}
}

// Uses the transposed axes, so it undoes xform only for transforms without scale or skew. With a
// scale of 2 and no translation, (1, 0) goes to (2, 0) and back to (4, 0). For a scaled transform
// call xform on its affine_inverse.
void _call_Transform2D_xform_inv(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const Transform2D &self = _transform2d(p_self);
	const Variant &v = *p_args[0];
	switch (v.get_type()) {
		case Variant::VECTOR2:
			r_ret = self.xform_inv(VariantInternal::get<Vector2>(v));
			break;
		case Variant::RECT2:
			r_ret = self.xform_inv(VariantInternal::get<Rect2>(v));
			break;
		default:
			r_ret = Variant();
			break;
	}
}

// Registered as taking a Vector2, yet they try no conversion: any other type
// gives Nil.
void _call_Transform2D_basis_xform(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const Variant &v = *p_args[0];
	if (v.get_type() == Variant::VECTOR2) {
		// The axes alone are applied and the origin is ignored, which suits directions and sizes
		// rather than points.
		r_ret = _transform2d(p_self).basis_xform(VariantInternal::get<Vector2>(v));
	} else {
		r_ret = Variant();
	}
}

// Ignores the origin as basis_xform does, and undoes it only when the axes are orthonormal, since
// it multiplies by their transpose.
void _call_Transform2D_basis_xform_inv(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const Variant &v = *p_args[0];
	if (v.get_type() == Variant::VECTOR2) {
		r_ret = _transform2d(p_self).basis_xform_inv(VariantInternal::get<Vector2>(v));
	} else {
		r_ret = Variant();
	}
}

// Weight 0 gives the called transform and 1 the argument. Rotation and scale are blended
// separately, so a turn does not shrink the axes midway.
void _call_Transform2D_interpolate_with(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _transform2d(p_self).interpolate_with(variant_as<Transform2D>(*p_args[0]), variant_as<real_t>(*p_args[1]));
}

// ---- Basis ----

_FORCE_INLINE_ const Basis &_basis(const Variant &p_self) {
	return VariantInternal::basis(p_self);
}

// A full matrix inverse, so scale is handled, unlike in the inverse of the two transform types. It
// needs a determinant other than zero.
void _call_Basis_inverse(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _basis(p_self).inverse();
}

// Equals the inverse only for an orthonormal basis, where it is cheaper.
void _call_Basis_transposed(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _basis(p_self).transposed();
}

void _call_Basis_orthonormalized(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _basis(p_self).orthonormalized();
}

// The signed volume scale: a scale of (2, 3, 4) gives 24. It is negative when the basis mirrors,
// and zero means that no inverse exists.
void _call_Basis_determinant(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _basis(p_self).determinant();
}

// The axis must have length 1. The turn is applied after the held basis, thus about an axis of the
// parent space.
void _call_Basis_rotated(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _basis(p_self).rotated(variant_as<Vector3>(*p_args[0]), variant_as<real_t>(*p_args[1]));
}

// Scales along the parent's axes, not the basis's own. After a quarter turn about Z, a scale of
// (2, 1, 1) leaves the X axis at (0, 1, 0) and stretches the Y axis from (-1, 0, 0) to (-2, 0, 0).
void _call_Basis_scaled(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _basis(p_self).scaled(variant_as<Vector3>(*p_args[0]));
}

void _call_Basis_get_scale(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _basis(p_self).get_scale();
}

// Y, X, Z order, to agree with Quat's get_euler and set_euler.
void _call_Basis_get_euler(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _basis(p_self).get_euler_yxz();
}

// Dot product of the argument with the basis's X column; tdoty and tdotz do the same for Y and Z.
// The three together are the components of xform_inv. With X scaled to 2, (3, 0, 0) gives 6.
void _call_Basis_tdotx(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _basis(p_self).tdotx(variant_as<Vector3>(*p_args[0]));
}

void _call_Basis_tdoty(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _basis(p_self).tdoty(variant_as<Vector3>(*p_args[0]));
}

void _call_Basis_tdotz(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _basis(p_self).tdotz(variant_as<Vector3>(*p_args[0]));
}

void _call_Basis_xform(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _basis(p_self).xform(variant_as<Vector3>(*p_args[0]));
}

// Multiplies by the transpose, so it reverses xform only for an orthonormal basis. Otherwise call
// xform on the inverse.
void _call_Basis_xform_inv(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _basis(p_self).xform_inv(variant_as<Vector3>(*p_args[0]));
}

// Index from 0 to 23 among the right-angled orientations, after rounding the elements. 0 is the
// identity but is also returned when nothing matches, so it does not prove a match.
void _call_Basis_get_orthogonal_index(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _basis(p_self).get_orthogonal_index();
}

// Interpolates as a rotation through quaternions instead of blending matrix elements, so both ends
// should be rotations.
void _call_Basis_slerp(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _basis(p_self).slerp(variant_as<Basis>(*p_args[0]), variant_as<real_t>(*p_args[1]));
}

void _call_Basis_is_equal_approx(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const Basis &self = _basis(p_self);
	// The math method compares its first two arguments, so self is passed as an operand besides
	// being the object called. p_args[1] is read unconditionally: when a script omits epsilon, the
	// row's default must already be in place.
	r_ret = self.is_equal_approx(self, variant_as<Basis>(*p_args[0]), variant_as<real_t>(*p_args[1]));
}

// Orthonormalizes first and flips a mirrored basis, because a quaternion can hold neither scale
// nor reflection.
void _call_Basis_get_rotation_quat(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _basis(p_self).get_rotation_quat();
}

// ---- Transform ----

_FORCE_INLINE_ const Transform &_transform(const Variant &p_self) {
	return VariantInternal::transform(p_self);
}

// Transposes the basis, so it is right only for rotation plus translation; affine_inverse covers
// scale and skew.
void _call_Transform_inverse(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _transform(p_self).inverse();
}

void _call_Transform_affine_inverse(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _transform(p_self).affine_inverse();
}

void _call_Transform_orthonormalized(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _transform(p_self).orthonormalized();
}

// Turns the origin too: a quarter turn about (0, 1, 0) takes an origin of (1, 0, 0) to (0, 0, -1).
// The axis must have length 1.
void _call_Transform_rotated(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _transform(p_self).rotated(variant_as<Vector3>(*p_args[0]), variant_as<real_t>(*p_args[1]));
}

void _call_Transform_scaled(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _transform(p_self).scaled(variant_as<Vector3>(*p_args[0]));
}

// Moves along the transform's own axes, so its rotation and scale affect the offset, whereas
// scaled and rotated act in the parent space.
void _call_Transform_translated(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _transform(p_self).translated(variant_as<Vector3>(*p_args[0]));
}

// Keeps the origin and builds new axes with -Z towards the target, so earlier rotation and scale
// are lost. The target is a point in the parent space; it must differ from the origin, and up must
// not be parallel to the line of sight.
void _call_Transform_looking_at(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _transform(p_self).looking_at(variant_as<Vector3>(*p_args[0]), variant_as<Vector3>(*p_args[1]));
}

// Rotation is interpolated spherically, scale and origin linearly, with weight 0 giving the called
// transform.
void _call_Transform_interpolate_with(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _transform(p_self).interpolate_with(variant_as<Transform>(*p_args[0]), variant_as<real_t>(*p_args[1]));
}

// Points, planes and boxes are transformed; anything else gives Nil.
//
// A plane is normalised before it is mapped: the transform maps the point
// n * d, which lies on the plane only when n has length 1, so a plane given
// with a longer or shorter normal would come out as a different plane. A
// plane without normal stays all zero.
void _call_Transform_xform(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const Transform &self = _transform(p_self);
	const Variant &v = *p_args[0];
	switch (v.get_type()) {
		case Variant::VECTOR3:
			r_ret = self.xform(VariantInternal::get<Vector3>(v));
			break;
		case Variant::PLANE:
			// Normal (0, 2, 0) with d = 4 is the plane y = 2, but n * d would be (0, 8, 0).
			// Normalized to (0, 1, 0) with d = 2, it gives (0, 2, 0), which lies on the plane.
			r_ret = self.xform(VariantInternal::get<Plane>(v).normalized());
			break;
		case Variant::AABB:
			// The result is the axis-aligned box around the mapped box, so rotation can enlarge
			// it, and mapping it back need not restore the original size.
			r_ret = self.xform(VariantInternal::aabb(v));
			break;
		default:
			r_ret = Variant();
			break;
	}
}

// Mirrors xform's type choice, but subtracts the origin and multiplies by the transposed basis, so
// it is a true inverse only without scale or skew. With scale 2 and origin (1, 0, 0), xform takes
// (3, 0, 0) to (7, 0, 0), and this takes that to (12, 0, 0).
void _call_Transform_xform_inv(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const Transform &self = _transform(p_self);
	const Variant &v = *p_args[0];
	switch (v.get_type()) {
		case Variant::VECTOR3:
			r_ret = self.xform_inv(VariantInternal::get<Vector3>(v));
			break;
		case Variant::PLANE:
			r_ret = self.xform_inv(VariantInternal::get<Plane>(v).normalized());
			break;
		case Variant::AABB:
			r_ret = self.xform_inv(VariantInternal::aabb(v));
			break;
		default:
			r_ret = Variant();
			break;
	}
}

} // namespace

// In registration order. Every row is const, the two Quat setters included;
// all return a value but those two. Basis's is_equal_approx is the only row
// with a default.
static const _VariantCall::MethodRow quat_rows[] = {
	// name, thunk, result, returns a value, const, arguments, defaults of the last arguments
	{ "length", _call_Quat_length, Variant::REAL, true, true, {}, {} },
	{ "length_squared", _call_Quat_length_squared, Variant::REAL, true, true, {}, {} },
	{ "normalized", _call_Quat_normalized, Variant::QUAT, true, true, {}, {} },
	{ "is_normalized", _call_Quat_is_normalized, Variant::BOOL, true, true, {}, {} },
	{ "inverse", _call_Quat_inverse, Variant::QUAT, true, true, {}, {} },
	{ "dot", _call_Quat_dot, Variant::REAL, true, true, { { "b", Variant::QUAT } }, {} },
	{ "xform", _call_Quat_xform, Variant::VECTOR3, true, true, { { "v", Variant::VECTOR3 } }, {} },
	{ "slerp", _call_Quat_slerp, Variant::QUAT, true, true, { { "b", Variant::QUAT }, { "t", Variant::REAL } }, {} },
	{ "slerpni", _call_Quat_slerpni, Variant::QUAT, true, true, { { "b", Variant::QUAT }, { "t", Variant::REAL } }, {} },
	{ "cubic_slerp", _call_Quat_cubic_slerp, Variant::QUAT, true, true, { { "b", Variant::QUAT }, { "pre_a", Variant::QUAT }, { "post_b", Variant::QUAT }, { "t", Variant::REAL } }, {} },
	{ "get_euler", _call_Quat_get_euler, Variant::VECTOR3, true, true, {}, {} },
	{ "set_euler", _call_Quat_set_euler, Variant::NIL, false, true, { { "euler", Variant::VECTOR3 } }, {} },
	{ "set_axis_angle", _call_Quat_set_axis_angle, Variant::NIL, false, true, { { "axis", Variant::VECTOR3 }, { "angle", Variant::REAL } }, {} },
};

// The NIL entries of xform and xform_inv stand for a type that varies: the argument may be
// anything and the result follows it. Keep argument lists in step with the indices and types the
// thunks read.
static const _VariantCall::MethodRow transform2d_rows[] = {
	{ "inverse", _call_Transform2D_inverse, Variant::TRANSFORM2D, true, true, {}, {} },
	{ "affine_inverse", _call_Transform2D_affine_inverse, Variant::TRANSFORM2D, true, true, {}, {} },
	{ "get_rotation", _call_Transform2D_get_rotation, Variant::REAL, true, true, {}, {} },
	{ "get_origin", _call_Transform2D_get_origin, Variant::VECTOR2, true, true, {}, {} },
	{ "get_scale", _call_Transform2D_get_scale, Variant::VECTOR2, true, true, {}, {} },
	{ "orthonormalized", _call_Transform2D_orthonormalized, Variant::TRANSFORM2D, true, true, {}, {} },
	{ "rotated", _call_Transform2D_rotated, Variant::TRANSFORM2D, true, true, { { "phi", Variant::REAL } }, {} },
	{ "scaled", _call_Transform2D_scaled, Variant::TRANSFORM2D, true, true, { { "scale", Variant::VECTOR2 } }, {} },
	{ "translated", _call_Transform2D_translated, Variant::TRANSFORM2D, true, true, { { "offset", Variant::VECTOR2 } }, {} },
	{ "xform", _call_Transform2D_xform, Variant::NIL, true, true, { { "v", Variant::NIL } }, {} },
	{ "xform_inv", _call_Transform2D_xform_inv, Variant::NIL, true, true, { { "v", Variant::NIL } }, {} },
	{ "basis_xform", _call_Transform2D_basis_xform, Variant::VECTOR2, true, true, { { "v", Variant::VECTOR2 } }, {} },
	{ "basis_xform_inv", _call_Transform2D_basis_xform_inv, Variant::VECTOR2, true, true, { { "v", Variant::VECTOR2 } }, {} },
	{ "interpolate_with", _call_Transform2D_interpolate_with, Variant::TRANSFORM2D, true, true, { { "transform", Variant::TRANSFORM2D }, { "weight", Variant::REAL } }, {} },
};

// The single default of is_equal_approx belongs to the last argument, epsilon, so b stays
// required.
static const _VariantCall::MethodRow basis_rows[] = {
	{ "inverse", _call_Basis_inverse, Variant::BASIS, true, true, {}, {} },
	{ "transposed", _call_Basis_transposed, Variant::BASIS, true, true, {}, {} },
	{ "orthonormalized", _call_Basis_orthonormalized, Variant::BASIS, true, true, {}, {} },
	{ "determinant", _call_Basis_determinant, Variant::REAL, true, true, {}, {} },
	{ "rotated", _call_Basis_rotated, Variant::BASIS, true, true, { { "axis", Variant::VECTOR3 }, { "phi", Variant::REAL } }, {} },
	{ "scaled", _call_Basis_scaled, Variant::BASIS, true, true, { { "scale", Variant::VECTOR3 } }, {} },
	{ "get_scale", _call_Basis_get_scale, Variant::VECTOR3, true, true, {}, {} },
	{ "get_euler", _call_Basis_get_euler, Variant::VECTOR3, true, true, {}, {} },
	{ "tdotx", _call_Basis_tdotx, Variant::REAL, true, true, { { "with", Variant::VECTOR3 } }, {} },
	{ "tdoty", _call_Basis_tdoty, Variant::REAL, true, true, { { "with", Variant::VECTOR3 } }, {} },
	{ "tdotz", _call_Basis_tdotz, Variant::REAL, true, true, { { "with", Variant::VECTOR3 } }, {} },
	{ "xform", _call_Basis_xform, Variant::VECTOR3, true, true, { { "v", Variant::VECTOR3 } }, {} },
	{ "xform_inv", _call_Basis_xform_inv, Variant::VECTOR3, true, true, { { "v", Variant::VECTOR3 } }, {} },
	{ "get_orthogonal_index", _call_Basis_get_orthogonal_index, Variant::INT, true, true, {}, {} },
	{ "slerp", _call_Basis_slerp, Variant::BASIS, true, true, { { "b", Variant::BASIS }, { "t", Variant::REAL } }, {} },
	{ "is_equal_approx", _call_Basis_is_equal_approx, Variant::BOOL, true, true, { { "b", Variant::BASIS }, { "epsilon", Variant::REAL } }, { _VariantCall::default_real(0.00001) } },
	{ "get_rotation_quat", _call_Basis_get_rotation_quat, Variant::QUAT, true, true, {}, {} },
};

// As with Transform2D, xform and xform_inv declare NIL for argument and result because both depend
// on the value passed.
static const _VariantCall::MethodRow transform_rows[] = {
	{ "inverse", _call_Transform_inverse, Variant::TRANSFORM, true, true, {}, {} },
	{ "affine_inverse", _call_Transform_affine_inverse, Variant::TRANSFORM, true, true, {}, {} },
	{ "orthonormalized", _call_Transform_orthonormalized, Variant::TRANSFORM, true, true, {}, {} },
	{ "rotated", _call_Transform_rotated, Variant::TRANSFORM, true, true, { { "axis", Variant::VECTOR3 }, { "phi", Variant::REAL } }, {} },
	{ "scaled", _call_Transform_scaled, Variant::TRANSFORM, true, true, { { "scale", Variant::VECTOR3 } }, {} },
	{ "translated", _call_Transform_translated, Variant::TRANSFORM, true, true, { { "ofs", Variant::VECTOR3 } }, {} },
	{ "looking_at", _call_Transform_looking_at, Variant::TRANSFORM, true, true, { { "target", Variant::VECTOR3 }, { "up", Variant::VECTOR3 } }, {} },
	{ "interpolate_with", _call_Transform_interpolate_with, Variant::TRANSFORM, true, true, { { "transform", Variant::TRANSFORM }, { "weight", Variant::REAL } }, {} },
	{ "xform", _call_Transform_xform, Variant::NIL, true, true, { { "v", Variant::NIL } }, {} },
	{ "xform_inv", _call_Transform_xform_inv, Variant::NIL, true, true, { { "v", Variant::NIL } }, {} },
};

// The row counts come from the array sizes, so a new row needs no change here. This works only
// while the tables are true arrays; through a pointer the division would give a wrong count. The
// type passed must match its table, because the thunks read p_self as that type untested.
void _VariantCall::register_transform_methods() {
	register_rows(Variant::QUAT, quat_rows, sizeof(quat_rows) / sizeof(quat_rows[0]));
	register_rows(Variant::TRANSFORM2D, transform2d_rows, sizeof(transform2d_rows) / sizeof(transform2d_rows[0]));
	register_rows(Variant::BASIS, basis_rows, sizeof(basis_rows) / sizeof(basis_rows[0]));
	register_rows(Variant::TRANSFORM, transform_rows, sizeof(transform_rows) / sizeof(transform_rows[0]));
}
