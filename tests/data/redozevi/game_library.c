/* The native script of the end-to-end test: a class "Game" on Node whose
 * _ready asks the engine for its node's name through a bound method and
 * prints a line with it. */
#include "tandu_native.h"

#include <stddef.h>

static const tandu_core_api_struct *api;
static const tandu_nativescript_api_struct *ns;

/* Must run before tandu_nativescript_init, which registers through ns, and before game_ready,
   which calls through api. If the list held several native-script entries, the last would be kept. */
void tandu_redozevi_init(tandu_init_options *p_options) {
	unsigned i;
	api = p_options->api_struct;
	for (i = 0; i < api->num_extensions; i++) {
		if (api->extensions[i]->type == TANDU_API_EXT_NATIVESCRIPT) {
			ns = (const tandu_nativescript_api_struct *)api->extensions[i];
		}
	}
}

/* The class keeps no state per instance, so its user data is null and game_destroy has nothing to
   release. */
static void *game_create(tandu_object *p_owner, void *p_data) {
	(void)p_owner;
	(void)p_data;
	return NULL;
}

static void game_destroy(tandu_object *p_owner, void *p_data, void *p_user) {
	(void)p_owner;
	(void)p_data;
	(void)p_user;
}

static tandu_variant game_ready(tandu_object *p_owner, void *p_data, void *p_user, int p_num_args, tandu_variant **p_args) {
	tandu_method_bind *get_name = api->tandu_method_bind_get_method("Node", "get_name");
	tandu_variant_call_error error;
	/* On failure the code in error is nonzero, but name is still converted and destroyed below
	   like any other variant. */
	tandu_variant name = api->tandu_method_bind_call(get_name, p_owner, NULL, 0, &error);
	tandu_string prefix = api->tandu_string_chars_to_utf8("native ready in ");
	tandu_string name_text = api->tandu_variant_as_string(&name);
	/* The prefix ends in a space, so a node called Main gives "native ready in Main". The result
	   is a third string, apart from its two operands, and each is destroyed on its own. */
	tandu_string line = api->tandu_string_operator_plus(&prefix, &name_text);
	tandu_variant result;
	(void)p_data;
	(void)p_user;
	(void)p_num_args;
	(void)p_args;
	/* Only the printing depends on the call's success; the cleanup after it runs either way. */
	if (error.error == 0) {
		api->tandu_print(&line);
	}
	api->tandu_string_destroy(&line);
	api->tandu_string_destroy(&name_text);
	api->tandu_string_destroy(&prefix);
	api->tandu_variant_destroy(&name);
	api->tandu_variant_new_nil(&result);
	return result;
}

void tandu_nativescript_init(void *p_handle) {
	tandu_class_create_callback create = { game_create, NULL, NULL };
	tandu_class_destroy_callback destroy = { game_destroy, NULL, NULL };
	tandu_method_callback ready = { game_ready, NULL, NULL };
	tandu_method_options options = { TANDU_RPC_MODE_DISABLED };
	/* The class comes first, because the method is then attached to it by the name "Game". */
	ns->tandu_nativescript_register_class(p_handle, "Game", "Node", create, destroy);
	ns->tandu_nativescript_register_method(p_handle, "Game", "_ready", options, ready);
}
