/*
 * Turns variants into C++ values, answers which type conversions are allowed, and builds variants
 * from typed containers. The two can_convert functions only consult the type tables, while the
 * operators switch on the stored type and do not ask the tables first. Conversions to a pool or an
 * array return the stored container when the type already matches and otherwise rebuild it element
 * by element, each element passing through a temporary variant and the scalar or math operators
 * above. The Vector operators build on those pool and array results, so a change to a scalar rule
 * also reaches the containers.
 */
#include "core/variant.h"
#include "core/variant_internal.h"

#include "core/core_string_names.h"
#include "core/io/ip_address.h"
#include "core/math/math_funcs.h"
#include "core/object.h"

// Conversions out of a variant: never failing, an unaccepted source gives the target's
// default value. Float to integer conversions truncate toward zero and saturate at the
// target's limits (NaN gives 0), so no conversion is undefined behaviour.

static int64_t _real_to_int64(double p_real) {
	// Only NaN differs from itself. It has to be caught first, because both range tests below are
	// false for NaN and it would reach the cast.
	if (p_real != p_real) {
		return 0;
	}
	// This is 2 to the power 63, which a double holds exactly; INT64_MAX itself has no exact
	// double. The test includes the limit because that value is already one too large.
	if (p_real >= 9223372036854775808.0) {
		return INT64_MAX;
	}
	if (p_real <= -9223372036854775808.0) {
		return INT64_MIN;
	}
	// The value is now inside the range, so the cast only drops the fraction: -1.5 gives -1.
	return (int64_t)p_real;
}

// The narrow targets truncate to 16 bits first and then keep the low bits of their width
// (so -1.5 as a byte is 255 and 300.7 is 44).
static int16_t _real_to_int16(double p_real) {
	if (p_real != p_real) {
		return 0;
	}
	// Nothing is lost at the edge: 32767.9 would truncate to 32767 anyway.
	if (p_real >= 32767.0) {
		return INT16_MAX;
	}
	if (p_real <= -32768.0) {
		return INT16_MIN;
	}
	return (int16_t)p_real;
}

static uint64_t _real_to_uint64(double p_real) {
	if (p_real != p_real) {
		return 0;
	}
	if (p_real >= 18446744073709551616.0) {
		return UINT64_MAX;
	}
	// The signed cast covers only values below 2 to the power 63, so that amount is taken off
	// first and put back as a bit. For 2 to the power 63 plus 2048, the cast sees 2048.
	if (p_real >= 9223372036854775808.0) {
		// Doubles from 2^63 up keep their magnitude through the top bit.
		return (uint64_t)(int64_t)(p_real - 9223372036854775808.0) | (uint64_t(1) << 63);
	}
	return (uint64_t)_real_to_int64(p_real);
}

// The conversion tables: per target, the accepted (or refused) source types.

static const Variant::Type *_loose_accepted(Variant::Type p_to, bool &r_refused_list) {
	// Each list ends with NIL, so NIL can never be an entry; the callers settle it before they
	// search. The lists are static, which keeps the returned pointer valid after the call.
	static const Variant::Type bool_t[] = { Variant::INT, Variant::REAL, Variant::STRING, Variant::NIL };
	static const Variant::Type int_t[] = { Variant::BOOL, Variant::REAL, Variant::STRING, Variant::NIL };
	static const Variant::Type real_t_[] = { Variant::BOOL, Variant::INT, Variant::STRING, Variant::NIL };
	// The one list with the opposite meaning: it names the types that do not convert to a string,
	// and whatever is absent is accepted.
	static const Variant::Type string_refused[] = { Variant::OBJECT, Variant::NIL };
	static const Variant::Type transform2d_t[] = { Variant::TRANSFORM, Variant::NIL };
	static const Variant::Type quat_t[] = { Variant::BASIS, Variant::NIL };
	static const Variant::Type basis_t[] = { Variant::QUAT, Variant::VECTOR3, Variant::NIL };
	static const Variant::Type transform_t[] = { Variant::TRANSFORM2D, Variant::QUAT, Variant::BASIS, Variant::NIL };
	static const Variant::Type color_t[] = { Variant::STRING, Variant::INT, Variant::NIL };
	static const Variant::Type node_path_t[] = { Variant::STRING, Variant::NIL };
	static const Variant::Type rid_t[] = { Variant::OBJECT, Variant::NIL };
	// Holds just the terminator, so no other listed type converts to an object.
	static const Variant::Type object_t[] = { Variant::NIL };
	static const Variant::Type array_t[] = { Variant::POOL_BYTE_ARRAY, Variant::POOL_INT_ARRAY, Variant::POOL_STRING_ARRAY, Variant::POOL_REAL_ARRAY, Variant::POOL_COLOR_ARRAY, Variant::POOL_VECTOR2_ARRAY, Variant::POOL_VECTOR3_ARRAY, Variant::NIL };
	static const Variant::Type pool_t[] = { Variant::ARRAY, Variant::NIL };

	// Set on entry because callers pass an uninitialised bool and read it afterwards.
	r_refused_list = false;
	switch (p_to) {
		case Variant::BOOL:
			return bool_t;
		case Variant::INT:
			return int_t;
		case Variant::REAL:
			return real_t_;
		case Variant::STRING:
			r_refused_list = true;
			return string_refused;
		case Variant::TRANSFORM2D:
			return transform2d_t;
		case Variant::QUAT:
			return quat_t;
		case Variant::BASIS:
			return basis_t;
		case Variant::TRANSFORM:
			return transform_t;
		case Variant::COLOR:
			return color_t;
		case Variant::NODE_PATH:
			return node_path_t;
		case Variant::_RID:
			return rid_t;
		case Variant::OBJECT:
			return object_t;
		case Variant::ARRAY:
			return array_t;
		case Variant::POOL_BYTE_ARRAY:
		case Variant::POOL_INT_ARRAY:
		case Variant::POOL_REAL_ARRAY:
		case Variant::POOL_STRING_ARRAY:
		case Variant::POOL_VECTOR2_ARRAY:
		case Variant::POOL_VECTOR3_ARRAY:
		case Variant::POOL_COLOR_ARRAY:
			return pool_t;
		// Targets without a list, such as RECT2 or DICTIONARY, accept only their own type.
		default:
			return nullptr;
	}
}

