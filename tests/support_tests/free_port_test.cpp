#include "support/free_port.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

struct PortKind {
	const char *name;
	int type;
	bool ipv6;
};

const PortKind PORT_KINDS[] = {
	{ "UDP over IPv4", SOCK_DGRAM, false },
	{ "UDP over IPv6", SOCK_DGRAM, true },
	{ "TCP over IPv4", SOCK_STREAM, false },
	{ "TCP over IPv6", SOCK_STREAM, true },
};

int drawn_port(const PortKind &p_kind) {
	return p_kind.type == SOCK_DGRAM ? tandu_test::free_udp_port(p_kind.ipv6) : tandu_test::free_tcp_port(p_kind.ipv6);
}

// A socket of the kind bound to the port on the loopback, or -1.
int bound_on_loopback(const PortKind &p_kind, int p_port) {
	const int fd = socket(p_kind.ipv6 ? AF_INET6 : AF_INET, p_kind.type, 0);
	sockaddr_storage storage = {};
	socklen_t length;
	if (p_kind.ipv6) {
		sockaddr_in6 *a = (sockaddr_in6 *)&storage;
		a->sin6_family = AF_INET6;
		a->sin6_addr = in6addr_loopback;
		a->sin6_port = htons(uint16_t(p_port));
		length = sizeof(*a);
	} else {
		sockaddr_in *a = (sockaddr_in *)&storage;
		a->sin_family = AF_INET;
		a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		a->sin_port = htons(uint16_t(p_port));
		length = sizeof(*a);
	}
	if (bind(fd, (sockaddr *)&storage, length) != 0) {
		close(fd);
		return -1;
	}
	return fd;
}

int kernel_range_start() {
	std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
	int low = 32768;
	range >> low;
	return low;
}

} // namespace

// A port handed to a test lies where no other process's connection or
// kernel-numbered socket lands, binds, and is not handed out again while
// the test may still be about to bind it.
TEST(FreePort, PortsAreDrawnBelowTheKernelsOwnRangeAndBindAndDiffer) {
	const int kernel_start = kernel_range_start();
	for (const PortKind &kind : PORT_KINDS) {
		SCOPED_TRACE(kind.name);
		std::set<int> seen;
		std::vector<int> held;
		for (int i = 0; i < 64; i++) {
			const int port = drawn_port(kind);
			EXPECT_GE(port, 10000);
			EXPECT_LT(port, kernel_start);
			EXPECT_TRUE(seen.insert(port).second) << port << " handed out twice in a row";
			// Held, as a test's server would be, while the next is drawn.
			const int fd = bound_on_loopback(kind, port);
			EXPECT_GE(fd, 0) << port;
			held.push_back(fd);
		}
		for (int fd : held) {
			if (fd >= 0) {
				close(fd);
			}
		}
	}
}
