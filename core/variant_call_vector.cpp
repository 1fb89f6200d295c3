/*
 * Binds methods of five geometric value types to names that the variant call layer can look up. A
 * call arrives at a thunk with a result slot, the variant it is made on and an array of argument
 * pointers; the thunk fetches the typed value through its section's helper, converts the arguments
 * with variant_as, lets the math type do the work and assigns the result to the slot. The tables
 * after the thunks pair each thunk with its name, result type and argument list, and
 * register_vector_methods hands them over by variant type. Thunks test neither the argument count
 * nor the type of self, so a row and its thunk must change together.
 */
#include "core/variant_call.h"

#include "core/math/aabb.h"
#include "core/math/basis.h"
#include "core/math/plane.h"
#include "core/math/rect2.h"
#include "core/variant_internal.h"

// The methods of Vector2, Rect2, Vector3, Plane and AABB. Every one reads the
// value and returns a new one; none changes the value it is called on. The
// arithmetic is the math types' own, in 32-bit floats, and float results are
// stored as float values holding the single-precision number.

namespace {

// ---- Vector2 ----

_FORCE_INLINE_ const Vector2 &_vector2(const Variant &p_self) {
	// Gives a reference into the variant's own storage, not a copy, so it is valid only while
	// p_self keeps its Vector2. No type test is made here: the caller must already know the
	// variant holds a Vector2, which is why the thunks are registered under that type alone.
	return VariantInternal::get<Vector2>(p_self);
}

// Its row declares no arguments, so p_args is never read here. The parameter stays because thunks
// share one signature, which lets a table row hold a pointer to any of them.
void _call_Vector2_normalized(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector2(p_self).normalized();
}

void _call_Vector2_length(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector2(p_self).length();
}

// The angle is in radians, measured from the positive x axis: (0, 1) gives about 1.5708.
void _call_Vector2_angle(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector2(p_self).angle();
}

// Skips the square root that length needs: (3, 4) gives 25 here and 5 there. Prefer it when
// lengths are only compared with each other.
void _call_Vector2_length_squared(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector2(p_self).length_squared();
}

void _call_Vector2_is_normalized(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector2(p_self).is_normalized();
}

// Points from self to the argument, so the order of the subtraction matters. From (1, 1) to (4, 5)
// the difference is (3, 4) with length 5, and the result is (0.6, 0.8).
void _call_Vector2_direction_to(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// Equal points give the zero vector: normalising zero leaves it zero.
	Vector2 dir = variant_as<Vector2>(*p_args[0]) - _vector2(p_self);
	// Works in place on the local difference, so neither the argument nor self is touched.
	dir.normalize();
	r_ret = dir;
}

// Both operands are taken as points: (1, 1) and (4, 5) are 5 apart.
void _call_Vector2_distance_to(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector2(p_self).distance_to(variant_as<Vector2>(*p_args[0]));
}

// The squared form of the distance, 25 for points that are 5 apart. Compare it with a squared
// limit, not with the limit itself.
void _call_Vector2_distance_squared_to(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector2(p_self).distance_squared_to(variant_as<Vector2>(*p_args[0]));
}

void _call_Vector2_project(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector2(p_self).project(variant_as<Vector2>(*p_args[0]));
}

// The angle is signed, in radians: from (1, 0) to (0, 1) it is about +1.5708, and the other way
// round it is negative. The slerp thunk relies on that sign to turn the right way.
void _call_Vector2_angle_to(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector2(p_self).angle_to(variant_as<Vector2>(*p_args[0]));
}

// Treats both vectors as points and measures the line between them, whereas angle_to compares two
// directions from the origin.
void _call_Vector2_angle_to_point(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector2(p_self).angle_to_point(variant_as<Vector2>(*p_args[0]));
}

// The second argument is the weight and is passed on without being limited to 0 to 1. From (0, 0)
// to (10, 20) a weight of 0.25 gives (2.5, 5).
void _call_Vector2_linear_interpolate(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector2(p_self).linear_interpolate(variant_as<Vector2>(*p_args[0]), variant_as<real_t>(*p_args[1]));
}

void _call_Vector2_slerp(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// Turns self towards b, keeping self's length.
	const Vector2 &self = _vector2(p_self);
	// The argument is read as a direction only: its length does not enter the result.
	const Vector2 b = variant_as<Vector2>(*p_args[0]);
	const real_t t = variant_as<real_t>(*p_args[1]);
	// Scaling the signed angle by t gives the share of the turn to make. Self (2, 0) towards (0,
	// 5) is a turn of about 1.5708; with t at 0.5 the result is about (1.414, 1.414), and with t
	// at 1 it is about (0, 2), not (0, 5).
	r_ret = self.rotated(self.angle_to(b) * t);
}

// The argument order is the end point, the point before self, the point after the end, then the
// weight, just as the row lists them. Three of them have the same type, so swapping two would
// still compile and only bend the curve wrongly.
void _call_Vector2_cubic_interpolate(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector2(p_self).cubic_interpolate(variant_as<Vector2>(*p_args[0]), variant_as<Vector2>(*p_args[1]), variant_as<Vector2>(*p_args[2]), variant_as<real_t>(*p_args[3]));
}

// The argument is an angle in radians: (1, 0) rotated by about 1.5708 gives about (0, 1).
void _call_Vector2_rotated(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector2(p_self).rotated(variant_as<real_t>(*p_args[0]));
}

// The result stands at right angles to self and has the same length.
void _call_Vector2_tangent(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector2(p_self).tangent();
}

// Rounds each component towards negative infinity, so (1.5, -1.5) gives (1, -2); this differs from
// truncation for negative numbers.
void _call_Vector2_floor(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector2(p_self).floor();
}

// Rounds each component towards positive infinity: (1.5, -1.5) gives (2, -1).
void _call_Vector2_ceil(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector2(p_self).ceil();
}

// Goes to the nearest whole number per component: (1.4, -1.6) gives (1, -2).
void _call_Vector2_round(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector2(p_self).round();
}

// The argument holds a separate step for each axis, and each component goes to the nearest
// multiple of its own step: (7, 8) by (5, 5) gives (5, 10). A step of zero leaves that axis as it
// is.
void _call_Vector2_snapped(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector2(p_self).snapped(variant_as<Vector2>(*p_args[0]));
}

// Divides x by y, reading the vector as width and height: (16, 9) gives about 1.778.
void _call_Vector2_aspect(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector2(p_self).aspect();
}

// The result is a plain number, which the row has to declare as REAL: (1, 2) with (3, 4) gives 3 +
// 8 = 11.
void _call_Vector2_dot(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector2(p_self).dot(variant_as<Vector2>(*p_args[0]));
}

// Expects a normal of length 1 and removes the part of self that lies along it: (3, 4) with the
// normal (0, 1) gives (3, 0).
void _call_Vector2_slide(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector2(p_self).slide(variant_as<Vector2>(*p_args[0]));
}

// Flips the part of self along the unit normal, as a ball does on a wall: (3, -4) with the normal
// (0, 1) gives (3, 4).
void _call_Vector2_bounce(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector2(p_self).bounce(variant_as<Vector2>(*p_args[0]));
}

// Mirrors self across the line that runs along the argument, which makes it the negative of
// bounce: (3, 4) with (0, 1) gives (-3, 4).
void _call_Vector2_reflect(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector2(p_self).reflect(variant_as<Vector2>(*p_args[0]));
}

// In two dimensions the cross product is a single signed number, so the row declares REAL, unlike
// the Vector3 method of the same name. (1, 0) with (0, 1) gives 1, and the reverse order gives -1.
void _call_Vector2_cross(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector2(p_self).cross(variant_as<Vector2>(*p_args[0]));
}

void _call_Vector2_abs(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector2(p_self).abs();
}

// Limits the length, not the components. (6, 8) has length 10 and is scaled to (3, 4) for a limit
// of 5, while a vector already shorter than the limit comes back unchanged.
void _call_Vector2_clamped(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector2(p_self).clamped(variant_as<real_t>(*p_args[0]));
}

// ---- Rect2 ----

_FORCE_INLINE_ const Rect2 &_rect2(const Variant &p_self) {
	// Same contract as the Vector2 helper: a reference into p_self, with no type test here.
	return VariantInternal::get<Rect2>(p_self);
}

void _call_Rect2_get_area(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _rect2(p_self).get_area();
}

// Answers only yes or no; clip is the method that returns the shared part.
void _call_Rect2_intersects(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _rect2(p_self).intersects(variant_as<Rect2>(*p_args[0]));
}

// The direction matters: it asks whether self contains the argument, not the reverse.
void _call_Rect2_encloses(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _rect2(p_self).encloses(variant_as<Rect2>(*p_args[0]));
}

void _call_Rect2_has_no_area(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _rect2(p_self).has_no_area();
}

// Gives the overlap of the two rectangles, and an empty default Rect2 when they have none, so the
// result is a Rect2 in either case.
void _call_Rect2_clip(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _rect2(p_self).clip(variant_as<Rect2>(*p_args[0]));
}

// Gives the smallest rectangle that covers both: position (0, 0) size (2, 2) with position (3, 3)
// size (1, 1) gives position (0, 0) size (4, 4), including the gap between them.
void _call_Rect2_merge(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _rect2(p_self).merge(variant_as<Rect2>(*p_args[0]));
}

void _call_Rect2_has_point(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _rect2(p_self).has_point(variant_as<Vector2>(*p_args[0]));
}

// Moves every side outwards by the amount, so the size changes by twice as much: position (0, 0)
// size (10, 10) grown by 2 becomes position (-2, -2) size (14, 14).
void _call_Rect2_grow(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _rect2(p_self).grow(variant_as<real_t>(*p_args[0]));
}

void _call_Rect2_grow_margin(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// The margin comes from a script as any int; only the four sides grow,
	// so it is matched here rather than cast to the Margin enumeration.
	const Rect2 &self = _rect2(p_self);
	// Kept as an int on purpose, so that a number naming no side reaches the default case below.
	const int margin = variant_as<int>(*p_args[0]);
	const real_t by = variant_as<real_t>(*p_args[1]);
	switch (margin) {
		// The four amounts are left, top, right and bottom, and each case fills one of them.
		// Growing left by 2 turns position (0, 0) size (10, 10) into position (-2, 0) size (12,
		// 10).
		case MARGIN_LEFT:
			r_ret = self.grow_individual(by, 0, 0, 0);
			break;
		case MARGIN_TOP:
			r_ret = self.grow_individual(0, by, 0, 0);
			break;
		case MARGIN_RIGHT:
			r_ret = self.grow_individual(0, 0, by, 0);
			break;
		case MARGIN_BOTTOM:
			r_ret = self.grow_individual(0, 0, 0, by);
			break;
		// An unknown side is not an error: the rectangle comes back as it was. The assignment is
		// still needed, because the row promises a Rect2 and r_ret would otherwise keep what it
		// held on entry.
		default:
			r_ret = self;
			break;
	}
}

// The four amounts go left, top, right, bottom, in the order of the row's argument list. They
// share one type, so only that order tells them apart.
void _call_Rect2_grow_individual(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _rect2(p_self).grow_individual(variant_as<real_t>(*p_args[0]), variant_as<real_t>(*p_args[1]), variant_as<real_t>(*p_args[2]), variant_as<real_t>(*p_args[3]));
}

// Takes a point and stretches the rectangle just far enough to reach it: position (0, 0) size (2,
// 2) expanded to (5, 1) has size (5, 2).
void _call_Rect2_expand(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _rect2(p_self).expand(variant_as<Vector2>(*p_args[0]));
}

// Turns a negative size into a positive one over the same region, which moves the position:
// position (5, 5) size (-3, 2) becomes position (2, 5) size (3, 2).
void _call_Rect2_abs(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _rect2(p_self).abs();
}

// ---- Vector3 ----

_FORCE_INLINE_ const Vector3 &_vector3(const Variant &p_self) {
	// As with the other helpers, the type of p_self has to be settled before the call.
	return VariantInternal::get<Vector3>(p_self);
}

// Returns the index of the smallest component, not its value, with 0 for x, 1 for y and 2 for z:
// (3, 1, 2) gives 1. The row therefore declares INT.
void _call_Vector3_min_axis(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector3(p_self).min_axis();
}

// The counterpart for the largest component: (3, 1, 2) gives 0.
void _call_Vector3_max_axis(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector3(p_self).max_axis();
}

void _call_Vector3_length(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector3(p_self).length();
}

void _call_Vector3_length_squared(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector3(p_self).length_squared();
}

void _call_Vector3_is_normalized(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector3(p_self).is_normalized();
}

void _call_Vector3_normalized(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector3(p_self).normalized();
}

// Takes the reciprocal of each component; it does not negate. (2, 4, 5) gives (0.5, 0.25, 0.2).
void _call_Vector3_inverse(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector3(p_self).inverse();
}

void _call_Vector3_snapped(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector3(p_self).snapped(variant_as<Vector3>(*p_args[0]));
}

// The axis comes first and the angle in radians second, and the axis must have length 1. (1, 0, 0)
// about (0, 0, 1) by about 1.5708 gives about (0, 1, 0).
void _call_Vector3_rotated(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector3(p_self).rotated(variant_as<Vector3>(*p_args[0]), variant_as<real_t>(*p_args[1]));
}

// Blends component by component along a straight line, so the length can dip on the way, which
// slerp avoids by turning self instead. The weight is not limited here.
void _call_Vector3_linear_interpolate(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector3(p_self).linear_interpolate(variant_as<Vector3>(*p_args[0]), variant_as<real_t>(*p_args[1]));
}

void _call_Vector3_slerp(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// Turns about the unit axis along self x b. The axis is normalised first:
	// the rotation is only a rotation about an axis of length 1, and would
	// otherwise scale and shear the result. Parallel vectors have no such axis
	// (it stays zero): the same direction gives self, the opposite one shrinks
	// self through zero to its reverse.
	r_ret = _vector3(p_self).slerp(variant_as<Vector3>(*p_args[0]), variant_as<real_t>(*p_args[1]));
}

// Takes its arguments in the same order as the Vector2 version: end point, point before, point
// after, weight.
void _call_Vector3_cubic_interpolate(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector3(p_self).cubic_interpolate(variant_as<Vector3>(*p_args[0]), variant_as<Vector3>(*p_args[1]), variant_as<Vector3>(*p_args[2]), variant_as<real_t>(*p_args[3]));
}

// Here the math type does the whole computation, whereas the Vector2 thunk subtracts and
// normalises by itself.
void _call_Vector3_direction_to(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector3(p_self).direction_to(variant_as<Vector3>(*p_args[0]));
}

void _call_Vector3_dot(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector3(p_self).dot(variant_as<Vector3>(*p_args[0]));
}

// The order of the operands decides the sign: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), and
// swapping them gives (0, 0, -1).
void _call_Vector3_cross(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector3(p_self).cross(variant_as<Vector3>(*p_args[0]));
}

// Builds a 3 by 3 matrix in which row i, column j is self's component i times the argument's
// component j. That is why the row declares BASIS and this file includes the Basis header.
void _call_Vector3_outer(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector3(p_self).outer(variant_as<Vector3>(*p_args[0]));
}

// Puts the three components on the diagonal with zeros elsewhere, which is the matrix that scales
// each axis by its component.
void _call_Vector3_to_diagonal_matrix(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector3(p_self).to_diagonal_matrix();
}

void _call_Vector3_abs(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector3(p_self).abs();
}

void _call_Vector3_floor(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector3(p_self).floor();
}

void _call_Vector3_ceil(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector3(p_self).ceil();
}

void _call_Vector3_round(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector3(p_self).round();
}

void _call_Vector3_distance_to(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector3(p_self).distance_to(variant_as<Vector3>(*p_args[0]));
}

void _call_Vector3_distance_squared_to(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector3(p_self).distance_squared_to(variant_as<Vector3>(*p_args[0]));
}

void _call_Vector3_project(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector3(p_self).project(variant_as<Vector3>(*p_args[0]));
}

// Unlike the Vector2 version this angle carries no sign: it runs from 0 to about 3.1416, and
// swapping the two vectors does not change it.
void _call_Vector3_angle_to(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector3(p_self).angle_to(variant_as<Vector3>(*p_args[0]));
}

// The argument is a plane normal of length 1, and the result lies in that plane: (3, 4, 5) with
// the normal (0, 1, 0) gives (3, 0, 5).
void _call_Vector3_slide(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector3(p_self).slide(variant_as<Vector3>(*p_args[0]));
}

// Reverses only the part along the unit normal: (3, -4, 5) with (0, 1, 0) gives (3, 4, 5). The
// reflect method gives the negative of this.
void _call_Vector3_bounce(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector3(p_self).bounce(variant_as<Vector3>(*p_args[0]));
}

void _call_Vector3_reflect(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _vector3(p_self).reflect(variant_as<Vector3>(*p_args[0]));
}

// ---- Plane ----

_FORCE_INLINE_ const Plane &_plane(const Variant &p_self) {
	// Hands out the Plane in place. The plane examples below use the normal (0, 1, 0) and the
	// distance 5, which is the plane y = 5.
	return VariantInternal::get<Plane>(p_self);
}

// Divides the distance as well as the normal by the normal's length, so the plane stays where it
// is: the normal (0, 2, 0) with distance 10 becomes (0, 1, 0) with distance 5.
void _call_Plane_normalized(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _plane(p_self).normalized();
}

void _call_Plane_center(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _plane(p_self).center();
}

void _call_Plane_get_any_point(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _plane(p_self).get_any_point();
}

// Over means on the side the normal points to: for y = 5 the point (0, 6, 0) is over and (0, 4, 0)
// is not.
void _call_Plane_is_point_over(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _plane(p_self).is_point_over(variant_as<Vector3>(*p_args[0]));
}

// The distance is signed and is negative on the side away from the normal: for y = 5 the point (0,
// 3, 0) gives -2. It is a true length only if the normal has length 1.
void _call_Plane_distance_to(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _plane(p_self).distance_to(variant_as<Vector3>(*p_args[0]));
}

// The second argument is the tolerance and is read unconditionally. When a caller omits it, the
// default in this method's row has to be in p_args before the thunk runs.
void _call_Plane_has_point(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _plane(p_self).has_point(variant_as<Vector3>(*p_args[0]), variant_as<real_t>(*p_args[1]));
}

// Drops the point straight onto the plane along the normal: (2, 8, 1) goes to (2, 5, 1) for y = 5.
void _call_Plane_project(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _plane(p_self).project(variant_as<Vector3>(*p_args[0]));
}

// The three intersections are registered as giving a Vector3 and give Nil
// when there is no single point.

void _call_Plane_intersect_3(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// Filled through the pointer passed below and used only when the call reports success.
	Vector3 result;
	// Needs three planes with independent normals. The planes x = 1, y = 2 and z = 3 meet in (1,
	// 2, 3); two parallel planes among the three leave no single point.
	if (_plane(p_self).intersect_3(variant_as<Plane>(*p_args[0]), variant_as<Plane>(*p_args[1]), &result)) {
		r_ret = result;
	} else {
		// Nil is assigned explicitly, so that no earlier content of r_ret can pass for a hit.
		r_ret = Variant();
	}
}

// The second argument is a direction, not a second point, and only hits ahead of the start count.
// For y = 5, starting at (0, 0, 0), the direction (0, 1, 0) gives (0, 5, 0) and (0, -1, 0) gives
// Nil.
void _call_Plane_intersects_ray(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Vector3 result;
	if (_plane(p_self).intersects_ray(variant_as<Vector3>(*p_args[0]), variant_as<Vector3>(*p_args[1]), &result)) {
		r_ret = result;
	} else {
		r_ret = Variant();
	}
}

// Both arguments are points here, and the hit must lie between them. For y = 5, from (0, 0, 0) to
// (0, 8, 0) gives (0, 5, 0), while stopping at (0, 4, 0) gives Nil.
void _call_Plane_intersects_segment(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Vector3 result;
	if (_plane(p_self).intersects_segment(variant_as<Vector3>(*p_args[0]), variant_as<Vector3>(*p_args[1]), &result)) {
		r_ret = result;
	} else {
		r_ret = Variant();
	}
}

// ---- AABB ----

_FORCE_INLINE_ const AABB &_aabb(const Variant &p_self) {
	// Uses its own accessor instead of the get template, because a variant reaches its AABB
	// through a pointer rather than holding it in its inline memory.
	return VariantInternal::aabb(p_self);
}

// Despite the name this is the volume, the product of the three sizes: a 2 by 3 by 4 box gives 24.
void _call_AABB_get_area(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _aabb(p_self).get_area();
}

// True as soon as one of the sizes is zero or less, so a flat 2 by 3 by 0 box counts.
void _call_AABB_has_no_area(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _aabb(p_self).has_no_area();
}

// True only when none of the three sizes is above zero. The flat 2 by 3 by 0 box gives false here
// although has_no_area gives true.
void _call_AABB_has_no_surface(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _aabb(p_self).has_no_surface();
}

void _call_AABB_intersects(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _aabb(p_self).intersects(variant_as<AABB>(*p_args[0]));
}

void _call_AABB_encloses(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _aabb(p_self).encloses(variant_as<AABB>(*p_args[0]));
}

void _call_AABB_merge(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _aabb(p_self).merge(variant_as<AABB>(*p_args[0]));
}

// Returns the shared box, and an empty default one when the boxes do not meet. Use intersects to
// tell the cases apart without looking at sizes.
void _call_AABB_intersection(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _aabb(p_self).intersection(variant_as<AABB>(*p_args[0]));
}

void _call_AABB_intersects_plane(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _aabb(p_self).intersects_plane(variant_as<Plane>(*p_args[0]));
}

// Reports only whether the segment meets the box. The hit point is not returned, unlike in the
// Plane method of the same name, so the two rows declare different results.
void _call_AABB_intersects_segment(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _aabb(p_self).intersects_segment(variant_as<Vector3>(*p_args[0]), variant_as<Vector3>(*p_args[1]));
}

void _call_AABB_has_point(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _aabb(p_self).has_point(variant_as<Vector3>(*p_args[0]));
}

void _call_AABB_get_support(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _aabb(p_self).get_support(variant_as<Vector3>(*p_args[0]));
}

// Gives the axis as a unit vector; the next two thunks give its index and its size. A box of size
// (1, 5, 2) gives (0, 1, 0), 1 and 5.
void _call_AABB_get_longest_axis(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _aabb(p_self).get_longest_axis();
}

void _call_AABB_get_longest_axis_index(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _aabb(p_self).get_longest_axis_index();
}

void _call_AABB_get_longest_axis_size(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _aabb(p_self).get_longest_axis_size();
}

// The same trio for the smallest side: size (1, 5, 2) gives (1, 0, 0), index 0 and size 1.
void _call_AABB_get_shortest_axis(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _aabb(p_self).get_shortest_axis();
}

void _call_AABB_get_shortest_axis_index(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _aabb(p_self).get_shortest_axis_index();
}

void _call_AABB_get_shortest_axis_size(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _aabb(p_self).get_shortest_axis_size();
}

void _call_AABB_expand(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _aabb(p_self).expand(variant_as<Vector3>(*p_args[0]));
}

// Grows on both ends of each axis: position (0, 0, 0) size (2, 2, 2) grown by 1 becomes position
// (-1, -1, -1) size (4, 4, 4).
void _call_AABB_grow(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _aabb(p_self).grow(variant_as<real_t>(*p_args[0]));
}

// Corner 0 is the box's position and corner 7 the opposite one: position (1, 1, 1) with size (2,
// 2, 2) gives (1, 1, 1) and (3, 3, 3).
void _call_AABB_get_endpoint(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// A corner number outside 0 to 7 is reported by the box and gives zero.
	r_ret = _aabb(p_self).get_endpoint(variant_as<int>(*p_args[0]));
}

} // namespace

