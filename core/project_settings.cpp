#include "core/project_settings.h"

#include "core/default_input_actions.h"

ProjectSettings *ProjectSettings::singleton = nullptr;

ProjectSettings *ProjectSettings::get_singleton() {
	return singleton;
}

String ProjectSettings::get_resource_path() const {
	return resource_path;
}

bool ProjectSettings::has_setting(const String &p_var) const {
	return props.has(p_var);
}

void ProjectSettings::set_setting(const String &p_var, const Variant &p_value) {
	props[p_var].variant = p_value;
}

Variant ProjectSettings::get_setting(const String &p_var) const {
	const VariantContainer *v = props.getptr(p_var);
	return v ? v->variant : Variant();
}

void ProjectSettings::set_initial_value(const String &p_name, const Variant &p_value) {
	FAIL_IF(!props.has(p_name));
	props[p_name].initial = p_value;
}

void ProjectSettings::set_restart_if_changed(const String &p_name, bool p_restart) {
	FAIL_IF(!props.has(p_name));
	props[p_name].restart_if_changed = p_restart;
}

void ProjectSettings::set_custom_property_info(const String &p_prop, const PropertyInfo &p_info) {
	FAIL_IF(!props.has(p_prop));
	custom_prop_info[p_prop] = p_info;
	custom_prop_info[p_prop].name = p_prop;
}

ProjectSettings::ProjectSettings() {
	singleton = this;
	define_default_input_actions();
}

ProjectSettings::~ProjectSettings() {
	if (singleton == this) {
		singleton = nullptr;
	}
}

Variant _GLOBAL_DEF(const String &p_var, const Variant &p_default, bool p_restart_if_changed) {
	ProjectSettings *ps = ProjectSettings::get_singleton();
	if (!ps) {
		return p_default;
	}
	if (!ps->has_setting(p_var)) {
		ps->set_setting(p_var, p_default);
	}
	ps->set_initial_value(p_var, p_default);
	ps->set_restart_if_changed(p_var, p_restart_if_changed);
	return ps->get_setting(p_var);
}
