// What a connect request costs an ENet server, against a stock ENet server
// on the system's own library and platform layer (bench/enet_stock_pair, a
// child process).
// - enet_forged_connect: 4,000 connect requests that are never finished,
//   each its own connect id, sent from a plain socket in batches of 200; the
//   time from the first service after a batch to the last datagram read,
//   per request. The engine's server answers each with a proof request and
//   keeps no peer; the stock one makes a peer for each and answers it.
// - enet_honest_handshake: 100 handshakes one after another, each from a new
//   client host on the loopback, timed from the connect call to the
//   server's connect event, per handshake. The engine's takes a round trip
//   more (the proof) than the stock one.
// - enet_poll_under_flood: the longest poll of a 32-player server run at 60
//   frames a second for 2 s while one socket sends it 100,000 connect
//   requests a second, each its own connect id, against a floor: a plain
//   socket under the same flood read empty every frame, the least any
//   server must do to keep up.
// - enet_ipv6_new_sender: the address table entry of a new IPv6 sender
//   while a 32-player server's 288 peer slots are watched and the table is
//   full (a forged flood from a /64), against a floor of hashing the
//   address into a fixed array.
// - enet_join_under_flood: an engine client's join to a 32-player server
//   run at 60 frames a second, from the connect call to the server's
//   connect event, while 100,000 connect requests a second come from 256
//   sources across the IPv4 loopback's /8 (each answered, none echoed),
//   against a floor: the same join to the same server with no flood. The
//   engine side also prints the longest frame (the server's poll) of the
//   second the join runs in, and the requests the flood reached a second.
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/class_db.h"
#include "core/os/os.h"
#include "core/hashfuncs.h"
#include "modules/enet/enet_socket_layer.h"
#include "modules/enet/networked_multiplayer_enet.h"
#include "modules/enet/register_types.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

const int FORGED_REQUESTS = 4000;
const int FORGED_BATCH = 200;
const int HANDSHAKES = 100;

// The IPv4 loopback at p_port (0: a port of the system's choosing).
sockaddr_in connect_bench_loopback(int p_port) {
	sockaddr_in a = {};
	a.sin_family = AF_INET;
	a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	a.sin_port = htons(uint16_t(p_port));
	return a;
}

// Binds the socket to a loopback port of the system's choosing; the port.
int connect_bench_bind(int p_fd) {
	sockaddr_in a = connect_bench_loopback(0);
	socklen_t len = sizeof(a);
	bind(p_fd, (sockaddr *)&a, len);
	getsockname(p_fd, (sockaddr *)&a, &len);
	return ntohs(a.sin_port);
}

int connect_bench_free_port() {
	const int fd = socket(AF_INET, SOCK_DGRAM, 0);
	const int port = connect_bench_bind(fd);
	close(fd);
	return port;
}

std::string connect_bench_dir() {
	char buf[4096];
	ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
	std::string self(buf, n > 0 ? size_t(n) : 0);
	return self.substr(0, self.rfind('/') + 1);
}

void connect_bench_setup() {
	bench_ensure_core();
	bench_ensure_os(Size2(64, 64), false);
	if (!ClassDB::class_exists("NetworkedMultiplayerENet")) {
		register_enet_types();
	}
}

// The engine's server for 32 players on a free port of the IPv4 loopback.
Ref<NetworkedMultiplayerENet> connect_bench_server(int &r_port) {
	Ref<NetworkedMultiplayerENet> server;
	server.instance();
	r_port = connect_bench_free_port();
	server->set_bind_ip(IP_Address("127.0.0.1"));
	server->create_server(r_port, 32);
	return server;
}

// A client's first datagram, as the stock pair writes it.
size_t forged_request(uint8_t *r_out, uint32_t p_connect_id) {
	memset(r_out, 0, 52);
	r_out[0] = 0x8f;
	r_out[1] = 0xff;
	r_out[3] = 1;
	r_out[4] = ENET_PROTOCOL_COMMAND_CONNECT | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE;
	r_out[5] = 0xff;
	r_out[7] = 1;
	r_out[10] = 0xff;
	r_out[11] = 0xff;
	r_out[14] = 0x05;
	r_out[15] = 0x78;
	r_out[17] = 0x01;
	r_out[23] = 3;
	r_out[34] = 0x13;
	r_out[35] = 0x88;
	r_out[39] = 2;
	r_out[43] = 2;
	memcpy(r_out + 44, &p_connect_id, 4);
	r_out[51] = 7;
	return 52;
}

