#pragma once

#include "core/map.h"
#include "core/string_name.h"
#include "core/variant.h"
#include "core/vector.h"
#include "modules/rovozazu/rovozazu_functions.h"

// The token view the parser reads a script through: a current token and a
// few tokens on either side of it. Two sources implement it: source text
// (ROVozazuTokenizerText) and the compiled-token form (ROVozazuTokenizerBuffer).
// The kind numbers are stored in compiled-token files and never change.
class ROVozazuTokenizer {
public:
	enum Token {
		TK_EMPTY,
		TK_IDENTIFIER,
		TK_CONSTANT,
		TK_SELF,
		TK_BUILT_IN_TYPE,
		TK_BUILT_IN_FUNC,
		TK_IN,
		TK_EQ,
		TK_NOT_EQ,
		TK_LESS,
		TK_LESS_EQ,
		TK_GREATER,
		TK_GREATER_EQ,
		TK_AND,
		TK_OR,
		TK_NOT,
		TK_PLUS,
		TK_MINUS,
		TK_STAR,
		TK_SLASH,
		TK_PERCENT,
		TK_SHIFT_LEFT,
		TK_SHIFT_RIGHT,
		TK_ASSIGN,
		TK_PLUS_ASSIGN,
		TK_MINUS_ASSIGN,
		TK_STAR_ASSIGN,
		TK_SLASH_ASSIGN,
		TK_PERCENT_ASSIGN,
		TK_SHIFT_LEFT_ASSIGN,
		TK_SHIFT_RIGHT_ASSIGN,
		TK_BIT_AND_ASSIGN,
		TK_BIT_OR_ASSIGN,
		TK_BIT_XOR_ASSIGN,
		TK_BIT_AND,
		TK_BIT_OR,
		TK_BIT_XOR,
		TK_BIT_INVERT,
		TK_IF,
		TK_ELIF,
		TK_ELSE,
		TK_FOR,
		TK_WHILE,
		TK_BREAK,
		TK_CONTINUE,
		TK_PASS,
		TK_RETURN,
		TK_MATCH,
		TK_FUNC,
		TK_CLASS,
		TK_CLASS_NAME,
		TK_EXTENDS,
		TK_IS,
		TK_ONREADY,
		TK_TOOL,
		TK_STATIC,
		TK_EXPORT,
		TK_SETGET,
		TK_CONST,
		TK_VAR,
		TK_AS,
		TK_VOID,
		TK_ENUM,
		TK_PRELOAD,
		TK_ASSERT,
		TK_YIELD,
		TK_SIGNAL,
		TK_BREAKPOINT,
		TK_RPC,
		TK_SYNC,
		TK_MASTER,
		TK_PUPPET,
		TK_SLAVE,
		TK_REMOTESYNC,
		TK_MASTERSYNC,
		TK_PUPPETSYNC,
		TK_BRACKET_OPEN,
		TK_BRACKET_CLOSE,
		TK_BRACE_OPEN,
		TK_BRACE_CLOSE,
		TK_PAREN_OPEN,
		TK_PAREN_CLOSE,
		TK_COMMA,
		TK_SEMICOLON,
		TK_PERIOD,
		TK_QUESTION_MARK,
		TK_COLON,
		TK_DOLLAR,
		TK_ARROW,
		TK_NEWLINE,
		TK_CONST_PI,
		TK_CONST_TAU,
		TK_WILDCARD,
		TK_CONST_INF,
		TK_CONST_NAN,
		TK_ERROR,
		TK_EOF,
		TK_CURSOR,
		TK_MAX
	};

	struct KeywordPair {
		Token token;
		const char *text;
	};
	struct TypePair {
		Variant::Type type;
		const char *name;
	};

protected:
	static const char *token_names[TK_MAX];
	// Both end with a pair whose text is null.
	static const KeywordPair _keyword_list[];
	static const TypePair _type_list[];

public:
	static const char *get_token_name(Token p_token);

	// Whether the token can stand where the parser wants a name; reserved
	// words pass only when p_exclude_reserved is false.
	bool is_token_literal(int p_offset = 0, bool p_exclude_reserved = false) const;
	// The token's written form; empty after a report for tokens without one.
	StringName get_token_literal(int p_offset = 0) const;

	virtual const Variant &get_token_constant(int p_offset = 0) const = 0;
	virtual Token get_token(int p_offset = 0) const = 0;
	virtual StringName get_token_identifier(int p_offset = 0) const = 0;
	virtual ROVozazuFunctions::Function get_token_built_in_func(int p_offset = 0) const = 0;
	virtual Variant::Type get_token_type(int p_offset = 0) const = 0;
	virtual int get_token_line(int p_offset = 0) const = 0;
	virtual int get_token_column(int p_offset = 0) const = 0;
	virtual int get_token_line_indent(int p_offset = 0) const = 0;
	virtual String get_token_error(int p_offset = 0) const = 0;
	virtual void advance(int p_amount = 1) = 0;

