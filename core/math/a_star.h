#pragma once

#include "core/reference.h"

// A* path finding over a graph of weighted points.
// So far only the class itself, registered at core start-up; its members
// join with the geometry algorithms.
class AStar : public Reference {
	TDCLASS(AStar, Reference);

protected:
	static void _bind_methods();
};