// In registration order. Every row is const and returns a value; Plane's
// has_point is the only row with a default.
static const _VariantCall::MethodRow vector2_rows[] = {
	// name, thunk, result, returns a value, const, arguments, defaults of the last arguments
	{ "normalized", _call_Vector2_normalized, Variant::VECTOR2, true, true, {}, {} },
	{ "length", _call_Vector2_length, Variant::REAL, true, true, {}, {} },
	{ "angle", _call_Vector2_angle, Variant::REAL, true, true, {}, {} },
	{ "length_squared", _call_Vector2_length_squared, Variant::REAL, true, true, {}, {} },
	{ "is_normalized", _call_Vector2_is_normalized, Variant::BOOL, true, true, {}, {} },
	{ "direction_to", _call_Vector2_direction_to, Variant::VECTOR2, true, true, { { "b", Variant::VECTOR2 } }, {} },
	{ "distance_to", _call_Vector2_distance_to, Variant::REAL, true, true, { { "to", Variant::VECTOR2 } }, {} },
	{ "distance_squared_to", _call_Vector2_distance_squared_to, Variant::REAL, true, true, { { "to", Variant::VECTOR2 } }, {} },
	{ "project", _call_Vector2_project, Variant::VECTOR2, true, true, { { "b", Variant::VECTOR2 } }, {} },
	{ "angle_to", _call_Vector2_angle_to, Variant::REAL, true, true, { { "to", Variant::VECTOR2 } }, {} },
	{ "angle_to_point", _call_Vector2_angle_to_point, Variant::REAL, true, true, { { "to", Variant::VECTOR2 } }, {} },
	{ "linear_interpolate", _call_Vector2_linear_interpolate, Variant::VECTOR2, true, true, { { "b", Variant::VECTOR2 }, { "t", Variant::REAL } }, {} },
	{ "slerp", _call_Vector2_slerp, Variant::VECTOR2, true, true, { { "b", Variant::VECTOR2 }, { "t", Variant::REAL } }, {} },
	{ "cubic_interpolate", _call_Vector2_cubic_interpolate, Variant::VECTOR2, true, true, { { "b", Variant::VECTOR2 }, { "pre_a", Variant::VECTOR2 }, { "post_b", Variant::VECTOR2 }, { "t", Variant::REAL } }, {} },
	{ "rotated", _call_Vector2_rotated, Variant::VECTOR2, true, true, { { "phi", Variant::REAL } }, {} },
	{ "tangent", _call_Vector2_tangent, Variant::VECTOR2, true, true, {}, {} },
	{ "floor", _call_Vector2_floor, Variant::VECTOR2, true, true, {}, {} },
	{ "ceil", _call_Vector2_ceil, Variant::VECTOR2, true, true, {}, {} },
	{ "round", _call_Vector2_round, Variant::VECTOR2, true, true, {}, {} },
	{ "snapped", _call_Vector2_snapped, Variant::VECTOR2, true, true, { { "by", Variant::VECTOR2 } }, {} },
	{ "aspect", _call_Vector2_aspect, Variant::REAL, true, true, {}, {} },
	{ "dot", _call_Vector2_dot, Variant::REAL, true, true, { { "with", Variant::VECTOR2 } }, {} },
	{ "slide", _call_Vector2_slide, Variant::VECTOR2, true, true, { { "n", Variant::VECTOR2 } }, {} },
	{ "bounce", _call_Vector2_bounce, Variant::VECTOR2, true, true, { { "n", Variant::VECTOR2 } }, {} },
	{ "reflect", _call_Vector2_reflect, Variant::VECTOR2, true, true, { { "n", Variant::VECTOR2 } }, {} },
	{ "cross", _call_Vector2_cross, Variant::REAL, true, true, { { "with", Variant::VECTOR2 } }, {} },
	{ "abs", _call_Vector2_abs, Variant::VECTOR2, true, true, {}, {} },
	{ "clamped", _call_Vector2_clamped, Variant::VECTOR2, true, true, { { "length", Variant::REAL } }, {} },
};

