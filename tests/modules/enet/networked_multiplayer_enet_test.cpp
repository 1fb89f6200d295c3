#include "modules/enet/enet_socket_layer.h"
#include "modules/enet/networked_multiplayer_enet.h"

#include "core/io/marshalls.h"
#include "core/io/multiplayer_api.h"
#include "core/io/remote_report_limit.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"

#include "scene/scene_test_util.h"

#include "enet_test_util.h"
#include "support/child_process.h"
#include "support/test_os.h"
#include "support/wait_deadline.h"

#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

using namespace tandu_test;

namespace {

typedef NetworkedMultiplayerENet ENetPeerClass;

// A packet as a peer delivered it.
struct Received {
	int from;
	std::string payload;
	int channel;
};

// What a report limit let through: the messages it told, and how many
// reports it counted instead ("Counted and did not tell N ...").
struct LimitedReports {
	std::vector<std::string> told;
	int64_t counted = 0;
	// Every report made, told or counted.
	int64_t made() const { return counted + int64_t(told.size()); }
};

LimitedReports limited_reports(const ReportCapture &p_capture) {
	const std::string head = "Counted and did not tell ";
	LimitedReports reports;
	for (const std::string &m : p_capture.messages()) {
		if (m.compare(0, head.size(), head) == 0) {
			reports.counted += std::stoll(m.substr(head.size()));
		} else {
			reports.told.push_back(m);
		}
	}
	return reports;
}

// A server and its clients on the loopback, polled together.
class ENetNetworkTest : public ::testing::Test {
protected:
	Ref<ENetPeerClass> server;
	std::vector<Ref<ENetPeerClass>> clients;
	std::vector<std::unique_ptr<ENetSignalLog>> logs;
	int port = 0;

	static void SetUpTestSuite() { ensure_enet_registered(); }

	void TearDown() override {
		for (Ref<ENetPeerClass> &c : clients) {
			if (c->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED) {
				c->close_connection(0);
			}
		}
		if (server.is_valid() && server->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED) {
			server->close_connection(0);
		}
		clients.clear();
		server.unref();
	}

	ENetSignalLog *log_for(Object *p_peer) {
		logs.emplace_back(new ENetSignalLog);
		logs.back()->watch(p_peer);
		return logs.back().get();
	}

	void poll_all() {
		if (server.is_valid() && server->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED) {
			server->poll();
		}
		for (Ref<ENetPeerClass> &c : clients) {
			if (c->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED) {
				c->poll();
			}
		}
	}

	void open_server(bool p_ipv6 = false, int p_compression = ENetPeerClass::COMPRESS_NONE) {
		server.instance();
		server->set_compression_mode(ENetPeerClass::CompressionMode(p_compression));
		port = free_udp_port(p_ipv6);
		ASSERT_EQ(server->create_server(port), OK);
	}

	// The server's port on the IPv4 loopback, as a raw ENet host reaches it
	// (or, as a raw server, takes it).
	ENetAddress server_address() const {
		ENetAddress addr = {};
		enet_layer::set_address_ip(nullptr, &addr, IP_Address("127.0.0.1"));
		addr.port = uint16_t(port);
		return addr;
	}

	// A client that joined; each client already there has heard of it.
	Ref<ENetPeerClass> join(const String &p_address = "127.0.0.1", int p_compression = ENetPeerClass::COMPRESS_NONE, int p_client_port = 0) {
		Ref<ENetPeerClass> c;
		c.instance();
		c->set_compression_mode(ENetPeerClass::CompressionMode(p_compression));
		EXPECT_EQ(c->create_client(p_address, port, 0, 0, p_client_port), OK);
		clients.push_back(c);
		size_t expected_peers = clients.size();
		bool ok = pump_until([&]() {
			if (c->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_CONNECTED) {
				return false;
			}
			{
				ReportCapture quiet;
				if (server->get_peer_port(c->get_unique_id()) == 0) {
					return false;
				}
			}
			// Everyone knows everyone: poll until the announcements arrived.
			for (Ref<ENetPeerClass> &o : clients) {
				if (peers_known(o) != expected_peers) {
					return false;
				}
			}
			return true;
		},
				[&]() { poll_all(); });
		EXPECT_TRUE(ok) << "client did not join";
		return c;
	}

	// How many peers a client knows (the server and the clients announced).
	size_t peers_known(Ref<ENetPeerClass> p_client) {
		size_t n = 0;
		// Count by sending nothing: the map is private, so use put checks.
		for (Ref<ENetPeerClass> &o : clients) {
			if (o == p_client) {
				continue;
			}
			if (_knows(p_client, o->get_unique_id())) {
				n++;
			}
		}
		return n + 1;
	}

	// Whether a client has an entry for the id: a put to a target it does
	// not know fails before anything is sent. Uses the unreliable mode and an
	// empty payload, which the others then take in.
	bool _knows(Ref<ENetPeerClass> p_client, int p_id) {
		ReportCapture quiet;
		p_client->set_target_peer(p_id);
		p_client->set_transfer_mode(NetworkedMultiplayerPeer::TRANSFER_MODE_UNRELIABLE);
		bool known = p_client->put_packet((const uint8_t *)"k", 1) == OK;
		p_client->set_transfer_mode(NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE);
		return known;
	}

	static std::vector<Received> drain(Ref<ENetPeerClass> p_peer, bool p_skip_probes = true) {
		std::vector<Received> out;
		while (p_peer->get_available_packet_count() > 0) {
			int from = p_peer->get_packet_peer();
			int channel = p_peer->get_packet_channel();
			const uint8_t *data = nullptr;
			int size = 0;
			EXPECT_EQ(p_peer->get_packet(&data, size), OK);
			std::string payload((const char *)data, size_t(size));
			if (p_skip_probes && payload == "k") {
				continue;
			}
			out.push_back({ from, payload, channel });
		}
		return out;
	}

