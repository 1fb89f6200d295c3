/*
 * Pins down what the script tokenizer produces, both when it scans source text and when it loads
 * the compiled byte form. A token stream is flattened into one line of text by describe and dump,
 * so a case is a plain string comparison. dump_text scans source directly, while dump_compiled
 * first turns the source into bytes and loads those, which lets the two routes be compared with
 * each other. The remaining tests check positions, misuse, the exact byte layout, and the refusal
 * of damaged or newer data. Tokenizers are created per test or per case, so no state carries over.
 */
#include "modules/rovozazu/rovozazu_tokenizer.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

typedef ROVozazuTokenizer TK;

std::string rovozazu_tokenizer_utf8(const String &p_text) {
	return std::string(p_text.utf8().get_data());
}

// One token as kind, payload and position: "Identifier(a)@1:1".
std::string describe(const ROVozazuTokenizer &p_tk, int p_offset, bool p_positions) {
	// The kind is read first because the payload getters depend on it: asking for the indent of a
	// token that is not a newline, for example, is reported as an error.
	TK::Token t = p_tk.get_token(p_offset);
	std::string s = TK::get_token_name(t);
	switch (t) {
		case TK::TK_IDENTIFIER:
			s += "(" + rovozazu_tokenizer_utf8(p_tk.get_token_identifier(p_offset)) + ")";
			break;
		case TK::TK_CONSTANT: {
			const Variant &v = p_tk.get_token_constant(p_offset);
			// The type name is printed with the value because the value alone is ambiguous: 1.e3
			// prints as float:1000, which without its type would look the same as the integer
			// 1000.
			s += "(" + rovozazu_tokenizer_utf8(Variant::get_type_name(v.get_type())) + ":" + rovozazu_tokenizer_utf8(v) + ")";
		} break;
		case TK::TK_BUILT_IN_TYPE:
			s += "(" + std::to_string(p_tk.get_token_type(p_offset)) + ")";
			break;
		case TK::TK_BUILT_IN_FUNC:
			s += "(" + std::string(ROVozazuFunctions::get_func_name(p_tk.get_token_built_in_func(p_offset))) + ")";
			break;
		case TK::TK_NEWLINE:
			s += "(" + std::to_string(p_tk.get_token_line_indent(p_offset)) + ")";
			break;
		case TK::TK_ERROR:
			s += "(" + rovozazu_tokenizer_utf8(p_tk.get_token_error(p_offset)) + ")";
			break;
		default:
			break;
	}
	if (p_positions) {
		s += "@" + std::to_string(p_tk.get_token_line(p_offset)) + ":" + std::to_string(p_tk.get_token_column(p_offset));
	}
	return s;
}

// The whole stream up to and including EOF or the first error.
std::string dump(ROVozazuTokenizer &p_tk, bool p_positions) {
	std::string out;
	// The bound keeps a tokenizer that never reaches EOF from hanging the test. A stream of more
	// than 500 tokens would be cut here and its dump would lack the final EOF.
	for (int i = 0; i < 500; i++) {
		if (!out.empty()) {
			out += " ";
		}
		out += describe(p_tk, 0, p_positions);
		// An error must end the loop just as EOF does, since a scan error repeats at the following
		// offsets and advancing would only print it again.
		TK::Token t = p_tk.get_token();
		if (t == TK::TK_EOF || t == TK::TK_ERROR) {
			break;
		}
		p_tk.advance();
	}
	return out;
}

std::string dump_text(const String &p_code, bool p_positions = false) {
	ROVozazuTokenizerText tk;
	tk.set_code(p_code);
	return dump(tk, p_positions);
}

// One source and its exact dump. In tokens, "\\n" is the printed name of the newline token, while
// "\n" in source is a real line break.
struct TokenCase {
	const char *source;
	const char *tokens;
};

