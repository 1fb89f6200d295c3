#pragma once

#include "core/io/ip.h"
#include "core/io/ip_address.h"
#include "core/reference.h"

// A network socket of the platform, made through the factory that the
// platform's core start-up installs. Every operation answers an Error;
// ERR_BUSY means the call would block, a connection is under way or a wait
// timed out. One owner uses a socket at a time.
class NetSocket : public Reference {
	TDCLASS(NetSocket, Reference);

protected:
	static NetSocket *(*_create)();

public:
	enum PollType {
		POLL_READABLE,
		POLL_WRITABLE,
		POLL_READ_WRITE,
	};

	enum Type {
		SOCKET_TCP = 1,
		SOCKET_UDP = 2,
	};

	// A new socket, or null (after a report) when no platform installed a
	// factory.
	static NetSocket *create();

	// May turn p_ip_type from TYPE_ANY into TYPE_IPV4 where the system
	// makes no IPv6 sockets.
	virtual Error open(Type p_sock_type, IP::Type &p_ip_type) = 0;
	virtual void close() = 0;
	virtual Error bind(IP_Address p_addr, uint16_t p_port) = 0;
	virtual Error listen(int p_max_pending) = 0;
	virtual Error connect_to_host(IP_Address p_addr, uint16_t p_port) = 0;
	// Waits at most p_timeout milliseconds (-1 without limit).
	virtual Error poll(PollType p_type, int p_timeout) const = 0;
	virtual Error recv(uint8_t *p_buffer, int p_len, int &r_read) = 0;
	virtual Error recvfrom(uint8_t *p_buffer, int p_len, int &r_read, IP_Address &r_ip, uint16_t &r_port) = 0;
	virtual Error send(const uint8_t *p_buffer, int p_len, int &r_sent) = 0;
	virtual Error sendto(const uint8_t *p_buffer, int p_len, int &r_sent, IP_Address p_ip, uint16_t p_port) = 0;
	virtual Ref<NetSocket> accept(IP_Address &r_ip, uint16_t &r_port) = 0;

	virtual bool is_open() const = 0;
	virtual int get_available_bytes() const = 0;

	virtual void set_broadcasting_enabled(bool p_enabled) = 0;
	virtual void set_blocking_enabled(bool p_enabled) = 0;
	virtual void set_ipv6_only_enabled(bool p_enabled) = 0;
	virtual void set_tcp_no_delay_enabled(bool p_enabled) = 0;
	virtual void set_reuse_address_enabled(bool p_enabled) = 0;
	// The system's receive buffer, in bytes: asked for, and as granted (it
	// may give more, for its own bookkeeping, or less, at its limit).
	// ERR_UNAVAILABLE and -1 where a socket has none of its own.
	virtual Error set_receive_buffer_size(int p_bytes) { return ERR_UNAVAILABLE; }
	virtual int get_receive_buffer_size() const { return -1; }
	// How long the datagram read last waited in the system's buffer before
	// that read, by the system's own time of its arrival: a reader that
	// falls behind can tell its own delay from its peers'. The system keeps
	// arrival times from the first call on (so that one may find none);
	// ERR_UNAVAILABLE where it keeps none.
	virtual Error get_last_read_wait_usec(uint64_t &r_usec) const { return ERR_UNAVAILABLE; }
};
