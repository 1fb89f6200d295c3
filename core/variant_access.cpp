/*
 * Reads and writes the parts of a dynamic value by key or by interned name, and lists its
 * properties. For the math and colour types, a key or name is first turned into a Member, checked
 * against the type, and then handed to one shared reader or writer. Strings, arrays, dictionaries
 * and pool arrays are indexed or looked up directly, while object values pass the request on to
 * the object once it has been checked against the registry. The Member numbering ties the steps
 * together: the name tables are indexed by it and the index lookups do arithmetic on it, so both
 * must change together.
 */
#include "core/variant.h"

#include "core/core_string_names.h"
#include "core/object.h"
#include "core/property_info.h"
#include "core/variant_internal.h"

#include <math.h>

// Member access by key and by name. Nothing here reports: an access that does not fit the
// value is refused through the optional validity flag, with Nil as the read result and no
// change on a write.

typedef VariantInternal VI;

namespace {

// The members of the math and colour types. The COL_ ones are the basis columns of a
// Transform, reached by index only.
enum Member {
	// M_NONE sits below zero so that M_X is 0 and each value from M_X to M_A8 doubles as a
	// position in the name tables. The order matters elsewhere too: x, y, z and r, g, b, a are
	// reached by adding an index to the first of the run, and the colour check uses ranges of
	// values.
	M_NONE = -1,
	M_X,
	M_Y,
	M_Z,
	M_W,
	M_R,
	M_G,
	M_B,
	M_A,
	M_POSITION,
	M_SIZE,
	M_END,
	M_BASIS,
	M_ORIGIN,
	M_NORMAL,
	M_D,
	M_H,
	M_S,
	M_V,
	M_R8,
	M_G8,
	M_B8,
	M_A8,
	// These three follow the last named member, so their values lie past the end of the name
	// tables and no text or name lookup can produce them. They must stay consecutive, because the
	// column number is found by subtracting M_COL0.
	M_COL0,
	M_COL1,
	M_COL2,
};

} // namespace

// Position i holds the text of the Member with value i, for example 8 is "position" and M_POSITION
// is 8. A member added to the enum before M_COL0 needs its text at the same position here and in
// the table in _member_from_name.
static const char *_member_names[] = { "x", "y", "z", "w", "r", "g", "b", "a", "position", "size", "end", "basis", "origin", "normal", "d", "h", "s", "v", "r8", "g8", "b8", "a8" };
// Bounds the loops of both name lookups, so the interned table must have at least this many
// entries.
static const int _named_member_count = sizeof(_member_names) / sizeof(_member_names[0]);

// Which members each type has, in the order they are listed.
static bool _type_has_member(Variant::Type p_type, Member p_member) {
	switch (p_type) {
		case Variant::VECTOR2:
			return p_member == M_X || p_member == M_Y;
		case Variant::RECT2:
		case Variant::AABB:
			return p_member == M_POSITION || p_member == M_SIZE || p_member == M_END;
		case Variant::VECTOR3:
		case Variant::BASIS:
			return p_member == M_X || p_member == M_Y || p_member == M_Z;
		case Variant::TRANSFORM2D:
			return p_member == M_X || p_member == M_Y || p_member == M_ORIGIN;
		case Variant::PLANE:
			return p_member == M_NORMAL || p_member == M_X || p_member == M_Y || p_member == M_Z || p_member == M_D;
		case Variant::QUAT:
			return p_member == M_X || p_member == M_Y || p_member == M_Z || p_member == M_W;
		case Variant::TRANSFORM:
			return p_member == M_BASIS || p_member == M_ORIGIN || p_member == M_COL0 || p_member == M_COL1 || p_member == M_COL2;
		case Variant::COLOR:
			// Two ranges because the enum puts the members of other types between them: r, g, b, a
			// are 4 to 7, and h, s, v, r8, g8, b8, a8 are 15 to 21. Value 14, the plane's d, stays
			// outside.
			return (p_member >= M_R && p_member <= M_A) || (p_member >= M_H && p_member <= M_A8);
		default:
			return false;
	}
}

