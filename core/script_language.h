#pragma once

// The interfaces through which script languages plug into the engine: the
// registry of languages and global script classes (ScriptServer), one object
// per language (ScriptLanguage), script resources (Script) and the state of
// one script on one object (ScriptInstance).
//
// Ownership: a language outlives every script and instance of its kind, and
// the server only points at it. Scripts are counted resources. An instance
// belongs to its object, which deletes it.
//
// Nothing here is locked: languages register and the class table changes on
// the main thread at start-up and shut-down.

#include "core/hash_map.h"
#include "core/io/multiplayer_api.h"
#include "core/list.h"
#include "core/map.h"
#include "core/method_info.h"
#include "core/pair.h"
#include "core/pool_vector.h"
#include "core/property_info.h"
#include "core/reference.h"
#include "core/resource.h"
#include "core/set.h"
#include "core/variant.h"
#include "core/vector.h"

#include <atomic>

class Object;
class PlaceHolderScriptInstance;
class Script;
class ScriptLanguage;

// The registry of script languages and of the project's named script
// classes. A language's slot is the index of its binding slot on every
// object (only the first eight slots have one).
class ScriptServer {
public:
	// The table's size: sixteen languages are more than any project mixes.
	enum {
		MAX_LANGUAGES = 16
	};

	// Opens a script that is not loaded yet for editing; set by a host that
	// can, null otherwise.
	typedef void (*EditRequestFunc)(const String &p_path);
	static EditRequestFunc edit_request_func;

	// Set by finish_languages at shut-down: from then on objects no longer
	// hand their instance bindings back to the languages.
	static bool languages_finished;

	static int get_language_count() { return _language_count.load(std::memory_order_acquire); }
	// Null, with an index report, for a slot that is not filled.
	static ScriptLanguage *get_language(int p_idx);
	// A seventeenth language is refused.
	static void register_language(ScriptLanguage *p_language);
	// The last language moves into the freed slot. Returns once no thread is
	// inside one of the language's thread hooks, so it may be freed then.
	static void unregister_language(ScriptLanguage *p_language);

	// Whether script kinds may run scripts at all.
	static void set_scripting_enabled(bool p_enabled) { scripting_enabled = p_enabled; }
	static bool is_scripting_enabled() { return scripting_enabled; }
	// Whether the script saver reloads a script after writing it.
	static void set_reload_scripts_on_save(bool p_enable) { reload_scripts_on_save = p_enable; }
	static bool is_reload_scripts_on_save_enabled() { return reload_scripts_on_save; }

	// Every engine thread runs its body between these two; they call each
	// language's hook in slot order.
	static void thread_enter();
	static void thread_exit();

	// Loads the global classes the project settings list, then initialises
	// every language in slot order.
	static void init_languages();
	// Finishes every language, forgets the global classes, and sets
	// languages_finished.
	static void finish_languages();

	// The named script classes of the project, kept in the project setting
	// "_global_script_classes".
	static void add_global_class(const StringName &p_class, const StringName &p_base, const StringName &p_language, const String &p_path);
	static void remove_global_class(const StringName &p_class);
	static void global_classes_clear();
	static bool is_global_class(const StringName &p_class);
	static StringName get_global_class_language(const StringName &p_class);
	static String get_global_class_path(const String &p_class);
	static StringName get_global_class_base(const String &p_class);
	// The engine class at the end of the chain of bases.
	static StringName get_global_class_native_base(const String &p_class);
	// Appends the names in the order of their text.
	static void get_global_class_list(List<StringName> *r_global_classes);
	// Writes the table to the project settings and saves them.
	static void save_global_classes();

private:
	struct GlobalScriptClass {
		StringName language;
		String path;
		String base;
	};

	// Engine threads read the table in their enter and exit hooks, and the
	// renderer starts its threads before the modules register their
	// languages: a slot is filled before the count shows it.
	static std::atomic<ScriptLanguage *> _languages[MAX_LANGUAGES];
	static std::atomic<int> _language_count;
	static bool scripting_enabled;
	static bool reload_scripts_on_save;
	static HashMap<StringName, GlobalScriptClass> global_classes;
};

