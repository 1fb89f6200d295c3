/*
 * Forwards lock creation to a registered factory, whose pointer starts out null.
 */
#include "rw_lock.h"

#include "core/error_macros.h"

RWLock *(*RWLock::create_func)() = nullptr;

RWLock *RWLock::create() {
	FAIL_IF_V(!create_func, 0);
	return create_func();
}

RWLock::~RWLock() {
}
