#pragma once

#include "core/typedefs.h"

#include <functional>

// What wakes a thread that serves queues while it waits for something that
// has no wait of its own to combine with a wake (a script's Mutex or
// Semaphore): the thing it waits for coming (the mutex let go, the
// semaphore posted), or a producer about to wait for an answer from a queue
// (it may be one this thread serves). The waiter sleeps until one of them
// instead of looking again and again: a main thread blocked 6 s in
// Mutex.lock() woken every 500 us to look spent a fortieth of it busy.
class ServingWake {
public:
	// How long a serving waiter sleeps at most between looks at its queues
	// when nothing wakes it: a queued call no producer waits for runs within
	// this.
	static constexpr uint32_t LOOK_USEC = 50000;

	// Waits until p_ready holds, running the calling thread's queues
	// whenever a producer is about to wait on one; false at once (p_ready
	// not asked) when the thread serves none, and the caller waits plainly.
	static bool serve_until(const std::function<bool()> &p_ready);
	// Wakes every waiter; one ordered step when none waits.
	static void notify();
};
