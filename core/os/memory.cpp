#include "core/os/memory.h"

#include "core/global_nil.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#ifdef __GLIBC__
#include <malloc.h>
#endif

// The live-block count is split over cache-line-sized counters. Each of the
// first ALLOC_COUNT_OWNED threads that allocates takes a counter of its own,
// which only it writes, so counting costs a plain add instead of a locked
// one; threads after those share the stripes, counting atomically. The count
// is the wrapping sum of every counter (a block may be freed on another
// thread than the one that allocated it, and a counter outlives its thread).
namespace {

constexpr int ALLOC_COUNT_OWNED = 256; // Threads a process starts in a normal run, with room to spare.
constexpr int ALLOC_COUNT_STRIPES = 16; // A power of two, about the cores we expect.

struct alignas(64) AllocCounter {
	std::atomic<uint64_t> count{ 0 };
};

AllocCounter owned_counters[ALLOC_COUNT_OWNED];
AllocCounter shared_counters[ALLOC_COUNT_STRIPES];
std::atomic<uint32_t> next_counter{ 0 };
thread_local AllocCounter *thread_counter = nullptr;
thread_local bool thread_counter_owned = false;

_NO_INLINE_ void claim_counter() {
	uint32_t index = next_counter.fetch_add(1, std::memory_order_relaxed);
	thread_counter_owned = index < ALLOC_COUNT_OWNED;
	thread_counter = thread_counter_owned ? &owned_counters[index] : &shared_counters[index & (ALLOC_COUNT_STRIPES - 1)];
}

_FORCE_INLINE_ void count_blocks(uint64_t p_delta) {
	if (unlikely(!thread_counter)) {
		claim_counter();
	}
	std::atomic<uint64_t> &count = thread_counter->count;
	if (likely(thread_counter_owned)) {
		// Only this thread writes the counter; readers see one value or the other.
		count.store(count.load(std::memory_order_relaxed) + p_delta, std::memory_order_relaxed);
	} else {
		count.fetch_add(p_delta, std::memory_order_relaxed);
	}
}

} // namespace

void *operator new(size_t p_size, const char *p_description) noexcept {
	return Memory::alloc_static(p_size, false);
}

void *operator new(size_t p_size, void *(*p_allocfunc)(size_t p_size)) noexcept {
	return p_allocfunc(p_size);
}

void operator delete(void *p_mem, const char *p_description) {
	Memory::free_static(p_mem, false);
}

void operator delete(void *p_mem, void *(*p_allocfunc)(size_t p_size)) {
	Memory::free_static(p_mem, false);
}

void *Memory::alloc_static(size_t p_bytes, bool p_pad_align) {
	// A request so large that the header would wrap the size is refused
	// like any other failed allocation.
	void *mem = (p_pad_align && p_bytes > SIZE_MAX - PAD_ALIGN) ? nullptr : malloc(p_bytes + (p_pad_align ? PAD_ALIGN : 0));

	FAIL_IF_V(!mem, NULL);

	count_blocks(1);

	if (p_pad_align) {
		uint64_t *s = (uint64_t *)mem;
		*s = p_bytes;
		return (uint8_t *)mem + PAD_ALIGN;
	}
	return mem;
}

void *Memory::realloc_static(void *p_memory, size_t p_bytes, bool p_pad_align) {
	if (p_memory == nullptr) {
		return alloc_static(p_bytes, p_pad_align);
	}

	uint8_t *mem = (uint8_t *)p_memory;

	if (p_pad_align) {
		mem -= PAD_ALIGN;
		uint64_t *s = (uint64_t *)mem;

		if (p_bytes == 0) {
			free_static(p_memory, true);
			return nullptr;
		}

		*s = p_bytes;
		mem = p_bytes > SIZE_MAX - PAD_ALIGN ? nullptr : (uint8_t *)realloc(mem, p_bytes + PAD_ALIGN);
		FAIL_IF_V(!mem, NULL);

		s = (uint64_t *)mem;
		*s = p_bytes;
		return mem + PAD_ALIGN;
	}

	if (p_bytes == 0) {
		// Resizing to nothing frees the block: count it as freed.
		free_static(p_memory, false);
		return nullptr;
	}
	mem = (uint8_t *)realloc(mem, p_bytes);
	FAIL_IF_V(mem == NULL && p_bytes > 0, NULL);
	return mem;
}

void Memory::free_static(void *p_ptr, bool p_pad_align) {
	FAIL_IF(p_ptr == NULL);

	count_blocks(UINT64_MAX); // Minus one, wrapping.

	uint8_t *mem = (uint8_t *)p_ptr;
	if (p_pad_align) {
		mem -= PAD_ALIGN;
	}
	free(mem);
}

uint64_t Memory::get_mem_available() {
	return UINT64_MAX;
}

uint64_t Memory::get_mem_usage() {
	return 0;
}

uint64_t Memory::get_mem_max_usage() {
	return 0;
}

void Memory::keep_freed_heap() {
#ifdef __GLIBC__
	mallopt(M_TRIM_THRESHOLD, int(HEAP_KEPT_BYTES));
	mallopt(M_MMAP_THRESHOLD, int(HEAP_BLOCK_MAX_BYTES));
#endif
}

uint64_t Memory::get_alloc_count() {
	uint64_t total = 0;
	uint32_t claimed = next_counter.load(std::memory_order_relaxed);
	for (uint32_t i = 0; i < claimed && i < (uint32_t)ALLOC_COUNT_OWNED; i++) {
		total += owned_counters[i].count.load(std::memory_order_relaxed);
	}
	for (int i = 0; i < ALLOC_COUNT_STRIPES; i++) {
		total += shared_counters[i].count.load(std::memory_order_relaxed);
	}
	return total;
}

// The shared sentinel of the red-black trees. Its constexpr constructor makes
// this a constant initialisation: it is ready before any dynamic initialiser runs.
_GlobalNil _GlobalNilClass::_nil;
