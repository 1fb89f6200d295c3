#pragma once

#include "core/reference.h"

// A server socket that accepts TCP connections.
// Least form: only the class itself, registered at core start-up; its members
// join with the networking core.
class TCP_Server : public Reference {
	TDCLASS(TCP_Server, Reference);

protected:
	static void _bind_methods();
};
