#include "modules/websocket/lws_relay.h"
#include "modules/websocket/websocket_client.h"
#include "modules/websocket/websocket_server.h"

#include "core/project_settings.h"

#include "support/free_port.h"
#include "support/shell_command.h"
#include "support/test_os.h"
#include "support/wait_deadline.h"
#include "websocket_raw_peer.h"
#include "websocket_test_util.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <sys/time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

using namespace tandu_test;

namespace {

// A Python client run in a thread while the server is polled here; done
// publishes the result to the polling thread.
struct PythonClientRun {
	std::thread thread;
	ChildRun result;
	std::atomic<bool> done{ false };

	explicit PythonClientRun(const std::vector<std::string> &p_args) {
		thread = std::thread([this, p_args] {
			std::vector<std::string> args = { data_path("websocket/ws_peer.py"), "client" };
			args.insert(args.end(), p_args.begin(), p_args.end());
			result = run_child_process("/usr/bin/python3", args, "/tmp", {}, 20);
			done = true;
		});
	}
	~PythonClientRun() {
		if (thread.joinable()) {
			WITHIN_DEADLINE(thread.join());
		}
	}
};

class WebSocketServerTest : public ::testing::Test {
protected:
	Ref<WebSocketServer> server;
	WebSocketSignalLog log;
	int port = 0;

	static void SetUpTestSuite() { ensure_websocket_registered(); }

