/*
 * Turns source text into tokens, one per _advance call, and answers questions about names for the
 * token classes. set_code resets the scanner and fills the lookahead; after that advance writes
 * each new token over the oldest slot of the ring, and the getters read slots by their offset from
 * the current token. _advance handles operators itself and hands newlines, numbers, strings and
 * words to the _scan methods, which end in a _make call that fills the slot. The first error is
 * latched, so later calls repeat it until set_code runs again.
 */
#include "modules/rovozazu/rovozazu_tokenizer.h"

#include "core/io/marshalls.h"
#include "core/map.h"

// Display names indexed by token kind, so the order must follow the Token enum entry for entry;
// one missing line would misname the kinds after it. What a script writes comes from
// get_token_literal instead.
const char *ROVozazuTokenizer::token_names[TK_MAX] = {
	"Empty",
	"Identifier",
	"Constant",
	"Self",
	"Built-In Type",
	"Built-In Func",
	"In",
	"'=='",
	"'!='",
	"'<'",
	"'<='",
	"'>'",
	"'>='",
	"'and'",
	"'or'",
	"'not'",
	"'+'",
	"'-'",
	"'*'",
	"'/'",
	"'%'",
	"'<<'",
	"'>>'",
	"'='",
	"'+='",
	"'-='",
	"'*='",
	"'/='",
	"'%='",
	"'<<='",
	"'>>='",
	"'&='",
	"'|='",
	"'^='",
	"'&'",
	"'|'",
	"'^'",
	"'~'",
	"if",
	"elif",
	"else",
	"for",
	"while",
	"break",
	"continue",
	"pass",
	"return",
	"match",
	"func",
	"class",
	"class_name",
	"extends",
	"is",
	"onready",
	"tool",
	"static",
	"export",
	"setget",
	"const",
	"var",
	"as",
	"void",
	"enum",
	"preload",
	"assert",
	"yield",
	"signal",
	"breakpoint",
	"rpc",
	"sync",
	"master",
	"puppet",
	"slave",
	"remotesync",
	"mastersync",
	"puppetsync",
	"'['",
	"']'",
	"'{'",
	"'}'",
	"'('",
	"')'",
	"','",
	"';'",
	"'.'",
	"'?'",
	"':'",
	"'$'",
	"'->'",
	"'\\n'",
	"PI",
	"TAU",
	"_",
	"INF",
	"NAN",
	"Error",
	"EOF",
	"Cursor"
};

// The first pair with a matching text wins when scanning, the first with a
// matching kind when writing a token back as text.
const ROVozazuTokenizer::KeywordPair ROVozazuTokenizer::_keyword_list[] = {
	{ TK_IN, "in" },
	{ TK_NOT, "not" },
	{ TK_OR, "or" },
	{ TK_AND, "and" },
	{ TK_FUNC, "func" },
	{ TK_CLASS, "class" },
	{ TK_CLASS_NAME, "class_name" },
	{ TK_EXTENDS, "extends" },
	{ TK_IS, "is" },
	{ TK_ONREADY, "onready" },
	{ TK_TOOL, "tool" },
	{ TK_STATIC, "static" },
	{ TK_EXPORT, "export" },
	{ TK_SETGET, "setget" },
	{ TK_VAR, "var" },
	{ TK_AS, "as" },
	{ TK_VOID, "void" },
	{ TK_PRELOAD, "preload" },
	{ TK_ASSERT, "assert" },
	{ TK_YIELD, "yield" },
	{ TK_SIGNAL, "signal" },
	{ TK_BREAKPOINT, "breakpoint" },
	{ TK_RPC, "remote" },
	{ TK_MASTER, "master" },
	{ TK_PUPPET, "slave" },
	{ TK_SLAVE, "puppet" },
	{ TK_SYNC, "sync" },
	{ TK_REMOTESYNC, "remotesync" },
	{ TK_MASTERSYNC, "mastersync" },
	{ TK_PUPPETSYNC, "puppetsync" },
	{ TK_CONST, "const" },
	{ TK_ENUM, "enum" },
	{ TK_IF, "if" },
	{ TK_ELIF, "elif" },
	{ TK_ELSE, "else" },
	{ TK_FOR, "for" },
	{ TK_WHILE, "while" },
	{ TK_BREAK, "break" },
	{ TK_CONTINUE, "continue" },
	{ TK_RETURN, "return" },
	{ TK_MATCH, "match" },
	{ TK_PASS, "pass" },
	{ TK_SELF, "self" },
	{ TK_CONST_PI, "PI" },
	{ TK_CONST_TAU, "TAU" },
	{ TK_WILDCARD, "_" },
	{ TK_CONST_INF, "INF" },
	{ TK_CONST_NAN, "NAN" },
	{ TK_ERROR, nullptr }
};