// Picks out the types that go through the Member route. The accessors test this before their own
// switch, so a type added here also needs its cases in _type_has_member, _get_member and
// _set_member, and in _member_from_index if it can be indexed.
static bool _is_member_type(Variant::Type p_type) {
	switch (p_type) {
		case Variant::VECTOR2:
		case Variant::RECT2:
		case Variant::VECTOR3:
		case Variant::TRANSFORM2D:
		case Variant::PLANE:
		case Variant::QUAT:
		case Variant::AABB:
		case Variant::BASIS:
		case Variant::TRANSFORM:
		case Variant::COLOR:
			return true;
		default:
			return false;
	}
}

// By interned name: identity comparisons only.
static Member _member_from_name(Variant::Type p_type, const StringName &p_name) {
	const CoreStringNames *names = CoreStringNames::get_singleton();
	// Same order as _member_names, since the loop position is cast straight to a Member.
	const StringName *table[] = { &names->x, &names->y, &names->z, &names->w, &names->r, &names->g, &names->b, &names->a, &names->position, &names->size, &names->end, &names->basis, &names->origin, &names->normal, &names->d, &names->h, &names->s, &names->v, &names->r8, &names->g8, &names->b8, &names->a8 };
	for (int i = 0; i < _named_member_count; i++) {
		if (p_name == *table[i]) {
			// Each name occurs once in the table, so the first match settles the answer: "w" on a
			// Vector2 matches at position 3, is not a member of that type, and gives M_NONE
			// without looking further.
			return _type_has_member(p_type, (Member)i) ? (Member)i : M_NONE;
		}
	}
	return M_NONE;
}

// The counterpart of _member_from_name for keys that arrive as String values; it compares
// characters instead of identities but gives the same Member for the same name.
static Member _member_from_text(Variant::Type p_type, const String &p_text) {
	for (int i = 0; i < _named_member_count; i++) {
		if (p_text == _member_names[i]) {
			return _type_has_member(p_type, (Member)i) ? (Member)i : M_NONE;
		}
	}
	return M_NONE;
}

// An index key: an int or (except for colours) a float, truncated; negative indices count
// from the end.
static bool _resolve_index(const Variant &p_key, int p_count, bool p_int_only, int &r_index) {
	Variant::Type t = p_key.get_type();
	// Bool keys and numeric text are refused here, before any conversion could turn them into a
	// number.
	if (t != Variant::INT && (p_int_only || t != Variant::REAL)) {
		return false;
	}
	// Kept in 64 bits until the range check has passed, so that a huge key cannot wrap into a
	// valid position when narrowed to int.
	int64_t index = p_key.operator long long();
	// With a count of 3, key -1 becomes 2 and is accepted, while -4 becomes -1 and is refused
	// below. A float is truncated first, so -0.5 is index 0 and not the last element.
	if (index < 0) {
		index += p_count;
	}
	// With a count of 0 every key fails here. On failure r_index is left unset, so callers must
	// not read it unless the result is true.
	if (index < 0 || index >= p_count) {
		return false;
	}
	r_index = (int)index;
	return true;
}

// Maps a position to a Member. Rect2, AABB, Plane and Quat have no case, so their members can be
// reached by name but not by index.
static Member _member_from_index(Variant::Type p_type, const Variant &p_key) {
	int index;
	switch (p_type) {
		case Variant::VECTOR2:
			return _resolve_index(p_key, 2, false, index) ? (Member)(M_X + index) : M_NONE;
		case Variant::VECTOR3:
		case Variant::BASIS:
			return _resolve_index(p_key, 3, false, index) ? (Member)(M_X + index) : M_NONE;
		case Variant::TRANSFORM2D: {
			static const Member members[] = { M_X, M_Y, M_ORIGIN };
			return _resolve_index(p_key, 3, false, index) ? members[index] : M_NONE;
		}
		case Variant::TRANSFORM: {
			// Index 3 is the origin, after the three basis columns, so -1 also reaches the origin.
			// The table is needed because M_ORIGIN does not follow the columns in the enum.
			static const Member members[] = { M_COL0, M_COL1, M_COL2, M_ORIGIN };
			return _resolve_index(p_key, 4, false, index) ? members[index] : M_NONE;
		}
		case Variant::COLOR:
			// Covers r, g, b and a; the hue, saturation, value and 8-bit members are reached by
			// name alone.
			return _resolve_index(p_key, 4, true, index) ? (Member)(M_R + index) : M_NONE;
		default:
			return M_NONE;
	}
}

