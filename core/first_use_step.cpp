#include "core/first_use_step.h"

void FirstUseStep::set(void (*p_step)()) {
	std::lock_guard<std::recursive_mutex> hold(lock);
	step = p_step;
	pending.store(p_step != nullptr, std::memory_order_release);
}

void FirstUseStep::_run() {
	std::lock_guard<std::recursive_mutex> hold(lock);
	void (*taken)() = step;
	if (!taken) {
		return; // Run meanwhile, dropped, or being run by this thread.
	}
	step = nullptr;
	taken();
	pending.store(false, std::memory_order_release);
}
