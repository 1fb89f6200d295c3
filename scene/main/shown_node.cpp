/*
 * Builds a node's label for reports, such as Timer "/root/Level/Clock" in a tree.
 */
#include "scene/main/shown_node.h"

#include "scene/main/node.h"

String shown_node(const Node *p_node) {
	return p_node->get_class() + " \"" + (p_node->is_inside_tree() ? String(p_node->get_path()) : String(p_node->get_name())) + "\"";
}
