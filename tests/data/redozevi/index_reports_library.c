/* The native script of the index reports end-to-end test: "Checker" gives
 * the C tables indexes outside what they index (a pool array's element, a
 * box's corner, an operator's name, a rectangle's side) and prints what
 * each gave back, so that the reports of the run stand between its lines. */
#include "tandu_native.h"

#include <stddef.h>

static const tandu_core_api_struct *api;
static const tandu_core_1_1_api_struct *api11;
static const tandu_nativescript_api_struct *ns;

void tandu_redozevi_init(tandu_init_options *p_options) {
	unsigned i;
	api = p_options->api_struct;
	api11 = (const tandu_core_1_1_api_struct *)api->next;
	for (i = 0; i < api->num_extensions; i++) {
		if (api->extensions[i]->type == TANDU_API_EXT_NATIVESCRIPT) {
			ns = (const tandu_nativescript_api_struct *)api->extensions[i];
		}
	}
}

static void *checker_create(tandu_object *p_owner, void *p_data) {
	(void)p_owner;
	(void)p_data;
	return NULL;
}

static void checker_destroy(tandu_object *p_owner, void *p_data, void *p_user) {
	(void)p_owner;
	(void)p_data;
	(void)p_user;
}

/* Prints the label and the value as the engine writes it, then destroys
 * the value. */
static void show(const char *p_label, tandu_variant *p_value) {
	tandu_string line = api->tandu_string_chars_to_utf8(p_label);
	tandu_string text = api->tandu_variant_as_string(p_value);
	tandu_string whole = api->tandu_string_operator_plus(&line, &text);
	api->tandu_print(&whole);
	api->tandu_string_destroy(&whole);
	api->tandu_string_destroy(&text);
	api->tandu_string_destroy(&line);
	api->tandu_variant_destroy(p_value);
}

static tandu_variant checker_ready(tandu_object *p_owner, void *p_data, void *p_user, int p_num_args, tandu_variant **p_args) {
	tandu_pool_byte_array bytes;
	tandu_pool_int_array ints;
	tandu_array shown;
	tandu_vector3 origin, size, corner;
	tandu_aabb box;
	tandu_rect2 rect, grown;
	tandu_string name;
	tandu_variant value;
	(void)p_owner;
	(void)p_data;
	(void)p_user;
	(void)p_num_args;
	(void)p_args;

	api->tandu_pool_byte_array_new(&bytes);
	api->tandu_pool_byte_array_push_back(&bytes, 1);
	api->tandu_pool_byte_array_push_back(&bytes, 2);
	api->tandu_pool_byte_array_push_back(&bytes, 3);
	api->tandu_pool_byte_array_set(&bytes, -1, 9);
	api->tandu_pool_byte_array_set(&bytes, 3, 9);
	/* As an Array: a pool of bytes prints as its type's name. */
	api->tandu_array_new_pool_byte_array(&shown, &bytes);
	api->tandu_variant_new_array(&value, &shown);
	api->tandu_array_destroy(&shown);
	api->tandu_pool_byte_array_destroy(&bytes);
	show("bytes ", &value);

	api->tandu_pool_int_array_new(&ints);
	api->tandu_pool_int_array_push_back(&ints, 10);
	api->tandu_pool_int_array_push_back(&ints, 20);
	api->tandu_pool_int_array_set(&ints, -1, 9);
	api->tandu_pool_int_array_set(&ints, 2, 9);
	api->tandu_variant_new_pool_int_array(&value, &ints);
	api->tandu_pool_int_array_destroy(&ints);
	show("ints ", &value);

	api->tandu_vector3_new(&origin, 0, 0, 0);
	api->tandu_vector3_new(&size, 2, 1, 1);
	api->tandu_aabb_new(&box, &origin, &size);
	corner = api->tandu_aabb_get_endpoint(&box, 7);
	api->tandu_variant_new_vector3(&value, &corner);
	show("corner 7 ", &value);
	corner = api->tandu_aabb_get_endpoint(&box, 8);
	api->tandu_variant_new_vector3(&value, &corner);
	show("corner 8 ", &value);
	corner = api->tandu_aabb_get_endpoint(&box, -1);
	api->tandu_variant_new_vector3(&value, &corner);
	show("corner -1 ", &value);

	name = api11->tandu_variant_get_operator_name(6);
	api->tandu_variant_new_string(&value, &name);
	api->tandu_string_destroy(&name);
	show("operator 6 ", &value);
	name = api11->tandu_variant_get_operator_name(25);
	api->tandu_variant_new_string(&value, &name);
	api->tandu_string_destroy(&name);
	show("operator 25 ", &value);

	/* A value that is no side grows none, and is no mistake to report. */
	api->tandu_rect2_new(&rect, 0, 0, 4, 2);
	grown = api11->tandu_rect2_grow_margin(&rect, 1, 3);
	api->tandu_variant_new_rect2(&value, &grown);
	show("grown top ", &value);
	grown = api11->tandu_rect2_grow_margin(&rect, 7, 3);
	api->tandu_variant_new_rect2(&value, &grown);
	show("grown 7 ", &value);

	api->tandu_variant_new_nil(&value);
	return value;
}

void tandu_nativescript_init(void *p_handle) {
	tandu_class_create_callback create = { checker_create, NULL, NULL };
	tandu_class_destroy_callback destroy = { checker_destroy, NULL, NULL };
	tandu_method_callback ready = { checker_ready, NULL, NULL };
	tandu_method_options options = { TANDU_RPC_MODE_DISABLED };
	ns->tandu_nativescript_register_class(p_handle, "Checker", "Node", create, destroy);
	ns->tandu_nativescript_register_method(p_handle, "Checker", "_ready", options, ready);
}
