/*
 * Looks up host names with getaddrinfo and lists the machine's own addresses with getifaddrs. Both
 * paths turn system addresses into IP_Address through one converter and free the system's list
 * afterwards. A failed lookup returns a default IP_Address, and a failed listing leaves the
 * caller's list as it was.
 */
#include "drivers/unix/ip_unix.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

static IP_Address _sockaddr2ip(const struct sockaddr *p_addr) {
	IP_Address ip;
	if (p_addr->sa_family == AF_INET) {
		const struct sockaddr_in *addr = (const struct sockaddr_in *)p_addr;
		ip.set_ipv4((const uint8_t *)&addr->sin_addr);
	} else if (p_addr->sa_family == AF_INET6) {
		const struct sockaddr_in6 *addr6 = (const struct sockaddr_in6 *)p_addr;
		ip.set_ipv6(addr6->sin6_addr.s6_addr);
	}
	return ip;
}

IP_Address IP_Unix::_resolve_hostname(const String &p_hostname, Type p_type) {
	struct addrinfo hints;
	memset(&hints, 0, sizeof(hints));
	if (p_type == TYPE_IPV4) {
		hints.ai_family = AF_INET;
	} else if (p_type == TYPE_IPV6) {
		hints.ai_family = AF_INET6;
		hints.ai_flags = 0;
	} else {
		// With no family asked for, AI_ADDRCONFIG leaves out families the machine has no address
		// in, so an IPv4-only host is not given an IPv6 result.
		hints.ai_family = AF_UNSPEC;
		hints.ai_flags = AI_ADDRCONFIG;
	}

	struct addrinfo *result = nullptr;
	int s = getaddrinfo(p_hostname.utf8().get_data(), nullptr, &hints, &result);
	if (s != 0) {
		REPORT_ERROR("getaddrinfo failed! Cannot resolve hostname.");
		return IP_Address();
	}
	if (result == nullptr || result->ai_addr == nullptr) {
		REPORT_ERROR("Invalid response from getaddrinfo");
		if (result) {
			freeaddrinfo(result);
		}
		return IP_Address();
	}
	// Only the first result is used. It is converted before the free because ai_addr points into
	// the list.
	IP_Address ip = _sockaddr2ip(result->ai_addr);
	freeaddrinfo(result);
	return ip;
}

void IP_Unix::get_local_addresses(List<IP_Address> *r_addresses) const {
	struct ifaddrs *ifAddrStruct = nullptr;
	if (getifaddrs(&ifAddrStruct) != 0 || !ifAddrStruct) {
		return;
	}
	for (struct ifaddrs *ifa = ifAddrStruct; ifa != nullptr; ifa = ifa->ifa_next) {
		// getifaddrs also lists interfaces without an address, with a null ifa_addr.
		if (!ifa->ifa_addr) {
			continue;
		}
		int family = ifa->ifa_addr->sa_family;
		if (family != AF_INET && family != AF_INET6) {
			continue;
		}
		r_addresses->push_back(_sockaddr2ip(ifa->ifa_addr));
	}
	freeifaddrs(ifAddrStruct);
}

IP *IP_Unix::_create_unix() {
	return memnew(IP_Unix);
}

void IP_Unix::make_default() {
	_create = _create_unix;
}
