#pragma once

#include "core/io/packet_peer.h"

// Packets over a UDP socket.
// Least form: only the class itself, registered at core start-up; its members
// join with the networking core.
class PacketPeerUDP : public PacketPeer {
	TDCLASS(PacketPeerUDP, PacketPeer);

protected:
	static void _bind_methods();
};
