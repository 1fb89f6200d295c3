/*
 * Splits a WebSocket URL into the host, path, port and TLS flag that the virtual connect_to_host
 * takes, and turns connection events into signals. The flag _is_multiplayer, set as a connection
 * starts, decides what most handlers do. In plain mode they emit this class's own signals; in
 * multiplayer mode packets go to the base class's _process_multiplayer, which reports success once
 * the server announces id 1.
 */
#include "modules/websocket/websocket_client.h"

#include "core/class_db.h"

// Null until set_create_function is called, and create() returns null until then.
WebSocketClient *(*WebSocketClient::_create)() = nullptr;

Error WebSocketClient::connect_to_url(String p_url, PoolVector<String> p_protocols, bool gd_mp_api) {
	// A call made while a connection is up or under way leaves that connection's mode and known
	// peers alone.
	if (get_connection_status() == CONNECTION_DISCONNECTED) {
		_is_multiplayer = gd_mp_api;
		// The peers of an earlier connection are not this one's: its server
		// announces its own, each once.
		_peer_map.clear();
	}

	String host = p_url;
	String path = "/";
	int p_len = -1;
	int port = 80;
	bool ssl = false;
	if (host.begins_with("wss://")) {
		ssl = true;
		host = host.substr(6, host.length() - 6);
		port = 443;
	} else {
		ssl = false;
		if (host.begins_with("ws://")) {
			host = host.substr(5, host.length() - 5);
		}
	}

	// The path, a query and a fragment included.
	p_len = host.find("/");
	// Cut off before the port is looked for, so a colon in the path is not taken for one:
	// "a.b:9000/x:1" leaves "a.b:9000" and "/x:1".
	if (p_len != -1) {
		path = host.substr(p_len, host.length() - p_len);
		host = host.substr(0, p_len);
	}

	// One ":" is a port; a bare IPv6 address has more.
	p_len = host.find_last(":");
	// In "a.b:9000" the first and last colon are both at 3, so the port replaces the scheme's
	// default; in "::1" they are at 0 and 1, and the host stays whole.
	if (p_len != -1 && p_len == host.find(":")) {
		port = host.substr(p_len, host.length() - p_len).to_int();
		host = host.substr(0, p_len);
	}

	// A port past the 16-bit range would wrap to another port.
	FAIL_IF_V(port < 0 || port > 65535, ERR_INVALID_PARAMETER);

	return connect_to_host(host, path, uint16_t(port), ssl, p_protocols);
}

void WebSocketClient::set_verify_ssl_enabled(bool p_verify_ssl) {
	verify_ssl = p_verify_ssl;
}

bool WebSocketClient::is_verify_ssl_enabled() const {
	return verify_ssl;
}

bool WebSocketClient::is_server() const {
	return false;
}

// In plain mode the packet stays with the peer for the signal's receiver to fetch.
void WebSocketClient::_on_peer_packet() {
	if (_is_multiplayer) {
		_process_multiplayer(get_peer(1), 1);
	} else {
		emit_signal("data_received");
	}
}

void WebSocketClient::_on_connect(String p_protocol) {
	if (_is_multiplayer) {
		// The connection counts once the server announces itself.
	} else {
		emit_signal("connection_established", p_protocol);
	}
}

void WebSocketClient::_on_close_request(int p_code, String p_reason) {
	emit_signal("server_close_request", p_code, p_reason);
}

// Multiplayer mode drops p_was_clean: a clean close, an unclean one and an error all give the same
// signal.
void WebSocketClient::_on_disconnect(bool p_was_clean) {
	if (_is_multiplayer) {
		emit_signal("connection_failed");
	} else {
		emit_signal("connection_closed", p_was_clean);
	}
}

void WebSocketClient::_on_error() {
	if (_is_multiplayer) {
		emit_signal("connection_failed");
	} else {
		emit_signal("connection_error");
	}
}

void WebSocketClient::_bind_methods() {
	ClassDB::bind_method("connect_to_url", &WebSocketClient::connect_to_url, PoolVector<String>(), false);
	ClassDB::bind_method("disconnect_from_host", &WebSocketClient::disconnect_from_host, 1000, String(""));
	ClassDB::bind_method("set_verify_ssl_enabled", &WebSocketClient::set_verify_ssl_enabled);
	ClassDB::bind_method("is_verify_ssl_enabled", &WebSocketClient::is_verify_ssl_enabled);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "verify_ssl"), "set_verify_ssl_enabled", "is_verify_ssl_enabled");

	ADD_SIGNAL(MethodInfo("data_received"));
	ADD_SIGNAL(MethodInfo("connection_established", PropertyInfo(Variant::STRING, "protocol")));
	ADD_SIGNAL(MethodInfo("server_close_request", PropertyInfo(Variant::INT, "code"), PropertyInfo(Variant::STRING, "reason")));
	ADD_SIGNAL(MethodInfo("connection_closed", PropertyInfo(Variant::BOOL, "was_clean_close")));
	ADD_SIGNAL(MethodInfo("connection_error"));
}
