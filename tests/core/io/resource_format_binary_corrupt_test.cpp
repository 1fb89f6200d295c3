// Binary resource files that lie: cut short anywhere, lengths and counts
// beyond the file, indexes outside their tables, offsets outside the file,
// values nested without end. Each must end the load with ERR_FILE_CORRUPT
// and one error report, never a crash, a hang or a huge allocation. Also the
// rewriting of dependency paths, which reads the same files.

#include "core/io/resource_format_binary.h"

#include "core/image.h"
#include "core/io/compression.h"
#include "core/os/file_access.h"
#include "core/resource_cache.h"

#include "binary_resource_test_util.h"
#include "support/file_test_util.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <malloc.h>
#include <sys/stat.h>

using namespace tandu_test;
using namespace binres_test;

namespace {

class BinaryResourceCorruptTest : public ::testing::Test {
protected:
	TempDir dir;
	ResourcePathScope *settings = nullptr;
	Ref<ResourceFormatLoaderBinary> loader;

	void SetUp() override {
		register_test_classes();
		settings = memnew(ResourcePathScope(dir.path()));
		loader.instance();
	}
	void TearDown() override {
		memdelete(settings);
	}

	static String res(const std::string &p_name) { return str("res://" + p_name); }

	// The result of loading the bytes to the end, with the error reports
	// it gave.
	Error load_bytes(const std::string &p_bytes, size_t *r_errors = nullptr, std::vector<std::string> *r_messages = nullptr) {
		dir.write("c.res", p_bytes);
		ReportCapture capture;
		Error err = OK;
		Ref<ResourceInteractiveLoader> ril = loader->load_interactive(res("c.res"), "", &err);
		if (ril.is_valid()) {
			while ((err = ril->poll()) == OK) {
			}
			if (err == ERR_FILE_EOF) {
				err = OK;
			}
		}
		if (r_errors) {
			*r_errors = 0;
			for (const ErrorReport &r : capture.reports) {
				if (r.type == Logger::ERR_ERROR) {
					(*r_errors)++;
				}
			}
		}
		if (r_messages) {
			*r_messages = capture.messages();
		}
		return err;
	}

	// A small file with a bit of everything: a sub-resource, containers,
	// texts, pool arrays and a node path.
	std::string rich_file(uint32_t p_flags) {
		Ref<BinResTestRes> sub;
		sub.instance();
		sub->set("n", 3);
		sub->set("path", NodePath("a/b:c"));
		Ref<BinResTestRes> main;
		main.instance();
		Array a;
		a.push_back("x");
		Dictionary d;
		d["k"] = Vector2(1, 2);
		a.push_back(d);
		main->set("sub", sub);
		main->set("list", a);
		PoolVector<int> ints;
		ints.push_back(5);
		ints.push_back(6);
		main->set("ints", ints);
		PoolVector<uint8_t> raw;
		raw.push_back(1);
		main->set("raw", raw);
		main->set("text", "hello");
		EXPECT_EQ(ResourceFormatSaverBinary::singleton->save(res("rich.res"), main, p_flags), OK);
		return read_file(dir.file("rich.res"));
	}

