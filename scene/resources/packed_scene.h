#pragma once

#include "core/resource.h"

class Node;

// A scene ready to be instanced: a node tree kept as a resource.
//
// Least form: a packed scene keeps a detached copy of the packed tree and
// instances it by copying that tree again, enough for the scene tree to
// switch scenes. The index-based scene state, its bundle, instancing with
// properties, groups and connections, and saving join with the packed scene
// itself.
class PackedScene : public Resource {
	TDCLASS(PackedScene, Resource);

	Node *scene = nullptr;

protected:
	static void _bind_methods();

public:
	enum GenEditState {
		GEN_EDIT_STATE_DISABLED,
		GEN_EDIT_STATE_INSTANCE,
		GEN_EDIT_STATE_MAIN,
	};

	// Keeps a copy of the node and its subtree.
	Error pack(Node *p_scene);
	bool can_instance() const { return scene != nullptr; }
	// A new detached copy of the packed tree, whose root carries this
	// scene's path as its file name; null when nothing is packed. The
	// run-time instances only with GEN_EDIT_STATE_DISABLED.
	Node *instance(GenEditState p_edit_state = GEN_EDIT_STATE_DISABLED) const;

	PackedScene();
	~PackedScene();
};
