/*
 * Times a poll between begin and end, which must run on one thread.
 */
#include "core/io/poll_clock.h"

#include <ctime>

uint64_t PollClock::thread_cpu_usec() {
	timespec ts;
	// Falls back to elapsed time when the thread's clock fails.
	if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0 && clock_gettime(CLOCK_MONOTONIC, &ts) != 0) {
		return 0;
	}
	return uint64_t(ts.tv_sec) * 1000000 + uint64_t(ts.tv_nsec) / 1000;
}

void PollClock::end() {
	const uint64_t spent = thread_cpu_usec() - started_usec;
	polls++;
	if (spent > longest_usec) {
		longest_usec = spent;
	}
	if (spent > FRAME_USEC) {
		slow_polls++;
	}
}