// Columns are those of the Vector2 table. The margin argument is declared INT, not as an
// enumeration, which matches the int that the grow_margin thunk reads.
static const _VariantCall::MethodRow rect2_rows[] = {
	{ "get_area", _call_Rect2_get_area, Variant::REAL, true, true, {}, {} },
	{ "intersects", _call_Rect2_intersects, Variant::BOOL, true, true, { { "b", Variant::RECT2 } }, {} },
	{ "encloses", _call_Rect2_encloses, Variant::BOOL, true, true, { { "b", Variant::RECT2 } }, {} },
	{ "has_no_area", _call_Rect2_has_no_area, Variant::BOOL, true, true, {}, {} },
	{ "clip", _call_Rect2_clip, Variant::RECT2, true, true, { { "b", Variant::RECT2 } }, {} },
	{ "merge", _call_Rect2_merge, Variant::RECT2, true, true, { { "b", Variant::RECT2 } }, {} },
	{ "has_point", _call_Rect2_has_point, Variant::BOOL, true, true, { { "point", Variant::VECTOR2 } }, {} },
	{ "grow", _call_Rect2_grow, Variant::RECT2, true, true, { { "by", Variant::REAL } }, {} },
	{ "grow_margin", _call_Rect2_grow_margin, Variant::RECT2, true, true, { { "margin", Variant::INT }, { "by", Variant::REAL } }, {} },
	{ "grow_individual", _call_Rect2_grow_individual, Variant::RECT2, true, true, { { "left", Variant::REAL }, { "top", Variant::REAL }, { "right", Variant::REAL }, { "bottom", Variant::REAL } }, {} },
	{ "expand", _call_Rect2_expand, Variant::RECT2, true, true, { { "to", Variant::VECTOR2 } }, {} },
	{ "abs", _call_Rect2_abs, Variant::RECT2, true, true, {}, {} },
};

