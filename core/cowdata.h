#pragma once

// The shared, reference-counted, copy-on-write array under Vector, String and
// CharString. A copy costs one atomic increment; the first write through a
// handle whose block is shared copies the block.
//
// The block comes from Memory (without Memory's own header) and starts with
// this array's 16-byte header:
//
//   bytes 0-3    capacity: the element bytes the block holds, a power of two
//   bytes 4-7    the cached text hash (String only; 0 when not cached)
//   bytes 8-11   reference count, changed atomically
//   bytes 12-15  element count
//   bytes 16-    the elements
//
// The capacity is the element bytes rounded up to a power of two, so the
// block doubles as it grows and a run of appends is amortised constant time.
// Appending checks the count and capacity beside the reference count, all in
// the header's one cache line, and goes out of line only to grow. An array
// with no elements owns no block.
//
// The hash slot lets a String that is looked up again and again (a map key,
// a name) hash its text once. It is written only while the block is shared,
// when nobody may write the elements, and it is cleared whenever a handle
// takes the elements for writing; so a cached hash always matches the text.
// A pointer from ptrw() is only valid for writing until the array is next
// copied, as the copy-on-write contract already requires.

#include "core/error_list.h"
#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/safe_refcount.h"
#include "core/typedefs.h"

#include <cstring>
#include <type_traits>

template <class T>
class Vector;
class String;
class CharString;
class StringBuilder;
template <class T, class V>
class VMap;

template <class T>
class CowData {
	template <class TV>
	friend class Vector;
	friend class String;
	friend class CharString;
	friend class StringBuilder;
	template <class TV, class VV>
	friend class VMap;

	// The largest element block, in bytes, whose power-of-two rounding still
	// fits in 32 bits.
	static constexpr uint64_t MAX_ALLOC_BYTES = 0x80000000u;

	// Only text caches its hash; the slot stays 0 in every other array.
	static constexpr bool CACHES_HASH = std::is_same<T, CharType>::value;

	struct Header {
		uint32_t capacity; // Element bytes, a power of two.
		uint32_t hash; // Atomic: readers of a shared block may race to fill it.
		uint32_t refcount;
		uint32_t size;
	};
	static_assert(sizeof(Header) == 16, "the elements keep the allocator's 16-byte alignment");

	mutable T *_ptr = nullptr;

	_FORCE_INLINE_ Header *_header() const {
		return reinterpret_cast<Header *>(_ptr) - 1;
	}

	_FORCE_INLINE_ uint32_t *_get_refcount() const {
		return _ptr ? &_header()->refcount : nullptr;
	}

	_FORCE_INLINE_ uint32_t *_get_size() const {
		return _ptr ? &_header()->size : nullptr;
	}

	_FORCE_INLINE_ T *_get_data() const {
		return _ptr;
	}

	// Element bytes rounded up to a power of two. Callers bound p_elements
	// with _fits first.
	_FORCE_INLINE_ static uint32_t _get_alloc_size(size_t p_elements) {
		return next_power_of_2((uint32_t)(p_elements * sizeof(T)));
	}

	_FORCE_INLINE_ static bool _fits(int p_elements) {
		return (uint64_t)p_elements * sizeof(T) <= MAX_ALLOC_BYTES;
	}

	// A block with room for p_bytes of elements, holding none, counted once;
	// null after the allocator's report.
	static T *_alloc_block(uint32_t p_bytes) {
		Header *header = (Header *)Memory::alloc_static(sizeof(Header) + p_bytes);
		if (!header) {
			return nullptr;
		}
		header->capacity = p_bytes;
		header->hash = 0;
		header->refcount = 1;
		header->size = 0;
		return reinterpret_cast<T *>(header + 1);
	}

	// Moves this handle's unshared block to one of p_bytes; false (and the
	// block unchanged) after the allocator's report.
	bool _realloc_block(uint32_t p_bytes) {
		Header *header = (Header *)Memory::realloc_static(_header(), sizeof(Header) + p_bytes);
		if (!header) {
			return false;
		}
		header->capacity = p_bytes;
		_ptr = reinterpret_cast<T *>(header + 1);
		return true;
	}

	// The cached hash is stale once the elements may change.
	_FORCE_INLINE_ static void _forget_hash(Header *p_header) {
		if (CACHES_HASH && __atomic_load_n(&p_header->hash, __ATOMIC_RELAXED) != 0) {
			__atomic_store_n(&p_header->hash, 0u, __ATOMIC_RELAXED);
		}
	}

