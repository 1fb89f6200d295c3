#include "core/variant.h"

#include "core/error_macros.h"
#include "core/io/ip_address.h"
#include "core/reference.h"

#include <math.h>

// Storage, lifetime and the small predicates of the value.

// On the 32-bit target the record is a 32-bit type and a 128-bit data area.
static_assert(sizeof(void *) != 4 || sizeof(Variant) == 24, "Variant must stay a type and 16 bytes of data on 32-bit hosts");

bool VariantRecursion::enter() {
	if (exceeded) {
		return false;
	}
	if (depth >= MAX_DEPTH) {
		exceeded = true;
		REPORT_ERROR("Arrays and dictionaries nest deeper than " + itos(MAX_DEPTH) + " levels (a collection that holds itself?): the walk stops there.");
		return false;
	}
	depth++;
	return true;
}

String Variant::get_type_name(Variant::Type p_type) {
	switch (p_type) {
		case NIL:
			return "Nil";
		case BOOL:
			return "bool";
		case INT:
			return "int";
		case REAL:
			return "float";
		case STRING:
			return "String";
		case VECTOR2:
			return "Vector2";
		case RECT2:
			return "Rect2";
		case VECTOR3:
			return "Vector3";
		case TRANSFORM2D:
			return "Transform2D";
		case PLANE:
			return "Plane";
		case QUAT:
			return "Quat";
		case AABB:
			return "AABB";
		case BASIS:
			return "Basis";
		case TRANSFORM:
			return "Transform";
		case COLOR:
			return "Color";
		case NODE_PATH:
			return "NodePath";
		case _RID:
			return "RID";
		case OBJECT:
			return "Object";
		case DICTIONARY:
			return "Dictionary";
		case ARRAY:
			return "Array";
		case POOL_BYTE_ARRAY:
			return "PoolByteArray";
		case POOL_INT_ARRAY:
			return "PoolIntArray";
		case POOL_REAL_ARRAY:
			return "PoolRealArray";
		case POOL_STRING_ARRAY:
			return "PoolStringArray";
		case POOL_VECTOR2_ARRAY:
			return "PoolVector2Array";
		case POOL_VECTOR3_ARRAY:
			return "PoolVector3Array";
		case POOL_COLOR_ARRAY:
			return "PoolColorArray";
		default:
			return "";
	}
}

void Variant::_init_obj(Object *p_obj, const RefPtr *p_ref) {
	ObjData *od = memnew_placement(_data._mem, ObjData);
	od->obj = p_obj;
	od->id = p_obj ? p_obj->get_instance_id() : 0;
	if (p_ref) {
		od->ref = *p_ref;
	}
}

Object *Variant::_get_obj_checked() const {
	if (type != OBJECT) {
		return nullptr;
	}
	const ObjData &od = _get_obj();
	if (!od.obj) {
		return nullptr;
	}
	if (!od.ref.is_null()) {
		// The count this variant holds keeps the object alive.
		return od.obj;
	}
	return ObjectDB::get_instance(od.id) == od.obj ? od.obj : nullptr;
}

bool Variant::is_ref() const {
	return type == OBJECT && !_get_obj().ref.is_null();
}

bool Variant::is_shared() const {
	return type == OBJECT || type == DICTIONARY || type == ARRAY;
}

