// WebSocket echo over 127.0.0.1: a client sends a message, the server sends
// it back, the next goes when it returned; 64-byte and 64 KiB binary
// messages. The engine's client and server (plain mode, peers' rings)
// against a client and a server written straight on the same libwebsockets
// (the library's own buffers only), in this process.
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/class_db.h"
#include "core/os/os.h"
#include "core/project_settings.h"
#include "modules/websocket/register_types.h"
#include "modules/websocket/websocket_client.h"
#include "modules/websocket/websocket_server.h"

#include <libwebsockets.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

// Round trips in one timed iteration. Both the engine and the raw echo run this many, because
// ws_bench_counters derives its rates from it: 2000 rounds are 4000 messages, at 64 bytes 256000
// payload bytes.
const int WS_BENCH_ROUNDS = 2000;

// Binds to port 0, so the kernel picks an unused port, and reads the number back with getsockname.
// The socket is closed before returning, because the benchmark's own server has to bind that port.
int ws_bench_free_port() {
	int fd = socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in a = {};
	a.sin_family = AF_INET;
	a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t len = sizeof(a);
	bind(fd, (sockaddr *)&a, len);
	getsockname(fd, (sockaddr *)&a, &len);
	close(fd);
	return ntohs(a.sin_port);
}

// The factor 2 counts the message out and its echo back. An iteration-invariant rate is multiplied
// by the number of iterations and divided by the measured time, so the values given here are for
// one iteration.
void ws_bench_counters(benchmark::State &state, int p_size) {
	state.counters["messages/s"] = benchmark::Counter(double(WS_BENCH_ROUNDS) * 2, benchmark::Counter::kIsIterationInvariantRate);
	state.counters["bytes/s"] = benchmark::Counter(double(WS_BENCH_ROUNDS) * 2 * p_size, benchmark::Counter::kIsIterationInvariantRate);
}

// The id of the server's one connection.
int last_server_peer(const Ref<WebSocketServer> &p_server) {
	return p_server->_first_peer_id();
}

// Both ends live on this one thread and move only when polled, so every wait below is a loop that
// polls the two of them.
void ws_engine_echo(benchmark::State &state, int p_size) {
	bench_ensure_core();
	bench_ensure_os(Size2(64, 64), false);
	// This function runs once for each message size in the same process, so the types are
	// registered only the first time.
	if (!ClassDB::class_exists("WebSocketClient")) {
		register_websocket_types();
	}
	// Room for a 64 KiB message in every ring.
	for (const char *side : { "client", "server" }) {
		for (const char *dir : { "in", "out" }) {
			// Builds four setting names, for example
			// network/limits/websocket_client/max_in_buffer_kb.
			ProjectSettings::get_singleton()->set(String("network/limits/websocket_") + side + "/max_" + dir + "_buffer_kb", 128);
		}
	}
	std::vector<uint8_t> payload(size_t(p_size), 7);
	for (auto _ : state) {
		Ref<WebSocketServer> server = Ref<WebSocketServer>(WebSocketServer::create());
		Ref<WebSocketClient> client = Ref<WebSocketClient>(WebSocketClient::create());
		int port = ws_bench_free_port();
		server->set_bind_ip(IP_Address("127.0.0.1"));
		server->listen(port);
		client->connect_to_url("ws://127.0.0.1:" + itos(port) + "/");
		int peer_id = 0;
		// The handshake is over when the client reports connected and the server's id for it is
		// known; peer_id stays 0 until then. The turn count bounds the wait.
		for (int i = 0; i < 200000 && (client->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_CONNECTED || peer_id == 0); i++) {
			server->poll();
			client->poll();
			if (peer_id == 0 && server->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_CONNECTED) {
				peer_id = last_server_peer(server);
			}
		}
		// The client reaches the server as peer 1; the server reaches the client by the id found
		// above.
		Ref<WebSocketPeer> cp = client->get_peer(1);
		Ref<WebSocketPeer> sp = server->get_peer(peer_id);
		const uint8_t *data;
		int size;
		// The clock starts after the handshake and is read before the disconnect, so only the echo
		// rounds are measured.
		auto start = std::chrono::steady_clock::now();
		for (int round = 0; round < WS_BENCH_ROUNDS; round++) {
			cp->put_packet(payload.data(), p_size);
			// The side that has just queued a message is polled first, so one turn can both send
			// it and receive it. The second wait swaps the order for the same reason.
			while (sp->get_available_packet_count() == 0) {
				client->poll();
				server->poll();
			}
			sp->get_packet(&data, size);
			// Sends the received bytes straight from where get_packet left them, so the benchmark
			// adds no copy of its own.
			sp->put_packet(data, size);
			while (cp->get_available_packet_count() == 0) {
				server->poll();
				client->poll();
			}
			// The echo must be taken out even though it is not looked at: left queued, it would
			// end the next round's wait at once.
			cp->get_packet(&data, size);
		}
		state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
		client->disconnect_from_host();
		// Gives both ends turns to finish closing. The client is polled only until it is
		// disconnected, the server on every turn.
		for (int i = 0; i < 100; i++) {
			client->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED ? client->poll() : void();
			server->poll();
		}
		server->stop();
	}
	ws_bench_counters(state, p_size);
}

