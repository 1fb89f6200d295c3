#include "drivers/unix/file_access_unix.h"

#include "core/io/config_file.h"
#include "drivers/unix/temporary_output.h"

#include "support/file_size_limit_scope.h"
#include "support/file_test_util.h"
#include "support/project_dir_scope.h"
#include "support/test_os.h"
#include "support/test_support.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <iterator>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <climits>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace tandu_test;

namespace {

class FileAccessUnixTest : public ::testing::Test {
protected:
	TempDir dir;

	FileAccess *open(const std::string &p_path, int p_mode, Error *r_err = nullptr) {
		return FileAccess::open(str(p_path), p_mode, r_err);
	}
};

// Turns on save-and-swap for one scope.
struct BackupSaveScope {
	BackupSaveScope() { FileAccess::set_backup_save(true); }
	~BackupSaveScope() { FileAccess::set_backup_save(false); }
};

TEST_F(FileAccessUnixTest, OpenRefusesWhatIsNoRegularFile) {
	Error err = OK;
	EXPECT_EQ(open(dir.path(), FileAccess::READ, &err), nullptr);
	EXPECT_EQ(err, ERR_FILE_CANT_OPEN);
	EXPECT_EQ(open(dir.file("missing"), FileAccess::READ, &err), nullptr);
	EXPECT_EQ(err, ERR_FILE_CANT_OPEN);

	FileAccess *f = FileAccess::create(FileAccess::ACCESS_FILESYSTEM);
	EXPECT_EQ(f->reopen(str(dir.file("missing")), FileAccess::READ), ERR_FILE_CANT_OPEN);
	EXPECT_EQ(f->get_error(), ERR_FILE_CANT_OPEN);
	EXPECT_FALSE(f->is_open());
	// Modes that are no combination of the flags are refused outright.
	EXPECT_EQ(f->reopen(str(dir.file("x")), 4), ERR_INVALID_PARAMETER);
	EXPECT_EQ(f->reopen(str(dir.file("x")), 6), ERR_INVALID_PARAMETER);
	memdelete(f);
}

// A path with a NUL character in it: the operating system would read it only
// up to the NUL and so reach another file than the one named ("kept" for
// "kept\0.png"). Every operation refuses it and nothing is touched.
TEST_F(FileAccessUnixTest, PathsHoldingANulCharacterAreRefused) {
	dir.write("kept", "kept");
	UserDataDirScope user(dir.path());
	const std::pair<std::string, std::string> cases[] = {
		{ dir.file("kept"), ".png" },
		{ "user://kept", ".png" },
		{ "user://kept", "" },
		{ "user://made", "/../kept" },
	};
	for (const auto &c : cases) {
		String path = str(c.first);
		path += CharType(0);
		path += str(c.second);
		const std::string name = c.first + "\\0" + c.second;
		for (int mode : { FileAccess::READ, FileAccess::WRITE, FileAccess::READ_WRITE, FileAccess::WRITE_READ }) {
			Error err = OK;
			EXPECT_EQ(FileAccess::open(path, mode, &err), nullptr) << name << " mode " << mode;
			EXPECT_EQ(err, ERR_FILE_BAD_PATH) << name << " mode " << mode;
		}
		EXPECT_FALSE(FileAccess::exists(path)) << name;
		EXPECT_EQ(FileAccess::get_modified_time(path), 0u) << name;
		FileAccess *f = FileAccess::create_for_path(path);
		EXPECT_FALSE(f->file_exists(path)) << name;
		EXPECT_EQ(f->_chmod(path, 0), ERR_FILE_BAD_PATH) << name;
		memdelete(f);
	}
	EXPECT_EQ(read_file(dir.file("kept")), "kept");
	struct stat st;
	ASSERT_EQ(stat(dir.file("kept").c_str(), &st), 0);
	EXPECT_NE(st.st_mode & 0777, 0u);
	EXPECT_NE(access(dir.file("made").c_str(), F_OK), 0);
}

// Paths past the system's limits (one name too long, or the whole path):
// the system cannot name them, so they are bad paths, reported by name, not
// paths outside their root.
TEST_F(FileAccessUnixTest, PathsPastTheSystemLimitsAreBadPaths) {
	UserDataDirScope user(dir.path());
	ProjectDirScope project(dir.path());
	std::string deep;
	for (int i = 0; i < 20; i++) {
		deep += std::string(250, 'd') + "/";
	}
	const std::string cases[] = {
		"user://" + std::string(300, 'n'),
		"user://" + deep + "f",
		"res://" + std::string(300, 'n'),
		"res://" + deep + "f",
	};
	for (const std::string &path : cases) {
		SCOPED_TRACE(path.substr(0, 12) + "... (" + std::to_string(path.size()) + " bytes)");
		const std::vector<std::string> report = { "The path is too long for the system: '" + path + "'." };
		for (int mode : { FileAccess::READ, FileAccess::WRITE, FileAccess::READ_WRITE, FileAccess::WRITE_READ }) {
			Error err = OK;
			ReportCapture capture;
			EXPECT_EQ(FileAccess::open(str(path), mode, &err), nullptr) << mode;
			EXPECT_EQ(err, ERR_FILE_BAD_PATH) << mode;
			EXPECT_EQ(capture.messages(), report) << mode;
		}
		FileAccess *f = FileAccess::create_for_path(str(path));
		ReportCapture capture;
		EXPECT_EQ(f->_chmod(str(path), 0600), ERR_FILE_BAD_PATH);
		EXPECT_EQ(capture.messages(), report);
		memdelete(f);
	}
}

// A sparse file of 5 GiB: its length and its last bytes are reached through
// 64-bit positions on every host, 32-bit x86 included.
TEST_F(FileAccessUnixTest, FilesPastFourGibibytesAreReadAtTheirEnd) {
	const uint64_t size = uint64_t(5) << 30;
	const std::string path = dir.file("large.bin");
	{
		FILE *raw = fopen(path.c_str(), "wb");
		ASSERT_NE(raw, nullptr);
		ASSERT_EQ(ftruncate(fileno(raw), off_t(size)), 0) << "the temporary directory takes no sparse 5 GiB file";
		ASSERT_EQ(pwrite(fileno(raw), "tail", 4, off_t(size - 4)), 4);
		ASSERT_EQ(pwrite(fileno(raw), "mid", 3, off_t(uint64_t(1) << 32)), 3);
		fclose(raw);
	}
	FileScope f(open(path, FileAccess::READ));
	ASSERT_TRUE(f);
	EXPECT_EQ(f->get_len(), size);

	uint8_t buf[8] = {};
	f->seek(size - 4);
	EXPECT_EQ(f->get_position(), size - 4);
	EXPECT_EQ(f->get_buffer(buf, 8), 4);
	EXPECT_EQ(std::string((const char *)buf, 4), "tail");
	EXPECT_EQ(f->get_position(), size);
	EXPECT_TRUE(f->eof_reached());

	// Just past 4 GiB, where a 32-bit position would wrap to the start.
	f->seek(uint64_t(1) << 32);
	EXPECT_EQ(f->get_buffer(buf, 3), 3);
	EXPECT_EQ(std::string((const char *)buf, 3), "mid");
	f->seek_end(-4);
	EXPECT_EQ(f->get_position(), size - 4);
	EXPECT_EQ(f->get_32(), uint32_t('t' | 'a' << 8 | 'i' << 16 | 'l' << 24));

	// A whole-file read of more than an array holds is refused, not cut to
	// the length's low 32 bits.
	ReportCapture refused;
	const Vector<uint8_t> all = FileAccess::get_file_as_array(str(path));
	EXPECT_EQ(all.size(), 0);
	EXPECT_EQ(refused.reports.size(), 1u);
}

TEST_F(FileAccessUnixTest, ReadingToTheEnd) {
	dir.write("three", "abc");
	{
		FileScope f(open(dir.file("three"), FileAccess::READ));
		uint8_t buf[10];
		EXPECT_EQ(f->get_buffer(buf, 10), 3);
		EXPECT_TRUE(f->eof_reached());
		EXPECT_EQ(f->get_error(), ERR_FILE_EOF);

		// seek clears the end, seek_end does not.
		f->seek(0);
		EXPECT_FALSE(f->eof_reached());
		EXPECT_EQ(f->get_error(), OK);
		EXPECT_EQ(f->get_buffer(buf, 10), 3);
		f->seek_end(0);
		EXPECT_TRUE(f->eof_reached());
	}
	{
		FileScope f(open(dir.file("three"), FileAccess::READ));
		EXPECT_EQ(f->get_8(), 'a');
		EXPECT_EQ(f->get_8(), 'b');
		EXPECT_EQ(f->get_8(), 'c');
		EXPECT_FALSE(f->eof_reached());
		EXPECT_EQ(f->get_8(), 0);
		EXPECT_TRUE(f->eof_reached());
	}
	{
		FileScope f(open(dir.file("three"), FileAccess::READ));
		f->seek(1);
		EXPECT_EQ(f->get_len(), 3u);
		EXPECT_EQ(f->get_position(), 1u);
		f->seek_end(-1);
		EXPECT_EQ(f->get_8(), 'c');
		EXPECT_EQ(u8(f->get_path()), dir.file("three"));
		EXPECT_EQ(u8(f->get_path_absolute()), dir.file("three"));
	}
}

TEST_F(FileAccessUnixTest, ReadWriteModes) {
	dir.write("rw", "hello");
	{
		FileScope f(open(dir.file("rw"), FileAccess::READ_WRITE));
		ASSERT_TRUE(f);
		EXPECT_EQ(f->get_8(), 'h');
		f->seek(0);
		f->store_8('j');
	}
	EXPECT_EQ(read_file(dir.file("rw")), "jello");
	{
		FileScope f(open(dir.file("rw"), FileAccess::WRITE_READ));
		ASSERT_TRUE(f);
		EXPECT_EQ(f->get_len(), 0u);
		f->store_string("new");
		// Bytes still in the stream's buffer count, where they stand.
		EXPECT_EQ(f->get_len(), 3u);
		EXPECT_EQ(f->get_position(), 3u);
		f->seek(0);
		EXPECT_EQ(u8(f->get_line()), "new");
	}
	// Nothing to store, from a buffer that has no storage: nothing changes.
	{
		FileScope f(open(dir.file("rw"), FileAccess::READ_WRITE));
		ASSERT_TRUE(f);
		EXPECT_NO_REPORT(f->store_buffer(nullptr, 0));
		EXPECT_EQ(f->get_position(), 0u);
		EXPECT_EQ(f->get_error(), OK);
	}
	EXPECT_EQ(read_file(dir.file("rw")), "new");
	// READ_WRITE needs an existing file.
	Error err = OK;
	EXPECT_EQ(open(dir.file("absent"), FileAccess::READ_WRITE, &err), nullptr);
	EXPECT_EQ(err, ERR_FILE_CANT_OPEN);
}

// The entries of a folder, sorted.
std::vector<std::string> replacing_entries(const std::string &p_dir) {
	std::vector<std::string> out;
	DIR *d = opendir(p_dir.c_str());
	while (const dirent *e = d ? readdir(d) : nullptr) {
		if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") {
			out.push_back(e->d_name);
		}
	}
	if (d) {
		closedir(d);
	}
	std::sort(out.begin(), out.end());
	return out;
}

