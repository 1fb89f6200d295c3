/*
 * Pins down how String finds, matches and cuts up text, from single searches to wildcard patterns,
 * splits, number lists and IP address checks. Results that are strings or lists of strings pass
 * through ustring_search_u8, so that gtest compares and prints plain std::string values. Some
 * cases differ only in whether the key is a String or 8-bit text, because the two overloads can
 * treat an empty key differently. The longer sets of cases are tables that stream the row's text
 * into the check.
 */
#include "core/ustring.h"
#include "core/vector.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The buffer from utf8() lives until the end of the full expression, so the std::string has its
// own copy before the buffer goes.
std::string ustring_search_u8(const String &p_s) {
	return std::string(p_s.utf8().get_data());
}

// Keeps the order and the empty pieces, so a comparison with Pieces also checks how many pieces
// there are.
std::vector<std::string> ustring_search_u8(const Vector<String> &p_v) {
	std::vector<std::string> out;
	for (int i = 0; i < p_v.size(); i++) {
		out.push_back(ustring_search_u8(p_v[i]));
	}
	return out;
}

Vector<String> strings(std::initializer_list<const char *> p_list) {
	Vector<String> v;
	for (const char *s : p_list) {
		v.push_back(String(s));
	}
	return v;
}

using Pieces = std::vector<std::string>;

} // namespace

TEST(StringSearch, FindBoundsAndOverlaps) {
	const String s = "aaa";
	EXPECT_EQ(s.find(String("aa"), 0), 0);
	// Matches may overlap: this one starts inside the match at 0.
	EXPECT_EQ(s.find(String("aa"), 1), 1);
	EXPECT_EQ(s.find(String("aa"), 2), -1); // past length minus the key
	EXPECT_EQ(s.find(String("aa"), -1), -1);
	// An empty String key is never found, unlike the empty 8-bit key in the next test.
	EXPECT_EQ(s.find(String()), -1);
	EXPECT_EQ(String().find(String("a")), -1);
	EXPECT_EQ(String("xabcx").find(String("abc")), 1);
}

TEST(StringSearch, FindEightBitText) {
	const String s = "hello";
	EXPECT_EQ(s.find("l"), 2);
	EXPECT_EQ(s.find("lo"), 3);
	// An empty 8-bit key matches at a start from 0 up to the length, here 5, and no further.
	EXPECT_EQ(s.find("", 0), 0);
	EXPECT_EQ(s.find("", 5), 5);
	EXPECT_EQ(s.find("", 6), -1);
	EXPECT_EQ(String().find(""), -1);
	EXPECT_EQ(s.find("h", -1), -1);
	// A byte of 0x80 or more equals only the negative code that 8-bit text makes.
	String high = "a";
	high += (wchar_t)0xE9;
	// The appended character holds 233, while the key's byte widens to -23, so the two differ.
	EXPECT_EQ(high.find("\xE9"), -1);
	EXPECT_EQ(String("a\xE9").find("\xE9"), 1);
}

TEST(StringSearch, FindCharIncludesTerminator) {
	const String s = "abc";
	EXPECT_EQ(s.find_char('c'), 2);
	// The terminator is searched too, so a zero is found at index 3, the length. An empty String
	// has no terminator stored and gives -1.
	EXPECT_EQ(s.find_char(0), 3);
	EXPECT_EQ(s.find_char('a', 1), -1);
	EXPECT_EQ(s.find_char('a', -1), -1);
	EXPECT_EQ(String().find_char(0), -1);
}

TEST(StringSearch, FindLastAndReverse) {
	EXPECT_EQ(String("aaaa").find_last("aa"), 2);
	EXPECT_EQ(String("abc").find_last("x"), -1);
	const String s = "abcabc";
	EXPECT_EQ(s.rfind("abc"), 3);
	EXPECT_EQ(s.rfind("abc", -5), 3); // any negative start searches from the end
	// The start limits where a match may begin: the one at 3 lies past 2, so the one at 0 is
	// found.
	EXPECT_EQ(s.rfind("abc", 2), 0);
	EXPECT_EQ(s.rfind("abc", 100), 3);
	EXPECT_EQ(s.rfind(String()), -1);
	EXPECT_EQ(String("ab").rfind("abc"), -1);
	EXPECT_EQ(String("xABcx").rfindn("abc"), 1);
}

TEST(StringSearch, FindIgnoringCase) {
	EXPECT_EQ(String("xabcx").findn("ABC"), 1);
	// Each accented letter is two bytes in UTF-8, so the text must be decoded to one character
	// before case can be ignored; this also shows that folding goes beyond ASCII.
	EXPECT_EQ(String::utf8("XÉx").findn(String::utf8("é")), 1);
	EXPECT_EQ(String("abc").findn(String()), -1);
}

