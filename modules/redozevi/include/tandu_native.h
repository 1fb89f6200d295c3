/* The C interface between the engine and the native libraries it loads.
 *
 * A library exports <prefix>redozevi_init (and optionally
 * <prefix>redozevi_terminate and <prefix>redozevi_singleton; native-script
 * libraries <prefix>nativescript_init and the other hooks), the prefix being
 * the library description's symbol prefix ("tandu_" unless it says
 * otherwise). The init entry receives tandu_init_options, whose api_struct
 * leads to every table: newer core versions through each header's next,
 * the extension tables through the core table's extension list (look an
 * extension up by its type, not by its position).
 *
 * Value types are opaque blocks holding the engine's value in place, with
 * the engine's size and alignment on this build (a variant on 32-bit x86
 * excepted, see below). Whoever
 * constructs, copies or receives a value destroys it once with its
 * tandu_<type>_destroy; math values need no destruction.
 *
 * The table slots come from tandu_api_list.inc, in order. */
#ifndef TANDU_NATIVE_H
#define TANDU_NATIVE_H

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

#if UINTPTR_MAX == 0xffffffffu
#define TANDU_POINTER_SIZE 4
/* Type code, padding, then a 16-byte payload. */
#define TANDU_VARIANT_SIZE 24
#else
#define TANDU_POINTER_SIZE 8
/* Type code, padding, then a 24-byte payload (an object takes two pointers
 * and its id). */
#define TANDU_VARIANT_SIZE 32
#endif

typedef uint8_t tandu_bool;
#define TANDU_TRUE 1
#define TANDU_FALSE 0
typedef int32_t tandu_int;
typedef float tandu_real;
typedef int32_t tandu_error;
typedef void tandu_object;
typedef void tandu_method_bind;

/* Handles are one pointer; math values are floats. A variant's payload is
 * 8-aligned on 64-bit hosts; on 32-bit x86 the block is 4-aligned, so that
 * records holding one after five 32-bit fields are 44 bytes. */
#if TANDU_POINTER_SIZE == 4
typedef uint32_t tandu_variant_word;
#else
typedef uint64_t tandu_variant_word;
#endif
typedef struct tandu_variant {
	tandu_variant_word _opaque[TANDU_VARIANT_SIZE / sizeof(tandu_variant_word)];
} tandu_variant;
#define TANDU_OPAQUE(m_name, m_word, m_size)          \
	typedef struct m_name {                           \
		m_word _opaque[(m_size) / sizeof(m_word)];    \
	} m_name
TANDU_OPAQUE(tandu_string, uintptr_t, TANDU_POINTER_SIZE);
TANDU_OPAQUE(tandu_char_string, uintptr_t, TANDU_POINTER_SIZE);
TANDU_OPAQUE(tandu_string_name, uintptr_t, TANDU_POINTER_SIZE);
TANDU_OPAQUE(tandu_node_path, uintptr_t, TANDU_POINTER_SIZE);
/* A handle is an index with a generation, 64 bits on every host. */
TANDU_OPAQUE(tandu_rid, uint64_t, 8);
TANDU_OPAQUE(tandu_array, uintptr_t, TANDU_POINTER_SIZE);
TANDU_OPAQUE(tandu_dictionary, uintptr_t, TANDU_POINTER_SIZE);
TANDU_OPAQUE(tandu_pool_byte_array, uintptr_t, TANDU_POINTER_SIZE);
TANDU_OPAQUE(tandu_pool_int_array, uintptr_t, TANDU_POINTER_SIZE);
TANDU_OPAQUE(tandu_pool_real_array, uintptr_t, TANDU_POINTER_SIZE);
TANDU_OPAQUE(tandu_pool_string_array, uintptr_t, TANDU_POINTER_SIZE);
TANDU_OPAQUE(tandu_pool_vector2_array, uintptr_t, TANDU_POINTER_SIZE);
TANDU_OPAQUE(tandu_pool_vector3_array, uintptr_t, TANDU_POINTER_SIZE);
TANDU_OPAQUE(tandu_pool_color_array, uintptr_t, TANDU_POINTER_SIZE);
TANDU_OPAQUE(tandu_vector2, float, 8);
TANDU_OPAQUE(tandu_vector3, float, 12);
TANDU_OPAQUE(tandu_rect2, float, 16);
TANDU_OPAQUE(tandu_plane, float, 16);
TANDU_OPAQUE(tandu_quat, float, 16);
TANDU_OPAQUE(tandu_aabb, float, 24);
TANDU_OPAQUE(tandu_basis, float, 36);
TANDU_OPAQUE(tandu_transform, float, 48);
TANDU_OPAQUE(tandu_transform2d, float, 24);
TANDU_OPAQUE(tandu_color, float, 16);
#undef TANDU_OPAQUE

