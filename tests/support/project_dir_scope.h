#pragma once

// Points res:// of the live project settings at a directory for one scope and
// back, as start-up does for a project directory; paths read from files are
// confined to it.

#include "core/project_settings.h"

#include <string>

namespace tandu_test {

class ProjectDirScope {
public:
	explicit ProjectDirScope(const std::string &p_dir) {
		ProjectSettings *settings = ProjectSettings::get_singleton();
		if (!settings) {
			settings = own = memnew(ProjectSettings);
		}
		String &path = settings->*(&Access::resource_path);
		previous = path;
		path = String::utf8(p_dir.c_str());
	}
	~ProjectDirScope() {
		if (own) {
			memdelete(own);
		} else if (ProjectSettings::get_singleton()) {
			ProjectSettings::get_singleton()->*(&Access::resource_path) = previous;
		}
	}
	ProjectDirScope(const ProjectDirScope &) = delete;
	ProjectDirScope &operator=(const ProjectDirScope &) = delete;

private:
	// Reaches the protected project directory of any ProjectSettings.
	struct Access : ProjectSettings {
		using ProjectSettings::resource_path;
	};
	ProjectSettings *own = nullptr;
	String previous;
};

} // namespace tandu_test
