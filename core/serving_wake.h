#pragma once

#include "core/typedefs.h"

#include <functional>

// What wakes a thread that serves queues while it waits for something that
// has no wait of its own to combine with a wake (a script's Mutex): the
// thing it waits for coming (the mutex let go), or a producer about to wait
// for an answer from a queue (it may be one this thread serves). The waiter
// sleeps until one of them, at most its look's length, instead of trying
// again and again.
class ServingWake {
public:
	// Sleeps up to p_usec or until woken; true once p_ready holds (asked
	// first, and again under the wake's lock before sleeping, so a wake
	// between the two is never lost).
	static bool wait(uint32_t p_usec, const std::function<bool()> &p_ready);
	// Wakes every waiter; one atomic read when none waits.
	static void notify();
};
