#pragma once

#include "core/map.h"
#include "core/os/mutex.h"
#include "core/script_language.h"
#include "core/string_name.h"
#include "core/variant.h"
#include "core/vector.h"

#include <atomic>

// The ROVozazu language: its identity, the table of global names that
// compiled code addresses by index (engine constants, PI and the like, every
// engine class as a native-class value, engine singletons, autoloads), and
// the editor and debugger services every script language offers.
class ROVozazuLanguage : public ScriptLanguage {
	static ROVozazuLanguage *singleton;

	// The globals in place, as compiled code addresses them; taken again
	// after every append (which may move them).
	Variant *global_array_data = nullptr;
	Vector<Variant> global_array;
	Map<StringName, int> globals;
	Map<StringName, Variant> named_globals;

	// The engine's globals are put in the table by the first thing that reads
	// or adds one (normally the first script compiled), not by init(): a
	// game whose scripts come later, or without scripts, does not make the
	// hundreds of native-class values at start-up. init() notes the classes
	// and singletons there are then, so the table holds what it would have
	// held had init() filled it, in the same order.
	struct GlobalsToFill;
	GlobalsToFill *globals_to_fill = nullptr;
	std::atomic<bool> globals_pending{ false };
	void _fill_globals() const;
	_FORCE_INLINE_ void _ensure_globals() const {
		if (unlikely(globals_pending.load(std::memory_order_acquire))) {
			_fill_globals();
		}
	}

	// Guards every script's set of live instances.
	Mutex *lock = nullptr;

	int _debug_parse_err_line = -1;
	String _debug_parse_err_file;
	String _debug_error;
	// Recorded call levels: the machine of this run-time records none.
	int _debug_call_stack_pos = 0;

	// How many script files a chain of `extends "file"` may pass through when
	// finding a file's base type; a longer chain is a circle.
	static const int MAX_BASE_FILE_CHAIN = 64;

	// The name's index in the table; a name that had none gets an entry
	// (r_added), whose index the caller sets as it appends the value.
	int &_global_slot(const StringName &p_name, bool &r_added);
	// Adds or replaces one entry; the caller sees to the fill and global_array_data.
	void _put_global(const StringName &p_name, const Variant &p_value);
	void _add_global(const StringName &p_name, const Variant &p_value);
	String _get_global_class_name(const String &p_path, String *r_base_type, String *r_icon_path, int p_depth) const;

public:
	// Names looked up on every notification to a scripted object and on
	// every base call, made once with the language instead of from their
	// text each time.
	const StringName notification_name = StringName("_notification");
	const StringName init_name = StringName("_init");
	const StringName process_name = StringName("_process");
	const StringName physics_process_name = StringName("_physics_process");
	// What a yield on a signal connects to: the connections whose loss a
	// suspended call hears of (ConnectionLoss).
	const StringName signal_callback_name = StringName("_signal_callback");

	static ROVozazuLanguage *get_singleton() { return singleton; }
	Mutex *get_lock() const { return lock; }

	const Map<StringName, int> &get_global_map() const {
		_ensure_globals();
		return globals;
	}
	const Vector<Variant> &get_global_array() const {
		_ensure_globals();
		return global_array;
	}
	// The globals in place, as compiled code addresses them by index (code
	// is compiled against the map, so the table is filled by then).
	Variant *get_global_array_data() { return global_array_data; }
	const Map<StringName, Variant> &get_named_globals_map() const { return named_globals; }
	// The value of a global name, if there is one.
	bool get_global(const StringName &p_name, Variant &r_value) const;

	String get_name() const override { return "ROVozazu"; }
	void init() override;
	String get_type() const override { return "ROVozazu"; }
	String get_extension() const override { return "tu"; }
	Error execute_file(const String &p_path) override { return OK; }
	void finish() override {}
	void get_reserved_words(List<String> *p_words) const override;

	void get_comment_delimiters(List<String> *p_delimiters) const override;
	void get_string_delimiters(List<String> *p_delimiters) const override;
	Ref<Script> get_template(const String &p_class_name, const String &p_base_class_name) const override;
	void make_template(const String &p_class_name, const String &p_base_class_name, Ref<Script> &p_script) override;
	bool is_using_templates() override { return true; }
	bool validate(const String &p_script, int &r_line_error, int &r_col_error, String &r_test_error, const String &p_path = "", List<String> *r_functions = nullptr, List<Warning> *r_warnings = nullptr, Set<int> *r_safe_lines = nullptr) const override;
	Script *create_script() const override;
	bool has_named_classes() const override { return false; }
	bool supports_builtin_mode() const override { return true; }
	bool can_inherit_from_file() override { return true; }
	int find_function(const String &p_function, const String &p_code) const override;
	String make_function(const String &p_class, const String &p_name, const PoolVector<String> &p_args) const override;
	Error complete_code(const String &p_code, const String &p_base_path, Object *p_owner, List<String> *r_options, bool &r_force, String &r_call_hint) override { return OK; }
	void auto_indent_code(String &p_code, int p_from_line, int p_to_line) const override;

	void add_global_constant(const StringName &p_variable, const Variant &p_value) override;
	void add_named_global_constant(const StringName &p_name, const Variant &p_value) override;
	void remove_named_global_constant(const StringName &p_name) override;

	String debug_get_error() const override { return _debug_error; }
	int debug_get_stack_level_count() const override;
	int debug_get_stack_level_line(int p_level) const override;
	String debug_get_stack_level_function(int p_level) const override;
	String debug_get_stack_level_source(int p_level) const override;
	void debug_get_stack_level_locals(int p_level, List<String> *p_locals, List<Variant> *p_values, int p_max_subitems = -1, int p_max_depth = -1) override;
	void debug_get_stack_level_members(int p_level, List<String> *p_members, List<Variant> *p_values, int p_max_subitems = -1, int p_max_depth = -1) override;
	ScriptInstance *debug_get_stack_level_instance(int p_level) override;
	// The script calls running on this thread, innermost first.
	Vector<StackInfo> debug_get_current_stack_info() override;
	void debug_get_globals(List<String> *p_globals, List<Variant> *p_values, int p_max_subitems = -1, int p_max_depth = -1) override;
	// Stops in the debugger (main thread only, with a debugger present):
	// for a breakpoint or step, or to show a script that failed to parse.
	bool debug_break(const String &p_error, bool p_allow_continue = true);
	bool debug_break_parse(const String &p_file, int p_line, const String &p_error);
	String debug_parse_stack_level_expression(int p_level, const String &p_expression, int p_max_subitems = -1, int p_max_depth = -1) override { return ""; }

	void reload_all_scripts() override {}
	void reload_tool_script(const Ref<Script> &p_script, bool p_soft_reload) override {}
	void get_recognized_extensions(List<String> *p_extensions) const override;
	void get_public_functions(List<MethodInfo> *p_functions) const override;
	void get_public_constants(List<Pair<String, Variant>> *p_constants) const override;

	void profiling_start() override {}
	void profiling_stop() override {}
	int profiling_get_accumulated_data(ProfilingInfo *p_info_arr, int p_info_max) override { return 0; }
	int profiling_get_frame_data(ProfilingInfo *p_info_arr, int p_info_max) override { return 0; }

	bool handles_global_class_type(const String &p_type) const override { return p_type == "ROVozazu"; }
	String get_global_class_name(const String &p_path, String *r_base_type = nullptr, String *r_icon_path = nullptr) const override;

	virtual String _get_processed_template(const String &p_template, const String &p_base_class_name) const;
	virtual String _get_indentation() const { return "\t"; }

	ROVozazuLanguage();
	~ROVozazuLanguage() override;
};
