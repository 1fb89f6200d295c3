#pragma once

#include "core/vector.h"

#include <enet/enet.h>

#include <cstdint>

// Stands at a server's door: no connect request reaches ENet, and so takes
// a peer slot or any memory that lasts, until its sender has shown that it
// receives at the address it sends from. A forged sender never sees what is
// sent to its address, so whatever its rate and however often it asks
// again, each of its requests costs at most a hash and one small datagram.
//
// The proof rides on ENet's own commands, so a stock ENet client needs
// nothing new. A request from an unproven address is answered with an
// acknowledgement that itself asks to be acknowledged (a client does so in
// every state, connecting included). Its sequence number and sent time, the
// two fields a client's acknowledgement echoes unchanged, carry a 32-bit
// cookie: 31 bits keyed by a secret drawn at each start, the sender's
// address and port, the key's period (COOKIE_PERIOD_MSEC) and the sender's
// generation of proofs, and one bit that names the period. Every datagram is weighed against one value at
// most, all 31 bits at once: a sender that never reads what comes back
// gets its address proven once in 2^31 datagrams.
//
// The cookie needs nothing kept per request: an echo is checked from its
// own bytes, so no flood of forged requests, however fast, can make the
// door forget an answer before its echo comes back. An echo proves its
// address and port, which the door then keeps in a table only proofs fill
// (a sender that receives at the address), and where no entry younger than
// PROVEN_HOLD_MSEC gives way. A stock client's echo carries nothing but the
// cookie, so the request itself cannot be rebuilt from it: the door also
// keeps the last request of each address it answered, in a fixed table that
// a flood may overwrite. When the echo finds its request still there, that
// request goes to ENet at once (two round trips in all); when not, the
// client's next request (at most a second later) goes in. A proof lets in
// one request: the first after it, or the one it recalled, and that one
// again when the client resends it. Another request from a sender whose
// proof went to one is answered with a value of the next generation, so
// that the old echo, sent again, proves nothing more.
//
// On a lossy path a try needs the request, the answer and the echo to
// arrive. The client sends its request again on its own schedule; the door
// answers a kept request again, a few times, while no echo came, so one
// request that arrived is enough.
//
// What unproven senders cost is bounded per poll: past ANSWER_BUDGET_USEC
// of answering, first requests are read and dropped unanswered until the
// next poll (their senders ask again, as after a loss), so that reading
// keeps up with a flood and no datagram of a player already in is lost in
// the socket. A request sent again, as an ENet client resends its own, is
// still answered: a flood of new forged requests cannot starve a client
// that asks twice. Past MAX_ANSWERS_PER_POLL nothing more is answered.
//
// One door per server host, used from the thread that services it.
class ENetConnectGate {
public:
	// How long a proof lets its request in: an ENet client gives up its
	// attempt within 30 s.
	static const uint32_t PROVEN_MSEC = 30000;
	// Proven addresses, in buckets of a few ways indexed by a keyed hash of
	// the address: a sender proving 1,000 addresses a second lands four in
	// one bucket within a hold about once in 10,000 tries. 4,096 buckets of
	// 4 come to 512 KiB.
	static const int PROVEN_BUCKETS = 4096;
	static const int PROVEN_WAYS = 4;
	// A proof younger than this never gives way to another: a round trip of
	// any honest path and its client's next request (half a second after the
	// first, as ENet resends) fit in it. A proof that finds its bucket full
	// of younger ones is not kept; its client proves again at its next try.
	static const uint32_t PROVEN_HOLD_MSEC = 2000;
	// Requests kept, in a table indexed by a keyed hash of the address,
	// each until another answered request lands on its entry: sized so
	// that under a flood of answered requests a distant player's echo
	// mostly still finds its request and lets it in at once, rather than
	// waiting for ENet's next try (bench/README.md has the figures).
	// 32,768 entries of some 132 bytes, under 5 MiB.
	static const int HINT_TABLE_SIZE = 32768;
	// The cookie's key changes this often; an echo of the period before is
	// still taken, so an answer stays good until the end of the period
	// after its own, 8.2 to 16.4 s, past any round trip and the answers
	// sent again, and no longer, whether its request is kept or not.
	static const uint32_t COOKIE_PERIOD_MSEC = 8192;
	// A request answered this recently is not answered again: a client asks
	// again after half a second at the soonest, and a sender that repeats
	// itself faster costs a look-up each time.
	static const uint32_t RESEND_QUIET_MSEC = 250;
	// A client's first datagram (header with its time, connect command) is
	// 52 bytes; a larger one is not kept, and its sender waits for its own
	// next request.
	static const int HINT_BYTES = 64;
	// A kept request is answered again this often while no echo came, this
	// many times: at half the datagrams lost each way, one request that
	// arrived brings an echo 19 times in 20 (1 - (3/4)^10).
	static const uint32_t ANSWER_AGAIN_MSEC = 150;
	static const int ANSWERS_AGAIN = 10;
	// Answers (first ones and again) one poll sends at most: 100,000 a
	// second at 25 frames a second and more, so that the poll's time, not
	// a count, bounds what a flood costs; honest clients ask for far fewer.
	static const int MAX_ANSWERS_PER_POLL = 4096;
	// How long one poll spends answering first requests at most: half of
	// the poll's reading time, the rest left to read what comes.
	static const uint64_t ANSWER_BUDGET_USEC = 4000;
	// Requests seen lately, a fingerprint each in a table indexed by a keyed
	// hash of sender and connect id, so that a request sent again (an ENet
	// client resends its own 0.5, 1.5 and 3.5 s after the first) is told
	// from a new one and answered even past the poll's budget: the table
	// is sized for an entry to outlive a client's first resends under a
	// flood of new requests (bench/README.md has the figures). 2^20
	// entries of 4 bytes, 4 MiB.
	static const int SEEN_TABLE_SIZE = 1 << 20;
	// Requests waiting to be answered again; past it a request gets its
	// first answer only.
	static const int MAX_ANSWERS_WAITING = 4096;
	// Answers sent again a second at most, whatever the rate of polls: a
	// flood of forged requests, never echoed, would otherwise cost every
	// answer eleven times. Honest clients on a lossy path ask for a few
	// each; past it they have their own next tries.
	static const int ANSWERS_AGAIN_PER_SECOND = 2048;

