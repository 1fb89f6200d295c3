#include "support/free_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <random>

namespace tandu_test {

namespace {

// Below this the ports of well-known services crowd.
const int LOWEST_DRAWN_PORT = 10000;
// How many ports handed out lately a draw skips: a test may ask for a
// server's and a client's port before it binds either.
const int RECENT_PORTS = 64;
const int DRAWS = 200;

// The first port the kernel hands out by itself.
int kernel_range_start() {
	std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
	int low = 0;
	if (!(range >> low) || low <= 0) {
		low = 32768;
	}
	return low;
}

// Whether a socket of p_type binds the port on every address (the wildcard:
// a port held on any one address refuses it).
bool binds(int p_type, bool p_ipv6, int p_port) {
	const int fd = socket(p_ipv6 ? AF_INET6 : AF_INET, p_type, 0);
	if (fd < 0) {
		return false;
	}
	sockaddr_storage storage = {};
	socklen_t length;
	if (p_ipv6) {
		sockaddr_in6 *a = (sockaddr_in6 *)&storage;
		a->sin6_family = AF_INET6;
		a->sin6_addr = in6addr_any;
		a->sin6_port = htons(uint16_t(p_port));
		length = sizeof(*a);
	} else {
		sockaddr_in *a = (sockaddr_in *)&storage;
		a->sin_family = AF_INET;
		a->sin_addr.s_addr = htonl(INADDR_ANY);
		a->sin_port = htons(uint16_t(p_port));
		length = sizeof(*a);
	}
	const bool bound = bind(fd, (sockaddr *)&storage, length) == 0;
	close(fd);
	return bound;
}

// What the kernel picks, where the machine leaves no room below its range.
int kernel_picked_port(int p_type, bool p_ipv6) {
	const int fd = socket(p_ipv6 ? AF_INET6 : AF_INET, p_type, 0);
	sockaddr_storage storage = {};
	socklen_t length = p_ipv6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
	storage.ss_family = p_ipv6 ? AF_INET6 : AF_INET;
	bind(fd, (sockaddr *)&storage, length);
	getsockname(fd, (sockaddr *)&storage, &length);
	close(fd);
	return ntohs(p_ipv6 ? ((sockaddr_in6 *)&storage)->sin6_port : ((sockaddr_in *)&storage)->sin_port);
}

int free_port(int p_type, bool p_ipv6) {
	static std::mutex lock;
	static std::mt19937 draw{ std::random_device{}() };
	static int recent[RECENT_PORTS] = {};
	static int next_recent = 0;

	const int end = kernel_range_start() - 1;
	if (end - LOWEST_DRAWN_PORT < 1000) {
		return kernel_picked_port(p_type, p_ipv6);
	}
	std::uniform_int_distribution<int> ports(LOWEST_DRAWN_PORT, end);
	const std::lock_guard<std::mutex> guard(lock);
	for (int i = 0; i < DRAWS; i++) {
		const int port = ports(draw);
		bool handed_out = false;
		for (int r = 0; r < RECENT_PORTS; r++) {
			handed_out = handed_out || recent[r] == port;
		}
		if (!handed_out && binds(p_type, p_ipv6, port)) {
			recent[next_recent] = port;
			next_recent = (next_recent + 1) % RECENT_PORTS;
			return port;
		}
	}
	return kernel_picked_port(p_type, p_ipv6);
}

} // namespace

int free_udp_port(bool p_ipv6) {
	return free_port(SOCK_DGRAM, p_ipv6);
}

int free_tcp_port(bool p_ipv6) {
	return free_port(SOCK_STREAM, p_ipv6);
}

} // namespace tandu_test
