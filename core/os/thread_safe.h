#pragma once

class Mutex;

// A recursive lock that a class embeds to make its methods safe to call from
// several threads (each method holds a ThreadSafeMethod on it). Made before
// the platform's mutex factory exists, it warns and runs unlocked.
class ThreadSafe {
	Mutex *mutex;

public:
	void lock() const;
	void unlock() const;

	ThreadSafe();
	~ThreadSafe();
	ThreadSafe(const ThreadSafe &) = delete;
	ThreadSafe &operator=(const ThreadSafe &) = delete;
};

// Holds a ThreadSafe's lock for the lifetime of the scope.
class ThreadSafeMethod {
	const ThreadSafe *_ts;

public:
	explicit ThreadSafeMethod(const ThreadSafe *p_ts) :
			_ts(p_ts) {
		_ts->lock();
	}
	~ThreadSafeMethod() {
		_ts->unlock();
	}
	ThreadSafeMethod(const ThreadSafeMethod &) = delete;
	ThreadSafeMethod &operator=(const ThreadSafeMethod &) = delete;
};
