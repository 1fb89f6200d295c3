// The built-in value entries of the C tables, called through their slots as
// a library calls them, each compared with the engine's own result.

#include "modules/redozevi/redozevi_api.h"

#include "core/array.h"
#include "core/color.h"
#include "core/math/basis.h"
#include "core/math/aabb.h"
#include "core/math/plane.h"
#include "core/math/quat.h"
#include "core/math/rect2.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/math/vector2.h"
#include "core/math/vector3.h"
#include "core/object.h"
#include "core/pool_vector.h"
#include "core/variant.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// A short name for the 1.0 core table. Entries that came with 1.1 are called through api_1_1
// instead, which shows at each call which table a library would need.
const tandu_core_api_struct &values_api = api_struct;

// The C constructors write through an out pointer. Returning the value lets the tests build
// vectors inside an initialiser.
tandu_vector2 values_v2(float p_x, float p_y) {
	tandu_vector2 v;
	values_api.tandu_vector2_new(&v, p_x, p_y);
	return v;
}

tandu_vector3 values_v3(float p_x, float p_y, float p_z) {
	tandu_vector3 v;
	values_api.tandu_vector3_new(&v, p_x, p_y, p_z);
	return v;
}

// Takes over the string it is given: the text is copied, then the C string is destroyed, so the
// caller must not destroy it again. This lets an entry's result be passed straight in without a
// leak. The final bytes are copied into the std::string before the temporary UTF-8 buffer goes.
std::string values_text(tandu_string p_string) {
	String text = redozevi_value<String>(&p_string);
	values_api.tandu_string_destroy(&p_string);
	return text.utf8().get_data();
}

// Builds the same two vectors on both sides and fills tables with the entry's result next to the
// engine's. The initialisers do the calling; the loops only compare.
TEST(RedozeviValues, Vector2EntriesMatchTheEngine) {
	const Vector2 a(3, -4), b(0.5f, 2);
	tandu_vector2 ca = values_v2(3, -4), cb = values_v2(0.5f, 2);
	// One scalar result from both sides. With (3, -4) and (0.5, 2) the length is 5, its square 25
	// and the dot product 1.5 - 8 = -6.5.
	struct RealCase {
		const char *name;
		tandu_real c;
		real_t engine;
	} reals[] = {
		{ "length", values_api.tandu_vector2_length(&ca), a.length() },
		{ "angle", values_api.tandu_vector2_angle(&ca), a.angle() },
		{ "length_squared", values_api.tandu_vector2_length_squared(&ca), a.length_squared() },
		{ "distance_to", values_api.tandu_vector2_distance_to(&ca, &cb), a.distance_to(b) },
		{ "angle_to", values_api.tandu_vector2_angle_to(&ca, &cb), a.angle_to(b) },
		{ "angle_to_point", values_api.tandu_vector2_angle_to_point(&ca, &cb), a.angle_to_point(b) },
		{ "aspect", values_api.tandu_vector2_aspect(&ca), a.aspect() },
		{ "dot", values_api.tandu_vector2_dot(&ca, &cb), a.dot(b) },
		{ "get_y", values_api.tandu_vector2_get_y(&ca), a.y },
	};
	for (const RealCase &c : reals) {
		// Compared exactly, with no tolerance: an entry should forward to the engine's own
		// operation, so even the last bit has to agree.
		EXPECT_EQ(c.c, c.engine) << c.name;
	}
	struct VectorCase {
		const char *name;
		tandu_vector2 c;
		Vector2 engine;
	} vectors[] = {
		{ "normalized", values_api.tandu_vector2_normalized(&ca), a.normalized() },
		{ "linear_interpolate", values_api.tandu_vector2_linear_interpolate(&ca, &cb, 0.25f), a.linear_interpolate(b, 0.25f) },
		{ "rotated", values_api.tandu_vector2_rotated(&ca, 0.5f), a.rotated(0.5f) },
		{ "tangent", values_api.tandu_vector2_tangent(&ca), a.tangent() },
		{ "snapped", values_api.tandu_vector2_snapped(&ca, &cb), a.snapped(b) },
		{ "slide", values_api.tandu_vector2_slide(&ca, &cb), a.slide(b) },
		{ "reflect", values_api.tandu_vector2_reflect(&ca, &cb), a.reflect(b) },
		{ "abs", values_api.tandu_vector2_abs(&ca), a.abs() },
		{ "clamped", values_api.tandu_vector2_clamped(&ca, 1), a.clamped(1) },
		{ "operator_add", values_api.tandu_vector2_operator_add(&ca, &cb), a + b },
		{ "operator_multiply_scalar", values_api.tandu_vector2_operator_multiply_scalar(&ca, 3), a * 3 },
		{ "operator_divide_vector", values_api.tandu_vector2_operator_divide_vector(&ca, &cb), a / b },
		{ "operator_neg", values_api.tandu_vector2_operator_neg(&ca), -a },
	};
	for (const VectorCase &c : vectors) {
		// The C vector is viewed as the engine's type, so the comparison is the engine's ==.
		EXPECT_EQ(redozevi_value<Vector2>(&c.c), c.engine) << c.name;
	}
	tandu_vector2 zero = values_v2(0, 0);
	tandu_vector2 normalized_zero = values_api.tandu_vector2_normalized(&zero);
	// A zero vector has no direction; normalizing it gives zero back instead of dividing by a zero
	// length.
	EXPECT_EQ(redozevi_value<Vector2>(&normalized_zero), Vector2());
	tandu_vector2 p = values_v2(1, 2), q = values_v2(1, 3), r = values_v2(2, 0), s = values_v2(1, 5);
	// The order looks at x first and at y only on a tie: (1, 2) is less than (1, 3), while (2, 0)
	// is not less than (1, 5) although its y is smaller.
	EXPECT_TRUE(values_api.tandu_vector2_operator_less(&p, &q));
	EXPECT_FALSE(values_api.tandu_vector2_operator_less(&r, &s));
	EXPECT_TRUE(values_api.tandu_vector2_operator_equal(&ca, &ca));
	tandu_vector2 text = values_v2(1, 2.5f);
	EXPECT_EQ(values_text(values_api.tandu_vector2_as_string(&text)), "1, 2.5");
	// The setter changes the vector in place, so it comes after the text of the old value was
	// checked.
	values_api.tandu_vector2_set_x(&text, 7);
	EXPECT_EQ(values_api.tandu_vector2_get_x(&text), 7);
}

