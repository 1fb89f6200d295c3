/*
 * Carries the engine's socket calls over to one POSIX descriptor. A socket starts with open(),
 * which picks the family and sets the options that depend on it, or comes out of accept() already
 * connected and non-blocking. The stored address type then decides which addresses are accepted
 * and how they are laid out for the system. Failed system calls are sorted through errno, so that
 * a call that would merely wait returns ERR_BUSY and not FAILED. A failed bind, listen or connect
 * closes the socket, and the caller must open it again before another try.
 */
#include "drivers/unix/net_socket_posix.h"

#include "core/os/memory.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

NetSocket *NetSocketPosix::_create_func() {
	return memnew(NetSocketPosix);
}

void NetSocketPosix::make_default() {
	_create = _create_func;
}

NetSocketPosix::~NetSocketPosix() {
	close();
}

// Sorts the errno of the system call that has just failed, so it must run before anything else can
// change errno. Only the last kind is reported; the others are ordinary answers of a non-blocking
// socket.
NetSocketPosix::SocketErrorKind NetSocketPosix::_get_socket_error() const {
	int err = errno;
	if (err == EISCONN) {
		return SOCKET_IS_CONNECTED;
	}
	if (err == EINPROGRESS || err == EALREADY) {
		return SOCKET_IN_PROGRESS;
	}
	if (err == EAGAIN || err == EWOULDBLOCK) {
		return SOCKET_WOULD_BLOCK;
	}
	REPORT_ERROR("Socket error: " + itos(err));
	return SOCKET_FAILED;
}

// A wildcard can be bound to but not connected to, unless it also counts as valid. After that the
// family must match: a TYPE_IPV4 socket refuses an IPv6 address, while a TYPE_ANY socket takes
// both.
bool NetSocketPosix::_can_use_ip(const IP_Address &p_ip, bool p_for_bind) const {
	if (p_for_bind && !(p_ip.is_valid() || p_ip.is_wildcard())) {
		return false;
	} else if (!p_for_bind && !p_ip.is_valid()) {
		return false;
	}
	IP::Type type = p_ip.is_ipv4() ? IP::TYPE_IPV4 : IP::TYPE_IPV6;
	return _ip_type == IP::TYPE_ANY || p_ip.is_wildcard() || type == _ip_type;
}

void NetSocketPosix::_set_socket(int p_sock, IP::Type p_ip_type, bool p_is_stream) {
	_sock = p_sock;
	_ip_type = p_ip_type;
	_is_stream = p_is_stream;
}

void NetSocketPosix::_set_ip_port(const struct sockaddr_storage *p_addr, IP_Address &r_ip, uint16_t &r_port) {
	if (p_addr->ss_family == AF_INET) {
		const struct sockaddr_in *sin = (const struct sockaddr_in *)p_addr;
		r_ip.set_ipv4((const uint8_t *)&sin->sin_addr.s_addr);
		r_port = ntohs(sin->sin_port);
	} else if (p_addr->ss_family == AF_INET6) {
		const struct sockaddr_in6 *sin6 = (const struct sockaddr_in6 *)p_addr;
		r_ip.set_ipv6(sin6->sin6_addr.s6_addr);
		r_port = ntohs(sin6->sin6_port);
	}
}

// TYPE_ANY shares the IPv6 layout because open() gives it an AF_INET6 socket. An IPv4 address is
// therefore refused for TYPE_IPV6, but for TYPE_ANY it is written as the 16 bytes of get_ipv6().
// The port is stored in network byte order, which _set_ip_port undoes with ntohs.
size_t NetSocketPosix::_set_addr_storage(struct sockaddr_storage *p_addr, const IP_Address &p_ip, uint16_t p_port, IP::Type p_ip_type) {
	memset(p_addr, 0, sizeof(struct sockaddr_storage));
	if (p_ip_type == IP::TYPE_IPV6 || p_ip_type == IP::TYPE_ANY) {
		FAIL_IF_V(!p_ip.is_wildcard() && p_ip_type == IP::TYPE_IPV6 && p_ip.is_ipv4(), 0);
		struct sockaddr_in6 *addr6 = (struct sockaddr_in6 *)p_addr;
		addr6->sin6_family = AF_INET6;
		addr6->sin6_port = htons(p_port);
		if (p_ip.is_valid()) {
			memcpy(&addr6->sin6_addr.s6_addr, p_ip.get_ipv6(), 16);
		} else {
			// An address that is not valid, such as the wildcard, becomes the system's "any"
			// address.
			addr6->sin6_addr = in6addr_any;
		}
		return sizeof(struct sockaddr_in6);
	}
	FAIL_IF_V(!p_ip.is_wildcard() && !p_ip.is_ipv4(), 0);
	struct sockaddr_in *addr4 = (struct sockaddr_in *)p_addr;
	addr4->sin_family = AF_INET;
	addr4->sin_port = htons(p_port);
	if (p_ip.is_valid()) {
		memcpy(&addr4->sin_addr.s_addr, p_ip.get_ipv4(), 4);
	} else {
		addr4->sin_addr.s_addr = INADDR_ANY;
	}
	return sizeof(struct sockaddr_in);
}

