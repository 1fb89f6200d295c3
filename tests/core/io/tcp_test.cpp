/*
 * Runs the TCP client, the TCP server and the bare NetSocket over the loopback interface with real
 * sockets. Connecting and accepting take time, so tests start an action and then poll for its
 * result under a time limit; connect_pair packs this into a ready client and accepted peer. Two
 * server tests change the process's descriptor limit, which every other test shares, and put the
 * saved value back. Expected error reports are matched or captured around the call that causes
 * them.
 */
#include "core/io/net_socket.h"
#include "core/io/stream_peer_tcp.h"
#include "core/io/tcp_server.h"

#include "support/free_port.h"
#include "support/test_os.h"
#include "support/poll_deadline.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

using namespace tandu_test;

namespace {

// Listens on a fresh port; a few tries in case another process took it.
uint16_t tcp_listen_somewhere(TCP_Server *p_server, const String &p_bind, bool p_ipv6) {
	for (int tries = 0; tries < 5; tries++) {
		uint16_t port = tandu_test::free_tcp_port(p_ipv6);
		if (p_server->listen(port, IP_Address(p_bind)) == OK) {
			return port;
		}
	}
	// Zero stands for failure, so callers have to test for it before using the port.
	return 0;
}

// Polls until the condition holds, at most about five seconds.
template <class F>
bool eventually(F p_cond) {
	for (int i = 0; i < 5000; i++) {
		// Tested before each sleep, so a condition that already holds costs no wait. It may run
		// thousands of times, and some callers rely on that by taking connections inside it.
		if (p_cond()) {
			return true;
		}
		usleep(1000);
	}
	return false;
}

// Holds all three ends so that the listening server lives as long as the two peers made through
// it.
struct TcpPair {
	Ref<TCP_Server> server;
	Ref<StreamPeerTCP> client;
	Ref<StreamPeerTCP> accepted;
};

bool connect_pair(TcpPair &r_pair, const String &p_bind, const String &p_connect) {
	r_pair.server.instance();
	// A colon marks an IPv6 address. The wildcard "*" has none, so for it the port is looked up as
	// an IPv4 one.
	uint16_t port = tcp_listen_somewhere(r_pair.server.ptr(), p_bind, p_bind.find(":") >= 0);
	if (!port) {
		return false;
	}
	r_pair.client.instance();
	// OK here can mean that the connection has merely been started; the client's status is polled
	// further down until it reads connected.
	if (r_pair.client->connect_to_host(IP_Address(p_connect), port) != OK) {
		return false;
	}
	if (!eventually([&] { return r_pair.server->is_connection_available(); })) {
		return false;
	}
	r_pair.accepted = r_pair.server->take_connection();
	// The accepted side must be connected as soon as it is taken, so its status is read once and
	// not polled for.
	return r_pair.accepted.is_valid() && eventually([&] { return r_pair.client->get_status() == StreamPeerTCP::STATUS_CONNECTED; }) && r_pair.accepted->get_status() == StreamPeerTCP::STATUS_CONNECTED;
}

struct TcpFamilyCase {
	const char *bind;
	const char *connect;
	// The client's address as the server prints it, which can differ from the one dialled: "::1"
	// comes out as eight groups, and the mapped form as plain IPv4.
	const char *seen_from;
};

TEST(TCP, EchoOverEachFamily) {
	const TcpFamilyCase cases[] = {
		{ "127.0.0.1", "127.0.0.1", "127.0.0.1" },
		{ "::1", "::1", "0:0:0:0:0:0:0:1" },
		// Dual stack: an IPv4 client of a wildcard server is seen mapped.
		{ "*", "127.0.0.1", "127.0.0.1" },
		{ "*", "::ffff:127.0.0.1", "127.0.0.1" },
	};
	for (const TcpFamilyCase &c : cases) {
		SCOPED_TRACE(std::string(c.bind) + " <- " + c.connect);
		TcpPair p;
		ASSERT_TRUE(connect_pair(p, c.bind, c.connect));
		EXPECT_EQ(String(p.accepted->get_connected_host()), c.seen_from);
		EXPECT_NE(p.accepted->get_connected_port(), 0);

		// The number and the string are both sent before either is read. The stream keeps their
		// order but marks no borders, so the reader must ask for the same types in the same
		// sequence.
		p.client->put_32(123456);
		String text;
		text.parse_utf8("h\xc3\xa9llo");
		p.client->put_utf8_string(text);
		EXPECT_EQ(p.accepted->get_32(), 123456);
		EXPECT_TRUE(p.accepted->get_utf8_string() == text);
		p.accepted->put_var(Array());
		EXPECT_EQ(p.client->get_var().get_type(), Variant::ARRAY);
	}
}

TEST(TCP, PartialReadsAndThePeerClosing) {
	TcpPair p;
	ASSERT_TRUE(connect_pair(p, "127.0.0.1", "127.0.0.1"));
	uint8_t buf[10];
	int got = -1;
	// Nothing has been sent yet: a partial read with no data is OK with a count of 0, not an
	// error.
	EXPECT_EQ(p.client->get_partial_data(buf, 10, got), OK);
	EXPECT_EQ(got, 0);

	const uint8_t four[4] = { 1, 2, 3, 4 };
	ASSERT_EQ(p.accepted->put_data(four, 4), OK);
	// Waits until the bytes have arrived, so that the close which follows comes after data the
	// client can already see.
	ASSERT_TRUE(p.client->wait_readable(5000));
	// Unread data keeps the peer connected after the other side closed.
	p.accepted->disconnect_from_host();
	EXPECT_EQ(p.client->get_status(), StreamPeerTCP::STATUS_CONNECTED);
	ASSERT_TRUE(eventually([&] { return p.client->get_available_bytes() == 4; }));
	// One call reports both things: it delivers the 4 bytes and says the stream has ended. A
	// caller that drops the buffer on any error would lose them.
	EXPECT_EQ(p.client->get_partial_data(buf, 10, got), ERR_FILE_EOF);
	EXPECT_EQ(got, 4);
	EXPECT_EQ(memcmp(buf, four, 4), 0);
	// Reading the end also resets the client: no status, no host, port 0.
	EXPECT_EQ(p.client->get_status(), StreamPeerTCP::STATUS_NONE);
	EXPECT_FALSE(p.client->get_connected_host().is_valid());
	EXPECT_EQ(p.client->get_connected_port(), 0);

	// A full read of 10 with 4 there: the 4 are consumed, then the end.
	TcpPair q;
	ASSERT_TRUE(connect_pair(q, "127.0.0.1", "127.0.0.1"));
	ASSERT_EQ(q.accepted->put_data(four, 4), OK);
	q.accepted->disconnect_from_host();
	EXPECT_EQ(q.client->get_data(buf, 10), ERR_FILE_EOF);
	// The failed read closed the socket, so asking for the count is now an error with -1, which is
	// distinct from 0 for an open but silent connection.
	EXPECT_REPORT(EXPECT_EQ(q.client->get_available_bytes(), -1), "Condition ' _sock == -1 ' is true. returned: -1");
}

TEST(TCP, WritesToAClosedPeerFailWithoutASignal) {
	TcpPair p;
	ASSERT_TRUE(connect_pair(p, "127.0.0.1", "127.0.0.1"));
	p.accepted->disconnect_from_host();
	std::vector<uint8_t> chunk(65536, 7);
	Error err = OK;
	// The first writes after the peer closes may still succeed, because the system takes the data
	// before it learns that nobody reads it. So the test writes until an error shows, for up to
	// two seconds. A SIGPIPE left to its default action would end the whole process here.
	for (tandu_test::PollDeadline deadline(2000); deadline.running() && err == OK;) {
		ReportCapture quiet;
		err = p.client->put_data(chunk.data(), chunk.size());
		usleep(1000);
	}
	EXPECT_EQ(err, FAILED);
	EXPECT_EQ(p.client->get_status(), StreamPeerTCP::STATUS_NONE);
}

TEST(TCP, ARefusedConnectionEndsInTheErrorState) {
	Ref<StreamPeerTCP> peer;
	peer.instance();
	EXPECT_EQ(peer->get_status(), StreamPeerTCP::STATUS_NONE);
	EXPECT_FALSE(peer->is_connected_to_host());
	EXPECT_EQ(peer->put_data((const uint8_t *)"x", 1), FAILED);
	EXPECT_REPORT(peer->set_no_delay(true), "Condition ' !is_connected_to_host() ' is true.");

	// A port that was just found free, so nothing should be listening on it.
	uint16_t port = tandu_test::free_tcp_port(false);
	ReportCapture capture;
	Error err = peer->connect_to_host(IP_Address("127.0.0.1"), port);
	// A refusal on loopback may come back at once or only after the attempt has started, and both
	// are accepted. In the second case another connect is turned down while the first is pending,
	// and the peer ends in the error state.
	if (err == OK) {
		EXPECT_EQ(peer->connect_to_host(IP_Address("127.0.0.1"), port), ERR_ALREADY_IN_USE);
		EXPECT_TRUE(eventually([&] { return peer->get_status() != StreamPeerTCP::STATUS_CONNECTING; }));
		EXPECT_EQ(peer->get_status(), StreamPeerTCP::STATUS_ERROR);
	} else {
		EXPECT_EQ(err, FAILED);
		EXPECT_EQ(peer->get_status(), StreamPeerTCP::STATUS_NONE);
	}
	EXPECT_FALSE(peer->get_connected_host().is_valid());

	// Reusable afterwards, and by name.
	Ref<TCP_Server> server;
	server.instance();
	uint16_t listening = tcp_listen_somewhere(server.ptr(), "127.0.0.1", false);
	ASSERT_NE(listening, 0);
	// The scripted form takes a host name and resolves it first. The same peer object is used,
	// which shows that an earlier failure does not block a new connection.
	EXPECT_EQ(int(peer->call("connect_to_host", "localhost", listening)), OK);
	EXPECT_TRUE(eventually([&] { return peer->get_status() == StreamPeerTCP::STATUS_CONNECTED; }));
	peer->disconnect_from_host();
	// The name fails to resolve before any connection is started, so the peer stays without a
	// status.
	EXPECT_REPORT(EXPECT_EQ(int(peer->call("connect_to_host", "", listening)), ERR_CANT_RESOLVE), "getaddrinfo failed! Cannot resolve hostname.");
	EXPECT_EQ(peer->get_status(), StreamPeerTCP::STATUS_NONE);
}

TEST(TCP, PortsOutsideTheirRangeAreRefusedNotCut) {
	Ref<TCP_Server> server;
	server.instance();
	const uint16_t listening = tcp_listen_somewhere(server.ptr(), "127.0.0.1", false);
	ASSERT_NE(listening, 0);
	const char *range = "Condition ' p_port < 1 || p_port > 65535 ' is true. returned: ERR_INVALID_PARAMETER";
	struct Case {
		int port;
		const char *report;
	};
	// Cut to 16 bits, the last would reach the listening port.
	const Case cases[] = { { 0, range }, { -1, range }, { 65536, range }, { 65536 + listening, range } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.port);
		Ref<StreamPeerTCP> peer;
		peer.instance();
		// Goes through the scripted form because it takes a wide integer; the direct method is
		// given a 16-bit port further down, where 0 is the one value left to refuse.
		EXPECT_REPORT(EXPECT_EQ(int(peer->call("connect_to_host", "127.0.0.1", c.port)), ERR_INVALID_PARAMETER), c.report);
		EXPECT_EQ(peer->get_status(), StreamPeerTCP::STATUS_NONE);
	}
	Ref<StreamPeerTCP> peer;
	peer.instance();
	EXPECT_REPORT(EXPECT_EQ(peer->connect_to_host(IP_Address("127.0.0.1"), 0), ERR_INVALID_PARAMETER), "Condition ' p_port == 0 ' is true. returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(peer->get_status(), StreamPeerTCP::STATUS_NONE);
	// No attempt above may have reached the listener, not even the one whose low 16 bits are its
	// port.
	EXPECT_FALSE(server->is_connection_available());

	// A server told to listen past 65535 would listen on the port cut to 16
	// bits.
	const uint16_t free = tandu_test::free_tcp_port(false);
	// Listening accepts 0 where connecting does not, so the values tried here are one below and
	// one far above the range.
	for (int port : { -1, 65536 + free }) {
		SCOPED_TRACE(port);
		Ref<TCP_Server> other;
		other.instance();
		EXPECT_REPORT(EXPECT_EQ(int(other->call("listen", port, "127.0.0.1")), ERR_INVALID_PARAMETER), "Condition ' p_port < 0 || p_port > 65535 ' is true. returned: ERR_INVALID_PARAMETER");
		Ref<StreamPeerTCP> probe;
		probe.instance();
		ReportCapture refused;
		// Looks for a listener on the port that the larger value would be cut to. An immediate
		// failure is as good as a refused attempt; what must not happen is a connection.
		if (probe->connect_to_host(IP_Address("127.0.0.1"), free) == OK) {
			EXPECT_TRUE(eventually([&] { return probe->get_status() != StreamPeerTCP::STATUS_CONNECTING; }));
			EXPECT_NE(probe->get_status(), StreamPeerTCP::STATUS_CONNECTED);
		}
	}
}

TEST(TCP_Server, ListensOncePerStopAndHandsOutEachClient) {
	Ref<TCP_Server> server;
	server.instance();
	// A server that does not listen answers quietly: nothing available, and a null connection when
	// asked for one.
	EXPECT_NO_REPORT(EXPECT_FALSE(server->is_connection_available()));
	EXPECT_TRUE(server->take_connection().is_null());
	// A default-made address is neither valid nor the wildcard, so a server has to be told where
	// to bind, with "*" for everywhere.
	EXPECT_REPORT(EXPECT_EQ(server->listen(0, IP_Address()), ERR_INVALID_PARAMETER), "Condition ' !p_bind_address.is_valid() && !p_bind_address.is_wildcard() ' is true. returned: ERR_INVALID_PARAMETER");

	uint16_t port = tcp_listen_somewhere(server.ptr(), "127.0.0.1", false);
	ASSERT_NE(port, 0);
	EXPECT_REPORT(EXPECT_EQ(server->listen(port, IP_Address("127.0.0.1")), ERR_ALREADY_IN_USE), "Condition ' _sock->is_open() ' is true. returned: ERR_ALREADY_IN_USE");

	// The port is taken by the first server.
	Ref<TCP_Server> other;
	other.instance();
	{
		// This refusal comes from the system and not from a check on the arguments, so its report
		// is kept out of the output without comparing the text.
		ReportCapture capture;
		EXPECT_EQ(other->listen(port, IP_Address("127.0.0.1")), ERR_ALREADY_IN_USE);
	}
	EXPECT_FALSE(other->is_connection_available());

	Ref<StreamPeerTCP> a, b;
	a.instance();
	b.instance();
	ASSERT_EQ(a->connect_to_host(IP_Address("127.0.0.1"), port), OK);
	ASSERT_EQ(b->connect_to_host(IP_Address("127.0.0.1"), port), OK);
	std::vector<Ref<StreamPeerTCP>> taken;
	// Both clients are started before anything is taken. The condition takes one connection per
	// poll and ignores the null ones, until two have come.
	ASSERT_TRUE(eventually([&] {
		Ref<StreamPeerTCP> c = server->take_connection();
		if (c.is_valid()) {
			taken.push_back(c);
		}
		return taken.size() == 2;
	}));
	EXPECT_TRUE(server->take_connection().is_null());
	for (Ref<StreamPeerTCP> c : taken) {
		EXPECT_EQ(c->get_status(), StreamPeerTCP::STATUS_CONNECTED);
		EXPECT_EQ(String(c->get_connected_host()), "127.0.0.1");
	}

	server->stop();
	// Stopping frees the port for a new listen at once, even though connections made through it
	// are still held here.
	EXPECT_EQ(server->listen(port, IP_Address("127.0.0.1")), OK);
}

// Loops as a game takes its connections, at most p_bound times; the count
// of connections tried.
int tcp_take_while_available(TCP_Server *p_server, int p_bound, std::vector<Ref<StreamPeerTCP>> *r_taken = nullptr) {
	int tries = 0;
	// A failed take counts as a try too. The bound keeps the loop finite should the server go on
	// saying that a connection is available.
	while (tries < p_bound && p_server->is_connection_available()) {
		Ref<StreamPeerTCP> c = p_server->take_connection();
		if (c.is_valid() && r_taken) {
			r_taken->push_back(c);
		}
		tries++;
	}
	return tries;
}

// Out of descriptors, the waiting connection cannot be accepted: the loop
// that takes connections while one is available ends after one try, the
// failure is told once, and the connection is taken once there is room.
TEST(TCP_Server, AcceptingWithoutADescriptorEndsTheTakingLoop) {
	Ref<TCP_Server> server;
	server.instance();
	uint16_t port = tcp_listen_somewhere(server.ptr(), "127.0.0.1", false);
	ASSERT_NE(port, 0);
	Ref<StreamPeerTCP> client;
	client.instance();
	// The client is connected before the limit drops, since its own socket needs a descriptor as
	// well.
	ASSERT_EQ(client->connect_to_host(IP_Address("127.0.0.1"), port), OK);
	ASSERT_TRUE(eventually([&] { return server->is_connection_available(); }));

	struct rlimit saved;
	ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
	// The lowest free descriptor is the next one made: a limit at it leaves none.
	const int lowest_free = dup(0);
	ASSERT_GE(lowest_free, 0);
	close(lowest_free);
	// Only the soft limit is lowered. The hard one stays, so an ordinary process can raise the
	// soft limit back afterwards.
	struct rlimit none = saved;
	none.rlim_cur = rlim_t(lowest_free);
	ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
	int first_frame = 0, second_frame = 0;
	std::vector<std::string> told;
	{
		ReportCapture capture;
		// The first try fails, after which the server stops calling the connection available and
		// the loop ends at 1 instead of 100. The second round may try once more or not at all, but
		// it must not add a message.
		first_frame = tcp_take_while_available(server.ptr(), 100);
		second_frame = tcp_take_while_available(server.ptr(), 100);
		told = capture.messages();
	}
	// Put back before any check runs, so no failed check can leave the rest of the process without
	// descriptors.
	setrlimit(RLIMIT_NOFILE, &saved);
	EXPECT_EQ(first_frame, 1);
	EXPECT_LE(second_frame, 1);
	EXPECT_EQ(told, std::vector<std::string>{ "Can't accept a connection: Too many open files (told once until one is accepted)." });

	std::vector<Ref<StreamPeerTCP>> taken;
	// The client was never turned away: its connection kept waiting in the system and is taken
	// now, without connecting again.
	EXPECT_TRUE(eventually([&] {
		tcp_take_while_available(server.ptr(), 100, &taken);
		return !taken.empty();
	}));
}

// Past the connections a server keeps open, each one accepted is closed at
// once, told in one line; one that closes makes room for the next.
TEST(TCP_Server, ConnectionsPastTheLimitAreClosedAsTheyAreAccepted) {
	// Two descriptors a connection (client and server side), and a few more.
	const rlim_t needed = rlim_t(2 * TCP_Server::MAX_CONNECTIONS + 64);
	struct rlimit saved;
	ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
	// The soft limit cannot go above the hard one, so where that is too low the test is skipped
	// instead of failing.
	if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < needed) {
		GTEST_SKIP() << "the limit of descriptors (" << saved.rlim_max << ") is below the " << needed << " the test needs";
	}
	struct rlimit raised = saved;
	// Raises the limit or leaves it as it is, and never lowers one that is already higher.
	raised.rlim_cur = std::max(saved.rlim_cur, needed);
	ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);

	Ref<TCP_Server> server;
	server.instance();
	uint16_t port = tcp_listen_somewhere(server.ptr(), "127.0.0.1", false);
	ASSERT_NE(port, 0);
	std::vector<Ref<StreamPeerTCP>> clients, taken;
	auto connect_one = [&]() {
		Ref<StreamPeerTCP> c;
		c.instance();
		EXPECT_EQ(c->connect_to_host(IP_Address("127.0.0.1"), port), OK);
		clients.push_back(c);
	};
	for (int i = 0; i < TCP_Server::MAX_CONNECTIONS; i++) {
		connect_one();
		// Each connection is taken before the next one starts, so the queue of waiting connections
		// stays short however many are made.
		ASSERT_TRUE(eventually([&] {
			tcp_take_while_available(server.ptr(), 100, &taken);
			return taken.size() == clients.size();
		})) << i;
	}
	std::vector<std::string> told;
	{
		ReportCapture capture;
		for (int i = 0; i < 2; i++) {
			connect_one();
			// The comma expression lets the server accept on every poll and then counts as false,
			// so only the client's own status can end the wait. The server has to keep accepting,
			// because the extra connection is closed as part of that.
			ASSERT_TRUE(eventually([&] { return clients.back()->get_status() == StreamPeerTCP::STATUS_ERROR || clients.back()->get_status() == StreamPeerTCP::STATUS_NONE || (tcp_take_while_available(server.ptr(), 100, &taken), false); }));
		}
		told = capture.messages();
	}
	// Neither of the two extra connections was handed out.
	EXPECT_EQ(taken.size(), size_t(TCP_Server::MAX_CONNECTIONS));
	EXPECT_EQ(told, std::vector<std::string>{ "TCP server on port " + std::to_string(port) + ": closing the connection from 127.0.0.1, past the 1024 it keeps open (told once until one closes)." });

	// One close brings the open connections to 1023, so the next client fits. The closed one stays
	// in the list, hence 1025 entries although 1024 are open.
	taken[0]->disconnect_from_host();
	connect_one();
	EXPECT_TRUE(eventually([&] {
		tcp_take_while_available(server.ptr(), 100, &taken);
		return taken.size() == size_t(TCP_Server::MAX_CONNECTIONS) + 1;
	}));
	// Everything is closed before the limit returns to its former, possibly smaller value.
	clients.clear();
	taken.clear();
	server->stop();
	setrlimit(RLIMIT_NOFILE, &saved);
}