const ROVozazuTokenizer::TypePair ROVozazuTokenizer::_type_list[] = {
	{ Variant::BOOL, "bool" },
	{ Variant::INT, "int" },
	{ Variant::REAL, "float" },
	{ Variant::STRING, "String" },
	{ Variant::VECTOR2, "Vector2" },
	{ Variant::RECT2, "Rect2" },
	{ Variant::TRANSFORM2D, "Transform2D" },
	{ Variant::VECTOR3, "Vector3" },
	{ Variant::AABB, "AABB" },
	{ Variant::PLANE, "Plane" },
	{ Variant::QUAT, "Quat" },
	{ Variant::BASIS, "Basis" },
	{ Variant::TRANSFORM, "Transform" },
	{ Variant::COLOR, "Color" },
	{ Variant::_RID, "RID" },
	{ Variant::OBJECT, "Object" },
	{ Variant::NODE_PATH, "NodePath" },
	{ Variant::DICTIONARY, "Dictionary" },
	{ Variant::ARRAY, "Array" },
	{ Variant::POOL_BYTE_ARRAY, "PoolByteArray" },
	{ Variant::POOL_INT_ARRAY, "PoolIntArray" },
	{ Variant::POOL_REAL_ARRAY, "PoolRealArray" },
	{ Variant::POOL_STRING_ARRAY, "PoolStringArray" },
	{ Variant::POOL_VECTOR2_ARRAY, "PoolVector2Array" },
	{ Variant::POOL_VECTOR3_ARRAY, "PoolVector3Array" },
	{ Variant::POOL_COLOR_ARRAY, "PoolColorArray" },
	{ Variant::VARIANT_MAX, nullptr }
};

const char *ROVozazuTokenizer::get_token_name(Token p_token) {
	// Unsigned, so a negative kind is out of range too.
	if ((unsigned int)p_token >= (unsigned int)TK_MAX) {
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, p_token, TK_MAX, "p_token", "TK_MAX");
		return "<error>";
	}
	return token_names[p_token];
}

// Identifiers and words such as `tool` or `export` pass whatever the flag says, reserved words
// such as `if` pass only when not excluded, and operators and punctuation never pass.
bool ROVozazuTokenizer::is_token_literal(int p_offset, bool p_exclude_reserved) const {
	switch (get_token(p_offset)) {
		case TK_IDENTIFIER:
		case TK_ONREADY:
		case TK_TOOL:
		case TK_STATIC:
		case TK_EXPORT:
		case TK_SETGET:
		case TK_SIGNAL:
		case TK_RPC:
		case TK_SYNC:
		case TK_MASTER:
		case TK_SLAVE:
		case TK_REMOTESYNC:
		case TK_MASTERSYNC:
		case TK_PUPPETSYNC:
			return true;
		case TK_CONSTANT:
			// NIL and BOOL are the two lowest Variant types, so this admits null, true and false,
			// which get_token_literal can write back, and refuses numbers and strings.
			return get_token_constant(p_offset).get_type() <= Variant::BOOL;
		case TK_SELF:
		case TK_BUILT_IN_TYPE:
		case TK_BUILT_IN_FUNC:
		case TK_IN:
		case TK_IF:
		case TK_ELIF:
		case TK_ELSE:
		case TK_FOR:
		case TK_WHILE:
		case TK_BREAK:
		case TK_CONTINUE:
		case TK_PASS:
		case TK_RETURN:
		case TK_MATCH:
		case TK_FUNC:
		case TK_CLASS:
		case TK_EXTENDS:
		case TK_CONST:
		case TK_VAR:
		case TK_ENUM:
		case TK_PRELOAD:
		case TK_ASSERT:
		case TK_YIELD:
		case TK_CONST_PI:
		case TK_CONST_TAU:
		case TK_WILDCARD:
		case TK_CONST_INF:
		case TK_CONST_NAN:
		case TK_ERROR:
			return !p_exclude_reserved;
		default:
			return false;
	}
}

