/*
 * Drives loops over a variant: iter_init places the iterator on the first element, iter_get turns
 * the iterator into the element, and iter_next moves it on. Both moving calls return false when
 * there is nothing to visit, and clear the validity flag when the value cannot be iterated. The
 * iterator is the number itself for ranges, a position for strings and arrays, a key for
 * dictionaries, and whatever an object's own methods choose to store. iter_init must come first
 * and return true, since iter_next and iter_get rely on the iterator it left.
 */
#include "core/variant.h"

#include "core/core_string_names.h"
#include "core/error_macros.h"
#include "core/object.h"
#include "core/variant_internal.h"

// The iteration protocol: the loop's whole state is the caller's iterator value.

typedef VariantInternal VI;

// A range end: a 32-bit component truncated toward zero (saturating) to 64 bits.
static _FORCE_INLINE_ int64_t _range_end(real_t p_value) {
	// 3.9 gives 3 and -2.5 gives -2, so both ends of a range drop their fraction toward zero.
	return Variant((double)p_value).operator long long();
}

// Calls one of an iterable object's protocol methods with the iterator wrapped in a
// one-element array that the method may change.
static bool _object_iter_step(Object *p_obj, const StringName &p_method, Variant &r_iter, bool &r_valid) {
	Array ref;
	ref.push_back(r_iter);
	// The variant shares ref's contents, as arrays are held by reference, so what the method
	// writes into its argument can be read back from ref.
	Variant vref = ref;
	const Variant *refp[] = { &vref };
	Variant::CallError ce;
	Variant ret = VariantObjectAccess::call(p_obj, p_method, refp, 1, ce);

	// The method may have resized the array, so its size is checked before element 0 is read. On
	// failure r_iter keeps its old value.
	if (ref.size() != 1 || ce.error != Variant::CallError::CALL_OK) {
		r_valid = false;
		return false;
	}
	r_iter = ref[0];
	// The method's return value answers whether there is an element to visit, whatever its type.
	return ret.booleanize();
}

template <class T>
static int _pool_size(const Variant &p_self) {
	return VI::get<PoolVector<T>>(p_self).size();
}

// Gives -1 for a type that is not an indexed sequence, which tells it apart from an empty one at
// 0. Strings, dictionaries and ranges have cases of their own in the callers.
static int _sequence_size(const Variant &p_self) {
	switch (p_self.get_type()) {
		case Variant::ARRAY:
			return VI::get<Array>(p_self).size();
		case Variant::POOL_BYTE_ARRAY:
			return _pool_size<uint8_t>(p_self);
		case Variant::POOL_INT_ARRAY:
			return _pool_size<int>(p_self);
		case Variant::POOL_REAL_ARRAY:
			return _pool_size<real_t>(p_self);
		case Variant::POOL_STRING_ARRAY:
			return _pool_size<String>(p_self);
		case Variant::POOL_VECTOR2_ARRAY:
			return _pool_size<Vector2>(p_self);
		case Variant::POOL_VECTOR3_ARRAY:
			return _pool_size<Vector3>(p_self);
		case Variant::POOL_COLOR_ARRAY:
			return _pool_size<Color>(p_self);
		default:
			return -1;
	}
}

bool Variant::iter_init(Variant &r_iter, bool &valid) const {
	valid = true;
	switch (type) {
		case INT:
			// An int n counts from 0 to n - 1, so zero or a negative number gives no pass at all.
			r_iter = (int64_t)0;
			return _data._int > 0;
		case REAL:
			r_iter = (int64_t)0;
			// A float limit is not truncated: 2.5 gives 0, 1 and 2. NaN fails the comparison and
			// gives an empty loop.
			return _data._real > 0.0;
		case VECTOR2: {
			const Vector2 &v = *_ptr_mem<Vector2>();
			// The range runs from x up to but not including y: (2, 5) gives 2, 3 and 4.
			int64_t from = _range_end(v.x);
			int64_t to = _range_end(v.y);
			r_iter = from;
			return from < to;
		}
		case VECTOR3: {
			const Vector3 &v = *_ptr_mem<Vector3>();
			int64_t from = _range_end(v.x);
			int64_t to = _range_end(v.y);
			int64_t step = _range_end(v.z);
			r_iter = from;
			if (from == to) {
				return false;
			}
			// The step must point from start to end. A zero step is turned away here, and
			// iter_next depends on that, because with a step of 0 it would return the same value
			// forever.
			return from < to ? step > 0 : step < 0;
		}
		case STRING: {
			if (_ptr_mem<String>()->length() == 0) {
				return false;
			}
			r_iter = (int64_t)0;
			return true;
		}
		case DICTIONARY: {
			const Dictionary &dic = *_ptr_mem<Dictionary>();
			if (dic.empty()) {
				return false;
			}
			// next(nullptr) gives the first key; the empty case has left already, so the pointer
			// can be followed.
			r_iter = *dic.next(nullptr);
			return true;
		}
		case OBJECT: {
			Object *obj = _get_obj_checked();
			if (!obj) {
				// Never call into a missing or freed object.
				valid = false;
				return false;
			}
			return _object_iter_step(obj, CoreStringNames::get_singleton()->_iter_init, r_iter, valid);
		}
		default: {
			int size = _sequence_size(*this);
			if (size < 0) {
				valid = false;
				return false;
			}
			if (size == 0) {
				return false;
			}
			r_iter = (int64_t)0;
			return true;
		}
	}
}

