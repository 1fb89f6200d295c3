#pragma once

#include "modules/websocket/lws_helper.h"
#include "modules/websocket/lws_peer.h"
#include "modules/websocket/websocket_client.h"

class LWSRelay;

// The WebSocket client over libwebsockets: a new context for every
// connection attempt, destroyed when the connection ends. Not registered
// itself: scripts see a WebSocketClient.
//
// Over plain TCP the client connects to the server itself, and the library
// connects to a local socket of the client's instead, through a relay that
// checks the server's frame headers first (LWSRelay). Over TLS the library
// holds the connection, and the frames stay out of sight.
class LWSClient : public WebSocketClient {
	LWS_HELPER(LWSClient);

private:
	unsigned int _in_buf_size;
	unsigned int _in_pkt_size;
	unsigned int _out_buf_size;
	unsigned int _out_pkt_size;
	// How many trusted certificates the last context took.
	int _certs_loaded = 0;

	int _load_trusted_certificates(void *p_ssl_ctx);
	String _chosen_protocol(struct lws *wsi) const;
	String _server_protocol;

	// The relay of a plain connection: the local socket the library
	// connects to, the connection to the server while it is made, then the
	// relay between the two.
	int _relay_listen_fd = -1;
	int _relay_outside_fd = -1;
	LWSRelay *_relay = nullptr;

	Error _open_relay(const IP_Address &p_addr, uint16_t p_port, String &r_library_address);
	void _start_relay();
	void _pump_relay();
	void _close_relay();

public:
	static WebSocketClient *_create() { return memnew(LWSClient); }

	Error connect_to_host(String p_host, String p_path, uint16_t p_port, bool p_ssl, PoolVector<String> p_protocol = PoolVector<String>()) override;
	int get_max_packet_size() const override;
	Ref<WebSocketPeer> get_peer(int p_peer_id) const override;
	void disconnect_from_host(int p_code = 1000, String p_reason = "") override;
	IP_Address get_connected_host() const override;
	uint16_t get_connected_port() const override;
	ConnectionStatus get_connection_status() const override;
	void poll() override;

	LWSClient();
	~LWSClient();
};
