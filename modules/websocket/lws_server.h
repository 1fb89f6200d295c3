#pragma once

#include "core/hash_map.h"
#include "core/map.h"
#include "core/set.h"
#include "modules/websocket/lws_helper.h"
#include "modules/websocket/lws_peer.h"
#include "modules/websocket/websocket_server.h"

class LWSRelay;

// The WebSocket server over libwebsockets: plain WebSocket over TCP, no
// TLS; plain HTTP requests are refused. Not registered itself: scripts see a
// WebSocketServer.
//
// The server accepts the connections itself and hands the library the end
// of a socket pair for each, through a relay that checks the client's frame
// headers first (LWSRelay).
class LWSServer : public WebSocketServer {
	LWS_HELPER(LWSServer);

private:
	unsigned int _in_buf_size;
	unsigned int _in_pkt_size;
	unsigned int _out_buf_size;
	unsigned int _out_pkt_size;

	int listen_fd = -1;
	// A connection taken: its relay (owned here), the sender's network it
	// counts against (get_max_connections_per_address), its peer once
	// established (0 before) and when it was taken, in the order of all.
	struct Taken {
		LWSRelay *relay = nullptr;
		String address;
		int32_t peer_id = 0;
		uint64_t order = 0;
	};
	// By the library's end of the pair.
	Map<int, Taken> relays;
	uint64_t taken_count = 0;
	// Connections taken per sender's network, while they last.
	HashMap<String, int> address_connections;
	// Peers whose connection was given up for a newcomer: still in the peer
	// map until the library tells their close, but no longer counted.
	Set<int32_t> given_up;

	void _detach_peers();
	Error _open_listen_socket(int p_port);
	void _accept_connections();
	// With every connection taken: gives up one still in its handshake or
	// quiet past its ping, never a player's, for a newcomer from the network
	// p_address, which holds p_holding, when that one's network holds at
	// least two more (see the .cpp). False when none is given up.
	bool _make_room(const String &p_address, int p_holding);
	void _pump_relays();
	void _release(Map<int, Taken>::Element *p_taken);
	void _close_relays();

public:
	static WebSocketServer *_create() { return memnew(LWSServer); }

	Error listen(int p_port, PoolVector<String> p_protocols = PoolVector<String>(), bool gd_mp_api = false) override;
	void stop() override;
	bool is_listening() const override;
	int get_max_packet_size() const override;
	bool has_peer(int p_id) const override;
	Ref<WebSocketPeer> get_peer(int p_id) const override;
	IP_Address get_peer_address(int p_peer_id) const override;
	int get_peer_port(int p_peer_id) const override;
	void disconnect_peer(int p_peer_id, int p_code = 1000, String p_reason = "") override;
	void poll() override;

	LWSServer();
	~LWSServer();
};
