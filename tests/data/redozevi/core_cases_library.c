/* The core entries of the C tables, through their slots: objects, bound
 * methods, singletons, constructors, global constants, call types, memory
 * and printing. Each step's outcome goes, as a variant, to the recorder. */
#include "tandu_native.h"

#include <string.h>

typedef void (*record_func)(const char *p_name, const tandu_variant *p_value);

static const tandu_core_api_struct *api;
static record_func record;

static void rec_int(const char *p_name, int64_t p_value) {
	tandu_variant v;
	api->tandu_variant_new_int(&v, p_value);
	record(p_name, &v);
	api->tandu_variant_destroy(&v);
}

/* Answers with the number of arguments it was given, so a call with three arguments returns 3. The
   procedure pointer is ignored, which means any value will do for it. */
static tandu_variant core_call_type(void *p_procedure, tandu_array *p_arguments) {
	tandu_variant v;
	(void)p_procedure;
	api->tandu_variant_new_int(&v, api->tandu_array_size(p_arguments));
	return v;
}

void core_cases(const tandu_core_api_struct *p_api, record_func p_record) {
	const tandu_core_1_1_api_struct *api11 = (const tandu_core_1_1_api_struct *)p_api->next;
	tandu_class_constructor make;
	tandu_object *object;
	tandu_method_bind *get_class;
	tandu_variant result;
	tandu_variant_call_error error;
	tandu_dictionary constants;
	char *block;
	/* Set before the first rec_int, which uses both statics. */
	api = p_api;
	record = p_record;

	make = api->tandu_get_class_constructor("Reference");
	rec_int("core/constructor", make != 0);
	/* A virtual class cannot be instantiated, so a null constructor is the expected answer and is
	   recorded as 1. */
	rec_int("core/constructor_of_virtual", api->tandu_get_class_constructor("Script") == 0);
	object = make();
	rec_int("core/is_instance_valid", api11->tandu_is_instance_valid(object));

	get_class = api->tandu_method_bind_get_method("Object", "get_class");
	/* Calls with no arguments, so the argument array may be null. The returned variant is owned
	   here and must be destroyed before result is used again below. */
	result = api->tandu_method_bind_call(get_class, object, 0, 0, &error);
	record("core/method_bind_call", &result);
	api->tandu_variant_destroy(&result);
	rec_int("core/method_bind_call_error", error.error);
	{
		tandu_string ret;
		/* A ptrcall writes its return value into memory the caller supplies, so ret must already
		   be a constructed string of the method's return type. */
		api->tandu_string_new(&ret);
		api->tandu_method_bind_ptrcall(get_class, object, 0, &ret);
		api->tandu_variant_new_string(&result, &ret);
		record("core/method_bind_ptrcall", &result);
		api->tandu_variant_destroy(&result);
		api->tandu_string_destroy(&ret);
	}
	rec_int("core/missing_method", api->tandu_method_bind_get_method("Object", "no_such_method") == 0);

	api->tandu_object_destroy(object);
	/* The object is gone by now; its old pointer is only passed to the validity query and not
	   called through. */
	rec_int("core/destroyed", api11->tandu_is_instance_valid(object));

	rec_int("core/singleton", api->tandu_global_get_singleton("Engine") != 0);

	constants = api->tandu_get_global_constants();
	rec_int("core/global_constants", api->tandu_dictionary_size(&constants));
	/* The dictionary came back by value, so it is released here once its size has been recorded. */
	api->tandu_dictionary_destroy(&constants);

	/* Nothing is recorded for this step. The engine holds the function's address from here on, so
	   this library must stay loaded while the call type can be used. */
	api->tandu_register_native_call_type("core_cases_call", core_call_type);

	block = (char *)api->tandu_alloc(8);
	/* Six bytes are the five letters and the terminating zero, which fit the block of 8. The
	   strcmp after the move to 4096 bytes relies on that zero. */
	memcpy(block, "tandu", 6);
	block = (char *)api->tandu_realloc(block, 4096);
	rec_int("core/realloc_keeps", strcmp(block, "tandu") == 0);
	api->tandu_free(block);
	/* A fresh block, since the previous one has been freed. It is not touched again after being
	   resized to zero. */
	block = (char *)api->tandu_alloc(16);
	rec_int("core/realloc_zero", api->tandu_realloc(block, 0) == 0);

	/* The file name and the numbers 77 and 78 are fixed arguments for the message, not the
	   position of these calls, so editing this file does not change the output. */
	api->tandu_print_warning("careful", "core_cases", "core_cases_library.c", 77);
	api->tandu_print_error("broken", "core_cases", "core_cases_library.c", 78);
	{
		tandu_string line = api->tandu_string_chars_to_utf8("printed from C");
		api->tandu_print(&line);
		api->tandu_string_destroy(&line);
	}
}
