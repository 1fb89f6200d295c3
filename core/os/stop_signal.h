#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

// A worker thread's stop request that also serves as its sleep between
// rounds of work. raise() wakes a sleeping worker at once, so an owner that
// stops it (and joins it) waits for the round in progress only, not for the
// rest of a pause: a watcher that looks once a second no longer holds the
// engine's shutdown for up to a second, nor a silent mixer for a period.
// Any thread may raise, clear or test it.
class StopSignal {
	mutable std::mutex mutex;
	std::condition_variable raised_changed;
	bool raised = false;

public:
	void raise();
	// Back to not raised, for an owner that starts its worker again.
	void clear();
	bool is_raised() const;
	// Sleeps for p_usec or until the signal is raised, whichever comes
	// first; true when it was raised (before the call or during the sleep).
	bool sleep_usec(uint64_t p_usec);
};
