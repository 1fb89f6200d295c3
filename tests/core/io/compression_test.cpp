/*
 * Exercises the Compression wrapper in its four modes, and the FastLZ codec beneath one of them,
 * against generated data, streams built by hand and the system's gzip and zstd tools. Seeded
 * generators supply the input and a shared helper sizes, packs and trims the output, so most tests
 * come down to packing, unpacking and comparing. Levels and zstd window settings are static
 * members of Compression, shared by the whole process; the fixture puts them back after a test so
 * that order does not matter. The FastLZ tests call the codec directly, which lets them reach
 * level selection and malformed streams that the wrapper's modes do not expose.
 */
#include "core/io/compression.h"
#include "core/io/fastlz.h"

#include "support/test_os.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#define ZSTD_STATIC_LINKING_ONLY // ZSTD_getFrameHeader, to read a frame's window size
#include <zstd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> CompressionBytes;

// The generator's sequence is fixed by the C++ standard, so a seed gives the same bytes on every
// platform and a failure can be repeated. Only the low eight bits of each draw are kept.
CompressionBytes random_bytes(size_t p_count, uint32_t p_seed) {
	std::mt19937 rng(p_seed);
	CompressionBytes b(p_count);
	for (uint8_t &x : b) {
		x = uint8_t(rng());
	}
	return b;
}

// Text-like data: words from a small vocabulary, so every codec finds matches
// near and (over 64 KiB) far.
CompressionBytes text_bytes(size_t p_count, uint32_t p_seed) {
	static const char *words[] = { "node", "scene", "texture", "shader", "physics", "script", "signal", "resource", " ", "\n" };
	std::mt19937 rng(p_seed);
	CompressionBytes b;
	while (b.size() < p_count) {
		// The divisor must equal the number of entries in words; change both together.
		const char *w = words[rng() % 10];
		b.insert(b.end(), w, w + strlen(w));
	}
	// The last word usually runs past the requested count, so the surplus is cut to make the size
	// exact.
	b.resize(p_count);
	return b;
}

// Asks for the worst-case size first, packs into a buffer of that size, then trims it to what was
// written. It uses EXPECT because gtest's ASSERT macros only work in functions returning void, so
// callers go on after a failed expectation here.
CompressionBytes compress(const CompressionBytes &p_src, Compression::Mode p_mode) {
	int max = Compression::get_max_compressed_buffer_size(int(p_src.size()), p_mode);
	EXPECT_GT(max, 0);
	CompressionBytes out(max);
	int size = Compression::compress(out.data(), p_src.data(), int(p_src.size()), p_mode);
	EXPECT_GT(size, 0);
	EXPECT_LE(size, max);
	// A result of -1 would convert to an enormous size_t in resize, so a failure yields an empty
	// vector instead.
	out.resize(size > 0 ? size : 0);
	return out;
}

// Restores the process-wide settings a test changes.
class CompressionTest : public ::testing::Test {
protected:
	// Runs even when an ASSERT ends a test early. The values are written out here rather than
	// saved in advance, so they must follow the class defaults if those change.
	void TearDown() override {
		Compression::zlib_level = -1;
		Compression::gzip_level = -1;
		Compression::zstd_level = 3;
		Compression::zstd_long_distance_matching = false;
		Compression::zstd_window_log_size = 27;
	}
};

const Compression::Mode ALL_MODES[] = { Compression::MODE_FASTLZ, Compression::MODE_DEFLATE, Compression::MODE_ZSTD, Compression::MODE_GZIP };

TEST_F(CompressionTest, EveryModeRoundTripsEveryShapeOfInput) {
	struct Case {
		const char *name;
		CompressionBytes data;
	};
	// No input is shorter than 16 bytes: FastLZ mode pads those, and the size check below would
	// see 16 instead of, say, 5. The large cases lie on both sides of 64 KiB.
	const Case cases[] = {
		{ "sixteen", text_bytes(16, 1) },
		{ "small text", text_bytes(100, 2) },
		{ "random 4k", random_bytes(4096, 3) },
		{ "text 64k-1", text_bytes(65535, 4) },
		{ "text 300k", text_bytes(300000, 5) },
		{ "random 200k", random_bytes(200000, 6) },
		{ "zeros 100k", CompressionBytes(100000, 0) },
	};
	for (Compression::Mode mode : ALL_MODES) {
		for (const Case &c : cases) {
			SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(mode));
			CompressionBytes packed = compress(c.data, mode);
			CompressionBytes back(c.data.size());
			int size = Compression::decompress(back.data(), int(back.size()), packed.data(), int(packed.size()), mode);
			// Decompression returns the number of bytes produced, which must be the original
			// length and not just something that fits. ASSERT skips the content comparison when
			// the size is already wrong.
			ASSERT_EQ(size, int(c.data.size()));
			EXPECT_TRUE(back == c.data);
		}
	}
}

