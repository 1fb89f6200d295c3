/*
 * Appends narrow literals, String values and single characters to StringBuilder and StringBuffer,
 * then compares what as_string() gives with a std::string grown alongside or with single character
 * values. Texts go through u8 for comparison, while bytes above 0x7F are checked as wchar_t, since
 * their sign is what matters. The StringBuffer tests choose lengths on both sides of the inline
 * capacity, so that the same text is read inline and from the heap.
 */
#include "core/string_buffer.h"
#include "core/string_builder.h"
#include "support/string_test_util.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tandu_test::u8;

} // namespace

TEST(StringBuilder, JoinsPiecesInOrder) {
	StringBuilder empty;
	EXPECT_EQ(u8(empty.as_string()), "");
	empty.append(String()).append("");
	EXPECT_EQ(u8(empty.as_string()), "");

	StringBuilder b;
	b.append("ab").append(String("cd")).append("");
	EXPECT_EQ(u8(b.as_string()), "abcd");
	EXPECT_EQ(u8(b.as_string()), "abcd"); // the builder is unchanged
	b.append(String::utf8("é"));
	EXPECT_EQ(u8(b.as_string()), "abcdé");
}

TEST(StringBuilder, HandedOutTextStaysUnchanged) {
	StringBuilder b;
	b.append("abc");
	const String first = b.as_string();
	// Past the first blocks' capacities, so the appends grow the block.
	std::string expected = "abc";
	for (int i = 0; i < 100; i++) {
		b.append(String("0123456789"));
		expected += "0123456789";
	}
	const String second = b.as_string();
	// Appended after second was handed out, so a result sharing the builder's storage would show
	// the extra character.
	b.append("!");
	EXPECT_EQ(u8(first), "abc");
	EXPECT_EQ(u8(second), expected);
	EXPECT_EQ(u8(b.as_string()), expected + "!");
}

TEST(StringBuilder, WidensBytesWithSign) {
	StringBuilder b;
	b.append("\xE9");
	EXPECT_EQ(b.as_string(), String("\xE9"));
	// 0xE9 read as a signed byte is 233 - 256 = -23.
	EXPECT_EQ(b.as_string()[0], (wchar_t)-23);

	// Runs long enough to be widened many bytes at a time, high bytes at
	// every place in a run and in the tail after it.
	for (int length : { 15, 16, 17, 33, 40 }) {
		for (int high = 0; high < length; high++) {
			std::string bytes;
			for (int i = 0; i < length; i++) {
				// High bytes run from 0x80 to 0xA7 (i at most 39), so each is negative as a signed
				// char and none is a NUL that would cut c_str() short.
				bytes += (char)(i == high ? 0x80 + i : 'a' + i % 26);
			}
			StringBuilder run;
			// The leading "<" shifts the run by one place, hence length + 1 and out[i + 1] below.
			run.append("<").append(bytes.c_str());
			const String out = run.as_string();
			ASSERT_EQ(out.length(), length + 1);
			for (int i = 0; i < length; i++) {
				// The signed char cast fixes the expected sign even where plain char is unsigned:
				// 0x80 must give -128.
				EXPECT_EQ(out[i + 1], (wchar_t)(signed char)bytes[i]) << "length " << length << ", byte " << i;
			}
		}
	}
}

TEST(StringBuffer, StaysInlineUntilFull) {
	StringBuffer<64> buffer;
	std::string expected;
	for (int i = 0; i < 62; i++) {
		buffer.append((wchar_t)('a' + i % 26));
		expected += (char)('a' + i % 26);
	}
	EXPECT_EQ(u8(buffer.as_string()), expected);
	buffer.append('z'); // the 63rd character moves the text to the heap
	expected += 'z';
	EXPECT_EQ(u8(buffer.as_string()), expected);
	buffer.append(String("tail"));
	expected += "tail";
	EXPECT_EQ(u8(buffer.as_string()), expected);
}

