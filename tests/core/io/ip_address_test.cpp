/*
 * Checks how an address is read from text, stored as sixteen bytes and printed back. One loop runs
 * a table of texts and compares flags, printed form and reported error. The other tests look at
 * the stored bytes through a hex dump, at the wildcard, and at the constructors and setters that
 * take numbers.
 */
#include "core/io/ip_address.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::string ip_address_bytes_of(const IP_Address &p_ip) {
	static const char hex[] = "0123456789abcdef";
	std::string out;
	for (int i = 0; i < 16; i++) {
		out += hex[p_ip.get_ipv6()[i] >> 4];
		out += hex[p_ip.get_ipv6()[i] & 15];
	}
	return out;
}

struct TextCase {
	const char *text;
	bool valid;
	bool ipv4;
	const char *printed;
	const char *report; // Empty: none.
};

// The rows pin how loosely digits are read: 300 keeps its low byte, 300 - 256 = 44, the x in 1x2
// is skipped to give 12, and the fifth hex digit of 12345 is dropped. A refused text with colons
// still counts as valid but holds zeros, while one without them does not and prints empty.
const TextCase text_cases[] = {
	{ "127.0.0.1", true, true, "127.0.0.1", "" },
	{ "1.2.3.300", true, true, "1.2.3.44", "" },
	{ "1x2.0.0.1", true, true, "12.0.0.1", "" },
	{ "::1", true, false, "0:0:0:0:0:0:0:1", "" },
	{ "FE80::A", true, false, "fe80:0:0:0:0:0:0:a", "" },
	{ "1::", true, false, "1:0:0:0:0:0:0:0", "" },
	{ "::", true, false, "0:0:0:0:0:0:0:0", "" },
	{ "0:0:0:0:0:ffff:10.1.2.3", true, true, "10.1.2.3", "" },
	{ "::ffff:10.1.2.3", true, true, "10.1.2.3", "" },
	{ "12345::1", true, false, "1234:0:0:0:0:0:0:1", "" },
	{ "1:2:3:4:5:6:7:8", true, false, "1:2:3:4:5:6:7:8", "" },
	{ "zz:1", true, false, "0:0:0:0:0:0:0:0", "Method/Function Failed." },
	// More than the sixteen bytes hold: refused, nothing written past them.
	{ "1:2:3:4:5:6:7:8:9", true, false, "0:0:0:0:0:0:0:0", "Invalid IPv6 address: more than eight groups" },
	{ "1::2::3", true, false, "0:0:0:0:0:0:0:0", "Invalid IPv6 address: more than one '::'" },
	{ ":::", true, false, "0:0:0:0:0:0:0:0", "Invalid IPv6 address: more than one '::'" },
	{ "1:2:3:4:5:6:7:1.2.3.4", true, false, "0:0:0:0:0:0:0:0", "Invalid IPv6 address: more than eight groups" },
	{ "", false, false, "", "Invalid IP address" },
	{ "1.2.3", false, false, "", "Invalid IP address" },
};

TEST(IP_Address, TextsParseAndPrint) {
	for (const TextCase &c : text_cases) {
		SCOPED_TRACE(c.text);
		IP_Address ip;
		if (c.report[0]) {
			EXPECT_REPORT(ip = IP_Address(String(c.text)), c.report);
		} else {
			EXPECT_NO_REPORT(ip = IP_Address(String(c.text)));
		}
		EXPECT_EQ(ip.is_valid(), c.valid);
		EXPECT_FALSE(ip.is_wildcard());
		EXPECT_EQ(ip.is_ipv4(), c.ipv4);
		EXPECT_EQ(String(ip), String(c.printed));
	}
}

TEST(IP_Address, LoopbackIsHeldInMappedForm) {
	EXPECT_EQ(ip_address_bytes_of(IP_Address("127.0.0.1")), "00000000000000000000ffff7f000001");
	EXPECT_EQ(ip_address_bytes_of(IP_Address("::1")), "00000000000000000000000000000001");
}

TEST(IP_Address, WildcardIsNotValidAndPrintsEmpty) {
	IP_Address ip("*");
	EXPECT_TRUE(ip.is_wildcard());
	EXPECT_FALSE(ip.is_valid());
	EXPECT_EQ(ip_address_bytes_of(ip), std::string(32, '0'));
	EXPECT_EQ(String(ip), String());
}

TEST(IP_Address, WordsAndSettersStoreTheBytes) {
	EXPECT_EQ(String(IP_Address(10, 0, 0, 7)), "10.0.0.7");
	// With the last argument true each number is a 32-bit word: 65536 is 0x00010000, which fills
	// two groups, 1 and 0.
	EXPECT_EQ(String(IP_Address(65536, 0, 0, 1, true)), "1:0:0:0:0:0:0:1");

	IP_Address ip("*");
	const uint8_t four[4] = { 192, 168, 0, 1 };
	ip.set_ipv4(four);
	EXPECT_TRUE(ip.is_valid());
	EXPECT_FALSE(ip.is_wildcard());
	EXPECT_EQ(String(ip), "192.168.0.1");
	EXPECT_EQ(memcmp(ip.get_ipv4(), four, 4), 0);

	uint8_t sixteen[16] = {};
	sixteen[0] = 0xfe;
	sixteen[1] = 0x80;
	sixteen[15] = 2;
	ip.set_ipv6(sixteen);
	EXPECT_EQ(String(ip), "fe80:0:0:0:0:0:0:2");
	const uint8_t *tail = nullptr;
	// These bytes lack the mapped ffff prefix, so the call reports, yet it still returns a pointer
	// to byte 12 of the address's own storage.
	EXPECT_REPORT(tail = ip.get_ipv4(), "Condition ' !is_ipv4() ' is true. returned: &(field8[12])");
	EXPECT_EQ(tail, ip.get_ipv6() + 12);
}

} // namespace