TEST_F(CompressionTest, RepetitiveDataShrinks) {
	CompressionBytes text = text_bytes(100000, 7);
	for (Compression::Mode mode : ALL_MODES) {
		EXPECT_LT(compress(text, mode).size(), text.size() / 2) << "mode " << mode;
	}
}

TEST_F(CompressionTest, FastlzPadsShortInputsToSixteenBytes) {
	const CompressionBytes five = { 'h', 'e', 'l', 'l', 'o' };
	CompressionBytes packed = compress(five, Compression::MODE_FASTLZ);

	// The 0xEE fill proves that the eleven padding zeros come from the decoder and were not in the
	// buffer beforehand.
	CompressionBytes full(16, 0xEE);
	EXPECT_EQ(Compression::decompress(full.data(), 16, packed.data(), int(packed.size()), Compression::MODE_FASTLZ), 16);
	CompressionBytes expected = five;
	expected.resize(16, 0);
	EXPECT_TRUE(full == expected);

	// A smaller destination gets exactly its share; the result still tells 16.
	CompressionBytes exact(6, 0xEE);
	// The buffer has six bytes but only five are declared, so the sixth acts as a guard that must
	// keep its 0xEE.
	EXPECT_EQ(Compression::decompress(exact.data(), 5, packed.data(), int(packed.size()), Compression::MODE_FASTLZ), 16);
	EXPECT_EQ(CompressionBytes(exact.begin(), exact.begin() + 5), five);
	EXPECT_EQ(exact[5], 0xEE);

	// Empty input is 16 zero bytes.
	CompressionBytes empty_packed = compress(CompressionBytes(), Compression::MODE_FASTLZ);
	// Filled with ones so that zeros afterwards can only have been written by the call.
	CompressionBytes zeros(16, 1);
	EXPECT_EQ(Compression::decompress(zeros.data(), 16, empty_packed.data(), int(empty_packed.size()), Compression::MODE_FASTLZ), 16);
	EXPECT_EQ(zeros, CompressionBytes(16, 0));
}

TEST_F(CompressionTest, MaxCompressedSizes) {
	// The FastLZ figures fit the source size plus 6 percent with a floor of 66: 0 gives 66, 1000
	// gives 1000 + 60 and 10000 gives 10000 + 600.
	EXPECT_EQ(Compression::get_max_compressed_buffer_size(0, Compression::MODE_FASTLZ), 66);
	EXPECT_EQ(Compression::get_max_compressed_buffer_size(1000, Compression::MODE_FASTLZ), 1060);
	EXPECT_EQ(Compression::get_max_compressed_buffer_size(10000, Compression::MODE_FASTLZ), 10600);
	EXPECT_EQ(Compression::get_max_compressed_buffer_size(10000, Compression::MODE_ZSTD), int(ZSTD_compressBound(10000)));
	EXPECT_GE(Compression::get_max_compressed_buffer_size(10000, Compression::MODE_DEFLATE), 10000);
	// The gzip wrapper is longer than zlib's.
	EXPECT_GT(Compression::get_max_compressed_buffer_size(10000, Compression::MODE_GZIP), Compression::get_max_compressed_buffer_size(10000, Compression::MODE_DEFLATE));
}

