#include "core/first_use_step.h"

#include "core/command_queue_mt.h"
#include "core/os/os.h"

// A thread that serves a queue and finds the step under way elsewhere looks
// again after this long, running its queues in between: the step may be
// waiting for one of them (the default theme's textures are made through the
// rendering server's queue, which the main thread runs). Only the first use
// ever waits, so a look now and then costs nothing beside the step.
static const uint32_t FIRST_USE_WAIT_USEC = 100;

void FirstUseStep::set(void (*p_step)()) {
	std::lock_guard<std::recursive_mutex> hold(lock);
	step = p_step;
	pending.store(p_step != nullptr, std::memory_order_release);
}

void FirstUseStep::_run() {
	if (!lock.try_lock()) {
		if (!CommandQueueMT::wait_serving([&](uint32_t) {
				if (lock.try_lock()) {
					return true;
				}
				OS::get_singleton()->delay_usec(FIRST_USE_WAIT_USEC);
				return false;
			})) {
			lock.lock();
		}
	}
	std::lock_guard<std::recursive_mutex> hold(lock, std::adopt_lock);
	void (*taken)() = step;
	if (!taken) {
		return; // Run meanwhile, dropped, or being run by this thread.
	}
	step = nullptr;
	taken();
	pending.store(false, std::memory_order_release);
}