/* Read and write accesses of the pooled arrays: engine objects native code
 * holds by pointer only, ended with their own destroy function. */
#define TANDU_POOL_ACCESS(m_kind)                                                      \
	typedef struct tandu_pool_##m_kind##_array_read_access tandu_pool_##m_kind##_array_read_access; \
	typedef struct tandu_pool_##m_kind##_array_write_access tandu_pool_##m_kind##_array_write_access
TANDU_POOL_ACCESS(byte);
TANDU_POOL_ACCESS(int);
TANDU_POOL_ACCESS(real);
TANDU_POOL_ACCESS(string);
TANDU_POOL_ACCESS(vector2);
TANDU_POOL_ACCESS(vector3);
TANDU_POOL_ACCESS(color);
#undef TANDU_POOL_ACCESS

/* The engine's variant type codes and operators. */
typedef int32_t tandu_variant_type;
typedef int32_t tandu_variant_operator;

typedef struct tandu_variant_call_error {
	int32_t error; /* 0 ok, 1 invalid method, 2 invalid argument, 3 too many, 4 too few, 5 instance is null */
	int32_t argument;
	tandu_variant_type expected;
} tandu_variant_call_error;

typedef struct tandu_api_version {
	uint32_t major;
	uint32_t minor;
} tandu_api_version;

enum {
	TANDU_API_CORE = 0,
	TANDU_API_EXT_NATIVESCRIPT = 1,
	TANDU_API_EXT_PLUGINSCRIPT = 2,
	TANDU_API_EXT_ANDROID = 3,
	TANDU_API_EXT_ARVR = 4,
	TANDU_API_EXT_VIDEODECODER = 5,
	TANDU_API_EXT_NET = 6
};

typedef struct tandu_api_header {
	uint32_t type;
	tandu_api_version version;
	const struct tandu_api_header *next;
} tandu_api_header;

typedef tandu_object *(*tandu_class_constructor)(void);
typedef tandu_variant (*native_call_cb)(void *p_procedure, tandu_array *p_arguments);
/* The type of a slot whose entry is not built yet: it reports and returns 0. */
typedef uint64_t (*tandu_not_built_fn)(void);

/* Native-script records. Callback records are passed by value. */
typedef struct tandu_class_create_callback {
	void *(*create_func)(tandu_object *p_owner, void *p_method_data);
	void *method_data;
	void (*free_func)(void *p_method_data);
} tandu_class_create_callback;

typedef struct tandu_class_destroy_callback {
	void (*destroy_func)(tandu_object *p_owner, void *p_method_data, void *p_user_data);
	void *method_data;
	void (*free_func)(void *p_method_data);
} tandu_class_destroy_callback;

typedef struct tandu_method_callback {
	tandu_variant (*method)(tandu_object *p_owner, void *p_method_data, void *p_user_data, int p_num_args, tandu_variant **p_args);
	void *method_data;
	void (*free_func)(void *p_method_data);
} tandu_method_callback;

typedef struct tandu_property_set_callback {
	void (*set_func)(tandu_object *p_owner, void *p_method_data, void *p_user_data, tandu_variant *p_value);
	void *method_data;
	void (*free_func)(void *p_method_data);
} tandu_property_set_callback;

typedef struct tandu_property_get_callback {
	tandu_variant (*get_func)(tandu_object *p_owner, void *p_method_data, void *p_user_data);
	void *method_data;
	void (*free_func)(void *p_method_data);
} tandu_property_get_callback;

/* Remote-call modes of methods and properties. */
enum {
	TANDU_RPC_MODE_DISABLED,
	TANDU_RPC_MODE_REMOTE,
	TANDU_RPC_MODE_MASTER,
	TANDU_RPC_MODE_PUPPET,
	TANDU_RPC_MODE_REMOTESYNC,
	TANDU_RPC_MODE_MASTERSYNC,
	TANDU_RPC_MODE_PUPPETSYNC
};

