#pragma once

#include "core/error_list.h"
#include "core/variant.h"

// The tokens of the two small expression languages: Expression's and the
// visual script expression node's. One call reads one token from a read
// position the caller owns; the parsers move it back when they have looked a
// token too far, so the tokenizer keeps no state between calls.
//
// The languages differ in a few things they accept. A Dialect names each of
// them and every parser passes its own, so both read texts with the same code
// and a difference is one flag, not a second tokenizer.
class ExpressionTokenizer {
public:
	enum TokenType {
		TK_CURLY_BRACKET_OPEN,
		TK_CURLY_BRACKET_CLOSE,
		TK_BRACKET_OPEN,
		TK_BRACKET_CLOSE,
		TK_PARENTHESIS_OPEN,
		TK_PARENTHESIS_CLOSE,
		TK_IDENTIFIER,
		TK_BUILTIN_FUNC,
		TK_SELF,
		TK_CONSTANT,
		TK_BASIC_TYPE,
		TK_COLON,
		TK_COMMA,
		TK_PERIOD,
		TK_OP_IN,
		TK_OP_EQUAL,
		TK_OP_NOT_EQUAL,
		TK_OP_LESS,
		TK_OP_LESS_EQUAL,
		TK_OP_GREATER,
		TK_OP_GREATER_EQUAL,
		TK_OP_AND,
		TK_OP_OR,
		TK_OP_NOT,
		TK_OP_ADD,
		TK_OP_SUB,
		TK_OP_MUL,
		TK_OP_DIV,
		TK_OP_MOD,
		TK_OP_SHIFT_LEFT,
		TK_OP_SHIFT_RIGHT,
		TK_OP_BIT_AND,
		TK_OP_BIT_OR,
		TK_OP_BIT_XOR,
		TK_OP_BIT_INVERT,
		TK_INPUT, // Only in a dialect with numbered inputs.
		TK_EOF,
		TK_ERROR,
		TK_MAX
	};

	// Display names, for diagnostics; nothing reads them while parsing.
	static const char *token_name[TK_MAX];

	// The value is set for CONSTANT (the constant), IDENTIFIER (the name),
	// BUILTIN FUNC (the function's index), BASIC TYPE (the type code) and
	// INPUT (the input's index); other kinds leave it as it was.
	struct Token {
		TokenType type = TK_EOF;
		Variant value;
	};

	// What the languages differ in; every flag off is the smaller language.
	struct Dialect {
		// "$" and decimal digits name an input by its index ($0, $12).
		bool numbered_inputs = false;
		// A "." followed by a digit starts a number (.5); otherwise "." is
		// always PERIOD.
		bool leading_point_numbers = false;
		// A character 0 ends the text as its end does: it is never read past,
		// so every later token is EOF and it ends a string unterminated.
		// Otherwise it reads as EOF but is stepped over, and a string keeps it.
		bool zero_ends_text = false;
		// Int constants are 64-bit and wider ones are refused. Otherwise they
		// are 32-bit: a plain run of digits is the 32-bit integer conversion
		// of its text, which wraps (4000000000 is -294967296), and one with
		// an exponent too wide for 32 bits is refused. Either way an int
		// constant is scaled by its exponent (2e3 is 2000).
		bool wide_ints = false;
		// Codes below 0 (the character type is signed) are skipped as blanks;
		// otherwise they start no token.
		bool negative_codes_are_blanks = false;
		// The index of the built-in function of that exact name, or -1.
		int (*find_function)(const String &p_name) = nullptr;
	};

	// Reads the token at r_pos into r_token and moves r_pos past it. OK for
	// every token, EOF included; ERR_PARSE_ERROR with the kind ERROR and the
	// reason in r_error (a static text), r_pos left where reading stopped.
	static Error get_token(const Dialect &p_dialect, const String &p_text, int &r_pos, Token &r_token, const char *&r_error);
};
