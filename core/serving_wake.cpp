#include "core/serving_wake.h"

#include "core/command_queue_mt.h"
#include "core/os/pause_points.h"
#include "core/ustring.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// Counts the wakes: a waiter sleeps only while it reads the count it saw
// before its last look at its queues, so a wake between the look and the
// sleep is never lost.
std::atomic<uint64_t> serving_wakes{ 0 };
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

// Sleeps until p_ready holds, a wake after p_seen, or LOOK_USEC; true once
// p_ready holds.
bool sleep_unless_woken(uint64_t p_seen, const std::function<bool()> &p_ready) {
	if (p_ready()) {
		return true;
	}
	// Counted before the wakes are read again: a notify either sees the
	// count and wakes this thread under the lock, or its wake is read.
	serving_wake_waiters.fetch_add(1, std::memory_order_seq_cst);
	bool ready;
	{
		std::unique_lock<std::mutex> guard(serving_wake_mutex());
		const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(ServingWake::LOOK_USEC);
		while (!(ready = p_ready()) && serving_wakes.load(std::memory_order_seq_cst) == p_seen) {
			PausePoints::reach(PausePoints::SERVING_WAITER_SLEEPS, String());
			if (serving_wake_condition().wait_until(guard, until) == std::cv_status::timeout) {
				break;
			}
		}
	}
	serving_wake_waiters.fetch_sub(1);
	return ready || p_ready();
}

} // namespace

bool ServingWake::serve_until(const std::function<bool()> &p_ready) {
	// Read before each look at the queues: a producer's record queued after
	// the look comes with a wake this thread then reads.
	uint64_t seen = serving_wakes.load(std::memory_order_seq_cst);
	while (CommandQueueMT::serve_waiting_queues()) {
		if (sleep_unless_woken(seen, p_ready)) {
			return true;
		}
		seen = serving_wakes.load(std::memory_order_seq_cst);
	}
	return false;
}

void ServingWake::notify() {
	serving_wakes.fetch_add(1, std::memory_order_seq_cst);
	if (serving_wake_waiters.load(std::memory_order_seq_cst) == 0) {
		return;
	}
	std::lock_guard<std::mutex> guard(serving_wake_mutex());
	serving_wake_condition().notify_all();
}
