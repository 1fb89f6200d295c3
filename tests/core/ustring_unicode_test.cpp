/*
 * Checks the conversion between String and UTF-8 in both directions, along with the narrower ascii
 * form and the text that reaches an error report. Encoded output is compared byte for byte,
 * decoded text by code point or as a whole string, and one mixed text makes the round trip.
 * parse_utf8 returns true on failure, so EXPECT_FALSE marks the inputs that decode.
 */
#include "core/ustring.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tandu_test::ReportCapture;

namespace {

// Takes the length from the CharString instead of looking for a terminator, so a NUL inside the
// encoded bytes would show in a comparison and not cut it short.
std::string ustring_unicode_bytes(const CharString &p_cs) {
	return std::string(p_cs.get_data(), p_cs.length());
}

} // namespace

TEST(StringUnicode, EncodesUpToFourBytes) {
	struct Case {
		CharType c;
		const char *utf8;
	};
	const Case cases[] = {
		{ 0x41, "\x41" },
		{ 0xE9, "\xC3\xA9" },
		{ 0x20AC, "\xE2\x82\xAC" },
		{ 0x1F600, "\xF0\x9F\x98\x80" },
		{ 0x10FFFF, "\xF4\x8F\xBF\xBF" },
		// Past U+10FFFF, UTF-8 carries nothing: the replacement character.
		{ 0x3FFFFFF, "\xEF\xBF\xBD" },
		{ 0x7FFFFFFF, "\xEF\xBF\xBD" },
	};
	for (const Case &c : cases) {
		CharString cs = String::chr(c.c).utf8();
		EXPECT_EQ(ustring_unicode_bytes(cs), c.utf8) << std::hex << c.c;
		// size() counts the closing zero as well: U+20AC takes three bytes, so its size is 4.
		EXPECT_EQ(cs.size(), (int)strlen(c.utf8) + 1);
	}
	// The final 0 ends the text. Each negative value becomes the three-byte replacement character,
	// so the two give six bytes.
	CharType negatives[] = { -1, -100, 0 };
	EXPECT_EQ(ustring_unicode_bytes(String(negatives).utf8()), "\xEF\xBF\xBD\xEF\xBF\xBD");
	// An empty string encodes to no storage at all, not to a lone terminator, which would make the
	// size 1.
	EXPECT_EQ(String().utf8().size(), 0);
}

TEST(StringUnicode, DecodesWellFormedText) {
	String s;
	// The leading byte order mark is dropped. The literal is split because a hex escape swallows
	// every hex digit that follows, so "\xBFA" would be read as one escape.
	EXPECT_FALSE(s.parse_utf8("\xEF\xBB\xBF" "A"));
	EXPECT_EQ(s, "A");
	EXPECT_FALSE(s.parse_utf8("\xEF\xBB\xBF", 3));
	EXPECT_TRUE(s.empty());
	EXPECT_EQ(s.ptr(), nullptr);

	// Decoding ends at the first NUL even though the given length of 5 reaches past it.
	EXPECT_FALSE(s.parse_utf8("ab\0cd", 5));
	EXPECT_EQ(s, "ab");
	s = "x";
	// A zero length succeeds and clears the old "x", unlike the null pointer further down, which
	// fails and keeps the text.
	EXPECT_FALSE(s.parse_utf8("abc", 0));
	EXPECT_TRUE(s.empty());

	const char *text = "h\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF";
	String decoded = String::utf8(text);
	// Each code point takes one element, even past U+FFFF. The single-byte h and the three spaces
	// sit at 0, 2, 4 and 6.
	ASSERT_EQ(decoded.length(), 8);
	EXPECT_EQ(decoded[1], 0xE9);
	EXPECT_EQ(decoded[3], 0x20AC);
	EXPECT_EQ(decoded[5], 0x1F600);
	EXPECT_EQ(decoded[7], 0x10FFFF);
	EXPECT_EQ(ustring_unicode_bytes(decoded.utf8()), text);

	String unchanged("keep");
	EXPECT_TRUE(unchanged.parse_utf8(nullptr));
	EXPECT_EQ(unchanged, "keep");
}

