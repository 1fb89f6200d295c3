// The expression language and the visual script expression node read their
// texts with one tokenizer. Each keeps what it accepts and the texts of its
// errors: one table of texts, each split by both, side by side.
#include "core/math/expression.h"
#include "modules/visual_script/visual_script_expression.h"

#include "support/string_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

// Reaches the tokenizer of either front end.
struct ExpressionTokenTestAccess {
	// The tokens of a text as "KIND" or "KIND value", up to an ERROR (followed
	// by the error text) or an EOF after which the next token is EOF again.
	template <class T>
	static std::vector<std::string> tokens(const String &p_text) {
		Ref<T> front_end;
		front_end.instance();
		front_end->expression = p_text;
		front_end->str_ofs = 0;
		front_end->error_set = false;
		std::vector<std::string> out;
		bool after_eof = false;
		for (int guard = 0; guard < 64; guard++) {
			typename T::Token tk;
			const Error err = front_end->_get_token(tk);
			const std::string kind = ExpressionTokenizer::token_name[tk.type];
			if (kind == "EOF" && after_eof) {
				break;
			}
			after_eof = kind == "EOF";
			std::string item = kind;
			if (kind == "CONSTANT" || kind == "IDENTIFIER" || kind == "BUILTIN FUNC" || kind == "BASIC TYPE" || kind == "OP INPUT") {
				item += " " + show(tk.value);
			}
			out.push_back(item);
			if (kind == "ERROR") {
				EXPECT_EQ(err, ERR_PARSE_ERROR) << tandu_test::u8(p_text);
				out.push_back(tandu_test::u8(front_end->error_str));
				break;
			}
			EXPECT_EQ(err, OK) << tandu_test::u8(p_text);
		}
		return out;
	}

	// Ints bare, floats always with a point or an exponent, texts quoted
	// with every code outside printable ASCII written as \u{hex}.
	static std::string show(const Variant &p_value) {
		char buf[64];
		switch (p_value.get_type()) {
			case Variant::NIL:
				return "null";
			case Variant::BOOL:
				return bool(p_value) ? "true" : "false";
			case Variant::INT:
				return std::to_string(int64_t(p_value));
			case Variant::REAL: {
				const double v = p_value;
				if (std::isnan(v)) {
					return "nan";
				}
				snprintf(buf, sizeof(buf), "%.17g", v);
				std::string s = buf;
				if (s.find_first_of(".ein") == std::string::npos) {
					s += ".0";
				}
				return s;
			}
			case Variant::STRING: {
				const String text = p_value;
				std::string s = "\"";
				for (int i = 0; i < text.length(); i++) {
					const CharType c = text[i];
					if (c >= 32 && c <= 126) {
						s += char(c);
					} else {
						snprintf(buf, sizeof(buf), "\\u{%x}", unsigned(c));
						s += buf;
					}
				}
				return s + "\"";
			}
			default:
				return "?";
		}
	}
};

