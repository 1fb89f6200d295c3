#pragma once

#include "core/object.h"
#include "core/object_argument.h"
#include "core/registry_allocator.h"
#include "core/variant_internal.h"

#include <type_traits>
#include <utility>

// The registry's handle to one native method: its name, serial id, hint
// flags, argument count and the defaults of its trailing arguments; it calls
// the method with Variant arguments (scripts, deferred calls, signals) or
// with native values by pointer (the native extension interface).
//
// Include this header only in the .cpp files that bind methods.
class MethodBind {
	int method_id;
	uint32_t hint_flags = METHOD_FLAGS_DEFAULT;
	StringName name;
	// The class's static name (T::get_class_static()), which lives as long as
	// the process: the registry finds the class's record from it without
	// interning the text again for every method.
	const char *instance_class = nullptr;
	// The last argument's default first.
	Vector<Variant> default_arguments;
	int default_argument_count = 0;
	int argument_count = 0;
	bool _const = false;
	bool _returns = false;
	// The method only hands values on to the calls it makes (see
	// Object::CallOutScope::Forwarding).
	bool forwards_values = false;
	// Every object argument must hold a live object of its class: the
	// method is an engine hook the engine calls only so (an input handler,
	// a signal target bound to the node that emits), and it reads its
	// argument unchecked. A script that calls it with null or with an
	// object of another class gets an argument error, not a call.
	bool needs_objects = false;

protected:
	void _set_instance_class(const char *p_class) { instance_class = p_class; }
	void _set_const(bool p_const) { _const = p_const; }
	void _set_returns(bool p_returns) { _returns = p_returns; }

	// The given arguments and the defaults together must cover every
	// declared argument; otherwise r_error says too few, with the smallest
	// accepted count, and the method must not run.
	_FORCE_INLINE_ bool _check_argument_count(int p_argcount, Variant::CallError &r_error) const {
		if (unlikely(p_argcount < argument_count - default_argument_count)) {
			r_error.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
			r_error.argument = argument_count - default_argument_count;
			return false;
		}
		return true;
	}

	// The default of argument p_arg (from 0), or Nil when it has none.
	_FORCE_INLINE_ const Variant &_get_default_argument_ref(int p_arg) const {
		int idx = argument_count - p_arg - 1;
		if (idx < 0 || idx >= default_argument_count) {
			return _nil;
		}
		return default_arguments[idx];
	}

	static void _refuse_ptrcall();
	// The report of a native call that gave no object of its class for
	// argument p_arg (from 0) of a method that needs one.
	void _refuse_missing_object(int p_arg) const;
	// The report of a call that gave argument p_arg (from 0) an object of
	// another class than the one it takes: it gets null, or, for a method
	// that needs its objects, the call is refused.
	void _report_other_class(int p_arg, const Variant &p_value, bool p_refused) const;

private:
	static const Variant _nil;

public:
	_FORCE_INLINE_ int get_method_id() const { return method_id; }
	_FORCE_INLINE_ uint32_t get_hint_flags() const { return hint_flags; }
	_FORCE_INLINE_ void set_hint_flags(uint32_t p_hint) { hint_flags = p_hint; }
	StringName get_name() const { return name; }
	void set_name(const StringName &p_name) { name = p_name; }
	_FORCE_INLINE_ int get_argument_count() const { return argument_count; }
	_FORCE_INLINE_ void set_argument_count(int p_count) { argument_count = p_count; }
	_FORCE_INLINE_ const Vector<Variant> &get_default_arguments() const { return default_arguments; }
	_FORCE_INLINE_ int get_default_argument_count() const { return default_argument_count; }
	void set_default_arguments(const Vector<Variant> &p_defargs);
	Variant get_default_argument(int p_arg) const { return _get_default_argument_ref(p_arg); }
	_FORCE_INLINE_ bool is_const() const { return _const; }
	_FORCE_INLINE_ bool has_return() const { return _returns; }
	_FORCE_INLINE_ bool is_forwarding() const { return forwards_values; }
	void set_forwarding() { forwards_values = true; }
	_FORCE_INLINE_ bool needs_object_arguments() const { return needs_objects; }
	void set_needs_object_arguments() { needs_objects = true; }

	// The class that the method belongs to.
	const char *get_instance_class() const { return instance_class; }
	// The class an object argument (from 0) is taken as (a pointer, a counted
	// reference or an ObjectArgument of it), or null for an argument of any
	// other type or past the declared ones.
	virtual const char *get_argument_class(int p_arg) const { return nullptr; }
	virtual Variant call(Object *p_object, const Variant **p_args, int p_arg_count, Variant::CallError &r_error) = 0;
	// One untyped pointer per declared argument, no defaults; r_ret points at
	// storage for the result (integers as 64 bits, floats as doubles, bool as
	// one byte, object pointers as the pointer, anything else as itself).
	virtual void ptrcall(Object *p_object, const void **p_args, void *r_ret) = 0;
	virtual bool is_vararg() const { return false; }