// Token names need not match the source spelling: slave prints as puppet, remote as rpc and puppet
// as slave. Operators spelled two ways share a token, so && and "and" both print as 'and'.
TEST(ROVozazuTokenizerTest, TextStreams) {
	// Some rows hold rules that are easy to miss. A newline token carries the indent of the line
	// after it, with a tab and a space counting one each, so a tab and three spaces give 4.
	// Indentation before the very first token gives no newline token. An exponent needs a
	// lowercase e, so 2E5 is the integer 2 followed by the identifier E5. A minus sign is a token
	// of its own and not part of the number.
	const TokenCase cases[] = {
		{ "", "EOF" },
		{ "a = 1\n\tb", "Identifier(a) '=' Constant(int:1) '\\n'(1) Identifier(b) EOF" },
		{ "\t   x", "Identifier(x) EOF" },
		{ "a\n\t   b", "Identifier(a) '\\n'(4) Identifier(b) EOF" },
		{ "  # note\nx", "'\\n'(0) Identifier(x) EOF" },
		{ "x # end", "Identifier(x) EOF" },
		{ "x = 1 + \\\n  2", "Identifier(x) '=' Constant(int:1) '+' Constant(int:2) EOF" },
		{ "0x1F 1.e3 .5 1_000 2E5", "Constant(int:31) Constant(float:1000) Constant(float:0.5) Constant(int:1000) Constant(int:2) Identifier(E5) EOF" },
		// A sign joins a number only right after its exponent.
		{ "1e5-3", "Constant(float:100000) '-' Constant(int:3) EOF" },
		{ "1e-5-3", "Constant(float:0.00001) '-' Constant(int:3) EOF" },
		{ "0x", "Error(Invalid numeric constant: 0x)" },
		{ "1.", "Error(Invalid numeric constant: 1.)" },
		{ "1.5.3", "Error(Invalid numeric constant at '.')" },
		{ "0x1.5", "Error(Invalid numeric constant at '.')" },
		{ "00x1", "Error(Invalid numeric constant at 'x')" },
		{ "1e5e3", "Error(Invalid numeric constant at 'e')" },
		// Integer literals wrap modulo 2^64 into a signed int, decimal and hex
		// alike, so 9223372036854775808 is the smallest int.
		{ "9223372036854775807", "Constant(int:9223372036854775807) EOF" },
		{ "9223372036854775808", "Constant(int:-9223372036854775808) EOF" },
		{ "18446744073709551615 18446744073709551621", "Constant(int:-1) Constant(int:5) EOF" },
		{ "x = 99999999999999999999999999", "Identifier(x) '=' Constant(int:-2537764290115403777) EOF" },
		{ "1_000_000_000_000_000_000_000", "Constant(int:3875820019684212736) EOF" },
		{ "-9223372036854775808", "'-' Constant(int:-9223372036854775808) EOF" },
		{ "0xFFFFFFFFFFFFFFFF 0x00000000000000000001", "Constant(int:-1) Constant(int:1) EOF" },
		{ "0x10000000000000000 0x1FFFFFFFFFFFFFFFF", "Constant(int:0) Constant(int:-1) EOF" },
		{ "99999999999999999999.5", "Constant(float:100000000000000000000) EOF" },
		{ "\"a\\tb\"", "Constant(String:a\tb) EOF" },
		{ "'\\u00e9'", "Constant(String:\xc3\xa9) EOF" },
		{ "'\\u00g9'", "Error(Malformed hex constant in string)" },
		{ "'\\q'", "Error(Invalid escape sequence)" },
		{ "'ab\\", "Error(Unterminated String)" },
		{ "\"ab", "Error(Unterminated String)" },
		{ "\"a\nb\"", "Error(Unexpected EOL at String.)" },
		{ "\"\"\"a\nb\"\"\" c", "Constant(String:a\nb) Identifier(c) EOF" },
		{ "@\"a/b\" @'c'", "Constant(NodePath:a/b) Constant(NodePath:c) EOF" },
		{ "@x", "Error(Unexpected '@')" },
		{ "$Node/\"Child\"", "'$' Identifier(Node) '/' Constant(String:Child) EOF" },
		{ "slave remote puppet int len Int self PI _", "puppet rpc slave Built-In Type(2) Built-In Func(len) Identifier(Int) Self PI _ EOF" },
		{ "null true false", "Constant(Nil:Null) Constant(bool:True) Constant(bool:False) EOF" },
		{ "a && b || !c and d or not e", "Identifier(a) 'and' Identifier(b) 'or' 'not' Identifier(c) 'and' Identifier(d) 'or' 'not' Identifier(e) EOF" },
		{ "<<= >>= << >> <= >= != == -> |= &= ^= ~ ? ;", "'<<=' '>>=' '<<' '>>' '<=' '>=' '!=' '==' '->' '|=' '&=' '^=' '~' '?' ';' EOF" },
		{ "** //", "'*' '*' '/' '/' EOF" },
		{ "x \\ y", "Identifier(x) Error(Expected newline after '\\'.)" },
		{ "`", "Error(Unknown character)" },
	};
	for (const TokenCase &c : cases) {
		EXPECT_EQ(dump_text(String::utf8(c.source)), c.tokens) << c.source;
	}
}

