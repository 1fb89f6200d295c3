#pragma once

#include "core/io/packet_peer.h"

// The packet peer under the high-level multiplayer API: packets addressed to
// peers by id, a connection status and the signals of peers coming and
// going.
//
// Least form: the interface that the multiplayer API drives (status, ids,
// polling, the refuse flag) and the signals; the packet operations and the
// concrete peers join with the networking core.
class NetworkedMultiplayerPeer : public PacketPeer {
	TDCLASS(NetworkedMultiplayerPeer, PacketPeer);

protected:
	static void _bind_methods();

public:
	enum {
		TARGET_PEER_BROADCAST = 0,
		TARGET_PEER_SERVER = 1,
	};

	enum ConnectionStatus {
		CONNECTION_DISCONNECTED,
		CONNECTION_CONNECTING,
		CONNECTION_CONNECTED,
	};

	virtual void set_target_peer(int p_peer_id) = 0;
	// Receives what arrived and raises the connection signals.
	virtual void poll() = 0;
	// 1 for the server, another positive id for a client.
	virtual int get_unique_id() const = 0;
	virtual bool is_server() const = 0;
	virtual void set_refuse_new_connections(bool p_enable) = 0;
	virtual bool is_refusing_new_connections() const = 0;
	virtual ConnectionStatus get_connection_status() const = 0;
};