// The hidden entries of a folder: the new files of saves under way.
std::vector<std::string> hidden_entries(const std::string &p_dir) {
	std::vector<std::string> out;
	DIR *d = opendir(p_dir.c_str());
	while (const dirent *e = d ? readdir(d) : nullptr) {
		if (e->d_name[0] == '.' && std::string(e->d_name) != "." && std::string(e->d_name) != "..") {
			out.push_back(e->d_name);
		}
	}
	if (d) {
		closedir(d);
	}
	std::sort(out.begin(), out.end());
	return out;
}

// The hidden name a save of p_final (a name in its folder) takes first.
std::string reserved_name(const std::string &p_final, int p_slot = 0) {
	return TemporaryOutput::reserved_name(String::utf8(p_final.c_str()), p_slot).utf8().get_data();
}

TEST_F(FileAccessUnixTest, SaveAndSwapWritesATemporaryFileFirst) {
	BackupSaveScope backup;
	dir.write("target", "old");
	{
		FileScope f(open(dir.file("target"), FileAccess::WRITE));
		ASSERT_TRUE(f);
		// The file written has no name until it is whole, as a whole-file
		// save's; the path shown is the hidden one it then takes.
		EXPECT_EQ(u8(f->get_path_absolute()), dir.file(reserved_name("target")));
		EXPECT_EQ(u8(f->get_path()), dir.file("target"));
		f->store_string("new");
		f->flush();
		EXPECT_EQ(read_file(dir.file("target")), "old");
		EXPECT_EQ(replacing_entries(dir.path()), std::vector<std::string>{ "target" });
	}
	EXPECT_EQ(read_file(dir.file("target")), "new");
	EXPECT_TRUE(hidden_entries(dir.path()).empty());

	// The modes that also read write the target directly.
	{
		FileScope f(open(dir.file("target"), FileAccess::READ_WRITE));
		EXPECT_EQ(u8(f->get_path_absolute()), dir.file("target"));
	}
}

TEST_F(FileAccessUnixTest, FailedSwapIsReportedAndKeepsTheTarget) {
	BackupSaveScope backup;
	FileAccess *f = open(dir.file("target"), FileAccess::WRITE);
	ASSERT_NE(f, nullptr);
	f->store_string("data");
	// Something that cannot be replaced by a file now stands at the target.
	ASSERT_EQ(mkdir(dir.file("target").c_str(), 0700), 0);
	dir.write("target/inside", "x");
	EXPECT_REPORT(f->close(), "Condition ' rename_error != 0 ' is true.");
	EXPECT_EQ(f->get_error(), ERR_FILE_CANT_WRITE);
	EXPECT_EQ(read_file(dir.file("target/inside")), "x");
	EXPECT_TRUE(hidden_entries(dir.path()).empty());
	memdelete(f);
}

TEST_F(FileAccessUnixTest, WriteFailuresAreErrors) {
	std::string big(100000, 'b');
	{
		FileScope f(open(dir.file("full"), FileAccess::WRITE));
		ASSERT_TRUE(f);
		ReportCapture capture;
		{
			FileSizeLimitScope limit(1000);
			f->store_buffer((const uint8_t *)big.data(), (int)big.size());
			f->close();
		}
		EXPECT_FALSE(capture.reports.empty());
		EXPECT_EQ(f->get_error(), ERR_FILE_CANT_WRITE);
	}

	// With save-and-swap a failed write leaves the old file in place.
	BackupSaveScope backup;
	dir.write("precious", "keep me");
	{
		FileScope f(open(dir.file("precious"), FileAccess::WRITE));
		ASSERT_TRUE(f);
		ReportCapture capture;
		{
			FileSizeLimitScope limit(1000);
			f->store_buffer((const uint8_t *)big.data(), (int)big.size());
			f->close();
		}
		EXPECT_FALSE(capture.reports.empty());
		EXPECT_EQ(f->get_error(), ERR_FILE_CANT_WRITE);
	}
	EXPECT_EQ(read_file(dir.file("precious")), "keep me");

	// A later successful open starts clean.
	FileScope again(open(dir.file("precious"), FileAccess::READ));
	EXPECT_EQ(again->get_error(), OK);
}

