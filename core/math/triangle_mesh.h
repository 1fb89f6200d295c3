#pragma once

#include "core/reference.h"

// A triangle soup with a bounding-volume tree for ray and segment queries.
// So far only the class itself, registered at core start-up; its members
// join with the geometry algorithms.
class TriangleMesh : public Reference {
	TDCLASS(TriangleMesh, Reference);

protected:
	static void _bind_methods();
};
