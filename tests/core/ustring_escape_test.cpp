/*
 * Checks how String turns text into C, JSON, XML and percent escapes and back, then its
 * hexadecimal output and its MD5 and SHA-256 digests. Tables pair an input with the exact text
 * expected, compared as UTF-8 through u8. Many rows hold malformed input, since the decoders
 * differ in what they skip, drop or leave alone. Round trips test an encoder against its decoder,
 * and the digests are compared with published values.
 */
#include "core/ustring.h"
#include "core/vector.h"

#include "support/string_test_util.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tandu_test::u8;

// Appends the codes one by one as characters, so control characters can be written as plain
// numbers.
String from_codes(std::initializer_list<int> p_codes) {
	String s;
	for (int c : p_codes) {
		s += (wchar_t)c;
	}
	return s;
}

} // namespace

TEST(StringEscape, CEscapes) {
	EXPECT_EQ(u8(String("\\").c_escape()), "\\\\");
	EXPECT_EQ(u8(String("\t").c_escape()), "\\t");
	EXPECT_EQ(u8(String("?").c_escape()), "\\?");
	EXPECT_EQ(u8(String("a\"b'c").c_escape()), "a\\\"b\\'c");
	EXPECT_EQ(u8(String("\a\b\f\n\r\v").c_escape()), "\\a\\b\\f\\n\\r\\v");
	// The multiline form keeps the newline and tab as they are and escapes the quote and the
	// backslash.
	EXPECT_EQ(u8(String("a\n\t\"\\").c_escape_multiline()), "a\n\t\\\"\\\\");
}

