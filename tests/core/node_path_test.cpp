/*
 * Tests how node paths are parsed, written back, compared, hashed and transformed. Most cases
 * build a path from text, apply one operation and compare the text it gives back, with two helpers
 * listing its names and subnames. Calls outside a path's limits must report an error and yield an
 * empty result. Copies share one set of data, so an in-place change to one shows in the others.
 */
#include "core/node_path.h"

#include "support/string_test_util.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tandu_test::u8;

std::vector<std::string> node_path_names(const NodePath &p_path) {
	std::vector<std::string> out;
	for (int i = 0; i < p_path.get_name_count(); i++) {
		out.push_back(u8(p_path.get_name(i)));
	}
	return out;
}

std::vector<std::string> subnames(const NodePath &p_path) {
	std::vector<std::string> out;
	for (int i = 0; i < p_path.get_subname_count(); i++) {
		out.push_back(u8(p_path.get_subname(i)));
	}
	return out;
}

using Names = std::vector<std::string>;

} // namespace

TEST(NodePath, EmptyPaths) {
	// The absolute flag alone does not make a path: without names or subnames the result is empty
	// and not absolute. The text "/" differs, being parsed as an absolute path with no names.
	const NodePath empties[] = { NodePath(), NodePath(String()), NodePath(Vector<StringName>(), false), NodePath(Vector<StringName>(), true), NodePath(String(":")) };
	for (const NodePath &p : empties) {
		EXPECT_TRUE(p.is_empty());
		EXPECT_FALSE(p.is_absolute());
		EXPECT_EQ(u8(p), "");
		EXPECT_EQ(p.hash(), 0u);
		EXPECT_EQ(p.get_name_count(), 0);
		EXPECT_EQ(p.get_subname_count(), 0);
		EXPECT_EQ(p, NodePath());
	}
	// An empty path holds no data at all, so even index 0 is reported as missing data and not as
	// an index out of range.
	EXPECT_REPORT(EXPECT_EQ(u8(NodePath().get_name(0)), ""), "Condition ' !data ' is true. returned: StringName()");
	EXPECT_REPORT(NodePath().get_subname(0), "Condition ' !data ' is true. returned: StringName()");
	EXPECT_REPORT(NodePath().get_concatenated_subnames(), "Condition ' !data ' is true. returned: StringName()");
}

TEST(NodePath, Parsing) {
	struct Case {
		const char *text;
		bool absolute;
		Names names;
		Names subnames;
		const char *written;
	};
	// Empty names between or after slashes are dropped, as is one colon at the end, so the written
	// form can be shorter than the input: "a//b/" comes back as "a/b".
	const Case cases[] = {
		{ "/", true, {}, {}, "/" },
		{ "a//b/", false, { "a", "b" }, {}, "a/b" },
		{ "/root/Main", true, { "root", "Main" }, {}, "/root/Main" },
		{ "a:b:c", false, { "a" }, { "b", "c" }, "a:b:c" },
		{ "a:b:", false, { "a" }, { "b" }, "a:b" },
		{ "a:", false, { "a" }, {}, "a" },
		{ ":x", false, {}, { "x" }, ":x" },
		{ "Player/Sprite:modulate:a", false, { "Player", "Sprite" }, { "modulate", "a" }, "Player/Sprite:modulate:a" },
		{ "./..", false, { ".", ".." }, {}, "./.." },
	};
	for (const Case &c : cases) {
		const NodePath p = NodePath(String(c.text));
		EXPECT_FALSE(p.is_empty()) << c.text;
		EXPECT_EQ(p.is_absolute(), c.absolute) << c.text;
		EXPECT_EQ(node_path_names(p), c.names) << c.text;
		EXPECT_EQ(subnames(p), c.subnames) << c.text;
		EXPECT_EQ(u8(p), c.written) << c.text;
	}
}

TEST(NodePath, EmptySubnameFailsWhole) {
	NodePath p;
	// An empty subname between two colons rejects the whole path; the valid "a" before it is not
	// kept.
	EXPECT_REPORT(p = NodePath(String("a::b")), "Method/Function Failed.");
	EXPECT_TRUE(p.is_empty());
}

TEST(NodePath, IndexChecks) {
	const NodePath p = NodePath(String("a/b:c"));
	// Names and subnames are indexed separately, each from 0: "a/b:c" has names 0 and 1 but only
	// subname 0.
	EXPECT_REPORT(EXPECT_EQ(u8(p.get_name(-1)), ""), "Index p_idx=-1 out of size (data->path.size()=2)");
	EXPECT_REPORT(EXPECT_EQ(u8(p.get_name(2)), ""), "Index p_idx=2 out of size (data->path.size()=2)");
	EXPECT_REPORT(p.get_subname(1), "Index p_idx=1 out of size (data->subpath.size()=1)");
}

TEST(NodePath, EqualityAndHash) {
	const NodePath a = NodePath(String("a/b"));
	const NodePath a2 = NodePath(String("a/b"));
	EXPECT_EQ(a, a2);
	EXPECT_EQ(a.hash(), a2.hash());
	EXPECT_NE(a, NodePath(String("/a/b")));
	EXPECT_NE(a, NodePath(String("a:b")));
	EXPECT_NE(a, NodePath(String("a/b:c")));
	EXPECT_NE(a, NodePath());
	// The hash ignores order; equality does not.
	const NodePath b = NodePath(String("b/a"));
	EXPECT_EQ(a.hash(), b.hash());
	EXPECT_NE(a, b);
	// The root path has no names, yet its hash differs from the 0 of an empty path.
	EXPECT_EQ(NodePath(String("/")).hash(), 1u);
}