// ip_type is also an output: when a TYPE_ANY request falls back to IPv4, the caller's variable
// becomes TYPE_IPV4.
Error NetSocketPosix::open(Type p_sock_type, IP::Type &ip_type) {
	FAIL_IF_V(is_open(), ERR_ALREADY_IN_USE);
	FAIL_IF_V(ip_type > IP::TYPE_ANY || ip_type < IP::TYPE_NONE, ERR_INVALID_PARAMETER);

	int family = ip_type == IP::TYPE_IPV4 ? AF_INET : AF_INET6;
	int protocol = p_sock_type == SOCKET_TCP ? IPPROTO_TCP : IPPROTO_UDP;
	int type = p_sock_type == SOCKET_TCP ? SOCK_STREAM : SOCK_DGRAM;
	_sock = socket(family, type, protocol);

	if (_sock == -1 && ip_type == IP::TYPE_ANY) {
		// No IPv6 here: fall back to an IPv4 socket.
		ip_type = IP::TYPE_IPV4;
		family = AF_INET;
		_sock = socket(family, type, protocol);
	}
	FAIL_IF_V(_sock == -1, FAILED);
	// Set before the option calls below, since those setters check _ip_type and refuse the wrong
	// family.
	_ip_type = ip_type;

	if (family == AF_INET6) {
		// A TYPE_ANY socket takes IPv4 peers in their mapped form.
		set_ipv6_only_enabled(ip_type != IP::TYPE_ANY);
	}
	if (protocol == IPPROTO_UDP && ip_type != IP::TYPE_IPV6) {
		set_broadcasting_enabled(true);
	}
	_is_stream = p_sock_type == SOCKET_TCP;
	return OK;
}

void NetSocketPosix::close() {
	if (_sock != -1) {
		::close(_sock);
	}
	_sock = -1;
	_ip_type = IP::TYPE_NONE;
	_is_stream = false;
}

// A refused address leaves the socket open; a failure of the system call closes it.
Error NetSocketPosix::bind(IP_Address p_addr, uint16_t p_port) {
	FAIL_IF_V(!is_open(), ERR_UNCONFIGURED);
	FAIL_IF_V(!_can_use_ip(p_addr, true), ERR_INVALID_PARAMETER);

	struct sockaddr_storage addr;
	size_t addr_size = _set_addr_storage(&addr, p_addr, p_port, _ip_type);
	if (::bind(_sock, (struct sockaddr *)&addr, addr_size) != 0) {
		close();
		FAIL_NOW_V(ERR_UNAVAILABLE);
	}
	return OK;
}

Error NetSocketPosix::listen(int p_max_pending) {
	FAIL_IF_V(!is_open(), ERR_UNCONFIGURED);
	if (::listen(_sock, p_max_pending) != 0) {
		close();
		FAIL_NOW_V(FAILED);
	}
	return OK;
}

// On a non-blocking socket the first call usually returns ERR_BUSY while the connection is being
// made. The caller may call again with the same host: EALREADY gives ERR_BUSY again, and EISCONN
// counts as success.
Error NetSocketPosix::connect_to_host(IP_Address p_host, uint16_t p_port) {
	FAIL_IF_V(!is_open(), ERR_UNCONFIGURED);
	FAIL_IF_V(!_can_use_ip(p_host, false), ERR_INVALID_PARAMETER);

	struct sockaddr_storage addr;
	size_t addr_size = _set_addr_storage(&addr, p_host, p_port, _ip_type);
	if (::connect(_sock, (struct sockaddr *)&addr, addr_size) != 0) {
		switch (_get_socket_error()) {
			case SOCKET_WOULD_BLOCK:
			case SOCKET_IN_PROGRESS:
				return ERR_BUSY;
			case SOCKET_IS_CONNECTED:
				return OK;
			default:
				REPORT_ERROR("Connection to remote host failed!");
				close();
				return FAILED;
		}
	}
	return OK;
}

// Waits up to p_timeout milliseconds; 0 only checks, and a negative value waits without limit.
// ERR_BUSY means that the time ran out.
Error NetSocketPosix::poll(PollType p_type, int p_timeout) const {
	FAIL_IF_V(!is_open(), ERR_UNCONFIGURED);
	struct pollfd pfd;
	pfd.fd = _sock;
	pfd.events = p_type == POLL_WRITABLE ? POLLOUT : POLLIN;
	pfd.revents = 0;
	int ret = ::poll(&pfd, 1, p_timeout);
	FAIL_IF_V(ret < 0, FAILED);
	FAIL_IF_V(pfd.revents & POLLERR, FAILED);
	if (ret == 0) {
		return ERR_BUSY;
	}
	return OK;
}

