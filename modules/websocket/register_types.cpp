/*
 * Defines the client and server size limits as project settings, then ties the three general
 * WebSocket classes to their LWS implementations and makes the general ones known to scripts.
 */
#include "modules/websocket/register_types.h"

#include "core/class_db.h"
#include "core/project_settings.h"
#include "modules/websocket/lws_client.h"
#include "modules/websocket/lws_peer.h"
#include "modules/websocket/lws_server.h"

static void define_websocket_limit(const char *p_name, int p_default) {
	_GLOBAL_DEF(p_name, p_default);
	if (!ProjectSettings::get_singleton()) {
		return;
	}
	// The default picks the range: 64 gets the kilobyte one, up to 4096, and any other value, such
	// as 1024, the packet one, up to 16384. A packet limit defaulting to 64 would get the wrong
	// hint.
	ProjectSettings::get_singleton()->set_custom_property_info(p_name, PropertyInfo(Variant::INT, p_name, PROPERTY_HINT_RANGE, p_default == 64 ? "2,4096,1,or_greater" : "2,16384,1,or_greater"));
}

void register_websocket_types() {
	define_websocket_limit("network/limits/websocket_client/max_in_buffer_kb", 64);
	define_websocket_limit("network/limits/websocket_client/max_in_packets", 1024);
	define_websocket_limit("network/limits/websocket_client/max_out_buffer_kb", 64);
	define_websocket_limit("network/limits/websocket_client/max_out_packets", 1024);
	// LWSServer's constructor looks these four up by the same names and repeats 64 and 1024, so
	// change both places together.
	define_websocket_limit("network/limits/websocket_server/max_in_buffer_kb", 64);
	define_websocket_limit("network/limits/websocket_server/max_in_packets", 1024);
	define_websocket_limit("network/limits/websocket_server/max_out_buffer_kb", 64);
	define_websocket_limit("network/limits/websocket_server/max_out_packets", 1024);

	WebSocketPeer::set_create_function(LWSPeer::_create);
	WebSocketClient::set_create_function(LWSClient::_create);
	WebSocketServer::set_create_function(LWSServer::_create);

	ClassDB::register_virtual_class<WebSocketMultiplayerPeer>();
	ClassDB::register_custom_instance_class<WebSocketServer>();
	ClassDB::register_custom_instance_class<WebSocketClient>();
	ClassDB::register_custom_instance_class<WebSocketPeer>();
}

void unregister_websocket_types() {
}