double stock_ns(const std::string &p_mode, int p_count, benchmark::State &p_state) {
	const std::string cmd = "'" + connect_bench_dir() + "enet_stock_pair' " + p_mode + " " + std::to_string(connect_bench_free_port()) + " " + std::to_string(p_count);
	FILE *f = popen(cmd.c_str(), "r");
	long long ns = 0;
	if (!f || fscanf(f, "%lld", &ns) != 1) {
		p_state.SkipWithError("the stock pair did not run");
	}
	if (f) {
		pclose(f);
	}
	return double(ns);
}

void BM_ENetForgedConnect(benchmark::State &state) {
	connect_bench_setup();
	for (auto _ : state) {
		int port = 0;
		Ref<NetworkedMultiplayerENet> server = connect_bench_server(port);
		const int fd = socket(AF_INET, SOCK_DGRAM, 0);
		const sockaddr_in to = connect_bench_loopback(port);
		double seconds = 0;
		uint8_t request[52];
		for (int sent = 0; sent < FORGED_REQUESTS;) {
			const uint32_t before = server->get_host()->totalReceivedPackets;
			for (int i = 0; i < FORGED_BATCH; i++, sent++) {
				const size_t n = forged_request(request, uint32_t(sent + 1));
				sendto(fd, request, n, 0, (const sockaddr *)&to, sizeof(to));
			}
			const auto start = std::chrono::steady_clock::now();
			for (int guard = 0; guard < 1000000 && server->get_host()->totalReceivedPackets - before < uint32_t(FORGED_BATCH); guard++) {
				server->poll();
			}
			seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		}
		state.SetIterationTime(seconds / FORGED_REQUESTS);
		close(fd);
		server->close_connection(0);
	}
}

void BM_ENetForgedConnectStock(benchmark::State &state) {
	for (auto _ : state) {
		state.SetIterationTime(stock_ns("forged", FORGED_REQUESTS, state) / 1e9 / FORGED_REQUESTS);
	}
}

bool server_holds_a_client(const Ref<NetworkedMultiplayerENet> &p_server) {
	const ENetHost *host = p_server->get_host();
	for (size_t i = 0; i < host->peerCount; i++) {
		if (host->peers[i].state == ENET_PEER_STATE_CONNECTED) {
			return true;
		}
	}
	return false;
}

void BM_ENetHonestHandshake(benchmark::State &state) {
	connect_bench_setup();
	for (auto _ : state) {
		int port = 0;
		Ref<NetworkedMultiplayerENet> server = connect_bench_server(port);
		double seconds = 0;
		for (int n = 0; n < HANDSHAKES; n++) {
			Ref<NetworkedMultiplayerENet> client;
			client.instance();
			const auto start = std::chrono::steady_clock::now();
			client->create_client("127.0.0.1", port);
			for (int guard = 0; guard < 1000000 && !server_holds_a_client(server); guard++) {
				client->poll();
				server->poll();
			}
			seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
			client->close_connection(0);
			for (int guard = 0; guard < 1000000 && server_holds_a_client(server); guard++) {
				server->poll();
			}
		}
		state.SetIterationTime(seconds / HANDSHAKES);
		server->close_connection(0);
	}
}

void BM_ENetHonestHandshakeStock(benchmark::State &state) {
	for (auto _ : state) {
		state.SetIterationTime(stock_ns("handshake", HANDSHAKES, state) / 1e9 / HANDSHAKES);
	}
}

const int NEW_SENDERS = 100000;

void new_sender_address(uint8_t *r_ip16, uint32_t p_n) {
	memset(r_ip16, 0, 16);
	r_ip16[0] = 0xfd;
	for (int k = 0; k < 4; k++) {
		r_ip16[12 + k] = uint8_t(p_n >> (8 * k));
	}
}

