/*
 * Gives scripts their names for the calls of a WebSocket peer and holds the creation hook; the
 * connection work itself is left to subclasses.
 */
#include "modules/websocket/websocket_peer.h"

#include "core/class_db.h"

// Until set_create_function is called, create() returns null.
WebSocketPeer *(*WebSocketPeer::_create)() = nullptr;

String WebSocketPeer::_get_connected_host_text() const {
	return String(get_connected_host());
}

void WebSocketPeer::_bind_methods() {
	ClassDB::bind_method("get_write_mode", &WebSocketPeer::get_write_mode);
	ClassDB::bind_method("set_write_mode", &WebSocketPeer::set_write_mode);
	ClassDB::bind_method("is_connected_to_host", &WebSocketPeer::is_connected_to_host);
	ClassDB::bind_method("was_string_packet", &WebSocketPeer::was_string_packet);
	ClassDB::bind_method("close", &WebSocketPeer::close, 1000, String(""));
	// Bound to the wrapper, so scripts receive a String and not an IP_Address.
	ClassDB::bind_method("get_connected_host", &WebSocketPeer::_get_connected_host_text);
	ClassDB::bind_method("get_connected_port", &WebSocketPeer::get_connected_port);

	BIND_CONSTANT(WRITE_MODE_TEXT);
	BIND_CONSTANT(WRITE_MODE_BINARY);
}
