/*
 * Maps engine semaphores onto POSIX ones that start at zero, so a wait blocks until a post can be
 * taken; make_default() installs the factory, which returns null when set-up fails.
 */
#include "semaphore_posix.h"

#include "core/error_macros.h"
#include "core/os/memory.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

Error SemaphorePosix::wait() {
	while (sem_wait(&sem)) {
		// A signal handler ran meanwhile; the count has not been taken yet.
		if (errno == EINTR) {
			errno = 0;
			continue;
		}
		perror("sem waiting");
		return ERR_BUSY;
	}
	return OK;
}

Error SemaphorePosix::wait_for(uint32_t p_usec) {
	// On the monotonic clock: a change of the wall clock neither stretches
	// nor cuts the wait.
	timespec until;
	clock_gettime(CLOCK_MONOTONIC, &until);
	// Summed in 64 bits, then split to keep tv_nsec below one second: 900000000 ns plus 200000 us
	// gives 1100000000, so one second is carried and 100000000 ns remain.
	const uint64_t nsec = uint64_t(until.tv_nsec) + uint64_t(p_usec) * 1000;
	until.tv_sec += time_t(nsec / 1000000000);
	until.tv_nsec = long(nsec % 1000000000);
	// The deadline is absolute, so a retry after a signal does not lengthen the wait.
	while (sem_clockwait(&sem, CLOCK_MONOTONIC, &until)) {
		if (errno == EINTR) {
			errno = 0;
			continue;
		}
		if (errno == ETIMEDOUT) {
			errno = 0;
			return ERR_TIMEOUT;
		}
		perror("sem waiting");
		return ERR_BUSY;
	}
	return OK;
}

Error SemaphorePosix::post() {
	return sem_post(&sem) == 0 ? OK : ERR_BUSY;
}

// Only a snapshot: other threads may change the count before the caller uses it.
int SemaphorePosix::get() const {
	int val = 0;
	sem_getvalue(&sem, &val);
	return val;
}

Semaphore *SemaphorePosix::create_semaphore_posix() {
	SemaphorePosix *s = memnew(SemaphorePosix);
	if (s->init_error != 0) {
		char message[256];
		snprintf(message, sizeof(message), "Cannot create a semaphore: %s.", strerror(s->init_error));
		memdelete(s);
		REPORT_ERROR(message);
		return nullptr;
	}
	return s;
}

void SemaphorePosix::make_default() {
	create_func = create_semaphore_posix;
}

SemaphorePosix::SemaphorePosix() {
	init_error = sem_init(&sem, 0, 0) == 0 ? 0 : errno;
}

SemaphorePosix::~SemaphorePosix() {
	if (init_error == 0) {
		sem_destroy(&sem);
	}
}