// A String key is always taken as a member name, so "0" does not work as an index.
static Member _member_from_key(Variant::Type p_type, const Variant &p_key) {
	if (p_key.get_type() == Variant::STRING) {
		return _member_from_text(p_type, p_key.operator String());
	}
	return _member_from_index(p_type, p_key);
}

// The basis is stored by rows, so a column is gathered from one component of each row;
// _set_basis_column scatters it back the same way.
static Vector3 _basis_column(const Basis &p_basis, int p_column) {
	return Vector3(p_basis.rows[0][p_column], p_basis.rows[1][p_column], p_basis.rows[2][p_column]);
}

static void _set_basis_column(Basis &p_basis, int p_column, const Vector3 &p_value) {
	p_basis.rows[0][p_column] = p_value.x;
	p_basis.rows[1][p_column] = p_value.y;
	p_basis.rows[2][p_column] = p_value.z;
}

// A colour component as 0 to 255, halves rounded away from zero.
static int _component8(real_t p_component) {
	// A component of 0.5 gives 127.5 and then floor(128.0), which is 128; -0.5 gives -128. Nothing
	// is clamped to the 8-bit range: an overbright 2.0 reads as 510.
	double x = (double)p_component * 255.0;
	double rounded = x >= 0 ? floor(x + 0.5) : -floor(0.5 - x);
	// Through the saturating conversion: a huge component must not overflow.
	return Variant(rounded).operator int();
}

// The member must already have been checked against the type. The last branch of each case takes
// whatever is left over, so an M_NONE on a Vector2 would be read as y.
static Variant _get_member(const Variant &p_self, Member p_member) {
	switch (p_self.get_type()) {
		case Variant::VECTOR2: {
			const Vector2 &v = VI::get<Vector2>(p_self);
			return p_member == M_X ? v.x : v.y;
		}
		case Variant::RECT2: {
			const Rect2 &r = VI::get<Rect2>(p_self);
			if (p_member == M_POSITION) {
				return r.position;
			} else if (p_member == M_SIZE) {
				return r.size;
			}
			// The end is not stored but derived: position (2, 3) and size (4, 5) give (6, 8).
			return Vector2(r.position.x + r.size.x, r.position.y + r.size.y);
		}
		case Variant::VECTOR3: {
			const Vector3 &v = VI::get<Vector3>(p_self);
			return p_member == M_X ? v.x : (p_member == M_Y ? v.y : v.z);
		}
		case Variant::TRANSFORM2D: {
			const Transform2D &t = VI::transform2d(p_self);
			// Column 2 is the origin, which is what remains once x and y are ruled out.
			return t.columns[p_member == M_X ? 0 : (p_member == M_Y ? 1 : 2)];
		}
		case Variant::PLANE: {
			const Plane &p = VI::get<Plane>(p_self);
			switch (p_member) {
				case M_NORMAL:
					return p.normal;
				case M_X:
					return p.normal.x;
				case M_Y:
					return p.normal.y;
				case M_Z:
					return p.normal.z;
				default:
					return p.d;
			}
		}
		case Variant::QUAT: {
			const Quat &q = VI::get<Quat>(p_self);
			switch (p_member) {
				case M_X:
					return q.x;
				case M_Y:
					return q.y;
				case M_Z:
					return q.z;
				default:
					return q.w;
			}
		}
		case Variant::AABB: {
			const AABB &b = VI::aabb(p_self);
			if (p_member == M_POSITION) {
				return b.position;
			} else if (p_member == M_SIZE) {
				return b.size;
			}
			return Vector3(b.position.x + b.size.x, b.position.y + b.size.y, b.position.z + b.size.z);
		}
		case Variant::BASIS:
			// A basis exposes its columns, not its rows, as x, y and z; the subtraction turns the
			// member into column 0, 1 or 2.
			return _basis_column(VI::basis(p_self), p_member - M_X);
		case Variant::TRANSFORM: {
			const Transform &t = VI::transform(p_self);
			if (p_member == M_BASIS) {
				return t.basis;
			} else if (p_member == M_ORIGIN) {
				return t.origin;
			}
			return _basis_column(t.basis, p_member - M_COL0);
		}
		case Variant::COLOR: {
			const Color &c = VI::get<Color>(p_self);
			switch (p_member) {
				case M_R:
					return c.r;
				case M_G:
					return c.g;
				case M_B:
					return c.b;
				case M_A:
					return c.a;
				case M_H:
					// Hue, saturation and value are worked out from the colour on each read.
					return c.get_h();
				case M_S:
					return c.get_s();
				case M_V:
					return c.get_v();
				case M_R8:
					return _component8(c.r);
				case M_G8:
					return _component8(c.g);
				case M_B8:
					return _component8(c.b);
				default:
					return _component8(c.a);
			}
		}
		default:
			return Variant();
	}
}