	// Polls everyone for a while and collects what each peer received; with
	// p_expect, until each of those peers got a packet (at most 3 s), then a
	// little longer for anything that should not come.
	std::map<int, std::vector<Received>> settle(int p_msec = 300, const std::vector<int> &p_expect = {}) {
		std::map<int, std::vector<Received>> got;
		uint64_t start = OS::get_singleton()->get_ticks_msec();
		uint64_t end = start + uint64_t(p_msec);
		bool waiting = !p_expect.empty();
		while (OS::get_singleton()->get_ticks_msec() < end || waiting) {
			if (waiting) {
				bool all = true;
				for (int id : p_expect) {
					all = all && !got[id].empty();
				}
				uint64_t now = OS::get_singleton()->get_ticks_msec();
				if (all || now > start + 3000) {
					waiting = false;
					end = MAX(end, now + 100);
				}
			}
			poll_all();
			for (Received &r : drain(server)) {
				got[1].push_back(r);
			}
			for (Ref<ENetPeerClass> &c : clients) {
				for (Received &r : drain(c)) {
					got[c->get_unique_id()].push_back(r);
				}
			}
			OS::get_singleton()->delay_usec(2000);
		}
		return got;
	}
};

TEST_F(ENetNetworkTest, ClientsJoinOverIPv4AndIPv6AndLearnOfEachOther) {
	for (bool ipv6 : { false, true }) {
		SCOPED_TRACE(ipv6 ? "::1" : "127.0.0.1");
		open_server(ipv6);
		ENetSignalLog *server_log = log_for(server.ptr());
		Ref<ENetPeerClass> a = join(ipv6 ? "::1" : "127.0.0.1");
		ENetSignalLog *a_log = log_for(a.ptr());
		Ref<ENetPeerClass> b = join(ipv6 ? "::1" : "127.0.0.1");
		ASSERT_EQ(a->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_CONNECTED);
		ASSERT_EQ(b->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_CONNECTED);

		EXPECT_TRUE(server->is_server());
		EXPECT_EQ(server->get_unique_id(), 1);
		EXPECT_FALSE(a->is_server());
		EXPECT_GE(a->get_unique_id(), 2);
		EXPECT_NE(a->get_unique_id(), b->get_unique_id());

		EXPECT_TRUE(server_log->has("peer_connected " + std::to_string(a->get_unique_id())));
		EXPECT_TRUE(server_log->has("peer_connected " + std::to_string(b->get_unique_id())));
		EXPECT_TRUE(a_log->has("peer_connected " + std::to_string(b->get_unique_id())));

		// Addresses read in the family the peer used; a client knows only its server's.
		IP_Address loop = IP_Address(ipv6 ? "::1" : "127.0.0.1");
		EXPECT_EQ(server->get_peer_address(a->get_unique_id()).is_ipv4(), !ipv6);
		EXPECT_TRUE(server->get_peer_address(a->get_unique_id()) == loop);
		EXPECT_GT(server->get_peer_port(a->get_unique_id()), 0);
		EXPECT_TRUE(a->get_peer_address(1) == loop);
		EXPECT_EQ(a->get_peer_port(1), port);
		EXPECT_REPORTS(EXPECT_FALSE(a->get_peer_address(b->get_unique_id()).is_valid()),
				"Condition ' !is_server() && p_peer_id != 1 ' is true. returned: IP_Address()");

		// A client that leaves is announced to the others.
		int a_id = a->get_unique_id();
		a->close_connection();
		EXPECT_TRUE(pump_until([&]() { return server_log->has("peer_disconnected " + std::to_string(a_id)); }, [&]() { poll_all(); }));
		settle(100);
		ReportCapture quiet;
		EXPECT_FALSE(_knows(b, a_id));
		TearDown();
	}
}

// Sends junk datagrams to p_port on ::1 from p_count addresses of one /64,
// polling between bursts as a frame would. Needs IPV6_TRANSPARENT to send
// from addresses the machine does not have; false with r_why otherwise.
bool flood_from_a_slash_64(int p_port, int p_count, const std::function<void()> &p_poll, std::string &r_why) {
	// Sent before the peers read: below what a socket's default buffer holds.
	const int FLOOD_BURST = 32;
	sockaddr_in6 to = {};
	to.sin6_family = AF_INET6;
	to.sin6_addr = in6addr_loopback;
	to.sin6_port = htons(uint16_t(p_port));
	for (int i = 0; i < p_count; i++) {
		const int fd = socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
		const int on = 1;
		if (fd < 0 || setsockopt(fd, SOL_IPV6, IPV6_TRANSPARENT, &on, sizeof(on)) != 0) {
			r_why = std::string("sending from many IPv6 addresses needs IPV6_TRANSPARENT (CAP_NET_ADMIN): ") + strerror(errno);
			if (fd >= 0) {
				close(fd);
			}
			return false;
		}
		sockaddr_in6 from = {};
		from.sin6_family = AF_INET6;
		inet_pton(AF_INET6, "2001:db8:130::", &from.sin6_addr);
		from.sin6_addr.s6_addr[14] = uint8_t((i + 1) >> 8);
		from.sin6_addr.s6_addr[15] = uint8_t(i + 1);
		const bool sent = bind(fd, (sockaddr *)&from, sizeof(from)) == 0 && sendto(fd, "junk", 4, 0, (sockaddr *)&to, sizeof(to)) == 4;
		close(fd);
		if (!sent) {
			r_why = std::string("a datagram could not be sent from an address of 2001:db8:130::/64: ") + strerror(errno);
			return false;
		}
		if (i % FLOOD_BURST == FLOOD_BURST - 1) {
			p_poll();
		}
	}
	p_poll();
	return true;
}

// A flood from more addresses than the table holds, at the server and at
// the client, takes neither side's entry for the other: the server still
// knows the client at ::1 and packets go both ways.
TEST_F(ENetNetworkTest, AnIPv6FloodFromASlash64KeepsTheConnectedPeers) {
	open_server(true);
	const int client_port = free_udp_port(true);
	Ref<ENetPeerClass> c = join("::1", ENetPeerClass::COMPRESS_NONE, client_port);
	ASSERT_EQ(c->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_CONNECTED);
	const int id = c->get_unique_id();
	std::string why;
	ReportCapture quiet;
	for (int target : { port, client_port }) {
		if (!flood_from_a_slash_64(target, enet_layer::MAX_IPV6_ENDPOINTS + 64, [&]() { poll_all(); }, why)) {
			GTEST_SKIP() << why;
		}
	}
	EXPECT_TRUE(server->get_peer_address(id) == IP_Address("::1"));
	EXPECT_TRUE(c->get_peer_address(1) == IP_Address("::1"));
	server->set_target_peer(id);
	ASSERT_EQ(server->put_packet((const uint8_t *)"to client", 9), OK);
	c->set_target_peer(1);
	ASSERT_EQ(c->put_packet((const uint8_t *)"to server", 9), OK);
	std::map<int, std::vector<Received>> got = settle(100, { 1, id });
	ASSERT_EQ(got[id].size(), 1u);
	EXPECT_EQ(got[id][0].payload, "to client");
	ASSERT_EQ(got[1].size(), 1u);
	EXPECT_EQ(got[1][0].payload, "to server");
	EXPECT_EQ(c->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_CONNECTED);
}

// A connected client that sends 300,000 packets under another's source
// id, or a server that sends a client 300,000 packets too short for their
// header: each is dropped, the log grows by the bound of its report limit
// (not a line a packet: under 1,000 lines a minute), and what is told in
// full and the counts together account for every drop. IPv4 and IPv6.
TEST_F(ENetNetworkTest, FloodsOfDroppedPacketsStayUnderTheLogBound) {
	const int flood = 300000;
	const struct {
		const char *name;
		bool ipv6;
		bool hostile_client;
		const char *drop;
	} cases[] = {
		{ "a client's wrong sources", false, true, "Condition ' source != *id ' is true. Continuing..:" },
		{ "a server's short packets", false, false, "Condition ' event.packet->dataLength < 12 ' is true. Continuing..:" },
		{ "a client's wrong sources over IPv6", true, true, "Condition ' source != *id ' is true. Continuing..:" },
		{ "a server's short packets over IPv6", true, false, "Condition ' event.packet->dataLength < 12 ' is true. Continuing..:" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		open_server(c.ipv6);
		Ref<ENetPeerClass> client = join(c.ipv6 ? "::1" : "127.0.0.1");
		settle(50);
		Ref<ENetPeerClass> victim = c.hostile_client ? server : client;
		ENetHost *from = (c.hostile_client ? client : server)->get_host();
		ENetPeer *to = nullptr;
		for (size_t i = 0; i < from->peerCount; i++) {
			if (from->peers[i].state == ENET_PEER_STATE_CONNECTED) {
				to = &from->peers[i];
			}
		}
		ASSERT_TRUE(to);
		uint8_t bytes[12];
		encode_uint32(uint32_t(client->get_unique_id() + 1), bytes);
		encode_uint32(1, bytes + 4);
		encode_uint32(ENET_PACKET_FLAG_RELIABLE, bytes + 8);
		const size_t length = c.hostile_client ? 12 : 8;

		ReportCapture capture;
		const uint64_t start = OS::get_singleton()->get_ticks_msec();
		// In bursts a reliable window takes, each burst polled through.
		for (int sent = 0; sent < flood;) {
			for (int k = 0; k < 1000 && sent < flood; k++, sent++) {
				enet_peer_send(to, ENetPeerClass::SYSCH_RELIABLE, enet_packet_create(bytes, length, ENET_PACKET_FLAG_RELIABLE));
			}
			enet_host_flush(from);
			pump_until([&]() { return enet_list_empty(&to->outgoingCommands) && enet_list_empty(&to->sentReliableCommands); }, [&]() { poll_all(); }, 10000);
		}
		for (int i = 0; i < 20; i++) {
			poll_all();
		}
		const uint64_t msec = OS::get_singleton()->get_ticks_msec() - start;
		EXPECT_EQ(client->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_CONNECTED);
		// Closing tells the last counts.
		victim->close_connection(0);
		const int intervals = int(msec / RemoteReportLimit::INTERVAL_MSEC) + 1;
		EXPECT_LE(int(capture.reports.size()), intervals * (RemoteReportLimit::MAX_TOLD_PER_INTERVAL + 2)) << msec << " ms";
		// All of it well within a minute.
		EXPECT_LT(msec, 60000u);
		EXPECT_LT(capture.reports.size(), 1000u);
		const LimitedReports reports = limited_reports(capture);
		for (const std::string &m : reports.told) {
			EXPECT_EQ(m, c.drop);
		}
		EXPECT_EQ(reports.told.size(), 1u);
		EXPECT_EQ(reports.made(), flood);
		TearDown();
	}
}

// Corrupt compressed datagrams from anyone, before any proof, at a ZLib or
// ZStd server and at a client: what the codec reports goes through the
// report limit, told once and then counted, every one accounted for.
TEST_F(ENetNetworkTest, CorruptCompressedDatagramsAreCountedNotToldEach) {
	const int sent = 2000;
	const struct {
		const char *name;
		int compression;
		bool at_client;
	} cases[] = {
		{ "ZLib server", ENetPeerClass::COMPRESS_ZLIB, false },
		{ "ZLib client", ENetPeerClass::COMPRESS_ZLIB, true },
		{ "ZStd server", ENetPeerClass::COMPRESS_ZSTD, false },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		open_server(false, c.compression);
		const int client_port = free_udp_port();
		Ref<ENetPeerClass> client = join("127.0.0.1", c.compression, client_port);
		Ref<ENetPeerClass> victim = c.at_client ? client : server;
		const int fd = socket(AF_INET, SOCK_DGRAM, 0);
		sockaddr_in to = {};
		to.sin_family = AF_INET;
		to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		to.sin_port = htons(uint16_t(c.at_client ? client_port : port));
		// A header naming no peer, marked compressed; no codec reads the rest.
		std::vector<uint8_t> datagram = { uint8_t((ENET_PROTOCOL_MAXIMUM_PEER_ID | ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) >> 8), uint8_t(ENET_PROTOCOL_MAXIMUM_PEER_ID & 0xff) };
		for (int i = 0; i < 40; i++) {
			datagram.push_back(uint8_t(0xA5 ^ (i * 37)));
		}
		ReportCapture capture;
		for (int i = 0; i < sent; i += 100) {
			for (int k = 0; k < 100; k++) {
				sendto(fd, datagram.data(), datagram.size(), 0, (const sockaddr *)&to, sizeof(to));
			}
			for (int k = 0; k < 5; k++) {
				poll_all();
			}
		}
		close(fd);
		EXPECT_EQ(client->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_CONNECTED);
		victim->close_connection(0);
		const LimitedReports reports = limited_reports(capture);
		EXPECT_LE(reports.told.size(), 2u);
		EXPECT_LE(capture.reports.size(), 4u);
		if (c.compression == ENetPeerClass::COMPRESS_ZLIB) {
			// Every datagram made its one report.
			EXPECT_EQ(reports.made(), sent);
		}
		TearDown();
	}
}

// Clients that ask with a reserved id again and again are each refused,
// and the log tells the first and then counts, as for dropped packets.
TEST_F(ENetNetworkTest, ClientsAskingWithAReservedIdAgainAndAgainAreCounted) {
	open_server();
	const int asks = 100;
	ReportCapture capture;
	int refused = 0;
	for (int i = 0; i < asks; i++) {
		ENetHost *raw = enet_host_create(nullptr, 1, 3, 0, 0);
		ASSERT_TRUE(raw);
		const ENetAddress addr = server_address();
		ENetPeer *peer = enet_host_connect(raw, &addr, 3, 0);
		ASSERT_TRUE(peer);
		// Its handshake done, the server hears its acknowledgement next and
		// resets it (sending nothing).
		const bool asked = pump_until([&]() {
			ENetEvent ev;
			while (enet_host_service(raw, &ev, 0) > 0) {
				if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
					enet_packet_destroy(ev.packet);
				}
			}
			return peer->state == ENET_PEER_STATE_CONNECTED;
		},
				[&]() { poll_all(); }, 3000);
		refused += asked;
		enet_host_flush(raw);
		for (int k = 0; k < 5; k++) {
			OS::get_singleton()->delay_usec(500);
			poll_all();
		}
		enet_host_destroy(raw);
	}
	poll_all();
	EXPECT_EQ(refused, asks);
	EXPECT_EQ(capture.messages(), std::vector<std::string>({ "Condition ' true ' is true. Continuing..:" }));
	server->close_connection(0);
	ASSERT_EQ(capture.messages().size(), 2u);
	EXPECT_EQ(capture.messages()[1].rfind("Counted and did not tell " + std::to_string(asks - 1) + " reports", 0), 0u) << capture.messages()[1];
}

TEST_F(ENetNetworkTest, PacketsReachTheTargetsOfTheRelayTable) {
	open_server();
	Ref<ENetPeerClass> a = join();
	Ref<ENetPeerClass> b = join();
	Ref<ENetPeerClass> c = join();
	settle(100);
	int A = a->get_unique_id(), B = b->get_unique_id(), C = c->get_unique_id();

	struct Case {
		const char *name;
		int target;
		std::vector<int> reached; // in no order; the sender never
	};
	const Case cases[] = {
		{ "broadcast", 0, { 1, B, C } },
		{ "all but the server", -1, { B, C } },
		{ "all but b", -B, { 1, C } },
		{ "to b", B, { B } },
		{ "to the server", 1, { 1 } },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.name);
		a->set_target_peer(k.target);
		ASSERT_EQ(a->put_packet((const uint8_t *)k.name, int(strlen(k.name))), OK);
		std::map<int, std::vector<Received>> got = settle(100, k.reached);
		for (int id : { 1, A, B, C }) {
			bool expected = std::find(k.reached.begin(), k.reached.end(), id) != k.reached.end();
			ASSERT_EQ(got[id].size(), expected ? 1u : 0u) << "peer " << id;
			if (expected) {
				EXPECT_EQ(got[id][0].from, A);
				EXPECT_EQ(got[id][0].payload, k.name);
			}
		}
	}

	// A client's map holds the server and the others, never itself.
	a->set_target_peer(A);
	EXPECT_REPORTS(EXPECT_EQ(a->put_packet((const uint8_t *)"x", 1), ERR_INVALID_PARAMETER), "Method/Function Failed, returning: ERR_INVALID_PARAMETER");
	a->set_target_peer(-A);
	EXPECT_REPORTS(EXPECT_EQ(a->put_packet((const uint8_t *)"x", 1), ERR_INVALID_PARAMETER), "Method/Function Failed, returning: ERR_INVALID_PARAMETER");
	for (int unknown : { 12345, int(INT32_MIN) }) {
		a->set_target_peer(unknown);
		EXPECT_REPORTS(EXPECT_EQ(a->put_packet((const uint8_t *)"x", 1), ERR_INVALID_PARAMETER), "Method/Function Failed, returning: ERR_INVALID_PARAMETER");
		server->set_target_peer(unknown);
		EXPECT_REPORTS(EXPECT_EQ(server->put_packet((const uint8_t *)"x", 1), ERR_INVALID_PARAMETER), "Method/Function Failed, returning: ERR_INVALID_PARAMETER");
	}

	// The server's own sends.
	const Case server_cases[] = {
		{ "server broadcast", 0, { A, B, C } },
		{ "server all but c", -C, { A, B } },
		{ "server to b", B, { B } },
	};
	for (const Case &k : server_cases) {
		SCOPED_TRACE(k.name);
		server->set_target_peer(k.target);
		ASSERT_EQ(server->put_packet((const uint8_t *)k.name, int(strlen(k.name))), OK);
		std::map<int, std::vector<Received>> got = settle(100, k.reached);
		for (int id : { 1, A, B, C }) {
			bool expected = std::find(k.reached.begin(), k.reached.end(), id) != k.reached.end();
			ASSERT_EQ(got[id].size(), expected ? 1u : 0u) << "peer " << id;
			if (expected) {
				EXPECT_EQ(got[id][0].from, 1);
			}
		}
	}
	server->set_target_peer(1);
	EXPECT_REPORTS(EXPECT_EQ(server->put_packet((const uint8_t *)"x", 1), ERR_INVALID_PARAMETER), "Method/Function Failed, returning: ERR_INVALID_PARAMETER");
}

TEST_F(ENetNetworkTest, TransferModesPickChannelsAndEveryCompressionModeCarriesThem) {
	const int modes[] = { ENetPeerClass::COMPRESS_NONE, ENetPeerClass::COMPRESS_RANGE_CODER, ENetPeerClass::COMPRESS_FASTLZ,
		ENetPeerClass::COMPRESS_ZLIB, ENetPeerClass::COMPRESS_ZSTD };
	// Compressible, so every codec shrinks the datagram.
	std::string payload(1500, 'a');
	for (size_t i = 0; i < payload.size(); i += 7) {
		payload[i] = char('b' + i % 5);
	}
	for (int mode : modes) {
		SCOPED_TRACE(mode);
		open_server(false, mode);
		Ref<ENetPeerClass> a = join("127.0.0.1", mode);
		struct Way {
			NetworkedMultiplayerPeer::TransferMode mode;
			int channel;
			int forced;
		};
		const Way ways[] = {
			{ NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE, 1, -1 },
			{ NetworkedMultiplayerPeer::TRANSFER_MODE_UNRELIABLE, 2, -1 },
			{ NetworkedMultiplayerPeer::TRANSFER_MODE_UNRELIABLE_ORDERED, 2, -1 },
			{ NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE, 2, 2 },
		};
		for (const Way &w : ways) {
			a->set_target_peer(1);
			a->set_transfer_mode(w.mode);
			a->set_transfer_channel(w.forced);
			ASSERT_EQ(a->put_packet((const uint8_t *)payload.data(), int(payload.size())), OK);
			std::map<int, std::vector<Received>> got = settle(50, { 1 });
			ASSERT_EQ(got[1].size(), 1u);
			EXPECT_EQ(got[1][0].payload, payload);
			EXPECT_EQ(got[1][0].channel, w.channel);
		}
		TearDown();
	}
}

