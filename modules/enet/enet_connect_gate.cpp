#include "modules/enet/enet_connect_gate.h"

#include "core/error_macros.h"
#include "core/hashfuncs.h"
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
	answered = 0;
	proven_count = 0;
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

ENetConnectGate::AddressKeys ENetConnectGate::_address_keys(const uint8_t *p_ip16, uint16_t p_port, uint32_t p_time) const {
	const uint32_t period = p_time / VALUE_PERIOD_MSEC;
	uint8_t input[sizeof(secret) + 4 + 16 + 2];
	memcpy(input, secret, sizeof(secret));
	uint8_t *at = input + sizeof(secret);
	for (int i = 0; i < 4; i++) {
		*at++ = uint8_t(period >> (8 * i));
	}
	memcpy(at, p_ip16, 16);
	at += 16;
	*at++ = uint8_t(p_port);
	*at++ = uint8_t(p_port >> 8);
	sha256_context context;
	sha256_init(&context);
	sha256_hash(&context, input, sizeof(input));
	uint8_t digest[32];
	sha256_done(&context, digest);
	AddressKeys keys;
	keys.high = uint16_t((digest[0] << 8) | digest[1]);
	for (int i = 0; i < 8; i++) {
		keys.connect_key = (keys.connect_key << 8) | digest[2 + i];
	}
	// Odd, as the multiply-shift hash wants it.
	keys.connect_key |= 1;
	return keys;
}

// A multiply-shift hash under a key the sender never learns: another
// connect id gives a value that cannot be told in advance.
uint16_t ENetConnectGate::_connect_half(uint64_t p_connect_key, enet_uint32 p_connect_id) {
	return uint16_t((p_connect_key * (uint64_t(p_connect_id) | (uint64_t(1) << 32))) >> 48);
}

uint32_t ENetConnectGate::proof_value(const uint8_t *p_ip16, uint16_t p_port, enet_uint32 p_connect_id, uint32_t p_time) const {
	const AddressKeys keys = _address_keys(p_ip16, p_port, p_time);
	return (uint32_t(keys.high) << 16) | _connect_half(keys.connect_key, p_connect_id);
}

uint32_t ENetConnectGate::_index(const uint8_t *p_ip16, uint16_t p_port, int p_size) const {
	return hash_djb2_one_32(p_port, hash_djb2_buffer(p_ip16, 16, index_seed)) % uint32_t(p_size);
}

bool ENetConnectGate::_ensure_tables() {
	if (!proven.empty()) {
		return true;
	}
	if (proven.resize(PROVEN_TABLE_SIZE) != OK || hints.resize(HINT_TABLE_SIZE) != OK) {
		proven.clear();
		hints.clear();
		REPORT_ERROR("ENet server: no memory for the connect proof's tables; connect requests go to ENet unproven.");
		return false;
	}
	return true;
}

bool ENetConnectGate::_is_proven(const uint8_t *p_ip16, uint16_t p_port, enet_uint32 p_connect_id, uint32_t p_now) const {
	const Proven &entry = proven[int(_index(p_ip16, p_port, PROVEN_TABLE_SIZE))];
	return entry.used && entry.port == p_port && memcmp(entry.ip, p_ip16, 16) == 0 && ENET_TIME_DIFFERENCE(p_now, entry.time) < PROVEN_MSEC && _connect_half(entry.connect_key, p_connect_id) == entry.low;
}

