#pragma once

// The script debugger that start-up creates when asked (local or remote).
// So far only what the platform layer touches: the singleton and the two
// counters that make the running script break at its next line.
class ScriptDebugger {
	static ScriptDebugger *singleton;

	int lines_left = -1;
	int depth = -1;

public:
	// The active debugger, or null.
	static ScriptDebugger *get_singleton();

	// Lines to run before the next break; -1 for none pending.
	void set_lines_left(int p_left) { lines_left = p_left; }
	int get_lines_left() const { return lines_left; }
	// The call depth to break at; -1 breaks at any depth.
	void set_depth(int p_depth) { depth = p_depth; }
	int get_depth() const { return depth; }

	ScriptDebugger();
	virtual ~ScriptDebugger();
};
