/* Blocks and accesses used against the C rules, as a careless library would
 * use them: a block destroyed twice, an access ended twice, used after its
 * end or ended through another kind's function, an object pointer kept past
 * the object's deletion, a byte count no text can hold, a constructor given
 * no source. Each case records
 * what the engine's answers left behind. */
#include "tandu_native.h"

#include <stddef.h>
#include <string.h>

typedef void (*record_func)(const char *, const tandu_variant *);

static const tandu_core_api_struct *api;
static record_func record;

static void record_int(const char *p_name, int64_t p_value) {
	tandu_variant v;
	api->tandu_variant_new_int(&v, p_value);
	record(p_name, &v);
	api->tandu_variant_destroy(&v);
}

static void record_string(const char *p_name, const tandu_string *p_value) {
	tandu_variant v;
	api->tandu_variant_new_string(&v, p_value);
	record(p_name, &v);
	api->tandu_variant_destroy(&v);
}

/* Texts destroyed twice while a copy of their buffer lives elsewhere. */
static void misuse_texts(void) {
	tandu_string s = api->tandu_string_chars_to_utf8("kept");
	tandu_string copy;
	tandu_char_string bytes;
	tandu_variant v;

	api->tandu_string_new_copy(&copy, &s);
	api->tandu_string_destroy(&s);
	record_int("string/destroyed_length", api->tandu_string_length(&s));
	api->tandu_string_destroy(&s);
	record_string("string/copy", &copy);

	bytes = api->tandu_string_utf8(&copy);
	api->tandu_char_string_destroy(&bytes);
	record_int("char_string/destroyed_length", api->tandu_char_string_length(&bytes));
	api->tandu_char_string_destroy(&bytes);

	api->tandu_variant_new_string(&v, &copy);
	api->tandu_variant_destroy(&v);
	api->tandu_variant_destroy(&v);
	record_int("variant/destroyed_type", api->tandu_variant_get_type(&v));
	record_string("variant/copy", &copy);
	api->tandu_string_destroy(&copy);
}

/* A byte array's accesses: ended twice, used after the end, ended as the
 * other access kind; the array's size is free again once the last live
 * access ends. */
static void misuse_byte_accesses(void) {
	tandu_pool_byte_array a;
	tandu_pool_byte_array_read_access *r;
	tandu_pool_byte_array_write_access *w;

	api->tandu_pool_byte_array_new(&a);
	api->tandu_pool_byte_array_resize(&a, 4);
	r = api->tandu_pool_byte_array_read(&a);
	api->tandu_pool_byte_array_read_access_destroy(r);
	api->tandu_pool_byte_array_read_access_destroy(r);
	record_int("byte/ptr_after_end", api->tandu_pool_byte_array_read_access_ptr(r) == NULL);
	record_int("byte/copy_after_end", api->tandu_pool_byte_array_read_access_copy(r) == NULL);

	w = api->tandu_pool_byte_array_write(&a);
	api->tandu_pool_byte_array_read_access_destroy((tandu_pool_byte_array_read_access *)w);
	api->tandu_pool_byte_array_resize(&a, 8);
	record_int("byte/size_while_written", api->tandu_pool_byte_array_size(&a));
	api->tandu_pool_byte_array_write_access_ptr(w)[0] = 9;
	api->tandu_pool_byte_array_write_access_destroy(w);
	api->tandu_pool_byte_array_resize(&a, 8);
	record_int("byte/size_after_end", api->tandu_pool_byte_array_size(&a));
	record_int("byte/written", api->tandu_pool_byte_array_get(&a, 0));
	api->tandu_pool_byte_array_destroy(&a);
}

/* A string array's write access ended twice, and assigned from an ended one. */
static void misuse_string_accesses(void) {
	tandu_pool_string_array a;
	tandu_pool_string_array_write_access *w;
	tandu_pool_string_array_write_access *ended;
	tandu_string text = api->tandu_string_chars_to_utf8("element");

	api->tandu_pool_string_array_new(&a);
	api->tandu_pool_string_array_append(&a, &text);
	api->tandu_string_destroy(&text);
	/* The live access is made first: made after the end, it could take the
	 * ended one's block, and the stale pointer would name a live access. */
	w = api->tandu_pool_string_array_write(&a);
	ended = api->tandu_pool_string_array_write(&a);
	api->tandu_pool_string_array_write_access_destroy(ended);
	api->tandu_pool_string_array_write_access_destroy(ended);
	api->tandu_pool_string_array_write_access_operator_assign(w, ended);
	record_string("string_array/through_access", &api->tandu_pool_string_array_write_access_ptr(w)[0]);
	api->tandu_pool_string_array_write_access_destroy(w);
	api->tandu_pool_string_array_destroy(&a);
}