TEST_F(FileAccessUnixTest, ClosedStreamOperationsReport) {
	FileAccess *f = FileAccess::create(FileAccess::ACCESS_FILESYSTEM);
	EXPECT_REPORT(EXPECT_EQ(f->get_8(), 0), "Condition ' !f ' is true. returned: 0");
	uint8_t b;
	EXPECT_REPORT(EXPECT_EQ(f->get_buffer(&b, 1), -1), "Condition ' !f ' is true. returned: -1");
	EXPECT_REPORT(EXPECT_EQ(f->get_len(), 0u), "Condition ' !f ' is true. returned: 0");
	EXPECT_REPORT(EXPECT_EQ(f->get_position(), 0u), "Condition ' !f ' is true. returned: 0");
	EXPECT_REPORT(f->store_8(1), "Condition ' !f ' is true.");
	EXPECT_REPORT(f->seek(0), "Condition ' !f ' is true.");
	EXPECT_NO_REPORT(f->close());
	memdelete(f);
}

TEST_F(FileAccessUnixTest, PathQueries) {
	dir.write("file", "x");
	FileAccess *f = FileAccess::create(FileAccess::ACCESS_FILESYSTEM);
	EXPECT_TRUE(f->file_exists(str(dir.file("file"))));
	EXPECT_FALSE(f->file_exists(str(dir.path())));
	EXPECT_FALSE(f->file_exists(str(dir.file("missing"))));
	memdelete(f);

	struct stat st;
	ASSERT_EQ(stat(dir.file("file").c_str(), &st), 0);
	EXPECT_EQ(FileAccess::get_modified_time(str(dir.file("file"))), (uint64_t)st.st_mtime);
	EXPECT_REPORT(EXPECT_EQ(FileAccess::get_modified_time(str(dir.file("missing"))), 0u), "Method/Function Failed, returning: 0");
}

