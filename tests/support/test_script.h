/*
 * Answers the script interfaces with empty values, false, null or an error code, so that a derived
 * class compiles with only the overrides its test needs. The stubs are not tied together: the
 * script and the instance name no language and the instance names no script, so a test that
 * follows those links overrides the getters. StoppedLanguage adds state to the language stub: the
 * test fills its public vectors first, then the debug calls read a frame by level and the
 * profiling calls copy rows out and log their switching.
 */
#pragma once

// Neutral implementations of the script interfaces, for tests that need a
// script, an instance or a language and care about a few operations only:
// a test class derives from these and overrides what it checks.

#include "core/script_debugger.h"
#include "core/script_language.h"

#include <string>
#include <vector>

namespace tandu_test {

// Out parameters are left as the caller passed them: lists gain no entries and references are not
// written.
class StubScriptLanguage : public ScriptLanguage {
public:
	String get_name() const override { return "Stub"; }
	void init() override {}
	String get_type() const override { return "StubScript"; }
	String get_extension() const override { return "stub"; }
	// Fails for every path, so a caller that checks the error does not take the stub for a
	// language that ran the file.
	Error execute_file(const String &p_path) override { return ERR_UNAVAILABLE; }
	void finish() override {}
	void get_reserved_words(List<String> *p_words) const override {}
	void get_comment_delimiters(List<String> *p_delimiters) const override {}
	void get_string_delimiters(List<String> *p_delimiters) const override {}
	Ref<Script> get_template(const String &p_class_name, const String &p_base_class_name) const override { return Ref<Script>(); }
	// Accepts any source. The error line, column and text are not written, so they mean nothing to
	// a caller here.
	bool validate(const String &p_script, int &r_line_error, int &r_col_error, String &r_test_error, const String &p_path, List<String> *r_functions, List<Warning> *r_warnings, Set<int> *r_safe_lines) const override { return true; }
	// Null, so a test that creates scripts through the language must override this.
	Script *create_script() const override { return nullptr; }
	bool has_named_classes() const override { return false; }
	bool supports_builtin_mode() const override { return false; }
	// No function is found in any code; -1 cannot be mistaken for a position, as 0 could.
	int find_function(const String &p_function, const String &p_code) const override { return -1; }
	String make_function(const String &p_class, const String &p_name, const PoolVector<String> &p_args) const override { return String(); }
	void auto_indent_code(String &p_code, int p_from_line, int p_to_line) const override {}
	void add_global_constant(const StringName &p_variable, const Variant &p_value) override {}

	String debug_get_error() const override { return String(); }
	// With a depth of 0 there is no valid level to ask about; the getters below still answer for
	// any level, since they do not look at it.
	int debug_get_stack_level_count() const override { return 0; }
	int debug_get_stack_level_line(int p_level) const override { return 0; }
	String debug_get_stack_level_function(int p_level) const override { return String(); }
	String debug_get_stack_level_source(int p_level) const override { return String(); }
	void debug_get_stack_level_locals(int p_level, List<String> *p_locals, List<Variant> *p_values, int p_max_subitems, int p_max_depth) override {}
	void debug_get_stack_level_members(int p_level, List<String> *p_members, List<Variant> *p_values, int p_max_subitems, int p_max_depth) override {}
	void debug_get_globals(List<String> *p_globals, List<Variant> *p_values, int p_max_subitems, int p_max_depth) override {}
	String debug_parse_stack_level_expression(int p_level, const String &p_expression, int p_max_subitems, int p_max_depth) override { return String(); }

	void reload_all_scripts() override {}
	void reload_tool_script(const Ref<Script> &p_script, bool p_soft_reload) override {}
	void get_recognized_extensions(List<String> *p_extensions) const override {}
	void get_public_functions(List<MethodInfo> *p_functions) const override {}
	void get_public_constants(List<Pair<String, Variant>> *p_constants) const override {}

