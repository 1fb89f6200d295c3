#pragma once

// Script classes written in native code. A library describes its classes
// from its "nativescript_init" hook through the native-script C tables;
// the descriptions (NativeScriptDesc) live in the language's class table of
// that library. A NativeScript names one class of one library and finds its
// description whenever it needs it; its instances route an object's
// properties, calls and notifications to the library's functions, walking
// from the class to its bases within the library.
//
// Threads: class tables and libraries change on the main thread only. A
// script given its library on another thread defers the library's start to
// the next frame; the deferred work and the script sets are under the
// language's lock, the owners of a script's instances under the script's.

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/map.h"
#include "core/ordered_hash_map.h"
#include "core/os/mutex.h"
#include "core/script_language.h"
#include "core/set.h"
#include "modules/redozevi/include/tandu_native.h"
#include "modules/redozevi/redozevi.h"

struct NativeScriptDesc {
	struct Method {
		tandu_method_callback callback = {};
		MethodInfo info;
		int rpc_mode = 0;
		String documentation;
	};
	struct Property {
		tandu_property_set_callback setter = {};
		tandu_property_get_callback getter = {};
		PropertyInfo info;
		Variant default_value;
		int rset_mode = 0;
		String documentation;
	};
	struct Signal {
		MethodInfo info;
		String documentation;
	};

	Map<StringName, Method> methods;
	OrderedHashMap<StringName, Property> properties;
	Map<StringName, Signal> signals;
	StringName base_name;
	StringName native_base;
	NativeScriptDesc *base_desc = nullptr;
	tandu_class_create_callback constructor = {};
	tandu_class_destroy_callback destructor = {};
	String documentation;
	const void *type_tag = nullptr;
	bool tool = false;
	// Its callbacks, methods' and properties' among them, are the code of
	// the library that registered it: mapped while the description lives.
	REDozeviCodeHold code_hold;
};

class NativeScriptLanguage;

class NativeScript : public Script {
	TDCLASS(NativeScript, Script);

	Ref<REDozeviLibrary> library;
	String lib_path;
	String class_name;
	String script_class_name;
	String script_class_icon_path;

	Mutex *owners_lock = nullptr;
	Set<Object *> owners;

	// The last look-up of the description, valid while the language's class
	// tables keep the generation it was made in (descriptions do not move
	// until their table is replaced or cleared).
	StringName class_name_key;
	mutable NativeScriptDesc *cached_desc = nullptr;
	mutable uint64_t cached_generation = 0;

	friend class NativeScriptInstance;
	friend class NativeScriptLanguage;

	Variant _new(const Variant **p_args, int p_argcount, Variant::CallError &r_error);

protected:
	static void _bind_methods();

public:
	// The class's description in the library's table, looked up anew; null
	// while the library has not registered it.
	NativeScriptDesc *get_script_desc() const;

	void set_class_name(String p_class_name) {
		class_name = p_class_name;
		class_name_key = p_class_name;
		cached_desc = nullptr;
	}
	String get_class_name() const { return class_name; }
	void set_library(Ref<REDozeviLibrary> p_library);
	Ref<REDozeviLibrary> get_library() const { return library; }
	void set_script_class_name(String p_name) { script_class_name = p_name; }
	String get_script_class_name() const { return script_class_name; }
	void set_script_class_icon_path(String p_path) { script_class_icon_path = p_path; }
	String get_script_class_icon_path() const { return script_class_icon_path; }

	String get_class_documentation() const;
	String get_method_documentation(const StringName &p_method) const;
	String get_signal_documentation(const StringName &p_signal_name) const;
	String get_property_documentation(const StringName &p_path) const;

	bool can_instance() const override;
	Ref<Script> get_base_script() const override;
	StringName get_instance_base_type() const override;
	ScriptInstance *instance_create(Object *p_this) override;
	PlaceHolderScriptInstance *placeholder_instance_create(Object *p_this) override { return nullptr; }
	bool instance_has(const Object *p_this) const override;
	bool has_source_code() const override { return false; }
	String get_source_code() const override { return String(); }
	void set_source_code(const String &p_code) override {}
	Error reload(bool p_keep_state = false) override { return FAILED; }
	bool has_method(const StringName &p_method) const override;
	MethodInfo get_method_info(const StringName &p_method) const override;
	bool is_tool() const override;
	bool is_valid() const override { return true; }
	ScriptLanguage *get_language() const override;
	bool has_script_signal(const StringName &p_signal) const override;
	void get_script_signal_list(List<MethodInfo> *r_signals) const override;
	bool get_property_default_value(const StringName &p_property, Variant &r_value) const override;
	void update_exports() override {}
	void get_script_method_list(List<MethodInfo> *p_list) const override;
	void get_script_property_list(List<PropertyInfo> *p_list) const override;

