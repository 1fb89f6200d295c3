/*
 * Opens a TCP connection to the loopback from a chosen source address, which bind fixes before
 * connect starts the handshake.
 */
#include "support/source_bound_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tandu_test {

int connect_from(const char *p_source, int p_port) {
	sockaddr_storage from = {}, to = {};
	socklen_t len = 0;
	if (strchr(p_source, ':')) {
		sockaddr_in6 *f = (sockaddr_in6 *)&from, *t = (sockaddr_in6 *)&to;
		f->sin6_family = t->sin6_family = AF_INET6;
		inet_pton(AF_INET6, p_source, &f->sin6_addr);
		t->sin6_addr = in6addr_loopback;
		t->sin6_port = htons(uint16_t(p_port));
		len = sizeof(sockaddr_in6);
	} else {
		sockaddr_in *f = (sockaddr_in *)&from, *t = (sockaddr_in *)&to;
		f->sin_family = t->sin_family = AF_INET;
		inet_pton(AF_INET, p_source, &f->sin_addr);
		t->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		t->sin_port = htons(uint16_t(p_port));
		len = sizeof(sockaddr_in);
	}
	const int fd = socket(from.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
	if (fd < 0) {
		return -1;
	}
	if (bind(fd, (const sockaddr *)&from, len) != 0) {
		close(fd);
		return -1;
	}
	// The result is not looked at, since a non-blocking connect normally reports that it is still
	// in progress. The caller waits on fd and closes it.
	connect(fd, (const sockaddr *)&to, len);
	return fd;
}

} // namespace tandu_test