TEST(StringEscape, CUnescapeReplacesOneEscapeAfterAnother) {
	struct Case {
		const char *text;
		const char *expected;
	};
	// In the first row the text is two backslashes and an n. The newline step takes the second
	// backslash with the n, which leaves one backslash before a real newline.
	const Case cases[] = {
		// The steps run one after another over the whole text, the escaped
		// backslash last: its second backslash still starts an escape.
		{ "\\\\n", "\\\n" },
		{ "\\\\", "\\" },
		{ "a\\nb", "a\nb" },
		{ "\\a\\b\\f\\n\\r\\t\\v", "\a\b\f\n\r\t\v" },
		{ "\\'\\\"\\?", "'\"?" },
		{ "\\x\\", "\\x\\" }, // unknown escapes stay
		{ "plain", "plain" },
		{ "", "" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(u8(String(c.text).c_unescape()), c.expected) << c.text;
	}
	// Texts without an escaped backslash before an escape letter come back.
	for (const char *t : { "line\nbreak\ttab", "\a\b\f\n\r\t\v'\"?\\", "plain" }) {
		EXPECT_EQ(u8(String(t).c_escape().c_unescape()), t) << t;
	}
}

TEST(StringEscape, JsonEscapeReplacesItsEightCharacters) {
	EXPECT_EQ(u8(String("a\"b\\c").json_escape()), "a\\\"b\\\\c");
	EXPECT_EQ(u8(String("\b\f\n\r\t").json_escape()), "\\b\\f\\n\\r\\t");
	EXPECT_EQ(u8(from_codes({ 0x0B }).json_escape()), "\\v");
	// Other control characters, "/" and non-ASCII pass unchanged.
	EXPECT_EQ(u8(from_codes({ 0x01, 0x1F }).json_escape()), u8(from_codes({ 0x01, 0x1F })));
	EXPECT_EQ(u8(String::utf8("/é€").json_escape()), "/é€");
}

TEST(StringEscape, Xml) {
	// Quotes pass unchanged unless the flag is set. An ampersand is escaped even when it already
	// begins an entity, so escaping twice needs unescaping twice.
	EXPECT_EQ(u8(String("<a & 'b' \"c\">").xml_escape()), "&lt;a &amp; 'b' \"c\"&gt;");
	EXPECT_EQ(u8(String("'\"").xml_escape(true)), "&apos;&quot;");
	EXPECT_EQ(u8(String("&lt;").xml_escape()), "&amp;lt;");
	EXPECT_EQ(u8(String("&amp;lt;").xml_unescape()), "&lt;"); // one level only

	struct Case {
		const char *text;
		const char *expected;
	};
	// Because digits are read as hexadecimal, "&#65;" is 0x65, the letter e, and "&#38" is 0x38,
	// the digit 8. In "&#4z1;" the z is skipped, which leaves 0x41, the letter A.
	const Case cases[] = {
		{ "&gt;&lt;&amp;&quot;&apos;", "><&\"'" },
		// The digits of a reference are always hexadecimal; others are skipped.
		{ "&#41;", "A" },
		{ "&#x41;", "A" },
		{ "&#X41;", "A" },
		{ "&#65;", "e" },
		{ "&#e9;t&#xe9;", "été" },
		{ "&#4z1;", "A" },
		{ "&#41", "A" }, // the end of the text closes a reference
		// A reference takes at least four characters, the "&" counted.
		{ "&#5", "&#5" },
		{ "x&#5", "x&#5" },
		{ "&#x", "&#x" },
		{ "&#38", "8" },
		{ "&#41;&#42;", "AB" },
		{ "&gt", "&gt" },
		{ "&GT;", "&GT;" },
		{ "a & b", "a & b" },
		{ "&", "&" },
		{ "", "" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(u8(String::utf8(c.text).xml_unescape()), c.expected) << c.text;
	}
	// A reference without digits is U+0000, kept inside the text.
	const String zero = String("&#;x").xml_unescape();
	// The length is asserted first, so the two reads below stay inside the text.
	ASSERT_EQ(zero.length(), 2);
	EXPECT_EQ(zero[0], 0);
	EXPECT_EQ(zero[1], 'x');
	const String no_digits = String("&#zz;").xml_unescape();
	ASSERT_EQ(no_digits.length(), 1);
	EXPECT_EQ(no_digits[0], 0);
	// Escaping with quotes and unescaping gives the text back.
	const String round = String::utf8("<\"x\" & 'y'>");
	EXPECT_EQ(u8(round.xml_escape(true).xml_unescape()), u8(round));
}

TEST(StringEscape, PercentEncoding) {
	const String text = String::utf8(" +\né-._~aZ9");
	// The UTF-8 bytes are encoded, so é becomes C3 and A9. The two encoders differ in the case of
	// their hex digits, and each is paired below with its own decoder, because http_unescape
	// leaves "%c3%a9" as it is.
	EXPECT_EQ(u8(text.http_escape()), "%20%2B%0A%C3%A9-._~aZ9");
	EXPECT_EQ(u8(text.percent_encode()), "%20%2b%0a%c3%a9-._~aZ9");
	EXPECT_EQ(u8(text.http_escape().http_unescape()), u8(text));
	EXPECT_EQ(u8(text.percent_encode().percent_decode()), u8(text));
}

TEST(StringEscape, HttpUnescape) {
	struct Case {
		const char *text;
		const char *expected;
	};
	// After the percent sign, a small c or a G leaves the text alone. In "%4G" the first digit is
	// accepted and the second is not, and just the percent sign is lost; "%4" is too short and
	// stays.
	const Case cases[] = {
		{ "%C3%A9", "é" },
		{ "%c3%a9", "%c3%a9" },
		{ "%G1", "%G1" },
		{ "%4G", "4G" },
		{ "%4", "%4" },
		{ "a+b", "a+b" },
		{ "%41%42", "AB" },
		{ "é%20x", "é x" }, // text that was never escaped survives
	};
	for (const Case &c : cases) {
		EXPECT_EQ(u8(String::utf8(c.text).http_unescape()), c.expected) << c.text;
	}
}

TEST(StringEscape, PercentDecode) {
	struct Case {
		const char *text;
		const char *expected;
	};
	// Unlike http_unescape, this decoder takes hex digits of either case. The percent sign of
	// "%zz" is dropped, and a decoded zero byte ends the result, so "a%00b" gives "a".
	const Case cases[] = {
		{ "%c3%a9", "é" },
		{ "%C3%A9", "é" },
		{ "%zz", "zz" },
		{ "%4", "%4" },
		{ "a%00b", "a" },
		{ "a+b", "a+b" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(u8(String::utf8(c.text).percent_decode()), c.expected) << c.text;
	}
}

TEST(StringEscape, StripEscapes) {
	// Control characters are removed at the ends; the newline between a and b stays.
	EXPECT_EQ(u8(String("\ta\nb\r").strip_escapes()), "a\nb");
	EXPECT_EQ(u8(String("\t\n").strip_escapes()), "");
	const String s = "a b";
	EXPECT_EQ(s.strip_escapes().ptr(), s.ptr());
}

TEST(StringEscape, HexRenderings) {
	const uint8_t bytes[] = { 0x00, 0x0f, 0xa5, 0xff };
	EXPECT_EQ(u8(String::hex_encode_buffer(bytes, 4)), "000fa5ff");
	EXPECT_EQ(u8(String::hex_encode_buffer(bytes, 0)), "");
	EXPECT_EQ(u8(String::hex_encode_buffer(bytes, -1)), "");
	uint8_t digest[16];
	for (int i = 0; i < 16; i++) {
		// 17 is 0x11, so byte i shows as a doubled digit: 10 * 17 = 170 gives "aa". A swapped byte
		// or a lost leading zero would show at once.
		digest[i] = (uint8_t)(i * 17);
	}
	EXPECT_EQ(u8(String::md5(digest)), "00112233445566778899aabbccddeeff");
}

// The test suites published with the algorithms: RFC 1321 appendix A.5 for
// MD5, the FIPS 180-4 examples (and the empty message) for SHA-256.
TEST(StringEscape, Md5MatchesRfc1321) {
	struct Case {
		const char *text;
		const char *digest;
	};
	const Case cases[] = {
		{ "", "d41d8cd98f00b204e9800998ecf8427e" },
		{ "a", "0cc175b9c0f1b6a831c399e269772661" },
		{ "abc", "900150983cd24fb0d6963f7d28e17f72" },
		{ "message digest", "f96b697d7cb7938d525a2f31aaf161d0" },
		{ "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b" },
		{ "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f" },
		{ "12345678901234567890123456789012345678901234567890123456789012345678901234567890", "57edf4a22be3c955ac49da2e2107b67a" },
	};
	for (const Case &c : cases) {
		const String s = c.text;
		EXPECT_EQ(u8(s.md5_text()), c.digest) << c.text;
		const Vector<uint8_t> buffer = s.md5_buffer();
		// md5 receives a bare pointer without a length, so the 16 bytes have to be confirmed
		// before it reads them.
		ASSERT_EQ(buffer.size(), 16);
		EXPECT_EQ(u8(String::md5(buffer.ptr())), c.digest);
	}
}

TEST(StringEscape, Sha256MatchesFips180) {
	struct Case {
		const char *text;
		const char *digest;
	};
	const Case cases[] = {
		{ "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
		{ "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
		{ "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1" },
	};
	for (const Case &c : cases) {
		const String s = c.text;
		EXPECT_EQ(u8(s.sha256_text()), c.digest) << c.text;
		const Vector<uint8_t> buffer = s.sha256_buffer();
		// The call below is told to read 32 bytes, which must not exceed what the buffer holds.
		ASSERT_EQ(buffer.size(), 32);
		EXPECT_EQ(u8(String::hex_encode_buffer(buffer.ptr(), 32)), c.digest);
	}
	// One million "a": the long-message example.
	String million;
	// The size counts the closing zero, so a million characters take 1000001 elements. The write
	// pointer is fetched after the resize, because resizing may move the block.
	ASSERT_EQ(million.resize(1000001), OK);
	wchar_t *w = million.ptrw();
	for (int i = 0; i < 1000000; i++) {
		w[i] = 'a';
	}
	// The last element is the terminator and not part of the hashed message.
	w[1000000] = 0;
	EXPECT_EQ(u8(million.sha256_text()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(StringEscape, DigestsHashUtf8Bytes) {
	// U+00E9 is hashed as its two UTF-8 bytes C3 A9.
	const String s = String::utf8("é");
	EXPECT_EQ(u8(s.md5_text()), "66ddcd97cfdeabb2f6fb8a999b4bc76f");
	EXPECT_EQ(u8(s.sha256_text()), "4a99557e4033c3539de2eb65472017cad5f9557f7a0625a09f1c3f6e2ba69c4c");
}
