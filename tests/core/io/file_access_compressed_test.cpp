/*
 * Tests a file wrapper that keeps its content in separately compressed blocks. The fixture's
 * write(), open_read() and read_all() carry data from pattern() to disk and back through the
 * wrapper. Other checks read, patch or build the raw bytes at fixed offsets: magic at 0, mode at
 * 4, block size at 8, plain length at 12, a table of compressed block sizes from 16, then the
 * blocks and the magic again. The wrapper writes the content out when it is deleted, so a file
 * must not be inspected before that delete.
 */
#include "core/io/file_access_compressed.h"

#include "support/file_size_limit_scope.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <csignal>
#include <random>
#include <sys/resource.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> FileAccessCompressedBytes;

// Takes the lowest byte first whatever the byte order of the machine: 00 10 00 00 gives 4096. Each
// byte is widened before the shift, since 0x80 or more shifted by 24 would overflow a signed int.
// There is no bounds check, so four bytes must exist at p_at.
uint32_t u32_at(const std::string &p_bytes, size_t p_at) {
	const uint8_t *b = (const uint8_t *)p_bytes.data() + p_at;
	return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

// The reverse of u32_at(). It overwrites in place and never grows the string, so callers size a
// new header first.
void put_u32(std::string &r_bytes, size_t p_at, uint32_t p_value) {
	for (int i = 0; i < 4; i++) {
		r_bytes[p_at + i] = char(p_value >> (8 * i));
	}
}

// A seed gives the same bytes on any platform, as the standard fixes the output of std::mt19937.
// Two random bits pick one of four neighbouring letters, and the lowest of them moves every 1000
// bytes: at i = 2500 the value lies between 'c' and 'f'.
FileAccessCompressedBytes pattern(size_t p_count, uint32_t p_seed) {
	std::mt19937 rng(p_seed);
	FileAccessCompressedBytes b(p_count);
	for (size_t i = 0; i < p_count; i++) {
		// Compressible but not trivially so.
		b[i] = uint8_t((rng() % 4) + 'a' + (i / 1000) % 20);
	}
	return b;
}

// GoogleTest builds a new fixture for each test, so names such as f.bin do not clash between
// tests.
class FileAccessCompressedTest : public ::testing::Test {
protected:
	tandu_test::TempDir dir;

	String path(const char *p_name) {
		return String::utf8(dir.file(p_name).c_str());
	}

	// Writes the bytes through a compressed file and closes it.
	void write(const String &p_path, const FileAccessCompressedBytes &p_data, Compression::Mode p_mode = Compression::MODE_ZSTD, const char *p_magic = "TCMP") {
		FileAccessCompressed *fa = memnew(FileAccessCompressed);
		fa->configure(p_magic, p_mode, 4096);
		// A failed ASSERT leaves this helper but not the calling test, which goes on.
		ASSERT_EQ(fa->reopen(p_path, FileAccess::WRITE), OK);
		fa->store_buffer(p_data.data(), int(p_data.size()));
		EXPECT_EQ(fa->get_len(), uint32_t(p_data.size()));
		memdelete(fa); // Closing writes it out.
	}

	// Gives back an open reader that the caller must memdelete, or nullptr with the reason in
	// r_error. Mode and block size are not passed to configure(), because a reader takes both from
	// the header.
	FileAccessCompressed *open_read(const String &p_path, Error *r_error = nullptr, const char *p_magic = "TCMP") {
		FileAccessCompressed *fa = memnew(FileAccessCompressed);
		fa->configure(p_magic);
		Error err = fa->reopen(p_path, FileAccess::READ);
		if (r_error) {
			*r_error = err;
		}
		if (err != OK) {
			memdelete(fa);
			return nullptr;
		}
		return fa;
	}

	// Asks for get_len() bytes from the current position, so a reader that is not at 0 comes up
	// short. The check is an EXPECT because ASSERT cannot be used in a function that returns a
	// value.
	FileAccessCompressedBytes read_all(FileAccess *p_fa) {
		FileAccessCompressedBytes out(p_fa->get_len());
		int got = p_fa->get_buffer(out.data(), int(out.size()));
		EXPECT_EQ(got, int(out.size()));
		return out;
	}
};

// Takes each file apart by hand before reading it through the wrapper, so a layout error shared by
// writer and reader would still show.
TEST_F(FileAccessCompressedTest, LayoutOfBlocks) {
	struct Case {
		size_t size;
		std::vector<uint32_t> plain_sizes;
	};
	// The number of blocks is size / 4096 + 1. For 10000 that is 3, the last holding 10000 - 8192
	// = 1808 bytes. For 8192 it is also 3, so an exact multiple ends in an empty block, and an
	// empty file still has one.
	const Case cases[] = {
		{ 10000, { 4096, 4096, 1808 } },
		{ 8192, { 4096, 4096, 0 } },
		{ 0, { 0 } },
		{ 5, { 5 } },
	};
	for (Compression::Mode mode : { Compression::MODE_FASTLZ, Compression::MODE_DEFLATE, Compression::MODE_ZSTD, Compression::MODE_GZIP }) {
		for (const Case &c : cases) {
			SCOPED_TRACE(std::to_string(c.size) + " bytes, mode " + std::to_string(mode));
			FileAccessCompressedBytes data = pattern(c.size, 1);
			write(path("f.bin"), data, mode);
			std::string file = tandu_test::read_file(dir.file("f.bin"));

			ASSERT_GE(file.size(), 24u);
			EXPECT_EQ(file.substr(0, 4), "TCMP");
			EXPECT_EQ(u32_at(file, 4), uint32_t(mode));
			EXPECT_EQ(u32_at(file, 8), 4096u);
			EXPECT_EQ(u32_at(file, 12), uint32_t(c.size));
			EXPECT_EQ(file.substr(file.size() - 4), "TCMP");

			// Each block, found from the table, decompresses on its own.
			size_t n = c.plain_sizes.size();
			// Blocks start right behind the table, with three entries at 16 + 12 = 28. The table
			// holds sizes, not offsets, so a block is found by adding up the sizes before it.
			size_t at = 16 + 4 * n;
			size_t plain_at = 0;
			for (size_t i = 0; i < n; i++) {
				uint32_t csize = u32_at(file, 16 + 4 * i);
				ASSERT_LE(at + csize, file.size() - 4);
				// With FastLZ, content under 16 bytes comes back as 16 bytes even though a smaller
				// size is passed in, so the buffer must have room for them. For the 5-byte file
				// got is 16, and the comparison takes the first 5.
				FileAccessCompressedBytes plain(c.plain_sizes[i] < 16 ? 16 : c.plain_sizes[i]);
				int got = Compression::decompress(plain.data(), int(c.plain_sizes[i]), (const uint8_t *)file.data() + at, int(csize), mode);
				if (mode == Compression::MODE_FASTLZ && c.plain_sizes[i] < 16) {
					EXPECT_EQ(got, 16);
				} else {
					EXPECT_EQ(got, int(c.plain_sizes[i]));
				}
				EXPECT_TRUE(FileAccessCompressedBytes(plain.begin(), plain.begin() + c.plain_sizes[i]) == FileAccessCompressedBytes(data.begin() + plain_at, data.begin() + plain_at + c.plain_sizes[i]));
				at += csize;
				plain_at += c.plain_sizes[i];
			}
			// No gap and nothing left over: the last block ends where the closing magic starts.
			EXPECT_EQ(at, file.size() - 4);

			FileAccessCompressed *fa = open_read(path("f.bin"));
			ASSERT_NE(fa, nullptr);
			EXPECT_EQ(fa->get_len(), uint32_t(c.size));
			EXPECT_TRUE(read_all(fa) == data);
			// Reading exactly the whole length does not set the end flag; it takes one more read,
			// which gives 0.
			EXPECT_FALSE(fa->eof_reached());
			EXPECT_EQ(fa->get_8(), 0);
			EXPECT_TRUE(fa->eof_reached());
			EXPECT_EQ(fa->get_error(), ERR_FILE_EOF);
			memdelete(fa);
		}
	}
}

TEST_F(FileAccessCompressedTest, ReadsAndSeeks) {
	FileAccessCompressedBytes data = pattern(10000, 2);
	write(path("f.bin"), data);
	FileAccessCompressed *fa = open_read(path("f.bin"));
	ASSERT_NE(fa, nullptr);

	// Byte by byte across block boundaries.
	for (size_t i = 0; i < data.size(); i++) {
		// ASSERT stops at the first wrong byte, where EXPECT could print 10000 failures.
		ASSERT_EQ(fa->get_8(), data[i]) << i;
	}
	EXPECT_FALSE(fa->eof_reached());
	EXPECT_EQ(fa->get_position(), 10000u);

	fa->seek(0);
	EXPECT_TRUE(read_all(fa) == data);

	// 100 asked, 40 left.
	fa->seek(9960);
	FileAccessCompressedBytes buf(100);
	EXPECT_EQ(fa->get_buffer(buf.data(), 100), 40);
	EXPECT_TRUE(fa->eof_reached());
	EXPECT_TRUE(FileAccessCompressedBytes(buf.begin(), buf.begin() + 40) == FileAccessCompressedBytes(data.begin() + 9960, data.end()));

	// Exactly the 40 left: no end yet, then the next read finds it.
	fa->seek(9960);
	// The seek has cleared the end flag set by the short read.
	EXPECT_FALSE(fa->eof_reached());
	EXPECT_EQ(fa->get_buffer(buf.data(), 40), 40);
	EXPECT_FALSE(fa->eof_reached());
	EXPECT_EQ(fa->get_buffer(buf.data(), 1), 0);
	EXPECT_TRUE(fa->eof_reached());

	// Random access lands on the right byte of any block.
	for (uint32_t pos : { 4095u, 4096u, 8191u, 8192u, 17u, 9999u }) {
		// 4095 and 4096 are the last byte of one block and the first of the next, as are 8191 and
		// 8192. 17 then jumps back to the first block, and 9999 is the last byte of the file.
		fa->seek(pos);
		EXPECT_EQ(fa->get_position(), pos);
		EXPECT_EQ(fa->get_8(), data[pos]) << pos;
	}

	fa->seek_end(0);
	EXPECT_EQ(fa->get_position(), 10000u);
	fa->seek_end(-10);
	EXPECT_EQ(fa->get_8(), data[9990]);

	fa->seek(100);
	// 10000 itself is a valid position, as seek_end(0) showed. 10001 is the first one refused, and
	// the refusal leaves the position alone.
	EXPECT_REPORT(fa->seek(10001), "Condition ' p_position > read_total ' is true.");
	EXPECT_EQ(fa->get_position(), 100u);

	EXPECT_REPORT(fa->store_8(1), "Condition ' !writing ' is true.");
	EXPECT_REPORT(fa->flush(), "Condition ' !writing ' is true.");
	memdelete(fa);
}

TEST_F(FileAccessCompressedTest, WritingAtPositions) {
	FileAccessCompressed *fa = memnew(FileAccessCompressed);
	fa->configure("TCMP");
	ASSERT_EQ(fa->reopen(path("w.bin"), FileAccess::WRITE_READ), OK);
	for (int i = 0; i < 1000; i++) {
		fa->store_8(uint8_t(i));
	}
	fa->seek(10);
	// Replaces the bytes at 10 to 13 and nothing else; the read of byte 14 further down relies on
	// that.
	fa->store_32(0xDEADBEEF);
	// The length is the highest end written, not the position.
	EXPECT_EQ(fa->get_position(), 14u);
	EXPECT_EQ(fa->get_len(), 1000u);
	EXPECT_FALSE(fa->eof_reached());
	// Seeking stops at the highest end written, so no gap can be left: 1000 is allowed and
	// appends, 1001 is refused.
	EXPECT_REPORT(fa->seek(1001), "Condition ' p_position > write_max ' is true.");
	EXPECT_EQ(fa->get_position(), 14u);
	EXPECT_REPORT(EXPECT_EQ(fa->get_8(), 0), "Condition ' writing ' is true. returned: 0");
	fa->seek_end(0);
	fa->store_8(7);
	memdelete(fa);

	fa = open_read(path("w.bin"));
	ASSERT_NE(fa, nullptr);
	EXPECT_EQ(fa->get_len(), 1001u);
	fa->seek(10);
	EXPECT_EQ(fa->get_32(), 0xDEADBEEF);
	EXPECT_EQ(fa->get_8(), 14);
	fa->seek(1000);
	EXPECT_EQ(fa->get_8(), 7);
	memdelete(fa);
}

TEST_F(FileAccessCompressedTest, Magic) {
	FileAccessCompressed fa;
	// The magic takes exactly four bytes in the file: a longer one is cut, a shorter one filled up
	// with spaces.
	write(path("long.bin"), pattern(10, 3), Compression::MODE_ZSTD, "ABCDEF");
	EXPECT_EQ(tandu_test::read_file(dir.file("long.bin")).substr(0, 4), "ABCD");
	write(path("short.bin"), pattern(10, 3), Compression::MODE_ZSTD, "AB");
	std::string file = tandu_test::read_file(dir.file("short.bin"));
	EXPECT_EQ(file.substr(0, 4), "AB  ");
	EXPECT_EQ(file.substr(file.size() - 4), "AB  ");

	Error err;
	// open_read() expects TCMP here, so the file counts as another format, which is a different
	// error from a damaged file.
	EXPECT_EQ(open_read(path("short.bin"), &err), nullptr);
	EXPECT_EQ(err, ERR_FILE_UNRECOGNIZED);
	// The reader's magic is filled up in the same way, so AB matches the stored form.
	FileAccessCompressed *ok = open_read(path("short.bin"), &err, "AB");
	ASSERT_NE(ok, nullptr);
	memdelete(ok);
}

TEST_F(FileAccessCompressedTest, OpenErrors) {
	// configure() has not been called, so the block size is still 0, which the second refusal
	// depends on.
	FileAccessCompressed *fa = memnew(FileAccessCompressed);
	EXPECT_REPORT(EXPECT_EQ(fa->reopen(path("x.bin"), FileAccess::READ_WRITE), ERR_UNAVAILABLE), "Condition ' p_mode_flags == READ_WRITE ' is true. returned: ERR_UNAVAILABLE");
	// Writing needs a block size.
	EXPECT_REPORT(EXPECT_EQ(fa->reopen(path("x.bin"), FileAccess::WRITE), ERR_UNCONFIGURED), "Condition ' (p_mode_flags & WRITE) && block_size == 0 ' is true. returned: ERR_UNCONFIGURED");
	// The refusal has to come before the base file is opened for writing, as that would create it.
	EXPECT_FALSE(FileAccess::exists(path("x.bin")));
	EXPECT_EQ(fa->reopen(path("missing.bin"), FileAccess::READ), ERR_FILE_CANT_OPEN);
	EXPECT_FALSE(fa->is_open());
	EXPECT_REPORT(EXPECT_EQ(fa->get_len(), 0u), "Condition ' !f ' is true. returned: 0");
	EXPECT_REPORT(EXPECT_FALSE(fa->eof_reached()), "Condition ' !f ' is true. returned: false");
	EXPECT_REPORT(fa->configure("TCMP", Compression::MODE_ZSTD, 0), "Condition ' p_block_size <= 0 || uint32_t(p_block_size) > MAX_BLOCK_SIZE ' is true.");
	memdelete(fa);
}

// A mode outside the list has no codec: a file written with it was written
// unreadable over the old one while every call answered OK.
TEST_F(FileAccessCompressedTest, WritingWithAModeOutsideTheListIsRefusedAndKeepsTheFile) {
	const FileAccessCompressedBytes kept = pattern(3000, 9);
	write(path("kept.bin"), kept);
	for (int mode : { -1, 4, 7 }) {
		SCOPED_TRACE(mode);
		FileAccessCompressed *fa = memnew(FileAccessCompressed);
		fa->configure("TCMP", mode, 4096);
		// Both flags contain WRITE, which the check tests for. A reader gets its mode from the
		// header instead.
		for (int flags : { int(FileAccess::WRITE), int(FileAccess::WRITE_READ) }) {
			EXPECT_REPORT(EXPECT_EQ(fa->reopen(path("kept.bin"), flags), ERR_INVALID_PARAMETER), "Condition ' (p_mode_flags & WRITE) && (cmode < Compression::MODE_FASTLZ || cmode > Compression::MODE_GZIP) ' is true. returned: ERR_INVALID_PARAMETER");
			EXPECT_FALSE(fa->is_open());
		}
		memdelete(fa);
	}
	FileAccessCompressed *back = open_read(path("kept.bin"));
	ASSERT_NE(back, nullptr);
	// Equal content shows that the refusal came before the old file was emptied.
	EXPECT_EQ(read_all(back), kept);
	memdelete(back);
}

TEST_F(FileAccessCompressedTest, ClientReadsTheMagicItself) {
	FileAccessCompressedBytes data = pattern(5000, 4);
	write(path("r.bin"), data, Compression::MODE_DEFLATE, "RSCC");
	FileAccess *base = FileAccess::open(path("r.bin"), FileAccess::READ);
	ASSERT_NE(base, nullptr);
	uint8_t magic[4];
	// Leaves the base at the mode field, where open_after_magic() goes on. No configure() is
	// needed, as the header supplies mode and block size.
	ASSERT_EQ(base->get_buffer(magic, 4), 4);
	FileAccessCompressed *fa = memnew(FileAccessCompressed);
	ASSERT_EQ(fa->open_after_magic(base), OK);
	EXPECT_TRUE(read_all(fa) == data);
	// Deleting the wrapper is enough: a successful open hands base over to it.
	memdelete(fa);
}

TEST_F(FileAccessCompressedTest, DamagedFilesAreRefused) {
	FileAccessCompressedBytes data = pattern(10000, 5);
	write(path("good.bin"), data);
	const std::string good = tandu_test::read_file(dir.file("good.bin"));

	// Each case is the good file with some bytes changed or cut off, and the last report it must
	// cause. The good file has three blocks, so its table covers bytes 16 to 27 and its first
	// block starts at 28.
	struct Case {
		const char *name;
		std::string bytes;
		std::string report;
	};
	std::vector<Case> cases;
	std::string b;

	b = good;
	put_u32(b, 8, 0);
	cases.push_back({ "block size 0", b, "Condition ' !header_ok ' is true. returned: ERR_FILE_CORRUPT" });
	b = good;
	// 0xFFFFFFFF / 1 + 1 = 4294967296 blocks, whose table alone would take 16 GiB.
	put_u32(b, 8, 1);
	put_u32(b, 12, 0xFFFFFFFF);
	cases.push_back({ "four billion blocks", b, "Condition ' !header_ok ' is true. returned: ERR_FILE_CORRUPT" });
	b = good;
	put_u32(b, 8, 0x7FFFFFFF);
	cases.push_back({ "huge block size", b, "Condition ' !header_ok ' is true. returned: ERR_FILE_CORRUPT" });
	b = good;
	put_u32(b, 4, 9);
	cases.push_back({ "unknown mode", b, "Condition ' !header_ok ' is true. returned: ERR_FILE_CORRUPT" });
	b = good;
	// Offset 20 is the table entry of the second block. The header fields stay valid, so this case
	// gets past header_ok and fails on the block offsets.
	put_u32(b, 20, 0x7FFFFFF0);
	cases.push_back({ "block beyond the file", b, "Condition ' offset > file_len ' is true. returned: ERR_FILE_CORRUPT" });
	b = good.substr(0, 14);
	cases.push_back({ "header cut short", b, "Condition ' !header_ok ' is true. returned: ERR_FILE_CORRUPT" });
	b = good;
	// Changes byte 5 of the first block. The open itself fails, because it already decompresses
	// that block.
	b[16 + 12 + 5] ^= 0x55;
	cases.push_back({ "first block damaged", b, "Condition ' plain != expected && !padded ' is true. returned: false" });

	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		dir.write("bad.bin", c.bytes);
		tandu_test::ReportCapture capture;
		Error err;
		FileAccessCompressed *fa = open_read(path("bad.bin"), &err);
		EXPECT_EQ(fa, nullptr);
		EXPECT_EQ(err, ERR_FILE_CORRUPT);
		ASSERT_FALSE(capture.messages().empty());
		EXPECT_EQ(capture.messages().back(), c.report);
	}

	// A damaged later block is found when reading reaches it.
	b = good;
	uint32_t first = u32_at(good, 16);
	// Byte 3 of the second block, which starts at 28 plus the compressed size of the first.
	b[16 + 12 + first + 3] ^= 0x55;
	dir.write("late.bin", b);
	FileAccessCompressed *fa = open_read(path("late.bin"));
	ASSERT_NE(fa, nullptr);
	FileAccessCompressedBytes out(10000);
	int got;
	{
		tandu_test::ReportCapture capture;
		got = fa->get_buffer(out.data(), 10000);
		EXPECT_FALSE(capture.messages().empty());
	}
	// The first block is delivered whole. The other 5904 bytes are not, although the third block
	// is intact.
	EXPECT_EQ(got, 4096);
	EXPECT_TRUE(fa->eof_reached());
	EXPECT_EQ(fa->get_error(), ERR_FILE_CORRUPT);
	EXPECT_EQ(fa->get_8(), 0);

	// The same object writing a new file reports nothing of the damaged one.
	fa->configure("TCMP", Compression::MODE_ZSTD, 4096);
	// The object is reused without a delete, so reopen() has to drop the reader's state, the
	// stored error included.
	ASSERT_EQ(fa->reopen(path("after.bin"), FileAccess::WRITE), OK);
	fa->store_buffer(data.data(), 100);
	EXPECT_NE(fa->get_error(), ERR_FILE_CORRUPT);
	memdelete(fa);
	fa = open_read(path("after.bin"));
	ASSERT_NE(fa, nullptr);
	EXPECT_TRUE(read_all(fa) == FileAccessCompressedBytes(data.begin(), data.begin() + 100));
	memdelete(fa);
}