	void profiling_start() override {}
	void profiling_stop() override {}
	// Returns the number of rows written. The array is untouched, so the caller must go by the 0
	// and not by its contents.
	int profiling_get_accumulated_data(ProfilingInfo *p_info_arr, int p_info_max) override { return 0; }
	int profiling_get_frame_data(ProfilingInfo *p_info_arr, int p_info_max) override { return 0; }
};

// Unlike the language and the instance stubs, this one goes through the class macro, because a
// script is itself an engine object.
class StubScript : public Script {
	TDCLASS(StubScript, Script);

public:
	// Agrees with the null from instance_create below; a test whose script makes instances should
	// override both together.
	bool can_instance() const override { return false; }
	Ref<Script> get_base_script() const override { return Ref<Script>(); }
	StringName get_instance_base_type() const override { return StringName(); }
	ScriptInstance *instance_create(Object *p_this) override { return nullptr; }
	bool instance_has(const Object *p_this) const override { return false; }
	bool has_source_code() const override { return false; }
	String get_source_code() const override { return String(); }
	// The text is dropped: get_source_code still gives an empty string afterwards, and reload
	// still returns OK.
	void set_source_code(const String &p_code) override {}
	Error reload(bool p_keep_state) override { return OK; }
	bool has_method(const StringName &p_method) const override { return false; }
	MethodInfo get_method_info(const StringName &p_method) const override { return MethodInfo(); }
	bool is_tool() const override { return false; }
	// Valid though it cannot be instanced, so code that checks only for a broken script goes on
	// with this one.
	bool is_valid() const override { return true; }
	ScriptLanguage *get_language() const override { return nullptr; }
	bool has_script_signal(const StringName &p_signal) const override { return false; }
	void get_script_signal_list(List<MethodInfo> *r_signals) const override {}
	// False says that there is no default; r_value keeps what the caller had in it.
	bool get_property_default_value(const StringName &p_property, Variant &r_value) const override { return false; }
	void get_script_method_list(List<MethodInfo> *p_list) const override {}
	void get_script_property_list(List<PropertyInfo> *p_list) const override {}
};

// An instance that knows no property and no method. False from set and get means that the name was
// not handled, not that a value was refused.
class StubScriptInstance : public ScriptInstance {
public:
	bool set(const StringName &p_name, const Variant &p_value) override { return false; }
	bool get(const StringName &p_name, Variant &r_ret) const override { return false; }
	void get_property_list(List<PropertyInfo> *p_properties) const override {}
	// The flag is optional, hence the null check. NIL alone would be ambiguous, since it is a type
	// like the others; the flag is what says that the property is unknown.
	Variant::Type get_property_type(const StringName &p_name, bool *r_is_valid) const override {
		if (r_is_valid) {
			*r_is_valid = false;
		}
		return Variant::NIL;
	}
	void get_method_list(List<MethodInfo> *p_list) const override {}
	bool has_method(const StringName &p_method) const override { return false; }
	using ScriptInstance::call;
	// Declaring this overload would hide the base's other forms of call, so the using line above
	// keeps them reachable through this class.
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		// The error must be set, because the nil returned next is also what a method without a
		// result gives.
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		return Variant();
	}
	void notification(int p_notification) override {}
	Ref<Script> get_script() const override { return Ref<Script>(); }
	MultiplayerAPI::RPCMode get_rpc_mode(const StringName &p_method) const override { return MultiplayerAPI::RPC_MODE_DISABLED; }
	MultiplayerAPI::RPCMode get_rset_mode(const StringName &p_property) const override { return MultiplayerAPI::RPC_MODE_DISABLED; }
	ScriptLanguage *get_language() override { return nullptr; }
};

// A language stopped in a stack of frames (innermost first) it is given,
// with fixed variables, and profiling rows a test sets.
class StoppedLanguage : public StubScriptLanguage {
public:
	// Holds bare pointers and copies no text, so the strings must outlive the language's use of
	// them, as literals do.
	struct Frame {
		const char *file;
		const char *function;
		int line;
	};
	// The index is the level: with two frames the count is 2, level 0 is the innermost and level 1
	// its caller.
	std::vector<Frame> frames;
	// Rows handed out by profiling_get_frame_data; total_rows serves
	// profiling_get_accumulated_data in the same way.
	std::vector<ProfilingInfo> frame_rows;
	std::vector<ProfilingInfo> total_rows;
	// Gets "start" and "stop" in the order of the calls, so a test can check the sequence as well
	// as the fact.
	std::vector<std::string> log;
	// What runs in every frame; none by default.
	ScriptInstance *instance = nullptr;