	// The header when the block is this handle's alone and has room for
	// p_count more elements, else null. The caller then constructs them at
	// _end(header) and adds them to header->size: the fast path of appending.
	// When null the caller grows through resize, out of line.
	_FORCE_INLINE_ Header *_room_for(uint32_t p_count) {
		if (!_ptr) {
			return nullptr;
		}
		// The count first: its acquiring load orders the reads after it, so
		// the size read for the room check serves the caller's write too.
		Header *header = _header();
		if (atomic_load(&header->refcount) != 1 || p_count > header->capacity / sizeof(T) - header->size) {
			return nullptr;
		}
		_forget_hash(header);
		return header;
	}

	_FORCE_INLINE_ static T *_end(Header *p_header) {
		return reinterpret_cast<T *>(p_header + 1) + p_header->size;
	}

	void _unref(void *p_data);
	void _ref(const CowData *p_from);
	void _ref(const CowData &p_from);

	// False when a shared block could not be copied; the handle then still
	// shares it and must not write.
	_FORCE_INLINE_ bool _copy_on_write() {
		if (!_ptr) {
			return true;
		}
		Header *header = _header();
		if (likely(atomic_load(&header->refcount) <= 1)) {
			_forget_hash(header);
			return true;
		}
		return _copy_shared();
	}
	_NO_INLINE_ bool _copy_shared();

	// The text hash cached in a shared block, or 0.
	_FORCE_INLINE_ uint32_t _cached_hash() const {
		return _ptr ? __atomic_load_n(&_header()->hash, __ATOMIC_RELAXED) : 0;
	}

	// Keeps a text hash for the next reader, while the block is shared and so
	// cannot change (a block of one handle is written without asking first).
	_FORCE_INLINE_ void _cache_hash(uint32_t p_hash) const {
		if (_ptr && atomic_load(&_header()->refcount) > 1) {
			__atomic_store_n(&_header()->hash, p_hash, __ATOMIC_RELAXED);
		}
	}

public:
	void operator=(const CowData<T> &p_from) { _ref(p_from); }

	// The elements for writing, after copying a shared block; null when that
	// copy failed.
	_FORCE_INLINE_ T *ptrw() {
		if (unlikely(!_copy_on_write())) {
			return nullptr;
		}
		return _ptr;
	}

	_FORCE_INLINE_ const T *ptr() const {
		return _ptr;
	}

	_FORCE_INLINE_ int size() const {
		return _ptr ? (int)_header()->size : 0;
	}

	_FORCE_INLINE_ void clear() { resize_shrink(0); }
	_FORCE_INLINE_ bool empty() const { return _ptr == nullptr; }

	_FORCE_INLINE_ void set(int p_index, const T &p_elem) {
		FATAL_INDEX(p_index, size());
		if (unlikely(!_copy_on_write())) {
			return;
		}
		_get_data()[p_index] = p_elem;
	}

	_FORCE_INLINE_ T &get_m(int p_index) {
		FATAL_INDEX(p_index, size());
		FATAL_IF(!_copy_on_write());
		return _get_data()[p_index];
	}

	_FORCE_INLINE_ const T &get(int p_index) const {
		FATAL_INDEX(p_index, size());
		return _get_data()[p_index];
	}

	// ERR_OUT_OF_MEMORY (after a report) when the block cannot be had; the
	// elements are then as they were. Callers whose size comes from data
	// check it; a dropped result does not compile.
	[[nodiscard]] Error resize(int p_size);

	// Drops the elements past p_size, which may not exceed size(). Needs no
	// memory when the block is this handle's alone: the block shrinks in place
	// and stays larger should the allocator refuse. A shared block is copied
	// first, and should that copy not be had the handle keeps its elements
	// (after a report), so it never holds fewer than the caller kept.
	void resize_shrink(int p_size) {
		FATAL_IF(p_size < 0 || p_size > size());
		if (p_size < size() && resize(p_size) != OK) {
			return; // Only a shared block's copy fails, reported by resize.
		}
	}

	void remove(int p_index) {
		FAIL_INDEX(p_index, size());
		T *p = ptrw();
		if (unlikely(!p)) {
			return;
		}
		int len = size();
		// Moved, not copied: a shift of names or values would otherwise
		// touch every reference count behind the removed element.
		if (std::is_trivially_copyable<T>::value) {
			memmove((void *)(p + p_index), (const void *)(p + p_index + 1), (len - 1 - p_index) * sizeof(T));
		} else {
			for (int i = p_index; i < len - 1; i++) {
				p[i] = std::move(p[i + 1]);
			}
		}
		resize_shrink(len - 1);
	}

	Error insert(int p_pos, const T &p_val) {
		FAIL_INDEX_V(p_pos, size() + 1, ERR_INVALID_PARAMETER);
		// The value may be one of our own elements, which the growth moves.
		if (unlikely(_is_own_element(&p_val))) {
			T copy = p_val;
			return _insert(p_pos, copy);
		}
		return _insert(p_pos, p_val);
	}

	int find(const T &p_val, int p_from = 0) const;

