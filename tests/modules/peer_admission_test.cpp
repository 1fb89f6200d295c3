#include "core/io/peer_admission.h"
#include "modules/enet/enet_socket_layer.h"
#include "modules/enet/networked_multiplayer_enet.h"
#include "modules/websocket/lws_peer.h"
#include "modules/websocket/lws_relay.h"
#include "modules/websocket/lws_server.h"

#include "enet/enet_test_util.h"
#include "support/child_process.h"
#include "support/hand_made_websocket_client.h"
#include "support/heap_in_use.h"
#include "support/wait_deadline.h"
#include "websocket/websocket_test_util.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace tandu_test;

namespace peer_admission_test {

// Set in the child that runs the rows in a network namespace of its own,
// where every address of 2001:db8::/32 is the loopback's.
const char *NAMESPACE_ENV = "TANDU_PEER_ADMISSION_IN_NAMESPACE";

enum ServerKind {
	ENET,
	WEBSOCKET,
	// The WebSocket server as the multiplayer network's server.
	WEBSOCKET_MULTIPLAYER,
};
const ServerKind SERVER_KINDS[] = { ENET, WEBSOCKET, WEBSOCKET_MULTIPLAYER };

enum PlayerKind {
	// Sends nothing; hears the server.
	LISTENING,
	// Sends a message every half second.
	TALKING,
	// Pings the server every half second.
	PINGING,
	// Answers the server's pings late: a WebSocket one 3 s after each, an
	// ENet one polls only every 400 ms.
	ANSWERING_LATE,
};
const PlayerKind PLAYER_KINDS[] = { LISTENING, TALKING, PINGING, ANSWERING_LATE };

enum StrangerKind {
	// Done with its handshake, and stays (answers pings).
	FINISHED_AND_HELD,
	// Starts its handshake and never finishes it.
	HALF_OPEN,
	// Done with its handshake (ENet) or connected (WebSocket), then sends
	// nothing at all.
	SILENT,
	// Starts handshakes again as soon as each ends, in or turned away.
	FLOODING,
};
const StrangerKind STRANGER_KINDS[] = { FINISHED_AND_HELD, HALF_OPEN, SILENT, FLOODING };

// How many addresses the strangers come from: 1, 3, an eighth of the
// server's places less one, a quarter less one.
enum StrangerCount {
	ONE,
	THREE,
	EIGHTH_LESS_ONE,
	QUARTER_LESS_ONE,
};
const StrangerCount STRANGER_COUNTS[] = { ONE, THREE, EIGHTH_LESS_ONE, QUARTER_LESS_ONE };

const char *const SERVER_NAMES[] = { "ENet", "WebSocket", "WebSocketMultiplayer" };
const char *const PLAYER_NAMES[] = { "Listening", "Talking", "Pinging", "AnsweringLate" };
const char *const STRANGER_NAMES[] = { "FinishedAndHeld", "HalfOpen", "Silent", "Flooding" };
const char *const COUNT_NAMES[] = { "One", "Three", "EighthLessOne", "QuarterLessOne" };

struct Row {
	ServerKind server;
	PlayerKind players;
	// Players behind the household's one address.
	int household;
	StrangerKind strangers;
	StrangerCount count;
	bool ipv6;
};

std::string row_name(const Row &p_row) {
	return std::string(SERVER_NAMES[p_row.server]) + "_" + std::to_string(p_row.household) + PLAYER_NAMES[p_row.players] + "_" + COUNT_NAMES[p_row.count] + (p_row.ipv6 ? "IPv6" : "IPv4") + STRANGER_NAMES[p_row.strangers];
}

void PrintTo(const Row &p_row, std::ostream *r_out) {
	*r_out << row_name(p_row);
}

// Every server x every count x every stranger kind; the players' kind, the
// household's size and the family turn with them so that each meets each.
std::vector<Row> make_rows() {
	std::vector<Row> rows;
	int n = 0;
	for (ServerKind server : SERVER_KINDS) {
		for (StrangerCount count : STRANGER_COUNTS) {
			for (StrangerKind strangers : STRANGER_KINDS) {
				PlayerKind players = PLAYER_KINDS[(n + n / 4) % 4];
				if (server == WEBSOCKET_MULTIPLAYER && players == TALKING) {
					// Its talk would be multiplayer packets: it pings instead.
					players = PINGING;
				}
				rows.push_back(Row{ server, players, 1 + (n / 2) % 2, strangers, count, (n / 3) % 2 == 1 });
				n++;
			}
		}
	}
	return rows;
}

int default_places(ServerKind p_server) {
	return p_server == ENET ? 32 : 1024;
}

int stranger_addresses(StrangerCount p_count, int p_places) {
	switch (p_count) {
		case ONE:
			return 1;
		case THREE:
			return 3;
		case EIGHTH_LESS_ONE:
			return p_places / 8 - 1;
		case QUARTER_LESS_ONE:
			return p_places / 4 - 1;
	}
	return 0;
}

// The connections every stranger address tries to hold at once: all the
// places and one more where the strangers' descriptors allow, and past
// what any address may hold in any case.
int tries_per_address(int p_addresses, int p_places, int p_budget) {
	return MAX(PeerAdmission::ADDRESS_SHARE + 1, MIN(p_places + 1, p_budget / p_addresses));
}

std::string stranger_address(bool p_ipv6, int p_n) {
	char text[64];
	if (p_ipv6) {
		// Each a /64 of a /48 of its own: no site rule helps the server.
		snprintf(text, sizeof(text), "2001:db8:%x::1", 0x1000 + p_n);
	} else {
		snprintf(text, sizeof(text), "127.30.%d.%d", p_n / 200, 1 + p_n % 200);
	}
	return text;
}

std::string household_address(bool p_ipv6) {
	return p_ipv6 ? "2001:db8:200::1" : "127.0.40.1";
}

std::string fresh_address(bool p_ipv6) {
	return p_ipv6 ? "2001:db8:300::1" : "127.0.41.1";
}

uint64_t now_msec() {
	return OS::get_singleton()->get_ticks_msec();
}

// --- WebSocket ends, made by hand so that they can misbehave ---

HandMadeWebSocketClient::Kind ws_player(PlayerKind p_kind) {
	switch (p_kind) {
		case LISTENING:
			return HandMadeWebSocketClient::LISTENING;
		case TALKING:
			return HandMadeWebSocketClient::TALKING;
		case PINGING:
			return HandMadeWebSocketClient::PINGING;
		case ANSWERING_LATE:
			return HandMadeWebSocketClient::ANSWERING_LATE;
	}
	return HandMadeWebSocketClient::LISTENING;
}

// A finished and held stranger answers pings, as a player would.
HandMadeWebSocketClient::Kind ws_stranger(StrangerKind p_kind) {
	switch (p_kind) {
		case FINISHED_AND_HELD:
			return HandMadeWebSocketClient::LISTENING;
		case HALF_OPEN:
			return HandMadeWebSocketClient::HANDSHAKING;
		case SILENT:
			return HandMadeWebSocketClient::SILENT;
		case FLOODING:
			return HandMadeWebSocketClient::FLOODING;
	}
	return HandMadeWebSocketClient::LISTENING;
}

// Which peers the server let in and let go, by id.
class AdmissionTableLog : public Object {
	TDCLASS(AdmissionTableLog, Object);

public:
	std::vector<int> connected;
	std::set<int> disconnected;
	std::map<int, int> received;
	void on_connected(int p_id, const String &p_protocol) { connected.push_back(p_id); }
	void on_disconnected(int p_id, bool p_clean) { disconnected.insert(p_id); }
	void on_peer_connected(int p_id) { connected.push_back(p_id); }
	void on_peer_disconnected(int p_id) { disconnected.insert(p_id); }