bool Variant::iter_next(Variant &r_iter, bool &valid) const {
	valid = true;
	switch (type) {
		case INT: {
			int64_t i = r_iter.operator long long();
			// The test for the largest int stands first so that i + 1 is never computed when it
			// would overflow.
			if (i == INT64_MAX || i + 1 >= _data._int) {
				return false;
			}
			r_iter = i + 1;
			return true;
		}
		case REAL: {
			int64_t i = r_iter.operator long long();
			// Written as a negated "less than" so that a NaN limit ends the loop.
			if (!((double)i + 1.0 < _data._real) || i == INT64_MAX) {
				return false;
			}
			r_iter = i + 1;
			return true;
		}
		case VECTOR2: {
			int64_t to = _range_end(_ptr_mem<Vector2>()->y);
			int64_t i = r_iter.operator long long();
			if (i == INT64_MAX || i + 1 >= to) {
				return false;
			}
			r_iter = i + 1;
			return true;
		}
		case VECTOR3: {
			const Vector3 &v = *_ptr_mem<Vector3>();
			int64_t to = _range_end(v.y);
			int64_t step = _range_end(v.z);
			int64_t i = r_iter.operator long long();
			// Wrapping sum: a range near the 64-bit limits must end, not overflow.
			int64_t j = (int64_t)((uint64_t)i + (uint64_t)step);
			// The end is excluded, and j < i shows that the sum wrapped round. For (5, 0, -2) the
			// mirrored test below lets 3 and 1 through and stops at -1.
			if (step > 0 && (j >= to || j < i)) {
				return false;
			}
			if (step < 0 && (j <= to || j > i)) {
				return false;
			}
			r_iter = j;
			return true;
		}
		case STRING: {
			int64_t i = r_iter.operator int();
			// The length is read anew at each step, so the end follows the string as it is now.
			if (i + 1 >= _ptr_mem<String>()->length()) {
				return false;
			}
			r_iter = i + 1;
			return true;
		}
		case DICTIONARY: {
			// The current key is the whole position: the dictionary finds the key that follows it,
			// or null after the last.
			const Variant *next = _ptr_mem<Dictionary>()->next(&r_iter);
			if (!next) {
				return false;
			}
			r_iter = *next;
			return true;
		}
		case OBJECT: {
			Object *obj = _get_obj_checked();
			if (!obj) {
				valid = false;
				return false;
			}
			return _object_iter_step(obj, CoreStringNames::get_singleton()->_iter_next, r_iter, valid);
		}
		default: {
			int size = _sequence_size(*this);
			if (size < 0) {
				valid = false;
				return false;
			}
			int64_t i = r_iter.operator int();
			if (i + 1 >= size) {
				return false;
			}
			r_iter = i + 1;
			return true;
		}
	}
}

// The index comes from the caller's iterator and is checked against the present size; one out of
// range gives nil.
template <class T>
static Variant _pool_element(const Variant &p_self, int p_index) {
	const PoolVector<T> &arr = VI::get<PoolVector<T>>(p_self);
	FAIL_INDEX_V(p_index, arr.size(), Variant());
	return Variant(arr[p_index]);
}

Variant Variant::iter_get(const Variant &r_iter, bool &r_valid) const {
	r_valid = true;
	switch (type) {
		case INT:
		case REAL:
		case VECTOR2:
		case VECTOR3:
		case DICTIONARY:
			// For ranges and dictionaries the iterator already is the element: the number or the
			// key, not the key's value.
			return r_iter;
		case STRING:
			return _ptr_mem<String>()->substr(r_iter.operator int(), 1);
		case OBJECT: {
			Object *obj = _get_obj_checked();
			if (!obj) {
				r_valid = false;
				return Variant();
			}
			// Here the iterator is passed as it is, without the one-element array that the init
			// and next methods get, since this call has no new state to bring back.
			const Variant *refp[] = { &r_iter };
			Variant::CallError ce;
			Variant ret = VariantObjectAccess::call(obj, CoreStringNames::get_singleton()->_iter_get, refp, 1, ce);
			if (ce.error != Variant::CallError::CALL_OK) {
				r_valid = false;
				return Variant();
			}
			return ret;
		}
		case ARRAY: {
			const Array &arr = *_ptr_mem<Array>();
			int index = r_iter.operator int();
			// An iterator that does not index the array is reported, never followed.
			FAIL_INDEX_V(index, arr.size(), Variant());
			return arr.get(index);
		}
		case POOL_BYTE_ARRAY:
			return _pool_element<uint8_t>(*this, r_iter.operator int());
		case POOL_INT_ARRAY:
			return _pool_element<int>(*this, r_iter.operator int());
		case POOL_REAL_ARRAY:
			return _pool_element<real_t>(*this, r_iter.operator int());
		case POOL_STRING_ARRAY:
			return _pool_element<String>(*this, r_iter.operator int());
		case POOL_VECTOR2_ARRAY:
			return _pool_element<Vector2>(*this, r_iter.operator int());
		case POOL_VECTOR3_ARRAY:
			return _pool_element<Vector3>(*this, r_iter.operator int());
		case POOL_COLOR_ARRAY:
			return _pool_element<Color>(*this, r_iter.operator int());
		default:
			r_valid = false;
			return Variant();
	}
}
