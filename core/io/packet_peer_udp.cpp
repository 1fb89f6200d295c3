#include "core/io/packet_peer_udp.h"

void PacketPeerUDP::_bind_methods() {
}
