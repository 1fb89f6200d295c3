/*
 * Calls the built-in methods of five math types by name through a Variant and checks what comes
 * back. The MethodTable tests pass rows of method name, receiver, arguments and expected result to
 * run_builtin_cases, while call_builtin is used directly where a test needs the call error or the
 * raw number. Further tests cover how arguments of other types are read, how short argument lists
 * are refused and which signatures are registered for each type. A behaviour change in one method
 * can therefore touch several places: its row, its signature and the conversion cases.
 */
#include "core/math/aabb.h"
#include "core/math/plane.h"
#include "core/variant_call.h"

#include "support/test_os.h"
#include "variant_call_test_util.h"

#include <cmath>
#include <vector>

// The methods of Vector2, Rect2, Vector3, Plane and AABB called by name.

namespace {

// Expected angles are narrowed to real_t because the methods return the single-precision number
// widened to double. The same half-pi constant also serves as the input angle of the rotated rows.
const real_t VARIANT_CALL_VECTOR_PI_2 = (real_t)(Math_PI / 2);
const real_t VARIANT_CALL_VECTOR_PI_4 = (real_t)(Math_PI / 4);
// Expected component of the slerp rows: halfway between the x and y axes a vector of length 2 has
// both components equal to 2 * cos(45 degrees), which is the square root of 2.
const real_t SQRT2 = (real_t)std::sqrt(2.0);

} // namespace

// The zero vector is the edge case to keep: normalized, direction_to the same point and clamped
// have a length of 0 to deal with there, and each row expects a zero vector instead of NaN.
// Elsewhere the 3-4-5 triangle gives round results: (4, 5) - (1, 1) = (3, 4), and divided by 5
// that is (0.6, 0.8).
TEST(VariantCallVector2, MethodTable) {
	// Sign and direction are what these rows pin down. The angle_to_point row expects the angle of
	// self minus the argument: (1, 1) - (0, 0) gives a quarter of pi, where the opposite
	// difference would give a negative angle. For a normal of (0, 1), bounce turns (1, -1) into
	// (1, 1) and reflect gives the exact negative, (-1, -1). In two dimensions cross is a number,
	// 1 * 4 - 2 * 3 = -2. The clamped row scales (3, 4) from length 5 to 2.5, so both components
	// are halved.
	run_builtin_cases({
	    { "normalized", Vector2(3, 4), {}, Vector2(0.6f, 0.8f) },
	    { "normalized", Vector2(), {}, Vector2() },
	    { "length", Vector2(3, 4), {}, 5.0 },
	    { "angle", Vector2(0, 1), {}, VARIANT_CALL_VECTOR_PI_2 },
	    { "length_squared", Vector2(3, 4), {}, 25.0 },
	    { "is_normalized", Vector2(0.6f, 0.8f), {}, true },
	    { "is_normalized", Vector2(1, 1), {}, false },
	    { "direction_to", Vector2(1, 1), { Vector2(4, 5) }, Vector2(0.6f, 0.8f) },
	    { "direction_to", Vector2(1, 1), { Vector2(1, 1) }, Vector2() },
	    { "distance_to", Vector2(), { Vector2(3, 4) }, 5.0 },
	    { "distance_squared_to", Vector2(), { Vector2(3, 4) }, 25.0 },
	    { "project", Vector2(2, 3), { Vector2(5, 0) }, Vector2(2, 0) },
	    { "angle_to", Vector2(1, 0), { Vector2(0, 1) }, VARIANT_CALL_VECTOR_PI_2 },
	    { "angle_to", Vector2(0, 1), { Vector2(1, 0) }, -VARIANT_CALL_VECTOR_PI_2 },
	    { "angle_to_point", Vector2(1, 1), { Vector2() }, VARIANT_CALL_VECTOR_PI_4 },
	    { "linear_interpolate", Vector2(), { Vector2(10, 20), 0.25 }, Vector2(2.5f, 5) },
	    // Turns towards b and keeps its own length.
	    { "slerp", Vector2(2, 0), { Vector2(0, 5), 0.5 }, Vector2(SQRT2, SQRT2) },
	    // Points on a line stay on it.
	    { "cubic_interpolate", Vector2(1, 1), { Vector2(2, 2), Vector2(0, 0), Vector2(3, 3), 0.5 }, Vector2(1.5f, 1.5f) },
	    { "cubic_interpolate", Vector2(1, 1), { Vector2(2, 2), Vector2(0, 5), Vector2(3, 3), 0 }, Vector2(1, 1) },
	    { "rotated", Vector2(1, 0), { VARIANT_CALL_VECTOR_PI_2 }, Vector2(0, 1) },
	    { "tangent", Vector2(1, 2), {}, Vector2(2, -1) },
	    { "floor", Vector2(1.5f, -1.5f), {}, Vector2(1, -2) },
	    { "ceil", Vector2(1.5f, -1.5f), {}, Vector2(2, -1) },
	    { "round", Vector2(1.5f, -1.5f), {}, Vector2(2, -2) }, // halves away from zero
	    { "snapped", Vector2(7, 13), { Vector2(5, 5) }, Vector2(5, 15) },
	    { "aspect", Vector2(4, 2), {}, 2.0 },
	    { "dot", Vector2(1, 2), { Vector2(3, 4) }, 11.0 },
	    { "slide", Vector2(1, 1), { Vector2(0, 1) }, Vector2(1, 0) },
	    { "bounce", Vector2(1, -1), { Vector2(0, 1) }, Vector2(1, 1) },
	    { "reflect", Vector2(1, -1), { Vector2(0, 1) }, Vector2(-1, -1) },
	    { "cross", Vector2(1, 2), { Vector2(3, 4) }, -2.0 },
	    { "abs", Vector2(-1, 2), {}, Vector2(1, 2) },
	    { "clamped", Vector2(3, 4), { 2.5 }, Vector2(1.5f, 2) },
	    { "clamped", Vector2(3, 4), { 10 }, Vector2(3, 4) },
	    { "clamped", Vector2(), { 1 }, Vector2() },
	});
}

