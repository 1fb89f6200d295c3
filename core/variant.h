#pragma once

#include "core/array.h"
#include "core/color.h"
#include "core/dictionary.h"
#include "core/list.h"
#include "core/math/aabb.h"
#include "core/math/basis.h"
#include "core/math/face3.h"
#include "core/math/math_defs.h"
#include "core/math/plane.h"
#include "core/math/quat.h"
#include "core/math/rect2.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/math/vector2.h"
#include "core/math/vector3.h"
#include "core/node_path.h"
#include "core/pool_vector.h"
#include "core/ref_ptr.h"
#include "core/rid.h"
#include "core/string_name.h"
#include "core/ustring.h"
#include "core/vector.h"

class Object;
class IP_Address;
struct PropertyInfo;
struct MethodInfo;

typedef PoolVector<uint8_t> PoolByteArray;
typedef PoolVector<int> PoolIntArray;
typedef PoolVector<real_t> PoolRealArray;
typedef PoolVector<String> PoolStringArray;
typedef PoolVector<Vector2> PoolVector2Array;
typedef PoolVector<Vector3> PoolVector3Array;
typedef PoolVector<Color> PoolColorArray;

// The walks that follow arrays and dictionaries into each other (text form, hash, deep copy,
// comparison) carry one of these. A collection may hold itself, directly or through others,
// so a walk gives up at MAX_DEPTH levels; once it has given up it reports once and does no
// further work, so a collection that holds itself several times cannot make it explode either.
struct VariantRecursion {
	// Deeper than any real data nests, shallow enough for the smallest thread stack.
	enum { MAX_DEPTH = 256 };

	int depth = 0;
	bool exceeded = false;

	// False when the walk must not go one level deeper.
	bool enter();
	void leave() { depth--; }
};

// The engine's dynamic value: one of 27 types, small values inline, the four large math
// values in a heap box that belongs to this variant alone, strings, paths, collections and
// pool arrays as shared handles. One variant is used by one thread at a time.
class Variant {
public:
	// The numbers are stored in files and on the wire: never reorder. 32 bits wide, so that
	// any number read from outside is a value of the type and can be refused safely.
	enum Type : int32_t {
		NIL,
		BOOL,
		INT,
		REAL,
		STRING,
		VECTOR2,
		RECT2,
		VECTOR3,
		TRANSFORM2D,
		PLANE,
		QUAT,
		AABB,
		BASIS,
		TRANSFORM,
		COLOR,
		NODE_PATH,
		_RID,
		OBJECT,
		DICTIONARY,
		ARRAY,
		POOL_BYTE_ARRAY,
		POOL_INT_ARRAY,
		POOL_REAL_ARRAY,
		POOL_STRING_ARRAY,
		POOL_VECTOR2_ARRAY,
		POOL_VECTOR3_ARRAY,
		POOL_COLOR_ARRAY,
		VARIANT_MAX
	};

	// Script-visible constants and part of the native interface: never reorder.
	enum Operator : int32_t {
		OP_EQUAL,
		OP_NOT_EQUAL,
		OP_LESS,
		OP_LESS_EQUAL,
		OP_GREATER,
		OP_GREATER_EQUAL,
		OP_ADD,
		OP_SUBTRACT,
		OP_MULTIPLY,
		OP_DIVIDE,
		OP_NEGATE,
		OP_POSITIVE,
		OP_MODULE,
		OP_STRING_CONCAT,
		OP_SHIFT_LEFT,
		OP_SHIFT_RIGHT,
		OP_BIT_AND,
		OP_BIT_OR,
		OP_BIT_XOR,
		OP_BIT_NEGATE,
		OP_AND,
		OP_OR,
		OP_XOR,
		OP_NOT,
		OP_IN,
		OP_MAX
	};

	struct CallError {
		enum Error : int32_t {
			CALL_OK,
			CALL_ERROR_INVALID_METHOD,
			CALL_ERROR_INVALID_ARGUMENT,
			CALL_ERROR_TOO_MANY_ARGUMENTS,
			CALL_ERROR_TOO_FEW_ARGUMENTS,
			CALL_ERROR_INSTANCE_IS_NULL,
		};
		Error error = CALL_OK;
		int argument = 0;
		Type expected = NIL;
	};

private:
	friend struct _VariantCall;
	friend struct VariantInternal;

	// The payload of an Object variant. The instance id is kept beside the pointer so that a
	// plain (uncounted) object can be checked against the object registry before every use:
	// a freed object then reads as null instead of being dereferenced.
	struct ObjData {
		Object *obj;
		RefPtr ref;
		uint64_t id;
	};

