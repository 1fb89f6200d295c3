#include "scene/main/node_run_warnings.h"

#include "core/error_macros.h"
#include "core/near_name.h"
#include "core/project_run_warnings.h"
#include "scene/main/node.h"

// A node as these warnings name it: by its path in the scene file that
// holds it where it has one, so that a scene instanced many times is told
// once.
static String _where(const Node *p_node) {
	const Node *owner = p_node->get_owner();
	if (owner && !owner->get_filename().empty()) {
		return "\"" + String(owner->get_path_to(p_node)) + "\" in " + owner->get_filename();
	}
	return "\"" + String(p_node->is_inside_tree() ? String(p_node->get_path()) : String(p_node->get_name())) + "\"";
}

void NodeRunWarnings::warn_shapeless(const Node *p_node) {
	const String text = p_node->get_class() + " " + _where(p_node) + " has no shape: it collides with nothing.";
	if (ProjectRunWarnings::first_time(text)) {
		REPORT_WARNING(text);
	}
}

void NodeRunWarnings::warn_missing_autoplay(const Node *p_player, const String &p_autoplay, const String &p_position, const Vector<String> &p_animations) {
	// "in FILE" becomes "in FILE:LINE" where that file named the autoplay.
	String where = _where(p_player);
	const Node *owner = p_player->get_owner();
	if (owner && !owner->get_filename().empty() && p_position.begins_with(owner->get_filename() + ":")) {
		where += p_position.substr(owner->get_filename().length(), p_position.length());
	}
	const String text = p_player->get_class() + " " + where + " has no animation \"" + p_autoplay + "\", which its autoplay names: nothing plays at start.";
	if (ProjectRunWarnings::first_time(text)) {
		REPORT_WARNING(text + did_you_mean(p_autoplay, p_animations));
	}
}