TEST(NodePath, SubnamesAndPropertyPath) {
	const NodePath p = NodePath(String("Player/Sprite:modulate:a"));
	EXPECT_EQ(u8(p.get_concatenated_subnames()), "modulate:a");
	EXPECT_EQ(u8(p.get_concatenated_subnames()), "modulate:a");
	EXPECT_EQ(u8(NodePath(String("a")).get_concatenated_subnames()), "");

	// The names, joined by slashes, become the first subname, and no names remain. The leading
	// slash of an absolute path is lost on the way.
	const NodePath prop = p.get_as_property_path();
	EXPECT_EQ(u8(prop), ":Player/Sprite:modulate:a");
	EXPECT_EQ(prop.get_name_count(), 0);
	EXPECT_EQ(u8(NodePath(String("/root/Main:position")).get_as_property_path()), ":root/Main:position");
	const NodePath only_props = NodePath(String(":x"));
	// Without names there is nothing to fold in, so the path comes back equal to itself.
	EXPECT_EQ(only_props.get_as_property_path(), only_props);
}

TEST(NodePath, RelativePaths) {
	// Only "root" is shared: two steps up leave B and A, then the path goes down to C and keeps
	// the target's subname.
	EXPECT_EQ(u8(NodePath(String("/root/A/B")).rel_path_to(NodePath(String("/root/C:x")))), "../../C:x");
	EXPECT_EQ(u8(NodePath(String("/root/A")).rel_path_to(NodePath(String("/root/A")))), ".");
	EXPECT_EQ(u8(NodePath(String("/root")).rel_path_to(NodePath(String("/root/A/B")))), "A/B");
	// Both paths must be absolute, as relative ones have no common start to measure from.
	EXPECT_REPORT(EXPECT_TRUE(NodePath(String("a")).rel_path_to(NodePath(String("/a"))).is_empty()), "Condition ' !is_absolute() ' is true. returned: NodePath()");
	EXPECT_REPORT(NodePath(String("/a")).rel_path_to(NodePath(String("a"))), "Condition ' !p_np.is_absolute() ' is true. returned: NodePath()");
}

TEST(NodePath, Simplify) {
	struct Case {
		const char *text;
		const char *simplified;
	};
	// A ".." removes the name before it, but stays when there is none: "a/../.." becomes "..".
	// When nothing would be left, "." takes its place, so "/a/.." becomes "/.". Subnames are
	// carried over unchanged.
	const Case cases[] = {
		{ "/root/./A/../B", "/root/B" },
		{ "./A", "A" },
		{ "..", ".." },
		{ ".", "." },
		{ "../..", "../.." },
		{ "/a/..", "/." },
		{ "a/../..", ".." },
		{ "a/b/../c:x", "a/c:x" },
	};
	for (const Case &c : cases) {
		const NodePath p = NodePath(String(c.text));
		const NodePath s = p.simplified();
		EXPECT_EQ(u8(s), c.simplified) << c.text;
		EXPECT_EQ(u8(p), u8(NodePath(String(c.text)))) << "simplified() leaves the original";
		// Parsed anew and not copied from p: a copy would share p's data, and simplify() would
		// change p as well.
		NodePath in_place = NodePath(String(c.text));
		in_place.simplify();
		EXPECT_EQ(in_place, s) << c.text;
		EXPECT_EQ(in_place.hash(), s.hash()) << c.text;
	}
}

TEST(NodePath, SharedDataChangesTogether) {
	NodePath original = NodePath(String("A/B"));
	const uint32_t before = original.hash();
	NodePath copy = original;
	copy.prepend_period();
	EXPECT_EQ(u8(original), "./A/B");
	// The hash must follow the names; one kept from before the change would no longer match an
	// equal path.
	EXPECT_NE(original.hash(), before);
	copy.prepend_period(); // already starts with "."
	EXPECT_EQ(u8(copy), "./A/B");

	NodePath only_sub = NodePath(String(":x"));
	// A path with subnames only has no names to put a period before, so it stays as it is.
	only_sub.prepend_period();
	EXPECT_EQ(u8(only_sub), ":x");

	NodePath assigned;
	assigned = original;
	// Self-assignment must not let go of the shared data before taking it again.
	assigned = assigned;
	EXPECT_EQ(assigned, original);
	const Vector<StringName> kept = assigned.get_names();
	// This also simplifies original, which shares its data with assigned; the vector taken before
	// still holds ".", "A" and "B".
	assigned.simplify();
	EXPECT_EQ(kept.size(), 3); // vectors handed out keep their names
	EXPECT_EQ(u8(original), "A/B");
}

TEST(NodePath, FromNameVectors) {
	Vector<StringName> names;
	names.push_back(StringName("a"));
	names.push_back(StringName("b"));
	Vector<StringName> subs;
	subs.push_back(StringName("x"));
	EXPECT_EQ(u8(NodePath(names, true)), "/a/b");
	EXPECT_EQ(u8(NodePath(names, subs, false)), "a/b:x");
	EXPECT_EQ(u8(NodePath(Vector<StringName>(), subs, false)), ":x");
	EXPECT_TRUE(NodePath(Vector<StringName>(), Vector<StringName>(), true).is_empty());
}