TEST_F(ENetNetworkTest, PeersWithDifferentCompressionCannotTalk) {
	open_server(false, ENetPeerClass::COMPRESS_NONE);
	Ref<ENetPeerClass> c;
	c.instance();
	c->set_compression_mode(ENetPeerClass::COMPRESS_ZLIB);
	ASSERT_EQ(c->create_client("127.0.0.1", port), OK);
	clients.push_back(c);
	settle(500);
	EXPECT_NE(c->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_CONNECTED);
}

TEST_F(ENetNetworkTest, ServersRefuseDuplicateAndReservedIdsAndWhileRefusing) {
	open_server();
	ENetSignalLog *server_log = log_for(server.ptr());
	Ref<ENetPeerClass> a = join();

	// Raw ENet clients choose the id they announce.
	struct Case {
		const char *name;
		enet_uint32 id;
		bool refusing;
		const char *report;
	};
	const Case cases[] = {
		{ "id 0", 0, false, "Condition ' true ' is true. Continuing..:" },
		{ "id 1", 1, false, "Condition ' true ' is true. Continuing..:" },
		{ "a negative id", enet_uint32(-5), false, "Condition ' true ' is true. Continuing..:" },
		{ "a duplicate", enet_uint32(a->get_unique_id()), false, "Condition ' true ' is true. Continuing..:" },
		{ "while refusing", 777, true, nullptr },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.name);
		server->set_refuse_new_connections(k.refusing);
		ENetHost *raw = enet_host_create(nullptr, 1, 3, 0, 0);
		ASSERT_TRUE(raw);
		const ENetAddress addr = server_address();
		ENetPeer *peer = enet_host_connect(raw, &addr, 3, k.id);
		ASSERT_TRUE(peer);
		size_t events_before = server_log->events.size();
		ReportCapture capture;
		bool connected = false;
		uint64_t end = OS::get_singleton()->get_ticks_msec() + 400;
		while (OS::get_singleton()->get_ticks_msec() < end) {
			ENetEvent ev;
			while (enet_host_service(raw, &ev, 0) > 0) {
				if (ev.type == ENET_EVENT_TYPE_CONNECT) {
					connected = true;
				}
				if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
					enet_packet_destroy(ev.packet);
				}
			}
			poll_all();
			OS::get_singleton()->delay_usec(2000);
		}
		std::vector<std::string> messages = capture.messages();
		if (k.report) {
			ASSERT_EQ(messages.size(), 1u);
			EXPECT_EQ(messages[0], k.report);
		} else {
			EXPECT_TRUE(messages.empty());
		}
		EXPECT_EQ(server_log->events.size(), events_before) << "no signal for a refused peer";
		(void)connected;
		enet_host_destroy(raw);
	}
	EXPECT_EQ(a->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_CONNECTED);
}

TEST_F(ENetNetworkTest, HostilePacketsAreDroppedAndTheConnectionKept) {
	open_server();
	Ref<ENetPeerClass> a = join();
	int A = a->get_unique_id();

	// A raw client with a valid id sends what a peer never would.
	ENetHost *raw = enet_host_create(nullptr, 1, 4, 0, 0);
	const ENetAddress addr = server_address();
	const enet_uint32 raw_id = 4242;
	ENetPeer *peer = enet_host_connect(raw, &addr, 4, raw_id);
	bool up = pump_until([&]() { return peer->state == ENET_PEER_STATE_CONNECTED; }, [&]() {
		ENetEvent ev;
		while (enet_host_service(raw, &ev, 0) > 0) {
			if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
				enet_packet_destroy(ev.packet);
			}
		}
		poll_all(); });
	ASSERT_TRUE(up);
	settle(100);

	auto header = [](uint32_t p_source, int32_t p_target, const std::string &p_payload) {
		std::string bytes(12, '\0');
		encode_uint32(p_source, (uint8_t *)&bytes[0]);
		encode_uint32(uint32_t(p_target), (uint8_t *)&bytes[4]);
		encode_uint32(1, (uint8_t *)&bytes[8]);
		return bytes + p_payload;
	};
	struct Case {
		const char *name;
		int channel;
		std::string bytes;
		const char *report;
	};
	const Case cases[] = {
		{ "11 bytes", 1, std::string(11, 'x'), "Condition ' event.packet->dataLength < 12 ' is true. Continuing..:" },
		{ "a spoofed source", 1, header(uint32_t(A), 1, "spoof"), "Condition ' source != *id ' is true. Continuing..:" },
		{ "a relay to nobody", 1, header(raw_id, 999, "lost"), "Condition ' !peer_map.has(target) ' is true. Continuing..:" },
		{ "a system message to the server", 0, std::string(8, '\0'), "Condition ' server ' is true. Continuing..:" },
		{ "a short system message", 0, std::string(7, '\0'), "Condition ' event.packet->dataLength < 8 ' is true. Continuing..:" },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.name);
		ENetPacket *p = enet_packet_create(k.bytes.data(), k.bytes.size(), ENET_PACKET_FLAG_RELIABLE);
		ASSERT_EQ(enet_peer_send(peer, enet_uint8(k.channel), p), 0);
		enet_host_flush(raw);
		ReportCapture capture;
		pump_until([&]() { return !capture.messages().empty(); }, [&]() { poll_all(); enet_host_service(raw, nullptr, 0); });
		std::map<int, std::vector<Received>> got = settle(100);
		EXPECT_TRUE(got[1].empty());
		EXPECT_TRUE(got[A].empty());
		std::vector<std::string> messages = capture.messages();
		ASSERT_EQ(messages.size(), 1u);
		EXPECT_EQ(messages[0], k.report);
	}
	// Still connected, and a proper 12-byte packet is an empty payload.
	std::string empty = header(raw_id, 1, "");
	enet_peer_send(peer, 1, enet_packet_create(empty.data(), empty.size(), ENET_PACKET_FLAG_RELIABLE));
	enet_host_flush(raw);
	bool arrived = pump_until([&]() { return server->get_available_packet_count() > 0; }, [&]() { poll_all(); enet_host_service(raw, nullptr, 0); });
	ASSERT_TRUE(arrived);
	EXPECT_EQ(server->get_packet_peer(), int(raw_id));
	const uint8_t *data = nullptr;
	int size = -1;
	ASSERT_EQ(server->get_packet(&data, size), OK);
	EXPECT_EQ(size, 0);
	enet_host_destroy(raw);
}

TEST_F(ENetNetworkTest, AClientIgnoresAnnouncementsOfTheServerItselfAndKnownIds) {
	// A raw server announces what a real one never would.
	port = free_udp_port();
	const ENetAddress addr = server_address();
	ENetHost *raw = enet_host_create(&addr, 4, 3, 0, 0);
	ASSERT_TRUE(raw);
	Ref<ENetPeerClass> c;
	c.instance();
	ENetSignalLog *log = log_for(c.ptr());
	ASSERT_EQ(c->create_client("127.0.0.1", port), OK);
	clients.push_back(c);
	ENetPeer *to_client = nullptr;
	auto service_raw = [&]() {
		ENetEvent ev;
		while (enet_host_service(raw, &ev, 0) > 0) {
			if (ev.type == ENET_EVENT_TYPE_CONNECT) {
				to_client = ev.peer;
			}
			if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
				enet_packet_destroy(ev.packet);
			}
		}
		poll_all();
	};
	ASSERT_TRUE(pump_until([&]() { return c->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_CONNECTED && to_client; }, service_raw));
	auto announce = [&](uint32_t p_code, uint32_t p_id) {
		uint8_t msg[8];
		encode_uint32(p_code, msg);
		encode_uint32(p_id, msg + 4);
		enet_peer_send(to_client, 0, enet_packet_create(msg, 8, ENET_PACKET_FLAG_RELIABLE));
		enet_host_flush(raw);
	};
	announce(ENetPeerClass::SYSMSG_ADD_PEER, 1);
	announce(ENetPeerClass::SYSMSG_ADD_PEER, 0);
	announce(ENetPeerClass::SYSMSG_ADD_PEER, uint32_t(c->get_unique_id()));
	announce(ENetPeerClass::SYSMSG_REMOVE_PEER, 1);
	announce(ENetPeerClass::SYSMSG_REMOVE_PEER, 55);
	announce(7, 56);
	announce(ENetPeerClass::SYSMSG_ADD_PEER, 9);
	announce(ENetPeerClass::SYSMSG_ADD_PEER, 9);
	uint64_t end = OS::get_singleton()->get_ticks_msec() + 300;
	while (OS::get_singleton()->get_ticks_msec() < end) {
		service_raw();
		OS::get_singleton()->delay_usec(2000);
	}
	std::vector<std::string> expected = { "peer_connected 1", "connection_succeeded", "peer_connected 9" };
	EXPECT_EQ(log->events, expected);
	// The server is still reached through its own connection.
	c->set_target_peer(1);
	EXPECT_EQ(c->put_packet((const uint8_t *)"ok", 2), OK);
	c->close_connection(0);
	enet_host_destroy(raw);
}

// A server holds at most 4,095 peers (ENet's 12-bit peer ids), so a client
// that has heard of that many, the server and itself counted, refuses
// further announcements: a hostile server could make up any number, each
// kept as a connected peer until it took it back.
TEST_F(ENetNetworkTest, AClientHearsOfNoMorePeersThanAServerCanHold) {
	port = free_udp_port();
	const ENetAddress addr = server_address();
	ENetHost *raw = enet_host_create(&addr, 4, 3, 0, 0);
	ASSERT_TRUE(raw);
	Ref<ENetPeerClass> c;
	c.instance();
	ENetSignalLog *log = log_for(c.ptr());
	ASSERT_EQ(c->create_client("127.0.0.1", port), OK);
	clients.push_back(c);
	ENetPeer *to_client = nullptr;
	auto service_raw = [&]() {
		ENetEvent ev;
		while (enet_host_service(raw, &ev, 0) > 0) {
			if (ev.type == ENET_EVENT_TYPE_CONNECT) {
				to_client = ev.peer;
			}
			if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
				enet_packet_destroy(ev.packet);
			}
		}
		poll_all();
	};
	ASSERT_TRUE(pump_until([&]() { return c->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_CONNECTED && to_client; }, service_raw));

	// Ids above any the client can have drawn for itself are not needed:
	// one equal to its own is skipped before it is counted.
	const int most = ENET_PROTOCOL_MAXIMUM_PEER_ID;
	const int announced = most + 2;
	ReportCapture capture;
	for (int i = 0; i < announced; i++) {
		uint8_t msg[8];
		encode_uint32(ENetPeerClass::SYSMSG_ADD_PEER, msg);
		encode_uint32(uint32_t(100000 + i), msg + 4);
		enet_peer_send(to_client, ENetPeerClass::SYSCH_CONFIG, enet_packet_create(msg, 8, ENET_PACKET_FLAG_RELIABLE));
	}
	enet_host_flush(raw);
	auto connected = [&]() { return std::count_if(log->events.begin(), log->events.end(), [](const std::string &e) { return e.rfind("peer_connected ", 0) == 0; }); };
	// The server, and the 4,094 clients a full server holds besides this one;
	// the first refusal is told in full, the other two counted.
	ASSERT_TRUE(pump_until([&]() { return capture.messages().size() >= 1 && connected() >= most; }, service_raw, 20000)) << connected();
	for (int i = 0; i < 20; i++) {
		service_raw();
	}
	EXPECT_EQ(connected(), most);
	const std::string first = "Refused the server's announcement of peer " + std::to_string(100000 + most - 1) + ": a server has at most 4095 peers, and that many are known already.";
	EXPECT_EQ(capture.messages(), std::vector<std::string>({ first }));
	c->close_connection(0);
	ASSERT_EQ(capture.messages().size(), 2u);
	const std::string counts = capture.messages()[1];
	EXPECT_EQ(counts.rfind("Counted and did not tell 2 reports of remote senders' data in the last ", 0), 0u) << counts;
	const std::string counts_end = " s: 2 like (" + first + "), the last from peer 1.";
	EXPECT_EQ(counts.substr(counts.size() - std::min(counts.size(), counts_end.size())), counts_end);
	enet_host_destroy(raw);
}

