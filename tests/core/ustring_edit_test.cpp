/*
 * Pins down the text-editing methods of String: cutting, stripping, inserting, replacing, changing
 * case, wrapping, padding, quoting and picking out a word. Results are mostly compared as UTF-8
 * through u8, while shares compares data pointers to see whether an edit that changes nothing
 * handed back the same block. Out-of-range positions, negative counts and empty arguments are
 * tested on purpose, because they must give a defined text. The tests build their own strings and
 * can run in any order.
 */
#include "core/ustring.h"
#include "core/vector.h"
#include "support/string_test_util.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using tandu_test::u8;

// Whether two strings share one block (an unchanged result costs no copy).
bool shares(const String &p_a, const String &p_b) {
	// Two null pointers would compare equal, so the first check keeps strings without a block from
	// counting as shared.
	return p_a.ptr() != nullptr && p_a.ptr() == p_b.ptr();
}

} // namespace

TEST(StringEdit, Substrings) {
	const String s = "hello";
	EXPECT_EQ(u8(s.substr(1, 3)), "ell");
	// A start at the length or below zero gives an empty text, while a count past the end is cut
	// to what is left: (3, 100) takes the "lo" of "hello".
	EXPECT_EQ(u8(s.substr(5, 1)), "");
	EXPECT_EQ(u8(s.substr(-1, 2)), "");
	EXPECT_EQ(u8(s.substr(1, 0)), "");
	EXPECT_EQ(u8(s.substr(3, 100)), "lo");
	EXPECT_TRUE(shares(s.substr(0, 5), s));
	EXPECT_TRUE(shares(s.substr(0, 50), s));
	EXPECT_FALSE(shares(s.substr(0, 4), s));

	EXPECT_EQ(u8(s.left(2)), "he");
	EXPECT_EQ(u8(s.left(-1)), "");
	EXPECT_TRUE(shares(s.left(9), s));
	EXPECT_EQ(u8(s.right(3)), "lo"); // a start position, not a count
	EXPECT_EQ(u8(s.right(5)), "");
	// A start below zero is taken as the beginning, so the whole text comes back uncopied.
	EXPECT_TRUE(shares(s.right(-2), s));
	EXPECT_EQ(u8(String().right(0)), "");
}

TEST(StringEdit, SubstringKeepsEmbeddedNul) {
	String s = "a";
	// Appended as one wide character, because a C literal would end at the zero.
	s += (wchar_t)0;
	s += "b";
	const String sub = s.substr(1, 2);
	ASSERT_EQ(sub.length(), 2);
	EXPECT_EQ(sub[1], 'b');
}

TEST(StringEdit, Stripping) {
	EXPECT_EQ(u8(String(" \t a b \n").strip_edges()), "a b");
	EXPECT_EQ(u8(String(" \t a ").strip_edges(true, false)), "a ");
	EXPECT_EQ(u8(String(" a ").strip_edges(false, true)), " a");
	EXPECT_EQ(u8(String(" \t  ").strip_edges()), "");
	const String s = " a ";
	EXPECT_TRUE(shares(s.strip_edges(false, false), s));
	// Raw 8-bit bytes (negative codes) are text, not blanks.
	EXPECT_EQ(String("\xE9 ").strip_edges().length(), 1);

	// Stripping goes on from its side until another character stands there: 'c' stops it in
	// "abcab", and nothing is left of "aaa".
	EXPECT_EQ(u8(String("abcab").lstrip("ab")), "cab");
	EXPECT_EQ(u8(String("abcab").rstrip("ab")), "abc");
	EXPECT_TRUE(shares(s.lstrip(""), s));
	EXPECT_TRUE(shares(s.rstrip("x"), s));
	EXPECT_EQ(u8(String("aaa").lstrip("a")), "");

	EXPECT_EQ(u8(String("prefix_name").trim_prefix("prefix_")), "name");
	EXPECT_EQ(u8(String("name.gd").trim_suffix(".gd")), "name");
	EXPECT_TRUE(shares(s.trim_prefix(""), s));
	EXPECT_TRUE(shares(s.trim_suffix("x"), s));
}

TEST(StringEdit, InsertAndErase) {
	EXPECT_EQ(u8(String("ac").insert(1, "b")), "abc");
	// A position past the end appends, while a negative one inserts nothing and returns the text
	// itself.
	EXPECT_EQ(u8(String("ab").insert(12, "c")), "abc");
	EXPECT_EQ(u8(String("ab").insert(0, "c")), "cab");
	EXPECT_EQ(u8(String().insert(0, "c")), "c");
	const String s = "ab";
	EXPECT_TRUE(shares(s.insert(-1, "c"), s));

	// erase changes the string in place, so e is set again before each case.
	String e = "abcd";
	e.erase(1, 2);
	EXPECT_EQ(u8(e), "ad");
	e = "abcd";
	e.erase(2, 10);
	EXPECT_EQ(u8(e), "ab");
	// A negative count: the text before the position, then the substring
	// from position + count, as substr takes it (nothing from before 0).
	e = "abcdef";
	// The text before 3 is "abc" and the substring from 3 - 2 = 1 is "bcdef", so "bc" appears
	// twice.
	e.erase(3, -2);
	EXPECT_EQ(u8(e), "abcbcdef");
	e = "abcd";
	// The substring would start at 1 - 2 = -1, which substr answers with an empty text.
	e.erase(1, -2);
	EXPECT_EQ(u8(e), "a");
}

