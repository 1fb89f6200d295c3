#include "modules/redozevi/net/register_types.h"

#include "core/class_db.h"
#include "modules/redozevi/net/net_peers.h"

void register_net_types() {
	ClassDB::register_class<MultiplayerPeerREDozevi>();
	ClassDB::register_class<PacketPeerREDozevi>();
	ClassDB::register_class<StreamPeerREDozevi>();
}

void unregister_net_types() {
}
