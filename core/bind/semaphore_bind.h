#pragma once

#include "core/reference.h"

// Script-facing semaphores, published as Semaphore.
// So far only the class itself, registered at core start-up; its members
// join with the core script bindings.
class _Semaphore : public Reference {
	TDCLASS(_Semaphore, Reference);

protected:
	static void _bind_methods();
};
