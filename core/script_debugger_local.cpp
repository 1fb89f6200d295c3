/*
 * Runs the console debugger: when a script stops, debug() prints the reason and reads commands
 * from standard input until one lets the script go on. Step, next and finish run nothing
 * themselves; they set the base's line and depth counters and return, and the script runtime
 * enters debug() again later. Finish also leaves target_function set, which the next entry checks
 * before it prompts. The profiler half fills one row buffer from the script languages and prints
 * it at intervals from idle_poll() and, as totals, from profiling_end().
 */
#include "core/script_debugger_local.h"

#include "core/os/main_loop.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "core/sort_array.h"
#include "core/script_call_site.h"

// Longest total time first; ties in no particular order.
struct _ScriptDebuggerLocalProfileInfoSort {
	bool operator()(const ScriptLanguage::ProfilingInfo &p_a, const ScriptLanguage::ProfilingInfo &p_b) const {
		return p_a.total_time > p_b.total_time;
	}
};

static float _usec_to_sec(uint64_t p_usec) {
	return p_usec * 0.000001f;
}

void ScriptDebuggerLocal::_print_frame(ScriptLanguage *p_script, int p_frame, bool p_current) const {
	print_line(String(p_current ? "*" : " ") + "Frame " + itos(p_frame) + " - " + p_script->debug_get_stack_level_source(p_frame) + ":" +
			itos(p_script->debug_get_stack_level_line(p_frame)) + " in function '" + p_script->debug_get_stack_level_function(p_frame) + "'");
}

void ScriptDebuggerLocal::_print_break_report(ScriptLanguage *p_script, int p_frame) const {
	print_line("\nDebugger Break, Reason: '" + p_script->debug_get_error() + "'");
	_print_frame(p_script, p_frame, true);
	print_line("Enter \"help\" for assistance.");
}

void ScriptDebuggerLocal::_print_help() const {
	print_line("Built-In Debugger command list:\n");
	print_line("\tc,continue\t\t Continue execution.");
	print_line("\tbt,backtrace\t\t Show stack trace (frames).");
	print_line("\tfr,frame <frame>:\t Change current frame.");
	print_line("\tlv,locals\t\t Show local variables for current frame.");
	print_line("\tmv,members\t\t Show member variables for \"this\" in frame.");
	print_line("\tgv,globals\t\t Show global variables.");
	print_line("\tp,print <expr>\t\t Execute and print variable in expression.");
	print_line("\ts,step\t\t\t Step to next line.");
	print_line("\tn,next\t\t\t Next line.");
	print_line("\tfin,finish\t\t Step out of current frame.");
	print_line("\tbr,break [source:line]\t List all breakpoints or place a breakpoint.");
	print_line("\tdelete [source:line]:\t Delete one/all breakpoints.");
	print_line("\tset [key=value]:\t List all options, or set one.");
	print_line("\tq,quit\t\t\t Quit application.");
}

void ScriptDebuggerLocal::_set_option(const Vector<String> &p_pieces) {
	if (p_pieces.size() == 1) {
		for (Map<String, String>::Element *E = options.front(); E; E = E->next()) {
			print_line("\t" + E->key() + "=" + E->get());
		}
		return;
	}
	const String key_value = p_pieces[1];
	const int sep = key_value.find("=");
	if (sep == -1) {
		print_line("Error: Invalid set format. Use: set key=value");
		return;
	}
	const String key = key_value.left(sep);
	// Only keys already in the map can be set, so a new option has to be given its default in the
	// constructor first.
	if (!options.has(key)) {
		print_line("Error: Unknown option " + key);
		return;
	}
	// A tab is typed as \t.
	options[key] = key_value.right(sep + 1).replace("\\t", "\t");
}

void ScriptDebuggerLocal::_list_breakpoints() const {
	const Map<int, Set<StringName>> &breakpoints = get_breakpoints();
	if (breakpoints.size() == 0) {
		print_line("No Breakpoints.");
		return;
	}
	print_line("Breakpoint(s): " + itos(breakpoints.size()));
	// One entry per line: the first source holding it.
	for (const Map<int, Set<StringName>>::Element *E = breakpoints.front(); E; E = E->next()) {
		// front() has a source to return because remove_breakpoint() erases a line together with
		// its last source.
		print_line("\t" + String(E->get().front()->get()) + ":" + itos(E->key()));
	}
}

