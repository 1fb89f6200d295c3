/*
 * Turns what happens to peers into script signals or multiplayer messages, and checks script
 * arguments before they reach the virtual calls a subclass implements. The handlers for packets,
 * connects and disconnects choose the route by _is_multiplayer: plain mode emits the client and
 * data signals, multiplayer mode goes through the multiplayer base class.
 */
#include "modules/websocket/websocket_server.h"

#include "core/class_db.h"
#include "core/io/peer_admission.h"

WebSocketServer *(*WebSocketServer::_create)() = nullptr;

WebSocketServer::WebSocketServer() {
	_peer_id = 1;
}

void WebSocketServer::_bind_methods() {
	ClassDB::bind_method("is_listening", &WebSocketServer::is_listening);
	ClassDB::bind_method("listen", &WebSocketServer::listen, PoolVector<String>(), false);
	ClassDB::bind_method("stop", &WebSocketServer::stop);
	ClassDB::bind_method("has_peer", &WebSocketServer::_has_peer_bind);
	ClassDB::bind_method("get_peer_address", &WebSocketServer::_get_peer_address_text);
	ClassDB::bind_method("get_peer_port", &WebSocketServer::_get_peer_port_bind);
	ClassDB::bind_method("disconnect_peer", &WebSocketServer::_disconnect_peer_bind, 1000, String(""));
	ClassDB::bind_method("set_max_connections", &WebSocketServer::set_max_connections);
	ClassDB::bind_method("get_max_connections", &WebSocketServer::get_max_connections);
	ClassDB::bind_method("set_bind_ip", &WebSocketServer::_set_bind_ip_text);
	ClassDB::bind_method("get_bind_ip", &WebSocketServer::_get_bind_ip_text);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "max_connections"), "set_max_connections", "get_max_connections");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "bind_ip"), "set_bind_ip", "get_bind_ip");

	ADD_SIGNAL(MethodInfo("client_close_request", PropertyInfo(Variant::INT, "id"), PropertyInfo(Variant::INT, "code"), PropertyInfo(Variant::STRING, "reason")));
	ADD_SIGNAL(MethodInfo("client_disconnected", PropertyInfo(Variant::INT, "id"), PropertyInfo(Variant::BOOL, "was_clean_close")));
	ADD_SIGNAL(MethodInfo("client_connected", PropertyInfo(Variant::INT, "id"), PropertyInfo(Variant::STRING, "protocol")));
	ADD_SIGNAL(MethodInfo("data_received", PropertyInfo(Variant::INT, "id")));
}

// The range is tested on the 64-bit value, before the cast: 4294967297 narrowed to a 32-bit int
// would become 1 and name a different peer. An id out of range counts as absent.
bool WebSocketServer::_has_peer_bind(int64_t p_peer_id) const {
	return is_peer_id_in_range(p_peer_id) && has_peer(int(p_peer_id));
}

String WebSocketServer::_get_peer_address_text(int64_t p_peer_id) const {
	return is_peer_id_in_range(p_peer_id) ? String(get_peer_address(int(p_peer_id))) : String(IP_Address());
}

// Port 0 answers an id out of range; get_peer_port is not called for it.
int WebSocketServer::_get_peer_port_bind(int64_t p_peer_id) const {
	return is_peer_id_in_range(p_peer_id) ? get_peer_port(int(p_peer_id)) : 0;
}

void WebSocketServer::_disconnect_peer_bind(int64_t p_peer_id, int p_code, String p_reason) {
	if (is_peer_id_in_range(p_peer_id)) {
		disconnect_peer(int(p_peer_id), p_code, p_reason);
	}
}

// A limit below 1 is refused and the previous one stays.
void WebSocketServer::set_max_connections(int p_max) {
	FAIL_IF(p_max < 1);
	max_connections = p_max;
}

int WebSocketServer::get_max_connections() const {
	return max_connections;
}

// MIN keeps the share within the total: with max_connections at 1 the result cannot exceed 1,
// whatever get_site_share returns.
int WebSocketServer::get_max_connections_per_address() const {
	return MIN(PeerAdmission::get_site_share(max_connections), max_connections);
}

// The wildcard has its own test, so it is accepted whatever is_valid() says of it; an address
// failing both tests leaves bind_ip unchanged.
void WebSocketServer::set_bind_ip(const IP_Address &p_ip) {
	FAIL_IF(!p_ip.is_valid() && !p_ip.is_wildcard());
	bind_ip = p_ip;
}

IP_Address WebSocketServer::get_bind_ip() const {
	return bind_ip;
}

void WebSocketServer::_set_bind_ip_text(const String &p_ip) {
	set_bind_ip(IP_Address(p_ip));
}

// Writes the wildcard as the same "*" that the field's default is built from, so the text can be
// given back to set_bind_ip.
String WebSocketServer::_get_bind_ip_text() const {
	return bind_ip.is_wildcard() ? String("*") : String(bind_ip);
}

// Listening alone counts as connected, with or without clients; no connecting state is reported.
NetworkedMultiplayerPeer::ConnectionStatus WebSocketServer::get_connection_status() const {
	if (is_listening()) {
		return CONNECTION_CONNECTED;
	}
	return CONNECTION_DISCONNECTED;
}

bool WebSocketServer::is_server() const {
	return true;
}

void WebSocketServer::_on_peer_packet(int32_t p_peer_id) {
	if (_is_multiplayer) {
		_process_multiplayer(get_peer(p_peer_id), uint32_t(p_peer_id));
	} else {
		emit_signal("data_received", p_peer_id);
	}
}

// In multiplayer mode _send_add runs before the signal, so script handlers run after that call;
// p_protocol is passed on in plain mode only.
void WebSocketServer::_on_connect(int32_t p_peer_id, String p_protocol) {
	if (_is_multiplayer) {
		_send_add(p_peer_id);
		emit_signal("peer_connected", p_peer_id);
	} else {
		emit_signal("client_connected", p_peer_id, p_protocol);
	}
}

void WebSocketServer::_on_disconnect(int32_t p_peer_id, bool p_was_clean) {
	if (_is_multiplayer) {
		_send_del(p_peer_id);
		emit_signal("peer_disconnected", p_peer_id);
	} else {
		emit_signal("client_disconnected", p_peer_id, p_was_clean);
	}
}

// Emitted in both modes, unlike the signals of the three handlers above.
void WebSocketServer::_on_close_request(int32_t p_peer_id, int p_code, String p_reason) {
	emit_signal("client_close_request", p_peer_id, p_code, p_reason);
}
