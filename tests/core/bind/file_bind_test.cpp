/*
 * Drives the script-facing _File through real files in a temporary directory: plain, compressed
 * and encrypted. Each test opens the one _File by a path inside that directory, writes or reads
 * through it, and often compares the raw bytes on disk, read without _File. The same object is
 * reused for several files, so close() comes before the next open wherever the written bytes must
 * be complete. Refusals are checked twice over, by the exact report and by the state left behind:
 * position, open flag or file contents.
 */
#include "core/bind/file_bind.h"

#include "core/class_db.h"
#include "support/file_test_util.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace tandu_test;

namespace {

// Gives each test its own directory and its own unopened _File. The file is declared after dir, so
// its handle is dropped before the directory object is destroyed.
class FileBindTest : public ::testing::Test {
protected:
	TempDir dir;
	Ref<_File> file;

	void SetUp() override { file.instance(); }
	String path(const char *p_name) const { return str(dir.file(p_name)); }
	std::string bytes(const char *p_name) const { return read_file(dir.file(p_name)); }
};

TEST_F(FileBindTest, AClosedFileReportsAndAnswersNeutralValues) {
	EXPECT_FALSE(file->is_open());
	// Asking for the error state is allowed on a closed file and, like close(), makes no report;
	// the reads and writes between them do.
	EXPECT_NO_REPORT(EXPECT_EQ(file->get_error(), ERR_UNCONFIGURED));
	EXPECT_REPORT(EXPECT_EQ(file->get_8(), 0), "Condition ' !f ' is true. returned: 0");
	EXPECT_REPORT(EXPECT_FALSE(file->eof_reached()), "Condition ' !f ' is true. returned: false");
	EXPECT_REPORT(file->get_path(), "Condition ' !f ' is true. returned: \"\"");
	EXPECT_REPORT(file->get_line(), "Condition ' !f ' is true. returned: String()");
	EXPECT_REPORT(file->get_csv_line(), "Condition ' !f ' is true. returned: Vector<String>()");
	EXPECT_REPORT(file->get_buffer(4), "Condition ' !f ' is true. returned: data");
	EXPECT_REPORT(file->get_var(), "Condition ' !f ' is true. returned: Variant()");
	EXPECT_REPORT(file->store_32(1), "Condition ' !f ' is true.");
	EXPECT_NO_REPORT(file->close());
}

TEST_F(FileBindTest, TheEndianFlagOutlivesClosingAndReachesEachKindOfFile) {
	// Set before any file is open, so the object has to remember the flag and hand it to the file
	// it opens.
	file->set_endian_swap(true);
	ASSERT_EQ(file->open(path("big"), _File::WRITE), OK);
	file->store_32(1);
	file->close();
	// The swap puts the high byte first, so 1 is stored as 00 00 00 01. The length is given
	// because the text starts with NUL bytes.
	EXPECT_EQ(bytes("big"), std::string("\x00\x00\x00\x01", 4));
	EXPECT_TRUE(file->get_endian_swap());

	// A compressed file starts little-endian whatever the flag says.
	ASSERT_EQ(file->open_compressed(path("packed"), _File::WRITE, _File::COMPRESSION_ZSTD), OK);
	// A compressed file has no path to give: the answer is empty without the file being closed.
	EXPECT_EQ(u8(file->get_path()), "");
	file->store_32(1);
	file->close();
	ASSERT_EQ(file->open_compressed(path("packed"), _File::READ, _File::COMPRESSION_FASTLZ), OK);
	// Changing the flag on an open file takes effect at once for the next read, and the 1 stored
	// little-endian above comes back as 1.
	file->set_endian_swap(false);
	EXPECT_EQ(file->get_32(), 1u);
	file->close();
	EXPECT_EQ(bytes("packed").substr(0, 4), "TCPF");
	// Compressed files cannot be opened for reading and writing in place; the call fails and
	// leaves the object closed.
	EXPECT_EQ(file->open_compressed(path("packed"), _File::READ_WRITE), ERR_UNAVAILABLE);
	EXPECT_FALSE(file->is_open());
}

// The mode is used only when the file is closed: one outside the list is
// refused at the opening, before the file is emptied. Reading takes the
// file's own mode and ignores the argument.
TEST_F(FileBindTest, CompressionModesOutsideTheListAreRefusedBeforeWriting) {
	// A valid file is written first, so a wrong opening that empties it would show in its bytes.
	ASSERT_EQ(file->open_compressed(path("packed"), _File::WRITE, _File::COMPRESSION_DEFLATE), OK);
	file->store_string("kept");
	file->close();
	const std::string stored = bytes("packed");

	// Covers the first value past the list, a negative one and a large one, in both modes that
	// would empty the file.
	const struct {
		_File::ModeFlags mode;
		int compression;
		const char *report;
	} cases[] = {
		{ _File::WRITE, 4, "File.open_compressed: compression mode 4 is not one of 0 (FastLZ), 1 (deflate), 2 (Zstandard) and 3 (gzip); nothing is opened." },
		{ _File::WRITE_READ, -1, "File.open_compressed: compression mode -1 is not one of 0 (FastLZ), 1 (deflate), 2 (Zstandard) and 3 (gzip); nothing is opened." },
		{ _File::WRITE, 1 << 20, "File.open_compressed: compression mode 1048576 is not one of 0 (FastLZ), 1 (deflate), 2 (Zstandard) and 3 (gzip); nothing is opened." },
	};
	for (const auto &c : cases) {
		EXPECT_REPORT(EXPECT_EQ(file->open_compressed(path("packed"), c.mode, _File::CompressionMode(c.compression)), ERR_INVALID_PARAMETER), c.report);
		EXPECT_FALSE(file->is_open());
	}
	EXPECT_EQ(bytes("packed"), stored);

	ASSERT_EQ(file->open_compressed(path("packed"), _File::READ, _File::CompressionMode(9)), OK);
	EXPECT_EQ(u8(file->get_as_text()), "kept");
}

// Seeks before the start move nothing, with a report: a plain file ignored
// them silently and the next write went to the old position.
TEST_F(FileBindTest, SeeksBeforeTheStartAreRefusedAndThePositionStays) {
	dir.write("five", "hello");
	ASSERT_EQ(file->open(path("five"), _File::READ_WRITE), OK);
	// Any position but 0 will do here: a refused seek that went to the start would then be
	// noticed.
	file->seek(2);
	EXPECT_REPORT(file->seek(-1), "Condition ' p_position < 0 ' is true.");
	EXPECT_REPORT(file->seek(INT64_MIN), "Condition ' p_position < 0 ' is true.");
	// The file has 5 bytes, so -6 would land one byte before the start. -5 is the lowest offset
	// accepted and lands on 0.
	EXPECT_REPORT(file->seek_end(-6), "Condition ' p_position < -length ' is true.");
	// INT64_MIN has no positive counterpart. The condition negates the length, not the position,
	// so it holds for this value too.
	EXPECT_REPORT(file->seek_end(INT64_MIN), "Condition ' p_position < -length ' is true.");
	EXPECT_EQ(file->get_position(), 2);
	// Written at the kept position 2, this turns the first l into L; the final text would differ
	// had any refused seek moved it.
	file->store_8('L');
	EXPECT_NO_REPORT(file->seek_end(-5));
	EXPECT_EQ(file->get_position(), 0);
	file->store_8('H');
	file->close();
	EXPECT_EQ(bytes("five"), "HeLlo");

	// Encrypted and compressed files are refused alike.
	ASSERT_EQ(file->open_compressed(path("packed"), _File::WRITE), OK);
	file->store_string("abc");
	EXPECT_REPORT(file->seek_end(-4), "Condition ' p_position < -length ' is true.");
	EXPECT_EQ(file->get_position(), 3);
	file->close();
	Vector<uint8_t> key;
	// An encrypted file takes a key of exactly 32 bytes.
	ASSERT_EQ(key.resize(32), OK);
	ASSERT_EQ(file->open_encrypted(path("secret"), _File::WRITE, key), OK);
	file->store_string("abc");
	EXPECT_REPORT(file->seek(-1), "Condition ' p_position < 0 ' is true.");
	EXPECT_REPORT(file->seek_end(-4), "Condition ' p_position < -length ' is true.");
	EXPECT_EQ(file->get_position(), 3);
}

TEST_F(FileBindTest, BuffersStopAtTheEndOfTheFile) {
	dir.write("four", "abcd");
	ASSERT_EQ(file->open(path("four"), _File::READ), OK);
	EXPECT_EQ(file->get_buffer(0).size(), 0);
	// Reading nothing must not count as reaching the end, even though nothing came back.
	EXPECT_FALSE(file->eof_reached());
	EXPECT_REPORT(EXPECT_EQ(file->get_buffer(-1).size(), 0), "Condition ' p_length < 0 ' is true. returned: data");
	// Asks for 10 bytes of a 4-byte file: the buffer is cut to what was read, and the short read
	// sets the end flag.
	PoolVector<uint8_t> got = file->get_buffer(10);
	EXPECT_EQ(got.size(), 4);
	EXPECT_EQ(got[3], 'd');
	EXPECT_TRUE(file->eof_reached());
}

TEST_F(FileBindTest, ValuesRoundTripAndDamagedLengthsAreRefusedWithoutAllocating) {
	ASSERT_EQ(file->open(path("vars"), _File::WRITE_READ), OK);
	file->store_var(1);
	file->store_var("text");
	// Both values were written one after the other, so going back to 0 reads them in the same
	// order; each carries its own length.
	file->seek(0);
	EXPECT_EQ(int64_t(file->get_var()), 1);
	EXPECT_EQ(u8(file->get_var()), "text");
	file->close();

	// A length near 2 GiB in a 12-byte file reads what is there and refuses it.
	dir.write("damaged", std::string("\xF0\xFF\xFF\x7F", 4) + "12345678");
	ASSERT_EQ(file->open(path("damaged"), _File::READ), OK);
	// The length bytes are little-endian 0x7FFFFFF0, or 2147483632, while 8 bytes follow them. The
	// short buffer no longer matches the length, and Nil comes back.
	EXPECT_REPORT(EXPECT_EQ(file->get_var().get_type(), Variant::NIL), "Condition ' (uint32_t)buff.size() != len ' is true. returned: Variant()");
	file->close();
	// Lengths of 2 GiB and more are negative as a buffer length.
	dir.write("negative", std::string("\x00\x00\x00\x80", 4) + "1234");
	ASSERT_EQ(file->open(path("negative"), _File::READ), OK);
	// 0x80000000 becomes -2147483648 as a signed length. The buffer read refuses it first and
	// returns nothing, then get_var() finds 0 bytes where it wanted 2147483648, hence two reports
	// in this order.
	EXPECT_REPORTS(file->get_var(), "Condition ' p_length < 0 ' is true. returned: data", "Condition ' (uint32_t)buff.size() != len ' is true. returned: Variant()");
}

TEST_F(FileBindTest, TextCsvAndPascalStrings) {
	struct TextCase {
		std::string content;
		std::string text;
	};
	const TextCase texts[] = {
		{ "a\r\nb", "a\nb" },
		{ "a\n", "a\n" },
		{ "", "" },
		{ std::string("a\0b", 3), "a\nb" },
	};
	for (const TextCase &c : texts) {
		dir.write("text", c.content);
		ASSERT_EQ(file->open(path("text"), _File::READ), OK);
		// Moves off the start, so the test can tell that get_as_text() reads the whole file from
		// the beginning and then returns to where it was.
		file->get_8();
		const int64_t before = file->get_position();
		EXPECT_EQ(u8(file->get_as_text()), c.text);
		EXPECT_EQ(file->get_position(), before);
		file->close();
	}

	dir.write("csv", "a,\"b,c\",d\n\"x\"\"y\",\"\"\"\"\n\"two\nlines\",z\n,\"\",e\n");
	ASSERT_EQ(file->open(path("csv"), _File::READ), OK);
	// A comma or a newline inside quotes belongs to the field, so "two\nlines" spans two lines of
	// the file but is one value. After the last newline one more call gives a row with a single
	// empty field.
	const std::vector<std::vector<std::string>> rows = {
		{ "a", "b,c", "d" },
		// A doubled quote is one quote, inside quotes or out: four make two.
		{ "x\"y", "\"\"" },
		{ "two\nlines", "z" },
		{ "", "\"", "e" },
		{ "" },
	};
	for (const std::vector<std::string> &row : rows) {
		Vector<String> got = file->get_csv_line();
		ASSERT_EQ(got.size(), (int)row.size());
		for (int i = 0; i < got.size(); i++) {
			EXPECT_EQ(u8(got[i]), row[i]);
		}
	}
	EXPECT_REPORT(file->get_csv_line(",,"), "Condition ' p_delim.length() != 1 ' is true. returned: Vector<String>()");
	file->close();

	ASSERT_EQ(file->open(path("out.csv"), _File::WRITE), OK);
	Vector<String> values;
	values.push_back("a,b");
	values.push_back("say \"hi\"");
	values.push_back("plain");
	// Only fields that need it are quoted: a comma or a quote wraps the field, and inner quotes
	// are doubled. The word plain is written bare.
	file->store_csv_line(values);
	Vector<String> quote;
	quote.push_back("\"");
	file->store_csv_line(quote);
	// The length is stored as 32 bits and counts UTF-8 bytes, not characters: this one character
	// is stored as length 2 and two bytes.
	file->store_pascal_string(String::utf8("\xC3\xA9"));
	file->close();
	const char expected[] = "\"a,b\",\"say \"\"hi\"\"\",plain\n\"\"\"\"\n\x02\x00\x00\x00\xC3\xA9";
	// The expected bytes contain NULs, so the length comes from the array size, less its closing
	// NUL; a length found by searching for NUL would stop too early.
	EXPECT_EQ(bytes("out.csv"), std::string(expected, sizeof(expected) - 1));
	ASSERT_EQ(file->open(path("out.csv"), _File::READ), OK);
	file->get_line();
	EXPECT_EQ(u8(file->get_csv_line()[0]), "\"\"");
	// The string starts right after the second line's newline, so this also shows that the row
	// reader consumed that newline and no more.
	EXPECT_EQ(u8(file->get_pascal_string()), "\xC3\xA9");
}

TEST_F(FileBindTest, EncryptedFilesCheckTheirKeyAndPassword) {
	// A key of the wrong length is refused before the file is opened, so a
	// file opened to be written keeps what it held.
	dir.write("secret", "kept");
	// An empty key, one of half the length and one a byte too long, each tried in three modes, two
	// of which would empty the file.
	for (int size : { 0, 16, 33 }) {
		Vector<uint8_t> bad_key;
		ASSERT_EQ(bad_key.resize(size), OK);
		for (_File::ModeFlags mode : { _File::WRITE, _File::WRITE_READ, _File::READ }) {
			EXPECT_REPORT(EXPECT_EQ(file->open_encrypted(path("secret"), mode, bad_key), ERR_INVALID_PARAMETER), "Condition ' p_key.size() != 32 ' is true. returned: ERR_INVALID_PARAMETER");
			EXPECT_FALSE(file->is_open());
		}
	}
	EXPECT_EQ(bytes("secret"), "kept");

	ASSERT_EQ(file->open_encrypted_pass(path("secret"), _File::WRITE, "hunter2"), OK);
	file->store_string("hidden");
	file->close();
	// The stored file starts with its own mark, which is what lets a file of another kind be told
	// apart at the end of this test.
	EXPECT_EQ(bytes("secret").substr(0, 4), "TUEC");
	ASSERT_EQ(file->open_encrypted_pass(path("secret"), _File::READ, "hunter2"), OK);
	EXPECT_EQ(u8(file->get_as_text()), "hidden");
	file->close();
	// The mark is there but the content does not check out with this password, so the error is
	// corruption rather than an unknown format.
	EXPECT_EQ(file->open_encrypted_pass(path("secret"), _File::READ, "wrong"), ERR_FILE_CORRUPT);
	EXPECT_FALSE(file->is_open());

	dir.write("plain", "not encrypted at all");
	Vector<uint8_t> key;
	ASSERT_EQ(key.resize(32), OK);
	// The key has the right length, so the refusal comes from the file, which lacks the mark.
	EXPECT_EQ(file->open_encrypted(path("plain"), _File::READ, key), ERR_FILE_UNRECOGNIZED);
}

TEST_F(FileBindTest, PositionsAreSixtyFourBitAndPathQueriesNeedNoOpenFile) {
	dir.write("ten", "0123456789");
	ASSERT_EQ(file->open(path("ten"), _File::READ), OK);
	// A position past 4 GiB is kept whole, not cut to its low 32 bits (which
	// would land on byte 5): there is nothing to read there.
	file->seek((int64_t(1) << 32) + 5);
	EXPECT_EQ(file->get_position(), (int64_t(1) << 32) + 5);
	// A read past the end gives 0, the same as a real zero byte; only eof_reached() tells the two
	// apart.
	EXPECT_EQ(file->get_8(), 0);
	EXPECT_TRUE(file->eof_reached());
	file->seek_end(-2);
	// Two bytes before the end of ten is index 8, which holds the character 8.
	EXPECT_EQ(file->get_8(), '8');
	file->close();
	// The file was closed just above: these queries take a path and use no open file. A missing
	// file gives an empty digest, not an error value.
	EXPECT_EQ(u8(file->get_md5(path("missing"))), "");
	EXPECT_EQ(u8(file->get_md5(path("ten"))), "781e5e245d69b566979b86e28d23f2c7");
	EXPECT_TRUE(file->file_exists(path("ten")));
	EXPECT_FALSE(file->file_exists(path("missing")));
	// Scripts see the mode by this name and number, so the value is part of the interface.
	EXPECT_EQ(ClassDB::get_integer_constant("_File", "WRITE_READ"), 7);
}

} // namespace
