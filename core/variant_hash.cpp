/*
 * Computes a 32-bit hash of a Variant and decides whether two Variants count as the same key. The
 * two root functions each start a fresh VariantRecursion and hand it to _hash or _hash_compare,
 * which switch on the type; the array and dictionary cases pass that same record on, so one record
 * follows the whole nested walk. Vectors, colours and the other maths types are hashed one
 * component at a time, each step seeded with the result of the last, so the order of components is
 * part of the hash. The comparing side builds its float rules from _real_match and leaves types
 * without a case to _equal.
 */
#include "core/variant.h"

#include "core/hashfuncs.h"

#include <math.h>

// Hash values are stored by the packed data container and must be reproduced bit for bit:
// the seeds (5381, and 5831 for the boxed transforms and some pool arrays) are part of that.

// One djb2 step over a double: both zeros hash alike and every NaN hashes as the one quiet
// NaN, so that the hash agrees with hash_compare.
static _FORCE_INLINE_ uint32_t hash_djb2_one_float(double p_in, uint32_t p_prev = 5381) {
	union {
		double d;
		uint64_t i;
	} u;
	// Negative zero also passes this test, so its sign bit never reaches the hash.
	if (p_in == 0.0) {
		// Writing the integer member sets the bit pattern directly; the return line reads that
		// member whichever branch ran.
		u.i = 0;
	} else if (p_in != p_in) {
		u.i = 0x7FF8000000000000ULL;
	} else {
		u.d = p_in;
	}
	// This is p_prev * 33 plus the hashed bits, wrapping at 32 bits. With the default seed, 0.0
	// gives 5381 * 33 = 177573 plus hash_one_uint64(0).
	return ((p_prev << 5) + p_prev) + hash_one_uint64(u.i);
}

static _FORCE_INLINE_ uint32_t _hash_vector2(const Vector2 &p_v, uint32_t p_prev) {
	// The inner call runs first, so x is folded in before y. Swapping them would change the stored
	// hashes.
	return hash_djb2_one_float(p_v.y, hash_djb2_one_float(p_v.x, p_prev));
}

static _FORCE_INLINE_ uint32_t _hash_vector3(const Vector3 &p_v, uint32_t p_prev) {
	return hash_djb2_one_float(p_v.z, hash_djb2_one_float(p_v.y, hash_djb2_one_float(p_v.x, p_prev)));
}

static _FORCE_INLINE_ uint32_t _hash_color(const Color &p_c, uint32_t p_prev) {
	return hash_djb2_one_float(p_c.a, hash_djb2_one_float(p_c.b, hash_djb2_one_float(p_c.g, hash_djb2_one_float(p_c.r, p_prev))));
}

uint32_t Variant::_hash_root() const {
	VariantRecursion rec;
	return _hash(rec);
}

