/*
 * Ends the process when a guarded wait outlives its deadline. A WaitDeadline takes a free slot in
 * its constructor and gives it back in its destructor, while one detached thread, started by the
 * first of them, sleeps until the earliest armed deadline. They share the slots under one mutex,
 * and each arming or release wakes the thread to choose again.
 */
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace tandu_test {

namespace {

typedef std::chrono::steady_clock Clock;

// Waits armed at once: the test's own and those of the threads it runs.
const int DEADLINE_SLOTS = 64;

struct Armed {
	bool in_use = false;
	Clock::time_point until;
	std::string test;
	std::string what;
};

// Made once and never freed: the watchdog thread waits on it until the
// process ends, past the static destructors.
struct Watchdog {
	std::mutex lock;
	std::condition_variable changed;
	Armed slots[DEADLINE_SLOTS];
	bool started = false;

	void watch() {
		std::unique_lock<std::mutex> guard(lock);
		while (true) {
			const Armed *first = nullptr;
			for (const Armed &armed : slots) {
				if (armed.in_use && (!first || armed.until < first->until)) {
					first = &armed;
				}
			}
			if (!first) {
				changed.wait(guard);
				continue;
			}
			// Each wake, spurious or not, leads to a fresh scan of the slots, so a wait that ended
			// in time is no longer found.
			if (Clock::now() < first->until) {
				changed.wait_until(guard, first->until);
				continue;
			}
			fprintf(stderr, "\n[  FAILED  ] %s: %s did not end within its deadline; the test binary stops here.\n", first->test.c_str(), first->what.c_str());
			// _Exit runs no destructors or exit handlers, which could block on the stuck thread,
			// and may not flush, so the streams are flushed first.
			fflush(nullptr);
			std::_Exit(1);
		}
	}
};

Watchdog &watchdog() {
	static Watchdog *dog = new Watchdog;
	return *dog;
}

} // namespace

int deadline_sec(int p_seconds) {
	return p_seconds * TANDU_SANITIZER_SLOWDOWN;
}

int wait_deadline_sec() {
	return deadline_sec(WAIT_DEADLINE_SEC);
}

WaitDeadline::WaitDeadline(const char *p_what, const char *p_file, int p_line, int p_seconds) :
		slot(-1) {
	const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
	const std::string test = info ? std::string(info->test_suite_name()) + "." + info->name() : std::string("(outside a test)");
	Watchdog &dog = watchdog();
	std::unique_lock<std::mutex> guard(dog.lock);
	if (!dog.started) {
		dog.started = true;
		std::thread([&dog] { dog.watch(); }).detach();
	}
	// With all 64 slots taken, slot stays -1: this wait goes unwatched and the destructor has
	// nothing to release.
	for (int i = 0; i < DEADLINE_SLOTS; i++) {
		if (!dog.slots[i].in_use) {
			Armed &armed = dog.slots[i];
			armed.in_use = true;
			armed.until = Clock::now() + std::chrono::seconds(p_seconds);
			armed.test = test;
			armed.what = std::string(p_what) + " (" + p_file + ":" + std::to_string(p_line) + ", " + std::to_string(p_seconds) + " s)";
			slot = i;
			break;
		}
	}
	dog.changed.notify_all();
}

WaitDeadline::~WaitDeadline() {
	if (slot < 0) {
		return;
	}
	Watchdog &dog = watchdog();
	std::unique_lock<std::mutex> guard(dog.lock);
	dog.slots[slot].in_use = false;
	dog.changed.notify_all();
}

} // namespace tandu_test
