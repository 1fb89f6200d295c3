#pragma once

#include "core/os/semaphore.h"

#include <semaphore.h>

// Engine semaphores over unnamed POSIX semaphores, private to the process.
class SemaphorePosix : public Semaphore {
	mutable sem_t sem;
	// errno of the set-up; a semaphore that failed is never handed out.
	int init_error;

	static Semaphore *create_semaphore_posix();

	SemaphorePosix();

public:
	virtual Error wait() override;
	virtual Error wait_for(uint32_t p_usec) override;
	virtual Error post() override;
	virtual int get() const override;

	static void make_default();

	~SemaphorePosix();
};