// The argument lists give the count and types the thunks index into. Adding an argument to a thunk
// without adding it here would make the thunk read past the declared arguments.
static const _VariantCall::MethodRow vector3_rows[] = {
	{ "min_axis", _call_Vector3_min_axis, Variant::INT, true, true, {}, {} },
	{ "max_axis", _call_Vector3_max_axis, Variant::INT, true, true, {}, {} },
	{ "length", _call_Vector3_length, Variant::REAL, true, true, {}, {} },
	{ "length_squared", _call_Vector3_length_squared, Variant::REAL, true, true, {}, {} },
	{ "is_normalized", _call_Vector3_is_normalized, Variant::BOOL, true, true, {}, {} },
	{ "normalized", _call_Vector3_normalized, Variant::VECTOR3, true, true, {}, {} },
	{ "inverse", _call_Vector3_inverse, Variant::VECTOR3, true, true, {}, {} },
	{ "snapped", _call_Vector3_snapped, Variant::VECTOR3, true, true, { { "by", Variant::VECTOR3 } }, {} },
	{ "rotated", _call_Vector3_rotated, Variant::VECTOR3, true, true, { { "axis", Variant::VECTOR3 }, { "phi", Variant::REAL } }, {} },
	{ "linear_interpolate", _call_Vector3_linear_interpolate, Variant::VECTOR3, true, true, { { "b", Variant::VECTOR3 }, { "t", Variant::REAL } }, {} },
	{ "slerp", _call_Vector3_slerp, Variant::VECTOR3, true, true, { { "b", Variant::VECTOR3 }, { "t", Variant::REAL } }, {} },
	{ "cubic_interpolate", _call_Vector3_cubic_interpolate, Variant::VECTOR3, true, true, { { "b", Variant::VECTOR3 }, { "pre_a", Variant::VECTOR3 }, { "post_b", Variant::VECTOR3 }, { "t", Variant::REAL } }, {} },
	{ "direction_to", _call_Vector3_direction_to, Variant::VECTOR3, true, true, { { "b", Variant::VECTOR3 } }, {} },
	{ "dot", _call_Vector3_dot, Variant::REAL, true, true, { { "b", Variant::VECTOR3 } }, {} },
	{ "cross", _call_Vector3_cross, Variant::VECTOR3, true, true, { { "b", Variant::VECTOR3 } }, {} },
	{ "outer", _call_Vector3_outer, Variant::BASIS, true, true, { { "b", Variant::VECTOR3 } }, {} },
	{ "to_diagonal_matrix", _call_Vector3_to_diagonal_matrix, Variant::BASIS, true, true, {}, {} },
	{ "abs", _call_Vector3_abs, Variant::VECTOR3, true, true, {}, {} },
	{ "floor", _call_Vector3_floor, Variant::VECTOR3, true, true, {}, {} },
	{ "ceil", _call_Vector3_ceil, Variant::VECTOR3, true, true, {}, {} },
	{ "round", _call_Vector3_round, Variant::VECTOR3, true, true, {}, {} },
	{ "distance_to", _call_Vector3_distance_to, Variant::REAL, true, true, { { "b", Variant::VECTOR3 } }, {} },
	{ "distance_squared_to", _call_Vector3_distance_squared_to, Variant::REAL, true, true, { { "b", Variant::VECTOR3 } }, {} },
	{ "project", _call_Vector3_project, Variant::VECTOR3, true, true, { { "b", Variant::VECTOR3 } }, {} },
	{ "angle_to", _call_Vector3_angle_to, Variant::REAL, true, true, { { "to", Variant::VECTOR3 } }, {} },
	{ "slide", _call_Vector3_slide, Variant::VECTOR3, true, true, { { "n", Variant::VECTOR3 } }, {} },
	{ "bounce", _call_Vector3_bounce, Variant::VECTOR3, true, true, { { "n", Variant::VECTOR3 } }, {} },
	{ "reflect", _call_Vector3_reflect, Variant::VECTOR3, true, true, { { "n", Variant::VECTOR3 } }, {} },
};