	NativeScript();
	~NativeScript();
};

class NativeScriptInstance : public ScriptInstance {
	friend class NativeScript;

	Object *owner = nullptr;
	Ref<NativeScript> script;
	void *userdata = nullptr;

	// Calls the method of one class; true when that class has it.
	bool _call_in(const NativeScriptDesc *p_desc, const StringName &p_method, const Variant **p_args, int p_argcount, Variant *r_ret) const;

public:
	void *get_userdata() const { return userdata; }

	bool set(const StringName &p_name, const Variant &p_value) override;
	bool get(const StringName &p_name, Variant &r_ret) const override;
	void get_property_list(List<PropertyInfo> *p_properties) const override;
	Variant::Type get_property_type(const StringName &p_name, bool *r_is_valid = nullptr) const override;
	Object *get_owner() override { return owner; }
	void get_method_list(List<MethodInfo> *p_list) const override;
	bool has_method(const StringName &p_method) const override;
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override;
	void call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount) override;
	void call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount) override;
	void notification(int p_notification) override;
	void refcount_incremented() override;
	bool refcount_decremented() override;
	// The script's own methods may hold the object's last count.
	bool hears_refcount() const override { return true; }
	Ref<Script> get_script() const override;
	MultiplayerAPI::RPCMode get_rpc_mode(const StringName &p_method) const override;
	MultiplayerAPI::RPCMode get_rset_mode(const StringName &p_variable) const override;
	ScriptLanguage *get_language() override;

	~NativeScriptInstance();
};

class NativeScriptLanguage : public ScriptLanguage {
	friend class NativeScript;

	Mutex *mutex = nullptr;
	Set<Ref<REDozeviLibrary>> pending_libraries;
	Set<NativeScript *> pending_scripts;
	bool has_pending = false;

	// One entry per registered binding set: in use, and the set.
	struct BindingFunctions {
		bool in_use = false;
		tandu_instance_binding_functions functions = {};
		REDozeviCodeHold code_hold;
	};
	Vector<BindingFunctions> binding_functions;
	Set<Vector<void *> *> binding_data_vectors;
	Map<int, HashMap<StringName, const void *>> global_type_tag_tables;

	void _call_hook(const Ref<REDozevi> &p_native, const StringName &p_hook, void *p_argument);

public:
	static NativeScriptLanguage *singleton;

	int language_index = 0;

	// Library path -> class name -> description. Map elements do not
	// move, so descriptions keep their address until erased.
	Map<String, Map<StringName, NativeScriptDesc>> library_class_tables;
	Map<String, Ref<REDozevi>> library_natives;
	Map<String, Set<NativeScript *>> library_scripts;
	// The handle each library's hooks receive, its path: kept for the
	// language's life (map elements never move), so a library that keeps
	// it and registers later still names its own table.
	Map<String, String> library_handles;
	// Raised whenever a class table is replaced or cleared, which moves or
	// frees descriptions.
	// Never reset, so that a script outliving one language never takes a
	// stale look-up for valid under the next.
	static uint64_t class_tables_generation;

	const StringName init_hook_name = "nativescript_init";
	const StringName terminate_hook_name = "nativescript_terminate";
	const StringName frame_hook_name = "nativescript_frame";
	const StringName thread_enter_hook_name = "nativescript_thread_enter";
	const StringName thread_exit_hook_name = "nativescript_thread_exit";

	void init_library(const Ref<REDozeviLibrary> &p_library);
	void defer_init_library(Ref<REDozeviLibrary> p_library, NativeScript *p_script);
	void register_script(NativeScript *p_script);
	void unregister_script(NativeScript *p_script);
	void call_libraries_cb(const StringName &p_name);

