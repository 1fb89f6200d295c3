// Text keeps its characters through every form it is saved in: UTF-8 bytes,
// JSON and the text notation, typed or written as "\u" escapes.

#include "core/io/json.h"
#include "core/os/file_access.h"
#include "core/variant_parser.h"

#include "support/test_os.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>

using namespace tandu_test;

namespace {

// Copies by length, not up to the first zero byte. The CharString is kept in a variable because
// get_data() points into it.
std::string unicode_round_trip_bytes(const String &p_text) {
	CharString cs = p_text.utf8();
	return std::string(cs.get_data(), cs.length());
}

// Appends raw values without going through the UTF-8 decoder, so a test can build strings that
// hold lone surrogates or values beyond Unicode.
String from_chars(std::initializer_list<CharType> p_chars) {
	String s;
	for (CharType c : p_chars) {
		s += c;
	}
	return s;
}

// The value the text notation reads from p_bytes saved in a file.
Variant parse_notation_file(const std::string &p_bytes, Error &r_err) {
	TempDir dir;
	std::string path = dir.write("value.txt", p_bytes);
	FileAccess *f = FileAccess::open(String::utf8(path.c_str()), FileAccess::READ, &r_err);
	// On a failed open r_err already holds the reason, and the caller gets an empty Variant.
	if (!f) {
		return Variant();
	}
	VariantParser::StreamFile sf;
	sf.file = f;
	Variant value;
	String message;
	int line = 1;
	r_err = VariantParser::parse(&sf, value, message, line);
	// The stream only borrows the file pointer, so the file may be freed only once parse has
	// returned.
	memdelete(f);
	return value;
}

// Feeds the parser characters that are already decoded, while parse_notation_file gives it raw
// bytes. Running both shows that the two kinds of stream agree.
Variant parse_notation_string(const String &p_text, Error &r_err) {
	VariantParser::StreamString ss;
	ss.text = p_text;
	Variant value;
	String message;
	int line = 1;
	r_err = VariantParser::parse(&ss, value, message, line);
	return value;
}

Variant parse_json(const String &p_text, Error &r_err) {
	Variant value;
	String message;
	int line = 0;
	r_err = JSON::parse(p_text, value, message, line);
	return value;
}

const CharType EMOJI = 0x1F600;
// Takes the place of each surrogate that has no partner. In UTF-8 it is the three bytes EF BF BD.
const CharType REPLACEMENT = 0xFFFD;

struct Case {
	const char *name;
	// The body of a quoted literal, as UTF-8 bytes: typed characters or escapes.
	const char *literal;
	String expected;
};

const Case cases[] = {
	{ "ascii", "plain text", "plain text" },
	{ "two bytes typed", "caf\xC3\xA9", from_chars({ 'c', 'a', 'f', 0xE9 }) },
	{ "two bytes escaped", "caf\\u00e9", from_chars({ 'c', 'a', 'f', 0xE9 }) },
	{ "three bytes typed", "\xE2\x82\xAC", from_chars({ 0x20AC }) },
	{ "three bytes escaped", "\\u20AC", from_chars({ 0x20AC }) },
	{ "emoji typed", "a\xF0\x9F\x98\x80z", from_chars({ 'a', EMOJI, 'z' }) },
	{ "emoji escaped", "a\\ud83d\\ude00z", from_chars({ 'a', EMOJI, 'z' }) },
	{ "emoji escaped upper case", "\\uD83D\\uDE00", from_chars({ EMOJI }) },
	{ "largest code point escaped", "\\udbff\\udfff", from_chars({ 0x10FFFF }) },
	{ "lone high surrogate", "a\\ud83db", from_chars({ 'a', REPLACEMENT, 'b' }) },
	{ "lone high surrogate at the end", "a\\ud83d", from_chars({ 'a', REPLACEMENT }) },
	{ "lone low surrogate", "\\ude00x", from_chars({ REPLACEMENT, 'x' }) },
	{ "two high surrogates then a low", "\\ud83d\\ud83d\\ude00", from_chars({ REPLACEMENT, EMOJI }) },
	{ "high surrogate then another escape", "\\ud83d\\n", from_chars({ REPLACEMENT, '\n' }) },
	{ "high surrogate then a typed character", "\\ud83d\xC3\xA9", from_chars({ REPLACEMENT, 0xE9 }) },
};

TEST(UnicodeRoundTrip, EscapesAndTypedTextReadAsTheirCharacters) {
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// A quoted string is valid in both JSON and the text notation, so one literal serves all
		// three readers.
		std::string quoted = std::string("\"") + c.literal + "\"";
		Error err;

		Variant json = parse_json(String::utf8(quoted.c_str()), err);
		ASSERT_EQ(err, OK);
		EXPECT_EQ(String(json), c.expected);

		Variant from_string = parse_notation_string(String::utf8(quoted.c_str()), err);
		ASSERT_EQ(err, OK);
		EXPECT_EQ(String(from_string), c.expected);

		Variant from_file = parse_notation_file(quoted, err);
		ASSERT_EQ(err, OK);
		EXPECT_EQ(String(from_file), c.expected);
	}
}

