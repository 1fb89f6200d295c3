/*
 * Runs callbacks on real threads to check their ids, joining, detaching and naming. Each callback
 * writes into a struct on the test's stack, so the struct has to outlive the thread. Joined
 * threads are waited for before their results are read; detached ones cannot be joined, so their
 * test polls a counter instead. Waiting does not free the Thread object, which each test deletes
 * itself.
 */
#include "core/os/memory.h"
#include "core/os/semaphore.h"
#include "core/os/thread.h"
#include "core/ustring.h"

#include "support/test_os.h"
#include "support/wait_deadline.h"
#include "support/poll_deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <pthread.h>
#include <unistd.h>

using tandu_test::ReportCapture;

namespace {

struct Seen {
	std::atomic<Thread::ID> first{ 0 };
	std::atomic<Thread::ID> second{ 0 };
	std::atomic<int> runs{ 0 };
};

// Asks for the id twice so that a test can tell whether it stays the same within one thread.
void record_ids(void *p_user) {
	Seen *seen = static_cast<Seen *>(p_user);
	seen->first = Thread::get_caller_id();
	seen->second = Thread::get_caller_id();
	seen->runs++;
}

} // namespace

TEST(ThreadPosix, FirstIdEverHandedOutIsOne) {
	// A fresh process, so no earlier test has taken an id.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// The expression runs in the child process, and its exit code carries the answer back: 0 only
	// if the first call gives 1 and the second gives 1 again.
	EXPECT_EXIT(exit(Thread::get_caller_id() == 1 && Thread::get_caller_id() == 1 ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST(ThreadPosix, RunsTheCallbackWithItsOwnStableId) {
	Seen a, b;
	Thread *ta = Thread::create(record_ids, &a);
	Thread *tb = Thread::create(record_ids, &b);
	ASSERT_NE(ta, nullptr);
	ASSERT_NE(tb, nullptr);
	WITHIN_DEADLINE(Thread::wait_to_finish(ta));
	WITHIN_DEADLINE(Thread::wait_to_finish(tb));

	EXPECT_EQ(a.runs, 1);
	EXPECT_EQ(b.runs, 1);
	EXPECT_NE(a.first, 0u);
	EXPECT_EQ(a.first, a.second);
	EXPECT_EQ(b.first, b.second);
	EXPECT_NE(a.first, b.first);
	// The id the thread sees is the one its object reports.
	EXPECT_EQ(ta->get_id(), a.first);
	EXPECT_EQ(tb->get_id(), b.first);

	Thread::ID main_id = Thread::get_caller_id();
	EXPECT_EQ(main_id, Thread::get_caller_id());
	EXPECT_NE(main_id, a.first);
	EXPECT_NE(main_id, b.first);

	memdelete(ta);
	memdelete(tb);
}

namespace {

struct DetachedRuns {
	std::atomic<int> runs{ 0 };
	std::atomic<int> without_id{ 0 };
};

void count_detached_run(void *p_user) {
	DetachedRuns *runs = static_cast<DetachedRuns *>(p_user);
	if (Thread::get_caller_id() == 0) {
		runs->without_id++;
	}
	// Counted last, so once the test sees all 200 runs, any missing id has already been counted as
	// well.
	runs->runs++;
}

} // namespace

// A detached handle may be deleted at once, before its thread has begun: the
// thread reads nothing from it (it read its callback there, freed memory).
TEST(ThreadPosix, ADetachedHandleMayGoBeforeItsThreadBegins) {
	DetachedRuns runs;
	const int count = 200;
	for (int i = 0; i < count; i++) {
		Thread *t = Thread::create(count_detached_run, &runs);
		ASSERT_NE(t, nullptr);
		EXPECT_NE(t->get_id(), 0u);
		Thread::detach(t);
		memdelete(t);
	}
	// Ends at the full count or at the deadline, whichever comes first; the check after the loop
	// tells the two apart.
	for (tandu_test::PollDeadline deadline(5000); deadline.running() && runs.runs < count;) {
		usleep(1000);
	}
	EXPECT_EQ(runs.runs, count);
	EXPECT_EQ(runs.without_id, 0);
}

TEST(ThreadPosix, JoiningTwiceOrNothingIsReported) {
	Seen seen;
	Thread *t = Thread::create(record_ids, &seen);
	ASSERT_NE(t, nullptr);
	EXPECT_NO_REPORT(WITHIN_DEADLINE(Thread::wait_to_finish(t)));
	EXPECT_EQ(seen.runs, 1);

	ReportCapture capture;
	// The first wait left the handle's pthread at 0, and that is why this one is refused. The
	// handle is still read here, so it can be deleted only afterwards.
	WITHIN_DEADLINE(Thread::wait_to_finish(t));
	WITHIN_DEADLINE(Thread::wait_to_finish(nullptr));
	ASSERT_EQ(capture.reports.size(), 2u);
	EXPECT_EQ(capture.reports[0].message, "Condition ' tp->pthread == 0 ' is true.");
	EXPECT_EQ(capture.reports[0].function, "wait_to_finish_func_posix");
	EXPECT_EQ(capture.reports[0].file, "drivers/unix/thread_posix.cpp");
	EXPECT_EQ(capture.reports[1].message, "Condition ' !tp ' is true.");
	memdelete(t);
}

TEST(ThreadPosix, ManyThreadsGetDistinctIds) {
	const int count = 16;
	Seen seen[count];
	Thread *threads[count];
	for (int i = 0; i < count; i++) {
		threads[i] = Thread::create(record_ids, &seen[i]);
		ASSERT_NE(threads[i], nullptr);
	}
	for (int i = 0; i < count; i++) {
		WITHIN_DEADLINE(Thread::wait_to_finish(threads[i]));
		memdelete(threads[i]);
	}
	// Compares each pair once, 120 pairs for 16 threads. Some threads may have ended before others
	// began, so this also shows that an id is not handed out again.
	for (int i = 0; i < count; i++) {
		for (int j = i + 1; j < count; j++) {
			EXPECT_NE(seen[i].first, seen[j].first);
		}
	}
}

TEST(ThreadPosix, NamesUpToFifteenBytes) {
	struct Names {
		Error fifteen = FAILED;
		Error sixteen = FAILED;
		char seen[32] = {};
	} names;
	Thread *t = Thread::create([](void *p_user) {
		Names *n = static_cast<Names *>(p_user);
		// Linux allows a thread name 16 bytes including the closing null, so 16 characters are
		// refused and 15 fit. Naming applies to the calling thread, which is why it happens inside
		// the callback.
		n->sixteen = Thread::set_name("sixteen-chars-xx");
		n->fifteen = Thread::set_name("fifteen-chars-x");
		pthread_getname_np(pthread_self(), n->seen, sizeof(n->seen));
	},
			&names);
	ASSERT_NE(t, nullptr);
	WITHIN_DEADLINE(Thread::wait_to_finish(t));
	memdelete(t);
	EXPECT_EQ(names.sixteen, ERR_INVALID_PARAMETER);
	EXPECT_EQ(names.fifteen, OK);
	EXPECT_STREQ(names.seen, "fifteen-chars-x");
}
