/*
 * Forwards lock and unlock to a recursive mutex made in the constructor and freed in the
 * destructor; without a mutex both calls do nothing.
 */
#include "thread_safe.h"

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/os/mutex.h"

void ThreadSafe::lock() const {
	if (mutex) {
		mutex->lock();
	}
}

void ThreadSafe::unlock() const {
	if (mutex) {
		mutex->unlock();
	}
}

ThreadSafe::ThreadSafe() {
	mutex = Mutex::create(true, "an object's thread-safe lock");
	if (!mutex) {
		REPORT_WARNING("THREAD_SAFE defined, but no default mutex type");
	}
}

ThreadSafe::~ThreadSafe() {
	if (mutex) {
		memdelete(mutex);
	}
}
