#include "core/registry_allocator.h"

#include "core/os/memory.h"

#include <cstdint>
#include <thread>

#ifdef __SANITIZE_ADDRESS__
#define REGISTRY_ALLOCATOR_SHARED_BLOCKS 0
#else
#define REGISTRY_ALLOCATOR_SHARED_BLOCKS 1
#endif

struct RegistryAllocator::Block {
	Block *next;
	Block *prev;
	// Keeps the records after the header at the C allocator's alignment.
	alignas(std::max_align_t) unsigned char records[1];
};

RegistryAllocator::Guard::Guard(std::atomic_flag &p_flag) :
		flag(p_flag) {
	while (flag.test_and_set(std::memory_order_acquire)) {
		std::this_thread::yield();
	}
}

namespace {
// About 1.3 MiB of records at start-up: some twenty blocks. Room for malloc's
// own header within 64 KiB.
constexpr size_t REGISTRY_BLOCK_BYTES = 65536 - 64;
constexpr size_t RECORD_ALIGN = alignof(std::max_align_t);
} // namespace

RegistryAllocator::Block *RegistryAllocator::_new_block(size_t p_bytes) {
	const size_t header = offsetof(Block, records);
	if (p_bytes > SIZE_MAX - header) {
		return nullptr;
	}
	Block *block = (Block *)Memory::alloc_static(header + p_bytes);
	if (!block) {
		return nullptr;
	}
	block->prev = nullptr;
	block->next = blocks;
	if (blocks) {
		blocks->prev = block;
	}
	blocks = block;
	block_count++;
	return block;
}

void RegistryAllocator::_unlink(Block *p_block) {
	if (p_block->prev) {
		p_block->prev->next = p_block->next;
	} else {
		blocks = p_block->next;
	}
	if (p_block->next) {
		p_block->next->prev = p_block->prev;
	}
	block_count--;
}

void *RegistryAllocator::allocate(size_t p_bytes) {
	if (p_bytes > SIZE_MAX - RECORD_ALIGN) {
		return nullptr;
	}
	const size_t size = (p_bytes + RECORD_ALIGN - 1) & ~(RECORD_ALIGN - 1);
	const size_t shared_room = REGISTRY_BLOCK_BYTES - offsetof(Block, records);
	Guard guard(busy);
	if (!REGISTRY_ALLOCATOR_SHARED_BLOCKS || size > shared_room / 4) {
		// A large record gets a block of its own, leaving the shared one
		// open for the small ones after it.
		Block *block = _new_block(size);
		return block ? block->records : nullptr;
	}
	if (size_t(block_end - cursor) < size) {
		Block *block = _new_block(shared_room);
		if (!block) {
			return nullptr;
		}
		cursor = block->records;
		block_end = block->records + shared_room;
	}
	void *record = cursor;
	cursor += size;
	return record;
}

void RegistryAllocator::deallocate(void *p_ptr) {
#if !REGISTRY_ALLOCATOR_SHARED_BLOCKS
	if (!p_ptr) {
		return;
	}
	Block *block = (Block *)((unsigned char *)p_ptr - offsetof(Block, records));
	{
		Guard guard(busy);
		_unlink(block);
	}
	Memory::free_static(block);
#endif
}

void RegistryAllocator::release_all() {
	Guard guard(busy);
	while (blocks) {
		Block *block = blocks;
		_unlink(block);
		Memory::free_static(block);
	}
	cursor = nullptr;
	block_end = nullptr;
}

size_t RegistryAllocator::get_block_count() {
	Guard guard(busy);
	return block_count;
}

RegistryAllocator &RegistryAllocator::get_singleton() {
	// Made on first use and never destroyed; see the header.
	static RegistryAllocator *singleton = new RegistryAllocator;
	return *singleton;
}