struct OpenCase {
	NetSocket::Type type;
	IP::Type ip_type;
};

TEST(NetSocket, OpensEachKindOnceAndChecksAddresses) {
	const OpenCase cases[] = {
		{ NetSocket::SOCKET_TCP, IP::TYPE_IPV4 },
		{ NetSocket::SOCKET_TCP, IP::TYPE_IPV6 },
		{ NetSocket::SOCKET_TCP, IP::TYPE_ANY },
		{ NetSocket::SOCKET_UDP, IP::TYPE_IPV4 },
		{ NetSocket::SOCKET_UDP, IP::TYPE_IPV6 },
		{ NetSocket::SOCKET_UDP, IP::TYPE_ANY },
	};
	for (const OpenCase &c : cases) {
		// Packs both enum values into one number, the tens for the socket type and the units for
		// the address family.
		SCOPED_TRACE(int(c.type) * 10 + int(c.ip_type));
		Ref<NetSocket> s = Ref<NetSocket>(NetSocket::create());
		ASSERT_TRUE(s.is_valid());
		IP::Type t = c.ip_type;
		ASSERT_EQ(s->open(c.type, t), OK);
		EXPECT_TRUE(s->is_open());
		EXPECT_REPORT(EXPECT_EQ(s->open(c.type, t), ERR_ALREADY_IN_USE), "Condition ' is_open() ' is true. returned: ERR_ALREADY_IN_USE");
		EXPECT_REPORT(EXPECT_EQ(s->bind(IP_Address(), 0), ERR_INVALID_PARAMETER), "Condition ' !_can_use_ip(p_addr, true) ' is true. returned: ERR_INVALID_PARAMETER");
		if (t == IP::TYPE_IPV4) {
			EXPECT_REPORT(EXPECT_EQ(s->bind(IP_Address("::1"), 0), ERR_INVALID_PARAMETER), "Condition ' !_can_use_ip(p_addr, true) ' is true. returned: ERR_INVALID_PARAMETER");
		}
		if (c.type == NetSocket::SOCKET_UDP) {
			EXPECT_REPORT(s->set_tcp_no_delay_enabled(true), "Condition ' !_is_stream ' is true.");
		}
		// Without this the read below would wait for a datagram that nobody sends; in this mode it
		// returns ERR_BUSY.
		s->set_blocking_enabled(false);
		uint8_t buf[4];
		int got = 0;
		if (c.type == NetSocket::SOCKET_UDP) {
			// Port 0 lets the system pick a free one, so the test cannot clash with another
			// process.
			EXPECT_EQ(s->bind(IP_Address("*"), 0), OK);
			EXPECT_EQ(s->poll(NetSocket::POLL_READABLE, 0), ERR_BUSY);
			EXPECT_EQ(s->recv(buf, 4, got), ERR_BUSY);
			// An empty-handed read overwrites the count with -1, so it must not be added to a
			// total without looking at the code first.
			EXPECT_EQ(got, -1);
		}
		s->close();
		EXPECT_FALSE(s->is_open());
		EXPECT_REPORT(EXPECT_EQ(s->poll(NetSocket::POLL_READABLE, 0), ERR_UNCONFIGURED), "Condition ' !is_open() ' is true. returned: ERR_UNCONFIGURED");
	}
}

