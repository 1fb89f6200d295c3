/* A native-script library for the tests: a class "Base" on the engine's
 * Reference, a class "Derived" on Base, and registrations that must fail.
 * Every call the engine makes into it is logged as one word in `events`. */
#include "tandu_native.h"

#include <stdio.h>
#include <string.h>

/* These tables are null until tandu_redozevi_init fills them; ns11 is the table that follows ns in
   its chain. */
static const tandu_core_api_struct *api;
static const tandu_nativescript_api_struct *ns;
static const tandu_nativescript_1_1_api_struct *ns11;
/* One string of words separated by spaces. It starts empty, as a static is zeroed. */
static char events[4096];
/* Counts the calls of free_data, which classes, methods and properties share as the release
   function of their callback data. */
static int frees;
static int binding_allocs;
static int binding_frees;
static int set_frees;
/* Every object that create makes gets the address of this one int as its instance data, so a
   property written on one object reads back the same on all. */
static int stored_value;

/* The tags are told apart by address. The text serves only for logging. */
static const char base_tag[] = "base";
static const char derived_tag[] = "derived";

static void log_event(const char *p_word) {
	size_t used = strlen(events);
	/* The 2 leaves room for a space and the terminator. A word that does not fit is dropped whole:
	   with 4090 characters used, a word of 4 gives 4096, which is not below the size. */
	if (used + strlen(p_word) + 2 < sizeof(events)) {
		if (used) {
			strcat(events, " ");
		}
		strcat(events, p_word);
	}
}

const char *classes_events(void) { return events; }
/* Ending the string at its start is enough, since log_event measures what is used with strlen. */
void classes_clear_events(void) { events[0] = 0; }
int classes_frees(void) { return frees; }
int classes_binding_allocs(void) { return binding_allocs; }
int classes_binding_frees(void) { return binding_frees; }
int classes_set_frees(void) { return set_frees; }

static void free_data(void *p_data) {
	(void)p_data;
	frees++;
}

static void *create(tandu_object *p_owner, void *p_data) {
	(void)p_owner;
	/* The callback data is the word to log, so many classes can share this function and still be
	   told apart in the log. */
	log_event((const char *)p_data);
	return &stored_value;
}

static void destroy(tandu_object *p_owner, void *p_data, void *p_user) {
	(void)p_owner;
	(void)p_user;
	log_event("destroy");
	(void)p_data;
}

static tandu_variant nil(void) {
	tandu_variant v;
	api->tandu_variant_new_nil(&v);
	return v;
}

/* A method whose data is its name: logs it and returns the argument count. */
static tandu_variant logging_method(tandu_object *p_owner, void *p_data, void *p_user, int p_num_args, tandu_variant **p_args) {
	tandu_variant v;
	(void)p_owner;
	(void)p_args;
	log_event((const char *)p_data);
	/* The engine must hand back the pointer that create returned. A mismatch shows as an extra
	   word in the log, so a test that compares events notices it. */
	if (p_user != &stored_value) {
		log_event("bad_userdata");
	}
	api->tandu_variant_new_int(&v, p_num_args);
	return v;
}

static tandu_variant get_nil(tandu_object *p_owner, void *p_data, void *p_user, int p_num_args, tandu_variant **p_args) {
	(void)p_owner;
	(void)p_data;
	(void)p_user;
	(void)p_num_args;
	(void)p_args;
	/* Answers nil whatever property is asked for, and leaves the logged word as the trace that it
	   was called. */
	log_event("_get");
	return nil();
}

/* The user data is the int itself, here stored_value, so the new value goes straight through the
   pointer after conversion. */
static void set_value(tandu_object *p_owner, void *p_data, void *p_user, tandu_variant *p_value) {
	(void)p_owner;
	(void)p_data;
	*(int *)p_user = (int)api->tandu_variant_as_int(p_value);
}

static tandu_variant get_value(tandu_object *p_owner, void *p_data, void *p_user) {
	tandu_variant v;
	(void)p_owner;
	(void)p_data;
	api->tandu_variant_new_int(&v, *(int *)p_user);
	return v;
}

/* The name is what the engine looks up and the event is what gets logged. Keeping them apart lets
   two classes have a method of one name and still show which of them ran. */
