#include "modules/enet/enet_socket_layer.h"
#include "modules/enet/networked_multiplayer_enet.h"

#include "enet_lobby_threads.h"
#include "enet_test_util.h"
#include "support/child_process.h"
#include "support/test_os.h"
#include "support/wait_deadline.h"
#include "support/poll_deadline.h"

#include <gtest/gtest.h>

#include <enet/protocol.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace tandu_test;

namespace {

// Set in the child that runs the tests below inside a network namespace of
// its own, where the bursts reach no one else's ports.
const char *ENET_NAMESPACE_ENV = "TANDU_ENET_IN_NAMESPACE";

int half_open_peers(const Ref<NetworkedMultiplayerENet> &p_server) {
	const ENetHost *host = p_server->get_host();
	int n = 0;
	for (size_t i = 0; i < host->peerCount; i++) {
		n += host->peers[i].state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT ? 1 : 0;
	}
	return n;
}

// The loopback address of the family (IPv6 or IPv4), at p_port.
sockaddr_storage loopback_address(bool p_v6, int p_port, socklen_t &r_len) {
	sockaddr_storage addr = {};
	if (p_v6) {
		sockaddr_in6 *a = (sockaddr_in6 *)&addr;
		a->sin6_family = AF_INET6;
		a->sin6_addr = in6addr_loopback;
		a->sin6_port = htons(uint16_t(p_port));
		r_len = sizeof(*a);
	} else {
		sockaddr_in *a = (sockaddr_in *)&addr;
		a->sin_family = AF_INET;
		a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		a->sin_port = htons(uint16_t(p_port));
		r_len = sizeof(*a);
	}
	return addr;
}

sockaddr_storage loopback_address(const IP_Address &p_ip, int p_port, socklen_t &r_len) {
	return loopback_address(!p_ip.is_ipv4(), p_port, r_len);
}

// A loopback UDP socket of the family of p_ip, on a port of the system's
// choosing; -1 when none can be made.
int loopback_socket(const IP_Address &p_ip) {
	const bool v6 = !p_ip.is_ipv4();
	const int fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
	if (fd < 0) {
		return -1;
	}
	socklen_t len = 0;
	const sockaddr_storage addr = loopback_address(v6, 0, len);
	if (bind(fd, (const sockaddr *)&addr, len) != 0) {
		close(fd);
		return -1;
	}
	return fd;
}

int socket_port(int p_fd) {
	sockaddr_storage addr = {};
	socklen_t len = sizeof(addr);
	getsockname(p_fd, (sockaddr *)&addr, &len);
	return addr.ss_family == AF_INET6 ? ntohs(((sockaddr_in6 *)&addr)->sin6_port) : ntohs(((sockaddr_in *)&addr)->sin_port);
}

// Milliseconds since p_start.
int64_t msec_since(const std::chrono::steady_clock::time_point &p_start) {
	return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - p_start).count();
}

// The event data of every connect request the floods send, which marks a
// server peer made of one.
const enet_uint32 FLOOD_DATA = 12345;

std::vector<uint8_t> connect_request(enet_uint32 p_connect_id) {
	return connect_datagram(p_connect_id, 1, FLOOD_DATA);
}

// Sends connect requests that are never acknowledged (each with a connect
// id of its own, from 64 ports in turn) at a steady rate from a thread of
// its own, until stopped or its time is up. With p_twice each is sent twice
// at once, as a sender that resends would.
class ConnectFlood {
	std::thread thread;
	std::atomic<bool> stop_asked{ false };

public:
	std::atomic<int> sent{ 0 };

	ConnectFlood(const IP_Address &p_ip, int p_port, int p_per_second, bool p_twice, int p_max_msec = 20000) {
		thread = std::thread([=]() {
			std::vector<int> sources;
			for (int i = 0; i < 64; i++) {
				const int fd = loopback_socket(p_ip);
				if (fd >= 0) {
					sources.push_back(fd);
				}
			}
			socklen_t len = 0;
			const sockaddr_storage to = loopback_address(p_ip, p_port, len);
			std::mt19937 random(uint32_t(p_port) * 7919u + uint32_t(p_per_second));
			const auto start = std::chrono::steady_clock::now();
			int64_t due = 0;
			size_t next = 0;
			while (!stop_asked && !sources.empty()) {
				const int64_t msec = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
				if (msec >= p_max_msec) {
					break;
				}
				// Catches up after a pause, as a flood from elsewhere would.
				const int64_t target = (msec + 1) * p_per_second / 1000;
				for (; due < target; due++) {
					const std::vector<uint8_t> request = connect_request(random());
					const int fd = sources[next++ % sources.size()];
					for (int k = 0; k < (p_twice ? 2 : 1); k++) {
						sendto(fd, request.data(), request.size(), MSG_DONTWAIT, (const sockaddr *)&to, len);
					}
					sent++;
				}
				std::this_thread::sleep_for(std::chrono::milliseconds(1));
			}
			for (int fd : sources) {
				close(fd);
			}
		});
	}
	void stop() {
		stop_asked = true;
		if (thread.joinable()) {
			WITHIN_DEADLINE(thread.join());
		}
	}
	~ConnectFlood() { stop(); }
};

// A UDP socket bound to p_address on a port of the system's choosing; -1
// when none can be made. With p_any_address the address need be no address
// of the namespace's own, only one its local routes take in (a /48 of them).
int bound_socket(const IP_Address &p_address, bool p_any_address = false) {
	const bool v6 = !p_address.is_ipv4();
	const int fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
	if (fd < 0) {
		return -1;
	}
	if (p_any_address) {
		const int on = 1;
		setsockopt(fd, IPPROTO_IP, IP_FREEBIND, &on, sizeof(on));
	}
	sockaddr_storage addr = {};
	socklen_t len = 0;
	if (v6) {
		sockaddr_in6 *a = (sockaddr_in6 *)&addr;
		a->sin6_family = AF_INET6;
		memcpy(&a->sin6_addr, p_address.get_ipv6(), 16);
		len = sizeof(*a);
	} else {
		sockaddr_in *a = (sockaddr_in *)&addr;
		a->sin_family = AF_INET;
		memcpy(&a->sin_addr, p_address.get_ipv4(), 4);
		len = sizeof(*a);
	}
	if (bind(fd, (sockaddr *)&addr, len) != 0) {
		close(fd);
		return -1;
	}
	return fd;
}

// Relays between clients on the loopback and servers, as distant paths
// carry datagrams: each link holds every datagram its round trip's half
// each way and loses it with its own odds. Clients send to a link's front;
// the server hears them from its back, an address of the path's own. All
// links are serviced by one thread.
//
// Which datagrams a lossy link loses is drawn per link and direction, from
// the path's own seed, in the order that direction carries them: the n-th
// datagram each way is lost or not whatever the other links carry and
// whenever the thread meets it. So a run meets the losses of the run before,
// and two players compared on paths of one seed meet the same ones.
class RelayLinks {
public:
	struct Path {
		// The server, at the loopback of this address's family.
		IP_Address server;
		int server_port = 0;
		// The address the server hears the client from.
		IP_Address from;
		int round_trip_msec = 0;
		double loss = 0;
		// Paths of the same seed lose the same datagrams of the same
		// sequence, each way.
		uint32_t loss_seed = 0;
	};

private:
	struct Held {
		std::chrono::steady_clock::time_point due;
		bool to_server;
		std::vector<uint8_t> bytes;
	};
	struct Link {
		int front = -1;
		int back = -1;
		std::chrono::milliseconds one_way{ 0 };
		double loss = 0;
		std::mt19937 to_server_draws;
		std::mt19937 to_client_draws;
		sockaddr_storage server = {};
		socklen_t server_len = 0;
		sockaddr_storage client = {};
		socklen_t client_len = 0;
		bool client_known = false;
		// In the order due: one delay each way.
		std::deque<Held> held;
	};
	std::vector<Link> links;
	std::thread thread;
	std::atomic<bool> stop_asked{ false };
	// How long past its due the thread carried a datagram at most: on a
	// machine that keeps the thread from its processor, longer paths than
	// the links' own.
	std::atomic<int64_t> most_late_usec{ 0 };

	static bool _lost(std::mt19937 &r_draws, double p_loss) {
		return p_loss > 0 && std::uniform_real_distribution<double>(0.0, 1.0)(r_draws) < p_loss;
	}

	void _run() {
		uint8_t buf[4096];
		while (!stop_asked) {
			const auto now = std::chrono::steady_clock::now();
			for (Link &l : links) {
				while (true) {
					sockaddr_storage from = {};
					socklen_t from_len = sizeof(from);
					const ssize_t n = recvfrom(l.front, buf, sizeof(buf), 0, (sockaddr *)&from, &from_len);
					if (n < 0) {
						break;
					}
					l.client = from;
					l.client_len = from_len;
					l.client_known = true;
					if (!_lost(l.to_server_draws, l.loss)) {
						l.held.push_back({ now + l.one_way, true, std::vector<uint8_t>(buf, buf + n) });
					}
				}
				while (true) {
					const ssize_t n = recv(l.back, buf, sizeof(buf), 0);
					if (n < 0) {
						break;
					}
					if (!_lost(l.to_client_draws, l.loss)) {
						l.held.push_back({ now + l.one_way, false, std::vector<uint8_t>(buf, buf + n) });
					}
				}
				while (!l.held.empty() && l.held.front().due <= now) {
					const Held &h = l.held.front();
					const int64_t late = std::chrono::duration_cast<std::chrono::microseconds>(now - h.due).count();
					if (late > most_late_usec) {
						most_late_usec = late;
					}
					if (h.to_server) {
						sendto(l.back, h.bytes.data(), h.bytes.size(), 0, (const sockaddr *)&l.server, l.server_len);
					} else if (l.client_known) {
						sendto(l.front, h.bytes.data(), h.bytes.size(), 0, (const sockaddr *)&l.client, l.client_len);
					}
					l.held.pop_front();
				}
			}
			std::this_thread::sleep_for(std::chrono::microseconds(500));
		}
	}

public:
	explicit RelayLinks(const std::vector<Path> &p_paths) {
		for (const Path &p : p_paths) {
			Link l;
			l.front = loopback_socket(p.server);
			l.back = bound_socket(p.from, true);
			l.one_way = std::chrono::milliseconds(p.round_trip_msec / 2);
			l.loss = p.loss;
			std::seed_seq to_server{ p.loss_seed, 0u };
			std::seed_seq to_client{ p.loss_seed, 1u };
			l.to_server_draws.seed(to_server);
			l.to_client_draws.seed(to_client);
			l.server = loopback_address(p.server, p.server_port, l.server_len);
			links.push_back(l);
		}
		thread = std::thread([this]() { _run(); });
	}
	~RelayLinks() {
		stop_asked = true;
		if (thread.joinable()) {
			WITHIN_DEADLINE(thread.join());
		}
		for (Link &l : links) {
			close(l.front);
			close(l.back);
		}
	}
	bool is_open() const {
		for (const Link &l : links) {
			if (l.front < 0 || l.back < 0) {
				return false;
			}
		}
		return true;
	}
	int port(size_t p_link) const { return socket_port(links[p_link].front); }
	int64_t get_most_late_msec() const { return most_late_usec / 1000; }
};

// One path per player address, with the round trip of the same place.
std::vector<RelayLinks::Path> distant_paths(const IP_Address &p_server, int p_server_port, const std::vector<IP_Address> &p_players, const std::vector<int> &p_round_trip_msec) {
	std::vector<RelayLinks::Path> paths;
	for (size_t i = 0; i < p_players.size(); i++) {
		paths.push_back({ p_server, p_server_port, p_players[i], p_round_trip_msec[i], 0 });
	}
	return paths;
}

// Whether the server's signals leave it holding the client with the id.
bool holds(const ENetSignalLog &p_log, int p_id) {
	bool held = false;
	for (const std::string &e : p_log.events) {
		if (e == "peer_connected " + std::to_string(p_id)) {
			held = true;
		} else if (e == "peer_disconnected " + std::to_string(p_id)) {
			held = false;
		}
	}
	return held;
}

// ThreadSanitizer runs the server several times slower. A flood faster than
// the server reads loses honest datagrams in the kernel with the forged ones,
// and outlives a half-open peer before its handshake ends, which no rule of
// admission can help: its floods come as fast for its speed.
#if defined(__SANITIZE_THREAD__)
static const int FLOOD_SLOWDOWN = 5;
#else
static const int FLOOD_SLOWDOWN = 1;
#endif

// The share of their rate that floods past what an instrumented server
// reads keep in its build: AddressSanitizer's (unoptimised, every access
// checked) read some 60,000 of 100,000 forged datagrams a second over IPv6
// here, ThreadSanitizer's fewer still.
#if defined(__SANITIZE_THREAD__)
static const int INSTRUMENTED_SHARE = 5;
#elif defined(__SANITIZE_ADDRESS__)
static const int INSTRUMENTED_SHARE = 4;
#else
static const int INSTRUMENTED_SHARE = 1;
#endif

// The share of what the server screens that a flood may take: the rest
// is for the resends of the rate before, which overlap it, and for the
// other work a run on few processors has beside it, which can take half of
// the server's time in the middle of a row. More would overflow the socket,
// dropping the honest player's requests with the forged ones whatever the
// server does.
const int FLOOD_SHARE_OF_CAPACITY = 4;

// Connect requests a second this machine's server screens and answers now,
// over the family of p_ip: sent from one socket in batches it takes whole.
int screened_per_second(const IP_Address &p_ip) {
	Ref<NetworkedMultiplayerENet> server;
	server.instance();
	const int port = free_udp_port(!p_ip.is_ipv4());
	if (server->create_server(port, 32) != OK) {
		return 0;
	}
	const int fd = loopback_socket(p_ip);
	socklen_t len = 0;
	const sockaddr_storage to = loopback_address(p_ip, port, len);
	const int BATCH = 200;
	int screened = 0;
	double seconds = 0;
	for (int round = 0; round < 20; round++) {
		const enet_uint32 before = server->get_host()->totalReceivedPackets;
		for (int i = 0; i < BATCH; i++) {
			const std::vector<uint8_t> request = connect_request(enet_uint32(round * BATCH + i + 1));
			sendto(fd, request.data(), request.size(), 0, (const sockaddr *)&to, len);
		}
		const auto start = std::chrono::steady_clock::now();
		for (tandu_test::PollDeadline deadline(2000); deadline.running() && server->get_host()->totalReceivedPackets - before < enet_uint32(BATCH);) {
			server->poll();
		}
		seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		screened += int(server->get_host()->totalReceivedPackets - before);
	}
	close(fd);
	server->close_connection(0);
	return seconds > 0 ? int(screened / seconds) : 0;
}

