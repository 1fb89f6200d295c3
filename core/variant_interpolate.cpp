/*
 * Mixes two variants by a weight, adds a weighted variant onto another, and duplicates containers.
 * interpolate and blend both settle a pair of different types first, then switch on the shared
 * type and write r_dst; interpolate moves from a toward b, while blend adds c times b to a for the
 * types it can scale. Pool arrays go through _interpolate_pool with a per-element function, and
 * numbers inside them come back through interpolate itself. duplicate hands dictionaries and
 * arrays a shared recursion guard.
 */
#include "core/variant.h"

#include "core/variant_internal.h"

// Interpolation and blending for animation, and duplication.

typedef VariantInternal VI;

// The weight is not clamped: 0 gives p_from, 1 gives p_to, and 1.5 goes past the end, so from 10
// to 20 it gives 25.
static _FORCE_INLINE_ real_t _lerp(real_t p_from, real_t p_to, real_t p_weight) {
	return p_from + (p_to - p_from) * p_weight;
}

static Vector2 _lerp2(const Vector2 &p_from, const Vector2 &p_to, real_t p_weight) {
	return Vector2(_lerp(p_from.x, p_to.x, p_weight), _lerp(p_from.y, p_to.y, p_weight));
}

static Vector3 _lerp3(const Vector3 &p_from, const Vector3 &p_to, real_t p_weight) {
	return Vector3(_lerp(p_from.x, p_to.x, p_weight), _lerp(p_from.y, p_to.y, p_weight), _lerp(p_from.z, p_to.z, p_weight));
}

static Color _lerp_color(const Color &p_from, const Color &p_to, real_t p_weight) {
	return Color(_lerp(p_from.r, p_to.r, p_weight), _lerp(p_from.g, p_to.g, p_weight), _lerp(p_from.b, p_to.b, p_weight), _lerp(p_from.a, p_to.a, p_weight));
}

// A double truncated toward zero to a 32-bit int, saturating.
static _FORCE_INLINE_ int _to_int32(double p_value) {
	// Goes through Variant's own conversion because a plain cast of a double outside int's range
	// is undefined in C++.
	return Variant(p_value).operator int();
}

// The first half of the mixed string prefers the first string's characters, the second
// half the second's; positions neither has become spaces.
static String _mix_strings(const String &p_a, const String &p_b, float p_weight) {
	int la = p_a.length();
	int lb = p_b.length();
	// The weight sets only the length; which string a position prefers depends on the half it lies
	// in. With "ab", "wxyzuv" and 0.5, n is 2 + 4 * 0.5 = 4 and split is 2, so the result is
	// "abyz".
	int n = _to_int32(la + (double)(lb - la) * p_weight);
	if (n <= 0) {
		return String();
	}

	String dst;
	// One place more than the text, for the terminating zero that the next line writes at n.
	FAIL_IF_V(dst.resize(n + 1) != OK, String());
	dst.set(n, 0);
	int split = n / 2;
	for (int i = 0; i < n; i++) {
		// The space survives only where a weight outside 0 to 1 makes n longer than both strings:
		// lengths 2 and 4 at weight 2 give 6, and the last two positions stay blank.
		wchar_t chr = ' ';
		if (i < split) {
			if (i < la) {
				chr = p_a[i];
			} else if (i < lb) {
				chr = p_b[i];
			}
		} else {
			if (i < lb) {
				chr = p_b[i];
			} else if (i < la) {
				chr = p_a[i];
			}
		}
		dst.set(i, chr);
	}
	return dst;
}

// True when both arrays have the same nonzero size, so they can be walked with one index. The
// caller must have matched T to the type of both variants, as the storage is read without a check.
template <class T>
static bool _pool_pair(const Variant &a, const Variant &b) {
	const PoolVector<T> &arr_a = VI::get<PoolVector<T>>(a);
	const PoolVector<T> &arr_b = VI::get<PoolVector<T>>(b);
	return arr_a.size() != 0 && arr_a.size() == arr_b.size();
}

// Element by element through p_lerp. The first array stands where the two
// differ in size or are empty, and where the result cannot be made.
template <class T, class TLerp>
static void _interpolate_pool(const Variant &a, const Variant &b, float c, Variant &r_dst, const TLerp &p_lerp) {
	if (!_pool_pair<T>(a, b)) {
		r_dst = a;
		return;
	}
	const PoolVector<T> &arr_a = VI::get<PoolVector<T>>(a);
	const PoolVector<T> &arr_b = VI::get<PoolVector<T>>(b);
	int sz = arr_a.size();
	PoolVector<T> v;
	FAIL_IF(v.resize(sz) != OK);
	if (v.size() != sz) {
		r_dst = a;
		return;
	}
	{
		// The block ends the write and read access before v is handed over. Both sources have been
		// read by then, so r_dst is assigned last.
		typename PoolVector<T>::Write vw = v.write();
		typename PoolVector<T>::Read ar = arr_a.read();
		typename PoolVector<T>::Read br = arr_b.read();
		for (int i = 0; i < sz; i++) {
			vw[i] = p_lerp(ar[i], br[i], c);
		}
	}
	r_dst = v;
}

