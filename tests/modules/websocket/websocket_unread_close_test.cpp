#include "modules/websocket/lws_peer.h"
#include "modules/websocket/lws_relay.h"
#include "modules/websocket/websocket_client.h"
#include "modules/websocket/websocket_server.h"

#include "support/free_port.h"
#include "support/test_os.h"
#include "support/wait_deadline.h"
#include "websocket_raw_peer.h"
#include "websocket_test_util.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace tandu_test;

namespace {

// The process's open sockets: descriptor to inode.
std::map<int, ino_t> open_sockets() {
	std::map<int, ino_t> found;
	DIR *dir = opendir("/proc/self/fd");
	if (dir == nullptr) {
		return found;
	}
	const int own = dirfd(dir);
	while (dirent *entry = readdir(dir)) {
		const int fd = atoi(entry->d_name);
		struct stat st;
		if (entry->d_name[0] != '.' && fd != own && fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode)) {
			found[fd] = st.st_ino;
		}
	}
	closedir(dir);
	return found;
}

// The far end advertises no room: it has stopped reading and its
// receive buffer is full, so nothing more leaves until it reads.
bool far_end_full(int p_fd) {
	tcp_info info = {};
	socklen_t len = sizeof(info);
	return getsockopt(p_fd, IPPROTO_TCP, TCP_INFO, &info, &len) == 0 && len >= offsetof(tcp_info, tcpi_snd_wnd) + sizeof(info.tcpi_snd_wnd) && info.tcpi_snd_wnd == 0;
}

bool writable(int p_fd) {
	pollfd pfd = { p_fd, POLLOUT, 0 };
	return ::poll(&pfd, 1, 0) == 1 && (pfd.revents & POLLOUT) != 0;
}

int family_of(int p_fd) {
	sockaddr_storage a = {};
	socklen_t len = sizeof(a);
	return getsockname(p_fd, (sockaddr *)&a, &len) == 0 ? a.ss_family : -1;
}

int port_of(int p_fd, bool p_far) {
	sockaddr_in a = {};
	socklen_t len = sizeof(a);
	const int got = p_far ? getpeername(p_fd, (sockaddr *)&a, &len) : getsockname(p_fd, (sockaddr *)&a, &len);
	return got == 0 && a.sin_family == AF_INET ? ntohs(a.sin_port) : -1;
}

// The sockets one connection of the engine's opened: its socket to the
// peer, and the local pairs that carry it to the library.
struct EngineEnds {
	int tcp_fd = -1;
	ino_t tcp_inode = 0;
	std::vector<int> local_fds;

	// p_before: the sockets open before the connection began. p_local_port
	// or p_far_port (the other -1) tells the engine's socket from the test's.
	static EngineEnds find(const std::map<int, ino_t> &p_before, int p_local_port, int p_far_port) {
		EngineEnds ends;
		for (const auto &socket : open_sockets()) {
			if (p_before.count(socket.first) && p_before.at(socket.first) == socket.second) {
				continue;
			}
			const int fd = socket.first;
			if (family_of(fd) == AF_UNIX) {
				ends.local_fds.push_back(fd);
			} else if ((p_local_port >= 0 && port_of(fd, false) == p_local_port) || (p_far_port >= 0 && port_of(fd, true) == p_far_port)) {
				ends.tcp_fd = fd;
				ends.tcp_inode = socket.second;
			}
		}
		return ends;
	}
	// Nothing more can leave toward the peer: the peer has no room, its
	// socket refuses writes and so does the end of the pair the library
	// writes into.
	bool blocked() const {
		if (tcp_fd < 0 || !far_end_full(tcp_fd) || writable(tcp_fd)) {
			return false;
		}
		for (int fd : local_fds) {
			if (!writable(fd)) {
				return true;
			}
		}
		return false;
	}
	// The engine let go of the connection.
	bool closed() const {
		for (const auto &socket : open_sockets()) {
			if (socket.second == tcp_inode) {
				return false;
			}
		}
		return true;
	}
};

// Each way a game ends a connection, on the side it holds.
enum Side {
	SERVER,
	CLIENT,
};
struct Case {
	const char *name;
	Side side;
	std::function<void(WebSocketServer *, int, WebSocketClient *)> close;
};