// The first half compares results with the engine's, the second half feeds axis numbers outside 0
// to 2. The input vector stays unchanged until the bad calls have been checked against it.
TEST(RedozeviValues, Vector3EntriesMatchTheEngineAndCheckTheirAxes) {
	const Vector3 a(1, -2, 3), b(0.5f, 4, -1);
	tandu_vector3 ca = values_v3(1, -2, 3), cb = values_v3(0.5f, 4, -1);
	tandu_vector3 cross = values_api.tandu_vector3_cross(&ca, &cb);
	EXPECT_EQ(redozevi_value<Vector3>(&cross), a.cross(b));
	tandu_vector3 rotated = values_api.tandu_vector3_rotated(&ca, &cb, 0.3f);
	EXPECT_EQ(redozevi_value<Vector3>(&rotated), a.rotated(b, 0.3f));
	tandu_basis outer = values_api.tandu_vector3_outer(&ca, &cb);
	EXPECT_EQ(redozevi_value<Basis>(&outer), a.outer(b));
	EXPECT_EQ(values_api.tandu_vector3_dot(&ca, &cb), a.dot(b));
	EXPECT_EQ(values_api.tandu_vector3_angle_to(&ca, &cb), a.angle_to(b));
	EXPECT_EQ(values_api.tandu_vector3_distance_to(&ca, &cb), a.distance_to(b));
	EXPECT_EQ(values_api.tandu_vector3_max_axis(&ca), a.max_axis());
	tandu_vector3 tie = values_v3(1, 1, 2);
	// x and y tie for the smallest at 1, and the answer is 1, not 0: on a tie the later axis wins.
	EXPECT_EQ(values_api.tandu_vector3_min_axis(&tie), 1);
	// These two straddle the tolerance. The squared lengths are 1.0009, which is accepted, and
	// 1.0016, which is not.
	tandu_vector3 almost = values_v3(1, 0, 0.03f), off = values_v3(1, 0, 0.04f);
	EXPECT_TRUE(values_api.tandu_vector3_is_normalized(&almost));
	EXPECT_FALSE(values_api.tandu_vector3_is_normalized(&off));
	EXPECT_EQ(values_text(values_api.tandu_vector3_as_string(&ca)), "1, -2, 3");

	// A refused read gives 0, which is also a possible component value, so the report is what
	// marks the mistake.
	EXPECT_REPORT(EXPECT_EQ(values_api.tandu_vector3_get_axis(&ca, 3), 0), "Index p_axis=3 out of size (3=3)");
	EXPECT_REPORT(values_api.tandu_vector3_set_axis(&ca, -1, 9), "Index p_axis=-1 out of size (3=3)");
	// Shows that the refused write changed none of the components. The valid write follows only
	// after this, as it alters the vector for good.
	EXPECT_EQ(redozevi_value<Vector3>(&ca), a);
	values_api.tandu_vector3_set_axis(&ca, 2, 9);
	EXPECT_EQ(values_api.tandu_vector3_get_axis(&ca, 2), 9);
}

// Colors are floats inside, and the packed integer forms differ in channel order and width. The
// four channels here have different values, so a swapped pair would show up.
TEST(RedozeviValues, ColorEntriesKeepThePackedForms) {
	const Color c(1, 0.5f, 0.25f, 0.75f);
	tandu_color cc;
	values_api.tandu_color_new_rgba(&cc, 1, 0.5f, 0.25f, 0.75f);
	EXPECT_EQ(values_api.tandu_color_to_rgba32(&cc), c.to_rgba32());
	EXPECT_EQ(values_api.tandu_color_to_argb32(&cc), c.to_argb32());
	EXPECT_EQ(api_1_1.tandu_color_to_abgr32(&cc), c.to_abgr32());
	EXPECT_EQ(api_1_1.tandu_color_to_rgba64(&cc), c.to_rgba64());
	EXPECT_EQ(values_api.tandu_color_get_h(&cc), c.get_h());
	{
		// Covers both calls to gray, the entry's and the engine's, and closes right after, so what
		// they report stays out of the remaining checks.
		tandu_test::ReportCapture deprecated;
		EXPECT_EQ(values_api.tandu_color_gray(&cc), c.gray());
	}
	tandu_color inverted = values_api.tandu_color_inverted(&cc);
	EXPECT_EQ(redozevi_value<Color>(&inverted), c.inverted());
	tandu_color darkened = api_1_1.tandu_color_darkened(&cc, 0.5f);
	EXPECT_EQ(redozevi_value<Color>(&darkened), c.darkened(0.5f));
	// Goes through an existing color because the engine's from_hsv is called on one as well; the
	// expected value is made in the same way.
	tandu_color hsv = api_1_1.tandu_color_from_hsv(&cc, 0.5f, 0.5f, 0.5f, 1);
	EXPECT_EQ(redozevi_value<Color>(&hsv), c.from_hsv(0.5f, 0.5f, 0.5f, 1));
	EXPECT_EQ(values_text(values_api.tandu_color_to_html(&cc, true)), std::string(c.to_html(true).utf8().get_data()));
	EXPECT_EQ(values_text(values_api.tandu_color_as_string(&cc)), std::string(String(c).utf8().get_data()));
	tandu_color rgb;
	values_api.tandu_color_new_rgb(&rgb, 0, 0, 0);
	// The constructor without an alpha argument makes the color opaque.
	EXPECT_EQ(values_api.tandu_color_get_a(&rgb), 1);
}

