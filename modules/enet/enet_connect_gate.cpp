#include "modules/enet/enet_connect_gate.h"

#include "core/error_macros.h"
#include "core/hashfuncs.h"
#include "core/os/os.h"
#include "core/sha256.h"
#include "modules/enet/enet_socket_layer.h"

#include <enet/time.h>

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace {

uint16_t read16(const uint8_t *p_at) {
	return uint16_t((p_at[0] << 8) | p_at[1]);
}

// The answer to an unproven request: ENet's header with its sent time and
// one acknowledgement that asks to be acknowledged.
struct ENET_PACKED ProofRequest {
	ENetProtocolHeader header;
	ENetProtocolAcknowledge acknowledge;
};

} // namespace

bool ENetConnectGate::restart() {
	proven.clear();
	hints.clear();
	waiting.clear();
	seen.clear();
	waiting_first = 0;
	waiting_count = 0;
	answers_this_poll = 0;
	again_allowance = 0;
	again_reckoned = enet_time_get();
	answered = 0;
	answered_again = 0;
	proven_count = 0;
	unanswered = 0;
	uint8_t drawn[sizeof(secret) + sizeof(index_seed)];
	size_t filled = 0;
	while (filled < sizeof(drawn)) {
		const ssize_t got = getrandom(drawn + filled, sizeof(drawn) - filled, 0);
		if (got < 0 && errno == EINTR) {
			continue;
		}
		if (got <= 0) {
			open = false;
			REPORT_ERROR("ENet server: the system gave no random bytes for the connect proof; connect requests go to ENet unproven.");
			return false;
		}
		filled += size_t(got);
	}
	memcpy(secret, drawn, sizeof(secret));
	memcpy(&index_seed, drawn + sizeof(secret), sizeof(index_seed));
	memset(drawn, 0, sizeof(drawn));
	open = true;
	return true;
}

uint32_t ENetConnectGate::_keyed_value(const uint8_t *p_ip16, uint16_t p_port, uint32_t p_period, uint8_t p_generation) const {
	uint8_t input[sizeof(secret) + 16 + 2 + 4 + 1];
	memcpy(input, secret, sizeof(secret));
	uint8_t *at = input + sizeof(secret);
	memcpy(at, p_ip16, 16);
	at += 16;
	*at++ = uint8_t(p_port);
	*at++ = uint8_t(p_port >> 8);
	memcpy(at, &p_period, 4);
	at += 4;
	*at = p_generation;
	sha256_context context;
	sha256_init(&context);
	// The first proof of a sender keys without the generation.
	sha256_hash(&context, input, p_generation == 0 ? sizeof(input) - 1 : sizeof(input));
	uint8_t digest[32];
	sha256_done(&context, digest);
	return (uint32_t(digest[0]) << 24) | (uint32_t(digest[1]) << 16) | (uint32_t(digest[2]) << 8) | uint32_t(digest[3]);
}

uint32_t ENetConnectGate::cookie(const uint8_t *p_ip16, uint16_t p_port, uint32_t p_now) const {
	return _cookie(p_ip16, p_port, p_now, 0);
}

uint32_t ENetConnectGate::_cookie(const uint8_t *p_ip16, uint16_t p_port, uint32_t p_now, uint8_t p_generation) const {
	const uint32_t period = p_now / COOKIE_PERIOD_MSEC;
	return (_keyed_value(p_ip16, p_port, period, p_generation) & ~uint32_t(1)) | (period & 1);
}

// The period bit says which of the two periods' keys made it, so that one
// value is weighed.
bool ENetConnectGate::_is_cookie(const uint8_t *p_ip16, uint16_t p_port, uint32_t p_value, uint32_t p_now, uint8_t p_generation) const {
	uint32_t period = p_now / COOKIE_PERIOD_MSEC;
	if ((period & 1) != (p_value & 1)) {
		period--;
	}
	return ((_keyed_value(p_ip16, p_port, period, p_generation) & ~uint32_t(1)) | (period & 1)) == p_value;
}

// A value made in p_period is good in that period and the next, as
// _is_cookie weighs it.
static bool _period_holds(uint32_t p_period, uint32_t p_now) {
	return p_now / ENetConnectGate::COOKIE_PERIOD_MSEC - p_period <= 1;
}

