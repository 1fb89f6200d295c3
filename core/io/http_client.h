#pragma once

#include "core/reference.h"

// A client of HTTP/1.1 servers.
// Least form: only the class itself, registered at core start-up; its members
// join with the networking core.
class HTTPClient : public Reference {
	TDCLASS(HTTPClient, Reference);

protected:
	static void _bind_methods();
};
