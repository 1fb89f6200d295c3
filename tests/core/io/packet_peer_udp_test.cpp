#include "core/io/packet_peer_udp.h"

#include "support/test_os.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

using namespace tandu_test;

namespace {

// Binds a listening peer on loopback; the system picks the port, which is
// learnt by a reply to a sender.
struct LoopbackPair {
	Ref<PacketPeerUDP> server;
	Ref<PacketPeerUDP> client;
	int server_port = 0;
};

// Ports for the listener: tried from a spread-out start until one binds.
// Listeners share a port (the address is reusable), so a second listener
// that needs a port of its own names the first one's to avoid.
bool listen_somewhere(Ref<PacketPeerUDP> p_peer, const String &p_bind, int p_recv_size, int &r_port, int p_avoid = 0) {
	for (int tries = 0; tries < 50; tries++) {
		int port = 20000 + (getpid() * 37 + tries * 101) % 40000;
		if (port == p_avoid) {
			continue;
		}
		ReportCapture quiet;
		if (p_peer->listen(port, IP_Address(p_bind), p_recv_size) == OK) {
			r_port = port;
			return true;
		}
	}
	return false;
}

// Polls until p_count packets are queued, at most about five seconds.
bool wait_for(Ref<PacketPeerUDP> p_peer, int p_count) {
	for (int i = 0; i < 5000; i++) {
		if (p_peer->get_available_packet_count() >= p_count) {
			return true;
		}
		usleep(1000);
	}
	return false;
}

struct FamilyCase {
	const char *bind;
	const char *dest;
	const char *seen;
};

TEST(PacketPeerUDP, DatagramsAndRepliesOverEachFamily) {
	const FamilyCase cases[] = {
		{ "127.0.0.1", "127.0.0.1", "127.0.0.1" },
		{ "::1", "::1", "0:0:0:0:0:0:0:1" },
		{ "*", "127.0.0.1", "127.0.0.1" },
	};
	for (const FamilyCase &c : cases) {
		SCOPED_TRACE(c.bind);
		Ref<PacketPeerUDP> server, client;
		server.instance();
		client.instance();
		int port = 0;
		ASSERT_TRUE(listen_somewhere(server, c.bind, 65536, port));
		EXPECT_TRUE(server->is_listening());
		EXPECT_FALSE(client->is_listening());
		EXPECT_REPORT(EXPECT_EQ(client->put_packet((const uint8_t *)"x", 1), ERR_UNCONFIGURED), "Condition ' !peer_addr.is_valid() ' is true. returned: ERR_UNCONFIGURED");

		ASSERT_EQ(int(client->call("set_dest_address", c.dest, port)), OK);
		ASSERT_EQ(client->put_var("hello"), OK);
		EXPECT_TRUE(client->is_listening());
		ASSERT_TRUE(wait_for(server, 1));
		Variant got;
		ASSERT_EQ(server->get_var(got), OK);
		EXPECT_EQ(String(got), "hello");
		EXPECT_EQ(String(server->call("get_packet_ip")), c.seen);

		// The reply goes back to the sender's system-chosen port.
		server->set_dest_address(server->get_packet_address(), server->get_packet_port());
		ASSERT_EQ(server->put_var(42), OK);
		ASSERT_TRUE(wait_for(client, 1));
		ASSERT_EQ(client->get_var(got), OK);
		EXPECT_EQ(int(got), 42);
		EXPECT_EQ(client->get_packet_port(), port);

		// Already open, by listen or by the send.
		EXPECT_REPORT(EXPECT_EQ(server->listen(port), ERR_ALREADY_IN_USE), "Condition ' _sock->is_open() ' is true. returned: ERR_ALREADY_IN_USE");
		EXPECT_REPORT(EXPECT_EQ(client->listen(port), ERR_ALREADY_IN_USE), "Condition ' _sock->is_open() ' is true. returned: ERR_ALREADY_IN_USE");
	}
}

TEST(PacketPeerUDP, TheRingKeepsWhatFitsAndDropsTheRest) {
	struct Case {
		int recv_size;
		int sent;
		int kept;
	};
	// A record takes its bytes plus 24; the default ring is 131,072 bytes.
	const Case cases[] = {
		{ 65536, 128, 127 },
		{ 65535, 70, 63 },
		{ 0, 3, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.recv_size);
		Ref<PacketPeerUDP> server, client;
		server.instance();
		client.instance();
		int port = 0;
		ASSERT_TRUE(listen_somewhere(server, "127.0.0.1", c.recv_size, port));
		client->set_dest_address(IP_Address("127.0.0.1"), port);
		std::vector<uint8_t> datagram(1000, 9);
		// Each datagram is drained into the ring before the next goes, so
		// the system's own receive buffer never drops one.
		int count = 0;
		for (int i = 0; i < c.sent; i++) {
			int before = count;
			ASSERT_EQ(client->put_packet(datagram.data(), datagram.size()), OK);
			ASSERT_TRUE(WITHIN_DEADLINE(server->wait()) == OK);
			count = server->get_available_packet_count();
			EXPECT_LE(count, before + 1);
		}
		EXPECT_EQ(count, c.kept);
		for (int i = 0; i < c.kept; i++) {
			const uint8_t *buf;
			int len;
			ASSERT_EQ(server->get_packet(&buf, len), OK);
			EXPECT_EQ(len, 1000);
		}
		const uint8_t *buf;
		int len;
		EXPECT_NO_REPORT(EXPECT_EQ(server->get_packet(&buf, len), ERR_UNAVAILABLE));
	}
}

TEST(PacketPeerUDP, ClosingDropsTheQueueAndUnresolvedNamesKeepTheDestination) {
	Ref<PacketPeerUDP> server, client;
	server.instance();
	client.instance();
	EXPECT_EQ(client->get_max_packet_size(), 512);
	EXPECT_EQ(String(client->call("get_packet_ip")), "");
	int port = 0;
	ASSERT_TRUE(listen_somewhere(server, "127.0.0.1", 65536, port));
	client->set_dest_address(IP_Address("127.0.0.1"), port);
	ASSERT_EQ(client->put_var(1), OK);
	ASSERT_TRUE(wait_for(server, 1));
	server->close();
	EXPECT_FALSE(server->is_listening());
	EXPECT_EQ(server->get_available_packet_count(), -1);
	const uint8_t *buf;
	int len;
	EXPECT_EQ(server->get_packet(&buf, len), FAILED);
	ASSERT_EQ(server->listen(port, IP_Address("127.0.0.1")), OK);
	EXPECT_EQ(server->get_available_packet_count(), 0);

	// A name that resolves to nothing leaves the old destination.
	EXPECT_REPORT(EXPECT_EQ(int(client->call("set_dest_address", "", 1)), ERR_CANT_RESOLVE), "getaddrinfo failed! Cannot resolve hostname.");
	ASSERT_EQ(client->put_var(2), OK);
	ASSERT_TRUE(wait_for(server, 1));
	Variant got;
	ASSERT_EQ(server->get_var(got), OK);
	EXPECT_EQ(int(got), 2);
}

TEST(PacketPeerUDP, PortsOutsideTheirRangeAreRefusedNotCut) {
	// Cut to 16 bits, 65536 + n would name port n and -1 port 65535.
	Ref<PacketPeerUDP> kept, other;
	kept.instance();
	other.instance();
	int kept_port = 0, other_port = 0;
	ASSERT_TRUE(listen_somewhere(kept, "127.0.0.1", 65536, kept_port));
	ASSERT_TRUE(listen_somewhere(other, "127.0.0.1", 65536, other_port, kept_port));

	const char *listen_range = "Condition ' p_port < 0 || p_port > 65535 ' is true. returned: ERR_INVALID_PARAMETER";
	for (int port : { -1, 65536, 65536 + other_port }) {
		SCOPED_TRACE(port);
		Ref<PacketPeerUDP> peer;
		peer.instance();
		EXPECT_REPORT(EXPECT_EQ(int(peer->call("listen", port, "127.0.0.1")), ERR_INVALID_PARAMETER), listen_range);
		EXPECT_FALSE(peer->is_listening());
		EXPECT_REPORT(EXPECT_EQ(peer->listen(port, IP_Address("127.0.0.1")), ERR_INVALID_PARAMETER), listen_range);
		EXPECT_FALSE(peer->is_listening());
	}

	// A refused destination leaves the one set before: the packet still
	// reaches it, not the port the cut would name.
	struct Case {
		bool script;
		int port;
		const char *report;
	};
	const char *dest_range = "Condition ' p_port < 1 || p_port > 65535 ' is true.";
	const char *dest_range_v = "Condition ' p_port < 1 || p_port > 65535 ' is true. returned: ERR_INVALID_PARAMETER";
	const Case cases[] = {
		{ true, 0, dest_range_v },
		{ true, -1, dest_range_v },
		{ true, 65536 + other_port, dest_range_v },
		{ false, 0, dest_range },
		{ false, 65536 + other_port, dest_range },
	};
	Ref<PacketPeerUDP> client;
	client.instance();
	client->set_dest_address(IP_Address("127.0.0.1"), kept_port);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.port);
		if (c.script) {
			EXPECT_REPORT(EXPECT_EQ(int(client->call("set_dest_address", "127.0.0.1", c.port)), ERR_INVALID_PARAMETER), c.report);
		} else {
			EXPECT_REPORT(client->set_dest_address(IP_Address("127.0.0.1"), c.port), c.report);
		}
		ASSERT_EQ(client->put_var(c.port), OK);
		ASSERT_TRUE(wait_for(kept, 1));
		Variant got;
		ASSERT_EQ(kept->get_var(got), OK);
		EXPECT_EQ(int(got), c.port);
		EXPECT_EQ(other->get_available_packet_count(), 0);
	}

	// A new peer given only a refused destination has none to send to.
	Ref<PacketPeerUDP> fresh;
	fresh.instance();
	EXPECT_REPORT(fresh->set_dest_address(IP_Address("127.0.0.1"), 65536 + other_port), dest_range);
	EXPECT_REPORT(EXPECT_EQ(fresh->put_var(1), ERR_UNCONFIGURED), "Condition ' !peer_addr.is_valid() ' is true. returned: ERR_UNCONFIGURED");
}

} // namespace