TEST_F(CompressionTest, UnknownModeFailsEverywhere) {
	Compression::Mode bad = Compression::Mode(4);
	uint8_t src[32] = {};
	uint8_t dst[128];
	// The inner EXPECT_EQ checks the return value while EXPECT_REPORT checks the error text, so
	// rewording a message or renaming a variable quoted in one breaks these tests.
	EXPECT_REPORT(EXPECT_EQ(Compression::compress(dst, src, 32, bad), -1), "Method/Function Failed, returning: -1");
	EXPECT_REPORT(EXPECT_EQ(Compression::decompress(dst, 128, src, 32, bad), -1), "Method/Function Failed, returning: -1");
	EXPECT_REPORT(EXPECT_EQ(Compression::get_max_compressed_buffer_size(32, bad), -1), "Method/Function Failed, returning: -1");
}

TEST_F(CompressionTest, DeflateAndGzipDifferOnlyInWrapper) {
	CompressionBytes text = text_bytes(5000, 8);
	CompressionBytes z = compress(text, Compression::MODE_DEFLATE);
	CompressionBytes g = compress(text, Compression::MODE_GZIP);
	// zlib header 78 9C; gzip magic 1F 8B.
	EXPECT_EQ(z[0], 0x78);
	EXPECT_EQ(g[0], 0x1F);
	EXPECT_EQ(g[1], 0x8B);

	CompressionBytes back(text.size());
	// The 1 in the reported condition is zlib's Z_STREAM_END: inflating that stops for another
	// reason, here a header of the wrong kind, becomes -1.
	EXPECT_REPORT(EXPECT_EQ(Compression::decompress(back.data(), int(back.size()), z.data(), int(z.size()), Compression::MODE_GZIP), -1), "Condition ' err != 1 ' is true. returned: -1");
	EXPECT_REPORT(EXPECT_EQ(Compression::decompress(back.data(), int(back.size()), g.data(), int(g.size()), Compression::MODE_DEFLATE), -1), "Condition ' err != 1 ' is true. returned: -1");
}

TEST_F(CompressionTest, TooSmallDestinationFails) {
	CompressionBytes text = text_bytes(5000, 9);
	// One byte short is the tightest failing size. How the failure shows depends on the mode: -1
	// with a report for the zlib pair, a negative number for zstd and 0 for FastLZ, so a caller
	// cannot test for -1 alone.
	CompressionBytes back(text.size() - 1);
	for (Compression::Mode mode : { Compression::MODE_DEFLATE, Compression::MODE_GZIP }) {
		CompressionBytes packed = compress(text, mode);
		EXPECT_REPORT(EXPECT_EQ(Compression::decompress(back.data(), int(back.size()), packed.data(), int(packed.size()), mode), -1), "Condition ' err != 1 ' is true. returned: -1");
	}
	CompressionBytes packed = compress(text, Compression::MODE_ZSTD);
	EXPECT_LT(Compression::decompress(back.data(), int(back.size()), packed.data(), int(packed.size()), Compression::MODE_ZSTD), 0);
	packed = compress(text, Compression::MODE_FASTLZ);
	// Unlike the padded five-byte input above, where a short destination received its share and
	// the result was 16, a larger FastLZ block that does not fit gives 0.
	EXPECT_EQ(Compression::decompress(back.data(), int(back.size()), packed.data(), int(packed.size()), Compression::MODE_FASTLZ), 0);
}

TEST_F(CompressionTest, CorruptInputFailsWithoutCrashing) {
	CompressionBytes text = text_bytes(20000, 10);
	for (Compression::Mode mode : ALL_MODES) {
		CompressionBytes packed = compress(text, mode);
		// Seeding with the mode gives each codec its own repeatable series of damage.
		std::mt19937 rng(mode);
		for (int round = 0; round < 50; round++) {
			CompressionBytes bad = packed;
			// The XOR mask lies between 1 and 255, never 0, so the chosen byte is certain to
			// change.
			bad[rng() % bad.size()] ^= uint8_t(1 + rng() % 255);
			// Drops zero to three bytes from the end, so some rounds also test truncation.
			bad.resize(bad.size() - rng() % 4);
			CompressionBytes back(text.size());
			// Whether a round reports an error depends on where the damage fell, so reports are
			// captured and not compared.
			tandu_test::ReportCapture quiet;
			int size = Compression::decompress(back.data(), int(back.size()), bad.data(), int(bad.size()), mode);
			// Only the upper bound holds for every round. A changed FastLZ literal, for example,
			// still decodes to the full size, so neither failure nor different content can be
			// demanded.
			EXPECT_LE(size, int(back.size()));
		}
	}
}

