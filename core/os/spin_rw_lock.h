#pragma once

#include "core/os/rw_lock.h"

#include <atomic>
#include <cstdint>

// A read-write lock in one atomic word, for tables that are read and written
// in short stretches and almost never by two threads at once: taking and
// releasing either side costs one atomic operation each, where the
// platform's lock costs about ninety instructions a pair. Waiters give their
// time slice away rather than spin it out. Readers are not held back by a
// waiting writer, so a thread may take the read side again while it holds it
// (as the platform's default lock allows).
class SpinRWLock : public RWLock {
	// Readers holding the lock, or WRITER.
	std::atomic<int32_t> state{ 0 };

	static constexpr int32_t WRITER = -1;

public:
	virtual void read_lock() override;
	virtual void read_unlock() override;
	virtual Error read_try_lock() override;

	virtual void write_lock() override;
	virtual void write_unlock() override;
	virtual Error write_try_lock() override;
};
