#include "thread.h"

#include "core/command_queue_mt.h"
#include "core/os/held_locks.h"
#include "core/serving_wake.h"

Thread *(*Thread::create_func)(ThreadCreateCallback, void *, const Settings &) = nullptr;
Thread::ID (*Thread::get_thread_id_func)() = nullptr;
void (*Thread::wait_to_finish_func)(Thread *) = nullptr;
bool (*Thread::has_returned_func)(Thread *) = nullptr;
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

// The one join of both forms: it serves the caller's queues while it
// waits, and when p_may_refuse gives up on a thread stuck on one of them.
// It sleeps until the thread's callback returns or a producer is about to
// wait on a queue (the thread may be one, stuck or served by this wait),
// then joins plainly.
static Error _join(Thread *p_thread, bool p_may_refuse, void (*p_wait)(Thread *), bool (*p_returned)(Thread *)) {
	if (p_returned) {
		bool refused = false;
		ServingWake::serve_until([&]() {
			if (p_may_refuse && CommandQueueMT::waits_on_unservable(p_thread->get_id())) {
				refused = true;
				return true;
			}
			return p_returned(p_thread);
		});
		if (refused) {
			return ERR_LOCKED;
		}
	}
	p_wait(p_thread);
	return OK;
}

void Thread::wait_to_finish(Thread *p_thread) {
	HeldLocks::report_held("a thread's end");
	if (wait_to_finish_func) {
		_join(p_thread, false, wait_to_finish_func, has_returned_func);
	}
}

Error Thread::wait_to_finish_unless_stuck(Thread *p_thread) {
	HeldLocks::report_held("a thread's end");
	if (!wait_to_finish_func) {
		return OK;
	}
	return _join(p_thread, true, wait_to_finish_func, has_returned_func);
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