// Rectangles are given as position and size, so a far edge lies at position plus size. Overlap
// tests are strict: a rectangle that starts at x = 10 neither intersects one that ends there nor
// leaves anything to clip, and the clip result is then the empty rectangle.
TEST(VariantCallRect2, MethodTable) {
	// Starting at the origin with equal sides, this rectangle shows directly which edge a grow or
	// merge row has moved.
	const Rect2 r(0, 0, 10, 10);
	// The grow_margin index picks one side: 0 left, 1 top, 2 right, 3 bottom. Growing left or top
	// moves the position as well as the size, so index 0 gives x = -1 and width 11, while an index
	// outside 0 to 3 changes nothing. With grow_individual the amounts add up per axis: width 10 +
	// 1 + 3 = 14 and height 10 + 2 + 4 = 16. The abs row turns a negative size around: x = 5 with
	// width -2 covers 3 to 5, so it becomes x = 3 with width 2.
	run_builtin_cases({
	    { "get_area", Rect2(1, 2, 3, 4), {}, 12.0 },
	    { "intersects", r, { Rect2(5, 5, 10, 10) }, true },
	    { "intersects", r, { Rect2(10, 0, 5, 5) }, false }, // touching
	    { "encloses", r, { Rect2(0, 0, 5, 5) }, true },
	    { "encloses", r, { r }, false }, // far edges must be strictly inside
	    { "has_no_area", Rect2(0, 0, 0, 5), {}, true },
	    { "has_no_area", r, {}, false },
	    { "clip", r, { Rect2(5, -5, 10, 10) }, Rect2(5, 0, 5, 5) },
	    { "clip", r, { Rect2(10, 0, 5, 5) }, Rect2() },
	    { "merge", r, { Rect2(5, -5, 10, 10) }, Rect2(0, -5, 15, 15) },
	    { "has_point", r, { Vector2(0, 0) }, true },
	    { "has_point", r, { Vector2(10, 5) }, false }, // far edge excluded
	    { "grow", r, { 1 }, Rect2(-1, -1, 12, 12) },
	    { "grow_margin", r, { 0, 1 }, Rect2(-1, 0, 11, 10) },
	    { "grow_margin", r, { 1, 1 }, Rect2(0, -1, 10, 11) },
	    { "grow_margin", r, { 2, 1 }, Rect2(0, 0, 11, 10) },
	    { "grow_margin", r, { 3, 1 }, Rect2(0, 0, 10, 11) },
	    { "grow_margin", r, { 4, 1 }, r },
	    { "grow_margin", r, { -1, 1 }, r },
	    { "grow_individual", r, { 1, 2, 3, 4 }, Rect2(-1, -2, 14, 16) },
	    { "expand", r, { Vector2(-5, 20) }, Rect2(-5, 0, 15, 20) },
	    { "expand", r, { Vector2(5, 5) }, r },
	    { "abs", Rect2(5, 5, -2, -3), {}, Rect2(3, 2, 2, 3) },
	});
}