	String debug_get_error() const override { return "Breakpoint"; }
	int debug_get_stack_level_count() const override { return int(frames.size()); }
	// The level indexes frames directly here and in the two getters below, so it must be at least
	// 0 and less than the count.
	int debug_get_stack_level_line(int p_level) const override { return frames[p_level].line; }
	String debug_get_stack_level_function(int p_level) const override { return frames[p_level].function; }
	String debug_get_stack_level_source(int p_level) const override { return frames[p_level].file; }
	// Names and values are pushed in step, so the nth name belongs to the nth value. "level"
	// echoes p_level and so shows which frame was asked for, while "text" carries a line break for
	// callers that must pass one through. The two limits are ignored.
	void debug_get_stack_level_locals(int p_level, List<String> *p_locals, List<Variant> *p_values, int, int) override {
		p_locals->push_back("level");
		p_values->push_back(p_level);
		p_locals->push_back("text");
		p_values->push_back("a\nb");
	}
	// The same for every level: a fractional value, where the locals give an integer and a string.
	void debug_get_stack_level_members(int p_level, List<String> *p_members, List<Variant> *p_values, int, int) override {
		p_members->push_back("speed");
		p_values->push_back(3.5);
	}
	// The value is the integer 3, so a test must not expect a fraction here.
	void debug_get_globals(List<String> *p_globals, List<Variant> *p_values, int, int) override {
		p_globals->push_back("PI");
		p_values->push_back(3);
	}
	// Evaluates nothing but shows that both arguments arrived: "a+1" at level 2 gives
	// "eval(a+1)@2".
	String debug_parse_stack_level_expression(int p_level, const String &p_expression, int, int) override {
		return "eval(" + p_expression + ")@" + itos(p_level);
	}
	// One instance stands for all levels; the level is not looked at.
	ScriptInstance *debug_get_stack_level_instance(int p_level) override { return instance; }

	void profiling_start() override { log.push_back("start"); }
	void profiling_stop() override { log.push_back("stop"); }
	int profiling_get_accumulated_data(ProfilingInfo *p_info_arr, int p_info_max) override { return fill(total_rows, p_info_arr, p_info_max); }
	int profiling_get_frame_data(ProfilingInfo *p_info_arr, int p_info_max) override { return fill(frame_rows, p_info_arr, p_info_max); }

	// Copies rows from the front until the rows or the room run out. With 3 rows and p_max 2 it
	// writes p_out[0] and p_out[1] and returns 2; with no rows, or p_max 0, it writes nothing and
	// returns 0.
	static int fill(const std::vector<ProfilingInfo> &p_rows, ProfilingInfo *p_out, int p_max) {
		int n = 0;
		for (; n < int(p_rows.size()) && n < p_max; n++) {
			p_out[n] = p_rows[n];
		}
		return n;
	}
};

// A debugger that does nothing: the singleton for tests of the callers that
// consult one.
class StubScriptDebugger : public ScriptDebugger {
public:
	// Returns at once, so code that breaks into the debugger runs on without waiting for a
	// command.
	void debug(ScriptLanguage *p_script, bool p_can_continue) override {}
	void send_message(const String &p_message, const Array &p_args) override {}
	void send_error(const String &p_func, const String &p_file, int p_line, const String &p_err, const String &p_descr, ErrorHandlerType p_type, const Vector<ScriptLanguage::StackInfo> &p_stack_info) override {}
	// False, so callers that collect data only while profiling skip that work; override it to
	// reach that path.
	bool is_profiling() const override { return false; }
	void add_profiling_frame_data(const StringName &p_name, const Array &p_data) override {}
	void profiling_start() override {}
	void profiling_end() override {}
	void profiling_set_frame_times(float p_frame_time, float p_idle_time, float p_physics_time, float p_physics_frame_time) override {}
};

} // namespace tandu_test
