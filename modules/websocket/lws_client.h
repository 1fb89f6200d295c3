#pragma once

#include "core/io/network_timeouts.h"
#include "core/io/stream_peer_ssl.h"
#include "core/io/stream_peer_tcp.h"
#include "modules/websocket/lws_helper.h"
#include "modules/websocket/lws_peer.h"
#include "modules/websocket/websocket_client.h"

class LWSRelay;

// The WebSocket client over libwebsockets: a new context for every
// connection attempt, destroyed when the connection ends. Not registered
// itself: scripts see a WebSocketClient.
//
// The client connects to the server itself, and the library connects to a
// local socket of the client's instead, through a relay that checks the
// server's frame headers first (LWSRelay). Over TLS the client runs the
// engine's TLS stream on its connection (the library's own TLS would hide
// the frames from the relay): the library always speaks plain WebSocket.
class LWSClient : public WebSocketClient {
	LWS_HELPER(LWSClient);

private:
	unsigned int _in_buf_size;
	unsigned int _in_pkt_size;
	unsigned int _out_buf_size;
	unsigned int _out_pkt_size;
	String _chosen_protocol(struct lws *wsi) const;
	String _server_protocol;

	// The relay of a connection: the local socket the library connects to,
	// the connection to the server while it is made, then the relay between
	// the two.
	int _relay_listen_fd = -1;
	int _relay_outside_fd = -1;
	LWSRelay *_relay = nullptr;
	// Over TLS, in place of _relay_outside_fd: the connection to the server
	// (null when it could not be started) and the TLS stream that runs its
	// handshake over it, both handed to the relay once the handshake is done.
	Ref<StreamPeerTCP> _relay_tcp;
	Ref<StreamPeerSSL> _relay_tls;
	bool _relay_tls_started = false;
	// The name the server's certificate must carry.
	String _relay_tls_host;
	IP_Address _relay_host;
	uint16_t _relay_port = 0;

	// The waits of an attempt: for the server's TCP connection, then for its
	// answer to the handshake (the TLS stream bounds its own handshake).
	NetworkTimeouts _timeouts;
	uint64_t _wait_start_usec = 0;
	// The server as the game named it, for the reports.
	String _server_text;
	// Set once the handshake completed: from then on the attempt is a
	// connection, closed with a close frame.
	bool _established = false;

	bool _wait_expired(uint64_t p_limit_usec) const;
	void _report_timeout(const char *p_awaiting, const char *p_setting, uint64_t p_limit_usec) const;

	// The TLS stream of a new connection, with the project's trust read now.
	Error _prepare_tls(const String &p_host);
	Error _open_relay(const IP_Address &p_addr, uint16_t p_port, bool p_tls, String &r_library_address);
	// True once the server is reached (r_reached) or known unreachable.
	bool _advance_tcp(bool &r_reached);
	bool _advance_tls(bool &r_reached);
	void _start_relay();
	// Ends an attempt whose server has not answered the handshake in time.
	void _end_unanswered_handshake();
	void _pump_relay();
	void _close_relay();

public:
	static WebSocketClient *_create() { return memnew(LWSClient); }

	// The longest request path the library sends whole: it writes the
	// request line into 2,048 bytes, "GET ", " HTTP/1.1", CR LF and a NUL
	// included, and cuts a longer one.
	static const int MAX_REQUEST_PATH_BYTES = 2032;

	// Added to the client's waits to make the library's (see
	// _library_wait_sec): the polls between two of the client's checks.
	static const int LIBRARY_WAIT_MARGIN_SEC = 5;
	// The library's wait when the client has none: the longest it takes (it
	// counts seconds in an int).
	static const int LIBRARY_WAIT_UNBOUNDED_SEC = 0x7fffffff;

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
