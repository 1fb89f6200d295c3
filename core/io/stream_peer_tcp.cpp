#include "core/io/stream_peer_tcp.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

Error StreamPeerTCP::connect_to_host(const IP_Address &p_host, uint16_t p_port) {
	FAIL_IF_V(!p_host.is_valid(), ERR_INVALID_PARAMETER);
	FAIL_IF_V(sockfd != -1, ERR_ALREADY_IN_USE);

	struct sockaddr_storage addr;
	memset(&addr, 0, sizeof(addr));
	socklen_t addr_len;
	int family;
	if (p_host.is_ipv4()) {
		struct sockaddr_in *a4 = (struct sockaddr_in *)&addr;
		a4->sin_family = AF_INET;
		a4->sin_port = htons(p_port);
		memcpy(&a4->sin_addr, p_host.get_ipv4(), 4);
		addr_len = sizeof(*a4);
		family = AF_INET;
	} else {
		struct sockaddr_in6 *a6 = (struct sockaddr_in6 *)&addr;
		a6->sin6_family = AF_INET6;
		a6->sin6_port = htons(p_port);
		memcpy(&a6->sin6_addr, p_host.get_ipv6(), 16);
		addr_len = sizeof(*a6);
		family = AF_INET6;
	}

	sockfd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
	if (sockfd == -1) {
		return FAILED;
	}
	fcntl(sockfd, F_SETFL, fcntl(sockfd, F_GETFL) | O_NONBLOCK);

	if (::connect(sockfd, (struct sockaddr *)&addr, addr_len) == 0) {
		status = STATUS_CONNECTED;
		return OK;
	}
	if (errno == EINPROGRESS) {
		status = STATUS_CONNECTING;
		return OK;
	}
	REPORT_ERROR("Connection to remote host failed!");
	disconnect_from_host();
	return FAILED;
}

bool StreamPeerTCP::is_connected_to_host() const {
	return sockfd != -1 && status == STATUS_CONNECTED;
}

StreamPeerTCP::Status StreamPeerTCP::get_status() {
	if (sockfd == -1) {
		return status;
	}
	if (status == STATUS_CONNECTING) {
		struct pollfd pfd = { sockfd, POLLOUT, 0 };
		if (poll(&pfd, 1, 0) > 0) {
			int err = 0;
			socklen_t len = sizeof(err);
			getsockopt(sockfd, SOL_SOCKET, SO_ERROR, &err, &len);
			if (err == 0) {
				status = STATUS_CONNECTED;
			} else {
				disconnect_from_host();
				status = STATUS_ERROR;
			}
		}
	} else if (status == STATUS_CONNECTED) {
		uint8_t byte;
		ssize_t r = recv(sockfd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
		if (r == 0) {
			disconnect_from_host(); // The peer closed.
		} else if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
			disconnect_from_host();
			status = STATUS_ERROR;
		}
	}
	return status;
}

void StreamPeerTCP::disconnect_from_host() {
	if (sockfd != -1) {
		::close(sockfd);
		sockfd = -1;
	}
	status = STATUS_NONE;
}

bool StreamPeerTCP::_wait(bool p_write, int p_timeout_msec) const {
	struct pollfd pfd = { sockfd, short(p_write ? POLLOUT : POLLIN), 0 };
	int r;
	do {
		r = poll(&pfd, 1, p_timeout_msec);
	} while (r < 0 && errno == EINTR);
	return r > 0;
}

bool StreamPeerTCP::wait_readable(int p_timeout_msec) const {
	if (sockfd == -1) {
		return true; // Nothing to wait for: the next read reports.
	}
	return _wait(false, p_timeout_msec);
}

Error StreamPeerTCP::put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) {
	r_sent = 0;
	FAIL_IF_V(!is_connected_to_host(), FAILED);
	if (p_bytes <= 0) {
		return OK;
	}
	ssize_t r = send(sockfd, p_data, size_t(p_bytes), MSG_NOSIGNAL | MSG_DONTWAIT);
	if (r < 0) {
		if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
			return OK;
		}
		disconnect_from_host();
		status = STATUS_ERROR;
		return FAILED;
	}
	r_sent = int(r);
	return OK;
}

Error StreamPeerTCP::get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) {
	r_received = 0;
	FAIL_IF_V(!is_connected_to_host(), FAILED);
	if (p_bytes <= 0) {
		return OK;
	}
	ssize_t r = recv(sockfd, p_buffer, size_t(p_bytes), MSG_DONTWAIT);
	if (r == 0) {
		disconnect_from_host(); // The peer closed.
		return ERR_FILE_EOF;
	}
	if (r < 0) {
		if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
			return OK;
		}
		disconnect_from_host();
		status = STATUS_ERROR;
		return FAILED;
	}
	r_received = int(r);
	return OK;
}

Error StreamPeerTCP::put_data(const uint8_t *p_data, int p_bytes) {
	int done = 0;
	while (done < p_bytes) {
		int sent;
		Error err = put_partial_data(p_data + done, p_bytes - done, sent);
		if (err) {
			return err;
		}
		done += sent;
		if (done < p_bytes && !_wait(true, -1)) {
			return FAILED;
		}
	}
	return OK;
}

Error StreamPeerTCP::get_data(uint8_t *p_buffer, int p_bytes) {
	int done = 0;
	while (done < p_bytes) {
		int got;
		Error err = get_partial_data(p_buffer + done, p_bytes - done, got);
		if (err) {
			return err;
		}
		done += got;
		if (done < p_bytes && !_wait(false, -1)) {
			return FAILED;
		}
	}
	return OK;
}

int StreamPeerTCP::get_available_bytes() const {
	if (sockfd == -1) {
		return 0;
	}
	int len = 0;
	if (ioctl(sockfd, FIONREAD, &len) != 0) {
		return 0;
	}
	return len;
}

void StreamPeerTCP::set_no_delay(bool p_enabled) {
	FAIL_IF(!is_connected_to_host());
	int flag = p_enabled ? 1 : 0;
	setsockopt(sockfd, IPPROTO_TCP, TCP_NODELAY, &flag, sizeof(flag));
}

StreamPeerTCP::~StreamPeerTCP() {
	disconnect_from_host();
}
