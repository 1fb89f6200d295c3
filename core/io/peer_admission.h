#pragma once

#include <cstdint>

// Who may take one of a server's places: one rule for every server that
// hands out places to remote peers (ENet's and WebSocket's), so that what
// a hostile sender needs to keep players out is the same count everywhere.
//
// An address is an IPv4 address or an IPv6 /64 (one host holds a /64 whole);
// a site is an IPv4 address or an IPv6 /48 (one customer's networks). An
// address always may take a place while one is free for up to ADDRESS_SHARE
// connections: the players of a household. Its later connections are taken
// only while the server, counting them, holds no more than a quarter of its
// places (get_open_room): a household or a LAN joining a quiet server comes
// in whole, and such connections together never hold more than that
// quarter, since every one of them still held was taken when at most that
// many were. So filling a server of N places takes at least
// (N - N/4) / ADDRESS_SHARE = N/4 addresses, and keeping out the next
// player of a household (an address holding fewer than ADDRESS_SHARE) takes
// as many. A site holds at most get_site_share places, so that one /48's
// 65,536 /64s count as a quarter of the server at most.
//
// The alternative of no share (first come holds all) let one host fill a
// server from many ports; a share of a quarter of the places let three hosts
// hold what households needed. The cost: an address holding ADDRESS_SHARE
// on a busy server gets no more places.
class PeerAdmission {
public:
	// Three: with a quarter of the places open to more, N/4 addresses fill
	// N places, and no fewer (four would let 3N/16 do it).
	static const int ADDRESS_SHARE = 3;

	enum Verdict {
		ADMITTED,
		// The address holds its share and the server is past its open room.
		ADDRESS_FULL,
		// The site holds its share.
		SITE_FULL,
		// Every place is taken.
		SERVER_FULL,
	};

	// Whether a newcomer may take a place of p_places while p_taken are
	// taken (the newcomer not counted), its address holding p_address_held
	// of them and its site p_site_held.
	static Verdict judge(int p_places, int p_taken, int p_address_held, int p_site_held);
	// The most places taken at which an address may take one past its
	// share: a quarter of the places.
	static int get_open_room(int p_places);
	// The most places one site holds: a quarter of them, and at least an
	// address's share.
	static int get_site_share(int p_places);
	// Why a verdict turned a newcomer away, for a report.
	static const char *get_verdict_text(Verdict p_verdict);

	// The 16 bytes an address (IPv4 in its mapped form) counts by as an
	// address and as a site: the IPv6 /64 or /48 with the rest cleared, an
	// IPv4 address whole.
	static void get_address_key(const uint8_t *p_ip16, uint8_t *r_key16);
	static void get_site_key(const uint8_t *p_ip16, uint8_t *r_key16);
	static bool is_ipv4_mapped(const uint8_t *p_ip16);
};
