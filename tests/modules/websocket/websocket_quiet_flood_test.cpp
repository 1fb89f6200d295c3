#include "core/io/peer_admission.h"
#include "modules/websocket/websocket_client.h"
#include "modules/websocket/websocket_server.h"

#include "support/child_process.h"
#include "support/free_port.h"
#include "support/hand_made_websocket_client.h"
#include "support/test_os.h"
#include "websocket_test_util.h"

#include <gtest/gtest.h>

#include <unistd.h>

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

// Connections from one source address that do as little as they can: each
// sends the upgrade request and then nothing but the pongs that keep it
// (a listener), or (slowly) its request one byte a second, never finishing
// it. Pumped from the test's loop.
class QuietFlood {
	std::vector<std::unique_ptr<HandMadeWebSocketClient>> connections;

public:
	QuietFlood(const char *p_source, int p_port, int p_count, bool p_slow) {
		for (int i = 0; i < p_count; i++) {
			connections.emplace_back(new HandMadeWebSocketClient(p_source, p_port, p_slow ? HandMadeWebSocketClient::TRICKLING : HandMadeWebSocketClient::LISTENING, false));
		}
	}
	// Connections whose socket was made and bound, their connect begun.
	int made() const {
		int n = 0;
		for (const std::unique_ptr<HandMadeWebSocketClient> &c : connections) {
			n += c->opened;
		}
		return n;
	}
	// Connections whose connect is done (their request begun): taken by the
	// server's system, if maybe not yet by the server.
	int connected() const {
		int n = 0;
		for (const std::unique_ptr<HandMadeWebSocketClient> &c : connections) {
			n += c->is_open() && c->has_requested();
		}
		return n;
	}
	int open() const {
		int n = 0;
		for (const std::unique_ptr<HandMadeWebSocketClient> &c : connections) {
			n += c->is_open();
		}
		return n;
	}
	// Handshakes the server answered with its upgrade.
	int answered() const {
		int n = 0;
		for (const std::unique_ptr<HandMadeWebSocketClient> &c : connections) {
			n += c->upgrades;
		}
		return n;
	}
	void pump() {
		for (std::unique_ptr<HandMadeWebSocketClient> &c : connections) {
			c->pump();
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
		QuietFlood flood(flood_source, port, 1100, slow);
		ASSERT_EQ(flood.made(), 1100);
		// Until the server has taken or turned away every one: 1,100 accepts and
		// closes take well over ten seconds on a loaded machine.
		ws_pump_until([&]() { return flood.open() <= share && (slow || flood.answered() >= share); }, [&]() {
			server->poll();
			flood.pump();
		},
				60000);
		EXPECT_LE(flood.open(), share);
		if (!slow) {
			EXPECT_EQ(flood.answered(), share);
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
		floods.emplace_back(new QuietFlood(source.c_str(), port, c.per_source, c.slow));
		ASSERT_EQ(floods.back()->made(), c.per_source) << source;
	}
	const auto total = [&](int (QuietFlood::*p_count)() const) {
		int n = 0;
		for (const std::unique_ptr<QuietFlood> &flood : floods) {
			n += ((*flood).*p_count)();
		}
		return n;
	};
	const auto answered = [&]() { return total(&QuietFlood::answered); };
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
