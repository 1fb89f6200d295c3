/*
 * Evaluates operators on variants, both for dynamic callers through evaluate and for C++ code
 * through the member comparisons. evaluate picks a handler from _op_table by operator and left
 * type; the handler checks the right type, then writes the result or clears the flag. Equality and
 * ordering are shared: the _equal_impl and _order_impl templates return -1, 0 or 1, the table
 * handlers turn -1 into an invalid pair, and _equal and _less turn it into false. The comparisons
 * that descend into arrays pass along one VariantRecursion, which stops runaway nesting.
 */
#include "core/variant.h"

#include "core/error_macros.h"
#include "core/object.h"
#include "core/variant_internal.h"

// Operator evaluation. Every (operator, left type) pair has one handler in a constant
// table, so dispatch is one index computation and one indirect call; the handler then tests
// the right operand's type. A pair that does not fit clears the validity flag and leaves the
// result untouched; handlers build their result completely before assigning it, so the
// result may be one of the operands.

typedef VariantInternal VI;
// The arguments are the left operand, the right operand, the result and the validity flag.
// evaluate sets the flag to true before the call, so a handler that succeeds need not touch it.
typedef void (*OpFunc)(const Variant &, const Variant &, Variant &, bool &);

// Indexed by operator, so the order must match the Operator enum, as must the rows of _op_table.
static const char *_op_names[Variant::OP_MAX] = {
	"==",
	"!=",
	"<",
	"<=",
	">",
	">=",
	"+",
	"-",
	"*",
	"/",
	"- (negation)",
	"+ (positive)",
	"%",
	"+ (concatenation)",
	"<<",
	">>",
	"&",
	"|",
	"^",
	"~",
	"and",
	"or",
	"xor",
	"not",
	"in",
};

String Variant::get_operator_name(Operator p_op) {
	// An operator out of range gives an empty string instead of reading past the table.
	FAIL_INDEX_V(p_op, OP_MAX, "");
	return _op_names[p_op];
}

// Equality. Results: -1 the pair does not fit, 0 unequal, 1 equal.

template <class T>
static int _pool_equal(const Variant &p_a, const Variant &p_b) {
	const PoolVector<T> &l = VI::get<PoolVector<T>>(p_a);
	const PoolVector<T> &r = VI::get<PoolVector<T>>(p_b);
	int len = l.size();
	if (len != r.size()) {
		return 0;
	}
	// Two empty arrays are equal, settled before any read access is opened.
	if (len == 0) {
		return 1;
	}
	typename PoolVector<T>::Read rl = l.read();
	typename PoolVector<T>::Read rr = r.read();
	for (int i = 0; i < len; i++) {
		// Elements compare exactly, so a float array holding a NaN is not equal even to itself.
		if (!(rl[i] == rr[i])) {
			return 0;
		}
	}
	return 1;
}

static int _array_equal(const Variant &p_a, const Variant &p_b, VariantRecursion &p_rec) {
	const Array &l = VI::get<Array>(p_a);
	const Array &r = VI::get<Array>(p_b);
	int len = l.size();
	if (len != r.size()) {
		return 0;
	}
	// When the guard refuses to go deeper the arrays count as unequal. leave() is not called on
	// this path, because nothing was entered.
	if (!p_rec.enter()) {
		return 0;
	}
	// The loop breaks instead of returning, so that leave() below is reached once for the enter()
	// above.
	int equal = 1;
	for (int i = 0; i < len; i++) {
		// Elements compare by the member operator: never equal across types.
		if (l[i].get_type() != r[i].get_type() || !Variant::_equal(l[i], r[i], p_rec)) {
			equal = 0;
			break;
		}
	}
	p_rec.leave();
	return equal;
}

// T is the left operand's type, fixed at compile time, so each instance runs just its own case,
// though the code of all cases is compiled for each T. The first switch deals with null, which
// compares with any type; the second takes pairs of one type plus int with float and string with
// node path. The bool results convert to 0 or 1.
template <int T>
static int _equal_impl(const Variant &p_a, const Variant &p_b, VariantRecursion &p_rec) {
	const Variant::Type bt = p_b.get_type();

	switch (T) {
		case Variant::NIL:
			if (bt == Variant::NIL) {
				return 1;
			}
			if (bt == Variant::OBJECT) {
				// A freed object reads as null.
				return p_b._get_obj_checked() == nullptr;
			}
			// Null against any other type is a proper answer of "unequal", not a pair that does
			// not fit, so a test against null works for a value of any type.
			return 0;
		case Variant::OBJECT:
			if (bt == Variant::OBJECT) {
				// Identity: the same address and the same instance, so an object that was
				// freed and a new one made at its address are not taken for each other.
				return VI::object_address(p_a) == VI::object_address(p_b) && VI::object_id(p_a) == VI::object_id(p_b);
			}
			if (bt == Variant::NIL) {
				return p_a._get_obj_checked() == nullptr;
			}
			// An object compares only with an object or null; against a number or a string the
			// pair does not fit.
			return -1;
		default:
			if (bt == Variant::NIL) {
				return 0;
			}
			break;
	}

	switch (T) {
		case Variant::BOOL:
			if (bt == Variant::BOOL) {
				return VI::get_bool(p_a) == VI::get_bool(p_b);
			}
			break;
		case Variant::INT:
			if (bt == Variant::INT) {
				return VI::get_int(p_a) == VI::get_int(p_b);
			}
			if (bt == Variant::REAL) {
				// The int is widened to double, which is exact only up to 2^53 in size:
				// 9007199254740993 becomes 9007199254740992.0 and compares equal to it.
				return (double)VI::get_int(p_a) == VI::get_real(p_b);
			}
			break;
		case Variant::REAL:
			if (bt == Variant::REAL) {
				return VI::get_real(p_a) == VI::get_real(p_b);
			}
			if (bt == Variant::INT) {
				return VI::get_real(p_a) == (double)VI::get_int(p_b);
			}
			break;
		case Variant::STRING:
			if (bt == Variant::STRING) {
				return VI::get<String>(p_a) == VI::get<String>(p_b);
			}
			if (bt == Variant::NODE_PATH) {
				// With the string on the left both sides compare as text; with the path on the
				// left, in the NODE_PATH case, the string is parsed into a path instead.
				return VI::get<String>(p_a) == VI::get<NodePath>(p_b).operator String();
			}
			break;
		case Variant::VECTOR2:
			if (bt == Variant::VECTOR2) {
				const Vector2 &l = VI::get<Vector2>(p_a);
				const Vector2 &r = VI::get<Vector2>(p_b);
				// Components are compared exactly, with no tolerance, so values that differ by a
				// rounding error are unequal.
				return l.x == r.x && l.y == r.y;
			}
			break;
		case Variant::RECT2:
			if (bt == Variant::RECT2) {
				const Rect2 &l = VI::get<Rect2>(p_a);
				const Rect2 &r = VI::get<Rect2>(p_b);
				return l.position.x == r.position.x && l.position.y == r.position.y && l.size.x == r.size.x && l.size.y == r.size.y;
			}
			break;
		case Variant::VECTOR3:
			if (bt == Variant::VECTOR3) {
				const Vector3 &l = VI::get<Vector3>(p_a);
				const Vector3 &r = VI::get<Vector3>(p_b);
				return l.x == r.x && l.y == r.y && l.z == r.z;
			}
			break;
		case Variant::TRANSFORM2D:
			if (bt == Variant::TRANSFORM2D) {
				return VI::transform2d(p_a) == VI::transform2d(p_b);
			}
			break;
		case Variant::PLANE:
			if (bt == Variant::PLANE) {
				const Plane &l = VI::get<Plane>(p_a);
				const Plane &r = VI::get<Plane>(p_b);
				return l.normal.x == r.normal.x && l.normal.y == r.normal.y && l.normal.z == r.normal.z && l.d == r.d;
			}
			break;
		case Variant::QUAT:
			if (bt == Variant::QUAT) {
				const Quat &l = VI::get<Quat>(p_a);
				const Quat &r = VI::get<Quat>(p_b);
				return l.x == r.x && l.y == r.y && l.z == r.z && l.w == r.w;
			}
			break;
		case Variant::AABB:
			if (bt == Variant::AABB) {
				return VI::aabb(p_a) == VI::aabb(p_b);
			}
			break;
		case Variant::BASIS:
			if (bt == Variant::BASIS) {
				return VI::basis(p_a) == VI::basis(p_b);
			}
			break;
		case Variant::TRANSFORM:
			if (bt == Variant::TRANSFORM) {
				return VI::transform(p_a) == VI::transform(p_b);
			}
			break;
		case Variant::COLOR:
			if (bt == Variant::COLOR) {
				const Color &l = VI::get<Color>(p_a);
				const Color &r = VI::get<Color>(p_b);
				return l.r == r.r && l.g == r.g && l.b == r.b && l.a == r.a;
			}
			break;
		case Variant::NODE_PATH:
			if (bt == Variant::NODE_PATH) {
				return VI::get<NodePath>(p_a) == VI::get<NodePath>(p_b);
			}
			if (bt == Variant::STRING) {
				return VI::get<NodePath>(p_a) == NodePath(VI::get<String>(p_b));
			}
			break;
		case Variant::_RID:
			if (bt == Variant::_RID) {
				return VI::get<RID>(p_a) == VI::get<RID>(p_b);
			}
			break;
		case Variant::DICTIONARY:
			if (bt == Variant::DICTIONARY) {
				return VI::get<Dictionary>(p_a) == VI::get<Dictionary>(p_b);
			}
			break;
		case Variant::ARRAY:
			if (bt == Variant::ARRAY) {
				return _array_equal(p_a, p_b, p_rec);
			}
			break;
		case Variant::POOL_BYTE_ARRAY:
			// T is this case's own type whenever this line runs, so the test asks that both arrays
			// have the same element type. No pool array converts to another kind, or to Array.
			if (bt == T) {
				return _pool_equal<uint8_t>(p_a, p_b);
			}
			break;
		case Variant::POOL_INT_ARRAY:
			if (bt == T) {
				return _pool_equal<int>(p_a, p_b);
			}
			break;
		case Variant::POOL_REAL_ARRAY:
			if (bt == T) {
				return _pool_equal<real_t>(p_a, p_b);
			}
			break;
		case Variant::POOL_STRING_ARRAY:
			if (bt == T) {
				return _pool_equal<String>(p_a, p_b);
			}
			break;
		case Variant::POOL_VECTOR2_ARRAY:
			if (bt == T) {
				return _pool_equal<Vector2>(p_a, p_b);
			}
			break;
		case Variant::POOL_VECTOR3_ARRAY:
			if (bt == T) {
				return _pool_equal<Vector3>(p_a, p_b);
			}
			break;
		case Variant::POOL_COLOR_ARRAY:
			if (bt == T) {
				return _pool_equal<Color>(p_a, p_b);
			}
			break;
		default:
			break;
	}
	return -1;
}

