#include "support/heap_in_use.h"

#include <cstddef>

#if defined(__SANITIZE_THREAD__)
#define TANDU_TEST_THREAD_SANITIZER_HEAP
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TANDU_TEST_THREAD_SANITIZER_HEAP
#endif
#endif

#if defined(TANDU_TEST_THREAD_SANITIZER_HEAP) || defined(__SANITIZE_ADDRESS__)
#define TANDU_TEST_SANITIZER_HEAP
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TANDU_TEST_SANITIZER_HEAP
#endif
#endif

#ifdef TANDU_TEST_SANITIZER_HEAP
// The sanitizers' allocator interface (every sanitizer runtime has it; not
// every compiler ships its header).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace tandu_test {

uint64_t heap_in_use_bytes() {
#ifdef TANDU_TEST_SANITIZER_HEAP
	return __sanitizer_get_current_allocated_bytes();
#else
	// Small blocks in use, and the blocks large enough to be mapped alone.
	const struct mallinfo2 info = mallinfo2();
	return uint64_t(info.uordblks) + uint64_t(info.hblkhd);
#endif
}

double heap_count_slack() {
#ifdef TANDU_TEST_THREAD_SANITIZER_HEAP
	return 1.25;
#else
	return 1.0;
#endif
}

} // namespace tandu_test
