/* The string entries of the C tables, called through their slots on fixed
 * samples; each result goes, as a variant, to the engine's recorder.
 * Generated from the entry list: one case per entry. */
#include "tandu_native.h"

/* Runs one long list of string calls through the function table it is given and hands each result
   to a callback under the entry's own name. string_cases first stores the two tables and the
   callback in file-scope variables, because the rec_ helpers take nothing but a name and a value.
   A helper wraps its value in a variant, passes it on and destroys what it was given ownership of.
   The samples are made once at the start, shared by the calls and destroyed at the end, so no case
   may consume or change one. */
typedef void (*record_func)(const char *p_name, const tandu_variant *p_value);

/* Set at the top of string_cases; the helpers below call through it without a test, so none of
   them may run earlier. */
static const tandu_core_api_struct *api;
static const tandu_core_1_1_api_struct *api11;
static record_func record;

/* The variant lives on this function's stack and is destroyed as soon as record returns. A
   recorder that wants the value later has to make its own copy during the call. */
static void rec_real(const char *p_name, double p_value) {
	tandu_variant v;
	api->tandu_variant_new_real(&v, p_value);
	record(p_name, &v);
	api->tandu_variant_destroy(&v);
}

/* Serves the integer and the character results alike: C converts the argument to int64_t at the
   call, so a wide character is recorded as its number. */
static void rec_int(const char *p_name, int64_t p_value) {
	tandu_variant v;
	api->tandu_variant_new_int(&v, p_value);
	record(p_name, &v);
	api->tandu_variant_destroy(&v);
}

static void rec_bool(const char *p_name, tandu_bool p_value) {
	tandu_variant v;
	api->tandu_variant_new_bool(&v, p_value);
	record(p_name, &v);
	api->tandu_variant_destroy(&v);
}

/* Takes over p_value: the struct is copied into the parameter, but it stands for the same engine
   string as the caller's. Pass a freshly returned string here and not one of the samples, which
   the final loop of string_cases would then destroy a second time. */
static void rec_string(const char *p_name, tandu_string p_value) {
	tandu_variant v;
	api->tandu_variant_new_string(&v, &p_value);
	record(p_name, &v);
	api->tandu_variant_destroy(&v);
	/* The variant was built from the address of p_value, and destroying the variant does not end
	   the string itself. Both need their own destroy call, or a string would leak per case. */
	api->tandu_string_destroy(&p_value);
}

/* Owns p_value just as rec_string does. The elements go with the array, so a split result needs no
   cleanup at the place of the call. */
static void rec_array(const char *p_name, tandu_array p_value) {
	tandu_variant v;
	api->tandu_variant_new_array(&v, &p_value);
	record(p_name, &v);
	api->tandu_variant_destroy(&v);
	api->tandu_array_destroy(&p_value);
}

/* For results that are raw bytes, here the two digest buffers. The array passed in is destroyed
   after recording. */
static void rec_pool_byte_array(const char *p_name, tandu_pool_byte_array p_value) {
	tandu_variant v;
	api->tandu_variant_new_pool_byte_array(&v, &p_value);
	record(p_name, &v);
	api->tandu_variant_destroy(&v);
	api->tandu_pool_byte_array_destroy(&p_value);
}

/* p_api must be a core table whose next link leads to the 1.1 table, since the last four cases
   call through it. Both tables and the callback stay stored after the return. */