// Headers whose block size of 1, 2 or 3 and total of 0xFFFFFFFF make 2^32,
// 2^31 or 1.43e9 blocks, in files (sparse) long enough for their tables: the
// count is held in 64 bits and refused with a report, where it wrapped to 0
// or a negative int, or sized a table of gigabytes unchecked.
TEST_F(FileAccessCompressedTest, BlockCountsBeyondTheTableLimitAreRefused) {
	// The two values belong together: blocks is 0xFFFFFFFF / block_size + 1, for 3 that is
	// 1431655765 + 1.
	struct Case {
		uint32_t block_size;
		uint64_t blocks;
	};
	const Case cases[] = {
		{ 1, uint64_t(1) << 32 },
		{ 2, uint64_t(1) << 31 },
		{ 3, 1431655766 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.block_size);
		std::string header = "TCMP";
		header.resize(16);
		put_u32(header, 4, Compression::MODE_ZSTD);
		put_u32(header, 8, c.block_size);
		put_u32(header, 12, 0xFFFFFFFF);
		dir.write("many.bin", header);
		const std::string file = dir.file("many.bin");
		// Extends the file without writing data, for 2^32 blocks to 16 + 17179869184 + 64 bytes.
		// The product is computed in 64 bits and does not wrap.
		ASSERT_EQ(truncate(file.c_str(), off_t(16 + c.blocks * 4 + 64)), 0);
		Error err = OK;
		FileAccessCompressed *fa = nullptr;
		EXPECT_REPORT(fa = open_read(path("many.bin"), &err), "A compressed file of " + std::to_string(c.blocks) + " blocks is refused: at most 16777216 are read.");
		EXPECT_EQ(fa, nullptr);
		EXPECT_EQ(err, ERR_FILE_CORRUPT);
		ASSERT_EQ(unlink(file.c_str()), 0);
	}
}

