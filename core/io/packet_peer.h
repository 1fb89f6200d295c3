#pragma once

#include "core/reference.h"

// A peer that exchanges whole packets. So far only the classes themselves,
// registered at core start-up; the packet operations join with the
// networking core.
class PacketPeer : public Reference {
	TDCLASS(PacketPeer, Reference);

protected:
	static void _bind_methods();
};

// Packets framed over a stream peer; sizes its buffers from the setting
// "network/limits/packet_peer_stream/max_buffer_po2".
class PacketPeerStream : public PacketPeer {
	TDCLASS(PacketPeerStream, PacketPeer);

protected:
	static void _bind_methods();
};
