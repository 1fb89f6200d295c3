#include "core/bind/mutex_bind.h"

#include "core/class_db.h"
#include "core/method_bind.h"
#include "core/os/mutex.h"
#include "core/os/os.h"
#include "core/os/thread.h"
#include "core/serving_wake.h"

// Called by the thread that has just taken the mutex.
void _Mutex::_taken() {
	holder.store(Thread::get_caller_id(), std::memory_order_relaxed);
	depth.fetch_add(1, std::memory_order_relaxed);
}

void _Mutex::lock() {
	FAIL_NULL(mutex);
	// The holder may be waiting for a call this thread runs (a node it
	// makes while it holds the lock): those calls run while this one waits,
	// which sleeps until the unlock or such a call wakes it.
	if (!ServingWake::serve_until([&]() { return mutex->try_lock() == OK; })) {
		mutex->lock();
	}
	_taken();
}

Error _Mutex::try_lock() {
	FAIL_NULL_V(mutex, ERR_UNCONFIGURED);
	const Error err = mutex->try_lock();
	if (err == OK) {
		_taken();
	}
	return err;
}

void _Mutex::unlock() {
	FAIL_NULL(mutex);
	// Another thread sees the holder as some other id or 0: it can never
	// read its own id here unless it holds the mutex.
	if (depth.load(std::memory_order_relaxed) == 0 || holder.load(std::memory_order_relaxed) != Thread::get_caller_id()) {
		REPORT_ERROR("Mutex.unlock() by a thread that does not hold the mutex is refused.");
		return;
	}
	if (depth.fetch_sub(1, std::memory_order_relaxed) == 1) {
		holder.store(0, std::memory_order_relaxed);
	}
	mutex->unlock();
	ServingWake::notify();
}

void _Mutex::_bind_methods() {
	ClassDB::bind_method("lock", &_Mutex::lock);
	ClassDB::bind_method("try_lock", &_Mutex::try_lock);
	ClassDB::bind_method("unlock", &_Mutex::unlock);
}

_Mutex::_Mutex() {
	mutex = Mutex::create_game_lock();
}

_Mutex::~_Mutex() {
	if (mutex) {
		memdelete(mutex);
	}
}
