/*
 * Tests the multiplayer protocol on top of WebSocket messages, the ring buffers that hold those
 * messages, the size settings, and the glue to the WebSocket library. The protocol tests run on
 * memory peers: a message is delivered, then the bytes sent on, the packets queued, the signals
 * logged and the errors reported are compared. Message types seen here are 0 for data, 1 for a
 * peer added, 2 for a peer removed and 3 for an assigned id. Tests that create engine objects call
 * ensure_websocket_registered first.
 */
#include "modules/websocket/lws_helper.h"
#include "modules/websocket/lws_peer.h"
#include "modules/websocket/packet_buffer.h"
#include "modules/websocket/websocket_limits.h"

#include "core/project_settings.h"

#include "support/test_os.h"
#include "support/wait_deadline.h"
#include "websocket_memory_peer.h"
#include "websocket_test_util.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tandu_test;

namespace {

// Each byte takes two digits and a space, which with the ending zero just fills the 4-character
// buffer; the space after the last byte is dropped.
std::string ws_hex(const std::vector<uint8_t> &p_bytes) {
	std::string out;
	char buf[4];
	for (uint8_t b : p_bytes) {
		snprintf(buf, sizeof(buf), "%02X ", b);
		out += buf;
	}
	if (!out.empty()) {
		out.pop_back();
	}
	return out;
}

TEST(WebSocketMultiplayer, PacketsAndSystemMessagesHaveTheirBytes) {
	ensure_websocket_registered();
	Ref<MemoryMultiplayer> client = Ref<MemoryMultiplayer>(memnew(MemoryMultiplayer(false)));
	// The client learns its id first.
	client->deliver(1, ws_frame(3, 1, 0, std::string("\x87\xD6\x12\x00", 4)));
	// The id travels low byte first: 87 D6 12 00 is 0x0012D687, which is 1234567. The string above
	// needs its explicit length because it ends in a zero byte.
	EXPECT_EQ(client->get_unique_id(), 1234567);
	PoolVector<uint8_t> id_msg = client->_make_pkt(3, 1, 0, (const uint8_t *)"\x87\xD6\x12\x00", 4);
	EXPECT_EQ(ws_hex(std::vector<uint8_t>(id_msg.read().ptr(), id_msg.read().ptr() + id_msg.size())), "03 01 00 00 00 00 00 00 00 87 D6 12 00");

	Ref<MemoryMultiplayer> c2 = Ref<MemoryMultiplayer>(memnew(MemoryMultiplayer(false)));
	c2->deliver(1, ws_frame(3, 1, 0, std::string("\x02\x00\x00\x00", 4)));
	c2->set_target_peer(1);
	ASSERT_EQ(c2->put_packet((const uint8_t *)"abc", 3), OK);
	// Type 0, sender 2, target 1, then the payload "abc". The sender is the id the client was
	// assigned just before.
	EXPECT_EQ(ws_hex(c2->to_server->sent.back()), "00 02 00 00 00 01 00 00 00 61 62 63");
	c2->set_target_peer(-3);
	ASSERT_EQ(c2->put_packet((const uint8_t *)"", 0), OK);
	// An empty packet is still sent, as the bare 9-byte header; the target -3, all but peer 3, is
	// written in two's complement.
	EXPECT_EQ(ws_hex(c2->to_server->sent.back()), "00 02 00 00 00 FD FF FF FF");

	// Asking for unreliable transfer changes nothing: the mode still reads as reliable.
	c2->set_transfer_mode(NetworkedMultiplayerPeer::TRANSFER_MODE_UNRELIABLE);
	EXPECT_EQ(c2->get_transfer_mode(), NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE);
	// With nothing queued the sender reads as 1, the server's id, so only the report tells this
	// from a real packet of the server.
	EXPECT_REPORTS(EXPECT_EQ(c2->get_packet_peer(), 1), "Condition ' _incoming_packets.size() == 0 ' is true. returned: 1");
	const uint8_t *data;
	int size;
	EXPECT_REPORTS(EXPECT_EQ(c2->get_packet(&data, size), ERR_UNAVAILABLE), "Condition ' _incoming_packets.size() == 0 ' is true. returned: ERR_UNAVAILABLE");
}

TEST(WebSocketMultiplayer, TheServerRelaysByTheTableAndAnnouncesClients) {
	ensure_websocket_registered();
	Ref<MemoryMultiplayer> server = Ref<MemoryMultiplayer>(memnew(MemoryMultiplayer(true)));
	Ref<MemoryWebSocketPeer> c2 = server->add_client(2);
	Ref<MemoryWebSocketPeer> c5 = server->add_client(5);
	Ref<MemoryWebSocketPeer> c7 = server->add_client(7);
	// add_client sent nothing, so the messages counted below all come from this one call.
	server->announce(7);
	// The new client: its id, the server, then each other client; the others hear of it.
	EXPECT_EQ(ws_hex(c7->sent[0]), "03 01 00 00 00 00 00 00 00 07 00 00 00");
	EXPECT_EQ(ws_hex(c7->sent[1]), "01 01 00 00 00 00 00 00 00 01 00 00 00");
	EXPECT_EQ(ws_hex(c7->sent[2]), "01 01 00 00 00 00 00 00 00 02 00 00 00");
	EXPECT_EQ(ws_hex(c7->sent[3]), "01 01 00 00 00 00 00 00 00 05 00 00 00");
	EXPECT_EQ(ws_hex(c2->sent.back()), "01 01 00 00 00 00 00 00 00 07 00 00 00");
	// An existing client gets a single message, the news of peer 7; it is not told again of the
	// clients it knows.
	EXPECT_EQ(c5->sent.size(), 1u);
	// The list copies references, not peers, so this empties the peers themselves and the cases
	// below can count from zero.
	for (Ref<MemoryWebSocketPeer> p : { c2, c5, c7 }) {
		p->sent.clear();
	}

	// One target as written in the frame: whether the server keeps the packet for itself, and
	// which clients get it.
	struct Case {
		int32_t to;
		bool queued;
		std::vector<int> reached;
	};
	// The sender is client 2 throughout and never gets its own packet back. 0 means everyone, a
	// positive target one peer, a negative one all but that peer: -1 leaves out the server, so
	// nothing is queued, and -5 reaches the server and client 7. INT32_MIN has no positive
	// counterpart in 32 bits, so it needs a case of its own.
	const Case cases[] = {
		{ 0, true, { 5, 7 } },
		{ -1, false, { 5, 7 } },
		{ -5, true, { 7 } },
		{ 7, false, { 7 } },
		{ 1, true, {} },
		// "All but peer 2^31": no such peer, so all but the sender.
		{ INT32_MIN, true, { 5, 7 } },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.to);
		server->deliver(2, ws_frame(0, 2, k.to, "hi"));
		EXPECT_EQ(server->get_available_packet_count(), k.queued ? 1 : 0);
		if (k.queued) {
			EXPECT_EQ(server->get_packet_peer(), 2);
			const uint8_t *data;
			int size;
			// Taking the packet also empties the queue, so the next case again expects a count of
			// 0 or 1.
			ASSERT_EQ(server->get_packet(&data, size), OK);
			EXPECT_EQ(std::string((const char *)data, size_t(size)), "hi");
		}
		std::map<int, Ref<MemoryWebSocketPeer>> peers = { { 2, c2 }, { 5, c5 }, { 7, c7 } };
		for (auto &entry : peers) {
			bool expected = std::find(k.reached.begin(), k.reached.end(), entry.first) != k.reached.end();
			ASSERT_EQ(entry.second->sent.size(), expected ? 1u : 0u) << "client " << entry.first;
			if (expected) {
				// The header is compared as well: receivers see the original sender 2 and the
				// target as client 2 wrote it.
				EXPECT_EQ(entry.second->sent[0], ws_frame(0, 2, k.to, "hi")) << "relayed byte for byte";
			}
			// Without this, a client reached by two cases in a row would show 2 messages instead
			// of 1.
			entry.second->sent.clear();
		}
	}

