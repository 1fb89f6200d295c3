#pragma once

class Mutex;
class ThreadArrayWorkers;

// The worker threads one CSG mesh build spreads its independent steps over
// (the pair search, each cut face's clipping and re-triangulation, each
// face's inside ray). A build borrows the module's shared set, made at
// the first step big enough to want it and kept until the module is
// unregistered; a build that finds the set held by another thread's build
// runs on its own thread. A caller may hand in its own set instead (tests,
// tools). Whichever threads run the steps, the build's output is the same:
// workers fill per-item slots that the calling thread reads in order.
//
// One CSGWorkers belongs to one build on one thread; it lets the shared set
// go when it is destroyed.
class CSGWorkers {
	ThreadArrayWorkers *given = nullptr;
	bool holds_shared = false;
	bool tried_shared = false;
	int spread = 0;

public:
	// Threads of the shared set. The caller only waits while they work, and
	// each started thread costs 0.1-1 ms; four keep a large merge's steps
	// several times faster.
	static constexpr int SHARED_WORKERS_MAX = 4;

	CSGWorkers() {}
	explicit CSGWorkers(ThreadArrayWorkers *p_workers) :
			given(p_workers) {}
	~CSGWorkers();
	CSGWorkers(const CSGWorkers &) = delete;
	CSGWorkers &operator=(const CSGWorkers &) = delete;

	// The threads for a step, or null when it runs on the calling thread:
	// no set could be made (one processor, no thread support, the module not
	// registered), another build holds the shared one, or the shared set is
	// not running yet and p_may_start is false (a step too small to pay for
	// starting it). A given set counts as running.
	ThreadArrayWorkers *get(bool p_may_start = true);
	// How many steps get() gave threads for.
	int get_spread_count() const { return spread; }

	// Called by the module's registration: make the lock (the shared set
	// will have p_workers threads, or one a processor but the caller's up to
	// SHARED_WORKERS_MAX when negative), and at the end join and free the
	// shared set. Between the two no build may run.
	static void setup(int p_workers = -1);
	static void cleanup();
	// Steps given the shared set since setup.
	static int get_shared_spread_count();
};