uint32_t Variant::_hash(VariantRecursion &p_rec) const {
	switch (type) {
		case NIL:
			// Nil, false and integer 0 all hash to 0; the type check in _hash_compare keeps them
			// apart as keys.
			return 0;
		case BOOL:
			return _data._bool ? 1 : 0;
		case INT:
			// Keeps the low 32 bits: -1 becomes 0xFFFFFFFF, and integers that differ by a multiple
			// of 2^32 collide.
			return (uint32_t)_data._int;
		case REAL:
			return hash_djb2_one_float(_data._real);
		case STRING:
			return _ptr_mem<String>()->hash();
		case VECTOR2:
			return _hash_vector2(*_ptr_mem<Vector2>(), 5381);
		case RECT2: {
			const Rect2 &r = *_ptr_mem<Rect2>();
			// Position is hashed with the seed, then size continues from that result. The box case
			// below interleaves the two instead, so the two layouts can't share a helper without
			// changing hashes.
			return _hash_vector2(r.size, _hash_vector2(r.position, 5381));
		}
		case VECTOR3:
			return _hash_vector3(*_ptr_mem<Vector3>(), 5381);
		case TRANSFORM2D: {
			uint32_t h = 5831;
			for (int i = 0; i < 3; i++) {
				h = _hash_vector2(_data._transform2d->columns[i], h);
			}
			return h;
		}
		case PLANE: {
			const Plane &p = *_ptr_mem<Plane>();
			return hash_djb2_one_float(p.d, _hash_vector3(p.normal, 5381));
		}
		case QUAT: {
			const Quat &q = *_ptr_mem<Quat>();
			uint32_t h = hash_djb2_one_float(q.x);
			h = hash_djb2_one_float(q.y, h);
			h = hash_djb2_one_float(q.z, h);
			return hash_djb2_one_float(q.w, h);
		}
		case AABB: {
			// Position and size interleaved axis by axis.
			const ::AABB &b = *_data._aabb;
			uint32_t h = 5831;
			for (int i = 0; i < 3; i++) {
				h = hash_djb2_one_float(b.position[i], h);
				h = hash_djb2_one_float(b.size[i], h);
			}
			return h;
		}
		case BASIS: {
			uint32_t h = 5831;
			for (int i = 0; i < 3; i++) {
				h = _hash_vector3(_data._basis->rows[i], h);
			}
			return h;
		}
		case TRANSFORM: {
			// Each basis row is followed by the matching origin component.
			const Transform &t = *_data._transform;
			uint32_t h = 5831;
			for (int i = 0; i < 3; i++) {
				h = _hash_vector3(t.basis.rows[i], h);
				h = hash_djb2_one_float(t.origin[i], h);
			}
			return h;
		}
		case COLOR:
			return _hash_color(*_ptr_mem<Color>(), 5381);
		case NODE_PATH:
			return _ptr_mem<NodePath>()->hash();
		case _RID:
			return hash_djb2_one_32(_ptr_mem<RID>()->get_id());
		case OBJECT:
			// The stored address: hashing never touches the object.
			return hash_djb2_one_32((uint32_t)(uintptr_t)_get_obj().obj);
		case DICTIONARY:
			// Passes the caller's record, not a new one, so nesting already entered still counts.
			return _ptr_mem<Dictionary>()->_hash(p_rec);
		case ARRAY:
			return _ptr_mem<Array>()->_hash(p_rec);
		case POOL_BYTE_ARRAY: {
			const PoolVector<uint8_t> &arr = *_ptr_mem<PoolVector<uint8_t>>();
			int len = arr.size();
			// An empty array has no first element to take the address of, so it gets a fixed hash
			// before any read.
			if (len == 0) {
				return hash_djb2_one_32(0);
			}
			PoolVector<uint8_t>::Read r = arr.read();
			return hash_djb2_buffer((const uint8_t *)&r[0], len);
		}
		case POOL_INT_ARRAY: {
			const PoolVector<int> &arr = *_ptr_mem<PoolVector<int>>();
			int len = arr.size();
			if (len == 0) {
				return hash_djb2_one_32(0);
			}
			PoolVector<int>::Read r = arr.read();
			// Hashes the elements as raw memory, so the length is in bytes: three elements of a
			// 4-byte int make 12. The result depends on the platform's byte order.
			return hash_djb2_buffer((const uint8_t *)&r[0], len * sizeof(int));
		}
		case POOL_REAL_ARRAY: {
			const PoolVector<real_t> &arr = *_ptr_mem<PoolVector<real_t>>();
			int len = arr.size();
			if (len == 0) {
				// The empty result comes from the float step here, unlike the byte and int arrays,
				// which use hash_djb2_one_32.
				return hash_djb2_one_float(0.0);
			}
			PoolVector<real_t>::Read r = arr.read();
			return hash_djb2_buffer((const uint8_t *)&r[0], len * sizeof(real_t));
		}
		case POOL_STRING_ARRAY: {
			const PoolVector<String> &arr = *_ptr_mem<PoolVector<String>>();
			uint32_t h = 5831;
			int len = arr.size();
			// An empty array skips the read and returns the bare seed, 5831. The vector and colour
			// arrays below do the same.
			if (len > 0) {
				PoolVector<String>::Read r = arr.read();
				for (int i = 0; i < len; i++) {
					// Folds in each string's own hash in order, so the same strings in another
					// order normally hash differently.
					h = hash_djb2_one_32(r[i].hash(), h);
				}
			}
			return h;
		}
		case POOL_VECTOR2_ARRAY: {
			const PoolVector<Vector2> &arr = *_ptr_mem<PoolVector<Vector2>>();
			uint32_t h = 5831;
			int len = arr.size();
			if (len > 0) {
				PoolVector<Vector2>::Read r = arr.read();
				for (int i = 0; i < len; i++) {
					h = _hash_vector2(r[i], h);
				}
			}
			return h;
		}
		case POOL_VECTOR3_ARRAY: {
			const PoolVector<Vector3> &arr = *_ptr_mem<PoolVector<Vector3>>();
			uint32_t h = 5831;
			int len = arr.size();
			if (len > 0) {
				PoolVector<Vector3>::Read r = arr.read();
				for (int i = 0; i < len; i++) {
					h = _hash_vector3(r[i], h);
				}
			}
			return h;
		}
		case POOL_COLOR_ARRAY: {
			const PoolVector<Color> &arr = *_ptr_mem<PoolVector<Color>>();
			uint32_t h = 5831;
			int len = arr.size();
			if (len > 0) {
				PoolVector<Color>::Read r = arr.read();
				for (int i = 0; i < len; i++) {
					h = _hash_color(r[i], h);
				}
			}
			return h;
		}
		default:
			// A type with no case above shares the hash 0, and telling its values apart is left to
			// the comparison.
			return 0;
	}
}