	void watch(Object *p_server) {
		if (ClassDB::has_signal(p_server->get_class_name(), "client_connected")) {
			p_server->connect("client_connected", this, "on_connected");
			p_server->connect("client_disconnected", this, "on_disconnected");
		}
		p_server->connect("peer_connected", this, "on_peer_connected");
		p_server->connect("peer_disconnected", this, "on_peer_disconnected");
	}

	static void ensure_registered() {
		if (!ClassDB::class_exists("AdmissionTableLog")) {
			ClassDB::register_class<AdmissionTableLog>();
		}
	}

protected:
	static void _bind_methods() {
		ClassDB::bind_method("on_connected", &AdmissionTableLog::on_connected);
		ClassDB::bind_method("on_disconnected", &AdmissionTableLog::on_disconnected);
		ClassDB::bind_method("on_peer_connected", &AdmissionTableLog::on_peer_connected);
		ClassDB::bind_method("on_peer_disconnected", &AdmissionTableLog::on_peer_disconnected);
	}
};

// --- ENet ends: the engine's own clients, each from a port of its own ---

class EnetEnd {
	std::string source;
	int port;
	int local_port = 0;
	// The server, to see when it holds this end's handshake half open.
	const ENetHost *server;
	bool reopens;
	// Polls no more while the server holds its handshake half open, the
	// verify unanswered (HALF_OPEN), or once in (SILENT); polls every
	// 400 ms (ANSWERING_LATE).
	bool stop_after_request;
	bool halted = false;
	bool stop_once_in;
	bool slow;
	bool restart_once_in;
	uint64_t next_poll_msec = 0;
	uint64_t next_send_msec = 0;
	bool talks;
	bool pings;

