// Every 2D and 3D vector, colour, quaternion, basis, plane, rectangle, box
// and transform entry, called from a C library through its slot: each result
// equals the engine operation's own on the same samples. Generated from the
// entry list beside tests/data/redozevi/math_cases_library.c.

#include "core/color.h"
#include "core/math/aabb.h"
#include "core/math/basis.h"
#include "core/math/plane.h"
#include "core/math/quat.h"
#include "core/math/rect2.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/math/vector2.h"
#include "core/math/vector3.h"
#include "core/variant.h"
#include "modules/redozevi/redozevi_api.h"

#include "redozevi_test_support.h"
#include "support/string_test_util.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Compares each math entry called from C with the same engine operation called directly. The C
// library reports a named value per entry through a callback, which stores it in a map reached by
// this pointer. The test then builds its own samples and a table of expected values under the same
// names, and checks the count, the type and the text of every result. The samples and scalar
// arguments here must equal those in the C library, so a change to one side has to be made on the
// other too.
std::map<std::string, Variant> *math_cases_recorded = nullptr;

// Files the value under the entry's name. A name reported twice would keep the later value and
// leave the map one short, which the count check at the end brings to light.
void math_cases_record(const char *p_name, const tandu_variant *p_value) {
	(*math_cases_recorded)[p_name] = redozevi_value<Variant>(p_value);
}

// One row of the expected table. The name is the key looked up in the recorded map, so it has to
// match the library's spelling exactly.
struct MathCase {
	const char *name;
	// Held as a Variant so that truth values, numbers, text, vectors and matrices fit in one
	// table. The type it takes here matters, because it is compared along with the value.
	Variant engine;
};

