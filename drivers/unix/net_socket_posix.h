#pragma once

#include "core/io/net_socket.h"

struct sockaddr_storage;

// The socket over the POSIX interface: one descriptor, its address family
// and whether it is a stream. close() returns it to the state of a new
// socket, so it may be opened again.
class NetSocketPosix : public NetSocket {
	TDCLASS(NetSocketPosix, NetSocket);

	int _sock = -1;
	IP::Type _ip_type = IP::TYPE_NONE;
	bool _is_stream = false;
	// Accepting failed and has not succeeded since: the failure (out of
	// descriptors, say) is told once, not at every try.
	bool _accept_failing = false;

	enum SocketErrorKind {
		SOCKET_WOULD_BLOCK,
		SOCKET_IS_CONNECTED,
		SOCKET_IN_PROGRESS,
		SOCKET_FAILED,
	};

	static NetSocket *_create_func();

	SocketErrorKind _get_socket_error() const;
	bool _can_use_ip(const IP_Address &p_ip, bool p_for_bind) const;
	void _set_socket(int p_sock, IP::Type p_ip_type, bool p_is_stream);

public:
	// Installs this class as the one that NetSocket::create makes.
	static void make_default();
	static void cleanup() {}

	// Reads address and port out of a system address; other families
	// leave both untouched.
	static void _set_ip_port(const struct sockaddr_storage *p_addr, IP_Address &r_ip, uint16_t &r_port);
	// Fills a system address; its length, or 0 when the address cannot be
	// expressed in that family.
	static size_t _set_addr_storage(struct sockaddr_storage *p_addr, const IP_Address &p_ip, uint16_t p_port, IP::Type p_ip_type);

	Error open(Type p_sock_type, IP::Type &p_ip_type) override;
	void close() override;
	Error bind(IP_Address p_addr, uint16_t p_port) override;
	Error listen(int p_max_pending) override;
	Error connect_to_host(IP_Address p_host, uint16_t p_port) override;
	Error poll(PollType p_type, int p_timeout) const override;
	Error recv(uint8_t *p_buffer, int p_len, int &r_read) override;
	Error recvfrom(uint8_t *p_buffer, int p_len, int &r_read, IP_Address &r_ip, uint16_t &r_port) override;
	Error send(const uint8_t *p_buffer, int p_len, int &r_sent) override;
	Error sendto(const uint8_t *p_buffer, int p_len, int &r_sent, IP_Address p_ip, uint16_t p_port) override;
	Ref<NetSocket> accept(IP_Address &r_ip, uint16_t &r_port) override;

	bool is_open() const override { return _sock != -1; }
	int get_available_bytes() const override;

	void set_broadcasting_enabled(bool p_enabled) override;
	void set_blocking_enabled(bool p_enabled) override;
	void set_ipv6_only_enabled(bool p_enabled) override;
	void set_tcp_no_delay_enabled(bool p_enabled) override;
	void set_reuse_address_enabled(bool p_enabled) override;
	Error set_receive_buffer_size(int p_bytes) override;
	int get_receive_buffer_size() const override;
	Error get_last_read_wait_usec(uint64_t &r_usec) const override;
	virtual void set_reuse_port_enabled(bool p_enabled);

	NetSocketPosix() {}
	~NetSocketPosix();
};
