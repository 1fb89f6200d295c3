#include "modules/enet/enet_socket_layer.h"
#include "modules/enet/networked_multiplayer_enet.h"

#include "enet_test_util.h"
#include "support/test_os.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <enet/protocol.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

using namespace tandu_test;

namespace {

// A plain UDP socket on the loopback that speaks to a server by hand.
class RawSender {
	int fd = -1;
	sockaddr_in server = {};

public:
	explicit RawSender(int p_server_port) {
		fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
		sockaddr_in local = {};
		local.sin_family = AF_INET;
		local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		bind(fd, (sockaddr *)&local, sizeof(local));
		server.sin_family = AF_INET;
		server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		server.sin_port = htons(uint16_t(p_server_port));
	}
	~RawSender() { close(fd); }
	void send(const std::vector<uint8_t> &p_bytes) { sendto(fd, p_bytes.data(), p_bytes.size(), 0, (const sockaddr *)&server, sizeof(server)); }
	// Every datagram waiting, oldest first.
	std::vector<std::vector<uint8_t>> take() {
		std::vector<std::vector<uint8_t>> got;
		uint8_t buf[4096];
		while (true) {
			const ssize_t n = recv(fd, buf, sizeof(buf), 0);
			if (n < 0) {
				return got;
			}
			got.push_back(std::vector<uint8_t>(buf, buf + n));
		}
	}
};

int peers_made(const Ref<NetworkedMultiplayerENet> &p_server) {
	const ENetHost *host = p_server->get_host();
	int n = 0;
	for (size_t i = 0; i < host->peerCount; i++) {
		n += host->peers[i].state != ENET_PEER_STATE_DISCONNECTED ? 1 : 0;
	}
	return n;
}

// Polls the server until the sender has something, or a while has passed.
std::vector<std::vector<uint8_t>> answers(Ref<NetworkedMultiplayerENet> &p_server, RawSender &p_sender) {
	std::vector<std::vector<uint8_t>> got;
	pump_until([&]() {
		std::vector<std::vector<uint8_t>> more = p_sender.take();
		got.insert(got.end(), more.begin(), more.end());
		return !got.empty();
	},
			[&]() { p_server->poll(); }, 500);
	return got;
}

class ENetConnectGateTest : public ::testing::Test {
protected:
	Ref<NetworkedMultiplayerENet> server;
	int port = 0;

