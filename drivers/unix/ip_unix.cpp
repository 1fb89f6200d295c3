#include "drivers/unix/ip_unix.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cstring>

IP_Address IP_Unix::resolve_hostname(const String &p_hostname, Type p_type) {
	struct addrinfo hints;
	memset(&hints, 0, sizeof(hints));
	hints.ai_family = p_type == TYPE_IPV4 ? AF_INET : (p_type == TYPE_IPV6 ? AF_INET6 : AF_UNSPEC);
	hints.ai_socktype = SOCK_STREAM;

	struct addrinfo *result = nullptr;
	if (getaddrinfo(p_hostname.utf8().get_data(), nullptr, &hints, &result) != 0 || !result) {
		return IP_Address();
	}
	IP_Address ip;
	char text[INET6_ADDRSTRLEN] = {};
	if (result->ai_family == AF_INET) {
		inet_ntop(AF_INET, &((struct sockaddr_in *)result->ai_addr)->sin_addr, text, sizeof(text));
		ip = IP_Address(String(text));
	} else if (result->ai_family == AF_INET6) {
		inet_ntop(AF_INET6, &((struct sockaddr_in6 *)result->ai_addr)->sin6_addr, text, sizeof(text));
		ip = IP_Address(String(text));
	}
	freeaddrinfo(result);
	return ip;
}

IP *IP_Unix::_create_unix() {
	return memnew(IP_Unix);
}

void IP_Unix::make_default() {
	_create = _create_unix;
}
