#pragma once

#include "core/array.h"
#include "core/map.h"
#include "core/set.h"
#include "core/string_name.h"

// The script debugger that start-up creates when asked (local or remote).
// Its least form so far: the singleton, the breakpoints, the counters that
// make the running script break at its next line and the profiling switch;
// the break loop, the protocol and the profiler's data join with the
// debugger itself.
class ScriptDebugger {
	static ScriptDebugger *singleton;

	int lines_left = -1;
	int depth = -1;
	bool profiling = false;
	// Lines with a breakpoint, per source.
	Map<int, Set<StringName>> breakpoints;

public:
	// The active debugger, or null.
	static ScriptDebugger *get_singleton();

	// Lines to run before the next break; -1 for none pending.
	void set_lines_left(int p_left) { lines_left = p_left; }
	int get_lines_left() const { return lines_left; }
	// The call depth to break at; -1 breaks at any depth.
	void set_depth(int p_depth) { depth = p_depth; }
	int get_depth() const { return depth; }

	void insert_breakpoint(int p_line, const StringName &p_source);
	void remove_breakpoint(int p_line, const StringName &p_source);
	bool is_breakpoint(int p_line, const StringName &p_source) const;

	virtual void profiling_start() { profiling = true; }
	virtual void profiling_end() { profiling = false; }
	bool is_profiling() const { return profiling; }
	// The last frame's times in seconds, while profiling.
	virtual void profiling_set_frame_times(float p_frame_time, float p_idle_time, float p_physics_time, float p_physics_frame_time) {}
	// Once a frame, on the main thread.
	virtual void idle_poll() {}

	// Whether this is the remote debugger, which talks to a development host.
	virtual bool is_remote() const { return false; }
	// Asks the development host to stop the game; only the remote debugger
	// has anyone to ask.
	virtual void request_quit() {}
	// Sends a message with its data to the development host. Least form:
	// the protocol that carries it joins with the remote debugger.
	virtual void send_message(const String &p_message, const Array &p_args) {}

	typedef void (*RequestSceneTreeMessageFunc)(void *p_userdata);
	// Who answers the host's requests for a dump of the scene tree. The
	// base has no host, so it keeps nothing.
	virtual void set_request_scene_tree_message_func(RequestSceneTreeMessageFunc p_func, void *p_udata) {}

	ScriptDebugger();
	virtual ~ScriptDebugger();
};