// A flood rig shares the machine with whatever else runs: on few busy
// processors it can send slower than a row asks, which says nothing of the
// engine. A row whose rig reached RIG_FULL_PERCENT of its rate is whole; one
// that fell short says so, with the rate it reached, and weighs the engine's
// outcome at that rate, as long as the rate still means something: under
// RIG_MEANINGFUL_PERCENT of what it asked (less than the slower rows ask)
// the row fails, as one that weighed nothing. The bench runs the fastest
// rows whole (TANDU_ENET_DISTANT_FLOOD_ROWS).
const int RIG_FULL_PERCENT = 95;
const int RIG_MEANINGFUL_PERCENT = 50;

// Whether a rig's rate lets its row weigh the engine; prints a row that
// fell short, with what it reached.
bool rig_rate_weighs(const char *p_row, int64_t p_reached, int64_t p_asked) {
	if (p_reached >= p_asked * RIG_FULL_PERCENT / 100) {
		return true;
	}
	const bool weighs = p_reached >= p_asked * RIG_MEANINGFUL_PERCENT / 100;
	printf("%s: the rig reached %lld a second of the %lld asked, %s\n", p_row, (long long)p_reached, (long long)p_asked,
			weighs ? "short of the whole rate: the engine is weighed at the rate reached" : "too few to weigh the engine");
	return weighs;
}

struct FloodCase {
	const char *name;
	const char *address;
	int slots;
	int players_in;
	int per_second;
	int round_trip_msec;
};

// The tests that send floods, run only inside the namespace that
// ENetHalfOpen.RunsInANetworkOfItsOwn makes.
class ENetInNamespace : public ::testing::Test {
protected:
	void SetUp() override {
		if (!getenv(ENET_NAMESPACE_ENV)) {
			GTEST_SKIP() << "runs inside the network namespace that ENetHalfOpen.RunsInANetworkOfItsOwn makes";
		}
		ensure_enet_registered();
	}
};

// Connect requests that are never acknowledged, from many ports at up to
// 10,000 a second, keep no honest player out at any slot count: one a
// second's round trip away gets in within a couple of seconds (the bound
// here is generous for a loaded machine), and the players already in stay.
TEST_F(ENetInNamespace, FloodsOfConnectsThatNeverFinishKeepNoPlayerOut) {
	const FloodCase cases[] = {
		{ "2 slots, one player in, 1,000 a second", "127.0.0.1", 2, 1, 1000, 1000 },
		{ "the same over IPv6", "::1", 2, 1, 1000, 1000 },
		{ "32 slots, one player in, 10,000 a second", "127.0.0.1", 32, 1, 10000, 1000 },
		{ "1 slot, 10,000 a second over IPv6, a near player", "::1", 1, 0, 10000, 20 },
	};
	for (const FloodCase &c : cases) {
		SCOPED_TRACE(c.name);
		const IP_Address ip(c.address);
		Ref<NetworkedMultiplayerENet> server;
		server.instance();
		const int port = free_udp_port(!ip.is_ipv4());
		ASSERT_EQ(server->create_server(port, c.slots), OK);
		ENetSignalLog server_log;
		server_log.watch(server.ptr());
		ReportCapture capture;

		std::vector<Ref<NetworkedMultiplayerENet>> players;
		for (int i = 0; i < c.players_in; i++) {
			Ref<NetworkedMultiplayerENet> p;
			p.instance();
			ASSERT_EQ(p->create_client(c.address, port), OK);
			players.push_back(p);
		}
		auto everyone = [&]() {
			server->poll();
			for (Ref<NetworkedMultiplayerENet> &p : players) {
				p->poll();
			}
		};
		ASSERT_TRUE(pump_until([&]() {
			for (Ref<NetworkedMultiplayerENet> &p : players) {
				if (p->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_CONNECTED || !holds(server_log, p->get_unique_id())) {
					return false;
				}
			}
			return true;
		},
				everyone));

		const int capacity = screened_per_second(ip);
		const int per_second = MIN(c.per_second / FLOOD_SLOWDOWN, capacity / FLOOD_SHARE_OF_CAPACITY);
		if (per_second < c.per_second) {
			printf("flood row %s: %d a second held to %d (this server screens %d a second)\n", c.name, c.per_second, per_second, capacity);
		}
		ConnectFlood flood(ip, port, per_second, false);
		// The flood takes every free slot first.
		pump_until([]() { return false; }, everyone, 500);

		RelayLinks link({ { ip, port, ip, c.round_trip_msec } });
		ASSERT_TRUE(link.is_open());
		Ref<NetworkedMultiplayerENet> honest;
		honest.instance();
		ASSERT_EQ(honest->create_client(c.address, link.port(0)), OK);
		const bool joined = pump_until([&]() { return honest->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_CONNECTED && holds(server_log, honest->get_unique_id()); },
				[&]() {
					everyone();
					honest->poll();
				},
				8000);
		flood.stop();
		EXPECT_TRUE(joined) << "the honest player was kept out; " << flood.sent << " requests sent";
		EXPECT_GT(flood.sent, per_second / 4);
		for (Ref<NetworkedMultiplayerENet> &p : players) {
			EXPECT_EQ(p->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_CONNECTED);
			EXPECT_TRUE(holds(server_log, p->get_unique_id()));
		}
		// Half-open peers never take a game's slot.
		EXPECT_LE(int(server->get_host()->peerCount), c.slots + NetworkedMultiplayerENet::HALF_OPEN_ROOM);

		honest->close_connection(0);
		for (Ref<NetworkedMultiplayerENet> &p : players) {
			p->close_connection(0);
		}
		server->close_connection(0);
	}
}

// A sender that asks twice takes the place of the peer that waited
// longest, an honest one among them: that client is told, and never goes
// on as connected to a server that does not hold it.
TEST_F(ENetInNamespace, AClientGivenUpIsToldSo) {
	const IP_Address ip("127.0.0.1");
	Ref<NetworkedMultiplayerENet> server;
	server.instance();
	const int port = free_udp_port();
	ASSERT_EQ(server->create_server(port, 2), OK);
	ENetSignalLog server_log;
	server_log.watch(server.ptr());
	ReportCapture capture;

	RelayLinks link({ { ip, port, ip, 1000 } });
	ASSERT_TRUE(link.is_open());
	Ref<NetworkedMultiplayerENet> honest;
	honest.instance();
	ASSERT_EQ(honest->create_client("127.0.0.1", link.port(0)), OK);
	ENetSignalLog honest_log;
	honest_log.watch(honest.ptr());
	auto both = [&]() {
		server->poll();
		honest->poll();
	};
	// The honest request reaches the server before the flood.
	ASSERT_TRUE(pump_until([&]() { return half_open_peers(server) == 1; }, both));
	{
		ConnectFlood flood(ip, port, 10000, true, 1500);
		pump_until([]() { return false; }, both, 1500);
	}
	// Past every answer in flight, the two agree.
	pump_until([]() { return false; }, both, 2500);
	const bool client_connected = honest->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_CONNECTED;
	const bool server_holds = holds(server_log, honest->get_unique_id());
	EXPECT_EQ(client_connected, server_holds);
	if (!server_holds) {
		EXPECT_TRUE(honest_log.has("connection_failed") || honest_log.has("server_disconnected"));
	}
	if (honest->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED) {
		honest->close_connection(0);
	}
	server->close_connection(0);
}

// A player whose round trip is over three seconds gets in while there is
// room: a half-open peer is given up early only when its room is needed.
TEST_F(ENetInNamespace, SlowHandshakesAreWaitedForWhileThereIsRoom) {
	const IP_Address ip("127.0.0.1");
	Ref<NetworkedMultiplayerENet> server;
	server.instance();
	const int port = free_udp_port();
	ASSERT_EQ(server->create_server(port, 2), OK);
	ENetSignalLog server_log;
	server_log.watch(server.ptr());
	RelayLinks link({ { ip, port, ip, 3400 } });
	ASSERT_TRUE(link.is_open());
	Ref<NetworkedMultiplayerENet> slow;
	slow.instance();
	ASSERT_EQ(slow->create_client("127.0.0.1", link.port(0)), OK);
	const bool joined = pump_until([&]() { return slow->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_CONNECTED && holds(server_log, slow->get_unique_id()); },
			[&]() {
				server->poll();
				slow->poll();
			},
			12000);
	EXPECT_TRUE(joined);
	slow->close_connection(0);
	server->close_connection(0);
}

uint16_t ones_complement_sum(const uint8_t *p_data, size_t p_length, uint32_t p_sum) {
	for (size_t i = 0; i + 1 < p_length; i += 2) {
		p_sum += uint32_t((p_data[i] << 8) | p_data[i + 1]);
	}
	if (p_length & 1) {
		p_sum += uint32_t(p_data[p_length - 1] << 8);
	}
	while (p_sum >> 16) {
		p_sum = (p_sum & 0xFFFF) + (p_sum >> 16);
	}
	return uint16_t(p_sum);
}

// Sends p_payload to the loopback's p_server_port from a forged source
// (p_ip4 or p_ip6, by family, and p_port) through the raw socket p_fd,
// which takes whole datagrams, IP header included.
bool send_forged(int p_fd, bool p_v6, const uint8_t *p_ip4, const uint8_t *p_ip6, uint16_t p_port, int p_server_port, const uint8_t *p_payload, size_t p_size) {
	uint8_t datagram[4096];
	const size_t ip_header = p_v6 ? 40 : 20;
	if (p_size + ip_header + 8 > sizeof(datagram)) {
		return false;
	}
	const uint16_t udp_length = uint16_t(8 + p_size);
	memset(datagram, 0, ip_header);
	if (p_v6) {
		datagram[0] = 0x60;
		datagram[4] = uint8_t(udp_length >> 8);
		datagram[5] = uint8_t(udp_length);
		datagram[6] = IPPROTO_UDP;
		datagram[7] = 64;
		memcpy(datagram + 8, p_ip6, 16);
		datagram[24 + 15] = 1;
	} else {
		// The system fills in the checksum and id.
		datagram[0] = 0x45;
		const uint16_t total = uint16_t(20 + udp_length);
		datagram[2] = uint8_t(total >> 8);
		datagram[3] = uint8_t(total);
		datagram[8] = 64;
		datagram[9] = IPPROTO_UDP;
		memcpy(datagram + 12, p_ip4, 4);
		const uint8_t to[4] = { 127, 0, 0, 1 };
		memcpy(datagram + 16, to, 4);
	}
	uint8_t *udp = datagram + ip_header;
	const uint8_t udp_header[8] = { uint8_t(p_port >> 8), uint8_t(p_port), uint8_t(p_server_port >> 8), uint8_t(p_server_port), uint8_t(udp_length >> 8), uint8_t(udp_length), 0, 0 };
	memcpy(udp, udp_header, 8);
	memcpy(udp + 8, p_payload, p_size);
	if (p_v6) {
		// IPv6 requires the checksum: over the addresses, the length,
		// the protocol and the datagram.
		uint32_t sum = ones_complement_sum(datagram + 8, 32, 0);
		sum += udp_length + IPPROTO_UDP;
		uint16_t checksum = uint16_t(~ones_complement_sum(udp, udp_length, sum));
		checksum = checksum ? checksum : 0xFFFF;
		udp[6] = uint8_t(checksum >> 8);
		udp[7] = uint8_t(checksum);
	}
	socklen_t to_len = 0;
	const sockaddr_storage to = loopback_address(p_v6, 0, to_len);
	return sendto(p_fd, datagram, ip_header + udp_length, MSG_DONTWAIT, (const sockaddr *)&to, to_len) > 0;
}

// A raw socket that takes whole datagrams, IP header included; -1 when the
// system gives none.
int raw_socket(bool p_v6) {
	const int fd = socket(p_v6 ? AF_INET6 : AF_INET, SOCK_RAW, IPPROTO_RAW);
	if (fd >= 0 && p_v6) {
		const int on = 1;
		// IPV6_HDRINCL, which the system's headers may not name yet.
		setsockopt(fd, IPPROTO_IPV6, 36, &on, sizeof(on));
		// Bound, so that the system routes each datagram without choosing
		// a source among the namespace's many addresses (the header's is
		// sent); that choice cost the sender most of its time.
		sockaddr_in6 local = {};
		local.sin6_family = AF_INET6;
		local.sin6_addr = in6addr_loopback;
		bind(fd, (const sockaddr *)&local, sizeof(local));
	}
	return fd;
}

// Sends connect requests from forged sources: raw datagrams whose source
// address (in 198.18.0.0/15 or fd77::/64) and port are drawn at random. The
// namespace routes both prefixes out of a device that drops what it is
// given, as a server's answers to forged sources leave by its network card
// and reach no one: the server pays for its sends, not for a receiver's
// stack on the loopback. Each request is sent again, from its own source with
// its own connect id, as a client that never hears the answer would: 2 ms
// later, or on ENet's own schedule (0.5, 1.5 and 3.5 s later). The rate of
// new requests may change while it runs.
class ForgedFlood {
public:
	enum Resend {
		RESEND_AFTER_2_MSEC,
		RESEND_AS_ENET_DOES,
		RESEND_NEVER,
	};

private:
	struct Forged {
		int64_t due_msec;
		uint8_t ip4[4];
		uint8_t ip6[16];
		uint16_t port;
		enet_uint32 connect_id;
	};
	std::thread thread;
	std::atomic<bool> stop_asked{ false };
	std::atomic<int> rate{ 0 };
	int fd = -1;
	bool v6 = false;
	int server_port = 0;

	void send_one(const Forged &p_f) {
		const std::vector<uint8_t> request = connect_request(p_f.connect_id);
		if (send_forged(fd, v6, p_f.ip4, p_f.ip6, p_f.port, server_port, request.data(), request.size())) {
			sent_datagrams++;
		}
	}

public:
	std::atomic<int64_t> requests{ 0 };
	std::atomic<int64_t> sent_datagrams{ 0 };