// Guards the numeric writes. Bools and strings do not count as numbers, although the float
// conversion would accept being called on them.
static _FORCE_INLINE_ bool _is_number(const Variant &p_value) {
	return p_value.get_type() == Variant::INT || p_value.get_type() == Variant::REAL;
}

// Writes one member in place. The keyed write of a plane's "d" takes any value through the
// float conversion; every other write takes only the value types the member holds.
static bool _set_member(Variant &p_self, Member p_member, const Variant &p_value, bool p_keyed) {
	// Each case tests the value's type before it touches p_self, so a refused write leaves the
	// value as it was. As in _get_member, the final branch stands for the last member, so the
	// caller must have ruled out M_NONE.
	const Variant::Type vt = p_value.get_type();
	switch (p_self.get_type()) {
		case Variant::VECTOR2: {
			if (!_is_number(p_value)) {
				return false;
			}
			Vector2 &v = VI::get<Vector2>(p_self);
			(p_member == M_X ? v.x : v.y) = p_value.operator real_t();
			return true;
		}
		case Variant::RECT2: {
			if (vt != Variant::VECTOR2) {
				return false;
			}
			Rect2 &r = VI::get<Rect2>(p_self);
			Vector2 value = p_value.operator Vector2();
			if (p_member == M_POSITION) {
				r.position = value;
			} else if (p_member == M_SIZE) {
				r.size = value;
			} else {
				// Writing the end keeps the position and changes the size: with position (2, 3),
				// an end of (6, 8) gives size (4, 5). An end before the position gives a negative
				// size.
				r.size = Vector2(value.x - r.position.x, value.y - r.position.y);
			}
			return true;
		}
		case Variant::VECTOR3: {
			if (!_is_number(p_value)) {
				return false;
			}
			Vector3 &v = VI::get<Vector3>(p_self);
			(p_member == M_X ? v.x : (p_member == M_Y ? v.y : v.z)) = p_value.operator real_t();
			return true;
		}
		case Variant::TRANSFORM2D: {
			if (vt != Variant::VECTOR2) {
				return false;
			}
			// The matrix lives in a heap box that no other variant shares, so writing through the
			// reference cannot change copies of this value. The same holds for AABB, Basis and
			// Transform.
			VI::transform2d(p_self).columns[p_member == M_X ? 0 : (p_member == M_Y ? 1 : 2)] = p_value.operator Vector2();
			return true;
		}
		case Variant::PLANE: {
			Plane &p = VI::get<Plane>(p_self);
			if (p_member == M_NORMAL) {
				if (vt != Variant::VECTOR3) {
					return false;
				}
				p.normal = p_value.operator Vector3();
				return true;
			}
			// Comes before the number test on purpose: a value that does not convert still counts
			// as a valid write and stores the conversion's default. With p_keyed false, d falls
			// through to the number test like x, y and z.
			if (p_member == M_D && p_keyed) {
				p.d = p_value.operator real_t();
				return true;
			}
			if (!_is_number(p_value)) {
				return false;
			}
			real_t n = p_value.operator real_t();
			switch (p_member) {
				case M_X:
					p.normal.x = n;
					break;
				case M_Y:
					p.normal.y = n;
					break;
				case M_Z:
					p.normal.z = n;
					break;
				default:
					p.d = n;
					break;
			}
			return true;
		}
		case Variant::QUAT: {
			if (!_is_number(p_value)) {
				return false;
			}
			Quat &q = VI::get<Quat>(p_self);
			real_t n = p_value.operator real_t();
			switch (p_member) {
				case M_X:
					q.x = n;
					break;
				case M_Y:
					q.y = n;
					break;
				case M_Z:
					q.z = n;
					break;
				default:
					q.w = n;
					break;
			}
			return true;
		}
		case Variant::AABB: {
			if (vt != Variant::VECTOR3) {
				return false;
			}
			AABB &b = VI::aabb(p_self);
			Vector3 value = p_value.operator Vector3();
			if (p_member == M_POSITION) {
				b.position = value;
			} else if (p_member == M_SIZE) {
				b.size = value;
			} else {
				// As for Rect2, the position stays put and the size absorbs the change.
				b.size = Vector3(value.x - b.position.x, value.y - b.position.y, value.z - b.position.z);
			}
			return true;
		}
		case Variant::BASIS: {
			if (vt != Variant::VECTOR3) {
				return false;
			}
			_set_basis_column(VI::basis(p_self), p_member - M_X, p_value.operator Vector3());
			return true;
		}
		case Variant::TRANSFORM: {
			Transform &t = VI::transform(p_self);
			if (p_member == M_BASIS) {
				if (vt != Variant::BASIS) {
					return false;
				}
				t.basis = p_value.operator Basis();
				return true;
			}
			// Both the origin and the three columns take a Vector3, so one test covers the rest of
			// the members.
			if (vt != Variant::VECTOR3) {
				return false;
			}
			if (p_member == M_ORIGIN) {
				t.origin = p_value.operator Vector3();
			} else {
				_set_basis_column(t.basis, p_member - M_COL0, p_value.operator Vector3());
			}
			return true;
		}
		case Variant::COLOR: {
			if (!_is_number(p_value)) {
				return false;
			}
			Color &c = VI::get<Color>(p_self);
			switch (p_member) {
				case M_R:
					c.r = p_value.operator real_t();
					break;
				case M_G:
					c.g = p_value.operator real_t();
					break;
				case M_B:
					c.b = p_value.operator real_t();
					break;
				case M_A:
					c.a = p_value.operator real_t();
					break;
				case M_H:
					// The two components not being written are read back from the current colour,
					// and alpha is passed along so that it is kept.
					c.set_hsv(p_value.operator real_t(), c.get_s(), c.get_v(), c.a);
					break;
				case M_S:
					c.set_hsv(c.get_h(), p_value.operator real_t(), c.get_v(), c.a);
					break;
				case M_V:
					c.set_hsv(c.get_h(), c.get_s(), p_value.operator real_t(), c.a);
					break;
				default: {
					// The factor is 1/255, the reverse of _component8: 51 becomes about 0.2 and
					// 255 about 1.0. The product is formed in double and narrowed once, and values
					// beyond 255 are not clamped.
					float component = (float)(p_value.operator double() * 0.00392156862745098);
					if (p_member == M_R8) {
						c.r = component;
					} else if (p_member == M_G8) {
						c.g = component;
					} else if (p_member == M_B8) {
						c.b = component;
					} else {
						c.a = component;
					}
				} break;
			}
			return true;
		}
		default:
			return false;
	}
}

