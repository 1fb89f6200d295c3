#include "core/os/memory.h"
#include "core/os/semaphore.h"
#include "core/os/thread.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <pthread.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

TEST(SemaphorePosix, CountsPostsAndWaits) {
	Semaphore *s = Semaphore::create();
	ASSERT_NE(s, nullptr);
	EXPECT_EQ(s->get(), 0);
	EXPECT_EQ(s->post(), OK);
	EXPECT_EQ(s->post(), OK);
	EXPECT_EQ(s->get(), 2);
	EXPECT_EQ(WITHIN_DEADLINE(s->wait()), OK);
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
	std::atomic<pid_t> tid{ 0 };
	std::atomic<Error> result{ FAILED };
};

void wait_on(void *p_user) {
	Waiter *w = static_cast<Waiter *>(p_user);
	w->self = pthread_self();
	w->tid = pid_t(syscall(SYS_gettid));
	w->started = true;
	w->result = WITHIN_DEADLINE(w->sem->wait());
}

// Whether the thread is asleep in the kernel (state S in its stat line):
// after it has said it started, that is its wait on the semaphore.
bool thread_sleeps(pid_t p_tid) {
	std::ifstream stat("/proc/self/task/" + std::to_string(p_tid) + "/stat");
	std::string line;
	std::getline(stat, line);
	const size_t name_end = line.rfind(')');
	return name_end != std::string::npos && name_end + 2 < line.size() && line[name_end + 2] == 'S';
}

// Polls p_done for up to ten seconds: a loaded machine may keep a thread
// from running for a while, but not for that long.
template <class F>
bool eventually(F p_done) {
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
	while (!p_done()) {
		if (std::chrono::steady_clock::now() > deadline) {
			return false;
		}
		std::this_thread::sleep_for(std::chrono::microseconds(200));
	}
	return true;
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
	ASSERT_TRUE(eventually([&] { return w.started.load(); }));
	// Each signal reaches the thread while it sleeps in the wait, and is
	// handled, before the next is sent.
	for (int i = 0; i < 5; i++) {
		ASSERT_TRUE(eventually([&] { return thread_sleeps(w.tid); }));
		const int seen = signals_seen;
		pthread_kill(w.self, SIGUSR1);
		ASSERT_TRUE(eventually([&] { return signals_seen > seen; }));
	}
	ASSERT_TRUE(eventually([&] { return thread_sleeps(w.tid); }));
	EXPECT_EQ(w.result, FAILED); // Still waiting.

	w.sem->post();
	WITHIN_DEADLINE(Thread::wait_to_finish(t));
	EXPECT_EQ(w.result, OK);

	memdelete(t);
	memdelete(w.sem);
	sigaction(SIGUSR1, &previous, nullptr);
}