// Defaults belong to the last arguments, so the single default of has_point fills epsilon and the
// point stays required. The three intersection rows declare VECTOR3 although their thunks may also
// give Nil.
static const _VariantCall::MethodRow plane_rows[] = {
	{ "normalized", _call_Plane_normalized, Variant::PLANE, true, true, {}, {} },
	{ "center", _call_Plane_center, Variant::VECTOR3, true, true, {}, {} },
	{ "get_any_point", _call_Plane_get_any_point, Variant::VECTOR3, true, true, {}, {} },
	{ "is_point_over", _call_Plane_is_point_over, Variant::BOOL, true, true, { { "point", Variant::VECTOR3 } }, {} },
	{ "distance_to", _call_Plane_distance_to, Variant::REAL, true, true, { { "point", Variant::VECTOR3 } }, {} },
	{ "has_point", _call_Plane_has_point, Variant::BOOL, true, true, { { "point", Variant::VECTOR3 }, { "epsilon", Variant::REAL } }, { _VariantCall::default_real(0.00001) } },
	{ "project", _call_Plane_project, Variant::VECTOR3, true, true, { { "point", Variant::VECTOR3 } }, {} },
	{ "intersect_3", _call_Plane_intersect_3, Variant::VECTOR3, true, true, { { "b", Variant::PLANE }, { "c", Variant::PLANE } }, {} },
	{ "intersects_ray", _call_Plane_intersects_ray, Variant::VECTOR3, true, true, { { "from", Variant::VECTOR3 }, { "dir", Variant::VECTOR3 } }, {} },
	{ "intersects_segment", _call_Plane_intersects_segment, Variant::VECTOR3, true, true, { { "begin", Variant::VECTOR3 }, { "end", Variant::VECTOR3 } }, {} },
};