TEST(StringEdit, Replacing) {
	// Matches are taken from the left without overlapping: "aaa" has its first two characters
	// replaced and keeps the third.
	EXPECT_EQ(u8(String("aaaa").replace("aa", "b")), "bb");
	EXPECT_EQ(u8(String("aaa").replace("aa", "b")), "ba");
	EXPECT_EQ(u8(String("abc").replace(String("b"), String("bb"))), "abbc");
	EXPECT_EQ(u8(String("ab").replace("b", "")), "a");
	EXPECT_EQ(u8(String("ab").replace("b", (const char *)nullptr)), "a");
	EXPECT_EQ(u8(String("ABab").replacen("ab", "x")), "xx");
	EXPECT_EQ(u8(String("a-b-c").replace_first("-", "+")), "a+b-c");
	const String s = "abc";
	EXPECT_TRUE(shares(s.replace("x", "y"), s));
	EXPECT_TRUE(shares(s.replace(String(), String("y")), s));
	EXPECT_TRUE(shares(s.replace("", "y"), s));
	EXPECT_TRUE(shares(s.replacen("x", "y"), s));
	EXPECT_TRUE(shares(s.replace_first("x", "y"), s));
}

TEST(StringEdit, CaseMapping) {
	// ß has no single-character capital in the table and stays.
	EXPECT_EQ(u8(String::utf8("Grüße, ÿ").to_upper()), "GRÜßE, Ÿ");
	EXPECT_EQ(u8(String("MiXeD 1").to_lower()), "mixed 1");
	const String s = "ABC";
	EXPECT_TRUE(shares(s.to_upper(), s)); // nothing to change, nothing copied
	EXPECT_FALSE(shares(s.to_lower(), s));
}

