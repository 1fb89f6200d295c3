#pragma once

#include "core/reference.h"

// Script-facing directory access, published as Directory.
// So far only the class itself, registered at core start-up; its members
// join with the core script bindings.
class _Directory : public Reference {
	TDCLASS(_Directory, Reference);

protected:
	static void _bind_methods();
};
