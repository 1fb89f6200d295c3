#pragma once

#include "core/variant.h"

#include <cstring>

// Typed access to a variant's storage for the engine's own variant code (operators, member
// access, iteration). The caller has checked the type: nothing here does.
struct VariantInternal {
	static _FORCE_INLINE_ bool get_bool(const Variant &v) { return v._data._bool; }
	static _FORCE_INLINE_ int64_t get_int(const Variant &v) { return v._data._int; }
	static _FORCE_INLINE_ double get_real(const Variant &v) { return v._data._real; }

	// Types stored inline in the data area.
	template <class T>
	static _FORCE_INLINE_ const T &get(const Variant &v) { return *reinterpret_cast<const T *>(v._data._mem); }
	template <class T>
	static _FORCE_INLINE_ T &get(Variant &v) { return *reinterpret_cast<T *>(v._data._mem); }

	// The four boxed types.
	static _FORCE_INLINE_ Transform2D &transform2d(const Variant &v) { return *v._data._transform2d; }
	static _FORCE_INLINE_ AABB &aabb(const Variant &v) { return *v._data._aabb; }
	static _FORCE_INLINE_ Basis &basis(const Variant &v) { return *v._data._basis; }
	static _FORCE_INLINE_ Transform &transform(const Variant &v) { return *v._data._transform; }

	// Nil, bool, int and float own nothing: writing over them needs no release, and
	// copying them is copying the type and one word. The script machine's fast paths
	// write numbers in place through these; the caller has checked the types.
	static _FORCE_INLINE_ bool owns_nothing(const Variant &v) { return v.type <= Variant::REAL; }
	// Any value held wholly in the data area (vectors and colours too): writing over it
	// needs no release either, though copying it may take more than one word.
	static _FORCE_INLINE_ bool holds_plain(const Variant &v) { return Variant::_is_plain(v.type); }
	static _FORCE_INLINE_ void set_int_over_plain(Variant &v, int64_t p_value) {
		v.type = Variant::INT;
		v._data._int = p_value;
	}
	static _FORCE_INLINE_ void set_real_over_plain(Variant &v, double p_value) {
		v.type = Variant::REAL;
		v._data._real = p_value;
	}
	static _FORCE_INLINE_ void set_bool_over_plain(Variant &v, bool p_value) {
		v.type = Variant::BOOL;
		v._data._int = 0;
		v._data._bool = p_value;
	}
	// Also a 2D vector over any variant that holds a plain value.
	static _FORCE_INLINE_ bool takes_vector2_in_place(const Variant &v) { return Variant::_is_plain(v.type); }
	static _FORCE_INLINE_ void set_vector2_in_place(Variant &v, const Vector2 &p_value) {
		v.type = Variant::VECTOR2;
		*reinterpret_cast<Vector2 *>(v._data._mem) = p_value;
	}
	static _FORCE_INLINE_ void copy_plain_over_plain(Variant &v, const Variant &p_from) {
		v.type = p_from.type;
		v._data._int = p_from._data._int;
	}

	// Moves a value from one variant to another, releasing what the destination held;
	// the source is left nil. A variant's storage holds no pointer into itself, so its
	// bytes may move; nothing is counted up or down on the way.
	static _FORCE_INLINE_ void move_over(Variant &v, Variant &p_from) {
		if (&v == &p_from) {
			return;
		}
		// Numbers and booleans hold nothing to release: their bytes are
		// simply overwritten.
		if (!owns_nothing(v)) {
			v.clear();
		}
		if (owns_nothing(p_from)) {
			// The type and the one word, as they were written: a wide copy of
			// a number just stored would wait for those stores to land.
			copy_plain_over_plain(v, p_from);
		} else {
			memcpy(static_cast<void *>(&v), static_cast<const void *>(&p_from), sizeof(Variant));
		}
		p_from.type = Variant::NIL;
	}
	// Makes a nil variant hold a value of one of the types stored in place (String,
	// Array, ...) constructed there from p_make's result, so a value returned by a call
	// lands in the variant without a counted copy. p_type is T's type.
	template <class T, class F>
	static _FORCE_INLINE_ T &emplace_over_nil(Variant &v, Variant::Type p_type, F &&p_make) {
		T *value = new (v._data._mem) T(p_make());
		v.type = p_type;
		return *value;
	}
	// Makes a nil variant hold an object without a count, as Variant(Object *) does, from
	// the object's address and id taken earlier: the object is not touched, so it may be
	// gone by now (the variant then reads as null, as one made before it went would).
	static _FORCE_INLINE_ void set_plain_object(Variant &v, Object *p_obj, uint64_t p_id) {
		Variant::ObjData *od = memnew_placement(v._data._mem, Variant::ObjData);
		od->obj = p_obj;
		od->id = p_id;
		v.type = Variant::OBJECT;
	}
	// A copy of a variant into uninitialised storage.
	static _FORCE_INLINE_ void copy_construct(Variant *r_at, const Variant &p_from) {
		if (p_from.type <= Variant::REAL) {
			// As move_over copies a number: the type and the one word.
			r_at->type = p_from.type;
			r_at->_data._int = p_from._data._int;
		} else {
			memnew_placement(r_at, Variant(p_from));
		}
	}

	// The object a variant holds, checked as Variant's own conversion checks it
	// (one that was freed reads as null), and whether the variant holds a count of
	// it (is_ref), both from one look at the object data.
	static _FORCE_INLINE_ Object *checked_object(const Variant &v, bool &r_counted) {
		if (v.type != Variant::OBJECT) {
			r_counted = false;
			return nullptr;
		}
		const Variant::ObjData &od = v._get_obj();
		r_counted = *static_cast<void *const *>(od.ref.get_data()) != nullptr;
		return r_counted ? od.obj : v._get_obj_checked();
	}

	// The stored object address, for identity only: never dereference it.
	static _FORCE_INLINE_ const Object *object_address(const Variant &v) { return v._get_obj().obj; }
	static _FORCE_INLINE_ uint64_t object_id(const Variant &v) { return v._get_obj().id; }
};

// The doors from values into the object model's dynamic interface (calls, properties,
// keyed access, property lists, the attached script), all in one place.
struct VariantObjectAccess {
	static Variant call(Object *p_obj, const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	static bool has_method(const Object *p_obj, const StringName &p_method);
	static Variant get(const Object *p_obj, const StringName &p_name, bool *r_valid);
	static void set(Object *p_obj, const StringName &p_name, const Variant &p_value, bool *r_valid);
	static Variant getvar(const Object *p_obj, const Variant &p_key, bool *r_valid);
	static void setvar(Object *p_obj, const Variant &p_key, const Variant &p_value, bool *r_valid);
	static void get_property_list(const Object *p_obj, List<PropertyInfo> *p_list);
	// The file name of the object's script when it was loaded from a resource file
	// ("res://" and no "::"), else the empty string.
	static String get_script_file(const Object *p_obj);
};