// Ordering. OP is one of OP_LESS, OP_LESS_EQUAL, OP_GREATER, OP_GREATER_EQUAL.

template <int OP, class T>
static _FORCE_INLINE_ bool _order(const T &p_a, const T &p_b) {
	// The "greater" forms swap the operands, so a type needs only < and <=. They are not negations
	// of the "less" forms, so with a NaN all four are false.
	switch (OP) {
		case Variant::OP_LESS:
			return p_a < p_b;
		case Variant::OP_LESS_EQUAL:
			return p_a <= p_b;
		case Variant::OP_GREATER:
			return p_b < p_a;
		default:
			return p_b <= p_a;
	}
}

// Components in order: the first that differs decides strictly, the last one decides with
// the operator itself.
template <int OP>
static bool _order_components(const real_t *p_a, const real_t *p_b, int p_count) {
	// Stops one short of the end, so p_count must be at least 1. For <= on (1, 9) and (2, 0), x
	// differs and 1 < 2 gives true; on (1, 5) and (1, 5) x ties and the last step asks 5 <= 5. A
	// plain < on the last component would make equal vectors fail <=.
	for (int i = 0; i < p_count - 1; i++) {
		if (p_a[i] != p_b[i]) {
			return (OP == Variant::OP_LESS || OP == Variant::OP_LESS_EQUAL) ? p_a[i] < p_b[i] : p_a[i] > p_b[i];
		}
	}
	return _order<OP>(p_a[p_count - 1], p_b[p_count - 1]);
}

// Lexicographic order of two sequences, with a strict element order; the shorter of two
// sequences that agree as far as it goes comes first.
template <class T, class LESS>
static bool _sequence_less(const T *p_a, int p_na, const T *p_b, int p_nb, LESS p_less) {
	// Each pair is tested both ways; if neither element is less they tie and the next pair
	// decides. [1, 2] against [1, 2, 0] ties twice and the shorter wins, so the answer is true;
	// [3] against [1, 2] is false at the first pair.
	int n = p_na < p_nb ? p_na : p_nb;
	for (int i = 0; i < n; i++) {
		if (p_less(p_a[i], p_b[i])) {
			return true;
		}
		if (p_less(p_b[i], p_a[i])) {
			return false;
		}
	}
	return p_na < p_nb;
}

static bool _real_less(const real_t &a, const real_t &b) {
	return a < b;
}
static bool _vector2_less(const Vector2 &a, const Vector2 &b) {
	// y matters only when x is equal, the same order that _order_components gives single vectors.
	return a.x == b.x ? a.y < b.y : a.x < b.x;
}
static bool _vector3_less(const Vector3 &a, const Vector3 &b) {
	if (a.x != b.x) {
		return a.x < b.x;
	}
	return a.y == b.y ? a.z < b.z : a.y < b.y;
}
// Channels weigh in the order red, green, blue, alpha. This order serves arrays of colours only: a
// single colour has no case in _order_impl.
static bool _color_less(const Color &a, const Color &b) {
	if (a.r != b.r) {
		return a.r < b.r;
	}
	if (a.g != b.g) {
		return a.g < b.g;
	}
	return a.b == b.b ? a.a < b.a : a.b < b.b;
}
static bool _byte_less(const uint8_t &a, const uint8_t &b) {
	return a < b;
}
static bool _int_less(const int &a, const int &b) {
	return a < b;
}
static bool _string_less(const String &a, const String &b) {
	return a < b;
}

// The element order is a template argument, so _pool_order can name a ready instance for each
// array type.
template <class T, bool (*LESS)(const T &, const T &)>
static bool _pool_less(const Variant &p_a, const Variant &p_b) {
	const PoolVector<T> &l = VI::get<PoolVector<T>>(p_a);
	const PoolVector<T> &r = VI::get<PoolVector<T>>(p_b);
	typename PoolVector<T>::Read rl = l.read();
	typename PoolVector<T>::Read rr = r.read();
	// Element 0 of an empty array must not be addressed, so an empty side passes null. With a
	// count of 0 the common length is 0 and the pointer is never read.
	return _sequence_less(l.size() ? &rl[0] : (const T *)nullptr, l.size(), r.size() ? &rr[0] : (const T *)nullptr, r.size(), LESS);
}