// Differs from the loose tables in four targets: bool, int and real no longer take a string, and a
// string is taken only from a node path. Other targets fall through to the loose list.
static const Variant::Type *_strict_accepted(Variant::Type p_to) {
	static const Variant::Type bool_t[] = { Variant::INT, Variant::REAL, Variant::NIL };
	static const Variant::Type int_t[] = { Variant::BOOL, Variant::REAL, Variant::NIL };
	static const Variant::Type real_t_[] = { Variant::BOOL, Variant::INT, Variant::NIL };
	static const Variant::Type string_t[] = { Variant::NODE_PATH, Variant::NIL };

	switch (p_to) {
		case Variant::BOOL:
			return bool_t;
		case Variant::INT:
			return int_t;
		case Variant::REAL:
			return real_t_;
		case Variant::STRING:
			return string_t;
		default: {
			bool refused;
			const Variant::Type *list = _loose_accepted(p_to, refused);
			// A list of refused types must not be read as accepted ones. STRING, the one target
			// with such a list, is already handled above.
			return refused ? nullptr : list;
		}
	}
}

// The list must not be null and must end with NIL, which is what stops the loop. A list holding
// only the terminator gives false.
static bool _list_has(const Variant::Type *p_list, Variant::Type p_type) {
	for (int i = 0; p_list[i] != Variant::NIL; i++) {
		if (p_list[i] == p_type) {
			return true;
		}
	}
	return false;
}

// The order of the tests matters, since the table lookup relies on NIL and equal types being
// settled beforehand. A string to an int is allowed here and refused by the strict version.
bool Variant::can_convert(Variant::Type p_type_from, Variant::Type p_type_to) {
	if (p_type_from == p_type_to) {
		return true;
	}
	if (p_type_to == NIL) {
		return true;
	}
	// Has to come before the lookup. NIL is never found in a list, and for a string target, where
	// not found means accepted, it would wrongly pass.
	if (p_type_from == NIL) {
		return p_type_to == OBJECT;
	}
	// Keeps numbers outside the enumeration away from the tables.
	if (p_type_to < 1 || p_type_to >= VARIANT_MAX) {
		return false;
	}
	bool refused_list;
	const Type *list = _loose_accepted(p_type_to, refused_list);
	if (!list) {
		return false;
	}
	// For a string target the search result is inverted: INT is not among the refused types, so it
	// converts; OBJECT is, so it does not.
	return refused_list ? !_list_has(list, p_type_from) : _list_has(list, p_type_from);
}

bool Variant::can_convert_strict(Variant::Type p_type_from, Variant::Type p_type_to) {
	if (p_type_from == p_type_to) {
		return true;
	}
	if (p_type_to == NIL) {
		return true;
	}
	if (p_type_from == NIL) {
		return p_type_to == OBJECT;
	}
	if (p_type_to < 1 || p_type_to >= VARIANT_MAX) {
		return false;
	}
	const Type *list = _strict_accepted(p_type_to);
	// A null list means no other type is accepted, and the test must come first because the search
	// reads the list at once.
	return list && _list_has(list, p_type_from);
}

// Scalars.

bool Variant::booleanize() const {
	return !is_zero();
}

Variant::operator bool() const {
	return booleanize();
}

