#include "core/os/stop_signal.h"

#include <chrono>

void StopSignal::raise() {
	{
		std::lock_guard<std::mutex> lock(mutex);
		raised = true;
	}
	raised_changed.notify_all();
}

void StopSignal::clear() {
	std::lock_guard<std::mutex> lock(mutex);
	raised = false;
}

bool StopSignal::is_raised() const {
	std::lock_guard<std::mutex> lock(mutex);
	return raised;
}

bool StopSignal::sleep_usec(uint64_t p_usec) {
	std::unique_lock<std::mutex> lock(mutex);
	// The steady clock: a change of the wall clock neither ends the sleep
	// early nor stretches it.
	return raised_changed.wait_for(lock, std::chrono::microseconds(p_usec), [this] { return raised; });
}
