#pragma once

#include "core/io/ip_address.h"
#include "core/io/net_socket.h"
#include "core/io/stream_peer_tcp.h"
#include "core/reference.h"

// Listens on a TCP port and hands out each incoming connection as a new
// StreamPeerTCP. Never waits: the caller asks whether one is pending.
class TCP_Server : public Reference {
	TDCLASS(TCP_Server, Reference);

	Ref<NetSocket> _sock;
	uint16_t _port = 0;
	// Accepting the waiting connection failed: the next availability check
	// answers false, so a loop that takes while one is available ends
	// instead of trying it again and again in one frame.
	mutable bool _accept_failed = false;
	// The connections handed out that are still open, by object id.
	Vector<ObjectID> _taken;
	// Set while connections past the limit are closed, to tell it once.
	bool _limit_told = false;

	// The connections handed out that are still open, after dropping those
	// closed or freed.
	int _count_open_connections();

	Error _listen(int p_port, const String &p_bind_address);

protected:
	enum {
		// The system's queue of connections not yet taken.
		MAX_PENDING_CONNECTIONS = 8
	};

public:
	// Connections a server keeps open at once; those past it are closed as
	// they are accepted. Each holds a descriptor, and 1,024 is what a
	// process gets by default (and what a WebSocket server keeps).
	static const int MAX_CONNECTIONS = 1024;

protected:

	static void _bind_methods();

public:
	Error listen(uint16_t p_port, const IP_Address &p_bind_address = IP_Address("*"));
	bool is_connection_available() const;
	// The next waiting connection, or null.
	Ref<StreamPeerTCP> take_connection();
	void stop();

	TCP_Server();
	~TCP_Server();
};