	MethodBind();
	virtual ~MethodBind();
};

// Conversion of a Variant argument to a native parameter type; a Nil value
// gives the type's empty or zero value.
template <class T, class = void>
struct VariantCaster {
	static _FORCE_INLINE_ T cast(const Variant &p_variant) { return p_variant; }
};

// Numbers that arrive as their own type are read in place, without the
// conversion's call: the arguments of most slots and script calls. Any other
// type converts as the value's own conversion does.
template <class T>
struct VariantCaster<T, std::enable_if_t<std::is_same<T, int>::value || std::is_same<T, int64_t>::value>> {
	static _FORCE_INLINE_ T cast(const Variant &p_variant) {
		return likely(p_variant.get_type() == Variant::INT) ? T(VariantInternal::get_int(p_variant)) : T(p_variant);
	}
};

template <class T>
struct VariantCaster<T, std::enable_if_t<std::is_floating_point<T>::value>> {
	static _FORCE_INLINE_ T cast(const Variant &p_variant) {
		return likely(p_variant.get_type() == Variant::REAL) ? T(VariantInternal::get_real(p_variant)) : T(p_variant);
	}
};

template <>
struct VariantCaster<bool> {
	static _FORCE_INLINE_ bool cast(const Variant &p_variant) {
		return likely(p_variant.get_type() == Variant::BOOL) ? VariantInternal::get_bool(p_variant) : bool(p_variant);
	}
};

// Whether every int is a value of the enum E, as itself or (an unsigned
// enum) as its unsigned reading: an enum with a fixed underlying type of at
// least 32 bits. Only such enums are taken as arguments of bound methods: a
// script or a native caller may give any int, and the method, not the
// binding, decides what a value no constant names does (its own check,
// report and result). An enum without a fixed type holds only its
// constants' bit range, and any other value in it is undefined. Enums whose
// constants are none negative are uint32_t, as the compiler would make them,
// so that a negative value reads as large and an upper-bound check refuses it.
template <class E, class = void>
struct EnumHoldsEveryInt : std::false_type {};

template <class E>
struct EnumHoldsEveryInt<E, std::void_t<decltype(E{ std::declval<std::underlying_type_t<E>>() })>>
		: std::integral_constant<bool, sizeof(std::underlying_type_t<E>) >= sizeof(int32_t)> {};

// An integer as an enum argument: its low 32 bits, read as a 32-bit int, as
// an int argument takes it (4294967297 is 1).
template <class T>
_FORCE_INLINE_ T enum_argument(int64_t p_value) {
	return T(std::underlying_type_t<T>(int32_t(uint32_t(uint64_t(p_value)))));
}

// An enum value as an integer: its 32-bit int reading, sign extended, so that
// an unsigned enum holding -1 reads back -1 as an int result would.
template <class T>
_FORCE_INLINE_ int64_t enum_result(T p_value) {
	return int64_t(int32_t(uint32_t(std::underlying_type_t<T>(p_value))));
}

template <class T>
struct VariantCaster<T, std::enable_if_t<std::is_enum<T>::value>> {
	static _FORCE_INLINE_ T cast(const Variant &p_variant) { return enum_argument<T>(VariantCaster<int>::cast(p_variant)); }
};

template <class T>
struct VariantCaster<T *, std::enable_if_t<std::is_base_of<Object, T>::value && !std::is_const<T>::value>> {
	// Tested: an object of another class arrives as null.
	static _FORCE_INLINE_ T *cast(const Variant &p_variant) { return Object::cast_to<T>((Object *)p_variant); }
};

template <class T>
struct VariantCaster<const T *, std::enable_if_t<std::is_base_of<Object, T>::value>> {
	static _FORCE_INLINE_ const T *cast(const Variant &p_variant) { return Object::cast_to<T>((Object *)p_variant); }
};

// An object parameter that keeps a freed object apart from null.
template <class T>
struct VariantCaster<ObjectArgument<T>> {
	static _FORCE_INLINE_ ObjectArgument<T> cast(const Variant &p_variant) { return ObjectArgument<T>::from_variant(p_variant); }
};

template <class T>
class Ref;

