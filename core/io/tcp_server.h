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

	Error _listen(int p_port, const String &p_bind_address);

protected:
	enum {
		// The system's queue of connections not yet taken.
		MAX_PENDING_CONNECTIONS = 8
	};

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