static bool _array_less(const Variant &p_a, const Variant &p_b, VariantRecursion &p_rec) {
	const Array &l = VI::get<Array>(p_a);
	const Array &r = VI::get<Array>(p_b);
	// When the guard refuses to go deeper, neither array is less than the other, which makes them
	// tie for a caller that asks both ways.
	if (!p_rec.enter()) {
		return false;
	}
	int n = l.size() < r.size() ? l.size() : r.size();
	// This is the answer when all shared elements tie: the shorter array comes first. The loop
	// overrides it at the first pair that differs, so [1, 9] is less than [2] although it is
	// longer.
	bool result = l.size() < r.size();
	for (int i = 0; i < n; i++) {
		// Elements order by the member operator: by type first, then by value.
		if (Variant::_less(l[i], r[i], p_rec)) {
			result = true;
			break;
		}
		if (Variant::_less(r[i], l[i], p_rec)) {
			result = false;
			break;
		}
	}
	p_rec.leave();
	return result;
}

// Orders two pool arrays of the same type, for < and > only; <= and >= give -1, a pair that does
// not fit.
template <int T, int OP>
static int _pool_order(const Variant &p_a, const Variant &p_b) {
	if (p_b.get_type() != T || (OP != Variant::OP_LESS && OP != Variant::OP_GREATER)) {
		return -1;
	}
	// "Greater" is answered as "less" with the operands swapped, so one lexicographic routine
	// serves both.
	const Variant &l = OP == Variant::OP_LESS ? p_a : p_b;
	const Variant &r = OP == Variant::OP_LESS ? p_b : p_a;
	switch (T) {
		case Variant::POOL_BYTE_ARRAY:
			return _pool_less<uint8_t, _byte_less>(l, r);
		case Variant::POOL_INT_ARRAY:
			return _pool_less<int, _int_less>(l, r);
		case Variant::POOL_REAL_ARRAY:
			return _pool_less<real_t, _real_less>(l, r);
		case Variant::POOL_STRING_ARRAY:
			return _pool_less<String, _string_less>(l, r);
		case Variant::POOL_VECTOR2_ARRAY:
			return _pool_less<Vector2, _vector2_less>(l, r);
		case Variant::POOL_VECTOR3_ARRAY:
			return _pool_less<Vector3, _vector3_less>(l, r);
		// The colour array is what is left here: _order_impl runs this function only for the seven
		// pool array types.
		default:
			return _pool_less<Color, _color_less>(l, r);
	}
}

// The ordering counterpart of _equal_impl, with the operator fixed at compile time as well. A left
// type without a case, such as null, Color or Dictionary, always gives -1.
template <int OP, int T>
static int _order_impl(const Variant &p_a, const Variant &p_b, VariantRecursion &p_rec) {
	const Variant::Type bt = p_b.get_type();

	switch (T) {
		case Variant::BOOL:
			if (bt == Variant::BOOL) {
				bool a = VI::get_bool(p_a);
				bool b = VI::get_bool(p_b);
				// False comes before true. Only the strict operators are answered; <= and >= on
				// booleans fall through to -1.
				if (OP == Variant::OP_LESS) {
					return !a && b;
				}
				if (OP == Variant::OP_GREATER) {
					return a && !b;
				}
			}
			break;
		case Variant::INT:
			if (bt == Variant::INT) {
				return _order<OP>(VI::get_int(p_a), VI::get_int(p_b));
			}
			if (bt == Variant::REAL) {
				// The same widening as in equality, so an int beyond 2^53 may be rounded before it
				// is compared.
				return _order<OP>((double)VI::get_int(p_a), VI::get_real(p_b));
			}
			break;
		case Variant::REAL:
			if (bt == Variant::REAL) {
				return _order<OP>(VI::get_real(p_a), VI::get_real(p_b));
			}
			if (bt == Variant::INT) {
				return _order<OP>(VI::get_real(p_a), (double)VI::get_int(p_b));
			}
			break;
		case Variant::STRING:
			if (bt == Variant::STRING) {
				return _order<OP>(VI::get<String>(p_a), VI::get<String>(p_b));
			}
			if (bt == Variant::NODE_PATH) {
				return _order<OP>(VI::get<String>(p_a), VI::get<NodePath>(p_b).operator String());
			}
			break;
		case Variant::VECTOR2:
			if (bt == Variant::VECTOR2) {
				const Vector2 &l = VI::get<Vector2>(p_a);
				const Vector2 &r = VI::get<Vector2>(p_b);
				const real_t lc[2] = { l.x, l.y };
				const real_t rc[2] = { r.x, r.y };
				return _order_components<OP>(lc, rc, 2);
			}
			break;
		case Variant::VECTOR3:
			if (bt == Variant::VECTOR3) {
				const Vector3 &l = VI::get<Vector3>(p_a);
				const Vector3 &r = VI::get<Vector3>(p_b);
				const real_t lc[3] = { l.x, l.y, l.z };
				const real_t rc[3] = { r.x, r.y, r.z };
				return _order_components<OP>(lc, rc, 3);
			}
			break;
		case Variant::_RID:
			if (bt == Variant::_RID) {
				return _order<OP>(VI::get<RID>(p_a).get_value(), VI::get<RID>(p_b).get_value());
			}
			break;
		case Variant::OBJECT:
			if (bt == Variant::OBJECT) {
				// Orders by address, which needs no live object but says nothing about the objects
				// themselves and can change from one run to the next.
				return _order<OP>((uintptr_t)VI::object_address(p_a), (uintptr_t)VI::object_address(p_b));
			}
			break;
		case Variant::ARRAY:
			if (bt == Variant::ARRAY) {
				if (OP == Variant::OP_LESS) {
					return _array_less(p_a, p_b, p_rec);
				}
				if (OP == Variant::OP_GREATER) {
					return _array_less(p_b, p_a, p_rec);
				}
			}
			break;
		case Variant::POOL_BYTE_ARRAY:
		case Variant::POOL_INT_ARRAY:
		case Variant::POOL_REAL_ARRAY:
		case Variant::POOL_STRING_ARRAY:
		case Variant::POOL_VECTOR2_ARRAY:
		case Variant::POOL_VECTOR3_ARRAY:
		case Variant::POOL_COLOR_ARRAY:
			return _pool_order<T, OP>(p_a, p_b);
		default:
			break;
	}
	return -1;
}

typedef int (*CompareFunc)(const Variant &, const Variant &, VariantRecursion &);

// Lists the instances of a handler template for type numbers 0 to 26, so that a type's value is
// the index of its handler. When a type is added to Variant, this list must grow with it: a table
// sized by VARIANT_MAX would otherwise end in a null pointer, and an operator on that type would
// call it.
#define TYPE_ROW(m_fn)                                                                   \
	{                                                                                    \
		m_fn<0>, m_fn<1>, m_fn<2>, m_fn<3>, m_fn<4>, m_fn<5>, m_fn<6>, m_fn<7>, m_fn<8>, \
				m_fn<9>, m_fn<10>, m_fn<11>, m_fn<12>, m_fn<13>, m_fn<14>, m_fn<15>,     \
				m_fn<16>, m_fn<17>, m_fn<18>, m_fn<19>, m_fn<20>, m_fn<21>, m_fn<22>,    \
				m_fn<23>, m_fn<24>, m_fn<25>, m_fn<26>                                   \
	}