uint32_t ENetConnectGate::_index(const uint8_t *p_ip16, uint16_t p_port, int p_size) const {
	return hash_djb2_one_32(p_port, hash_djb2_buffer(p_ip16, 16, index_seed)) % uint32_t(p_size);
}

bool ENetConnectGate::_ensure_tables() {
	if (!proven.empty()) {
		return true;
	}
	if (proven.resize(PROVEN_BUCKETS * PROVEN_WAYS) != OK || hints.resize(HINT_TABLE_SIZE) != OK || waiting.resize(MAX_ANSWERS_WAITING) != OK || seen.resize(SEEN_TABLE_SIZE) != OK) {
		proven.clear();
		hints.clear();
		waiting.clear();
		seen.clear();
		REPORT_ERROR("ENet server: no memory for the connect proof's tables; connect requests go to ENet unproven.");
		return false;
	}
	return true;
}

bool ENetConnectGate::_seen_before(const uint8_t *p_ip16, uint16_t p_port, enet_uint32 p_connect_id) {
	const uint32_t hash = hash_djb2_one_32(p_connect_id, hash_djb2_one_32(p_port, hash_djb2_buffer(p_ip16, 16, index_seed)));
	// The index from the low bits, the fingerprint from the high ones
	// (never 0, which an empty entry holds).
	uint32_t &entry = seen.write_proxy[int(hash % uint32_t(SEEN_TABLE_SIZE))];
	const uint32_t fingerprint = hash_djb2_one_32(hash, index_seed) | 1;
	const bool before = entry == fingerprint;
	entry = fingerprint;
	return before;
}

ENetConnectGate::Hint *ENetConnectGate::_hint_of(const uint8_t *p_ip16, uint16_t p_port, uint32_t p_now) {
	Hint &hint = hints.write_proxy[int(_index(p_ip16, p_port, HINT_TABLE_SIZE))];
	if (!hint.used || hint.port != p_port || memcmp(hint.ip, p_ip16, 16) != 0 || ENET_TIME_DIFFERENCE(p_now, hint.time) >= PROVEN_MSEC) {
		return nullptr;
	}
	return &hint;
}

ENetConnectGate::Proven *ENetConnectGate::_proven_of(const uint8_t *p_ip16, uint16_t p_port, uint32_t p_now) {
	Proven *bucket = proven.ptrw() + int(_index(p_ip16, p_port, PROVEN_BUCKETS)) * PROVEN_WAYS;
	for (int way = 0; way < PROVEN_WAYS; way++) {
		Proven &entry = bucket[way];
		if (entry.used && entry.port == p_port && memcmp(entry.ip, p_ip16, 16) == 0) {
			return ENET_TIME_DIFFERENCE(p_now, entry.time) < PROVEN_MSEC ? &entry : nullptr;
		}
	}
	return nullptr;
}

void ENetConnectGate::_prove(const uint8_t *p_ip16, uint16_t p_port, bool p_bind, enet_uint32 p_connect_id, uint8_t p_generation, uint32_t p_now) {
	Proven *bucket = proven.ptrw() + int(_index(p_ip16, p_port, PROVEN_BUCKETS)) * PROVEN_WAYS;
	Proven *entry = nullptr;
	for (int way = 0; way < PROVEN_WAYS && !entry; way++) {
		if (bucket[way].used && bucket[way].port == p_port && memcmp(bucket[way].ip, p_ip16, 16) == 0) {
			entry = &bucket[way];
		}
	}
	if (!entry) {
		// The oldest way gives way, unless it is within its hold.
		for (int way = 0; way < PROVEN_WAYS; way++) {
			Proven &candidate = bucket[way];
			if (!candidate.used) {
				entry = &candidate;
				break;
			}
			if (!entry || ENET_TIME_DIFFERENCE(p_now, candidate.time) > ENET_TIME_DIFFERENCE(p_now, entry->time)) {
				entry = &candidate;
			}
		}
		if (entry->used && ENET_TIME_DIFFERENCE(p_now, entry->time) < PROVEN_HOLD_MSEC) {
			return;
		}
		memcpy(entry->ip, p_ip16, 16);
		entry->port = p_port;
		entry->used = true;
		proven_count++;
	}
	entry->bound = p_bind;
	entry->connect_id = p_connect_id;
	entry->generation = p_generation;
	entry->time = p_now;
}

