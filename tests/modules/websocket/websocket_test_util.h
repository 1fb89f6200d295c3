/*
 * Records WebSocket signals, runs a Python peer as a child process and repeats polling rounds
 * until a condition holds. A test calls ensure_websocket_registered first, then hands its client
 * or server to watch_client or watch_server. Signals emitted from then on land as texts in events,
 * in arrival order, where has and count look them up, for instance from the condition given to
 * ws_pump_until. PythonWebSocketServer talks to its child through two files in a shared directory,
 * one for the port and one for the log.
 */
#pragma once

#include "core/class_db.h"
#include "core/object.h"
#include "core/os/os.h"
#include "core/io/stream_peer_ssl.h"
#include "modules/mbedtls/register_types.h"
#include "modules/websocket/register_types.h"
#include "modules/websocket/websocket_client.h"
#include "modules/websocket/websocket_server.h"

#include "support/child_process.h"
#include "support/test_support.h"
#include "support/wait_deadline.h"
#include "support/poll_deadline.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace tandu_test {

inline std::string ws_std(const String &p_text) {
	// The copy is made while the temporary from utf8() still lives; returning its pointer would
	// leave it dangling.
	return std::string(p_text.utf8().get_data());
}

// Records the signals of WebSocket clients and servers as texts.
class WebSocketSignalLog : public Object {
	TDCLASS(WebSocketSignalLog, Object);

public:
	std::vector<std::string> events;
	void on_established(const String &p_protocol) { events.push_back("established " + ws_std(p_protocol)); }
	void on_data() { events.push_back("data"); }
	// Code 1000 with reason "bye" gives "server_close 1000 bye"; an empty reason still leaves the
	// space after the code, which an exact match must include.
	void on_server_close(int p_code, const String &p_reason) { events.push_back("server_close " + std::to_string(p_code) + " " + ws_std(p_reason)); }
	void on_closed(bool p_clean) { events.push_back(std::string("closed ") + (p_clean ? "clean" : "unclean")); }
	void on_error() { events.push_back("error"); }
	void on_client_connected(int p_id, const String &p_protocol) {
		// The id stays out of the text, so tests can match it without knowing the id; last_id and
		// connected_ids hold it instead.
		events.push_back("client_connected " + ws_std(p_protocol));
		last_id = p_id;
		connected_ids.push_back(p_id);
	}
	void on_client_data(int p_id) { events.push_back("client_data"); }
	void on_client_close_request(int p_id, int p_code, const String &p_reason) { events.push_back("client_close_request " + std::to_string(p_code) + " " + ws_std(p_reason)); }
	void on_client_disconnected(int p_id, bool p_clean) { events.push_back(std::string("client_disconnected ") + (p_clean ? "clean" : "unclean")); }
	void on_id(int p_id, const String &p_name) { events.push_back(ws_std(p_name) + " " + std::to_string(p_id)); }
	void on_plain(const String &p_name) { events.push_back(ws_std(p_name)); }
	// Stays 0 until a first client connects, so a test can wait for it to become non-zero.
	int last_id = 0;
	// Every id client_connected gave, in order.
	std::vector<int> connected_ids;

	// Signals and handlers are joined by name, so a handler added here also needs its entry in
	// _bind_methods under the same name.
	void watch_client(Object *p_client) {
		p_client->connect("connection_established", this, "on_established");
		p_client->connect("data_received", this, "on_data");
		p_client->connect("server_close_request", this, "on_server_close");
		p_client->connect("connection_closed", this, "on_closed");
		p_client->connect("connection_error", this, "on_error");
		watch_multiplayer(p_client);
	}
	void watch_server(Object *p_server) {
		p_server->connect("client_connected", this, "on_client_connected");
		p_server->connect("data_received", this, "on_client_data");
		p_server->connect("client_close_request", this, "on_client_close_request");
		p_server->connect("client_disconnected", this, "on_client_disconnected");
		watch_multiplayer(p_server);
	}
	void watch_multiplayer(Object *p_peer) {
		for (const char *name : { "peer_connected", "peer_disconnected" }) {
			Vector<Variant> binds;
			// Bound values follow the signal's own arguments, so on_id receives the id first and
			// this name second: "peer_connected" for id 7 is logged as "peer_connected 7".
			binds.push_back(String(name));
			p_peer->connect(name, this, "on_id", binds);
		}
		for (const char *name : { "connection_succeeded", "connection_failed" }) {
			Vector<Variant> binds;
			// These signals bring no argument of their own, which leaves the bound name as the
			// only one on_plain takes.
			binds.push_back(String(name));
			p_peer->connect(name, this, "on_plain", binds);
		}
	}
	bool has(const std::string &p_event) const {
		for (const std::string &e : events) {
			// The whole text must match: "closed" does not find "closed clean".
			if (e == p_event) {
				return true;
			}
		}
		return false;
	}
	int count(const std::string &p_event) const {
		int n = 0;
		for (const std::string &e : events) {
			n += e == p_event;
		}
		return n;
	}

