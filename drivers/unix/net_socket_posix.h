#pragma once

#include "core/io/net_socket.h"

// The POSIX socket.
// Least form: only its registration as the platform's socket.
class NetSocketPosix : public NetSocket {
	TDCLASS(NetSocketPosix, NetSocket);

	static NetSocket *_create_func();

public:
	// Installs this class as the one that NetSocket::create makes.
	static void make_default();
};
