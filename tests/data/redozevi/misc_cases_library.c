/* The text, name, path and handle entries of the C tables that take raw C
 * text, wide text, byte buffers or out-parameters, through their slots;
 * each outcome goes, as a variant, to the recorder. */
#include "tandu_native.h"

#include <wchar.h>

/* misc_cases stores the tables and the callback in file-level statics, and the helpers read those,
   so it has to set them before any helper runs. Results reach the callback inside a temporary
   variant that is destroyed as soon as the call returns. The string and array helpers also use up
   the value given to them, so a fresh result can be passed straight in from the call that made it.
   The cases run in groups that build their inputs, try the entries on them and destroy them, and
   some cases use values left by earlier ones. */
typedef void (*record_func)(const char *p_name, const tandu_variant *p_value);

static const tandu_core_api_struct *api;
static const tandu_core_1_1_api_struct *api11;
static record_func record;

static void rec_int(const char *p_name, int64_t p_value) {
	tandu_variant v;
	api->tandu_variant_new_int(&v, p_value);
	record(p_name, &v);
	api->tandu_variant_destroy(&v);
}

static void rec_real(const char *p_name, double p_value) {
	tandu_variant v;
	api->tandu_variant_new_real(&v, p_value);
	record(p_name, &v);
	api->tandu_variant_destroy(&v);
}

/* Takes over p_value and destroys it after recording, so the caller must neither use nor destroy
   that string again. To record a string that is still needed, pass a copy. */
static void rec_string(const char *p_name, tandu_string p_value) {
	tandu_variant v;
	api->tandu_variant_new_string(&v, &p_value);
	record(p_name, &v);
	api->tandu_variant_destroy(&v);
	api->tandu_string_destroy(&p_value);
}

static void rec_array(const char *p_name, tandu_array p_value) {
	tandu_variant v;
	api->tandu_variant_new_array(&v, &p_value);
	record(p_name, &v);
	api->tandu_variant_destroy(&v);
	api->tandu_array_destroy(&p_value);
}

/* The local string is destroyed before returning, as the variant has its own hold on the text. The
   caller owns the variant and must destroy it. */
static tandu_variant text_variant(const char *p_text) {
	tandu_string s = api->tandu_string_chars_to_utf8(p_text);
	tandu_variant v;
	api->tandu_variant_new_string(&v, &s);
	api->tandu_string_destroy(&s);
	return v;
}

/* The string, variant and array blocks are reused between groups, so each is destroyed before it
   is built or assigned again. */
