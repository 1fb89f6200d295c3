#pragma once

#include "scene/main/node.h"

// The node that shows a world; the root of every scene tree is one.
//
// This is the least form the tree needs: a node class that marks where the
// nearest viewport of a node is. Worlds, rendering targets, input routing
// and the rest join it with the viewport itself.
class Viewport : public Node {
	TDCLASS(Viewport, Node);

public:
	Viewport();
	~Viewport();
};
