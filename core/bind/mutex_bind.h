#pragma once

#include "core/reference.h"

#include <atomic>

class Mutex;

// Script-facing recursive mutexes, published as Mutex.
class _Mutex : public Reference {
	TDCLASS(_Mutex, Reference);

	Mutex *mutex;
	// Which thread holds the mutex and how often it took it. The platform's
	// mutex ignores an unlock by a thread that does not hold it; here it is
	// refused with a report, so a script's misuse shows where it happens.
	// Only the holder writes these (the holder before it lets go); any thread
	// reads the holder, so both are atomic.
	std::atomic<uint64_t> holder{ 0 };
	std::atomic<uint32_t> depth{ 0 };

	void _taken();

protected:
	static void _bind_methods();

public:
	void lock();
	Error try_lock();
	void unlock();

	_Mutex();
	~_Mutex();
};
