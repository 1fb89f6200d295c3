#include "core/io/peer_admission.h"
#include "modules/websocket/websocket_client.h"
#include "modules/websocket/websocket_server.h"

#include "support/child_process.h"
#include "support/free_port.h"
#include "support/test_os.h"
#include "websocket_test_util.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace tandu_test;

namespace {

// Set in the child that runs the IPv6 rows in a network namespace of its
// own, whose loopback has the address they flood from.
const char *QUIET_NAMESPACE_ENV = "TANDU_WEBSOCKET_QUIET_IN_NAMESPACE";
const char *NAMESPACE_FLOOD_SOURCE = "2001:db8:8::1";

const char *const UPGRADE_REQUEST = "GET / HTTP/1.1\r\nHost: localhost\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
									"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";

sockaddr_storage socket_address(const char *p_ip, int p_port, socklen_t &r_len) {
	sockaddr_storage addr = {};
	if (strchr(p_ip, ':')) {
		sockaddr_in6 *a = (sockaddr_in6 *)&addr;
		a->sin6_family = AF_INET6;
		inet_pton(AF_INET6, p_ip, &a->sin6_addr);
		a->sin6_port = htons(uint16_t(p_port));
		r_len = sizeof(*a);
	} else {
		sockaddr_in *a = (sockaddr_in *)&addr;
		a->sin_family = AF_INET;
		inet_pton(AF_INET, p_ip, &a->sin_addr);
		a->sin_port = htons(uint16_t(p_port));
		r_len = sizeof(*a);
	}
	return addr;
}

// Connections from one source address that do as little as they can: each
// sends the upgrade request and then nothing, or (slowly) its request one
// byte a second, never finishing it. Pumped from the test's loop.
class QuietFlood {
	struct Connection {
		int fd = -1;
		size_t sent = 0;
		// What the server sent that is not read yet, past its answer once
		// that is in.
		std::string received;
		bool upgraded = false;
	};
	std::vector<Connection> connections;
	bool slow;
	std::string request = UPGRADE_REQUEST;
	std::chrono::steady_clock::time_point next_byte = std::chrono::steady_clock::now();

	// Held connections stay as long as they like: each ping the server
	// sends (a short frame) is answered with its pong, masked with a zero key.
	static void answer_pings(Connection &r_connection) {
		std::string &in = r_connection.received;
		while (r_connection.upgraded && in.size() >= 2 && (uint8_t(in[1]) & 0x7F) < 126 && in.size() >= 2 + size_t(uint8_t(in[1]) & 0x7F)) {
			const size_t length = uint8_t(in[1]) & 0x7F;
			if ((uint8_t(in[0]) & 0x0F) == 0x9) {
				std::string pong = std::string(1, char(0x8A)) + char(0x80 | length) + std::string(4, '\0') + in.substr(2, length);
				send(r_connection.fd, pong.data(), pong.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
			}
			in.erase(0, 2 + length);
		}
	}

public:
	int answered = 0;

	QuietFlood(const char *p_source, const char *p_server, int p_port, int p_count, bool p_slow) :
			slow(p_slow) {
		socklen_t from_len = 0;
		const sockaddr_storage from = socket_address(p_source, 0, from_len);
		socklen_t to_len = 0;
		const sockaddr_storage to = socket_address(p_server, p_port, to_len);
		for (int i = 0; i < p_count; i++) {
			Connection c;
			c.fd = socket(from.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
			if (c.fd < 0 || bind(c.fd, (const sockaddr *)&from, from_len) != 0) {
				if (c.fd >= 0) {
					close(c.fd);
				}
				continue;
			}
			connect(c.fd, (const sockaddr *)&to, to_len);
			connections.push_back(c);
		}
	}
	~QuietFlood() {
		for (Connection &c : connections) {
			if (c.fd >= 0) {
				close(c.fd);
			}
		}
	}
	int made() const { return int(connections.size()); }
	// Connections whose connect is done: taken by the server's system, if
	// maybe not yet by the server.
	int connected() const {
		int n = 0;
		for (const Connection &c : connections) {
			pollfd ready = { c.fd, POLLOUT, 0 };
			n += c.fd >= 0 && poll(&ready, 1, 0) == 1 && (ready.revents & POLLOUT) != 0;
		}
		return n;
	}
	int open() const {
		int n = 0;
		for (const Connection &c : connections) {
			n += c.fd >= 0;
		}
		return n;
	}
	void pump() {
		const auto now = std::chrono::steady_clock::now();
		const bool byte_due = now >= next_byte;
		if (byte_due) {
			next_byte = now + std::chrono::seconds(1);
		}
		for (Connection &c : connections) {
			if (c.fd < 0) {
				continue;
			}
			// The slow ones never send the request's last byte.
			const size_t want = slow ? (byte_due ? std::min(c.sent + 1, request.size() - 1) : c.sent) : request.size();
			if (c.sent < want) {
				const ssize_t n = send(c.fd, request.data() + c.sent, want - c.sent, MSG_DONTWAIT | MSG_NOSIGNAL);
				if (n > 0) {
					c.sent += size_t(n);
				} else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOTCONN && errno != EINPROGRESS) {
					close(c.fd);
					c.fd = -1;
					continue;
				}
			}
			char buf[512];
			const ssize_t n = recv(c.fd, buf, sizeof(buf), MSG_DONTWAIT);
			if (n > 0) {
				c.received.append(buf, size_t(n));
				const size_t head_end = c.received.find("\r\n\r\n");
				if (!c.upgraded && head_end != std::string::npos) {
					c.upgraded = true;
					answered += c.received.rfind("HTTP/1.1 101", 0) == 0;
					c.received.erase(0, head_end + 4);
				}
				answer_pings(c);
			} else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOTCONN)) {
				close(c.fd);
				c.fd = -1;
			}
		}
	}
};