TEST(RedozeviValues, QuaternionAndBasisEntriesMatchTheEngine) {
	tandu_quat q, identity, half;
	values_api.tandu_quat_new(&q, 1, 2, 3, 4);
	values_api.tandu_quat_new(&identity, 0, 0, 0, 1);
	// A half turn about the z axis. Its components are only 0 and 1, so turning (1, 0, 0) gives
	// exactly (-1, 0, 0) and can be compared without a tolerance.
	values_api.tandu_quat_new(&half, 0, 0, 1, 0);
	tandu_quat doubled = values_api.tandu_quat_operator_multiply(&q, 2);
	EXPECT_EQ(redozevi_value<Quat>(&doubled), Quat(2, 4, 6, 8));
	tandu_vector3 v = values_v3(1, 0, 0);
	tandu_vector3 same = values_api.tandu_quat_xform(&identity, &v);
	EXPECT_EQ(redozevi_value<Vector3>(&same), Vector3(1, 0, 0));
	tandu_vector3 turned = values_api.tandu_quat_xform(&half, &v);
	EXPECT_EQ(redozevi_value<Vector3>(&turned), Vector3(-1, 0, 0));
	EXPECT_EQ(values_text(values_api.tandu_quat_as_string(&q)), "1, 2, 3, 4");
	tandu_quat b;
	values_api.tandu_quat_new(&b, 0.5f, 0.5f, 0.5f, 0.5f);
	tandu_quat slerped = values_api.tandu_quat_slerp(&identity, &b, 0.3f);
	// The weight and both ends are the same on each side, so rounding inside the interpolation is
	// the same too and exact equality holds.
	EXPECT_EQ(redozevi_value<Quat>(&slerped), Quat(0, 0, 0, 1).slerp(Quat(0.5f, 0.5f, 0.5f, 0.5f), 0.3f));

	tandu_vector3 r0 = values_v3(1, 2, 3), r1 = values_v3(4, 5, 6), r2 = values_v3(7, 8, 9);
	tandu_basis m;
	// The nine different numbers tell rows from columns: row 0 is (1, 2, 3), while axis 0 runs
	// down the first column and is (1, 4, 7).
	values_api.tandu_basis_new_with_rows(&m, &r0, &r1, &r2);
	tandu_vector3 axis = values_api.tandu_basis_get_axis(&m, 0);
	EXPECT_EQ(redozevi_value<Vector3>(&axis), Vector3(1, 4, 7));
	tandu_vector3 row = values_api.tandu_basis_get_row(&m, 0);
	EXPECT_EQ(redozevi_value<Vector3>(&row), Vector3(1, 2, 3));
	// 1 * (45 - 48) - 2 * (36 - 42) + 3 * (32 - 35) = -3 + 12 - 9 = 0. With integers this small
	// the floats are exact.
	EXPECT_EQ(values_api.tandu_basis_determinant(&m), 0);
	EXPECT_REPORT(values_api.tandu_basis_get_row(&m, 3), "Index p_row=3 out of size (3=3)");
	// A refused write must leave the matrix alone, since its elements are read right below.
	EXPECT_REPORT(values_api.tandu_basis_set_axis(&m, -1, &r0), "Index p_axis=-1 out of size (3=3)");
	tandu_vector3 elements[3];
	// Writes three rows into the caller's memory, so the array must have room for three vectors.
	values_api.tandu_basis_get_elements(&m, elements);
	EXPECT_EQ(redozevi_value<Vector3>(&elements[2]), Vector3(7, 8, 9));
	tandu_basis one;
	values_api.tandu_basis_new(&one);
	EXPECT_EQ(values_api.tandu_basis_determinant(&one), 1);
	// Multiplying by the identity has to give m back, which also shows that the entry takes a
	// whole basis as its right side.
	tandu_basis product = values_api.tandu_basis_operator_multiply_vector(&one, &m);
	EXPECT_TRUE(values_api.tandu_basis_operator_equal(&product, &m));
	tandu_basis rotation;
	tandu_vector3 up = values_v3(0, 1, 0);
	values_api.tandu_basis_new_with_axis_and_angle(&rotation, &up, 0.7f);
	Basis engine_rotation;
	// The engine's rotation is built from the same axis and angle and then serves both checks, the
	// basis itself and the quaternion taken from it.
	engine_rotation.set_axis_angle(Vector3(0, 1, 0), 0.7f);
	EXPECT_EQ(redozevi_value<Basis>(&rotation), engine_rotation);
	tandu_quat from_basis = api_1_1.tandu_basis_get_quat(&rotation);
	EXPECT_EQ(redozevi_value<Quat>(&from_basis), engine_rotation.get_quat());
	EXPECT_EQ(values_text(values_api.tandu_basis_as_string(&one)), std::string(String(Basis()).utf8().get_data()));
}

