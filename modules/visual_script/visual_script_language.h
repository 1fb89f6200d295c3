#pragma once

#include "core/first_use_step.h"
#include "core/map.h"
#include "core/os/mutex.h"
#include "core/reference.h"
#include "core/script_language.h"
#include "core/string_name.h"

#include <atomic>

class VisualScriptNode;
class VisualScriptInstance;

// The visual script language: its identity and templates, the node
// catalogue (node factories by path, filled by the node library at
// registration), the callback names nodes call on scripts, the lock that
// guards every visual script's table of instances, and the state of the last
// debugger break. Exactly one exists between registration and
// unregistration; everything reaches it through singleton.
class VisualScriptLanguage : public ScriptLanguage {
public:
	typedef Ref<VisualScriptNode> (*VisualScriptNodeRegisterFunc)(const String &p_type);

	// One debugger stack level; the executor records none, so the level
	// queries answer only a pending parse error.
	struct DebugCallLevel {
		Variant *stack = nullptr;
		Variant **work_mem = nullptr;
		const StringName *function = nullptr;
		VisualScriptInstance *instance = nullptr;
		int *current_id = nullptr;
		// A call further in may free the level's instance: it is read only
		// while VisualScriptInstance::lives says so.
		ObjectID owner_id = 0;
		uint64_t serial = 0;
	};

	static VisualScriptLanguage *singleton;

	// The visual script calls running on this thread, innermost first, with
	// or without a debugger: a report made while one runs names its script
	// and node. Each record lives in its call's frame.
	struct RunningCall {
		const String *source = nullptr;
		const StringName *function = nullptr;
		const int *node_id = nullptr;
		const RunningCall *outer = nullptr;
	};
	static thread_local const RunningCall *running_call;
	class RunningCallScope {
		RunningCall call;

	public:
		RunningCallScope(const String *p_source, const StringName *p_function, const int *p_node_id) {
			call.source = p_source;
			call.function = p_function;
			call.node_id = p_node_id;
			call.outer = running_call;
			running_call = &call;
		}
		~RunningCallScope() { running_call = call.outer; }
	};

	StringName notification_callback;
	StringName step_callback;
	StringName subcall_callback;
	// What a yield connects its state to: the connections whose loss a
	// suspended call hears of (ConnectionLoss).
	StringName signal_callback;

	// Guards the tables of instances of all visual scripts; may be null, in
	// which case its users skip locking.
	Mutex *lock = nullptr;

private:
	Map<String, VisualScriptNodeRegisterFunc> register_funcs;
	// The catalogue is filled by the first thing that uses it, not at
	// registration: its thousands of paths (one per method of every built-in
	// type) serve tools that list and make nodes, never a game running its
	// scripts. Every catalogue call runs a pending fill first, so it answers
	// as if the catalogue had been filled at registration.
	FirstUseStep catalogue_fill;
	_FORCE_INLINE_ void _ensure_catalogue() { catalogue_fill.ensure(); }
	int parse_error_node = -1;
	String parse_error_file;
	String debug_error;
	int _debug_call_stack_pos = 0;
	int max_call_stack = 0;
	DebugCallLevel *_call_stack = nullptr;
	// The nesting limit of visual script calls ("debug/settings/visual_script/
	// max_call_stack"): a call deeper than this fails with a script error
	// instead of running the native stack out.
	int call_depth_limit = 1024;

public:
	// The most the setting may ask for: the top of its range. Each nested
	// call keeps its native frames on the calling thread's stack (about
	// 1.2 KiB in an optimised build), so this many take about 5 MiB of a
	// main thread's 8 MiB; INT_MAX would crash long before its limit.
	static constexpr int MAX_CALL_STACK = 4096;
	// The report of a setting outside 1..MAX_CALL_STACK; the values are the
	// setting, the bound and the limit used.
	static const char *const CALL_STACK_SETTING_CUT;

	static VisualScriptLanguage *get_singleton() { return singleton; }