// 1,100 connections from one host that finish their handshake and go quiet,
// or that send their request a byte a second, leave an honest client from
// another address able to connect, three tries in three: one address holds
// only its share of the server's connections.
void run_quiet_floods(bool p_ipv6) {
	ensure_websocket_registered();
	const char *flood_source = p_ipv6 ? NAMESPACE_FLOOD_SOURCE : "127.0.0.2";
	const char *server_address = p_ipv6 ? "::1" : "127.0.0.1";
	for (bool slow : { false, true }) {
		SCOPED_TRACE(std::string(p_ipv6 ? "IPv6" : "IPv4") + (slow ? ", slow requests" : ", quiet after the handshake"));
		Ref<WebSocketServer> server = Ref<WebSocketServer>(WebSocketServer::create());
		ASSERT_TRUE(server.is_valid());
		const int port = tandu_test::free_tcp_port(true);
		ASSERT_EQ(server->listen(port), OK);
		const int share = server->get_max_connections_per_address();
		QuietFlood flood(flood_source, server_address, port, 1100, slow);
		ASSERT_EQ(flood.made(), 1100);
		// Until the server has taken or turned away every one: 1,100 accepts and
		// closes take well over ten seconds on a loaded machine.
		ws_pump_until([&]() { return flood.open() <= share && (slow || flood.answered >= share); }, [&]() {
			server->poll();
			flood.pump();
		},
				60000);
		EXPECT_LE(flood.open(), share);
		if (!slow) {
			EXPECT_EQ(flood.answered, share);
		}

		int joined = 0;
		for (int attempt = 0; attempt < 3; attempt++) {
			Ref<WebSocketClient> client = Ref<WebSocketClient>(WebSocketClient::create());
			WebSocketSignalLog log;
			log.watch_client(client.ptr());
			// By host (a URL's host cannot be an IPv6 address here).
			ASSERT_EQ(client->connect_to_host(server_address, "/", uint16_t(port), false), OK);
			const bool in = ws_pump_until([&]() { return log.has("established default"); }, [&]() {
				server->poll();
				client->poll();
				flood.pump();
			},
					5000);
			joined += in;
			client->disconnect_from_host();
			for (int i = 0; i < 20; i++) {
				server->poll();
				client->poll();
				usleep(1000);
			}
		}
		EXPECT_EQ(joined, 3);
		// The quiet ones still hold their share: nothing above let them go.
		if (!slow) {
			EXPECT_EQ(flood.open(), share);
		}
		server->stop();
	}
}

TEST(WebSocketQuietFlood, OneHostsQuietConnectionsLeaveOthersRoomOverIPv4) {
	run_quiet_floods(false);
}

TEST(WebSocketQuietFloodInNamespace, OneHostsQuietConnectionsLeaveOthersRoomOverIPv6) {
	if (!getenv(QUIET_NAMESPACE_ENV)) {
		GTEST_SKIP() << "runs inside the network namespace that WebSocketQuietFlood.RunsInANetworkOfItsOwn makes";
	}
	run_quiet_floods(true);
}

