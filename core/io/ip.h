#pragma once

// Host name resolution.
//
// Least form: the synchronous look-up the remote file system client needs,
// over getaddrinfo and without a cache, until the networking core's
// resolver (threaded, cached) replaces it.

#include "core/io/ip_address.h"

class IP {
public:
	enum Type {
		TYPE_NONE = 0,
		TYPE_IPV4 = 1,
		TYPE_IPV6 = 2,
		TYPE_ANY = 3,
	};

	static IP *get_singleton();

	// The first address of the name, or an invalid address.
	IP_Address resolve_hostname(const String &p_hostname, Type p_type = TYPE_ANY);
};