// Sequences.

template <class T>
static bool _pool_get(const Variant &p_self, const Variant &p_key, Variant &r_value) {
	const PoolVector<T> &arr = VI::get<PoolVector<T>>(p_self);
	int index;
	// On a bad index r_value is left alone, so the caller's result stays Nil.
	if (!_resolve_index(p_key, arr.size(), false, index)) {
		return false;
	}
	r_value = Variant(arr[index]);
	return true;
}

// Stores one element in place. The caller has already checked and converted the value, so the
// index is all that can fail; an index past the end is refused and does not grow the array.
template <class T>
static bool _pool_set(Variant &p_self, const Variant &p_key, const T &p_value) {
	PoolVector<T> &arr = VI::get<PoolVector<T>>(p_self);
	int index;
	if (!_resolve_index(p_key, arr.size(), false, index)) {
		return false;
	}
	arr.set(index, p_value);
	return true;
}

// The result and the flag are gathered in locals and settled at the end, so each case just sets
// them on success and any case that does nothing counts as a refusal.
Variant Variant::get(const Variant &p_index, bool *r_valid) const {
	bool valid = false;
	Variant ret;

	if (_is_member_type(type)) {
		Member m = _member_from_key(type, p_index);
		if (m != M_NONE) {
			ret = _get_member(*this, m);
			valid = true;
		}
	} else {
		switch (type) {
			case STRING: {
				const String &str = *_ptr_mem<String>();
				int index;
				if (_resolve_index(p_index, str.length(), false, index)) {
					// A character is returned as a string of length one.
					ret = str.substr(index, 1);
					valid = true;
				}
			} break;
			case ARRAY: {
				const Array &arr = *_ptr_mem<Array>();
				int index;
				if (_resolve_index(p_index, arr.size(), false, index)) {
					ret = arr.get(index);
					valid = true;
				}
			} break;
			case DICTIONARY: {
				// Looking up through a pointer tells a missing key from a key that holds Nil: both
				// read as Nil, but only the second is valid.
				const Variant *value = _ptr_mem<Dictionary>()->getptr(p_index);
				if (value) {
					ret = *value;
					valid = true;
				}
			} break;
			case OBJECT: {
				// Null for an empty or already freed object, in which case valid stays false.
				Object *obj = _get_obj_checked();
				if (obj) {
					// Text keys are treated as property names; keys of other types go to the
					// object's separate route for arbitrary keys.
					if (p_index.get_type() == STRING) {
						ret = VariantObjectAccess::get(obj, StringName(p_index.operator String()), &valid);
					} else {
						ret = VariantObjectAccess::getvar(obj, p_index, &valid);
					}
				}
			} break;
			case POOL_BYTE_ARRAY:
				valid = _pool_get<uint8_t>(*this, p_index, ret);
				break;
			case POOL_INT_ARRAY:
				valid = _pool_get<int>(*this, p_index, ret);
				break;
			case POOL_REAL_ARRAY:
				valid = _pool_get<real_t>(*this, p_index, ret);
				break;
			case POOL_STRING_ARRAY:
				valid = _pool_get<String>(*this, p_index, ret);
				break;
			case POOL_VECTOR2_ARRAY:
				valid = _pool_get<Vector2>(*this, p_index, ret);
				break;
			case POOL_VECTOR3_ARRAY:
				valid = _pool_get<Vector3>(*this, p_index, ret);
				break;
			case POOL_COLOR_ARRAY:
				valid = _pool_get<Color>(*this, p_index, ret);
				break;
			default:
				break;
		}
	}

	// An object may hand back something along with a false flag; clearing it here keeps the rule
	// that a refused read gives Nil.
	if (!valid) {
		ret = Variant();
	}
	if (r_valid) {
		*r_valid = valid;
	}
	return ret;
}

