#pragma once

class Mutex;

// The engine locks each thread holds, kept by the engine's Mutex in the
// builds that check (TANDU_LOCK_CHECKS: the debug and sanitizer builds), so
// that every place where a thread waits for another asks that it holds
// none. A lock held across such a wait is a hang waiting for its day: the
// thread waited for may want that lock before it can end the wait (the main
// thread's flush taking a material cache's lock while a thread holding it
// waits for room in the main thread's queue). The script-facing Mutex is the
// game's own and is not kept: a game may hold it where it likes.
//
// Each thread keeps its own short list, touched by that thread only, so the
// record takes no lock. Elsewhere every function here does nothing.
class HeldLocks {
public:
	// Locks one thread holds at once, each counted once however often a
	// recursive one is taken; more go unrecorded.
	static const int MAX_RECORDED = 16;

#ifdef TANDU_LOCK_CHECKS
	static constexpr bool KEPT = true;

	static void taken(const Mutex *p_mutex);
	static void released(const Mutex *p_mutex);
	// How many engine locks the calling thread holds (0 where nothing is
	// kept).
	static int held_count();
	// Before a wait for another thread: reports the engine lock the calling
	// thread holds, naming it and p_wait (what is waited for); true when
	// one is held.
	static bool report_held(const char *p_wait);
#else
	static constexpr bool KEPT = false;

	static void taken(const Mutex *) {}
	static void released(const Mutex *) {}
	static int held_count() { return 0; }
	static bool report_held(const char *) { return false; }
#endif
};
