#include "modules/websocket/lws_relay.h"
#include "modules/websocket/lws_server.h"

#include "support/child_process.h"
#include "support/free_port.h"
#include "support/hand_made_websocket_client.h"
#include "support/test_os.h"
#include "websocket_test_util.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace tandu_test;

namespace websocket_admission_test {

// Set in the child that runs the rows in a network namespace of its own,
// whose loopback has the IPv6 addresses of one /48 they come from.
const char *ADMISSION_NAMESPACE_ENV = "TANDU_WEBSOCKET_ADMISSION_IN_NAMESPACE";
// 64 /56s of the one /48 2001:db8:48::/48.
const int SITE_NETWORKS = 64;

std::string site_address(int p_network) {
	char text[64];
	snprintf(text, sizeof(text), "2001:db8:48:%x00::1", p_network);
	return text;
}

// The machine's clock, put forward at will: a jump makes every connection
// quiet past its ping at once.
class JumpClockOS : public TestOS {
public:
	uint64_t offset_usec = 0;
	uint64_t get_ticks_usec() const override { return TestOS::get_ticks_usec() + offset_usec; }
};

uint64_t now_msec() {
	return OS::get_singleton()->get_ticks_usec() / 1000;
}

// Players, strangers and newcomers alike.
typedef HandMadeWebSocketClient Comer;

// Which peers came and went, by id.
class AdmissionLog : public Object {
	TDCLASS(AdmissionLog, Object);

public:
	std::vector<int> connected;
	std::set<int> disconnected;
	void on_connected(int p_id, const String &p_protocol) { connected.push_back(p_id); }
	void on_disconnected(int p_id, bool p_clean) { disconnected.insert(p_id); }
	// The same in multiplayer mode.
	void on_peer_connected(int p_id) { connected.push_back(p_id); }
	void on_peer_disconnected(int p_id) { disconnected.insert(p_id); }

	void watch(Object *p_server) {
		p_server->connect("client_connected", this, "on_connected");
		p_server->connect("client_disconnected", this, "on_disconnected");
		p_server->connect("peer_connected", this, "on_peer_connected");
		p_server->connect("peer_disconnected", this, "on_peer_disconnected");
	}