	int register_binding_functions(tandu_instance_binding_functions p_binding_functions);
	void unregister_binding_functions(int p_idx);
	void *get_instance_binding_data(int p_idx, Object *p_object);
	void set_global_type_tag(int p_idx, StringName p_class_name, const void *p_type_tag);
	const void *get_global_type_tag(int p_idx, StringName p_class_name) const;
	void profiling_add_data(StringName p_signature, uint64_t p_time) {}

	String get_name() const override { return "NativeScript"; }
	void init() override {}
	String get_type() const override { return "NativeScript"; }
	String get_extension() const override { return "tuns"; }
	Error execute_file(const String &p_path) override { return OK; }
	void finish() override;
	void get_reserved_words(List<String> *p_words) const override {}
	void get_comment_delimiters(List<String> *p_delimiters) const override {}
	void get_string_delimiters(List<String> *p_delimiters) const override {}
	Ref<Script> get_template(const String &p_class_name, const String &p_base_class_name) const override;
	bool validate(const String &p_script, int &r_line_error, int &r_col_error, String &r_test_error, const String &p_path = "", List<String> *r_functions = nullptr, List<Warning> *r_warnings = nullptr, Set<int> *r_safe_lines = nullptr) const override { return true; }
	Script *create_script() const override;
	bool has_named_classes() const override { return true; }
	bool supports_builtin_mode() const override { return true; }
	int find_function(const String &p_function, const String &p_code) const override { return -1; }
	String make_function(const String &p_class, const String &p_name, const PoolVector<String> &p_args) const override { return String(); }
	void auto_indent_code(String &p_code, int p_from_line, int p_to_line) const override {}
	void add_global_constant(const StringName &p_variable, const Variant &p_value) override {}
	void thread_enter() override;
	void thread_exit() override;
	String debug_get_error() const override { return String(); }
	int debug_get_stack_level_count() const override { return -1; }
	int debug_get_stack_level_line(int p_level) const override { return -1; }
	String debug_get_stack_level_function(int p_level) const override { return String(); }
	String debug_get_stack_level_source(int p_level) const override { return String(); }
	void debug_get_stack_level_locals(int p_level, List<String> *p_locals, List<Variant> *p_values, int p_max_subitems = -1, int p_max_depth = -1) override {}
	void debug_get_stack_level_members(int p_level, List<String> *p_members, List<Variant> *p_values, int p_max_subitems = -1, int p_max_depth = -1) override {}
	void debug_get_globals(List<String> *p_locals, List<Variant> *p_values, int p_max_subitems = -1, int p_max_depth = -1) override {}
	String debug_parse_stack_level_expression(int p_level, const String &p_expression, int p_max_subitems = -1, int p_max_depth = -1) override { return String(); }
	void reload_all_scripts() override {}
	void reload_tool_script(const Ref<Script> &p_script, bool p_soft_reload) override {}
	void get_recognized_extensions(List<String> *p_extensions) const override { p_extensions->push_back("tuns"); }
	void get_public_functions(List<MethodInfo> *p_functions) const override {}
	void get_public_constants(List<Pair<String, Variant>> *p_constants) const override {}
	void profiling_start() override {}
	void profiling_stop() override {}
	int profiling_get_accumulated_data(ProfilingInfo *p_info_arr, int p_info_max) override { return 0; }
	int profiling_get_frame_data(ProfilingInfo *p_info_arr, int p_info_max) override { return 0; }
	void *alloc_instance_binding_data(Object *p_object) override;
	void free_instance_binding_data(void *p_data) override;
	void refcount_incremented_instance_binding(Object *p_object) override;
	bool refcount_decremented_instance_binding(Object *p_object) override;
	void frame() override;
	bool handles_global_class_type(const String &p_type) const override { return p_type == "NativeScript"; }
	String get_global_class_name(const String &p_path, String *r_base_type = nullptr, String *r_icon_path = nullptr) const override;

	NativeScriptLanguage();
	~NativeScriptLanguage();
};

class ResourceFormatLoaderNativeScript : public ResourceFormatLoader {
public:
	Ref<Resource> load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
};

class ResourceFormatSaverNativeScript : public ResourceFormatSaver {
public:
	Error save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags = 0) override;
	bool recognize(const Ref<Resource> &p_resource) const override;
	void get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const override;
};
