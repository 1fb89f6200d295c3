/*
 * Tests a mutex with real threads: what try_lock answers while another thread or the caller holds
 * it, and whether MutexLock protects a shared counter. In the first test two semaphores fix the
 * order of events, so the answers don't depend on timing.
 */
#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/os/semaphore.h"
#include "core/os/thread.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

namespace {

// Holds a mutex on another thread until told to let go.
struct Holder {
	Mutex *mutex;
	Semaphore *taken;
	Semaphore *release;
};

void hold(void *p_user) {
	Holder *h = static_cast<Holder *>(p_user);
	h->mutex->lock();
	h->taken->post();
	WITHIN_DEADLINE(h->release->wait());
	h->mutex->unlock();
}

} // namespace

TEST(MutexPosix, TryLockAnswersBusyOnlyForOtherThreads) {
	for (bool recursive : { false, true }) {
		SCOPED_TRACE(recursive ? "recursive" : "plain");
		Holder h = { Mutex::create(recursive), Semaphore::create(), Semaphore::create() };
		ASSERT_NE(h.mutex, nullptr);
		ASSERT_NE(h.taken, nullptr);
		ASSERT_NE(h.release, nullptr);

		Thread *t = Thread::create(hold, &h);
		ASSERT_NE(t, nullptr);
		// Past this wait the other thread surely holds the mutex, so the busy answer is no race.
		WITHIN_DEADLINE(h.taken->wait());
		EXPECT_EQ(h.mutex->try_lock(), ERR_BUSY);
		h.release->post();
		// The release post only lets the thread go on to unlock; without this join the next
		// try_lock could still find it busy.
		WITHIN_DEADLINE(Thread::wait_to_finish(t));
		memdelete(t);

		EXPECT_EQ(h.mutex->try_lock(), OK);
		// Held by the caller: only a recursive mutex lets it in again.
		EXPECT_EQ(h.mutex->try_lock(), recursive ? OK : ERR_BUSY);
		// The recursive mutex was taken twice and needs two unlocks; the plain one was taken once.
		if (recursive) {
			h.mutex->unlock();
		}
		h.mutex->unlock();

		memdelete(h.mutex);
		memdelete(h.taken);
		memdelete(h.release);
	}
}

TEST(MutexPosix, KeepsACounterConsistentAcrossThreads) {
	struct Shared {
		Mutex *mutex;
		int counter = 0;
	} shared;
	shared.mutex = Mutex::create(true);
	ASSERT_NE(shared.mutex, nullptr);

	auto work = [](void *p_user) {
		Shared *s = static_cast<Shared *>(p_user);
		for (int i = 0; i < 10000; i++) {
			MutexLock lock(s->mutex);
			s->counter++;
		}
	};
	Thread *threads[4];
	for (Thread *&t : threads) {
		t = Thread::create(work, &shared);
		ASSERT_NE(t, nullptr);
	}
	for (Thread *t : threads) {
		WITHIN_DEADLINE(Thread::wait_to_finish(t));
		memdelete(t);
	}
	// 4 threads times 10000 increments; an update lost between a read and a write would leave
	// less.
	EXPECT_EQ(shared.counter, 40000);
	memdelete(shared.mutex);
}