// Works through the shapes in turn with points chosen so that the results can be followed by hand.
// Most out parameters start at values that no correct result would have.
TEST(RedozeviValues, PlanesBoxesAndTransformsMatchTheEngine) {
	tandu_vector3 o = values_v3(0, 0, 0), x = values_v3(1, 0, 0), y = values_v3(0, 1, 0), z = values_v3(0, 0, 1);
	tandu_plane through;
	values_api.tandu_plane_new_with_vectors(&through, &o, &x, &y);
	EXPECT_EQ(redozevi_value<Plane>(&through), Plane(Vector3(), Vector3(1, 0, 0), Vector3(0, 1, 0)));
	tandu_plane flat;
	values_api.tandu_plane_new_with_normal(&flat, &z, 0);
	// Filled with 9s so that a pass cannot come from values already there.
	tandu_vector3 hit = values_v3(9, 9, 9);
	tandu_vector3 down = values_v3(0, 0, -1), above = values_v3(1, 1, 5);
	// The ray starts at (1, 1, 5) and goes straight down, so it meets the plane z = 0 at (1, 1,
	// 0).
	EXPECT_TRUE(values_api.tandu_plane_intersects_ray(&flat, &hit, &above, &down));
	EXPECT_EQ(redozevi_value<Vector3>(&hit), Vector3(1, 1, 0));
	tandu_vector3 kept = values_v3(9, 9, 9);
	// The same start going up never meets the plane.
	EXPECT_FALSE(values_api.tandu_plane_intersects_ray(&flat, &kept, &above, &z));
	EXPECT_EQ(redozevi_value<Vector3>(&kept), Vector3(9, 9, 9)); // Written only on a hit.
	// The tolerance is 0, so the origin passes only because it lies exactly on the plane; the
	// second point is 5 away from it.
	EXPECT_TRUE(values_api.tandu_plane_has_point(&flat, &o, 0));
	EXPECT_FALSE(values_api.tandu_plane_has_point(&flat, &above, 0));

	tandu_rect2 r, q;
	values_api.tandu_rect2_new(&r, 0, 0, 4, 2);
	values_api.tandu_rect2_new(&q, 1, 1, 4, 4);
	// The first rectangle covers x 0 to 4 and y 0 to 2, the second x 1 to 5 and y 1 to 5, so the
	// overlap starts at (1, 1) with size (3, 1).
	tandu_rect2 clip = values_api.tandu_rect2_clip(&r, &q);
	EXPECT_EQ(redozevi_value<Rect2>(&clip), Rect2(0, 0, 4, 2).clip(Rect2(1, 1, 4, 4)));
	tandu_rect2 grown = api_1_1.tandu_rect2_grow_margin(&r, MARGIN_TOP, 3);
	// Growing the top by 3 moves y from 0 to -3 and adds 3 to the height, 2 + 3 = 5, so the bottom
	// edge stays where it was.
	EXPECT_EQ(redozevi_value<Rect2>(&grown), Rect2(0, -3, 4, 5));
	// A value that is no side grows none, and is no mistake to report.
	for (const int not_a_side : { 4, 7, -1 }) {
		// The grown rectangle of the previous step is still in the variable, so getting the
		// original back shows that it was really written.
		EXPECT_NO_REPORT(grown = api_1_1.tandu_rect2_grow_margin(&r, not_a_side, 3));
		EXPECT_EQ(redozevi_value<Rect2>(&grown), Rect2(0, 0, 4, 2));
	}

	tandu_vector3 size = values_v3(2, 1, 1);
	tandu_aabb box;
	values_api.tandu_aabb_new(&box, &o, &size);
	// With size (2, 1, 1) x is the longest side without a tie, which makes index 0 the only right
	// answer.
	EXPECT_EQ(values_api.tandu_aabb_get_longest_axis_index(&box), 0);
	tandu_vector3 corner = values_api.tandu_aabb_get_endpoint(&box, 7);
	EXPECT_EQ(redozevi_value<Vector3>(&corner), AABB(Vector3(), Vector3(2, 1, 1)).get_endpoint(7));
	// A box has corners 0 to 7, so these are the nearest numbers outside on either side. Both are
	// reported and give a zero vector.
	for (const int not_a_corner : { 8, -1 }) {
		EXPECT_REPORT(corner = values_api.tandu_aabb_get_endpoint(&box, not_a_corner), "Method/Function Failed, returning: Vector3()");
		EXPECT_EQ(redozevi_value<Vector3>(&corner), Vector3());
	}

	// Axes are columns: the first row starts with the x axis's x.
	tandu_vector3 ax = values_v3(1, 2, 3);
	tandu_transform t;
	// The x axis is (1, 2, 3) and the others are plain unit axes. Going down the first column
	// therefore reads 1 in row 0 and 2 in row 1; if axes were stored as rows, row 1 would start
	// with 0.
	values_api.tandu_transform_new_with_axis_origin(&t, &ax, &y, &z, &o);
	tandu_basis basis = values_api.tandu_transform_get_basis(&t);
	tandu_vector3 row0 = values_api.tandu_basis_get_row(&basis, 0), row1 = values_api.tandu_basis_get_row(&basis, 1);
	EXPECT_EQ(redozevi_value<Vector3>(&row0).x, 1);
	EXPECT_EQ(redozevi_value<Vector3>(&row1).x, 2);
	tandu_transform moved;
	values_api.tandu_transform_new_identity(&moved);
	tandu_vector3 offset = values_v3(0, 0, 5);
	// The transform is both input and target. The result comes back by value and is assigned after
	// the call, so the input is not overwritten while it is read.
	moved = values_api.tandu_transform_translated(&moved, &offset);
	tandu_plane five;
	values_api.tandu_plane_new_with_normal(&five, &z, 5);
	tandu_plane back = values_api.tandu_transform_xform_inv_plane(&moved, &five);
	// The transform moves things by 5 along z, so its inverse takes the plane z = 5 to z = 0 and
	// keeps the normal.
	EXPECT_EQ(redozevi_value<Plane>(&back), Plane(Vector3(0, 0, 1), 0));

	tandu_vector2 at = values_v2(3, 4), ex = values_v2(1, 0), ey = values_v2(0, 1);
	tandu_transform2d a2, b2;
	values_api.tandu_transform2d_new(&a2, 0, &at);
	values_api.tandu_transform2d_new_axis_origin(&b2, &ex, &ey, &at);
	// A rotation of 0 with an origin has to equal the transform built from the plain axes and the
	// same origin.
	EXPECT_TRUE(values_api.tandu_transform2d_operator_equal(&a2, &b2));
	EXPECT_EQ(values_text(values_api.tandu_transform2d_as_string(&a2)), std::string(String(Transform2D(0, Vector2(3, 4))).utf8().get_data()));
}

