/*
 * Most checks here are tables of cases handed to run_builtin_cases, which calls each method by
 * name, wants CALL_OK, compares the result within 1e-5 and requires the called value to stay as it
 * was. The two Quat setters break that last rule, so they are called through call_builtin instead.
 * Separate tests cover arguments of another type, calls with too few arguments, and the signatures
 * the registry reports. The calls find their methods only while the built-in method tables are
 * registered.
 */
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/variant_call.h"

#include "support/test_os.h"
#include "variant_call_test_util.h"

#include <cmath>
#include <vector>

// The methods of Quat, Transform2D, Basis and Transform called by name.

namespace {

const real_t PI = (real_t)Math_PI;
const real_t PI_2 = (real_t)(Math_PI / 2);
const real_t PI_4 = (real_t)(Math_PI / 4);
const real_t H = (real_t)(std::sqrt(2.0) / 2); // sin and cos of 45 degrees

// A quarter turn about Z: X goes to Y, Y to -X.
const Basis ROT_Z(0, -1, 0, 1, 0, 0, 0, 0, 1);

// The factors are the lengths of the three axes, which keeps expected values easy to work out: the
// determinant is the product, 2 * 3 * 4 = 24, and the inverse holds the reciprocals, so (2, 4,
// 0.5) gives (0.5, 0.25, 2).
Basis diagonal(real_t p_x, real_t p_y, real_t p_z) {
	return Basis(p_x, 0, 0, 0, p_y, 0, 0, 0, p_z);
}

} // namespace

// Expected numbers are written as 5.0 or 70.0, not 5 or 70, because NearVariant compares the
// Variant types before the values and an integer would fail against a REAL result.
TEST(VariantCallQuat, MethodTable) {
	// A quaternion stores the sine and cosine of half its angle. A quarter turn therefore has H,
	// the value for 45 degrees, in both z and w, and the 45 degree turn below uses Math_PI / 8.
	const Quat quarter_z(0, 0, H, H);
	const Quat eighth_z(0, 0, (real_t)std::sin(Math_PI / 8), (real_t)std::cos(Math_PI / 8));
	// get_euler has to give these three angles back. That works because the X angle, the middle
	// one in YXZ order, is far from a quarter turn, where the other two could no longer be told
	// apart.
	Quat from_euler;
	from_euler.set_euler_yxz(Vector3(0.1f, 0.2f, 0.3f));
	// Length: 1 + 4 + 4 + 16 = 25, whose root is 5. In the shorter-arc row the dot product with
	// the identity is -H; being negative, it means the target's sign must be flipped before
	// blending, which leads to the same eighth turn as quarter_z.
	run_builtin_cases({
	    { "length", Quat(1, 2, 2, 4), {}, 5.0 },
	    { "length_squared", Quat(1, 2, 2, 4), {}, 25.0 },
	    { "normalized", Quat(0, 0, 0, 2), {}, Quat() },
	    { "is_normalized", Quat(), {}, true },
	    { "is_normalized", Quat(1, 1, 0, 0), {}, false },
	    { "inverse", Quat(1, 2, 3, 4), {}, Quat(-1, -2, -3, 4) },
	    { "dot", Quat(1, 2, 3, 4), { Quat(5, 6, 7, 8) }, 70.0 },
	    { "xform", quarter_z, { Vector3(1, 0, 0) }, Vector3(0, 1, 0) },
	    { "slerp", Quat(), { quarter_z, 0.5 }, eighth_z },
	    { "slerp", Quat(), { quarter_z, 1 }, quarter_z },
	    // The shorter arc: -q is the same rotation as q.
	    { "slerp", Quat(), { Quat(0, 0, -H, -H), 0.5 }, eighth_z },
	    { "slerpni", Quat(), { quarter_z, 0.5 }, eighth_z },
	    { "cubic_slerp", Quat(), { quarter_z, Quat(), quarter_z, 0 }, Quat() },
	    { "cubic_slerp", Quat(), { quarter_z, Quat(), quarter_z, 1 }, quarter_z },
	    { "get_euler", from_euler, {}, Vector3(0.1f, 0.2f, 0.3f) },
	});
}