void BM_ENetIPv6NewSender(benchmark::State &state) {
	connect_bench_setup();
	Ref<NetworkedMultiplayerENet> server;
	server.instance();
	server->create_server(connect_bench_free_port(), 32);
	uint32_t n = 0;
	uint8_t ip[16];
	ENetAddress address = {};
	for (auto _ : state) {
		for (int i = 0; i < NEW_SENDERS; i++) {
			new_sender_address(ip, n++);
			enet_layer::set_address_ip(server->get_host(), &address, ip);
		}
		benchmark::DoNotOptimize(address.host);
	}
	state.counters["ns/sender"] = benchmark::Counter(double(NEW_SENDERS), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
	server->close_connection(0);
}

void BM_ENetIPv6NewSenderFloor(benchmark::State &state) {
	static uint32_t table[enet_layer::MAX_IPV6_ENDPOINTS];
	uint32_t n = 0;
	uint8_t ip[16];
	for (auto _ : state) {
		for (int i = 0; i < NEW_SENDERS; i++) {
			new_sender_address(ip, n++);
			const uint32_t h = hash_djb2_buffer(ip, 16);
			table[h % enet_layer::MAX_IPV6_ENDPOINTS] = n;
		}
		benchmark::DoNotOptimize(table[0]);
	}
	state.counters["ns/sender"] = benchmark::Counter(double(NEW_SENDERS), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

const int FLOOD_PER_SECOND = 100000;
const int FLOOD_FRAMES = 120;

// Sends forged requests to the port at FLOOD_PER_SECOND from a thread of
// its own while it lives.
class RequestFlood {
	std::thread thread;
	std::atomic<bool> stop_asked{ false };

public:
	std::atomic<int64_t> sent{ 0 };

	explicit RequestFlood(int p_port) {
		thread = std::thread([this, p_port]() {
			const int fd = socket(AF_INET, SOCK_DGRAM, 0);
			const sockaddr_in to = connect_bench_loopback(p_port);
			uint8_t request[52];
			const auto start = std::chrono::steady_clock::now();
			while (!stop_asked) {
				const int64_t usec = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
				for (const int64_t due = usec * FLOOD_PER_SECOND / 1000000; sent < due; sent++) {
					const size_t n = forged_request(request, uint32_t(sent + 1));
					sendto(fd, request, n, MSG_DONTWAIT, (const sockaddr *)&to, sizeof(to));
				}
				std::this_thread::sleep_for(std::chrono::microseconds(200));
			}
			close(fd);
		});
	}
	~RequestFlood() {
		stop_asked = true;
		thread.join();
	}
};

// The longest of the frame's step, run at 60 frames a second.
template <class F>
double longest_frame_step_for(int p_frames, F p_step) {
	double longest = 0;
	auto next = std::chrono::steady_clock::now();
	for (int frame = 0; frame < p_frames; frame++) {
		next += std::chrono::microseconds(16667);
		std::this_thread::sleep_until(next);
		const auto start = std::chrono::steady_clock::now();
		p_step();
		longest = std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
	}
	return longest;
}

template <class F>
double longest_frame_step(F p_step) {
	return longest_frame_step_for(FLOOD_FRAMES, p_step);
}

void BM_ENetPollUnderFlood(benchmark::State &state) {
	connect_bench_setup();
	for (auto _ : state) {
		int port = 0;
		Ref<NetworkedMultiplayerENet> server = connect_bench_server(port);
		double longest = 0;
		{
			RequestFlood flood(port);
			longest = longest_frame_step([&]() { server->poll(); });
		}
		state.SetIterationTime(longest);
		server->close_connection(0);
	}
}

void BM_ENetPollUnderFloodFloor(benchmark::State &state) {
	for (auto _ : state) {
		const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
		const int buffer = 4 * 1024 * 1024;
		setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof(buffer));
		const int port = connect_bench_bind(fd);
		double longest = 0;
		{
			RequestFlood flood(port);
			longest = longest_frame_step([&]() {
				uint8_t buf[4096];
				while (recv(fd, buf, sizeof(buf), 0) >= 0) {
				}
			});
		}
		state.SetIterationTime(longest);
		close(fd);
	}
}

// Sends connect requests at FLOOD_PER_SECOND from JOIN_FLOOD_SOURCES
// sockets, each bound to an address of its own in 127.0.0.0/8, from a
// thread of its own while it lives; what comes back to them is left to
// overflow.
const int JOIN_FLOOD_SOURCES = 256;

class SpreadRequestFlood {
	std::thread thread;
	std::atomic<bool> stop_asked{ false };

public:
	std::atomic<int64_t> sent{ 0 };

	explicit SpreadRequestFlood(int p_port) {
		thread = std::thread([this, p_port]() {
			std::vector<int> sources;
			for (int i = 0; i < JOIN_FLOOD_SOURCES; i++) {
				const int fd = socket(AF_INET, SOCK_DGRAM, 0);
				sockaddr_in from = connect_bench_loopback(0);
				from.sin_addr.s_addr = htonl(0x7f000000u | uint32_t(0x100 + i * 0x10101));
				bind(fd, (const sockaddr *)&from, sizeof(from));
				sources.push_back(fd);
			}
			const sockaddr_in to = connect_bench_loopback(p_port);
			uint8_t request[52];
			const auto start = std::chrono::steady_clock::now();
			while (!stop_asked) {
				const int64_t usec = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
				for (const int64_t due = usec * FLOOD_PER_SECOND / 1000000; sent < due; sent++) {
					const size_t n = forged_request(request, uint32_t(sent + 1));
					sendto(sources[size_t(sent) % sources.size()], request, n, MSG_DONTWAIT, (const sockaddr *)&to, sizeof(to));
				}
				std::this_thread::sleep_for(std::chrono::microseconds(200));
			}
			for (int fd : sources) {
				close(fd);
			}
		});
	}
	~SpreadRequestFlood() {
		stop_asked = true;
		thread.join();
	}
};

// One engine client's join to the server, both run at 60 frames a second;
// the seconds it took (0 when it did not get in within 10 s), and the
// longest of the server's polls meanwhile and for the second after.
double join_at_60_frames(Ref<NetworkedMultiplayerENet> &r_server, int p_port, double &r_longest_poll) {
	Ref<NetworkedMultiplayerENet> client;
	client.instance();
	const auto start = std::chrono::steady_clock::now();
	client->create_client("127.0.0.1", p_port);
	double joined = 0;
	r_longest_poll = 0;
	auto next = start;
	for (int frame = 0; frame < 600 && (joined == 0 || frame < 60); frame++) {
		const auto poll_start = std::chrono::steady_clock::now();
		r_server->poll();
		r_longest_poll = std::max(r_longest_poll, std::chrono::duration<double>(std::chrono::steady_clock::now() - poll_start).count());
		client->poll();
		if (joined == 0 && server_holds_a_client(r_server) && client->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_CONNECTED) {
			joined = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		}
		next += std::chrono::microseconds(16667);
		std::this_thread::sleep_until(next);
	}
	client->close_connection(0);
	return joined;
}

void BM_ENetJoinUnderFlood(benchmark::State &state) {
	connect_bench_setup();
	double longest = 0;
	double reached = 0;
	for (auto _ : state) {
		int port = 0;
		Ref<NetworkedMultiplayerENet> server = connect_bench_server(port);
		double joined = 0;
		double poll = 0;
		{
			SpreadRequestFlood flood(port);
			const auto start = std::chrono::steady_clock::now();
			// The flood runs half a second before the player comes.
			longest = std::max(longest, longest_frame_step_for(30, [&]() { server->poll(); }));
			joined = join_at_60_frames(server, port, poll);
			reached = double(flood.sent) / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		}
		longest = std::max(longest, poll);
		if (joined == 0) {
			state.SkipWithError("the player did not get in within 10 s");
			break;
		}
		state.SetIterationTime(joined);
		server->close_connection(0);
	}
	state.counters["longest_frame_ms"] = longest * 1000;
	state.counters["flood_per_s"] = reached;
}

void BM_ENetJoinUnderFloodFloor(benchmark::State &state) {
	connect_bench_setup();
	for (auto _ : state) {
		int port = 0;
		Ref<NetworkedMultiplayerENet> server = connect_bench_server(port);
		double poll = 0;
		const double joined = join_at_60_frames(server, port, poll);
		if (joined == 0) {
			state.SkipWithError("the player did not get in within 10 s");
			break;
		}
		state.SetIterationTime(joined);
		server->close_connection(0);
	}
}

} // namespace

TANDU_BENCH_FLOOR(enet_ipv6_new_sender, BM_ENetIPv6NewSender, BM_ENetIPv6NewSenderFloor);
BENCHMARK(BM_ENetForgedConnect)->Name("enet_forged_connect/engine")->UseManualTime()->Iterations(5);
BENCHMARK(BM_ENetForgedConnectStock)->Name("enet_forged_connect/peer")->UseManualTime()->Iterations(5);
BENCHMARK(BM_ENetHonestHandshake)->Name("enet_honest_handshake/engine")->UseManualTime()->Iterations(5);
BENCHMARK(BM_ENetHonestHandshakeStock)->Name("enet_honest_handshake/peer")->UseManualTime()->Iterations(5);
BENCHMARK(BM_ENetPollUnderFlood)->Name("enet_poll_under_flood/engine")->UseManualTime()->Iterations(3);
BENCHMARK(BM_ENetPollUnderFloodFloor)->Name("enet_poll_under_flood/floor")->UseManualTime()->Iterations(3);
BENCHMARK(BM_ENetJoinUnderFlood)->Name("enet_join_under_flood/engine")->UseManualTime()->Iterations(3);
BENCHMARK(BM_ENetJoinUnderFloodFloor)->Name("enet_join_under_flood/floor")->UseManualTime()->Iterations(3);
