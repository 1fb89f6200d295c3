/*
 * Carries out every array operation through _p, which leads to one ArrayPrivate holding the
 * elements and the count of handles on it. _ref and _unref move a handle between bodies, and the
 * last handle to leave releases the body. Hashing and deep copying go down into nested values and
 * pass one VariantRecursion along, which bounds the depth even for an array that contains itself.
 * Sorting and bisecting share two comparators, one built on the less operator and one calling a
 * script method, and an array must be bisected with the order it was sorted by.
 */
#include "core/array.h"

#include "core/error_macros.h"
#include "core/hashfuncs.h"
#include "core/math/math_funcs.h"
#include "core/nested_release.h"
#include "core/object.h"
#include "core/safe_refcount.h"
#include "core/sort_array.h"
#include "core/variant.h"
#include "core/variant_internal.h"
#include "core/vector.h"

class ArrayPrivate {
public:
	SafeRefCount refcount;
	Vector<Variant> array;
	ArrayPrivate *next_release = nullptr; // See NestedRelease.
};

// Const, and able to change _p only because that field is mutable.
void Array::_ref(const Array &p_from) const {
	ArrayPrivate *_fp = p_from._p;

	FAIL_IF(!_fp);

	if (_fp == _p) {
		return;
	}

	// Fails when the body's count has already reached zero. The handle then keeps the body it had,
	// since that one is let go only after the new one is counted.
	bool success = _fp->refcount.ref();

	FAIL_IF(!success);

	_unref();

	_p = p_from._p;
}

void Array::_unref() const {
	if (!_p) {
		return;
	}

	if (_p->refcount.unref()) {
		// The elements may hold the last handles on further arrays, so the body goes to
		// NestedRelease instead of being deleted directly.
		NestedRelease<ArrayPrivate>::release(_p);
	}
	// A second call then finds nothing to release.
	_p = nullptr;
}

Variant &Array::operator[](int p_idx) {
	// Writing goes through the vector's proxy, which first separates a block shared with another
	// Vector, such as the copy bsearch() holds.
	return _p->array.write_proxy[p_idx];
}

const Variant &Array::operator[](int p_idx) const {
	return _p->array[p_idx];
}

Variant *Array::ptrw() {
	return _p->array.ptrw();
}

bool Array::has_one_handle() const {
	return _p->refcount.get() == 1;
}

int Array::size() const {
	return _p->array.size();
}

bool Array::empty() const {
	return _p->array.empty();
}

void Array::clear() {
	_p->array.clear();
}

// Compares identity, not contents: an array and its duplicate() are unequal even when their
// elements match.
bool Array::operator==(const Array &p_array) const {
	return _p == p_array._p;
}

uint32_t Array::hash() const {
	VariantRecursion rec;
	return _hash(rec);
}

uint32_t Array::_hash(VariantRecursion &p_rec) const {
	uint32_t h = hash_djb2_one_32(0);
	// Past the depth limit the value is the bare seed, the same as for an empty array. leave() is
	// owed only after an enter() that succeeded.
	if (!p_rec.enter()) {
		return h;
	}
	for (int i = 0; i < _p->array.size(); i++) {
		// Each hash is folded into the one before it, so the order of the elements matters.
		h = hash_djb2_one_32(_p->array[i]._hash(p_rec), h);
	}
	p_rec.leave();
	return h;
}

void Array::operator=(const Array &p_array) {
	_ref(p_array);
}

void Array::push_back(const Variant &p_value) {
	_p->array.push_back(p_value);
}

Error Array::resize(int p_new_size) {
	return _p->array.resize(p_new_size);
}

void Array::resize_shrink(int p_new_size) {
	_p->array.resize_shrink(p_new_size);
}

void Array::insert(int p_pos, const Variant &p_value) {
	_p->array.insert(p_pos, p_value);
}

// Removes the first match only, and does nothing when there is none.
void Array::erase(const Variant &p_value) {
	int idx = find(p_value, 0);
	if (idx >= 0) {
		remove(idx);
	}
}

Variant Array::front() const {
	FAIL_IF_V(_p->array.size() == 0, Variant());
	return operator[](0);
}

Variant Array::back() const {
	FAIL_IF_V(_p->array.size() == 0, Variant());
	return operator[](_p->array.size() - 1);
}

int Array::find(const Variant &p_value, int p_from) const {
	// A negative start finds nothing here, unlike in rfind(), where it counts from the end.
	if (p_from < 0) {
		return -1;
	}
	for (int i = p_from; i < _p->array.size(); i++) {
		if (_p->array[i] == p_value) {
			return i;
		}
	}
	return -1;
}

