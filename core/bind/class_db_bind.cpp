/*
 * Opens the class registry to scripts: the methods pass their arguments to the static functions of
 * ClassDB and turn the answers into types a script can hold. Name lists become string arrays,
 * descriptions become arrays of dictionaries, and success flags become Error codes, Nil or an
 * empty dictionary. The methods keep nothing between calls, so each answer reflects the registry
 * at that moment. Creating objects is the one place with rules of its own, about engine singletons
 * and about who frees the result. _bind_methods decides the names scripts see.
 */
#include "core/bind/class_db_bind.h"

#include "core/class_db.h"
#include "core/method_bind.h"
#include "core/reference.h"

PoolStringArray _ClassDB::get_class_list() const {
	List<StringName> classes;
	// The registry fills a List, which is copied into a pool array in the same order; the other
	// list methods work the same way.
	ClassDB::get_class_list(&classes);
	PoolStringArray ret;
	for (const List<StringName>::Element *E = classes.front(); E; E = E->next()) {
		ret.push_back(E->get());
	}
	return ret;
}

PoolStringArray _ClassDB::get_inheriters_from_class(const StringName &p_class) const {
	List<StringName> classes;
	ClassDB::get_inheriters_from_class(p_class, &classes);
	PoolStringArray ret;
	for (const List<StringName>::Element *E = classes.front(); E; E = E->next()) {
		ret.push_back(E->get());
	}
	return ret;
}

StringName _ClassDB::get_parent_class(const StringName &p_class) const {
	return ClassDB::get_parent_class(p_class);
}

bool _ClassDB::class_exists(const StringName &p_class) const {
	return ClassDB::class_exists(p_class);
}

bool _ClassDB::is_parent_class(const StringName &p_class, const StringName &p_inherits) const {
	return ClassDB::is_parent_class(p_class, p_inherits);
}

bool _ClassDB::can_instance(const StringName &p_class) const {
	// Makes the same singleton check as instance(), so a script that asks first gets false instead
	// of running into the error there.
	return ClassDB::can_instance(p_class) && !ClassDB::is_singleton_class(p_class);
}

Variant _ClassDB::instance(const StringName &p_class) const {
	// A second object of a published singleton's class takes the
	// singleton's place (the project settings went empty), and freeing it
	// leaves the engine with none.
	if (ClassDB::is_singleton_class(p_class)) {
		REPORT_ERROR("Can't instance '" + String(p_class) + "': it is the class of an engine singleton.");
		return Variant();
	}
	Object *obj = ClassDB::instance(p_class);
	// The registry made no object: the script gets Nil, as it does for a refused singleton class,
	// but with no error reported here.
	if (!obj) {
		return Variant();
	}
	// A counted object gets its first reference here and lives as long as
	// the script holds one; any other object is the caller's to free.
	Reference *r = Object::cast_to<Reference>(obj);
	if (r) {
		// The Variant built from REF carries that first reference out to the script.
		return REF(r);
	}
	return obj;
}

bool _ClassDB::has_signal(StringName p_class, StringName p_signal) const {
	return ClassDB::has_signal(p_class, p_signal);
}

Dictionary _ClassDB::get_signal(StringName p_class, StringName p_signal) const {
	MethodInfo signal;
	if (ClassDB::get_signal(p_class, p_signal, &signal)) {
		// MethodInfo converts itself to a Dictionary here. A signal that is not found gives an
		// empty one, so the caller can test for that.
		return signal;
	}
	return Dictionary();
}

Array _ClassDB::get_signal_list(StringName p_class, bool p_no_inheritance) const {
	List<MethodInfo> signals;
	ClassDB::get_signal_list(p_class, &signals, p_no_inheritance);
	Array ret;
	for (const List<MethodInfo>::Element *E = signals.front(); E; E = E->next()) {
		// The conversion is called by name because push_back takes a Variant, and C++ does not
		// chain two user-defined conversions, to Dictionary and then to Variant, by itself.
		ret.push_back(E->get().operator Dictionary());
	}
	return ret;
}

Array _ClassDB::get_property_list(StringName p_class, bool p_no_inheritance) const {
	List<PropertyInfo> plist;
	ClassDB::get_property_list(p_class, &plist, p_no_inheritance);
	Array ret;
	for (const List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		ret.push_back(E->get().operator Dictionary());
	}
	return ret;
}

Variant _ClassDB::get_property(Object *p_object, const StringName &p_property) const {
	// The registry reads the object's class unchecked: a null object is
	// refused here.
	FAIL_NULL_V(p_object, Variant());
	Variant ret;
	// The registry's own result is not passed on: a property it does not fill in comes back as
	// Nil, the same as a property whose value is Nil. set_property() does tell failures apart.
	ClassDB::get_property(p_object, p_property, ret);
	return ret;
}

