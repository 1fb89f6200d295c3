/*
 * Checks two ways of filling a template, then bigrams, similarity and RTR. sprintf_args asks a
 * StringFormatArgs object for its values, here TestArgs over plain Value records; when the format
 * or a value is wrong, the message becomes the result and the error flag is set. format_entries
 * instead works through a list of entries in order, each one replacing its placeholder in the text
 * left by the entry before it. Expected texts are compared as UTF-8 through u8.
 */
#include "core/string_format_args.h"
#include "core/ustring.h"
#include "core/vector.h"
#include "support/string_test_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tandu_test::u8;

// The values of a sprintf call, as the value layer would answer for them.
struct Value {
	// BOOL is neither number nor string to TestArgs, which lets the tests see "%d" and "%c" refuse
	// a boolean.
	enum Kind {
		INT,
		FLOAT,
		STRING,
		BOOL,
	};
	Kind kind;
	int64_t i = 0;
	double f = 0;
	const char *s = "";
	static Value of(int64_t p_i) { return Value{ INT, p_i, 0, "" }; }
	static Value real(double p_f) { return Value{ FLOAT, 0, p_f, "" }; }
	static Value str(const char *p_s) { return Value{ STRING, 0, 0, p_s }; }
	// The boolean is kept in i as 1 or 0, where get_text looks for it.
	static Value boolean(bool p_b) { return Value{ BOOL, p_b ? 1 : 0, 0, "" }; }
};

// Answers the formatter from a fixed list of values. The accessors index the vector directly, so a
// caller must compare the index with size() first.
class TestArgs : public StringFormatArgs {
	std::vector<Value> values;

public:
	TestArgs(std::initializer_list<Value> p_values)
	    : values(p_values) {}
	int size() const override { return (int)values.size(); }
	bool is_number(int p_index) const override { return values[p_index].kind == Value::INT || values[p_index].kind == Value::FLOAT; }
	bool is_string(int p_index) const override { return values[p_index].kind == Value::STRING; }
	// A float is cut towards zero, so 2.9 answers 2, as the "%d" row below expects.
	int64_t get_int(int p_index) const override {
		const Value &v = values[p_index];
		return v.kind == Value::FLOAT ? (int64_t)v.f : v.i;
	}
	double get_float(int p_index) const override {
		const Value &v = values[p_index];
		return v.kind == Value::FLOAT ? v.f : (double)v.i;
	}
	String get_text(int p_index) const override {
		const Value &v = values[p_index];
		switch (v.kind) {
			case Value::INT:
				return itos(v.i);
			case Value::FLOAT:
				return String::num(v.f);
			case Value::STRING:
				return String::utf8(v.s);
			case Value::BOOL:
				return v.i ? "True" : "False";
		}
		// The kinds above all return, so this just gives the function a value after the switch.
		return String();
	}
};

struct SprintfCase {
	const char *format;
	TestArgs args;
	// Holds the formatted text, or the error message when error is true.
	const char *expected;
	bool error;
};

StringFormatEntry positional(int p_index, const char *p_value) {
	StringFormatEntry e;
	// The key is the index written as text, so entry 0 fills "{0}" under the pattern "{_}".
	e.key = itos(p_index);
	e.value = String::utf8(p_value);
	e.positional = true;
	return e;
}

StringFormatEntry keyed(const char *p_key, const char *p_value) {
	StringFormatEntry e;
	e.key = String::utf8(p_key);
	e.value = String::utf8(p_value);
	return e;
}

} // namespace

