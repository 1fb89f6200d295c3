#include "scene/main/node_run_warnings.h"

#include "core/error_macros.h"
#include "core/project_run_warnings.h"
#include "scene/main/node.h"

void NodeRunWarnings::warn_shapeless(const Node *p_node) {
	const Node *owner = p_node->get_owner();
	const String where = owner && !owner->get_filename().empty() ? "\"" + String(owner->get_path_to(p_node)) + "\" in " + owner->get_filename() : "\"" + String(p_node->is_inside_tree() ? String(p_node->get_path()) : String(p_node->get_name())) + "\"";
	const String text = p_node->get_class() + " " + where + " has no shape: it collides with nothing.";
	if (ProjectRunWarnings::first_time(text)) {
		REPORT_WARNING(text);
	}
}
