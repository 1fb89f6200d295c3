#pragma once

#include "core/ustring.h"
#include "core/vector.h"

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
	// An animation player whose autoplay names none of its animations
	// plays nothing at start, silently: told once for each such player of
	// each scene file, with the near name among p_animations.
	static void warn_missing_autoplay(const Node *p_player, const String &p_autoplay, const String &p_position, const Vector<String> &p_animations);
};
