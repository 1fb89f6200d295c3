/* Every 2D and 3D vector, colour, quaternion, basis, plane, rectangle, box
 * and transform entry of the C tables, called through its slot with fixed
 * samples; each result goes, as a variant, to the engine's recorder, which
 * compares it with the engine operation's own. Generated from the entry
 * list: one case per entry. */
#include "tandu_native.h"

#include <string.h>

/* Runs math entries of two function tables on constant operands and passes each outcome to a
   callback under the entry's own name. math_cases stores the tables and the callback in file
   statics, builds the samples, then makes the calls one after another. A rec_ helper, chosen by
   the type an entry gives back, wraps the outcome in a variant, calls the callback and destroys
   the variant. The callback therefore borrows its value and must copy whatever it wants to keep
   after returning. Since the state is static, two runs must not overlap. */
typedef void (*record_func)(const char *p_name, const tandu_variant *p_value);

/* Set at the start of math_cases and read by the rec_ helpers too, so no helper may run before
   that. */
static const tandu_core_api_struct *api;
/* The table chained behind the core one. Entries called through it do not exist in the first
   table, so moving a call from one pointer to the other does not compile. */
static const tandu_core_1_1_api_struct *api11;
/* Called without a null check, so the caller of math_cases must supply a function. */
static record_func record;

/* Takes a double, so a single-precision result widens without loss before it is wrapped. The order
   matters in this and the other helpers: the variant must live until the callback has returned,
   and is destroyed just after. */
static void rec_real(const char *p_name, double p_value) {
	tandu_variant v;
	api->tandu_variant_new_real(&v, p_value);
	record(p_name, &v);
	api->tandu_variant_destroy(&v);
}

/* The parameter is 64 bits wide because axis indexes, 32-bit packed colours and 64-bit packed
   colours all come through here; a narrower one would cut the last kind. */
static void rec_int(const char *p_name, int64_t p_value) {
	tandu_variant v;
	api->tandu_variant_new_int(&v, p_value);
	record(p_name, &v);
	api->tandu_variant_destroy(&v);
}

/* Kept apart from rec_int so that the variant carries the boolean type; a recorder that compares
   types would otherwise see an integer 1 in place of true. */
static void rec_bool(const char *p_name, tandu_bool p_value) {
	tandu_variant v;
	api->tandu_variant_new_bool(&v, p_value);
	record(p_name, &v);
	api->tandu_variant_destroy(&v);
}

/* Takes over the string it is given. The struct arrives by value, but it stands for a resource
   that must be released once, so this helper destroys it after the variant and the call sites can
   pass a fresh result without keeping it. A caller must not use or destroy its own copy
   afterwards. */
static void rec_string(const char *p_name, tandu_string p_value) {
	tandu_variant v;
	api->tandu_variant_new_string(&v, &p_value);
	record(p_name, &v);
	api->tandu_variant_destroy(&v);
	api->tandu_string_destroy(&p_value);
}

/* The value is plain data and needs no release of its own, unlike the string in rec_string. Its
   parameter copy gives the constructor an address to read from, which a returned struct would not
   have at the call site. */
static void rec_vector2(const char *p_name, tandu_vector2 p_value) {
	tandu_variant v;
	api->tandu_variant_new_vector2(&v, &p_value);
	record(p_name, &v);
	api->tandu_variant_destroy(&v);
}

static void rec_vector3(const char *p_name, tandu_vector3 p_value) {
	tandu_variant v;
	api->tandu_variant_new_vector3(&v, &p_value);
	record(p_name, &v);
	api->tandu_variant_destroy(&v);
}

static void rec_color(const char *p_name, tandu_color p_value) {
	tandu_variant v;
	api->tandu_variant_new_color(&v, &p_value);
	record(p_name, &v);
	api->tandu_variant_destroy(&v);
}

static void rec_quat(const char *p_name, tandu_quat p_value) {
	tandu_variant v;
	api->tandu_variant_new_quat(&v, &p_value);
	record(p_name, &v);
	api->tandu_variant_destroy(&v);
}

/* Destroying the variant is no mere formality here: layout_check.c puts a basis at 36 bytes and a
   variant at 24 or 32, so the variant cannot hold the matrix within itself. The same goes for a
   transform, at 48 bytes. */
static void rec_basis(const char *p_name, tandu_basis p_value) {
	tandu_variant v;
	api->tandu_variant_new_basis(&v, &p_value);
	record(p_name, &v);
	api->tandu_variant_destroy(&v);
}

static void rec_plane(const char *p_name, tandu_plane p_value) {
	tandu_variant v;
	api->tandu_variant_new_plane(&v, &p_value);
	record(p_name, &v);
	api->tandu_variant_destroy(&v);
}

static void rec_rect2(const char *p_name, tandu_rect2 p_value) {
	tandu_variant v;
	api->tandu_variant_new_rect2(&v, &p_value);
	record(p_name, &v);
	api->tandu_variant_destroy(&v);
}

static void rec_aabb(const char *p_name, tandu_aabb p_value) {
	tandu_variant v;
	api->tandu_variant_new_aabb(&v, &p_value);
	record(p_name, &v);
	api->tandu_variant_destroy(&v);
}

static void rec_transform(const char *p_name, tandu_transform p_value) {
	tandu_variant v;
	api->tandu_variant_new_transform(&v, &p_value);
	record(p_name, &v);
	api->tandu_variant_destroy(&v);
}

static void rec_transform2d(const char *p_name, tandu_transform2d p_value) {
	tandu_variant v;
	api->tandu_variant_new_transform2d(&v, &p_value);
	record(p_name, &v);
	api->tandu_variant_destroy(&v);
}

/* Expects a core table whose next field points to the 1.1 table; neither pointer is tested. All
   samples are built before the first result is recorded, so a broken constructor among them shows
   up in many later cases, not just in its own. */