static const CompareFunc _equal_table[Variant::VARIANT_MAX] = TYPE_ROW(_equal_impl);

// TYPE_ROW can fill in only one template argument, so this fixes the operator and leaves the type
// open.
template <int T>
static int _less_impl(const Variant &p_a, const Variant &p_b, VariantRecursion &p_rec) {
	return _order_impl<Variant::OP_LESS, T>(p_a, p_b, p_rec);
}
static const CompareFunc _less_table[Variant::VARIANT_MAX] = TYPE_ROW(_less_impl);

// Takes pairs of different types too, so int 1 equals float 1.0 here; callers that want the types
// to match test that first. A pair that does not fit counts as unequal.
bool Variant::_equal(const Variant &p_a, const Variant &p_b, VariantRecursion &p_rec) {
	return _equal_table[p_a.type](p_a, p_b, p_rec) == 1;
}

bool Variant::_less(const Variant &p_a, const Variant &p_b, VariantRecursion &p_rec) {
	// Sorting mixed values needs an order between types: the type number decides, so the int 5
	// comes before the float 1.5.
	if (p_a.type != p_b.type) {
		return p_a.type < p_b.type;
	}
	// For a type without an order the -1 becomes false both ways, so two dictionaries, for
	// example, tie.
	return _less_table[p_a.type](p_a, p_b, p_rec) == 1;
}

// Stricter than the == of evaluate: int 1 and float 1.0 are different here because their types
// differ, while evaluate calls them equal.
bool Variant::operator==(const Variant &p_variant) const {
	if (type != p_variant.type) {
		return false;
	}
	VariantRecursion rec;
	return _equal(*this, p_variant, rec);
}

// Different types are unequal without looking at the values, which keeps this the exact opposite
// of operator==.
bool Variant::operator!=(const Variant &p_variant) const {
	if (type != p_variant.type) {
		return true;
	}
	VariantRecursion rec;
	return !_equal(*this, p_variant, rec);
}

bool Variant::operator<(const Variant &p_variant) const {
	VariantRecursion rec;
	return _less(*this, p_variant, rec);
}

// The handlers of the table.

static _FORCE_INLINE_ void _set_compare(int p_result, bool p_negate, Variant &r_ret, bool &r_valid) {
	// Must come before the negation: a pair that does not fit would otherwise come out of != as
	// true.
	if (p_result < 0) {
		r_valid = false;
		return;
	}
	// With p_negate set the answer flips: an equal pair gives 1, true != true, so false.
	r_ret = (p_result == 1) != p_negate;
}

// Each evaluation starts with a guard of its own, so the nesting count begins afresh and nothing
// is shared between calls.
template <int T>
static void op_equal(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	VariantRecursion rec;
	_set_compare(_equal_impl<T>(p_a, p_b, rec), false, r_ret, r_valid);
}

template <int T>
static void op_not_equal(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	VariantRecursion rec;
	_set_compare(_equal_impl<T>(p_a, p_b, rec), true, r_ret, r_valid);
}

template <int T>
static void op_less(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	VariantRecursion rec;
	_set_compare(_order_impl<Variant::OP_LESS, T>(p_a, p_b, rec), false, r_ret, r_valid);
}

// Asks <= directly instead of negating >, because with a NaN operand both must be false.
template <int T>
static void op_less_equal(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	VariantRecursion rec;
	_set_compare(_order_impl<Variant::OP_LESS_EQUAL, T>(p_a, p_b, rec), false, r_ret, r_valid);
}

template <int T>
static void op_greater(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	VariantRecursion rec;
	_set_compare(_order_impl<Variant::OP_GREATER, T>(p_a, p_b, rec), false, r_ret, r_valid);
}

template <int T>
static void op_greater_equal(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	VariantRecursion rec;
	_set_compare(_order_impl<Variant::OP_GREATER_EQUAL, T>(p_a, p_b, rec), false, r_ret, r_valid);
}

// Arithmetic. Integers wrap in two's complement, computed on unsigned values so that
// overflow is defined.

static _FORCE_INLINE_ int64_t _wrap_add(int64_t a, int64_t b) {
	return (int64_t)((uint64_t)a + (uint64_t)b);
}
static _FORCE_INLINE_ int64_t _wrap_sub(int64_t a, int64_t b) {
	return (int64_t)((uint64_t)a - (uint64_t)b);
}
// The low 64 bits of a product are the same for signed and unsigned factors, so the sign comes out
// right after the cast.
static _FORCE_INLINE_ int64_t _wrap_mul(int64_t a, int64_t b) {
	return (int64_t)((uint64_t)a * (uint64_t)b);
}

// Reads an int or a float as a double and leaves r_number alone for other types, so the arithmetic
// handlers can use it as both test and conversion. An int beyond 2^53 may lose its lowest digits.
static _FORCE_INLINE_ bool _get_number(const Variant &p_v, double &r_number) {
	if (p_v.get_type() == Variant::INT) {
		r_number = (double)VI::get_int(p_v);
		return true;
	}
	if (p_v.get_type() == Variant::REAL) {
		r_number = VI::get_real(p_v);
		return true;
	}
	return false;
}

static Array _concat_array(const Array &p_l, const Array &p_r) {
	// The sum is a new array and the operands stay as they are. Elements are copied as variants,
	// so a nested array is shared with the operand and not duplicated.
	Array sum;
	int lsize = p_l.size();
	int rsize = p_r.size();
	FAIL_IF_V(sum.resize(lsize + rsize) != OK, Array());
	// The size is checked before the elements are written, so the loops cannot index past what was
	// really allocated.
	if (sum.size() != lsize + rsize) {
		return Array();
	}
	for (int i = 0; i < lsize; i++) {
		sum[i] = p_l[i];
	}
	for (int i = 0; i < rsize; i++) {
		sum[i + lsize] = p_r[i];
	}
	return sum;
}

template <class T>
static void _concat_pool(const Variant &p_a, const Variant &p_b, Variant &r_ret) {
	// Appending works on a copy of the left array, made in a local, so neither operand changes
	// even when r_ret is one of them.
	PoolVector<T> sum = VI::get<PoolVector<T>>(p_a);
	sum.append_array(VI::get<PoolVector<T>>(p_b));
	r_ret = sum;
}

