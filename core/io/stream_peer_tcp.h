#pragma once

// A TCP connection to one host over a non-blocking platform socket. It
// either connects out or adopts a connection the TCP server accepted. Full
// reads and writes wait on the socket until every byte moved; partial ones
// move what they can at once.

#include "core/error_list.h"
#include "core/io/ip_address.h"
#include "core/io/net_socket.h"
#include "core/io/stream_peer.h"

class StreamPeerTCP : public StreamPeer {
	TDCLASS(StreamPeerTCP, StreamPeer);

public:
	// Published to scripts: never renumber.
	enum Status {
		STATUS_NONE,
		STATUS_CONNECTING,
		STATUS_CONNECTED,
		STATUS_ERROR,
	};

protected:
	Ref<NetSocket> _sock;
	Status status = STATUS_NONE;
	IP_Address peer_host;
	uint16_t peer_port = 0;

	Error _connect(const String &p_address, int p_port);
	String _get_connected_host_text() const;
	Error _poll_connection();
	Error write(const uint8_t *p_data, int p_bytes, int &r_sent, bool p_block);
	Error read(uint8_t *p_buffer, int p_bytes, int &r_received, bool p_block);

	static void _bind_methods();

public:
	void accept_socket(Ref<NetSocket> p_sock, IP_Address p_host, uint16_t p_port);

	// Starts a connection: STATUS_CONNECTING or, at once, STATUS_CONNECTED.
	Error connect_to_host(const IP_Address &p_host, uint16_t p_port);
	bool is_connected_to_host() const;
	IP_Address get_connected_host() const { return peer_host; }
	uint16_t get_connected_port() const { return peer_port; }
	void disconnect_from_host();

	int get_available_bytes() const override;
	// Advances a pending connection and notices a peer that closed.
	Status get_status();

	void set_no_delay(bool p_enabled);

	// Waits up to the timeout for bytes to read; true when some arrived (or
	// the peer closed, which a read then reports).
	bool wait_readable(int p_timeout_msec) const;
	// Waits up to the timeout for room to write; true when there is some.
	bool wait_writable(int p_timeout_msec) const;

	Error put_data(const uint8_t *p_data, int p_bytes) override;
	Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) override;
	Error get_data(uint8_t *p_buffer, int p_bytes) override;
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override;

	StreamPeerTCP();
	~StreamPeerTCP();
};
