#include "drivers/unix/dir_access_unix.h"

#include "drivers/unix/path_confinement.h"

#include "support/file_test_util.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace tandu_test;

namespace {

// An accessor owned for one scope.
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

// Every name of a listing with its directory flag, in listing order.
std::vector<std::pair<std::string, bool>> listing(DirAccess *p_da) {
	std::vector<std::pair<std::string, bool>> names;
	EXPECT_EQ(p_da->list_dir_begin(), OK);
	bool is_dir = false;
	String n = p_da->get_next(&is_dir);
	while (n != "") {
		names.push_back({ u8(n), is_dir });
		n = p_da->get_next(&is_dir);
	}
	p_da->list_dir_end();
	std::sort(names.begin(), names.end());
	return names;
}

bool exists(const std::string &p_path) {
	return access(p_path.c_str(), F_OK) == 0;
}

// Replaces an environment variable for one scope.
class DirAccessUnixEnvScope {
	std::string name;
	bool had = false;
	std::string old;

public:
	DirAccessUnixEnvScope(const char *p_name, const char *p_value)
	    : name(p_name) {
		const char *v = getenv(p_name);
		had = v != nullptr;
		if (had) {
			old = v;
		}
		if (p_value) {
			setenv(p_name, p_value, 1);
		} else {
			unsetenv(p_name);
		}
	}
	~DirAccessUnixEnvScope() {
		if (had) {
			setenv(name.c_str(), old.c_str(), 1);
		} else {
			unsetenv(name.c_str());
		}
	}
};

class DirAccessUnixTest : public ::testing::Test {
protected:
	TempDir dir;

	DirAccess *filesystem_at(const std::string &p_path) {
		Error err = FAILED;
		DirAccess *da = DirAccess::open(str(p_path), &err);
		EXPECT_EQ(err, OK);
		return da;
	}
};

TEST_F(DirAccessUnixTest, NewAccessorStandsInTheWorkingDirectory) {
	char cwd[4096];
	ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
	DirScope da(DirAccess::create(DirAccess::ACCESS_FILESYSTEM));
	EXPECT_EQ(u8(da->get_current_dir()), cwd);
	EXPECT_EQ(u8(da->get_filesystem_type()), "");
	EXPECT_GT(da->get_space_left(), 0u);
}

TEST_F(DirAccessUnixTest, FileSystemAccessorGoesAnywhere) {
	DirScope da(DirAccess::create(DirAccess::ACCESS_FILESYSTEM));
	EXPECT_EQ(da->change_dir("/"), OK);
	EXPECT_EQ(u8(da->get_current_dir()), "/");
	EXPECT_EQ(da->change_dir(str(dir.path())), OK);
	EXPECT_EQ(u8(da->get_current_dir()), dir.path());
	EXPECT_EQ(da->change_dir("missing"), ERR_INVALID_PARAMETER);
	EXPECT_EQ(u8(da->get_current_dir()), dir.path());

	// The process's working directory never moves.
	char before[4096], after[4096];
	ASSERT_NE(getcwd(before, sizeof(before)), nullptr);
	dir.write("f", "x");
	EXPECT_EQ(da->change_dir("f"), ERR_INVALID_PARAMETER);
	ASSERT_NE(getcwd(after, sizeof(after)), nullptr);
	EXPECT_STREQ(before, after);
}

TEST_F(DirAccessUnixTest, DirectoryWithoutSearchPermissionCannotBeEntered) {
	if (geteuid() == 0) {
		GTEST_SKIP() << "permissions do not bind the superuser";
	}
	ASSERT_EQ(mkdir(dir.file("locked").c_str(), 0), 0);
	DirScope da(filesystem_at(dir.path()));
	EXPECT_EQ(da->change_dir("locked"), ERR_INVALID_PARAMETER);
	EXPECT_EQ(u8(da->get_current_dir()), dir.path());
	chmod(dir.file("locked").c_str(), 0700);
}

TEST_F(DirAccessUnixTest, Listing) {
	DirScope da(filesystem_at(dir.path()));
	EXPECT_EQ(listing(da.da), (std::vector<std::pair<std::string, bool>>{ { ".", true }, { "..", true } }));
	EXPECT_EQ(u8(da->get_next()), ""); // No listing open.

	ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0700), 0);
	dir.write(".profile", "");
	dir.write("file", "");
	ASSERT_EQ(symlink(dir.file("sub").c_str(), dir.file("to_sub").c_str()), 0);
	ASSERT_EQ(symlink(dir.file("none").c_str(), dir.file("dangling").c_str()), 0);
	EXPECT_EQ(listing(da.da), (std::vector<std::pair<std::string, bool>>{
	                              { ".", true }, { "..", true }, { ".profile", false }, { "dangling", false }, { "file", false }, { "sub", true }, { "to_sub", true } }));

	ASSERT_EQ(da->list_dir_begin(), OK);
	for (String n = da->get_next(); n != ""; n = da->get_next()) {
		bool hidden = n == ".profile";
		EXPECT_EQ(da->current_is_hidden(), hidden) << u8(n);
	}
	EXPECT_EQ(u8(da->get_next()), "");
	EXPECT_FALSE(da->current_is_dir());

	EXPECT_EQ(da->change_dir("sub"), OK);
	ASSERT_EQ(rmdir(dir.file("sub").c_str()), 0);
	EXPECT_EQ(da->list_dir_begin(), ERR_CANT_OPEN);
}