// Adds pairs of one type, int with float, and a node path onto a string. A case that matches
// returns; one that does not breaks out to the last line, which clears the flag and leaves r_ret
// alone.
template <int T>
static void op_add(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	const Variant::Type bt = p_b.get_type();
	switch (T) {
		case Variant::INT:
			// Two ints stay an int and wrap; as soon as one side is a float the sum is a float: 1
			// + 2 is 3, 1 + 2.0 is 3.0.
			if (bt == Variant::INT) {
				r_ret = _wrap_add(VI::get_int(p_a), VI::get_int(p_b));
				return;
			}
			if (bt == Variant::REAL) {
				r_ret = (double)VI::get_int(p_a) + VI::get_real(p_b);
				return;
			}
			break;
		case Variant::REAL: {
			double n;
			if (_get_number(p_b, n)) {
				r_ret = VI::get_real(p_a) + n;
				return;
			}
		} break;
		case Variant::STRING:
			if (bt == Variant::STRING) {
				r_ret = VI::get<String>(p_a) + VI::get<String>(p_b);
				return;
			}
			if (bt == Variant::NODE_PATH) {
				r_ret = VI::get<String>(p_a) + VI::get<NodePath>(p_b).operator String();
				return;
			}
			break;
		case Variant::VECTOR2:
			if (bt == Variant::VECTOR2) {
				const Vector2 &l = VI::get<Vector2>(p_a);
				const Vector2 &r = VI::get<Vector2>(p_b);
				r_ret = Vector2(l.x + r.x, l.y + r.y);
				return;
			}
			break;
		case Variant::VECTOR3:
			if (bt == Variant::VECTOR3) {
				const Vector3 &l = VI::get<Vector3>(p_a);
				const Vector3 &r = VI::get<Vector3>(p_b);
				r_ret = Vector3(l.x + r.x, l.y + r.y, l.z + r.z);
				return;
			}
			break;
		case Variant::QUAT:
			if (bt == Variant::QUAT) {
				const Quat &l = VI::get<Quat>(p_a);
				const Quat &r = VI::get<Quat>(p_b);
				// A plain sum of components, not a combination of rotations, and not normalised:
				// two unit quaternions generally give one that is not of unit length.
				r_ret = Quat(l.x + r.x, l.y + r.y, l.z + r.z, l.w + r.w);
				return;
			}
			break;
		case Variant::COLOR:
			if (bt == Variant::COLOR) {
				r_ret = VI::get<Color>(p_a) + VI::get<Color>(p_b);
				return;
			}
			break;
		case Variant::ARRAY:
			if (bt == Variant::ARRAY) {
				r_ret = _concat_array(VI::get<Array>(p_a), VI::get<Array>(p_b));
				return;
			}
			break;
		case Variant::POOL_BYTE_ARRAY:
			if (bt == T) {
				_concat_pool<uint8_t>(p_a, p_b, r_ret);
				return;
			}
			break;
		case Variant::POOL_INT_ARRAY:
			if (bt == T) {
				_concat_pool<int>(p_a, p_b, r_ret);
				return;
			}
			break;
		case Variant::POOL_REAL_ARRAY:
			if (bt == T) {
				_concat_pool<real_t>(p_a, p_b, r_ret);
				return;
			}
			break;
		case Variant::POOL_STRING_ARRAY:
			if (bt == T) {
				_concat_pool<String>(p_a, p_b, r_ret);
				return;
			}
			break;
		case Variant::POOL_VECTOR2_ARRAY:
			if (bt == T) {
				_concat_pool<Vector2>(p_a, p_b, r_ret);
				return;
			}
			break;
		case Variant::POOL_VECTOR3_ARRAY:
			if (bt == T) {
				_concat_pool<Vector3>(p_a, p_b, r_ret);
				return;
			}
			break;
		case Variant::POOL_COLOR_ARRAY:
			if (bt == T) {
				_concat_pool<Color>(p_a, p_b, r_ret);
				return;
			}
			break;
		default:
			break;
	}
	r_valid = false;
}

// The same scheme as op_add, but for numbers, vectors, quaternions and colours only: strings and
// arrays have no difference and are refused.
template <int T>
static void op_subtract(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	const Variant::Type bt = p_b.get_type();
	switch (T) {
		case Variant::INT:
			if (bt == Variant::INT) {
				r_ret = _wrap_sub(VI::get_int(p_a), VI::get_int(p_b));
				return;
			}
			if (bt == Variant::REAL) {
				r_ret = (double)VI::get_int(p_a) - VI::get_real(p_b);
				return;
			}
			break;
		case Variant::REAL: {
			double n;
			if (_get_number(p_b, n)) {
				r_ret = VI::get_real(p_a) - n;
				return;
			}
		} break;
		case Variant::VECTOR2:
			if (bt == Variant::VECTOR2) {
				const Vector2 &l = VI::get<Vector2>(p_a);
				const Vector2 &r = VI::get<Vector2>(p_b);
				r_ret = Vector2(l.x - r.x, l.y - r.y);
				return;
			}
			break;
		case Variant::VECTOR3:
			if (bt == Variant::VECTOR3) {
				const Vector3 &l = VI::get<Vector3>(p_a);
				const Vector3 &r = VI::get<Vector3>(p_b);
				r_ret = Vector3(l.x - r.x, l.y - r.y, l.z - r.z);
				return;
			}
			break;
		case Variant::QUAT:
			if (bt == Variant::QUAT) {
				const Quat &l = VI::get<Quat>(p_a);
				const Quat &r = VI::get<Quat>(p_b);
				r_ret = Quat(l.x - r.x, l.y - r.y, l.z - r.z, l.w - r.w);
				return;
			}
			break;
		case Variant::COLOR:
			if (bt == Variant::COLOR) {
				r_ret = VI::get<Color>(p_a) - VI::get<Color>(p_b);
				return;
			}
			break;
		default:
			break;
	}
	r_valid = false;
}

// v + 2 (w t + u x t) with u the vector part and t = u x v; the quaternion is used as it is,
// without normalising.
static Vector3 _quat_rotate(const Quat &q, const Vector3 &v) {
	// For q = (0, 0, 1, 0), a half turn about z, and v = (1, 0, 0): t is (0, 1, 0), ut is (-1, 0,
	// 0), and x becomes 1 + 2 * -1 = -1, so the result is (-1, 0, 0).
	Vector3 u(q.x, q.y, q.z);
	Vector3 t = u.cross(v);
	Vector3 ut = u.cross(t);
	return Vector3(v.x + 2 * (q.w * t.x + ut.x), v.y + 2 * (q.w * t.y + ut.y), v.z + 2 * (q.w * t.z + ut.z));
}

// Row by column, with b's rows read as the second factor, so applying the product to a vector
// applies b first and a second. The result is built in a separate basis because each entry needs
// whole rows of the inputs.
static Basis _basis_product(const Basis &a, const Basis &b) {
	Basis m;
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			m.rows[i][j] = a.rows[i][0] * b.rows[0][j] + a.rows[i][1] * b.rows[1][j] + a.rows[i][2] * b.rows[2][j];
		}
	}
	return m;
}

static Vector3 _basis_apply(const Basis &b, const Vector3 &v) {
	return Vector3(b.rows[0].dot(v), b.rows[1].dot(v), b.rows[2].dot(v));
}

