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
};
