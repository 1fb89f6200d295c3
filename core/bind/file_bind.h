#pragma once

#include "core/reference.h"

// Script-facing file access, published as File.
// So far only the class itself, registered at core start-up; its members
// join with the core script bindings.
class _File : public Reference {
	TDCLASS(_File, Reference);

protected:
	static void _bind_methods();
};
