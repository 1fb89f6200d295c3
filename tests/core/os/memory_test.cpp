/*
 * Pins down the allocation layer: the bytes in front of a padded block, the count of live blocks,
 * what failed requests report, and how the memnew and memdelete forms run constructors and
 * destructors. Tests that look for leaks read get_alloc_count first and compare with that, so
 * blocks held elsewhere do not matter, but their own must be freed before the last comparison.
 * Padded blocks and counted arrays share a header: the byte size sits 16 bytes ahead of the
 * pointer and an array's element count 8 bytes ahead.
 */
#include "core/os/memory.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The pointer steps in 8-byte units, so minus 2 is 16 bytes back. Valid only for a block made with
// padding; ahead of a plain one this memory is not the block's.
uint64_t header_size(void *p) {
	return *((uint64_t *)p - 2);
}

} // namespace

TEST(Memory, PaddedBlocksCarryTheirSize) {
	uint64_t live = Memory::get_alloc_count();

	// A request for zero bytes still gives a real block, which is counted and has to be freed.
	void *p = Memory::alloc_static(0, true);
	ASSERT_NE(p, nullptr);
	EXPECT_EQ(header_size(p), 0u);
	EXPECT_EQ((uintptr_t)p % 16, 0u);
	EXPECT_EQ(Memory::get_alloc_count(), live + 1);
	Memory::free_static(p, true);
	EXPECT_EQ(Memory::get_alloc_count(), live);

	// Resizing null acts as a new allocation and raises the count.
	p = Memory::realloc_static(nullptr, 10, true);
	ASSERT_NE(p, nullptr);
	EXPECT_EQ(header_size(p), 10u);
	EXPECT_EQ(Memory::get_alloc_count(), live + 1);

	// Bytes 8-15 belong to the block's user and survive a resize.
	*((uint64_t *)p - 1) = 0x1122334455667788ull;
	memset(p, 0xab, 10);
	p = Memory::realloc_static(p, 100, true);
	ASSERT_NE(p, nullptr);
	EXPECT_EQ(header_size(p), 100u);
	EXPECT_EQ(*((uint64_t *)p - 1), 0x1122334455667788ull);
	// Byte 9 is the last of the ten old bytes, so it shows that the whole old content was carried
	// over.
	EXPECT_EQ(((uint8_t *)p)[9], 0xab);

	// Size zero frees the block and returns null, so p must not be used or freed after this.
	EXPECT_EQ(Memory::realloc_static(p, 0, true), nullptr);
	EXPECT_EQ(Memory::get_alloc_count(), live);
}

TEST(Memory, PlainBlocksAreCounted) {
	uint64_t live = Memory::get_alloc_count();
	void *p = Memory::alloc_static(0);
	ASSERT_NE(p, nullptr);
	EXPECT_EQ(Memory::get_alloc_count(), live + 1);
	p = Memory::realloc_static(p, 64);
	ASSERT_NE(p, nullptr);
	EXPECT_EQ(Memory::get_alloc_count(), live + 1);
	// Resizing to nothing frees the block.
	EXPECT_NO_REPORT(EXPECT_EQ(Memory::realloc_static(p, 0), nullptr));
	EXPECT_EQ(Memory::get_alloc_count(), live);
}

TEST(Memory, FailuresAreReported) {
#if defined(__SANITIZE_ADDRESS__)
	GTEST_SKIP() << "the sanitizer's allocator stops on impossible sizes";
#endif
	uint64_t live = Memory::get_alloc_count();
	// The expected texts contain __null because GCC and Clang expand NULL to it before the
	// condition is turned into text.
	EXPECT_REPORT(Memory::free_static(nullptr, false), "Condition ' p_ptr == __null ' is true.");
	EXPECT_EQ(Memory::get_alloc_count(), live);

	// With the 16 header bytes added, SIZE_MAX would wrap round to 15. The request has to fail,
	// not return a tiny block.
	EXPECT_REPORT(EXPECT_EQ(Memory::alloc_static(SIZE_MAX, true), nullptr), "Condition ' !mem ' is true. returned: __null");
	EXPECT_REPORT(EXPECT_EQ(Memory::alloc_static(SIZE_MAX - 8, false), nullptr), "Condition ' !mem ' is true. returned: __null");
	EXPECT_EQ(Memory::get_alloc_count(), live);

	void *p = Memory::alloc_static(8, true);
	{
		tandu_test::ReportCapture capture;
		EXPECT_EQ(Memory::realloc_static(p, SIZE_MAX - 8, true), nullptr);
		ASSERT_EQ(capture.reports.size(), 1u);
		EXPECT_EQ(capture.reports[0].message, "Condition ' !mem ' is true. returned: __null");
		EXPECT_EQ(capture.reports[0].function, "realloc_static");
		EXPECT_EQ(capture.reports[0].file, "core/os/memory.cpp");
	}
	Memory::free_static(p, true); // The old block stays valid.

	p = Memory::alloc_static(8);
	// For plain blocks null is also the proper result of resizing to zero, so the condition checks
	// the size as well. The old block survives the failure and is freed below.
	EXPECT_REPORT(EXPECT_EQ(Memory::realloc_static(p, SIZE_MAX - 8), nullptr), "Condition ' mem == __null && p_bytes > 0 ' is true. returned: __null");
	Memory::free_static(p);
	EXPECT_EQ(Memory::get_alloc_count(), live);
}