	static void ensure_registered() {
		// Several tests may share one process, so the class is registered only the first time.
		if (!ClassDB::class_exists("WebSocketSignalLog")) {
			ClassDB::register_class<WebSocketSignalLog>();
		}
	}

protected:
	static void _bind_methods() {
		ClassDB::bind_method("on_established", &WebSocketSignalLog::on_established);
		ClassDB::bind_method("on_data", &WebSocketSignalLog::on_data);
		ClassDB::bind_method("on_server_close", &WebSocketSignalLog::on_server_close);
		ClassDB::bind_method("on_closed", &WebSocketSignalLog::on_closed);
		ClassDB::bind_method("on_error", &WebSocketSignalLog::on_error);
		ClassDB::bind_method("on_client_connected", &WebSocketSignalLog::on_client_connected);
		ClassDB::bind_method("on_client_data", &WebSocketSignalLog::on_client_data);
		ClassDB::bind_method("on_client_close_request", &WebSocketSignalLog::on_client_close_request);
		ClassDB::bind_method("on_client_disconnected", &WebSocketSignalLog::on_client_disconnected);
		ClassDB::bind_method("on_id", &WebSocketSignalLog::on_id);
		ClassDB::bind_method("on_plain", &WebSocketSignalLog::on_plain);
	}
};

inline void ensure_websocket_registered() {
	if (!ClassDB::class_exists("WebSocketClient")) {
		register_websocket_types();
	}
	// wss:// runs over the engine's TLS streams.
	if (!StreamPeerSSL::is_available()) {
		// Checked apart from the WebSocket types, since TLS may already have been registered
		// without them.
		register_mbedtls_types();
	}
	WebSocketSignalLog::ensure_registered();
}

// The Python peer (tests/data/websocket/ws_peer.py) as a server child.
class PythonWebSocketServer {
	// Stays -1 until a child is started; the destructor signals positive values only, because
	// kill() takes 0 and negative ones as groups of processes.
	int pid = -1;

public:
	TempDir dir;
	int port = 0;

	explicit PythonWebSocketServer(const std::vector<std::string> &p_options) {
		std::vector<std::string> args = { data_path("websocket/ws_peer.py"), "server", "--port-file", dir.file("port"), "--log", dir.file("log") };
		args.insert(args.end(), p_options.begin(), p_options.end());
		pid = start_child_process("/usr/bin/python3", args, dir.path(), {}, 2, 2);
		// A missing or empty file leaves port at 0, so it is opened afresh each round, 10 ms
		// apart. If the deadline passes first, the constructor still returns, with port at 0.
		for (tandu_test::PollDeadline deadline(5000); deadline.running() && port == 0;) {
			std::ifstream f(dir.file("port"));
			f >> port;
			if (port == 0) {
				usleep(10000);
			}
		}
	}
	~PythonWebSocketServer() {
		if (pid > 0) {
			kill(pid, SIGTERM);
			// Reaps the child, so no zombie is left, and does so before dir is destroyed, as
			// members go after this body.
			WITHIN_DEADLINE(waitpid(pid, nullptr, 0));
		}
	}
	std::vector<std::string> log() const {
		std::vector<std::string> out;
		// Read from the start at each call, so the result grows as the child writes; a file not
		// there yet gives an empty list.
		std::ifstream f(dir.path() + "/log");
		std::string line;
		while (std::getline(f, line)) {
			out.push_back(line);
		}
		return out;
	}
	std::string url(const char *p_scheme = "ws") const { return std::string(p_scheme) + "://127.0.0.1:" + std::to_string(port) + "/"; }
};

// Runs p_round until p_done holds, for p_msec of the machine's own clock
// at most (a row may hold the platform's clock meanwhile); true when it held.
inline bool ws_pump_until(const std::function<bool()> &p_done, const std::function<void()> &p_round, int p_msec = 5000) {
	const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(p_msec);
	while (std::chrono::steady_clock::now() < end) {
		// A round comes before the first check, so even a condition that already holds costs one.
		// The time is looked at only between rounds: a slow round can overrun p_msec, and with
		// p_msec at 0 nothing runs and the result is false.
		p_round();
		if (p_done()) {
			return true;
		}
		OS::get_singleton()->delay_usec(1000);
	}
	return false;
}

} // namespace tandu_test