// Some expected values are written out and some are taken from the engine. The C strings made at
// the top are shared by the whole test, which is why they are destroyed together at the end.
TEST(RedozeviValues, StringEntriesMatchTheEngine) {
	tandu_string text = values_api.tandu_string_chars_to_utf8("Hello, tandu world");
	const String engine = "Hello, tandu world";
	tandu_string key = values_api.tandu_string_chars_to_utf8("o");
	// Search strings are passed by value here but stay the caller's: the same key goes into
	// several calls and is destroyed once at the end. In this text "o" is at 4 and 14, so a search
	// from 5 skips the first one.
	EXPECT_EQ(values_api.tandu_string_find(&text, key), engine.find("o"));
	EXPECT_EQ(values_api.tandu_string_rfind(&text, key), engine.rfind("o"));
	EXPECT_EQ(values_api.tandu_string_find_from(&text, key, 5), engine.find("o", 5));
	// Five characters from index 7 cover 7 to 11, the word after the comma and the space.
	EXPECT_EQ(values_text(values_api.tandu_string_substr(&text, 7, 5)), "tandu");
	EXPECT_EQ(values_text(values_api.tandu_string_to_upper(&text)), "HELLO, TANDU WORLD");
	tandu_string with = values_api.tandu_string_chars_to_utf8("0");
	EXPECT_EQ(values_text(values_api.tandu_string_replace(&text, key, with)), "Hell0, tandu w0rld");
	tandu_string comma = values_api.tandu_string_chars_to_utf8(", ");
	// The separator is two characters long and is removed as a whole, so the second part starts
	// without a space.
	tandu_array parts = values_api.tandu_string_split(&text, &comma);
	EXPECT_EQ(redozevi_value<Array>(&parts).size(), 2);
	EXPECT_EQ(String(redozevi_value<Array>(&parts)[1]), String("tandu world"));
	// Destroyed only after the elements were read, as the view above looks into this array
	// directly.
	values_api.tandu_array_destroy(&parts);
	// The second argument is the base: 255 = 15 * 16 + 15, hence two f digits.
	EXPECT_EQ(values_text(values_api.tandu_string_num_int64(255, 16)), "ff");
	EXPECT_EQ(values_text(values_api.tandu_string_num_int64_capitalized(255, 16, true)), "FF");
	EXPECT_EQ(values_text(values_api.tandu_string_num(2.5)), "2.5");
	EXPECT_EQ(values_api.tandu_string_operator_index_const(&text, 1), L'e');
	// The NUL at the length and 0 at the element count read without a report.
	EXPECT_NO_REPORT(EXPECT_EQ(values_api.tandu_string_operator_index_const(&text, 18), 0));
	EXPECT_NO_REPORT(EXPECT_EQ(values_api.tandu_string_operator_index_const(&text, 19), 0));
	// The text has 18 characters and, with the terminator, 19 elements. One index more is still
	// readable, so 0 to 19 are accepted and 20 is the first one refused.
	EXPECT_REPORT(EXPECT_EQ(values_api.tandu_string_operator_index_const(&text, 20), 0), "Index p_idx=20 out of size (readable_count=20)");
	EXPECT_REPORT(EXPECT_EQ(values_api.tandu_string_operator_index_const(&text, -1), 0), "Index p_idx=-1 out of size (readable_count=20)");
	tandu_string empty;
	values_api.tandu_string_new(&empty);
	EXPECT_NO_REPORT(EXPECT_EQ(values_api.tandu_string_operator_index_const(&empty, 0), 0));
	// An empty string can be read at index 0 only, hence the count of 1.
	EXPECT_REPORT(EXPECT_EQ(values_api.tandu_string_operator_index_const(&empty, 1), 0), "Index p_idx=1 out of size (readable_count=1)");
	// The entry without const hands out a pointer to the character, so it is stricter: the limit
	// is the length, 18, and a refusal gives null.
	EXPECT_REPORT(EXPECT_EQ(values_api.tandu_string_operator_index(&text, -1), nullptr), "Index p_idx=-1 out of size (s.length()=18)");
	EXPECT_EQ(values_api.tandu_string_hash(&text), engine.hash());
	EXPECT_EQ(values_text(values_api.tandu_string_md5_text(&text)), std::string(engine.md5_text().utf8().get_data()));
	tandu_string path = values_api.tandu_string_chars_to_utf8("res://a/b/../c.png");
	EXPECT_EQ(values_text(values_api.tandu_string_simplify_path(&path)), "res://a/c.png");
	EXPECT_EQ(values_text(values_api.tandu_string_get_extension(&path)), "png");

	// Numbers from text follow the engine's rules.
	tandu_string number = values_api.tandu_string_chars_to_utf8("0x1F");
	// 1 * 16 + 15 = 31, with the 0x prefix accepted.
	EXPECT_EQ(values_api.tandu_string_hex_to_int(&number), 31);
	EXPECT_EQ(values_api.tandu_string_char_to_int("12abc"), String("12abc").to_int());
	// Only the first 3 of the 6 digits are read. The explicit length lets a library parse a number
	// in the middle of a longer text.
	EXPECT_EQ(values_api.tandu_string_char_to_int_with_len("123456", 3), 123);

	// UTF-8 with a length reads no further, terminator or not.
	const char unterminated[4] = { 'a', 'b', 'c', 'd' };
	// The array has no terminator, so correct output depends on the entry stopping at the length
	// of 3.
	EXPECT_EQ(values_text(values_api.tandu_string_chars_to_utf8_with_len(unterminated, 3)), "abc");
	tandu_string parsed;
	values_api.tandu_string_new(&parsed);
	{
		tandu_test::ReportCapture bad_utf8;
		// True means failure here. Neither byte can occur in valid UTF-8. The string was
		// constructed before the call and is destroyed after it whether parsing worked or not.
		EXPECT_TRUE(values_api.tandu_string_parse_utf8_with_len(&parsed, "\xff\xfe", 2));
	}
	values_api.tandu_string_destroy(&parsed);

	values_api.tandu_string_destroy(&number);
	values_api.tandu_string_destroy(&path);
	values_api.tandu_string_destroy(&comma);
	values_api.tandu_string_destroy(&with);
	values_api.tandu_string_destroy(&key);
	values_api.tandu_string_destroy(&text);
}