	// 128 bits on 32-bit hosts; on 64-bit hosts the object payload (two pointers and an id)
	// needs 192.
	enum { DATA_SIZE = sizeof(ObjData) > 16 ? sizeof(ObjData) : 16 };

	Type type = NIL;

	union {
		bool _bool;
		int64_t _int;
		double _real;
		Transform2D *_transform2d;
		::AABB *_aabb;
		Basis *_basis;
		Transform *_transform;
		void *_ptr;
		alignas(8) uint8_t _mem[DATA_SIZE];
	} _data alignas(8);

	void reference(const Variant &p_variant);
	void _assign(const Variant &p_variant);
	uint32_t _hash_root() const;
	bool _hash_compare_root(const Variant &p_variant) const;

	// The types whose value is all in _data, with nothing to release.
	static constexpr uint32_t PLAIN_TYPES = (1u << NIL) | (1u << BOOL) | (1u << INT) | (1u << REAL) | (1u << VECTOR2) | (1u << RECT2) | (1u << VECTOR3) | (1u << PLANE) | (1u << QUAT) | (1u << COLOR);
	_FORCE_INLINE_ static bool _is_plain(Type p_type) { return (PLAIN_TYPES >> p_type) & 1; }

	template <class T>
	T *_ptr_mem() { return reinterpret_cast<T *>(_data._mem); }
	template <class T>
	const T *_ptr_mem() const { return reinterpret_cast<const T *>(_data._mem); }

	ObjData &_get_obj() { return *_ptr_mem<ObjData>(); }
	const ObjData &_get_obj() const { return *_ptr_mem<ObjData>(); }
	void _init_obj(Object *p_obj, const RefPtr *p_ref);

	String _stringify(VariantRecursion &p_rec) const;

	// Moves p_from's value into this variant, which holds nothing to release,
	// and leaves p_from nil.
	_FORCE_INLINE_ void _take(Variant &p_from) {
		type = p_from.type;
		if (type > REAL) {
			_data = p_from._data;
		} else if (type != NIL) {
			// Bool, int and float: the one word, as it was written.
			_data._int = p_from._data._int;
		}
		p_from.type = NIL;
	}

public:
	// Internal pieces of the collection walks, shared with Array and Dictionary.
	uint32_t _hash(VariantRecursion &p_rec) const;
	bool _hash_compare(const Variant &p_variant, VariantRecursion &p_rec) const;
	Variant _duplicate(bool p_deep, VariantRecursion &p_rec) const;
	static bool _equal(const Variant &p_a, const Variant &p_b, VariantRecursion &p_rec);
	static bool _less(const Variant &p_a, const Variant &p_b, VariantRecursion &p_rec);

	// The object held, checked against the object registry: null when the variant holds
	// none or when a plain (uncounted) object has been freed since it was stored.
	Object *_get_obj_checked() const;

	_FORCE_INLINE_ Type get_type() const { return type; }
	static String get_type_name(Variant::Type p_type);
	static bool can_convert(Type p_type_from, Type p_type_to);
	static bool can_convert_strict(Type p_type_from, Type p_type_to);

	bool is_ref() const;
	_FORCE_INLINE_ bool is_num() const { return type == INT || type == REAL; }
	_FORCE_INLINE_ bool is_array() const { return type >= ARRAY; }
	bool is_shared() const;
	bool is_zero() const;
	bool is_one() const;

	// Conversions never fail: an unaccepted source gives the target's default value.
	operator bool() const;
	operator signed int() const;
	operator unsigned int() const;
	operator signed short() const;
	operator unsigned short() const;
	operator signed char() const;
	operator unsigned char() const;
	operator long() const;
	operator unsigned long() const;
	operator long long() const;
	operator unsigned long long() const;
	operator wchar_t() const;
	operator float() const;
	operator double() const;
	operator String() const;
	operator StringName() const;
	operator Vector2() const;
	operator Rect2() const;
	operator Vector3() const;
	operator Plane() const;
	operator ::AABB() const;
	operator Quat() const;
	operator Basis() const;
	operator Transform() const;
	operator Transform2D() const;
	operator Color() const;
	operator NodePath() const;
	operator RefPtr() const;
	operator RID() const;
	operator Object *() const;
	operator Dictionary() const;
	operator Array() const;

	operator PoolVector<uint8_t>() const;
	operator PoolVector<int>() const;
	operator PoolVector<real_t>() const;
	operator PoolVector<String>() const;
	operator PoolVector<Vector2>() const;
	operator PoolVector<Vector3>() const;
	operator PoolVector<Color>() const;
	operator PoolVector<Plane>() const;
	operator PoolVector<Face3>() const;

