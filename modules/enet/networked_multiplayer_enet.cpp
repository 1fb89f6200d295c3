#include "modules/enet/networked_multiplayer_enet.h"

#include "core/class_db.h"
#include "core/io/ip.h"
#include "core/hashfuncs.h"
#include "core/io/marshalls.h"
#include "core/os/os.h"
#include "core/report_hold.h"
#include "modules/enet/enet_socket_layer.h"

#include <enet/time.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <ctime>

// The processor time this thread has used, in microseconds; the clock's
// time where the system keeps none per thread.
static uint64_t _thread_cpu_usec() {
	timespec t;
	if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) {
		return OS::get_singleton()->get_ticks_usec();
	}
	return uint64_t(t.tv_sec) * 1000000 + uint64_t(t.tv_nsec) / 1000;
}

// Compression's FastLZ least block (core/io/compression.cpp).
static const size_t FASTLZ_SHORTEST_INPUT = 16;

// The id of the peer an event came from, for reports: its id record, or 0
// before its connection completed.
static int _event_sender(const ENetEvent &p_event) {
	const uint32_t *id = p_event.peer ? (const uint32_t *)p_event.peer->data : nullptr;
	return id ? int(*id) : 0;
}

// Inside poll's event loop: reports the failed check like CONTINUE_IF,
// through remote_reports with the sender of the loop's `event` (a sender
// can fail one per datagram), and releases the packet that failed it before
// going on with the next event.
#define DROP_PACKET_IF(m_cond, m_packet)                                                                                                                     \
	if (unlikely(m_cond)) {                                                                                                                                  \
		remote_reports.report(FUNCTION_STR, __FILE__, __LINE__, "Condition ' " _MKSTR(m_cond) " ' is true. Continuing..:", _event_sender(event)); \
		enet_packet_destroy(m_packet);                                                                                                                       \
		continue;                                                                                                                                            \
	} else                                                                                                                                                   \
		_ERR_PASSED()

void NetworkedMultiplayerENet::set_transfer_mode(TransferMode p_mode) {
	transfer_mode = p_mode;
}

NetworkedMultiplayerPeer::TransferMode NetworkedMultiplayerENet::get_transfer_mode() const {
	return transfer_mode;
}

void NetworkedMultiplayerENet::set_target_peer(int p_peer) {
	target_peer = p_peer;
}

int NetworkedMultiplayerENet::get_packet_peer() const {
	FAIL_IF_V(!active, 1);
	FAIL_IF_V(incoming_packets.size() == 0, 1);
	return incoming_packets.front()->get().from;
}

int NetworkedMultiplayerENet::get_packet_channel() const {
	FAIL_IF_V(!active, -1);
	FAIL_IF_V(incoming_packets.size() == 0, -1);
	return incoming_packets.front()->get().channel;
}

int NetworkedMultiplayerENet::get_last_packet_channel() const {
	FAIL_IF_V(!active, -1);
	FAIL_IF_V(!current_packet.packet, -1);
	return current_packet.channel;
}

thread_local NetworkedMultiplayerENet *NetworkedMultiplayerENet::servicing = nullptr;

void NetworkedMultiplayerENet::_configure_host() {
	// ENet's own limits are 32 MiB each: one packet, and what one peer may
	// keep waiting in fragments; both come down to the largest packet here.
	host->maximumPacketSize = MAX_PACKET_SIZE;
	host->maximumWaitingData = MAX_PACKET_SIZE;
	host->intercept = _intercept;
	half_open_told = false;
}

// A server's peer that ENet made for a connect request and that has not
// acknowledged the server's answer: its handshake is not finished.
static bool _is_half_open(const ENetPeer &p_peer) {
	return p_peer.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT;
}