TEST_F(CompressionTest, NegativeSizesAreRefused) {
	uint8_t buf[64] = {};
	EXPECT_REPORT(EXPECT_EQ(Compression::compress(buf, buf, -1, Compression::MODE_ZSTD), -1), "Condition ' p_src_size < 0 ' is true. returned: -1");
	// One condition covers both sizes. Here the source size of 10 is valid and the destination
	// size of -5 triggers it.
	EXPECT_REPORT(EXPECT_EQ(Compression::decompress(buf, -5, buf, 10, Compression::MODE_ZSTD), -1), "Condition ' p_src_size < 0 || p_dst_max_size < 0 ' is true. returned: -1");
}

TEST_F(CompressionTest, ZstdCompressionHonoursTheLongWindowSettings) {
	CompressionBytes text = text_bytes(65536, 11);
	ZSTD_frameHeader header;

	CompressionBytes plain = compress(text, Compression::MODE_ZSTD);
	// ZSTD_getFrameHeader returns 0 once the header is read; a positive result means more input is
	// needed or is an error code.
	ASSERT_EQ(ZSTD_getFrameHeader(&header, plain.data(), plain.size()), 0u);
	// Establishes that the default window is larger than 1024, so the equality check further down
	// cannot pass unless the settings took effect.
	EXPECT_GT(header.windowSize, 1024u);

	// A deliberately tiny window shows that the parameters reach the encoder.
	Compression::zstd_long_distance_matching = true;
	Compression::zstd_window_log_size = 10;
	CompressionBytes windowed = compress(text, Compression::MODE_ZSTD);
	ASSERT_EQ(ZSTD_getFrameHeader(&header, windowed.data(), windowed.size()), 0u);
	// A window log of 10 means 2^10 = 1024 bytes.
	EXPECT_EQ(header.windowSize, 1024u);

	CompressionBytes back(text.size());
	EXPECT_EQ(Compression::decompress(back.data(), int(back.size()), windowed.data(), int(windowed.size()), Compression::MODE_ZSTD), int(text.size()));
	EXPECT_TRUE(back == text);
}

TEST_F(CompressionTest, ZstdReadsLongWindowFrames) {
	// A frame that claims a 2^28 window (beyond the library's default
	// streaming limit of 2^27) around one raw block of four bytes. The one-shot
	// decoder writes straight into the caller's buffer and needs no window of
	// its own, so such frames read with the long setting on or off.
	const CompressionBytes frame = { 0x28, 0xB5, 0x2F, 0xFD, 0x00, (28 - 10) << 3, (4 << 3) | 1, 0, 0, 'd', 'a', 't', 'a' };
	// The window log stays at 28 in both passes and only the long-distance flag changes.
	for (bool long_window : { false, true }) {
		Compression::zstd_long_distance_matching = long_window;
		Compression::zstd_window_log_size = 28;
		uint8_t out[16] = {};
		EXPECT_EQ(Compression::decompress(out, 16, frame.data(), int(frame.size()), Compression::MODE_ZSTD), 4);
		EXPECT_EQ(std::string((const char *)out, 4), "data");
	}
}

// The system tools read what the engine writes and the other way round.
class CompressionToolsTest : public CompressionTest {
protected:
	tandu_test::TempDir dir;

	// A failed ASSERT leaves only this helper, not the calling test, which then goes on to compare
	// whatever output exists. The commands go through the shell, so gzip and zstd must be on the
	// path; callers put file names in single quotes.
	static void run(const std::string &p_command) {
		ASSERT_EQ(std::system(p_command.c_str()), 0) << p_command;
	}
	void write(const std::string &p_name, const CompressionBytes &p_data) {
		dir.write(p_name, std::string(p_data.begin(), p_data.end()));
	}
	CompressionBytes read(const std::string &p_name) {
		std::string s = tandu_test::read_file(dir.file(p_name));
		return CompressionBytes(s.begin(), s.end());
	}
};