// Key equality: numbers equal as numbers, and any NaN matches any NaN.
static _FORCE_INLINE_ bool _real_match(double p_a, double p_b) {
	// The first test accepts 0.0 against -0.0; the second needs both sides to be NaN, so NaN
	// against 1.0 fails.
	return p_a == p_b || (p_a != p_a && p_b != p_b);
}

static _FORCE_INLINE_ bool _vector2_match(const Vector2 &p_a, const Vector2 &p_b) {
	return _real_match(p_a.x, p_b.x) && _real_match(p_a.y, p_b.y);
}

static _FORCE_INLINE_ bool _vector3_match(const Vector3 &p_a, const Vector3 &p_b) {
	return _real_match(p_a.x, p_b.x) && _real_match(p_a.y, p_b.y) && _real_match(p_a.z, p_b.z);
}

static _FORCE_INLINE_ bool _color_match(const Color &p_a, const Color &p_b) {
	return _real_match(p_a.r, p_b.r) && _real_match(p_a.g, p_b.g) && _real_match(p_a.b, p_b.b) && _real_match(p_a.a, p_b.a);
}

static _FORCE_INLINE_ bool _basis_match(const Basis &p_a, const Basis &p_b) {
	return _vector3_match(p_a.rows[0], p_b.rows[0]) && _vector3_match(p_a.rows[1], p_b.rows[1]) && _vector3_match(p_a.rows[2], p_b.rows[2]);
}

// Compares two pool arrays element by element with MATCH, fixed at compile time. Sizes are
// compared first, which keeps rb[i] in range, and two empty arrays match without a read.
template <class T, bool (*MATCH)(const T &, const T &)>
static bool _pool_match(const PoolVector<T> &p_a, const PoolVector<T> &p_b) {
	int len = p_a.size();
	if (len != p_b.size()) {
		return false;
	}
	if (len == 0) {
		return true;
	}
	typename PoolVector<T>::Read ra = p_a.read();
	typename PoolVector<T>::Read rb = p_b.read();
	for (int i = 0; i < len; i++) {
		if (!MATCH(ra[i], rb[i])) {
			return false;
		}
	}
	return true;
}

// MATCH takes its arguments by reference, while _real_match takes doubles by value, so this
// adapter is needed. Widening real_t to double is exact and doesn't alter the outcome.
static bool _real_t_match(const real_t &p_a, const real_t &p_b) {
	return _real_match(p_a, p_b);
}
static bool _vector2_match_ref(const Vector2 &p_a, const Vector2 &p_b) {
	return _vector2_match(p_a, p_b);
}
static bool _vector3_match_ref(const Vector3 &p_a, const Vector3 &p_b) {
	return _vector3_match(p_a, p_b);
}
static bool _color_match_ref(const Color &p_a, const Color &p_b) {
	return _color_match(p_a, p_b);
}

bool Variant::_hash_compare_root(const Variant &p_variant) const {
	VariantRecursion rec;
	return _hash_compare(p_variant, rec);
}

