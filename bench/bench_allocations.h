#pragma once

#include <cstdint>

// The allocation counter of the benchmarks: calls of the C allocator's entry
// points (malloc, calloc, realloc) made by the calling thread while counting.
// Turning counting off returns the count since it was turned on.
uint64_t bench_count_allocations(bool p_on);
