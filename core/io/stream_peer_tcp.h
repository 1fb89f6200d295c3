#pragma once

// A TCP connection to one host, over a non-blocking POSIX socket.
//
// Least form: the operations the remote file system client needs, with the
// names and behaviour of the networking core's stream peer (connect, status,
// whole and partial reads and writes, no-delay), until that core is built
// around it.

#include "core/error_list.h"
#include "core/io/ip_address.h"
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

private:
	int sockfd = -1;
	Status status = STATUS_NONE;

	// Waits until the socket can be read (or written); false on a timeout
	// or a socket error. A negative timeout waits without limit.
	bool _wait(bool p_write, int p_timeout_msec) const;

public:
	// Starts a non-blocking connection: STATUS_CONNECTING or, at once,
	// STATUS_CONNECTED.
	Error connect_to_host(const IP_Address &p_host, uint16_t p_port);
	bool is_connected_to_host() const;
	// Polls a pending connection, and notices a peer that closed.
	Status get_status();
	void disconnect_from_host();

	// Blocking: all the bytes, or an error when the connection fails.
	Error put_data(const uint8_t *p_data, int p_bytes) override;
	Error get_data(uint8_t *p_buffer, int p_bytes) override;
	// Non-blocking: as many bytes as the socket takes or holds right now.
	Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) override;
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override;
	int get_available_bytes() const override;
	// Waits up to the timeout for bytes to read; true when some arrived (or
	// the peer closed, which a read then reports).
	bool wait_readable(int p_timeout_msec) const;

	void set_no_delay(bool p_enabled);

	StreamPeerTCP() {}
	~StreamPeerTCP();
};
