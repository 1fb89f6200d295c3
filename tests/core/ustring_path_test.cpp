/*
 * Pins down the results of String's path functions with tables of literal paths. Each loop turns a
 * row into a String, calls one or two functions on it and streams the row's path into the check,
 * so a failure names its case. The last test chains path_to_file with get_base_dir, plus_file and
 * simplify_path, so it also depends on behaviour fixed by the tests before it.
 */
#include "core/ustring.h"
#include "support/string_test_util.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tandu_test::u8;

struct PathCase {
	const char *path;
	const char *expected;
};

} // namespace

TEST(StringPath, AbsoluteAndRelative) {
	struct Case {
		const char *path;
		bool absolute;
	};
	const Case cases[] = {
		{ "", false },
		{ "/", true },
		{ "\\", true },
		{ "a", false },
		{ "res://a", true },
		{ "C:/x", true },
		{ "C:\\x", true },
		{ "C:", false },
		{ "a/b", false },
		{ "/a/b", true },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(String(c.path).is_abs_path(), c.absolute) << c.path;
		// The two predicates are exact opposites, even for the empty path, so one column serves
		// both.
		EXPECT_EQ(String(c.path).is_rel_path(), !c.absolute) << c.path;
	}
	EXPECT_TRUE(String("res://a.tres").is_resource_file());
	EXPECT_FALSE(String("res://a.tscn::1").is_resource_file());
	EXPECT_FALSE(String("user://a.tres").is_resource_file());
}

TEST(StringPath, PlusFile) {
	EXPECT_EQ(u8(String().plus_file("name")), "name");
	EXPECT_EQ(u8(String("a").plus_file("")), "a/");
	EXPECT_EQ(u8(String("a").plus_file("b")), "a/b");
	EXPECT_EQ(u8(String("a/").plus_file("b")), "a/b");
	EXPECT_EQ(u8(String("a/").plus_file("/b")), "a//b");
	// Only a trailing '/' stops the join from adding its own, so a base that ends in a backslash
	// still gets one.
	EXPECT_EQ(u8(String("a\\").plus_file("b")), "a\\/b");
}

TEST(StringPath, ExtensionAndBasename) {
	struct Case {
		const char *path;
		const char *extension;
		const char *basename;
	};
	// A dot counts only after the last separator of either kind: in dir.d/file it belongs to the
	// directory, so the basename is the whole path.
	const Case cases[] = {
		{ "archive.tar.gz", "gz", "archive.tar" },
		{ ".hidden", "hidden", "" },
		{ "name.", "", "name" },
		{ "dir.d/file", "", "dir.d/file" },
		{ "dir.d\\file", "", "dir.d\\file" },
		{ "res://a/b.png", "png", "res://a/b" },
		{ "", "", "" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(u8(String(c.path).get_extension()), c.extension) << c.path;
		EXPECT_EQ(u8(String(c.path).get_basename()), c.basename) << c.path;
	}
}

TEST(StringPath, BaseDirAndFile) {
	const PathCase base_dirs[] = {
		{ "res://a/b.png", "res://a" },
		{ "res://b.png", "res://" },
		{ "/b.png", "/" },
		{ "/a/b.png", "/a" },
		{ "b.png", "" },
		{ "C:/b.png", "C:" },
		{ "a/b/", "a/b" },
		{ "a\\b.png", "a" },
		{ "", "" },
	};
	for (const PathCase &c : base_dirs) {
		EXPECT_EQ(u8(String(c.path).get_base_dir()), c.expected) << c.path;
	}
	const PathCase files[] = {
		{ "a\\b.png", "b.png" },
		{ "a/b\\c.png", "c.png" },
		{ "dir/", "" },
		{ "plain", "plain" },
		{ "", "" },
	};
	for (const PathCase &c : files) {
		EXPECT_EQ(u8(String(c.path).get_file()), c.expected) << c.path;
	}
}

TEST(StringPath, SimplifyPath) {
	const PathCase cases[] = {
		{ "res://a/./b/../c", "res://a/c" },
		{ "res://../a", "res://a" },
		{ "/a//b/", "/a/b" },
		{ "\\a\\b", "\\a/b" },
		{ "user://", "user://" },
		{ "local://x/../y", "local://y" },
		{ "a/b/../../..", "" },
		{ "C:\\a\\..\\b", "C:/b" },
		{ "C:\\a/..\\b", "C:\\b" },
		{ "C:/a/./b", "C:/a/b" },
		{ "a///b", "a/b" },
		{ "", "" },
	};
	for (const PathCase &c : cases) {
		EXPECT_EQ(u8(String(c.path).simplify_path()), c.expected) << c.path;
	}
}

TEST(StringPath, PathTo) {
	struct Case {
		const char *from;
		const char *to;
		const char *expected;
	};
	const Case cases[] = {
		{ "res://a/b", "res://a/c", "../c/" },
		{ "res://a", "res://a", "./" },
		{ "res://a/b", "res://a", "../" },
		{ "res://", "res://a", "../a/" },
		{ "res://a", "res://", "..//" },
		{ "res://a", "user://a", "user://a" },
		{ "user://x", "user://x/y", "y/" },
		{ "C:/a", "D:/a", "D:/a" },
		{ "C:/a/b", "C:/a/c", "../c/" },
		{ "a/b", "a/c", "../c/" },
		{ "/a\\b", "/a/c", "../c/" },
		{ "", "", "./" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(u8(String(c.from).path_to(c.to)), c.expected) << c.from << " -> " << c.to;
	}
}

TEST(StringPath, PathToFile) {
	struct Case {
		const char *from;
		const char *to;
		const char *expected;
	};
	const Case cases[] = {
		{ "res://a/x.tscn", "res://a/y.png", "./y.png" },
		{ "res://a/x.tscn", "res://b/y.png", "../b/y.png" },
		{ "res://a/b/x.tscn", "res://c.png", "../..//c.png" }, // the root is an empty component
		{ "res://a/x.tscn", "user://y.png", "user://y.png" },
		{ "", "", "./" },
	};
	for (const Case &c : cases) {
		const String from = c.from;
		const String rel = from.path_to_file(c.to);
		EXPECT_EQ(u8(rel), c.expected) << c.from << " -> " << c.to;
		if (!rel.is_abs_path() && from.begins_with("res://")) {
			// Joining the result to the source directory leads back to the target.
			EXPECT_EQ(u8(from.get_base_dir().plus_file(rel).simplify_path()), c.to);
		}
	}
}