	// Frames that break the protocol are dropped with a report; nothing is sent on.
	struct Bad {
		std::vector<uint8_t> frame;
		const char *report;
	};
	// All arrive on the connection of client 2. In turn: 4 bytes, shorter than the 9-byte header;
	// a system message, which only the server may send; a sender id that is not the connection's
	// own; a target nobody has; and a packet addressed to its own sender.
	const Bad bad[] = {
		{ { 0, 2, 0, 0 }, "Condition ' size < PROTO_SIZE ' is true." },
		{ ws_frame(1, 2, 0, "xxxx"), "Condition ' type != SYS_NONE ' is true." },
		{ ws_frame(0, 5, 0, "spoof"), "Condition ' from != p_peer_id ' is true." },
		{ ws_frame(0, 2, 99, "lost"), "Condition ' !_peer_map.has(to) ' is true." },
		{ ws_frame(0, 2, 2, "self"), "Condition ' p_to == p_from ' is true. returned: FAILED" },
	};
	for (const Bad &b : bad) {
		SCOPED_TRACE(b.report);
		EXPECT_REPORTS(server->deliver(2, b.frame), b.report);
		EXPECT_EQ(c5->sent.size() + c7->sent.size(), 0u);
	}
	// The server keeps none of the refused frames for itself either.
	EXPECT_EQ(server->get_available_packet_count(), 0);

