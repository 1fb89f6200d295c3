#include "thread.h"

#include "core/command_queue_mt.h"

// How long a thread that serves a queue waits for the thread it joins
// before it looks at its queues again: short beside a frame, long beside
// the few records a waiting producer queues.
static const uint32_t SERVE_WAIT_USEC = 500;

Thread *(*Thread::create_func)(ThreadCreateCallback, void *, const Settings &) = nullptr;
Thread::ID (*Thread::get_thread_id_func)() = nullptr;
void (*Thread::wait_to_finish_func)(Thread *) = nullptr;
bool (*Thread::wait_to_finish_for_func)(Thread *, uint32_t) = nullptr;
void (*Thread::detach_func)(Thread *) = nullptr;
Error (*Thread::set_name_func)(const String &) = nullptr;

Thread::ID Thread::_main_thread_id = 0;

Error Thread::set_name(const String &p_name) {
	if (set_name_func) {
		return set_name_func(p_name);
	}
	return ERR_UNAVAILABLE;
}

Thread::ID Thread::get_caller_id() {
	if (get_thread_id_func) {
		return get_thread_id_func();
	}
	return 0;
}

void Thread::wait_to_finish(Thread *p_thread) {
	if (!wait_to_finish_func) {
		return;
	}
	if (wait_to_finish_for_func) {
		while (CommandQueueMT::serve_waiting_queues()) {
			if (wait_to_finish_for_func(p_thread, SERVE_WAIT_USEC)) {
				return;
			}
		}
	}
	wait_to_finish_func(p_thread);
}

void Thread::detach(Thread *p_thread) {
	if (detach_func) {
		detach_func(p_thread);
	}
}

Thread *Thread::create(ThreadCreateCallback p_callback, void *p_user, const Settings &p_settings) {
	if (create_func) {
		return create_func(p_callback, p_user, p_settings);
	}
	return nullptr;
}

Thread::~Thread() {
}