// The state of one script on one object. The object forwards property reads
// and writes, calls, notifications and reference-count events to it.
class ScriptInstance {
public:
	// True when the script owns the property and took the value.
	virtual bool set(const StringName &p_name, const Variant &p_value) = 0;
	virtual bool get(const StringName &p_name, Variant &r_ret) const = 0;
	virtual void get_property_list(List<PropertyInfo> *p_properties) const = 0;
	virtual Variant::Type get_property_type(const StringName &p_name, bool *r_is_valid = nullptr) const = 0;
	virtual Object *get_owner() { return nullptr; }
	// Appends (name, value) for every stored property that reads.
	virtual void get_property_state(List<Pair<StringName, Variant>> &r_state);
	virtual void get_method_list(List<MethodInfo> *p_list) const = 0;
	virtual bool has_method(const StringName &p_method) const = 0;
	// The arguments end at the first NIL value.
	virtual Variant call(const StringName &p_method, VARIANT_ARG_LIST);
	// Sets the invalid-method kind when the script has no such method, so
	// that the object can try its class.
	virtual Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) = 0;
	virtual void call_multilevel(const StringName &p_method, VARIANT_ARG_LIST);
	// Script kinds whose scripts extend other scripts run the method on
	// every level that defines it; the base calls it once.
	virtual void call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount);
	virtual void call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount);
	virtual void notification(int p_notification) = 0;
	// False when notification never runs script code: a node then need not
	// be sent the notices only its script could act on.
	virtual bool takes_notifications() const { return true; }

	// The owner's reference count rose to 2 or less.
	virtual void refcount_incremented() {}
	// The owner's count fell to 1 or less; false keeps the owner alive.
	virtual bool refcount_decremented() { return true; }
	// True for an instance that overrides the two above. The owner asks
	// only such an instance at a count of 1, after its own count has gone:
	// the instance then holds the last count or keeps to one thread, since
	// another thread may drop that count and free the owner meanwhile.
	// Every instance is asked when the count reaches 0.
	virtual bool hears_refcount() const { return false; }

	virtual Ref<Script> get_script() const = 0;
	virtual bool is_placeholder() const { return false; }

	// For names that neither the script nor the engine class handled;
	// Object::set and Object::get never call them.
	virtual void property_set_fallback(const StringName &p_name, const Variant &p_value, bool *r_valid);
	virtual Variant property_get_fallback(const StringName &p_name, bool *r_valid);

	// The remote-call and remote-set modes the script declares for a name.
	virtual MultiplayerAPI::RPCMode get_rpc_mode(const StringName &p_method) const = 0;
	virtual MultiplayerAPI::RPCMode get_rset_mode(const StringName &p_property) const = 0;

	virtual ScriptLanguage *get_language() = 0;

	// The owner lets go of its instance (the owner is freed or takes another
	// script): all the owner's uses of it end here. Destroyed at once by
	// default; a language whose functions may still be running on it (the
	// one that freed the owner, or one on another thread) keeps its storage
	// until the last of them returns.
	virtual void owner_lets_go();
	virtual ~ScriptInstance();
};

// A script resource: source, base, methods, signals, properties and
// constants; it makes the per-object instances.
class Script : public Resource {
	TDCLASS(Script, Resource);
	TDSAVE_TYPE(Script);

protected:
	void _notification(int p_what);
	static void _bind_methods();

	friend class PlaceHolderScriptInstance;
	// A placeholder of this script is going away.
	virtual void _placeholder_erased(PlaceHolderScriptInstance *p_placeholder) {}

public:
	bool editor_can_reload_from_file() override { return false; }

	virtual bool can_instance() const = 0;
	virtual Ref<Script> get_base_script() const = 0;
	// The engine class the script extends; objects carrying it are made of
	// that class.
	virtual StringName get_instance_base_type() const = 0;
	// A new instance bound to the owner, or null.
	virtual ScriptInstance *instance_create(Object *p_this) = 0;
	// Null: this script kind keeps no property values for scripts that
	// cannot run.
	virtual PlaceHolderScriptInstance *placeholder_instance_create(Object *p_this) { return nullptr; }
	virtual bool instance_has(const Object *p_object) const = 0;

	virtual bool has_source_code() const = 0;
	virtual String get_source_code() const = 0;
	virtual void set_source_code(const String &p_code) = 0;
	virtual Error reload(bool p_keep_state = false) = 0;

