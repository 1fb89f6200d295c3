/*
 * Checks a wrapper that encrypts a whole file over a base FileAccess. The fixture's write() and
 * read() carry content through it with a given key, and other tests inspect or change the raw
 * bytes. These have a 32-byte header, made of magic, mode, the MD5 of the plain content and a
 * 64-bit plain length, and then cipher text in blocks of 16 bytes. After a successful open the
 * base belongs to the wrapper, and deleting a writer stores the content.
 */
#include "core/io/file_access_encrypted.h"

#include "support/file_size_limit_scope.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

typedef std::vector<uint8_t> FileAccessEncryptedBytes;

// Counts up from p_first, so two keys with different first bytes differ in every position. Sizes
// other than 32 are there to be refused.
Vector<uint8_t> make_key(uint8_t p_first, int p_size = 32) {
	Vector<uint8_t> key;
	for (int i = 0; i < p_size; i++) {
		key.push_back(uint8_t(p_first + i));
	}
	return key;
}

std::string hex(const std::string &p_bytes) {
	static const char *digits = "0123456789abcdef";
	std::string out;
	// The unsigned type matters: where char is signed, a byte from 0x80 up would give a negative
	// index.
	for (unsigned char c : p_bytes) {
		out += digits[c >> 4];
		out += digits[c & 15];
	}
	return out;
}

class FileAccessEncryptedTest : public ::testing::Test {
protected:
	tandu_test::TempDir dir;

	String path(const char *p_name) {
		return String::utf8(dir.file(p_name).c_str());
	}

	void write(const char *p_name, const std::string &p_plain, const Vector<uint8_t> &p_key) {
		FileAccess *base = FileAccess::open(path(p_name), FileAccess::WRITE);
		ASSERT_NE(base, nullptr);
		FileAccessEncrypted *fa = memnew(FileAccessEncrypted);
		ASSERT_EQ(fa->open_and_parse(base, p_key, FileAccessEncrypted::MODE_WRITE_AES256), OK);
		fa->store_buffer((const uint8_t *)p_plain.data(), int(p_plain.size()));
		memdelete(fa);
	}

	// The plain content, or the error of the open.
	Error read(const char *p_name, const Vector<uint8_t> &p_key, std::string &r_plain) {
		FileAccess *base = FileAccess::open(path(p_name), FileAccess::READ);
		EXPECT_NE(base, nullptr);
		FileAccessEncrypted *fa = memnew(FileAccessEncrypted);
		Error err = fa->open_and_parse(base, p_key, FileAccessEncrypted::MODE_READ);
		if (err != OK) {
			memdelete(fa);
			memdelete(base); // Refused: still the caller's.
			return err;
		}
		// The size is the plain length, so padding does not reach the caller. For an empty file
		// the read asks for 0 bytes, and &r_plain[0] is still valid, as it refers to the
		// terminator.
		r_plain.assign(fa->get_len(), '\0');
		EXPECT_EQ(fa->get_buffer((uint8_t *)&r_plain[0], int(r_plain.size())), int(r_plain.size()));
		memdelete(fa);
		return OK;
	}
};

TEST_F(FileAccessEncryptedTest, FileLayout) {
	write("five.bin", "hello", make_key(1));
	std::string file = tandu_test::read_file(dir.file("five.bin"));
	// Five bytes are padded to one block: 32 + 16 = 48. The length field keeps the 5, so a reader
	// can tell content from padding.
	ASSERT_EQ(file.size(), 48u);
	EXPECT_EQ(file.substr(0, 4), "TUEC");
	EXPECT_EQ(hex(file.substr(4, 4)), "01000000");
	EXPECT_EQ(hex(file.substr(8, 16)), "5d41402abc4b2a76b9719d911017c592"); // MD5 of "hello".
	EXPECT_EQ(hex(file.substr(24, 8)), "0500000000000000");

	std::string plain;
	ASSERT_EQ(read("five.bin", make_key(1), plain), OK);
	EXPECT_EQ(plain, "hello");

	write("empty.bin", "", make_key(1));
	file = tandu_test::read_file(dir.file("empty.bin"));
	// No content means no cipher block, so the header is the whole file.
	ASSERT_EQ(file.size(), 32u);
	EXPECT_EQ(hex(file.substr(8, 16)), "d41d8cd98f00b204e9800998ecf8427e");
	EXPECT_EQ(hex(file.substr(24, 8)), "0000000000000000");
	ASSERT_EQ(read("empty.bin", make_key(1), plain), OK);
	EXPECT_EQ(plain, "");
}

TEST_F(FileAccessEncryptedTest, CipherIsAes256) {
	// The FIPS 197 example: key 00..1f, block 00112233..ff.
	const char block[] = "\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff";
	// The size is passed because the block begins with a zero byte, where a C string would end.
	write("fips.bin", std::string(block, 16), make_key(0));
	std::string file = tandu_test::read_file(dir.file("fips.bin"));
	// Content of exactly 16 bytes gets no extra padding block.
	ASSERT_EQ(file.size(), 48u);
	EXPECT_EQ(hex(file.substr(32, 16)), "8ea2b7ca516745bfeafc49904b496089");
}