	operator Vector<Variant>() const;
	operator Vector<uint8_t>() const;
	operator Vector<int>() const;
	operator Vector<real_t>() const;
	operator Vector<String>() const;
	operator Vector<StringName>() const;
	operator Vector<Vector2>() const;
	operator Vector<Vector3>() const;
	operator Vector<Color>() const;
	operator Vector<RID>() const;
	operator Vector<Plane>() const;

	operator IP_Address() const;
	operator Margin() const;

	Variant(bool p_bool);
	Variant(signed int p_int);
	Variant(unsigned int p_int);
	Variant(long p_int);
	Variant(unsigned long p_int);
	Variant(long long p_int);
	Variant(unsigned long long p_int);
	Variant(signed short p_short);
	Variant(unsigned short p_short);
	Variant(signed char p_char);
	Variant(unsigned char p_char);
	Variant(float p_float);
	Variant(double p_double);
	Variant(const String &p_string);
	Variant(const StringName &p_string);
	Variant(const char *const p_cstring);
	Variant(const wchar_t *p_wstring);
	Variant(const Vector2 &p_vector2);
	Variant(const Rect2 &p_rect2);
	Variant(const Vector3 &p_vector3);
	Variant(const Plane &p_plane);
	Variant(const ::AABB &p_aabb);
	Variant(const Quat &p_quat);
	Variant(const Basis &p_basis);
	Variant(const Transform2D &p_transform);
	Variant(const Transform &p_transform);
	Variant(const Color &p_color);
	Variant(const NodePath &p_node_path);
	Variant(const RefPtr &p_resource);
	Variant(const RID &p_rid);
	Variant(const Object *p_object);
	Variant(const Dictionary &p_dictionary);
	Variant(const Array &p_array);

	Variant(const PoolVector<uint8_t> &p_raw_array);
	Variant(const PoolVector<int> &p_int_array);
	Variant(const PoolVector<real_t> &p_real_array);
	Variant(const PoolVector<String> &p_string_array);
	Variant(const PoolVector<Vector2> &p_vector2_array);
	Variant(const PoolVector<Vector3> &p_vector3_array);
	Variant(const PoolVector<Color> &p_color_array);
	Variant(const PoolVector<Plane> &p_array);
	Variant(const PoolVector<Face3> &p_face_array);

	Variant(const Vector<Variant> &p_array);
	Variant(const Vector<uint8_t> &p_array);
	Variant(const Vector<int> &p_array);
	Variant(const Vector<real_t> &p_array);
	Variant(const Vector<String> &p_array);
	Variant(const Vector<StringName> &p_array);
	Variant(const Vector<Vector2> &p_array);
	Variant(const Vector<Vector3> &p_array);
	Variant(const Vector<Color> &p_array);
	Variant(const Vector<RID> &p_array);
	Variant(const Vector<Plane> &p_array);

	Variant(const IP_Address &p_address);

	void zero();
	Variant duplicate(bool p_deep = false) const;
	static void blend(const Variant &a, const Variant &b, float c, Variant &r_dst);
	static void interpolate(const Variant &a, const Variant &b, float c, Variant &r_dst);