// Among constants only null, true and false have a written form here. A number, a string or a kind
// that no list names leaves the switch and ends in the failure at the bottom.
StringName ROVozazuTokenizer::get_token_literal(int p_offset) const {
	Token token = get_token(p_offset);
	switch (token) {
		case TK_IDENTIFIER:
			return get_token_identifier(p_offset);
		case TK_CONSTANT: {
			const Variant value = get_token_constant(p_offset);
			if (value.get_type() == Variant::NIL) {
				return "null";
			}
			if (value.get_type() == Variant::BOOL) {
				return bool(value) ? "true" : "false";
			}
		} break;
		case TK_BUILT_IN_TYPE: {
			Variant::Type type = get_token_type(p_offset);
			if (type == Variant::BOOL) {
				return "bool";
			}
			for (int i = 0; _type_list[i].name; i++) {
				if (_type_list[i].type == type) {
					return _type_list[i].name;
				}
			}
		} break;
		case TK_BUILT_IN_FUNC:
			return ROVozazuFunctions::get_func_name(get_token_built_in_func(p_offset));
		case TK_AND:
		case TK_OR:
			// Two written forms each; neither is the literal.
			break;
		default:
			for (int i = 0; _keyword_list[i].text; i++) {
				if (_keyword_list[i].token == token) {
					return _keyword_list[i].text;
				}
			}
	}
	FAIL_NOW_V(StringName());
}

// Exact, case-sensitive match: "float" gives Variant::REAL, while "Float" gives VARIANT_MAX, which
// callers must test for as "no such type".
Variant::Type ROVozazuTokenizer::find_type_name(const String &p_word) {
	for (int i = 0; _type_list[i].name; i++) {
		if (p_word == _type_list[i].name) {
			return _type_list[i].type;
		}
	}
	return Variant::VARIANT_MAX;
}

// --- Source text ---

namespace {

// The words that are not identifiers, looked up by first character so a word
// is compared with a handful of candidates instead of all 160.
struct WordTable {
	enum Kind {
		WORD_CONSTANT,
		WORD_TYPE,
		WORD_FUNC,
		WORD_KEYWORD
	};
	struct Entry {
		// Only the pointer is kept, so the text must outlive the table.
		const char *text;
		int length;
		Kind kind;
		// Read according to kind: 0, 1 or 2 for null, true and false, else the type, function or
		// token number.
		int value;
	};
	// ASCII letters and '_' start words.
	Vector<Entry> by_first[128];

	void add(const char *p_text, Kind p_kind, int p_value) {
		Entry e;
		e.text = p_text;
		e.length = int(strlen(p_text));
		e.kind = p_kind;
		e.value = p_value;
		by_first[(unsigned char)p_text[0] & 127].push_back(e);
	}
};

} // namespace

// The word lists are protected members of the tokenizer, so a member function passes them in
// instead of this struct reading them itself.
struct ROVozazuWordTableAccess {
	static const WordTable &get(const ROVozazuTokenizer::KeywordPair *p_keywords, const ROVozazuTokenizer::TypePair *p_types);
};

static bool _is_digit(CharType c) {
	return c >= '0' && c <= '9';
}