// Multiplies numbers, scales vectors from either side, and applies transforms, bases and
// quaternions to vectors or to each other. The order matters: the transform must be on the left,
// and a vector on the left takes only a vector or a number.
template <int T>
static void op_multiply(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	const Variant::Type bt = p_b.get_type();
	switch (T) {
		case Variant::INT:
		case Variant::REAL: {
			double a = T == Variant::INT ? (double)VI::get_int(p_a) : VI::get_real(p_a);
			// Two ints are multiplied as ints and not through the double a, which would round a
			// product beyond 2^53.
			if (T == Variant::INT && bt == Variant::INT) {
				r_ret = _wrap_mul(VI::get_int(p_a), VI::get_int(p_b));
				return;
			}
			double n;
			if (_get_number(p_b, n)) {
				r_ret = a * n;
				return;
			}
			// A number on the left scales only the two vector types; for a quaternion or a colour
			// the number must be on the right.
			real_t s = (real_t)a;
			if (bt == Variant::VECTOR2) {
				const Vector2 &v = VI::get<Vector2>(p_b);
				r_ret = Vector2(v.x * s, v.y * s);
				return;
			}
			if (bt == Variant::VECTOR3) {
				const Vector3 &v = VI::get<Vector3>(p_b);
				r_ret = Vector3(v.x * s, v.y * s, v.z * s);
				return;
			}
		} break;
		case Variant::VECTOR2: {
			const Vector2 &l = VI::get<Vector2>(p_a);
			double n;
			if (bt == Variant::VECTOR2) {
				const Vector2 &r = VI::get<Vector2>(p_b);
				r_ret = Vector2(l.x * r.x, l.y * r.y);
				return;
			}
			if (_get_number(p_b, n)) {
				real_t s = (real_t)n;
				r_ret = Vector2(l.x * s, l.y * s);
				return;
			}
		} break;
		case Variant::VECTOR3: {
			const Vector3 &l = VI::get<Vector3>(p_a);
			double n;
			if (bt == Variant::VECTOR3) {
				const Vector3 &r = VI::get<Vector3>(p_b);
				r_ret = Vector3(l.x * r.x, l.y * r.y, l.z * r.z);
				return;
			}
			if (_get_number(p_b, n)) {
				real_t s = (real_t)n;
				r_ret = Vector3(l.x * s, l.y * s, l.z * s);
				return;
			}
		} break;
		case Variant::TRANSFORM2D: {
			const Transform2D &l = VI::transform2d(p_a);
			if (bt == Variant::TRANSFORM2D) {
				r_ret = l * VI::transform2d(p_b);
				return;
			}
			if (bt == Variant::VECTOR2) {
				const Vector2 &v = VI::get<Vector2>(p_b);
				// Columns 0 and 1 are the images of the axes and column 2 is the offset. With
				// columns (2, 0), (0, 2), (5, 1) and v = (3, 4), x is 6 + 0 + 5 = 11 and y is 0 +
				// 8 + 1 = 9.
				r_ret = Vector2(l.columns[0].x * v.x + l.columns[1].x * v.y + l.columns[2].x, l.columns[0].y * v.x + l.columns[1].y * v.y + l.columns[2].y);
				return;
			}
		} break;
		case Variant::QUAT: {
			const Quat &l = VI::get<Quat>(p_a);
			if (bt == Variant::QUAT) {
				r_ret = l * VI::get<Quat>(p_b);
				return;
			}
			if (bt == Variant::VECTOR3) {
				r_ret = _quat_rotate(l, VI::get<Vector3>(p_b));
				return;
			}
			// Only a float scales a quaternion; an int on the right is refused.
			if (bt == Variant::REAL) {
				real_t s = (real_t)VI::get_real(p_b);
				r_ret = Quat(l.x * s, l.y * s, l.z * s, l.w * s);
				return;
			}
		} break;
		case Variant::BASIS: {
			const Basis &l = VI::basis(p_a);
			if (bt == Variant::BASIS) {
				r_ret = _basis_product(l, VI::basis(p_b));
				return;
			}
			if (bt == Variant::VECTOR3) {
				r_ret = _basis_apply(l, VI::get<Vector3>(p_b));
				return;
			}
		} break;
		case Variant::TRANSFORM: {
			const Transform &l = VI::transform(p_a);
			if (bt == Variant::TRANSFORM) {
				r_ret = l * VI::transform(p_b);
				return;
			}
			if (bt == Variant::VECTOR3) {
				// The basis acts first and the origin is added afterwards, so the origin itself is
				// not rotated or scaled.
				Vector3 v = _basis_apply(l.basis, VI::get<Vector3>(p_b));
				r_ret = Vector3(v.x + l.origin.x, v.y + l.origin.y, v.z + l.origin.z);
				return;
			}
		} break;
		case Variant::COLOR: {
			const Color &l = VI::get<Color>(p_a);
			double n;
			if (bt == Variant::COLOR) {
				r_ret = l * VI::get<Color>(p_b);
				return;
			}
			if (_get_number(p_b, n)) {
				r_ret = l * (float)n;
				return;
			}
		} break;
		default:
			break;
	}
	r_valid = false;
}

// Divides numbers, and vectors and colours by their own kind or by a number. Only an int divided
// by the int zero is refused; divisions in floating point go ahead.
template <int T>
static void op_divide(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	const Variant::Type bt = p_b.get_type();
	switch (T) {
		case Variant::INT:
			// Two ints give an int cut toward zero: 7 / 2 is 3 and -7 / 2 is -3. A divisor of -1
			// is done by negating, because the lowest int divided by -1 does not fit and is
			// undefined in C++.
			if (bt == Variant::INT) {
				int64_t a = VI::get_int(p_a);
				int64_t b = VI::get_int(p_b);
				if (b == 0) {
					// Refused like any pair that does not fit: the caller words the error.
					r_valid = false;
					return;
				}
				// The one quotient that overflows wraps to itself.
				r_ret = (b == -1) ? (int64_t)(0 - (uint64_t)a) : a / b;
				return;
			}
			if (bt == Variant::REAL) {
				// Floating-point division by zero follows IEEE rules and stays valid: 5 / 0.0 is
				// infinity and 0 / 0.0 is NaN.
				r_ret = (double)VI::get_int(p_a) / VI::get_real(p_b);
				return;
			}
			break;
		case Variant::REAL: {
			double n;
			if (_get_number(p_b, n)) {
				r_ret = VI::get_real(p_a) / n;
				return;
			}
		} break;
		case Variant::VECTOR2: {
			const Vector2 &l = VI::get<Vector2>(p_a);
			double n;
			if (bt == Variant::VECTOR2) {
				const Vector2 &r = VI::get<Vector2>(p_b);
				// Component by component, so a zero in r affects only its own component.
				r_ret = Vector2(l.x / r.x, l.y / r.y);
				return;
			}
			if (_get_number(p_b, n)) {
				real_t s = (real_t)n;
				r_ret = Vector2(l.x / s, l.y / s);
				return;
			}
		} break;
		case Variant::VECTOR3: {
			const Vector3 &l = VI::get<Vector3>(p_a);
			double n;
			if (bt == Variant::VECTOR3) {
				const Vector3 &r = VI::get<Vector3>(p_b);
				r_ret = Vector3(l.x / r.x, l.y / r.y, l.z / r.z);
				return;
			}
			if (_get_number(p_b, n)) {
				real_t s = (real_t)n;
				r_ret = Vector3(l.x / s, l.y / s, l.z / s);
				return;
			}
		} break;
		case Variant::QUAT:
			if (bt == Variant::REAL) {
				const Quat &l = VI::get<Quat>(p_a);
				real_t s = 1.0f / (real_t)VI::get_real(p_b);
				r_ret = Quat(l.x * s, l.y * s, l.z * s, l.w * s);
				return;
			}
			break;
		case Variant::COLOR: {
			const Color &l = VI::get<Color>(p_a);
			double n;
			if (bt == Variant::COLOR) {
				r_ret = l / VI::get<Color>(p_b);
				return;
			}
			if (_get_number(p_b, n)) {
				r_ret = l / (float)n;
				return;
			}
		} break;
		default:
			break;
	}
	r_valid = false;
}

