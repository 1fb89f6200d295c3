/* The array and dictionary entries of the C tables, through their slots:
 * one sequence of steps each, recording the container (or the step's
 * result) as a variant after every step. */
#include "tandu_native.h"

/* The pointer handed over is good only during the call, since the helpers below destroy the
   variant right after it. A recorder that keeps a value must take its own copy. */
typedef void (*record_func)(const char *p_name, const tandu_variant *p_value);

static const tandu_core_api_struct *api;
static const tandu_core_1_1_api_struct *api11;
static record_func record;

/* Wraps the array in a temporary variant, because the recorder accepts nothing else. Only the
   wrapper is destroyed here; p_array stays the caller's to destroy. */
static void rec_array(const char *p_name, const tandu_array *p_array) {
	tandu_variant v;
	api->tandu_variant_new_array(&v, p_array);
	record(p_name, &v);
	api->tandu_variant_destroy(&v);
}

static void rec_dictionary(const char *p_name, const tandu_dictionary *p_dictionary) {
	tandu_variant v;
	api->tandu_variant_new_dictionary(&v, p_dictionary);
	record(p_name, &v);
	api->tandu_variant_destroy(&v);
}

/* Also used for yes/no answers and comparisons, which are therefore recorded as the integers 0 and
   1. */
static void rec_int(const char *p_name, int64_t p_value) {
	tandu_variant v;
	api->tandu_variant_new_int(&v, p_value);
	record(p_name, &v);
	api->tandu_variant_destroy(&v);
}

/* Records a variant result and destroys it. */
static void rec_take(const char *p_name, tandu_variant p_value) {
	record(p_name, &p_value);
	api->tandu_variant_destroy(&p_value);
}

/* The variant is returned by value and belongs to the caller, who must destroy it. container_cases
   does so for its four numbers at the very end. */
static tandu_variant number(int64_t p_value) {
	tandu_variant v;
	api->tandu_variant_new_int(&v, p_value);
	return v;
}

