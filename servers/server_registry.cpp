#include "servers/server_registry.h"

#include "core/project_settings.h"

void server_registry_list_choices(const String &p_setting, const Vector<String> &p_names) {
	String choices = "DEFAULT";
	for (int i = p_names.size() - 1; i >= 0; i--) {
		choices += "," + p_names[i];
	}
	ProjectSettings *settings = ProjectSettings::get_singleton();
	FAIL_NULL(settings);
	settings->set_custom_property_info(p_setting, PropertyInfo(Variant::STRING, p_setting, PROPERTY_HINT_ENUM, choices));
}