// The class of an object parameter type, or null for any other type.
// given() tells whether a value holds a live object of that class (true for
// any other type), and given_native() the same of a native argument slot.
template <class T, class = void>
struct ArgumentClass {
	static constexpr bool takes_object = false;
	static const char *name() { return nullptr; }
	static bool given(const Variant &p_value) { return true; }
	static bool given_native(const void *p_slot) { return true; }
	static bool other_class(const Variant &p_value) { return false; }
};

template <class T>
struct ObjectArgumentClass {
	static constexpr bool takes_object = true;
	static const char *name() { return T::get_class_static(); }
	static bool given(const Variant &p_value) { return Object::cast_to<T>((Object *)p_value) != nullptr; }
	// A live object that is not a T, which the conversion makes null.
	static bool other_class(const Variant &p_value) {
		if (p_value.get_type() != Variant::OBJECT) {
			return false;
		}
		Object *object = p_value;
		return object && !Object::cast_to<T>(object);
	}
};

template <class T>
struct ArgumentClass<T *, std::enable_if_t<std::is_base_of<Object, T>::value && !std::is_const<T>::value>> : ObjectArgumentClass<T> {
	// The slot holds the object's address itself.
	static bool given_native(const void *p_slot) { return p_slot != nullptr; }
};

template <class T>
struct ArgumentClass<const T *, std::enable_if_t<std::is_base_of<Object, T>::value>> : ObjectArgumentClass<T> {
	static bool given_native(const void *p_slot) { return p_slot != nullptr; }
};

template <class T>
struct ArgumentClass<Ref<T>> : ObjectArgumentClass<T> {
	// The slot points at the caller's Ref.
	static bool given_native(const void *p_slot) { return p_slot && reinterpret_cast<const Ref<T> *>(p_slot)->is_valid(); }
};

template <class T>
struct ArgumentClass<ObjectArgument<T>> : ObjectArgumentClass<T> {
	static bool given_native(const void *p_slot) { return p_slot != nullptr; }
};

// A native result as a Variant.
template <class T, class = void>
struct VariantReturn {
	static _FORCE_INLINE_ Variant make(const T &p_value) { return Variant(p_value); }
};

template <class T>
struct VariantReturn<T, std::enable_if_t<std::is_enum<T>::value>> {
	static _FORCE_INLINE_ Variant make(T p_value) { return Variant(enum_result(p_value)); }
};

// Native arguments and results of ptrcall.
template <class T, class = void>
struct PtrToArg {
	static _FORCE_INLINE_ const T &convert(const void *p_ptr) { return *reinterpret_cast<const T *>(p_ptr); }
	static _FORCE_INLINE_ void encode(const T &p_val, void *p_ptr) { *reinterpret_cast<T *>(p_ptr) = p_val; }
};

template <>
struct PtrToArg<bool> {
	static _FORCE_INLINE_ bool convert(const void *p_ptr) { return *reinterpret_cast<const uint8_t *>(p_ptr) != 0; }
	static _FORCE_INLINE_ void encode(bool p_val, void *p_ptr) { *reinterpret_cast<uint8_t *>(p_ptr) = p_val ? 1 : 0; }
};

template <class T>
struct PtrToArg<T, std::enable_if_t<std::is_integral<T>::value && !std::is_same<T, bool>::value>> {
	static _FORCE_INLINE_ T convert(const void *p_ptr) { return T(*reinterpret_cast<const int64_t *>(p_ptr)); }
	static _FORCE_INLINE_ void encode(T p_val, void *p_ptr) { *reinterpret_cast<int64_t *>(p_ptr) = int64_t(p_val); }
};

template <class T>
struct PtrToArg<T, std::enable_if_t<std::is_enum<T>::value>> {
	static _FORCE_INLINE_ T convert(const void *p_ptr) { return enum_argument<T>(*reinterpret_cast<const int64_t *>(p_ptr)); }
	static _FORCE_INLINE_ void encode(T p_val, void *p_ptr) { *reinterpret_cast<int64_t *>(p_ptr) = enum_result(p_val); }
};

template <class T>
struct PtrToArg<T, std::enable_if_t<std::is_floating_point<T>::value>> {
	static _FORCE_INLINE_ T convert(const void *p_ptr) { return T(*reinterpret_cast<const double *>(p_ptr)); }
	static _FORCE_INLINE_ void encode(T p_val, void *p_ptr) { *reinterpret_cast<double *>(p_ptr) = double(p_val); }
};

template <class T>
struct PtrToArg<T *, std::enable_if_t<std::is_base_of<Object, T>::value && !std::is_const<T>::value>> {
	// The argument slot holds the object's address itself.
	static _FORCE_INLINE_ T *convert(const void *p_ptr) { return const_cast<T *>(reinterpret_cast<const T *>(p_ptr)); }
	static _FORCE_INLINE_ void encode(T *p_val, void *p_ptr) { *reinterpret_cast<T **>(p_ptr) = p_val; }
};

