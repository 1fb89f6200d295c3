#pragma once

#include "core/hash_map.h"
#include "core/object.h"
#include "core/set.h"

// The project's settings. So far only what the object model uses: settings
// defined with a default and read back, and their editor descriptions;
// loading, saving, overrides and feature tags join with the settings system.
class ProjectSettings : public Object {
	TDCLASS(ProjectSettings, Object);

	struct VariantContainer {
		Variant variant;
		Variant initial;
		bool restart_if_changed = false;
	};

	HashMap<StringName, VariantContainer> props;
	HashMap<StringName, PropertyInfo> custom_prop_info;
	// The project's own feature tags; only ever added to.
	Set<String> custom_features;

	static ProjectSettings *singleton;

protected:
	String resource_path;

public:
	static ProjectSettings *get_singleton();

	// The physical directory that res:// stands for; empty when none is set.
	String get_resource_path() const;

	bool has_custom_feature(const String &p_feature) const { return custom_features.has(p_feature); }

	bool has_setting(const String &p_var) const;
	void set_setting(const String &p_var, const Variant &p_value);
	Variant get_setting(const String &p_var) const;
	void set_initial_value(const String &p_name, const Variant &p_value);
	void set_restart_if_changed(const String &p_name, bool p_restart);
	// The editor description of an existing setting.
	void set_custom_property_info(const String &p_prop, const PropertyInfo &p_info);

	ProjectSettings();
	~ProjectSettings();
};

// Defines a setting with its default when it is absent and returns its
// current value; without a ProjectSettings, the default.
Variant _GLOBAL_DEF(const String &p_var, const Variant &p_default, bool p_restart_if_changed = false);
#define GLOBAL_DEF(m_var, m_value) _GLOBAL_DEF(m_var, m_value)
#define GLOBAL_DEF_RST(m_var, m_value) _GLOBAL_DEF(m_var, m_value, true)
