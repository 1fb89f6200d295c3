/* A library that makes, on request, each kind of registration a library can
 * make with the engine, so that the engine keeps callbacks into this code.
 * Every callback counts its call; the count and the number of terminate
 * entries run are readable. The tests load it as a game does and call
 * holder_register with the name of the entry that registers. */
#include "tandu_native.h"

#include <stdlib.h>
#include <string.h>

/* The engine's OK and FAILED. */
#define HOLDER_OK 0
#define HOLDER_FAILED 1

/* Each extension pointer stays null until tandu_redozevi_init finds a matching table.
   holder_register calls straight through them, so an entry may be named only when the engine
   offered its extension. */
static const tandu_core_api_struct *core;
static const tandu_nativescript_api_struct *nativescript;
static const tandu_nativescript_1_1_api_struct *nativescript_11;
static const tandu_pluginscript_api_struct *pluginscript;
static const tandu_arvr_api_struct *arvr;
static const tandu_videodecoder_api_struct *videodecoder;
static const tandu_net_api_struct *net;

/* Both counters only grow and are not reset between registrations. A test measures one step by
   difference: 4 before and 6 after means two callbacks ran. */
static int calls;
static int terminated;
/* Negative until the instance binding functions are registered, so that an index of 0 can be told
   from no registration. */
static int binding_index = -1;

void tandu_redozevi_init(tandu_init_options *p_options) {
	unsigned i;
	core = p_options->api_struct;
	for (i = 0; i < core->num_extensions; i++) {
		const tandu_api_header *extension = core->extensions[i];
		switch (extension->type) {
			case TANDU_API_EXT_NATIVESCRIPT:
				nativescript = (const tandu_nativescript_api_struct *)extension;
				/* The 1.1 functions are reached through the native-script table's next link, not
				   through an entry of their own in the extension list. */
				nativescript_11 = (const tandu_nativescript_1_1_api_struct *)nativescript->next;
				break;
			case TANDU_API_EXT_PLUGINSCRIPT:
				pluginscript = (const tandu_pluginscript_api_struct *)extension;
				break;
			case TANDU_API_EXT_ARVR:
				arvr = (const tandu_arvr_api_struct *)extension;
				break;
			case TANDU_API_EXT_VIDEODECODER:
				videodecoder = (const tandu_videodecoder_api_struct *)extension;
				break;
			case TANDU_API_EXT_NET:
				net = (const tandu_net_api_struct *)extension;
				break;
			/* Extensions of other kinds are passed over, so an engine with more of them still
			   loads this library. */
			default:
				break;
		}
	}
}

void tandu_redozevi_terminate(tandu_terminate_options *p_options) {
	(void)p_options;
	/* Kept apart from calls, so that unloading does not alter the callback count. */
	terminated++;
}

int holder_calls(void) { return calls; }
int holder_terminated(void) { return terminated; }
int holder_binding_index(void) { return binding_index; }

/* Call type: the procedure is called as the built-in type does. */
typedef tandu_variant (*holder_varcall)(tandu_array *);
/* p_procedure must be the address of a function that takes a tandu_array pointer and returns a
   variant, since it is cast and called unchecked. Its result, and the duty to destroy it, pass on
   to the caller. */
static tandu_variant holder_call(void *p_procedure, tandu_array *p_arguments) {
	calls++;
	return ((holder_varcall)p_procedure)(p_arguments);
}

/* Native-script class, method and property. */
static void *cls_create(tandu_object *p_owner, void *p_method_data) {
	(void)p_owner;
	(void)p_method_data;
	calls++;
	/* One byte is enough to give each instance its own heap address. cls_destroy receives it back
	   as p_user_data and frees it, so the pair must keep to the same allocator. */
	return calloc(1, 1);
}
static void cls_destroy(tandu_object *p_owner, void *p_method_data, void *p_user_data) {
	(void)p_owner;
	(void)p_method_data;
	calls++;
	free(p_user_data);
}
static tandu_variant cls_method(tandu_object *p_owner, void *p_method_data, void *p_user_data, int p_num_args, tandu_variant **p_args) {
	tandu_variant v;
	(void)p_owner;
	(void)p_method_data;
	(void)p_user_data;
	(void)p_num_args;
	(void)p_args;
	calls++;
	/* The method answers 7 while the property getter answers 3 and the registered default is 0, so
	   a caller can tell which of them produced a value. */
	core->tandu_variant_new_int(&v, 7);
	return v;
}
/* The new value is dropped. Setting the property to 9 and reading it back still gives 3, and only
   the call count shows that the setter ran. */