template <class T>
struct PtrToArg<const T *, std::enable_if_t<std::is_base_of<Object, T>::value>> {
	static _FORCE_INLINE_ const T *convert(const void *p_ptr) { return reinterpret_cast<const T *>(p_ptr); }
	static _FORCE_INLINE_ void encode(const T *p_val, void *p_ptr) { *reinterpret_cast<const T **>(p_ptr) = p_val; }
};

// A native caller's pointer, taken as given (live or null).
template <class T>
struct PtrToArg<ObjectArgument<T>> {
	static _FORCE_INLINE_ ObjectArgument<T> convert(const void *p_ptr) { return ObjectArgument<T>(const_cast<T *>(reinterpret_cast<const T *>(p_ptr))); }
	static _FORCE_INLINE_ void encode(const ObjectArgument<T> &p_val, void *p_ptr) { *reinterpret_cast<T **>(p_ptr) = p_val.get(); }
};

// The typed binding: one template for every signature. M is the member
// pointer taken as a member of Object (every bound class derives from it),
// so one instance serves every class with the same signature; R and P are
// its result and parameter types.
template <class M, class R, class... P>
class MethodBindT : public MethodBind {
	static_assert((true && ... && (!std::is_enum<std::decay_t<P>>::value || EnumHoldsEveryInt<std::decay_t<P>>::value)),
			"an enum argument of a bound method needs a fixed underlying type of 32 bits (enum Name : uint32_t, or int where a constant is negative)");

	M method;

	template <size_t... I>
	_FORCE_INLINE_ Variant _call(Object *p_object, const Variant **p_args, int p_arg_count, std::index_sequence<I...>) {
		if constexpr (std::is_void<R>::value) {
			(p_object->*method)(VariantCaster<std::decay_t<P>>::cast(int(I) < p_arg_count ? *p_args[I] : _get_default_argument_ref(I))...);
			return Variant();
		} else {
			return VariantReturn<std::decay_t<R>>::make((p_object->*method)(VariantCaster<std::decay_t<P>>::cast(int(I) < p_arg_count ? *p_args[I] : _get_default_argument_ref(I))...));
		}
	}

	template <size_t... I>
	_FORCE_INLINE_ void _ptrcall(Object *p_object, const void **p_args, void *r_ret, std::index_sequence<I...>) {
		if constexpr (std::is_void<R>::value) {
			(p_object->*method)(PtrToArg<std::decay_t<P>>::convert(p_args[I])...);
		} else {
			PtrToArg<std::decay_t<R>>::encode((p_object->*method)(PtrToArg<std::decay_t<P>>::convert(p_args[I])...), r_ret);
		}
	}

public:
	// The bound member, for a caller that has made sure of this binding's
	// exact type and calls it in place of the virtual ptrcall.
	_FORCE_INLINE_ M get_method() const { return method; }

private:
	// The first object argument that holds no object of its class, or -1.
	template <size_t... I>
	_NO_INLINE_ int _missing_object(const Variant **p_args, int p_arg_count, std::index_sequence<I...>) const {
		const bool given[] = { ArgumentClass<std::decay_t<P>>::given(int(I) < p_arg_count ? *p_args[I] : _get_default_argument_ref(I))..., true };
		for (int i = 0; i < int(sizeof...(P)); i++) {
			if (!given[i]) {
				return i;
			}
		}
		return -1;
	}

	template <size_t... I>
	_NO_INLINE_ int _missing_native_object(const void **p_args, std::index_sequence<I...>) const {
		const bool given[] = { ArgumentClass<std::decay_t<P>>::given_native(p_args[I])..., true };
		for (int i = 0; i < int(sizeof...(P)); i++) {
			if (!given[i]) {
				return i;
			}
		}
		return -1;
	}

	static constexpr bool takes_objects = (false || ... || ArgumentClass<std::decay_t<P>>::takes_object);