// A server puts the sender id in every packet it relays, so a hostile one
// can name any number of senders. The multiplayer API of a client keeps the
// paths of a bounded number of senders it has not seen connect, and a peer
// the server announced is served as before.
TEST_F(ENetNetworkTest, AHostileServersMadeUpSendersGetABoundedPathCache) {
	ensure_scene_types();
	port = free_udp_port();
	const ENetAddress addr = server_address();
	ENetHost *raw = enet_host_create(&addr, 4, 3, 0, 0);
	ASSERT_TRUE(raw);

	SceneTree *tree = memnew(SceneTree);
	tree->init();
	Node *main = memnew(Node);
	main->set_name("Main");
	tree->get_root()->add_child(main);
	Ref<ENetPeerClass> c;
	c.instance();
	ASSERT_EQ(c->create_client("127.0.0.1", port), OK);
	tree->set_network_peer(c);
	Ref<MultiplayerAPI> api = tree->get_multiplayer();

	ENetPeer *to_client = nullptr;
	std::vector<std::string> confirmations;
	auto service = [&]() {
		ENetEvent ev;
		while (enet_host_service(raw, &ev, 0) > 0) {
			if (ev.type == ENET_EVENT_TYPE_CONNECT) {
				to_client = ev.peer;
			}
			if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
				confirmations.push_back(std::string((const char *)ev.packet->data, ev.packet->dataLength));
				enet_packet_destroy(ev.packet);
			}
		}
		api->poll();
	};
	ASSERT_TRUE(pump_until([&]() { return c->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_CONNECTED && to_client; }, service));
	const uint32_t client_id = uint32_t(c->get_unique_id());
	auto relay = [&](uint32_t p_source, const std::string &p_payload) {
		std::string bytes(12, '\0');
		encode_uint32(p_source, (uint8_t *)&bytes[0]);
		encode_uint32(client_id, (uint8_t *)&bytes[4]);
		encode_uint32(ENET_PACKET_FLAG_RELIABLE, (uint8_t *)&bytes[8]);
		bytes += p_payload;
		enet_peer_send(to_client, ENetPeerClass::SYSCH_RELIABLE, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
		enet_host_flush(raw);
	};
	const std::string announce = std::string("\x02\x01\0\0\0Main", 9) + '\0';

	const int cap = 32; // MAX_UNCONNECTED_SENDERS of the multiplayer API
	const std::string refused = "Refused a path announcement from peer " + std::to_string(5000 + cap) + ", which is not connected: 32 senders that are not connected hold announced paths already.";
	{
		ReportCapture capture;
		for (int i = 0; i <= cap; i++) {
			relay(uint32_t(5000 + i), announce);
		}
		auto refusals = [&]() {
			const std::vector<std::string> m = capture.messages();
			return std::count(m.begin(), m.end(), refused);
		};
		ASSERT_TRUE(pump_until([&]() { return refusals() > 0; }, service));
		EXPECT_EQ(refusals(), 1);
	}

	// A peer the server announces is held however many senders were refused.
	uint8_t add[8];
	encode_uint32(ENetPeerClass::SYSMSG_ADD_PEER, add);
	encode_uint32(77, add + 4);
	enet_peer_send(to_client, ENetPeerClass::SYSCH_CONFIG, enet_packet_create(add, 8, ENET_PACKET_FLAG_RELIABLE));
	enet_host_flush(raw);
	ASSERT_TRUE(pump_until([&]() { return api->get_network_connected_peers().size() == 2; }, service));
	confirmations.clear();
	{
		ReportCapture capture;
		relay(77, announce);
		ASSERT_TRUE(pump_until([&]() { return !confirmations.empty(); }, service));
		EXPECT_TRUE(capture.messages().empty()) << ::testing::PrintToString(capture.messages());
	}
	ASSERT_EQ(confirmations.size(), 1u);
	EXPECT_EQ(decode_uint32((const uint8_t *)&confirmations[0][4]), 77u);
	EXPECT_EQ(confirmations[0].substr(12), std::string("\x03Main", 5) + '\0');

	tree->set_network_peer(Ref<NetworkedMultiplayerPeer>());
	api.unref();
	c->close_connection(0);
	enet_host_destroy(raw);
	tree->finish();
	memdelete(tree);
	MessageQueue::get_singleton()->flush();
}

// Received packets wait to be read up to a bound in count and in bytes; past
// it poll leaves the rest with ENet (which bounds what it holds per peer)
// until they are read, so a peer that sends faster than the game reads
// cannot grow the queue without end. Nothing is lost or reordered.
TEST_F(ENetNetworkTest, UnreadPacketsAreBoundedAndTheRestWaitsWithENet) {
	open_server();
	Ref<ENetPeerClass> a = join();
	settle(50);
	const int max_count = ENetPeerClass::MAX_QUEUED_PACKETS;
	const std::string full = "Received packets wait to be read past the bound of 4096 packets or 16777216 bytes; the rest stay with ENet until they are read.";
	ASSERT_EQ(max_count, 4096);

	struct Case {
		const char *name;
		int count;
		int size;
		int held; // what the server takes before it stops
	};
	const Case cases[] = {
		{ "many small", max_count + 904, 8, max_count },
		{ "a few large", 3, 10 << 20, 2 },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.name);
		a->set_target_peer(1);
		for (int i = 0; i < k.count; i++) {
			std::string payload = std::to_string(i);
			payload.resize(size_t(k.size), '.');
			ASSERT_EQ(a->put_packet((const uint8_t *)payload.data(), int(payload.size())), OK);
		}
		{
			ReportCapture capture;
			EXPECT_TRUE(pump_until([&]() { return server->get_available_packet_count() >= k.held; }, [&]() { poll_all(); }, 20000));
			for (int i = 0; i < 20; i++) {
				poll_all();
				OS::get_singleton()->delay_usec(1000);
			}
			EXPECT_EQ(server->get_available_packet_count(), k.held);
			EXPECT_EQ(capture.messages(), std::vector<std::string>({ full }));
		}
		std::vector<Received> got = drain(server);
		EXPECT_TRUE(pump_until([&]() {
			for (Received &r : drain(server)) {
				got.push_back(r);
			}
			return got.size() >= size_t(k.count);
		},
				[&]() { poll_all(); }, 20000));
		ASSERT_EQ(got.size(), size_t(k.count));
		for (int i = 0; i < k.count; i++) {
			std::string payload = std::to_string(i);
			payload.resize(size_t(k.size), '.');
			ASSERT_EQ(got[i].payload, payload) << i;
		}
	}
}

// What the server relays to a client waits in ENet until that client takes
// it; a client that reads slowly or not at all would let another make the
// server hold any amount. Past a bound per client the relay to it is
// dropped with a report, once until its backlog drains; the others, and
// the server's own copy, are not affected, and what a client took is no
// longer counted against it (c takes more than the bound in all).
TEST_F(ENetNetworkTest, RelaysToAClientThatDoesNotReadAreBounded) {
	open_server();
	Ref<ENetPeerClass> a = join();
	Ref<ENetPeerClass> b = join();
	Ref<ENetPeerClass> c = join();
	settle(50);
	ASSERT_EQ(int(ENetPeerClass::MAX_RELAYED_BYTES), 16 << 20);
	// ENet gives up on a peer that acknowledges nothing after some 5 s: on
	// a machine that takes longer to relay the three, the server would let
	// b go before it passes the bound. Its peers here wait two minutes.
	ENetHost *host = server->get_host();
	for (size_t i = 0; i < host->peerCount; i++) {
		enet_peer_timeout(&host->peers[i], 0, 120000, 120000);
	}
	const int B = b->get_unique_id();
	const int count = 3;
	const int size = 6 << 20;
	a->set_target_peer(0);
	// b is not polled while the server relays: it takes nothing. Each packet
	// goes once c and the server have the one before, so however slow the
	// machine, c never has more than two waiting (12 MiB) and only b passes
	// the bound, at the third.
	std::vector<Received> at_server, at_c;
	ReportCapture capture;
	for (int i = 0; i < count; i++) {
		std::string payload = std::to_string(i);
		payload.resize(size_t(size), '.');
		ASSERT_EQ(a->put_packet((const uint8_t *)payload.data(), int(payload.size())), OK);
		EXPECT_TRUE(pump_until([&]() { return at_server.size() == size_t(i + 1) && at_c.size() == size_t(i + 1); },
				[&]() {
					a->poll();
					server->poll();
					c->poll();
					for (Received &r : drain(server)) {
						at_server.push_back(r);
					}
					for (Received &r : drain(c)) {
						at_c.push_back(r);
					}
				},
				20000))
				<< i;
	}
	EXPECT_EQ(capture.messages(), std::vector<std::string>({ "Dropped a packet relayed to peer " + std::to_string(B) + ": what waits for it to take would pass 16777216 bytes." }));
	ASSERT_EQ(at_c.size(), size_t(count));
	for (int i = 0; i < count; i++) {
		EXPECT_EQ(at_c[i].payload.substr(0, 1), std::to_string(i));
	}
	// Whether or not the server has given up on b meanwhile, b gets no more
	// than the bound let through.
	std::vector<Received> at_b;
	for (int i = 0; i < 300; i++) {
		poll_all();
		for (Received &r : drain(b)) {
			at_b.push_back(r);
		}
		drain(server);
		drain(c);
		OS::get_singleton()->delay_usec(1000);
	}
	EXPECT_LE(at_b.size(), 2u);
}

TEST_F(ENetNetworkTest, DisconnectingAndClosingLeaveAPeerThatOpensAgain) {
	open_server();
	ENetSignalLog *server_log = log_for(server.ptr());
	Ref<ENetPeerClass> a = join();
	Ref<ENetPeerClass> b = join();
	ENetSignalLog *b_log = log_for(b.ptr());
	int A = a->get_unique_id();
	ENetSignalLog *a_log = log_for(a.ptr());

	server->disconnect_peer(A, true);
	EXPECT_TRUE(server_log->has("peer_disconnected " + std::to_string(A)));
	EXPECT_TRUE(pump_until([&]() { return b_log->has("peer_disconnected " + std::to_string(A)); }, [&]() { poll_all(); }));
	EXPECT_TRUE(pump_until([&]() { return a_log->has("server_disconnected"); }, [&]() { poll_all(); }));
	EXPECT_EQ(a->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED);
	EXPECT_REPORTS(server->disconnect_peer(A), "Condition ' !peer_map.has(p_peer) ' is true.");

	// Closing with a client forgets it; the server opens again with an empty map.
	server->close_connection(0);
	EXPECT_EQ(server->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED);
	EXPECT_REPORTS(server->close_connection(), "Condition ' !active ' is true.");
	EXPECT_REPORTS(EXPECT_EQ(server->put_packet((const uint8_t *)"x", 1), ERR_UNCONFIGURED), "Condition ' !active ' is true. returned: ERR_UNCONFIGURED");
	ASSERT_EQ(server->create_server(port), OK);
	EXPECT_REPORTS(EXPECT_FALSE(server->get_peer_address(b->get_unique_id()).is_valid()),
			"Condition ' !peer_map.has(p_peer_id) ' is true. returned: IP_Address()");
	server->set_target_peer(b->get_unique_id());
	EXPECT_REPORTS(EXPECT_EQ(server->put_packet((const uint8_t *)"x", 1), ERR_INVALID_PARAMETER), "Method/Function Failed, returning: ERR_INVALID_PARAMETER");
}

// A script's peer id is a 64-bit integer. One past the 32 bits of peer ids
// names no peer; cut to an int it would name a connected client, which is
// then neither described nor disconnected.
TEST_F(ENetNetworkTest, ScriptPeerIdsPastThirtyTwoBitsAreRefused) {
	open_server();
	ENetSignalLog *server_log = log_for(server.ptr());
	Ref<ENetPeerClass> a = join();
	const int A = a->get_unique_id();
	const String address = String(server->get_peer_address(A));
	const int a_port = server->get_peer_port(A);
	ASSERT_GT(a_port, 0);
	auto text = [](const Variant &p_value) { return std::string(String(p_value).utf8().get_data()); };
	struct Case {
		const char *method;
		Variant extra;
		Variant refused;
		Variant in_range;
	};
	// Disconnecting comes last: in range, it ends the client.
	const Case cases[] = {
		{ "get_peer_address", Variant(), String(IP_Address()), address },
		{ "get_peer_port", Variant(), 0, a_port },
		{ "disconnect_peer", true, Variant(), Variant() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.method);
		for (int64_t id : { int64_t(A) + (int64_t(1) << 32), int64_t(A) - (int64_t(1) << 32) }) {
			SCOPED_TRACE(id);
			EXPECT_REPORT(EXPECT_EQ(text(server->call(c.method, id, c.extra)), text(c.refused)),
					"Peer id " + std::to_string(id) + " is outside the 32-bit range of peer ids.");
		}
	}
	EXPECT_EQ(server->get_peer_port(A), a_port);
	EXPECT_FALSE(server_log->has("peer_disconnected " + std::to_string(A)));
	for (const Case &c : cases) {
		SCOPED_TRACE(c.method);
		EXPECT_NO_REPORT(EXPECT_EQ(text(server->call(c.method, int64_t(A), c.extra)), text(c.in_range)));
	}
	EXPECT_TRUE(server_log->has("peer_disconnected " + std::to_string(A)));
}

// What a game's handler does to the peer that signals it, from inside the
// peer's own poll.
class ENetHandlerActs : public Object {
	TDCLASS(ENetHandlerActs, Object);

public:
	Ref<ENetPeerClass> peer;
	String address;
	int port = 0;