Variant::operator signed int() const {
	switch (type) {
		case BOOL:
			return _data._bool ? 1 : 0;
		case INT:
			// Keeps the low 32 bits rather than saturating: 4294967301, which is 2 to the power 32
			// plus 5, gives 5.
			return (int)_data._int;
		case REAL:
			return Math::truncate_to_int(_data._real);
		case STRING:
			return _ptr_mem<String>()->to_int();
		default:
			return 0;
	}
}

Variant::operator unsigned int() const {
	switch (type) {
		case BOOL:
			return _data._bool ? 1 : 0;
		case INT:
			return (unsigned int)_data._int;
		case REAL:
			// Goes through 64 bits so that values above the signed 32-bit range survive:
			// 3000000000.0 stays as it is. A negative one wraps, so -1.0 gives 4294967295.
			return (unsigned int)_real_to_int64(_data._real);
		case STRING:
			return (unsigned int)_ptr_mem<String>()->to_int();
		default:
			return 0;
	}
}

Variant::operator long long() const {
	switch (type) {
		case BOOL:
			return _data._bool ? 1 : 0;
		case INT:
			return _data._int;
		case REAL:
			return _real_to_int64(_data._real);
		case STRING:
			// The 64-bit parse keeps digits that the 32-bit to_int used by the narrower targets
			// cannot hold.
			return _ptr_mem<String>()->to_int64();
		default:
			return 0;
	}
}

Variant::operator unsigned long long() const {
	switch (type) {
		case BOOL:
			return _data._bool ? 1 : 0;
		case INT:
			return (uint64_t)_data._int;
		case REAL:
			return _real_to_uint64(_data._real);
		case STRING:
			// A 32-bit parse, sign-extended.
			return (uint64_t)(int64_t)_ptr_mem<String>()->to_int();
		default:
			return 0;
	}
}

Variant::operator long() const {
	// The width of long depends on the platform. Where it has 32 bits, as on Windows, this cast
	// narrows the 64-bit result.
	return (long)operator long long();
}

Variant::operator unsigned long() const {
	return (unsigned long)operator unsigned long long();
}

Variant::operator signed short() const {
	switch (type) {
		case BOOL:
			return _data._bool ? 1 : 0;
		case INT:
			return (signed short)_data._int;
		case REAL:
			return _real_to_int16(_data._real);
		case STRING:
			return (signed short)_ptr_mem<String>()->to_int();
		default:
			return 0;
	}
}

Variant::operator unsigned short() const {
	switch (type) {
		case BOOL:
			return _data._bool ? 1 : 0;
		case INT:
			return (unsigned short)_data._int;
		case REAL:
			// Uses the int conversion and not the 16-bit one, which would stop at 32767: 40000.0
			// has to stay 40000 in an unsigned short.
			return (unsigned short)Math::truncate_to_int(_data._real);
		case STRING:
			return (unsigned short)_ptr_mem<String>()->to_int();
		default:
			return 0;
	}
}

Variant::operator signed char() const {
	switch (type) {
		case BOOL:
			return _data._bool ? 1 : 0;
		case INT:
			return (signed char)_data._int;
		case REAL:
			// Saturation happens at 16 bits, not at 8, so a large value keeps the low byte of
			// 32767: 70000.0 gives -1.
			return (signed char)_real_to_int16(_data._real);
		case STRING:
			return (signed char)_ptr_mem<String>()->to_int();
		default:
			return 0;
	}
}

Variant::operator unsigned char() const {
	switch (type) {
		case BOOL:
			return _data._bool ? 1 : 0;
		case INT:
			return (unsigned char)_data._int;
		case REAL:
			// The same path as for signed char, read as unsigned: 70000.0 becomes 32767 and then
			// 255.
			return (unsigned char)_real_to_int16(_data._real);
		case STRING:
			return (unsigned char)_ptr_mem<String>()->to_int();
		default:
			return 0;
	}
}

Variant::operator wchar_t() const {
	switch (type) {
		case BOOL:
			return _data._bool ? 1 : 0;
		case INT:
			return (wchar_t)_data._int;
		case REAL:
			return (wchar_t)Math::truncate_to_int(_data._real);
		case STRING:
			return (wchar_t)_ptr_mem<String>()->to_int();
		default:
			return 0;
	}
}

Variant::operator float() const {
	switch (type) {
		case BOOL:
			return _data._bool ? 1.0f : 0.0f;
		case INT:
			// A float holds whole numbers exactly only up to 2 to the power 24, so 16777217
			// becomes 16777216.
			return (float)_data._int;
		case REAL:
			return (float)_data._real;
		case STRING:
			return (float)_ptr_mem<String>()->to_double();
		default:
			return 0;
	}
}

