#include "platform/sailfish/start_up_heap.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace start_up_heap_test {

// What the cases allocate after a warm-up, in blocks of the size start-up
// allocates most (the renderer's buffers and tables).
constexpr size_t FILL_BYTES = 4 * 1024 * 1024;
constexpr size_t FILL_BLOCK_BYTES = 32 * 1024;
constexpr size_t FILL_BLOCKS = FILL_BYTES / FILL_BLOCK_BYTES;
static_assert(FILL_BYTES < StartUpHeap::WARM_BYTES, "the fill fits in the warmed pages");

long thread_minor_faults() {
	rusage usage = {};
	getrusage(RUSAGE_THREAD, &usage);
	return usage.ru_minflt;
}

long page_count(size_t p_bytes) {
	return long(p_bytes / size_t(sysconf(_SC_PAGESIZE)));
}

// Allocates FILL_BYTES, writes each page and frees it all: the faults that took.
long fill() {
	static void *blocks[FILL_BLOCKS];
	const size_t page = size_t(sysconf(_SC_PAGESIZE));
	const long before = thread_minor_faults();
	for (size_t i = 0; i < FILL_BLOCKS; i++) {
		char *block = static_cast<char *>(malloc(FILL_BLOCK_BYTES));
		for (size_t offset = 0; block && offset < FILL_BLOCK_BYTES; offset += page) {
			block[offset] = 1;
		}
		blocks[i] = block;
	}
	const long faults = thread_minor_faults() - before;
	for (size_t i = 0; i < FILL_BLOCKS; i++) {
		free(blocks[i]);
	}
	return faults;
}

// Runs p_case in a child process and returns what it returned, or -1. Every
// page of the child's heap is shared with this process until written, so
// that each page written there faults unless the child wrote it before.
long in_child(long (*p_case)()) {
	int fds[2];
	if (pipe(fds) != 0) {
		return -1;
	}
	const pid_t pid = fork();
	if (pid == 0) {
		close(fds[0]);
		const long result = p_case();
		_exit(write(fds[1], &result, sizeof(result)) == ssize_t(sizeof(result)) ? 0 : 1);
	}
	close(fds[1]);
	long result = -1;
	if (pid < 0 || read(fds[0], &result, sizeof(result)) != ssize_t(sizeof(result))) {
		result = -1;
	}
	close(fds[0]);
	if (pid > 0) {
		int status = 0;
		WITHIN_DEADLINE(waitpid(pid, &status, 0));
	}
	return result;
}

TEST(StartUpHeapTest, AllocationsAfterTheWarmUpFindTheirPagesResident) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
	GTEST_SKIP() << "the sanitizers' allocators keep heaps of their own";
#endif
	const long pages = page_count(FILL_BYTES);
	struct Case {
		const char *name;
		long (*run)();
		long least;
		long most;
	} cases[] = {
		{ "no warm-up: each page written faults", [] { return fill(); }, pages * 3 / 4, pages * 2 },
		{ "after the warm-up", [] { StartUpHeap heap; heap.warm(); return fill(); }, 0, pages / 8 },
		{ "a second warm-up makes nothing", [] { StartUpHeap heap; heap.warm(StartUpHeap::BLOCK_BYTES); const long before = thread_minor_faults(); heap.warm(); return thread_minor_faults() - before; }, 0, 16 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const long faults = in_child(c.run);
		ASSERT_GE(faults, 0) << "the child ran";
		EXPECT_GE(faults, c.least);
		EXPECT_LE(faults, c.most);
	}
}

} // namespace start_up_heap_test