	_FORCE_INLINE_ CowData() {}
	_FORCE_INLINE_ ~CowData() { _unref(_ptr); }
	_FORCE_INLINE_ CowData(const CowData<T> &p_from) { _ref(p_from); }

private:
	_FORCE_INLINE_ bool _is_own_element(const T *p_val) const {
		uintptr_t addr = (uintptr_t)p_val;
		return _ptr && addr >= (uintptr_t)_ptr && addr < (uintptr_t)(_ptr + size());
	}

	Error _insert(int p_pos, const T &p_val) {
		Error err = resize(size() + 1);
		if (err != OK) {
			return err;
		}
		T *p = _get_data();
		if (std::is_trivially_copyable<T>::value) {
			memmove((void *)(p + p_pos + 1), (const void *)(p + p_pos), (size() - 1 - p_pos) * sizeof(T));
		} else {
			for (int i = size() - 1; i > p_pos; i--) {
				p[i] = std::move(p[i - 1]);
			}
		}
		p[p_pos] = p_val;
		return OK;
	}
};

template <class T>
void CowData<T>::_unref(void *p_data) {
	if (!p_data) {
		return;
	}

	Header *header = reinterpret_cast<Header *>(p_data) - 1;
	if (atomic_decrement(&header->refcount) > 0) {
		return; // Still in use by another handle.
	}

	if (!std::is_trivially_destructible<T>::value) {
		uint32_t count = header->size;
		T *data = (T *)p_data;
		for (uint32_t i = 0; i < count; i++) {
			data[i].~T();
		}
	}

	Memory::free_static(header);
}

template <class T>
bool CowData<T>::_copy_shared() {
	uint32_t current_size = _header()->size;
	T *dst = _alloc_block(_get_alloc_size(current_size));
	FAIL_IF_V(!dst, false);

	if (std::is_trivially_copyable<T>::value) {
		memcpy((void *)dst, (const void *)_ptr, current_size * sizeof(T));
	} else {
		for (uint32_t i = 0; i < current_size; i++) {
			memnew_placement(&dst[i], T(_ptr[i]));
		}
	}
	reinterpret_cast<Header *>(dst)[-1].size = current_size;

	_unref(_ptr); // Only lowers the count: the block is shared.
	_ptr = dst;
	return true;
}

template <class T>
Error CowData<T>::resize(int p_size) {
	FAIL_IF_V(p_size < 0, ERR_INVALID_PARAMETER);

	int current_size = size();
	if (p_size == current_size) {
		return OK;
	}

	if (p_size == 0) {
		_unref(_ptr);
		_ptr = nullptr;
		return OK;
	}

	// Never ask for a block whose rounded size would not fit in 32 bits.
	// The block only changes when its rounded size does.
	FAIL_IF_V(!_fits(p_size), ERR_OUT_OF_MEMORY);

	if (!_copy_on_write()) {
		return ERR_OUT_OF_MEMORY;
	}

	uint32_t alloc_size = _get_alloc_size(p_size);

	if (p_size > current_size) {
		if (!_ptr) {
			T *ptr = _alloc_block(alloc_size);
			FAIL_IF_V(!ptr, ERR_OUT_OF_MEMORY);
			_ptr = ptr;
		} else if (alloc_size != _header()->capacity) {
			FAIL_IF_V(!_realloc_block(alloc_size), ERR_OUT_OF_MEMORY);
		}

		if (!std::is_trivially_constructible<T>::value) {
			T *elems = _get_data();
			for (int i = _header()->size; i < p_size; i++) {
				memnew_placement(&elems[i], T);
			}
		}
		_header()->size = p_size;

	} else {
		if (!std::is_trivially_destructible<T>::value) {
			T *elems = _get_data();
			for (int i = p_size; i < current_size; i++) {
				elems[i].~T();
			}
		}
		// The removed elements are gone whether or not the block shrinks;
		// should the allocator refuse the smaller block, the larger one stays.
		_header()->size = p_size;

		if (alloc_size != _header()->capacity) {
			_realloc_block(alloc_size);
		}
	}

	return OK;
}

template <class T>
int CowData<T>::find(const T &p_val, int p_from) const {
	if (p_from < 0 || size() == 0) {
		return -1;
	}
	int len = size();
	for (int i = p_from; i < len; i++) {
		if (_get_data()[i] == p_val) {
			return i;
		}
	}
	return -1;
}

template <class T>
void CowData<T>::_ref(const CowData *p_from) {
	_ref(*p_from);
}

template <class T>
void CowData<T>::_ref(const CowData &p_from) {
	if (_ptr == p_from._ptr) {
		return; // Self-assignment or already sharing: do nothing.
	}

	_unref(_ptr);
	_ptr = nullptr;

	if (!p_from._ptr) {
		return;
	}

	if (atomic_conditional_increment(p_from._get_refcount()) > 0) {
		_ptr = p_from._ptr;
	}
}
