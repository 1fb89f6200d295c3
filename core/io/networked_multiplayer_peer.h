#pragma once

#include "core/io/packet_peer.h"

// The packet peer under the high-level multiplayer API: packets addressed to
// peers by id, sent in one of three transfer modes, a connection status and
// the signals of peers coming and going.
//
// Ids: the server is 1, clients 2 and up. As a target, 0 means every peer
// and -n every peer but n. A user polls once per frame (the signals are
// emitted from inside poll), then reads the sender of each packet with
// get_packet_peer before taking it with get_packet; to send, it sets the
// target and the mode, which stay in force, then puts the packet.
class NetworkedMultiplayerPeer : public PacketPeer {
	TDCLASS(NetworkedMultiplayerPeer, PacketPeer);

	// Scripts set the target with their 64-bit integers.
	void _set_target_peer_bind(int64_t p_peer_id);

protected:
	static void _bind_methods();

public:
	enum {
		TARGET_PEER_BROADCAST = 0,
		TARGET_PEER_SERVER = 1,
	};

	enum TransferMode : uint32_t {
		TRANSFER_MODE_UNRELIABLE,
		TRANSFER_MODE_UNRELIABLE_ORDERED,
		TRANSFER_MODE_RELIABLE,
	};

	enum ConnectionStatus {
		CONNECTION_DISCONNECTED,
		CONNECTION_CONNECTING,
		CONNECTION_CONNECTED,
	};

	virtual void set_transfer_mode(TransferMode p_mode) = 0;
	virtual TransferMode get_transfer_mode() const = 0;
	virtual void set_target_peer(int p_peer_id) = 0;
	// The sender of the packet that the next get_packet returns.
	virtual int get_packet_peer() const = 0;
	virtual bool is_server() const = 0;
	// Receives what arrived and raises the connection signals.
	virtual void poll() = 0;
	// 1 for the server, another positive id for a client.
	virtual int get_unique_id() const = 0;
	virtual void set_refuse_new_connections(bool p_enable) = 0;
	virtual bool is_refusing_new_connections() const = 0;
	virtual ConnectionStatus get_connection_status() const = 0;

	// Whether a peer id given by a script, a 64-bit integer, is one of the
	// 32-bit peer ids; reported when not. Cut to an int, it would name
	// another peer.
	static bool is_peer_id_in_range(int64_t p_peer_id);
};