Variant::operator double() const {
	switch (type) {
		case BOOL:
			return _data._bool ? 1.0 : 0.0;
		case INT:
			// Exact up to 2 to the power 53; larger integers may be rounded.
			return (double)_data._int;
		case REAL:
			return _data._real;
		case STRING:
			return _ptr_mem<String>()->to_double();
		default:
			return 0;
	}
}

Variant::operator Margin() const {
	// A plain cast with no range test, so a number that names no side passes through and the
	// receiver has to deal with it.
	return (Margin) operator int();
}

Variant::operator StringName() const {
	if (type == NODE_PATH) {
		const NodePath &np = *_ptr_mem<NodePath>();
		// A path made of one name and no subnames already holds a StringName, so it is returned
		// without building a string. Other paths, and the remaining types, go through their string
		// form below.
		if (np.get_name_count() == 1 && np.get_subname_count() == 0) {
			return np.get_name(0);
		}
	}
	return StringName(operator String());
}

// Math values.

Variant::operator Vector2() const {
	if (type == VECTOR2) {
		return *_ptr_mem<Vector2>();
	} else if (type == VECTOR3) {
		const Vector3 &v = *_ptr_mem<Vector3>();
		// Drops z, so (1, 2, 3) becomes (1, 2); converting back gives (1, 2, 0).
		return Vector2(v.x, v.y);
	}
	return Vector2();
}

Variant::operator Rect2() const {
	return type == RECT2 ? *_ptr_mem<Rect2>() : Rect2();
}

Variant::operator Vector3() const {
	if (type == VECTOR3) {
		return *_ptr_mem<Vector3>();
	} else if (type == VECTOR2) {
		const Vector2 &v = *_ptr_mem<Vector2>();
		return Vector3(v.x, v.y, 0);
	}
	return Vector3();
}

Variant::operator Plane() const {
	return type == PLANE ? *_ptr_mem<Plane>() : Plane();
}

// The leading colons name the global class, because inside Variant the plain name AABB is the
// enumeration value tested here.
Variant::operator ::AABB() const {
	return type == AABB ? *_data._aabb : ::AABB();
}

Variant::operator Quat() const {
	switch (type) {
		case QUAT:
			return *_ptr_mem<Quat>();
		case BASIS:
			return _data._basis->get_quat();
		case TRANSFORM:
			// Only the rotation part is used; the origin is lost.
			return _data._transform->basis.get_quat();
		default:
			return Quat();
	}
}

Variant::operator Basis() const {
	switch (type) {
		case BASIS:
			return *_data._basis;
		case TRANSFORM:
			return _data._transform->basis;
		case QUAT: {
			Basis b;
			b.set_quat(*_ptr_mem<Quat>());
			return b;
		}
		case VECTOR3: {
			Basis b;
			// The vector is read as three Euler angles in radians, applied in the YXZ convention,
			// not as a scale or an axis.
			b.set_euler_yxz(*_ptr_mem<Vector3>());
			return b;
		}
		default:
			return Basis();
	}
}

Variant::operator Transform() const {
	switch (type) {
		case TRANSFORM:
			return *_data._transform;
		case BASIS:
			// A basis carries no position, so the origin becomes zero.
			return Transform(*_data._basis, Vector3());
		case QUAT: {
			Basis b;
			b.set_quat(*_ptr_mem<Quat>());
			return Transform(b, Vector3());
		}
		case TRANSFORM2D: {
			// The 2D axes are columns: x axis (a, b) and y axis (c, d) become the first two
			// columns of the 3D basis.
			const Transform2D &t = *_data._transform2d;
			// Starts as the identity, and the entries not written below rely on that: the third
			// axis stays (0, 0, 1) and the origin's z stays 0.
			Transform m;
			// The indices swap because the 2D type is stored by column and the basis by row. With
			// x axis (1, 2), y axis (3, 4) and origin (5, 6), the first two rows become (1, 3, 0)
			// and (2, 4, 0) and the origin (5, 6, 0).
			m.basis.rows[0][0] = t.columns[0][0];
			m.basis.rows[1][0] = t.columns[0][1];
			m.basis.rows[0][1] = t.columns[1][0];
			m.basis.rows[1][1] = t.columns[1][1];
			m.origin[0] = t.columns[2][0];
			m.origin[1] = t.columns[2][1];
			return m;
		}
		default:
			return Transform();
	}
}

Variant::operator Transform2D() const {
	if (type == TRANSFORM2D) {
		return *_data._transform2d;
	} else if (type == TRANSFORM) {
		const Transform &t = *_data._transform;
		Transform2D m;
		// The exact reverse of the copy above, so a 2D transform survives the round trip. What a
		// 3D transform holds in its third row, third column and origin z is dropped.
		m.columns[0][0] = t.basis.rows[0][0];
		m.columns[0][1] = t.basis.rows[1][0];
		m.columns[1][0] = t.basis.rows[0][1];
		m.columns[1][1] = t.basis.rows[1][1];
		m.columns[2][0] = t.origin[0];
		m.columns[2][1] = t.origin[1];
		return m;
	}
	return Transform2D();
}

