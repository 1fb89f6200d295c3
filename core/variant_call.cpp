#include "core/variant.h"
#include "core/variant_internal.h"

#include "core/object.h"

// Dynamic calls. Calls on Object values go to the object; the registry of built-in methods
// is not part of this file yet, so every other type answers that it has no such method.

void Variant::call_ptr(const StringName &p_method, const Variant **p_args, int p_argcount, Variant *r_ret, CallError &r_error) {
	Variant ret;

	if (type == Variant::OBJECT) {
		// A freed plain object must not be called: it reads as no object.
		Object *obj = _get_obj_checked();
		if (!obj) {
			r_error.error = CallError::CALL_ERROR_INSTANCE_IS_NULL;
			return;
		}
		ret = VariantObjectAccess::call(obj, p_method, p_args, p_argcount, r_error);
	} else {
		r_error.error = CallError::CALL_ERROR_INVALID_METHOD;
		return;
	}

	if (r_error.error == CallError::CALL_OK && r_ret) {
		*r_ret = ret;
	}
}

Variant Variant::call(const StringName &p_method, const Variant **p_args, int p_argcount, CallError &r_error) {
	Variant ret;
	call_ptr(p_method, p_args, p_argcount, &ret, r_error);
	return ret;
}

bool Variant::has_method(const StringName &p_method) const {
	if (type == OBJECT) {
		Object *obj = _get_obj_checked();
		return obj && VariantObjectAccess::has_method(obj, p_method);
	}
	return false;
}
