#pragma once

// Points res:// of the live project settings at a directory for one scope,
// for the targets that read their input as a project's files.

#include "core/project_settings.h"

#include <string>

namespace tandu_fuzz {

class ResourcePathScope {
	struct Access : ProjectSettings {
		using ProjectSettings::resource_path;
	};
	String previous;

public:
	explicit ResourcePathScope(const std::string &p_dir) {
		String &path = ProjectSettings::get_singleton()->*(&Access::resource_path);
		previous = path;
		path = String::utf8(p_dir.c_str());
	}
	~ResourcePathScope() {
		ProjectSettings::get_singleton()->*(&Access::resource_path) = previous;
	}
};

} // namespace tandu_fuzz
