#pragma once

#include <cstdint>

namespace tandu_test {

// The bytes of the process's heap that are allocated now, as the allocator
// counts them: what a test weighs to see that memory stays bounded and is
// given back. Every heap block counts, the engine's and the system
// libraries' alike (libwebsockets and ENet allocate with the C allocator).
// The C library's count in a plain build; the sanitizer's in a sanitizer
// build, whose allocator the C library's count does not see. The
// sanitizer's counts the bytes asked for, not its red zones around them,
// so a bound holds alike in both. Any thread may call it; the C library
// walks its lists of free blocks for it, so a test reads it once a frame,
// not once a step.
uint64_t heap_in_use_bytes();

// How much more than the bytes asked for heap_in_use_bytes() may read for
// the same blocks: the thread sanitizer's allocator counts each block's
// whole size class, up to a quarter more (its classes are a quarter of a
// power of two apart); the C library's and the address sanitizer's count
// what was asked. A bound from the code's own sizes is this many times
// itself.
double heap_count_slack();

} // namespace tandu_test