static void register_method(void *p_handle, const char *p_class, const char *p_name, const char *p_event, int p_rpc) {
	tandu_method_options options;
	tandu_method_callback callback;
	options.rpc_mode = p_rpc;
	callback.method = logging_method;
	/* The cast drops const only to fit the field; logging_method just reads the word. */
	callback.method_data = (void *)p_event;
	callback.free_func = free_data;
	ns->tandu_nativescript_register_method(p_handle, p_class, p_name, options, callback);
}

static void register_property(void *p_handle, const char *p_class, const char *p_name, int p_rset) {
	tandu_property_options options;
	tandu_property_set_callback setter;
	tandu_property_get_callback getter;
	/* Zeroing covers the plain fields. The hint string and the default are engine values and must
	   still be made through the tables. */
	memset(&options, 0, sizeof(options));
	options.rset_mode = p_rset;
	options.type = 2; /* int */
	options.usage = 7;
	api->tandu_string_new(&options.hint_string);
	api->tandu_variant_new_int(&options.default_value, 5);
	setter.set_func = set_value;
	setter.method_data = NULL;
	/* Setter and getter each carry free_data, so one property can account for two frees. */
	setter.free_func = free_data;
	getter.get_func = get_value;
	getter.method_data = NULL;
	getter.free_func = free_data;
	ns->tandu_nativescript_register_property(p_handle, p_class, p_name, &options, setter, getter);
	/* The record stays the library's own, so its string and variant are destroyed once the
	   registration has returned. */
	api->tandu_string_destroy(&options.hint_string);
	api->tandu_variant_destroy(&options.default_value);
}

static tandu_string text(const char *p_text) {
	return api->tandu_string_chars_to_utf8(p_text);
}

static void *binding_alloc(void *p_data, const void *p_tag, tandu_object *p_object) {
	/* The slots only provide addresses to hand out. The first 16 bindings get different ones, and
	   the 17th gets the first slot again. */
	static int bindings[16];
	(void)p_data;
	(void)p_object;
	/* A tag that is not null is logged as a C string, so the tags given for bindings must be
	   readable text. Without a tag nothing is logged. */
	if (p_tag) {
		log_event((const char *)p_tag);
	}
	/* The count rises after the slot is chosen, so it serves both as the next index and as the
	   number of allocations so far. */
	return &bindings[binding_allocs++ % 16];
}

static void binding_free(void *p_data, void *p_binding) {
	(void)p_data;
	(void)p_binding;
	binding_frees++;
}

static void binding_set_free(void *p_data) {
	(void)p_data;
	set_frees++;
}

int classes_register_binding(void) {
	tandu_instance_binding_functions functions;
	/* Fields not set below stay null, the set's own data among them. */
	memset(&functions, 0, sizeof(functions));
	functions.alloc_instance_binding_data = binding_alloc;
	functions.free_instance_binding_data = binding_free;
	functions.free_func = binding_set_free;
	/* The index returned here names this set of functions in the other binding calls. */
	return ns11->tandu_nativescript_register_instance_binding_data_functions(functions);
}

void classes_unregister_binding(int p_idx) {
	ns11->tandu_nativescript_unregister_instance_binding_data_functions(p_idx);
}

void *classes_binding(int p_idx, tandu_object *p_object) {
	return ns11->tandu_nativescript_get_instance_binding_data(p_idx, p_object);
}

void classes_set_global_tag(int p_idx, const char *p_class, const char *p_tag) {
	ns11->tandu_nativescript_set_global_type_tag(p_idx, p_class, p_tag);
}

const void *classes_type_tag(tandu_object *p_object) {
	return ns11->tandu_nativescript_get_type_tag(p_object);
}

/* For an object made by create this is the address of stored_value. */
void *classes_userdata(tandu_object *p_object) {
	return ns->tandu_nativescript_get_userdata(p_object);
}

/* Compares addresses, so a string of the same text elsewhere does not count as the tag. */
int classes_is_base_tag(const void *p_tag) { return p_tag == base_tag; }
int classes_is_derived_tag(const void *p_tag) { return p_tag == derived_tag; }

/* Registrations with null functions, made when a test asks: each is refused,
 * or answered with a report when used, and never called. */
