#pragma once

#include "core/reference.h"

// A network socket of the platform, made through the factory that the
// platform's core start-up installs.
// Least form: only that factory; the socket operations join with the
// networking core.
class NetSocket : public Reference {
	TDCLASS(NetSocket, Reference);

protected:
	static NetSocket *(*_create)();

public:
	// A new socket, or null when no platform installed a factory.
	static NetSocket *create();
};
