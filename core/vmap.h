#pragma once

#include "core/cowdata.h"
#include "core/typedefs.h"

// A small map held as one sorted copy-on-write array of pairs: lookups are
// binary searches over contiguous memory and copies share the array until
// one side writes, while insertion and erasure shift the tail. For maps read
// far more often than changed. Keys are compared only with `<`.
template <class T, class V>
class VMap {
public:
	struct Pair {
		T key;
		V value;

		_FORCE_INLINE_ Pair() {}

		_FORCE_INLINE_ Pair(const T &p_key, const V &p_value) :
				key(p_key), value(p_value) {}
	};

private:
	CowData<Pair> _cowdata;

	// The position of an equal key, or where inserting keeps the order;
	// r_exact tells which.
	_FORCE_INLINE_ int _find(const T &p_val, bool &r_exact) const {
		r_exact = false;
		if (_cowdata.empty()) {
			return 0;
		}

		int low = 0;
		int high = _cowdata.size() - 1;
		const Pair *a = _cowdata.ptr();
		int middle = 0;

		while (low <= high) {
			middle = (low + high) / 2;

			if (p_val < a[middle].key) {
				high = middle - 1;
			} else if (a[middle].key < p_val) {
				low = middle + 1;
			} else {
				r_exact = true;
				return middle;
			}
		}

		if (a[middle].key < p_val) {
			middle++;
		}
		return middle;
	}

	_FORCE_INLINE_ int _find_exact(const T &p_val) const {
		if (_cowdata.empty()) {
			return -1;
		}

		int low = 0;
		int high = _cowdata.size() - 1;
		const Pair *a = _cowdata.ptr();

		while (low <= high) {
			int middle = (low + high) / 2;

			if (p_val < a[middle].key) {
				high = middle - 1;
			} else if (a[middle].key < p_val) {
				low = middle + 1;
			} else {
				return middle;
			}
		}
		return -1;
	}

public:
	// The key's position; -1 when the array could not grow (already reported).
	int insert(const T &p_key, const V &p_val) {
		bool exact;
		int pos = _find(p_key, exact);
		if (exact) {
			_cowdata.get_m(pos).value = p_val;
			return pos;
		}
		if (_cowdata.insert(pos, Pair(p_key, p_val)) != OK) {
			return -1;
		}
		return pos;
	}

	bool has(const T &p_val) const {
		return _find_exact(p_val) != -1;
	}

	void erase(const T &p_val) {
		int pos = _find_exact(p_val);
		if (pos < 0) {
			return;
		}
		_cowdata.remove(pos);
	}

	// The key's position, or where it would be inserted.
	int find_nearest(const T &p_val) const {
		bool exact;
		return _find(p_val, exact);
	}

	_FORCE_INLINE_ int size() const { return _cowdata.size(); }
	_FORCE_INLINE_ bool empty() const { return _cowdata.empty(); }

	const Pair *get_array() const {
		return _cowdata.ptr();
	}

	Pair *get_array() {
		return _cowdata.ptrw();
	}

	const V &getv(int p_index) const {
		return _cowdata.get(p_index).value;
	}

	V &getv(int p_index) {
		return _cowdata.get_m(p_index).value;
	}

	// The key must be present: callers test with `has` first.
	inline const V &operator[](const T &p_key) const {
		int pos = _find_exact(p_key);
		FATAL_IF(pos < 0);
		return _cowdata.get(pos).value;
	}

	// Inserts a default value when the key is absent. When the array cannot
	// grow, the element access below stops the program with its index report.
	inline V &operator[](const T &p_key) {
		int pos = _find_exact(p_key);
		if (pos < 0) {
			pos = insert(p_key, V());
		}
		return _cowdata.get_m(pos).value;
	}

	_FORCE_INLINE_ VMap() {}
	_FORCE_INLINE_ VMap(const VMap &p_from) { _cowdata._ref(p_from._cowdata); }
	inline void operator=(const VMap &p_from) {
		_cowdata._ref(p_from._cowdata);
	}
};
