// The allocator during a shutdown that ends the process: blocks freed after
// Main::merge_freed_blocks_at_once() go back merged with their neighbours at
// once, so nothing waits in the lists of small blocks for a walk at exit, and
// memory handed out afterwards still works. Each case runs in a child process,
// since the setting stays for the rest of the process.

#include "main/main.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const bool SYSTEM_ALLOCATOR = false; // The sanitizers bring their own.
#else
const bool SYSTEM_ALLOCATOR = true;
#endif

const int BLOCKS = 4000;

// Allocates BLOCKS small blocks side by side (a guard after them keeps them
// off the heap's top), fills each with its index and frees them all.
// False when a block did not keep its bytes.
bool churn_small_blocks(size_t p_size) {
	std::vector<unsigned char *> blocks;
	blocks.reserve(BLOCKS);
	for (int i = 0; i < BLOCKS; i++) {
		unsigned char *block = (unsigned char *)malloc(p_size);
		if (!block) {
			return false;
		}
		memset(block, i & 0xff, p_size);
		blocks.push_back(block);
	}
	void *guard = malloc(p_size);
	bool intact = true;
	for (int i = 0; i < BLOCKS; i++) {
		intact = intact && blocks[i][0] == (i & 0xff) && blocks[i][p_size - 1] == (i & 0xff);
		free(blocks[i]);
	}
	free(guard);
	return intact;
}

void run_shutdown_allocations(size_t p_size) {
	// Freed small blocks wait unmerged before the call...
	if (!churn_small_blocks(p_size) || mallinfo2().fsmblks == 0) {
		_exit(2);
	}
	Main::merge_freed_blocks_at_once();
	// ...and none is left waiting after it, whatever is freed since.
	if (mallinfo2().fsmblks != 0) {
		_exit(3);
	}
	if (!churn_small_blocks(p_size)) {
		_exit(4);
	}
	if (mallinfo2().fsmblks != 0) {
		_exit(5);
	}
	_exit(0);
}

TEST(MainShutdownDeathTest, SmallBlocksFreedAfterTheCallGoBackMergedAndMemoryStillWorks) {
	if (!SYSTEM_ALLOCATOR) {
		GTEST_SKIP() << "the sanitizer's allocator has no lists of small blocks";
	}
	// The C library keeps freed blocks of up to 16 words, less the block's
	// header, in its lists of small blocks (120 bytes on 64-bit hosts, 60 on
	// 32-bit ones): sizes in words reach those lists on both.
	const size_t word = sizeof(size_t);
	const size_t sizes[] = { 2 * word, 5 * word, 8 * word, 12 * word };
	for (size_t size : sizes) {
		SCOPED_TRACE(size);
		EXPECT_EXIT(run_shutdown_allocations(size), ::testing::ExitedWithCode(0), "");
	}
}

} // namespace