// Identifiers and operators report the column where they start, but a number reports the column
// after it: in "a = 1" the digit is in column 5 and the token says 6. A newline token already
// belongs to the line it opens. A backslash continuation raises the line but does not restart the
// column, so the 2 in the second case is the 13th character counted from the start of the source
// and reports 2:14.
TEST(ROVozazuTokenizerTest, Positions) {
	EXPECT_EQ(dump_text("a = 1\n\tb", true), "Identifier(a)@1:1 '='@1:3 Constant(int:1)@1:6 '\\n'(1)@2:1 Identifier(b)@2:2 EOF@2:3");
	EXPECT_EQ(dump_text("x = 1 + \\\n  2", true), "Identifier(x)@1:1 '='@1:3 Constant(int:1)@1:6 '+'@1:7 Constant(int:2)@2:14 EOF@2:14");
	EXPECT_EQ(dump_text("\"\"\"a\nb\"\"\"\nc", true), "Constant(String:a\nb)@2:9 '\\n'(0)@3:1 Identifier(c)@3:1 EOF@3:2");
	EXPECT_EQ(dump_text("", true), "EOF@1:1");
}

TEST(ROVozazuTokenizerTest, CursorEndsAString) {
	String code = "\"ab";
	// This character marks the cursor. It closes the open string as a valid constant, where the
	// same text without it would be an "Unterminated String" error, and it then comes out as a
	// token of its own.
	code += CharType(0xFFFF);
	code += "c\"";
	ROVozazuTokenizerText tk;
	tk.set_code(code);
	EXPECT_EQ(describe(tk, 0, false), "Constant(String:ab)");
	EXPECT_EQ(describe(tk, 1, false), "Cursor");
}

// The letters after the bad character would scan as an identifier, yet the lookahead shows errors
// there too. Advancing must keep the message available, so a parser that has moved on can still
// report the cause.
TEST(ROVozazuTokenizerTest, ErrorRepeatsFromTheFirstToken) {
	ROVozazuTokenizerText tk;
	tk.set_code("`abc");
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(tk.get_token(i), TK::TK_ERROR);
	}
	tk.advance(3);
	EXPECT_EQ(rovozazu_tokenizer_utf8(tk.get_token_error()), "Unknown character");
}

TEST(ROVozazuTokenizerTest, MisuseIsReportedWithFallbacks) {
	ROVozazuTokenizerText tk;
	tk.set_code("a");
	EXPECT_EQ(tk.get_token(-1), TK::TK_EMPTY);
	EXPECT_EQ(tk.get_token_line(-1), 0);
	EXPECT_REPORT(EXPECT_EQ(tk.get_token(4), TK::TK_ERROR), "Condition ' p_offset >= MAX_LOOKAHEAD ' is true. returned: TK_ERROR");
	EXPECT_REPORT(EXPECT_EQ(tk.get_token(-4), TK::TK_ERROR), "Condition ' p_offset <= -MAX_LOOKAHEAD ' is true. returned: TK_ERROR");
	// The expected reports contain names from inside the tokenizer, such as tk_rb and ofs, so
	// renaming those means updating the strings here.
	EXPECT_REPORT(EXPECT_EQ(tk.get_token_line_indent(), 0), "Condition ' tk_rb[ofs].type != TK_NEWLINE ' is true. returned: 0");
	EXPECT_REPORT(tk.advance(0), "Condition ' p_amount <= 0 ' is true.");
	// The refused calls above must leave the position alone, so the first token is still current.
	EXPECT_EQ(tk.get_token(), TK::TK_IDENTIFIER);
}

