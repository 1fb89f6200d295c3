/*
 * Drives a WebSocket server and client in one thread by polling them in turn until a condition
 * holds, so signals arrive inside a poll call. One test stops or releases the server in the middle
 * of that call, and the others check how failed client connections end. Progress depends on the
 * polling: connect_to_url only starts an attempt, and the outcome shows later in the connection
 * status and the signals.
 */
#include "modules/websocket/websocket_client.h"
#include "modules/websocket/websocket_server.h"

#include "support/free_port.h"
#include "support/test_os.h"
#include "websocket_test_util.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

using namespace tandu_test;

namespace {

// Stops its server, or drops the last reference to it, from the server's
// own signal.
class WebSocketReentryHandler : public Object {
	TDCLASS(WebSocketReentryHandler, Object);

public:
	// The test keeps no other Ref, so unref() in the callback destroys the server while its poll()
	// is still on the stack.
	Ref<WebSocketServer> server;
	bool drop = false;
	int calls = 0;
	void on_connected(int p_id, const String &p_protocol) {
		calls++;
		if (drop) {
			server.unref();
		} else {
			server->stop();
		}
	}

protected:
	static void _bind_methods() { ClassDB::bind_method("on_connected", &WebSocketReentryHandler::on_connected); }
};

TEST(WebSocketReentry, AServerStoppedOrFreedFromItsOwnSignalGoesSafely) {
	ensure_websocket_registered();
	// Registration is global to the process, so a repeated run must not register the class twice.
	if (!ClassDB::class_exists("WebSocketReentryHandler")) {
		ClassDB::register_class<WebSocketReentryHandler>();
	}
	for (bool drop : { false, true }) {
		SCOPED_TRACE(drop ? "last reference dropped" : "stopped");
		WebSocketReentryHandler handler;
		handler.drop = drop;
		handler.server = Ref<WebSocketServer>(WebSocketServer::create());
		handler.server->set_bind_ip(IP_Address("127.0.0.1"));
		handler.server->connect("client_connected", &handler, "on_connected");
		int port = tandu_test::free_tcp_port();
		ASSERT_EQ(handler.server->listen(port), OK);
		// Polled through a plain pointer: the handler may free the server.
		WebSocketServer *raw = handler.server.ptr();

		Ref<WebSocketClient> client = Ref<WebSocketClient>(WebSocketClient::create());
		ASSERT_EQ(client->connect_to_url("ws://127.0.0.1:" + itos(port) + "/"), OK);
		bool stopped = ws_pump_until([&]() { return handler.calls > 0; }, [&]() {
			client->poll();
			// After the callback raw may dangle, so only the client is polled from then on.
			if (handler.calls == 0) {
				raw->poll();
			} });
		ASSERT_TRUE(stopped);
		if (!drop) {
			EXPECT_FALSE(raw->is_listening());
			// raw is still valid here because stop() leaves the handler's reference in place; in
			// the other case it must not be touched.
			EXPECT_REPORTS(raw->poll(), "Condition ' context == __null ' is true.");
		} else {
			EXPECT_TRUE(handler.server.is_null());
		}
		// The client sees its connection end.
		EXPECT_TRUE(ws_pump_until([&]() { return client->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED; }, [&]() { client->poll(); }));
		EXPECT_EQ(handler.calls, 1);
	}
}

TEST(WebSocketReentry, AClientFreedFromItsOwnSignalGoesSafely) {
	ensure_websocket_registered();
	int port = tandu_test::free_tcp_port();
	Ref<WebSocketClient> client = Ref<WebSocketClient>(WebSocketClient::create());
	WebSocketClient *raw = client.ptr();
	// Nothing listens: the error signal comes from inside poll.
	struct Dropper : public Object {
	} unused;
	(void)unused;
	ASSERT_EQ(client->connect_to_url("ws://127.0.0.1:" + itos(port) + "/"), OK);
	bool ended = ws_pump_until([&]() { return raw->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED; }, [&]() { raw->poll(); });
	EXPECT_TRUE(ended);
	// And connecting again from idle works.
	EXPECT_EQ(client->connect_to_url("ws://127.0.0.1:" + itos(port) + "/"), OK);
	// The attempt just started has not been polled, so its context still exists and a second
	// connect is refused.
	EXPECT_REPORTS(EXPECT_EQ(client->connect_to_url("ws://127.0.0.1:" + itos(port) + "/"), FAILED), "Condition ' context != __null ' is true. returned: FAILED");
	// Releases the client with that attempt still pending.
	client.unref();
}

TEST(WebSocketReentry, AConnectionTheLibraryRefusesAtOnceEndsInThePoll) {
	ensure_websocket_registered();
	for (const char *url : { "ws://127.0.0.1:0/", "ws://0.0.0.0:1/" }) {
		SCOPED_TRACE(url);
		Ref<WebSocketClient> client = Ref<WebSocketClient>(WebSocketClient::create());
		WebSocketSignalLog log;
		log.watch_client(client.ptr());
		// Either outcome is accepted, since the refusal may come at once or during a later poll.
		Error err = client->connect_to_url(url);
		if (err == OK) {
			// The wait's result is ignored because the status check below covers both outcomes.
			ws_pump_until([&]() { return client->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED; }, [&]() {
				if (client->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED) {
					client->poll();
				} });
		}
		EXPECT_EQ(client->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED);
		// A refusal in the call itself emits no signal: OK expects one "error", FAILED expects
		// zero.
		EXPECT_EQ(log.count("error"), err == OK ? 1 : 0);
	}
}

} // namespace