const Case CASES[] = {
	{ "the server's disconnect_peer", SERVER, [](WebSocketServer *s, int id, WebSocketClient *) { s->disconnect_peer(id); } },
	{ "the server's disconnect_peer with a code and a reason", SERVER, [](WebSocketServer *s, int id, WebSocketClient *) { s->disconnect_peer(id, 4000, "bye"); } },
	{ "the server's peer closed", SERVER, [](WebSocketServer *s, int id, WebSocketClient *) { s->get_peer(id)->close(); } },
	{ "the client's disconnect_from_host", CLIENT, [](WebSocketServer *, int, WebSocketClient *c) { c->disconnect_from_host(); } },
	{ "the client's disconnect_from_host with a code and a reason", CLIENT, [](WebSocketServer *, int, WebSocketClient *c) { c->disconnect_from_host(4000, "bye"); } },
	{ "the client's peer closed", CLIENT, [](WebSocketServer *, int, WebSocketClient *c) { c->get_peer(1)->close(); } },
};

// Offers packets, serving the connection, until nothing more can leave
// toward the peer that never reads.
bool fill_until_blocked(const EngineEnds &p_ends, Ref<WebSocketPeer> p_peer, const std::function<void()> &p_poll) {
	const std::string chunk(60000, 'x');
	ReportCapture capture;
	return ws_pump_until([&]() { return p_ends.blocked(); }, [&]() {
		p_peer->put_packet((const uint8_t *)chunk.data(), int(chunk.size()));
		p_poll(); }, deadline_sec(20) * 1000);
}

// A peer that stops reading fills the kernel's buffers, the relay's and the
// library's: a close asked for then still ends the connection, as a clean
// one, within its bound, though its frame can never go.
//
// The bound is the close's wait, the relay's lingering and a margin, in
// the clock's time whatever the build (timers, not work): it stays below
// the quiet limit, which would end the connection in the end anyway.
TEST(WebSocketUnreadClose, AConnectionToAPeerThatNeverReadsStillEnds) {
	ensure_websocket_registered();
	constexpr int bound_msec = LWSPeer::CLOSE_SEND_SEC * 1000 + LWSRelay::LINGER_MSEC + 3000;
	static_assert(bound_msec < LWSRelay::PING_AFTER_MSEC, "the quiet limit would end the connection within the bound");
	for (const Case &c : CASES) {
		SCOPED_TRACE(c.name);
		WebSocketSignalLog log;
		std::atomic<bool> stop{ false };
		std::atomic<bool> upgraded{ false };
		if (c.side == SERVER) {
			Ref<WebSocketServer> server = Ref<WebSocketServer>(WebSocketServer::create());
			log.watch_server(server.ptr());
			server->set_bind_ip(IP_Address("127.0.0.1"));
			const int port = free_tcp_port();
			ASSERT_EQ(server->listen(port), OK);
			auto poll = [&]() { server->poll(); };
			const std::map<int, ino_t> before = open_sockets();
			std::thread client([&] {
				RawWebSocketClient raw(port);
				upgraded = raw.handshake("13").compare(0, 12, "HTTP/1.1 101") == 0;
				// Reads nothing from here on.
				while (!stop) {
					usleep(10000);
				}
			});
			ASSERT_TRUE(ws_pump_until([&]() { return log.last_id != 0 && upgraded; }, poll, deadline_sec(10) * 1000));
			const EngineEnds ends = EngineEnds::find(before, port, -1);
			ASSERT_TRUE(fill_until_blocked(ends, server->get_peer(log.last_id), poll));
			c.close(server.ptr(), log.last_id, nullptr);
			EXPECT_TRUE(ws_pump_until([&]() { return log.count("client_disconnected clean") == 1 && ends.closed(); }, poll, bound_msec));
			stop = true;
			WITHIN_DEADLINE(client.join());
			server->stop();
		} else {
			RawWebSocketServer raw([&](RawWebSocketConnection &r_connection, const std::string &p_request, RawWebSocketServer &p_self) {
				r_connection.send_bytes(RawWebSocketServer::accept_answer(p_request));
				upgraded = true;
				// Reads nothing from here on.
				while (!p_self.stop) {
					usleep(10000);
				}
			});
			Ref<WebSocketClient> client = Ref<WebSocketClient>(WebSocketClient::create());
			log.watch_client(client.ptr());
			auto poll = [&]() {
				if (client->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED) {
					client->poll();
				}
			};
			const std::map<int, ino_t> before = open_sockets();
			ASSERT_EQ(client->connect_to_url(String::utf8(raw.url().c_str())), OK);
			ASSERT_TRUE(ws_pump_until([&]() { return client->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_CONNECTED; }, poll, deadline_sec(10) * 1000));
			const EngineEnds ends = EngineEnds::find(before, -1, raw.port);
			ASSERT_TRUE(fill_until_blocked(ends, client->get_peer(1), poll));
			c.close(nullptr, 0, client.ptr());
			EXPECT_TRUE(ws_pump_until([&]() { return log.count("closed clean") == 1 && ends.closed(); }, poll, bound_msec));
		}
	}
}

} // namespace