TEST(StringBuffer, AppendsTextOfEveryKind) {
	const std::string s62(62, 'x');
	StringBuffer<64> inline_text;
	inline_text.append(s62.c_str());
	EXPECT_EQ(u8(inline_text.as_string()), s62);

	const std::string s63(63, 'y');
	StringBuffer<64> heap_text;
	heap_text.append(s63.c_str());
	EXPECT_EQ(u8(heap_text.as_string()), s63);

	StringBuffer<4> tiny;
	// Five characters result: the euro sign's three UTF-8 bytes decode to one at index 2, while
	// the raw byte at index 4 is only widened.
	tiny.append("ab").append(String::utf8("€")).append('c').append("\xE9");
	const String out = tiny.as_string();
	ASSERT_EQ(out.length(), 5);
	EXPECT_EQ(out[2], (wchar_t)0x20AC);
	EXPECT_EQ(out[4], (wchar_t)-23);
}

TEST(StringBuffer, ResultsStayIndependent) {
	StringBuffer<4> buffer;
	buffer.append("abcdef");
	const String first = buffer.as_string();
	EXPECT_EQ(u8(buffer.as_string()), u8(first));
	buffer.append("gh");
	EXPECT_EQ(u8(first), "abcdef");
	EXPECT_EQ(u8(buffer.as_string()), "abcdefgh");
}

// One buffer reused for text after text, as a tokenizer does: each length
// after each other, inline and on the heap, read in place and as a string.
TEST(StringBuffer, ClearedBuffersTakeTextOfAnyLengthAgain) {
	// Long texts precede short ones, so a clear after heap use is covered, and 0 checks that
	// nothing is left behind.
	const int lengths[] = { 70, 2, 11, 20, 3, 100, 63, 64, 1, 200, 0, 5 };
	StringBuffer<8> small;
	StringBuffer<64> usual;
	for (int length : lengths) {
		SCOPED_TRACE(length);
		std::string expected;
		small.clear();
		usual.clear();
		for (int i = 0; i < length; i++) {
			// The length shifts the pattern, so stale text shows: length 70 starts with 's', the
			// following length 2 with 'c'.
			const char c = (char)('a' + (i * 7 + length) % 26);
			small.append((wchar_t)c);
			usual.append((wchar_t)c);
			expected += c;
		}
		ASSERT_EQ(small.length(), length);
		ASSERT_EQ(usual.length(), length);
		EXPECT_EQ(u8(String(usual.ptr(), usual.length())), expected);
		EXPECT_EQ(u8(small.as_string()), expected);
		EXPECT_EQ(u8(usual.as_string()), expected);
		// A text appended whole lands after what is there.
		usual.append(small.ptr(), small.length());
		EXPECT_EQ(u8(usual.as_string()), expected + expected);
	}
}

TEST(StringBuffer, ReadsNumbers) {
	StringBuffer<64> i;
	i.append("123");
	EXPECT_EQ(i.as_int(), 123);
	StringBuffer<64> d;
	d.append("1.5e3");
	EXPECT_DOUBLE_EQ(d.as_double(), 1500.0);
	StringBuffer<4> big;
	// Eleven characters outgrow the inline space, and the value does not fit in 32 bits.
	big.append("-9876543210");
	EXPECT_EQ(big.as_int(), -9876543210LL);
}

TEST(StringBuilder, TextEndsAtAPieceWithANul) {
	String with_nul("ab");
	with_nul += (CharType)0;
	with_nul += (CharType)'c';
	StringBuilder b;
	// The NUL ends the whole result, not just its piece: 'c' and the later "z" are both lost,
	// leaving four characters.
	b.append("xy").append(with_nul).append("z");
	EXPECT_EQ(u8(b.as_string()), "xyab");
	EXPECT_EQ(b.as_string().length(), 4);

	String nul_first = String::chr('q');
	// Overwriting the only character makes a String that starts with NUL, so even the "z" after it
	// must not appear.
	nul_first.set(0, 0);
	StringBuilder c;
	c.append(nul_first).append("z");
	EXPECT_TRUE(c.as_string().empty());
}
