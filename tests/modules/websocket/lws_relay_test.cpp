#include "modules/websocket/lws_relay.h"

#include "core/os/os.h"

#include "support/test_os.h"
#include "websocket_test_util.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// A socket pair whose one end the relay owns; the test holds the other.
struct RelaySocketPair {
	int relay_end = -1;
	int test_end = -1;
	RelaySocketPair() {
		int fds[2];
		if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) {
			relay_end = fds[0];
			test_end = fds[1];
			fcntl(relay_end, F_SETFL, fcntl(relay_end, F_GETFL) | O_NONBLOCK);
			fcntl(test_end, F_SETFL, fcntl(test_end, F_GETFL) | O_NONBLOCK);
		}
	}
	~RelaySocketPair() { close_test_end(); }
	void close_test_end() {
		if (test_end >= 0) {
			close(test_end);
			test_end = -1;
		}
	}
	std::string read_all() const {
		std::string out;
		char buf[4096];
		ssize_t n;
		while ((n = recv(test_end, buf, sizeof(buf), 0)) > 0) {
			out.append(buf, size_t(n));
		}
		return out;
	}
};

// The relay between a peer and the library, driven by hand: what a peer
// sends reaches the library only as far as it is sound, even a byte at a
// time; at a fault the library's input ends, and once the library closes
// the peer gets the close frame of the fault after what the library wrote.
TEST(LWSRelay, OnlySoundBytesReachTheLibraryAndAFaultEndsInAClose) {
	struct Case {
		const char *name;
		WebSocketFrameCheck::Sender remote;
		std::string from_peer;
		size_t sound;
		std::string from_library;
		bool close; // the relay's own close 1002 follows the library's bytes
	};
	const std::string request = "GET / HTTP/1.1\r\n\r\n";
	const std::string answer = "HTTP/1.1 101 Switching Protocols\r\n\r\n";
	const std::string masked_hi = std::string("\x81\x82\x11\x22\x33\x44", 6) + char('h' ^ 0x11) + char('i' ^ 0x22);
	const Case cases[] = {
		{ "a sound client", WebSocketFrameCheck::SENDER_CLIENT, request + masked_hi, request.size() + masked_hi.size(), answer + "\x81\x02hi", false },
		{ "an unmasked client frame", WebSocketFrameCheck::SENDER_CLIENT, request + masked_hi + "\x81\x02no", request.size() + masked_hi.size() + 1,
				answer + "\x81\x02hi", true },
		{ "a 1,000-byte ping", WebSocketFrameCheck::SENDER_CLIENT, request + std::string("\x89\xfe\x03\xe8", 4), request.size() + 1, answer, true },
		{ "a masked server frame", WebSocketFrameCheck::SENDER_SERVER, answer + std::string("\x82\x81\x01\x02\x03\x04\x05", 7), answer.size() + 1,
				request, true },
		// A length past 31 bits shows at its last byte; one within is sound.
		{ "a 2^31-byte server frame", WebSocketFrameCheck::SENDER_SERVER, answer + std::string("\x82\x7f\x00\x00\x00\x00\x80\x00\x00\x00", 10),
				answer.size() + 9, request, true },
		{ "a 2^32-byte server frame", WebSocketFrameCheck::SENDER_SERVER, answer + std::string("\x82\x7f\x00\x00\x00\x01\x00\x00\x00\x00", 10),
				answer.size() + 9, request, true },
		{ "a 2^31 - 1-byte server frame begun", WebSocketFrameCheck::SENDER_SERVER, answer + std::string("\x82\x7f\x00\x00\x00\x00\x7f\xff\xff\xff", 10) + "ab",
				answer.size() + 12, request, false },
		// Refused before any frame: there is nothing to close.
		{ "a fault before the library answered", WebSocketFrameCheck::SENDER_CLIENT, request + "\x81\x01x", request.size() + 1, "", false },
	};
	for (const Case &c : cases) {
		for (bool byte_at_a_time : { false, true }) {
			SCOPED_TRACE(std::string(c.name) + (byte_at_a_time ? ", a byte at a time" : ""));
			RelaySocketPair outside, inside;
			ASSERT_GE(outside.relay_end, 0);
			ASSERT_GE(inside.relay_end, 0);
			LWSRelay relay(outside.relay_end, inside.relay_end, c.remote);
			std::string reached;
			for (size_t i = 0; i < c.from_peer.size();) {
				const size_t n = byte_at_a_time ? 1 : c.from_peer.size();
				ASSERT_EQ(send(outside.test_end, c.from_peer.data() + i, n, 0), ssize_t(n));
				i += n;
				EXPECT_TRUE(relay.pump());
				reached += inside.read_all();
			}
			EXPECT_EQ(reached, c.from_peer.substr(0, c.sound));
			EXPECT_EQ(relay.is_failed(), c.sound < c.from_peer.size());

			// The library answers, then closes its end.
			ASSERT_EQ(send(inside.test_end, c.from_library.data(), c.from_library.size(), 0), ssize_t(c.from_library.size()));
			EXPECT_TRUE(relay.pump());
			shutdown(inside.test_end, SHUT_WR);
			EXPECT_FALSE(relay.pump());
			std::string expected = c.from_library;
			if (c.close && c.remote == WebSocketFrameCheck::SENDER_CLIENT) {
				expected += std::string("\x88\x02\x03\xea", 4);
			}
			const std::string got = outside.read_all();
			if (c.close && c.remote == WebSocketFrameCheck::SENDER_SERVER) {
				// Masked towards a server: the key is the relay's own.
				ASSERT_EQ(got.size(), expected.size() + 8);
				EXPECT_EQ(got.substr(0, expected.size()), expected);
				const std::string frame = got.substr(expected.size());
				EXPECT_EQ(uint8_t(frame[0]), 0x88);
				EXPECT_EQ(uint8_t(frame[1]), 0x82);
				EXPECT_EQ(uint8_t(frame[6] ^ frame[2]), 0x03);
				EXPECT_EQ(uint8_t(frame[7] ^ frame[3]), 0xea);
			} else {
				EXPECT_EQ(got, expected);
			}
		}
	}
}