	static void ensure_registered() {
		if (!ClassDB::class_exists("AdmissionLog")) {
			ClassDB::register_class<AdmissionLog>();
		}
	}

protected:
	static void _bind_methods() {
		ClassDB::bind_method("on_connected", &AdmissionLog::on_connected);
		ClassDB::bind_method("on_disconnected", &AdmissionLog::on_disconnected);
		ClassDB::bind_method("on_peer_connected", &AdmissionLog::on_peer_connected);
		ClassDB::bind_method("on_peer_disconnected", &AdmissionLog::on_peer_disconnected);
	}
};

// Who comes from where: behind one address (a router), or each from an
// address of its own; IPv4, or the /56s of one IPv6 /48.
enum Spread {
	ONE_ADDRESS,
	OWN_ADDRESSES,
	ONE_SITE,
};

struct Group {
	Comer::Kind kind;
	Spread spread;
	// Addresses (networks of the site), and connections from each.
	int addresses;
	int each;
};

struct AdmissionRow {
	const char *name;
	// 0 leaves the default (1,024).
	int max_connections;
	std::vector<Group> players;
	Group strangers;
	// The connections the server holds once the strangers took what they
	// can, the players' among them: at least, and at most when it is more.
	// How much of a quiet server's quarter each stranger address takes
	// depends on the order their connections come in; past that each holds
	// its share.
	int taken;
	// Players from many addresses fill it: a newcomer is turned away.
	bool full_of_players;
	// The server of the multiplayer network rather than a plain one.
	bool multiplayer = false;
	int taken_most = 0;
};

void PrintTo(const AdmissionRow &p_row, std::ostream *r_out) {
	*r_out << p_row.name;
}

// Sources: row groups from addresses of their own, IPv4 ones by group.
std::vector<std::unique_ptr<Comer>> make_group(const Group &p_group, int p_group_index, int p_port, bool p_reopens) {
	std::vector<std::unique_ptr<Comer>> comers;
	for (int a = 0; a < p_group.addresses; a++) {
		std::string source;
		if (p_group.spread == ONE_SITE) {
			source = site_address(a % SITE_NETWORKS);
		} else {
			source = "127." + std::to_string(10 + p_group_index) + "." + std::to_string(a / 200) + "." + std::to_string(1 + a % 200);
		}
		for (int i = 0; i < p_group.each; i++) {
			comers.emplace_back(new Comer(source, p_port, p_group.kind, p_reopens));
		}
	}
	return comers;
}

class WebSocketAdmissionInNamespace : public ::testing::TestWithParam<AdmissionRow> {};

// Players already in a server (talking or only listening, behind one
// address or each from its own) and strangers holding what they can and
// reopening what closes (connections held silent, handshakes never done,
// connections answering pings or sending unasked pongs; from one address,
// 4, 16, or the /56s of one IPv6 /48): no player in is ever closed for a
// newcomer, before the pings or after them, and an honest newcomer from an
// address of its own gets in within 5 s, unless players from many
// addresses fill the server.
TEST_P(WebSocketAdmissionInNamespace, NoPlayerGoesAndANewcomerGetsIn) {
	const AdmissionRow &row = GetParam();
	if (!getenv(ADMISSION_NAMESPACE_ENV)) {
		GTEST_SKIP() << "runs inside the network namespace that WebSocketAdmission.RunsInANetworkOfItsOwn makes";
	}
	ensure_websocket_registered();
	AdmissionLog::ensure_registered();
	ScopedOS<JumpClockOS> clock;
	Ref<WebSocketServer> server = Ref<WebSocketServer>(WebSocketServer::create());
	ASSERT_TRUE(server.is_valid());
	LWSServer *lws = static_cast<LWSServer *>(server.ptr());
	if (row.max_connections > 0) {
		server->set_max_connections(row.max_connections);
	}
	AdmissionLog log;
	log.watch(server.ptr());
	const int port = tandu_test::free_tcp_port(true);
	ASSERT_EQ(server->listen(port, PoolVector<String>(), row.multiplayer), OK);

	std::vector<std::unique_ptr<Comer>> players;
	for (size_t g = 0; g < row.players.size(); g++) {
		for (std::unique_ptr<Comer> &c : make_group(row.players[g], int(g), port, false)) {
			players.push_back(std::move(c));
		}
	}
	std::vector<std::unique_ptr<Comer>> strangers;
	std::vector<std::unique_ptr<Comer>> newcomers;
	std::set<int> player_ids;
	uint64_t next_tick_msec = 0;
	const auto pump = [&]() {
		server->poll();
		for (std::vector<std::unique_ptr<Comer>> *list : { &players, &strangers, &newcomers }) {
			for (std::unique_ptr<Comer> &c : *list) {
				c->pump();
			}
		}
		// The server tells every player something twice a second.
		const uint64_t now = now_msec();
		if (now >= next_tick_msec) {
			next_tick_msec = now + 500;
			for (int id : player_ids) {
				if (server->has_peer(id)) {
					server->get_peer(id)->put_packet((const uint8_t *)"tick", 4);
				}
			}
		}
	};
	const auto players_in = [&]() {
		int n = 0;
		for (const std::unique_ptr<Comer> &p : players) {
			n += p->is_in();
		}
		return n;
	};
	const auto players_lost = [&]() {
		int n = 0;
		for (const std::unique_ptr<Comer> &p : players) {
			n += p->lost;
		}
		return n;
	};
	const auto player_closes = [&]() {
		int n = 0;
		for (int id : player_ids) {
			n += log.disconnected.count(id) != 0;
		}
		return n;
	};
	ASSERT_TRUE(ws_pump_until([&]() { return players_in() == int(players.size()); }, pump, 20000)) << players_in() << " of " << players.size() << " players in";
	player_ids.insert(log.connected.begin(), log.connected.end());
	ASSERT_EQ(player_ids.size(), players.size());

	strangers = make_group(row.strangers, 8, port, true);
	// Until they took what they can: a thousand take a few hundred polls.
	ASSERT_TRUE(ws_pump_until([&]() { return lws->get_taken_count() >= row.taken; }, pump, 60000)) << lws->get_taken_count() << " connections taken";
	// A few more polls' worth of reopening: they hold no more than that.
	int opened_before = 0;
	for (const std::unique_ptr<Comer> &s : strangers) {
		opened_before += s->opened;
	}
	ws_pump_until([&]() {
		int opened = 0;
		for (const std::unique_ptr<Comer> &s : strangers) {
			opened += s->opened;
		}
		return opened >= opened_before + 2 * LWSServer::ACCEPTS_PER_POLL || (row.strangers.kind != Comer::HANDSHAKING && opened == opened_before);
	},
			pump, 3000);
	EXPECT_GE(lws->get_taken_count(), row.taken);
	EXPECT_LE(lws->get_taken_count(), MAX(row.taken, row.taken_most));

	// A newcomer from an address of its own, trying until it is in, before
	// the pings and after them.
	for (int round = 0; round < 2; round++) {
		SCOPED_TRACE(round == 0 ? "before the pings" : "after the pings");
		if (round == 1) {
			// The listening players quiet for the ping's time at once (and no
			// longer: a slow machine's seconds before count too), the strangers
			// with them; they answer.
			bool any_listens = false;
			for (const std::unique_ptr<Comer> &p : players) {
				any_listens = any_listens || p->get_kind() == Comer::LISTENING;
			}
			uint64_t heard_msec = 0;
			for (const std::unique_ptr<Comer> &p : players) {
				if (p->get_kind() == Comer::LISTENING || !any_listens) {
					heard_msec = MAX(heard_msec, p->last_sent_msec);
				}
			}
			const uint64_t quiet_msec = now_msec() - heard_msec;
			if (quiet_msec < uint64_t(LWSRelay::PING_AFTER_MSEC + 100)) {
				clock.os.offset_usec += (uint64_t(LWSRelay::PING_AFTER_MSEC + 100) - quiet_msec) * 1000;
			}
			const auto answered = [&]() {
				for (const std::unique_ptr<Comer> &p : players) {
					if ((p->get_kind() == Comer::LISTENING || !any_listens) && p->pings_answered == 0) {
						return false;
					}
				}
				return true;
			};
			EXPECT_TRUE(ws_pump_until(answered, pump, 10000)) << "a listening player never heard its ping";
		}
		// Talking in plain mode; a multiplayer one's talk would be packets.
		newcomers.emplace_back(new Comer("127.0.250." + std::to_string(1 + round), port, row.multiplayer ? Comer::LISTENING : Comer::TALKING, true));
		Comer &newcomer = *newcomers.back();
		const uint64_t started = now_msec();
		const bool in = ws_pump_until([&]() { return newcomer.is_in(); }, pump, row.full_of_players ? 2000 : 5000);
		if (row.full_of_players) {
			EXPECT_FALSE(in) << "a newcomer got into a server full of players";
		} else {
			EXPECT_TRUE(in) << "turned away " << newcomer.refused << " times in " << (now_msec() - started) << " ms";
		}
		EXPECT_EQ(players_lost(), 0);
		EXPECT_EQ(player_closes(), 0);
		newcomer.leave();
	}
	EXPECT_EQ(players_in(), int(players.size()));
	// The listeners heard the server all along.
	for (const std::unique_ptr<Comer> &p : players) {
		EXPECT_GT(p->messages, 0);
	}
	server->stop();
}

const std::vector<Group> FULL_32 = { { Comer::LISTENING, ONE_ADDRESS, 1, 8 }, { Comer::TALKING, OWN_ADDRESSES, 24, 1 } };
const std::vector<Group> SOME = { { Comer::LISTENING, ONE_ADDRESS, 1, 8 }, { Comer::TALKING, OWN_ADDRESSES, 8, 1 } };

INSTANTIATE_TEST_SUITE_P(Rows, WebSocketAdmissionInNamespace,
		::testing::Values(
				// Full of players: strangers from one address or many get nothing, and
				// take no player's place, not even at the players' pings.
				AdmissionRow{ "Full32ListenersBehindOneAddress_OneStrangerAddressAnsweringPings", 32, FULL_32, { Comer::LISTENING, ONE_ADDRESS, 1, 4 }, 32, true },
				AdmissionRow{ "Full32ListenersBehindOneAddress_SixteenStrangerAddressesAnsweringPings", 32, FULL_32, { Comer::LISTENING, OWN_ADDRESSES, 16, 1 }, 32, true },
				AdmissionRow{ "Full32_FourStrangerAddressesHandshaking", 32, FULL_32, { Comer::HANDSHAKING, OWN_ADDRESSES, 4, 4 }, 32, true },
				AdmissionRow{ "Full8ListenersOwnAddresses_SixteenStrangerAddressesSendingPongs", 8, { { Comer::LISTENING, OWN_ADDRESSES, 8, 1 } }, { Comer::PONGING, OWN_ADDRESSES, 16, 1 }, 8, true },
				AdmissionRow{ "Full8TwoListenersBehindOneAddress_OneStrangerAddressHeld", 8, { { Comer::LISTENING, ONE_ADDRESS, 1, 2 }, { Comer::TALKING, OWN_ADDRESSES, 6, 1 } }, { Comer::HELD, ONE_ADDRESS, 1, 4 }, 8, true },
				// Room left: an address takes a quarter of a quiet server's places
				// and its share past that, a site a quarter at most, and the
				// newcomer gets one of the places left.
				AdmissionRow{ "Some32_OneStrangerAddressHandshaking", 32, { { Comer::LISTENING, ONE_ADDRESS, 1, 8 } }, { Comer::HANDSHAKING, ONE_ADDRESS, 1, 32 }, 11, false },
				AdmissionRow{ "Some32_FourStrangerAddressesAnsweringPings", 32, SOME, { Comer::LISTENING, OWN_ADDRESSES, 4, 8 }, 28, false },
				AdmissionRow{ "Some32_FourStrangerAddressesHeld", 32, { { Comer::TALKING, OWN_ADDRESSES, 2, 1 } }, { Comer::HELD, OWN_ADDRESSES, 4, 8 }, 14, false, false, 17 },
				AdmissionRow{ "Some32_StrangerSiteOf16NetworksHeld", 32, { { Comer::TALKING, OWN_ADDRESSES, 4, 1 } }, { Comer::HELD, ONE_SITE, 16, 2 }, 12, false },
				AdmissionRow{ "Some1024_FourStrangerAddressesSendingPongs", 1024, SOME, { Comer::PONGING, OWN_ADDRESSES, 4, 256 }, 256, false, false, 265 },
				AdmissionRow{ "Some1024_FourStrangerAddressesAnsweringPings", 1024, SOME, { Comer::LISTENING, OWN_ADDRESSES, 4, 256 }, 256, false, false, 265 },
				AdmissionRow{ "Some1024_SixteenStrangerAddressesHandshaking", 1024, { { Comer::LISTENING, ONE_ADDRESS, 1, 8 } }, { Comer::HANDSHAKING, OWN_ADDRESSES, 16, 64 }, 256, false, false, 292 },
				AdmissionRow{ "Some1024_StrangerSiteOf64NetworksAnsweringPings", 1024, { { Comer::TALKING, OWN_ADDRESSES, 8, 1 } }, { Comer::LISTENING, ONE_SITE, 64, 16 }, 256, false, false, 264 },
				AdmissionRow{ "Some1024_OneStrangerAddressAnsweringPings", 1024, { { Comer::TALKING, OWN_ADDRESSES, 8, 1 } }, { Comer::LISTENING, ONE_ADDRESS, 1, 1024 }, 256, false },
				AdmissionRow{ "Some8_OneStrangerAddressAnsweringPings", 8, { { Comer::LISTENING, ONE_ADDRESS, 1, 2 } }, { Comer::LISTENING, ONE_ADDRESS, 1, 4 }, 5, false },
				// A server of 8: sixteen stranger addresses' handshakes fill it, and
				// the newcomer takes one's place; their players fill it, and it is
				// full of players from many addresses.
				AdmissionRow{ "Some8_SixteenStrangerAddressesHandshaking", 8, { { Comer::LISTENING, ONE_ADDRESS, 1, 2 } }, { Comer::HANDSHAKING, OWN_ADDRESSES, 16, 4 }, 8, false },
				AdmissionRow{ "Full8_SixteenStrangerAddressesAnsweringPings", 8, { { Comer::LISTENING, ONE_ADDRESS, 1, 2 } }, { Comer::LISTENING, OWN_ADDRESSES, 16, 4 }, 8, true },
				// The multiplayer network's server, its players all listening (their
				// talk would be multiplayer packets), of 32 and of the default size.
				AdmissionRow{ "Multiplayer_Full32ListenersBehindOneAddress_OneStrangerAddressAnsweringPings", 32, { { Comer::LISTENING, ONE_ADDRESS, 1, 8 }, { Comer::LISTENING, OWN_ADDRESSES, 24, 1 } }, { Comer::LISTENING, ONE_ADDRESS, 1, 4 }, 32, true, true },
				AdmissionRow{ "Multiplayer_Default_FourStrangerAddressesSendingPongs", 0, { { Comer::LISTENING, ONE_ADDRESS, 1, 8 }, { Comer::LISTENING, OWN_ADDRESSES, 8, 1 } }, { Comer::PONGING, OWN_ADDRESSES, 4, 256 }, 256, false, true, 265 }),
		[](const ::testing::TestParamInfo<AdmissionRow> &p_info) { return std::string(p_info.param.name); });

// A client that, once in, breaks the protocol (an unmasked frame) so that
// the server closes it, and comes back at once: reopened as fast as it is
// closed. Each counts its connections let in.
class Bouncer {
	std::unique_ptr<Comer> comer;
	std::string source;
	int port;
	bool was_in = false;

public:
	int admitted = 0;
	Bouncer(const std::string &p_source, int p_port, bool p_reopens) :
			source(p_source), port(p_port) { comer.reset(new Comer(source, port, Comer::HELD, p_reopens)); }
	// Its connection is made (in the server's queue, or taken), its
	// request sent.
	bool waiting() const { return comer->is_open() && comer->has_requested(); }
	int closes() const { return comer->refused + comer->lost; }
	void pump() {
		comer->pump();
		if (comer->is_in() && !was_in) {
			admitted++;
			was_in = true;
			comer->send_raw(std::string("\x82\x01x", 3));
		}
		if (!comer->is_in()) {
			was_in = false;
		}
	}
};

struct BoundRow {
	const char *name;
	int addresses;
	int each;
	int max_connections;
	// Clients that come back as fast as they are closed, or that only wait.
	bool bounce;
};

// Connections waiting in the system's queue, or reopened as fast as the
// server closes them: one poll takes at most ACCEPTS_PER_POLL of them and
// lets at most ADMISSIONS_PER_POLL in, however many wait; later polls take
// the rest.
TEST(WebSocketAdmissionBound, OnePollTakesABoundedNumber) {
	ensure_websocket_registered();
	AdmissionLog::ensure_registered();
	const BoundRow rows[] = {
		{ "16 addresses of 4, all waiting to be let in", 16, 4, 1024, false },
		{ "one address of 120, past its share, all waiting", 1, 120, 32, false },
		{ "16 addresses of 4 failed and reopened as fast as they close", 16, 4, 1024, true },
	};
	for (const BoundRow &row : rows) {
		SCOPED_TRACE(row.name);
		Ref<WebSocketServer> server = Ref<WebSocketServer>(WebSocketServer::create());
		ASSERT_TRUE(server.is_valid());
		server->set_max_connections(row.max_connections);
		AdmissionLog log;
		log.watch(server.ptr());
		const int port = tandu_test::free_tcp_port();
		ASSERT_EQ(server->listen(port), OK);
		std::vector<std::unique_ptr<Bouncer>> clients;
		for (int a = 0; a < row.addresses; a++) {
			for (int i = 0; i < row.each; i++) {
				clients.emplace_back(new Bouncer("127.0.77." + std::to_string(1 + a), port, row.bounce));
			}
		}
		const auto pump_clients = [&]() {
			for (std::unique_ptr<Bouncer> &c : clients) {
				c->pump();
			}
		};
		const auto count = [&](bool (Bouncer::*p_what)() const) {
			int n = 0;
			for (const std::unique_ptr<Bouncer> &c : clients) {
				n += ((*c).*p_what)();
			}
			return n;
		};
		const auto closes = [&]() {
			int n = 0;
			for (const std::unique_ptr<Bouncer> &c : clients) {
				n += c->closes();
			}
			return n;
		};
		// Every one in the system's queue, its request sent.
		ASSERT_TRUE(ws_pump_until([&]() { return count(&Bouncer::waiting) == int(clients.size()); }, pump_clients, 10000)) << count(&Bouncer::waiting) << " waiting";
		if (!row.bounce) {
			server->poll();
			const int admitted = int(log.connected.size());
			// What the one poll turned away shows at the clients at once (one
			// round sees every close made); none but those it took.
			const int expected_closes = row.each > server->get_max_connections_per_address() ? 1 : 0;
			ws_pump_until([&]() { return closes() >= expected_closes; }, pump_clients, 2000);
			EXPECT_LE(admitted, LWSServer::ADMISSIONS_PER_POLL);
			EXPECT_GT(admitted, 0);
			EXPECT_LE(admitted + closes(), LWSServer::ACCEPTS_PER_POLL);
			// The rest are taken by later polls.
			const int expected = MIN(row.addresses * MIN(row.each, server->get_max_connections_per_address()), row.max_connections);
			EXPECT_TRUE(ws_pump_until([&]() { return int(log.connected.size()) >= expected; }, [&]() { server->poll(); }, 10000)) << log.connected.size() << " of " << expected;
		} else {
			// Every poll counted: its admissions stay within the bound while the
			// clients come back again and again.
			int polls = 0;
			int most = 0;
			const bool churned = ws_pump_until([&]() {
				const size_t before = log.connected.size();
				server->poll();
				polls++;
				most = MAX(most, int(log.connected.size() - before));
				pump_clients();
				return log.connected.size() >= 10 * clients.size();
			},
					[]() {}, 30000);
			EXPECT_TRUE(churned) << log.connected.size() << " let in over " << polls << " polls";
			EXPECT_LE(most, LWSServer::ADMISSIONS_PER_POLL);
			EXPECT_GT(most, 0);
		}
		server->stop();
	}
}

TEST(WebSocketAdmission, RunsInANetworkOfItsOwn) {
	char buf[4096];
	const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
	ASSERT_GT(n, 0);
	const std::string self(buf, size_t(n));
	std::string script = "ip link set lo up";
	for (int i = 0; i < SITE_NETWORKS; i++) {
		script += " && ip -6 addr add " + site_address(i) + "/128 dev lo nodad";
	}
	script += " && exec '" + self + "' --gtest_filter='Rows/WebSocketAdmissionInNamespace.*'";
	ChildRun run = run_child_process("/usr/bin/unshare", unshare_network_script_args(script), "/tmp", { std::string(ADMISSION_NAMESPACE_ENV) + "=1" }, 900);
	if (run.status != 0 && run.err.find("unshare") != std::string::npos && run.out.empty()) {
		GTEST_SKIP() << "no network namespaces here: " << run.err;
	}
	EXPECT_EQ(run.status, 0) << run.out << run.err;
	EXPECT_NE(run.out.find("[  PASSED  ] 19 tests"), std::string::npos) << run.out;
}

} // namespace websocket_admission_test
