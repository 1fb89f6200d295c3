#include "core/io/networked_multiplayer_peer.h"

#include "core/class_db.h"

void NetworkedMultiplayerPeer::_bind_methods() {
	ClassDB::bind_method("set_target_peer", &NetworkedMultiplayerPeer::set_target_peer);
	ClassDB::bind_method("poll", &NetworkedMultiplayerPeer::poll);
	ClassDB::bind_method("get_unique_id", &NetworkedMultiplayerPeer::get_unique_id);
	ClassDB::bind_method("is_server", &NetworkedMultiplayerPeer::is_server);
	ClassDB::bind_method("set_refuse_new_connections", &NetworkedMultiplayerPeer::set_refuse_new_connections);
	ClassDB::bind_method("is_refusing_new_connections", &NetworkedMultiplayerPeer::is_refusing_new_connections);
	ClassDB::bind_method("get_connection_status", &NetworkedMultiplayerPeer::get_connection_status);

	BIND_CONSTANT(CONNECTION_DISCONNECTED);
	BIND_CONSTANT(CONNECTION_CONNECTING);
	BIND_CONSTANT(CONNECTION_CONNECTED);
	BIND_CONSTANT(TARGET_PEER_BROADCAST);
	BIND_CONSTANT(TARGET_PEER_SERVER);

	ADD_SIGNAL(MethodInfo("peer_connected", PropertyInfo(Variant::INT, "id")));
	ADD_SIGNAL(MethodInfo("peer_disconnected", PropertyInfo(Variant::INT, "id")));
	ADD_SIGNAL(MethodInfo("server_disconnected"));
	ADD_SIGNAL(MethodInfo("connection_succeeded"));
	ADD_SIGNAL(MethodInfo("connection_failed"));
}
