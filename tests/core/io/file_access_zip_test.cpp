// Zip archives made by the system's zip tool, read entry by entry through the
// pack registry and compared with what unzip extracts.

#include "core/io/file_access_zip.h"
#include "core/io/zip_io.h"

#include "support/file_test_util.h"
#include "support/shell_command.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace tandu_test;

namespace {


// Sizes the string from get_len and fills it with one get_buffer call from the current position,
// so the access has to stand at its start. An empty entry skips the read. A short read fails the
// expectation here and leaves zeros at the tail, so the caller's comparison fails as well.
std::string file_access_zip_read_all(FileAccess *p_f) {
	std::string out(p_f->get_len(), '\0');
	if (!out.empty()) {
		EXPECT_EQ(p_f->get_buffer((uint8_t *)&out[0], (int)out.size()), (int)out.size());
	}
	return out;
}

// Cuts the text at each newline and drops the newlines. A final newline adds no empty last line,
// so "a\nb\n" gives a and b, while an unfinished last line is kept. Empty lines in the middle stay
// as empty strings.
std::vector<std::string> lines_of(const std::string &p_text) {
	std::vector<std::string> lines;
	size_t start = 0;
	while (start < p_text.size()) {
		size_t end = p_text.find('\n', start);
		if (end == std::string::npos) {
			end = p_text.size();
		}
		lines.push_back(p_text.substr(start, end - start));
		start = end + 1;
	}
	return lines;
}

// Gives each test a fresh registry with the zip source added, and a small tree under src to make
// archives from: compressible text, incompressible noise, an empty file, a nested file and an
// empty folder.
class ZipTest : public ::testing::Test {
protected:
	TempDir dir;
	PackedData *packs = nullptr;
	std::string text, noise;

	void SetUp() override {
		// The check comes before the registry is made. A skip here returns with packs still null,
		// and gtest runs TearDown even then, which is why TearDown tests the pointer.
		if (!run_command("command -v zip >/dev/null && command -v unzip >/dev/null")) {
			GTEST_SKIP() << "the zip tools are not installed";
		}
		packs = memnew(PackedData);
		packs->add_pack_source(memnew(ZipArchive));

		// Gives 15,090 bytes, repetitive enough to shrink well and long enough for the seek tests
		// to jump to byte 5000.
		for (int i = 0; i < 400; i++) {
			text += "line " + std::to_string(i) + " of a text that deflates well\n";
		}
		// A linear congruential generator with a fixed seed, so the noise is the same on every
		// run. The unsigned arithmetic wraps by definition, and the byte is taken from bit 16 up
		// because the low bits of such a generator repeat after short periods.
		unsigned seed = 12345;
		for (int i = 0; i < 1000; i++) {
			seed = seed * 1103515245 + 12345;
			noise += (char)(seed >> 16);
		}
		// mkdir makes one level at a time, so parents come first. The folder a/empty holds no
		// file, so only a directory entry of its own can bring it into an archive.
		mkdir(dir.file("src").c_str(), 0700);
		mkdir(dir.file("src/a").c_str(), 0700);
		mkdir(dir.file("src/a/empty").c_str(), 0700);
		dir.write("src/text.txt", text);
		dir.write("src/noise.bin", noise);
		dir.write("src/a/b.txt", "inside a\n");
		dir.write("src/zero", "");
	}

	void TearDown() override {
		if (packs) {
			memdelete(packs);
		}
	}

	// Zips the source tree with these options into dir/<name>.
	std::string make_zip(const std::string &p_name, const std::string &p_options, const std::string &p_what = "text.txt noise.bin a zero") {
		std::string path = dir.file(p_name);
		EXPECT_TRUE(run_command("cd '" + dir.file("src") + "' && zip -q -X -r " + p_options + " '" + path + "' " + p_what));
		return path;
	}