TEST(StringEdit, CamelCaseToUnderscore) {
	struct Case {
		const char *text;
		const char *kept;
		const char *lowered;
	};
	// A break goes before a capital that starts a word and where letters meet digits. In
	// "GUIButton" the last capital of the run belongs to "Button"; capitals alone get no break,
	// and an underscore already present does not stop another from being added.
	const Case cases[] = {
		{ "camelCase", "camel_Case", "camel_case" },
		{ "GUIButton", "GUI_Button", "gui_button" },
		{ "Node2D", "Node_2D", "node_2d" },
		{ "abc123def", "abc_123_def", "abc_123_def" },
		{ "ALLCAPS", "ALLCAPS", "allcaps" },
		{ "Capital", "Capital", "capital" },
		{ "snake_Case", "snake__Case", "snake__case" },
		{ "", "", "" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(u8(String(c.text).camelcase_to_underscore(false)), c.kept) << c.text;
		EXPECT_EQ(u8(String(c.text).camelcase_to_underscore(true)), c.lowered) << c.text;
	}
}

TEST(StringEdit, Capitalize) {
	EXPECT_EQ(u8(String("position_x").capitalize()), "Position X");
	EXPECT_EQ(u8(String("GUIButton").capitalize()), "Gui Button");
	EXPECT_EQ(u8(String("a__b").capitalize()), "A B");
	EXPECT_EQ(u8(String().capitalize()), "");
	EXPECT_EQ(u8(String("___").capitalize()), "");
}

TEST(StringEdit, WordWrap) {
	EXPECT_EQ(u8(String("the quick brown fox").word_wrap(10)), "the quick\nbrown fox");
	// A word without blanks is cut after width + 1 characters, four for a width of 3, and a cut at
	// the very end leaves a closing newline.
	EXPECT_EQ(u8(String("abcdefgh").word_wrap(3)), "abcd\nefgh\n");
	EXPECT_EQ(u8(String("ab").word_wrap(0)), "a\nb\n");
	EXPECT_EQ(u8(String("ab").word_wrap(-4)), "a\nb\n");
	EXPECT_EQ(u8(String("a\nb").word_wrap(10)), "a\nb");
}

TEST(StringEdit, Dedent) {
	// The first line with text sets the indentation, here four blanks; the second line has two and
	// loses just those.
	EXPECT_EQ(u8(String("    a\n  b").dedent()), "a\nb");
	EXPECT_EQ(u8(String("  a\n    b").dedent()), "a\n  b");
	// The tab does not match the blank that indents the first line, so it stays.
	EXPECT_EQ(u8(String(" a\n\tb").dedent()), "a\n\tb");
	EXPECT_EQ(u8(String("\n  a\n   \n  b\n  ").dedent()), "\na\n\nb\n");
	EXPECT_EQ(u8(String().dedent()), "");
}

TEST(StringEdit, JoinPadQuote) {
	Vector<String> parts;
	EXPECT_EQ(u8(String(", ").join(parts)), "");
	parts.push_back("a");
	EXPECT_EQ(u8(String(", ").join(parts)), "a");
	parts.push_back("b");
	parts.push_back("c");
	EXPECT_EQ(u8(String(", ").join(parts)), "a, b, c");

	// The pad text is added whole for each missing character: 3 missing times "xy" makes 6, and
	// the result is 8 long rather than 5.
	EXPECT_EQ(u8(String("ab").lpad(5, "xy")), "xyxyxyab");
	EXPECT_EQ(u8(String("ab").rpad(4)), "ab  ");
	EXPECT_EQ(u8(String("7").lpad(3, "0")), "007");
	const String s = "abc";
	EXPECT_TRUE(shares(s.lpad(2, "x"), s));
	EXPECT_TRUE(shares(s.rpad(3, "x"), s));

	EXPECT_EQ(u8(String("a").quote()), "\"a\"");
	EXPECT_EQ(u8(String("a").quote("'")), "'a'");
	EXPECT_TRUE(String("\"a\"").is_quoted());
	EXPECT_TRUE(String("'a'").is_quoted());
	// A lone quote mark is both first and last character, so it counts as quoted and unquotes to
	// nothing.
	EXPECT_TRUE(String("\"").is_quoted());
	EXPECT_FALSE(String("\"a'").is_quoted());
	EXPECT_EQ(u8(String("\"a\"").unquote()), "a");
	EXPECT_EQ(u8(String("\"").unquote()), "");
	const String mixed = "\"a'";
	EXPECT_TRUE(shares(mixed.unquote(), mixed));
}

// Padding to more characters than a String can hold is refused with one
// report and gives the text as it was, where each missing character reported
// once (two billion reports for a script's lpad(1e30)); an empty pad text
// pads nothing.
TEST(StringEdit, PaddingPastTheLongestStringIsRefused) {
	const struct {
		const char *name;
		// Holding the call in a function delays it until it runs inside EXPECT_REPORT.
		std::function<String()> pad;
	} cases[] = {
		{ "lpad", [] { return String("ab").lpad(INT32_MAX, "x"); } },
		{ "rpad", [] { return String("ab").rpad(INT32_MAX); } },
		{ "lpad with a long pad text", [] { return String("ab").lpad(300000000, "xyz"); } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		String padded;
		EXPECT_REPORT(padded = c.pad(), "Condition ' !_fits_length(total) ' is true. returned: *this");
		EXPECT_EQ(u8(padded), "ab");
	}
	EXPECT_EQ(u8(String("ab").lpad(INT32_MAX, "")), "ab");
	// Subtracting the length from INT32_MIN would not fit in 32 bits, yet a negative width must
	// simply pad nothing.
	EXPECT_EQ(u8(String("ab").rpad(INT32_MIN)), "ab");
}

TEST(StringEdit, SymbolsAndWords) {
	for (char c : { '\t', ' ', '!', '/', ':', '@', '[', '`', '{', '~', '.' }) {
		EXPECT_TRUE(is_symbol(c)) << (int)c;
	}
	for (wchar_t c : { L'_', L'a', L'Z', L'0', L'\n', (wchar_t)0x7f }) {
		EXPECT_FALSE(is_symbol(c)) << (int)c;
	}

	struct Case {
		int column;
		bool found;
		int begin;
		int end;
	};
	// The spans are half open: "foo" is 0 to 3, "." 3 to 4, "bar" 4 to 7 and "baz" 8 to 11.
	// Columns outside the text are pulled to its nearer end, and the blank at 7 selects nothing.
	const String text = "foo.bar baz";
	const Case cases[] = {
		{ 1, true, 0, 3 },
		{ 3, true, 3, 4 },
		{ 5, true, 4, 7 },
		{ 7, false, -1, -1 },
		{ 11, true, 8, 11 },
		{ 99, true, 8, 11 },
		{ -5, true, 0, 3 },
	};
	for (const Case &c : cases) {
		int begin = -1;
		int end = -1;
		EXPECT_EQ(select_word(text, c.column, begin, end), c.found) << c.column;
		EXPECT_EQ(begin, c.begin) << c.column;
		EXPECT_EQ(end, c.end) << c.column;
	}
	int begin = -1;
	int end = -1;
	EXPECT_TRUE(select_word(String("a."), 2, begin, end));
	EXPECT_EQ(begin, 2); // the text ends in a symbol: an empty word
	EXPECT_EQ(end, 2);
}