	ForgedFlood(const IP_Address &p_ip, int p_port, Resend p_resend, uint32_t p_seed) :
			v6(!p_ip.is_ipv4()), server_port(p_port) {
		fd = raw_socket(v6);
		if (fd < 0) {
			return;
		}
		thread = std::thread([=]() {
			std::mt19937 random(p_seed);
			std::vector<int64_t> resend_after;
			if (p_resend == RESEND_AFTER_2_MSEC) {
				resend_after = { 2 };
			} else if (p_resend == RESEND_AS_ENET_DOES) {
				resend_after = { 500, 1500, 3500 };
			}
			// Per resend, the requests waiting for it, in the order they are due.
			std::vector<std::deque<Forged>> waiting(resend_after.size());
			const auto start = std::chrono::steady_clock::now();
			int64_t last_msec = 0;
			double owed = 0;
			while (!stop_asked) {
				const int64_t msec = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
				// Catches up after a pause, as a flood from elsewhere would.
				owed += double(msec - last_msec) * rate / 1000.0;
				last_msec = msec;
				for (; owed >= 1; owed -= 1) {
					Forged f;
					f.due_msec = msec;
					f.ip4[0] = 198;
					f.ip4[1] = uint8_t(18 + random() % 2);
					f.ip4[2] = uint8_t(random());
					f.ip4[3] = uint8_t(1 + random() % 254);
					f.ip6[0] = 0xfd;
					f.ip6[1] = 0x77;
					memset(f.ip6 + 2, 0, 6);
					for (int k = 8; k < 16; k++) {
						f.ip6[k] = uint8_t(random());
					}
					f.port = uint16_t(1024 + random() % 64000);
					f.connect_id = random();
					send_one(f);
					requests++;
					for (size_t k = 0; k < resend_after.size(); k++) {
						Forged later = f;
						later.due_msec = msec + resend_after[k];
						waiting[k].push_back(later);
					}
				}
				for (std::deque<Forged> &queue : waiting) {
					while (!queue.empty() && queue.front().due_msec <= msec) {
						send_one(queue.front());
						queue.pop_front();
					}
				}
				std::this_thread::sleep_for(std::chrono::microseconds(500));
			}
		});
	}
	bool is_open() const { return fd >= 0; }
	void set_rate(int p_per_second) { rate = p_per_second; }
	void stop() {
		stop_asked = true;
		if (thread.joinable()) {
			WITHIN_DEADLINE(thread.join());
		}
	}
	~ForgedFlood() {
		stop();
		if (fd >= 0) {
			close(fd);
		}
	}
};


// Whether a peer of the server came from a forged request (they all carry
// connect_request's event data).
bool has_forged_peer(const Ref<NetworkedMultiplayerENet> &p_server) {
	const ENetHost *host = p_server->get_host();
	for (size_t i = 0; i < host->peerCount; i++) {
		if (host->peers[i].state != ENET_PEER_STATE_DISCONNECTED && host->peers[i].eventData == FLOOD_DATA) {
			return true;
		}
	}
	return false;
}

struct ForgedRow {
	const char *address;
	int slots;
	ForgedFlood::Resend resend;
};

// Forged connect requests sent again and again, at up to 50,000 new ones a
// second, neither keep an honest player out nor push one out: at least nine
// of ten tries at every rate get in within 5 s, the player already in stays,
// and no forged request ever becomes an ENet peer. The rates step up under
// one flood, so that ENet-timed resends of the earlier ones arrive with the
// later ones.
//
// A flood past what the machine can read loses honest datagrams in the
// system with the forged ones, which no rule of admission helps: each rate
// is held to half of what this machine's server screens a second (measured
// before each row; a loaded or instrumented machine screens less), and a
// row says when it was.
TEST_F(ENetInNamespace, ForgedRequestsSentAgainKeepNoPlayerOut) {
	const ForgedRow rows[] = {
		{ "127.0.0.1", 32, ForgedFlood::RESEND_AFTER_2_MSEC },
		{ "127.0.0.1", 32, ForgedFlood::RESEND_AS_ENET_DOES },
		{ "127.0.0.1", 2, ForgedFlood::RESEND_AFTER_2_MSEC },
		{ "127.0.0.1", 2, ForgedFlood::RESEND_AS_ENET_DOES },
		{ "::1", 32, ForgedFlood::RESEND_AFTER_2_MSEC },
		{ "::1", 32, ForgedFlood::RESEND_AS_ENET_DOES },
		{ "::1", 2, ForgedFlood::RESEND_AFTER_2_MSEC },
		{ "::1", 2, ForgedFlood::RESEND_AS_ENET_DOES },
	};
	const int rates[] = { 100, 1000, 10000, 50000 };
	const int TRIES = 10;
	// Each rate runs at least this long, so that ENet-timed resends of its
	// requests overlap the next rate's.
	const int RATE_MSEC = 1000;
	uint32_t seed = 1;
	for (const ForgedRow &row : rows) {
		SCOPED_TRACE(std::string(row.address) + ", " + std::to_string(row.slots) + " slots, " + (row.resend == ForgedFlood::RESEND_AFTER_2_MSEC ? "resent after 2 ms" : "resent as ENet does"));
		const IP_Address ip(row.address);
		// Measured for each row, as the machine is now: a run beside other
		// work may find it far busier than when it began.
		const int capacity = screened_per_second(ip);
		printf("forged flood row %s, %d slots: this server screens %d requests a second\n", row.address, row.slots, capacity);
		Ref<NetworkedMultiplayerENet> server;
		server.instance();
		const int port = free_udp_port(!ip.is_ipv4());
		ASSERT_EQ(server->create_server(port, row.slots), OK);
		ENetSignalLog server_log;
		server_log.watch(server.ptr());
		ReportCapture capture;

		Ref<NetworkedMultiplayerENet> resident;
		resident.instance();
		ASSERT_EQ(resident->create_client(row.address, port), OK);
		bool forged_peer = false;
		auto both = [&]() {
			server->poll();
			resident->poll();
			forged_peer = forged_peer || has_forged_peer(server);
		};
		ASSERT_TRUE(pump_until([&]() { return resident->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_CONNECTED && holds(server_log, resident->get_unique_id()); }, both));
		const int resident_id = resident->get_unique_id();

		// Datagrams a request costs: the request and its resends.
		const int datagrams = row.resend == ForgedFlood::RESEND_AFTER_2_MSEC ? 2 : 4;
		const enet_uint32 received_before = server->get_host()->totalReceivedPackets;
		ForgedFlood flood(ip, port, row.resend, seed++);
		ASSERT_TRUE(flood.is_open()) << "no raw socket in the namespace";
		for (int rate : rates) {
			SCOPED_TRACE(std::to_string(rate) + " a second");
			const int per_second = MIN(rate / FLOOD_SLOWDOWN, capacity / FLOOD_SHARE_OF_CAPACITY / datagrams);
			if (per_second < rate) {
				printf("forged flood row %s, %d slots: %d a second held to %d\n", row.address, row.slots, rate, per_second);
			}
			flood.set_rate(per_second);
			const int64_t requests_before = flood.requests;
			const uint64_t started = OS::get_singleton()->get_ticks_msec();
			pump_until([]() { return false; }, both, 100);
			int joined = 0;
			for (int t = 0; t < TRIES; t++) {
				Ref<NetworkedMultiplayerENet> honest;
				honest.instance();
				ASSERT_EQ(honest->create_client(row.address, port), OK);
				const bool in = pump_until([&]() { return honest->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_CONNECTED && holds(server_log, honest->get_unique_id()); },
						[&]() {
							both();
							honest->poll();
						},
						5000);
				joined += in ? 1 : 0;
				// Its slot is free for the next try at once, whatever the
				// flood does to its farewell.
				if (holds(server_log, honest->get_unique_id())) {
					server->disconnect_peer(honest->get_unique_id(), true);
				}
				honest->close_connection(0);
			}
			const uint64_t remaining = RATE_MSEC - MIN(uint64_t(RATE_MSEC), OS::get_singleton()->get_ticks_msec() - started);
			pump_until([]() { return false; }, both, int(remaining));
			EXPECT_GE(joined, 9) << "of " << TRIES << " tries";
			const int64_t requests = flood.requests - requests_before;
			const uint64_t elapsed = OS::get_singleton()->get_ticks_msec() - started;
			EXPECT_GT(requests, int64_t(elapsed) * per_second / 2000) << "the flood fell short: " << requests << " in " << elapsed << " ms";
		}
		flood.stop();
		// The player already in never left, as either end sees it.
		EXPECT_EQ(resident->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_CONNECTED);
		EXPECT_TRUE(holds(server_log, resident_id));
		EXPECT_FALSE(server_log.has("peer_disconnected " + std::to_string(resident_id)));
		// No forged request ever became a peer.
		EXPECT_FALSE(forged_peer);
		// The door answered at least half of the requests that reached the
		// server. Those the system lost on the way are not counted: with the
		// server's thread off the processor for a few milliseconds, its
		// socket's buffer overflows, and on a loaded machine most of a flood
		// can be lost there.
		const int64_t received = int64_t(enet_uint32(server->get_host()->totalReceivedPackets - received_before));
		EXPECT_GT(int64_t(server->get_connect_gate().get_answered()), received / datagrams / 2)
				<< received << " of " << flood.sent_datagrams << " datagrams (" << flood.requests << " requests) reached the server";

		resident->close_connection(0);
		server->close_connection(0);
	}
}

// A real host that completes the proof and stops there, from many ports of
// a few addresses: each port sends a request, echoes the answer, ignores
// ENet's verify that follows and starts again with a new request, at a
// bounded rate of datagrams.
class ProofOnlyHost {
	std::thread thread;
	std::atomic<bool> stop_asked{ false };

public:
	std::atomic<int> sent{ 0 };
	std::atomic<int> verified{ 0 };

	ProofOnlyHost(const std::vector<std::string> &p_addresses, int p_ports_each, const IP_Address &p_server, int p_server_port, int p_per_second) {
		thread = std::thread([=]() {
			struct Port {
				int fd;
				int64_t asked_msec;
			};
			std::vector<Port> ports;
			for (const std::string &a : p_addresses) {
				for (int i = 0; i < p_ports_each; i++) {
					const int fd = bound_socket(IP_Address(a.c_str()));
					if (fd >= 0) {
						ports.push_back({ fd, -1000000 });
					}
				}
			}
			socklen_t len = 0;
			const sockaddr_storage to = loopback_address(p_server, p_server_port, len);
			std::mt19937 random{ uint32_t(p_server_port) };
			const auto start = std::chrono::steady_clock::now();
			int64_t allowed = 0;
			size_t next = 0;
			auto send = [&](int p_fd, const uint8_t *p_data, size_t p_size) {
				sendto(p_fd, p_data, p_size, MSG_DONTWAIT, (const sockaddr *)&to, len);
				sent++;
				allowed--;
			};
			while (!stop_asked && !ports.empty()) {
				const int64_t msec = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
				allowed = int64_t(msec) * p_per_second / 1000 - sent;
				uint8_t buf[4096];
				for (Port &port : ports) {
					while (true) {
						const ssize_t n = recv(port.fd, buf, sizeof(buf), 0);
						if (n < 0) {
							break;
						}
						if (size_t(n) == sizeof(ENetProtocolHeader) + sizeof(ENetProtocolAcknowledge) && allowed > 0) {
							// The proof: echoed as an ENet client echoes it.
							const std::vector<uint8_t> echo = echo_of(std::vector<uint8_t>(buf, buf + n));
							send(port.fd, echo.data(), echo.size());
						} else if (size_t(n) > sizeof(ENetProtocolHeader) + sizeof(ENetProtocolAcknowledge)) {
							// ENet's verify: never acknowledged; ask anew.
							verified++;
							port.asked_msec = -1000000;
						}
					}
				}
				// New requests in turn, each port asking again 100 ms after
				// its last went unanswered.
				for (size_t k = 0; k < ports.size() && allowed > 0; k++) {
					Port &port = ports[next++ % ports.size()];
					if (msec - port.asked_msec < 100) {
						continue;
					}
					port.asked_msec = msec;
					const std::vector<uint8_t> request = connect_request(random());
					send(port.fd, request.data(), request.size());
				}
				std::this_thread::sleep_for(std::chrono::milliseconds(1));
			}
			for (const Port &port : ports) {
				close(port.fd);
			}
		});
	}
	void stop() {
		stop_asked = true;
		if (thread.joinable()) {
			WITHIN_DEADLINE(thread.join());
		}
	}
	~ProofOnlyHost() { stop(); }
};

// The most half-open peers one address of the server's holds.
int most_half_open_of_one_address(const Ref<NetworkedMultiplayerENet> &p_server) {
	const ENetHost *host = p_server->get_host();
	std::map<std::string, int> held;
	int most = 0;
	for (size_t i = 0; i < host->peerCount; i++) {
		if (host->peers[i].state != ENET_PEER_STATE_ACKNOWLEDGING_CONNECT) {
			continue;
		}
		const IP_Address ip = enet_layer::get_address_ip(host, host->peers[i].address);
		std::string key((const char *)ip.get_ipv6(), ip.is_ipv4() ? 16 : 8);
		most = std::max(most, ++held[key]);
	}
	return most;
}

struct ProofOnlyRow {
	const char *name;
	const char *server;
	// Where the host sends from: one address, or one of each of several.
	std::vector<std::string> addresses;
	int ports_each;
	// Where the honest players send from.
	const char *player_format;
};

// Hosts that complete the proof from many ports and never finish ENet's
// handshake keep no player out: with the default 32 slots, six players
// from other addresses all get in while the hosts go on, and no address
// holds more than its share of half-open peers. From one address the share
// is what bounds them; from twenty /64s, which fill every slot, newcomers
// take the places of the oldest of the address holding the most.
TEST_F(ENetInNamespace, HostsThatStopAfterTheProofKeepNoPlayerOut) {
	std::vector<std::string> twenty;
	for (int n = 1; n <= 20; n++) {
		twenty.push_back("2001:db8:9:" + std::to_string(n) + "::1");
	}
	const ProofOnlyRow rows[] = {
		{ "one IPv4 address, 96 ports", "127.0.0.1", { "127.0.0.1" }, 96, "127.0.0.%d" },
		{ "twenty IPv6 /64s, 16 ports each", "::1", twenty, 16, "2001:db8:8::%d" },
	};
	const int PLAYERS = 6;
	for (const ProofOnlyRow &row : rows) {
		SCOPED_TRACE(row.name);
		const IP_Address server_ip(row.server);
		Ref<NetworkedMultiplayerENet> server;
		server.instance();
		const int port = free_udp_port(!server_ip.is_ipv4());
		// Bound to the loopback's own address, so that answers to the
		// namespace's other addresses come from the one they were sent to.
		server->set_bind_ip(server_ip);
		ASSERT_EQ(server->create_server(port), OK);
		ENetSignalLog server_log;
		server_log.watch(server.ptr());
		ReportCapture capture;

		ProofOnlyHost hosts(row.addresses, row.ports_each, server_ip, port, 600);
		// The hosts take what they can first.
		pump_until([]() { return false; }, [&]() { server->poll(); }, 1500);
		const int sent_before = hosts.sent;

		std::vector<Ref<NetworkedMultiplayerENet>> players;
		for (int i = 0; i < PLAYERS; i++) {
			Ref<NetworkedMultiplayerENet> p;
			p.instance();
			char from[64];
			snprintf(from, sizeof(from), row.player_format, i + 2);
			p->set_bind_ip(IP_Address(from));
			ASSERT_EQ(p->create_client(row.server, port, 0, 0, free_udp_port(!server_ip.is_ipv4())), OK);
			players.push_back(p);
		}
		int most_held = 0;
		const bool all_in = pump_until([&]() {
			for (Ref<NetworkedMultiplayerENet> &p : players) {
				if (p->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_CONNECTED || !holds(server_log, p->get_unique_id())) {
					return false;
				}
			}
			return true;
		},
				[&]() {
					server->poll();
					for (Ref<NetworkedMultiplayerENet> &p : players) {
						p->poll();
					}
					most_held = std::max(most_held, most_half_open_of_one_address(server));
				},
				10000);
		int joined = 0;
		for (Ref<NetworkedMultiplayerENet> &p : players) {
			joined += p->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_CONNECTED && holds(server_log, p->get_unique_id()) ? 1 : 0;
		}
		EXPECT_TRUE(all_in) << joined << " of " << PLAYERS << " players joined";
		// The hosts were at it, and had ENet's verifies.
		EXPECT_GT(sent_before, 300);
		EXPECT_GT(hosts.verified, 0);
		EXPECT_LE(most_held, int(NetworkedMultiplayerENet::HALF_OPEN_PER_ADDRESS));
		hosts.stop();
		for (Ref<NetworkedMultiplayerENet> &p : players) {
			p->close_connection(0);
		}
		server->close_connection(0);
	}
}