TEST(StringSearch, FindmkTakesEarliestPositionThenFirstKey) {
	int key = -1;
	const Vector<String> keys = strings({ "bc", "b", "c" });
	// Both bc and b match at 1, and the lower key index wins.
	EXPECT_EQ(String("abcd").findmk(keys, 0, &key), 1);
	EXPECT_EQ(key, 0);
	// The key d comes first in the list but matches only at 3, so bcd at 1 wins.
	EXPECT_EQ(String("abcd").findmk(strings({ "d", "bcd" }), 0, &key), 1);
	EXPECT_EQ(key, 1);
	EXPECT_EQ(String("abcd").findmk(strings({ "x", "cde" }), 0, &key), -1);
	EXPECT_EQ(key, 1); // the last key tried
	EXPECT_EQ(String("abc").findmk(Vector<String>(), 0, &key), -1);
	EXPECT_EQ(String("abc").findmk(keys, 3, &key), -1);
	EXPECT_EQ(String("abc").findmk(strings({ "" }), 1, &key), 1);
}

TEST(StringSearch, PrefixesAndSuffixes) {
	EXPECT_TRUE(String("abc").begins_with(String("ab")));
	EXPECT_TRUE(String("abc").begins_with(String()));
	EXPECT_TRUE(String().begins_with(String()));
	EXPECT_FALSE(String("ab").begins_with(String("abc")));
	EXPECT_TRUE(String("abc").begins_with("ab"));
	EXPECT_TRUE(String("abc").begins_with(""));
	// With 8-bit text an empty String has no prefix at all, not even the empty one, although the
	// String overload above accepts it.
	EXPECT_FALSE(String().begins_with(""));
	EXPECT_FALSE(String("ab").begins_with("abc"));
	EXPECT_FALSE(String("abc").begins_with((const char *)nullptr));

	EXPECT_TRUE(String("abc").ends_with("bc"));
	EXPECT_FALSE(String("abc").ends_with(""));
	EXPECT_FALSE(String("abc").ends_with("ab"));
	// The text also occurs at 0, so the check must look at the end and not at the first
	// occurrence.
	EXPECT_TRUE(String("abab").ends_with("ab"));

	EXPECT_TRUE(String("\"x\"").is_enclosed_in("\""));
	EXPECT_TRUE(String("ab").is_enclosed_in("ab")); // one occurrence serves both ends
	EXPECT_FALSE(String("ab").is_enclosed_in(""));
}

TEST(StringSearch, Subsequences) {
	EXPECT_TRUE(String().is_subsequence_of("abc"));
	EXPECT_TRUE(String().is_subsequence_of(""));
	EXPECT_TRUE(String("abc").is_subsequence_of("aXbXc"));
	EXPECT_FALSE(String("acb").is_subsequence_of("abc"));
	EXPECT_FALSE(String("abcd").is_subsequence_of("abc"));
	EXPECT_FALSE(String("ABC").is_subsequence_of("aXbXc"));
	EXPECT_TRUE(String("ABC").is_subsequence_ofi("aXbXc"));
}

TEST(StringSearch, WildcardMatching) {
	struct Case {
		const char *text;
		const char *pattern;
		bool match;
		bool matchn;
	};
	// A '?' takes one character but not a dot, while '*' takes any run, dots and the empty run
	// included. Empty text or an empty pattern does not match, not even "" against "*". For abcabd
	// and *abd the first try fails at c, and the star has to grow to abc before the rest fits.
	const Case cases[] = {
		{ "", "*", false, false },
		{ "abc", "", false, false },
		{ "abc", "*", true, true },
		{ ".", "*", true, true },
		{ ".", "?", false, false },
		{ "a.b", "a?b", false, false },
		{ "axb", "a?b", true, true },
		{ "file.png", "*.png", true, true },
		{ "file.png", "*.PNG", false, true },
		{ "FILE.PNG", "*.png", false, true },
		{ "abc", "a*", true, true },
		{ "abc", "*c", true, true },
		{ "abc", "*b", false, false },
		{ "abc", "a*b*c", true, true },
		{ "ab", "a**b", true, true },
		{ "abcabd", "*abd", true, true },
		{ "abc", "abcd", false, false },
		{ "abcd", "abc", false, false },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(String(c.text).match(c.pattern), c.match) << c.text << " ~ " << c.pattern;
		EXPECT_EQ(String(c.text).matchn(c.pattern), c.matchn) << c.text << " ~ " << c.pattern;
	}
}

