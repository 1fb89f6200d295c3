#include "platform/sailfish/start_up_heap.h"

#include <cstdlib>
#include <unistd.h>

void StartUpHeap::warm(size_t p_bytes) {
	if (warmed) {
		return;
	}
	warmed = true;
	const long page = sysconf(_SC_PAGESIZE);
	// Without a page size known, a write a block still makes some resident.
	const size_t step = page > 0 ? size_t(page) : BLOCK_BYTES;
	const size_t count = p_bytes / BLOCK_BYTES;
	void **blocks = static_cast<void **>(malloc(count * sizeof(void *)));
	if (!blocks) {
		return;
	}
	size_t made = 0;
	for (; made < count; made++) {
		char *block = static_cast<char *>(malloc(BLOCK_BYTES));
		if (!block) {
			break;
		}
		// One write a page is what makes it resident.
		for (size_t offset = 0; offset < BLOCK_BYTES; offset += step) {
			static_cast<volatile char *>(block)[offset] = 0;
		}
		blocks[made] = block;
	}
	// Above the blocks: while it lives, their pages are no top of the heap
	// to trim.
	guard = malloc(GUARD_BYTES);
	for (size_t i = 0; i < made; i++) {
		free(blocks[i]);
	}
	free(blocks);
}

void StartUpHeap::release() {
	free(guard);
	guard = nullptr;
}
