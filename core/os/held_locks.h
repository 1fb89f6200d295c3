#pragma once

#include "core/typedefs.h"

#include <atomic>

class Mutex;

// The engine locks each thread holds, kept by the engine's Mutex, so that
// every place where a thread waits for another asks that it holds none. A
// lock held across such a wait is a hang waiting for its day: the thread
// waited for may want that lock before it can end the wait (the main
// thread's flush taking a material cache's lock while a thread holding it
// waits for room in the main thread's queue). The script-facing Mutex is the
// game's own and is not kept: a game may hold it where it likes.
//
// The debug and sanitizer builds (TANDU_LOCK_CHECKS) keep them from the
// start; other builds only while set_kept(true) asks (a test of the check),
// and otherwise pay one relaxed load a lock. Each thread keeps its own short
// list, touched by that thread only, so the record takes no lock.
class HeldLocks {
	static std::atomic<bool> kept;

	static void _taken(const Mutex *p_mutex);
	static void _released(const Mutex *p_mutex);

public:
	// Locks one thread holds at once, each counted once however often a
	// recursive one is taken; more go unrecorded.
	static const int MAX_RECORDED = 16;

	static bool is_kept() { return kept.load(std::memory_order_relaxed); }
	// Switched while no thread holds an engine lock it took meanwhile: a
	// lock taken while nothing is kept and let go while kept is not found,
	// which is harmless; one taken while kept and let go after stays
	// recorded.
	static void set_kept(bool p_kept) { kept.store(p_kept, std::memory_order_relaxed); }

	static _FORCE_INLINE_ void taken(const Mutex *p_mutex) {
		if (unlikely(is_kept())) {
			_taken(p_mutex);
		}
	}
	static _FORCE_INLINE_ void released(const Mutex *p_mutex) {
		if (unlikely(is_kept())) {
			_released(p_mutex);
		}
	}
	// How many engine locks the calling thread holds, as kept.
	static int held_count();
	// Before a wait for another thread: reports the engine lock the calling
	// thread holds, naming it and p_wait (what is waited for); true when
	// one is held. The report's text starts with REPORT_START, so that a
	// logger can tell it from others (the tests fail on it).
	static bool report_held(const char *p_wait);
	static constexpr const char *REPORT_START = "The engine lock \"";
};