// A peer that stops reading while the library writes, and then the library
// closes its end: the relay lets the connection go within its linger bound
// instead of holding it, and what the library wrote, for as long as the peer
// stays.
// The library's side writes to a peer that reads nothing, pumping between,
// until nothing more fits anywhere on the way; false if it never fills.
bool fill_the_way(const RelaySocketPair &p_inside, LWSRelay &p_relay) {
	const std::string chunk(16 * 1024, 'x');
	for (int i = 0; i < 4096; i++) {
		const bool full = send(p_inside.test_end, chunk.data(), chunk.size(), MSG_DONTWAIT) < 0;
		EXPECT_TRUE(p_relay.pump());
		if (full) {
			return true;
		}
	}
	return false;
}

TEST(LWSRelay, APeerThatStopsReadingIsLetGoOnceTheLibraryCloses) {
	RelaySocketPair outside, inside;
	ASSERT_GE(outside.relay_end, 0);
	ASSERT_GE(inside.relay_end, 0);
	LWSRelay relay(outside.relay_end, inside.relay_end, WebSocketFrameCheck::SENDER_CLIENT);
	const std::string request = "GET / HTTP/1.1\r\n\r\n";
	ASSERT_EQ(send(outside.test_end, request.data(), request.size(), 0), ssize_t(request.size()));
	EXPECT_TRUE(relay.pump());

	// The library writes until nothing more fits anywhere on the way.
	ASSERT_TRUE(fill_the_way(inside, relay));
	inside.close_test_end();
	EXPECT_TRUE(relay.pump()) << "let go before the linger";
	const bool let_go = tandu_test::ws_pump_until([&]() { return !relay.pump(); }, []() {}, 10 * LWSRelay::LINGER_MSEC);
	EXPECT_TRUE(let_go);
}

