#pragma once

#include "core/resource.h"

// What an environment draws behind the world and takes its ambient and
// reflected light from.
//
// Least form: only the base type, which environments hold; panorama and
// procedural skies, with their radiance sizes and server skies, join with
// the sky resources themselves.
class Sky : public Resource {
	TDCLASS(Sky, Resource);

protected:
	static void _bind_methods() {}
};