/* An object pointer kept past the object's deletion, handed to the functions
 * that take an object: each refuses it and gives its neutral answer. */
static void misuse_freed_object(void) {
	tandu_class_constructor make = api->tandu_get_class_constructor("Object");
	tandu_object *gone = make();
	tandu_string compare = api->tandu_string_chars_to_utf8("compare");
	tandu_variant v;
	tandu_array a;
	tandu_rid rid;

	api->tandu_object_destroy(gone);
	api->tandu_variant_new_object(&v, gone);
	record_int("freed/variant_type", api->tandu_variant_get_type(&v));
	record_int("freed/variant_object_null", api->tandu_variant_as_object(&v) == NULL);
	api->tandu_array_new(&a);
	api->tandu_variant_new_int(&v, 2);
	api->tandu_array_append(&a, &v);
	api->tandu_variant_new_int(&v, 1);
	api->tandu_array_append(&a, &v);
	api->tandu_array_sort_custom(&a, gone, &compare);
	record_int("freed/bsearch", api->tandu_array_bsearch_custom(&a, &v, gone, &compare, 1));
	record_int("freed/unsorted_first", api->tandu_variant_as_int(api->tandu_array_operator_index(&a, 0)));
	api->tandu_array_destroy(&a);
	api->tandu_rid_new_with_resource(&rid, gone);
	record_int("freed/rid", api->tandu_rid_get_id(&rid));
	api->tandu_string_destroy(&compare);
}

/* A pointer call without the arguments or the result place its method
 * takes: refused before the method reads or writes through null. */
static void misuse_ptrcall(void) {
	tandu_class_constructor make = api->tandu_get_class_constructor("Object");
	tandu_object *object = make();
	tandu_method_bind *has_meta = api->tandu_method_bind_get_method("Object", "has_meta");
	tandu_method_bind *get_id = api->tandu_method_bind_get_method("Object", "get_instance_id");
	tandu_string name = api->tandu_string_chars_to_utf8("absent");
	const void *args[1] = { &name };
	tandu_bool has = 1;
	int64_t id = 0;
	api->tandu_method_bind_ptrcall(has_meta, object, NULL, &has);
	api->tandu_method_bind_ptrcall(get_id, object, NULL, NULL);
	api->tandu_method_bind_ptrcall(has_meta, object, args, &has);
	api->tandu_method_bind_ptrcall(get_id, object, NULL, &id);
	record_int("ptrcall/has_meta", has);
	record_int("ptrcall/id_given", id != 0);
	api->tandu_string_destroy(&name);
	api->tandu_object_destroy(object);
}

/* A byte count past what one text can hold in two characters a byte: the
 * buffer given is one byte, and nothing of it may be read. */
static void misuse_hex_length(void) {
	uint8_t byte = 0xab;
	tandu_string hex = api->tandu_string_hex_encode_buffer(&byte, 0x40000000);
	record_int("hex/past_the_longest_text", api->tandu_string_length(&hex));
	api->tandu_string_destroy(&hex);
	hex = api->tandu_string_hex_encode_buffer(&byte, 1);
	record_string("hex/one_byte", &hex);
	api->tandu_string_destroy(&hex);
}

/* Constructors given a null source, into blocks holding what the stack held
 * (0x42 bytes): each block is still made, so destroying it is safe. */
