#pragma once

#include "core/resource.h"

// A program in the engine's shading language.
//
// Least form: only the resource type, which themes hold by counted reference
// for the controls that ask for one. The code, its parameters and the
// rendering server's shader join with the material system.
class Shader : public Resource {
	TDCLASS(Shader, Resource);

protected:
	static void _bind_methods() {}
};