	// A server that turns a client away as it arrives (a ban list).
	void drop_arrival(int p_id) { peer->disconnect_peer(p_id, true); }
	// A client that gives up as soon as it hears of its server.
	void close_now(int p_id) { peer->close_connection(0); }
	// A server that tells everyone still there who left.
	void tell_the_rest(int p_id) {
		peer->set_target_peer(0);
		broadcast_result = peer->put_packet((const uint8_t *)"left", 4);
	}
	Error broadcast_result = FAILED;
	// A server that makes sure the one leaving is gone.
	void drop_again(int p_id) { peer->disconnect_peer(p_id, true); }
	// A client that tries again when its server goes.
	void reconnect() {
		peer->close_connection(0);
		peer->create_client(address, port);
	}
	// A server that loads the first newcomer's data for longer than a
	// poll may last.
	bool loaded = false;
	void load_newcomer(int p_id) {
		if (!loaded) {
			loaded = true;
			OS::get_singleton()->delay_usec(NetworkedMultiplayerENet::POLL_WALL_LIMIT_USEC + 4000);
		}
	}

	static void ensure_registered() {
		if (!ClassDB::class_exists("ENetHandlerActs")) {
			ClassDB::register_class<ENetHandlerActs>();
		}
	}

protected:
	static void _bind_methods() {
		ClassDB::bind_method("drop_arrival", &ENetHandlerActs::drop_arrival);
		ClassDB::bind_method("close_now", &ENetHandlerActs::close_now);
		ClassDB::bind_method("tell_the_rest", &ENetHandlerActs::tell_the_rest);
		ClassDB::bind_method("drop_again", &ENetHandlerActs::drop_again);
		ClassDB::bind_method("reconnect", &ENetHandlerActs::reconnect);
		ClassDB::bind_method("load_newcomer", &ENetHandlerActs::load_newcomer);
	}
};

// A server with one player in, a, whose log is a_log: the stage of the rows
// in which a game's handler acts from inside a poll.
class ENetHandlerTest : public ENetNetworkTest {
protected:
	Ref<ENetPeerClass> a;
	ENetSignalLog *a_log = nullptr;

	void SetUp() override {
		ENetHandlerActs::ensure_registered();
		ASSERT_NO_FATAL_FAILURE(open_server());
		a = join();
		a_log = log_for(a.ptr());
	}
};

// Two newcomers finish their handshakes in one server poll whose first
// "peer_connected" handler outlasts the poll: what the poll queued after
// it (the news of the second) goes out with that poll, so the players hear
// of both with no further server frame.
TEST_F(ENetHandlerTest, WhatAPollQueuedGoesOutWithItAfterALongHandler) {
	ENetHandlerActs acts;
	server->connect("peer_connected", &acts, "load_newcomer");
	Ref<ENetPeerClass> newcomers[2];
	for (Ref<ENetPeerClass> &n : newcomers) {
		n.instance();
		ASSERT_EQ(n->create_client("127.0.0.1", port), OK);
		clients.push_back(n);
	}
	auto half_open = [&]() {
		int count = 0;
		for (size_t i = 0; i < server->get_host()->peerCount; i++) {
			count += server->get_host()->peers[i].state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT ? 1 : 0;
		}
		return count;
	};
	// Both answered by the server, then heard by their ends, whose
	// acknowledgements then wait for the server's next poll together.
	ASSERT_TRUE(pump_until([&]() { return half_open() == 2; }, [&]() { poll_all(); }));
	ASSERT_TRUE(pump_until([&]() { return newcomers[0]->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_CONNECTED && newcomers[1]->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_CONNECTED; },
			[&]() {
				a->poll();
				newcomers[0]->poll();
				newcomers[1]->poll();
			}));
	// Their acknowledgements leave at their next poll at the latest.
	a->poll();
	newcomers[0]->poll();
	newcomers[1]->poll();
	const std::string first = std::to_string(newcomers[0]->get_unique_id());
	const std::string second = std::to_string(newcomers[1]->get_unique_id());
	ASSERT_TRUE(pump_until([&]() { return half_open() == 0; }, [&]() { server->poll(); }));
	EXPECT_TRUE(acts.loaded);
	server->disconnect("peer_connected", &acts, "load_newcomer");
	EXPECT_TRUE(pump_until([&]() { return a_log->has("peer_connected " + first) && a_log->has("peer_connected " + second); },
			[&]() {
				a->poll();
				newcomers[0]->poll();
				newcomers[1]->poll();
			}));
}

// A client that hears one of the door's answers again in the poll that
// brings the server's verify acknowledges both in one datagram, the
// answer first: the server finishes the handshake on that datagram, not
// on its verify sent again.
TEST_F(ENetNetworkTest, AVerifysAcknowledgementBehindAnAnswersIsRead) {
	open_server();
	ENetSignalLog *server_log = log_for(server.ptr());
	ENetHost *raw = enet_host_create(nullptr, 1, 3, 0, 0);
	ASSERT_TRUE(raw);
	const ENetAddress addr = server_address();
	ENetPeer *peer = enet_host_connect(raw, &addr, 3, 4242);
	// The client hears the verify and is serviced no more: its
	// acknowledgement of it waits in its list.
	bool verified = false;
	ASSERT_TRUE(pump_until([&]() { return verified; }, [&]() {
		ENetEvent ev;
		while (!verified && enet_host_service(raw, &ev, 0) > 0) {
			verified = ev.type == ENET_EVENT_TYPE_CONNECT;
		}
		server->poll();
	}));
	const ENetAcknowledgement *pending = nullptr;
	for (ENetListIterator c = enet_list_begin(&peer->acknowledgements); c != enet_list_end(&peer->acknowledgements); c = enet_list_next(c)) {
		const ENetAcknowledgement *a = (const ENetAcknowledgement *)c;
		if ((a->command.header.command & ENET_PROTOCOL_COMMAND_MASK) == ENET_PROTOCOL_COMMAND_VERIFY_CONNECT) {
			pending = a;
		}
	}
	ASSERT_TRUE(pending) << "the client acknowledged the verify already";
	// The datagram its next send makes, with an answer's acknowledgement
	// ahead of the verify's.
	uint8_t datagram[sizeof(ENetProtocolHeader) + 2 * sizeof(ENetProtocolAcknowledge)] = {};
	ENetProtocolHeader header;
	header.peerID = ENET_HOST_TO_NET_16(enet_uint16(peer->outgoingPeerID | (peer->outgoingSessionID << ENET_PROTOCOL_HEADER_SESSION_SHIFT) | ENET_PROTOCOL_HEADER_FLAG_SENT_TIME));
	header.sentTime = ENET_HOST_TO_NET_16(enet_uint16(enet_time_get()));
	memcpy(datagram, &header, sizeof(header));
	ENetProtocolAcknowledge acks[2] = {};
	acks[0].header.command = ENET_PROTOCOL_COMMAND_ACKNOWLEDGE;
	acks[0].header.channelID = 0xFF;
	acks[0].header.reliableSequenceNumber = ENET_HOST_TO_NET_16(0x4242);
	acks[0].receivedReliableSequenceNumber = ENET_HOST_TO_NET_16(0x4242);
	// The answer's time is the door's cookie, any value: one ENet reads as
	// past, as it does half the time.
	acks[0].receivedSentTime = ENET_HOST_TO_NET_16(enet_uint16(enet_time_get() - 50));
	acks[1].header.command = ENET_PROTOCOL_COMMAND_ACKNOWLEDGE;
	acks[1].header.channelID = pending->command.header.channelID;
	acks[1].header.reliableSequenceNumber = ENET_HOST_TO_NET_16(pending->command.header.reliableSequenceNumber);
	acks[1].receivedReliableSequenceNumber = ENET_HOST_TO_NET_16(pending->command.header.reliableSequenceNumber);
	acks[1].receivedSentTime = ENET_HOST_TO_NET_16(enet_uint16(pending->sentTime));
	memcpy(datagram + sizeof(header), acks, sizeof(acks));
	ENetBuffer buffer;
	buffer.data = datagram;
	buffer.dataLength = sizeof(datagram);
	ASSERT_EQ(enet_socket_send(raw->socket, &peer->address, &buffer, 1), int(sizeof(datagram)));
	EXPECT_TRUE(pump_until([&]() { return server_log->has("peer_connected 4242"); }, [&]() { server->poll(); }));
	enet_host_destroy(raw);
}

// A handler may close, drop or reopen from inside the poll that signals
// it; the poll then goes on with what the handler left, not with the
// connection it was handling.
TEST_F(ENetHandlerTest, HandlersThatCloseDropOrReopenAreFollowed) {
	// The server turns the next client away as it arrives: nobody else
	// hears of it, so nobody keeps a peer that is gone.
	{
		ENetHandlerActs acts;
		acts.peer = server;
		server->connect("peer_connected", &acts, "drop_arrival");
		Ref<ENetPeerClass> b;
		b.instance();
		ASSERT_EQ(b->create_client("127.0.0.1", port), OK);
		const std::string B = std::to_string(b->get_unique_id());
		ENetSignalLog *b_log = log_for(b.ptr());
		clients.push_back(b);
		ASSERT_TRUE(pump_until([&]() { return b->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED; }, [&]() { poll_all(); }));
		server->disconnect("peer_connected", &acts, "drop_arrival");
		settle(200);
		EXPECT_FALSE(a_log->has("peer_connected " + B));
		EXPECT_FALSE(_knows(a, std::stoi(B)));
		EXPECT_TRUE(b_log->has("server_disconnected") || b_log->has("connection_failed"));
		clients.pop_back();
	}

	// A server that broadcasts as a client leaves reaches those still there;
	// the one leaving, whose connection ENet has reset, is left out.
	for (bool now : { false, true }) {
		SCOPED_TRACE(now ? "dropped now" : "left by itself");
		Ref<ENetPeerClass> d = join();
		const int D = d->get_unique_id();
		ENetHandlerActs acts;
		acts.peer = server;
		server->connect("peer_disconnected", &acts, "tell_the_rest");
		if (now) {
			server->disconnect_peer(D, true);
		} else {
			d->close_connection(0);
			ASSERT_TRUE(pump_until([&]() { return acts.broadcast_result != FAILED; }, [&]() { poll_all(); }));
		}
		server->disconnect("peer_disconnected", &acts, "tell_the_rest");
		EXPECT_EQ(acts.broadcast_result, OK);
		std::map<int, std::vector<Received>> got = settle(200, { a->get_unique_id() });
		ASSERT_EQ(got[a->get_unique_id()].size(), 1u);
		EXPECT_EQ(got[a->get_unique_id()][0].payload, "left");
		clients.pop_back();
	}

	// A server that drops the leaving peer again from its own notice: the
	// peer is already on its way out, so that is refused, and it leaves once.
	for (bool now : { false, true }) {
		SCOPED_TRACE(now ? "dropped now" : "left by itself");
		Ref<ENetPeerClass> d = join();
		const int D = d->get_unique_id();
		ENetSignalLog *server_log = log_for(server.ptr());
		ENetHandlerActs acts;
		acts.peer = server;
		server->connect("peer_disconnected", &acts, "drop_again");
		ReportCapture capture;
		if (now) {
			server->disconnect_peer(D, true);
		} else {
			d->close_connection(0);
			ASSERT_TRUE(pump_until([&]() { return server_log->has("peer_disconnected " + std::to_string(D)); }, [&]() { poll_all(); }));
		}
		server->disconnect("peer_disconnected", &acts, "drop_again");
		EXPECT_EQ(server_log->events, std::vector<std::string>{ "peer_disconnected " + std::to_string(D) });
		EXPECT_EQ(capture.messages(), std::vector<std::string>{ "Condition ' dropping.has(p_peer) ' is true." });
		settle(100);
		EXPECT_FALSE(_knows(a, D));
		clients.pop_back();
	}

	// A client that closes as it hears of its server is told of no success.
	{
		ENetHandlerActs acts;
		Ref<ENetPeerClass> c;
		c.instance();
		acts.peer = c;
		ENetSignalLog *c_log = log_for(c.ptr());
		c->connect("peer_connected", &acts, "close_now");
		ASSERT_EQ(c->create_client("127.0.0.1", port), OK);
		clients.push_back(c);
		ReportCapture capture;
		ASSERT_TRUE(pump_until([&]() { return c_log->has("peer_connected 1"); }, [&]() { poll_all(); }));
		EXPECT_EQ(c->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED);
		EXPECT_EQ(c_log->events, std::vector<std::string>{ "peer_connected 1" });
		EXPECT_TRUE(capture.messages().empty());
		clients.pop_back();
	}

	// A client that reconnects when its server drops it keeps the new
	// attempt, and hears nothing about closing twice.
	{
		ENetHandlerActs acts;
		acts.peer = a;
		acts.address = "127.0.0.1";
		acts.port = port;
		a->connect("server_disconnected", &acts, "reconnect");
		const int first_id = a->get_unique_id();
		ReportCapture capture;
		server->disconnect_peer(first_id, true);
		ASSERT_TRUE(pump_until([&]() { return a_log->has("server_disconnected"); }, [&]() { poll_all(); }));
		a->disconnect("server_disconnected", &acts, "reconnect");
		EXPECT_TRUE(capture.messages().empty()) << capture.messages()[0];
		EXPECT_NE(a->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED);
		EXPECT_TRUE(pump_until([&]() { return a->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_CONNECTED; }, [&]() { poll_all(); }));
	}
}