// The numbers go through the scalar rule, as single values would.
template <class T>
static T _interpolate_number(const T &p_a, const T &p_b, float p_weight) {
	// Wrapping the elements in variants gives ints the truncation of the INT case: 1 and 4 at 0.5
	// make 2.5, stored as 2.
	Variant va;
	Variant::interpolate(p_a, p_b, p_weight, va);
	return va;
}

void Variant::interpolate(const Variant &a, const Variant &b, float c, Variant &r_dst) {
	if (a.type != b.type) {
		// Two numbers of different types mix as floats and the result stays a float: int 1 and
		// float 2.0 at 0.5 give 1.5, where the ints 1 and 2 would give 1. Other mismatched pairs
		// keep the first value.
		if (a.is_num() && b.is_num()) {
			float va = a;
			float vb = b;
			r_dst = va + (vb - va) * c;
		} else {
			r_dst = a;
		}
		return;
	}

	switch (a.type) {
		case NIL:
			r_dst = Variant();
			return;
		case INT: {
			int64_t va = a._data._int;
			int64_t vb = b._data._int;
			// Subtracting as unsigned keeps the difference defined when it does not fit 64 bits.
			// The sum below is done in double and cut toward zero: from 10 to 0 at 0.25 gives 7.5,
			// stored as 7.
			int64_t diff = (int64_t)((uint64_t)vb - (uint64_t)va);
			r_dst = _to_int32(va + diff * (double)c);
			return;
		}
		case REAL: {
			real_t va = (real_t)a._data._real;
			real_t vb = (real_t)b._data._real;
			r_dst = va + (vb - va) * c;
			return;
		}
		case STRING:
			r_dst = _mix_strings(*a._ptr_mem<String>(), *b._ptr_mem<String>(), c);
			return;
		case VECTOR2:
			r_dst = _lerp2(*a._ptr_mem<Vector2>(), *b._ptr_mem<Vector2>(), c);
			return;
		case RECT2: {
			const Rect2 &ra = *a._ptr_mem<Rect2>();
			const Rect2 &rb = *b._ptr_mem<Rect2>();
			r_dst = Rect2(_lerp2(ra.position, rb.position, c), _lerp2(ra.size, rb.size, c));
			return;
		}
		case VECTOR3:
			r_dst = _lerp3(*a._ptr_mem<Vector3>(), *b._ptr_mem<Vector3>(), c);
			return;
		case TRANSFORM2D:
			r_dst = a._data._transform2d->interpolate_with(*b._data._transform2d, c);
			return;
		case QUAT:
			r_dst = a._ptr_mem<Quat>()->slerp(*b._ptr_mem<Quat>(), c);
			return;
		case AABB:
			r_dst = ::AABB(_lerp3(a._data._aabb->position, b._data._aabb->position, c), _lerp3(a._data._aabb->size, b._data._aabb->size, c));
			return;
		case BASIS:
			// The basis borrows Transform's interpolation, with both origins at zero so that only
			// the basis part matters.
			r_dst = Transform(*a._data._basis, Vector3()).interpolate_with(Transform(*b._data._basis, Vector3()), c).basis;
			return;
		case TRANSFORM:
			r_dst = a._data._transform->interpolate_with(*b._data._transform, c);
			return;
		case COLOR:
			r_dst = _lerp_color(*a._ptr_mem<Color>(), *b._ptr_mem<Color>(), c);
			return;
		case POOL_INT_ARRAY:
			_interpolate_pool<int>(a, b, c, r_dst, _interpolate_number<int>);
			return;
		case POOL_REAL_ARRAY:
			_interpolate_pool<real_t>(a, b, c, r_dst, _interpolate_number<real_t>);
			return;
		case POOL_VECTOR2_ARRAY:
			_interpolate_pool<Vector2>(a, b, c, r_dst, _lerp2);
			return;
		case POOL_VECTOR3_ARRAY:
			_interpolate_pool<Vector3>(a, b, c, r_dst, _lerp3);
			return;
		case POOL_COLOR_ARRAY:
			_interpolate_pool<Color>(a, b, c, r_dst, _lerp_color);
			return;
		default:
			// bool, Plane, NodePath, RID, Object, Dictionary, Array, PoolByteArray and
			// PoolStringArray have no in-between: the first value holds.
			r_dst = a;
			return;
	}
}