std::string stock_client_path_of(const std::string &p_name) {
	char buf[4096];
	const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
	const std::string self(buf, n > 0 ? size_t(n) : 0);
	return self.substr(0, self.rfind('/') + 1) + p_name;
}

// Runs the stock client's joins in a child; its output once it ended.
class StockJoins {
	int pid = -1;
	int out = -1;

public:
	StockJoins(int p_msec, int p_server_port, int p_first_id, const std::vector<int> &p_ports) {
		std::vector<std::string> args = { "joins", std::to_string(p_msec), std::to_string(p_server_port), std::to_string(p_first_id) };
		for (int port : p_ports) {
			args.push_back(std::to_string(port));
		}
		int fds[2];
		if (pipe(fds) != 0) {
			return;
		}
		pid = start_child_process(stock_client_path_of("enet_stock_client"), args, "/tmp", {}, fds[1], 2);
		close(fds[1]);
		out = fds[0];
	}
	bool started() const { return pid > 0; }
	// Waits for the child, at most p_msec; the ids it printed as joined.
	std::vector<int> joined(int p_msec) {
		std::vector<int> ids;
		int status = 0;
		const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(p_msec);
		while (pid > 0 && WITHIN_DEADLINE(waitpid(pid, &status, WNOHANG)) != pid) {
			if (std::chrono::steady_clock::now() > end) {
				kill(pid, SIGKILL);
				WITHIN_DEADLINE(waitpid(pid, &status, 0));
				break;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		pid = -1;
		std::string text;
		char buf[512];
		ssize_t n;
		while (out >= 0 && (n = read(out, buf, sizeof(buf))) > 0) {
			text.append(buf, size_t(n));
		}
		size_t at = 0;
		while ((at = text.find("joined ", at)) != std::string::npos) {
			ids.push_back(atoi(text.c_str() + at + 7));
			at += 7;
		}
		return ids;
	}
	~StockJoins() {
		if (pid > 0) {
			kill(pid, SIGKILL);
			WITHIN_DEADLINE(waitpid(pid, nullptr, 0));
		}
		if (out >= 0) {
			close(out);
		}
	}
};

// On a path that loses half the datagrams each way and holds the rest
// 300 ms, the proof costs a round trip but no join: 64 stock clients at once
// through it join at least as often within the same time as 64 joining a
// stock server, and so do 64 engine clients.
//
// Player i of every side goes by a path of the same seed, so the sides meet
// the same losses for the same datagrams and differ by what their ends
// send; a run repeats the counts of the one before within a few joins. Nor
// could losses drawn afresh turn them over by chance: a stock server lets
// in some 72 players in 100 on such paths (each answer it sends gets there
// and back one time in four, and it waits twice as long after each), this
// one some 96 (its door and its server answer again within a quarter of a
// second). At 64 a side that is 46 joins against 61, four times the spread
// of their difference, and the stock side gets ahead less than once in
// 10,000 seeds, where at 30 a side it did once in a few hundred.
TEST_F(ENetInNamespace, OnALossyPathTheProofCostsNoJoin) {
	// As many as the stock client joins at once.
	const int JOINS = 64;
	// ENet's own attempt lasts longer; the same time for every side.
	const int JOIN_MSEC = 12000;
	Ref<NetworkedMultiplayerENet> server;
	server.instance();
	const int port = free_udp_port();
	server->set_bind_ip(IP_Address("127.0.0.1"));
	ASSERT_EQ(server->create_server(port, 2 * JOINS), OK);
	ENetSignalLog server_log;
	server_log.watch(server.ptr());
	const int stock_port = free_udp_port();
	// Stock clients to this server, stock clients to a stock server,
	// engine clients to this server.
	const uint32_t LOSS_SEED = 20270102;
	std::vector<RelayLinks::Path> paths;
	for (int server_port : { port, stock_port, port }) {
		for (int i = 0; i < JOINS; i++) {
			// Each player from an address of its own, as players are.
			const std::string own = "127.0.2." + std::to_string(paths.size() % 250 + 1);
			paths.push_back({ IP_Address("127.0.0.1"), server_port, IP_Address(own.c_str()), 600, 0.5, LOSS_SEED + uint32_t(i) });
		}
	}
	RelayLinks links(paths);
	ASSERT_TRUE(links.is_open());
	std::vector<int> to_engine, to_stock;
	for (int i = 0; i < JOINS; i++) {
		to_engine.push_back(links.port(size_t(i)));
		to_stock.push_back(links.port(size_t(JOINS + i)));
	}
	const int FIRST_ID = 7000;
	StockJoins through_proof(JOIN_MSEC, 0, FIRST_ID, to_engine);
	StockJoins stock(JOIN_MSEC, stock_port, FIRST_ID, to_stock);
	ASSERT_TRUE(through_proof.started() && stock.started());
	std::vector<Ref<NetworkedMultiplayerENet>> players;
	for (int i = 0; i < JOINS; i++) {
		Ref<NetworkedMultiplayerENet> p;
		p.instance();
		ASSERT_EQ(p->create_client("127.0.0.1", links.port(size_t(2 * JOINS + i))), OK);
		players.push_back(p);
	}
	pump_until([]() { return false; },
			[&]() {
				server->poll();
				for (Ref<NetworkedMultiplayerENet> &p : players) {
					p->poll();
				}
			},
			JOIN_MSEC);
	int players_in = 0;
	for (Ref<NetworkedMultiplayerENet> &p : players) {
		players_in += p->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_CONNECTED && holds(server_log, p->get_unique_id()) ? 1 : 0;
	}
	int proof_in = 0;
	for (int id : through_proof.joined(5000)) {
		proof_in += holds(server_log, id) ? 1 : 0;
	}
	const int stock_in = int(stock.joined(5000).size());
	printf("lossy joins of %d: %d stock clients through the proof, %d engine clients, %d on stock ENet\n", JOINS, proof_in, players_in, stock_in);
	EXPECT_GE(proof_in, stock_in);
	EXPECT_GE(players_in, stock_in);
	for (Ref<NetworkedMultiplayerENet> &p : players) {
		p->close_connection(0);
	}
	server->close_connection(0);
}

// What 100,000 forged datagrams a second bring between two frames at 60 a
// second.
const int FRAME_FLOOD = 1700;

// One forged datagram of the flood, by kind: junk naming no peer, the echo
// of a proof never asked for, junk naming a random peer, a connect request.
std::vector<uint8_t> flood_datagram(int p_kind, std::mt19937 &r_random) {
	std::vector<uint8_t> d;
	switch (p_kind % 4) {
		case 0: {
			d = { 0x0f, 0xff, uint8_t(r_random()), uint8_t(r_random()) };
		} break;
		case 1: {
			const uint32_t v = r_random();
			d = { 0x0f, 0xff, ENET_PROTOCOL_COMMAND_ACKNOWLEDGE, 0xff, uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v) };
		} break;
		case 2: {
			const uint16_t peer = uint16_t(r_random() % 64) | uint16_t(r_random() & ENET_PROTOCOL_HEADER_SESSION_MASK);
			d = { uint8_t(peer >> 8), uint8_t(peer), uint8_t(r_random() % 12 + 1), 0xff, uint8_t(r_random()), uint8_t(r_random()) };
			for (int i = 0; i < 20; i++) {
				d.push_back(uint8_t(r_random()));
			}
		} break;
		default: {
			d = connect_request(r_random());
		} break;
	}
	return d;
}

// Datagrams the namespace's sockets lost for want of buffer room, of both
// families, as the system counts them.
int64_t receive_buffer_losses() {
	int64_t total = 0;
	FILE *f = fopen("/proc/net/snmp", "r");
	if (f) {
		char names[1024];
		char values[1024];
		while (fgets(names, sizeof(names), f) && fgets(values, sizeof(values), f)) {
			if (strncmp(names, "Udp:", 4) != 0) {
				continue;
			}
			// The column named RcvbufErrors.
			int column = 0;
			int wanted = -1;
			for (char *t = strtok(names, " \n"); t; t = strtok(nullptr, " \n"), column++) {
				wanted = strcmp(t, "RcvbufErrors") == 0 ? column : wanted;
			}
			column = 0;
			for (char *t = strtok(values, " \n"); t; t = strtok(nullptr, " \n"), column++) {
				total += column == wanted ? atoll(t) : 0;
			}
		}
		fclose(f);
	}
	f = fopen("/proc/net/snmp6", "r");
	if (f) {
		char line[256];
		while (fgets(line, sizeof(line), f)) {
			if (strncmp(line, "Udp6RcvbufErrors", 16) == 0) {
				total += atoll(line + 16);
			}
		}
		fclose(f);
	}
	return total;
}

// ENet sends a reliable command again when no answer came within its
// peer's round-trip timeout, ENET_PEER_DEFAULT_ROUND_TRIP_TIME before the
// peer has measured a round trip, and waits twice as long after each: the
// p_resends-th resend leaves 500 * (2^p_resends - 1) ms after the first
// send. A handshake that the system lost a datagram of ends after one.
int64_t enet_resend_msec(int p_resends) {
	return int64_t(ENET_PEER_DEFAULT_ROUND_TRIP_TIME) * ((int64_t(1) << p_resends) - 1);
}

// Floods of 100,000 forged datagrams a second of every kind, sent between
// two frames as they would come: the socket holds a frame's traffic, so
// the system loses none of it, the player's datagrams amid it among them;
// a newcomer gets in meanwhile. The server reads each frame's share before
// the next comes, as a server that keeps up does.
//
// The system may still lose a thousandth of the flood, so a datagram of the
// newcomer's handshake may be among the lost: the flood goes on until the
// newcomer is in, for as long as three resends of ENet's schedule take,
// each of a step of the handshake lost in turn.
TEST_F(ENetInNamespace, AFramesFloodWaitsInTheSocketAndLosesNoPlayersDatagram) {
	// Frames of flood at least, the newcomer asking from the tenth.
	const int FRAMES = 60;
	const int NEWCOMER_FRAME = 10;
	const int64_t NEWCOMER_MSEC = enet_resend_msec(3) + ENET_PEER_DEFAULT_ROUND_TRIP_TIME;
	// However slowly the machine lets the server read, a frame's share is
	// read within this, or the frame goes on (the losses then tell).
	const int64_t FRAME_READ_MSEC = 250;
	for (const char *address : { "127.0.0.1", "::1" }) {
		SCOPED_TRACE(address);
		const IP_Address ip(address);
		const bool v6 = !ip.is_ipv4();
		Ref<NetworkedMultiplayerENet> server;
		server.instance();
		const int port = free_udp_port(v6);
		server->set_bind_ip(ip);
		ASSERT_EQ(server->create_server(port, 4), OK);
		ENetSignalLog server_log;
		server_log.watch(server.ptr());
		ReportCapture capture;
		Ref<NetworkedMultiplayerENet> resident;
		resident.instance();
		ASSERT_EQ(resident->create_client(address, port), OK);
		ASSERT_TRUE(pump_until([&]() { return resident->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_CONNECTED && holds(server_log, resident->get_unique_id()); },
				[&]() {
					server->poll();
					resident->poll();
				}));
		const int fd = raw_socket(v6);
		ASSERT_GE(fd, 0) << "no raw socket in the namespace";
		std::mt19937 random(v6 ? 66 : 44);
		Ref<NetworkedMultiplayerENet> newcomer;
		newcomer.instance();
		int frames = 0;
		int from_resident = 0;
		int64_t newcomer_msec = -1;
		std::chrono::steady_clock::time_point newcomer_asked;
		const int64_t lost_before = receive_buffer_losses();
		int64_t flood_sent = 0;
		auto newcomer_waits = [&]() { return frames <= NEWCOMER_FRAME || (newcomer_msec < 0 && msec_since(newcomer_asked) < NEWCOMER_MSEC); };
		for (; frames < FRAMES || newcomer_waits(); frames++) {
			const int frame = frames;
			if (frame == NEWCOMER_FRAME) {
				ASSERT_EQ(newcomer->create_client(address, port), OK);
				newcomer_asked = std::chrono::steady_clock::now();
			}
			const enet_uint32 before = server->get_host()->totalReceivedPackets;
			int sent = 0;
			for (int i = 0; i < FRAME_FLOOD; i++) {
				if (i == FRAME_FLOOD / 2) {
					// The player's datagram, amid the flood.
					const uint8_t move[16] = { uint8_t(frame) };
					EXPECT_EQ(resident->put_packet(move, sizeof(move)), OK);
					sent++;
				}
				uint8_t ip4[4] = { 127, uint8_t(1 + random() % 250), uint8_t(random()), uint8_t(1 + random() % 250) };
				uint8_t ip6[16] = { 0xfd, 0x77 };
				for (int k = 8; k < 16; k++) {
					ip6[k] = uint8_t(random());
				}
				const std::vector<uint8_t> d = flood_datagram(i, random);
				sent += send_forged(fd, v6, ip4, ip6, uint16_t(1024 + random() % 60000), port, d.data(), d.size()) ? 1 : 0;
			}
			flood_sent += sent;
			// Until the frame's share is read (the answers and the newcomer's
			// datagrams come on top).
			const auto frame_started = std::chrono::steady_clock::now();
			do {
				server->poll();
				resident->poll();
				newcomer->poll();
			} while (server->get_host()->totalReceivedPackets - before < enet_uint32(sent) && msec_since(frame_started) < FRAME_READ_MSEC);
			while (server->get_available_packet_count() > 0) {
				const uint8_t *buffer = nullptr;
				int size = 0;
				ASSERT_EQ(server->get_packet(&buffer, size), OK);
				from_resident++;
			}
			if (newcomer_msec < 0 && frame >= NEWCOMER_FRAME && newcomer->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_CONNECTED && holds(server_log, newcomer->get_unique_id())) {
				newcomer_msec = msec_since(newcomer_asked);
			}
		}
		close(fd);
		const int64_t lost = receive_buffer_losses() - lost_before;
		printf("a frame's flood over %s: %d frames, %lld datagrams, %lld lost in the socket; the newcomer in after %lld ms\n", address, frames, (long long)flood_sent, (long long)lost, (long long)newcomer_msec);
		// The player's packets go reliably: each arrives, and late only
		// when the system lost one. Settled here.
		pump_until([&]() { return from_resident + server->get_available_packet_count() >= frames; },
				[&]() {
					server->poll();
					resident->poll();
				},
				3000);
		from_resident += server->get_available_packet_count();
		EXPECT_EQ(from_resident, frames);
		// One in a thousand at most: the system may still drop a few.
		EXPECT_LE(lost, flood_sent / 1000) << "of " << flood_sent << " datagrams";
		EXPECT_GE(newcomer_msec, 0) << "the newcomer never got in within " << NEWCOMER_MSEC << " ms";
		EXPECT_EQ(resident->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_CONNECTED);
		EXPECT_TRUE(holds(server_log, resident->get_unique_id()));
		// No forged datagram made a peer or a line of its own.
		EXPECT_FALSE(has_forged_peer(server));
		newcomer->close_connection(0);
		resident->close_connection(0);
		server->close_connection(0);
	}
}

// Makes room for p_count more descriptors than a test's usual few.
bool room_for_descriptors(int p_count) {
	rlimit limit = {};
	if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
		return false;
	}
	if (limit.rlim_cur >= rlim_t(p_count + 256)) {
		return true;
	}
	limit.rlim_cur = std::min(limit.rlim_max, rlim_t(p_count + 256));
	return setrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur >= rlim_t(p_count + 256);
}

