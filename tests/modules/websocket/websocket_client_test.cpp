#include "modules/websocket/lws_client.h"
#include "modules/websocket/lws_peer.h"
#include "modules/websocket/websocket_client.h"

#include "core/project_settings.h"

#include "support/network_timeouts_scope.h"
#include "support/shell_command.h"
#include "support/tls_test_server.h"

#include "support/test_os.h"
#include "websocket_raw_peer.h"
#include "websocket_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tandu_test;

namespace {

class WebSocketClientTest : public ::testing::Test {
protected:
	Ref<WebSocketClient> client;
	WebSocketSignalLog log;

	static void SetUpTestSuite() { ensure_websocket_registered(); }

	void SetUp() override {
		client = Ref<WebSocketClient>(WebSocketClient::create());
		ASSERT_TRUE(client.is_valid());
		log.watch_client(client.ptr());
	}
	void TearDown() override {
		if (client.is_valid() && client->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED) {
			client->disconnect_from_host();
			ws_pump_until([&]() { return client->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED; }, [&]() { poll(); }, 2000);
		}
		client.unref();
	}
	void poll() {
		if (client->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED) {
			client->poll();
		}
	}
	void open(const PythonWebSocketServer &p_server, const std::vector<const char *> &p_protocols = {}, const char *p_scheme = "ws") {
		PoolVector<String> protocols;
		for (const char *p : p_protocols) {
			protocols.push_back(p);
		}
		ASSERT_EQ(client->connect_to_url(String::utf8(p_server.url(p_scheme).c_str()), protocols), OK);
		ASSERT_TRUE(ws_pump_until([&]() { return client->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_CONNECTED; }, [&]() { poll(); }));
	}
	Ref<WebSocketPeer> peer() { return client->get_peer(1); }
	void send_text(const std::string &p_text) {
		peer()->set_write_mode(WebSocketPeer::WRITE_MODE_TEXT);
		ASSERT_EQ(peer()->put_packet((const uint8_t *)p_text.data(), int(p_text.size())), OK);
	}
	// The next packet taken, waiting for it.
	bool take(std::string &r_bytes, bool &r_text) {
		if (!ws_pump_until([&]() { return peer()->get_available_packet_count() > 0; }, [&]() { poll(); })) {
			return false;
		}
		const uint8_t *data;
		int size;
		if (peer()->get_packet(&data, size) != OK) {
			return false;
		}
		r_bytes.assign((const char *)data, size_t(size));
		r_text = peer()->was_string_packet();
		return true;
	}
};

TEST_F(WebSocketClientTest, MessagesKeepTheirKindAndFragmentsArriveWhole) {
	PythonWebSocketServer server({ "--protocol", "chat" });
	ASSERT_GT(server.port, 0);
	open(server, { "chat" });
	EXPECT_EQ(log.events.front(), "established chat");
	EXPECT_EQ(client->get_max_packet_size(), 65527);
	EXPECT_EQ(peer()->get_max_packet_size(), 65552);
	EXPECT_TRUE(peer()->get_connected_host() == IP_Address("127.0.0.1"));
	EXPECT_EQ(int(peer()->get_connected_port()), server.port);

	std::string got;
	bool text = false;
	send_text("hello");
	ASSERT_TRUE(take(got, text));
	EXPECT_EQ(got, "hello");
	EXPECT_TRUE(text);

	peer()->set_write_mode(WebSocketPeer::WRITE_MODE_BINARY);
	const uint8_t bin[4] = { 0, 1, 2, 255 };
	ASSERT_EQ(peer()->put_packet(bin, 4), OK);
	ASSERT_TRUE(take(got, text));
	EXPECT_EQ(got, std::string((const char *)bin, 4));
	EXPECT_FALSE(text);

	// An empty message is a packet of 0 bytes.
	ASSERT_EQ(peer()->put_packet(bin, 0), OK);
	ASSERT_TRUE(take(got, text));
	EXPECT_EQ(got.size(), 0u);

	send_text("frag:3000:7");
	ASSERT_TRUE(take(got, text));
	EXPECT_EQ(got, std::string(3000, 'x'));
	EXPECT_TRUE(text);
	EXPECT_EQ(peer()->get_available_packet_count(), 0);
	EXPECT_GE(log.count("data"), 1);
}

TEST_F(WebSocketClientTest, AMessagePastTheRingIsDroppedWholeAndTheNextArrives) {
	PythonWebSocketServer server({});
	ASSERT_GT(server.port, 0);
	open(server);
	std::string got;
	bool text;

	send_text("big:65535");
	ASSERT_TRUE(take(got, text));
	EXPECT_EQ(got.size(), 65535u);
	EXPECT_EQ(uint8_t(got[300]), 300 % 251);

	{
		ReportCapture capture;
		send_text("big:65536");
		send_text("big:10");
		ASSERT_TRUE(take(got, text));
		EXPECT_EQ(got.size(), 10u) << "the 65,536-byte message was not dropped whole";
		std::vector<std::string> messages = capture.messages();
		ASSERT_GE(messages.size(), 2u);
		EXPECT_EQ(messages[0], "Condition ' p_payload && (uint32_t)_payload.space_left() < p_size ' is true. returned: ERR_OUT_OF_MEMORY");
		EXPECT_EQ(messages[1], "Method/Function Failed, returning: err");
	}

	// 1,023 messages wait; the 1,024th is dropped and the waiting ones stay in order.
	{
		ReportCapture capture;
		send_text("many:1024");
		ws_pump_until([&]() { return peer()->get_available_packet_count() >= 1023 && !capture.messages().empty(); }, [&]() { poll(); });
		for (int i = 0; i < 20; i++) {
			poll();
		}
		EXPECT_EQ(peer()->get_available_packet_count(), 1023);
		std::vector<std::string> messages = capture.messages();
		ASSERT_FALSE(messages.empty());
		EXPECT_EQ(messages[0], "Condition ' p_info && _packets.space_left() < 1 ' is true. returned: ERR_OUT_OF_MEMORY");
	}
	ASSERT_TRUE(take(got, text));
	EXPECT_EQ(got, "m0");
	for (int i = 1; i < 1023; i++) {
		ASSERT_TRUE(take(got, text));
	}
	EXPECT_EQ(got, "m1022");
}

TEST_F(WebSocketClientTest, ClosesCarryTheirCodeAndReasonBothWays) {
	{
		PythonWebSocketServer server({});
		open(server);
		send_text("close:4001:bye");
		ASSERT_TRUE(ws_pump_until([&]() { return log.has("closed clean"); }, [&]() { poll(); }));
		std::vector<std::string> expected = { "established default", "server_close 4001 bye", "closed clean" };
		EXPECT_EQ(log.events, expected);
		EXPECT_EQ(client->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED);
	}
	for (int length : { 123, 124 }) {
		SCOPED_TRACE(length);
		log.events.clear();
		PythonWebSocketServer server({});
		open(server);
		std::string reason(size_t(length), 'r');
		ReportCapture capture;
		client->disconnect_from_host(4002, String(reason.c_str()));
		EXPECT_EQ(client->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_CONNECTING);
		ASSERT_TRUE(ws_pump_until([&]() { return client->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED; }, [&]() { poll(); }));
		ASSERT_TRUE(ws_pump_until([&]() { return !server.log().empty() && server.log().back().rfind("closed", 0) == 0; }, [] {}, 3000));
		if (length == 123) {
			EXPECT_EQ(server.log().back(), "closed 4002 " + reason);
			EXPECT_TRUE(capture.messages().empty());
		} else {
			// The reason does not fit a close frame: the connection still ends.
			EXPECT_EQ(capture.messages(), std::vector<std::string>{ "Condition ' len > 123 ' is true." });
			EXPECT_EQ(server.log().back().rfind("closed 4002 ", 0), std::string::npos) << server.log().back();
		}
	}
}

// Only codes a close frame may carry are sent: one past 16 bits would wrap
// to another, and those the protocol keeps for itself or for later fail the
// close at the other end. Such a close still ends the connection cleanly,
// with the normal code 1000 and the reason given.
TEST_F(WebSocketClientTest, CloseCodesAFrameCannotCarryCloseWithTheNormalOne) {
	struct Case {
		int code;
		bool sent;
	};
	const Case cases[] = {
		{ 70000, false }, // 4464 once cut to 16 bits
		{ 1005, false },
		{ 1006, false },
		{ 1015, false },
		{ 1004, false },
		{ 999, false },
		{ 2000, false },
		{ 5000, false },
		{ -5, false },
		{ 1001, true },
		{ 1011, true },
		{ 3000, true },
		{ 4999, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.code);
		log.events.clear();
		PythonWebSocketServer server({});
		open(server);
		ReportCapture capture;
		client->disconnect_from_host(c.code, "bye");
		ASSERT_TRUE(ws_pump_until([&]() { return client->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED; }, [&]() { poll(); }));
		ASSERT_TRUE(ws_pump_until([&]() { return !server.log().empty() && server.log().back().rfind("closed", 0) == 0; }, [] {}, 3000));
		if (c.sent) {
			EXPECT_EQ(server.log().back(), "closed " + std::to_string(c.code) + " bye");
			EXPECT_TRUE(capture.messages().empty());
		} else {
			EXPECT_EQ(server.log().back(), "closed 1000 bye");
			EXPECT_EQ(capture.messages(), std::vector<std::string>{ "Close code " + std::to_string(c.code) + " can't go in a close frame: the connection closes with 1000 instead." });
		}
	}
}

TEST_F(WebSocketClientTest, AKilledConnectionClosesUncleanAndRefusedOnesFail) {
	{
		PythonWebSocketServer server({});
		open(server);
		send_text("kill");
		ASSERT_TRUE(ws_pump_until([&]() { return log.has("closed unclean"); }, [&]() { poll(); }));
	}
	// Nothing listens on the port any more.
	log.events.clear();
	int port = 0;
	{
		PythonWebSocketServer gone({});
		port = gone.port;
	}
	ASSERT_EQ(client->connect_to_url(String::utf8(("ws://127.0.0.1:" + std::to_string(port) + "/").c_str())), OK);
	ASSERT_TRUE(ws_pump_until([&]() { return client->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED; }, [&]() { poll(); }));
	EXPECT_EQ(log.events, std::vector<std::string>{ "error" });
}

// A server's identity issued by the test CA to 127.0.0.1, in files for the
// Python peer, with the CA as the project's one trusted certificate while
// it lives.
class TrustedServerFiles {
	ProjectSettings *own_settings = nullptr;

public:
	TempDir dir;
	TrustedServerFiles() {
		own_settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
		const TestCertificates &certs = TestCertificates::get();
		dir.write("cert.pem", certs.loopback_address.cert_pem);
		dir.write("key.pem", certs.loopback_address.key_pem);
		const std::string ca = dir.write("ca.pem", certs.ca.cert_pem);
		ProjectSettings::get_singleton()->set("network/ssl/certificates", String::utf8(ca.c_str()));
	}
	~TrustedServerFiles() {
		ProjectSettings::get_singleton()->set("network/ssl/certificates", "");
		if (own_settings) {
			memdelete(own_settings);
		}
	}
	std::vector<std::string> server_options() const { return { "--cert", dir.file("cert.pem"), "--key", dir.file("key.pem") }; }
};

// A server that breaks the protocol fails the connection: nothing it sent
// reaches the game, and the client tells it why (close 1002), over TLS as
// over TCP.
TEST_F(WebSocketClientTest, AServerThatBreaksTheProtocolFailsTheConnection) {
	struct Case {
		const char *name;
		const char *frames; // hex, after the handshake
	};
	const Case cases[] = {
		// "hello" as text, masked.
		{ "a masked text frame", "81851122334479475f287e" },
		// A good frame first: it arrives, the masked one after it does not.
		{ "a masked frame after a good one", "8102686982821122334470" "5d" },
		{ "a 1,000-byte ping", "897e03e8" },
		{ "a 126-byte pong", "8a7e007e" },
		// A close's body starts with a 2-byte code: one byte is no close.
		{ "a close with a 1-byte body", "880141" },
	};
	TrustedServerFiles identity;
	for (const char *scheme : { "ws", "wss" })
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(scheme) + ": " + c.name);
		log.events.clear();
		std::vector<std::string> options = { "--raw-frames", c.frames };
		if (std::string(scheme) == "wss") {
			const std::vector<std::string> tls = identity.server_options();
			options.insert(options.end(), tls.begin(), tls.end());
		}
		PythonWebSocketServer server(options);
		ASSERT_GT(server.port, 0);
		ASSERT_EQ(client->connect_to_url(String::utf8(server.url(scheme).c_str())), OK);
		ASSERT_TRUE(ws_pump_until([&]() { return client->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED; }, [&]() { poll(); }, 10000));
		const bool good_first = std::string(c.frames).compare(0, 4, "8102") == 0;
		EXPECT_EQ(log.count("data"), good_first ? 1 : 0);
		EXPECT_EQ(log.count("closed unclean") + log.count("error"), 1);
		ASSERT_TRUE(ws_pump_until([&]() {
			std::vector<std::string> lines = server.log();
			return !lines.empty() && lines.back() == "eof"; }, []() {}, 10000));
		std::vector<std::string> expected = { "close 1002", "eof" };
		EXPECT_EQ(server.log(), expected);
	}
}

