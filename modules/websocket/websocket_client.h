#pragma once

#include "core/error_list.h"
#include "modules/websocket/websocket_multiplayer_peer.h"
#include "modules/websocket/websocket_peer.h"

// A WebSocket client: connects to "ws://" and "wss://" URLs with optional
// sub-protocols, works in poll, and reports through signals. In plain mode
// its one peer (get_peer(1)) is a message pipe; in multiplayer mode it is the
// multiplayer layer's network peer.
class WebSocketClient : public WebSocketMultiplayerPeer {
	TDCLASS(WebSocketClient, WebSocketMultiplayerPeer);

protected:
	Ref<WebSocketPeer> _peer;
	bool verify_ssl = true;

	static WebSocketClient *(*_create)();
	static void _bind_methods();

public:
	static WebSocketClient *create() { return _create ? _create() : nullptr; }
	static void set_create_function(WebSocketClient *(*p_create)()) { _create = p_create; }

	Error connect_to_url(String p_url, PoolVector<String> p_protocols = PoolVector<String>(), bool gd_mp_api = false);

	void set_verify_ssl_enabled(bool p_verify_ssl);
	bool is_verify_ssl_enabled() const;

	virtual Error connect_to_host(String p_host, String p_path, uint16_t p_port, bool p_ssl, PoolVector<String> p_protocol = PoolVector<String>()) = 0;
	virtual void disconnect_from_host(int p_code = 1000, String p_reason = "") = 0;
	virtual IP_Address get_connected_host() const = 0;
	virtual uint16_t get_connected_port() const = 0;

	bool is_server() const override;
	ConnectionStatus get_connection_status() const override = 0;

	void _on_peer_packet();
	void _on_connect(String p_protocol);
	void _on_close_request(int p_code, String p_reason);
	void _on_disconnect(bool p_was_clean);
	void _on_error();
};
