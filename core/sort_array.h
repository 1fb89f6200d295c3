#pragma once

#include "core/error_macros.h"
#include "core/typedefs.h"
#include "core/vector.h"

// Orders by `<`; what `Vector::sort` and a `SortArray` without an explicit
// comparator use.
template <class T>
struct _DefaultComparator {
	_FORCE_INLINE_ bool operator()(const T &a, const T &b) const { return (a < b); }
};

// Introsort toolkit over plain arrays: median-of-three quicksort that hands a
// range to heap sort once recursion grows too deep, finished by insertion sort,
// plus partial sorting and selection of the nth element. Works in place, never
// allocates and is not stable.
//
// Ranges are [first, last). With a strict weak ordering the result is sorted.
// With any other comparator (floats with a NaN among them, a script function
// whose answers contradict each other or change between calls) the scans
// still stop at the range's edges and the array stays a permutation of its
// former contents, in some order. The scans that a strict weak ordering
// would stop without help test the edge only once the comparator has said
// "go on", so the check costs an integer compare per step and nothing more.
// `Validate` (comparators supplied from outside the engine) also reports
// when a scan reaches an edge that a sound comparator could not reach.
template <class T, class Comparator = _DefaultComparator<T>, bool Validate = false>
class SortArray {
	// Ranges at or below this length are left to the final insertion sort.
	enum {
		INTROSORT_THRESHOLD = 16
	};

public:
	Comparator compare;

	inline const T &median_of_3(const T &a, const T &b, const T &c) const {
		if (compare(a, b)) {
			if (compare(b, c)) {
				return b;
			} else if (compare(a, c)) {
				return c;
			} else {
				return a;
			}
		} else if (compare(a, c)) {
			return a;
		} else if (compare(b, c)) {
			return c;
		} else {
			return b;
		}
	}

	// Floor of the base-2 logarithm of a count of at least 1.
	inline int bitlog(int n) const {
		int k;
		for (k = 0; n != 1; n >>= 1) {
			++k;
		}
		return k;
	}

	/* Heap sort helpers: a max-heap by the comparator over p_first onwards. */

	inline void push_heap(int p_first, int p_hole_idx, int p_top_index, T p_value, T *p_array) const {
		int parent = (p_hole_idx - 1) / 2;
		while (p_hole_idx > p_top_index && compare(p_array[p_first + parent], p_value)) {
			p_array[p_first + p_hole_idx] = p_array[p_first + parent];
			p_hole_idx = parent;
			parent = (p_hole_idx - 1) / 2;
		}
		p_array[p_first + p_hole_idx] = p_value;
	}

	inline void pop_heap(int p_first, int p_last, int p_result, T p_value, T *p_array) const {
		p_array[p_result] = p_array[p_first];
		adjust_heap(p_first, 0, p_last - p_first, p_value, p_array);
	}

	inline void pop_heap(int p_first, int p_last, T *p_array) const {
		pop_heap(p_first, p_last, p_last, p_array[p_last], p_array);
	}

	inline void adjust_heap(int p_first, int p_hole_idx, int p_len, T p_value, T *p_array) const {
		int top_index = p_hole_idx;
		int second_child = 2 * p_hole_idx + 2;

		while (second_child < p_len) {
			// Take the larger child; the right one when they are equivalent.
			if (compare(p_array[p_first + second_child], p_array[p_first + (second_child - 1)])) {
				second_child--;
			}
			p_array[p_first + p_hole_idx] = p_array[p_first + second_child];
			p_hole_idx = second_child;
			second_child = 2 * (second_child + 1);
		}

		if (second_child == p_len) {
			p_array[p_first + p_hole_idx] = p_array[p_first + (second_child - 1)];
			p_hole_idx = second_child - 1;
		}
		push_heap(p_first, p_hole_idx, top_index, p_value, p_array);
	}

	inline void sort_heap(int p_first, int p_last, T *p_array) const {
		while (p_last - p_first > 1) {
			p_last--;
			pop_heap(p_first, p_last, p_array);
		}
	}