	// The server's own sends.
	server->set_target_peer(0);
	ASSERT_EQ(server->put_packet((const uint8_t *)"all", 3), OK);
	// One copy for each client. The server's own broadcast does not come back into its queue, as
	// the next line checks.
	EXPECT_EQ(c2->sent.size() + c5->sent.size() + c7->sent.size(), 3u);
	EXPECT_EQ(server->get_available_packet_count(), 0);

	// The leaver is already out of the map when the removal is sent, and client 2 hears of it as
	// type 2 with id 5.
	server->depart(5);
	EXPECT_EQ(ws_hex(c2->sent.back()), "02 01 00 00 00 00 00 00 00 05 00 00 00");
}

TEST(WebSocketMultiplayer, AClientFollowsTheServersAnnouncementsAndTheQueueIsBounded) {
	ensure_websocket_registered();
	Ref<MemoryMultiplayer> client = Ref<MemoryMultiplayer>(memnew(MemoryMultiplayer(false)));
	WebSocketSignalLog log;
	log.watch_multiplayer(client.ptr());
	client->deliver(1, ws_frame(3, 1, 0, std::string("\x09\x00\x00\x00", 4)));
	client->deliver(1, ws_frame(1, 1, 0, std::string("\x01\x00\x00\x00", 4)));
	client->deliver(1, ws_frame(1, 1, 0, std::string("\x04\x00\x00\x00", 4)));
	client->deliver(1, ws_frame(2, 1, 0, std::string("\x04\x00\x00\x00", 4)));
	EXPECT_REPORTS(client->deliver(1, ws_frame(1, 1, 0, "ab")), "Condition ' data_size < 4 ' is true.");
	EXPECT_REPORTS(client->deliver(1, ws_frame(9, 1, 0, "abcd")), "Method/Function Failed.");
	// The assigned id alone raises no signal. The connection counts as made once the server, peer
	// 1, is announced, and peer_connected 1 comes before connection_succeeded. The two malformed
	// messages leave no event.
	std::vector<std::string> expected = { "peer_connected 1", "connection_succeeded", "peer_connected 4", "peer_disconnected 4" };
	EXPECT_EQ(log.events, expected);

	// The limit counts packets not yet taken: three fit, and the fourth is dropped with a report
	// while the earlier three stay.
	client->set_queue_limit(3);
	for (int i = 0; i < 3; i++) {
		client->deliver(1, ws_frame(0, 4, 9, "p"));
	}
	EXPECT_REPORTS(client->deliver(1, ws_frame(0, 4, 9, "p")), "Condition ' _incoming_packets.size() >= _max_incoming_packets ' is true.");
	EXPECT_EQ(client->get_available_packet_count(), 3);
	// A 9-byte data frame is an empty packet.
	Ref<MemoryMultiplayer> other = Ref<MemoryMultiplayer>(memnew(MemoryMultiplayer(false)));
	other->deliver(1, ws_frame(0, 1, 0, ""));
	const uint8_t *data;
	// Starts at -1, so the 0 expected below must have been written by get_packet.
	int size = -1;
	ASSERT_EQ(other->get_packet(&data, size), OK);
	EXPECT_EQ(size, 0);
}