// Axis results are indexes, 0 for x, 1 for y and 2 for z. Minimum and maximum break ties
// differently, so neither can be written as the mirror image of the other without changing a row
// here.
TEST(VariantCallVector3, MethodTable) {
	// Entry (i, j) of the outer product is self[i] * argument[j], so the second group of three is
	// 2 * (4, 5, 6) = 8, 10, 12.
	Basis outer(4, 5, 6, 8, 10, 12, 12, 15, 18);
	// The vector's components sit on the diagonal and the other entries are zero.
	Basis diagonal(1, 0, 0, 0, 2, 0, 0, 0, 3);
	// The vector (2, 3, 6) has the whole length 7, since 4 + 9 + 36 = 49, and the distance rows
	// reuse it as (3, 4, 7) - (1, 1, 1). The second slerp row covers parallel vectors, whose cross
	// product is zero and gives no axis to turn about; the receiver comes back with its own length
	// 2, not a blend of 2 and 5. The inverse is taken per component, so -0.5 becomes -2.
	run_builtin_cases({
	    { "min_axis", Vector3(3, 1, 2), {}, 1 },
	    { "min_axis", Vector3(1, 1, 2), {}, 1 }, // a tie of x and y goes to y
	    { "min_axis", Vector3(1, 2, 1), {}, 2 }, // z wins ties
	    { "max_axis", Vector3(1, 3, 2), {}, 1 },
	    { "max_axis", Vector3(1, 1, 0), {}, 0 }, // a tie of x and y goes to x
	    { "max_axis", Vector3(1, 0, 1), {}, 0 }, // z only when strictly greater
	    { "length", Vector3(2, 3, 6), {}, 7.0 },
	    { "length_squared", Vector3(2, 3, 6), {}, 49.0 },
	    { "is_normalized", Vector3(0, 0, 1), {}, true },
	    { "is_normalized", Vector3(0, 0, 2), {}, false },
	    { "normalized", Vector3(2, 3, 6), {}, Vector3(2.0f / 7, 3.0f / 7, 6.0f / 7) },
	    { "normalized", Vector3(), {}, Vector3() },
	    { "inverse", Vector3(2, 4, -0.5f), {}, Vector3(0.5f, 0.25f, -2) },
	    { "snapped", Vector3(7, 13, 1), { Vector3(5, 5, 0.5f) }, Vector3(5, 15, 1) },
	    { "rotated", Vector3(1, 0, 0), { Vector3(0, 0, 1), VARIANT_CALL_VECTOR_PI_2 }, Vector3(0, 1, 0) },
	    { "linear_interpolate", Vector3(), { Vector3(4, 8, -4), 0.25 }, Vector3(1, 2, -1) },
	    { "slerp", Vector3(2, 0, 0), { Vector3(0, 3, 0), 0.5 }, Vector3(SQRT2, SQRT2, 0) },
	    { "slerp", Vector3(2, 0, 0), { Vector3(5, 0, 0), 0.5 }, Vector3(2, 0, 0) },
	    { "cubic_interpolate", Vector3(1, 1, 1), { Vector3(2, 2, 2), Vector3(), Vector3(3, 3, 3), 0.5 }, Vector3(1.5f, 1.5f, 1.5f) },
	    { "direction_to", Vector3(1, 1, 1), { Vector3(1, 4, 5) }, Vector3(0, 0.6f, 0.8f) },
	    { "direction_to", Vector3(1, 1, 1), { Vector3(1, 1, 1) }, Vector3() },
	    { "dot", Vector3(1, 2, 3), { Vector3(4, 5, 6) }, 32.0 },
	    { "cross", Vector3(1, 0, 0), { Vector3(0, 1, 0) }, Vector3(0, 0, 1) },
	    { "outer", Vector3(1, 2, 3), { Vector3(4, 5, 6) }, outer },
	    { "to_diagonal_matrix", Vector3(1, 2, 3), {}, diagonal },
	    { "abs", Vector3(-1, 2, -3), {}, Vector3(1, 2, 3) },
	    { "floor", Vector3(1.5f, -1.5f, 2), {}, Vector3(1, -2, 2) },
	    { "ceil", Vector3(1.5f, -1.5f, 2), {}, Vector3(2, -1, 2) },
	    { "round", Vector3(1.5f, -1.5f, 0.4f), {}, Vector3(2, -2, 0) },
	    { "distance_to", Vector3(1, 1, 1), { Vector3(3, 4, 7) }, 7.0 },
	    { "distance_squared_to", Vector3(1, 1, 1), { Vector3(3, 4, 7) }, 49.0 },
	    { "project", Vector3(2, 3, 4), { Vector3(0, 5, 0) }, Vector3(0, 3, 0) },
	    { "angle_to", Vector3(1, 0, 0), { Vector3(0, -1, 0) }, VARIANT_CALL_VECTOR_PI_2 }, // never negative
	    { "slide", Vector3(1, 1, 1), { Vector3(0, 1, 0) }, Vector3(1, 0, 1) },
	    { "bounce", Vector3(1, -1, 0), { Vector3(0, 1, 0) }, Vector3(1, 1, 0) },
	    { "reflect", Vector3(1, -1, 0), { Vector3(0, 1, 0) }, Vector3(-1, -1, 0) },
	});
}

