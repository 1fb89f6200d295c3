#include "core/io/packet_peer.h"

#include "core/io/marshalls.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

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
		memcpy(p_buffer, incoming.data() + read_pos, r_received);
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

TEST(PacketPeerStream, ALengthBeyondTheBufferAllocatesNothingAndNeverArrives) {
	Ref<QueueStream> stream = memnew(QueueStream);
	stream->chunk = 1 << 20;
	Ref<PacketPeerStream> in;
	in.instance();
	in->set_stream_peer(stream);
	// Claims 2 GiB; the buffer stays its configured size.
	stream->incoming = { 0xff, 0xff, 0xff, 0x7f, 1, 2, 3, 4 };
	EXPECT_EQ(in->get_available_packet_count(), 0);
	const uint8_t *buf;
	int len;
	EXPECT_REPORT(EXPECT_EQ(in->get_packet(&buf, len), ERR_UNAVAILABLE), "Condition ' len > uint32_t(remaining) ' is true. returned: ERR_UNAVAILABLE");
}

TEST(PacketPeerStream, BufferSizesAreRoundedToPowersOfTwo) {
	Ref<PacketPeerStream> peer;
	peer.instance();
	EXPECT_EQ(peer->get_output_buffer_max_size(), 65532);
	peer->set_output_buffer_max_size(8388608);
	EXPECT_EQ(peer->get_output_buffer_max_size(), 16777212);
	peer->set_input_buffer_max_size(100);
	EXPECT_EQ(peer->get_input_buffer_max_size(), 124);

	// Too big for the output buffer: refused, nothing sent.
	Ref<QueueStream> stream = memnew(QueueStream);
	peer->set_stream_peer(stream);
	peer->set_output_buffer_max_size(10);
	std::vector<uint8_t> big(20);
	EXPECT_REPORT(EXPECT_EQ(peer->put_packet(big.data(), 20), ERR_INVALID_PARAMETER), "Condition ' p_buffer_size + 4 > output_buffer.size() ' is true. returned: ERR_INVALID_PARAMETER");
	EXPECT_TRUE(stream->sent.empty());
}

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
