// The ENet peer against a pair of hosts on the system's own ENet (its own
// platform layer), which runs in a child process: this binary's ENet runs on
// the engine's socket layer. Both send the same number of packets of the
// same size, with the same flags and channel, client to server on
// 127.0.0.1 in batches of 100 that the server takes before the next goes.
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/class_db.h"
#include "core/os/os.h"
#include "modules/enet/networked_multiplayer_enet.h"
#include "modules/enet/register_types.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const int ENET_BENCH_PACKETS = 20000;

int enet_bench_free_port() {
	int fd = socket(AF_INET, SOCK_DGRAM, 0);
	sockaddr_in a = {};
	a.sin_family = AF_INET;
	a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t len = sizeof(a);
	bind(fd, (sockaddr *)&a, len);
	getsockname(fd, (sockaddr *)&a, &len);
	close(fd);
	return ntohs(a.sin_port);
}

std::string enet_bench_dir() {
	char buf[4096];
	ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
	std::string self(buf, n > 0 ? size_t(n) : 0);
	return self.substr(0, self.rfind('/') + 1);
}

void set_enet_counters(benchmark::State &state, int p_size) {
	state.counters["packets/s"] = benchmark::Counter(double(ENET_BENCH_PACKETS), benchmark::Counter::kIsIterationInvariantRate);
	state.counters["bytes/s"] = benchmark::Counter(double(ENET_BENCH_PACKETS) * p_size, benchmark::Counter::kIsIterationInvariantRate);
}

void enet_engine(benchmark::State &state, bool p_reliable, int p_size) {
	bench_ensure_core();
	bench_ensure_os(Size2(64, 64), false);
	if (!ClassDB::class_exists("NetworkedMultiplayerENet")) {
		register_enet_types();
	}
	const int size = p_size;
	for (auto _ : state) {
		Ref<NetworkedMultiplayerENet> server, client;
		server.instance();
		client.instance();
		int port = enet_bench_free_port();
		server->set_bind_ip(IP_Address("127.0.0.1"));
		server->create_server(port, 4);
		client->create_client("127.0.0.1", port);
		for (int i = 0; i < 5000 && client->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_CONNECTED; i++) {
			server->poll();
			client->poll();
		}
		for (int i = 0; i < 50; i++) {
			server->poll();
			client->poll();
		}
		client->set_target_peer(1);
		client->set_transfer_mode(p_reliable ? NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE : NetworkedMultiplayerPeer::TRANSFER_MODE_UNRELIABLE);
		std::vector<uint8_t> payload(size_t(size), 0);
		const uint8_t *data;
		int got_size;
		auto start = std::chrono::steady_clock::now();
		int sent = 0, received = 0;
		long long guard = 0;
		while (received < ENET_BENCH_PACKETS && guard++ < 100000000LL) {
			if (sent == received) {
				for (int i = 0; i < 100 && sent < ENET_BENCH_PACKETS; i++, sent++) {
					client->put_packet(payload.data(), size);
				}
			}
			server->poll();
			while (server->get_available_packet_count() > 0) {
				server->get_packet(&data, got_size);
				received++;
			}
			client->poll();
			if (!p_reliable && guard % 1000 == 0) {
				received = sent;
			}
		}
		state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
		client->close_connection(0);
		server->close_connection(0);
	}
	set_enet_counters(state, size);
}

void enet_stock(benchmark::State &state, bool p_reliable, int p_size) {
	const int size = p_size;
	for (auto _ : state) {
		std::string cmd = "'" + enet_bench_dir() + "enet_stock_pair' " + std::to_string(enet_bench_free_port()) + " " + std::to_string(size) + " " +
				std::to_string(ENET_BENCH_PACKETS) + " " + (p_reliable ? "1" : "0");
		FILE *f = popen(cmd.c_str(), "r");
		long long ns = 0;
		if (!f || fscanf(f, "%lld", &ns) != 1) {
			state.SkipWithError("the stock pair did not run");
		}
		if (f) {
			pclose(f);
		}
		state.SetIterationTime(double(ns) / 1e9);
	}
	set_enet_counters(state, size);
}

template <int SIZE>
void BM_ENetReliable(benchmark::State &state) {
	enet_engine(state, true, SIZE);
}
template <int SIZE>
void BM_ENetReliableStock(benchmark::State &state) {
	enet_stock(state, true, SIZE);
}
template <int SIZE>
void BM_ENetUnreliable(benchmark::State &state) {
	enet_engine(state, false, SIZE);
}
template <int SIZE>
void BM_ENetUnreliableStock(benchmark::State &state) {
	enet_stock(state, false, SIZE);
}

} // namespace

BENCHMARK(BM_ENetReliable<64>)->Name("enet_reliable_64/engine")->UseManualTime()->Iterations(3);
BENCHMARK(BM_ENetReliableStock<64>)->Name("enet_reliable_64/peer")->UseManualTime()->Iterations(3);
BENCHMARK(BM_ENetReliable<1024>)->Name("enet_reliable_1024/engine")->UseManualTime()->Iterations(3);
BENCHMARK(BM_ENetReliableStock<1024>)->Name("enet_reliable_1024/peer")->UseManualTime()->Iterations(3);
BENCHMARK(BM_ENetUnreliable<64>)->Name("enet_unreliable_64/engine")->UseManualTime()->Iterations(3);
BENCHMARK(BM_ENetUnreliableStock<64>)->Name("enet_unreliable_64/peer")->UseManualTime()->Iterations(3);
