#include "core/io/ip_address.h"

#include "core/error_macros.h"

#include <string.h>

void IP_Address::clear() {
	memset(field8, 0, sizeof(field8));
	valid = false;
	wildcard = false;
}

bool IP_Address::is_ipv4() const {
	return field32[0] == 0 && field32[1] == 0 && field8[8] == 0 && field8[9] == 0 && field8[10] == 0xff && field8[11] == 0xff;
}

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

static int _hex_digit(wchar_t p_c) {
	if (p_c >= '0' && p_c <= '9') {
		return p_c - '0';
	}
	if (p_c >= 'a' && p_c <= 'f') {
		return p_c - 'a' + 10;
	}
	if (p_c >= 'A' && p_c <= 'F') {
		return p_c - 'A' + 10;
	}
	return -1;
}

// Hexadecimal groups with at most one "::" gap; a dotted IPv4 tail is not read.
void IP_Address::_parse_ipv6(const String &p_string) {
	uint16_t groups[8] = { 0 };
	int count = 0;
	int gap_at = -1;
	int len = p_string.length();
	int i = 0;
	if (len >= 2 && p_string[0] == ':' && p_string[1] == ':') {
		gap_at = 0;
		i = 2;
	}
	while (i < len && count < 8) {
		int value = 0;
		int digits = 0;
		while (i < len && _hex_digit(p_string[i]) >= 0) {
			if (digits < 4) {
				value = value * 16 + _hex_digit(p_string[i]);
			}
			digits++;
			i++;
		}
		if (i < len && p_string[i] != ':') {
			FAIL_NOW();
		}
		if (digits > 0) {
			groups[count++] = (uint16_t)value;
		}
		if (i + 1 < len && p_string[i] == ':' && p_string[i + 1] == ':' && gap_at < 0) {
			gap_at = count;
			i += 2;
		} else {
			i++;
		}
	}
	int gap = gap_at >= 0 ? 8 - count : 0;
	int out = 0;
	for (int g = 0; g < count; g++) {
		if (g == gap_at) {
			out += gap;
		}
		field8[out * 2] = groups[g] >> 8;
		field8[out * 2 + 1] = groups[g] & 0xff;
		out++;
	}
}

IP_Address::IP_Address(const String &p_string) {
	clear();

	if (p_string == "*") {
		wildcard = true;
		return;
	}
	if (p_string.find(":", 0) >= 0) {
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
		uint32_t words[4] = { p_a, p_b, p_c, p_d };
		for (int i = 0; i < 4; i++) {
			field8[i * 4 + 0] = (words[i] >> 24) & 0xff;
			field8[i * 4 + 1] = (words[i] >> 16) & 0xff;
			field8[i * 4 + 2] = (words[i] >> 8) & 0xff;
			field8[i * 4 + 3] = words[i] & 0xff;
		}
	}
}
