#pragma once

// Atomic counters for reference counts and process-wide tallies, on plain
// integers so that they can live in raw memory (the header of a copy-on-write
// block). Every operation is a full read-modify-write; none takes a lock.

#include "core/typedefs.h"

// Adds one unless the count is 0: a record whose last reference is gone is
// being destroyed and must not be revived. Returns the new count, or 0 when
// nothing was taken.
template <class T>
static _ALWAYS_INLINE_ T atomic_conditional_increment(volatile T *pw) {
	T tmp = __atomic_load_n(pw, __ATOMIC_ACQUIRE);
	while (true) {
		if (tmp == 0) {
			return 0;
		}
		if (__atomic_compare_exchange_n(pw, &tmp, tmp + 1, true, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
			return tmp + 1;
		}
		// tmp now holds the value another thread stored; try again with it.
	}
}

// Returns the new value.
template <class T>
static _ALWAYS_INLINE_ T atomic_decrement(volatile T *pw) {
	return __atomic_sub_fetch(pw, 1, __ATOMIC_ACQ_REL);
}

template <class T>
static _ALWAYS_INLINE_ T atomic_increment(volatile T *pw) {
	return __atomic_add_fetch(pw, 1, __ATOMIC_ACQ_REL);
}

template <class T, class V>
static _ALWAYS_INLINE_ T atomic_add(volatile T *pw, V val) {
	return __atomic_add_fetch(pw, (T)val, __ATOMIC_ACQ_REL);
}

template <class T, class V>
static _ALWAYS_INLINE_ T atomic_sub(volatile T *pw, V val) {
	return __atomic_sub_fetch(pw, (T)val, __ATOMIC_ACQ_REL);
}

template <class T>
static _ALWAYS_INLINE_ T atomic_load(const volatile T *pw) {
	return __atomic_load_n(pw, __ATOMIC_ACQUIRE);
}

// A conditional reference count (see atomic_conditional_increment).
class SafeRefCount {
	uint32_t count = 0;

public:
	// True when the reference was taken.
	_ALWAYS_INLINE_ bool ref() { return atomic_conditional_increment(&count) != 0; }
	// The new count, 0 when nothing was taken.
	_ALWAYS_INLINE_ uint32_t refval() { return atomic_conditional_increment(&count); }
	// True when this was the last reference: the caller destroys the record.
	_ALWAYS_INLINE_ bool unref() { return atomic_decrement(&count) == 0; }
	_ALWAYS_INLINE_ uint32_t unrefval() { return atomic_decrement(&count); }
	_ALWAYS_INLINE_ uint32_t get() const { return atomic_load(&count); }
	_ALWAYS_INLINE_ void init(uint32_t p_value = 1) { count = p_value; }
};