void math_cases(const tandu_core_api_struct *p_api, record_func p_record) {
	api = p_api;
	/* The cast is unchecked: next is taken to be the 1.1 table without looking at its type or
	   version. A different table there would make the calls through api11 land in wrong slots. */
	api11 = (const tandu_core_1_1_api_struct *)p_api->next;
	record = p_record;
	/* Samples are numbered per type. Number 0 is the value an entry works on, and further operands
	   of that type take 1, 2 and 3 in order. This one has length 5, as 9 + 16 = 25, so its
	   normalized form is (0.6, -0.8). */
	tandu_vector2 s_vector2_0;
	api->tandu_vector2_new(&s_vector2_0, 3, -4);
	tandu_vector2 s_vector2_1;
	api->tandu_vector2_new(&s_vector2_1, 0.5f, 2);
	tandu_vector2 s_vector2_2;
	api->tandu_vector2_new(&s_vector2_2, 1, 1);
	tandu_vector2 s_vector2_3;
	api->tandu_vector2_new(&s_vector2_3, -2, 0.25f);
	/* Three different magnitudes and one negative component keep the axes apart: the smallest
	   component is y at index 1, the largest is z at index 2, and the squared length is 1 + 4 + 9
	   = 14. */
	tandu_vector3 s_vector3_0;
	api->tandu_vector3_new(&s_vector3_0, 1, -2, 3);
	tandu_vector3 s_vector3_1;
	api->tandu_vector3_new(&s_vector3_1, 0.5f, 4, -1);
	/* A unit vector along y, so it can serve as the rotation axis of s_basis_1. */
	tandu_vector3 s_vector3_2;
	api->tandu_vector3_new(&s_vector3_2, 0, 1, 0);
	tandu_vector3 s_vector3_3;
	api->tandu_vector3_new(&s_vector3_3, 2, 0.5f, 0.25f);
	/* Four different components, so that an entry which swaps channels or drops alpha gives a
	   visibly different result. */
	tandu_color s_color_0;
	api->tandu_color_new_rgba(&s_color_0, 1, 0.5f, 0.25f, 0.75f);
	tandu_color s_color_1;
	api->tandu_color_new_rgba(&s_color_1, 0.2f, 0.4f, 0.6f, 1);
	tandu_color s_color_2;
	api->tandu_color_new_rgba(&s_color_2, 0, 0, 0, 1);
	tandu_color s_color_3;
	api->tandu_color_new_rgba(&s_color_3, 0.9f, 0.1f, 0.3f, 0.5f);
	/* The identity rotation. As it is the quaternion most cases work on, many of their results can
	   be checked by eye. */
	tandu_quat s_quat_0;
	api->tandu_quat_new(&s_quat_0, 0, 0, 0, 1);
	tandu_quat s_quat_1;
	api->tandu_quat_new(&s_quat_1, 0.5f, 0.5f, 0.5f, 0.5f);
	tandu_quat s_quat_2;
	api->tandu_quat_new(&s_quat_2, 0, 0.6f, 0, 0.8f);
	/* Not of unit length: 0.01 + 0.04 + 0.09 + 0.81 = 0.95. The two samples before it are, for
	   instance 0.36 + 0.64 = 1. */
	tandu_quat s_quat_3;
	api->tandu_quat_new(&s_quat_3, 0.1f, 0.2f, 0.3f, 0.9f);
	/* The normals of the first three planes lie along z, y and x, which makes the planes mutually
	   perpendicular and lets them meet in a single point. */
	tandu_plane s_plane_0;
	api->tandu_plane_new_with_reals(&s_plane_0, 0, 0, 1, 2);
	tandu_plane s_plane_1;
	api->tandu_plane_new_with_reals(&s_plane_1, 0, 1, 0, -1);
	tandu_plane s_plane_2;
	api->tandu_plane_new_with_reals(&s_plane_2, 1, 0, 0, 0.5f);
	tandu_plane s_plane_3;
	api->tandu_plane_new_with_reals(&s_plane_3, 0.6f, 0.8f, 0, 1);
	tandu_rect2 s_rect2_0;
	api->tandu_rect2_new(&s_rect2_0, 0, 0, 4, 2);
	/* Overlaps the first rectangle without lying inside it: they share the area from (1, 1) to (4,
	   2), and together they span (0, 0) to (5, 5). */
	tandu_rect2 s_rect2_1;
	api->tandu_rect2_new(&s_rect2_1, 1, 1, 4, 4);
	tandu_rect2 s_rect2_2;
	api->tandu_rect2_new(&s_rect2_2, -2, 3, 1, 1);
	tandu_rect2 s_rect2_3;
	api->tandu_rect2_new(&s_rect2_3, 0.5f, 0.5f, 2, 3);
	tandu_basis s_basis_0, s_basis_1, s_basis_2, s_basis_3;
	tandu_aabb s_aabb_0, s_aabb_1, s_aabb_2, s_aabb_3;
	tandu_transform s_transform_0, s_transform_1, s_transform_2, s_transform_3;
	tandu_transform2d s_transform2d_0, s_transform2d_1, s_transform2d_2, s_transform2d_3;
	/* From here on the samples are made of earlier ones, so the order is fixed: vectors, then
	   bases and boxes, then transforms. This matrix is deliberately general rather than a
	   rotation; its determinant is 1.5 + 4.25 - 23.25 = -17.5, so it can be inverted. */
	api->tandu_basis_new_with_rows(&s_basis_0, &s_vector3_0, &s_vector3_1, &s_vector3_3);
	/* A pure rotation by 0.5 about the y axis. s_transform_0 is built on it, which makes that
	   transform rigid, without scale or shear. */
	api->tandu_basis_new_with_axis_and_angle(&s_basis_1, &s_vector3_2, 0.5f);
	api->tandu_basis_new(&s_basis_2);
	api->tandu_basis_new_with_euler(&s_basis_3, &s_vector3_3);
	/* The sample boxes share the size (2, 0.5, 0.25) and differ in position. This one runs from
	   (1, -2, 3) to (3, -1.5, 3.25). */
	api->tandu_aabb_new(&s_aabb_0, &s_vector3_0, &s_vector3_3);
	api->tandu_aabb_new(&s_aabb_1, &s_vector3_2, &s_vector3_3);
	api->tandu_aabb_new(&s_aabb_2, &s_vector3_1, &s_vector3_3);
	api->tandu_aabb_new(&s_aabb_3, &s_vector3_3, &s_vector3_3);
	api->tandu_transform_new(&s_transform_0, &s_basis_1, &s_vector3_0);
	api->tandu_transform_new(&s_transform_1, &s_basis_3, &s_vector3_1);
	api->tandu_transform_new(&s_transform_2, &s_basis_2, &s_vector3_2);
	api->tandu_transform_new(&s_transform_3, &s_basis_0, &s_vector3_3);
	/* A rotation by 0.5 with the origin at (3, -4), without scale. The 2D transform cases work on
	   this one. */
	api->tandu_transform2d_new(&s_transform2d_0, 0.5f, &s_vector2_0);
	api->tandu_transform2d_new(&s_transform2d_1, -1, &s_vector2_1);
	api->tandu_transform2d_new_axis_origin(&s_transform2d_2, &s_vector2_2, &s_vector2_3, &s_vector2_1);
	api->tandu_transform2d_new(&s_transform2d_3, 2, &s_vector2_3);
	/* The label is the slot's name, spelled by hand beside the call. The compiler cannot tell when
	   the two differ, so change both together or a result is filed under another entry. */
	rec_string("tandu_vector2_as_string", api->tandu_vector2_as_string(&s_vector2_0));
	rec_vector2("tandu_vector2_normalized", api->tandu_vector2_normalized(&s_vector2_0));
	rec_real("tandu_vector2_length", api->tandu_vector2_length(&s_vector2_0));
	rec_real("tandu_vector2_angle", api->tandu_vector2_angle(&s_vector2_0));
	rec_real("tandu_vector2_length_squared", api->tandu_vector2_length_squared(&s_vector2_0));
	rec_bool("tandu_vector2_is_normalized", api->tandu_vector2_is_normalized(&s_vector2_0));
	/* The difference is (2.5, -6), so the squared distance is 6.25 + 36 = 42.25 and the distance
	   is 6.5. */
	rec_real("tandu_vector2_distance_to", api->tandu_vector2_distance_to(&s_vector2_0, &s_vector2_1));
	rec_real("tandu_vector2_distance_squared_to", api->tandu_vector2_distance_squared_to(&s_vector2_0, &s_vector2_1));
	rec_real("tandu_vector2_angle_to", api->tandu_vector2_angle_to(&s_vector2_0, &s_vector2_1));
	rec_real("tandu_vector2_angle_to_point", api->tandu_vector2_angle_to_point(&s_vector2_0, &s_vector2_1));
	/* A scalar argument is normally 0.25, which single precision holds exactly. Here it gives 3 -
	   2.5 * 0.25 = 2.375 and -4 + 6 * 0.25 = -2.5. */
	rec_vector2("tandu_vector2_linear_interpolate", api->tandu_vector2_linear_interpolate(&s_vector2_0, &s_vector2_1, 0.25f));
	rec_vector2("tandu_vector2_cubic_interpolate", api->tandu_vector2_cubic_interpolate(&s_vector2_0, &s_vector2_1, &s_vector2_2, &s_vector2_3, 0.25f));
	rec_vector2("tandu_vector2_rotated", api->tandu_vector2_rotated(&s_vector2_0, 0.25f));
	rec_vector2("tandu_vector2_tangent", api->tandu_vector2_tangent(&s_vector2_0));
	rec_vector2("tandu_vector2_floor", api->tandu_vector2_floor(&s_vector2_0));
	rec_vector2("tandu_vector2_snapped", api->tandu_vector2_snapped(&s_vector2_0, &s_vector2_1));
	rec_real("tandu_vector2_aspect", api->tandu_vector2_aspect(&s_vector2_0));
	rec_real("tandu_vector2_dot", api->tandu_vector2_dot(&s_vector2_0, &s_vector2_1));
	/* The second operand of this and the next two calls is not of unit length: 0.25 + 4 = 4.25. An
	   expected value must come from the engine's operation on the same operand, not from the
	   geometry of a true normal. */
	rec_vector2("tandu_vector2_slide", api->tandu_vector2_slide(&s_vector2_0, &s_vector2_1));
	rec_vector2("tandu_vector2_bounce", api->tandu_vector2_bounce(&s_vector2_0, &s_vector2_1));
	rec_vector2("tandu_vector2_reflect", api->tandu_vector2_reflect(&s_vector2_0, &s_vector2_1));
	rec_vector2("tandu_vector2_abs", api->tandu_vector2_abs(&s_vector2_0));
	rec_vector2("tandu_vector2_clamped", api->tandu_vector2_clamped(&s_vector2_0, 0.25f));
	rec_vector2("tandu_vector2_operator_add", api->tandu_vector2_operator_add(&s_vector2_0, &s_vector2_1));
	rec_vector2("tandu_vector2_operator_subtract", api->tandu_vector2_operator_subtract(&s_vector2_0, &s_vector2_1));
	rec_vector2("tandu_vector2_operator_multiply_vector", api->tandu_vector2_operator_multiply_vector(&s_vector2_0, &s_vector2_1));
	rec_vector2("tandu_vector2_operator_multiply_scalar", api->tandu_vector2_operator_multiply_scalar(&s_vector2_0, 0.25f));
	/* Neither component of the divisor is zero, so the result stays finite: 3 / 0.5 = 6 and -4 / 2
	   = -2. */
	rec_vector2("tandu_vector2_operator_divide_vector", api->tandu_vector2_operator_divide_vector(&s_vector2_0, &s_vector2_1));
	rec_vector2("tandu_vector2_operator_divide_scalar", api->tandu_vector2_operator_divide_scalar(&s_vector2_0, 0.25f));
	rec_bool("tandu_vector2_operator_equal", api->tandu_vector2_operator_equal(&s_vector2_0, &s_vector2_1));
	rec_bool("tandu_vector2_operator_less", api->tandu_vector2_operator_less(&s_vector2_0, &s_vector2_1));
	rec_vector2("tandu_vector2_operator_neg", api->tandu_vector2_operator_neg(&s_vector2_0));
	{
		/* Setters write in place, so they get a copy. Writing to the sample itself would change
		   the operand of every later case that uses it. The recorded vector is (0.25, -4). */
		tandu_vector2 w = s_vector2_0;
		api->tandu_vector2_set_x(&w, 0.25f);
		rec_vector2("tandu_vector2_set_x", w);
	}
	{
		/* Starts again from the sample, not from the previous block's copy, so the cases do not
		   depend on one another: the result is (3, 0.25). */
		tandu_vector2 w = s_vector2_0;
		api->tandu_vector2_set_y(&w, 0.25f);
		rec_vector2("tandu_vector2_set_y", w);
	}
	rec_real("tandu_vector2_get_x", api->tandu_vector2_get_x(&s_vector2_0));
	rec_real("tandu_vector2_get_y", api->tandu_vector2_get_y(&s_vector2_0));
	rec_string("tandu_vector3_as_string", api->tandu_vector3_as_string(&s_vector3_0));
	/* Yields an axis number, not a component: 1 here and 2 for the largest, counting x as 0. */
	rec_int("tandu_vector3_min_axis", api->tandu_vector3_min_axis(&s_vector3_0));
	rec_int("tandu_vector3_max_axis", api->tandu_vector3_max_axis(&s_vector3_0));
	rec_real("tandu_vector3_length", api->tandu_vector3_length(&s_vector3_0));
	rec_real("tandu_vector3_length_squared", api->tandu_vector3_length_squared(&s_vector3_0));
	rec_bool("tandu_vector3_is_normalized", api->tandu_vector3_is_normalized(&s_vector3_0));
	rec_vector3("tandu_vector3_normalized", api->tandu_vector3_normalized(&s_vector3_0));
	rec_vector3("tandu_vector3_inverse", api->tandu_vector3_inverse(&s_vector3_0));
	rec_vector3("tandu_vector3_snapped", api->tandu_vector3_snapped(&s_vector3_0, &s_vector3_1));
	rec_vector3("tandu_vector3_rotated", api->tandu_vector3_rotated(&s_vector3_0, &s_vector3_1, 0.25f));
	rec_vector3("tandu_vector3_linear_interpolate", api->tandu_vector3_linear_interpolate(&s_vector3_0, &s_vector3_1, 0.25f));
	rec_vector3("tandu_vector3_cubic_interpolate", api->tandu_vector3_cubic_interpolate(&s_vector3_0, &s_vector3_1, &s_vector3_2, &s_vector3_3, 0.25f));
	rec_real("tandu_vector3_dot", api->tandu_vector3_dot(&s_vector3_0, &s_vector3_1));
	/* Works out as (2 - 12, 1.5 + 1, 4 + 1) = (-10, 2.5, 5). The operands do not commute; swapping
	   them flips every sign. */
	rec_vector3("tandu_vector3_cross", api->tandu_vector3_cross(&s_vector3_0, &s_vector3_1));
	/* The helper follows the return type, not the type in the entry's name: two vectors go in and
	   a matrix comes out. */
	rec_basis("tandu_vector3_outer", api->tandu_vector3_outer(&s_vector3_0, &s_vector3_1));
	rec_basis("tandu_vector3_to_diagonal_matrix", api->tandu_vector3_to_diagonal_matrix(&s_vector3_0));
	rec_vector3("tandu_vector3_abs", api->tandu_vector3_abs(&s_vector3_0));
	rec_vector3("tandu_vector3_floor", api->tandu_vector3_floor(&s_vector3_0));
	rec_vector3("tandu_vector3_ceil", api->tandu_vector3_ceil(&s_vector3_0));
	rec_real("tandu_vector3_distance_to", api->tandu_vector3_distance_to(&s_vector3_0, &s_vector3_1));
	rec_real("tandu_vector3_distance_squared_to", api->tandu_vector3_distance_squared_to(&s_vector3_0, &s_vector3_1));
	rec_real("tandu_vector3_angle_to", api->tandu_vector3_angle_to(&s_vector3_0, &s_vector3_1));
	rec_vector3("tandu_vector3_slide", api->tandu_vector3_slide(&s_vector3_0, &s_vector3_1));
	rec_vector3("tandu_vector3_bounce", api->tandu_vector3_bounce(&s_vector3_0, &s_vector3_1));
	rec_vector3("tandu_vector3_reflect", api->tandu_vector3_reflect(&s_vector3_0, &s_vector3_1));
	rec_vector3("tandu_vector3_operator_add", api->tandu_vector3_operator_add(&s_vector3_0, &s_vector3_1));
	rec_vector3("tandu_vector3_operator_subtract", api->tandu_vector3_operator_subtract(&s_vector3_0, &s_vector3_1));
	rec_vector3("tandu_vector3_operator_multiply_vector", api->tandu_vector3_operator_multiply_vector(&s_vector3_0, &s_vector3_1));
	rec_vector3("tandu_vector3_operator_multiply_scalar", api->tandu_vector3_operator_multiply_scalar(&s_vector3_0, 0.25f));
	rec_vector3("tandu_vector3_operator_divide_vector", api->tandu_vector3_operator_divide_vector(&s_vector3_0, &s_vector3_1));
	rec_vector3("tandu_vector3_operator_divide_scalar", api->tandu_vector3_operator_divide_scalar(&s_vector3_0, 0.25f));
	rec_bool("tandu_vector3_operator_equal", api->tandu_vector3_operator_equal(&s_vector3_0, &s_vector3_1));
	rec_bool("tandu_vector3_operator_less", api->tandu_vector3_operator_less(&s_vector3_0, &s_vector3_1));
	rec_vector3("tandu_vector3_operator_neg", api->tandu_vector3_operator_neg(&s_vector3_0));
	{
		tandu_vector3 w = s_vector3_0;
		/* Index 1 is y, so the copy becomes (1, 0.25, 3), while the getter below still reads -2
		   from the untouched sample. */
		api->tandu_vector3_set_axis(&w, 1, 0.25f);
		rec_vector3("tandu_vector3_set_axis", w);
	}
	rec_real("tandu_vector3_get_axis", api->tandu_vector3_get_axis(&s_vector3_0, 1));
	{
		/* Constructor cases leave the target uninitialised, since the entry has to fill it whole.
		   Blue is 1.5, above the usual range of 0 to 1, so the result also shows what the entry
		   does with such a component. */
		tandu_color out;
		api->tandu_color_new_rgb(&out, 0.25f, 0.75f, 1.5f);
		rec_color("tandu_color_new_rgb", out);
	}
	rec_real("tandu_color_get_r", api->tandu_color_get_r(&s_color_0));
	{
		tandu_color w = s_color_0;
		api->tandu_color_set_r(&w, 0.25f);
		rec_color("tandu_color_set_r", w);
	}
	rec_real("tandu_color_get_g", api->tandu_color_get_g(&s_color_0));
	{
		tandu_color w = s_color_0;
		api->tandu_color_set_g(&w, 0.25f);
		rec_color("tandu_color_set_g", w);
	}
	rec_real("tandu_color_get_b", api->tandu_color_get_b(&s_color_0));
	{
		tandu_color w = s_color_0;
		api->tandu_color_set_b(&w, 0.25f);
		rec_color("tandu_color_set_b", w);
	}
	rec_real("tandu_color_get_a", api->tandu_color_get_a(&s_color_0));
	{
		tandu_color w = s_color_0;
		api->tandu_color_set_a(&w, 0.25f);
		rec_color("tandu_color_set_a", w);
	}
	rec_real("tandu_color_get_h", api->tandu_color_get_h(&s_color_0));
	rec_real("tandu_color_get_s", api->tandu_color_get_s(&s_color_0));
	rec_real("tandu_color_get_v", api->tandu_color_get_v(&s_color_0));
	rec_string("tandu_color_as_string", api->tandu_color_as_string(&s_color_0));
	/* The packed forms hold the same four components in different orders. With 1, 0.5, 0.25 and
	   0.75 no two channels are equal, so a mixed-up order changes the number. */
	rec_int("tandu_color_to_rgba32", api->tandu_color_to_rgba32(&s_color_0));
	rec_int("tandu_color_to_argb32", api->tandu_color_to_argb32(&s_color_0));
	rec_real("tandu_color_gray", api->tandu_color_gray(&s_color_0));
	rec_color("tandu_color_inverted", api->tandu_color_inverted(&s_color_0));
	rec_color("tandu_color_contrasted", api->tandu_color_contrasted(&s_color_0));
	rec_color("tandu_color_linear_interpolate", api->tandu_color_linear_interpolate(&s_color_0, &s_color_1, 0.25f));
	rec_color("tandu_color_blend", api->tandu_color_blend(&s_color_0, &s_color_1));
	rec_string("tandu_color_to_html", api->tandu_color_to_html(&s_color_0, 1));
	rec_bool("tandu_color_operator_equal", api->tandu_color_operator_equal(&s_color_0, &s_color_1));
	rec_bool("tandu_color_operator_less", api->tandu_color_operator_less(&s_color_0, &s_color_1));
	/* These entries belong to the second table, reached through next. */
	rec_int("tandu_color_to_abgr32", api11->tandu_color_to_abgr32(&s_color_0));
	rec_int("tandu_color_to_abgr64", api11->tandu_color_to_abgr64(&s_color_0));
	rec_int("tandu_color_to_argb64", api11->tandu_color_to_argb64(&s_color_0));
	rec_int("tandu_color_to_rgba64", api11->tandu_color_to_rgba64(&s_color_0));
	rec_color("tandu_color_darkened", api11->tandu_color_darkened(&s_color_0, 0.25f));
	/* Takes a colour as its first argument besides the four numbers. The numbers differ from one
	   another, so two arguments passed in the wrong order would show. */
	rec_color("tandu_color_from_hsv", api11->tandu_color_from_hsv(&s_color_0, 0.25f, 0.75f, 1.5f, -0.5f));
	rec_color("tandu_color_lightened", api11->tandu_color_lightened(&s_color_0, 0.25f));
	{
		tandu_quat out;
		/* The axis is passed as it stands, with a squared length of 14, so the result also depends
		   on how the entry treats an axis that is not normalized. */
		api->tandu_quat_new_with_axis_angle(&out, &s_vector3_0, 0.25f);
		rec_quat("tandu_quat_new_with_axis_angle", out);
	}
	rec_real("tandu_quat_get_x", api->tandu_quat_get_x(&s_quat_0));
	{
		tandu_quat w = s_quat_0;
		api->tandu_quat_set_x(&w, 0.25f);
		rec_quat("tandu_quat_set_x", w);
	}
	rec_real("tandu_quat_get_y", api->tandu_quat_get_y(&s_quat_0));
	{
		tandu_quat w = s_quat_0;
		api->tandu_quat_set_y(&w, 0.25f);
		rec_quat("tandu_quat_set_y", w);
	}
	rec_real("tandu_quat_get_z", api->tandu_quat_get_z(&s_quat_0));
	{
		tandu_quat w = s_quat_0;
		api->tandu_quat_set_z(&w, 0.25f);
		rec_quat("tandu_quat_set_z", w);
	}
	rec_real("tandu_quat_get_w", api->tandu_quat_get_w(&s_quat_0));
	{
		/* The copy turns from (0, 0, 0, 1) into (0, 0, 0, 0.25), which is no longer of unit
		   length; later cases keep using the unit sample. */
		tandu_quat w = s_quat_0;
		api->tandu_quat_set_w(&w, 0.25f);
		rec_quat("tandu_quat_set_w", w);
	}
	rec_string("tandu_quat_as_string", api->tandu_quat_as_string(&s_quat_0));
	rec_real("tandu_quat_length", api->tandu_quat_length(&s_quat_0));
	rec_real("tandu_quat_length_squared", api->tandu_quat_length_squared(&s_quat_0));
	rec_quat("tandu_quat_normalized", api->tandu_quat_normalized(&s_quat_0));
	rec_bool("tandu_quat_is_normalized", api->tandu_quat_is_normalized(&s_quat_0));
	rec_quat("tandu_quat_inverse", api->tandu_quat_inverse(&s_quat_0));
	rec_real("tandu_quat_dot", api->tandu_quat_dot(&s_quat_0, &s_quat_1));
	/* The identity rotation must give the vector back unchanged, as (1, -2, 3). */
	rec_vector3("tandu_quat_xform", api->tandu_quat_xform(&s_quat_0, &s_vector3_0));
	/* The second quaternion turns by 120 degrees about (1, 1, 1), as its w of 0.5 is the cosine of
	   half that angle. A quarter of the way from the identity is a turn of 30 degrees, so w is the
	   cosine of 15 degrees, about 0.966. */
	rec_quat("tandu_quat_slerp", api->tandu_quat_slerp(&s_quat_0, &s_quat_1, 0.25f));
	rec_quat("tandu_quat_slerpni", api->tandu_quat_slerpni(&s_quat_0, &s_quat_1, 0.25f));
	rec_quat("tandu_quat_cubic_slerp", api->tandu_quat_cubic_slerp(&s_quat_0, &s_quat_1, &s_quat_2, &s_quat_3, 0.25f));
	/* The factor is a number, so this scales the four components and does not compose two
	   rotations: w becomes 0.25. Dividing by the same number below gives 4. */
	rec_quat("tandu_quat_operator_multiply", api->tandu_quat_operator_multiply(&s_quat_0, 0.25f));
	rec_quat("tandu_quat_operator_add", api->tandu_quat_operator_add(&s_quat_0, &s_quat_1));
	rec_quat("tandu_quat_operator_subtract", api->tandu_quat_operator_subtract(&s_quat_0, &s_quat_1));
	rec_quat("tandu_quat_operator_divide", api->tandu_quat_operator_divide(&s_quat_0, 0.25f));
	rec_bool("tandu_quat_operator_equal", api->tandu_quat_operator_equal(&s_quat_0, &s_quat_1));
	rec_quat("tandu_quat_operator_neg", api->tandu_quat_operator_neg(&s_quat_0));
	{
		tandu_quat w = s_quat_0;
		api11->tandu_quat_set_axis_angle(&w, &s_vector3_0, 0.25f);
		rec_quat("tandu_quat_set_axis_angle", w);
	}
	{
		tandu_quat out;
		/* The matrix is not a rotation, so no quaternion stands for it exactly. What is recorded
		   is the entry's own way of handling such input. */
		api11->tandu_quat_new_with_basis(&out, &s_basis_0);
		rec_quat("tandu_quat_new_with_basis", out);
	}
	{
		tandu_quat out;
		api11->tandu_quat_new_with_euler(&out, &s_vector3_0);
		rec_quat("tandu_quat_new_with_euler", out);
	}
	{
		tandu_basis out;
		/* The third row is (0, 1, 0) here, whereas s_basis_0 has (2, 0.5, 0.25), so the two
		   matrices are not interchangeable when comparing results. */
		api->tandu_basis_new_with_rows(&out, &s_vector3_0, &s_vector3_1, &s_vector3_2);
		rec_basis("tandu_basis_new_with_rows", out);
	}
	{
		tandu_basis out;
		api->tandu_basis_new_with_axis_and_angle(&out, &s_vector3_0, 0.25f);
		rec_basis("tandu_basis_new_with_axis_and_angle", out);
	}
	{
		tandu_basis out;
		api->tandu_basis_new_with_euler(&out, &s_vector3_0);
		rec_basis("tandu_basis_new_with_euler", out);
	}
	rec_string("tandu_basis_as_string", api->tandu_basis_as_string(&s_basis_0));
	/* Defined because the determinant is -17.5. If the rows of s_basis_0 are changed, they must
	   stay linearly independent. */
	rec_basis("tandu_basis_inverse", api->tandu_basis_inverse(&s_basis_0));
	rec_basis("tandu_basis_transposed", api->tandu_basis_transposed(&s_basis_0));
	rec_basis("tandu_basis_orthonormalized", api->tandu_basis_orthonormalized(&s_basis_0));
	rec_real("tandu_basis_determinant", api->tandu_basis_determinant(&s_basis_0));
	rec_basis("tandu_basis_rotated", api->tandu_basis_rotated(&s_basis_0, &s_vector3_0, 0.25f));
	rec_basis("tandu_basis_scaled", api->tandu_basis_scaled(&s_basis_0, &s_vector3_0));
	rec_vector3("tandu_basis_get_scale", api->tandu_basis_get_scale(&s_basis_0));
	rec_vector3("tandu_basis_get_euler", api->tandu_basis_get_euler(&s_basis_0));
	rec_real("tandu_basis_tdotx", api->tandu_basis_tdotx(&s_basis_0, &s_vector3_0));
	rec_real("tandu_basis_tdoty", api->tandu_basis_tdoty(&s_basis_0, &s_vector3_0));
	rec_real("tandu_basis_tdotz", api->tandu_basis_tdotz(&s_basis_0, &s_vector3_0));
	rec_vector3("tandu_basis_xform", api->tandu_basis_xform(&s_basis_0, &s_vector3_0));
	rec_vector3("tandu_basis_xform_inv", api->tandu_basis_xform_inv(&s_basis_0, &s_vector3_0));
	rec_int("tandu_basis_get_orthogonal_index", api->tandu_basis_get_orthogonal_index(&s_basis_0));
	{
		tandu_basis out;
		api->tandu_basis_new(&out);
		rec_basis("tandu_basis_new", out);
	}
	{
		tandu_basis out;
		/* Takes a quaternion, whatever the name suggests about Euler angles. The sample is the
		   identity, so the result is the identity matrix. */
		api->tandu_basis_new_with_euler_quat(&out, &s_quat_0);
		rec_basis("tandu_basis_new_with_euler_quat", out);
	}
	rec_vector3("tandu_basis_get_axis", api->tandu_basis_get_axis(&s_basis_0, 1));
	{
		tandu_basis w = s_basis_0;
		api->tandu_basis_set_axis(&w, 1, &s_vector3_0);
		rec_basis("tandu_basis_set_axis", w);
	}
	/* Row 1 is the second vector the sample was built from, (0.5, 4, -1). */
	rec_vector3("tandu_basis_get_row", api->tandu_basis_get_row(&s_basis_0, 1));
	{
		tandu_basis w = s_basis_0;
		api->tandu_basis_set_row(&w, 1, &s_vector3_0);
		rec_basis("tandu_basis_set_row", w);
	}
	rec_bool("tandu_basis_operator_equal", api->tandu_basis_operator_equal(&s_basis_0, &s_basis_1));
	rec_basis("tandu_basis_operator_add", api->tandu_basis_operator_add(&s_basis_0, &s_basis_1));
	rec_basis("tandu_basis_operator_subtract", api->tandu_basis_operator_subtract(&s_basis_0, &s_basis_1));
	/* The second operand is another matrix, not a vector as the name would have it, so this is a
	   matrix product and the order of the operands counts. */
	rec_basis("tandu_basis_operator_multiply_vector", api->tandu_basis_operator_multiply_vector(&s_basis_0, &s_basis_1));
	rec_basis("tandu_basis_operator_multiply_scalar", api->tandu_basis_operator_multiply_scalar(&s_basis_0, 0.25f));
	rec_basis("tandu_basis_slerp", api11->tandu_basis_slerp(&s_basis_0, &s_basis_1, 0.25f));
	rec_quat("tandu_basis_get_quat", api11->tandu_basis_get_quat(&s_basis_0));
	{
		tandu_basis w = s_basis_0;
		api11->tandu_basis_set_quat(&w, &s_quat_0);
		rec_basis("tandu_basis_set_quat", w);
	}
	{
		tandu_basis w = s_basis_0;
		/* Rotation and scale are given in one call. The scale (0.5, 4, -1) has a negative
		   component, so the result is mirrored along with being turned. */
		api11->tandu_basis_set_axis_angle_scale(&w, &s_vector3_0, 0.25f, &s_vector3_1);
		rec_basis("tandu_basis_set_axis_angle_scale", w);
	}
	{
		tandu_basis w = s_basis_0;
		api11->tandu_basis_set_euler_scale(&w, &s_vector3_0, &s_vector3_1);
		rec_basis("tandu_basis_set_euler_scale", w);
	}
	{
		tandu_basis w = s_basis_0;
		/* The scale is (1, -2, 3) here, not the (0.5, 4, -1) of the two blocks above: this call
		   has no other vector argument, so the numbering starts with sample 0. */
		api11->tandu_basis_set_quat_scale(&w, &s_quat_0, &s_vector3_0);
		rec_basis("tandu_basis_set_quat_scale", w);
	}
	{
		tandu_plane out;
		/* Three points fix a plane only when they are not on one line. Seen from the first, the
		   others lie at (-0.5, 6, -4) and (-1, 3, -3), which are not parallel. */
		api->tandu_plane_new_with_vectors(&out, &s_vector3_0, &s_vector3_1, &s_vector3_2);
		rec_plane("tandu_plane_new_with_vectors", out);
	}
	{
		tandu_plane out;
		api->tandu_plane_new_with_normal(&out, &s_vector3_0, 0.25f);
		rec_plane("tandu_plane_new_with_normal", out);
	}
	rec_string("tandu_plane_as_string", api->tandu_plane_as_string(&s_plane_0));
	rec_plane("tandu_plane_normalized", api->tandu_plane_normalized(&s_plane_0));
	rec_vector3("tandu_plane_center", api->tandu_plane_center(&s_plane_0));
	rec_vector3("tandu_plane_get_any_point", api->tandu_plane_get_any_point(&s_plane_0));
	rec_bool("tandu_plane_is_point_over", api->tandu_plane_is_point_over(&s_plane_0, &s_vector3_0));
	rec_real("tandu_plane_distance_to", api->tandu_plane_distance_to(&s_plane_0, &s_vector3_0));
	rec_bool("tandu_plane_has_point", api->tandu_plane_has_point(&s_plane_0, &s_vector3_0, 0.25f));
	rec_vector3("tandu_plane_project", api->tandu_plane_project(&s_plane_0, &s_vector3_0));
	{
		/* The entry returns whether there is an intersection and writes the point through its
		   second argument. The recorded value is the returned boolean; the local copy keeps that
		   write away from s_vector3_3, which other samples and cases use. */
		tandu_vector3 outv = s_vector3_3;
		rec_bool("tandu_plane_intersect_3", api->tandu_plane_intersect_3(&s_plane_0, &outv, &s_plane_1, &s_plane_2));
	}
	{
		tandu_vector3 outv = s_vector3_3;
		rec_bool("tandu_plane_intersects_ray", api->tandu_plane_intersects_ray(&s_plane_0, &outv, &s_vector3_0, &s_vector3_1));
	}
	{
		tandu_vector3 outv = s_vector3_3;
		rec_bool("tandu_plane_intersects_segment", api->tandu_plane_intersects_segment(&s_plane_0, &outv, &s_vector3_0, &s_vector3_1));
	}
	rec_plane("tandu_plane_operator_neg", api->tandu_plane_operator_neg(&s_plane_0));
	rec_bool("tandu_plane_operator_equal", api->tandu_plane_operator_equal(&s_plane_0, &s_plane_1));
	{
		tandu_plane w = s_plane_0;
		api->tandu_plane_set_normal(&w, &s_vector3_0);
		rec_plane("tandu_plane_set_normal", w);
	}
	rec_vector3("tandu_plane_get_normal", api->tandu_plane_get_normal(&s_plane_0));
	rec_real("tandu_plane_get_d", api->tandu_plane_get_d(&s_plane_0));
	{
		tandu_plane w = s_plane_0;
		api->tandu_plane_set_d(&w, 0.25f);
		rec_plane("tandu_plane_set_d", w);
	}
	{
		tandu_rect2 out;
		api->tandu_rect2_new_with_position_and_size(&out, &s_vector2_0, &s_vector2_1);
		rec_rect2("tandu_rect2_new_with_position_and_size", out);
	}
	rec_string("tandu_rect2_as_string", api->tandu_rect2_as_string(&s_rect2_0));
	rec_real("tandu_rect2_get_area", api->tandu_rect2_get_area(&s_rect2_0));
	rec_bool("tandu_rect2_intersects", api->tandu_rect2_intersects(&s_rect2_0, &s_rect2_1));
	rec_bool("tandu_rect2_encloses", api->tandu_rect2_encloses(&s_rect2_0, &s_rect2_1));
	rec_bool("tandu_rect2_has_no_area", api->tandu_rect2_has_no_area(&s_rect2_0));
	/* The common part starts at (1, 1) and measures 3 by 1; the merged rectangle below starts at
	   (0, 0) and measures 5 by 5. */
	rec_rect2("tandu_rect2_clip", api->tandu_rect2_clip(&s_rect2_0, &s_rect2_1));
	rec_rect2("tandu_rect2_merge", api->tandu_rect2_merge(&s_rect2_0, &s_rect2_1));
	rec_bool("tandu_rect2_has_point", api->tandu_rect2_has_point(&s_rect2_0, &s_vector2_0));
	rec_rect2("tandu_rect2_grow", api->tandu_rect2_grow(&s_rect2_0, 0.25f));
	/* The point (3, -4) lies outside, above the rectangle, so the top moves to -4 and the height
	   grows from 2 to 6 while the width stays 4. */
	rec_rect2("tandu_rect2_expand", api->tandu_rect2_expand(&s_rect2_0, &s_vector2_0));
	rec_bool("tandu_rect2_operator_equal", api->tandu_rect2_operator_equal(&s_rect2_0, &s_rect2_1));
	rec_vector2("tandu_rect2_get_position", api->tandu_rect2_get_position(&s_rect2_0));
	rec_vector2("tandu_rect2_get_size", api->tandu_rect2_get_size(&s_rect2_0));
	{
		tandu_rect2 w = s_rect2_0;
		api->tandu_rect2_set_position(&w, &s_vector2_0);
		rec_rect2("tandu_rect2_set_position", w);
	}
	{
		tandu_rect2 w = s_rect2_0;
		api->tandu_rect2_set_size(&w, &s_vector2_0);
		rec_rect2("tandu_rect2_set_size", w);
	}
	/* Four different amounts, one per side, so that an exchange of sides shows; the negative one
	   pulls its side inwards. */
	rec_rect2("tandu_rect2_grow_individual", api11->tandu_rect2_grow_individual(&s_rect2_0, 0.25f, 0.75f, 1.5f, -0.5f));
	/* Side 1 is the top, as the label in index_reports_library.c has it. The top edge moves from 0
	   to -0.25 and the height becomes 2.25. */
	rec_rect2("tandu_rect2_grow_margin", api11->tandu_rect2_grow_margin(&s_rect2_0, 1, 0.25f));
	rec_rect2("tandu_rect2_abs", api11->tandu_rect2_abs(&s_rect2_0));
	{
		tandu_aabb out;
		api->tandu_aabb_new(&out, &s_vector3_0, &s_vector3_1);
		rec_aabb("tandu_aabb_new", out);
	}
	rec_vector3("tandu_aabb_get_position", api->tandu_aabb_get_position(&s_aabb_0));
	{
		tandu_aabb w = s_aabb_0;
		api->tandu_aabb_set_position(&w, &s_vector3_0);
		rec_aabb("tandu_aabb_set_position", w);
	}
	rec_vector3("tandu_aabb_get_size", api->tandu_aabb_get_size(&s_aabb_0));
	{
		tandu_aabb w = s_aabb_0;
		api->tandu_aabb_set_size(&w, &s_vector3_0);
		rec_aabb("tandu_aabb_set_size", w);
	}
	rec_string("tandu_aabb_as_string", api->tandu_aabb_as_string(&s_aabb_0));
	rec_real("tandu_aabb_get_area", api->tandu_aabb_get_area(&s_aabb_0));
	rec_bool("tandu_aabb_has_no_area", api->tandu_aabb_has_no_area(&s_aabb_0));
	rec_bool("tandu_aabb_has_no_surface", api->tandu_aabb_has_no_surface(&s_aabb_0));
	/* The boxes are apart: on y the first covers -2 to -1.5 and the second 1 to 1.5. The
	   intersection case two lines after the merge therefore gets boxes that do not meet. */
	rec_bool("tandu_aabb_intersects", api->tandu_aabb_intersects(&s_aabb_0, &s_aabb_1));
	rec_bool("tandu_aabb_encloses", api->tandu_aabb_encloses(&s_aabb_0, &s_aabb_1));
	/* The smallest box around both starts at (0, -2, 0) and has the size (3, 3.5, 3.25). */
	rec_aabb("tandu_aabb_merge", api->tandu_aabb_merge(&s_aabb_0, &s_aabb_1));
	rec_aabb("tandu_aabb_intersection", api->tandu_aabb_intersection(&s_aabb_0, &s_aabb_1));
	rec_bool("tandu_aabb_intersects_plane", api->tandu_aabb_intersects_plane(&s_aabb_0, &s_plane_0));
	rec_bool("tandu_aabb_intersects_segment", api->tandu_aabb_intersects_segment(&s_aabb_0, &s_vector3_0, &s_vector3_1));
	/* The point is the box's own starting corner, so the result records how the entry treats the
	   boundary. */
	rec_bool("tandu_aabb_has_point", api->tandu_aabb_has_point(&s_aabb_0, &s_vector3_0));
	rec_vector3("tandu_aabb_get_support", api->tandu_aabb_get_support(&s_aabb_0, &s_vector3_0));
	rec_vector3("tandu_aabb_get_longest_axis", api->tandu_aabb_get_longest_axis(&s_aabb_0));
	/* The sides are 2, 0.5 and 0.25, so the longest is axis 0 and the shortest axis 2. No two
	   sides are equal, which leaves no tie to break. */
	rec_int("tandu_aabb_get_longest_axis_index", api->tandu_aabb_get_longest_axis_index(&s_aabb_0));
	rec_real("tandu_aabb_get_longest_axis_size", api->tandu_aabb_get_longest_axis_size(&s_aabb_0));
	rec_vector3("tandu_aabb_get_shortest_axis", api->tandu_aabb_get_shortest_axis(&s_aabb_0));
	rec_int("tandu_aabb_get_shortest_axis_index", api->tandu_aabb_get_shortest_axis_index(&s_aabb_0));
	rec_real("tandu_aabb_get_shortest_axis_size", api->tandu_aabb_get_shortest_axis_size(&s_aabb_0));
	rec_aabb("tandu_aabb_expand", api->tandu_aabb_expand(&s_aabb_0, &s_vector3_0));
	rec_aabb("tandu_aabb_grow", api->tandu_aabb_grow(&s_aabb_0, 0.25f));
	/* A box has eight corners, numbered 0 to 7, so this index is in range. Indexes outside it are
	   tried in index_reports_library.c. */
	rec_vector3("tandu_aabb_get_endpoint", api->tandu_aabb_get_endpoint(&s_aabb_0, 5));
	rec_bool("tandu_aabb_operator_equal", api->tandu_aabb_operator_equal(&s_aabb_0, &s_aabb_1));
	{
		tandu_transform out;
		api->tandu_transform_new_with_axis_origin(&out, &s_vector3_0, &s_vector3_1, &s_vector3_2, &s_vector3_3);
		rec_transform("tandu_transform_new_with_axis_origin", out);
	}
	{
		tandu_transform out;
		api->tandu_transform_new(&out, &s_basis_0, &s_vector3_0);
		rec_transform("tandu_transform_new", out);
	}
	rec_basis("tandu_transform_get_basis", api->tandu_transform_get_basis(&s_transform_0));
	{
		tandu_transform w = s_transform_0;
		api->tandu_transform_set_basis(&w, &s_basis_0);
		rec_transform("tandu_transform_set_basis", w);
	}
	rec_vector3("tandu_transform_get_origin", api->tandu_transform_get_origin(&s_transform_0));
	{
		tandu_transform w = s_transform_0;
		api->tandu_transform_set_origin(&w, &s_vector3_0);
		rec_transform("tandu_transform_set_origin", w);
	}
	rec_string("tandu_transform_as_string", api->tandu_transform_as_string(&s_transform_0));
	/* The sample has no scale or shear, so the rigid inverse is valid here and agrees with the
	   affine one below, apart from rounding. */
	rec_transform("tandu_transform_inverse", api->tandu_transform_inverse(&s_transform_0));
	rec_transform("tandu_transform_affine_inverse", api->tandu_transform_affine_inverse(&s_transform_0));
	rec_transform("tandu_transform_orthonormalized", api->tandu_transform_orthonormalized(&s_transform_0));
	rec_transform("tandu_transform_rotated", api->tandu_transform_rotated(&s_transform_0, &s_vector3_0, 0.25f));
	rec_transform("tandu_transform_scaled", api->tandu_transform_scaled(&s_transform_0, &s_vector3_0));
	rec_transform("tandu_transform_translated", api->tandu_transform_translated(&s_transform_0, &s_vector3_0));
	rec_transform("tandu_transform_looking_at", api->tandu_transform_looking_at(&s_transform_0, &s_vector3_0, &s_vector3_1));
	rec_plane("tandu_transform_xform_plane", api->tandu_transform_xform_plane(&s_transform_0, &s_plane_0));
	rec_plane("tandu_transform_xform_inv_plane", api->tandu_transform_xform_inv_plane(&s_transform_0, &s_plane_0));
	{
		tandu_transform out;
		api->tandu_transform_new_identity(&out);
		rec_transform("tandu_transform_new_identity", out);
	}
	rec_bool("tandu_transform_operator_equal", api->tandu_transform_operator_equal(&s_transform_0, &s_transform_1));
	rec_transform("tandu_transform_operator_multiply", api->tandu_transform_operator_multiply(&s_transform_0, &s_transform_1));
	/* Rotates, then adds the origin. The turn is about y and leaves that component alone, so y
	   ends as -2 + -2 = -4. */
	rec_vector3("tandu_transform_xform_vector3", api->tandu_transform_xform_vector3(&s_transform_0, &s_vector3_0));
	rec_vector3("tandu_transform_xform_inv_vector3", api->tandu_transform_xform_inv_vector3(&s_transform_0, &s_vector3_0));
	rec_aabb("tandu_transform_xform_aabb", api->tandu_transform_xform_aabb(&s_transform_0, &s_aabb_0));
	rec_aabb("tandu_transform_xform_inv_aabb", api->tandu_transform_xform_inv_aabb(&s_transform_0, &s_aabb_0));
	{
		tandu_transform out;
		api11->tandu_transform_new_with_quat(&out, &s_quat_0);
		rec_transform("tandu_transform_new_with_quat", out);
	}
	{
		tandu_transform2d out;
		api->tandu_transform2d_new(&out, 0.25f, &s_vector2_0);
		rec_transform2d("tandu_transform2d_new", out);
	}
	{
		tandu_transform2d out;
		api->tandu_transform2d_new_axis_origin(&out, &s_vector2_0, &s_vector2_1, &s_vector2_2);
		rec_transform2d("tandu_transform2d_new_axis_origin", out);
	}
	rec_string("tandu_transform2d_as_string", api->tandu_transform2d_as_string(&s_transform2d_0));
	rec_transform2d("tandu_transform2d_inverse", api->tandu_transform2d_inverse(&s_transform2d_0));
	rec_transform2d("tandu_transform2d_affine_inverse", api->tandu_transform2d_affine_inverse(&s_transform2d_0));
	/* Reads back what the sample was built from: the angle 0.5, then the origin (3, -4), then a
	   scale of (1, 1), apart from rounding. */
	rec_real("tandu_transform2d_get_rotation", api->tandu_transform2d_get_rotation(&s_transform2d_0));
	rec_vector2("tandu_transform2d_get_origin", api->tandu_transform2d_get_origin(&s_transform2d_0));
	rec_vector2("tandu_transform2d_get_scale", api->tandu_transform2d_get_scale(&s_transform2d_0));
	rec_transform2d("tandu_transform2d_orthonormalized", api->tandu_transform2d_orthonormalized(&s_transform2d_0));
	rec_transform2d("tandu_transform2d_rotated", api->tandu_transform2d_rotated(&s_transform2d_0, 0.25f));
	rec_transform2d("tandu_transform2d_scaled", api->tandu_transform2d_scaled(&s_transform2d_0, &s_vector2_0));
	rec_transform2d("tandu_transform2d_translated", api->tandu_transform2d_translated(&s_transform2d_0, &s_vector2_0));
	rec_vector2("tandu_transform2d_xform_vector2", api->tandu_transform2d_xform_vector2(&s_transform2d_0, &s_vector2_0));
	rec_vector2("tandu_transform2d_xform_inv_vector2", api->tandu_transform2d_xform_inv_vector2(&s_transform2d_0, &s_vector2_0));
	/* The basis forms leave out the origin, so this differs from the full transform of the same
	   vector by exactly that origin, (3, -4), apart from rounding. */
	rec_vector2("tandu_transform2d_basis_xform_vector2", api->tandu_transform2d_basis_xform_vector2(&s_transform2d_0, &s_vector2_0));
	rec_vector2("tandu_transform2d_basis_xform_inv_vector2", api->tandu_transform2d_basis_xform_inv_vector2(&s_transform2d_0, &s_vector2_0));
	/* A quarter of the way between the two, the origin is (2.375, -2.5) and the angle has gone
	   from 0.5 towards -1 as far as 0.125. */
	rec_transform2d("tandu_transform2d_interpolate_with", api->tandu_transform2d_interpolate_with(&s_transform2d_0, &s_transform2d_1, 0.25f));
	rec_bool("tandu_transform2d_operator_equal", api->tandu_transform2d_operator_equal(&s_transform2d_0, &s_transform2d_1));
	/* Rotations in the plane add up, so the product turns by 0.5 - 1 = -0.5. Its origin still
	   depends on the order of the operands. */
	rec_transform2d("tandu_transform2d_operator_multiply", api->tandu_transform2d_operator_multiply(&s_transform2d_0, &s_transform2d_1));
	{
		tandu_transform2d out;
		api->tandu_transform2d_new_identity(&out);
		rec_transform2d("tandu_transform2d_new_identity", out);
	}
	/* A rectangle stores no angle, so the turned shape can only come back as an upright rectangle. */
	rec_rect2("tandu_transform2d_xform_rect2", api->tandu_transform2d_xform_rect2(&s_transform2d_0, &s_rect2_0));
	/* Nothing is left to release after the last case: the samples are plain values on the stack,
	   and the helpers have destroyed the variants and strings. */
	rec_rect2("tandu_transform2d_xform_inv_rect2", api->tandu_transform2d_xform_inv_rect2(&s_transform2d_0, &s_rect2_0));
}