TEST_F(CompressionToolsTest, GzipToolReadsAndWritesTheGzipMode) {
	CompressionBytes text = text_bytes(50000, 12);
	write("ours.gz", compress(text, Compression::MODE_GZIP));
	run("gzip -dc '" + dir.file("ours.gz") + "' > '" + dir.file("ours") + "'");
	EXPECT_TRUE(read("ours") == text);

	write("theirs", text);
	// Given a file name, gzip stores it in the header by default, so the decoder also has to get
	// past an optional field.
	run("gzip -9 -c '" + dir.file("theirs") + "' > '" + dir.file("theirs.gz") + "'");
	CompressionBytes packed = read("theirs.gz");
	CompressionBytes back(text.size());
	EXPECT_EQ(Compression::decompress(back.data(), int(back.size()), packed.data(), int(packed.size()), Compression::MODE_GZIP), int(text.size()));
	EXPECT_TRUE(back == text);
}

TEST_F(CompressionToolsTest, ZstdToolReadsAndWritesTheZstdMode) {
	CompressionBytes text = text_bytes(50000, 13);
	write("ours.zst", compress(text, Compression::MODE_ZSTD));
	run("zstd -q -d -c '" + dir.file("ours.zst") + "' > '" + dir.file("ours") + "'");
	EXPECT_TRUE(read("ours") == text);

	write("theirs", text);
	// Level 19 differs from the fixture's level of 3; the decoder is told only the mode, never the
	// level.
	run("zstd -q -19 -c '" + dir.file("theirs") + "' > '" + dir.file("theirs.zst") + "'");
	CompressionBytes packed = read("theirs.zst");
	CompressionBytes back(text.size());
	EXPECT_EQ(Compression::decompress(back.data(), int(back.size()), packed.data(), int(packed.size()), Compression::MODE_ZSTD), int(text.size()));
	EXPECT_TRUE(back == text);
}