// A hostile server's system messages: ids that name no peer, this client,
// a peer known already or never announced, or the server itself where only
// a client can be, are refused and change nothing; the peers a client keeps
// are bounded.
TEST(WebSocketMultiplayer, SystemMessagesWithIdsThatNameNoSuchPeerAreRefused) {
	ensure_websocket_registered();
	Ref<MemoryMultiplayer> client = Ref<MemoryMultiplayer>(memnew(MemoryMultiplayer(false)));
	WebSocketSignalLog log;
	log.watch_multiplayer(client.ptr());
	// Sends the client a system message from the server, its payload the id as four bytes, low
	// byte first.
	auto sys = [&](int p_type, int32_t p_id) {
		std::string id(4, '\0');
		for (int i = 0; i < 4; i++) {
			id[size_t(i)] = char(uint32_t(p_id) >> (8 * i));
		}
		client->deliver(1, ws_frame(uint8_t(p_type), 1, 0, id));
	};
	struct Case {
		int type;
		int32_t id;
		const char *report;
	};
	// 0 means no id or everyone, 1 is the server, and negative numbers mean "all but" in a target,
	// so none of them can name a client.
	const Case refused[] = {
		{ 3, 0, "Refused the id 0 the server assigned: a client's id is at least 2." },
		{ 3, 1, "Refused the id 1 the server assigned: a client's id is at least 2." },
		{ 3, -7, "Refused the id -7 the server assigned: a client's id is at least 2." },
	};
	for (const Case &c : refused) {
		SCOPED_TRACE(c.report);
		EXPECT_REPORTS(sys(c.type, c.id), c.report);
		// A refused id leaves the client without one, so a valid assignment can still follow.
		EXPECT_EQ(client->get_unique_id(), 0);
	}
	// The state the next table relies on: this client is 9, and it knows the server and peer 4.
	sys(3, 9);
	sys(1, 1);
	sys(1, 4);
	// Here the refusal depends on what is known already: peer 5 was never announced, 4 is taken
	// and so cannot become the client's own id, and 1 may not be removed by a message.
	const Case refused_later[] = {
		{ 1, 0, "Refused the server's announcement of peer 0: it is no peer id." },
		{ 1, -4, "Refused the server's announcement of peer -4: it is no peer id." },
		{ 1, INT32_MIN, "Refused the server's announcement of peer -2147483648: it is no peer id." },
		{ 1, 9, "Refused the server's announcement of peer 9: it is this client's own id." },
		{ 1, 4, "Refused the server's announcement of peer 4: that peer is known already." },
		{ 1, 1, "Refused the server's announcement of peer 1: that peer is known already." },
		{ 2, 5, "Refused the server's removal of peer 5: no such peer was announced." },
		{ 2, 1, "Refused the server's removal of peer 1: the server leaves only by closing the connection." },
		{ 2, 0, "Refused the server's removal of peer 0: no such peer was announced." },
		{ 3, 4, "Refused the id 4 the server assigned: it is the id of another peer." },
	};
	for (const Case &c : refused_later) {
		SCOPED_TRACE(c.report);
		EXPECT_REPORTS(sys(c.type, c.id), c.report);
	}
	EXPECT_EQ(client->get_unique_id(), 9);
	EXPECT_TRUE(client->has_id(1) && client->has_id(4));
	const std::vector<std::string> expected = { "peer_connected 1", "connection_succeeded", "peer_connected 4" };
	// Only the three accepted messages left events, so the refusals raised no signal.
	EXPECT_EQ(log.events, expected);

	// Peer 4 leaves once; then it may come again.
	sys(2, 4);
	EXPECT_REPORTS(sys(2, 4), "Refused the server's removal of peer 4: no such peer was announced.");
	sys(1, 4);
	// Once before the table above and once after the removal: a removed id is free to be announced
	// again.
	EXPECT_EQ(log.count("peer_connected 4"), 2);
	EXPECT_EQ(log.count("peer_disconnected 4"), 1);

	// Made-up peers past the bound are refused.
	log.events.clear();
	// Peers 1 and 4 are known already, so 65534 more fill the table of 65536: ids 10 to 65543.
	for (int id = 10; client->known_peer_count() < WebSocketMultiplayerPeer::MAX_KNOWN_PEERS; id++) {
		sys(1, id);
	}
	// 10 + 65536 - 2 = 65544, the first id the loop did not use, so it is refused for the full
	// table and not as a known peer.
	const int next = 10 + WebSocketMultiplayerPeer::MAX_KNOWN_PEERS - 2;
	EXPECT_REPORTS(sys(1, next), "Refused the server's announcement of peer " + std::to_string(next) + ": 65536 peers are known already.");
	EXPECT_EQ(int(log.events.size()), WebSocketMultiplayerPeer::MAX_KNOWN_PEERS - 2);
	// Removing one peer makes room for one more, and the id refused just before is now accepted.
	sys(2, 10);
	sys(1, next);
	EXPECT_EQ(log.events.back(), "peer_connected " + std::to_string(next));
}

