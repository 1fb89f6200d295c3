/*
 * Keeps a list, per thread, of the engine locks held and how deeply each is taken, so that a wait
 * for another thread can name one. The list is dense: entries 0 to held_used - 1 are in use, and
 * searches stop there.
 */
#include "core/os/held_locks.h"

#include "core/error_macros.h"
#include "core/os/mutex.h"
#include "core/ustring.h"

#ifdef TANDU_LOCK_CHECKS
std::atomic<bool> HeldLocks::kept{ true };
#else
std::atomic<bool> HeldLocks::kept{ false };
#endif

namespace {

struct HeldLock {
	const Mutex *mutex = nullptr;
	int depth = 0;
};

thread_local HeldLock held[HeldLocks::MAX_RECORDED];
thread_local int held_used = 0;

} // namespace

void HeldLocks::_taken(const Mutex *p_mutex) {
	if (!p_mutex || !p_mutex->is_engine_lock()) {
		return;
	}
	for (int i = 0; i < held_used; i++) {
		if (held[i].mutex == p_mutex) {
			held[i].depth++;
			return;
		}
	}
	// With the list full the lock is left out, and its later release finds no entry and changes
	// nothing.
	if (held_used < MAX_RECORDED) {
		held[held_used].mutex = p_mutex;
		held[held_used].depth = 1;
		held_used++;
	}
}

void HeldLocks::_released(const Mutex *p_mutex) {
	if (!p_mutex) {
		return;
	}
	for (int i = 0; i < held_used; i++) {
		if (held[i].mutex != p_mutex) {
			continue;
		}
		if (--held[i].depth == 0) {
			// Order does not matter, so the last entry fills the gap: dropping entry 0 of three
			// moves entry 2 there.
			held[i] = held[held_used - 1];
			held[held_used - 1] = HeldLock();
			held_used--;
		}
		return;
	}
}

int HeldLocks::held_count() {
	return held_used;
}

bool HeldLocks::report_held(const char *p_wait) {
	if (!is_kept() || held_used == 0) {
		return false;
	}
	const char *name = held[0].mutex->get_name();
	REPORT_ERROR(String(REPORT_START) + (name ? name : "unnamed") + "\" is held across a wait for " + p_wait + ": the thread waited for may need that lock to end the wait.");
	return true;
}