TEST(ROVozazuTokenizerTest, NamesAndLiterals) {
	// The number of token kinds is part of this text, so adding or removing a kind changes it.
	// Compiled data stores kinds by number, so renumbering them also changes what existing data
	// means.
	EXPECT_REPORT(EXPECT_STREQ(TK::get_token_name(TK::TK_MAX), "<error>"), "Index p_token=98 out of size (TK_MAX=98)");
	EXPECT_STREQ(TK::get_token_name(TK::TK_NEWLINE), "'\\n'");

	// The two flags come from is_token_literal with its second argument false and then true; words
	// such as var, float and len pass the first and fail the second. The text is independent of
	// both flags: slave and class_name have a written form although neither flag is set.
	struct LiteralCase {
		const char *source;
		bool literal;
		bool literal_reserved_excluded;
		const char *text; // nullptr: no written form (reported)
	};
	const LiteralCase cases[] = {
		{ "slave", false, false, "slave" },
		{ "puppet", true, true, "puppet" },
		{ "true", true, true, "true" },
		{ "5", false, false, nullptr },
		{ "var", true, false, "var" },
		{ "class_name", false, false, "class_name" },
		{ "and", false, false, nullptr },
		{ "float", true, false, "float" },
		{ "len", true, false, "len" },
		{ "+", false, false, nullptr },
	};
	for (const LiteralCase &c : cases) {
		ROVozazuTokenizerText tk;
		tk.set_code(c.source);
		EXPECT_EQ(tk.is_token_literal(0, false), c.literal) << c.source;
		EXPECT_EQ(tk.is_token_literal(0, true), c.literal_reserved_excluded) << c.source;
		if (c.text) {
			EXPECT_EQ(rovozazu_tokenizer_utf8(tk.get_token_literal()), c.text) << c.source;
		} else {
			::tandu_test::ReportCapture capture;
			EXPECT_EQ(rovozazu_tokenizer_utf8(tk.get_token_literal()), "") << c.source;
			// The whole list is compared, so a second report would fail the case as well as a
			// missing one.
			EXPECT_EQ(capture.messages(), std::vector<std::string>{ "Method/Function Failed, returning: StringName()" }) << c.source;
		}
	}
}

// --- Compiled tokens ---

Vector<uint8_t> bytes(std::initializer_list<int> p_bytes) {
	Vector<uint8_t> v;
	for (int b : p_bytes) {
		v.push_back(uint8_t(b));
	}
	return v;
}

std::string dump_compiled(const String &p_code, bool p_positions = false) {
	Vector<uint8_t> buf = ROVozazuTokenizerBuffer::parse_code_string(p_code);
	ROVozazuTokenizerBuffer tk;
	// A load failure becomes a word that no token dump produces, so it shows up as a plain
	// mismatch in the calling test.
	if (tk.set_code_buffer(buf) != OK) {
		return "refused";
	}
	return dump(tk, p_positions);
}

TEST(ROVozazuTokenizerTest, CompiledStreamMatchesText) {
	const char *sources[] = {
		"",
		"a = 1\n\tb",
		"extends Node\nvar x = 1.5 # comment\n\nfunc _ready():\n\tprint(\"hi\", $A/B, @'c')\n\tif x and not y: return [1, 2]\n",
		"x = 1 + \\\n  2",
		"\"\"\"a\nb\"\"\"\nc",
		"slave remote puppet int len Int self PI _",
	};
	for (const char *s : sources) {
		// Positions are left out because the compiled form has no columns and would differ from
		// the text there.
		EXPECT_EQ(dump_compiled(s), dump_text(s)) << s;
	}
}

