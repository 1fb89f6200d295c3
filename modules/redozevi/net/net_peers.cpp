#include "modules/redozevi/net/net_peers.h"

#include "modules/redozevi/redozevi_api.h"

// Stream peer.

Error StreamPeerREDozevi::put_data(const uint8_t *p_data, int p_bytes) {
	FAIL_IF_V(interface == NULL, ERR_UNCONFIGURED);
	return (Error)interface->put_data(interface->data, p_data, p_bytes);
}

Error StreamPeerREDozevi::put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) {
	FAIL_IF_V(interface == NULL, ERR_UNCONFIGURED);
	return (Error)interface->put_partial_data(interface->data, p_data, p_bytes, &r_sent);
}

Error StreamPeerREDozevi::get_data(uint8_t *p_buffer, int p_bytes) {
	FAIL_IF_V(interface == NULL, ERR_UNCONFIGURED);
	return (Error)interface->get_data(interface->data, p_buffer, p_bytes);
}

Error StreamPeerREDozevi::get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) {
	FAIL_IF_V(interface == NULL, ERR_UNCONFIGURED);
	return (Error)interface->get_partial_data(interface->data, p_buffer, p_bytes, &r_received);
}

int StreamPeerREDozevi::get_available_bytes() const {
	FAIL_IF_V(interface == NULL, 0);
	return interface->get_available_bytes(interface->data);
}

// Packet peer.

int PacketPeerREDozevi::get_available_packet_count() const {
	FAIL_IF_V(interface == NULL, 0);
	return interface->get_available_packet_count(interface->data);
}

Error PacketPeerREDozevi::get_packet(const uint8_t **r_buffer, int &r_buffer_size) {
	FAIL_IF_V(interface == NULL, ERR_UNCONFIGURED);
	return (Error)interface->get_packet(interface->data, r_buffer, &r_buffer_size);
}

Error PacketPeerREDozevi::put_packet(const uint8_t *p_buffer, int p_buffer_size) {
	FAIL_IF_V(interface == NULL, ERR_UNCONFIGURED);
	return (Error)interface->put_packet(interface->data, p_buffer, p_buffer_size);
}

int PacketPeerREDozevi::get_max_packet_size() const {
	FAIL_IF_V(interface == NULL, 0);
	return interface->get_max_packet_size(interface->data);
}

// Multiplayer peer.

int MultiplayerPeerREDozevi::get_available_packet_count() const {
	FAIL_IF_V(interface == NULL, 0);
	return interface->get_available_packet_count(interface->data);
}

Error MultiplayerPeerREDozevi::get_packet(const uint8_t **r_buffer, int &r_buffer_size) {
	FAIL_IF_V(interface == NULL, ERR_UNCONFIGURED);
	return (Error)interface->get_packet(interface->data, r_buffer, &r_buffer_size);
}

Error MultiplayerPeerREDozevi::put_packet(const uint8_t *p_buffer, int p_buffer_size) {
	FAIL_IF_V(interface == NULL, ERR_UNCONFIGURED);
	return (Error)interface->put_packet(interface->data, p_buffer, p_buffer_size);
}

int MultiplayerPeerREDozevi::get_max_packet_size() const {
	FAIL_IF_V(interface == NULL, 0);
	return interface->get_max_packet_size(interface->data);
}

void MultiplayerPeerREDozevi::set_transfer_mode(TransferMode p_mode) {
	FAIL_IF(interface == NULL);
	interface->set_transfer_mode(interface->data, (int)p_mode);
}

NetworkedMultiplayerPeer::TransferMode MultiplayerPeerREDozevi::get_transfer_mode() const {
	FAIL_IF_V(interface == NULL, TRANSFER_MODE_UNRELIABLE);
	return (TransferMode)interface->get_transfer_mode(interface->data);
}

void MultiplayerPeerREDozevi::set_target_peer(int p_peer_id) {
	FAIL_IF(interface == NULL);
	interface->set_target_peer(interface->data, p_peer_id);
}

int MultiplayerPeerREDozevi::get_packet_peer() const {
	FAIL_IF_V(interface == NULL, 0);
	return interface->get_packet_peer(interface->data);
}

bool MultiplayerPeerREDozevi::is_server() const {
	FAIL_IF_V(interface == NULL, false);
	return interface->is_server(interface->data);
}

void MultiplayerPeerREDozevi::poll() {
	FAIL_IF(interface == NULL);
	interface->poll(interface->data);
}

