/*
 * Records the signals of ENet peers, builds raw handshake datagrams and polls hosts until a
 * condition holds. Tests register the types first, because a log is connected to a peer by method
 * name and those names resolve through ClassDB. After that, polling a peer makes it emit, and its
 * log appends each signal to one list in the order it came. The datagram builders touch no socket:
 * they return bytes laid out as ENet puts them on the wire, and the caller sends them.
 */
#pragma once

#include "core/class_db.h"
#include "core/object.h"
#include "core/os/os.h"
#include "modules/enet/networked_multiplayer_enet.h"
#include "modules/enet/register_types.h"
#include "support/free_port.h"

#include <enet/enet.h>
#include <enet/protocol.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace tandu_test {

// Records the signals of the peers it is connected to, as "name id" texts.
class ENetSignalLog : public Object {
	TDCLASS(ENetSignalLog, Object);

public:
	std::vector<std::string> events;
	void on_id(int p_id, const String &p_signal) { events.push_back(std::string(p_signal.utf8().get_data()) + " " + std::to_string(p_id)); }
	void on_plain(const String &p_signal) { events.push_back(std::string(p_signal.utf8().get_data())); }

	// Each signal is bound to its own name, which arrives after the signal's own arguments, so one
	// handler can serve several signals. For example, peer_connected with id 5 calls on_id(5,
	// "peer_connected") and is kept as "peer_connected 5".
	void watch(Object *p_peer) {
		for (const char *name : { "peer_connected", "peer_disconnected" }) {
			Vector<Variant> binds;
			binds.push_back(String(name));
			p_peer->connect(name, this, "on_id", binds);
		}
		for (const char *name : { "server_disconnected", "connection_succeeded", "connection_failed" }) {
			Vector<Variant> binds;
			binds.push_back(String(name));
			p_peer->connect(name, this, "on_plain", binds);
		}
	}
	// Matches the whole text, so "peer_connected 1" is not found in "peer_connected 12".
	bool has(const std::string &p_event) const {
		for (const std::string &e : events) {
			if (e == p_event) {
				return true;
			}
		}
		return false;
	}

	static void ensure_registered() {
		if (!ClassDB::class_exists("ENetSignalLog")) {
			ClassDB::register_class<ENetSignalLog>();
		}
	}

protected:
	static void _bind_methods() {
		ClassDB::bind_method("on_id", &ENetSignalLog::on_id);
		ClassDB::bind_method("on_plain", &ENetSignalLog::on_plain);
	}
};

inline void ensure_enet_registered() {
	if (!ClassDB::class_exists("NetworkedMultiplayerENet")) {
		register_enet_types();
	}
	ENetSignalLog::ensure_registered();
}

using tandu_test::free_udp_port;

// One ENet connect request as a client's first datagram has it; p_data is
// what the server's peer keeps as its event data.
inline std::vector<uint8_t> connect_datagram(enet_uint32 p_connect_id, uint16_t p_sent_time = 77, enet_uint32 p_data = 4321) {
	// Packed, so no padding comes between the fields and the struct's bytes can be copied out as
	// the datagram.
	struct ENET_PACKED {
		ENetProtocolHeader header;
		ENetProtocolConnect connect;
	} d;
	memset(&d, 0, sizeof(d));
	// The maximum peer id stands for a sender that has no peer slot yet. The flag says that a sent
	// time follows; without it ENet would read the command two bytes early.
	d.header.peerID = ENET_HOST_TO_NET_16(ENET_PROTOCOL_MAXIMUM_PEER_ID | ENET_PROTOCOL_HEADER_FLAG_SENT_TIME);
	d.header.sentTime = ENET_HOST_TO_NET_16(p_sent_time);
	d.connect.header.command = ENET_PROTOCOL_COMMAND_CONNECT | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE;
	d.connect.header.channelID = 0xFF;
	d.connect.header.reliableSequenceNumber = ENET_HOST_TO_NET_16(1);
	d.connect.incomingSessionID = 0xFF;
	d.connect.outgoingSessionID = 0xFF;
	d.connect.mtu = ENET_HOST_TO_NET_32(1400);
	d.connect.windowSize = ENET_HOST_TO_NET_32(ENET_PROTOCOL_MAXIMUM_WINDOW_SIZE);
	d.connect.channelCount = ENET_HOST_TO_NET_32(NetworkedMultiplayerENet::SYSCH_MAX);
	d.connect.packetThrottleInterval = ENET_HOST_TO_NET_32(ENET_PEER_PACKET_THROTTLE_INTERVAL);
	d.connect.packetThrottleAcceleration = ENET_HOST_TO_NET_32(2);
	d.connect.packetThrottleDeceleration = ENET_HOST_TO_NET_32(2);
	// Left in host order, unlike its neighbours: ENet treats the connect id as opaque and only
	// compares or returns it.
	d.connect.connectID = p_connect_id;
	d.connect.data = ENET_HOST_TO_NET_32(p_data);
	const uint8_t *bytes = (const uint8_t *)&d;
	return std::vector<uint8_t>(bytes, bytes + sizeof(d));
}

// What an ENet client sends back for an answer that asks to be
// acknowledged: its sequence number and its datagram's sent time.
inline std::vector<uint8_t> echo_of(const std::vector<uint8_t> &p_answer, uint32_t p_tamper = 0) {
	// The answer must have at least 8 bytes, which is not checked here. Its sent time is at bytes
	// 2 and 3 and its sequence number at 6 and 7, high byte first. The low half of p_tamper flips
	// bits of the time and the high half bits of the sequence: 0x00010000 changes only the
	// sequence, and 0 keeps both.
	const uint16_t sent_time = uint16_t((p_answer[2] << 8) | p_answer[3]) ^ uint16_t(p_tamper);
	const uint16_t sequence = uint16_t((p_answer[6] << 8) | p_answer[7]) ^ uint16_t(p_tamper >> 16);
	struct ENET_PACKED {
		// Just the peer id, with no sent time after it, so the flag for one stays unset below.
		enet_uint16 peer_id;
		ENetProtocolAcknowledge acknowledge;
	} d;
	memset(&d, 0, sizeof(d));
	d.peer_id = ENET_HOST_TO_NET_16(ENET_PROTOCOL_MAXIMUM_PEER_ID);
	d.acknowledge.header.command = ENET_PROTOCOL_COMMAND_ACKNOWLEDGE;
	d.acknowledge.header.channelID = 0xFF;
	d.acknowledge.header.reliableSequenceNumber = ENET_HOST_TO_NET_16(sequence);
	d.acknowledge.receivedReliableSequenceNumber = ENET_HOST_TO_NET_16(sequence);
	d.acknowledge.receivedSentTime = ENET_HOST_TO_NET_16(sent_time);
	const uint8_t *bytes = (const uint8_t *)&d;
	return std::vector<uint8_t>(bytes, bytes + sizeof(d));
}

// Polls until the condition holds or the time is up (each round also runs
// p_round, which may service other hosts); true when it held.
inline bool pump_until(const std::function<bool()> &p_done, const std::function<void()> &p_round, int p_msec = 3000) {
	uint64_t end = OS::get_singleton()->get_ticks_msec() + uint64_t(p_msec);
	while (OS::get_singleton()->get_ticks_msec() < end) {
		// The round comes before the check, so what it brought in counts at once, and a condition
		// that already holds still costs one round. The time is read only between rounds, so a
		// slow round can overrun p_msec.
		p_round();
		if (p_done()) {
			return true;
		}
		OS::get_singleton()->delay_usec(1000);
	}
	return false;
}

} // namespace tandu_test