TEST(StringFormat, Sprintf) {
	// The sign is not counted in the width: -42 under "%05d" gives "-00042" and under "%5d" gets
	// three blanks, six characters both times. The zero flag fills "%08.2f" with blanks, not
	// zeros. 2.25 and 2.5 are exact in binary and lie halfway, so they go to the even digit,
	// giving 2.2 and 2.
	const SprintfCase cases[] = {
		{ "%5d", { Value::of(42) }, "   42", false },
		{ "%-5d|", { Value::of(42) }, "42   |", false },
		{ "%05d", { Value::of(42) }, "00042", false },
		{ "%05d", { Value::of(-42) }, "-00042", false },
		{ "%5d", { Value::of(-42) }, "   -42", false },
		{ "%-5d|", { Value::of(-42) }, "-42   |", false },
		{ "%+d", { Value::of(5) }, "+5", false },
		{ "%+d", { Value::of(-5) }, "-5", false },
		{ "%x %X", { Value::of(255), Value::of(255) }, "ff FF", false },
		{ "%o", { Value::of(8) }, "10", false },
		{ "%d", { Value::real(2.9) }, "2", false },
		{ "%d", { Value::of(INT64_MIN) }, "-9223372036854775808", false },
		{ "%-05d|", { Value::of(7) }, "7    |", false }, // left justification wins
		{ "%f", { Value::of(1) }, "1.000000", false },
		{ "%.2f", { Value::real(3.14159) }, "3.14", false },
		{ "%+.1f", { Value::real(-2) }, "-2.0", false },
		{ "%+.1f", { Value::real(2) }, "+2.0", false },
		{ "%08.2f", { Value::real(1.5) }, "    1.50", false },
		{ "%-6.1f|", { Value::real(1.5) }, "1.5   |", false },
		{ "%*d", { Value::of(4), Value::of(7) }, "   7", false },
		{ "%.*f", { Value::of(1), Value::real(2.25) }, "2.2", false },
		// A negative precision from the values is taken as if none was given.
		{ "%.*f", { Value::of(-1), Value::real(1.5) }, "1.500000", false },
		{ "%+.*f|%.*f", { Value::of(-7), Value::real(-0.7), Value::of(0), Value::real(2.5) }, "-0.700000|2", false },
		{ "100%%", {}, "100%", false },
		{ "%s and %s", { Value::str("a"), Value::of(3) }, "a and 3", false },
		{ "%4s|%-4s|", { Value::str("ab"), Value::str("cd") }, "  ab|cd  |", false },
		{ "%c%c", { Value::of(65), Value::str("b") }, "Ab", false },
		{ "%3c", { Value::of(65) }, "  A", false },
		{ "", {}, "", false },
		{ "plain", {}, "plain", false },
		{ "%c", { Value::str("ab") }, "%c requires number or single-character string", true },
		{ "%c", { Value::boolean(true) }, "%c requires number or single-character string", true },
		{ "%c", { Value::of(256) }, "unsigned byte integer is greater than maximum", true },
		{ "%c", { Value::of(-1) }, "unsigned byte integer is lower than maximum", true },
		{ "%d", { Value::boolean(true) }, "a number is required", true },
		{ "%f", { Value::str("1") }, "a number is required", true },
		{ "%*d", { Value::str("4"), Value::of(1) }, "* wants number", true },
		{ "%*d", {}, "not enough arguments for format string", true },
		{ "%1.2.3f", { Value::real(1) }, "too many decimal points in format", true },
		{ "abc%", {}, "incomplete format", true },
		{ "%q", { Value::of(1) }, "unsupported format character", true },
		{ "%d", { Value::of(1), Value::of(2) }, "not all arguments converted during string formatting", true },
		{ "%d %d", { Value::of(1) }, "not enough arguments for format string", true },
		{ "%s", {}, "not enough arguments for format string", true },
	};
	for (const SprintfCase &c : cases) {
		// Starts as the opposite of the expected flag, so a call that does not write it fails the
		// test.
		bool error = !c.error;
		const String out = String(c.format).sprintf_args(c.args, &error);
		EXPECT_EQ(u8(out), c.expected) << c.format;
		EXPECT_EQ(error, c.error) << c.format;
	}
}

// Results longer than the formatter's stack buffer, with directives and
// plain text on both sides of its edges, come out whole and in order.
TEST(StringFormat, SprintfLongResultsKeepEveryCharacter) {
	std::string format;
	std::string expected;
	for (int i = 0; i < 120; i++) {
		format += "ab%d|%-3s|%05x;";
		char piece[64];
		// The C library gives the reference text. The numbers are zero or above, where both
		// formatters count the width alike.
		snprintf(piece, sizeof(piece), "ab%d|%-3s|%05x;", i, i % 2 ? "x" : "yz", i * 7);
		expected += piece;
	}
	bool error = true;
	String out;
	{
		// Three values per piece: a number, a text and a number again.
		class ManyArgs : public StringFormatArgs {
		public:
			// Index p belongs to piece p / 3 and directive p % 3, so 120 pieces need 360 values.
			// Index 7 is the text of piece 2, and index 8 is its second number, 2 * 7 = 14. These
			// answers must match the snprintf arguments above.
			int size() const override { return 360; }
			bool is_number(int p_index) const override { return p_index % 3 != 1; }
			bool is_string(int p_index) const override { return p_index % 3 == 1; }
			int64_t get_int(int p_index) const override { return p_index % 3 == 0 ? p_index / 3 : (p_index / 3) * 7; }
			double get_float(int p_index) const override { return double(get_int(p_index)); }
			String get_text(int p_index) const override { return (p_index / 3) % 2 ? "x" : "yz"; }
		} many;
		out = String(format.c_str()).sprintf_args(many, &error);
	}
	EXPECT_FALSE(error);
	EXPECT_EQ(u8(out), expected);
	// A long plain text and a wide field alone.
	const std::string plain(1000, 'q');
	EXPECT_EQ(u8(String(plain.c_str()).sprintf_args(TestArgs{}, &error)), plain);
	EXPECT_EQ(u8(String("%600d").sprintf_args(TestArgs{ Value::of(-3) }, &error)), std::string(599, ' ') + "-3"); // the sign is not counted in the width
}

