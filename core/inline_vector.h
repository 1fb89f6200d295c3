#pragma once

#include "core/error_list.h"
#include "core/error_macros.h"
#include "core/os/memory.h"

#include <cstdint>
#include <new>
#include <utility>

// A list whose first INLINE elements live in the holder itself, for lists
// that nearly always stay that short (a collision object's shape owners, an
// owner's shapes): those cost no allocation, and their elements sit in the
// holder's own memory instead of a block of their own somewhere else.
//
// The elements are contiguous in one of two places: the holder while they
// fit, else one heap block that doubles as they grow. A list that moved to
// the heap stays there until it is destroyed or moved from; removals only
// shorten it. Elements are moved, never copied, when the list grows or
// closes a gap, so they may own resources; the list itself is moved, not
// copied. Indices are checked as Vector's are: a bad one stops the process.
template <class T, int INLINE = 1>
class InlineVector {
	static_assert(INLINE > 0, "an inline list holds at least one element in place");
	static_assert(alignof(T) <= Memory::PAD_ALIGN, "the heap block keeps the C allocator's alignment only");

	alignas(T) unsigned char inline_storage[sizeof(T) * INLINE];
	T *heap = nullptr;
	int count = 0;
	int capacity = INLINE;

	T *_data() { return heap ? heap : reinterpret_cast<T *>(inline_storage); }
	const T *_data() const { return heap ? heap : reinterpret_cast<const T *>(inline_storage); }

	// The block's byte size fits in 32 bits, as the engine's arrays' do, and
	// the count in an int.
	static constexpr int64_t MAX_BYTES = int64_t(UINT32_MAX);
	static constexpr int64_t MAX_CAPACITY = MAX_BYTES / int64_t(sizeof(T)) < int64_t(INT32_MAX) ? MAX_BYTES / int64_t(sizeof(T)) : int64_t(INT32_MAX);

	Error _grow() {
		const int64_t new_capacity = int64_t(capacity) * 2;
		FAIL_IF_V(new_capacity > MAX_CAPACITY, ERR_OUT_OF_MEMORY);
		T *block = static_cast<T *>(Memory::alloc_static(sizeof(T) * size_t(new_capacity)));
		FAIL_NULL_V(block, ERR_OUT_OF_MEMORY);
		T *old = _data();
		for (int i = 0; i < count; i++) {
			new (&block[i]) T(std::move(old[i]));
			old[i].~T();
		}
		if (heap) {
			Memory::free_static(heap);
		}
		heap = block;
		capacity = int(new_capacity);
		return OK;
	}

	// Takes p_other's elements; p_other is left empty and inline. This list
	// must hold nothing.
	void _take(InlineVector &p_other) {
		if (p_other.heap) {
			heap = p_other.heap;
			capacity = p_other.capacity;
			p_other.heap = nullptr;
			p_other.capacity = INLINE;
		} else {
			T *own = reinterpret_cast<T *>(inline_storage);
			T *theirs = reinterpret_cast<T *>(p_other.inline_storage);
			for (int i = 0; i < p_other.count; i++) {
				new (&own[i]) T(std::move(theirs[i]));
				theirs[i].~T();
			}
		}
		count = p_other.count;
		p_other.count = 0;
	}

	void _release() {
		clear();
		if (heap) {
			Memory::free_static(heap);
			heap = nullptr;
		}
		capacity = INLINE;
	}

public:
	InlineVector() = default;
	InlineVector(InlineVector &&p_other) { _take(p_other); }
	InlineVector &operator=(InlineVector &&p_other) {
		if (this != &p_other) {
			_release();
			_take(p_other);
		}
		return *this;
	}
	InlineVector(const InlineVector &) = delete;
	InlineVector &operator=(const InlineVector &) = delete;
	~InlineVector() { _release(); }

	int size() const { return count; }
	bool empty() const { return count == 0; }
	// Whether the elements live in a heap block: tests read it.
	bool is_on_heap() const { return heap != nullptr; }

	T &operator[](int p_index) {
		FATAL_INDEX(p_index, count);
		return _data()[p_index];
	}
	const T &operator[](int p_index) const {
		FATAL_INDEX(p_index, count);
		return _data()[p_index];
	}

	// OK, or ERR_OUT_OF_MEMORY (reported) with the list as it was.
	Error push_back(T &&p_value) {
		if (count == capacity && _grow() != OK) {
			return ERR_OUT_OF_MEMORY;
		}
		new (&_data()[count]) T(std::move(p_value));
		count++;
		return OK;
	}
	// The copy is made first: p_value may be one of this list's elements,
	// which growing moves.
	Error push_back(const T &p_value) {
		T copy(p_value);
		return push_back(std::move(copy));
	}

	// Later elements move down one place, in order.
	void remove(int p_index) {
		FAIL_INDEX(p_index, count);
		T *data = _data();
		for (int i = p_index; i < count - 1; i++) {
			data[i] = std::move(data[i + 1]);
		}
		data[count - 1].~T();
		count--;
	}

	// Destroys the elements, last first; a heap block is kept for reuse.
	void clear() {
		T *data = _data();
		while (count > 0) {
			count--;
			data[count].~T();
		}
	}
};