// The keyed write. Values must fit the target: numbers for numeric pool arrays, the exact element
// type for the others, while arrays and dictionaries take anything.
void Variant::set(const Variant &p_index, const Variant &p_value, bool *r_valid) {
	bool valid = false;
	const Type vt = p_value.get_type();

	if (_is_member_type(type)) {
		Member m = _member_from_key(type, p_index);
		// _set_member must not see M_NONE, since its final branches would take it for the last
		// member.
		if (m != M_NONE) {
			valid = _set_member(*this, m, p_value, true);
		}
	} else {
		switch (type) {
			case STRING: {
				String &str = *_ptr_mem<String>();
				int index;
				if (!_resolve_index(p_index, str.length(), false, index)) {
					break;
				}
				String chr;
				if (vt == INT || vt == REAL) {
					// A number is taken as a character code, not as digits.
					chr = String::chr(p_value.operator wchar_t());
				} else if (vt == STRING) {
					chr = p_value.operator String();
				} else {
					break;
				}
				// The replacement may be longer than one character: putting "XY" at index 1 of
				// "abc" gives "a" + "XY" + "c", so the length can change. The count for the tail
				// is larger than what remains and relies on substr stopping at the end of the
				// text.
				str = str.substr(0, index) + chr + str.substr(index + 1, str.length());
				valid = true;
			} break;
			case ARRAY: {
				Array &arr = *_ptr_mem<Array>();
				int index;
				if (_resolve_index(p_index, arr.size(), false, index)) {
					// The array is a shared handle, so the change is seen by every variant that
					// holds the same array. Dictionary writes behave likewise.
					arr.set(index, p_value);
					valid = true;
				}
			} break;
			// A missing key is added, so this write has no way to be refused.
			case DICTIONARY:
				(*_ptr_mem<Dictionary>())[p_index] = p_value;
				valid = true;
				break;
			case OBJECT: {
				Object *obj = _get_obj_checked();
				if (obj) {
					if (p_index.get_type() == STRING) {
						VariantObjectAccess::set(obj, StringName(p_index.operator String()), p_value, &valid);
					} else {
						VariantObjectAccess::setvar(obj, p_index, p_value, &valid);
					}
				}
			} break;
			case POOL_BYTE_ARRAY:
				// The value's type is tested before the index, and a failed test leaves valid
				// false without touching the array.
				if (vt == INT || vt == REAL) {
					valid = _pool_set<uint8_t>(*this, p_index, p_value.operator unsigned char());
				}
				break;
			case POOL_INT_ARRAY:
				if (vt == INT || vt == REAL) {
					valid = _pool_set<int>(*this, p_index, p_value.operator int());
				}
				break;
			case POOL_REAL_ARRAY:
				if (vt == INT || vt == REAL) {
					valid = _pool_set<real_t>(*this, p_index, p_value.operator real_t());
				}
				break;
			// Numbers are not turned into text here, unlike the single-character write on a
			// String.
			case POOL_STRING_ARRAY:
				if (vt == STRING) {
					valid = _pool_set<String>(*this, p_index, p_value.operator String());
				}
				break;
			case POOL_VECTOR2_ARRAY:
				if (vt == VECTOR2) {
					valid = _pool_set<Vector2>(*this, p_index, p_value.operator Vector2());
				}
				break;
			case POOL_VECTOR3_ARRAY:
				if (vt == VECTOR3) {
					valid = _pool_set<Vector3>(*this, p_index, p_value.operator Vector3());
				}
				break;
			case POOL_COLOR_ARRAY:
				if (vt == COLOR) {
					valid = _pool_set<Color>(*this, p_index, p_value.operator Color());
				}
				break;
			default:
				break;
		}
	}

	if (r_valid) {
		*r_valid = valid;
	}
}

