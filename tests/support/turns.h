#pragma once

#include "support/wait_deadline.h"

#include <condition_variable>
#include <mutex>

namespace tandu_test {

// Two threads of a test taking their steps in turn: each reaches a step and
// waits for the other's. A wait that outlives the deadline ends the binary
// naming the case.
class Turns {
	std::mutex lock;
	std::condition_variable changed;
	int step = 0;

public:
	void reach(int p_step) {
		std::lock_guard<std::mutex> guard(lock);
		step = p_step;
		changed.notify_all();
	}
	void wait_for(int p_step) {
		std::unique_lock<std::mutex> guard(lock);
		WITHIN_DEADLINE(changed.wait(guard, [&] { return step >= p_step; }));
	}
};

} // namespace tandu_test