TEST(VariantCallQuat, SettersChangeTheirOwnValue) {
	Variant q = Quat();
	// Taken before the setter runs, this copy must still be the identity afterwards; a setter that
	// wrote to shared storage would show here.
	Variant other = q;
	BuiltinCall out = call_builtin(q, "set_euler", { Vector3(0.1f, 0.2f, 0.3f) });
	EXPECT_EQ(out.error.error, Variant::CallError::CALL_OK);
	EXPECT_TRUE(SameVariant(out.result, Variant())); // no result
	Quat expected;
	expected.set_euler_yxz(Vector3(0.1f, 0.2f, 0.3f));
	// The expected value comes from the same three floats through set_euler_yxz, so an exact match
	// can be asked for instead of a tolerance.
	EXPECT_TRUE(SameVariant(q, expected));
	EXPECT_TRUE(SameVariant(other, Quat()));

	// A half turn gives sin 90 = 1 and cos 90 = 0, hence (0, 0, 1, 0). Without normalising, the
	// axis of length 2 would give z = 2. PI is rounded to real_t, so w need not be exactly 0 and
	// the comparison is a near one.
	out = call_builtin(q, "set_axis_angle", { Vector3(0, 0, 2), PI });
	EXPECT_TRUE(SameVariant(out.result, Variant()));
	EXPECT_TRUE(NearVariant(q, Quat(0, 0, 1, 0))); // the axis is normalised

	// An axis without direction yields the all-zero quaternion, not the identity, whose w is 1.
	// The half turn set just before is overwritten, not kept.
	call_builtin(q, "set_axis_angle", { Vector3(), 1 });
	EXPECT_TRUE(SameVariant(q, Quat(0, 0, 0, 0)));
}

TEST(VariantCallTransform2D, MethodTable) {
	const Transform2D t(PI_2, Vector2(1, 2)); // x axis (0, 1), y axis (-1, 0)
	// The six numbers are x axis, y axis and origin, so this is x axis (2, 0), y axis (0, 4),
	// origin (2, 4). Its affine inverse has axes 1/2 and 1/4 and origin (-2/2, -4/4) = (-1, -1).
	const Transform2D scale(2, 0, 0, 4, 2, 4);
	// Both mirrors have determinant -1 and axes of length 1, so lengths and determinant cannot
	// tell which axis was flipped. That is why get_scale must answer (1, -1) for either.
	const Transform2D flip_x(-1, 0, 0, 1, 0, 0);
	const Transform2D flip_y(1, 0, 0, -1, 0, 0);
	const Transform2D turn_45(PI_4, Vector2());
	// For "translated", the offset (1, 2) goes along t's axes: 1 * (0, 1) + 2 * (-1, 0) = (-2, 1),
	// plus the origin (1, 2), is (-1, 3). A Rect2 maps to the box around its turned corners: at 45
	// degrees the unit square reaches from -H to H in x and from 0 to 2 * H in y. An argument of a
	// type these methods do not take still ends in CALL_OK, with Nil as the result.
	run_builtin_cases({
	    { "inverse", t, {}, Transform2D(0, -1, 1, 0, -2, 1) },
	    { "affine_inverse", scale, {}, Transform2D(0.5f, 0, 0, 0.25f, -1, -1) },
	    { "get_rotation", t, {}, PI_2 },
	    { "get_origin", t, {}, Vector2(1, 2) },
	    { "get_scale", scale, {}, Vector2(2, 4) },
	    // A reflection shows as a negative y scale, whichever axis flips.
	    { "get_scale", flip_y, {}, Vector2(1, -1) },
	    { "get_scale", flip_x, {}, Vector2(1, -1) },
	    { "orthonormalized", Transform2D(2, 0, 1, 1, 5, 6), {}, Transform2D(1, 0, 0, 1, 5, 6) },
	    // The origin turns too.
	    { "rotated", Transform2D(1, 0, 0, 1, 1, 0), { PI_2 }, Transform2D(0, 1, -1, 0, 0, 1) },
	    { "scaled", Transform2D(1, 0, 0, 1, 1, 1), { Vector2(2, 3) }, Transform2D(2, 0, 0, 3, 2, 3) },
	    // Along the transform's own axes.
	    { "translated", t, { Vector2(1, 2) }, Transform2D(0, 1, -1, 0, -1, 3) },
	    { "xform", t, { Vector2(1, 0) }, Vector2(1, 3) },
	    { "xform", turn_45, { Rect2(0, 0, 1, 1) }, Rect2(-H, 0, 2 * H, 2 * H) },
	    { "xform", t, { 5 }, Variant() },
	    { "xform", t, { Vector3(1, 0, 0) }, Variant() },
	    { "xform_inv", t, { Vector2(1, 3) }, Vector2(1, 0) },
	    { "xform_inv", t, { Rect2(0, 2, 2, 1) }, Rect2(0, -1, 1, 2) },
	    { "xform_inv", t, { "text" }, Variant() },
	    { "basis_xform", t, { Vector2(1, 0) }, Vector2(0, 1) },
	    { "basis_xform", t, { 5 }, Variant() }, // no conversion is tried
	    { "basis_xform", t, { Vector3(1, 0, 0) }, Variant() },
	    { "basis_xform_inv", t, { Vector2(0, 1) }, Vector2(1, 0) },
	    { "basis_xform_inv", t, { Variant() }, Variant() },
	    { "interpolate_with", Transform2D(), { Transform2D(1, 0, 0, 1, 10, 20), 0.5 }, Transform2D(1, 0, 0, 1, 5, 10) },
	    // Rotation along the unit circle, scale linearly.
	    { "interpolate_with", Transform2D(), { Transform2D(0, 3, -3, 0, 0, 0), 0.5 }, Transform2D(2 * H, 2 * H, -2 * H, 2 * H, 0, 0) },
	});
}

