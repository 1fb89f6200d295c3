#pragma once

#include "modules/websocket/lws_helper.h"
#include "modules/websocket/lws_peer.h"
#include "modules/websocket/websocket_client.h"

// The WebSocket client over libwebsockets: a new context for every
// connection attempt, destroyed when the connection ends. Not registered
// itself: scripts see a WebSocketClient.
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