Pair<String, int> ScriptDebuggerLocal::to_breakpoint(const String &p_line) {
	const Vector<String> pieces = p_line.split(" ");
	const String arg = pieces.size() > 1 ? pieces[1] : String();
	const int sep = arg.find_last(":");
	if (sep == -1) {
		print_line("Error: Invalid breakpoint format. Expected [source:line]");
		// An empty source marks failure: callers test it and then leave the breakpoint store
		// alone.
		return Pair<String, int>(String(), 0);
	}
	const String source = breakpoint_find_source(arg.left(sep).strip_edges());
	const String line_text = arg.right(sep + 1).strip_edges();
	int line = 0;
	if (!read_number(line_text, line)) {
		print_line("Error: Invalid breakpoint line " + line_text + ". Expected a number from " + itos(INT32_MIN) + " to " + itos(INT32_MAX));
		return Pair<String, int>(String(), 0);
	}
	return Pair<String, int>(source, line);
}

void ScriptDebuggerLocal::print_variables(const List<String> &p_names, const List<Variant> &p_values, const String &p_variable_prefix) {
	// Names and values are walked in step, so the shorter list ends the output. With a prefix, the
	// name stands alone and each line of the value follows: for x holding "a\nb" and the prefix
	// ">", that is "x:", ">a", ">b".
	const List<Variant>::Element *V = p_values.front();
	for (const List<String>::Element *E = p_names.front(); E && V; E = E->next(), V = V->next()) {
		const String value = V->get();
		if (p_variable_prefix.empty()) {
			print_line(E->get() + ": " + value);
			continue;
		}
		print_line(E->get() + ":");
		const Vector<String> lines = value.split("\n");
		for (int i = 0; i < lines.size(); i++) {
			print_line(p_variable_prefix + lines[i]);
		}
	}
}

