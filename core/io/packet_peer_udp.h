#pragma once

#include "core/io/ip.h"
#include "core/io/net_socket.h"
#include "core/io/packet_peer.h"

// Packets over one UDP socket: listens on a port and queues each datagram
// with its sender, and sends each packet as one datagram to the destination
// set beforehand. A peer that only sends opens its socket on the first send
// and then receives the replies on it too.
class PacketPeerUDP : public PacketPeer {
	TDCLASS(PacketPeerUDP, PacketPeer);

public:
	enum {
		// The largest datagram read from the socket.
		PACKET_BUFFER_SIZE = 65536,
		// What a received datagram takes in the ring besides its bytes:
		// sender address, port and length.
		RECORD_HEADER_SIZE = 24,
		// Datagrams drained per poll: a flood cannot hold a frame in the
		// loop, whatever arrives meanwhile waits for the next poll.
		MAX_DATAGRAMS_PER_POLL = 1024
	};

private:
	// Received datagrams as records; holds at most its size less one.
	Vector<uint8_t> ring;
	int ring_read = 0;
	int ring_used = 0;
	int queued_datagrams = 0;

	uint8_t datagram_scratch[PACKET_BUFFER_SIZE];
	uint8_t taken_packet[PACKET_BUFFER_SIZE];
	IP_Address sender_address;
	int sender_port = 0;

	IP_Address peer_addr;
	int dest_port = 0;
	bool blocking_sends = true;

	Ref<NetSocket> _sock;

	void _ring_reset(int p_capacity);
	void _ring_write(const uint8_t *p_data, int p_bytes);
	void _ring_read_into(uint8_t *r_data, int p_bytes);

	String _get_packet_ip() const;
	Error _set_dest_address(const String &p_address, int p_port);
	Error _listen(int p_port, const String &p_bind_address, int p_recv_buffer_size);
	Error _poll();

protected:
	static void _bind_methods();

public:
	Error listen(int p_port, const IP_Address &p_bind_address = IP_Address("*"), int p_recv_buffer_size = 65536);
	void close();
	// Blocks until a datagram waits, without a time limit.
	Error wait();
	bool is_listening() const;

	IP_Address get_packet_address() const { return sender_address; }
	int get_packet_port() const { return sender_port; }
	void set_dest_address(const IP_Address &p_address, int p_port);
	void set_blocking_mode(bool p_enable) { blocking_sends = p_enable; }

	int get_available_packet_count() const override;
	Error get_packet(const uint8_t **r_buffer, int &r_buffer_size) override;
	Error put_packet(const uint8_t *p_buffer, int p_buffer_size) override;
	int get_max_packet_size() const override { return 512; }

	PacketPeerUDP();
	~PacketPeerUDP();
};