bool ENetConnectGate::_read_proof(const uint8_t *p_commands, size_t p_length, const uint8_t *p_ip16, uint16_t p_port, uint32_t p_now, Proven &r_proven) const {
	// The keys of this period, and of the last for an answer sent before
	// the period turned.
	const AddressKeys now_keys = _address_keys(p_ip16, p_port, p_now);
	const AddressKeys last_keys = _address_keys(p_ip16, p_port, p_now - VALUE_PERIOD_MSEC);
	for (size_t at = 0; at + sizeof(ENetProtocolAcknowledge) <= p_length; at += sizeof(ENetProtocolAcknowledge)) {
		const uint8_t *command = p_commands + at;
		if ((command[0] & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_ACKNOWLEDGE) {
			return false;
		}
		const uint16_t sequence = read16(command + offsetof(ENetProtocolAcknowledge, header.reliableSequenceNumber));
		const uint16_t echoed = read16(command + offsetof(ENetProtocolAcknowledge, receivedReliableSequenceNumber));
		if (command[1] != 0xFF || sequence != echoed) {
			continue;
		}
		const AddressKeys *keys = sequence == now_keys.high ? &now_keys : (sequence == last_keys.high ? &last_keys : nullptr);
		if (!keys) {
			continue;
		}
		memcpy(r_proven.ip, p_ip16, 16);
		r_proven.port = p_port;
		r_proven.used = true;
		r_proven.low = read16(command + offsetof(ENetProtocolAcknowledge, receivedSentTime));
		r_proven.connect_key = keys->connect_key;
		r_proven.time = p_now;
		return true;
	}
	return false;
}

bool ENetConnectGate::_answered_lately(const uint8_t *p_ip16, uint16_t p_port, enet_uint32 p_connect_id, uint32_t p_now) const {
	const Hint &hint = hints[int(_index(p_ip16, p_port, HINT_TABLE_SIZE))];
	return hint.length > 0 && hint.port == p_port && hint.connect_id == p_connect_id && memcmp(hint.ip, p_ip16, 16) == 0 && ENET_TIME_DIFFERENCE(p_now, hint.time) < RESEND_QUIET_MSEC;
}

void ENetConnectGate::_remember(ENetHost *p_host, const uint8_t *p_ip16, uint16_t p_port, enet_uint32 p_connect_id, uint32_t p_now) {
	Hint &hint = hints.write_proxy[int(_index(p_ip16, p_port, HINT_TABLE_SIZE))];
	if (p_host->receivedDataLength > size_t(HINT_BYTES)) {
		// Too long to keep: the sender's own next request goes in.
		return;
	}
	memcpy(hint.ip, p_ip16, 16);
	hint.port = p_port;
	hint.time = p_now;
	hint.connect_id = p_connect_id;
	hint.length = uint16_t(p_host->receivedDataLength);
	memcpy(hint.bytes, p_host->receivedData, p_host->receivedDataLength);
}

bool ENetConnectGate::_recall(ENetHost *p_host, const Proven &p_proven, uint32_t p_now) {
	Hint &hint = hints.write_proxy[int(_index(p_proven.ip, p_proven.port, HINT_TABLE_SIZE))];
	if (hint.length == 0 || hint.port != p_proven.port || memcmp(hint.ip, p_proven.ip, 16) != 0 || ENET_TIME_DIFFERENCE(p_now, hint.time) >= PROVEN_MSEC) {
		return false;
	}
	// The request the echo answers, not another from the same address.
	if (_connect_half(p_proven.connect_key, hint.connect_id) != p_proven.low) {
		return false;
	}
	// ENet reads the request in place of the echo, from the same sender.
	memcpy(p_host->packetData[0], hint.bytes, hint.length);
	p_host->receivedData = p_host->packetData[0];
	p_host->receivedDataLength = hint.length;
	hint.length = 0;
	return true;
}

void ENetConnectGate::_answer(ENetHost *p_host, const ENetProtocolConnect &p_request, uint16_t p_sent_time, const uint8_t *p_ip16, uint16_t p_port, uint32_t p_now) {
	const uint16_t client_peer = ENET_NET_TO_HOST_16(p_request.outgoingPeerID);
	if (client_peer >= ENET_PROTOCOL_MAXIMUM_PEER_ID) {
		// Names no peer of its own host: nothing could read the answer.
		return;
	}
	const uint32_t value = proof_value(p_ip16, p_port, p_request.connectID, p_now);
	ProofRequest answer;
	memset(&answer, 0, sizeof(answer));
	// A connecting client checks no session on what it receives.
	answer.header.peerID = ENET_HOST_TO_NET_16(client_peer | ENET_PROTOCOL_HEADER_FLAG_SENT_TIME);
	answer.header.sentTime = ENET_HOST_TO_NET_16(uint16_t(value));
	answer.acknowledge.header.command = ENET_PROTOCOL_COMMAND_ACKNOWLEDGE | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE;
	answer.acknowledge.header.channelID = 0xFF;
	answer.acknowledge.header.reliableSequenceNumber = ENET_HOST_TO_NET_16(uint16_t(value >> 16));
	// Never the request's own number, so that the client keeps its request
	// and asks again; its own time, so that it measures its round trip.
	answer.acknowledge.receivedReliableSequenceNumber = ENET_HOST_TO_NET_16(uint16_t(ENET_NET_TO_HOST_16(p_request.header.reliableSequenceNumber) ^ 0x8000));
	answer.acknowledge.receivedSentTime = ENET_HOST_TO_NET_16(p_sent_time);
	ENetBuffer buffer;
	buffer.data = &answer;
	buffer.dataLength = sizeof(answer);
	// A full send buffer loses the answer as the network might: the client
	// asks again.
	enet_socket_send(p_host->socket, &p_host->receivedAddress, &buffer, 1);
	answered++;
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
	const IP_Address ip = enet_layer::get_address_ip(p_host->receivedAddress);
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
			if (_is_proven(ip16, port, request.connectID, now)) {
				return LET_ENET_READ;
			}
			if (_answered_lately(ip16, port, request.connectID, now)) {
				return DROPPED;
			}
			_remember(p_host, ip16, port, request.connectID, now);
			_answer(p_host, request, sent_time, ip16, port, now);
			return DROPPED;
		}
		case ENET_PROTOCOL_COMMAND_ACKNOWLEDGE: {
			Proven echo;
			if (!_ensure_tables() || !_read_proof(commands, commands_length, ip16, port, now, echo)) {
				return DROPPED;
			}
			proven.write_proxy[int(_index(ip16, port, PROVEN_TABLE_SIZE))] = echo;
			proven_count++;
			return p_room && _recall(p_host, echo, now) ? LET_ENET_READ : DROPPED;
		}
		default: {
			// ENet reads nothing but a connect request without a peer.
			return DROPPED;
		}
	}
}
