#pragma once

#include "core/pool_vector.h"
#include "modules/websocket/packet_buffer.h"
#include "modules/websocket/websocket_peer.h"

struct lws;

// What libwebsockets keeps for every connection and hands to each callback.
struct PeerSessionData {
	int id;
	bool close_requested;
	bool was_clean_close;
};

// A WebSocket peer over one libwebsockets connection, with fixed rings for
// the messages received and not yet taken and those put and not yet
// written. The client or server attaches it when a connection is made and
// drives it from the library's callbacks. Not registered itself: scripts see
// a WebSocketPeer.
class LWSPeer : public WebSocketPeer {
	int in_size = 0;
	bool was_string = false;
	PacketBuffer<uint8_t> in_buffer;
	PacketBuffer<uint8_t> out_buffer;
	PoolVector<uint8_t> transfer_buffer;
	struct lws *wsi = nullptr;
	WriteMode write_mode = WRITE_MODE_BINARY;
	int close_code = -1;
	String close_reason;
	// The socket whose far end is the peer, when the library's own is a
	// relay's (LWSRelay); -1 for the library's.
	int address_fd = -1;
	// The peer's address when no socket of ours has it at its far end (a
	// relay over TLS); invalid otherwise.
	IP_Address address_host;
	uint16_t address_port = 0;

	int _address_socket() const;

public:
	static WebSocketPeer *_create() { return memnew(LWSPeer); }

	// Exponents above this would need rings larger than 2^30.
	static const uint32_t MAX_SHIFT = 30;
	// How long a close may wait for the connection to take its frame: a
	// peer that stopped reading fills every buffer on the way, and the
	// library writes the frame only when its socket has room, which then
	// never comes. Past this the connection ends without the frame, still
	// a close asked for (clean), as the relay's lingering ends one the
	// library let go of.
	static const int CLOSE_SEND_SEC = 2;

	// Attaches the connection with rings of the given exponents; a refusal
	// (an attached peer, rings that cannot be had) leaves it detached.
	Error set_wsi(struct lws *p_wsi, unsigned int p_in_buf_size, unsigned int p_in_pkt_size, unsigned int p_out_buf_size, unsigned int p_out_pkt_size);
	// The peer's address is read from this socket from now on; it stays
	// open while the peer is connected.
	void set_address_fd(int p_fd) { address_fd = p_fd; }
	// The peer's address as given, until the peer closes.
	void set_address(const IP_Address &p_host, uint16_t p_port) {
		address_host = p_host;
		address_port = p_port;
	}
	Error read_wsi(void *in, size_t len);
	// One received fragment with the library's flags of it: a message is
	// queued only whole, and one that does not fit is dropped whole.
	Error _read_fragment(const void *in, size_t len, bool p_first, bool p_final, bool p_binary);
	// All the rings and the transfer buffer, or none (reported).
	Error _size_buffers(unsigned int p_in_buf_size, unsigned int p_in_pkt_size, unsigned int p_out_buf_size, unsigned int p_out_pkt_size);
	// The oldest whole message received, attached or not.
	Error _take_received(const uint8_t **r_buffer, int &r_size);
	int _received_count() const { return in_buffer.packets_left(); }
	Error write_wsi();
	// The bytes its rings and transfer buffer hold, used or not: what an
	// attached peer costs beyond itself.
	size_t get_buffer_bytes() const;
	void send_close_status(struct lws *wsi);
	// The code and reason of a received close payload.
	static String get_close_reason(void *in, size_t len, int &r_code);
	// Forgets the connection without touching the library: for a context
	// that is going away with the connection in it.
	void detach();

	int get_available_packet_count() const override;
	Error get_packet(const uint8_t **r_buffer, int &r_buffer_size) override;
	Error put_packet(const uint8_t *p_buffer, int p_buffer_size) override;
	int get_max_packet_size() const override;

	WriteMode get_write_mode() const override;
	void set_write_mode(WriteMode p_mode) override;
	void close(int p_code = 1000, String p_reason = "") override;
	bool is_connected_to_host() const override;
	IP_Address get_connected_host() const override;
	uint16_t get_connected_port() const override;
	bool was_string_packet() const override;

	LWSPeer();
	~LWSPeer();
};