// The clock, put forward at will.
class ForwardClockOS : public tandu_test::TestOS {
public:
	uint64_t offset_usec = 0;
	uint64_t get_ticks_usec() const override { return TestOS::get_ticks_usec() + offset_usec; }
};

bool either_ready(const RelaySocketPair &p_outside, const RelaySocketPair &p_inside) {
	pollfd fds[2] = { { p_outside.relay_end, short(POLLIN | POLLRDHUP), 0 }, { p_inside.relay_end, short(POLLIN | POLLRDHUP), 0 } };
	return ::poll(fds, 2, 0) > 0;
}

// A server pumps only the relays that wait on nothing but their sockets
// when a socket is ready: a relay in each state a connection goes through
// says whether it waits, and one that waits while neither socket is ready
// moves nothing when pumped. One that has bytes held, is ending, broke
// the protocol or has a quiet timer due never waits.
TEST(LWSRelay, WaitsOnItsSocketsOnlyWhenPumpingHasNothingToDo) {
	enum Step {
		NOTHING,
		REQUEST_PASSED_ON,
		LIBRARY_ANSWERED,
		PEER_STOPS_READING,
		PEER_ENDED,
		LIBRARY_CLOSED,
		FAULT,
	};
	struct Case {
		const char *name;
		Step step;
		uint64_t forward_msec;
		// Pump once past the time, then look again (a ping sent).
		bool pump_after;
		bool waits;
	};
	const uint64_t ping = LWSRelay::PING_AFTER_MSEC;
	const Case cases[] = {
		{ "a new connection", NOTHING, 0, false, true },
		{ "a request passed on", REQUEST_PASSED_ON, 0, false, true },
		{ "a handshake within its time", REQUEST_PASSED_ON, LWSRelay::HANDSHAKE_MSEC - 500, false, true },
		{ "a handshake past its time", REQUEST_PASSED_ON, LWSRelay::HANDSHAKE_MSEC, false, false },
		{ "a player, lately heard", LIBRARY_ANSWERED, ping - 500, false, true },
		{ "a player quiet till its ping", LIBRARY_ANSWERED, ping, false, false },
		{ "a player pinged, its pong awaited", LIBRARY_ANSWERED, ping, true, true },
		{ "a player past its pong's time", LIBRARY_ANSWERED, ping + LWSRelay::PONG_WAIT_MSEC, false, false },
		{ "the library's bytes held for a peer that stopped reading", PEER_STOPS_READING, 0, false, false },
		{ "the peer ended its side", PEER_ENDED, 0, false, false },
		{ "the library closed its end", LIBRARY_CLOSED, 0, false, false },
		{ "the peer broke the protocol", FAULT, 0, false, false },
	};
	const std::string request = "GET / HTTP/1.1\r\n\r\n";
	const std::string answer = "HTTP/1.1 101 Switching Protocols\r\n\r\n";
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		tandu_test::ScopedOS<ForwardClockOS> clock;
		RelaySocketPair outside, inside;
		ASSERT_GE(outside.relay_end, 0);
		ASSERT_GE(inside.relay_end, 0);
		LWSRelay relay(outside.relay_end, inside.relay_end, WebSocketFrameCheck::SENDER_CLIENT);
		if (c.step != NOTHING) {
			ASSERT_EQ(send(outside.test_end, request.data(), request.size(), 0), ssize_t(request.size()));
			EXPECT_TRUE(relay.pump());
			EXPECT_EQ(inside.read_all(), request);
		}
		if (c.step >= LIBRARY_ANSWERED) {
			ASSERT_EQ(send(inside.test_end, answer.data(), answer.size(), 0), ssize_t(answer.size()));
			EXPECT_TRUE(relay.pump());
			EXPECT_EQ(outside.read_all(), answer);
		}
		if (c.step == PEER_STOPS_READING) {
			ASSERT_TRUE(fill_the_way(inside, relay));
		} else if (c.step == PEER_ENDED) {
			shutdown(outside.test_end, SHUT_WR);
			relay.pump();
		} else if (c.step == LIBRARY_CLOSED) {
			shutdown(inside.test_end, SHUT_WR);
			relay.pump();
		} else if (c.step == FAULT) {
			ASSERT_EQ(send(outside.test_end, "\x81\x02no", 4, 0), 4);
			relay.pump();
		}
		clock.os.offset_usec += c.forward_msec * 1000;
		if (c.pump_after) {
			EXPECT_TRUE(relay.pump());
			EXPECT_EQ(outside.read_all(), std::string("\x89\x00", 2));
		}
		const uint64_t now = OS::get_singleton()->get_ticks_usec();
		EXPECT_EQ(relay.is_waiting_on_sockets(now), c.waits);
		if (relay.is_waiting_on_sockets(now)) {
			ASSERT_FALSE(either_ready(outside, inside));
			EXPECT_TRUE(relay.pump());
			EXPECT_EQ(outside.read_all(), "");
			EXPECT_EQ(inside.read_all(), "");
			EXPECT_TRUE(relay.is_waiting_on_sockets(now)) << "a pump with nothing ready changed the relay";
		}
	}
}