// A unary operator shares the binary signature, and p_b is ignored. The left type alone decides
// whether the operation exists.
template <int T>
static void op_negate(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	switch (T) {
		case Variant::INT:
			// Subtracting from zero as unsigned keeps the lowest int defined: it has no positive
			// counterpart and comes back as itself.
			r_ret = (int64_t)(0 - (uint64_t)VI::get_int(p_a));
			return;
		case Variant::REAL:
			r_ret = -VI::get_real(p_a);
			return;
		case Variant::VECTOR2: {
			const Vector2 &v = VI::get<Vector2>(p_a);
			r_ret = Vector2(-v.x, -v.y);
			return;
		}
		case Variant::VECTOR3: {
			const Vector3 &v = VI::get<Vector3>(p_a);
			r_ret = Vector3(-v.x, -v.y, -v.z);
			return;
		}
		case Variant::PLANE: {
			const Plane &p = VI::get<Plane>(p_a);
			// Normal and distance flip together, so the plane covers the same points but faces the
			// other way.
			r_ret = Plane(Vector3(-p.normal.x, -p.normal.y, -p.normal.z), -p.d);
			return;
		}
		case Variant::QUAT: {
			const Quat &q = VI::get<Quat>(p_a);
			// All four components change sign, which describes the same rotation; the inverse
			// would keep w as it is.
			r_ret = Quat(-q.x, -q.y, -q.z, -q.w);
			return;
		}
		case Variant::COLOR:
			r_ret = -VI::get<Color>(p_a);
			return;
		default:
			r_valid = false;
			return;
	}
}

// Returns the operand unchanged, so its real work is the list of types: those not named are
// refused and not passed through.
template <int T>
static void op_positive(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	switch (T) {
		case Variant::INT:
		case Variant::REAL:
		case Variant::VECTOR2:
		case Variant::VECTOR3:
		case Variant::PLANE:
		case Variant::QUAT:
			r_ret = p_a;
			return;
		default:
			r_valid = false;
			return;
	}
}

// Formats the left string with the right operand's values (an array gives its elements).
static void _string_format(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	bool error = false;
	// The text is kept on failure too: it names what went wrong. It is
	// made in a variant of its own, then moved to the result.
	Variant text;
	// An array on the right is the list of values, and anything else becomes a list of one, so
	// "%d" % 5 equals "%d" % [5]. To print an array as a single value it must be wrapped: "%s" %
	// [[1, 2]].
	if (p_b.get_type() == Variant::ARRAY) {
		VI::emplace_over_nil<String>(text, Variant::STRING, [&]() { return VI::get<String>(p_a).sprintf(VI::get<Array>(p_b), &error); });
	} else {
		Array values;
		values.push_back(p_b);
		VI::emplace_over_nil<String>(text, Variant::STRING, [&]() { return VI::get<String>(p_a).sprintf(values, &error); });
	}
	r_valid = !error;
	// r_ret may be the format string or the values, so it is overwritten only now that the text is
	// finished.
	VI::move_over(r_ret, text);
}

// Remainder for two ints, formatting for a string on the left with any right operand. There is no
// remainder for floats: a float on either side of a number is refused.
template <int T>
static void op_module(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	switch (T) {
		case Variant::INT:
			if (p_b.get_type() == Variant::INT) {
				int64_t a = VI::get_int(p_a);
				int64_t b = VI::get_int(p_b);
				if (b == 0) {
					r_valid = false;
					return;
				}
				// The remainder takes the sign of the left operand: -7 % 3 is -1. Dividing by -1
				// leaves nothing over, and answering 0 directly avoids the lowest int % -1, which
				// is undefined in C++.
				r_ret = (b == -1) ? (int64_t)0 : a % b;
				return;
			}
			break;
		case Variant::STRING:
			_string_format(p_a, p_b, r_ret, r_valid);
			return;
		default:
			break;
	}
	r_valid = false;
}

// Converts both sides to text whatever their types, so unlike op_add it never refuses a pair: the
// int 1 and the string "a" give "1a".
template <int T>
static void op_string_concat(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	r_ret = p_a.operator String() + p_b.operator String();
}

// Bitwise operators: two ints only.
//
// A shift takes any int count, with the result a shift of unbounded width
// would give, cut to 64 bits: a count of 64 or more shifts every bit out (0
// to the left; 0, or -1 for a negative value, to the right) and a negative
// count shifts the other way, so `a << -n` is `a >> n`. The other choice, the
// count modulo 64 as the processor takes it, makes `1 << 64` give 1, which
// no game means. Every front end and the script compiler's constant folding
// evaluate shifts here, so a folded constant and a run-time shift agree.

// Bits past the last of a 64-bit value: a count this far shifts all of them out.
static const int64_t SHIFT_WIDTH = 64;

// The count is tested first because shifting a 64-bit value by 64 or more is undefined in C++.
// Shifting as unsigned also lets bits pass through the sign position.
static int64_t shift_left_int(int64_t p_value, uint64_t p_count) {
	return p_count >= uint64_t(SHIFT_WIDTH) ? 0 : (int64_t)((uint64_t)p_value << p_count);
}

// For a negative value the complement is shifted and complemented back, which fills with ones from
// the left: for -8 >> 1 the complement is 7, shifted 3, and back -4. Shifting out all bits leaves
// -1 or 0, the values that longer shifts settle on.
static int64_t shift_right_int(int64_t p_value, uint64_t p_count) {
	if (p_count >= uint64_t(SHIFT_WIDTH)) {
		return p_value < 0 ? -1 : 0;
	}
	// Arithmetic shift, spelled so that it does not depend on the compiler.
	return p_value >= 0 ? (int64_t)((uint64_t)p_value >> p_count) : (int64_t) ~(~(uint64_t)p_value >> p_count);
}

// The size of a negative count, taken in unsigned arithmetic so that the
// lowest int has one too.
static uint64_t shift_count_size(int64_t p_count) {
	// -3 gives 3, and the lowest int gives 2^63, which fits the unsigned result and counts as
	// shifting everything out.
	return p_count < 0 ? uint64_t(0) - uint64_t(p_count) : uint64_t(p_count);
}

template <int T>
static void op_shift_left(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	if (T == Variant::INT && p_b.get_type() == Variant::INT) {
		int64_t a = VI::get_int(p_a);
		int64_t count = VI::get_int(p_b);
		// The direction turns with the sign of the count: 8 << 2 is 32 and 8 << -2 is 2.
		r_ret = count >= 0 ? shift_left_int(a, count) : shift_right_int(a, shift_count_size(count));
		return;
	}
	r_valid = false;
}

template <int T>
static void op_shift_right(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	if (T == Variant::INT && p_b.get_type() == Variant::INT) {
		int64_t a = VI::get_int(p_a);
		int64_t count = VI::get_int(p_b);
		// The mirror of op_shift_left: 8 >> 2 is 2 and 8 >> -2 is 32.
		r_ret = count >= 0 ? shift_right_int(a, count) : shift_left_int(a, shift_count_size(count));
		return;
	}
	r_valid = false;
}

template <int T>
static void op_bit_and(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	if (T == Variant::INT && p_b.get_type() == Variant::INT) {
		// Works on the two's complement bits, so negative values take part too: -1 & 5 is 5.
		// Floats are refused, not truncated.
		r_ret = VI::get_int(p_a) & VI::get_int(p_b);
		return;
	}
	r_valid = false;
}

template <int T>
static void op_bit_or(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	if (T == Variant::INT && p_b.get_type() == Variant::INT) {
		r_ret = VI::get_int(p_a) | VI::get_int(p_b);
		return;
	}
	r_valid = false;
}

template <int T>
static void op_bit_xor(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	if (T == Variant::INT && p_b.get_type() == Variant::INT) {
		r_ret = VI::get_int(p_a) ^ VI::get_int(p_b);
		return;
	}
	r_valid = false;
}

template <int T>
static void op_bit_negate(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	if (T == Variant::INT) {
		// Flips all 64 bits, so ~5 is -6; p_b is ignored as in the other unary handlers.
		r_ret = ~VI::get_int(p_a);
		return;
	}
	r_valid = false;
}

