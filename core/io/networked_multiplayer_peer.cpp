/*
 * Publishes the multiplayer peer interface to scripts and guards the one place where a script's
 * 64-bit integer becomes a 32-bit peer id. The transport itself is left to the subclasses, whose
 * virtual methods are bound here by their base class pointers.
 */
#include "core/io/networked_multiplayer_peer.h"

#include "core/class_db.h"

bool NetworkedMultiplayerPeer::is_peer_id_in_range(int64_t p_peer_id) {
	// Both ends are allowed, since negative ids are targets too. Without the check 4,294,967,297
	// (2^32 + 1) would be cut to 1 and address the server.
	if (p_peer_id < INT32_MIN || p_peer_id > INT32_MAX) {
		REPORT_ERROR("Peer id " + itos(p_peer_id) + " is outside the 32-bit range of peer ids.");
		return false;
	}
	return true;
}

void NetworkedMultiplayerPeer::_set_target_peer_bind(int64_t p_peer_id) {
	// A refused id leaves the earlier target in force, so a packet put next still goes there.
	if (is_peer_id_in_range(p_peer_id)) {
		set_target_peer(int(p_peer_id));
	}
}

void NetworkedMultiplayerPeer::_bind_methods() {
	ClassDB::bind_method("set_transfer_mode", &NetworkedMultiplayerPeer::set_transfer_mode);
	ClassDB::bind_method("get_transfer_mode", &NetworkedMultiplayerPeer::get_transfer_mode);
	ClassDB::bind_method("set_target_peer", &NetworkedMultiplayerPeer::_set_target_peer_bind);
	ClassDB::bind_method("get_packet_peer", &NetworkedMultiplayerPeer::get_packet_peer);
	ClassDB::bind_method("poll", &NetworkedMultiplayerPeer::poll);
	ClassDB::bind_method("get_connection_status", &NetworkedMultiplayerPeer::get_connection_status);
	ClassDB::bind_method("get_unique_id", &NetworkedMultiplayerPeer::get_unique_id);
	ClassDB::bind_method("set_refuse_new_connections", &NetworkedMultiplayerPeer::set_refuse_new_connections);
	ClassDB::bind_method("is_refusing_new_connections", &NetworkedMultiplayerPeer::is_refusing_new_connections);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "refuse_new_connections"), "set_refuse_new_connections", "is_refusing_new_connections");
	// The names stand in the order of TransferMode, 0 to 2; a mode added or moved there needs the
	// same change here.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "transfer_mode", PROPERTY_HINT_ENUM, "Unreliable,Unreliable Ordered,Reliable"), "set_transfer_mode", "get_transfer_mode");

	BIND_CONSTANT(TRANSFER_MODE_UNRELIABLE);
	BIND_CONSTANT(TRANSFER_MODE_UNRELIABLE_ORDERED);
	BIND_CONSTANT(TRANSFER_MODE_RELIABLE);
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
