#include "core/io/file_access_pack.h"

#include "support/file_test_util.h"
#include "support/project_dir_scope.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include <string>
#include <vector>

using namespace tandu_test;

namespace {

void put32(std::string &r_out, uint32_t p_v) {
	for (int i = 0; i < 4; i++) {
		r_out += (char)((p_v >> (i * 8)) & 0xFF);
	}
}

void put64(std::string &r_out, uint64_t p_v) {
	for (int i = 0; i < 8; i++) {
		r_out += (char)((p_v >> (i * 8)) & 0xFF);
	}
}

struct Entry {
	std::string path;
	std::string data;
	// Where the data goes; 0 places it after the table in order. Set
	// explicit_offset to write this offset even when it is 0.
	uint64_t offset = 0;
	bool explicit_offset = false;
};

// A TUPC pack as the writer makes it, with the data after the table. The
// offsets are positions in a file that holds p_prefix before the pack.
std::string make_pack(const std::vector<Entry> &p_entries, size_t p_prefix = 0, uint32_t p_version = 1, uint32_t p_major = 3, uint32_t p_minor = 1) {
	std::string table;
	size_t table_size = 0;
	for (const Entry &e : p_entries) {
		table_size += 4 + e.path.size() + 8 + 8 + 16;
	}
	size_t data_pos = p_prefix + 88 + table_size;
	std::string data;
	for (const Entry &e : p_entries) {
		put32(table, (uint32_t)e.path.size());
		table += e.path;
		uint64_t offset = e.explicit_offset ? e.offset : data_pos + data.size();
		put64(table, offset);
		put64(table, e.data.size());
		table += std::string(16, '\0');
		if (!e.explicit_offset) {
			data += e.data;
		}
	}
	std::string pack = "TUPC";
	put32(pack, p_version);
	put32(pack, p_major);
	put32(pack, p_minor);
	put32(pack, 0);
	pack += std::string(64, '\0');
	put32(pack, (uint32_t)p_entries.size());
	return pack + table + data;
}

std::vector<std::string> list(DirAccess *p_da) {
	std::vector<std::string> names;
	p_da->list_dir_begin();
	for (String n = p_da->get_next(); n != ""; n = p_da->get_next()) {
		names.push_back(u8(n) + (p_da->current_is_dir() ? "/" : ""));
	}
	p_da->list_dir_end();
	return names;
}

class PackTest : public ::testing::Test {
protected:
	TempDir dir;
	PackedData *packs = nullptr;

	void SetUp() override { packs = memnew(PackedData); }
	void TearDown() override { memdelete(packs); }