void string_cases(const tandu_core_api_struct *p_api, record_func p_record) {
	int i;
	tandu_string s[8];
	tandu_array keys;
	tandu_variant key;
	api = p_api;
	/* The next link has a general type, so the cast is what gives access to the 1.1 entries. */
	api11 = (const tandu_core_1_1_api_struct *)p_api->next;
	record = p_record;
	/* Counting from 0, this text has 18 characters with an "o" at 4 and at 14. The search, replace
	   and trim cases below depend on those places, so changing the sample changes many recorded
	   results. */
	s[0] = api->tandu_string_chars_to_utf8("Hello, tandu world");
	s[1] = api->tandu_string_chars_to_utf8("o");
	s[2] = api->tandu_string_chars_to_utf8("l");
	s[3] = api->tandu_string_chars_to_utf8("res://a/b/../c.png");
	/* Two spaces stand at both ends and one in the middle, so stripping the edges can be told from
	   removing spaces altogether. */
	s[4] = api->tandu_string_chars_to_utf8("  padded text  ");
	/* Reads as 31 in base 16. The same text also goes to the plain integer entries, which shows
	   how they treat the prefix. */
	s[5] = api->tandu_string_chars_to_utf8("0x1F");
	/* Cut at the commas this gives "12", "3.5", an empty piece and "7". The empty piece is what
	   can set the split entries apart from their allow-empty partners, and 3.5 does the same for
	   floats against ints. */
	s[6] = api->tandu_string_chars_to_utf8("12,3.5,,7");
	s[7] = api->tandu_string_chars_to_utf8(",");
	api->tandu_array_new(&keys);
	api->tandu_variant_new_string(&key, &s[1]);
	api->tandu_array_append(&keys, &key);
	/* The variable key is used twice, so the first variant has to be destroyed before the second
	   is built in the same place. */
	api->tandu_variant_destroy(&key);
	api->tandu_variant_new_string(&key, &s[7]);
	api->tandu_array_append(&keys, &key);
	api->tandu_variant_destroy(&key);
	rec_int("tandu_string_operator_index_const", api->tandu_string_operator_index_const(&s[0], 3));
	rec_bool("tandu_string_operator_less", api->tandu_string_operator_less(&s[0], &s[1]));
	rec_int("tandu_string_casecmp_to", api->tandu_string_casecmp_to(&s[0], &s[1]));
	rec_int("tandu_string_nocasecmp_to", api->tandu_string_nocasecmp_to(&s[0], &s[1]));
	rec_int("tandu_string_naturalnocasecmp_to", api->tandu_string_naturalnocasecmp_to(&s[0], &s[1]));
	/* The sample starts with "H" and ends with "d", so with "o" this and the ends_with case cover
	   the answer for no match. */
	rec_bool("tandu_string_begins_with", api->tandu_string_begins_with(&s[0], &s[1]));
	rec_string("tandu_string_chr", api->tandu_string_chr(L'a'));
	rec_bool("tandu_string_ends_with", api->tandu_string_ends_with(&s[0], &s[1]));
	rec_int("tandu_string_hex_to_int", api->tandu_string_hex_to_int(&s[5]));
	rec_int("tandu_string_hex_to_int_without_prefix", api->tandu_string_hex_to_int_without_prefix(&s[5]));
	rec_bool("tandu_string_is_numeric", api->tandu_string_is_numeric(&s[0]));
	rec_bool("tandu_string_is_subsequence_of", api->tandu_string_is_subsequence_of(&s[0], &s[1]));
	rec_bool("tandu_string_is_subsequence_ofi", api->tandu_string_is_subsequence_ofi(&s[0], &s[1]));
	rec_bool("tandu_string_match", api->tandu_string_match(&s[0], &s[1]));
	rec_bool("tandu_string_matchn", api->tandu_string_matchn(&s[0], &s[1]));
	/* 2.5 has an exact binary form, so the number-to-text cases are not blurred by rounding in the
	   input. */
	rec_string("tandu_string_num", api->tandu_string_num(2.5));
	rec_string("tandu_string_num_int64", api->tandu_string_num_int64(255, 3));
	rec_string("tandu_string_num_int64_capitalized", api->tandu_string_num_int64_capitalized(255, 3, 1));
	rec_string("tandu_string_num_real", api->tandu_string_num_real(2.5));
	rec_string("tandu_string_num_scientific", api->tandu_string_num_scientific(2.5));
	rec_string("tandu_string_num_with_decimals", api->tandu_string_num_with_decimals(2.5, 3));
	rec_real("tandu_string_similarity", api->tandu_string_similarity(&s[0], &s[1]));
	rec_real("tandu_string_to_double", api->tandu_string_to_double(&s[6]));
	rec_real("tandu_string_to_float", api->tandu_string_to_float(&s[6]));
	rec_int("tandu_string_to_int", api->tandu_string_to_int(&s[5]));
	rec_int("tandu_string_hex_to_int64", api->tandu_string_hex_to_int64(&s[5]));
	rec_int("tandu_string_hex_to_int64_with_prefix", api->tandu_string_hex_to_int64_with_prefix(&s[5]));
	rec_int("tandu_string_to_int64", api->tandu_string_to_int64(&s[5]));
	rec_int("tandu_string_char_lowercase", api->tandu_string_char_lowercase(L'a'));
	rec_int("tandu_string_char_uppercase", api->tandu_string_char_uppercase(L'a'));
	rec_int("tandu_string_ord_at", api->tandu_string_ord_at(&s[0], 3));
	rec_int("tandu_string_hash", api->tandu_string_hash(&s[0]));
	rec_int("tandu_string_hash64", api->tandu_string_hash64(&s[0]));
	/* The digests are taken in two forms, as bytes and as text, which is why neighbouring cases
	   use different helpers. */
	rec_pool_byte_array("tandu_string_md5_buffer", api->tandu_string_md5_buffer(&s[0]));
	rec_string("tandu_string_md5_text", api->tandu_string_md5_text(&s[0]));
	rec_pool_byte_array("tandu_string_sha256_buffer", api->tandu_string_sha256_buffer(&s[0]));
	rec_string("tandu_string_sha256_text", api->tandu_string_sha256_text(&s[0]));
	rec_bool("tandu_string_empty", api->tandu_string_empty(&s[0]));
	rec_string("tandu_string_humanize_size", api->tandu_string_humanize_size(123456789));
	rec_bool("tandu_string_is_valid_float", api->tandu_string_is_valid_float(&s[0]));
	rec_bool("tandu_string_is_valid_hex_number", api->tandu_string_is_valid_hex_number(&s[5], 1));
	rec_bool("tandu_string_is_valid_html_color", api->tandu_string_is_valid_html_color(&s[0]));
	rec_bool("tandu_string_is_valid_identifier", api->tandu_string_is_valid_identifier(&s[0]));
	rec_bool("tandu_string_is_valid_integer", api->tandu_string_is_valid_integer(&s[0]));
	rec_bool("tandu_string_is_valid_ip_address", api->tandu_string_is_valid_ip_address(&s[0]));
	/* The needle goes by value here, while entries such as begins_with take a pointer. It remains
	   owned by this function and is used again below. */
	rec_int("tandu_string_find", api->tandu_string_find(&s[0], s[1]));
	/* Starting at 3 is still before the first "o" at 4, so the forward search has a match ahead of
	   it. */
	rec_int("tandu_string_find_from", api->tandu_string_find_from(&s[0], s[1], 3));
	rec_int("tandu_string_findn", api->tandu_string_findn(&s[0], s[1]));
	rec_int("tandu_string_findn_from", api->tandu_string_findn_from(&s[0], s[1], 3));
	rec_int("tandu_string_find_last", api->tandu_string_find_last(&s[0], s[1]));
	rec_string("tandu_string_insert", api->tandu_string_insert(&s[0], 3, s[1]));
	rec_string("tandu_string_lpad", api->tandu_string_lpad(&s[0], 3));
	rec_string("tandu_string_lpad_with_custom_character", api->tandu_string_lpad_with_custom_character(&s[0], 3, &s[1]));
	rec_string("tandu_string_pad_decimals", api->tandu_string_pad_decimals(&s[0], 3));
	rec_string("tandu_string_pad_zeros", api->tandu_string_pad_zeros(&s[0], 3));
	/* With two "o" in the sample the pair can be told apart: changing the first gives "Helll,
	   tandu world", changing both gives "Helll, tandu wlrld". */
	rec_string("tandu_string_replace_first", api->tandu_string_replace_first(&s[0], s[1], s[2]));
	rec_string("tandu_string_replace", api->tandu_string_replace(&s[0], s[1], s[2]));
	rec_string("tandu_string_replacen", api->tandu_string_replacen(&s[0], s[1], s[2]));
	rec_int("tandu_string_rfind", api->tandu_string_rfind(&s[0], s[1]));
	rec_int("tandu_string_rfindn", api->tandu_string_rfindn(&s[0], s[1]));
	/* Looking backwards from 3 there is no "o", as the first one stands at 4, so this covers a
	   search without a match although the text contains the needle. */
	rec_int("tandu_string_rfind_from", api->tandu_string_rfind_from(&s[0], s[1], 3));
	rec_int("tandu_string_rfindn_from", api->tandu_string_rfindn_from(&s[0], s[1], 3));
	rec_string("tandu_string_rpad", api->tandu_string_rpad(&s[0], 3));
	rec_string("tandu_string_rpad_with_custom_character", api->tandu_string_rpad_with_custom_character(&s[0], 3, &s[1]));
	/* Five characters from index 3 are "lo, t". */
	rec_string("tandu_string_substr", api->tandu_string_substr(&s[0], 3, 5));
	rec_string("tandu_string_camelcase_to_underscore", api->tandu_string_camelcase_to_underscore(&s[0]));
	rec_string("tandu_string_camelcase_to_underscore_lowercased", api->tandu_string_camelcase_to_underscore_lowercased(&s[0]));
	rec_string("tandu_string_capitalize", api->tandu_string_capitalize(&s[0]));
	rec_int("tandu_string_get_slice_count", api->tandu_string_get_slice_count(&s[6], s[7]));
	/* Index 3 is the last of the four pieces, counting from 0. */
	rec_string("tandu_string_get_slice", api->tandu_string_get_slice(&s[6], s[7], 3));
	/* The separator "a" does not occur in this sample, so the case asks for a slice from a text
	   that has no cut. */
	rec_string("tandu_string_get_slicec", api->tandu_string_get_slicec(&s[6], L'a', 3));
	rec_array("tandu_string_split", api->tandu_string_split(&s[6], &s[7]));
	rec_array("tandu_string_split_allow_empty", api->tandu_string_split_allow_empty(&s[6], &s[7]));
	rec_array("tandu_string_split_floats", api->tandu_string_split_floats(&s[6], &s[7]));
	rec_array("tandu_string_split_floats_allows_empty", api->tandu_string_split_floats_allows_empty(&s[6], &s[7]));
	rec_array("tandu_string_split_ints", api->tandu_string_split_ints(&s[6], &s[7]));
	rec_array("tandu_string_split_ints_allows_empty", api->tandu_string_split_ints_allows_empty(&s[6], &s[7]));
	rec_array("tandu_string_split_spaces", api->tandu_string_split_spaces(&s[0]));
	rec_string("tandu_string_to_lower", api->tandu_string_to_lower(&s[0]));
	rec_string("tandu_string_to_upper", api->tandu_string_to_upper(&s[0]));
	rec_string("tandu_string_get_basename", api->tandu_string_get_basename(&s[3]));
	rec_string("tandu_string_get_extension", api->tandu_string_get_extension(&s[3]));
	rec_string("tandu_string_left", api->tandu_string_left(&s[0], 3));
	rec_string("tandu_string_plus_file", api->tandu_string_plus_file(&s[0], &s[2]));
	rec_string("tandu_string_right", api->tandu_string_right(&s[0], 3));
	/* The two flags differ on a sample padded at both ends, so exchanging them would show in the
	   recorded text. */
	rec_string("tandu_string_strip_edges", api->tandu_string_strip_edges(&s[4], 1, 0));
	rec_string("tandu_string_strip_escapes", api->tandu_string_strip_escapes(&s[0]));
	rec_string("tandu_string_get_base_dir", api->tandu_string_get_base_dir(&s[3]));
	rec_string("tandu_string_get_file", api->tandu_string_get_file(&s[3]));
	rec_bool("tandu_string_is_abs_path", api->tandu_string_is_abs_path(&s[3]));
	rec_bool("tandu_string_is_rel_path", api->tandu_string_is_rel_path(&s[3]));
	rec_bool("tandu_string_is_resource_file", api->tandu_string_is_resource_file(&s[3]));
	rec_string("tandu_string_path_to", api->tandu_string_path_to(&s[0], &s[3]));
	rec_string("tandu_string_path_to_file", api->tandu_string_path_to_file(&s[0], &s[3]));
	rec_string("tandu_string_simplify_path", api->tandu_string_simplify_path(&s[3]));
	rec_string("tandu_string_c_escape", api->tandu_string_c_escape(&s[0]));
	rec_string("tandu_string_c_escape_multiline", api->tandu_string_c_escape_multiline(&s[0]));
	rec_string("tandu_string_c_unescape", api->tandu_string_c_unescape(&s[0]));
	rec_string("tandu_string_http_escape", api->tandu_string_http_escape(&s[0]));
	rec_string("tandu_string_http_unescape", api->tandu_string_http_unescape(&s[0]));
	rec_string("tandu_string_json_escape", api->tandu_string_json_escape(&s[0]));
	rec_string("tandu_string_word_wrap", api->tandu_string_word_wrap(&s[0], 3));
	rec_string("tandu_string_xml_escape", api->tandu_string_xml_escape(&s[0]));
	rec_string("tandu_string_xml_escape_with_quotes", api->tandu_string_xml_escape_with_quotes(&s[0]));
	rec_string("tandu_string_xml_unescape", api->tandu_string_xml_unescape(&s[0]));
	rec_string("tandu_string_percent_decode", api->tandu_string_percent_decode(&s[0]));
	rec_string("tandu_string_percent_encode", api->tandu_string_percent_encode(&s[0]));
	/* From here to the end of the cases the calls go through the 1.1 table. */
	rec_string("tandu_string_dedent", api11->tandu_string_dedent(&s[4]));
	/* With "o" at neither end of the sample, this and the suffix case have nothing to trim. */
	rec_string("tandu_string_trim_prefix", api11->tandu_string_trim_prefix(&s[0], &s[1]));
	rec_string("tandu_string_trim_suffix", api11->tandu_string_trim_suffix(&s[0], &s[1]));
	/* The sample serves as the text and as the second argument too, so both pointers name the same
	   string. */
	rec_string("tandu_string_rstrip", api11->tandu_string_rstrip(&s[4], &s[4]));
	/* The samples may go only now, after the last case that reads them. The bound has to follow
	   the size of s. */
	for (i = 0; i < 8; i++) {
		api->tandu_string_destroy(&s[i]);
	}
	api->tandu_array_destroy(&keys);
}