	void open_one() {
		peer.instance();
		peer->set_bind_ip(IP_Address(source.c_str()));
		const bool v6 = source.find(':') != std::string::npos;
		local_port = free_udp_port(v6);
		if (peer->create_client(v6 ? "::1" : "127.0.0.1", port, 0, 0, local_port) != OK) {
			peer.unref();
			return;
		}
		opened++;
		polls = 0;
		halted = false;
	}

	// Whether the server holds a handshake of this end's port that waits
	// for its answer to the verify.
	bool is_held_half_open() const {
		for (size_t i = 0; i < server->peerCount; i++) {
			const ENetPeer &p = server->peers[i];
			if (p.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT && p.address.port == local_port && enet_layer::get_address_ip(server, p.address) == IP_Address(source.c_str())) {
				return true;
			}
		}
		return false;
	}

public:
	Ref<NetworkedMultiplayerENet> peer;
	int opened = 0;
	int polls = 0;
	int connects = 0;
	int messages = 0;
	bool was_in = false;

	EnetEnd(const std::string &p_source, int p_port, const ENetHost *p_server, bool p_reopens, StrangerKind p_stranger, bool p_is_stranger, PlayerKind p_player) :
			source(p_source), port(p_port), server(p_server), reopens(p_reopens) {
		stop_after_request = p_is_stranger && p_stranger == HALF_OPEN;
		stop_once_in = p_is_stranger && p_stranger == SILENT;
		restart_once_in = p_is_stranger && p_stranger == FLOODING;
		slow = !p_is_stranger && p_player == ANSWERING_LATE;
		talks = !p_is_stranger && p_player == TALKING;
		pings = !p_is_stranger && p_player == PINGING;
		open_one();
	}
	~EnetEnd() {
		if (peer.is_valid() && peer->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED) {
			peer->close_connection(0);
		}
	}

	bool is_in() const { return peer.is_valid() && peer->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_CONNECTED; }
	// In once, or turned away once: its first try failed, or it asked
	// again and again (a request sent, its proof, a resend at least).
	bool answered() const {
		if (halted) {
			return true;
		}
		if (connects > 0 || was_in || is_in() || opened > 1) {
			return true;
		}
		return peer.is_valid() && peer->get_host() && peer->get_host()->peers[0].packetsSent >= 4;
	}
	void leave() {
		reopens = false;
		if (peer.is_valid() && peer->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED) {
			peer->close_connection(0);
		}
	}

