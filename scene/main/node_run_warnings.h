#pragma once

class Node;

// The project-run warnings that are about one node, worded alike for the 2D
// and the 3D node of each kind (core/project_run_warnings.h gives them once,
// and only in a run of a project).
class NodeRunWarnings {
public:
	// A shape node left without a shape collides with nothing, silently: the
	// developer is told once for each node of each scene file, the node named
	// by its path in that file where it has one.
	static void warn_shapeless(const Node *p_node);
};