// A client that hears one of the door's answers sent again in the poll
// that brings ENet's verify acknowledges both in one datagram, the answer
// first. ENet reads a half-open peer's acknowledgement of anything but
// its verify as an error and drops the rest of the datagram, the verify's
// acknowledgement with it, so the handshake waited for the verify to go
// again. The leading acknowledgements of nothing the peer was sent (the
// door's answers, on the system channel under another number than the
// verify's) are taken out before ENet reads the datagram.
static void _drop_stray_acknowledgements(ENetHost *p_host, ENetPeer &r_peer, enet_uint16 p_field) {
	if ((p_field & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) || p_host->checksum) {
		return;
	}
	int verify = -1;
	for (ENetList *list : { &r_peer.sentReliableCommands, &r_peer.outgoingCommands }) {
		for (ENetListIterator c = enet_list_begin(list); c != enet_list_end(list) && verify < 0; c = enet_list_next(c)) {
			const ENetOutgoingCommand *command = (const ENetOutgoingCommand *)c;
			if ((command->command.header.command & ENET_PROTOCOL_COMMAND_MASK) == ENET_PROTOCOL_COMMAND_VERIFY_CONNECT) {
				verify = command->reliableSequenceNumber;
			}
		}
	}
	if (verify < 0) {
		return;
	}
	uint8_t *data = p_host->receivedData;
	const size_t length = p_host->receivedDataLength;
	const size_t header = (p_field & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? sizeof(ENetProtocolHeader) : offsetof(ENetProtocolHeader, sentTime);
	size_t at = header;
	size_t kept = header;
	// ENet puts a datagram's acknowledgements first.
	while (at + sizeof(ENetProtocolAcknowledge) <= length && (data[at] & ENET_PROTOCOL_COMMAND_MASK) == ENET_PROTOCOL_COMMAND_ACKNOWLEDGE) {
		ENetProtocolAcknowledge ack;
		memcpy(&ack, data + at, sizeof(ack));
		const bool stray = ack.header.channelID == 0xFF && ENET_NET_TO_HOST_16(ack.receivedReliableSequenceNumber) != verify;
		if (!stray) {
			memmove(data + kept, data + at, sizeof(ack));
			kept += sizeof(ack);
		}
		at += sizeof(ack);
	}
	if (kept < at) {
		memmove(data + kept, data + at, length - at);
		p_host->receivedDataLength = length - (at - kept);
	}
}

int NetworkedMultiplayerENet::_intercept(ENetHost *p_host, ENetEvent *r_event) {
	NetworkedMultiplayerENet *self = servicing;
	if (!self || self->host != p_host || !self->server || p_host->receivedDataLength < 2) {
		return 0;
	}
	// The header's peer field, flags and session cleared: one that names no
	// peer is a connect request, the echo of a proof, or nothing ENet reads.
	const enet_uint16 field = enet_uint16((p_host->receivedData[0] << 8) | p_host->receivedData[1]);
	const enet_uint16 peer_id = field & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
	if (peer_id != ENET_PROTOCOL_MAXIMUM_PEER_ID) {
		if (peer_id < p_host->peerCount && _is_half_open(p_host->peers[peer_id])) {
			_drop_stray_acknowledgements(p_host, p_host->peers[peer_id], field);
		}
		return 0;
	}
	const bool room = self->peer_map.size() < self->max_players;
	switch (self->connect_gate.screen(p_host, room)) {
		case ENetConnectGate::LET_ENET_READ:
			return 0;
		case ENetConnectGate::LET_REQUEST_IN:
			return self->_admit_request(p_host);
		case ENetConnectGate::DROPPED:
			break;
	}
	return 1;
}

bool NetworkedMultiplayerENet::HalfOpenPeer::operator<(const HalfOpenPeer &p_other) const {
	const int order = memcmp(address, p_other.address, sizeof(address));
	// The oldest of an address first.
	return order != 0 ? order < 0 : age > p_other.age;
}

// Has ENet send a half-open peer's verify again at its next send, when the
// last went out p_after_msec ago or more, and without the longer wait
// ENet takes after each try: on a lossy path the handshake then lasts as
// long as the path needs, not as long as ENet's growing waits allow.
void NetworkedMultiplayerENet::_send_verify_again(ENetPeer &r_peer, uint32_t p_now, uint32_t p_after_msec) {
	for (ENetListIterator c = enet_list_begin(&r_peer.sentReliableCommands); c != enet_list_end(&r_peer.sentReliableCommands); c = enet_list_next(c)) {
		ENetOutgoingCommand *command = (ENetOutgoingCommand *)c;
		if ((command->command.header.command & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_VERIFY_CONNECT) {
			continue;
		}
		const uint32_t waited = ENET_TIME_DIFFERENCE(p_now, command->sentTime);
		if (waited < p_after_msec || waited >= command->roundTripTimeout || command->sendAttempts >= HALF_OPEN_VERIFY_TRIES) {
			// Not yet, ENet sends it again itself, or tried enough: ENet's
			// own waits from there.
			continue;
		}
		// Halved, as ENet doubles it when it sends again.
		command->roundTripTimeout = MAX(command->roundTripTimeout / 2, enet_uint32(1));
		command->sentTime = p_now - command->roundTripTimeout;
		r_peer.nextTimeout = p_now;
	}
}

void NetworkedMultiplayerENet::_hurry_half_open() {
	const uint32_t now = enet_time_get();
	for (size_t i = 0; i < host->peerCount; i++) {
		if (_is_half_open(host->peers[i])) {
			_send_verify_again(host->peers[i], now, HALF_OPEN_VERIFY_AGAIN_MSEC);
		}
	}
}

// An address as the half-open rules count it: an IPv4 address, or the /64
// of an IPv6 one, which one sender holds whole.
static void _address_group(const ENetHost *p_host, const ENetAddress &p_address, uint8_t *r_group) {
	const IP_Address ip = enet_layer::get_address_ip(p_host, p_address);
	memcpy(r_group, ip.get_ipv6(), 16);
	if (!ip.is_ipv4()) {
		memset(r_group + 8, 0, 8);
	}
}

// The site a strike falls on: an IPv4 address, or the /48 of an IPv6 one,
// what one site is given, so that its many /64s count once.
static void _address_site(const uint8_t *p_group, bool p_ipv4, uint8_t *r_site) {
	memcpy(r_site, p_group, 16);
	if (!p_ipv4) {
		memset(r_site + 6, 0, 10);
	}
}

static bool _group_is_ipv4(const uint8_t *p_group) {
	static const uint8_t MAPPED[12] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF };
	return memcmp(p_group, MAPPED, sizeof(MAPPED)) == 0;
}

bool NetworkedMultiplayerENet::_is_struck(const uint8_t *p_site, uint32_t p_now) const {
	if (half_open_strikes.empty()) {
		return false;
	}
	const HalfOpenStrike &strike = half_open_strikes[int(hash_djb2_buffer(p_site, 16) % uint32_t(HALF_OPEN_STRIKE_TABLE_SIZE))];
	return strike.used && memcmp(strike.site, p_site, 16) == 0 && ENET_TIME_LESS(p_now, strike.until);
}

void NetworkedMultiplayerENet::_strike(const uint8_t *p_site, uint32_t p_now) {
	if (half_open_strikes.size() != HALF_OPEN_STRIKE_TABLE_SIZE && half_open_strikes.resize(HALF_OPEN_STRIKE_TABLE_SIZE) != OK) {
		return;
	}
	HalfOpenStrike &strike = half_open_strikes.write_proxy[int(hash_djb2_buffer(p_site, 16) % uint32_t(HALF_OPEN_STRIKE_TABLE_SIZE))];
	memcpy(strike.site, p_site, 16);
	strike.until = p_now + HALF_OPEN_STRIKE_MSEC;
	strike.used = true;
}

// One host that completes the proof and stops there, from as many ports as
// it likes, could hold every slot for ENet's 30 s each: so an address holds
// at most HALF_OPEN_PER_ADDRESS half-open peers, and a newcomer that finds
// every slot taken takes the place of the oldest half-open peer of the
// address holding the most (more than the newcomer's own that count), told by
// a disconnect. Only a proven sender gets here, so a forger spraying other
// addresses moves nobody.
//
// A sender with more addresses than the room has slots would still turn
// the room over faster than a distant player's round trip. So a peer is
// given up only past HALF_OPEN_GUARD_MSEC, and the site whose peer it was
// gives up nobody else's for a while (HALF_OPEN_STRIKE_MSEC): a sender that
// holds slots without finishing soon pushes no one out, and the room ages
// past the guard for the next newcomer.
int NetworkedMultiplayerENet::_admit_request(ENetHost *p_host) {
	const enet_uint32 connect_id = connect_gate.get_admitted_connect_id();
	const uint32_t now = p_host->serviceTime;
	// Ages are judged by the socket's clock: a server that reads this
	// request late (a long frame, a flood) has not read the answers that
	// reached it meanwhile either, so a handshake has had only its age less
	// that wait to finish. Counted on the server's own, a household whose
	// answers wait unread behind the request would be given up for the
	// server's delay.
	const uint32_t guard_msec = HALF_OPEN_GUARD_MSEC + MIN(enet_layer::get_last_read_wait_msec(p_host), ENetConnectGate::PROVEN_MSEC);
	uint8_t newcomer[16];
	_address_group(p_host, p_host->receivedAddress, newcomer);
	if (half_open_marks.size() != int(p_host->peerCount) && half_open_marks.resize(int(p_host->peerCount)) != OK) {
		// ENet alone decides, as without the rules.
		return 0;
	}
	half_open_scan.resize_shrink(0);
	// ENet makes the new peer in its first free slot.
	int first_free = -1;
	// The newcomer's address's half-open peers, and of them those that count
	// against it when it asks for another's place: those past the guard, and
	// its own port's (a client that gave up its handshake for another).
	int own = 0;
	int own_counted = 0;
	// What the newcomer's address and site hold, players and handshakes
	// under way (PeerAdmission).
	uint8_t newcomer_site[16];
	PeerAdmission::get_site_key(newcomer, newcomer_site);
	int address_held = 0;
	int site_held = 0;
	int half_open_count = 0;
	for (size_t i = 0; i < p_host->peerCount; i++) {
		ENetPeer &peer = p_host->peers[i];
		if (peer.state == ENET_PEER_STATE_DISCONNECTED) {
			if (first_free < 0) {
				first_free = int(i);
			}
			continue;
		}
		const bool half_open = _is_half_open(peer);
		half_open_count += half_open ? 1 : 0;
		if (half_open || peer.data) {
			uint8_t group[16];
			uint8_t site[16];
			_address_group(p_host, peer.address, group);
			PeerAdmission::get_site_key(group, site);
			address_held += memcmp(group, newcomer, 16) == 0 ? 1 : 0;
			site_held += memcmp(site, newcomer_site, 16) == 0 ? 1 : 0;
		}
		if (!half_open) {
			continue;
		}
		if (peer.connectID == connect_id && peer.address.host == p_host->receivedAddress.host && peer.address.port == p_host->receivedAddress.port) {
			// The client asks again: it has not heard ENet's answer, which
			// ENet would send again only at its next timeout. Sent now, as
			// ENet sends it again; the request itself ENet would drop.
			_send_verify_again(peer, now, 0);
			return 1;
		}
		HalfOpenMark &mark = half_open_marks.write_proxy[int(i)];
		if (!mark.marked || mark.connect_id != peer.connectID) {
			// A peer made without this door's word: aged from here.
			mark.connect_id = peer.connectID;
			mark.since = now;
			mark.marked = true;
			mark.in_open_room = false;
		}
		HalfOpenPeer entry;
		_address_group(p_host, peer.address, entry.address);
		entry.age = ENET_TIME_DIFFERENCE(now, mark.since);
		entry.index = int(i);
		if (memcmp(entry.address, newcomer, 16) == 0) {
			own++;
			const bool same_port = peer.address.host == p_host->receivedAddress.host && peer.address.port == p_host->receivedAddress.port;
			own_counted += entry.age >= guard_msec || same_port ? 1 : 0;
		}
		if (half_open_scan.push_back(entry)) {
			return 0;
		}
	}
	const PeerAdmission::Verdict verdict = PeerAdmission::judge(max_players, peer_map.size() + own, address_held, site_held);
	if (verdict == PeerAdmission::ADDRESS_FULL || verdict == PeerAdmission::SITE_FULL) {
		_tell_half_open(String("a connect was turned away: ") + PeerAdmission::get_verdict_text(verdict));
		return 1;
	}
	if (own >= HALF_OPEN_PER_ADDRESS) {
		_tell_half_open("an address asked for more than " + itos(HALF_OPEN_PER_ADDRESS) + " handshakes at once; the rest wait");
		return 1;
	}
	int slot = first_free;
	if (slot < 0) {
		uint8_t site[16];
		_address_site(newcomer, _group_is_ipv4(newcomer), site);
		if (_is_struck(site, now)) {
			_tell_half_open("every slot was taken, and a site whose handshakes were given up lately waits for a free one");
			return 1;
		}
		// Every slot taken: the address holding the most half-open peers
		// gives up its oldest past the guard, when it holds more than the
		// newcomer's own that count. Players of one household joining
		// together, each from a port of its own, find their siblings still
		// in their handshakes, and those do not count: they finish within a
		// round trip, where a sender's that never finish age and count.
		HalfOpenPeer *scan = half_open_scan.ptrw();
		const int count = half_open_scan.size();
		std::sort(scan, scan + count);
		int victim = -1;
		int most = own_counted;
		for (int first = 0; first < count;) {
			int last = first + 1;
			while (last < count && memcmp(scan[last].address, scan[first].address, 16) == 0) {
				last++;
			}
			// Each address's oldest leads it; of two holding as many, the
			// one whose oldest waited longer.
			// Never the newcomer's own: an address gains nothing by taking
			// its own place.
			const int held = last - first;
			const bool others = memcmp(scan[first].address, newcomer, 16) != 0;
			if (others && scan[first].age >= guard_msec && (held > most || (held == most && victim >= 0 && scan[first].age > scan[victim].age))) {
				most = held;
				victim = first;
			}
			first = last;
		}
		if (victim < 0) {
			_tell_half_open("every slot was taken by handshakes younger than " + itos(HALF_OPEN_GUARD_MSEC) + " ms; the rest wait");
			return 1;
		}
		slot = scan[victim].index;
		ENetPeer &given_up = p_host->peers[slot];
		uint8_t victim_site[16];
		_address_site(scan[victim].address, _group_is_ipv4(scan[victim].address), victim_site);
		_strike(victim_site, now);
		enet_peer_disconnect_now(&given_up, 0);
		_tell_half_open("every slot was taken, and a handshake of the address holding the most gave way to a newcomer");
	}
	// The newcomer's age runs from now.
	HalfOpenMark &mark = half_open_marks.write_proxy[slot];
	mark.connect_id = connect_id;
	mark.since = now;
	mark.marked = true;
	mark.in_open_room = peer_map.size() + half_open_count + 1 <= PeerAdmission::get_open_room(max_players);
	return 0;
}

PeerAdmission::Verdict NetworkedMultiplayerENet::_judge_finished(const ENetPeer *p_peer) const {
	uint8_t address[16];
	uint8_t site[16];
	_address_group(host, p_peer->address, address);
	PeerAdmission::get_site_key(address, site);
	int address_held = 0;
	int site_held = 0;
	for (const Map<int, ENetPeer *>::Element *E = peer_map.front(); E; E = E->next()) {
		if (!E->get() || E->get() == p_peer) {
			continue;
		}
		uint8_t other[16];
		uint8_t other_site[16];
		_address_group(host, E->get()->address, other);
		PeerAdmission::get_site_key(other, other_site);
		address_held += memcmp(other, address, 16) == 0 ? 1 : 0;
		site_held += memcmp(other_site, site, 16) == 0 ? 1 : 0;
	}
	return PeerAdmission::judge(max_players, peer_map.size(), address_held, site_held);
}

void NetworkedMultiplayerENet::_tell_half_open(const String &p_what) {
	if (half_open_told) {
		return;
	}
	half_open_told = true;
	REPORT_ERROR("ENet server on port " + itos(host->address.port) + ": " + p_what + " (told once per burst).");
}

void NetworkedMultiplayerENet::_forget_half_open_burst() {
	if (!half_open_told) {
		return;
	}
	for (size_t i = 0; i < host->peerCount; i++) {
		if (_is_half_open(host->peers[i])) {
			return;
		}
	}
	half_open_told = false;
}

Error NetworkedMultiplayerENet::create_server(int p_port, int p_max_clients, int p_in_bandwidth, int p_out_bandwidth) {
	FAIL_IF_V(active, ERR_ALREADY_IN_USE);
	FAIL_IF_V(p_port < 0 || p_port > 65535, ERR_INVALID_PARAMETER);
	FAIL_IF_V(p_max_clients < 0, ERR_INVALID_PARAMETER);
	FAIL_IF_V(p_in_bandwidth < 0, ERR_INVALID_PARAMETER);
	FAIL_IF_V(p_out_bandwidth < 0, ERR_INVALID_PARAMETER);

	// The game's slots and the room of half-open peers, within what ENet
	// can number; a count ENet refuses is passed on as it is.
	size_t peer_count = size_t(p_max_clients);
	if (p_max_clients <= ENET_PROTOCOL_MAXIMUM_PEER_ID) {
		peer_count = size_t(MIN(p_max_clients + HALF_OPEN_ROOM, int(ENET_PROTOCOL_MAXIMUM_PEER_ID)));
	}
	// Made unbound and bound here, so that an IPv6 bind address is named in
	// the host's own table.
	host = enet_host_create(nullptr, peer_count, size_t(channel_count), enet_uint32(p_in_bandwidth), enet_uint32(p_out_bandwidth));
	FAIL_IF_V(!host, ERR_CANT_CREATE);
	if (enet_layer::bind_host(host, bind_ip, uint16_t(p_port)) != OK) {
		enet_host_destroy(host);
		host = nullptr;
	}
	FAIL_IF_V(!host, ERR_CANT_CREATE);
	max_players = p_max_clients;
	half_open_marks.clear();
	half_open_strikes.clear();
	// A new secret, and no address proven, for every server opened.
	connect_gate.restart();
	// Its peers keep their IPv6 address entries from here on.
	enet_layer::watch_host(host);
	_configure_host();
	_setup_compressor();
	host_serial++;

	active = true;
	server = true;
	refuse_new_connections = false;
	unique_id = 1;
	connection_status = CONNECTION_CONNECTED;
	return OK;
}

Error NetworkedMultiplayerENet::create_client(const String &p_address, int p_port, int p_in_bandwidth, int p_out_bandwidth, int p_client_port) {
	FAIL_IF_V(active, ERR_ALREADY_IN_USE);
	FAIL_IF_V(p_port < 0 || p_port > 65535, ERR_INVALID_PARAMETER);
	FAIL_IF_V(p_client_port < 0 || p_client_port > 65535, ERR_INVALID_PARAMETER);
	FAIL_IF_V(p_in_bandwidth < 0, ERR_INVALID_PARAMETER);
	FAIL_IF_V(p_out_bandwidth < 0, ERR_INVALID_PARAMETER);

	host = enet_host_create(nullptr, 1, size_t(channel_count), enet_uint32(p_in_bandwidth), enet_uint32(p_out_bandwidth));
	FAIL_IF_V(!host, ERR_CANT_CREATE);
	if (p_client_port != 0 && enet_layer::bind_host(host, bind_ip, uint16_t(p_client_port)) != OK) {
		enet_host_destroy(host);
		host = nullptr;
	}
	FAIL_IF_V(!host, ERR_CANT_CREATE);
	// Its peers keep their IPv6 address entries from here on.
	enet_layer::watch_host(host);
	_configure_host();
	_setup_compressor();
	host_serial++;

	IP_Address ip;
	if (p_address.is_valid_ip_address()) {
		ip = IP_Address(p_address);
	} else {
		ip = IP::get_singleton()->resolve_hostname(p_address, IP::TYPE_ANY);
	}
	if (!ip.is_valid()) {
		enet_layer::forget_host(host);
		enet_host_destroy(host);
		host = nullptr;
	}
	FAIL_IF_V(!ip.is_valid(), ERR_CANT_RESOLVE);

	ENetAddress address;
	memset(&address, 0, sizeof(address));
	const bool addressed = enet_layer::set_address_ip(host, &address, ip);
	if (!addressed) {
		enet_layer::forget_host(host);
		enet_host_destroy(host);
		host = nullptr;
	}
	FAIL_IF_V(!addressed, ERR_CANT_CREATE);
	address.port = uint16_t(p_port);

	unique_id = _gen_unique_id();

	ENetPeer *peer = enet_host_connect(host, &address, size_t(channel_count), unique_id);
	if (!peer) {
		enet_layer::forget_host(host);
		enet_host_destroy(host);
		host = nullptr;
	}
	FAIL_IF_V(!peer, ERR_CANT_CREATE);

	connection_status = CONNECTION_CONNECTING;
	active = true;
	server = false;
	refuse_new_connections = false;
	return OK;
}

void NetworkedMultiplayerENet::_send_system_message(ENetPeer *p_peer, uint32_t p_code, uint32_t p_id) {
	ENetPacket *packet = enet_packet_create(nullptr, SYSMSG_SIZE, ENET_PACKET_FLAG_RELIABLE);
	if (!packet) {
		REPORT_ERROR("Can't tell a client about peer " + itos(p_id) + ": ENet could not allocate the message.");
		return;
	}
	encode_uint32(p_code, &packet->data[0]);
	encode_uint32(p_id, &packet->data[4]);
	_send(p_peer, SYSCH_CONFIG, packet);
}

// What the server does when a client is gone: the others hear of it, then
// the signal, then the entry and its id record go.
void NetworkedMultiplayerENet::_drop_client(int p_id) {
	for (Map<int, ENetPeer *>::Element *E = peer_map.front(); E; E = E->next()) {
		if (E->key() == p_id || !E->get()) {
			continue;
		}
		_send_system_message(E->get(), SYSMSG_REMOVE_PEER, uint32_t(p_id));
	}
	passed_over_told.erase(p_id);
	dropping.insert(p_id);
	emit_signal("peer_disconnected", p_id);
	dropping.erase(p_id);
	Map<int, ENetPeer *>::Element *E = peer_map.find(p_id);
	if (!E) {
		return;
	}
	ENetPeer *peer = E->get();
	peer_map.erase(E);
	if (peer && peer->data) {
		memdelete((uint32_t *)peer->data);
		peer->data = nullptr;
	}
}

void NetworkedMultiplayerENet::_clear_peer_map() {
	for (Map<int, ENetPeer *>::Element *E = peer_map.front(); E; E = E->next()) {
		ENetPeer *peer = E->get();
		if (peer && peer->data) {
			memdelete((uint32_t *)peer->data);
			peer->data = nullptr;
		}
	}
	peer_map.clear();
	passed_over_told.clear();
}

// A relayed copy is sent with the flags its writer put in the header.
ENetPacket *NetworkedMultiplayerENet::_copy_packet(const ENetPacket *p_packet, int p_target) const {
	uint32_t flags = decode_uint32(&p_packet->data[8]) & (ENET_PACKET_FLAG_RELIABLE | ENET_PACKET_FLAG_UNSEQUENCED);
	ENetPacket *copy = enet_packet_create(p_packet->data, p_packet->dataLength, flags);
	if (!copy) {
		REPORT_ERROR("Dropped a packet for peer " + itos(p_target) + ": ENet could not allocate its copy.");
	}
	return copy;
}

void NetworkedMultiplayerENet::_relayed_packet_freed(ENetPacket *p_packet) {
	RelayTag *tag = (RelayTag *)p_packet->userData;
	Map<int, RelayBacklog>::Element *E = tag->owner->relay_backlog.find(tag->target);
	if (E) {
		E->get().bytes -= int64_t(p_packet->dataLength);
		if (E->get().bytes <= 0) {
			tag->owner->relay_backlog.erase(E);
		}
	}
	memdelete(tag);
}

// Sends what client p_sender gave to another client, unless the packets
// relayed to that one and not yet taken would pass MAX_RELAYED_BYTES; the
// packet is released either way.
void NetworkedMultiplayerENet::_relay(int p_sender, int p_target, ENetPeer *p_peer, int p_channel, ENetPacket *p_packet) {
	// The sender's connection may have more channels than the target's,
	// where ENet would drop the relay without a word. The sender can cause
	// this once a packet, so it is told through the report limit.
	if (p_peer->state == ENET_PEER_STATE_CONNECTED && size_t(p_channel) >= p_peer->channelCount) {
		const String text = "Dropped a packet relayed to peer " + itos(p_target) + " on channel " + itos(p_channel) + ": its connection has " + itos(int(p_peer->channelCount)) + " channels.";
		remote_reports.report(FUNCTION_STR, __FILE__, __LINE__, text.utf8().get_data(), p_sender);
		if (p_packet->referenceCount == 0) {
			enet_packet_destroy(p_packet);
		}
		return;
	}
	RelayBacklog &backlog = relay_backlog[p_target];
	if (backlog.bytes + int64_t(p_packet->dataLength) > MAX_RELAYED_BYTES) {
		if (!backlog.reported) {
			backlog.reported = true;
			REPORT_ERROR("Dropped a packet relayed to peer " + itos(p_target) + ": what waits for it to take would pass " + itos(MAX_RELAYED_BYTES) + " bytes.");
		}
		if (backlog.bytes <= 0) {
			relay_backlog.erase(p_target);
		}
		if (p_packet->referenceCount == 0) {
			enet_packet_destroy(p_packet);
		}
		return;
	}
	RelayTag *tag = memnew(RelayTag);
	tag->owner = this;
	tag->target = p_target;
	p_packet->userData = tag;
	p_packet->freeCallback = _relayed_packet_freed;
	backlog.bytes += int64_t(p_packet->dataLength);
	_send(p_peer, p_channel, p_packet);
}

// ENet keeps a packet only when it takes it; one it refuses (a peer gone, a
// packet past the size limit) is lost as the send's result says, but its
// memory is released here.
void NetworkedMultiplayerENet::_send(ENetPeer *p_peer, int p_channel, ENetPacket *p_packet) {
	if (enet_peer_send(p_peer, enet_uint8(p_channel), p_packet) < 0 && p_packet->referenceCount == 0) {
		enet_packet_destroy(p_packet);
	}
}

void NetworkedMultiplayerENet::_handle_connect(ENetEvent &event) {
	int id = int(int32_t(event.data));
	if (id == 0 || !server) {
		// A client's one connection is its server.
		id = 1;
	}
	uint32_t *new_id = memnew(uint32_t);
	*new_id = uint32_t(id);
	event.peer->data = new_id;
	peer_map[id] = event.peer;
	connection_status = CONNECTION_CONNECTED;
	const uint64_t serial = host_serial;
	emit_signal("peer_connected", id);
	// A handler may have closed the host, or dropped the peer it heard of:
	// then nobody is to hear of that peer, and no success is to be told.
	if (!active || host_serial != serial || !peer_map.has(id) || peer_map[id] != event.peer) {
		return;
	}

	if (server) {
		for (Map<int, ENetPeer *>::Element *E = peer_map.front(); E; E = E->next()) {
			if (E->key() == id) {
				continue;
			}
			_send_system_message(event.peer, SYSMSG_ADD_PEER, uint32_t(E->key()));
			_send_system_message(E->get(), SYSMSG_ADD_PEER, uint32_t(id));
		}
	} else {
		emit_signal("connection_succeeded");
	}
}

void NetworkedMultiplayerENet::_queue_packet(const Packet &p_packet) {
	incoming_packets.push_back(p_packet);
	queued_bytes += int64_t(p_packet.packet->dataLength);
}

bool NetworkedMultiplayerENet::_queue_is_full() {
	if (incoming_packets.size() < MAX_QUEUED_PACKETS && queued_bytes < MAX_QUEUED_BYTES) {
		queue_full_reported = false;
		return false;
	}
	// Once per fill: a game that reads every frame would otherwise hear of
	// a flooding peer in every one.
	if (!queue_full_reported) {
		queue_full_reported = true;
		REPORT_ERROR("Received packets wait to be read past the bound of " + itos(MAX_QUEUED_PACKETS) + " packets or " + itos(MAX_QUEUED_BYTES) + " bytes; the rest stay with ENet until they are read.");
	}
	return true;
}

void NetworkedMultiplayerENet::poll() {
	FAIL_IF(!active);
	poll_clock.begin();
	_poll_events();
	poll_clock.end();
}

void NetworkedMultiplayerENet::_poll_events() {
	remote_reports.tell_due_counts();
	_pop_current_packet();
	if (server && host) {
		_forget_half_open_burst();
	}

	if (server && host) {
		connect_gate.begin_poll(host);
		_hurry_half_open();
	}

	ENetEvent event;
	const uint64_t started = OS::get_singleton()->get_ticks_usec();
	const uint64_t started_cpu = _thread_cpu_usec();
	bool spent = false;
	while (true) {
		if (!host || !active) {
			return;
		}
		if (spent || _queue_is_full()) {
			break;
		}
		servicing = server ? this : nullptr;
		const enet_uint32 read_before = host->totalReceivedPackets;
		const int serviced = enet_host_service(host, &event, 0);
		servicing = nullptr;
		// However much waits, the frame goes on: the socket keeps the rest
		// for the next poll.
		spent = _thread_cpu_usec() - started_cpu >= POLL_BUDGET_USEC || OS::get_singleton()->get_ticks_usec() - started >= POLL_WALL_LIMIT_USEC;
		if (serviced <= 0) {
			// A call that read ENet's whole share stopped short of what
			// waits: the rest is read in this poll, not left to the system's
			// buffer to overflow.
			const enet_uint32 read = host->totalReceivedPackets - read_before;
			if (read >= DATAGRAMS_PER_SERVICE && !spent) {
				continue;
			}
			break;
		}
		switch (event.type) {
			case ENET_EVENT_TYPE_CONNECT: {
				if (server) {
					if (refuse_new_connections) {
						enet_peer_reset(event.peer);
						break;
					}
					int id = int(int32_t(event.data));
					// A client may ask with such an id again and again: told
					// through the limit, as the drops are, by the id it asks.
					if (id < 2 || peer_map.has(id)) {
						enet_peer_reset(event.peer);
						remote_reports.report(FUNCTION_STR, __FILE__, __LINE__, "Condition ' " _MKSTR(true) " ' is true. Continuing..:", id);
						continue;
					}
					// Handshakes of one address or site that finished
					// together past what PeerAdmission gives it: the late
					// one is told it is not in. One let in while the whole
					// server was within its open room is in (a household
					// that asked first and finished after others).
					const int index = int(event.peer - host->peers);
					const bool in_open_room = index >= 0 && index < half_open_marks.size() && half_open_marks[index].marked && half_open_marks[index].connect_id == event.peer->connectID && half_open_marks[index].in_open_room;
					const PeerAdmission::Verdict verdict = in_open_room ? PeerAdmission::ADMITTED : _judge_finished(event.peer);
					if (verdict == PeerAdmission::ADDRESS_FULL || verdict == PeerAdmission::SITE_FULL) {
						enet_peer_disconnect_now(event.peer, 0);
						_tell_half_open(String("a client finished its handshake and was let go: ") + PeerAdmission::get_verdict_text(verdict));
						break;
					}
					// More handshakes finished than the game had room for:
					// the late one is told it is not in.
					if (peer_map.size() >= max_players) {
						enet_peer_disconnect_now(event.peer, 0);
						_tell_half_open("a client finished its handshake when the game's " + itos(max_players) + " slots were taken, and was let go");
						break;
					}
				}
				_handle_connect(event);
			} break;
			case ENET_EVENT_TYPE_DISCONNECT: {
				uint32_t *id = (uint32_t *)event.peer->data;
				if (!id) {
					if (!server) {
						emit_signal("connection_failed");
					}
					break;
				}
				if (!server) {
					const uint64_t serial = host_serial;
					emit_signal("server_disconnected");
					// Unless a handler closed it already, and maybe opened
					// the next attempt, which is then kept.
					if (active && host_serial == serial) {
						close_connection(100);
					}
					return;
				}
				_drop_client(int(*id));
			} break;
			case ENET_EVENT_TYPE_RECEIVE: {
				if (event.channelID == SYSCH_CONFIG) {
					DROP_PACKET_IF(event.packet->dataLength < 8, event.packet);
					DROP_PACKET_IF(server, event.packet);
					uint32_t msg = decode_uint32(&event.packet->data[0]);
					int id = int(int32_t(decode_uint32(&event.packet->data[4])));
					enet_packet_destroy(event.packet);
					// Only other clients are announced: an id that would
					// replace the server's entry, or one already known, is
					// not applied (nor is a removal of the server or of an
					// id never announced).
					if (msg == SYSMSG_ADD_PEER) {
						if (id < 2 || int(unique_id) == id || peer_map.has(id)) {
							break;
						}
						// ENet numbers a host's peers in 12 bits, so a server
						// holds at most this many, this client among them:
						// more are made up, and each would be kept here and in
						// the multiplayer API until the server took it back.
						if (peer_map.size() >= ENET_PROTOCOL_MAXIMUM_PEER_ID) {
							const String refusal = "Refused the server's announcement of peer " + itos(id) + ": a server has at most " + itos(ENET_PROTOCOL_MAXIMUM_PEER_ID) + " peers, and that many are known already.";
							remote_reports.report(FUNCTION_STR, __FILE__, __LINE__, refusal.utf8().get_data(), 1);
							break;
						}
						peer_map[id] = nullptr;
						emit_signal("peer_connected", id);
					} else if (msg == SYSMSG_REMOVE_PEER) {
						if (id < 2 || !peer_map.has(id) || peer_map[id] != nullptr) {
							break;
						}
						peer_map.erase(id);
						emit_signal("peer_disconnected", id);
					}
				} else if (event.channelID < channel_count) {
					DROP_PACKET_IF(event.packet->dataLength < 12, event.packet);

					uint32_t source = decode_uint32(&event.packet->data[0]);
					int target = int(int32_t(decode_uint32(&event.packet->data[4])));

					Packet packet;
					packet.packet = event.packet;
					packet.from = int(source);
					packet.channel = event.channelID;

					if (server) {
						uint32_t *id = (uint32_t *)event.peer->data;
						// A datagram of a peer whose connection never completed.
						DROP_PACKET_IF(!id, event.packet);
						DROP_PACKET_IF(source != *id, event.packet);
						packet.from = int(*id);

						if (target == 1) {
							_queue_packet(packet);
						} else if (target == 0 || target < -1) {
							// Widened: a hostile target of INT32_MIN has no int negation.
							const int64_t exclude = target == 0 ? 0 : -int64_t(target);
							for (Map<int, ENetPeer *>::Element *E = peer_map.front(); E; E = E->next()) {
								if (uint32_t(E->key()) == source || int64_t(E->key()) == exclude || !E->get()) {
									continue;
								}
								ENetPacket *copy = _copy_packet(event.packet, E->key());
								if (copy) {
									_relay(packet.from, E->key(), E->get(), event.channelID, copy);
								}
							}
							_queue_packet(packet);
						} else if (target == -1) {
							for (Map<int, ENetPeer *>::Element *E = peer_map.front(); E; E = E->next()) {
								if (uint32_t(E->key()) == source || !E->get()) {
									continue;
								}
								ENetPacket *copy = _copy_packet(event.packet, E->key());
								if (copy) {
									_relay(packet.from, E->key(), E->get(), event.channelID, copy);
								}
							}
							enet_packet_destroy(event.packet);
						} else {
							DROP_PACKET_IF(!peer_map.has(target), event.packet);
							_relay(packet.from, target, peer_map[target], event.channelID, event.packet);
						}
					} else {
						_queue_packet(packet);
					}
				} else {
					DROP_PACKET_IF(true, event.packet);
				}
			} break;
			case ENET_EVENT_TYPE_NONE: {
			} break;
		}
	}
	// A service call that hands out an event returns before it sends, so
	// what the poll's last calls and handlers queued (a handshake's answer,
	// the news of a newcomer, acknowledgements) goes now, not a frame later,
	// or after the frame's stall.
	if (host && active) {
		enet_host_flush(host);
	}
}

bool NetworkedMultiplayerENet::is_server() const {
	FAIL_IF_V(!active, false);
	return server;
}

void NetworkedMultiplayerENet::close_connection(uint32_t wait_usec) {
	FAIL_IF(!active);
	remote_reports.tell_counts();

	_pop_current_packet();

	bool peers_disconnected = false;
	for (Map<int, ENetPeer *>::Element *E = peer_map.front(); E; E = E->next()) {
		if (E->get()) {
			enet_peer_disconnect_now(E->get(), unique_id);
			peers_disconnected = true;
		}
	}
	if (peers_disconnected) {
		enet_host_flush(host);
		if (wait_usec > 0) {
			OS::get_singleton()->delay_usec(wait_usec);
		}
	}
	// The map's peers go with the host: the map and its records go first.
	_clear_peer_map();
	enet_layer::forget_host(host);
	enet_host_destroy(host);
	host = nullptr;
	active = false;
	// Emptied by the host's packets as they went; cleared for certainty.
	relay_backlog.clear();
	for (List<Packet>::Element *E = incoming_packets.front(); E; E = E->next()) {
		enet_packet_destroy(E->get().packet);
	}
	incoming_packets.clear();
	queued_bytes = 0;
	queue_full_reported = false;
	unique_id = 1;
	connection_status = CONNECTION_DISCONNECTED;
}

void NetworkedMultiplayerENet::disconnect_peer(int p_peer, bool now) {
	FAIL_IF(!active);
	FAIL_IF(!is_server());
	FAIL_IF(!peer_map.has(p_peer));
	FAIL_IF(dropping.has(p_peer));

	if (now) {
		enet_peer_disconnect_now(peer_map[p_peer], 0);
		_drop_client(p_peer);
	} else {
		enet_peer_disconnect_later(peer_map[p_peer], 0);
	}
}

int NetworkedMultiplayerENet::get_available_packet_count() const {
	return incoming_packets.size();
}

Error NetworkedMultiplayerENet::get_packet(const uint8_t **r_buffer, int &r_buffer_size) {
	FAIL_IF_V(incoming_packets.size() == 0, ERR_UNAVAILABLE);
	_pop_current_packet();
	current_packet = incoming_packets.front()->get();
	incoming_packets.pop_front();
	queued_bytes -= int64_t(current_packet.packet->dataLength);
	*r_buffer = (const uint8_t *)(&current_packet.packet->data[HEADER_SIZE]);
	r_buffer_size = int(current_packet.packet->dataLength) - HEADER_SIZE;
	return OK;
}

Error NetworkedMultiplayerENet::put_packet(const uint8_t *p_buffer, int p_buffer_size) {
	FAIL_IF_V(!active, ERR_UNCONFIGURED);
	FAIL_IF_V(connection_status != CONNECTION_CONNECTED, ERR_UNCONFIGURED);
	// ENet would refuse it silently: the caller hears of it.
	FAIL_IF_V(p_buffer_size < 0 || p_buffer_size > MAX_PACKET_SIZE - HEADER_SIZE, ERR_INVALID_PARAMETER);

	int packet_flags = 0;
	int channel = SYSCH_RELIABLE;
	switch (transfer_mode) {
		case TRANSFER_MODE_UNRELIABLE: {
			packet_flags = always_ordered ? 0 : ENET_PACKET_FLAG_UNSEQUENCED;
			channel = SYSCH_UNRELIABLE;
		} break;
		case TRANSFER_MODE_UNRELIABLE_ORDERED: {
			packet_flags = 0;
			channel = SYSCH_UNRELIABLE;
		} break;
		case TRANSFER_MODE_RELIABLE: {
			packet_flags = ENET_PACKET_FLAG_RELIABLE;
			channel = SYSCH_RELIABLE;
		} break;
	}
	if (transfer_channel > 0) {
		channel = transfer_channel;
	}

	Map<int, ENetPeer *>::Element *E = nullptr;
	if (target_peer != 0) {
		// INT32_MIN has no absolute value in an int and names no peer.
		E = target_peer == INT32_MIN ? nullptr : peer_map.find(ABS(target_peer));
		if (!E) {
			FAIL_NOW_V(ERR_INVALID_PARAMETER);
		}
	}
	// A packet for every peer (or every peer but one) passes over a peer
	// whose connection lacks the channel, as ENet's broadcast does, and the
	// rest get it: one peer that asked for fewer channels must not stop
	// what the others hear. That peer is told of once. A packet for one
	// peer that cannot take it would be lost without a word: refused.
	const bool to_many = server && target_peer <= 0;
	if (to_many) {
		_tell_passed_over(channel);
	} else {
		const int lacking = _peer_lacking_channel(channel);
		if (lacking != 0) {
			REPORT_ERROR("Can't send on channel " + itos(channel) + ": the connection to peer " + itos(lacking) + " has " + itos(int(peer_map[lacking]->channelCount)) + " channels.");
			return ERR_INVALID_PARAMETER;
		}
	}

	ENetPacket *packet = enet_packet_create(nullptr, size_t(p_buffer_size) + HEADER_SIZE, enet_uint32(packet_flags));
	if (!packet) {
		REPORT_ERROR("Can't send a packet: ENet could not allocate it.");
		return ERR_OUT_OF_MEMORY;
	}
	encode_uint32(unique_id, &packet->data[0]);
	encode_uint32(uint32_t(target_peer), &packet->data[4]);
	encode_uint32(uint32_t(packet_flags), &packet->data[8]);
	if (p_buffer_size > 0) {
		memcpy(&packet->data[HEADER_SIZE], p_buffer, size_t(p_buffer_size));
	}

	if (server) {
		if (target_peer == 0) {
			enet_host_broadcast(host, enet_uint8(channel), packet);
		} else if (target_peer < 0) {
			int exclude = -target_peer;
			for (Map<int, ENetPeer *>::Element *F = peer_map.front(); F; F = F->next()) {
				if (F->key() == exclude || !F->get() || size_t(channel) >= F->get()->channelCount) {
					continue;
				}
				ENetPacket *copy = _copy_packet(packet, F->key());
				if (copy) {
					_send(F->get(), channel, copy);
				}
			}
			enet_packet_destroy(packet);
		} else {
			_send(E->get(), channel, packet);
		}
	} else {
		if (!peer_map.has(1)) {
			enet_packet_destroy(packet);
		}
		FAIL_IF_V(!peer_map.has(1), ERR_BUG);
		_send(peer_map[1], channel, packet);
	}

	enet_host_flush(host);
	return OK;
}

int NetworkedMultiplayerENet::_peer_lacking_channel(int p_channel) const {
	for (const Map<int, ENetPeer *>::Element *E = peer_map.front(); E; E = E->next()) {
		// A connection going (its peer reset, told of in peer_disconnected)
		// is passed over, as ENet passes it over.
		if (!E->get() || E->get()->state != ENET_PEER_STATE_CONNECTED || size_t(p_channel) < E->get()->channelCount) {
			continue;
		}
		// A client sends everything to its server; a server to its target.
		if (!server || E->key() == target_peer) {
			return E->key();
		}
	}
	return 0;
}

void NetworkedMultiplayerENet::_tell_passed_over(int p_channel) {
	for (const Map<int, ENetPeer *>::Element *E = peer_map.front(); E; E = E->next()) {
		const ENetPeer *peer = E->get();
		if (!peer || peer->state != ENET_PEER_STATE_CONNECTED || size_t(p_channel) < peer->channelCount || E->key() == -target_peer || passed_over_told.has(E->key())) {
			continue;
		}
		// Once a connection: the game may send every frame. The peer chose
		// its channels, and can come back as another one: told through the
		// report limit, by its id.
		passed_over_told.insert(E->key());
		const String text = "Packets for every peer on channel " + itos(p_channel) + " pass over peer " + itos(E->key()) + ": its connection has " + itos(int(peer->channelCount)) + (peer->channelCount == 1 ? " channel." : " channels.");
		remote_reports.report(FUNCTION_STR, __FILE__, __LINE__, text.utf8().get_data(), E->key());
	}
}

int NetworkedMultiplayerENet::get_max_packet_size() const {
	return MAX_PACKET_SIZE;
}

void NetworkedMultiplayerENet::_pop_current_packet() {
	if (current_packet.packet) {
		enet_packet_destroy(current_packet.packet);
		current_packet.packet = nullptr;
		current_packet.from = 0;
		current_packet.channel = -1;
	}
}

NetworkedMultiplayerPeer::ConnectionStatus NetworkedMultiplayerENet::get_connection_status() const {
	return connection_status;
}

uint32_t NetworkedMultiplayerENet::_gen_unique_id() const {
	uint32_t hash = 0;
	while (hash == 0 || hash == 1) {
		hash = hash_djb2_one_32(uint32_t(OS::get_singleton()->get_ticks_usec()));
		hash = hash_djb2_one_32(uint32_t(OS::get_singleton()->get_unix_time()), hash);
		hash = hash_djb2_one_32(uint32_t(OS::get_singleton()->get_user_data_dir().hash64()), hash);
		hash = hash_djb2_one_32(uint32_t(uintptr_t(this)), hash);
		hash = hash_djb2_one_32(uint32_t(uintptr_t(&hash)), hash);
		hash = hash & 0x7FFFFFFF;
	}
	return hash;
}

int NetworkedMultiplayerENet::get_unique_id() const {
	FAIL_IF_V(!active, 0);
	return int(unique_id);
}

void NetworkedMultiplayerENet::set_refuse_new_connections(bool p_enable) {
	refuse_new_connections = p_enable;
}

bool NetworkedMultiplayerENet::is_refusing_new_connections() const {
	return refuse_new_connections;
}

void NetworkedMultiplayerENet::set_compression_mode(CompressionMode p_mode) {
	// Any value is stored; one no constant names installs no compressor on
	// the next host, and a running host's hooks refuse to compress with it.
	compression_mode = p_mode;
}

NetworkedMultiplayerENet::CompressionMode NetworkedMultiplayerENet::get_compression_mode() const {
	return compression_mode;
}

size_t NetworkedMultiplayerENet::enet_compress(void *context, const ENetBuffer *inBuffers, size_t inBufferCount, size_t inLimit, enet_uint8 *outData, size_t outLimit) {
	NetworkedMultiplayerENet *enet = (NetworkedMultiplayerENet *)(context);

	if (size_t(enet->src_compressor_mem.size()) < inLimit) {
		FAIL_IF_V(enet->src_compressor_mem.resize(int(inLimit)) != OK, 0);
	}

	size_t total = inLimit;
	size_t ofs = 0;
	for (size_t i = 0; i < inBufferCount && total > 0; i++) {
		size_t to_copy = MIN(total, inBuffers[i].dataLength);
		memcpy(enet->src_compressor_mem.ptrw() + ofs, inBuffers[i].data, to_copy);
		ofs += to_copy;
		total -= to_copy;
	}

	Compression::Mode mode;
	switch (enet->compression_mode) {
		case COMPRESS_FASTLZ: {
			mode = Compression::MODE_FASTLZ;
		} break;
		case COMPRESS_ZLIB: {
			mode = Compression::MODE_DEFLATE;
		} break;
		case COMPRESS_ZSTD: {
			mode = Compression::MODE_ZSTD;
		} break;
		default: {
			FAIL_NOW_V(0);
		}
	}

	// The engine's FastLZ pads shorter input to its least block, which then
	// decompresses to that block, not to the datagram: those go uncompressed.
	if (mode == Compression::MODE_FASTLZ && ofs < FASTLZ_SHORTEST_INPUT) {
		return 0;
	}

	int req_size = Compression::get_max_compressed_buffer_size(int(ofs), mode);
	if (enet->dst_compressor_mem.size() < req_size) {
		FAIL_IF_V(enet->dst_compressor_mem.resize(req_size) != OK, 0);
	}
	int ret = Compression::compress(enet->dst_compressor_mem.ptrw(), enet->src_compressor_mem.ptr(), int(ofs), mode);

	if (ret < 0) {
		return 0;
	}
	if (size_t(ret) > outLimit) {
		return 0;
	}
	memcpy(outData, enet->dst_compressor_mem.ptr(), size_t(ret));
	return size_t(ret);
}

size_t NetworkedMultiplayerENet::enet_decompress(void *context, const enet_uint8 *inData, size_t inLimit, enet_uint8 *outData, size_t outLimit) {
	NetworkedMultiplayerENet *enet = (NetworkedMultiplayerENet *)(context);
	int ret = -1;
	// Anyone can send a corrupt datagram, one per datagram, before any
	// proof: what the codec reports goes through the report limit.
	ReportHold reports;
	switch (enet->compression_mode) {
		case COMPRESS_FASTLZ: {
			ret = Compression::decompress(outData, int(outLimit), inData, int(inLimit), Compression::MODE_FASTLZ);
		} break;
		case COMPRESS_ZLIB: {
			ret = Compression::decompress(outData, int(outLimit), inData, int(inLimit), Compression::MODE_DEFLATE);
		} break;
		case COMPRESS_ZSTD: {
			ret = Compression::decompress(outData, int(outLimit), inData, int(inLimit), Compression::MODE_ZSTD);
		} break;
		default: {
		}
	}
	reports.end();
	enet->remote_reports.report_held(reports, 0);
	// The codec's count can pass the room it was given (FastLZ into a room
	// below its least output reports what it would have written): ENet must
	// never take more than it offered.
	if (ret < 0 || size_t(ret) > outLimit) {
		return 0;
	}
	return size_t(ret);
}

void NetworkedMultiplayerENet::_setup_compressor() {
	switch (compression_mode) {
		case COMPRESS_NONE: {
			enet_host_compress(host, nullptr);
		} break;
		case COMPRESS_RANGE_CODER: {
			enet_host_compress_with_range_coder(host);
		} break;
		case COMPRESS_FASTLZ:
		case COMPRESS_ZLIB:
		case COMPRESS_ZSTD: {
			enet_host_compress(host, &enet_compressor);
		} break;
	}
}

void NetworkedMultiplayerENet::enet_compressor_destroy(void *context) {
	// The context is the peer itself, which outlives its host.
}

IP_Address NetworkedMultiplayerENet::get_peer_address(int p_peer_id) const {
	FAIL_IF_V(!peer_map.has(p_peer_id), IP_Address());
	FAIL_IF_V(!is_server() && p_peer_id != 1, IP_Address());
	FAIL_IF_V(peer_map[p_peer_id] == nullptr, IP_Address());
	return enet_layer::get_address_ip(host, peer_map[p_peer_id]->address);
}

int NetworkedMultiplayerENet::get_peer_port(int p_peer_id) const {
	FAIL_IF_V(!peer_map.has(p_peer_id), 0);
	FAIL_IF_V(!is_server() && p_peer_id != 1, 0);
	FAIL_IF_V(peer_map[p_peer_id] == nullptr, 0);
	return peer_map[p_peer_id]->address.port;
}

String NetworkedMultiplayerENet::_get_peer_address_text(int64_t p_peer_id) const {
	return is_peer_id_in_range(p_peer_id) ? String(get_peer_address(int(p_peer_id))) : String(IP_Address());
}

int NetworkedMultiplayerENet::_get_peer_port_bind(int64_t p_peer_id) const {
	return is_peer_id_in_range(p_peer_id) ? get_peer_port(int(p_peer_id)) : 0;
}

void NetworkedMultiplayerENet::_disconnect_peer_bind(int64_t p_peer_id, bool p_now) {
	if (is_peer_id_in_range(p_peer_id)) {
		disconnect_peer(int(p_peer_id), p_now);
	}
}

void NetworkedMultiplayerENet::set_transfer_channel(int p_channel) {
	FAIL_IF(p_channel < -1 || p_channel >= channel_count);
	if (p_channel == SYSCH_CONFIG) {
		FAIL_NOW();
	}
	transfer_channel = p_channel;
}

int NetworkedMultiplayerENet::get_transfer_channel() const {
	return transfer_channel;
}

void NetworkedMultiplayerENet::set_channel_count(int p_channel) {
	FAIL_IF(active);
	FAIL_IF(p_channel < SYSCH_MAX);
	// ENet keeps no more, and numbers channels in 8 bits: a higher transfer
	// channel would wrap onto another, the system channel among them.
	FAIL_IF(p_channel > ENET_PROTOCOL_MAXIMUM_CHANNEL_COUNT);
	channel_count = p_channel;
}

int NetworkedMultiplayerENet::get_channel_count() const {
	return channel_count;
}

void NetworkedMultiplayerENet::set_always_ordered(bool p_ordered) {
	always_ordered = p_ordered;
}

bool NetworkedMultiplayerENet::is_always_ordered() const {
	return always_ordered;
}

void NetworkedMultiplayerENet::set_bind_ip(const IP_Address &p_ip) {
	FAIL_IF(!p_ip.is_valid() && !p_ip.is_wildcard());
	bind_ip = p_ip;
}

void NetworkedMultiplayerENet::_set_bind_ip_text(const String &p_ip) {
	set_bind_ip(IP_Address(p_ip));
}

void NetworkedMultiplayerENet::_bind_methods() {
	ClassDB::bind_method("create_server", &NetworkedMultiplayerENet::create_server, 32, 0, 0);
	ClassDB::bind_method("create_client", &NetworkedMultiplayerENet::create_client, 0, 0, 0);
	ClassDB::bind_method("close_connection", &NetworkedMultiplayerENet::close_connection, 100);
	ClassDB::bind_method("disconnect_peer", &NetworkedMultiplayerENet::_disconnect_peer_bind, false);
	ClassDB::bind_method("set_compression_mode", &NetworkedMultiplayerENet::set_compression_mode);
	ClassDB::bind_method("get_compression_mode", &NetworkedMultiplayerENet::get_compression_mode);
	ClassDB::bind_method("set_bind_ip", &NetworkedMultiplayerENet::_set_bind_ip_text);
	ClassDB::bind_method("get_peer_address", &NetworkedMultiplayerENet::_get_peer_address_text);
	ClassDB::bind_method("get_peer_port", &NetworkedMultiplayerENet::_get_peer_port_bind);
	ClassDB::bind_method("get_packet_channel", &NetworkedMultiplayerENet::get_packet_channel);
	ClassDB::bind_method("get_last_packet_channel", &NetworkedMultiplayerENet::get_last_packet_channel);
	ClassDB::bind_method("set_transfer_channel", &NetworkedMultiplayerENet::set_transfer_channel);
	ClassDB::bind_method("get_transfer_channel", &NetworkedMultiplayerENet::get_transfer_channel);
	ClassDB::bind_method("set_channel_count", &NetworkedMultiplayerENet::set_channel_count);
	ClassDB::bind_method("get_channel_count", &NetworkedMultiplayerENet::get_channel_count);
	ClassDB::bind_method("set_always_ordered", &NetworkedMultiplayerENet::set_always_ordered);
	ClassDB::bind_method("is_always_ordered", &NetworkedMultiplayerENet::is_always_ordered);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "compression_mode", PROPERTY_HINT_ENUM, "None,Range Coder,FastLZ,ZLib,ZStd"), "set_compression_mode", "get_compression_mode");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "transfer_channel"), "set_transfer_channel", "get_transfer_channel");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "channel_count"), "set_channel_count", "get_channel_count");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "always_ordered"), "set_always_ordered", "is_always_ordered");

	BIND_CONSTANT(COMPRESS_NONE);
	BIND_CONSTANT(COMPRESS_RANGE_CODER);
	BIND_CONSTANT(COMPRESS_FASTLZ);
	BIND_CONSTANT(COMPRESS_ZLIB);
	BIND_CONSTANT(COMPRESS_ZSTD);
}

NetworkedMultiplayerENet::NetworkedMultiplayerENet() {
	enet_compressor.context = this;
	enet_compressor.compress = enet_compress;
	enet_compressor.decompress = enet_decompress;
	enet_compressor.destroy = enet_compressor_destroy;
	bind_ip = IP_Address("*");
}

NetworkedMultiplayerENet::~NetworkedMultiplayerENet() {
	if (active) {
		close_connection(100);
	}
}