TEST(ROVozazuTokenizerTest, CompiledBytesOfASmallScript) {
	Vector<uint8_t> buf = ROVozazuTokenizerBuffer::parse_code_string("x = 1");
	// Header: magic, version 13, 1 identifier, 1 constant, 1 line, 4 tokens.
	Vector<uint8_t> expected = bytes({ 'T', 'U', 'S', 'C', 13, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0 });
	// The identifier record: length 4, "x", a zero and padding, scrambled.
	const int scramble = 0xb6;
	// The length is stored as it is; the four bytes after it are each combined with 0xb6 by
	// exclusive or. So 'x', 0x78, is stored as 0xce, and the zero bytes appear as 0xb6. The length
	// counts the terminator and the padding, which is why one letter gives 4.
	for (int b : { 4, 0, 0, 0, 'x' ^ scramble, scramble, scramble, scramble }) {
		expected.push_back(uint8_t(b));
	}
	// The constant: an encoded int 1.
	for (int b : { 2, 0, 0, 0, 1, 0, 0, 0 }) {
		expected.push_back(uint8_t(b));
	}
	// The line entry (token 0, line 1), then four one-byte tokens.
	for (int b : { 0, 0, 0, 0, 1, 0, 0, 0, int(TK::TK_IDENTIFIER), int(TK::TK_ASSIGN), int(TK::TK_CONSTANT), int(TK::TK_EOF) }) {
		// The identifier and the constant both have index 0 in their tables, and a zero payload
		// lets a token fit in one byte.
		expected.push_back(uint8_t(b));
	}
	// The size is 24 + 8 + 8 + 8 + 4 = 52 bytes. It is asserted first so that the loop cannot
	// index past the end of the shorter vector.
	ASSERT_EQ(buf.size(), expected.size());
	for (int i = 0; i < buf.size(); i++) {
		EXPECT_EQ(buf[i], expected[i]) << "byte " << i;
	}
	// A second identifier's token takes four bytes: payload 1 with the top
	// bit of the first byte set.
	Vector<uint8_t> two = ROVozazuTokenizerBuffer::parse_code_string("a b");
	int n = two.size();
	EXPECT_EQ(bytes({ two[n - 5], two[n - 4], two[n - 3], two[n - 2], two[n - 1] }).size(), 5);
	// Counting from the end, the last byte is EOF and the four before it are the token for b. Its
	// kind sits in the low seven bits of the first byte, and the payload starts in the next byte,
	// low part first.
	EXPECT_EQ(two[n - 5], 0x80 | TK::TK_IDENTIFIER);
	EXPECT_EQ(two[n - 4], 1);
	EXPECT_EQ(two[n - 1], TK::TK_EOF);
}

TEST(ROVozazuTokenizerTest, CompiledLinesAndColumns) {
	// Compiled data maps tokens to lines but holds no columns, so each column reads 0.
	EXPECT_EQ(dump_compiled("a = 1\nb = 2", true), "Identifier(a)@1:0 '='@1:0 Constant(int:1)@1:0 '\\n'(0)@2:0 Identifier(b)@2:0 '='@2:0 Constant(int:2)@2:0 EOF@2:0");
	ROVozazuTokenizerBuffer tk;
	ASSERT_EQ(tk.set_code_buffer(ROVozazuTokenizerBuffer::parse_code_string("a b c d")), OK);
	// Looking past the end quietly gives EOF, whereas advancing past it is reported and leaves the
	// position unchanged. The size of 5 in the report is the four identifiers plus EOF.
	EXPECT_EQ(tk.get_token(100), TK::TK_EOF);
	EXPECT_REPORT(tk.advance(10), "Index p_amount + token=10 out of size (tokens.size()=5)");
	EXPECT_EQ(tk.get_token(), TK::TK_IDENTIFIER);
	tk.advance(2);
	// Here a negative amount steps back: from a, two forward reaches c and one back reaches b. The
	// text tokenizer refuses amounts of zero or less.
	tk.advance(-1);
	EXPECT_EQ(rovozazu_tokenizer_utf8(tk.get_token_identifier()), "b");
}

TEST(ROVozazuTokenizerTest, WriterRefusesScanErrors) {
	// A scan error yields an empty vector, not the tokens gathered before it.
	EXPECT_REPORT(EXPECT_EQ(ROVozazuTokenizerBuffer::parse_code_string("x = \"open").size(), 0), "Method/Function Failed, returning: Vector<uint8_t>()");
}

