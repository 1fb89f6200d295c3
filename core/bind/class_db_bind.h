#pragma once

#include "core/object.h"

// Script-facing class registry, published as the singleton ClassDB. Keeps no single-instance pointer.
// So far only the class itself, registered at core start-up; its members
// join with the core script bindings.
class _ClassDB : public Object {
	TDCLASS(_ClassDB, Object);

protected:
	static void _bind_methods();
};