	void pump() {
		if (peer.is_null() || peer->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED) {
			if (!reopens) {
				return;
			}
			open_one();
			if (peer.is_null()) {
				return;
			}
		}
		if (stop_after_request) {
			// Held half open: silent. Given up by the server: a new
			// handshake from a new port.
			const bool held = is_held_half_open();
			if (halted && !held) {
				peer->close_connection(0);
				peer.unref();
				return;
			}
			halted = held;
			if (halted) {
				return;
			}
		}
		const uint64_t now = now_msec();
		if ((stop_once_in && was_in) || (slow && now < next_poll_msec)) {
			return;
		}
		next_poll_msec = now + 400;
		peer->poll();
		polls++;
		const uint8_t *data = nullptr;
		int size = 0;
		while (peer->get_available_packet_count() > 0 && peer->get_packet(&data, size) == OK) {
			messages++;
		}
		if (is_in() && !was_in) {
			was_in = true;
			connects++;
			if (restart_once_in) {
				peer->close_connection(0);
				was_in = false;
				return;
			}
		}
		if (!is_in()) {
			was_in = false;
		}
		if (is_in() && now >= next_send_msec && (talks || pings)) {
			next_send_msec = now + 500;
			if (talks) {
				peer->set_target_peer(1);
				peer->put_packet((const uint8_t *)"move", 4);
			} else {
				enet_peer_ping(&peer->get_host()->peers[0]);
			}
		}
	}
};

// --- What the server side may hold ---

// The heap the server keeps once a flood is over, beside its players: its
// tables grown to their largest (the sites let in lately, the poll's lists,
// the waiting room) and the allocator's own blocks of them.
const uint64_t KEPT_BYTES = 512 * 1024;
// And for each stranger address gone: what the server remembers of it (its
// recent admissions, a strike, a count).
const uint64_t KEPT_PER_ADDRESS_BYTES = 1024;
// libwebsockets' own state of a connection beside its receive buffer: its
// record and the handshake's headers (some 9 KiB with a handshake under
// way, as measured).
const uint64_t LIBRARY_CONNECTION_BYTES = 16 * 1024;
// The commands an ENet connection has in flight at most on either end,
// each with its packet: the connect and its verify, acknowledgements, and
// the server's messages of peers come and gone.
const uint64_t ENET_COMMANDS_IN_FLIGHT = 16;
// A system message's packet, header included.
const uint64_t ENET_MESSAGE_BYTES = 64;
// What a hand-made WebSocket stranger grows by once connected: a frame in
// part and pings to answer.
const uint64_t WEBSOCKET_END_BYTES = 256;

// One WebSocket connection taken, at most: its relay's buffers, its peer's
// rings and transfer buffer (as a player's, made with the same settings),
// and the library's receive buffer and state.
uint64_t websocket_connection_bytes(const WebSocketPeer &p_player) {
	const LWSPeer &peer = static_cast<const LWSPeer &>(p_player);
	return sizeof(LWSRelay) + sizeof(LWSPeer) + peer.get_buffer_bytes() + LWS_PROTOCOL_BUFFER_SIZE + LWS_PRE + LIBRARY_CONNECTION_BYTES;
}

// One ENet connection, on either end, beside the peer its host made at its
// start: its channels and its commands in flight.
uint64_t enet_connection_bytes(int p_channels) {
	return uint64_t(p_channels) * sizeof(ENetChannel) + ENET_COMMANDS_IN_FLIGHT * (sizeof(ENetOutgoingCommand) + sizeof(ENetPacket) + ENET_MESSAGE_BYTES);
}

class PeerAdmissionInNamespace : public ::testing::TestWithParam<Row> {};

// Players already in a default server (listening, talking, pinging or
// answering pings late; one or two behind one address), then strangers from
// 1, 3, an eighth of the places less one or a quarter less one addresses
// (IPv4, or IPv6 /64s each of a /48 of its own) holding all they can, each
// as finished and held connections, half-open handshakes, silent ones, or
// handshakes started again as fast as they end. In every row: no player is
// closed or loses the server's messages, a fresh newcomer and the
// household's next player both get in within 2 s, the server holds no more
// than its places, its heap no more than those places' connections cost and
// all but what it keeps once the strangers leave, and no poll takes more
// than a frame of the thread's processor.
TEST_P(PeerAdmissionInNamespace, NoPlayerGoesAndNewcomersGetIn) {
	const Row &row = GetParam();
	if (!getenv(NAMESPACE_ENV)) {
		GTEST_SKIP() << "runs inside the network namespace that PeerAdmissionTable.RunsInANetworkOfItsOwn makes";
	}
	ensure_enet_registered();
	ensure_websocket_registered();
	AdmissionTableLog::ensure_registered();
	const bool enet = row.server == ENET;
	const int places = default_places(row.server);
	const int addresses = stranger_addresses(row.count, places);
	// ENet clients are whole hosts; raw sockets are cheap.
	const int tries = tries_per_address(addresses, places, enet ? 8 * places : 2 * places);

	Ref<NetworkedMultiplayerENet> enet_server;
	Ref<WebSocketServer> ws_server;
	LWSServer *lws = nullptr;
	AdmissionTableLog log;
	int port = 0;
	if (enet) {
		enet_server.instance();
		port = free_udp_port(true);
		ASSERT_EQ(enet_server->create_server(port), OK);
		log.watch(enet_server.ptr());
	} else {
		ws_server = Ref<WebSocketServer>(WebSocketServer::create());
		ASSERT_TRUE(ws_server.is_valid());
		lws = static_cast<LWSServer *>(ws_server.ptr());
		port = tandu_test::free_tcp_port(true);
		ASSERT_EQ(ws_server->listen(port, PoolVector<String>(), row.server == WEBSOCKET_MULTIPLAYER), OK);
		log.watch(ws_server.ptr());
	}
	const PollClock &clock = enet ? enet_server->get_poll_clock() : lws->get_poll_clock();

	std::vector<std::unique_ptr<HandMadeWebSocketClient>> ws_players, ws_strangers, ws_newcomers;
	std::vector<std::unique_ptr<EnetEnd>> enet_players, enet_strangers, enet_newcomers;
	const auto add = [&](const std::string &p_source, bool p_stranger, bool p_reopens, PlayerKind p_player, std::vector<std::unique_ptr<HandMadeWebSocketClient>> &r_ws, std::vector<std::unique_ptr<EnetEnd>> &r_enet) {
		if (enet) {
			r_enet.emplace_back(new EnetEnd(p_source, port, enet_server->get_host(), p_reopens, row.strangers, p_stranger, p_player));
		} else {
			r_ws.emplace_back(new HandMadeWebSocketClient(p_source, port, p_stranger ? ws_stranger(row.strangers) : ws_player(p_player), p_reopens));
		}
	};
	std::set<int> player_ids;
	uint64_t next_tick_msec = 0;
	int ticks = 0;
	// The server polls once a frame, as a game's loop does; the ends as
	// fast as they can.
	uint64_t next_frame_usec = 0;
	const auto taken = [&]() {
		if (!enet) {
			return lws->get_taken_count();
		}
		int n = 0;
		const ENetHost *host = enet_server->get_host();
		for (size_t i = 0; i < host->peerCount; i++) {
			n += host->peers[i].state != ENET_PEER_STATE_DISCONNECTED;
		}
		return n;
	};

	// The process's heap and the places the server holds at most, read once
	// a frame after the server's poll.
	uint64_t heap_most = 0;
	int taken_most = 0;
	const auto pump = [&]() {
		const uint64_t now_usec = OS::get_singleton()->get_ticks_usec();
		const bool frame = now_usec >= next_frame_usec;
		if (frame) {
			next_frame_usec = now_usec + PollClock::FRAME_USEC;
		}
		if (enet) {
			if (frame) {
				enet_server->poll();
				heap_most = MAX(heap_most, heap_in_use_bytes());
				taken_most = MAX(taken_most, taken());
			}
			const uint8_t *data = nullptr;
			int size = 0;
			while (enet_server->get_available_packet_count() > 0) {
				const int from = enet_server->get_packet_peer();
				if (enet_server->get_packet(&data, size) != OK) {
					break;
				}
				log.received[from]++;
			}
			for (auto *list : { &enet_players, &enet_strangers, &enet_newcomers }) {
				for (std::unique_ptr<EnetEnd> &e : *list) {
					e->pump();
				}
			}
		} else {
			if (frame) {
				ws_server->poll();
				heap_most = MAX(heap_most, heap_in_use_bytes());
				taken_most = MAX(taken_most, taken());
			}
			for (auto *list : { &ws_players, &ws_strangers, &ws_newcomers }) {
				for (std::unique_ptr<HandMadeWebSocketClient> &e : *list) {
					e->pump();
				}
			}
		}
		// The server tells every player something twice a second.
		const uint64_t now = now_msec();
		if (now >= next_tick_msec && !player_ids.empty()) {
			next_tick_msec = now + 500;
			ticks++;
			for (int id : player_ids) {
				if (enet) {
					enet_server->set_target_peer(id);
					enet_server->put_packet((const uint8_t *)"tick", 4);
				} else if (ws_server->has_peer(id)) {
					ws_server->get_peer(id)->put_packet((const uint8_t *)"tick", 4);
				}
			}
		}
	};
	const auto players_in = [&]() {
		int n = 0;
		for (const std::unique_ptr<EnetEnd> &e : enet_players) {
			n += e->is_in();
		}
		for (const std::unique_ptr<HandMadeWebSocketClient> &e : ws_players) {
			n += e->is_in();
		}
		return n;
	};
	for (int i = 0; i < row.household; i++) {
		add(household_address(row.ipv6), false, false, row.players, ws_players, enet_players);
	}
	ASSERT_TRUE(ws_pump_until([&]() { return players_in() == row.household && int(log.connected.size()) == row.household; }, pump, 10000)) << players_in() << " of " << row.household << " players in";
	player_ids.insert(log.connected.begin(), log.connected.end());
	ASSERT_TRUE(enet || ws_server->has_peer(*player_ids.begin()));
	const uint64_t connection = enet ? enet_connection_bytes(enet_server->get_channel_count()) : websocket_connection_bytes(*ws_server->get_peer(*player_ids.begin()).ptr());

	// The heap with the players in, before any stranger or newcomer.
	const uint64_t heap_players = heap_in_use_bytes();
	// The strangers, holding all they can: at least every address's share
	// taken (with its handshakes under way).
	for (int a = 0; a < addresses; a++) {
		for (int i = 0; i < tries; i++) {
			add(stranger_address(row.ipv6, a), true, true, row.players, ws_strangers, enet_strangers);
		}
	}
	// The strangers' ends as made; all the heap holds past it is the
	// server's, or what those ends grew by.
	const uint64_t heap_made = heap_in_use_bytes();
	heap_most = heap_made;
	taken_most = taken();
	// Until the strangers took all they can: each is in, or was turned away
	// at least once (one that comes and goes went through a handshake, in
	// or turned away; a WebSocket one that never finishes is held or was
	// turned away).
	const int stranger_count = addresses * tries;
	const bool held_unseen = !enet && (row.strangers == HALF_OPEN || row.strangers == SILENT);
	const auto settled = [&]() {
		int answered = 0;
		for (const std::unique_ptr<EnetEnd> &e : enet_strangers) {
			answered += e->answered();
		}
		for (const std::unique_ptr<HandMadeWebSocketClient> &e : ws_strangers) {
			answered += held_unseen ? e->refused > 0 : e->refused > 0 || e->upgrades > 0;
		}
		return answered + (held_unseen ? taken() - row.household : 0) >= stranger_count;
	};
	ASSERT_TRUE(ws_pump_until(settled, pump, 60000)) << taken() << " taken";
	const int ticks_before = ticks;
	std::vector<int> messages_before;
	for (const std::unique_ptr<EnetEnd> &e : enet_players) {
		messages_before.push_back(e->messages);
	}
	for (const std::unique_ptr<HandMadeWebSocketClient> &e : ws_players) {
		messages_before.push_back(e->messages);
	}

	// A fresh newcomer, then the household's next player: each in within 2 s,
	// or that many times 2 s in a sanitizer build, which does the same polls
	// that many times slower (under ThreadSanitizer a newcomer beside a
	// WebSocket flood was not in after 2 s with 19 of 1,024 places taken).
	const int in_within_msec = 1000 * deadline_sec(2);
	for (int round = 0; round < 2; round++) {
		SCOPED_TRACE(round == 0 ? "a fresh newcomer" : "the household's next player");
		const std::string source = round == 0 ? fresh_address(row.ipv6) : household_address(row.ipv6);
		add(source, false, true, LISTENING, ws_newcomers, enet_newcomers);
		const uint64_t started = now_msec();
		const bool in = ws_pump_until([&]() { return enet ? enet_newcomers.back()->is_in() : ws_newcomers.back()->is_in(); }, pump, in_within_msec);
		EXPECT_TRUE(in) << "not in after " << (now_msec() - started) << " ms; " << taken() << " of " << places << " taken";
	}
	EXPECT_EQ(players_in(), row.household);
	for (int id : player_ids) {
		EXPECT_EQ(log.disconnected.count(id), 0u) << "player " << id << " was let go";
	}
	EXPECT_LE(enet ? int(enet_server->get_host()->peerCount) : lws->get_taken_count(), enet ? places + NetworkedMultiplayerENet::HALF_OPEN_ROOM : places);
	// The players heard the server all along: a tick every half second,
	// one or two late for the slow ones.
	const int ticks_sent = ticks - ticks_before;
	size_t p = 0;
	for (const std::unique_ptr<EnetEnd> &e : enet_players) {
		EXPECT_GE(e->messages - messages_before[p++], ticks_sent - 2);
	}
	for (const std::unique_ptr<HandMadeWebSocketClient> &e : ws_players) {
		EXPECT_GE(e->messages - messages_before[p++], ticks_sent - 2);
		EXPECT_EQ(e->lost, 0);
		if (row.players == PINGING) {
			EXPECT_GT(e->pongs, 0);
		}
	}
	// A frame's processor at most; a sanitizer build does the same work that
	// many times slower.
	EXPECT_LE(clock.get_longest_usec(), PollClock::FRAME_USEC * uint64_t(deadline_sec(1))) << "longest poll, in us of processor";
	// The heap held no more than the places taken cost, and what the
	// strangers' own ends grew by.
	const uint64_t kept = KEPT_BYTES + uint64_t(addresses) * KEPT_PER_ADDRESS_BYTES;
	const uint64_t flood_bound = uint64_t(heap_count_slack() * double(uint64_t(taken_most) * connection + uint64_t(stranger_count) * (enet ? connection : WEBSOCKET_END_BYTES))) + kept;
	EXPECT_LE(heap_most - heap_made, flood_bound) << "heap bytes held past the strangers' own, with " << taken_most << " places taken at most";
	// The strangers and newcomers gone, the server gives back all but what
	// it keeps.
	std::vector<std::unique_ptr<EnetEnd>>().swap(enet_strangers);
	std::vector<std::unique_ptr<EnetEnd>>().swap(enet_newcomers);
	std::vector<std::unique_ptr<HandMadeWebSocketClient>>().swap(ws_strangers);
	std::vector<std::unique_ptr<HandMadeWebSocketClient>>().swap(ws_newcomers);
	const bool fell_back = ws_pump_until([&]() { return heap_in_use_bytes() <= heap_players + kept; }, pump, 1000 * deadline_sec(5));
	EXPECT_TRUE(fell_back) << int64_t(heap_in_use_bytes() - heap_players) << " heap bytes more than before the strangers came, " << kept << " kept at most; " << taken() << " places taken";
	if (enet) {
		enet_server->close_connection(0);
	} else {
		ws_server->stop();
	}
}

INSTANTIATE_TEST_SUITE_P(Rows, PeerAdmissionInNamespace, ::testing::ValuesIn(make_rows()),
		[](const ::testing::TestParamInfo<Row> &p_info) { return row_name(p_info.param); });

TEST(PeerAdmissionTable, RunsInANetworkOfItsOwn) {
	char buf[4096];
	const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
	ASSERT_GT(n, 0);
	const std::string self(buf, size_t(n));
	const std::string script = "ip link set lo up && ip -6 route add local 2001:db8::/32 dev lo && echo 1 > /proc/sys/net/ipv6/ip_nonlocal_bind && exec '" + self + "' --gtest_filter='Rows/PeerAdmissionInNamespace.*'";
	// Without the C library's per-thread cache of freed blocks, which counts
	// as in use: the heap the rows weigh is then what is held.
	ChildRun run = run_child_process("/usr/bin/unshare", unshare_network_script_args(script), "/tmp", { std::string(NAMESPACE_ENV) + "=1", "GLIBC_TUNABLES=glibc.malloc.tcache_count=0" }, 600);
	if (run.status != 0 && run.err.find("unshare") != std::string::npos && run.out.empty()) {
		GTEST_SKIP() << "no network namespaces here: " << run.err;
	}
	EXPECT_EQ(run.status, 0) << run.out << run.err;
	EXPECT_NE(run.out.find("[  PASSED  ] " + std::to_string(make_rows().size()) + " tests"), std::string::npos) << run.out;
}

} // namespace peer_admission_test
