#pragma once

#include "core/error_list.h"

// A lock with shared readers and one exclusive writer, created through the
// platform's factory (drivers/unix/rw_lock_posix).
class RWLock {
protected:
	static RWLock *(*create_func)();

public:
	virtual void read_lock() = 0;
	virtual void read_unlock() = 0;
	// OK when the read side was taken at once, else ERR_BUSY.
	virtual Error read_try_lock() = 0;

	virtual void write_lock() = 0;
	virtual void write_unlock() = 0;
	// OK when the write side was taken at once, else ERR_BUSY.
	virtual Error write_try_lock() = 0;

	// Null (after a report) while no factory is registered or when the
	// platform could not make one; callers test the result.
	static RWLock *create();

	virtual ~RWLock();
};

// Hold the read or the write side for the lifetime of the scope; a null lock
// is ignored.
class RWLockRead {
	RWLock *lock;

public:
	explicit RWLockRead(RWLock *p_lock) :
			lock(p_lock) {
		if (lock) {
			lock->read_lock();
		}
	}
	~RWLockRead() {
		if (lock) {
			lock->read_unlock();
		}
	}
	RWLockRead(const RWLockRead &) = delete;
	RWLockRead &operator=(const RWLockRead &) = delete;
};

class RWLockWrite {
	RWLock *lock;

public:
	explicit RWLockWrite(RWLock *p_lock) :
			lock(p_lock) {
		if (lock) {
			lock->write_lock();
		}
	}
	~RWLockWrite() {
		if (lock) {
			lock->write_unlock();
		}
	}
	RWLockWrite(const RWLockWrite &) = delete;
	RWLockWrite &operator=(const RWLockWrite &) = delete;
};