// Blocks compressed by the system's gzip and zstd tools, assembled into the
// format by hand, read back through the engine.
TEST_F(FileAccessCompressedTest, ReadsBlocksMadeByTheSystemTools) {
	struct Tool {
		Compression::Mode mode;
		const char *command;
	};
	const Tool tools[] = {
		{ Compression::MODE_GZIP, "gzip -9 -n -c" },
		{ Compression::MODE_ZSTD, "zstd -q -c" },
	};
	const uint32_t bs = 1000;
	FileAccessCompressedBytes data = pattern(2500, 7);
	for (const Tool &t : tools) {
		SCOPED_TRACE(t.command);
		std::string file = "TOOL";
		// Holds the header without the magic, so its fields are at 0, 4 and 8 where the file has
		// them at 4, 8 and 12.
		std::string header(12, '\0');
		put_u32(header, 0, t.mode);
		put_u32(header, 4, bs);
		put_u32(header, 8, uint32_t(data.size()));
		file += header;
		// Collected apart, since the whole table precedes the first block and a size is known only
		// once its tool has run.
		std::string table, blocks;
		// 2500 / 1000 + 1 = 3 rounds, with pieces of 1000, 1000 and 500 bytes.
		for (uint32_t i = 0; i < data.size() / bs + 1; i++) {
			size_t from = i * bs;
			size_t n = std::min<size_t>(bs, data.size() - from);
			dir.write("plain", std::string(data.begin() + from, data.begin() + from + n));
			std::string cmd = std::string(t.command) + " '" + dir.file("plain") + "' > '" + dir.file("packed") + "'";
			ASSERT_EQ(std::system(cmd.c_str()), 0);
			std::string packed = tandu_test::read_file(dir.file("packed"));
			std::string size(4, '\0');
			put_u32(size, 0, uint32_t(packed.size()));
			table += size;
			blocks += packed;
		}
		dir.write("tool.bin", file + table + blocks + "TOOL");
		FileAccessCompressed *fa = open_read(path("tool.bin"), nullptr, "TOOL");
		ASSERT_NE(fa, nullptr);
		EXPECT_TRUE(read_all(fa) == data);
		memdelete(fa);
	}
}

