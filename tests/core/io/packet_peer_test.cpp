#include "core/io/packet_peer.h"

#include "core/io/marshalls.h"

#include "support/memory_cap.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tandu_test;

namespace {

// A stream over two byte queues: what is put is kept, what is fed is read,
// a few bytes at a time.
class QueueStream : public StreamPeer {
public:
	std::vector<uint8_t> sent;
	std::vector<uint8_t> incoming;
	size_t read_pos = 0;
	int chunk = 3;

	Error put_data(const uint8_t *p_data, int p_bytes) override {
		sent.insert(sent.end(), p_data, p_data + p_bytes);
		return OK;
	}
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override {
		r_received = int(std::min<size_t>(std::min<size_t>(p_bytes, chunk), incoming.size() - read_pos));
		if (r_received > 0) {
			memcpy(p_buffer, incoming.data() + read_pos, r_received);
		}
		read_pos += r_received;
		return OK;
	}
};

TEST(PacketPeerStream, ValuesTravelAsFramesAndComeBackWhole) {
	Ref<QueueStream> stream = memnew(QueueStream);
	Ref<PacketPeerStream> out;
	out.instance();
	out->set_stream_peer(stream);
	Array sent;
	sent.push_back("get_stack_frame_vars");
	sent.push_back(3);
	ASSERT_EQ(out->put_var(sent), OK);
	ASSERT_EQ(out->put_var("second"), OK);
	ASSERT_GE(stream->sent.size(), 8u);
	// Two frames: a length and the array, a length and "second" (type, length, 6 bytes padded to 8).
	EXPECT_EQ(4 + decode_uint32(stream->sent.data()) + 4 + 16, stream->sent.size());

	// Fed back a few bytes at a time: whole packets only.
	Ref<QueueStream> back = memnew(QueueStream);
	Ref<PacketPeerStream> in;
	in.instance();
	in->set_stream_peer(back);
	back->incoming = stream->sent;
	int polls = 0;
	while (in->get_available_packet_count() < 2 && polls < 1000) {
		polls++;
	}
	ASSERT_EQ(in->get_available_packet_count(), 2);
	Variant got;
	ASSERT_EQ(in->get_var(got), OK);
	EXPECT_TRUE(got == Variant(sent));
	ASSERT_EQ(in->get_var(got), OK);
	EXPECT_EQ(String(got), "second");
	EXPECT_EQ(in->get_available_packet_count(), 0);
}

// The default ring holds 65,535 bytes: a packet of 65,531 and its length fit,
// one more byte never can. A frame that can never arrive is an error, and
// nothing is allocated for what a peer claims.
TEST(PacketPeerStream, FramesPastTheRingAreErrorsNotStalls) {
	struct Case {
		uint32_t len;
		bool arrives;
	};
	const Case cases[] = {
		{ 65531, true },
		{ 65532, false },
		{ 0x7fffffff, false },
		{ 0xffffffff, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.len);
		Ref<QueueStream> stream = memnew(QueueStream);
		stream->chunk = 1 << 20;
		Ref<PacketPeerStream> in;
		in.instance();
		in->set_stream_peer(stream);
		stream->incoming = { uint8_t(c.len), uint8_t(c.len >> 8), uint8_t(c.len >> 16), uint8_t(c.len >> 24) };
		if (c.arrives) {
			stream->incoming.resize(4 + c.len, 7);
		} else {
			stream->incoming.resize(4 + 70000, 7);
		}
		const uint8_t *buf = nullptr;
		int len = 0;
		if (c.arrives) {
			EXPECT_EQ(in->get_available_packet_count(), 1);
			EXPECT_EQ(in->get_blocking_frame_size(), 0u);
			ASSERT_EQ(in->get_packet(&buf, len), OK);
			EXPECT_EQ(uint32_t(len), c.len);
		} else {
			EXPECT_EQ(in->get_available_packet_count(), 0);
			EXPECT_EQ(in->get_blocking_frame_size(), c.len);
			EXPECT_REPORT(EXPECT_EQ(in->get_packet(&buf, len), ERR_INVALID_DATA), "A frame of " + std::to_string(c.len) + " bytes is longer than the 65531 this peer can take; the stream is of no further use.");
		}
	}
}

TEST(PacketPeerStream, FramesOnTheWireAndPartialArrival) {
	Ref<QueueStream> stream = memnew(QueueStream);
	Ref<PacketPeerStream> peer;
	peer.instance();
	peer->set_stream_peer(stream);
	std::vector<uint8_t> five = { 1, 2, 3, 4, 5 };
	ASSERT_EQ(peer->put_packet(five.data(), 5), OK);
	EXPECT_EQ(stream->sent, (std::vector<uint8_t>{ 5, 0, 0, 0, 1, 2, 3, 4, 5 }));
	std::vector<uint8_t> big(300);
	ASSERT_EQ(peer->put_packet(big.data(), 300), OK);
	EXPECT_EQ(stream->sent[9], 0x2c);
	EXPECT_EQ(stream->sent[10], 0x01);
	EXPECT_EQ(peer->put_packet(big.data(), 0), OK);
	EXPECT_EQ(stream->sent.size(), 9u + 304u);

	std::vector<uint8_t> max(65532);
	EXPECT_EQ(peer->put_packet(max.data(), 65532), OK);
	EXPECT_REPORT(EXPECT_EQ(peer->put_packet(max.data(), 65533), ERR_INVALID_PARAMETER), "Condition ' p_buffer_size + 4 > output_buffer.size() ' is true. returned: ERR_INVALID_PARAMETER");

	// Three bytes buffered: not a packet yet, and they stay.
	Ref<QueueStream> in_stream = memnew(QueueStream);
	Ref<PacketPeerStream> in;
	in.instance();
	in->set_stream_peer(in_stream);
	in_stream->chunk = 1 << 20;
	in_stream->incoming = { 5, 0, 0 };
	const uint8_t *buf;
	int len;
	EXPECT_REPORT(EXPECT_EQ(in->get_packet(&buf, len), ERR_UNAVAILABLE), "Condition ' remaining < 4 ' is true. returned: ERR_UNAVAILABLE");
	EXPECT_REPORT(in->set_input_buffer_max_size(60), "Condition ' ring_buffer.data_left() ' is true.");
	in_stream->incoming.insert(in_stream->incoming.end(), { 0, 1, 2, 3, 4, 5 });
	EXPECT_EQ(in->get_available_packet_count(), 1);
	ASSERT_EQ(in->get_packet(&buf, len), OK);
	EXPECT_EQ(std::vector<uint8_t>(buf, buf + len), five);
	in->set_input_buffer_max_size(60);
	EXPECT_EQ(in->get_input_buffer_max_size(), 60);

	// The script forms: empty packets send nothing; errors are kept.
	EXPECT_EQ(int(in->call("put_packet", PoolVector<uint8_t>())), OK);
	EXPECT_EQ(int(in->call("get_packet_error")), OK);
	{
		ReportCapture quiet;
		EXPECT_EQ(PoolVector<uint8_t>(in->call("get_packet")).size(), 0);
	}
	EXPECT_EQ(int(in->call("get_packet_error")), ERR_UNAVAILABLE);
	EXPECT_FALSE(bool(in->call("is_object_decoding_allowed")));
}

TEST(PacketPeerStream, BufferSizesAreRoundedToPowersOfTwo) {
	Ref<PacketPeerStream> peer;
	peer.instance();
	EXPECT_EQ(peer->get_output_buffer_max_size(), 65532);
	peer->set_output_buffer_max_size(8388608);
	EXPECT_EQ(peer->get_output_buffer_max_size(), 16777212);
	peer->set_input_buffer_max_size(100);
	EXPECT_EQ(peer->get_input_buffer_max_size(), 124);
	peer->set_output_buffer_max_size(100);
	EXPECT_EQ(peer->get_output_buffer_max_size(), 124);

	// Too big for the output buffer: refused, nothing sent.
	Ref<QueueStream> stream = memnew(QueueStream);
	peer->set_stream_peer(stream);
	peer->set_output_buffer_max_size(10);
	std::vector<uint8_t> big(20);
	EXPECT_REPORT(EXPECT_EQ(peer->put_packet(big.data(), 20), ERR_INVALID_PARAMETER), "Condition ' p_buffer_size + 4 > output_buffer.size() ' is true. returned: ERR_INVALID_PARAMETER");
	EXPECT_TRUE(stream->sent.empty());
}

// Sizes the buffers cannot take are refused and leave the buffers as they
// were (they fell back to the default 64 KiB, dropping a size set before).
TEST(PacketPeerStream, BufferSizesOutOfRangeAreRefusedAndKept) {
	const int refused[] = { -1, -2147483647 - 1, (1 << 30) - 3, 2147483647 };
	for (int size : refused) {
		SCOPED_TRACE(size);
		Ref<PacketPeerStream> peer;
		peer.instance();
		peer->set_input_buffer_max_size(1000);
		peer->set_output_buffer_max_size(1000);
		EXPECT_REPORT(peer->set_input_buffer_max_size(size), "Condition ' p_max_size < 0 || p_max_size > (1 << MAX_BUFFER_PO2) - 4 ' is true.");
		EXPECT_REPORT(peer->set_output_buffer_max_size(size), "Condition ' p_max_size < 0 || p_max_size > (1 << MAX_BUFFER_PO2) - 4 ' is true.");
		EXPECT_EQ(peer->get_input_buffer_max_size(), 1020);
		EXPECT_EQ(peer->get_output_buffer_max_size(), 1020);
	}
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The ring and the input buffer grow together or not at all: with room for
// one new buffer of 128 KiB and not two (an address space capped above what
// is mapped, less 64 KiB of ballast), the peer keeps both at their old size,
// and a frame past the old ring still blocks. It runs in a process of its
// own; the sanitizers' allocators end the process on a failed allocation.
TEST(PacketPeerStreamDeathTest, BuffersThatCannotBothGrowKeepTheirSize) {
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	Ref<QueueStream> stream = memnew(QueueStream);
	stream->chunk = 1 << 20;
	Ref<PacketPeerStream> peer;
	peer.instance();
	peer->set_stream_peer(stream);
	peer->set_input_buffer_max_size(60);
	const uint32_t frame = 100;
	stream->incoming = { uint8_t(frame), 0, 0, 0 };
	stream->incoming.resize(4 + frame, 7);
	EXPECT_EXIT(run_under_a_memory_cap([&] {
		std::vector<char> ballast(64 << 10, 1);
		ReportCapture capture;
		peer->set_input_buffer_max_size((128 << 10) - 4);
		const std::vector<std::string> messages = capture.messages();
		return ballast[0] == 1 && !messages.empty() && messages.back() == "Condition ' new_input.resize(size) != OK ' is true." &&
				peer->get_input_buffer_max_size() == 60 && peer->get_available_packet_count() == 0 && peer->get_blocking_frame_size() == frame;
	}),
			::testing::ExitedWithCode(0), "");
}
#endif

TEST(PacketPeer, ObjectsFromPacketsAreRefusedUnlessAllowed) {
	Ref<QueueStream> stream = memnew(QueueStream);
	stream->chunk = 1 << 20;
	Ref<PacketPeerStream> peer;
	peer.instance();
	peer->set_stream_peer(stream);
	Ref<Reference> ref;
	ref.instance();
	ASSERT_EQ(peer->put_var(ref, true), OK);
	stream->incoming = stream->sent;
	Variant got;
	ReportCapture quiet;
	EXPECT_EQ(peer->get_var(got), ERR_UNAUTHORIZED);
	EXPECT_EQ(got.get_type(), Variant::NIL);
}

} // namespace