void Variant::reference(const Variant &p_variant) {
	clear();
	type = p_variant.type;

	switch (p_variant.type) {
		case NIL:
			break;
		case BOOL:
		case INT:
		case REAL:
		case VECTOR2:
		case RECT2:
		case VECTOR3:
		case PLANE:
		case QUAT:
		case COLOR:
			memcpy(_data._mem, p_variant._data._mem, sizeof(_data._mem));
			break;
		case _RID:
			memnew_placement(_data._mem, RID(*p_variant._ptr_mem<RID>()));
			break;
		case STRING:
			memnew_placement(_data._mem, String(*p_variant._ptr_mem<String>()));
			break;
		case TRANSFORM2D:
			_data._transform2d = memnew(Transform2D(*p_variant._data._transform2d));
			break;
		case AABB:
			_data._aabb = memnew(::AABB(*p_variant._data._aabb));
			break;
		case BASIS:
			_data._basis = memnew(Basis(*p_variant._data._basis));
			break;
		case TRANSFORM:
			_data._transform = memnew(Transform(*p_variant._data._transform));
			break;
		case NODE_PATH:
			memnew_placement(_data._mem, NodePath(*p_variant._ptr_mem<NodePath>()));
			break;
		case OBJECT: {
			ObjData *od = memnew_placement(_data._mem, ObjData(p_variant._get_obj()));
			(void)od;
		} break;
		case DICTIONARY:
			memnew_placement(_data._mem, Dictionary(*p_variant._ptr_mem<Dictionary>()));
			break;
		case ARRAY:
			memnew_placement(_data._mem, Array(*p_variant._ptr_mem<Array>()));
			break;
		case POOL_BYTE_ARRAY:
			memnew_placement(_data._mem, PoolVector<uint8_t>(*p_variant._ptr_mem<PoolVector<uint8_t>>()));
			break;
		case POOL_INT_ARRAY:
			memnew_placement(_data._mem, PoolVector<int>(*p_variant._ptr_mem<PoolVector<int>>()));
			break;
		case POOL_REAL_ARRAY:
			memnew_placement(_data._mem, PoolVector<real_t>(*p_variant._ptr_mem<PoolVector<real_t>>()));
			break;
		case POOL_STRING_ARRAY:
			memnew_placement(_data._mem, PoolVector<String>(*p_variant._ptr_mem<PoolVector<String>>()));
			break;
		case POOL_VECTOR2_ARRAY:
			memnew_placement(_data._mem, PoolVector<Vector2>(*p_variant._ptr_mem<PoolVector<Vector2>>()));
			break;
		case POOL_VECTOR3_ARRAY:
			memnew_placement(_data._mem, PoolVector<Vector3>(*p_variant._ptr_mem<PoolVector<Vector3>>()));
			break;
		case POOL_COLOR_ARRAY:
			memnew_placement(_data._mem, PoolVector<Color>(*p_variant._ptr_mem<PoolVector<Color>>()));
			break;
		default:
			type = NIL;
			break;
	}
}

void Variant::clear() {
	switch (type) {
		case STRING:
			_ptr_mem<String>()->~String();
			break;
		case TRANSFORM2D:
			memdelete(_data._transform2d);
			break;
		case AABB:
			memdelete(_data._aabb);
			break;
		case BASIS:
			memdelete(_data._basis);
			break;
		case TRANSFORM:
			memdelete(_data._transform);
			break;
		case NODE_PATH:
			_ptr_mem<NodePath>()->~NodePath();
			break;
		case _RID:
			_ptr_mem<RID>()->~RID();
			break;
		case OBJECT: {
			ObjData &od = _get_obj();
			od.obj = nullptr;
			// Dropping the count may delete the object.
			od.ref.unref();
			od.~ObjData();
		} break;
		case DICTIONARY:
			_ptr_mem<Dictionary>()->~Dictionary();
			break;
		case ARRAY:
			_ptr_mem<Array>()->~Array();
			break;
		case POOL_BYTE_ARRAY:
			_ptr_mem<PoolVector<uint8_t>>()->~PoolVector<uint8_t>();
			break;
		case POOL_INT_ARRAY:
			_ptr_mem<PoolVector<int>>()->~PoolVector<int>();
			break;
		case POOL_REAL_ARRAY:
			_ptr_mem<PoolVector<real_t>>()->~PoolVector<real_t>();
			break;
		case POOL_STRING_ARRAY:
			_ptr_mem<PoolVector<String>>()->~PoolVector<String>();
			break;
		case POOL_VECTOR2_ARRAY:
			_ptr_mem<PoolVector<Vector2>>()->~PoolVector<Vector2>();
			break;
		case POOL_VECTOR3_ARRAY:
			_ptr_mem<PoolVector<Vector3>>()->~PoolVector<Vector3>();
			break;
		case POOL_COLOR_ARRAY:
			_ptr_mem<PoolVector<Color>>()->~PoolVector<Color>();
			break;
		default:
			break;
	}
	type = NIL;
}

