/* The variant entries of the C tables, through their slots: a value of
 * every type made into a variant and converted back, scalars, strings,
 * objects, copies, calls and comparisons. Each variant goes to the engine's
 * recorder. Generated from the entry list. */
#include "tandu_native.h"

/* Runs variants through the API table's entries and hands results to a caller-supplied recorder,
   labelled with the name of the entry just exercised. The typed cases follow one path: build a
   value, wrap it in a variant, record it, convert it back, wrap the result in a second variant and
   record that too, so a loss in either direction shows as a difference between two neighbouring
   records. Two variants are shared by all the cases and rebuilt in place, which makes the order of
   construct, record and destroy matter. Scalars, a string section with calls and comparisons, and
   a null object follow the compound types. */
typedef void (*record_func)(const char *p_name, const tandu_variant *p_value);

/* Both arguments are used without a null check, and the string section also needs api->next to
   point at a tandu_core_1_1_api_struct. The recorder receives the address of a local variant that
   is soon destroyed or rebuilt, so it must take what it needs before returning and not keep the
   pointer. */
void variant_cases(const tandu_core_api_struct *api, record_func record) {
	/* v carries the value under test and back carries the result rebuilt from it. Neither is
	   initialised here, so a constructor entry has to write each one before anything reads or
	   destroys it. */
	tandu_variant v, back;
	{
		tandu_vector2 x, y;
		api->tandu_vector2_new(&x, 1, 2);
		api->tandu_variant_new_vector2(&v, &x);
		record("tandu_variant_new_vector2", &v);
		/* The conversion returns a plain vector2, which the recorder cannot take, so it is wrapped
		   again in back. For (1, 2) the two records should agree; swapped components would show as
		   (2, 1). */
		y = api->tandu_variant_as_vector2(&v);
		api->tandu_variant_new_vector2(&back, &y);
		record("tandu_variant_as_vector2", &back);
		/* Both variants are released before the block ends, because the next case constructs over
		   the same storage without looking at what it held. */
		api->tandu_variant_destroy(&back);
		api->tandu_variant_destroy(&v);
	}
	{
		tandu_rect2 x, y;
		/* Four different numbers make a mix-up between any two components visible in the record;
		   equal values would hide it. */
		api->tandu_rect2_new(&x, 1, 2, 3, 4);
		api->tandu_variant_new_rect2(&v, &x);
		record("tandu_variant_new_rect2", &v);
		y = api->tandu_variant_as_rect2(&v);
		api->tandu_variant_new_rect2(&back, &y);
		record("tandu_variant_as_rect2", &back);
		api->tandu_variant_destroy(&back);
		api->tandu_variant_destroy(&v);
	}
	{
		tandu_vector3 x, y;
		api->tandu_vector3_new(&x, 1, 2, 3);
		api->tandu_variant_new_vector3(&v, &x);
		record("tandu_variant_new_vector3", &v);
		y = api->tandu_variant_as_vector3(&v);
		api->tandu_variant_new_vector3(&back, &y);
		record("tandu_variant_as_vector3", &back);
		api->tandu_variant_destroy(&back);
		api->tandu_variant_destroy(&v);
	}
	{
		tandu_transform2d x, y;
		api->tandu_transform2d_new_identity(&x);
		api->tandu_variant_new_transform2d(&v, &x);
		record("tandu_variant_new_transform2d", &v);
		y = api->tandu_variant_as_transform2d(&v);
		api->tandu_variant_new_transform2d(&back, &y);
		record("tandu_variant_as_transform2d", &back);
		api->tandu_variant_destroy(&back);
		api->tandu_variant_destroy(&v);
	}
	{
		tandu_plane x, y;
		/* Only the second and fourth arguments are nonzero, and they differ, so exchanging those
		   two would change the record. An exchange of the first and third, both 0, would not. */
		api->tandu_plane_new_with_reals(&x, 0, 1, 0, 2);
		api->tandu_variant_new_plane(&v, &x);
		record("tandu_variant_new_plane", &v);
		y = api->tandu_variant_as_plane(&v);
		api->tandu_variant_new_plane(&back, &y);
		record("tandu_variant_as_plane", &back);
		api->tandu_variant_destroy(&back);
		api->tandu_variant_destroy(&v);
	}
	{
		tandu_quat x, y;
		api->tandu_quat_new(&x, 0, 0, 0, 1);
		api->tandu_variant_new_quat(&v, &x);
		record("tandu_variant_new_quat", &v);
		y = api->tandu_variant_as_quat(&v);
		api->tandu_variant_new_quat(&back, &y);
		record("tandu_variant_as_quat", &back);
		api->tandu_variant_destroy(&back);
		api->tandu_variant_destroy(&v);
	}
	{
		/* The box is built from (1, 2, 3) and (4, 5, 6), six distinct numbers. The two vectors
		   live only in the inner block, so x is used after they have gone out of scope. */
		tandu_aabb x, y;
		{ tandu_vector3 a, b; api->tandu_vector3_new(&a, 1, 2, 3); api->tandu_vector3_new(&b, 4, 5, 6); api->tandu_aabb_new(&x, &a, &b); };
		api->tandu_variant_new_aabb(&v, &x);
		record("tandu_variant_new_aabb", &v);
		y = api->tandu_variant_as_aabb(&v);
		api->tandu_variant_new_aabb(&back, &y);
		record("tandu_variant_as_aabb", &back);
		api->tandu_variant_destroy(&back);
		api->tandu_variant_destroy(&v);
	}
	{
		tandu_basis x, y;
		api->tandu_basis_new(&x);
		api->tandu_variant_new_basis(&v, &x);
		record("tandu_variant_new_basis", &v);
		y = api->tandu_variant_as_basis(&v);
		api->tandu_variant_new_basis(&back, &y);
		record("tandu_variant_as_basis", &back);
		api->tandu_variant_destroy(&back);
		api->tandu_variant_destroy(&v);
	}
	{
		tandu_transform x, y;
		api->tandu_transform_new_identity(&x);
		api->tandu_variant_new_transform(&v, &x);
		record("tandu_variant_new_transform", &v);
		y = api->tandu_variant_as_transform(&v);
		api->tandu_variant_new_transform(&back, &y);
		record("tandu_variant_as_transform", &back);
		api->tandu_variant_destroy(&back);
		api->tandu_variant_destroy(&v);
	}
	{
		tandu_color x, y;
		/* The half is exactly representable in binary floating point, so passing through float or
		   double storage does not alter it. */
		api->tandu_color_new_rgba(&x, 1, 0.5f, 0, 1);
		api->tandu_variant_new_color(&v, &x);
		record("tandu_variant_new_color", &v);
		y = api->tandu_variant_as_color(&v);
		api->tandu_variant_new_color(&back, &y);
		record("tandu_variant_as_color", &back);
		api->tandu_variant_destroy(&back);
		api->tandu_variant_destroy(&v);
	}
	{
		/* The path text is a temporary string, destroyed as soon as the path has been built from
		   it. Unlike the plain value types above, the path also has its own destroy entry, which
		   the end of this block has to call. */
		tandu_node_path x, y;
		{ tandu_string t = api->tandu_string_chars_to_utf8("a/b:c"); api->tandu_node_path_new(&x, &t); api->tandu_string_destroy(&t); };
		api->tandu_variant_new_node_path(&v, &x);
		record("tandu_variant_new_node_path", &v);
		y = api->tandu_variant_as_node_path(&v);
		api->tandu_variant_new_node_path(&back, &y);
		record("tandu_variant_as_node_path", &back);
		api->tandu_variant_destroy(&back);
		api->tandu_variant_destroy(&v);
		/* The original and the converted path are separate values from the variants that wrapped
		   them, so each gets its own destroy. A new case for a type with a destroy entry needs
		   four releases in total: back, v, x and y. */
		api->tandu_node_path_destroy(&x);
		api->tandu_node_path_destroy(&y);
	}
	{
		tandu_rid x, y;
		api->tandu_rid_new(&x);
		api->tandu_variant_new_rid(&v, &x);
		record("tandu_variant_new_rid", &v);
		y = api->tandu_variant_as_rid(&v);
		api->tandu_variant_new_rid(&back, &y);
		record("tandu_variant_as_rid", &back);
		api->tandu_variant_destroy(&back);
		api->tandu_variant_destroy(&v);
	}
	{
		/* One integer variant serves as both key and value, giving a dictionary with the single
		   entry 5: 5. The temporary k is destroyed right after the insertion, before the
		   dictionary is wrapped. */
		tandu_dictionary x, y;
		{ tandu_variant k; api->tandu_dictionary_new(&x); api->tandu_variant_new_int(&k, 5); api->tandu_dictionary_set(&x, &k, &k); api->tandu_variant_destroy(&k); };
		api->tandu_variant_new_dictionary(&v, &x);
		record("tandu_variant_new_dictionary", &v);
		y = api->tandu_variant_as_dictionary(&v);
		api->tandu_variant_new_dictionary(&back, &y);
		record("tandu_variant_as_dictionary", &back);
		api->tandu_variant_destroy(&back);
		api->tandu_variant_destroy(&v);
		api->tandu_dictionary_destroy(&x);
		api->tandu_dictionary_destroy(&y);
	}
	{
		/* The array holds one element, the integer 5, so the round trip covers contents and not
		   just an empty container. */
		tandu_array x, y;
		{ tandu_variant k; api->tandu_array_new(&x); api->tandu_variant_new_int(&k, 5); api->tandu_array_append(&x, &k); api->tandu_variant_destroy(&k); };
		api->tandu_variant_new_array(&v, &x);
		record("tandu_variant_new_array", &v);
		y = api->tandu_variant_as_array(&v);
		api->tandu_variant_new_array(&back, &y);
		record("tandu_variant_as_array", &back);
		api->tandu_variant_destroy(&back);
		api->tandu_variant_destroy(&v);
		api->tandu_array_destroy(&x);
		api->tandu_array_destroy(&y);
	}
	{
		tandu_pool_byte_array x, y;
		/* A single 9 is pushed so that a conversion which dropped the elements would be
		   distinguishable from a correct one. */
		api->tandu_pool_byte_array_new(&x); api->tandu_pool_byte_array_push_back(&x, 9);
		api->tandu_variant_new_pool_byte_array(&v, &x);
		record("tandu_variant_new_pool_byte_array", &v);
		y = api->tandu_variant_as_pool_byte_array(&v);
		api->tandu_variant_new_pool_byte_array(&back, &y);
		record("tandu_variant_as_pool_byte_array", &back);
		api->tandu_variant_destroy(&back);
		api->tandu_variant_destroy(&v);
		api->tandu_pool_byte_array_destroy(&x);
		api->tandu_pool_byte_array_destroy(&y);
	}
	{
		tandu_pool_int_array x, y;
		api->tandu_pool_int_array_new(&x); api->tandu_pool_int_array_push_back(&x, 9);
		api->tandu_variant_new_pool_int_array(&v, &x);
		record("tandu_variant_new_pool_int_array", &v);
		y = api->tandu_variant_as_pool_int_array(&v);
		api->tandu_variant_new_pool_int_array(&back, &y);
		record("tandu_variant_as_pool_int_array", &back);
		api->tandu_variant_destroy(&back);
		api->tandu_variant_destroy(&v);
		api->tandu_pool_int_array_destroy(&x);
		api->tandu_pool_int_array_destroy(&y);
	}
	{
		tandu_pool_real_array x, y;
		/* The integer literal is converted to the entry's real parameter type by the call. */
		api->tandu_pool_real_array_new(&x); api->tandu_pool_real_array_push_back(&x, 9);
		api->tandu_variant_new_pool_real_array(&v, &x);
		record("tandu_variant_new_pool_real_array", &v);
		y = api->tandu_variant_as_pool_real_array(&v);
		api->tandu_variant_new_pool_real_array(&back, &y);
		record("tandu_variant_as_pool_real_array", &back);
		api->tandu_variant_destroy(&back);
		api->tandu_variant_destroy(&v);
		api->tandu_pool_real_array_destroy(&x);
		api->tandu_pool_real_array_destroy(&y);
	}
	{
		/* The element comes from a temporary string that is released once it has been pushed,
		   before the array is wrapped in a variant. */
		tandu_pool_string_array x, y;
		{ tandu_string t = api->tandu_string_chars_to_utf8("nine"); api->tandu_pool_string_array_new(&x); api->tandu_pool_string_array_push_back(&x, &t); api->tandu_string_destroy(&t); };
		api->tandu_variant_new_pool_string_array(&v, &x);
		record("tandu_variant_new_pool_string_array", &v);
		y = api->tandu_variant_as_pool_string_array(&v);
		api->tandu_variant_new_pool_string_array(&back, &y);
		record("tandu_variant_as_pool_string_array", &back);
		api->tandu_variant_destroy(&back);
		api->tandu_variant_destroy(&v);
		api->tandu_pool_string_array_destroy(&x);
		api->tandu_pool_string_array_destroy(&y);
	}
	{
		tandu_pool_vector2_array x, y;
		{ tandu_vector2 e; api->tandu_vector2_new(&e, 9, 8); api->tandu_pool_vector2_array_new(&x); api->tandu_pool_vector2_array_push_back(&x, &e); };
		api->tandu_variant_new_pool_vector2_array(&v, &x);
		record("tandu_variant_new_pool_vector2_array", &v);
		y = api->tandu_variant_as_pool_vector2_array(&v);
		api->tandu_variant_new_pool_vector2_array(&back, &y);
		record("tandu_variant_as_pool_vector2_array", &back);
		api->tandu_variant_destroy(&back);
		api->tandu_variant_destroy(&v);
		api->tandu_pool_vector2_array_destroy(&x);
		api->tandu_pool_vector2_array_destroy(&y);
	}
	{
		/* The one element is (9, 8, 7), so both the element count and the component order can be
		   checked from the record. */
		tandu_pool_vector3_array x, y;
		{ tandu_vector3 e; api->tandu_vector3_new(&e, 9, 8, 7); api->tandu_pool_vector3_array_new(&x); api->tandu_pool_vector3_array_push_back(&x, &e); };
		api->tandu_variant_new_pool_vector3_array(&v, &x);
		record("tandu_variant_new_pool_vector3_array", &v);
		y = api->tandu_variant_as_pool_vector3_array(&v);
		api->tandu_variant_new_pool_vector3_array(&back, &y);
		record("tandu_variant_as_pool_vector3_array", &back);
		api->tandu_variant_destroy(&back);
		api->tandu_variant_destroy(&v);
		api->tandu_pool_vector3_array_destroy(&x);
		api->tandu_pool_vector3_array_destroy(&y);
	}
	{
		tandu_pool_color_array x, y;
		{ tandu_color e; api->tandu_color_new_rgba(&e, 0, 1, 0, 1); api->tandu_pool_color_array_new(&x); api->tandu_pool_color_array_push_back(&x, &e); };
		api->tandu_variant_new_pool_color_array(&v, &x);
		record("tandu_variant_new_pool_color_array", &v);
		y = api->tandu_variant_as_pool_color_array(&v);
		api->tandu_variant_new_pool_color_array(&back, &y);
		record("tandu_variant_as_pool_color_array", &back);
		api->tandu_variant_destroy(&back);
		api->tandu_variant_destroy(&v);
		api->tandu_pool_color_array_destroy(&x);
		api->tandu_pool_color_array_destroy(&y);
	}
	/* From here the scalar cases work directly on v and back, and the extracted value is passed
	   straight into the second constructor instead of going through a named local. */
	api->tandu_variant_new_nil(&v);
	record("tandu_variant_new_nil", &v);
	api->tandu_variant_new_bool(&v, 1);
	record("tandu_variant_new_bool", &v);
	api->tandu_variant_new_bool(&back, api->tandu_variant_as_bool(&v));
	record("tandu_variant_as_bool", &back);
	/* This is 2^64 - 1, the largest 64-bit unsigned value. With all bits set it exposes narrowing
	   to 32 bits, and a signed reading of the same bits would be -1. */
	api->tandu_variant_new_uint(&v, 18446744073709551615ull);
	record("tandu_variant_new_uint", &v);
	api->tandu_variant_new_uint(&back, api->tandu_variant_as_uint(&v));
	record("tandu_variant_as_uint", &back);
	/* A negative number checks that the sign survives, complementing the unsigned case above. */
	api->tandu_variant_new_int(&v, -42);
	record("tandu_variant_new_int", &v);
	api->tandu_variant_new_int(&back, api->tandu_variant_as_int(&v));
	record("tandu_variant_as_int", &back);
	/* v still holds the integer -42 at this point, so the recorded type number is the one for an
	   integer variant. Moving this line below the next constructor would record a different type. */
	api->tandu_variant_new_int(&back, api->tandu_variant_get_type(&v));
	record("tandu_variant_get_type", &back);
	api->tandu_variant_new_real(&v, 2.5);
	record("tandu_variant_new_real", &v);
	api->tandu_variant_new_real(&back, api->tandu_variant_as_real(&v));
	record("tandu_variant_as_real", &back);
	/* The operand is the real 2.5 built above, so this covers the truth value of a nonzero real,
	   not of a bool. */
	api->tandu_variant_new_bool(&back, api->tandu_variant_booleanize(&v));
	record("tandu_variant_booleanize", &back);
	{
		/* s stays alive until the end of the block, while t is reused for three strings in turn:
		   the converted text, the method name and the operator name. Each one is destroyed before
		   t is assigned again. */
		tandu_string s = api->tandu_string_chars_to_utf8("text");
		tandu_string t;
		tandu_variant copy, r;
		tandu_variant_call_error error;
		api->tandu_variant_new_string(&v, &s);
		record("tandu_variant_new_string", &v);
		t = api->tandu_variant_as_string(&v);
		api->tandu_variant_new_string(&back, &t);
		record("tandu_variant_as_string", &back);
		api->tandu_variant_destroy(&back);
		api->tandu_variant_new_copy(&copy, &v);
		record("tandu_variant_new_copy", &copy);
		/* v and copy both hold "text" here, so the equality and hash comparisons are exercised on
		   two separate variants with equal contents. */
		api->tandu_variant_new_bool(&back, api->tandu_variant_operator_equal(&v, &copy));
		record("tandu_variant_operator_equal", &back);
		api->tandu_variant_new_bool(&back, api->tandu_variant_hash_compare(&v, &copy));
		record("tandu_variant_hash_compare", &back);
		/* With equal operands, this exercises the boundary of the ordering: a strict less-than
		   gives false for "text" against "text", where a less-or-equal would give true. */
		api->tandu_variant_new_bool(&back, api->tandu_variant_operator_less(&v, &copy));
		record("tandu_variant_operator_less", &back);
		api->tandu_string_destroy(&t);
		t = api->tandu_string_chars_to_utf8("to_upper");
		/* The method takes no arguments, so a null argument array is paired with a count of 0. The
		   call returns a new variant in r, which is recorded and destroyed before r is reused
		   below. */
		r = api->tandu_variant_call(&v, &t, (const tandu_variant **)0, 0, &error);
		record("tandu_variant_call", &r);
		/* The same name is looked up on the same variant as in the call, so t has to stay alive
		   until this line is done. */
		api->tandu_variant_new_bool(&back, api->tandu_variant_has_method(&v, &t));
		record("tandu_variant_has_method", &back);
		api->tandu_variant_destroy(&r);
		api->tandu_string_destroy(&t);
		/* This entry belongs to the extension table reached through api->next, hence the cast. The
		   operator index is the same one passed to the evaluate entry below, so the recorded name
		   identifies the operation evaluated there. */
		t = ((const tandu_core_1_1_api_struct *)api->next)->tandu_variant_get_operator_name(6);
		api->tandu_variant_new_string(&back, &t);
		record("tandu_variant_get_operator_name", &back);
		api->tandu_variant_destroy(&back);
		api->tandu_string_destroy(&t);
		/* r was destroyed after the method call, so it is made a valid nil again before its
		   address is passed as the place for the result. */
		api->tandu_variant_new_nil(&r);
		{
			tandu_bool valid = 0;
			((const tandu_core_1_1_api_struct *)api->next)->tandu_variant_evaluate(6, &v, &copy, &r, &valid);
		}
		record("tandu_variant_evaluate", &r);
		api->tandu_variant_destroy(&r);
		api->tandu_variant_destroy(&copy);
		api->tandu_variant_destroy(&v);
		api->tandu_string_destroy(&s);
	}
	/* A null object needs no live engine instance, so this case can run with nothing but the API
	   table. */
	api->tandu_variant_new_object(&v, (const tandu_object *)0);
	record("tandu_variant_new_object", &v);
	/* The returned pointer is compared with null and the outcome recorded as a bool: true means
	   that the null went in and came back as null. */
	api->tandu_variant_new_bool(&back, api->tandu_variant_as_object(&v) == 0);
	record("tandu_variant_as_object", &back);
	api->tandu_variant_destroy(&v);
}
