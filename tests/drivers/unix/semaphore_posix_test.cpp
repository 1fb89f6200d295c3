#include "core/os/memory.h"
#include "core/os/semaphore.h"
#include "core/os/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <unistd.h>

TEST(SemaphorePosix, CountsPostsAndWaits) {
	Semaphore *s = Semaphore::create();
	ASSERT_NE(s, nullptr);
	EXPECT_EQ(s->get(), 0);
	EXPECT_EQ(s->post(), OK);
	EXPECT_EQ(s->post(), OK);
	EXPECT_EQ(s->get(), 2);
	EXPECT_EQ(s->wait(), OK);
	EXPECT_EQ(s->get(), 1);
	memdelete(s);
}

namespace {

std::atomic<int> signals_seen(0);

void on_signal(int) {
	signals_seen++;
}

struct Waiter {
	Semaphore *sem;
	std::atomic<bool> started{ false };
	std::atomic<pthread_t> self{};
	std::atomic<Error> result{ FAILED };
};

void wait_on(void *p_user) {
	Waiter *w = static_cast<Waiter *>(p_user);
	w->self = pthread_self();
	w->started = true;
	w->result = w->sem->wait();
}

} // namespace

TEST(SemaphorePosix, WaitInterruptedBySignalsKeepsWaiting) {
	// Without SA_RESTART the interrupted wait returns EINTR to the engine.
	struct sigaction action = {};
	struct sigaction previous = {};
	action.sa_handler = on_signal;
	sigemptyset(&action.sa_mask);
	action.sa_flags = 0;
	ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

	Waiter w;
	w.sem = Semaphore::create();
	ASSERT_NE(w.sem, nullptr);
	Thread *t = Thread::create(wait_on, &w);
	ASSERT_NE(t, nullptr);
	while (!w.started) {
		usleep(100);
	}
	for (int i = 0; i < 20; i++) {
		pthread_kill(w.self, SIGUSR1);
		usleep(1000);
	}
	EXPECT_GT(signals_seen, 0);
	EXPECT_EQ(w.result, FAILED); // Still waiting.

	w.sem->post();
	Thread::wait_to_finish(t);
	EXPECT_EQ(w.result, OK);

	memdelete(t);
	memdelete(w.sem);
	sigaction(SIGUSR1, &previous, nullptr);
}
