#pragma once

// Host name resolution: the one resolver of the platform, made at core
// start-up through the factory that the platform installs.
//
// Least form: the synchronous look-up the remote file system client needs,
// without a cache, until the networking core's resolver (threaded, cached)
// replaces it.

#include "core/io/ip_address.h"
#include "core/object.h"

class IP : public Object {
	TDCLASS(IP, Object);

public:
	enum Type {
		TYPE_NONE = 0,
		TYPE_IPV4 = 1,
		TYPE_IPV6 = 2,
		TYPE_ANY = 3,
	};

private:
	static IP *singleton;

protected:
	static IP *(*_create)();
	static void _bind_methods();

public:
	// The resolver, or null when none was made.
	static IP *get_singleton();
	// Makes the resolver through the installed factory; null, after a
	// report, when one exists already or no factory is installed.
	static IP *create();

	// The first address of the name, or an invalid address. The base
	// resolves nothing.
	virtual IP_Address resolve_hostname(const String &p_hostname, Type p_type = TYPE_ANY);

	IP();
	~IP();
};