void container_cases(const tandu_core_api_struct *p_api, record_func p_record) {
	tandu_array a, b, d;
	tandu_dictionary m, n;
	tandu_variant one, two, three, five;
	tandu_string text;
	/* These three statics must be set before number() or a rec_ helper runs, as those reach the
	   engine and the recorder through them. */
	api = p_api;
	/* The newer entries (max, min, duplicate, get_with_default, erase_with_return) live in the
	   table chained behind the core one, so the caller must pass a core table whose next is that
	   1.1 table. */
	api11 = (const tandu_core_1_1_api_struct *)p_api->next;
	record = p_record;
	one = number(1);
	two = number(2);
	three = number(3);
	five = number(5);

	api->tandu_array_new(&a);
	/* Each step adds at a different place: [3], then [3, 1], then [5, 3, 1], and the insert at
	   index 1 gives [5, 2, 3, 1]. */
	api->tandu_array_append(&a, &three);
	api->tandu_array_push_back(&a, &one);
	api->tandu_array_push_front(&a, &five);
	api->tandu_array_insert(&a, 1, &two);
	rec_array("array/build", &a);
	/* Replaces the 5 in front, leaving [3, 2, 3, 1]. The 3 now appears twice, at 0 and 2, which
	   lets count answer 2 and gives the searches from either end different places to stop. */
	api->tandu_array_set(&a, 0, &three);
	rec_array("array/set", &a);
	rec_take("array/get", api->tandu_array_get(&a, 1));
	/* This entry yields a pointer to the element rather than a new variant, so it goes straight to
	   the recorder and must not be destroyed, unlike the result of get above. */
	record("array/operator_index", api->tandu_array_operator_index(&a, 2));
	rec_int("array/count", api->tandu_array_count(&a, &three));
	rec_int("array/empty", api->tandu_array_empty(&a));
	rec_take("array/front", api->tandu_array_front(&a));
	rec_take("array/back", api->tandu_array_back(&a));
	rec_int("array/find", api->tandu_array_find(&a, &one, 0));
	rec_int("array/find_last", api->tandu_array_find_last(&a, &three));
	rec_int("array/rfind", api->tandu_array_rfind(&a, &three, -1));
	rec_int("array/has", api->tandu_array_has(&a, &two));
	rec_int("array/size", api->tandu_array_size(&a));
	api->tandu_array_new_copy(&b, &a);
	api->tandu_array_invert(&b);
	/* Records a although b was inverted: the value shows whether a change made through the copy
	   reaches the original. */
	rec_array("array/invert", &a);
	api->tandu_array_sort(&b);
	rec_array("array/sort", &b);
	/* A binary search needs ordered input, so this has to follow the sort. At this point b holds
	   1, 2, 3, 3. */
	rec_int("array/bsearch", api->tandu_array_bsearch(&b, &three, 1));
	/* From 1, 2, 3, 3 the two pops take a 3 and the 1, leaving 2, 3. Erase then goes by value and
	   drops the 2, while remove goes by index and drops the last 3, so b ends up empty. */
	rec_take("array/pop_back", api->tandu_array_pop_back(&b));
	rec_take("array/pop_front", api->tandu_array_pop_front(&b));
	api->tandu_array_erase(&b, &two);
	api->tandu_array_remove(&b, 0);
	rec_array("array/erase_remove", &b);
	/* Grows the emptied array to three slots that no step has filled. */
	api->tandu_array_resize(&b, 3);
	rec_array("array/resize", &b);
	/* Reads a, not b, so the result also depends on whether the steps on b above were seen through
	   a. */
	rec_take("array/max", api11->tandu_array_max(&a));
	rec_take("array/min", api11->tandu_array_min(&a));
	d = api11->tandu_array_duplicate(&a, 1);
	api->tandu_array_clear(&d);
	/* The duplicate was cleared, yet a is recorded, to show whether a kept its elements. */
	rec_array("array/duplicate_clear", &a);
	/* Records only that two hashes of the same array agree, so the expected result does not hang
	   on the hash value itself. */
	rec_int("array/hash_same", api->tandu_array_hash(&a) == api->tandu_array_hash(&a));
	api->tandu_array_destroy(&d);
	api->tandu_array_destroy(&b);

	api->tandu_dictionary_new(&m);
	/* Together with the slot written below, the dictionary becomes {1: 2, 3: 5, 5: 6}. */
	api->tandu_dictionary_set(&m, &one, &two);
	api->tandu_dictionary_set(&m, &three, &five);
	{
		/* The slot holds nil, which a constructor may overwrite. */
		api->tandu_variant_new_int(api->tandu_dictionary_operator_index(&m, &five), 6);
	}
	rec_dictionary("dictionary/build", &m);
	rec_int("dictionary/size", api->tandu_dictionary_size(&m));
	rec_int("dictionary/empty", api->tandu_dictionary_empty(&m));
	rec_int("dictionary/has", api->tandu_dictionary_has(&m, &three));
	/* The elements of a serve as the keys to look for, so this answer depends on what the array
	   steps left in a. */
	rec_int("dictionary/has_all", api->tandu_dictionary_has_all(&m, &a));
	rec_take("dictionary/get", api->tandu_dictionary_get(&m, &one));
	/* Key 2 is absent, since 2 occurs only as a value, so the default 5 comes back. */
	rec_take("dictionary/get_with_default", api11->tandu_dictionary_get_with_default(&m, &two, &five));
	record("dictionary/operator_index_const", api->tandu_dictionary_operator_index_const(&m, &three));
	{
		/* Both arrays are returned by value and owned here, hence the two destroys after
		   recording. */
		tandu_array keys = api->tandu_dictionary_keys(&m);
		tandu_array values = api->tandu_dictionary_values(&m);
		rec_array("dictionary/keys", &keys);
		rec_array("dictionary/values", &values);
		api->tandu_array_destroy(&keys);
		api->tandu_array_destroy(&values);
	}
	/* A null key stands for no previous key, which asks for the start of the iteration. The result
	   is a borrowed pointer and is not destroyed. */
	record("dictionary/next", api->tandu_dictionary_next(&m, (const tandu_variant *)0));
	api->tandu_dictionary_new_copy(&n, &m);
	rec_int("dictionary/operator_equal", api->tandu_dictionary_operator_equal(&n, &m));
	rec_int("dictionary/hash_same", api->tandu_dictionary_hash(&n) == api->tandu_dictionary_hash(&m));
	text = api->tandu_dictionary_to_json(&m);
	{
		tandu_variant json;
		api->tandu_variant_new_string(&json, &text);
		/* rec_take destroys the variant only; the string it was built from is still owned here and
		   is destroyed separately. */
		rec_take("dictionary/to_json", json);
	}
	api->tandu_string_destroy(&text);
	/* Removing 1 and then 3 leaves {5: 6}. */
	api->tandu_dictionary_erase(&m, &one);
	rec_int("dictionary/erase_with_return", api11->tandu_dictionary_erase_with_return(&m, &three));
	rec_dictionary("dictionary/erased", &m);
	api->tandu_dictionary_clear(&n);
	/* As with the arrays, the copy n is cleared but m is recorded, showing whether the two share
	   their contents. */
	rec_dictionary("dictionary/clear", &m);
	api->tandu_dictionary_destroy(&n);
	api->tandu_dictionary_destroy(&m);

	api->tandu_array_destroy(&a);
	api->tandu_variant_destroy(&one);
	api->tandu_variant_destroy(&two);
	api->tandu_variant_destroy(&three);
	api->tandu_variant_destroy(&five);
}