// ENet numbers channels in 8 bits and keeps at most 255; a connection has
// the fewer of its two ends' channels. A packet for one peer on a channel
// its connection lacks is refused where it is put, not lost on the way; one
// for every peer passes over that connection, which is told of once, and
// the others get it.
TEST_F(ENetNetworkTest, ChannelsPastWhatAConnectionHasAreRefused) {
	{
		Ref<ENetPeerClass> p;
		p.instance();
		EXPECT_REPORTS(p->set_channel_count(256), "Condition ' p_channel > ENET_PROTOCOL_MAXIMUM_CHANNEL_COUNT ' is true.");
		EXPECT_REPORTS(p->set_channel_count(1 << 20), "Condition ' p_channel > ENET_PROTOCOL_MAXIMUM_CHANNEL_COUNT ' is true.");
		EXPECT_EQ(p->get_channel_count(), 3);
		p->set_channel_count(255);
		EXPECT_EQ(p->get_channel_count(), 255);
		p->set_transfer_channel(254);
		EXPECT_EQ(p->get_transfer_channel(), 254);
	}

	server.instance();
	server->set_channel_count(6);
	port = free_udp_port();
	ASSERT_EQ(server->create_server(port), OK);
	Ref<ENetPeerClass> narrow = join(); // 3 channels
	Ref<ENetPeerClass> wide;
	wide.instance();
	wide->set_channel_count(6);
	clients.push_back(wide);
	ASSERT_EQ(wide->create_client("127.0.0.1", port), OK);
	ASSERT_TRUE(pump_until([&]() { return peers_known(narrow) == 2 && peers_known(wide) == 2; }, [&]() { poll_all(); }));
	settle(100);
	const int N = narrow->get_unique_id();

	const int W = wide->get_unique_id();
	const std::string refused = "Can't send on channel 4: the connection to peer " + std::to_string(N) + " has 3 channels.";
	const std::string passed_over = "Packets for every peer on channel 4 pass over peer " + std::to_string(N) + ": its connection has 3 channels.";
	struct Case {
		const char *name;
		Ref<ENetPeerClass> from;
		int channel;
		int target;
		Error result;
		// What is reported (nothing when empty), and who gets the packet.
		std::string told;
		std::vector<int> reached;
	};
	const Case cases[] = {
		{ "the server to the narrow client on channel 4", server, 4, N, ERR_INVALID_PARAMETER, refused, {} },
		{ "the server to everyone on channel 4", server, 4, 0, OK, passed_over, { W } },
		{ "the server to everyone on channel 4 again: told once", server, 4, 0, OK, "", { W } },
		{ "the server to everyone but the wide client on channel 4", server, 4, -W, OK, "", {} },
		{ "the server to the wide client on channel 4", server, 4, W, OK, "", { W } },
		{ "the narrow client's own two", narrow, 2, 1, OK, "", { 1 } },
	};
	for (Case c : cases) {
		SCOPED_TRACE(c.name);
		c.from->set_transfer_channel(c.channel);
		c.from->set_target_peer(c.target);
		ReportCapture capture;
		EXPECT_EQ(c.from->put_packet((const uint8_t *)"ch", 2), c.result);
		EXPECT_EQ(capture.messages(), c.told.empty() ? std::vector<std::string>{} : std::vector<std::string>{ c.told });
		std::map<int, std::vector<Received>> got = settle(150, c.reached);
		for (int id : { 1, N, W }) {
			const bool reached = std::find(c.reached.begin(), c.reached.end(), id) != c.reached.end();
			EXPECT_EQ(got[id].size(), reached ? 1u : 0u) << "peer " << id;
		}
		c.from->set_transfer_channel(-1);
	}

	// A client cannot know the other clients' connections: the server tells
	// of a relay it cannot make, once for the sender, and the others still
	// get theirs. The sender can do it once a packet, so later ones are
	// counted, not told.
	wide->set_transfer_channel(4);
	ReportCapture capture;
	for (int target : { N, 0 }) {
		SCOPED_TRACE(target);
		wide->set_target_peer(target);
		ASSERT_EQ(wide->put_packet((const uint8_t *)"far", 3), OK);
		std::map<int, std::vector<Received>> got = settle(150, target == 0 ? std::vector<int>{ 1 } : std::vector<int>{});
		EXPECT_EQ(capture.messages(), std::vector<std::string>{ "Dropped a packet relayed to peer " + std::to_string(N) + " on channel 4: its connection has 3 channels." });
		EXPECT_TRUE(got[N].empty());
		EXPECT_EQ(got[1].size(), target == 0 ? 1u : 0u);
	}
	wide->set_target_peer(N);
	for (int i = 0; i < 300; i++) {
		ASSERT_EQ(wide->put_packet((const uint8_t *)"far", 3), OK);
	}
	EXPECT_TRUE(settle(300)[N].empty());
	EXPECT_EQ(capture.messages().size(), 1u);
	wide->set_transfer_channel(-1);
	server->close_connection(0);
	ASSERT_EQ(capture.messages().size(), 2u);
	EXPECT_EQ(capture.messages()[1].rfind("Counted and did not tell ", 0), 0u) << capture.messages()[1];
}

TEST(NetworkedMultiplayerENet, SettingsAndOpeningAreChecked) {
	ensure_enet_registered();
	Ref<ENetPeerClass> p;
	p.instance();
	EXPECT_EQ(p->get_channel_count(), 3);
	EXPECT_EQ(p->get_transfer_channel(), -1);
	EXPECT_REPORTS(p->set_transfer_channel(0), "Method/Function Failed.");
	EXPECT_REPORTS(p->set_transfer_channel(3), "Condition ' p_channel < -1 || p_channel >= channel_count ' is true.");
	EXPECT_REPORTS(p->set_transfer_channel(-2), "Condition ' p_channel < -1 || p_channel >= channel_count ' is true.");
	p->set_transfer_channel(2);
	EXPECT_EQ(p->get_transfer_channel(), 2);
	EXPECT_REPORTS(p->set_channel_count(2), "Condition ' p_channel < SYSCH_MAX ' is true.");
	p->set_channel_count(5);
	EXPECT_EQ(p->get_channel_count(), 5);
	IP_Address bad = IP_Address("1.2.3");
	EXPECT_REPORTS(p->set_bind_ip(bad), "Condition ' !p_ip.is_valid() && !p_ip.is_wildcard() ' is true.");

	EXPECT_REPORTS(EXPECT_EQ(p->create_server(70000), ERR_INVALID_PARAMETER), "Condition ' p_port < 0 || p_port > 65535 ' is true. returned: ERR_INVALID_PARAMETER");
	EXPECT_REPORTS(EXPECT_EQ(p->create_server(1000, -1), ERR_INVALID_PARAMETER), "Condition ' p_max_clients < 0 ' is true. returned: ERR_INVALID_PARAMETER");
	EXPECT_REPORTS(EXPECT_EQ(p->create_client("127.0.0.1", 1000, 0, 0, 65536), ERR_INVALID_PARAMETER),
			"Condition ' p_client_port < 0 || p_client_port > 65535 ' is true. returned: ERR_INVALID_PARAMETER");
	EXPECT_REPORTS(EXPECT_EQ(p->get_unique_id(), 0), "Condition ' !active ' is true. returned: 0");
	EXPECT_REPORTS(EXPECT_EQ(p->get_packet_peer(), 1), "Condition ' !active ' is true. returned: 1");
	const uint8_t *data;
	int size;
	EXPECT_REPORTS(EXPECT_EQ(p->get_packet(&data, size), ERR_UNAVAILABLE), "Condition ' incoming_packets.size() == 0 ' is true. returned: ERR_UNAVAILABLE");
	EXPECT_REPORTS(p->poll(), "Condition ' !active ' is true.");

	// A server with no clients closes without waiting.
	p->set_bind_ip(IP_Address("127.0.0.1"));
	int port = free_udp_port();
	ASSERT_EQ(p->create_server(port), OK);
	EXPECT_REPORTS(EXPECT_EQ(p->create_server(port), ERR_ALREADY_IN_USE), "Condition ' active ' is true. returned: ERR_ALREADY_IN_USE");
	EXPECT_REPORTS(p->set_channel_count(6), "Condition ' active ' is true.");
	EXPECT_EQ(p->get_host()->maximumPacketSize, size_t(1 << 24));
	EXPECT_EQ(p->get_host()->maximumWaitingData, size_t(1 << 24));
	EXPECT_EQ(p->get_host()->channelLimit, 5u);
	{
		// Counted rather than timed: a clock would weigh the machine too.
		ScopedOS<TestOS> counting;
		counting.os.set_delays_wait(false);
		p->close_connection(2000000);
		EXPECT_EQ(counting.os.get_delay_count(), 0u) << "the close asked for delays";
	}
	EXPECT_EQ(p->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED);

	// A second server on a port in use cannot be made.
	Ref<ENetPeerClass> first;
	first.instance();
	first->set_bind_ip(IP_Address("127.0.0.1"));
	ASSERT_EQ(first->create_server(port), OK);
	EXPECT_REPORTS(EXPECT_EQ(p->create_server(port), ERR_CANT_CREATE), "Method/Function Failed, returning: ERR_UNAVAILABLE",
			"Condition ' !host ' is true. returned: ERR_CANT_CREATE");
	first->close_connection(0);
}

// A mode outside the list is stored as given (it installs no compressor on
// the next host).
TEST(NetworkedMultiplayerENet, CompressionModesOutsideTheListAreStored) {
	ensure_enet_registered();
	Ref<ENetPeerClass> p;
	p.instance();
	p->set_compression_mode(ENetPeerClass::COMPRESS_ZLIB);
	for (int mode : { -1, 5, 99 }) {
		SCOPED_TRACE(mode);
		EXPECT_NO_REPORT(p->set("compression_mode", mode));
		EXPECT_EQ(p->get("compression_mode"), Variant(mode));
	}
	for (int mode = ENetPeerClass::COMPRESS_NONE; mode <= int(ENetPeerClass::COMPRESS_ZSTD); mode++) {
		EXPECT_NO_REPORT(p->set_compression_mode(ENetPeerClass::CompressionMode(mode)));
		EXPECT_EQ(int(p->get_compression_mode()), mode);
	}
}

TEST(NetworkedMultiplayerENet, ScriptsSeeTheClassItsPropertiesAndConstants) {
	ensure_enet_registered();
	EXPECT_TRUE(ClassDB::can_instance("NetworkedMultiplayerENet"));
	EXPECT_FALSE(ClassDB::can_instance("NetworkedMultiplayerPeer"));
	EXPECT_EQ(ClassDB::get_integer_constant("NetworkedMultiplayerENet", "COMPRESS_ZSTD"), 4);
	Object *o = ClassDB::instance("NetworkedMultiplayerENet");
	ASSERT_TRUE(o);
	Ref<Reference> hold = Ref<Reference>(Object::cast_to<Reference>(o));
	o->set("compression_mode", 3);
	EXPECT_EQ(int(o->get("compression_mode")), 3);
	o->set("always_ordered", true);
	EXPECT_EQ(bool(o->get("always_ordered")), true);
	o->set("transfer_mode", 1);
	EXPECT_EQ(int(o->call("get_transfer_mode")), 1);
	EXPECT_FALSE(ClassDB::has_method("NetworkedMultiplayerENet", "is_server"));
}

// The socket layer's table, driven as receive drives it: new senders of a
// /64 come in and each row's peer must keep (or may lose) its entry.
struct HeldEntryCase {
	const char *name;
	ENetPeerState state;
	bool kept;
};

void PrintTo(const HeldEntryCase &p_case, std::ostream *r_out) {
	*r_out << p_case.name;
}

// A host record with p_count peers, as the layer reads one.
struct WatchedHostRecord {
	ENetHost host;
	std::vector<ENetPeer> peers;

	explicit WatchedHostRecord(int p_count) :
			peers(size_t(p_count)) {
		memset(&host, 0, sizeof(host));
		memset(peers.data(), 0, sizeof(ENetPeer) * peers.size());
		host.peers = peers.data();
		host.peerCount = peers.size();
		// The layer keeps a host's table with its socket.
		host.socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
		enet_layer::watch_host(&host);
	}
	~WatchedHostRecord() {
		enet_layer::forget_host(&host);
		enet_socket_destroy(host.socket);
	}
};

