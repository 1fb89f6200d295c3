/*
 * Creates objects of the named engine class through ClassDB and answers property reads with its
 * integer constants.
 */
#include "modules/rovozazu/rovozazu_native_class.h"

#include "core/class_db.h"

ROVozazuNativeClass::ROVozazuNativeClass(const StringName &p_name) :
		name(p_name) {
}

Object *ROVozazuNativeClass::instance() {
	return ClassDB::instance(name);
}

Variant ROVozazuNativeClass::_new() {
	Object *o = instance();
	FAIL_IF_V(!o, Variant());
	Reference *ref = Object::cast_to<Reference>(o);
	// A Reference must leave inside a REF so the Variant holds a count; other objects go back as
	// plain pointers.
	if (ref) {
		return REF(ref);
	}
	return o;
}

bool ROVozazuNativeClass::_get(const StringName &p_name, Variant &r_ret) const {
	bool ok;
	int v = ClassDB::get_integer_constant(name, p_name, &ok);
	if (ok) {
		r_ret = v;
	}
	return ok;
}

void ROVozazuNativeClass::_bind_methods() {
	ClassDB::bind_method("new", &ROVozazuNativeClass::_new);
}
