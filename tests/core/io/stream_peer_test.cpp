/*
 * Pins down the bytes StreamPeer writes and how it reads them back, with the in-memory
 * StreamPeerBuffer standing in for a connection. Tests either write values, inspect the raw bytes
 * and rewind to read, or start from hand-made bytes such as a false length prefix. The buffer has
 * a single position shared by reads and writes, which is why seek(0) stands between the two. The
 * later tests cover the buffer's own rules on position, size and copies.
 */
#include "core/io/stream_peer.h"

#include "core/io/marshalls.h"
#include "core/variant.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

std::vector<uint8_t> stream_peer_bytes_of(const Ref<StreamPeerBuffer> &p_buffer) {
	PoolVector<uint8_t> data = p_buffer->get_data_array();
	PoolVector<uint8_t>::Read r = data.read();
	return std::vector<uint8_t>(r.ptr(), r.ptr() + data.size());
}

// The buffer comes back positioned at its first byte, so a test can read from it straight away.
Ref<StreamPeerBuffer> buffer_of(const std::vector<uint8_t> &p_bytes) {
	Ref<StreamPeerBuffer> b;
	b.instance();
	PoolVector<uint8_t> data;
	for (uint8_t c : p_bytes) {
		data.push_back(c);
	}
	b->set_data_array(data);
	return b;
}

struct TypedCase {
	const char *name;
	std::function<void(StreamPeer *)> put;
	std::function<bool(StreamPeer *)> get_matches;
	// The expected bytes in little-endian order; the big-endian ones are these reversed, which
	// works because each case writes a single value.
	std::vector<uint8_t> little;
};

TEST(StreamPeer, TypedValuesInBothByteOrders) {
	// Worked examples: 258 is 1 * 256 + 2, so its low byte 2 comes first. -300 as 16 bits is 65536
	// - 300 = 65236, or 0xfed4, stored as 0xd4, 0xfe.
	const TypedCase cases[] = {
		{ "u8", [](StreamPeer *s) { s->put_u8(200); }, [](StreamPeer *s) { return s->get_u8() == 200; }, { 200 } },
		{ "8", [](StreamPeer *s) { s->put_8(-2); }, [](StreamPeer *s) { return s->get_8() == -2; }, { 0xfe } },
		{ "u16", [](StreamPeer *s) { s->put_u16(258); }, [](StreamPeer *s) { return s->get_u16() == 258; }, { 2, 1 } },
		{ "16", [](StreamPeer *s) { s->put_16(-300); }, [](StreamPeer *s) { return s->get_16() == -300; }, { 0xd4, 0xfe } },
		{ "u32", [](StreamPeer *s) { s->put_u32(1); }, [](StreamPeer *s) { return s->get_u32() == 1; }, { 1, 0, 0, 0 } },
		{ "32", [](StreamPeer *s) { s->put_32(-1); }, [](StreamPeer *s) { return s->get_32() == -1; }, { 0xff, 0xff, 0xff, 0xff } },
		{ "64", [](StreamPeer *s) { s->put_64(-2); }, [](StreamPeer *s) { return s->get_64() == -2; }, { 0xfe, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff } },
		{ "u64", [](StreamPeer *s) { s->put_u64(0x0102030405060708ull); }, [](StreamPeer *s) { return s->get_u64() == 0x0102030405060708ull; }, { 8, 7, 6, 5, 4, 3, 2, 1 } },
		{ "float", [](StreamPeer *s) { s->put_float(1.0f); }, [](StreamPeer *s) { return s->get_float() == 1.0f; }, { 0, 0, 0x80, 0x3f } },
		{ "double", [](StreamPeer *s) { s->put_double(1.0); }, [](StreamPeer *s) { return s->get_double() == 1.0; }, { 0, 0, 0, 0, 0, 0, 0xf0, 0x3f } },
	};
	for (const TypedCase &c : cases) {
		for (bool big : { false, true }) {
			SCOPED_TRACE(std::string(c.name) + (big ? " big" : " little"));
			Ref<StreamPeerBuffer> b;
			b.instance();
			b->set_big_endian(big);
			c.put(b.ptr());
			std::vector<uint8_t> expected = c.little;
			if (big) {
				std::reverse(expected.begin(), expected.end());
			}
			EXPECT_EQ(stream_peer_bytes_of(b), expected);
			b->seek(0);
			EXPECT_TRUE(c.get_matches(b.ptr()));
			// Nothing left over shows that the read took exactly as many bytes as the write
			// produced.
			EXPECT_EQ(b->get_available_bytes(), 0);
		}
	}
	// The unsigned read of a negative 64-bit value.
	Ref<StreamPeerBuffer> b;
	b.instance();
	b->put_64(-2);
	b->seek(0);
	EXPECT_EQ(b->get_u64(), 0xfffffffffffffffeull);
}