TEST(VariantCallBasis, MethodTable) {
	// Columns (1, 2, 3), (4, 5, 6), (7, 8, 9).
	const Basis columns(1, 4, 7, 2, 5, 8, 3, 6, 9);
	Basis from_euler;
	from_euler.set_euler_yxz(Vector3(0.1f, 0.2f, 0.3f));
	// Index 5 is set here and read back below. A result of 0 is ambiguous: the identity has that
	// index, and so does a basis that matches no orientation.
	Basis oriented;
	oriented.set_orthogonal_index(5);
	const Basis eighth_z(Vector3(0, 0, 1), (real_t)(Math_PI / 4));
	// One element differs by 0.01, which lies between the default tolerance of 0.00001 and the
	// explicit 0.1. The same pair therefore compares unequal without the second argument and equal
	// with it.
	Basis nudged = columns;
	nudged[1][2] += 0.01f;
	// Basis takes its nine numbers row by row, so xform of (1, 0, 0) picks the first column, (1,
	// 2, 3). xform_inv multiplies by the transpose and picks the first row, (1, 4, 7); it is no
	// true inverse, as this basis has determinant 0. Where Transform2D puts a reflection into y
	// alone, get_scale here negates all three lengths. get_rotation_quat must drop the scale of 2
	// before it reads the rotation.
	run_builtin_cases({
	    { "inverse", diagonal(2, 4, 0.5f), {}, diagonal(0.5f, 0.25f, 2) },
	    { "transposed", columns, {}, Basis(1, 2, 3, 4, 5, 6, 7, 8, 9) },
	    { "orthonormalized", diagonal(2, 3, 4), {}, Basis() },
	    { "determinant", diagonal(2, 3, 4), {}, 24.0 },
	    { "determinant", columns, {}, 0.0 },
	    { "rotated", Basis(), { Vector3(0, 0, 1), PI_2 }, ROT_Z },
	    // The rotation applies after the basis: R * B, not B * R.
	    { "rotated", diagonal(2, 1, 1), { Vector3(0, 0, 1), PI_2 }, Basis(0, -1, 0, 2, 0, 0, 0, 0, 1) },
	    { "scaled", Basis(), { Vector3(2, 3, 4) }, diagonal(2, 3, 4) },
	    { "get_scale", diagonal(2, 3, 4), {}, Vector3(2, 3, 4) },
	    { "get_scale", diagonal(-1, 1, 1), {}, Vector3(-1, -1, -1) },
	    { "get_euler", from_euler, {}, Vector3(0.1f, 0.2f, 0.3f) },
	    { "tdotx", columns, { Vector3(1, 0, 0) }, 1.0 },
	    { "tdoty", columns, { Vector3(1, 0, 0) }, 4.0 },
	    { "tdotz", columns, { Vector3(0, 1, 0) }, 8.0 },
	    { "xform", columns, { Vector3(1, 0, 0) }, Vector3(1, 2, 3) },
	    { "xform_inv", columns, { Vector3(1, 0, 0) }, Vector3(1, 4, 7) },
	    { "get_orthogonal_index", Basis(), {}, 0 },
	    { "get_orthogonal_index", oriented, {}, 5 },
	    { "get_orthogonal_index", columns, {}, 0 }, // not one of the 24
	    { "slerp", Basis(), { ROT_Z, 0.5 }, eighth_z },
	    { "is_equal_approx", columns, { columns }, true },
	    { "is_equal_approx", columns, { nudged }, false },
	    { "is_equal_approx", columns, { nudged, 0.1 }, true },
	    { "get_rotation_quat", ROT_Z * diagonal(2, 2, 2), {}, Quat(0, 0, H, H) },
	});
}