TEST(WebSocketMultiplayer, NewIdsAreAboveOneAndNeverInUse) {
	ensure_websocket_registered();
	Ref<MemoryMultiplayer> server = Ref<MemoryMultiplayer>(memnew(MemoryMultiplayer(true)));
	for (int i = 0; i < 200; i++) {
		int id = server->new_id();
		ASSERT_GE(id, 2);
		ASSERT_FALSE(server->has_id(id));
		// new_id only draws the number. Adding the peer puts the id in use, so the later draws
		// must avoid it.
		server->add_client(id);
	}
}

// Connections a server takes within one tick of its clock (a burst, or a
// clock standing still) each get an id of their own, found at once.
TEST(WebSocketMultiplayer, IdsDrawnWhileTheClockStandsStillDifferAndComeAtOnce) {
	ensure_websocket_registered();
	for (int count : { 2, 64, 4096, 40000 }) {
		SCOPED_TRACE(count);
		Ref<MemoryMultiplayer> server = Ref<MemoryMultiplayer>(memnew(MemoryMultiplayer(true)));
		HeldClockScope held;
		// The loop sits in a lambda called on the spot, because a failed ASSERT returns from the
		// function it is in; here that ends only the loop.
		WITHIN_DEADLINE_SEC(10, [&]() {
			for (int i = 0; i < count; i++) {
				const int id = server->new_id();
				ASSERT_GE(id, 2);
				ASSERT_FALSE(server->has_id(id));
				server->add_client(id);
			}
		}());
		// The map holds one entry for an id, so a repeated one would leave the count short.
		EXPECT_EQ(server->known_peer_count(), count);
	}
}

