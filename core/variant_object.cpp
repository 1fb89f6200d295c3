/*
 * Forwards dynamic access on an object to Object's own methods, passing results and validity or
 * error outputs straight through. The functions use p_obj without a null test, so callers must
 * have a live object, as the iteration and containment code gets from _get_obj_checked.
 */
#include "core/variant_internal.h"

#include "core/object.h"
#include "core/script_language.h"

Variant VariantObjectAccess::call(Object *p_obj, const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	return p_obj->call(p_method, p_args, p_argcount, r_error);
}

bool VariantObjectAccess::has_method(const Object *p_obj, const StringName &p_method) {
	return p_obj->has_method(p_method);
}

Variant VariantObjectAccess::get(const Object *p_obj, const StringName &p_name, bool *r_valid) {
	return p_obj->get(p_name, r_valid);
}

void VariantObjectAccess::set(Object *p_obj, const StringName &p_name, const Variant &p_value, bool *r_valid) {
	p_obj->set(p_name, p_value, r_valid);
}

Variant VariantObjectAccess::getvar(const Object *p_obj, const Variant &p_key, bool *r_valid) {
	return p_obj->getvar(p_key, r_valid);
}

void VariantObjectAccess::setvar(Object *p_obj, const Variant &p_key, const Variant &p_value, bool *r_valid) {
	p_obj->setvar(p_key, p_value, r_valid);
}

void VariantObjectAccess::get_property_list(const Object *p_obj, List<PropertyInfo> *p_list) {
	p_obj->get_property_list(p_list, false);
}

String VariantObjectAccess::get_script_file(const Object *p_obj) {
	// The script passes through a temporary variant to become a plain Object pointer, which holds
	// no count of its own. The cast gives null when what is attached is not a Script, and the test
	// below covers that.
	const Script *script = Object::cast_to<Script>(Variant(p_obj->get_script()).operator Object *());
	if (script && script->get_path().is_resource_file()) {
		return script->get_path().get_file();
	}
	return String();
}