	// Every entry of the archive read through the registry equals what
	// unzip extracts.
	void expect_entries_match(const std::string &p_zip) {
		std::string names;
		// unzip -Z1 prints one bare name per line, with directories ending in a slash.
		ASSERT_TRUE(run_command("unzip -Z1 '" + p_zip + "'", &names));
		int files = 0;
		for (const std::string &name : lines_of(names)) {
			String path = str("res://" + name);
			EXPECT_TRUE(packs->has_packed_path(path)) << name;
			// A directory entry has no bytes to compare; that it is registered, slash included, is
			// all there is to check.
			if (name.back() == '/') {
				continue;
			}
			std::string expected;
			ASSERT_TRUE(run_command("unzip -p '" + p_zip + "' '" + name + "'", &expected));
			FileScope f(FileAccess::open(path, FileAccess::READ));
			ASSERT_TRUE(f) << name;
			EXPECT_EQ(file_access_zip_read_all(f.f), expected) << name;
			files++;
		}
		// Keeps an empty or shortened listing from passing unnoticed. The four are text.txt,
		// noise.bin, a/b.txt and zero, so this helper fits only archives made with the default
		// p_what.
		EXPECT_EQ(files, 4);
	}
};

TEST_F(ZipTest, StoredAndDeflatedEntriesMatchUnzip) {
	std::string stored = make_zip("stored.zip", "-0");
	std::string deflated = make_zip("deflated.zip", "-9");
	ASSERT_EQ(packs->add_pack(str(stored)), OK);
	expect_entries_match(stored);
	// Both archives hold the same names and the later one takes them over, so the second
	// comparison reads the deflated data although the stored archive is still registered.
	ASSERT_EQ(packs->add_pack(str(deflated)), OK);
	expect_entries_match(deflated);
	// The deflated archive really is deflated.
	std::string listing;
	ASSERT_TRUE(run_command("unzip -v '" + deflated + "'", &listing));
	// unzip -v marks entries deflated at the highest level with Defl:X. One such mark is enough,
	// since zip stores entries that deflating would not shrink, such as the noise and the empty
	// file.
	EXPECT_NE(listing.find("Defl:X"), std::string::npos);
}

TEST_F(ZipTest, DirectoriesJoinTheTree) {
	std::string zip = make_zip("tree.zip", "");
	ASSERT_EQ(packs->add_pack(str(zip)), OK);
	EXPECT_TRUE(packs->has_packed_path("res://a/"));
	EXPECT_TRUE(packs->has_packed_path("res://a/empty/"));
	DirAccessPack da;
	ASSERT_EQ(da.change_dir("res://a"), OK);
	da.list_dir_begin();
	// By name alone b.txt would come before empty, so this order shows that folders are listed
	// ahead of files. current_is_dir speaks of the name get_next returned last, so the two calls
	// have to alternate.
	EXPECT_EQ(u8(da.get_next()), "empty");
	EXPECT_TRUE(da.current_is_dir());
	EXPECT_EQ(u8(da.get_next()), "b.txt");
	EXPECT_FALSE(da.current_is_dir());
	EXPECT_EQ(u8(da.get_next()), "");
}

TEST_F(ZipTest, ExtensionDecidesWhatIsTried) {
	std::string zip = make_zip("base.zip", "");
	std::string bytes = read_file(zip);
	// The source is asked directly, so the answers are its own and not those of another pack
	// reader in the registry. The same bytes are tried under each name: the extension counts in
	// any letter case, and without a fitting one the refusal is silent.
	ZipArchive *source = ZipArchive::get_singleton();
	EXPECT_TRUE(source->try_open_pack(str(dir.write("data.PCZ", bytes))));
	EXPECT_TRUE(source->try_open_pack(str(dir.write("data.Zip", bytes))));
	EXPECT_NO_REPORT(EXPECT_FALSE(source->try_open_pack(str(dir.write("data.pck", bytes)))));
	EXPECT_NO_REPORT(EXPECT_FALSE(source->try_open_pack(str(dir.write("data", bytes)))));
	// The extension fits but there is no file. This too is refused without a report, unlike an
	// existing file with unusable contents.
	EXPECT_NO_REPORT(EXPECT_FALSE(source->try_open_pack(str(dir.file("missing.zip")))));
}

TEST_F(ZipTest, DamagedArchivesAreRefused) {
	std::string zip = make_zip("good.zip", "-9");
	std::string bytes = read_file(zip);
	EXPECT_REPORT(EXPECT_EQ(packs->add_pack(str(dir.write("junk.zip", "this is no zip archive at all"))), ERR_FILE_UNRECOGNIZED), "Condition ' !zfile ' is true. returned: false");
	EXPECT_REPORT(EXPECT_EQ(packs->add_pack(str(dir.write("empty.zip", ""))), ERR_FILE_UNRECOGNIZED), "Condition ' !zfile ' is true. returned: false");
	// A zip's central directory stands at the end of the file, so the first half of an archive has
	// lost it and can't be opened at all.
	EXPECT_REPORT(EXPECT_EQ(packs->add_pack(str(dir.write("cut.zip", bytes.substr(0, bytes.size() / 2)))), ERR_FILE_UNRECOGNIZED), "Condition ' !zfile ' is true. returned: false");

	// Corrupt compressed data inside an otherwise sound archive: reads fail
	// with a report, never with a crash.
	std::string spoiled = bytes;
	// The first match is the name in the entry's local header, and 8 is its length. The damage
	// starts some way past it, inside the compressed data, so the directory at the end stays whole
	// and add_pack still succeeds.
	size_t data = spoiled.find("text.txt") + 8 + 28;
	for (size_t i = data; i < data + 200 && i < spoiled.size(); i++) {
		// XOR with a nonzero value changes each byte it touches, whatever the byte was.
		spoiled[i] = (char)(spoiled[i] ^ 0x5A);
	}
	ASSERT_EQ(packs->add_pack(str(dir.write("spoiled.zip", spoiled))), OK);
	FileScope f(FileAccess::open("res://text.txt", FileAccess::READ));
	ASSERT_TRUE(f);
	std::vector<uint8_t> buf(text.size());
	ReportCapture capture;
	int got = f->get_buffer(buf.data(), (int)buf.size());
	// Inflating may fail outright or yield wrong bytes, depending on where the damage shows, so
	// both count. The sign is tested first because a negative got would turn into a huge length in
	// the string's constructor.
	EXPECT_TRUE(got < 0 || std::string((char *)buf.data(), got) != text);
}

// A deflated entry whose data the library cannot inflate: the failed read
// ends the entry and the error shows in get_error, where the entry stayed
// open with no error, so every reader that loops until the end (a line, a
// token, a CSV record) asked again for ever.
TEST_F(ZipTest, AReadThatFailsEndsTheEntry) {
	std::string bytes = read_file(make_zip("one.zip", "-9", "text.txt"));
	// The first entry's data follows its 30-byte local header, name and
	// extra field; 0xFF starts a block of the reserved type 3.
	const size_t data = 30 + (uint8_t(bytes[26]) | uint8_t(bytes[27]) << 8) + (uint8_t(bytes[28]) | uint8_t(bytes[29]) << 8);
	// With a name of 8 bytes and no extra field the data would start at 30 + 8 + 0 = 38. Deflate
	// reads from the lowest bit: 0xFF gives 1 for the last block, then 11 for type 3, so inflating
	// fails on the first byte and no text comes out.
	bytes[data] = char(0xFF);
	ASSERT_EQ(packs->add_pack(str(dir.write("bad.zip", bytes))), OK);

	FileScope f(FileAccess::open("res://text.txt", FileAccess::READ));
	ASSERT_TRUE(f);
	ReportCapture capture;
	uint8_t buf[64];
	EXPECT_LT(f->get_buffer(buf, sizeof(buf)), 0);
	EXPECT_TRUE(f->eof_reached());
	EXPECT_EQ(f->get_error(), ERR_FILE_CORRUPT);
	EXPECT_EQ(capture.messages(), std::vector<std::string>{ "Condition ' read < 0 ' is true. returned: read" });

	// Each of these read until the end came, and it never did.
	EXPECT_EQ(u8(f->get_token()), "");
	EXPECT_EQ(u8(f->get_line()), "");
	// At the end a CSV record is one empty field, not an empty list.
	EXPECT_EQ(f->get_csv_line().size(), 1);
	EXPECT_EQ(u8(f->get_as_utf8_string()), "");
	EXPECT_TRUE(f->eof_reached());
	// The corruption outlasts the later reads and isn't replaced by the plain end-of-file error.
	EXPECT_EQ(f->get_error(), ERR_FILE_CORRUPT);

	// A sound entry opened afterwards reads whole, with no error.
	std::string good = make_zip("good.zip", "-9", "text.txt");
	// The sound archive takes over the name while f stays open on the bad one, so the error is
	// shown to belong to a single access.
	ASSERT_EQ(packs->add_pack(str(good)), OK);
	FileScope g(FileAccess::open("res://text.txt", FileAccess::READ));
	ASSERT_TRUE(g);
	EXPECT_EQ(file_access_zip_read_all(g.f), text);
	// Reading exactly get_len bytes doesn't count as reaching the end yet; only asking for more
	// does, as the last block in ReadingInBlocks shows.
	EXPECT_EQ(g->get_error(), OK);
}

TEST_F(ZipTest, Bzip2EntriesAreRefusedCleanly) {
	// The text is used because it compresses: zip stores what a method can't shrink, and a stored
	// entry would open normally.
	std::string zip = make_zip("bz.zip", "-Z bzip2", "text.txt");
	ASSERT_EQ(packs->add_pack(str(zip)), OK);
	// Loading an archive doesn't judge how its entries are compressed, so the name is registered
	// and the refusal comes at open.
	EXPECT_TRUE(packs->has_packed_path("res://text.txt"));
	Error err = OK;
	ReportCapture capture;
	EXPECT_EQ(FileAccess::open("res://text.txt", FileAccess::READ, &err), nullptr);
	EXPECT_EQ(err, ERR_FILE_CANT_OPEN);
	EXPECT_EQ(capture.messages(), (std::vector<std::string>{ "Cannot read zip entry 'res://text.txt': it is encrypted or compressed with a method other than deflate.", "Condition ' !zfile ' is true. returned: FAILED" }));
}

TEST_F(ZipTest, EncryptedEntriesAreRefused) {
	// Zip encryption covers the data and not the names, so the archive loads and the failure
	// appears only when the entry is opened.
	std::string zip = make_zip("enc.zip", "-P secret", "noise.bin");
	ASSERT_EQ(packs->add_pack(str(zip)), OK);
	Error err = OK;
	ReportCapture capture;
	EXPECT_EQ(FileAccess::open("res://noise.bin", FileAccess::READ, &err), nullptr);
	EXPECT_EQ(err, ERR_FILE_CANT_OPEN);
}

TEST_F(ZipTest, ReadingInBlocks) {
	std::string zip = make_zip("blocks.zip", "-9");
	ASSERT_EQ(packs->add_pack(str(zip)), OK);
	FileScope f(FileAccess::open("res://noise.bin", FileAccess::READ));
	ASSERT_TRUE(f);
	EXPECT_EQ(f->get_len(), 1000u);
	uint8_t buf[300];
	// The 1000 bytes of noise split into three full blocks and a rest of 100. The end is not
	// reported before the fourth read, at position 900; that read asks for more than is left and
	// so sets it.
	const int expected[] = { 300, 300, 300, 100 };
	for (int i = 0; i < 4; i++) {
		EXPECT_FALSE(f->eof_reached());
		EXPECT_EQ(f->get_buffer(buf, 300), expected[i]);
	}
	EXPECT_TRUE(f->eof_reached());
	EXPECT_EQ(f->get_error(), ERR_FILE_EOF);
	EXPECT_EQ(f->get_buffer(buf, 300), 0);
	// The position stops at the entry's length, where a file in a TUPC pack counts on past its
	// window.
	EXPECT_EQ(f->get_position(), 1000u);
}

TEST_F(ZipTest, SeekingInsideEntries) {
	for (const char *options : { "-9", "-0" }) {
		TempDir scratch;
		// The second character of the option picks the name, seekd.zip or seeks.zip, so the second
		// round doesn't add to the first round's archive.
		std::string zip = make_zip(std::string("seek") + (options[1] == '9' ? "d" : "s") + ".zip", options);
		ASSERT_EQ(packs->add_pack(str(zip)), OK);
		FileScope f(FileAccess::open("res://text.txt", FileAccess::READ));
		ASSERT_TRUE(f);
		// Reading everything first puts the position at the end, so the seek to 0 has to go
		// backwards. A deflate stream can't be read backwards: reaching an earlier byte means
		// inflating again from the entry's start, while a stored entry has no such need, hence
		// both kinds.
		EXPECT_EQ(file_access_zip_read_all(f.f), text);
		EXPECT_EQ(f->get_position(), (uint32_t)text.size());

		// Back to the start, then forward, then back again.
		f->seek(0);
		EXPECT_EQ(f->get_position(), 0u);
		EXPECT_FALSE(f->eof_reached()); // Until the next read, the old value.
		EXPECT_EQ(f->get_8(), (uint8_t)text[0]);
		f->seek(10);
		EXPECT_EQ(f->get_position(), 10u);
		EXPECT_EQ(f->get_8(), (uint8_t)text[10]);
		f->seek(5000);
		EXPECT_EQ(f->get_8(), (uint8_t)text[5000]);
		f->seek(3);
		EXPECT_EQ(f->get_8(), (uint8_t)text[3]);
		f->seek_end(-1);
		EXPECT_EQ(f->get_8(), (uint8_t)text.back());

		// Beyond the end stops at the end.
		f->seek((uint32_t)text.size() + 1000);
		// The position is cut to the length, 15,090, rather than kept at 16,090.
		EXPECT_EQ(f->get_position(), (uint32_t)text.size());
		uint8_t b;
		EXPECT_EQ(f->get_buffer(&b, 1), 0);
		EXPECT_TRUE(f->eof_reached());
		// Seeking back after the end was reached makes the entry readable again from its first
		// line.
		f->seek(0);
		EXPECT_EQ(u8(f->get_line()), "line 0 of a text that deflates well");
	}
}

// Positions are 64-bit, as every file access's are: a seek past 4 GiB went
// to its low 32 bits (byte 10 for 2^32 + 10) instead of the end.
TEST_F(ZipTest, SeeksPastFourGibibytesStopAtTheEnd) {
	for (const char *options : { "-9", "-0" }) {
		SCOPED_TRACE(options);
		std::string zip = make_zip(std::string("far") + options + ".zip", options, "text.txt");
		ASSERT_EQ(packs->add_pack(str(zip)), OK);
		FileScope f(FileAccess::open("res://text.txt", FileAccess::READ));
		ASSERT_TRUE(f);
		// This is 4,294,967,306; its low 32 bits alone are 10, a valid position in the text, so a
		// cut value would read a real byte instead of 0.
		f->seek((uint64_t(1) << 32) + 10);
		EXPECT_EQ(f->get_position(), uint64_t(text.size()));
		EXPECT_EQ(f->get_8(), 0);
		EXPECT_TRUE(f->eof_reached());
	}
}

TEST_F(ZipTest, LaterArchivesServeSharedNames) {
	std::string first = make_zip("first.zip", "", "a");
	// The source is rewritten between the two zip runs, so the archives hold different bytes under
	// the same name. The order of the add_pack calls decides which is served.
	dir.write("src/a/b.txt", "second version\n");
	std::string second = make_zip("second.zip", "", "a");
	ASSERT_EQ(packs->add_pack(str(first)), OK);
	ASSERT_EQ(packs->add_pack(str(second)), OK);
	FileScope f(FileAccess::open("res://a/b.txt", FileAccess::READ));
	ASSERT_TRUE(f);
	EXPECT_EQ(file_access_zip_read_all(f.f), "second version\n");
}

TEST_F(ZipTest, EntriesAreReadOnly) {
	UserDataDirScope user(dir.path());
	std::string zip = make_zip("ro.zip", "", "zero");
	ASSERT_EQ(packs->add_pack(str(zip)), OK);
	FileScope f(FileAccess::open("res://zero", FileAccess::READ));
	ASSERT_TRUE(f);
	EXPECT_EQ(f->get_len(), 0u);
	EXPECT_EQ(f->get_8(), 0);
	EXPECT_TRUE(f->eof_reached());
	EXPECT_REPORT(f->store_8(1), "Method/Function Failed.");
	EXPECT_REPORT(f->flush(), "Method/Function Failed.");
	// The refused reopen still closes the entry. The checks from here on rely on that and describe
	// an access with nothing open, so they have to stay after this call.
	EXPECT_REPORT(EXPECT_EQ(f->reopen("res://zero", FileAccess::WRITE), FAILED), "Condition ' p_mode_flags & FileAccess::WRITE ' is true. returned: FAILED");
	EXPECT_FALSE(f->is_open());
	EXPECT_EQ(f->get_error(), ERR_UNCONFIGURED);
	uint8_t b;
	// Not open answers -1, while an open entry at its end answers 0. eof_reached is true here as
	// well, so a loop that reads until the end still stops.
	EXPECT_REPORT(EXPECT_EQ(f->get_buffer(&b, 1), -1), "Condition ' !zfile ' is true. returned: -1");
	EXPECT_REPORT(EXPECT_TRUE(f->eof_reached()), "Condition ' !zfile ' is true. returned: true");
	EXPECT_REPORT(EXPECT_EQ(f->get_len(), 0u), "Condition ' !zfile ' is true. returned: 0");
	EXPECT_REPORT(f->seek(0), "Condition ' !zfile ' is true.");
}

TEST_F(ZipTest, LongNamesAreRegisteredWhole) {
	// Longer than the file system allows one name: two long parts.
	std::string part(150, 'n');
	// The whole name is 301 bytes, more than a 255-character buffer holds; a name cut at such a
	// size would be registered under another path and the lookup below would fail.
	std::string name = part + "/" + part;
	mkdir(dir.file("src/" + part).c_str(), 0700);
	dir.write("src/" + name, "long");
	std::string zip = make_zip("long.zip", "", name);
	ASSERT_EQ(packs->add_pack(str(zip)), OK);
	EXPECT_TRUE(packs->has_packed_path(str("res://" + name)));
	FileScope f(FileAccess::open(str("res://" + name), FileAccess::READ));
	ASSERT_TRUE(f);
	EXPECT_EQ(file_access_zip_read_all(f.f), "long");
}

} // namespace
namespace {

// A zip64 archive of 4.25 GiB made by Python's zipfile: a sparse stretch of
// zeros before it, so that its entries and directory lie past 4 GiB. It was
// refused whole when the seek callback cut positions to 32 bits.
TEST_F(ZipTest, Zip64ArchivesPastFourGibibytesAreRead) {
	if (!run_command("command -v python3 >/dev/null")) {
		GTEST_SKIP() << "python3 is not installed";
	}
	const std::string zip = dir.file("big.zip");
	// truncate sets the length to 4.25 GiB without writing the bytes, and opening a file that is
	// no zip in mode 'a' appends a new archive after what is there. The script's own asserts make
	// it exit with an error if an entry doesn't lie past 4 GiB, so a wrong archive fails the setup
	// and not the reader.
	const std::string script =
			"import sys, zipfile\n"
			"path = sys.argv[1]\n"
			"with open(path, 'wb') as f:\n"
			"    f.truncate(4563402752)\n"
			"with zipfile.ZipFile(path, 'a') as z:\n"
			"    z.writestr('far/stored.txt', 'stored past four gibibytes')\n"
			"    z.writestr(zipfile.ZipInfo('far/deflated.txt'), 'deflated ' * 300, compress_type=zipfile.ZIP_DEFLATED)\n"
			"with zipfile.ZipFile(path) as z:\n"
			"    assert min(i.header_offset for i in z.infolist()) > 4 << 30\n"
			"    assert z.read('far/stored.txt') == b'stored past four gibibytes'\n";
	dir.write("make_zip64.py", script);
	std::string output;
	ASSERT_TRUE(run_command("python3 '" + dir.file("make_zip64.py") + "' '" + zip + "'", &output)) << output;
	std::string listed;
	ASSERT_TRUE(run_command("unzip -Z1 '" + zip + "'", &listed)) << listed;
	EXPECT_EQ(lines_of(listed), (std::vector<std::string>{ "far/stored.txt", "far/deflated.txt" }));

	{
		ReportCapture capture;
		EXPECT_EQ(packs->add_pack(str(zip)), OK);
		EXPECT_TRUE(capture.messages().empty());
	}
	std::string deflated;
	// The same 2700 bytes as the script's 'deflated ' * 300.
	for (int i = 0; i < 300; i++) {
		deflated += "deflated ";
	}
	struct Case {
		const char *path;
		std::string bytes;
	};
	const Case cases[] = {
		{ "res://far/stored.txt", "stored past four gibibytes" },
		{ "res://far/deflated.txt", deflated },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		FileScope f(FileAccess::open(c.path, FileAccess::READ));
		ASSERT_TRUE(f);
		EXPECT_EQ(file_access_zip_read_all(f.f), c.bytes);
		// The entry was just read to its end, so this goes back inside data past 4 GiB. Byte 7 is
		// the p of "past" in one case and the last d of "deflated" in the other.
		f->seek(7);
		EXPECT_EQ(f->get_8(), uint8_t(c.bytes[7]));
	}
	ASSERT_EQ(unlink(zip.c_str()), 0);
}

TEST_F(ZipTest, ZipIoWritesAndReadsArchivesThroughTheFileLayer) {
	UserDataDirScope user(dir.path());
	FileAccess *file = nullptr;
	// The callbacks keep the address of file: opening stores the access there and closing sets it
	// back to null. The variable therefore has to outlive every use of io, and one io serves one
	// open archive at a time.
	zlib_filefunc_def io = zipio_create_io_from_file(&file);

	zipFile zip = zipOpen2("user://made.zip", APPEND_STATUS_CREATE, nullptr, &io);
	ASSERT_NE(zip, nullptr);
	EXPECT_NE(file, nullptr);
	ASSERT_EQ(zipOpenNewFileInZip(zip, "made/text.txt", nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9), ZIP_OK);
	EXPECT_EQ(zipWriteInFileInZip(zip, text.data(), (unsigned)text.size()), ZIP_OK);
	EXPECT_EQ(zipCloseFileInZip(zip), ZIP_OK);
	EXPECT_EQ(zipClose(zip, nullptr), ZIP_OK);
	EXPECT_EQ(file, nullptr); // Closed and deleted by the close callback.

	std::string extracted;
	// unzip checks the result independently, so an error shared by the writing and reading
	// callbacks can't hide itself.
	ASSERT_TRUE(run_command("unzip -p '" + dir.file("made.zip") + "' made/text.txt", &extracted));
	EXPECT_EQ(extracted, text);

	// And back through the same callbacks.
	unzFile unz = unzOpen2("user://made.zip", &io);
	ASSERT_NE(unz, nullptr);
	// The last argument asks for a case-sensitive match.
	ASSERT_EQ(unzLocateFile(unz, "made/text.txt", 1), UNZ_OK);
	ASSERT_EQ(unzOpenCurrentFile(unz), UNZ_OK);
	std::string back(text.size(), '\0');
	EXPECT_EQ(unzReadCurrentFile(unz, &back[0], (unsigned)back.size()), (int)text.size());
	EXPECT_EQ(back, text);
	unzCloseCurrentFile(unz);
	unzClose(unz);
	EXPECT_EQ(file, nullptr);

	// The folder doesn't exist, so the open callback can't provide a file and minizip returns
	// null.
	EXPECT_EQ(zipOpen2("user://no/such/dir/x.zip", APPEND_STATUS_CREATE, nullptr, &io), nullptr);
}

// An archive's names become res:// paths; one that climbs out of res:// or
// names it oddly is refused with a warning, and the rest of the archive is
// served.
TEST_F(ZipTest, NamesThatAreNotPlainResourcePathsAreRefused) {
	UserDataDirScope user(dir.path());
	FileAccess *file = nullptr;
	zlib_filefunc_def io = zipio_create_io_from_file(&file);
	zipFile zip = zipOpen2("user://odd.zip", APPEND_STATUS_CREATE, nullptr, &io);
	ASSERT_NE(zip, nullptr);
	// minizip stores names just as they are given, which lets the test put in paths that climb or
	// start with a slash.
	const char *const names[] = { "../up.txt", "/abs.txt", "a/../../out.txt", "a/./b.txt", "ok.txt" };
	for (const char *name : names) {
		ASSERT_EQ(zipOpenNewFileInZip(zip, name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9), ZIP_OK);
		// Each entry holds its own name, so the bytes read at the end tell which entry was served.
		EXPECT_EQ(zipWriteInFileInZip(zip, name, (unsigned)strlen(name)), ZIP_OK);
		EXPECT_EQ(zipCloseFileInZip(zip), ZIP_OK);
	}
	EXPECT_EQ(zipClose(zip, nullptr), ZIP_OK);

	const String archive = str(dir.file("odd.zip"));
	ReportCapture capture;
	ASSERT_EQ(packs->add_pack(archive), OK);
	std::vector<std::string> warned;
	for (const char *name : names) {
		const std::string path = std::string("res://") + name;
		if (path != "res://ok.txt") {
			warned.push_back("Pack '" + u8(archive) + "' lists '" + path + "', which is not a plain res:// path; the entry is ignored.");
			EXPECT_FALSE(packs->has_packed_path(str(path))) << name;
		}
	}
	EXPECT_EQ(capture.messages(), warned);
	FileScope f(FileAccess::open("res://ok.txt", FileAccess::READ));
	ASSERT_TRUE(f);
	EXPECT_EQ(file_access_zip_read_all(f.f), "ok.txt");
}

// A name nesting more folders than a pack may hold refuses the archive
// before any of its names is served.
TEST_F(ZipTest, NamesNestedPastTheLimitRefuseTheArchive) {
	UserDataDirScope user(dir.path());
	// The last depth stays at 30,000 because a zip header keeps a name's length in 16 bits: two
	// bytes per level and the final f make 60,001, below the limit of 65,535.
	for (int depth : { PackedData::MAX_PATH_DEPTH, PackedData::MAX_PATH_DEPTH + 1, 30000 }) {
		SCOPED_TRACE(depth);
		// A registry of its own for each depth, or ok.txt from an accepted round would still be
		// found in a refused one. The zip source has to be added again, as it belongs to the old
		// registry.
		memdelete(packs);
		packs = memnew(PackedData);
		packs->add_pack_source(memnew(ZipArchive));
		std::string deep;
		for (int i = 0; i < depth; i++) {
			deep += "d/";
		}
		deep += "f";
		const std::string zip_name = "deep" + std::to_string(depth) + ".zip";
		FileAccess *file = nullptr;
		zlib_filefunc_def io = zipio_create_io_from_file(&file);
		zipFile zip = zipOpen2(("user://" + zip_name).c_str(), APPEND_STATUS_CREATE, nullptr, &io);
		ASSERT_NE(zip, nullptr);
		// The harmless name goes first, so a loader that registered names while still reading
		// would already serve ok.txt when it met the deep one. The check below that it is absent
		// depends on this order.
		for (const std::string &name : { std::string("ok.txt"), deep }) {
			ASSERT_EQ(zipOpenNewFileInZip(zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9), ZIP_OK);
			EXPECT_EQ(zipWriteInFileInZip(zip, "x", 1), ZIP_OK);
			EXPECT_EQ(zipCloseFileInZip(zip), ZIP_OK);
		}
		EXPECT_EQ(zipClose(zip, nullptr), ZIP_OK);

		const String archive = str(dir.file(zip_name));
		const bool accepted = depth <= PackedData::MAX_PATH_DEPTH;
		ReportCapture capture;
		EXPECT_EQ(packs->add_pack(archive) == OK, accepted);
		EXPECT_EQ(packs->has_packed_path("res://ok.txt"), accepted);
		EXPECT_EQ(packs->has_packed_path(str("res://" + deep)), accepted);
		std::vector<std::string> expected;
		if (!accepted) {
			expected.push_back("Pack '" + u8(archive) + "' is refused: an entry's path nests " + std::to_string(depth) + " folders, more than the 1024 a pack may hold.");
		}
		EXPECT_EQ(capture.messages(), expected);
	}
}

TEST(ZipIo, AllocationIsClearedAndBounded) {
	// 16 items of 4 bytes, so the loop covers all 64. The first argument is the opaque pointer of
	// zlib's allocator interface, null here as in the call to zipio_free.
	uint8_t *p = (uint8_t *)zipio_alloc(nullptr, 16, 4);
	ASSERT_NE(p, nullptr);
	for (int i = 0; i < 64; i++) {
		EXPECT_EQ(p[i], 0);
	}
	zipio_free(nullptr, p);
}

} // namespace