	String write(const std::string &p_name, const std::string &p_bytes) {
		return str(dir.write(p_name, p_bytes));
	}
};

TEST_F(PackTest, FilesAreReadFromThePack) {
	String pck = write("game.pck", make_pack({ { "res://a.txt", "alpha" }, { "res://dir/b.bin", std::string("b\0b", 3) } }));
	EXPECT_EQ(packs->add_pack(pck), OK);
	EXPECT_EQ(read_through_file_layer("res://a.txt"), "alpha");
	EXPECT_EQ(read_through_file_layer("res://dir/b.bin"), std::string("b\0b", 3));
	EXPECT_TRUE(FileAccess::exists("res://a.txt"));
	EXPECT_EQ(FileAccess::get_modified_time("res://a.txt"), 0u);
	EXPECT_FALSE(packs->has_packed_path("res://c.txt"));

	// The path is hashed exactly as given.
	EXPECT_EQ(packs->open_from_packs("res://./a.txt"), nullptr);
	EXPECT_EQ(packs->open_from_packs("RES://a.txt"), nullptr);
	EXPECT_EQ(packs->open_from_packs("res://a.txt/"), nullptr);
}

// A mode outside the four opens nothing, packed or not: without the write
// bit the pack served it as a read.
TEST_F(PackTest, ModesOutsideTheFourOpenNothing) {
	String pck = write("game.pck", make_pack({ { "res://a.txt", "alpha" } }));
	ASSERT_EQ(packs->add_pack(pck), OK);
	for (int mode : { 0, 4, 5, 6, 8, -1, 1 << 30 }) {
		Error err = OK;
		EXPECT_EQ(FileAccess::open("res://a.txt", mode, &err), nullptr) << mode;
		EXPECT_EQ(err, ERR_INVALID_PARAMETER) << mode;
	}
	EXPECT_EQ(read_through_file_layer("res://a.txt"), "alpha");
}

TEST_F(PackTest, WritesNeverComeFromThePack) {
	ProjectDirScope project(dir.path());
	String pck = write("game.pck", make_pack({ { "res://save.txt", "packed" } }));
	ASSERT_EQ(packs->add_pack(pck), OK);
	dir.write("save.txt", "on disk");
	EXPECT_EQ(read_through_file_layer("res://save.txt"), "packed");
	const int modes[] = { FileAccess::WRITE, FileAccess::READ_WRITE, FileAccess::WRITE_READ };
	for (int mode : modes) {
		FileScope f(FileAccess::open("res://save.txt", mode));
		ASSERT_TRUE(f) << mode;
		EXPECT_EQ(u8(f->get_path_absolute()), dir.file("save.txt")) << mode;
	}
}

TEST_F(PackTest, AppendedPack) {
	std::string prefix = "#!executable bytes...";
	std::string pack = make_pack({ { "res://x", "appended data" } }, prefix.size());
	std::string file = prefix + pack;
	put64(file, pack.size());
	file += "TUPC";
	EXPECT_EQ(packs->add_pack(write("game.run", file)), OK);
	EXPECT_EQ(read_through_file_layer("res://x"), "appended data");
}

TEST_F(PackTest, AppendedPackIsFoundFromItsTrailer) {
	// 100 bytes: no magic at 0, S = 40 at 88, the magic last: the pack's
	// magic is looked for at 48. Here it is not there, so the file is refused.
	std::string file(100, 'z');
	std::string s;
	put64(s, 40);
	file.replace(88, 8, s);
	file.replace(96, 4, "TUPC");
	EXPECT_EQ(packs->add_pack(write("a.bin", file)), ERR_FILE_UNRECOGNIZED);

	// With a header at 48 it is read from there; the header's reserved words
	// run into the trailer and the count lies past the end, so reads as 0.
	std::string header = make_pack({});
	file.replace(48, 40, header.substr(0, 40));
	EXPECT_EQ(packs->add_pack(write("b.bin", file)), OK);

	// A trailer that claims more bytes than the file holds is no pack.
	std::string liar = "junk";
	put64(liar, 1000000);
	liar += "TUPC";
	EXPECT_EQ(packs->add_pack(write("c.bin", liar)), ERR_FILE_UNRECOGNIZED);
}

TEST_F(PackTest, LeadingMagicWinsOverATrailer) {
	std::string pack = make_pack({ { "res://lead", "lead" } });
	put64(pack, 9999);
	pack += "TUPC";
	EXPECT_EQ(packs->add_pack(write("p.pck", pack)), OK);
	EXPECT_EQ(read_through_file_layer("res://lead"), "lead");
}

TEST_F(PackTest, VersionRule) {
	struct Case {
		uint32_t format, major, minor;
		// The refusal after "Pack '<path>' ", or null when accepted.
		const char *refusal;
	};
	const Case cases[] = {
		{ 1, 2, 9, nullptr },
		{ 1, 3, 0, nullptr },
		{ 1, 3, 1, nullptr },
		{ 1, 3, 2, "was made by engine version 3.2, newer than this engine's 3.1." },
		{ 1, 4, 0, "was made by engine version 4.0, newer than this engine's 3.1." },
		{ 2, 3, 1, "has format version 2; this engine reads version 1." },
		{ 0, 3, 1, "has format version 0; this engine reads version 1." },
	};
	for (const Case &c : cases) {
		String pck = write("v.pck", make_pack({ { "res://v", "v" } }, 0, c.format, c.major, c.minor));
		ReportCapture capture;
		Error err = packs->add_pack(pck);
		EXPECT_EQ(err == OK, c.refusal == nullptr) << c.major << "." << c.minor;
		std::vector<std::string> expected;
		if (c.refusal) {
			expected.push_back("Pack '" + u8(pck) + "' " + c.refusal);
		}
		EXPECT_EQ(capture.messages(), expected);
	}
}

// Every entry's bytes must lie between the table and the end of the pack;
// one that does not refuses the whole pack before anything is served.
TEST_F(PackTest, EntriesOutsideThePackDataAreRefused) {
	const std::string good = make_pack({ { "res://a", "AAAA" }, { "res://b", "BB" } });
	const uint64_t data_start = 88 + 2 * (4 + 7 + 8 + 8 + 16);
	struct Case {
		const char *name;
		uint64_t offset;
		uint64_t size;
		bool accepted;
	};
	const Case cases[] = {
		{ "as written", data_start + 4, 2, true },
		{ "ends at the end of the file", data_start + 5, 1, true },
		{ "passes the end", data_start + 5, 2, false },
		{ "a size that reads the table", data_start + 4, 0x7FFFFFFF, false },
		{ "inside the table", 88, 2, false },
		{ "in the header", 4, 2, false },
		{ "4 GiB out", data_start + 4 + (uint64_t(1) << 32), 2, false },
		{ "an offset and size that wrap", data_start + 4, ~uint64_t(0) - 2, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::string bytes = good;
		// The second entry's offset and size.
		std::string fields;
		put64(fields, c.offset);
		put64(fields, c.size);
		bytes.replace(88 + (4 + 7 + 8 + 8 + 16) + 4 + 7, 16, fields);
		// A registry of its own for each case.
		memdelete(packs);
		packs = memnew(PackedData);
		ReportCapture capture;
		String pck = write("e.pck", bytes);
		EXPECT_EQ(packs->add_pack(pck) == OK, c.accepted);
		EXPECT_EQ(packs->has_packed_path("res://a"), c.accepted);
		if (c.accepted) {
			EXPECT_TRUE(capture.messages().empty());
		} else {
			EXPECT_EQ(capture.messages(), std::vector<std::string>{ "Pack '" + u8(pck) + "' is corrupt: the data of 'res://b' lies outside the pack." });
		}
	}

	// A container cut short after its table was read serves nothing past
	// its new end.
	memdelete(packs);
	packs = memnew(PackedData);
	String pck = write("cut.pck", good);
	ASSERT_EQ(packs->add_pack(pck), OK);
	write("cut.pck", good.substr(0, good.size() - 1));
	ReportCapture capture;
	EXPECT_EQ(FileAccess::open("res://b", FileAccess::READ), nullptr);
	EXPECT_EQ(capture.messages(), std::vector<std::string>{ "Pack '" + u8(pck) + "' is shorter than its table says; 'res://b' can't be read." });
	EXPECT_EQ(read_through_file_layer("res://a"), "AAAA");
}

TEST_F(PackTest, EmptyAndNegativeCounts) {
	std::string pack = make_pack({});
	EXPECT_EQ(packs->add_pack(write("empty.pck", pack)), OK);
	pack.replace(84, 4, "\xFF\xFF\xFF\xFF");
	EXPECT_EQ(packs->add_pack(write("neg.pck", pack)), OK);
	DirAccessPack da;
	EXPECT_TRUE(list(&da).empty());
}

TEST_F(PackTest, DamagedTablesAreRefusedWhole) {
	std::string good = make_pack({ { "res://one", "1" }, { "res://two", "2" } });

	// A count far beyond what the file can hold.
	std::string huge = good;
	huge.replace(84, 4, "\xFF\xFF\xFF\x7F");
	// A path length beyond the end of the file.
	std::string long_path = good;
	long_path.replace(88, 4, "\xFF\xFF\xFF\xFF");
	// The second path's length, just too long.
	std::string second = good;
	second.replace(88 + 4 + 9 + 32, 4, "\x00\x10\x00\x00");
	// A table cut in its middle.
	std::string cut = good.substr(0, 88 + 20);

	for (const std::string &bytes : { huge, long_path, second, cut }) {
		ReportCapture capture;
		EXPECT_EQ(packs->add_pack(write("bad.pck", bytes)), ERR_FILE_UNRECOGNIZED);
		EXPECT_EQ(capture.messages().size(), 1u);
	}
	EXPECT_FALSE(packs->has_packed_path("res://one"));
	DirAccessPack da;
	EXPECT_TRUE(list(&da).empty());
}

TEST_F(PackTest, LaterPacksReplaceEntries) {
	ASSERT_EQ(packs->add_pack(write("1.pck", make_pack({ { "res://a.txt", "first" } }))), OK);
	ASSERT_EQ(packs->add_pack(write("2.pck", make_pack({ { "res://a.txt", "second" } }))), OK);
	EXPECT_EQ(read_through_file_layer("res://a.txt"), "second");
	DirAccessPack da;
	EXPECT_EQ(list(&da), std::vector<std::string>{ "a.txt" });
}

TEST_F(PackTest, ErasedAndOddEntries) {
	ProjectDirScope project(dir.path());
	dir.write("disk.txt", "from disk");
	String disk = "res://disk.txt";
	Entry erased{ u8(disk), "", 0, true };
	String pck = write("odd.pck", make_pack({ erased, { "", "" }, { "res://dir/sub/", "" } }));
	ReportCapture capture;
	ASSERT_EQ(packs->add_pack(pck), OK);

	// Offset 0: listed and existing, but opened from disk.
	EXPECT_TRUE(packs->has_packed_path(disk));
	EXPECT_EQ(read_through_file_layer(disk), "from disk");
	// The empty path names nothing under res://.
	EXPECT_FALSE(packs->has_packed_path(""));
	EXPECT_EQ(capture.messages(), std::vector<std::string>{ "Pack '" + u8(pck) + "' lists '', which is not a plain res:// path; the entry is ignored." });

	DirAccessPack da;
	ASSERT_EQ(da.change_dir("res://dir/sub"), OK);
	EXPECT_TRUE(list(&da).empty());
}

TEST_F(PackTest, PackedFileKeepsToItsWindow) {
	String pck = write("w.pck", make_pack({ { "res://before", "BEFORE" }, { "res://ten", "0123456789" }, { "res://after", "AFTER" } }));
	ASSERT_EQ(packs->add_pack(pck), OK);
	FileScope f(FileAccess::open("res://ten", FileAccess::READ));
	ASSERT_TRUE(f);
	EXPECT_EQ(f->get_len(), 10u);

	uint8_t buf[16] = {};
	f->seek(8);
	EXPECT_EQ(f->get_buffer(buf, 4), 2);
	EXPECT_EQ(std::string((char *)buf, 2), "89");
	EXPECT_TRUE(f->eof_reached());
	EXPECT_EQ(f->get_position(), 12u);
	EXPECT_EQ(f->get_error(), ERR_FILE_EOF);
	EXPECT_EQ(f->get_buffer(buf, 4), 0);

	f->seek(10);
	EXPECT_FALSE(f->eof_reached());
	EXPECT_EQ(f->get_8(), 0);
	EXPECT_TRUE(f->eof_reached());
	f->seek(11);
	EXPECT_TRUE(f->eof_reached());

	f->seek_end(-2);
	EXPECT_EQ(f->get_8(), '8');
	EXPECT_EQ(f->get_8(), '9');
	EXPECT_EQ(f->get_8(), 0);

	f->seek(0);
	EXPECT_EQ(f->get_32(), 0x33323130u);
	f->set_endian_swap(true);
	EXPECT_EQ(f->get_32(), 0x34353637u);
	f->seek(0);
	EXPECT_EQ(u8(f->get_line()), "0123456789");
	EXPECT_TRUE(f->eof_reached());

	f->seek(0);
	EXPECT_EQ(f->get_buffer(buf, 16), 10);
	EXPECT_EQ(std::string((char *)buf, 10), "0123456789");

	// A position far past the entry leaves the container inside it.
	f->seek(0xFFFFFFF0u);
	EXPECT_TRUE(f->eof_reached());
	EXPECT_EQ(f->get_8(), 0);
	f->seek(9);
	EXPECT_EQ(f->get_8(), '9');
}

// A pack cut on disk after a packed file was opened from it: the reads end
// where the container does and report the damage, where they answered the
// missing bytes as zeros (one byte at a time) or a short count with no error.
TEST_F(PackTest, AContainerCutAfterOpeningEndsTheReads) {
	std::string path = dir.write("cut.pck", make_pack({ { "res://ten", "0123456789" } }));
	ASSERT_EQ(packs->add_pack(str(path)), OK);
	const std::string report = "Pack '" + path + "' is shorter than its table says; 'res://ten' can't be read.";
	const size_t data_at = 88 + 4 + 9 + 8 + 8 + 16;

	// Block reads, then byte reads, each through an access opened whole.
	for (bool by_bytes : { false, true }) {
		FileScope f(FileAccess::open("res://ten", FileAccess::READ));
		ASSERT_TRUE(f);
		ASSERT_EQ(truncate(path.c_str(), off_t(data_at + 4)), 0);
		uint8_t buf[10] = {};
		ReportCapture capture;
		if (by_bytes) {
			for (int i = 0; i < 4; i++) {
				EXPECT_EQ(f->get_8(), '0' + i);
			}
			EXPECT_EQ(f->get_error(), OK);
			f->get_8();
			f->get_8();
		} else {
			EXPECT_EQ(f->get_buffer(buf, 10), 4);
			EXPECT_EQ(std::string((char *)buf, 4), "0123");
		}
		EXPECT_TRUE(f->eof_reached());
		EXPECT_EQ(f->get_error(), ERR_FILE_CORRUPT);
		EXPECT_EQ(capture.messages(), std::vector<std::string>{ report });

		// What is there stays readable; the damage stays reported.
		f->seek(2);
		EXPECT_EQ(f->get_8(), '2');
		EXPECT_EQ(f->get_error(), ERR_FILE_CORRUPT);

		// Put back whole for the next round.
		dir.write("cut.pck", make_pack({ { "res://ten", "0123456789" } }));
	}
}

// An entry whose data lies past 4 GiB in a (sparse) pack: the table's 64-bit
// offsets reach it through the file layer on every host.
TEST_F(PackTest, EntriesPastFourGibibytesAreRead) {
	const uint64_t far = (uint64_t(4) << 30) + 4096;
	Entry beyond{ "res://far.txt", "far away" };
	beyond.offset = far;
	beyond.explicit_offset = true;
	String pck = write("large.pck", make_pack({ { "res://near.txt", "near" }, beyond }));
	{
		FILE *raw = fopen(u8(pck).c_str(), "r+b");
		ASSERT_NE(raw, nullptr);
		ASSERT_EQ(pwrite(fileno(raw), "far away", 8, off_t(far)), 8);
		fclose(raw);
	}
	EXPECT_EQ(packs->add_pack(pck), OK);
	EXPECT_EQ(read_through_file_layer("res://near.txt"), "near");
	EXPECT_EQ(read_through_file_layer("res://far.txt"), "far away");

	FileScope f(FileAccess::open("res://far.txt", FileAccess::READ));
	ASSERT_TRUE(f);
	f->seek(4);
	EXPECT_EQ(f->get_8(), 'a');
	EXPECT_EQ(f->get_position(), 5u);
}

// A table naming a path of 2^31 - 1 bytes or more in a pack big enough to
// hold it (sparse, 4.1 GiB): refused with a report, where a length of
// 0xffffffff sized its buffer to 0 and the read wrote past it.
TEST_F(PackTest, PathsTooLongForAStringAreRefused) {
	const uint64_t pack_size = (uint64_t(41) << 30) / 10;
	for (uint32_t length : { 0xffffffffu, 0x80000000u, 0x7fffffffu }) {
		SCOPED_TRACE(length);
		std::string bytes = make_pack({ { "res://a", "1" } });
		bytes.replace(88, 4, std::string(1, char(length & 0xff)) + char((length >> 8) & 0xff) + char((length >> 16) & 0xff) + char(length >> 24));
		String pck = write("long.pck", bytes);
		ASSERT_EQ(truncate(u8(pck).c_str(), off_t(pack_size)), 0);
		EXPECT_REPORT(EXPECT_EQ(packs->add_pack(pck), ERR_FILE_UNRECOGNIZED), "Pack '" + u8(pck) + "' is corrupt: an entry's path is " + std::to_string(length) + " bytes long.");
		ASSERT_EQ(unlink(u8(pck).c_str()), 0);
	}
	EXPECT_FALSE(packs->has_packed_path("res://a"));
}

// A path of a folder per level, a few bytes each.
std::string nested_path(int p_depth) {
	std::string path = "res://";
	for (int i = 0; i < p_depth; i++) {
		path += "d/";
	}
	return path + "f";
}

// A pack listing a path that nests more folders than a pack may hold is
// refused whole, with one line naming it: 300,000 levels loaded, and the
// engine died at quit freeing the folder tree one call per level.
TEST_F(PackTest, PathsNestedPastTheLimitRefuseThePack) {
	struct Case {
		int depth;
		bool accepted;
	};
	const Case cases[] = { { PackedData::MAX_PATH_DEPTH, true }, { PackedData::MAX_PATH_DEPTH + 1, false }, { 300000, false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.depth);
		memdelete(packs);
		packs = memnew(PackedData);
		const std::string deep = nested_path(c.depth);
		String pck = write("deep.pck", make_pack({ { "res://before.txt", "b" }, { deep, "deep" } }));
		ReportCapture capture;
		EXPECT_EQ(packs->add_pack(pck) == OK, c.accepted);
		EXPECT_EQ(packs->has_packed_path("res://before.txt"), c.accepted);
		EXPECT_EQ(packs->has_packed_path(str(deep)), c.accepted);
		std::vector<std::string> expected;
		if (!c.accepted) {
			expected.push_back("Pack '" + u8(pck) + "' is refused: an entry's path nests " + std::to_string(c.depth) + " folders, more than the 1024 a pack may hold.");
		}
		EXPECT_EQ(capture.messages(), expected);
		EXPECT_EQ(read_through_file_layer(str(deep)), c.accepted ? "deep" : "<not found>");
	}
}

// Whatever depth the sources let through, the registry frees its folder
// tree without a call per level.
TEST_F(PackTest, ADeepFolderTreeIsFreed) {
	const uint8_t digest[16] = {};
	const String deep = str(nested_path(300000));
	packs->add_path("deep.pck", deep, 100, 1, digest, nullptr);
	EXPECT_TRUE(packs->has_packed_path(deep));
	memdelete(packs);
	EXPECT_EQ(PackedData::get_singleton(), nullptr);
	packs = memnew(PackedData);
}

TEST_F(PackTest, PackedFilesAreReadOnly) {
	ASSERT_EQ(packs->add_pack(write("r.pck", make_pack({ { "res://r", "r" } }))), OK);
	FileScope f(FileAccess::open("res://r", FileAccess::READ));
	ASSERT_TRUE(f);
	EXPECT_REPORT(f->store_8(1), "Method/Function Failed.");
	EXPECT_REPORTS(f->store_32(1), "Method/Function Failed.", "Method/Function Failed.", "Method/Function Failed.", "Method/Function Failed.");
	uint8_t b = 0;
	EXPECT_REPORT(f->store_buffer(&b, 1), "Method/Function Failed.");
	EXPECT_REPORT(f->flush(), "Method/Function Failed.");
	EXPECT_REPORT(EXPECT_EQ(f->reopen("res://r", FileAccess::READ), ERR_UNAVAILABLE), "Method/Function Failed, returning: ERR_UNAVAILABLE");
	EXPECT_FALSE(f->file_exists("res://r"));
	EXPECT_TRUE(f->is_open());
	f->close();
	EXPECT_FALSE(f->is_open());
}

TEST_F(PackTest, MissingContainerGivesAnUnopenedAccess) {
	std::string path = dir.write("gone.pck", make_pack({ { "res://g", "g" } }));
	ASSERT_EQ(packs->add_pack(str(path)), OK);
	ASSERT_EQ(remove(path.c_str()), 0);
	ReportCapture capture;
	FileScope f(packs->open_from_packs("res://g"));
	ASSERT_TRUE(f);
	EXPECT_EQ(capture.messages(), std::vector<std::string>{ "Condition ' !f ' is true." });
	EXPECT_FALSE(f->is_open());
	uint8_t b;
	EXPECT_EQ(f->get_buffer(&b, 1), 0);
	EXPECT_EQ(f->get_8(), 0);
	f->seek(0);
	f->set_endian_swap(true);

	// Through the file layer the open fails instead.
	Error err = OK;
	ReportCapture more;
	EXPECT_EQ(FileAccess::open("res://g", FileAccess::READ, &err), nullptr);
	EXPECT_EQ(err, ERR_FILE_CANT_OPEN);
}

TEST_F(PackTest, DirectoryTree) {
	ASSERT_EQ(packs->add_pack(write("t.pck", make_pack({
	                                             { "res://z", "" },
	                                             { "res://c", "" },
	                                             { "res://b/x", "" },
	                                             { "res://a/b/f.txt", "" },
	                                             { "res://a/x/", "" },
	                                         }))),
	          OK);
	DirAccess *da = memnew(DirAccessPack);
	EXPECT_EQ(u8(da->get_current_dir()), "res://");
	EXPECT_EQ(list(da), (std::vector<std::string>{ "a/", "b/", "c", "z" }));
	EXPECT_EQ(u8(da->get_next()), "");
	EXPECT_EQ(u8(da->get_filesystem_type()), "PCK");

	EXPECT_EQ(da->change_dir("a/b"), OK);
	EXPECT_EQ(u8(da->get_current_dir()), "res://a/b");
	EXPECT_TRUE(da->file_exists("f.txt"));
	EXPECT_FALSE(da->file_exists("res://a/b/f.txt"));
	EXPECT_EQ(da->change_dir(".."), OK);
	EXPECT_EQ(u8(da->get_current_dir()), "res://a");
	EXPECT_TRUE(da->dir_exists("b"));
	EXPECT_FALSE(da->dir_exists("f.txt"));
	EXPECT_EQ(da->change_dir("b"), OK);
	EXPECT_EQ(da->change_dir("../x"), OK);
	EXPECT_EQ(u8(da->get_current_dir()), "res://a/x");
	EXPECT_EQ(da->change_dir("../.."), OK);
	EXPECT_EQ(u8(da->get_current_dir()), "res://");
	EXPECT_EQ(da->change_dir(".."), OK);
	EXPECT_EQ(da->change_dir("res://"), OK);
	EXPECT_EQ(da->change_dir("."), OK);
	EXPECT_EQ(u8(da->get_current_dir()), "res://");
	EXPECT_EQ(da->change_dir("res://a\\b"), OK);
	EXPECT_EQ(u8(da->get_current_dir()), "res://a/b");
	EXPECT_EQ(da->change_dir("/b"), OK);
	EXPECT_EQ(u8(da->get_current_dir()), "res://b");

	EXPECT_EQ(da->change_dir("nothing"), ERR_INVALID_PARAMETER);
	EXPECT_EQ(da->change_dir("res://c"), ERR_INVALID_PARAMETER);
	EXPECT_EQ(u8(da->get_current_dir()), "res://b");

	EXPECT_EQ(da->make_dir("m"), ERR_UNAVAILABLE);
	EXPECT_EQ(da->rename("x", "y"), ERR_UNAVAILABLE);
	EXPECT_EQ(da->remove("x"), ERR_UNAVAILABLE);
	EXPECT_EQ(da->get_drive_count(), 0);
	EXPECT_EQ(da->get_space_left(), 0u);
	EXPECT_FALSE(da->current_is_hidden());
	memdelete(da);
}

// A pack holds res:// files only. An entry of another root, absolute, or
// one that climbs or names a part oddly (empty, ".", "..", a backslash) would
// let a pack answer for the player's saves or the system's files, or list
// names that open nothing: it is refused at load, and the rest of the pack
// is served.
TEST_F(PackTest, EntriesThatAreNotPlainResourcePathsAreRefused) {
	UserDataDirScope user(dir.path());
	dir.write("u.txt", "saved by the player");
	dir.write("abs.txt", "system file");
	const std::string absolute = dir.file("abs.txt");

	const std::vector<std::string> refused = {
		absolute,
		"user://u.txt",
		"/abs/x.txt",
		"res:///y.txt",
		"res://a//z.txt",
		"res://a/./w.txt",
		"res://../up.txt",
		"res://a/../v.txt",
		"res://a/../../out.txt",
		"res://a/..",
		"res://a/.",
		"plain.txt",
		"res://a\\s.txt",
		"RES://r.txt",
		"",
	};
	const std::vector<std::string> accepted = { "res://a/kept.txt", "res://b.txt", "res://c/", "res://..dots", "res://a/.hidden" };

	std::vector<Entry> entries;
	for (size_t i = 0; i < refused.size(); i++) {
		entries.push_back({ refused[i], "packed" });
		if (i < accepted.size()) {
			entries.push_back({ accepted[i], accepted[i] });
		}
	}
	String pck = write("odd.pck", make_pack(entries));
	ReportCapture capture;
	ASSERT_EQ(packs->add_pack(pck), OK);

	std::vector<std::string> warned;
	for (const std::string &path : refused) {
		warned.push_back("Pack '" + u8(pck) + "' lists '" + path + "', which is not a plain res:// path; the entry is ignored.");
	}
	EXPECT_EQ(capture.messages(), warned);
	for (const std::string &path : refused) {
		SCOPED_TRACE(path);
		EXPECT_FALSE(packs->has_packed_path(str(path)));
		EXPECT_EQ(packs->open_from_packs(str(path)), nullptr);
	}

	// Reads of the player's files and the system's come from the disk.
	EXPECT_EQ(read_through_file_layer("user://u.txt"), "saved by the player");
	EXPECT_EQ(read_through_file_layer(str(absolute)), "system file");

	for (const std::string &path : accepted) {
		EXPECT_TRUE(packs->has_packed_path(str(path))) << path;
	}
	EXPECT_EQ(read_through_file_layer("res://a/kept.txt"), "res://a/kept.txt");
	DirAccessPack da;
	EXPECT_EQ(list(&da), (std::vector<std::string>{ "a/", "c/", "..dots", "b.txt" }));
	ASSERT_EQ(da.change_dir("a"), OK);
	EXPECT_EQ(list(&da), (std::vector<std::string>{ ".hidden", "kept.txt" }));
}

} // namespace
