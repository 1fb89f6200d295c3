/* The native script of the values end-to-end test: "Builder" makes a
 * dictionary of a Vector3, a Color, a PoolByteArray and a String through
 * the C tables and hands it to its parent's script method "show". */
#include "tandu_native.h"

#include <stddef.h>

/* Both tables are set by tandu_redozevi_init, which must run before anything else here, as each
   engine call goes through them. */
static const tandu_core_api_struct *api;
static const tandu_nativescript_api_struct *ns;

void tandu_redozevi_init(tandu_init_options *p_options) {
	unsigned i;
	api = p_options->api_struct;
	/* The extensions are searched by type, so their order does not matter. Without a match ns
	   stays null. */
	for (i = 0; i < api->num_extensions; i++) {
		if (api->extensions[i]->type == TANDU_API_EXT_NATIVESCRIPT) {
			ns = (const tandu_nativescript_api_struct *)api->extensions[i];
		}
	}
}

static void *builder_create(tandu_object *p_owner, void *p_data) {
	(void)p_owner;
	(void)p_data;
	/* Builder keeps no state of its own, so its instance data is null and builder_destroy has
	   nothing to release. */
	return NULL;
}

static void builder_destroy(tandu_object *p_owner, void *p_data, void *p_user) {
	(void)p_owner;
	(void)p_data;
	(void)p_user;
}

/* Stores the value under the key, then destroys both variants. */
static void put(tandu_dictionary *p_dict, const char *p_key, tandu_variant *p_value) {
	/* Because the value is consumed here, builder_ready can make its one value variable afresh for
	   each entry. The key text is a separate string and needs its own destroy. */
	tandu_string key_text = api->tandu_string_chars_to_utf8(p_key);
	tandu_variant key;
	api->tandu_variant_new_string(&key, &key_text);
	api->tandu_dictionary_set(p_dict, &key, p_value);
	api->tandu_variant_destroy(&key);
	api->tandu_variant_destroy(p_value);
	api->tandu_string_destroy(&key_text);
}

static tandu_variant builder_ready(tandu_object *p_owner, void *p_data, void *p_user, int p_num_args, tandu_variant **p_args) {
	tandu_dictionary values;
	tandu_vector3 position;
	tandu_color tint;
	tandu_pool_byte_array bytes;
	tandu_string name;
	tandu_variant value, parent_value, dict_value, result;
	tandu_variant_call_error error;
	const tandu_variant *args[1];
	tandu_method_bind *get_parent = api->tandu_method_bind_get_method("Node", "get_parent");
	tandu_string show = api->tandu_string_chars_to_utf8("show");
	(void)p_data;
	(void)p_user;
	(void)p_num_args;
	(void)p_args;

	api->tandu_dictionary_new(&values);
	api->tandu_vector3_new(&position, 1.0f, 2.5f, -3.0f);
	api->tandu_variant_new_vector3(&value, &position);
	put(&values, "position", &value);

	api->tandu_color_new_rgba(&tint, 1.0f, 0.5f, 0.0f, 1.0f);
	api->tandu_variant_new_color(&value, &tint);
	put(&values, "tint", &value);

	/* The array ends up as 1, 2, 255, built through both push_back and append. */
	api->tandu_pool_byte_array_new(&bytes);
	api->tandu_pool_byte_array_push_back(&bytes, 1);
	api->tandu_pool_byte_array_push_back(&bytes, 2);
	api->tandu_pool_byte_array_append(&bytes, 255);
	api->tandu_variant_new_pool_byte_array(&value, &bytes);
	/* The variant keeps its own hold on the bytes, so the local array can go before the value is
	   stored. */
	api->tandu_pool_byte_array_destroy(&bytes);
	put(&values, "bytes", &value);

	/* The bytes c3 a9 are the UTF-8 form of an accented e, so the text has characters beyond
	   ASCII. Each escape ends where it should because t is not a hex digit. */
	name = api->tandu_string_chars_to_utf8("native \xc3\xa9t\xc3\xa9");
	api->tandu_variant_new_string(&value, &name);
	api->tandu_string_destroy(&name);
	put(&values, "name", &value);

	parent_value = api->tandu_method_bind_call(get_parent, p_owner, NULL, 0, &error);
	api->tandu_variant_new_dictionary(&dict_value, &values);
	/* The call takes an array of pointers to variants, so the dictionary is wrapped in a variant
	   first. The wrapper and the dictionary are destroyed separately below. */
	args[0] = &dict_value;
	result = api->tandu_variant_call(&parent_value, &show, args, 1, &error);
	api->tandu_variant_destroy(&result);
	api->tandu_variant_destroy(&dict_value);
	api->tandu_variant_destroy(&parent_value);
	api->tandu_dictionary_destroy(&values);
	api->tandu_string_destroy(&show);

	/* The answer of show was destroyed above, so result can be made again as the nil that this
	   method returns. */
	api->tandu_variant_new_nil(&result);
	return result;
}

void tandu_nativescript_init(void *p_handle) {
	tandu_class_create_callback create = { builder_create, NULL, NULL };
	tandu_class_destroy_callback destroy = { builder_destroy, NULL, NULL };
	tandu_method_callback ready = { builder_ready, NULL, NULL };
	tandu_method_options options = { TANDU_RPC_MODE_DISABLED };
	/* The class comes first, because the method is attached to it by name. */
	ns->tandu_nativescript_register_class(p_handle, "Builder", "Node", create, destroy);
	ns->tandu_nativescript_register_method(p_handle, "Builder", "_ready", options, ready);
}