// A TLS stream that takes nothing while it is told to refuse, as one whose
// socket is full, and records the length of every write asked of it.
class RefusingTLSStream : public StreamPeerSSL {
public:
	bool refusing = true;
	std::vector<int> asked;
	std::string taken;
	Status status = STATUS_CONNECTED;

	void poll() override {}
	Error accept_stream(Ref<StreamPeer> p_base) override { return OK; }
	Error connect_to_stream(Ref<StreamPeer> p_base, bool p_validate_certs, const String &p_for_hostname) override { return OK; }
	Status get_status() const override { return status; }
	void disconnect_from_stream() override { status = STATUS_DISCONNECTED; }
	int set_trusted_certificates(const PoolVector<uint8_t> &p_certificates) override { return 0; }
	Error put_data(const uint8_t *p_data, int p_bytes) override { return FAILED; }
	Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) override {
		asked.push_back(p_bytes);
		r_sent = refusing ? 0 : p_bytes;
		taken.append((const char *)p_data, size_t(r_sent));
		return OK;
	}
	Error get_data(uint8_t *p_buffer, int p_bytes) override { return FAILED; }
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override {
		r_received = 0;
		return OK;
	}
	int get_available_bytes() const override { return 0; }
};

// A TLS write that had to wait is asked again with the same length, though
// more bytes came meanwhile: the TLS library took the first ones already and
// answers for as many as it was first given.
TEST(LWSRelay, AWaitingTLSWriteIsRepeatedWithItsLength) {
	RelaySocketPair inside;
	ASSERT_GE(inside.relay_end, 0);
	Ref<RefusingTLSStream> tls = Ref<RefusingTLSStream>(memnew(RefusingTLSStream));
	Ref<StreamPeerTCP> tcp;
	tcp.instance();
	LWSRelay relay(tls, tcp, inside.relay_end, WebSocketFrameCheck::SENDER_SERVER);
	const std::string first(100, 'a'), then(50, 'b');
	ASSERT_EQ(send(inside.test_end, first.data(), first.size(), 0), ssize_t(first.size()));
	EXPECT_TRUE(relay.pump());
	ASSERT_FALSE(tls->asked.empty());
	ASSERT_EQ(send(inside.test_end, then.data(), then.size(), 0), ssize_t(then.size()));
	tls->refusing = false;
	EXPECT_TRUE(relay.pump());
	for (size_t i = 0; i + 1 < tls->asked.size(); i++) {
		EXPECT_EQ(tls->asked[i], 100) << i;
	}
	EXPECT_EQ(tls->asked.back(), 50);
	EXPECT_EQ(tls->taken, first + then);
}

} // namespace