	inline void make_heap(int p_first, int p_last, T *p_array) const {
		if (p_last - p_first < 2) {
			return;
		}
		int len = p_last - p_first;
		int parent = (len - 2) / 2;

		while (true) {
			adjust_heap(p_first, parent, len, p_array[p_first + parent], p_array);
			if (parent == 0) {
				return;
			}
			parent--;
		}
	}

	inline void partial_sort(int p_first, int p_last, int p_middle, T *p_array) const {
		make_heap(p_first, p_middle, p_array);
		for (int i = p_middle; i < p_last; i++) {
			if (compare(p_array[i], p_array[p_first])) {
				pop_heap(p_first, p_middle, i, p_array[i], p_array);
			}
		}
		sort_heap(p_first, p_middle, p_array);
	}

	// Leaves the (p_middle - p_first) smallest elements at the front as a heap,
	// the greatest of them at p_first.
	inline void partial_select(int p_first, int p_last, int p_middle, T *p_array) const {
		make_heap(p_first, p_middle, p_array);
		for (int i = p_middle; i < p_last; i++) {
			if (compare(p_array[i], p_array[p_first])) {
				pop_heap(p_first, p_middle, i, p_array[i], p_array);
			}
		}
	}

	// The pivot is a copy, so the exchanges below never change it.
	inline int partitioner(int p_first, int p_last, T p_pivot, T *p_array) const {
		const int unmodified_first = p_first;
		const int unmodified_last = p_last;

		while (true) {
			// Runs of four steps that cannot reach an edge go unchecked; the
			// compares and their order are those of the checked loop below.
			while (p_first + 3 < unmodified_last - 1) {
				if (!compare(p_array[p_first], p_pivot)) {
					goto left_stopped;
				}
				if (!compare(p_array[p_first + 1], p_pivot)) {
					p_first += 1;
					goto left_stopped;
				}
				if (!compare(p_array[p_first + 2], p_pivot)) {
					p_first += 2;
					goto left_stopped;
				}
				if (!compare(p_array[p_first + 3], p_pivot)) {
					p_first += 3;
					goto left_stopped;
				}
				p_first += 4;
			}
			while (compare(p_array[p_first], p_pivot)) {
				if (unlikely(p_first == unmodified_last - 1)) {
					if (Validate) {
						REPORT_ERROR("bad comparison function; sorting will be broken");
					}
					break;
				}
				p_first++;
			}
		left_stopped:
			p_last--;
			while (p_last - 3 > unmodified_first) {
				if (!compare(p_pivot, p_array[p_last])) {
					goto right_stopped;
				}
				if (!compare(p_pivot, p_array[p_last - 1])) {
					p_last -= 1;
					goto right_stopped;
				}
				if (!compare(p_pivot, p_array[p_last - 2])) {
					p_last -= 2;
					goto right_stopped;
				}
				if (!compare(p_pivot, p_array[p_last - 3])) {
					p_last -= 3;
					goto right_stopped;
				}
				p_last -= 4;
			}
			while (compare(p_pivot, p_array[p_last])) {
				if (unlikely(p_last == unmodified_first)) {
					if (Validate) {
						REPORT_ERROR("bad comparison function; sorting will be broken");
					}
					break;
				}
				p_last--;
			}
		right_stopped:
			if (!(p_first < p_last)) {
				return p_first;
			}

			SWAP(p_array[p_first], p_array[p_last]);
			p_first++;
		}
	}

	inline void introsort(int p_first, int p_last, T *p_array, int p_max_depth) const {
		while (p_last - p_first > INTROSORT_THRESHOLD) {
			if (p_max_depth == 0) {
				partial_sort(p_first, p_last, p_last, p_array);
				return;
			}
			p_max_depth--;

			int cut = partitioner(
					p_first,
					p_last,
					median_of_3(
							p_array[p_first],
							p_array[p_first + (p_last - p_first) / 2],
							p_array[p_last - 1]),
					p_array);

			introsort(cut, p_last, p_array, p_max_depth);
			p_last = cut;
		}
	}

