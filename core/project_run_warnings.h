#pragma once

class String;

// Warnings about likely mistakes in a game that the engine cannot refuse
// (a collision node without a shape, an input action the map lacks), given
// once each and only in a run of a project from its directory, where its
// developer reads them: an exported game and programs that run the engine
// without its start-up (the tests) stay quiet. Start-up turns them on.
class ProjectRunWarnings {
public:
	static void set_enabled(bool p_enabled);
	static bool is_enabled();
	// True the first time p_key is asked while the warnings are on; false
	// again after that and whenever they are off. Any thread.
	static bool first_time(const String &p_key);
	// True when the warnings are on and p_key was first asked in an earlier
	// frame (idle or physics step): an error a game makes every frame (a
	// missing node, a failed call) is named in the first frame only, so it
	// does not flood the log, while each one of a loop in that frame is still
	// told. False whenever they are off, where every error is reported. Any
	// thread.
	static bool is_repeat(const String &p_key);
};