IP_Address held_entry_sender(int p_index) {
	return IP_Address("2001:db8:130::" + String::num_int64(p_index + 1, 16));
}

class HeldEntryTest : public ::testing::TestWithParam<HeldEntryCase> {
protected:
	void SetUp() override {
		ensure_enet_registered();
		enet_layer::release_tables();
	}
	void TearDown() override { enet_layer::release_tables(); }
};

TEST_P(HeldEntryTest, NewSendersTakeNoEntryAPeerHolds) {
	const HeldEntryCase &c = GetParam();
	WatchedHostRecord record(1);
	ENetPeer &peer = record.peers[0];
	ASSERT_TRUE(enet_layer::set_address_ip(&record.host, &peer.address, IP_Address("::1")));
	peer.state = c.state;
	for (int i = 0; i < 2 * enet_layer::MAX_IPV6_ENDPOINTS; i++) {
		ENetAddress a = {};
		EXPECT_TRUE(enet_layer::set_address_ip(&record.host, &a, held_entry_sender(i)));
	}
	EXPECT_EQ(enet_layer::get_ipv6_endpoint_count(&record.host), enet_layer::MAX_IPV6_ENDPOINTS);
	EXPECT_EQ(enet_layer::get_address_ip(&record.host, peer.address) == IP_Address("::1"), c.kept);
}

INSTANTIATE_TEST_SUITE_P(PeerStates, HeldEntryTest,
		::testing::Values(
				HeldEntryCase{ "Connected", ENET_PEER_STATE_CONNECTED, true },
				HeldEntryCase{ "Connecting", ENET_PEER_STATE_CONNECTING, true },
				HeldEntryCase{ "AcknowledgingAConnect", ENET_PEER_STATE_ACKNOWLEDGING_CONNECT, true },
				HeldEntryCase{ "Disconnecting", ENET_PEER_STATE_DISCONNECTING, true },
				HeldEntryCase{ "Disconnected", ENET_PEER_STATE_DISCONNECTED, false }),
		[](const ::testing::TestParamInfo<HeldEntryCase> &p_info) { return std::string(p_info.param.name); });

// A flood of new senders through a full table counts the peers holding
// entries once per round of the table, not once per sender (a pass over
// every peer slot of every host each), and the peers keep their entries.
TEST_F(HeldEntryTest, AFloodOfNewSendersCountsThePeersOncePerRound) {
	WatchedHostRecord record(288);
	for (int i = 0; i < 288; i++) {
		ASSERT_TRUE(enet_layer::set_address_ip(&record.host, &record.peers[i].address, held_entry_sender(100000 + i)));
		record.peers[i].state = ENET_PEER_STATE_CONNECTED;
	}
	const int ROUNDS = 4;
	for (int i = 0; i < ROUNDS * enet_layer::MAX_IPV6_ENDPOINTS; i++) {
		ENetAddress a = {};
		ASSERT_TRUE(enet_layer::set_address_ip(&record.host, &a, held_entry_sender(i)));
	}
	EXPECT_LE(enet_layer::get_held_entry_counts(&record.host), ROUNDS + 2);
	for (int i = 0; i < 288; i++) {
		EXPECT_EQ(enet_layer::get_address_ip(&record.host, record.peers[i].address), IP_Address(held_entry_sender(100000 + i)));
	}
}

// A peer ENet makes for a new sender, before the next datagram is read,
// keeps the entry that sender was given wherever in the table's rounds it
// came: also the sender whose arrival made the table count its peers
// (before the peer existed) and take an entry.
TEST_F(HeldEntryTest, APeerMadeForANewSenderKeepsItsEntryWhereverItCame) {
	const int M = enet_layer::MAX_IPV6_ENDPOINTS;
	const int arrivals[] = { 0, 1, M - 1, M, M + 1, 2 * M - 1, 2 * M, 2 * M + 1, 3 * M };
	for (int before : arrivals) {
		SCOPED_TRACE(before);
		WatchedHostRecord record(1);
		for (int i = 0; i < before; i++) {
			ENetAddress a = {};
			ASSERT_TRUE(enet_layer::set_address_ip(&record.host, &a, held_entry_sender(i)));
		}
		ENetPeer &peer = record.peers[0];
		ASSERT_TRUE(enet_layer::set_address_ip(&record.host, &peer.address, IP_Address("::1")));
		peer.state = ENET_PEER_STATE_ACKNOWLEDGING_CONNECT;
		for (int i = 0; i < 2 * M + 1; i++) {
			ENetAddress a = {};
			ASSERT_TRUE(enet_layer::set_address_ip(&record.host, &a, held_entry_sender(before + i)));
		}
		EXPECT_EQ(enet_layer::get_address_ip(&record.host, peer.address), IP_Address("::1"));
	}
}

// Peers holding every entry: new senders are refused in one line, the
// peers keep theirs, and a freed entry serves the next sender.
TEST_F(HeldEntryTest, AFullTableRefusesNewSendersInOneLine) {
	WatchedHostRecord record(enet_layer::MAX_IPV6_ENDPOINTS);
	for (int i = 0; i < enet_layer::MAX_IPV6_ENDPOINTS; i++) {
		ASSERT_TRUE(enet_layer::set_address_ip(&record.host, &record.peers[i].address, held_entry_sender(i)));
		record.peers[i].state = ENET_PEER_STATE_CONNECTED;
	}
	ENetAddress first = {}, second = {};
	EXPECT_REPORT({
		EXPECT_FALSE(enet_layer::set_address_ip(&record.host, &first, IP_Address("2001:db8:131::1")));
		EXPECT_FALSE(enet_layer::set_address_ip(&record.host, &second, IP_Address("2001:db8:131::2")));
	},
			"Ignoring IPv6 sender 2001:db8:131:0:0:0:0:1: peers hold all 4096 address entries (told once until one is free).");
	EXPECT_FALSE(enet_layer::get_address_ip(&record.host, first).is_valid());
	for (int i = 0; i < enet_layer::MAX_IPV6_ENDPOINTS; i++) {
		ASSERT_TRUE(enet_layer::get_address_ip(&record.host, record.peers[i].address) == held_entry_sender(i)) << i;
	}
	record.peers[7].state = ENET_PEER_STATE_DISCONNECTED;
	EXPECT_TRUE(enet_layer::set_address_ip(&record.host, &second, IP_Address("2001:db8:131::2")));
	EXPECT_EQ(second.host, record.peers[7].address.host);
}

TEST(ENetSocketLayer, AddressesClockAndReceivesFollowENetsConventions) {
	ensure_enet_registered();
	// IPv6 addresses are named in a host's own table.
	ENetHost *named = enet_host_create(nullptr, 1, 3, 0, 0);
	ASSERT_TRUE(named);
	// IPv4 keeps its own four bytes; IPv6 reads back from its token.
	ENetAddress v4 = {};
	enet_layer::set_address_ip(named, &v4, IP_Address("10.1.2.3"));
	const uint8_t *b = (const uint8_t *)&v4.host;
	EXPECT_EQ(b[0], 10);
	EXPECT_EQ(b[3], 3);
	EXPECT_TRUE(enet_layer::get_address_ip(named, v4).is_ipv4());
	EXPECT_EQ(std::string(String(enet_layer::get_address_ip(named, v4)).utf8().get_data()), "10.1.2.3");

	ENetAddress v6a = {}, v6b = {}, v6c = {};
	enet_layer::set_address_ip(named, &v6a, IP_Address("fe80::1"));
	enet_layer::set_address_ip(named, &v6b, IP_Address("fe80::1"));
	enet_layer::set_address_ip(named, &v6c, IP_Address("fe80::2"));
	EXPECT_EQ(v6a.host, v6b.host);
	EXPECT_NE(v6a.host, v6c.host);
	EXPECT_EQ(((const uint8_t *)&v6a.host)[0], 0);
	EXPECT_EQ(std::string(String(enet_layer::get_address_ip(named, v6c)).utf8().get_data()), "fe80:0:0:0:0:0:0:2");

	// The table is bounded: old addresses make room for new ones.
	for (int i = 0; i < enet_layer::MAX_IPV6_ENDPOINTS + 10; i++) {
		ENetAddress a = {};
		String text = "2001:db8::" + String::num_int64(i, 16);
		enet_layer::set_address_ip(named, &a, IP_Address(text));
	}
	EXPECT_EQ(enet_layer::get_ipv6_endpoint_count(named), enet_layer::MAX_IPV6_ENDPOINTS);

	enet_host_destroy(named);

	enet_time_set(123456);
	EXPECT_LE(enet_time_get() - 123456u, 2u);
	EXPECT_EQ(enet_initialize(), 0);
	EXPECT_EQ(enet_address_get_host_ip(&v4, nullptr, 0), -1);

	ENetSocket s = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
	ASSERT_NE(s, ENET_SOCKET_NULL);
	ENetAddress any = {};
	EXPECT_EQ(enet_socket_bind(s, &any), 0);
	uint8_t buf[64];
	ENetBuffer one = { buf, sizeof(buf) };
	ENetBuffer two[2] = { { buf, 32 }, { buf + 32, 32 } };
	ENetAddress from = {};
	EXPECT_EQ(enet_socket_receive(s, &from, &one, 1), 0);
	EXPECT_REPORTS(EXPECT_EQ(enet_socket_receive(s, &from, two, 2), -1), "Condition ' bufferCount != 1 ' is true. returned: -1");
	EXPECT_REPORTS(EXPECT_EQ(enet_socket_send(s, nullptr, &one, 1), -1), "Condition ' address == __null ' is true. returned: -1");
	enet_socket_destroy(s);
}

} // namespace

