/*
 * Maps engine read-write locks onto pthread ones; make_default() installs the factory, which
 * deletes a lock whose set-up failed and returns null in its place.
 */
#include "rw_lock_posix.h"

#include "core/error_macros.h"
#include "core/os/memory.h"

#include <cstdio>
#include <cstring>

void RWLockPosix::read_lock() {
	int err = pthread_rwlock_rdlock(&rwlock);
	if (err != 0) {
		perror("Acquiring lock failed");
	}
	FAIL_IF(err != 0);
}

void RWLockPosix::read_unlock() {
	pthread_rwlock_unlock(&rwlock);
}

// Returns at once; every failure, not just a writer holding the lock, comes back as ERR_BUSY.
Error RWLockPosix::read_try_lock() {
	return pthread_rwlock_tryrdlock(&rwlock) == 0 ? OK : ERR_BUSY;
}

void RWLockPosix::write_lock() {
	int err = pthread_rwlock_wrlock(&rwlock);
	FAIL_IF(err != 0);
}

void RWLockPosix::write_unlock() {
	pthread_rwlock_unlock(&rwlock);
}

Error RWLockPosix::write_try_lock() {
	return pthread_rwlock_trywrlock(&rwlock) == 0 ? OK : ERR_BUSY;
}

RWLock *RWLockPosix::create_func_posix() {
	RWLockPosix *l = memnew(RWLockPosix);
	if (l->init_error != 0) {
		char message[256];
		// Written before memdelete, as init_error goes with the object.
		snprintf(message, sizeof(message), "Cannot create a read-write lock: %s.", strerror(l->init_error));
		memdelete(l);
		REPORT_ERROR(message);
		return nullptr;
	}
	return l;
}

void RWLockPosix::make_default() {
	create_func = create_func_posix;
}

RWLockPosix::RWLockPosix() {
	init_error = pthread_rwlock_init(&rwlock, nullptr);
}

RWLockPosix::~RWLockPosix() {
	// The factory also deletes locks that were never set up, and those must not be destroyed.
	if (init_error == 0) {
		pthread_rwlock_destroy(&rwlock);
	}
}