// Parsed, printed, saved as UTF-8 and read again, every string comes back whole.
TEST(UnicodeRoundTrip, SavedTextReadsBackTheSame) {
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const String &text = c.expected;
		Error err;

		String decoded;
		// parse_utf8 returns true on failure, hence the ASSERT_FALSE.
		ASSERT_FALSE(decoded.parse_utf8(text.utf8().get_data()));
		EXPECT_EQ(decoded, text);

		std::string json_bytes = unicode_round_trip_bytes(JSON::print(text));
		Variant json = parse_json(String::utf8(json_bytes.c_str()), err);
		ASSERT_EQ(err, OK);
		EXPECT_EQ(String(json), text);

		String notation;
		ASSERT_EQ(VariantWriter::write_to_string(text, notation), OK);
		// The notation goes through a real file, so the bytes written are decoded by the file
		// stream and not by String::utf8.
		Variant from_file = parse_notation_file(unicode_round_trip_bytes(notation), err);
		ASSERT_EQ(err, OK);
		EXPECT_EQ(String(from_file), text);
	}
}

// What UTF-8 cannot carry is written as U+FFFD, so that the decoder takes
// back everything the encoder writes; a surrogate pair is the one character.
TEST(UnicodeRoundTrip, EncoderWritesOnlyWhatTheDecoderTakes) {
	struct EncodeCase {
		String text;
		const char *utf8;
	};
	// A pair in the right order becomes one four-byte sequence; in reverse order, 0xDC00 before
	// 0xD800, each half is replaced by itself. 0x110000 is the first value past the last code
	// point, 0x10FFFF. The literal before "b" is split because b is a hex digit and would
	// otherwise be read as part of \xBD.
	const EncodeCase encode_cases[] = {
		{ from_chars({ 0xD83D, 0xDE00 }), "\xF0\x9F\x98\x80" },
		{ from_chars({ 'a', 0xD800, 'b' }), "a\xEF\xBF\xBD" "b" },
		{ from_chars({ 0xDC00, 0xD800 }), "\xEF\xBF\xBD\xEF\xBF\xBD" },
		{ from_chars({ 0xD83D }), "\xEF\xBF\xBD" },
		{ from_chars({ 0x10FFFF }), "\xF4\x8F\xBF\xBF" },
		{ from_chars({ 0x110000 }), "\xEF\xBF\xBD" },
		{ from_chars({ 0x7FFFFFFF }), "\xEF\xBF\xBD" },
		{ from_chars({ -1 }), "\xEF\xBF\xBD" },
	};
	for (const EncodeCase &c : encode_cases) {
		std::string written = unicode_round_trip_bytes(c.text);
		EXPECT_EQ(written, c.utf8);
		String back;
		// Created after the encoding, so it watches the decoder alone, which must accept the bytes
		// without printing anything.
		ReportCapture capture;
		EXPECT_FALSE(back.parse_utf8(written.c_str(), (int)written.size()));
		EXPECT_EQ(capture.printed, "");
	}
}

} // namespace
