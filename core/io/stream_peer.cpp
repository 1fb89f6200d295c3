#include "core/io/stream_peer.h"

void StreamPeer::_bind_methods() {
}

void StreamPeerBuffer::_bind_methods() {
}
