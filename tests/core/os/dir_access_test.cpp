// The directory layer's own algorithms (factories, path mapping, recursive
// creation, file and tree copies, recursive erase), run over real temporary
// directories through the Unix back-end that start-up installs, and the
// mapping of res:// through the project settings.

#include "core/os/dir_access.h"

#include "core/os/file_access.h"
#include "core/project_settings.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"

#include "../object_model_env.h"
#include "support/file_test_util.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace tandu_test;

namespace {

bool exists(const std::string &p_path) {
	return access(p_path.c_str(), F_OK) == 0;
}

// Project settings whose res:// stands for a directory, for one scope.
class ResourcePathScope : public ProjectSettings {
public:
	explicit ResourcePathScope(const std::string &p_path) {
		resource_path = str(p_path);
	}
};

struct DirScope {
	DirAccess *da;
	explicit DirScope(DirAccess *p_da)
	    : da(p_da) {}
	~DirScope() {
		if (da) {
			memdelete(da);
		}
	}
	DirAccess *operator->() const { return da; }
	DirScope(const DirScope &) = delete;
	DirScope &operator=(const DirScope &) = delete;
};

// A Unix accessor that shows its protected mapping. It is made through the
// creator table, swapped in for one call, so that its tree is set as usual.
struct DirPathFixer : DirAccessUnix {
	String fix(const String &p_path) const { return fix_path(p_path); }

	static String fix(AccessType p_type, const String &p_path) {
		CreateFunc saved = create_func[p_type];
		make_default<DirPathFixer>(p_type);
		DirAccess *da = DirAccess::create(p_type);
		create_func[p_type] = saved;
		String fixed = static_cast<DirPathFixer *>(da)->fix(p_path);
		memdelete(da);
		return fixed;
	}
};

class DirAccessTest : public ::testing::Test {
protected:
	TempDir dir;

