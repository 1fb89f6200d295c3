/*
 * Stands in for a running script instance: it keeps property values for an object but executes no
 * script methods. Reads try the stored values, then the constants, then the script's defaults, so
 * a property at its default needs no entry. While the script's fallback mode is on, set() refuses
 * and property_set_fallback() records values instead. update() brings the stored state back in
 * line with the script's current properties, defaults and constants.
 */
#include "core/placeholder_script_instance.h"

// Marks a listed property that shows the script's default.
static const uint32_t USAGE_AT_DEFAULT = PROPERTY_USAGE_AT_DEFAULT;
// A property the fallback setter learnt: stored, sent over the network, a
// script variable.
static const uint32_t USAGE_FALLBACK_PROPERTY = PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_NETWORK | PROPERTY_USAGE_SCRIPT_VARIABLE;

// Stores only what differs from the default. With a default of 5, setting 7 adds an entry and
// setting 5 again erases it, after which get() reads 5 from the script. True means the name was
// accepted, even if nothing had to be stored.
bool PlaceHolderScriptInstance::set(const StringName &p_name, const Variant &p_value) {
	if (script->is_placeholder_fallback_enabled()) {
		return false;
	}

	Variant default_value;
	const bool known = script->get_property_default_value(p_name, default_value);
	if (values.has(p_name)) {
		if (known && p_value == default_value) {
			values.erase(p_name);
		} else {
			// A name that already has an entry is accepted even when the script knows no default
			// for it.
			values[p_name] = p_value;
		}
		return true;
	}
	if (!known) {
		return false;
	}
	if (p_value != default_value) {
		values[p_name] = p_value;
	}
	return true;
}

bool PlaceHolderScriptInstance::get(const StringName &p_name, Variant &r_ret) const {
	if (values.has(p_name)) {
		r_ret = values[p_name];
		return true;
	}
	if (constants.has(p_name)) {
		r_ret = constants[p_name];
		return true;
	}
	// Defaults are not consulted in fallback mode; only stored values and constants answer.
	if (script->is_placeholder_fallback_enabled()) {
		return false;
	}
	Variant default_value;
	if (script->get_property_default_value(p_name, default_value)) {
		r_ret = default_value;
		return true;
	}
	return false;
}

void PlaceHolderScriptInstance::get_property_list(List<PropertyInfo> *p_properties) const {
	const bool fallback = script->is_placeholder_fallback_enabled();
	for (const List<PropertyInfo>::Element *E = properties.front(); E; E = E->next()) {
		// A copy, so the flag added below does not stick to the stored list after the value
		// changes.
		PropertyInfo pinfo = E->get();
		if (!fallback && !values.has(pinfo.name)) {
			pinfo.usage |= USAGE_AT_DEFAULT;
		}
		p_properties->push_back(pinfo);
	}
}

Variant::Type PlaceHolderScriptInstance::get_property_type(const StringName &p_name, bool *r_is_valid) const {
	const Map<StringName, Variant>::Element *E = values.find(p_name);
	if (!E) {
		E = constants.find(p_name);
	}
	if (r_is_valid) {
		*r_is_valid = E != nullptr;
	}
	return E ? E->get().get_type() : Variant::NIL;
}

void PlaceHolderScriptInstance::get_method_list(List<MethodInfo> *p_list) const {
	if (script->is_placeholder_fallback_enabled()) {
		return;
	}
	script->get_script_method_list(p_list);
}

bool PlaceHolderScriptInstance::has_method(const StringName &p_method) const {
	if (script->is_placeholder_fallback_enabled()) {
		return false;
	}
	return script->has_method(p_method);
}

// Every call is refused, even for a method that has_method() confirms.
Variant PlaceHolderScriptInstance::call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
	return Variant();
}

void PlaceHolderScriptInstance::property_set_fallback(const StringName &p_name, const Variant &p_value, bool *r_valid) {
	if (script->is_placeholder_fallback_enabled()) {
		values[p_name] = p_value;
		// The search keeps a name from being listed twice when it is set repeatedly.
		bool listed = false;
		for (const List<PropertyInfo>::Element *E = properties.front(); E; E = E->next()) {
			if (E->get().name == String(p_name)) {
				listed = true;
				break;
			}
		}
		if (!listed) {
			properties.push_back(PropertyInfo(p_value.get_type(), p_name, PROPERTY_HINT_NONE, "", USAGE_FALLBACK_PROPERTY));
		}
	}
	// No script property took the value, even when it was recorded.
	if (r_valid) {
		*r_valid = false;
	}
}

// Outside fallback mode this finds nothing, even for a name that has a stored value.
Variant PlaceHolderScriptInstance::property_get_fallback(const StringName &p_name, bool *r_valid) {
	if (script->is_placeholder_fallback_enabled()) {
		const Map<StringName, Variant>::Element *E = values.find(p_name);
		if (!E) {
			E = constants.find(p_name);
		}
		if (E) {
			if (r_valid) {
				*r_valid = true;
			}
			return E->get();
		}
	}
	if (r_valid) {
		*r_valid = false;
	}
	return Variant();
}

// Keeps a stored value while its property still has the same type, then drops the entries that are
// no longer needed and reloads the constants.
void PlaceHolderScriptInstance::update(const List<PropertyInfo> &p_properties, const Map<StringName, Variant> &p_values) {
	Set<StringName> current;
	for (const List<PropertyInfo>::Element *E = p_properties.front(); E; E = E->next()) {
		const StringName name = E->get().name;
		current.insert(name);
		if (values.has(name) && values[name].get_type() == E->get().type) {
			continue;
		}
		// A value of another type than the property now declares gives way
		// to the new default.
		if (p_values.has(name)) {
			values[name] = p_values[name];
		}
	}
	properties = p_properties;

	// Names are collected first and erased afterwards, because erasing the current element would
	// break the walk over values.
	List<StringName> to_remove;
	for (Map<StringName, Variant>::Element *E = values.front(); E; E = E->next()) {
		if (!current.has(E->key())) {
			to_remove.push_back(E->key());
		}
		Variant default_value;
		// An entry equal to the default is redundant: if the default moves from 3 to 5 and 5 was
		// stored, the entry goes and later changes of the default show through.
		if (script->get_property_default_value(E->key(), default_value) && default_value == E->get()) {
			to_remove.push_back(E->key());
		}
	}
	for (List<StringName>::Element *E = to_remove.front(); E; E = E->next()) {
		values.erase(E->get());
	}

	// Emptied first so that constants the script has dropped do not linger.
	constants.clear();
	script->get_constants(&constants);
}

// Properties, values and constants start empty until update() or the fallback setter fills them.
// The methods call through script directly, so it must be set before they are used.
PlaceHolderScriptInstance::PlaceHolderScriptInstance(ScriptLanguage *p_language, Ref<Script> p_script, Object *p_owner) :
		owner(p_owner),
		language(p_language),
		script(p_script) {
}

PlaceHolderScriptInstance::~PlaceHolderScriptInstance() {
	if (script.is_valid()) {
		// The members are still intact during this call, but the pointer must not be used once the
		// destructor has finished.
		script->_placeholder_erased(this);
	}
}
