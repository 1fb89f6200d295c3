#pragma once

class String;

// Warnings about likely mistakes in a game that the engine cannot refuse
// (a collision node without a shape, an input action the map lacks), given
// once each and only in a run of a project from its directory, where its
// developer reads them: an exported game and programs that run the engine
// without its start-up (the tests) stay quiet. Start-up turns them on.
//
// Errors a game makes every frame are held back after their first frame in
// every game run, from its directory or from a pack alike: a player's log
// is no place for the same line sixty times a second either.
class ProjectRunWarnings {
public:
	// Start-up's choice for the run: the warnings only for a project run
	// from its directory, repeated errors held back in both. Outside a run
	// (the tests) every error is reported.
	static void start_run(bool p_from_pack);
	static void end_run();

	static void set_enabled(bool p_enabled);
	static bool is_enabled();

	// True the first time p_key is asked while the warnings are on; false
	// again after that and whenever they are off. Any thread.
	static bool first_time(const String &p_key);
	// True when repeats are held back and p_key was first asked in an
	// earlier frame (idle or physics step): an error a game makes every frame
	// (a missing node, a failed call) is named in the first frame only, so it
	// does not flood the log, while each one of a loop in that frame is still
	// told. False whenever repeats are not held back, where every error is
	// reported. Any thread.
	static bool is_repeat(const String &p_key);
};
