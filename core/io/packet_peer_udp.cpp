/*
 * Sends and receives UDP datagrams without waiting on the socket for input, except in wait. _poll
 * drains the socket into a ring of records, each holding the sender's address, port, length and
 * bytes, and get_packet takes the oldest record out again. The socket is opened by listen or else
 * by the first put_packet, and close empties the ring with it. Reading and writing a record must
 * keep the same order and field sizes, since nothing in the ring marks where one begins.
 */
#include "core/io/packet_peer_udp.h"

#include "core/class_db.h"

#include <cstring>

// A receive size of 2^30 or more would need a ring past what an int holds.
static const int MAX_RECV_BUFFER_SIZE = (1 << 30) - 1;

// Whatever was queued is dropped: positions and counts mean nothing in a ring of another size.
void PacketPeerUDP::_ring_reset(int p_capacity) {
	FAIL_IF(ring.resize(p_capacity) != OK);
	ring_read = 0;
	ring_used = 0;
	queued_datagrams = 0;
}

// Writes in two parts when the end of the ring is reached: with 16 bytes, ring_read 10 and
// ring_used 4, five bytes go as two at 14 and three at 0. The caller must have made sure of the
// room.
void PacketPeerUDP::_ring_write(const uint8_t *p_data, int p_bytes) {
	const int cap = ring.size();
	int pos = (ring_read + ring_used) % cap;
	int first = MIN(p_bytes, cap - pos);
	memcpy(ring.ptrw() + pos, p_data, first);
	memcpy(ring.ptrw(), p_data + first, p_bytes - first);
	ring_used += p_bytes;
}

// The counterpart of _ring_write, with the same split at the end. The caller must not ask for more
// than ring_used.
void PacketPeerUDP::_ring_read_into(uint8_t *r_data, int p_bytes) {
	const int cap = ring.size();
	int first = MIN(p_bytes, cap - ring_read);
	memcpy(r_data, ring.ptr() + ring_read, first);
	memcpy(r_data + first, ring.ptr(), p_bytes - first);
	ring_read = (ring_read + p_bytes) % cap;
	ring_used -= p_bytes;
}

Error PacketPeerUDP::listen(int p_port, const IP_Address &p_bind_address, int p_recv_buffer_size) {
	FAIL_IF_V(!_sock.is_valid(), ERR_UNAVAILABLE);
	FAIL_IF_V(_sock->is_open(), ERR_ALREADY_IN_USE);
	FAIL_IF_V(!p_bind_address.is_valid() && !p_bind_address.is_wildcard(), ERR_INVALID_PARAMETER);
	FAIL_IF_V(p_recv_buffer_size < 0 || p_recv_buffer_size > MAX_RECV_BUFFER_SIZE, ERR_INVALID_PARAMETER);
	// Cut to 16 bits, a port out of range would name another port; 0 lets
	// the system pick.
	FAIL_IF_V(p_port < 0 || p_port > 65535, ERR_INVALID_PARAMETER);

	IP::Type ip_type = IP::TYPE_ANY;
	// A wildcard address leaves the type open, so that the socket may serve both families.
	if (p_bind_address.is_valid()) {
		ip_type = p_bind_address.is_ipv4() ? IP::TYPE_IPV4 : IP::TYPE_IPV6;
	}
	if (_sock->open(NetSocket::SOCKET_UDP, ip_type) != OK) {
		return ERR_CANT_CREATE;
	}
	// _poll reads until the socket answers ERR_BUSY; a blocking socket would hold it there
	// instead.
	_sock->set_blocking_enabled(false);
	// Has to come before bind, which is when the system looks at it.
	_sock->set_reuse_address_enabled(true);
	Error err = _sock->bind(p_bind_address, (uint16_t)p_port);
	if (err != OK) {
		// Closed again so that is_listening answers false and listen can be retried.
		_sock->close();
		return err;
	}
	// The smallest power of two above the size.
	int bits = 0;
	// 65,535 gives 16 bits and a ring of 65,536 bytes; 65,536 gives 17 and 131,072. The largest
	// size allowed gives 30, which an int still holds.
	while (bits < 31 && (p_recv_buffer_size >> bits)) {
		bits++;
	}
	_ring_reset(1 << bits);
	return OK;
}

void PacketPeerUDP::close() {
	if (_sock.is_valid()) {
		_sock->close();
	}
	// The destination set for sending is kept; only received packets are lost.
	_ring_reset(PACKET_BUFFER_SIZE);
}

Error PacketPeerUDP::wait() {
	FAIL_IF_V(!_sock.is_valid(), ERR_UNAVAILABLE);
	// Watches the socket and not the ring, so take the packets already queued before waiting.
	return _sock->poll(NetSocket::POLL_READABLE, -1);
}

bool PacketPeerUDP::is_listening() const {
	return _sock.is_valid() && _sock->is_open();
}

