#include "core/io/peer_admission.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// What strangers from p_addresses addresses (each a site of its own) hold
// of p_places when each takes every place the rule gives it, in turn one
// at a time (p_round_robin) or each address all it can before the next.
int fill(int p_places, int p_addresses, bool p_round_robin) {
	std::vector<int> held(p_addresses, 0);
	int taken = 0;
	bool took = true;
	while (took) {
		took = false;
		for (int a = 0; a < p_addresses; a++) {
			while (PeerAdmission::judge(p_places, taken, held[a], held[a]) == PeerAdmission::ADMITTED) {
				held[a]++;
				taken++;
				took = true;
				if (p_round_robin) {
					break;
				}
			}
		}
	}
	return taken;
}

struct FillRow {
	int places;
	bool round_robin;
};

// Strangers holding every place the rule gives them: from fewer than a
// quarter as many addresses as there are places they never fill the
// server, so a fresh address and a household's next player (its address
// holding fewer than its share) both get in; from a quarter as many they
// may, and no fewer can.
TEST(PeerAdmission, FillingAServerTakesAQuarterAsManyAddressesAsPlaces) {
	const FillRow rows[] = {
		{ 8, false }, { 8, true }, { 32, false }, { 32, true }, { 33, false }, { 100, true }, { 1024, false }, { 1024, true },
	};
	for (const FillRow &row : rows) {
		SCOPED_TRACE(std::to_string(row.places) + (row.round_robin ? " round robin" : " one address after another"));
		const int quarter = row.places / 4;
		for (int addresses = 1; addresses < quarter; addresses++) {
			const int taken = fill(row.places, addresses, row.round_robin);
			ASSERT_LT(taken, row.places) << addresses << " addresses";
			EXPECT_EQ(PeerAdmission::judge(row.places, taken, 0, 0), PeerAdmission::ADMITTED) << addresses << " addresses";
			for (int household = 1; household < PeerAdmission::ADDRESS_SHARE; household++) {
				if (taken + household < row.places) {
					EXPECT_EQ(PeerAdmission::judge(row.places, taken + household - 1, household - 1, household - 1), PeerAdmission::ADMITTED) << addresses << " addresses, household of " << household;
				}
			}
		}
		// The bound is tight: a quarter as many addresses, each past its
		// share while the server is quiet, fill it.
		EXPECT_GE(fill(row.places, quarter + 1, false), row.places - PeerAdmission::ADDRESS_SHARE);
	}
}

struct VerdictRow {
	const char *name;
	int places;
	int taken;
	int address_held;
	int site_held;
	PeerAdmission::Verdict verdict;
};

TEST(PeerAdmission, EachVerdictHasItsCase) {
	const VerdictRow rows[] = {
		{ "an empty server", 32, 0, 0, 0, PeerAdmission::ADMITTED },
		{ "an address past its share on a quiet server", 32, 7, 7, 7, PeerAdmission::ADMITTED },
		{ "an address at its share past the open room", 32, 8, 3, 3, PeerAdmission::ADDRESS_FULL },
		{ "an address under its share on a busy server", 32, 30, 2, 2, PeerAdmission::ADMITTED },
		{ "a site at a quarter of the places", 32, 8, 0, 8, PeerAdmission::SITE_FULL },
		{ "a full server", 32, 32, 0, 0, PeerAdmission::SERVER_FULL },
		{ "one place", 1, 0, 0, 0, PeerAdmission::ADMITTED },
		{ "one place taken", 1, 1, 0, 0, PeerAdmission::SERVER_FULL },
	};
	for (const VerdictRow &row : rows) {
		SCOPED_TRACE(row.name);
		EXPECT_EQ(PeerAdmission::judge(row.places, row.taken, row.address_held, row.site_held), row.verdict);
		EXPECT_STRNE(PeerAdmission::get_verdict_text(row.verdict), "?");
	}
}

std::vector<uint8_t> ip16(const char *p_text) {
	std::vector<uint8_t> bytes(16, 0);
	if (strchr(p_text, ':')) {
		EXPECT_EQ(inet_pton(AF_INET6, p_text, bytes.data()), 1) << p_text;
	} else {
		bytes[10] = bytes[11] = 0xFF;
		EXPECT_EQ(inet_pton(AF_INET, p_text, bytes.data() + 12), 1) << p_text;
	}
	return bytes;
}

std::vector<uint8_t> address_key(const char *p_text) {
	std::vector<uint8_t> key(16, 0);
	PeerAdmission::get_address_key(ip16(p_text).data(), key.data());
	return key;
}

std::vector<uint8_t> site_key(const char *p_text) {
	std::vector<uint8_t> key(16, 0);
	PeerAdmission::get_site_key(ip16(p_text).data(), key.data());
	return key;
}

struct KeyRow {
	const char *a;
	const char *b;
	bool same_address;
	bool same_site;
};

// An address is an IPv4 address or an IPv6 /64, a site an IPv4 address or
// an IPv6 /48.
TEST(PeerAdmission, AddressesCountByTheirSixtyFourAndSitesByTheirFortyEight) {
	const KeyRow rows[] = {
		{ "127.0.0.1", "127.0.0.1", true, true },
		{ "127.0.0.1", "127.0.0.2", false, false },
		{ "2001:db8:1:2::1", "2001:db8:1:2:ffff::9", true, true },
		{ "2001:db8:1:2::1", "2001:db8:1:3::1", false, true },
		{ "2001:db8:1::1", "2001:db8:2::1", false, false },
		{ "::ffff:10.0.0.1", "::ffff:10.0.0.2", false, false },
	};
	for (const KeyRow &row : rows) {
		SCOPED_TRACE(std::string(row.a) + " and " + row.b);
		EXPECT_EQ(address_key(row.a) == address_key(row.b), row.same_address);
		EXPECT_EQ(site_key(row.a) == site_key(row.b), row.same_site);
	}
	EXPECT_TRUE(PeerAdmission::is_ipv4_mapped(ip16("10.1.2.3").data()));
	EXPECT_FALSE(PeerAdmission::is_ipv4_mapped(ip16("2001:db8::1").data()));
}

} // namespace