// A datagram left unread waits in the socket, and the socket tells how
// long by the system's time of its arrival: no less than it was left, no
// more than from its send to its read. One read at once waits less than
// that read took.
TEST(NetSocket, TellsHowLongTheLastDatagramWaitedUnread) {
	const IP::Type families[] = { IP::TYPE_IPV4, IP::TYPE_IPV6 };
	const int LEFT_MSEC = 120;
	for (IP::Type family : families) {
		SCOPED_TRACE(int(family));
		const IP_Address loopback(family == IP::TYPE_IPV4 ? "127.0.0.1" : "::1");
		Ref<NetSocket> receiver = Ref<NetSocket>(NetSocket::create());
		Ref<NetSocket> sender = Ref<NetSocket>(NetSocket::create());
		IP::Type t = family;
		ASSERT_EQ(receiver->open(NetSocket::SOCKET_UDP, t), OK);
		t = family;
		ASSERT_EQ(sender->open(NetSocket::SOCKET_UDP, t), OK);
		receiver->set_blocking_enabled(false);
		const int port = tandu_test::free_udp_port(family == IP::TYPE_IPV6);
		ASSERT_EQ(receiver->bind(loopback, port), OK);
		// The first ask turns the arrival times on; the system may start
		// stamping a moment later (a datagram read unstamped waited 0).
		uint64_t waited = 0;
		// The answer is ignored: nothing has been read yet, and the call is made for its effect
		// alone.
		receiver->get_last_read_wait_usec(waited);
		bool stamped = false;
		for (tandu_test::PollDeadline deadline(5000); deadline.running() && !stamped;) {
			const uint8_t probe = 0;
			int sent = 0;
			ASSERT_EQ(sender->sendto(&probe, 1, sent, loopback, port), OK);
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
			uint8_t buf[4];
			int got = 0;
			IP_Address from;
			uint16_t from_port = 0;
			while (receiver->recvfrom(buf, 4, got, from, from_port) == OK) {
				// Each probe is left about 5 ms before it is read, so a stamped one shows some
				// 5000 microseconds; asking for 4000 leaves slack between clocks and still tells
				// it from an unstamped 0.
				stamped = receiver->get_last_read_wait_usec(waited) == OK && waited >= 4000;
			}
		}
		ASSERT_TRUE(stamped) << "the system never stamped a datagram's arrival";
		// Reading at once tests mainly the upper bound, as the lower one is 0. Left for 120 ms,
		// the wait must be at least 120000 microseconds and no longer than the time measured
		// around it.
		for (int left : { 0, LEFT_MSEC }) {
			SCOPED_TRACE(left);
			const uint8_t datagram[4] = { 1, 2, 3, 4 };
			int sent = 0;
			// Taken before the send, and the end is taken after the read, so the measured span
			// encloses the whole time the datagram spent in the socket.
			const auto sent_at = std::chrono::steady_clock::now();
			ASSERT_EQ(sender->sendto(datagram, 4, sent, loopback, port), OK);
			if (left > 0) {
				std::this_thread::sleep_for(std::chrono::milliseconds(left));
			}
			uint8_t buf[4];
			int got = 0;
			IP_Address from;
			uint16_t from_port = 0;
			Error err = ERR_BUSY;
			// The socket does not block, so ERR_BUSY only means that the datagram has not arrived
			// yet; any other result ends the loop.
			for (tandu_test::PollDeadline deadline(5000); deadline.running() && err == ERR_BUSY;) {
				err = receiver->recvfrom(buf, 4, got, from, from_port);
			}
			ASSERT_EQ(err, OK);
			const int64_t sent_to_read_usec = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - sent_at).count();
			ASSERT_EQ(receiver->get_last_read_wait_usec(waited), OK);
			EXPECT_GE(int64_t(waited), int64_t(left) * 1000);
			// The system's clock and the steady one tick apart by a little.
			EXPECT_LE(int64_t(waited), sent_to_read_usec + 2000);
		}
		receiver->close();
		// The wait belongs to an open socket: after close the question is refused, even though a
		// datagram was read before.
		EXPECT_REPORT(EXPECT_EQ(receiver->get_last_read_wait_usec(waited), ERR_UNCONFIGURED), "Condition ' !is_open() ' is true. returned: ERR_UNCONFIGURED");
	}
}

} // namespace
