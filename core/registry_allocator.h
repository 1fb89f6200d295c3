#pragma once

#include "core/typedefs.h"

#include <cstddef>
#include <atomic>

// The allocation policy of the class registry's records: method bindings and
// the elements of each class's method, property, constant and enum tables.
// Start-up makes some 20,000 of them, all small and all kept until the
// registry goes; from the C allocator each took a call of its own. Here they
// are cut from large blocks one after another, and free() gives nothing
// back: the blocks go whole with release_all(), which ClassDB::cleanup calls
// once every record made from them is destroyed.
//
// alloc() and free() use the process's one allocator, which is never
// destroyed (a process that leaves the registry to the system at exit keeps
// its blocks); other instances serve tests. Any thread may allocate (one
// lock; registration is mostly serial anyway). Under the address sanitizer
// every record is a block of its own that free() releases at once, so that
// a use after release is still caught.
class RegistryAllocator {
	struct Block;

	// Blocks taken, newest first.
	Block *blocks = nullptr;
	// The room left in the newest shared block.
	unsigned char *cursor = nullptr;
	unsigned char *block_end = nullptr;
	size_t block_count = 0;
	// A spin lock: it is held for a few instructions, almost never by two
	// threads at once (registration is serial), and a mutex's lock and
	// unlock cost more than the allocation itself. Trivially destroyed, so
	// records may still be made and let go while statics are destroyed.
	std::atomic_flag busy = ATOMIC_FLAG_INIT;

	struct Guard {
		std::atomic_flag &flag;
		explicit Guard(std::atomic_flag &p_flag);
		~Guard() { flag.clear(std::memory_order_release); }
	};

	// A block with p_bytes of room, linked in; null when none could be had
	// (the allocator has reported). Called with the lock held.
	Block *_new_block(size_t p_bytes);
	void _unlink(Block *p_block);

public:
	// Room for p_bytes at the C allocator's alignment; null when none could
	// be had.
	void *allocate(size_t p_bytes);
	// Gives the record back where records are blocks of their own (under
	// the address sanitizer); otherwise it waits for release_all().
	void deallocate(void *p_ptr);
	// Frees every block. Nothing made from them may be used afterwards.
	void release_all();
	size_t get_block_count();

	static RegistryAllocator &get_singleton();
	static void *alloc(size_t p_bytes) { return get_singleton().allocate(p_bytes); }
	static void free(void *p_ptr) { get_singleton().deallocate(p_ptr); }

	RegistryAllocator() {}
	RegistryAllocator(const RegistryAllocator &) = delete;
	RegistryAllocator &operator=(const RegistryAllocator &) = delete;
	~RegistryAllocator() { release_all(); }
};
