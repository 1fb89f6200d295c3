#pragma once

#include "core/vector.h"

#include <enet/enet.h>

#include <cstdint>

// Stands at a server's door: no connect request reaches ENet, and so takes
// a peer slot or any memory that lasts, until its sender has shown that it
// receives at the address it sends from. A forged sender never sees what is
// sent to its address, so whatever its rate and however often it asks
// again, each of its requests costs a hash and one small datagram.
//
// The proof rides on ENet's own commands, so a stock ENet client needs
// nothing new. A request from an unproven address is answered with an
// acknowledgement that itself asks to be acknowledged (a client does so in
// every state, connecting included). Its sequence number and sent time, the
// two fields a client's acknowledgement echoes unchanged, carry a 32-bit
// value keyed by a secret drawn at each start and the time: its high half
// by the sender's address and port, its low half by those and the
// request's connect id. The echo proves the address by the high half; the
// low half it brings back lets in that request only, so forged requests
// from a proven address, with connect ids of their own, stay out. The
// request stays unanswered for the client, which asks again on its own
// schedule.
//
// A stock client's echo carries nothing but those 32 bits, so the request
// itself cannot be rebuilt from it. The door keeps the last request of each
// address it saw as a hint, in a fixed table that forged requests may
// overwrite: when the echo finds its request still there, that request goes
// to ENet at once (two round trips in all); when a flood took its place,
// the proof is kept, and the client's next request (at most a second later)
// goes in.
//
// One door per server host, used from the thread that services it.
class ENetConnectGate {
public:
	// The time a proof value holds: one of this or the previous period is
	// taken, so a value lives 8 to 16 s, past any round trip a game keeps.
	static const uint32_t VALUE_PERIOD_MSEC = 8192;
	// How long a proven address may ask: an ENet client gives up its
	// attempt within 30 s.
	static const uint32_t PROVEN_MSEC = 30000;
	// Proven addresses and request hints kept, each in a table indexed by a
	// keyed hash of the address: 4,096 is what one host's peers can number,
	// and the hints (88 bytes each) come to 352 KiB.
	static const int PROVEN_TABLE_SIZE = 4096;
	static const int HINT_TABLE_SIZE = 4096;
	// A request answered this recently is not answered again: a client asks
	// again after half a second at the soonest, and a sender that repeats
	// itself faster costs a look-up each time.
	static const uint32_t RESEND_QUIET_MSEC = 250;
	// A client's first datagram (header with its time, connect command) is
	// 52 bytes; a larger one is not kept, and its sender waits for its own
	// next request.
	static const int HINT_BYTES = 64;

	enum Verdict {
		// ENet reads the datagram (which may now be the hint it proved).
		LET_ENET_READ,
		// Dropped here, before ENet does any work for it.
		DROPPED,
	};

	// Forgets every address and draws a new secret. False (reported) when
	// the system gave no random bytes: the door then lets every request
	// through, as ENet alone would.
	bool restart();

	// Screens a datagram the host received whose header names no peer: a
	// connect request, the echo of a proof, or something ENet would drop.
	// p_room is whether the game has a slot left; a request is not
	// answered without one, as ENet leaves it when every slot is taken.
	Verdict screen(ENetHost *p_host, bool p_room);

	// The value the answer to a request carries in the period of p_time.
	uint32_t proof_value(const uint8_t *p_ip16, uint16_t p_port, enet_uint32 p_connect_id, uint32_t p_time) const;

	// What the door did since its start (for tests and benchmarks).
	uint64_t get_answered() const { return answered; }
	uint64_t get_proven() const { return proven_count; }

private:
	// The keys of one address in one period: the high half of its values,
	// and the key of the low half's hash of a connect id.
	struct AddressKeys {
		uint16_t high = 0;
		uint64_t connect_key = 0;
	};
	struct Proven {
		uint8_t ip[16];
		uint16_t port = 0;
		bool used = false;
		// The low half the echo brought back, and its period's key.
		uint16_t low = 0;
		uint64_t connect_key = 0;
		uint32_t time = 0;
	};
	struct Hint {
		uint8_t ip[16];
		uint16_t port = 0;
		uint16_t length = 0;
		uint32_t time = 0;
		// As the request carries it (it may be compressed in the bytes).
		enet_uint32 connect_id = 0;
		uint8_t bytes[HINT_BYTES];
	};

	bool open = false;
	uint8_t secret[16];
	uint32_t index_seed = 0;
	Vector<Proven> proven;
	Vector<Hint> hints;
	// The commands of a compressed datagram, once decompressed.
	uint8_t expanded[ENET_PROTOCOL_MAXIMUM_MTU];
	uint64_t answered = 0;
	uint64_t proven_count = 0;

	AddressKeys _address_keys(const uint8_t *p_ip16, uint16_t p_port, uint32_t p_time) const;
	static uint16_t _connect_half(uint64_t p_connect_key, enet_uint32 p_connect_id);
	uint32_t _index(const uint8_t *p_ip16, uint16_t p_port, int p_size) const;
	bool _is_proven(const uint8_t *p_ip16, uint16_t p_port, enet_uint32 p_connect_id, uint32_t p_now) const;
	// The proven entry an echo makes, or false when it carries no proof.
	bool _read_proof(const uint8_t *p_commands, size_t p_length, const uint8_t *p_ip16, uint16_t p_port, uint32_t p_now, Proven &r_proven) const;
	bool _answered_lately(const uint8_t *p_ip16, uint16_t p_port, enet_uint32 p_connect_id, uint32_t p_now) const;
	void _remember(ENetHost *p_host, const uint8_t *p_ip16, uint16_t p_port, enet_uint32 p_connect_id, uint32_t p_now);
	bool _recall(ENetHost *p_host, const Proven &p_proven, uint32_t p_now);
	void _answer(ENetHost *p_host, const ENetProtocolConnect &p_request, uint16_t p_sent_time, const uint8_t *p_ip16, uint16_t p_port, uint32_t p_now);
	bool _ensure_tables();
};