// The reference: the same echo on the library alone.
struct RawEcho {
	std::vector<uint8_t> buffer; // LWS_PRE + message
	// Pieces of the message now arriving; a large one can take several receive callbacks.
	std::vector<uint8_t> assembling;
	size_t message_size = 0;
	int rounds = 0;
	bool client_ready = false;
	bool client_done = false;
	struct lws *server_wsi = nullptr;
	struct lws *client_wsi = nullptr;
	// Set when a whole message waits in buffer and cleared as it is sent, so a writable callback
	// with nothing to echo writes nothing.
	bool server_has_message = false;
};

// How the callbacks, plain functions, reach the state of the current iteration. It points at a
// local of ws_raw_echo.
RawEcho *raw_echo = nullptr;

int raw_server_cb(struct lws *wsi, enum lws_callback_reasons reason, void *user, void *in, size_t len) {
	switch (reason) {
		case LWS_CALLBACK_ESTABLISHED:
			raw_echo->server_wsi = wsi;
			break;
		case LWS_CALLBACK_RECEIVE:
			if (lws_is_first_fragment(wsi)) {
				raw_echo->assembling.clear();
			}
			raw_echo->assembling.insert(raw_echo->assembling.end(), (uint8_t *)in, (uint8_t *)in + len);
			if (lws_is_final_fragment(wsi)) {
				// Fits because the client sends exactly message_size bytes, the size the buffer
				// was made for. lws_write needs LWS_PRE free bytes ahead of the payload for its
				// frame header.
				memcpy(raw_echo->buffer.data() + LWS_PRE, raw_echo->assembling.data(), raw_echo->assembling.size());
				raw_echo->server_has_message = true;
				// The library wants writes made from the writable callback, so the echo is only
				// requested here.
				lws_callback_on_writable(wsi);
			}
			break;
		case LWS_CALLBACK_SERVER_WRITEABLE:
			if (raw_echo->server_has_message) {
				raw_echo->server_has_message = false;
				lws_write(wsi, raw_echo->buffer.data() + LWS_PRE, raw_echo->message_size, LWS_WRITE_BINARY);
			}
			break;
		case LWS_CALLBACK_HTTP:
			// A nonzero return closes the connection: plain HTTP requests are not served.
			return -1;
		default:
			break;
	}
	return 0;
}

std::vector<uint8_t> raw_client_buffer;
size_t raw_client_got = 0;

int raw_client_cb(struct lws *wsi, enum lws_callback_reasons reason, void *user, void *in, size_t len) {
	switch (reason) {
		case LWS_CALLBACK_CLIENT_ESTABLISHED:
			raw_echo->client_ready = true;
			raw_echo->client_wsi = wsi;
			break;
		case LWS_CALLBACK_CLIENT_RECEIVE:
			raw_client_got += len;
			// Rounds are counted on the final fragment, so a message split over several callbacks
			// counts once. Asking to write again here is what starts the next round.
			if (lws_is_final_fragment(wsi)) {
				raw_client_got = 0;
				raw_echo->rounds++;
				if (raw_echo->rounds >= WS_BENCH_ROUNDS) {
					raw_echo->client_done = true;
				} else {
					lws_callback_on_writable(wsi);
				}
			}
			break;
		case LWS_CALLBACK_CLIENT_WRITEABLE:
			lws_write(wsi, raw_client_buffer.data() + LWS_PRE, raw_echo->message_size, LWS_WRITE_BINARY);
			break;
		default:
			break;
	}
	return 0;
}

