/*
 * Feeds hand-made byte streams, an HTTP head followed by WebSocket frames, to WebSocketFrameCheck
 * and checks how many bytes it counts as sound and which fault it reports. The frame helper builds
 * the frames, and a table pairs each stream with its expected count and code, 0 meaning no fault.
 * A checker keeps its place in the stream between calls, so a fresh one is made for each way of
 * cutting the bytes. A second test follows is_between_frames through one head and one frame.
 */
#include "modules/websocket/websocket_frame_check.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Ends in the empty line (CR LF CR LF) after which frames begin. Server streams use this request
// head too: the checker looks for the end of the head, whoever sends it.
const std::string HEAD = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";

// The length takes the shortest of three forms, high byte first: 5 bytes give the single byte 05,
// 300 give 126 then 01 2C, 65536 give 127 then eight bytes. The mask bit shares the byte that
// holds 5, 126 or 127.
std::string frame(int p_first_byte, const std::string &p_payload, bool p_masked) {
	std::string out(1, char(p_first_byte));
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
			out += char((uint64_t(p_payload.size()) >> (8 * i)) & 0xff);
		}
	}
	if (p_masked) {
		// The key is added but the payload is not XORed with it; the faults tested here all show
		// in the header, so the payload bytes may stay plain.
		out += "\x11\x22\x33\x44";
	}
	return out + p_payload;
}

// Each stream is read whole, a byte at a time and split at every point:
// the sound bytes and the fault are the same however the bytes come.
TEST(WebSocketFrameCheck, FaultsOfFrameHeadersAreFoundHoweverTheBytesAreSplit) {
	using Sender = WebSocketFrameCheck::Sender;
	struct Case {
		const char *name;
		Sender sender;
		std::string stream;
		size_t sound; // bytes before the one that shows the fault
		int fault;
	};
	// Payloads of 5, 300 and 70000 bytes take the three length forms. The last two frames are one
	// message in two fragments: 0x02 lacks the final bit and 0x80 continues and ends it.
	const std::string good_client = frame(0x81, "hello", true) + frame(0x82, std::string(300, 'b'), true) + frame(0x89, "", true) +
			frame(0x02, std::string(70000, 'c'), true) + frame(0x80, "end", true);
	// 125 bytes is the most a control frame may carry, and 65536 is the first size that needs the
	// eight-byte length.
	const std::string good_server = frame(0x81, "hi", false) + frame(0x8a, std::string(125, 'p'), false) + frame(0x82, std::string(65536, 'd'), false);
	// For the unmasked client frame, the good frame before it is 2 + 4 + 2 = 8 bytes; the bad
	// one's first byte still passes and its second, with mask bit and length, shows the fault,
	// hence 8 + 1. An oversized control frame fails at that byte too, since its length code is
	// already 126.
	const Case cases[] = {
		{ "good client frames", WebSocketFrameCheck::SENDER_CLIENT, HEAD + good_client, HEAD.size() + good_client.size(), 0 },
		{ "good server frames", WebSocketFrameCheck::SENDER_SERVER, HEAD + good_server, HEAD.size() + good_server.size(), 0 },
		{ "an unmasked client frame", WebSocketFrameCheck::SENDER_CLIENT, HEAD + frame(0x81, "ab", true) + frame(0x81, "cd", false) + "more",
				HEAD.size() + 8 + 1, 1002 },
		{ "a masked server frame", WebSocketFrameCheck::SENDER_SERVER, HEAD + frame(0x82, "ab", false) + frame(0x82, "cd", true),
				HEAD.size() + 4 + 1, 1002 },
		{ "a 1,000-byte ping", WebSocketFrameCheck::SENDER_CLIENT, HEAD + frame(0x89, std::string(1000, 'p'), true), HEAD.size() + 1, 1002 },
		{ "a 126-byte pong from a server", WebSocketFrameCheck::SENDER_SERVER, HEAD + frame(0x8a, std::string(126, 'p'), false), HEAD.size() + 1, 1002 },
		{ "a 126-byte close", WebSocketFrameCheck::SENDER_CLIENT, HEAD + frame(0x88, std::string(126, 'c'), true), HEAD.size() + 1, 1002 },
		{ "a close with a 1-byte body from a server", WebSocketFrameCheck::SENDER_SERVER, HEAD + frame(0x88, "", false) + frame(0x88, "c", false),
				HEAD.size() + 2 + 1, 1002 },
		{ "a close with a 1-byte body from a client", WebSocketFrameCheck::SENDER_CLIENT, HEAD + frame(0x88, "\x03\xe8", true) + frame(0x88, "c", true),
				HEAD.size() + 8 + 1, 1002 },
		// Frame bytes in the head are the head's: only its end starts frames.
		{ "a head with CR LF pairs", WebSocketFrameCheck::SENDER_CLIENT, "GET /\r\n\r\r\nA: \x81\x05\r\n\r\n" + frame(0x81, "x", true),
				std::string("GET /\r\n\r\r\nA: \x81\x05\r\n\r\n").size() + 7, 0 },
		{ "a head cut short", WebSocketFrameCheck::SENDER_CLIENT, "GET / HTTP/1.1\r\n\r", 17, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const uint8_t *bytes = (const uint8_t *)c.stream.data();
		// Whole.
		{
			WebSocketFrameCheck check(c.sender);
			EXPECT_EQ(check.check(bytes, c.stream.size()), c.sound);
			EXPECT_EQ(check.get_fault(), c.fault);
		}
		// A byte at a time: the sound bytes are counted until the fault.
		{
			WebSocketFrameCheck check(c.sender);
			size_t sound = 0;
			for (size_t i = 0; i < c.stream.size(); i++) {
				// The calls go on past the fault, so the sum fits only if the checker counts
				// nothing more once it has found one.
				sound += check.check(bytes + i, 1);
			}
			EXPECT_EQ(sound, c.sound);
			EXPECT_EQ(check.get_fault(), c.fault);
		}
		// Split in two at every point (the long payloads skipped in steps).
		for (size_t split = 0; split <= c.stream.size(); split += split < 600 ? 1 : 997) {
			WebSocketFrameCheck check(c.sender);
			size_t sound = check.check(bytes, split);
			if (check.get_fault() == 0) {
				sound += check.check(bytes + split, c.stream.size() - split);
			}
			ASSERT_EQ(sound, c.sound) << split;
			ASSERT_EQ(check.get_fault(), c.fault) << split;
		}
	}
}

TEST(WebSocketFrameCheck, OnlyTheEndOfAFrameIsBetweenFrames) {
	WebSocketFrameCheck check(WebSocketFrameCheck::SENDER_SERVER);
	EXPECT_FALSE(check.is_between_frames());
	const std::string head = "HTTP/1.1 101 Switching Protocols\r\n\r\n";
	check.check((const uint8_t *)head.data(), head.size());
	EXPECT_TRUE(check.is_between_frames());
	const std::string f = frame(0x81, "abc", false);
	for (size_t i = 0; i < f.size(); i++) {
		check.check((const uint8_t *)f.data() + i, 1);
		// The frame is 5 bytes, so the answer is false after bytes 0 to 3 and true after byte 4.
		EXPECT_EQ(check.is_between_frames(), i + 1 == f.size()) << i;
	}
	EXPECT_EQ(check.get_fault(), 0);
}

} // namespace