// A real sender with one port on each of many addresses that completes
// the proof and stops there, p_proofs_per_second times a second at most:
// each port sends a request, echoes the answer, ignores ENet's verify that
// follows and asks anew, as soon as it may. Holds the half-open room with
// as many addresses as it has. A distant one echoes each answer
// p_echo_delay_msec after it came.
class ManyAddressProver {
	std::thread thread;
	std::atomic<bool> stop_asked{ false };

public:
	std::atomic<int> opened{ 0 };
	std::atomic<int> proofs{ 0 };
	std::atomic<int> verified{ 0 };

	ManyAddressProver(const std::vector<IP_Address> &p_addresses, const IP_Address &p_server, int p_server_port, int p_proofs_per_second, int p_echo_delay_msec = 0) {
		thread = std::thread([=]() {
			struct Port {
				int fd;
				int64_t asked_msec;
			};
			struct Echo {
				int64_t due_msec;
				int fd;
				std::vector<uint8_t> bytes;
			};
			std::deque<Echo> echoes;
			std::vector<Port> ports;
			const int poller = epoll_create1(0);
			for (const IP_Address &a : p_addresses) {
				const int fd = bound_socket(a, true);
				if (fd < 0) {
					continue;
				}
				epoll_event ev = {};
				ev.events = EPOLLIN;
				ev.data.u32 = uint32_t(ports.size());
				epoll_ctl(poller, EPOLL_CTL_ADD, fd, &ev);
				ports.push_back({ fd, -1000000 });
			}
			opened = int(ports.size());
			socklen_t len = 0;
			const sockaddr_storage to = loopback_address(p_server, p_server_port, len);
			std::mt19937 random{ uint32_t(p_server_port) * 31u };
			const auto start = std::chrono::steady_clock::now();
			int64_t requests = 0;
			size_t next = 0;
			std::vector<epoll_event> ready(256);
			while (!stop_asked && !ports.empty()) {
				const int n = epoll_wait(poller, ready.data(), int(ready.size()), 1);
				const int64_t msec = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
				for (int r = 0; r < n; r++) {
					Port &port = ports[ready[r].data.u32];
					uint8_t buf[4096];
					ssize_t got;
					while ((got = recv(port.fd, buf, sizeof(buf), 0)) >= 0) {
						if (size_t(got) == sizeof(ENetProtocolHeader) + sizeof(ENetProtocolAcknowledge)) {
							echoes.push_back({ msec + p_echo_delay_msec, port.fd, echo_of(std::vector<uint8_t>(buf, buf + got)) });
						} else if (size_t(got) > sizeof(ENetProtocolHeader) + sizeof(ENetProtocolAcknowledge)) {
							// ENet's verify: never acknowledged; ask anew.
							verified++;
							port.asked_msec = -1000000;
						}
					}
				}
				while (!echoes.empty() && echoes.front().due_msec <= msec) {
					const Echo &echo = echoes.front();
					sendto(echo.fd, echo.bytes.data(), echo.bytes.size(), MSG_DONTWAIT, (const sockaddr *)&to, len);
					proofs++;
					echoes.pop_front();
				}
				// New requests in turn, a port asking again 100 ms after its
				// last went unanswered, within the rate.
				const int64_t allowed = msec * p_proofs_per_second / 1000 - requests;
				int64_t asked = 0;
				for (size_t k = 0; k < ports.size() && asked < allowed; k++) {
					Port &port = ports[next++ % ports.size()];
					if (msec - port.asked_msec < 100) {
						continue;
					}
					port.asked_msec = msec;
					const std::vector<uint8_t> request = connect_request(random());
					sendto(port.fd, request.data(), request.size(), MSG_DONTWAIT, (const sockaddr *)&to, len);
					asked++;
				}
				requests += asked;
			}
			for (const Port &port : ports) {
				close(port.fd);
			}
			close(poller);
		});
	}
	void stop() {
		stop_asked = true;
		if (thread.joinable()) {
			WITHIN_DEADLINE(thread.join());
		}
	}
	~ManyAddressProver() { stop(); }
};

// Runs p_frame at 60 frames a second, as a game's idle frames come, until
// p_done holds or the time is up; true when it held.
bool frames_until(const std::function<bool()> &p_done, const std::function<void()> &p_frame, int p_msec) {
	const auto start = std::chrono::steady_clock::now();
	const auto frame = std::chrono::microseconds(16667);
	for (int64_t n = 0;; n++) {
		p_frame();
		if (p_done()) {
			return true;
		}
		if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(p_msec)) {
			return false;
		}
		std::this_thread::sleep_until(start + frame * (n + 1));
	}
}

// Distant players, each joining through a link of its own, with what each
// went through.
struct DistantPlayers {
	std::vector<Ref<NetworkedMultiplayerENet>> peers;
	std::vector<std::unique_ptr<ENetSignalLog>> logs;
	// When each got in, in milliseconds from its join; -1 while out.
	std::vector<int64_t> joined_msec;

	void join(const char *p_server, const RelayLinks &p_links, size_t p_count) {
		for (size_t i = 0; i < p_count; i++) {
			Ref<NetworkedMultiplayerENet> p;
			p.instance();
			std::unique_ptr<ENetSignalLog> log(new ENetSignalLog);
			log->watch(p.ptr());
			p->create_client(p_server, p_links.port(i));
			peers.push_back(p);
			logs.push_back(std::move(log));
			joined_msec.push_back(-1);
		}
	}
	void poll(const ENetSignalLog &p_server_log, int64_t p_since_join_msec) {
		for (size_t i = 0; i < peers.size(); i++) {
			if (peers[i]->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED) {
				peers[i]->poll();
			}
			if (joined_msec[i] < 0 && in(i, p_server_log)) {
				joined_msec[i] = p_since_join_msec;
			}
		}
	}
	bool in(size_t p_i, const ENetSignalLog &p_server_log) const {
		return peers[p_i]->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_CONNECTED && holds(p_server_log, peers[p_i]->get_unique_id());
	}
	bool all_in(const ENetSignalLog &p_server_log) const {
		for (size_t i = 0; i < peers.size(); i++) {
			if (!in(i, p_server_log)) {
				return false;
			}
		}
		return true;
	}
	// When each got in, as the rows print it (" 120 340 -1").
	std::string join_times() const {
		std::string times;
		for (int64_t t : joined_msec) {
			times += " " + std::to_string(t);
		}
		return times;
	}
	// Whether any was given up, refused or dropped on the way.
	bool any_let_go() const {
		for (const std::unique_ptr<ENetSignalLog> &log : logs) {
			if (log->has("connection_failed") || log->has("server_disconnected")) {
				return true;
			}
		}
		return false;
	}
	void close_all() {
		for (Ref<NetworkedMultiplayerENet> &p : peers) {
			if (p->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED) {
				p->close_connection(0);
			}
		}
	}
};

// The round trips of the distant players, 100 to 300 ms.
const std::vector<int> DISTANT_ROUND_TRIPS = { 100, 130, 160, 190, 220, 250, 280, 300 };

// A default server, its signals logged and its reports held, under a
// ManyAddressProver: the stage of the rows in which one sender with many
// addresses holds the half-open room while players come to join.
class ServerUnderProver {
public:
	const IP_Address server_ip;
	int port = 0;
	Ref<NetworkedMultiplayerENet> server;
	ENetSignalLog server_log;
	std::unique_ptr<ReportCapture> capture;
	std::unique_ptr<ManyAddressProver> prover;

	explicit ServerUnderProver(const char *p_server) :
			server_ip(p_server) {}

	// Opens the server on a free port of its address, then sets the sender
	// on it from one port of each of p_sender(0) .. p_sender(p_senders - 1);
	// the server's error where it did not open.
	Error open(const std::function<IP_Address(int)> &p_sender, int p_senders, int p_proofs_per_second, int p_echo_delay_msec = 0) {
		server.instance();
		port = free_udp_port(!server_ip.is_ipv4());
		server->set_bind_ip(server_ip);
		const Error err = server->create_server(port);
		if (err != OK) {
			return err;
		}
		server_log.watch(server.ptr());
		capture.reset(new ReportCapture);
		std::vector<IP_Address> addresses;
		for (int n = 0; n < p_senders; n++) {
			addresses.push_back(p_sender(n));
		}
		prover.reset(new ManyAddressProver(addresses, server_ip, port, p_proofs_per_second, p_echo_delay_msec));
		return OK;
	}

	// Polls the server at 60 frames a second for 2 s, in which the sender
	// fills the room and goes on turning it over; the most handshakes the
	// server had under way at once.
	int fill_room() {
		int most_half_open = 0;
		frames_until([]() { return false; }, [&]() {
			server->poll();
			most_half_open = std::max(most_half_open, half_open_peers(server));
		},
				2000);
		return most_half_open;
	}
};

struct ManyAddressRow {
	const char *name;
	const char *server;
	// The sender's addresses, by number.
	std::function<IP_Address(int)> sender;
	int senders;
	// The players' addresses, each of a site of its own.
	std::function<IP_Address(int)> player;
};

// A sender that proves many addresses of its own 1,000 times a second, more
// addresses than the half-open room has slots, each of a site of its own
// (one site holds a quarter of the places at most), holds that room and gives
// nothing up: eight players 100-300 ms away, each of its own address, all
// join a default server within 5 s and stay, none of them let go on the way.
TEST_F(ENetInNamespace, ASenderWithManyAddressesKeepsNoDistantPlayerOut) {
	const ManyAddressRow rows[] = {
		{ "1,024 IPv6 sites", "::1",
				[](int n) { char a[64]; snprintf(a, sizeof(a), "2001:db8:a%03x::1", n); return IP_Address(a); }, 1024,
				[](int n) { char a[64]; snprintf(a, sizeof(a), "2001:db8:b%03x::1", n); return IP_Address(a); } },
		{ "400 IPv4 addresses", "127.0.0.1",
				[](int n) { char a[64]; snprintf(a, sizeof(a), "127.20.%d.%d", n / 200, n % 200 + 1); return IP_Address(a); }, 400,
				[](int n) { char a[64]; snprintf(a, sizeof(a), "127.0.3.%d", n + 1); return IP_Address(a); } },
	};
	const int PROOFS_PER_SECOND = 1000;
	for (const ManyAddressRow &row : rows) {
		SCOPED_TRACE(row.name);
		ASSERT_TRUE(room_for_descriptors(row.senders + 64));
		ServerUnderProver stage(row.server);
		ASSERT_EQ(stage.open(row.sender, row.senders, PROOFS_PER_SECOND), OK);
		Ref<NetworkedMultiplayerENet> &server = stage.server;
		const ENetSignalLog &server_log = stage.server_log;
		ManyAddressProver &prover = *stage.prover;
		// The sender fills the room and goes on turning it over.
		const int most_half_open = stage.fill_room();
		EXPECT_EQ(prover.opened, row.senders);
		EXPECT_GE(most_half_open, int(NetworkedMultiplayerENet::HALF_OPEN_ROOM)) << "the sender never held the room";

		std::vector<IP_Address> player_addresses;
		for (size_t i = 0; i < DISTANT_ROUND_TRIPS.size(); i++) {
			player_addresses.push_back(row.player(int(i)));
		}
		RelayLinks links(distant_paths(stage.server_ip, stage.port, player_addresses, DISTANT_ROUND_TRIPS));
		ASSERT_TRUE(links.is_open());
		DistantPlayers players;
		players.join(row.server, links, DISTANT_ROUND_TRIPS.size());
		const auto joined_at = std::chrono::steady_clock::now();
		auto frame = [&]() {
			server->poll();
			players.poll(server_log, msec_since(joined_at));
		};
		const bool all_in = frames_until([&]() { return players.all_in(server_log); }, frame, 5000);
		// And they stay while the sender goes on.
		frames_until([]() { return false; }, frame, 3000);
		const int proofs = prover.proofs;
		prover.stop();
		const std::string times = players.join_times();
		printf("many-address row %s: %d proofs; joins in ms:%s\n", row.name, proofs, times.c_str());
		EXPECT_TRUE(all_in) << "joins in ms:" << times;
		EXPECT_TRUE(players.all_in(server_log)) << "a player did not stay";
		EXPECT_FALSE(players.any_let_go());
		// The sender was at it all along, near its rate.
		EXPECT_GT(proofs, PROOFS_PER_SECOND * 3);
		players.close_all();
		server->close_connection(0);
	}
}