typedef struct tandu_method_options {
	int32_t rpc_mode;
} tandu_method_options;

typedef struct tandu_property_options {
	int32_t rset_mode;
	int32_t type;
	int32_t hint;
	tandu_string hint_string;
	int32_t usage;
	tandu_variant default_value;
} tandu_property_options;

typedef struct tandu_signal_argument_record {
	tandu_string name;
	int32_t type;
	int32_t hint;
	tandu_string hint_string;
	int32_t usage;
	tandu_variant default_value;
} tandu_signal_argument_record;

typedef struct tandu_signal_record {
	tandu_string name;
	int32_t num_args;
	tandu_signal_argument_record *args;
	int32_t num_default_args;
	tandu_variant *default_args; /* not read */
} tandu_signal_record;

typedef struct tandu_method_argument_record {
	tandu_string name;
	int32_t type;
	int32_t hint;
	tandu_string hint_string;
} tandu_method_argument_record;

typedef struct tandu_instance_binding_functions {
	void *(*alloc_instance_binding_data)(void *p_data, const void *p_global_type_tag, tandu_object *p_object);
	void (*free_instance_binding_data)(void *p_data, void *p_binding);
	void (*refcount_incremented_instance_binding)(void *p_binding, tandu_object *p_object);
	tandu_bool (*refcount_decremented_instance_binding)(void *p_binding, tandu_object *p_object);
	void *data;
	void (*free_func)(void *p_data);
} tandu_instance_binding_functions;

/* Network transports a library supplies (bound with the networking
 * extension's entries). The first 8 bytes of each table are the library's
 * own; data is passed first to every callback. The library keeps a bound
 * table alive and unchanged while the engine object uses it. */
typedef struct tandu_net_stream_peer {
	tandu_api_version version;
	void *data;
	tandu_error (*get_data)(void *p_data, uint8_t *r_buffer, int p_bytes);
	tandu_error (*get_partial_data)(void *p_data, uint8_t *r_buffer, int p_bytes, int *r_received);
	tandu_error (*put_data)(void *p_data, const uint8_t *p_buffer, int p_bytes);
	tandu_error (*put_partial_data)(void *p_data, const uint8_t *p_buffer, int p_bytes, int *r_sent);
	int (*get_available_bytes)(const void *p_data);
} tandu_net_stream_peer;

typedef struct tandu_net_packet_peer {
	tandu_api_version version;
	void *data;
	tandu_error (*get_packet)(void *p_data, const uint8_t **r_buffer, int *r_size);
	tandu_error (*put_packet)(void *p_data, const uint8_t *p_buffer, int p_size);
	int (*get_available_packet_count)(const void *p_data);
	int (*get_max_packet_size)(const void *p_data);
} tandu_net_packet_peer;

typedef struct tandu_net_multiplayer_peer {
	tandu_api_version version;
	void *data;
	tandu_error (*get_packet)(void *p_data, const uint8_t **r_buffer, int *r_size);
	tandu_error (*put_packet)(void *p_data, const uint8_t *p_buffer, int p_size);
	int (*get_available_packet_count)(const void *p_data);
	int (*get_max_packet_size)(const void *p_data);
	void (*set_transfer_mode)(void *p_data, int p_mode);
	int (*get_transfer_mode)(const void *p_data);
	void (*set_target_peer)(void *p_data, int p_peer);
	int (*get_packet_peer)(const void *p_data);
	tandu_bool (*is_server)(const void *p_data);
	void (*poll)(void *p_data);
	int (*get_unique_id)(const void *p_data);
	void (*set_refuse_new_connections)(void *p_data, tandu_bool p_enable);
	tandu_bool (*is_refusing_new_connections)(const void *p_data);
	int (*get_connection_status)(const void *p_data);
} tandu_net_multiplayer_peer;

/* A video decoder a library supplies (registered with the video decoder
 * extension's entry). The engine keeps the pointer for the rest of the
 * process; the first three words are the library's own. data is what
 * constructor returned for the playback that owns the decoder object. */
