#pragma once

#include "core/map.h"
#include "core/script_debugger.h"
#include "core/ustring.h"

// The debugger of "-d": a stop prints where the script stands and runs a
// command loop on standard input ("debug> ") until a command lets the script
// go on. It also prints script errors and carries a text profiler of script
// functions.
//
// Everything runs on the main thread: the languages break only there, and
// the loop blocks the main loop while it waits for a line.
class ScriptDebuggerLocal : public ScriptDebugger {
	// Rows the profiler's buffer holds, shared by all languages; far more
	// functions than a frame of any game runs.
	static const int PROFILE_ROWS = 32768;
	// At least a second between two frame reports.
	static const uint64_t REPORT_INTERVAL_USEC = 1000000;

	bool profiling = false;
	float frame_time = 0;
	float idle_time = 0;
	float physics_time = 0;
	float physics_frame_time = 0;
	uint64_t last_report_ticks = 0;
	// The function a "finish" runs to; empty when none is pending.
	String target_function;
	// Console options, in key order; "set" changes only keys present here.
	Map<String, String> options;
	Vector<ScriptLanguage::ProfilingInfo> profile_info;

	void _print_frame(ScriptLanguage *p_script, int p_frame, bool p_current) const;
	void _print_break_report(ScriptLanguage *p_script, int p_frame) const;
	void _print_help() const;
	void _set_option(const Vector<String> &p_pieces);
	void _list_breakpoints() const;
	// Fills the buffer from every language, frame or accumulated rows, and
	// sorts it; returns the rows filled.
	int _gather_profile(bool p_frame);

public:
	// The source and line of "br source:line" (piece 1 of the line); an
	// empty source when the argument holds no colon.
	Pair<String, int> to_breakpoint(const String &p_line);
	void print_variables(const List<String> &p_names, const List<Variant> &p_values, const String &p_variable_prefix);

	void debug(ScriptLanguage *p_script, bool p_can_continue) override;
	void idle_poll() override;
	void send_message(const String &p_message, const Array &p_args) override {}
	void send_error(const String &p_func, const String &p_file, int p_line, const String &p_err, const String &p_descr, ErrorHandlerType p_type, const Vector<ScriptLanguage::StackInfo> &p_stack_info) override;

	bool is_profiling() const override { return profiling; }
	void add_profiling_frame_data(const StringName &p_name, const Array &p_data) override {}
	void profiling_start() override;
	void profiling_end() override;
	void profiling_set_frame_times(float p_frame_time, float p_idle_time, float p_physics_time, float p_physics_frame_time) override;

	ScriptDebuggerLocal();
};