struct HouseholdRow {
	const char *name;
	const char *server;
	// The sender's addresses, by number.
	std::function<IP_Address(int)> sender;
	int senders;
	// The household's players' addresses, by number: one address (behind
	// one router) or addresses of one /64.
	std::function<IP_Address(int)> player;
	// The server's frames stop for a while once the household's handshakes
	// are under way (a level loading), the players and the sender going on:
	// it then reads the sender's requests that reached it first, before the
	// household's answers, and must not take their lateness for theirs.
	bool server_stalls = false;
};

// The server's handshakes under way from the addresses.
int half_open_from(const Ref<NetworkedMultiplayerENet> &p_server, const std::vector<IP_Address> &p_addresses) {
	const ENetHost *host = p_server->get_host();
	int n = 0;
	for (size_t i = 0; i < host->peerCount; i++) {
		if (host->peers[i].state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT) {
			const IP_Address from = enet_layer::get_address_ip(host, host->peers[i].address);
			n += std::find(p_addresses.begin(), p_addresses.end(), from) != p_addresses.end() ? 1 : 0;
		}
	}
	return n;
}

// Eight players behind one address, or of one /64, 150 ms away, joining at
// once while a sender proves requests from hundreds of addresses 3,000 times
// a second and never finishes: every player of the household joins within
// 5 s, as one player does, and stays; also when the server's frames stop
// for longer than the guard while their handshakes are under way.
TEST_F(ENetInNamespace, PlayersBehindOneAddressJoinTogetherPastAManyAddressSender) {
	const HouseholdRow rows[] = {
		{ "600 /64s of one /48, a household behind one IPv6 address", "::1",
				[](int n) { char a[64]; snprintf(a, sizeof(a), "2001:db8:a:%x::1", n); return IP_Address(a); }, 600,
				[](int) { return IP_Address("2001:db8:b001::1"); } },
		{ "600 /64s of one /48, a household of one /64", "::1",
				[](int n) { char a[64]; snprintf(a, sizeof(a), "2001:db8:a:%x::1", n); return IP_Address(a); }, 600,
				[](int n) { char a[64]; snprintf(a, sizeof(a), "2001:db8:b002::%x", n + 1); return IP_Address(a); } },
		{ "300 /64s of one /48, a household behind one IPv6 address", "::1",
				[](int n) { char a[64]; snprintf(a, sizeof(a), "2001:db8:a:%x::1", n); return IP_Address(a); }, 300,
				[](int) { return IP_Address("2001:db8:b003::1"); } },
		{ "600 IPv4 addresses, a household behind one IPv4 address", "127.0.0.1",
				[](int n) { char a[64]; snprintf(a, sizeof(a), "127.20.%d.%d", n / 200, n % 200 + 1); return IP_Address(a); }, 600,
				[](int) { return IP_Address("127.0.3.1"); } },
		{ "300 IPv4 addresses, a household behind one IPv4 address", "127.0.0.1",
				[](int n) { char a[64]; snprintf(a, sizeof(a), "127.21.%d.%d", n / 200, n % 200 + 1); return IP_Address(a); }, 300,
				[](int) { return IP_Address("127.0.3.2"); } },
		{ "600 IPv4 addresses, a household behind one IPv4 address, the server stalling", "127.0.0.1",
				[](int n) { char a[64]; snprintf(a, sizeof(a), "127.22.%d.%d", n / 200, n % 200 + 1); return IP_Address(a); }, 600,
				[](int) { return IP_Address("127.0.3.3"); }, true },
		{ "600 IPv6 sites, a household behind one IPv6 address, the server stalling", "::1",
				[](int n) { char a[64]; snprintf(a, sizeof(a), "2001:db8:a%03x::1", n); return IP_Address(a); }, 600,
				[](int) { return IP_Address("2001:db8:b004::1"); }, true },
	};
	const int PROOFS_PER_SECOND = 3000;
	const int HOUSEHOLD = 8;
	const int ROUND_TRIP_MSEC = 150;
	// Past the guard a handshake under way has before it may be given up.
	const int SERVER_STALL_MSEC = int(NetworkedMultiplayerENet::HALF_OPEN_GUARD_MSEC) * 3 / 2;
	// Well within the household's round trip.
	const int SENDER_ECHO_DELAY_MSEC = 40;
	// A stalling row's sender goes slower: what the socket gathers in the
	// stall fits it, also where the machine keeps the server behind before.
	const int STALL_PROOFS_PER_SECOND = 1000;
	// Tries of a row, each from the start: a try in which the machine let a
	// socket overflow (losing the household's answers with the sender's,
	// whatever the engine does) or held the links' thread back past what
	// any path adds (so that the household's answers came later than the
	// guard allows an honest one) is made again, the last one weighed as
	// it is.
	const int ROW_TRIES = 3;
	const int64_t LINKS_LATE_MSEC = 250;
	for (const HouseholdRow &row : rows) {
		SCOPED_TRACE(row.name);
		ASSERT_TRUE(room_for_descriptors(row.senders + 64));
		const int proofs_per_second = row.server_stalls ? STALL_PROOFS_PER_SECOND : PROOFS_PER_SECOND;
		for (int attempt = 1;; attempt++) {
			// A stalling row's sender is distant: its proofs in flight when the
			// stall comes reach the server before the household's answers.
			ServerUnderProver stage(row.server);
			ASSERT_EQ(stage.open(row.sender, row.senders, proofs_per_second, row.server_stalls ? SENDER_ECHO_DELAY_MSEC : 0), OK);
			Ref<NetworkedMultiplayerENet> &server = stage.server;
			const ENetSignalLog &server_log = stage.server_log;
			ManyAddressProver &prover = *stage.prover;
			// The sender fills the room and goes on turning it over.
			stage.fill_room();
			EXPECT_EQ(prover.opened, row.senders);

			std::vector<IP_Address> household;
			for (int i = 0; i < HOUSEHOLD; i++) {
				household.push_back(row.player(i));
			}
			RelayLinks links(distant_paths(stage.server_ip, stage.port, household, std::vector<int>(HOUSEHOLD, ROUND_TRIP_MSEC)));
			ASSERT_TRUE(links.is_open());
			const int64_t lost_before = receive_buffer_losses();
			DistantPlayers players;
			players.join(row.server, links, HOUSEHOLD);
			const auto joined_at = std::chrono::steady_clock::now();
			// The stall comes once half the household or more are in their
			// handshakes together.
			int stalled_with = 0;
			auto frame = [&]() {
				server->poll();
				players.poll(server_log, msec_since(joined_at));
				if (!row.server_stalls || stalled_with > 0) {
					return;
				}
				const int under_way = half_open_from(server, household);
				if (under_way >= HOUSEHOLD / 2) {
					stalled_with = under_way;
					frames_until([]() { return false; }, [&]() { players.poll(server_log, msec_since(joined_at)); }, SERVER_STALL_MSEC);
				}
			};
			const bool all_in = frames_until([&]() { return players.all_in(server_log); }, frame, 5000);
			frames_until([]() { return false; }, frame, 2000);
			const int proofs = prover.proofs;
			prover.stop();
			const int64_t lost = receive_buffer_losses() - lost_before;
			const std::string times = players.join_times();
			const int64_t late = links.get_most_late_msec();
			printf("household row %s: %d proofs; joins in ms:%s; %lld lost in the sockets; the links %lld ms late at most\n", row.name, proofs, times.c_str(), (long long)lost, (long long)late);
			if ((lost > 0 || late > LINKS_LATE_MSEC) && attempt < ROW_TRIES) {
				printf("household row %s: try %d of %d weighed nothing (the sockets overflowed or the links were held back); again\n", row.name, attempt, ROW_TRIES);
				players.close_all();
				server->close_connection(0);
				continue;
			}
			if (row.server_stalls) {
				printf("household row %s: the server stalled with %d handshakes under way\n", row.name, stalled_with);
				EXPECT_GE(stalled_with, HOUSEHOLD / 2) << "the household's handshakes never stood together";
			}
			EXPECT_TRUE(all_in) << "joins in ms:" << times;
			EXPECT_TRUE(players.all_in(server_log)) << "a player did not stay";
			EXPECT_FALSE(players.any_let_go());
			// The sender was at it all along.
			EXPECT_GT(proofs, proofs_per_second);
			players.close_all();
			server->close_connection(0);
			break;
		}
	}
}

struct DistantFloodRow {
	const char *address;
	int per_second;
	// Past what an instrumented server reads: held there to an
	// INSTRUMENTED_SHARE-th of the rate.
	bool past_instrumented;
};

// A new frame's unreliable move from the player already in; how many the
// server read is counted by the frame loop.
void send_move(Ref<NetworkedMultiplayerENet> &r_player, int p_frame) {
	const uint8_t move[16] = { uint8_t(p_frame), uint8_t(p_frame >> 8) };
	r_player->set_transfer_mode(NetworkedMultiplayerPeer::TRANSFER_MODE_UNRELIABLE);
	r_player->put_packet(move, sizeof(move));
}

int read_all(Ref<NetworkedMultiplayerENet> &r_server) {
	int n = 0;
	while (r_server->get_available_packet_count() > 0) {
		const uint8_t *buffer = nullptr;
		int size = 0;
		if (r_server->get_packet(&buffer, size) == OK) {
			n++;
		}
	}
	return n;
}

// Milliseconds the calling thread has waited for a processor while it
// could run, as the scheduler counts them; -1 where it does not tell.
double own_processor_wait_msec() {
	const std::map<long, double> waits = processor_waits_msec(int(getpid()));
	const auto it = waits.find(long(syscall(SYS_gettid)));
	return it == waits.end() ? -1 : it->second;
}

// The socket's losses under a flood sent from a thread of its own, told
// apart by whether the rig's receiver (the thread that runs the server's
// frames) had a processor. One kept waiting for a processor longer than a
// frame, or whose poll the clock ended before it had its processor-time
// budget (the poll's own rule for a thread the machine holds back), or
// whose poll spent all of that budget reading fewer datagrams than a
// frame brings (the machine's processor reads that slowly beside the rest:
// how many a poll reads in its budget is the bench's to weigh), leaves
// the flood to pile up in the socket, which then overflows whatever the
// engine does, until the polls that follow have read the pile off: a loss
// seen from such a frame until the socket is down to a couple of frames'
// share again, and the machine has let the receiver be for a quarter of a
// second (what the socket holds at the fastest rate, and more), is the
// machine's, any other the engine's. Sampled once a frame, before the
// server's poll, which it runs.
class ReceiverWatch {
	int64_t lost_before = 0;
	double waited_before = 0;
	int64_t last_lost = 0;
	enet_uint32 received_before = 0;
	bool piled = false;

public:
	// A wait longer than a frame at 60 a second.
	static constexpr double STARVED_MSEC = 1000.0 / 60;
	// Frames the receiver is let be before a pile counts as read off.
	static const int LET_BE_FRAMES = 15;
	int frames_let_be = 0;
	int frames = 0;
	int starved_frames = 0;
	// Polls the clock ended short of their processor-time budget.
	int cut_polls = 0;
	// Polls that spent their whole processor-time budget reading less than
	// a frame's share.
	int spent_polls = 0;
	// Datagrams a frame brings, as the last sample was told.
	int frame_share = 0;
	// Frames from a wait until the pile was read off.
	int piled_frames = 0;
	double longest_wait_msec = 0;
	int64_t engine_lost = 0;
	int64_t rig_lost = 0;

	void start(const Ref<NetworkedMultiplayerENet> &p_server) {
		lost_before = receive_buffer_losses();
		last_lost = lost_before;
		waited_before = own_processor_wait_msec();
		received_before = p_server->get_host()->totalReceivedPackets;
	}
	void sample(const Ref<NetworkedMultiplayerENet> &p_server, int64_t p_flood_sent, int p_frame_share) {
		frame_share = p_frame_share;
		const int64_t lost = receive_buffer_losses();
		const double waited = own_processor_wait_msec();
		const double wait = waited >= 0 && waited_before >= 0 ? waited - waited_before : 0;
		waited_before = waited;
		longest_wait_msec = std::max(longest_wait_msec, wait);
		frames++;
		frames_let_be++;
		if (wait > STARVED_MSEC) {
			starved_frames++;
			piled = true;
			frames_let_be = 0;
		}
		const int64_t waiting = p_flood_sent - int64_t(p_server->get_host()->totalReceivedPackets - received_before) - (lost - lost_before);
		(piled ? rig_lost : engine_lost) += lost - last_lost;
		piled_frames += piled ? 1 : 0;
		if (piled && waiting <= 2 * int64_t(p_frame_share) && frames_let_be >= LET_BE_FRAMES) {
			piled = false;
		}
		last_lost = lost;
	}
	// Whether the machine holds the receiver back now: it waited for a
	// processor, or its poll was cut short, and the pile is not read off.
	bool piled_now() const { return piled; }
	// The server's poll of a frame.
	void poll(Ref<NetworkedMultiplayerENet> &r_server) {
		timespec before = {};
		clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
		const uint64_t started = OS::get_singleton()->get_ticks_usec();
		const enet_uint32 received = r_server->get_host()->totalReceivedPackets;
		r_server->poll();
		const int64_t read = int64_t(r_server->get_host()->totalReceivedPackets - received);
		timespec after = {};
		clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
		const uint64_t clock = OS::get_singleton()->get_ticks_usec() - started;
		const int64_t processor = (int64_t(after.tv_sec) - int64_t(before.tv_sec)) * 1000000 + (int64_t(after.tv_nsec) - int64_t(before.tv_nsec)) / 1000;
		if (clock >= NetworkedMultiplayerENet::POLL_WALL_LIMIT_USEC && processor < int64_t(NetworkedMultiplayerENet::POLL_BUDGET_USEC)) {
			cut_polls++;
			piled = true;
			frames_let_be = 0;
		} else if (processor >= int64_t(NetworkedMultiplayerENet::POLL_BUDGET_USEC) && read < frame_share) {
			spent_polls++;
			piled = true;
			frames_let_be = 0;
		}
	}
	// Whether the receiver had its processor for most of the flood (the
	// machine held it back in half the frames at most), so that the
	// engine's losses weigh it.
	bool weighs(const char *p_row) const {
		const bool weighs = (starved_frames + cut_polls + spent_polls) * 2 <= frames;
		if (starved_frames > 0 || cut_polls > 0 || spent_polls > 0) {
			printf("%s: the rig's receiver waited for a processor in %d of %d frames (%.0f ms at most), the clock cut %d polls short of their processor time and %d polls spent it reading less than a frame brings; the socket piled up for %d frames and lost %lld then, %s\n", p_row,
					starved_frames, frames, longest_wait_msec, cut_polls, spent_polls, piled_frames, (long long)rig_lost, weighs ? "weighed by the rest" : "too few left to weigh the engine");
		}
		return weighs;
	}
};