TEST(ROVozazuTokenizerTest, DamagedCompiledFilesAreRefused) {
	Vector<uint8_t> good = ROVozazuTokenizerBuffer::parse_code_string("extends Node\nvar a = \"text\"\nfunc f(b):\n\treturn a + b\n");
	// The edits below write at fixed offsets up to 24, so the data must be long enough for them to
	// be in range.
	ASSERT_GT(good.size(), 40);

	struct Damage {
		const char *what;
		Vector<uint8_t> data;
	};
	std::vector<Damage> damaged;
	Vector<uint8_t> d = good;
	// The header takes 24 bytes, so this is one byte short.
	ASSERT_EQ(d.resize(23), OK);
	damaged.push_back({ "short header", d });
	// Each case starts again from the intact bytes, so that it contains one kind of damage and a
	// refusal can be traced to it.
	d = good;
	d.write_proxy[3] = 'X';
	damaged.push_back({ "magic", d });
	d = good;
	d.write_proxy[4] = 14;
	damaged.push_back({ "version", d });
	d = good;
	// Bytes 8 to 11 hold the identifier count, low byte first. These values make it 0x7fffffff,
	// the largest signed 32-bit number.
	d.write_proxy[8] = 0xff;
	d.write_proxy[9] = 0xff;
	d.write_proxy[10] = 0xff;
	d.write_proxy[11] = 0x7f;
	damaged.push_back({ "identifier count", d });
	d = good;
	// Byte 23 is the high byte of the token count, so 0x80 sets the sign bit.
	d.write_proxy[23] = 0x80;
	damaged.push_back({ "negative token count", d });
	d = good;
	// The header still promises the full number of tokens, but the bytes run out before the last
	// one.
	ASSERT_EQ(d.resize(good.size() - 2), OK);
	damaged.push_back({ "cut token stream", d });
	d = good;
	// Byte 24 is the first after the header, the low byte of the first identifier's length.
	d.write_proxy[24] = 0xf0;
	damaged.push_back({ "identifier length", d });
	// One identifier token, but no identifier table.
	damaged.push_back({ "identifier index", bytes({ 'T', 'U', 'S', 'C', 13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, TK::TK_IDENTIFIER }) });
	// 120 is above TK_MAX, which is 98, so no token kind has this number.
	damaged.push_back({ "token kind", bytes({ 'T', 'U', 'S', 'C', 13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 120 }) });

	for (const Damage &c : damaged) {
		::tandu_test::ReportCapture capture;
		ROVozazuTokenizerBuffer tk;
		EXPECT_NE(tk.set_code_buffer(c.data), OK) << c.what;
		// After a refusal the tokenizer must read as an empty stream, so a caller that goes on
		// reading stops at once and sees no partly loaded tokens.
		EXPECT_EQ(tk.get_token(), TK::TK_EOF) << c.what;
	}
	// A newer file is refused by the number it is newer than.
	for (const int newer : { ROVozazuTokenizerBuffer::COMPILED_TOKENS_VERSION + 1, 0x7fffffff }) {
		d = good;
		// The version is spread over four bytes, low byte first: 14 becomes 14, 0, 0, 0 and
		// 0x7fffffff becomes ff, ff, ff, 7f.
		d.write_proxy[4] = uint8_t(newer);
		d.write_proxy[5] = uint8_t(newer >> 8);
		d.write_proxy[6] = uint8_t(newer >> 16);
		d.write_proxy[7] = uint8_t(newer >> 24);
		ROVozazuTokenizerBuffer tk;
		// The 13 in this text is the current version, so raising COMPILED_TOKENS_VERSION means
		// changing it here, as well as in the headers written out by hand above.
		EXPECT_REPORT(EXPECT_EQ(tk.set_code_buffer(d), ERR_INVALID_DATA), "Condition ' version > 13 ' is true. returned: ERR_INVALID_DATA");
	}
	Vector<uint8_t> older = good;
	// The version check turns away higher numbers only, so data marked 12 with otherwise identical
	// contents still loads.
	older.write_proxy[4] = 12;
	ROVozazuTokenizerBuffer tk;
	EXPECT_EQ(tk.set_code_buffer(older), OK);
}

} // namespace