	enum Verdict {
		// ENet reads the datagram as it came.
		LET_ENET_READ,
		// ENet reads a proven connect request (the datagram, or the request
		// kept that an echo proved, which now stands in its place).
		LET_REQUEST_IN,
		// Dropped here, before ENet does any work for it.
		DROPPED,
	};

	// Forgets every address and draws a new secret. False (reported) when
	// the system gave no random bytes: the door then lets every request
	// through, as ENet alone would.
	bool restart();

	// Starts a poll's budget, and answers again the requests kept that are
	// due (within the budget).
	void begin_poll(ENetHost *p_host);

	// Screens a datagram the host received whose header names no peer: a
	// connect request, the echo of a proof, or something ENet would drop.
	// p_room is whether the game has a slot left; a request is not
	// answered without one, as ENet leaves it when every slot is taken.
	Verdict screen(ENetHost *p_host, bool p_room);

	// The connect id of the request the last LET_REQUEST_IN let in, as the
	// request carries it.
	enet_uint32 get_admitted_connect_id() const { return admitted_connect_id; }

	// The cookie a first answer to this sender carries at p_now
	// (milliseconds of ENet's clock).
	uint32_t cookie(const uint8_t *p_ip16, uint16_t p_port, uint32_t p_now) const;

	// What the door did since its start (for tests and benchmarks).
	uint64_t get_answered() const { return answered; }
	uint64_t get_answered_again() const { return answered_again; }
	uint64_t get_proven() const { return proven_count; }
	uint64_t get_unanswered() const { return unanswered; }

private:
	struct Proven {
		uint8_t ip[16];
		uint16_t port = 0;
		bool used = false;
		// Set once a request went in on the proof: then only that one.
		bool bound = false;
		// Counts the sender's proofs (modulo 256): an answer to it carries
		// a value of the next.
		uint8_t generation = 0;
		enet_uint32 connect_id = 0;
		uint32_t time = 0;
	};
	struct Hint {
		uint8_t ip[16];
		uint16_t port = 0;
		bool used = false;
		// The request's bytes kept; 0 once ENet read them, or when too long.
		uint16_t length = 0;
		uint32_t time = 0;
		// When it was last answered, and how many answers are left to send.
		uint32_t answered_at = 0;
		uint8_t answers_left = 0;
		// As the request carries it (it may be compressed in the bytes).
		enet_uint32 connect_id = 0;
		// The request's header time, which its answers give back.
		uint16_t sent_time = 0;
		// The client's own peer number, which its answers name.
		uint16_t client_peer = 0;
		// Where the answers go, as the socket layer named the sender, and
		// the value they carry, with the period and generation it was made
		// for; spent once an echo of it proved the sender.
		ENetAddress address;
		uint32_t value = 0;
		uint32_t value_period = 0;
		uint8_t generation = 0;
		bool spent = false;
		uint8_t bytes[HINT_BYTES];
	};
	// A kept request waiting to be answered again.
	struct Waiting {
		int hint = 0;
		enet_uint32 connect_id = 0;
		uint32_t due = 0;
	};