TEST(WebSocketPacketBuffer, RingsKeepOneSlotFreeAndDropWholeMessages) {
	PacketBuffer<uint8_t> buf;
	ASSERT_EQ(buf.resize(2, 4), OK); // 4 records, 16 bytes
	uint8_t text = 1;
	std::vector<uint8_t> fifteen(15, 7);
	// 15 of the 16 bytes is all the payload ring takes: one slot stays free, so that a full ring
	// can be told from an empty one.
	ASSERT_EQ(buf.write_packet(fifteen.data(), 15, &text), OK);
	EXPECT_REPORTS(EXPECT_EQ(buf.write_packet(fifteen.data(), 1, &text), ERR_OUT_OF_MEMORY),
			"Condition ' p_payload && (uint32_t)_payload.space_left() < p_size ' is true. returned: ERR_OUT_OF_MEMORY");
	uint8_t out[32];
	uint8_t info = 0;
	int read = 0;
	ASSERT_EQ(buf.read_packet(out, sizeof(out), &info, read), OK);
	EXPECT_EQ(read, 15);
	EXPECT_EQ(info, 1);
	// Now the record ring is the one to fill: three of its 4 slots can be used. The fourth write
	// below fails for want of a record, with 12 payload bytes still to spare.
	for (int i = 0; i < 3; i++) {
		ASSERT_EQ(buf.write_packet(fifteen.data(), 1, &text), OK);
	}
	EXPECT_REPORTS(EXPECT_EQ(buf.write_packet(fifteen.data(), 1, &text), ERR_OUT_OF_MEMORY),
			"Condition ' p_info && _packets.space_left() < 1 ' is true. returned: ERR_OUT_OF_MEMORY");
	EXPECT_EQ(buf.packets_left(), 3);
	// A fragment given back leaves the ring as before.
	ASSERT_EQ(buf.write_packet(fifteen.data(), 5, nullptr), OK);
	// Written with no info, the 5 bytes made no record. They are taken back from the write end, so
	// the three messages before them are untouched and read back below at 1 byte each.
	buf.discard_payload(5);
	for (int i = 0; i < 3; i++) {
		ASSERT_EQ(buf.read_packet(out, sizeof(out), &info, read), OK);
		EXPECT_EQ(read, 1);
	}
	EXPECT_REPORTS(EXPECT_EQ(buf.read_packet(out, sizeof(out), &info, read), ERR_UNAVAILABLE), "Condition ' _packets.data_left() < 1 ' is true. returned: ERR_UNAVAILABLE");
	buf.clear();
	EXPECT_EQ(buf.packets_left(), 0);
}

// A ring whose array cannot be had (2^29 records of 8 bytes pass what one
// block holds) leaves the rings with one slot each, so nothing is queued,
// where its mask grew while the array did not and messages were written
// past it.
TEST(WebSocketPacketBuffer, RingsThatCannotBeHadHoldNothing) {
	ensure_websocket_registered();
	PacketBuffer<uint8_t> buffer;
	{
		ReportCapture capture;
		EXPECT_EQ(buffer.resize(29, 10), ERR_OUT_OF_MEMORY);
		EXPECT_FALSE(capture.messages().empty());
	}
	uint8_t info = 0;
	// With a single slot, which must stay free, the space left is 0, so even a 3-byte message is
	// refused.
	EXPECT_REPORTS(EXPECT_EQ(buffer.write_packet((const uint8_t *)"abc", 3, &info), ERR_OUT_OF_MEMORY),
			"Condition ' p_payload && (uint32_t)_payload.space_left() < p_size ' is true. returned: ERR_OUT_OF_MEMORY");
	EXPECT_EQ(buffer.packets_left(), 0);

	Ref<LWSPeer> peer = Ref<LWSPeer>(memnew(LWSPeer));
	// The first pass asks too much of the incoming records, the second of the outgoing ones;
	// either must fail the whole call. The arguments are exponents: bytes then messages for
	// incoming, and the same pair for outgoing.
	for (unsigned int shifts : { 0u, 1u }) {
		SCOPED_TRACE(shifts);
		ReportCapture capture;
		// The incoming records, then the outgoing ones.
		EXPECT_EQ(shifts == 0 ? peer->_size_buffers(10, 29, 10, 2) : peer->_size_buffers(10, 2, 10, 29), ERR_OUT_OF_MEMORY);
		ASSERT_FALSE(capture.messages().empty());
		const std::string refusal = shifts == 0 ? "Refused a WebSocket connection: its buffers of 2^10 and 2^10 bytes for 2^29 and 2^2 messages cannot be had (the limits under network/limits/websocket_client and websocket_server)."
												: "Refused a WebSocket connection: its buffers of 2^10 and 2^10 bytes for 2^2 and 2^29 messages cannot be had (the limits under network/limits/websocket_client and websocket_server).";
		// The refusal is the last report, after whatever the failed ring itself reported, and it
		// names all four sizes.
		EXPECT_EQ(capture.messages().back(), refusal);
		// The outgoing bytes could be had in both passes, yet the size is 0: one failed ring
		// leaves the peer unable to send.
		EXPECT_EQ(peer->get_max_packet_size(), 0);
	}
	{
		ReportCapture capture;
		// The same fragment is accepted further down, once the rings have room; here it is refused
		// and nothing counts as received.
		EXPECT_EQ(peer->_read_fragment("abc", 3, true, true, true), ERR_OUT_OF_MEMORY);
	}
	EXPECT_EQ(peer->_received_count(), 0);
	// Rings that can be had work as before.
	ASSERT_EQ(peer->_size_buffers(10, 2, 10, 2), OK);
	EXPECT_EQ(peer->_read_fragment("abc", 3, true, true, true), OK);
	EXPECT_EQ(peer->_received_count(), 1);
}

