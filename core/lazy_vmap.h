#pragma once

#include "core/cowdata.h"
#include "core/typedefs.h"

// A sorted map in one copy-on-write array, like VMap, whose erasure only
// marks the pair gone: a signal's slots, which a level's worth of nodes
// leaves one by one (8,000 crates disconnecting from the shape they share,
// each erase shifting the thousands of slots behind it, made a reload cost
// seconds). A marked pair keeps its key, so the array stays sorted and
// binary searches stay as they were; its value is reset at once, so what it
// held goes with the erase. The gone pairs are squeezed out in one pass once
// they outnumber the live ones, so an erase costs O(log n) amortised and a
// walk reads at most twice the live pairs. An insert at the end (a target
// made after every other one, the usual case) or just after a gone pair
// shifts nothing; one elsewhere shifts the tail as VMap does.
//
// Readers walk get_array() up to array_size() and skip pairs that are not
// live. Copies share the array until one side writes, so a walk that holds
// a copy keeps the pairs as they were, gone marks included.
template <class T, class V>
class LazyVMap {
public:
	struct Pair {
		T key;
		V value;
		bool live = false;

		Pair() {}
		Pair(const T &p_key, const V &p_value) :
				key(p_key), value(p_value), live(true) {}
	};

private:
	CowData<Pair> _cowdata;
	// Pairs marked gone; travels with the handle, as the array does.
	int _gone = 0;

	// The position of an equal key, live or gone, or where inserting keeps
	// the order; r_exact tells which.
	int _find(const T &p_key, bool &r_exact) const {
		r_exact = false;
		int low = 0;
		int high = _cowdata.size() - 1;
		const Pair *a = _cowdata.ptr();
		while (low <= high) {
			const int middle = (low + high) / 2;
			if (p_key < a[middle].key) {
				high = middle - 1;
			} else if (a[middle].key < p_key) {
				low = middle + 1;
			} else {
				r_exact = true;
				return middle;
			}
		}
		return low;
	}

	int _find_live(const T &p_key) const {
		bool exact;
		const int pos = _find(p_key, exact);
		return (exact && _cowdata.ptr()[pos].live) ? pos : -1;
	}

	// Squeezes the gone pairs out, keeping the order of the live ones.
	void _compact() {
		Pair *a = _cowdata.ptrw();
		if (unlikely(!a)) {
			return; // The shared array's copy was refused and reported.
		}
		const int count = _cowdata.size();
		int kept = 0;
		for (int i = 0; i < count; i++) {
			if (a[i].live) {
				if (kept != i) {
					a[kept] = std::move(a[i]);
				}
				kept++;
			}
		}
		_cowdata.resize_shrink(kept);
		_gone = 0;
	}

public:
	// The key's position in the array; -1 when the array could not grow
	// (already reported).
	int insert(const T &p_key, const V &p_value) {
		bool exact;
		const int pos = _find(p_key, exact);
		if (exact || (pos > 0 && !_cowdata.ptr()[pos - 1].live)) {
			// The key's own pair, or a gone one just before where it goes:
			// either keeps the order with the new key in it.
			const int at = exact ? pos : pos - 1;
			Pair *a = _cowdata.ptrw();
			if (unlikely(!a)) {
				return -1;
			}
			if (!a[at].live) {
				_gone--;
			}
			a[at].key = p_key;
			a[at].value = p_value;
			a[at].live = true;
			return at;
		}
		if (_cowdata.insert(pos, Pair(p_key, p_value)) != OK) {
			return -1;
		}
		return pos;
	}

	void erase(const T &p_key) {
		const int pos = _find_live(p_key);
		if (pos < 0) {
			return;
		}
		if (pos == _cowdata.size() - 1) {
			// The last pair goes at once, with any gone ones before it.
			int keep = pos;
			while (keep > 0 && !_cowdata.ptr()[keep - 1].live) {
				keep--;
				_gone--;
			}
			_cowdata.resize_shrink(keep);
			if (_gone > size()) {
				_compact();
			}
			return;
		}
		Pair *a = _cowdata.ptrw();
		if (unlikely(!a)) {
			return;
		}
		a[pos].value = V();
		a[pos].live = false;
		_gone++;
		if (_gone > size()) {
			_compact();
		}
	}

	bool has(const T &p_key) const { return _find_live(p_key) != -1; }

	// The live value of the key, or null; the writable form copies a shared
	// array first (null should that copy be refused).
	const V *getptr(const T &p_key) const {
		const int pos = _find_live(p_key);
		return pos < 0 ? nullptr : &_cowdata.ptr()[pos].value;
	}
	V *getptr(const T &p_key) {
		const int pos = _find_live(p_key);
		if (pos < 0) {
			return nullptr;
		}
		Pair *a = _cowdata.ptrw();
		return a ? &a[pos].value : nullptr;
	}

	// Live pairs.
	_FORCE_INLINE_ int size() const { return _cowdata.size() - _gone; }
	_FORCE_INLINE_ bool empty() const { return size() == 0; }

	// Every pair, live and gone, in key order.
	_FORCE_INLINE_ int array_size() const { return _cowdata.size(); }
	_FORCE_INLINE_ const Pair *get_array() const { return _cowdata.ptr(); }

	LazyVMap() {}
	LazyVMap(const LazyVMap &p_from) :
			_cowdata(p_from._cowdata), _gone(p_from._gone) {}
	void operator=(const LazyVMap &p_from) {
		_cowdata = p_from._cowdata;
		_gone = p_from._gone;
	}
};
