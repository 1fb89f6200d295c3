// The platform refusing to make a thread, mutex, semaphore or read-write lock.
// The refusals are staged by standing in for the POSIX calls in this test
// binary: each forwards to the C library unless its failure is armed.

#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/os/rw_lock.h"
#include "core/os/semaphore.h"
#include "core/os/thread.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>

namespace {

// The error the next call of each kind fails with; 0 lets it through.
thread_local int fail_thread_create = 0;
// Thread-local, so arming an error touches only calls made on the arming thread; another thread
// creating a mutex at the same time still gets a real one.
thread_local int fail_mutex_init = 0;
thread_local int fail_sem_init = 0;
thread_local int fail_rwlock_init = 0;

template <class F>
F real(const char *p_name) {
	return reinterpret_cast<F>(dlsym(RTLD_NEXT, p_name));
}

// Reads and clears in one step, so an armed error fails one call only. With ENOMEM armed, the
// first call takes ENOMEM and the second takes 0 and is forwarded.
int take(int &p_armed) {
	int err = p_armed;
	p_armed = 0;
	return err;
}

} // namespace

extern "C" {

int pthread_create(pthread_t *p_thread, const pthread_attr_t *p_attr, void *(*p_start)(void *), void *p_arg) {
	if (int err = take(fail_thread_create)) {
		return err;
	}
	// Looked up on the first forwarded call and kept for later ones.
	static auto call = real<int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *)>("pthread_create");
	return call(p_thread, p_attr, p_start, p_arg);
}

int pthread_mutex_init(pthread_mutex_t *p_mutex, const pthread_mutexattr_t *p_attr) {
	if (int err = take(fail_mutex_init)) {
		return err;
	}
	static auto call = real<int (*)(pthread_mutex_t *, const pthread_mutexattr_t *)>("pthread_mutex_init");
	return call(p_mutex, p_attr);
}

int sem_init(sem_t *p_sem, int p_pshared, unsigned int p_value) {
	// Unlike the pthread calls, which return the error number itself, sem_init returns -1 and
	// leaves the number in errno. An armed ENOSYS has to arrive that way to look like a real
	// refusal.
	if (int err = take(fail_sem_init)) {
		errno = err;
		return -1;
	}
	static auto call = real<int (*)(sem_t *, int, unsigned int)>("sem_init");
	return call(p_sem, p_pshared, p_value);
}

int pthread_rwlock_init(pthread_rwlock_t *p_lock, const pthread_rwlockattr_t *p_attr) {
	if (int err = take(fail_rwlock_init)) {
		return err;
	}
	static auto call = real<int (*)(pthread_rwlock_t *, const pthread_rwlockattr_t *)>("pthread_rwlock_init");
	return call(p_lock, p_attr);
}

} // extern "C"

TEST(PosixCreationFailure, IsReportedAndYieldsNull) {
	struct Case {
		const char *kind;
		// Points at this thread's copy of the variable, so make has to run on the same thread for
		// the error to reach it.
		int *armed;
		int error;
		void *(*make)();
		const char *message;
	};
	const Case cases[] = {
		{ "thread", &fail_thread_create, EAGAIN, []() -> void * { return Thread::create([](void *) {}, nullptr); }, "Cannot start a thread: " },
		{ "mutex", &fail_mutex_init, ENOMEM, []() -> void * { return Mutex::create(true); }, "Cannot create a mutex: " },
		{ "semaphore", &fail_sem_init, ENOSYS, []() -> void * { return Semaphore::create(); }, "Cannot create a semaphore: " },
		{ "read-write lock", &fail_rwlock_init, EAGAIN, []() -> void * { return RWLock::create(); }, "Cannot create a read-write lock: " },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.kind);
		uint64_t live = Memory::get_alloc_count();
		tandu_test::ReportCapture capture;
		*c.armed = c.error;
		EXPECT_EQ(c.make(), nullptr);
		// Stops the test here if nothing was reported, since the next line reads the first report.
		ASSERT_EQ(capture.reports.size(), 1u);
		EXPECT_EQ(capture.reports[0].message, std::string(c.message) + strerror(c.error) + ".");
		// The half-made object is gone again.
		EXPECT_EQ(Memory::get_alloc_count(), live);
	}
}

TEST(PosixCreationFailure, OnlyTheArmedCallFails) {
	fail_mutex_init = ENOMEM;
	EXPECT_REPORTS(EXPECT_EQ(Mutex::create(false), nullptr), std::string("Cannot create a mutex: ") + strerror(ENOMEM) + ".");
	// Nothing is armed again: the refusal above used up the error, so this call reaches the C
	// library.
	Mutex *m = Mutex::create(false);
	ASSERT_NE(m, nullptr);
	memdelete(m);
}