	bool open = false;
	uint8_t secret[16];
	uint32_t index_seed = 0;
	Vector<Proven> proven;
	Vector<Hint> hints;
	// A ring of requests to answer again, in the order they are due.
	Vector<Waiting> waiting;
	int waiting_first = 0;
	int waiting_count = 0;
	int answers_this_poll = 0;
	// The time this poll spent answering first requests.
	uint64_t answering_usec = 0;
	Vector<uint32_t> seen;
	// Answers that may be sent again now, and when that was last reckoned.
	int again_allowance = 0;
	uint32_t again_reckoned = 0;
	enet_uint32 admitted_connect_id = 0;
	// The commands of a compressed datagram, once decompressed.
	uint8_t expanded[ENET_PROTOCOL_MAXIMUM_MTU];
	uint64_t answered = 0;
	uint64_t answered_again = 0;
	uint64_t proven_count = 0;
	uint64_t unanswered = 0;

	uint32_t _index(const uint8_t *p_ip16, uint16_t p_port, int p_size) const;
	uint32_t _keyed_value(const uint8_t *p_ip16, uint16_t p_port, uint32_t p_period, uint8_t p_generation) const;
	uint32_t _cookie(const uint8_t *p_ip16, uint16_t p_port, uint32_t p_now, uint8_t p_generation) const;
	bool _is_cookie(const uint8_t *p_ip16, uint16_t p_port, uint32_t p_value, uint32_t p_now, uint8_t p_generation) const;
	Hint *_hint_of(const uint8_t *p_ip16, uint16_t p_port, uint32_t p_now);
	Proven *_proven_of(const uint8_t *p_ip16, uint16_t p_port, uint32_t p_now);
	// Keeps the address proven, at p_generation; bound to p_connect_id
	// when p_bind.
	void _prove(const uint8_t *p_ip16, uint16_t p_port, bool p_bind, enet_uint32 p_connect_id, uint8_t p_generation, uint32_t p_now);
	// The value an echo brings back, or false when the datagram is no echo.
	static bool _read_echo(const uint8_t *p_commands, size_t p_length, uint32_t &r_value);
	void _remember(ENetHost *p_host, const ENetProtocolConnect &p_request, uint16_t p_sent_time, const uint8_t *p_ip16, uint16_t p_port, uint8_t p_generation, uint32_t p_now);
	void _recall(ENetHost *p_host, Hint &r_hint);
	void _send_answer(ENetHost *p_host, const Hint &p_hint, uint32_t p_now);
	void _wait_for_echo(int p_hint, enet_uint32 p_connect_id, uint32_t p_due);
	bool _ensure_tables();
	// Whether this request was seen lately; marks it seen.
	bool _seen_before(const uint8_t *p_ip16, uint16_t p_port, enet_uint32 p_connect_id);
};