// Goes through string names, node paths, resource ids, formatting and searches, one block each.
// Every block destroys the C strings it made before the next one starts.
TEST(RedozeviValues, NamesPathsAndHandlesFollowTheEngine) {
	tandu_string name_text = values_api.tandu_string_chars_to_utf8("jump");
	tandu_string_name a, b, empty;
	values_api.tandu_string_name_new(&a, &name_text);
	values_api.tandu_string_name_new_data(&b, "jump");
	values_api.tandu_string_name_new_data(&empty, "");
	EXPECT_TRUE(values_api.tandu_string_name_operator_equal(&a, &b));
	// The same name made from a string and from plain characters leads to one shared record, so
	// comparing pointers is enough to compare names.
	EXPECT_EQ(values_api.tandu_string_name_get_data_unique_pointer(&a), values_api.tandu_string_name_get_data_unique_pointer(&b));
	EXPECT_EQ(values_api.tandu_string_name_get_hash(&a), values_api.tandu_string_name_get_hash(&b));
	EXPECT_EQ(values_api.tandu_string_name_get_hash(&empty), 0u);
	// The empty name has no record at all: null pointer, hash 0, and still a readable empty text.
	EXPECT_EQ(values_api.tandu_string_name_get_data_unique_pointer(&empty), nullptr);
	EXPECT_EQ(values_text(values_api.tandu_string_name_get_name(&empty)), "");
	values_api.tandu_string_name_destroy(&a);
	values_api.tandu_string_name_destroy(&b);
	values_api.tandu_string_name_destroy(&empty);
	values_api.tandu_string_destroy(&name_text);

	tandu_string path_text = values_api.tandu_string_chars_to_utf8("a/b:c");
	tandu_node_path path, copy;
	values_api.tandu_node_path_new(&path, &path_text);
	// In "a/b:c" the slash separates two names and the colon starts the single subname.
	EXPECT_EQ(values_api.tandu_node_path_get_name_count(&path), 2);
	EXPECT_EQ(values_api.tandu_node_path_get_subname_count(&path), 1);
	EXPECT_EQ(values_text(values_api.tandu_node_path_get_concatenated_subnames(&path)), "c");
	tandu_node_path property = api_1_1.tandu_node_path_get_as_property_path(&path);
	// As a property path the names are joined into the first subname, "a/b", and the old subname
	// "c" follows, so there are 0 names and 2 subnames.
	EXPECT_EQ(values_api.tandu_node_path_get_name_count(&property), 0);
	EXPECT_EQ(values_api.tandu_node_path_get_subname_count(&property), 2);
	EXPECT_EQ(values_text(values_api.tandu_node_path_get_subname(&property, 0)), "a/b");
	values_api.tandu_node_path_destroy(&property);
	values_api.tandu_node_path_new_copy(&copy, &path);
	EXPECT_TRUE(values_api.tandu_node_path_operator_equal(&copy, &path));
	// The original goes first so that the next line shows the copy standing on its own.
	values_api.tandu_node_path_destroy(&path);
	EXPECT_EQ(values_text(values_api.tandu_node_path_as_string(&copy)), "a/b:c");
	values_api.tandu_node_path_destroy(&copy);
	values_api.tandu_string_destroy(&path_text);

	tandu_rid r1, r2, r3;
	values_api.tandu_rid_new(&r1);
	values_api.tandu_rid_new(&r2);
	EXPECT_EQ(values_api.tandu_rid_get_id(&r1), 0);
	EXPECT_TRUE(values_api.tandu_rid_operator_equal(&r1, &r2));
	Object *plain = memnew(Object);
	values_api.tandu_rid_new_with_resource(&r3, plain);
	// A plain Object is no resource, so the id made from it is the empty one and equals a freshly
	// made id.
	EXPECT_TRUE(values_api.tandu_rid_operator_equal(&r1, &r3));
	memdelete(plain);

	// Formats that do not fit their values give the error text, flagged.
	tandu_string format = values_api.tandu_string_chars_to_utf8("%d and %d");
	// An engine Array handed over through a cast, which works because both types share one layout.
	// The entry only borrows it, and the Array frees itself at the end of the test.
	Array values;
	values.push_back(1);
	tandu_bool failed = false;
	tandu_string formatted = values_api.tandu_string_sprintf(&format, reinterpret_cast<const tandu_array *>(&values), &failed);
	EXPECT_TRUE(failed);
	// The engine formats the same text and values with a flag of its own, so the wording of the
	// error text is not fixed here.
	bool engine_failed = false;
	EXPECT_EQ(values_text(formatted), std::string(String("%d and %d").sprintf(values, &engine_failed).utf8().get_data()));
	values.push_back(2);
	// The flag is still true from the first call, so the entry has to write false on success and
	// not just leave it.
	formatted = values_api.tandu_string_sprintf(&format, reinterpret_cast<const tandu_array *>(&values), &failed);
	EXPECT_FALSE(failed);
	EXPECT_EQ(values_text(formatted), "1 and 2");
	values_api.tandu_string_destroy(&format);

	tandu_string abc = values_api.tandu_string_chars_to_utf8("abc");
	Array keys;
	keys.push_back("x");
	keys.push_back("b");
	// Starts at -1, which is no valid key index, so the check below proves it was written.
	tandu_int key = -1;
	// Neither "x" nor "b" starts at index 0 of "abc"; at index 1 "b" does. The result is the
	// position 1, and the key number is 1 because "b" is the second key.
	EXPECT_EQ(values_api.tandu_string_findmk_from_in_place(&abc, reinterpret_cast<const tandu_array *>(&keys), 0, &key), 1);
	EXPECT_EQ(key, 1);
	values_api.tandu_string_destroy(&abc);
	tandu_string dotted = values_api.tandu_string_chars_to_utf8("a.b.c");
	tandu_string dot = values_api.tandu_string_chars_to_utf8(".");
	// Splits at most once and starts from the right, so "a.b.c" gives "a.b" and "c"; from the left
	// it would be "a" and "b.c".
	tandu_pool_string_array split = api_1_1.tandu_string_rsplit(&dotted, &dot, true, 1);
	ASSERT_EQ(values_api.tandu_pool_string_array_size(&split), 2);
	EXPECT_EQ(values_text(values_api.tandu_pool_string_array_get(&split, 0)), "a.b");
	values_api.tandu_pool_string_array_destroy(&split);
	values_api.tandu_string_destroy(&dot);
	values_api.tandu_string_destroy(&dotted);

	tandu_pool_byte_array bytes;
	values_api.tandu_pool_byte_array_new(&bytes);
	values_api.tandu_pool_byte_array_push_back(&bytes, 255);
	tandu_array from_bytes;
	values_api.tandu_array_new_pool_byte_array(&from_bytes, &bytes);
	// The byte arrives as 255 and not -1, so it is treated as unsigned on its way into the array.
	EXPECT_EQ(int(redozevi_value<Array>(&from_bytes)[0]), 255);
	values_api.tandu_array_destroy(&from_bytes);
	values_api.tandu_pool_byte_array_destroy(&bytes);
}