namespace {

std::string beside_test_binary(const std::string &p_name) {
	char buf[4096];
	ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
	std::string self(buf, n > 0 ? size_t(n) : 0);
	return self.substr(0, self.rfind('/') + 1) + p_name;
}

TEST_F(ENetNetworkTest, AStockENetClientJoinsAndItsHostilePacketsAreDropped) {
	open_server();
	ENetSignalLog *server_log = log_for(server.ptr());
	const int stock_id = 31337;
	int out_fd[2];
	ASSERT_EQ(pipe(out_fd), 0);
	int pid = start_child_process(beside_test_binary("enet_stock_client"), { std::to_string(port), std::to_string(stock_id) }, "/tmp", {}, out_fd[1], 2);
	close(out_fd[1]);

	std::vector<Received> got;
	ReportCapture capture;
	bool farewell = pump_until([&]() {
		for (Received &r : drain(server)) {
			got.push_back(r);
		}
		return !got.empty() && got.back().payload == "stock bye";
	},
			[&]() { poll_all(); }, 8000);
	ASSERT_TRUE(farewell);
	std::vector<std::string> expected_reports = { "Condition ' event.packet->dataLength < 12 ' is true. Continuing..:",
		"Condition ' source != *id ' is true. Continuing..:", "Condition ' server ' is true. Continuing..:",
		"Condition ' !peer_map.has(target) ' is true. Continuing..:" };
	EXPECT_EQ(capture.messages(), expected_reports);
	ASSERT_EQ(got.size(), 2u);
	EXPECT_EQ(got[0].payload, "stock hello");
	EXPECT_EQ(got[0].from, stock_id);
	EXPECT_TRUE(server_log->has("peer_connected " + std::to_string(stock_id)));
	// It came in through the proof of its address, as every client does.
	EXPECT_EQ(server->get_connect_gate().get_proven(), 1u);

	// The connection is still there: the answer reaches the stock client.
	server->set_target_peer(stock_id);
	ASSERT_EQ(server->put_packet((const uint8_t *)"pong", 4), OK);
	int status = -1;
	bool ended = pump_until([&]() { return WITHIN_DEADLINE(waitpid(pid, &status, WNOHANG)) == pid; }, [&]() { poll_all(); }, 8000);
	if (!ended) {
		kill(pid, SIGKILL);
		WITHIN_DEADLINE(waitpid(pid, &status, 0));
	}
	std::string out;
	char buf[512];
	ssize_t n;
	while ((n = read(out_fd[0], buf, sizeof(buf))) > 0) {
		out.append(buf, size_t(n));
	}
	close(out_fd[0]);
	ASSERT_TRUE(ended) << out;
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
	EXPECT_NE(out.find("got: pong from 1"), std::string::npos) << out;
}

// What a child wrote to the pipe, once it ended (or was killed at the
// deadline, polling the peers meanwhile); false when it had to be killed.
bool child_output(int p_pid, int p_out_fd, const std::function<void()> &p_round, int p_msec, std::string &r_out, int &r_status) {
	const bool ended = pump_until([&]() { return WITHIN_DEADLINE(waitpid(p_pid, &r_status, WNOHANG)) == p_pid; }, p_round, p_msec);
	if (!ended) {
		kill(p_pid, SIGKILL);
		WITHIN_DEADLINE(waitpid(p_pid, &r_status, 0));
	}
	char buf[512];
	ssize_t n;
	while ((n = read(p_out_fd, buf, sizeof(buf))) > 0) {
		r_out.append(buf, size_t(n));
	}
	close(p_out_fd);
	return ended;
}

// A stock ENet client asking for fewer channels than the server has: what
// the server sends to every peer (and to every peer but one), by put_packet
// and by the multiplayer API, reaches the players all the same, and the
// stock client gets it on the channels it has. The server tells of the
// peer it passes over once. Three channels is the control.
TEST_F(ENetNetworkTest, APeerWithFewerChannelsStopsNoBroadcast) {
	for (int channels : { 1, 2, 3 }) {
		SCOPED_TRACE(std::to_string(channels) + " channels");
		open_server();
		Ref<MultiplayerAPI> api;
		api.instance();
		api->set_network_peer(server);
		ENetSignalLog *server_log = log_for(server.ptr());
		Ref<ENetPeerClass> a = join();
		Ref<ENetPeerClass> b = join();
		const int A = a->get_unique_id();
		const int B = b->get_unique_id();
		const int stock_id = 4242 + channels;
		int out_fd[2];
		ASSERT_EQ(pipe(out_fd), 0);
		const int pid = start_child_process(beside_test_binary("enet_stock_client"), { "stays", "20000", std::to_string(channels), std::to_string(port), std::to_string(stock_id) }, "/tmp", {}, out_fd[1], 2);
		close(out_fd[1]);
		ASSERT_TRUE(pump_until([&]() { return server_log->has("peer_connected " + std::to_string(stock_id)); }, [&]() { poll_all(); }, 8000));

		struct Send {
			const char *tag;
			NetworkedMultiplayerPeer::TransferMode mode;
			int target;
			bool by_api;
		};
		const Send sends[] = {
			{ "reliable to all", NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE, 0, false },
			{ "unreliable to all", NetworkedMultiplayerPeer::TRANSFER_MODE_UNRELIABLE, 0, false },
			{ "reliable to all but B", NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE, -B, false },
			{ "send_bytes to all", NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE, 0, true },
		};
		const int EACH = 4;
		ReportCapture capture;
		for (const Send &send : sends) {
			SCOPED_TRACE(send.tag);
			for (int i = 0; i < EACH; i++) {
				const std::string payload = std::string(send.tag) + " " + std::to_string(i);
				if (send.by_api) {
					PoolVector<uint8_t> bytes;
					ASSERT_EQ(bytes.resize(int(payload.size())), OK);
					memcpy(bytes.write().ptr(), payload.data(), payload.size());
					EXPECT_EQ(api->send_bytes(bytes, send.target, send.mode), OK);
				} else {
					server->set_target_peer(send.target);
					server->set_transfer_mode(send.mode);
					EXPECT_EQ(server->put_packet((const uint8_t *)payload.data(), int(payload.size())), OK);
				}
			}
		}
		server->set_transfer_mode(NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE);
		// Each player's reliable ones, and at least one unreliable one.
		std::map<int, int> reliable, unreliable;
		const auto counted = [&]() {
			for (Ref<ENetPeerClass> c : { a, b }) {
				for (const Received &r : drain(c)) {
					(r.payload.find("unreliable") != std::string::npos ? unreliable : reliable)[c->get_unique_id()]++;
				}
			}
			return reliable[A] == 3 * EACH && reliable[B] == 2 * EACH && unreliable[A] > 0 && unreliable[B] > 0;
		};
		EXPECT_TRUE(pump_until(counted, [&]() { poll_all(); }, 5000)) << "A " << reliable[A] << "+" << unreliable[A] << ", B " << reliable[B] << "+" << unreliable[B];
		const std::vector<std::string> told = channels == 3 ? std::vector<std::string>{} : std::vector<std::string>{ "Packets for every peer on channel " + std::to_string(channels) + " pass over peer " + std::to_string(stock_id) + ": its connection has " + std::to_string(channels) + (channels == 1 ? " channel." : " channels.") };
		EXPECT_EQ(capture.messages(), told);

		// Let go once what it was sent has gone: it tells what it got.
		server->disconnect_peer(stock_id);
		std::string out;
		int status = -1;
		ASSERT_TRUE(child_output(pid, out_fd[0], [&]() { poll_all(); }, 8000, out, status)) << out;
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
		EXPECT_NE(out.find("connected\n"), std::string::npos) << out;
		EXPECT_NE(out.find("channel 1: " + std::to_string(channels >= 2 ? 3 * EACH : 0) + "\n"), std::string::npos) << out;
		const size_t at = out.find("channel 2: ");
		ASSERT_NE(at, std::string::npos) << out;
		const int on_two = std::stoi(out.substr(at + 11));
		if (channels == 3) {
			EXPECT_GT(on_two, 0) << out;
			EXPECT_LE(on_two, EACH) << out;
		} else {
			EXPECT_EQ(on_two, 0) << out;
		}
		api->set_network_peer(Ref<NetworkedMultiplayerPeer>());
		TearDown();
	}
}

} // namespace

namespace {

TEST(NetworkedMultiplayerENet, CompressionHooksNeverOverstateWhatTheyWrote) {
	ensure_enet_registered();
	Ref<ENetPeerClass> p;
	p.instance();
	p->set_compression_mode(ENetPeerClass::COMPRESS_FASTLZ);
	// Short datagrams go uncompressed: FastLZ would pad them to 16 bytes.
	uint8_t ten[10] = { 0 };
	uint8_t out[64];
	ENetBuffer piece = { ten, sizeof(ten) };
	EXPECT_EQ(ENetPeerClass::enet_compress(p.ptr(), &piece, 1, sizeof(ten), out, sizeof(ten)), 0u);
	// A stream that would decompress past the room offered is refused.
	uint8_t sixteen[16] = { 0 };
	ENetBuffer long_piece = { sixteen, sizeof(sixteen) };
	size_t packed = ENetPeerClass::enet_compress(p.ptr(), &long_piece, 1, sizeof(sixteen), out, sizeof(sixteen));
	ASSERT_GT(packed, 0u);
	uint8_t room[8];
	EXPECT_EQ(ENetPeerClass::enet_decompress(p.ptr(), out, packed, room, sizeof(room)), 0u);
	uint8_t full[16];
	EXPECT_EQ(ENetPeerClass::enet_decompress(p.ptr(), out, packed, full, sizeof(full)), 16u);
	// Modes without an engine codec refuse to compress, with a report.
	p->set_compression_mode(ENetPeerClass::COMPRESS_RANGE_CODER);
	EXPECT_REPORTS(EXPECT_EQ(ENetPeerClass::enet_compress(p.ptr(), &long_piece, 1, sizeof(sixteen), out, sizeof(sixteen)), 0u), "Method/Function Failed, returning: 0");
}

// ENet's allocator through its own hook, failing one chosen allocation: the
// n-th of a given size counted from when it is armed. ENet then hands back
// no packet, as it does when memory runs out (given a no-memory handler that
// returns).
class FailingENetAllocation {
	static inline size_t fail_size = 0;
	static inline int countdown = 0;

	static void *_alloc(size_t p_size) {
		if (p_size == fail_size && countdown > 0 && --countdown == 0) {
			return nullptr;
		}
		return malloc(p_size);
	}
	static void _no_memory() {}
	static void _install(void *(*p_alloc)(size_t), void (*p_no_memory)()) {
		ENetCallbacks callbacks = {};
		callbacks.malloc = p_alloc;
		callbacks.free = free;
		callbacks.no_memory = p_no_memory;
		EXPECT_EQ(enet_initialize_with_callbacks(ENET_VERSION, &callbacks), 0);
	}

public:
	FailingENetAllocation() { _install(_alloc, _no_memory); }
	~FailingENetAllocation() {
		countdown = 0;
		_install(malloc, abort);
	}
	void arm(size_t p_size, int p_nth) {
		fail_size = p_size;
		countdown = p_nth;
	}
	bool fired() const { return countdown == 0; }
};

// A packet ENet cannot allocate is lost for whom it was meant and nobody
// else; the peers stay, and the next packet reaches everyone.
TEST_F(ENetNetworkTest, APacketENetCannotAllocateIsDroppedAndThePeersKept) {
	open_server();
	Ref<ENetPeerClass> a = join();
	Ref<ENetPeerClass> b = join();
	Ref<ENetPeerClass> c = join();
	settle(50);
	const int A = a->get_unique_id(), B = b->get_unique_id(), C = c->get_unique_id();
	const int first = MIN(B, C), second = MAX(B, C);
	auto dropped = [](int p_id) {
		return "Dropped a packet for peer " + std::to_string(p_id) + ": ENet could not allocate its copy.";
	};
	const std::string not_made = "Can't send a packet: ENet could not allocate it.";
	struct Case {
		const char *name;
		bool from_server;
		int target;
		// Which allocation of the packet's size fails: the sender's own is
		// the first; the server's of a client's packet the second; the
		// server's copies follow in id order.
		int nth;
		Error put;
		std::vector<int> reached;
		std::vector<std::string> reports;
	};
	const Case cases[] = {
		{ "a client's broadcast, the first copy", false, 0, 3, OK, { 1, second }, { dropped(first) } },
		{ "a client's broadcast, the last copy", false, 0, 4, OK, { 1, first }, { dropped(second) } },
		{ "a client's packet for all but the server", false, -1, 3, OK, { second }, { dropped(first) } },
		{ "the server's packet for all but a", true, -A, 2, OK, { second }, { dropped(first) } },
		{ "a client's packet, not made", false, 0, 1, ERR_OUT_OF_MEMORY, {}, { not_made } },
		{ "the server's packet, not made", true, 0, 1, ERR_OUT_OF_MEMORY, {}, { not_made } },
	};
	FailingENetAllocation allocation;
	for (const Case &k : cases) {
		SCOPED_TRACE(k.name);
		Ref<ENetPeerClass> sender = k.from_server ? server : a;
		std::string payload = k.name;
		payload.resize(700, '.');
		sender->set_target_peer(k.target);
		std::map<int, std::vector<Received>> got;
		{
			ReportCapture capture;
			allocation.arm(payload.size() + 12, k.nth);
			EXPECT_EQ(sender->put_packet((const uint8_t *)payload.data(), int(payload.size())), k.put);
			got = settle(150, k.reached);
			EXPECT_TRUE(allocation.fired());
			EXPECT_EQ(capture.messages(), k.reports);
		}
		const int sender_id = k.from_server ? 1 : A;
		for (int id : { 1, A, B, C }) {
			const bool expected = std::find(k.reached.begin(), k.reached.end(), id) != k.reached.end();
			ASSERT_EQ(got[id].size(), expected ? 1u : 0u) << "peer " << id;
			if (expected) {
				EXPECT_EQ(got[id][0].from, sender_id);
				EXPECT_EQ(got[id][0].payload, payload);
			}
		}
		// Nobody was dropped for it.
		sender->set_target_peer(0);
		ASSERT_EQ(sender->put_packet((const uint8_t *)"again", 5), OK);
		got = settle(150, k.from_server ? std::vector<int>{ A, B, C } : std::vector<int>{ 1, B, C });
		for (int id : { 1, A, B, C }) {
			EXPECT_EQ(got[id].size(), id == sender_id ? 0u : 1u) << "peer " << id;
		}
	}
}

// The server tells each client of a peer that leaves; a message ENet cannot
// allocate is lost for that client only, with a report, and the server
// goes on.
TEST_F(ENetNetworkTest, AnAnnouncementENetCannotAllocateIsLostForThatClientOnly) {
	open_server();
	Ref<ENetPeerClass> a = join();
	Ref<ENetPeerClass> b = join();
	Ref<ENetPeerClass> c = join();
	settle(50);
	const int A = a->get_unique_id(), B = b->get_unique_id(), C = c->get_unique_id();
	Ref<ENetPeerClass> told_first = A < C ? a : c, told_last = A < C ? c : a;
	b->close_connection(0);
	FailingENetAllocation allocation;
	std::vector<std::string> reports;
	{
		ReportCapture capture;
		allocation.arm(8, 1);
		EXPECT_TRUE(pump_until([&]() { return !_knows(told_last, B); }, [&]() { poll_all(); }));
		EXPECT_TRUE(allocation.fired());
		reports = capture.messages();
	}
	EXPECT_EQ(reports, std::vector<std::string>({ "Can't tell a client about peer " + std::to_string(B) + ": ENet could not allocate the message." }));
	// The first is never told; both still hear from each other. Its probe
	// of the gone peer is refused by the server, quietly here.
	ReportCapture quiet;
	settle(100);
	EXPECT_TRUE(_knows(told_first, B));
	told_first->set_target_peer(0);
	ASSERT_EQ(told_first->put_packet((const uint8_t *)"still here", 10), OK);
	std::map<int, std::vector<Received>> got = settle(100, { 1, told_last->get_unique_id() });
	EXPECT_EQ(got[1].size(), 1u);
	EXPECT_EQ(got[told_last->get_unique_id()].size(), 1u);
}

} // namespace
