#include "modules/enet/networked_multiplayer_enet.h"

#include "core/io/multiplayer_api.h"
#include "core/io/remote_report_limit.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"

#include "scene/scene_test_util.h"

#include "enet_test_util.h"
#include "support/child_process.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using namespace tandu_test;

namespace {

// Set in the child that runs the tests below in a network namespace of its
// own, whose loopback has the IPv6 addresses they send from.
const char *REFUSAL_NAMESPACE_ENV = "TANDU_ENET_REFUSALS_IN_NAMESPACE";
// Addresses the namespace gives its loopback: 2001:db8:7::1 and up.
const int NAMESPACE_IPV6_ADDRESSES = 1000;

std::string sender_address(bool p_ipv6, int p_index) {
	char text[64];
	if (p_ipv6) {
		// Each a site of its own (a /48), as many senders are.
		snprintf(text, sizeof(text), "2001:db8:%x::1", 0x7000 + p_index + 1);
	} else {
		snprintf(text, sizeof(text), "127.7.%d.%d", (p_index + 1) >> 8, (p_index + 1) & 0xff);
	}
	return text;
}

// Clients from 1,000 addresses each, in turn, connect to a server whose
// game runs a multiplayer API, send packets it refuses (two kinds) and
// leave: the server's log grows by the bound of its report limit, not by
// lines per address, and what is told in full and the counts together
// account for every refused packet.
TEST(ENetRefusalsInNamespace, SendersOfManyAddressesStayUnderTheLogBound) {
	if (!getenv(REFUSAL_NAMESPACE_ENV)) {
		GTEST_SKIP() << "runs inside the network namespace that ENetRefusalFlood.RunsInANetworkOfItsOwn makes";
	}
	ensure_enet_registered();
	ensure_scene_types();
	const std::vector<std::string> refusals = { "Condition ' p_packet_len < 2 ' is true.", "Condition ' p_packet_len < 6 ' is true." };
	const uint8_t short_raw[] = { MultiplayerAPI::COMMAND_RAW };
	const uint8_t short_call[] = { MultiplayerAPI::COMMAND_REMOTE_CALL, 1, 0, 0, 0 };
	// At once, well within the server's 32 slots.
	const int batch = 16;
	for (bool ipv6 : { false, true }) {
		SCOPED_TRACE(ipv6 ? "IPv6" : "IPv4");
		SceneTree *tree = memnew(SceneTree);
		tree->init();
		Ref<NetworkedMultiplayerENet> server;
		server.instance();
		const int port = free_udp_port(ipv6);
		// Bound to the loopback's own address, so that its answers come
		// from there (a wildcard socket answers a local address from it).
		server->set_bind_ip(IP_Address(ipv6 ? "::1" : "127.0.0.1"));
		ASSERT_EQ(server->create_server(port), OK);
		tree->set_network_peer(server);
		Ref<MultiplayerAPI> api = tree->get_multiplayer();

		ReportCapture capture;
		const uint64_t start = OS::get_singleton()->get_ticks_msec();
		int sent = 0;
		for (int first = 0; first < NAMESPACE_IPV6_ADDRESSES; first += batch) {
			std::vector<Ref<NetworkedMultiplayerENet>> clients;
			for (int i = first; i < first + batch && i < NAMESPACE_IPV6_ADDRESSES; i++) {
				Ref<NetworkedMultiplayerENet> c;
				c.instance();
				c->set_bind_ip(IP_Address(sender_address(ipv6, i).c_str()));
				ASSERT_EQ(c->create_client(ipv6 ? "::1" : "127.0.0.1", port, 0, 0, 40000), OK);
				clients.push_back(c);
			}
			auto everyone = [&]() {
				api->poll();
				for (Ref<NetworkedMultiplayerENet> &c : clients) {
					c->poll();
				}
			};
			ASSERT_TRUE(pump_until([&]() {
				for (Ref<NetworkedMultiplayerENet> &c : clients) {
					if (c->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_CONNECTED) {
						return false;
					}
				}
				return true;
			},
					everyone, 5000)) << ::testing::PrintToString(capture.messages());
			for (Ref<NetworkedMultiplayerENet> &c : clients) {
				c->set_target_peer(1);
				EXPECT_EQ(c->put_packet(short_raw, sizeof(short_raw)), OK);
				EXPECT_EQ(c->put_packet(short_call, sizeof(short_call)), OK);
				sent += 2;
			}
			// Until the server has taken everything (each client's sends
			// acknowledged), then a few more polls to handle it.
			pump_until([&]() {
				for (Ref<NetworkedMultiplayerENet> &c : clients) {
					const ENetHost *h = c->get_host();
					for (size_t p = 0; p < h->peerCount; p++) {
						if (!enet_list_empty(&h->peers[p].outgoingCommands) || !enet_list_empty(&h->peers[p].sentReliableCommands)) {
							return false;
						}
					}
				}
				return true;
			},
					everyone, 5000);
			for (int k = 0; k < 5; k++) {
				everyone();
			}
			for (Ref<NetworkedMultiplayerENet> &c : clients) {
				c->close_connection(0);
			}
		}
		const uint64_t msec = OS::get_singleton()->get_ticks_msec() - start;
		// The last counts: the peer is let go, as a game closing does.
		tree->set_network_peer(Ref<NetworkedMultiplayerPeer>());
		const int intervals = int(msec / RemoteReportLimit::INTERVAL_MSEC) + 1;
		EXPECT_LT(msec, 60000u);
		EXPECT_LT(capture.reports.size(), 1000u);
		int64_t counted = 0;
		int told = 0;
		int lines = 0;
		const std::string head = "Counted and did not tell ";
		for (const std::string &m : capture.messages()) {
			if (m.compare(0, head.size(), head) == 0) {
				counted += std::stoll(m.substr(head.size()));
				lines++;
			} else if (m == refusals[0] || m == refusals[1]) {
				told++;
				lines++;
			}
		}
		EXPECT_LE(lines, intervals * (RemoteReportLimit::MAX_TOLD_PER_INTERVAL + 2)) << msec << " ms";
		EXPECT_GE(told, 2);
		EXPECT_EQ(counted + told, sent);

		api.unref();
		server->close_connection(0);
		tree->finish();
		memdelete(tree);
	}
}

TEST(ENetRefusalFlood, RunsInANetworkOfItsOwn) {
	char buf[4096];
	const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
	ASSERT_GT(n, 0);
	const std::string self(buf, size_t(n));
	const std::string script = "ip link set lo up"
							   " && for i in $(seq 1 " +
			std::to_string(NAMESPACE_IPV6_ADDRESSES) + "); do printf 'addr add 2001:db8:%x::1/128 dev lo nodad\\n' $((0x7000 + i)); done | ip -batch -"
													   " && exec '" +
			self + "' --gtest_filter='ENetRefusalsInNamespace.*'";
	ChildRun run = run_child_process("/usr/bin/unshare", unshare_network_script_args(script), "/tmp", { std::string(REFUSAL_NAMESPACE_ENV) + "=1" }, 120);
	if (run.status != 0 && run.err.find("unshare") != std::string::npos && run.out.empty()) {
		GTEST_SKIP() << "no network namespaces here: " << run.err;
	}
	EXPECT_EQ(run.status, 0) << run.out << run.err;
	EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
}

} // namespace