void ScriptDebuggerLocal::debug(ScriptLanguage *p_script, bool p_can_continue) {
	// What the debugger reports during the break is its own, not the
	// stopped script line's.
	const String no_site;
	// The scope keeps only a pointer to the text, so no_site is a named local, declared before it
	// and destroyed after it.
	const CallSiteScope site_scope(no_site);
	// A pending "finish" runs on, a line at a time, until the stop is inside
	// the function it waits for.
	if (!target_function.empty()) {
		// Say finish was entered in c, called from b: target_function is b, so a stop with c on
		// top asks for one more line and returns without a prompt. The first stop with b on top
		// clears the target and goes on to the report.
		if (target_function != p_script->debug_get_stack_level_function(0)) {
			set_depth(0);
			set_lines_left(1);
			return;
		}
		target_function = String();
	}

	_print_break_report(p_script, 0);
	const int frame_count = p_script->debug_get_stack_level_count();
	int current_frame = 0;

	while (true) {
		OS::get_singleton()->print("debug> ");
		const String raw = OS::get_singleton()->get_stdin_string(true);
		if (raw.empty()) {
			// The end of standard input (a typed empty line still holds its
			// line end): nobody is left to answer, so the script goes on.
			return;
		}
		const String line = raw.strip_edges();
		const String variable_prefix = options["variable_prefix"];
		const Vector<String> pieces = line.split(" ");

		if (line == "") {
			_print_break_report(p_script, current_frame);
		} else if (line == "c" || line == "continue") {
			return;
		} else if (line == "bt" || line == "breakpoint") {
			for (int i = 0; i < frame_count; i++) {
				_print_frame(p_script, i, i == current_frame);
			}
		} else if (line.begins_with("fr") || line.begins_with("frame")) {
			if (pieces.size() == 1) {
				_print_frame(p_script, current_frame, true);
			} else {
				int frame = -1;
				// A number past the int range is no frame, whatever it wraps to.
				read_number(line.get_slicec(' ', 1), frame);
				// frame is still -1 if the number was out of range. With 3 frames, 0 to 2 are
				// accepted; a refused number keeps the old selection.
				if (frame < 0 || frame >= frame_count) {
					print_line("Error: Invalid frame.");
				} else {
					current_frame = frame;
					_print_frame(p_script, frame, true);
				}
			}
		} else if (line.begins_with("set")) {
			_set_option(pieces);
		} else if (line == "lv" || line == "locals") {
			List<String> names;
			List<Variant> values;
			p_script->debug_get_stack_level_locals(current_frame, &names, &values, -1, -1);
			print_variables(names, values, variable_prefix);
		} else if (line == "gv" || line == "globals") {
			List<String> names;
			List<Variant> values;
			p_script->debug_get_globals(&names, &values, -1, -1);
			print_variables(names, values, variable_prefix);
		} else if (line == "mv" || line == "members") {
			List<String> names;
			List<Variant> values;
			p_script->debug_get_stack_level_members(current_frame, &names, &values, -1, -1);
			print_variables(names, values, variable_prefix);
		} else if (line.begins_with("p") || line.begins_with("print")) {
			if (pieces.size() == 1) {
				print_line("Usage: print <expre>");
			} else {
				print_line(p_script->debug_parse_stack_level_expression(current_frame, pieces[1], -1, -1));
			}
		} else if (line == "s" || line == "step") {
			// Step and next both ask for a stop after one counted line and differ only in the
			// depth: -1 here, 0 for next.
			set_depth(-1);
			set_lines_left(1);
			return;
		} else if (line == "n" || line == "next") {
			set_depth(0);
			set_lines_left(1);
			return;
		} else if (line == "fin" || line == "finish") {
			// Walks outward from frame 0, whatever frame is selected, to the first frame of
			// another function. Functions are told apart by name alone, so for a stack of f, f,
			// main the target is main, and finish leaves the whole recursion, not one call of it.
			const String current_function = p_script->debug_get_stack_level_function(0);
			for (int i = 0; i < frame_count; i++) {
				target_function = p_script->debug_get_stack_level_function(i);
				if (target_function != current_function) {
					set_depth(0);
					set_lines_left(1);
					return;
				}
			}
			print_line("Error: Reached last frame.");
			// The search has left the last frame's name here; kept, it could make a later debug()
			// call run on instead of prompting.
			target_function = String();
		} else if (line.begins_with("br") || line.begins_with("break")) {
			if (pieces.size() == 1) {
				_list_breakpoints();
			} else {
				const Pair<String, int> bp = to_breakpoint(line);
				if (!bp.first.empty()) {
					insert_breakpoint(bp.second, bp.first);
					print_line("Added breakpoint at " + bp.first + ":" + itos(bp.second));
				}
			}
		} else if (line == "q" || line == "quit") {
			// No further stop while the program shuts down.
			clear_breakpoints();
			// Drops a step still pending, so that lines run after this return do not bring the
			// prompt back.
			set_depth(-1);
			set_lines_left(-1);
			// The main loop is the scene tree, a layer above: asked by name.
			MainLoop *main_loop = OS::get_singleton()->get_main_loop();
			if (main_loop) {
				main_loop->call("quit");
			}
			return;
		} else if (line.begins_with("delete")) {
			if (pieces.size() == 1) {
				clear_breakpoints();
			} else {
				const Pair<String, int> bp = to_breakpoint(line);
				if (!bp.first.empty()) {
					remove_breakpoint(bp.second, bp.first);
					print_line("Removed breakpoint at " + bp.first + ":" + itos(bp.second));
				}
			}
		} else if (line == "h" || line == "help") {
			_print_help();
		} else {
			print_line("Error: Invalid command, enter \"help\" for assistance.");
		}
	}
}

void ScriptDebuggerLocal::send_error(const String &p_func, const String &p_file, int p_line, const String &p_err, const String &p_descr, ErrorHandlerType p_type, const Vector<ScriptLanguage::StackInfo> &p_stack_info) {
	print_line("ERROR: '" + (p_descr.empty() ? p_err : p_descr) + "'");
}

// Profiler.

int ScriptDebuggerLocal::_gather_profile(bool p_frame) {
	// Counts the filled rows at the front of profile_info. Rows past the returned count may be
	// left from an earlier call and must not be read.
	int count = 0;
	ScriptLanguage::ProfilingInfo *rows = profile_info.ptrw();
	// The buffer is shared: each language writes after the ones before it,
	// never past its end.
	for (int i = 0; i < ScriptServer::get_language_count(); i++) {
		ScriptLanguage *lang = ScriptServer::get_language(i);
		// With 100 rows and 30 filled by the first language, the second writes from row 30 and is
		// told it has room for 70.
		const int room = profile_info.size() - count;
		const int filled = p_frame ? lang->profiling_get_frame_data(rows + count, room) : lang->profiling_get_accumulated_data(rows + count, room);
		// The clamp keeps a negative or too large answer from moving count, and the next write
		// with it, outside the buffer.
		count += CLAMP(filled, 0, room);
	}
	SortArray<ScriptLanguage::ProfilingInfo, _ScriptDebuggerLocalProfileInfoSort> sorter;
	if (count > 0) {
		sorter.sort(rows, count);
	}
	return count;
}