// A plane holds a normal and a distance d, and a point lies on it when its dot product with the
// normal equals d.
TEST(VariantCallPlane, MethodTable) {
	// Normalizing has to divide d along with the normal: (0, 2, 0, 4) becomes (0, 1, 0, 2), still
	// the plane y = 2. Scaling the normal alone would move the plane.
	const Plane p(0, 2, 0, 4);     // y = 2, with a normal of length 2
	const Plane floor(0, 1, 0, 1); // y = 1
	// An intersection that doesn't exist is a nil Variant, not a zero vector, because the origin
	// could be a real hit; a caller has to test the type before using the point. The segment from
	// y = 3 to y = -1 crosses y = 1, while the one from 3 to 2 stops short. Distances are signed,
	// -2 - 1 = -3 below the plane, and a point on the plane doesn't count as over it. Without a
	// second argument has_point takes its registered tolerance of 0.00001, which admits an error
	// of 0.000001 but not 0.1.
	run_builtin_cases({
	    { "normalized", p, {}, Plane(0, 1, 0, 2) },
	    { "normalized", Plane(), {}, Plane() },
	    { "center", floor, {}, Vector3(0, 1, 0) },
	    { "get_any_point", floor, {}, Vector3(0, 1, 0) },
	    { "is_point_over", floor, { Vector3(5, 2, 5) }, true },
	    { "is_point_over", floor, { Vector3(5, 1, 5) }, false },
	    { "distance_to", floor, { Vector3(0, -2, 0) }, -3.0 },
	    { "has_point", floor, { Vector3(3, 1.000001f, 0) }, true },
	    { "has_point", floor, { Vector3(3, 1.1f, 0) }, false },
	    { "has_point", floor, { Vector3(3, 1.1f, 0), 0.2 }, true },
	    { "project", floor, { Vector3(3, 5, 4) }, Vector3(3, 1, 4) },
	    { "intersect_3", floor, { Plane(1, 0, 0, 2), Plane(0, 0, 1, 3) }, Vector3(2, 1, 3) },
	    { "intersect_3", floor, { Plane(0, 1, 0, 2), Plane(0, 0, 1, 3) }, Variant() }, // parallel planes
	    { "intersects_ray", floor, { Vector3(2, 5, 0), Vector3(0, -1, 0) }, Vector3(2, 1, 0) },
	    { "intersects_ray", floor, { Vector3(2, 5, 0), Vector3(1, 0, 0) }, Variant() }, // parallel
	    { "intersects_ray", floor, { Vector3(2, 5, 0), Vector3(0, 1, 0) }, Variant() }, // away
	    { "intersects_segment", floor, { Vector3(0, 3, 0), Vector3(0, -1, 0) }, Vector3(0, 1, 0) },
	    { "intersects_segment", floor, { Vector3(0, 3, 0), Vector3(0, 2, 0) }, Variant() },
	});
}