Variant::operator Color() const {
	switch (type) {
		case COLOR:
			return *_ptr_mem<Color>();
		case STRING:
			return Color::html(*_ptr_mem<String>());
		case INT:
			// Takes the low 32 bits as four colour bytes, red first and alpha last. A value such
			// as 0xFF0000FF turns negative as an int, and the unsigned cast restores its bits:
			// opaque red.
			return Color::hex((uint32_t)operator int());
		default:
			return Color();
	}
}

Variant::operator NodePath() const {
	if (type == NODE_PATH) {
		return *_ptr_mem<NodePath>();
	} else if (type == STRING) {
		return NodePath(operator String());
	}
	return NodePath();
}

// Objects and handles.

Variant::operator RefPtr() const {
	if (type == OBJECT) {
		return _get_obj().ref;
	}
	return RefPtr();
}

Variant::operator RID() const {
	if (type == _RID) {
		return *_ptr_mem<RID>();
	}
	if (type != OBJECT) {
		return RID();
	}
	const ObjData &od = _get_obj();
	// A held reference is asked directly; only other objects need the call by name further down.
	if (!od.ref.is_null()) {
		return od.ref.get_rid();
	}
	Object *obj = _get_obj_checked();
	// The checked access can yield null, and the call below needs a real object.
	if (!obj) {
		return RID();
	}
	Variant::CallError ce;
	Variant ret = VariantObjectAccess::call(obj, CoreStringNames::get_singleton()->get_rid, nullptr, 0, ce);
	// Both tests are needed: the object may not have the method, and a method of that name may
	// return something else. Either case ends in an empty RID.
	if (ce.error == Variant::CallError::CALL_OK && ret.get_type() == Variant::_RID) {
		// Converts through this same operator, but the type is now _RID, so it stops at the first
		// branch.
		return ret;
	}
	return RID();
}

Variant::operator Object *() const {
	return _get_obj_checked();
}

Variant::operator Dictionary() const {
	if (type == DICTIONARY) {
		return *_ptr_mem<Dictionary>();
	}
	return Dictionary();
}

Variant::operator IP_Address() const {
	if (type == POOL_REAL_ARRAY || type == POOL_INT_ARRAY || type == POOL_BYTE_ARRAY) {
		PoolVector<int> addr = operator PoolVector<int>();
		// Exactly four numbers are taken as the four parts of an address, in order. An array of
		// another length is not rejected here but goes on to the string form below.
		if (addr.size() == 4) {
			return IP_Address(addr[0], addr[1], addr[2], addr[3]);
		}
	}
	return IP_Address(operator String());
}

// Array-typed conversions: element by element through a temporary variant, except that a
// value already of the target's own type is shared, never copied.

template <class T>
static T _variant_to(const Variant &p_variant);

// One specialisation exists per pool element type, each naming its operator so that the compiler
// need not choose among Variant's many conversions. The general template has no body, so a new
// element type needs its own specialisation.
template <>
uint8_t _variant_to<uint8_t>(const Variant &p_variant) {
	return p_variant.operator unsigned char();
}
template <>
int _variant_to<int>(const Variant &p_variant) {
	return p_variant.operator int();
}
template <>
real_t _variant_to<real_t>(const Variant &p_variant) {
	return p_variant.operator real_t();
}
template <>
String _variant_to<String>(const Variant &p_variant) {
	return p_variant.operator String();
}
template <>
Vector2 _variant_to<Vector2>(const Variant &p_variant) {
	return p_variant.operator Vector2();
}
template <>
Vector3 _variant_to<Vector3>(const Variant &p_variant) {
	return p_variant.operator Vector3();
}
template <>
Color _variant_to<Color>(const Variant &p_variant) {
	return p_variant.operator Color();
}

// Fills a target of n elements from a source; a target that cannot be grown stays empty.
template <class S>
static Array _convert_to_array(const S &p_source, int p_count) {
	Array da;
	// The size is set once before the loop, so each set below writes to an existing element.
	if (da.resize(p_count) != OK) {
		return Array();
	}
	for (int i = 0; i < p_count; i++) {
		da.set(i, Variant(p_source[i]));
	}
	return da;
}

template <class T, class S>
static PoolVector<T> _convert_to_pool(const S &p_source, int p_count) {
	PoolVector<T> da;
	if (da.resize(p_count) != OK) {
		return PoolVector<T>();
	}
	typename PoolVector<T>::Write w = da.write();
	for (int i = 0; i < p_count; i++) {
		// Wrapping the element in a variant lets one loop serve every pair of types, with the
		// scalar rules applied: the string "12" becomes the int 12, and the int 300 becomes the
		// byte 44.
		w[i] = _variant_to<T>(Variant(p_source[i]));
	}
	return da;
}

