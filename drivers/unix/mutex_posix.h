#pragma once

#include "core/os/mutex.h"

#include <pthread.h>

// Engine mutexes over POSIX mutexes.
class MutexPosix : public Mutex {
	pthread_mutexattr_t attr;
	pthread_mutex_t mutex;
	// The result of setting the mutex up; a mutex that failed is never handed out.
	int init_error;

	static Mutex *create_func_posix(bool p_recursive);

	explicit MutexPosix(bool p_recursive);

public:
	virtual void lock() override;
	virtual void unlock() override;
	virtual Error try_lock() override;

	static void make_default();

	~MutexPosix();
};