TEST_F(FileAccessUnixTest, ChmodReachesTheUserDataDirectory) {
	UserDataDirScope user(dir.path());
	dir.write("mode", "x");
	FileAccess *f = FileAccess::create(FileAccess::ACCESS_USERDATA);
	EXPECT_EQ(f->_chmod("user://mode", 0600), OK);
	struct stat st;
	ASSERT_EQ(stat(dir.file("mode").c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0600u);
	EXPECT_EQ(f->_chmod("user://missing", 0600), FAILED);
	memdelete(f);
}

// user:// stands for dir/user; everything else in dir lies outside it.
class RootConfinementTest : public FileAccessUnixTest {
protected:
	void SetUp() override {
		ASSERT_EQ(mkdir(dir.file("user").c_str(), 0700), 0);
		ASSERT_EQ(mkdir(dir.file("user/sub").c_str(), 0700), 0);
		dir.write("secret", "outside");
		dir.write("user/inside", "inside");
		ASSERT_EQ(symlink(dir.file("secret").c_str(), dir.file("user/link_out").c_str()), 0);
		ASSERT_EQ(symlink(dir.path().c_str(), dir.file("user/dir_out").c_str()), 0);
		ASSERT_EQ(symlink(dir.file("user/inside").c_str(), dir.file("user/link_in").c_str()), 0);
		ASSERT_EQ(symlink(dir.file("nowhere").c_str(), dir.file("user/dangling").c_str()), 0);
	}
};

TEST_F(RootConfinementTest, PathsThatLeaveTheRootAreRefused) {
	UserDataDirScope user(dir.file("user"));
	const char *outside[] = {
		"user://../secret",
		"user://sub/../../secret",
		"user://link_out",
		"user://dir_out/secret",
		"user://dir_out/new_file",
		"user://dangling",
	};
	for (const char *path : outside) {
		Error err = OK;
		EXPECT_EQ(FileAccess::open(path, FileAccess::READ, &err), nullptr) << path;
		EXPECT_EQ(err, ERR_FILE_NO_PERMISSION) << path;
		EXPECT_EQ(FileAccess::open(path, FileAccess::WRITE, &err), nullptr) << path;
		EXPECT_EQ(err, ERR_FILE_NO_PERMISSION) << path;
		EXPECT_FALSE(FileAccess::exists(path)) << path;

		FileAccess *f = FileAccess::create(FileAccess::ACCESS_USERDATA);
		EXPECT_FALSE(f->file_exists(path)) << path;
		EXPECT_EQ(f->_chmod(path, 0777), ERR_FILE_NO_PERMISSION) << path;
		memdelete(f);
	}
	// Backslashes become slashes before the test.
	FileAccess *f = FileAccess::create(FileAccess::ACCESS_USERDATA);
	EXPECT_EQ(f->reopen("user:\\\\..\\secret", FileAccess::READ), ERR_FILE_NO_PERMISSION);
	memdelete(f);

	EXPECT_EQ(read_file(dir.file("secret")), "outside");
	EXPECT_EQ(access(dir.file("new_file").c_str(), F_OK), -1);
	EXPECT_EQ(access(dir.file("nowhere").c_str(), F_OK), -1);
}

// The root's real path is remembered between opens: what changes after the
// first use (a link out made in the root, the root's link pointed elsewhere,
// the root directory replaced) is judged as it is at each open.
TEST_F(RootConfinementTest, ChangesAfterTheFirstOpenAreJudgedAsTheyAreNow) {
	ASSERT_EQ(mkdir(dir.file("next").c_str(), 0700), 0);
	dir.write("next/mine", "next");
	ASSERT_EQ(symlink(dir.file("user/inside").c_str(), dir.file("next/into_old").c_str()), 0);
	ASSERT_EQ(symlink(dir.file("user").c_str(), dir.file("root_link").c_str()), 0);
	UserDataDirScope user(dir.file("root_link"));

	struct Case {
		const char *path;
		Error error; // OK: opens and reads `text`.
		const char *text;
	};
	auto check = [](const char *p_stage, std::initializer_list<Case> p_cases) {
		for (int round = 0; round < 2; round++) {
			for (const Case &c : p_cases) {
				Error err = ERR_BUG;
				FileScope f(FileAccess::open(c.path, FileAccess::READ, &err));
				EXPECT_EQ(err, c.error) << p_stage << ": " << c.path;
				EXPECT_EQ(bool(f), c.error == OK) << p_stage << ": " << c.path;
				if (f && c.error == OK) {
					EXPECT_EQ(u8(f->get_line()), c.text) << p_stage << ": " << c.path;
				}
				EXPECT_EQ(FileAccess::exists(c.path), c.error == OK) << p_stage << ": " << c.path;
			}
		}
	};
	check("first", {
						   { "user://inside", OK, "inside" },
						   { "user://link_in", OK, "inside" },
						   { "user://../secret", ERR_FILE_NO_PERMISSION, "" },
						   { "user://link_out", ERR_FILE_NO_PERMISSION, "" },
						   { "user://dir_out/secret", ERR_FILE_NO_PERMISSION, "" },
						   { "user://missing", ERR_FILE_CANT_OPEN, "" },
						   { "user://no_dir/missing", ERR_FILE_CANT_OPEN, "" },
						   { "user://inside/below_a_file", ERR_FILE_CANT_OPEN, "" },
						   { "user://no_dir/../../secret", ERR_FILE_NO_PERMISSION, "" },
						   { "user://dir_out/no_dir/missing", ERR_FILE_NO_PERMISSION, "" },
				   });

	ASSERT_EQ(symlink(dir.file("secret").c_str(), dir.file("user/late_out").c_str()), 0);
	ASSERT_EQ(symlink(dir.file("user/inside").c_str(), dir.file("user/late_in").c_str()), 0);
	check("links made later", {
									  { "user://late_out", ERR_FILE_NO_PERMISSION, "" },
									  { "user://late_in", OK, "inside" },
							  });

	// The root's link now leads to another directory: files of the old root
	// are outside it, even through a link in the new one (asked first, before
	// any refusal makes the root be resolved afresh).
	ASSERT_EQ(unlink(dir.file("root_link").c_str()), 0);
	ASSERT_EQ(symlink(dir.file("next").c_str(), dir.file("root_link").c_str()), 0);
	check("retargeted", {
								{ "user://into_old", ERR_FILE_NO_PERMISSION, "" },
								{ "user://mine", OK, "next" },
								{ "user://inside", ERR_FILE_CANT_OPEN, "" },
								{ "user://../secret", ERR_FILE_NO_PERMISSION, "" },
						});

	// The root directory itself moved away and another made in its place.
	ASSERT_EQ(rename(dir.file("next").c_str(), dir.file("next_old").c_str()), 0);
	ASSERT_EQ(mkdir(dir.file("next").c_str(), 0700), 0);
	dir.write("next/fresh", "fresh");
	ASSERT_EQ(symlink(dir.file("next_old/mine").c_str(), dir.file("next/into_moved").c_str()), 0);
	check("replaced", {
							  { "user://fresh", OK, "fresh" },
							  { "user://into_moved", ERR_FILE_NO_PERMISSION, "" },
							  { "user://mine", ERR_FILE_CANT_OPEN, "" },
					  });
}

// With save-and-swap a write goes first to a new file of a fresh name: links
// at the names the temporary once had ("PATH.tmp", ".PATH.tmp") and at the
// one it takes once whole, leading out of the root, nowhere or to another
// file inside it, are neither written through nor put in PATH's place.
TEST_F(RootConfinementTest, TheTemporaryFileOfASaveIsNeverALinkPlantedForIt) {
	ASSERT_EQ(symlink(dir.file("secret").c_str(), dir.file("user/save.tmp").c_str()), 0);
	ASSERT_EQ(symlink(dir.file("nowhere").c_str(), dir.file("user/fresh.tmp").c_str()), 0);
	ASSERT_EQ(symlink(dir.file("user/inside").c_str(), dir.file("user/other.tmp").c_str()), 0);
	ASSERT_EQ(symlink(dir.file("secret").c_str(), dir.file("user/.save.tmp").c_str()), 0);
	ASSERT_EQ(symlink(dir.file("nowhere").c_str(), dir.file("user/.fresh.tmp").c_str()), 0);
	// And at the hidden name a save's file takes once whole.
	ASSERT_EQ(symlink(dir.file("secret").c_str(), dir.file("user/" + reserved_name("save")).c_str()), 0);
	ASSERT_EQ(symlink(dir.file("nowhere").c_str(), dir.file("user/" + reserved_name("fresh")).c_str()), 0);
	UserDataDirScope user(dir.file("user"));
	BackupSaveScope backup;
	for (const char *name : { "save", "fresh", "other" }) {
		const std::string path = std::string("user://") + name;
		{
			Error err = ERR_BUG;
			FileScope f(FileAccess::open(str(path), FileAccess::WRITE, &err));
			ASSERT_EQ(err, OK) << path;
			ASSERT_TRUE(f) << path;
			f->store_string("saved");
		}
		struct stat st;
		ASSERT_EQ(lstat(dir.file("user/" + std::string(name)).c_str(), &st), 0) << path;
		EXPECT_TRUE(S_ISREG(st.st_mode)) << path;
		EXPECT_EQ(read_file(dir.file("user/" + std::string(name))), "saved") << path;
		ASSERT_EQ(lstat(dir.file("user/" + std::string(name) + ".tmp").c_str(), &st), 0) << path;
		EXPECT_TRUE(S_ISLNK(st.st_mode)) << path;
	}
	EXPECT_EQ(read_file(dir.file("secret")), "outside");
	EXPECT_EQ(read_file(dir.file("user/inside")), "inside");
	EXPECT_EQ(access(dir.file("nowhere").c_str(), F_OK), -1);
	std::vector<std::string> links = { ".fresh.tmp", ".save.tmp", reserved_name("fresh"), reserved_name("save") };
	std::sort(links.begin(), links.end());
	EXPECT_EQ(hidden_entries(dir.file("user")), links);
	for (const std::string &link : links) {
		struct stat st;
		ASSERT_EQ(lstat(dir.file("user/" + link).c_str(), &st), 0) << link;
		EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
	}
}

// A save whose folder is swapped for a link out of the root between the
// check against the root and the open never lands outside: the folder is
// walked from the root by descriptor, so the folder checked is the one
// written in. Another thread swaps user://sub and a link to a folder outside
// (each exchange atomic) for as long as saves of every kind go on, a
// bounded number of times.
TEST_F(RootConfinementTest, AFolderSwappedForALinkDuringSavesIsNeverWrittenThrough) {
	ASSERT_EQ(mkdir(dir.file("outside").c_str(), 0700), 0);
	ASSERT_EQ(symlink(dir.file("outside").c_str(), dir.file("user/swap").c_str()), 0);
	UserDataDirScope user(dir.file("user"));
	const std::string sub = dir.file("user/sub");
	const std::string swap = dir.file("user/swap");
	// Rounds of saves, and a bound on the exchanges should the saves stall.
	const int save_rounds = 300;
	const long exchange_bound = 50000000;

	std::atomic<bool> saving(true);
	std::atomic<long> exchanges(0);
	std::thread swapper([&] {
		for (long i = 0; i < exchange_bound && saving.load(); i++) {
			if (renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE) == 0) {
				exchanges++;
			}
		}
	});
	struct Kind {
		const char *name;
		int rounds_each; // Plain writes cost no sync: more of them.
		FileAccess *(*open)();
	};
	const Kind kinds[] = {
		{ "plain write", 4, [] { return FileAccess::open("user://sub/save", FileAccess::WRITE); } },
		{ "whole-file save", 1, [] { return FileAccess::open_replacing("user://sub/save"); } },
		{ "scratch", 4, [] { return FileAccess::open_scratch("user://sub/save"); } },
		{ "save-and-swap", 1, [] {
			 BackupSaveScope backup;
			 return FileAccess::open("user://sub/save", FileAccess::WRITE);
		 } },
	};
	int saved = 0;
	{
		ReportCapture refusals;
		for (int round = 0; round < save_rounds; round++) {
			for (const Kind &kind : kinds) {
				for (int i = 0; i < kind.rounds_each; i++) {
					FileAccess *f = kind.open();
					if (f) {
						f->store_string(kind.name);
						f->close();
						saved += f->get_error() == OK;
						memdelete(f);
					}
				}
			}
		}
	}
	saving = false;
	WITHIN_DEADLINE(swapper.join());
	if (exchanges % 2) {
		ASSERT_EQ(renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE), 0);
	}
	EXPECT_GT(exchanges.load(), 0);
	EXPECT_GT(saved, 0);
	EXPECT_EQ(replacing_entries(dir.file("outside")), std::vector<std::string>());
	EXPECT_EQ(read_file(dir.file("secret")), "outside");
}

