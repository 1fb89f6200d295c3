#include "core/os/spin_rw_lock.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

// What each side's try answers while the lock is held in a given way; the
// read side may be taken again by a holder of it.
TEST(SpinRWLock, TriesAnswerByWhatIsHeld) {
	struct Case {
		const char *held;
		int readers;
		bool writer;
		Error read_try;
		Error write_try;
	};
	const Case cases[] = {
		{ "nothing", 0, false, OK, OK },
		{ "one reader", 1, false, OK, ERR_BUSY },
		{ "two readers", 2, false, OK, ERR_BUSY },
		{ "the writer", 0, true, ERR_BUSY, ERR_BUSY },
	};
	for (const Case &c : cases) {
		SpinRWLock lock;
		for (int i = 0; i < c.readers; i++) {
			lock.read_lock();
		}
		if (c.writer) {
			lock.write_lock();
		}
		const Error read_try = lock.read_try_lock();
		EXPECT_EQ(read_try, c.read_try) << c.held;
		if (read_try == OK) {
			lock.read_unlock();
		}
		const Error write_try = lock.write_try_lock();
		EXPECT_EQ(write_try, c.write_try) << c.held;
		if (write_try == OK) {
			lock.write_unlock();
		}
		for (int i = 0; i < c.readers; i++) {
			lock.read_unlock();
		}
		if (c.writer) {
			lock.write_unlock();
		}
		// Released whole: the writer gets it at once.
		EXPECT_EQ(lock.write_try_lock(), OK) << c.held;
		lock.write_unlock();
	}
}

// Writers keep two counts equal only between their steps; readers holding
// the read side never see them apart, and every write is counted.
TEST(SpinRWLock, ReadersNeverSeeAWriteHalfDone) {
	SpinRWLock lock;
	int first = 0;
	int second = 0;
	std::atomic<int> torn{ 0 };
	constexpr int THREADS = 4;
	constexpr int ROUNDS = 5000;
	std::vector<std::thread> threads;
	for (int t = 0; t < THREADS; t++) {
		threads.emplace_back([&, t]() {
			for (int i = 0; i < ROUNDS; i++) {
				if ((i + t) % 2 == 0) {
					lock.write_lock();
					first++;
					second++;
					lock.write_unlock();
				} else {
					lock.read_lock();
					if (first != second) {
						torn++;
					}
					lock.read_unlock();
				}
			}
		});
	}
	for (std::thread &thread : threads) {
		WITHIN_DEADLINE(thread.join());
	}
	EXPECT_EQ(torn.load(), 0);
	EXPECT_EQ(first, THREADS * ROUNDS / 2);
	EXPECT_EQ(second, first);
}