// 5000 is not a multiple of 16: 312 blocks hold 4992 bytes, and the last 8 need one more, partly
// filled with padding.
TEST_F(FileAccessEncryptedTest, LongContentRoundTrips) {
	std::string text;
	for (int i = 0; i < 5000; i++) {
		text += char('a' + i % 26);
	}
	write("long.bin", text, make_key(9));
	std::string plain;
	ASSERT_EQ(read("long.bin", make_key(9), plain), OK);
	EXPECT_EQ(plain, text);
}

TEST_F(FileAccessEncryptedTest, RefusedFiles) {
	write("good.bin", "secret data", make_key(3));
	const std::string good = tandu_test::read_file(dir.file("good.bin"));
	std::string plain;

	// A wrong key is noticed by its result: it decrypts to other bytes, whose MD5 does not match
	// the stored one. The error is therefore the same as for altered cipher text.
	EXPECT_REPORT(EXPECT_EQ(read("good.bin", make_key(4), plain), ERR_FILE_CORRUPT), "Condition ' String::md5(md5.digest) != String::md5(md5d) ' is true. returned: ERR_FILE_CORRUPT");

	struct Case {
		const char *name;
		std::string bytes;
		Error error;
		const char *report;
	};
	std::string flipped = good;
	// Byte 8 of the cipher text. The content has 11 bytes and fills one block, so the good file is
	// 48 bytes long.
	flipped[40] ^= 1;
	std::string mode0 = good;
	mode0[4] = 0;
	std::string mode2 = good;
	mode2[4] = 2;
	std::string mode_high = good;
	// The mode must be read as unsigned. As a signed number this word would be -1 and slip under a
	// check for values that are too large.
	mode_high.replace(4, 4, "\xFF\xFF\xFF\xFF");
	std::string magic = good;
	magic[0] = 'X';
	std::string huge = good;
	// Byte 31 is the highest of the 64-bit length, which puts the value far beyond
	// MAX_PLAIN_LENGTH.
	huge[31] = 0x7F;
	std::string long32 = good;
	// Bytes F0 00 00 7F make a length of 0x7F0000F0. It passes the MAX_PLAIN_LENGTH check, so the
	// comparison with the file size has to refuse it.
	long32[24] = char(0xF0);
	long32[27] = 0x7F;
	// Of the two cut files, the one of 40 bytes has a full header but needs at least 32 + 11 = 43.
	// The one of 20 bytes ends inside the MD5, so reading the length runs into the end of the
	// file.
	const Case cases[] = {
		{ "altered cipher text", flipped, ERR_FILE_CORRUPT, "Condition ' String::md5(md5.digest) != String::md5(md5d) ' is true. returned: ERR_FILE_CORRUPT" },
		{ "mode 0", mode0, ERR_FILE_CORRUPT, "Condition ' mode == 0 ' is true. returned: ERR_FILE_CORRUPT" },
		{ "mode 2", mode2, ERR_FILE_CORRUPT, "Index mode=2 out of size (MODE_MAX=2)" },
		{ "mode word beyond every mode", mode_high, ERR_FILE_CORRUPT, "Index mode=4294967295 out of size (MODE_MAX=2)" },
		{ "not the magic", magic, ERR_FILE_UNRECOGNIZED, "Condition ' magic != 0x43455554 ' is true. returned: ERR_FILE_UNRECOGNIZED" },
		{ "truncated", good.substr(0, 40), ERR_FILE_CORRUPT, "Condition ' p_base->get_len() < base + length ' is true. returned: ERR_FILE_CORRUPT" },
		{ "length beyond 32 bits", huge, ERR_FILE_CORRUPT, "Condition ' p_base->eof_reached() || length > MAX_PLAIN_LENGTH ' is true. returned: ERR_FILE_CORRUPT" },
		{ "length beyond the file", long32, ERR_FILE_CORRUPT, "Condition ' p_base->get_len() < base + length ' is true. returned: ERR_FILE_CORRUPT" },
		{ "header cut short", good.substr(0, 20), ERR_FILE_CORRUPT, "Condition ' p_base->eof_reached() || length > MAX_PLAIN_LENGTH ' is true. returned: ERR_FILE_CORRUPT" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		dir.write("bad.bin", c.bytes);
		EXPECT_REPORT(EXPECT_EQ(read("bad.bin", make_key(3), plain), c.error), c.report);
	}
}

TEST_F(FileAccessEncryptedTest, KeysAndPasswords) {
	FileAccess *base = FileAccess::open(path("k.bin"), FileAccess::WRITE);
	ASSERT_NE(base, nullptr);
	FileAccessEncrypted *fa = memnew(FileAccessEncrypted);
	// A refused open leaves base with the caller and fa unopened, so both serve again in each
	// round and for the password open after the loop.
	for (int size : { 31, 33, 0 }) {
		EXPECT_REPORT(EXPECT_EQ(fa->open_and_parse(base, make_key(0, size), FileAccessEncrypted::MODE_WRITE_AES256), ERR_INVALID_PARAMETER), "Condition ' p_key.size() != 32 ' is true. returned: ERR_INVALID_PARAMETER");
	}
	ASSERT_EQ(fa->open_and_parse_password(base, "swordfish", FileAccessEncrypted::MODE_WRITE_AES256), OK);
	// This key has the right size, so the file already open is the reason for the refusal.
	EXPECT_REPORT(EXPECT_EQ(fa->open_and_parse(base, make_key(0), FileAccessEncrypted::MODE_WRITE_AES256), ERR_ALREADY_IN_USE), "Condition ' file != __null ' is true. returned: ERR_ALREADY_IN_USE");
	fa->store_string("by password");
	memdelete(fa);

	// The key of a password is the 32 characters of its MD5 text.
	String md5 = String("swordfish").md5_text();
	Vector<uint8_t> key;
	// One key byte for each hex character, 32 in all, and not the 16 raw bytes of the digest.
	for (int i = 0; i < 32; i++) {
		key.push_back(uint8_t(md5[i]));
	}
	std::string plain;
	ASSERT_EQ(read("k.bin", key, plain), OK);
	EXPECT_EQ(plain, "by password");
}

TEST_F(FileAccessEncryptedTest, PositionsAndDirections) {
	write("p.bin", "0123456789", make_key(5));
	FileAccess *base = FileAccess::open(path("p.bin"), FileAccess::READ);
	FileAccessEncrypted *fa = memnew(FileAccessEncrypted);
	ASSERT_EQ(fa->open_and_parse(base, make_key(5), FileAccessEncrypted::MODE_READ), OK);

	// A reader's seek past the end is not refused but stops at the length.
	fa->seek(100);
	EXPECT_EQ(fa->get_position(), 10u);
	fa->seek(4);
	EXPECT_EQ(fa->get_8(), '4');
	fa->seek_end(-3);
	EXPECT_EQ(fa->get_8(), '7');
	fa->seek_end(-50); // Compared unsigned: lands at the end.
	EXPECT_EQ(fa->get_position(), 10u);
	EXPECT_EQ(fa->get_8(), 0);
	EXPECT_TRUE(fa->eof_reached());
	EXPECT_EQ(fa->get_error(), ERR_FILE_EOF);

	// Bytes 7, 8 and 9 are left, so 3 of the 8 asked for arrive and the same call sets the end
	// flag.
	fa->seek(7);
	uint8_t buf[8];
	EXPECT_EQ(fa->get_buffer(buf, 8), 3);
	EXPECT_TRUE(fa->eof_reached());

	EXPECT_REPORT(fa->store_8(1), "Condition ' !writing ' is true.");
	EXPECT_REPORT(fa->flush(), "Condition ' !writing ' is true.");
	memdelete(fa);

	// Writing: overwrite inside, append at the end.
	base = FileAccess::open(path("w.bin"), FileAccess::WRITE);
	fa = memnew(FileAccessEncrypted);
	ASSERT_EQ(fa->open_and_parse(base, make_key(5), FileAccessEncrypted::MODE_WRITE_AES256), OK);
	fa->store_string("abcdef");
	// X and Y replace e and f at 4 and 5; Z lands at 6 and makes the length 7.
	fa->seek(4);
	fa->store_string("XYZ");
	EXPECT_EQ(fa->get_len(), 7u);
	EXPECT_REPORT(EXPECT_EQ(fa->get_8(), 0), "Condition ' writing ' is true. returned: 0");
	memdelete(fa);
	std::string plain;
	ASSERT_EQ(read("w.bin", make_key(5), plain), OK);
	EXPECT_EQ(plain, "abcdXYZ");
}

} // namespace

namespace {

// A full disk: the failed writes are reported, not passed over in silence.
TEST(FileAccessWrappers, WriteFailuresAreReported) {
	tandu_test::TempDir dir;
	std::string big(100000, 'x');
	FileAccess *base = FileAccess::open(String::utf8(dir.file("full.bin").c_str()), FileAccess::WRITE);
	ASSERT_NE(base, nullptr);
	FileAccessEncrypted *fa = memnew(FileAccessEncrypted);
	ASSERT_EQ(fa->open_and_parse(base, make_key(1), FileAccessEncrypted::MODE_WRITE_AES256), OK);
	fa->store_buffer((const uint8_t *)big.data(), int(big.size()));
	tandu_test::ReportCapture capture;
	{
		// The content is written during the delete, so the limit has to cover that. Encryption
		// does not shrink the 100000 bytes, so the write is sure to pass 1000.
		tandu_test::FileSizeLimitScope limit(1000);
		memdelete(fa);
	}
	// The base file reports its failed write; the wrapper says what it means.
	std::vector<std::string> m = capture.messages();
	EXPECT_NE(std::find(m.begin(), m.end(), "Writing an encrypted file failed: its content is incomplete."), m.end());
}

} // namespace
