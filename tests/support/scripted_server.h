#pragma once

// A server on loopback for network tests: it listens on port 0 (the system
// picks), accepts connections one at a time on its own thread and hands each
// to the test's handler, which sends exact bytes (split writes, pauses, a
// close) and reads what the client sent. Every wait is bounded, so a client
// that misbehaves fails the test instead of hanging it. A TLS server
// overrides wrap() (tests/support/tls_test_server.h).

#include "support/wait_deadline.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tandu_test {

class ServerConnection {
public:
	int fd;
	// Bytes read past the last request, kept for the next read_request.
	std::string pending;

	explicit ServerConnection(int p_fd) :
			fd(p_fd) {}
	virtual ~ServerConnection() {
		if (fd >= 0) {
			::close(fd);
		}
	}

	// Waits until fd is readable, at most p_timeout_ms.
	bool wait_readable(int p_timeout_ms) {
		struct pollfd pfd = { fd, POLLIN, 0 };
		return ::poll(&pfd, 1, p_timeout_ms) > 0;
	}

	virtual bool send_bytes(const std::string &p_bytes) {
		size_t done = 0;
		while (done < p_bytes.size()) {
			ssize_t n = ::send(fd, p_bytes.data() + done, p_bytes.size() - done, MSG_NOSIGNAL);
			if (n <= 0) {
				return false;
			}
			done += n;
		}
		return true;
	}
	// Some bytes (> 0), 0 when the peer closed, -1 on timeout or error.
	virtual int recv_some(char *p_buf, int p_len, int p_timeout_ms) {
		if (!wait_readable(p_timeout_ms)) {
			return -1;
		}
		ssize_t n = ::recv(fd, p_buf, p_len, 0);
		return n < 0 ? -1 : int(n);
	}
	// Bytes sent in pieces of p_piece with a pause after each.
	bool send_split(const std::string &p_bytes, size_t p_piece, int p_pause_ms) {
		for (size_t at = 0; at < p_bytes.size(); at += p_piece) {
			if (!send_bytes(p_bytes.substr(at, p_piece))) {
				return false;
			}
			pause(p_pause_ms);
		}
		return true;
	}
	static void pause(int p_ms) {
		std::this_thread::sleep_for(std::chrono::milliseconds(p_ms));
	}

	// One request: the head up to its empty line and a body of its
	// Content-Length. Empty when the client closed or nothing came in time.
	std::string read_request(int p_timeout_ms = 5000) {
		char buf[4096];
		size_t head_end;
		while ((head_end = pending.find("\r\n\r\n")) == std::string::npos) {
			int n = recv_some(buf, sizeof(buf), p_timeout_ms);
			if (n <= 0) {
				return std::string();
			}
			pending.append(buf, n);
		}
		head_end += 4;
		size_t body = 0;
		std::string lower = pending.substr(0, head_end);
		for (char &c : lower) {
			c = tolower(c);
		}
		size_t cl = lower.find("\r\ncontent-length:");
		if (cl != std::string::npos) {
			body = strtoul(lower.c_str() + cl + 17, nullptr, 10);
		}
		while (pending.size() < head_end + body) {
			int n = recv_some(buf, sizeof(buf), p_timeout_ms);
			if (n <= 0) {
				return std::string();
			}
			pending.append(buf, n);
		}
		std::string request = pending.substr(0, head_end + body);
		pending.erase(0, head_end + body);
		return request;
	}

	// Waits for the client to close, at most p_timeout_ms; true when it did.
	bool wait_client_close(int p_timeout_ms = 5000) {
		char buf[4096];
		while (true) {
			int n = recv_some(buf, sizeof(buf), p_timeout_ms);
			if (n == 0) {
				return true;
			}
			if (n < 0) {
				return false;
			}
		}
	}
};

class ScriptedServer {
public:
	// Runs once per accepted connection, with its index from 0.
	typedef std::function<void(ServerConnection &, int)> Handler;

	explicit ScriptedServer(Handler p_handler, bool p_ipv6 = false) :
			handler(p_handler) {
		listen_fd = socket(p_ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
		int one = 1;
		setsockopt(listen_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
		struct sockaddr_storage addr;
		memset(&addr, 0, sizeof(addr));
		socklen_t len;
		if (p_ipv6) {
			struct sockaddr_in6 *a = (struct sockaddr_in6 *)&addr;
			a->sin6_family = AF_INET6;
			a->sin6_addr = in6addr_loopback;
			len = sizeof(*a);
		} else {
			struct sockaddr_in *a = (struct sockaddr_in *)&addr;
			a->sin_family = AF_INET;
			a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
			len = sizeof(*a);
		}
		bind(listen_fd, (struct sockaddr *)&addr, len);
		listen(listen_fd, 8);
		getsockname(listen_fd, (struct sockaddr *)&addr, &len);
		listen_port = ntohs(p_ipv6 ? ((struct sockaddr_in6 *)&addr)->sin6_port : ((struct sockaddr_in *)&addr)->sin_port);
	}

	virtual ~ScriptedServer() {
		stop();
		::close(listen_fd);
	}

	// Starts serving; separate from construction so that a derived server
	// is whole before its thread calls wrap().
	void start() {
		thread = std::thread([this] { serve(); });
	}

	void stop() {
		quit = true;
		if (thread.joinable()) {
			WITHIN_DEADLINE(thread.join());
		}
	}

	uint16_t port() const { return listen_port; }
	int connections() const { return accepted; }

protected:
	// The connection the handler talks on; null refuses it (a failed TLS
	// handshake).
	virtual std::unique_ptr<ServerConnection> wrap(int p_fd) {
		return std::unique_ptr<ServerConnection>(new ServerConnection(p_fd));
	}

private:
	Handler handler;
	int listen_fd = -1;
	uint16_t listen_port = 0;
	std::atomic<bool> quit{ false };
	std::atomic<int> accepted{ 0 };
	std::thread thread;

	void serve() {
		while (!quit) {
			struct pollfd pfd = { listen_fd, POLLIN, 0 };
			if (::poll(&pfd, 1, 20) <= 0) {
				continue;
			}
			int fd = accept(listen_fd, nullptr, nullptr);
			if (fd < 0) {
				continue;
			}
			const int index = accepted++;
			std::unique_ptr<ServerConnection> c = wrap(fd);
			if (c) {
				handler(*c, index);
			}
		}
	}
};

// A loopback port whose listener has a backlog of none with one connection
// already waiting in it: the system leaves every further connect to it
// unanswered (neither accepted nor refused), as a host that drops them.
class UnansweredPort {
public:
	UnansweredPort() {
		listen_fd = socket(AF_INET, SOCK_STREAM, 0);
		struct sockaddr_in a;
		memset(&a, 0, sizeof(a));
		a.sin_family = AF_INET;
		a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		bind(listen_fd, (struct sockaddr *)&a, sizeof(a));
		listen(listen_fd, 0);
		socklen_t len = sizeof(a);
		getsockname(listen_fd, (struct sockaddr *)&a, &len);
		listen_port = ntohs(a.sin_port);
		filler_fd = socket(AF_INET, SOCK_STREAM, 0);
		connect(filler_fd, (struct sockaddr *)&a, sizeof(a));
	}
	~UnansweredPort() {
		::close(filler_fd);
		::close(listen_fd);
	}
	UnansweredPort(const UnansweredPort &) = delete;
	UnansweredPort &operator=(const UnansweredPort &) = delete;

	uint16_t port() const { return listen_port; }

private:
	int listen_fd = -1;
	int filler_fd = -1;
	uint16_t listen_port = 0;
};

} // namespace tandu_test