int Array::rfind(const Variant &p_value, int p_from) const {
	if (_p->array.size() == 0) {
		return -1;
	}

	if (p_from < 0) {
		// Counted from the end.
		p_from = _p->array.size() + p_from;
	}
	// Any start still out of range becomes the last element. With five elements, -2 gives 3, while
	// -7 gives -2 and so 4, and 9 also gives 4.
	if (p_from < 0 || p_from >= _p->array.size()) {
		p_from = _p->array.size() - 1;
	}

	for (int i = p_from; i >= 0; i--) {
		if (_p->array[i] == p_value) {
			return i;
		}
	}
	return -1;
}

int Array::find_last(const Variant &p_value) const {
	return rfind(p_value);
}

int Array::count(const Variant &p_value) const {
	int amount = 0;
	for (int i = 0; i < _p->array.size(); i++) {
		if (_p->array[i] == p_value) {
			amount++;
		}
	}
	return amount;
}

bool Array::has(const Variant &p_value) const {
	return find(p_value, 0) != -1;
}

void Array::remove(int p_pos) {
	_p->array.remove(p_pos);
}

void Array::set(int p_idx, const Variant &p_value) {
	operator[](p_idx) = p_value;
}

const Variant &Array::get(int p_idx) const {
	return operator[](p_idx);
}

Array Array::duplicate(bool p_deep) const {
	VariantRecursion rec;
	return _duplicate(p_deep, rec);
}

Array Array::_duplicate(bool p_deep, VariantRecursion &p_rec) const {
	Array new_arr;
	// A shallow copy never goes down a level, so it takes no part in the depth count.
	if (p_deep && !p_rec.enter()) {
		// Too deep to be real data: the copy stops here, empty.
		return new_arr;
	}
	int element_count = size();
	FAIL_IF_V(new_arr.resize(element_count) != OK, Array());
	if (new_arr.size() == element_count) {
		for (int i = 0; i < element_count; i++) {
			// A shallow copy takes each element as it is, so nested arrays keep sharing their
			// bodies. A deep one passes p_rec on, so the depth adds up across levels.
			new_arr[i] = p_deep ? get(i)._duplicate(true, p_rec) : get(i);
		}
	}
	if (p_deep) {
		p_rec.leave();
	}
	return new_arr;
}

// The order of sort(), bsearch() and min(): a pair the operator does not take is not less.
struct _ArrayVariantSort {
	_FORCE_INLINE_ bool operator()(const Variant &p_l, const Variant &p_r) const {
		// Two ints or two floats, what is most often sorted, compared as the
		// operator compares them but without its result value and truth test.
		const Variant::Type type = p_l.get_type();
		// Only equal types take the short way; an int against a float goes through evaluate below.
		if (type == p_r.get_type()) {
			if (type == Variant::INT) {
				return VariantInternal::get_int(p_l) < VariantInternal::get_int(p_r);
			}
			if (type == Variant::REAL) {
				return VariantInternal::get_real(p_l) < VariantInternal::get_real(p_r);
			}
		}
		bool valid = false;
		Variant res;
		Variant::evaluate(Variant::OP_LESS, p_l, p_r, res, valid);
		if (!valid) {
			res = false;
		}
		return res;
	}
};

Array &Array::sort() {
	if (_p->array.size() == 0) {
		return *this;
	}
	SortArray<Variant, _ArrayVariantSort, false> sorter;
	sorter.sort(_p->array.ptrw(), _p->array.size());
	return *this;
}

// The order of sort_custom() and bsearch_custom(): the object's method answers whether the
// first value belongs before the second; a failed call answers no.
struct _ArrayVariantSortCustom {
	Object *obj = nullptr;
	StringName func;

	_FORCE_INLINE_ bool operator()(const Variant &p_l, const Variant &p_r) const {
		const Variant *args[2] = { &p_l, &p_r };
		Variant::CallError err;
		bool res = VariantObjectAccess::call(obj, func, args, 2, err);
		if (err.error != Variant::CallError::CALL_OK) {
			res = false;
		}
		return res;
	}
};

Array &Array::sort_custom(Object *p_obj, const StringName &p_function) {
	// Without an object to ask, the array is returned unsorted.
	FAIL_NULL_V(p_obj, *this);

	// The method runs script code that may change this array: sort a private copy of the
	// elements and store it back, so no comparison ever reaches released storage.
	Vector<Variant> elements = _p->array;
	if (elements.size() == 0) {
		return *this;
	}
	SortArray<Variant, _ArrayVariantSortCustom, true> avs;
	avs.compare.obj = p_obj;
	avs.compare.func = p_function;
	// ptrw() gives the copy a block of its own, since until here it shares the array's.
	avs.sort(elements.ptrw(), elements.size());
	// Replaces the whole contents, so whatever the method did to this array's elements during the
	// sort is overwritten.
	_p->array = elements;
	return *this;
}