TEST(StringFormat, SprintfClampsHugeFields) {
	bool error = true;
	// The width has more digits than a 64-bit integer can hold. It has to be limited, not wrapped:
	// the result may have at most 1048577 characters and still ends in the value.
	const String out = String("%99999999999999999999d").sprintf_args(TestArgs{ Value::of(1) }, &error);
	EXPECT_FALSE(error);
	EXPECT_LE(out.length(), (1 << 20) + 1);
	EXPECT_TRUE(out.ends_with(" 1"));
}

TEST(StringFormat, FormatByPositionAndKey) {
	Vector<StringFormatEntry> two;
	two.push_back(positional(0, "a"));
	two.push_back(positional(1, "b"));
	// The underscore in the pattern stands for the key, so "{_}" looks for "{0}". A pattern
	// without one hands the next free placeholder to each entry in turn, and with two entries the
	// third "{}" stays.
	EXPECT_EQ(u8(String("{0}-{1}-{0}").format_entries(two, "{_}")), "a-b-a");
	EXPECT_EQ(u8(String("{}, {}, {}").format_entries(two, "{}")), "a, b, {}");
	EXPECT_EQ(u8(String("$0 $1").format_entries(two, "$_")), "a b");

	Vector<StringFormatEntry> named;
	named.push_back(keyed("name", "Ann"));
	EXPECT_EQ(u8(String("Hi {name}, {name}!").format_entries(named, "{_}")), "Hi Ann, Ann!");
	EXPECT_EQ(u8(String("Hi {other}").format_entries(named, "{_}")), "Hi {other}");
	const String unchanged = "Hi {other}";
	EXPECT_EQ(unchanged.format_entries(named, "{_}").ptr(), unchanged.ptr());
}

TEST(StringFormat, FormatStripsQuotes) {
	Vector<StringFormatEntry> entries;
	// Quotes come off the key as well as the value, so this entry fills {q}. The lone quote mark
	// in the next entry becomes an empty text.
	entries.push_back(keyed("\"q\"", "\"quoted\""));
	entries.push_back(keyed("lone", "\""));
	EXPECT_EQ(u8(String("{q}|{lone}|").format_entries(entries, "{_}")), "quoted||");
}

TEST(StringFormat, FormatFillsTheValuesInTurn) {
	// A value holding placeholder text is filled by the values after it.
	Vector<StringFormatEntry> entries;
	entries.push_back(positional(0, "{1}"));
	entries.push_back(positional(1, "x"));
	EXPECT_EQ(u8(String("{0}").format_entries(entries, "{_}")), "x");
	// The first entry makes "{1}{1}" of this text, and the second then fills both.
	EXPECT_EQ(u8(String("{0}{1}").format_entries(entries, "{_}")), "xx");

	Vector<StringFormatEntry> ordered;
	// This entry writes "{}" into the first placeholder, where the second entry finds it again, so
	// "b" lands there and the last "{}" stays.
	ordered.push_back(positional(0, "{}"));
	ordered.push_back(positional(1, "b"));
	EXPECT_EQ(u8(String("{} {}").format_entries(ordered, "{}")), "b {}");
}

TEST(StringFormat, Bigrams) {
	const Vector<String> b = String("abc").bigrams();
	ASSERT_EQ(b.size(), 2);
	EXPECT_EQ(u8(b[0]), "ab");
	EXPECT_EQ(u8(b[1]), "bc");
	// A text of n characters has n - 1 pairs, so fewer than two characters give none.
	EXPECT_EQ(String("a").bigrams().size(), 0);
	EXPECT_EQ(String().bigrams().size(), 0);
}

TEST(StringFormat, Similarity) {
	// Equal texts score 1 even when both are empty and have no pairs to compare.
	EXPECT_FLOAT_EQ(String().similarity(String()), 1.0f);
	EXPECT_FLOAT_EQ(String("abc").similarity("abc"), 1.0f);
	EXPECT_FLOAT_EQ(String("a").similarity("b"), 0.0f);
	EXPECT_FLOAT_EQ(String("ab").similarity("a"), 0.0f);
	// The score is twice the matches divided by the pairs of both texts. "night" and "nacht" have
	// four pairs each and share "ht", so 2 * 1 / 8 = 0.25.
	EXPECT_FLOAT_EQ(String("night").similarity("nacht"), 0.25f);
	// Each pair of the first text counts wherever the other has it, repeats too.
	EXPECT_FLOAT_EQ(String("aaa").similarity("aa"), 4.0f / 3.0f);
	// The result depends on which text comes first: here one pair matches, 2 * 1 / 3, while the
	// line above has two matches, 2 * 2 / 3.
	EXPECT_FLOAT_EQ(String("aa").similarity("aaa"), 2.0f / 3.0f);
}

TEST(StringFormat, TranslationWithoutServerKeepsText) {
	EXPECT_EQ(u8(RTR("Open File")), "Open File");
}