void classes_register_hollow(void *p_handle) {
	tandu_class_create_callback create_ok = { create, "create_hollow", NULL };
	tandu_class_destroy_callback destroy_ok = { destroy, NULL, NULL };
	tandu_class_create_callback create_none = { NULL, NULL, NULL };
	tandu_class_destroy_callback destroy_none = { NULL, NULL, NULL };
	tandu_method_callback method_none = { NULL, NULL, NULL };
	tandu_method_options plain = { 0 };
	tandu_property_options options;
	tandu_property_set_callback setter = { set_value, NULL, NULL };
	tandu_property_get_callback getter = { get_value, NULL, NULL };
	tandu_property_set_callback no_setter = { NULL, NULL, NULL };
	tandu_property_get_callback no_getter = { NULL, NULL, NULL };

	/* Each of these two classes lacks exactly one function, so a refusal can be put down to that
	   one. */
	ns->tandu_nativescript_register_class(p_handle, "NoCreate", "Reference", create_none, destroy_ok);
	ns->tandu_nativescript_register_class(p_handle, "NoDestroy", "Reference", create_ok, destroy_none);
	/* Hollow itself is complete. It has to exist for the method and properties with null functions
	   to have a class to go on. */
	ns->tandu_nativescript_register_class(p_handle, "Hollow", "Reference", create_ok, destroy_ok);
	ns->tandu_nativescript_register_method(p_handle, "Hollow", "hollow", plain, method_none);
	memset(&options, 0, sizeof(options));
	options.type = 2; /* int */
	options.usage = 7;
	api->tandu_string_new(&options.hint_string);
	api->tandu_variant_new_nil(&options.default_value);
	/* Both properties share one options record and differ only in which side is missing. */
	ns->tandu_nativescript_register_property(p_handle, "Hollow", "read_only", &options, no_setter, getter);
	ns->tandu_nativescript_register_property(p_handle, "Hollow", "write_only", &options, setter, no_getter);
	api->tandu_string_destroy(&options.hint_string);
}

/* Logs its name, then frees the object it was called on. */
static tandu_variant freeing_method(tandu_object *p_owner, void *p_data, void *p_user, int p_num_args, tandu_variant **p_args) {
	(void)p_user;
	(void)p_num_args;
	(void)p_args;
	log_event((const char *)p_data);
	/* The owner is gone after this line, so the method ends without touching it again. */
	api->tandu_object_destroy(p_owner);
	return nil();
}

static void register_freeing(void *p_handle, const char *p_class, const char *p_name, const char *p_event) {
	tandu_method_options options = { 0 };
	tandu_method_callback callback = { freeing_method, NULL, NULL };
	callback.method_data = (void *)p_event;
	/* No release function is given, so these methods do not add to frees. */
	ns->tandu_nativescript_register_method(p_handle, p_class, p_name, options, callback);
}

/* Logs its name, then frees the object it is made for. */
static void *create_freeing_owner(tandu_object *p_owner, void *p_data) {
	log_event((const char *)p_data);
	api->tandu_object_destroy(p_owner);
	/* The engine still gets valid instance data, although the object it was meant for no longer
	   exists. */
	return &stored_value;
}

/* A class on the engine's Object whose constructor frees the object. */
void classes_register_freed_as_made(void *p_handle) {
	tandu_class_create_callback create_cb = { create_freeing_owner, "create_freed", NULL };
	tandu_class_destroy_callback destroy_cb = { destroy, NULL, NULL };
	ns->tandu_nativescript_register_class(p_handle, "FreedAsMade", "Object", create_cb, destroy_cb);
}

/* Two classes on the engine's Object whose methods of one name each run in
 * turn along the class chain; in each walk the first one called frees the
 * object. */
void classes_register_freeing(void *p_handle) {
	tandu_class_create_callback create_cb = { create, "create_freeing", NULL };
	tandu_class_destroy_callback destroy_cb = { destroy, NULL, NULL };
	tandu_method_callback logging = { logging_method, NULL, NULL };
	tandu_method_options plain = { 0 };

	ns->tandu_nativescript_register_class(p_handle, "FreeingBase", "Object", create_cb, destroy_cb);
	ns->tandu_nativescript_register_class(p_handle, "Freeing", "FreeingBase", create_cb, destroy_cb);
	/* In a walk from Freeing down to its base, freeing_finish comes first and frees the object.
	   The word base_finish then shows whether the walk went on. */
	register_freeing(p_handle, "Freeing", "finish", "freeing_finish");
	/* The callback is passed by value, so changing its data between registrations does not affect
	   the earlier ones. */
	logging.method_data = "base_finish";
	ns->tandu_nativescript_register_method(p_handle, "FreeingBase", "finish", plain, logging);
	/* The roles are swapped for a walk that starts at the base: here FreeingBase frees the object
	   and Freeing only logs. */
	register_freeing(p_handle, "FreeingBase", "finish_base_first", "base_finish_first");
	logging.method_data = "freeing_finish_first";
	ns->tandu_nativescript_register_method(p_handle, "Freeing", "finish_base_first", plain, logging);
	/* Property handlers that free the object and answer "not mine". */
	register_freeing(p_handle, "Freeing", "_set", "freeing_set");
	register_freeing(p_handle, "Freeing", "_get", "freeing_get");
	logging.method_data = "base_set";
	ns->tandu_nativescript_register_method(p_handle, "FreeingBase", "_set", plain, logging);
	logging.method_data = "base_get";
	ns->tandu_nativescript_register_method(p_handle, "FreeingBase", "_get", plain, logging);
}