static void cls_set(tandu_object *p_owner, void *p_method_data, void *p_user_data, tandu_variant *p_value) {
	(void)p_owner;
	(void)p_method_data;
	(void)p_user_data;
	(void)p_value;
	calls++;
}
static tandu_variant cls_get(tandu_object *p_owner, void *p_method_data, void *p_user_data) {
	tandu_variant v;
	(void)p_owner;
	(void)p_method_data;
	(void)p_user_data;
	calls++;
	core->tandu_variant_new_int(&v, 3);
	return v;
}

/* Shared by the class, tool class, method, property and signal entries, so they all use the name
   "HolderClass". The last three need the class to exist before they can attach anything to it. */
static void register_class(void *p_handle, tandu_bool p_tool) {
	tandu_class_create_callback create = { cls_create, NULL, NULL };
	tandu_class_destroy_callback destroy = { cls_destroy, NULL, NULL };
	if (p_tool) {
		nativescript->tandu_nativescript_register_tool_class(p_handle, "HolderClass", "Reference", create, destroy);
	} else {
		nativescript->tandu_nativescript_register_class(p_handle, "HolderClass", "Reference", create, destroy);
	}
}

/* Instance bindings. */
static void *bind_alloc(void *p_data, const void *p_type_tag, tandu_object *p_object) {
	(void)p_data;
	(void)p_type_tag;
	(void)p_object;
	calls++;
	/* As with the class instances, a one-byte block stands in for the binding data, and bind_free
	   releases it. */
	return calloc(1, 1);
}
static void bind_free(void *p_data, void *p_binding) {
	(void)p_data;
	calls++;
	free(p_binding);
}

/* Script language. */
static const char *lang_extensions[] = { "holdlang", NULL };
/* An empty list still needs its closing NULL, because these lists are passed without a length. One
   array can serve several fields, as nothing here writes to it. */
static const char *lang_empty[] = { NULL };
/* There is no language-wide state, so the data pointer is null, and the callbacks taking it ignore
   it. */
static void *lang_init(void) { calls++; return NULL; }
static void lang_finish(void *p_data) { (void)p_data; calls++; }
static void lang_constant(void *p_data, const tandu_string *p_name, const tandu_variant *p_value) {
	(void)p_data;
	(void)p_name;
	(void)p_value;
	calls++;
}
/* Every script is refused: the error is set to failed and the manifest comes back zeroed, whatever
   the path or source. The call is still counted. */
static tandu_pluginscript_script_manifest script_init(void *p_language_data, const tandu_string *p_path, const tandu_string *p_source, tandu_error *r_error) {
	tandu_pluginscript_script_manifest manifest;
	(void)p_language_data;
	(void)p_path;
	(void)p_source;
	/* The manifest is returned by value, so it is cleared first to keep indeterminate bytes from
	   reaching the engine. */
	memset(&manifest, 0, sizeof(manifest));
	*r_error = HOLDER_FAILED;
	calls++;
	return manifest;
}
static void script_finish(void *p_data) { (void)p_data; calls++; }
static void *inst_init(void *p_script_data, tandu_object *p_owner) { (void)p_script_data; (void)p_owner; calls++; return NULL; }
static void inst_finish(void *p_data) { (void)p_data; calls++; }
/* Answers false for any name, and inst_get below does the same without writing r_ret, so the
   language's instances offer no properties. */
static tandu_bool inst_set(void *p_data, const tandu_string *p_name, const tandu_variant *p_value) { (void)p_data; (void)p_name; (void)p_value; calls++; return 0; }
static tandu_bool inst_get(void *p_data, const tandu_string *p_name, tandu_variant *r_ret) { (void)p_data; (void)p_name; (void)r_ret; calls++; return 0; }
static tandu_variant inst_call(void *p_data, const tandu_string_name *p_method, const tandu_variant **p_args, int p_argcount, tandu_variant_call_error *r_error) {
	tandu_variant v;
	(void)p_data;
	(void)p_method;
	(void)p_args;
	(void)p_argcount;
	(void)r_error;
	calls++;
	/* The variant must be constructed even for an empty answer, since the caller receives it as a
	   finished value. */
	core->tandu_variant_new_nil(&v);
	return v;
}
static void inst_notification(void *p_data, int p_notification) { (void)p_data; (void)p_notification; calls++; }

/* Static because its address is given to the engine and has to remain valid after holder_register
   returns. */
static tandu_pluginscript_language_desc language;

/* Has to run before the description is registered. Running it again writes the same values, so a
   repeated registration is harmless to the contents. */