void Variant::_assign(const Variant &p_variant) {
	if (this == &p_variant) {
		return;
	}
	if (type != p_variant.type) {
		if (type == OBJECT || type == ARRAY || type == DICTIONARY) {
			// The source may live inside what this variant holds: copy it
			// out before letting that go.
			Variant taken(p_variant);
			clear();
			_take(taken);
			return;
		}
		reference(p_variant);
		return;
	}

	// Same type: replace in place, keeping whatever storage this variant already owns.
	switch (p_variant.type) {
		case NIL:
			break;
		case BOOL:
		case INT:
		case REAL:
		case VECTOR2:
		case RECT2:
		case VECTOR3:
		case PLANE:
		case QUAT:
		case COLOR:
			memcpy(_data._mem, p_variant._data._mem, sizeof(_data._mem));
			break;
		case _RID:
			*_ptr_mem<RID>() = *p_variant._ptr_mem<RID>();
			break;
		case STRING:
			*_ptr_mem<String>() = *p_variant._ptr_mem<String>();
			break;
		case TRANSFORM2D:
			*_data._transform2d = *p_variant._data._transform2d;
			break;
		case AABB:
			*_data._aabb = *p_variant._data._aabb;
			break;
		case BASIS:
			*_data._basis = *p_variant._data._basis;
			break;
		case TRANSFORM:
			*_data._transform = *p_variant._data._transform;
			break;
		case NODE_PATH:
			*_ptr_mem<NodePath>() = *p_variant._ptr_mem<NodePath>();
			break;
		case OBJECT: {
			ObjData &od = _get_obj();
			const ObjData &other = p_variant._get_obj();
			od.obj = other.obj;
			od.id = other.id;
			od.ref = other.ref;
		} break;
		case DICTIONARY:
			*_ptr_mem<Dictionary>() = *p_variant._ptr_mem<Dictionary>();
			break;
		case ARRAY:
			*_ptr_mem<Array>() = *p_variant._ptr_mem<Array>();
			break;
		case POOL_BYTE_ARRAY:
			*_ptr_mem<PoolVector<uint8_t>>() = *p_variant._ptr_mem<PoolVector<uint8_t>>();
			break;
		case POOL_INT_ARRAY:
			*_ptr_mem<PoolVector<int>>() = *p_variant._ptr_mem<PoolVector<int>>();
			break;
		case POOL_REAL_ARRAY:
			*_ptr_mem<PoolVector<real_t>>() = *p_variant._ptr_mem<PoolVector<real_t>>();
			break;
		case POOL_STRING_ARRAY:
			*_ptr_mem<PoolVector<String>>() = *p_variant._ptr_mem<PoolVector<String>>();
			break;
		case POOL_VECTOR2_ARRAY:
			*_ptr_mem<PoolVector<Vector2>>() = *p_variant._ptr_mem<PoolVector<Vector2>>();
			break;
		case POOL_VECTOR3_ARRAY:
			*_ptr_mem<PoolVector<Vector3>>() = *p_variant._ptr_mem<PoolVector<Vector3>>();
			break;
		case POOL_COLOR_ARRAY:
			*_ptr_mem<PoolVector<Color>>() = *p_variant._ptr_mem<PoolVector<Color>>();
			break;
		default:
			break;
	}
}

void Variant::static_assign(const Variant &p_variant) {
}

