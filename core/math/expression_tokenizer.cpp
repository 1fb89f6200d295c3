#include "core/math/expression_tokenizer.h"

#include "core/hex_digit.h"
#include "core/math/math_funcs.h"

#include <cstdint>
#include <limits>

const char *ExpressionTokenizer::token_name[TK_MAX] = {
	"CURLY BRACKET OPEN",
	"CURLY BRACKET CLOSE",
	"BRACKET OPEN",
	"BRACKET CLOSE",
	"PARENTHESIS OPEN",
	"PARENTHESIS CLOSE",
	"IDENTIFIER",
	"BUILTIN FUNC",
	"SELF",
	"CONSTANT",
	"BASIC TYPE",
	"COLON",
	"COMMA",
	"PERIOD",
	"OP IN",
	"OP EQUAL",
	"OP NOT EQUAL",
	"OP LESS",
	"OP LESS EQUAL",
	"OP GREATER",
	"OP GREATER EQUAL",
	"OP AND",
	"OP OR",
	"OP NOT",
	"OP ADD",
	"OP SUB",
	"OP MUL",
	"OP DIV",
	"OP MOD",
	"OP SHIFT LEFT",
	"OP SHIFT RIGHT",
	"OP BIT AND",
	"OP BIT OR",
	"OP BIT XOR",
	"OP BIT INVERT",
	"OP INPUT",
	"EOF",
	"ERROR"
};