static void fill_language(void) {
	/* Clearing first makes each field not assigned below null or zero, which marks an optional
	   callback as absent. */
	memset(&language, 0, sizeof(language));
	language.name = "HolderLanguage";
	language.type = "HolderScript";
	language.extension = "holdlang";
	/* The list must agree with the extension set just above: both say "holdlang". */
	language.recognized_extensions = lang_extensions;
	language.reserved_words = lang_empty;
	language.comment_delimiters = lang_empty;
	language.string_delimiters = lang_empty;
	language.init = lang_init;
	language.finish = lang_finish;
	language.add_global_constant = lang_constant;
	/* The callbacks nest as the objects do: the language holds the script description, which in
	   turn holds the one for instances. */
	language.script_desc.init = script_init;
	language.script_desc.finish = script_finish;
	language.script_desc.instance_desc.init = inst_init;
	language.script_desc.instance_desc.finish = inst_finish;
	language.script_desc.instance_desc.set_prop = inst_set;
	language.script_desc.instance_desc.get_prop = inst_get;
	language.script_desc.instance_desc.call_method = inst_call;
	language.script_desc.instance_desc.notification = inst_notification;
}

/* AR/VR interface. */
static void *hs_new(tandu_object *p_owner) { (void)p_owner; calls++; return calloc(1, 1); }
static void hs_delete(void *p_data) { calls++; free(p_data); }
/* Makes a new string on each call and hands it over by value, so the receiver has to destroy it. */
static tandu_string hs_name(const void *p_data) { (void)p_data; calls++; return core->tandu_string_chars_to_utf8("Held headset"); }
static tandu_int hs_capabilities(const void *p_data) { (void)p_data; calls++; return 0; }
/* Fills three slots of the headset table that share this signature. A slot that should one day
   answer true needs a function of its own. */
static tandu_bool hs_false(const void *p_data) { (void)p_data; calls++; return 0; }
static void hs_set_anchors(void *p_data, tandu_bool p_enable) { (void)p_data; (void)p_enable; calls++; }
/* Reports that initialization did not succeed, so the headset can be registered and asked to start
   without ever becoming active. */
static tandu_bool hs_initialize(void *p_data) { (void)p_data; calls++; return 0; }
static void hs_uninitialize(void *p_data) { (void)p_data; calls++; }
static tandu_vector2 hs_size(const void *p_data) {
	tandu_vector2 size;
	(void)p_data;
	calls++;
	/* A small picture of 8 by 8, unlike the decoder's size of 0 by 0 below. */
	core->tandu_vector2_new(&size, 8, 8);
	return size;
}
/* Returns the camera transform unchanged, so both eyes look from the same place. p_camera is
   dereferenced and must not be null. */
static tandu_transform hs_eye(void *p_data, tandu_int p_eye, tandu_transform *p_camera) { (void)p_data; (void)p_eye; calls++; return *p_camera; }
/* Only counts: r_projection is not written, so the buffer keeps whatever the caller put there. */
static void hs_projection(void *p_data, tandu_real *r_projection, tandu_int p_eye, tandu_real p_aspect, tandu_real p_near, tandu_real p_far) {
	(void)p_data;
	(void)r_projection;
	(void)p_eye;
	(void)p_aspect;
	(void)p_near;
	(void)p_far;
	calls++;
}
static void hs_commit(void *p_data, tandu_int p_eye, tandu_rid *p_render_target, tandu_rect2 *p_rect) { (void)p_data; (void)p_eye; (void)p_render_target; (void)p_rect; calls++; }
static void hs_process(void *p_data) { (void)p_data; calls++; }
/* The initializers go by position, so their order must match the fields of the struct.
   Neighbouring slots with the same signature can be swapped without a compiler message. The table
   is static, so its address outlives the registration. */
static const tandu_arvr_interface_redozevi headset = { { 1, 1 }, hs_new, hs_delete, hs_name, hs_capabilities, hs_false, hs_set_anchors,
	hs_false, hs_false, hs_initialize, hs_uninitialize, hs_size, hs_eye, hs_projection, hs_commit, hs_process };

/* Video decoder: any file of the extension opens, with no sound and an
 * empty picture. */
static const char *video_extensions[] = { "holdvid" };
static void *dec_new(tandu_object *p_owner) { (void)p_owner; calls++; return calloc(1, 1); }
static void dec_delete(void *p_data) { calls++; free(p_data); }
static const char *dec_name(void) { calls++; return "held frames"; }
/* The count is written by hand and must be raised together with the array. The array is static and
   remains this library's, so the caller must not free it. */
static const char **dec_extensions(int *r_count) { calls++; *r_count = 1; return video_extensions; }
/* Claims success without reading p_file, so even an empty or damaged file with the right extension
   opens. */