// Follows one byte array through copying, locked access and resizing, then converts between array
// types. The order matters: the copy's accesses have to outlive the copy, and the original is
// resized only after its read access is gone.
TEST(RedozeviValues, PooledArraysShareUntilWrittenAndLockTheirSize) {
	tandu_pool_byte_array bytes;
	values_api.tandu_pool_byte_array_new(&bytes);
	values_api.tandu_pool_byte_array_push_back(&bytes, 1);
	values_api.tandu_pool_byte_array_append(&bytes, 2);
	values_api.tandu_pool_byte_array_append(&bytes, 255);
	EXPECT_EQ(values_api.tandu_pool_byte_array_size(&bytes), 3);
	EXPECT_EQ(values_api.tandu_pool_byte_array_get(&bytes, 2), 255);
	// Reading outside the array is reported and gives 0. The setter's message is different because
	// there the range condition itself is reported.
	EXPECT_REPORT(EXPECT_EQ(values_api.tandu_pool_byte_array_get(&bytes, 3), 0), "Index p_idx=3 out of size (pool.size()=3)");
	EXPECT_REPORT(values_api.tandu_pool_byte_array_set(&bytes, -1, 9), "Condition ' p_index < 0 || p_index >= size() ' is true.");
	EXPECT_REPORT(values_api.tandu_pool_byte_array_set(&bytes, 3, 9), "Condition ' p_index < 0 || p_index >= size() ' is true.");

	// A copy shares until one of them writes.
	tandu_pool_byte_array copy;
	values_api.tandu_pool_byte_array_new_copy(&copy, &bytes);
	// The first write to the copy gives it storage of its own, so the original keeps 1 at index 0
	// while the copy holds 7.
	values_api.tandu_pool_byte_array_set(&copy, 0, 7);
	EXPECT_EQ(values_api.tandu_pool_byte_array_get(&bytes, 0), 1);
	EXPECT_EQ(values_api.tandu_pool_byte_array_get(&copy, 0), 7);

	// A live access locks the size; its pointer stays valid while it lives,
	// even after the array itself is gone.
	tandu_pool_byte_array_write_access *write = values_api.tandu_pool_byte_array_write(&copy);
	// Points straight at the copy's elements, so the write below takes effect without a further
	// call.
	uint8_t *elements = values_api.tandu_pool_byte_array_write_access_ptr(write);
	ASSERT_NE(elements, nullptr);
	elements[1] = 42;
	// A resize could move the elements away from under that pointer, so it is refused while an
	// access lives, and the size stays 3.
	EXPECT_REPORT(values_api.tandu_pool_byte_array_resize(&copy, 100), "Condition ' alloc->lock > 0 ' is true. returned: ERR_LOCKED");
	EXPECT_EQ(values_api.tandu_pool_byte_array_size(&copy), 3);
	// A copied access holds the same storage in its own right and needs its own destroy.
	tandu_pool_byte_array_write_access *second = values_api.tandu_pool_byte_array_write_access_copy(write);
	values_api.tandu_pool_byte_array_destroy(&copy);
	// Still reads the 42 written through the first access, although the array was destroyed on the
	// line before.
	EXPECT_EQ(values_api.tandu_pool_byte_array_write_access_ptr(second)[1], 42);
	values_api.tandu_pool_byte_array_write_access_destroy(write);
	values_api.tandu_pool_byte_array_write_access_destroy(second);

	tandu_pool_byte_array_read_access *read = values_api.tandu_pool_byte_array_read(&bytes);
	EXPECT_EQ(values_api.tandu_pool_byte_array_read_access_ptr(read)[2], 255);
	values_api.tandu_pool_byte_array_read_access_destroy(read);
	// Works because the read access was destroyed first; while it lived, this would be refused as
	// above.
	values_api.tandu_pool_byte_array_resize(&bytes, 5);
	EXPECT_EQ(values_api.tandu_pool_byte_array_size(&bytes), 5);
	// With 5 elements the valid positions are 0 to 5, as inserting at the end is allowed; hence
	// the limit of 6.
	EXPECT_REPORT(EXPECT_EQ(values_api.tandu_pool_byte_array_insert(&bytes, 9, 1), ERR_INVALID_PARAMETER), "Index p_pos=9 out of size (s + 1=6)");

	// From an array, converting each element; into a variant and back.
	Array array;
	array.push_back("x");
	array.push_back(Vector2(1, 2));
	tandu_pool_string_array strings;
	values_api.tandu_pool_string_array_new_with_array(&strings, reinterpret_cast<const tandu_array *>(&array));
	EXPECT_EQ(values_text(values_api.tandu_pool_string_array_get(&strings, 0)), "x");
	// Converted through the variant's text form, which puts brackets around a vector, while
	// tandu_vector2_as_string gives the bare numbers.
	EXPECT_EQ(values_text(values_api.tandu_pool_string_array_get(&strings, 1)), "(1, 2)");
	tandu_variant variant;
	// The variant and the array are destroyed separately below, each through its own entry.
	values_api.tandu_variant_new_pool_string_array(&variant, &strings);
	EXPECT_EQ(values_api.tandu_variant_get_type(&variant), (int)Variant::POOL_STRING_ARRAY);
	tandu_pool_int_array ints = values_api.tandu_variant_as_pool_int_array(&variant);
	EXPECT_EQ(values_api.tandu_pool_int_array_size(&ints), 2); // Each string read as a number.
	values_api.tandu_pool_int_array_destroy(&ints);
	values_api.tandu_variant_destroy(&variant);
	values_api.tandu_pool_string_array_destroy(&strings);
	values_api.tandu_pool_byte_array_destroy(&bytes);

	tandu_pool_vector3_array points;
	values_api.tandu_pool_vector3_array_new(&points);
	tandu_vector3 point = values_v3(1, 2, 3);
	// Vectors go in by pointer and come back by value, so the array's element does not depend on
	// the local variable.
	values_api.tandu_pool_vector3_array_push_back(&points, &point);
	tandu_vector3 back = values_api.tandu_pool_vector3_array_get(&points, 0);
	EXPECT_EQ(redozevi_value<Vector3>(&back), Vector3(1, 2, 3));
	values_api.tandu_pool_vector3_array_destroy(&points);
}