bool Variant::_hash_compare(const Variant &p_variant, VariantRecursion &p_rec) const {
	// Types must be identical, so integer 1 and real 1.0 are different keys. The cases below rely
	// on this when they read p_variant's data as the same type.
	if (type != p_variant.type) {
		return false;
	}

	switch (type) {
		case REAL:
			return _real_match(_data._real, p_variant._data._real);
		case VECTOR2:
			return _vector2_match(*_ptr_mem<Vector2>(), *p_variant._ptr_mem<Vector2>());
		case RECT2: {
			const Rect2 &l = *_ptr_mem<Rect2>();
			const Rect2 &r = *p_variant._ptr_mem<Rect2>();
			return _vector2_match(l.position, r.position) && _vector2_match(l.size, r.size);
		}
		case VECTOR3:
			return _vector3_match(*_ptr_mem<Vector3>(), *p_variant._ptr_mem<Vector3>());
		case TRANSFORM2D: {
			const Transform2D &l = *_data._transform2d;
			const Transform2D &r = *p_variant._data._transform2d;
			for (int i = 0; i < 3; i++) {
				if (!_vector2_match(l.columns[i], r.columns[i])) {
					return false;
				}
			}
			return true;
		}
		case PLANE: {
			const Plane &l = *_ptr_mem<Plane>();
			const Plane &r = *p_variant._ptr_mem<Plane>();
			return _vector3_match(l.normal, r.normal) && _real_match(l.d, r.d);
		}
		case QUAT: {
			const Quat &l = *_ptr_mem<Quat>();
			const Quat &r = *p_variant._ptr_mem<Quat>();
			return _real_match(l.x, r.x) && _real_match(l.y, r.y) && _real_match(l.z, r.z) && _real_match(l.w, r.w);
		}
		case AABB: {
			const ::AABB &l = *_data._aabb;
			const ::AABB &r = *p_variant._data._aabb;
			return _vector3_match(l.position, r.position) && _vector3_match(l.size, r.size);
		}
		case BASIS:
			return _basis_match(*_data._basis, *p_variant._data._basis);
		case TRANSFORM: {
			const Transform &l = *_data._transform;
			const Transform &r = *p_variant._data._transform;
			return _basis_match(l.basis, r.basis) && _vector3_match(l.origin, r.origin);
		}
		case COLOR:
			return _color_match(*_ptr_mem<Color>(), *p_variant._ptr_mem<Color>());
		case ARRAY: {
			const Array &l = *_ptr_mem<Array>();
			const Array &r = *p_variant._ptr_mem<Array>();
			if (l.size() != r.size()) {
				return false;
			}
			// Arrays with the same id match without visiting elements. This also lets an array
			// that contains itself match itself without recursing.
			if (l.id() == r.id()) {
				return true;
			}
			// Two distinct arrays that each contain themselves would descend again and again, and
			// enter() is what can stop that. A refusal counts as no match, and returns without
			// leave() because nothing was entered.
			if (!p_rec.enter()) {
				return false;
			}
			bool match = true;
			for (int i = 0; i < l.size(); i++) {
				if (!l[i]._hash_compare(r[i], p_rec)) {
					// Leaves the loop rather than the function, so that leave() below still
					// balances enter().
					match = false;
					break;
				}
			}
			p_rec.leave();
			return match;
		}
		case POOL_REAL_ARRAY:
			// Goes through _real_match per element, so arrays holding NaN at the same index can
			// match.
			return _pool_match<real_t, _real_t_match>(*_ptr_mem<PoolVector<real_t>>(), *p_variant._ptr_mem<PoolVector<real_t>>());
		case POOL_VECTOR2_ARRAY:
			return _pool_match<Vector2, _vector2_match_ref>(*_ptr_mem<PoolVector<Vector2>>(), *p_variant._ptr_mem<PoolVector<Vector2>>());
		case POOL_VECTOR3_ARRAY:
			return _pool_match<Vector3, _vector3_match_ref>(*_ptr_mem<PoolVector<Vector3>>(), *p_variant._ptr_mem<PoolVector<Vector3>>());
		case POOL_COLOR_ARRAY:
			return _pool_match<Color, _color_match_ref>(*_ptr_mem<PoolVector<Color>>(), *p_variant._ptr_mem<PoolVector<Color>>());
		default:
			// Integers, strings, dictionaries and the remaining types use ordinary equality.
			// Passing p_rec keeps containers nested inside them on the same recursion record.
			return _equal(*this, p_variant, p_rec);
	}
}
