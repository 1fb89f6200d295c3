#include "bench_allocations.h"

#include <cstddef>

// The C allocator's entry points, counted while a case asks for it on its own
// thread, then handed to the C library.
extern "C" void *__libc_malloc(size_t p_size);
extern "C" void *__libc_calloc(size_t p_count, size_t p_size);
extern "C" void *__libc_realloc(void *p_ptr, size_t p_size);

namespace {
thread_local bool bench_counting = false;
thread_local uint64_t bench_allocations = 0;
} // namespace

uint64_t bench_count_allocations(bool p_on) {
	uint64_t counted = bench_allocations;
	bench_allocations = 0;
	bench_counting = p_on;
	return counted;
}

extern "C" void *malloc(size_t p_size) {
	if (bench_counting) {
		bench_allocations++;
	}
	return __libc_malloc(p_size);
}

extern "C" void *calloc(size_t p_count, size_t p_size) {
	if (bench_counting) {
		bench_allocations++;
	}
	return __libc_calloc(p_count, p_size);
}

extern "C" void *realloc(void *p_ptr, size_t p_size) {
	if (bench_counting) {
		bench_allocations++;
	}
	return __libc_realloc(p_ptr, p_size);
}
