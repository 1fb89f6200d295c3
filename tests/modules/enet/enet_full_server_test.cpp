#include "modules/enet/networked_multiplayer_enet.h"

#include "enet_test_util.h"
#include "support/poll_deadline.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tandu_test;

namespace {

struct ENetFullServerRow {
	const char *name;
	// Players behind the shared address, and players each from an address
	// of its own.
	int shared;
	int alone;
	// The strangers: how many addresses, and clients from each.
	int stranger_addresses;
	int per_stranger;
};

// A client of the server at 127.0.0.1:p_port from p_source.
Ref<NetworkedMultiplayerENet> full_server_client(const std::string &p_source, int p_port) {
	Ref<NetworkedMultiplayerENet> client;
	client.instance();
	client->set_bind_ip(IP_Address(p_source.c_str()));
	if (client->create_client("127.0.0.1", p_port, 0, 0, free_udp_port()) != OK) {
		return Ref<NetworkedMultiplayerENet>();
	}
	return client;
}

// An ENet server of 32 players, each sending a message every half second,
// some of them behind one address: strangers from one address with 4
// clients, or from 16 addresses with one each, are kept out and every
// player stays.
TEST(ENetFullServer, StrangersNeverCloseAPlayerAlreadyIn) {
	ensure_enet_registered();
	const ENetFullServerRow rows[] = {
		{ "8 behind one address, a stranger address with 4", 8, 24, 1, 4 },
		{ "8 behind one address, 16 stranger addresses", 8, 24, 16, 1 },
		{ "each from its own address, a stranger address with 4", 0, 32, 1, 4 },
		{ "each from its own address, 16 stranger addresses", 0, 32, 16, 1 },
	};
	const int MAX_PLAYERS = 32;
	for (const ENetFullServerRow &row : rows) {
		SCOPED_TRACE(row.name);
		Ref<NetworkedMultiplayerENet> server;
		server.instance();
		const int port = free_udp_port();
		ASSERT_EQ(server->create_server(port, MAX_PLAYERS), OK);
		ENetSignalLog server_log;
		server_log.watch(server.ptr());
		std::vector<Ref<NetworkedMultiplayerENet>> players;
		for (int i = 0; i < row.shared; i++) {
			players.push_back(full_server_client("127.0.8.1", port));
		}
		for (int i = 0; i < row.alone; i++) {
			players.push_back(full_server_client("127.0.9." + std::to_string(i + 1), port));
		}
		for (const Ref<NetworkedMultiplayerENet> &p : players) {
			ASSERT_TRUE(p.is_valid());
		}
		std::vector<Ref<NetworkedMultiplayerENet>> strangers;
		uint64_t next_message = 0;
		const auto frame = [&]() {
			const uint64_t now = OS::get_singleton()->get_ticks_msec();
			const bool message_due = now >= next_message;
			if (message_due) {
				next_message = now + 500;
			}
			server->poll();
			const uint8_t *data = nullptr;
			int size = 0;
			while (server->get_available_packet_count() > 0 && server->get_packet(&data, size) == OK) {
			}
			for (Ref<NetworkedMultiplayerENet> &p : players) {
				p->poll();
				if (message_due && p->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_CONNECTED) {
					p->set_target_peer(1);
					p->put_packet((const uint8_t *)"move", 4);
				}
			}
			for (Ref<NetworkedMultiplayerENet> &s : strangers) {
				s->poll();
			}
			OS::get_singleton()->delay_usec(1000);
		};
		const auto connected = [](const std::vector<Ref<NetworkedMultiplayerENet>> &p_peers) {
			int n = 0;
			for (const Ref<NetworkedMultiplayerENet> &p : p_peers) {
				n += p->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_CONNECTED;
			}
			return n;
		};
		// Within a deadline that a sanitizer build's slower handshakes scale.
		for (tandu_test::PollDeadline deadline(10000); deadline.running() && connected(players) < MAX_PLAYERS;) {
			frame();
		}
		ASSERT_EQ(connected(players), MAX_PLAYERS);

		for (int a = 0; a < row.stranger_addresses; a++) {
			for (int i = 0; i < row.per_stranger; i++) {
				strangers.push_back(full_server_client("127.0.11." + std::to_string(a + 1), port));
				ASSERT_TRUE(strangers.back().is_valid());
			}
		}
		// ENet's client tries again for some seconds; the strangers' first
		// tries and resends all fall in here.
		const uint64_t until = OS::get_singleton()->get_ticks_msec() + 2500;
		while (OS::get_singleton()->get_ticks_msec() < until) {
			frame();
		}
		EXPECT_EQ(connected(players), MAX_PLAYERS);
		EXPECT_EQ(connected(strangers), 0);
		int left = 0;
		for (const std::string &e : server_log.events) {
			left += e.rfind("peer_disconnected", 0) == 0;
		}
		EXPECT_EQ(left, 0);
		for (Ref<NetworkedMultiplayerENet> &p : players) {
			p->close_connection(0);
		}
		for (Ref<NetworkedMultiplayerENet> &s : strangers) {
			s->close_connection(0);
		}
		server->close_connection(0);
	}
}

} // namespace