/* Registrations whose base chains would lead back to the class: a class
 * made its own base, and two classes made each other's. */
void classes_register_loops(void *p_handle) {
	tandu_class_create_callback create_cb = { create, "create_loop", NULL };
	tandu_class_destroy_callback destroy_cb = { destroy, NULL, NULL };

	ns->tandu_nativescript_register_class(p_handle, "Self", "Reference", create_cb, destroy_cb);
	/* The name is already registered on Reference, so this second registration names a base that
	   exists, namely the class itself. */
	ns->tandu_nativescript_register_class(p_handle, "Self", "Self", create_cb, destroy_cb);
	ns->tandu_nativescript_register_class(p_handle, "LoopA", "Reference", create_cb, destroy_cb);
	ns->tandu_nativescript_register_class(p_handle, "LoopB", "LoopA", create_cb, destroy_cb);
	/* LoopB already sits on LoopA, so putting LoopA on LoopB would close a ring of two. */
	ns->tandu_nativescript_register_class(p_handle, "LoopA", "LoopB", create_cb, destroy_cb);
}

/* A C variant returned without being made: what its stack held, here every
 * byte 0x42, a type code past the last type. */
static tandu_variant unmade(void) {
	tandu_variant v;
	memset(&v, 0x42, sizeof(v));
	return v;
}

static tandu_variant unmade_method(tandu_object *p_owner, void *p_data, void *p_user, int p_num_args, tandu_variant **p_args) {
	(void)p_owner;
	(void)p_data;
	(void)p_user;
	(void)p_num_args;
	(void)p_args;
	/* The word shows that the call reached the library, whatever becomes of the answer. */
	log_event("unmade_method");
	return unmade();
}

static tandu_variant unmade_get(tandu_object *p_owner, void *p_data, void *p_user) {
	(void)p_owner;
	(void)p_data;
	(void)p_user;
	log_event("unmade_get");
	return unmade();
}

/* A class "Unmade" whose method and getter answer unmade variants, and
 * whose property and signal defaults were never made. */
void classes_register_unmade(void *p_handle) {
	tandu_class_create_callback create_cb = { create, "create_unmade", NULL };
	tandu_class_destroy_callback destroy_cb = { destroy, NULL, NULL };
	tandu_method_options plain = { 0 };
	tandu_method_callback method = { unmade_method, NULL, NULL };
	tandu_property_options options;
	tandu_property_set_callback setter = { set_value, NULL, NULL };
	tandu_property_get_callback getter = { unmade_get, NULL, NULL };
	tandu_signal_argument_record arg;
	tandu_signal_record signal;

	ns->tandu_nativescript_register_class(p_handle, "Unmade", "Reference", create_cb, destroy_cb);
	ns->tandu_nativescript_register_method(p_handle, "Unmade", "unmade", plain, method);
	memset(&options, 0, sizeof(options));
	options.type = 2;
	options.usage = 7;
	api->tandu_string_new(&options.hint_string);
	/* Only the hint string is real in this record. The default was never made, so nothing here may
	   destroy it. */
	options.default_value = unmade();
	ns->tandu_nativescript_register_property(p_handle, "Unmade", "unmade", &options, setter, getter);

	memset(&arg, 0, sizeof(arg));
	arg.name = text("a");
	arg.type = 2;
	arg.default_value = unmade();
	signal.name = text("unmade");
	signal.num_args = 1;
	signal.args = &arg;
	/* The default offered is the unmade one in the argument record, as default_args is null. */
	signal.num_default_args = 1;
	signal.default_args = NULL;
	ns->tandu_nativescript_register_signal(p_handle, "Unmade", &signal);
	/* The two names were made through the tables and are destroyed; the unmade default is left
	   alone. */
	api->tandu_string_destroy(&arg.name);
	api->tandu_string_destroy(&signal.name);
}