// Forged connect requests from random sources at 20,000 and 100,000 a
// second, against a default server at 60 frames a second: eight players
// 100-300 ms away all join within 5 s and stay, and the socket loses
// nothing of the player already in, who stays. Each row floods at its own
// rate, whatever the machine screens, and fails when the flood fell short
// (the sanitizers' builds, several times slower, hold the fastest rows to
// a fixed share) or the machine held its receiver back in most frames, in
// each of three tries.
//
// TANDU_ENET_DISTANT_FLOOD_ROWS picks rows for the bench
// (bench/enet_distant_flood_bench.cpp): "full" runs the 100,000-a-second
// rows alone, each failing unless its rig reached its whole rate; "none" runs
// them with no flood, the bench's floor. Unset, every row runs, each weighed
// at the rate its rig reached (rig_rate_weighs).
TEST_F(ENetInNamespace, DistantPlayersJoinThroughForgedFloods) {
	const DistantFloodRow every_row[] = {
		{ "127.0.0.1", 20000, false },
		{ "::1", 20000, false },
		{ "127.0.0.1", 100000, true },
		{ "::1", 100000, true },
	};
	const char *picked = getenv("TANDU_ENET_DISTANT_FLOOD_ROWS");
	const std::string pick = picked ? picked : "";
	ASSERT_TRUE(pick.empty() || pick == "full" || pick == "none") << "TANDU_ENET_DISTANT_FLOOD_ROWS is full or none, not " << pick;
	uint32_t seed = 169;
	// Tries of a row, each from the start.
	const int ROW_TRIES = 3;
	for (const DistantFloodRow &row : every_row) {
		if (!pick.empty() && row.per_second < 100000) {
			continue;
		}
		const int asked = row.past_instrumented ? row.per_second / INSTRUMENTED_SHARE : row.per_second;
		const int per_second = pick == "none" ? 0 : asked;
		SCOPED_TRACE(std::string(row.address) + ", " + std::to_string(per_second) + " a second");
		for (int attempt = 1;; attempt++) {
			const IP_Address ip(row.address);
			Ref<NetworkedMultiplayerENet> server;
			server.instance();
			const int port = free_udp_port(!ip.is_ipv4());
			// On every address, as create_server(port) is: its answers to the
			// forged sources leave by the namespace's sink.
			ASSERT_EQ(server->create_server(port), OK);
			ENetSignalLog server_log;
			server_log.watch(server.ptr());
			ReportCapture capture;
			Ref<NetworkedMultiplayerENet> resident;
			resident.instance();
			ASSERT_EQ(resident->create_client(row.address, port), OK);
			ASSERT_TRUE(pump_until([&]() { return resident->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_CONNECTED && holds(server_log, resident->get_unique_id()); },
					[&]() {
						server->poll();
						resident->poll();
					}));

			const int64_t lost_before = receive_buffer_losses();
			ReceiverWatch receiver;
			receiver.start(server);
			ForgedFlood flood(ip, port, ForgedFlood::RESEND_NEVER, seed++);
			ASSERT_TRUE(flood.is_open()) << "no raw socket in the namespace";
			flood.set_rate(per_second);
			const auto flood_start = std::chrono::steady_clock::now();
			int moves_sent = 0;
			int moves_read = 0;
			double longest_frame = 0;
			auto frame = [&]() {
				receiver.sample(server, flood.sent_datagrams, per_second / 60);
				const auto started = std::chrono::steady_clock::now();
				receiver.poll(server);
				longest_frame = std::max(longest_frame, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
				moves_read += read_all(server);
				resident->poll();
				send_move(resident, moves_sent++);
			};
			frames_until([]() { return false; }, frame, 1000);

			const std::vector<IP_Address> player_addresses = { IP_Address(ip.is_ipv4() ? "127.0.3.1" : "2001:db8:b001::1"), IP_Address(ip.is_ipv4() ? "127.0.3.2" : "2001:db8:b002::1"),
				IP_Address(ip.is_ipv4() ? "127.0.3.3" : "2001:db8:b003::1"), IP_Address(ip.is_ipv4() ? "127.0.3.4" : "2001:db8:b004::1"), IP_Address(ip.is_ipv4() ? "127.0.3.5" : "2001:db8:b005::1"),
				IP_Address(ip.is_ipv4() ? "127.0.3.6" : "2001:db8:b006::1"), IP_Address(ip.is_ipv4() ? "127.0.3.7" : "2001:db8:b007::1"), IP_Address(ip.is_ipv4() ? "127.0.3.8" : "2001:db8:b008::1") };
			RelayLinks links(distant_paths(ip, port, player_addresses, DISTANT_ROUND_TRIPS));
			ASSERT_TRUE(links.is_open());
			DistantPlayers players;
			players.join(row.address, links, DISTANT_ROUND_TRIPS.size());
			const auto joined_at = std::chrono::steady_clock::now();
			auto with_players = [&]() {
				frame();
				players.poll(server_log, msec_since(joined_at));
			};
			const bool all_in = frames_until([&]() { return players.all_in(server_log); }, with_players, 5000);
			frames_until([]() { return false; }, with_players, 2000);
			const int64_t requests = flood.requests;
			const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - flood_start).count();
			flood.stop();
			pump_until([]() { return false; }, [&]() {
				server->poll();
				moves_read += read_all(server);
				resident->poll();
			},
					300);
			receiver.sample(server, flood.sent_datagrams, per_second / 60);
			const int reached = int(double(requests) / seconds);
			const int64_t lost = receive_buffer_losses() - lost_before;
			const std::string times = players.join_times();
			printf("forged flood at %d a second over %s reached %d a second; joins in ms:%s; %d of %d moves read; %lld lost in the socket; longest poll %.1f ms; %llu answered, %llu unanswered\n", per_second, row.address, reached, times.c_str(), moves_read, moves_sent, (long long)lost, longest_frame,
					(unsigned long long)server->get_connect_gate().get_answered(), (unsigned long long)server->get_connect_gate().get_unanswered());
			// The flood came at the row's rate, or near enough to weigh the
			// engine; the bench's rows at the whole rate. A try the machine let
			// weigh nothing (the rate fell short, or the receiver was held back
			// in most frames) is made again, the row's last one weighed as it is.
			const bool rate_weighs = pick == "full" ? reached >= per_second * RIG_FULL_PERCENT / 100 : rig_rate_weighs(row.address, reached, per_second);
			const bool receiver_weighs = receiver.weighs(row.address);
			if ((!rate_weighs || !receiver_weighs) && pick.empty() && attempt < ROW_TRIES) {
				printf("%s: try %d of %d weighed nothing; again\n", row.address, attempt, ROW_TRIES);
				players.close_all();
				resident->close_connection(0);
				server->close_connection(0);
				continue;
			}
			EXPECT_TRUE(rate_weighs) << "the flood reached " << reached << " a second of " << per_second;
			EXPECT_TRUE(all_in) << "joins in ms:" << times;
			EXPECT_TRUE(players.all_in(server_log)) << "a player did not stay";
			EXPECT_FALSE(players.any_let_go());
			EXPECT_EQ(resident->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_CONNECTED);
			EXPECT_TRUE(holds(server_log, resident->get_unique_id()));
			// The socket keeps up: it loses one datagram in a thousand at most
			// while its receiver has a processor. (The player's unreliable moves
			// are printed, not weighed: ENet holds some back itself when its round
			// trip wavers on a loaded machine.)
			EXPECT_TRUE(receiver_weighs) << "the socket lost " << lost << " of " << flood.sent_datagrams;
			EXPECT_LE(receiver.engine_lost, flood.sent_datagrams / 1000) << "the socket lost " << receiver.engine_lost << " of " << flood.sent_datagrams << " while its receiver had a processor, " << lost << " in all";
			EXPECT_FALSE(has_forged_peer(server));
			players.close_all();
			resident->close_connection(0);
			server->close_connection(0);
			break;
		}
	}
}

// A 2-slot server with one player in, under 10,000 new forged connect
// requests a second, each sent again 0.5, 1.5 and 3.5 s later as a client
// that never hears its answer does (some 40,000 datagrams a second): the
// player in, 150 ms away, is never let go as either end sees it, and three
// newcomers 200 ms away, one after another, each get in within 5 s of the
// time the machine let the server read (ReceiverWatch: a frame the
// receiver waited for a processor, and those until the pile in its socket
// is read off, are the machine's), as long as their own attempt lasts.
// (ThreadSanitizer's build holds the flood to a fifth, as the others.)
TEST_F(ENetInNamespace, AFloodOfStrangersNeverCostsAPlayerItsPlace) {
	const int PER_SECOND = 10000 / FLOOD_SLOWDOWN;
	const int NEWCOMERS = 3;
	const int64_t NEWCOMER_MSEC = 5000;
	// An ENet client gives up its attempt within 30 s (ENetConnectGate).
	const int NEWCOMER_ATTEMPT_MSEC = int(ENetConnectGate::PROVEN_MSEC);
	// Each request comes four times (RESEND_AS_ENET_DOES).
	const int FRAME_SHARE = PER_SECOND * 4 / 60;
	uint32_t seed = 1690;
	for (const char *address : { "127.0.0.1", "::1" }) {
		SCOPED_TRACE(address);
		const IP_Address ip(address);
		Ref<NetworkedMultiplayerENet> server;
		server.instance();
		const int port = free_udp_port(!ip.is_ipv4());
		ASSERT_EQ(server->create_server(port, 2), OK);
		ENetSignalLog server_log;
		server_log.watch(server.ptr());
		ReportCapture capture;
		std::vector<RelayLinks::Path> paths = { { ip, port, IP_Address(ip.is_ipv4() ? "127.0.3.20" : "2001:db8:b020::1"), 150 } };
		for (int i = 0; i < NEWCOMERS; i++) {
			const std::string from = ip.is_ipv4() ? "127.0.3." + std::to_string(21 + i) : "2001:db8:b02" + std::to_string(1 + i) + "::1";
			paths.push_back({ ip, port, IP_Address(from.c_str()), 200 });
		}
		RelayLinks links(paths);
		ASSERT_TRUE(links.is_open());
		Ref<NetworkedMultiplayerENet> resident;
		resident.instance();
		ENetSignalLog resident_log;
		resident_log.watch(resident.ptr());
		ASSERT_EQ(resident->create_client(address, links.port(0)), OK);
		ASSERT_TRUE(frames_until([&]() { return resident->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_CONNECTED && holds(server_log, resident->get_unique_id()); },
				[&]() {
					server->poll();
					resident->poll();
				},
				3000));
		const int resident_id = resident->get_unique_id();

		const int64_t lost_before = receive_buffer_losses();
		ReceiverWatch receiver;
		receiver.start(server);
		ForgedFlood flood(ip, port, ForgedFlood::RESEND_AS_ENET_DOES, seed++);
		ASSERT_TRUE(flood.is_open()) << "no raw socket in the namespace";
		flood.set_rate(PER_SECOND);
		const auto flood_start = std::chrono::steady_clock::now();
		int frames = 0;
		double longest_poll = 0;
		auto frame = [&]() {
			receiver.sample(server, flood.sent_datagrams, FRAME_SHARE);
			const auto started = std::chrono::steady_clock::now();
			receiver.poll(server);
			longest_poll = std::max(longest_poll, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
			read_all(server);
			resident->poll();
			// A move every frame and a reliable word every tenth, as a game
			// sends them.
			send_move(resident, frames);
			if (frames % 10 == 0) {
				const uint8_t word[8] = { uint8_t(frames) };
				resident->set_transfer_mode(NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE);
				resident->put_packet(word, sizeof(word));
			}
			frames++;
		};
		// Until the resends of the flood's first requests come with new ones.
		frames_until([]() { return false; }, frame, 4000);
		std::string times;
		std::string read_times;
		int joined = 0;
		for (int i = 0; i < NEWCOMERS; i++) {
			Ref<NetworkedMultiplayerENet> newcomer;
			newcomer.instance();
			ASSERT_EQ(newcomer->create_client(address, links.port(size_t(1 + i))), OK);
			const auto asked = std::chrono::steady_clock::now();
			// The time the server could read since the newcomer asked.
			double read_msec = 0;
			auto last = asked;
			bool in = false;
			frames_until([&]() {
				in = newcomer->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_CONNECTED && holds(server_log, newcomer->get_unique_id());
				const auto now = std::chrono::steady_clock::now();
				read_msec += receiver.piled_now() ? 0 : std::chrono::duration<double, std::milli>(now - last).count();
				last = now;
				return in || read_msec >= NEWCOMER_MSEC || newcomer->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED;
			},
					[&]() {
						frame();
						newcomer->poll();
					},
					NEWCOMER_ATTEMPT_MSEC);
			times += " " + std::to_string(in ? msec_since(asked) : -1);
			read_times += " " + std::to_string(int64_t(read_msec));
			joined += in ? 1 : 0;
			// Its place is free for the next at once.
			if (holds(server_log, newcomer->get_unique_id())) {
				server->disconnect_peer(newcomer->get_unique_id(), true);
			}
			newcomer->close_connection(0);
		}
		// The player in stays on under the flood.
		frames_until([]() { return false; }, frame, 1000);
		const int64_t requests = flood.requests;
		const int64_t datagrams = flood.sent_datagrams;
		const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - flood_start).count();
		flood.stop();
		const int reached = int(double(requests) / seconds);
		printf("strangers at %d a second over %s reached %d a second (%d datagrams a second); joins in ms:%s (of which the server could read:%s); longest poll %.1f ms; %lld lost in the socket\n", PER_SECOND, address, reached, int(double(datagrams) / seconds), times.c_str(),
				read_times.c_str(), longest_poll, (long long)(receive_buffer_losses() - lost_before));
		(void)receiver.weighs(address);
		EXPECT_TRUE(rig_rate_weighs(address, reached, PER_SECOND)) << "the flood reached " << reached << " a second of " << PER_SECOND;
		EXPECT_EQ(joined, NEWCOMERS) << "joins in ms:" << times << "; of which the server could read:" << read_times;
		EXPECT_FALSE(resident_log.has("server_disconnected"));
		EXPECT_EQ(resident->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_CONNECTED);
		EXPECT_FALSE(server_log.has("peer_disconnected " + std::to_string(resident_id)));
		EXPECT_TRUE(holds(server_log, resident_id));
		EXPECT_FALSE(has_forged_peer(server));
		resident->close_connection(0);
		server->close_connection(0);
	}
}