Error _ClassDB::set_property(Object *p_object, const StringName &p_property, const Variant &p_value) const {
	FAIL_NULL_V(p_object, ERR_INVALID_PARAMETER);
	Variant ret;
	bool valid;
	// Two separate answers: a false return means the registry did not handle the property and
	// gives ERR_UNAVAILABLE, while a cleared valid means the value was not accepted and gives
	// ERR_INVALID_DATA. valid is looked at only after a true return.
	if (!ClassDB::set_property(p_object, p_property, p_value, &valid)) {
		return ERR_UNAVAILABLE;
	} else if (!valid) {
		return ERR_INVALID_DATA;
	}
	return OK;
}

bool _ClassDB::has_method(StringName p_class, StringName p_method, bool p_no_inheritance) const {
	return ClassDB::has_method(p_class, p_method, p_no_inheritance);
}

Array _ClassDB::get_method_list(StringName p_class, bool p_no_inheritance) const {
	List<MethodInfo> methods;
	ClassDB::get_method_list(p_class, &methods, p_no_inheritance);
	Array ret;
	for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
		// Bound methods carry no argument or return details in this build:
		// the name is all there is to tell.
		Dictionary dict;
		dict["name"] = E->get().name;
		ret.push_back(dict);
	}
	return ret;
}

PoolStringArray _ClassDB::get_integer_constant_list(const StringName &p_class, bool p_no_inheritance) const {
	List<String> constants;
	ClassDB::get_integer_constant_list(p_class, &constants, p_no_inheritance);
	PoolStringArray ret;
	for (const List<String>::Element *E = constants.front(); E; E = E->next()) {
		ret.push_back(E->get());
	}
	return ret;
}

bool _ClassDB::has_integer_constant(const StringName &p_class, const StringName &p_name) const {
	bool success;
	// Looks the constant up just for the flag and drops its value.
	ClassDB::get_integer_constant(p_class, p_name, &success);
	return success;
}

int _ClassDB::get_integer_constant(const StringName &p_class, const StringName &p_name) const {
	bool found;
	int c = ClassDB::get_integer_constant(p_class, p_name, &found);
	// An unknown constant gives 0, which can also be a real value; has_integer_constant() tells
	// the two apart.
	FAIL_IF_V(!found, 0);
	return c;
}

StringName _ClassDB::get_category(const StringName &p_node) const {
	return ClassDB::get_category(p_node);
}

bool _ClassDB::is_class_enabled(StringName p_class) const {
	return ClassDB::is_class_enabled(p_class);
}

// The strings are what scripts call, and they often differ from the C++ names: has_signal is
// reached as class_has_signal. Renaming a string breaks the scripts that use it, renaming the C++
// method does not.
void _ClassDB::_bind_methods() {
	ClassDB::bind_method("get_class_list", &_ClassDB::get_class_list);
	ClassDB::bind_method("get_inheriters_from_class", &_ClassDB::get_inheriters_from_class);
	ClassDB::bind_method("get_parent_class", &_ClassDB::get_parent_class);
	ClassDB::bind_method("class_exists", &_ClassDB::class_exists);
	ClassDB::bind_method("is_parent_class", &_ClassDB::is_parent_class);
	ClassDB::bind_method("can_instance", &_ClassDB::can_instance);
	ClassDB::bind_method("instance", &_ClassDB::instance);

	ClassDB::bind_method("class_has_signal", &_ClassDB::has_signal);
	ClassDB::bind_method("class_get_signal", &_ClassDB::get_signal);
	// The trailing false is the default for the last parameter, p_no_inheritance, so a script may
	// leave it out. The other bindings that end in false do the same.
	ClassDB::bind_method("class_get_signal_list", &_ClassDB::get_signal_list, false);

	ClassDB::bind_method("class_get_property_list", &_ClassDB::get_property_list, false);
	ClassDB::bind_method("class_get_property", &_ClassDB::get_property);
	ClassDB::bind_method("class_set_property", &_ClassDB::set_property);

	ClassDB::bind_method("class_has_method", &_ClassDB::has_method, false);

	ClassDB::bind_method("class_get_method_list", &_ClassDB::get_method_list, false);

	ClassDB::bind_method("class_get_integer_constant_list", &_ClassDB::get_integer_constant_list, false);

	ClassDB::bind_method("class_has_integer_constant", &_ClassDB::has_integer_constant);
	ClassDB::bind_method("class_get_integer_constant", &_ClassDB::get_integer_constant);

	ClassDB::bind_method("class_get_category", &_ClassDB::get_category);
	ClassDB::bind_method("is_class_enabled", &_ClassDB::is_class_enabled);
}