// Left without a body, so only the Array and PoolVector forms below can be used as targets.
template <class DA>
struct _ArrayConverter;

template <>
struct _ArrayConverter<Array> {
	// Needed so that the switch in _convert_array_from_variant compiles for an Array target,
	// although operator Array returns earlier when the source is an Array.
	static Array convert(const Array &p_source) { return _convert_to_array(p_source, p_source.size()); }
	template <class T>
	static Array convert(const PoolVector<T> &p_source) {
		// One read accessor is held for the whole loop, and the loop indexes it like an array.
		typename PoolVector<T>::Read r = p_source.read();
		return _convert_to_array(r, p_source.size());
	}
};

template <class E>
struct _ArrayConverter<PoolVector<E>> {
	static PoolVector<E> convert(const Array &p_source) { return _convert_to_pool<E>(p_source, p_source.size()); }
	template <class T>
	static PoolVector<E> convert(const PoolVector<T> &p_source) {
		typename PoolVector<T>::Read r = p_source.read();
		return _convert_to_pool<E>(r, p_source.size());
	}
};

template <class DA>
static DA _convert_array_from_variant(const Variant &p_variant) {
	// Each case asks for exactly the type the variant holds, so the inner operator returns at its
	// first test and cannot come back here. A source that is not an array gives an empty
	// container.
	switch (p_variant.get_type()) {
		case Variant::ARRAY:
			return _ArrayConverter<DA>::convert(p_variant.operator Array());
		case Variant::POOL_BYTE_ARRAY:
			return _ArrayConverter<DA>::convert(p_variant.operator PoolVector<uint8_t>());
		case Variant::POOL_INT_ARRAY:
			return _ArrayConverter<DA>::convert(p_variant.operator PoolVector<int>());
		case Variant::POOL_REAL_ARRAY:
			return _ArrayConverter<DA>::convert(p_variant.operator PoolVector<real_t>());
		case Variant::POOL_STRING_ARRAY:
			return _ArrayConverter<DA>::convert(p_variant.operator PoolVector<String>());
		case Variant::POOL_VECTOR2_ARRAY:
			return _ArrayConverter<DA>::convert(p_variant.operator PoolVector<Vector2>());
		case Variant::POOL_VECTOR3_ARRAY:
			return _ArrayConverter<DA>::convert(p_variant.operator PoolVector<Vector3>());
		case Variant::POOL_COLOR_ARRAY:
			return _ArrayConverter<DA>::convert(p_variant.operator PoolVector<Color>());
		default:
			return DA();
	}
}

Variant::operator Array() const {
	if (type == ARRAY) {
		return *_ptr_mem<Array>();
	}
	return _convert_array_from_variant<Array>(*this);
}

Variant::operator PoolVector<uint8_t>() const {
	if (type == POOL_BYTE_ARRAY) {
		return *_ptr_mem<PoolVector<uint8_t>>();
	}
	return _convert_array_from_variant<PoolVector<uint8_t>>(*this);
}

Variant::operator PoolVector<int>() const {
	if (type == POOL_INT_ARRAY) {
		return *_ptr_mem<PoolVector<int>>();
	}
	return _convert_array_from_variant<PoolVector<int>>(*this);
}

Variant::operator PoolVector<real_t>() const {
	if (type == POOL_REAL_ARRAY) {
		return *_ptr_mem<PoolVector<real_t>>();
	}
	return _convert_array_from_variant<PoolVector<real_t>>(*this);
}

Variant::operator PoolVector<String>() const {
	if (type == POOL_STRING_ARRAY) {
		return *_ptr_mem<PoolVector<String>>();
	}
	return _convert_array_from_variant<PoolVector<String>>(*this);
}

Variant::operator PoolVector<Vector2>() const {
	if (type == POOL_VECTOR2_ARRAY) {
		return *_ptr_mem<PoolVector<Vector2>>();
	}
	return _convert_array_from_variant<PoolVector<Vector2>>(*this);
}

Variant::operator PoolVector<Vector3>() const {
	if (type == POOL_VECTOR3_ARRAY) {
		return *_ptr_mem<PoolVector<Vector3>>();
	}
	return _convert_array_from_variant<PoolVector<Vector3>>(*this);
}

Variant::operator PoolVector<Color>() const {
	if (type == POOL_COLOR_ARRAY) {
		return *_ptr_mem<PoolVector<Color>>();
	}
	return _convert_array_from_variant<PoolVector<Color>>(*this);
}