// Access by interned name, the cheaper route for members and objects because no String has to be
// built. The remaining types go through get with the name as key, which finds dictionary entries
// but is refused by strings and arrays, as text is no index.
Variant Variant::get_named(const StringName &p_index, bool *r_valid) const {
	if (_is_member_type(type)) {
		Member m = _member_from_name(type, p_index);
		if (r_valid) {
			*r_valid = m != M_NONE;
		}
		return m != M_NONE ? _get_member(*this, m) : Variant();
	}
	if (type == OBJECT) {
		Object *obj = _get_obj_checked();
		// The object access that would otherwise fill in the flag is skipped, so it has to be
		// written here.
		if (!obj) {
			if (r_valid) {
				*r_valid = false;
			}
			return Variant();
		}
		return VariantObjectAccess::get(obj, p_index, r_valid);
	}
	return get(Variant(p_index), r_valid);
}

void Variant::set_named(const StringName &p_index, const Variant &p_value, bool *r_valid) {
	if (_is_member_type(type)) {
		Member m = _member_from_name(type, p_index);
		// The short circuit keeps M_NONE away from _set_member. Passing false for p_keyed makes a
		// plane's d accept numbers alone, unlike the same write through set.
		bool valid = m != M_NONE && _set_member(*this, m, p_value, false);
		if (r_valid) {
			*r_valid = valid;
		}
		return;
	}
	if (type == OBJECT) {
		Object *obj = _get_obj_checked();
		if (!obj) {
			if (r_valid) {
				*r_valid = false;
			}
			return;
		}
		VariantObjectAccess::set(obj, p_index, p_value, r_valid);
		return;
	}
	set(Variant(p_index), p_value, r_valid);
}