// Only the first command is read: every datagram is one try, whatever it
// holds. A client's echo leads with its acknowledgements.
bool ENetConnectGate::_read_echo(const uint8_t *p_commands, size_t p_length, uint32_t &r_value) {
	if (p_length < sizeof(ENetProtocolAcknowledge) || (p_commands[0] & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_ACKNOWLEDGE || p_commands[1] != 0xFF) {
		return false;
	}
	const uint16_t sequence = read16(p_commands + offsetof(ENetProtocolAcknowledge, header.reliableSequenceNumber));
	const uint16_t echoed = read16(p_commands + offsetof(ENetProtocolAcknowledge, receivedReliableSequenceNumber));
	if (sequence != echoed) {
		return false;
	}
	r_value = (uint32_t(sequence) << 16) | read16(p_commands + offsetof(ENetProtocolAcknowledge, receivedSentTime));
	return true;
}

void ENetConnectGate::_remember(ENetHost *p_host, const ENetProtocolConnect &p_request, uint16_t p_sent_time, const uint8_t *p_ip16, uint16_t p_port, uint8_t p_generation, uint32_t p_now) {
	const int index = int(_index(p_ip16, p_port, HINT_TABLE_SIZE));
	Hint &hint = hints.write_proxy[index];
	const bool same_sender = hint.used && hint.port == p_port && memcmp(hint.ip, p_ip16, 16) == 0;
	// The same request asked again while its answers still go out.
	const bool answering = same_sender && hint.connect_id == p_request.connectID && hint.answers_left > 0;
	hint.used = true;
	memcpy(hint.ip, p_ip16, 16);
	hint.port = p_port;
	hint.time = p_now;
	hint.connect_id = p_request.connectID;
	hint.sent_time = p_sent_time;
	hint.client_peer = ENET_NET_TO_HOST_16(p_request.outgoingPeerID);
	hint.address = p_host->receivedAddress;
	// The same request answered again keeps its value while that holds, so
	// that the echo of any of its answers proves it.
	if (!answering || hint.generation != p_generation || hint.value_period != p_now / COOKIE_PERIOD_MSEC) {
		hint.value = _cookie(p_ip16, p_port, p_now, p_generation);
		hint.value_period = p_now / COOKIE_PERIOD_MSEC;
		hint.generation = p_generation;
	}
	hint.spent = false;
	hint.answers_left = ANSWERS_AGAIN;
	// Too long to keep: the request is answered all the same, and the
	// sender's own next one goes in once proven.
	hint.length = uint16_t(p_host->receivedDataLength <= size_t(HINT_BYTES) ? p_host->receivedDataLength : 0);
	if (hint.length > 0) {
		memcpy(hint.bytes, p_host->receivedData, hint.length);
	}
	if (!answering) {
		_wait_for_echo(index, hint.connect_id, p_now + ANSWER_AGAIN_MSEC);
	}
}

void ENetConnectGate::_recall(ENetHost *p_host, Hint &r_hint) {
	// ENet reads the request in place of the echo, from the same sender.
	memcpy(p_host->packetData[0], r_hint.bytes, r_hint.length);
	p_host->receivedData = p_host->packetData[0];
	p_host->receivedDataLength = r_hint.length;
	r_hint.length = 0;
	r_hint.answers_left = 0;
}

void ENetConnectGate::_send_answer(ENetHost *p_host, const Hint &p_hint, uint32_t p_now) {
	// The sender's name in the host's table may have gone to another
	// address since (IPv6 senders share it): then nothing is sent.
	const IP_Address named = enet_layer::get_address_ip(p_host, p_hint.address);
	if (!named.is_valid() || memcmp(named.get_ipv6(), p_hint.ip, 16) != 0) {
		return;
	}
	const uint32_t value = p_hint.value;
	ProofRequest answer;
	memset(&answer, 0, sizeof(answer));
	// A connecting client checks no session on what it receives.
	answer.header.peerID = ENET_HOST_TO_NET_16(p_hint.client_peer | ENET_PROTOCOL_HEADER_FLAG_SENT_TIME);
	answer.header.sentTime = ENET_HOST_TO_NET_16(uint16_t(value));
	answer.acknowledge.header.command = ENET_PROTOCOL_COMMAND_ACKNOWLEDGE | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE;
	answer.acknowledge.header.channelID = 0xFF;
	answer.acknowledge.header.reliableSequenceNumber = ENET_HOST_TO_NET_16(uint16_t(value >> 16));
	// Never the request's own number (its first command is number 1), so
	// that the client keeps its request and asks again.
	answer.acknowledge.receivedReliableSequenceNumber = ENET_HOST_TO_NET_16(uint16_t(0x8001));
	// The client's own time, moved on by how long the request was held
	// here, so that it measures the path's round trip.
	answer.acknowledge.receivedSentTime = ENET_HOST_TO_NET_16(uint16_t(p_hint.sent_time + uint16_t(p_now - p_hint.time)));
	ENetBuffer buffer;
	buffer.data = &answer;
	buffer.dataLength = sizeof(answer);
	// A full send buffer loses the answer as the network might: the client
	// asks again.
	enet_socket_send(p_host->socket, &p_hint.address, &buffer, 1);
	answers_this_poll++;
}

void ENetConnectGate::_wait_for_echo(int p_hint, enet_uint32 p_connect_id, uint32_t p_due) {
	if (waiting_count >= waiting.size()) {
		return;
	}
	Waiting &w = waiting.write_proxy[(waiting_first + waiting_count) % waiting.size()];
	w.hint = p_hint;
	w.connect_id = p_connect_id;
	w.due = p_due;
	waiting_count++;
}

void ENetConnectGate::begin_poll(ENetHost *p_host) {
	answers_this_poll = 0;
	answering_usec = 0;
	if (!open || waiting_count == 0) {
		return;
	}
	const uint32_t now = enet_time_get();
	const uint32_t elapsed = ENET_TIME_DIFFERENCE(now, again_reckoned);
	if (elapsed > 0) {
		again_reckoned = now;
		again_allowance = int(MIN(int64_t(again_allowance) + int64_t(elapsed) * ANSWERS_AGAIN_PER_SECOND / 1000, int64_t(ANSWERS_AGAIN_PER_SECOND)));
	}
	// Every entry waits the same time, so the ring is in the order due.
	while (waiting_count > 0 && answers_this_poll < MAX_ANSWERS_PER_POLL && again_allowance > 0) {
		const Waiting w = waiting[waiting_first];
		if (ENET_TIME_LESS(now, w.due)) {
			break;
		}
		waiting_first = (waiting_first + 1) % waiting.size();
		waiting_count--;
		Hint &hint = hints.write_proxy[w.hint];
		// Proven, replaced by another request, answered enough, or its
		// value no longer good.
		if (!hint.used || hint.connect_id != w.connect_id || hint.answers_left == 0 || hint.spent || !_period_holds(hint.value_period, now) || ENET_TIME_DIFFERENCE(now, hint.time) >= PROVEN_MSEC) {
			continue;
		}
		hint.answers_left--;
		_send_answer(p_host, hint, now);
		again_allowance--;
		answered_again++;
		if (hint.answers_left > 0) {
			_wait_for_echo(w.hint, w.connect_id, now + ANSWER_AGAIN_MSEC);
		}
	}
}

ENetConnectGate::Verdict ENetConnectGate::screen(ENetHost *p_host, bool p_room) {
	if (!open) {
		return LET_ENET_READ;
	}
	const uint8_t *data = p_host->receivedData;
	const size_t length = p_host->receivedDataLength;
	if (length < 2) {
		return DROPPED;
	}
	const uint16_t field = read16(data);
	size_t header_size = (field & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? sizeof(ENetProtocolHeader) : offsetof(ENetProtocolHeader, sentTime);
	if (p_host->checksum) {
		header_size += sizeof(enet_uint32);
	}
	if (length < header_size) {
		return DROPPED;
	}
	const uint16_t sent_time = (field & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? read16(data + offsetof(ENetProtocolHeader, sentTime)) : 0;
	const uint8_t *commands = data + header_size;
	size_t commands_length = length - header_size;
	if (field & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) {
		if (!p_host->compressor.context || !p_host->compressor.decompress) {
			return DROPPED;
		}
		const size_t expanded_length = p_host->compressor.decompress(p_host->compressor.context, commands, commands_length, expanded, sizeof(expanded));
		if (expanded_length == 0 || expanded_length > sizeof(expanded)) {
			return DROPPED;
		}
		commands = expanded;
		commands_length = expanded_length;
	}
	if (commands_length < sizeof(ENetProtocolCommandHeader)) {
		return DROPPED;
	}
	// Keyed by the sender's whole address, as the socket layer gives it.
	const IP_Address ip = enet_layer::get_address_ip(p_host, p_host->receivedAddress);
	if (!ip.is_valid()) {
		return DROPPED;
	}
	const uint8_t *ip16 = ip.get_ipv6();
	const uint16_t port = p_host->receivedAddress.port;
	const uint32_t now = p_host->serviceTime;

	switch (commands[0] & ENET_PROTOCOL_COMMAND_MASK) {
		case ENET_PROTOCOL_COMMAND_CONNECT: {
			if (commands_length < sizeof(ENetProtocolConnect) || !p_room) {
				return DROPPED;
			}
			if (!_ensure_tables()) {
				return LET_ENET_READ;
			}
			ENetProtocolConnect request;
			memcpy(&request, commands, sizeof(request));
			admitted_connect_id = request.connectID;
			Proven *entry = _proven_of(ip16, port, now);
			if (entry && (!entry->bound || entry->connect_id == request.connectID)) {
				entry->bound = true;
				entry->connect_id = request.connectID;
				return LET_REQUEST_IN;
			}
			// Another request of a sender whose proof went to one: answered
			// with a value of the next generation, so that the old proof,
			// echoed again, is told from the new one.
			const uint8_t generation = entry ? uint8_t(entry->generation + 1) : 0;
			Hint *hint = _hint_of(ip16, port, now);
			if (hint && hint->connect_id == request.connectID && ENET_TIME_DIFFERENCE(now, hint->answered_at) < RESEND_QUIET_MSEC) {
				return DROPPED;
			}
			if (ENET_NET_TO_HOST_16(request.outgoingPeerID) >= ENET_PROTOCOL_MAXIMUM_PEER_ID) {
				// Names no peer of its own host: nothing could read the answer.
				return DROPPED;
			}
			const bool resent = _seen_before(ip16, port, request.connectID);
			if (answers_this_poll >= MAX_ANSWERS_PER_POLL || (!resent && answering_usec >= ANSWER_BUDGET_USEC)) {
				unanswered++;
				return DROPPED;
			}
			const uint64_t started = OS::get_singleton()->get_ticks_usec();
			_remember(p_host, request, sent_time, ip16, port, generation, now);
			Hint &kept = hints.write_proxy[int(_index(ip16, port, HINT_TABLE_SIZE))];
			kept.answered_at = now;
			_send_answer(p_host, kept, now);
			answering_usec += OS::get_singleton()->get_ticks_usec() - started;
			answered++;
			return DROPPED;
		}
		case ENET_PROTOCOL_COMMAND_ACKNOWLEDGE: {
			uint32_t value = 0;
			if (!proven.size() || !_read_echo(commands, commands_length, value)) {
				return DROPPED;
			}
			Hint *hint = _hint_of(ip16, port, now);
			const Proven *entry = _proven_of(ip16, port, now);
			// An echo proves one request: of a sender already proven, only
			// an answer of the next generation proves again.
			const uint8_t generation = entry ? uint8_t(entry->generation + 1) : 0;
			// The kept request's own cookie costs no hash, while it holds.
			const bool kept_value = hint && value == hint->value && hint->generation == generation && _period_holds(hint->value_period, now);
			if (kept_value && hint->spent) {
				// Its echo came already: this one is a replay.
				return DROPPED;
			}
			if (!kept_value && !_is_cookie(ip16, port, value, now, generation)) {
				return DROPPED;
			}
			const bool hint_answered = hint && hint->generation == generation;
			if (hint_answered) {
				hint->spent = true;
			}
			if (!hint_answered || hint->length == 0 || !p_room) {
				// The proof is kept: the client's next request goes in.
				if (hint) {
					hint->answers_left = 0;
				}
				_prove(ip16, port, false, 0, generation, now);
				return DROPPED;
			}
			_prove(ip16, port, true, hint->connect_id, generation, now);
			admitted_connect_id = hint->connect_id;
			_recall(p_host, *hint);
			return LET_REQUEST_IN;
		}
		default: {
			// ENet reads nothing but a connect request without a peer.
			return DROPPED;
		}
	}
}