TEST(VariantCallTransform, MethodTable) {
	const Transform t(ROT_Z, Vector3(1, 2, 3));
	const AABB unit(Vector3(), Vector3(1, 1, 1));
	// Plane(0, 1, 0, 1) is y = 1: its normal turns to (-1, 0, 0), its point (0, 1, 0) moves to (0,
	// 2, 3), and their dot product gives d = 0. looking_at points the negative z axis at the
	// target, so a target at +X gives the z column (-1, 0, 0).
	run_builtin_cases({
	    { "inverse", t, {}, Transform(Basis(0, 1, 0, -1, 0, 0, 0, 0, 1), Vector3(-2, 1, -3)) },
	    { "affine_inverse", Transform(diagonal(2, 2, 2), Vector3(2, 4, 6)), {}, Transform(diagonal(0.5f, 0.5f, 0.5f), Vector3(-1, -2, -3)) },
	    { "orthonormalized", Transform(diagonal(2, 3, 4), Vector3(1, 1, 1)), {}, Transform(Basis(), Vector3(1, 1, 1)) },
	    { "rotated", Transform(Basis(), Vector3(1, 0, 0)), { Vector3(0, 0, 1), PI_2 }, Transform(ROT_Z, Vector3(0, 1, 0)) },
	    { "scaled", Transform(Basis(), Vector3(1, 1, 1)), { Vector3(2, 3, 4) }, Transform(diagonal(2, 3, 4), Vector3(2, 3, 4)) },
	    { "translated", t, { Vector3(1, 0, 0) }, Transform(ROT_Z, Vector3(1, 3, 3)) },
	    { "looking_at", Transform(), { Vector3(0, 0, -5), Vector3(0, 1, 0) }, Transform() },
	    { "looking_at", Transform(), { Vector3(5, 0, 0), Vector3(0, 1, 0) }, Transform(Basis(0, 0, -1, 0, 1, 0, 1, 0, 0), Vector3()) },
	    { "interpolate_with", Transform(), { Transform(Basis(), Vector3(10, 20, 30)), 0.5 }, Transform(Basis(), Vector3(5, 10, 15)) },
	    { "xform", t, { Vector3(1, 0, 0) }, Vector3(1, 3, 3) },
	    { "xform", t, { Plane(0, 1, 0, 1) }, Plane(-1, 0, 0, 0) },
	    { "xform", t, { Plane() }, Plane() }, // no normal, no plane
	    // A normal of any length names the same plane, y = 2 here.
	    { "xform", Transform(Basis(), Vector3(0, 1, 0)), { Plane(0, 2, 0, 4) }, Plane(0, 1, 0, 3) },
	    { "xform_inv", Transform(Basis(), Vector3(0, 1, 0)), { Plane(0, 0.5f, 0, 1) }, Plane(0, 1, 0, 1) },
	    { "xform", t, { unit }, AABB(Vector3(0, 2, 3), Vector3(1, 1, 1)) },
	    { "xform", t, { 5 }, Variant() },
	    { "xform", t, { Vector2(1, 0) }, Variant() },
	    { "xform_inv", t, { Vector3(1, 3, 3) }, Vector3(1, 0, 0) },
	    { "xform_inv", t, { Plane(-1, 0, 0, 0) }, Plane(0, 1, 0, 1) },
	    { "xform_inv", t, { AABB(Vector3(0, 2, 3), Vector3(1, 1, 1)) }, unit },
	    { "xform_inv", t, { Quat() }, Variant() },
	});
}