	void SetUp() override {
		server = Ref<WebSocketServer>(WebSocketServer::create());
		ASSERT_TRUE(server.is_valid());
		log.watch_server(server.ptr());
		server->set_bind_ip(IP_Address("127.0.0.1"));
		port = tandu_test::free_tcp_port();
	}
	void TearDown() override {
		server->stop();
		server.unref();
	}
	void poll() {
		if (server->is_listening()) {
			server->poll();
		}
	}
	bool serve_until(PythonClientRun &p_run, int p_msec = 10000) {
		bool ok = ws_pump_until([&]() { return p_run.done.load(); }, [&]() { poll(); }, p_msec);
		for (int i = 0; i < 20; i++) {
			poll();
		}
		return ok;
	}
	std::string url() const { return "ws://127.0.0.1:" + std::to_string(port) + "/"; }
};

// A sub-protocol name that is no token could never be asked for as one.
TEST_F(WebSocketServerTest, ProtocolNamesThatAreNoTokensAreRefused) {
	for (const char *name : { "a,b", "my game", "", "chat\r\n" }) {
		SCOPED_TRACE(name);
		PoolVector<String> protocols;
		protocols.push_back("chat");
		protocols.push_back(String::utf8(name));
		EXPECT_REPORTS(EXPECT_EQ(server->listen(port, protocols), ERR_INVALID_PARAMETER),
				"Refused the sub-protocol name \"" + std::string(name) + "\": a name is a token of letters, digits and !#$%&'*+-.^_`|~.");
		EXPECT_FALSE(server->is_listening());
	}
	PoolVector<String> protocols;
	protocols.push_back("v1.game_proto-x!");
	EXPECT_EQ(server->listen(port, protocols), OK);
}

TEST_F(WebSocketServerTest, AClientIsAcceptedEchoedAndClosesWithCodeAndReason) {
	PoolVector<String> protocols;
	protocols.push_back("chat");
	ASSERT_EQ(server->listen(port, protocols), OK);
	EXPECT_TRUE(server->is_listening());
	EXPECT_EQ(server->get_unique_id(), 1);
	EXPECT_EQ(server->get_max_packet_size(), 65527);
	EXPECT_REPORTS(EXPECT_EQ(server->listen(port), FAILED), "Condition ' context != __null ' is true. returned: FAILED");

	// Echo back whatever arrives, keeping its kind.
	std::vector<std::string> got;
	PythonClientRun run({ "--url", url(), "--protocol", "chat", "--send", "t:hello", "--send", "b:00ff", "--close-code", "4001", "--close-reason", "bye", "--linger", "1.0" });
	bool ok = ws_pump_until([&]() { return run.done.load(); }, [&]() {
		poll();
		if (log.last_id && server->has_peer(log.last_id)) {
			Ref<WebSocketPeer> p = server->get_peer(log.last_id);
			while (p->get_available_packet_count() > 0) {
				const uint8_t *data;
				int size;
				p->get_packet(&data, size);
				got.push_back(std::string(p->was_string_packet() ? "text " : "binary ") + std::string((const char *)data, size_t(size)));
				p->set_write_mode(p->was_string_packet() ? WebSocketPeer::WRITE_MODE_TEXT : WebSocketPeer::WRITE_MODE_BINARY);
				p->put_packet(data, size);
			}
		} },
			10000);
	for (int i = 0; i < 20; i++) {
		poll();
	}
	ASSERT_TRUE(ok);
	EXPECT_EQ(run.result.status, 0) << run.result.out;
	EXPECT_NE(run.result.out.find("open chat"), std::string::npos) << run.result.out;
	EXPECT_NE(run.result.out.find("recv text hello"), std::string::npos) << run.result.out;
	EXPECT_NE(run.result.out.find("recv binary 00ff"), std::string::npos) << run.result.out;
	ASSERT_EQ(got.size(), 2u);
	EXPECT_EQ(got[0], "text hello");
	EXPECT_EQ(got[1], std::string("binary ") + std::string("\x00\xff", 2));
	std::vector<std::string> expected = { "client_connected chat", "client_data", "client_data", "client_close_request 4001 bye", "client_disconnected clean" };
	EXPECT_EQ(log.events, expected);
	EXPECT_FALSE(server->has_peer(log.last_id));
}

TEST_F(WebSocketServerTest, TheServerClosesAndPlainHTTPIsDropped) {
	ASSERT_EQ(server->listen(port), OK);
	PythonClientRun run({ "--url", url(), "--linger", "2.0" });
	ASSERT_TRUE(ws_pump_until([&]() { return log.last_id != 0; }, [&]() { poll(); }));
	EXPECT_EQ(log.events.front(), "client_connected default");
	EXPECT_TRUE(server->get_peer_address(log.last_id) == IP_Address("127.0.0.1"));
	EXPECT_GT(server->get_peer_port(log.last_id), 0);
	server->disconnect_peer(log.last_id, 4003, "go");
	ASSERT_TRUE(serve_until(run));
	EXPECT_NE(run.result.out.find("closed 4003 go"), std::string::npos) << run.result.out;
	EXPECT_TRUE(log.has("client_disconnected clean"));

	// A reason of 123 bytes fits the close frame; 124 do not, and the
	// connection still ends.
	for (int length : { 123, 124 }) {
		SCOPED_TRACE(length);
		log.last_id = 0;
		PythonClientRun again({ "--url", url(), "--linger", "2.0" });
		ASSERT_TRUE(ws_pump_until([&]() { return log.last_id != 0; }, [&]() { poll(); }));
		std::string reason(size_t(length), 'q');
		ReportCapture capture;
		server->disconnect_peer(log.last_id, 4004, String(reason.c_str()));
		ASSERT_TRUE(serve_until(again));
		if (length == 123) {
			EXPECT_NE(again.result.out.find("closed 4004 " + reason), std::string::npos) << again.result.out;
			EXPECT_TRUE(capture.messages().empty());
		} else {
			EXPECT_EQ(again.result.out.find("closed 4004"), std::string::npos) << again.result.out;
			EXPECT_EQ(capture.messages(), std::vector<std::string>{ "Condition ' len > 123 ' is true." });
		}
	}

	EXPECT_REPORTS(server->disconnect_peer(12345), "Condition ' !has_peer(p_peer_id) ' is true.");
	EXPECT_REPORTS(EXPECT_EQ(server->get_peer_port(12345), 0), "Condition ' !has_peer(p_peer_id) ' is true. returned: 0");

	// curl's plain GET gets no answer. The text is read only once the
	// thread is done with it.
	std::string out;
	std::atomic<bool> curl_done{ false };
	std::thread curl([&] {
		run_command("curl -s -m 3 -o /dev/null -w '%{http_code}' " + url(), &out);
		curl_done = true;
	});
	ws_pump_until([&]() { return curl_done.load(); }, [&]() { poll(); }, 8000);
	WITHIN_DEADLINE(curl.join());
	EXPECT_EQ(out, "000");
	EXPECT_EQ(log.count("client_connected default"), 3) << "the GET was taken for a connection";
}

// A script's peer id is a 64-bit integer. One past the 32 bits of peer ids
// names no peer; cut to an int it would name the connected client, which is
// then neither looked up nor disconnected.
TEST_F(WebSocketServerTest, ScriptPeerIdsPastThirtyTwoBitsAreRefused) {
	ASSERT_EQ(server->listen(port), OK);
	PythonClientRun run({ "--url", url(), "--linger", "2.0" });
	ASSERT_TRUE(ws_pump_until([&]() { return log.last_id != 0; }, [&]() { poll(); }));
	const int id = log.last_id;
	struct Case {
		const char *method;
		Variant refused;
		Variant in_range;
	};
	// Disconnecting comes last: in range, it closes the client.
	const Case cases[] = {
		{ "has_peer", false, true },
		{ "get_peer", Variant(Ref<WebSocketPeer>()), Variant(server->get_peer(id)) },
		{ "get_peer_address", String(IP_Address()), "127.0.0.1" },
		{ "get_peer_port", 0, server->get_peer_port(id) },
		{ "disconnect_peer", Variant(), Variant() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.method);
		for (int64_t far : { int64_t(id) + (int64_t(1) << 32), int64_t(id) - (int64_t(1) << 32) }) {
			SCOPED_TRACE(far);
			EXPECT_REPORT(EXPECT_TRUE(server->call(c.method, far) == c.refused),
					"Peer id " + std::to_string(far) + " is outside the 32-bit range of peer ids.");
		}
	}
	for (int i = 0; i < 20; i++) {
		poll();
	}
	EXPECT_TRUE(server->has_peer(id));
	EXPECT_FALSE(log.has("client_disconnected clean"));
	for (const Case &c : cases) {
		SCOPED_TRACE(c.method);
		EXPECT_NO_REPORT(EXPECT_TRUE(server->call(c.method, int64_t(id)) == c.in_range));
	}
	ASSERT_TRUE(serve_until(run));
	EXPECT_NE(run.result.out.find("closed 1000"), std::string::npos) << run.result.out;
	EXPECT_TRUE(log.has("client_disconnected clean"));
}

TEST_F(WebSocketServerTest, NewConnectionsAreTurnedAwayWhileRefusingAndPastTheLimit) {
	ASSERT_EQ(server->listen(port), OK);
	server->set_refuse_new_connections(true);
	{
		PythonClientRun run({ "--url", url() });
		ASSERT_TRUE(serve_until(run));
		EXPECT_NE(run.result.out.find("error"), std::string::npos) << run.result.out;
	}
	EXPECT_TRUE(log.events.empty());

	server->set_refuse_new_connections(false);
	server->set_max_connections(1);
	PythonClientRun first({ "--url", url(), "--linger", "2.0" });
	ASSERT_TRUE(ws_pump_until([&]() { return log.last_id != 0; }, [&]() { poll(); }));
	{
		PythonClientRun second({ "--url", url() });
		ws_pump_until([&]() { return second.done.load(); }, [&]() { poll(); }, 8000);
		EXPECT_NE(second.result.out.find("error"), std::string::npos) << second.result.out;
	}
	EXPECT_EQ(log.count("client_connected default"), 1);
	serve_until(first);
}

// Connections count against the limit from the moment they are taken, not
// from their handshake: ones that never send it are turned away past the
// limit at once, where each held its buffers and descriptors until the
// library let it go (about 30 s).
TEST_F(WebSocketServerTest, ConnectionsPastTheLimitAreTurnedAwayBeforeTheirHandshake) {
	ASSERT_EQ(server->listen(port), OK);
	server->set_max_connections(3);
	std::vector<std::unique_ptr<RawWebSocketClient>> silent;
	// Each from an address of its own: one address holds only its share.
	for (int i = 0; i < 10; i++) {
		silent.emplace_back(new RawWebSocketClient(port, ("127.0.0." + std::to_string(10 + i)).c_str()));
	}
	auto closed_count = [&]() {
		int n = 0;
		for (const std::unique_ptr<RawWebSocketClient> &c : silent) {
			n += c->closed_now();
		}
		return n;
	};
	EXPECT_TRUE(ws_pump_until([&]() { return closed_count() == 7; }, [&]() { poll(); }, 3000));
	for (int i = 0; i < 20; i++) {
		poll();
	}
	EXPECT_EQ(closed_count(), 7);
	auto handshake = [&]() {
		std::string head;
		std::atomic<bool> done{ false };
		std::thread t([&] {
			RawWebSocketClient raw(port);
			head = raw.handshake("13");
			done = true;
		});
		ws_pump_until([&]() { return done.load(); }, [&]() { poll(); }, 8000);
		WITHIN_DEADLINE(t.join());
		return head.substr(0, 12);
	};
	EXPECT_EQ(handshake(), "");
	// Once the silent ones go, a handshake is taken.
	silent.clear();
	for (int i = 0; i < 20; i++) {
		poll();
		usleep(1000);
	}
	EXPECT_EQ(handshake(), "HTTP/1.1 101");
	EXPECT_EQ(log.count("client_connected default"), 1);
}

// A multiplayer client that connects again hears of the server and of the
// other clients anew: the peers of its earlier connection are not kept as
// known (their announcements would be refused as known already).
TEST_F(WebSocketServerTest, AMultiplayerClientThatConnectsAgainIsAnnouncedAgain) {
	ASSERT_EQ(server->listen(port, PoolVector<String>(), true), OK);
	Ref<WebSocketClient> client = Ref<WebSocketClient>(WebSocketClient::create());
	WebSocketSignalLog client_log;
	client_log.watch_client(client.ptr());
	auto pump = [&]() {
		poll();
		if (client->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED) {
			client->poll();
		}
	};
	for (int round = 1; round <= 2; round++) {
		SCOPED_TRACE(round);
		ASSERT_EQ(client->connect_to_url(String::utf8(url().c_str()), PoolVector<String>(), true), OK);
		ASSERT_TRUE(ws_pump_until([&]() { return client_log.count("connection_succeeded") == round; }, pump));
		EXPECT_EQ(client_log.count("peer_connected 1"), round);
		EXPECT_GE(client->get_unique_id(), 2);
		EXPECT_TRUE(server->has_peer(client->get_unique_id()));
		client->disconnect_from_host();
		ASSERT_TRUE(ws_pump_until([&]() { return client->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED && !server->has_peer(client->get_unique_id()); }, pump));
	}
}

// Limits whose rings cannot be had refuse each connection at its handshake,
// with a report, and the server goes on: its connections' rings used to
// be written past their end.
TEST_F(WebSocketServerTest, LimitsWhoseRingsCannotBeHadRefuseConnections) {
	ProjectSettings *own = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	ProjectSettings::get_singleton()->set("network/limits/websocket_server/max_in_packets", 1 << 29);
	Ref<WebSocketServer> greedy = Ref<WebSocketServer>(WebSocketServer::create());
	ProjectSettings::get_singleton()->set("network/limits/websocket_server/max_in_packets", 1024);
	WebSocketSignalLog greedy_log;
	greedy_log.watch_server(greedy.ptr());
	greedy->set_bind_ip(IP_Address("127.0.0.1"));
	ASSERT_EQ(greedy->listen(port), OK);
	{
		ReportCapture capture;
		PythonClientRun run({ "--url", url() });
		ws_pump_until([&]() { return run.done.load(); }, [&]() { greedy->poll(); }, 10000);
		for (int i = 0; i < 20; i++) {
			greedy->poll();
		}
		// Dropped right after the handshake, without a close.
		EXPECT_NE(run.result.out.find("closed 1006"), std::string::npos) << run.result.out;
		std::vector<std::string> messages = capture.messages();
		EXPECT_NE(std::find(messages.begin(), messages.end(),
						  "Refused a WebSocket connection: its buffers of 2^16 and 2^16 bytes for 2^29 and 2^10 messages cannot be had (the limits under network/limits/websocket_client and websocket_server)."),
				messages.end());
	}
	EXPECT_TRUE(greedy_log.events.empty());
	EXPECT_TRUE(greedy->is_listening());
	greedy->stop();
	if (own) {
		memdelete(own);
	}
}

// Requests that are no WebSocket handshake, or one the server cannot take,
// make no connection: the server drops them without an answer and takes a
// good one after.
TEST_F(WebSocketServerTest, RequestsThatAreNoHandshakeMakeNoConnection) {
	ASSERT_EQ(server->listen(port), OK);
	const std::string key = "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
	const std::string upgrade = "Upgrade: websocket\r\nConnection: Upgrade\r\n";
	const std::string version = "Sec-WebSocket-Version: 13\r\n";
	std::string many_lines;
	for (int i = 0; i < 1000; i++) {
		many_lines += "X-" + std::to_string(i) + ": v\r\n";
	}
	struct Case {
		const char *name;
		std::string request;
	};
	const Case cases[] = {
		{ "no key", "GET / HTTP/1.1\r\nHost: a\r\n" + upgrade + version + "\r\n" },
		{ "no upgrade", "GET / HTTP/1.1\r\nHost: a\r\n" + key + version + "\r\n" },
		{ "HTTP/1.0", "GET / HTTP/1.0\r\n" + upgrade + key + version + "\r\n" },
		{ "a sub-protocol not offered", "GET / HTTP/1.1\r\nHost: a\r\n" + upgrade + key + version + "Sec-WebSocket-Protocol: other\r\n\r\n" },
		{ "a 1 MiB header line", "GET / HTTP/1.1\r\nHost: a\r\n" + upgrade + key + version + "X-Big: " + std::string(1 << 20, 'a') + "\r\n\r\n" },
		{ "1,000 header lines", "GET / HTTP/1.1\r\nHost: a\r\n" + upgrade + key + version + many_lines + "\r\n" },
	};
	auto answer = [&](const std::string &p_request) {
		std::string head;
		std::atomic<bool> done{ false };
		std::thread t([&] {
			RawWebSocketClient raw(port);
			raw.send_bytes(p_request);
			head = raw.read_head();
			done = true;
		});
		ws_pump_until([&]() { return done.load(); }, [&]() { poll(); }, 8000);
		WITHIN_DEADLINE(t.join());
		return head;
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(answer(c.request), "");
	}
	EXPECT_TRUE(log.events.empty());
	EXPECT_EQ(answer("GET / HTTP/1.1\r\nHost: a\r\n" + upgrade + key + version + "\r\n").substr(0, 12), "HTTP/1.1 101");
}

// A client flooding the server with fragments or pings, and one that never
// reads, hold nothing without bound: a message past the ring is dropped whole
// and the next arrives; put_packet on a full ring fails at once instead of
// waiting or growing, and the connection still closes.
//
// The server gets through the pings a few kilobytes a poll, so the flood
// takes some hundreds of polls: they are what is bounded, not the time they
// take, which on a loaded machine (each pause between polls there lasting
// tens of milliseconds) ran past any fixed bound. While the client's bytes
// are still going in, the wait goes on as long as they move.
TEST_F(WebSocketServerTest, FloodsAndAClientThatNeverReadsStayBounded) {
	ASSERT_EQ(server->listen(port), OK);
	std::string floods = RawWebSocketClient::frame(2, "a", true, false);
	for (int i = 0; i < 99998; i++) {
		floods += RawWebSocketClient::frame(0, "a", true, false);
	}
	floods += RawWebSocketClient::frame(0, "a", true, true);
	for (int i = 0; i < 10000; i++) {
		floods += RawWebSocketClient::frame(9, std::string(125, 'p'), true);
	}
	floods += RawWebSocketClient::frame(1, "after", true);
	// Sent in pieces, so that the server's taking them shows.
	const size_t FLOOD_PIECE = 64 * 1024;
	// Polls the server may take once the whole flood is sent: some ten
	// times what it needs.
	const int FLOOD_POLLS = 4000;
	std::atomic<size_t> taken{ 0 };
	std::atomic<bool> stop{ false };
	struct Joined {
		std::atomic<bool> &stop;
		std::thread thread;
		// A failed assertion leaves the test early: the client still ends.
		~Joined() {
			stop = true;
			if (thread.joinable()) {
				WITHIN_DEADLINE(thread.join());
			}
		}
	} client{ stop, std::thread([&] {
				 RawWebSocketClient raw(port);
				 raw.handshake("13");
				 for (size_t at = 0; at < floods.size(); at += FLOOD_PIECE) {
					 if (!raw.send_bytes(floods.substr(at, FLOOD_PIECE))) {
						 break;
					 }
					 taken = std::min(floods.size(), at + FLOOD_PIECE);
				 }
				 // Reads nothing from here on.
				 while (!stop) {
					 usleep(10000);
				 }
			 }) };
	std::vector<std::string> got;
	auto round = [&]() {
		poll();
		if (log.last_id && server->has_peer(log.last_id)) {
			Ref<WebSocketPeer> p = server->get_peer(log.last_id);
			while (p->get_available_packet_count() > 0) {
				const uint8_t *data;
				int size;
				p->get_packet(&data, size);
				got.emplace_back((const char *)data, size_t(size));
			}
		}
	};
	int polls = 0;
	{
		ReportCapture capture;
		while (got.empty() && taken < floods.size()) {
			const size_t before = taken;
			if (!ws_pump_until([&]() { return !got.empty() || taken != before; }, round, 10000)) {
				break;
			}
		}
		for (; got.empty() && taken == floods.size() && polls < FLOOD_POLLS; polls++) {
			round();
			OS::get_singleton()->delay_usec(1000);
		}
	}
	ASSERT_EQ(got, std::vector<std::string>{ "after" }) << taken << " of " << floods.size() << " bytes sent, " << polls << " polls after";
	Ref<WebSocketPeer> p = server->get_peer(log.last_id);
	const std::string chunk(60000, 'x');
	Error err = OK;
	int sent = 0;
	{
		ReportCapture capture;
		for (; sent < 1000 && err == OK; sent++) {
			err = p->put_packet((const uint8_t *)chunk.data(), int(chunk.size()));
			poll();
		}
	}
	EXPECT_EQ(err, ERR_OUT_OF_MEMORY);
	EXPECT_LT(sent, 1000);
	server->disconnect_peer(log.last_id);
	EXPECT_TRUE(ws_pump_until([&]() { return log.count("client_disconnected clean") == 1; }, [&]() { poll(); }, 5000));
}

TEST_F(WebSocketServerTest, APeerHeldPastStopIsDetached) {
	ASSERT_EQ(server->listen(port), OK);
	PythonClientRun run({ "--url", url(), "--linger", "1.0" });
	ASSERT_TRUE(ws_pump_until([&]() { return log.last_id != 0; }, [&]() { poll(); }));
	Ref<WebSocketPeer> held = server->get_peer(log.last_id);
	server->stop();
	EXPECT_FALSE(server->is_listening());
	EXPECT_FALSE(held->is_connected_to_host());
	EXPECT_REPORTS(EXPECT_EQ(held->put_packet((const uint8_t *)"x", 1), FAILED), "Condition ' !is_connected_to_host() ' is true. returned: FAILED");
	held->close();
	EXPECT_REPORTS(server->poll(), "Condition ' context == __null ' is true.");
	WITHIN_DEADLINE(run.thread.join());
	// Listening again works.
	ASSERT_EQ(server->listen(port), OK);
}

// A client that breaks the protocol is failed with the close code of its
// fault, and nothing it sent reaches the game.
TEST_F(WebSocketServerTest, AClientThatBreaksTheProtocolIsClosedWithItsFault) {
	ASSERT_EQ(server->listen(port), OK);
	struct Case {
		const char *name;
		std::string frame;
		int close_code;
	};
	const Case cases[] = {
		{ "invalid UTF-8 text", RawWebSocketClient::frame(1, "ab\xc3\x28" "cd", true), 1007 },
		{ "a lone continuation byte", RawWebSocketClient::frame(1, "\x80", true), 1007 },
		{ "an unmasked text frame", RawWebSocketClient::frame(1, "hello", false), 1002 },
		{ "an unmasked binary frame", RawWebSocketClient::frame(2, std::string(300, 'b'), false), 1002 },
		{ "a 1,000-byte ping", RawWebSocketClient::frame(9, std::string(1000, 'p'), true), 1002 },
		{ "a 126-byte close", RawWebSocketClient::frame(8, "\x03\xe8" + std::string(124, 'r'), true), 1002 },
		{ "a close with a 1-byte body", RawWebSocketClient::frame(8, "\x03", true), 1002 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		log.events.clear();
		log.last_id = 0;
		std::atomic<bool> done{ false };
		std::string head;
		int code = 0;
		std::thread client([&] {
			RawWebSocketClient raw(port);
			head = raw.handshake("13");
			raw.send_bytes(c.frame);
			code = raw.read_close_code();
			done = true;
		});
		ws_pump_until([&]() { return done.load(); }, [&]() { poll(); }, 10000);
		WITHIN_DEADLINE(client.join());
		for (int i = 0; i < 20; i++) {
			poll();
		}
		EXPECT_EQ(head.compare(0, 12, "HTTP/1.1 101"), 0) << head;
		EXPECT_EQ(code, c.close_code);
		EXPECT_EQ(log.count("client_data"), 0);
		EXPECT_EQ(log.count("client_connected default"), 1);
		EXPECT_EQ(log.count("client_disconnected clean") + log.count("client_disconnected unclean"), 1);
	}
}

// Only version 13 is spoken: another is answered 426 with the version that
// is, and no connection is made.
TEST_F(WebSocketServerTest, AnotherProtocolVersionIsAnsweredWithTheSupportedOne) {
	ASSERT_EQ(server->listen(port), OK);
	for (const char *version : { "99", "8" }) {
		SCOPED_TRACE(version);
		std::atomic<bool> done{ false };
		std::string head;
		std::thread client([&] {
			RawWebSocketClient raw(port);
			head = raw.handshake(version);
			done = true;
		});
		ws_pump_until([&]() { return done.load(); }, [&]() { poll(); }, 10000);
		WITHIN_DEADLINE(client.join());
		EXPECT_EQ(head.compare(0, 12, "HTTP/1.1 426"), 0) << head;
		EXPECT_NE(head.find("\r\nSec-WebSocket-Version: 13\r\n"), std::string::npos) << head;
	}
	EXPECT_TRUE(log.events.empty());
}

// A platform whose clock the test moves: the server's limits on quiet
// connections. Each read moves it a microsecond, as a clock does (new peer
// ids are drawn from it until one is free).
class QuietClockOS : public TestOS {
public:
	mutable uint64_t now_usec = 1000000;
	uint64_t get_ticks_usec() const override { return now_usec++; }
};

// A hand-made client whose bytes the test takes as they come.
class QuietRawClient : public RawWebSocketClient {
public:
	using RawWebSocketClient::RawWebSocketClient;
	std::string take() {
		std::string out;
		char chunk[4096];
		ssize_t n;
		while ((n = recv(fd, chunk, sizeof(chunk), MSG_DONTWAIT)) > 0) {
			out.append(chunk, size_t(n));
		}
		return out;
	}
};

// ws_pump_until on the machine's clock, which the test's platform does not
// move by itself.
bool real_pump_until(const std::function<bool()> &p_done, const std::function<void()> &p_round, int p_msec = 5000) {
	const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(p_msec);
	while (std::chrono::steady_clock::now() < end) {
		p_round();
		if (p_done()) {
			return true;
		}
		usleep(1000);
	}
	return false;
}

// Connections that hold a slot and do nothing are ended: one whose
// handshake is not done 10 s after it connected, and one quiet for 20 s
// that does not answer the ping it then gets within 10 s. One that answers
// stays, and so does the engine's own client, which answers by itself.
TEST_F(WebSocketServerTest, QuietConnectionsArePingedThenClosed) {
	ScopedOS<QuietClockOS> clock;
	ASSERT_EQ(server->listen(port), OK);
	Ref<WebSocketClient> engine_client = Ref<WebSocketClient>(WebSocketClient::create());
	WebSocketSignalLog engine_log;
	engine_log.watch_client(engine_client.ptr());
	auto serve = [&]() {
		for (int i = 0; i < 10; i++) {
			poll();
			if (engine_client->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED) {
				engine_client->poll();
			}
			usleep(1000);
		}
	};
	auto handshaken = [&](QuietRawClient &p_client) {
		std::string head;
		std::atomic<bool> done{ false };
		std::thread t([&] {
			head = p_client.handshake("13");
			done = true;
		});
		real_pump_until([&]() { return done.load(); }, [&]() { poll(); }, 8000);
		WITHIN_DEADLINE(t.join());
		return head.rfind("HTTP/1.1 101", 0) == 0;
	};
	QuietRawClient slow(port);
	ASSERT_TRUE(slow.send_bytes("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
	QuietRawClient silent(port);
	ASSERT_TRUE(handshaken(silent));
	QuietRawClient answering(port);
	ASSERT_TRUE(handshaken(answering));
	ASSERT_EQ(engine_client->connect_to_url(url().c_str()), OK);
	ASSERT_TRUE(real_pump_until([&]() { return engine_log.has("established default"); }, [&]() {
		poll();
		engine_client->poll();
	}));
	const std::string ping = std::string("\x89\x00", 2);
	auto pass_msec = [&](uint64_t p_msec) {
		clock.os.now_usec += p_msec * 1000;
		serve();
	};

	pass_msec(LWSRelay::HANDSHAKE_MSEC - 500);
	EXPECT_FALSE(slow.closed_now());
	pass_msec(1000);
	EXPECT_TRUE(slow.closed_now());

	pass_msec(LWSRelay::PING_AFTER_MSEC - LWSRelay::HANDSHAKE_MSEC - 1000);
	EXPECT_EQ(silent.take(), "");
	EXPECT_EQ(answering.take(), "");
	pass_msec(1000);
	EXPECT_EQ(silent.take(), ping);
	EXPECT_EQ(answering.take(), ping);
	EXPECT_TRUE(answering.send_bytes(RawWebSocketConnection::frame(0xA, "", true)));
	serve();
	pass_msec(LWSRelay::PONG_WAIT_MSEC - 1000);
	EXPECT_FALSE(silent.closed_now());
	EXPECT_EQ(log.count("client_disconnected unclean"), 0);
	pass_msec(1000);
	EXPECT_TRUE(real_pump_until([&]() { return silent.closed_now(); }, [&]() { serve(); }, 3000));
	EXPECT_TRUE(real_pump_until([&]() { return log.count("client_disconnected unclean") == 1; }, [&]() { serve(); }, 3000));

	// A minute more, answering each ping.
	for (int i = 0; i < 12; i++) {
		pass_msec(5000);
		if (answering.take() == ping) {
			EXPECT_TRUE(answering.send_bytes(RawWebSocketConnection::frame(0xA, "", true)));
		}
	}
	serve();
	EXPECT_FALSE(answering.closed_now());
	EXPECT_EQ(engine_client->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_CONNECTED);
	EXPECT_FALSE(engine_log.has("closed unclean"));
	EXPECT_EQ(log.count("client_connected default"), 3);
	EXPECT_EQ(log.count("client_disconnected unclean"), 1);
	engine_client->disconnect_from_host();
	serve();
}

// Connections the server takes while its clock stands still (many in one
// tick) each get an id of their own, and the server goes on serving.
TEST_F(WebSocketServerTest, ConnectionsTakenInOneTickEachGetAnIdOfTheirOwn) {
	const int clients = 24;
	server->set_max_connections(4 * clients);
	ASSERT_EQ(server->listen(port), OK);
	std::vector<Ref<WebSocketClient>> connecting;
	for (int i = 0; i < clients; i++) {
		connecting.push_back(Ref<WebSocketClient>(WebSocketClient::create()));
		ASSERT_EQ(connecting.back()->connect_to_url(url().c_str()), OK);
	}
	auto all_in = [&]() {
		if (log.count("client_connected default") < clients) {
			return false;
		}
		for (Ref<WebSocketClient> &c : connecting) {
			if (c->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_CONNECTED) {
				return false;
			}
		}
		return true;
	};
	auto round = [&]() {
		poll();
		for (Ref<WebSocketClient> &c : connecting) {
			c->poll();
		}
	};
	HeldClockScope held;
	const bool in = WITHIN_DEADLINE_SEC(15, real_pump_until(all_in, round, 10000));
	ASSERT_TRUE(in) << log.count("client_connected default") << " of " << clients << " connected";
	std::vector<int> ids = log.connected_ids;
	std::sort(ids.begin(), ids.end());
	EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
	for (int id : ids) {
		EXPECT_GE(id, 2);
		EXPECT_TRUE(server->has_peer(id)) << id;
	}
	for (Ref<WebSocketClient> &c : connecting) {
		c->disconnect_from_host();
	}
}

// The most connections one address may hold, by the limit: a quarter of
// them, or its share of three when that is more, and never more than all.
TEST_F(WebSocketServerTest, OneAddressHoldsAShareOfTheConnections) {
	const struct {
		int max;
		int per_address;
	} cases[] = { { 1, 1 }, { 2, 2 }, { 3, 3 }, { 8, 3 }, { 9, 3 }, { 32, 8 }, { 40, 10 }, { 1024, 256 } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.max);
		server->set_max_connections(c.max);
		EXPECT_EQ(server->get_max_connections_per_address(), c.per_address);
	}
}

} // namespace
