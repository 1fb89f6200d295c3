/*
 * Converts addresses between text, numbers and the 16 stored bytes. Each constructor and setter
 * starts from clear(), then fills the bytes in network order, high byte first. Text with a colon
 * takes the IPv6 path, which may hand a dotted tail to the IPv4 parser; other text must have four
 * dotted parts. Printing goes back the same way and picks the notation from the bytes alone.
 */
#include "core/io/ip_address.h"

#include "core/error_macros.h"
#include "core/hex_digit.h"

#include <string.h>

void IP_Address::clear() {
	memset(field8, 0, sizeof(field8));
	valid = false;
	wildcard = false;
}

// Ten zero bytes followed by ff ff. A cleared address does not match, as its bytes 10 and 11 are
// zero.
bool IP_Address::is_ipv4() const {
	return field32[0] == 0 && field32[1] == 0 && field8[8] == 0 && field8[9] == 0 && field8[10] == 0xff && field8[11] == 0xff;
}

// The pointer leads into this object and lives no longer than it. For an address that is not IPv4
// the call reports an error and still returns the last four bytes.
const uint8_t *IP_Address::get_ipv4() const {
	FAIL_IF_V(!is_ipv4(), &(field8[12]));
	return &(field8[12]);
}

bool IP_Address::operator==(const IP_Address &p_ip) const {
	if (p_ip.valid != valid || p_ip.wildcard != wildcard) {
		return false;
	}
	return memcmp(field8, p_ip.field8, sizeof(field8)) == 0;
}

// IPv6 groups are all written, without a '::' gap: ::1 prints as "0:0:0:0:0:0:0:1". An IPv4-mapped
// address prints dotted, even when it was read from IPv6 text.
IP_Address::operator String() const {
	if (!valid) {
		return "";
	}
	if (is_ipv4()) {
		return itos(field8[12]) + "." + itos(field8[13]) + "." + itos(field8[14]) + "." + itos(field8[15]);
	}
	static const char hex[] = "0123456789abcdef";
	String ret;
	for (int i = 0; i < 8; i++) {
		if (i > 0) {
			ret += ":";
		}
		uint16_t group = (uint16_t)(field8[i * 2] * 256 + field8[i * 2 + 1]);
		char text[5];
		int len = 0;
		bool started = false;
		for (int shift = 12; shift >= 0; shift -= 4) {
			int digit = (group >> shift) & 0xf;
			// Skips leading zeros but keeps the last digit, so 0x00a0 gives "a0" and zero gives
			// "0".
			if (digit || started || shift == 0) {
				text[len++] = hex[digit];
				started = true;
			}
		}
		text[len] = 0;
		ret += text;
	}
	return ret;
}

// One group of up to four hexadecimal digits into two bytes, high first; a
// fifth digit or more is ignored.
static void _parse_hex(const String &p_string, int p_start, uint8_t *r_dest) {
	uint16_t ret = 0;
	for (int i = p_start; i < p_start + 4; i++) {
		if (i >= p_string.length()) {
			break;
		}
		wchar_t c = p_string[i];
		if (c == ':') {
			break;
		}
		int n = hex_digit_value(c);
		if (n < 0) {
			FAIL_NOW();
		}
		// Each digit moves the earlier ones up by four bits: "1a" gives 0x001a, stored as 00 1a.
		ret = (uint16_t)((ret << 4) | n);
	}
	r_dest[0] = ret >> 8;
	r_dest[1] = ret & 0xff;
}

void IP_Address::_parse_ipv4(const String &p_string, int p_start, uint8_t *r_dest) {
	String ip = p_start != 0 ? p_string.substr(p_start, p_string.length() - p_start) : p_string;
	int parts[4];
	int part = 0;
	int start = 0;
	int len = ip.length();
	for (int i = 0; i <= len; i++) {
		// The step at i == len closes the last part, which has no dot after it.
		if (i == len || ip[i] == '.') {
			// Further parts are counted but not stored, so the count test below can refuse them
			// without overrunning the array.
			if (part < 4) {
				parts[part] = ip.substr(start, i - start).to_int();
			}
			part++;
			start = i + 1;
		}
	}
	if (part != 4) {
		FAIL_NOW();
	}
	for (int i = 0; i < 4; i++) {
		r_dest[i] = (uint8_t)parts[i];
	}
}

