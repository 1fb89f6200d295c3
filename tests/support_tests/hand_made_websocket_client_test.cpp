#include "core/os/os.h"
#include "support/free_port.h"
#include "support/hand_made_websocket_client.h"
#include "support/poll_deadline.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

using namespace tandu_test;

namespace {

// The server side of one connection, by hand: a listener on the IPv4
// loopback that takes the first connection and reads what comes.
class HandMadeServerEnd {
	int listener = -1;
	int fd = -1;

public:
	int port = 0;
	std::string received;
	bool closed = false;

	HandMadeServerEnd() {
		port = free_tcp_port();
		listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
		sockaddr_in a = {};
		a.sin_family = AF_INET;
		a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		a.sin_port = htons(uint16_t(port));
		if (listener >= 0 && (bind(listener, (const sockaddr *)&a, sizeof(a)) != 0 || listen(listener, 4) != 0)) {
			close(listener);
			listener = -1;
		}
	}
	~HandMadeServerEnd() {
		if (fd >= 0) {
			close(fd);
		}
		if (listener >= 0) {
			close(listener);
		}
	}
	HandMadeServerEnd(const HandMadeServerEnd &) = delete;
	HandMadeServerEnd &operator=(const HandMadeServerEnd &) = delete;

	bool is_listening() const { return listener >= 0; }
	// Takes the connection once it came, then reads what it sent; the
	// bytes new in this call.
	std::string pump() {
		if (fd < 0) {
			fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
			if (fd < 0) {
				return "";
			}
		}
		const size_t before = received.size();
		char buf[1024];
		ssize_t n;
		while ((n = recv(fd, buf, sizeof(buf), MSG_DONTWAIT)) > 0) {
			received.append(buf, size_t(n));
		}
		closed = closed || n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
		return received.substr(before);
	}
	void send_text(const std::string &p_text) {
		send(fd, p_text.data(), p_text.size(), MSG_NOSIGNAL);
	}
};

const char *const REQUEST_HEAD = "GET / HTTP/1.1\r\n";

// A trickling client sends its request one byte at a time, in order, one
// byte at the most between two of its pumps: a server sees its request
// grow, and never whole.
TEST(HandMadeWebSocketClient, ATricklingClientSendsItsRequestByteByByte) {
	HandMadeServerEnd server;
	ASSERT_TRUE(server.is_listening());
	HandMadeWebSocketClient client("127.0.0.1", server.port, HandMadeWebSocketClient::TRICKLING, false);
	ASSERT_TRUE(client.is_open());
	size_t most_at_once = 0;
	for (PollDeadline deadline(10000); deadline.running() && server.received.size() < 2;) {
		client.pump();
		most_at_once = std::max(most_at_once, server.pump().size());
		OS::get_singleton()->delay_usec(1000);
	}
	ASSERT_EQ(server.received.size(), 2u) << "the trickle stopped";
	EXPECT_EQ(server.received, std::string(REQUEST_HEAD, 2));
	EXPECT_EQ(most_at_once, 1u);
	EXPECT_TRUE(client.has_requested());
	EXPECT_FALSE(client.is_in());
}

// The ways leave() may end a connection let in, and what the server then
// reads after the request, before the connection ends.
struct LeavingRow {
	const char *name;
	bool close_frame;
	std::string after_request;
};

const LeavingRow LEAVING_ROWS[] = {
	{ "its socket closed", false, "" },
	// A close frame of a normal closure, masked with a zero key.
	{ "a close frame, then its socket closed", true, std::string("\x88\x82\0\0\0\0\x03\xe8", 8) },
};

// A client let in that leaves closes its connection; asked to, with a
// close frame first.
TEST(HandMadeWebSocketClient, AClientInLeavesWithACloseFrameWhenAsked) {
	for (const LeavingRow &row : LEAVING_ROWS) {
		SCOPED_TRACE(row.name);
		HandMadeServerEnd server;
		ASSERT_TRUE(server.is_listening());
		HandMadeWebSocketClient client("127.0.0.1", server.port, HandMadeWebSocketClient::LISTENING, false);
		for (PollDeadline deadline(10000); deadline.running() && server.received.find("\r\n\r\n") == std::string::npos;) {
			client.pump();
			server.pump();
			OS::get_singleton()->delay_usec(1000);
		}
		ASSERT_EQ(server.received.compare(0, strlen(REQUEST_HEAD), REQUEST_HEAD), 0);
		const size_t request_end = server.received.find("\r\n\r\n");
		ASSERT_EQ(request_end + 4, server.received.size()) << "more than the request came";
		server.send_text("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n");
		for (PollDeadline deadline(10000); deadline.running() && !client.is_in();) {
			client.pump();
			OS::get_singleton()->delay_usec(1000);
		}
		ASSERT_TRUE(client.is_in());
		client.leave(row.close_frame);
		EXPECT_FALSE(client.is_open());
		for (PollDeadline deadline(10000); deadline.running() && !server.closed;) {
			server.pump();
			OS::get_singleton()->delay_usec(1000);
		}
		ASSERT_TRUE(server.closed);
		EXPECT_EQ(server.received.substr(request_end + 4), row.after_request);
		EXPECT_EQ(client.lost + client.refused, 0);
	}
}

} // namespace
