#pragma once

// The shared, reference-counted, copy-on-write array under Vector, String and
// CharString. A copy costs one atomic increment; the first write through a
// handle whose block is shared copies the block.
//
// The block comes from Memory with its 16-byte header:
//
//   bytes 0-7    allocation size (written by Memory)
//   bytes 8-11   reference count, changed atomically
//   bytes 12-15  element count
//   bytes 16-    the elements
//
// The capacity is never stored: it is the element bytes rounded up to a power
// of two, so a run of appends is amortised constant time. An array with no
// elements owns no block.

#include "core/error_list.h"
#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/safe_refcount.h"

#include <cstring>
#include <type_traits>

template <class T>
class Vector;
class String;
class CharString;
template <class T, class V>
class VMap;

template <class T>
class CowData {
	template <class TV>
	friend class Vector;
	friend class String;
	friend class CharString;
	template <class TV, class VV>
	friend class VMap;

	// The largest element block, in bytes, whose power-of-two rounding still
	// fits in 32 bits.
	static constexpr uint64_t MAX_ALLOC_BYTES = 0x80000000u;

	mutable T *_ptr = nullptr;

	_FORCE_INLINE_ uint32_t *_get_refcount() const {
		return _ptr ? reinterpret_cast<uint32_t *>(_ptr) - 2 : nullptr;
	}

	_FORCE_INLINE_ uint32_t *_get_size() const {
		return _ptr ? reinterpret_cast<uint32_t *>(_ptr) - 1 : nullptr;
	}

	_FORCE_INLINE_ T *_get_data() const {
		return _ptr;
	}

	// Element bytes rounded up to a power of two. Callers bound p_elements
	// with _fits first.
	_FORCE_INLINE_ static size_t _get_alloc_size(size_t p_elements) {
		return next_power_of_2((uint32_t)(p_elements * sizeof(T)));
	}

	_FORCE_INLINE_ static bool _fits(int p_elements) {
		return (uint64_t)p_elements * sizeof(T) <= MAX_ALLOC_BYTES;
	}

	// Adds one element without touching the allocator when the block is ours
	// alone and its rounded size has room: the fast path of appending.
	// False when the caller must resize instead.
	_FORCE_INLINE_ bool _grow_in_place() {
		if (!_ptr || atomic_load(_get_refcount()) != 1) {
			return false;
		}
		uint32_t count = *_get_size();
		// The allocator keeps the block's (rounded) size in the header.
		uint64_t capacity = *(reinterpret_cast<uint64_t *>(_ptr) - 2);
		if ((uint64_t)(count + 1) * sizeof(T) > capacity) {
			return false;
		}
		if (!std::is_trivially_constructible<T>::value) {
			memnew_placement(&_ptr[count], T);
		}
		*_get_size() = count + 1;
		return true;
	}

	void _unref(void *p_data);
	void _ref(const CowData *p_from);
	void _ref(const CowData &p_from);
	// False when a shared block could not be copied; the handle then still
	// shares it and must not write.
	bool _copy_on_write();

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
		uint32_t *size = _get_size();
		return size ? (int)*size : 0;
	}

	_FORCE_INLINE_ void clear() { resize(0); }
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

	Error resize(int p_size);

	void remove(int p_index) {
		FAIL_INDEX(p_index, size());
		T *p = ptrw();
		if (unlikely(!p)) {
			return;
		}
		int len = size();
		for (int i = p_index; i < len - 1; i++) {
			p[i] = p[i + 1];
		}
		resize(len - 1);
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
		for (int i = size() - 1; i > p_pos; i--) {
			p[i] = p[i - 1];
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

	uint32_t *refc = (uint32_t *)p_data - 2;
	if (atomic_decrement(refc) > 0) {
		return; // Still in use by another handle.
	}

	if (!std::is_trivially_destructible<T>::value) {
		uint32_t count = *((uint32_t *)p_data - 1);
		T *data = (T *)p_data;
		for (uint32_t i = 0; i < count; i++) {
			data[i].~T();
		}
	}

	Memory::free_static(p_data, true);
}

template <class T>
bool CowData<T>::_copy_on_write() {
	if (!_ptr) {
		return true;
	}

	uint32_t *refc = _get_refcount();
	if (likely(atomic_load(refc) <= 1)) {
		return true;
	}

	uint32_t current_size = *_get_size();
	uint32_t *mem_new = (uint32_t *)Memory::alloc_static(_get_alloc_size(current_size), true);
	FAIL_IF_V(!mem_new, false);

	*(mem_new - 2) = 1; // Reference count.
	*(mem_new - 1) = current_size;

	T *dst = (T *)mem_new;
	if (std::is_trivially_copyable<T>::value) {
		memcpy((void *)dst, (const void *)_ptr, current_size * sizeof(T));
	} else {
		for (uint32_t i = 0; i < current_size; i++) {
			memnew_placement(&dst[i], T(_ptr[i]));
		}
	}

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
	// The block only changes when its rounded size does; the size in its
	// header is that rounded size either way.
	FAIL_IF_V(!_fits(p_size), ERR_OUT_OF_MEMORY);

	if (!_copy_on_write()) {
		return ERR_OUT_OF_MEMORY;
	}

	size_t alloc_size = _get_alloc_size(p_size);

	if (p_size > current_size) {
		if (!_ptr) {
			uint32_t *ptr = (uint32_t *)Memory::alloc_static(alloc_size, true);
			FAIL_IF_V(!ptr, ERR_OUT_OF_MEMORY);
			*(ptr - 2) = 1; // Reference count.
			*(ptr - 1) = 0; // Element count.
			_ptr = (T *)ptr;
		} else if (alloc_size != _get_alloc_size(current_size)) {
			void *_ptrnew = Memory::realloc_static(_ptr, alloc_size, true);
			FAIL_IF_V(!_ptrnew, ERR_OUT_OF_MEMORY);
			_ptr = (T *)_ptrnew;
		}

		if (!std::is_trivially_constructible<T>::value) {
			T *elems = _get_data();
			for (int i = *_get_size(); i < p_size; i++) {
				memnew_placement(&elems[i], T);
			}
		}
		*_get_size() = p_size;

	} else {
		if (!std::is_trivially_destructible<T>::value) {
			T *elems = _get_data();
			for (int i = p_size; i < current_size; i++) {
				elems[i].~T();
			}
		}
		// The removed elements are gone whether or not the block shrinks.
		*_get_size() = p_size;

		if (alloc_size != _get_alloc_size(current_size)) {
			void *_ptrnew = Memory::realloc_static(_ptr, alloc_size, true);
			FAIL_IF_V(!_ptrnew, ERR_OUT_OF_MEMORY);
			_ptr = (T *)_ptrnew;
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