void Array::shuffle() {
	const int n = _p->array.size();
	if (n < 2) {
		return;
	}
	Variant *data = _p->array.ptrw();
	// Fisher-Yates from the end: each place i swaps with a random j in 0..i, itself included. With
	// four elements j is drawn from 0..3, then 0..2, then 0..1.
	for (int i = n - 1; i >= 1; i--) {
		const int j = Math::rand() % (uint32_t)(i + 1);
		const Variant tmp = data[j];
		data[j] = data[i];
		data[i] = tmp;
	}
}

// Binary search for an insertion position from 0 to size(), which does not tell whether the value
// is present. With p_before it is the first element not less than the value, otherwise the place
// after the last one not greater. In [1, 3, 3, 5], 3 gives 1 with p_before (hi goes 4, 2, 1, then
// lo becomes 1) and 3 without. An empty array gives 0.
template <class Less>
static int _bisect(const Vector<Variant> &p_array, const Variant &p_value, bool p_before, Less &p_less) {
	int lo = 0;
	int hi = p_array.size();
	if (p_before) {
		while (lo < hi) {
			const int mid = (lo + hi) / 2;
			if (p_less(p_array.get(mid), p_value)) {
				lo = mid + 1;
			} else {
				hi = mid;
			}
		}
	} else {
		while (lo < hi) {
			const int mid = (lo + hi) / 2;
			if (p_less(p_value, p_array.get(mid))) {
				hi = mid;
			} else {
				lo = mid + 1;
			}
		}
	}
	return lo;
}

int Array::bsearch(const Variant &p_value, bool p_before) {
	// A copy of the handle on the elements: the search reads a block no one can change.
	Vector<Variant> elements = _p->array;
	_ArrayVariantSort less;
	return _bisect(elements, p_value, p_before, less);
}

int Array::bsearch_custom(const Variant &p_value, Object *p_obj, const StringName &p_function, bool p_before) {
	// A null object gives 0, which is also a valid position.
	FAIL_NULL_V(p_obj, 0);

	Vector<Variant> elements = _p->array;
	_ArrayVariantSortCustom less;
	less.obj = p_obj;
	less.func = p_function;
	return _bisect(elements, p_value, p_before, less);
}

Array &Array::invert() {
	_p->array.invert();
	return *this;
}

void Array::push_front(const Variant &p_value) {
	_p->array.insert(0, p_value);
}

Variant Array::pop_back() {
	if (!_p->array.empty()) {
		int n = _p->array.size() - 1;
		// Copied before the resize, which destroys the element. An empty array gives Nil, just as
		// a stored Nil does.
		Variant ret = _p->array.get(n);
		FAIL_IF_V(_p->array.resize(n) != OK, Variant());
		return ret;
	}
	return Variant();
}

Variant Array::pop_front() {
	if (!_p->array.empty()) {
		Variant ret = _p->array.get(0);
		_p->array.remove(0);
		return ret;
	}
	return Variant();
}

// min() and max(): a pair the operator does not take makes the whole answer Nil.
static Variant _extreme(const Vector<Variant> &p_array, Variant::Operator p_op) {
	Variant current;
	for (int i = 0; i < p_array.size(); i++) {
		// Taken without a comparison, so a single element is the answer whatever its type; an
		// empty array leaves current Nil.
		if (i == 0) {
			current = p_array[0];
			continue;
		}
		bool valid;
		Variant ret;
		Variant test = p_array[i];
		Variant::evaluate(p_op, test, current, ret, valid);
		if (!valid) {
			return Variant();
		}
		// The comparison is strict, so the first of several equal extremes is kept.
		if (ret.booleanize()) {
			current = test;
		}
	}
	return current;
}

Variant Array::min() const {
	return _extreme(_p->array, Variant::OP_LESS);
}

Variant Array::max() const {
	return _extreme(_p->array, Variant::OP_GREATER);
}

// The body's address: equal for handles that share it, and unaffected by changes to the elements.
const void *Array::id() const {
	return _p;
}

Array::Array(const Array &p_from) {
	// _ref reads _p to compare and release the old body, so it must be null first.
	_p = nullptr;
	_ref(p_from);
	if (!_p) {
		// The other body was being destroyed: this handle gets its own, empty one, so a
		// live handle always has a body.
		_p = memnew(ArrayPrivate);
		_p->refcount.init();
	}
}

Array::Array() {
	_p = memnew(ArrayPrivate);
	_p->refcount.init();
}

Array::~Array() {
	_unref();
}