	virtual bool has_method(const StringName &p_method) const = 0;
	virtual MethodInfo get_method_info(const StringName &p_method) const = 0;

	virtual bool is_tool() const = 0;
	virtual bool is_valid() const = 0;
	virtual ScriptLanguage *get_language() const = 0;

	virtual bool has_script_signal(const StringName &p_signal) const = 0;
	virtual void get_script_signal_list(List<MethodInfo> *r_signals) const = 0;

	// True, with the default, when the script declares the property.
	virtual bool get_property_default_value(const StringName &p_property, Variant &r_value) const = 0;

	virtual void update_exports() {}
	virtual void get_script_method_list(List<MethodInfo> *p_list) const = 0;
	virtual void get_script_property_list(List<PropertyInfo> *p_list) const = 0;

	virtual int get_member_line(const StringName &p_member) const { return -1; }
	virtual void get_constants(Map<StringName, Variant> *p_constants) {}
	virtual void get_members(Set<StringName> *p_members) {}
	// Whether placeholders of this script take any property through the
	// fallbacks instead of the script's own list.
	virtual bool is_placeholder_fallback_enabled() const { return false; }
	// The script this one is declared inside (an inner class), or none.
	// Such a script has no form of its own in a file.
	virtual Ref<Script> get_enclosing_script() const { return Ref<Script>(); }

	Script() {}
};

// Resources a parser fetches while completing code. No part of the engine
// makes one; a host application may.
class ScriptCodeCompletionCache {
	static ScriptCodeCompletionCache *singleton;

public:
	virtual Ref<Resource> fetch_resource(const String &p_path) = 0;

	// The last one constructed, or null.
	static ScriptCodeCompletionCache *get_singleton() { return singleton; }

	ScriptCodeCompletionCache();
	virtual ~ScriptCodeCompletionCache();
};

// One script language. Pure operations are what every language implements;
// the others have the base behaviour given with them.
class ScriptLanguage {
public:
	// Filled by a language that answers symbol look-ups; none here does.
	struct LookupResult {
		enum Type {
			RESULT_SCRIPT_LOCATION,
			RESULT_CLASS,
			RESULT_CLASS_CONSTANT,
			RESULT_CLASS_PROPERTY,
			RESULT_CLASS_METHOD,
		};
		Type type = RESULT_SCRIPT_LOCATION;
		String class_name;
		String class_member;
		String class_path;
		int location = -1;
	};

	// One warning of validate(); filled by a language that warns.
	struct Warning {
		int line = 0;
		String code;
		String message;
	};

	// One frame of a call stack; stacks are listed innermost first.
	struct StackInfo {
		String file;
		String function;
		int line = 0;
	};

	// One profiled function; times in microseconds.
	struct ProfilingInfo {
		StringName signature;
		uint64_t call_count = 0;
		uint64_t total_time = 0;
		uint64_t self_time = 0;
	};

	// Identity, lifetime and source text.
	virtual String get_name() const = 0;
	// Once, from ScriptServer::init_languages.
	virtual void init() = 0;
	// The class name of its scripts.
	virtual String get_type() const = 0;
	virtual String get_extension() const = 0;
	virtual Error execute_file(const String &p_path) = 0;
	// Once, from ScriptServer::finish_languages.
	virtual void finish() = 0;
	virtual void get_reserved_words(List<String> *p_words) const = 0;
	virtual void get_comment_delimiters(List<String> *p_delimiters) const = 0;
	virtual void get_string_delimiters(List<String> *p_delimiters) const = 0;
	virtual Ref<Script> get_template(const String &p_class_name, const String &p_base_class_name) const = 0;
	virtual void make_template(const String &p_class_name, const String &p_base_class_name, Ref<Script> &p_script) {}
	virtual bool is_using_templates() { return false; }
	virtual bool validate(const String &p_script, int &r_line_error, int &r_col_error, String &r_test_error, const String &p_path = "", List<String> *r_functions = nullptr, List<Warning> *r_warnings = nullptr, Set<int> *r_safe_lines = nullptr) const = 0;
	// Empty when the path is acceptable.
	virtual String validate_path(const String &p_path) const { return ""; }
	virtual Script *create_script() const = 0;
	virtual bool has_named_classes() const = 0;
	virtual bool supports_builtin_mode() const = 0;
	virtual bool can_inherit_from_file() { return false; }
	virtual int find_function(const String &p_function, const String &p_code) const = 0;
	virtual String make_function(const String &p_class, const String &p_name, const PoolVector<String> &p_args) const = 0;
	virtual Error open_in_external_editor(const Ref<Script> &p_script, int p_line, int p_col) { return ERR_UNAVAILABLE; }
	virtual bool overrides_external_editor() { return false; }
	virtual Error complete_code(const String &p_code, const String &p_base_path, Object *p_owner, List<String> *r_options, bool &r_force, String &r_call_hint) { return ERR_UNAVAILABLE; }
	virtual Error lookup_code(const String &p_code, const String &p_symbol, const String &p_base_path, Object *p_owner, LookupResult &r_result) { return ERR_UNAVAILABLE; }
	virtual void auto_indent_code(String &p_code, int p_from_line, int p_to_line) const = 0;

