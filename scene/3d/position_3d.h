#pragma once

#include "scene/3d/spatial.h"

// A marker: a place in space for scripts to read, nothing more.
class Position3D : public Spatial {
	TDCLASS(Position3D, Spatial);

protected:
	static void _bind_methods() {}
};
