#include "core/io/networked_multiplayer_peer.h"

void NetworkedMultiplayerPeer::_bind_methods() {
}