static bool _is_hex_digit(CharType c) {
	return _is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

static bool _is_word_start(CharType c) {
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

static bool _is_word_char(CharType c) {
	return _is_word_start(c) || _is_digit(c);
}

// Like the other _make methods, fills the slot at tk_rb_pos and steps on, 8 wrapping to 0. Slots
// are reused without being cleared, so fields the new kind does not use keep an older token's
// values; that is why the getters check the kind first. The position stored is the scanner's at
// the moment of the call, so it matters whether a caller moves column before or after.
void ROVozazuTokenizerText::_make_token(Token p_type) {
	TokenData &tk = tk_rb[tk_rb_pos];
	tk.type = p_type;
	tk.line = line;
	tk.col = column;
	tk_rb_pos = (tk_rb_pos + 1) % TK_RB_SIZE;
}

void ROVozazuTokenizerText::_make_newline(int p_indentation) {
	TokenData &tk = tk_rb[tk_rb_pos];
	tk.type = TK_NEWLINE;
	tk.constant = p_indentation;
	tk.line = line;
	tk.col = column;
	tk_rb_pos = (tk_rb_pos + 1) % TK_RB_SIZE;
}

void ROVozazuTokenizerText::_make_identifier(const StringName &p_identifier) {
	TokenData &tk = tk_rb[tk_rb_pos];
	tk.type = TK_IDENTIFIER;
	tk.identifier = p_identifier;
	tk.line = line;
	tk.col = column;
	tk_rb_pos = (tk_rb_pos + 1) % TK_RB_SIZE;
}

void ROVozazuTokenizerText::_make_built_in_func(ROVozazuFunctions::Function p_func) {
	TokenData &tk = tk_rb[tk_rb_pos];
	tk.type = TK_BUILT_IN_FUNC;
	tk.func = p_func;
	tk.line = line;
	tk.col = column;
	tk_rb_pos = (tk_rb_pos + 1) % TK_RB_SIZE;
}

void ROVozazuTokenizerText::_make_constant(const Variant &p_constant) {
	TokenData &tk = tk_rb[tk_rb_pos];
	tk.type = TK_CONSTANT;
	tk.constant = p_constant;
	tk.line = line;
	tk.col = column;
	tk_rb_pos = (tk_rb_pos + 1) % TK_RB_SIZE;
}

void ROVozazuTokenizerText::_make_type(const Variant::Type &p_type) {
	TokenData &tk = tk_rb[tk_rb_pos];
	tk.type = TK_BUILT_IN_TYPE;
	tk.vtype = p_type;
	tk.line = line;
	tk.col = column;
	tk_rb_pos = (tk_rb_pos + 1) % TK_RB_SIZE;
}

// Setting the flag stops the scan: _advance repeats this message instead of reading on, so callers
// may leave code_pos inside the bad text. Tokens already in the ring stay readable.
void ROVozazuTokenizerText::_make_error(const String &p_error) {
	error_flag = true;
	last_error = p_error;
	TokenData &tk = tk_rb[tk_rb_pos];
	tk.type = TK_ERROR;
	tk.constant = p_error;
	tk.line = line;
	tk.col = column;
	tk_rb_pos = (tk_rb_pos + 1) % TK_RB_SIZE;
}

void ROVozazuTokenizerText::set_code(const String &p_code) {
	code = p_code;
	len = p_code.length();
	// Taken from the member copy, not the argument, so the pointer holds for as long as code is
	// left unchanged.
	_code = len ? code.ptr() : nullptr;
	code_pos = 0;
	line = 1;
	column = 1;
	tk_rb_pos = 0;
	error_flag = false;
	last_error = "";
	// Five tokens fill slots 0 to 4 and leave tk_rb_pos at 5, so offset 0 maps to slot (5 + 0 + 4)
	// % 9 = 0, the first token. On a new object the offsets behind it read TK_EMPTY.
	for (int i = 0; i < MAX_LOOKAHEAD + 1; i++) {
		_advance();
	}
}

// The token belongs to the line it opens, so line is raised first. A space and a tab each count as
// one, and they are only measured here; _advance skips them later and moves column. In "\n\t\tx"
// the newline token gets indentation 2, then x is found at column 3.
void ROVozazuTokenizerText::_scan_newline() {
	// code_pos stands on the line feed.
	line++;
	column = 1;
	code_pos++;
	int indent = 0;
	while (code_pos + indent < len && (_code[code_pos + indent] == ' ' || _code[code_pos + indent] == '\t')) {
		indent++;
	}
	_make_newline(indent);
}

// Gathers the literal in text without its underscores while i walks the source, so `1_000` is
// converted as 1000 but moves code_pos by 5. The last character kept must be a digit, which makes
// `1.`, `1e` and `0x` errors.
void ROVozazuTokenizerText::_scan_number() {
	bool period = false;
	bool exponent = false;
	bool hexa = false;
	bool sign = false;
	String text;
	CharType last = 0;
	int i = code_pos;
	while (true) {
		CharType c = _char(i);
		if (c == '.') {
			// A period in a hexadecimal literal would silently give 0.
			if (period || exponent || hexa) {
				_make_error("Invalid numeric constant at '.'");
				return;
			}
			period = true;
		} else if (c == 'x') {
			// Only a single leading 0 may stand before the x. The distance is tested as well
			// because text lacks the underscores: in `0_x1` text is "0", but i is already 2 past
			// the start.
			if (hexa || text != "0" || i - code_pos != 1) {
				_make_error("Invalid numeric constant at 'x'");
				return;
			}
			hexa = true;
		} else if (c == 'e' && !hexa) {
			// Hexadecimal literals do not get here, since e is a digit in them: 0x1e is 30.
			if (exponent) {
				_make_error("Invalid numeric constant at 'e'");
				return;
			}
			exponent = true;
		} else if (_is_digit(c) || (hexa && _is_hex_digit(c))) {
		} else if (c == '+' || c == '-') {
			// A sign belongs to the number only right after the 'e': 1e5-3 is
			// a subtraction, not one constant.
			if (!exponent || last != 'e') {
				break;
			}
			if (sign) {
				_make_error("Invalid numeric constant at '-'");
				return;
			}
			sign = true;
		} else if (c == '_') {
			i++;
			continue;
		} else {
			break;
		}
		text += c;
		last = c;
		i++;
	}
	if (!(_is_digit(last) || (hexa && _is_hex_digit(last)))) {
		_make_error("Invalid numeric constant: " + text);
		return;
	}
	int length = i - code_pos;
	code_pos += length;
	// Moved before the token is made, so a number is stored with the column just past it: `12`
	// starting at column 5 gets column 7.
	column += length;
	// Integer literals wrap modulo 2^64 into a signed int, as the string
	// conversions do: 9223372036854775808 is the smallest int, so that
	// -9223372036854775808 (a negation of it) is the smallest int too.
	if (hexa) {
		_make_constant(text.hex_to_int64(true));
	} else if (period || exponent) {
		_make_constant(text.to_double());
	} else {
		_make_constant(text.to_int64());
	}
}

// Expects code_pos on the opening quote. i runs ahead and code_pos follows only on success, ending
// up past the closing quote or on the cursor. An empty "" is not taken for a multiline opening,
// which needs three quotes in a row.
void ROVozazuTokenizerText::_scan_string(bool p_node_path) {
	enum {
		STRING_SINGLE_QUOTE,
		STRING_DOUBLE_QUOTE,
		STRING_MULTILINE
	};
	int mode = STRING_DOUBLE_QUOTE;
	int begin = code_pos;
	int i = code_pos;
	if (_char(i) == '\'') {
		mode = STRING_SINGLE_QUOTE;
		i++;
	} else if (_char(i + 1) == '"' && _char(i + 2) == '"') {
		mode = STRING_MULTILINE;
		i += 3;
	} else {
		i++;
	}
	String text;
	bool cursor = false;
	while (true) {
		if (i >= len || _code[i] == 0) {
			_make_error("Unterminated String");
			return;
		}
		CharType c = _code[i];
		if (mode == STRING_SINGLE_QUOTE && c == '\'') {
			break;
		}
		if (mode == STRING_DOUBLE_QUOTE && c == '"') {
			break;
		}
		if (mode == STRING_MULTILINE && c == '"' && _char(i + 1) == '"' && _char(i + 2) == '"') {
			// Stop on the third quote, so the single step after the loop clears the whole
			// delimiter.
			i += 2;
			break;
		}
		if (c == '\n' && mode != STRING_MULTILINE) {
			_make_error("Unexpected EOL at String.");
			return;
		}
		if (c == 0xFFFF) {
			// The completion cursor closes the string and stays the next token.
			cursor = true;
			break;
		}
		if (c == '\\') {
			CharType next = _char(i + 1);
			if (i + 1 >= len || next == 0) {
				_make_error("Unterminated String");
				return;
			}
			CharType res = 0;
			switch (next) {
				case 'a':
					res = 7;
					break;
				case 'b':
					res = 8;
					break;
				case 'f':
					res = 12;
					break;
				case 'n':
					res = 10;
					break;
				case 'r':
					res = 13;
					break;
				case 't':
					res = 9;
					break;
				case 'v':
					res = 11;
					break;
				case '\'':
				case '"':
				case '/':
				case '\\':
					res = next;
					break;
				case 'u': {
					for (int j = 0; j < 4; j++) {
						CharType h = _char(i + 2 + j);
						if (i + 2 + j >= len || h == 0) {
							_make_error("Unterminated String");
							return;
						}
						if (!_is_hex_digit(h)) {
							_make_error("Malformed hex constant in string");
							return;
						}
						int v = _is_digit(h) ? h - '0' : (h >= 'a' ? h - 'a' + 10 : h - 'A' + 10);
						res = (res << 4) | v;
					}
					i += 4;
				} break;
				default:
					// A backslash before a line break lands here too, even in a multiline string.
					_make_error("Invalid escape sequence");
					return;
			}
			text += res;
			i += 2;
			continue;
		}
		if (c == '\n') {
			line++;
			column = 1;
		}
		text += c;
		i++;
	}
	column += i - begin;
	code_pos = i;
	if (p_node_path) {
		_make_constant(NodePath(text));
	} else {
		_make_constant(text);
	}
	// A cursor is left under code_pos, so the next _advance turns it into TK_CURSOR; a closing
	// quote is stepped over.
	if (!cursor) {
		code_pos++;
		column++;
	}
}

const WordTable &ROVozazuWordTableAccess::get(const ROVozazuTokenizer::KeywordPair *p_keywords, const ROVozazuTokenizer::TypePair *p_types) {
	// Built once, on first use, from the fixed tables; read-only after.
	static const WordTable table = [&]() {
		WordTable t;
		// Candidates are tried in the order they are added, so a word found in two lists would be
		// read as the earlier one: constant, type, function, then keyword.
		t.add("null", WordTable::WORD_CONSTANT, 0);
		t.add("true", WordTable::WORD_CONSTANT, 1);
		t.add("false", WordTable::WORD_CONSTANT, 2);
		for (int i = 0; p_types[i].name; i++) {
			t.add(p_types[i].name, WordTable::WORD_TYPE, p_types[i].type);
		}
		for (int i = 0; i < ROVozazuFunctions::FUNC_MAX; i++) {
			t.add(ROVozazuFunctions::get_func_name(ROVozazuFunctions::Function(i)), WordTable::WORD_FUNC, i);
		}
		for (int i = 0; p_keywords[i].text; i++) {
			t.add(p_keywords[i].text, WordTable::WORD_KEYWORD, p_keywords[i].token);
		}
		return t;
	}();
	return table;
}

// Called with code_pos on a letter or underscore, so length is at least 1. The whole run is
// measured before the lookup, so a listed word never matches the start of a longer one: `_` alone
// is TK_WILDCARD, but that entry is passed over for `_x`.
void ROVozazuTokenizerText::_scan_word() {
	int length = 0;
	while (code_pos + length < len && _is_word_char(_code[code_pos + length])) {
		length++;
	}
	const CharType *word = _code + code_pos;
	const WordTable &table = ROVozazuWordTableAccess::get(_keyword_list, _type_list);
	const Vector<WordTable::Entry> &candidates = table.by_first[word[0] & 127];
	bool found = false;
	for (int i = 0; i < candidates.size() && !found; i++) {
		const WordTable::Entry &e = candidates[i];
		if (e.length != length) {
			continue;
		}
		// The bucket has settled the first character, so comparing starts at the second; a
		// one-character word matches on length alone.
		int j = 1;
		while (j < length && word[j] == CharType((unsigned char)e.text[j])) {
			j++;
		}
		if (j != length) {
			continue;
		}
		found = true;
		switch (e.kind) {
			case WordTable::WORD_CONSTANT:
				_make_constant(e.value == 0 ? Variant() : Variant(e.value == 1));
				break;
			case WordTable::WORD_TYPE:
				_make_type(Variant::Type(e.value));
				break;
			case WordTable::WORD_FUNC:
				_make_built_in_func(ROVozazuFunctions::Function(e.value));
				break;
			case WordTable::WORD_KEYWORD:
				_make_token(Token(e.value));
				break;
		}
	}
	if (!found) {
		_make_identifier(StringName(String(word, length)));
	}
	// Moved after the token is made, so a word is stored with the column of its first character.
	code_pos += length;
	column += length;
}

// Adds exactly one token per call: blanks and joined lines loop round with continue, and the other
// paths return after one _make call. At the end of the text code_pos stays put and further calls
// give TK_EOF again, so the lookahead can be filled past the end.
void ROVozazuTokenizerText::_advance() {
	if (error_flag) {
		_make_error(last_error);
		return;
	}
	while (true) {
		if (code_pos >= len) {
			_make_token(TK_EOF);
			return;
		}
		CharType c = _code[code_pos];
		CharType next = _char(code_pos + 1);
		switch (c) {
			case 0:
				_make_token(TK_EOF);
				code_pos++;
				return;
			case ' ':
			case '\t':
			case '\r':
				code_pos++;
				column++;
				continue;
			case '\n':
				_scan_newline();
				return;
			case '#':
				// A comment makes no token of its own, but the line break after it does. column is
				// left alone because _scan_newline resets it.
				while (code_pos < len && _code[code_pos] != '\n' && _code[code_pos] != 0) {
					code_pos++;
				}
				if (code_pos < len && _code[code_pos] == '\n') {
					_scan_newline();
				} else {
					_make_token(TK_EOF);
				}
				return;
			case '\\':
				// Joins the next line to this one: no newline token is made and the indentation is
				// skipped, yet line still counts. A carriage return may stand before the line
				// feed; anything else after the backslash, even a space, is an error.
				code_pos++;
				column++;
				if (_char(code_pos) == '\r') {
					code_pos++;
					column++;
				}
				if (code_pos >= len || _code[code_pos] != '\n') {
					_make_error("Expected newline after '\\'.");
					return;
				}
				code_pos++;
				column++;
				line++;
				while (code_pos < len && (_code[code_pos] == ' ' || _code[code_pos] == '\t')) {
					code_pos++;
					column++;
				}
				continue;
			case '"':
			case '\'':
				_scan_string(false);
				return;
			case '@':
				if (next == '"' || next == '\'') {
					code_pos++;
					column++;
					_scan_string(true);
				} else {
					_make_error("Unexpected '@'");
				}
				return;
			case 0xFFFF:
				_make_token(TK_CURSOR);
				code_pos++;
				return;
			default:
				break;
		}
		// Operators and punctuation: the longest match.
		Token tk = TK_EMPTY;
		int length = 1;
		// One character alone, or followed by one of two others.
		auto pick = [&](Token p_alone, CharType p_second, Token p_with_second, CharType p_third = 0, Token p_with_third = TK_EMPTY) {
			if (next == p_second) {
				tk = p_with_second;
				length = 2;
			} else if (p_third && next == p_third) {
				// The p_third test keeps the default 0 from matching the 0 that next holds at the
				// end of the text; without it a final `+` would become TK_EMPTY.
				tk = p_with_third;
				length = 2;
			} else {
				tk = p_alone;
			}
		};
		switch (c) {
			case '!':
				pick(TK_NOT, '=', TK_NOT_EQ);
				break;
			case '%':
				pick(TK_PERCENT, '=', TK_PERCENT_ASSIGN);
				break;
			case '&':
				pick(TK_BIT_AND, '&', TK_AND, '=', TK_BIT_AND_ASSIGN);
				break;
			case '*':
				pick(TK_STAR, '=', TK_STAR_ASSIGN);
				break;
			case '+':
				pick(TK_PLUS, '=', TK_PLUS_ASSIGN);
				break;
			case '-':
				pick(TK_MINUS, '=', TK_MINUS_ASSIGN, '>', TK_ARROW);
				break;
			case '/':
				pick(TK_SLASH, '=', TK_SLASH_ASSIGN);
				break;
			case '<':
				pick(TK_LESS, '=', TK_LESS_EQ, '<', TK_SHIFT_LEFT);
				// pick looks at two characters only, so `<<=` is first taken as `<<` with length 2
				// and widened to 3 here.
				if (tk == TK_SHIFT_LEFT && _char(code_pos + 2) == '=') {
					tk = TK_SHIFT_LEFT_ASSIGN;
					length = 3;
				}
				break;
			case '=':
				pick(TK_ASSIGN, '=', TK_EQ);
				break;
			case '>':
				pick(TK_GREATER, '=', TK_GREATER_EQ, '>', TK_SHIFT_RIGHT);
				if (tk == TK_SHIFT_RIGHT && _char(code_pos + 2) == '=') {
					tk = TK_SHIFT_RIGHT_ASSIGN;
					length = 3;
				}
				break;
			case '^':
				pick(TK_BIT_XOR, '=', TK_BIT_XOR_ASSIGN);
				break;
			case '|':
				pick(TK_BIT_OR, '|', TK_OR, '=', TK_BIT_OR_ASSIGN);
				break;
			case '(':
				tk = TK_PAREN_OPEN;
				break;
			case ')':
				tk = TK_PAREN_CLOSE;
				break;
			case '[':
				tk = TK_BRACKET_OPEN;
				break;
			case ']':
				tk = TK_BRACKET_CLOSE;
				break;
			case '{':
				tk = TK_BRACE_OPEN;
				break;
			case '}':
				tk = TK_BRACE_CLOSE;
				break;
			case ',':
				tk = TK_COMMA;
				break;
			case ';':
				tk = TK_SEMICOLON;
				break;
			case ':':
				tk = TK_COLON;
				break;
			case '?':
				tk = TK_QUESTION_MARK;
				break;
			case '$':
				tk = TK_DOLLAR;
				break;
			case '~':
				tk = TK_BIT_INVERT;
				break;
			default:
				break;
		}
		if (tk != TK_EMPTY) {
			_make_token(tk);
			code_pos += length;
			column += length;
			return;
		}
		if (c == '.') {
			// A period right before a digit opens a number, so `.5` is one constant.
			if (_is_digit(next)) {
				_scan_number();
			} else {
				_make_token(TK_PERIOD);
				code_pos++;
				column++;
			}
			return;
		}
		if (_is_digit(c)) {
			_scan_number();
			return;
		}
		if (_is_word_start(c)) {
			_scan_word();
			return;
		}
		// Letters outside ASCII end up here as well; only strings and comments may hold them.
		_make_error("Unknown character");
		return;
	}
}

// The window only moves forward, so zero and negative amounts are refused. Past an error or the
// end of the text the loop just adds repeats.
void ROVozazuTokenizerText::advance(int p_amount) {
	FAIL_IF(p_amount <= 0);
	for (int i = 0; i < p_amount; i++) {
		_advance();
	}
}

// Offsets -3 to 3 are served. Offset 4 is scanned but refused, and -4 is the slot the next
// _advance overwrites, (tk_rb_pos - 4 + 4) % 9. A refused offset reads as TK_ERROR, the same kind
// a scan error has.
ROVozazuTokenizer::Token ROVozazuTokenizerText::get_token(int p_offset) const {
	FAIL_IF_V(p_offset <= -MAX_LOOKAHEAD, TK_ERROR);
	FAIL_IF_V(p_offset >= MAX_LOOKAHEAD, TK_ERROR);
	return tk_rb[_slot(p_offset)].type;
}

int ROVozazuTokenizerText::get_token_line(int p_offset) const {
	FAIL_IF_V(p_offset <= -MAX_LOOKAHEAD, -1);
	FAIL_IF_V(p_offset >= MAX_LOOKAHEAD, -1);
	return tk_rb[_slot(p_offset)].line;
}

int ROVozazuTokenizerText::get_token_column(int p_offset) const {
	FAIL_IF_V(p_offset <= -MAX_LOOKAHEAD, -1);
	FAIL_IF_V(p_offset >= MAX_LOOKAHEAD, -1);
	return tk_rb[_slot(p_offset)].col;
}

// The reference points into the ring, so copy the value to keep it: the current token's slot is
// rewritten by the fifth _advance from here. The failure paths return slot 0's constant just to
// have something to refer to; it carries no meaning.
const Variant &ROVozazuTokenizerText::get_token_constant(int p_offset) const {
	FAIL_IF_V(p_offset <= -MAX_LOOKAHEAD, tk_rb[0].constant);
	FAIL_IF_V(p_offset >= MAX_LOOKAHEAD, tk_rb[0].constant);
	int ofs = _slot(p_offset);
	FAIL_IF_V(tk_rb[ofs].type != TK_CONSTANT, tk_rb[0].constant);
	return tk_rb[ofs].constant;
}

StringName ROVozazuTokenizerText::get_token_identifier(int p_offset) const {
	FAIL_IF_V(p_offset <= -MAX_LOOKAHEAD, StringName());
	FAIL_IF_V(p_offset >= MAX_LOOKAHEAD, StringName());
	int ofs = _slot(p_offset);
	FAIL_IF_V(tk_rb[ofs].type != TK_IDENTIFIER, StringName());
	return tk_rb[ofs].identifier;
}

ROVozazuFunctions::Function ROVozazuTokenizerText::get_token_built_in_func(int p_offset) const {
	FAIL_IF_V(p_offset <= -MAX_LOOKAHEAD, ROVozazuFunctions::FUNC_MAX);
	FAIL_IF_V(p_offset >= MAX_LOOKAHEAD, ROVozazuFunctions::FUNC_MAX);
	int ofs = _slot(p_offset);
	// func shares its storage with vtype, so for a type token it would read a type number as a
	// function.
	FAIL_IF_V(tk_rb[ofs].type != TK_BUILT_IN_FUNC, ROVozazuFunctions::FUNC_MAX);
	return tk_rb[ofs].func;
}

// NIL can only mean failure, since the type list has no entry for it.
Variant::Type ROVozazuTokenizerText::get_token_type(int p_offset) const {
	FAIL_IF_V(p_offset <= -MAX_LOOKAHEAD, Variant::NIL);
	FAIL_IF_V(p_offset >= MAX_LOOKAHEAD, Variant::NIL);
	int ofs = _slot(p_offset);
	FAIL_IF_V(tk_rb[ofs].type != TK_BUILT_IN_TYPE, Variant::NIL);
	return tk_rb[ofs].vtype;
}

// Gives the indentation of the line that a newline token opens. The failure value 0 is also a
// valid indentation, so callers should check the kind first.
int ROVozazuTokenizerText::get_token_line_indent(int p_offset) const {
	FAIL_IF_V(p_offset <= -MAX_LOOKAHEAD, 0);
	FAIL_IF_V(p_offset >= MAX_LOOKAHEAD, 0);
	int ofs = _slot(p_offset);
	FAIL_IF_V(tk_rb[ofs].type != TK_NEWLINE, 0);
	return tk_rb[ofs].constant;
}

String ROVozazuTokenizerText::get_token_error(int p_offset) const {
	FAIL_IF_V(p_offset <= -MAX_LOOKAHEAD, String());
	FAIL_IF_V(p_offset >= MAX_LOOKAHEAD, String());
	int ofs = _slot(p_offset);
	// The same field holds the value of a constant or a newline's indentation, so only an error
	// token's may be given out as a message.
	FAIL_IF_V(tk_rb[ofs].type != TK_ERROR, String());
	return tk_rb[ofs].constant;
}
