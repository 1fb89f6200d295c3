#include "core/io/pck_packer.h"

#include "core/class_db.h"
#include "core/io/file_access_pack.h"

#include "io_object_env.h"
#include "support/file_test_util.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/resource.h>

using namespace tandu_test;

namespace {

std::string pck_packer_le32(uint32_t p_v) {
	std::string s;
	for (int i = 0; i < 4; i++) {
		s += (char)((p_v >> (i * 8)) & 0xFF);
	}
	return s;
}

std::string pck_packer_le64(uint64_t p_v) {
	return pck_packer_le32((uint32_t)p_v) + pck_packer_le32((uint32_t)(p_v >> 32));
}

std::string header() {
	return "TUPC" + pck_packer_le32(1) + pck_packer_le32(3) + pck_packer_le32(1) + pck_packer_le32(0) + std::string(64, '\0');
}

class PCKPackerTest : public ::testing::Test {
protected:
	TempDir dir;
	Ref<PCKPacker> packer;

	void SetUp() override {
		setup_io_object_model();
		packer.instance();
	}

	String out() { return str(dir.file("out.pck")); }
};

TEST_F(PCKPackerTest, OneFileWithoutAlignment) {
	String src = str(dir.write("a.txt", "hello"));
	ASSERT_EQ(packer->pck_start(out(), 0), OK);
	ASSERT_EQ(packer->add_file("res://a.txt", src), OK);
	ASSERT_EQ(packer->flush(false), OK);

	std::string expected = header() + pck_packer_le32(1) + pck_packer_le32(11) + "res://a.txt" + pck_packer_le64(135) + pck_packer_le64(5) + std::string(16, '\0') + "hello";
	std::string got = read_file(dir.file("out.pck"));
	EXPECT_EQ(got.size(), 140u);
	EXPECT_EQ(got, expected);
}

TEST_F(PCKPackerTest, AlignedData) {
	String src = str(dir.write("a.txt", "hello"));
	ASSERT_EQ(packer->pck_start(out(), 16), OK);
	ASSERT_EQ(packer->add_file("res://a.txt", src), OK);
	ASSERT_EQ(packer->flush(false), OK);

	std::string expected = header() + pck_packer_le32(1) + pck_packer_le32(11) + "res://a.txt" + pck_packer_le64(144) + pck_packer_le64(5) + std::string(16, '\0');
	expected += std::string(144 - expected.size(), '\0') + "hello" + std::string(11, '\0');
	std::string got = read_file(dir.file("out.pck"));
	EXPECT_EQ(got.size(), 160u);
	EXPECT_EQ(got, expected);
}

TEST_F(PCKPackerTest, EmptyQueue) {
	ASSERT_EQ(packer->pck_start(out(), 32), OK);
	ASSERT_EQ(packer->flush(false), OK);
	EXPECT_EQ(read_file(dir.file("out.pck")), header() + pck_packer_le32(0) + std::string(8, '\0'));

	ASSERT_EQ(packer->pck_start(out(), 0), OK);
	ASSERT_EQ(packer->flush(false), OK);
	EXPECT_EQ(read_file(dir.file("out.pck")), header() + pck_packer_le32(0));
}

TEST_F(PCKPackerTest, WrittenPacksReadBack) {
	std::vector<std::pair<std::string, std::string>> contents = {
		{ "res://empty", "" },
		{ "res://dir/one.bin", std::string(1, '\x01') },
		{ "res://dir/big.bin", std::string(200000, 'B') },
		{ "res://é.txt", "unicode path" },
	};
	ASSERT_EQ(packer->pck_start(out(), 8), OK);
	// A start drops what was queued before it.
	ASSERT_EQ(packer->add_file("res://dropped", str(dir.write("d", "d"))), OK);
	ASSERT_EQ(packer->pck_start(out(), 8), OK);
	int n = 0;
	for (const auto &c : contents) {
		ASSERT_EQ(packer->add_file(str(c.first), str(dir.write("src" + std::to_string(n++), c.second))), OK);
	}
	ASSERT_EQ(packer->flush(false), OK);

	PackedData *packs = memnew(PackedData);
	ASSERT_EQ(packs->add_pack(out()), OK);
	for (const auto &c : contents) {
		FileScope f(FileAccess::open(str(c.first), FileAccess::READ));
		ASSERT_TRUE(f) << c.first;
		std::string data(f->get_len(), '\0');
		if (!data.empty()) {
			f->get_buffer((uint8_t *)&data[0], (int)data.size());
		}
		EXPECT_EQ(data, c.second) << c.first;
	}
	EXPECT_FALSE(packs->has_packed_path("res://dropped"));
	memdelete(packs);
}

TEST_F(PCKPackerTest, VerboseProgress) {
	String src = str(dir.write("s", "x"));
	ASSERT_EQ(packer->pck_start(out(), 0), OK);
	for (int i = 0; i < 250; i++) {
		ASSERT_EQ(packer->add_file("res://f" + itos(i), src), OK);
	}
	testing::internal::CaptureStdout();
	Error err = packer->flush(true);
	std::string printed = testing::internal::GetCapturedStdout();
	EXPECT_EQ(err, OK);
	EXPECT_EQ(printed, "100/250 (40.00)\r200/250 (80.00)\r\n");
}

TEST_F(PCKPackerTest, Failures) {
	EXPECT_REPORT(EXPECT_EQ(packer->flush(false), ERR_INVALID_PARAMETER), "Condition ' !file ' is true. returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(packer->pck_start(str(dir.file("no/such/dir.pck")), 0), ERR_CANT_CREATE);
	EXPECT_REPORT(EXPECT_EQ(packer->flush(false), ERR_INVALID_PARAMETER), "Condition ' !file ' is true. returned: ERR_INVALID_PARAMETER");
	EXPECT_REPORT(EXPECT_EQ(packer->pck_start(out(), -4), ERR_INVALID_PARAMETER), "Condition ' p_alignment < 0 ' is true. returned: ERR_INVALID_PARAMETER");

	ASSERT_EQ(packer->pck_start(out(), 0), OK);
	EXPECT_EQ(packer->add_file("res://x", str(dir.file("missing"))), ERR_FILE_CANT_OPEN);
	ASSERT_EQ(packer->flush(false), OK);
	EXPECT_EQ(read_file(dir.file("out.pck")), header() + pck_packer_le32(0));

	// Once flushed, the pack needs a new start.
	EXPECT_REPORT(EXPECT_EQ(packer->flush(false), ERR_INVALID_PARAMETER), "Condition ' !file ' is true. returned: ERR_INVALID_PARAMETER");
}

TEST_F(PCKPackerTest, SourcesThatChangeBeforeTheFlush) {
	std::string gone = dir.write("gone", "12345");
	std::string shrinks = dir.write("shrinks", "abcdef");
	String kept = str(dir.write("kept", "kept"));
	ASSERT_EQ(packer->pck_start(out(), 0), OK);
	ASSERT_EQ(packer->add_file("res://gone", str(gone)), OK);
	ASSERT_EQ(packer->add_file("res://shrinks", str(shrinks)), OK);
	ASSERT_EQ(packer->add_file("res://kept", kept), OK);
	remove(gone.c_str());
	dir.write("shrinks", "ab");

	ReportCapture capture;
	EXPECT_EQ(packer->flush(false), ERR_FILE_CANT_READ);
	EXPECT_EQ(capture.messages().size(), 2u);

	// The pack stays well-formed: the gaps are zeros, the rest is intact.
	PackedData *packs = memnew(PackedData);
	ASSERT_EQ(packs->add_pack(out()), OK);
	FileScope g(FileAccess::open("res://gone", FileAccess::READ));
	ASSERT_TRUE(g);
	EXPECT_EQ(g->get_len(), 5u);
	EXPECT_EQ(g->get_32(), 0u);
	FileScope s(FileAccess::open("res://shrinks", FileAccess::READ));
	EXPECT_EQ(u8(s->get_line()), "ab");
	FileScope k(FileAccess::open("res://kept", FileAccess::READ));
	EXPECT_EQ(u8(k->get_line()), "kept");
	memdelete(packs);
}

TEST_F(PCKPackerTest, WriteFailuresFailTheFlush) {
	String src = str(dir.write("big", std::string(100000, 'b')));
	ASSERT_EQ(packer->pck_start(out(), 0), OK);
	ASSERT_EQ(packer->add_file("res://big", src), OK);

	void (*saved_handler)(int) = signal(SIGXFSZ, SIG_IGN);
	struct rlimit saved;
	getrlimit(RLIMIT_FSIZE, &saved);
	struct rlimit limit = saved;
	limit.rlim_cur = 4096;
	setrlimit(RLIMIT_FSIZE, &limit);
	Error err;
	{
		ReportCapture capture;
		err = packer->flush(false);
	}
	setrlimit(RLIMIT_FSIZE, &saved);
	signal(SIGXFSZ, saved_handler);
	EXPECT_EQ(err, ERR_FILE_CANT_WRITE);
}

TEST_F(PCKPackerTest, ScriptsReachItByName) {
	ClassDB::register_class<PCKPacker>();
	EXPECT_TRUE(ClassDB::has_method("PCKPacker", "pck_start"));
	EXPECT_TRUE(ClassDB::has_method("PCKPacker", "add_file"));
	EXPECT_TRUE(ClassDB::has_method("PCKPacker", "flush"));

	Object *obj = ClassDB::instance("PCKPacker");
	ASSERT_NE(obj, nullptr);
	Variant p = REF(Object::cast_to<Reference>(obj));
	String src = str(dir.write("s.txt", "via script"));
	EXPECT_EQ(int(p.call("pck_start", out(), 4)), int(OK));
	EXPECT_EQ(int(p.call("add_file", "res://s.txt", src)), int(OK));
	EXPECT_EQ(int(p.call("flush", false)), int(OK));

	PackedData *packs = memnew(PackedData);
	ASSERT_EQ(packs->add_pack(out()), OK);
	FileScope f(FileAccess::open("res://s.txt", FileAccess::READ));
	ASSERT_TRUE(f);
	EXPECT_EQ(u8(f->get_line()), "via script");
	memdelete(packs);
}

} // namespace
