#include "core/variant_internal.h"

#include "core/object.h"

#include <type_traits>
#include <utility>

// Each door asks, at compile time, whether Object offers the operation, and forwards to it
// when it does. The templates only exist to let the compiler discard the forwarding of an
// operation Object does not have yet.

namespace {

template <class T, class = void>
struct HasCall : std::false_type {};
template <class T>
struct HasCall<T, std::void_t<decltype(std::declval<T &>().call(std::declval<const StringName &>(), std::declval<const Variant **>(), 0, std::declval<Variant::CallError &>()))>> : std::true_type {};

template <class T, class = void>
struct HasHasMethod : std::false_type {};
template <class T>
struct HasHasMethod<T, std::void_t<decltype(std::declval<const T &>().has_method(std::declval<const StringName &>()))>> : std::true_type {};

template <class T, class = void>
struct HasGet : std::false_type {};
template <class T>
struct HasGet<T, std::void_t<decltype(std::declval<const T &>().get(std::declval<const StringName &>(), std::declval<bool *>()))>> : std::true_type {};

template <class T, class = void>
struct HasSet : std::false_type {};
template <class T>
struct HasSet<T, std::void_t<decltype(std::declval<T &>().set(std::declval<const StringName &>(), std::declval<const Variant &>(), std::declval<bool *>()))>> : std::true_type {};

template <class T, class = void>
struct HasGetvar : std::false_type {};
template <class T>
struct HasGetvar<T, std::void_t<decltype(std::declval<const T &>().getvar(std::declval<const Variant &>(), std::declval<bool *>()))>> : std::true_type {};

template <class T, class = void>
struct HasSetvar : std::false_type {};
template <class T>
struct HasSetvar<T, std::void_t<decltype(std::declval<T &>().setvar(std::declval<const Variant &>(), std::declval<const Variant &>(), std::declval<bool *>()))>> : std::true_type {};

template <class T, class = void>
struct HasPropertyList : std::false_type {};
template <class T>
struct HasPropertyList<T, std::void_t<decltype(std::declval<const T &>().get_property_list(std::declval<List<PropertyInfo> *>(), false))>> : std::true_type {};

template <class T, class = void>
struct HasGetScript : std::false_type {};
template <class T>
struct HasGetScript<T, std::void_t<decltype(std::declval<const T &>().get_script())>> : std::true_type {};

template <class T>
Variant _call(T *p_obj, const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	if constexpr (HasCall<T>::value) {
		return p_obj->call(p_method, p_args, p_argcount, r_error);
	} else {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		return Variant();
	}
}

template <class T>
bool _has_method(const T *p_obj, const StringName &p_method) {
	if constexpr (HasHasMethod<T>::value) {
		return p_obj->has_method(p_method);
	} else {
		return false;
	}
}

template <class T>
Variant _get(const T *p_obj, const StringName &p_name, bool *r_valid) {
	if constexpr (HasGet<T>::value) {
		return p_obj->get(p_name, r_valid);
	} else {
		if (r_valid) {
			*r_valid = false;
		}
		return Variant();
	}
}

template <class T>
void _set(T *p_obj, const StringName &p_name, const Variant &p_value, bool *r_valid) {
	if constexpr (HasSet<T>::value) {
		p_obj->set(p_name, p_value, r_valid);
	} else if (r_valid) {
		*r_valid = false;
	}
}

template <class T>
Variant _getvar(const T *p_obj, const Variant &p_key, bool *r_valid) {
	if constexpr (HasGetvar<T>::value) {
		return p_obj->getvar(p_key, r_valid);
	} else {
		if (r_valid) {
			*r_valid = false;
		}
		return Variant();
	}
}

template <class T>
void _setvar(T *p_obj, const Variant &p_key, const Variant &p_value, bool *r_valid) {
	if constexpr (HasSetvar<T>::value) {
		p_obj->setvar(p_key, p_value, r_valid);
	} else if (r_valid) {
		*r_valid = false;
	}
}

template <class T>
void _get_property_list(const T *p_obj, List<PropertyInfo> *p_list) {
	if constexpr (HasPropertyList<T>::value) {
		p_obj->get_property_list(p_list, false);
	}
}

// The script's path is asked through its "get_path" method, so that values need not know
// the resource classes.
template <class T>
String _get_script_file(const T *p_obj) {
	if constexpr (HasGetScript<T>::value) {
		Object *script = Variant(p_obj->get_script()).operator Object *();
		if (script && script->is_class("Script")) {
			Variant::CallError ce;
			String path = _call(script, StringName("get_path"), nullptr, 0, ce);
			if (ce.error == Variant::CallError::CALL_OK && path.is_resource_file()) {
				return path.get_file();
			}
		}
	}
	return String();
}

} // namespace

Variant VariantObjectAccess::call(Object *p_obj, const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	return _call(p_obj, p_method, p_args, p_argcount, r_error);
}

bool VariantObjectAccess::has_method(const Object *p_obj, const StringName &p_method) {
	return _has_method(p_obj, p_method);
}

Variant VariantObjectAccess::get(const Object *p_obj, const StringName &p_name, bool *r_valid) {
	return _get(p_obj, p_name, r_valid);
}

void VariantObjectAccess::set(Object *p_obj, const StringName &p_name, const Variant &p_value, bool *r_valid) {
	_set(p_obj, p_name, p_value, r_valid);
}

Variant VariantObjectAccess::getvar(const Object *p_obj, const Variant &p_key, bool *r_valid) {
	return _getvar(p_obj, p_key, r_valid);
}

void VariantObjectAccess::setvar(Object *p_obj, const Variant &p_key, const Variant &p_value, bool *r_valid) {
	_setvar(p_obj, p_key, p_value, r_valid);
}

void VariantObjectAccess::get_property_list(const Object *p_obj, List<PropertyInfo> *p_list) {
	_get_property_list(p_obj, p_list);
}

String VariantObjectAccess::get_script_file(const Object *p_obj) {
	return _get_script_file(p_obj);
}
