#pragma once

#include "core/reference.h"

// Script-facing threads, published as Thread.
// So far only the class itself, registered at core start-up; its members
// join with the core script bindings.
class _Thread : public Reference {
	TDCLASS(_Thread, Reference);

protected:
	static void _bind_methods();
};
