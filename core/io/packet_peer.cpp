#include "core/io/packet_peer.h"

void PacketPeer::_bind_methods() {
}

void PacketPeerStream::_bind_methods() {
}