Error PacketPeerUDP::_poll() {
	FAIL_IF_V(!_sock.is_valid(), ERR_UNAVAILABLE);
	if (!_sock->is_open()) {
		return FAILED;
	}
	// The bound lets a call end even when datagrams arrive as fast as they are read; the rest stay
	// for the next call.
	for (int n = 0; n < MAX_DATAGRAMS_PER_POLL; n++) {
		int read = 0;
		IP_Address ip;
		uint16_t port = 0;
		Error err = _sock->recvfrom(datagram_scratch, PACKET_BUFFER_SIZE, read, ip, port);
		if (err == ERR_BUSY) {
			return OK;
		}
		if (err != OK) {
			return FAILED;
		}
		// The whole record is measured before its first byte is written, so the ring never holds
		// part of one. One byte stays free.
		if (ring.size() - 1 - ring_used < read + RECORD_HEADER_SIZE) {
			continue; // No room: dropped, as the network may drop it.
		}
		uint32_t port32 = port;
		uint32_t len32 = read;
		// Address, port and length take 16 + 4 + 4 bytes. The numbers are in the machine's own
		// byte order, as only this process reads them back.
		_ring_write(ip.get_ipv6(), 16);
		_ring_write((const uint8_t *)&port32, 4);
		_ring_write((const uint8_t *)&len32, 4);
		_ring_write(datagram_scratch, read);
		queued_datagrams++;
	}
	return OK;
}

int PacketPeerUDP::get_available_packet_count() const {
	// Draining the socket changes the queue, not what the peer is.
	Error err = const_cast<PacketPeerUDP *>(this)->_poll();
	if (err != OK) {
		// -1 tells a closed or failed socket from an empty queue, which is 0.
		return -1;
	}
	return queued_datagrams;
}

Error PacketPeerUDP::get_packet(const uint8_t **r_buffer, int &r_buffer_size) {
	Error err = _poll();
	if (err != OK) {
		return err;
	}
	if (queued_datagrams == 0) {
		return ERR_UNAVAILABLE;
	}
	uint8_t ipv6[16];
	uint32_t port32;
	uint32_t len32;
	_ring_read_into(ipv6, 16);
	_ring_read_into((uint8_t *)&port32, 4);
	_ring_read_into((uint8_t *)&len32, 4);
	// The length is at most PACKET_BUFFER_SIZE, the limit given to recvfrom. The next packet taken
	// overwrites these bytes.
	_ring_read_into(taken_packet, len32);
	sender_address.set_ipv6(ipv6);
	sender_port = port32;
	queued_datagrams--;
	*r_buffer = taken_packet;
	r_buffer_size = len32;
	return OK;
}

Error PacketPeerUDP::put_packet(const uint8_t *p_buffer, int p_buffer_size) {
	FAIL_IF_V(!_sock.is_valid(), ERR_UNAVAILABLE);
	FAIL_IF_V(!peer_addr.is_valid(), ERR_UNCONFIGURED);

	// Without listen, the first send opens the socket in the destination's family. It then stays
	// open, so answers can be read from it, and listen is refused until close.
	if (!_sock->is_open()) {
		IP::Type ip_type = peer_addr.is_ipv4() ? IP::TYPE_IPV4 : IP::TYPE_IPV6;
		Error err = _sock->open(NetSocket::SOCKET_UDP, ip_type);
		FAIL_IF_V(err != OK, err);
		_sock->set_blocking_enabled(false);
	}
	while (true) {
		int sent = 0;
		Error err = _sock->sendto(p_buffer, p_buffer_size, sent, peer_addr, (uint16_t)dest_port);
		if (err == OK) {
			return OK;
		}
		if (err != ERR_BUSY) {
			return FAILED;
		}
		// With blocking_sends the same datagram is offered until the system takes it or fails;
		// otherwise the caller decides whether to try again.
		if (!blocking_sends) {
			return ERR_BUSY;
		}
	}
}

void PacketPeerUDP::set_dest_address(const IP_Address &p_address, int p_port) {
	// Cut to 16 bits, packets would go to a port nobody named; the old
	// destination stays.
	FAIL_IF(p_port < 1 || p_port > 65535);
	peer_addr = p_address;
	dest_port = p_port;
}

Error PacketPeerUDP::_set_dest_address(const String &p_address, int p_port) {
	// Checked before the look-up, and here because set_dest_address has no result to report a bad
	// port with.
	FAIL_IF_V(p_port < 1 || p_port > 65535, ERR_INVALID_PARAMETER);
	IP_Address ip;
	if (p_address.is_valid_ip_address()) {
		ip = p_address;
	} else {
		if (IP::get_singleton()) {
			ip = IP::get_singleton()->resolve_hostname(p_address);
		}
		if (!ip.is_valid()) {
			return ERR_CANT_RESOLVE;
		}
	}
	set_dest_address(ip, p_port);
	return OK;
}

String PacketPeerUDP::_get_packet_ip() const {
	return sender_address;
}

Error PacketPeerUDP::_listen(int p_port, const String &p_bind_address, int p_recv_buffer_size) {
	return listen(p_port, IP_Address(p_bind_address), p_recv_buffer_size);
}

void PacketPeerUDP::_bind_methods() {
	ClassDB::bind_method("listen", &PacketPeerUDP::_listen, String("*"), 65536);
	ClassDB::bind_method("close", &PacketPeerUDP::close);
	ClassDB::bind_method("wait", &PacketPeerUDP::wait);
	ClassDB::bind_method("is_listening", &PacketPeerUDP::is_listening);
	ClassDB::bind_method("get_packet_ip", &PacketPeerUDP::_get_packet_ip);
	ClassDB::bind_method("get_packet_port", &PacketPeerUDP::get_packet_port);
	ClassDB::bind_method("set_dest_address", &PacketPeerUDP::_set_dest_address);
}

PacketPeerUDP::PacketPeerUDP() :
		_sock(Ref<NetSocket>(NetSocket::create())) {
	_ring_reset(PACKET_BUFFER_SIZE);
}

PacketPeerUDP::~PacketPeerUDP() {
	close();
}