// The mode change that ends a copy goes beneath the folder the check
// resolved too: with user://sub swapped for a link to a folder outside as
// above, a file of the same name there keeps its mode.
TEST_F(RootConfinementTest, AFolderSwappedForALinkDuringModeChangesKeepsTheModeOutside) {
	ASSERT_EQ(mkdir(dir.file("outside").c_str(), 0700), 0);
	ASSERT_EQ(symlink(dir.file("outside").c_str(), dir.file("user/swap").c_str()), 0);
	dir.write("user/sub/save", "inside");
	dir.write("outside/save", "outside");
	ASSERT_EQ(chmod(dir.file("outside/save").c_str(), 0644), 0);
	UserDataDirScope user(dir.file("user"));
	const std::string sub = dir.file("user/sub");
	const std::string swap = dir.file("user/swap");
	// Mode changes, and a bound on the exchanges should they stall.
	const int changes = 4000;
	const long exchange_bound = 50000000;

	std::atomic<bool> changing(true);
	std::atomic<long> exchanges(0);
	std::thread swapper([&] {
		for (long i = 0; i < exchange_bound && changing.load(); i++) {
			if (renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE) == 0) {
				exchanges++;
			}
		}
	});
	int changed = 0;
	FileAccess *f = FileAccess::create(FileAccess::ACCESS_USERDATA);
	for (int i = 0; i < changes; i++) {
		// Refused while the link stands, or met on the way; done otherwise.
		changed += f->_chmod("user://sub/save", i % 2 ? 0600 : 0640) == OK;
	}
	memdelete(f);
	changing = false;
	WITHIN_DEADLINE(swapper.join());
	EXPECT_GT(exchanges.load(), 0);
	EXPECT_GT(changed, 0);
	struct stat st;
	ASSERT_EQ(stat(dir.file("outside/save").c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// The modified time of a file below the root is read beneath the folder the
// check resolved: with user://sub swapped for a link to a folder outside as
// above, a file of the same name there never answers.
TEST_F(RootConfinementTest, AFolderSwappedForALinkDuringTimeLooksNeverAnswersFromOutside) {
	ASSERT_EQ(mkdir(dir.file("outside").c_str(), 0700), 0);
	ASSERT_EQ(symlink(dir.file("outside").c_str(), dir.file("user/swap").c_str()), 0);
	dir.write("user/sub/save", "inside");
	dir.write("outside/save", "outside");
	const time_t inside_time = 1000000;
	const time_t outside_time = 2000000;
	const struct timespec inside_times[2] = { { inside_time, 0 }, { inside_time, 0 } };
	const struct timespec outside_times[2] = { { outside_time, 0 }, { outside_time, 0 } };
	ASSERT_EQ(utimensat(AT_FDCWD, dir.file("user/sub/save").c_str(), inside_times, 0), 0);
	ASSERT_EQ(utimensat(AT_FDCWD, dir.file("outside/save").c_str(), outside_times, 0), 0);
	UserDataDirScope user(dir.file("user"));
	const std::string sub = dir.file("user/sub");
	const std::string swap = dir.file("user/swap");
	// Looks, and a bound on the exchanges should they stall.
	const int looks = 4000;
	const long exchange_bound = 50000000;

	std::atomic<bool> looking(true);
	std::atomic<long> exchanges(0);
	std::thread swapper([&] {
		for (long i = 0; i < exchange_bound && looking.load(); i++) {
			if (renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE) == 0) {
				exchanges++;
			}
		}
	});
	int answered_inside = 0;
	int answered_outside = 0;
	{
		ReportCapture refusals;
		for (int i = 0; i < looks; i++) {
			const uint64_t seen = FileAccess::get_modified_time("user://sub/save");
			answered_inside += seen == uint64_t(inside_time);
			answered_outside += seen == uint64_t(outside_time);
		}
	}
	looking = false;
	WITHIN_DEADLINE(swapper.join());
	EXPECT_GT(exchanges.load(), 0);
	EXPECT_GT(answered_inside, 0);
	EXPECT_EQ(answered_outside, 0);
}

TEST_F(RootConfinementTest, PathsInsideTheRootWork) {
	UserDataDirScope user(dir.file("user"));
	const char *inside[] = {
		"user://inside",
		"user://sub/../inside",
		"user://./inside",
		"user://link_in",
	};
	for (const char *path : inside) {
		FileScope f(FileAccess::open(path, FileAccess::READ));
		ASSERT_TRUE(f) << path;
		EXPECT_EQ(u8(f->get_line()), "inside");
	}
	FileScope created(FileAccess::open("user://sub/new", FileAccess::WRITE));
	EXPECT_TRUE(created);

	// Plain paths have no root: the same file is reachable by its own name.
	FileScope plain(FileAccess::open(str(dir.file("secret")), FileAccess::READ));
	EXPECT_TRUE(plain);
}

} // namespace

