#pragma once

#include <cstdint>

// Counts a server's polls that took more of its thread's processor than a
// frame has: the bound a game's loop relies on, measured where the work is
// done. Processor time, not the clock's, so that a thread taken off the
// processor by other work on the machine is not counted against the
// server. Used by the thread that polls.
class PollClock {
	uint64_t started_usec = 0;
	uint64_t slow_polls = 0;
	uint64_t polls = 0;
	uint64_t longest_usec = 0;

public:
	// A frame at 60 frames a second.
	static const uint64_t FRAME_USEC = 16000;

	// This thread's processor time, in microseconds.
	static uint64_t thread_cpu_usec();

	void begin() { started_usec = thread_cpu_usec(); }
	void end();

	uint64_t get_slow_poll_count() const { return slow_polls; }
	uint64_t get_poll_count() const { return polls; }
	uint64_t get_longest_usec() const { return longest_usec; }
};
