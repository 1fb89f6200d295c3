#pragma once

// Every heap block of the engine comes from Memory, a thin layer over the C
// allocator that keeps a count of live blocks and can put a 16-byte header in
// front of a block:
//
//   bytes 0-7   the size the caller asked for (64-bit), written by the allocator
//   bytes 8-15  free for the block's user (copy-on-write counts, array counts)
//
// A block allocated with the header must be resized and freed with p_pad_align
// set again; nothing records which blocks have one.

#include "core/error_macros.h"
#include "core/typedefs.h"

#include <new>
#include <type_traits>

class Memory {
public:
	// Size of the optional header in front of a block. Keeps the C
	// allocator's alignment for the user pointer.
	static constexpr size_t PAD_ALIGN = 16;

	static void *alloc_static(size_t p_bytes, bool p_pad_align = false);
	static void *realloc_static(void *p_memory, size_t p_bytes, bool p_pad_align = false);
	static void free_static(void *p_ptr, bool p_pad_align = false);

	// There is no byte accounting: usage reads 0 and the available figure is
	// unknown (all bits set).
	static uint64_t get_mem_available();
	static uint64_t get_mem_usage();
	static uint64_t get_mem_max_usage();

	// Live blocks: allocations minus frees of non-null pointers.
	static uint64_t get_alloc_count();

	// Has the C allocator keep up to HEAP_KEPT_BYTES of freed memory at the
	// top of its heap instead of handing it back to the system whenever a
	// large run of blocks is freed. Work that frees what it made and makes
	// it again (a parsed document, a loaded resource, a rebuilt list) would
	// otherwise fault the same pages in afresh each time. The process keeps
	// that much more memory at worst. Called once at start-up by the
	// platform; does nothing where the C library has no such setting.
	static void keep_freed_heap();
	// Room for the documents and loads above without holding on to a
	// significant share of a phone's memory.
	static constexpr size_t HEAP_KEPT_BYTES = 16 * 1024 * 1024;
	// Blocks up to this size come from the heap, not a mapping of their own.
	// The C library slides its own limit up as large blocks are freed, but
	// stops doing so once the kept amount is set, leaving it at 128 KiB:
	// every image of 256x128 RGBA or more would then be mapped, faulted in
	// and unmapped again each time it is made.
	static constexpr size_t HEAP_BLOCK_MAX_BYTES = 4 * 1024 * 1024;
};

// The allocation policy of the engine containers: blocks without a header.
class DefaultAllocator {
public:
	_FORCE_INLINE_ static void *alloc(size_t p_memory) { return Memory::alloc_static(p_memory, false); }
	_FORCE_INLINE_ static void free(void *p_ptr) { Memory::free_static(p_ptr, false); }
};

// Allocation behind memnew: Memory::alloc_static without a header. Declared
// non-throwing so that a failed allocation yields null and constructs nothing.
void *operator new(size_t p_size, const char *p_description) noexcept;
// Allocation through a policy's alloc function (memnew_allocator).
void *operator new(size_t p_size, void *(*p_allocfunc)(size_t p_size)) noexcept;

// Matching forms, only called if a constructor throws.
void operator delete(void *p_mem, const char *p_description);
void operator delete(void *p_mem, void *(*p_allocfunc)(size_t p_size));

// Object model hooks. Object descendants get the object model's versions;
// every other type goes through these, which do nothing and always allow
// deletion.
class Object;
void postinitialize_handler(Object *p_object);
bool predelete_handler(Object *p_object);
inline void postinitialize_handler(void *) {}
inline bool predelete_handler(void *) { return true; }

template <class T>
_ALWAYS_INLINE_ T *_post_initialize(T *p_obj) {
	if (p_obj) {
		postinitialize_handler(p_obj);
	}
	return p_obj;
}

#define memnew(m_class) _post_initialize(new ("") m_class)
#define memnew_allocator(m_class, m_allocator) _post_initialize(new (m_allocator::alloc) m_class)
#define memnew_placement(m_placement, m_class) _post_initialize(new (m_placement) m_class)

template <class T>
void memdelete(T *p_class) {
	if (!predelete_handler(p_class)) {
		return; // The object model refused: the object stays alive.
	}
	if (!std::is_trivially_destructible<T>::value) {
		p_class->~T();
	}
	Memory::free_static(p_class, false);
}

template <class T, class A>
void memdelete_allocator(T *p_class) {
	if (!predelete_handler(p_class)) {
		return;
	}
	if (!std::is_trivially_destructible<T>::value) {
		p_class->~T();
	}
	A::free(p_class);
}

#define memdelete_notnull(m_v) \
	{                          \
		if (m_v) {             \
			memdelete(m_v);    \
		}                      \
	}

// Counted arrays: a block with a header whose bytes 8-15 hold the element
// count, followed by the elements.
#define memnew_arr(m_class, m_count) memnew_arr_template<m_class>(m_count)

template <typename T>
T *memnew_arr_template(size_t p_elements, const char *p_description = "") {
	if (p_elements == 0) {
		return nullptr;
	}
	// The byte size must fit in 32 bits, also where size_t is wider: never
	// hand out a block smaller than the count asks for.
	FAIL_IF_V(p_elements > UINT32_MAX / sizeof(T), nullptr);

	size_t len = sizeof(T) * p_elements;
	uint64_t *mem = (uint64_t *)Memory::alloc_static(len, true);
	T *failptr = nullptr;
	FAIL_IF_V(!mem, failptr);
	*(mem - 1) = p_elements;

	T *elems = (T *)mem;
	if (!std::is_trivially_constructible<T>::value) {
		for (size_t i = 0; i < p_elements; i++) {
			new (&elems[i]) T;
		}
	}
	return elems;
}

// The element count of a counted array.
template <typename T>
size_t memarr_len(const T *p_class) {
	const uint64_t *ptr = (const uint64_t *)p_class;
	return (size_t) * (ptr - 1);
}

template <typename T>
void memdelete_arr(T *p_class) {
	uint64_t *ptr = (uint64_t *)p_class;
	if (!std::is_trivially_destructible<T>::value) {
		uint64_t elem_count = *(ptr - 1);
		for (uint64_t i = 0; i < elem_count; i++) {
			p_class[i].~T();
		}
	}
	Memory::free_static(ptr, true);
}