	// Reports each argument given an object of another class than it
	// takes, every one of them, not only the first.
	template <size_t... I>
	_FORCE_INLINE_ void _report_other_class_objects(const Variant **p_args, int p_arg_count, bool p_refused, std::index_sequence<I...>) const {
		const bool other[] = { (int(I) < p_arg_count && ArgumentClass<std::decay_t<P>>::other_class(*p_args[I]))..., false };
		for (int i = 0; i < int(sizeof...(P)); i++) {
			if (unlikely(other[i])) {
				_report_other_class(i, *p_args[i], p_refused);
			}
		}
	}

public:
	virtual Variant call(Object *p_object, const Variant **p_args, int p_arg_count, Variant::CallError &r_error) override {
		r_error.error = Variant::CallError::CALL_OK;
		if (!_check_argument_count(p_arg_count, r_error)) {
			return Variant();
		}
		if (unlikely(needs_object_arguments())) {
			const int missing = _missing_object(p_args, p_arg_count, std::index_sequence_for<P...>());
			if (missing >= 0) {
				// The argument error's text names types only (Object to
				// Object): the classes are named by a report.
				_report_other_class_objects(p_args, p_arg_count, true, std::index_sequence_for<P...>());
				r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
				r_error.argument = missing;
				r_error.expected = Variant::OBJECT;
				return Variant();
			}
		}
		if constexpr (takes_objects) {
			_report_other_class_objects(p_args, p_arg_count, false, std::index_sequence_for<P...>());
		}
		const Object::CallOutScope call_out(p_object);
		return _call(p_object, p_args, p_arg_count, std::index_sequence_for<P...>());
	}

	virtual void ptrcall(Object *p_object, const void **p_args, void *r_ret) override {
		if (unlikely(needs_object_arguments())) {
			const int missing = _missing_native_object(p_args, std::index_sequence_for<P...>());
			if (missing >= 0) {
				_refuse_missing_object(missing);
				if constexpr (!std::is_void<R>::value) {
					PtrToArg<std::decay_t<R>>::encode(std::decay_t<R>(), r_ret);
				}
				return;
			}
		}
		const Object::CallOutScope call_out(p_object);
		_ptrcall(p_object, p_args, r_ret, std::index_sequence_for<P...>());
	}

	virtual const char *get_argument_class(int p_arg) const override {
		const char *const classes[] = { ArgumentClass<std::decay_t<P>>::name()..., nullptr };
		return p_arg >= 0 && p_arg < int(sizeof...(P)) ? classes[p_arg] : nullptr;
	}

	MethodBindT(M p_method, const char *p_instance_class) :
			method(p_method) {
		_set_instance_class(p_instance_class);
		set_argument_count(sizeof...(P));
		_set_returns(!std::is_void<R>::value);
	}
};

// Bindings come from the class registry's blocks (RegistryAllocator), as the
// registry that keeps them expects.
template <class T, class R, class... P>
MethodBind *create_method_bind(R (T::*p_method)(P...)) {
	static_assert(std::is_base_of<Object, T>::value, "bound methods belong to Object descendants");
	typedef R (Object::*M)(P...);
	typedef MethodBindT<M, R, P...> Bind;
	return memnew_allocator(Bind(static_cast<M>(p_method), T::get_class_static()), RegistryAllocator);
}

template <class T, class R, class... P>
MethodBind *create_method_bind(R (T::*p_method)(P...) const) {
	static_assert(std::is_base_of<Object, T>::value, "bound methods belong to Object descendants");
	typedef R (Object::*M)(P...) const;
	typedef MethodBindT<M, R, P...> Bind;
	return memnew_allocator(Bind(static_cast<M>(p_method), T::get_class_static()), RegistryAllocator);
}

// The variable-argument binding: the member takes the argument pointers, their
// count and the call error, and no defaults are filled in.
template <class T>
class MethodBindVarArg : public MethodBind {
public:
	typedef Variant (T::*NativeCall)(const Variant **, int, Variant::CallError &);

private:
	NativeCall call_method;

public:
	virtual Variant call(Object *p_object, const Variant **p_args, int p_arg_count, Variant::CallError &r_error) override {
		if (unlikely(is_forwarding())) {
			return _forward(p_object, p_args, p_arg_count, r_error);
		}
		const Object::CallOutScope call_out(p_object);
		return (static_cast<T *>(p_object)->*call_method)(p_args, p_arg_count, r_error);
	}

	virtual void ptrcall(Object *p_object, const void **p_args, void *r_ret) override { _refuse_ptrcall(); }
	virtual bool is_vararg() const override { return true; }

	_NO_INLINE_ Variant _forward(Object *p_object, const Variant **p_args, int p_arg_count, Variant::CallError &r_error) {
		const Object::CallOutScope call_out(p_object, Object::CallOutScope::Forwarding());
		Object::ScriptCallMark::forward_next();
		Variant ret = (static_cast<T *>(p_object)->*call_method)(p_args, p_arg_count, r_error);
		Object::ScriptCallMark::forward_none();
		return ret;
	}

	MethodBindVarArg(NativeCall p_method) :
			call_method(p_method) {
		_set_instance_class(T::get_class_static());
		_set_returns(true);
	}
};