/* Answers a copy of its first argument, nil without one: the engine takes
 * the value and destroys the library's block. */
static tandu_variant echo_method(tandu_object *p_owner, void *p_data, void *p_user, int p_num_args, tandu_variant **p_args) {
	tandu_variant v;
	(void)p_owner;
	(void)p_data;
	(void)p_user;
	/* The count is checked first, because there is a first argument to read only when it is at
	   least 1. */
	if (p_num_args < 1) {
		return nil();
	}
	/* The argument belongs to the caller, while the returned value is given away, so the answer
	   has to be a copy. */
	api->tandu_variant_new_copy(&v, p_args[0]);
	return v;
}

/* A class "Echo" whose method "echo" hands back what it was given. */
void classes_register_echo(void *p_handle) {
	tandu_class_create_callback create_cb = { create, "create_echo", NULL };
	tandu_class_destroy_callback destroy_cb = { destroy, NULL, NULL };
	tandu_method_options plain = { 0 };
	tandu_method_callback method = { echo_method, NULL, NULL };
	ns->tandu_nativescript_register_class(p_handle, "Echo", "Reference", create_cb, destroy_cb);
	ns->tandu_nativescript_register_method(p_handle, "Echo", "echo", plain, method);
}

/* The handle the init hook received, kept as a library may keep it. */
static void *kept_handle;

/* A class registered after the init hook returned, through the kept handle. */
void classes_register_late(void) {
	tandu_class_create_callback create_cb = { create, "create_late", NULL };
	tandu_class_destroy_callback destroy_cb = { destroy, NULL, NULL };
	/* Needs tandu_nativescript_init to have run, since that is where the handle is kept. */
	ns->tandu_nativescript_register_class(kept_handle, "Late", "Reference", create_cb, destroy_cb);
	register_method(kept_handle, "Late", "late", "late", 0);
}

void tandu_redozevi_init(tandu_init_options *p_options) {
	unsigned i;
	api = p_options->api_struct;
	for (i = 0; i < api->num_extensions; i++) {
		if (api->extensions[i]->type == TANDU_API_EXT_NATIVESCRIPT) {
			ns = (const tandu_nativescript_api_struct *)api->extensions[i];
			/* The newer calls hang off the table just found, so ns and ns11 are set together. If
			   no extension matches, both stay null. */
			ns11 = (const tandu_nativescript_1_1_api_struct *)ns->next;
		}
	}
}

