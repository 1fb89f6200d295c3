#pragma once

#include "core/io/ip.h"

// The resolver over getaddrinfo.
class IP_Unix : public IP {
	TDCLASS(IP_Unix, IP);

	static IP *_create_unix();

public:
	IP_Address resolve_hostname(const String &p_hostname, Type p_type = TYPE_ANY) override;

	// Installs this resolver as the one that IP::create makes.
	static void make_default();
};