TEST(Memory, NoByteAccounting) {
	EXPECT_EQ(Memory::get_mem_available(), UINT64_MAX);
	EXPECT_EQ(Memory::get_mem_usage(), 0u);
	EXPECT_EQ(Memory::get_mem_max_usage(), 0u);
}

namespace memtest {

// Tracked writes through this without a null check, so it must point to a live vector whenever one
// is made or destroyed. The vectors are locals of the tests, which reset it when done.
std::vector<int> *events = nullptr;

struct Tracked {
	int id;
	static int next_id;
	Tracked() :
			id(next_id++) { events->push_back(id); }
	explicit Tracked(int p_id) :
			id(p_id) { events->push_back(id); }
	// The extra -1 keeps destruction distinct from construction even for id 0, which logs 0 and
	// then -1; id 42 logs -43.
	~Tracked() { events->push_back(-id - 1); }
};
int Tracked::next_id = 0;

// A type whose deletion hook refuses, found by argument-dependent lookup
// ahead of the catch-all hook.
struct Refuser {
	int value = 3;
};
bool predelete_handler(Refuser *) {
	return false;
}

} // namespace memtest

TEST(Memory, MemnewAndMemdelete) {
	std::vector<int> events;
	memtest::events = &events;
	uint64_t live = Memory::get_alloc_count();

	memtest::Tracked *t = memnew(memtest::Tracked(42));
	ASSERT_NE(t, nullptr);
	EXPECT_EQ(t->id, 42);
	EXPECT_EQ(Memory::get_alloc_count(), live + 1);
	memdelete(t);
	EXPECT_EQ(events, (std::vector<int>{ 42, -43 }));
	EXPECT_EQ(Memory::get_alloc_count(), live);

	memtest::Refuser *r = memnew(memtest::Refuser);
	memdelete(r);
	EXPECT_EQ(r->value, 3); // Still alive: the hook refused.
	EXPECT_EQ(Memory::get_alloc_count(), live + 1);
	// The refused memdelete did neither step, so the destructor and the release are run by hand,
	// in that order.
	r->~Refuser();
	Memory::free_static(r);

	int *i = memnew_allocator(int(5), DefaultAllocator);
	EXPECT_EQ(*i, 5);
	memdelete_allocator<int, DefaultAllocator>(i);
	EXPECT_EQ(Memory::get_alloc_count(), live);
	memtest::events = nullptr;
}

TEST(Memory, CountedArrays) {
	EXPECT_NO_REPORT(EXPECT_EQ(memnew_arr(int32_t, 0), nullptr));

	int32_t *a = memnew_arr(int32_t, 5);
	ASSERT_NE(a, nullptr);
	// Five elements of 4 bytes: the count slot holds 5 and the size slot before it holds 20.
	EXPECT_EQ(*((uint64_t *)a - 1), 5u);
	EXPECT_EQ(memarr_len(a), 5u);
	EXPECT_EQ(*((uint64_t *)a - 2), 5 * sizeof(int32_t));
	memdelete_arr(a);

	std::vector<int> events;
	memtest::events = &events;
	memtest::Tracked::next_id = 0;
	memtest::Tracked *t = memnew_arr(memtest::Tracked, 3);
	memdelete_arr(t);
	// Destructors run from first to last, the reverse of what delete[] does.
	EXPECT_EQ(events, (std::vector<int>{ 0, 1, 2, -1, -2, -3 }));
	memtest::events = nullptr;
}

// UINT32_MAX / 4 is 1073741823 elements, above the limit of 4294967295 / 8 = 536870911. In 32-bit
// arithmetic the 8589934584 bytes would wrap to 4294967288.
TEST(Memory, CountedArrayOfMoreThan32BitsOfBytesIsRefused) {
	// Never a block smaller than the count asks for, on 32-bit hosts included.
	EXPECT_REPORT(EXPECT_EQ(memnew_arr(int64_t, (size_t)UINT32_MAX / 4), nullptr),
			"Condition ' p_elements > (4294967295U) / sizeof(T) ' is true. returned: __null");
}