	// Dynamic calls. Built-in methods are looked up in the built-in method registry; calls
	// on Object values go to the object.
	void call_ptr(const StringName &p_method, const Variant **p_args, int p_argcount, Variant *r_ret, CallError &r_error);
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, CallError &r_error);
	Variant call(const StringName &p_method, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant());
	bool has_method(const StringName &p_method) const;

	// The built-in method registry's descriptions of a type's methods. A name
	// that is not registered gives false, empty lists or NIL.
	void get_method_list(List<MethodInfo> *p_list) const;
	static bool is_method_const(Variant::Type p_type, const StringName &p_method);
	static Vector<StringName> get_method_argument_names(Variant::Type p_type, const StringName &p_method);
	static Vector<Variant::Type> get_method_argument_types(Variant::Type p_type, const StringName &p_method);
	static Vector<Variant> get_method_default_arguments(Variant::Type p_type, const StringName &p_method);
	static Variant::Type get_method_return_type(Variant::Type p_type, const StringName &p_method, bool *r_has_return = nullptr);

	// Builds a value of a type: the default with no argument, a copy or
	// conversion with one (refused in strict mode when the types do not
	// convert), a registered constructor with two to four.
	static Variant construct(const Variant::Type p_type, const Variant **p_args, int p_argcount, CallError &r_error, bool p_strict = true);
	static void get_constructor_list(Variant::Type p_type, List<MethodInfo> *p_list);

	static void get_constants_for_type(Variant::Type p_type, List<StringName> *p_constants);
	static bool has_constant(Variant::Type p_type, const StringName &p_value);
	static Variant get_constant_value(Variant::Type p_type, const StringName &p_value, bool *r_valid = nullptr);

	static String get_call_error_text(Object *p_base, const StringName &p_method, const Variant **p_argptrs, int p_argcount, const Variant::CallError &ce);

	static String get_operator_name(Operator p_op);
	static void evaluate(const Operator &p_op, const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid);
	static _FORCE_INLINE_ Variant evaluate(const Operator &p_op, const Variant &p_a, const Variant &p_b) {
		bool valid = true;
		Variant res;
		evaluate(p_op, p_a, p_b, res, valid);
		return res;
	}

	void set_named(const StringName &p_index, const Variant &p_value, bool *r_valid = nullptr);
	Variant get_named(const StringName &p_index, bool *r_valid = nullptr) const;

	void set(const Variant &p_index, const Variant &p_value, bool *r_valid = nullptr);
	Variant get(const Variant &p_index, bool *r_valid = nullptr) const;
	bool in(const Variant &p_index, bool *r_valid = nullptr) const;

	bool iter_init(Variant &r_iter, bool &r_valid) const;
	bool iter_next(Variant &r_iter, bool &r_valid) const;
	Variant iter_get(const Variant &r_iter, bool &r_valid) const;

	void get_property_list(List<PropertyInfo> *p_list) const;

	// Members compare within one type only: values of different types are never equal.
	bool operator==(const Variant &p_variant) const;
	bool operator!=(const Variant &p_variant) const;
	bool operator<(const Variant &p_variant) const;
	// Integers, the common key, answer inline.
	_FORCE_INLINE_ uint32_t hash() const {
		return type == INT ? (uint32_t)_data._int : _hash_root();
	}
	_FORCE_INLINE_ bool hash_compare(const Variant &p_variant) const {
		if (type == INT) {
			return p_variant.type == INT && _data._int == p_variant._data._int;
		}
		return _hash_compare_root(p_variant);
	}
	bool booleanize() const;

	void static_assign(const Variant &p_variant);

	String get_construct_string() const;
	static void construct_from_string(const String &p_string, Variant &r_value, Object *(*p_obj_construct)(void *, const String &) = nullptr, void *p_construct_ud = nullptr);

	// Plain values (numbers, vectors, colours: inline, nothing to count or
	// free) are copied as bytes without leaving the caller.
	_FORCE_INLINE_ void operator=(const Variant &p_variant) {
		if (_is_plain(type) && _is_plain(p_variant.type)) {
			type = p_variant.type;
			if (type != NIL) { // Nil has no value to copy.
				_data = p_variant._data;
			}
			return;
		}
		_assign(p_variant);
	}
	_FORCE_INLINE_ Variant(const Variant &p_variant) {
		if (_is_plain(p_variant.type)) {
			type = p_variant.type;
			if (type != NIL) {
				_data = p_variant._data;
			}
			return;
		}
		reference(p_variant);
	}
	// A move takes the value's bytes and leaves the source nil: nothing is
	// counted up or down (a variant holds no pointer into itself).
	_FORCE_INLINE_ Variant(Variant &&p_variant) { _take(p_variant); }
	_FORCE_INLINE_ void operator=(Variant &&p_variant) {
		if (this == &p_variant) {
			return;
		}
		if (!_is_plain(type)) {
			// The source may live inside what this variant holds: take it
			// out before letting that go.
			Variant taken(static_cast<Variant &&>(p_variant));
			clear();
			_take(taken);
			return;
		}
		_take(p_variant);
	}
	_FORCE_INLINE_ Variant() {}
	_FORCE_INLINE_ ~Variant() {
		if (!_is_plain(type)) {
			clear();
		}
	}

	void clear();
};

Vector<Variant> varray();
Vector<Variant> varray(const Variant &p_arg1);
Vector<Variant> varray(const Variant &p_arg1, const Variant &p_arg2);
Vector<Variant> varray(const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3);
Vector<Variant> varray(const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4);
Vector<Variant> varray(const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5);

struct VariantHasher {
	static _FORCE_INLINE_ uint32_t hash(const Variant &p_variant) { return p_variant.hash(); }
};

struct VariantComparator {
	static _FORCE_INLINE_ bool compare(const Variant &p_lhs, const Variant &p_rhs) { return p_lhs.hash_compare(p_rhs); }
};

String vformat(const String &p_text, const Variant &p1 = Variant(), const Variant &p2 = Variant(), const Variant &p3 = Variant(), const Variant &p4 = Variant(), const Variant &p5 = Variant());