void ws_raw_echo(benchmark::State &state, int p_size) {
	lws_set_log_level(LLL_ERR, nullptr);
	for (auto _ : state) {
		RawEcho echo;
		raw_echo = &echo;
		echo.message_size = size_t(p_size);
		echo.buffer.resize(LWS_PRE + size_t(p_size));
		raw_client_buffer.assign(LWS_PRE + size_t(p_size), 7);
		int port = ws_bench_free_port();

		// Static because the library keeps using the table while the context lives; the null entry
		// ends it. Both 65536 values, receive buffer and send packet size, match the larger
		// message.
		static struct lws_protocols server_protocols[] = { { "default", raw_server_cb, 0, 65536, 0, nullptr, 65536 }, { nullptr, nullptr, 0, 0, 0, nullptr, 0 } };
		static struct lws_protocols client_protocols[] = { { "default", raw_client_cb, 0, 65536, 0, nullptr, 65536 }, { nullptr, nullptr, 0, 0, 0, nullptr, 0 } };
		struct lws_context_creation_info si;
		memset(&si, 0, sizeof(si));
		si.port = port;
		si.iface = "127.0.0.1";
		si.protocols = server_protocols;
		// With -1 the library leaves the process's group and user alone; the zero left by memset
		// would name root.
		si.gid = -1;
		si.uid = -1;
		struct lws_context *server = lws_create_context(&si);
		struct lws_context_creation_info ci;
		memset(&ci, 0, sizeof(ci));
		// Makes a context that opens no listening socket.
		ci.port = CONTEXT_PORT_NO_LISTEN;
		ci.protocols = client_protocols;
		ci.gid = -1;
		ci.uid = -1;
		struct lws_context *client = lws_create_context(&ci);
		struct lws_client_connect_info i;
		memset(&i, 0, sizeof(i));
		i.context = client;
		i.address = "127.0.0.1";
		i.port = port;
		i.path = "/";
		i.host = "127.0.0.1";
		lws_client_connect_via_info(&i);
		for (int n = 0; n < 200000 && !echo.client_ready; n++) {
			// The negative timeout makes the call return without waiting. Waiting in one context
			// would hold up the other, which is served by the same thread.
			lws_service(server, -1);
			lws_service(client, -1);
		}
		auto start = std::chrono::steady_clock::now();
		// Starts the first message only; from then on raw_client_cb keeps the exchange going until
		// client_done.
		lws_callback_on_writable(echo.client_wsi);
		while (!echo.client_done) {
			lws_service(client, -1);
			lws_service(server, -1);
		}
		state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
		lws_context_destroy(client);
		lws_context_destroy(server);
		// Cleared only after both contexts are gone, since destroying them can still run the
		// callbacks.
		raw_echo = nullptr;
	}
	ws_bench_counters(state, p_size);
}

template <int SIZE>
void BM_WebSocketEcho(benchmark::State &state) {
	ws_engine_echo(state, SIZE);
}
template <int SIZE>
void BM_WebSocketEchoRaw(benchmark::State &state) {
	ws_raw_echo(state, SIZE);
}

} // namespace

// Each of the three iterations opens a new connection on a new port; manual time keeps that setup
// out of the result.
BENCHMARK(BM_WebSocketEcho<64>)->Name("websocket_echo_64/engine")->UseManualTime()->Iterations(3);
BENCHMARK(BM_WebSocketEchoRaw<64>)->Name("websocket_echo_64/peer")->UseManualTime()->Iterations(3);
BENCHMARK(BM_WebSocketEcho<65536>)->Name("websocket_echo_64k/engine")->UseManualTime()->Iterations(3);
BENCHMARK(BM_WebSocketEchoRaw<65536>)->Name("websocket_echo_64k/peer")->UseManualTime()->Iterations(3);