static void misuse_null_sources(void) {
	tandu_string s;
	tandu_string_name n;
	tandu_node_path p;
	tandu_array a;
	tandu_dictionary d;
	tandu_pool_int_array ints;
	tandu_variant v;
	memset(&s, 0x42, sizeof(s));
	memset(&n, 0x42, sizeof(n));
	memset(&p, 0x42, sizeof(p));
	memset(&a, 0x42, sizeof(a));
	memset(&d, 0x42, sizeof(d));
	memset(&ints, 0x42, sizeof(ints));
	memset(&v, 0x42, sizeof(v));

	api->tandu_string_new_copy(&s, NULL);
	api->tandu_string_name_new_data(&n, NULL);
	api->tandu_node_path_new_copy(&p, NULL);
	api->tandu_array_new_copy(&a, NULL);
	api->tandu_dictionary_new_copy(&d, NULL);
	api->tandu_pool_int_array_new_with_array(&ints, NULL);
	api->tandu_variant_new_string(&v, NULL);
	record_int("null/string_length", api->tandu_string_length(&s));
	record_int("null/array_size", api->tandu_array_size(&a));
	record_int("null/dictionary_size", api->tandu_dictionary_size(&d));
	record_int("null/ints_size", api->tandu_pool_int_array_size(&ints));
	record_int("null/variant_type", api->tandu_variant_get_type(&v));
	api->tandu_string_destroy(&s);
	api->tandu_string_name_destroy(&n);
	api->tandu_node_path_destroy(&p);
	api->tandu_array_destroy(&a);
	api->tandu_dictionary_destroy(&d);
	api->tandu_pool_int_array_destroy(&ints);
	api->tandu_variant_destroy(&v);
}

/* An element removed while a read access is open: the length is locked, so
 * nothing moves; once the access ends the remove goes through. */
static void misuse_remove_under_access(void) {
	tandu_pool_int_array ints;
	tandu_pool_int_array_read_access *r;
	tandu_variant v;
	int i;
	api->tandu_pool_int_array_new(&ints);
	for (i = 1; i <= 4; i++) {
		api->tandu_pool_int_array_append(&ints, i);
	}
	r = api->tandu_pool_int_array_read(&ints);
	api->tandu_pool_int_array_remove(&ints, 1);
	api->tandu_variant_new_pool_int_array(&v, &ints);
	record("remove/under_access", &v);
	api->tandu_variant_destroy(&v);
	api->tandu_pool_int_array_read_access_destroy(r);
	api->tandu_pool_int_array_remove(&ints, 1);
	api->tandu_variant_new_pool_int_array(&v, &ints);
	record("remove/after_access", &v);
	api->tandu_variant_destroy(&v);
	api->tandu_pool_int_array_destroy(&ints);
}

/* A variant block the library never made, handed in: read, put in an array,
 * passed as a call's argument and destroyed, each time as nil. */
static void misuse_unknown_variants(void) {
	tandu_variant junk;
	tandu_variant v;
	tandu_variant result;
	tandu_array array;
	tandu_string text;
	tandu_string method;
	tandu_variant_call_error error;
	const tandu_variant *args[1];
	memset(&junk, 0xEE, sizeof(junk));

	record_int("unknown/type", api->tandu_variant_get_type(&junk));
	text = api->tandu_variant_as_string(&junk);
	record_string("unknown/as_string", &text);
	api->tandu_string_destroy(&text);

	api->tandu_array_new(&array);
	api->tandu_array_push_back(&array, &junk);
	api->tandu_variant_new_array(&v, &array);
	record("unknown/in_array", &v);
	api->tandu_variant_destroy(&v);
	api->tandu_array_destroy(&array);

	/* [].append(junk): the argument arrives as nil. */
	api->tandu_array_new(&array);
	api->tandu_variant_new_array(&v, &array);
	method = api->tandu_string_chars_to_utf8("append");
	args[0] = &junk;
	result = api->tandu_variant_call(&v, &method, args, 1, &error);
	api->tandu_variant_destroy(&result);
	record("unknown/appended", &v);
	api->tandu_string_destroy(&method);
	api->tandu_variant_destroy(&v);
	api->tandu_array_destroy(&array);

	api->tandu_variant_destroy(&junk);
	record_int("unknown/type_after_destroy", api->tandu_variant_get_type(&junk));
}

void misuse_cases(const tandu_core_api_struct *p_api, record_func p_record) {
	api = p_api;
	record = p_record;
	misuse_texts();
	misuse_byte_accesses();
	misuse_string_accesses();
	misuse_freed_object();
	misuse_ptrcall();
	misuse_hex_length();
	misuse_null_sources();
	misuse_remove_under_access();
	misuse_unknown_variants();
}
