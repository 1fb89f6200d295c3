#pragma once

#include "core/error_list.h"
#include "core/typedefs.h"

// A counting semaphore created through the platform's factory
// (drivers/unix/semaphore_posix). Its count starts at 0.
class Semaphore {
protected:
	static Semaphore *(*create_func)();

public:
	// Blocks until the count can be taken; OK then, ERR_BUSY when waiting failed.
	virtual Error wait() = 0;
	// As wait, for at most p_usec: ERR_TIMEOUT when the count stayed 0.
	virtual Error wait_for(uint32_t p_usec) = 0;
	// Adds one to the count; ERR_BUSY when that failed.
	virtual Error post() = 0;
	virtual int get() const = 0;

	// Null (after a report) while no factory is registered or when the
	// platform could not make one; callers test the result.
	static Semaphore *create();

	virtual ~Semaphore();
};
