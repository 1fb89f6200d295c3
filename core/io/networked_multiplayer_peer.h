#pragma once

#include "core/io/packet_peer.h"

// The packet peer under the high-level multiplayer API: packets addressed to peers by id.
// So far only the class itself, registered at core start-up; its members
// join with high-level multiplayer.
class NetworkedMultiplayerPeer : public PacketPeer {
	TDCLASS(NetworkedMultiplayerPeer, PacketPeer);

protected:
	static void _bind_methods();
};
