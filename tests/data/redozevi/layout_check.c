/* The C interface's layouts, checked by the compiler for the host it is
 * compiled for: every offset of 32-bit x86 by number, and those of a 64-bit
 * host as their fields' sizes add up. */
#include "tandu_native.h"

#include <stddef.h>

/* Turns sizes and offsets of the interface's structs into compile-time assertions, so a layout
   that drifts stops the build and nothing has to be run. Each condition is also stringized into
   its own message, which lets the compiler name the broken equation. Checks written with the
   pointer size or independent of it come first, then one of two branches is chosen by
   TANDU_POINTER_SIZE. The numbers are the binary contract with separately built libraries, so a
   failing line means that the header moved a field. */
#define LAYOUT(m_cond) _Static_assert(m_cond, #m_cond)

/* The next field closes the header: 12 + 4 = 16 bytes with 4-byte pointers, 16 + 8 = 24 with
   8-byte ones. Later checks start their tables from these two sizes. */
LAYOUT(sizeof(tandu_api_header) == (TANDU_POINTER_SIZE == 4 ? 16 : 24));
LAYOUT(offsetof(tandu_api_header, next) == (TANDU_POINTER_SIZE == 4 ? 12 : 16));
LAYOUT(sizeof(tandu_rid) == 8);
LAYOUT(sizeof(tandu_vector2) == 8);
LAYOUT(sizeof(tandu_vector3) == 12);
/* A basis is three vectors of 12 bytes, and a transform adds one more for its origin: 36 + 12 =
   48. */
LAYOUT(sizeof(tandu_basis) == 36);
LAYOUT(sizeof(tandu_transform) == 48);
LAYOUT(sizeof(tandu_color) == 16);
LAYOUT(sizeof(tandu_variant_call_error) == 12);
LAYOUT(sizeof(tandu_method_options) == 4);
LAYOUT(sizeof(tandu_terminate_options) == 1);
LAYOUT(sizeof(tandu_class_create_callback) == 3 * TANDU_POINTER_SIZE);
LAYOUT(sizeof(tandu_instance_binding_functions) == 6 * TANDU_POINTER_SIZE);

#if TANDU_POINTER_SIZE == 4
LAYOUT(sizeof(tandu_variant) == 24);
LAYOUT(sizeof(tandu_string) == 4);
LAYOUT(sizeof(tandu_init_options) == 48);
/* The three hashes take 8 bytes each, from 4 to 28. The first can start at 4 because the i386
   System V ABI aligns 64-bit integers inside structs to 4 bytes; a 32-bit target that aligns them
   to 8 would fail here. */
LAYOUT(offsetof(tandu_init_options, core_api_hash) == 4);
LAYOUT(offsetof(tandu_init_options, editor_api_hash) == 12);
LAYOUT(offsetof(tandu_init_options, no_api_hash) == 20);
LAYOUT(offsetof(tandu_init_options, report_version_mismatch) == 28);
LAYOUT(offsetof(tandu_init_options, report_loading_error) == 32);
LAYOUT(offsetof(tandu_init_options, library) == 36);
LAYOUT(offsetof(tandu_init_options, api_struct) == 40);
LAYOUT(offsetof(tandu_init_options, active_library_path) == 44);
LAYOUT(offsetof(tandu_core_api_struct, num_extensions) == 16);
LAYOUT(offsetof(tandu_core_api_struct, extensions) == 20);
LAYOUT(offsetof(tandu_core_api_struct, tandu_color_new_rgba) == 24);
/* The total size catches an added or lost slot, but not one that moved. Pinning slot 730, counted
   from zero, also catches an entry inserted before it and balanced by a removal after it. */
LAYOUT(offsetof(tandu_core_api_struct, tandu_object_destroy) == 24 + 730 * 4);
LAYOUT(sizeof(tandu_core_api_struct) == 24 + 744 * 4);
LAYOUT(offsetof(tandu_core_1_1_api_struct, tandu_color_to_abgr32) == 16);
LAYOUT(sizeof(tandu_core_1_1_api_struct) == 16 + 35 * 4);
LAYOUT(sizeof(tandu_nativescript_api_struct) == 16 + 6 * 4);
LAYOUT(sizeof(tandu_nativescript_1_1_api_struct) == 16 + 13 * 4);
/* The default value is the last field and is held inline, not by pointer: 20 + 24 bytes of variant
   = 44. */
