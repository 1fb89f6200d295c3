#pragma once

#include "core/typedefs.h"
#include "core/vector.h"

// A small set held as one sorted copy-on-write array: lookups are binary
// searches over contiguous memory and copies share the array until one side
// writes, while insertion and erasure shift the tail. For sets read far more
// often than changed. Values are compared only with `<`.
template <class T>
class VSet {
	Vector<T> _data;

	// The position of an equal value, or where inserting keeps the order;
	// r_exact tells which.
	_FORCE_INLINE_ int _find(const T &p_val, bool &r_exact) const {
		r_exact = false;
		if (_data.empty()) {
			return 0;
		}

		int low = 0;
		int high = _data.size() - 1;
		const T *a = &_data[0];
		int middle = 0;

		while (low <= high) {
			middle = (low + high) / 2;

			if (p_val < a[middle]) {
				high = middle - 1;
			} else if (a[middle] < p_val) {
				low = middle + 1;
			} else {
				r_exact = true;
				return middle;
			}
		}

		if (a[middle] < p_val) {
			middle++;
		}
		return middle;
	}

	_FORCE_INLINE_ int _find_exact(const T &p_val) const {
		if (_data.empty()) {
			return -1;
		}

		int low = 0;
		int high = _data.size() - 1;
		const T *a = &_data[0];

		while (low <= high) {
			int middle = (low + high) / 2;

			if (p_val < a[middle]) {
				high = middle - 1;
			} else if (a[middle] < p_val) {
				low = middle + 1;
			} else {
				return middle;
			}
		}
		return -1;
	}

public:
	void insert(const T &p_val) {
		bool exact;
		int pos = _find(p_val, exact);
		if (exact) {
			return;
		}
		_data.insert(pos, p_val);
	}

	bool has(const T &p_val) const {
		return _find_exact(p_val) != -1;
	}

	void erase(const T &p_val) {
		int pos = _find_exact(p_val);
		if (pos < 0) {
			return;
		}
		_data.remove(pos);
	}

	int find(const T &p_val) const {
		return _find_exact(p_val);
	}

	_FORCE_INLINE_ bool empty() const { return _data.empty(); }
	_FORCE_INLINE_ int size() const { return _data.size(); }

	inline T &operator[](int p_index) {
		return _data.write_proxy[p_index];
	}

	inline const T &operator[](int p_index) const {
		return _data[p_index];
	}
};
