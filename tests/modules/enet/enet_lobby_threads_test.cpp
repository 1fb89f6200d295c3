#include "modules/enet/networked_multiplayer_enet.h"

#include "enet_lobby_threads.h"
#include "enet_test_util.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <string>

using namespace tandu_test;

namespace {

struct LobbyChurnCase {
	const char *name;
	// The address the lobby's player joins at; none opens no player.
	const char *player_address;
	int cycles;
};

// Four lobbies, each on its own thread, open a server, poll it (and let a
// player join, in the rows with one) and close it again, cycle after
// cycle: every open binds its own port with its own socket, every player
// joins, and nothing is reported.
TEST(ENetLobbyThreads, LobbiesOnThreadsOpenPollAndCloseTheirOwnServers) {
	ensure_enet_registered();
	const LobbyChurnCase cases[] = {
		{ "open, poll and close", nullptr, 1000 },
		{ "a player joins each cycle over IPv4", "127.0.0.1", 60 },
		{ "a player joins each cycle over IPv6", "::1", 60 },
	};
	const int LOBBIES = 4;
	for (const LobbyChurnCase &c : cases) {
		SCOPED_TRACE(c.name);
		const bool ipv6 = c.player_address && !IP_Address(c.player_address).is_ipv4();
		int ports[LOBBIES];
		for (int i = 0; i < LOBBIES; i++) {
			ports[i] = free_udp_port(ipv6);
		}
		ReportCapture capture;
		LobbyThreads lobbies;
		const LobbyRun run = lobbies.run_lobbies(LOBBIES, 240000, [&](int p_lobby) {
			Ref<NetworkedMultiplayerENet> server;
			server.instance();
			for (int cycle = 0; cycle < c.cycles && !lobbies.stop; cycle++) {
				const std::string where = "lobby " + std::to_string(p_lobby) + " cycle " + std::to_string(cycle);
				if (server->create_server(ports[p_lobby], 4) != OK) {
					lobbies.fault(where + ": the server did not open");
					continue;
				}
				for (int k = 0; k < 3; k++) {
					server->poll();
				}
				if (c.player_address) {
					Ref<NetworkedMultiplayerENet> player;
					player.instance();
					if (player->create_client(c.player_address, ports[p_lobby]) != OK) {
						lobbies.fault(where + ": the player's host did not open");
					} else {
						if (!lobby_player_joins(server.ptr(), player.ptr(), 5000, lobbies.stop)) {
							lobbies.fault(where + ": the player did not join");
						}
						player->close_connection(0);
					}
				}
				server->close_connection(0);
			}
		});
		EXPECT_TRUE(run.finished) << "the lobbies did not finish within 240 s";
		EXPECT_EQ(run.faults, std::vector<std::string>{});
		EXPECT_EQ(capture.messages(), std::vector<std::string>{});
	}
}

} // namespace