Variant::operator PoolVector<Face3>() const {
	PoolVector<Vector3> va = operator PoolVector<Vector3>();
	PoolVector<Face3> faces;
	// Every three vertices form a face and a remainder is ignored: 7 vertices give 2 faces, and
	// the seventh is unused.
	int face_count = va.size() / 3;
	if (face_count == 0 || faces.resize(face_count) != OK) {
		return faces;
	}
	typename PoolVector<Face3>::Write w = faces.write();
	typename PoolVector<Vector3>::Read r = va.read();
	for (int i = 0; i < face_count * 3; i++) {
		// Vertex 4 goes to face 1, corner 1, from 4 / 3 and 4 % 3.
		w[i / 3].vertex[i % 3] = r[i];
	}
	return faces;
}

// An element of another type becomes a default plane instead of being skipped, so the result keeps
// the source's length and positions.
static Plane _element_plane(const Variant &p_variant) {
	return p_variant.get_type() == Variant::PLANE ? p_variant.operator Plane() : Plane();
}

Variant::operator PoolVector<Plane>() const {
	Array va = operator Array();
	PoolVector<Plane> planes;
	int n = va.size();
	if (n == 0 || planes.resize(n) != OK) {
		return planes;
	}
	typename PoolVector<Plane>::Write w = planes.write();
	for (int i = 0; i < n; i++) {
		w[i] = _element_plane(va[i]);
	}
	return planes;
}

Variant::operator Vector<Plane>() const {
	Array va = operator Array();
	Vector<Plane> planes;
	int n = va.size();
	if (n == 0 || planes.resize(n) != OK) {
		return planes;
	}
	// Taken after the resize, since resizing may move the elements to other memory.
	Plane *w = planes.ptrw();
	for (int i = 0; i < n; i++) {
		w[i] = _element_plane(va[i]);
	}
	return planes;
}

Variant::operator Vector<Variant>() const {
	Array va = operator Array();
	Vector<Variant> variants;
	int n = va.size();
	if (n == 0 || variants.resize(n) != OK) {
		return variants;
	}
	Variant *w = variants.ptrw();
	for (int i = 0; i < n; i++) {
		w[i] = va[i];
	}
	return variants;
}

Variant::operator Vector<RID>() const {
	Array va = operator Array();
	Vector<RID> rids;
	int n = va.size();
	if (n == 0 || rids.resize(n) != OK) {
		return rids;
	}
	RID *w = rids.ptrw();
	for (int i = 0; i < n; i++) {
		// Each element follows the full RID conversion, so an array of objects gives the RIDs
		// those objects report.
		w[i] = va[i].operator RID();
	}
	return rids;
}

template <class T>
static Vector<T> _pool_to_vector(const PoolVector<T> &p_pool) {
	Vector<T> v;
	int n = p_pool.size();
	// An empty source and a failed resize both end here with nothing copied.
	if (n == 0 || v.resize(n) != OK) {
		return v;
	}
	typename PoolVector<T>::Read r = p_pool.read();
	T *w = v.ptrw();
	for (int i = 0; i < n; i++) {
		w[i] = r[i];
	}
	return v;
}

Variant::operator Vector<uint8_t>() const {
	// Two steps: the pool conversion applies the element rules, then the values are copied across.
	// A variant that is no array gives an empty Vector.
	return _pool_to_vector(operator PoolVector<uint8_t>());
}

Variant::operator Vector<int>() const {
	return _pool_to_vector(operator PoolVector<int>());
}

Variant::operator Vector<real_t>() const {
	return _pool_to_vector(operator PoolVector<real_t>());
}

Variant::operator Vector<String>() const {
	return _pool_to_vector(operator PoolVector<String>());
}

Variant::operator Vector<Vector2>() const {
	return _pool_to_vector(operator PoolVector<Vector2>());
}

Variant::operator Vector<Vector3>() const {
	return _pool_to_vector(operator PoolVector<Vector3>());
}

Variant::operator Vector<Color>() const {
	return _pool_to_vector(operator PoolVector<Color>());
}

Variant::operator Vector<StringName>() const {
	// StringName has no pool type of its own, so the names are read as strings and made into
	// StringName one by one.
	PoolVector<String> from = operator PoolVector<String>();
	Vector<StringName> to;
	int n = from.size();
	if (n == 0 || to.resize(n) != OK) {
		return to;
	}
	PoolVector<String>::Read r = from.read();
	StringName *w = to.ptrw();
	for (int i = 0; i < n; i++) {
		w[i] = StringName(r[i]);
	}
	return to;
}

// Constructors from typed containers: each builds a new container of the value type.

