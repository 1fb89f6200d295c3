#pragma once

#include "core/io/ip.h"

// The resolver over getaddrinfo and getifaddrs.
class IP_Unix : public IP {
	TDCLASS(IP_Unix, IP);

	static IP *_create_unix();

protected:
	IP_Address _resolve_hostname(const String &p_hostname, Type p_type = TYPE_ANY) override;

public:
	void get_local_addresses(List<IP_Address> *r_addresses) const override;

	// Installs this resolver as the one that IP::create makes.
	static void make_default();

	~IP_Unix() { _stop_worker(); }
};