namespace {

unsigned replacing_mode(const std::string &p_path) {
	struct stat st;
	return stat(p_path.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}

unsigned replacing_umask() {
	const mode_t mask = umask(022);
	umask(mask);
	return unsigned(mask);
}

// A scratch file has no name once open: the folder holds nothing of it
// while it is written and read back, so a process that dies holding one
// leaves nothing behind.
TEST(ScratchFileTest, AScratchFileHasNoNameInItsFolder) {
	TempDir dir;
	dir.write("target", "old");
	Error err = ERR_BUG;
	FileScope f(FileAccess::open_scratch(str(dir.file("target")), &err));
	ASSERT_EQ(err, OK);
	ASSERT_TRUE(f);
	EXPECT_EQ(replacing_entries(dir.path()), std::vector<std::string>{ "target" });
	f->store_string("held\n");
	f->seek(0);
	EXPECT_EQ(u8(f->get_line()), "held");
	EXPECT_EQ(f->get_error(), OK);
	f->close();
	EXPECT_EQ(replacing_entries(dir.path()), std::vector<std::string>{ "target" });
	EXPECT_EQ(read_file(dir.file("target")), "old");
}

// Where a save in a child process stops: killed at that step, or paused
// there as a live save is, until the parent kills it.
int child_stop_step = -1;
bool child_stop_dies = true;
int child_ready_fd = -1;

void child_stop_at(TemporaryOutput::Step p_step) {
	if (int(p_step) != child_stop_step) {
		return;
	}
	if (child_stop_dies) {
		raise(SIGKILL);
	}
	const char said = 'y';
	if (write(child_ready_fd, &said, 1) == 1) {
		while (true) {
			pause();
		}
	}
	_exit(1);
}

// A save of p_target holding p_text in a child process that stops at
// p_step. Returns the child's id (-1 when it could not start), with the
// child dead at the step (p_dies) or paused there; a child that never met
// the step (not one of this kind of file) ends, and 0 is returned.
pid_t start_save_in_child(const std::string &p_target, TemporaryOutput::Step p_step, bool p_dies, const char *p_text) {
	int ready[2];
	if (pipe(ready) != 0) {
		return -1;
	}
	fflush(nullptr);
	const pid_t pid = fork();
	if (pid == 0) {
		close(ready[0]);
		// Gone with the test, however it ends.
		prctl(PR_SET_PDEATHSIG, SIGKILL);
		child_stop_step = int(p_step);
		child_stop_dies = p_dies;
		child_ready_fd = ready[1];
		TemporaryOutput::set_step_observer(child_stop_at);
		FileAccess *f = FileAccess::open_replacing(str(p_target));
		if (f) {
			f->store_string(p_text);
			f->close();
			memdelete(f);
		}
		_exit(0);
	}
	close(ready[1]);
	if (pid < 0) {
		close(ready[0]);
		return -1;
	}
	char said = 0;
	const bool paused = read(ready[0], &said, 1) == 1 && said == 'y';
	close(ready[0]);
	if (paused) {
		return pid;
	}
	int status = 0;
	WITHIN_DEADLINE(waitpid(pid, &status, 0));
	return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? pid : 0;
}

// A save of p_target killed at p_step in a child: true when it died there.
bool save_killed_at(const std::string &p_target, TemporaryOutput::Step p_step, const char *p_text = "killed") {
	return start_save_in_child(p_target, p_step, true, p_text) > 0;
}

// A save in a child paused at a step, killed at the latest when the scope
// ends: a test that stops early leaves no child waiting forever.
class SavingChild {
	pid_t pid;

public:
	SavingChild(const std::string &p_target, TemporaryOutput::Step p_step)
	    : pid(start_save_in_child(p_target, p_step, false, "live")) {}
	~SavingChild() { kill_now(); }
	SavingChild(const SavingChild &) = delete;
	SavingChild &operator=(const SavingChild &) = delete;
	bool under_way() const { return pid > 0; }
	void kill_now() {
		if (pid > 0) {
			kill(pid, SIGKILL);
			WITHIN_DEADLINE(waitpid(pid, nullptr, 0));
		}
		pid = -1;
	}
};

// A save through File::open_replacing of p_target holding p_text.
void save_whole(const std::string &p_target, const char *p_text) {
	FileScope f(FileAccess::open_replacing(str(p_target)));
	ASSERT_TRUE(f);
	f->store_string(p_text);
	f->close();
	EXPECT_EQ(f->get_error(), OK);
}

// What a file system offers a save, as the saves of that row see it.
struct KilledSaveCase {
	const char *name;
	int features;
};

void PrintTo(const KilledSaveCase &p_case, std::ostream *r_out) {
	*r_out << p_case.name;
}

class KilledSaveTest : public ::testing::TestWithParam<KilledSaveCase> {
protected:
	void SetUp() override { TemporaryOutput::set_features_used(GetParam().features); }
	void TearDown() override { TemporaryOutput::set_features_used(TemporaryOutput::FEATURE_ALL); }
};

// A save killed at any step of its run leaves the target as the last whole
// save, and at most one file of its own, at the first reserved name, which
// the next save removes; files of the game's at names like the new files'
// stay, whatever they hold.
TEST_P(KilledSaveTest, AKillAtAnyStepLeavesAtMostOneFileThatTheNextSaveRemoves) {
	TempDir dir;
	const std::string target = dir.file("target");
	save_whole(target, "old");
	const std::vector<std::pair<std::string, std::string>> owns = {
		{ ".target.00000000000000a1", "the game's" },
		{ ".target.tmp", "the game's too" },
		{ "target.tmp", "" },
		{ ".target.new", "" },
	};
	std::vector<std::string> own_names;
	for (const auto &own : owns) {
		dir.write(own.first, own.second);
		own_names.push_back(own.first);
	}
	std::vector<std::string> expected = own_names;
	expected.push_back("target");
	std::sort(expected.begin(), expected.end());
	int steps = 0;
	for (int step = TemporaryOutput::STEP_MADE; step <= TemporaryOutput::STEP_MOVED; step++) {
		SCOPED_TRACE("killed at step " + std::to_string(step));
		const std::string before = read_file(target);
		if (!save_killed_at(target, TemporaryOutput::Step(step))) {
			continue; // Not a step of this kind of file.
		}
		steps++;
		const std::string after = read_file(target);
		EXPECT_TRUE(after == before || after == "killed") << after;
		std::vector<std::string> left = hidden_entries(dir.path());
		for (const std::string &own : own_names) {
			left.erase(std::remove(left.begin(), left.end(), own), left.end());
		}
		EXPECT_LE(left.size(), 1u);
		if (left.size() == 1) {
			EXPECT_EQ(left[0], reserved_name("target"));
		}
		save_whole(target, "next");
		EXPECT_EQ(read_file(target), "next");
		EXPECT_EQ(replacing_entries(dir.path()), expected);
	}
	EXPECT_GE(steps, 5);
	for (const auto &own : owns) {
		EXPECT_EQ(read_file(dir.file(own.first)), own.second) << own.first;
	}
}

INSTANTIATE_TEST_SUITE_P(FileSystems, KilledSaveTest,
		::testing::Values(
				KilledSaveCase{ "UnnamedFiles", TemporaryOutput::FEATURE_ALL },
				KilledSaveCase{ "NamedFromTheStart", 0 }),
		[](const ::testing::TestParamInfo<KilledSaveCase> &p_info) { return std::string(p_info.param.name); });

// A save killed once its file is named leaves it. The next whole-file save
// of the same target removes it, and never the file of a save still under
// way in another process; what a dead save of another target left waits for
// that target's next save, and a link at such a name is never followed or
// removed. Dead saves of one target never leave more than one file.
TEST(AbandonedSaveTest, TheNextSaveOfATargetRemovesWhatADeadSaveOfItLeft) {
	TempDir dir;
	dir.write("target", "old");
	dir.write("secret", "not to be overwritten");
	const std::string target = dir.file("target");
	const std::string link_name = ".target.0123456789abcdef";
	ASSERT_EQ(symlink(dir.file("target").c_str(), dir.file(link_name).c_str()), 0);
	const std::string third_link = reserved_name("third");
	ASSERT_EQ(symlink(dir.file("secret").c_str(), dir.file(third_link).c_str()), 0);

	for (const char *name : { "target", "target", "other" }) {
		ASSERT_TRUE(save_killed_at(dir.file(name), TemporaryOutput::STEP_NAMED)) << name;
	}
	std::vector<std::string> expected = { "target", "secret", link_name, third_link, reserved_name("target"), reserved_name("other") };
	std::sort(expected.begin(), expected.end());
	EXPECT_EQ(replacing_entries(dir.path()), expected);

	SavingChild live_child(target, TemporaryOutput::STEP_NAMED);
	ASSERT_TRUE(live_child.under_way());
	save_whole(target, "new");
	EXPECT_EQ(read_file(target), "new");
	save_whole(dir.file("third"), "third");
	EXPECT_EQ(read_file(dir.file("third")), "third");
	expected.push_back("third");
	std::sort(expected.begin(), expected.end());
	EXPECT_EQ(replacing_entries(dir.path()), expected) << "the live save's file is kept";
	EXPECT_EQ(read_file(dir.file("secret")), "not to be overwritten");

	live_child.kill_now();
	save_whole(target, "last");
	EXPECT_EQ(read_file(target), "last");
	expected.erase(std::find(expected.begin(), expected.end(), reserved_name("target")));
	EXPECT_EQ(replacing_entries(dir.path()), expected);
	struct stat st;
	ASSERT_EQ(lstat(dir.file(third_link).c_str(), &st), 0);
	EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// Saves of one target under way at once each take a reserved name of their
// own, so when they all die the next save removes everything they left,
// whichever of them held the first name: a target never gathers leftovers.
TEST(AbandonedSaveTest, SavesThatDieTogetherLeaveNothingAfterTheNextSave) {
	for (const int features : { int(TemporaryOutput::FEATURE_ALL), 0 }) {
		SCOPED_TRACE(features == 0 ? "named from the start" : "unnamed until whole");
		TemporaryOutput::set_features_used(features);
		TempDir dir;
		const std::string target = dir.file("target");
		save_whole(target, "old");
		// Paused with their files named (a file named from the start is
		// named once made).
		const TemporaryOutput::Step step = features == 0 ? TemporaryOutput::STEP_HELD : TemporaryOutput::STEP_NAMED;
		std::vector<std::unique_ptr<SavingChild>> children;
		for (int i = 0; i < TemporaryOutput::RESERVED_NAMES; i++) {
			children.emplace_back(new SavingChild(target, step));
			ASSERT_TRUE(children.back()->under_way()) << i;
		}
		std::vector<std::string> reserved;
		for (int slot = 0; slot < TemporaryOutput::RESERVED_NAMES; slot++) {
			reserved.push_back(reserved_name("target", slot));
		}
		std::sort(reserved.begin(), reserved.end());
		EXPECT_EQ(hidden_entries(dir.path()), reserved);
		for (const std::unique_ptr<SavingChild> &child : children) {
			child->kill_now();
		}
		save_whole(target, "new");
		EXPECT_EQ(read_file(target), "new");
		EXPECT_EQ(replacing_entries(dir.path()), std::vector<std::string>{ "target" });
	}
	TemporaryOutput::set_features_used(TemporaryOutput::FEATURE_ALL);
}

// Files of the game's own at names of the new-file pattern are the game's,
// however they were made: written and closed, still open for writing, or
// saved whole under that name. The save that clears away what a dead save
// left beside them leaves them, and the one still open keeps every write.
TEST(AbandonedSaveTest, TheGamesOwnFilesAtNamesOfThePatternAreKept) {
	TempDir dir;
	dir.write("target", "old");
	const std::string target = dir.file("target");
	ASSERT_TRUE(save_killed_at(target, TemporaryOutput::STEP_NAMED));
	ASSERT_EQ(replacing_entries(dir.path()), (std::vector<std::string>{ reserved_name("target"), "target" }));

	const std::string written = ".target.00000000000000a1";
	const std::string open_one = ".target.00000000000000a2";
	const std::string configured = ".target.00000000000000a3";
	{
		FileScope f(FileAccess::open(str(dir.file(written)), FileAccess::WRITE));
		ASSERT_TRUE(f);
		f->store_string("written");
	}
	FileScope still_open(FileAccess::open(str(dir.file(open_one)), FileAccess::WRITE));
	ASSERT_TRUE(still_open);
	still_open->store_string("first ");
	still_open->flush();
	Ref<ConfigFile> cf;
	cf.instance();
	cf->set_value("game", "v", 7);
	ASSERT_EQ(cf->save(str(dir.file(configured))), OK);

	save_whole(target, "new");
	EXPECT_EQ(read_file(target), "new");
	std::vector<std::string> expected = { "target", written, open_one, configured };
	std::sort(expected.begin(), expected.end());
	EXPECT_EQ(replacing_entries(dir.path()), expected);

	still_open->store_string("second");
	still_open->close();
	EXPECT_EQ(still_open->get_error(), OK);
	EXPECT_EQ(read_file(dir.file(open_one)), "first second");
	EXPECT_EQ(read_file(dir.file(written)), "written");
	Ref<ConfigFile> back;
	back.instance();
	ASSERT_EQ(back->load(str(dir.file(configured))), OK);
	EXPECT_EQ(int(back->get_value("game", "v", 0)), 7);
}

// The reads of p_dir's listing while p_act runs (the system tells each as an
// access to the folder itself, repeats in a row told once).
int folder_listings_during(const std::string &p_dir, const std::function<void()> &p_act) {
	const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
	if (watch < 0 || inotify_add_watch(watch, p_dir.c_str(), IN_ACCESS) < 0) {
		ADD_FAILURE() << "no watch on " << p_dir;
		if (watch >= 0) {
			close(watch);
		}
		return -1;
	}
	p_act();
	int listings = 0;
	alignas(inotify_event) char buffer[4096];
	ssize_t got = 0;
	while ((got = read(watch, buffer, sizeof(buffer))) > 0) {
		for (const char *at = buffer; at < buffer + got;) {
			const inotify_event *event = reinterpret_cast<const inotify_event *>(at);
			if ((event->mask & IN_ISDIR) && event->len == 0) {
				listings++;
			}
			at += sizeof(inotify_event) + event->len;
		}
	}
	close(watch);
	return listings;
}

// What an older save, a restored backup or another user left on a folder.
struct FolderStateCase {
	const char *name;
	// The count an older save kept on the folder for the target's saves.
	const char *count_mark;
	// Another process holds a shared lock on the folder (anyone who may read
	// it can).
	bool locked;
};

void PrintTo(const FolderStateCase &p_case, std::ostream *r_out) {
	*r_out << p_case.name;
}

class FolderStateSaveTest : public ::testing::TestWithParam<FolderStateCase> {
protected:
	TempDir dir;
};

// A save neither lists its folder nor waits on it, whatever marks the folder
// carries and whoever holds a lock on it: what another process does to the
// folder costs a save nothing. The waits are the thread's voluntary context
// switches: a sync takes a few, on a busy disk some more; waiting on the
// folder took over 200 a save.
TEST_P(FolderStateSaveTest, ASaveNeitherListsItsFolderNorWaitsOnIt) {
	const FolderStateCase &c = GetParam();
	const std::string target = dir.file("target");
	if (c.count_mark && setxattr(dir.path().c_str(), "user.tandu.unfinished-saves.target.", c.count_mark, strlen(c.count_mark), 0) != 0) {
		GTEST_SKIP() << "this file system keeps no extended attributes";
	}
	const int held = c.locked ? open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
	if (c.locked) {
		ASSERT_GE(held, 0);
		ASSERT_EQ(flock(held, LOCK_SH), 0);
	}
	const int saves = 20;
	struct rusage before;
	struct rusage after;
	getrusage(RUSAGE_THREAD, &before);
	const int listings = folder_listings_during(dir.path(), [&]() {
		for (int i = 0; i < saves; i++) {
			save_whole(target, "saved");
		}
	});
	getrusage(RUSAGE_THREAD, &after);
	if (held >= 0) {
		close(held);
	}
	EXPECT_EQ(listings, 0);
	EXPECT_LT(after.ru_nvcsw - before.ru_nvcsw, long(saves) * 50);
	EXPECT_EQ(read_file(target), "saved");
	EXPECT_EQ(replacing_entries(dir.path()), std::vector<std::string>{ "target" });
}

INSTANTIATE_TEST_SUITE_P(Folders, FolderStateSaveTest,
		::testing::Values(
				FolderStateCase{ "Plain", nullptr, false },
				FolderStateCase{ "ANegativeCount", "-1", false },
				FolderStateCase{ "ACountThatIsNoNumber", "abc", false },
				FolderStateCase{ "TheLargestCount", "9223372036854775807", false },
				FolderStateCase{ "ACountPastTheLargest", "99999999999999999999", false },
				FolderStateCase{ "LockedByAnother", nullptr, true }),
		[](const ::testing::TestParamInfo<FolderStateCase> &p_info) { return std::string(p_info.param.name); });

// No descriptor of a save's new file goes to a program started while the
// save is under way: each is closed on exec.
TEST(AbandonedSaveTest, NoDescriptorOfASaveGoesToAProgramItStarts) {
	TempDir dir;
	FileScope f(FileAccess::open_replacing(str(dir.file("target"))));
	ASSERT_TRUE(f);
	// The new file has no name yet: the system names it after the folder.
	const std::string in_folder = dir.path() + "/";
	int descriptors = 0;
	DIR *fds = opendir("/proc/self/fd");
	ASSERT_NE(fds, nullptr);
	while (const dirent *e = readdir(fds)) {
		const int fd = atoi(e->d_name);
		char link[PATH_MAX] = {};
		const std::string at = std::string("/proc/self/fd/") + e->d_name;
		if (e->d_name[0] == '.' || fd == dirfd(fds) || readlink(at.c_str(), link, sizeof(link) - 1) <= 0) {
			continue;
		}
		struct stat st;
		if (std::string(link).rfind(in_folder, 0) != 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
			continue;
		}
		descriptors++;
		EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC) << "descriptor " << fd << " " << link;
	}
	closedir(fds);
	EXPECT_GE(descriptors, 1);
	f->store_string("x");
	f->close();
}

// What a whole-file save finds at the target, and how it ends.
struct ReplacingCase {
	const char *name;
	// Makes what stands at "target" before the save.
	void (*before)(const TempDir &);
	// Closes the save (true) or frees it unclosed (false).
	bool closed;
	// Done between the writes and the end: something changes the folder.
	void (*meanwhile)(const TempDir &);
	Error error;
	// What "target" reads as after the save, and its permission bits (0:
	// those a new file gets).
	const char *content;
	unsigned mode;
	std::vector<std::string> entries;
};

void PrintTo(const ReplacingCase &p_case, std::ostream *r_out) {
	*r_out << p_case.name;
}

class ReplacingSaveTest : public ::testing::TestWithParam<ReplacingCase> {
protected:
	TempDir dir;
};

TEST_P(ReplacingSaveTest, TheTargetIsReplacedWholeOrLeftAsItWas) {
	const ReplacingCase &c = GetParam();
	if (c.before) {
		c.before(dir);
	}
	Error err = ERR_BUG;
	FileAccess *f = FileAccess::open_replacing(str(dir.file("target")), &err);
	ASSERT_EQ(err, OK);
	ASSERT_NE(f, nullptr);
	f->store_string("new");
	// The bytes go to a file with no name until the end.
	const std::vector<std::string> during = replacing_entries(dir.path());
	EXPECT_EQ(std::count_if(during.begin(), during.end(), [](const std::string &p_name) { return p_name[0] == '.'; }), 0);
	if (c.meanwhile) {
		c.meanwhile(dir);
	}
	ReportCapture capture;
	if (c.closed) {
		f->close();
		EXPECT_EQ(f->get_error(), c.error);
	}
	memdelete(f);
	EXPECT_EQ(read_file(dir.file("target")), c.content);
	EXPECT_EQ(replacing_mode(dir.file("target")), c.mode ? c.mode : (0666u & ~replacing_umask()));
	EXPECT_EQ(replacing_entries(dir.path()), c.entries);
	if (c.error != OK) {
		ASSERT_EQ(capture.messages().size(), 1u);
		EXPECT_EQ(capture.messages()[0].rfind("Writing failed; not replacing '" + dir.file("target") + "'.", 0), 0u) << capture.messages()[0];
	} else {
		EXPECT_TRUE(capture.messages().empty());
	}
}

void replacing_old_file(const TempDir &p_dir) {
	p_dir.write("target", "old");
	chmod(p_dir.file("target").c_str(), 0640);
}

void replacing_link(const TempDir &p_dir) {
	p_dir.write("real", "old");
	chmod(p_dir.file("real").c_str(), 0604);
	symlink(p_dir.file("real").c_str(), p_dir.file("target").c_str());
}

void replacing_directory_at_target(const TempDir &p_dir) {
	unlink(p_dir.file("target").c_str());
	mkdir(p_dir.file("target").c_str(), 0700);
	p_dir.write("target/inside", "x");
}

INSTANTIATE_TEST_SUITE_P(Ends, ReplacingSaveTest,
		::testing::Values(
				ReplacingCase{ "NewFile", nullptr, true, nullptr, OK, "new", 0, { "target" } },
				ReplacingCase{ "OldFileKeepsItsMode", replacing_old_file, true, nullptr, OK, "new", 0640, { "target" } },
				ReplacingCase{ "ALinkedFileIsReplacedAndTheLinkStays", replacing_link, true, nullptr, OK, "new", 0604, { "real", "target" } },
				ReplacingCase{ "FreedUnclosedLeavesTheOldFile", replacing_old_file, false, nullptr, OK, "old", 0640, { "target" } },
				ReplacingCase{ "AMoveThatFailsLeavesNothing", replacing_old_file, true, replacing_directory_at_target, ERR_FILE_CANT_WRITE, "", 0700, { "target" } }),
		[](const ::testing::TestParamInfo<ReplacingCase> &p_info) { return std::string(p_info.param.name); });

// A whole-file save through a link that names no file yet writes the file
// it names, as a write through the link would, and the link stays; where
// that file cannot be made the save fails and the link is left alone.
struct DanglingLinkCase {
	const char *name;
	// What the link "save" holds, and the file that text names.
	const char *link_text;
	const char *named;
	// Made first: a further link, and folders.
	void (*before)(const TempDir &);
	bool saved;
};

void PrintTo(const DanglingLinkCase &p_case, std::ostream *r_out) {
	*r_out << p_case.name;
}

enum DanglingLinkSaver {
	DANGLING_OPEN_REPLACING,
	DANGLING_SAVE_AND_SWAP,
	DANGLING_CONFIG_FILE,
};

Error dangling_link_save(DanglingLinkSaver p_saver, const String &p_path) {
	if (p_saver == DANGLING_CONFIG_FILE) {
		Ref<ConfigFile> cf;
		cf.instance();
		cf->set_value("s", "v", "new");
		return cf->save(p_path);
	}
	Error err = OK;
	FileAccess *f = nullptr;
	if (p_saver == DANGLING_SAVE_AND_SWAP) {
		BackupSaveScope swap;
		f = FileAccess::open(p_path, FileAccess::WRITE, &err);
	} else {
		f = FileAccess::open_replacing(p_path, &err);
	}
	if (!f) {
		return err;
	}
	f->store_string("[s]\n\nv=\"new\"\n");
	f->close();
	err = f->get_error();
	memdelete(f);
	return err;
}

class DanglingLinkSaveTest : public ::testing::TestWithParam<std::tuple<DanglingLinkCase, DanglingLinkSaver>> {
protected:
	TempDir dir;
};

TEST_P(DanglingLinkSaveTest, TheSaveWritesTheFileTheLinkNames) {
	const DanglingLinkCase &c = std::get<0>(GetParam());
	ASSERT_EQ(mkdir(dir.file("saves").c_str(), 0700), 0);
	if (c.before) {
		c.before(dir);
	}
	// "DIR" stands for the test's folder, for an absolute link.
	std::string link_text = c.link_text;
	if (link_text.rfind("DIR", 0) == 0) {
		link_text.replace(0, 3, dir.path());
	}
	ASSERT_EQ(symlink(link_text.c_str(), dir.file("save").c_str()), 0);
	ReportCapture capture;
	const Error err = dangling_link_save(std::get<1>(GetParam()), str(dir.file("save")));
	char text[PATH_MAX] = {};
	ASSERT_GT(readlink(dir.file("save").c_str(), text, sizeof(text) - 1), 0) << "the link is gone";
	EXPECT_EQ(std::string(text), link_text);
	if (!c.saved) {
		EXPECT_NE(err, OK);
		EXPECT_NE(access(dir.file(c.named).c_str(), F_OK), 0);
		return;
	}
	EXPECT_EQ(err, OK);
	EXPECT_EQ(read_file(dir.file(c.named)), "[s]\n\nv=\"new\"\n");
	Ref<ConfigFile> back;
	back.instance();
	ASSERT_EQ(back->load(str(dir.file("save"))), OK);
	EXPECT_EQ(String(back->get_value("s", "v")), "new");
}

void dangling_second_link(const TempDir &p_dir) {
	symlink("saves/slot", p_dir.file("hop").c_str());
}

void dangling_linked_folder(const TempDir &p_dir) {
	symlink("saves", p_dir.file("folder").c_str());
}

const DanglingLinkCase DANGLING_LINK_CASES[] = {
	{ "Relative", "saves/slot", "saves/slot", nullptr, true },
	{ "Absolute", "DIR/saves/slot", "saves/slot", nullptr, true },
	{ "ThroughASecondLink", "hop", "saves/slot", dangling_second_link, true },
	{ "IntoALinkedFolder", "folder/slot", "saves/slot", dangling_linked_folder, true },
	{ "IntoAMissingFolder", "missing/slot", "missing/slot", nullptr, false },
	{ "ToItself", "save", "save.none", nullptr, false },
};

std::string dangling_link_case_name(const ::testing::TestParamInfo<std::tuple<DanglingLinkCase, DanglingLinkSaver>> &p_info) {
	static const char *const savers[] = { "OpenReplacing", "SaveAndSwap", "ConfigFile" };
	return std::string(std::get<0>(p_info.param).name) + savers[std::get<1>(p_info.param)];
}

INSTANTIATE_TEST_SUITE_P(Links, DanglingLinkSaveTest,
		::testing::Combine(::testing::ValuesIn(DANGLING_LINK_CASES),
				::testing::Values(DANGLING_OPEN_REPLACING, DANGLING_SAVE_AND_SWAP, DANGLING_CONFIG_FILE)),
		dangling_link_case_name);

} // namespace