static tandu_bool dec_open(void *p_data, void *p_file) { (void)p_data; (void)p_file; calls++; return 1; }
/* Stands in two slots of the decoder table, both of which therefore report zero. */
static float dec_float(const void *p_data) { (void)p_data; calls++; return 0; }
static void dec_seek(void *p_data, float p_time) { (void)p_data; (void)p_time; calls++; }
static void dec_track(void *p_data, int p_track) { (void)p_data; (void)p_track; calls++; }
static void dec_update(void *p_data, float p_delta) { (void)p_data; (void)p_delta; calls++; }
/* Null means there is no frame to show, however often dec_update has been called. */
static tandu_pool_byte_array *dec_frame(void *p_data) { (void)p_data; calls++; return NULL; }
/* Zero frames delivered, and r_buffer is left alone, so a caller must go by the return value and
   not read the buffer. */
static int dec_audio(void *p_data, float *r_buffer, int p_frames) { (void)p_data; (void)r_buffer; (void)p_frames; calls++; return 0; }
/* Used for two neighbouring integer slots, in keeping with a file that has no sound. */
static int dec_int(const void *p_data) { (void)p_data; calls++; return 0; }
static tandu_vector2 dec_size(const void *p_data) {
	tandu_vector2 size;
	(void)p_data;
	calls++;
	core->tandu_vector2_new(&size, 0, 0);
	return size;
}
/* Positional like the headset table: dec_float and dec_int each appear twice in a row for
   different fields. */
static const tandu_videodecoder_interface_redozevi decoder = { { 0, 1, 0 }, dec_new, dec_delete, dec_name, dec_extensions, dec_open,
	dec_float, dec_float, dec_seek, dec_track, dec_update, dec_frame, dec_audio, dec_int, dec_int, dec_size };

/* Network peers: nothing to read, nothing sent. */
static tandu_error net_get_data(void *p_data, uint8_t *r_buffer, int p_bytes) { (void)p_data; (void)r_buffer; (void)p_bytes; calls++; return HOLDER_FAILED; }
static tandu_error net_get_partial(void *p_data, uint8_t *r_buffer, int p_bytes, int *r_received) { (void)p_data; (void)r_buffer; (void)p_bytes; *r_received = 0; calls++; return HOLDER_OK; }
static tandu_error net_put_data(void *p_data, const uint8_t *p_buffer, int p_bytes) { (void)p_data; (void)p_buffer; (void)p_bytes; calls++; return HOLDER_OK; }
/* Reports all bytes as sent although they are dropped: for 100 bytes r_sent becomes 100. With 0
   here, a caller that loops until everything is sent would not finish. */
static tandu_error net_put_partial(void *p_data, const uint8_t *p_buffer, int p_bytes, int *r_sent) { (void)p_data; (void)p_buffer; *r_sent = p_bytes; calls++; return HOLDER_OK; }
/* Fits any slot that takes a const data pointer and returns an int, so it fills one in the stream
   table, two in the packet table and six in the multiplayer table. Its count alone cannot tell
   which slot was called. */
static int net_count(const void *p_data) { (void)p_data; calls++; return 0; }
/* Both outputs are set before failing, so a caller that looks at them despite the error finds an
   empty packet and not stray values. */
static tandu_error net_get_packet(void *p_data, const uint8_t **r_buffer, int *r_size) { (void)p_data; *r_buffer = NULL; *r_size = 0; calls++; return HOLDER_FAILED; }
static tandu_error net_put_packet(void *p_data, const uint8_t *p_buffer, int p_size) { (void)p_data; (void)p_buffer; (void)p_size; calls++; return HOLDER_OK; }
static void net_set_int(void *p_data, int p_value) { (void)p_data; (void)p_value; calls++; }
static tandu_bool net_false(const void *p_data) { (void)p_data; calls++; return 0; }
static void net_poll(void *p_data) { (void)p_data; calls++; }
static void net_set_bool(void *p_data, tandu_bool p_value) { (void)p_data; (void)p_value; calls++; }
/* The network callbacks ignore p_data and the table is constant, so one table can be bound to any
   number of peers. */
static const tandu_net_stream_peer stream_peer = { { 3, 1 }, NULL, net_get_data, net_get_partial, net_put_data, net_put_partial, net_count };
static const tandu_net_packet_peer packet_peer = { { 3, 1 }, NULL, net_get_packet, net_put_packet, net_count, net_count };
/* Begins with the same four packet functions as packet_peer, then adds its own. It is filled by
   position, so a new function must go exactly where the struct has its field. */