template <class T>
static PoolVector<T> _vector_to_pool(const Vector<T> &p_vector) {
	PoolVector<T> pool;
	int n = p_vector.size();
	// The constructors below still get a valid empty pool in this case, so the variant keeps its
	// pool type and does not become Nil.
	if (n == 0 || pool.resize(n) != OK) {
		return pool;
	}
	typename PoolVector<T>::Write w = pool.write();
	const T *r = p_vector.ptr();
	for (int i = 0; i < n; i++) {
		w[i] = r[i];
	}
	return pool;
}

Variant::Variant(const Vector<uint8_t> &p_array) {
	type = POOL_BYTE_ARRAY;
	// Constructs the pool inside the variant's raw memory. A plain assignment would treat bytes
	// that hold no object yet as an existing pool.
	memnew_placement(_data._mem, PoolVector<uint8_t>(_vector_to_pool(p_array)));
}

Variant::Variant(const Vector<int> &p_array) {
	type = POOL_INT_ARRAY;
	memnew_placement(_data._mem, PoolVector<int>(_vector_to_pool(p_array)));
}

Variant::Variant(const Vector<real_t> &p_array) {
	type = POOL_REAL_ARRAY;
	memnew_placement(_data._mem, PoolVector<real_t>(_vector_to_pool(p_array)));
}

Variant::Variant(const Vector<String> &p_array) {
	type = POOL_STRING_ARRAY;
	memnew_placement(_data._mem, PoolVector<String>(_vector_to_pool(p_array)));
}

Variant::Variant(const Vector<Vector2> &p_array) {
	type = POOL_VECTOR2_ARRAY;
	memnew_placement(_data._mem, PoolVector<Vector2>(_vector_to_pool(p_array)));
}

Variant::Variant(const Vector<Vector3> &p_array) {
	type = POOL_VECTOR3_ARRAY;
	memnew_placement(_data._mem, PoolVector<Vector3>(_vector_to_pool(p_array)));
}

Variant::Variant(const Vector<Color> &p_array) {
	type = POOL_COLOR_ARRAY;
	memnew_placement(_data._mem, PoolVector<Color>(_vector_to_pool(p_array)));
}

Variant::Variant(const Vector<StringName> &p_array) {
	type = POOL_STRING_ARRAY;
	// The empty pool is constructed before any early return, because type already says that a
	// string pool is stored here.
	PoolVector<String> *pool = memnew_placement(_data._mem, PoolVector<String>);
	int n = p_array.size();
	if (n == 0 || pool->resize(n) != OK) {
		return;
	}
	PoolVector<String>::Write w = pool->write();
	for (int i = 0; i < n; i++) {
		w[i] = p_array[i].operator String();
	}
}

template <class T>
static Array _vector_to_array(const T &p_source, int p_count) {
	Array a;
	if (p_count == 0 || a.resize(p_count) != OK) {
		return a;
	}
	for (int i = 0; i < p_count; i++) {
		a.set(i, Variant(p_source[i]));
	}
	return a;
}

Variant::Variant(const Vector<Variant> &p_array) {
	type = ARRAY;
	// Each element keeps its own type inside the Array, so mixed contents survive.
	memnew_placement(_data._mem, Array(_vector_to_array(p_array, p_array.size())));
}

Variant::Variant(const Vector<RID> &p_array) {
	type = ARRAY;
	memnew_placement(_data._mem, Array(_vector_to_array(p_array, p_array.size())));
}

Variant::Variant(const Vector<Plane> &p_array) {
	type = ARRAY;
	// There is no pool type for planes, so they are stored as an Array of plane variants; the
	// Plane operators above read that form back.
	memnew_placement(_data._mem, Array(_vector_to_array(p_array, p_array.size())));
}

Variant::Variant(const PoolVector<Plane> &p_array) {
	type = ARRAY;
	// The accessor must outlive the copy in the next statement, which reads the elements through
	// it.
	PoolVector<Plane>::Read r = p_array.read();
	memnew_placement(_data._mem, Array(_vector_to_array(r, p_array.size())));
}

Variant::Variant(const PoolVector<Face3> &p_face_array) {
	type = POOL_VECTOR3_ARRAY;
	PoolVector<Vector3> *vertices = memnew_placement(_data._mem, PoolVector<Vector3>);
	int face_count = p_face_array.size();
	// Three vertices per face: 2 faces need 6 slots. With no faces or a failed resize the vertex
	// array stays empty.
	if (face_count == 0 || vertices->resize(face_count * 3) != OK) {
		return;
	}
	PoolVector<Face3>::Read r = p_face_array.read();
	PoolVector<Vector3>::Write w = vertices->write();
	for (int i = 0; i < face_count; i++) {
		for (int j = 0; j < 3; j++) {
			// Mirrors the Face3 operator above: face 1, corner 2 lands at 1 * 3 + 2 = 5, so
			// converting there and back keeps order and corners.
			w[i * 3 + j] = r[i].vertex[j];
		}
	}
}