namespace {

struct FrontEndTokenRow {
	// One character per byte, by its code; the byte 0xff stands for the code
	// -1, which no text decoder makes but a String can hold.
	std::string text;
	std::vector<std::string> expression;
	// What the visual script node gives, when it differs.
	std::vector<std::string> visual_script;
};

String text_of(const std::string &p_bytes) {
	String text;
	for (unsigned char b : p_bytes) {
		text += b == 0xff ? CharType(-1) : CharType(b);
	}
	return text;
}

TEST(ExpressionTokensBothFrontEnds, EachKeepsItsTokensAndErrorTexts) {
	const FrontEndTokenRow rows[] = {
		// Read alike.
		{ "", { "EOF" }, {} },
		{ " \t\n\r\x01 ", { "EOF" }, {} },
		{ "{}[](),:.%*+-/^~", { "CURLY BRACKET OPEN", "CURLY BRACKET CLOSE", "BRACKET OPEN", "BRACKET CLOSE", "PARENTHESIS OPEN", "PARENTHESIS CLOSE", "COMMA", "COLON", "PERIOD", "OP MOD", "OP MUL", "OP ADD", "OP SUB", "OP DIV", "OP BIT XOR", "OP BIT INVERT", "EOF" }, {} },
		{ "== != < <= > >= << >> & && | || !", { "OP EQUAL", "OP NOT EQUAL", "OP LESS", "OP LESS EQUAL", "OP GREATER", "OP GREATER EQUAL", "OP SHIFT LEFT", "OP SHIFT RIGHT", "OP BIT AND", "OP AND", "OP BIT OR", "OP OR", "OP NOT", "EOF" }, {} },
		{ "a<=b", { "IDENTIFIER \"a\"", "OP LESS EQUAL", "IDENTIFIER \"b\"", "EOF" }, {} },
		{ "a < = b", { "IDENTIFIER \"a\"", "OP LESS", "ERROR", "Expected '='" }, {} },
		{ "x=1", { "IDENTIFIER \"x\"", "ERROR", "Expected '='" }, {} },
		{ "in and or not self", { "OP IN", "OP AND", "OP OR", "OP NOT", "SELF", "EOF" }, {} },
		{ "null true false PI TAU INF NAN", { "CONSTANT null", "CONSTANT true", "CONSTANT false", "CONSTANT 3.1415926535897931", "CONSTANT 6.2831853071795862", "CONSTANT inf", "CONSTANT nan", "EOF" }, {} },
		{ "7 1.5 1.x 2e-3 1.5e-3 1E5 0x10", { "CONSTANT 7", "CONSTANT 1.5", "CONSTANT 1.0", "IDENTIFIER \"x\"", "CONSTANT 0.002", "CONSTANT 0.0015", "CONSTANT 1", "IDENTIFIER \"E5\"", "CONSTANT 0", "IDENTIFIER \"x10\"", "EOF" }, {} },
		{ "1.", { "CONSTANT 1.0", "EOF" }, {} },
		{ "\"a\\tb\\u00e9\\u0041\\q\\\"\\\\\"", { "CONSTANT \"a\\u{9}b\\u{e9}Aq\"\\\"", "EOF" }, {} },
		{ "\"\\u12\"", { "ERROR", "Malformed hex constant in string" }, {} },
		{ "\"\\u004G\"", { "ERROR", "Malformed hex constant in string" }, {} },
		{ "\"open", { "ERROR", "Unterminated String" }, {} },
		{ "\"open\\", { "ERROR", "Unterminated String" }, {} },
		{ "\"\\u00", { "ERROR", "Unterminated String" }, {} },
		{ "Vector2 vector2 Nil PoolColorArray", { "BASIC TYPE 5", "IDENTIFIER \"vector2\"", "BASIC TYPE 0", "BASIC TYPE 26", "EOF" }, {} },
		{ "_a1 b_2 Sin pi", { "IDENTIFIER \"_a1\"", "IDENTIFIER \"b_2\"", "IDENTIFIER \"Sin\"", "IDENTIFIER \"pi\"", "EOF" }, {} },
		{ "# ;", { "ERROR", "Unexpected character." }, {} },
		{ "'x'", { "ERROR", "Unexpected character." }, {} },
		{ "ab\xe9", { "IDENTIFIER \"ab\"", "ERROR", "Unexpected character." }, {} },
		{ "\x7f", { "ERROR", "Unexpected character." }, {} },
		{ std::string("1\0", 2), { "CONSTANT 1", "EOF" }, {} },
		// Each its own built-in functions, in its own order.
		{ "sin smoothstep color_named isnan", { "BUILTIN FUNC 0", "BUILTIN FUNC 29", "BUILTIN FUNC 63", "IDENTIFIER \"isnan\"", "EOF" },
				{ "BUILTIN FUNC 0", "BUILTIN FUNC 63", "BUILTIN FUNC 62", "IDENTIFIER \"isnan\"", "EOF" } },
		// Inputs by number are the expression language's own.
		{ "$12", { "OP INPUT 12", "EOF" }, { "ERROR", "Unexpected character." } },
		{ "$x", { "ERROR", "Expected number after '$'" }, { "ERROR", "Unexpected character." } },
		{ "$99999999999", { "ERROR", "Input index too large after '$'" }, { "ERROR", "Unexpected character." } },
		// So are numbers that begin with a point.
		{ ".5", { "CONSTANT 0.5", "EOF" }, { "PERIOD", "CONSTANT 5", "EOF" } },
		{ "1.2.3", { "CONSTANT 1.2", "CONSTANT 0.29999999999999999", "EOF" }, { "CONSTANT 1.2", "PERIOD", "CONSTANT 3", "EOF" } },
		// Both scale an int by its exponent. The expression language's ints
		// are 64-bit; the node's are 32-bit, where plain digits wrap and an
		// int with an exponent that does not fit is refused.
		{ "2e3 1e+5 4000000000", { "CONSTANT 2000", "CONSTANT 100000", "CONSTANT 4000000000", "EOF" }, { "CONSTANT 2000", "CONSTANT 100000", "CONSTANT -294967296", "EOF" } },
		{ "2147483647e0 1e9 0e99 1e 1e+", { "CONSTANT 2147483647", "CONSTANT 1000000000", "CONSTANT 0", "CONSTANT 1", "CONSTANT 1", "EOF" }, {} },
		{ "2147483648e0", { "CONSTANT 2147483648", "EOF" }, { "ERROR", "Integer constant too large." } },
		{ "3e9", { "CONSTANT 3000000000", "EOF" }, { "ERROR", "Integer constant too large." } },
		{ "99999999999999999999", { "ERROR", "Integer constant too large." }, { "CONSTANT 1661992959", "EOF" } },
		{ "1e19", { "ERROR", "Integer constant too large." }, {} },
		// A character 0 ends the expression language's text; the node ends
		// the token there and reads on after it.
		{ std::string("a\0b", 3), { "IDENTIFIER \"a\"", "EOF" }, { "IDENTIFIER \"a\"", "EOF", "IDENTIFIER \"b\"", "EOF" } },
		{ std::string("\"a\0b\"", 5), { "ERROR", "Unterminated String" }, { "CONSTANT \"a\\u{0}b\"", "EOF" } },
		{ std::string("\"\\\0\"", 4), { "ERROR", "Unterminated String" }, { "CONSTANT \"\\u{0}\"", "EOF" } },
		{ std::string("\"\\u0\0\"", 6), { "ERROR", "Unterminated String" }, { "ERROR", "Malformed hex constant in string" } },
		// A negative code is no blank to the expression language.
		{ "\xff"
		  "1",
				{ "ERROR", "Unexpected character." }, { "CONSTANT 1", "EOF" } },
	};
	for (const FrontEndTokenRow &row : rows) {
		const String text = text_of(row.text);
		EXPECT_EQ(ExpressionTokenTestAccess::tokens<Expression>(text), row.expression) << row.text;
		EXPECT_EQ(ExpressionTokenTestAccess::tokens<VisualScriptExpression>(text), row.visual_script.empty() ? row.expression : row.visual_script) << row.text;
	}
}

} // namespace
