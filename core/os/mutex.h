#pragma once

#include "core/error_list.h"

// A lock that core code can hold without naming the platform's type: the
// platform registers a factory at start-up (drivers/unix/mutex_posix).
class Mutex {
	// What a report of the lock names it by; null for an unnamed one.
	const char *name = nullptr;
	// False for a lock the game holds as it likes (the script-facing
	// Mutex): core/os/held_locks.h keeps only the engine's own.
	bool engine_lock = true;

protected:
	static Mutex *(*create_func)(bool);

public:
	virtual void lock() = 0;
	virtual void unlock() = 0;
	// OK when the lock was taken, ERR_BUSY when another thread holds it.
	virtual Error try_lock() = 0;

	// A recursive mutex may be locked again by the thread that holds it.
	// Null (after a report) while no factory is registered or when the
	// platform could not make one; callers test the result.
	// p_name, a static text, names the lock in reports of its misuse.
	static Mutex *create(bool p_recursive = true, const char *p_name = nullptr);
	// A lock that game code takes and lets go as it likes.
	static Mutex *create_game_lock();

	const char *get_name() const { return name; }
	bool is_engine_lock() const { return engine_lock; }

	virtual ~Mutex();
};

// Holds a mutex for the lifetime of the scope; a null mutex is ignored, so
// code that runs before the platform's factories exist works unlocked.
class MutexLock {
	Mutex *mutex;

public:
	explicit MutexLock(Mutex *p_mutex) :
			mutex(p_mutex) {
		if (mutex) {
			mutex->lock();
		}
	}
	~MutexLock() {
		if (mutex) {
			mutex->unlock();
		}
	}
	MutexLock(const MutexLock &) = delete;
	MutexLock &operator=(const MutexLock &) = delete;
};

// The process-wide recursive lock around the error and print handler lists,
// the platform's last-error text and registration steps. Core registration
// creates it and unregistration deletes it; outside that window the two
// functions below do nothing.
extern Mutex *_global_mutex;

void _global_lock();
void _global_unlock();