TEST(StreamPeer, StringsCarryTheirLength) {
	// One character above 0x7f tells the two forms apart: put_string writes it as the single byte
	// 0xe9, UTF-8 as 0xc3 0xa9. The prefix counts bytes and not characters, hence 5 and then 6.
	String s = String("a") + String::chr(0xe9) + "bcd";
	Ref<StreamPeerBuffer> b;
	b.instance();
	b->put_string(s);
	EXPECT_EQ(stream_peer_bytes_of(b), (std::vector<uint8_t>{ 5, 0, 0, 0, 'a', 0xe9, 'b', 'c', 'd' }));
	b->clear();
	b->put_utf8_string(s);
	EXPECT_EQ(stream_peer_bytes_of(b), (std::vector<uint8_t>{ 6, 0, 0, 0, 'a', 0xc3, 0xa9, 'b', 'c', 'd' }));
	b->seek(0);
	EXPECT_EQ(b->get_utf8_string(), s);

	// A zero byte ends the string, but the count is consumed.
	Ref<StreamPeerBuffer> z = buffer_of({ 'a', 0, 'b', 'c' });
	// Three bytes are taken, the letter, the zero and 'b', though only the letter is returned; the
	// next read would start at 'c'.
	EXPECT_EQ(z->get_string(3), "a");
	EXPECT_EQ(z->get_position(), 3);

	Ref<StreamPeerBuffer> empty;
	empty.instance();
	// An empty string is written as its length prefix alone, and reading it back uses up the whole
	// buffer.
	empty->put_string("");
	empty->seek(0);
	EXPECT_EQ(empty->get_string(), "");
	EXPECT_EQ(empty->get_available_bytes(), 0);
}

// Strings and variants check the length in separate places, so each case carries the report
// expected from either.
struct LengthCase {
	const char *name;
	std::vector<uint8_t> bytes;
	const char *string_report;
	const char *var_report;
};

// A peer's length prefix is bounded before anything is allocated: the bytes
// a buffer holds, 16 MiB for other streams.
TEST(StreamPeer, HostileLengthPrefixesAreRefusedBeforeAllocating) {
	// The limit is what remains after the four prefix bytes: in the last case the prefix says 3
	// while 2 bytes follow, and that is already refused.
	const LengthCase cases[] = {
		{ "negative", { 0xff, 0xff, 0xff, 0xff }, "Condition ' p_bytes < 0 ' is true. returned: String()", "Condition ' len < 0 || len > _get_max_read_length() ' is true. returned: Variant()" },
		{ "2 GiB", { 0xff, 0xff, 0xff, 0x7f, 1, 2 }, "Condition ' p_bytes > _get_max_read_length() ' is true. returned: String()", "Condition ' len < 0 || len > _get_max_read_length() ' is true. returned: Variant()" },
		{ "one past the end", { 3, 0, 0, 0, 1, 2 }, "Condition ' p_bytes > _get_max_read_length() ' is true. returned: String()", "Condition ' len < 0 || len > _get_max_read_length() ' is true. returned: Variant()" },
	};
	for (const LengthCase &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<StreamPeerBuffer> b = buffer_of(c.bytes);
		EXPECT_REPORT(EXPECT_EQ(b->get_string(), String()), c.string_report);
		// The prefix is consumed even when its value is refused, so the test has to rewind before
		// trying the next kind of read.
		EXPECT_EQ(b->get_position(), 4);
		b->seek(0);
		EXPECT_REPORT(EXPECT_EQ(b->get_utf8_string(), String()), c.string_report);
		b->seek(0);
		Variant v;
		EXPECT_REPORT(v = b->get_var(), c.var_report);
		EXPECT_EQ(v.get_type(), Variant::NIL);
	}
}