// A name that is not UTF-8 has no text that leads back to its bytes, so a
// listed form of it could be neither opened, removed nor copied: it is left
// out of the listing, with a warning naming the directory. The names around
// it are listed and work.
TEST_F(DirAccessUnixTest, NamesThatAreNotUtf8AreLeftOutOfTheListing) {
	const char *const bad_names[] = { "bad\xFF.txt", "\xC3(", "\xE2\x82" };
	for (const char *name : bad_names) {
		dir.write(name, "bytes");
	}
	dir.write("good.txt", "good");
	dir.write("caf\xC3\xA9", "utf8");
	DirScope da(filesystem_at(dir.path()));
	ReportCapture capture;
	const std::vector<std::pair<std::string, bool>> names = listing(da.da);
	EXPECT_EQ(names, (std::vector<std::pair<std::string, bool>>{ { ".", true }, { "..", true }, { "caf\xC3\xA9", false }, { "good.txt", false } }));
	const std::string warning = "Left out of the listing of '" + dir.path() + "' a name that is not valid UTF-8; it can't be opened by name.";
	EXPECT_EQ(capture.messages(), std::vector<std::string>(3, warning));
	for (const auto &n : names) {
		if (!n.second) {
			const String path = str(dir.path()).plus_file(str(n.first));
			EXPECT_TRUE(FileAccess::exists(path)) << n.first;
			EXPECT_EQ(da->copy(path, path + ".copy"), OK) << n.first;
			EXPECT_EQ(da->remove(path + ".copy"), OK) << n.first;
		}
	}
	for (const char *name : bad_names) {
		EXPECT_EQ(read_file(dir.file(name)), "bytes");
	}
}