// A rigid transform maps a plane there and back onto itself, normalised.
TEST(VariantCallTransform, PlaneRoundTrip) {
	// A tilted axis and an uneven angle mix all three coordinates, which the quarter turns of the
	// table do not.
	Transform t(Basis(Vector3(1, 2, 3).normalized(), 0.7f), Vector3(4, -5, 6));
	Variant tv = t;
	Variant there = call_builtin(tv, "xform", { Plane(0, 2, 0, 6) }).result;
	// Stops here if the first call gave no plane, since the second call takes its result as the
	// argument.
	ASSERT_EQ(there.get_type(), Variant::PLANE);
	Variant back = call_builtin(tv, "xform_inv", { there }).result;
	// The input was y = 3 with a normal of length 2, so it returns as (0, 1, 0, 3). Two mappings
	// add up their float rounding, hence the wider tolerance.
	EXPECT_TRUE(NearVariant(back, Plane(0, 1, 0, 3), 1e-4));
}

// Methods with a typed parameter read the argument through Variant's conversion and still report
// CALL_OK. Text as an angle reads as 0 and turns nothing; 5 read as a Quat is the identity, so the
// dot product is 4 * 1 = 4.
TEST(VariantCallTransform, ArgumentsOfOtherTypes) {
	run_builtin_cases({
	    { "rotated", Transform2D(), { "text" }, Transform2D() },
	    { "xform", Basis(), { Vector2(1, 2) }, Vector3(1, 2, 0) },               // Basis reads a Vector3
	    { "dot", Quat(1, 2, 3, 4), { 5 }, 4.0 },                                 // the identity (0, 0, 0, 1)
	    { "is_equal_approx", Basis(), { "text" }, true },                        // an unrelated value reads as the identity
	    { "is_equal_approx", Basis(), { Transform(diagonal(2, 2, 2)) }, false }, // a Transform as its basis
	});

	struct Few {
		Variant self;
		const char *method;
		std::vector<Variant> args;
		int least;
	};
	// The least count is the declared arguments minus the defaults: is_equal_approx has 2 and 1,
	// so 1 is enough, while set_axis_angle has 2 and none.
	const Few few[] = {
		{ Quat(), "set_axis_angle", { Vector3() }, 2 },
		{ Transform2D(), "xform", {}, 1 },
		{ Basis(), "is_equal_approx", {}, 1 },
		{ Transform(), "looking_at", { Vector3() }, 2 },
	};
	for (const Few &c : few) {
		Variant self = c.self;
		BuiltinCall out = call_builtin(self, c.method, c.args);
		EXPECT_EQ(out.error.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS) << c.method;
		EXPECT_EQ(out.error.argument, c.least) << c.method;
		// set_axis_angle would change its receiver if it ran, so an unchanged value shows that the
		// call was refused beforehand.
		EXPECT_TRUE(SameVariant(self, c.self)) << c.method;
	}
}

