#pragma once

#include "core/io/ip_address.h"
#include "modules/websocket/websocket_multiplayer_peer.h"
#include "modules/websocket/websocket_peer.h"

// A WebSocket server: listens on a TCP port and gives every accepted
// connection an id and a peer. In plain mode it reports connections, data
// and closes through its signals; in multiplayer mode it is the server (id 1)
// of the WebSocket multiplayer network.
class WebSocketServer : public WebSocketMultiplayerPeer {
	TDCLASS(WebSocketServer, WebSocketMultiplayerPeer);

protected:
	static WebSocketServer *(*_create)();
	static void _bind_methods();

	// Connections at once beyond which new ones are turned away.
	int max_connections = 1024;
	IP_Address bind_ip = IP_Address("*");

	// The script forms of the calls taking a peer id, a 64-bit integer there.
	bool _has_peer_bind(int64_t p_peer_id) const;
	String _get_peer_address_text(int64_t p_peer_id) const;
	int _get_peer_port_bind(int64_t p_peer_id) const;
	void _disconnect_peer_bind(int64_t p_peer_id, int p_code, String p_reason);
	void _set_bind_ip_text(const String &p_ip);
	String _get_bind_ip_text() const;

public:
	static WebSocketServer *create() { return _create ? _create() : nullptr; }
	static void set_create_function(WebSocketServer *(*p_create)()) { _create = p_create; }

	virtual Error listen(int p_port, PoolVector<String> p_protocols = PoolVector<String>(), bool gd_mp_api = false) = 0;
	virtual void stop() = 0;
	virtual bool is_listening() const = 0;
	virtual bool has_peer(int p_id) const = 0;
	virtual IP_Address get_peer_address(int p_peer_id) const = 0;
	virtual int get_peer_port(int p_peer_id) const = 0;
	virtual void disconnect_peer(int p_peer_id, int p_code = 1000, String p_reason = "") = 0;

	void set_max_connections(int p_max);
	int get_max_connections() const;

	// The most one address holds (PeerAdmission decides): its share, or up
	// to a quarter of max_connections taken while the server was that empty.
	int get_max_connections_per_address() const;
	void set_bind_ip(const IP_Address &p_ip);
	IP_Address get_bind_ip() const;

	bool is_server() const override;
	ConnectionStatus get_connection_status() const override;

	void _on_peer_packet(int32_t p_peer_id);
	void _on_connect(int32_t p_peer_id, String p_protocol);
	void _on_disconnect(int32_t p_peer_id, bool p_was_clean);
	void _on_close_request(int32_t p_peer_id, int p_code, String p_reason);

	WebSocketServer();
};