TEST(WebSocketQuietFlood, RunsInANetworkOfItsOwn) {
	char buf[4096];
	const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
	ASSERT_GT(n, 0);
	const std::string self(buf, size_t(n));
	const std::string script = std::string("ip link set lo up && ip -6 addr add ") + NAMESPACE_FLOOD_SOURCE + "/128 dev lo nodad && exec '" + self + "' --gtest_filter='WebSocketQuietFloodInNamespace.*'";
	ChildRun run = run_child_process("/usr/bin/unshare", unshare_network_script_args(script), "/tmp", { std::string(QUIET_NAMESPACE_ENV) + "=1" }, 120);
	if (run.status != 0 && run.err.find("unshare") != std::string::npos && run.out.empty()) {
		GTEST_SKIP() << "no network namespaces here: " << run.err;
	}
	EXPECT_EQ(run.status, 0) << run.out << run.err;
	EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
}

// Set in the child that runs the held-server rows in a network namespace of
// its own, whose loopback has the IPv6 addresses they hold it from.
const char *HELD_NAMESPACE_ENV = "TANDU_WEBSOCKET_HELD_IN_NAMESPACE";
const char *const HELD_IPV6_SOURCES[] = { "2001:db8:0:1::1", "2001:db8:0:2::1", "2001:db8:0:3::1", "2001:db8:0:4::1" };

// One sender holding a default server (1,024 connections) from several
// addresses: connections that finish their handshake and answer pings, or
// that send their request a byte a second.
struct HeldServerCase {
	const char *name;
	std::vector<std::string> sources;
	int per_source;
	bool slow;
	// The most connections the server takes of them: all an address sends
	// while at most a quarter of the places are taken, its share past that,
	// at most a quarter for one site, when each address's come before the
	// next's.
	int held;
	// Whether they fill the server with connections past their handshake,
	// which answer pings: players, whose places no newcomer takes.
	bool full_of_players;
};

void PrintTo(const HeldServerCase &p_case, std::ostream *r_out) {
	*r_out << p_case.name;
}

std::vector<std::string> held_sources(const char *p_prefix, int p_count) {
	std::vector<std::string> sources;
	for (int i = 1; i <= p_count; i++) {
		sources.push_back(p_prefix + std::to_string(i));
	}
	return sources;
}

class WebSocketHeldServerInNamespace : public ::testing::TestWithParam<HeldServerCase> {};

