#pragma once

#include "core/typedefs.h"

#include <atomic>
#include <mutex>

// A step run by the first thing that needs what it makes, not at start-up
// (the default theme, a script language's catalogue). Every user calls
// ensure() first, so it sees what an eager run would have made. The step may
// come back through its owner's own setters on the running thread (the lock is
// recursive, and the step is taken before it runs); other threads wait until
// it has ended.
class FirstUseStep {
	std::atomic<bool> pending{ false };
	void (*step)() = nullptr;
	// An owner that may be asked while the process's static objects go
	// keeps its step in an object it never destroys (see Theme).
	std::recursive_mutex lock;

	void _run();

public:
	// p_step replaces a step still pending; null drops it.
	void set(void (*p_step)());
	_FORCE_INLINE_ void ensure() {
		if (unlikely(pending.load(std::memory_order_acquire))) {
			_run();
		}
	}
	bool is_pending() const { return pending.load(std::memory_order_acquire); }
};