void Variant::blend(const Variant &a, const Variant &b, float c, Variant &r_dst) {
	if (a.type != b.type) {
		if (a.is_num() && b.is_num()) {
			// As in interpolate, a mixed pair of numbers gives a float, but here b is an amount to
			// add and not a target: 1 and 2.0 at 0.5 give 2.0.
			float va = a;
			float vb = b;
			r_dst = va + vb * c;
		} else {
			r_dst = a;
		}
		return;
	}

	switch (a.type) {
		case NIL:
			r_dst = Variant();
			return;
		case INT:
			// The added 0.5 turns truncation into rounding for a positive sum: 1 + 3 * 0.25 is
			// 1.75, plus 0.5 is 2.25, stored as 2.
			r_dst = _to_int32((double)a._data._int + (double)b._data._int * c + 0.5);
			return;
		case REAL:
			r_dst = a._data._real + b._data._real * c;
			return;
		case VECTOR2: {
			const Vector2 &va = *a._ptr_mem<Vector2>();
			const Vector2 &vb = *b._ptr_mem<Vector2>();
			r_dst = Vector2(va.x + vb.x * c, va.y + vb.y * c);
			return;
		}
		case VECTOR3: {
			const Vector3 &va = *a._ptr_mem<Vector3>();
			const Vector3 &vb = *b._ptr_mem<Vector3>();
			r_dst = Vector3(va.x + vb.x * c, va.y + vb.y * c, va.z + vb.z * c);
			return;
		}
		case RECT2: {
			const Rect2 &ra = *a._ptr_mem<Rect2>();
			const Rect2 &rb = *b._ptr_mem<Rect2>();
			r_dst = Rect2(ra.position.x + rb.position.x * c, ra.position.y + rb.position.y * c, ra.size.x + rb.size.x * c, ra.size.y + rb.size.y * c);
			return;
		}
		case AABB: {
			const ::AABB &ra = *a._data._aabb;
			const ::AABB &rb = *b._data._aabb;
			Vector3 position(ra.position.x + rb.position.x * c, ra.position.y + rb.position.y * c, ra.position.z + rb.position.z * c);
			Vector3 size(ra.size.x + rb.size.x * c, ra.size.y + rb.size.y * c, ra.size.z + rb.size.z * c);
			r_dst = ::AABB(position, size);
			return;
		}
		case QUAT: {
			Quat empty_rot;
			const Quat &qa = *a._ptr_mem<Quat>();
			const Quat &qb = *b._ptr_mem<Quat>();
			// A rotation cannot be scaled by multiplying its components, so slerp takes the share
			// c of qb's rotation, starting from the default quaternion, and the product adds it to
			// qa.
			r_dst = qa * empty_rot.slerp(qb, c);
			return;
		}
		case COLOR: {
			const Color &ca = *a._ptr_mem<Color>();
			const Color &cb = *b._ptr_mem<Color>();
			float r = ca.r + cb.r * c;
			float g = ca.g + cb.g * c;
			float bl = ca.b + cb.b * c;
			float al = ca.a + cb.a * c;
			// Adding can push a channel past full, so each is capped at 1; there is no lower cap.
			// The test is written so that a NaN channel also becomes 1.
			r_dst = Color(r < 1 ? r : 1, g < 1 ? g : 1, bl < 1 ? bl : 1, al < 1 ? al : 1);
			return;
		}
		default:
			// Types without a weighted sum switch over at the halfway point: a below 0.5, b from
			// 0.5 on. Strings, transforms and arrays land here too, though interpolate mixes
			// several of them.
			r_dst = c < 0.5 ? a : b;
			return;
	}
}

Variant Variant::duplicate(bool p_deep) const {
	// One guard serves the whole copy: the container versions pass it down, so nested containers
	// share its state.
	VariantRecursion rec;
	return _duplicate(p_deep, rec);
}

Variant Variant::_duplicate(bool p_deep, VariantRecursion &p_rec) const {
	switch (type) {
		case DICTIONARY:
			return _ptr_mem<Dictionary>()->_duplicate(p_deep, p_rec);
		case ARRAY:
			return _ptr_mem<Array>()->_duplicate(p_deep, p_rec);
		default:
			// Anything but a dictionary or an array is just copied as a variant, even for a deep
			// copy, so an object value still refers to the same object.
			return *this;
	}
}