static const tandu_net_multiplayer_peer multiplayer_peer = { { 3, 1 }, NULL, net_get_packet, net_put_packet, net_count, net_count,
	net_set_int, net_count, net_set_int, net_count, net_false, net_poll, net_count, net_set_bool, net_false, net_count };

/* Makes the registration the named entry makes; p_target is the native
 * script handle for the native-script entries and the peer object for the
 * network ones. 0 for a name it does not know. */
int holder_register(const char *p_entry, void *p_target) {
	if (!strcmp(p_entry, "tandu_register_native_call_type")) {
		core->tandu_register_native_call_type("holder_call", holder_call);
	} else if (!strcmp(p_entry, "tandu_nativescript_register_class")) {
		register_class(p_target, 0);
	} else if (!strcmp(p_entry, "tandu_nativescript_register_tool_class")) {
		register_class(p_target, 1);
	} else if (!strcmp(p_entry, "tandu_nativescript_register_method")) {
		tandu_method_options options = { TANDU_RPC_MODE_DISABLED };
		tandu_method_callback method = { cls_method, NULL, NULL };
		/* The class is registered in the same request, so the caller need not ask for it first. */
		register_class(p_target, 0);
		nativescript->tandu_nativescript_register_method(p_target, "HolderClass", "held_method", options, method);
	} else if (!strcmp(p_entry, "tandu_nativescript_register_property")) {
		tandu_property_options options;
		tandu_property_set_callback set = { cls_set, NULL, NULL };
		tandu_property_get_callback get = { cls_get, NULL, NULL };
		/* Must come before the string and the variant are constructed, or it would wipe them. It
		   also leaves the options not set here at zero. */
		memset(&options, 0, sizeof(options));
		/* Agrees with the integer default and with cls_get, which returns an integer. */
		options.type = 2; /* int */
		core->tandu_string_new(&options.hint_string);
		core->tandu_variant_new_int(&options.default_value, 0);
		register_class(p_target, 0);
		nativescript->tandu_nativescript_register_property(p_target, "HolderClass", "held_property", &options, set, get);
		/* Destroyed only after the registration, which reads both through the pointer to options.
		   They are this function's own values and would leak otherwise. */
		core->tandu_string_destroy(&options.hint_string);
		core->tandu_variant_destroy(&options.default_value);
	} else if (!strcmp(p_entry, "tandu_nativescript_register_signal")) {
		tandu_signal_record signal;
		/* As with the property options, clearing comes before the name is made. Fields left at
		   zero describe a signal without arguments. */
		memset(&signal, 0, sizeof(signal));
		signal.name = core->tandu_string_chars_to_utf8("held_signal");
		register_class(p_target, 0);
		nativescript->tandu_nativescript_register_signal(p_target, "HolderClass", &signal);
		core->tandu_string_destroy(&signal.name);
	} else if (!strcmp(p_entry, "tandu_nativescript_register_instance_binding_data_functions")) {
		tandu_instance_binding_functions functions;
		memset(&functions, 0, sizeof(functions));
		functions.alloc_instance_binding_data = bind_alloc;
		functions.free_instance_binding_data = bind_free;
		/* The functions are passed by value, so the local struct may go out of scope. Registering
		   again replaces the stored index, and holder_binding_index then shows only the latest. */
		binding_index = nativescript_11->tandu_nativescript_register_instance_binding_data_functions(functions);
	} else if (!strcmp(p_entry, "tandu_pluginscript_register_language")) {
		/* The description must be complete before its address goes to the engine on the next line. */
		fill_language();
		pluginscript->tandu_pluginscript_register_language(&language);
	} else if (!strcmp(p_entry, "tandu_arvr_register_interface")) {
		arvr->tandu_arvr_register_interface(&headset);
	} else if (!strcmp(p_entry, "tandu_videodecoder_register_decoder")) {
		videodecoder->tandu_videodecoder_register_decoder(&decoder);
	} else if (!strcmp(p_entry, "tandu_net_bind_stream_peer")) {
		/* Here p_target is the peer object itself, not a script handle, and a wrong kind of
		   pointer would go unnoticed by the cast. */
		net->tandu_net_bind_stream_peer((tandu_object *)p_target, &stream_peer);
	} else if (!strcmp(p_entry, "tandu_net_bind_packet_peer")) {
		net->tandu_net_bind_packet_peer((tandu_object *)p_target, &packet_peer);
	} else if (!strcmp(p_entry, "tandu_net_bind_multiplayer_peer")) {
		net->tandu_net_bind_multiplayer_peer((tandu_object *)p_target, &multiplayer_peer);
	} else {
		/* Reached only when no name matched, so nothing has been registered and the counters are
		   unchanged. */
		return 0;
	}
	return 1;
}