// Every refusal prints one line and leaves the string as it was.
TEST(StringUnicode, RefusesMalformedText) {
	struct Case {
		std::string input;
		const char *reason;
	};
	const Case cases[] = {
		{ "\xC0\x80", "overlong rejected" },
		{ "\xC1\xBF", "overlong rejected" },
		{ "\x80", "invalid skip" },
		{ "a\xFE", "invalid skip" },
		{ "\xFF", "invalid skip" },
		{ "\xE2\x82", "no space left" },
		{ "\xC3\x41", "invalid utf8" },
		// Overlong forms of every length.
		{ "\xE0\x80\x80", "invalid utf8 overlong" },
		{ "\xE0\x81\x80", "invalid utf8 overlong" },
		{ "\xE0\x9F\xBF", "invalid utf8 overlong" },
		{ "\xF0\x80\x80\x80", "invalid utf8 overlong" },
		{ "\xF0\x8F\xBF\xBF", "invalid utf8 overlong" },
		// Five- and six-byte forms below their range would smuggle in
		// characters (a NUL, a line feed) that the text does not show.
		{ "\xF8\x80\x80\x80\x80", "invalid utf8 overlong" },
		{ "\xF8\x80\x80\x80\x8A", "invalid utf8 overlong" },
		{ "\xF8\x80\x80\x81\xBF", "invalid utf8 overlong" },
		{ "\xF8\x87\xBF\xBF\xBF", "invalid utf8 overlong" },
		{ "\xFC\x80\x80\x80\x80\x80", "invalid utf8 overlong" },
		{ "\xFC\x80\x80\x80\x80\xA2", "invalid utf8 overlong" },
		{ "\xFC\x83\xBF\xBF\xBF\xBF", "invalid utf8 overlong" },
		{ "ok \xF8\x80\x80\x80\x80 ok", "invalid utf8 overlong" },
		// Surrogates and code points above U+10FFFF.
		{ "\xED\xA0\x80", "invalid utf8" },
		{ "\xED\xBF\xBF", "invalid utf8" },
		{ "\xF4\x90\x80\x80", "invalid utf8" },
		{ "\xF7\xBF\xBF\xBF", "invalid utf8" },
		{ "\xF8\x88\x80\x80\x80", "invalid utf8" },
		{ "\xFD\xBF\xBF\xBF\xBF\xBF", "invalid utf8" },
	};
	for (const Case &c : cases) {
		String s("before");
		ReportCapture capture;
		// The length is passed explicitly, so a truncated sequence such as E2 82 ends exactly at
		// its last byte.
		EXPECT_TRUE(s.parse_utf8(c.input.c_str(), (int)c.input.size())) << c.reason;
		EXPECT_EQ(capture.printed, std::string("Unicode error: ") + c.reason + "\n");
		EXPECT_TRUE(capture.reports.empty());
		EXPECT_EQ(s, "before");
	}
	// The largest values of each length are fine.
	EXPECT_EQ(String::utf8("\xDF\xBF")[0], 0x7FF);
	EXPECT_EQ(String::utf8("\xEF\xBF\xBF")[0], 0xFFFF);
	// U+D7FF and U+E000 are the neighbours of the surrogate range, so these two lines pin both of
	// its edges.
	EXPECT_EQ(String::utf8("\xED\x9F\xBF")[0], 0xD7FF);
	EXPECT_EQ(String::utf8("\xEE\x80\x80")[0], 0xE000);
}

TEST(StringUnicode, Ascii) {
	CharString cs = String("Ab").ascii();
	ASSERT_EQ(cs.size(), 3);
	EXPECT_EQ(cs[0], 0x41);
	EXPECT_EQ(cs[1], 0x62);
	EXPECT_EQ(cs.get_data()[2], 0);
	// Only the low byte survives: 0x141 becomes 0x41.
	EXPECT_EQ(String::chr(0x141).ascii()[0], 0x41);
	EXPECT_EQ(String().ascii().size(), 0);
}

TEST(StringUnicode, ReportsAndPrintsTakeStrings) {
	ReportCapture capture;
	String text = String::utf8("caf\xC3\xA9");
	REPORT_ERROR(text);
	ASSERT_EQ(capture.reports.size(), 1u);
	EXPECT_EQ(capture.reports[0].message, "caf\xC3\xA9");
}