TEST(StringSearch, WildcardMatchingStaysFastOnHardPatterns) {
	// A recursive matcher takes exponential time here; this must not.
	String text;
	for (int i = 0; i < 200; i++) {
		text += "a";
	}
	String pattern;
	for (int i = 0; i < 20; i++) {
		pattern += "*a";
	}
	// The text holds no b, so the match must fail, but a matcher that backtracks through each star
	// would first try the many ways to place the 20 a's among 200.
	pattern += "*b";
	EXPECT_FALSE(text.match(pattern));
	// A long text does not recurse once per character either.
	String long_text;
	for (int i = 0; i < 200000; i++) {
		long_text += "x";
	}
	// The star has to take 199999 characters and leave the last one for the x.
	EXPECT_TRUE(long_text.match("*x"));
}

TEST(StringSearch, OrdAtChecksIndex) {
	EXPECT_EQ(String("ab").ord_at(1), 'b');
	// The index must be below the length: the terminator's position is refused with a report and
	// reads as 0.
	EXPECT_REPORT(EXPECT_EQ(String("ab").ord_at(2), 0), "Index p_idx=2 out of size (length()=2)");
}

TEST(StringSearch, Slices) {
	const String s = "a,b,c";
	EXPECT_EQ(ustring_search_u8(s.get_slice(",", 1)), "b");
	EXPECT_EQ(ustring_search_u8(s.get_slice(",", 2)), "c");
	EXPECT_EQ(ustring_search_u8(s.get_slice(",", 5)), "");
	EXPECT_EQ(ustring_search_u8(s.get_slice(",", -1)), "");
	EXPECT_EQ(ustring_search_u8(s.get_slice("", 0)), "");
	// Text without the splitter comes back whole whatever the index, while get_slicec below
	// returns nothing for index 3.
	EXPECT_EQ(ustring_search_u8(String("abc").get_slice(",", 3)), "abc");
	EXPECT_EQ(ustring_search_u8(String("a::b").get_slice("::", 1)), "b");

	EXPECT_EQ(ustring_search_u8(s.get_slicec(',', 0)), "a");
	EXPECT_EQ(ustring_search_u8(s.get_slicec(',', 2)), "c");
	EXPECT_EQ(ustring_search_u8(String("abc").get_slicec(',', 0)), "abc");
	EXPECT_EQ(ustring_search_u8(String("abc").get_slicec(',', 3)), "");

	EXPECT_EQ(String("a,,b").get_slice_count(","), 3);
	EXPECT_EQ(String().get_slice_count(","), 0);
	EXPECT_EQ(String("abc").get_slice_count(""), 0);
	// Counted matches do not overlap: aa is found at 0 and 2, and two cuts make three slices.
	EXPECT_EQ(String("aaaa").get_slice_count("aa"), 3);
}

TEST(StringSearch, Split) {
	const String s = "a,,b";
	EXPECT_EQ(ustring_search_u8(s.split(",")), (Pieces{ "a", "", "b" }));
	EXPECT_EQ(ustring_search_u8(s.split(",", false)), (Pieces{ "a", "b" }));
	// The limit counts cuts: after one cut the rest stays whole, its leading comma included.
	EXPECT_EQ(ustring_search_u8(s.split(",", true, 1)), (Pieces{ "a", ",b" }));
	// With empty pieces dropped, the rest starts after the second comma, at b.
	EXPECT_EQ(ustring_search_u8(s.split(",", false, 1)), (Pieces{ "a", "b" }));
	EXPECT_EQ(ustring_search_u8(String("a,b,").split(",", true, 2)), (Pieces{ "a", "b", "" }));
	EXPECT_EQ(ustring_search_u8(String().split(",")), (Pieces{ "" }));
	EXPECT_EQ(ustring_search_u8(String().split(",", false)), (Pieces{}));
	EXPECT_EQ(ustring_search_u8(String(",a,").split(",")), (Pieces{ "", "a", "" }));
}

TEST(StringSearch, SplitWithEmptySplitterEnds) {
	// An empty splitter has no length to step over, so a loop that advances by it would never end.
	// The whole text must come back as one piece.
	EXPECT_EQ(ustring_search_u8(String("abc").split("")), (Pieces{ "abc" }));
	EXPECT_EQ(ustring_search_u8(String("abc").split("", false, 1)), (Pieces{ "abc" }));
	EXPECT_EQ(ustring_search_u8(String("abc").rsplit("")), (Pieces{ "abc" }));
	EXPECT_EQ(String("1,2").split_ints("").size(), 1);
	EXPECT_EQ(String("1.5").split_floats("").size(), 1);
	// The empty entry must not hide the comma after it: the text is still cut into 1 and 2.
	Vector<String> splitters = strings({ "", "," });
	const Vector<int> ints = String("1,2").split_ints_mk(splitters);
	ASSERT_EQ(ints.size(), 2);
	EXPECT_EQ(ints[1], 2);
	const Vector<float> floats = String("1.5").split_floats_mk(strings({ "" }));
	ASSERT_EQ(floats.size(), 1);
	EXPECT_FLOAT_EQ(floats[0], 1.5f);
}