// Boxes are position and size. Inclusion differs between methods: has_point accepts a point on the
// far face, whereas encloses rejects a box equal to its own and intersects rejects boxes that
// merely touch.
TEST(VariantCallAABB, MethodTable) {
	// The equal sides make this box the tie case for the longest and shortest axis, and both
	// queries then answer index 0.
	const AABB box(Vector3(0, 0, 0), Vector3(10, 10, 10));
	// Three different sizes leave one right answer for each axis query: y is longest with 6 and x
	// shortest with 4. The far corner is (1 + 4, 2 + 6, 3 + 5) = (5, 8, 8).
	const AABB odd(Vector3(1, 2, 3), Vector3(4, 6, 5));
	// The get_endpoint index works as three bits: 4 selects the far x, 2 the far y and 1 the far
	// z. Index 5 is 4 + 1, hence (5, 2, 8). What get_area returns is the volume, 4 * 6 * 5 = 120.
	// One zero size is enough for has_no_area, yet a box of 1 by 0 by 1 still has a surface. In
	// the merge row x runs from -1 to 10 and y from 0 to 15, which gives the sizes 11 and 15.
	run_builtin_cases({
	    { "get_area", odd, {}, 120.0 },
	    { "has_no_area", AABB(Vector3(), Vector3(1, 0, 1)), {}, true },
	    { "has_no_area", box, {}, false },
	    { "has_no_surface", AABB(Vector3(), Vector3(1, 0, 1)), {}, false },
	    { "has_no_surface", AABB(), {}, true },
	    { "intersects", box, { AABB(Vector3(5, 5, 5), Vector3(10, 10, 10)) }, true },
	    { "intersects", box, { AABB(Vector3(10, 0, 0), Vector3(5, 5, 5)) }, false }, // touching
	    { "encloses", box, { AABB(Vector3(0, 0, 0), Vector3(5, 5, 5)) }, true },
	    { "encloses", box, { box }, false },
	    { "merge", box, { AABB(Vector3(-1, 5, 5), Vector3(2, 10, 1)) }, AABB(Vector3(-1, 0, 0), Vector3(11, 15, 10)) },
	    { "intersection", box, { AABB(Vector3(5, 5, 5), Vector3(10, 10, 10)) }, AABB(Vector3(5, 5, 5), Vector3(5, 5, 5)) },
	    { "intersection", box, { AABB(Vector3(20, 0, 0), Vector3(1, 1, 1)) }, AABB() },
	    { "intersects_plane", box, { Plane(0, 1, 0, 5) }, true },
	    { "intersects_plane", box, { Plane(0, 1, 0, 20) }, false },
	    { "intersects_segment", box, { Vector3(-5, 5, 5), Vector3(15, 5, 5) }, true },
	    { "intersects_segment", box, { Vector3(-5, 15, 5), Vector3(15, 15, 5) }, false },
	    { "has_point", box, { Vector3(10, 5, 5) }, true }, // both faces included
	    { "has_point", box, { Vector3(10.5f, 5, 5) }, false },
	    { "get_support", odd, { Vector3(1, -1, 0) }, Vector3(1, 8, 8) },
	    { "get_longest_axis", odd, {}, Vector3(0, 1, 0) },
	    { "get_longest_axis_index", odd, {}, 1 },
	    { "get_longest_axis_size", odd, {}, 6.0 },
	    { "get_shortest_axis", odd, {}, Vector3(1, 0, 0) },
	    { "get_shortest_axis_index", odd, {}, 0 },
	    { "get_shortest_axis_size", odd, {}, 4.0 },
	    { "get_longest_axis_index", box, {}, 0 }, // ties keep the earlier axis
	    { "get_shortest_axis_index", box, {}, 0 },
	    { "expand", box, { Vector3(-1, 5, 12) }, AABB(Vector3(-1, 0, 0), Vector3(11, 10, 12)) },
	    { "grow", box, { 1 }, AABB(Vector3(-1, -1, -1), Vector3(12, 12, 12)) },
	    { "get_endpoint", odd, { 0 }, Vector3(1, 2, 3) },
	    { "get_endpoint", odd, { 1 }, Vector3(1, 2, 8) },
	    { "get_endpoint", odd, { 4 }, Vector3(5, 2, 3) },
	    { "get_endpoint", odd, { 5 }, Vector3(5, 2, 8) },
	    { "get_endpoint", odd, { 7 }, Vector3(5, 8, 8) },
	});
}

