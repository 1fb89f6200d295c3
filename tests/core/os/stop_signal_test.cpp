#include "core/os/stop_signal.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Longer than any test run: a sleeper that raise() failed to wake would hold
// the test until ctest's time limit ends it, so only a real wake passes.
const uint64_t STOP_SIGNAL_TEST_FOREVER_USEC = 3600ull * 1000000ull;

} // namespace

TEST(StopSignal, SleepsItsTimeWhileNotRaisedAndClearStartsAgain) {
	StopSignal signal;
	EXPECT_FALSE(signal.is_raised());
	EXPECT_FALSE(signal.sleep_usec(1000));
	EXPECT_FALSE(signal.sleep_usec(0));

	signal.raise();
	EXPECT_TRUE(signal.is_raised());
	EXPECT_TRUE(signal.sleep_usec(STOP_SIGNAL_TEST_FOREVER_USEC));
	EXPECT_TRUE(signal.sleep_usec(0));
	signal.raise(); // Raising twice is raising.
	EXPECT_TRUE(signal.is_raised());

	signal.clear();
	EXPECT_FALSE(signal.is_raised());
	EXPECT_FALSE(signal.sleep_usec(1000));
}

TEST(StopSignal, RaiseWakesEverySleeperAtOnce) {
	for (int sleepers : { 1, 4 }) {
		SCOPED_TRACE(sleepers);
		StopSignal signal;
		std::atomic<int> asleep{ 0 };
		std::atomic<int> woken_raised{ 0 };
		std::vector<std::thread> threads;
		for (int i = 0; i < sleepers; i++) {
			threads.emplace_back([&] {
				asleep.fetch_add(1);
				if (signal.sleep_usec(STOP_SIGNAL_TEST_FOREVER_USEC)) {
					woken_raised.fetch_add(1);
				}
			});
		}
		while (asleep.load() < sleepers) {
			std::this_thread::yield();
		}
		signal.raise();
		for (std::thread &t : threads) {
			WITHIN_DEADLINE(t.join());
		}
		EXPECT_EQ(woken_raised.load(), sleepers);
	}
}