TEST(RedozeviMathCases, EveryMathEntryAnswersAsTheEngine) {
	tandu_test::TempDir dir;
	// The library is compiled while the test runs. An empty path means the build failed, and the
	// test stops at the next line instead of trying to open it.
	const std::string library = redozevi_test::build_library(dir.path(), "math_cases_library.c", "libmath_cases.so");
	ASSERT_FALSE(library.empty());
	// RTLD_NOW resolves every function when the file is opened, so an undefined one fails here
	// with a message and not in the middle of the cases. RTLD_LOCAL keeps the library's names from
	// being used by others opened later.
	void *handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
	ASSERT_NE(handle, nullptr) << dlerror();
	// Has to agree with the C definition by hand. dlsym returns a bare address, so neither
	// compiler nor linker would notice a difference in the arguments.
	typedef void (*CasesFunc)(const tandu_core_api_struct *, void (*)(const char *, const tandu_variant *));
	CasesFunc cases = reinterpret_cast<CasesFunc>(dlsym(handle, "math_cases"));
	ASSERT_NE(cases, nullptr);
	std::map<std::string, Variant> recorded;
	// Set before the call because the callback dereferences the pointer without a check, and its
	// signature offers no other way to pass the map along.
	math_cases_recorded = &recorded;
	{
		tandu_test::ReportCapture reports; // Deprecation notices of some colour entries.
		// One call runs all the cases. Everything the library has to say comes back through the
		// callback before it returns.
		cases(&api_struct, math_cases_record);
	}
	// The map is a local of this test, so the global must not go on pointing at it.
	math_cases_recorded = nullptr;
	// The library can go at this point: names were copied into the map's keys, and the values are
	// the engine's own variants.
	dlclose(handle);

	// The sample most 2D entries are called on, with round results: length 5, squared length 25,
	// normalized (0.6, -0.8). The mixed signs make abs and the negation differ from the input.
	const Vector2 s_vector2_0 = Vector2(3, -4);
	// The second operand. With the first sample it gives the sum (3.5, -2), the quotient (6, -2),
	// the dot product 1.5 - 8 = -6.5 and the distance 6.5, from 6.25 + 36 = 42.25. Its squared
	// length is 4.25, so slide, bounce and reflect are run with a vector that is not of unit
	// length.
	const Vector2 s_vector2_1 = Vector2(0.5f, 2);
	// Goes in as the third point of the cubic interpolation and as the last pair of numbers in the
	// six-number 2D transform.
	const Vector2 s_vector2_2 = Vector2(1, 1);
	// The fourth point of the cubic interpolation. All four points differ, so two swapped
	// arguments would change the result.
	const Vector2 s_vector2_3 = Vector2(-2, 0.25f);
	// Three different sizes with one negative, so an exchanged component shows. The smallest is at
	// index 1 and the largest at index 2, which are the answers for min_axis and max_axis, and the
	// squared length is 1 + 4 + 9 = 14.
	const Vector3 s_vector3_0 = Vector3(1, -2, 3);
	// With the first sample, the dot product is 0.5 - 8 - 3 = -10.5 and the cross product (-10,
	// 2.5, 5). The cross product changes sign when the operands are swapped, so it also checks
	// their order.
	const Vector3 s_vector3_1 = Vector3(0.5f, 4, -1);
	// The unit Y axis. It has length 1, as the rotation axis of s_basis_1 below needs.
	const Vector3 s_vector3_2 = Vector3(0, 1, 0);
	// Positive in all components, which suits its use as the size of the boxes. It serves as the
	// last row of s_basis_0, as Euler angles and as an origin too, so changing it moves many
	// expected results at once.
	const Vector3 s_vector3_3 = Vector3(2, 0.5f, 0.25f);
	// Four different channels, so that the packed forms differ by channel order. Red is the
	// largest and blue the smallest, giving a value of 1 and a saturation of (1 - 0.25) / 1 =
	// 0.75. Alpha is below 1, which makes the alpha digits of to_html more than a constant.
	const Color s_color_0 = Color(1, 0.5f, 0.25f, 0.75f);
	// Interpolating a quarter of the way from the first colour takes red from 1 to 0.8 and alpha
	// from 0.75 to 0.8125. This colour is opaque, so blending it over the first one gives this
	// colour back.
	const Color s_color_1 = Color(0.2f, 0.4f, 0.6f, 1);
	const Color s_color_2 = Color(0, 0, 0, 1);
	const Color s_color_3 = Color(0.9f, 0.1f, 0.3f, 0.5f);
	// The identity rotation: it leaves a vector as it was, is its own inverse and has length 1.
	// The results of xform and inverse are therefore easy to tell by eye.
	const Quat s_quat_0 = Quat(0, 0, 0, 1);
	// A unit quaternion, as 4 * 0.25 = 1. Its dot product with the identity is 0.5, so the two are
	// well apart and the interpolations between them have a real arc to follow.
	const Quat s_quat_1 = Quat(0.5f, 0.5f, 0.5f, 0.5f);
	// Also of unit length, as 0.36 + 0.64 = 1, and a rotation about the Y axis alone.
	const Quat s_quat_2 = Quat(0, 0.6f, 0, 0.8f);
	// The squared length is 0.01 + 0.04 + 0.09 + 0.81 = 0.95, so this is the one quaternion sample
	// that is not normalized. It enters the table as the last control value of cubic_slerp.
	const Quat s_quat_3 = Quat(0.1f, 0.2f, 0.3f, 0.9f);
	// The plane z = 2. The point (1, -2, 3) lies 1 above it, so is_point_over holds, has_point
	// fails with its tolerance of 0.25, and the projection is (1, -2, 2). The segment from that
	// point to (0.5, 4, -1) passes through it, since z falls from 3 to -1.
	const Plane s_plane_0 = Plane(0, 0, 1, 2);
	// The plane y = -1. The negative distance puts it on the far side of the origin from its
	// normal.
	const Plane s_plane_1 = Plane(0, 1, 0, -1);
	// The plane x = 0.5. Its normal is perpendicular to those of the two planes above, so the
	// three meet in the single point (0.5, -1, 2) and intersect_3 answers true. The table compares
	// that truth value, not the point.
	const Plane s_plane_2 = Plane(1, 0, 0, 0.5f);
	// The normal is oblique but still of unit length, as 0.36 + 0.64 = 1.
	const Plane s_plane_3 = Plane(0.6f, 0.8f, 0, 1);
	// Area 8, with its corner at the origin. The point (3, -4) lies outside, so has_point is false
	// and expanding to it gives position (0, -4) and size (4, 6). The four different margins of
	// grow_individual lead to position (-0.25, -0.75) and size (5.75, 2.25), which would change if
	// two margins were exchanged.
	const Rect2 s_rect2_0 = Rect2(0, 0, 4, 2);
	// Overlaps the first rectangle in part, so neither encloses the other. The clip is position
	// (1, 1) with size (3, 1), and the merge covers (0, 0) to (5, 5).
	const Rect2 s_rect2_1 = Rect2(1, 1, 4, 4);
	const Rect2 s_rect2_2 = Rect2(-2, 3, 1, 1);
	const Rect2 s_rect2_3 = Rect2(0.5f, 0.5f, 2, 3);
	// The three vectors are its rows. The determinant is 1.5 + 4.25 - 23.25 = -17.5, so an inverse
	// exists, but the rows are not perpendicular and the inverse is not the transpose. Row 1 is
	// (0.5, 4, -1) and column 1 is (-2, 4, 0.5), so an entry that took one for the other would
	// show.
	Basis s_basis_0(s_vector3_0, s_vector3_1, s_vector3_3);
	Basis s_basis_1;
	// A turn of half a radian about Y: a pure rotation without scale, unlike s_basis_0. The object
	// cannot be const, because it is filled after construction. This has to happen before the
	// transforms below copy it.
	s_basis_1.set_axis_angle(s_vector3_2, 0.5f);
	// Default construction gives the identity, so a transform made from it just moves points.
	const Basis s_basis_2;
	Basis s_basis_3;
	// The components are taken as angles in radians: 2, 0.5 and 0.25.
	s_basis_3.set_euler_yxz(s_vector3_3);
	// All four boxes have the size (2, 0.5, 0.25) and differ in position. The first runs from (1,
	// -2, 3) to (3, -1.5, 3.25) and the second from (0, 1, 0) to (2, 1.5, 0.25), so they are apart
	// in y and intersects is false, while their merge has size (3, 3.5, 3.25). The first also lies
	// wholly above the plane z = 2. The size has a clear longest axis, x, and a clear shortest, z,
	// so there is no tie to settle.
	const AABB s_aabb_0(s_vector3_0, s_vector3_3), s_aabb_1(s_vector3_2, s_vector3_3), s_aabb_2(s_vector3_1, s_vector3_3), s_aabb_3(s_vector3_3, s_vector3_3);
	// Each pairs a basis with an origin, so the bases must be complete by now. The first is a
	// rotation with a move, where inverse and affine_inverse describe the same transform. The last
	// uses the skewed s_basis_0, where they would not.
	const Transform s_transform_0(s_basis_1, s_vector3_0), s_transform_1(s_basis_3, s_vector3_1), s_transform_2(s_basis_2, s_vector3_2), s_transform_3(s_basis_0, s_vector3_3);
	// Three are made from an angle in radians and an origin. The first has rotation 0.5, origin
	// (3, -4) and no scaling, and multiplying it by the second adds the angles to -0.5. The one
	// given by six numbers has the axes (1, 1) and (-2, 0.25) and the origin (0.5, 2). Its axes
	// are not perpendicular, so it is no mere rotation.
	const Transform2D s_transform2d_0(0.5f, s_vector2_0), s_transform2d_1(-1, s_vector2_1), s_transform2d_2(s_vector2_2.x, s_vector2_2.y, s_vector2_3.x, s_vector2_3.y, s_vector2_1.x, s_vector2_1.y), s_transform2d_3(2, s_vector2_3);

	// The engine's operations run directly while the table is being filled, and whatever they
	// report is taken up here, as the block above did for the library's calls. Nothing is asserted
	// about these reports.
	tandu_test::ReportCapture reports;
	// Rows can stand in any order, since they are found by name. Entries that change their object
	// work on a copy inside a lambda, so the samples stay the same for the other rows: setting x
	// of (3, -4) gives (0.25, -4) and leaves the sample alone. Packed colours are cast to a signed
	// 64-bit integer, the width a Variant integer holds. Where an operation also yields a point
	// through a pointer, the row keeps the truth value it returns.
	const MathCase expected[] = {
		{ "tandu_vector2_as_string", Variant(String(s_vector2_0)) },
		{ "tandu_vector2_normalized", Variant(s_vector2_0.normalized()) },
		{ "tandu_vector2_length", Variant(s_vector2_0.length()) },
		{ "tandu_vector2_angle", Variant(s_vector2_0.angle()) },
		{ "tandu_vector2_length_squared", Variant(s_vector2_0.length_squared()) },
		{ "tandu_vector2_is_normalized", Variant(s_vector2_0.is_normalized()) },
		{ "tandu_vector2_distance_to", Variant(s_vector2_0.distance_to(s_vector2_1)) },
		{ "tandu_vector2_distance_squared_to", Variant(s_vector2_0.distance_squared_to(s_vector2_1)) },
		{ "tandu_vector2_angle_to", Variant(s_vector2_0.angle_to(s_vector2_1)) },
		{ "tandu_vector2_angle_to_point", Variant(s_vector2_0.angle_to_point(s_vector2_1)) },
		{ "tandu_vector2_linear_interpolate", Variant(s_vector2_0.linear_interpolate(s_vector2_1, 0.25f)) },
		{ "tandu_vector2_cubic_interpolate", Variant(s_vector2_0.cubic_interpolate(s_vector2_1, s_vector2_2, s_vector2_3, 0.25f)) },
		{ "tandu_vector2_rotated", Variant(s_vector2_0.rotated(0.25f)) },
		{ "tandu_vector2_tangent", Variant(s_vector2_0.tangent()) },
		{ "tandu_vector2_floor", Variant(s_vector2_0.floor()) },
		{ "tandu_vector2_snapped", Variant(s_vector2_0.snapped(s_vector2_1)) },
		{ "tandu_vector2_aspect", Variant(s_vector2_0.aspect()) },
		{ "tandu_vector2_dot", Variant(s_vector2_0.dot(s_vector2_1)) },
		{ "tandu_vector2_slide", Variant(s_vector2_0.slide(s_vector2_1)) },
		{ "tandu_vector2_bounce", Variant(s_vector2_0.bounce(s_vector2_1)) },
		{ "tandu_vector2_reflect", Variant(s_vector2_0.reflect(s_vector2_1)) },
		{ "tandu_vector2_abs", Variant(s_vector2_0.abs()) },
		{ "tandu_vector2_clamped", Variant(s_vector2_0.clamped(0.25f)) },
		{ "tandu_vector2_operator_add", Variant(s_vector2_0 + s_vector2_1) },
		{ "tandu_vector2_operator_subtract", Variant(s_vector2_0 - s_vector2_1) },
		{ "tandu_vector2_operator_multiply_vector", Variant(s_vector2_0 * s_vector2_1) },
		{ "tandu_vector2_operator_multiply_scalar", Variant(s_vector2_0 * 0.25f) },
		{ "tandu_vector2_operator_divide_vector", Variant(s_vector2_0 / s_vector2_1) },
		{ "tandu_vector2_operator_divide_scalar", Variant(s_vector2_0 / 0.25f) },
		{ "tandu_vector2_operator_equal", Variant(s_vector2_0 == s_vector2_1) },
		{ "tandu_vector2_operator_less", Variant(s_vector2_0 < s_vector2_1) },
		{ "tandu_vector2_operator_neg", Variant(-s_vector2_0) },
		{ "tandu_vector2_set_x", [&] { Vector2 w = s_vector2_0; w.x = 0.25f; return Variant(w); }() },
		{ "tandu_vector2_set_y", [&] { Vector2 w = s_vector2_0; w.y = 0.25f; return Variant(w); }() },
		{ "tandu_vector2_get_x", Variant(s_vector2_0.x) },
		{ "tandu_vector2_get_y", Variant(s_vector2_0.y) },
		{ "tandu_vector3_as_string", Variant(String(s_vector3_0)) },
		{ "tandu_vector3_min_axis", Variant(s_vector3_0.min_axis()) },
		{ "tandu_vector3_max_axis", Variant(s_vector3_0.max_axis()) },
		{ "tandu_vector3_length", Variant(s_vector3_0.length()) },
		{ "tandu_vector3_length_squared", Variant(s_vector3_0.length_squared()) },
		{ "tandu_vector3_is_normalized", Variant(s_vector3_0.is_normalized()) },
		{ "tandu_vector3_normalized", Variant(s_vector3_0.normalized()) },
		{ "tandu_vector3_inverse", Variant(s_vector3_0.inverse()) },
		{ "tandu_vector3_snapped", Variant(s_vector3_0.snapped(s_vector3_1)) },
		{ "tandu_vector3_rotated", Variant(s_vector3_0.rotated(s_vector3_1, 0.25f)) },
		{ "tandu_vector3_linear_interpolate", Variant(s_vector3_0.linear_interpolate(s_vector3_1, 0.25f)) },
		{ "tandu_vector3_cubic_interpolate", Variant(s_vector3_0.cubic_interpolate(s_vector3_1, s_vector3_2, s_vector3_3, 0.25f)) },
		{ "tandu_vector3_dot", Variant(s_vector3_0.dot(s_vector3_1)) },
		{ "tandu_vector3_cross", Variant(s_vector3_0.cross(s_vector3_1)) },
		{ "tandu_vector3_outer", Variant(s_vector3_0.outer(s_vector3_1)) },
		{ "tandu_vector3_to_diagonal_matrix", Variant(s_vector3_0.to_diagonal_matrix()) },
		{ "tandu_vector3_abs", Variant(s_vector3_0.abs()) },
		{ "tandu_vector3_floor", Variant(s_vector3_0.floor()) },
		{ "tandu_vector3_ceil", Variant(s_vector3_0.ceil()) },
		{ "tandu_vector3_distance_to", Variant(s_vector3_0.distance_to(s_vector3_1)) },
		{ "tandu_vector3_distance_squared_to", Variant(s_vector3_0.distance_squared_to(s_vector3_1)) },
		{ "tandu_vector3_angle_to", Variant(s_vector3_0.angle_to(s_vector3_1)) },
		{ "tandu_vector3_slide", Variant(s_vector3_0.slide(s_vector3_1)) },
		{ "tandu_vector3_bounce", Variant(s_vector3_0.bounce(s_vector3_1)) },
		{ "tandu_vector3_reflect", Variant(s_vector3_0.reflect(s_vector3_1)) },
		{ "tandu_vector3_operator_add", Variant(s_vector3_0 + s_vector3_1) },
		{ "tandu_vector3_operator_subtract", Variant(s_vector3_0 - s_vector3_1) },
		{ "tandu_vector3_operator_multiply_vector", Variant(s_vector3_0 * s_vector3_1) },
		{ "tandu_vector3_operator_multiply_scalar", Variant(s_vector3_0 * 0.25f) },
		{ "tandu_vector3_operator_divide_vector", Variant(s_vector3_0 / s_vector3_1) },
		{ "tandu_vector3_operator_divide_scalar", Variant(s_vector3_0 / 0.25f) },
		{ "tandu_vector3_operator_equal", Variant(s_vector3_0 == s_vector3_1) },
		{ "tandu_vector3_operator_less", Variant(s_vector3_0 < s_vector3_1) },
		{ "tandu_vector3_operator_neg", Variant(-s_vector3_0) },
		{ "tandu_vector3_set_axis", [&] { Vector3 w = s_vector3_0; w.set_axis(1, 0.25f); return Variant(w); }() },
		{ "tandu_vector3_get_axis", Variant(s_vector3_0.get_axis(1)) },
		{ "tandu_color_new_rgb", [&] { Color out; out = Color(0.25f, 0.75f, 1.5f); return Variant(out); }() },
		{ "tandu_color_get_r", Variant(s_color_0.r) },
		{ "tandu_color_set_r", [&] { Color w = s_color_0; w.r = 0.25f; return Variant(w); }() },
		{ "tandu_color_get_g", Variant(s_color_0.g) },
		{ "tandu_color_set_g", [&] { Color w = s_color_0; w.g = 0.25f; return Variant(w); }() },
		{ "tandu_color_get_b", Variant(s_color_0.b) },
		{ "tandu_color_set_b", [&] { Color w = s_color_0; w.b = 0.25f; return Variant(w); }() },
		{ "tandu_color_get_a", Variant(s_color_0.a) },
		{ "tandu_color_set_a", [&] { Color w = s_color_0; w.a = 0.25f; return Variant(w); }() },
		{ "tandu_color_get_h", Variant(s_color_0.get_h()) },
		{ "tandu_color_get_s", Variant(s_color_0.get_s()) },
		{ "tandu_color_get_v", Variant(s_color_0.get_v()) },
		{ "tandu_color_as_string", Variant(String(s_color_0)) },
		{ "tandu_color_to_rgba32", Variant((int64_t)(s_color_0.to_rgba32())) },
		{ "tandu_color_to_argb32", Variant((int64_t)(s_color_0.to_argb32())) },
		{ "tandu_color_gray", Variant(s_color_0.gray()) },
		{ "tandu_color_inverted", Variant(s_color_0.inverted()) },
		{ "tandu_color_contrasted", Variant(s_color_0.contrasted()) },
		{ "tandu_color_linear_interpolate", Variant(s_color_0.linear_interpolate(s_color_1, 0.25f)) },
		{ "tandu_color_blend", Variant(s_color_0.blend(s_color_1)) },
		{ "tandu_color_to_html", Variant(s_color_0.to_html(1)) },
		{ "tandu_color_operator_equal", Variant(s_color_0 == s_color_1) },
		{ "tandu_color_operator_less", Variant(s_color_0 < s_color_1) },
		{ "tandu_color_to_abgr32", Variant((int64_t)(s_color_0.to_abgr32())) },
		{ "tandu_color_to_abgr64", Variant((int64_t)(s_color_0.to_abgr64())) },
		{ "tandu_color_to_argb64", Variant((int64_t)(s_color_0.to_argb64())) },
		{ "tandu_color_to_rgba64", Variant((int64_t)(s_color_0.to_rgba64())) },
		{ "tandu_color_darkened", Variant(s_color_0.darkened(0.25f)) },
		{ "tandu_color_from_hsv", Variant(s_color_0.from_hsv(0.25f, 0.75f, 1.5f, -0.5f)) },
		{ "tandu_color_lightened", Variant(s_color_0.lightened(0.25f)) },
		{ "tandu_quat_new_with_axis_angle", [&] { Quat out; Quat q; q.set_axis_angle(s_vector3_0, 0.25f); out = Quat(q); return Variant(out); }() },
		{ "tandu_quat_get_x", Variant(s_quat_0.x) },
		{ "tandu_quat_set_x", [&] { Quat w = s_quat_0; w.x = 0.25f; return Variant(w); }() },
		{ "tandu_quat_get_y", Variant(s_quat_0.y) },
		{ "tandu_quat_set_y", [&] { Quat w = s_quat_0; w.y = 0.25f; return Variant(w); }() },
		{ "tandu_quat_get_z", Variant(s_quat_0.z) },
		{ "tandu_quat_set_z", [&] { Quat w = s_quat_0; w.z = 0.25f; return Variant(w); }() },
		{ "tandu_quat_get_w", Variant(s_quat_0.w) },
		{ "tandu_quat_set_w", [&] { Quat w = s_quat_0; w.w = 0.25f; return Variant(w); }() },
		{ "tandu_quat_as_string", Variant(String(s_quat_0)) },
		{ "tandu_quat_length", Variant(s_quat_0.length()) },
		{ "tandu_quat_length_squared", Variant(s_quat_0.length_squared()) },
		{ "tandu_quat_normalized", Variant(s_quat_0.normalized()) },
		{ "tandu_quat_is_normalized", Variant(s_quat_0.is_normalized()) },
		{ "tandu_quat_inverse", Variant(s_quat_0.inverse()) },
		{ "tandu_quat_dot", Variant(s_quat_0.dot(s_quat_1)) },
		{ "tandu_quat_xform", Variant(s_quat_0.xform(s_vector3_0)) },
		{ "tandu_quat_slerp", Variant(s_quat_0.slerp(s_quat_1, 0.25f)) },
		{ "tandu_quat_slerpni", Variant(s_quat_0.slerpni(s_quat_1, 0.25f)) },
		{ "tandu_quat_cubic_slerp", Variant(s_quat_0.cubic_slerp(s_quat_1, s_quat_2, s_quat_3, 0.25f)) },
		{ "tandu_quat_operator_multiply", Variant(s_quat_0 * 0.25f) },
		{ "tandu_quat_operator_add", Variant(s_quat_0 + s_quat_1) },
		{ "tandu_quat_operator_subtract", Variant(s_quat_0 - s_quat_1) },
		{ "tandu_quat_operator_divide", Variant(s_quat_0 / 0.25f) },
		{ "tandu_quat_operator_equal", Variant(s_quat_0 == s_quat_1) },
		{ "tandu_quat_operator_neg", Variant(-s_quat_0) },
		{ "tandu_quat_set_axis_angle", [&] { Quat w = s_quat_0; w.set_axis_angle(s_vector3_0, 0.25f); return Variant(w); }() },
		{ "tandu_quat_new_with_basis", [&] { Quat out; out = Quat(s_basis_0.get_quat()); return Variant(out); }() },
		{ "tandu_quat_new_with_euler", [&] { Quat out; Quat q; q.set_euler_yxz(s_vector3_0); out = Quat(q); return Variant(out); }() },
		{ "tandu_basis_new_with_rows", [&] { Basis out; out = Basis(s_vector3_0, s_vector3_1, s_vector3_2); return Variant(out); }() },
		{ "tandu_basis_new_with_axis_and_angle", [&] { Basis out; Basis b; b.set_axis_angle(s_vector3_0, 0.25f); out = Basis(b); return Variant(out); }() },
		{ "tandu_basis_new_with_euler", [&] { Basis out; Basis b; b.set_euler_yxz(s_vector3_0); out = Basis(b); return Variant(out); }() },
		{ "tandu_basis_as_string", Variant(String(s_basis_0)) },
		{ "tandu_basis_inverse", Variant(s_basis_0.inverse()) },
		{ "tandu_basis_transposed", Variant(s_basis_0.transposed()) },
		{ "tandu_basis_orthonormalized", Variant(s_basis_0.orthonormalized()) },
		{ "tandu_basis_determinant", Variant(s_basis_0.determinant()) },
		{ "tandu_basis_rotated", Variant(s_basis_0.rotated(s_vector3_0, 0.25f)) },
		{ "tandu_basis_scaled", Variant(s_basis_0.scaled(s_vector3_0)) },
		{ "tandu_basis_get_scale", Variant(s_basis_0.get_scale()) },
		{ "tandu_basis_get_euler", Variant(s_basis_0.get_euler_yxz()) },
		{ "tandu_basis_tdotx", Variant(s_basis_0.tdotx(s_vector3_0)) },
		{ "tandu_basis_tdoty", Variant(s_basis_0.tdoty(s_vector3_0)) },
		{ "tandu_basis_tdotz", Variant(s_basis_0.tdotz(s_vector3_0)) },
		{ "tandu_basis_xform", Variant(s_basis_0.xform(s_vector3_0)) },
		{ "tandu_basis_xform_inv", Variant(s_basis_0.xform_inv(s_vector3_0)) },
		{ "tandu_basis_get_orthogonal_index", Variant(s_basis_0.get_orthogonal_index()) },
		{ "tandu_basis_new", [&] { Basis out; out = Basis(); return Variant(out); }() },
		{ "tandu_basis_new_with_euler_quat", [&] { Basis out; Basis b; b.set_quat(s_quat_0); out = Basis(b); return Variant(out); }() },
		{ "tandu_basis_get_axis", Variant(s_basis_0.get_axis(1)) },
		{ "tandu_basis_set_axis", [&] { Basis w = s_basis_0; w.set_axis(1, s_vector3_0); return Variant(w); }() },
		{ "tandu_basis_get_row", Variant(s_basis_0.get_row(1)) },
		{ "tandu_basis_set_row", [&] { Basis w = s_basis_0; w.set_row(1, s_vector3_0); return Variant(w); }() },
		{ "tandu_basis_operator_equal", Variant(s_basis_0 == s_basis_1) },
		{ "tandu_basis_operator_add", Variant(s_basis_0 + s_basis_1) },
		{ "tandu_basis_operator_subtract", Variant(s_basis_0 - s_basis_1) },
		{ "tandu_basis_operator_multiply_vector", Variant(s_basis_0 * s_basis_1) },
		{ "tandu_basis_operator_multiply_scalar", Variant(s_basis_0 * 0.25f) },
		{ "tandu_basis_slerp", Variant(s_basis_0.slerp(s_basis_1, 0.25f)) },
		{ "tandu_basis_get_quat", Variant(s_basis_0.get_quat()) },
		{ "tandu_basis_set_quat", [&] { Basis w = s_basis_0; w.set_quat(s_quat_0); return Variant(w); }() },
		{ "tandu_basis_set_axis_angle_scale", [&] { Basis w = s_basis_0; w.set_axis_angle_scale(s_vector3_0, 0.25f, s_vector3_1); return Variant(w); }() },
		{ "tandu_basis_set_euler_scale", [&] { Basis w = s_basis_0; w.set_euler_scale(s_vector3_0, s_vector3_1); return Variant(w); }() },
		{ "tandu_basis_set_quat_scale", [&] { Basis w = s_basis_0; w.set_quat_scale(s_quat_0, s_vector3_0); return Variant(w); }() },
		{ "tandu_plane_new_with_vectors", [&] { Plane out; out = Plane(s_vector3_0, s_vector3_1, s_vector3_2); return Variant(out); }() },
		{ "tandu_plane_new_with_normal", [&] { Plane out; out = Plane(s_vector3_0, 0.25f); return Variant(out); }() },
		{ "tandu_plane_as_string", Variant(String(s_plane_0)) },
		{ "tandu_plane_normalized", Variant(s_plane_0.normalized()) },
		{ "tandu_plane_center", Variant(s_plane_0.center()) },
		{ "tandu_plane_get_any_point", Variant(s_plane_0.get_any_point()) },
		{ "tandu_plane_is_point_over", Variant(s_plane_0.is_point_over(s_vector3_0)) },
		{ "tandu_plane_distance_to", Variant(s_plane_0.distance_to(s_vector3_0)) },
		{ "tandu_plane_has_point", Variant(s_plane_0.has_point(s_vector3_0, 0.25f)) },
		{ "tandu_plane_project", Variant(s_plane_0.project(s_vector3_0)) },
		{ "tandu_plane_intersect_3", [&] { Vector3 result; return Variant(s_plane_0.intersect_3(s_plane_1, s_plane_2, &result)); }() },
		{ "tandu_plane_intersects_ray", [&] { Vector3 result; return Variant(s_plane_0.intersects_ray(s_vector3_0, s_vector3_1, &result)); }() },
		{ "tandu_plane_intersects_segment", [&] { Vector3 result; return Variant(s_plane_0.intersects_segment(s_vector3_0, s_vector3_1, &result)); }() },
		{ "tandu_plane_operator_neg", Variant(-s_plane_0) },
		{ "tandu_plane_operator_equal", Variant(s_plane_0 == s_plane_1) },
		{ "tandu_plane_set_normal", [&] { Plane w = s_plane_0; w.set_normal(s_vector3_0); return Variant(w); }() },
		{ "tandu_plane_get_normal", Variant(s_plane_0.normal) },
		{ "tandu_plane_get_d", Variant(s_plane_0.d) },
		{ "tandu_plane_set_d", [&] { Plane w = s_plane_0; w.d = 0.25f; return Variant(w); }() },
		{ "tandu_rect2_new_with_position_and_size", [&] { Rect2 out; out = Rect2(s_vector2_0, s_vector2_1); return Variant(out); }() },
		{ "tandu_rect2_as_string", Variant(String(s_rect2_0)) },
		{ "tandu_rect2_get_area", Variant(s_rect2_0.get_area()) },
		{ "tandu_rect2_intersects", Variant(s_rect2_0.intersects(s_rect2_1)) },
		{ "tandu_rect2_encloses", Variant(s_rect2_0.encloses(s_rect2_1)) },
		{ "tandu_rect2_has_no_area", Variant(s_rect2_0.has_no_area()) },
		{ "tandu_rect2_clip", Variant(s_rect2_0.clip(s_rect2_1)) },
		{ "tandu_rect2_merge", Variant(s_rect2_0.merge(s_rect2_1)) },
		{ "tandu_rect2_has_point", Variant(s_rect2_0.has_point(s_vector2_0)) },
		{ "tandu_rect2_grow", Variant(s_rect2_0.grow(0.25f)) },
		{ "tandu_rect2_expand", Variant(s_rect2_0.expand(s_vector2_0)) },
		{ "tandu_rect2_operator_equal", Variant(s_rect2_0 == s_rect2_1) },
		{ "tandu_rect2_get_position", Variant(s_rect2_0.position) },
		{ "tandu_rect2_get_size", Variant(s_rect2_0.size) },
		{ "tandu_rect2_set_position", [&] { Rect2 w = s_rect2_0; w.position = s_vector2_0; return Variant(w); }() },
		{ "tandu_rect2_set_size", [&] { Rect2 w = s_rect2_0; w.size = s_vector2_0; return Variant(w); }() },
		{ "tandu_rect2_grow_individual", Variant(s_rect2_0.grow_individual(0.25f, 0.75f, 1.5f, -0.5f)) },
		{ "tandu_rect2_grow_margin", Variant(s_rect2_0.grow_margin((Margin)1, 0.25f)) },
		{ "tandu_rect2_abs", Variant(s_rect2_0.abs()) },
		{ "tandu_aabb_new", [&] { AABB out; out = AABB(s_vector3_0, s_vector3_1); return Variant(out); }() },
		{ "tandu_aabb_get_position", Variant(s_aabb_0.position) },
		{ "tandu_aabb_set_position", [&] { AABB w = s_aabb_0; w.position = s_vector3_0; return Variant(w); }() },
		{ "tandu_aabb_get_size", Variant(s_aabb_0.size) },
		{ "tandu_aabb_set_size", [&] { AABB w = s_aabb_0; w.size = s_vector3_0; return Variant(w); }() },
		{ "tandu_aabb_as_string", Variant(String(s_aabb_0)) },
		{ "tandu_aabb_get_area", Variant(s_aabb_0.get_area()) },
		{ "tandu_aabb_has_no_area", Variant(s_aabb_0.has_no_area()) },
		{ "tandu_aabb_has_no_surface", Variant(s_aabb_0.has_no_surface()) },
		{ "tandu_aabb_intersects", Variant(s_aabb_0.intersects(s_aabb_1)) },
		{ "tandu_aabb_encloses", Variant(s_aabb_0.encloses(s_aabb_1)) },
		{ "tandu_aabb_merge", Variant(s_aabb_0.merge(s_aabb_1)) },
		{ "tandu_aabb_intersection", Variant(s_aabb_0.intersection(s_aabb_1)) },
		{ "tandu_aabb_intersects_plane", Variant(s_aabb_0.intersects_plane(s_plane_0)) },
		{ "tandu_aabb_intersects_segment", Variant(s_aabb_0.intersects_segment(s_vector3_0, s_vector3_1)) },
		{ "tandu_aabb_has_point", Variant(s_aabb_0.has_point(s_vector3_0)) },
		{ "tandu_aabb_get_support", Variant(s_aabb_0.get_support(s_vector3_0)) },
		{ "tandu_aabb_get_longest_axis", Variant(s_aabb_0.get_longest_axis()) },
		{ "tandu_aabb_get_longest_axis_index", Variant(s_aabb_0.get_longest_axis_index()) },
		{ "tandu_aabb_get_longest_axis_size", Variant(s_aabb_0.get_longest_axis_size()) },
		{ "tandu_aabb_get_shortest_axis", Variant(s_aabb_0.get_shortest_axis()) },
		{ "tandu_aabb_get_shortest_axis_index", Variant(s_aabb_0.get_shortest_axis_index()) },
		{ "tandu_aabb_get_shortest_axis_size", Variant(s_aabb_0.get_shortest_axis_size()) },
		{ "tandu_aabb_expand", Variant(s_aabb_0.expand(s_vector3_0)) },
		{ "tandu_aabb_grow", Variant(s_aabb_0.grow(0.25f)) },
		{ "tandu_aabb_get_endpoint", Variant(s_aabb_0.get_endpoint(5)) },
		{ "tandu_aabb_operator_equal", Variant(s_aabb_0 == s_aabb_1) },
		{ "tandu_transform_new_with_axis_origin", [&] { Transform out; Basis basis; basis.set_axis(0, s_vector3_0); basis.set_axis(1, s_vector3_1); basis.set_axis(2, s_vector3_2); out = Transform(basis, s_vector3_3); return Variant(out); }() },
		{ "tandu_transform_new", [&] { Transform out; out = Transform(s_basis_0, s_vector3_0); return Variant(out); }() },
		{ "tandu_transform_get_basis", Variant(s_transform_0.basis) },
		{ "tandu_transform_set_basis", [&] { Transform w = s_transform_0; w.basis = s_basis_0; return Variant(w); }() },
		{ "tandu_transform_get_origin", Variant(s_transform_0.origin) },
		{ "tandu_transform_set_origin", [&] { Transform w = s_transform_0; w.origin = s_vector3_0; return Variant(w); }() },
		{ "tandu_transform_as_string", Variant(String(s_transform_0)) },
		{ "tandu_transform_inverse", Variant(s_transform_0.inverse()) },
		{ "tandu_transform_affine_inverse", Variant(s_transform_0.affine_inverse()) },
		{ "tandu_transform_orthonormalized", Variant(s_transform_0.orthonormalized()) },
		{ "tandu_transform_rotated", Variant(s_transform_0.rotated(s_vector3_0, 0.25f)) },
		{ "tandu_transform_scaled", Variant(s_transform_0.scaled(s_vector3_0)) },
		{ "tandu_transform_translated", Variant(s_transform_0.translated(s_vector3_0)) },
		{ "tandu_transform_looking_at", Variant(s_transform_0.looking_at(s_vector3_0, s_vector3_1)) },
		{ "tandu_transform_xform_plane", Variant(s_transform_0.xform(s_plane_0)) },
		{ "tandu_transform_xform_inv_plane", Variant(s_transform_0.xform_inv(s_plane_0)) },
		{ "tandu_transform_new_identity", [&] { Transform out; out = Transform(); return Variant(out); }() },
		{ "tandu_transform_operator_equal", Variant(s_transform_0 == s_transform_1) },
		{ "tandu_transform_operator_multiply", Variant(s_transform_0 * s_transform_1) },
		{ "tandu_transform_xform_vector3", Variant(s_transform_0.xform(s_vector3_0)) },
		{ "tandu_transform_xform_inv_vector3", Variant(s_transform_0.xform_inv(s_vector3_0)) },
		{ "tandu_transform_xform_aabb", Variant(s_transform_0.xform(s_aabb_0)) },
		{ "tandu_transform_xform_inv_aabb", Variant(s_transform_0.xform_inv(s_aabb_0)) },
		{ "tandu_transform_new_with_quat", [&] { Transform out; Basis basis; basis.set_quat(s_quat_0); out = Transform(basis, Vector3()); return Variant(out); }() },
		{ "tandu_transform2d_new", [&] { Transform2D out; out = Transform2D(0.25f, s_vector2_0); return Variant(out); }() },
		{ "tandu_transform2d_new_axis_origin", [&] { Transform2D out; out = Transform2D(s_vector2_0.x, s_vector2_0.y, s_vector2_1.x, s_vector2_1.y, s_vector2_2.x, s_vector2_2.y); return Variant(out); }() },
		{ "tandu_transform2d_as_string", Variant(String(s_transform2d_0)) },
		{ "tandu_transform2d_inverse", Variant(s_transform2d_0.inverse()) },
		{ "tandu_transform2d_affine_inverse", Variant(s_transform2d_0.affine_inverse()) },
		{ "tandu_transform2d_get_rotation", Variant(s_transform2d_0.get_rotation()) },
		{ "tandu_transform2d_get_origin", Variant(s_transform2d_0.get_origin()) },
		{ "tandu_transform2d_get_scale", Variant(s_transform2d_0.get_scale()) },
		{ "tandu_transform2d_orthonormalized", Variant(s_transform2d_0.orthonormalized()) },
		{ "tandu_transform2d_rotated", Variant(s_transform2d_0.rotated(0.25f)) },
		{ "tandu_transform2d_scaled", Variant(s_transform2d_0.scaled(s_vector2_0)) },
		{ "tandu_transform2d_translated", Variant(s_transform2d_0.translated(s_vector2_0)) },
		{ "tandu_transform2d_xform_vector2", Variant(s_transform2d_0.xform(s_vector2_0)) },
		{ "tandu_transform2d_xform_inv_vector2", Variant(s_transform2d_0.xform_inv(s_vector2_0)) },
		{ "tandu_transform2d_basis_xform_vector2", Variant(s_transform2d_0.basis_xform(s_vector2_0)) },
		{ "tandu_transform2d_basis_xform_inv_vector2", Variant(s_transform2d_0.basis_xform_inv(s_vector2_0)) },
		{ "tandu_transform2d_interpolate_with", Variant(s_transform2d_0.interpolate_with(s_transform2d_1, 0.25f)) },
		{ "tandu_transform2d_operator_equal", Variant(s_transform2d_0 == s_transform2d_1) },
		{ "tandu_transform2d_operator_multiply", Variant(s_transform2d_0 * s_transform2d_1) },
		{ "tandu_transform2d_new_identity", [&] { Transform2D out; out = Transform2D(); return Variant(out); }() },
		{ "tandu_transform2d_xform_rect2", Variant(s_transform2d_0.xform(s_rect2_0)) },
		{ "tandu_transform2d_xform_inv_rect2", Variant(s_transform2d_0.xform_inv(s_rect2_0)) },
	};
	// The loop below goes through the table, so it finds entries the library did not report. This
	// line finds the opposite, a reported name without a row. It does not stop the test, so the
	// loop can still say which name is absent.
	EXPECT_EQ(recorded.size(), sizeof(expected) / sizeof(expected[0]));
	for (const MathCase &c : expected) {
		auto found = recorded.find(c.name);
		// Has to stop the test, because the lines below read through the iterator. The entry's
		// name is printed, as the table gives no other hint of which row failed.
		ASSERT_NE(found, recorded.end()) << c.name;
		// Text alone would not tell a whole real number from an integer of the same value, so a
		// slot that returned the wrong kind of number could pass without this check.
		EXPECT_EQ(found->second.get_type(), c.engine.get_type()) << c.name;
		// Comparing as text gives one check for every type and shows readable values on failure.
		// It is as fine as the printed digits, so a difference beyond them goes unnoticed, and
		// results that are not a number compare equal, which they would not with ==.
		EXPECT_EQ(tandu_test::u8(String(found->second)), tandu_test::u8(String(c.engine))) << c.name;
	}
}

} // namespace