TEST(StringSearch, RightSplit) {
	// The limit is used up from the right, so the uncut rest is on the left, yet the pieces stay
	// in text order.
	EXPECT_EQ(ustring_search_u8(String("a,b,c").rsplit(",", true, 1)), (Pieces{ "a,b", "c" }));
	EXPECT_EQ(ustring_search_u8(String("a,b,c").rsplit(",")), (Pieces{ "a", "b", "c" }));
	EXPECT_EQ(ustring_search_u8(String("a,,b").rsplit(",", false)), (Pieces{ "a", "b" }));
	EXPECT_EQ(ustring_search_u8(String(",a").rsplit(",")), (Pieces{ "", "a" }));
	EXPECT_EQ(ustring_search_u8(String().rsplit(",")), (Pieces{ "" }));
}

TEST(StringSearch, SplitSpaces) {
	// Tab, space and newline all separate, and runs of them leave no empty pieces, at the ends
	// either.
	EXPECT_EQ(ustring_search_u8(String("\ta  b\n").split_spaces()), (Pieces{ "a", "b" }));
	EXPECT_EQ(ustring_search_u8(String("one").split_spaces()), (Pieces{ "one" }));
	EXPECT_EQ(ustring_search_u8(String("   ").split_spaces()), (Pieces{}));
	EXPECT_EQ(ustring_search_u8(String().split_spaces()), (Pieces{}));
}

TEST(StringSearch, SplitNumbers) {
	// Characters that are not digits are passed over, so x2 reads as 2, while the minus sign
	// counts.
	const Vector<int> ints = String("1,x2,-3").split_ints(",");
	// A wrong size ends the test here, before the elements are read by index.
	ASSERT_EQ(ints.size(), 3);
	EXPECT_EQ(ints[0], 1);
	EXPECT_EQ(ints[1], 2);
	EXPECT_EQ(ints[2], -3);

	const Vector<int> skipped = String("1,,2").split_ints(",", false);
	ASSERT_EQ(skipped.size(), 2);
	const Vector<int> kept = String("1,,2").split_ints(",");
	ASSERT_EQ(kept.size(), 3);
	// A kept empty piece reads as 0.
	EXPECT_EQ(kept[1], 0);

	// A real number is read past its piece, as far as it goes.
	const Vector<float> floats = String("1.5.2").split_floats(".");
	ASSERT_EQ(floats.size(), 3);
	EXPECT_FLOAT_EQ(floats[0], 1.5f);
	// The second piece starts at index 2, and reading on from there gives 5.2 rather than 5.
	EXPECT_FLOAT_EQ(floats[1], 5.2f);
	EXPECT_FLOAT_EQ(floats[2], 2.0f);

	const Vector<int> mk = String("1;2,3").split_ints_mk(strings({ ",", ";" }));
	ASSERT_EQ(mk.size(), 3);
	EXPECT_EQ(mk[2], 3);
	const Vector<float> mkf = String("0.5 ; 2").split_floats_mk(strings({ ";" }));
	// The space before the 2 belongs to the second piece and is skipped when the number is read.
	ASSERT_EQ(mkf.size(), 2);
	EXPECT_FLOAT_EQ(mkf[1], 2.0f);
}

TEST(StringSearch, IpAddresses) {
	struct Case {
		const char *text;
		bool valid;
	};
	// Without a colon the text needs four decimal parts from 0 to 255, so 256, a missing part and
	// an empty part all fail. With a colon the groups are read as hexadecimal up to ffff: 10000 is
	// 65536, one too many, and zz has no hexadecimal digits.
	const Case cases[] = {
		{ "0.0.0.0", true },
		{ "192.168.1.255", true },
		{ "256.0.0.1", false },
		{ "1.2.3", false },
		{ "1..2.3", false },
		{ "1.2.3.x", false },
		{ "::1", true },
		{ "fe80::1:ffff", true },
		{ "1:2", true },
		{ ":", true },
		{ "1.2.3.4:5", true },
		{ "::ffff:1.2.3.4", true },
		{ "1:10000", false },
		{ "1:zz", false },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(String(c.text).is_valid_ip_address(), c.valid) << c.text;
	}
}
