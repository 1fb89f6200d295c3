/*
 * Checks the thread and lock classes both without a platform's factories and with them.
 * NoFactories takes the factories away for its scope: create then gives null, and the calls and
 * guards built on it must cope without a lock. The other tests make real locks, free them with
 * memdelete, and learn whether a lock is held from what the try calls answer.
 */
#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/os/rw_lock.h"
#include "core/os/semaphore.h"
#include "core/os/thread.h"
#include "core/os/thread_safe.h"
#include "core/ustring.h"

#include "support/factory_access.h"
#include "support/test_os.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using tandu_test::NoFactories;
using tandu_test::ReportCapture;

TEST(ThreadsBeforePlatform, FactoriesReportAndReturnNull) {
	NoFactories none;
	struct Case {
		const char *name;
		// A lambda without captures converts to a plain function pointer, and returning void *
		// lets three unrelated types share one table.
		void *(*make)();
		const char *file;
	};
	const Case cases[] = {
		{ "Mutex", []() -> void * { return Mutex::create(false); }, "core/os/mutex.cpp" },
		{ "Semaphore", []() -> void * { return Semaphore::create(); }, "core/os/semaphore.cpp" },
		{ "RWLock", []() -> void * { return RWLock::create(); }, "core/os/rw_lock.cpp" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ReportCapture capture;
		EXPECT_EQ(c.make(), nullptr);
		// Exactly one report for each call. The message is the same for all three, so only the
		// file tells which factory spoke.
		ASSERT_EQ(capture.reports.size(), 1u);
		EXPECT_EQ(capture.reports[0].message, "Condition ' !create_func ' is true. returned: 0");
		EXPECT_EQ(capture.reports[0].function, "create");
		EXPECT_EQ(capture.reports[0].file, c.file);
	}
}

TEST(ThreadsBeforePlatform, ThreadCallsAreQuietNoOps) {
	NoFactories none;
	// Unlike the factories, these calls report nothing: null, id 0 and ERR_UNAVAILABLE are the
	// only signs that threads are missing. Waiting for a null thread must return.
	EXPECT_NO_REPORT({
		EXPECT_EQ(Thread::create([](void *) {}, nullptr), nullptr);
		EXPECT_EQ(Thread::get_caller_id(), 0u);
		EXPECT_EQ(Thread::set_name("worker"), ERR_UNAVAILABLE);
		WITHIN_DEADLINE(Thread::wait_to_finish(nullptr));
	});
}

TEST(ThreadsBeforePlatform, ThreadSafeWarnsAndRunsUnlocked) {
	NoFactories none;
	ReportCapture capture;
	{
		ThreadSafe ts;
		// The guard and the direct calls run with no mutex behind them and add no reports. The two
		// expected below come from building ts: the mutex factory's, then the warning.
		ThreadSafeMethod held(&ts);
		ts.lock();
		ts.unlock();
	}
	ASSERT_EQ(capture.reports.size(), 2u);
	EXPECT_EQ(capture.reports[0].message, "Condition ' !create_func ' is true. returned: 0");
	EXPECT_EQ(capture.reports[1].message, "THREAD_SAFE defined, but no default mutex type");
	EXPECT_EQ(capture.reports[1].function, "ThreadSafe");
	EXPECT_EQ(capture.reports[1].file, "core/os/thread_safe.cpp");
	EXPECT_EQ(capture.reports[1].type, Logger::ERR_WARNING);
}

TEST(ScopeLocks, NullLocksAreIgnored) {
	EXPECT_NO_REPORT({
		MutexLock m(nullptr);
		RWLockRead r(nullptr);
		RWLockWrite w(nullptr);
	});
}

TEST(ScopeLocks, HoldTheLockForTheirScope) {
	Mutex *mutex = Mutex::create(false);
	ASSERT_NE(mutex, nullptr);
	{
		MutexLock held(mutex);
		// A non-recursive mutex held by this very thread: try_lock must fail.
		EXPECT_EQ(mutex->try_lock(), ERR_BUSY);
	}
	// The guard has let go, so the try succeeds; that new hold has to be given back by hand before
	// the mutex is deleted.
	EXPECT_EQ(mutex->try_lock(), OK);
	mutex->unlock();
	memdelete(mutex);

	RWLock *lock = RWLock::create();
	ASSERT_NE(lock, nullptr);
	{
		RWLockRead reading(lock);
		EXPECT_EQ(lock->write_try_lock(), ERR_BUSY);
		// A reader shuts writers out but lets more readers in. The guard releases only its own
		// hold, so this second one needs its own unlock.
		EXPECT_EQ(lock->read_try_lock(), OK);
		lock->read_unlock();
	}
	{
		RWLockWrite writing(lock);
		EXPECT_EQ(lock->read_try_lock(), ERR_BUSY);
	}
	EXPECT_EQ(lock->write_try_lock(), OK);
	lock->write_unlock();
	memdelete(lock);
}

TEST(ThreadSafe, MethodsHoldTheRecursiveLock) {
	// The holder may take the lock again (a non-recursive one would hang
	// here); another thread gets it only after both holds are released.
	struct Shared {
		ThreadSafe ts;
		// Whoever increments this first gets 1 and the other gets 2, which turns the order of
		// release and entry into numbers.
		std::atomic<int> clock{ 0 };
		std::atomic<bool> started{ false };
		// Needs no atomic: it is read only after the thread that writes it has been waited for.
		int entered_at = 0;
	} shared;
	Thread *other = nullptr;
	int released_at = 0;
	{
		ThreadSafeMethod outer(&shared.ts);
		{
			ThreadSafeMethod inner(&shared.ts);
		}
		other = Thread::create([](void *p_user) {
			Shared *s = static_cast<Shared *>(p_user);
			// Must come before the lock is asked for. The test holds the lock until it sees this
			// flag, so setting it afterwards would leave both threads waiting for good.
			s->started = true;
			ThreadSafeMethod method(&s->ts);
			s->entered_at = ++s->clock;
		},
				&shared);
		ASSERT_NE(other, nullptr);
		while (!shared.started) {
			std::this_thread::yield();
		}
		// The other thread now tries for the lock while the outer hold stays.
		for (int i = 0; i < 100; i++) {
			std::this_thread::yield();
		}
		// Taken while outer still holds the lock, so this gets 1 and the other thread 2.
		released_at = ++shared.clock;
	}
	// Stands after the block because the other thread can't finish until outer has let go.
	WITHIN_DEADLINE(Thread::wait_to_finish(other));
	memdelete(other);
	EXPECT_GT(shared.entered_at, released_at);
}

TEST(GlobalLock, IsRecursiveAndANoOpWithoutTheMutex) {
	ASSERT_NE(_global_mutex, nullptr);
	// Two locks and one successful try make three holds, so three unlocks follow.
	_global_lock();
	_global_lock();
	EXPECT_EQ(_global_mutex->try_lock(), OK);
	_global_mutex->unlock();
	_global_unlock();
	_global_unlock();

	// The pointer is kept aside and put back, since code that runs later still needs the mutex.
	Mutex *saved = _global_mutex;
	_global_mutex = nullptr;
	_global_lock();
	_global_unlock();
	_global_mutex = saved;
}
