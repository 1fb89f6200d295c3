#pragma once

#include "core/base64.h"
#include "support/wait_deadline.h"
#include "support/poll_deadline.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace tandu_test {

// One end of a hand-made WebSocket connection, for what a well-behaved
// library never sends: it writes the bytes it is given and reads the
// answer, each read bounded by a receive timeout so that a silent peer
// cannot hold the test.
class RawWebSocketConnection {
protected:
	int fd = -1;
	std::string pending;

	bool _fill() {
		char chunk[4096];
		ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
		if (n <= 0) {
			return false;
		}
		pending.append(chunk, size_t(n));
		return true;
	}
	bool _have(size_t p_bytes) {
		while (pending.size() < p_bytes) {
			if (fd < 0 || !_fill()) {
				return false;
			}
		}
		return true;
	}
	void _set_timeout(int p_sec) {
		timeval tv = { p_sec, 0 };
		setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
		setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
	}

public:
	RawWebSocketConnection() = default;
	explicit RawWebSocketConnection(int p_fd) :
			fd(p_fd) { _set_timeout(5); }
	~RawWebSocketConnection() {
		if (fd >= 0) {
			::close(fd);
		}
	}
	RawWebSocketConnection(const RawWebSocketConnection &) = delete;
	RawWebSocketConnection &operator=(const RawWebSocketConnection &) = delete;

	bool is_open() const { return fd >= 0; }
	// False once the other end stopped taking bytes (or the send timed out).
	bool send_bytes(const std::string &p_bytes) {
		size_t sent = 0;
		while (fd >= 0 && sent < p_bytes.size()) {
			ssize_t n = ::send(fd, p_bytes.data() + sent, p_bytes.size() - sent, MSG_NOSIGNAL);
			if (n <= 0) {
				return false;
			}
			sent += size_t(n);
		}
		return fd >= 0;
	}
	// The next HTTP head (up to its blank line), or what came before the
	// connection ended.
	std::string read_head() {
		size_t end;
		while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
			if (fd < 0 || !_fill()) {
				std::string head = pending;
				pending.clear();
				return head;
			}
		}
		std::string head = pending.substr(0, end + 4);
		pending.erase(0, end + 4);
		return head;
	}
	// True when the other end closed (or reset) the connection within the
	// receive timeout, whatever it sent before.
	bool wait_closed() {
		for (;;) {
			char chunk[4096];
			ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
			if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
				return true;
			}
			if (n < 0) {
				return false;
			}
		}
	}
	// True when the other end has closed the connection by now (nothing
	// waited for).
	bool closed_now() {
		pollfd pfd = { fd, POLLIN, 0 };
		if (::poll(&pfd, 1, 0) <= 0) {
			return false;
		}
		char c;
		const ssize_t n = recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
		return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
	}
	// A frame with the FIN bit as given; lengths past 16 bits take the
	// 64-bit form.
	static std::string frame(int p_opcode, const std::string &p_payload, bool p_masked, bool p_fin = true) {
		std::string out;
		out += char((p_fin ? 0x80 : 0) | p_opcode);
		const char mask_bit = p_masked ? char(0x80) : char(0);
		if (p_payload.size() < 126) {
			out += char(mask_bit | char(p_payload.size()));
		} else if (p_payload.size() < 65536) {
			out += char(mask_bit | 126);
			out += char(p_payload.size() >> 8);
			out += char(p_payload.size() & 0xff);
		} else {
			out += char(mask_bit | 127);
			for (int i = 7; i >= 0; i--) {
				out += char(uint64_t(p_payload.size()) >> (8 * i));
			}
		}
		const char key[4] = { 0x11, 0x22, 0x33, 0x44 };
		if (p_masked) {
			out.append(key, 4);
		}
		for (size_t i = 0; i < p_payload.size(); i++) {
			out += p_masked ? char(p_payload[i] ^ key[i % 4]) : p_payload[i];
		}
		return out;
	}
	// Reads frames until a data frame (its payload, unmasked) and says
	// whether one came; control frames on the way are skipped.
	bool read_message(std::string &r_payload) {
		for (;;) {
			int opcode = 0;
			if (!_read_frame(opcode, r_payload)) {
				return false;
			}
			if (opcode == 8) {
				return false;
			}
			if (opcode < 8) {
				return true;
			}
		}
	}
	// Reads frames until a close frame (its code, or 1005 without one) or
	// the end of the connection (-1).
	int read_close_code() {
		for (;;) {
			int opcode = 0;
			std::string payload;
			if (!_read_frame(opcode, payload)) {
				return -1;
			}
			if (opcode == 8) {
				return payload.size() >= 2 ? (uint8_t(payload[0]) << 8 | uint8_t(payload[1])) : 1005;
			}
		}
	}

private:
	bool _read_frame(int &r_opcode, std::string &r_payload) {
		if (!_have(2)) {
			return false;
		}
		const bool masked = (uint8_t(pending[1]) & 0x80) != 0;
		size_t length = uint8_t(pending[1]) & 0x7f;
		size_t head = 2;
		if (length == 126) {
			if (!_have(4)) {
				return false;
			}
			length = size_t(uint8_t(pending[2])) << 8 | uint8_t(pending[3]);
			head = 4;
		} else if (length == 127) {
			if (!_have(10)) {
				return false;
			}
			length = 0;
			for (int i = 2; i < 10; i++) {
				length = length << 8 | uint8_t(pending[i]);
			}
			head = 10;
		}
		const size_t key_at = head;
		if (masked) {
			head += 4;
		}
		if (!_have(head + length)) {
			return false;
		}
		r_opcode = uint8_t(pending[0]) & 0x0f;
		r_payload = pending.substr(head, length);
		if (masked) {
			for (size_t i = 0; i < length; i++) {
				r_payload[i] = char(r_payload[i] ^ pending[key_at + i % 4]);
			}
		}
		pending.erase(0, head + length);
		return true;
	}
};

