// The file layer's own algorithms (typed values, lines, tokens, CSV, strings,
// digests, whole-file services, path mapping), run over real temporary
// files through the Unix back-end that start-up installs.

#include "core/os/file_access.h"

#include "core/os/dir_access.h"
#include "drivers/unix/file_access_unix.h"

#include "support/file_test_util.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tandu_test;

namespace {

// GoogleTest builds a new fixture for every test, so each test has its own TempDir and may reuse
// file names. Within one test, reader() with its default name writes the same path again, so
// finish with the earlier file before asking for the next.
class FileAccessTest : public ::testing::Test {
protected:
	TempDir dir;

	// A file with these bytes, opened for reading.
	FileAccess *reader(const std::string &p_bytes, const std::string &p_name = "in.bin") {
		dir.write(p_name, p_bytes);
		Error err = FAILED;
		// EXPECT_EQ is used because the ASSERT macros can't appear in a function that returns a
		// value; after a failed open the caller still gets the pointer. The caller owns it, and
		// the tests wrap it in a FileScope.
		FileAccess *f = FileAccess::open(str(dir.file(p_name)), FileAccess::READ, &err);
		EXPECT_EQ(err, OK);
		return f;
	}

	// Runs p_write on a fresh file and answers the bytes written.
	template <class F>
	std::string written(F p_write) {
		std::string path = dir.file("out.bin");
		FileScope f(FileAccess::open(str(path), FileAccess::WRITE));
		EXPECT_TRUE(f);
		p_write(f.f);
		// Closed by hand before the read: the return value is built before the scope's destructor
		// runs, so bytes still buffered by the writer would otherwise be missing from it.
		f.f->close();
		return read_file(path);
	}
};

TEST_F(FileAccessTest, LinesEndAtLineFeedOrZeroAndDropCarriageReturns) {
	FileScope f(reader(std::string("a\r\nb", 4)));
	EXPECT_EQ(u8(f->get_line()), "a");
	EXPECT_EQ(u8(f->get_line()), "b");
	// The last line has no line feed, so reading it runs into the end of the file and sets the
	// flag at once.
	EXPECT_TRUE(f->eof_reached());

	FileScope g(reader("one\ntwo\n"));
	EXPECT_EQ(u8(g->get_line()), "one");
	EXPECT_EQ(u8(g->get_line()), "two");
	// Here a line feed ended "two", so the end has not been touched yet. One more get_line()
	// answers an empty line and only then sets the flag, which a loop that runs until
	// eof_reached() has to expect.
	EXPECT_FALSE(g->eof_reached());
	EXPECT_EQ(u8(g->get_line()), "");
	EXPECT_TRUE(g->eof_reached());

	// The explicit length keeps the zero byte; built from the literal alone, the string would stop
	// after "ab".
	FileScope z(reader(std::string("ab\0cd", 5)));
	EXPECT_EQ(u8(z->get_line()), "ab");
	EXPECT_EQ(u8(z->get_line()), "cd");
}

TEST_F(FileAccessTest, LongLinesAndUtf8SurviveWhole) {
	std::string longline(1000, 'x');
	// The two-byte é comes after 1000 plain bytes, so a line cut at some smaller buffer size, or
	// turned into characters byte by byte, would not compare equal.
	longline += "é";
	FileScope f(reader(longline + "\nnext"));
	EXPECT_EQ(u8(f->get_line()), longline);
	EXPECT_EQ(u8(f->get_line()), "next");
}

TEST_F(FileAccessTest, TokensAreSeparatedByBlanksAndControlBytes) {
	// The leading blanks yield no empty token, and "bar" is ended by the end of the file alone. An
	// empty answer therefore means that no token is left.
	FileScope f(reader("  foo\tbar"));
	EXPECT_EQ(u8(f->get_token()), "foo");
	EXPECT_EQ(u8(f->get_token()), "bar");
	EXPECT_EQ(u8(f->get_token()), "");
}

TEST_F(FileAccessTest, CsvRecordsFollowQuotes) {
	struct Case {
		std::string text;
		std::vector<std::string> fields;
	};
	// In the first row the comma inside quotes stays in the field and the doubled quote becomes
	// one. In the second the quote is still open at the line feed, so the next line joins the same
	// record. An empty line gives one empty field, not zero fields, and a field of just two quotes
	// reads as one quote character.
	const Case cases[] = {
		{ "a,\"b,c\",\"d\"\"e\"\n", { "a", "b,c", "d\"e" } },
		{ "\"two\nlines\",x\n", { "two\nlines", "x" } },
		{ "\n", { "" } },
		{ "\"\"\n", { "\"" } },
		{ "a,,b", { "a", "", "b" } },
	};
	for (const Case &c : cases) {
		FileScope f(reader(c.text));
		Vector<String> got = f->get_csv_line(",");
		std::vector<std::string> fields;
		for (int i = 0; i < got.size(); i++) {
			fields.push_back(u8(got[i]));
		}
		EXPECT_EQ(fields, c.fields) << c.text;
	}

	// With a tab as delimiter, the blank in "b c" is ordinary text.
	FileScope tab(reader("a\tb c\n"));
	Vector<String> got = tab->get_csv_line("\t");
	ASSERT_EQ(got.size(), 2);
	EXPECT_EQ(u8(got[1]), "b c");
}

// A stray quote leaves the record open to the end of the file: every line
// after it joins the one field. Counting the quotes of the whole record anew
// after each line took about a minute for these 50,000 lines.
TEST_F(FileAccessTest, CsvRecordLeftOpenRunsToTheEndOfALongFile) {
	const int lines = 50000;
	std::string text = "a,\"b";
	for (int i = 0; i < lines; i++) {
		text += "\nline";
	}
	FileScope f(reader(text + "\n"));
	Vector<String> got = f->get_csv_line(",");
	ASSERT_EQ(got.size(), 2);
	EXPECT_EQ(u8(got[0]), "a");
	// One character for "b", five for each "\nline", and one for the closing line feed, which also
	// joins the open field: 1 + 250000 + 1 = 250002.
	EXPECT_EQ(got[1].length(), 1 + lines * 5 + 1);
	EXPECT_TRUE(got[1].begins_with("b\nline\nline"));
	EXPECT_TRUE(f->eof_reached());
}

TEST_F(FileAccessTest, CsvDelimiterMustBeOneCharacter) {
	FileScope f(reader("a,b\n"));
	EXPECT_REPORT(EXPECT_EQ(f->get_csv_line("").size(), 0), "Condition ' p_delim.length() != 1 ' is true. returned: Vector<String>()");
	EXPECT_REPORT(EXPECT_EQ(f->get_csv_line(",,").size(), 0), "Condition ' p_delim.length() != 1 ' is true. returned: Vector<String>()");
	// The delimiter is checked before anything is read, so a refused call leaves the file at its
	// start and a correct call can still follow.
	EXPECT_EQ(f->get_position(), 0u);

	Vector<String> values;
	values.push_back("a");
	std::string out = written([&](FileAccess *w) {
		EXPECT_REPORT(w->store_csv_line(values, ""), "Condition ' p_delim.length() != 1 ' is true.");
	});
	EXPECT_EQ(out, "");
}

TEST_F(FileAccessTest, CsvOutputQuotesOnlyWhatNeedsIt) {
	Vector<String> values;
	values.push_back("a");
	values.push_back("b,c");
	values.push_back("x\"y");
	values.push_back("");
	values.push_back("l\nf");
	// The default delimiter is a comma. A value is quoted when it holds the delimiter, a quote or
	// a line feed, and a quote inside it is doubled. The empty value is written as nothing, which
	// leaves two commas side by side.
	EXPECT_EQ(written([&](FileAccess *w) { w->store_csv_line(values); }), "a,\"b,c\",\"x\"\"y\",,\"l\nf\"\n");
}

TEST_F(FileAccessTest, StringsAndLines) {
	EXPECT_EQ(written([](FileAccess *w) { w->store_string(""); }), "");
	EXPECT_EQ(written([](FileAccess *w) { w->store_line(""); }), "\n");
	EXPECT_EQ(written([](FileAccess *w) { w->store_line(String::utf8("é")); }), "é\n");
	// A Pascal string is a 32-bit count followed by the UTF-8 bytes, with no terminator. The count
	// is in bytes, not characters: é is one character but is stored with a count of 2.
	EXPECT_EQ(written([](FileAccess *w) { w->store_pascal_string(String::utf8("é")); }), std::string("\x02\x00\x00\x00\xC3\xA9", 6));

	FileScope f(reader(std::string("\x02\x00\x00\x00\xC3\xA9", 6)));
	EXPECT_EQ(u8(f->get_pascal_string()), "é");
}

TEST_F(FileAccessTest, PascalStringLongerThanTheFileIsRefused) {
	// A damaged length must not size a buffer or read beyond the file.
	FileScope f(reader(std::string("\xFF\xFF\xFF\xFF"
	                               "abc",
	                               7)));
	EXPECT_REPORT(EXPECT_EQ(u8(f->get_pascal_string()), ""), "Condition ' sl > remaining ' is true. returned: String()");

	// The closest length that must fail: four bytes are announced and three remain.
	FileScope g(reader(std::string("\x04\x00\x00\x00"
	                               "abc",
	                               7)));
	EXPECT_REPORT(EXPECT_EQ(u8(g->get_pascal_string()), ""), "Condition ' sl > remaining ' is true. returned: String()");
}

TEST_F(FileAccessTest, TypedValuesAreLittleEndianUnlessSwapped) {
	// 258 is 0x0102, so the low byte 02 comes first, then 01 and two zeros. With the swap on, the
	// same call writes 00 00 01 02.
	EXPECT_EQ(written([](FileAccess *w) { w->store_32(258); }), std::string("\x02\x01\x00\x00", 4));
	EXPECT_EQ(written([](FileAccess *w) {
		          w->set_endian_swap(true);
		          w->store_32(258);
	          }),
	          std::string("\x00\x00\x01\x02", 4));
	EXPECT_EQ(written([](FileAccess *w) { w->store_16(0x0102); }), std::string("\x02\x01", 2));
	EXPECT_EQ(written([](FileAccess *w) { w->store_64(0x0102030405060708ULL); }), std::string("\x08\x07\x06\x05\x04\x03\x02\x01", 8));
	EXPECT_EQ(written([](FileAccess *w) {
		          w->set_endian_swap(true);
		          w->store_64(0x0102030405060708ULL);
	          }),
	          std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
	EXPECT_EQ(written([](FileAccess *w) { w->store_float(1.0f); }), std::string("\x00\x00\x80\x3F", 4));

	FileScope f(reader(std::string("\x02\x01\x00\x00\x00\x00\x01\x02", 8)));
	EXPECT_EQ(f->get_32(), 258u);
	// The flag acts on the reads that follow it, so one open file can be read in both byte orders:
	// the second four bytes hold 258 with the high byte first.
	f->set_endian_swap(true);
	EXPECT_TRUE(f->get_endian_swap());
	EXPECT_EQ(f->get_32(), 258u);

	std::string both = written([](FileAccess *w) {
		w->store_double(-2.5);
		w->store_real(0.25f);
		// Written as eight bytes but read below with get_real() in double mode. If that call took
		// only four bytes, the 64-bit value after it would be read from the wrong place.
		w->store_double(1.5);
		// The top bit is set in the whole value and in its upper half, so a sign carried over
		// while the bytes are joined would show.
		w->store_64(0xFEDCBA9876543210ULL);
		w->store_16(65535);
	});
	FileScope g(reader(both));
	// Exact comparison is sound here, because -2.5, 0.25 and 1.5 have exact binary forms.
	EXPECT_EQ(g->get_double(), -2.5);
	EXPECT_EQ(g->get_real(), 0.25f);
	g->set_read_reals_as_double(true);
	EXPECT_EQ(g->get_real(), 1.5f);
	EXPECT_EQ(g->get_64(), 0xFEDCBA9876543210ULL);
	EXPECT_EQ(g->get_16(), 65535);
	// A read past the end answers 0, the same as a stored zero byte; only eof_reached() tells the
	// two apart.
	EXPECT_EQ(g->get_8(), 0);
	EXPECT_TRUE(g->eof_reached());
}

TEST_F(FileAccessTest, WholeFileAsText) {
	FileScope f(reader("héllo"));
	EXPECT_EQ(u8(f->get_as_utf8_string()), "héllo");

	// C3 opens a two-byte UTF-8 sequence, but "(" cannot continue one. The whole text is given up,
	// not just the bad byte.
	FileScope bad(reader("\xC3("));
	EXPECT_EQ(u8(bad->get_as_utf8_string()), "");
}

TEST_F(FileAccessTest, Digests) {
	dir.write("empty", "");
	dir.write("abc", "abc");
	EXPECT_EQ(u8(FileAccess::get_md5(str(dir.file("empty")))), "d41d8cd98f00b204e9800998ecf8427e");
	EXPECT_EQ(u8(FileAccess::get_md5(str(dir.file("abc")))), "900150983cd24fb0d6963f7d28e17f72");
	// A missing file gives an empty string, which differs from the digest of an empty file above.
	EXPECT_EQ(u8(FileAccess::get_md5(str(dir.file("missing")))), "");
	EXPECT_EQ(u8(FileAccess::get_sha256(str(dir.file("abc")))), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
	EXPECT_EQ(u8(FileAccess::get_sha256(str(dir.file("missing")))), "");

	// A file longer than one digest step is read whole.
	std::string big(100000, 'q');
	dir.write("big", big);
	dir.write("big_copy", big);
	EXPECT_EQ(FileAccess::get_md5(str(dir.file("big"))), str(big).md5_text());

	Vector<String> paths;
	paths.push_back(str(dir.file("abc")));
	paths.push_back(str(dir.file("missing")));
	paths.push_back(str(dir.file("abc")));
	// The contents run through one digest in list order, as if joined, and the digests of the
	// single files are not combined. The missing path is reported and skipped, and the path listed
	// twice counts twice, hence "abcabc".
	EXPECT_REPORT(EXPECT_EQ(u8(FileAccess::get_multiple_md5(paths)), u8(String("abcabc").md5_text())), "Condition ' !f ' is true. Continuing..:");
}

TEST_F(FileAccessTest, WholeFileServices) {
	dir.write("data", "xyz");
	String path = str(dir.file("data"));
	EXPECT_TRUE(FileAccess::exists(path));
	EXPECT_FALSE(FileAccess::exists(str(dir.file("none"))));
	// A directory does not count as an existing file.
	EXPECT_FALSE(FileAccess::exists(str(dir.path())));
	EXPECT_GT(FileAccess::get_modified_time(path), 0u);

	Vector<uint8_t> bytes = FileAccess::get_file_as_array(path);
	ASSERT_EQ(bytes.size(), 3);
	EXPECT_EQ(bytes[0], 'x');
	EXPECT_EQ(bytes[2], 'z');

	EXPECT_REPORT(EXPECT_EQ(FileAccess::get_file_as_array(str(dir.file("none"))).size(), 0), "Condition ' !f ' is true. returned: Vector<uint8_t>()");
}

TEST_F(FileAccessTest, OpenReportsTheBackEndsCode) {
	Error err = OK;
	// A failed open makes no report, so callers learn the reason only from the error argument. It
	// starts as OK to show that open() sets it.
	EXPECT_NO_REPORT(EXPECT_EQ(FileAccess::open(str(dir.file("none")), FileAccess::READ, &err), nullptr));
	EXPECT_EQ(err, ERR_FILE_CANT_OPEN);
	// The file is missing here too, yet the answer is about the mode.
	EXPECT_EQ(FileAccess::open(str(dir.file("none")), 4, &err), nullptr);
	EXPECT_EQ(err, ERR_INVALID_PARAMETER);
}

TEST_F(FileAccessTest, FactoriesByTypeAndPrefix) {
	// Both neighbours of the valid range 0 to 2 are refused by the index check, before the table
	// is read.
	EXPECT_REPORT(EXPECT_EQ(FileAccess::create(FileAccess::ACCESS_MAX), nullptr), "Index p_access=3 out of size (ACCESS_MAX=3)");
	EXPECT_REPORT(EXPECT_EQ(FileAccess::create((FileAccess::AccessType)-1), nullptr), "Index p_access=-1 out of size (ACCESS_MAX=3)");
	EXPECT_NE(FileAccess::get_create_func(FileAccess::ACCESS_FILESYSTEM), nullptr);
}

// A Unix file access that shows its protected mapping. It is made through
// the factory table, swapped in for one call, so that its tree is set as
// usual.
struct PathFixer : FileAccessUnix {
	String fix(const String &p_path) const { return fix_path(p_path); }

	static String fix(AccessType p_type, const String &p_path) {
		CreateFunc saved = create_func[p_type];
		make_default<PathFixer>(p_type);
		FileAccess *f = FileAccess::create(p_type);
		// Put back as soon as the object exists, so that later opens get the usual back-end again.
		create_func[p_type] = saved;
		// The downcast holds only because make_default() has just put this class into the slot
		// that create() used.
		String fixed = static_cast<PathFixer *>(f)->fix(p_path);
		memdelete(f);
		return fixed;
	}
};

TEST_F(FileAccessTest, PathMapping) {
	EXPECT_EQ(u8(PathFixer::fix(FileAccess::ACCESS_FILESYSTEM, "dir\\sub\\f.txt")), "dir/sub/f.txt");
	EXPECT_EQ(u8(PathFixer::fix(FileAccess::ACCESS_FILESYSTEM, "user://a")), "user://a");

	{
		UserDataDirScope user("/data/u");
		EXPECT_EQ(u8(PathFixer::fix(FileAccess::ACCESS_USERDATA, "user://saves/a.sav")), "/data/u/saves/a.sav");
		EXPECT_EQ(u8(PathFixer::fix(FileAccess::ACCESS_USERDATA, "/x/y")), "/x/y");
		// Only the tree's own prefix is mapped.
		EXPECT_EQ(u8(PathFixer::fix(FileAccess::ACCESS_USERDATA, "res://a")), "res://a");
	}
	{
		UserDataDirScope user("");
		// With no user directory the prefix is dropped together with its slashes, which leaves a
		// relative path and not one at the root.
		EXPECT_EQ(u8(PathFixer::fix(FileAccess::ACCESS_USERDATA, "user://saves/a.sav")), "saves/a.sav");
	}
}

TEST_F(FileAccessTest, UserPathsReachTheUserDataDirectory) {
	UserDataDirScope user(dir.path());
	{
		// The inner scope closes the file before its bytes are read back from disk.
		FileScope f(FileAccess::open("user://notes.txt", FileAccess::WRITE));
		ASSERT_TRUE(f);
		f->store_string("kept");
	}
	EXPECT_EQ(read_file(dir.file("notes.txt")), "kept");
	EXPECT_TRUE(FileAccess::exists("user://notes.txt"));
	EXPECT_EQ(u8(FileAccess::get_md5("user://notes.txt")), u8(String("kept").md5_text()));
}

} // namespace

namespace {

// The factory tables, reached through derived classes.
struct FileFactories : FileAccess {
	static CreateFunc *table() { return create_func; }
};
struct DirFactories : DirAccess {
	static CreateFunc *table() { return create_func; }
};

// Clears the file and directory back-ends for one scope, as before the
// platform installs them.
class NoFileFactories {
	FileAccess::CreateFunc files[FileAccess::ACCESS_MAX];
	DirAccess::CreateFunc dirs[DirAccess::ACCESS_MAX];

public:
	NoFileFactories() {
		// One index walks both tables, so this relies on FileAccess::ACCESS_MAX and
		// DirAccess::ACCESS_MAX being equal.
		for (int i = 0; i < FileAccess::ACCESS_MAX; i++) {
			files[i] = FileFactories::table()[i];
			FileFactories::table()[i] = nullptr;
			dirs[i] = DirFactories::table()[i];
			DirFactories::table()[i] = nullptr;
		}
	}
	// Without this, every later test in the same process would find no back-end.
	~NoFileFactories() {
		for (int i = 0; i < FileAccess::ACCESS_MAX; i++) {
			FileFactories::table()[i] = files[i];
			DirFactories::table()[i] = dirs[i];
		}
	}
};

TEST(FileAccessWithoutBackEnds, OpensFailInsteadOfCrashing) {
	Error err = OK;
	ReportCapture capture;
	{
		NoFileFactories none;
		EXPECT_EQ(FileAccess::open("/tmp/x", FileAccess::READ, &err), nullptr);
		EXPECT_EQ(err, ERR_UNAVAILABLE);
		EXPECT_FALSE(FileAccess::exists("/tmp/x"));
		EXPECT_EQ(DirAccess::create(DirAccess::ACCESS_FILESYSTEM), nullptr);
		EXPECT_EQ(DirAccess::open("/tmp", &err), nullptr);
		EXPECT_FALSE(DirAccess::exists("/tmp"));
	}
	// The list is compared whole, so one report more would fail the test as well. Five calls leave
	// three reports, so at least two of them fail silently.
	EXPECT_EQ(capture.messages(), (std::vector<std::string>{ "Parameter ' create_func[p_access] ' is null.", "Parameter ' create_func[p_access] ' is null.", "Condition ' !da ' is true. returned: __null" }));
}

} // namespace
