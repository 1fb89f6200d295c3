#pragma once

#include "core/os/rw_lock.h"

#include <pthread.h>

// Engine read-write locks over POSIX read-write locks.
class RWLockPosix : public RWLock {
	pthread_rwlock_t rwlock;
	// The result of setting the lock up; a lock that failed is never handed out.
	int init_error;

	static RWLock *create_func_posix();

	RWLockPosix();

public:
	virtual void read_lock() override;
	virtual void read_unlock() override;
	virtual Error read_try_lock() override;

	virtual void write_lock() override;
	virtual void write_unlock() override;
	virtual Error write_try_lock() override;

	static void make_default();

	~RWLockPosix();
};