LAYOUT(sizeof(tandu_property_options) == 44);
LAYOUT(offsetof(tandu_property_options, hint_string) == 12);
LAYOUT(offsetof(tandu_property_options, usage) == 16);
LAYOUT(offsetof(tandu_property_options, default_value) == 20);
LAYOUT(sizeof(tandu_signal_argument_record) == 44);
LAYOUT(offsetof(tandu_signal_argument_record, default_value) == 20);
LAYOUT(offsetof(tandu_signal_record, args) == 8);
LAYOUT(offsetof(tandu_signal_record, num_default_args) == 12);
LAYOUT(sizeof(tandu_method_argument_record) == 16);
LAYOUT(offsetof(tandu_net_stream_peer, data) == 8);
LAYOUT(offsetof(tandu_net_stream_peer, get_data) == 12);
LAYOUT(offsetof(tandu_net_stream_peer, get_available_bytes) == 28);
LAYOUT(offsetof(tandu_net_packet_peer, get_max_packet_size) == 24);
LAYOUT(offsetof(tandu_net_multiplayer_peer, set_transfer_mode) == 28);
LAYOUT(offsetof(tandu_net_multiplayer_peer, get_connection_status) == 64);
LAYOUT(offsetof(tandu_videodecoder_interface_redozevi, constructor) == 12);
LAYOUT(offsetof(tandu_videodecoder_interface_redozevi, open_file) == 28);
LAYOUT(offsetof(tandu_videodecoder_interface_redozevi, get_videoframe) == 52);
LAYOUT(offsetof(tandu_videodecoder_interface_redozevi, get_texture_size) == 68);
LAYOUT(sizeof(tandu_videodecoder_interface_redozevi) == 72);
LAYOUT(offsetof(tandu_arvr_interface_redozevi, constructor) == 8);
LAYOUT(offsetof(tandu_arvr_interface_redozevi, get_name) == 16);
LAYOUT(offsetof(tandu_arvr_interface_redozevi, is_initialized) == 36);
LAYOUT(offsetof(tandu_arvr_interface_redozevi, get_render_targetsize) == 48);
LAYOUT(offsetof(tandu_arvr_interface_redozevi, fill_projection_for_eye) == 56);
LAYOUT(offsetof(tandu_arvr_interface_redozevi, process) == 64);
LAYOUT(sizeof(tandu_arvr_interface_redozevi) == 68);
LAYOUT(sizeof(tandu_arvr_api_struct) == 16 + 11 * 4);
/* The descriptors nest by value: an instance description of 40 bytes at 8 makes a script
   description of 48, and that one at 132 makes 180. */
LAYOUT(sizeof(tandu_pluginscript_language_desc) == 180);
LAYOUT(offsetof(tandu_pluginscript_language_desc, recognized_extensions) == 12);
LAYOUT(offsetof(tandu_pluginscript_language_desc, string_delimiters) == 32);
/* The flags are single bytes, so the second follows at 37 and two bytes of padding bring the next
   pointer to 40. */
LAYOUT(offsetof(tandu_pluginscript_language_desc, has_named_classes) == 36);
LAYOUT(offsetof(tandu_pluginscript_language_desc, supports_builtin_mode) == 37);
LAYOUT(offsetof(tandu_pluginscript_language_desc, get_template) == 40);
LAYOUT(offsetof(tandu_pluginscript_language_desc, add_global_constant) == 64);
LAYOUT(offsetof(tandu_pluginscript_language_desc, debug_parse_stack_level_expression) == 100);
LAYOUT(offsetof(tandu_pluginscript_language_desc, get_public_constants) == 108);
LAYOUT(offsetof(tandu_pluginscript_language_desc, script_desc) == 132);
LAYOUT(sizeof(tandu_pluginscript_script_desc) == 48);
LAYOUT(offsetof(tandu_pluginscript_script_desc, instance_desc) == 8);
LAYOUT(sizeof(tandu_pluginscript_instance_desc) == 40);
LAYOUT(offsetof(tandu_pluginscript_instance_desc, notification) == 20);
LAYOUT(offsetof(tandu_pluginscript_instance_desc, refcount_incremented) == 32);
LAYOUT(offsetof(tandu_pluginscript_instance_desc, refcount_decremented) == 36);
LAYOUT(sizeof(tandu_pluginscript_script_manifest) == 32);
LAYOUT(offsetof(tandu_pluginscript_script_manifest, is_tool) == 8);
LAYOUT(offsetof(tandu_pluginscript_script_manifest, base) == 12);
LAYOUT(offsetof(tandu_pluginscript_script_manifest, properties) == 28);
#else
/* This branch takes any pointer size other than 4, but its numbers hold for 8-byte pointers. */
LAYOUT(sizeof(tandu_variant) == 32);
LAYOUT(sizeof(tandu_string) == 8);
LAYOUT(offsetof(tandu_init_options, core_api_hash) == 8);
LAYOUT(offsetof(tandu_init_options, report_version_mismatch) == 32);
LAYOUT(offsetof(tandu_init_options, active_library_path) == 64);
LAYOUT(sizeof(tandu_init_options) == 72);
/* After the 24-byte header come a 4-byte count, 4 bytes of padding and an 8-byte pointer, so the
   first function slot is at 40, not at 24 + 12 = 36. */
LAYOUT(offsetof(tandu_core_api_struct, tandu_color_new_rgba) == 40);
LAYOUT(sizeof(tandu_core_api_struct) == 40 + 744 * 8);
LAYOUT(offsetof(tandu_core_1_1_api_struct, tandu_color_to_abgr32) == 24);
LAYOUT(offsetof(tandu_property_options, default_value) == 32);
LAYOUT(sizeof(tandu_property_options) == 64);
LAYOUT(sizeof(tandu_signal_argument_record) == 64);
LAYOUT(sizeof(tandu_method_argument_record) == 24);
LAYOUT(offsetof(tandu_pluginscript_language_desc, has_named_classes) == 72);
LAYOUT(offsetof(tandu_pluginscript_language_desc, get_template) == 80);
LAYOUT(offsetof(tandu_pluginscript_language_desc, script_desc) == 264);
LAYOUT(sizeof(tandu_pluginscript_language_desc) == 264 + 96);
LAYOUT(offsetof(tandu_pluginscript_instance_desc, refcount_decremented) == 72);
LAYOUT(offsetof(tandu_pluginscript_script_manifest, base) == 24);
LAYOUT(sizeof(tandu_pluginscript_script_manifest) == 64);
#endif

/* Something to compile. */
int tandu_layout_checked(void) {
	/* The result tells a caller which branch was compiled: 4 means the 32-bit numbers. */
	return TANDU_POINTER_SIZE;
}