// Logical operators take every pair and always test both operands.

template <int T>
static void op_and(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	// The operands arrive as finished values, so skipping the evaluation of the right side is
	// possible only in the caller, before evaluate is reached.
	bool l = p_a.booleanize();
	bool r = p_b.booleanize();
	r_ret = l && r;
}

template <int T>
static void op_or(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	bool l = p_a.booleanize();
	bool r = p_b.booleanize();
	r_ret = l || r;
}

template <int T>
static void op_xor(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	bool l = p_a.booleanize();
	bool r = p_b.booleanize();
	// Compares truth values, not the operands: 1 and 2 are both true, so their xor is false.
	r_ret = l != r;
}

template <int T>
static void op_not(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	r_ret = !p_a.booleanize();
}

template <int T>
static void op_in(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	// The sides swap here: the container is the right operand, and in() is called on it. in() also
	// sets the flag, to false when the container cannot hold such a value, and the result is then
	// false.
	bool found = p_b.in(p_a, &r_valid);
	r_ret = found;
}

// One row for each operator in the order of the Operator enum, and one column for each left type.
// A row in the wrong place would still compile, as all handlers have the same signature, and would
// quietly run a different operator.
static const OpFunc _op_table[Variant::OP_MAX][Variant::VARIANT_MAX] = {
	TYPE_ROW(op_equal),
	TYPE_ROW(op_not_equal),
	TYPE_ROW(op_less),
	TYPE_ROW(op_less_equal),
	TYPE_ROW(op_greater),
	TYPE_ROW(op_greater_equal),
	TYPE_ROW(op_add),
	TYPE_ROW(op_subtract),
	TYPE_ROW(op_multiply),
	TYPE_ROW(op_divide),
	TYPE_ROW(op_negate),
	TYPE_ROW(op_positive),
	TYPE_ROW(op_module),
	TYPE_ROW(op_string_concat),
	TYPE_ROW(op_shift_left),
	TYPE_ROW(op_shift_right),
	TYPE_ROW(op_bit_and),
	TYPE_ROW(op_bit_or),
	TYPE_ROW(op_bit_xor),
	TYPE_ROW(op_bit_negate),
	TYPE_ROW(op_and),
	TYPE_ROW(op_or),
	TYPE_ROW(op_xor),
	TYPE_ROW(op_not),
	TYPE_ROW(op_in),
};

void Variant::evaluate(const Operator &p_op, const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	// Set before the range test and the call, because most handlers write the flag only to clear
	// it.
	r_valid = true;
	// Out-of-range input is refused like a pair that does not fit, never indexed.
	if ((unsigned int)p_op >= (unsigned int)OP_MAX || (unsigned int)p_a.type >= (unsigned int)VARIANT_MAX) {
		r_valid = false;
		return;
	}
	_op_table[p_op][p_a.type](p_a, p_b, r_ret, r_valid);
}

// Containment: whether this container holds the value.

template <class T>
static bool _pool_has(const PoolVector<T> &p_pool, const T &p_value) {
	// A linear search with exact comparison, so a NaN is never found. An empty pool is answered
	// before read access is opened.
	int len = p_pool.size();
	if (len == 0) {
		return false;
	}
	typename PoolVector<T>::Read r = p_pool.read();
	for (int i = 0; i < len; i++) {
		if (r[i] == p_value) {
			return true;
		}
	}
	return false;
}

// Two answers come back: the return value says whether the value is there, and the flag whether
// the question fits the types. r_valid may be null for a caller that needs only the first.
bool Variant::in(const Variant &p_index, bool *r_valid) const {
	if (r_valid) {
		*r_valid = true;
	}

	const Type it = p_index.get_type();
	switch (type) {
		case STRING:
			if (it == STRING) {
				const String &str = *_ptr_mem<String>();
				return str.find(*p_index._ptr_mem<String>(), 0) != -1;
			}
			break;
		case OBJECT: {
			Object *obj = _get_obj_checked();
			if (!obj) {
				// A missing or freed object leaves the switch and is reported as invalid, without
				// touching the object.
				break;
			}
			bool valid = false;
			if (it == STRING) {
				// The object holds a name if reading it succeeds. The value read is dropped, and a
				// failed read is a valid answer of false, so the caller's flag stays true.
				VariantObjectAccess::get(obj, StringName(*p_index._ptr_mem<String>()), &valid);
			} else {
				VariantObjectAccess::getvar(obj, p_index, &valid);
			}
			return valid;
		}
		case DICTIONARY:
			// Looks among the keys, not the values.
			return _ptr_mem<Dictionary>()->has(p_index);
		case ARRAY: {
			const Array &arr = *_ptr_mem<Array>();
			for (int i = 0; i < arr.size(); i++) {
				Variant res;
				bool valid = true;
				// Uses the lenient equality of evaluate, not the member operator, so the int 1 is
				// found in [1.0]. An element whose type does not fit the value is passed over
				// instead of ending the search.
				evaluate(OP_EQUAL, arr[i], p_index, res, valid);
				if (valid && res.booleanize()) {
					return true;
				}
			}
			return false;
		}
		case POOL_BYTE_ARRAY:
			if (it == INT || it == REAL) {
				int index = p_index.operator int();
				const PoolVector<uint8_t> &arr = *_ptr_mem<PoolVector<uint8_t>>();
				int len = arr.size();
				if (len == 0) {
					return false;
				}
				PoolVector<uint8_t>::Read r = arr.read();
				for (int i = 0; i < len; i++) {
					// Both sides compare as ints, not as bytes: 257 cut to a byte would be 1 and
					// be found by mistake. A float is truncated first, so 2.7 finds a 2.
					if ((int)r[i] == index) {
						return true;
					}
				}
				return false;
			}
			break;
		case POOL_INT_ARRAY:
			if (it == INT || it == REAL) {
				return _pool_has<int>(*_ptr_mem<PoolVector<int>>(), p_index.operator int());
			}
			break;
		case POOL_REAL_ARRAY:
			if (it == INT || it == REAL) {
				// The value is brought to the stored precision first. Where real_t is a single
				// float, a double 0.1 would not equal the stored 0.1, but once narrowed it does.
				return _pool_has<real_t>(*_ptr_mem<PoolVector<real_t>>(), p_index.operator real_t());
			}
			break;
		case POOL_STRING_ARRAY:
			if (it == STRING) {
				return _pool_has<String>(*_ptr_mem<PoolVector<String>>(), *p_index._ptr_mem<String>());
			}
			break;
		case POOL_VECTOR2_ARRAY:
			if (it == VECTOR2) {
				return _pool_has<Vector2>(*_ptr_mem<PoolVector<Vector2>>(), *p_index._ptr_mem<Vector2>());
			}
			break;
		case POOL_VECTOR3_ARRAY:
			if (it == VECTOR3) {
				return _pool_has<Vector3>(*_ptr_mem<PoolVector<Vector3>>(), *p_index._ptr_mem<Vector3>());
			}
			break;
		case POOL_COLOR_ARRAY:
			if (it == COLOR) {
				return _pool_has<Color>(*_ptr_mem<PoolVector<Color>>(), *p_index._ptr_mem<Color>());
			}
			break;
		default:
			break;
	}

	// Reached by break from the cases whose value type does not fit and by the types that hold
	// nothing; a search that ran and found nothing has already returned with the flag still true.
	if (r_valid) {
		*r_valid = false;
	}
	return false;
}