// OK with r_read at 0 on a stream means the peer has closed its side. On an error r_read is
// negative.
Error NetSocketPosix::recv(uint8_t *p_buffer, int p_len, int &r_read) {
	FAIL_IF_V(!is_open(), ERR_UNCONFIGURED);
	r_read = ::recv(_sock, p_buffer, p_len, 0);
	if (r_read < 0) {
		return _get_socket_error() == SOCKET_WOULD_BLOCK ? ERR_BUSY : FAILED;
	}
	return OK;
}

Error NetSocketPosix::recvfrom(uint8_t *p_buffer, int p_len, int &r_read, IP_Address &r_ip, uint16_t &r_port) {
	FAIL_IF_V(!is_open(), ERR_UNCONFIGURED);
	struct sockaddr_storage from;
	socklen_t len = sizeof(from);
	// Zeroed so that a call that fills in no sender leaves a family that the check below rejects.
	memset(&from, 0, len);
	r_read = ::recvfrom(_sock, p_buffer, p_len, 0, (struct sockaddr *)&from, &len);
	if (r_read < 0) {
		return _get_socket_error() == SOCKET_WOULD_BLOCK ? ERR_BUSY : FAILED;
	}
	if (from.ss_family != AF_INET && from.ss_family != AF_INET6) {
		FAIL_NOW_V(FAILED);
	}
	_set_ip_port(&from, r_ip, r_port);
	return OK;
}

// A stream may take only part of the data, so the caller must go on from r_sent.
Error NetSocketPosix::send(const uint8_t *p_buffer, int p_len, int &r_sent) {
	FAIL_IF_V(!is_open(), ERR_UNCONFIGURED);
	// A closed peer must not raise SIGPIPE: the error comes back instead.
	int flags = _is_stream ? MSG_NOSIGNAL : 0;
	r_sent = ::send(_sock, p_buffer, p_len, flags);
	if (r_sent < 0) {
		return _get_socket_error() == SOCKET_WOULD_BLOCK ? ERR_BUSY : FAILED;
	}
	return OK;
}

Error NetSocketPosix::sendto(const uint8_t *p_buffer, int p_len, int &r_sent, IP_Address p_ip, uint16_t p_port) {
	FAIL_IF_V(!is_open(), ERR_UNCONFIGURED);
	struct sockaddr_storage addr;
	size_t addr_size = _set_addr_storage(&addr, p_ip, p_port, _ip_type);
	r_sent = ::sendto(_sock, p_buffer, p_len, 0, (struct sockaddr *)&addr, addr_size);
	if (r_sent < 0) {
		return _get_socket_error() == SOCKET_WOULD_BLOCK ? ERR_BUSY : FAILED;
	}
	return OK;
}

// Returns a null reference both when no client is waiting and on failure; r_ip and r_port are
// written only for an accepted client.
Ref<NetSocket> NetSocketPosix::accept(IP_Address &r_ip, uint16_t &r_port) {
	Ref<NetSocket> out;
	FAIL_IF_V(!is_open(), out);

	struct sockaddr_storage their_addr;
	socklen_t size = sizeof(their_addr);
	int fd = ::accept(_sock, (struct sockaddr *)&their_addr, &size);
	if (fd == -1) {
		// Taken by the time of the call (the client gave up): nothing failed.
		if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED) {
			return out;
		}
		if (!_accept_failing) {
			_accept_failing = true;
			REPORT_ERROR(String("Can't accept a connection: ") + strerror(errno) + " (told once until one is accepted).");
		}
		return out;
	}
	_accept_failing = false;

	_set_ip_port(&their_addr, r_ip, r_port);
	NetSocketPosix *ns = memnew(NetSocketPosix);
	// The new socket takes the listener's type and stream flag. The descriptor must be in place
	// before set_blocking_enabled, which refuses a closed socket. Linux does not pass O_NONBLOCK
	// on to accepted sockets, so it is set here.
	ns->_set_socket(fd, _ip_type, _is_stream);
	ns->set_blocking_enabled(false);
	return Ref<NetSocket>(ns);
}

// For a datagram socket Linux gives the size of the next datagram, not the total waiting. A closed
// socket gives -1, a failed query 0.
int NetSocketPosix::get_available_bytes() const {
	FAIL_IF_V(_sock == -1, -1);
	int len = 0;
	int ret = ioctl(_sock, FIONREAD, &len);
	FAIL_IF_V(ret == -1, 0);
	return len;
}