	// A file of one resource whose single property "v" has the given
	// encoding.
	static std::string one_value(const std::string &p_encoded) {
		FileLayout layout;
		layout.names = { "v" };
		layout.records.push_back({ "local://1", "BinResTestRes", 1, Bytes().u32(0).raw(p_encoded).b });
		return layout.build();
	}
};

TEST_F(BinaryResourceCorruptTest, EveryTruncationOfAPlainFileFailsWithOneReport) {
	const std::string file = rich_file(0);
	ASSERT_GT(file.size(), 100u);
	for (size_t len = 0; len < file.size(); len++) {
		SCOPED_TRACE(testing::Message() << "length " << len);
		size_t errors = 0;
		const Error err = load_bytes(file.substr(0, len), &errors);
		if (len >= file.size() - 4) {
			// Only the end marker is missing, and nothing reads it.
			EXPECT_EQ(err, OK);
			EXPECT_EQ(errors, 0u);
		} else {
			EXPECT_EQ(err, len < 4 ? ERR_FILE_UNRECOGNIZED : ERR_FILE_CORRUPT);
			EXPECT_EQ(errors, 1u);
		}
	}
}

TEST_F(BinaryResourceCorruptTest, EveryTruncationOfABigEndianOrCompressedFileFails) {
	for (uint32_t flags : { uint32_t(ResourceSaver::FLAG_SAVE_BIG_ENDIAN), uint32_t(ResourceSaver::FLAG_COMPRESS) }) {
		const std::string file = rich_file(flags);
		for (size_t len = 4; len < file.size() - 4; len++) {
			SCOPED_TRACE(testing::Message() << "flags " << flags << " length " << len);
			size_t errors = 0;
			EXPECT_EQ(load_bytes(file.substr(0, len), &errors), ERR_FILE_CORRUPT);
			EXPECT_GE(errors, 1u);
			EXPECT_LE(errors, 2u);
		}
	}
}

TEST_F(BinaryResourceCorruptTest, FlippedBytesLoadOrFailWithAReport) {
	// A byte set to 0xFF anywhere either still loads (a changed value, or a
	// property the class lacks, reported and skipped) or fails with a
	// report; never a crash or a silent failure.
	const std::string file = rich_file(0);
	size_t refused = 0;
	for (size_t at = 0; at < file.size(); at++) {
		SCOPED_TRACE(testing::Message() << "byte " << at);
		std::string bad = file;
		bad[at] = char(0xFF);
		size_t errors = 0;
		const Error err = load_bytes(bad, &errors);
		if (at < 4) {
			EXPECT_EQ(err, ERR_FILE_UNRECOGNIZED);
		}
		if (err != OK) {
			EXPECT_GE(errors, 1u);
			refused++;
		}
	}
	// The header, the tables and the lengths are checked, not only the magic.
	EXPECT_GT(refused, file.size() / 4);
}

TEST_F(BinaryResourceCorruptTest, OversizedLengthsAndCountsAreRefusedBeforeAllocation) {
	struct Case {
		const char *name;
		std::string encoded;
	} cases[] = {
		{ "string", Bytes().u32(5).u32(0x7FFFFFFF).b },
		{ "byte array", Bytes().u32(31).u32(0xFFFFFFFF).b },
		// The byte counts of these wrap in 32 bits.
		{ "int array", Bytes().u32(32).u32(0x40000001).u32(0).b },
		{ "vector3 array", Bytes().u32(35).u32(0x15555556).u32(0).b },
		{ "color array", Bytes().u32(36).u32(0x10000001).u32(0).b },
		{ "string array", Bytes().u32(34).u32(0x7FFFFFFF).b },
		{ "array", Bytes().u32(30).u32(0x7FFFFFFF).b },
		{ "dictionary", Bytes().u32(26).u32(0x7FFFFFFF).b },
		{ "node path", Bytes().u32(22).u16(0xFFFF).u16(0x7FFF).b },
		{ "inline name", Bytes().u32(22).u16(1).u16(0).u32(0xFFFFFFFF).b },
		{ "image", Bytes().u32(21).u32(2).u32(0xFFFFFFF0).b },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		size_t errors = 0;
		EXPECT_EQ(load_bytes(one_value(c.encoded), &errors), ERR_FILE_CORRUPT);
		EXPECT_EQ(errors, 1u);
	}
}

TEST_F(BinaryResourceCorruptTest, TableCountsAndOffsetsBeyondTheFileAreRefused) {
	FileLayout layout;
	layout.names = { "v" };
	layout.records.push_back({ "local://1", "BinResTestRes", 1, Bytes().u32(0).u32(1).b });
	const std::string good = layout.build();
	ASSERT_EQ(load_bytes(good), OK);

	const size_t tables = 4 + 4 * 5 + 4 + 14 + 8 + 14 * 4; // The name table's count.
	struct Case {
		const char *name;
		size_t at;
		uint32_t value;
	} cases[] = {
		{ "type length", 24, 0xFFFFFFF0 },
		{ "name count", tables, 0x40000000 },
		{ "external count", tables + 4 + 6, 0x20000000 },
		{ "internal count", tables + 4 + 6 + 4, 0x15555556 },
		{ "no stored resource", tables + 4 + 6 + 4, 0 },
		{ "record offset", tables + 4 + 6 + 4 + 4 + 14, 0x7FFFFFFF },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::string bad = good;
		for (int i = 0; i < 4; i++) {
			bad[c.at + i] = char(c.value >> (8 * i));
		}
		size_t errors = 0;
		EXPECT_EQ(load_bytes(bad, &errors), ERR_FILE_CORRUPT);
		EXPECT_EQ(errors, 1u);
	}
}

TEST_F(BinaryResourceCorruptTest, IndexesOutsideTheNameTableAreRefused) {
	FileLayout layout;
	layout.names = { "v" };
	// The property's name index is 1 of 1 names.
	layout.records.push_back({ "local://1", "BinResTestRes", 1, Bytes().u32(1).u32(1).b });
	std::vector<std::string> messages;
	EXPECT_EQ(load_bytes(layout.build(), nullptr, &messages), ERR_FILE_CORRUPT);
	EXPECT_EQ(messages, std::vector<std::string>{ "Corrupt binary resource file 'res://c.res': name index 1 is outside the name table of 1 entries." });

	// A node path naming entry 7.
	size_t errors = 0;
	EXPECT_EQ(load_bytes(one_value(Bytes().u32(22).u16(1).u16(0).u32(7).b), &errors), ERR_FILE_CORRUPT);
	EXPECT_EQ(errors, 1u);
}

TEST_F(BinaryResourceCorruptTest, NestingIsBoundedAtAFixedDepth) {
	auto nested = [](int p_depth) {
		Bytes b;
		for (int i = 0; i < p_depth; i++) {
			b.u32(30).u32(1);
		}
		b.u32(1);
		return b.b;
	};
	EXPECT_EQ(load_bytes(one_value(nested(BinaryResource::MAX_NESTING))), OK);
	std::vector<std::string> messages;
	EXPECT_EQ(load_bytes(one_value(nested(100000)), nullptr, &messages), ERR_FILE_CORRUPT);
	EXPECT_EQ(messages, std::vector<std::string>{ "Corrupt binary resource file 'res://c.res': arrays and dictionaries nest deeper than 256 levels." });

	// Dictionaries in dictionaries, through their keys.
	Bytes d;
	for (int i = 0; i < 1000; i++) {
		d.u32(26).u32(1);
	}
	size_t errors = 0;
	EXPECT_EQ(load_bytes(one_value(d.b), &errors), ERR_FILE_CORRUPT);
	EXPECT_EQ(errors, 1u);
}

TEST_F(BinaryResourceCorruptTest, InvalidCodesAndClassesFailTheLoad) {
	std::vector<std::string> messages;
	for (uint32_t code : { 0u, 6u, 19u, 25u, 38u, 42u, 0xFFFFFFFFu }) {
		SCOPED_TRACE(code);
		EXPECT_EQ(load_bytes(one_value(Bytes().u32(code).b), nullptr, &messages), ERR_FILE_CORRUPT);
		EXPECT_EQ(messages, std::vector<std::string>{ "Method/Function Failed, returning: ERR_FILE_CORRUPT" });
	}
	EXPECT_EQ(load_bytes(one_value(Bytes().u32(24).u32(4).b), nullptr, &messages), ERR_FILE_CORRUPT);
	EXPECT_EQ(messages, std::vector<std::string>{ "Method/Function Failed, returning: ERR_FILE_CORRUPT" });
	// Inside a container the inner fault is the one report.
	EXPECT_EQ(load_bytes(one_value(Bytes().u32(30).u32(2).u32(1).u32(6).b), nullptr, &messages), ERR_FILE_CORRUPT);
	EXPECT_EQ(messages, std::vector<std::string>{ "Method/Function Failed, returning: ERR_FILE_CORRUPT" });

	FileLayout layout;
	layout.records.push_back({ "local://1", "NoSuchClassHere", 0, "" });
	EXPECT_EQ(load_bytes(layout.build(), nullptr, &messages), ERR_FILE_CORRUPT);
	EXPECT_EQ(messages, std::vector<std::string>{ "Corrupt binary resource file 'res://c.res': 'NoSuchClassHere' is not a class this engine can create." });
	layout.records[0].type = "Reference";
	EXPECT_EQ(load_bytes(layout.build(), nullptr, &messages), ERR_FILE_CORRUPT);
	EXPECT_EQ(messages, std::vector<std::string>{ "Condition ' !r ' is true. returned: ERR_FILE_CORRUPT" });

	// An inline name of length 0 is the empty name.
	layout.records[0] = { "local://1", "BinResTestRes", 1, Bytes().u32(0x80000000).u32(1).b };
	EXPECT_EQ(load_bytes(layout.build(), nullptr, &messages), ERR_FILE_CORRUPT);
	EXPECT_EQ(messages, std::vector<std::string>{ "Method/Function Failed, returning: ERR_FILE_CORRUPT" });
}

TEST_F(BinaryResourceCorruptTest, WrongMagicIsNotRecognized) {
	std::vector<std::string> messages;
	EXPECT_EQ(load_bytes("GDSCsomething else entirely", nullptr, &messages), ERR_FILE_UNRECOGNIZED);
	EXPECT_EQ(messages, std::vector<std::string>{ "Method/Function Failed." });
	dir.write("n.res", "nothing");
	EXPECT_EQ(loader->get_resource_type(res("n.res")), "");
}

TEST_F(BinaryResourceCorruptTest, ImagesOfANewerFormatVersionAreAParseError) {
	std::vector<std::string> messages;
	EXPECT_EQ(load_bytes(one_value(Bytes().u32(21).u32(1).u32(1).u32(1).u32(0).u32(0x01000000).u32(0).b), nullptr, &messages), ERR_PARSE_ERROR);
	EXPECT_EQ(messages, std::vector<std::string>{ "Format version for encoded binary image is too new" });
	// Raw pixels of a format this build knows.
	EXPECT_EQ(load_bytes(one_value(Bytes().u32(21).u32(1).u32(2).u32(1).u32(0).u32(Image::FORMAT_L8).u32(2).raw(std::string("\x10\x20\0\0", 4)).b)), OK);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BINRES_SYSTEM_ALLOCATOR 0 // The sanitizers bring their own.
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define BINRES_SYSTEM_ALLOCATOR 0
#endif
#endif
#ifndef BINRES_SYSTEM_ALLOCATOR
#define BINRES_SYSTEM_ALLOCATOR 1
#endif

// Memory in use, and the most of it seen at a report: a load that fails
// reports while what it took for the failing part is still held. Only the
// C library's allocator tells what it holds.
size_t memory_in_use() {
	const struct mallinfo2 info = mallinfo2();
	return info.uordblks + info.hblkhd;
}

struct PeakAtReports {
	ErrorHandlerList handler;
	size_t peak = 0;
	PeakAtReports() {
		handler.function = [](void *p_self, const char *, const char *, int, const char *, const char *, ErrorHandlerType) {
			PeakAtReports *self = static_cast<PeakAtReports *>(p_self);
			self->peak = std::max(self->peak, memory_in_use());
		};
		handler.user_data = this;
		add_error_handler(&handler);
	}
	~PeakAtReports() { remove_error_handler(&handler); }
};

// A compressed file claims the length of its content in one header word and
// proves it only block by block, so a few kilobytes can claim gigabytes, and
// table counts and array lengths that fit them. A count beyond what memory
// holds fails the load with a report, and tables and arrays grow only as
// their entries are really read: the load ends at the first block that is
// not there, having taken memory for what it read.
TEST_F(BinaryResourceCorruptTest, CompressedFilesClaimingHugeContentTakeOnlyWhatTheyHold) {
	const uint32_t block = 1 << 20;
	// The decompressed content starts with p_start, then zeros; every block
	// after the first is claimed and absent.
	auto claiming = [&](const std::string &p_start) {
		std::string plain = p_start;
		plain.resize(block, '\0');
		std::vector<uint8_t> packed(Compression::get_max_compressed_buffer_size(block, Compression::MODE_ZSTD));
		const int packed_size = Compression::compress(packed.data(), (const uint8_t *)plain.data(), block, Compression::MODE_ZSTD);
		EXPECT_GT(packed_size, 0);
		const uint32_t total = 0xFFFFFFF0u;
		Bytes file;
		file.raw("RSCC").u32(Compression::MODE_ZSTD).u32(block).u32(total).u32(uint32_t(packed_size));
		for (uint32_t i = 1; i < total / block + 1; i++) {
			file.u32(0);
		}
		file.raw(std::string((const char *)packed.data(), size_t(packed_size))).raw("RSCC");
		return file.b;
	};
	auto header = []() {
		Bytes b;
		b.u32(0).u32(0).u32(3).u32(1).u32(3).str("BinResTestRes").u64(0);
		for (int i = 0; i < 14; i++) {
			b.u32(0);
		}
		return b;
	};
	auto tables = [&](uint32_t p_names, uint32_t p_external, uint32_t p_internal) {
		Bytes b = header();
		b.u32(p_names);
		if (!p_names) {
			b.u32(p_external);
			if (!p_external) {
				b.u32(p_internal);
			}
		}
		return b.b;
	};
	// One resource whose property "v" starts with p_value.
	auto value = [&](const std::string &p_value) {
		Bytes b = header();
		b.u32(1).str("v").u32(0).u32(1).str("local://1");
		b.u64(b.b.size() + 8);
		b.str("BinResTestRes").u32(1).u32(0).raw(p_value);
		return b.b;
	};
	struct Case {
		const char *name;
		std::string start;
	} cases[] = {
		// More than one block of memory holds.
		{ "names beyond memory", tables(0x1FFFFFFF, 0, 0) },
		{ "external entries beyond memory", tables(0, 0x0FFFFFFF, 0) },
		{ "internal entries beyond memory", tables(0, 0, 0x0AAAAAAA) },
		// Within what a block holds, and far more than the file has.
		{ "many names", tables(0x01000000, 0, 0) },
		{ "many external entries", tables(0, 0x00800000, 0) },
		{ "many internal entries", tables(0, 0, 0x00400000) },
		{ "a long byte array", value(Bytes().u32(31).u32(0x08000000).b) },
		{ "a long int array", value(Bytes().u32(32).u32(0x02000000).b) },
		{ "a long color array", value(Bytes().u32(36).u32(0x00800000).b) },
		{ "a long text array", value(Bytes().u32(34).u32(0x01000000).b) },
		{ "long image data", value(Bytes().u32(21).u32(2).u32(0x08000000).b) },
		{ "a long text", value(Bytes().u32(5).u32(0x08000000).b) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const std::string file = claiming(c.start);
		EXPECT_LT(file.size(), size_t(32 * 1024));
		dir.write("c.res", file);
		ReportCapture capture;
		const size_t before = memory_in_use();
		PeakAtReports peak;
		Ref<ResourceInteractiveLoader> ril = loader->load_interactive(res("c.res"));
		ASSERT_TRUE(ril.is_valid());
		Error err;
		while ((err = ril->poll()) == OK) {
		}
		EXPECT_EQ(err, ERR_FILE_CORRUPT);
		if (BINRES_SYSTEM_ALLOCATOR) {
			EXPECT_GT(peak.peak, 0u);
			EXPECT_LT(peak.peak - std::min(peak.peak, before), size_t(32 * 1024 * 1024));
		}
	}
}

// A compressed resource whose header makes 2^32, 2^31 or 1.43e9 blocks, in a
// file (sparse) long enough for the table: refused with a report as corrupt,
// not sized by a wrapped count.
TEST_F(BinaryResourceCorruptTest, CompressedFilesWithBillionsOfBlocksAreRefused) {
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
		Bytes file;
		file.raw("RSCC").u32(Compression::MODE_ZSTD).u32(c.block_size).u32(0xFFFFFFFFu);
		dir.write("c.res", file.b);
		ASSERT_EQ(truncate(dir.file("c.res").c_str(), off_t(16 + c.blocks * 4 + 64)), 0);
		ReportCapture capture;
		Error err = OK;
		Ref<ResourceInteractiveLoader> ril = loader->load_interactive(res("c.res"), "", &err);
		if (ril.is_valid()) {
			while ((err = ril->poll()) == OK) {
			}
		}
		EXPECT_EQ(err, ERR_FILE_CORRUPT);
		ASSERT_FALSE(capture.messages().empty());
		EXPECT_EQ(capture.messages().front(), "A compressed file of " + std::to_string(c.blocks) + " blocks is refused: at most 16777216 are read.");
		ASSERT_EQ(unlink(dir.file("c.res").c_str()), 0);
	}
}

// A resource holding itself is a reference cycle: it would never be freed
// and its path would stay in the cache for good. Whichever way the file
// names it, the load fails with one report and leaves nothing behind.
TEST_F(BinaryResourceCorruptTest, AResourceReferringToItselfFailsTheLoad) {
	struct Case {
		const char *name;
		std::vector<std::pair<std::string, std::string>> external;
		std::string sub_value; // The sub-resource's "v"; empty for none.
		std::string main_value; // The main resource's "v".
	} cases[] = {
		{ "a sub-resource by its own index", {}, Bytes().u32(24).u32(2).u32(1).b, Bytes().u32(24).u32(2).u32(1).b },
		{ "a sub-resource inside an array", {}, Bytes().u32(30).u32(2).u32(1).u32(24).u32(2).u32(1).b, Bytes().u32(1).b },
		{ "a sub-resource by a path naming it", {}, Bytes().u32(24).u32(1).str("BinResTestRes").str("res://c.res::1").b, Bytes().u32(1).b },
		{ "a sub-resource by an external entry naming it", { { "BinResTestRes", "c.res::1" } }, Bytes().u32(24).u32(3).u32(0).b, Bytes().u32(1).b },
		{ "the main resource by its file's path", {}, "", Bytes().u32(24).u32(1).str("BinResTestRes").str("res://c.res").b },
	};
	const bool abort = ResourceLoader::get_abort_on_missing_resources();
	// An external entry that does not load yet (the sub-resource is made
	// after the dependencies) must not end the load before its use.
	ResourceLoader::set_abort_on_missing_resources(false);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		FileLayout layout;
		layout.names = { "v" };
		layout.external = c.external;
		if (!c.sub_value.empty()) {
			layout.records.push_back({ "local://1", "BinResTestRes", 1, Bytes().u32(0).raw(c.sub_value).b });
		}
		layout.records.push_back({ "local://2", "BinResTestRes", 1, Bytes().u32(0).raw(c.main_value).b });
		std::vector<std::string> messages;
		EXPECT_EQ(load_bytes(layout.build(), nullptr, &messages), ERR_FILE_CORRUPT);
		std::vector<std::string> errors;
		for (const std::string &m : messages) {
			if (m.find("Couldn't load") == std::string::npos && m.find("Cannot load") == std::string::npos) {
				errors.push_back(m);
			}
		}
		EXPECT_EQ(errors, std::vector<std::string>{ "Corrupt binary resource file 'res://c.res': a resource refers to itself." });
		EXPECT_FALSE(ResourceCache::has(res("c.res::1")));
		EXPECT_FALSE(ResourceCache::has(res("c.res")));
	}
	ResourceLoader::set_abort_on_missing_resources(abort);
}

// --- Renaming dependencies ---

class BinaryResourceRenameTest : public BinaryResourceCorruptTest {
protected:
	Ref<BinResTestRes> saved_dependency(const std::string &p_name) {
		Ref<BinResTestRes> r;
		r.instance();
		r->set("n", 1);
		EXPECT_EQ(ResourceFormatSaverBinary::singleton->save(res(p_name), r), OK);
		r->set_path(res(p_name));
		return r;
	}