void ScriptDebuggerLocal::profiling_start() {
	for (int i = 0; i < ScriptServer::get_language_count(); i++) {
		ScriptServer::get_language(i)->profiling_start();
	}
	print_line("BEGIN PROFILING");
	profiling = true;
	FAIL_IF(profile_info.resize(PROFILE_ROWS) != OK);
	// Zeroed so that a report made before the first profiling_set_frame_times() shows no times
	// left from an earlier run.
	frame_time = 0;
	idle_time = 0;
	physics_time = 0;
	physics_frame_time = 0;
}

void ScriptDebuggerLocal::profiling_set_frame_times(float p_frame_time, float p_idle_time, float p_physics_time, float p_physics_frame_time) {
	frame_time = p_frame_time;
	idle_time = p_idle_time;
	physics_time = p_physics_time;
	physics_frame_time = p_physics_frame_time;
}

void ScriptDebuggerLocal::idle_poll() {
	if (!profiling) {
		return;
	}
	if (OS::get_singleton()->get_ticks_usec() - last_report_ticks < REPORT_INTERVAL_USEC) {
		return;
	}
	last_report_ticks = OS::get_singleton()->get_ticks_usec();

	const int count = _gather_profile(true);
	float script_time = 0;
	for (int i = 0; i < count; i++) {
		// Self times are summed because a caller's total also covers the calls it makes, which
		// would then count twice.
		script_time += _usec_to_sec(profile_info[i].self_time);
	}
	// A frame of no measured length shows 0 %.
	const float k = frame_time > 0 ? 100 / frame_time : 0;
	print_line("FRAME: total: " + rtos(frame_time) + " script: " + rtos(script_time) + "/" + itos(frame_time > 0 ? int(script_time * 100 / frame_time) : 0) + " %");
	for (int i = 0; i < count; i++) {
		const ScriptLanguage::ProfilingInfo &row = profile_info[i];
		const float total = _usec_to_sec(row.total_time);
		const float self = _usec_to_sec(row.self_time);
		print_line(itos(i) + ":" + String(row.signature));
		// k turns seconds into percent of the frame, cut to a whole number: in a frame of 0.016 s,
		// k is 6250 and a row of 0.0041 s shows 25 %, from 25.6.
		print_line("\ttotal: " + rtos(total) + "/" + itos(int(total * k)) + " % \tself: " + rtos(self) + "/" + itos(int(self * k)) + " % tcalls: " + itos(row.call_count));
	}
}

void ScriptDebuggerLocal::profiling_end() {
	// The totals are read before the loop at the end tells the languages to stop, while their
	// profilers still run.
	const int count = _gather_profile(false);
	float total_self = 0;
	for (int i = 0; i < count; i++) {
		total_self += _usec_to_sec(profile_info[i].self_time);
	}
	// No measured time at all shows 0 %.
	const float r = total_self > 0 ? 1 / total_self : 0;
	for (int i = 0; i < count; i++) {
		const ScriptLanguage::ProfilingInfo &row = profile_info[i];
		const float total = _usec_to_sec(row.total_time);
		const float self = _usec_to_sec(row.self_time);
		print_line(itos(i) + ":" + String(row.signature));
		// Shares are of the summed self times, not of a frame: with a sum of 0.8, r is 1.25 and a
		// self time of 0.3 shows 37, from 37.5. Totals overlap between caller and callee, so the
		// total% column can add up to more than 100.
		print_line("\ttotal_ms: " + rtos(total) + "\tself_ms: " + rtos(self) + "total%: " + itos(int(total * 100 * r)) + "\tself%: " + itos(int(self * 100 * r)) + "\tcalls: " + itos(row.call_count));
	}
	for (int i = 0; i < ScriptServer::get_language_count(); i++) {
		ScriptServer::get_language(i)->profiling_stop();
	}
	profiling = false;
}

ScriptDebuggerLocal::ScriptDebuggerLocal() {
	last_report_ticks = OS::get_singleton()->get_ticks_usec();
	options["variable_prefix"] = "";
}
