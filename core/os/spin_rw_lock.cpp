/*
 * Keeps the whole lock in one atomic: 0 is free, WRITER is exclusive, otherwise it counts readers.
 * The blocking calls repeat the try calls, yielding between attempts.
 */
#include "core/os/spin_rw_lock.h"

#include <thread>

void SpinRWLock::read_lock() {
	while (read_try_lock() != OK) {
		std::this_thread::yield();
	}
}

void SpinRWLock::read_unlock() {
	// Release pairs with the acquire in write_try_lock: the next writer sees this reader finished.
	state.fetch_sub(1, std::memory_order_release);
}

Error SpinRWLock::read_try_lock() {
	int32_t readers = state.load(std::memory_order_relaxed);
	// A failed exchange reloads the count: retried while only readers hold it.
	while (readers != WRITER) {
		if (state.compare_exchange_weak(readers, readers + 1, std::memory_order_acquire, std::memory_order_relaxed)) {
			return OK;
		}
	}
	return ERR_BUSY;
}

void SpinRWLock::write_lock() {
	while (write_try_lock() != OK) {
		std::this_thread::yield();
	}
}

void SpinRWLock::write_unlock() {
	state.store(0, std::memory_order_release);
}

Error SpinRWLock::write_try_lock() {
	// Only 0 admits a writer: with two readers the state is 2, giving ERR_BUSY.
	int32_t free_state = 0;
	return state.compare_exchange_strong(free_state, WRITER, std::memory_order_acquire, std::memory_order_relaxed) ? OK : ERR_BUSY;
}