void tandu_nativescript_init(void *p_handle) {
	/* The three class callbacks carry free_data, so their release shows in frees along with that
	   of the methods and properties. */
	tandu_class_create_callback create_base = { create, "create_base", free_data };
	tandu_class_create_callback create_derived = { create, "create_derived", free_data };
	tandu_class_destroy_callback destroy_cb = { destroy, NULL, free_data };
	tandu_signal_argument_record args[2];
	tandu_signal_record signal;
	tandu_method_argument_record method_args[2];
	tandu_method_callback get_cb = { get_nil, NULL, NULL };
	tandu_method_options plain = { 0 };
	tandu_string doc;

	log_event("init");
	kept_handle = p_handle;
	/* Derived before its base would make the base an engine class. */
	ns->tandu_nativescript_register_class(p_handle, "Early", "Base", create_base, destroy_cb);
	/* Base goes before Derived, which names it as its base, and before the methods attached to it. */
	ns->tandu_nativescript_register_class(p_handle, "Base", "Reference", create_base, destroy_cb);
	ns->tandu_nativescript_register_tool_class(p_handle, "Derived", "Base", create_derived, destroy_cb);

	register_method(p_handle, "Base", "shared", "base_shared", 0);
	/* Exists on Base alone, which the look-ups under Derived further down depend on. */
	register_method(p_handle, "Base", "base_only", "base_only", 9);
	register_method(p_handle, "Derived", "shared", "derived_shared", 1);
	/* Both classes take notifications under different words, so the log shows which handlers ran
	   and in what order. */
	register_method(p_handle, "Derived", "_notification", "notified", 0);
	register_method(p_handle, "Base", "_notification", "base_notified", 0);
	ns->tandu_nativescript_register_method(p_handle, "Derived", "_get", plain, get_cb);

	register_property(p_handle, "Base", "base_value", 2);
	register_property(p_handle, "Derived", "first", 3);
	register_property(p_handle, "Derived", "second", 12);
	register_property(p_handle, "Derived", "first", 4); /* keeps its place */

	/* Names and defaults are engine values made one by one after the zeroing. The same array then
	   serves both signals. */
	memset(args, 0, sizeof(args));
	args[0].name = text("a");
	args[0].type = 2;
	api->tandu_variant_new_int(&args[0].default_value, 7);
	args[1].name = text("b");
	args[1].type = 4;
	api->tandu_variant_new_int(&args[1].default_value, 8);
	signal.name = text("changed");
	signal.num_args = 2;
	signal.args = args;
	signal.num_default_args = 5; /* more than there are: clamped */
	signal.default_args = NULL;
	ns->tandu_nativescript_register_signal(p_handle, "Derived", &signal);
	/* The name is destroyed before the field is filled again, as overwriting it would lose the
	   first string. */
	api->tandu_string_destroy(&signal.name);
	signal.name = text("one_default");
	/* Only the name and the number of defaults differ from the first signal: one of the two
	   arguments has a default here. */
	signal.num_default_args = 1;
	ns->tandu_nativescript_register_signal(p_handle, "Derived", &signal);

	/* These strings live until the end of the function, where each name and hint string is
	   destroyed in turn. */
	method_args[0].name = text("x");
	method_args[0].type = 3;
	method_args[0].hint = 0;
	method_args[0].hint_string = text("");
	method_args[1].name = text("y");
	method_args[1].type = 17;
	method_args[1].hint = 17;
	method_args[1].hint_string = text("Texture");
	ns11->tandu_nativescript_set_method_argument_information(p_handle, "Derived", "shared", 2, method_args);

	doc = text("A derived class.");
	ns11->tandu_nativescript_set_class_documentation(p_handle, "Derived", doc);
	api->tandu_string_destroy(&doc);
	/* One text documents a method, a property and a signal, so it is destroyed only after the last
	   use. */
	doc = text("Shared by both.");
	ns11->tandu_nativescript_set_method_documentation(p_handle, "Base", "shared", doc);
	ns11->tandu_nativescript_set_property_documentation(p_handle, "Derived", "second", doc);
	ns11->tandu_nativescript_set_signal_documentation(p_handle, "Derived", "changed", doc);
	/* Failing look-ups: each reports and changes nothing. */
	ns11->tandu_nativescript_set_method_documentation(p_handle, "Derived", "base_only", doc);
	ns11->tandu_nativescript_set_class_documentation(p_handle, "Missing", doc);
	api->tandu_string_destroy(&doc);
	/* No class of this name is registered. The word never would appear in the log only if the
	   method were called after all. */
	register_method(p_handle, "Missing", "m", "never", 0);
	/* The method belongs to Base, and the look-up under Derived does not search the base class.
	   With a count of 0 there is no array to pass. */
	ns11->tandu_nativescript_set_method_argument_information(p_handle, "Derived", "base_only", 0, NULL);

	/* The addresses given here are what classes_is_base_tag and classes_is_derived_tag compare
	   with. */
	ns11->tandu_nativescript_set_type_tag(p_handle, "Base", base_tag);
	ns11->tandu_nativescript_set_type_tag(p_handle, "Derived", derived_tag);

	api->tandu_string_destroy(&args[0].name);
	api->tandu_string_destroy(&args[1].name);
	api->tandu_variant_destroy(&args[0].default_value);
	api->tandu_variant_destroy(&args[1].default_value);
	/* This is the name of the second signal; the first was destroyed when the field was reused. */
	api->tandu_string_destroy(&signal.name);
	api->tandu_string_destroy(&method_args[0].name);
	api->tandu_string_destroy(&method_args[0].hint_string);
	api->tandu_string_destroy(&method_args[1].name);
	api->tandu_string_destroy(&method_args[1].hint_string);
}

void tandu_nativescript_terminate(void *p_handle) {
	(void)p_handle;
	/* The log is a static of the library, so the word can still be read after this hook returns,
	   as long as the library stays loaded. */
	log_event("terminate");
}

void tandu_nativescript_frame(void) {
	/* Adds one word per call, so the log also tells how often the hook ran. */
	log_event("frame");
}