void misc_cases(const tandu_core_api_struct *p_api, record_func p_record) {
	static const uint8_t digest[16] = { 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff };
	static const wchar_t wide[] = L"42.5 rest";
	const wchar_t *end = 0;
	tandu_string s, t, u;
	tandu_char_string bytes;
	tandu_array keys, splitters;
	tandu_variant v, k;
	tandu_dictionary values;
	tandu_bool failed = 0;
	tandu_int key = -1;
	api = p_api;
	/* p_api->next must be the 1.1 table, as the property path case calls through it. */
	api11 = (const tandu_core_1_1_api_struct *)p_api->next;
	record = p_record;

	/* Only the first four bytes are encoded, 00 to 33, which makes eight hex digits. */
	rec_string("string/hex_encode_buffer", api->tandu_string_hex_encode_buffer(digest, 4));
	/* No length is passed here, so the array has to hold all 16 bytes of an MD5 digest. */
	rec_string("string/md5", api->tandu_string_md5(digest));
	rec_real("string/char_to_double", api->tandu_string_char_to_double("3.25x"));
	rec_int("string/char_to_int", api->tandu_string_char_to_int("-17 apples"));
	rec_int("string/wchar_to_int", api->tandu_string_wchar_to_int(L"99"));
	/* The length stops the parse after 1234, although more digits follow. */
	rec_int("string/char_to_int_with_len", api->tandu_string_char_to_int_with_len("123456", 4));
	/* The number is above 4294967295, so a result cut to 32 bits would show. */
	rec_int("string/char_to_int64_with_len", api->tandu_string_char_to_int64_with_len(L"9876543210", 10));
	rec_real("string/unicode_char_to_double", api->tandu_string_unicode_char_to_double(wide, &end));
	/* The difference counts wide characters, not bytes: a parse that stops right after 42.5 gives
	   4. A null end is recorded as -1. */
	rec_int("string/unicode_char_to_double_end", end ? (int64_t)(end - wide) : -1);
	rec_int("string/hash_chars", api->tandu_string_hash_chars("tandu"));
	/* Length 5 leaves out the exclamation mark, so this covers the same five characters as the
	   case before. */
	rec_int("string/hash_chars_with_len", api->tandu_string_hash_chars_with_len("tandu!", 5));
	rec_int("string/hash_utf8_chars", api->tandu_string_hash_utf8_chars(L"tandu"));
	rec_int("string/hash_utf8_chars_with_len", api->tandu_string_hash_utf8_chars_with_len(L"tandu!", 5));

	/* The two escaped bytes are one é, so the text has eight characters in nine bytes and é is at
	   index 3. */
	s = api->tandu_string_chars_to_utf8("caf\xc3\xa9 bar");
	bytes = api->tandu_string_ascii(&s);
	rec_int("string/ascii", api->tandu_char_string_length(&bytes));
	api->tandu_char_string_destroy(&bytes);
	bytes = api->tandu_string_ascii_extended(&s);
	/* Where char is signed, a 0xE9 byte would read as -23; the cast keeps it at 233. */
	rec_int("string/ascii_extended", (uint8_t)api->tandu_char_string_get_data(&bytes)[3]);
	api->tandu_char_string_destroy(&bytes);
	*api->tandu_string_operator_index(&s, 0) = L'C';
	rec_string("string/operator_index", api->tandu_string_operator_plus(&s, &s));
	/* Five characters cover the word and its space, leaving "bar". */
	api->tandu_string_erase(&s, 0, 5);
	/* rec_string destroys what it gets and s is destroyed further down, so a copy is handed over. */
	api->tandu_string_new_copy(&t, &s);
	rec_string("string/erase", t);
	api->tandu_string_new(&u);
	rec_int("string/parse_utf8", api->tandu_string_parse_utf8(&u, "\xc3\xa9t\xc3\xa9"));
	/* The length counts bytes: 3 takes in the two-byte é and the t, but not the last é. */
	rec_int("string/parse_utf8_with_len", api->tandu_string_parse_utf8_with_len(&u, "\xc3\xa9t\xc3\xa9", 3));
	api->tandu_string_new_copy(&t, &u);
	rec_string("string/parsed", t);
	api->tandu_string_destroy(&u);
	api->tandu_string_destroy(&s);

	/* Formats over a dictionary and over an array. */
	s = api->tandu_string_chars_to_utf8("{name} has {count} | <name>");
	api->tandu_dictionary_new(&values);
	k = text_variant("name");
	v = text_variant("tandu");
	api->tandu_dictionary_set(&values, &k, &v);
	api->tandu_variant_destroy(&k);
	api->tandu_variant_destroy(&v);
	k = text_variant("count");
	api->tandu_variant_new_int(&v, 3);
	api->tandu_dictionary_set(&values, &k, &v);
	api->tandu_variant_destroy(&k);
	api->tandu_variant_destroy(&v);
	api->tandu_variant_new_dictionary(&v, &values);
	/* The text carries both placeholder styles, so this call and the one with the "<_>" pattern
	   can be told apart by which parts they replace. */
	rec_string("string/format", api->tandu_string_format(&s, &v));
	rec_string("string/format_with_custom_placeholder", api->tandu_string_format_with_custom_placeholder(&s, &v, "<_>"));
	api->tandu_variant_destroy(&v);
	api->tandu_dictionary_destroy(&values);
	api->tandu_string_destroy(&s);

	s = api->tandu_string_chars_to_utf8("abc");
	api->tandu_array_new(&keys);
	/* "x" is not in "abc", so a match has to come from the second key, "b", at position 1. */
	k = text_variant("x");
	api->tandu_array_append(&keys, &k);
	api->tandu_variant_destroy(&k);
	k = text_variant("b");
	api->tandu_array_append(&keys, &k);
	api->tandu_variant_destroy(&k);
	rec_int("string/findmk", api->tandu_string_findmk(&s, &keys));
	/* Starting at 2 skips the "b", so neither key lies ahead. */
	rec_int("string/findmk_from", api->tandu_string_findmk_from(&s, &keys, 2));
	rec_int("string/findmk_from_in_place", api->tandu_string_findmk_from_in_place(&s, &keys, 0, &key));
	/* key began as -1 and is filled by the call before, so this must come after it. */
	rec_int("string/findmk_key", key);
	rec_array("string/bigrams", api->tandu_string_bigrams(&s));
	api->tandu_string_destroy(&s);

	s = api->tandu_string_chars_to_utf8("%s is %d");
	/* The search keys serve as the arguments here, so %d is given the text "b" and not a number. */
	rec_string("string/sprintf", api->tandu_string_sprintf(&s, &keys, &failed));
	rec_int("string/sprintf_failed", failed);
	api->tandu_array_destroy(&keys);
	api->tandu_string_destroy(&s);

	/* The empty piece between the two semicolons is where the allows_empty forms can differ from
	   the plain ones. */
	s = api->tandu_string_chars_to_utf8("1,2;;3");
	api->tandu_array_new(&splitters);
	k = text_variant(",");
	api->tandu_array_append(&splitters, &k);
	api->tandu_variant_destroy(&k);
	k = text_variant(";");
	api->tandu_array_append(&splitters, &k);
	api->tandu_variant_destroy(&k);
	rec_array("string/split_floats_mk", api->tandu_string_split_floats_mk(&s, &splitters));
	rec_array("string/split_floats_mk_allows_empty", api->tandu_string_split_floats_mk_allows_empty(&s, &splitters));
	rec_array("string/split_ints_mk", api->tandu_string_split_ints_mk(&s, &splitters));
	rec_array("string/split_ints_mk_allows_empty", api->tandu_string_split_ints_mk_allows_empty(&s, &splitters));
	api->tandu_array_destroy(&splitters);
	api->tandu_string_destroy(&s);

	/* Names, paths and handles. */
	{
		tandu_string_name a, b;
		tandu_node_path p, q;
		tandu_rid r1, r2;
		s = api->tandu_string_chars_to_utf8("jump");
		api->tandu_string_name_new(&a, &s);
		/* The same name is built from plain characters, to compare with the one built from a
		   string. */
		api->tandu_string_name_new_data(&b, "jump");
		rec_int("name/operator_equal", api->tandu_string_name_operator_equal(&a, &b));
		rec_int("name/operator_less", api->tandu_string_name_operator_less(&a, &b));
		rec_int("name/same_pointer", api->tandu_string_name_get_data_unique_pointer(&a) == api->tandu_string_name_get_data_unique_pointer(&b));
		rec_int("name/same_hash", api->tandu_string_name_get_hash(&a) == api->tandu_string_name_get_hash(&b));
		rec_string("name/get_name", api->tandu_string_name_get_name(&a));
		api->tandu_string_name_destroy(&a);
		api->tandu_string_name_destroy(&b);
		api->tandu_string_destroy(&s);

		/* The path has a leading slash, three names and two subnames; counting from 0, index 1 is
		   "a" among the names and "d" among the subnames. */
		s = api->tandu_string_chars_to_utf8("/root/a/b:c:d");
		api->tandu_node_path_new(&p, &s);
		api->tandu_string_destroy(&s);
		rec_string("path/as_string", api->tandu_node_path_as_string(&p));
		rec_int("path/is_absolute", api->tandu_node_path_is_absolute(&p));
		rec_int("path/get_name_count", api->tandu_node_path_get_name_count(&p));
		rec_string("path/get_name", api->tandu_node_path_get_name(&p, 1));
		rec_int("path/get_subname_count", api->tandu_node_path_get_subname_count(&p));
		rec_string("path/get_subname", api->tandu_node_path_get_subname(&p, 1));
		rec_string("path/get_concatenated_subnames", api->tandu_node_path_get_concatenated_subnames(&p));
		rec_int("path/is_empty", api->tandu_node_path_is_empty(&p));
		api->tandu_node_path_new_copy(&q, &p);
		rec_int("path/operator_equal", api->tandu_node_path_operator_equal(&q, &p));
		api->tandu_node_path_destroy(&q);
		/* The assignment overwrites the whole block, so the earlier copy in q had to be destroyed
		   first. */
		q = api11->tandu_node_path_get_as_property_path(&p);
		rec_string("path/get_as_property_path", api->tandu_node_path_as_string(&q));
		api->tandu_node_path_destroy(&q);
		api->tandu_node_path_destroy(&p);

		api->tandu_rid_new(&r1);
		/* A handle made from a null object is compared with an empty one. */
		api->tandu_rid_new_with_resource(&r2, 0);
		rec_int("rid/get_id", api->tandu_rid_get_id(&r1));
		rec_int("rid/operator_equal", api->tandu_rid_operator_equal(&r1, &r2));
		rec_int("rid/operator_less", api->tandu_rid_operator_less(&r1, &r2));
	}
}
