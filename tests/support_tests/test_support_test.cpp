/*
 * Checks that a TempDir deletes its directory with a file still inside, and that fixture data can
 * be read.
 */
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tandu_test;

TEST(TestSupport, TempDirIsRemovedWithItsContents) {
	std::string path;
	{
		TempDir dir;
		path = dir.path();
		std::string file = dir.write("a.txt", "hello");
		EXPECT_EQ(read_file(file), "hello");
	}
	// dir is destroyed by now, so only the copied path can show that stat fails.
	struct stat st;
	EXPECT_NE(stat(path.c_str(), &st), 0);
}

TEST(TestSupport, FixturesAreFound) {
	EXPECT_EQ(read_file(data_path("fixture-check.txt")), "fixture\n");
}