// Arrays and dictionaries are handles to shared contents, unlike the pooled arrays, which part on
// the first write. The test shows this first and then the effects of looking up keys that are
// missing.
TEST(RedozeviValues, ArraysAndDictionariesFollowTheEngine) {
	tandu_array a, b;
	values_api.tandu_array_new(&a);
	values_api.tandu_array_new_copy(&b, &a);
	tandu_variant three;
	values_api.tandu_variant_new_int(&three, 3);
	values_api.tandu_array_push_back(&a, &three);
	// The element pushed through a is seen through b, since the copy refers to the same contents.
	EXPECT_EQ(values_api.tandu_array_size(&b), 1);
	tandu_array c = api_1_1.tandu_array_duplicate(&a, true);
	values_api.tandu_array_push_back(&a, &three);
	// The duplicate was made when there was one element and has contents of its own, so the second
	// push does not reach it.
	EXPECT_EQ(values_api.tandu_array_size(&c), 1);
	// Setting past the end is refused and does not grow the array: the size in the next message is
	// still 2.
	EXPECT_REPORT(values_api.tandu_array_set(&a, 5, &three), "Index p_idx=5 out of size (array.size()=2)");
	tandu_variant missing;
	// The result is a valid nil variant, so the caller can use or destroy it as usual.
	EXPECT_REPORT(missing = values_api.tandu_array_get(&a, -1), "Index p_idx=-1 out of size (array.size()=2)");
	EXPECT_EQ(values_api.tandu_variant_get_type(&missing), 0);
	EXPECT_REPORT(EXPECT_EQ(values_api.tandu_array_operator_index(&a, 2), nullptr), "Index p_idx=2 out of size (array.size()=2)");
	// Each handle gets its own destroy, including the two that share contents.
	values_api.tandu_array_destroy(&a);
	values_api.tandu_array_destroy(&b);
	values_api.tandu_array_destroy(&c);

	tandu_dictionary d;
	values_api.tandu_dictionary_new(&d);
	tandu_string key_b = values_api.tandu_string_chars_to_utf8("b");
	tandu_string key_a = values_api.tandu_string_chars_to_utf8("a");
	tandu_variant vb, va;
	// The variants and the strings they were made from are destroyed separately at the end.
	values_api.tandu_variant_new_string(&vb, &key_b);
	values_api.tandu_variant_new_string(&va, &key_a);
	// "b" goes in before "a" on purpose: the JSON text lists the keys sorted, while iteration
	// keeps the order of insertion.
	values_api.tandu_dictionary_set(&d, &vb, &three);
	values_api.tandu_dictionary_set(&d, &va, &three);
	EXPECT_EQ(values_text(values_api.tandu_dictionary_to_json(&d)), "{\"a\":3,\"b\":3}");
	// Iteration in insertion order, then null.
	const tandu_variant *first = values_api.tandu_dictionary_next(&d, nullptr);
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(String(redozevi_value<Variant>(first)), String("b"));
	// The key returned last is passed back in to get the next one; null starts the walk, and null
	// comes back after the last key.
	const tandu_variant *second = values_api.tandu_dictionary_next(&d, first);
	ASSERT_NE(second, nullptr);
	EXPECT_EQ(values_api.tandu_dictionary_next(&d, second), nullptr);
	EXPECT_TRUE(api_1_1.tandu_dictionary_erase_with_return(&d, &va));
	// The second erase finds nothing and says so, which leaves "a" missing for the look-ups below.
	EXPECT_FALSE(api_1_1.tandu_dictionary_erase_with_return(&d, &va));
	// A look-up with a default does not add the missing key: the size checked below is still 1.
	tandu_variant fallback = api_1_1.tandu_dictionary_get_with_default(&d, &va, &three);
	EXPECT_EQ(values_api.tandu_variant_as_int(&fallback), 3);
	EXPECT_EQ(values_api.tandu_dictionary_size(&d), 1);
	// The plain look-up of the same missing key gives nil, which a stored nil would give as well.
	tandu_variant nil_value = values_api.tandu_dictionary_get(&d, &va);
	EXPECT_EQ(values_api.tandu_variant_get_type(&nil_value), 0);
	EXPECT_EQ(values_api.tandu_dictionary_size(&d), 2); // The look-up added the key.
	values_api.tandu_variant_destroy(&va);
	values_api.tandu_variant_destroy(&vb);
	values_api.tandu_string_destroy(&key_a);
	values_api.tandu_string_destroy(&key_b);
	values_api.tandu_dictionary_destroy(&d);
}

} // namespace