// Appends to the caller's list without clearing it; p_list must not be null. The names for the
// math and colour types must agree with _type_has_member, while the index-only columns of a
// Transform are left out.
void Variant::get_property_list(List<PropertyInfo> *p_list) const {
	if (type == OBJECT) {
		Object *obj = _get_obj_checked();
		// A freed or empty object adds nothing to the list.
		if (obj) {
			VariantObjectAccess::get_property_list(obj, p_list);
		}
		return;
	}
	switch (type) {
		case VECTOR2:
			p_list->push_back(PropertyInfo(Variant::REAL, "x"));
			p_list->push_back(PropertyInfo(Variant::REAL, "y"));
			break;
		case RECT2:
			p_list->push_back(PropertyInfo(Variant::VECTOR2, "position"));
			p_list->push_back(PropertyInfo(Variant::VECTOR2, "size"));
			p_list->push_back(PropertyInfo(Variant::VECTOR2, "end"));
			break;
		case VECTOR3:
			p_list->push_back(PropertyInfo(Variant::REAL, "x"));
			p_list->push_back(PropertyInfo(Variant::REAL, "y"));
			p_list->push_back(PropertyInfo(Variant::REAL, "z"));
			break;
		case TRANSFORM2D:
			p_list->push_back(PropertyInfo(Variant::VECTOR2, "x"));
			p_list->push_back(PropertyInfo(Variant::VECTOR2, "y"));
			p_list->push_back(PropertyInfo(Variant::VECTOR2, "origin"));
			break;
		case PLANE:
			p_list->push_back(PropertyInfo(Variant::VECTOR3, "normal"));
			p_list->push_back(PropertyInfo(Variant::REAL, "x"));
			p_list->push_back(PropertyInfo(Variant::REAL, "y"));
			p_list->push_back(PropertyInfo(Variant::REAL, "z"));
			p_list->push_back(PropertyInfo(Variant::REAL, "d"));
			break;
		case QUAT:
			p_list->push_back(PropertyInfo(Variant::REAL, "x"));
			p_list->push_back(PropertyInfo(Variant::REAL, "y"));
			p_list->push_back(PropertyInfo(Variant::REAL, "z"));
			p_list->push_back(PropertyInfo(Variant::REAL, "w"));
			break;
		case AABB:
			p_list->push_back(PropertyInfo(Variant::VECTOR3, "position"));
			p_list->push_back(PropertyInfo(Variant::VECTOR3, "size"));
			p_list->push_back(PropertyInfo(Variant::VECTOR3, "end"));
			break;
		case BASIS:
			p_list->push_back(PropertyInfo(Variant::VECTOR3, "x"));
			p_list->push_back(PropertyInfo(Variant::VECTOR3, "y"));
			p_list->push_back(PropertyInfo(Variant::VECTOR3, "z"));
			break;
		case TRANSFORM:
			p_list->push_back(PropertyInfo(Variant::BASIS, "basis"));
			p_list->push_back(PropertyInfo(Variant::VECTOR3, "origin"));
			break;
		case COLOR: {
			static const char *floats[] = { "r", "g", "b", "a", "h", "s", "v" };
			// Listed as integers because reading them gives the rounded result of _component8,
			// although a write accepts floats too.
			static const char *ints[] = { "r8", "g8", "b8", "a8" };
			for (int i = 0; i < 7; i++) {
				p_list->push_back(PropertyInfo(Variant::REAL, floats[i]));
			}
			for (int i = 0; i < 4; i++) {
				p_list->push_back(PropertyInfo(Variant::INT, ints[i]));
			}
		} break;
		case DICTIONARY: {
			List<Variant> keys;
			_ptr_mem<Dictionary>()->get_key_list(&keys);
			for (List<Variant>::Element *E = keys.front(); E; E = E->next()) {
				// Only text keys can serve as property names, so entries with other keys are
				// passed over. The type given is that of the key, whatever the entry holds.
				if (E->get().get_type() == STRING) {
					p_list->push_back(PropertyInfo(Variant::STRING, E->get().operator String()));
				}
			}
		} break;
		default:
			break;
	}
}
