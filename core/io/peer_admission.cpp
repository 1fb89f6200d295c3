/*
 * Decides admission from counts passed in and keeps no state. The key functions give the bytes to
 * count by, and judge tests the limits in order, so the first one reached names the refusal.
 */
#include "core/io/peer_admission.h"

#include <cstring>

// Bytes of an IPv6 address that name an address and a site (/64, /48).
static const int IPV6_ADDRESS_BYTES = 8;
static const int IPV6_SITE_BYTES = 6;

PeerAdmission::Verdict PeerAdmission::judge(int p_places, int p_taken, int p_address_held, int p_site_held) {
	if (p_site_held >= get_site_share(p_places)) {
		return SITE_FULL;
	}
	// The newcomer is counted in: with 32 places the room is 8, so an address holding 3 gets a
	// fourth at 7 taken, not at 8.
	if (p_address_held >= ADDRESS_SHARE && p_taken + 1 > get_open_room(p_places)) {
		return ADDRESS_FULL;
	}
	if (p_taken >= p_places) {
		return SERVER_FULL;
	}
	return ADMITTED;
}

int PeerAdmission::get_open_room(int p_places) {
	return p_places / 4;
}

int PeerAdmission::get_site_share(int p_places) {
	// With 8 places this gives 3, not 2.
	return p_places / 4 > ADDRESS_SHARE ? p_places / 4 : ADDRESS_SHARE;
}

const char *PeerAdmission::get_verdict_text(Verdict p_verdict) {
	switch (p_verdict) {
		case ADMITTED:
			return "admitted";
		case ADDRESS_FULL:
			return "its address holds its share of a server past a quarter full";
		case SITE_FULL:
			return "its site holds a quarter of the places";
		case SERVER_FULL:
			return "every place is taken";
	}
	return "?";
}

bool PeerAdmission::is_ipv4_mapped(const uint8_t *p_ip16) {
	static const uint8_t MAPPED[12] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF };
	return memcmp(p_ip16, MAPPED, sizeof(MAPPED)) == 0;
}

void PeerAdmission::get_address_key(const uint8_t *p_ip16, uint8_t *r_key16) {
	memcpy(r_key16, p_ip16, 16);
	// Clearing would give every IPv4 address the same key, since they differ only in the last four
	// bytes.
	if (!is_ipv4_mapped(p_ip16)) {
		memset(r_key16 + IPV6_ADDRESS_BYTES, 0, 16 - IPV6_ADDRESS_BYTES);
	}
}

void PeerAdmission::get_site_key(const uint8_t *p_ip16, uint8_t *r_key16) {
	memcpy(r_key16, p_ip16, 16);
	if (!is_ipv4_mapped(p_ip16)) {
		memset(r_key16 + IPV6_SITE_BYTES, 0, 16 - IPV6_SITE_BYTES);
	}
}
