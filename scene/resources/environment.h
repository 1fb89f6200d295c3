#pragma once

#include "core/resource.h"

// The look of a 3D world: background, sky, ambient light and the effects.
//
// Least form: only the resource type, which the project's default
// environment must have and a world keeps as its fallback. Its settings join
// with the environment resource itself.
class Environment : public Resource {
	TDCLASS(Environment, Resource);

protected:
	static void _bind_methods() {}
};