// Valid corner indexes are 0 to 7, so 8 and -1 are the nearest values outside on either side.
TEST(VariantCallAABB, BadEndpointIsReported) {
	Variant box = AABB(Vector3(1, 2, 3), Vector3(4, 5, 6));
	for (int idx : { 8, -1 }) {
		BuiltinCall out;
		// The call is made inside the macro, so the report it raises is matched while out still
		// receives the outcome for the checks below.
		EXPECT_REPORT(out = call_builtin(box, "get_endpoint", { idx }), "Method/Function Failed, returning: Vector3()");
		// A bad index is not a call error. The call counts as carried out and yields a zero
		// vector, so the report is the one sign that something went wrong.
		EXPECT_EQ(out.error.error, Variant::CallError::CALL_OK);
		EXPECT_TRUE(SameVariant(out.result, Vector3()));
	}
}

// Float results hold the single-precision number, not a double recomputed.
TEST(VariantCallVector2, FloatResultsAreSinglePrecision) {
	// The length of (1, 2) is the square root of 5, which is irrational, so its float and double
	// values differ. A 3-4-5 vector couldn't tell them apart.
	Variant v = Vector2(1, 2);
	Variant length = call_builtin(v, "length").result;
	ASSERT_EQ(length.get_type(), Variant::REAL);
	// The float overload of sqrt runs first and its result is widened, which makes exact
	// comparison possible.
	EXPECT_EQ(length.operator double(), (double)std::sqrt(5.0f));
	// This guards the check above: it would fail if the length were worked out in double.
	EXPECT_NE(length.operator double(), std::sqrt(5.0));

	// The side 0.1f has no exact binary form, so the product shows the precision in which the area
	// was computed.
	Variant r = Rect2(0, 0, 0.1f, 3);
	Variant area = call_builtin(r, "get_area").result;
	EXPECT_EQ(area.operator double(), (double)(0.1f * 3.0f));
}

// No argument is refused for its type: each one is read through the
// conversion to the declared type, which gives that type's zero value for an
// unrelated one. Too few arguments are refused before anything runs.
TEST(VariantCallVector, ArgumentsOfOtherTypes) {
	// The receivers are chosen so that the substituted zero shows. The distance from (3, 4, 0) to
	// an Array read as the origin is 5, and the box from (1, 1, 1) to (2, 2, 2) leaves out the
	// point that "text" turns into. Related types do carry a value: the string "7" becomes index 7
	// and selects the far corner.
	run_builtin_cases({
	    { "dot", Vector2(1, 2), { "text" }, 0.0 },
	    { "rotated", Vector2(1, 0), { "0" }, Vector2(1, 0) },
	    { "distance_to", Vector3(3, 4, 0), { Array() }, 5.0 },
	    { "grow", Rect2(0, 0, 1, 1), { true }, Rect2(-1, -1, 3, 3) },                      // true reads as 1
	    { "grow_margin", Rect2(0, 0, 1, 1), { 2.9, 1 }, Rect2(0, 0, 2, 1) },               // 2.9 reads as 2
	    { "has_point", AABB(Vector3(), Vector3(1, 1, 1)), { Vector2(0.5f, 0.5f) }, true }, // (0.5, 0.5, 0)
	    { "has_point", AABB(Vector3(1, 1, 1), Vector3(1, 1, 1)), { "text" }, false },      // (0, 0, 0)
	    { "get_endpoint", AABB(Vector3(), Vector3(1, 1, 1)), { "7" }, Vector3(1, 1, 1) },
	    { "intersects", Rect2(0, 0, 1, 1), { Color(1, 1, 1) }, false }, // the empty rectangle
	});

	// One call with too few arguments for its method.
	struct Few {
		Variant self;
		const char *method;
		std::vector<Variant> args;
		// Number of arguments the method needs at least, which the error is expected to carry.
		int least;
	};
	// Most rows stop one argument short of the minimum, the closest case that must still be
	// refused. Plane's has_point needs just 1, because its tolerance has a default.
	const Few few[] = {
		{ Vector2(), "dot", {}, 1 },
		{ Vector2(), "cubic_interpolate", { Vector2(), Vector2(), Vector2() }, 4 },
		{ Rect2(), "grow_individual", { 1, 2, 3 }, 4 },
		{ Vector3(), "rotated", { Vector3(0, 1, 0) }, 2 },
		{ Plane(), "has_point", {}, 1 },
		{ AABB(), "intersects_segment", { Vector3() }, 2 },
	};
	for (const Few &c : few) {
		// The table is const, so each call works on a copy of the receiver.
		Variant self = c.self;
		BuiltinCall out = call_builtin(self, c.method, c.args);
		EXPECT_EQ(out.error.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS) << c.method;
		// For this error the argument field holds the required count, not the position of a bad
		// argument.
		EXPECT_EQ(out.error.argument, c.least) << c.method;
		// A refused call leaves the result slot as it was, so the placeholder text is still there.
		EXPECT_TRUE(SameVariant(out.result, "untouched")) << c.method;
	}

	// Each type has its own table.
	Variant v2 = Vector2();
	// The names tested on this value exist for Vector2, so a lookup that mixed the two tables
	// would find them.
	Variant v3 = Vector3();
	EXPECT_FALSE(v2.has_method("outer"));
	EXPECT_FALSE(v3.has_method("tangent"));
	EXPECT_FALSE(v3.has_method("aspect"));
	EXPECT_FALSE(v3.has_method("clamped"));
	// Calling an unknown name gives its own error, distinct from a wrong argument count.
	EXPECT_EQ(call_builtin(v3, "tangent").error.error, Variant::CallError::CALL_ERROR_INVALID_METHOD);
}

