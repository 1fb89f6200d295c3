#include "drivers/unix/side_file_index.h"

#include "core/ustring.h"

#include "support/string_test_util.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tandu_test;

namespace {

// Sets a directory's modification time well into the past, as a project
// directory left alone since it was unpacked has.
void side_index_age(const std::string &p_dir) {
	struct timespec times[2];
	clock_gettime(CLOCK_REALTIME, &times[0]);
	times[0].tv_sec -= 60;
	times[1] = times[0];
	ASSERT_EQ(utimensat(AT_FDCWD, p_dir.c_str(), times, 0), 0);
}

bool side_index_may_exist(const std::string &p_dir, const char *p_name) {
	return side_file_may_exist(str(p_dir), String::utf8(p_name));
}

class SideFileIndexTest : public ::testing::Test {
protected:
	TempDir dir;
	void SetUp() override { side_file_index_clear(); }
	void TearDown() override { side_file_index_clear(); }
};

TEST_F(SideFileIndexTest, ASettledDirectoryAnswersFromItsListing) {
	dir.write("a.tres", "");
	dir.write("a.tres.remap", "");
	dir.write("b.png.import", "");
	side_index_age(dir.path());

	struct Case {
		const char *name;
		bool may_exist;
	} cases[] = {
		{ "a.tres.remap", true },
		{ "b.png.import", true },
		{ "a.tres.import", false },
		{ "b.png.remap", false },
		{ "A.tres.remap", false }, // Names are told apart by case.
		{ "missing.tres", true }, // Not a side file: never answered from the listing.
		{ "sub/a.tres.remap", true }, // Not a name in this directory.
	};
	for (int round = 0; round < 2; round++) { // The second round is served from the kept listing.
		for (const Case &c : cases) {
			EXPECT_EQ(side_index_may_exist(dir.path(), c.name), c.may_exist) << c.name << " round " << round;
		}
	}
}

TEST_F(SideFileIndexTest, ChangesToTheDirectoryAreSeen) {
	ASSERT_EQ(mkdir(dir.file("p").c_str(), 0700), 0);
	const std::string p = dir.file("p");
	side_index_age(p);
	EXPECT_FALSE(side_index_may_exist(p, "late.tres.remap"));
	EXPECT_FALSE(side_index_may_exist(p, "gone.png.import"));

	// Added while the game runs: the directory's new time invalidates the
	// listing, and a directory just changed is not listed, so it is opened.
	dir.write("p/late.tres.remap", "");
	EXPECT_TRUE(side_index_may_exist(p, "late.tres.remap"));
	// Listed again once settled: the new file is in it.
	dir.write("p/gone.png.import", "");
	side_index_age(p);
	EXPECT_TRUE(side_index_may_exist(p, "late.tres.remap"));
	EXPECT_TRUE(side_index_may_exist(p, "gone.png.import"));
	EXPECT_FALSE(side_index_may_exist(p, "other.png.import"));

	// Removed, and the time set back by hand to what the listing saw: the
	// change time still tells.
	struct stat before;
	ASSERT_EQ(stat(p.c_str(), &before), 0);
	ASSERT_EQ(unlink(dir.file("p/gone.png.import").c_str()), 0);
	const struct timespec times[2] = { before.st_atim, before.st_mtim };
	ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
	side_index_age(p);
	EXPECT_FALSE(side_index_may_exist(p, "gone.png.import"));
	EXPECT_TRUE(side_index_may_exist(p, "late.tres.remap"));

	// A file renamed into place (as a save-and-swap does).
	dir.write("p/swap.tmp", "");
	side_index_age(p);
	EXPECT_FALSE(side_index_may_exist(p, "swap.tres.remap"));
	ASSERT_EQ(rename(dir.file("p/swap.tmp").c_str(), dir.file("p/swap.tres.remap").c_str()), 0);
	EXPECT_TRUE(side_index_may_exist(p, "swap.tres.remap"));
}

TEST_F(SideFileIndexTest, WhatCannotBeListedSafelyIsOpened) {
	// Just made: a change within the clock's tick could go unseen.
	ASSERT_EQ(mkdir(dir.file("fresh").c_str(), 0700), 0);
	EXPECT_TRUE(side_index_may_exist(dir.file("fresh"), "a.tres.remap"));
	EXPECT_TRUE(side_index_may_exist(dir.file("fresh"), "a.tres.remap"));

	side_index_age(dir.path());
	// Relative directories depend on the working directory; missing ones and
	// files are for the open to report.
	EXPECT_TRUE(side_index_may_exist("relative", "a.tres.remap"));
	EXPECT_TRUE(side_index_may_exist(dir.file("missing"), "a.tres.remap"));
	dir.write("plain", "");
	EXPECT_TRUE(side_index_may_exist(dir.file("plain"), "a.tres.remap"));

	// A name that is not UTF-8 leaves the directory unlisted.
	ASSERT_EQ(mkdir(dir.file("odd").c_str(), 0700), 0);
	dir.write("odd/\xff\xfe.remap", "");
	side_index_age(dir.file("odd"));
	EXPECT_TRUE(side_index_may_exist(dir.file("odd"), "a.tres.remap"));
}

TEST_F(SideFileIndexTest, ADirectoryReachedThroughALinkFollowsItsTarget) {
	ASSERT_EQ(mkdir(dir.file("one").c_str(), 0700), 0);
	ASSERT_EQ(mkdir(dir.file("two").c_str(), 0700), 0);
	dir.write("two/x.tres.remap", "");
	side_index_age(dir.file("one"));
	side_index_age(dir.file("two"));
	ASSERT_EQ(symlink(dir.file("one").c_str(), dir.file("via").c_str()), 0);
	EXPECT_FALSE(side_index_may_exist(dir.file("via"), "x.tres.remap"));

	// Retargeted after the listing: the other directory's entries count.
	ASSERT_EQ(unlink(dir.file("via").c_str()), 0);
	ASSERT_EQ(symlink(dir.file("two").c_str(), dir.file("via").c_str()), 0);
	EXPECT_TRUE(side_index_may_exist(dir.file("via"), "x.tres.remap"));
}

} // namespace