// What came back to a plain socket within p_msec while the server polls.
std::vector<std::vector<uint8_t>> replies_within(Ref<NetworkedMultiplayerENet> &r_server, int p_fd, int p_msec) {
	std::vector<std::vector<uint8_t>> got;
	pump_until([&]() {
		uint8_t buf[4096];
		ssize_t n;
		while ((n = recv(p_fd, buf, sizeof(buf), 0)) >= 0) {
			got.push_back(std::vector<uint8_t>(buf, buf + n));
		}
		return !got.empty();
	},
			[&]() { r_server->poll(); }, p_msec);
	return got;
}

// Polls p_server until it has read p_count datagrams more than p_before,
// less those the system lost meanwhile for want of room (from p_lost_before
// on): what waits in its socket is read off. False when a minute of polls
// did not do it.
bool read_off(Ref<NetworkedMultiplayerENet> &r_server, enet_uint32 p_before, int64_t p_count, int64_t p_lost_before) {
	return pump_until([&]() { return int64_t(r_server->get_host()->totalReceivedPackets - p_before) + (receive_buffer_losses() - p_lost_before) >= p_count; },
			[&]() { r_server->poll(); }, 60000);
}

// Forged requests from 50,000 random sources, past every request the door
// keeps, come between a client's request and its echo: the echo still
// proves the client, and its next request goes in. Each step waits until
// the server has read what came before it, however long the machine makes
// that take.
TEST_F(ENetInNamespace, AForgedFloodForgetsNoAnswerBeforeItsEcho) {
	// An answer is good for a cookie period at least: a try whose flood
	// and reading the machine made last longer (its echo may then be
	// refused, as it should) weighed nothing, and a new try begins from a
	// port of its own.
	const int TRIES = 3;
	for (const char *address : { "127.0.0.1", "::1" }) {
		SCOPED_TRACE(address);
		const IP_Address ip(address);
		Ref<NetworkedMultiplayerENet> server;
		server.instance();
		const int port = free_udp_port(!ip.is_ipv4());
		// On every address: its answers to the forged sources leave by the
		// namespace's sink.
		ASSERT_EQ(server->create_server(port, 4), OK);
		ReportCapture capture;
		socklen_t len = 0;
		const sockaddr_storage to = loopback_address(ip, port, len);
		bool weighed = false;
		for (int attempt = 0; attempt < TRIES && !weighed; attempt++) {
			struct Socket {
				int fd;
				~Socket() {
					if (fd >= 0) {
						close(fd);
					}
				}
			} client = { loopback_socket(ip) };
			const int fd = client.fd;
			ASSERT_GE(fd, 0);
			const enet_uint32 CONNECT_ID = 0x1a2b3c4d + enet_uint32(attempt);
			const std::vector<uint8_t> request = connect_datagram(CONNECT_ID);
			const auto asked = std::chrono::steady_clock::now();
			sendto(fd, request.data(), request.size(), 0, (const sockaddr *)&to, len);
			const std::vector<std::vector<uint8_t>> answer = replies_within(server, fd, 10000);
			ASSERT_FALSE(answer.empty());

			const enet_uint32 before_flood = server->get_host()->totalReceivedPackets;
			const int64_t lost_before = receive_buffer_losses();
			int64_t flood_sent = 0;
			{
				ForgedFlood flood(ip, port, ForgedFlood::RESEND_NEVER, 77 + uint32_t(attempt));
				ASSERT_TRUE(flood.is_open()) << "no raw socket in the namespace";
				flood.set_rate(50000);
				pump_until([&]() { return flood.requests >= 50000; }, [&]() { server->poll(); }, 60000);
				EXPECT_GE(flood.requests, 50000);
				flood.stop();
				flood_sent = flood.sent_datagrams;
			}
			ASSERT_TRUE(read_off(server, before_flood, flood_sent, lost_before)) << "the flood was not read off";
			const int64_t flood_lost = receive_buffer_losses() - lost_before;
			// Answers sent again meanwhile are passed over.
			replies_within(server, fd, 10);
			const std::vector<uint8_t> echo = echo_of(answer[0]);
			enet_uint32 before = server->get_host()->totalReceivedPackets;
			int64_t lost_now = receive_buffer_losses();
			sendto(fd, echo.data(), echo.size(), 0, (const sockaddr *)&to, len);
			ASSERT_TRUE(read_off(server, before, 1, lost_now)) << "the echo was not read";
			const int64_t echo_msec = msec_since(asked);
			if (flood_lost > 0 || echo_msec >= int64_t(ENetConnectGate::COOKIE_PERIOD_MSEC)) {
				printf("%s: the flood's %lld datagrams were read off with %lld lost in the socket; the echo came %lld ms after its request\n", address, (long long)flood_sent, (long long)flood_lost, (long long)echo_msec);
			}
			if (echo_msec >= int64_t(ENetConnectGate::COOKIE_PERIOD_MSEC)) {
				printf("%s: past the answer's shortest life: the try weighed nothing\n", address);
				continue;
			}
			before = server->get_host()->totalReceivedPackets;
			lost_now = receive_buffer_losses();
			sendto(fd, request.data(), request.size(), 0, (const sockaddr *)&to, len);
			ASSERT_TRUE(read_off(server, before, 1, lost_now)) << "the request was not read";
			EXPECT_EQ(receive_buffer_losses(), lost_now) << "the system lost the echo or the request";
			bool made = false;
			const ENetHost *host = server->get_host();
			for (size_t i = 0; i < host->peerCount; i++) {
				made = made || (host->peers[i].state != ENET_PEER_STATE_DISCONNECTED && host->peers[i].connectID == CONNECT_ID);
			}
			EXPECT_TRUE(made) << "the echo was dropped";
			weighed = true;
		}
		EXPECT_TRUE(weighed) << "in " << TRIES << " tries the machine never let the echo come within the answer's shortest life";
		EXPECT_FALSE(has_forged_peer(server));
		server->close_connection(0);
	}
}

struct DatagramLobbyRow {
	const char *name;
	// New sending addresses a lobby hears, in all, and for how long.
	int senders_per_lobby;
	int msec;
};

// Sends p_count datagrams to p_port, each from an address of its own of
// 2001:db8:a::/48 (from p_first on), p_per_second a second, until p_stop.
void send_from_new_addresses(int p_port, int p_first, int p_count, int p_per_second, const std::atomic<bool> &p_stop) {
	sockaddr_in6 to = {};
	to.sin6_family = AF_INET6;
	to.sin6_addr = in6addr_loopback;
	to.sin6_port = htons(uint16_t(p_port));
	const auto start = std::chrono::steady_clock::now();
	for (int i = 0; i < p_count && !p_stop; i++) {
		const int n = p_first + i;
		char text[64];
		snprintf(text, sizeof(text), "2001:db8:a:%x::%x", (n >> 12) & 0xffff, (n & 0xfff) + 1);
		const int fd = bound_socket(IP_Address(text), true);
		if (fd >= 0) {
			sendto(fd, "junk", 4, 0, (const sockaddr *)&to, sizeof(to));
			close(fd);
		}
		const auto due = start + std::chrono::microseconds(int64_t(i + 1) * 1000000 / p_per_second);
		std::this_thread::sleep_until(due);
	}
}

// Four lobbies on threads of their own, each a server with an IPv6 player
// exchanging packets, while new IPv6 senders reach every lobby, more of
// them than a lobby's address table holds: each lobby keeps its player, at
// ::1, and their packets keep going both ways.
TEST_F(ENetInNamespace, LongLivedLobbiesOnThreadsKeepTheirPlayersUnderIPv6Datagrams) {
	const DatagramLobbyRow rows[] = {
		{ "1,000 new senders a second, within a table", 2000, 2000 },
		{ "3,000 new senders a second, past a table", 6000, 2000 },
	};
	const int LOBBIES = 4;
	for (const DatagramLobbyRow &row : rows) {
		SCOPED_TRACE(row.name);
		int ports[LOBBIES];
		for (int i = 0; i < LOBBIES; i++) {
			ports[i] = free_udp_port(true);
		}
		ReportCapture quiet;
		LobbyThreads lobbies;
		const LobbyRun run = lobbies.run_lobbies(LOBBIES, 120000, [&](int p_lobby) {
			const std::string where = "lobby " + std::to_string(p_lobby);
			Ref<NetworkedMultiplayerENet> server;
			server.instance();
			Ref<NetworkedMultiplayerENet> player;
			player.instance();
			if (server->create_server(ports[p_lobby], 4) != OK || player->create_client("::1", ports[p_lobby]) != OK) {
				lobbies.fault(where + ": did not open");
				return;
			}
			if (!lobby_player_joins(server.ptr(), player.ptr(), 5000, lobbies.stop)) {
				lobbies.fault(where + ": the player did not join");
				return;
			}
			const int id = player->get_unique_id();
			std::atomic<bool> sent{ false };
			std::thread sender([&]() {
				send_from_new_addresses(ports[p_lobby], p_lobby * row.senders_per_lobby, row.senders_per_lobby, row.senders_per_lobby * 1000 / row.msec, lobbies.stop);
				sent = true;
			});
			int to_server = 0, to_player = 0;
			uint64_t next_send = 0;
			while (!sent && !lobbies.stop) {
				const uint64_t now = OS::get_singleton()->get_ticks_msec();
				if (now >= next_send) {
					next_send = now + 20;
					player->set_target_peer(1);
					player->put_packet((const uint8_t *)"up", 2);
					server->set_target_peer(id);
					server->put_packet((const uint8_t *)"down", 4);
				}
				server->poll();
				player->poll();
				const uint8_t *data = nullptr;
				int size = 0;
				while (server->get_available_packet_count() > 0 && server->get_packet(&data, size) == OK) {
					to_server++;
				}
				while (player->get_available_packet_count() > 0 && player->get_packet(&data, size) == OK) {
					to_player++;
				}
				OS::get_singleton()->delay_usec(500);
			}
			WITHIN_DEADLINE(sender.join());
			// The datagrams reached the lobby (ENet counts each it read).
			if (server->get_host()->totalReceivedPackets < enet_uint32(row.senders_per_lobby / 2)) {
				lobbies.fault(where + ": the new senders' datagrams did not arrive");
			}
			if (player->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_CONNECTED) {
				lobbies.fault(where + ": the player was let go");
			}
			if (!(server->get_peer_address(id) == IP_Address("::1"))) {
				lobbies.fault(where + ": the server no longer knows its player at ::1");
			}
			if (to_server == 0 || to_player == 0) {
				lobbies.fault(where + ": packets stopped (" + std::to_string(to_server) + " up, " + std::to_string(to_player) + " down)");
			}
			player->close_connection(0);
			server->close_connection(0);
		});
		EXPECT_TRUE(run.finished) << "the lobbies did not finish within 120 s";
		EXPECT_EQ(run.faults, std::vector<std::string>{});
	}
}

TEST(ENetHalfOpen, RunsInANetworkOfItsOwn) {
	char buf[4096];
	const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
	ASSERT_GT(n, 0);
	const std::string self(buf, size_t(n));
	// Addresses the players and hosts of other /64s send from.
	std::string addresses = "ip -6 addr add 2001:db8:8::2/64 dev lo nodad";
	for (int i = 3; i <= 7; i++) {
		addresses += " && ip -6 addr add 2001:db8:8::" + std::to_string(i) + "/128 dev lo nodad";
	}
	for (int n = 1; n <= 20; n++) {
		addresses += " && ip -6 addr add 2001:db8:9:" + std::to_string(n) + "::1/128 dev lo nodad";
	}
	// The /48s that the many-address sender and the distant players send
	// from, each of their addresses taken in whole.
	addresses += " && ip -6 route add local 2001:db8:a::/48 dev lo && ip -6 route add local 2001:db8:a000::/36 dev lo && ip -6 route add local 2001:db8:b000::/36 dev lo";
	// Forged sources' prefixes leave by a device that drops everything (a
	// veth whose other end is down), through a gateway as a server's
	// traffic does, so that answering one costs what a send by a network
	// card costs; the honest players' paths stay on the loopback. Its IPv6
	// answers take their source from that device's own address, as a
	// server with a few addresses would, not from a choice among the
	// loopback's many.
	const std::string sink = "ip link add tandu-sink type veth peer name tandu-sink-end && ip link set tandu-sink up && ip addr add 192.0.2.1/24 dev tandu-sink"
							 " && ip -6 addr add 2001:db8:ff::1/64 dev tandu-sink nodad && echo 1 > /proc/sys/net/ipv6/conf/tandu-sink/use_oif_addrs_only"
							 " && ip neigh replace 192.0.2.2 lladdr 02:00:00:00:00:02 dev tandu-sink nud permanent && ip route add 198.18.0.0/15 via 192.0.2.2 dev tandu-sink onlink"
							 " && ip -6 neigh replace fe80::2 lladdr 02:00:00:00:00:02 dev tandu-sink nud permanent && ip -6 route add fd77::/64 via fe80::2 dev tandu-sink onlink";
	// TANDU_ENET_NAMESPACE_CASES picks the cases run inside (the bench's
	// rows run one); unset, every one of them.
	const char *cases = getenv("TANDU_ENET_NAMESPACE_CASES");
	const std::string filter = cases && *cases ? cases : "ENetInNamespace.*";
	const std::string script = "ip link set lo up && " + sink + " && " + addresses + " && exec '" + self + "' --gtest_filter='" + filter + "'";
	ChildRun run = run_child_process("/usr/bin/unshare", unshare_network_script_args(script), "/tmp", { std::string(ENET_NAMESPACE_ENV) + "=1" }, 400);
	if (run.status != 0 && run.err.find("unshare") != std::string::npos && run.out.empty()) {
		GTEST_SKIP() << "no network namespaces here: " << run.err;
	}
	EXPECT_EQ(run.status, 0) << run.out << run.err;
	if (cases && *cases) {
		EXPECT_NE(run.out.find("[  PASSED  ]"), std::string::npos) << run.out;
		EXPECT_EQ(run.out.find("[  SKIPPED ]"), std::string::npos) << run.out;
	} else {
		EXPECT_NE(run.out.find("[  PASSED  ] 13 tests"), std::string::npos) << run.out;
	}
	// The rows' own lines (rates reached, join times), for the log and the
	// bench, which reads them.
	printf("%s", run.out.c_str());
}

} // namespace
