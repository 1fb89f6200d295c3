#include "core/os/memory.h"

#include "core/global_nil.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

// The live-block count is split over cache-line-sized stripes, each thread
// counting on its own stripe, so that allocating threads do not contend for
// one shared counter. The count is the wrapping sum of the stripes (a block
// may be freed on another thread than the one that allocated it).
namespace {

constexpr int ALLOC_COUNT_STRIPES = 16; // A power of two, about the cores we expect.

struct alignas(64) AllocCountStripe {
	std::atomic<uint64_t> count{ 0 };
};

AllocCountStripe alloc_count[ALLOC_COUNT_STRIPES];
std::atomic<uint32_t> next_stripe{ 0 };
thread_local int thread_stripe = -1;

inline std::atomic<uint64_t> &stripe() {
	if (unlikely(thread_stripe < 0)) {
		thread_stripe = (int)(next_stripe.fetch_add(1, std::memory_order_relaxed) & (ALLOC_COUNT_STRIPES - 1));
	}
	return alloc_count[thread_stripe].count;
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

	stripe().fetch_add(1, std::memory_order_relaxed);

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

	stripe().fetch_sub(1, std::memory_order_relaxed);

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

uint64_t Memory::get_alloc_count() {
	uint64_t total = 0;
	for (int i = 0; i < ALLOC_COUNT_STRIPES; i++) {
		total += alloc_count[i].count.load(std::memory_order_relaxed);
	}
	return total;
}

// The shared sentinel of the red-black trees. Its constexpr constructor makes
// this a constant initialisation: it is ready before any dynamic initialiser runs.
_GlobalNil _GlobalNilClass::_nil;