	// The offsets of the internal table and where it ends.
	static std::vector<uint64_t> record_offsets(const std::string &p_file, size_t *r_end) {
		size_t at = 24;
		auto skip_string = [&]() { at += 4 + le32(p_file, at); };
		skip_string();
		at += 8 + 14 * 4;
		uint32_t n = le32(p_file, at);
		at += 4;
		for (uint32_t i = 0; i < n; i++) {
			skip_string();
		}
		n = le32(p_file, at);
		at += 4;
		for (uint32_t i = 0; i < n * 2; i++) {
			skip_string();
		}
		n = le32(p_file, at);
		at += 4;
		std::vector<uint64_t> offsets;
		for (uint32_t i = 0; i < n; i++) {
			skip_string();
			offsets.push_back(le64(p_file, at));
			at += 8;
		}
		*r_end = at;
		return offsets;
	}
};

TEST_F(BinaryResourceRenameTest, RelativeDependencyIsRenamedAndOffsetsFollow) {
	ASSERT_EQ(mkdir(dir.file("d").c_str(), 0700), 0);
	Ref<BinResTestRes> dep = saved_dependency("d/dep.res");
	Ref<BinResTestRes> sub;
	sub.instance();
	Ref<BinResTestRes> main;
	main.instance();
	main->set("dep", dep);
	main->set("sub", sub);
	ASSERT_EQ(ResourceFormatSaverBinary::singleton->save(res("d/main.res"), main, ResourceSaver::FLAG_RELATIVE_PATHS), OK);
	const std::string before = read_file(dir.file("d/main.res"));

	Map<String, String> renames;
	renames["res://d/dep.res"] = "res://d/renamed_dependency.res";
	ASSERT_EQ(loader->rename_dependencies(res("d/main.res"), renames), OK);
	const std::string after = read_file(dir.file("d/main.res"));
	EXPECT_FALSE(FileAccess::exists(res("d/main.res.depren")));

	const int64_t growth = int64_t(std::string("renamed_dependency.res").size()) - int64_t(std::string("dep.res").size());
	ASSERT_EQ(int64_t(after.size()) - int64_t(before.size()), growth);
	EXPECT_NE(after.find(std::string("renamed_dependency.res\0", 23)), std::string::npos);
	size_t end_before = 0;
	size_t end_after = 0;
	const std::vector<uint64_t> old_offsets = record_offsets(before, &end_before);
	const std::vector<uint64_t> new_offsets = record_offsets(after, &end_after);
	ASSERT_EQ(old_offsets.size(), new_offsets.size());
	for (size_t i = 0; i < old_offsets.size(); i++) {
		EXPECT_EQ(int64_t(new_offsets[i]) - int64_t(old_offsets[i]), growth);
	}
	EXPECT_EQ(after.substr(end_after), before.substr(end_before));
	// The import-metadata offset grows too.
	const size_t md_at = 24 + 4 + le32(after, 24);
	EXPECT_EQ(int64_t(le64(after, md_at)), growth);

	List<String> deps;
	loader->get_dependencies(res("d/main.res"), &deps);
	ASSERT_EQ(deps.size(), 1);
	EXPECT_EQ(deps.front()->get(), "renamed_dependency.res");
}

TEST_F(BinaryResourceRenameTest, CompressedFilesStayCompressed) {
	Ref<BinResTestRes> dep = saved_dependency("dep.res");
	Ref<BinResTestRes> main;
	main.instance();
	main->set("dep", dep);
	ASSERT_EQ(ResourceFormatSaverBinary::singleton->save(res("cm.res"), main, ResourceSaver::FLAG_COMPRESS), OK);
	Map<String, String> renames;
	renames["res://dep.res"] = "res://other.res";
	ASSERT_EQ(loader->rename_dependencies(res("cm.res"), renames), OK);
	const std::string after = read_file(dir.file("cm.res"));
	EXPECT_EQ(after.substr(0, 4), "RSCC");
	EXPECT_EQ(le32(after, 4), 2u);
	EXPECT_EQ(le32(after, 8), uint32_t(BinaryResource::COMPRESSION_BLOCK_SIZE));
	List<String> deps;
	loader->get_dependencies(res("cm.res"), &deps);
	ASSERT_EQ(deps.size(), 1);
	EXPECT_EQ(deps.front()->get(), "res://other.res");
}

TEST_F(BinaryResourceRenameTest, FormatZeroFilesAreLoadedAndSavedAnew) {
	Ref<BinResTestRes> other = saved_dependency("new_dep.res");
	FileLayout layout;
	layout.big_endian = true;
	layout.format = 0;
	layout.names = { "dep" };
	layout.external = { { "BinResTestRes", "res://old_dep.res" } };
	Bytes props;
	props.big_endian = true;
	props.u32(0).u32(24).u32(3).u32(0);
	layout.records.push_back({ "local://1", "BinResTestRes", 1, props.b });
	dir.write("old.res", layout.build());

	Map<String, String> renames;
	renames["res://old_dep.res"] = "res://new_dep.res";
	ReportCapture capture;
	ASSERT_EQ(loader->rename_dependencies(res("old.res"), renames), OK);
	EXPECT_EQ(capture.messages(), std::vector<std::string>{ "This file is old, so it can't refactor dependencies, opening and resaving: res://old.res" });
	const std::string after = read_file(dir.file("old.res"));
	EXPECT_EQ(after.substr(0, 24), std::string("RSRC\0\0\0\0\0\0\0\0\3\0\0\0\1\0\0\0\3\0\0\0", 24));
	List<String> deps;
	loader->get_dependencies(res("old.res"), &deps);
	ASSERT_EQ(deps.size(), 1);
	EXPECT_EQ(deps.front()->get(), "res://new_dep.res");
}

TEST_F(BinaryResourceRenameTest, CorruptFilesAreLeftAlone) {
	FileLayout layout;
	layout.names = { "v" };
	layout.records.push_back({ "local://1", "BinResTestRes", 1, Bytes().u32(0).u32(1).b });
	std::string bad = layout.build();
	bad[24 + 4 + 14 + 8 + 14 * 4 + 0] = char(0xFF); // The name count.
	bad[24 + 4 + 14 + 8 + 14 * 4 + 3] = char(0x7F);
	dir.write("bad.res", bad);
	ReportCapture capture;
	EXPECT_EQ(loader->rename_dependencies(res("bad.res"), Map<String, String>()), ERR_FILE_CORRUPT);
	EXPECT_EQ(read_file(dir.file("bad.res")), bad);
	EXPECT_FALSE(FileAccess::exists(res("bad.res.depren")));

	dir.write("junk.res", "JUNKJUNK");
	EXPECT_EQ(loader->rename_dependencies(res("junk.res"), Map<String, String>()), ERR_FILE_UNRECOGNIZED);
}

// The records are copied as they are; a copy that cannot read them to the
// end (a damaged block of a compressed file, bytes the tables do not
// account for) leaves the file as it was instead of putting a cut-short
// copy in its place.
TEST_F(BinaryResourceRenameTest, AFileWhoseRecordsCannotBeReadWholeIsLeftAlone) {
	Ref<BinResTestRes> dep = saved_dependency("dep.res");
	Ref<BinResTestRes> main;
	main.instance();
	main->set("dep", dep);
	PoolVector<uint8_t> noise;
	for (int i = 0; i < BinaryResource::COMPRESSION_BLOCK_SIZE * 3; i++) {
		noise.push_back(uint8_t((i * 7919) >> 3));
	}
	main->set("noise", noise);
	ASSERT_EQ(ResourceFormatSaverBinary::singleton->save(res("dmg.res"), main, ResourceSaver::FLAG_COMPRESS), OK);
	std::string damaged = read_file(dir.file("dmg.res"));
	// A byte inside the last block's compressed data (before the end magic).
	ASSERT_GT(damaged.size(), size_t(64));
	damaged[damaged.size() - 10] = char(damaged[damaged.size() - 10] ^ 0x5A);
	dir.write("dmg.res", damaged);

	Map<String, String> renames;
	renames["res://dep.res"] = "res://other.res";
	ReportCapture capture;
	EXPECT_EQ(loader->rename_dependencies(res("dmg.res"), renames), ERR_FILE_CORRUPT);
	EXPECT_EQ(read_file(dir.file("dmg.res")), damaged);
	EXPECT_FALSE(FileAccess::exists(res("dmg.res.depren")));
}

TEST_F(BinaryResourceRenameTest, FilesUnderUserDataAreRewrittenToo) {
	TempDir user;
	UserDataDirScope scope(user.path());
	Ref<BinResTestRes> dep = saved_dependency("dep.res");
	Ref<BinResTestRes> main;
	main.instance();
	main->set("dep", dep);
	ASSERT_EQ(ResourceFormatSaverBinary::singleton->save("user://u.res", main), OK);
	Map<String, String> renames;
	renames["res://dep.res"] = "res://moved.res";
	ASSERT_EQ(loader->rename_dependencies("user://u.res", renames), OK);
	EXPECT_FALSE(FileAccess::exists("user://u.res.depren"));
	List<String> deps;
	loader->get_dependencies("user://u.res", &deps);
	ASSERT_EQ(deps.size(), 1);
	EXPECT_EQ(deps.front()->get(), "res://moved.res");
}

TEST_F(BinaryResourceRenameTest, DependencyTypesAreAddedWhenKnown) {
	FileLayout layout;
	layout.external = { { "", "res://untyped.res" }, { "Texture", "res://typed.res" } };
	layout.records.push_back({ "local://1", "BinResTestRes", 0, "" });
	dir.write("deps.res", layout.build());
	List<String> deps;
	loader->get_dependencies(res("deps.res"), &deps, true);
	ASSERT_EQ(deps.size(), 2);
	EXPECT_EQ(deps.front()->get(), "res://untyped.res");
	EXPECT_EQ(deps.back()->get(), "res://typed.res::Texture");
}

TEST_F(BinaryResourceRenameTest, ResourcesInContainersWithTheirOwnPathAreExternal) {
	Ref<BinResTestRes> key = saved_dependency("key.res");
	Ref<BinResTestRes> value = saved_dependency("value.res");
	Dictionary d;
	d[key] = 1;
	d["v"] = value;
	Ref<BinResTestRes> main;
	main.instance();
	main->set("d", d);
	ASSERT_EQ(ResourceFormatSaverBinary::singleton->save(res("cont.res"), main), OK);
	List<String> deps;
	loader->get_dependencies(res("cont.res"), &deps);
	ASSERT_EQ(deps.size(), 2);
	EXPECT_EQ(deps.front()->get(), "res://key.res");
	EXPECT_EQ(deps.back()->get(), "res://value.res");
}

} // namespace