	virtual ~ROVozazuTokenizer() {}

	// Shared with the compiled-token form and the finders that scan text.
	static Variant::Type find_type_name(const String &p_word);
};

// Scans source text on demand into a ring of nine tokens (four behind, the
// current one, four ahead); memory does not grow with the text.
class ROVozazuTokenizerText : public ROVozazuTokenizer {
	enum {
		// The parser looks at most three tokens either way; one more on each
		// side keeps the slot being written out of that window.
		MAX_LOOKAHEAD = 4,
		TK_RB_SIZE = MAX_LOOKAHEAD * 2 + 1
	};

	struct TokenData {
		Token type = TK_EMPTY;
		StringName identifier;
		// The constant; the message of an error; the indentation of a newline.
		Variant constant;
		union {
			Variant::Type vtype;
			ROVozazuFunctions::Function func;
		};
		int line = 0;
		int col = 0;
		TokenData() { vtype = Variant::NIL; }
	};

	void _make_token(Token p_type);
	void _make_newline(int p_indentation = 0);
	void _make_identifier(const StringName &p_identifier);
	void _make_built_in_func(ROVozazuFunctions::Function p_func);
	void _make_constant(const Variant &p_constant);
	void _make_type(const Variant::Type &p_type);
	void _make_error(const String &p_error);

	String code;
	int len = 0;
	int code_pos = 0;
	const CharType *_code = nullptr;
	int line = 0;
	int column = 0;
	TokenData tk_rb[TK_RB_SIZE];
	int tk_rb_pos = 0;
	String last_error;
	bool error_flag = false;

	CharType _char(int p_pos) const { return p_pos < len ? _code[p_pos] : 0; }
	void _advance();
	void _scan_newline();
	void _scan_number();
	void _scan_string(bool p_node_path);
	void _scan_word();
	int _slot(int p_offset) const { return (tk_rb_pos + p_offset + MAX_LOOKAHEAD) % TK_RB_SIZE; }

public:
	void set_code(const String &p_code);
	const Variant &get_token_constant(int p_offset = 0) const override;
	Token get_token(int p_offset = 0) const override;
	StringName get_token_identifier(int p_offset = 0) const override;
	ROVozazuFunctions::Function get_token_built_in_func(int p_offset = 0) const override;
	Variant::Type get_token_type(int p_offset = 0) const override;
	int get_token_line(int p_offset = 0) const override;
	int get_token_column(int p_offset = 0) const override;
	int get_token_line_indent(int p_offset = 0) const override;
	String get_token_error(int p_offset = 0) const override;
	void advance(int p_amount = 1) override;
};

// The compiled-token form of a script ("TUSC"): the identifier and constant
// tables, a token-to-line table and the token words. Written from source by
// parse_code_string, read back by set_code_buffer, which checks every count,
// length and index against the bytes and tables it has before using it.
class ROVozazuTokenizerBuffer : public ROVozazuTokenizer {
	enum {
		TOKEN_WORD_FLAG = 0x80,
		TOKEN_KIND_BITS = 8,
		TOKEN_KIND_MASK = (1 << TOKEN_KIND_BITS) - 1,
		// Payloads are the 24 bits above the kind.
		TOKEN_PAYLOAD_LIMIT = 1 << 24,
		LINE_NUMBER_BITS = 24,
		LINE_NUMBER_MASK = (1 << LINE_NUMBER_BITS) - 1,
		HEADER_SIZE = 24,
	};

	Vector<StringName> identifiers;
	Vector<Variant> constants;
	// The line table sorted by token index, as two parallel arrays for a
	// binary search per lookup.
	Vector<uint32_t> line_tokens;
	Vector<uint32_t> line_words;
	Vector<uint32_t> tokens;
	// The line word of every token, looked up once when the file is read:
	// the parser asks for a position with every node it makes.
	Vector<uint32_t> token_line_words;
	Variant nil;
	int token = 0;

	uint32_t _line_word(int p_offset) const;

public:
	// The version this build writes and the newest it reads.
	static const int COMPILED_TOKENS_VERSION = 13;

	Error set_code_buffer(const Vector<uint8_t> &p_buffer);
	static Vector<uint8_t> parse_code_string(const String &p_code);

	const Variant &get_token_constant(int p_offset = 0) const override;
	Token get_token(int p_offset = 0) const override;
	StringName get_token_identifier(int p_offset = 0) const override;
	ROVozazuFunctions::Function get_token_built_in_func(int p_offset = 0) const override;
	Variant::Type get_token_type(int p_offset = 0) const override;
	int get_token_line(int p_offset = 0) const override;
	int get_token_column(int p_offset = 0) const override;
	int get_token_line_indent(int p_offset = 0) const override;
	String get_token_error(int p_offset = 0) const override;
	void advance(int p_amount = 1) override;
};