TEST(VariantCallTransform, RegisteredRows) {
	const Variant::Type R = Variant::REAL, V2 = Variant::VECTOR2, V3 = Variant::VECTOR3, I = Variant::INT, B = Variant::BOOL;
	const Variant::Type Q = Variant::QUAT, T2 = Variant::TRANSFORM2D, BS = Variant::BASIS, T = Variant::TRANSFORM, N = Variant::NIL;
	// Each row gives name, argument types, defaults, result type and whether there is a result. N
	// with false means no result, as for the two setters; N with true means a result of any type.
	// The comparison also expects the const flag on every row, the setters included, although they
	// change the value they are called on.
	const std::vector<BuiltinSignature> quat_rows = {
		{ "length", {}, {}, R, true },
		{ "length_squared", {}, {}, R, true },
		{ "normalized", {}, {}, Q, true },
		{ "is_normalized", {}, {}, B, true },
		{ "inverse", {}, {}, Q, true },
		{ "dot", { Q }, {}, R, true },
		{ "xform", { V3 }, {}, V3, true },
		{ "slerp", { Q, R }, {}, Q, true },
		{ "slerpni", { Q, R }, {}, Q, true },
		{ "cubic_slerp", { Q, Q, Q, R }, {}, Q, true },
		{ "get_euler", {}, {}, V3, true },
		{ "set_euler", { V3 }, {}, N, false },
		{ "set_axis_angle", { V3, R }, {}, N, false },
	};
	expect_builtin_signatures(Variant::QUAT, Quat(), quat_rows);
	// xform and xform_inv declare N because they accept several types and the result follows the
	// argument. basis_xform and its inverse declare V2 on both sides, even though another type
	// makes them return Nil.
	const std::vector<BuiltinSignature> transform2d_rows = {
		{ "inverse", {}, {}, T2, true },
		{ "affine_inverse", {}, {}, T2, true },
		{ "get_rotation", {}, {}, R, true },
		{ "get_origin", {}, {}, V2, true },
		{ "get_scale", {}, {}, V2, true },
		{ "orthonormalized", {}, {}, T2, true },
		{ "rotated", { R }, {}, T2, true },
		{ "scaled", { V2 }, {}, T2, true },
		{ "translated", { V2 }, {}, T2, true },
		{ "xform", { N }, {}, N, true },
		{ "xform_inv", { N }, {}, N, true },
		{ "basis_xform", { V2 }, {}, V2, true },
		{ "basis_xform_inv", { V2 }, {}, V2, true },
		{ "interpolate_with", { T2, R }, {}, T2, true },
	};
	expect_builtin_signatures(Variant::TRANSFORM2D, Transform2D(), transform2d_rows);
	// The tolerance of is_equal_approx is the only default in these four tables.
	const std::vector<BuiltinSignature> basis_rows = {
		{ "inverse", {}, {}, BS, true },
		{ "transposed", {}, {}, BS, true },
		{ "orthonormalized", {}, {}, BS, true },
		{ "determinant", {}, {}, R, true },
		{ "rotated", { V3, R }, {}, BS, true },
		{ "scaled", { V3 }, {}, BS, true },
		{ "get_scale", {}, {}, V3, true },
		{ "get_euler", {}, {}, V3, true },
		{ "tdotx", { V3 }, {}, R, true },
		{ "tdoty", { V3 }, {}, R, true },
		{ "tdotz", { V3 }, {}, R, true },
		{ "xform", { V3 }, {}, V3, true },
		{ "xform_inv", { V3 }, {}, V3, true },
		{ "get_orthogonal_index", {}, {}, I, true },
		{ "slerp", { BS, R }, {}, BS, true },
		{ "is_equal_approx", { BS, R }, { 0.00001 }, B, true },
		{ "get_rotation_quat", {}, {}, Q, true },
	};
	expect_builtin_signatures(Variant::BASIS, Basis(), basis_rows);
	const std::vector<BuiltinSignature> transform_rows = {
		{ "inverse", {}, {}, T, true },
		{ "affine_inverse", {}, {}, T, true },
		{ "orthonormalized", {}, {}, T, true },
		{ "rotated", { V3, R }, {}, T, true },
		{ "scaled", { V3 }, {}, T, true },
		{ "translated", { V3 }, {}, T, true },
		{ "looking_at", { V3, V3 }, {}, T, true },
		{ "interpolate_with", { T, R }, {}, T, true },
		{ "xform", { N }, {}, N, true },
		{ "xform_inv", { N }, {}, N, true },
	};
	expect_builtin_signatures(Variant::TRANSFORM, Transform(), transform_rows);
}
