// What clients send a WebSocket server: a server of four connections
// listening on the loopback takes connections from a few addresses whose
// bytes the input holds (upgrade requests, frames, closes, nothing at all),
// polled after each; the clock, which the input moves on, brings the
// end of a slow handshake, the ping of a quiet connection and the end of
// one that does not answer it, and a full server makes room for a newcomer
// or turns it away. Nothing may crash, hang or leak, and the server lets go
// of every connection when it stops.
//
// Layout: records of an op byte, a length byte and that many bytes. Op low
// two bits: 0 a new connection (eight at most) from 127.0.0.1 + (the next
// two bits), 1 the bytes sent on connection (op >> 2) of those open, 2 that
// connection closed (reset when op bit 4 is set), 3 the clock moved on:
// by the length in seconds (none: 50 ms), or with the op's next two bits
// 1, 2 or 3 just past a handshake's time, a quiet connection's ping or the
// wait for its answer.
#include "fuzz_target.h"

#include "core/class_db.h"
#include "core/os/os.h"
#include "modules/websocket/lws_relay.h"
#include "modules/websocket/lws_server.h"
#include "modules/websocket/register_types.h"
#include "support/headless_os.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {

const int WEBSOCKET_SERVER_FUZZ_CONNECTIONS = 8;
// Polls after each record: the relay and the library each move bytes one
// step at a time.
const int WEBSOCKET_SERVER_FUZZ_POLLS = 4;

// A loopback port no one listens on now.
int websocket_server_fuzz_port() {
	const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_in addr = {};
	addr.sin_family = AF_INET;
	addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t len = sizeof(addr);
	int port = 0;
	if (fd >= 0 && bind(fd, (sockaddr *)&addr, sizeof(addr)) == 0 && getsockname(fd, (sockaddr *)&addr, &len) == 0) {
		port = ntohs(addr.sin_port);
	}
	if (fd >= 0) {
		close(fd);
	}
	return port;
}

// A client's socket from 127.0.0.(1 + p_host), connecting without waiting.
int websocket_server_fuzz_client(int p_port, int p_host) {
	const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
	if (fd < 0) {
		return -1;
	}
	sockaddr_in from = {};
	from.sin_family = AF_INET;
	from.sin_addr.s_addr = htonl(INADDR_LOOPBACK + uint32_t(p_host));
	sockaddr_in to = {};
	to.sin_family = AF_INET;
	to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	to.sin_port = htons(uint16_t(p_port));
	if (bind(fd, (sockaddr *)&from, sizeof(from)) != 0) {
		close(fd);
		return -1;
	}
	connect(fd, (sockaddr *)&to, sizeof(to));
	return fd;
}

// Reads and drops what the server sent a client.
void websocket_server_fuzz_drain(int p_fd) {
	char buffer[4096];
	while (recv(p_fd, buffer, sizeof(buffer), MSG_DONTWAIT) > 0) {
	}
}

} // namespace

TANDU_FUZZ_TARGET(websocket_server) {
	if (!ClassDB::class_exists("WebSocketServer")) {
		register_websocket_types();
	}
	const int port = websocket_server_fuzz_port();
	if (port == 0) {
		return 0;
	}
	LWSServer *server = memnew(LWSServer);
	server->set_bind_ip(IP_Address("127.0.0.1"));
	server->set_max_connections(4);
	if (server->listen(port) != OK) {
		memdelete(server);
		return 0;
	}
	// The clock runs as well: ids the server makes from it differ.
	tandu_test::HeadlessOS *os = dynamic_cast<tandu_test::HeadlessOS *>(OS::get_singleton());
	std::vector<int> clients;
	auto poll = [&]() {
		for (int i = 0; i < WEBSOCKET_SERVER_FUZZ_POLLS; i++) {
			server->poll();
			for (int fd : clients) {
				websocket_server_fuzz_drain(fd);
			}
		}
	};
	size_t pos = 0;
	while (pos + 2 <= size) {
		const uint8_t op = data[pos];
		const size_t len = data[pos + 1];
		pos += 2;
		if (len > size - pos) {
			break;
		}
		const uint8_t *bytes = data + pos;
		pos += len;
		switch (op & 3) {
			case 0: {
				if (clients.size() < size_t(WEBSOCKET_SERVER_FUZZ_CONNECTIONS)) {
					const int fd = websocket_server_fuzz_client(port, (op >> 2) & 3);
					if (fd >= 0) {
						clients.push_back(fd);
					}
				}
			} break;
			case 1: {
				if (!clients.empty() && len > 0) {
					send(clients[(op >> 2) % clients.size()], bytes, len, MSG_DONTWAIT | MSG_NOSIGNAL);
				}
			} break;
			case 2: {
				if (!clients.empty()) {
					const size_t which = (op >> 2) % clients.size();
					if (op & 0x10) {
						const linger reset = { 1, 0 };
						setsockopt(clients[which], SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
					}
					close(clients[which]);
					clients.erase(clients.begin() + long(which));
				}
			} break;
			case 3: {
				const int past_msec[] = { 0, LWSRelay::HANDSHAKE_MSEC, LWSRelay::PING_AFTER_MSEC, LWSRelay::PONG_WAIT_MSEC };
				const int past = past_msec[(op >> 2) & 3];
				if (os) {
					os->move_clock(past ? uint64_t(past + 1) * 1000 : len ? uint64_t(len) * 1000000 : 50000);
				}
			} break;
		}
		poll();
	}
	for (int fd : clients) {
		close(fd);
	}
	clients.clear();
	poll();
	server->stop();
	memdelete(server);
	return 0;
}