bool Variant::is_zero() const {
	switch (type) {
		case NIL:
			return true;
		case BOOL:
			return !_data._bool;
		case INT:
			return _data._int == 0;
		case REAL:
			return _data._real == 0;
		case STRING:
			return *_ptr_mem<String>() == String();
		case VECTOR2: {
			const Vector2 &v = *_ptr_mem<Vector2>();
			return v.x == 0 && v.y == 0;
		}
		case RECT2: {
			const Rect2 &r = *_ptr_mem<Rect2>();
			return r.position.x == 0 && r.position.y == 0 && r.size.x == 0 && r.size.y == 0;
		}
		case VECTOR3: {
			const Vector3 &v = *_ptr_mem<Vector3>();
			return v.x == 0 && v.y == 0 && v.z == 0;
		}
		case TRANSFORM2D:
			return *_data._transform2d == Transform2D();
		case PLANE: {
			const Plane &p = *_ptr_mem<Plane>();
			return p.normal.x == 0 && p.normal.y == 0 && p.normal.z == 0 && p.d == 0;
		}
		case QUAT: {
			const Quat &q = *_ptr_mem<Quat>();
			return q.x == 0 && q.y == 0 && q.z == 0 && q.w == 1;
		}
		case AABB: {
			const ::AABB &b = *_data._aabb;
			return b.position.x == 0 && b.position.y == 0 && b.position.z == 0 && b.size.x == 0 && b.size.y == 0 && b.size.z == 0;
		}
		case BASIS:
			return *_data._basis == Basis();
		case TRANSFORM:
			return *_data._transform == Transform();
		case COLOR: {
			const Color &c = *_ptr_mem<Color>();
			return c.r == 0 && c.g == 0 && c.b == 0 && c.a == 1;
		}
		case NODE_PATH:
			return _ptr_mem<NodePath>()->is_empty();
		case _RID:
			return *_ptr_mem<RID>() == RID();
		case OBJECT:
			// A freed object reads as null.
			return _get_obj_checked() == nullptr;
		case DICTIONARY:
			return _ptr_mem<Dictionary>()->empty();
		case ARRAY:
			return _ptr_mem<Array>()->empty();
		case POOL_BYTE_ARRAY:
			return _ptr_mem<PoolVector<uint8_t>>()->size() == 0;
		case POOL_INT_ARRAY:
			return _ptr_mem<PoolVector<int>>()->size() == 0;
		case POOL_REAL_ARRAY:
			return _ptr_mem<PoolVector<real_t>>()->size() == 0;
		case POOL_STRING_ARRAY:
			return _ptr_mem<PoolVector<String>>()->size() == 0;
		case POOL_VECTOR2_ARRAY:
			return _ptr_mem<PoolVector<Vector2>>()->size() == 0;
		case POOL_VECTOR3_ARRAY:
			return _ptr_mem<PoolVector<Vector3>>()->size() == 0;
		case POOL_COLOR_ARRAY:
			return _ptr_mem<PoolVector<Color>>()->size() == 0;
		default:
			return false;
	}
}

bool Variant::is_one() const {
	switch (type) {
		case NIL:
			return true;
		case BOOL:
			return _data._bool;
		case INT:
			return _data._int == 1;
		case REAL:
			return _data._real == 1;
		case VECTOR2: {
			const Vector2 &v = *_ptr_mem<Vector2>();
			return v.x == 1 && v.y == 1;
		}
		case RECT2: {
			const Rect2 &r = *_ptr_mem<Rect2>();
			return r.position.x == 1 && r.position.y == 1 && r.size.x == 1 && r.size.y == 1;
		}
		case VECTOR3: {
			const Vector3 &v = *_ptr_mem<Vector3>();
			return v.x == 1 && v.y == 1 && v.z == 1;
		}
		case PLANE: {
			const Plane &p = *_ptr_mem<Plane>();
			return p.normal.x == 1 && p.normal.y == 1 && p.normal.z == 1 && p.d == 1;
		}
		case COLOR: {
			const Color &c = *_ptr_mem<Color>();
			return c.r == 1 && c.g == 1 && c.b == 1 && c.a == 1;
		}
		default:
			return !is_zero();
	}
}

