/*
 * Holds a host address of either family in one 16-byte form, with flags that tell a usable address
 * and the "*" wildcard from an empty one.
 */
#pragma once

#include "core/ustring.h"

// One host address. Every address is kept as 16 bytes; an IPv4 address in its IPv4-mapped
// form (::ffff:a.b.c.d).
class IP_Address {
	// Three views of the same bytes; the wider ones depend on the machine's byte order.
	union {
		uint8_t field8[16];
		uint16_t field16[8];
		uint32_t field32[4];
	};

	bool valid;
	bool wildcard;

	void _parse_ipv4(const String &p_string, int p_start, uint8_t *r_dest);
	void _parse_ipv6(const String &p_string);

public:
	void clear();
	bool is_wildcard() const { return wildcard; }
	bool is_valid() const { return valid; }
	bool is_ipv4() const;
	const uint8_t *get_ipv4() const;
	void set_ipv4(const uint8_t *p_ip);
	// All 16 bytes, also for an IPv4 address.
	const uint8_t *get_ipv6() const { return field8; }
	void set_ipv6(const uint8_t *p_buf);

	bool operator==(const IP_Address &p_ip) const;
	bool operator!=(const IP_Address &p_ip) const { return !(*this == p_ip); }

	operator String() const;
	IP_Address(const String &p_string);
	IP_Address(uint32_t p_a, uint32_t p_b, uint32_t p_c, uint32_t p_d, bool is_v6 = false);
	IP_Address() { clear(); }
};