	inline void introselect(int p_first, int p_nth, int p_last, T *p_array, int p_max_depth) const {
		while (p_last - p_first > 3) {
			if (p_max_depth == 0) {
				partial_select(p_first, p_last, p_nth + 1, p_array);
				SWAP(p_array[p_first], p_array[p_nth]);
				return;
			}
			p_max_depth--;

			int cut = partitioner(
					p_first,
					p_last,
					median_of_3(
							p_array[p_first],
							p_array[p_first + (p_last - p_first) / 2],
							p_array[p_last - 1]),
					p_array);

			if (cut <= p_nth) {
				p_first = cut;
			} else {
				p_last = cut;
			}
		}
		insertion_sort(p_first, p_last, p_array);
	}

	// Moves p_value down from p_last past the elements that compare above it.
	// Callers know an element at or after p_first that stops a sound
	// comparator; p_first only stops an unsound one.
	inline void unguarded_linear_insert(int p_first, int p_last, T p_value, T *p_array) const {
		int next = p_last - 1;
		while (compare(p_value, p_array[next])) {
			if (unlikely(next == p_first)) {
				if (Validate) {
					REPORT_ERROR("bad comparison function; sorting will be broken");
				}
				break;
			}
			p_array[p_last] = p_array[next];
			p_last = next;
			next--;
		}
		p_array[p_last] = p_value;
	}

	inline void linear_insert(int p_first, int p_last, T *p_array) const {
		T val = p_array[p_last];
		if (compare(val, p_array[p_first])) {
			for (int i = p_last; i > p_first; i--) {
				p_array[i] = p_array[i - 1];
			}
			p_array[p_first] = val;
		} else {
			unguarded_linear_insert(p_first, p_last, val, p_array);
		}
	}

	// Loops below test `<` rather than `!=` so that an inverted range is empty
	// instead of a walk through memory.
	inline void insertion_sort(int p_first, int p_last, T *p_array) const {
		if (p_first >= p_last) {
			return;
		}
		for (int i = p_first + 1; i < p_last; i++) {
			linear_insert(p_first, i, p_array);
		}
	}

	// Inserts each element of [p_start, p_last) into the sorted run before
	// it, which begins at p_first.
	inline void unguarded_insertion_sort(int p_first, int p_start, int p_last, T *p_array) const {
		for (int i = p_start; i < p_last; i++) {
			unguarded_linear_insert(p_first, i, p_array[i], p_array);
		}
	}

	// After introsort the smallest element is among the first
	// INTROSORT_THRESHOLD positions, which is what lets the rest go unguarded
	// (with a sound comparator).
	inline void final_insertion_sort(int p_first, int p_last, T *p_array) const {
		if (p_last - p_first > INTROSORT_THRESHOLD) {
			insertion_sort(p_first, p_first + INTROSORT_THRESHOLD, p_array);
			unguarded_insertion_sort(p_first, p_first + INTROSORT_THRESHOLD, p_last, p_array);
		} else {
			insertion_sort(p_first, p_last, p_array);
		}
	}

	inline void sort_range(int p_first, int p_last, T *p_array) const {
		if (p_first < p_last) {
			introsort(p_first, p_last, p_array, bitlog(p_last - p_first) * 2);
			final_insertion_sort(p_first, p_last, p_array);
		}
	}

	inline void sort(T *p_array, int p_len) const {
		sort_range(0, p_len, p_array);
	}

	// Puts at p_nth the element a full sort would put there; nothing before it
	// goes after it and nothing after it goes before it.
	inline void nth_element(int p_first, int p_last, int p_nth, T *p_array) const {
		if (p_first >= p_last || p_nth == p_last) {
			return;
		}
		FAIL_IF(p_nth < p_first || p_nth > p_last);
		introselect(p_first, p_nth, p_last, p_array, bitlog(p_last - p_first) * 2);
	}
};

// Vector's sort entry points, declared in vector.h.

template <class T>
template <class C>
void Vector<T>::sort_custom() {
	int len = _cowdata.size();
	if (len == 0) {
		return;
	}
	T *data = ptrw();
	if (unlikely(!data)) {
		return; // A shared block could not be copied (reported): left unsorted.
	}
	SortArray<T, C> sorter;
	sorter.sort(data, len);
}

template <class T>
void Vector<T>::sort() {
	sort_custom<_DefaultComparator<T>>();
}