// The result column has to follow the thunk closely, since neighbouring names differ in type: the
// axis methods give a VECTOR3, their index forms an INT and their size forms a REAL.
static const _VariantCall::MethodRow aabb_rows[] = {
	{ "get_area", _call_AABB_get_area, Variant::REAL, true, true, {}, {} },
	{ "has_no_area", _call_AABB_has_no_area, Variant::BOOL, true, true, {}, {} },
	{ "has_no_surface", _call_AABB_has_no_surface, Variant::BOOL, true, true, {}, {} },
	{ "intersects", _call_AABB_intersects, Variant::BOOL, true, true, { { "with", Variant::AABB } }, {} },
	{ "encloses", _call_AABB_encloses, Variant::BOOL, true, true, { { "with", Variant::AABB } }, {} },
	{ "merge", _call_AABB_merge, Variant::AABB, true, true, { { "with", Variant::AABB } }, {} },
	{ "intersection", _call_AABB_intersection, Variant::AABB, true, true, { { "with", Variant::AABB } }, {} },
	{ "intersects_plane", _call_AABB_intersects_plane, Variant::BOOL, true, true, { { "plane", Variant::PLANE } }, {} },
	{ "intersects_segment", _call_AABB_intersects_segment, Variant::BOOL, true, true, { { "from", Variant::VECTOR3 }, { "to", Variant::VECTOR3 } }, {} },
	{ "has_point", _call_AABB_has_point, Variant::BOOL, true, true, { { "point", Variant::VECTOR3 } }, {} },
	{ "get_support", _call_AABB_get_support, Variant::VECTOR3, true, true, { { "dir", Variant::VECTOR3 } }, {} },
	{ "get_longest_axis", _call_AABB_get_longest_axis, Variant::VECTOR3, true, true, {}, {} },
	{ "get_longest_axis_index", _call_AABB_get_longest_axis_index, Variant::INT, true, true, {}, {} },
	{ "get_longest_axis_size", _call_AABB_get_longest_axis_size, Variant::REAL, true, true, {}, {} },
	{ "get_shortest_axis", _call_AABB_get_shortest_axis, Variant::VECTOR3, true, true, {}, {} },
	{ "get_shortest_axis_index", _call_AABB_get_shortest_axis_index, Variant::INT, true, true, {}, {} },
	{ "get_shortest_axis_size", _call_AABB_get_shortest_axis_size, Variant::REAL, true, true, {}, {} },
	{ "expand", _call_AABB_expand, Variant::AABB, true, true, { { "to_point", Variant::VECTOR3 } }, {} },
	{ "grow", _call_AABB_grow, Variant::AABB, true, true, { { "by", Variant::REAL } }, {} },
	{ "get_endpoint", _call_AABB_get_endpoint, Variant::VECTOR3, true, true, { { "idx", Variant::INT } }, {} },
};

// Pairs each table with the variant type whose helper its thunks use. A table registered under
// another type would make those helpers read the wrong kind of storage.
void _VariantCall::register_vector_methods() {
	// The row count comes from the array's own size, so a new row needs no edit here. This works
	// only while the tables are real arrays in this file; for a pointer the division would give a
	// wrong count.
	register_rows(Variant::VECTOR2, vector2_rows, sizeof(vector2_rows) / sizeof(vector2_rows[0]));
	register_rows(Variant::RECT2, rect2_rows, sizeof(rect2_rows) / sizeof(rect2_rows[0]));
	register_rows(Variant::VECTOR3, vector3_rows, sizeof(vector3_rows) / sizeof(vector3_rows[0]));
	register_rows(Variant::PLANE, plane_rows, sizeof(plane_rows) / sizeof(plane_rows[0]));
	register_rows(Variant::AABB, aabb_rows, sizeof(aabb_rows) / sizeof(aabb_rows[0]));
}