TEST_F(DirAccessUnixTest, MakeRemoveRename) {
	DirScope da(filesystem_at(dir.path()));
	EXPECT_EQ(da->make_dir("a"), OK);
	EXPECT_TRUE(da->dir_exists("a"));
	EXPECT_FALSE(da->file_exists("a"));
	EXPECT_EQ(da->make_dir("a"), ERR_ALREADY_EXISTS);
	EXPECT_EQ(da->make_dir("x/y"), ERR_CANT_CREATE);
	EXPECT_EQ(da->make_dir(str(dir.file("b"))), OK);
	struct stat st;
	ASSERT_EQ(stat(dir.file("b").c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777 & ~0775u, 0u);

	dir.write("a/inner", "x");
	EXPECT_TRUE(da->file_exists("a/inner"));
	EXPECT_EQ(da->remove("a"), FAILED); // Not empty.
	EXPECT_TRUE(exists(dir.file("a/inner")));
	EXPECT_EQ(da->rename("a/inner", "moved"), OK);
	EXPECT_TRUE(exists(dir.file("moved")));
	EXPECT_EQ(da->remove("a"), OK);
	EXPECT_EQ(da->remove("moved"), OK);
	EXPECT_EQ(da->remove("moved"), FAILED);
	EXPECT_EQ(da->rename("none", "x"), FAILED);

	// A link is removed itself, whatever it points to.
	ASSERT_EQ(symlink(dir.file("b").c_str(), dir.file("link_b").c_str()), 0);
	ASSERT_EQ(symlink(dir.file("none").c_str(), dir.file("dangling").c_str()), 0);
	EXPECT_EQ(da->remove("link_b"), OK);
	EXPECT_EQ(da->remove("dangling"), OK);
	EXPECT_TRUE(exists(dir.file("b")));
	EXPECT_FALSE(exists(dir.file("link_b")));

	dir.write("dated", "x");
	ASSERT_EQ(stat(dir.file("dated").c_str(), &st), 0);
	DirAccessUnix *unix = static_cast<DirAccessUnix *>(da.da);
	EXPECT_EQ(unix->get_modified_time("dated"), (uint64_t)st.st_mtime);
	EXPECT_REPORT(EXPECT_EQ(unix->get_modified_time("none"), 0u), "Method/Function Failed, returning: 0");
}

TEST_F(DirAccessUnixTest, DrivesAreHomeAndBookmarks) {
	std::string home = dir.file("home");
	ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
	DirAccessUnixEnvScope env("HOME", home.c_str());

	DirScope da(DirAccess::create(DirAccess::ACCESS_FILESYSTEM));
	EXPECT_EQ(da->get_drive_count(), 1);
	EXPECT_EQ(u8(da->get_drive(0)), home);

	ASSERT_EQ(mkdir((home + "/.config").c_str(), 0700), 0);
	ASSERT_EQ(mkdir((home + "/.config/gtk-3.0").c_str(), 0700), 0);
	dir.write("home/.config/gtk-3.0/bookmarks", "file:///data/My%20Music Music\nsftp://host/x\nfile://" + home + "\nfile://   \nfile:///a/b\n");
	EXPECT_EQ(da->get_drive_count(), 3);
	EXPECT_EQ(u8(da->get_drive(0)), "/a/b");
	EXPECT_EQ(u8(da->get_drive(1)), "/data/My Music");
	EXPECT_EQ(u8(da->get_drive(2)), home);
	EXPECT_REPORT(EXPECT_EQ(u8(da->get_drive(5)), ""), "Index p_drive=5 out of size (list.size()=3)");

	// The current drive is the first whose text begins the current directory.
	EXPECT_EQ(da->change_dir(str(home)), OK);
	EXPECT_EQ(da->get_current_drive(), 2);
	EXPECT_EQ(da->change_dir("/"), OK);
	EXPECT_EQ(da->get_current_drive(), 0);

	DirAccessUnixEnvScope no_home("HOME", nullptr);
	EXPECT_EQ(da->get_drive_count(), 0);
}

// user:// stands for dir/user, which holds sub/ and links out of and into it;
// a sibling directory dir/user2 begins with the same letters.
class DirRootTest : public DirAccessUnixTest {
protected:
	void SetUp() override {
		ASSERT_EQ(mkdir(dir.file("user").c_str(), 0700), 0);
		ASSERT_EQ(mkdir(dir.file("user/sub").c_str(), 0700), 0);
		ASSERT_EQ(mkdir(dir.file("user2").c_str(), 0700), 0);
		ASSERT_EQ(mkdir(dir.file("other").c_str(), 0700), 0);
		dir.write("other/secret", "outside");
		ASSERT_EQ(symlink(dir.file("other").c_str(), dir.file("user/out").c_str()), 0);
		ASSERT_EQ(symlink(dir.file("user/sub").c_str(), dir.file("user/in").c_str()), 0);
	}
};

TEST_F(DirRootTest, ChangesStayInsideTheRoot) {
	UserDataDirScope user(dir.file("user"));
	DirScope da(DirAccess::create(DirAccess::ACCESS_USERDATA));
	ASSERT_EQ(da->change_dir("user://"), OK);
	EXPECT_EQ(u8(da->get_current_dir()), "user://");

	// Climbing above the root, or naming a place outside it, stays put.
	const char *stay[] = { "..", "user://../other", "user://sub/../..", "" };
	for (const char *path : stay) {
		EXPECT_EQ(da->change_dir(path), OK) << path;
		EXPECT_EQ(u8(da->get_current_dir()), "user://") << path;
	}
	EXPECT_EQ(da->change_dir(str(dir.file("user2"))), OK);
	EXPECT_EQ(u8(da->get_current_dir()), "user://");
	EXPECT_EQ(da->change_dir(str(dir.file("other"))), OK);
	EXPECT_EQ(u8(da->get_current_dir()), "user://");

	// A link out of the root is refused.
	EXPECT_EQ(da->change_dir("out"), ERR_INVALID_PARAMETER);
	EXPECT_EQ(u8(da->get_current_dir()), "user://");
	EXPECT_EQ(da->change_dir("user://out"), ERR_INVALID_PARAMETER);

	// Inside the root, links included, all works.
	EXPECT_EQ(da->change_dir("sub"), OK);
	EXPECT_EQ(u8(da->get_current_dir()), "user://sub");
	EXPECT_EQ(da->change_dir(".."), OK);
	EXPECT_EQ(da->change_dir("in"), OK);
	EXPECT_EQ(u8(da->get_current_dir()), "user://in");
	EXPECT_EQ(da->change_dir(str(dir.file("user/sub"))), OK);
	EXPECT_EQ(u8(da->get_current_dir()), "user://sub");

	Error err = FAILED;
	EXPECT_EQ(DirAccess::open("user://out", &err), nullptr);
	EXPECT_EQ(err, ERR_INVALID_PARAMETER);
	EXPECT_FALSE(DirAccess::exists("user://out"));
	EXPECT_TRUE(DirAccess::exists("user://sub"));
}

// A thousand folders deep below the root are made in one call, and reached
// by what the tree offers: a file opened at the bottom, a listing there. The
// check and the walk of each folder made cost a few look-ups, not one for
// each folder above it.
TEST_F(DirRootTest, AThousandFoldersDeepAreMadeAndReached) {
	UserDataDirScope user(dir.file("user"));
	const int depth = 1000;
	std::string folder = "user://sub";
	for (int i = 0; i < depth; i++) {
		folder += "/d";
	}
	DirScope da(DirAccess::create(DirAccess::ACCESS_USERDATA));
	const uint64_t looked_up = path_confinement_look_ups();
	ASSERT_EQ(da->make_dir_recursive(str(folder)), OK);
	EXPECT_LE(path_confinement_look_ups() - looked_up, uint64_t(20 * depth));
	EXPECT_TRUE(da->dir_exists(str(folder)));
	EXPECT_EQ(da->make_dir_recursive(str(folder)), OK);
	{
		FileScope f(FileAccess::open(str(folder + "/bottom"), FileAccess::WRITE));
		ASSERT_TRUE(f);
		f->store_string("deep");
	}
	ASSERT_EQ(da->change_dir(str(folder)), OK);
	EXPECT_EQ(listing(da.da), (std::vector<std::pair<std::string, bool>>{ { ".", true }, { "..", true }, { "bottom", false } }));
	std::string real = dir.file("user/sub");
	for (int i = 0; i < depth; i++) {
		real += "/d";
	}
	EXPECT_EQ(read_file(real + "/bottom"), "deep");
}

// A folder's path written with an end slash, as games write one
// ("user://saves/"), is walked as the same path without it: a thousand
// folders deep, each act costs a few look-ups, as without the slash (a move
// or a removal checks that the slash names a folder, a walk or two more),
// not one for each folder above it.
TEST_F(DirRootTest, AFolderPathWithAnEndSlashIsWalkedAsWithoutIt) {
	UserDataDirScope user(dir.file("user"));
	const int depth = 1000;
	std::string folder = "user://sub";
	for (int i = 0; i < depth; i++) {
		folder += "/d";
	}
	DirScope made(DirAccess::create(DirAccess::ACCESS_USERDATA));
	ASSERT_EQ(made->make_dir_recursive(str(folder)), OK);
	{
		FileScope f(FileAccess::open(str(folder + "/bottom"), FileAccess::WRITE));
		ASSERT_TRUE(f);
	}
	struct Act {
		const char *name;
		std::function<void(const std::string &)> run;
	};
	const std::vector<Act> acts = {
		{ "opened and listed", [](const std::string &p_folder) {
			 Error err = FAILED;
			 DirScope da(DirAccess::open(str(p_folder), &err));
			 ASSERT_EQ(err, OK);
			 EXPECT_EQ(listing(da.da).size(), 3u);
		 } },
		{ "told there", [](const std::string &p_folder) { EXPECT_TRUE(DirAccess::exists(str(p_folder))); } },
		{ "entered", [](const std::string &p_folder) {
			 DirScope da(DirAccess::create(DirAccess::ACCESS_USERDATA));
			 EXPECT_EQ(da->change_dir(str(p_folder)), OK);
		 } },
		{ "asked for", [](const std::string &p_folder) {
			 DirScope da(DirAccess::create(DirAccess::ACCESS_USERDATA));
			 EXPECT_TRUE(da->dir_exists(str(p_folder)));
		 } },
		{ "moved and back", [](const std::string &p_folder) {
			 DirScope da(DirAccess::create(DirAccess::ACCESS_USERDATA));
			 const bool slash = p_folder.back() == '/';
			 const std::string moved = p_folder.substr(0, p_folder.size() - slash) + "_moved" + (slash ? "/" : "");
			 EXPECT_EQ(da->rename(str(p_folder), str(moved)), OK);
			 EXPECT_EQ(da->rename(str(moved), str(p_folder)), OK);
		 } },
		{ "made and removed", [](const std::string &p_folder) {
			 DirScope da(DirAccess::create(DirAccess::ACCESS_USERDATA));
			 const bool slash = p_folder.back() == '/';
			 const std::string empty = p_folder.substr(0, p_folder.size() - slash) + "/empty" + (slash ? "/" : "");
			 EXPECT_EQ(da->make_dir(str(empty)), OK);
			 EXPECT_EQ(da->remove(str(empty)), OK);
		 } },
	};
	for (const Act &act : acts) {
		SCOPED_TRACE(act.name);
		uint64_t looked_up = path_confinement_look_ups();
		act.run(folder);
		const uint64_t without = path_confinement_look_ups() - looked_up;
		looked_up = path_confinement_look_ups();
		act.run(folder + "/");
		const uint64_t with = path_confinement_look_ups() - looked_up;
		EXPECT_LE(with, 3 * without) << "without the slash: " << without;
	}
}

TEST_F(DirRootTest, OperationsOutsideTheRootAreRefused) {
	UserDataDirScope user(dir.file("user"));
	DirScope da(DirAccess::create(DirAccess::ACCESS_USERDATA));
	ASSERT_EQ(da->change_dir("user://"), OK);

	EXPECT_EQ(da->make_dir("user://../made"), ERR_FILE_NO_PERMISSION);
	EXPECT_EQ(da->make_dir("../made"), ERR_FILE_NO_PERMISSION);
	EXPECT_EQ(da->make_dir("out/made"), ERR_FILE_NO_PERMISSION);
	EXPECT_REPORT(EXPECT_EQ(da->make_dir_recursive("user://out/a/b"), ERR_FILE_NO_PERMISSION), "Method/Function Failed, returning: err");
	EXPECT_FALSE(exists(dir.file("made")));
	EXPECT_FALSE(exists(dir.file("other/made")));
	EXPECT_FALSE(exists(dir.file("other/a")));

	EXPECT_EQ(da->remove("out/secret"), ERR_FILE_NO_PERMISSION);
	EXPECT_EQ(da->remove("user://../other/secret"), ERR_FILE_NO_PERMISSION);
	EXPECT_EQ(da->rename("out/secret", "stolen"), ERR_FILE_NO_PERMISSION);
	EXPECT_EQ(da->rename("user://sub", "user://../sub_moved"), ERR_FILE_NO_PERMISSION);
	EXPECT_TRUE(exists(dir.file("other/secret")));
	EXPECT_TRUE(exists(dir.file("user/sub")));

	EXPECT_FALSE(da->file_exists("out/secret"));
	EXPECT_FALSE(da->file_exists("../other/secret"));
	EXPECT_FALSE(da->dir_exists("out"));
	EXPECT_FALSE(da->dir_exists("user://../other"));

	// Inside the root they all work, and a plain physical path is the
	// caller's own choice.
	EXPECT_EQ(da->make_dir_recursive("user://sub/x/y"), OK);
	EXPECT_TRUE(exists(dir.file("user/sub/x/y")));
	EXPECT_EQ(da->rename("user://sub/x/y", "user://sub/x/z"), OK);
	EXPECT_EQ(da->remove("sub/x/z"), OK);
	EXPECT_TRUE(da->dir_exists("in"));
	EXPECT_EQ(da->make_dir(str(dir.file("other/plain"))), OK);
	// A listing names the links in the root, whatever they lead to.
	EXPECT_EQ(listing(da.da), (std::vector<std::pair<std::string, bool>>{
	                              { ".", true }, { "..", true }, { "in", true }, { "out", true }, { "sub", true } }));
}

// The empty name stood for the current directory and the root's own
// spellings for the root: each was removed when it was empty.
TEST_F(DirRootTest, NeitherTheEmptyNameNorTheRootIsRemoved) {
	UserDataDirScope user(dir.file("user"));
	ASSERT_EQ(mkdir(dir.file("user/empty").c_str(), 0700), 0);
	ASSERT_EQ(mkdir(dir.file("alone").c_str(), 0700), 0);
	DirScope da(DirAccess::create(DirAccess::ACCESS_USERDATA));
	ASSERT_EQ(da->change_dir("user://empty"), OK);
	EXPECT_REPORT(EXPECT_EQ(da->remove(""), ERR_INVALID_PARAMETER), "Can't remove an entry with no name: 'user://empty' itself is kept.");
	EXPECT_TRUE(exists(dir.file("user/empty")));

	// A root emptied for the test.
	ASSERT_EQ(da->remove("user://empty"), OK);
	ASSERT_EQ(da->remove("user://sub"), OK);
	ASSERT_EQ(unlink(dir.file("user/out").c_str()), 0);
	ASSERT_EQ(unlink(dir.file("user/in").c_str()), 0);
	for (const char *root : { "user://", "user:///", "user://." }) {
		EXPECT_REPORT(EXPECT_EQ(da->remove(root), ERR_INVALID_PARAMETER), "Can't remove '" + std::string(root) + "': it is the root of user://.");
	}
	EXPECT_TRUE(exists(dir.file("user")));

	// Directories of the plain file system have no root to keep.
	DirScope plain(DirAccess::create(DirAccess::ACCESS_FILESYSTEM));
	ASSERT_EQ(plain->change_dir(str(dir.file("alone"))), OK);
	EXPECT_REPORT(EXPECT_EQ(plain->remove(""), ERR_INVALID_PARAMETER), "Can't remove an entry with no name: '" + dir.file("alone") + "' itself is kept.");
	EXPECT_EQ(plain->remove(str(dir.file("alone"))), OK);
	EXPECT_FALSE(exists(dir.file("alone")));
}

// A name ending in "/" or "/." names a folder, and one ending in ".." the
// folder above one that is there, below the root as on the plain file
// system: a file or a link so named is neither removed nor moved, nor what
// the link leads to, and a file so named does not exist. (Below the root
// "empty/." is the folder "empty" itself, which the system refuses to
// remove by that name.)
TEST_F(DirRootTest, ANameEndingAsAFolderNamesOnlyAFolder) {
	struct Case {
		const char *op; // "remove", "rename" (to "user://moved"), "file_exists" or "time".
		const char *path;
		bool done; // Removed or moved, or exists, or has a time.
		bool done_plainly; // The same on the plain file system.
		const char *gone; // What is no longer there when done, below dir/user.
	};
	const Case cases[] = {
		{ "remove", "a.txt/", false, false, "" },
		{ "remove", "a.txt/.", false, false, "" },
		{ "remove", "in/", false, false, "" },
		{ "remove", "in/.", false, false, "" },
		{ "remove", "empty/missing/..", false, false, "" },
		{ "remove", "empty/", true, true, "empty" },
		{ "remove", "empty/.", true, false, "empty" },
		{ "rename", "a.txt/", false, false, "" },
		{ "rename", "in/", false, false, "" },
		{ "rename", "empty/", true, true, "empty" },
		{ "file_exists", "a.txt/", false, false, "" },
		{ "file_exists", "a.txt", true, true, "" },
		{ "time", "a.txt/", false, false, "" },
		{ "time", "empty/", true, true, "" },
	};
	for (bool below_root : { true, false }) {
		for (const Case &c : cases) {
			for (const char *name : { "user/moved", "user/empty" }) {
				rmdir(dir.file(name).c_str());
				unlink(dir.file(name).c_str());
			}
			ASSERT_EQ(mkdir(dir.file("user/empty").c_str(), 0700), 0);
			dir.write("user/a.txt", "file");
			// As the fixture made them, should a case have taken them.
			mkdir(dir.file("user/sub").c_str(), 0700);
			symlink(dir.file("user/sub").c_str(), dir.file("user/in").c_str());
			UserDataDirScope user(dir.file("user"));
			DirScope da(DirAccess::create(below_root ? DirAccess::ACCESS_USERDATA : DirAccess::ACCESS_FILESYSTEM));
			const std::string path = (below_root ? std::string("user://") : dir.file("user") + "/") + c.path;
			const std::string moved = below_root ? std::string("user://moved") : dir.file("user/moved");
			const std::string where = std::string(below_root ? "user:// " : "plain ") + c.op + " " + c.path;
			ReportCapture reports;
			bool done = false;
			if (std::string(c.op) == "remove") {
				done = da->remove(str(path)) == OK;
			} else if (std::string(c.op) == "rename") {
				done = da->rename(str(path), str(moved)) == OK;
			} else if (std::string(c.op) == "file_exists") {
				done = da->file_exists(str(path));
			} else {
				done = static_cast<DirAccessUnix *>(da.da)->get_modified_time(str(path)) != 0;
			}
			const bool expected = below_root ? c.done : c.done_plainly;
			EXPECT_EQ(done, expected) << where;
			for (const char *kept : { "user/a.txt", "user/in", "user/sub", "other/secret" }) {
				EXPECT_TRUE(exists(dir.file(kept))) << where << ": " << kept;
			}
			if (*c.gone) {
				EXPECT_EQ(exists(dir.file(std::string("user/") + c.gone)), !expected) << where;
			}
		}
	}
}

// A link standing in the root is an entry of the root: it is renamed and
// removed itself, whatever it leads to, and what it leads to is untouched.
TEST_F(DirRootTest, LinksInTheRootAreMovedAndRemovedThemselves) {
	UserDataDirScope user(dir.file("user"));
	DirScope da(DirAccess::create(DirAccess::ACCESS_USERDATA));
	ASSERT_EQ(da->change_dir("user://"), OK);

	struct Case {
		const char *from;
		const char *to;
		Error renamed;
		Error removed; // Of what then stands at `to`, or at `from`.
	};
	const Case cases[] = {
		{ "user://out", "user://out_moved", OK, OK },
		{ "user://in", "user://sub/in_moved", OK, OK },
		{ "out", "user://../out_moved", ERR_FILE_NO_PERMISSION, OK },
		{ "user://in", "user://out/in_moved", ERR_FILE_NO_PERMISSION, OK },
	};
	for (const Case &c : cases) {
		// The links anew: each case moves or removes one.
		for (const char *name : { "user/out", "user/in", "user/out_moved", "user/sub/in_moved" }) {
			unlink(dir.file(name).c_str());
		}
		ASSERT_EQ(symlink(dir.file("other").c_str(), dir.file("user/out").c_str()), 0);
		ASSERT_EQ(symlink(dir.file("user/sub").c_str(), dir.file("user/in").c_str()), 0);
		EXPECT_EQ(da->rename(c.from, c.to), c.renamed) << c.from << " -> " << c.to;
		EXPECT_EQ(da->remove(c.renamed == OK ? c.to : c.from), c.removed) << c.from << " -> " << c.to;
		EXPECT_EQ(read_file(dir.file("other/secret")), "outside") << c.from;
		EXPECT_TRUE(exists(dir.file("user/sub"))) << c.from;
		EXPECT_FALSE(exists(dir.file("out_moved"))) << c.from;
		EXPECT_FALSE(exists(dir.file("other/in_moved"))) << c.from;
	}
}

// Everything below a folder, by path: what each entry is, with a file's
// bytes and a link's target.
void tree_of(const std::string &p_dir, const std::string &p_prefix, std::map<std::string, std::string> &r_tree) {
	for (const std::string &name : folder_names(p_dir)) {
		const std::string path = p_dir + "/" + name;
		struct stat st;
		if (lstat(path.c_str(), &st) != 0) {
			continue;
		}
		if (S_ISLNK(st.st_mode)) {
			char target[4096];
			const ssize_t length = readlink(path.c_str(), target, sizeof(target));
			r_tree[p_prefix + name] = "link to " + std::string(target, length > 0 ? size_t(length) : 0);
		} else if (S_ISDIR(st.st_mode)) {
			r_tree[p_prefix + name] = "folder";
			tree_of(path, p_prefix + name + "/", r_tree);
		} else {
			r_tree[p_prefix + name] = "file " + read_file(path);
		}
	}
}

std::map<std::string, std::string> tree_of(const std::string &p_dir) {
	std::map<std::string, std::string> tree;
	tree_of(p_dir, "", tree);
	return tree;
}

// A user:// accessor that runs a change to the tree once, as soon as the
// check of an operation on the physical path `swap_at` is done: the act then
// meets the tree as the change left it.
std::string swap_at;
std::function<void()> swap_tree;

struct SwappingDirAccess : DirAccessUnix {
	bool _check_root(const String &p_arg, const String &p_physical, bool p_entry_itself, String &r_real_root, String &r_real_folder, String &r_name) const override {
		const bool inside = DirAccessUnix::_check_root(p_arg, p_physical, p_entry_itself, r_real_root, r_real_folder, r_name);
		if (swap_tree && u8(p_physical) == swap_at) {
			std::function<void()> swap;
			swap.swap(swap_tree);
			swap();
		}
		return inside;
	}

	// Made through the creator table, so that its tree is set as usual.
	static DirAccess *create_user() {
		CreateFunc saved = create_func[ACCESS_USERDATA];
		make_default<SwappingDirAccess>(ACCESS_USERDATA);
		DirAccess *da = DirAccess::create(ACCESS_USERDATA);
		create_func[ACCESS_USERDATA] = saved;
		return da;
	}
};

// A folder of user:// swapped for a link to a folder outside between an
// operation's check and its act (or a link swapped in at the name the check
// saw free) takes nothing outside: the act goes beneath the folder the check
// resolved, walked from the root by descriptor, and a link met on the way,
// or at the name where links are followed, is refused. Outside, nothing
// changes. A row's answer is its error, or for a question OK for yes and
// ERR_DOES_NOT_EXIST for no.
TEST_F(DirAccessUnixTest, AFolderSwappedForALinkAfterTheCheckIsNeverActedThrough) {
	struct Row {
		const char *operation;
		const char *swapped; // Below user://: replaced by a link to...
		const char *link_to; // ...this, below the folder outside.
		const char *checked; // The path whose check the swap follows.
		Error answer;
		std::function<Error(DirAccess *)> act;
	};
	auto yes_no = [](bool p_yes) { return p_yes ? OK : ERR_DOES_NOT_EXIST; };
	const Row rows[] = {
		{ "remove", "saves", "", "saves/old.sav", ERR_FILE_NO_PERMISSION, [](DirAccess *p_da) { return p_da->remove("user://saves/old.sav"); } },
		{ "make_dir", "saves", "", "saves/new", ERR_FILE_NO_PERMISSION, [](DirAccess *p_da) { return p_da->make_dir("user://saves/new"); } },
		{ "make_dir_recursive", "saves/a", "a", "saves/a/b", ERR_FILE_NO_PERMISSION, [](DirAccess *p_da) {
		     ReportCapture failed_level;
		     return p_da->make_dir_recursive("user://saves/a/b");
		 } },
		{ "rename moving in", "saves", "", "saves/old.sav", ERR_FILE_NO_PERMISSION, [](DirAccess *p_da) { return p_da->rename("user://saves/old.sav", "user://taken.sav"); } },
		{ "rename moving out", "saves", "", "saves/moved.sav", ERR_FILE_NO_PERMISSION, [](DirAccess *p_da) { return p_da->rename("user://kept.sav", "saves/moved.sav"); } },
		{ "listing", "saves", "", "saves", ERR_FILE_NO_PERMISSION, [](DirAccess *p_da) {
		     Error entered = p_da->change_dir("user://saves");
		     return entered != OK ? entered : p_da->list_dir_begin();
		 } },
		{ "file_exists", "saves", "", "saves/only_outside", ERR_DOES_NOT_EXIST, [=](DirAccess *p_da) { return yes_no(p_da->file_exists("user://saves/only_outside")); } },
		{ "dir_exists", "saves", "", "saves/folder_outside", ERR_DOES_NOT_EXIST, [=](DirAccess *p_da) { return yes_no(p_da->dir_exists("saves/folder_outside")); } },
		{ "file_exists at a link", "saves/late", "only_outside", "saves/late", ERR_DOES_NOT_EXIST, [=](DirAccess *p_da) { return yes_no(p_da->file_exists("user://saves/late")); } },
		{ "dir_exists at a link", "saves/late", "folder_outside", "saves/late", ERR_DOES_NOT_EXIST, [=](DirAccess *p_da) { return yes_no(p_da->dir_exists("user://saves/late")); } },
		{ "make_dir at a link", "saves/late", "folder_outside", "saves/late", ERR_FILE_NO_PERMISSION, [](DirAccess *p_da) { return p_da->make_dir("user://saves/late"); } },
	};
	int row_number = 0;
	for (const Row &row : rows) {
		SCOPED_TRACE(row.operation);
		// A tree of its own per row, so that no root is remembered across.
		const std::string row_dir = std::to_string(row_number++);
		const std::string base = dir.file(row_dir);
		const std::string user = base + "/user";
		const std::string outside = base + "/outside";
		for (const char *folder : { "", "/user", "/user/saves", "/user/saves/a", "/outside", "/outside/a", "/outside/folder_outside" }) {
			ASSERT_EQ(mkdir((base + folder).c_str(), 0700), 0) << folder;
		}
		dir.write(row_dir + "/user/saves/old.sav", "inside");
		dir.write(row_dir + "/user/kept.sav", "kept");
		dir.write(row_dir + "/outside/old.sav", "outside");
		dir.write(row_dir + "/outside/only_outside", "outside");
		const std::map<std::string, std::string> outside_before = tree_of(outside);

		UserDataDirScope root(user);
		DirScope da(SwappingDirAccess::create_user());
		ASSERT_EQ(da->change_dir("user://"), OK);
		const std::string swapped = user + "/" + row.swapped;
		const std::string link_to = outside + "/" + row.link_to;
		swap_at = user + "/" + row.checked;
		swap_tree = [&] {
			if (access(swapped.c_str(), F_OK) == 0) {
				ASSERT_EQ(rename(swapped.c_str(), (swapped + ".moved").c_str()), 0);
			}
			ASSERT_EQ(symlink(link_to.c_str(), swapped.c_str()), 0);
		};
		EXPECT_EQ(row.act(da.da), row.answer);
		EXPECT_FALSE(swap_tree) << "the check never came";
		swap_tree = nullptr;
		da->list_dir_end();
		EXPECT_EQ(tree_of(outside), outside_before);
	}
}

// A path with a NUL character in it: the operating system would read it only
// up to the NUL, another entry than the one named. Every operation refuses it
// and nothing is touched, in user:// and on plain paths alike.
// A name or a path past the system's limits is a bad path, reported by its
// name: the system cannot name it, whatever root it is written under.
TEST_F(DirRootTest, PathsPastTheSystemLimitsAreBadPaths) {
	UserDataDirScope user(dir.file("user"));
	std::string deep;
	for (int i = 0; i < 20; i++) {
		deep += std::string(250, 'd') + "/";
	}
	const std::string cases[] = {
		"user://" + std::string(300, 'n'),
		"user://" + deep + "f",
	};
	for (const std::string &path : cases) {
		SCOPED_TRACE(std::to_string(path.size()) + " bytes");
		const std::string report = "The path is too long for the system: '" + path + "'.";
		DirScope da(DirAccess::create(DirAccess::ACCESS_USERDATA));
		EXPECT_REPORT(EXPECT_EQ(da->make_dir(str(path)), ERR_FILE_BAD_PATH), report);
		EXPECT_REPORT(EXPECT_EQ(da->remove(str(path)), ERR_FILE_BAD_PATH), report);
		EXPECT_REPORT(EXPECT_EQ(da->rename(str(path), "user://sub/moved"), ERR_FILE_BAD_PATH), report);
		EXPECT_REPORT(EXPECT_EQ(da->rename("user://sub", str(path)), ERR_FILE_BAD_PATH), report);
	}
	EXPECT_TRUE(exists(dir.file("user/sub")));
	EXPECT_FALSE(exists(dir.file("user/sub/moved")));
}

TEST_F(DirRootTest, PathsHoldingANulCharacterAreRefused) {
	dir.write("user/file", "f");
	UserDataDirScope user(dir.file("user"));
	for (bool user_tree : { false, true }) {
		const std::string base = user_tree ? "user://" : dir.file("user") + "/";
		auto with_nul = [&](const char *p_before, const char *p_after) {
			String path = str(base + p_before);
			path += CharType(0);
			path += p_after;
			return path;
		};
		DirScope da(DirAccess::create(user_tree ? DirAccess::ACCESS_USERDATA : DirAccess::ACCESS_FILESYSTEM));
		ASSERT_EQ(da->change_dir(str(base)), OK);
		const String start = da->get_current_dir();

		EXPECT_EQ(da->make_dir(with_nul("made", "/x")), ERR_FILE_BAD_PATH) << base;
		EXPECT_EQ(da->remove(with_nul("sub", "/x")), ERR_FILE_BAD_PATH) << base;
		EXPECT_EQ(da->remove(with_nul("file", ".png")), ERR_FILE_BAD_PATH) << base;
		EXPECT_EQ(da->rename(with_nul("sub", "/x"), str(base + "moved")), ERR_FILE_BAD_PATH) << base;
		EXPECT_EQ(da->rename(str(base + "file"), with_nul("moved", ".png")), ERR_FILE_BAD_PATH) << base;
		EXPECT_FALSE(da->file_exists(with_nul("file", ".png"))) << base;
		EXPECT_FALSE(da->dir_exists(with_nul("sub", "/x"))) << base;
		EXPECT_EQ(da->change_dir(with_nul("sub", "/x")), ERR_INVALID_PARAMETER) << base;
		EXPECT_EQ(u8(da->get_current_dir()), u8(start)) << base;

		EXPECT_FALSE(exists(dir.file("user/made"))) << base;
		EXPECT_FALSE(exists(dir.file("user/moved"))) << base;
		EXPECT_TRUE(exists(dir.file("user/sub"))) << base;
		EXPECT_EQ(read_file(dir.file("user/file")), "f") << base;
	}
}

} // namespace
