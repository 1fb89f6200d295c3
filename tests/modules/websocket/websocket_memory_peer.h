/*
 * Stands in for the network in the multiplayer tests: no sockets, only queues that a test fills
 * and reads. MemoryMultiplayer opens the protected parts of WebSocketMultiplayerPeer and gives it
 * MemoryWebSocketPeer objects as connections. A test builds a message with ws_frame and passes it
 * to deliver, which queues it on a connection and has the base class process it at once; whatever
 * the base sends in answer or relays ends up in a peer's sent list.
 */
#pragma once

#include "modules/websocket/websocket_multiplayer_peer.h"
#include "modules/websocket/websocket_peer.h"

#include <deque>
#include <string>
#include <vector>

namespace tandu_test {

// A WebSocket peer in memory: hands out queued messages and records what is
// put on it.
class MemoryWebSocketPeer : public WebSocketPeer {
public:
	std::deque<std::vector<uint8_t>> inbox;
	std::vector<std::vector<uint8_t>> sent;
	// Holds the last message taken, since get_packet hands out a pointer into it; that pointer is
	// good until the next get_packet replaces the bytes.
	std::vector<uint8_t> current;
	bool connected = true;

	int get_available_packet_count() const override { return int(inbox.size()); }
	Error get_packet(const uint8_t **r_buffer, int &r_size) override {
		if (inbox.empty()) {
			return ERR_UNAVAILABLE;
		}
		current = inbox.front();
		inbox.pop_front();
		*r_buffer = current.data();
		r_size = int(current.size());
		return OK;
	}
	Error put_packet(const uint8_t *p_buffer, int p_size) override {
		sent.emplace_back(p_buffer, p_buffer + p_size);
		return OK;
	}
	int get_max_packet_size() const override { return 1 << 16; }
	WriteMode get_write_mode() const override { return WRITE_MODE_BINARY; }
	void set_write_mode(WriteMode p_mode) override {}
	void close(int p_code, String p_reason) override { connected = false; }
	bool is_connected_to_host() const override { return connected; }
	IP_Address get_connected_host() const override { return IP_Address(); }
	uint16_t get_connected_port() const override { return 0; }
	bool was_string_packet() const override { return false; }
};

// The multiplayer base as a server or a client over memory peers.
class MemoryMultiplayer : public WebSocketMultiplayerPeer {
public:
	bool server = true;
	Ref<MemoryWebSocketPeer> to_server;

	MemoryMultiplayer(bool p_server) {
		server = p_server;
		_is_multiplayer = true;
		// The server is always peer 1; a client stays at 0 until a type 3 message assigns its id.
		_peer_id = p_server ? 1 : 0;
		to_server = Ref<MemoryWebSocketPeer>(memnew(MemoryWebSocketPeer));
	}
	// Only enters the peer in the map; nothing is sent until announce is called for the id.
	Ref<MemoryWebSocketPeer> add_client(int p_id) {
		Ref<MemoryWebSocketPeer> p = Ref<MemoryWebSocketPeer>(memnew(MemoryWebSocketPeer));
		_peer_map[p_id] = p;
		return p;
	}
	void announce(int p_id) { _send_add(p_id); }
	void depart(int p_id) {
		// Erased first, so the map no longer holds the leaving peer when the others are told.
		_peer_map.erase(p_id);
		_send_del(p_id);
	}
	int new_id() const { return _gen_unique_id(); }
	bool has_id(int p_id) const { return _peer_map.has(p_id); }
	int known_peer_count() const { return _peer_map.size(); }
	void set_queue_limit(int p_limit) { _max_incoming_packets = p_limit; }
	// A client has one connection, to the server, so it returns that one whatever the id.
	Ref<WebSocketPeer> get_peer(int p_id) const override {
		if (!server) {
			return to_server;
		}
		return _peer_map.has(p_id) ? _peer_map[p_id] : Ref<WebSocketPeer>();
	}
	bool is_server() const override { return server; }
	void poll() override {}
	ConnectionStatus get_connection_status() const override { return CONNECTION_CONNECTED; }
	int get_max_packet_size() const override { return 1 << 16; }
	// A message arriving from connection p_from.
	void deliver(int p_from, const std::vector<uint8_t> &p_bytes) {
		// On a server p_from must have been added with add_client, as an unknown id gives an empty
		// reference, which is used below.
		Ref<WebSocketPeer> p = server ? get_peer(p_from) : Ref<WebSocketPeer>(to_server);
		Ref<MemoryWebSocketPeer> m = p;
		m->inbox.push_back(p_bytes);
		_process_multiplayer(p, uint32_t(p_from));
	}
};

// Header of 9 bytes: the type, then sender and target as 32-bit values, low byte first. Going
// through uint32_t keeps the bits of negative targets: -3 becomes FD FF FF FF.
inline std::vector<uint8_t> ws_frame(uint8_t p_type, int32_t p_from, int32_t p_to, const std::string &p_payload) {
	std::vector<uint8_t> out = { p_type };
	for (int32_t v : { p_from, p_to }) {
		for (int i = 0; i < 4; i++) {
			out.push_back(uint8_t(uint32_t(v) >> (8 * i)));
		}
	}
	out.insert(out.end(), p_payload.begin(), p_payload.end());
	return out;
}

} // namespace tandu_test
