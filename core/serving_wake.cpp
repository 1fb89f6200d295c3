#include "core/serving_wake.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

std::atomic<int> serving_wake_waiters{ 0 };

// Never destroyed: threads may still wait or wake at exit.
std::mutex &serving_wake_mutex() {
	static std::mutex *mutex = new std::mutex;
	return *mutex;
}

std::condition_variable &serving_wake_condition() {
	static std::condition_variable *condition = new std::condition_variable;
	return *condition;
}

} // namespace

bool ServingWake::wait(uint32_t p_usec, const std::function<bool()> &p_ready) {
	if (p_ready()) {
		return true;
	}
	serving_wake_waiters.fetch_add(1);
	bool ready;
	{
		std::unique_lock<std::mutex> guard(serving_wake_mutex());
		ready = p_ready();
		if (!ready) {
			serving_wake_condition().wait_for(guard, std::chrono::microseconds(p_usec));
		}
	}
	serving_wake_waiters.fetch_sub(1);
	return ready || p_ready();
}

void ServingWake::notify() {
	if (serving_wake_waiters.load() == 0) {
		return;
	}
	std::lock_guard<std::mutex> guard(serving_wake_mutex());
	serving_wake_condition().notify_all();
}