typedef struct tandu_videodecoder_interface_redozevi {
	uint32_t reserved[3];
	void *(*constructor)(tandu_object *p_owner);
	void (*destructor)(void *p_data);
	const char *(*get_plugin_name)(void);
	const char **(*get_supported_extensions)(int *r_count);
	tandu_bool (*open_file)(void *p_data, void *p_file);
	float (*get_length)(const void *p_data);
	float (*get_playback_position)(const void *p_data);
	void (*seek)(void *p_data, float p_time);
	void (*set_audio_track)(void *p_data, int p_track);
	void (*update)(void *p_data, float p_delta);
	tandu_pool_byte_array *(*get_videoframe)(void *p_data);
	int (*get_audioframe)(void *p_data, float *r_buffer, int p_frames);
	int (*get_channels)(const void *p_data);
	int (*get_mix_rate)(const void *p_data);
	tandu_vector2 (*get_texture_size)(const void *p_data);
} tandu_videodecoder_interface_redozevi;

/* An AR/VR interface a library supplies (registered with the AR/VR
 * extension's entry). The engine keeps the pointer while the interface it
 * made lives: the library keeps the table alive and unchanged. data is what
 * constructor returned for the interface object that owns it. Every entry
 * must be set: a table with a null one is refused at registration. */
typedef struct tandu_arvr_interface_redozevi {
	tandu_api_version version;
	void *(*constructor)(tandu_object *p_owner);
	void (*destructor)(void *p_data);
	tandu_string (*get_name)(const void *p_data);
	tandu_int (*get_capabilities)(const void *p_data);
	tandu_bool (*get_anchor_detection_is_enabled)(const void *p_data);
	void (*set_anchor_detection_is_enabled)(void *p_data, tandu_bool p_enable);
	tandu_bool (*is_stereo)(const void *p_data);
	tandu_bool (*is_initialized)(const void *p_data);
	tandu_bool (*initialize)(void *p_data);
	void (*uninitialize)(void *p_data);
	tandu_vector2 (*get_render_targetsize)(const void *p_data);
	/* Eyes: 0 mono, 1 left, 2 right. */
	tandu_transform (*get_transform_for_eye)(void *p_data, tandu_int p_eye, tandu_transform *p_cam_transform);
	/* Fills 16 floats, column by column, over the identity. */
	void (*fill_projection_for_eye)(void *p_data, tandu_real *r_projection, tandu_int p_eye, tandu_real p_aspect, tandu_real p_z_near, tandu_real p_z_far);
	void (*commit_for_eye)(void *p_data, tandu_int p_eye, tandu_rid *p_render_target, tandu_rect2 *p_screen_rect);
	void (*process)(void *p_data);
} tandu_arvr_interface_redozevi;

/* A script language a library supplies (registered with the plug-in
 * script extension's entry). The engine copies the descriptor; the strings
 * and lists it points to stay the library's and must live as long as the
 * language (the engine copies them too, after checking them). A list is an
 * array of C strings ended by a null pointer, at most 4096 entries long.
 * Every entry gets its owner's data first: the language's (what init
 * returned), a script's (the manifest's data) or an instance's. */
typedef struct tandu_pluginscript_instance_desc {
	void *(*init)(void *p_script_data, tandu_object *p_owner);
	void (*finish)(void *p_data);
	tandu_bool (*set_prop)(void *p_data, const tandu_string *p_name, const tandu_variant *p_value);
	tandu_bool (*get_prop)(void *p_data, const tandu_string *p_name, tandu_variant *r_ret);
	tandu_variant (*call_method)(void *p_data, const tandu_string_name *p_method, const tandu_variant **p_args, int p_argcount, tandu_variant_call_error *r_error);
	void (*notification)(void *p_data, int p_notification);
	void *unused[2];
	void (*refcount_incremented)(void *p_data);
	tandu_bool (*refcount_decremented)(void *p_data);
} tandu_pluginscript_instance_desc;

/* What a script's compilation answers, by value; the engine reads it and
 * destroys its values. The value blocks keep the engine's alignment, so
 * the fields after is_tool start at the next pointer boundary. */
typedef struct tandu_pluginscript_script_manifest {
	void *data;
	tandu_string_name name;
	tandu_bool is_tool;
	tandu_string_name base;
	tandu_dictionary member_lines;
	tandu_array methods;
	tandu_array signals;
	tandu_array properties;
} tandu_pluginscript_script_manifest;