// These lists have to change together with the registration: adding, removing or retyping a method
// of the five types means editing its row here.
TEST(VariantCallVector, RegisteredRows) {
	// Short names for the types, to keep one signature on one line.
	const Variant::Type R = Variant::REAL, V2 = Variant::VECTOR2, V3 = Variant::VECTOR3, I = Variant::INT, B = Variant::BOOL;
	const Variant::Type RC = Variant::RECT2, P = Variant::PLANE, BX = Variant::AABB;
	// A row gives the method name, the argument types, the default values, the return type and a
	// flag that is true throughout these lists. Here cross returns a number, while the Vector3
	// method of the same name returns a vector.
	const std::vector<BuiltinSignature> vector2_rows = {
		{ "normalized", {}, {}, V2, true },
		{ "length", {}, {}, R, true },
		{ "angle", {}, {}, R, true },
		{ "length_squared", {}, {}, R, true },
		{ "is_normalized", {}, {}, B, true },
		{ "direction_to", { V2 }, {}, V2, true },
		{ "distance_to", { V2 }, {}, R, true },
		{ "distance_squared_to", { V2 }, {}, R, true },
		{ "project", { V2 }, {}, V2, true },
		{ "angle_to", { V2 }, {}, R, true },
		{ "angle_to_point", { V2 }, {}, R, true },
		{ "linear_interpolate", { V2, R }, {}, V2, true },
		{ "slerp", { V2, R }, {}, V2, true },
		{ "cubic_interpolate", { V2, V2, V2, R }, {}, V2, true },
		{ "rotated", { R }, {}, V2, true },
		{ "tangent", {}, {}, V2, true },
		{ "floor", {}, {}, V2, true },
		{ "ceil", {}, {}, V2, true },
		{ "round", {}, {}, V2, true },
		{ "snapped", { V2 }, {}, V2, true },
		{ "aspect", {}, {}, R, true },
		{ "dot", { V2 }, {}, R, true },
		{ "slide", { V2 }, {}, V2, true },
		{ "bounce", { V2 }, {}, V2, true },
		{ "reflect", { V2 }, {}, V2, true },
		{ "cross", { V2 }, {}, R, true },
		{ "abs", {}, {}, V2, true },
		{ "clamped", { R }, {}, V2, true },
	};
	expect_builtin_signatures(Variant::VECTOR2, Vector2(), vector2_rows);
	// The side of grow_margin is declared as an integer, which is why 2.9 is read as 2 in the
	// conversion test.
	const std::vector<BuiltinSignature> rect2_rows = {
		{ "get_area", {}, {}, R, true },
		{ "intersects", { RC }, {}, B, true },
		{ "encloses", { RC }, {}, B, true },
		{ "has_no_area", {}, {}, B, true },
		{ "clip", { RC }, {}, RC, true },
		{ "merge", { RC }, {}, RC, true },
		{ "has_point", { V2 }, {}, B, true },
		{ "grow", { R }, {}, RC, true },
		{ "grow_margin", { I, R }, {}, RC, true },
		{ "grow_individual", { R, R, R, R }, {}, RC, true },
		{ "expand", { V2 }, {}, RC, true },
		{ "abs", {}, {}, RC, true },
	};
	expect_builtin_signatures(Variant::RECT2, Rect2(), rect2_rows);
	// The two axis queries return integers, and outer and to_diagonal_matrix are the rows that
	// leave vectors and numbers for a Basis.
	const std::vector<BuiltinSignature> vector3_rows = {
		{ "min_axis", {}, {}, I, true },
		{ "max_axis", {}, {}, I, true },
		{ "length", {}, {}, R, true },
		{ "length_squared", {}, {}, R, true },
		{ "is_normalized", {}, {}, B, true },
		{ "normalized", {}, {}, V3, true },
		{ "inverse", {}, {}, V3, true },
		{ "snapped", { V3 }, {}, V3, true },
		{ "rotated", { V3, R }, {}, V3, true },
		{ "linear_interpolate", { V3, R }, {}, V3, true },
		{ "slerp", { V3, R }, {}, V3, true },
		{ "cubic_interpolate", { V3, V3, V3, R }, {}, V3, true },
		{ "direction_to", { V3 }, {}, V3, true },
		{ "dot", { V3 }, {}, R, true },
		{ "cross", { V3 }, {}, V3, true },
		{ "outer", { V3 }, {}, Variant::BASIS, true },
		{ "to_diagonal_matrix", {}, {}, Variant::BASIS, true },
		{ "abs", {}, {}, V3, true },
		{ "floor", {}, {}, V3, true },
		{ "ceil", {}, {}, V3, true },
		{ "round", {}, {}, V3, true },
		{ "distance_to", { V3 }, {}, R, true },
		{ "distance_squared_to", { V3 }, {}, R, true },
		{ "project", { V3 }, {}, V3, true },
		{ "angle_to", { V3 }, {}, R, true },
		{ "slide", { V3 }, {}, V3, true },
		{ "bounce", { V3 }, {}, V3, true },
		{ "reflect", { V3 }, {}, V3, true },
	};
	expect_builtin_signatures(Variant::VECTOR3, Vector3(), vector3_rows);
	// Defaults belong to the last arguments, so the single value for has_point is its tolerance
	// and the point stays required. The three intersection methods declare a Vector3 although a
	// miss returns nil, so the declared type alone doesn't promise a point.
	const std::vector<BuiltinSignature> plane_rows = {
		{ "normalized", {}, {}, P, true },
		{ "center", {}, {}, V3, true },
		{ "get_any_point", {}, {}, V3, true },
		{ "is_point_over", { V3 }, {}, B, true },
		{ "distance_to", { V3 }, {}, R, true },
		{ "has_point", { V3, R }, { 0.00001 }, B, true },
		{ "project", { V3 }, {}, V3, true },
		{ "intersect_3", { P, P }, {}, V3, true },
		{ "intersects_ray", { V3, V3 }, {}, V3, true },
		{ "intersects_segment", { V3, V3 }, {}, V3, true },
	};
	expect_builtin_signatures(Variant::PLANE, Plane(), plane_rows);
	// The axis queries come in threes: the axis as a vector, its index as an integer and its size
	// as a number.
	const std::vector<BuiltinSignature> aabb_rows = {
		{ "get_area", {}, {}, R, true },
		{ "has_no_area", {}, {}, B, true },
		{ "has_no_surface", {}, {}, B, true },
		{ "intersects", { BX }, {}, B, true },
		{ "encloses", { BX }, {}, B, true },
		{ "merge", { BX }, {}, BX, true },
		{ "intersection", { BX }, {}, BX, true },
		{ "intersects_plane", { P }, {}, B, true },
		{ "intersects_segment", { V3, V3 }, {}, B, true },
		{ "has_point", { V3 }, {}, B, true },
		{ "get_support", { V3 }, {}, V3, true },
		{ "get_longest_axis", {}, {}, V3, true },
		{ "get_longest_axis_index", {}, {}, I, true },
		{ "get_longest_axis_size", {}, {}, R, true },
		{ "get_shortest_axis", {}, {}, V3, true },
		{ "get_shortest_axis_index", {}, {}, I, true },
		{ "get_shortest_axis_size", {}, {}, R, true },
		{ "expand", { V3 }, {}, BX, true },
		{ "grow", { R }, {}, BX, true },
		{ "get_endpoint", { I }, {}, V3, true },
	};
	expect_builtin_signatures(Variant::AABB, AABB(), aabb_rows);
}