	void SetUp() override { setup_object_model(); }
};

TEST_F(DirAccessTest, ResourcePathMapping) {
	{
		ResourcePathScope settings("/g");
		EXPECT_EQ(u8(DirPathFixer::fix(DirAccess::ACCESS_RESOURCES, "res://")), "/g/");
		EXPECT_EQ(u8(DirPathFixer::fix(DirAccess::ACCESS_RESOURCES, "res://a/b")), "/g/a/b");
		EXPECT_EQ(u8(DirPathFixer::fix(DirAccess::ACCESS_RESOURCES, "user://a")), "user://a");
		EXPECT_EQ(u8(DirPathFixer::fix(DirAccess::ACCESS_FILESYSTEM, "res://a")), "res://a");
	}
	{
		ResourcePathScope settings("");
		EXPECT_EQ(u8(DirPathFixer::fix(DirAccess::ACCESS_RESOURCES, "res://")), "");
		EXPECT_EQ(u8(DirPathFixer::fix(DirAccess::ACCESS_RESOURCES, "res://a")), "a");
	}
	// Without settings nothing is mapped.
	EXPECT_EQ(u8(DirPathFixer::fix(DirAccess::ACCESS_RESOURCES, "res://a")), "res://a");
}

TEST_F(DirAccessTest, FileAccessMapsResourcePathsToo) {
	// The project root is a folder inside the test's own directory, so the file
	// a climbing path would make is one that nothing else on the machine owns.
	ASSERT_EQ(mkdir(dir.file("game").c_str(), 0700), 0);
	dir.write("game/icon.png", "png");
	ResourcePathScope settings(dir.file("game"));
	FileScope f(FileAccess::open("res://icon.png", FileAccess::READ));
	ASSERT_TRUE(f);
	EXPECT_EQ(u8(f->get_path_absolute()), dir.file("game/icon.png"));
	EXPECT_EQ(u8(f->get_path()), "res://icon.png");

	Error err = OK;
	EXPECT_EQ(FileAccess::open("res://../x", FileAccess::WRITE, &err), nullptr);
	EXPECT_EQ(err, ERR_FILE_NO_PERMISSION);
	EXPECT_FALSE(exists(dir.file("x")));
}

TEST_F(DirAccessTest, FactoriesAndOpen) {
	EXPECT_REPORT(EXPECT_EQ(DirAccess::create(DirAccess::ACCESS_MAX), nullptr), "Index p_access=3 out of size (ACCESS_MAX=3)");

	Error err = OK;
	EXPECT_EQ(DirAccess::open(str(dir.file("missing")), &err), nullptr);
	EXPECT_EQ(err, ERR_INVALID_PARAMETER);
	DirScope da(DirAccess::open(str(dir.path()), &err));
	EXPECT_EQ(err, OK);
	EXPECT_EQ(u8(da->get_current_dir()), dir.path());

	EXPECT_TRUE(DirAccess::exists(str(dir.path())));
	EXPECT_FALSE(DirAccess::exists(str(dir.file("missing"))));

	EXPECT_EQ(u8(DirAccess::get_full_path(str(dir.path()), DirAccess::ACCESS_FILESYSTEM)), dir.path());
	UserDataDirScope user(dir.path());
	EXPECT_EQ(u8(DirAccess::get_full_path("user://", DirAccess::ACCESS_USERDATA)), "user://");
}

TEST_F(DirAccessTest, MakeDirRecursive) {
	ResourcePathScope settings(dir.path());
	ASSERT_EQ(mkdir(dir.file("x").c_str(), 0700), 0);
	DirScope da(DirAccess::create(DirAccess::ACCESS_RESOURCES));
	ASSERT_EQ(da->change_dir("res://x"), OK);
	EXPECT_EQ(u8(da->get_current_dir()), "res://x");

	EXPECT_EQ(da->make_dir_recursive(""), OK);
	EXPECT_EQ(da->make_dir_recursive("a/b"), OK);
	EXPECT_TRUE(exists(dir.file("x/a/b")));
	EXPECT_EQ(da->make_dir_recursive("a/b"), OK);
	EXPECT_EQ(da->make_dir_recursive("res://c/./d/../e"), OK);
	EXPECT_TRUE(exists(dir.file("c/e")));
	EXPECT_FALSE(exists(dir.file("c/d")));

	DirScope fs(DirAccess::create(DirAccess::ACCESS_FILESYSTEM));
	EXPECT_EQ(fs->make_dir_recursive(str(dir.file("p\\q"))), OK);
	EXPECT_TRUE(exists(dir.file("p/q")));

	// A file in the way stops the walk with the back-end's answer.
	dir.write("blocker", "");
	EXPECT_REPORT(EXPECT_EQ(fs->make_dir_recursive(str(dir.file("blocker/z"))), ERR_CANT_CREATE), "Method/Function Failed, returning: err");
}

TEST_F(DirAccessTest, CopyOneFile) {
	DirScope da(DirAccess::create(DirAccess::ACCESS_FILESYSTEM));
	dir.write("empty", "");
	EXPECT_EQ(da->copy(str(dir.file("empty")), str(dir.file("empty2"))), OK);
	EXPECT_TRUE(exists(dir.file("empty2")));
	EXPECT_EQ(read_file(dir.file("empty2")), "");

	std::string data(5000, 'd');
	data[17] = '\0';
	dir.write("data", data);
	EXPECT_EQ(da->copy(str(dir.file("data")), str(dir.file("copy")), 0640), OK);
	EXPECT_EQ(read_file(dir.file("copy")), data);
	struct stat st;
	ASSERT_EQ(stat(dir.file("copy").c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0640u);

	EXPECT_REPORT(EXPECT_EQ(da->copy(str(dir.file("none")), str(dir.file("x"))), ERR_FILE_CANT_OPEN), "Failed to open " + dir.file("none"));
	EXPECT_REPORT(EXPECT_EQ(da->copy(str(dir.file("data")), str(dir.file("no/x"))), ERR_FILE_CANT_OPEN), "Failed to open " + dir.file("no/x"));
}

// A file that reports a length past 4 GiB and fails to read after its first
// kilobyte, served for plain paths ending in "huge.bin"; every other path
// goes to the Unix back-end as usual.
class HugeSourceFile : public FileAccessUnix {
	bool huge = false;
	uint64_t pos = 0;

public:
	static constexpr uint64_t LENGTH = (uint64_t(1) << 32) + 3;
	static constexpr uint64_t READABLE = 1024;

	Error _open(const String &p_path, int p_mode_flags) override {
		huge = p_path.ends_with("huge.bin");
		pos = 0;
		return huge ? OK : FileAccessUnix::_open(p_path, p_mode_flags);
	}
	void close() override {
		if (huge) {
			huge = false;
		} else {
			FileAccessUnix::close();
		}
	}
	bool is_open() const override { return huge || FileAccessUnix::is_open(); }
	void seek(uint64_t p_position) override {
		if (huge) {
			pos = p_position;
		} else {
			FileAccessUnix::seek(p_position);
		}
	}
	void seek_end(int64_t p_position) override {
		if (huge) {
			pos = LENGTH + p_position;
		} else {
			FileAccessUnix::seek_end(p_position);
		}
	}
	uint64_t get_position() const override { return huge ? pos : FileAccessUnix::get_position(); }
	uint64_t get_len() const override { return huge ? LENGTH : FileAccessUnix::get_len(); }
	uint8_t get_8() override {
		if (!huge) {
			return FileAccessUnix::get_8();
		}
		pos++;
		return 'h';
	}
	Error get_error() const override {
		if (!huge) {
			return FileAccessUnix::get_error();
		}
		return pos >= READABLE ? ERR_FILE_CORRUPT : OK;
	}

	// Serves plain paths for one scope.
	struct Scope {
		CreateFunc saved = get_create_func(ACCESS_FILESYSTEM);
		Scope() { make_default<HugeSourceFile>(ACCESS_FILESYSTEM); }
		~Scope() { create_func[ACCESS_FILESYSTEM] = saved; }
	};
};

// The length is taken whole: a file of 4 GiB and 3 bytes is not copied as
// its first 3 bytes and called a success, nor left half-copied.
TEST_F(DirAccessTest, CopyTakesLengthsPastFourGibibytes) {
	DirScope da(DirAccess::create(DirAccess::ACCESS_FILESYSTEM));
	Error err = OK;
	{
		HugeSourceFile::Scope huge;
		err = da->copy(str(dir.file("huge.bin")), str(dir.file("copy")));
	}
	EXPECT_EQ(err, ERR_FILE_CORRUPT);
	// Nothing of the copy is left, under its name or another.
	DirScope listing(DirAccess::open(str(dir.path())));
	ASSERT_NE(listing.da, nullptr);
	listing->list_dir_begin();
	int entries = 0;
	for (String n = listing->get_next(); n != String(); n = listing->get_next()) {
		entries += n != "." && n != "..";
	}
	EXPECT_EQ(entries, 0);
}

// A copy onto the file itself, however the two paths are written, leaves it
// whole instead of emptying it first; a tree is not copied into itself, where
// each level copied made the next one deeper down.
TEST_F(DirAccessTest, CopiesOntoThemselvesAreRefused) {
	ASSERT_EQ(mkdir(dir.file("d").c_str(), 0700), 0);
	ASSERT_EQ(mkdir(dir.file("d/sub").c_str(), 0700), 0);
	dir.write("d/data", "precious");
	UserDataDirScope user(dir.path());
	ResourcePathScope settings(dir.file("d"));

	const std::pair<std::string, std::string> files[] = {
		{ dir.file("d/data"), dir.file("d/data") },
		{ dir.file("d/data"), dir.file("d/sub/../data") },
		{ dir.file("d/data"), dir.file("d//./data") },
		{ "user://d/data", "user://d/data" },
		{ "user://d/data", dir.file("d/data") },
		{ "res://data", "user://d/data" },
	};
	DirScope da(DirAccess::create(DirAccess::ACCESS_FILESYSTEM));
	for (const auto &c : files) {
		EXPECT_REPORT(EXPECT_EQ(da->copy(str(c.first), str(c.second)), ERR_INVALID_PARAMETER) << c.first << " -> " << c.second,
				"Cannot copy '" + c.first + "' onto itself as '" + c.second + "'.");
		EXPECT_EQ(read_file(dir.file("d/data")), "precious") << c.first << " -> " << c.second;
	}

	const std::pair<std::string, std::string> trees[] = {
		{ dir.file("d"), dir.file("d") },
		{ dir.file("d"), dir.file("d/sub/copy") },
		{ dir.file("d"), dir.file("d/new") },
		{ "user://d", "res://sub/copy" },
	};
	for (const auto &c : trees) {
		// Called, as it is meant to be, on an accessor of the source's tree.
		DirScope source(DirAccess::create_for_path(str(c.first)));
		EXPECT_REPORT(EXPECT_EQ(source->copy_dir(str(c.first), str(c.second)), ERR_INVALID_PARAMETER) << c.first << " -> " << c.second,
				"Cannot copy '" + c.first + "' into itself as '" + c.second + "'.");
		EXPECT_EQ(read_file(dir.file("d/data")), "precious") << c.first << " -> " << c.second;
		EXPECT_FALSE(exists(dir.file("d/sub/copy"))) << c.first << " -> " << c.second;
		EXPECT_FALSE(exists(dir.file("d/new"))) << c.first << " -> " << c.second;
	}
	// Beside it, or into a directory whose name only begins like it, works.
	EXPECT_EQ(da->copy(str(dir.file("d/data")), str(dir.file("d/data2"))), OK);
	EXPECT_EQ(da->copy_dir(str(dir.file("d")), str(dir.file("d2"))), OK);
	EXPECT_EQ(read_file(dir.file("d2/data")), "precious");
}

// A target that is the source under another name, through a symbolic link,
// a hard link or a linked directory on the way, is refused too: opening it
// for writing would empty the source before a byte was read.
TEST_F(DirAccessTest, CopiesOntoThemselvesThroughLinksAreRefused) {
	ASSERT_EQ(mkdir(dir.file("d").c_str(), 0700), 0);
	dir.write("d/data", "precious");
	ASSERT_EQ(symlink(dir.file("d/data").c_str(), dir.file("soft").c_str()), 0);
	ASSERT_EQ(link(dir.file("d/data").c_str(), dir.file("hard").c_str()), 0);
	ASSERT_EQ(symlink(dir.file("d").c_str(), dir.file("linked_dir").c_str()), 0);
	UserDataDirScope user(dir.path());

	struct Case {
		const char *name;
		std::string from;
		std::string to;
	};
	const Case cases[] = {
		{ "symbolic link to the file", dir.file("d/data"), dir.file("soft") },
		{ "hard link", dir.file("d/data"), dir.file("hard") },
		{ "link to the directory", dir.file("d/data"), dir.file("linked_dir/data") },
		{ "from the link", dir.file("soft"), dir.file("d/data") },
		{ "through user://", "user://d/data", "user://linked_dir/data" },
	};
	DirScope da(DirAccess::create(DirAccess::ACCESS_FILESYSTEM));
	for (const Case &c : cases) {
		EXPECT_REPORT(EXPECT_EQ(da->copy(str(c.from), str(c.to)), ERR_INVALID_PARAMETER) << c.name,
				"Cannot copy '" + c.from + "' onto itself as '" + c.to + "'.");
		EXPECT_EQ(read_file(dir.file("d/data")), "precious") << c.name;
	}

	// A different file that exists is still overwritten.
	dir.write("other", "old");
	EXPECT_EQ(da->copy(str(dir.file("soft")), str(dir.file("other"))), OK);
	EXPECT_EQ(read_file(dir.file("other")), "precious");
}

TEST_F(DirAccessTest, CopyTree) {
	ASSERT_EQ(mkdir(dir.file("src").c_str(), 0700), 0);
	ASSERT_EQ(mkdir(dir.file("src/sub").c_str(), 0700), 0);
	ASSERT_EQ(mkdir(dir.file("src/sub/deep").c_str(), 0700), 0);
	dir.write("src/a.txt", "a");
	dir.write("src/sub/b.txt", "b");
	dir.write("src/sub/deep/c.txt", "c");
	ASSERT_EQ(mkdir(dir.file("dst").c_str(), 0700), 0);
	ASSERT_EQ(mkdir(dir.file("dst/sub").c_str(), 0700), 0);
	dir.write("dst/sub/b.txt", "old");
	dir.write("dst/keep.txt", "k");

	DirScope da(DirAccess::create(DirAccess::ACCESS_FILESYSTEM));
	ASSERT_EQ(da->change_dir(str(dir.path())), OK);
	EXPECT_EQ(da->copy_dir(str(dir.file("src")), str(dir.file("dst"))), OK);
	EXPECT_EQ(u8(da->get_current_dir()), dir.path());
	EXPECT_EQ(read_file(dir.file("dst/a.txt")), "a");
	EXPECT_EQ(read_file(dir.file("dst/sub/b.txt")), "b");
	EXPECT_EQ(read_file(dir.file("dst/sub/deep/c.txt")), "c");
	EXPECT_EQ(read_file(dir.file("dst/keep.txt")), "k");

	// Into a directory that does not exist yet, parents included.
	EXPECT_EQ(da->copy_dir(str(dir.file("src")), str(dir.file("new/tree/"))), OK);
	EXPECT_EQ(read_file(dir.file("new/tree/sub/deep/c.txt")), "c");

	EXPECT_REPORT(EXPECT_EQ(da->copy_dir(str(dir.file("none")), str(dir.file("made"))), ERR_FILE_NOT_FOUND), "Condition ' !dir_exists(p_from) ' is true. returned: ERR_FILE_NOT_FOUND");
	EXPECT_FALSE(exists(dir.file("made")));

	// A failure deep inside still brings the accessor back.
	dir.write("blocked", "file where a directory should go");
	ASSERT_EQ(mkdir(dir.file("src2").c_str(), 0700), 0);
	ASSERT_EQ(mkdir(dir.file("src2/blocked").c_str(), 0700), 0);
	dir.write("src2/blocked/x", "x");
	ASSERT_EQ(mkdir(dir.file("dst2").c_str(), 0700), 0);
	ASSERT_EQ(symlink(dir.file("blocked").c_str(), dir.file("dst2/blocked").c_str()), 0);
	ReportCapture capture;
	EXPECT_NE(da->copy_dir(str(dir.file("src2")), str(dir.file("dst2"))), OK);
	EXPECT_EQ(u8(da->get_current_dir()), dir.path());
}

TEST_F(DirAccessTest, EraseContentsRecursive) {
	ASSERT_EQ(mkdir(dir.file("t").c_str(), 0700), 0);
	DirScope da(DirAccess::open(str(dir.file("t"))));
	EXPECT_EQ(da->erase_contents_recursive(), OK);
	EXPECT_TRUE(exists(dir.file("t")));

	ASSERT_EQ(mkdir(dir.file("t/a").c_str(), 0700), 0);
	ASSERT_EQ(mkdir(dir.file("t/a/b").c_str(), 0700), 0);
	dir.write("t/a/b/f", "x");
	dir.write("t/g", "x");
	dir.write("t/.hidden", "x");
	EXPECT_EQ(da->erase_contents_recursive(), OK);
	EXPECT_TRUE(exists(dir.file("t")));
	EXPECT_FALSE(exists(dir.file("t/a")));
	EXPECT_FALSE(exists(dir.file("t/g")));
	EXPECT_FALSE(exists(dir.file("t/.hidden")));
	EXPECT_EQ(u8(da->get_current_dir()), dir.file("t"));
}

// Erasing removes the links in the tree as entries and never walks through
// them: what they lead to, outside the tree or inside it, is left whole, and
// a link leading out of user:// does not stop the erase.
TEST_F(DirAccessTest, EraseContentsRemovesLinksWithoutWalkingThem) {
	struct Case {
		const char *name;
		bool user_tree;
	};
	const Case cases[] = {
		{ "plain", false },
		{ "user", true },
	};
	for (const Case &c : cases) {
		const std::string root = dir.file(c.name);
		for (const char *sub : { "", "/user", "/user/keep", "/user/t", "/user/t/sub", "/other" }) {
			ASSERT_EQ(mkdir((root + sub).c_str(), 0700), 0) << c.name << sub;
		}
		dir.write(std::string(c.name) + "/other/secret", "outside");
		dir.write(std::string(c.name) + "/user/keep/kept", "inside");
		dir.write(std::string(c.name) + "/user/t/sub/f", "x");
		const std::string t = root + "/user/t";
		ASSERT_EQ(symlink((root + "/other").c_str(), (t + "/out_dir").c_str()), 0);
		ASSERT_EQ(symlink((root + "/other/secret").c_str(), (t + "/out_file").c_str()), 0);
		ASSERT_EQ(symlink((root + "/user/keep").c_str(), (t + "/in_dir").c_str()), 0);
		ASSERT_EQ(symlink((root + "/nowhere").c_str(), (t + "/dangling").c_str()), 0);

		UserDataDirScope user(root + "/user");
		DirScope da(DirAccess::open(c.user_tree ? String("user://t") : str(t)));
		ASSERT_TRUE(da.da) << c.name;
		EXPECT_EQ(da->erase_contents_recursive(), OK) << c.name;

		for (const char *gone : { "sub", "out_dir", "out_file", "in_dir", "dangling" }) {
			struct stat st;
			EXPECT_NE(lstat((t + "/" + gone).c_str(), &st), 0) << c.name << ": " << gone;
		}
		EXPECT_TRUE(exists(t)) << c.name;
		EXPECT_EQ(read_file(root + "/other/secret"), "outside") << c.name;
		EXPECT_EQ(read_file(root + "/user/keep/kept"), "inside") << c.name;
	}
}

TEST_F(DirAccessTest, DirChangerComesBack) {
	ASSERT_EQ(mkdir(dir.file("in").c_str(), 0700), 0);
	DirScope da(DirAccess::open(str(dir.path())));
	{
		DirChanger changer(da.da, "in");
		EXPECT_EQ(u8(da->get_current_dir()), dir.file("in"));
	}
	EXPECT_EQ(u8(da->get_current_dir()), dir.path());
	{
		DirChanger changer(da.da, "missing");
		EXPECT_EQ(u8(da->get_current_dir()), dir.path());
	}
}

} // namespace
