#include "modules/enet/enet_socket_layer.h"
#include "modules/enet/networked_multiplayer_enet.h"

#include "enet_test_util.h"
#include "support/child_process.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace tandu_test;

namespace {

// Set in the child that runs the tests below inside a network namespace of
// its own, where the bursts reach no one else's ports.
const char *ENET_NAMESPACE_ENV = "TANDU_ENET_IN_NAMESPACE";

// An ENet host that sends one connect request and never answers again: the
// server's peer for it stays half-open until the server lets it go.
struct SilentConnect {
	ENetHost *host = nullptr;

	SilentConnect(const IP_Address &p_server, int p_port) {
		host = enet_host_create(nullptr, 1, NetworkedMultiplayerENet::SYSCH_MAX, 0, 0);
		if (!host) {
			return;
		}
		ENetAddress to = {};
		enet_layer::set_address_ip(&to, p_server);
		to.port = uint16_t(p_port);
		enet_host_connect(host, &to, NetworkedMultiplayerENet::SYSCH_MAX, 0);
		enet_host_flush(host);
	}
	~SilentConnect() {
		if (host) {
			enet_host_destroy(host);
		}
	}
	SilentConnect(const SilentConnect &) = delete;
	SilentConnect &operator=(const SilentConnect &) = delete;
};

int half_open_peers(const Ref<NetworkedMultiplayerENet> &p_server) {
	const ENetHost *host = p_server->get_host();
	int n = 0;
	for (size_t i = 0; i < host->peerCount; i++) {
		n += host->peers[i].state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT ? 1 : 0;
	}
	return n;
}

int lines_about_handshakes(const ReportCapture &p_capture) {
	int n = 0;
	for (const std::string &m : p_capture.messages()) {
		n += m.find("not finished") != std::string::npos ? 1 : 0;
	}
	return n;
}

// Connect requests that are never acknowledged, one per slot and then a
// burst more, keep no player out: a new request takes the place of a
// half-open peer, told once; a player that finished its handshake stays
// through the burst and through the drop of the half-open peers when their
// time is up (ENet's clock moved on, so nothing waits for it).
TEST(ENetInNamespace, ConnectsThatNeverFinishKeepNoPlayerOut) {
	if (!getenv(ENET_NAMESPACE_ENV)) {
		GTEST_SKIP() << "runs inside the network namespace that ENetHalfOpen.RunsInANetworkOfItsOwn makes";
	}
	ensure_enet_registered();
	const int slots = 4;
	for (const char *address : { "127.0.0.1", "::1" }) {
		SCOPED_TRACE(address);
		const IP_Address ip(address);
		Ref<NetworkedMultiplayerENet> server;
		server.instance();
		const int port = free_udp_port(!ip.is_ipv4());
		ASSERT_EQ(server->create_server(port, slots), OK);
		ReportCapture capture;

		std::vector<std::unique_ptr<SilentConnect>> silent;
		for (int i = 0; i < slots; i++) {
			silent.emplace_back(new SilentConnect(ip, port));
			ASSERT_TRUE(silent.back()->host);
		}
		ASSERT_TRUE(pump_until([&]() { return half_open_peers(server) == slots; }, [&]() { server->poll(); }));

		Ref<NetworkedMultiplayerENet> player;
		player.instance();
		ASSERT_EQ(player->create_client(address, port), OK);
		auto both = [&]() {
			server->poll();
			player->poll();
		};
		const bool joined = pump_until([&]() { return player->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_CONNECTED && server->get_peer_port(player->get_unique_id()) != 0; }, both);
		ASSERT_TRUE(joined) << "the player was kept out";
		EXPECT_EQ(lines_about_handshakes(capture), 1);

		// A burst of many more: each takes a half-open place, never the
		// player's.
		for (int i = 0; i < 10 * slots; i++) {
			silent.emplace_back(new SilentConnect(ip, port));
		}
		pump_until([]() { return false; }, both, 300);
		EXPECT_EQ(half_open_peers(server), slots - 1);
		EXPECT_EQ(player->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_CONNECTED);

		// Past the limit the half-open peers are dropped, the player kept.
		enet_time_set(enet_time_get() + NetworkedMultiplayerENet::HALF_OPEN_LIMIT_MSEC + 100);
		both();
		EXPECT_EQ(half_open_peers(server), 0);
		EXPECT_EQ(player->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_CONNECTED);
		player->set_target_peer(1);
		ASSERT_EQ(player->put_packet((const uint8_t *)"still here", 10), OK);
		EXPECT_TRUE(pump_until([&]() { return server->get_available_packet_count() > 0; }, both));
		EXPECT_EQ(lines_about_handshakes(capture), 1);

		player->close_connection(0);
		server->close_connection(0);
	}
}

TEST(ENetHalfOpen, RunsInANetworkOfItsOwn) {
	char buf[4096];
	const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
	ASSERT_GT(n, 0);
	const std::string self(buf, size_t(n));
	const std::string script = "ip link set lo up && exec '" + self + "' --gtest_filter='ENetInNamespace.*'";
	ChildRun run = run_child_process("/usr/bin/unshare", { "-rn", "/bin/sh", "-c", script }, "/tmp", { std::string(ENET_NAMESPACE_ENV) + "=1" }, 120);
	if (run.status != 0 && run.err.find("unshare") != std::string::npos && run.out.empty()) {
		GTEST_SKIP() << "no network namespaces here: " << run.err;
	}
	EXPECT_EQ(run.status, 0) << run.out << run.err;
	EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
}

} // namespace
