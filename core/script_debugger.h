#pragma once

#include "core/array.h"
#include "core/error_macros.h"
#include "core/map.h"
#include "core/node_path.h"
#include "core/script_language.h"
#include "core/set.h"
#include "core/string_name.h"
#include "core/vector.h"

// The base of the console and the remote script debugger. At most one
// exists; start-up creates it and everything else reaches it through
// get_singleton(), which is null when none is active.
//
// The script runtime reads the stepping counters and the breakpoint store on
// every line it runs, on whichever thread runs it, and enters debug() on the
// main thread only. The base takes no lock: the interrupt handler writes the
// counters with two plain stores, which the runtime sees at its next line.
class ScriptDebugger {
	static ScriptDebugger *singleton;

	// Lines to run before a step break; -1 or 0: no step pending.
	int lines_left = -1;
	// The runtime counts a line only while this is 0 or less.
	int depth = -1;
	// Line to the sources that have a breakpoint on it; a line is present
	// only while its set is not empty.
	Map<int, Set<StringName>> breakpoints;
	// Not owned: the language a break request from the host enters.
	ScriptLanguage *break_language = nullptr;

public:
	typedef void (*RequestSceneTreeMessageFunc)(void *p_udata);

	// The callbacks live editing reaches, installed by whoever edits the
	// running scene. Any member may be null: the command is then ignored.
	struct LiveEditFuncs {
		// Passed back as the first argument of every callback.
		void *user_data = nullptr;
		void (*node_path_func)(void *, const NodePath &p_path, int p_id) = nullptr;
		void (*res_path_func)(void *, const String &p_path, int p_id) = nullptr;
		void (*node_prop_func)(void *, int p_id, const StringName &p_prop, const Variant &p_value) = nullptr;
		void (*node_prop_res_func)(void *, int p_id, const StringName &p_prop, const String &p_res_path) = nullptr;
		void (*node_call_func)(void *, int p_id, const StringName &p_method, VARIANT_ARG_DECLARE) = nullptr;
		void (*res_prop_func)(void *, int p_id, const StringName &p_prop, const Variant &p_value) = nullptr;
		void (*res_prop_res_func)(void *, int p_id, const StringName &p_prop, const String &p_res_path) = nullptr;
		void (*res_call_func)(void *, int p_id, const StringName &p_method, VARIANT_ARG_DECLARE) = nullptr;
		void (*set_root_func)(void *, const NodePath &p_scene_path, const String &p_scene_file) = nullptr;
		void (*create_node_func)(void *, const NodePath &p_parent, const String &p_class, const String &p_name) = nullptr;
		void (*instance_node_func)(void *, const NodePath &p_parent, const String &p_scene_file, const String &p_name) = nullptr;
		void (*remove_node_func)(void *, const NodePath &p_at) = nullptr;
		void (*remove_and_keep_node_func)(void *, const NodePath &p_at, uint64_t p_keep_id) = nullptr;
		void (*restore_node_func)(void *, uint64_t p_keep_id, const NodePath &p_parent, int p_pos) = nullptr;
		void (*duplicate_node_func)(void *, const NodePath &p_at, const String &p_new_name) = nullptr;
		void (*reparent_node_func)(void *, const NodePath &p_at, const NodePath &p_new_parent, const String &p_new_name, int p_pos) = nullptr;
	};

	// The active debugger, or null.
	static ScriptDebugger *get_singleton() { return singleton; }

	void set_lines_left(int p_left) { lines_left = p_left; }
	int get_lines_left() const { return lines_left; }
	void set_depth(int p_depth) { depth = p_depth; }
	int get_depth() const { return depth; }
	void set_break_language(ScriptLanguage *p_lang) { break_language = p_lang; }
	ScriptLanguage *get_break_language() const { return break_language; }

	// Sources are compared as interned names: the runtime passes the
	// script's own path, so a breakpoint must be stored under that text.
	void insert_breakpoint(int p_line, const StringName &p_source);
	void remove_breakpoint(int p_line, const StringName &p_source);
	bool is_breakpoint(int p_line, const StringName &p_source) const;
	bool is_breakpoint_line(int p_line) const;
	void clear_breakpoints();
	const Map<int, Set<StringName>> &get_breakpoints() const { return breakpoints; }
	// Reads a line or frame number a user typed as String::to_int does
	// (every digit before a ".", a "-" ahead of them); false, leaving
	// r_number alone, when the number lies outside the int range, where
	// to_int would wrap it onto another number.
	static bool read_number(const String &p_text, int &r_number);
	// The key under which a source typed by a user is stored: the text as
	// typed, no normalisation.
	String breakpoint_find_source(const String &p_source) const { return p_source; }

	// Enters the break loop for the language whose script stopped;
	// p_can_continue is false after an error execution cannot go past.
	virtual void debug(ScriptLanguage *p_script, bool p_can_continue = true) = 0;
	// Once a frame, on the main thread.
	virtual void idle_poll() {}
	// After every script line, on the thread that ran it.
	virtual void line_poll() {}

	// Passes a named message with its values to the debugger's user.
	virtual void send_message(const String &p_message, const Array &p_args) = 0;
	// Reports an error or warning with the script stack that raised it.
	virtual void send_error(const String &p_func, const String &p_file, int p_line, const String &p_err, const String &p_descr, ErrorHandlerType p_type, const Vector<ScriptLanguage::StackInfo> &p_stack_info) = 0;

	// Whether this is the remote debugger, which talks to a debugger host.
	virtual bool is_remote() const { return false; }
	// Asks the debugger host to stop the game; only the remote debugger has
	// anyone to ask.
	virtual void request_quit() {}
	// Who answers the host's requests for the scene tree.
	virtual void set_request_scene_tree_message_func(RequestSceneTreeMessageFunc p_func, void *p_udata) {}
	virtual void set_live_edit_funcs(LiveEditFuncs *p_funcs) {}

	virtual bool is_profiling() const = 0;
	// Per-frame values of another server ("physics", "physics_2d").
	virtual void add_profiling_frame_data(const StringName &p_name, const Array &p_data) = 0;
	virtual void profiling_start() = 0;
	virtual void profiling_end() = 0;
	// The last frame's times in seconds, while profiling.
	virtual void profiling_set_frame_times(float p_frame_time, float p_idle_time, float p_physics_time, float p_physics_frame_time) = 0;

	ScriptDebugger();
	virtual ~ScriptDebugger();
};