// Streams written out by hand from the format, as another FastLZ writer
// would produce them.
TEST(FastLZ, DecodesHandWrittenStreams) {
	struct Case {
		const char *name;
		CompressionBytes stream;
		std::string expected;
	};
	// One literal z plus a match of 9 + 255 + 10 = 274 makes 275.
	std::string zs(275, 'z');
	const Case cases[] = {
		// Level 1: a literal run and a short match at distance 3.
		{ "short match", { 0x02, 'x', 'y', 'z', 0x20, 0x02 }, "xyzxyz" },
		// Level 1: a long match (7 + extension 0) overlapping its own output.
		{ "long match", { 0x02, 'a', 'b', 'c', 0xE0, 0x00, 0x02 }, "abcabcabcabc" },
		// Level 1: the extension byte adds to the length (9 + 255 = 264).
		{ "longest level 1 match", { 0x00, 'q', 0xE0, 0xFF, 0x00 }, std::string(265, 'q') },
		// Level 2: a length extension of 255 continues into the next byte.
		{ "level 2 length run", { 0x20, 'z', 0xE0, 0xFF, 0x0A, 0x00 }, zs },
		// Literals after a match.
		{ "trailing literals", { 0x00, 'k', 0x20, 0x00, 0x01, 'e', 'y' }, "kkkkey" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Eight spare bytes show that the length comes from the stream and not from the size of
		// the buffer. They are cut off again before the comparison.
		std::string out(c.expected.size() + 8, '\0');
		int size = fastlz_decompress(c.stream.data(), int(c.stream.size()), &out[0], int(out.size()));
		ASSERT_EQ(size, int(c.expected.size()));
		out.resize(size);
		EXPECT_EQ(out, c.expected);
		// An output one byte too small fails as a whole.
		EXPECT_EQ(fastlz_decompress(c.stream.data(), int(c.stream.size()), &out[0], int(c.expected.size()) - 1), 0);
	}
}

TEST(FastLZ, DecodesLevelTwoFarMatches) {
	// 9000 literal bytes, then a five-byte match 9000 bytes back: beyond the
	// 13-bit near range, so written with the escape and a 16-bit offset.
	CompressionBytes literals(9000);
	for (size_t i = 0; i < literals.size(); i++) {
		// The pattern repeats only every 251 bytes, so a match distance that is off by one copies
		// different values from the expected 0, 7, 14, 21, 28.
		literals[i] = uint8_t(i * 7 % 251);
	}
	CompressionBytes stream;
	size_t at = 0;
	while (at < literals.size()) {
		// A literal control byte holds the run length less one in five bits, so a run has at most
		// 32 bytes: 9000 becomes 281 full runs and one of 8.
		size_t run = std::min<size_t>(32, literals.size() - at);
		stream.push_back(uint8_t(run - 1));
		stream.insert(stream.end(), literals.begin() + at, literals.begin() + at + run);
		at += run;
	}
	// The top three bits of the first control byte carry the level less one, so setting 0x20 marks
	// level 2 and leaves the run length intact.
	stream[0] |= 0x20;
	// Gives 808, stored high byte first as 3 and 40. The length code 3 in the control byte stands
	// for five bytes.
	const int far = 9000 - 1 - 8191;
	stream.insert(stream.end(), { (3 << 5) | 31, 0xFF, uint8_t(far >> 8), uint8_t(far & 255) });

	CompressionBytes out(9005);
	ASSERT_EQ(fastlz_decompress(stream.data(), int(stream.size()), out.data(), int(out.size())), 9005);
	EXPECT_TRUE(CompressionBytes(out.begin(), out.begin() + 9000) == literals);
	EXPECT_TRUE(CompressionBytes(out.begin() + 9000, out.end()) == CompressionBytes(literals.begin(), literals.begin() + 5));
}

TEST(FastLZ, WritesTheFormatItReads) {
	// Our writer's level 2 output uses far matches for data that repeats
	// beyond 8 KiB; level 1 cannot reach it.
	CompressionBytes block = random_bytes(20000, 14);
	CompressionBytes data = block;
	data.insert(data.end(), block.begin(), block.end());
	for (int level = 1; level <= 2; level++) {
		// Random data grows when packed, so the buffer is generous: 40000 * 2 + 66 = 80066 bytes.
		CompressionBytes packed(data.size() * 2 + 66);
		int size = fastlz_compress_level(level, data.data(), int(data.size()), packed.data());
		ASSERT_GT(size, 0);
		EXPECT_EQ(packed[0] >> 5, level - 1);
		if (level == 2) {
			// The second 20000 bytes repeat the first, so level 2 pays for little more than one
			// copy, under the limit of 24000.
			EXPECT_LT(size, int(data.size()) * 6 / 10);
		} else {
			// At level 1 everything stays literal, and one control byte per 32 literals brings
			// 40000 bytes to about 41250.
			EXPECT_GT(size, int(data.size()));
		}
		CompressionBytes back(data.size());
		ASSERT_EQ(fastlz_decompress(packed.data(), size, back.data(), int(back.size())), int(data.size()));
		EXPECT_TRUE(back == data);
	}
	EXPECT_EQ(fastlz_compress_level(3, data.data(), 100, data.data()), 0);
}

TEST(FastLZ, RefusesMalformedStreams) {
	// Must stay below 265 bytes: the "output overflow" stream is well formed and fails only
	// because its one literal and 264-byte match do not fit.
	uint8_t out[64];
	struct Case {
		const char *name;
		CompressionBytes stream;
	};
	const Case cases[] = {
		{ "level 3 marker", { 0x40, 'a' } },
		{ "match before the start", { 0x00, 'a', 0x20, 0x05 } },
		{ "literal run past the end", { 0x05, 'a', 'b' } },
		{ "match without its offset", { 0x00, 'a', 0x20 } },
		{ "level 1 length without extension", { 0x00, 'a', 0xE0 } },
		{ "level 2 far offset cut short", { 0x20, 'a', 0x7F, 0xFF, 0x00 } },
		{ "level 2 far offset before the start", { 0x20, 'a', 0x7F, 0xFF, 0x00, 0x00 } },
		{ "output overflow", { 0x00, 'a', 0xE0, 0xFF, 0x00 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(fastlz_decompress(c.stream.data(), int(c.stream.size()), out, sizeof(out)), 0);
	}
	// An empty stream has no first control byte to read a level from, and gives 0 like the
	// malformed ones.
	EXPECT_EQ(fastlz_decompress(out, 0, out, sizeof(out)), 0);
}

} // namespace
