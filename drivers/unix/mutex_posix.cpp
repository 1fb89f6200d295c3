/*
 * Wraps a POSIX mutex as an engine Mutex, reports its taking and release to HeldLocks, and lets
 * the factory turn a failed set-up into a null return.
 */
#include "mutex_posix.h"

#include "core/error_macros.h"
#include "core/os/held_locks.h"
#include "core/os/memory.h"

#include <cstdio>
#include <cstring>

void MutexPosix::lock() {
	pthread_mutex_lock(&mutex);
	HeldLocks::taken(this);
}

void MutexPosix::unlock() {
	// Recorded while the mutex is still held, as in lock(): after the unlock another thread may
	// already own it.
	HeldLocks::released(this);
	pthread_mutex_unlock(&mutex);
}

Error MutexPosix::try_lock() {
	if (pthread_mutex_trylock(&mutex) != 0) {
		return ERR_BUSY;
	}
	HeldLocks::taken(this);
	return OK;
}

Mutex *MutexPosix::create_func_posix(bool p_recursive) {
	MutexPosix *m = memnew(MutexPosix(p_recursive));
	if (m->init_error != 0) {
		char message[256];
		snprintf(message, sizeof(message), "Cannot create a mutex: %s.", strerror(m->init_error));
		memdelete(m);
		REPORT_ERROR(message);
		return nullptr;
	}
	return m;
}

void MutexPosix::make_default() {
	create_func = create_func_posix;
}

MutexPosix::MutexPosix(bool p_recursive) {
	init_error = pthread_mutexattr_init(&attr);
	if (init_error != 0) {
		return;
	}
	if (p_recursive) {
		init_error = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
	}
	if (init_error == 0) {
		init_error = pthread_mutex_init(&mutex, &attr);
	}
	// The destructor skips a mutex that failed, so its attributes are released here.
	if (init_error != 0) {
		pthread_mutexattr_destroy(&attr);
	}
}

MutexPosix::~MutexPosix() {
	if (init_error == 0) {
		pthread_mutex_destroy(&mutex);
		pthread_mutexattr_destroy(&attr);
	}
}