int MultiplayerPeerREDozevi::get_unique_id() const {
	FAIL_IF_V(interface == NULL, 0);
	return interface->get_unique_id(interface->data);
}

void MultiplayerPeerREDozevi::set_refuse_new_connections(bool p_enable) {
	FAIL_IF(interface == NULL);
	interface->set_refuse_new_connections(interface->data, p_enable);
}

bool MultiplayerPeerREDozevi::is_refusing_new_connections() const {
	FAIL_IF_V(interface == NULL, true);
	return interface->is_refusing_new_connections(interface->data);
}

NetworkedMultiplayerPeer::ConnectionStatus MultiplayerPeerREDozevi::get_connection_status() const {
	FAIL_IF_V(interface == NULL, CONNECTION_DISCONNECTED);
	return (ConnectionStatus)interface->get_connection_status(interface->data);
}

// The networking extension's entries. The object must be of the named
// class: anything else is reported, never reinterpreted. A table with a null
// callback is refused here rather than called through it later.

// A null table unbinds; a bound one keeps its library's code mapped.

void StreamPeerREDozevi::set_native_stream_peer(const tandu_net_stream_peer *p_interface) {
	interface = p_interface;
	code_hold.hold(p_interface ? redozevi_code_address(p_interface->get_data) : nullptr);
}

void PacketPeerREDozevi::set_native_packet_peer(const tandu_net_packet_peer *p_interface) {
	interface = p_interface;
	code_hold.hold(p_interface ? redozevi_code_address(p_interface->get_packet) : nullptr);
}

void MultiplayerPeerREDozevi::set_native_multiplayer_peer(const tandu_net_multiplayer_peer *p_interface) {
	interface = p_interface;
	code_hold.hold(p_interface ? redozevi_code_address(p_interface->get_packet) : nullptr);
}

static const char *const NET_TABLE_REFUSED = "Network peer table refused: it has a null entry.";

static bool net_table_complete(const tandu_net_stream_peer *p_table) {
	return !p_table || (p_table->get_data && p_table->get_partial_data && p_table->put_data && p_table->put_partial_data && p_table->get_available_bytes);
}

static bool net_table_complete(const tandu_net_packet_peer *p_table) {
	return !p_table || (p_table->get_packet && p_table->put_packet && p_table->get_available_packet_count && p_table->get_max_packet_size);
}

static bool net_table_complete(const tandu_net_multiplayer_peer *p_table) {
	return !p_table || (p_table->get_packet && p_table->put_packet && p_table->get_available_packet_count && p_table->get_max_packet_size && p_table->set_transfer_mode && p_table->get_transfer_mode && p_table->set_target_peer && p_table->get_packet_peer && p_table->is_server && p_table->poll && p_table->get_unique_id && p_table->set_refuse_new_connections && p_table->is_refusing_new_connections && p_table->get_connection_status);
}

extern "C" void tandu_net_bind_stream_peer(tandu_object *p_obj, const tandu_net_stream_peer *p_interface) {
	StreamPeerREDozevi *peer = Object::cast_to<StreamPeerREDozevi>(static_cast<Object *>(p_obj));
	FAIL_IF(peer == nullptr);
	if (!net_table_complete(p_interface)) {
		REPORT_ERROR(NET_TABLE_REFUSED);
		return;
	}
	peer->set_native_stream_peer(p_interface);
}

extern "C" void tandu_net_bind_packet_peer(tandu_object *p_obj, const tandu_net_packet_peer *p_interface) {
	PacketPeerREDozevi *peer = Object::cast_to<PacketPeerREDozevi>(static_cast<Object *>(p_obj));
	FAIL_IF(peer == nullptr);
	if (!net_table_complete(p_interface)) {
		REPORT_ERROR(NET_TABLE_REFUSED);
		return;
	}
	peer->set_native_packet_peer(p_interface);
}

extern "C" void tandu_net_bind_multiplayer_peer(tandu_object *p_obj, const tandu_net_multiplayer_peer *p_interface) {
	MultiplayerPeerREDozevi *peer = Object::cast_to<MultiplayerPeerREDozevi>(static_cast<Object *>(p_obj));
	FAIL_IF(peer == nullptr);
	if (!net_table_complete(p_interface)) {
		REPORT_ERROR(NET_TABLE_REFUSED);
		return;
	}
	peer->set_native_multiplayer_peer(p_interface);
}