// A hand-made client.
class RawWebSocketClient : public RawWebSocketConnection {
public:
	// From p_source (an IPv4 loopback address) when given.
	explicit RawWebSocketClient(int p_port, const char *p_source = nullptr) {
		fd = socket(AF_INET, SOCK_STREAM, 0);
		_set_timeout(5);
		if (p_source) {
			sockaddr_in from = {};
			from.sin_family = AF_INET;
			inet_pton(AF_INET, p_source, &from.sin_addr);
			bind(fd, (sockaddr *)&from, sizeof(from));
		}
		sockaddr_in a = {};
		a.sin_family = AF_INET;
		a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		a.sin_port = htons(uint16_t(p_port));
		if (connect(fd, (sockaddr *)&a, sizeof(a)) != 0) {
			::close(fd);
			fd = -1;
		}
	}
	// Sends an upgrade request with the given version (none when empty);
	// returns the head of the answer, or what came before the connection ended.
	std::string handshake(const std::string &p_version) {
		std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
							  "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
		if (!p_version.empty()) {
			request += "Sec-WebSocket-Version: " + p_version + "\r\n";
		}
		send_bytes(request + "\r\n");
		return read_head();
	}
};

// The proof of a handshake key a server answers with (RFC 6455 4.2.2):
// base64 of the SHA-1 of the key and the protocol's GUID.
inline std::string websocket_accept_for(const std::string &p_key) {
	std::string m = p_key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
	uint32_t h[5] = { 0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0 };
	const uint64_t bits = uint64_t(m.size()) * 8;
	m += char(0x80);
	while (m.size() % 64 != 56) {
		m += char(0);
	}
	for (int i = 7; i >= 0; i--) {
		m += char(bits >> (8 * i));
	}
	auto rol = [](uint32_t v, int n) { return (v << n) | (v >> (32 - n)); };
	for (size_t block = 0; block < m.size(); block += 64) {
		uint32_t w[80];
		for (int i = 0; i < 16; i++) {
			const uint8_t *b = (const uint8_t *)m.data() + block + 4 * i;
			w[i] = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
		}
		for (int i = 16; i < 80; i++) {
			w[i] = rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
		}
		uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
		for (int i = 0; i < 80; i++) {
			uint32_t f, k;
			if (i < 20) {
				f = (b & c) | (~b & d);
				k = 0x5A827999;
			} else if (i < 40) {
				f = b ^ c ^ d;
				k = 0x6ED9EBA1;
			} else if (i < 60) {
				f = (b & c) | (b & d) | (c & d);
				k = 0x8F1BBCDC;
			} else {
				f = b ^ c ^ d;
				k = 0xCA62C1D6;
			}
			const uint32_t t = rol(a, 5) + f + e + k + w[i];
			e = d;
			d = c;
			c = rol(b, 30);
			b = a;
			a = t;
		}
		h[0] += a;
		h[1] += b;
		h[2] += c;
		h[3] += d;
		h[4] += e;
	}
	uint8_t digest[20];
	for (int i = 0; i < 20; i++) {
		digest[i] = uint8_t(h[i / 4] >> (24 - 8 * (i % 4)));
	}
	char out[32] = {};
	base64_encode(out, digest, 20);
	return out;
}

// A hand-made server on 127.0.0.1 for one connection, in a thread of its
// own: the script runs on the accepted connection with the client's
// request head already read. The client is polled on the test's thread.
class RawWebSocketServer {
	int listen_fd = -1;
	std::thread thread;

public:
	int port = 0;
	std::atomic<bool> done{ false };
	std::atomic<bool> stop{ false };

	// The answer that completes the handshake of a request, with extra
	// header lines before its blank line.
	static std::string accept_answer(const std::string &p_request, const std::string &p_extra = "") {
		std::string key;
		const size_t at = p_request.find("Sec-WebSocket-Key: ");
		if (at != std::string::npos) {
			const size_t start = at + strlen("Sec-WebSocket-Key: ");
			key = p_request.substr(start, p_request.find("\r\n", start) - start);
		}
		return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " + websocket_accept_for(key) + "\r\n" + p_extra + "\r\n";
	}

	explicit RawWebSocketServer(const std::function<void(RawWebSocketConnection &, const std::string &, RawWebSocketServer &)> &p_script) {
		listen_fd = socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in a = {};
		a.sin_family = AF_INET;
		a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		socklen_t len = sizeof(a);
		bind(listen_fd, (sockaddr *)&a, len);
		::listen(listen_fd, 4);
		getsockname(listen_fd, (sockaddr *)&a, &len);
		port = ntohs(a.sin_port);
		thread = std::thread([this, p_script] {
			pollfd pfd = { listen_fd, POLLIN, 0 };
			int ready = 0;
			for (tandu_test::PollDeadline deadline(10000); deadline.running() && !stop && ready == 0;) {
				ready = ::poll(&pfd, 1, 50);
			}
			if (ready > 0) {
				RawWebSocketConnection connection(accept(listen_fd, nullptr, nullptr));
				const std::string request = connection.read_head();
				p_script(connection, request, *this);
			}
			done = true;
		});
	}
	~RawWebSocketServer() {
		stop = true;
		if (thread.joinable()) {
			WITHIN_DEADLINE(thread.join());
		}
		::close(listen_fd);
	}
	std::string url() const { return "ws://127.0.0.1:" + std::to_string(port) + "/"; }
};

} // namespace tandu_test