// One sender holding what it can of the server from a few addresses: an
// honest client from elsewhere joins three tries in three, each well within
// a slow handshake's ten seconds. A few addresses (IPv4 ones, or IPv6 /64s
// of one /48) get a quarter of a quiet server and their shares past it,
// whether their connections are in their handshakes or past them and
// answering pings, so the client finds room; an IPv6 host's /48 holds a
// quarter and no more. None of the held ones goes for it.
TEST_P(WebSocketHeldServerInNamespace, AnHonestClientStillJoinsAtOnce) {
	const HeldServerCase &c = GetParam();
	if (!getenv(HELD_NAMESPACE_ENV)) {
		GTEST_SKIP() << "runs inside the network namespace that WebSocketHeldServer.RunsInANetworkOfItsOwn makes";
	}
	ensure_websocket_registered();
	// Slow handshakes hold their places for 10 s of the server's clock, then
	// go (another row's rule): a machine slow to make a thousand connections
	// would let the first run out while the honest client joins. Here the
	// server's clock stands still.
	std::unique_ptr<HeldClockScope> held_clock;
	if (c.slow) {
		held_clock.reset(new HeldClockScope);
	}
	const bool ipv6 = strchr(c.sources[0].c_str(), ':') != nullptr;
	const char *server_address = ipv6 ? "::1" : "127.0.0.1";
	Ref<WebSocketServer> server = Ref<WebSocketServer>(WebSocketServer::create());
	ASSERT_TRUE(server.is_valid());
	const int port = tandu_test::free_tcp_port(true);
	ASSERT_EQ(server->listen(port), OK);
	std::vector<std::unique_ptr<QuietFlood>> floods;
	for (const std::string &source : c.sources) {
		floods.emplace_back(new QuietFlood(source.c_str(), server_address, port, c.per_source, c.slow));
		ASSERT_EQ(floods.back()->made(), c.per_source) << source;
	}
	const auto total = [&](int (QuietFlood::*p_count)() const) {
		int n = 0;
		for (const std::unique_ptr<QuietFlood> &flood : floods) {
			n += ((*flood).*p_count)();
		}
		return n;
	};
	const auto answered = [&]() {
		int n = 0;
		for (const std::unique_ptr<QuietFlood> &flood : floods) {
			n += flood->answered;
		}
		return n;
	};
	const auto pump = [&]() {
		server->poll();
		for (const std::unique_ptr<QuietFlood> &flood : floods) {
			flood->pump();
		}
	};
	// Until the server has taken or turned away every one: a thousand
	// accepts take many seconds on a loaded machine. Slow requests show
	// nothing: they are all connected, then given a few seconds more. The
	// quarter of a quiet server they share whatever the order they are let
	// in; how much of it each address takes depends on that order, and
	// past it each holds its share.
	const int least = PeerAdmission::get_open_room(server->get_max_connections());
	ASSERT_TRUE(ws_pump_until([&]() { return total(&QuietFlood::open) <= c.held && (c.slow ? total(&QuietFlood::connected) == total(&QuietFlood::open) : answered() == total(&QuietFlood::open)); }, pump, 120000));
	if (c.slow) {
		ws_pump_until([]() { return false; }, pump, 3000);
	}
	const int held = total(&QuietFlood::open);
	EXPECT_GE(held, least);
	EXPECT_LE(held, c.held);

	int joined = 0;
	for (int attempt = 0; attempt < 3; attempt++) {
		Ref<WebSocketClient> client = Ref<WebSocketClient>(WebSocketClient::create());
		WebSocketSignalLog log;
		log.watch_client(client.ptr());
		ASSERT_EQ(client->connect_to_host(server_address, "/", uint16_t(port), false), OK);
		joined += ws_pump_until([&]() { return log.has("established default"); }, [&]() {
			pump();
			client->poll();
		},
				3000);
		client->disconnect_from_host();
		ws_pump_until([]() { return false; }, [&]() {
			pump();
			client->poll();
		},
				20);
	}
	EXPECT_EQ(joined, c.full_of_players ? 0 : 3);
	// Each honest join cost the sender one connection at most.
	EXPECT_GE(total(&QuietFlood::open), held - 3);
	EXPECT_LE(total(&QuietFlood::open), held);
	server->stop();
}

INSTANTIATE_TEST_SUITE_P(Senders, WebSocketHeldServerInNamespace,
		::testing::Values(
				HeldServerCase{ "FourIPv4AddressesOfOneHost", held_sources("127.0.5.", 4), 256, false, 265, false },
				HeldServerCase{ "FourIPv6SubnetsOfOneHost", std::vector<std::string>(std::begin(HELD_IPV6_SOURCES), std::end(HELD_IPV6_SOURCES)), 256, false, 256, false },
				HeldServerCase{ "SixteenIPv4Addresses", held_sources("127.0.6.", 16), 64, false, 292, false },
				HeldServerCase{ "SlowHandshakesFromEightAddresses", held_sources("127.0.7.", 8), 128, true, 274, false }),
		[](const ::testing::TestParamInfo<HeldServerCase> &p_info) { return std::string(p_info.param.name); });

TEST(WebSocketHeldServer, RunsInANetworkOfItsOwn) {
	char buf[4096];
	const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
	ASSERT_GT(n, 0);
	const std::string self(buf, size_t(n));
	std::string script = "ip link set lo up";
	for (const char *source : HELD_IPV6_SOURCES) {
		script += std::string(" && ip -6 addr add ") + source + "/128 dev lo nodad";
	}
	script += " && exec '" + self + "' --gtest_filter='Senders/WebSocketHeldServerInNamespace.*'";
	ChildRun run = run_child_process("/usr/bin/unshare", unshare_network_script_args(script), "/tmp", { std::string(HELD_NAMESPACE_ENV) + "=1" }, 600);
	if (run.status != 0 && run.err.find("unshare") != std::string::npos && run.out.empty()) {
		GTEST_SKIP() << "no network namespaces here: " << run.err;
	}
	EXPECT_EQ(run.status, 0) << run.out << run.err;
	EXPECT_NE(run.out.find("[  PASSED  ] 4 tests"), std::string::npos) << run.out;
}

} // namespace