	// The node catalogue. p_filler adds the node library's paths on first
	// use (replacing a fill still pending; null drops it).
	void set_catalogue_filler(void (*p_filler)());
	bool is_catalogue_fill_pending() const { return catalogue_fill.is_pending(); }
	void add_register_func(const String &p_name, VisualScriptNodeRegisterFunc p_func);
	void remove_register_func(const String &p_name);
	Ref<VisualScriptNode> create_node_from_name(const String &p_name);
	void get_registered_node_names(List<String> *r_names);

	// Debugger breaks: only with a script debugger and on the main thread;
	// false otherwise, and the caller reports the error itself.
	bool debug_break(const String &p_error, bool p_allow_continue = true);
	bool debug_break_parse(const String &p_file, int p_node, const String &p_error);

	int get_call_depth_limit() const { return call_depth_limit; }
	// The executor records each call level while a debugger listens, so a
	// break lists the visual script functions that run; false when the
	// records are full or there is no debugger.
	bool _push_call_level(const DebugCallLevel &p_level);
	// Whether the instance of the level at that index is still there.
	bool _level_lives(int p_index) const;
	void _pop_call_level();

	String get_name() const override { return "VisualScript"; }
	void init() override {}
	String get_type() const override { return "VisualScript"; }
	String get_extension() const override { return "vs"; }
	Error execute_file(const String &p_path) override { return OK; }
	void finish() override {}
	void get_reserved_words(List<String> *p_words) const override {}
	void get_comment_delimiters(List<String> *p_delimiters) const override {}
	void get_string_delimiters(List<String> *p_delimiters) const override {}
	Ref<Script> get_template(const String &p_class_name, const String &p_base_class_name) const override;
	void make_template(const String &p_class_name, const String &p_base_class_name, Ref<Script> &p_script) override;
	bool is_using_templates() override { return true; }
	bool validate(const String &p_script, int &r_line_error, int &r_col_error, String &r_test_error, const String &p_path = "", List<String> *r_functions = nullptr, List<Warning> *r_warnings = nullptr, Set<int> *r_safe_lines = nullptr) const override { return false; }
	Script *create_script() const override;
	bool has_named_classes() const override { return false; }
	bool supports_builtin_mode() const override { return true; }
	int find_function(const String &p_function, const String &p_code) const override { return -1; }
	String make_function(const String &p_class, const String &p_name, const PoolVector<String> &p_args) const override { return String(); }
	void auto_indent_code(String &p_code, int p_from_line, int p_to_line) const override {}
	void add_global_constant(const StringName &p_variable, const Variant &p_value) override {}

	String debug_get_error() const override { return debug_error; }
	int debug_get_stack_level_count() const override;
	int debug_get_stack_level_line(int p_level) const override;
	String debug_get_stack_level_function(int p_level) const override;
	String debug_get_stack_level_source(int p_level) const override;
	Vector<StackInfo> debug_get_current_stack_info() override;
	void debug_get_stack_level_locals(int p_level, List<String> *p_locals, List<Variant> *p_values, int p_max_subitems = -1, int p_max_depth = -1) override;
	void debug_get_stack_level_members(int p_level, List<String> *p_members, List<Variant> *p_values, int p_max_subitems = -1, int p_max_depth = -1) override;
	void debug_get_globals(List<String> *p_globals, List<Variant> *p_values, int p_max_subitems = -1, int p_max_depth = -1) override {}
	String debug_parse_stack_level_expression(int p_level, const String &p_expression, int p_max_subitems = -1, int p_max_depth = -1) override { return String(); }

	void reload_all_scripts() override {}
	void reload_tool_script(const Ref<Script> &p_script, bool p_soft_reload) override {}
	void get_recognized_extensions(List<String> *p_extensions) const override;
	void get_public_functions(List<MethodInfo> *p_functions) const override {}
	void get_public_constants(List<Pair<String, Variant>> *p_constants) const override {}

	void profiling_start() override {}
	void profiling_stop() override {}
	int profiling_get_accumulated_data(ProfilingInfo *p_info_arr, int p_info_max) override { return 0; }
	int profiling_get_frame_data(ProfilingInfo *p_info_arr, int p_info_max) override { return 0; }

	VisualScriptLanguage();
	~VisualScriptLanguage() override;
};
