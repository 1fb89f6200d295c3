#pragma once

#include "core/reference.h"

// Script-facing mutexes, published as Mutex.
// So far only the class itself, registered at core start-up; its members
// join with the core script bindings.
class _Mutex : public Reference {
	TDCLASS(_Mutex, Reference);

protected:
	static void _bind_methods();
};