typedef struct tandu_pluginscript_script_desc {
	tandu_pluginscript_script_manifest (*init)(void *p_language_data, const tandu_string *p_path, const tandu_string *p_source, tandu_error *r_error);
	void (*finish)(void *p_data);
	tandu_pluginscript_instance_desc instance_desc;
} tandu_pluginscript_script_desc;

typedef struct tandu_pluginscript_language_desc {
	const char *name;
	const char *type;
	const char *extension;
	const char **recognized_extensions;
	void *(*init)(void);
	void (*finish)(void *p_data);
	const char **reserved_words;
	const char **comment_delimiters;
	const char **string_delimiters;
	tandu_bool has_named_classes;
	tandu_bool supports_builtin_mode;
	uint8_t padding[2];
	tandu_string (*get_template)(void *p_data, const tandu_string *p_class_name, const tandu_string *p_base_class_name);
	tandu_bool (*validate)(void *p_data, const tandu_string *p_script, int *r_line_error, int *r_col_error, tandu_string *r_test_error, const tandu_string *p_path, tandu_pool_string_array *r_functions);
	int (*find_function)(void *p_data, const tandu_string *p_function, const tandu_string *p_code);
	tandu_string (*make_function)(void *p_data, const tandu_string *p_class, const tandu_string *p_name, const tandu_pool_string_array *p_args);
	tandu_error (*complete_code)(void *p_data, const tandu_string *p_code, const tandu_string *p_base_path, tandu_object *p_owner, tandu_array *r_options, tandu_bool *r_force, tandu_string *r_call_hint);
	void (*auto_indent_code)(void *p_data, tandu_string *p_code, int p_from_line, int p_to_line);
	void (*add_global_constant)(void *p_data, const tandu_string *p_variable, const tandu_variant *p_value);
	tandu_string (*debug_get_error)(void *p_data);
	int (*debug_get_stack_level_count)(void *p_data);
	int (*debug_get_stack_level_line)(void *p_data, int p_level);
	tandu_string (*debug_get_stack_level_function)(void *p_data, int p_level);
	tandu_string (*debug_get_stack_level_source)(void *p_data, int p_level);
	void (*debug_get_stack_level_locals)(void *p_data, int p_level, tandu_pool_string_array *p_locals, tandu_array *p_values, int p_max_subitems, int p_max_depth);
	void (*debug_get_stack_level_members)(void *p_data, int p_level, tandu_pool_string_array *p_members, tandu_array *p_values, int p_max_subitems, int p_max_depth);
	void (*debug_get_globals)(void *p_data, tandu_pool_string_array *p_locals, tandu_array *p_values, int p_max_subitems, int p_max_depth);
	tandu_string (*debug_parse_stack_level_expression)(void *p_data, int p_level, const tandu_string *p_expression, int p_max_subitems, int p_max_depth);
	void (*get_public_functions)(void *p_data, tandu_array *r_functions);
	void (*get_public_constants)(void *p_data, tandu_dictionary *r_constants);
	void *unused[5];
	tandu_pluginscript_script_desc script_desc;
} tandu_pluginscript_language_desc;

/* The tables. Each takes the list's lines of its own table. */
#define TANDU_API(m_table, m_result, m_name, m_args) TANDU_PICK_##m_table(m_result(*m_name) m_args;)
#define TANDU_API_STUB(m_table, m_name) TANDU_PICK_##m_table(tandu_not_built_fn m_name;)
#define TANDU_PICK_core_1_0(x)
#define TANDU_PICK_core_1_1(x)
#define TANDU_PICK_nativescript_1_0(x)
#define TANDU_PICK_nativescript_1_1(x)
#define TANDU_PICK_pluginscript_1_0(x)
#define TANDU_PICK_android_1_0(x)
#define TANDU_PICK_arvr_1_1(x)
#define TANDU_PICK_videodecoder_0_1(x)
#define TANDU_PICK_net_3_1(x)

typedef struct tandu_core_api_struct {
	uint32_t type;
	tandu_api_version version;
	const tandu_api_header *next;
	uint32_t num_extensions;
	const tandu_api_header **extensions;
#undef TANDU_PICK_core_1_0
#define TANDU_PICK_core_1_0(x) x
#include "tandu_api_list.inc"
#undef TANDU_PICK_core_1_0
#define TANDU_PICK_core_1_0(x)
} tandu_core_api_struct;

