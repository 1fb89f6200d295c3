#pragma once

#include "core/typedefs.h"

// Asks for the cache line of p_address ahead of its read, so that a walk over
// scattered records overlaps its misses. A hint only: it never faults, gives
// no result, and is nothing where the compiler offers no such hint.
static _FORCE_INLINE_ void prefetch_hint(const void *p_address) {
#if defined(__GNUC__)
	__builtin_prefetch(p_address);
#else
	(void)p_address;
#endif
}
