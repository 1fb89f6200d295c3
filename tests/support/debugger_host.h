#pragma once

// The debugger host's side of the remote debugger's protocol, for tests: a
// loopback listener that takes the debugger's connection, sends commands and
// reads messages. Every read waits a bounded time, and a watchdog hangs up
// when a test runs far longer than it should, which releases a break loop
// nobody answers.

#include "core/array.h"
#include "core/io/marshalls.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "support/wait_deadline.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tandu_test {

inline std::string host_utf8(const String &p_text) {
	return p_text.utf8().get_data();
}

class DebuggerHost {
	int listener = -1;
	int conn = -1;
	std::thread watchdog;
	std::mutex lock;
	std::condition_variable done;
	bool finished = false;

	// Milliseconds a read waits, and seconds a whole test may take; inline
	// constants, so taking them by reference needs no definition elsewhere.
	static constexpr int READ_TIMEOUT_MSEC = 5000;
	static constexpr int TEST_LIMIT_SEC = 30;

	bool read_exact(uint8_t *p_buf, size_t p_len) {
		size_t got = 0;
		while (got < p_len) {
			struct pollfd pfd = { conn, POLLIN, 0 };
			if (poll(&pfd, 1, READ_TIMEOUT_MSEC) <= 0) {
				return false;
			}
			ssize_t r = recv(conn, p_buf + got, p_len - got, 0);
			if (r <= 0) {
				return false;
			}
			got += size_t(r);
		}
		return true;
	}

public:
	uint16_t port = 0;

	// A loopback socket bound to a port the system picks; the port out.
	static int bind_loopback(uint16_t &r_port) {
		int s = socket(AF_INET, SOCK_STREAM, 0);
		struct sockaddr_in addr;
		memset(&addr, 0, sizeof(addr));
		addr.sin_family = AF_INET;
		addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		bind(s, (struct sockaddr *)&addr, sizeof(addr));
		socklen_t len = sizeof(addr);
		getsockname(s, (struct sockaddr *)&addr, &len);
		r_port = ntohs(addr.sin_port);
		return s;
	}

	DebuggerHost() {
		listener = bind_loopback(port);
		listen(listener, 1);
		watchdog = std::thread([this]() {
			std::unique_lock<std::mutex> l(lock);
			if (!done.wait_for(l, std::chrono::seconds(TEST_LIMIT_SEC), [this]() { return finished; })) {
				if (conn != -1) {
					shutdown(conn, SHUT_RDWR);
				}
			}
		});
	}
	~DebuggerHost() {
		{
			std::lock_guard<std::mutex> l(lock);
			finished = true;
		}
		done.notify_all();
		WITHIN_DEADLINE(watchdog.join());
		if (conn != -1) {
			close(conn);
		}
		close(listener);
	}

	bool accept_debugger() {
		struct pollfd pfd = { listener, POLLIN, 0 };
		if (poll(&pfd, 1, READ_TIMEOUT_MSEC) <= 0) {
			return false;
		}
		std::lock_guard<std::mutex> l(lock);
		conn = accept(listener, nullptr, nullptr);
		int one = 1;
		setsockopt(conn, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
		return conn != -1;
	}
	void hang_up() {
		shutdown(conn, SHUT_RDWR);
	}

	// Bytes as they are, no frame around them.
	void send_bytes(const std::vector<uint8_t> &p_bytes) {
		send(conn, p_bytes.data(), p_bytes.size(), MSG_NOSIGNAL);
	}
	// One send per frame, without delay, so that the frame is waiting at
	// the debugger when this returns.
	void send_raw(const std::vector<uint8_t> &p_payload) {
		std::vector<uint8_t> frame(4 + p_payload.size());
		encode_uint32(uint32_t(p_payload.size()), frame.data());
		if (!p_payload.empty()) {
			memcpy(frame.data() + 4, p_payload.data(), p_payload.size());
		}
		send(conn, frame.data(), frame.size(), MSG_NOSIGNAL);
	}
	void send_value(const Variant &p_value) {
		int len = 0;
		encode_variant(p_value, nullptr, len);
		std::vector<uint8_t> buf(len);
		encode_variant(p_value, buf.data(), len);
		send_raw(buf);
	}
	void command(const std::vector<Variant> &p_items) {
		Array cmd;
		for (const Variant &v : p_items) {
			cmd.push_back(v);
		}
		send_value(cmd);
	}

	// One value; false when none arrived in time or it does not decode.
	bool read_value(Variant &r_value) {
		uint8_t len_bytes[4];
		if (!read_exact(len_bytes, 4)) {
			return false;
		}
		const uint32_t len = decode_uint32(len_bytes);
		if (len > (64u << 20)) {
			return false;
		}
		std::vector<uint8_t> buf(len);
		if (!read_exact(buf.data(), len)) {
			return false;
		}
		return decode_variant(r_value, buf.data(), int(len)) == OK;
	}

	struct Message {
		std::string name;
		std::vector<Variant> items;
	};
	// One message: its name, its count and that many items.
	bool read_message(Message &r_message) {
		Variant name, count;
		if (!read_value(name) || !read_value(count) || name.get_type() != Variant::STRING || count.get_type() != Variant::INT) {
			return false;
		}
		r_message.name = host_utf8(name);
		r_message.items.clear();
		for (int i = 0; i < int(count); i++) {
			Variant v;
			if (!read_value(v)) {
				return false;
			}
			r_message.items.push_back(v);
		}
		return true;
	}
	// Messages up to and including the first named p_last.
	std::vector<Message> read_until(const std::string &p_last) {
		std::vector<Message> got;
		Message m;
		while (read_message(m)) {
			got.push_back(m);
			if (m.name == p_last) {
				break;
			}
		}
		return got;
	}
	// Everything until the debugger hangs up (or a read times out).
	std::vector<Message> read_to_end() {
		std::vector<Message> got;
		Message m;
		while (read_message(m)) {
			got.push_back(m);
		}
		return got;
	}
	// Whatever arrives before the line goes quiet for a moment: for what a
	// poll sends, whose end has no marker.
	std::vector<Message> read_pending() {
		std::vector<Message> got;
		while (true) {
			struct pollfd pfd = { conn, POLLIN, 0 };
			if (poll(&pfd, 1, 50) <= 0) {
				return got;
			}
			Message m;
			if (!read_message(m)) {
				return got;
			}
			got.push_back(m);
		}
	}
};

inline std::vector<std::string> names(const std::vector<DebuggerHost::Message> &p_messages) {
	std::vector<std::string> n;
	for (const auto &m : p_messages) {
		n.push_back(m.name);
	}
	return n;
}

inline const DebuggerHost::Message *find(const std::vector<DebuggerHost::Message> &p_messages, const std::string &p_name, int p_nth = 0) {
	for (const auto &m : p_messages) {
		if (m.name == p_name && p_nth-- == 0) {
			return &m;
		}
	}
	return nullptr;
}

// The error texts of the "error" messages among them.
inline std::vector<std::string> error_texts(const std::vector<DebuggerHost::Message> &p_messages) {
	std::vector<std::string> texts;
	for (const auto &m : p_messages) {
		if (m.name == "error") {
			Array record = m.items[0];
			texts.push_back(host_utf8(record[7]));
		}
	}
	return texts;
}

} // namespace tandu_test