void Variant::zero() {
	switch (type) {
		case NIL:
			break;
		case BOOL:
			_data._bool = false;
			break;
		case INT:
			_data._int = 0;
			break;
		case REAL:
			_data._real = 0;
			break;
		case VECTOR2:
			*_ptr_mem<Vector2>() = Vector2();
			break;
		case RECT2:
			*_ptr_mem<Rect2>() = Rect2();
			break;
		case VECTOR3:
			*_ptr_mem<Vector3>() = Vector3();
			break;
		case PLANE:
			*_ptr_mem<Plane>() = Plane();
			break;
		case QUAT:
			*_ptr_mem<Quat>() = Quat();
			break;
		case COLOR:
			*_ptr_mem<Color>() = Color();
			break;
		default:
			clear();
			break;
	}
}

// Constructors.

Variant::Variant(bool p_bool) {
	type = BOOL;
	_data._bool = p_bool;
}

Variant::Variant(signed int p_int) {
	type = INT;
	_data._int = p_int;
}

Variant::Variant(unsigned int p_int) {
	type = INT;
	_data._int = p_int;
}

Variant::Variant(long p_int) {
	type = INT;
	_data._int = p_int;
}

Variant::Variant(unsigned long p_int) {
	type = INT;
	_data._int = (int64_t)p_int;
}

Variant::Variant(long long p_int) {
	type = INT;
	_data._int = p_int;
}

Variant::Variant(unsigned long long p_int) {
	type = INT;
	// Values from 2^63 up keep their bits and read back as negative.
	_data._int = (int64_t)p_int;
}

Variant::Variant(signed short p_short) {
	type = INT;
	_data._int = p_short;
}

Variant::Variant(unsigned short p_short) {
	type = INT;
	_data._int = p_short;
}

Variant::Variant(signed char p_char) {
	type = INT;
	_data._int = p_char;
}

Variant::Variant(unsigned char p_char) {
	type = INT;
	_data._int = p_char;
}

Variant::Variant(float p_float) {
	type = REAL;
	_data._real = p_float;
}

Variant::Variant(double p_double) {
	type = REAL;
	_data._real = p_double;
}

Variant::Variant(const String &p_string) {
	type = STRING;
	memnew_placement(_data._mem, String(p_string));
}

Variant::Variant(const StringName &p_string) {
	type = STRING;
	memnew_placement(_data._mem, String(p_string.operator String()));
}

Variant::Variant(const char *const p_cstring) {
	type = STRING;
	memnew_placement(_data._mem, String(p_cstring));
}

Variant::Variant(const wchar_t *p_wstring) {
	type = STRING;
	memnew_placement(_data._mem, String(p_wstring, -1));
}

Variant::Variant(const Vector2 &p_vector2) {
	type = VECTOR2;
	memnew_placement(_data._mem, Vector2(p_vector2));
}

Variant::Variant(const Rect2 &p_rect2) {
	type = RECT2;
	memnew_placement(_data._mem, Rect2(p_rect2));
}

Variant::Variant(const Vector3 &p_vector3) {
	type = VECTOR3;
	memnew_placement(_data._mem, Vector3(p_vector3));
}

Variant::Variant(const Plane &p_plane) {
	type = PLANE;
	memnew_placement(_data._mem, Plane(p_plane));
}

Variant::Variant(const ::AABB &p_aabb) {
	type = AABB;
	_data._aabb = memnew(::AABB(p_aabb));
}

Variant::Variant(const Quat &p_quat) {
	type = QUAT;
	memnew_placement(_data._mem, Quat(p_quat));
}

Variant::Variant(const Basis &p_basis) {
	type = BASIS;
	_data._basis = memnew(Basis(p_basis));
}

Variant::Variant(const Transform2D &p_transform) {
	type = TRANSFORM2D;
	_data._transform2d = memnew(Transform2D(p_transform));
}