// Two passes: the scan notes where each group starts and where the gap is,
// the fill writes groups with the gap expanded. Texts with more than eight
// parts, two gaps or too many groups are refused so that nothing is written
// past the sixteen bytes.
void IP_Address::_parse_ipv6(const String &p_string) {
	static const int GAP = -1;
	static const int MAX_PARTS = 8;
	int parts[MAX_PARTS];
	int part_count = 0;
	int groups = 0;
	bool in_group = false;
	bool gap_seen = false;
	bool dotted = false;

	for (int i = 0; i < p_string.length(); i++) {
		wchar_t c = p_string[i];
		if (c == ':') {
			// A leading colon is skipped, so in "::1" the second colon is the one that records the
			// gap.
			if (i == 0) {
				continue;
			}
			// The first colon after a group only ends it; another right behind it is the gap.
			if (in_group) {
				in_group = false;
				continue;
			}
			if (gap_seen) {
				REPORT_ERROR("Invalid IPv6 address: more than one '::'");
				return;
			}
			if (part_count == MAX_PARTS) {
				REPORT_ERROR("Invalid IPv6 address: more than eight groups");
				return;
			}
			parts[part_count++] = GAP;
			gap_seen = true;
		} else if (c == '.') {
			dotted = true;
		} else if (hex_digit_value(c) >= 0) {
			if (!in_group) {
				if (part_count == MAX_PARTS) {
					REPORT_ERROR("Invalid IPv6 address: more than eight groups");
					return;
				}
				parts[part_count++] = i;
				groups++;
				in_group = true;
			}
		} else {
			FAIL_NOW();
		}
	}

	// A dotted IPv4 tail fills the last 32 bits: two groups.
	int written = groups + (dotted ? 1 : 0);
	if (written > 8) {
		REPORT_ERROR("Invalid IPv6 address: more than eight groups");
		return;
	}
	int gap = gap_seen ? 8 - written : 0;

	int group = 0;
	for (int p = 0; p < part_count && group < 8; p++) {
		if (parts[p] == GAP) {
			group += gap;
			continue;
		}
		if (dotted && p == part_count - 1) {
			// The tail takes four bytes; from group 7 it would run past the sixteenth.
			if (group > 6) {
				REPORT_ERROR("Invalid IPv6 address: no room for the IPv4 part");
				return;
			}
			_parse_ipv4(p_string, parts[p], &field8[group * 2]);
			group += 2;
			continue;
		}
		_parse_hex(p_string, parts[p], &field8[group * 2]);
		group++;
	}
}

IP_Address::IP_Address(const String &p_string) {
	clear();

	// A wildcard is not marked valid, so it converts to an empty string.
	if (p_string == "*") {
		wildcard = true;
		return;
	}
	if (p_string.find(":") >= 0) {
		_parse_ipv6(p_string);
		valid = true;
		return;
	}

	// Four dotted parts, each read as an integer of which the low eight bits are kept.
	int parts[4];
	int part = 0;
	int start = 0;
	int len = p_string.length();
	for (int i = 0; i <= len; i++) {
		if (i == len || p_string[i] == '.') {
			if (part < 4) {
				parts[part] = p_string.substr(start, i - start).to_int();
			}
			part++;
			start = i + 1;
		}
	}
	if (part != 4) {
		REPORT_ERROR("Invalid IP address");
		return;
	}
	field8[10] = 0xff;
	field8[11] = 0xff;
	for (int i = 0; i < 4; i++) {
		field8[12 + i] = (uint8_t)parts[i];
	}
	valid = true;
}

void IP_Address::set_ipv4(const uint8_t *p_ip) {
	// Clears before copying, so p_ip must not point into this object's own bytes.
	clear();
	valid = true;
	field8[10] = 0xff;
	field8[11] = 0xff;
	memcpy(&field8[12], p_ip, 4);
}

void IP_Address::set_ipv6(const uint8_t *p_buf) {
	clear();
	valid = true;
	memcpy(field8, p_buf, 16);
}

IP_Address::IP_Address(uint32_t p_a, uint32_t p_b, uint32_t p_c, uint32_t p_d, bool is_v6) {
	clear();
	valid = true;
	if (!is_v6) {
		field8[10] = 0xff;
		field8[11] = 0xff;
		field8[12] = p_a & 0xff;
		field8[13] = p_b & 0xff;
		field8[14] = p_c & 0xff;
		field8[15] = p_d & 0xff;
	} else {
		// Each word supplies four bytes, high first: 0x20010db8 becomes 20 01 0d b8.
		uint32_t words[4] = { p_a, p_b, p_c, p_d };
		for (int i = 0; i < 4; i++) {
			field8[i * 4 + 0] = (words[i] >> 24) & 0xff;
			field8[i * 4 + 1] = (words[i] >> 16) & 0xff;
			field8[i * 4 + 2] = (words[i] >> 8) & 0xff;
			field8[i * 4 + 3] = words[i] & 0xff;
		}
	}
}
