#pragma once

// The engine's growable array: a copy-on-write block (CowData) behind a
// value-like handle. Copies share the block until one of them writes.
//
// Writes by index go through the empty member `write_proxy`, whose operator[]
// copies a shared block first: v.write_proxy[i] = x; reads use v[i].

#include "core/cowdata.h"
#include "core/error_macros.h"
#include "core/os/memory.h"

template <class T>
class VectorWriteProxy {
public:
	_FORCE_INLINE_ T &operator[](int p_index) {
		FATAL_INDEX(p_index, ((Vector<T> *)(this))->_cowdata.size());
		return ((Vector<T> *)(this))->_cowdata.get_m(p_index);
	}
};

// How push_back hands its value to the growth path. Small plain values go by
// value: a reference would make every caller keep the value in memory across
// the whole loop around push_back, not just on the rare call, and a copy
// cannot be one of the elements the growth moves.
template <class T>
struct VectorGrowArg {
	typedef typename std::conditional<std::is_trivially_copyable<T>::value && sizeof(T) <= 2 * sizeof(void *), T, const T &>::type type;
};

template <class T>
class Vector {
	friend class VectorWriteProxy<T>;

public:
	VectorWriteProxy<T> write_proxy;

private:
	CowData<T> _cowdata;

	// A template, so that the argument's type is worked out only where
	// push_back is used: a Vector of a type still being defined (a tree node
	// holding its children) must stay declarable.
	template <class U = T>
	_NO_INLINE_ bool _push_back_grow(typename VectorGrowArg<U>::type p_elem);

public:
	// False on success, true on failure (after a report).
	_FORCE_INLINE_ bool push_back(const T &p_elem) {
		typename CowData<T>::Header *header = _cowdata._room_for(1);
		if (likely(header)) {
			memnew_placement(CowData<T>::_end(header), T(p_elem));
			header->size++;
			return false;
		}
		return _push_back_grow(p_elem);
	}

	void remove(int p_index) { _cowdata.remove(p_index); }
	void erase(const T &p_val) {
		int idx = find(p_val);
		if (idx >= 0) {
			remove(idx);
		}
	}
	void invert();

	_FORCE_INLINE_ T *ptrw() { return _cowdata.ptrw(); }
	_FORCE_INLINE_ const T *ptr() const { return _cowdata.ptr(); }
	_FORCE_INLINE_ void clear() { _cowdata.resize_shrink(0); }
	_FORCE_INLINE_ bool empty() const { return _cowdata.empty(); }

	_FORCE_INLINE_ T get(int p_index) { return _cowdata.get(p_index); }
	_FORCE_INLINE_ const T get(int p_index) const { return _cowdata.get(p_index); }
	_FORCE_INLINE_ void set(int p_index, const T &p_elem) { _cowdata.set(p_index, p_elem); }
	_FORCE_INLINE_ int size() const { return _cowdata.size(); }
	// Fails (after a report, the elements as they were) when the memory
	// cannot be had: callers whose size comes from data check it.
	[[nodiscard]] Error resize(int p_size) { return _cowdata.resize(p_size); }
	// Drops the elements past p_size (at most size()): needs no memory, see
	// CowData::resize_shrink.
	void resize_shrink(int p_size) { _cowdata.resize_shrink(p_size); }
	_FORCE_INLINE_ const T &operator[](int p_index) const { return _cowdata.get(p_index); }
	Error insert(int p_pos, const T &p_val) { return _cowdata.insert(p_pos, p_val); }
	int find(const T &p_val, int p_from = 0) const { return _cowdata.find(p_val, p_from); }

	void append_array(const Vector<T> &p_other);

	// Sorting lives with the sort toolkit (sort_array.h), which defines these.
	template <class C>
	void sort_custom();
	void sort();

	// Inserts after every element that is not greater than the value.
	void ordered_insert(const T &p_val) {
		int i;
		for (i = 0; i < _cowdata.size(); i++) {
			if (p_val < operator[](i)) {
				break;
			}
		}
		insert(i, p_val);
	}

	_FORCE_INLINE_ void operator=(const Vector &p_from) { _cowdata._ref(p_from._cowdata); }

	_FORCE_INLINE_ Vector() {}
	_FORCE_INLINE_ Vector(const Vector &p_from) { _cowdata._ref(p_from._cowdata); }
	_FORCE_INLINE_ ~Vector() {}
};

template <class T>
void Vector<T>::invert() {
	for (int i = 0; i < size() / 2; i++) {
		T *p = ptrw();
		SWAP(p[i], p[size() - i - 1]);
	}
}

template <class T>
void Vector<T>::append_array(const Vector<T> &p_other) {
	if (p_other.size() == 0) {
		return;
	}
	// Hold the other's block: appending a vector to itself must not read
	// what the growth moves or the elements it adds.
	const Vector<T> other = p_other;
	int other_size = other.size();
	int bs = size();
	if (resize(bs + other_size) != OK) {
		return;
	}
	T *dst = ptrw();
	const T *src = other.ptr();
	for (int i = 0; i < other_size; ++i) {
		dst[bs + i] = src[i];
	}
}

// The block is shared, missing or full.
template <class T>
template <class U>
bool Vector<T>::_push_back_grow(typename VectorGrowArg<U>::type p_elem) {
	// The value may be one of our own elements, which the growth moves.
	if (unlikely(_cowdata._is_own_element(&p_elem))) {
		T copy = p_elem;
		return _push_back_grow(copy);
	}
	Error err = resize(size() + 1);
	FAIL_IF_V(err, true);
	_cowdata._get_data()[size() - 1] = p_elem;
	return false;
}
