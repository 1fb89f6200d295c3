#pragma once

#include "core/reference.h"
#include "core/ustring.h"
#include "core/vector.h"
#include "modules/rovozazu/rovozazu.h"

class Physics2DServer;
class PhysicsServer;

// The scripts not written for the benchmark, as a workload for it and for
// the instruction-count tool (bench/count): the language's test scripts
// (tests/data/scripts/vm), each run as the main loop it declares, from its
// _init to its quit(), as the script corpus test runs them through the
// executable, here in this process with the printing off. The demo's and the
// documented examples' scripts are not among them: they compile and run only
// inside a game (the engine's singletons, their scenes' children, input
// actions, physics), which this workload does not build.
class ROVozazuCorpus {
public:
	// Frames a main loop may run before it is ended: far more than any
	// corpus script waits for (the longest quits on its fifth idle frame).
	static const int FRAME_LIMIT = 64;

	// The object model, the scene classes over a recording rendering server
	// and the language with its globals, made once, as start-up makes them.
	static void ensure_language();

	// Where no physics servers are current, the corpus makes its own (the
	// scripts make bodies and areas), current until it goes.
	~ROVozazuCorpus();

	// Compiles every `.tu` file under p_dirs (and their folders), the main
	// loops among them kept to run; false, with r_error naming it, when one
	// does not compile.
	bool load(const Vector<String> &p_dirs, String &r_error);
	int get_script_count() const { return script_count; }
	int get_main_loop_count() const { return main_loops.size(); }

	// Runs every main loop once, each in a main loop object of its own made
	// and freed here.
	void run_round() const;

private:
	int script_count = 0;
	Physics2DServer *own_physics_2d = nullptr;
	PhysicsServer *own_physics = nullptr;
	Vector<Ref<ROVozazu>> main_loops;
};