	// Global constants and threads.
	// A global name visible to every script of the language (autoloads).
	virtual void add_global_constant(const StringName &p_variable, const Variant &p_value) = 0;
	virtual void add_named_global_constant(const StringName &p_name, const Variant &p_value) {}
	virtual void remove_named_global_constant(const StringName &p_name) {}
	virtual void thread_enter() {}
	virtual void thread_exit() {}

	// What the debuggers ask of the stack that stopped; level 0 is the
	// innermost frame. The trailing limits are passed as -1 and unused.
	virtual String debug_get_error() const = 0;
	virtual int debug_get_stack_level_count() const = 0;
	virtual int debug_get_stack_level_line(int p_level) const = 0;
	virtual String debug_get_stack_level_function(int p_level) const = 0;
	virtual String debug_get_stack_level_source(int p_level) const = 0;
	virtual void debug_get_stack_level_locals(int p_level, List<String> *p_locals, List<Variant> *p_values, int p_max_subitems = -1, int p_max_depth = -1) = 0;
	virtual void debug_get_stack_level_members(int p_level, List<String> *p_members, List<Variant> *p_values, int p_max_subitems = -1, int p_max_depth = -1) = 0;
	virtual ScriptInstance *debug_get_stack_level_instance(int p_level) { return nullptr; }
	virtual void debug_get_globals(List<String> *p_globals, List<Variant> *p_values, int p_max_subitems = -1, int p_max_depth = -1) = 0;
	virtual String debug_parse_stack_level_expression(int p_level, const String &p_expression, int p_max_subitems = -1, int p_max_depth = -1) = 0;
	// The stack running now, for error reports.
	virtual Vector<StackInfo> debug_get_current_stack_info() { return Vector<StackInfo>(); }

	// Reloading and catalogues.
	virtual void reload_all_scripts() = 0;
	virtual void reload_tool_script(const Ref<Script> &p_script, bool p_soft_reload) = 0;
	virtual void get_recognized_extensions(List<String> *p_extensions) const = 0;
	virtual void get_public_functions(List<MethodInfo> *p_functions) const = 0;
	virtual void get_public_constants(List<Pair<String, Variant>> *p_constants) const = 0;

	// Profiling: the two getters write at most p_info_max rows and return
	// how many.
	virtual void profiling_start() = 0;
	virtual void profiling_stop() = 0;
	virtual int profiling_get_accumulated_data(ProfilingInfo *p_info_arr, int p_info_max) = 0;
	virtual int profiling_get_frame_data(ProfilingInfo *p_info_arr, int p_info_max) = 0;

	// A language's own data for an object, kept in the object's binding slot.
	virtual void *alloc_instance_binding_data(Object *p_object) { return nullptr; }
	virtual void free_instance_binding_data(void *p_data) {}
	// Notices of reference-count moves at or below 2 (incremented) and 1
	// (decremented) of an object that has this language's binding; a false
	// answer keeps the object alive.
	virtual void refcount_incremented_instance_binding(Object *p_object) {}
	virtual bool refcount_decremented_instance_binding(Object *p_object) { return true; }

	// Once a frame, from the main loop.
	virtual void frame() {}

	virtual bool handles_global_class_type(const String &p_type) const { return false; }
	// The global class a file declares; empty when none.
	virtual String get_global_class_name(const String &p_path, String *r_base_type = nullptr, String *r_icon_path = nullptr) const { return String(); }

	virtual ~ScriptLanguage() {}
};
