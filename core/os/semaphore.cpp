/*
 * Forwards semaphore creation to a registered factory, tested on every call.
 */
#include "semaphore.h"

#include "core/error_macros.h"

Semaphore *(*Semaphore::create_func)() = nullptr;

Semaphore *Semaphore::create() {
	FAIL_IF_V(!create_func, 0);
	return create_func();
}

Semaphore::~Semaphore() {
}
