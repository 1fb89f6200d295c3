#include "modules/rovozazu/rovozazu_language.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/global_constants.h"
#include "core/math/math_funcs.h"
#include "modules/rovozazu/rovozazu_native_class.h"

#include <cmath>

ROVozazuLanguage *ROVozazuLanguage::singleton = nullptr;

int ROVozazuLanguage::_add_global(const StringName &p_name, const Variant &p_value) {
	if (globals.has(p_name)) {
		global_array.write_proxy[globals[p_name]] = p_value;
		return globals[p_name];
	}
	int idx = global_array.size();
	globals[p_name] = idx;
	global_array.push_back(p_value);
	return idx;
}

bool ROVozazuLanguage::get_global(const StringName &p_name, Variant &r_value) const {
	const int *idx = globals.getptr(p_name);
	if (!idx) {
		return false;
	}
	r_value = global_array[*idx];
	return true;
}

void ROVozazuLanguage::add_global_constant(const StringName &p_variable, const Variant &p_value) {
	_add_global(p_variable, p_value);
}

void ROVozazuLanguage::add_named_global_constant(const StringName &p_name, const Variant &p_value) {
	named_globals[p_name] = p_value;
}

void ROVozazuLanguage::remove_named_global_constant(const StringName &p_name) {
	named_globals.erase(p_name);
}

void ROVozazuLanguage::init() {
	for (int i = 0; i < GlobalConstants::get_global_constant_count(); i++) {
		_add_global(StringName(GlobalConstants::get_global_constant_name(i)), GlobalConstants::get_global_constant_value(i));
	}
	_add_global(StringName("PI"), Math_PI);
	_add_global(StringName("TAU"), Math_TAU);
	_add_global(StringName("INF"), INFINITY);
	_add_global(StringName("NAN"), NAN);

	// Every engine class a script can name; a leading underscore marks the
	// script-facing twin of a singleton class and is dropped.
	List<StringName> class_list;
	ClassDB::get_class_list(&class_list);
	for (List<StringName>::Element *E = class_list.front(); E; E = E->next()) {
		StringName n = E->get();
		String s = String(n);
		if (s.begins_with("_")) {
			n = s.substr(1, s.length());
		}
		if (globals.has(n)) {
			continue;
		}
		Ref<ROVozazuNativeClass> nc = memnew(ROVozazuNativeClass(E->get()));
		_add_global(n, nc);
	}

	List<Engine::Singleton> singletons;
	Engine::get_singleton()->get_singletons(&singletons);
	for (List<Engine::Singleton>::Element *E = singletons.front(); E; E = E->next()) {
		_add_global(E->get().name, E->get().ptr);
	}
}

void ROVozazuLanguage::finish() {
	globals.clear();
	global_array.clear();
	named_globals.clear();
}

ROVozazuLanguage::ROVozazuLanguage() {
	FAIL_IF(singleton);
	singleton = this;
}

ROVozazuLanguage::~ROVozazuLanguage() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