TEST(WebSocketLimits, SettingsBecomeExponents) {
	// Pairs of a value and its exponent, rounded up to the next power of two: 64 is 2^6, while 65
	// needs 2^7 = 128. Zero and negative values give 0.
	const int cases[][2] = { { 1, 0 }, { 2, 1 }, { 64, 6 }, { 65, 7 }, { 100, 7 }, { 1024, 10 }, { 1025, 11 }, { 4096, 12 }, { 16384, 14 }, { 0, 0 }, { -5, 0 } };
	for (const auto &c : cases) {
		EXPECT_EQ(websocket_nearest_shift(c[0]), unsigned(c[1])) << c[0];
	}
	// 64 KB is 2^6 times 2^10 bytes, hence 16.
	EXPECT_EQ(websocket_setting_shift("network/limits/websocket_client/max_in_buffer_kb", 64, true), 16u);
	// 2000000000 lies above 2^30, so rounding up would give 31; the result stops at 30, the
	// largest power of two a signed 32-bit int can hold.
	EXPECT_EQ(websocket_nearest_shift(2000000000), 30u);
}

TEST(WebSocketContextGlue, ProtocolTablesAndCloseReasons) {
	_LWSRef *ref = nullptr;
	PoolVector<String> none;
	_lws_make_protocols(nullptr, nullptr, none, &ref);
	// With no protocols asked for, the table still has one entry, named "default", and a null name
	// ends it. The string of names is empty.
	EXPECT_STREQ(ref->protocols[0].name, "default");
	EXPECT_EQ(ref->protocols[1].name, nullptr);
	EXPECT_EQ(ref->protocol_names[0], 0);
	EXPECT_EQ(ref->protocol_names[1], 0);
	_lws_free_ref(ref);

	PoolVector<String> two;
	two.push_back("chat");
	two.push_back("binary");
	_lws_make_protocols(nullptr, nullptr, two, &ref);
	// One block of 4 + 1 + 6 = 11 characters for the joined list, then each name again, each part
	// with its ending zero: 12 + 5 + 7 = 24 bytes.
	EXPECT_EQ(std::string(ref->protocol_names, 24), std::string("chat,binary\0chat\0binary\0", 24));
	// The names asked for start at entry 1, and the null name follows the last of them.
	EXPECT_STREQ(ref->protocols[1].name, "chat");
	EXPECT_STREQ(ref->protocols[2].name, "binary");
	EXPECT_EQ(ref->protocols[3].name, nullptr);
	EXPECT_EQ(ref->protocols[1].per_session_data_size, sizeof(PeerSessionData));
	_lws_free_ref(ref);

	struct Case {
		std::string bytes;
		int code;
		const char *reason;
	};
	// The first two bytes are the code, high byte first: 03 E8 is 1000 and 0F A1 is 4001. The rest
	// is the reason in UTF-8. With fewer than two bytes there is no code, so it is 0 and the
	// reason is empty. "bye" is a literal of its own because its b would be read as a hex digit of
	// the escape before it.
	const Case cases[] = {
		{ "", 0, "" },
		{ "\x03", 0, "" },
		{ "\x03\xE8", 1000, "" },
		{ "\x0F\xA1" "bye", 4001, "bye" },
		{ "\x0F\xA1" "\xC3\xA9t\xC3\xA9", 4001, "\xC3\xA9t\xC3\xA9" },
	};
	for (const Case &k : cases) {
		// Starts at -1 so that a code of 0 shows it was written.
		int code = -1;
		String reason = LWSPeer::get_close_reason((void *)k.bytes.data(), k.bytes.size(), code);
		EXPECT_EQ(code, k.code);
		EXPECT_EQ(ws_std(reason), k.reason);
	}
}