	static void SetUpTestSuite() { ensure_enet_registered(); }
	void SetUp() override {
		server.instance();
		port = free_udp_port();
		ASSERT_EQ(server->create_server(port, 4), OK);
	}
	void TearDown() override { server->close_connection(0); }
};

// A request from an address that has not shown it receives there is
// answered with one small proof request, and ENet never hears of it: no
// peer, no answer of ENet's own, however often it comes.
TEST_F(ENetConnectGateTest, AnUnprovenRequestGetsOneSmallAnswerAndNoPeer) {
	RawSender sender(port);
	for (int i = 0; i < 20; i++) {
		sender.send(connect_datagram(1000 + i));
		const std::vector<std::vector<uint8_t>> got = answers(server, sender);
		ASSERT_EQ(got.size(), 1u) << "request " << i;
		// ENet's header with its sent time and one acknowledgement that asks
		// to be acknowledged, on the system channel, naming another number
		// than the request's (which the client must keep).
		ASSERT_EQ(got[0].size(), sizeof(ENetProtocolHeader) + sizeof(ENetProtocolAcknowledge));
		EXPECT_EQ(got[0][0] & 0x80, 0x80);
		EXPECT_EQ(got[0][4], ENET_PROTOCOL_COMMAND_ACKNOWLEDGE | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE);
		EXPECT_EQ(got[0][5], 0xFF);
		EXPECT_NE((got[0][8] << 8) | got[0][9], 1);
		// The request's own time comes back, for the client's round trip.
		EXPECT_EQ((got[0][10] << 8) | got[0][11], 77);
		EXPECT_EQ(peers_made(server), 0);
	}
	EXPECT_EQ(server->get_connect_gate().get_answered(), 20u);
	EXPECT_EQ(server->get_connect_gate().get_proven(), 0u);
}

struct EchoCase {
	const char *name;
	bool from_another_port;
	uint32_t tamper;
	bool makes_peer;
};

// Only the echo of the answer, from the address it went to, lets the
// request in; the request then reaches ENet as it was sent.
TEST_F(ENetConnectGateTest, OnlyTheEchoFromTheAnsweredAddressLetsTheRequestIn) {
	const EchoCase cases[] = {
		{ "the echo", false, 0, true },
		{ "the echo from another port", true, 0, false },
		{ "a wrong sent time", false, 1, false },
		{ "a wrong sequence number", false, 1u << 16, false },
	};
	for (const EchoCase &c : cases) {
		SCOPED_TRACE(c.name);
		server->close_connection(0);
		ASSERT_EQ(server->create_server(port, 4), OK);
		RawSender sender(port);
		RawSender other(port);
		sender.send(connect_datagram(5555));
		const std::vector<std::vector<uint8_t>> got = answers(server, sender);
		ASSERT_EQ(got.size(), 1u);
		(c.from_another_port ? other : sender).send(echo_of(got[0], c.tamper));
		pump_until([&]() { return peers_made(server) > 0; }, [&]() { server->poll(); }, c.makes_peer ? 1000 : 200);
		EXPECT_EQ(peers_made(server), c.makes_peer ? 1 : 0);
		if (c.makes_peer) {
			const ENetPeer &peer = server->get_host()->peers[0];
			EXPECT_EQ(peer.state, ENET_PEER_STATE_ACKNOWLEDGING_CONNECT);
			EXPECT_EQ(peer.connectID, enet_uint32(5555));
			// ENet answered as it answers any request: its acknowledgement
			// and its verify.
			const std::vector<std::vector<uint8_t>> verify = answers(server, sender);
			ASSERT_FALSE(verify.empty());
			EXPECT_GT(verify[0].size(), sizeof(ENetProtocolHeader) + sizeof(ENetProtocolAcknowledge));
		}
	}
}

// An address proven once lets in the request it proved when it is sent
// again (the client's own resend, after its first was let in or its hint
// lost to a flood), but not another request from there: that one is
// answered with a proof request of its own.
TEST_F(ENetConnectGateTest, AProofLetsInOnlyTheRequestItAnswered) {
	RawSender sender(port);
	sender.send(connect_datagram(7777));
	std::vector<std::vector<uint8_t>> got = answers(server, sender);
	ASSERT_EQ(got.size(), 1u);
	sender.send(echo_of(got[0]));
	ASSERT_TRUE(pump_until([&]() { return server->get_connect_gate().get_proven() == 1; }, [&]() { server->poll(); }, 1000));
	sender.take();
	ASSERT_EQ(peers_made(server), 1);
	enet_peer_reset(&server->get_host()->peers[0]);
	ASSERT_EQ(peers_made(server), 0);

	sender.send(connect_datagram(8888));
	got = answers(server, sender);
	ASSERT_EQ(got.size(), 1u);
	EXPECT_EQ(got[0].size(), sizeof(ENetProtocolHeader) + sizeof(ENetProtocolAcknowledge));
	EXPECT_EQ(peers_made(server), 0);

	sender.send(connect_datagram(7777));
	EXPECT_TRUE(pump_until([&]() { return peers_made(server) == 1; }, [&]() { server->poll(); }, 1000));
	EXPECT_EQ(server->get_host()->peers[0].connectID, enet_uint32(7777));
}

struct AnswerAgeCase {
	const char *name;
	// How long after its answer the echo comes.
	uint32_t echo_after_msec;
	bool proves;
};

// An answer is good until the end of the period after its own, 8.2 to
// 16.4 s after it, whether the door still keeps its request or not: an
// echo later than that proves nothing. ENet's clock is moved on for the
// late rows.
TEST_F(ENetConnectGateTest, AnAnswerIsGoodUntilThePeriodAfterItsOwn) {
	const AnswerAgeCase cases[] = {
		{ "at once", 0, true },
		{ "4 s later", 4000, true },
		{ "17 s later", 17000, false },
		{ "20 s later", 20000, false },
		{ "29 s later, its request still kept", 29000, false },
	};
	for (const AnswerAgeCase &c : cases) {
		SCOPED_TRACE(c.name);
		server->close_connection(0);
		ASSERT_EQ(server->create_server(port, 4), OK);
		RawSender sender(port);
		sender.send(connect_datagram(6060));
		const std::vector<std::vector<uint8_t>> got = answers(server, sender);
		ASSERT_FALSE(got.empty());
		enet_time_set(enet_time_get() + c.echo_after_msec);
		sender.send(echo_of(got[0]));
		pump_until([&]() { return peers_made(server) > 0; }, [&]() { server->poll(); }, c.proves ? 1000 : 200);
		EXPECT_EQ(peers_made(server), c.proves ? 1 : 0);
		EXPECT_EQ(server->get_connect_gate().get_proven(), c.proves ? 1u : 0u);
	}
}

struct ReplayCase {
	const char *name;
	// Whether the old echo comes again before the second request, or
	// while the second request's answer is out.
	bool before_the_request;
};

// An echo proves one request: the echo of the first request's answer, sent
// again once that request went in, lets no second request of the same
// address and port in. The second request is answered anew, and the echo
// of that answer lets it in.
TEST_F(ENetConnectGateTest, AnEchoSentAgainLetsNoSecondRequestIn) {
	const ReplayCase cases[] = {
		{ "the old echo, then a second request", true },
		{ "a second request, then the old echo", false },
	};
	for (const ReplayCase &c : cases) {
		SCOPED_TRACE(c.name);
		server->close_connection(0);
		ASSERT_EQ(server->create_server(port, 4), OK);
		RawSender sender(port);
		sender.send(connect_datagram(7100));
		const std::vector<std::vector<uint8_t>> first = answers(server, sender);
		ASSERT_EQ(first.size(), 1u);
		sender.send(echo_of(first[0]));
		ASSERT_TRUE(pump_until([&]() { return peers_made(server) == 1; }, [&]() { server->poll(); }, 1000));
		// The first client gives up; its peer goes.
		enet_peer_reset(&server->get_host()->peers[0]);
		sender.take();

		std::vector<std::vector<uint8_t>> second;
		if (c.before_the_request) {
			sender.send(echo_of(first[0]));
			pump_until([]() { return false; }, [&]() { server->poll(); }, 50);
			sender.send(connect_datagram(7200));
			second = answers(server, sender);
		} else {
			sender.send(connect_datagram(7200));
			second = answers(server, sender);
			sender.send(echo_of(first[0]));
		}
		pump_until([&]() { return peers_made(server) > 0; }, [&]() { server->poll(); }, 200);
		EXPECT_EQ(peers_made(server), 0) << "the old echo let the second request in";
		// The second request was answered with a proof request of its own.
		ASSERT_FALSE(second.empty());
		EXPECT_EQ(second[0].size(), sizeof(ENetProtocolHeader) + sizeof(ENetProtocolAcknowledge));
		sender.send(echo_of(second[0]));
		ASSERT_TRUE(pump_until([&]() { return peers_made(server) == 1; }, [&]() { server->poll(); }, 1000));
		EXPECT_EQ(server->get_host()->peers[0].connectID, enet_uint32(7200));
	}
}

// Acknowledgements one after another, as a client's datagram may carry
// them: the echo of p_answer at p_at among others that echo nothing.
std::vector<uint8_t> echoes_of(const std::vector<uint8_t> &p_answer, int p_count, int p_at) {
	std::vector<uint8_t> d = echo_of(p_answer);
	const std::vector<uint8_t> real(d.begin() + 2, d.end());
	d.resize(2);
	for (int i = 0; i < p_count; i++) {
		std::vector<uint8_t> one = echo_of(p_answer, i == p_at ? 0 : uint32_t(0x00010001u * (i + 1)));
		d.insert(d.end(), one.begin() + 2, one.end());
	}
	return d;
}

struct ProofCase {
	const char *name;
	// The datagram sent back for the answer to request 4242.
	std::function<std::vector<uint8_t>(const std::vector<uint8_t> &)> reply;
	bool proves;
};

// Each datagram is one try of all 32 bits: half of them right proves
// nothing, and of many acknowledgements in one datagram only the first is
// weighed, so no sender tries more than one value a datagram.
TEST_F(ENetConnectGateTest, EachDatagramIsOneTryOfTheWholeValue) {
	const ProofCase cases[] = {
		{ "the echo", [](const std::vector<uint8_t> &a) { return echo_of(a); }, true },
		{ "the sequence number right, the sent time not", [](const std::vector<uint8_t> &a) { return echo_of(a, 0x5a5a); }, false },
		{ "the sent time right, the sequence number not", [](const std::vector<uint8_t> &a) { return echo_of(a, 0x5a5au << 16); }, false },
		{ "the echo first of eight", [](const std::vector<uint8_t> &a) { return echoes_of(a, 8, 0); }, true },
		{ "the echo second of eight", [](const std::vector<uint8_t> &a) { return echoes_of(a, 8, 1); }, false },
		{ "the echo last of 174", [](const std::vector<uint8_t> &a) { return echoes_of(a, 174, 173); }, false },
	};
	for (const ProofCase &c : cases) {
		SCOPED_TRACE(c.name);
		server->close_connection(0);
		ASSERT_EQ(server->create_server(port, 4), OK);
		RawSender sender(port);
		sender.send(connect_datagram(4242));
		const std::vector<std::vector<uint8_t>> got = answers(server, sender);
		ASSERT_FALSE(got.empty());
		sender.send(c.reply(got[0]));
		pump_until([&]() { return peers_made(server) > 0; }, [&]() { server->poll(); }, c.proves ? 1000 : 200);
		EXPECT_EQ(server->get_connect_gate().get_proven(), c.proves ? 1u : 0u);
		EXPECT_EQ(peers_made(server), c.proves ? 1 : 0);
		// A wrong value proves no later request of the address either.
		if (!c.proves) {
			for (int i = 0; i < 200; i++) {
				sender.send(connect_datagram(4242 + i));
			}
			pump_until([]() { return false; }, [&]() { server->poll(); }, 100);
			EXPECT_EQ(peers_made(server), 0);
		}
	}
}

// The cookie is the sender's, not the request's: the echo of an answer to
// a request that another from the same sender replaced proves the sender,
// and lets in the request kept, the latest; a third request is answered,
// not let in, and the one let in, sent again, reaches ENet as a resend.
TEST_F(ENetConnectGateTest, AnEchoProvesItsSenderForTheRequestKept) {
	RawSender sender(port);
	sender.send(connect_datagram(111));
	const std::vector<std::vector<uint8_t>> first = answers(server, sender);
	ASSERT_FALSE(first.empty());
	sender.send(connect_datagram(222));
	ASSERT_FALSE(answers(server, sender).empty());
	sender.send(echo_of(first[0]));
	ASSERT_TRUE(pump_until([&]() { return peers_made(server) == 1; }, [&]() { server->poll(); }, 1000));
	EXPECT_EQ(server->get_host()->peers[0].connectID, enet_uint32(222));
	sender.take();
	sender.send(connect_datagram(333));
	const std::vector<std::vector<uint8_t>> third = answers(server, sender);
	ASSERT_EQ(third.size(), 1u);
	EXPECT_EQ(third[0].size(), sizeof(ENetProtocolHeader) + sizeof(ENetProtocolAcknowledge));
	sender.send(connect_datagram(222));
	pump_until([]() { return false; }, [&]() { server->poll(); }, 100);
	EXPECT_EQ(peers_made(server), 1);
	EXPECT_EQ(server->get_host()->peers[0].connectID, enet_uint32(222));
}

// An answer lost on the way is sent again while no echo comes, a bounded
// number of times; the echo of any of them proves the request.
TEST_F(ENetConnectGateTest, AnAnswerIsSentAgainUntilItsEchoComes) {
	RawSender sender(port);
	sender.send(connect_datagram(9191));
	std::vector<std::vector<uint8_t>> got;
	pump_until([&]() {
		std::vector<std::vector<uint8_t>> more = sender.take();
		got.insert(got.end(), more.begin(), more.end());
		return got.size() >= 3;
	},
			[&]() { server->poll(); }, 3000);
	ASSERT_GE(got.size(), 3u);
	for (const std::vector<uint8_t> &a : got) {
		EXPECT_EQ(a.size(), sizeof(ENetProtocolHeader) + sizeof(ENetProtocolAcknowledge));
	}
	EXPECT_EQ(peers_made(server), 0);
	sender.send(echo_of(got[2]));
	ASSERT_TRUE(pump_until([&]() { return peers_made(server) == 1; }, [&]() { server->poll(); }, 1000));
	// No more answers once proven.
	sender.take();
	pump_until([]() { return false; }, [&]() { server->poll(); }, 2 * ENetConnectGate::ANSWER_AGAIN_MSEC);
	for (const std::vector<uint8_t> &d : sender.take()) {
		EXPECT_NE(d.size(), sizeof(ENetProtocolHeader) + sizeof(ENetProtocolAcknowledge));
	}
	// A request never echoed is answered a bounded number of times.
	RawSender silent(port);
	silent.send(connect_datagram(9292));
	pump_until([]() { return false; }, [&]() { server->poll(); }, int(ENetConnectGate::ANSWER_AGAIN_MSEC * (ENetConnectGate::ANSWERS_AGAIN + 3)));
	EXPECT_EQ(int(silent.take().size()), 1 + ENetConnectGate::ANSWERS_AGAIN);
}

// What one poll does for unproven senders is bounded: past its answers,
// requests wait for their senders to ask again, however fast they come
// while it reads.
TEST_F(ENetConnectGateTest, OnePollAnswersABoundedNumber) {
	const uint64_t answered_before = server->get_connect_gate().get_answered();
	std::atomic<bool> stop{ false };
	std::atomic<int> sent{ 0 };
	// From one socket, each its own connect id: each a new request.
	std::thread flood([&]() {
		RawSender sender(port);
		for (int i = 0; i < 200000 && !stop; i++) {
			sender.send(connect_datagram(50000 + i));
			sent++;
		}
	});
	while (sent < 2000) {
		std::this_thread::yield();
	}
	server->poll();
	stop = true;
	WITHIN_DEADLINE(flood.join());
	const uint64_t answered = server->get_connect_gate().get_answered() - answered_before;
	EXPECT_LE(answered, uint64_t(ENetConnectGate::MAX_ANSWERS_PER_POLL));
	EXPECT_GT(answered, 0u);
	EXPECT_EQ(peers_made(server), 0);
}

// Engine clients get in through the proof as before, over both families.
TEST_F(ENetConnectGateTest, EngineClientsGetInThroughTheProof) {
	for (const char *address : { "127.0.0.1", "::1" }) {
		SCOPED_TRACE(address);
		server->close_connection(0);
		const IP_Address ip(address);
		port = free_udp_port(!ip.is_ipv4());
		ASSERT_EQ(server->create_server(port, 4), OK);
		Ref<NetworkedMultiplayerENet> client;
		client.instance();
		ASSERT_EQ(client->create_client(address, port), OK);
		EXPECT_TRUE(pump_until([&]() { return client->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_CONNECTED && server->get_host() && peers_made(server) == 1; },
				[&]() {
					server->poll();
					client->poll();
				}));
		EXPECT_EQ(server->get_connect_gate().get_proven(), 1u);
		client->close_connection(0);
	}
}

// Microseconds of processor time the calling thread has taken.
uint64_t thread_processor_usec() {
	timespec t = {};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
	return uint64_t(t.tv_sec) * 1000000 + uint64_t(t.tv_nsec) / 1000;
}

// One poll reads every datagram that waits, past the 256 one ENet service
// call takes, so that a busy second leaves nothing for the next frame.
//
// A poll stops short when its processor-time or clock budget runs out,
// which is the machine's doing (a slower build, a thread kept off the
// processor): such a poll has read one service call's share at least, the
// next polls read the rest, none lost, and the row says so and tries again
// with a new batch, until a poll that had its budget's time weighs the
// engine (as many tries as a few seconds hold).
TEST_F(ENetConnectGateTest, OnePollReadsEverythingThatWaits) {
	int buffer = 0;
	ASSERT_EQ(enet_socket_get_option(server->get_host()->socket, ENET_SOCKOPT_RCVBUF, &buffer), 0);
	EXPECT_GE(buffer, int(ENET_HOST_RECEIVE_BUFFER_SIZE));

	RawSender sender(port);
	const int SENT = 300;
	const int TRIES_MSEC = 5000;
	// Datagrams that name no peer and carry nothing ENet reads.
	const std::vector<uint8_t> junk = { 0x0f, 0xff, 0x00, 0x00 };
	const uint64_t tries_end = OS::get_singleton()->get_ticks_msec() + TRIES_MSEC;
	int tries = 0;
	bool weighed = false;
	while (!weighed && OS::get_singleton()->get_ticks_msec() < tries_end) {
		tries++;
		for (int i = 0; i < SENT; i++) {
			sender.send(junk);
		}
		const enet_uint32 before = server->get_host()->totalReceivedPackets;
		const uint64_t processor_before = thread_processor_usec();
		const uint64_t clock_before = OS::get_singleton()->get_ticks_usec();
		server->poll();
		const uint64_t processor = thread_processor_usec() - processor_before;
		const uint64_t clock = OS::get_singleton()->get_ticks_usec() - clock_before;
		const enet_uint32 first = server->get_host()->totalReceivedPackets - before;
		const bool budget_spent = processor >= NetworkedMultiplayerENet::POLL_BUDGET_USEC || clock >= NetworkedMultiplayerENet::POLL_WALL_LIMIT_USEC;
		if (first < enet_uint32(SENT) && budget_spent) {
			printf("a poll's budget ran out after %u of %d datagrams (%.1f ms of processor, %.1f ms by the clock): the machine's, tried again\n", first, SENT, processor / 1000.0, clock / 1000.0);
			EXPECT_GE(first, enet_uint32(NetworkedMultiplayerENet::DATAGRAMS_PER_SERVICE));
			EXPECT_TRUE(pump_until([&]() { return server->get_host()->totalReceivedPackets - before >= enet_uint32(SENT); }, [&]() { server->poll(); }));
			EXPECT_EQ(server->get_host()->totalReceivedPackets - before, enet_uint32(SENT));
			continue;
		}
		weighed = true;
		EXPECT_GT(first, enet_uint32(NetworkedMultiplayerENet::DATAGRAMS_PER_SERVICE));
		EXPECT_EQ(first, enet_uint32(SENT));
		server->poll();
		EXPECT_EQ(server->get_host()->totalReceivedPackets - before, first);
	}
	EXPECT_TRUE(weighed) << "each of " << tries << " polls ran out of its budget before it read " << SENT << " datagrams";
}

// A clock that moves a millisecond each time it is read, on top of the
// real one: a machine far slower than any, as a poll sees it.
class SteppingClockOS : public TestOS {
public:
	const OS *real = nullptr;
	mutable uint64_t extra_usec = 0;
	uint64_t get_ticks_usec() const override {
		extra_usec += 1000;
		return real->get_ticks_usec() + extra_usec;
	}
};

// A poll's time is bounded, not its count: on a slow enough machine it
// stops within a few of ENet's shares and leaves the rest in the socket
// for the next poll, which loses none of it.
TEST_F(ENetConnectGateTest, APollsTimeIsBoundedAndTheRestWaits) {
	RawSender sender(port);
	const int SENT = 2000;
	const std::vector<uint8_t> junk = { 0x0f, 0xff, 0x00, 0x00 };
	for (int i = 0; i < SENT; i++) {
		sender.send(junk);
	}
	const enet_uint32 before = server->get_host()->totalReceivedPackets;
	const OS *real = OS::get_singleton();
	{
		ScopedOS<SteppingClockOS> clock;
		clock.os.real = real;
		server->poll();
	}
	const enet_uint32 first = server->get_host()->totalReceivedPackets - before;
	EXPECT_GE(first, enet_uint32(NetworkedMultiplayerENet::DATAGRAMS_PER_SERVICE));
	EXPECT_LE(first, enet_uint32(NetworkedMultiplayerENet::POLL_BUDGET_USEC / 1000 + 1) * NetworkedMultiplayerENet::DATAGRAMS_PER_SERVICE);
	for (int i = 0; i < 20; i++) {
		server->poll();
	}
	EXPECT_EQ(server->get_host()->totalReceivedPackets - before, enet_uint32(SENT));
}

} // namespace
