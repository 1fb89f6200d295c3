/*
 * Walks a failed path name by name and corrects the first name that finds no node, using the
 * children at that point.
 */
#include "scene/main/near_node_path.h"

#include "core/near_name.h"
#include "scene/main/node.h"

String near_node_path(const Node *p_from, const NodePath &p_path) {
	if (p_path.is_absolute() || p_path.get_name_count() == 0) {
		return String();
	}
	const Node *current = p_from;
	Vector<String> names;
	for (int i = 0; i < p_path.get_name_count(); i++) {
		names.push_back(p_path.get_name(i));
	}
	for (int i = 0; i < names.size(); i++) {
		const Node *next = current->get_node_or_null(NodePath(names[i]));
		if (next) {
			current = next;
			continue;
		}
		Vector<String> children;
		for (int c = 0; c < current->get_child_count(); c++) {
			children.push_back(current->get_child(c)->get_name());
		}
		const String near = near_name(names[i], children);
		if (near.empty()) {
			return String();
		}
		names.write_proxy[i] = near;
		String path = names[0];
		for (int n = 1; n < names.size(); n++) {
			path += "/" + names[n];
		}
		// The node lookup ignores subnames; they are put back so the suggestion keeps the property
		// part.
		if (p_path.get_subname_count()) {
			path += ":" + String(p_path.get_concatenated_subnames());
		}
		// Only one name is corrected, so the whole path is tried again: if Plyer/Gun becomes
		// Player/Gun, it is returned only when Player has a Gun.
		return p_from->get_node_or_null(NodePath(path)) ? path : String();
	}
	return String();
}

String did_you_mean_path(const Node *p_from, const NodePath &p_path) {
	const String near = near_node_path(p_from, p_path);
	return near.empty() ? String() : " (did you mean \"" + near + "\"?)";
}