Variant::Variant(const Transform &p_transform) {
	type = TRANSFORM;
	_data._transform = memnew(Transform(p_transform));
}

Variant::Variant(const Color &p_color) {
	type = COLOR;
	memnew_placement(_data._mem, Color(p_color));
}

Variant::Variant(const NodePath &p_node_path) {
	type = NODE_PATH;
	memnew_placement(_data._mem, NodePath(p_node_path));
}

Variant::Variant(const RefPtr &p_resource) {
	type = OBJECT;
	// The holder's storage is the counting handle: one pointer to the Reference.
	Reference *ref = *static_cast<Reference *const *>(p_resource.get_data());
	_init_obj(ref, &p_resource);
}

Variant::Variant(const RID &p_rid) {
	type = _RID;
	memnew_placement(_data._mem, RID(p_rid));
}

Variant::Variant(const Object *p_object) {
	type = OBJECT;
	_init_obj(const_cast<Object *>(p_object), nullptr);
}

Variant::Variant(const Dictionary &p_dictionary) {
	type = DICTIONARY;
	memnew_placement(_data._mem, Dictionary(p_dictionary));
}

Variant::Variant(const Array &p_array) {
	type = ARRAY;
	memnew_placement(_data._mem, Array(p_array));
}

Variant::Variant(const PoolVector<uint8_t> &p_raw_array) {
	type = POOL_BYTE_ARRAY;
	memnew_placement(_data._mem, PoolVector<uint8_t>(p_raw_array));
}

Variant::Variant(const PoolVector<int> &p_int_array) {
	type = POOL_INT_ARRAY;
	memnew_placement(_data._mem, PoolVector<int>(p_int_array));
}

Variant::Variant(const PoolVector<real_t> &p_real_array) {
	type = POOL_REAL_ARRAY;
	memnew_placement(_data._mem, PoolVector<real_t>(p_real_array));
}

Variant::Variant(const PoolVector<String> &p_string_array) {
	type = POOL_STRING_ARRAY;
	memnew_placement(_data._mem, PoolVector<String>(p_string_array));
}

Variant::Variant(const PoolVector<Vector2> &p_vector2_array) {
	type = POOL_VECTOR2_ARRAY;
	memnew_placement(_data._mem, PoolVector<Vector2>(p_vector2_array));
}

Variant::Variant(const PoolVector<Vector3> &p_vector3_array) {
	type = POOL_VECTOR3_ARRAY;
	memnew_placement(_data._mem, PoolVector<Vector3>(p_vector3_array));
}

Variant::Variant(const PoolVector<Color> &p_color_array) {
	type = POOL_COLOR_ARRAY;
	memnew_placement(_data._mem, PoolVector<Color>(p_color_array));
}

Variant::Variant(const IP_Address &p_address) {
	type = STRING;
	memnew_placement(_data._mem, String(p_address.operator String()));
}

Vector<Variant> varray() {
	return Vector<Variant>();
}

Vector<Variant> varray(const Variant &p_arg1) {
	Vector<Variant> v;
	v.push_back(p_arg1);
	return v;
}

Vector<Variant> varray(const Variant &p_arg1, const Variant &p_arg2) {
	Vector<Variant> v;
	v.push_back(p_arg1);
	v.push_back(p_arg2);
	return v;
}

Vector<Variant> varray(const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3) {
	Vector<Variant> v;
	v.push_back(p_arg1);
	v.push_back(p_arg2);
	v.push_back(p_arg3);
	return v;
}

Vector<Variant> varray(const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4) {
	Vector<Variant> v;
	v.push_back(p_arg1);
	v.push_back(p_arg2);
	v.push_back(p_arg3);
	v.push_back(p_arg4);
	return v;
}

Vector<Variant> varray(const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	Vector<Variant> v;
	v.push_back(p_arg1);
	v.push_back(p_arg2);
	v.push_back(p_arg3);
	v.push_back(p_arg4);
	v.push_back(p_arg5);
	return v;
}
