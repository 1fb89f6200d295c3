#include "core/hash_map.h"
#include "core/os/memory.h"
#include "core/registry_allocator.h"

#include "support/test_os.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

struct AllocatedRecord {
	unsigned char *ptr;
	size_t size;
};

// Every record at the C allocator's alignment, and none overlapping another:
// each is filled with its own byte, then all are read back.
void expect_whole_and_apart(const std::vector<AllocatedRecord> &p_records) {
	for (size_t i = 0; i < p_records.size(); i++) {
		ASSERT_NE(p_records[i].ptr, nullptr) << "record " << i;
		EXPECT_EQ(uintptr_t(p_records[i].ptr) % alignof(std::max_align_t), 0u) << "record " << i;
		memset(p_records[i].ptr, int(i & 0xff), p_records[i].size);
	}
	for (size_t i = 0; i < p_records.size(); i++) {
		for (size_t b = 0; b < p_records[i].size; b++) {
			ASSERT_EQ(p_records[i].ptr[b], (unsigned char)(i & 0xff)) << "record " << i << " byte " << b;
		}
	}
}

// An allocation policy that counts what its map takes and gives back.
struct CountingAllocator {
	static int live;
	static void *alloc(size_t p_bytes) {
		live++;
		return Memory::alloc_static(p_bytes);
	}
	static void free(void *p_ptr) {
		live--;
		Memory::free_static(p_ptr);
	}
};
int CountingAllocator::live = 0;

} // namespace

TEST(RegistryAllocator, RecordsOfEverySizeAreAlignedAndApartUntilReleased) {
	// Sizes around the alignment, a typical binding, and records large
	// enough to get blocks of their own, between small ones.
	const size_t sizes[] = { 1, 15, 16, 17, 24, 40, 96, 100, 4000, 20000, 70000, 8, 3 };
	const uint64_t blocks_before = Memory::get_alloc_count();
	{
		RegistryAllocator allocator;
		std::vector<AllocatedRecord> records;
		for (int round = 0; round < 200; round++) {
			for (size_t size : sizes) {
				records.push_back({ (unsigned char *)allocator.allocate(size), size });
			}
		}
		expect_whole_and_apart(records);
		EXPECT_GT(allocator.get_block_count(), 0u);
#ifndef __SANITIZE_ADDRESS__
		// The small records share blocks: far fewer blocks than records.
		EXPECT_LT(allocator.get_block_count(), records.size() / 2);
#endif
		allocator.release_all();
		EXPECT_EQ(allocator.get_block_count(), 0u);
		EXPECT_EQ(Memory::get_alloc_count(), blocks_before);

		// Usable again after a release.
		std::vector<AllocatedRecord> again = { { (unsigned char *)allocator.allocate(32), 32 }, { (unsigned char *)allocator.allocate(7), 7 } };
		expect_whole_and_apart(again);
	}
	// The destructor releases what is left.
	EXPECT_EQ(Memory::get_alloc_count(), blocks_before);
}

TEST(RegistryAllocator, ASizeThatCannotBeRoundedUpGetsNothing) {
	RegistryAllocator allocator;
	EXPECT_EQ(allocator.allocate(SIZE_MAX), nullptr);
	EXPECT_EQ(allocator.allocate(SIZE_MAX - 3), nullptr);
	EXPECT_EQ(allocator.get_block_count(), 0u);
}

TEST(RegistryAllocator, ThreadsAllocatingAtOnceGetSeparateRecords) {
	constexpr int THREADS = 4;
	constexpr int PER_THREAD = 3000;
	RegistryAllocator allocator;
	std::vector<std::vector<AllocatedRecord>> made(THREADS);
	std::vector<std::thread> threads;
	for (int t = 0; t < THREADS; t++) {
		threads.emplace_back([&allocator, &made, t]() {
			for (int i = 0; i < PER_THREAD; i++) {
				const size_t size = 8 + size_t((i * 7 + t) % 90);
				made[t].push_back({ (unsigned char *)allocator.allocate(size), size });
			}
		});
	}
	for (std::thread &thread : threads) {
		WITHIN_DEADLINE(thread.join());
	}
	std::vector<AllocatedRecord> all;
	for (const std::vector<AllocatedRecord> &records : made) {
		all.insert(all.end(), records.begin(), records.end());
	}
	expect_whole_and_apart(all);
}

TEST(HashMapAllocator, ElementsComeFromTheMapsPolicyAndGoBackToIt) {
	typedef HashMap<int, int, HashMapHasherDefault, HashMapComparatorDefault<int>, 3, 8, CountingAllocator> CountedMap;
	CountingAllocator::live = 0;
	{
		CountedMap map;
		for (int i = 0; i < 100; i++) {
			map[i] = i * 2; // Grows the table several times: buckets are not counted.
		}
		EXPECT_EQ(CountingAllocator::live, 100);
		EXPECT_TRUE(map.erase(7));
		EXPECT_EQ(CountingAllocator::live, 99);

		CountedMap copy = map;
		EXPECT_EQ(CountingAllocator::live, 198);
		EXPECT_EQ(copy[8], 16);
		copy.clear();
		EXPECT_EQ(CountingAllocator::live, 99);
	}
	EXPECT_EQ(CountingAllocator::live, 0);
}