TEST(WebSocketRegistration, ScriptsMakeTheImplementationsThroughTheAbstractNames) {
	ensure_websocket_registered();
	for (const char *name : { "WebSocketPeer", "WebSocketClient", "WebSocketServer" }) {
		SCOPED_TRACE(name);
		Object *o = ClassDB::instance(name);
		ASSERT_TRUE(o);
		// The object made is an implementation, yet it reports the abstract name it was asked for
		// by.
		EXPECT_EQ(ws_std(o->get_class()), name);
		// Takes over the new object, which is freed when this reference goes at the end of the
		// turn.
		Ref<Reference> hold = Ref<Reference>(Object::cast_to<Reference>(o));
	}
	EXPECT_FALSE(ClassDB::can_instance("WebSocketMultiplayerPeer"));
	Ref<WebSocketPeer> p = Ref<WebSocketPeer>(WebSocketPeer::create());
	EXPECT_EQ(p->get_write_mode(), WebSocketPeer::WRITE_MODE_BINARY);
	EXPECT_FALSE(p->is_connected_to_host());
	// A new peer has no buffers until they are sized, so it can take no packet.
	EXPECT_EQ(p->get_max_packet_size(), 0);
	EXPECT_REPORTS(EXPECT_EQ(p->put_packet((const uint8_t *)"x", 1), FAILED), "Condition ' !is_connected_to_host() ' is true. returned: FAILED");
}

} // namespace

namespace {

TEST(WebSocketLimits, ASettingChangedLaterReachesOnlyLaterClientsAndServers) {
	ensure_websocket_registered();
	// Made only if no settings exist yet, and then deleted at the end; settings that were there
	// already are left in place.
	ProjectSettings *own = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	ProjectSettings::get_singleton()->set("network/limits/websocket_client/max_out_buffer_kb", 64);
	ProjectSettings::get_singleton()->set("network/limits/websocket_server/max_out_buffer_kb", 64);
	Ref<WebSocketClient> before = Ref<WebSocketClient>(WebSocketClient::create());
	Ref<WebSocketServer> server_before = Ref<WebSocketServer>(WebSocketServer::create());
	ProjectSettings::get_singleton()->set("network/limits/websocket_client/max_out_buffer_kb", 100);
	ProjectSettings::get_singleton()->set("network/limits/websocket_server/max_out_buffer_kb", 1);
	Ref<WebSocketClient> after = Ref<WebSocketClient>(WebSocketClient::create());
	Ref<WebSocketServer> server_after = Ref<WebSocketServer>(WebSocketServer::create());
	// The packet size is the buffer, rounded up to a power of two, less the 9-byte header: 64 KB
	// gives 65536 - 9 = 65527, and 100 KB becomes 128 KB, so 131072 - 9. The objects made before
	// the change keep their size.
	EXPECT_EQ(before->get_max_packet_size(), 65527);
	EXPECT_EQ(after->get_max_packet_size(), 131072 - 9);
	EXPECT_EQ(server_before->get_max_packet_size(), 65527);
	EXPECT_EQ(server_after->get_max_packet_size(), 1024 - 9);
	// The settings may outlive this test, so both are put back to 64 for the tests that run after
	// it.
	ProjectSettings::get_singleton()->set("network/limits/websocket_client/max_out_buffer_kb", 64);
	ProjectSettings::get_singleton()->set("network/limits/websocket_server/max_out_buffer_kb", 64);
	if (own) {
		memdelete(own);
	}
}

} // namespace