TEST_F(FileAccessCompressedTest, Services) {
	FileAccessCompressed fa;
	// Asks about a path, so it works on an object that has nothing open.
	EXPECT_FALSE(fa.file_exists(path("nothing")));
	write(path("s.bin"), pattern(10, 6));
	EXPECT_TRUE(fa.file_exists(path("s.bin")));
	EXPECT_EQ(fa.get_path(), String());
}

} // namespace

namespace {

TEST(FileAccessCompressedFull, WriteFailuresAreReported) {
	tandu_test::TempDir dir;
	// Each byte carries two random bits, so 100000 of them cannot shrink below about 25000 bytes,
	// and the file is sure to pass the limit of 1000 set below.
	FileAccessCompressedBytes data = pattern(100000, 8);
	FileAccessCompressed *fa = memnew(FileAccessCompressed);
	fa->configure("TCMP", Compression::MODE_FASTLZ, 4096);
	ASSERT_EQ(fa->reopen(String::utf8(dir.file("full.bin").c_str()), FileAccess::WRITE), OK);
	fa->store_buffer(data.data(), int(data.size()));
	tandu_test::ReportCapture capture;
	{
		// The limit covers the delete, because that is when the compressed data is written.
		tandu_test::FileSizeLimitScope limit(1000);
		memdelete(fa);
	}
	// The base file reports its failed write; the wrapper says what it means.
	std::vector<std::string> m = capture.messages();
	EXPECT_NE(std::find(m.begin(), m.end(), "Writing a compressed file failed: its content is incomplete."), m.end());
}

} // namespace