typedef struct tandu_core_1_1_api_struct {
	uint32_t type;
	tandu_api_version version;
	const tandu_api_header *next;
#undef TANDU_PICK_core_1_1
#define TANDU_PICK_core_1_1(x) x
#include "tandu_api_list.inc"
#undef TANDU_PICK_core_1_1
#define TANDU_PICK_core_1_1(x)
} tandu_core_1_1_api_struct;

typedef struct tandu_nativescript_api_struct {
	uint32_t type;
	tandu_api_version version;
	const tandu_api_header *next;
#undef TANDU_PICK_nativescript_1_0
#define TANDU_PICK_nativescript_1_0(x) x
#include "tandu_api_list.inc"
#undef TANDU_PICK_nativescript_1_0
#define TANDU_PICK_nativescript_1_0(x)
} tandu_nativescript_api_struct;

typedef struct tandu_nativescript_1_1_api_struct {
	uint32_t type;
	tandu_api_version version;
	const tandu_api_header *next;
#undef TANDU_PICK_nativescript_1_1
#define TANDU_PICK_nativescript_1_1(x) x
#include "tandu_api_list.inc"
#undef TANDU_PICK_nativescript_1_1
#define TANDU_PICK_nativescript_1_1(x)
} tandu_nativescript_1_1_api_struct;

typedef struct tandu_pluginscript_api_struct {
	uint32_t type;
	tandu_api_version version;
	const tandu_api_header *next;
#undef TANDU_PICK_pluginscript_1_0
#define TANDU_PICK_pluginscript_1_0(x) x
#include "tandu_api_list.inc"
#undef TANDU_PICK_pluginscript_1_0
#define TANDU_PICK_pluginscript_1_0(x)
} tandu_pluginscript_api_struct;

typedef struct tandu_android_api_struct {
	uint32_t type;
	tandu_api_version version;
	const tandu_api_header *next;
#undef TANDU_PICK_android_1_0
#define TANDU_PICK_android_1_0(x) x
#include "tandu_api_list.inc"
#undef TANDU_PICK_android_1_0
#define TANDU_PICK_android_1_0(x)
} tandu_android_api_struct;

typedef struct tandu_arvr_api_struct {
	uint32_t type;
	tandu_api_version version;
	const tandu_api_header *next;
#undef TANDU_PICK_arvr_1_1
#define TANDU_PICK_arvr_1_1(x) x
#include "tandu_api_list.inc"
#undef TANDU_PICK_arvr_1_1
#define TANDU_PICK_arvr_1_1(x)
} tandu_arvr_api_struct;

typedef struct tandu_videodecoder_api_struct {
	uint32_t type;
	tandu_api_version version;
	const tandu_api_header *next;
#undef TANDU_PICK_videodecoder_0_1
#define TANDU_PICK_videodecoder_0_1(x) x
#include "tandu_api_list.inc"
#undef TANDU_PICK_videodecoder_0_1
#define TANDU_PICK_videodecoder_0_1(x)
} tandu_videodecoder_api_struct;

typedef struct tandu_net_api_struct {
	uint32_t type;
	tandu_api_version version;
	const tandu_api_header *next;
#undef TANDU_PICK_net_3_1
#define TANDU_PICK_net_3_1(x) x
#include "tandu_api_list.inc"
#undef TANDU_PICK_net_3_1
#define TANDU_PICK_net_3_1(x)
} tandu_net_api_struct;

#undef TANDU_API
#undef TANDU_API_STUB

/* Handed to <prefix>redozevi_init; valid during the call only. */
typedef struct tandu_init_options {
	tandu_bool in_editor;
	uint64_t core_api_hash;
	uint64_t editor_api_hash;
	uint64_t no_api_hash;
	void (*report_version_mismatch)(const tandu_object *p_library, const char *p_what, tandu_api_version p_want, tandu_api_version p_have);
	void (*report_loading_error)(const tandu_object *p_library, const char *p_what);
	tandu_object *library;
	const tandu_core_api_struct *api_struct;
	const tandu_string *active_library_path;
} tandu_init_options;

/* Handed to <prefix>redozevi_terminate. */
typedef struct tandu_terminate_options {
	tandu_bool in_editor;
} tandu_terminate_options;

#ifdef __cplusplus
}
#endif

#endif /* TANDU_NATIVE_H */
