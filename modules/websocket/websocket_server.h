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

	// One address holds at most a quarter of max_connections, or up to this
	// many when that is more (players behind one router), and never all of
	// them. An IPv6 /56 counts as one address, since one host may hold many
	// /64s of one.
	static const int MIN_CONNECTIONS_PER_ADDRESS = 8;
	int get_max_connections_per_address() const;
	// The places kept for sites holding no connection (a site: an IPv4
	// address, an IPv6 /48): a site's connection past its first is taken
	// only while this many stay free after it, so a few sites cannot fill
	// the server, and only players from many can. A quarter of
	// max_connections.
	int get_connections_kept_free() const;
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