void NetSocketPosix::set_broadcasting_enabled(bool p_enabled) {
	FAIL_IF(!is_open());
	FAIL_IF(_ip_type == IP::TYPE_IPV6);
	int par = p_enabled ? 1 : 0;
	if (setsockopt(_sock, SOL_SOCKET, SO_BROADCAST, &par, sizeof(int)) != 0) {
		REPORT_WARNING("Unable to change broadcast setting");
	}
}

Error NetSocketPosix::set_receive_buffer_size(int p_bytes) {
	FAIL_IF_V(!is_open(), ERR_UNCONFIGURED);
	FAIL_IF_V(p_bytes <= 0, ERR_INVALID_PARAMETER);
	// The system caps what a process may ask for; it doubles what it grants
	// for its own bookkeeping.
	if (setsockopt(_sock, SOL_SOCKET, SO_RCVBUF, &p_bytes, sizeof(p_bytes)) != 0) {
		return FAILED;
	}
	return OK;
}

// Reads back the doubled figure: after asking for 65536, Linux gives 131072 if its cap allows that
// much.
int NetSocketPosix::get_receive_buffer_size() const {
	FAIL_IF_V(!is_open(), -1);
	int bytes = 0;
	socklen_t length = sizeof(bytes);
	if (getsockopt(_sock, SOL_SOCKET, SO_RCVBUF, &bytes, &length) != 0) {
		return -1;
	}
	return bytes;
}

Error NetSocketPosix::get_last_read_wait_usec(uint64_t &r_usec) const {
	FAIL_IF_V(!is_open(), ERR_UNCONFIGURED);
	// The arrival time the system stamped on the last datagram read; the
	// first ask turns the stamps on.
	timespec arrived = {};
	if (ioctl(_sock, SIOCGSTAMPNS, &arrived) != 0) {
		return ERR_UNAVAILABLE;
	}
	timespec now = {};
	clock_gettime(CLOCK_REALTIME, &now);
	// The nanosecond part may be negative and then borrows from the seconds: from 10 s 900000000
	// ns to 11 s 100000000 ns is 1000000 - 800000 = 200000 microseconds.
	const int64_t waited = (int64_t(now.tv_sec) - int64_t(arrived.tv_sec)) * 1000000 + (int64_t(now.tv_nsec) - int64_t(arrived.tv_nsec)) / 1000;
	// The system's clock set back since the arrival reads as no wait.
	r_usec = waited > 0 ? uint64_t(waited) : 0;
	return OK;
}

void NetSocketPosix::set_blocking_enabled(bool p_enabled) {
	FAIL_IF(!is_open());
	int ret = fcntl(_sock, F_GETFL, 0);
	if (ret != -1) {
		// Changes only O_NONBLOCK and keeps the other status flags. A failed read leaves ret at
		// -1, which leads to the same warning as a failed write.
		ret = fcntl(_sock, F_SETFL, p_enabled ? (ret & ~O_NONBLOCK) : (ret | O_NONBLOCK));
	}
	if (ret != 0) {
		REPORT_WARNING("Unable to change non-block mode");
	}
}

// Linux refuses this change once the socket is bound, which is why open() makes it right after
// creating the socket.
void NetSocketPosix::set_ipv6_only_enabled(bool p_enabled) {
	FAIL_IF(!is_open());
	FAIL_IF(_ip_type == IP::TYPE_IPV4);
	int par = p_enabled ? 1 : 0;
	if (setsockopt(_sock, IPPROTO_IPV6, IPV6_V6ONLY, &par, sizeof(int)) != 0) {
		REPORT_WARNING("Unable to change IPv4 address mapping over IPv6 option");
	}
}

void NetSocketPosix::set_tcp_no_delay_enabled(bool p_enabled) {
	FAIL_IF(!is_open());
	FAIL_IF(!_is_stream);
	int par = p_enabled ? 1 : 0;
	if (setsockopt(_sock, IPPROTO_TCP, TCP_NODELAY, &par, sizeof(int)) < 0) {
		REPORT_ERROR("Unable to set TCP no delay option");
	}
}

// Affects a later bind, so it has to be set first; it lets a server take its port again while old
// connections linger in TIME_WAIT.
void NetSocketPosix::set_reuse_address_enabled(bool p_enabled) {
	FAIL_IF(!is_open());
	int par = p_enabled ? 1 : 0;
	if (setsockopt(_sock, SOL_SOCKET, SO_REUSEADDR, &par, sizeof(int)) < 0) {
		REPORT_WARNING("Unable to set socket REUSEADDR option!");
	}
}

// Lets several sockets share one address and port, provided each of them sets this before its
// bind.
void NetSocketPosix::set_reuse_port_enabled(bool p_enabled) {
	FAIL_IF(!is_open());
	int par = p_enabled ? 1 : 0;
	if (setsockopt(_sock, SOL_SOCKET, SO_REUSEPORT, &par, sizeof(int)) < 0) {
		REPORT_WARNING("Unable to set socket REUSEPORT option!");
	}
}