// Frames the library itself refuses end the connection too (it drops it,
// without a close frame of its own): none of their bytes reach the game.
TEST_F(WebSocketClientTest, FramesTheLibraryRefusesEndTheConnection) {
	struct Case {
		const char *name;
		const char *frames; // hex, after the handshake
	};
	const Case cases[] = {
		{ "a reserved data opcode", "830161" },
		{ "a reserved control opcode", "8f00" },
		{ "a reserved header bit", "c10161" },
		{ "a length with its top bit set", "827f80000000000000000102" },
		{ "a length of 2^62", "827f40000000000000000102" },
		{ "a ping in fragments", "0900" },
		{ "a continuation with nothing to continue", "800161" },
		{ "a new text inside a fragmented one", "010161810162800163" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		log.events.clear();
		PythonWebSocketServer server({ "--raw-frames", c.frames });
		ASSERT_GT(server.port, 0);
		ASSERT_EQ(client->connect_to_url(String::utf8(server.url().c_str())), OK);
		ASSERT_TRUE(ws_pump_until([&]() { return client->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED; }, [&]() { poll(); }, 10000));
		EXPECT_EQ(log.count("data"), 0);
		EXPECT_EQ(log.count("closed unclean") + log.count("error"), 1);
	}
}

// A server whose handshake answer lacks the key's proof, or carries another,
// is no WebSocket server: the connection fails before anything is taken.
TEST_F(WebSocketClientTest, AHandshakeWithoutTheRightAcceptIsRefused) {
	for (const char *accept : { "", "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=", "x" }) {
		SCOPED_TRACE(accept);
		log.events.clear();
		PythonWebSocketServer server({ "--raw-frames", "81026869", "--accept", accept });
		ASSERT_GT(server.port, 0);
		ASSERT_EQ(client->connect_to_url(String::utf8(server.url().c_str())), OK);
		ASSERT_TRUE(ws_pump_until([&]() { return client->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED; }, [&]() { poll(); }, 10000));
		EXPECT_EQ(log.events, std::vector<std::string>{ "error" });
	}
}

// Sub-protocol names are tokens, and the request path holds no space or
// control character: anything else would become other lines or fields of
// the handshake request, so it is refused before any connection is made.
TEST_F(WebSocketClientTest, NamesAndPathsThatWouldBreakTheRequestAreRefused) {
	struct Case {
		const char *name;
		const char *path;
		std::vector<const char *> protocols;
		const char *report;
	};
	const Case cases[] = {
		{ "a comma in a name", "/", { "chat", "a,b" }, "Refused the sub-protocol name \"a,b\": a name is a token of letters, digits and !#$%&'*+-.^_`|~." },
		{ "a space in a name", "/", { "my game" }, "Refused the sub-protocol name \"my game\": a name is a token of letters, digits and !#$%&'*+-.^_`|~." },
		{ "a line break in a name", "/", { "chat\r\nX-Injected: 1" },
				"Refused the sub-protocol name \"chat\r\nX-Injected: 1\": a name is a token of letters, digits and !#$%&'*+-.^_`|~." },
		{ "an empty name", "/", { "" }, "Refused the sub-protocol name \"\": a name is a token of letters, digits and !#$%&'*+-.^_`|~." },
		{ "a name past ASCII", "/", { "sp\xc3\xa9l" }, "Refused the sub-protocol name \"sp\xc3\xa9l\": a name is a token of letters, digits and !#$%&'*+-.^_`|~." },
		{ "a line break in the path", "/a\r\nX-Injected: 1", {}, "Refused the request path \"/a\r\nX-Injected: 1\": it holds a space or a control character." },
		{ "a space in the path", "/a b", {}, "Refused the request path \"/a b\": it holds a space or a control character." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		PoolVector<String> protocols;
		for (const char *p : c.protocols) {
			protocols.push_back(String::utf8(p));
		}
		const String url = String::utf8((std::string("ws://127.0.0.1:9") + c.path).c_str());
		EXPECT_REPORTS(EXPECT_EQ(client->connect_to_url(url, protocols), ERR_INVALID_PARAMETER), c.report);
		EXPECT_EQ(client->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED);
	}
	EXPECT_TRUE(log.events.empty());
	// Tokens with their punctuation, and a path with a query, still go.
	PythonWebSocketServer server({ "--protocol", "v1.game_proto-x!" });
	ASSERT_GT(server.port, 0);
	PoolVector<String> protocols;
	protocols.push_back("v1.game_proto-x!");
	ASSERT_EQ(client->connect_to_url(String::utf8((server.url() + "room?id=7&x=%20").c_str()), protocols), OK);
	ASSERT_TRUE(ws_pump_until([&]() { return client->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_CONNECTED; }, [&]() { poll(); }));
	EXPECT_EQ(log.events.front(), "established v1.game_proto-x!");
}

// The library writes the request line into a fixed room and cuts what does
// not fit: a longer path would reach the server cut short, so it is
// refused. A request the library refuses to start (the host and the
// sub-protocol names past its header room) fails at once, where it was left
// connecting for good.
TEST_F(WebSocketClientTest, RequestsTheLibraryCannotSendWholeAreRefused) {
	auto request_for = [&](const std::string &p_path, const std::vector<std::string> &p_protocols, std::string &r_request) {
		RawWebSocketServer server([&](RawWebSocketConnection &p_connection, const std::string &p_request, RawWebSocketServer &p_self) {
			r_request = p_request;
		});
		PoolVector<String> protocols;
		for (const std::string &name : p_protocols) {
			protocols.push_back(String::utf8(name.c_str()));
		}
		const Error err = client->connect_to_url(String::utf8(("ws://127.0.0.1:" + std::to_string(server.port) + p_path).c_str()), protocols);
		if (err == OK) {
			ws_pump_until([&]() { return client->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED; }, [&]() { poll(); });
		}
		return err;
	};
	std::string request;
	const std::string longest = "/" + std::string(LWSClient::MAX_REQUEST_PATH_BYTES - 1, 'p');
	ASSERT_EQ(request_for(longest, {}, request), OK);
	EXPECT_EQ(request.substr(0, request.find("\r\n")), "GET " + longest + " HTTP/1.1");
	for (size_t length : { size_t(LWSClient::MAX_REQUEST_PATH_BYTES + 1), size_t(1000000) }) {
		SCOPED_TRACE(length);
		request.clear();
		EXPECT_REPORTS(EXPECT_EQ(request_for("/" + std::string(length - 1, 'p'), {}, request), ERR_INVALID_PARAMETER),
				"Refused a request path of " + std::to_string(length) + " bytes: the request carries at most 2032.");
		EXPECT_EQ(request, "");
		EXPECT_EQ(client->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED);
	}

	std::vector<std::string> names;
	for (int i = 0; i < 1000; i++) {
		names.push_back("name" + std::to_string(i));
	}
	EXPECT_REPORTS(EXPECT_EQ(request_for("/", names, request), FAILED),
			"The library refused to start the connection: the host and the sub-protocol names must fit its 4,096 bytes of request headers.");
	EXPECT_EQ(client->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED);
	names.resize(100);
	ASSERT_EQ(request_for("/", names, request), OK);
	EXPECT_NE(request.find("Sec-WebSocket-Protocol: name0,name1,"), std::string::npos);
	EXPECT_EQ(log.events, (std::vector<std::string>{ "error", "error" }));
}

// Every wait of an attempt is bounded: a server that takes the connection
// and never finishes its answer (or says nothing) fails it after the idle
// limit, in both modes, and a game can give up an attempt itself.
TEST_F(WebSocketClientTest, AHandshakeThatIsNeverAnsweredFailsInTime) {
	NetworkTimeoutsScope timeouts(1000, 1000, 300);
	struct Case {
		const char *name;
		bool answers;
		bool multiplayer;
		bool given_up;
	};
	const Case cases[] = {
		{ "an answer without end", true, false, false },
		{ "no answer", false, false, false },
		{ "no answer in multiplayer mode", false, true, false },
		{ "an attempt given up", false, false, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		log.events.clear();
		RawWebSocketServer server([&](RawWebSocketConnection &p_connection, const std::string &p_request, RawWebSocketServer &p_self) {
			if (c.answers) {
				// The head's blank line never comes.
				const std::string answer = RawWebSocketServer::accept_answer(p_request);
				p_connection.send_bytes(answer.substr(0, answer.size() - 2));
			}
			while (!p_self.stop && (!c.answers || p_connection.send_bytes("X-More: x\r\n"))) {
				usleep(20000);
			}
		});
		ASSERT_EQ(client->connect_to_url(String::utf8(server.url().c_str()), PoolVector<String>(), c.multiplayer), OK);
		ReportCapture capture;
		if (c.given_up) {
			for (int i = 0; i < 10; i++) {
				poll();
				usleep(2000);
			}
			client->disconnect_from_host();
		}
		ASSERT_TRUE(ws_pump_until([&]() { return client->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED; }, [&]() { poll(); }, 5000));
		EXPECT_EQ(log.events, std::vector<std::string>{ c.multiplayer ? "connection_failed" : "error" });
		if (c.given_up) {
			EXPECT_TRUE(capture.messages().empty());
		} else {
			EXPECT_EQ(capture.messages(), std::vector<std::string>{ "WebSocket timeout with 127.0.0.1:" + std::to_string(server.port) +
														  ": no answer to the WebSocket handshake within 300 ms (network/limits/http/idle_timeout_msec)." });
		}
	}
}

// A server that takes the connection and then says nothing fails the
// attempt at the client's own limit, whatever its value, over TCP and under
// TLS: the idle limit for the answer to the handshake, the TLS handshake
// limit for a server that never speaks TLS. 6 s is past the 5 s after which
// the library gives up its side of a connection that was never answered on
// its own, without a word; the report names the client's limit, so the
// attempt ended there and not at the library's.
TEST_F(WebSocketClientTest, AServerThatSaysNothingFailsAtTheClientsLimit) {
	struct Case {
		const char *scheme;
		int connect_msec, handshake_msec, idle_msec;
		const char *report; // the TLS stream's whole, or the client's after "WebSocket timeout with HOST:PORT: "
	};
	const Case cases[] = {
		{ "ws", 1000, 1000, 6000, "no answer to the WebSocket handshake within 6000 ms (network/limits/http/idle_timeout_msec)." },
		{ "wss", 1000, 6000, 1000, "TLS handshake timed out after 6000 ms (network/limits/ssl/handshake_timeout_msec)." },
		{ "ws", 1000, 1000, 400, "no answer to the WebSocket handshake within 400 ms (network/limits/http/idle_timeout_msec)." },
		{ "wss", 1000, 400, 1000, "TLS handshake timed out after 400 ms (network/limits/ssl/handshake_timeout_msec)." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.scheme) + " " + std::to_string(c.idle_msec) + " " + std::to_string(c.handshake_msec));
		NetworkTimeoutsScope timeouts(c.connect_msec, c.handshake_msec, c.idle_msec);
		log.events.clear();
		RawWebSocketServer server([&](RawWebSocketConnection &, const std::string &, RawWebSocketServer &p_self) {
			while (!p_self.stop) {
				usleep(20000);
			}
		});
		client->set_verify_ssl_enabled(false);
		ReportCapture capture;
		ASSERT_EQ(client->connect_to_url(String::utf8((std::string(c.scheme) + "://127.0.0.1:" + std::to_string(server.port) + "/").c_str())), OK);
		const int limit = std::max(c.handshake_msec, c.idle_msec);
		EXPECT_TRUE(ws_pump_until([&]() { return client->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED; }, [&]() { poll(); }, limit + 5000));
		EXPECT_EQ(log.events, std::vector<std::string>{ "error" });
		std::string report = c.report;
		if (report.rfind("TLS", 0) != 0) {
			report = "WebSocket timeout with 127.0.0.1:" + std::to_string(server.port) + ": " + report;
		}
		std::vector<std::string> messages = capture.messages();
		ASSERT_FALSE(messages.empty());
		EXPECT_EQ(messages.back(), report);
	}
}

// Every engine on the machine (each test program too) holds local sockets of
// its own while it connects, and an OS that knows no process ids answers -1
// in all of them: the names such a process would take for its connections
// are held here, and each connection still gets a local socket of its own.
// A name already taken is held too: by another test program on the machine
// doing the same.
TEST_F(WebSocketClientTest, LocalNamesAnotherEngineHoldsDoNotStopAConnection) {
	std::vector<int> held;
	for (int i = 1; i <= 2048; i++) {
		const std::string name = "tandu-ws-" + std::to_string(OS::get_singleton()->get_process_id()) + "-" + std::to_string(i);
		sockaddr_un local = {};
		local.sun_family = AF_UNIX;
		memcpy(local.sun_path + 1, name.data(), name.size());
		const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
		ASSERT_GE(fd, 0);
		held.push_back(fd);
		const int bound = bind(fd, (sockaddr *)&local, socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size()));
		ASSERT_TRUE(bound == 0 || errno == EADDRINUSE) << strerror(errno);
	}
	PythonWebSocketServer server({});
	ASSERT_GT(server.port, 0);
	for (int round = 0; round < 3; round++) {
		SCOPED_TRACE(round);
		open(server);
		client->disconnect_from_host();
		ASSERT_TRUE(ws_pump_until([&]() { return client->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED; }, [&]() { poll(); }, 2000));
	}
	for (int fd : held) {
		::close(fd);
	}
}

// A server whose listening queue is full never takes the connection: the
// attempt fails after the connect limit, over TCP and under TLS.
TEST_F(WebSocketClientTest, AServerThatNeverTakesTheConnectionFailsInTime) {
	NetworkTimeoutsScope timeouts(300, 1000, 1000);
	int listener = socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in a = {};
	a.sin_family = AF_INET;
	a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t len = sizeof(a);
	ASSERT_EQ(bind(listener, (sockaddr *)&a, len), 0);
	ASSERT_EQ(::listen(listener, 0), 0);
	getsockname(listener, (sockaddr *)&a, &len);
	const int port = ntohs(a.sin_port);
	// Connections that fill the queue, never accepted.
	std::vector<int> fillers;
	for (int i = 0; i < 3; i++) {
		int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
		connect(fd, (sockaddr *)&a, sizeof(a));
		fillers.push_back(fd);
	}
	usleep(100000);
	for (const char *scheme : { "ws", "wss" }) {
		SCOPED_TRACE(scheme);
		log.events.clear();
		client->set_verify_ssl_enabled(false);
		ReportCapture capture;
		ASSERT_EQ(client->connect_to_url(String::utf8((std::string(scheme) + "://127.0.0.1:" + std::to_string(port) + "/").c_str())), OK);
		ASSERT_TRUE(ws_pump_until([&]() { return client->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED; }, [&]() { poll(); }, 5000));
		EXPECT_EQ(log.events, std::vector<std::string>{ "error" });
		std::vector<std::string> messages = capture.messages();
		ASSERT_FALSE(messages.empty());
		EXPECT_EQ(messages.back(), "WebSocket timeout with 127.0.0.1:" + std::to_string(port) + ": no TCP connection within 300 ms (network/limits/tcp/connect_timeout_msec).");
	}
	for (int fd : fillers) {
		::close(fd);
	}
	::close(listener);
}

// Limits whose rings cannot be had end the connection at its handshake,
// with a report, where the rings were written past their end.
TEST_F(WebSocketClientTest, LimitsWhoseRingsCannotBeHadEndTheConnection) {
	ProjectSettings *own = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	ProjectSettings::get_singleton()->set("network/limits/websocket_client/max_out_packets", 1 << 29);
	Ref<WebSocketClient> greedy = Ref<WebSocketClient>(WebSocketClient::create());
	ProjectSettings::get_singleton()->set("network/limits/websocket_client/max_out_packets", 1024);
	WebSocketSignalLog greedy_log;
	greedy_log.watch_client(greedy.ptr());
	PythonWebSocketServer server({});
	ASSERT_GT(server.port, 0);
	ReportCapture capture;
	ASSERT_EQ(greedy->connect_to_url(String::utf8(server.url().c_str())), OK);
	ASSERT_TRUE(ws_pump_until([&]() { return greedy->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED; }, [&]() { greedy->poll(); }));
	std::vector<std::string> messages = capture.messages();
	EXPECT_NE(std::find(messages.begin(), messages.end(),
					  "Refused a WebSocket connection: its buffers of 2^16 and 2^16 bytes for 2^10 and 2^29 messages cannot be had (the limits under network/limits/websocket_client and websocket_server)."),
			messages.end());
	EXPECT_EQ(greedy_log.events.size(), 1u);
	EXPECT_FALSE(greedy_log.has("established default"));
	greedy.unref();
	if (own) {
		memdelete(own);
	}
}

// Answers that are no WebSocket handshake, or one the client did not ask
// for, fail the attempt before anything is taken.
TEST_F(WebSocketClientTest, AnswersThatAreNoHandshakeFailTheAttempt) {
	auto without = [](std::string p_answer, const std::string &p_line) { return p_answer.erase(p_answer.find(p_line), p_line.size()); };
	struct Case {
		const char *name;
		std::function<std::string(const std::string &)> answer;
	};
	const Case cases[] = {
		{ "no upgrade", [&](const std::string &r) { return without(RawWebSocketServer::accept_answer(r), "Upgrade: websocket\r\n"); } },
		{ "no connection", [&](const std::string &r) { return without(RawWebSocketServer::accept_answer(r), "Connection: Upgrade\r\n"); } },
		{ "status 200", [](const std::string &r) { return RawWebSocketServer::accept_answer(r).replace(9, 3, "200"); } },
		{ "a wrong accept before the right one", [](const std::string &r) {
			 std::string a = RawWebSocketServer::accept_answer(r);
			 return a.insert(a.find("Sec-WebSocket-Accept"), "Sec-WebSocket-Accept: AAAAAAAAAAAAAAAAAAAAAAAAAAA=\r\n"); } },
		{ "a sub-protocol not asked for", [](const std::string &r) { return RawWebSocketServer::accept_answer(r, "Sec-WebSocket-Protocol: other\r\n"); } },
		{ "an extension not asked for", [](const std::string &r) { return RawWebSocketServer::accept_answer(r, "Sec-WebSocket-Extensions: permessage-deflate\r\n"); } },
		{ "a 1 MiB header line", [](const std::string &r) { return RawWebSocketServer::accept_answer(r, "X-Big: " + std::string(1 << 20, 'a') + "\r\n"); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		log.events.clear();
		RawWebSocketServer server([&](RawWebSocketConnection &p_connection, const std::string &p_request, RawWebSocketServer &p_self) {
			p_connection.send_bytes(c.answer(p_request) + RawWebSocketConnection::frame(1, "hi", false));
			while (!p_self.stop) {
				usleep(10000);
			}
		});
		ASSERT_EQ(client->connect_to_url(String::utf8(server.url().c_str())), OK);
		ASSERT_TRUE(ws_pump_until([&]() { return client->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED; }, [&]() { poll(); }));
		EXPECT_EQ(log.events, std::vector<std::string>{ "error" });
	}
}

TEST_F(WebSocketClientTest, SubProtocolsAreChosenByTheServer) {
	PythonWebSocketServer server({ "--protocol", "chat", "--protocol", "game" });
	open(server, { "game", "chat" });
	ASSERT_FALSE(log.events.empty());
	// The server logs its side of the handshake once it has it.
	ASSERT_TRUE(ws_pump_until([&]() { return !server.log().empty(); }, [&]() { poll(); }));
	EXPECT_EQ("established " + server.log()[0].substr(5), log.events.front());
	EXPECT_NE(log.events.front(), "established default");
}

// A connect_to_host that records what the URL became.
class URLRecordingClient : public WebSocketClient {
public:
	std::string host, path;
	int port = -1;
	bool ssl = false;
	Error connect_to_host(String p_host, String p_path, uint16_t p_port, bool p_ssl, PoolVector<String> p_protocol) override {
		host = ws_std(p_host);
		path = ws_std(p_path);
		port = p_port;
		ssl = p_ssl;
		return OK;
	}
	void disconnect_from_host(int p_code, String p_reason) override {}
	IP_Address get_connected_host() const override { return IP_Address(); }
	uint16_t get_connected_port() const override { return 0; }
	ConnectionStatus get_connection_status() const override { return CONNECTION_DISCONNECTED; }
	Ref<WebSocketPeer> get_peer(int p_peer_id) const override { return Ref<WebSocketPeer>(); }
	void poll() override {}
	int get_max_packet_size() const override { return 0; }
};

TEST(WebSocketClientURL, URLsBecomeHostPathPortAndTLS) {
	ensure_websocket_registered();
	struct Case {
		const char *url;
		bool ssl;
		const char *host;
		int port;
		const char *path;
	};
	const Case cases[] = {
		{ "ws://127.0.0.1", false, "127.0.0.1", 80, "/" },
		{ "wss://127.0.0.1/chat?room=1", true, "127.0.0.1", 443, "/chat?room=1" },
		{ "ws://127.0.0.1:9080/a/b", false, "127.0.0.1", 9080, "/a/b" },
		{ "127.0.0.1:9080", false, "127.0.0.1", 9080, "/" },
		{ "ws://127.0.0.1:", false, "127.0.0.1", 0, "/" },
		{ "ws://[::1]:9080/", false, "[::1]:9080", 80, "/" },
		{ "ftp://127.0.0.1/x", false, "ftp", 0, "//127.0.0.1/x" },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.url);
		Ref<URLRecordingClient> c = Ref<URLRecordingClient>(memnew(URLRecordingClient));
		ASSERT_EQ(c->connect_to_url(k.url), OK);
		EXPECT_EQ(c->ssl, k.ssl);
		EXPECT_EQ(c->host, k.host);
		EXPECT_EQ(c->port, k.port);
		EXPECT_EQ(c->path, k.path);
	}
	// A port past 65535 would wrap onto another port.
	Ref<URLRecordingClient> c = Ref<URLRecordingClient>(memnew(URLRecordingClient));
	EXPECT_REPORTS(EXPECT_EQ(c->connect_to_url("ws://127.0.0.1:70000"), ERR_INVALID_PARAMETER), "Condition ' port < 0 || port > 65535 ' is true. returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(c->port, -1);
}

} // namespace

namespace {

class WebSocketTLSTest : public WebSocketClientTest {
protected:
	ProjectSettings *own_settings = nullptr;
	TempDir certs;

	void SetUp() override {
		WebSocketClientTest::SetUp();
		own_settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
		ProjectSettings::get_singleton()->set("network/ssl/certificates", "");
		std::string out;
		ASSERT_TRUE(run_command("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
						certs.file("key.pem") + "' -out '" + certs.file("cert.pem") + "' 2>&1",
				&out))
				<< out;
	}
	void TearDown() override {
		WebSocketClientTest::TearDown();
		ProjectSettings::get_singleton()->set("network/ssl/certificates", "");
		if (own_settings) {
			memdelete(own_settings);
		}
	}
	// Whether a wss connection to the server opens, and the reports made.
	bool opens(const PythonWebSocketServer &p_server, std::vector<std::string> &r_reports) {
		ReportCapture capture;
		log.events.clear();
		Error err = client->connect_to_url(String::utf8(p_server.url("wss").c_str()));
		bool opened = false;
		if (err == OK) {
			ws_pump_until([&]() { return client->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_CONNECTING; }, [&]() { poll(); });
			opened = client->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_CONNECTED;
		}
		r_reports = capture.messages();
		if (opened) {
			client->disconnect_from_host();
			ws_pump_until([&]() { return client->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED; }, [&]() { poll(); });
		}
		return opened;
	}
};

TEST_F(WebSocketTLSTest, ASelfSignedServerIsTrustedOnlyWhenTheProjectNamesIt) {
	PythonWebSocketServer server({ "--cert", certs.file("cert.pem"), "--key", certs.file("key.pem") });
	ASSERT_GT(server.port, 0);
	std::vector<std::string> reports;

	// The engine's bundle does not hold it: the handshake fails.
	EXPECT_FALSE(opens(server, reports));
	EXPECT_EQ(log.events, std::vector<std::string>{ "error" });
	ASSERT_EQ(reports.size(), 1u);
	EXPECT_EQ(reports[0], "TLS handshake error: -9984");

	ProjectSettings::get_singleton()->set("network/ssl/certificates", String::utf8(certs.file("cert.pem").c_str()));
	EXPECT_TRUE(opens(server, reports));
	EXPECT_TRUE(reports.empty()) << reports.front();
	std::string got;
	bool text;
	ASSERT_EQ(client->connect_to_url(String::utf8(server.url("wss").c_str())), OK);
	ASSERT_TRUE(ws_pump_until([&]() { return client->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_CONNECTED; }, [&]() { poll(); }));
	send_text("over tls");
	ASSERT_TRUE(take(got, text));
	EXPECT_EQ(got, "over tls");
	EXPECT_TRUE(peer()->get_connected_host() == IP_Address("127.0.0.1"));
	EXPECT_EQ(int(peer()->get_connected_port()), server.port);
	// Messages of many TLS records, both ways.
	send_text("big:65535");
	ASSERT_TRUE(take(got, text));
	ASSERT_EQ(got.size(), 65535u);
	EXPECT_EQ(uint8_t(got[40000]), 40000 % 251);
	std::vector<uint8_t> bytes(60000);
	for (size_t i = 0; i < bytes.size(); i++) {
		bytes[i] = uint8_t(i * 7);
	}
	peer()->set_write_mode(WebSocketPeer::WRITE_MODE_BINARY);
	ASSERT_EQ(peer()->put_packet(bytes.data(), int(bytes.size())), OK);
	ASSERT_TRUE(take(got, text));
	EXPECT_EQ(got, std::string((const char *)bytes.data(), bytes.size()));
	// A server that drops the connection without ending its TLS: an unclean
	// close, as over TCP, and no failure of the TLS stream reported.
	{
		ReportCapture capture;
		send_text("kill");
		ASSERT_TRUE(ws_pump_until([&]() { return log.has("closed unclean"); }, [&]() { poll(); }));
		EXPECT_EQ(capture.messages(), std::vector<std::string>());
	}
	ASSERT_TRUE(ws_pump_until([&]() { return client->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED; }, [&]() { poll(); }));

	// A file that cannot be read trusts nothing: refused at once.
	ProjectSettings::get_singleton()->set("network/ssl/certificates", String::utf8((certs.file("cert.pem") + ".missing").c_str()));
	ReportCapture capture;
	EXPECT_EQ(client->connect_to_url(String::utf8(server.url("wss").c_str())), ERR_CANT_CONNECT);
	EXPECT_EQ(client->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED);
	std::vector<std::string> messages = capture.messages();
	ASSERT_FALSE(messages.empty());
	EXPECT_EQ(messages.back(), "Method/Function Failed, returning: ERR_CANT_CONNECT No trusted certificate loaded: the server's certificate cannot be verified");

	// Without verification, with its warning.
	ProjectSettings::get_singleton()->set("network/ssl/certificates", "");
	client->set_verify_ssl_enabled(false);
	EXPECT_TRUE(opens(server, reports));
	ASSERT_EQ(reports.size(), 1u);
	EXPECT_EQ(reports[0].rfind("The server's certificate is not verified", 0), 0u);
}

} // namespace
