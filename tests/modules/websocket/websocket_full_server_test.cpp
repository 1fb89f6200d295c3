#include "core/io/peer_admission.h"
#include "modules/websocket/websocket_server.h"

#include "support/free_port.h"
#include "support/hand_made_websocket_client.h"
#include "support/test_os.h"
#include "websocket_test_util.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tandu_test;

namespace {

struct FullServerRow {
	const char *name;
	// The players: how many behind the shared address, and how many each
	// from an address of its own.
	int shared;
	int alone;
	// Connections of one more address that never send their request.
	int handshaking;
	// The strangers: how many addresses, and connections from each.
	int stranger_addresses;
	int per_stranger;
	// Whether the strangers get in (in place of the handshakes).
	bool strangers_in;
};

// A server of 32 connections full of players, each sending a message every
// half second, some of them behind one address: strangers from one address
// with 4 connections, or from 16 addresses with one each, are turned away
// and every player stays. Where some connections are still in their
// handshake, strangers take their places, and still no player goes.
TEST(WebSocketFullServer, StrangersNeverCloseAPlayerAlreadyIn) {
	ensure_websocket_registered();
	const FullServerRow rows[] = {
		{ "8 behind one address, a stranger address with 4", 8, 24, 0, 1, 4, false },
		{ "8 behind one address, 16 stranger addresses", 8, 24, 0, 16, 1, false },
		{ "each from its own address, a stranger address with 4", 0, 32, 0, 1, 4, false },
		{ "each from its own address, 16 stranger addresses", 0, 32, 0, 16, 1, false },
		{ "8 behind one address and 8 handshakes, 4 stranger addresses", 8, 16, 8, 4, 1, true },
	};
	const int MAX_CONNECTIONS = 32;
	for (const FullServerRow &row : rows) {
		SCOPED_TRACE(row.name);
		Ref<WebSocketServer> server = Ref<WebSocketServer>(WebSocketServer::create());
		ASSERT_TRUE(server.is_valid());
		server->set_max_connections(MAX_CONNECTIONS);
		WebSocketSignalLog log;
		log.watch_server(server.ptr());
		const int port = tandu_test::free_tcp_port();
		ASSERT_EQ(server->listen(port), OK);

		std::vector<std::unique_ptr<HandMadeWebSocketClient>> players;
		for (int i = 0; i < row.shared; i++) {
			players.emplace_back(new HandMadeWebSocketClient("127.0.8.1", port, HandMadeWebSocketClient::TALKING, false));
		}
		for (int i = 0; i < row.alone; i++) {
			const std::string source = "127.0.9." + std::to_string(i + 1);
			players.emplace_back(new HandMadeWebSocketClient(source, port, HandMadeWebSocketClient::TALKING, false));
		}
		std::vector<std::unique_ptr<HandMadeWebSocketClient>> handshakes;
		for (int i = 0; i < row.handshaking; i++) {
			handshakes.emplace_back(new HandMadeWebSocketClient("127.0.10.1", port, HandMadeWebSocketClient::SILENT, false));
		}
		const auto pump = [&]() {
			server->poll();
			for (std::unique_ptr<HandMadeWebSocketClient> &p : players) {
				p->pump();
			}
			for (std::unique_ptr<HandMadeWebSocketClient> &h : handshakes) {
				h->pump();
			}
		};
		const auto players_in = [&]() {
			int n = 0;
			for (const std::unique_ptr<HandMadeWebSocketClient> &p : players) {
				n += p->is_in();
			}
			return n;
		};
		ASSERT_TRUE(ws_pump_until([&]() { return players_in() == int(players.size()); }, pump, 10000)) << players_in() << " players in";
		ASSERT_EQ(log.count("client_connected default"), int(players.size()));
		// A frame or two from each player before the strangers come.
		ws_pump_until([]() { return false; }, pump, 600);

		std::vector<std::unique_ptr<HandMadeWebSocketClient>> strangers;
		for (int a = 0; a < row.stranger_addresses; a++) {
			const std::string source = "127.0.11." + std::to_string(a + 1);
			for (int i = 0; i < row.per_stranger; i++) {
				strangers.emplace_back(new HandMadeWebSocketClient(source, port, HandMadeWebSocketClient::TALKING, false));
			}
		}
		const auto strangers_pump = [&]() {
			pump();
			for (std::unique_ptr<HandMadeWebSocketClient> &s : strangers) {
				s->pump();
			}
		};
		// Long enough for a closed player's close to show, and for a
		// player's messages to go on.
		ws_pump_until([]() { return false; }, strangers_pump, 1500);
		int strangers_in = 0;
		for (const std::unique_ptr<HandMadeWebSocketClient> &s : strangers) {
			strangers_in += s->is_in();
		}
		EXPECT_EQ(players_in(), int(players.size()));
		EXPECT_EQ(log.count("client_disconnected clean") + log.count("client_disconnected unclean"), 0);
		EXPECT_EQ(strangers_in, row.strangers_in ? int(strangers.size()) : 0);
		server->stop();
	}
}


// The ways a player's connection ends at the player's side.
struct LeavingRow {
	const char *name;
	bool close_frame;
};

// A player who leaves and comes back at once, its address holding its
// share of a server past its open room: its leaving connection counts no
// more against its address and site, so the new one is within the share
// and gets in, and no other player goes.
TEST(WebSocketFullServer, APlayerWhoLeavesAndComesBackAtOnceGetsIn) {
	ensure_websocket_registered();
	const LeavingRow rows[] = {
		{ "its socket closed", false },
		{ "a close frame, then its socket closed", true },
	};
	const int MAX_CONNECTIONS = 8;
	for (const LeavingRow &row : rows) {
		SCOPED_TRACE(row.name);
		Ref<WebSocketServer> server = Ref<WebSocketServer>(WebSocketServer::create());
		ASSERT_TRUE(server.is_valid());
		server->set_max_connections(MAX_CONNECTIONS);
		// One address holding its share, the rest of the players each from
		// its own, one place left: another connection of that address would
		// be turned away.
		const int players_count = MAX_CONNECTIONS - 1;
		ASSERT_NE(PeerAdmission::judge(MAX_CONNECTIONS, players_count, PeerAdmission::ADDRESS_SHARE, PeerAdmission::ADDRESS_SHARE), PeerAdmission::ADMITTED);
		WebSocketSignalLog log;
		log.watch_server(server.ptr());
		const int port = tandu_test::free_tcp_port();
		ASSERT_EQ(server->listen(port), OK);
		std::vector<std::unique_ptr<HandMadeWebSocketClient>> players;
		for (int i = 0; i < players_count; i++) {
			const std::string source = "127.0.12." + std::to_string(i < PeerAdmission::ADDRESS_SHARE ? 1 : i + 1);
			players.emplace_back(new HandMadeWebSocketClient(source, port, HandMadeWebSocketClient::TALKING, false));
		}
		const auto pump = [&]() {
			server->poll();
			for (std::unique_ptr<HandMadeWebSocketClient> &p : players) {
				p->pump();
			}
		};
		const auto players_in = [&]() {
			int n = 0;
			for (const std::unique_ptr<HandMadeWebSocketClient> &p : players) {
				n += p->is_in();
			}
			return n;
		};
		ASSERT_TRUE(ws_pump_until([&]() { return players_in() == players_count; }, pump, 10000)) << players_in() << " players in";
		ASSERT_EQ(log.count("client_connected default"), players_count);

		players[0]->leave(row.close_frame);
		players[0].reset(new HandMadeWebSocketClient("127.0.12.1", port, HandMadeWebSocketClient::TALKING, false));
		ASSERT_TRUE(ws_pump_until([&]() { return players[0]->is_in() || !players[0]->is_open(); }, pump, 10000)) << "the returning player was neither let in nor turned away";
		EXPECT_TRUE(players[0]->is_in()) << "the returning player was turned away";
		EXPECT_EQ(players_in(), players_count);
		EXPECT_EQ(log.count("client_connected default"), players_count + 1);
		server->stop();
	}
}

} // namespace