namespace {

typedef ExpressionTokenizer ET;

// An input index this large is refused before one more digit could wrap the
// int around.
constexpr int INPUT_INDEX_LIMIT = 100000000;

bool is_digit(CharType c) {
	return c >= '0' && c <= '9';
}

bool is_name_start(CharType c) {
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// The text and the caller's read position, with the dialect's idea of where
// the text ends.
struct TextReader {
	const ET::Dialect &dialect;
	const CharType *text;
	int length;
	int &pos;

	bool at_end() const {
		return pos >= length || (dialect.zero_ends_text && text[pos] == 0);
	}
	// The next character without reading it; 0 at the end.
	CharType peek() const {
		return at_end() ? 0 : text[pos];
	}
	// The next character, read; 0 at the end, where the position stays.
	CharType next() {
		return at_end() ? 0 : text[pos++];
	}
};

Error fail(ET::Token &r_token, const char *&r_error, const char *p_text) {
	r_token.type = ET::TK_ERROR;
	r_error = p_text;
	return ERR_PARSE_ERROR;
}

Error read_string(TextReader &p_in, ET::Token &r_token, const char *&r_error) {
	String str;
	while (true) {
		if (p_in.at_end()) {
			return fail(r_token, r_error, "Unterminated String");
		}
		CharType ch = p_in.next();
		if (ch == '"') {
			break;
		}
		if (ch == '\\') {
			if (p_in.at_end()) {
				return fail(r_token, r_error, "Unterminated String");
			}
			const CharType escaped = p_in.next();
			switch (escaped) {
				case 'b': ch = 8; break;
				case 't': ch = 9; break;
				case 'n': ch = 10; break;
				case 'f': ch = 12; break;
				case 'r': ch = 13; break;
				case 'u': {
					// Exactly four hexadecimal digits, the most significant first.
					ch = 0;
					for (int i = 0; i < 4; i++) {
						if (p_in.at_end()) {
							return fail(r_token, r_error, "Unterminated String");
						}
						const int v = hex_digit_value(p_in.next());
						if (v < 0) {
							return fail(r_token, r_error, "Malformed hex constant in string");
						}
						ch = CharType((ch << 4) | v);
					}
				} break;
				default: ch = escaped; break; // Any other escaped character stands for itself.
			}
		}
		str += ch;
	}
	r_token.type = ET::TK_CONSTANT;
	r_token.value = str;
	return OK;
}

// An int from digits and an optional exponent (1e5 is 100000); false when
// it is above p_max.
bool scaled_int_value(const String &p_num, int64_t p_max, int64_t &r_value) {
	const int64_t limit = p_max / 10;
	int64_t v = 0;
	int i = 0;
	for (; i < p_num.length() && is_digit(p_num[i]); i++) {
		const int d = p_num[i] - '0';
		if (v > limit || (v == limit && d > p_max % 10)) {
			return false;
		}
		v = v * 10 + d;
	}
	if (i < p_num.length()) {
		i++; // The 'e', then an optional '+'.
		if (i < p_num.length() && p_num[i] == '+') {
			i++;
		}
		// The exponent saturates: past 19 nothing but a zero fits anyway.
		int exponent = 0;
		for (; i < p_num.length(); i++) {
			exponent = MIN(exponent * 10 + (p_num[i] - '0'), 100);
		}
		for (; v != 0 && exponent > 0; exponent--) {
			if (v > limit) {
				return false;
			}
			v *= 10;
		}
	}
	r_value = v;
	return true;
}

// p_first, a digit or a "." before one, has been read.
Error read_number(TextReader &p_in, CharType p_first, ET::Token &r_token, const char *&r_error) {
	enum State {
		READING_INT,
		READING_DEC,
		READING_EXP,
	};
	String num;
	num += p_first;
	State state = p_first == '.' ? READING_DEC : READING_INT;
	bool is_float = p_first == '.';
	bool has_exp = false;
	bool exp_sign = false;
	bool exp_digits = false;
	// The first character not taken ends the number and is read next.
	while (!p_in.at_end()) {
		const CharType c = p_in.peek();
		bool take = false;
		switch (state) {
			case READING_INT:
				if (is_digit(c)) {
					take = true;
				} else if (c == '.') {
					take = true;
					is_float = true;
					state = READING_DEC;
				} else if (c == 'e') {
					// Only a "." or a "-" makes the number a float: 1e5 and
					// 2e+3 are ints.
					take = true;
					has_exp = true;
					state = READING_EXP;
				}
				break;
			case READING_DEC:
				if (is_digit(c)) {
					take = true;
				} else if (c == 'e') {
					take = true;
					state = READING_EXP;
				}
				break;
			case READING_EXP:
				if (is_digit(c)) {
					take = true;
					exp_digits = true;
				} else if ((c == '+' || c == '-') && !exp_sign && !exp_digits) {
					take = true;
					exp_sign = true;
					if (c == '-') {
						is_float = true;
					}
				}
				break;
		}
		if (!take) {
			break;
		}
		num += c;
		p_in.pos++;
	}

	r_token.type = ET::TK_CONSTANT;
	if (is_float) {
		r_token.value = num.to_double();
	} else if (p_in.dialect.wide_ints || has_exp) {
		int64_t v = 0;
		if (!scaled_int_value(num, p_in.dialect.wide_ints ? INT64_MAX : INT32_MAX, v)) {
			return fail(r_token, r_error, "Integer constant too large.");
		}
		r_token.value = v;
	} else {
		// Plain digits wrap at 32 bits, as the string conversion does.
		r_token.value = num.to_int();
	}
	return OK;
}

// "$" has been read.
Error read_input(TextReader &p_in, ET::Token &r_token, const char *&r_error) {
	int index = 0;
	bool digits = false;
	while (is_digit(p_in.peek())) {
		index = index * 10 + (p_in.next() - '0');
		digits = true;
		if (index >= INPUT_INDEX_LIMIT) {
			return fail(r_token, r_error, "Input index too large after '$'");
		}
	}
	if (!digits) {
		return fail(r_token, r_error, "Expected number after '$'");
	}
	r_token.type = ET::TK_INPUT;
	r_token.value = index;
	return OK;
}

// The first character, a letter or "_", has been read.
void read_name(TextReader &p_in, const String &p_text, ET::Token &r_token) {
	const int from = p_in.pos - 1;
	while (!p_in.at_end() && (is_name_start(p_in.peek()) || is_digit(p_in.peek()))) {
		p_in.pos++;
	}
	const String id = p_text.substr(from, p_in.pos - from);

	if (id == "in") {
		r_token.type = ET::TK_OP_IN;
	} else if (id == "null") {
		r_token.type = ET::TK_CONSTANT;
		r_token.value = Variant();
	} else if (id == "true") {
		r_token.type = ET::TK_CONSTANT;
		r_token.value = true;
	} else if (id == "false") {
		r_token.type = ET::TK_CONSTANT;
		r_token.value = false;
	} else if (id == "PI") {
		r_token.type = ET::TK_CONSTANT;
		r_token.value = Math_PI;
	} else if (id == "TAU") {
		r_token.type = ET::TK_CONSTANT;
		r_token.value = Math_TAU;
	} else if (id == "INF") {
		r_token.type = ET::TK_CONSTANT;
		r_token.value = std::numeric_limits<double>::infinity();
	} else if (id == "NAN") {
		r_token.type = ET::TK_CONSTANT;
		r_token.value = std::numeric_limits<double>::quiet_NaN();
	} else if (id == "not") {
		r_token.type = ET::TK_OP_NOT;
	} else if (id == "or") {
		r_token.type = ET::TK_OP_OR;
	} else if (id == "and") {
		r_token.type = ET::TK_OP_AND;
	} else if (id == "self") {
		r_token.type = ET::TK_SELF;
	} else {
		// Made once: a name is compared with every type name.
		static const Vector<String> type_names = [] {
			Vector<String> names;
			for (int i = 0; i < Variant::VARIANT_MAX; i++) {
				names.push_back(Variant::get_type_name(Variant::Type(i)));
			}
			return names;
		}();
		for (int i = 0; i < type_names.size(); i++) {
			if (id == type_names[i]) {
				r_token.type = ET::TK_BASIC_TYPE;
				r_token.value = i;
				return;
			}
		}
		const int func = p_in.dialect.find_function(id);
		if (func >= 0) {
			r_token.type = ET::TK_BUILTIN_FUNC;
			r_token.value = func;
			return;
		}
		r_token.type = ET::TK_IDENTIFIER;
		r_token.value = id;
	}
}

} // namespace

Error ExpressionTokenizer::get_token(const Dialect &p_dialect, const String &p_text, int &r_pos, Token &r_token, const char *&r_error) {
	TextReader in{ p_dialect, p_text.c_str(), p_text.length(), r_pos };
	while (true) {
		const CharType c = in.next();
		switch (c) {
			case 0: r_token.type = TK_EOF; return OK; // The end, or a 0 the dialect reads past.
			case '{': r_token.type = TK_CURLY_BRACKET_OPEN; return OK;
			case '}': r_token.type = TK_CURLY_BRACKET_CLOSE; return OK;
			case '[': r_token.type = TK_BRACKET_OPEN; return OK;
			case ']': r_token.type = TK_BRACKET_CLOSE; return OK;
			case '(': r_token.type = TK_PARENTHESIS_OPEN; return OK;
			case ')': r_token.type = TK_PARENTHESIS_CLOSE; return OK;
			case ',': r_token.type = TK_COMMA; return OK;
			case ':': r_token.type = TK_COLON; return OK;
			case '%': r_token.type = TK_OP_MOD; return OK;
			case '*': r_token.type = TK_OP_MUL; return OK;
			case '+': r_token.type = TK_OP_ADD; return OK;
			case '-': r_token.type = TK_OP_SUB; return OK; // Never part of a number.
			case '/': r_token.type = TK_OP_DIV; return OK;
			case '^': r_token.type = TK_OP_BIT_XOR; return OK;
			case '~': r_token.type = TK_OP_BIT_INVERT; return OK;
			case '.':
				if (p_dialect.leading_point_numbers && is_digit(in.peek())) {
					return read_number(in, c, r_token, r_error);
				}
				r_token.type = TK_PERIOD;
				return OK;
			case '!':
				if (in.peek() == '=') {
					in.pos++;
					r_token.type = TK_OP_NOT_EQUAL;
				} else {
					r_token.type = TK_OP_NOT;
				}
				return OK;
			case '&':
				if (in.peek() == '&') {
					in.pos++;
					r_token.type = TK_OP_AND;
				} else {
					r_token.type = TK_OP_BIT_AND;
				}
				return OK;
			case '|':
				if (in.peek() == '|') {
					in.pos++;
					r_token.type = TK_OP_OR;
				} else {
					r_token.type = TK_OP_BIT_OR;
				}
				return OK;
			case '<':
				if (in.peek() == '=') {
					in.pos++;
					r_token.type = TK_OP_LESS_EQUAL;
				} else if (in.peek() == '<') {
					in.pos++;
					r_token.type = TK_OP_SHIFT_LEFT;
				} else {
					r_token.type = TK_OP_LESS;
				}
				return OK;
			case '>':
				if (in.peek() == '=') {
					in.pos++;
					r_token.type = TK_OP_GREATER_EQUAL;
				} else if (in.peek() == '>') {
					in.pos++;
					r_token.type = TK_OP_SHIFT_RIGHT;
				} else {
					r_token.type = TK_OP_GREATER;
				}
				return OK;
			case '=':
				// There is no assignment. The character after a lone "=" is
				// read with it.
				if (in.next() != '=') {
					return fail(r_token, r_error, "Expected '='");
				}
				r_token.type = TK_OP_EQUAL;
				return OK;
			case '"':
				return read_string(in, r_token, r_error);
			case '$':
				if (p_dialect.numbered_inputs) {
					return read_input(in, r_token, r_error);
				}
				break;
			default:
				break;
		}
		if ((c > 0 && c <= 32) || (c < 0 && p_dialect.negative_codes_are_blanks)) {
			continue; // Blanks and every other control character.
		}
		if (is_digit(c)) {
			return read_number(in, c, r_token, r_error);
		}
		if (is_name_start(c)) {
			read_name(in, p_text, r_token);
			return OK;
		}
		return fail(r_token, r_error, "Unexpected character.");
	}
}