TEST(StreamPeer, EncodedValuesKeepTheirOwnOrder) {
	int len = 0;
	// With no buffer to fill, this call only works out the encoded size.
	encode_variant(5, nullptr, len);
	for (bool big : { false, true }) {
		Ref<StreamPeerBuffer> b;
		b.instance();
		b->set_big_endian(big);
		b->put_var(5);
		std::vector<uint8_t> got = stream_peer_bytes_of(b);
		ASSERT_EQ(int(got.size()), 4 + len);
		// The length prefix does follow the stream's byte order, so its low byte is the fourth one
		// in big-endian and the first in little-endian. Comparing one byte with len holds while
		// len is below 256.
		EXPECT_EQ(big ? got[3] : got[0], len);
		EXPECT_EQ(got[4], 2); // The integer's type word, always little-endian.
		b->seek(0);
		EXPECT_EQ(int(b->get_var()), 5);
	}
}

TEST(StreamPeer, ScriptFormsReturnCodeAndBytes) {
	Ref<StreamPeerBuffer> b = buffer_of({ 1, 2, 3 });
	// The scripted call returns a pair, the code and the bytes. Asking for 10 with 3 there yields
	// an array cut to 3, and asking again at the end yields OK with no bytes.
	Array got = b->call("get_partial_data", 10);
	EXPECT_EQ(int(got[0]), OK);
	EXPECT_EQ(PoolVector<uint8_t>(got[1]).size(), 3);
	got = b->call("get_partial_data", 10);
	EXPECT_EQ(int(got[0]), OK);
	EXPECT_EQ(PoolVector<uint8_t>(got[1]).size(), 0);
	got = b->call("get_data", -1);
	EXPECT_EQ(int(got[0]), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(PoolVector<uint8_t>(got[1]).size(), 0);
	EXPECT_EQ(int(b->call("put_data", PoolVector<uint8_t>())), OK);
	got = b->call("put_partial_data", PoolVector<uint8_t>());
	// Here the second element is the number of bytes sent, not an array.
	EXPECT_EQ(int(got[0]), OK);
	EXPECT_EQ(int(got[1]), 0);
}

TEST(StreamPeerBuffer, PositionSizeAndSharing) {
	Ref<StreamPeerBuffer> b = buffer_of({ 1, 2, 3, 4 });
	b->seek(1);
	const uint8_t two[2] = { 9, 9 };
	// Writes replace bytes in place and the buffer grows only when they pass its end: 2 bytes at
	// position 1 keep the size at 4, while 5 bytes at position 1 make it 6.
	b->put_data(two, 2);
	EXPECT_EQ(stream_peer_bytes_of(b), (std::vector<uint8_t>{ 1, 9, 9, 4 }));
	b->seek(1);
	const uint8_t five[5] = { 5, 5, 5, 5, 5 };
	b->put_data(five, 5);
	EXPECT_EQ(b->get_size(), 6);

	// Short reads consume what is there.
	b->seek(4);
	b->get_u32();
	EXPECT_EQ(b->get_position(), 6);
	uint8_t out[4];
	EXPECT_EQ(b->get_data(out, 4), ERR_INVALID_PARAMETER);

	// The end itself is a valid position, so with 6 bytes 6 is accepted and 7 is not. A refused
	// seek leaves the position alone.
	EXPECT_REPORT(b->seek(7), "Condition ' p_pos > data.size() ' is true.");
	EXPECT_REPORT(b->seek(-1), "Condition ' p_pos < 0 ' is true.");
	EXPECT_EQ(b->get_position(), 6);
	b->seek(6);

	// Past the end after a resize.
	b->seek(5);
	// Shrinking does not move the position: with 2 bytes and position 5 the count is 2 - 5 = -3.
	// The next write lands at index 5, so the size returns to 6 and the gap at 2 to 4 is filled
	// with zeros.
	b->resize(2);
	EXPECT_EQ(b->get_available_bytes(), -3);
	b->put_u8(7);
	EXPECT_EQ(stream_peer_bytes_of(b), (std::vector<uint8_t>{ 1, 5, 0, 0, 0, 7 }));

	// Copies never see later writes.
	PoolVector<uint8_t> before = b->get_data_array();
	b->set_big_endian(true);
	b->seek(3);
	// The duplicate takes the bytes only; it starts at position 0 and in little-endian order
	// whatever the source had.
	Ref<StreamPeerBuffer> dup = b->duplicate();
	EXPECT_FALSE(dup->is_big_endian_enabled());
	EXPECT_EQ(dup->get_position(), 0);
	dup->put_u8(42);
	EXPECT_EQ(stream_peer_bytes_of(b)[0], 1);
	EXPECT_EQ(before[0], 1);

	b->clear();
	EXPECT_EQ(b->get_size(), 0);
	EXPECT_EQ(b->get_position(), 0);
}

struct FarCountCase {
	const char *name;
	int position;
	int count;
};

// Counts whose sum with the position passes the int range: a read takes what
// is there, a write that could not fit is refused and changes nothing.
TEST(StreamPeerBuffer, CountsPastTheIntRangeStayInsideTheData) {
	// In the last case 8 + 2147483640 is 2147483648, the first sum an int cannot hold.
	const FarCountCase cases[] = {
		{ "largest count after one byte", 1, 2147483647 },
		{ "largest count at the end", 8, 2147483647 },
		{ "sum one past the range", 8, 2147483647 - 7 },
	};
	for (const FarCountCase &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<StreamPeerBuffer> b = buffer_of({ 1, 2, 3, 4, 5, 6, 7, 8 });
		b->seek(c.position);
		uint8_t out[8] = {};
		int received = -1;
		EXPECT_EQ(b->get_partial_data(out, c.count, received), OK);
		EXPECT_EQ(received, 8 - c.position);
		EXPECT_EQ(b->get_position(), 8);
		b->seek(c.position);
		// The call fails for want of bytes but still consumes those that are there, so the
		// position ends at 8.
		EXPECT_EQ(b->get_data(out, c.count), ERR_INVALID_PARAMETER);
		EXPECT_EQ(b->get_position(), 8);

		b->seek(c.position);
		const uint8_t one[1] = { 9 };
		// The array holds a single byte, so the refusal has to come before anything is copied;
		// otherwise the copy would read far beyond it.
		EXPECT_EQ(b->put_data(one, c.count), ERR_OUT_OF_MEMORY);
		EXPECT_EQ(b->get_size(), 8);
		EXPECT_EQ(b->get_position(), c.position);
		// Starts at -1 so that the 0 below proves the refused call set it.
		int sent = -1;
		EXPECT_EQ(b->put_partial_data(one, c.count, sent), ERR_OUT_OF_MEMORY);
		EXPECT_EQ(sent, 0);
		EXPECT_EQ(stream_peer_bytes_of(b), (std::vector<uint8_t>{ 1, 2, 3, 4, 5, 6, 7, 8 }));
	}
}

} // namespace
